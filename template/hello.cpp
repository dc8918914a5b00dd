// hello.cpp: a door that asks the caller's favourite colour and says hello by first name.
//
//   hello [-d <drop file>] [-l] [-n <node>] [-u]
//
// The same source makes the Linux door (on the kit's model of the PC) and HELLO.EXE for
// DOS; see CMakeLists.txt.
#include <doorkit/door.h>
#include <stdio.h>

static const uint16_t DOOR_MINUTES = 10;   // the most this door keeps a caller
static const uint8_t COLOR_ASK = 0x0B, COLOR_TEXT = 0x0F;

int main(int argc, char** argv)
{
    // The board's options come first (the same for every door, with --help); this door
    // has none of its own, which the usage says with "".
    if (door_command_line(argc, argv, "") != argc) {
        fprintf(stderr, "usage: hello [-d <drop file>] [-l] [-n <node>] [-u]\n");
        return 2;
    }
    // DO_USERS: on a PCBoard node the caller's names are in USERS.SYS (a drop file has its
    // own). -1: USERS.SYS could not be read; the caller has been told.
    if (door_open("HELLO", DOOR_MINUTES, 0, DO_KBD_TIMEOUT | DO_TIME_LIMIT | DO_USERS | DO_STATUS) == -1) {
        door_close(0);
        return 0;
    }
    char colour[21] = "";
    new_line();
    text_input(colour, "What is your favourite colour", COLOR_ASK, sizeof colour - 1,
               EF_SPACES | EF_FIELD | EF_NL_AFTER, HELP_NONE, set_printable);

    char line[96];
    if (is_blank(colour))
        snprintf(line, sizeof line, "Hello %s! No colour at all? Grey it is.", caller_state.first_name);
    else
        snprintf(line, sizeof line, "Hello %s! %s is a fine colour.", caller_state.first_name, colour);
    new_line();
    print_colored_line(line, COLOR_TEXT);

    // Written only where the board keeps a caller log (a PCBoard node); other boards keep
    // their own.
    caller_log_write("Said which colour they like best", LOG_INDENTED);
    door_close(1);
    return 0;
}
