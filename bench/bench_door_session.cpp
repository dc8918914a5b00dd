// bench/bench_door_session.cpp: whole sessions of the wall of one-liners with a scripted
// caller on the host build: the processor time of one session, and the time from the
// caller's connection to the door's first text, with the waits that door open must make
// (the delay calibration, the modem delay after the port is opened) shown apart.
//
//   bench_door_session [sessions]      (default 20; oneliner is taken from this program's directory)
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "doorlib/core/state.h"
#include "doorlib/platform/timer/delay.h"
#include "pc/host/host.h"
#include "tools/board_files.h"
#include "tools/pcbtext_writer.h"
#include "bench/bench_clock.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the CR LF line ends as given. The stream closes on return, so the bytes are
// written out before run_session forks the door that reads them.
void write_file(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// make_node writes this into the door's configuration and main computes the expected wait from it,
// so the wait it subtracts stays the one configured.
const int MODEM_DELAY = 1;   // PCBOARD.DAT line 156: the port waits 1 × 9 + 4 ticks before DTR

// Runs before each session and rewrites these files whole, but it doesn't empty the directory: a
// file not written here stays as the last session left it.
void make_node(const fs::path& node)
{
    fs::create_directories(node);
    board::DatConfig dat;
    dat.lines[156] = std::to_string(MODEM_DELAY);
    write_file(node / "PCBOARD.DAT", board::dat_text(board::dat_lines(dat)));
    board::SysConfig sys;
    sys.connect = "38400";
    PcbSysRec rec = board::sys_record(sys);
    write_file(node / "PCBOARD.SYS", board::bytes_of(&rec, sizeof rec));
    write_file(node / "USERS.SYS", board::users_file(board::UsersConfig{}));
    write_file(node / "WALL", "THE WALL\r\n");
    write_file(node / "WALLG", "@X0ETHE WALL@X07\r\n");
    PcbTextWriter text;
    text.set_runtime_texts();
    text.write((node / "PCBTEXT").string());
}

// Binding to port 0 lets the system choose a free port, which getsockname then reads back. The
// socket is closed so that the door can take the port itself.
int free_port()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, (sockaddr*)&a, sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, (sockaddr*)&a, &n);
    close(s);
    return ntohs(a.sin_port);
}

// The door needs a moment after the fork before it listens, so refused attempts are expected. Each
// attempt uses a new socket, because one whose connect failed can't be portably reused. The
// deadline is checked only after a failure, so at least one attempt is made.
int connect_retry(int port, double give_up)
{
    for (;;) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, (sockaddr*)&a, sizeof a) == 0) return s;
        close(s);
        if (wall_seconds() > give_up) return -1;
        usleep(1000);
    }
}

// Reads until `pattern` has come (or the line closes); returns false on a time-out.
bool read_until(int s, std::string& seen, const char* pattern, double give_up)
{
    // The search covers everything received so far, so a pattern split over two reads is found,
    // and so is one that came along with an earlier prompt. A pattern must therefore be text that
    // hasn't appeared earlier in the session.
    while (seen.find(pattern) == std::string::npos) {
        struct pollfd p = {s, POLLIN, 0};
        // Recomputed on each pass, so give_up limits the whole wait and not each read.
        int left = (int)((give_up - wall_seconds()) * 1000);
        if (left <= 0 || poll(&p, 1, left) <= 0) return false;
        char buf[4096];
        ssize_t n = read(s, buf, sizeof buf);
        if (n <= 0) return pattern[0] == '\0';
        seen.append(buf, (size_t)n);
    }
    return true;
}

// Both times count from the connection, while cpu_ms covers the door process from its start. main
// uses the figures only when ok is set.
struct Session {
    double cpu_ms, first_text_ms, whole_ms;
    bool ok;
};

