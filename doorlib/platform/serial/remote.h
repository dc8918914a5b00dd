// doorlib/platform/serial/remote.h: text for the caller's line alone, and the bell.
#pragma once

// Sends `text` to the caller (through the port's entry of the hooks record) while a
// remote caller has carrier; nothing otherwise.
void remote_print(const char* text);
// The bell: BEL to the caller, and a tone on the PC's speaker when the alarm is on.
void beep();
