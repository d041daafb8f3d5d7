// The fight phases: each phase's set-up (the words it writes and the
// routines it calls, in order), the boxers' placement for a phase, and the
// start of a fight (with the heights brought together) and of a round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
constexpr uint16_t PLAYER = 0xBA12, OPPONENT = 0xBB06;
// Preset in the watched words, so that a word the phase leaves alone can be told from one it
// clears or sets.
constexpr uint16_t UNTOUCHED = 0x5555;

// Words of the phase set-up, in this order: phase_still, facing_off,
// count_hold_off, fight_clock (low), action_halted, halt_word,
// countdown_active, round_counter, replay_flag.
constexpr uint16_t WORDS[9] = {0x9754, 0x88D8, 0xCD30, 0xCF02, 0xCF0A, 0xCF0C, 0xCF0E, 0x9302, 0xC89C};
constexpr uint16_t U = UNTOUCHED;

// One phase's expected outcome: words follows the order of WORDS, with U for a word left alone.
// The round counter is preset to 2 and no phase changes it, hence the 2 in that column of each
// row.
struct PhaseCase {
    uint16_t n;
    uint16_t words[9];
    std::vector<std::string> calls;  // after the placement and the detail limit
};

TEST(FightSetPhase, SetsEachPhaseUp) {
    const std::vector<std::string> end{"ctl_set_step(10)"};
    // Takes its list by value, so shared lists such as screens can be extended without being
    // changed. Phase 3 is the only case that does not end with ctl_set_step(10).
    auto with_end = [&](std::vector<std::string> v) {
        v.insert(v.end(), end.begin(), end.end());
        return v;
    };
    const std::vector<std::string> phase1{"ctl_set_stream_step(0)", "ctl_set_demo(1)"};
    const std::vector<std::string> screens{"ctl_set_demo(1)", "ctl_set_stream_step(0)", "ctl_reset_streams()",
                                           "fight_release_clock()"};
    // Phase 0 makes phase 1's calls after resetting the streams; in the words it differs only by
    // also clearing halt_word.
    std::vector<std::string> phase0{"ctl_reset_streams()"};
    phase0.insert(phase0.end(), phase1.begin(), phase1.end());
    const PhaseCase cases[] = {
        {0, {1, 1, 0, U, 0, 0, 0, 2, U}, with_end(phase0)},
        {1, {1, 1, 0, U, 0, U, 0, 2, U}, with_end(phase1)},
        {2, {0, 0, 0, 0, 0, U, U, 2, U},
         with_end({"ctl_reset_streams()", "fight_reset_round_state()", "ctl_set_stream_step(1)", "ctl_set_demo(0)",
                   "fight_boxer_start_sequence(BA12,5B08,3)", "fight_boxer_start_sequence(BB06,5B08,3)"})},
        {3, {0, 0, 0, U, U, U, U, 2, U},
         {"fight_end_round()", "ctl_set_demo(1)", "ctl_set_stream_step(0)", "fight_boxer_go_to_mark(BA12)",
          "fight_boxer_go_to_mark(BB06)"}},
        {4, {0, 0, 0, U, 1, U, 0, 2, U},
         with_end({"ctl_set_demo(1)", "ctl_set_stream_step(0)", "draw3d_set_sprite_layers(1)"})},
        {5, {1, 0, 0, U, 0, 0, U, 0, 0}, with_end(screens)},
        {6, {0, 0, 1, 0, 0, U, 0, 0, U},
         with_end({"cam_render_view(1)", "cam_render_view(0)", "ctl_reset_streams()", "ctl_set_demo(1)",
                   "ctl_set_stream_step(0)", "fight_release_clock()"})},
        {7, {1, 0, 0, U, U, U, 0, 2, U}, with_end({"fight_reset_boxers()"})},
        {8, {1, 0, 0, U, 0, 0, U, 0, 0}, with_end(screens)},
        {9, {0, 0, 0, U, U, U, U, 2, U}, end},
        {10, {0, 0, 0, U, U, U, U, 2, U}, end},
        {0xFFFF, {0, 0, 0, U, U, U, U, 2, U}, end},
    };
    for (const PhaseCase& c : cases) {
        M m;
        CallLog log;
        for (Vga::Rid id : {Vga::Rid::fight_place_boxers, Vga::Rid::ctl_reset_streams, Vga::Rid::fight_reset_round_state,
                            Vga::Rid::fight_end_round, Vga::Rid::fight_pause_on, Vga::Rid::fight_reset_boxers})
            watch(m, log, id, "");
        for (Vga::Rid id : {Vga::Rid::draw3d_set_detail_limit, Vga::Rid::ctl_set_stream_step, Vga::Rid::ctl_set_demo,
                            Vga::Rid::ctl_set_step, Vga::Rid::cam_render_view})
            watch(m, log, id, "n");
        watch(m, log, Vga::Rid::fight_boxer_start_sequence, "wwn");
        watch(m, log, Vga::Rid::fight_boxer_face_opponent, "w");
        for (uint16_t w : WORDS) m.set_ds_word(w, UNTOUCHED);
        // Must follow the fill, which also covers 9302h. Phase 2 starts its two sequences only
        // after the first round, so a 1 here would make that case fail.
        m.set_ds_word(0x9302, 2);  // the second round
        m.set_ds_word(0xCF04, UNTOUCHED);
        ASSERT_TRUE(m.call(Vga::Rid::fight_set_phase, {c.n}).returned) << c.n;
        // The number is stored as given, even FFFFh, for which only the common steps are expected.
        EXPECT_EQ(m.ds_word(0xB100), c.n);
        for (int k = 0; k < 9; k++) EXPECT_EQ(m.ds_word(WORDS[k]), c.words[k]) << "phase " << c.n << " word " << k;
        // The clock is a doubleword with its low half in WORDS. Phases 2 and 6 clear it, and both
        // halves must go together.
        EXPECT_EQ(m.ds_word(0xCF04), c.words[3] == 0 ? 0 : UNTOUCHED) << c.n;
        // These two calls open each phase's log. Comparing the whole log checks the order and
        // rules out additional watched calls.
        std::vector<std::string> want{"fight_place_boxers()", "draw3d_set_sprite_layers(0)"};
        want.insert(want.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(log.lines, want) << "phase " << c.n;
    }
}

TEST(FightSetPhase, TheFirstRoundStartsNoWalkOut) {
    // The round is compared as a signed word: 8000h is -32768, below 2, so it counts as a first
    // round. fight_start_round can reach that value by counting on from 7FFFh.
    for (uint16_t round : {1, 0x8000}) {
        M m;
        CallLog log;
        for (Vga::Rid id : {Vga::Rid::fight_place_boxers, Vga::Rid::ctl_reset_streams, Vga::Rid::fight_reset_round_state})
            watch(m, log, id, "");
        for (Vga::Rid id : {Vga::Rid::draw3d_set_detail_limit, Vga::Rid::ctl_set_stream_step, Vga::Rid::ctl_set_demo,
                            Vga::Rid::ctl_set_step})
            watch(m, log, id, "n");
        watch(m, log, Vga::Rid::fight_boxer_start_sequence, "wwn");
        m.set_ds_word(0x9302, round);
        ASSERT_TRUE(m.call(Vga::Rid::fight_set_phase, {2}).returned);
        EXPECT_EQ(log.count("fight_boxer_start_sequence(BA12,5B08,3)"), 0u) << round;
    }
}

// The placement with the frame load, the recovery, the palette and the measure faked.
struct Place {
    M m;
    CallLog log;
    // Fills the machine with recognizable values but does not run the placement, so run() must be
    // called before anything is checked.
    explicit Place(uint16_t phase, uint16_t round = 1) {
        watch(m, log, Vga::Rid::fight_boxer_load_frame, "w");
        watch(m, log, Vga::Rid::fight_boxer_recover, "w");
        watch(m, log, Vga::Rid::draw3d_select_palette_set, "");
        watch(m, log, Vga::Rid::fight_measure_distance, "");
        m.set_ds_word(0xB100, phase);
        m.set_ds_word(0x9302, round);
        for (int i = 0; i < 2; i++) {
            const uint16_t prof = uint16_t(0x5E0C + 102 * i);
            // Each profile word holds its own offset, plus 100h for the second boxer, so a copied
            // word tells where it came from. The two fields set next must come after this fill:
            // +0Eh is the speed, 1.0 and 0.5, and +2Ah differs between the boxers.
            for (int w = 0; w < 102; w += 2) m.set_ds_word(uint16_t(prof + w), uint16_t(0x100 * i + w));
            m.set_ds_word(uint16_t(prof + 0x0E), i ? 0x2000 : 0x4000);
            m.set_ds_word(uint16_t(prof + 0x2A), uint16_t(i));
            for (int c = 0; c < 3; c++) {
                // The two position tables share no value (1 to 3 and 101 to 103 here, 7 to 9 and
                // 507 to 509 at 5EE8h), so the result shows which one was read.
                m.set_ds_word(uint16_t(0x5AAC + 6 * i + 2 * c), uint16_t(100 * i + c + 1));
                m.set_ds_word(uint16_t(0x5EE8 + 6 * i + 2 * c), uint16_t(500 * i + c + 7));
            }
            const uint16_t r = uint16_t(PLAYER + 244 * i);
            // Leftovers from an earlier state, so the test can tell fields that the placement
            // resets from those it keeps. The records are 244 bytes apart: BA12h + F4h = BB06h.
            m.set_ds_word(uint16_t(r + 0x04), 0x77);
            m.set_ds_word(uint16_t(r + 0x4A), 0x1234);
            m.set_ds_word(uint16_t(r + 0x16), 9);
            m.set_ds_word(uint16_t(r + 0x5C), 1);
            m.set_ds_word(uint16_t(r + 0x84), 5);
        }
    }
    void run() { ASSERT_TRUE(m.call(Vga::Rid::fight_place_boxers).returned); }
};

TEST(FightPlaceBoxers, PutsBothBoxersIntoThePhasesStartingState) {
    struct Case {
        uint16_t phase, round;
        uint16_t anim, posture, punch_phase;
        bool at_phase_position;
        size_t recoveries;
        bool measured;
    };
    // Phases 0, 1 and 5 take their positions from 5EE8h, the others from 5AACh. Only phase 2 looks
    // different by round and recovers each boxer 51 times instead of once. Phase 4 alone gives
    // punch phase 0, and phase 9 keeps the old animation and posture.
    const Case cases[] = {
        {0, 1, 0x556E, 1, 2, true, 1, false},   {1, 1, 0x57AE, 10, 2, true, 1, false},
        {2, 1, 0x556E, 1, 2, false, 51, true},  {2, 2, 0x562E, 2, 2, false, 51, true},
        {4, 1, 0x562E, 2, 0, false, 1, true},   {5, 1, 0x556E, 1, 2, true, 1, true},
        {7, 1, 0x556E, 1, 2, false, 1, true},   {9, 1, 0x1234, 9, 2, false, 1, true},
    };
    for (const Case& c : cases) {
        Place p(c.phase, c.round);
        p.run();
        for (int i = 0; i < 2; i++) {
            const uint16_t r = uint16_t(PLAYER + 244 * i);
            const uint16_t table = c.at_phase_position ? 0x5EE8 : 0x5AAC;
            EXPECT_EQ(p.m.ds_word(r), uint16_t(0x5E0C + 102 * i));
            // Record word +02h points to the boxer's working profile at A7AAh or 102 bytes on, and
            // the word at +30h shows that the base profile was copied there: 30h for the first
            // boxer, 130h for the second.
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x02)), uint16_t(0xA7AA + 102 * i));
            EXPECT_EQ(p.m.ds_word(uint16_t(0xA7AA + 102 * i + 0x30)), uint16_t(0x100 * i + 0x30));
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x06)), p.m.ds_word(uint16_t(table + 6 * i))) << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x0A)), p.m.ds_word(uint16_t(table + 6 * i + 4))) << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x4A)), c.anim) << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x16)), c.posture) << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x74)), c.punch_phase) << c.phase;
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x50)), i ? 20 : 40);  // geo_fixmul(40, speed)
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x58)), i ? 20 : 40);
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x72)), uint16_t(i));
            EXPECT_EQ(p.m.ds_word(uint16_t(0xAEC4 + 2 * i)), uint16_t(i));
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x1A)), 300);
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x1C)), 105);
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x88)), 0x600);
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x5C)), 0);
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x84)), 0);
            // All five slots must end up free, the state in which they add nothing to the joints.
            for (int k = 0; k < 5; k++) EXPECT_EQ(p.m.byte(Vga::dgroup, uint16_t(r + 0x8C + 20 * k + 0x12)), 1);
            EXPECT_EQ(p.log.count("fight_boxer_recover(" + std::string(i ? "BB06" : "BA12") + ")"), c.recoveries)
                << c.phase;
            // Phases 0 and 1 write FF00h themselves and skip the measuring. In the others the
            // distance is left to fight_measure_distance, which is faked here, so the old 77h
            // remains.
            EXPECT_EQ(p.m.ds_word(uint16_t(r + 0x04)), c.measured ? 0x77 : 0xFF00) << c.phase;
        }
        EXPECT_EQ(p.log.count("fight_measure_distance()"), c.measured ? 1u : 0u) << c.phase;
    }
}

