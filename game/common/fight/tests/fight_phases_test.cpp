// The fight phases: each phase's set-up (the words it writes and the
// routines it calls, in order), the boxers' placement for a phase, and the
// start of a fight (with the heights brought together) and of a round.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/fixture.h"
#include "machine/cpu.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightSetPhase, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightPlaceBoxers, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightInit, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightStartRound, Vga, Cga, Ega, Tandy);

template <class P>
constexpr uint16_t PLAYER = P::ds::player_boxer;
template <class P>
constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
constexpr uint16_t UNTOUCHED = 0x5555;

// Words of the phase set-up, in this order: phase_still, facing_off,
// count_hold_off, fight_clock (low), action_halted, halt_word,
// countdown_active, round_counter, replay_flag.
template <class P>
constexpr uint16_t WORDS[9] = {P::ds::phase_still,   P::ds::facing_off,       P::ds::count_hold_off,
                               P::ds::fight_clock,   P::ds::action_halted,    P::ds::halt_word,
                               P::ds::countdown_active, P::ds::round_counter, P::ds::replay_flag};
constexpr uint16_t U = UNTOUCHED;

// A word as the call log shows it.
std::string hex4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", unsigned(v));
    return b;
}

struct PhaseCase {
    uint16_t n;
    uint16_t words[9];
    std::vector<std::string> calls;  // after the placement and the detail limit
};

TYPED_TEST(FightSetPhase, SetsEachPhaseUp) {
    using P = TypeParam;
    const std::vector<std::string> end{"ctl_set_step(10)"};
    auto with_end = [&](std::vector<std::string> v) {
        v.insert(v.end(), end.begin(), end.end());
        return v;
    };
    const std::vector<std::string> phase1{routine_name<P>(P::Rid::ctl_set_stream_step) + "(0)", "ctl_set_demo(1)"};
    const std::vector<std::string> screens{"ctl_set_demo(1)", routine_name<P>(P::Rid::ctl_set_stream_step) + "(0)", "ctl_reset_streams()",
                                           routine_name<P>(P::Rid::fight_release_clock) + "()"};
    std::vector<std::string> phase0{"ctl_reset_streams()"};
    const std::string me = hex4(PLAYER<P>), other = hex4(OPPONENT<P>), moves = hex4(P::ds::round_start_moves);
    phase0.insert(phase0.end(), phase1.begin(), phase1.end());
    const PhaseCase cases[] = {
        {0, {1, 1, 0, U, 0, 0, 0, 2, U}, with_end(phase0)},
        {1, {1, 1, 0, U, 0, U, 0, 2, U}, with_end(phase1)},
        {2, {0, 0, 0, 0, 0, U, U, 2, U},
         with_end({"ctl_reset_streams()", "fight_reset_round_state()", routine_name<P>(P::Rid::ctl_set_stream_step) + "(1)", "ctl_set_demo(0)",
                   "fight_boxer_start_sequence(" + me + "," + moves + ",3)",
                   "fight_boxer_start_sequence(" + other + "," + moves + ",3)"})},
        {3, {0, 0, 0, U, U, U, U, 2, U},
         {"fight_end_round()", "ctl_set_demo(1)", routine_name<P>(P::Rid::ctl_set_stream_step) + "(0)", routine_name<P>(P::Rid::fight_boxer_go_to_mark) + "(" + me + ")",
          routine_name<P>(P::Rid::fight_boxer_go_to_mark) + "(" + other + ")"}},
        {4, {0, 0, 0, U, 1, U, 0, 2, U},
         with_end({"ctl_set_demo(1)", routine_name<P>(P::Rid::ctl_set_stream_step) + "(0)", routine_name<P>(P::Rid::draw3d_set_sprite_layers) + "(1)"})},
        {5, {1, 0, 0, U, 0, 0, U, 0, 0}, with_end(screens)},
        {6, {0, 0, 1, 0, 0, U, 0, 0, U},
         with_end({"cam_render_view(1)", "cam_render_view(0)", "ctl_reset_streams()", "ctl_set_demo(1)",
                   routine_name<P>(P::Rid::ctl_set_stream_step) + "(0)", routine_name<P>(P::Rid::fight_release_clock) + "()"})},
        {7, {1, 0, 0, U, U, U, 0, 2, U}, with_end({"fight_reset_boxers()"})},
        {8, {1, 0, 0, U, 0, 0, U, 0, 0}, with_end(screens)},
        {9, {0, 0, 0, U, U, U, U, 2, U}, end},
        {10, {0, 0, 0, U, U, U, U, 2, U}, end},
        {0xFFFF, {0, 0, 0, U, U, U, U, 2, U}, end},
    };
    for (const PhaseCase& c : cases) {
        GameMachine<P> m;
        CallLog log;
        for (typename P::Rid id :
             {P::Rid::fight_place_boxers, P::Rid::ctl_reset_streams, P::Rid::fight_reset_round_state,
              P::Rid::fight_end_round, P::Rid::fight_pause_on, P::Rid::fight_reset_boxers})
            watch(m, log, id, "");
        for (typename P::Rid id : {P::Rid::draw3d_set_detail_limit, P::Rid::ctl_set_stream_step, P::Rid::ctl_set_demo,
                            P::Rid::ctl_set_step, P::Rid::cam_render_view})
            watch(m, log, id, "n");
        watch(m, log, P::Rid::fight_boxer_start_sequence, "wwn");
        watch(m, log, P::Rid::fight_boxer_face_opponent, "w");
        for (uint16_t w : WORDS<P>) m.set_ds_word(w, UNTOUCHED);
        m.set_ds_word(P::ds::round_counter, 2);  // the second round
        m.set_ds_word(uint16_t(P::ds::fight_clock + 2), UNTOUCHED);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::fight_set_phase, {c.n}).returned) << c.n;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << "phase " << c.n;
        EXPECT_EQ(m.ds_word(P::ds::fight_phase), c.n);
        for (int k = 0; k < 9; k++) EXPECT_EQ(m.ds_word(WORDS<P>[k]), c.words[k]) << "phase " << c.n << " word " << k;
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::fight_clock + 2)), c.words[3] == 0 ? 0 : UNTOUCHED) << c.n;
        std::vector<std::string> want{"fight_place_boxers()", routine_name<P>(P::Rid::draw3d_set_sprite_layers) + "(0)"};
        want.insert(want.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(log.lines, want) << "phase " << c.n;
    }
}

