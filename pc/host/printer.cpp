// pc/host/printer.cpp: the printer BIOS (INT 17h) of LPT1 to LPT3: status only; the
// printed bytes go through the DOS device.
#include "pc/host/machine.h"
#include "pc/host/models.h"

namespace pc::host {

namespace {

constexpr int PORTS = 3;
constexpr uint8_t READY = 0x90;      // not busy, selected

uint8_t status[PORTS];
int busy_reads[PORTS];
int status_reads[PORTS];

bool valid(int port) { return port >= 0 && port < PORTS; }

uint8_t read_status(int port)
{
    status_reads[port]++;
    if (busy_reads[port] > 0) {
        busy_reads[port]--;
        return (uint8_t)(status[port] & ~0x80);
    }
    return status[port];
}

} // namespace

void printer_reset()
{
    for (int i = 0; i < PORTS; i++) {
        status[i] = READY;
        busy_reads[i] = 0;
        status_reads[i] = 0;
    }
}

void printer_set_status(int port, uint8_t s) { if (valid(port)) status[port] = s; }
void printer_busy_for(int port, int reads) { if (valid(port)) busy_reads[port] = reads; }
int printer_status_reads(int port) { return valid(port) ? status_reads[port] : 0; }

// Functions 00h (print), 01h (initialise) and 02h (status) all answer the status in AH;
// a port that does not exist answers time-out and I/O error.
void printer_int(Regs* r)
{
    int port = r->dx;
    uint8_t ah = reg_hi(r->ax);
    if (ah > 2) return;
    uint8_t s = valid(port) ? read_status(port) : 0x09;
    r->ax = reg_make(s, reg_lo(r->ax));
}

} // namespace pc::host
