// The timer drivers' play routine (drivers/common/timer_sample_impl.h) by
// the record's bytes it reads: the format byte, then the length word with
// the word after it. The record lies in the planar window, whose reads the
// test sees one byte at a time; its length 0 plays nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/sound_record.h"
#include "drivers/common/tests/driver_machine.h"
#include "game/kit/fixture.h"
#include "machine/cpu.h"

namespace driver_test {

inline std::vector<uint16_t> g_record_reads;

// `play` calls slot 17 with the far pointer it is given.
template <class M, class Play>
void expect_the_length_read_with_the_word_after_it(M& m, Play play) {
    constexpr Far RECORD{0x0100, 0xA000};
    g_record_reads.clear();
    cpu_planar_on = 1;
    cpu_planar_read_hook = [](uint16_t, uint16_t off) {
        if (off >= 0x0100 && off < 0x0100 + sound_record::data) g_record_reads.push_back(uint16_t(off - 0x0100));
        return uint8_t(0);
    };
    const bool returned = play(m, RECORD).returned;
    cpu_planar_read_hook = nullptr;
    cpu_planar_on = 0;
    ASSERT_TRUE(returned);
    EXPECT_EQ(g_record_reads, (std::vector<uint16_t>{sound_record::format, sound_record::length, sound_record::length + 1,
                                                     sound_record::length + 2, sound_record::length + 3}));
}

// The play routine's ways out that play nothing, charged by their
// instructions: a voice other than 0 (the slot's JMP, then PUSH BP;
// MOV BP,SP; the test and its jump; POP BP; RETF: 7 in all), and a record of length 0, whose last runs
// charge `length0` (the flag cleared, STI, POP DS, POP BP, RETF, and on a
// driver whose end is a run of its own the jump there). `play` calls slot 17
// with the voice and the record.
template <class M, class Play>
void expect_nothing_played_charges_its_ways_out(M& m, Play play, const std::vector<uint64_t>& length0) {
    constexpr Far RECORD{0x0800, DATA_SEG};
    m.set_sound(RECORD.off, 0, {});
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(play(m, uint16_t(1), RECORD).returned);
    EXPECT_EQ(cpu_cycles - before, 7u);
    BlockStamps blocks;
    ASSERT_TRUE(play(m, uint16_t(0), RECORD).returned);
    ASSERT_GE(blocks.stamps.size(), length0.size());
    std::vector<uint64_t> last;
    for (size_t i = blocks.stamps.size() - length0.size(); i < blocks.stamps.size(); i++)
        last.push_back(blocks.charge(i));
    EXPECT_EQ(last, length0);
}


// The play routine's run up to its reset for voice 0: PUSH DS, DS = CS by
// PUSH CS; POP DS, CALL playback_reset, four instructions, which with the
// frame's test before them (PUSH BP; MOV BP,SP; CMP; the jump) and POP BP;
// RETF for another voice fill the 17 bytes up to the reset's return point;
// the slot's JMP before all.
inline uint64_t g_cycles_at_reset = 0;
inline void note_reset() {
    g_cycles_at_reset = cpu_cycles;
    Routine::ret_near();
}
template <class D, class M>
void expect_play_saves_ds_before_the_reset(M& m) {
    constexpr Far RECORD{0x0800, DATA_SEG};
    m.set_sound(RECORD.off, 0, {});
    StandIn<D> reset(D::Rid::playback_reset, note_reset);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.slot(17, {uint16_t(0), RECORD, uint16_t(8000), uint16_t(1)}).returned);
    EXPECT_EQ(g_cycles_at_reset - before, 1u + 4 + 4);
}

}  // namespace driver_test
