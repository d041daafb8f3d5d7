// The built-in service dispatcher for interrupts whose vectors do not point
// into the program: video, system, keyboard, clock, DOS, the mouse driver.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

struct MouseDriverState {
    int16_t x, y;               // pointer position in the driver's coordinates
    uint16_t buttons;           // bit 0 left, bit 1 right
    int16_t x_min, x_max, y_min, y_max;
    int16_t ratio_x, ratio_y;   // mickey ratio (kept, not used)
    int16_t motion_x, motion_y; // read and cleared by function 0Bh
    int32_t hide_count;
};

extern MouseDriverState bios_mouse;  // the front end writes position and buttons
extern uint16_t dos_entry_sp;        // the caller's SP at the last int 21h entry

// Serves interrupt n on cpu_regs; never fails.
void bios_serve_interrupt(uint8_t n);

// Whether serving interrupt n with the registers as they are only reads:
// the answer is in registers and follows nothing that moves between ticks.
bool bios_service_pure(uint8_t n);

// Leaves below the caller's stack the registers DOS's int 21h entry saves.
void dos_entry_stack_footprint(uint16_t caller_sp);

// The mouse driver's state for snapshots.
void bios_mouse_visit(StateVisitor visit, uint64_t* cursor);

// Clamps the pointer into its limits and returns the new y.
uint16_t bios_mouse_clamp();
