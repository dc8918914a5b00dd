// doorlib/board/prompts/prompt_input.cpp: the prompt wrappers around the field editor: show the
// prompt (a PCBTEXT record or a text), a due minutes-left warning and the help, and ask
// again after help or an interrupted input.
#include "doorlib/console/input/line_edit.h"
#include "doorlib/core/hooks.h"
#include "doorlib/core/state.h"
#include "doorlib/console/output/console.h"
#include "doorlib/board/prompts/macro.h"
#include "doorlib/board/prompts/pcbtext.h"
#include <string.h>

static void warning_first()
{
    if (console_state.abort_flag) abort_reset();
    console_state.line_count = 0;
    if (console_state.minutes_warning && door_hooks.minutes_warning_due) door_hooks.minutes_warning_due();
}

// One pass of the wrappers' loop after the prompt was shown: 1 when the answer is in `out`.
static int ask(char* out, int len, uint16_t flags, uint16_t help, const uint8_t* valid)
{
    int r = edit_field(out, len, flags, help, valid);
    if (r == EDIT_DONE) return 1;
    if (r == EDIT_HELP) {
        door_notice(help);
        out[0] = '\0';
    }
    return 0;
}

int prompt_input(char* out, int record, int len, uint16_t flags, uint16_t help, const uint8_t* valid)
{
    warning_first();
    for (;;) {
        if (flags & EF_NL_BEFORE) new_line();
        if (!console_state.ansi_ok && (flags & EF_FRAME)) {
            prompt_blank(record);
            field_frame(out, len, flags);
        }
        prompt_show(record, 0);
        if (ask(out, len, flags, help, valid)) return 0;
    }
}

// The blanks that put the frame line under the field: as many as the prompt has
// characters and one, at most 81 (a choice of more than a screen line).
constexpr int FRAME_INDENT_SIZE = 82;

int text_input(char* out, const char* text, uint8_t color, int len, uint16_t flags, uint16_t help,
               const uint8_t* valid)
{
    warning_first();
    for (;;) {
        if (flags & EF_NL_BEFORE) new_line();
        if (!console_state.ansi_ok && (flags & EF_FRAME)) {
            char blanks[FRAME_INDENT_SIZE];
            int n = (int)strlen(text) + 1;
            if (n > (int)sizeof blanks - 1) n = (int)sizeof blanks - 1;
            memset(blanks, ' ', (size_t)n);
            blanks[n] = '\0';
            print_str(blanks);
            field_frame(out, len, flags);
        }
        set_color(color);
        macro_print(text);
        if (ask(out, len, flags, help, valid)) return 0;
    }
}

int door_notice(uint16_t help)
{
    if (!help) return 0;
    uint8_t saved = console_state.page_pause;
    set_page_mode(PAGE_COUNT);
    if (help == HELP_INPUT) {
        prompt_show(PROMPT_HELP_FIRST, PF_NL_BEFORE | PF_NL_AFTER);
        for (int n = PROMPT_HELP_FIRST + 1; n <= PROMPT_HELP_LAST; n++) prompt_show(n, PF_NL_AFTER);
    } else {
        set_page_mode(PAGE_RESTART);
        output_hook(help);
    }
    console_state.page_pause = saved;
    return 0;
}

// The field's buffer: a choice of one screen line, which holds at most 78 digits with
// the wrap's extra character.
constexpr int NUMBER_FIELD_SIZE = 80;
constexpr int NUMBER_MAX_LEN = 78;

int32_t number_input(int32_t value, const char* text, uint8_t color, int len, uint16_t flags, uint16_t help)
{
    char buffer[NUMBER_FIELD_SIZE];
    char digits[DECIMAL_DIGITS_SIZE];
    int n = 0;
    uint32_t v = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    int at = 0;
    if (value < 0) buffer[at++] = '-';
    while (n) buffer[at++] = digits[--n];
    buffer[at] = '\0';
    if (len > NUMBER_MAX_LEN) len = NUMBER_MAX_LEN;
    text_input(buffer, text, color, len, flags, help, set_digits);
    // Digits beyond 32 bits wrap, as the decimal conversion of the answer does.
    const char* p = buffer;
    bool negative = *p == '-';
    if (negative) p++;
    uint32_t result = 0;
    for (; *p >= '0' && *p <= '9'; p++) result = result * 10 + (uint32_t)(*p - '0');
    return (int32_t)(negative ? 0u - result : result);
}

int16_t number_input_int(int16_t value, const char* text, uint8_t color, int len, uint16_t flags,
                         uint16_t help)
{
    return (int16_t)number_input(value, text, color, len, flags, help);
}
