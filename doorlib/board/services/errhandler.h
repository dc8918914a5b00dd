// doorlib/board/services/errhandler.h: the file layer's error policy: how long a failure is
// retried, what the caller and the sysop are told, when the door ends.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Fills the file layer's entry of the hooks record with file_error_retry. Every program of
// the runtime calls it before its first file call (door open does, GLEANER does at start).
void file_errors_install();

int  file_error_retry(int tries, const char* name, const char* operation);
void file_error_report(const char* name, const char* operation, uint8_t wait_first);
// Builds "(code:class:locus:action) Error <operation> File <name> (<text>)" into `out`.
void file_error_line(char* out, size_t size, const char* name, const char* operation);