Session run_session(const std::string& oneliner, const fs::path& node)
{
    make_node(node);
    int port = free_port();
    double start = wall_seconds();
    pid_t pid = fork();
    if (pid == 0) {
        chdir(node.c_str());
        std::string com = "DOS_COM1=tcp:127.0.0.1:" + std::to_string(port);
        // putenv keeps the pointer and makes no copy, so com must stay alive until execl has
        // passed the environment on.
        putenv((char*)com.c_str());
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execl(oneliner.c_str(), oneliner.c_str(), (char*)nullptr);
        // _exit skips the exit handlers and stdio buffers copied from the parent; 127 makes the
        // session count as failed.
        _exit(127);
    }
    Session r{0, 0, 0, false};
    int s = connect_retry(port, start + 10);
    double connected = wall_seconds();
    std::string seen;
    bool ok = s >= 0;
    double give_up = connected + 20;
    if (ok) {
        struct pollfd p = {s, POLLIN, 0};
        // poll takes no bytes, so the first text is still there for read_until.
        ok = poll(&p, 1, 20000) == 1;
        r.first_text_ms = (wall_seconds() - connected) * 1000;
        ok = ok && read_until(s, seen, "(Y/N)", give_up);
        if (ok) write(s, "Y\r", 2);
        ok = ok && read_until(s, seen, "Your line", give_up);
        if (ok) write(s, "a line from the benchmark\r", 26);
        ok = ok && read_until(s, seen, "on the wall", give_up);
        read_until(s, seen, "", give_up);   // to the end of the connection
        close(s);
    }
    int status = 0;
    struct rusage u{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would add up all sessions so
    // far.
    wait4(pid, &status, 0, &u);
    r.whole_ms = (wall_seconds() - connected) * 1000;
    r.cpu_ms = ((double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec)) / 1000;
    r.ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.ok) fprintf(stderr, "a session failed (exit status %d); the caller saw: %s\n", status, seen.c_str());
    return r;
}

// Takes a copy, so the caller's order is kept. With an even count it returns the upper middle
// value: of 20, the eleventh smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int sessions = argc > 1 ? atoi(argv[1]) : 20;
    // Made absolute because the child changes to the node directory before execl.
    std::string oneliner = fs::absolute(fs::path(argv[0]).parent_path() / "oneliner").string();
    if (!fs::exists(oneliner)) {
        fprintf(stderr, "bench_door_session: no %s (build the oneliner target)\n", oneliner.c_str());
        return 1;
    }
    // The delay calibration that door open's display detection runs, timed here alone.
    pc::host::clock_set_real();
    std::vector<double> calibration, calibration_cpu;
    for (int i = 0; i < 5; i++) {
        double t = wall_seconds(), c = cpu_seconds();
        calibrate_delay();
        calibration.push_back((wall_seconds() - t) * 1000);
        calibration_cpu.push_back((cpu_seconds() - c) * 1000);
    }
    // With a delay of 1 this is 13 ticks, about 714 ms.
    double modem_ms = (MODEM_DELAY * 9 + 4) * 1000.0 / 18.2;

    fs::path dir = fs::temp_directory_path() / ("bench_door." + std::to_string(getpid()));
    std::vector<double> cpu, first, whole;
    int failed = 0;
    for (int i = 0; i < sessions; i++) {
        Session r = run_session(oneliner, dir / "NODE1");
        if (!r.ok) { failed++; continue; }
        cpu.push_back(r.cpu_ms);
        first.push_back(r.first_text_ms);
        whole.push_back(r.whole_ms);
    }
    fs::remove_all(dir);
    printf("sessions: %d whole, %d failed\n", (int)cpu.size(), failed);
    // Also keeps min_element below from reading an empty list.
    if (cpu.empty()) return 1;
    // The calibration counts 4 ticks from the next tick edge: 220 ms, and up to a tick more.
    double calibration_least = 4 * 1000.0 / 18.2;
    // About 220 + 714 = 934 ms. Subtracting the least calibration leaves an upper limit: a median
    // of 1000 ms would give at most 66 ms beyond the waits.
    double waits = calibration_least + modem_ms;
    printf("processor time of one session: median %.1f ms, least %.1f ms (the delay calibration alone: %.1f ms)\n",
           median(cpu), *std::min_element(cpu.begin(), cpu.end()), median(calibration_cpu));
    printf("connection to first text: median %.0f ms; prescribed waits: delay calibration %.0f to %.0f ms "
           "(measured alone: median %.0f ms), modem delay %d ticks = %.0f ms; beyond them at most %.0f ms\n",
           median(first), calibration_least, calibration_least + 1000.0 / 18.2, median(calibration),
           MODEM_DELAY * 9 + 4, modem_ms, median(first) - waits);
    printf("whole session, connection to hang-up: median %.0f ms\n", median(whole));
    return 0;
}
