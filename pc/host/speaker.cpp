// pc/host/speaker.cpp: the PC speaker: timer channel 2 (ports 42h, 43h) and the gate
// and data bits of port 61h. Tones are recorded with their machine times.
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include <unistd.h>

namespace pc::host {

namespace {

constexpr uint32_t PIT_HZ = 1193182;
constexpr int MAX_TONES = 64;

uint8_t port61;
uint16_t divisor;
uint8_t latch_lo;
bool expect_hi;
Tone tones[MAX_TONES];
int tone_count;
bool sounding;

void tone_start()
{
    if (tone_count == MAX_TONES) {
        for (int i = 1; i < MAX_TONES; i++) tones[i - 1] = tones[i];
        tone_count--;
    }
    uint32_t d = divisor ? divisor : 65536;
    tones[tone_count++] = Tone{(PIT_HZ + d / 2) / d, clock_ns(), 0};
    sounding = true;
    // The sysop hears it as the terminal's bell.
    if (console_active()) { ssize_t n = write(console_fd(), "\a", 1); (void)n; }
}

void tone_stop()
{
    if (sounding && tone_count) tones[tone_count - 1].end_ns = clock_ns();
    sounding = false;
}

} // namespace

void speaker_reset()
{
    port61 = 0;
    divisor = 0;
    expect_hi = false;
    tone_count = 0;
    sounding = false;
}

uint8_t speaker_port_in(uint16_t port)
{
    if (port == 0x61) return port61;
    return 0;
}

void speaker_port_out(uint16_t port, uint8_t value)
{
    if (port == 0x43) {
        // Channel 2, low byte then high byte: the following two writes to 42h.
        if ((value & 0xF0) == 0xB0) expect_hi = false;
        return;
    }
    if (port == 0x42) {
        if (!expect_hi) { latch_lo = value; expect_hi = true; return; }
        divisor = (uint16_t)(latch_lo | value << 8);
        expect_hi = false;
        if (sounding) { tone_stop(); tone_start(); }
        return;
    }
    bool was_on = (port61 & 3) == 3;
    port61 = value;
    bool on = (value & 3) == 3;
    if (on && !was_on) tone_start();
    if (!on && was_on) tone_stop();
}

int speaker_tones(Tone* out, int max)
{
    int n = tone_count < max ? tone_count : max;
    for (int i = 0; i < n; i++) out[i] = tones[i];
    return n;
}

bool speaker_sounding() { return sounding; }

} // namespace pc::host
