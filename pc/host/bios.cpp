// pc/host/bios.cpp: the virtual PC's clock: the BIOS tick count, the idle wait and the
// processor's busy loop, on the host's time of day or on virtual time.
//
// Virtual time stands still while the program computes and moves only when it waits:
// an idle wait jumps to the next tick, and busy loops add their modelled length. So a
// countdown of minutes runs in milliseconds and every run gives the same ticks.
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/hw.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace {

using pc::TICKS_PER_DAY;

constexpr uint64_t DAY_NS = 86400ull * 1000000000ull;
// One turn of the busy loop: 200 turns take 10 microseconds, so that the calibration
// finds about 1000 passes of 200 turns per 10 ms unit.
constexpr uint64_t SPIN_NS_PER_TURN = 50;
// Real sleeps end this long after a tick is due, so that the count has surely moved.
constexpr uint64_t TICK_SLACK_NS = 200000;
// The busy loop on the real clock is at most a millisecond ahead of it whenever the
// program can see the time (a clock read, port I/O, an idle wait); between such points
// it sleeps in pieces of this length, as every sleep costs the process a wake-up.
constexpr uint64_t SPIN_AHEAD_NS = 1000000;
constexpr uint64_t SPIN_PIECE_NS = 10000000;

bool clock_ready;
bool clock_virtual;
uint64_t virtual_ns;          // since midnight
int64_t virtual_day;          // the virtual clock's date, in days since 1 January 1970
uint32_t last_tick;
uint64_t spin_due_ns;         // monotonic time the busy loop has used up to

struct Source {
    int fd;
    void (*ready)(int);
};
constexpr int MAX_SOURCES = 16;
Source sources[MAX_SOURCES];
int source_count;

// Days since 1 January 1970 of a date of the Gregorian calendar, and back.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468;
}

void civil_from_days(int64_t z, int* y, int* m, int* d)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = (unsigned)(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *d = (int)(doy - (153 * mp + 2) / 5 + 1);
    *m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *y = (int)((int64_t)yoe + era * 400 + (*m <= 2));
}

uint32_t tick_of(uint64_t ns) { return (uint32_t)((unsigned __int128)ns * TICKS_PER_DAY / DAY_NS); }

uint64_t tick_start_ns(uint32_t tick)
{
    unsigned __int128 n = (unsigned __int128)tick * DAY_NS;
    return (uint64_t)((n + TICKS_PER_DAY - 1) / TICKS_PER_DAY);
}

uint64_t mono_ns()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

int64_t local_day()
{
    time_t t = time(nullptr);
    struct tm lt;
    localtime_r(&t, &lt);
    return days_from_civil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
}

uint64_t local_ns()
{
    // The local time of day is worked out once a second: a program reads the clock far
    // more often, and the conversion costs many times the read.
    static time_t known_sec = -1;
    static uint64_t known_day_ns;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (ts.tv_sec != known_sec) {
        time_t t = ts.tv_sec;
        struct tm lt;
        localtime_r(&t, &lt);
        int64_t secs = (int64_t)lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec;
        known_sec = ts.tv_sec;
        known_day_ns = (uint64_t)secs * 1000000000ull;
    }
    return known_day_ns + (uint64_t)ts.tv_nsec;
}

void clock_setup()
{
    if (clock_ready) return;
    clock_ready = true;
    const char* e = getenv("DOS_CLOCK");
    if (e && strncmp(e, "virtual", 7) == 0) {
        clock_virtual = true;
        virtual_day = local_day();
        uint32_t tick = e[7] == ':' ? (uint32_t)strtoul(e + 8, nullptr, 10) % TICKS_PER_DAY : 0;
        virtual_ns = tick_start_ns(tick);
    }
}

uint64_t now_ns() { return clock_virtual ? virtual_ns : local_ns(); }

// The tick that ns_from <= time < ns_to falls in, so that reads within one tick skip the
// division.
uint64_t tick_ns_from = 1, tick_ns_to = 0;
uint32_t tick_in_range;

uint32_t tick_at(uint64_t ns)
{
    if (ns < tick_ns_from || ns >= tick_ns_to) {
        tick_in_range = tick_of(ns);
        tick_ns_from = tick_start_ns(tick_in_range);
        tick_ns_to = tick_in_range + 1 >= TICKS_PER_DAY ? DAY_NS : tick_start_ns(tick_in_range + 1);
    }
    return tick_in_range;
}

// The timer interrupt's work: the count in the data area, the flag at midnight.
void update_bda()
{
    uint32_t tick = tick_at(now_ns());
    if (tick < last_tick) *pc::host::bda(pc::BDA_MIDNIGHT) = 1;
    last_tick = tick;
    memcpy(pc::host::bda(pc::BDA_TICKS), &tick, 4);
}

void virtual_advance(uint64_t ns)
{
    virtual_ns += ns;
    virtual_day += (int64_t)(virtual_ns / DAY_NS);
    virtual_ns %= DAY_NS;
}

