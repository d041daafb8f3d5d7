// The timer drivers' play routine (drivers/common/timer_sample_impl.h) by
// the record's bytes it reads: the format byte, then the length word with
// the word after it. The record lies in the planar window, whose reads the
// test sees one byte at a time; its length 0 plays nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/sound_record.h"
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

}  // namespace driver_test
