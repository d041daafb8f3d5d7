// The texts around a fight: word-by-word reveal over running frames and its
// fire hurry, centring, composed and billing lines, boxer names, and the
// message line's posting and expiry across the tick counter's wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ShowText, Vga, Tandy, Ega, Cga);

constexpr uint16_t TEXT = 0x1000;  // the test's own place

// The pictures a reveal cycles: three, the Tandy program's two.
template <class P>
constexpr uint16_t frames_cycled() {
    return std::is_same_v<P, Tandy> ? 2 : 3;
}

// The far pointer the fixture puts in picture slot i.
inline std::string frame_text(uint16_t i) {
    return "7000:00" + std::to_string(i) + "0";
}

// A text's width: 8 pixels a character, measured up to its terminator.
template <class P>
void width_by_length(GameMachine<P>& m) {
    Fake& w = m.fake(P::Rid::surf_text_width);
    w.action = [&w, &m] { cpu_regs.AX = uint16_t(8 * ds_text(m, w.calls.back().args[0]).size()); };
}

// The deadline clock: a deadline of 0 ticks has passed at once, any other
// after `passes` tests that say no; fire is answered from a queue.
struct Clock {
    uint32_t last = 0;
    int tests = 0;
    int passes = 2;
};

template <class P>
struct Reveal {
    SharedCallLog log;
    Clock clock;
    std::vector<std::string> drawn;  // text drawn by each game_print_outlined, as it stood

    explicit Reveal(GameMachine<P>& m) {
        width_by_length(m);
        Fake& set = m.fake(P::Rid::timer_set_deadline);
        set.action = [this, &set] {
            clock.last = uint32_t(set.calls.back().args[0]) | uint32_t(set.calls.back().args[1]) << 16;
            clock.tests = 0;
            log.lines.push_back("deadline(" + std::to_string(clock.last) + ")");
        };
        Fake& passed = m.fake(P::Rid::timer_deadline_passed);
        passed.action = [this] { cpu_regs.AX = clock.last == 0 || clock.tests++ >= clock.passes ? 1 : 0; };
        watch(m, log, P::Rid::ui_fire_pressed, "");
        m.fake(P::Rid::input_call_poll_hook);
        watch(m, log, P::Rid::draw3d_screen_frame, "");
        watch(m, log, P::Rid::gfx_set_text_colors, "ww");
        Fake& print = watch(m, log, P::Rid::game_print_outlined, "wnn");
        print.action = [this, &print, &m] {
            log_call(log, "game_print_outlined", "wnn", print.calls.back().args);
            drawn.push_back(ds_text(m, print.calls.back().args[0]));
        };
        watch(m, log, P::Rid::gfx_draw_rle_bitmap, "f");
        watch(m, log, P::Rid::gfx_draw_rle_bitmap_remapped, "f");
        for (uint16_t i = 0; i < 3; i++)
            m.set_ds_dword(uint16_t(P::ds::bout_show_text_frames + 4 * i), 0x70000000u + 0x10u * i);
    }
    size_t count(const std::string& name) const {
        size_t n = 0;
        for (const std::string& s : log.names()) n += s == name;
        return n;
    }
};

