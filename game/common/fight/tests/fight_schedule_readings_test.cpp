// The facing turn: a running move turns by its own amount while no layer of
// it is pending (+6A 0); with a pending layer the facing timer runs instead.
#include <gtest/gtest.h>

#include "game/common/fight/fight_record.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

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

// The facing turn's reads in order: the move word (m) at each of its
// tests, the layer (l), the move's turn (t) at its test and again for the
// ADD before the heading (h); the step (s) before the timer (c), and the
// timer again for the reload's ADD in place; the facing switch (f).
TYPED_TEST(FightScheduleReadings, TheFacingTurnReadsItsWordsAtEachStep) {
    using P = TypeParam;
    namespace r = fight::rec;
    struct Case {
        uint16_t running, layer, timer, facing_off;
        const char* want;
    };
    const Case cases[] = {
        {1, 0, 1000, 0, "mltth"},         // the move's own turn
        {0, 0, 1000, 0, "msc"},           // the timer still above 0
        {0, 0, 10, 1, "msccmf"},          // the timer reloaded; facing switched off
        {1, 0x0100, 10, 0, "mlsccmt"},    // a pending layer; the move's turn ends it
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const uint16_t rec = P::ds::player_boxer;
        m.set_ds_word(uint16_t(rec + r::heading), 0x1F0);
        m.set_ds_word(uint16_t(rec + r::sequence_running), c.running);
        m.set_ds_word(uint16_t(rec + r::move_turn), 0x20);
        m.set_ds_word(uint16_t(rec + r::layer_slot), c.layer);
        m.set_ds_word(uint16_t(rec + r::turn_timer), c.timer);
        m.set_ds_word(uint16_t(rec + r::step), 40);
        m.set_ds_word(P::ds::facing_off, c.facing_off);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_turn, {rec}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{rec + r::sequence_running, 'm'},
                                {rec + r::layer_slot, 'l'},
                                {rec + r::move_turn, 't'},
                                {rec + r::heading, 'h'},
                                {rec + r::step, 's'},
                                {rec + r::turn_timer, 'c'},
                                {P::ds::facing_off, 'f'}}),
                  c.want)
            << c.running << " " << c.layer << " " << c.timer;
    }
}

}  // namespace JABWELL_TEST_ID