// The set-up's way through: the frame, step 1's stores and the placement's
// call (11), the detail limit's (3), the case table's jump (6; 4 when the
// phase is past it), each case's stores and calls, the JMP that ends every
// entry's code but phase 7's (the last, which runs on into the test) and
// phase 9's (its entry is the test; the first round's JLE in phase 2 jumps
// there too), the flag's test, the step's call and the exit's MOV SP,BP, POP
// BP, RETF. A call with a word: MOV AX,n / PUSH AX, the CALL, POP CX.
TYPED_TEST(FightSetPhase, ChargesEachWayThroughItsSteps) {
    using P = TypeParam;
    struct Case {
        uint16_t n, round;
        uint64_t cycles;
    };
    const Case cases[] = {
        {9, 0, 11 + 3 + 6 + 2 + 4 + 3},
        {10, 0, 11 + 3 + 4 + 2 + 4 + 3},
        {7, 0, 11 + 3 + 6 + (1 + 2 + 1) + 2 + 4 + 3},
        // The round's end, the two controls, both corners, the flag's 0 and
        // the JMP; no step's call after the flag's test.
        {3, 0, 11 + 3 + 6 + (2 + 4 + 4 + 2 * 5 + 1 + 1) + 2 + 3},
        // Phase 0's two steps run on into phase 1's.
        {1, 0, 11 + 3 + 6 + (1 + 4 + 4 + 3 + 1) + 2 + 4 + 3},
        {0, 0, 11 + 3 + 6 + (1 + 1) + (1 + 4 + 4 + 3 + 1) + 2 + 4 + 3},
        {4, 0, 11 + 3 + 6 + (4 + 4 + 2 + 4 + 1) + 2 + 4 + 3},
        // The streams, the round state, the two controls, the clock, the
        // halt, the round's CMP / JLE; from the second round the two
        // sequences (three words, PUSH CS and the CALL, ADD SP) and the JMP.
        {2, 1, 11 + 3 + 6 + (1 + 2 + 4 + 4 + 2 + 1 + 2) + 2 + 4 + 3},
        {2, 2, 11 + 3 + 6 + (1 + 2 + 4 + 4 + 2 + 1 + 2 + 2 * 9 + 1) + 2 + 4 + 3},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallLog log;
        m.set_ds_word(P::ds::round_counter, c.round);
        for (typename P::Rid id : {P::Rid::fight_place_boxers, P::Rid::fight_end_round, P::Rid::fight_reset_boxers,
                                   P::Rid::ctl_reset_streams, P::Rid::fight_reset_round_state})
            watch(m, log, id, "");
        for (typename P::Rid id :
             {P::Rid::draw3d_set_detail_limit, P::Rid::ctl_set_stream_step, P::Rid::ctl_set_demo, P::Rid::ctl_set_step})
            watch(m, log, id, "n");
        watch(m, log, P::Rid::fight_boxer_face_opponent, "w");
        watch(m, log, P::Rid::fight_boxer_start_sequence, "wwn");
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_set_phase, {c.n}).returned) << c.n;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << "phase " << c.n << " round " << c.round;
    }
}

