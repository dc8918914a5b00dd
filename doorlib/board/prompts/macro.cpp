// doorlib/board/prompts/macro.cpp: @-macro substitution in texts and prompts.
//
// The keywords lie in one text in token order, each without its first letter and closed
// by its "@"; the tokens of a first letter are consecutive, so a letter's bucket is a
// range of tokens, and where each token's entry starts is computed at compile time.
#include "doorlib/board/prompts/macro.h"
#include "doorlib/core/state.h"
#include "doorlib/console/output/ansi.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/video/video.h"
#include <string.h>

static constexpr char keywords[] =
    "UTOMORE@"
    "EEP@" "OARDNAME@" "PS@" "YTELIMIT@" "YTERATIO@" "YTESLEFT@"
    "ITY@" "LREOL@" "LS@" "ONFNAME@" "ONFNUM@" "URMSGNUM@"
    "ATAPHONE@" "AYBYTES@" "LBYTES@" "LFILES@"
    "VENT@" "XPDATE@" "XPDAYS@"
    "ILERATIO@" "IRSTU@" "IRST@" "REESPACE@"
    "OMEPHONE@" "IGHMSGNUM@"
    "NCONF@"
    "BLEFT@" "BLIMIT@"
    "ASTCALLERNODE@" "ASTCALLERSYSTEM@" "ASTDATEON@" "ASTTIMEON@" "MR@" "OWMSGNUM@"
    "INLEFT@" "ORE@" "SGLEFT@" "SGREAD@"
    "ODE@" "UMBLT@" "UMCALLS@" "UMDIR@" "UMTIMESON@"
    "FFHOURS@" "PTEXT@"
    "AUSE@" "OFF@" "ON@" "ROLTR@" "RODESC@"
    "OFF@" "ON@"
    "ECURITY@" "YSDATE@" "YSOPIN@" "YSOPOUT@" "YSTIME@"
    "IMELIMIT@" "IMELEFT@" "IMEUSED@" "OTALTIME@"
    "PBYTES@" "PFILES@" "SER@"
    "AIT@" "HO@";

// The first token of each letter "A" to "X", and the end of the last bucket.
static constexpr uint8_t bucket_token[25] = {
    MT_AUTOMORE, MT_BEEP, MT_CITY, MT_DATAPHONE, MT_EVENT, MT_FILERATIO,
    MT_HOMEPHONE, MT_HOMEPHONE, MT_INCONF, MT_KBLEFT, MT_KBLEFT, MT_LASTCALLERNODE,
    MT_MINLEFT, MT_NODE, MT_OFFHOURS, MT_PAUSE, MT_QOFF, MT_SECURITY, MT_SECURITY,
    MT_TIMELIMIT, MT_UPBYTES, MT_WAIT, MT_WAIT, MT_COLOR, MT_COLOR,
};

// Where each token's entry starts in `keywords`; an entry ends where the next one starts.
struct TokenOffsets {
    uint16_t at[MT_COLOR + 1];
};

static constexpr TokenOffsets token_offsets()
{
    TokenOffsets t{};
    uint16_t offset = 0;
    for (int token = 1; token <= MT_COLOR; token++) {
        t.at[token] = offset;
        if (token == MT_COLOR) break;
        while (keywords[offset] != '@') offset++;
        offset++;
    }
    return t;
}
static constexpr TokenOffsets entries = token_offsets();
static_assert(entries.at[MT_COLOR] == sizeof keywords - 1, "one keyword per token");

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;   // lower-case digits are not part of a colour code
}

// The token of the keyword whose rest and closing "@" start at `rest`, or MT_NONE; `len`
// receives the length of that rest with its "@", or for MT_NONE 0 when the text ends
// inside a keyword (more text could still make it one) and 1 otherwise. Apart from the
// colour codes, few "@" start a keyword, so this is kept out of the scan.
static __attribute__((noinline)) uint8_t keyword_at(int letter, const char* rest, uint16_t* len)
{
    *len = 1;
    for (uint8_t token = bucket_token[letter]; token < bucket_token[letter + 1]; token++) {
        const char* entry = keywords + entries.at[token];
        uint16_t n = (uint16_t)(entries.at[token + 1] - entries.at[token]);
        uint16_t i = 0;
        while (i < n && entry[i] == rest[i]) i++;   // the entry holds no NUL: stops at the text's end
        if (i == n) {
            *len = n;
            return token;
        }
        if (rest[i] == '\0') *len = 0;
    }
    return MT_NONE;
}

uint8_t macro_scan(const char* text, MacroMatch* match)
{
    const char* from = text;
    for (;;) {
        const char* at = strchr(from, '@');
        match->at = MACRO_NOT_OPEN;
        if (at == nullptr) return MT_NONE;
        if (at[1] == '\0') {
            match->at = (uint16_t)(at - text);
            return MT_NONE;
        }
        char c = at[1];
        if (c < 'A' || c > 'X') {
            from = at + 2;   // the character after "@" is skipped, even another "@"
            continue;
        }
        match->at = (uint16_t)(at - text);
        if (c == 'X') {
            int high = hex_digit(at[2]);
            int low = high < 0 ? -1 : hex_digit(at[3]);
            if (low >= 0) {
                match->end = (uint16_t)(match->at + 4);
                match->color = (uint8_t)(high << 4 | low);
                return MT_COLOR;
            }
            if (at[2] == '\0' || (high >= 0 && at[3] == '\0')) return MT_NONE;   // open
        } else {
            uint16_t len;
            uint8_t token = keyword_at(c - 'A', at + 2, &len);
            if (token != MT_NONE) {
                match->end = (uint16_t)(match->at + 2 + len);
                return token;
            }
            if (len == 0) return MT_NONE;   // open
        }
        from = at + 1;   // a "@" inside the failed name may start a macro
    }
}

