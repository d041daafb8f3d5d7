// The swing effects 5 and 6 sound during a contest only: while phase_still
// is set they are kept out, every other effect plays.
#include <gtest/gtest.h>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GameSoundReadings, Vga, Ega, Cga, Tandy);

TYPED_TEST(GameSoundReadings, SwingsAreKeptOutWhilePhaseStillIsSet) {
    using P = TypeParam;
    struct Case {
        uint16_t n, phase_still;
        bool plays;
    };
    const Case cases[] = {
        {5, 0, true}, {6, 0, true}, {5, 1, false}, {6, 0xFFFF, false}, {7, 1, true}, {4, 1, true},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, 1);
        m.set_ds_word(P::ds::phase_still, c.phase_still);
        m.set_ds_word(P::ds::effect_handle, 0x0099);
        for (uint16_t i = 0; i < 24; i++) {
            m.set_ds_word(uint16_t(P::ds::effect_table + 4 * i), uint16_t(0x100 + i));
            m.set_ds_word(uint16_t(P::ds::effect_table + 4 * i + 2), 0x4A00);
        }
        Fake& play = m.fake(P::Rid::snd_play_effect);
        play.action = [] { cpu_regs.AX = 0x0042; };
        ASSERT_TRUE(m.call(P::Rid::game_play_sound, {c.n, uint16_t(1)}).returned);
        ASSERT_EQ(play.count(), c.plays ? 1u : 0u) << c.n << " " << c.phase_still;
        EXPECT_EQ(m.ds_word(P::ds::effect_handle), c.plays ? 0x0042u : 0x0099u);
        if (c.plays) {
            EXPECT_EQ(play.arg(0, 0), 0x100 + c.n);
        }
    }
}

}  // namespace JABWELL_TEST_ID
