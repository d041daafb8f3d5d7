// The computer opponent: the random source against its generator, the
// pacing of decisions, and the decision paths with scripted draws (each
// path's draws counted, since every draw shifts the rest of the game).
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(AiPlay, Vga, Cga, Ega, Tandy);

using namespace fight_test;

TYPED_TEST(AiPlay, TheRandomSourceIsTheGeneratorHalved) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_dword(P::ds::rand_seed, 0x12345678);
    uint32_t seed = 0x12345678;
    for (int k = 0; k < 50; k++) {
        seed = seed * 0x343FDu + 0x269EC3u;
        CallResult r = m.call(P::Rid::ai_random);
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(r.regs.AX, ((seed >> 16) & 0x7FFF) >> 1);
    }
    EXPECT_EQ(m.ds_dword(P::ds::rand_seed), seed);
}

// The draw's call returns 5 bytes in, where its shift and RETF run.
TYPED_TEST(AiPlay, TheDrawsCallReturnsToItsShift) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::ai_random).off;
    std::vector<uint16_t> returns;
    m.fake(P::Rid::rtl_rand).action = return_note(m, returns, entry);
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::ai_random).returned);
    EXPECT_EQ(returns, std::vector<uint16_t>{5});
    EXPECT_EQ(blocks.offsets_in(entry, 8), (std::vector<uint16_t>{0, 5}));
}

// Boxer 1 (the opponent) deciding, with its working profile at WORK1.
template <class P>
struct Ai {
    using B = Boxers<P>;
    GameMachine<P> m;
    Draws draws;
    Fake& action = m.fake(P::Rid::fight_start_action);
    Ai() {
        link_profiles(m);
        draws.install(m);
        m.set_ds_word(P::ds::ai_decision_counter + 2, 1);  // decides at the next call
        m.set_ds_word(P::ds::boxer_distance, 600);
        set(m, B::opponent, 0x10, 0x4000);
        set(m, B::opponent, 0x16, 1);
    }
    void profile(uint16_t field, uint16_t v) { m.set_ds_word(uint16_t(WORK1 + field), v); }
    uint16_t decide(std::initializer_list<uint16_t> script) {
        draws.next = script;
        draws.made = 0;
        m.set_ds_word(P::ds::ai_decision_counter + 2, 1);
        CallResult r = m.call(P::Rid::ai_choose_command, {1});
        EXPECT_TRUE(r.returned);
        EXPECT_TRUE(draws.next.empty()) << draws.next.size() << " draws left";
        EXPECT_EQ(r.regs.AX >> 8, 0);
        return r.regs.AX;
    }
};

TYPED_TEST(AiPlay, ACounterAtZeroRepeatsOnceThenDecides) {
    using P = TypeParam;
    using B = Boxers<P>;
    Ai<P> a;
    a.m.set_ds_word(P::ds::ai_decision_counter + 2, 0);
    a.m.poke(P::dgroup, uint16_t(P::ds::ai_last_command + 1), {0x13});
    CallResult r = a.m.call(P::Rid::ai_choose_command, {1});
    EXPECT_EQ(r.regs.AX, 0x13);
    EXPECT_EQ(a.m.ds_word(P::ds::ai_decision_counter + 2), 1);
    EXPECT_EQ(a.draws.made, 0);
    // The next call decides (the boxer is in a move: 0 without a draw).
    set(a.m, B::opponent, 0x5C, 1);
    r = a.m.call(P::Rid::ai_choose_command, {1});
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(a.m.ds_word(P::ds::ai_decision_counter + 2), 0);
    EXPECT_EQ(a.m.byte(P::dgroup, uint16_t(P::ds::ai_last_command + 1)), 0);
}