uint8_t macro_find(char* text, MacroMatch* match)
{
    uint8_t token = macro_scan(text, match);
    if (token != MT_NONE) text[match->at] = '\0';
    return token;
}

// The local screen reads an escape sequence only within one print_str: where the end of
// the `n` bytes at `s` leaves one open (an ESC, or ESC [ and parameters without the byte
// that ends them), the index of its ESC, else n. ESC, "[" and the 30 parameter bytes the
// screen reads at most: a sequence longer than that is no sequence to the screen anyway.
constexpr size_t ESC_HOLD_MAX = 32;

static size_t esc_open(const char* s, size_t n)
{
    size_t from = n > ESC_HOLD_MAX ? n - ESC_HOLD_MAX : 0;
    for (size_t i = n; i-- > from;) {
        if (s[i] != 0x1B) continue;
        if (i + 1 == n) return i;
        if (s[i + 1] != '[') return n;
        for (size_t j = i + 2; j < n; j++) {
            uint8_t b = (uint8_t)s[j];
            if (b < '0' || b >= 0x80 || (b >= 'A' && b <= 'u')) return n;
        }
        return i;
    }
    return n;
}

// Text waiting to be printed: plain parts and values go out together, so that a line
// takes one print_str per colour change or action rather than one per piece.
struct Pending {
    char text[2 * MACRO_VALUE_SIZE];
    uint16_t used;
};
constexpr uint16_t PENDING_ROOM = sizeof(Pending::text) - 1;

static void flush(Pending* p)
{
    if (p->used == 0) return;
    p->text[p->used] = '\0';
    print_str(p->text);
    p->used = 0;
}

// Makes room: prints what is waiting but an escape sequence its end leaves open, which
// stays to go out with what follows, as in one print.
static void flush_decided(Pending* p)
{
    uint16_t at = (uint16_t)esc_open(p->text, p->used);
    char held[ESC_HOLD_MAX];
    uint16_t keep = (uint16_t)(p->used - at);
    memcpy(held, p->text + at, keep);
    p->used = at;
    flush(p);
    memcpy(p->text, held, keep);
    p->used = keep;
}

static void append(Pending* p, const char* text, size_t count)
{
    while (count > 0) {
        if (p->used == PENDING_ROOM) flush_decided(p);
        size_t n = PENDING_ROOM - p->used;
        if (n > count) n = count;
        memcpy(p->text + p->used, text, n);
        p->used = (uint16_t)(p->used + n);
        text += n;
        count -= n;
    }
}

static void color_code(uint8_t value)
{
    if (value == 0x00) prompt_state.saved_color = video_get_attr();
    else if (value == 0xFF) set_color(prompt_state.saved_color);
    else set_color(value);
}

static void run_action(uint8_t token)
{
    switch (token) {
    case MT_AUTOMORE: console_state.auto_more = 1; break;
    case MT_BEEP: beep(); break;
    case MT_CLREOL: clear_to_eol(); break;
    case MT_CLS: clear_screen(); break;
    case MT_MORE: more_prompt(MORE_QUESTION); break;
    case MT_PAUSE:
        console_state.auto_more = 1;
        more_prompt(MORE_QUESTION);
        console_state.auto_more = 0;
        break;
    case MT_POFF: set_page_mode(PAGE_NONSTOP); break;
    case MT_PON: set_page_mode(PAGE_RESTART); break;
    case MT_QOFF: console_state.abort_allowed = 0; break;
    case MT_QON: console_state.abort_allowed = 1; break;
    case MT_WAIT: more_prompt(MORE_WAIT_ENTER); break;
    default: break;
    }
}

// Shows `text`; unless `whole`, a macro that the text's end leaves open is kept back.
// Returns the characters shown.
static size_t show(const char* text, bool whole)
{
    const char* start = text;
    Pending p;
    p.used = 0;
    for (;;) {
        MacroMatch match;
        uint8_t token = macro_scan(text, &match);
        if (token == MT_NONE) {
            size_t n = strlen(text);
            if (!whole) {
                // Before an open macro, or at the end, a sequence may be open too.
                if (match.at != MACRO_NOT_OPEN) n = match.at;
                n = esc_open(text, n);
            }
            if (p.used == 0 && text[n] == '\0') {
                print_str(text);
            } else {
                append(&p, text, n);
                flush(&p);
            }
            return (size_t)(text - start) + n;
        }
        append(&p, text, match.at);
        if (token != MT_COLOR) {
            if (PENDING_ROOM - p.used < MACRO_VALUE_SIZE) flush_decided(&p);
            char* value = p.text + p.used;
            if (macro_value(token, value) == 0) {
                p.used = (uint16_t)(p.used + strlen(value));
            } else {
                flush(&p);
                run_action(token);
            }
        } else {
            flush(&p);
            color_code(match.color);
        }
        text += match.end;
    }
}

void macro_print(const char* text) { show(text, true); }

size_t macro_print_part(const char* text) { return show(text, false); }

void print_colored_line(const char* text, uint8_t attr)
{
    uint8_t saved = video_get_attr();
    set_color(attr);
    new_line_if_needed();
    macro_print(text);
    new_line();
    set_color(saved);
}
