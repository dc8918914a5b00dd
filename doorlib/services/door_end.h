// doorlib/services/door_end.h: the one way out of a door program.
#pragma once

// Ends the program with exit code 0; does not return.
[[noreturn]] void door_end();
