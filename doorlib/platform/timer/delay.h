// doorlib/platform/timer/delay.h: the calibrated busy-wait delay and the speaker tone.
#pragma once
#include <stdint.h>

// Measures how many loops of 200 turns make a delay unit of about 10 ms.
void calibrate_delay();
// Waits `units` of about 10 ms by spinning; at once before calibration.
void delay_units(uint16_t units);
// Sounds the speaker at `frequency` hertz for `units` delay units.
void speaker_tone(uint16_t frequency, uint16_t units);