TEST(FightPlaceBoxers, Phase3ChangesOnlyTheMotionWords) {
    Place p(3);
    p.run();
    EXPECT_TRUE(p.log.lines.empty());
    EXPECT_EQ(p.m.ds_word(PLAYER + 0x84), 0);
    EXPECT_EQ(p.m.ds_word(OPPONENT + 0x84), 0);
    // The profile pointer was never preset, so 0 means that phase 3 does not link the profiles;
    // the animation and the distance keep their old values as well.
    EXPECT_EQ(p.m.ds_word(PLAYER), 0);
    EXPECT_EQ(p.m.ds_word(PLAYER + 0x4A), 0x1234);
    EXPECT_EQ(p.m.ds_word(PLAYER + 0x04), 0x77);
}

TEST(FightInit, BringsTheHeightsWithin700hOfEachOther) {
    struct Case {
        uint16_t x0, x1, want0, want1;
    };
    // The part of the difference above 700h is shared equally: 4000h and 4800h differ by 800h, so
    // each moves 80h, to 4080h and 4780h. Exactly 700h changes nothing, nor does a difference of
    // 8000h, which stays negative as a signed word. Adjusted values lose bit 15: 9000h - 480h =
    // 8B80h is stored as 0B80h.
    const Case cases[] = {
        {0x4000, 0x4700, 0x4000, 0x4700}, {0x4000, 0x4800, 0x4080, 0x4780}, {0x4800, 0x4000, 0x4780, 0x4080},
        {0x8000, 0x0000, 0x8000, 0x0000}, {0x4000, 0x4C00, 0x4280, 0x4980}, {0x9000, 0x8000, 0x0B80, 0x0480},
        {0x7000, 0x9800, 0x0080, 0x0780},
    };
    for (const Case& c : cases) {
        M m;
        CallLog log;
        watch(m, log, Vga::Rid::fight_reset_boxers, "");
        // The fake leaves a nonzero clock behind, so the final 0 proves that fight_init clears the
        // clock after fight_set_phase and does not count on the phase to do it.
        watch(m, log, Vga::Rid::fight_set_phase, "n", [&m] { m.set_ds_dword(0xCF02, 0x12345); });
        // Offset +16h of the two base profiles, the y factor that scales the joints; 700h is about
        // 0.11 in that 2.14 format.
        m.set_ds_word(0x5E22, c.x0);
        m.set_ds_word(0x5E88, c.x1);
        m.set_ds_word(0x9302, 4);
        ASSERT_TRUE(m.call(Vga::Rid::fight_init).returned);
        EXPECT_EQ(m.ds_word(0x5E22), c.want0) << std::hex << c.x0 << " " << c.x1;
        EXPECT_EQ(m.ds_word(0x5E88), c.want1) << std::hex << c.x0 << " " << c.x1;
        EXPECT_EQ(log.lines, (std::vector<std::string>{"fight_reset_boxers()", "fight_set_phase(0)"}));
        EXPECT_EQ(m.ds_word(0x9302), 0);
        EXPECT_EQ(m.ds_dword(0xCF02), 0u);
    }
}

