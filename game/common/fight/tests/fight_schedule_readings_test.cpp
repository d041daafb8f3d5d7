// The facing turn: a running move turns by its own amount while no layer of
// it is pending (+6A 0); with a pending layer the facing timer runs instead.
#include <gtest/gtest.h>

#include "game/common/fight/fight_record.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightScheduleReadings, Vga, Cga, Ega, Tandy);

TYPED_TEST(FightScheduleReadings, AMoveTurnsByItsOwnAmountOnlyWithoutAPendingLayer) {
    using P = TypeParam;
    namespace r = fight::rec;
    struct Case {
        uint16_t layer;
        uint16_t heading, timer;  // after the call
    };
    const Case cases[] = {
        {0, 0x210, 1000},        // the move's turn, without wrapping; the timer untouched
        {0x0100, 0x1F0, 960},    // a pending layer: the timer runs, still above 0
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const uint16_t rec = P::ds::player_boxer;
        m.set_ds_word(uint16_t(rec + r::heading), 0x1F0);
        m.set_ds_word(uint16_t(rec + r::sequence_running), 1);
        m.set_ds_word(uint16_t(rec + r::move_turn), 0x20);
        m.set_ds_word(uint16_t(rec + r::layer_slot), c.layer);
        m.set_ds_word(uint16_t(rec + r::turn_timer), 1000);
        m.set_ds_word(uint16_t(rec + r::step), 40);
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_turn, {rec}).returned);
        EXPECT_EQ(m.ds_word(uint16_t(rec + r::heading)), c.heading) << c.layer;
        EXPECT_EQ(m.ds_word(uint16_t(rec + r::turn_timer)), c.timer) << c.layer;
    }
}

}  // namespace JABWELL_TEST_ID
