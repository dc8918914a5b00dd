// pc/line.h: giving a serial port's line end a connection after start-up.
#pragma once

namespace pc {

// Attaches COM<com>'s line to the connection a DOS_COM<n> setting names ("fd:5,board",
// "fd:5,board,utf8": a descriptor handed down by a board, telnet already negotiated, left
// open at the end). 0, or -1 with a short reason in *why. On DOS it always returns -1.
int line_attach(int com, const char* setting, const char** why);

} // namespace pc
