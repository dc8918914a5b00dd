// doorlib/board/runtime.h: the whole runtime put back as at program start.
#pragma once

// Resets every record of the runtime, floor by floor from the bottom: the shared records
// and the hooks of the core, then each subsystem's own record; then installs the file
// layer's error policy, as every program of the runtime does first. The machine under it
// (the virtual PC's hardware and DOS) is not touched. Tests and fuzz targets call it before
// each case, so that a case starts as a freshly started program does.
void runtime_reset();
