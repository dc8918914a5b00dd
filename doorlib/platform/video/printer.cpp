// doorlib/platform/video/printer.cpp: the printer writer of the caller log.
#include "doorlib/platform/video/printer.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/hw.h"

// Asks the BIOS for the printer's status, waits about ten seconds at most while it is busy, then
// writes through the handle in machine_state.
constexpr uint8_t PS_OUT_OF_PAPER = 0x20;
constexpr uint8_t PS_NOT_BUSY = 0x80;
constexpr int32_t PRINTER_WAIT = secs_to_ticks(10);

static uint8_t printer_status()
{
    pc::Regs r{};
    r.ax = 0x0200;
    // printer_port counts from 1, the BIOS from 0.
    r.dx = (uint16_t)(board_state.printer_port - 1);
    pc::soft_int(0x17, &r);
    return pc::reg_hi(r.ax);
}

static bool wait_not_busy()
{
    timer_set(TS_WAIT, PRINTER_WAIT);
    for (;;) {
        if (printer_status() & PS_NOT_BUSY) return true;
        // The status is read before the clock, so a printer that becomes ready during the last
        // release still succeeds.
        if (timer_remaining(TS_WAIT) < 0) return false;
        release_timeslice();
        release_timeslice();
    }
}

int printer_write(const void* bytes, uint16_t count)
{
    uint8_t status = printer_status();
    // Tested ahead of the wait, so a printer without paper fails at once.
    if (status & PS_OUT_OF_PAPER) return -1;
    if (!(status & PS_NOT_BUSY) && !wait_not_busy()) return -1;
    return fh_write(machine_state.printer_handle, bytes, count) == (int)count ? 0 : -1;
}