TYPED_TEST(ShowText, WordsAreRevealedOneByOneAtTheirOffsetsWithTheFramesCycling) {
    using P = TypeParam;
    GameMachine<P> m;
    Reveal<P> t(m);
    m.poke_text(P::dgroup, TEXT, "AB CD EFG");
    CallStretches stretches(t.log);
    CallResult r = m.call(P::Rid::show_text_over_frame, {TEXT, int16_t(30), int16_t(165), uint16_t(0),
                                                          uint16_t(0x0123), uint16_t(1)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(t.drawn, (std::vector<std::string>{"AB", " CD", " EFG"}));
    std::vector<std::string> expected;
    const char* at[] = {"1000,30,165", "1002,46,165", "1005,70,165"};
    for (uint16_t w = 0; w < 3; w++) {
        expected.push_back("deadline(24)");
        expected.push_back("gfx_set_text_colors(0123,0000)");
        expected.push_back(std::string("game_print_outlined(") + at[w] + ")");
        expected.push_back("gfx_draw_rle_bitmap(" + frame_text(w % frames_cycled<P>()) + ")");
        for (int p = 0; p < 2; p++) {  // two waiting passes, a frame each
            expected.push_back("ui_fire_pressed()");
            expected.push_back("draw3d_screen_frame()");
        }
    }
    expected.push_back("gfx_draw_rle_bitmap(7000:0010)");  // frame 1 stays
    EXPECT_EQ(t.log.lines, expected);
    EXPECT_EQ(m.ds_text(TEXT), "AB CD EFG");  // whole again
}

// The reveal keeps its locals in its frame: next at BP-2, start at BP-4,
// the offset at BP-6, the delay's two words at BP-0Ah and BP-8, the frame
// at BP-0Ch and the byte kept at the cut at BP-0Eh (places of our own).
// At each word's print they hold the word's cut, its start, its offset,
// the delay, the picture's index and the byte the cut replaced.
TYPED_TEST(ShowText, TheRevealKeepsItsLocalsInItsFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    Reveal<P> t(m);
    m.poke_text(P::dgroup, TEXT, "AB CD EFG");
    std::vector<std::string> seen;
    Fake& print = m.fake(P::Rid::game_print_outlined);
    print.action = [&] {
        const uint16_t bp = print.calls.back().regs.BP;
        std::string line;
        for (int d : {-2, -4, -6, -0x0A, -8, -0x0C})
            line += std::to_string(m.word(P::dgroup, uint16_t(bp + d))) + ",";
        seen.push_back(line + std::to_string(m.byte(P::dgroup, uint16_t(bp - 0x0E))));
    };
    ASSERT_TRUE(m.call(P::Rid::show_text_over_frame, {TEXT, int16_t(30), int16_t(165), uint16_t(0),
                                                      uint16_t(0x0123), uint16_t(1)})
                    .returned);
    const uint16_t n = frames_cycled<P>();
    EXPECT_EQ(seen, (std::vector<std::string>{"2,0,0,24,0,0,32", "5,2,16,24,0," + std::to_string(1 % n) + ",32",
                                              "9,5,40,24,0," + std::to_string(2 % n) + ",0"}));
}

// The wait's passes with every callee in the log: each CALL and test, and
// the JMP back to the deadline's test, is charged, hurried or not.
TYPED_TEST(ShowText, EveryStretchOfTheWaitIsCharged) {
    using P = TypeParam;
    for (uint16_t fire : {0, 1}) {
        GameMachine<P> m;
        Reveal<P> t(m);
        t.log.answers["ui_fire_pressed"] = {fire, fire, fire};
        m.fake(P::Rid::timer_deadline_passed).action = [&t] {
            cpu_regs.AX = t.clock.last == 0 || t.clock.tests++ >= t.clock.passes ? 1 : 0;
            t.log.lines.push_back("timer_deadline_passed()");
        };
        m.fake(P::Rid::input_call_poll_hook).action = [&t] { t.log.lines.push_back("input_call_poll_hook()"); };
        m.poke_text(P::dgroup, TEXT, "AB CD");
        CallStretches stretches(t.log);
        CallResult r = m.call(P::Rid::show_text_over_frame,
                              {TEXT, int16_t(0), int16_t(100), uint16_t(0), uint16_t(5), uint16_t(1)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_regs.AX, fire) << fire;
        EXPECT_EQ(t.count("input_call_poll_hook"), 2u + (fire ? 0u : 2u)) << fire;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << fire;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << fire;
    }
}

// The stretches around each word shown: the entry's frame and six stores with the
// first deadline's pushes; after each deadline its ADD SP and the mode's
// test, the scan (a character passed 9, a space 5, the terminator 7), the cut
// and the colours' pushes (9); the frame's step, 1 more where it wraps; the
// exit after the last picture's ADD SP, 1 more for the JMP when fire
// hurried the text.
TYPED_TEST(ShowText, TheScanTheFramesStepAndTheExitAreChargedByTheWayTaken) {
    using P = TypeParam;
    for (uint16_t fire : {0, 1}) {
        GameMachine<P> m;
        Reveal<P> t(m);
        t.log.answers["ui_fire_pressed"] = {fire, fire, fire, fire, fire, fire};
        m.poke_text(P::dgroup, TEXT, "AB CD EFG");
        std::vector<uint64_t> colours, widths;
        uint64_t last_picture = 0;
        m.fake(P::Rid::gfx_set_text_colors).action = [&colours] { colours.push_back(cpu_cycles); };
        Fake& w = m.fake(P::Rid::surf_text_width);
        w.action = [&] {
            widths.push_back(cpu_cycles - last_picture);
            cpu_regs.AX = uint16_t(8 * ds_text(m, w.calls.back().args[0]).size());
        };
        m.fake(P::Rid::gfx_draw_rle_bitmap).action = [&last_picture] { last_picture = cpu_cycles; };
        std::vector<uint64_t> deadlines;
        Fake& set = m.fake(P::Rid::timer_set_deadline);
        set.action = [&] {
            deadlines.push_back(cpu_cycles);
            t.clock.last = uint32_t(set.calls.back().args[0]) | uint32_t(set.calls.back().args[1]) << 16;
            t.clock.tests = 0;
        };
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::show_text_over_frame, {TEXT, int16_t(30), int16_t(165), uint16_t(0),
                                                          uint16_t(0x0123), uint16_t(1)})
                        .returned);
        EXPECT_EQ(cpu_regs.AX, fire);
        ASSERT_EQ(deadlines.size(), 3u);
        ASSERT_EQ(colours.size(), 3u);
        EXPECT_EQ(deadlines[0] - start, 9u + 3);
        EXPECT_EQ((std::vector<uint64_t>{colours[0] - deadlines[0], colours[1] - deadlines[1], colours[2] - deadlines[2]}),
                  (std::vector<uint64_t>{3 + 9 + 5 + 9, 3 + 9 + 9 + 5 + 9, 3 + 9 + 9 + 9 + 7 + 9}));
        // From the picture's CALL: its ADD SP, then the frame's step.
        const uint64_t wrap = frames_cycled<P>() == 2 ? 1 : 0;
        EXPECT_EQ(widths, (std::vector<uint64_t>{1 + 7, 1 + 7 + wrap, 1 + 7 + (1 - wrap)}));
        EXPECT_EQ(cpu_cycles - last_picture, 1u + (fire ? 8 : 7)) << fire;
    }
}

// Around each wait: from the width's CALL its ADD SP, the width's store,
// the cut's place and the kept byte put back, INC, then the first test's
// CALL (8); from the last answer its OR / JNZ and the end's read of the
// text (load, add, compare, jump), then the JMP back and the deadline's
// pushes (2 + 5 + 3), or the last picture's five before its pushes.
TYPED_TEST(ShowText, TheKeptBytesReturnAndTheEndTestAreCharged) {
    using P = TypeParam;
    GameMachine<P> m;
    Reveal<P> t(m);
    t.clock.passes = 0;
    m.poke_text(P::dgroup, TEXT, "AB CD");
    std::vector<uint64_t> widths, tests, deadlines, pictures;
    Fake& w = m.fake(P::Rid::surf_text_width);
    w.action = [&] {
        widths.push_back(cpu_cycles);
        cpu_regs.AX = uint16_t(8 * ds_text(m, w.calls.back().args[0]).size());
    };
    m.fake(P::Rid::timer_deadline_passed).action = [&] {
        tests.push_back(cpu_cycles);
        cpu_regs.AX = 1;
    };
    m.fake(P::Rid::timer_set_deadline).action = [&] { deadlines.push_back(cpu_cycles); };
    m.fake(P::Rid::gfx_draw_rle_bitmap).action = [&] { pictures.push_back(cpu_cycles); };
    ASSERT_TRUE(m.call(P::Rid::show_text_over_frame, {TEXT, int16_t(30), int16_t(165), uint16_t(0),
                                                      uint16_t(0x0123), uint16_t(1)})
                    .returned);
    ASSERT_EQ(widths.size(), 2u);
    ASSERT_EQ(tests.size(), 2u);
    ASSERT_EQ(deadlines.size(), 2u);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ((std::vector<uint64_t>{tests[0] - widths[0], tests[1] - widths[1]}), (std::vector<uint64_t>{8, 8}));
    EXPECT_EQ(deadlines[1] - tests[0], 2u + 5 + 3);
    EXPECT_EQ(pictures[2] - tests[1], 2u + 4 + 5 + 3);
}

TYPED_TEST(ShowText, FireDropsTheLaterWaitsUnlessNoSkip) {
    using P = TypeParam;
    struct Case {
        uint16_t no_skip;
        uint16_t ax;
        size_t frames;
    };
    for (const Case& c : {Case{0, 1, 2}, Case{1, 0, 8}}) {
        GameMachine<P> m;
        Reveal<P> t(m);
        t.log.answers["ui_fire_pressed"] = {1};
        m.set_ds_word(P::ds::sprite_remap_flag, 1);  // remapped sprites
        m.poke_text(P::dgroup, TEXT, "ONE TWO THREE FOUR");
        CallResult r = m.call(P::Rid::show_text_over_frame,
                              {TEXT, int16_t(0), int16_t(100), c.no_skip, uint16_t(5), uint16_t(1)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_regs.AX, c.ax) << c.no_skip;
        // The wait under way runs out; the words after it follow at once.
        EXPECT_EQ(t.count("draw3d_screen_frame"), c.frames) << c.no_skip;
        EXPECT_EQ(t.drawn.size(), 4u);
        EXPECT_EQ(t.count("gfx_draw_rle_bitmap_remapped"), 5u);
        EXPECT_EQ(t.count("gfx_draw_rle_bitmap"), 0u);
        // The pictures cycle (three long, the Tandy program's two); frame 1 stays.
        std::vector<std::string> pictures, expected;
        for (const std::string& l : t.log.lines)
            if (l.rfind("gfx_draw_rle_bitmap_remapped(", 0) == 0) pictures.push_back(l.substr(29, 9));
        for (uint16_t w = 0; w < 4; w++) expected.push_back(frame_text(w % frames_cycled<P>()));
        expected.push_back(frame_text(1));
        EXPECT_EQ(pictures, expected);
    }
}

// By characters (by_words 0) the cut moves on twice a step: two characters
// each, the last one alone when the text's length is odd and the cut then
// passes the terminator to the next zero byte.
TYPED_TEST(ShowText, ByCharactersEachStepShowsTwoMore) {
    using P = TypeParam;
    struct Case {
        const char* text;
        std::vector<std::string> drawn;
    };
    for (const Case& c : {Case{"ABCD", {"AB", "CD"}}, Case{"ABCDE", {"AB", "CD", "E"}}}) {
        GameMachine<P> m;
        Reveal<P> t(m);
        m.poke_text(P::dgroup, TEXT, c.text);
        m.set_ds_word(uint16_t(TEXT + 6), 0);  // a zero byte just past the odd text's end
        CallResult r = m.call(P::Rid::show_text_over_frame,
                              {TEXT, int16_t(0), int16_t(100), uint16_t(0), uint16_t(5), uint16_t(0)});
        ASSERT_TRUE(r.returned) << c.text;
        EXPECT_EQ(t.drawn, c.drawn) << c.text;
        EXPECT_EQ(m.ds_text(TEXT), c.text);
    }
}

// Whether the text goes on is read back from the text after the wait: a
// frame of the wait that ends the text there ends the reveal, one that
// fills the terminator makes it go on.
TYPED_TEST(ShowText, TheEndIsReadBackFromTheTextAfterTheWait) {
    using P = TypeParam;
    struct Case {
        const char* text;
        uint16_t at;  // the byte the first wait's frame changes
        uint8_t to;
        std::vector<std::string> drawn;
    };
    for (const Case& c : {Case{"AB CD", 2, 0, {"AB"}}, Case{"AB", 2, ' ', {"AB", " "}}}) {
        GameMachine<P> m;
        Reveal<P> t(m);
        m.set_ds_dword(TEXT, 0);
        m.set_ds_dword(uint16_t(TEXT + 4), 0);
        m.poke_text(P::dgroup, TEXT, c.text);
        Fake& frame = m.fake(P::Rid::draw3d_screen_frame);
        frame.action = [&frame, &m, &c] {
            if (frame.calls.size() == 1) m.poke(P::dgroup, uint16_t(TEXT + c.at), {c.to});
        };
        CallResult r = m.call(P::Rid::show_text_over_frame,
                              {TEXT, int16_t(0), int16_t(100), uint16_t(0), uint16_t(5), uint16_t(1)});
        ASSERT_TRUE(r.returned) << c.text;
        EXPECT_EQ(t.drawn, c.drawn) << c.text;
    }
}

// The arguments are read from the frame where each pass's steps use them:
// by_words at its test (w), the text at each character the scan looks at,
// the cut, the word's push, the width, the byte put back and the end test
// (t), the colour (c), y and x (y, x) at their pushes; no_skip (n) only
// when fire is pressed.
TYPED_TEST(ShowText, EachPassReadsTheArgumentsItsStepsUse) {
    using P = TypeParam;
    constexpr uint32_t ARGS = RoutineMachine::STACK_TOP - 12;  // six words
    for (bool fire : {false, true}) {
        GameMachine<P> m;
        Reveal<P> t(m);
        t.clock.passes = 1;
        m.fake(P::Rid::ui_fire_pressed).action = [fire] { cpu_regs.AX = fire; };
        m.poke_text(P::dgroup, TEXT, "AB CD");
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::show_text_over_frame, {TEXT, int16_t(30), int16_t(165), uint16_t(0),
                                                           uint16_t(0x0123), uint16_t(1)})
                        .returned);
        // Fire in the first wait makes the second deadline pass at once.
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, ARGS),
                               {{0, 't'}, {2, 'x'}, {4, 'y'}, {6, 'n'}, {8, 'c'}, {10, 'w'}}),
                  std::string("wtttcyxttt") + (fire ? "n" : "") + "t" + "wttttcyxtttt")
            << fire;
    }
}

