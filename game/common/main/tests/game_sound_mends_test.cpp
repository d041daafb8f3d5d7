// Sample banks are loaded only into an effect buffer that exists: with the
// buffer's pointer 0:0 no bank is loaded or linked, and the effect plays.
#include <gtest/gtest.h>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GameSoundMends, Vga, Ega, Cga, Tandy);

// No sample bank is loaded into a 0:0 effect buffer; the effect still plays.
TYPED_TEST(GameSoundMends, NoBankIsLoadedWithoutAnEffectBuffer) {
    using P = TypeParam;
    for (uint16_t seg : {uint16_t(0), uint16_t(0x4800)}) {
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
        EXPECT_EQ(load.count(), seg ? 1u : 0u);
        EXPECT_EQ(link.count(), seg ? 1u : 0u);
        EXPECT_EQ(m.ds_word(P::ds::sample_bank), seg ? 2u : 0u);
        EXPECT_EQ(play.count(), 1u);
    }
}

}  // namespace JABWELL_TEST_ID
