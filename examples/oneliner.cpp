// examples/oneliner.cpp: a wall of one-liners, the worked example of a door.
//
//   oneliner [<wall directory>]
//
// Shows the display file WALL from the wall's directory (in its best variant for the
// caller), lists the last ten lines of ONELINER.DAT as plain text, and offers the caller
// a line of their own, which goes to the end of the wall with their name and the date.
// The wall's file is read and written by examples/oneliner/wall.cpp. Several nodes share
// one wall: the append open denies writing to the others while a line goes in, and the
// file layer's retries make them take turns.
#include "doorlib/core/state.h"
#include "doorlib/console/input/line_edit.h"
#include "doorlib/console/output/console.h"
#include "doorlib/board/pcbfiles/door_open.h"
#include "doorlib/board/dropfiles/command_line.h"
#include "doorlib/board/prompts/datetime.h"
#include "doorlib/board/prompts/macro.h"
#include "doorlib/board/prompts/text.h"
#include "doorlib/board/prompts/textfile.h"
#include "doorlib/board/services/caller_log.h"
#include "examples/oneliner/wall.h"
#include "pc/dos_limits.h"
#include <stdio.h>
#include <string.h>

static const char WALL_FILE[] = "ONELINER.DAT";
static const char WALL_SCREEN[] = "WALL";
static const uint16_t DOOR_MINUTES = 15;
static const uint8_t COLOR_TITLE = 0x0E, COLOR_TEXT = 0x07, COLOR_ASK = 0x0B;

static char wall_dir[DOS_PATH_MAX];      // the wall's directory with its closing backslash, or ""
static WallLines wall;

static void wall_path(char* out, size_t size, const char* name)
{
    text_join(out, size, wall_dir, name, nullptr);
}

// The wall's text as the caller wrote it, with control characters shown as ^X so that
// nothing in it reaches a terminal as a command.
static void print_plain(const char* text)
{
    char shown[2 * WALL_LINE_MAX + 1];
    wall_shown(shown, sizeof shown, text);
    print_str(shown);
}

static void wall_show()
{
    new_line();
    print_colored_line("The last lines on the wall:", COLOR_TITLE);
    if (wall.count == 0) {
        print_colored_line("  (nothing yet: be the first)", COLOR_TEXT);
        return;
    }
    int32_t first = wall.count > WALL_SHOWN ? wall.count - WALL_SHOWN : 0;
    set_color(COLOR_TEXT);
    for (int32_t i = first; i < wall.count; i++) {
        print_str("  ");
        print_plain(wall.lines[i % WALL_SHOWN]);
        new_line();
    }
}

static void caller_adds_a_line()
{
    char answer[2] = "N";
    new_line();
    text_input(answer, "Add a line of your own to the wall (Y/N)", COLOR_ASK, 1,
               EF_UPPER | EF_FIELD | EF_NL_AFTER, HELP_NONE, set_yes_no);
    if (answer[0] != 'Y') {
        caller_log_write("Read the wall", LOG_INDENTED);
        return;
    }
    char text[WALL_TEXT_MAX + 1] = "";
    text_input(text, "Your line", COLOR_ASK, WALL_TEXT_MAX, EF_SPACES | EF_FIELD | EF_NL_AFTER | EF_HIGH, HELP_NONE, set_printable);
    if (is_blank(text)) {
        caller_log_write("Read the wall", LOG_INDENTED);
        return;
    }
    char path[DOS_PATH_MAX];
    wall_path(path, sizeof path, WALL_FILE);
    char date[DATE_TEXT_SIZE];
    date_today(date);
    if (wall_append(path, date, caller_state.display_name, text) == -1) {
        print_colored_line("The wall could not take your line just now; please try again later.", COLOR_TEXT);
        caller_log_write("Could not add a line to the wall", LOG_INDENTED);
        return;
    }
    print_colored_line("Your line is on the wall. Thank you!", COLOR_TEXT);
    caller_log_write("Added a line to the wall", LOG_INDENTED);
}

int main(int argc, char** argv)
{
    // The runtime's options come first; the wall's directory follows them.
    int own = door_command_line(argc, argv, "[<wall directory>]");
    argc -= own - 1;
    argv += own - 1;
    if (argc > 2) {
        fprintf(stderr, "usage: oneliner [<wall directory>]\n");
        return 2;
    }
    if (argc == 2) {
        // Room for the closing backslash and the longest name the wall uses.
        if (strlen(argv[1]) + 1 + sizeof WALL_FILE > sizeof wall_dir) {
            fprintf(stderr, "oneliner: the wall's directory name is too long\n");
            return 2;
        }
        copy_bounded(wall_dir, argv[1], sizeof wall_dir);
        add_backslash(wall_dir, (int)sizeof wall_dir - 1);
    }
    if (door_open("ONELINER", DOOR_MINUTES, 0, DO_KBD_TIMEOUT | DO_TIME_LIMIT | DO_USERS | DO_STATUS) == -1) {
        door_close(0);
        return 0;
    }
    caller_log_write("Opened the wall of one-liners", LOG_INDENTED);
    char screen[DOS_PATH_MAX];
    wall_path(screen, sizeof screen, WALL_SCREEN);
    display_file(screen, DF_ALL);
    char path[DOS_PATH_MAX];
    wall_path(path, sizeof path, WALL_FILE);
    wall_read(path, &wall);
    wall_show();
    caller_adds_a_line();
    door_close(1);
    return 0;
}
