// The boxer views' sides: the computer test and control label, the preview
// pose (copies, scale words, the model cache), roster and career boxers put
// on a side with the selection's wrap-around, the roster weights drawn
// within side 0's class, and the text shown when there is no career boxer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/kit/testing/return_words.h"
#include "game/kit/testing/stretch_clock.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/saved_si_di.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerView, Vga, Ega, Cga, Tandy);

// A word as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

constexpr uint16_t ROSTER = 0x5000, CAREER = 0x6000, SRC = 0x7000;  // the test's own places: segments

// A profile whose byte i is seed + i, with the given height, weight byte, model and colours.
template <class P>
void put_profile(GameMachine<P>& m, uint16_t seg, uint16_t off, uint8_t seed, uint8_t h, uint8_t w, uint8_t model,
                 uint8_t colours) {
    for (uint16_t i = 0; i < 136; i++) m.poke(seg, uint16_t(off + i), {uint8_t(seed + i)});
    m.poke(seg, uint16_t(off + 25), {h, w, model, colours});
}

// The speed factor of the profile's fight block (+48) one the game plays (the
// editor's highest): a career entry put on a side must hold one.
template <class P>
void playable_speed(GameMachine<P>& m, uint16_t seg, uint16_t off) {
    m.poke(seg, uint16_t(off + 48), {0x34, 0x53});
}

// The career at CAREER:0000 with two playable boxers, seeded 40h and 41h.
template <class P>
void two_career_boxers(GameMachine<P>& m) {
    m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, CAREER);
    m.poke(CAREER, 0, {2, 0});
    for (uint16_t k = 0; k < 2; k++) {
        put_profile(m, CAREER, uint16_t(2 + 208 * k), uint8_t(0x40 + k), 70, 80, 1, 0);
        playable_speed(m, CAREER, uint16_t(2 + 208 * k));
    }
}

template <class P>
struct Views {
    SharedCallLog log;
    explicit Views(GameMachine<P>& m) {
        m.set_ds_word(P::ds::ui_text_colour, 0x0F);
        m.set_ds_word(P::ds::preview_model_cache, 0xFFFF);
        m.poke(P::dgroup, P::ds::weight_limits, {120, 140, 160, 180});  // weight class limits
        m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(P::ds::roster_buffer + 2, ROSTER);
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, 0);
        WATCH_SHARED(m, log, P::Rid, scene_set_scale, "nnnn");
        WATCH_SHARED(m, log, P::Rid, scene_set_object_model, "nn");
        WATCH_SHARED(m, log, P::Rid, scene_set_object_params, "nnn");
        WATCH_SHARED(m, log, P::Rid, fight_preview_boxer_setup, "nw");
        WATCH_SHARED(m, log, P::Rid, career_draw_boxer_panel, "nn");
        WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnn");
        WATCH_SHARED(m, log, P::Rid, gfx_set_text_colors, "ww");
        WATCH_SHARED(m, log, P::Rid, gfx_draw_text_alt, "wnn");
        WATCH_SHARED(m, log, P::Rid, game_print_outlined, "wnn");
    }
    std::vector<std::string> named(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind(name + "(", 0) == 0) out.push_back(l);
        return out;
    }
};

// The computer test compares the side in the frame at each of its side
// tests (CMP [BP+6],0, then CMP [BP+6],1 where the first way did not
// answer), each selector (a, b) only after its side's test.
TYPED_TEST(CareerView, TheComputerTestComparesTheSideInTheFrameAtEachTest) {
    using P = TypeParam;
    constexpr uint16_t SIDE = RoutineMachine::STACK_TOP - 2;
    struct Case {
        uint16_t side, sel0;
        const char* want;
    };
    for (const Case& c : {Case{0, 5, "sa"}, Case{0, 1, "sas"}, Case{1, 5, "ssb"}, Case{2, 5, "ss"}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::control_selectors, c.sel0), m.set_ds_word(P::ds::control_selector_1, 5);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_is_computer_boxer, {c.side}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{SIDE, 's'}, {P::ds::control_selectors, 'a'}, {P::ds::control_selector_1, 'b'}}),
                  c.want)
            << "side " << c.side << ", selector " << c.sel0;
    }
}

// The control label pushes the side for the computer test and loads it
// from the frame again for the x byte's index after the two calls.
TYPED_TEST(CareerView, TheControlLabelLoadsTheSideAgainForItsX) {
    using P = TypeParam;
    constexpr uint16_t SIDE = RoutineMachine::STACK_TOP - 2;
    for (const uint16_t computer : {uint16_t(0), uint16_t(1)}) {
        GameMachine<P> m;
        m.fake(P::Rid::career_is_computer_boxer).action = [computer] { cpu_regs.AX = computer; };
        m.fake(P::Rid::gfx_set_text_colors);
        m.fake(P::Rid::game_print_outlined);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_print_control_name, {uint16_t(1)}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{SIDE, 's'}}), "ss") << computer;
    }
}