// Phases 2 and 6 clear the fight clock's high word before its low word:
// when the high word is written the low word still holds its old value.
uint16_t low_at_high_write;
uint32_t low_word_at;
void note_low_word(uint32_t, uint16_t) {
    low_at_high_write = uint16_t(cpu_memory[low_word_at] | cpu_memory[low_word_at + 1] << 8);
}

TYPED_TEST(FightSetPhase, TheClockIsClearedHighWordFirst) {
    using P = TypeParam;
    for (uint16_t n : {2, 6}) {
        GameMachine<P> m;
        for (typename P::Rid id : {P::Rid::fight_place_boxers, P::Rid::ctl_reset_streams, P::Rid::fight_reset_round_state,
                                   P::Rid::fight_pause_on, P::Rid::draw3d_set_detail_limit, P::Rid::ctl_set_stream_step,
                                   P::Rid::ctl_set_demo, P::Rid::ctl_set_step, P::Rid::cam_render_view})
            m.fake(id);
        m.set_ds_dword(P::ds::fight_clock, 0x00021234);
        low_word_at = RoutineMachine::lin(P::dgroup, P::ds::fight_clock);
        low_at_high_write = 0xFFFF;
        cpu_write_watch_hook = note_low_word;
        cpu_set_write_watch(RoutineMachine::lin(P::dgroup, uint16_t(P::ds::fight_clock + 2)));
        const bool returned = m.call(P::Rid::fight_set_phase, {n}).returned;
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(returned) << n;
        EXPECT_EQ(low_at_high_write, 0x1234) << "phase " << n;
        EXPECT_EQ(m.ds_dword(P::ds::fight_clock), 0u) << n;
    }
}

// The phase is taken from its argument word for its store and again after
// the placing's and the detail's calls for the jump through the table.
TYPED_TEST(FightSetPhase, ThePhaseIsLoadedAgainAfterTheCallsForItsCase) {
    using P = TypeParam;
    constexpr uint16_t PHASE_ARG = RoutineMachine::STACK_TOP - 2;
    for (uint16_t n : {2, 9}) {
        GameMachine<P> m;
        size_t before_case = 0;
        ReadLog log;
        m.fake(P::Rid::fight_place_boxers);
        m.fake(P::Rid::draw3d_set_detail_limit).action = [&] { before_case = log.all().size(); };
        for (typename P::Rid id : {P::Rid::ctl_reset_streams, P::Rid::fight_reset_round_state, P::Rid::fight_pause_on,
                                   P::Rid::ctl_set_stream_step, P::Rid::ctl_set_demo, P::Rid::ctl_set_step,
                                   P::Rid::cam_render_view, P::Rid::fight_boxer_start_sequence})
            m.fake(id);
        ASSERT_TRUE(m.call(P::Rid::fight_set_phase, {n}).returned) << n;
        const uint32_t arg = RoutineMachine::lin(P::dgroup, PHASE_ARG);
        size_t reads = 0, after = 0;
        for (size_t k = 0; k < log.all().size(); k++) {
            reads += log.all()[k].linear == arg;
            after += k >= before_case && log.all()[k].linear == arg;
        }
        EXPECT_EQ(reads, 2u) << n;
        EXPECT_EQ(after, 1u) << n;
        EXPECT_EQ(m.ds_word(P::ds::fight_phase), n);
    }
}

