// pc/line.h: the caller's line named by the program itself rather than by the settings,
// as when a board hands the door its caller's connection.
#pragma once

namespace pc {

// Attaches COM<com>'s line as the setting `setting` of DOS_COM<com> would (the same kinds
// and options, "fd:5,board" for a board's telnet connection on descriptor 5), before the
// program first uses the port; what the settings gave the port is replaced. 0, or -1 with
// a short reason in `*why` ("descriptor 7 is not open"). The dos build has no such lines:
// there it always fails.
int line_attach(int com, const char* setting, const char** why);

} // namespace pc