TYPED_TEST(CareerView, ComputerTestAndControlLabel) {
    using P = TypeParam;
    struct Case {
        uint16_t side, sel0, sel1, computer;
        std::string label;
        uint64_t charge;  // the test's instructions on that way, frame and RETF among them
    };
    const Case cases[] = {
        {0, 5, 1, 1, "game_print_outlined(" + hex4(P::ds::computer_label) + ",12,121)", 10},
        {1, 5, 1, 0, "game_print_outlined(" + hex4(P::ds::player_label) + ",34,121)", 11},
        {1, 3, 5, 1, "game_print_outlined(" + hex4(P::ds::computer_label) + ",56,121)", 12},
        {0, 4, 5, 0, "game_print_outlined(" + hex4(P::ds::player_label) + ",23,121)", 11},
        {2, 5, 5, 0, "", 9},  // no label
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Views<P> v(m);
        m.set_ds_word(P::ds::control_selectors, c.sel0), m.set_ds_word(P::ds::control_selector_1, c.sel1);
        m.poke(P::dgroup, P::ds::computer_label_x, {12, 56}), m.poke(P::dgroup, P::ds::player_label_x, {23, 34});
        const uint64_t before = cpu_cycles;
        auto r = m.call(P::Rid::career_is_computer_boxer, {c.side});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_regs.AX, c.computer) << "side " << c.side;
        EXPECT_EQ(cpu_cycles - before, c.charge) << "side " << c.side << ", selectors " << c.sel0 << "," << c.sel1;
        if (c.label.empty()) continue;
        // The label's own charge on top of the test's: the frame with its
        // word, the side pushed, PUSH CS and the CALL (6), the colours' call
        // with the answer's store (6), the print's (12), its ADD SP and the
        // exit (4), the computer's way with its JMP past the other print (5).
        // The answer stays in the frame's word at [BP-2].
        constexpr uint16_t ANSWER = RoutineMachine::STACK_TOP - 2 - 4 - 4;  // below the side, the return, BP
        m.poke_word(cpu_regs.SS, ANSWER, 0xEEEE);
        const uint64_t label_start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_print_control_name, {c.side}).returned);
        EXPECT_EQ(cpu_cycles - label_start, 6 + c.charge + 6 + 12 + (c.computer ? 5u : 4u)) << "side " << c.side;
        EXPECT_EQ(m.word(cpu_regs.SS, ANSWER), c.computer) << "side " << c.side;
        EXPECT_EQ(v.log.lines, (std::vector<std::string>{"gfx_set_text_colors(000F,0000)", c.label}));
    }
}

