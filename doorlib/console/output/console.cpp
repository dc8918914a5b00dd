// doorlib/console/output/console.cpp: the console output core: one path to the caller and the
// local screen, line ends with the page pause, colours, clear screen and the bell.
//
// Nothing reaches either screen until the door opens (display_on); an abort silences
// output until somebody resets it.
#include "doorlib/console/output/console.h"
#include "doorlib/console/output/ansi.h"
#include "doorlib/console/output/tokens.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/core/state.h"
#include "doorlib/console/input/key_wait.h"
#include "doorlib/core/hooks.h"
#include "doorlib/core/pcbtext_records.h"
#include "doorlib/console/input/line_edit.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/delay.h"
#include <string.h>

// A caller is on the line to take what is shown.
static bool remote_listening() { return port_state.mode == PORT_REMOTE && !port_state.carrier_lost; }

void print_str(const char* text)
{
    if (!text[0] || console_state.abort_flag || !console_state.display_on) return;
    remote_print(text);
    video_write(text);
}

void print_line(const char* text)
{
    print_str(text);
    new_line();
}

void new_line()
{
    print_str("\r\n");
    key_check();
    if (console_state.abort_flag) return;
    if (console_state.page_pause && ++console_state.line_count > console_state.page_length && door_hooks.full_page_pause)
        door_hooks.full_page_pause(MORE_QUESTION);
    timer_set(TS_INACTIVITY, console_state.kbd_timeout_ticks);
}

void new_line_if_needed()
{
    if (video_get_col() != 0) new_line();
}

void clear_screen()
{
    if (!console_state.display_on || console_state.abort_flag) return;
    remote_print(console_state.ansi_ok ? "\033[2J\033[H" : "\f");
    video_write("\033[2J\033[H");
    console_state.line_count = 0;
}

// The local screen takes the attribute directly; the caller gets the sequence.
void set_color(uint8_t attr)
{
    if (!console_state.graphics || !console_state.display_on || console_state.abort_flag) return;
    char sequence[ANSI_COLOR_SEQUENCE_SIZE];
    // With nobody to send it to, the sequence need not be built.
    if (!remote_listening()) video_set_attr(attr);
    else if (attr_to_ansi(attr, sequence)) remote_print(sequence);
}

void set_default_color() { set_color(console_state.default_color); }

// The more question's answer: at most three characters and the terminator, with room for
// the editor's wrap character and to spare (a choice).
constexpr int MORE_ANSWER_SIZE = 8;

static void ask_more(char* answer)
{
    uint16_t options = EF_UPPER | EF_SPACES | EF_ERASE;
    if (console_state.auto_more) options |= EF_TIMED;
    if (door_hooks.more_input) door_hooks.more_input(answer, PROMPT_MORE, 3, options, HELP_INPUT, set_more);
}

static void wait_enter(char* answer)
{
    uint16_t options = EF_UPPER | EF_ERASE;
    if (console_state.auto_more) options |= EF_TIMED;
    static const uint8_t no_characters[] = {0};
    if (door_hooks.more_input) door_hooks.more_input(answer, PROMPT_ENTER, 0, options, HELP_NONE, no_characters);
}

void more_prompt(int kind)
{
    if (!console_state.display_on) return;
    if (!console_state.abort_allowed) kind = MORE_WAIT_ENTER;
    char* tokens;
    token_save(&tokens);
    uint8_t attr = video_get_attr();
    char answer[MORE_ANSWER_SIZE] = "";
    if (kind == MORE_WAIT_ENTER) {
        wait_enter(answer);
        backspace_erase(video_get_col());
        set_color(attr);
        return;
    }
    ask_more(answer);
    token_split(answer);
    const char* first = token_next();
    if (strcmp(first, "N") == 0 || strcmp(first, "NO") == 0) console_state.abort_flag = 1;
    token_restore(&tokens);
    set_color(attr);
}

void set_page_mode(int mode)
{
    switch (mode) {
    case PAGE_COUNT:
        console_state.page_pause = 1;
        console_state.line_count = 0;
        break;
    case PAGE_NONSTOP:
        console_state.page_pause = 0;
        console_state.kbd_timeout_on = 0;
        break;
    case PAGE_RESTART:
        inactivity_restart();
        console_state.page_pause = 1;
        console_state.line_count = 0;
        break;
    default:
        break;
    }
}

void abort_reset()
{
    console_state.abort_flag = 0;
    console_state.auto_more = 0;
}

void output_hook(int) {}

// The calls through PCBTEXT's entries, for code that also runs before PCBTEXT is open.
void door_prompt_read(int n, PromptRec* rec)
{
    if (door_hooks.text_read) {
        door_hooks.text_read(n, rec);
        return;
    }
    rec->color_attr = 0;
    rec->text[0] = '\0';
}

// Without PCBTEXT the record is empty: its text and colour show nothing, and what is
// left of prompt_show is the bell, the line ends (with their key checks) and the log.
void door_prompt_show(int n, uint16_t flags)
{
    if (door_hooks.text_show) {
        door_hooks.text_show(n, flags);
        return;
    }
    if (flags & PF_BEEP) beep();
    if (flags & PF_NL_BEFORE) new_line();
    if (flags & PF_NL_AFTER) new_line();
    if (flags & PF_NL_AFTER2) new_line();
    if (flags & PF_LOG_INDENT) door_log_write("", LOG_INDENTED);
    else if (flags & PF_LOG) door_log_write("", LOG_PLAIN);
}
