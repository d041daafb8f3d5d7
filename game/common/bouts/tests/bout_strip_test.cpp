// The panel strip: its background, edges and studs, and the replay speed
// counter, with the drawing callees logged (the counter's text is read from
// emulated memory when it is drawn; the decimal conversion is the real one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/kit/testing/stretch_clock.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(BoutStrip, Vga, Ega, Cga, Tandy);

using Lines = std::vector<std::string>;

// A word as the call log shows it (13DA).
std::string hex(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w & 0xFFFF);
    return b;
}

template <class P>
struct Strip {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    Strip() {
        m.set_ds_word(P::ds::colour_panel, 0x0011);
        m.set_ds_word(P::ds::bout_colour_panel_edge, 0x0022);
        m.set_ds_word(P::ds::ui_text_colour, 0x0033);
        m.set_ds_word(P::ds::bar_colour_endurance, 0x0044);
        watch(m, log, Rid::gfx_fill_rect, "nnnnw");
        watch(m, log, Rid::poly_draw_line, "nnnnw");
        watch(m, log, Rid::gfx_put_pixel, "nnw");
    }
};

// A stud's 86 bytes hold one form: the prologue, per pixel the colour word
// pushed from memory (read again at each pixel), the coordinates, the CALL
// and ADD SP,6, then POP BP / RETF: 32 instructions, every stretch charged.
TYPED_TEST(BoutStrip, AStudReadsItsColourAtEachPixelAndChargesItsBytes) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Strip<P> s;
    Fake& put = watch(s.m, s.log, Rid::gfx_put_pixel, "nnw");
    put.action = [&s, &put] {
        log_call(s.log, "gfx_put_pixel", "nnw", put.calls.back().args);
        // Each pixel's call moves both colours on: a kept copy would not see it.
        s.m.set_ds_word(P::ds::ui_text_colour, uint16_t(s.m.ds_word(P::ds::ui_text_colour) + 1));
        s.m.set_ds_word(P::ds::bout_colour_panel_edge, uint16_t(s.m.ds_word(P::ds::bout_colour_panel_edge) + 1));
    };
    CallStretches stretches(s.log);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(s.m.call(Rid::bout_draw_corner_pixels, {uint16_t(3), uint16_t(163)}).returned);
    EXPECT_EQ(cpu_cycles - before, 32u);
    EXPECT_EQ(stretches.uncharged(), Lines{});
    EXPECT_EQ(stretches.short_of_calls(), Lines{});
    EXPECT_EQ(s.log.lines, (Lines{"gfx_put_pixel(3,163,0033)", "gfx_put_pixel(4,164,0034)",
                                  "gfx_put_pixel(4,163,0024)", "gfx_put_pixel(3,164,0025)"}));
}

// Each corner pixel pushes its words from memory last first: the colour
// (c, e), then y and x from the frame, at every pixel.
TYPED_TEST(BoutStrip, EachCornerPixelReadsItsColourAndTheFrameWords) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 4;
    Strip<P> s;
    s.m.fake(P::Rid::gfx_put_pixel);
    ReadLog log;
    ASSERT_TRUE(s.m.call(P::Rid::bout_draw_corner_pixels, {uint16_t(3), uint16_t(163)}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::ui_text_colour, 'c'}, {P::ds::bout_colour_panel_edge, 'e'}, {ARGS, 'x'},
                            {ARGS + 2, 'y'}}),
              "cyxcyxeyxeyx");
}

TYPED_TEST(BoutStrip, BottomPanelFillsEdgesAndStudsInOrder) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Strip<P> s;
    ASSERT_TRUE(s.m.call(Rid::bout_draw_bottom_panel).returned);
    Lines want = {"gfx_fill_rect(0,160,320,40,0011)", "poly_draw_line(0,160,319,160,0022)",
                  "poly_draw_line(0,160,0,199,0022)"};
    for (auto [x, y] : {std::pair{3, 163}, {3, 194}, {313, 163}, {313, 194}}) {
        const std::string a = std::to_string(x), b = std::to_string(y), a1 = std::to_string(x + 1),
                          b1 = std::to_string(y + 1);
        want.push_back("gfx_put_pixel(" + a + "," + b + ",0033)");
        want.push_back("gfx_put_pixel(" + a1 + "," + b1 + ",0033)");
        want.push_back("gfx_put_pixel(" + a1 + "," + b + ",0022)");
        want.push_back("gfx_put_pixel(" + a + "," + b1 + ",0022)");
    }
    EXPECT_EQ(s.log.lines, want);
}

