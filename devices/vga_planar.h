// The VGA/EGA planar video model: four 64 KB planes behind segment A000h,
// the latches, and the sequencer, graphics, CRTC and attribute registers the
// EGA program programs through ports 3C0h-3D5h.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

// Puts the registers into the state the BIOS leaves after setting a mode and
// turns planar access (cpu_planar_on) on for modes 0Dh, 0Eh, 10h and 12h,
// clearing the planes and latches then.
void vga_mode_reset(uint8_t mode);

// Ports 3C0h, 3C4h, 3C5h, 3CEh, 3CFh, 3D4h and 3D5h; false for any other.
bool vga_port_write(uint16_t port, uint8_t value);

// A read of 3DAh: the next byte at 3C0h is an index again.
void vga_attribute_flip_flop_reset();

// Attribute register index (0-31) = value; other indexes are ignored.
void vga_attribute_palette_write(uint8_t index, uint8_t value);

// CPU accesses to segment A000h-AFFFh. An address past the planes' 64 KB
// reads FFh without loading the latches and drops the write.
uint8_t vga_planar_read(uint16_t seg, uint16_t off);
void vga_planar_write(uint16_t seg, uint16_t off, uint8_t value);

// The model's registers and latches for snapshots (the planes are not
// visited here).
void vga_visit(StateVisitor visit, uint64_t* cursor);
