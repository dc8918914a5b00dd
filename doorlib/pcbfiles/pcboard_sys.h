// doorlib/pcbfiles/pcboard_sys.h: the caller record's clock operation.
#pragma once
#include <stdint.h>

// Seconds since midnight from the DOS clock (function 2Ch).
int32_t seconds_now();
