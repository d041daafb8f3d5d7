// The 8253 programmable interval timer and the PC speaker behind channel 2
// and port 61h. Counts are computed from PIT time on demand; speaker changes
// are queued with their stamps and integrated exactly when rendered.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

void pit_reset();
// Ports 40h-43h, 61h and 21h (a copy of the interrupt mask, kept for snapshots).
bool pit_port_write(uint16_t port, uint8_t value, uint64_t pit_time);
// Ports 40h-42h (and 61h, 21h, which read back what was written).
bool pit_port_read(uint16_t port, uint64_t pit_time, uint8_t* out);
// The PIT time of the first channel-0 event after t; UINT64_MAX when channel 0
// does not count.
uint64_t pit_next_irq0_time(uint64_t t);
void pit_visit(StateVisitor visit, uint64_t* cursor);
// Writes (does not add) the speaker's samples into buf; returns their number.
int32_t pit_speaker_render(uint64_t now, int32_t rate, int16_t* buf, int32_t count);
