// pc/host/machine.h: settings and test controls of the virtual PC's hardware and BIOS
// (host build only): video adapter and text buffer, keyboard, printers, speaker,
// multitasker probes, the sysop console, and hooks for later device models.
//
// Settings read from the environment when the program starts:
//   DOS_VIDEO=<adapter>   vga (default), vga-mono, ega, ega-mono, mcga, mcga-mono, cga,
//                         cga-bw (mode 2), mda, none
//   DOS_ROWS=<n>          text rows of an EGA, VGA or MCGA: 25 (default), 43 or 50
//   DOS_CONSOLE=1         draw the text screen on the terminal and take its keys
//                         (only when standard output or /dev/tty is a terminal)
// Tests call machine_reset() between cases and then set what they need.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include "pc/far.h"

namespace pc::host {

// The machine as after power-on: BIOS data area, interrupt vectors, a blank screen on
// the adapter the settings name (VGA colour with 25 rows without them), empty keyboard
// queue, ready printers, silent speaker, no multitasker answering. The clock is left as
// it is.
void machine_reset();

// ---- video ----------------------------------------------------------------------
enum {
    VA_NONE, VA_MDA, VA_CGA, VA_EGA, VA_VGA, VA_MCGA
};
// Installs an adapter: `mono` for a monochrome monitor (mode 7 at B000h), `rows` for
// the EGA, VGA and MCGA (the others always have 25). Clears the screen.
void video_config(int adapter, bool mono, int rows);
// Changes the mode that INT 10h 0Fh reports (for example 2, black and white 80 columns).
void video_set_mode(uint8_t mode);
// Makes INT 10h 1A00h answer with this display combination code; -1 for the adapter's own.
void video_set_dcc(int code);
int video_rows();
FarPtr video_buffer();                     // the adapter's text buffer
uint16_t video_cell(int col, int row);     // character in the low byte, attribute in the high
// The characters of one row, trailing blanks kept, as 80 bytes and a terminator.
void video_row_text(int row, char out[81]);
void video_cursor(int* col, int* row);     // the hardware cursor (page 0)
uint16_t video_cursor_shape();             // CX as function 01h set it
int video_calls(uint8_t function);         // INT 10h calls of one function since reset
int crt_status_reads();                    // reads of the CRT status port

// ---- keyboard -------------------------------------------------------------------
// Puts a key (scan code in the high byte, character in the low) into the BIOS queue;
// false when the queue (15 keys) is full.
bool key_push(uint16_t key);
// Types the characters of `text` with the scan codes of a US keyboard.
void key_type(const char* text);
uint16_t key_word(uint8_t c);              // the BIOS word of a typed character
int key_count();
void key_clear();

// The BIOS's Ctrl-Break: the keyboard queue is emptied, a 0000h key put in and INT 1Bh
// called. DOS's own INT 1Bh notes it for DOS's next Ctrl-C check.
void key_ctrl_break();

// ---- printers (LPT1 to LPT3, port 0 to 2) ----------------------------------------
void printer_set_status(int port, uint8_t status);     // INT 17h status (default 90h)
// The next `reads` status reads report busy (bit 80h clear) before the status returns.
void printer_busy_for(int port, int reads);
int printer_status_reads(int port);

// ---- speaker --------------------------------------------------------------------
struct Tone {
    uint32_t hertz;
    uint64_t start_ns, end_ns;             // machine time since midnight; end 0 while sounding
};
int speaker_tones(Tone* out, int max);     // the tones since reset, oldest first
bool speaker_sounding();

// ---- multitasker probes ---------------------------------------------------------
enum {
    MTP_DOUBLEDOS,       // INT 21h E4h answers AL = value
    MTP_DESQVIEW,        // INT 21h 2B01h "DESQ" answers AL = value (not FFh)
    MTP_TOPVIEW,         // INT 15h 1022h answers BX = value
    MTP_VERSION_HOST,    // INT 21h 3099h answers AX differently; the host entry is set
    MTP_WINDOWS,         // INT 2Fh 1600h answers AL = value
    MTP_COUNT
};
void mt_answer(int probe, uint16_t value);
// Release calls the hosts received: 0 DoubleDOS EE02h, 1 INT 15h 1000h, 2 the version
// host's entry, 3 INT 2Fh 1680h.
int mt_release_calls(int kind);
FarPtr mt_shadow_buffer();                 // what INT 10h FEh hands out under DESQview

// ---- time -----------------------------------------------------------------------
// Machine time since midnight in nanoseconds (virtual or real, as the clock runs).
uint64_t clock_ns();

// ---- hooks for device models ----------------------------------------------------
// A descriptor whose input ends an idle wait; `ready` is called when it is readable.
void idle_add_source(int fd, void (*ready)(int fd));
void idle_remove_source(int fd);
// Called at every interrupt delivery point (port I/O, tick reads, idle, int_enable).
void interrupt_source_add(void (*deliver)());
// Port handlers for `count` ports from `first`; later entries take precedence.
void port_handler(uint16_t first, uint16_t count, uint8_t (*in)(uint16_t port),
                  void (*out)(uint16_t port, uint8_t value));
// A writer of whole blocks for the ports of the last port_handler() call, used while no
// interrupt can be delivered between the bytes (the interrupt flag is off, or an
// interrupt routine runs); it must leave the device as the bytes written one by one do.
// Other blocks go byte by byte.
void port_block_writer(void (*out_block)(uint16_t port, const uint8_t* src, size_t count));

} // namespace pc::host
