// kit/door.h: the runtime's interface for a door, in one include. An installed kit has it
// as <doorkit/door.h>; a door in this tree includes "kit/door.h".
//
// A door calls door_command_line(argc, argv) first, then door_open(...), serves the caller
// with the console's output (print_str, print_colored_line, new_line, set_color) and the
// line editor (text_input), writes to the caller log (caller_log_write; nothing is written
// where the board keeps no log), and ends with door_close(...).
#pragma once
#include "doorlib/core/state.h"
#include "doorlib/console/input/line_edit.h"
#include "doorlib/console/output/console.h"
#include "doorlib/board/dropfiles/command_line.h"
#include "doorlib/board/pcbfiles/door_open.h"
#include "doorlib/board/prompts/datetime.h"
#include "doorlib/board/prompts/macro.h"
#include "doorlib/board/prompts/text.h"
#include "doorlib/board/prompts/textfile.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/file/lineread.h"
#include "pc/dos_limits.h"
