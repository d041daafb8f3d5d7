// A bank switch does not test the effect buffer's pointer: with the pointer
// 0:0 the bank is loaded there and linked all the same, its number noted,
// and the effect plays.
#include <gtest/gtest.h>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GameSoundMends, Vga, Ega, Cga, Tandy);

TYPED_TEST(GameSoundMends, ABankSwitchLoadsWhateverTheBuffersPointer) {
    using P = TypeParam;
    for (uint16_t seg : {uint16_t(0), uint16_t(0x4800)}) {
        SCOPED_TRACE(seg);
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, 1);
        m.set_ds_word(P::ds::sample_bank, 0);
        m.set_ds_word(P::ds::effect_buffer, 0);
        m.set_ds_word(uint16_t(P::ds::effect_buffer + 2), seg);
        for (auto id : {P::Rid::ctl_request_resync, P::Rid::front_load_file_or_prompt, P::Rid::ctl_check_replay_end})
            m.fake(id);
        Fake& load = m.fake(P::Rid::sys_load_file_into);
        Fake& link = m.fake(P::Rid::snd_link_samples);
        Fake& play = m.fake(P::Rid::snd_play_effect);
        ASSERT_TRUE(m.call(P::Rid::game_play_sound, {uint16_t(14), uint16_t(1)}).returned);
        ASSERT_EQ(load.count(), 1u);
        EXPECT_EQ(load.arg(0, 2), seg) << "the buffer's segment as it is";
        EXPECT_EQ(link.count(), 1u);
        EXPECT_EQ(m.ds_word(P::ds::sample_bank), 2u);
        EXPECT_EQ(play.count(), 1u);
    }
}

}  // namespace JABWELL_TEST_ID