void sleep_until_due()
{
    pc::host::spin_ahead = false;
    struct timespec ts = {(time_t)(spin_due_ns / 1000000000ull), (long)(spin_due_ns % 1000000000ull)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

// Waits for input on the sources for at most `timeout_ns` (0: only looks).
void wait_sources(uint64_t timeout_ns)
{
    // The serial lines first: bytes that moved, here or at the end of the last wait (CTS
    // back, say), may be all the program waits for.
    static bool moved_late;
    if (pc::host::uart_before_idle() || moved_late) timeout_ns = 0;
    moved_late = false;
    constexpr int MAX_LINES = 4;
    struct pollfd fds[MAX_SOURCES + MAX_LINES];
    int n = 0;
    for (int i = 0; i < source_count; i++) fds[n++] = pollfd{sources[i].fd, POLLIN, 0};
    int line_fds[MAX_LINES];
    short line_events[MAX_LINES];
    int lines = pc::host::uart_poll_fds(line_fds, line_events, MAX_LINES);
    for (int i = 0; i < lines; i++) fds[n++] = pollfd{line_fds[i], line_events[i], 0};
    struct timespec ts = {(time_t)(timeout_ns / 1000000000ull), (long)(timeout_ns % 1000000000ull)};
    int r = ppoll(n ? fds : nullptr, (nfds_t)n, &ts, nullptr);
    if (lines) moved_late = pc::host::uart_before_idle();
    if (r <= 0) return;
    for (int i = 0; i < source_count && i < n; i++)
        if (fds[i].revents) sources[i].ready(fds[i].fd);
}

} // namespace

namespace pc {

uint32_t bios_ticks()
{
    host::spin_settle();
    clock_setup();
    update_bda();
    host::deliver_interrupts();
    if (host::console_active()) host::console_draw();
    return far_read32(far_make(BDA_SEG, BDA_TICKS));
}

bool screen_seen() { return host::console_active(); }

// Interrupts come on first, as the PC's "sti; hlt" turns them on.
void idle()
{
    host::stop_point();
    host::spin_settle();
    int_enable();
    clock_setup();
    if (host::console_active()) host::console_draw();
    if (clock_virtual) {
        wait_sources(0);
        uint32_t tick = tick_of(virtual_ns) + 1;
        if (tick >= TICKS_PER_DAY) virtual_day++;
        virtual_ns = tick >= TICKS_PER_DAY ? 0 : tick_start_ns(tick);
    } else {
        uint64_t now = local_ns();
        uint32_t next = tick_of(now) + 1;
        uint64_t due = next >= TICKS_PER_DAY ? DAY_NS : tick_start_ns(next);
        wait_sources(due - now + TICK_SLACK_NS);
    }
    update_bda();
    host::deliver_interrupts();
}

void spin(uint16_t iterations)
{
    clock_setup();
    uint64_t cost = iterations * SPIN_NS_PER_TURN;
    if (clock_virtual) {
        virtual_advance(cost);
        return;
    }
    // The real clock: the loop's length is slept off in pieces, and at the latest where
    // the program looks at the time again.
    static bool settle_at_exit;
    if (!settle_at_exit) { settle_at_exit = true; atexit(host::spin_settle); }
    uint64_t now = mono_ns();
    if (spin_due_ns + SPIN_AHEAD_NS < now) spin_due_ns = now;
    spin_due_ns += cost;
    if (spin_due_ns <= now + SPIN_AHEAD_NS) return;
    if (spin_due_ns <= now + SPIN_PIECE_NS) { pc::host::spin_ahead = true; return; }
    sleep_until_due();
}

// Function 2Ah: the date that goes with the clock's time of day.
void dos_get_date(DosDate* out)
{
    clock_setup();
    int64_t day = clock_virtual ? virtual_day : local_day();
    int y, m, d;
    civil_from_days(day, &y, &m, &d);
    out->year = (uint16_t)y;
    out->month = (uint8_t)m;
    out->day = (uint8_t)d;
    out->weekday = (uint8_t)(((day % 7) + 11) % 7);   // 1 January 1970 was a Thursday
}

// Function 2Ch: DOS keeps its time of day on the BIOS clock.
void dos_get_time(DosTime* out)
{
    uint64_t cs = host::clock_ns() / 10000000ull;
    out->hour = (uint8_t)(cs / 360000);
    out->minute = (uint8_t)(cs / 6000 % 60);
    out->second = (uint8_t)(cs / 100 % 60);
    out->hundredths = (uint8_t)(cs % 100);
}

} // namespace pc

namespace pc::host {

void clock_set_date(int year, int month, int day)
{
    clock_setup();
    virtual_day = days_from_civil(year, (unsigned)month, (unsigned)day);
}

void clock_set_virtual(uint32_t tick)
{
    if (!clock_virtual) virtual_day = local_day();
    clock_ready = true;
    clock_virtual = true;
    virtual_ns = tick_start_ns(tick % TICKS_PER_DAY);
    last_tick = tick % TICKS_PER_DAY;
    update_bda();
}

void clock_set_real()
{
    clock_ready = true;
    clock_virtual = false;
    last_tick = 0;
    update_bda();
}

bool clock_is_virtual()
{
    clock_setup();
    return clock_virtual;
}

bool spin_ahead;

void spin_sleep_off()
{
    if (spin_due_ns > mono_ns() + SPIN_AHEAD_NS) sleep_until_due();
    spin_ahead = false;
}

uint64_t clock_ns()
{
    spin_settle();
    clock_setup();
    return now_ns();
}

void idle_add_source(int fd, void (*ready)(int))
{
    for (int i = 0; i < source_count; i++)
        if (sources[i].fd == fd) { sources[i].ready = ready; return; }
    if (source_count < MAX_SOURCES) sources[source_count++] = Source{fd, ready};
}

void idle_remove_source(int fd)
{
    for (int i = 0; i < source_count; i++)
        if (sources[i].fd == fd) { sources[i] = sources[--source_count]; return; }
}

} // namespace pc::host
