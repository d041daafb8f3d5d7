// The EGA program's own places inside the sound interface: the reservation
// reports its dispatcher entry at its last two instructions, and the
// channel set-up's two reads of a track record return to their own offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/snd_core.h"
#include "game/ega/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;

// The tail's identity comes last, after the routine's own, with BP still
// the frame's: the entry there pops it and returns.
TEST(EgaSoundChannels, TheReservationReportsItsTailEntryOnTheWayOut) {
    for (uint16_t channel : {uint16_t(0xFFFF), uint16_t(18)}) {
        M m;
        CallResult r = m.call(Rid::snd_reserve_effect_channel, {channel, 9});
        ASSERT_TRUE(r.returned);
        ASSERT_FALSE(m.traces.empty());
        EXPECT_EQ(m.traces.front(), Here<Ega>::id_of(Rid::snd_reserve_effect_channel));
        EXPECT_EQ(m.traces.back(), Here<Ega>::id_of(Rid::snd_reserve_effect_channel_tail)) << "channel " << channel;
    }
}

std::vector<uint16_t> returns;
TEST(EgaSoundChannels, TheTrackRecordReadsReturnToTheirOwnOffsets) {
    M m;
    returns.clear();
    Fake& read = m.fake(Rid::snd_read_far_ptr);
    read.action = [] {
        returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
        cpu_regs.AX = 0x0100, cpu_regs.DX = 0x7000;
    };
    ASSERT_TRUE(m.call(Rid::snd_set_channel_stream, {0, 1, Far{0, 0x5000}, 20, 100, 32}).returned);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x0EA4, 0x0EBA, 0x0EA4, 0x0EBA}));
}

}  // namespace