// The pacing's charges: the frame, i doubled into BX, the counter read and
// stepped in place, CMP / JGE (8); the repeat's way out (i again, the byte,
// MOV AH,0, POP BP, RETF: 5); a decision's counter cleared, SI and DI
// saved, the record into SI and its profile into DI (9), its first test
// (the move's CMP / JNZ, 2) and the finish (the command into AL and its
// JMP, i into BX, the two byte stores, MOV AH,0, POP DI, POP SI, POP BP,
// RETF: 10).
TYPED_TEST(AiPlay, ThePacingAndTheFinishAreChargedTheirInstructions) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (auto [counter, cycles] : {std::pair<uint16_t, uint64_t>{0, 8 + 5}, {1, 8 + 9 + 2 + 10}}) {
        Ai<P> a;
        a.m.set_ds_word(P::ds::ai_decision_counter + 2, counter);
        set(a.m, B::opponent, 0x5C, 1);  // a decision finishes at its first test
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(a.m.call(P::Rid::ai_choose_command, {1}).returned);
        EXPECT_EQ(cpu_cycles - before, cycles) << counter;
    }
}

// Each test on the way to a draw is charged its CMP and jump. Before the
// first draw of a live boxer out of reach: the move's,
// the phase's, the posture's, the staging word's, the down test's (2
// each), the hold byte's (i into BX, CMP, JZ), the health's test, the
// dodge's distance (2 each), the distance keeping's difference kept (3),
// and the CALL's two.
TYPED_TEST(AiPlay, EachStretchBetweenDrawsIsChargedItsTests) {
    using P = TypeParam;
    using B = Boxers<P>;
    Ai<P> a;
    a.m.set_ds_word(P::ds::boxer_distance, 800);  // no dodge; the punch decision's distance test fails
    set(a.m, B::opponent, 0x10, 0x2000);        // healthy
    std::vector<uint64_t> at;
    a.m.fake(P::Rid::ai_random).action = [&at] {
        at.push_back(cpu_cycles);
        cpu_regs.AX = 0x3FFF;  // every chance fails
    };
    a.m.set_ds_word(P::ds::ai_decision_counter + 2, 1);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(a.m.call(P::Rid::ai_choose_command, {1}).returned);
    ASSERT_GE(at.size(), 2u);
    EXPECT_EQ(at[0] - before, 8 + 9 + 2 * 5 + 3 + 2 + 2 + 3 + 2u);
    // From that draw to the movement's: its chance's test, the punch
    // decision's punch flag, distance and staging word, the movement's
    // staging word (2 each), and the CALL's two.
    EXPECT_EQ(at[1] - at[0], 2 * 5 + 2u);
}

TYPED_TEST(AiPlay, EarlyFinishesDrawNothing) {
    using P = TypeParam;
    using B = Boxers<P>;
    {
        Ai<P> a;
        a.m.set_ds_word(P::ds::fight_phase, 7);
        EXPECT_EQ(a.decide({}), 0);
    }
    {
        Ai<P> a;
        set(a.m, B::opponent, 0x16, 10);
        EXPECT_EQ(a.decide({}), 0);
    }
    for (auto [step, want] : {std::pair{9, 0x30}, {8, 0}}) {
        Ai<P> a;
        set(a.m, B::opponent, 0x0C, 1);
        a.m.set_ds_word(P::ds::count, uint16_t(step));
        EXPECT_EQ(a.decide({}), want);
    }
}

