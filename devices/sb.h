// The Sound Blaster's digital part at 220h (DSP: reset, commands, direct DAC,
// 8-bit single-cycle and auto-initialised DMA, single-cycle ADPCM in the
// DSP's 4-bit, 2.6-bit and 2-bit codings) with the 8237 DMA controller.
// Playback is computed from elapsed PIT time rather than moved byte by byte.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

void sb_reset();
// Ports 00h-0Fh and 80h-8Fh (DMA controller, page registers), 220h-22Fh (DSP).
bool sb_port_write(uint16_t port, uint8_t value, uint64_t pit_time);
bool sb_port_read(uint16_t port, uint64_t pit_time, uint8_t* out);
// True once for each interrupt the card raises by time now (end of a block,
// or command F2h).
bool sb_irq_due(uint64_t now);
// The earliest PIT time at which sb_irq_due may answer true or change the
// card's state (largest u64: not before the card is changed).
uint64_t sb_next_due();
void sb_visit(StateVisitor visit, uint64_t* cursor);
// Adds the card's samples to buf (clamped); returns their number.
int32_t sb_render(uint64_t now, int32_t rate, int16_t* buf, int32_t count);
