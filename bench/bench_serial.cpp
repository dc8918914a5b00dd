// bench/bench_serial.cpp: the caller's path against the local screen's on the same bytes,
// and what an idle door with a connected caller costs.
//
// A caller process on a loopback TCP connection reads and discards; the door sends a
// large ANSI text to it through port_send (ring, interrupt routine, virtual UART,
// socket), and in the same run writes the same text through the local ANSI interpreter
// alone. Prints both rates and the processor time per megabyte of each (the door's own:
// the caller is another process). Then the door waits for keys from the connected caller
// for a while, as an input loop does, and prints the processor time that took. A third
// argument `utf8` puts the line's UTF-8 translation on (the caller then counts what came).
//
// Run under `valgrind --tool=callgrind`, each path's instructions are written apart:
// the first dump (the profile file ending in .1) holds the caller's path, the second
// (.2) the local screen's; the count is on its "totals:" line.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/delay.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/serial.h"
#include "tests/unit/output/ansi_script.h"
#include "bench/bench_clock.h"
#include "tests/support/remote_caller.h"
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace {

// A caller that connects to `port`, reads until the door hangs up, and says how much came
// through its exit status: 0 when it was exactly `expect` bytes (any, when it is negative:
// the count is printed).
pid_t start_caller(int port, long expect)
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (struct sockaddr*)&a, sizeof a) != 0) _exit(2);
    static char buf[1 << 16];
    long total = 0;
    ssize_t n;
    while ((n = read(s, buf, sizeof buf)) > 0) total += n;
    if (expect < 0) {
        fprintf(stderr, "caller: %ld bytes received\n", total);
        _exit(0);
    }
    if (total != expect) fprintf(stderr, "caller: %ld bytes received, %ld sent\n", total, expect);
    _exit(total == expect ? 0 : 1);
}

// The door's side of the call: a listener on loopback, the accepted socket as COM1.
int answer(pid_t* caller, long expect)
{
    int l = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(l, (struct sockaddr*)&a, sizeof a) != 0 || listen(l, 1) != 0) return -1;
    getsockname(l, (struct sockaddr*)&a, &len);
    *caller = start_caller(ntohs(a.sin_port), expect);
    int s = accept(l, nullptr, nullptr);
    close(l);
    return s;
}

// The text in the pieces the console sends: lines of at most 256 bytes.
void pieces(const std::string& text, std::string* out, size_t* count)
{
    *count = 0;
    out->clear();
    for (size_t at = 0; at < text.size();) {
        size_t n = text.size() - at < 256 ? text.size() - at : 256;
        out->append(text, at, n);
        out->push_back('\0');
        at += n;
        (*count)++;
    }
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    size_t bytes = argc > 1 ? (size_t)atol(argv[1]) : 16u << 20;
    double idle_seconds = argc > 2 ? atof(argv[2]) : 10.0;
    bool utf8 = argc > 3 && !strcmp(argv[3], "utf8");
    std::string text;
    AnsiScript(4242).make(text, bytes);
    for (char& c : text)
        if (c == '\0') c = ' ';
    std::string split;
    size_t count;
    pieces(text, &split, &count);
    double mb = (double)text.size() / 1e6;
    printf("ANSI text: %zu bytes in %zu pieces\n", text.size(), count);

    pc::host::clock_set_real();
    pc::host::machine_reset();
    runtime_reset();
    calibrate_delay();
    detect_multitasker();
    pid_t caller;
    int s = answer(&caller, utf8 ? -1 : (long)text.size());
    if (s < 0) { perror("listen"); return 1; }
    pc::host::uart_attach_fd(1, s, false, utf8);
    remote_caller_open(115200, 115200);

    // The caller's path.
    CALLGRIND_ZERO_STATS;
    double w = wall_seconds(), c = cpu_seconds(), sys = system_seconds();
    const char* p = split.data();
    for (size_t i = 0; i < count; i++) {
        size_t n = strlen(p);
        port_send(p, (uint16_t)n);
        p += n + 1;
    }
    port_drain(182);
    double remote_wall = wall_seconds() - w, remote_cpu = cpu_seconds() - c, remote_sys = system_seconds() - sys;
    CALLGRIND_DUMP_STATS_AT("the caller's path");

    // The local screen's path, the same pieces, with the interpreter alone: its bells
    // would go to the caller too.
    port_state.mode = 0;
    machine_state.video_ptr = pc::far_make(0xB800, 0);
    video_set_rows(25);
    w = wall_seconds();
    c = cpu_seconds();
    p = split.data();
    for (size_t i = 0; i < count; i++) {
        video_write(p);
        p += strlen(p) + 1;
    }
    double local_wall = wall_seconds() - w, local_cpu = cpu_seconds() - c;
    CALLGRIND_DUMP_STATS_AT("the local screen's path");
    port_state.mode = 2;

    printf("port_send to a TCP caller: %8.1f MB/s, %.4f s of processor per MB (%.4f s in the system)\n", mb / remote_wall,
           remote_cpu / mb, remote_sys / mb);
    printf("local ANSI interpreter:    %8.1f MB/s, %.4f s of processor per MB\n", mb / local_wall, local_cpu / mb);
    printf("the caller's path takes %.2f times the processor time of the local screen's\n", remote_cpu / local_cpu);

    // An idle door with its caller connected: polls for a key, gives the time slice away.
    timer_set(TS_WAIT, (int32_t)(idle_seconds * 18.2));
    w = wall_seconds();
    c = cpu_seconds();
    long passes = 0;
    while (timer_remaining(TS_WAIT) > 0) {
        if (uart_getc() >= 0) break;
        uart_kick();
        release_timeslice();
        passes++;
    }
    double waited = wall_seconds() - w, used = cpu_seconds() - c;
    printf("idle door with a connected caller: %.2f s waited, %.4f s of processor: %.3f%% of one core, %ld passes\n",
           waited, used, 100.0 * used / waited, passes);

    port_close(1);
    int st;
    waitpid(caller, &st, 0);
    bool whole = WIFEXITED(st) && WEXITSTATUS(st) == 0;
    if (utf8) printf("the caller received the translated text (its count is above)\n");
    else printf("the caller received %s\n", whole ? "every byte sent" : "something else than was sent");
    return whole ? 0 : 1;
}