// The pictures' flag is tested before the picture's pointer is pushed
// from its slot, segment word first: the one word's picture 0 (S, O),
// then picture 1 (T, P) after it, each after the flag (f).
TYPED_TEST(ShowText, ThePicturesPointerIsPushedAfterTheFlagsTest) {
    using P = TypeParam;
    for (uint16_t remap : {0, 1}) {
        GameMachine<P> m;
        Reveal<P> t(m);
        m.set_ds_word(P::ds::sprite_remap_flag, remap);
        m.poke_text(P::dgroup, TEXT, "A");
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::show_text_over_frame, {TEXT, int16_t(30), int16_t(165), uint16_t(0),
                                                           uint16_t(0x0123), uint16_t(1)})
                        .returned);
        const uint16_t slots = P::ds::bout_show_text_frames;
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::sprite_remap_flag, 'f'}, {slots + 2, 'S'}, {slots, 'O'}, {slots + 6, 'T'},
                                {slots + 4, 'P'}}),
                  "fSOfTP")
            << remap;
    }
}

// The centred reveal pushes its five words from memory last first: the
// colour, no_skip, y, the x it kept in the frame, the text.
TYPED_TEST(ShowText, TheCentredRevealPushesItsWordsLastFirst) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 6, X = ARGS - 4 - 2 - 2;
    GameMachine<P> m;
    ReadLog log;
    m.fake(P::Rid::surf_text_width).action = [&log] { cpu_regs.AX = 100, log.clear(); };
    m.fake(P::Rid::show_text_over_frame);
    ASSERT_TRUE(m.call(P::Rid::show_text_centered_timed, {TEXT, int16_t(175), uint16_t(0)}).returned);
    uint16_t colour = P::ds::bout_colour_heading;
    if constexpr (requires { P::centred_text_colour; }) colour = P::centred_text_colour;  // the program's caption colour
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{colour, 'c'}, {ARGS + 4, 'n'}, {ARGS + 2, 'y'},
                            {X, 'x'}, {ARGS, 't'}}),
              "cnyxt");
}

