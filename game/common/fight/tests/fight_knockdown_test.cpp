// Knockdowns and the count: the count's timing run through the fight
// clock, the holds, the choice of the fall from the ropes around the boxer;
// the blow window and the excitement level.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/geo_tables.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightCount, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightCountdownStep, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightKnockdown, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightBlowWindow, Vga, Cga, Ega, Tandy);

template <class P>
constexpr uint16_t PLAYER = P::ds::player_boxer;
template <class P>
constexpr uint16_t OPPONENT = P::ds::opponent_boxer;

// A word as the call log shows it.
std::string hex4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", unsigned(v));
    return b;
}

// The real clock and count; the halt, the effects and the messages faked.
template <class P>
struct Count {
    GameMachine<P> m;
    CallLog log;
    Count() {
        watch(m, log, P::Rid::fight_halt_action, "", [this] {
            m.set_ds_word(P::ds::action_halted, 1);
            m.set_ds_word(P::ds::countdown_active, 0);
        });
        watch(m, log, P::Rid::game_load_and_play_effect, "n");
        watch(m, log, P::Rid::show_post_message_line, "nn");
        watch(m, log, P::Rid::fight_round_clock, "",
              [this] { m.set_ds_word(P::ds::round_ticks, uint16_t(m.ds_word(P::ds::round_ticks) - 1000)); });
        m.set_ds_dword(P::ds::round_time_limit, 180000);
        m.set_ds_word(P::ds::downed_boxer, 1);        // the opponent is down
        m.set_ds_word(P::ds::countdown_active, 1);        // fight_start_countdown's state
        m.set_ds_word(P::ds::count, 0);
        m.set_ds_word(P::ds::countdown, 2000);
    }
};

TYPED_TEST(FightCount, StepsAt2000ThenEvery1000AndHaltsAt13000) {
    using P = TypeParam;
    Count<P> c;
    c.m.set_ds_word(P::ds::computer_flags, 1);  // the standing player is computer-driven: no holds
    std::vector<int> steps;      // ticks after the knockdown at which the count moved
    int halted_at = 0;
    // Frames of 10 ticks, each with one opponent update of step 10: the
    // count moves on the first frame that takes its timer below 0.
    for (int t = 10; t <= 14000 && !halted_at; t += 10) {
        c.m.set_ds_word(P::ds::countdown, uint16_t(c.m.ds_word(P::ds::countdown) - 10));
        const uint16_t before = c.m.ds_word(P::ds::count);
        ASSERT_TRUE(c.m.call(P::Rid::fight_advance_clock, {10}).returned);
        if (c.m.ds_word(P::ds::count) != before) steps.push_back(t);
        if (c.m.ds_word(P::ds::action_halted)) halted_at = t;
    }
    std::vector<int> want;
    for (int n = 0; n < 11; n++) want.push_back(2010 + 1000 * n);
    EXPECT_EQ(steps, want);
    EXPECT_EQ(halted_at, 13010);
    EXPECT_EQ(c.log.count("game_load_and_play_effect(99)"), 1u);
    EXPECT_EQ(c.m.ds_word(P::ds::opponent_stats + 0x72), 1);  // counted out at ten
    EXPECT_EQ(c.m.ds_word(P::ds::player_stats + 0x72), 0);
}

TYPED_TEST(FightCountdownStep, HoldsForACloseStandingPlayerAndEscalates) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t n, stage, seek, computer, hold_off, distance, replay;
        uint16_t count_after, stage_after, timer_after;
        std::vector<std::string> calls;
        uint16_t warnings, result_a;
    };
    const Case cases[] = {
        {"first hold", 3, 0, 0, 0, 0, 499, 0, 3, 1, 6000, {"show_post_message_line(0,0)"}, 0, 0},
        {"second hold", 5, 1, 0, 0, 0, 100, 0, 5, 2, 6000, {"show_post_message_line(0,1)"}, 1, 0},
        {"second hold in a replay", 5, 1, 0, 0, 0, 100, 1, 5, 2, 6000, {"show_post_message_line(0,1)"}, 0, 0},
        {"third hold halts", 9, 2, 0, 0, 0, 100, 0, 9, 3, 6000,
         {"show_post_message_line(0,2)", "fight_halt_action()"}, 0, 1},
        {"seeking: no messages", 9, 1, 1, 0, 0, 100, 0, 9, 2, 6000, {}, 1, 0},
        {"at two no hold", 2, 0, 0, 0, 0, 100, 0, 3, 0, 1000, {}, 0, 0},
        {"at ten the knockout", 10, 0, 0, 0, 0, 100, 0, 11, 0, 1000, {}, 0, 0},
        {"at 500 no hold", 4, 0, 0, 0, 0, 500, 0, 5, 0, 1000, {}, 0, 0},
        {"computer never holds", 4, 0, 0, 1, 0, 100, 0, 5, 0, 1000, {}, 0, 0},
        {"holds switched off", 4, 0, 0, 0, 1, 100, 0, 5, 0, 1000, {}, 0, 0},
    };
    for (const Case& k : cases) {
        Count<P> c;
        c.m.set_ds_word(P::ds::count, k.n);
        c.m.set_ds_word(P::ds::warning_stage, k.stage);
        c.m.set_ds_word(P::ds::countdown, 0);
        c.m.set_ds_word(P::ds::replay_searching, k.seek);
        c.m.set_ds_word(P::ds::computer_flags, k.computer);
        c.m.set_ds_word(P::ds::count_hold_off, k.hold_off);
        c.m.set_ds_word(P::ds::boxer_distance, k.distance);
        c.m.set_ds_word(P::ds::replay_flag, k.replay);
        CallStretches stretches(c.log);
        ASSERT_TRUE(c.m.call(P::Rid::fight_countdown_step).returned) << k.name;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << k.name;
        EXPECT_EQ(c.m.ds_word(P::ds::count), k.count_after) << k.name;
        EXPECT_EQ(c.m.ds_word(P::ds::warning_stage), k.stage_after) << k.name;
        EXPECT_EQ(c.m.ds_word(P::ds::countdown), k.timer_after) << k.name;
        EXPECT_EQ(c.log.lines, k.calls) << k.name;
        EXPECT_EQ(c.m.ds_word(P::ds::player_stats + 0x04), k.warnings) << k.name;
        EXPECT_EQ(c.m.ds_word(P::ds::player_stats + 0x6E), k.result_a) << k.name;
        EXPECT_EQ(c.m.ds_word(P::ds::opponent_stats + 0x72), k.n == 10 ? 1 : 0) << k.name;
    }
}