TYPED_TEST(BoutStrip, AlternativeColoursLeaveOutTheStuds) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Strip<P> s;
    s.m.set_ds_word(P::ds::alt_colour_mode, 1);
    ASSERT_TRUE(s.m.call(Rid::bout_draw_bottom_panel).returned);
    EXPECT_EQ(s.log.names(), (Lines{"gfx_fill_rect", "poly_draw_line", "poly_draw_line"}));
}

// Each of the strip's calls is charged at least its pushes, its CALL and
// the ADD SP after the call before, with the studs or without them.
TYPED_TEST(BoutStrip, BottomPanelChargesEveryCallsStretch) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t alt : {0, 1}) {
        Strip<P> s;
        watch(s.m, s.log, Rid::bout_draw_corner_pixels, "nn");
        s.m.set_ds_word(P::ds::alt_colour_mode, alt);
        CallStretches stretches(s.log);
        ASSERT_TRUE(s.m.call(Rid::bout_draw_bottom_panel).returned);
        EXPECT_EQ(stretches.uncharged(), Lines{}) << alt;
        EXPECT_EQ(stretches.short_of_calls(), Lines{}) << alt;
        EXPECT_EQ(s.log.lines.size(), alt ? 3u : 7u);
    }
}

// The studs are drawn by a routine of the strip's own segment: the stretch
// before each stud runs its two corner words (MOV AX,n / PUSH AX each), PUSH
// CS and the near CALL, after the edge's ADD SP,10 and the colour's CMP /
// JNZ (the first) or the stud before's ADD SP,4; then ADD SP,4 and RETF.
TYPED_TEST(BoutStrip, EachStudsCallChargesItsWordsPushCsAndTheCall) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Strip<P> s;
    std::vector<uint64_t> at;
    auto stamp = [&at] { at.push_back(cpu_cycles); };
    watch(s.m, s.log, Rid::poly_draw_line, "nnnnw", stamp);
    watch(s.m, s.log, Rid::bout_draw_corner_pixels, "nn", stamp);
    ASSERT_TRUE(s.m.call(Rid::bout_draw_bottom_panel).returned);
    at.push_back(cpu_cycles);
    ASSERT_EQ(at.size(), 7u);  // the two edges, the four studs, the return
    std::vector<uint64_t> stretches;
    for (size_t i = 2; i < at.size(); i++) stretches.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(stretches, (std::vector<uint64_t>{3 + 6, 1 + 6, 1 + 6, 1 + 6, 2}));
}

// The counter's world: the text drawn is read back when gfx_draw_text runs.
template <class P>
struct Counter {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    std::vector<std::string> drawn;
    Counter(uint16_t value, uint16_t shown) {
        m.set_ds_word(P::ds::bar_colour_endurance, 0x0044);
        m.set_ds_word(P::ds::bout_replay_speed_percent, value);
        m.set_ds_word(P::ds::bout_counter_shown, shown);
        m.poke_text(P::dgroup, P::ds::bout_counter_suffix, "%");
        for (typename P::Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show}) watch(m, log, id, "");
        watch(m, log, Rid::surf_select_text_state, "f");
        watch(m, log, Rid::gfx_draw_rle_bitmap, "f");
        watch(m, log, Rid::gfx_set_text_colors, "ww");
        Fake& t = watch(m, log, Rid::gfx_draw_text, "wnn");
        t.action = [this, &t, first = t.action] {
            first();
            drawn.push_back(ds_text(m, t.calls.back().args[0]));
        };
    }
    void run(uint16_t force) {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::bout_draw_counter, {force}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
};

TYPED_TEST(BoutStrip, CounterDrawsOnlyAChangedOrForcedFigure) {
    using P = TypeParam;
    struct Case {
        uint16_t value, shown, force;
        std::vector<std::string> drawn;
        uint16_t value_after;
    };
    const Case cases[] = {
        {100, 100, 0, {}, 100},        // unchanged: nothing drawn
        {100, 100, 1, {"100%"}, 100},  // forced
        {150, 100, 0, {"150%"}, 150},  // changed
        {0, 100, 0, {"1%"}, 1},        // raised to 1
        {0xFFF6, 1, 0, {"1%"}, 1},     // negative: raised to 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Counter<P> k(c.value, c.shown);
        const uint64_t before = cpu_cycles;
        k.run(c.force);
        // Unchanged: the prologue and the two tests, then MOV SP,BP / POP BP / RETF.
        if (c.drawn.empty()) {
            EXPECT_EQ(cpu_cycles - before, 11u);
        }
        EXPECT_EQ(k.drawn, c.drawn);
        EXPECT_EQ(k.m.ds_word(P::ds::bout_replay_speed_percent), c.value_after);
        EXPECT_EQ(k.m.ds_word(P::ds::bout_counter_shown), c.drawn.empty() ? c.shown : c.value_after);
    }
}

