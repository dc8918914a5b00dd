// doorlib/board/pcbfiles/names.h: the caller's names as the door shows them, and the
// security level it works with.
#pragma once
#include <stdint.h>
#include <stddef.h>

// Capitalises a name in place: JOHN MCDONALD III to John McDonald III, jean de la
// fontaine to Jean de La Fontaine, o'brien to O'Brien.
void proper_case(char* text);
// The first word of `name` (all of it when it has no blank), capitalised, in
// `destination` (`size` bytes).
void first_name_of(char* destination, size_t size, const char* name);
void set_security(uint16_t level);