// The control label fills its 92 bytes: the calls return 0Dh and 1Dh
// bytes in, the player's way stands where the JZ lands (42h), the prints
// return 3Dh (the computer's) and 55h, and the computer's JMP lands on the
// exit 58h in. Offsets from the entry.
TYPED_TEST(CareerView, TheControlLabelReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t entry = GameMachine<P>::far_to(Rid::career_print_control_name).off;
    struct Case {
        uint16_t computer;
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {1, {0x0D, 0x1D, 0x3D}, {0, 0x0D, 0x1D, 0, 0x3D, 0x58}},
        {0, {0x0D, 0x1D, 0x55}, {0, 0x0D, 0x1D, 0x42, 0x55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.computer);
        GameMachine<P> m;
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        const uint16_t computer = c.computer;
        m.fake(Rid::career_is_computer_boxer).action = [note, computer] { note(), cpu_regs.AX = computer; };
        for (Rid id : {Rid::gfx_set_text_colors, Rid::game_print_outlined}) m.fake(id).action = note;
        BlockStamps blocks;
        ASSERT_TRUE(m.call(Rid::career_print_control_name, {0}).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x5C);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

TYPED_TEST(CareerView, PreviewPoseCopiesTheProfileAndScalesTheFigure) {
    using P = TypeParam;
    struct Case {
        uint8_t h, w;
        const char* scale;
    };
    const Case cases[] = {{0, 0, "scene_set_scale(1,0,6780,256)"}, {72, 90, "scene_set_scale(1,16344,16950,16600)"},
                          {255, 255, "scene_set_scale(1,57885,35595,58141)"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Views<P> v(m);
        put_profile(m, SRC, 0x10, 3, c.h, c.w, 9, 0xAD);
        m.poke_word(SRC, 0x10 + 76, 0x0001);
        ASSERT_TRUE(m.call(P::Rid::career_set_preview_pose, {1, 0x10, SRC}).returned);
        for (uint16_t i = 0; i < 136; i++)
            ASSERT_EQ(m.byte(P::dgroup, uint16_t(P::ds::side_profile + 136 + i)), m.byte(SRC, uint16_t(0x10 + i)))
                << "profile byte " << i;
        for (uint16_t i = 0; i < 102; i++)
            ASSERT_EQ(m.byte(P::dgroup, uint16_t(P::ds::profiles + 102 + i)), m.byte(SRC, uint16_t(0x10 + 34 + i)))
                << "block byte " << i;
        EXPECT_EQ(m.ds_word(P::ds::profiles + 102 + 42), 1) << "the flip flag lands at block offset 42";
        EXPECT_EQ(v.log.lines,
                  (std::vector<std::string>{c.scale, "scene_set_object_model(1,9)", "scene_set_object_params(1,21,5)",
                                            "fight_preview_boxer_setup(1,0001)"}));
    }
}

// After the copies the side stays in the frame: read at each push (S), at
// the cached side's compare and at its store; the model byte (m) again
// after the model's call, the colour byte (c) once for each of its two fields.
TYPED_TEST(CareerView, PreviewPoseReadsTheSideAndTheBytesAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 6;
    const uint16_t p = uint16_t(P::ds::side_profile + 136);
    for (bool cached : {false, true}) {
        GameMachine<P> m;
        Views<P> v(m);
        put_profile(m, SRC, 0x10, 3, 72, 90, 9, 0xAD);
        if (cached) m.set_ds_word(P::ds::preview_model_cache, 9), m.set_ds_word(P::ds::preview_side, 1);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_set_preview_pose, {1, 0x10, SRC}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{ARGS, 'S'}, {p + 27, 'm'}, {p + 28, 'c'}, {P::ds::preview_model_cache, 'k'},
                                {P::ds::preview_side, 'v'}}),
                  cached ? "SSmkSvSccSS" : "SSmkSmSccSS")
            << cached;
    }
}

// The copies run on SI and DI: the frame saves both below BP, the callees
// run beneath the saves, and both come back.
TYPED_TEST(CareerView, PreviewPoseSavesSiAndDiBelowItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 6 - 4 - 2;
    GameMachine<P> m;
    Views<P> v(m);
    put_profile(m, SRC, 0x10, 3, 72, 90, 9, 0xAD);
    uint16_t sp_seen = 0;
    m.fake(P::Rid::scene_set_scale).action = [&sp_seen] {
        sp_seen = cpu_regs.SP;
        cpu_regs.SI = 0xDEAD, cpu_regs.DI = 0xBEEF;
    };
    mark_si_di();
    CallResult r = m.call(P::Rid::career_set_preview_pose, {1, 0x10, SRC});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(sp_seen, uint16_t(BP_AT - 4 - 8 - 4)) << "four words pushed and the return address below the saves";
    expect_si_di_kept(r, uint16_t(BP_AT - 2), uint16_t(BP_AT - 4));
}

// What is stored at a watched byte, one entry per write: a word move
// stores the whole word, a byte move the byte alone.
std::vector<uint16_t> stored;

// Both copies move words, and no poll falls inside them.
TYPED_TEST(CareerView, PreviewPoseCopiesWordsWithoutAPoll) {
    using P = TypeParam;
    GameMachine<P> m;
    Views<P> v(m);
    put_profile(m, SRC, 0x10, 3, 72, 90, 9, 0xAD);
    struct Watched {
        uint16_t at, want;
    };
    const Watched spots[] = {{uint16_t(P::ds::side_profile + 136 + 8), m.word(SRC, 0x10 + 8)},
                             {uint16_t(P::ds::profiles + 102 + 40), m.word(SRC, 0x10 + 34 + 40)}};
    for (const Watched& w : spots) {
        stored.clear();
        cpu_countdown = 100000;
        {
            WriteWatch watch(RoutineMachine::lin(P::dgroup, w.at), [](uint32_t, uint16_t v) { stored.push_back(v); });
            ASSERT_TRUE(m.call(P::Rid::career_set_preview_pose, {1, 0x10, SRC}).returned);
        }
        EXPECT_EQ(stored, std::vector<uint16_t>{w.want}) << std::hex << w.at;
        EXPECT_EQ(100000 - cpu_countdown, 0);
    }
}

TYPED_TEST(CareerView, PreviewPoseGivesAModelOncePerSide) {
    using P = TypeParam;
    GameMachine<P> m;
    Views<P> v(m);
    put_profile(m, SRC, 0, 0, 70, 80, 4, 0);
    put_profile(m, SRC, 0x100, 0, 70, 80, 4, 0);
    struct Step {
        uint16_t side, off;
        size_t models;  // model calls so far
    };
    const Step steps[] = {{0, 0, 1}, {0, 0x100, 1}, {1, 0x100, 2}, {0, 0, 3}, {0, 0, 3}};
    for (const Step& s : steps) {
        ASSERT_TRUE(m.call(P::Rid::career_set_preview_pose, {s.side, s.off, SRC}).returned);
        EXPECT_EQ(v.named("scene_set_object_model").size(), s.models) << "side " << s.side;
        EXPECT_EQ(m.ds_word(P::ds::preview_model_cache), 4);
        EXPECT_EQ(m.ds_word(P::ds::preview_side), s.side);
    }
    m.set_ds_word(P::ds::preview_model_cache, 0xFFFF);
    ASSERT_TRUE(m.call(P::Rid::career_set_preview_pose, {0, 0, SRC}).returned);
    EXPECT_EQ(v.named("scene_set_object_model").size(), 4u) << "-1 in the cache forces the model";
}

TYPED_TEST(CareerView, RosterSelectionWrapsAndNumbersTheBoxer) {
    using P = TypeParam;
    struct Case {
        int16_t sel;
        uint16_t wrapped;
    };
    for (Case c : {Case{-1, 49}, Case{50, 0}, Case{17, 17}}) {
        GameMachine<P> m;
        Views<P> v(m);
        for (uint16_t k = 0; k < 50; k++)
            put_profile(m, ROSTER, uint16_t(136 * k), uint8_t(k), 70, 80, uint8_t(k % 17), 0);
        m.set_ds_word(P::ds::career_selection, uint16_t(c.sel));
        ASSERT_TRUE(m.call(P::Rid::career_show_roster_boxer, {0}).returned);
        EXPECT_EQ(m.ds_word(P::ds::career_selection), c.wrapped);
        EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile), c.wrapped) << "the profile of that roster record";
        EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile + 29), c.wrapped + 1);
        EXPECT_EQ(v.log.lines.back(), "career_draw_boxer_panel(0,0)");
        EXPECT_EQ(m.byte(ROSTER, 26), 80) << "side 0 leaves the roster's weights alone";
    }
}

