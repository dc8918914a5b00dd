// doorlib/serial/port_send.h: sending the door's output to the caller's port.
#pragma once
#include <stdint.h>

// Sends `len` bytes to the caller.
void port_send(const char* src, uint16_t len);
// The bytes sent since the last call, at most `size` - 1 of them, terminated; returns
// their count. For tests of the output path.
uint16_t port_sent_take(char* out, uint16_t size);