// The count's ways out: the jump to POP SI, POP BP, RETF after a hold or
// the end's halt, the run into them after an advance; the end's compares,
// PUSH CS and CALL, and a hold's stage store, search test and message pushes,
// the ADD SP after the message.
TYPED_TEST(FightCountdownStep, EveryWayOutIsCharged) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t n, stage, seek, distance;
        std::vector<uint64_t> last;  // the last charges
    };
    const Case cases[] = {
        {"the end halts", 11, 0, 0, 100, {2, 2, 4}},
        {"an advance", 4, 0, 0, 500, {5, 3}},
        {"the knockout advances", 10, 0, 0, 100, {4, 1, 5, 3}},
        {"a first hold", 3, 0, 0, 100, {2, 4, 1, 1, 4}},
        {"a hold while seeking", 9, 1, 1, 100, {2, 2, 4, 4}},
    };
    for (const Case& k : cases) {
        Count<P> c;
        c.m.set_ds_word(P::ds::count, k.n);
        c.m.set_ds_word(P::ds::warning_stage, k.stage);
        c.m.set_ds_word(P::ds::replay_searching, k.seek);
        c.m.set_ds_word(P::ds::boxer_distance, k.distance);
        EntryCharge charge;
        ASSERT_TRUE(c.m.call(P::Rid::fight_countdown_step).returned) << k.name;
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), k.last.size()) << k.name;
        EXPECT_EQ(std::vector<uint64_t>(charges.end() - std::ptrdiff_t(k.last.size()), charges.end()), k.last)
            << k.name;
    }
}

// Every way through the count charges its steps: the frame and the cue's
// test (5), the cue's call and POP CX, the tests for 10 and 11, the
// knockout's statistics word and its JMP, the end's call, the hold's tests
// as far as the first that fails (the standing boxer's index and control
// word 7), the timer's ADD, the stage's tests, each stage's store, message
// and statistics word, the halt's call, the advance (5) and the ways out.
TYPED_TEST(FightCountdownStep, ChargesEachWayThroughItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t n, stage, distance;
        uint64_t cycles;
    } cases[] = {
        {"the cue", 1, 0, 100, 5 + 4 + 2 + 2 + 2 + 5 + 3},
        {"the end", 11, 0, 100, 5 + 2 + 2 + 2 + 4},
        {"the knockout", 10, 0, 100, 5 + 2 + 4 + 1 + 5 + 3},
        {"too far for a hold", 4, 0, 500, 5 + 2 + 2 + 2 + 2 + 7 + 2 + 5 + 3},
        {"a first hold", 3, 0, 100, 5 + 2 + 2 + 13 + 1 + 4 + 7 + 1 + 4},
        {"a second hold", 5, 1, 100, 5 + 2 + 2 + 13 + 1 + 4 + 1 + 7 + 2 + 4 + 4},
        {"the third hold", 9, 2, 100, 5 + 2 + 2 + 13 + 1 + 2 + 1 + 7 + 4 + 2 + 4},
    };
    for (const Case& k : cases) {
        Count<P> c;
        c.m.set_ds_word(P::ds::count, k.n);
        c.m.set_ds_word(P::ds::warning_stage, k.stage);
        c.m.set_ds_word(P::ds::boxer_distance, k.distance);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(c.m.call(P::Rid::fight_countdown_step).returned) << k.name;
        EXPECT_EQ(cpu_cycles - before, k.cycles) << k.name;
    }
}

// The count is compared in memory at each of its tests (after the cue's
// call too) and loaded again for its advance; the downed boxer's word is
// read where the knockout's product or the standing boxer's index takes it;
// the stage at each of its two compares, the search flag at the message.
TYPED_TEST(FightCountdownStep, EachTestReadsItsWordWhereItStands) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t n, stage;
        const char* order;
    } cases[] = {
        {"the cue", 1, 0, "ccccc"},
        {"the end", 11, 0, "ccc"},
        {"the knockout", 10, 0, "ccdc"},
        {"a first hold", 3, 0, "ccccdwws"},
        {"the third hold", 9, 2, "ccccdws"},
    };
    for (const Case& k : cases) {
        Count<P> c;
        c.m.set_ds_word(P::ds::count, k.n);
        c.m.set_ds_word(P::ds::warning_stage, k.stage);
        c.m.set_ds_word(P::ds::boxer_distance, 100);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(c.m.call(P::Rid::fight_countdown_step).returned) << k.name;
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{P::ds::count, 'c'}, {P::ds::downed_boxer, 'd'}, {P::ds::warning_stage, 'w'},
                                {P::ds::replay_searching, 's'}});
        }
        EXPECT_EQ(got, k.order) << k.name;
    }
}

