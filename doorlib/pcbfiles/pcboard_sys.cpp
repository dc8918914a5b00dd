// doorlib/pcbfiles/pcboard_sys.cpp: the caller record's clock operation.
#include "doorlib/pcbfiles/pcboard_sys.h"
#include "pc/hw.h"

int32_t seconds_now()
{
    pc::Regs r{};
    r.ax = 0x2C00;
    pc::soft_int(0x21, &r);
    return ((int32_t)pc::reg_hi(r.cx) * 60 + pc::reg_lo(r.cx)) * 60 + pc::reg_hi(r.dx);
}
