// Helpers shared by the OPL2 tests: register writes through the ports, a
// renderer that keeps its own clock and the model's visited state; the
// measurements on rendered sound are the sound models' common ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devices/opl.h"
#include "devices/tests/sound_test_util.h"

constexpr int32_t OPL_TEST_RATE = 44100;
static_assert(OPL_TEST_RATE == sound_test::RATE, "the measurements assume the common test rate");
constexpr double OPL_TEST_CHIP_HZ = 3579545.0 / 72.0;  // the chip's sample rate from its clock

// Register r = v through the index and data ports at PIT time t.
inline void opl_test_reg(uint8_t r, uint8_t v, uint64_t t = 0) {
    opl_port_write(0x388, r, t);
    opl_port_write(0x389, v, t);
}

inline uint8_t opl_test_status(uint64_t t) {
    uint8_t s = 0xEE;
    opl_port_read(0x389, t, &s);
    return s;
}

// Renders the next n samples (after the ones already rendered) into a cleared
// buffer, a frame's worth of 4410 samples a call, so that the look-back limit
// never cuts in; each `now` is just far enough for the samples asked.
struct OplTestRenderer {
    uint64_t done = 0;
    std::vector<int16_t> next(int32_t n) {
        std::vector<int16_t> buf(size_t(n), 0);
        const double step = double(PIT_HZ) / OPL_TEST_RATE;
        int32_t made = 0;
        while (made < n) {
            int32_t want = std::min(n - made, 4410);
            uint64_t now = uint64_t(std::ceil(double(done + uint64_t(want)) * step)) + 1;
            int32_t got = opl_render(now, OPL_TEST_RATE, buf.data() + made, want);
            done += uint64_t(got);
            made += got;
            if (got < want) break;
        }
        buf.resize(size_t(made));
        return buf;
    }
    uint64_t now() const { return uint64_t(double(done) * double(PIT_HZ) / OPL_TEST_RATE); }
};

// A plain sine tone on channel c: additive connection with a silent modulator
// (attack rate 0 keeps it at full attenuation); the carrier jumps to full
// level and holds.
inline void opl_test_tone(int c, uint16_t fnum, uint8_t block, uint8_t mult = 1, uint8_t tl = 0,
                          uint64_t t = 0) {
    static const uint8_t OFFSET[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    uint8_t m = OFFSET[c], k = uint8_t(OFFSET[c] + 3);
    opl_test_reg(uint8_t(0x20 + m), 0x00, t);
    opl_test_reg(uint8_t(0x40 + m), 0x3F, t);
    opl_test_reg(uint8_t(0x60 + m), 0x00, t);
    opl_test_reg(uint8_t(0x20 + k), uint8_t(0x20 | mult), t);  // sustained
    opl_test_reg(uint8_t(0x40 + k), tl, t);
    opl_test_reg(uint8_t(0x60 + k), 0xF0, t);
    opl_test_reg(uint8_t(0x80 + k), 0x0F, t);
    opl_test_reg(uint8_t(0xC0 + c), 0x01, t);
    opl_test_reg(uint8_t(0xA0 + c), uint8_t(fnum & 0xFF), t);
    opl_test_reg(uint8_t(0xB0 + c), uint8_t(0x20 | (block << 2) | (fnum >> 8)), t);
}

// The model's visited regions, in visit order.
struct OplTestState {
    std::vector<std::vector<uint8_t>> regions;
    const OplOperator& op(int i) const {
        return reinterpret_cast<const OplOperator*>(regions[0].data())[i];
    }
    const OplChannel& channel(int i) const {
        return reinterpret_cast<const OplChannel*>(regions[1].data())[i];
    }
    uint8_t byte(size_t region) const { return regions[region][0]; }
};
enum { OPL_REGION_TIMER_CONTROL = 12, OPL_REGION_STATUS = 13 };

inline OplTestState* opl_test_capture_target;
inline void opl_test_capture(void* region, uint64_t size, uint64_t*) {
    auto* p = static_cast<uint8_t*>(region);
    opl_test_capture_target->regions.emplace_back(p, p + size);
}
inline OplTestState opl_test_state() {
    OplTestState s;
    opl_test_capture_target = &s;
    uint64_t cursor = 0;
    opl_visit(opl_test_capture, &cursor);
    return s;
}

inline double opl_test_db(double a, double b) { return 20.0 * std::log10(a / b); }