TYPED_TEST(AiPlay, APunchDecisionIsHeldFifteenTimesInSixteen) {
    using P = TypeParam;
    Ai<P> a;
    a.m.poke(P::dgroup, uint16_t(P::ds::ai_punch_hold + 1), {1});  // hold
    a.m.poke(P::dgroup, uint16_t(P::ds::ai_last_command + 1), {0x29});
    EXPECT_EQ(a.decide({1024}), 0x29);
    EXPECT_EQ(a.m.byte(P::dgroup, uint16_t(P::ds::ai_punch_hold + 1)), 0);
    // A draw below 1024 decides afresh: no dodge, no distance change (the
    // reaction chance 0), no punch (attack 0), no sidestep, no button.
    a.m.poke(P::dgroup, uint16_t(P::ds::ai_punch_hold + 1), {1});
    EXPECT_EQ(a.decide({1023, 0, 0, 0}), 0);
    // Any non-zero hold byte holds: a 2 repeats the last command too.
    a.m.poke(P::dgroup, uint16_t(P::ds::ai_punch_hold + 1), {2});
    a.m.poke(P::dgroup, uint16_t(P::ds::ai_last_command + 1), {0x29});
    EXPECT_EQ(a.decide({1024}), 0x29);
    EXPECT_EQ(a.m.byte(P::dgroup, uint16_t(P::ds::ai_punch_hold + 1)), 0);
}

TYPED_TEST(AiPlay, AHurtBoxerMayPressTheFirstButton) {
    using P = TypeParam;
    using B = Boxers<P>;
    Ai<P> a;
    set(a.m, B::opponent, 0x10, 0x0800);
    a.m.poke(P::dgroup, P::ds::ai_button_bits, {0x04});
    EXPECT_EQ(a.decide({0x3801}), 0x14);
    EXPECT_EQ(a.decide({0x3800, 0, 0, 0}), 0);
    set(a.m, B::opponent, 0x10, 0xFF00);  // health gone below 0 is hurt all the more
    EXPECT_EQ(a.decide({0x2F01}), 0x14);
    EXPECT_EQ(a.decide({0x2F00, 0, 0, 0}), 0);
    set(a.m, B::opponent, 0x10, 0x1000);  // 1000h is not hurt: no draw for the button
    EXPECT_EQ(a.decide({0, 0, 0}), 0);
}

TYPED_TEST(AiPlay, DodgingAnIncomingPunch) {
    using P = TypeParam;
    using B = Boxers<P>;
    auto dodge = [](uint16_t target, std::initializer_list<uint16_t> script) {
        Ai<P> a;
        a.profile(0x1C, 0x4000);
        set(a.m, B::player, 0x28, 1);
        set(a.m, B::player, 0x0E, 0x1001);
        set(a.m, B::player, 0x30, P::ds::punch_table);
        a.m.set_ds_word(P::ds::punch_table + 2, target);
        return a.decide(script);
    };
    EXPECT_EQ(dodge(22, {0, 0x1FFF}), 2);
    EXPECT_EQ(dodge(22, {0, 0x2000, 0x1FFF}), 0x09);
    EXPECT_EQ(dodge(22, {0, 0x2000, 0x2000}), 0x05);
    EXPECT_EQ(dodge(5, {0, 0x2000}), 0x06);
    // A tired opponent's punch is not dodged: the distance step comes next.
    Ai<P> a;
    a.profile(0x1C, 0);
    set(a.m, B::player, 0x28, 1);
    set(a.m, B::player, 0x0E, 0x1000);
    EXPECT_EQ(a.decide({0, 0, 0}), 0);
    // Nor is one thrown from 750 away: the boxer closes in instead.
    Ai<P> far;
    far.profile(0x1C, 0x4000);
    set(far.m, B::player, 0x28, 1);
    set(far.m, B::player, 0x0E, 0x1001);
    far.m.set_ds_word(P::ds::boxer_distance, 750);
    EXPECT_EQ(far.decide({0}), 1);
}

