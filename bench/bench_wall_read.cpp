// bench/bench_wall_read.cpp: the first screen's reading of a large wall: the wall's reader,
// which goes backwards from the end, beside the whole-file forward reader it replaced.
//
//   bench_wall_read [megabytes] [new|old|both] [rounds]
//
// Writes a wall of the given size (default 50 MB) of ordinary wall lines into a fresh
// directory, reads its last ten lines `rounds` times (default 5) with each reader and
// prints the median time of one read and the lines found. The DOS calls of one reader are
// counted from outside: run one reader for one round under strace, for example
//   strace -c -e trace=read,lseek bench_wall_read 50 new 1
// (writing the wall makes no reads).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "bench/bench_clock.h"
#include "doorlib/board/runtime.h"
#include "doorlib/platform/file/fileio.h"
#include "examples/oneliner/wall.h"
#include "pc/host/host.h"
#include "tests/unit/wall/forward_read.h"

namespace {

double median_read(void (*reader)(const char*, WallLines*), int rounds, WallLines* wall)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; r++) {
        double start = wall_seconds();
        reader("C:\\ONELINER.DAT", wall);
        times.push_back(wall_seconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    long megabytes = argc > 1 ? atol(argv[1]) : 50;
    std::string which = argc > 2 ? argv[2] : "both";
    int rounds = argc > 3 ? atoi(argv[3]) : 5;
    if (megabytes < 1 || megabytes > 2000 || rounds < 1 || (which != "new" && which != "old" && which != "both")) {
        fprintf(stderr, "usage: bench_wall_read [megabytes] [new|old|both] [rounds]\n");
        return 2;
    }
    char tmpl[] = "/tmp/bench_wall.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    std::string dir = tmpl;
    FILE* f = fopen((dir + "/ONELINER.DAT").c_str(), "wb");
    if (f == nullptr) return 1;
    long lines = 0;
    for (long size = 0; size < megabytes * 1024 * 1024; lines++) {
        char line[128];
        int n = snprintf(line, sizeof line, "01-03-27 CALLER %05ld: a line of the wall, number %ld, as callers write them\r\n",
                         lines % 100000, lines);
        fwrite(line, 1, (size_t)n, f);
        size += n;
    }
    fclose(f);

    pc::host::reset_empty();
    pc::host::set_drive('C', dir.c_str());
    pc::host::set_current('C', "\\");
    runtime_reset();
    printf("wall: %ld MB, %ld lines\n", megabytes, lines);
    static WallLines wall;
    struct { const char* name; void (*reader)(const char*, WallLines*); } readers[] = {
        {"new", wall_read}, {"old", forward_read}};
    for (auto& r : readers) {
        if (which != "both" && which != r.name) continue;
        double t = median_read(r.reader, rounds, &wall);
        printf("%s reader: %.3f ms a read (median of %d), %d lines, the last \"%s\"\n", r.name, t * 1e3, rounds,
               wall.count < WALL_SHOWN ? (int)wall.count : WALL_SHOWN,
               wall.count > 0 ? wall.lines[(wall.count - 1) % WALL_SHOWN] : "");
    }
    file_free_buffers();
    pc::host::reset_empty();
    std::filesystem::remove_all(dir);
    return 0;
}