TYPED_TEST(ShowText, CentredTextsTruncateTowardZero) {
    using P = TypeParam;
    struct Case {
        uint16_t width;
        int16_t x;
    };
    for (const Case& c : {Case{100, 110}, Case{321, 0}, Case{330, -5}}) {
        GameMachine<P> m;
        SharedCallLog log;
        m.set_ds_word(P::ds::bout_colour_heading, 0x0042);
        if constexpr (requires { P::centred_text_colour; })  // the program's caption colour, its own case
            m.set_ds_word(P::centred_text_colour, 0x0042);
        Fake& w = m.fake(P::Rid::surf_text_width);
        w.action = [&c] { cpu_regs.AX = c.width; };
        watch(m, log, P::Rid::show_text_over_frame, "wnnnwn");
        log.answers["show_text_over_frame"] = {1};
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::show_text_centered_timed, {TEXT, int16_t(175), uint16_t(0)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, 25u);  // what its 62 bytes hold, PUSH CS and the near CALL among them
        EXPECT_EQ(cpu_regs.AX, 1);
        EXPECT_EQ(log.lines, (std::vector<std::string>{"show_text_over_frame(1000," +
                                                       std::to_string(uint16_t(c.x)) + ",175,0,0042,1)"}));
    }
}

TYPED_TEST(ShowText, ComposedTextIsInCapitalsWithItsSuffixInThePresentationState) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::rtl_strcpy, P::Rid::rtl_strcat);
    GameMachine<P> m;
    SharedCallLog log;
    m.poke_text(P::dgroup, P::ds::bout_compose_suffix, " wins!");
    m.poke_text(P::dgroup, TEXT, "Kid zorro");
    m.set_ds_dword(P::ds::title_text_style, 0x60000004u);
    m.set_ds_dword(P::ds::bout_default_text_state, 0x50000000u);
    watch(m, log, P::Rid::surf_select_text_state, "f");
    Fake& show = watch(m, log, P::Rid::show_text_centered_timed, "wnn");
    std::string shown;
    show.action = [&] {
        log_call(log, "show_text_centered_timed", "wnn", show.calls.back().args);
        shown = ds_text(m, show.calls.back().args[0]);
    };
    CallResult r = m.call(P::Rid::show_compose_text, {TEXT});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(shown, "KID ZORRO WINS!");
    EXPECT_EQ(m.ds_text(TEXT), "Kid zorro");
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "surf_select_text_state(6000:0004)");
    EXPECT_EQ(log.lines[1].substr(log.lines[1].find(',')), ",185,0)");
    EXPECT_EQ(log.lines[2], "surf_select_text_state(5000:0000)");
}

// Each stretch of the composition charges its call's pushes, the CALL and
// the ADD SP after the call before it; the first the prologue too, the last
// the exit. Between the suffix and the text state runs the strupr: its frame
// and exit (4 + 4), the terminator's LODSB / OR / JZ (3), then by the byte:
// below 'a' 5, above 'z' 7, a letter 10, each with its jump back polled.
// Both text states are pushed from memory, segment word first.
TYPED_TEST(ShowText, ComposingPushesEachTextStateSegmentWordFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    for (auto id : {P::Rid::rtl_strcpy, P::Rid::rtl_strcat, P::Rid::surf_select_text_state,
                    P::Rid::show_text_centered_timed})
        m.fake(id);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::show_compose_text, {TEXT}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::title_text_style + 2, 'S'}, {P::ds::title_text_style, 'O'},
                            {P::ds::bout_default_text_state + 2, 'D'}, {P::ds::bout_default_text_state, 'd'}}),
              "SODd");
}

