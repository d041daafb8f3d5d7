// fm_sample_rate's cost, for the drivers that carry the FM engine: its 22
// bytes hold eleven instructions for a key up to 59 and twelve for a key of
// 60 or more, whose clamp to 59 is one more; CX is the table's word and AX
// and SI are kept.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/fm_voice.h"
#include "drivers/common/tests/driver_machine.h"

namespace fm_sample_rate_test {

template <class D, class M>
void expect_sample_rate_costs() {
    const struct {
        uint8_t key;
        uint16_t rate;
        uint64_t cycles;
    } cases[] = {{10, 0x1010, 11}, {59, 0x1059, 11}, {60, 0x1059, 12}, {200, 0x1059, 12}};
    for (auto c : cases) {
        SCOPED_TRACE(int(c.key));
        M m;
        m.poke_word(driver_test::DRV_SEG, uint16_t(D::cs::sample_rate_table + 2 * 10), 0x1010);
        m.poke_word(driver_test::DRV_SEG, uint16_t(D::cs::sample_rate_table + 2 * 59), 0x1059);
        cpu_regs.AX = uint16_t(0x7700 | c.key), cpu_regs.SI = 0x5151;
        const uint64_t before = cpu_cycles;
        CallResult r = m.run(fm_sample_rate<D>, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles);
        EXPECT_EQ(r.regs.CX, c.rate);
        EXPECT_EQ(r.regs.AX, 0x7700 | c.key);
        EXPECT_EQ(r.regs.SI, 0x5151);
    }
}

// The same 22 bytes: PUSH AX; PUSH SI; AH cleared; CMP AL,3Ch; JB (8);
// MOV AL,3Bh (2); at the JB's landing, ten bytes in, MOV SI,AX; SHL SI,1;
// MOV CX,CS:[SI+table]; POP SI; POP AX; RET (12), which the clamp runs
// into. The clamp, after the JB not taken, stands at the entry.
template <class D, class M>
void expect_sample_rate_runs() {
    const uint16_t at = D::addr[size_t(D::Rid::fm_sample_rate)].off, landing = uint16_t(at + 0x0A);
    const struct {
        uint8_t key;
        std::vector<driver_test::Run> runs;
    } cases[] = {{10, {{at, 5}, {landing, 6}}}, {60, {{at, 5}, {at, 1}, {landing, 6}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        M m;
        cpu_regs.AX = c.key;
        BlockStamps blocks;
        ASSERT_TRUE(m.run(fm_sample_rate<D>, RoutineKind::NEAR, {}).returned);
        EXPECT_EQ(driver_test::runs_of(blocks, 0, blocks.stamps.size() - 1), c.runs);
    }
}

}  // namespace fm_sample_rate_test

namespace fm_pitch_word_test {

// fm_pitch_word is one run with no jump: its 39 bytes (06B8h to fm_sample_rate
// at 06DFh in FMA7) hold BX, CX and DX saved and restored, the key split by 12
// (AH cleared, the divisor loaded, DIV), the shift added, the sum moved and
// sign-extended, the CS: table word, the octave cleared above, moved up ten
// bits and ORed in, RET: 22 instructions, and the registers kept.
template <class D, class M>
void expect_pitch_word_costs() {
    const struct {
        uint8_t key, shift;
        uint16_t word;
    } cases[] = {{0, 0, 0x0111}, {12 * 3 + 5, 2, 0x0C00 | 0x0222}, {12 * 7 + 1, uint8_t(-1), 0x1C00 | 0x0111}};
    for (auto c : cases) {
        SCOPED_TRACE(int(c.key));
        M m;
        m.poke_word(driver_test::DRV_SEG, uint16_t(D::cs::fnum_table + 0), 0x0111);
        m.poke_word(driver_test::DRV_SEG, uint16_t(D::cs::fnum_table + 2 * 7), 0x0222);
        cpu_regs.AX = uint16_t(c.shift << 8 | c.key), cpu_regs.BX = 0xB1B1, cpu_regs.CX = 0xC1C1, cpu_regs.DX = 0xD1D1;
        const uint64_t before = cpu_cycles;
        CallResult r = m.run(fm_pitch_word<D>, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, 22u);
        EXPECT_EQ(r.regs.AX, c.word);
        EXPECT_EQ(r.regs.BX, 0xB1B1);
        EXPECT_EQ(r.regs.CX, 0xC1C1);
        EXPECT_EQ(r.regs.DX, 0xD1D1);
    }
}

}  // namespace fm_pitch_word_test
