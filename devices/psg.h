// The Tandy three-voice sound chip with its noise voice. Bytes written to the
// port are only queued; the chip is decoded and run when rendered.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

void psg_reset();
// Ports C0h and C1h (write only).
bool psg_port_write(uint16_t port, uint8_t value, uint64_t pit_time);
void psg_visit(StateVisitor visit, uint64_t* cursor);
// Adds the chip's samples to buf (clamped); returns their number.
int32_t psg_render(uint64_t now, int32_t rate, int16_t* buf, int32_t count);
