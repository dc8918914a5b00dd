// doorlib/board/sysop/status.h: the sysop's two status lines at the bottom of the local screen,
// written straight into video memory and never sent to the caller.
#pragma once
#include <stdint.h>

// The modes of the status lines (session_state.status_mode); STATUS_OFF: no status area.
enum { STATUS_OFF = 0, STATUS_HELP = 2, STATUS_USER = 3, STATUS_COUNTS = 4, STATUS_PHONES = 5,
       STATUS_SERIAL = 6 };

constexpr int32_t STATUS_REFRESH = 546;      // 30 seconds on the status timer
constexpr int STATUS_LINE = 80;              // a line's buffer

extern const uint8_t status_colors_mono[11];
extern const uint8_t status_colors_colour[11];

void status_update();
// Draws the user mode in full when the status area is on.
void status_show_user();
// The two serial statistics lines into buffers of at least 80 bytes.
void format_port_line1(char* buffer);
void format_port_line2(char* buffer);
// The sysop's status key: the next mode of the cycle user, help, phones, counts, (serial),
// user, drawn.
void status_key();
int status_next_mode(int mode);
// The sysop's flag keys: `flag` ('N' or 'X') set, or cleared when it was set; shown and
// written to PCBOARD.SYS.
void sysop_flag_toggle(char flag);
