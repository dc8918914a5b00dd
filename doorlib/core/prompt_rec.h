// doorlib/core/prompt_rec.h: a record of the board's prompt file as the runtime reads it,
// and the display flags of showing one: the interface of the hook entries prompt_read and
// prompt_show, which every floor may call.
#pragma once
#include <stdint.h>

// One record after reading.
struct PromptRec {
    uint8_t color_attr;           // PC attribute; 0 keeps the current colour
    char text[80];                // at most 79 characters
};

// Display flags of prompt_show.
constexpr uint16_t PF_NL_AFTER   = 0x20;
constexpr uint16_t PF_NL_BEFORE  = 0x40;
constexpr uint16_t PF_NL_AFTER2  = 0x80;      // a second line end after PF_NL_AFTER's
constexpr uint16_t PF_LOG_INDENT = 0x100;     // copy the text to the caller log, indented
constexpr uint16_t PF_LOG        = 0x200;     // the same, not indented (not with PF_LOG_INDENT)
constexpr uint16_t PF_BEEP       = 0x2000;    // the bell before anything else
