// The FM driver FMA7 as the sound tests load it: a driver file holding only
// the data FMA7's code reads (the code is ours), F-numbers a semitone apart
// in its pitch table, and one FM instrument that sounds a plain sine.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "drivers/fma7/program.h"

namespace fma7_image {

using Bytes = std::vector<uint8_t>;

// The operator offsets of the nine channels.
constexpr uint8_t OP_OFFSETS[18] = {0x00, 0x03, 0x01, 0x04, 0x02, 0x05, 0x08, 0x0B, 0x09,
                                    0x0C, 0x0A, 0x0D, 0x10, 0x13, 0x11, 0x14, 0x12, 0x15};

// The F-number of semitone n (semitone 0 = 363) in the driver's pitch table.
inline uint16_t fnum(int n) { return uint16_t(std::min(1023L, std::lround(363 * std::pow(2.0, n / 12.0)))); }

inline Bytes driver_file() {
    Bytes b(0x0E00, 0);
    auto w = [&](uint16_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1u] = uint8_t(v >> 8); };
    w(Fma7::cs::opl_base_port, 0x388);
    w(Fma7::cs::opl_data_delay, 21);
    w(Fma7::cs::opl_index_delay, 3);
    for (int i = 0; i < 18; i++) b[Fma7::cs::op_offset_table + size_t(i)] = OP_OFFSETS[i];
    for (int n = -24; n < 36; n++) w(uint16_t(Fma7::cs::fnum_table + 2 * n), fnum(n));
    w(Fma7::cs::play_idle, 1);
    return b;
}

// An FM instrument: a silent modulator and a sustained sine carrier.
inline Bytes instrument() {
    Bytes in(94, 0);
    auto w = [&](int off, uint16_t v) { in[size_t(off)] = uint8_t(v), in[size_t(off + 1)] = uint8_t(v >> 8); };
    w(12, 1), w(30, 100), w(32, 100), w(36, 100), w(38, 50);
    in[21] = 1;  // velocity counts
    const uint8_t mod[12] = {0xF, 0, 0, 0xF, 63, 0, 1, 0, 1, 0, 0, 0};
    const uint8_t car[12] = {0xF, 0, 0, 0xF, 0, 0, 1, 0, 1, 0, 0, 0};
    for (int k = 0; k < 12; k++) in[size_t(70 + k)] = mod[k], in[size_t(82 + k)] = car[k];
    return in;
}

}  // namespace fma7_image
