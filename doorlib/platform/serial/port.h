// doorlib/platform/serial/port.h: the port control layer: opening the caller's port with the
// door's settings, sending with a wait for room, draining or discarding output with
// estimates from the connect rate, and closing with or without hanging up.
#pragma once
#include <stdint.h>

// The size of comm_buffers: the receive ring at offset 0, the transmit ring after it.
constexpr uint16_t PORT_BUFFER_SIZE = 6144;

// Opens the port of port_state.com_port; ends the program through the fatal exit when it
// cannot. Nothing happens for port 0, or above 2 without an IRQ and a base address.
void port_open();
// hang_up: drop DTR and wait for the carrier to go; else the modem keeps the call.
void port_close(int hang_up);
// Sends `len` bytes, waiting for room as it goes (a long text goes in pieces).
void port_send(const char* src, uint16_t len);
void port_send_char(uint8_t c);
// Returns once `n` more bytes fit the transmit ring, or when it gives up: carrier lost
// (the door ends unless stay_on_carrier_loss is set) or a minute of blocked flow
// ("FLOW TIMEOUT": the pending output is thrown away).
void port_wait_room(uint16_t n);
// Waits until the transmit ring is empty, carrier is gone or `ticks` have passed.
void port_drain(int32_t ticks);
// Throws away unsent output and waits for the modem to send what it holds.
void port_discard_output();
// Waits `ticks` on countdown slot 3 while the transmitter keeps going.
void port_wait_ticks(int32_t ticks);
// The divisor of a rate in bits per second; 96 (1200 bit/s) for a rate not in the table.
uint16_t port_divisor(int32_t rate);

// The caller's carrier is gone (or their line took nothing for a minute): noted for good,
// and the door ends with the caller logged off unless the program keeps it
// (stay_on_carrier_loss).
void carrier_lost_end();
