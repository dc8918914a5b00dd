// tests/unit/pc/console_test.cpp: the sysop console on a pseudo-terminal: the screen is
// drawn with its colours and line characters, and keys reach the BIOS with scan codes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/video/video.h"
#include "pc/bios.h"
#include "pc/hw.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include "tests/unit/input/caller_screen.h"

namespace {

using namespace pc::host;

// Runs a door's screen in a child process on a pseudo-terminal while the parent plays the sysop's
// terminal. The parent waits for the drawing, types keys, and then reads from a separate pipe the
// BIOS key words that the child collected. The time limits on both sides use this monotonic clock,
// so a change of the system time cannot stretch or cut them.
double now_s()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

// The child: a door's screen on the console, then the BIOS words of the first `want`
// keys it gets, read as a busy program reads them: one now and then.
[[noreturn]] void console_child(int report_fd, const char* screen, size_t want, useconds_t pace_us)
{
    setenv("DOS_CONSOLE", "1", 1);
    machine_reset();
    clock_set_real();
    console_start_from_env();
    if (!console_active() || !pc::screen_seen()) _exit(3);
    runtime_reset();
    machine_state.video_ptr = pc::far_make(0xB800, 0);
    video_set_rows(25);
    video_write(screen);
    double until = now_s() + 5;
    std::string words;
    while (now_s() < until && words.size() < want * 5) {
        pc::Regs r{};
        r.ax = 0x0100;
        pc::soft_int(0x16, &r);
        if (r.flags & pc::RF_ZERO) {
            pc::idle();
            continue;
        }
        if (pace_us) usleep(pace_us);
        r.ax = 0x0000;
        pc::soft_int(0x16, &r);
        char hex[8];
        snprintf(hex, sizeof hex, "%04X ", r.ax);
        words += hex;
    }
    if (report_fd >= 0 && write(report_fd, words.data(), words.size()) < 0) _exit(4);
    exit(0);
}

// Reads the terminal until `want` has been seen or time runs out.
bool read_until(int fd, std::string& seen, const std::string& want, double seconds)
{
    double until = now_s() + seconds;
    while (seen.find(want) == std::string::npos && now_s() < until) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, (size_t)n);
    }
    return seen.find(want) != std::string::npos;
}

// A console child on a pseudo-terminal of `rows` rows (0: the size left unset).
struct ConsoleRun {
    int master = -1, report = -1;
    pid_t pid = -1;
    std::string seen;

    ConsoleRun(const char* screen, size_t want, useconds_t pace_us, int rows = 0)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        struct winsize ws = {};
        ws.ws_row = (unsigned short)rows;
        ws.ws_col = 80;
        pid = forkpty(&master, nullptr, nullptr, rows ? &ws : nullptr);
        if (pid == 0) {
            close(fds[0]);
            console_child(fds[1], screen, want, pace_us);
        }
        close(fds[1]);
        report = fds[0];
    }
    // The BIOS words the child got, once it has ended; `status` its wait status.
    std::string words(int* status)
    {
        std::string w;
        char buf[256];
        ssize_t n;
        while ((n = read(report, buf, sizeof buf)) > 0) w.append(buf, (size_t)n);
        read_until(master, seen, "\x01never", 1);         // the last picture and what follows it
        waitpid(pid, status, 0);
        return w;
    }
    ~ConsoleRun()
    {
        if (master >= 0) close(master);
        if (report >= 0) close(report);
    }
};

// The BIOS words of typed characters, as the keyboard gives them.
std::string words_of(const std::string& text)
{
    std::string w;
    for (unsigned char c : text) {
        char hex[8];
        snprintf(hex, sizeof hex, "%04X ", key_word(c));
        w += hex;
    }
    return w;
}

TEST(SysopConsole, DrawsTheScreenAndFeedsKeys)
{
    ConsoleRun run("\x1b[1;31;44mHELLO CONSOLE\x1b[0m \xc4\xc4", 6, 0);
    ASSERT_GT(run.pid, 0);
    EXPECT_TRUE(read_until(run.master, run.seen, "HELLO CONSOLE", 5));
    EXPECT_NE(run.seen.find("\033[0;91;44mH"), std::string::npos) << "bright red on blue";
    EXPECT_TRUE(read_until(run.master, run.seen, "\xe2\x94\x80\xe2\x94\x80", 2)) << "line characters as Unicode";

    // Sequences too long or with numbers too large for any key give none and take no
    // key after them; a byte that breaks a sequence off is a key of its own.
    const std::string keys[] = {
        "x", "\033[A", "\033OP", "\033[15~", "\033[99999999999~", "\033[" + std::string(40, '9') + "~",
        "\033[1\r", "\r",
    };
    for (const std::string& k : keys) {
        ASSERT_GT(write(run.master, k.data(), k.size()), 0);
        usleep(30000);
    }
    int status = 0;
    std::string words = run.words(&status);
    size_t error = run.seen.find("runtime error");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << " " << (error == std::string::npos ? "" : run.seen.substr(error, 200));
    EXPECT_EQ(words, "2D78 4800 3B00 3F00 1C0D 1C0D ");
}

// A paste comes faster than the BIOS buffer's 15 places take it: every key arrives, in order.
TEST(SysopConsole, APasteArrivesWhole)
{
    std::string line;
    for (int i = 0; line.size() < 200; i++) line += "pasted word " + std::to_string(i) + ", ";
    line.resize(200);
    line += "\r";
    ConsoleRun run("READY", line.size(), 2000);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(read_until(run.master, run.seen, "READY", 5));
    ASSERT_EQ(write(run.master, line.data(), line.size()), (ssize_t)line.size());
    int status = 0;
    std::string words = run.words(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(words, words_of(line));
}

// A terminal of 24 rows shows the two status lines at its bottom and the rows above them
// that hold the cursor; the top row is cropped, and the exit says what 25 rows show.
TEST(SysopConsole, AShortTerminalKeepsTheStatusLines)
{
    ConsoleRun run("\x1b[1;1HTOP ROW\x1b[23;1HDOOR LAST\x1b[24;1HSTATUS ONE\x1b[25;1HSTATUS TWO\x1b[23;10H", 0, 0,
                   24);
    ASSERT_GT(run.pid, 0);
    int status = 0;
    run.words(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    size_t restore = run.seen.rfind("\033[0m\033[?25h");
    ASSERT_NE(restore, std::string::npos);
    CallerScreen term;
    term.feed(run.seen.substr(0, restore));
    EXPECT_EQ(term.line(21), "DOOR LAST");
    EXPECT_EQ(term.line(22), "STATUS ONE");
    EXPECT_EQ(term.line(23), "STATUS TWO");
    EXPECT_EQ(term.line(24), "") << "nothing drawn below the terminal";
    EXPECT_EQ(term.cursor_row(), 21);
    EXPECT_EQ(term.cursor_col(), 9);
    EXPECT_EQ(run.seen.substr(0, restore).find("TOP ROW"), std::string::npos) << "the top row is cropped";
    EXPECT_NE(run.seen.find("25 rows show everything", restore), std::string::npos);
}

} // namespace