TYPED_TEST(CareerView, RosterWeightsOnSideOneStayInSideZerosClass) {
    using P = TypeParam;
    // Side 0's weight byte for classes 0 to 4, with limits 120, 140, 160, 180 pounds.
    struct Case {
        uint8_t side0_weight;
        unsigned lo, hi, draws;
    };
    const Case cases[] = {{50, 135, 135, 0}, {70, 120, 131, 50}, {90, 140, 151, 50}, {110, 160, 171, 50},
                          {130, 180, 255, 100}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Views<P> v(m);
        put_profile(m, P::dgroup, P::ds::side_profile, 0, 70, c.side0_weight, 0, 0);
        for (uint16_t k = 0; k < 50; k++) put_profile(m, ROSTER, uint16_t(136 * k), 0, 70, 0, 0, 0);
        // Every other record draws the bounds themselves, the rest 0.
        unsigned draws = 0;
        bool top = false;
        Fake& f = m.fake(P::Rid::ui_random_below);
        f.action = [&f, &draws, &top] {
            uint16_t bound = f.calls.back().args[0];
            if (bound == 11) top = !top;
            cpu_regs.AX = top ? bound : 0;
            draws++;
        };
        m.set_ds_word(P::ds::career_selection + 2, 3);
        ASSERT_TRUE(m.call(P::Rid::career_show_roster_boxer, {1}).returned);
        EXPECT_EQ(draws, c.draws);
        unsigned lo = 999, hi = 0;
        for (uint16_t k = 0; k < 50; k++) {
            unsigned pounds = m.byte(ROSTER, uint16_t(136 * k + 26)) + 60u;
            lo = std::min(lo, pounds), hi = std::max(hi, pounds);
        }
        EXPECT_EQ(lo, c.lo) << "class of weight byte " << int(c.side0_weight);
        EXPECT_EQ(hi, c.hi);
        EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile + 136 + 26), m.byte(ROSTER, 136 * 3 + 26))
            << "side 1 posed after the draw";
        EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile + 136 + 29), 4);
    }
}

TYPED_TEST(CareerView, CareerSelectionWrapsWithAndWithoutSkip) {
    using P = TypeParam;
    struct Case {
        int16_t sel;
        uint16_t skip, wrapped;
    };
    const Case cases[] = {{-1, 0, 2}, {3, 0, 0}, {1, 0, 1}, {0, 1, 2}, {3, 1, 1}, {2, 1, 2}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Views<P> v(m);
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, CAREER);
        m.poke(CAREER, 0, {3, 0});
        for (uint16_t k = 0; k < 3; k++) {
            uint16_t e = uint16_t(2 + 208 * k);
            put_profile(m, CAREER, e, uint8_t(0x40 + k), 70, 80, 1, 0);
            playable_speed(m, CAREER, e);
            for (uint16_t j = 0; j < 50; j++) m.poke(CAREER, uint16_t(e + 158 + j), {uint8_t(k * 50 + j)});
        }
        m.set_ds_word(P::ds::career_selection, uint16_t(c.sel));
        m.set_ds_word(uint16_t(P::ds::opponent_flags + 2 * 50), 0xA5A5);  // past the fifty flags
        ASSERT_TRUE(m.call(P::Rid::career_show_career_boxer, {0, c.skip}).returned);
        EXPECT_EQ(m.ds_word(P::ds::career_selection), c.wrapped) << "selection " << c.sel << " skip " << c.skip;
        EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile), 0x40 + c.wrapped);
        EXPECT_EQ(v.log.lines.back(), "career_draw_boxer_panel(0,0)");
        for (uint16_t j = 0; j < 50; j++)
            ASSERT_EQ(m.ds_word(uint16_t(P::ds::opponent_flags + 2 * j)), c.wrapped * 50 + j);
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::opponent_flags + 2 * 50)), 0xA5A5) << "only the fifty flags are copied";
    }
}

TYPED_TEST(CareerView, CareerSideOneLeavesTheOpponentFlags) {
    using P = TypeParam;
    GameMachine<P> m;
    Views<P> v(m);
    m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, CAREER);
    m.poke(CAREER, 0, {2, 0});
    put_profile(m, CAREER, 2 + 208, 0x41, 70, 80, 1, 0);
    playable_speed(m, CAREER, 2 + 208);
    m.set_ds_word(P::ds::opponent_flags, 0x1234);
    m.set_ds_word(P::ds::career_selection + 2, 1);
    ASSERT_TRUE(m.call(P::Rid::career_show_career_boxer, {1, 0}).returned);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile + 136), 0x41);
    EXPECT_EQ(v.log.lines.back(), "career_draw_boxer_panel(1,0)");
    EXPECT_EQ(m.ds_word(P::ds::opponent_flags), 0x1234);
}

// Skipping entry 0 on side 1 (no caller does, the dispatcher can): the low
// end is side 0's selection below 1, and past the top side 1 wraps to 0.
TYPED_TEST(CareerView, SkippingOnSideOneTestsSideZerosSelection) {
    using P = TypeParam;
    struct Case {
        uint16_t sel0, sel1, wrapped;
    };
    const Case cases[] = {{0, 1, 2}, {1, 1, 1}, {1, 3, 0}, {2, 0xFFFF, 2}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Views<P> v(m);
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, CAREER);
        m.poke(CAREER, 0, {3, 0});
        for (uint16_t k = 0; k < 3; k++) playable_speed(m, CAREER, uint16_t(2 + 208 * k));
        m.set_ds_word(P::ds::career_selection, c.sel0), m.set_ds_word(P::ds::career_selection + 2, c.sel1);
        ASSERT_TRUE(m.call(P::Rid::career_show_career_boxer, {1, 1}).returned);
        EXPECT_EQ(m.ds_word(P::ds::career_selection + 2), c.wrapped) << c.sel0 << " " << c.sel1;
        EXPECT_EQ(m.ds_word(P::ds::career_selection), c.sel0);
    }
}

