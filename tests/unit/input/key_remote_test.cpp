// tests/unit/input/key_remote_test.cpp: the caller's side of the key wait loop through the
// test peer: sequences, reports, the handshake, pause and abort, carrier loss.
#include "tests/unit/input/input_fixture.h"
#include "doorlib/console/input/key_remote.h"
#include "doorlib/console/input/line_edit.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/serial/uart.h"
#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace pc::host;

// Plays the caller's bytes into the port and checks what the key wait loop makes of them. A test
// queues bytes with caller_now or caller_at, runs key_poll_remote, key_check or edit_field, then
// looks at the keys, the ticks used, the bytes in sent() and the flags in console_state,
// port_state and uart. Time matters as much as content, because an unfinished sequence is settled
// only by a timeout. Where a test calls key_check, it first calls pc::idle so that the bytes can
// arrive.
class KeyRemote : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        open_door_remote(true);
        input_hooks_install();
        // Starting from 0 means that a 1 found later must have been set during the test, which is
        // how the position report is recognised.
        console_state.ansi_ok = 0;
        // sent() hands over the collected bytes and empties the store, so whatever opening the
        // door sent cannot disturb a later comparison.
        sent();
    }

    // The codes of the polls until `ticks` have passed, 0s left out.
    std::vector<int> keys_within(uint32_t ticks)
    {
        std::vector<int> keys;
        uint32_t end = now() + ticks;
        // Idles only when a poll gives nothing, so waiting keys are drained in a row. A poll begun
        // just before the end may run past it, and a -1 for lost carrier would be collected like a
        // key.
        while (now() < end) {
            int16_t k = key_poll_remote();
            if (k != 0) keys.push_back(k);
            else pc::idle();
        }
        return keys;
    }
};

