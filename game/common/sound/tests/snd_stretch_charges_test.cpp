// The sound interface's stretches between its calls, from the clock stamped
// at every call a stand-in answers: the stream set's two reads of the
// channel entry and what each result takes, and a data loader's two loads,
// the stop when the files are required and its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/sound/snd_core.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SndStretchCharges, Vga, Ega, Cga, Tandy);

std::vector<uint64_t> stretches(uint64_t start) {
    std::vector<uint64_t> at = call_clock::state().at, d;
    at.insert(at.begin(), start);
    at.push_back(cpu_cycles);
    for (size_t i = 1; i < at.size(); i++) d.push_back(at[i] - at[i - 1]);
    return d;
}

TYPED_TEST(SndStretchCharges, TheStreamSetChargesWhatEachEntryReadsResultTakes) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::snd_read_far_ptr).action = [] { cpu_regs.AX = 0x0100, cpu_regs.DX = 0x5000; };
    call_clock::CallClock<P> clock(before);
    // Channel 3 alone, with a song header at 5000:0000.
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_set_channel_stream, {3, 3, Far{0x0000, 0x5000}, 0x0010, 100, 32}).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1], 10u) << "the first read's result stored, the second read's pushes";
    EXPECT_EQ(d[2], 14u) << "the second read's result, the entry's step, the table, the end";
}

TYPED_TEST(SndStretchCharges, ALoaderChargesItsLoadsPushesTheStopAndItsEnd) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::snd_load_data_file).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
    m.fake(P::Rid::sys_fatal_error);
    call_clock::CallClock<P> clock(before);
    m.poke(P::dgroup, P::ds::snd_alt_files, {1});
    m.set_ds_word(P::ds::snd_files_required, 1);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_load_song_archive_at, {0x0200, Far{0, 0x6000}}).returned);
    // Both files missing: the alternative load, the other, the stop, the end.
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{13, 13, 12, 6}));
}

}  // namespace JABWELL_TEST_ID