template <class P>
struct Fall {
    GameMachine<P> m;
    CallLog log;
    explicit Fall(uint16_t rec = OPPONENT<P>) {
        geo_tables::write<P>(m);
        watch(m, log, P::Rid::fight_boxer_stand, "w");
        watch(m, log, P::Rid::draw3d_select_palette_set, "");
        watch(m, log, P::Rid::fight_start_countdown, "");
        watch(m, log, P::Rid::fight_boxer_start_sequence, "wwn");
        m.set_ds_word(rec, uint16_t(P::ds::profiles + (rec == PLAYER<P> ? 0 : 102)));
        m.set_ds_word(uint16_t(rec + 0x22), 3);
    }
    void knock(uint16_t rec, int16_t x, int16_t z, int16_t heading) {
        m.set_ds_word(uint16_t(rec + 0x06), uint16_t(x));
        m.set_ds_word(uint16_t(rec + 0x0A), uint16_t(z));
        m.set_ds_word(uint16_t(rec + 0x04), uint16_t(heading));
        ASSERT_TRUE(m.call(P::Rid::fight_knockdown, {rec}).returned);
    }
};

TYPED_TEST(FightKnockdown, ChoosesTheFallFromTheRopesAroundAndBehindTheBoxer) {
    using P = TypeParam;
    struct Case {
        const char* name;
        int16_t x, z, heading;
        uint16_t mirror;
        uint16_t sequence;  // the falling moves started
        uint16_t posture, rope_second, getup_second;
    };
    const Case cases[] = {
        {"centre", 0, 0, 100, 0, P::ds::fall_open_moves, 4, 0xEEEE, 0xEEEE},
        {"549 from the centre is open", 549, 549, 0, 0, P::ds::fall_open_moves, 4, 0xEEEE, 0xEEEE},
        {"facing the near rope", 700, 0, -256, 0, P::ds::fall_near_rope_moves, 3, 0xEEEE, 0xEEEE},
        {"the rope behind", 700, 0, 256, 0, P::ds::fall_rope_moves, 5, 0x0000, 0x0220},
        {"the rope behind, mirrored", 700, 0, 256, 1, P::ds::fall_rope_moves, 5, 0x2000,
         0x2220},
        {"the rope behind at -850", -600, 0, -256, 0, P::ds::fall_rope_moves, 5, 0x0000,
         0x0220},
    };
    for (const Case& c : cases) {
        Fall<P> f;
        f.m.set_ds_word(P::ds::profiles + 102 + 0x2A, c.mirror);
        f.m.set_ds_word(P::ds::fall_rope_second_flags, 0xEEEE);
        f.m.set_ds_word(P::ds::getup_rope_second_flags, 0xEEEE);
        f.knock(OPPONENT<P>, c.x, c.z, c.heading);
        const std::string me = hex4(OPPONENT<P>);
        EXPECT_EQ(f.log.lines,
                  (std::vector<std::string>{"fight_boxer_stand(" + me + ")", routine_name<P>(P::Rid::draw3d_select_draw_items) + "()",
                                            "fight_start_countdown()",
                                            "fight_boxer_start_sequence(" + me + "," + hex4(c.sequence) + ",3)"}))
            << c.name;
        EXPECT_EQ(f.m.ds_word(OPPONENT<P> + 0x16), c.posture) << c.name;
        EXPECT_EQ(f.m.ds_word(P::ds::fall_rope_second_flags), c.rope_second) << c.name;
        EXPECT_EQ(f.m.ds_word(P::ds::getup_rope_second_flags), c.getup_second) << c.name;
        EXPECT_EQ(f.m.ds_word(OPPONENT<P> + 0x0C), 1) << c.name;
        EXPECT_EQ(f.m.ds_word(OPPONENT<P> + 0x22), 0) << c.name;
        EXPECT_EQ(f.m.ds_word(OPPONENT<P> + 0x06), uint16_t(c.x)) << c.name;  // the position stays
    }
}

// Backed into a corner with the ropes on both sides of his back: the fall
// aims at his position mirrored across the rope he is nearer along his
// back-right direction, and the rising follows the other rope's side.
TYPED_TEST(FightKnockdown, ACornerFallAimsAcrossTheNearerRope) {
    using P = TypeParam;
    struct Case {
        const char* name;
        int16_t z;
        int16_t aim_x, aim_z;
        uint16_t rope_second, getup_second;
    };
    const Case cases[] = {
        {"as near to both: x mirrored, the side from z", 700, -700, 700, 0x0080, 0x0220},
        {"nearer in x: z mirrored, the side from x", 680, 700, -680, 0x2080, 0x2220},
    };
    for (const Case& c : cases) {
        Fall<P> f;
        f.m.set_ds_word(P::ds::fall_rope_second_flags, 0xEEEE);
        f.m.set_ds_word(OPPONENT<P> + 0x08, 5);
        f.knock(OPPONENT<P>, 700, c.z, 384);
        EXPECT_EQ(f.m.ds_word(OPPONENT<P> + 0x16), 5) << c.name;
        EXPECT_EQ(int16_t(f.m.ds_word(P::ds::fall_target)), c.aim_x) << c.name;
        EXPECT_EQ(f.m.ds_word(P::ds::fall_target + 2), 5) << c.name;
        EXPECT_EQ(int16_t(f.m.ds_word(P::ds::fall_target + 4)), c.aim_z) << c.name;
        EXPECT_EQ(f.m.ds_word(P::ds::fall_rope_second_flags), c.rope_second) << c.name;
        EXPECT_EQ(f.m.ds_word(P::ds::getup_rope_second_flags), c.getup_second) << c.name;
    }
}

// Every way out ends in the knockdown's epilogue, POP SI; POP DI; MOV
// SP,BP; POP BP; RETF, a run of five after the jump or the release of the
// last call's arguments.
TYPED_TEST(FightKnockdown, EveryWayOutEndsInTheFiveInstructionEpilogue) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t down;
        int16_t x, z, heading;
    };
    const Case cases[] = {
        {"already down", 1, 0, 0, 100},       {"open", 0, 0, 0, 100},
        {"facing the near rope", 0, 700, 0, -256}, {"the rope behind", 0, 700, 0, 256},
        {"a corner", 0, 700, 700, 384},
    };
    for (const Case& c : cases) {
        Fall<P> f;
        f.m.set_ds_word(OPPONENT<P> + 0x0C, c.down);
        EntryCharge charge;
        f.knock(OPPONENT<P>, c.x, c.z, c.heading);
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), 2u) << c.name;
        EXPECT_EQ(charges.back(), 5u) << c.name;
        EXPECT_EQ(charges[charges.size() - 2], 1u) << c.name << ": the jump or the argument release";
    }
}

