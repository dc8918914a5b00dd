// doorlib/board/services/caller_log.h: the caller log: one fixed 64-byte line per event.
#pragma once
#include "doorlib/core/hooks.h"   // LogStyle
#include "doorlib/core/limits.h"

// Opens or creates the log (on a multi-node board the path with the node number) and
// positions it at its last whole line; a log that cannot be made ends the door.
void caller_log_open();
// One line of `text`: LOG_PLAIN as it is, LOG_INDENTED indented by 6 blanks; cut and padded to
// 62 characters. Does nothing while the log is not open.
void caller_log_write(const char* text, int style);
// Puts the write position back to the start of the last whole line.
void caller_log_align();
void caller_log_close();
// Formats the 64-byte line into `line` (not terminated).
void caller_log_format(char* line, const char* text, int style);