TYPED_TEST(AiPlay, KeepingItsPreferredDistance) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t distance, preferred, x;
        std::initializer_list<uint16_t> script;
        uint16_t want;
    } cases[] = {
        {600, 400, 0, {0}, 1},              // too far: forward
        {281, 100, 0, {0}, 1},
        {280, 100, 0, {0, 0x4000, 0, 0}, 0},  // close already: on to the punch and movement decisions
        {300, 500, 750, {0}, 2},            // too close: back
        {300, 500, 751, {0, 0x4000, 0, 0}, 0},  // unless near the ropes
        {500, 400, 0, {0, 0, 0}, 0},            // exactly 100 too far is near enough
        {300, 400, 0, {0, 0x4000, 0, 0}, 0},    // and exactly 100 too close too
    };
    for (const Case& c : cases) {
        Ai<P> a;
        a.profile(0x1C, 1);
        a.profile(0x0C, c.preferred);
        a.m.set_ds_word(P::ds::boxer_distance, c.distance);
        set(a.m, B::opponent, 0x06, uint16_t(-int(c.x)));
        EXPECT_EQ(a.decide(c.script), c.want) << c.distance << " " << c.preferred << " " << c.x;
    }
}

// The staging word (s) and the distance (d) are read from memory at each
// test that names them, after the move's test (m), and not at all on a
// way out before them.
TYPED_TEST(AiPlay, TheStagingWordAndTheDistanceAreReadAtEachTest) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        uint16_t move, distance;
        std::initializer_list<uint16_t> script;
        const char* want;
    } cases[] = {
        {1, 600, {}, "m"},                                  // in a move: out at the first test
        {0, 600, {0}, "msddd"},                             // dodge, difference, forward test
        {0, 800, {0x3FFF, 0x3FFF, 0x3FFF}, "msdddssm"},     // every chance fails: on to the movement
    };
    for (const Case& c : cases) {
        Ai<P> a;
        a.profile(0x1C, 1);
        a.profile(0x0C, 400);
        a.m.set_ds_word(P::ds::boxer_distance, c.distance);
        set(a.m, B::opponent, 0x5C, c.move);
        a.draws.next = c.script;
        a.m.set_ds_word(P::ds::ai_decision_counter + 2, 1);
        ReadLog log;
        ASSERT_TRUE(a.m.call(P::Rid::ai_choose_command, {1}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{B::opponent + 0x5C, 'm'},
                                {P::ds::phase_still, 's'},
                                {P::ds::boxer_distance, 'd'}}),
                  c.want)
            << c.distance;
    }
}

// The side (i, the argument word) is loaded at each step that takes it: the
// counter's place at the entry, then the repeat's byte, or the record's
// place for the decision and the finish's bytes; inside the decision the
// hold byte's index and the repeated command's.
TYPED_TEST(AiPlay, TheSideIsLoadedFromItsArgumentWordAtEachStep) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t SIDE = GameMachine<P>::STACK_TOP - 2;  // [BP+6]
    struct Case {
        uint16_t counter, moving, hold;
        const char* want;
    } cases[] = {{0, 1, 0, "ii"}, {1, 1, 0, "iii"}, {1, 0, 1, "iiiii"}};
    for (const Case& c : cases) {
        Ai<P> a;
        set(a.m, B::opponent, 0x5C, c.moving);  // in a move: the decision's first test ends it
        a.m.poke(P::dgroup, uint16_t(P::ds::ai_punch_hold + 1), {uint8_t(c.hold)});
        a.draws.next = {1024};  // a held punch is repeated
        a.m.set_ds_word(P::ds::ai_decision_counter + 2, c.counter);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(a.m.call(P::Rid::ai_choose_command, {1}).returned);
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{SIDE, 'i'}});
        }
        EXPECT_EQ(got, c.want) << c.counter;
    }
}

// The counter is loaded for its compare and then incremented in memory:
// read twice, on the repeat's way and on the decision's.
TYPED_TEST(AiPlay, TheCounterIsLoadedAndThenIncrementedInMemory) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t COUNTER = P::ds::ai_decision_counter + 2;
    for (const uint16_t counter : {uint16_t(0), uint16_t(1)}) {
        Ai<P> a;
        set(a.m, B::opponent, 0x5C, 1);
        a.m.set_ds_word(COUNTER, counter);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(a.m.call(P::Rid::ai_choose_command, {1}).returned);
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{COUNTER, 'c'}});
        }
        EXPECT_EQ(got, "cc") << counter;
        EXPECT_EQ(a.m.ds_word(COUNTER), counter == 0 ? 1 : 0);
    }
}

