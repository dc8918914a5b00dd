// doorlib/platform/timer/timeslice.h: multitasker detection and time-slice release.
#pragma once
#include <stdint.h>

enum {
    MTASK_NONE = 0,
    MTASK_DOUBLEDOS = 2,
    MTASK_DESQVIEW = 4,         // DESQview or TopView
    MTASK_VERSION_HOST = 6,     // a host that answers the version call differently for AL=99h
    MTASK_WINDOWS = 8,          // Windows enhanced mode, or DOS 5 and later
};

// Gives the rest of the time slice to the multitasker that detection found.
void release_timeslice();
// Sets mt_type and the saved vectors, and chooses the body of release_timeslice.
void detect_multitasker();
// Releases as with no multitasker, as at program start (mt_type is the door's own).
void timeslice_state_reset();

// Waits `ticks` through the port's entry of the hooks record (the port layer sends while it
// waits); without a port, only the ticks, giving time slices away. Ends the door when a
// stop has been asked for.
void door_wait_ticks(int32_t ticks);