TYPED_TEST(ShowText, ComposingChargesEachCallsPushesTheFrameAndTheStruprByTheByte) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* text;
        const char* shown;
        uint64_t strupr;
    };
    for (const Case& c : {Case{"", "", 11}, Case{"A", "A", 16}, Case{"{", "{", 18}, Case{"z", "Z", 21},
                          Case{"Kid zorro", "KID ZORRO", 11 + 5 + 10 + 10 + 5 + 5 * 10}}) {
        GameMachine<P> m;
        std::vector<uint64_t> at;
        for (Rid id : {Rid::rtl_strcpy, Rid::rtl_strcat, Rid::surf_select_text_state, Rid::show_text_centered_timed})
            m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        Fake& copy = m.fake(Rid::rtl_strcpy);
        copy.action = [&] {
            at.push_back(cpu_cycles);
            m.poke_text(P::dgroup, copy.calls.back().args[0], c.text);
        };
        std::string shown;
        Fake& show = m.fake(Rid::show_text_centered_timed);
        show.action = [&] {
            at.push_back(cpu_cycles);
            shown = ds_text(m, show.calls.back().args[0]);
        };
        const uint64_t start = cpu_cycles;
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(Rid::show_compose_text, {TEXT}).returned);
        ASSERT_EQ(at.size(), 5u);
        const std::vector<uint64_t> gaps = {at[0] - start, at[1] - at[0], at[2] - at[1],
                                            at[3] - at[2], at[4] - at[3], cpu_cycles - at[4]};
        // the centred text's call: PUSH CS too
        EXPECT_EQ(gaps, (std::vector<uint64_t>{7, 6, 4 + c.strupr + 4, 9, 4, 4})) << c.text;
        EXPECT_EQ(trail.polls.size(), std::string(c.text).size()) << c.text;
        EXPECT_EQ(shown, c.shown);
    }
}

// The name's stretches: the prologue and the index's tests by the way
// taken, the product and the copy's pushes; then each call's pushes after
// the ADD SP before it (the strupr of an empty name: its frame, one byte
// tested, its exit); the exit, MOV SP,BP / POP BP / RETF with no ADD SP
// after the print (the 80 bytes hold none).
TYPED_TEST(ShowText, TheNameChargesItsIndexByTheWayTakenAndEachCallsPushes) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t other, winner;
        uint64_t to_copy;
    };
    for (const Case& c : {Case{0, 1, 3 + 2 + 1 + 7}, Case{1, 0, 3 + 2 + 4 + 7}, Case{1, 1, 3 + 2 + 4 + 7}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::bout_winner, c.winner);
        std::vector<uint64_t> at;
        Fake& copy = m.fake(Rid::rtl_strcpy);
        copy.action = [&] {
            at.push_back(cpu_cycles);
            m.poke(P::dgroup, copy.calls.back().args[0], {0});
        };
        m.fake(Rid::game_print_measured).action = [&at] { at.push_back(cpu_cycles); };
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::show_print_boxer_name, {c.other, int16_t(34)}).returned);
        ASSERT_EQ(at.size(), 2u);
        EXPECT_EQ((std::vector<uint64_t>{at[0] - start, at[1] - at[0], cpu_cycles - at[1]}),
                  (std::vector<uint64_t>{c.to_copy, 4 + 11 + 5, 3}))
            << c.other << " " << c.winner;
    }
}

TYPED_TEST(ShowText, BillingLinesByFightKind) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::rtl_strcpy, P::Rid::rtl_strcat, P::Rid::rtl_itoa, P::Rid::rtl_ldiv);
    for (uint16_t kind : {0, 1, 2, 7}) {
        GameMachine<P> m;
        std::vector<std::string> lines;
        m.set_ds_dword(P::ds::round_time_limit, 180000);
        m.set_ds_word(P::ds::rounds_per_bout, 3);
        m.set_ds_word(P::ds::fight_kind, kind);
        m.set_ds_word(P::ds::bout_colour_heading, 0x11);
        m.set_ds_word(P::ds::bout_colour_player, 0x22);
        m.set_ds_word(P::ds::bout_colour_opponent, 0x33);
        m.poke_text(P::dgroup, P::ds::bout_after_rounds_text, " rounds of ");
        m.poke_text(P::dgroup, P::ds::bout_after_minutes_text, " min");  // overlaps the text before it, as it may
        m.poke_text(P::dgroup, P::ds::bout_heading_texts[0], "EXHIBITION");
        m.poke_text(P::dgroup, P::ds::bout_heading_texts[1], "CAREER");
        m.poke_text(P::dgroup, P::ds::bout_heading_texts[2], "TITLE");
        m.poke_text(P::dgroup, P::ds::bout_between_names_text, "versus");
        m.poke_text(P::dgroup, P::ds::side_profile, "Red");
        m.poke_text(P::dgroup, uint16_t(P::ds::side_profile + 136), "Blue");
        m.set_ds_dword(P::ds::title_text_style, 0x60000000u);
        m.set_ds_dword(P::ds::bout_default_text_state, 0x50000000u);
        Fake& state = m.fake(P::Rid::surf_select_text_state);
        Fake& print = m.fake(P::Rid::game_print_centered);
        print.action = [&] {
            const auto& a = print.calls.back().args;
            lines.push_back(ds_text(m, a[0]) + "@" + std::to_string(a[1]) + "/" + std::to_string(a[2]));
            EXPECT_EQ(state.count(), 1u);  // drawn in the presentation's state
        };
        std::string after = ds_text(m, P::ds::bout_after_rounds_text);  // what the line is built from
        CallResult r = m.call(P::Rid::show_print_number_lines);
        ASSERT_TRUE(r.returned);
        std::string heading = kind == 0 ? "EXHIBITION" : kind == 1 ? "CAREER" : "TITLE";
        EXPECT_EQ(lines, (std::vector<std::string>{heading + "@40/17", "3" + after + "3 min@60/17", "Red@80/34",
                                                   "versus@90/17", "Blue@100/51"}))
            << kind;
        ASSERT_EQ(state.count(), 2u);
        EXPECT_EQ(state.arg(0, 1), 0x6000);
        EXPECT_EQ(state.arg(1, 1), 0x5000);
    }
}

