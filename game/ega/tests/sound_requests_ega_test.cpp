// The EGA program's effect request: after the count's test it asks a second
// time whether the last effect still sounds (unless forced), then puts the
// default sample bank back through the announcement routine with effect 9,
// and only then plays.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/ega/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;
using ds = Ega::ds;

TEST(EgaSoundRequests, TheSoundingEffectIsAskedTwiceThenEffectNineBeforeThePlay) {
    struct Case {
        uint16_t n, force;
        std::vector<uint16_t> idle;  // the answers of the channel test, in turn
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {7, 0, {1, 1}, {"idle", "idle", "effect 9", "play"}},
        {7, 0, {1, 0}, {"idle", "idle"}},  // the effect began to sound between the two
        {7, 0, {0}, {"idle"}},
        {7, 1, {}, {"effect 9", "play"}},
        {12, 0, {}, {}},
        {5, 1, {}, {}},  // no swing sounds outside a contest
    };
    for (const Case& c : cases) {
        M m;
        m.set_ds_word(ds::sound_setting, 1);
        m.set_ds_word(ds::phase_still, 1);
        m.set_ds_word(ds::effect_handle, 0x0033);
        std::vector<std::string> calls;
        size_t asked = 0;
        m.fake(Rid::snd_effect_channel_idle).action = [&] {
            calls.push_back("idle");
            cpu_regs.AX = asked < c.idle.size() ? c.idle[asked] : 1;
            asked++;
        };
        Fake& nine = m.fake(Rid::game_load_and_play_effect);
        nine.action = [&] { calls.push_back("effect " + std::to_string(nine.calls.back().args[0])); };
        m.fake(Rid::snd_play_effect).action = [&] {
            calls.push_back("play");
            cpu_regs.AX = 0x0044;
        };
        const std::string what = "effect " + std::to_string(c.n) + " force " + std::to_string(c.force);
        ASSERT_TRUE(m.call(Rid::game_play_sound, {c.n, c.force}).returned) << what;
        EXPECT_EQ(calls, c.calls) << what;
        EXPECT_EQ(m.ds_word(ds::effect_handle), c.calls.empty() || c.calls.back() != "play" ? 0x0033 : 0x0044) << what;
    }
}

}  // namespace JABWELL_TEST_ID