TYPED_TEST(BoutStrip, CounterDrawsOverItsBackgroundWithThePanelFontThenRestoresTheDefault) {
    using P = TypeParam;
    Counter<P> k(200, 0xFFFF);
    k.m.set_ds_dword(P::ds::bout_panel_font, 0x12340010);  // the strip's text state
    k.m.set_ds_dword(P::ds::bout_default_text_state, 0x12340020);  // the default one
    k.m.set_ds_dword(P::ds::bout_panel_pictures + 4 * 2, 0x20000008);  // the counter's background picture
    k.run(0);
    ASSERT_EQ(k.log.lines.size(), 7u);
    const std::string text_line = k.log.lines[4];
    EXPECT_EQ(text_line.substr(text_line.find(',')), ",252,165)");
    k.log.lines[4] = "gfx_draw_text";
    EXPECT_EQ(k.log.lines, (Lines{"surf_select_text_state(1234:0010)", "gfx_draw_rle_bitmap(2000:0008)",
                                  "ui_mouse_hide()", "gfx_set_text_colors(0044,0000)", "gfx_draw_text",
                                  "ui_mouse_show()", "surf_select_text_state(1234:0020)"}));
}

// The clock's world: the texts of gfx_draw_text_alt are read back as drawn.
template <class P>
struct Clock {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    std::vector<std::string> drawn;  // "x,y:text"
    Clock(int32_t left) {
        m.set_ds_dword(P::ds::round_time_limit, 180000);
        m.set_ds_dword(P::ds::fight_clock, uint32_t(180000 - left));
        m.set_ds_word(P::ds::bar_colour_endurance, 0x0044);
        m.poke_text(P::dgroup, P::ds::bout_clock_text, ":");
        m.set_ds_dword(P::ds::bout_panel_pictures + 4 * 1, 0x20000004);  // the clock's background picture
        for (typename P::Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show}) watch(m, log, id, "");
        watch(m, log, Rid::surf_select_text_state, "f");
        watch(m, log, Rid::gfx_draw_rle_bitmap, "f");
        watch(m, log, Rid::gfx_set_text_colors, "ww");
        Fake& t = watch(m, log, Rid::gfx_draw_text_alt, "wnn");
        t.action = [this, &t, first = t.action] {
            first();
            const auto& a = t.calls.back().args;
            drawn.push_back(std::to_string(a[1]) + "," + std::to_string(a[2]) + ":" + ds_text(m, a[0]));
        };
    }
    void set_left(int32_t left) { m.set_ds_dword(P::ds::fight_clock, uint32_t(180000 - left)); }
    // A five-minute round with `left` to go, none of the clock's three
    // figures shown yet.
    void five_minutes_unshown(int32_t left) {
        m.set_ds_dword(P::ds::round_time_limit, 300000);
        m.set_ds_dword(P::ds::fight_clock, uint32_t(300000 - left));
        for (uint16_t i = 0; i < 3; i++) m.set_ds_word(uint16_t(P::ds::bout_clock_shown + 2 * i), 0xFFFF);
    }
    void run(uint16_t x, uint16_t y, uint16_t full) {
        drawn.clear();
        log.lines.clear();
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::bout_draw_panel_numbers, {x, y, full}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
};

// The clock's x and y stay in the frame: the full draw's test (f), the
// background's x test, the fixed text's y and x, and each changed field's
// y and x pushes read them there.
TYPED_TEST(BoutStrip, TheClockReadsItsPlaceFromTheFrameAtEachPush) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 6;
    Clock<P> c(95000);
    ReadLog log;
    c.run(5, 165, 1);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, ARGS), {{0, 'x'}, {2, 'y'}, {4, 'f'}}), "fxyxyxyxyx");
    EXPECT_EQ(c.drawn, (std::vector<std::string>{"13,165::", "5,165:1", "21,165:35", "45,165:0"}));
}