// The heading's choice by the way taken: from the presentation state's
// CALL its ADD SP, the tests and the heading's load (kind 0 one test and the
// JMP, kind 1 two tests and the JMP, any other two tests), then the first
// line's pushes and CALL (5).
TYPED_TEST(ShowText, TheHeadingsChoiceIsChargedByTheWayTaken) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    SKIP_UNLESS_WRITTEN(P, Rid::rtl_ldiv);
    const struct { uint16_t kind; uint64_t choice; } cases[] = {{0, 5}, {1, 7}, {2, 6}, {9, 6}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::fight_kind, c.kind);
        std::vector<uint64_t> state_at, print_at;
        m.fake(Rid::surf_select_text_state).action = [&] { state_at.push_back(cpu_cycles); };
        m.fake(Rid::game_print_centered).action = [&] { print_at.push_back(cpu_cycles); };
        ASSERT_TRUE(m.call(Rid::show_print_number_lines).returned);
        ASSERT_EQ(print_at.size(), 5u);
        EXPECT_EQ(print_at[0] - state_at[0], c.choice + 5) << c.kind;
    }
}

// The heading's tests each read the kind: one CMP for kind 0, two for any
// other.
TYPED_TEST(ShowText, TheHeadingsTestsReadTheKindAtEachCompare) {
    using P = TypeParam;
    for (const auto& [kind, reads] : {std::pair<uint16_t, size_t>{0, 1}, {1, 2}, {9, 2}}) {
        GameMachine<P> m;
        for (auto id : {P::Rid::rtl_itoa, P::Rid::rtl_strcpy, P::Rid::rtl_strcat, P::Rid::surf_select_text_state,
                        P::Rid::game_print_centered})
            m.fake(id);
        m.fake(P::Rid::rtl_ldiv).pops = 8;
        m.set_ds_word(P::ds::fight_kind, kind);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::show_print_number_lines).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{P::ds::fight_kind, 'k'}}), std::string(reads, 'k'))
            << kind;
    }
}

// The billing's stretches: each call charges at least its pushes, its CALL
// and the ADD SP of the call before (the division takes its own words
// off), and the exit its own ADD SP and RETF.
TYPED_TEST(ShowText, BillingChargesEachCallsPushesAndTheAddSpBefore) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    SKIP_UNLESS_WRITTEN(P, Rid::rtl_ldiv);  // it takes its own words off
    GameMachine<P> m;
    SharedCallLog log;
    watch(m, log, Rid::rtl_itoa, "nnn");
    watch(m, log, Rid::rtl_strcpy, "ww");
    watch(m, log, Rid::rtl_strcat, "ww");
    watch(m, log, Rid::surf_select_text_state, "f");
    watch(m, log, Rid::game_print_centered, "wnw");
    m.set_ds_word(P::ds::fight_kind, 1);
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(Rid::show_print_number_lines).returned);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    EXPECT_EQ(log.lines.size(), 13u);
}

// The card's round limit is pushed from memory high word first (L, l),
// and both text states segment word first.
TYPED_TEST(ShowText, TheCardPushesItsLimitAndStatesFromMemory) {
    using P = TypeParam;
    GameMachine<P> m;
    for (auto id : {P::Rid::rtl_itoa, P::Rid::rtl_strcpy, P::Rid::rtl_strcat, P::Rid::surf_select_text_state,
                    P::Rid::game_print_centered})
        m.fake(id);
    Fake& ldiv = m.fake(P::Rid::rtl_ldiv);
    ldiv.pops = 8;
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::show_print_number_lines).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::round_time_limit + 2, 'L'}, {P::ds::round_time_limit, 'l'},
                            {P::ds::title_text_style + 2, 'S'}, {P::ds::title_text_style, 'O'},
                            {P::ds::bout_default_text_state + 2, 'D'}, {P::ds::bout_default_text_state, 'd'}}),
              "LlSODd");
}

TYPED_TEST(ShowText, BoxerNameIsTheWinnersOrTheOthersInCapitals) {
    using P = TypeParam;
    struct Case {
        uint16_t other, winner;
        const char* name;
    };
    for (const Case& c : {Case{0, 0, "RED-EYE 2"}, Case{0, 1, "BLUE"}, Case{1, 0, "BLUE"}, Case{1, 1, "RED-EYE 2"}}) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, P::ds::side_profile, "Red-eye 2");
        m.poke_text(P::dgroup, uint16_t(P::ds::side_profile + 136), "blue");
        m.set_ds_word(P::ds::bout_winner, c.winner);
        std::string shown;
        Fake& print = m.fake(P::Rid::game_print_measured);
        print.action = [&] { shown = ds_text(m, print.calls.back().args[0]); };
        CallResult r = m.call(P::Rid::show_print_boxer_name, {c.other, int16_t(34)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(shown, c.name) << c.other << c.winner;
        EXPECT_EQ(print.arg(0, 1), 34);
        EXPECT_EQ(m.ds_text(P::ds::side_profile), "Red-eye 2");
    }
}

