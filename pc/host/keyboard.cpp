// pc/host/keyboard.cpp: the keyboard BIOS (INT 16h) over the keystroke queue in the
// BIOS data area (head 41Ah, tail 41Ch, buffer 41Eh to 43Dh, 15 keys).
#include "pc/host/machine.h"
#include "pc/host/models.h"
#include "pc/bios.h"

namespace pc::host {

namespace {

// Keeps typed keys in a ring buffer in the BIOS data area and answers INT 16h from it. key_push
// adds at the tail and keyboard_int takes from the head, both moving on through next_slot. Head,
// tail and buffer bounds are offsets within that area and are read afresh each time, so
// keyboard_reset has to set them before the queue is used.
constexpr uint16_t HEAD = 0x1A, TAIL = 0x1C, BUF_START = 0x80, BUF_END = 0x82, SHIFTS = 0x17;

// Scan codes of the US keyboard for the characters 20h to 7Eh.
constexpr uint8_t SCAN[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,
};
// Scan codes of the letters A to Z, for the control characters 01h to 1Ah.
constexpr uint8_t LETTER_SCAN[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// A slot is one 2-byte key. With the bounds from keyboard_reset, 3Ch + 2 reaches 3Eh and wraps to
// 1Eh.
uint16_t next_slot(uint16_t at)
{
    at = (uint16_t)(at + 2);
    return at >= bda16(BUF_END) ? bda16(BUF_START) : at;
}

bool queue_empty() { return bda16(HEAD) == bda16(TAIL); }
// Valid only when the queue isn't empty; the inner read gives the slot's offset, the outer one the
// key.
uint16_t queue_front() { return bda16(bda16(HEAD)); }
void queue_pop() { bda16_set(HEAD, next_slot(bda16(HEAD))); }

void poll_sources()
{
    if (console_active()) console_poll();
    deliver_interrupts();
}

} // namespace

void keyboard_reset()
{
    bda16_set(BUF_START, 0x1E);
    bda16_set(BUF_END, 0x3E);
    bda16_set(HEAD, 0x1E);
    bda16_set(TAIL, 0x1E);
    *bda(SHIFTS) = 0;
    *bda(SHIFTS + 1) = 0;
}

bool key_push(uint16_t key)
{
    uint16_t tail = bda16(TAIL), next = next_slot(tail);
    // One of the 16 slots stays free, since a full ring would otherwise have head equal to tail
    // and look empty.
    if (next == bda16(HEAD)) return false;
    bda16_set(tail, key);
    bda16_set(TAIL, next);
    return true;
}

uint16_t key_word(uint8_t c)
{
    // 'A' (41h) takes entry 21h, scan code 1Eh, giving 1E41h.
    if (c >= 0x20 && c < 0x7F) return (uint16_t)(SCAN[c - 0x20] << 8 | c);
    // These come before the Ctrl-letter rule, which would give Tab the scan code of I.
    switch (c) {
    case 0x08: return 0x0E08;
    case 0x09: return 0x0F09;
    case 0x0D: return 0x1C0D;
    case 0x1B: return 0x011B;
    case 0x7F: return 0x0E7F;
    default: break;
    }
    if (c >= 1 && c <= 26) return (uint16_t)(LETTER_SCAN[c - 1] << 8 | c);
    // Other bytes, such as 80h and above, have scan code 0.
    return c;
}

void key_type(const char* text)
{
    for (; *text; text++) key_push(key_word((uint8_t)*text));
}

int key_count()
{
    int n = 0;
    for (uint16_t at = bda16(HEAD); at != bda16(TAIL); at = next_slot(at)) n++;
    return n;
}

void key_clear() { bda16_set(HEAD, bda16(TAIL)); }

void keyboard_int(Regs* r)
{
    uint8_t ah = reg_hi(r->ax);
    switch (ah) {
    // The wait goes through pc::idle, whose input sources include the console's on_input, so a key
    // typed meanwhile ends it.
    case 0x00: case 0x10:
        poll_sources();
        while (queue_empty()) pc::idle();
        r->ax = queue_front();
        queue_pop();
        break;
    case 0x01: case 0x11:
        poll_sources();
        // The zero flag reports an empty queue and AX is left alone; otherwise the key is copied
        // but stays queued.
        if (queue_empty()) { r->flags |= RF_ZERO; break; }
        r->flags &= (uint16_t)~RF_ZERO;
        r->ax = queue_front();
        break;
    case 0x02: r->ax = reg_make(reg_hi(r->ax), *bda(SHIFTS)); break;
    case 0x12: r->ax = reg_make(*bda(SHIFTS + 1), *bda(SHIFTS)); break;
    // AL is 0 if the key in CX was stored, 1 if the queue was full.
    case 0x05: r->ax = reg_make(reg_hi(r->ax), key_push(r->cx) ? 0 : 1); break;
    default: break;
    }
}

} // namespace pc::host
