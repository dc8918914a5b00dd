// tests/unit/output/ansi_script.h: random ANSI texts made of the controls and sequences
// that the local video driver and a VT100-style terminal treat alike.
//
// Where the two differ by design the generator steers clear: a character written in
// column 79 is always followed by another character (a terminal waits before it wraps,
// the driver wraps at once), TAB only before column 72, cursor counts are at least 1,
// the erase is followed by a home, and only the SGR parameters with one meaning for
// both (0, 1, 5, 30 to 37, 40 to 47) are used. The driver itself is run along to know
// where the cursor stands.
#pragma once
#include <stdint.h>
#include <string>
#include "doorlib/platform/video/video.h"

class AnsiScript {
public:
    explicit AnsiScript(uint32_t seed) : state(seed ? seed : 1) {}

    // Appends elements until the text holds at least `bytes` bytes; the driver's screen
    // then shows the result.
    void make(std::string& out, size_t bytes)
    {
        while (out.size() < bytes) {
            std::string piece = element();
            video_write(piece.c_str());
            out += piece;
        }
    }

private:
    uint32_t state;

    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return (int)(next() % (uint32_t)n); }
    std::string num(int low, int high) { return std::to_string(low + below(high - low + 1)); }

    std::string text_run()
    {
        static const char words[] = "the quick brown fox jumps over a lazy dog 0123456789 ,.;:!?-+*/=()[]{}<>|~@#$%&";
        int col = video_get_col();
        int n = 1 + below(below(4) == 0 ? 200 : 30);
        // Never end on column 79: the next byte would find the two cursors apart.
        if ((col + n) % 80 == 0) n++;
        std::string s;
        for (int i = 0; i < n; i++) s += words[below((int)sizeof words - 1)];
        return s;
    }

    std::string sgr()
    {
        static const int params[] = {0, 1, 5, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47};
        std::string s = "\x1b[";
        int n = below(4);
        for (int i = 0; i < n; i++) {
            if (i) s += ';';
            s += std::to_string(params[below((int)(sizeof params / sizeof params[0]))]);
        }
        return s + "m";
    }

    std::string element()
    {
        switch (below(16)) {
        case 0: case 1: case 2: case 3: case 4: return text_run();
        case 5: return "\r\n";
        case 6: return below(2) ? "\n" : "\r";
        case 7: return video_get_col() < 72 ? "\t" : "\b";
        case 8: return "\x1b[" + num(1, 30) + "ABCD"[below(4)];
        case 9: return below(2) ? "\x1b[" + num(1, 30) + ";" + num(1, 90) + (below(2) ? "H" : "f")
                                : "\x1b[" + num(1, 30) + "H";
        case 10: return below(3) ? "\x1b[;" + num(1, 90) + "H" : "\x1b[H";
        case 11: return below(8) ? "\x1b[K" : "\x1b[0K";
        case 12: return below(10) ? sgr() : "\x1b[2J\x1b[H";
        case 13: return below(2) ? "\x1b[?25l" : "\x1b[?25h";
        case 14: return "\a";
        default: return sgr();
        }
    }
};