TYPED_TEST(CareerView, NoCareerBoxerShowsTheTextInTheLeftHalf) {
    using P = TypeParam;
    struct Case {
        bool buffer;
        uint8_t count;
        uint16_t side, skip;
    };
    // No buffer; no entries; one entry with skip.
    const Case cases[] = {{false, 0, 0, 0}, {true, 0, 1, 0}, {true, 1, 0, 1}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Views<P> v(m);
        if (c.buffer) m.set_ds_word(P::ds::career_buffer + 2, CAREER), m.poke(CAREER, 0, {c.count, 0});
        m.poke(P::dgroup, P::ds::side_profile, {0x77});
        ASSERT_TRUE(m.call(P::Rid::career_show_career_boxer, {c.side, c.skip}).returned);
        EXPECT_EQ(v.log.lines,
                  (std::vector<std::string>{"gfx_fill_rect(3,140,153,56,0)", "gfx_set_text_colors(000F,0000)",
                                            "gfx_draw_text_alt(" + hex4(P::ds::no_career_text) + ",10,150)"}))
            << "count " << int(c.count);
        EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile), 0x77) << "no profile changes";
    }
}

// A damaged count is taken as it stands: the selection wraps at it and may
// reach past the file's ten entries, inside emulated memory (playable bytes
// there are posed; others are the career file's stop, as any entry's).
TYPED_TEST(CareerView, ADamagedCountIsTakenAsItStands) {
    using P = TypeParam;
    GameMachine<P> m;
    Views<P> v(m);
    m.set_ds_word(P::ds::career_buffer + 2, CAREER);
    m.poke(CAREER, 0, {100, 0});
    for (uint16_t k : {50, 99}) playable_speed(m, CAREER, uint16_t(2 + 208 * k));
    m.set_ds_word(P::ds::career_selection, 50);
    ASSERT_TRUE(m.call(P::Rid::career_show_career_boxer, {0, 0}).returned);
    EXPECT_EQ(m.ds_word(P::ds::career_selection), 50);
    m.set_ds_word(P::ds::career_selection, 0xFFFF);
    ASSERT_TRUE(m.call(P::Rid::career_show_career_boxer, {0, 0}).returned);
    EXPECT_EQ(m.ds_word(P::ds::career_selection), 99);
}

// The views' drawing faked: shape 0 at 6100:0000, shape 1 at 6200:0000,
// picture 3's items at 63kk:0000, picture 12's at 6Ckk:0000, the boxes'
// contexts at 4700:0000 (left) and 4800:0000 (right).
template <class P>
struct Backgrounds {
    SharedCallLog log;
    std::vector<uint64_t> at;  // the clock at each call
    explicit Backgrounds(GameMachine<P>& m) {
        m.set_ds_word(P::ds::ui_text_colour, 0x0F);
        m.set_ds_word(P::ds::picture_6a, 0), m.set_ds_word(P::ds::picture_6a + 2, 0x6100);
        m.set_ds_word(P::ds::picture_6b, 0), m.set_ds_word(P::ds::picture_6b + 2, 0x6200);
        for (uint16_t k = 0; k < 7; k++) {
            m.set_ds_word(uint16_t(P::ds::picture_3_items + 4 * k), 0);
            m.set_ds_word(uint16_t(P::ds::picture_3_items + 2 + 4 * k), uint16_t(0x6300 + k));
            m.set_ds_word(uint16_t(P::ds::picture_12_items + 4 * k), 0);
            m.set_ds_word(uint16_t(P::ds::picture_12_items + 2 + 4 * k), uint16_t(0x6C00 + k));
        }
        m.set_ds_word(P::ds::preview_buffer_left, 0), m.set_ds_word(P::ds::preview_buffer_left + 2, 0x4700);
        m.set_ds_word(P::ds::preview_buffer_right, 0), m.set_ds_word(P::ds::preview_buffer_right + 2, 0x4800);
        for (auto [id, args] : {std::pair{P::Rid::front_load_picture, "n"},
                                {P::Rid::surf_select_back_buffer, ""},
                                {P::Rid::gfx_draw_bitmap, "f"},
                                {P::Rid::gfx_draw_bitmap_at, "fnn"},
                                {P::Rid::mod_flip_shape_horizontal, "f"},
                                {P::Rid::surf_select_context, "f"},
                                {P::Rid::gfx_draw_rle_bitmap_clipped, "f"},
                                {P::Rid::draw3d_set_view_layout, "n"},
                                {P::Rid::ui_begin_screen, "wn"},
                                {P::Rid::show_reveal_screen, ""},
                                {P::Rid::surf_free_back_buffer, ""},
                                {P::Rid::front_release_picture_slot, "n"},
                                {P::Rid::front_free_picture_slot, "n"},
                                {P::Rid::career_draw_boxer_panel, "nn"},
                                {P::Rid::gfx_fill_rect, "nnnnn"},
                                {P::Rid::gfx_set_text_colors, "ww"},
                                {P::Rid::gfx_draw_text_alt, "wnn"}})
            watch(m, log, id, args, [this] { at.push_back(cpu_cycles); });
    }
};

using Lines = std::vector<std::string>;
using stretch_clock::expect_every_stretch_charged;