TYPED_TEST(FightSetPhase, TheFirstRoundStartsNoWalkOut) {
    using P = TypeParam;
    for (uint16_t round : {1, 0x8000}) {
        GameMachine<P> m;
        CallLog log;
        for (typename P::Rid id :
             {P::Rid::fight_place_boxers, P::Rid::ctl_reset_streams, P::Rid::fight_reset_round_state})
            watch(m, log, id, "");
        for (typename P::Rid id : {P::Rid::draw3d_set_detail_limit, P::Rid::ctl_set_stream_step, P::Rid::ctl_set_demo,
                            P::Rid::ctl_set_step})
            watch(m, log, id, "n");
        watch(m, log, P::Rid::fight_boxer_start_sequence, "wwn");
        m.set_ds_word(P::ds::round_counter, round);
        ASSERT_TRUE(m.call(P::Rid::fight_set_phase, {2}).returned);
        EXPECT_EQ(
            log.count("fight_boxer_start_sequence(" + hex4(PLAYER<P>) + "," + hex4(P::ds::round_start_moves) + ",3)"),
            0u)
            << round;
    }
}

// The placement with the frame load, the recovery, the palette and the measure faked.
template <class P>
struct Place {
    GameMachine<P> m;
    CallLog log;
    explicit Place(uint16_t phase, uint16_t round = 1) {
        watch(m, log, P::Rid::fight_boxer_load_frame, "w");
        watch(m, log, P::Rid::fight_boxer_recover, "w");
        watch(m, log, P::Rid::draw3d_select_palette_set, "");
        watch(m, log, P::Rid::fight_measure_distance, "");
        m.set_ds_word(P::ds::fight_phase, phase);
        m.set_ds_word(P::ds::round_counter, round);
        for (int i = 0; i < 2; i++) {
            const uint16_t prof = uint16_t(P::ds::profiles + 102 * i);
            for (int w = 0; w < 102; w += 2) m.set_ds_word(uint16_t(prof + w), uint16_t(0x100 * i + w));
            m.set_ds_word(uint16_t(prof + 0x0E), i ? 0x2000 : 0x4000);
            m.set_ds_word(uint16_t(prof + 0x2A), uint16_t(i));
            for (int c = 0; c < 3; c++) {
                m.set_ds_word(uint16_t(P::ds::start_positions + 6 * i + 2 * c), uint16_t(100 * i + c + 1));
                m.set_ds_word(uint16_t(P::ds::phase_positions + 6 * i + 2 * c), uint16_t(500 * i + c + 7));
            }
            const uint16_t r = uint16_t(PLAYER<P> + 244 * i);
            m.set_ds_word(uint16_t(r + 0x04), 0x77);
            m.set_ds_word(uint16_t(r + 0x4A), 0x1234);
            m.set_ds_word(uint16_t(r + 0x16), 9);
            m.set_ds_word(uint16_t(r + 0x5C), 1);
            m.set_ds_word(uint16_t(r + 0x84), 5);
        }
    }
    void run() { ASSERT_TRUE(m.call(P::Rid::fight_place_boxers).returned); }
};

