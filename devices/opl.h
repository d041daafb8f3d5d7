// The OPL2 FM chip behind ports 388h (index) and 389h (data). Port writes
// answer the timers and status at once and are queued with their PIT time;
// rendering replays them at the chip's own clock (one chip sample every 24
// PIT ticks) and resamples the chip's output to the host rate.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

constexpr int OPL_OPERATORS = 18;
constexpr int OPL_CHANNELS = 9;
constexpr uint64_t OPL_CHIP_TICKS = 24;      // PIT ticks per chip sample
constexpr uint32_t OPL_QUEUE_SLOTS = 65536;

// One of the 18 operators, in the chip's slot order. The record has no
// implicit padding so that snapshots of it are byte-exact.
struct OplOperator {
    uint8_t am, vib, egt, ksr, mult;   // register 20h-35h
    uint8_t ksl, tl;                   // 40h-55h
    uint8_t ar, dr;                    // 60h-75h
    uint8_t sl, rr;                    // 80h-95h
    uint8_t wf;                        // E0h-F5h
    int32_t channel;
    uint32_t phase;                    // phase accumulator
    uint16_t phase_out;                // phase >> 9, 10 bits
    uint8_t key;                       // bit 0 channel key, bit 1 rhythm key
    uint8_t unused;
    int32_t level;                     // attenuation, 0 loudest to 511
    int32_t state;                     // OPL_ATTACK .. OPL_RELEASE
    int32_t out, prev_out;             // the last two outputs
};

enum : int32_t { OPL_ATTACK = 0, OPL_DECAY = 1, OPL_SUSTAIN = 2, OPL_RELEASE = 3 };

struct OplChannel {
    uint16_t fnum;                     // 10 bits
    uint8_t block, key_on, feedback, connection;
};

// The chip's log-sine and exponent ROMs, generated from their defining
// formulas by opl_build_tables (opl_reset calls it).
extern uint16_t opl_log_sine_rom[256];
extern uint16_t opl_exp_rom[256];
void opl_build_tables();

void opl_reset();
bool opl_port_write(uint16_t port, uint8_t value, uint64_t pit_time);
bool opl_port_read(uint16_t port, uint64_t pit_time, uint8_t* out);
void opl_visit(StateVisitor visit, uint64_t* cursor);
int32_t opl_render(uint64_t now, int32_t rate, int16_t* buf, int32_t count);