// The message line's fixture: side colours, two messages, two positions.
template <class P>
struct MessageLine {
    SharedCallLog log;
    explicit MessageLine(GameMachine<P>& m) {
        m.set_ds_word(P::ds::colour_panel, 0x0907);
        m.set_ds_word(P::ds::bout_colour_player, 0x21);
        m.set_ds_word(P::ds::bout_colour_opponent, 0x31);
        m.set_ds_word(P::ds::bout_message_x, 40);
        m.set_ds_word(uint16_t(P::ds::bout_message_x + 2), 200);
        m.set_ds_word(P::ds::bout_message_texts, 0x2000);
        m.set_ds_word(uint16_t(P::ds::bout_message_texts + 2), 0x2010);
        watch(m, log, P::Rid::surf_select_screen, "");
        watch(m, log, P::Rid::gfx_set_text_colors, "ww");
        watch(m, log, P::Rid::game_print_outlined, "wnn");
        watch(m, log, P::Rid::gfx_fill_rect, "nnnnw");
    }
};

TYPED_TEST(ShowText, PostingClearsTheOldMessageThenDrawsAndStamps) {
    using P = TypeParam;
    GameMachine<P> m;
    MessageLine<P> line(m);
    m.set_ds_word(P::ds::tick_stamp, 500);
    m.set_ds_word(P::ds::bout_message_line_stamp, 480);  // an older message, 20 ticks ago
    CallResult r = m.call(P::Rid::show_post_message_line, {uint16_t(1), uint16_t(1)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(line.log.lines, (std::vector<std::string>{"surf_select_screen()", "gfx_fill_rect(24,150,288,9,0907)",
                                                        "gfx_set_text_colors(0031,0000)",
                                                        "game_print_outlined(2010,200,150)"}));
    EXPECT_EQ(m.ds_word(P::ds::bout_message_line_side), 1);
    EXPECT_EQ(m.ds_word(P::ds::bout_message_line_stamp), 500);
}

// Posting with its callees stood in for: the prologue with the first CALL,
// each call's pushes and ADD SP, the side's colour by CMP / JNZ with the
// JMP past the other side's load on side 0's way, the grid's test, and the
// two stores with POP BP / RETF on the way out, in the single view and in
// the grid.
// A post reads the side from the frame at each step that uses it: its
// colour's compare (s), the x word's index (s, X) before the message's
// (m, T), and the side's store (s) before the stamp's (k); an expiry
// reads the stamp (a) before the tick.
TYPED_TEST(ShowText, PostingAndExpiryReadTheirWordsInTheirStepsOrder) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 4;
    GameMachine<P> m;
    MessageLine<P> line(m);  // the post's forced expiry reads neither stamp nor tick
    m.set_ds_word(P::ds::bout_grid_mode, 0);
    const std::initializer_list<std::pair<int, char>> letters = {
        {ARGS, 's'},
        {ARGS + 2, 'm'},
        {P::ds::bout_message_x + 2, 'X'},
        {P::ds::bout_message_texts, 'T'},
        {P::ds::tick_stamp, 'k'},
        {P::ds::bout_message_line_stamp, 'a'}};
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::show_post_message_line, {1, 0}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), letters), "ssXmTsk");
    }
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::show_expire_message_line, {0}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{P::ds::bout_message_line_stamp, 'a'},
                                                                 {P::ds::tick_stamp, 'k'}}),
              "ak");
}

TYPED_TEST(ShowText, PostingChargesItsPrologueCallsAndExit) {
    using P = TypeParam;
    for (uint16_t side : {0, 1})
    for (uint16_t grid : {0, 1}) {
        GameMachine<P> m;
        SharedCallLog log;
        m.set_ds_word(P::ds::bout_grid_mode, grid);
        for (auto id : {P::Rid::surf_select_screen, P::Rid::show_expire_message_line, P::Rid::gfx_set_text_colors,
                        P::Rid::game_print_outlined})
            watch(m, log, id, "");
        CallStretches stretches(log);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::show_post_message_line, {side, uint16_t(0)}).returned);
        // The expiry's PUSH CS in both.
        EXPECT_EQ(cpu_cycles - before, (grid == 0 ? 34u : 24u) + (side == 0 ? 1u : 0u)) << side << grid;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << side << grid;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << side << grid;
    }
}

TYPED_TEST(ShowText, MessageExpiresAfterOneHundredTicksAcrossTheWrap) {
    using P = TypeParam;
    struct Case {
        uint16_t tick;
        bool cleared;
    };
    for (const Case& c : {Case{65500, false}, Case{64, false}, Case{65, true}, Case{30000, true}}) {
        GameMachine<P> m;
        MessageLine<P> line(m);
        m.set_ds_word(P::ds::bout_message_line_stamp, 65500);
        m.set_ds_word(P::ds::bout_message_line_side, 0);
        m.set_ds_word(P::ds::tick_stamp, c.tick);
        CallResult r = m.call(P::Rid::show_expire_message_line, {uint16_t(0)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(line.log.lines.size(), c.cleared ? 1u : 0u) << c.tick;
        EXPECT_EQ(m.ds_word(P::ds::bout_message_line_side), c.cleared ? 0xFFFF : 0) << c.tick;
    }
}

// The expiry's ways out: a message still young leaves after its age's
// test by POP BP, RETF; a cleared or forced one after the side's store.
// The prologue is in the first block, and the fill's pushes, CALL and ADD SP
// are charged in the single view: its 68 bytes hold 27 instructions.
TYPED_TEST(ShowText, TheExpiryChargesItsAgeTestAndEachWayOut) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t force, tick, grid;
        std::vector<uint64_t> charges;
    };
    const Case cases[] = {
        {"young", 0, 20, 1, {4, 5, 2}},
        {"old, in the grid", 0, 500, 1, {4, 5, 2, 3}},
        {"forced, in the grid", 1, 20, 1, {4, 2, 3}},
        {"old, in the single view", 0, 500, 0, {4, 5, 2, 10, 1, 3}},
        {"forced, in the single view", 1, 20, 0, {4, 2, 10, 1, 3}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        MessageLine<P> line(m);
        m.set_ds_word(P::ds::bout_message_line_stamp, 10);
        m.set_ds_word(P::ds::tick_stamp, c.tick);
        m.set_ds_word(P::ds::bout_grid_mode, c.grid);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::show_expire_message_line, {c.force}).returned) << c.name;
        EXPECT_EQ(charge.charges(), c.charges) << c.name;
    }
}