TYPED_TEST(FightPlaceBoxers, PutsBothBoxersIntoThePhasesStartingState) {
    using P = TypeParam;
    struct Case {
        uint16_t phase, round;
        uint16_t anim, posture, punch_phase;
        bool at_phase_position;
        size_t recoveries;
        bool measured;
    };
    const Case cases[] = {
        {0, 1, P::ds::arena_entries, 1, 2, true, 1, false},   {1, 1, P::ds::presentation_anim, 10, 2, true, 1, false},
        {2, 1, P::ds::arena_entries, 1, 2, false, 51, true},  {2, 2, P::ds::walk_in_anim, 2, 2, false, 51, true},
        {4, 1, P::ds::walk_in_anim, 2, 0, false, 1, true},   {5, 1, P::ds::arena_entries, 1, 2, true, 1, true},
        {7, 1, P::ds::arena_entries, 1, 2, false, 1, true},   {9, 1, 0x1234, 9, 2, false, 1, true},
    };
    // Past the opponent's record, where a sixth slot's free flag would lie.
    constexpr uint16_t PAST = uint16_t(OPPONENT<P> + 0x8C + 20 * 5 + 0x12);
    for (const Case& c : cases) {
        Place<P> p(c.phase, c.round);
        p.m.poke(P::dgroup, PAST, {0xA5});
        std::vector<size_t> at;
        EntryCharge charge;
        fight_test::watch_products(p.m, p.log, &charge, &at);
        CallStretches stretches(p.log);
        p.run();
        // Each record's step: the contact word's store, the speed's PUSH, the
        // constant's MOV and PUSH and the CALL before it; ADD SP, the three
        // stores and the position's index after.
        EXPECT_EQ(fight_test::around_products(charge, at),
                  (std::vector<std::pair<uint64_t, uint64_t>>{{5, 7}, {5, 7}})) << c.phase;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << c.phase;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.phase;
        EXPECT_EQ(p.m.byte(P::dgroup, PAST), 0xA5) << "only the five slots are freed";
        for (int i = 0; i < 2; i++) {
            const uint16_t r = uint16_t(PLAYER<P> + 244 * i);
            const uint16_t table = c.at_phase_position ? P::ds::phase_positions : P::ds::start_positions;
            EXPECT_EQ(p.m.ds_word(r), uint16_t(P::ds::profiles + 102 * i));
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x02)), uint16_t(P::ds::boxer_styles + 102 * i));
            EXPECT_EQ(p.m.ds_word(uint16_t(P::ds::boxer_styles + 102 * i + 0x30)), uint16_t(0x100 * i + 0x30));
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x06)), p.m.ds_word(uint16_t(table + 6 * i))) << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x0A)), p.m.ds_word(uint16_t(table + 6 * i + 4))) << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x4A)), c.anim) << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x16)), c.posture) << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x74)), c.punch_phase) << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x50)), i ? 20 : 40);  // geo_fixmul(40, speed)
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x58)), i ? 20 : 40);
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x72)), uint16_t(i));
            EXPECT_EQ(p.m.ds_word(uint16_t(P::ds::player_head_mirrored + 2 * i)), uint16_t(i));
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x1A)), 300);
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x1C)), 105);
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x88)), 0x600);
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x5C)), 0);
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x84)), 0);
            for (int k = 0; k < 5; k++) EXPECT_EQ(p.m.byte(P::dgroup, uint16_t(r + 0x8C + 20 * k + 0x12)), 1);
            EXPECT_EQ(p.log.count("fight_boxer_recover(" + hex4(i ? OPPONENT<P> : PLAYER<P>) + ")"), c.recoveries)
                << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x04)), c.measured ? 0x77 : 0xFF00) << c.phase;
        }
        EXPECT_EQ(p.log.count("fight_measure_distance()"), c.measured ? 1u : 0u) << c.phase;
    }
}

// Phase 3 charges its frame, the two stores, the phase's test and the
// exit's four; phase 0 each record's pointers, the profile's copy, the
// product's call, the stores, both placements, the case table's jump, the
// calls and the slots, and after both the phase's test, the headings'
// stores and the exit. The recovery loops poll where they jump back: 49
// times for each boxer in phase 2, once between the boxers.
TYPED_TEST(FightPlaceBoxers, ChargesEachWayAndPollsOnlyWhereItJumpsBack) {
    using P = TypeParam;
    struct Case {
        uint16_t phase;
        uint64_t cycles;  // 0: not pinned
        size_t polls;
    } cases[] = {{3, 8 + 4, 0}, {0, 9 + 2 * (68 + 13 + 1 + 5 + 8 + 1 + 6 + 13 + 15 + 11 + 4) + 4 + 4, 1}, {2, 0, 2 * 49 + 1}};
    for (const Case& c : cases) {
        Place<P> p(c.phase);
        fight_test::watch_products(p.m, p.log);
        PollTrail trail(p.m.traces);
        const uint64_t before = cpu_cycles;
        p.run();
        if (c.cycles) {
            EXPECT_EQ(cpu_cycles - before, c.cycles) << c.phase;
        }
        EXPECT_EQ(trail.polls.size(), c.polls) << c.phase;
    }
    // The last two blocks: the tests and the headings' stores (phase 0 or
    // 1) or PUSH CS and the CALL, then the exit.
    for (const auto& [phase, tests] : {std::pair<uint16_t, uint64_t>{0, 2}, {1, 4}, {4, 4}}) {
        Place<P> p(phase);
        fight_test::watch_products(p.m, p.log);
        EntryCharge charge;
        p.run();
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), 3u);
        EXPECT_EQ(std::vector<uint64_t>(all.end() - 3, all.end()), (std::vector<uint64_t>{tests, 2, 4})) << phase;
    }
}