// The knockdown is 842 bytes from its entry to the next routine's, 420 of
// them before the rope fall's second quotient and 422 after: each way
// through charges its steps' instructions (the stores, the compares with
// their jumps, every call's pushes and ADD SP, PUSH CS before a call into
// this segment), not a handful over its
// bytes. The counts run from the call to the return and include the
// sine's, the cosine's and the quotients' own; a corner fall runs the
// longest chain of sign tests and the corner's copy. At a quarter turn a
// sine or a cosine is 0 and its quotient takes the zero divisor's way.
TYPED_TEST(FightKnockdown, EachFallChargesTheInstructionsOfItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t down;
        int16_t x, z, heading;
        uint64_t instructions;
    };
    const Case cases[] = {
        {"already down", 1, 0, 0, 100, 18},
        {"open", 0, 0, 0, 100, 70},
        {"near the z rope only", 0, 0, 700, 100, 342},
        {"facing the near rope", 0, 700, 0, -256, 243},
        {"the rope behind", 0, 700, 0, 256, 437},
        {"a corner", 0, 700, 700, 384, 644},
    };
    for (const Case& c : cases) {
        Fall<P> f;
        f.m.set_ds_word(OPPONENT<P> + 0x0C, c.down);
        const uint64_t start = cpu_cycles;
        f.knock(OPPONENT<P>, c.x, c.z, c.heading);
        EXPECT_EQ(cpu_cycles - start, c.instructions) << c.name;
    }
}

// A fall into the ropes works in a frame of 24 bytes of locals with DI and
// SI saved below: the z dividend at BP-16h, the first quotient at BP-4, the
// rope signs at BP-0Ah and BP-0Eh, the side at BP-8, the corner at BP-2 and
// the move flags at BP-10h, as the sequence's start finds them.
TYPED_TEST(FightKnockdown, AFallIntoTheRopesKeepsItsWordsInA24ByteFrame) {
    using P = TypeParam;
    struct Case {
        const char* name;
        int16_t x, z, heading;
        uint16_t mirror;
        uint16_t side, corner, flags;
        int16_t sign_x, sign_z, dz;
    };
    const Case cases[] = {
        {"the rope behind, mirrored", 700, 0, 256, 1, 0, 0, 0x2000, 0, 0, -750},
        {"a corner", 700, 700, 384, 0, 0, 1, 0x0080, 1, -1, 250},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        for (auto id : {P::Rid::fight_boxer_stand, P::Rid::draw3d_select_palette_set, P::Rid::fight_start_countdown})
            m.fake(id);
        Fake& sequence = m.fake(P::Rid::fight_boxer_start_sequence);
        const uint16_t rec = OPPONENT<P>;
        m.set_ds_word(rec, uint16_t(P::ds::profiles + 102));
        m.set_ds_word(P::ds::profiles + 102 + 0x2A, c.mirror);
        m.set_ds_word(uint16_t(rec + 0x06), uint16_t(c.x));
        m.set_ds_word(uint16_t(rec + 0x0A), uint16_t(c.z));
        m.set_ds_word(uint16_t(rec + 0x04), uint16_t(c.heading));
        ASSERT_TRUE(m.call(P::Rid::fight_knockdown, {rec}).returned) << c.name;
        ASSERT_EQ(sequence.count(), 1u) << c.name;
        EXPECT_EQ(sequence.arg(0, 1), P::ds::fall_rope_moves) << c.name;
        const RegisterBlock& at = sequence.calls[0].regs;
        EXPECT_EQ(at.SP, uint16_t(at.BP - 0x18 - 4 - 6 - 4)) << c.name << ": locals, DI and SI, three words, the return";
        auto frame = [&](int off) { return m.word(at.SS, uint16_t(at.BP + off)); };
        EXPECT_EQ(frame(-0x08), c.side) << c.name;
        EXPECT_EQ(frame(-0x02), c.corner) << c.name;
        EXPECT_EQ(frame(-0x10), c.flags) << c.name;
        EXPECT_EQ(int16_t(frame(-0x0A)), c.sign_x) << c.name;
        EXPECT_EQ(int16_t(frame(-0x0E)), c.sign_z) << c.name;
        EXPECT_EQ(int16_t(frame(-0x16)), c.dz) << c.name;
        EXPECT_NE(frame(-0x04), 0u) << c.name << ": the first quotient is kept";
    }
}

