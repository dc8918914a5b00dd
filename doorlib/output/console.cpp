// doorlib/output/console.cpp: the console output core: one path to the caller and the
// local screen, line ends with the page pause, colours, clear screen and the bell.
//
// Nothing reaches either screen until the door opens (display_on); an abort silences
// output until somebody resets it.
#include "doorlib/output/console.h"
#include "doorlib/output/ansi.h"
#include "doorlib/output/tokens.h"
#include "doorlib/output/video.h"
#include "doorlib/doorstate.h"
#include "doorlib/input/key_wait.h"
#include "doorlib/input/door_hooks.h"
#include "doorlib/input/line_edit.h"
#include "doorlib/prompts/macro.h"
#include "doorlib/prompts/pcbtext_records.h"
#include "doorlib/timer/countdown.h"
#include "doorlib/timer/delay.h"
#include <string.h>

// A caller is on the line to take what is shown.
static bool remote_listening() { return door.port_state == 2 && !door.carrier_lost; }

void remote_print(const char* text)
{
    if (!remote_listening()) return;
    if (door_hooks.port_send) door_hooks.port_send(text, (uint16_t)strlen(text));
}

void print_str(const char* text)
{
    if (!text[0] || door.abort_flag || !door.display_on) return;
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
    if (door.abort_flag) return;
    if (door.page_pause && ++door.line_count > door.page_length && door_hooks.more_prompt)
        door_hooks.more_prompt(MORE_QUESTION);
    timer_set(TS_INACTIVITY, door.kbd_timeout_ticks);
}

void new_line_if_needed()
{
    if (video_get_col() != 0) new_line();
}

void clear_screen()
{
    if (!door.display_on || door.abort_flag) return;
    remote_print(door.ansi_ok ? "\033[2J\033[H" : "\f");
    video_write("\033[2J\033[H");
    door.line_count = 0;
}

// The local screen takes the attribute directly; the caller gets the sequence.
void set_color(uint8_t attr)
{
    if (!door.graphics || !door.display_on || door.abort_flag) return;
    char sequence[20];
    // With nobody to send it to, the sequence need not be built.
    if (!remote_listening()) video_set_attr(attr);
    else if (attr_to_ansi(attr, sequence)) remote_print(sequence);
}

void set_default_color() { set_color(door.default_color); }

void print_colored_line(const char* text, uint8_t attr)
{
    uint8_t saved = video_get_attr();
    set_color(attr);
    new_line_if_needed();
    macro_print(text);
    new_line();
    set_color(saved);
}

void beep()
{
    remote_print("\a");
    if (door.alarm_on) speaker_tone(1000, 15);
}

static void ask_more(char* answer)
{
    uint16_t options = EF_UPPER | EF_SPACES | EF_ERASE;
    if (door.auto_more) options |= EF_TIMED;
    if (door_hooks.prompt_input) door_hooks.prompt_input(answer, PROMPT_MORE, 3, options, 1, set_more);
}

static void wait_enter(char* answer)
{
    uint16_t options = EF_UPPER | EF_ERASE;
    if (door.auto_more) options |= EF_TIMED;
    static const uint8_t no_characters[] = {0};
    if (door_hooks.prompt_input) door_hooks.prompt_input(answer, PROMPT_ENTER, 0, options, 0, no_characters);
}

void more_prompt(int kind)
{
    if (!door.display_on) return;
    if (!door.abort_allowed) kind = MORE_WAIT_ENTER;
    char* tokens;
    token_save(&tokens);
    uint8_t attr = video_get_attr();
    char answer[8] = "";
    if (kind == MORE_WAIT_ENTER) {
        wait_enter(answer);
        backspace_erase(video_get_col());
        set_color(attr);
        return;
    }
    ask_more(answer);
    token_split(answer);
    const char* first = token_next();
    if (strcmp(first, "N") == 0 || strcmp(first, "NO") == 0) door.abort_flag = 1;
    token_restore(&tokens);
    set_color(attr);
}

void set_page_mode(int mode)
{
    switch (mode) {
    case PAGE_COUNT:
        door.page_pause = 1;
        door.line_count = 0;
        break;
    case PAGE_NONSTOP:
        door.page_pause = 0;
        door.kbd_timeout_on = 0;
        break;
    case PAGE_RESTART:
        inactivity_restart();
        door.page_pause = 1;
        door.line_count = 0;
        break;
    default:
        break;
    }
}

void abort_reset()
{
    door.abort_flag = 0;
    door.auto_more = 0;
}

void output_hook(int) {}
