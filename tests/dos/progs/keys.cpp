// tests/dos/progs/keys.cpp: the line editor for a caller on COM1 with an ANSI terminal:
// a field with a default ("abcd", ten places) and a masked field of eight, then the
// answers to the caller and on the standard output, and the line hung up.
#include <stdio.h>
#include "doorlib/core/state.h"
#include "doorlib/console/input/key_remote.h"
#include "doorlib/console/input/line_edit.h"
#include "doorlib/console/output/console.h"
#include "doorlib/platform/serial/port.h"

int main()
{
    port_state.mode = 2;
    port_state.com_port = 1;
    port_state.port_rate = port_state.connect_rate = 38400;
    port_state.data_bits = 8;
    port_open();
    input_hooks_install();
    console_state.display_on = 1;
    console_state.ansi_ok = 1;
    console_state.abort_allowed = 1;
    console_state.default_color = 0x07;
    print_line("Key test");
    char name[12] = "abcd";
    text_input(name, "Name", 0x07, 10, EF_FIELD | EF_NL_AFTER, 0, set_printable);
    char secret[10] = "";
    text_input(secret, "Password", 0x07, 8, EF_FIELD | EF_MASK | EF_NL_AFTER, 0, set_printable);
    char line[64];
    snprintf(line, sizeof line, "Answers: [%s] [%s]", name, secret);
    print_line(line);
    printf("%s\n", line);
    port_drain(182);
    port_close(1);
    return 0;
}
