// tests/unit/output/output_fixture.h: a door with its local screen ready: VGA colour text
// buffer, 25-row scrolling area, virtual clock, and the caller's side captured by the
// test peer on COM1.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/console/input/line_edit.h"
#include "doorlib/console/output/console.h"
#include "doorlib/console/output/tokens.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/serial/port.h"
#include "doorlib/platform/serial/uart.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/far.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/serial.h"
#include "tests/support/remote_caller.h"
#include "tests/support/local_screen.h"

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::host::machine_reset();
        pc::host::clock_set_virtual(1000);
        runtime_reset();
        // As door open installs them.
        door_hooks.more_input = prompt_input;
        door_hooks.full_page_pause = more_prompt;
        door_hooks.abort_clear = abort_line_clear;
        local_screen_open();
    }

    void TearDown() override
    {
        if (port_state.port_is_open) port_close(0);
    }

    // The row's characters with trailing blanks removed.
    static std::string row(int r)
    {
        char text[81];
        pc::host::video_row_text(r, text);
        std::string s(text);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static uint8_t attr_at(int col, int r) { return (uint8_t)(pc::host::video_cell(col, r) >> 8); }
    static char char_at(int col, int r) { return (char)pc::host::video_cell(col, r); }

    // What the caller received since the last call.
    static std::string sent()
    {
        char buf[8192];
        size_t n = pc::host::peer_take(1, buf, sizeof buf);
        return std::string(buf, n);
    }

    // A remote caller on COM1 (the test peer), the port open.
    static void open_port_remote()
    {
        pc::host::peer_attach(1);
        remote_caller_open();
    }

    // The same with the door's output enabled.
    static void open_door_remote(bool ansi)
    {
        open_port_remote();
        console_state.display_on = 1;
        port_state.mode = 2;
        console_state.ansi_ok = ansi;
        console_state.graphics = ansi;
        console_state.abort_allowed = 1;
        console_state.page_length = 23;
    }
};
