// tests/dos/progs/prompts.cpp: line reading, the number and date texts, @-macros and the
// display of text files on a PC. The program writes its own files into the current
// directory and prints what it read and what the screen shows on the standard output.
#include <stdio.h>
#include <string.h>
#include "doorlib/board/services/errhandler.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/file/lineread.h"
#include "doorlib/platform/video/display.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/board/prompts/datetime.h"
#include "doorlib/board/prompts/macro.h"
#include "doorlib/board/prompts/textfile.h"
#include "pc/dos.h"
#include "pc/far.h"

// The length is taken with strlen, so `bytes` must hold no zero byte, and it reaches DOS as 16
// bits. A short write counts as a failure, and the handle is closed either way.
static bool write_file(const char* name, const char* bytes)
{
    int h = pc::dos_create(name, 0);
    if (h < 0) return false;
    uint16_t n = (uint16_t)strlen(bytes);
    bool ok = pc::dos_write(h, bytes, n) == n;
    pc::dos_close(h);
    return ok;
}

// `size` is handed to file_read_line as the room in `line`, so it must not exceed 80. main passes
// 4, too little for ABCDEF, and then the full 80. The loop ends at -1, or after 20 reads if -1
// never comes.
static void read_lines(const char* name, uint16_t size)
{
    FileRec rec = {};
    if (file_open(name, FO_READ | FO_DENY_NONE, &rec) != 0) {
        printf("cannot open %s\n", name);
        return;
    }
    char line[80];
    printf("size %u:", (unsigned)size);
    for (int i = 0; i < 20; i++) {
        int r = file_read_line(line, size, &rec);
        if (r == -1) line[0] = '\0';
        // A control character shows as "^" and its letter.
        printf(" [");
        for (const char* c = line; *c; c++)
            if ((uint8_t)*c < 0x20) printf("^%c", *c + '@');
            else printf("%c", *c);
        printf("]%d", r);
        if (r == -1) break;
    }
    printf("\n");
    // Offset 4 of LINES.TXT is the E of ABCDEF, so this read begins in the middle of a line.
    printf("seek %ld", (long)file_seek(&rec, 4, 0));
    int r = file_read_line(line, sizeof line, &rec);
    printf(" [%s]%d\n", line, r);
    file_close(&rec);
}

// A text cell is two bytes, the character and then its attribute, so a row of 80 takes 160 bytes
// and column `col` starts at `col * 2`. Trailing blanks are cut; a blank row prints as empty text.
static void screen_row(int row)
{
    char text[VIDEO_COLS + 1];
    for (int col = 0; col < VIDEO_COLS; col++)
        text[col] = (char)pc::far_read8(pc::far_add(machine_state.video_ptr, (uint16_t)(row * 160 + col * 2)));
    int n = VIDEO_COLS;
    while (n > 0 && text[n - 1] == ' ') n--;
    text[n] = '\0';
    printf("row %d: %s\n", row, text);
}

int main()
{
    file_errors_install();
    if (!write_file("LINES.TXT", "ABCDEF\r\nG\rH\n\r\nCD\x1A" "tail\r\n")) {
        printf("cannot write the files\n");
        return 1;
    }
    read_lines("LINES.TXT", 4);
    read_lines("LINES.TXT", 80);

    // Both texts live in one buffer each: one conversion per printf.
    char n[NUMBER_TEXT_SIZE];
    printf("commas");
    static const int32_t numbers[] = {0, 999, 1200000};
    for (int32_t v : numbers) printf(" %s", num_commas(n, v));
    printf("\ndays");
    static const uint16_t days[] = {32873, 33603, 33662, 0};
    for (uint16_t d : days) printf(" %s", date_from_days(d));
    printf("\n");

    // The second line of SELF carries the file's own name, and NEWS10 is NEWS with the security
    // level set below. The rows printed later tell which texts were displayed.
    write_file("SELF", "in @USER@\r\n%SELF\r\nout\r\n");
    write_file("NEWS", "plain news\r\n");
    write_file("NEWS10", "news for level 10 @X1Fin colour@X07\r\n");
    detect_display();
    video_set_rows(25);
    video_write("\x1b[2J\x1b[H");
    console_state.display_on = 1;
    port_state.mode = 1;
    console_state.graphics = 1;
    console_state.default_color = 0x07;
    caller_state.security_level = 10;
    console_state.abort_allowed = 1;
    // The name itself holds a macro, so the row showing @USER@ tells what becomes of macro text
    // inside a value.
    copy_bounded(caller_state.display_name, "@CLS@Ann", sizeof caller_state.display_name);
    int shown = display_file("SELF", DF_ALL);
    int news = display_file("NEWS", DF_ALL);
    int missing = display_file("NONE", DF_ALL);
    console_state.display_on = 0;
    for (int row = 0; row < 10; row++) screen_row(row);
    // The odd offset picks an attribute byte: row 9, column 19. In the NEWS10 line "news for level
    // 10 " fills columns 0 to 17, so column 19 is the n of "in", behind the @X1F code.
    printf("results %d %d %d attr %02X\n", shown, news, missing,
           (unsigned)pc::far_read8(pc::far_add(machine_state.video_ptr, 9 * 160 + 19 * 2 + 1)));
    return 0;
}
