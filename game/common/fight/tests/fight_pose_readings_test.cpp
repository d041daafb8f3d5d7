// The viewing boxer's pose: the base layer is left out, and layer 1 (the
// sway) too while phase_still is 0; outside a contest the sway stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/fight/fight_record.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightPoseReadings, Vga, Cga, Ega, Tandy);

TYPED_TEST(FightPoseReadings, TheViewingBoxerKeepsItsSwayOnlyOutsideAContest) {
    using P = TypeParam;
    using V = std::vector<uint16_t>;
    struct Case {
        uint16_t head_tracking, phase_still;
        V layers;
    };
    const Case cases[] = {
        {1, 0, {P::ds::wobble_layer}},
        {1, 1, {P::ds::sway_layer, P::ds::wobble_layer}},
        {0, 0, {P::ds::base_layer, P::ds::sway_layer, P::ds::wobble_layer}},
        {0, 1, {P::ds::base_layer, P::ds::sway_layer, P::ds::wobble_layer}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const uint16_t rec = P::ds::player_boxer;
        V applied;
        Fake& apply = m.fake(P::Rid::fight_apply_action_frame);
        apply.action = [&apply, &applied] { applied.push_back(apply.calls.back().args[0]); };
        m.fake(P::Rid::geo_sin).action = [] { cpu_regs.AX = 0; };
        m.set_ds_word(uint16_t(rec + fight::rec::punch_phase), 2);
        for (uint16_t k = 0; k < fight::SLOTS; k++)
            m.poke(P::dgroup, uint16_t(rec + fight::rec::slots + fight::SLOT * k + fight::slot::free), {1});
        m.set_ds_word(P::ds::head_tracking, c.head_tracking);
        m.set_ds_word(P::ds::view_from_opponent, 0);  // the player is the one viewing
        m.set_ds_word(P::ds::phase_still, c.phase_still);
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_compose_pose, {rec, uint16_t(0x6000)}).returned);
        EXPECT_EQ(applied, c.layers) << c.head_tracking << " " << c.phase_still;
    }
}

// The sway's switch (s) and the contest's word (t) are read once each, by
// their own tests: the contest's word only while the sway is on.
TYPED_TEST(FightPoseReadings, TheSwaysSwitchAndTheContestsWordAreReadOnce) {
    using P = TypeParam;
    struct Case {
        uint16_t sway_off;
        const char* want;
    };
    const Case cases[] = {{0, "st"}, {1, "s"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        const uint16_t rec = P::ds::player_boxer;
        m.fake(P::Rid::fight_apply_action_frame);
        m.fake(P::Rid::geo_sin).action = [] { cpu_regs.AX = 0; };
        m.set_ds_word(uint16_t(rec + fight::rec::punch_phase), 2);
        m.set_ds_word(P::ds::sway_layer_off, c.sway_off);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_boxer_compose_pose, {rec, uint16_t(0x6000)}).returned);
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{P::ds::sway_layer_off, 's'}, {P::ds::phase_still, 't'}});
        }
        EXPECT_EQ(got, c.want) << c.sway_off;
    }
}

}  // namespace JABWELL_TEST_ID
