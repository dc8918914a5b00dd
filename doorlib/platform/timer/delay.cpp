// doorlib/platform/timer/delay.cpp: the calibrated busy-wait delay and the speaker tone.
#include "doorlib/platform/timer/delay.h"
#include "doorlib/core/state.h"
#include "pc/bios.h"
#include "pc/hw.h"

constexpr uint16_t SPIN_TURNS = 200;
constexpr uint32_t PIT_HZ = 1193180;

static uint16_t tick_low_word()
{
    pc::int_disable();
    uint16_t low = (uint16_t)pc::bios_ticks();
    pc::int_enable();
    return low;
}

static void wait_tick_edge()
{
    uint16_t start = tick_low_word();
    while (tick_low_word() == start) pc::idle();
}

// Four ticks last about 219.7 ms; passes × 455 / 10000 is then the passes in 10 ms.
void calibrate_delay()
{
    uint32_t target;
    for (;;) {
        wait_tick_edge();
        pc::int_disable();
        target = pc::bios_ticks() + 4;
        pc::int_enable();
        // Within four ticks of the midnight wrap (1800B0h) the count would jump back.
        if ((target >> 16) < 0x18) break;
    }
    uint32_t passes = 0;
    do {
        pc::spin(SPIN_TURNS);
        passes++;
    } while (pc::bios_ticks() < target);
    uint32_t units = passes * 455 / 10000;
    // A quotient beyond 16 bits would overflow the division on the PC: keep the largest.
    machine_state.delay_calibration = units > 0xFFFF ? 0xFFFF : (uint16_t)units;
}

void delay_units(uint16_t units)
{
    if (units == 0) return;
    for (uint32_t count = (uint32_t)units * machine_state.delay_calibration; count; count--)
        pc::spin(SPIN_TURNS);
}

void speaker_tone(uint16_t frequency, uint16_t units)
{
    if (frequency == 0) { delay_units(units); return; }
    uint32_t divisor = PIT_HZ / frequency;
    if (divisor > 0xFFFF) divisor = 0;            // the timer counts 0 as 65536
    pc::port_out(0x43, 0xB6);                     // channel 2, low then high byte, square wave
    pc::port_out(0x42, (uint8_t)divisor);
    pc::port_out(0x42, (uint8_t)(divisor >> 8));
    pc::port_out(0x61, (uint8_t)(pc::port_in(0x61) | 0x03));
    delay_units(units);
    pc::port_out(0x61, (uint8_t)(pc::port_in(0x61) & ~0x03));
}