TEST(FightStartRound, CountsTheRoundAndClearsOnlyTheRoundsStatistics) {
    M m;
    CallLog log;
    uint16_t seen_round = 0;
    // Reads the counter from inside the call: the round must already be counted when phase 2 is
    // set up, because that phase decides by it whether to start the boxers' sequences.
    watch(m, log, Vga::Rid::fight_set_phase, "n", [&] { seen_round = m.ds_word(0x9302); });
    for (int i = 0; i < 2; i++)
        for (int w = 0; w < 116; w += 2) m.set_ds_word(uint16_t(0xA488 + 116 * i + w), 9);
    // The count has no upper limit: 7FFFh goes on to 8000h, negative as a signed word.
    m.set_ds_word(0x9302, 0x7FFF);
    ASSERT_TRUE(m.call(Vga::Rid::fight_start_round).returned);
    EXPECT_EQ(seen_round, 0x8000);
    EXPECT_EQ(log.lines, std::vector<std::string>{"fight_set_phase(2)"});
    for (int i = 0; i < 2; i++) {
        const uint16_t s = uint16_t(0xA488 + 116 * i);
        // The knockdowns at +0Ah are among the cleared fields, so the halt on the third knockdown
        // counts within one round. The words at +70h and +72h, the result and the count-out,
        // outlast the round start.
        for (uint16_t f : {0x00, 0x02, 0x04, 0x0A, 0x6E}) EXPECT_EQ(m.ds_word(uint16_t(s + f)), 0) << f;
        for (uint16_t f : {0x06, 0x08, 0x70, 0x72}) EXPECT_EQ(m.ds_word(uint16_t(s + f)), 9) << f;
    }
}

}  // namespace