// The start position is stored once; only phases 0, 1, 5 and 8 then move
// the boxer to its phase position. Phase 4 clears the punch phase before it
// sets the animation.
// From the speed's product to the frame's load, by the phase's entry: the
// ADD SP and the three stores (4), the position's index (3) and copy (6),
// the punch phase's 2 (1), the table's jump (5), the entry's code (a
// position copied, 6; each store, 1; the round's CMP / JLE, 2) with its JMP
// to the load where it has one (not phases 6 and 7, whose code runs on into
// it, nor phase 2's first round, whose JLE goes there), and PUSH SI, PUSH
// CS, CALL (3).
TYPED_TEST(FightPlaceBoxers, EachPhasesEntryChargesItsWayToTheFramesLoad) {
    using P = TypeParam;
    struct Case {
        uint16_t phase, round;
        uint64_t entry;
    };
    for (const Case& c : {Case{0, 1, 6 + 2 + 1}, Case{5, 1, 6 + 2 + 1}, Case{1, 1, 6 + 2 + 1}, Case{2, 1, 2 + 2},
                          Case{2, 2, 2 + 2 + 1}, Case{4, 1, 1 + 2 + 1}, Case{6, 1, 2}, Case{7, 1, 2}, Case{9, 1, 0}}) {
        Place<P> p(c.phase, c.round);
        uint64_t product = 0, load = 0;
        watch(p.m, p.log, P::Rid::geo_fixmul, "ww", [&product] {
            if (product == 0) product = cpu_cycles;
            cpu_regs.AX = cpu_regs.DX = 0x10;
        });
        watch(p.m, p.log, P::Rid::fight_boxer_load_frame, "w", [&load] {
            if (load == 0) load = cpu_cycles;
        });
        p.run();
        EXPECT_EQ(load - product, 4 + 3 + 6 + 1 + 5 + c.entry + 3) << "phase " << c.phase << " round " << c.round;
    }
}

TYPED_TEST(FightPlaceBoxers, TheStartPositionIsStoredOnceAndPhase4ClearsThePunchPhaseFirst) {
    using P = TypeParam;
    const uint32_t x = RoutineMachine::lin(P::dgroup, PLAYER<P> + 0x06);
    for (const auto& [phase, writes] : {std::pair<uint16_t, size_t>{0, 2}, {1, 2}, {2, 1}, {4, 1}, {6, 1}, {7, 1}, {9, 1}}) {
        Place<P> p(phase);
        const std::vector<uint16_t> seen = words_seen_at_writes(x, x, [&] { p.run(); });
        EXPECT_EQ(seen.size(), writes) << phase;
    }
    Place<P> p(4);
    const std::vector<uint16_t> punch_phase = words_seen_at_writes(
        RoutineMachine::lin(P::dgroup, PLAYER<P> + 0x4A), RoutineMachine::lin(P::dgroup, PLAYER<P> + 0x74), [&] { p.run(); });
    EXPECT_EQ(punch_phase, std::vector<uint16_t>{0});
}

TYPED_TEST(FightPlaceBoxers, Phase3ChangesOnlyTheMotionWords) {
    using P = TypeParam;
    Place<P> p(3);
    p.run();
    EXPECT_TRUE(p.log.lines.empty());
    EXPECT_EQ(p.m.ds_word(PLAYER<P> + 0x84), 0);
    EXPECT_EQ(p.m.ds_word(OPPONENT<P> + 0x84), 0);
    EXPECT_EQ(p.m.ds_word(PLAYER<P>), 0);
    EXPECT_EQ(p.m.ds_word(PLAYER<P> + 0x4A), 0x1234);
    EXPECT_EQ(p.m.ds_word(PLAYER<P> + 0x04), 0x77);
}