// The time left (T, its high word first at each signed compare) and the
// minute (m) live in the clock's frame below its two texts: each threshold
// compare reads them there, a minute taken off subtracts in place, the
// division pushes T's two words, and the digit, the field's test and its
// store each read m. The MCGA/VGA and EGA programs divide before the
// minute's field, the CGA and Tandy programs after it.
TYPED_TEST(BoutStrip, TheClockKeepsTheTimeLeftAndTheMinuteInItsFrame) {
    using P = TypeParam;
    constexpr bool after = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy>;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 12;
    struct Case {
        int32_t left;
        std::string compares;
    };
    const Case cases[] = {
        {59999, "TTTt"},     // below all three: the high word below twice, equal, then the low word
        {125430, "TTttT"},   // two minutes: the low word's compare, then SUB [T] and SBB [T+2]
        {240000, "TtT"},     // three minutes: the high word above at the first compare
        {-500, "TTTt"},      // a negative time left stored as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        Clock<P> k(c.left);
        k.five_minutes_unshown(c.left);
        ReadLog log;
        k.run(5, 165, 0);
        const std::string divide = "Tt", minute = "mmm";
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, BP - 12), {{0, 'm'}, {2, 't'}, {4, 'T'}}),
                  c.compares + (after ? minute + divide : divide + minute));
    }
}

// The seconds (S) and tenths (t) the division finds are stored in the
// clock's frame below the minute, as they must outlive the fields' calls:
// each field's test reads its word, and a field drawn reads it again for
// its conversion's figure and for its shown word's store.
TYPED_TEST(BoutStrip, TheClockKeepsTheSecondsAndTenthsInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 12;
    struct Case {
        uint16_t full;
        int32_t left;
        const char* want;
    } cases[] = {{1, 65430, "SSSttt"}, {0, 65430, "St"}, {0, 65330, "Sttt"}};
    Clock<P> k(65430);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.full << " " << c.left);
        k.set_left(c.left);
        std::string got;
        {
            ReadLog log;
            k.run(5, 165, c.full);
            got = read_letters(log.all(), cpu_linear(P::dgroup, BP), {{-14, 'S'}, {-16, 't'}});
        }
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(k.m.word(P::dgroup, uint16_t(BP - 14)), 5);
        EXPECT_EQ(k.m.word(P::dgroup, uint16_t(BP - 16)), uint16_t(c.left == 65430 ? 4 : 3));
    }
}

// The counter's, the clock's and the options row's far pointers of memory
// are pushed by their two PUSHes, each segment word read before its offset
// word: the panel font, the background picture, then the default text
// state; the options row's picture, whose bytes from 04h to 11h are
// exactly PUSH [p+2], PUSH [p] and the CALL FAR.
TYPED_TEST(BoutStrip, FarPointersOfMemoryArePushedSegmentFirst) {
    using P = TypeParam;
    const uint16_t font = P::ds::bout_panel_font, back = P::ds::bout_default_text_state;
    const auto words = [](std::initializer_list<uint16_t> pointers) {
        std::vector<ReadSeen> w;
        for (uint16_t p : pointers)
            w.push_back({cpu_linear(P::dgroup, uint16_t(p + 2)), 2}), w.push_back({cpu_linear(P::dgroup, p), 2});
        return w;
    };
    const auto pointer_reads = [](const ReadLog& log, const std::vector<ReadSeen>& watched) {
        std::vector<ReadSeen> seen;
        for (const ReadSeen& r : log.all())
            if (std::find(watched.begin(), watched.end(), r) != watched.end()) seen.push_back(r);
        return seen;
    };
    {
        SCOPED_TRACE("the counter");
        Counter<P> k(200, 0xFFFF);
        const std::vector<ReadSeen> want = words({font, uint16_t(P::ds::bout_panel_pictures + 4 * 2), back});
        ReadLog log;
        k.run(0);
        EXPECT_EQ(pointer_reads(log, want), want);
    }
    {
        SCOPED_TRACE("the clock");
        Clock<P> k(65000);
        const std::vector<ReadSeen> want = words({font, uint16_t(P::ds::bout_panel_pictures + 4 * 1), back});
        ReadLog log;
        k.run(5, 165, 1);
        EXPECT_EQ(pointer_reads(log, want), want);
    }
    {
        SCOPED_TRACE("the options row");
        using Rid = typename P::Rid;
        GameMachine<P> m;
        for (Rid id : {Rid::bout_draw_bottom_panel, Rid::gfx_draw_bitmap_fast, Rid::ui_begin_screen,
                       Rid::bout_draw_panel_numbers, Rid::ui_press_widget})
            m.fake(id);
        const std::vector<ReadSeen> want = words({P::ds::bout_options_picture});
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::bout_panel_options_row).returned);
        EXPECT_EQ(pointer_reads(log, want), want);
    }
}

