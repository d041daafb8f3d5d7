// The facing turn: a running move turns by its own amount while no layer of
// it is pending (+6A 0); with a pending layer the facing timer runs instead.
#include <gtest/gtest.h>

#include <vector>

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

// While a move runs, each test of its entry's flags reads their low byte
// again: the aim or reach bits first, then the facing bit, before the aim
// point's word or the halt switch.
TYPED_TEST(FightScheduleReadings, TheFacingTurnTestsTheMovesFlagByteAtEachTest) {
    using P = TypeParam;
    namespace r = fight::rec;
    constexpr uint16_t MOVE = 0x6100;  // the test's own place
    struct Case {
        uint16_t flags;
        std::vector<ReadSeen> want;  // the reads of the entry's flags and aim point
    };
    const uint32_t at = cpu_linear(P::dgroup, MOVE);
    const Case cases[] = {
        {0x0080, {{at + 2, 1}}},                        // aiming: done at the first test
        {0x0002, {{at + 2, 1}, {at + 2, 1}, {at + 4, 2}}},  // facing: the aim point after both
        {0x0000, {{at + 2, 1}, {at + 2, 1}}},           // neither: the halt switch next
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const uint16_t rec = P::ds::player_boxer;
        m.set_ds_word(uint16_t(rec + r::sequence_running), 1);
        m.set_ds_word(uint16_t(rec + r::move_entry), MOVE);
        m.set_ds_word(uint16_t(rec + r::turn_timer), 10);
        m.set_ds_word(uint16_t(rec + r::step), 40);
        m.set_ds_word(uint16_t(MOVE + 0x02), c.flags);
        m.set_ds_word(uint16_t(MOVE + 0x04), uint16_t(MOVE + 0x10));
        m.set_ds_word(P::ds::action_halted, 1);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_turn, {rec}).returned);
        EXPECT_EQ(log.within(at, at + 6), c.want) << c.flags;
    }
}

}  // namespace JABWELL_TEST_ID
