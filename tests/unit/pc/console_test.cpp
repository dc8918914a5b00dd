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
#include "doorlib/doorstate.h"
#include "doorlib/output/video.h"
#include "pc/bios.h"
#include "pc/hw.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"

namespace {

using namespace pc::host;

double now_s()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

// The child: a door's screen on the console, then the BIOS words of the keys it gets.
[[noreturn]] void console_child(int report_fd)
{
    setenv("DOS_CONSOLE", "1", 1);
    machine_reset();
    clock_set_real();
    console_start_from_env();
    if (!console_active() || !pc::screen_seen()) _exit(3);
    door = {};
    video_init_state();
    door.video_ptr = pc::far_make(0xB800, 0);
    video_set_rows(25);
    video_write("\x1b[1;31;44mHELLO CONSOLE\x1b[0m \xc4\xc4");
    double until = now_s() + 5;
    std::string words;
    while (now_s() < until && words.size() < 5 * 5) {
        pc::idle();
        pc::Regs r{};
        r.ax = 0x0100;
        pc::soft_int(0x16, &r);
        if (r.flags & pc::RF_ZERO) continue;
        r.ax = 0x0000;
        pc::soft_int(0x16, &r);
        char hex[8];
        snprintf(hex, sizeof hex, "%04X ", r.ax);
        words += hex;
    }
    if (write(report_fd, words.data(), words.size()) < 0) _exit(4);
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

TEST(SysopConsole, DrawsTheScreenAndFeedsKeys)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    int master;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(report[0]);
        console_child(report[1]);
    }
    close(report[1]);
    std::string seen;
    EXPECT_TRUE(read_until(master, seen, "HELLO CONSOLE", 5));
    EXPECT_NE(seen.find("\033[0;91;44mH"), std::string::npos) << "bright red on blue";
    EXPECT_TRUE(read_until(master, seen, "\xe2\x94\x80\xe2\x94\x80", 2)) << "line characters as Unicode";

    for (const char* keys : {"x", "\033[A", "\033OP", "\033[15~", "\r"}) {
        ASSERT_GT(write(master, keys, strlen(keys)), 0);
        usleep(30000);
    }
    std::string words;
    char buf[256];
    ssize_t n;
    while ((n = read(report[0], buf, sizeof buf)) > 0) words.append(buf, (size_t)n);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(words, "2D78 4800 3B00 3F00 1C0D ");
}

} // namespace
