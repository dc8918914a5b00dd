// doorlib/serial/port_send.cpp: sending the door's output to the caller's port.
//
// Least form, until the port control layer is built: the bytes are kept in a buffer
// of 4096 bytes (older ones are dropped when it is full) instead of going into the
// UART's transmit ring, and port_sent_take hands them out.
#include "doorlib/serial/port_send.h"
#include <string.h>

static char sent[4096];
static uint16_t sent_len;

void port_send(const char* src, uint16_t len)
{
    if (len >= sizeof sent) {
        src += len - (sizeof sent - 1);
        len = sizeof sent - 1;
    }
    if (sent_len + len > sizeof sent - 1) {
        uint16_t drop = (uint16_t)(sent_len + len - (sizeof sent - 1));
        memmove(sent, sent + drop, sent_len - drop);
        sent_len = (uint16_t)(sent_len - drop);
    }
    memcpy(sent + sent_len, src, len);
    sent_len = (uint16_t)(sent_len + len);
}

uint16_t port_sent_take(char* out, uint16_t size)
{
    uint16_t n = sent_len < size - 1 ? sent_len : (uint16_t)(size - 1);
    memcpy(out, sent, n);
    out[n] = '\0';
    sent_len = 0;
    return n;
}