Lines joined(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TYPED_TEST(CareerView, PairViewDrawsEachLayout) {
    using P = TypeParam;
    const Lines head = {"front_load_picture(12)", "front_load_picture(6)", "front_load_picture(3)",
                        "surf_select_back_buffer()", "gfx_draw_bitmap(6200:0000)",
                        "mod_flip_shape_horizontal(6100:0000)", "gfx_draw_bitmap(6100:0000)",
                        "surf_select_context(4700:0000)", "gfx_draw_bitmap_at(6100:0000,65528,65530)",
                        "mod_flip_shape_horizontal(6100:0000)", "surf_select_context(4800:0000)",
                        "gfx_draw_bitmap_at(6100:0000,65528,65530)", "surf_select_back_buffer()",
                        "gfx_draw_rle_bitmap_clipped(6C01:0000)", "gfx_draw_rle_bitmap_clipped(6C03:0000)",
                        "gfx_draw_rle_bitmap_clipped(6C05:0000)"};
    const Lines tail = {"show_reveal_screen()", "surf_free_back_buffer()", "front_release_picture_slot(3)",
                        "front_free_picture_slot(6)", "front_release_picture_slot(12)"};
    struct Case {
        uint16_t two;
        Lines middle;
    };
    const Case cases[] = {
        {1, {"gfx_draw_bitmap_at(6200:0000,160,137)", "gfx_draw_bitmap_at(6100:0000,216,0)",
             "draw3d_set_view_layout(6)", "ui_begin_screen(" + hex4(P::ds::pair_screen) + ",0)"}},
        {0, {"gfx_draw_rle_bitmap_clipped(6301:0000)", "gfx_draw_rle_bitmap_clipped(6C02:0000)",
             "draw3d_set_view_layout(4)", "ui_begin_screen(" + hex4(P::ds::selection_screen) + ",0)"}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Backgrounds<P> b(m);
        ASSERT_TRUE(m.call(P::Rid::career_draw_boxer_pair_view, {c.two}).returned);
        EXPECT_EQ(b.log.lines, joined({head, c.middle, tail})) << "two-boxer flag " << c.two;
    }
}

TYPED_TEST(CareerView, OneBoxerViewShowsThePanelOnlyWithTwoEntries) {
    using P = TypeParam;
    const Lines head = {"front_load_picture(12)", "front_load_picture(6)", "surf_select_context(4700:0000)",
                        "mod_flip_shape_horizontal(6100:0000)", "gfx_draw_bitmap_at(6100:0000,65528,65530)",
                        "surf_select_back_buffer()", "gfx_draw_bitmap(6200:0000)", "gfx_draw_bitmap(6100:0000)",
                        "gfx_draw_rle_bitmap_clipped(6300:0000)", "gfx_draw_rle_bitmap_clipped(6301:0000)",
                        "gfx_draw_rle_bitmap_clipped(6C01:0000)", "gfx_draw_rle_bitmap_clipped(6C04:0000)",
                        "gfx_draw_rle_bitmap_clipped(6C06:0000)"};
    const Lines tail = {"ui_begin_screen(" + hex4(P::ds::manage_screen) + ",1)", "show_reveal_screen()",
                        "surf_free_back_buffer()", "front_free_picture_slot(6)", "front_release_picture_slot(12)"};
    const Lines text = {"gfx_fill_rect(3,140,153,56,0)", "gfx_set_text_colors(000F,0000)",
                        "gfx_draw_text_alt(" + hex4(P::ds::no_career_text) + ",10,150)"};
    struct Case {
        bool buffer;
        uint8_t count;
        Lines middle;
    };
    const Case cases[] = {{true, 2, {"career_draw_boxer_panel(0,0)"}}, {true, 1, text}, {false, 5, text},
                          {true, 0x80, text}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Backgrounds<P> b(m);
        if (c.buffer) m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, CAREER);
        m.poke(CAREER, 0, {c.count});
        ASSERT_TRUE(m.call(P::Rid::career_draw_boxer_view).returned);
        EXPECT_EQ(b.log.lines, joined({head, c.middle, tail})) << "count " << int(c.count);
    }
}

// The one-boxer view tests the buffer's two words (O, S) and, with a
// buffer, its LES reads them again for the count byte (c).
TYPED_TEST(CareerView, TheOneBoxerViewLoadsTheBufferAgainForTheCount) {
    using P = TypeParam;
    for (const auto& [buffer, want] : {std::pair{true, "OSOSc"}, {false, "OS"}}) {
        GameMachine<P> m;
        Backgrounds<P> b(m);
        if (buffer) m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, CAREER);
        m.poke(CAREER, 0, {2});
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_draw_boxer_view).returned);
        EXPECT_EQ(read_letters(log.all(), 0,
                               {{int(cpu_linear(P::dgroup, P::ds::career_buffer)), 'O'},
                                {int(cpu_linear(P::dgroup, P::ds::career_buffer + 2)), 'S'},
                                {int(cpu_linear(CAREER, 0)), 'c'}}),
                  want);
    }
}

// Each straight stretch is charged: the clock moves between entry and the
// first call, between each call and the next, and between the last and the
// return, in both views: the pair view with one boxer and with two, the
// one-boxer view on the panel's way and the text's.
TYPED_TEST(CareerView, ViewsChargeEveryStretch) {
    using P = TypeParam;
    struct Case {
        const char* why;
        bool pair;
        uint16_t two;   // the pair view's two-boxer flag
        uint8_t count;  // the career file's entry count
    };
    const Case cases[] = {
        {"pair view, two boxers", true, 1, 2},
        {"pair view, one boxer", true, 0, 2},
        {"one-boxer view, the panel", false, 0, 2},
        {"one-boxer view, the text", false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        Backgrounds<P> b(m);
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, CAREER);
        m.poke(CAREER, 0, {c.count});
        const uint64_t start = cpu_cycles;
        CallStretches stretches(b.log);
        ASSERT_TRUE((c.pair ? m.call(P::Rid::career_draw_boxer_pair_view, {c.two})
                            : m.call(P::Rid::career_draw_boxer_view))
                        .returned);
        expect_every_stretch_charged(start, b.at, b.log.lines);
        EXPECT_EQ(stretches.short_of_calls(), Lines{});
    }
}