TYPED_TEST(AiPlay, PunchCommands) {
    using P = TypeParam;
    struct Case {
        std::initializer_list<uint16_t> script;
        uint16_t want;
    } cases[] = {
        {{0, 0}, 0x20},                   // straight
        {{0, 1, 0, 0}, 0x29},             // left, up
        {{0, 1, 1, 0x1FFF, 1, 0x1FFF}, 0x26},  // right, down
        {{0, 1, 1, 0x2000, 1, 0x2000}, 0x20},  // both second draws miss: no direction
    };
    for (const Case& c : cases) {
        Ai<P> a;
        a.m.set_ds_word(P::ds::boxer_distance, 419);
        a.profile(0x00, 1), a.profile(0x2E, 1), a.profile(0x06, 1), a.profile(0x08, 1);
        // The distance step draws first (reaction chance 0, so it passes).
        std::initializer_list<uint16_t> s = c.script;
        std::deque<uint16_t> all{0};
        all.insert(all.end(), s.begin(), s.end());
        a.draws.next = all;
        a.m.set_ds_word(P::ds::ai_decision_counter + 2, 1);
        CallResult r = a.m.call(P::Rid::ai_choose_command, {1});
        EXPECT_EQ(r.regs.AX, c.want);
        EXPECT_TRUE(a.draws.next.empty());
        EXPECT_EQ(a.m.byte(P::dgroup, uint16_t(P::ds::ai_punch_hold + 1)), 1);
    }
    // At 420 or more no punch is considered outside a staged phase.
    Ai<P> a;
    a.m.set_ds_word(P::ds::boxer_distance, 420);
    a.profile(0x00, 0x4000);
    EXPECT_EQ(a.decide({0, 0, 0}), 0);
}

TYPED_TEST(AiPlay, MovementDecisions) {
    using P = TypeParam;
    using B = Boxers<P>;
    // The MCGA/VGA and Tandy programs shift the chance of going left by
    // 400h with the stepping state word +22; the EGA and CGA programs take
    // the profile word alone.
    constexpr bool shifts = std::is_same_v<P, Vga> || std::is_same_v<P, Tandy>;
    struct Case {
        uint16_t stance;
        std::initializer_list<uint16_t> script;
        uint16_t shifted, alone;
    } cases[] = {
        {0, {0, 0, 0x1FFF}, 8, 8}, {0, {0, 0, 0x2000}, 4, 4},
        {4, {0, 0, 0x23FF}, 8, 4},  // stance 4 leans the step left
        {4, {0, 0, 0x2400}, 4, 4},
        {2, {0, 0, 0x1BFF}, 8, 8}, {2, {0, 0, 0x1C00}, 4, 8},
    };
    for (const Case& c : cases) {
        Ai<P> a;
        a.profile(0x02, 1), a.profile(0x04, 0x2000);
        set(a.m, B::opponent, 0x22, c.stance);
        // distance draw, sidestep draw, side draw (600 is too far to punch)
        EXPECT_EQ(a.decide(c.script), shifts ? c.shifted : c.alone) << c.stance << " " << c.script.end()[-1];
    }
    for (uint16_t r : {0u, 5u, 3u, 11u}) {
        Ai<P> a;
        a.profile(0x0A, 1);
        EXPECT_EQ(a.decide({0, 0x4000, 0, uint16_t(r)}), 0x10 | (r % 6));
    }
}