// The fall's frame words are written as the steps find them: the side and
// the corner start at 0, the corner is marked before the corner point is
// copied and the side set after it; the flags word starts at 0 and takes the
// mirror toggle in its high byte, the aim in its low byte. A watch on one
// byte reads a word of the frame as it stands at each write to that byte.
TYPED_TEST(FightKnockdown, AFallIntoTheRopesWritesItsFrameWordsInTheStepsOrder) {
    using P = TypeParam;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 2 - 4 - 2;  // the record, CS:IP, BP
    constexpr uint16_t SIDE = BP - 0x08, CORNER = BP - 0x02, FLAGS = BP - 0x10;
    struct Case {
        const char* name;
        int16_t x, z, heading;
        uint16_t mirror;
        uint16_t watched, seen;
        std::vector<uint16_t> want;
    };
    const Case cases[] = {
        {"a corner: the side at 0, then after the corner mark", 700, 700, 384, 0, SIDE, CORNER, {0x7777, 1}},
        {"a corner: marked before its point is copied", 700, 700, 384, 0, P::ds::fall_target, CORNER, {1, 1}},
        {"mirrored: the flags' low byte is written once, as 0", 700, 0, 256, 1, FLAGS, FLAGS, {0x7777}},
        {"mirrored: the toggle goes into the high byte of a 0", 700, 0, 256, 1, uint16_t(FLAGS + 1), FLAGS,
         {0x7777, 0}},
    };
    for (const Case& c : cases) {
        Fall<P> f;
        f.m.set_ds_word(P::ds::profiles + 102 + 0x2A, c.mirror);
        for (int k = 2; k <= 0x18; k += 2) f.m.poke_word(P::dgroup, uint16_t(BP - k), 0x7777);
        const uint32_t ss = uint32_t(P::dgroup) * 16;
        const std::vector<uint16_t> got =
            words_seen_at_writes(ss + c.watched, ss + c.seen, [&] { f.knock(OPPONENT<P>, c.x, c.z, c.heading); });
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// The position's copies sit at BP-4 and BP-6 from the first step, stepped
// 100 in before the rope distances are taken, and the z distance at BP-16h
// as soon as it is found: so a knockdown that falls in the open or by the
// ropes, or finds the boxer down already, leaves them in its frame.
// The heading is read where each step takes it: none in the open, once
// for the distances behind the boxer, and again from the record for the
// angle of a fall into the ropes.
TYPED_TEST(FightKnockdown, TheHeadingIsLoadedAgainForAFallIntoTheRopes) {
    using P = TypeParam;
    struct Case {
        int16_t x, z, heading;
        size_t reads;
    } cases[] = {{0, 0, 100, 0}, {700, 0, 256, 2}, {700, 700, 384, 2}};
    for (const Case& c : cases) {
        Fall<P> f;
        const uint32_t at = cpu_linear(P::dgroup, OPPONENT<P> + 0x04);
        ReadLog log;
        f.knock(OPPONENT<P>, c.x, c.z, c.heading);
        EXPECT_EQ(log.within(at, at + 1).size(), c.reads) << c.x << " " << c.z;
    }
}

// Each copy (x at BP-4, z at BP-6) is read by its sign's test and by the
// step in place, then by its rope distance's test and SUB, both steps x
// before z; a fall in the open reads them no more, and a boxer already
// down reads neither back.
TYPED_TEST(FightKnockdown, TheCopiesAreReadFromTheFrameAtEachStepIn) {
    using P = TypeParam;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 2 - 4 - 2;  // the record, CS:IP, BP
    struct Case {
        int16_t x, z;
        uint16_t down;
        const char* want;
    } cases[] = {{0, 0, 0, "xxzzxxzz"}, {-300, 200, 0, "xxzzxxzz"}, {300, -200, 1, ""}};
    for (const Case& c : cases) {
        Fall<P> f;
        f.m.set_ds_word(OPPONENT<P> + 0x0C, c.down);
        std::string got;
        {
            ReadLog log;
            f.knock(OPPONENT<P>, c.x, c.z, 100);
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{BP - 0x04, 'x'}, {BP - 0x06, 'z'}});
        }
        EXPECT_EQ(got, c.want) << c.x << " " << c.z;
    }
}

// The reads a fall at (x, z) facing `heading` makes of the named words of
// the knockdown's frame, offsets from its BP, as letters in read order.
template <class P>
std::string frame_reads(int16_t x, int16_t z, int16_t heading, std::initializer_list<std::pair<int, char>> names) {
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 2 - 4 - 2;  // the record, CS:IP, BP
    Fall<P> f;
    ReadLog log;
    f.knock(OPPONENT<P>, x, z, heading);
    return read_letters(log.all(), cpu_linear(P::dgroup, BP), names);
}

// A knockdown's place (x, z, heading) and the frame reads it should make.
struct ReadsCase {
    const char* name;
    int16_t x, z, heading;
    const char* want;
};

// The x distance (X, BP-0Ch), the heading (H, BP-12h) and the two
// distances behind (T, BP-14h; Z, BP-18h) live in the frame: the x
// distance is read by its magnitude's test and pushed to each quotient of
// it, the heading compared into the half turn and pushed to the sine and
// the cosine, each distance behind read at its two compares (the z one only
// when the x one is not within the rope's reach).
TYPED_TEST(FightKnockdown, TheDistancesAndTheHeadingLiveInTheFrame) {
    using P = TypeParam;
    const ReadsCase cases[] = {
        {"in the open", 0, 0, 100, "X"},
        {"facing the near rope", 700, 0, -256, "XHHHXHTZ"},
        {"the rope behind", 700, 0, 256, "XHHHXHTT" "HHHXH"},
        {"the rope behind, the heading past the half turn", 700, 0, 256 + 1024, "XHHHXHTT" "HHHXH"},
    };
    for (const ReadsCase& c : cases)
        EXPECT_EQ(frame_reads<P>(c.x, c.z, c.heading, {{-0x0C, 'X'}, {-0x12, 'H'}, {-0x14, 'T'}, {-0x18, 'Z'}}), c.want)
            << c.name;
}

// The z distance (d, BP-16h) is taken from its frame word at each step
// after its store: the second magnitude's test (made only when the first
// passes), the push to the distance behind, and the rope fall's push.
TYPED_TEST(FightKnockdown, TheZDistanceIsPushedAndTestedFromItsFrameWord) {
    using P = TypeParam;
    const ReadsCase cases[] = {
        {"in the open", 0, 0, 100, "d"},
        {"facing the near rope", 700, 0, -256, "d"},
        {"the rope behind", 700, 0, 256, "dd"},
    };
    for (const ReadsCase& c : cases) EXPECT_EQ(frame_reads<P>(c.x, c.z, c.heading, {{-0x16, 'd'}}), c.want) << c.name;
}

