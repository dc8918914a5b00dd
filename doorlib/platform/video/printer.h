// doorlib/platform/video/printer.h: the printer writer of the caller log.
#pragma once
#include <stdint.h>

// Writes `count` bytes to the printer; -1 when it is out of paper, still busy after
// 10 seconds, or the write fails; else 0.
int printer_write(const void* bytes, uint16_t count);
