// doorlib/board/pcbfiles/break_handlers.cpp: the door's break and critical-error handlers.
#include "doorlib/board/pcbfiles/break_handlers.h"
#include "doorlib/core/hooks.h"
#include "doorlib/platform/file/fileio.h"
#include "pc/handlers.h"
#include <stdlib.h>

// Swaps three interrupt vectors between the values found at start and the door's own routines.
// break_install saves them, installs the door's and registers break_restore for program exit. A
// null saved_int23 means nothing is saved, and break_restore and break_reinstall then return
// without touching a vector.
BreakState breaks;

static const uint8_t CRITICAL_RETRY_CODE = 0x24;

void break_state_reset()
{
    breaks.saved_int1b = breaks.saved_int23 = breaks.saved_int24 = pc::far_null();
}

uint8_t critical_handler(uint8_t flags, uint8_t, uint8_t code)
{
    if (code == CRITICAL_RETRY_CODE) return pc::CE_RETRY;
    files.critical_code = code;
    // DOS says in the flags whether a retry is allowed; without that bit the recorded action is an
    // abort.
    files.critical_action = (flags & pc::CE_RETRY_OK) ? EA_DELAY_RETRY : EA_ABORT;
    return pc::CE_FAIL;
}

static void install_routines()
{
    pc::dos_set_vector(0x1B, pc::break_ignore_entry());
    pc::dos_set_vector(0x23, pc::break_ignore_entry());
    pc::dos_set_vector(0x24, pc::critical_entry(critical_handler));
}

void break_install()
{
    // Saving comes before install_routines; the other way round, break_restore would put back the
    // door's own routines.
    breaks.saved_int1b = pc::dos_get_vector(0x1B);
    breaks.saved_int23 = pc::dos_get_vector(0x23);
    breaks.saved_int24 = pc::dos_get_vector(0x24);
    install_routines();
    door_hooks.breaks_give_back = break_restore;
    // The exit-time list is registered once for the program's life.
    if (!breaks.exit_registered) {
        breaks.exit_registered = 1;
        atexit(break_restore);
    }
}

void break_restore()
{
    if (pc::far_is_null(breaks.saved_int23)) return;
    pc::dos_set_vector(0x1B, breaks.saved_int1b);
    pc::dos_set_vector(0x23, breaks.saved_int23);
    pc::dos_set_vector(0x24, breaks.saved_int24);
}

void break_reinstall()
{
    if (pc::far_is_null(breaks.saved_int23)) return;
    install_routines();
}