// The phase word is read at each test of it: once at the phase-3 test,
// twice per boxer (the choice of the entry and the phase-2 test after the
// frame's load), then at the 0 test and, for any other, at the 1 test.
TYPED_TEST(FightPlaceBoxers, ThePhaseIsReadAtEachOfItsTests) {
    using P = TypeParam;
    for (auto [phase, reads] : {std::pair<uint16_t, size_t>{3, 1}, {0, 6}, {1, 7}, {2, 7}, {9, 7}}) {
        Place<P> p(phase);
        ReadLog log;
        p.run();
        const uint32_t at = cpu_linear(P::dgroup, P::ds::fight_phase);
        EXPECT_EQ(log.within(at, at + 1).size(), reads) << phase;
    }
}

TYPED_TEST(FightInit, BringsTheHeightsWithin700hOfEachOther) {
    using P = TypeParam;
    struct Case {
        uint16_t x0, x1, want0, want1;
    };
    const Case cases[] = {
        {0x4000, 0x4700, 0x4000, 0x4700}, {0x4000, 0x4800, 0x4080, 0x4780}, {0x4800, 0x4000, 0x4780, 0x4080},
        {0x8000, 0x0000, 0x8000, 0x0000}, {0x4000, 0x4C00, 0x4280, 0x4980}, {0x9000, 0x8000, 0x0B80, 0x0480},
        {0x7000, 0x9800, 0x0080, 0x0780},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallLog log;
        watch(m, log, P::Rid::fight_reset_boxers, "");
        watch(m, log, P::Rid::fight_set_phase, "n", [&m] { m.set_ds_dword(P::ds::fight_clock, 0x12345); });
        m.set_ds_word(uint16_t(P::ds::profiles + 0x16), c.x0);
        m.set_ds_word(uint16_t(P::ds::profiles + 102 + 0x16), c.x1);
        m.set_ds_word(P::ds::round_counter, 4);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::fight_init).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::profiles + 0x16)), c.want0) << std::hex << c.x0 << " " << c.x1;
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::profiles + 102 + 0x16)), c.want1) << std::hex << c.x0 << " " << c.x1;
        EXPECT_EQ(log.lines, (std::vector<std::string>{"fight_reset_boxers()", "fight_set_phase(0)"}));
        EXPECT_EQ(m.ds_word(P::ds::round_counter), 0);
        EXPECT_EQ(m.ds_dword(P::ds::fight_clock), 0u);
    }
}

// Between the two calls: the count's store, XOR AX,AX, PUSH AX, PUSH CS,
// CALL.
TYPED_TEST(FightInit, ThePhasesCallIsChargedItsStoreAndPush) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    std::vector<uint64_t> at;
    watch(m, log, P::Rid::fight_reset_boxers, "", [&at] { at.push_back(cpu_cycles); });
    watch(m, log, P::Rid::fight_set_phase, "n", [&at] { at.push_back(cpu_cycles); });
    ASSERT_TRUE(m.call(P::Rid::fight_init).returned);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1] - at[0], 5u);
}

// The heights' way: the frame and the first call (4), the count and the
// phase's call (5), POP CX, the difference, its magnitude and the compare
// (10), for a pair too far apart the sum, the sign's test, the two LEAs and
// stores and a JMP over the other order where d > 0, and the clock's two
// stores with POP BP and RETF (4).
TYPED_TEST(FightInit, ChargesItsFrameTheHeightsByPathAndItsExit) {
    using P = TypeParam;
    const std::tuple<uint16_t, uint16_t, uint64_t> cases[] = {
        {0x4000, 0x4700, 4 + 5 + 10 + 4}, {0x4800, 0x4000, 4 + 5 + 10 + 10 + 4}, {0x4000, 0x4800, 4 + 5 + 10 + 9 + 4}};
    for (const auto& [x0, x1, cycles] : cases) {
        GameMachine<P> m;
        CallLog log;
        watch(m, log, P::Rid::fight_reset_boxers, "");
        watch(m, log, P::Rid::fight_set_phase, "n");
        m.set_ds_word(uint16_t(P::ds::profiles + 0x16), x0);
        m.set_ds_word(uint16_t(P::ds::profiles + 102 + 0x16), x1);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_init).returned);
        EXPECT_EQ(cpu_cycles - before, cycles) << std::hex << x0 << " " << x1;
    }
}