// The side routines charge every stretch between their calls, the last call's
// clean-up and the frame's end included: the label, the pose, a roster boxer
// and a career boxer on each side.
TYPED_TEST(CareerView, SideRoutinesChargeEveryStretch) {
    using P = TypeParam;
    struct Case {
        const char* why;
        CallResult (*run)(GameMachine<P>&);
    };
    const Case cases[] = {
        {"the control label", [](GameMachine<P>& m) { return m.call(P::Rid::career_print_control_name, {0}); }},
        {"the pose", [](GameMachine<P>& m) { return m.call(P::Rid::career_set_preview_pose, {1, 0, SRC}); }},
        {"a roster boxer on side 0", [](GameMachine<P>& m) { return m.call(P::Rid::career_show_roster_boxer, {0}); }},
        {"a roster boxer on side 1", [](GameMachine<P>& m) { return m.call(P::Rid::career_show_roster_boxer, {1}); }},
        {"a career boxer on side 0",
         [](GameMachine<P>& m) { return m.call(P::Rid::career_show_career_boxer, {0, 0}); }},
        {"a career boxer on side 1",
         [](GameMachine<P>& m) { return m.call(P::Rid::career_show_career_boxer, {1, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Views<P> v(m);
        m.fake(P::Rid::career_scan_table).action = [] { cpu_regs.AX = 0; };
        put_profile(m, SRC, 0, 0x20, 70, 80, 1, 0);
        for (uint16_t k = 0; k < 50; k++) put_profile(m, ROSTER, uint16_t(136 * k), uint8_t(k), 70, 80, 1, 0);
        two_career_boxers(m);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(c.run(m).returned);
        ASSERT_GT(clock.calls(), 0u);
        clock.expect_every_stretch_charged(start);
    }
}

// Each stretch of the side routines runs at least the pushes of its call's
// arguments and the CALL, and after a call with arguments the ADD SP: the
// label, the pose, a roster boxer (side 1 weighs the roster in each weight
// class's way) and a career boxer on each side, and the no-career text.
TYPED_TEST(CareerView, SideRoutinesChargeTheirPushesCallsAndCleanUps) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t id_is_pose;  // the pose itself runs: its callee is not stood in for
        uint16_t weight_class;
        uint8_t count;
        CallResult (*run)(GameMachine<P>&);
    };
    const Case cases[] = {
        {"the control label", 0, 0, 2,
         [](GameMachine<P>& m) { return m.call(P::Rid::career_print_control_name, {1}); }},
        {"the pose", 1, 0, 2, [](GameMachine<P>& m) { return m.call(P::Rid::career_set_preview_pose, {1, 0, SRC}); }},
        {"a roster boxer on side 0", 0, 0, 2,
         [](GameMachine<P>& m) { return m.call(P::Rid::career_show_roster_boxer, {0}); }},
        {"a roster boxer on side 1, no class", 0, 0, 2,
         [](GameMachine<P>& m) { return m.call(P::Rid::career_show_roster_boxer, {1}); }},
        {"a roster boxer on side 1, class 2", 0, 2, 2,
         [](GameMachine<P>& m) { return m.call(P::Rid::career_show_roster_boxer, {1}); }},
        {"a roster boxer on side 1, class 4", 0, 4, 2,
         [](GameMachine<P>& m) { return m.call(P::Rid::career_show_roster_boxer, {1}); }},
        {"a career boxer on side 0", 0, 0, 2,
         [](GameMachine<P>& m) { return m.call(P::Rid::career_show_career_boxer, {0, 0}); }},
        {"a career boxer on side 1", 0, 0, 2,
         [](GameMachine<P>& m) { return m.call(P::Rid::career_show_career_boxer, {1, 0}); }},
        {"no career boxer", 0, 0, 0,
         [](GameMachine<P>& m) { return m.call(P::Rid::career_show_career_boxer, {0, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        Views<P> v(m);
        WATCH_SHARED(m, v.log, P::Rid, career_is_computer_boxer, "n");
        WATCH_SHARED(m, v.log, P::Rid, ui_random_below, "n");
        WATCH_SHARED(m, v.log, P::Rid, career_scan_table, "n");
        v.log.answers["career_scan_table"] = {c.weight_class};
        if (!c.id_is_pose) WATCH_SHARED(m, v.log, P::Rid, career_set_preview_pose, "nf");
        put_profile(m, SRC, 0, 0x20, 70, 80, 1, 0);
        for (uint16_t k = 0; k < 50; k++) put_profile(m, ROSTER, uint16_t(136 * k), uint8_t(k), 70, 80, 1, 0);
        two_career_boxers(m);
        m.poke(CAREER, 0, {c.count});
        CallStretches stretches(v.log);
        ASSERT_TRUE(c.run(m).returned);
        ASSERT_FALSE(v.log.lines.empty());
        EXPECT_EQ(stretches.uncharged(), Lines{});
        EXPECT_EQ(stretches.short_of_calls(), Lines{});
    }
}

// The one-boxer view's panel arm runs the buffer's and the count's tests, the
// two zero words pushed and the far call before the panel: at least nine.
TYPED_TEST(CareerView, TheOneBoxerViewsPanelArmChargesItsPushesAndCall) {
    using P = TypeParam;
    GameMachine<P> m;
    Backgrounds<P> b(m);
    m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, CAREER);
    m.poke(CAREER, 0, {2});
    ASSERT_TRUE(m.call(P::Rid::career_draw_boxer_view).returned);
    size_t i = 0;
    while (i < b.log.lines.size() && b.log.lines[i] != "career_draw_boxer_panel(0,0)") i++;
    ASSERT_TRUE(i > 0 && i < b.log.lines.size());
    EXPECT_GE(b.at[i] - b.at[i - 1], 9u);
}

// A career boxer's way to the pose runs the frame (2), the count's read (2),
// the selection's read, clamp and store (6), the no-entries tests (3), the
// entry's address (4), its two words and the side pushed and the call (4):
// twenty-one instructions or more before the pose's entry.
TYPED_TEST(CareerView, ACareerBoxersWayToThePoseIsChargedWhole) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    Views<P> v(m);
    m.fake(P::Rid::career_set_preview_pose);
    two_career_boxers(m);
    call_clock::CallClock<P> clock(before);
    for (uint16_t side : {0, 1}) {
        SCOPED_TRACE(side);
        clock.reset();
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_show_career_boxer, {side, 0}).returned);
        const auto& st = call_clock::state();
        ASSERT_FALSE(st.lines.empty());
        ASSERT_EQ(st.lines.front(), "career_set_preview_pose");
        EXPECT_GE(st.at.front() - start, 21u);
    }
}

// The side routines' runs, exactly. The pose: the frame with SI and DI
// saved, ES set, the side profile's address, DS round the source and the
// count, the 68 words' REP MOVSW; DS back, the block's addresses and count
// and its 51 words; the scale's pushes. The model compared with the cache
// (and the side with its word when the model is the same), the model
// loaded again after its call, the exit's pops. A roster boxer: the
// frame with the weights' three words (SUB SP,6), the selection's word by
// the side, its two compares, the side's test, the
// pose's address (again after the weights' calls) and pushes; each
// roster record's address, weight store and step; MOV SP,BP in the exit.
// A career boxer on side 0: the flags' string moves after their addresses, the exit.
TYPED_TEST(CareerView, TheSideRoutinesRunsAreChargedExactly) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t cache, cached_side;
        std::vector<uint64_t> runs;
    };
    constexpr uint64_t COPIES = 14 + 68 + 8 + 51 + 15;
    const Case poses[] = {
        {"a new model", 7, 1, {COPIES, 5 + 3, 3 + 15, 5, 5}},
        {"the cached model on its side", 9, 1, {COPIES, 8 + 15, 5, 5}},
        {"the cached model on the other side", 9, 0, {COPIES, 8 + 3, 3 + 15, 5, 5}},
    };
    for (const Case& c : poses) {
        SCOPED_TRACE(c.why);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Views<P> v(m);
        put_profile(m, SRC, 0x10, 3, 72, 90, 9, 0xAD);
        m.set_ds_word(P::ds::preview_model_cache, c.cache);
        m.set_ds_word(P::ds::preview_side, c.cached_side);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_set_preview_pose, {1, 0x10, SRC}).returned);
        EXPECT_EQ(call_clock::stretches(start), c.runs);
    }
    for (const uint16_t side : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "a roster boxer on side " << side);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Views<P> v(m);
        m.fake(P::Rid::career_scan_table).action = [] { cpu_regs.AX = 0; };
        m.fake(P::Rid::career_set_preview_pose);
        m.set_ds_word(uint16_t(P::ds::career_selection + 2 * side), 3);
        call_clock::CallClock<P> clock(before);
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_show_roster_boxer, {side}).returned);
        const std::vector<uint64_t> want =
            side == 0 ? std::vector<uint64_t>{7 + 2 + 2 + 9, 14, 4}
                      : std::vector<uint64_t>{7 + 2 + 2 + 5, 3 + 50 * (3 + 10) + 11, 14, 4};  // class 0: 135 pounds
        EXPECT_EQ(call_clock::stretches(start), want);
        EXPECT_EQ(trail.polls.size(), side == 0 ? 0u : 49u);
    }
    {
        SCOPED_TRACE("a career boxer on side 0");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Views<P> v(m);
        two_career_boxers(m);
        m.fake(P::Rid::career_set_preview_pose);
        call_clock::CallClock<P> clock(before);
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_show_career_boxer, {0, 0}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs.back(), 3 + 10 + 50 * 4 + 5u);
        EXPECT_EQ(trail.polls.size(), 49u) << "the LOOP back";
    }
}