TYPED_TEST(BoutStrip, ClockShowsTheTimeLeftAsMinutesSecondsAndTenths) {
    using P = TypeParam;
    struct Case {
        int32_t left;
        std::string minutes, seconds, tenths;
    };
    const Case cases[] = {
        {60000, "1", "00", "0"}, {59999, "0", "59", "9"}, {-500, "0", "00", "0"},
        {240000, "3", "60", "0"}, {125430, "2", "05", "4"},
        {120000, "2", "00", "0"}, {180000, "3", "00", "0"}, {179999, "2", "59", "9"}, {0, "0", "00", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        Clock<P> k(c.left);
        k.m.set_ds_dword(P::ds::round_time_limit, 300000);
        k.m.set_ds_dword(P::ds::fight_clock, uint32_t(300000 - c.left));
        k.run(5, 165, 1);
        EXPECT_EQ(k.drawn, (Lines{"13,165::", "5,165:" + c.minutes, "21,165:" + c.seconds, "45,165:" + c.tenths}));
    }
}

TYPED_TEST(BoutStrip, ClockRedrawsOnlyChangedFieldsUntilAFullDraw) {
    using P = TypeParam;
    Clock<P> k(65430);
    k.run(5, 165, 1);
    EXPECT_EQ(k.log.names()[3], "gfx_draw_rle_bitmap");
    k.run(5, 165, 0);
    EXPECT_TRUE(k.drawn.empty());
    k.set_left(65330);  // the tenths only
    k.run(5, 165, 0);
    EXPECT_EQ(k.drawn, Lines{"45,165:3"});
    k.set_left(64930);  // seconds and tenths
    k.run(5, 165, 0);
    EXPECT_EQ(k.drawn, (Lines{"21,165:04", "45,165:9"}));
    k.run(136, 174, 1);  // elsewhere: no background picture, every field
    EXPECT_EQ(k.drawn, (Lines{"144,174::", "136,174:1", "152,174:04", "176,174:9"}));
    for (const std::string& n : k.log.names()) EXPECT_NE(n, "gfx_draw_rle_bitmap");
}

// From the colours' CALL to the division (the MCGA/VGA and EGA programs) or
// to the minute's mouse hide (the CGA and Tandy programs): ADD SP,4 and the
// full flag's test (3), the time left and its sign (8, and 2 to clear it
// when negative), the minute's threshold tests by the way they go (a high
// word below 2, above 3, equal 5 with the low word's compare; the minute
// taken 4, none 1), then the division's pushes and CALL (7) or the digit,
// the field's test and the CALL (3 + 3 + 1).
TYPED_TEST(BoutStrip, ClockChargesTheMinuteTestsByTheWayTheyGo) {
    using P = TypeParam;
    constexpr bool after = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy>;
    struct Case {
        int32_t left;
        uint64_t minute;
    };
    const Case cases[] = {
        {59999, 2 + 2 + 5 + 1}, {60000, 2 + 2 + 5 + 4}, {125430, 2 + 5 + 4}, {131072, 5 + 3 + 4},
        {179999, 5 + 3 + 4},    {180000, 5 + 4},        {240000, 3 + 4},     {0, 2 + 2 + 5 + 1},
        {-500, 2 + 2 + 2 + 5 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        Clock<P> k(c.left);
        k.five_minutes_unshown(c.left);
        std::vector<uint64_t> at;
        auto stamp = [&at] { at.push_back(cpu_cycles); };
        watch(k.m, k.log, P::Rid::gfx_set_text_colors, "ww", stamp);
        watch(k.m, k.log, P::Rid::ui_mouse_hide, "", stamp);
        Fake& div = k.m.fake(P::Rid::rtl_ldiv);
        div.pops = 8;
        div.action = [&] {
            stamp();
            const auto& a = div.calls.back().args;
            set_dx_ax(uint32_t(int32_t(uint32_t(a[0]) | uint32_t(a[1]) << 16) / 100));
        };
        k.run(5, 165, 0);
        ASSERT_GE(at.size(), 2u);
        EXPECT_EQ(at[1] - at[0], 3 + 8 + c.minute + (after ? 3 + 3 + 1 : 7));
    }
}

// The seconds and tenths are converted to text only when they are drawn.
TYPED_TEST(BoutStrip, ClockConvertsOnlyTheFieldsItDraws) {
    using P = TypeParam;
    Clock<P> k(65430);
    std::vector<uint16_t> converted;
    Fake& itoa = k.m.fake(P::Rid::rtl_itoa);
    itoa.action = [&] {
        const auto& a = itoa.calls.back().args;
        converted.push_back(a[0]);
        const std::string t = std::to_string(a[0]);
        for (size_t i = 0; i <= t.size(); i++) k.m.poke(P::dgroup, uint16_t(a[1] + i), {uint8_t(i < t.size() ? t[i] : 0)});
        cpu_regs.AX = a[1];
    };
    k.run(5, 165, 1);
    EXPECT_EQ(converted, (std::vector<uint16_t>{105, 14}));
    converted.clear();
    k.run(5, 165, 0);
    EXPECT_TRUE(converted.empty());
    k.set_left(65330);  // the tenths only
    k.run(5, 165, 0);
    EXPECT_EQ(converted, std::vector<uint16_t>{13});
    EXPECT_EQ(k.drawn, Lines{"45,165:3"});
}

// The time left is divided into tenths before the minute digit is drawn in
// the MCGA/VGA and EGA programs, after it in the CGA and Tandy programs.
TYPED_TEST(BoutStrip, ClockDividesBeforeOrAfterTheMinuteDigitByProgram) {
    using P = TypeParam;
    constexpr bool after = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy>;
    Clock<P> k(125430);
    std::vector<size_t> drawn_before;  // the texts drawn when the division is called
    Fake& div = k.m.fake(P::Rid::rtl_ldiv);
    div.pops = 8;
    div.action = [&] {
        const auto& a = div.calls.back().args;
        const int32_t q = int32_t(uint32_t(a[0]) | uint32_t(a[1]) << 16) / int32_t(uint32_t(a[2]) | uint32_t(a[3]) << 16);
        set_dx_ax(uint32_t(q));
        drawn_before.push_back(k.drawn.size());
    };
    k.run(5, 165, 1);
    EXPECT_EQ(k.drawn, (Lines{"13,165::", "5,165:2", "21,165:05", "45,165:4"}));
    EXPECT_EQ(drawn_before, std::vector<size_t>{after ? 2u : 1u}) << "the fixed text, then the minute";
}

// The minute's text and the digits' buffer are two buffers of the frame
// (2 and 4 bytes): converting the seconds and tenths leaves the minute's
// text standing.
TYPED_TEST(BoutStrip, ClockKeepsTheMinuteTextApartFromTheDigitBuffer) {
    using P = TypeParam;
    Clock<P> k(125430);
    k.run(5, 165, 1);
    ASSERT_EQ(k.drawn.back(), "45,165:4");
    // BP below the three arguments, the far return address and the saved BP.
    const uint16_t bp = uint16_t(GameMachine<P>::STACK_TOP - 6 - 4 - 2);
    std::string frame;
    for (uint16_t i = 6; i > 0; i--) frame += char(k.m.byte(P::dgroup, uint16_t(bp - i)));
    EXPECT_NE(frame.find(std::string("2\0", 2)), std::string::npos);
    EXPECT_NE(frame.find(std::string("14\0", 3)), std::string::npos);
}

// Names under the view: widths come from the fake, the numbers are read
// back as drawn.
template <class P>
struct Names {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    std::vector<std::string> numbers;
    Names(uint16_t player_width, uint16_t opponent_width) {
        m.set_ds_word(P::ds::ui_text_colour, 0x0033);
        m.set_ds_word(P::ds::bout_colour_player, 0x0055);
        m.set_ds_word(P::ds::bout_colour_opponent, 0x0066);
        m.poke(P::dgroup, P::ds::side_profile + 0x1D, {27});
        m.poke(P::dgroup, P::ds::side_profile + 136 + 0x1D, {201});  // side 1's profile
        watch(m, log, Rid::gfx_set_text_colors, "ww");
        watch(m, log, Rid::surf_text_width, "w");
        log.answers["surf_text_width"] = {player_width, opponent_width};
        watch(m, log, Rid::ui_draw_text_fitted, "wnnn");
        Fake& t = watch(m, log, Rid::gfx_draw_text, "wnn");
        t.action = [this, &t, first = t.action] {
            first();
            const auto& a = t.calls.back().args;
            numbers.push_back(std::to_string(a[1]) + "," + std::to_string(a[2]) + ":" + ds_text(m, a[0]));
        };
    }
};

TYPED_TEST(BoutStrip, NamesAreCentredOnTheirHalvesWithinTheirLeastX) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t alt, player_width, opponent_width;
        Lines calls;
    };
    const std::string side0 = hex(P::ds::side_profile), side1 = hex(P::ds::side_profile + 136);
    const Case cases[] = {
        {0, 20, 31,
         {"gfx_set_text_colors(0055,0000)", "surf_text_width(" + side0 + ")",
          "ui_draw_text_fitted(" + side0 + ",46,174,100)", "gfx_set_text_colors(0066,0000)",
          "surf_text_width(" + side1 + ")", "ui_draw_text_fitted(" + side1 + ",248,174,100)"}},
        {1, 200, 120,  // wider than the fitted width: the least x holds
         {"gfx_set_text_colors(0033,0000)", "surf_text_width(" + side0 + ")",
          "ui_draw_text_fitted(" + side0 + ",6,174,100)", "gfx_set_text_colors(0033,0000)",
          "surf_text_width(" + side1 + ")", "ui_draw_text_fitted(" + side1 + ",213,174,100)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alt);
        Names<P> k(c.player_width, c.opponent_width);
        k.m.set_ds_word(P::ds::alt_colour_mode, c.alt);
        CallStretches stretches(k.log);
        ASSERT_TRUE(k.m.call(Rid::bout_draw_two_texts).returned);
        EXPECT_EQ(stretches.uncharged(), Lines{});
        EXPECT_EQ(stretches.short_of_calls(), Lines{});
        Lines calls;
        for (const std::string& l : k.log.lines)
            if (l.rfind("gfx_draw_text(", 0) != 0) calls.push_back(l);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(k.numbers, (Lines{"99,189:27", "306,189:201"}));
    }
}

// The colour's choice charges by its path: CMP / JE and a MOV, the JMP past
// the other MOV only with the alternative colours, the store, then 0 and the
// colour pushed and the CALL; the prologue's 3 before the first. Between the
// two choices the first name's stretches are the same on both paths.
TYPED_TEST(BoutStrip, NamesChargeTheColoursChoiceByItsPath) {
    using P = TypeParam;
    std::vector<uint64_t> gaps;
    // The third run's first name is wider than its half: its least x's MOV
    // adds one to the x's 9.
    for (uint16_t alt : {0, 1, 0}) {
        Names<P> k(gaps.size() == 2 ? 200 : 20, 31);
        k.m.set_ds_word(P::ds::alt_colour_mode, alt);
        std::vector<uint64_t> at;
        k.m.fake(P::Rid::gfx_set_text_colors).action = [&at] { at.push_back(cpu_cycles); };
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(k.m.call(P::Rid::bout_draw_two_texts).returned);
        ASSERT_EQ(at.size(), 2u);
        EXPECT_EQ(at[0] - start, alt ? 12u : 11u) << alt;
        gaps.push_back(at[1] - at[0]);
    }
    EXPECT_EQ(gaps[1], gaps[0] + 1);
    EXPECT_EQ(gaps[2], gaps[0] + 1);
    // The first name's stretches from its colour's CALL to the second
    // colour's: 4 + 9 + 8 + 9 + 8 + 1 + 8, and the fixture's callees' own 36
    // (the library's itoa of 27: its way in 12, two digits of 10, the zero
    // and its way out 4).
    EXPECT_EQ(gaps[0], 47u + 36u);
}

// The frame holds the number's 6-byte text, the colour and the x of the
// name being drawn: 10 bytes, the second boxer's colour and x left in it.
TYPED_TEST(BoutStrip, NamesKeepTheirColourAndXInTheFrame) {
    using P = TypeParam;
    Names<P> k(20, 31);
    std::vector<uint16_t> sp;
    Fake& width = k.m.fake(P::Rid::surf_text_width);
    width.action = [&sp] { sp.push_back(cpu_regs.SP), cpu_regs.AX = 31; };
    ASSERT_TRUE(k.m.call(P::Rid::bout_draw_two_texts).returned);
    const uint16_t bp = uint16_t(GameMachine<P>::STACK_TOP - 4 - 2);  // the far return address, then BP
    EXPECT_EQ(sp, (std::vector<uint16_t>{uint16_t(bp - 10 - 2 - 4), uint16_t(bp - 10 - 2 - 4)}));
    EXPECT_EQ(k.m.word(P::dgroup, uint16_t(bp - 8)), 0x0066);     // the second boxer's colour
    EXPECT_EQ(k.m.word(P::dgroup, uint16_t(bp - 10)), 263 - 15);  // and its x
}

TYPED_TEST(BoutStrip, OptionsRowSetsUpThePanelWithTheCameraModePressed) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    m.set_ds_dword(P::ds::bout_options_picture, 0x20000010);
    m.set_ds_word(P::ds::camera_mode, 3);
    watch(m, log, Rid::bout_draw_bottom_panel, "");
    watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
    watch(m, log, Rid::ui_begin_screen, "wn");
    watch(m, log, Rid::bout_draw_panel_numbers, "nnn");
    watch(m, log, Rid::ui_press_widget, "nn");
    ASSERT_TRUE(m.call(Rid::bout_panel_options_row).returned);
    EXPECT_EQ(log.lines, (Lines{"bout_draw_bottom_panel()", "gfx_draw_bitmap_fast(2000:0010)",
                                "ui_begin_screen(" + hex(P::ds::bout_options_screen) + ",1)",
                                "bout_draw_panel_numbers(5,165,1)", "ui_press_widget(4,3)"}));
}

// Each straight stretch is charged, the one before the first call too: the
// clock moves between entry and each callee, and between the last and the
// return.
TYPED_TEST(BoutStrip, OptionsRowChargesEveryStretch) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    std::vector<uint64_t> at;
    for (Rid id : {Rid::bout_draw_bottom_panel, Rid::gfx_draw_bitmap_fast, Rid::ui_begin_screen,
                   Rid::bout_draw_panel_numbers, Rid::ui_press_widget})
        m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::bout_panel_options_row).returned);
    ASSERT_EQ(at.size(), 5u);
    stretch_clock::expect_every_stretch_charged(start, at);
    // Its 72 bytes hold one form of the steps: 27 instructions, the strip's
    // and the clock's calls each PUSH CS and a near CALL (a CALL FAR each
    // would take 74).
    EXPECT_EQ(cpu_cycles - start, 27u);
}

