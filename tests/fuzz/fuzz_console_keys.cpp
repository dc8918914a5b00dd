// tests/fuzz/fuzz_console_keys.cpp: any bytes from the sysop's terminal through the
// console's key parser, as the reads of console_poll bring them. Every byte outside an
// escape sequence gives its own key, in order; a sequence gives at most one key, the word
// of a function, cursor or editing key (or Esc), and the text after it comes through whole.
//
// The input is cut into reads of whole keys and sequences, at most as many as the BIOS
// queue holds, so that what the parser does with the end of a read or a full queue does
// not decide the outcome.
#include <stdint.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <vector>
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include "pc/hw.h"

namespace {

constexpr size_t QUEUE_KEYS = 15;

// What one token of the terminal's bytes must give.
struct Token {
    size_t len;
    enum { EXACT, EXTENDED, NOTHING } kind;
    uint16_t key;      // for EXACT
};

// The scan codes of the keys an escape sequence may stand for.
bool extended_scan(uint8_t scan)
{
    switch (scan) {
    case 0x47: case 0x48: case 0x49: case 0x4B: case 0x4D: case 0x4F:
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x85: case 0x86:
        return true;
    default:
        return scan >= 0x3B && scan <= 0x44 ? true : scan >= 0x54 && scan <= 0x71;
    }
}

Token next_token(const uint8_t* s, size_t n)
{
    uint8_t c = s[0];
    if (c == 0x1B) {
        if (n == 1) return {1, Token::EXACT, 0x011B};
        if (s[1] != '[' && s[1] != 'O') {
            uint16_t w = (uint16_t)(pc::host::key_word(s[1]) & 0xFF00);
            return {2, Token::EXACT, w ? w : (uint16_t)0x011B};
        }
        // Parameter bytes up to a final byte; a byte that is neither breaks the sequence
        // off and is a token of its own.
        size_t i = 2;
        while (i < n && s[i] >= 0x20 && s[i] <= 0x3F) i++;
        if (i == n) return {n, Token::NOTHING, 0};
        if (s[i] < 0x40 || s[i] > 0x7E) return {i, Token::NOTHING, 0};
        return {i + 1, Token::EXTENDED, 0};
    }
    if (c == 0x7F || c == 0x08) return {1, Token::EXACT, 0x0E08};
    if (c == '\n') return {1, Token::EXACT, 0x1C0D};
    uint16_t w = pc::host::key_word(c);
    return {1, w ? Token::EXACT : Token::NOTHING, w};
}

bool key_waiting(uint16_t* key)
{
    pc::Regs r = {};
    r.ax = 0x0100;
    pc::soft_int(0x16, &r);
    if (r.flags & pc::RF_ZERO) return false;
    r = {};
    pc::soft_int(0x16, &r);
    *key = r.ax;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    pc::host::machine_reset();
    pc::host::clock_set_virtual(1000);
    size_t tokens_per_read = 1 + data[0] % QUEUE_KEYS;
    data++;
    size--;
    size_t at = 0;
    while (at < size) {
        // One read: whole tokens, no more keys than the queue takes.
        std::vector<Token> expect;
        size_t from = at;
        while (at < size && expect.size() < tokens_per_read) {
            Token t = next_token(data + at, size - at);
            at += t.len;
            expect.push_back(t);
        }
        pc::host::console_feed(data + from, at - from);
        size_t next = 0;
        for (uint16_t key; key_waiting(&key);) {
            bool extended = (key & 0xFF) == 0 && extended_scan((uint8_t)(key >> 8));
            // A sequence of no known key gives nothing; its key words lie apart from the rest.
            while (next < expect.size() && (expect[next].kind == Token::NOTHING ||
                                            (expect[next].kind == Token::EXTENDED && !extended)))
                next++;
            if (next == expect.size()) {
                fprintf(stderr, "key %04X beyond the read's tokens\n", key);
                abort();
            }
            const Token& t = expect[next++];
            bool ok = t.kind == Token::EXACT ? key == t.key : extended;
            if (!ok) {
                fprintf(stderr, "key %04X for token %zu (%zu bytes) of the read\n", key, next - 1, t.len);
                abort();
            }
        }
        // A sequence may name no key; every other token gave one.
        for (; next < expect.size(); next++)
            if (expect[next].kind == Token::EXACT) {
                fprintf(stderr, "token %zu of the read gave no key\n", next);
                abort();
            }
    }
    return 0;
}