// The bytes are a std::string because some cases contain NUL; those pass an explicit length, since
// a plain literal would stop at the first NUL. An empty key list means the input is swallowed
// whole.
struct SequenceCase {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

TEST_F(KeyRemote, SequencesGiveKeyCodes)
{
    const std::string overlong = "\x1b[" + std::string(40, '1');
    // Scan codes come out as 1000 plus the code: NUL 48h is 1000 + 72 = 1072. The ANSI arrows give
    // control codes instead, so ESC [ A is 5. In the CR NUL case the NUL belongs to the Enter;
    // taken as the start of a scan code it would swallow the c.
    const SequenceCase cases[] = {
        {"up", "\x1b[A", {5}},
        {"down, right, left, home, end", "\x1b[B\x1b[C\x1b[D\x1b[H\x1b[K", {24, 4, 19, 23, 16}},
        {"with parameters", "\x1b[2;5A", {5}},
        {"application cursor keys", "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF", {5, 24, 4, 19, 23, 1079}},
        {"VT220 editing keys", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~", {1071, 1082, 1083, 1079, 1073, 1081}},
        {"xterm Home and End", "\x1b[7~\x1b[8~\x1b[F", {1071, 1079, 1079}},
        {"a modifier keeps the editing key", "\x1b[3;5~", {1083}},
        {"function keys are ignored", "\x1bOP\x1bOR\x1b[11~\x1b[15~\x1b[24~\x1b[1;2P\x1b[[A\x1b[[E", {}},
        {"ESC and a letter", "\x1bx", {27, 'x'}},
        {"ESC and O with nothing after them", "\x1bO", {27, 'O'}},
        {"ESC twice, then a key", "\x1b\x1b[B", {27, 24}},
        {"NUL and a scan code", std::string("\0\x48", 2), {1072}},
        {"NUL, E0h, scan code", std::string("\0\xe0\x48", 3), {1072}},
        {"a second E0h ends it", std::string("\0\xe0\xe0\x48", 4), {'H'}},
        {"unknown final drops the sequence", "\x1b[2Jz", {'z'}},
        {"private and intermediate bytes", "\x1b[?1h\x1b[ q\x1b[>0cz", {'z'}},
        {"overlong, dropped to its final byte", overlong + "~z" + overlong + "Ay", {'z', 'y'}},
        {"a control byte ends a sequence and is a key", "\x1b[1\x08", {8}},
        {"ESC inside a sequence starts the next", "\x1b[1\x1b[D", {19}},
        {"plain text", "ok\r", {'o', 'k', 13}},
        {"LF alone is Enter", "a\nb\n\n", {'a', 13, 'b', 13, 13}},
        {"CR LF and CR NUL are one Enter", std::string("a\r\nb\r\0c\r", 8), {'a', 13, 'b', 13, 'c', 13}},
        {"high bytes", "\xe9\xff", {0xE9, 0xFF}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        caller_now(c.bytes);
        // 100 ticks outlast both the 12-tick wait after a lone ESC and the 36-tick wait inside a
        // sequence, so nothing held back by one case leaks into the next.
        EXPECT_EQ(keys_within(100), c.keys);
        EXPECT_EQ(console_state.last_key_local, 0);
    }
    EXPECT_EQ(console_state.ansi_ok, 0) << "ESC O R is F3, not a position report";
}

// The caller's bytes that wait in the ring are read at once: dropped sequences do not
// each cost a clock tick before the next key.
TEST_F(KeyRemote, DroppedSequencesCostNoTime)
{
    console_state.ansi_ok = 1;
    std::string junk;
    // 1024 sequences of 4 bytes are 4096 bytes. At one tick for each dropped sequence the answer
    // would take over 1000 ticks, far beyond the 3 allowed below.
    for (int i = 0; i < 1024; i++) junk += "\x1b[2J";
    caller_now(junk + "ok\r");
    char answer[12] = "";
    uint32_t start = now();
    EXPECT_EQ(edit_field(answer, 8, EF_FIELD, 0, set_printable), EDIT_DONE);
    EXPECT_STREQ(answer, "ok");
    EXPECT_LE(now() - start, 3u) << "4 KB of ESC [ 2 J held the answer back";
}

TEST_F(KeyRemote, LoneEscAndCutSequencesTimeOut)
{
    caller_now("\x1b");
    uint32_t start = now();
    int16_t k;
    while ((k = key_poll_remote()) == 0) pc::idle();
    EXPECT_EQ(k, 27);
    // A lone ESC can be told from the start of a sequence only by waiting; after 12 ticks of
    // silence it is given out as key 27. The upper bound leaves two ticks of slack.
    EXPECT_GE(now() - start, 12u);
    EXPECT_LE(now() - start, 14u);
    // NUL alone and ESC [ alone give nothing after 36 ticks; the bytes are gone.
    for (std::string cut : {std::string("\0", 1), std::string("\x1b[", 2), std::string("\x1b[12", 4)}) {
        caller_now(cut);
        start = now();
        // Here one call does all the waiting: it blocks for the 36 ticks and then returns 0,
        // unlike the loop above, which polls until a key comes.
        EXPECT_EQ(key_poll_remote(), 0);
        EXPECT_GE(now() - start, 36u);
        EXPECT_LE(now() - start, 40u);
        EXPECT_EQ(uart.rx_count, 0);
    }
}

TEST_F(KeyRemote, AnEndlessSequenceIsCutShort)
{
    // A parameter byte every 30 ticks, each within the 36-tick wait, for ever.
    caller_now("\x1b[");
    // The digits are spread over 3000 ticks. With only a timeout per byte the poll would last that
    // long; the limit on parameters must end it within 17 * 36 = 612 ticks.
    for (int i = 0; i < 100; i++) caller_at(now() + 30 * (i + 1), "1");
    uint32_t start = now();
    EXPECT_EQ(key_poll_remote(), 0);
    EXPECT_LE(now() - start, 17u * 36) << "bounded by the parameter limit";
    // When the poll returns, most of the 100 digits are still due. Both they and the bytes already
    // in the ring have to go, or a late digit would end the NUL sequence tested next.
    LocalTypist::get().clear();
    uart_rx_flush();
    caller_now(std::string("\0", 1));
    // After NUL one E0h is accepted and a second ends the sequence, so at most two waits are
    // possible: the second E0h comes at tick 60, within 2 * 36 = 72.
    for (int i = 0; i < 10; i++) caller_at(now() + 30 * (i + 1), "\xe0");
    start = now();
    EXPECT_EQ(key_poll_remote(), 0);
    EXPECT_LE(now() - start, 2u * 36);
}

// The rest of an overlong sequence is dropped as it comes, but an abort empties the ring
// with it: what the caller types after the abort is read.
TEST_F(KeyRemote, AnAbortEndsTheDropOfALongSequence)
{
    caller_now("\x1b[" + std::string(20, '1'));
    EXPECT_EQ(keys_within(20), std::vector<int>{});
    caller_now("\x0b");
    // Lets the Ctrl-K reach the ring before key_check looks there.
    pc::idle();
    key_check();
    EXPECT_EQ(console_state.abort_flag, 1);
    console_state.abort_flag = 0;
    // Chosen to look like the rest of a sequence: if the drop were still going on, the digits and
    // the space would vanish as parameters and the x as the final byte.
    caller_now("12 x");
    EXPECT_EQ(keys_within(20), (std::vector<int>{'1', '2', ' ', 'x'}));
}

TEST_F(KeyRemote, PositionReportSetsAnsi)
{
    caller_now("\x1b[6;1R");
    EXPECT_EQ(keys_within(50), std::vector<int>{});
    EXPECT_EQ(console_state.ansi_ok, 1);
}

// ESC [ 3 FFh is answered with FEh 08h only once ESC [ [ FFh has been seen, which probe_seen
// remembers. The last check also shows that the early request is not answered afterwards, since
// the reply would then appear twice.
TEST_F(KeyRemote, HandshakeAnswersOnlyAfterTheProbe)
{
    caller_now("\x1b[3\xff");
    keys_within(50);
    EXPECT_EQ(sent(), "") << "no answer before ESC [ [ FFh";
    caller_now("\x1b[[\xff");
    keys_within(50);
    EXPECT_EQ(console_state.probe_seen, 1);
    caller_now("\x1b[3\xff");
    keys_within(50);
    EXPECT_EQ(sent(), "\xfe\x08");
}

TEST_F(KeyRemote, CallersAbortStaysInTheRingWhenNotAllowed)
{
    console_state.abort_allowed = 0;
    caller_now("a\x0b");
    pc::idle();
    key_check();
    EXPECT_EQ(console_state.abort_flag, 0);
    // key_check has looked past the a without taking anything, so both bytes are still there in
    // the order typed.
    EXPECT_EQ(key_poll(), 'a');
    EXPECT_EQ(key_poll(), 11) << "the Ctrl-K is read later as a key";
    console_state.abort_allowed = 1;
    caller_now("b\x18");
    pc::idle();
    key_check();
    EXPECT_EQ(console_state.abort_flag, 1);
    EXPECT_EQ(uart.rx_count, 0) << "the abort flushed what the caller typed";
}

TEST_F(KeyRemote, PauseHoldsOutputUntilAnotherKeyAndLosesNothing)
{
    // The slow line keeps most of the text unsent when the Ctrl-S arrives, so there is output to
    // hold back.
    peer_slow(1, 20);
    std::string text;
    for (int i = 0; i < 20; i++) text += "line " + std::to_string(i) + " of the output\r\n";
    print_str(text.c_str());
    caller_now("\x13");
    pc::idle();
    uint32_t start = now();
    caller_at(start + 30, "\x13");           // a second Ctrl-S keeps the pause
    caller_at(start + 60, "x");
    std::string got = sent();
    // Blocks until the x at tick 60; the Ctrl-S at tick 30 does not end the pause. What left
    // before the call is already in got, so the next sent() holds only what went out during it.
    key_check();
    EXPECT_GE(now() - start, 60u);
    EXPECT_LE(now() - start, 64u);
    std::string during = sent();
    EXPECT_LE(during.size(), 60u) << "at most what was in the UART's FIFO went out during the pause";
    // The cap of 200 polls lets the test fail instead of hanging if the transmitter never empties.
    for (int i = 0; i < 200 && uart_tx_pending() > 0; i++) key_poll_local();    // idle polls kick the transmitter
    got += during + sent();
    EXPECT_EQ(got, text);
    EXPECT_EQ(key_poll(), 0) << "the key that ended the pause is consumed";
}

// The door end leaves the board its keys in the board's directory, here a directory of
// the test's own instead of wherever the tests run.
TEST_F(KeyRemote, CarrierLossEndsTheDoor)
{
    char board[] = "/tmp/key_remote.XXXXXX";
    ASSERT_NE(mkdtemp(board), nullptr);
    pc::host::set_drive('C', board);
    copy_bounded(board_state.pcb_dir, "C:\\", sizeof board_state.pcb_dir);
    std::string stuff = std::string(board) + "/PCBSTUFF.KBD";
    // EXPECT_EXIT runs the statement in a child process, so the lost carrier does not reach this
    // one and the second run starts with the line up. Code 0 must come from the door's own end; if
    // the call returned, _exit(7) would fail the test.
    EXPECT_EXIT(({ peer_carrier(1, false); key_poll_remote(); _exit(7); }), testing::ExitedWithCode(0), "");
    // The unlink is check and cleanup in one. It has to come before the second run, whose own
    // check could otherwise be met by this file.
    EXPECT_EQ(0, unlink(stuff.c_str())) << "the end through key_poll_remote left no PCBSTUFF.KBD";
    EXPECT_EXIT(({ peer_carrier(1, false); key_check(); _exit(7); }), testing::ExitedWithCode(0), "");
    EXPECT_EQ(0, unlink(stuff.c_str())) << "the end through key_check left no PCBSTUFF.KBD";
    // Succeeds only on an empty directory, so the door has left nothing else there.
    EXPECT_EQ(0, rmdir(board));
}

TEST_F(KeyRemote, CarrierLossCanBeKept)
{
    // With this flag a lost carrier is reported as -1 instead of ending the program. carrier_lost
    // then stays set even when the signal returns.
    console_state.stay_on_carrier_loss = 1;
    peer_carrier(1, false);
    EXPECT_EQ(key_poll_remote(), -1);
    EXPECT_EQ(port_state.carrier_lost, 1);
    peer_carrier(1, true);
    EXPECT_EQ(key_poll_remote(), -1) << "once lost, always lost";
    EXPECT_EQ(key_poll(), -1);
    char answer[8] = "";
    EXPECT_EQ(edit_field(answer, 5, 0, 0, set_printable), EDIT_DONE) << "the editor takes it as Enter";
}

TEST_F(KeyRemote, EditorAbortWhileOutputIsPendingAsksAgain)
{
    peer_slow(1, 5);
    print_str(std::string(300, '*').c_str());
    caller_now("\x0b");
    pc::idle();
    char answer[8] = "";
    EXPECT_EQ(edit_field(answer, 5, 0, 0, set_printable), EDIT_AGAIN);
    EXPECT_EQ(console_state.abort_flag, 0);
    for (int i = 0; i < 200 && uart_tx_pending() > 0; i++) key_poll_local();
    std::string got = sent();
    // Of the 300 stars, those sent before the abort still count, hence a bound and not zero.
    EXPECT_LT(std::count(got.begin(), got.end(), '*'), 100) << "the output was thrown away";
}

TEST_F(KeyRemote, CallerTypesIntoAnAnsiField)
{
    console_state.ansi_ok = 1;
    char answer[12] = "name";
    // Traced: two rights put the cursor on the m, 16h switches to insert, XY makes naXYme, 7Fh
    // leaves naXme and Del gives naXe.
    caller_now("\x1b[C\x1b[C\x16XY\x7f\x1b[3~\r");
    EXPECT_EQ(edit_field(answer, 8, EF_FIELD, 0, set_printable), EDIT_DONE);
    EXPECT_STREQ(answer, "naXe") << "right twice, insert XY, 127 takes the Y back, Del the m";
}

} // namespace