// The record (r, BP+6) is loaded at the entry; the fall into the ropes'
// second quotient pushes AX and the z distance (d) first, and only after
// that call does the rest of the fall read the record again.
TYPED_TEST(FightKnockdown, TheRopeFallsSecondQuotientPushesBeforeTheRecordIsRead) {
    using P = TypeParam;
    const ReadsCase cases[] = {
        {"in the open", 0, 0, 100, "rd"},
        {"the rope behind", 700, 0, 256, "rddr"},
        {"a corner", 700, 700, 384, "rddr"},
    };
    for (const ReadsCase& c : cases)
        EXPECT_EQ(frame_reads<P>(c.x, c.z, c.heading, {{6, 'r'}, {-0x16, 'd'}}), c.want) << c.name;
}

TYPED_TEST(FightKnockdown, ThePositionsCopiesAndTheZDistanceLiveInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 2 - 4 - 2;  // the record, CS:IP, BP
    struct Case {
        const char* name;
        int16_t x, z, heading;
        uint16_t down;
        int16_t px, pz;
        uint16_t dz;
    };
    const Case cases[] = {
        {"already down: the copies as taken", 300, -200, 0, 1, 300, -200, 0x7777},
        {"in the open", 0, 0, 100, 0, -100, -100, uint16_t(-750)},
        {"facing the near rope", 700, -300, -256, 0, 600, -200, uint16_t(-650)},
    };
    for (const Case& c : cases) {
        Fall<P> f;
        for (int k = 2; k <= 0x18; k += 2) f.m.poke_word(P::dgroup, uint16_t(BP - k), 0x7777);
        f.m.set_ds_word(OPPONENT<P> + 0x0C, c.down);
        f.knock(OPPONENT<P>, c.x, c.z, c.heading);
        EXPECT_EQ(int16_t(f.m.word(P::dgroup, BP - 0x04)), c.px) << c.name;
        EXPECT_EQ(int16_t(f.m.word(P::dgroup, BP - 0x06)), c.pz) << c.name;
        EXPECT_EQ(f.m.word(P::dgroup, BP - 0x16), c.dz) << c.name;
    }
}

TYPED_TEST(FightKnockdown, CountsInLivePlayOnlyAndNeverTwice) {
    using P = TypeParam;
    Fall<P> f(PLAYER<P>);
    f.knock(PLAYER<P>, 0, 0, 0);
    EXPECT_EQ(f.m.ds_word(P::ds::player_stats + 0x0A), 1);
    EXPECT_EQ(f.m.ds_word(P::ds::downed_boxer), 0);
    f.log.lines.clear();
    f.knock(PLAYER<P>, 0, 0, 0);  // already down
    EXPECT_TRUE(f.log.lines.empty());
    EXPECT_EQ(f.m.ds_word(P::ds::player_stats + 0x0A), 1);

    Fall<P> r;
    r.m.set_ds_word(P::ds::downed_boxer, 0);
    r.m.set_ds_word(P::ds::replay_flag, 1);
    r.knock(OPPONENT<P>, 0, 0, 0);
    EXPECT_EQ(r.m.ds_word(P::ds::opponent_stats + 0x0A), 0);
    EXPECT_EQ(r.m.ds_word(P::ds::downed_boxer), 1);
}

// The blow window with the effect call faked.
template <class P>
struct Window {
    GameMachine<P> m;
    CallLog log;
    Window() {
        watch(m, log, P::Rid::game_load_and_play_effect, "n");
        m.set_ds_word(P::ds::player_health, 0x4000);
        m.set_ds_word(P::ds::opponent_health, 0x4000);
    }
};

TYPED_TEST(FightBlowWindow, ScoresAQuarterOfTheExcessTowardZero) {
    using P = TypeParam;
    struct Case {
        int16_t excess, scored;
    };
    for (const Case& c : {Case{3, 0}, Case{4, 1}, Case{-5, -1}, Case{0x1000, 0x400}}) {
        Window<P> w;
        w.m.set_ds_word(P::ds::blow_window_index, 4);
        w.m.set_ds_dword(P::ds::fight_clock, 12345);
        ASSERT_TRUE(w.m.call(P::Rid::fight_score_blow, {int(uint16_t(c.excess))}).returned);
        EXPECT_EQ(int16_t(w.m.ds_word(P::ds::blow_window_sum)), c.scored);
        EXPECT_EQ(int16_t(w.m.ds_word(P::ds::blow_window + 8)), c.scored);
        EXPECT_EQ(w.m.ds_dword(P::ds::last_blow_time), 12345u);
        EXPECT_EQ(w.log.lines.size(), 1u);
    }
}

// The blow's 50 bytes are its straight steps (49, the level's call a PUSH CS
// and a near CALL) and the pad before the next even entry: the call
// returns 2Fh in.
TYPED_TEST(FightBlowWindow, TheLevelsCallReturnsAtItsPlace) {
    using P = TypeParam;
    Window<P> w;
    std::vector<uint16_t> returns;
    w.m.fake(P::Rid::fight_ring_bounds).action =
        return_note(w.m, returns, GameMachine<P>::far_to(P::Rid::fight_score_blow).off);
    ASSERT_TRUE(w.m.call(P::Rid::fight_score_blow, {400}).returned);
    EXPECT_EQ(returns, std::vector<uint16_t>{0x2F});
}

TYPED_TEST(FightBlowWindow, ABlowLeavesTheSumTenIntervalsLater) {
    using P = TypeParam;
    Window<P> w;
    w.m.set_ds_word(P::ds::blow_window_index, 6);
    w.m.set_ds_word(P::ds::round_ticks, 1500);
    ASSERT_TRUE(w.m.call(P::Rid::fight_score_blow, {400}).returned);
    for (int k = 1; k <= 10; k++) {
        EXPECT_EQ(w.m.ds_word(P::ds::blow_window_sum), 100) << k;
        ASSERT_TRUE(w.m.call(P::Rid::fight_round_clock).returned);
        EXPECT_EQ(w.m.ds_word(P::ds::blow_window_index), uint16_t((6 + k) % 10));
    }
    EXPECT_EQ(w.m.ds_word(P::ds::blow_window_sum), 0);
    EXPECT_EQ(w.m.ds_word(P::ds::round_ticks), uint16_t(1500 - 10000));
}

