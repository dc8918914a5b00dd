// The fixture's door: reads the door's command line, opens on the board's files (unless
// WITHOUT_OPEN) and greets the caller.
#include <doorkit/doorlib/board/dropfiles/command_line.h>
#include <doorkit/doorlib/board/pcbfiles/door_open.h>
#include <stdio.h>
#include "greet.h"

#ifdef WITH_BIG
extern "C" void big_blob();
#endif

int main(int argc, char** argv)
{
    // Unused on purpose: the kit's own -Werror must not reach an author's sources.
    int unused;
    int first = door_command_line(argc, argv);
#ifndef WITHOUT_OPEN
    door_open("HELLO", 5, 0, DO_KBD_TIMEOUT | DO_TIME_LIMIT);
#endif
    greet(first < argc ? argv[first] : "caller");
#ifdef WITH_BIG
    if (argc > 100) big_blob();
#endif
#ifndef WITHOUT_OPEN
    door_close(0);
#endif
    return 0;
}
