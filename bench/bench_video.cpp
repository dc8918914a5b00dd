// bench/bench_video.cpp: the local video driver's speed on a large ANSI text against
// libvterm's on the same input, and the processor time an idle wait costs.
//
// Prints bytes per second for video_write, for libvterm with its screen (a whole
// emulator, as the driver is) and for libvterm's parser alone; then the processor time
// per second of waiting, with no multitasker and with the DOS 5 release.
#include <type_traits>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <string>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "tests/unit/output/ansi_script.h"
#include "tests/unit/output/vterm_loader.h"
#include "bench/bench_clock.h"

namespace {

void screen_ready()
{
    pc::host::machine_reset();
    runtime_reset();
    machine_state.video_ptr = pc::far_make(0xB800, 0);
    video_set_rows(25);
}

// The best of a few runs, in bytes per second.
template <class F>
double rate(const std::string& text, int rounds, F run)
{
    double best = 0;
    for (int i = 0; i < rounds; i++) {
        double t = wall_seconds();
        run();
        double secs = wall_seconds() - t;
        if (secs > 0 && text.size() / secs > best) best = text.size() / secs;
    }
    return best;
}

#ifdef HAVE_VTERM_HEADER
// libvterm takes its input in pieces, as a terminal reads it.
void feed(const VtermApi* vt, VTerm* t, const std::string& text)
{
    for (size_t at = 0; at < text.size(); at += 65536) {
        size_t n = text.size() - at < 65536 ? text.size() - at : 65536;
        vt->input_write(t, text.data() + at, n);
    }
}

// The parser hands over everything that follows; the text callback takes the bytes up
// to the next control.
int ignore_text(const char* bytes, size_t len, void*)
{
    size_t n = 0;
    while (n < len && (unsigned char)bytes[n] >= 0x20) n++;
    return (int)n;
}
int ignore_control(unsigned char, void*) { return 1; }
int ignore_escape(const char*, size_t, void*) { return 1; }
int ignore_csi(const char*, const long*, int, const char*, char, void*) { return 1; }
int ignore_osc(const char*, size_t, void*) { return 1; }
int ignore_dcs(const char*, size_t, void*) { return 1; }
#endif

void bench_write(size_t bytes, int rounds)
{
    screen_ready();
    std::string text;
    AnsiScript(12345).make(text, bytes);
    printf("ANSI text: %zu bytes\n", text.size());

    double ours = rate(text, rounds, [&] { video_write(text.c_str()); });
    printf("video_write:               %8.1f MB/s\n", ours / 1e6);

#ifdef HAVE_VTERM_HEADER
    const VtermApi* vt = vterm_api();
    if (!vt) {
        printf("libvterm: not installed\n");
        return;
    }
    double full = rate(text, rounds, [&] {
        VTerm* t = vt->new_(25, 80);
        vt->set_utf8(t, 0);
        vt->screen_reset(vt->obtain_screen(t), 1);
        feed(vt, t, text);
        vt->free_(t);
    });
    printf("libvterm with its screen:  %8.1f MB/s  (video_write %.1f times as fast)\n", full / 1e6, ours / full);
    static const VTermParserCallbacks nothing = {ignore_text, ignore_control, ignore_escape, ignore_csi,
                                                 ignore_osc, ignore_dcs, nullptr};
    double parser = rate(text, rounds, [&] {
        VTerm* t = vt->new_(25, 80);
        vt->set_utf8(t, 0);
        vt->parser_set_callbacks(t, &nothing, nullptr);
        feed(vt, t, text);
        vt->free_(t);
    });
    printf("libvterm parser alone:     %8.1f MB/s  (video_write %.1f times as fast)\n", parser / 1e6, ours / parser);
#else
    printf("libvterm: header not installed\n");
#endif
}

// Waits `seconds` on a countdown, giving the time slice away on every pass.
void bench_idle(const char* name, double seconds)
{
    timer_set(7, (int32_t)(seconds * 18.2));
    double w = wall_seconds(), c = cpu_seconds();
    long passes = 0;
    while (timer_remaining(7) > 0) {
        release_timeslice();
        passes++;
    }
    double waited = wall_seconds() - w, used = cpu_seconds() - c;
    printf("idle wait, %-22s %.2f s waited, %.4f s of processor: %.3f%% of one core, %ld passes\n",
           name, waited, used, 100.0 * used / waited, passes);
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    size_t bytes = argc > 1 ? (size_t)atol(argv[1]) : 8u << 20;
    double idle_seconds = argc > 2 ? atof(argv[2]) : 5.0;
    bench_write(bytes, 5);

    pc::host::clock_set_real();
    pc::host::machine_reset();
    runtime_reset();
    pc::host::set_version(3, 30);
    detect_multitasker();
    bench_idle("no multitasker:", idle_seconds);
    pc::host::set_version(5, 0);
    runtime_reset();   // the second detection from a fresh runtime, as a program start
    detect_multitasker();
    bench_idle("DOS 5 release (2Fh):", idle_seconds);
    return 0;
}