// The interval's step works on the words in memory: the index's INC (i),
// the ticks' SUB (t), the index's CMP with 10 (i), and the MOV SI of the
// index (i) for the interval's place, after the wrap's store of 0.
TYPED_TEST(FightBlowWindow, TheIntervalsIndexIsReadByItsIncCompareAndMove) {
    using P = TypeParam;
    for (uint16_t start : {2, 9}) {
        Window<P> w;
        w.m.fake(P::Rid::fight_ring_bounds);
        w.m.set_ds_word(P::ds::blow_window_index, start);
        ReadLog log;
        ASSERT_TRUE(w.m.call(P::Rid::fight_round_clock).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::blow_window_index, 'i'}, {P::ds::round_ticks, 't'}}),
                  "itii")
            << start;
        EXPECT_EQ(w.m.ds_word(P::ds::blow_window_index), (start + 1) % 10) << start;
    }
}

// The interval's step fills its 72 bytes: the wrap's store 12h in, the JL's
// landing 18h, the clock's copy 33h, the JZ's landing on PUSH CS 41h, and
// the level's call returning 45h in.
TYPED_TEST(FightBlowWindow, TheIntervalsStepsStandWhereItsBytesPutThem) {
    using P = TypeParam;
    struct Case {
        uint16_t start, counting;
        std::vector<uint16_t> blocks;
    } cases[] = {
        {2, 0, {0, 0x18, 0x41, 0x45}},
        {9, 1, {0, 0x12, 0x18, 0x33, 0x41, 0x45}},
    };
    for (const Case& c : cases) {
        Window<P> w;
        const uint16_t entry = GameMachine<P>::far_to(P::Rid::fight_round_clock).off;
        std::vector<uint16_t> returns;
        w.m.fake(P::Rid::fight_ring_bounds).action = return_note(w.m, returns, entry);
        w.m.set_ds_word(P::ds::blow_window_index, c.start);
        w.m.set_ds_word(P::ds::countdown_active, c.counting);
        BlockStamps blocks;
        ASSERT_TRUE(w.m.call(P::Rid::fight_round_clock).returned);
        EXPECT_EQ(returns, std::vector<uint16_t>{0x45}) << c.start;
        EXPECT_EQ(blocks.offsets_in(entry, 72), c.blocks) << c.start;
    }
}

// A scored blow's level call returns 2Fh in, where POP BP and RETF stand.
TYPED_TEST(FightBlowWindow, TheBlowsLevelCallReturnsToItsExit) {
    using P = TypeParam;
    Window<P> w;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::fight_score_blow).off;
    std::vector<uint16_t> returns;
    w.m.fake(P::Rid::fight_ring_bounds).action = return_note(w.m, returns, entry);
    BlockStamps blocks;
    ASSERT_TRUE(w.m.call(P::Rid::fight_score_blow, {400}).returned);
    EXPECT_EQ(returns, std::vector<uint16_t>{0x2F});
    EXPECT_EQ(blocks.offsets_in(entry, 50), (std::vector<uint16_t>{0, 0x2F}));
}

// The interval entered gives back what it held: its word is loaded first
// and taken off the sum in place (MOV AX,[entry]; SUB [sum],AX).
TYPED_TEST(FightBlowWindow, TheIntervalsWordIsTakenBeforeTheSum) {
    using P = TypeParam;
    Window<P> w;
    w.m.fake(P::Rid::fight_ring_bounds);  // the level's own reads are not the interval's
    w.m.set_ds_word(P::ds::blow_window_index, 2);
    w.m.set_ds_word(P::ds::blow_window + 6, 40);
    w.m.set_ds_word(P::ds::blow_window_sum, 100);
    const auto at = [](uint16_t off) { return ReadSeen{uint32_t(P::dgroup) * 16 + off, 2}; };
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(w.m.call(P::Rid::fight_round_clock).returned);
        for (const ReadSeen& r : log.all())
            if (r == at(P::ds::blow_window + 6) || r == at(P::ds::blow_window_sum)) seen.push_back(r);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{at(P::ds::blow_window + 6), at(P::ds::blow_window_sum)}));
    EXPECT_EQ(w.m.ds_word(P::ds::blow_window_sum), 60);
    EXPECT_EQ(w.m.ds_word(P::ds::blow_window + 6), 0);
}

// The index is stored stepped before the ticks are taken down, and again as
// 0 after them when it reached 10: the ticks as each index write finds them.
TYPED_TEST(FightBlowWindow, TheIndexStepsBeforeTheTicksAndWrapsAfterThem) {
    using P = TypeParam;
    struct Case {
        uint16_t index;
        std::vector<uint16_t> ticks_seen;
    };
    for (const Case& c : {Case{4, {1500}}, Case{9, {1500, 500}}}) {
        Window<P> w;
        w.m.set_ds_word(P::ds::blow_window_index, c.index);
        w.m.set_ds_word(P::ds::round_ticks, 1500);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        const std::vector<uint16_t> seen =
            words_seen_at_writes(ds + P::ds::blow_window_index, ds + P::ds::round_ticks,
                                 [&] { EXPECT_TRUE(w.m.call(P::Rid::fight_round_clock).returned); });
        EXPECT_EQ(seen, c.ticks_seen) << c.index;
        EXPECT_EQ(w.m.ds_word(P::ds::blow_window_index), uint16_t((c.index + 1) % 10));
    }
}