// A forced expiry reads neither the stamp nor the tick; an unforced one
// reads both. The test moves DS onto the planar window, whose reads it sees.
TYPED_TEST(ShowText, ForcedExpiryReadsNeitherStampNorTick) {
    using P = TypeParam;
    for (uint16_t force : {1, 0}) {
        GameMachine<P> m;
        MessageLine<P> line(m);
        m.set_ds_word(P::ds::bout_message_line_stamp, 10);
        m.set_ds_word(P::ds::tick_stamp, 500);
        const std::vector<uint16_t> reads = data_segment_reads(
            P::dgroup, [&] { ASSERT_TRUE(m.call(P::Rid::show_expire_message_line, {force}).returned); });
        auto has = [&](uint16_t off) { return std::count(reads.begin(), reads.end(), off) != 0; };
        EXPECT_EQ(has(P::ds::bout_message_line_stamp), force == 0) << force;
        EXPECT_EQ(has(P::ds::tick_stamp), force == 0) << force;
        EXPECT_EQ(line.log.lines.size(), 1u) << force;  // cleared either way
    }
}

TYPED_TEST(ShowText, GridModeKeepsTheBookkeepingButDrawsNothing) {
    using P = TypeParam;
    GameMachine<P> m;
    MessageLine<P> line(m);
    m.set_ds_word(P::ds::bout_grid_mode, 1);
    m.set_ds_word(P::ds::tick_stamp, 7);
    ASSERT_TRUE(m.call(P::Rid::show_post_message_line, {uint16_t(0), uint16_t(0)}).returned);
    EXPECT_EQ(line.log.lines, (std::vector<std::string>{"surf_select_screen()", "gfx_set_text_colors(0021,0000)"}));
    EXPECT_EQ(m.ds_word(P::ds::bout_message_line_side), 0);
    EXPECT_EQ(m.ds_word(P::ds::bout_message_line_stamp), 7);
    m.set_ds_word(P::ds::tick_stamp, 300);
    ASSERT_TRUE(m.call(P::Rid::show_expire_message_line, {uint16_t(0)}).returned);
    EXPECT_EQ(line.log.lines.size(), 2u);
    EXPECT_EQ(m.ds_word(P::ds::bout_message_line_side), 0xFFFF);
}

TYPED_TEST(ShowText, TextBandIsFilledWithThePanelColourWord) {
    using P = TypeParam;
    GameMachine<P> m;
    SharedCallLog log;
    m.set_ds_word(P::ds::colour_panel, 0x1234);
    watch(m, log, P::Rid::gfx_fill_rect, "nnnnw");
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::show_clear_text_band).returned);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"gfx_fill_rect(0,160,320,40,1234)"}));
    // The five pushes and the CALL, then ADD SP and RETF: 28 bytes up to
    // the next routine hold no more.
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{10, 2}));
}

// The rooms these fill exactly put each call's return where their bytes do:
// each call pushes that offset and the run after it reports there, as do
// the joins the bytes fix; runs after a jump not taken stand at the entry.
// Offsets from each routine's entry.
TYPED_TEST(ShowText, ExactRoomsReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* way;
        Rid routine;
        std::vector<uint16_t> args;
        uint16_t grid, stamp;  // the grid's mode; the message's stamp, the tick 1000
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {"text band", Rid::show_clear_text_band, {}, 0, 0, {0x18}, {0, 0x18}},
        {"centred", Rid::show_text_centered_timed, {TEXT, 50, 0}, 0, 0, {0x0E, 0x36}, {0, 0x0E, 0x36}},
        {"winner's name", Rid::show_print_boxer_name, {0, 34}, 0, 0, {0x31, 0x4C},
         {0, 0, 0x1F, 0x31, 0, 0, 0, 0x3D, 0x4C}},
        {"other's name", Rid::show_print_boxer_name, {1, 34}, 0, 0, {0x31, 0x4C},
         {0, 0, 0x1F, 0x31, 0, 0, 0, 0x3D, 0x4C}},
        {"posted", Rid::show_post_message_line, {1, 0}, 0, 0, {0x08, 0x10, 0x2A, 0x4F},
         {0, 0x08, 0x10, 0x2A, 0, 0x4F, 0x52}},
        {"posted over the grid", Rid::show_post_message_line, {0, 1}, 1, 0, {0x08, 0x10, 0x2A},
         {0, 0x08, 0x10, 0x2A, 0x52}},
        {"forced expiry", Rid::show_expire_message_line, {1}, 0, 0, {0x39}, {0, 0x19, 0, 0x39, 0x3C}},
        {"young message", Rid::show_expire_message_line, {0}, 0, 990, {}, {0, 0, 0}},
        {"old message over the grid", Rid::show_expire_message_line, {0}, 1, 800, {}, {0, 0, 0x19, 0x3C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.routine).off;
        m.poke_text(P::dgroup, TEXT, "AB");
        m.set_ds_word(P::ds::bout_grid_mode, c.grid);
        m.set_ds_word(P::ds::tick_stamp, 1000);
        m.set_ds_word(P::ds::bout_message_line_stamp, c.stamp);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (Rid id : {Rid::gfx_fill_rect, Rid::surf_text_width, Rid::show_text_over_frame, Rid::rtl_strcpy,
                       Rid::game_print_measured, Rid::surf_select_screen, Rid::show_expire_message_line,
                       Rid::gfx_set_text_colors, Rid::game_print_outlined})
            if (id != c.routine) m.fake(id).action = note;
        BlockStamps blocks;
        const std::vector<uint16_t>& a = c.args;
        const CallResult r = a.empty()      ? m.call(c.routine)
                             : a.size() == 1 ? m.call(c.routine, {a[0]})
                             : a.size() == 2 ? m.call(c.routine, {a[0], a[1]})
                                             : m.call(c.routine, {a[0], a[1], a[2]});
        ASSERT_TRUE(r.returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x60);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

}  // namespace