// The records' loop tests its index after each record: one jump back, one poll.
TYPED_TEST(FightStartRound, PollsOnlyOnItsOneJumpBack) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    watch(m, log, P::Rid::fight_set_phase, "n");
    PollTrail trail(m.traces, [&m] { return long(m.ds_word(uint16_t(P::ds::player_stats + 116))); });
    m.set_ds_word(uint16_t(P::ds::player_stats + 116), 9);
    ASSERT_TRUE(m.call(P::Rid::fight_start_round).returned);
    ASSERT_EQ(trail.polls.size(), 1u);
    EXPECT_EQ(trail.polls[0].seen, 9) << "between the records, the second not yet cleared";
}

// The round's start fills its 78 bytes (77 and the pad): the phase's call
// returns 12h bytes in, each record's pass starts at the loop head 18h in,
// where the JL back polls, and the last pass falls into the exit 49h in.
TYPED_TEST(FightStartRound, ItsCallAndLoopStandWhereItsBytesPutThem) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::fight_start_round).off;
    std::vector<uint16_t> returns;
    m.fake(P::Rid::fight_set_phase).action = [&m, &returns, entry] {
        returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
    };
    BlockStamps blocks;
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(P::Rid::fight_start_round).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x4E);
    std::vector<uint16_t> polls;
    for (const auto& p : trail.polls) polls.push_back(uint16_t(p.target - entry));
    EXPECT_EQ(returns, std::vector<uint16_t>{0x12});
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x12, 0x18, 0x18, 0x49}));
    EXPECT_EQ(polls, std::vector<uint16_t>{0x18});
}

// Each pass takes the index from its frame word for the record's place, its
// INC in place and the loop's CMP: three reads a pass.
TYPED_TEST(FightStartRound, EachPassReadsTheIndexAtEachStep) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::fight_set_phase);
    constexpr uint16_t INDEX = RoutineMachine::STACK_TOP - 4 - 4;  // [BP-2] below the return and BP
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_start_round).returned);
        got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0), {{INDEX, 'i'}});
    }
    EXPECT_EQ(got, "iiiiii");
}

TYPED_TEST(FightStartRound, CountsTheRoundAndClearsOnlyTheRoundsStatistics) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    uint16_t seen_round = 0;
    watch(m, log, P::Rid::fight_set_phase, "n", [&] { seen_round = m.ds_word(P::ds::round_counter); });
    for (int i = 0; i < 2; i++)
        for (int w = 0; w < 116; w += 2) m.set_ds_word(uint16_t(P::ds::player_stats + 116 * i + w), 9);
    m.set_ds_word(P::ds::round_counter, 0x7FFF);
    constexpr uint16_t INDEX = RoutineMachine::STACK_TOP - 4 - 4;  // [BP-2] below the return and BP
    m.poke_word(cpu_regs.SS, INDEX, 0xEEEE);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::fight_start_round).returned);
    // 78 bytes: the frame, the count and the phase's call with PUSH CS (8),
    // POP CX and the index's 0 (2), each boxer's record, five stores and the
    // loop's test (12), MOV SP,BP, POP BP, RETF. The index is the frame's word.
    EXPECT_EQ(cpu_cycles - before, 8u + 2u + 2u * 12u + 3u);
    EXPECT_EQ(m.word(cpu_regs.SS, INDEX), 2);
    EXPECT_EQ(seen_round, 0x8000);
    EXPECT_EQ(log.lines, std::vector<std::string>{"fight_set_phase(2)"});
    for (int i = 0; i < 2; i++) {
        const uint16_t s = uint16_t(P::ds::player_stats + 116 * i);
        for (uint16_t f : {0x00, 0x02, 0x04, 0x0A, 0x6E}) EXPECT_EQ(m.ds_word(uint16_t(s + f)), 0) << f;
        for (uint16_t f : {0x06, 0x08, 0x70, 0x72}) EXPECT_EQ(m.ds_word(uint16_t(s + f)), 9) << f;
    }
}

}  // namespace
