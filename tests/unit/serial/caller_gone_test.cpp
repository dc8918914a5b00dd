// tests/unit/serial/caller_gone_test.cpp: the ends of a visit that come from the line and from
// outside: a caller who takes nothing is gone after one flow time-out, and a stop (a signal)
// ends an open door in its key polls and waits as the sysop's hang-up key does. Each end runs
// in a child process; the port's close reports on the error stream how it found the door.
#include "tests/unit/serial/serial_fixture.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_remote.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/platform/end/door_end.h"
#include "pc/process.h"
#include <signal.h>
#include <stdio.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using namespace pc::host;

uint32_t mark;            // the tick the close measures from
int stop_sig;             // the signal raised once the clock reaches stop_tick
uint32_t stop_tick;
uint32_t give_up;         // the waits that would never end without the stop end here

uint32_t now() { return pc::far_read32(pc::far_make(pc::BDA_SEG, pc::BDA_TICKS)); }

void raise_when_due()
{
    if (stop_sig && now() >= stop_tick) {
        int sig = stop_sig;
        stop_sig = 0;
        raise(sig);
    }
}

// The close says whether the line was hung up, how long after the mark it came and what
// output was still waiting.
void traced_close(int hang_up)
{
    fprintf(stderr, "close %d after %u ticks, %d pending;", hang_up, (unsigned)(now() - mark), uart_tx_pending());
    port_close(hang_up);
}

class CallerGone : public SerialTest {
protected:
    std::string root;

    void SetUp() override
    {
        SerialTest::SetUp();
        char tmpl[] = "/tmp/caller_gone.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        pc::host::set_drive('C', root.c_str());
        pc::host::set_current('C', "\\");
        input_hooks_install();
        door_hooks.pcbsys_update = [] { fprintf(stderr, "pcbsys;"); };
        door_hooks.line_close = traced_close;
        copy_bounded(board_state.pcb_dir, "C:\\", sizeof board_state.pcb_dir);
        copy_bounded(board_state.caller_log_path, "C:\\CALLER", sizeof board_state.caller_log_path);
        copy_bounded(caller_state.users_sys_path, "C:\\USERS.SYS", sizeof caller_state.users_sys_path);
        session_state.door_opened = 1;
    }

    void TearDown() override
    {
        door_hooks = {};
        SerialTest::TearDown();
        std::filesystem::remove_all(root);
    }

    std::string host_file(const char* name)
    {
        std::ifstream in(root + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static size_t count_of(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
        return n;
    }
};

// Before, each minute of a blocked line flushed the ring and the door went on sending:
// thirty pieces of output meant about fifteen minutes and as many "FLOW TIMEOUT" lines.
TEST_F(CallerGone, ACallerWhoTakesNothingIsGoneAfterOneFlowTimeOut)
{
    EXPECT_EXIT(
        {
            caller_log_open();
            open_port();
            peer_cts(1, false);
            settle();
            mark = now();
            std::string piece = pattern(1000);
            for (int i = 0; i < 30; i++) port_send(piece.data(), 1000);
            _exit(7);
        },
        ::testing::ExitedWithCode(0), "^Door ended: flow timeout: the caller's line took nothing for a minute\n"
                "pcbsys;close 1 after 109[2-9] ticks, 0 pending;$");
    std::string log = host_file("CALLER");
    EXPECT_EQ(count_of(log, "FLOW TIMEOUT"), 1u) << log;
    EXPECT_EQ(log.size() % 64, 0u);
    EXPECT_EQ(host_file("PCBSTUFF.KBD"), "\r\n\r\nG\r\n") << "the caller is logged off";
}

struct StopCase {
    const char* name;
    int sig;
    std::function<void()> wait;     // runs once the port is open; the stop comes 50 ticks on
};

// A stop ends the door where it waits, whatever the wait, within a tick or two of the
// signal; output that the caller has not taken does not hold the end up.
TEST_F(CallerGone, AStopEndsTheDoorInItsWaitsAsTheHangUpKeyDoes)
{
    const StopCase cases[] = {
        {"idle key wait", SIGTERM, [] { while (now() < give_up) key_poll_local(); }},
        {"line ends of long output", SIGHUP,
         [] {
             while (now() < give_up) {
                 key_check();
                 pc::idle();
             }
         }},
        {"the modem delay", SIGINT,
         [] {
             port_close(0);
             board_state.cfg_modem_delay = 200;       // 1804 ticks before DTR goes up
             port_open();
         }},
        {"file retry pause, local caller", SIGTERM,
         [] {
             port_state.mode = 0;
             door_hooks.line_wait = nullptr;
             while (now() < give_up) door_wait_ticks(18);
         }},
        {"full transmit ring", SIGTERM,
         [] {
             peer_cts(1, false);
             settle();
             std::string fill = pattern(2047);
             uart_write(fill.data(), 2047);
             port_send("more", 4);
         }},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(root + "/PCBSTUFF.KBD");
        EXPECT_EXIT(
            {
                open_port();
                pc::stop_take_over();
                pc::host::interrupt_source_add(raise_when_due);
                mark = stop_tick = now() + 50;
                give_up = now() + 2000;
                stop_sig = c.sig;
                c.wait();
                _exit(7);
            },
            ::testing::ExitedWithCode(0), "^Door ended: stopped by a signal\npcbsys;close 1 after [0-2] ticks, 0 pending;$");
        EXPECT_EQ(host_file("PCBSTUFF.KBD"), "\r\n\r\nG\r\n");
    }
}

// A program that has not taken the stop over (GLEANER, a door before it has its caller)
// ends at its next DOS call or wait with code 1 through the exit-time list, as it always did.
TEST_F(CallerGone, WithoutTheTakeOverAStopEndsTheProgramWithCodeOne)
{
    EXPECT_EXIT(
        {
            atexit([] { fprintf(stderr, "exit-time list ran"); });
            raise(SIGTERM);
            EXPECT_FALSE(pc::stop_requested());
            for (;;) key_poll_local();
        },
        ::testing::ExitedWithCode(1), "^exit-time list ran$");
    EXPECT_FALSE(std::filesystem::exists(root + "/PCBSTUFF.KBD"));
}

} // namespace
