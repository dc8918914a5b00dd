// bench/bench_display.cpp: a large text file with macros and colour codes through
// display_file to the local screen, beside video_write of the text it shows.
//
// Prints bytes per second of both (the driver's text once in one call, once in the
// pieces a display hands over: each line and its line end), the share of the display's
// time that the layer above the driver takes, and the parts of that layer measured alone:
// line reading, macro_print with the output gate closed, and new_line.
//
// Arguments: the file size in bytes (default 1 MB) and, to run one file alone, "dense" or
// "bulletin". The display and both driver runs are procedures of their own, so that a
// profiler's inclusive counts give the layer's share in instructions, which the machine's
// load cannot move: (show_file - write_pieces) / show_file, e.g. with
//   valgrind --tool=callgrind bench_display 1048576 dense
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/board/prompts/textfile.h"
#include "doorlib/core/state.h"
#include "doorlib/board/prompts/macro.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/file/lineread.h"
#include "pc/far.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "bench/bench_clock.h"
#include "tests/support/local_screen.h"

namespace {

void door_ready()
{
    pc::host::machine_reset();
    runtime_reset();
    local_screen_open();
    console_state.display_on = 1;
    port_state.mode = 1;          // a local caller: the screen only
    console_state.graphics = 1;
    console_state.ansi_ok = 1;
    console_state.abort_allowed = 1;
    console_state.default_color = 0x07;
    copy_bounded(caller_state.display_name, "Ann Smith", sizeof caller_state.display_name);
    copy_bounded(board_state.board_name, "The Board", sizeof board_state.board_name);
    caller_state.user.msgs_read = 1234567;
}

// The same line as the file holds it and as the display shows it.
struct Line {
    const char* file;
    const char* shown;
};
// Macros or colour codes on most lines, several on some.
const Line dense[] = {
    {"@X0FWelcome to @BOARDNAME@, @USER@! @X07Messages read: @MSGREAD@",
     "Welcome to The Board, Ann Smith! Messages read: 1,234,567"},
    {"@X1EThis line has a colour and otherwise plain text of a bulletin.@X07",
     "This line has a colour and otherwise plain text of a bulletin."},
    {"Plain text without any macro, as most lines of a news file are.",
     "Plain text without any macro, as most lines of a news file are."},
    {"@X0A* @X0BItem @X0Cwith @X0Dseveral @X0Ecolour @X0Fcodes@X07 in one line",
     "* Item with several colour codes in one line"},
};
// A bulletin as boards keep them: a coloured heading, a greeting, plain text.
const Line bulletin[] = {
    {"@X0E  News of the week", "  News of the week"},
    {"Hello @USER@, here is what changed on the board since your last call.",
     "Hello Ann Smith, here is what changed on the board since your last call."},
    {"The file areas were sorted again and two new conferences were opened", 
     "The file areas were sorted again and two new conferences were opened"},
    {"for the users who asked for them in the comments to the sysop.",
     "for the users who asked for them in the comments to the sysop."},
    {"", ""},
    {"@X07Please keep uploads to the upload directory and describe them well.",
     "Please keep uploads to the upload directory and describe them well."},
    {"Downloads are free on weekends, as every month.", "Downloads are free on weekends, as every month."},
    {"", ""},
};

double wall_ms(double secs) { return secs * 1e3; }

__attribute__((noinline)) int show_file() { return display_file("C:\\BIG.TXT", DF_ALL); }

__attribute__((noinline)) void write_once(const std::string& shown) { video_write(shown.c_str()); }

// The same text in the pieces a display hands to the driver: each line, then its line end.
__attribute__((noinline)) void write_pieces(const std::vector<const Line*>& order)
{
    for (const Line* l : order) {
        video_write(l->shown);
        video_write("\r\n");
    }
}

// Shows a file of `bytes` made of `lines` repeated, and prints the figures under `title`.
int run(const char* title, const Line* lines, size_t kinds, size_t bytes)
{
    std::string file, shown;
    std::vector<const Line*> order;
    for (size_t i = 0; file.size() < bytes; i++) {
        const Line& l = lines[i % kinds];
        order.push_back(&l);
        file += l.file;
        file += "\r\n";
        shown += l.shown;
        shown += "\r\n";
    }
    char tmpl[] = "/tmp/bench_display.XXXXXX";
    std::string root = mkdtemp(tmpl);
    std::ofstream(root + "/BIG.TXT", std::ios::binary) << file;
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    pc::host::clock_set_virtual(1000);

    const int rounds = 5;
    double best_display = 1e9, best_video = 1e9, best_pieces = 1e9;
    for (int i = 0; i < rounds; i++) {
        door_ready();
        double t = wall_seconds();
        if (show_file() != DISPLAY_DONE) {
            fprintf(stderr, "the display did not run to the end\n");
            return 1;
        }
        double d = wall_seconds() - t;
        if (d < best_display) best_display = d;

        door_ready();
        t = wall_seconds();
        write_once(shown);
        double v = wall_seconds() - t;
        if (v < best_video) best_video = v;

        door_ready();
        t = wall_seconds();
        write_pieces(order);
        v = wall_seconds() - t;
        if (v < best_pieces) best_pieces = v;
    }
    door_ready();
    FileRec f = {};
    file_open("C:\\BIG.TXT", FO_READ | FO_DENY_NONE, &f);
    static char line[DISPLAY_LINE_SIZE];
    double t = wall_seconds();
    while (file_read_line(line, sizeof line, &f) != -1) {}
    double read_secs = wall_seconds() - t;
    file_close(&f);
    door_ready();
    console_state.display_on = 0;
    t = wall_seconds();
    for (const Line* l : order) macro_print(l->file);
    double macro_secs = wall_seconds() - t;
    door_ready();
    t = wall_seconds();
    for (size_t i = 0; i < order.size(); i++) new_line();
    double line_end_secs = wall_seconds() - t;
    std::filesystem::remove_all(root);

    printf("%s: file %zu bytes (%zu shown), %zu lines\n", title, file.size(), shown.size(), order.size());
    printf("  display_file: %.1f MB/s of file\n", file.size() / best_display / 1e6);
    printf("  video_write:  %.1f MB/s of shown text in one call, %.1f MB/s in the pieces "
           "(each line, each line end)\n", shown.size() / best_video / 1e6,
           shown.size() / best_pieces / 1e6);
    printf("  above the driver: %.0f%% of the display's time against one call, %.0f%% against "
           "the pieces\n", 100.0 * (best_display - best_video) / best_display,
           100.0 * (best_display - best_pieces) / best_display);
    printf("  display %.2f ms; alone: reading lines %.2f ms, macros without output %.2f ms "
           "(together %.0f%%), line ends with their output %.2f ms\n", wall_ms(best_display),
           wall_ms(read_secs), wall_ms(macro_secs), 100.0 * (read_secs + macro_secs) / best_display,
           wall_ms(line_end_secs));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    size_t bytes = argc > 1 ? (size_t)atol(argv[1]) : 1u << 20;
    const char* only = argc > 2 ? argv[2] : "";
    if (only[0] && strcmp(only, "dense") != 0 && strcmp(only, "bulletin") != 0) {
        fprintf(stderr, "usage: bench_display [bytes] [dense|bulletin]\n");
        return 2;
    }
    if (strcmp(only, "bulletin") != 0 &&
        run("dense macros and colour codes", dense, sizeof dense / sizeof dense[0], bytes))
        return 1;
    if (strcmp(only, "dense") != 0 &&
        run("a bulletin", bulletin, sizeof bulletin / sizeof bulletin[0], bytes))
        return 1;
    return 0;
}
