// doorlib/platform/video/display.cpp: display adapter detection.
#include "doorlib/platform/video/display.h"
#include "doorlib/platform/timer/delay.h"
#include "doorlib/core/state.h"
#include "pc/hw.h"

using pc::Regs;

// Finds the video adapter by asking the BIOS in turn for the display code, the EGA information and
// the equipment word, stopping at the first that answers. That probe sets the adapter type and
// colour flag, which the current video mode may then overrule. From the outcome come the text
// buffer address, the row count and the flags that the screen routines read.
struct DisplayCode {
    uint8_t adapter, colour;
};

// Adapter and colour by the active display code of INT 10h 1A00h; codes 3, 6, 9 and
// above 12 count as a CGA.
static constexpr DisplayCode display_codes[13] = {
    {AT_NONE, 1}, {AT_MONO, 0}, {AT_CGA, 1}, {AT_CGA, 1}, {AT_EGA, 1}, {AT_EGA, 0}, {AT_CGA, 1},
    {AT_VGA, 0}, {AT_VGA, 1}, {AT_CGA, 1}, {AT_MCGA, 1}, {AT_MCGA, 0}, {AT_MCGA, 1},
};

static bool by_display_code()
{
    Regs r{};
    r.ax = 0x1A00;
    pc::soft_int(0x10, &r);
    // A BIOS that knows the call returns its function number in AL; otherwise nothing has been
    // stored yet and the next probe takes over.
    if (pc::reg_lo(r.ax) != 0x1A) return false;
    uint8_t code = pc::reg_lo(r.bx);
    DisplayCode d = code < 13 ? display_codes[code] : DisplayCode{AT_CGA, 1};
    machine_state.adapter_type = d.adapter;
    machine_state.colour_display = d.colour;
    return true;
}

static bool ega_info(Regs* r)
{
    *r = Regs{};
    r->ax = 0x1200;
    r->bx = 0x0010;
    pc::soft_int(0x10, r);
    // BL = 10h selects the information call; BX coming back unchanged means that no EGA BIOS
    // answered.
    return r->bx != 0x0010;
}

static bool by_ega_info()
{
    Regs r;
    if (!ega_info(&r)) return false;
    machine_state.adapter_type = AT_EGA;
    ega_info(&r);
    machine_state.colour_display = pc::reg_hi(r.bx) == 0 ? 1 : 0;
    return true;
}

// The initial video mode in bits 4 and 5 of the equipment word.
enum { EQUIP_COLOUR_40 = 1, EQUIP_COLOUR_80 = 2, EQUIP_MONO = 3 };

static void by_equipment()
{
    Regs r{};
    pc::soft_int(0x11, &r);
    switch ((r.ax >> 4) & 3) {
    case EQUIP_COLOUR_40: case EQUIP_COLOUR_80: machine_state.adapter_type = AT_CGA; machine_state.colour_display = 1; break;
    case EQUIP_MONO: machine_state.adapter_type = AT_MONO; machine_state.colour_display = 0; break;
    default: machine_state.adapter_type = AT_NONE; machine_state.colour_display = 1; break;
    }
}

// Black-and-white and monochrome text modes on a colour-capable adapter.
enum { MODE_BW40 = 0, MODE_BW80 = 2, MODE_MONO = 7 };

static void check_mode()
{
    Regs r{};
    r.ax = 0x0F00;
    pc::soft_int(0x10, &r);
    uint8_t mode = pc::reg_lo(r.ax);
    if (mode == MODE_BW40 || mode == MODE_BW80 || mode == MODE_MONO) machine_state.colour_display = 0;
    // Mode 7 makes even an EGA or VGA count as monochrome, so detect_display picks segment B000h
    // and leaves ega_or_vga at 0.
    if (mode == MODE_MONO) machine_state.adapter_type = AT_MONO;
}

static void probe_adapter()
{
    machine_state.adapter_type = AT_NONE;
    machine_state.colour_display = 1;
    if (!by_display_code() && !by_ega_info()) by_equipment();
    if (machine_state.adapter_type >= AT_CGA) check_mode();
}

void detect_display()
{
    probe_adapter();
    bool mono = machine_state.adapter_type == AT_MONO;
    machine_state.video_ptr = pc::far_make(mono ? 0xB000 : 0xB800, 0);
    machine_state.colour_card = mono ? 0 : 1;
    machine_state.ega_or_vga = machine_state.adapter_type == AT_EGA || machine_state.adapter_type == AT_VGA;
    machine_state.snow_check = machine_state.adapter_type == AT_CGA;
    uint8_t rows = pc::far_read8(pc::far_make(0x40, 0x84));
    // A value below 25, such as 24 or 0, becomes 25; larger ones are kept as read.
    machine_state.screen_rows = rows < 25 ? 25 : rows;
    machine_state.display_detected = 1;
    // Blocks for at least four clock ticks, and interrupts must be enabled for the tick count to
    // advance.
    calibrate_delay();
}
