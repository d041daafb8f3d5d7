// The MPU-401 MIDI interface at 330h (data) and 331h (command, status): its
// reset, UART mode with the acknowledge byte, and MIDI out in UART mode.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

void mpu_reset();
// A data byte in UART mode leaves at once through midi_out (when given).
bool mpu_port_write(uint16_t port, uint8_t value, uint64_t pit_time,
                    void (*midi_out)(uint8_t byte, uint64_t pit_time));
bool mpu_port_read(uint16_t port, uint8_t* out);
void mpu_visit(StateVisitor visit, uint64_t* cursor);