// The stud (85 bytes and the pad), the strip (148) and the options row (72)
// fill their rooms, so each call returns where their bytes put it: the
// call pushes that offset and the run after it reports there, as does the
// strip's RETF, where the colours' JNZ lands. Offsets from each entry.
TYPED_TEST(BoutStrip, TheStripsRoutinesReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* way;
        Rid routine;
        uint16_t alt, room;
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {"stud", Rid::bout_draw_corner_pixels, 0, 0x56, {0x12, 0x28, 0x3C, 0x50}, {0, 0x12, 0x28, 0x3C, 0x50}},
        {"strip", Rid::bout_draw_bottom_panel, 0, 0x94, {0x18, 0x33, 0x4D, 0x63, 0x72, 0x81, 0x90},
         {0, 0x18, 0x33, 0x4D, 0, 0x63, 0x72, 0x81, 0x90, 0x93}},
        {"strip without studs", Rid::bout_draw_bottom_panel, 1, 0x94, {0x18, 0x33, 0x4D}, {0, 0x18, 0x33, 0x4D, 0x93}},
        {"options row", Rid::bout_panel_options_row, 0, 0x48, {0x04, 0x11, 0x21, 0x34, 0x44},
         {0, 0x04, 0x11, 0x21, 0x34, 0x44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.routine).off;
        m.set_ds_word(P::ds::alt_colour_mode, c.alt);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (Rid id : {Rid::gfx_put_pixel, Rid::gfx_fill_rect, Rid::poly_draw_line, Rid::bout_draw_corner_pixels,
                       Rid::bout_draw_bottom_panel, Rid::gfx_draw_bitmap_fast, Rid::ui_begin_screen,
                       Rid::bout_draw_panel_numbers, Rid::ui_press_widget})
            if (id != c.routine) m.fake(id).action = note;
        BlockStamps blocks;
        const CallResult r = c.routine == Rid::bout_draw_corner_pixels ? m.call(c.routine, {uint16_t(3), uint16_t(163)})
                                                                        : m.call(c.routine);
        ASSERT_TRUE(r.returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, c.room);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

}  // namespace