TYPED_TEST(FightBlowWindow, ExcitementFromHealthWindowAndTimeSinceTheLastBlow) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t health0, health1, sum;
        uint32_t clock, last;
        uint16_t level;
    };
    const Case cases[] = {
        {"full health, a blow just scored", 0x4000, 0x4000, 0, 5000, 5000, 2},
        {"a boxer at 0 health", 0x4000, 0, 0, 5000, 5000, 9},
        {"right after a round reset", 0x4000, 0x4000, 0, 0, 18000, 8},
        {"a full window", 0x4000, 0x4000, 0x1000, 5000, 5000, 4},
        {"more than 32767 ticks since the last blow", 0x4000, 0x4000, 0, 40000, 0, 11},
    };
    for (const Case& c : cases) {
        Window<P> w;
        w.m.set_ds_word(P::ds::player_health, c.health0);
        w.m.set_ds_word(P::ds::opponent_health, c.health1);
        w.m.set_ds_word(P::ds::blow_window_sum, c.sum);
        w.m.set_ds_dword(P::ds::fight_clock, c.clock);
        w.m.set_ds_dword(P::ds::last_blow_time, c.last);
        ASSERT_TRUE(w.m.call(P::Rid::fight_ring_bounds).returned) << c.name;
        EXPECT_EQ(w.m.ds_word(P::ds::excitement_level), c.level) << c.name;
        EXPECT_EQ(w.log.lines, std::vector<std::string>{"game_load_and_play_effect(" + std::to_string(c.level) + ")"})
            << c.name;
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

TYPED_TEST(FightBlowWindow, TheWeakerBoxerIsTheSmallerHealthAsASignedWord) {
    // The smaller health counts, on either side: 1000h gives 7, 3000h 3. A
    // health below 0 is the smaller one: 4000h - (-2000h) = 6000h raises the
    // level by 0A80h before scaling (12), where the other boxer's 3000h would
    // give 1C0h (3).
    using P = TypeParam;
    struct Case {
        uint16_t health0, health1, level;
    };
    for (const Case& c : {Case{0xE000, 0x3000, 12}, Case{0x3000, 0xE000, 12}, Case{0x1000, 0x3000, 7},
                          Case{0x3000, 0x1000, 7}, Case{0x3000, 0x3000, 3}}) {
        Window<P> w;
        w.m.set_ds_word(P::ds::player_health, c.health0);
        w.m.set_ds_word(P::ds::opponent_health, c.health1);
        w.m.set_ds_dword(P::ds::fight_clock, 5000);
        w.m.set_ds_dword(P::ds::last_blow_time, 5000);
        ASSERT_TRUE(w.m.call(P::Rid::fight_ring_bounds).returned);
        EXPECT_EQ(w.m.ds_word(P::ds::excitement_level), c.level) << std::hex << c.health0 << " " << c.health1;
    }
}

// The level is summed in its frame word [BP-2]: each ADD or SUB of a
// product reads it in place and the last product pushes it from there; the
// opponent's health is loaded again when it is the smaller.
TYPED_TEST(FightBlowWindow, TheLevelIsSummedInItsFrameWord) {
    using P = TypeParam;
    constexpr uint16_t LEVEL = RoutineMachine::STACK_TOP - 4 - 2 - 2;  // [BP-2] below the return and BP
    struct Case {
        uint16_t health0, health1;
        const char* order;
    };
    for (const Case& c : {Case{0x3000, 0x3000, "poLsLctLL"}, Case{0x3000, 0x2000, "pooLsLctLL"}}) {
        Window<P> w;
        w.m.set_ds_word(P::ds::player_health, c.health0);
        w.m.set_ds_word(P::ds::opponent_health, c.health1);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(w.m.call(P::Rid::fight_ring_bounds).returned);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{LEVEL, 'L'}, {P::ds::player_health, 'p'}, {P::ds::opponent_health, 'o'},
                                {P::ds::blow_window_sum, 's'}, {P::ds::fight_clock, 'c'}, {P::ds::last_blow_time, 't'}});
        }
        EXPECT_EQ(got, c.order) << std::hex << c.health0 << " " << c.health1;
    }
}

// The three window routines fill their bytes with straight code (score 50
// bytes, round clock 72, ring bounds 124): every instruction of the way
// taken is charged, each product's pushes, CALL, ADD SP and stores among
// them. The products and the level routine are faked (they charge nothing).
TYPED_TEST(FightBlowWindow, EachRoutineChargesEveryInstructionOfItsWay) {
    using P = TypeParam;
    struct Case {
        const char* name;
        typename P::Rid routine;
        uint16_t index, countdown, health0, health1;
        uint64_t charged;
    };
    const Case cases[] = {
        {"a blow: quarter, sums, clock, call, exit", P::Rid::fight_score_blow, 4, 0, 0x4000, 0x4000, 19},
        {"an interval", P::Rid::fight_round_clock, 4, 0, 0x4000, 0x4000, 16},
        {"an interval that wraps", P::Rid::fight_round_clock, 9, 0, 0x4000, 0x4000, 17},
        {"an interval during a count", P::Rid::fight_round_clock, 4, 1, 0x4000, 0x4000, 20},
        {"an interval that wraps during a count", P::Rid::fight_round_clock, 9, 1, 0x4000, 0x4000, 21},
        {"the level, the player weaker or level", P::Rid::fight_ring_bounds, 0, 0, 0x3000, 0x3000, 45},
        {"the level, the opponent weaker", P::Rid::fight_ring_bounds, 0, 0, 0x3000, 0x2000, 46},
    };
    for (const Case& c : cases) {
        Window<P> w;
        w.m.fake(P::Rid::geo_fixmul);
        if (c.routine != P::Rid::fight_ring_bounds) w.m.fake(P::Rid::fight_ring_bounds);
        w.m.set_ds_word(P::ds::blow_window_index, c.index);
        w.m.set_ds_word(P::ds::countdown_active, c.countdown);
        w.m.set_ds_word(P::ds::player_health, c.health0);
        w.m.set_ds_word(P::ds::opponent_health, c.health1);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(w.m.call(c.routine, {400}).returned) << c.name;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

}  // namespace JABWELL_TEST_ID