// Every draw is charged its CALL, and the staged action its pushes, CALL
// and ADD SP: no stretch between two calls goes uncharged.
TYPED_TEST(AiPlay, EachDrawAndTheStagedActionAreCharged) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t staged, distance;
        std::vector<uint16_t> draws;
        size_t calls;
    } cases[] = {
        {"the staged action", 1, 600, {591}, 2},
        {"a punch turned right and down", 0, 419, {0, 0, 1, 1, 0x1FFF, 1, 0x1FFF}, 7},
    };
    for (const Case& c : cases) {
        Ai<P> a;
        CallLog log;
        watch(a.m, log, P::Rid::ai_random, "");
        watch(a.m, log, P::Rid::fight_start_action, "wn");
        log.answers["ai_random"] = {c.draws.begin(), c.draws.end()};
        a.m.set_ds_word(P::ds::phase_still, c.staged);
        a.m.set_ds_word(P::ds::boxer_distance, c.distance);
        a.profile(0x00, 1), a.profile(0x2E, 1), a.profile(0x06, 1), a.profile(0x08, 1);
        a.m.set_ds_word(P::ds::ai_decision_counter + 2, 1);
        CallStretches stretches(log);
        ASSERT_TRUE(a.m.call(P::Rid::ai_choose_command, {1}).returned) << c.name;
        EXPECT_EQ(log.lines.size(), c.calls) << c.name;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.name;
    }
}

TYPED_TEST(AiPlay, StagedPhasesStartActionSevenOrPunchRegardlessOfDistance) {
    using P = TypeParam;
    using B = Boxers<P>;
    {
        Ai<P> a;
        a.m.set_ds_word(P::ds::phase_still, 1);
        EXPECT_EQ(a.decide({591}), 0);
        ASSERT_EQ(a.action.count(), 1u);
        EXPECT_EQ(a.action.arg(0, 0), B::opponent);
        EXPECT_EQ(a.action.arg(0, 1), 7);
    }
    {
        Ai<P> a;
        a.m.set_ds_word(P::ds::phase_still, 1);
        a.m.set_ds_word(P::ds::boxer_distance, 2000);
        a.profile(0x00, 1), a.profile(0x2E, 1);
        EXPECT_EQ(a.decide({592, 0, 0}), 0x20);
        EXPECT_EQ(a.action.count(), 0u);
    }
    {
        Ai<P> a;  // no punch: no movement either
        a.m.set_ds_word(P::ds::phase_still, 1);
        set(a.m, B::opponent, 0x28, 1);
        EXPECT_EQ(a.decide({}), 0);
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

using namespace fight_test;

uint16_t next_draw(uint32_t& seed) {
    seed = seed * 0x343FDu + 0x269EC3u;
    return uint16_t(((seed >> 16) & 0x7FFF) >> 1);
}

// With the game's own generator: the button path makes four draws and
// takes the last one modulo 6; a boxer in a move makes none.
TYPED_TEST(AiPlay, SeededDecisionsAdvanceTheSequenceByTheirDraws) {
    using P = TypeParam;
    using B = Boxers<P>;
    for (uint32_t start : {1u, 0xDEADBEEFu, 77777u}) {
        GameMachine<P> m;
        link_profiles(m);
        m.set_ds_dword(P::ds::rand_seed, start);
        m.set_ds_word(P::ds::boxer_distance, 600);
        set(m, B::opponent, 0x10, 0x4000);
        m.set_ds_word(uint16_t(WORK1 + 0x0A), 0x4000);  // the button always
        m.set_ds_word(P::ds::ai_decision_counter + 2, 1);
        CallResult r = m.call(P::Rid::ai_choose_command, {1});
        uint32_t seed = start;
        for (int k = 0; k < 3; k++) next_draw(seed);
        uint16_t last = next_draw(seed);
        EXPECT_EQ(r.regs.AX, 0x10 | (last % 6));
        EXPECT_EQ(m.ds_dword(P::ds::rand_seed), seed);

        set(m, B::opponent, 0x5C, 1);
        m.set_ds_word(P::ds::ai_decision_counter + 2, 1);
        m.call(P::Rid::ai_choose_command, {1});
        EXPECT_EQ(m.ds_dword(P::ds::rand_seed), seed);
    }
}

}  // namespace
