// The BIOS video services of int 10h: mode set, palettes, display queries.
#pragma once

#include <cstdint>

extern uint8_t bios_current_mode;  // 3 before the first mode set

// Sets mode `mode` (bit 7 already removed) on the card of the run.
void bios_set_video_mode(uint8_t mode);

// Serves the int 10h call in cpu_regs.
void bios_video_services();
