// doorlib/core/state.cpp: the runtime's shared records, their resets and the small string
// helpers.
#include "doorlib/core/state.h"
#include <string.h>

// Defines the shared records as plain globals, each reset by assigning a fresh value-initialised
// one, and two string helpers that write into the caller's buffer.
MachineState machine_state;
PortState port_state;
ConsoleState console_state;
PromptState prompt_state;
BoardState board_state;
CallerState caller_state;
SessionState session_state;
LaunchState launch_state;

void machine_state_reset() { machine_state = MachineState{}; }
void port_state_reset() { port_state = PortState{}; }
void console_state_reset() { console_state = ConsoleState{}; }
void prompt_state_reset() { prompt_state = PromptState{}; }
void board_state_reset() { board_state = BoardState{}; }
// Only overwrites: tpa_static and tpa_dynamic become null without a free.
void caller_state_reset() { caller_state = CallerState{}; }
void session_state_reset() { session_state = SessionState{}; }
void launch_state_reset() { launch_state = LaunchState{}; }

void copy_bounded(char* dst, const char* src, size_t n)
{
    // With n at 0, n - 1 would wrap to the largest size_t and the cut below would never apply.
    if (n == 0) return;
    size_t len = strlen(src);
    if (len > n - 1) len = n - 1;
    memcpy(dst, src, len);
    dst[len] = '\0';
}

void add_backslash(char* path, int limit)
{
    int len = (int)strlen(path);
    // The limit counts characters, not bytes: with limit 65 and length 64 the NUL lands at
    // path[65], so the buffer needs limit + 1 bytes.
    if (len > 0 && len < limit && path[len - 1] != '\\') {
        path[len] = '\\';
        path[len + 1] = '\0';
    }
}
