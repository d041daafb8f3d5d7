// The device models the DOS and BIOS services reach, filled in by the system
// wiring; a null entry is a model that is not there, and the call is skipped.
#pragma once

#include <cstdint>

struct DosLinks {
    void (*vga_mode_reset)(uint8_t mode);
    void (*vga_attribute_palette_write)(uint8_t index, uint8_t value);
};

extern DosLinks dos_links;