// The views' first runs take the frame (PUSH BP, MOV BP,SP) with the first
// picture's number and call; the one-boxer view's test of the career
// buffer and its count before the panel.
TYPED_TEST(CareerView, TheViewsFramesAndTheBufferTestAreCharged) {
    using P = TypeParam;
    for (const bool pair : {true, false}) {
        SCOPED_TRACE(pair ? "the pair view" : "the one-boxer view");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Backgrounds<P> b(m);
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, CAREER);
        m.poke(CAREER, 0, {2});
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE((pair ? m.call(P::Rid::career_draw_boxer_pair_view, {1}) : m.call(P::Rid::career_draw_boxer_view))
                        .returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.front(), 2u + 3u);
        if (!pair) {
            const auto& lines = call_clock::state().lines;
            size_t i = 0;
            while (i < lines.size() && lines[i] != "career_draw_boxer_panel") i++;
            ASSERT_LT(i, lines.size());
            EXPECT_EQ(runs[i], 1u + 6u + 7u) << "ADD SP, the buffer's and the count's tests, the panel's pushes and call";
        }
    }
}

// Without a roster a roster boxer's view keeps the selection in range and
// leaves: the frame, the selection's read, clamp and store, POP BP and RETF,
// seven or more.
TYPED_TEST(CareerView, ARosterBoxerWithoutARosterChargesItsWayOut) {
    using P = TypeParam;
    GameMachine<P> m;
    Views<P> v(m);
    m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(P::ds::roster_buffer + 2, 0);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::career_show_roster_boxer, {0}).returned);
    EXPECT_TRUE(v.log.lines.empty());
    EXPECT_GE(cpu_cycles - start, 7u);
}

}  // namespace
