// Drawing the widgets: each kind's picture by its state, the focus and kind
// frames, the disabled stipple, the slider composed off screen (pixel by
// pixel on the real renderer), and the directional focus step.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/geometry/surf_edges.h"
#include "game/common/menus/tests/own_segment_stretches.h"
#include "game/common/menus/tests/slider_long_log.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/kit/testing/write_watch.h"
#include "game/kit/testing/call_log.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(UiDraw, Vga, Ega, Cga, Tandy);
// Its pixels are read through the MCGA/VGA renderer's surface.
JABWELL_PROGRAMS(UiDrawSlider, Vga);

using V = std::vector<std::string>;
constexpr uint16_t SCREEN = 0x2F00, TABLE = 0x2000, DATA = 0x3000;  // the test's own places

// A screen whose record 1 is the widget under test at x 20, y 30, right 60,
// bottom 50, data at 3000 with pictures at 5000:0000 + 100h x k (or 0:0).
template <class P>
struct Drawing {
    GameMachine<P> m;
    CallLog log;
    Drawing(uint8_t kind, uint16_t focus, int16_t blink, uint8_t disabled) {
        m.set_ds_word(SCREEN, TABLE), m.set_ds_word(SCREEN + 2, 3), m.set_ds_word(SCREEN + 4, focus);
        m.set_ds_word(P::ds::ui_screen, SCREEN);
        m.set_ds_word(P::ds::ui_blink, uint16_t(blink));
        m.poke(P::dgroup, TABLE + 14, {kind, 0});
        m.set_ds_word(TABLE + 14 + 2, DATA);
        const int16_t geo[] = {20, 30, 60, 50};
        for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(TABLE + 14 + 4 + 2 * i), uint16_t(geo[i]));
        m.poke(P::dgroup, TABLE + 14 + 12, {0, disabled});
        for (uint16_t k = 0; k < 4; k++) {
            m.set_ds_word(uint16_t(DATA + 4 + 8 * k), uint16_t(0x100 * k));
            m.set_ds_word(uint16_t(DATA + 6 + 8 * k), 0x5000);
            m.poke_word(0x5000, uint16_t(0x100 * k), uint16_t(10 + k));  // width
            m.poke_word(0x5000, uint16_t(0x100 * k + 2), uint16_t(5 + k));  // height
        }
        m.set_ds_word(P::ds::pixel_scale_x, 2);
        m.set_ds_word(P::ds::ui_focus_colour, 0xAA), m.set_ds_word(P::ds::ui_stipple_colour, 0xBB);
        m.set_ds_word(P::ds::ui_outline_colour, 0xCC);
        watch_as(m, log, P::Rid::gfx_draw_rle_bitmap_at, "gfx_draw_rle_bitmap_at", "fnn");
        watch_as(m, log, P::Rid::mod_draw_frame, "mod_draw_frame", "nnnnw");
        // Eleven argument words, more than a fake keeps: read from the stack.
        Fake& fill = m.fake(P::Rid::poly_fill_pattern_args);
        fill.action = [this, &fill] {
            const RegisterBlock& r = fill.calls.back().regs;
            std::string line = "poly_fill_pattern_args(";
            char buf[16];
            for (uint16_t i = 0; i < 11; i++) {
                uint16_t w = m.word(r.SS, uint16_t(r.SP + 4 + 2 * i));
                std::snprintf(buf, sizeof buf, i < 2 ? "%s%04X" : "%s%u", i ? "," : "", unsigned(w));
                line += buf;
            }
            log.lines.push_back(line + ")");
        };
        watch_as(m, log, P::Rid::ui_draw_slider_widget, "ui_draw_slider_widget", "wnn");
        watch_as(m, log, P::Rid::ui_mouse_hide, "ui_mouse_hide", "");
        watch_as(m, log, P::Rid::ui_mouse_show, "ui_mouse_show", "");
    }
    void state(uint16_t at, uint8_t v) { m.poke(P::dgroup, uint16_t(DATA + at), {v}); }
    V draw() {
        log.lines.clear();
        EXPECT_TRUE(m.call(P::Rid::ui_draw_widget, {1}).returned);
        EXPECT_EQ(log.lines.front(), "ui_mouse_hide()");
        EXPECT_EQ(log.lines.back(), "ui_mouse_show()");
        return V(log.lines.begin() + 1, log.lines.end() - 1);
    }
};

const std::string FOCUS = "mod_draw_frame(20,30,59,49,00AA)";
const std::string STIPPLE = "poly_fill_pattern_args(33CC,00BB,4,20,30,59,30,59,49,20,49)";
std::string picture(int k, int x = 20, int y = 30) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "gfx_draw_rle_bitmap_at(5000:%04X,%d,%d)", 0x100 * k, x, y);
    return buf;
}

TYPED_TEST(UiDraw, EachKindDrawsThePictureOfItsState) {
    using P = TypeParam;
    struct Case {
        uint8_t kind;
        uint16_t at;
        uint8_t state;
        V want;
    };
    const Case cases[] = {
        {1, 8, 0, {picture(0)}},  {2, 8, 0, {picture(0)}},  {7, 8, 0, {picture(0)}},
        {6, 16, 0, {picture(0)}}, {6, 16, 1, {picture(1)}}, {6, 16, 2, {picture(1)}},
        {8, 16, 1, {picture(1)}}, {8, 16, 2, {}},           {9, 24, 2, {picture(2)}},
        {9, 24, 3, {}},           {10, 32, 3, {picture(3)}}, {10, 32, 4, {}},
        {4, 8, 0, {}},            {0, 8, 0, {}},            {11, 8, 0, {}},
        // The pressed look: the outline of picture 0's area (10 x 2 by 5).
        {2, 8, 1, {"mod_draw_frame(20,30,39,34,00CC)"}},
        {7, 8, 9, {"mod_draw_frame(20,30,39,34,00CC)"}},
    };
    for (const Case& c : cases) {
        Drawing<P> d(c.kind, 2, 1, 0);
        d.state(c.at, c.state);
        EXPECT_EQ(d.draw(), c.want) << int(c.kind) << " state " << int(c.state);
    }
}

// The state drawers' tests jump back to their one drawing call: a state that
// draws passes one poll point, a state past the kind's last passes none.
TYPED_TEST(UiDraw, AStateThatDrawsPassesOnePollPoint) {
    using P = TypeParam;
    struct Case {
        uint8_t kind;
        uint16_t at;
        uint8_t state;
        int polls;
    };
    const Case cases[] = {
        {8, 16, 0, 1}, {8, 16, 1, 1}, {8, 16, 2, 0}, {9, 24, 2, 1},
        {9, 24, 3, 0}, {10, 32, 0, 1}, {10, 32, 3, 1}, {10, 32, 4, 0},
    };
    for (const Case& c : cases) {
        Drawing<P> d(c.kind, 2, 1, 0);
        d.state(c.at, c.state);
        cpu_countdown = 100000;
        d.draw();
        EXPECT_EQ(100000 - cpu_countdown, c.polls) << int(c.kind) << " state " << int(c.state);
    }
}

// A picture whose name the archive lacked keeps the pointer 0:0. No drawer
// tests it: the state that shows it hands 0:0 to the bitmap call as it is,
// and the pressed look's outline takes its size from the words at 0:0 (7 by
// 3 here). The kind's other pictures draw as ever.
TYPED_TEST(UiDraw, AMissingPictureGoesToTheDrawerAsItIs) {
    using P = TypeParam;
    const std::string MISSING = "gfx_draw_rle_bitmap_at(0000:0000,20,30)";
    const std::string OUTLINE = "mod_draw_frame(20,30,33,32,00CC)";  // 7 x 2 by 3
    struct Case {
        uint8_t kind;
        uint16_t at;
        uint8_t state;
        uint16_t k;  // the picture made 0:0
        V want;
    };
    const Case cases[] = {
        {1, 8, 0, 0, {MISSING}},  {2, 8, 0, 0, {MISSING}},  {7, 8, 0, 0, {MISSING}},   {6, 16, 1, 1, {MISSING}},
        {8, 16, 1, 1, {MISSING}}, {9, 24, 2, 2, {MISSING}}, {10, 32, 3, 3, {MISSING}}, {10, 32, 0, 0, {MISSING}},
        {2, 8, 1, 0, {OUTLINE}},  {7, 8, 1, 0, {OUTLINE}},  {10, 32, 2, 3, {picture(2)}}, {6, 16, 0, 1, {picture(0)}},
    };
    for (const Case& c : cases) {
        Drawing<P> d(c.kind, 2, 1, 0);
        d.m.set_ds_word(uint16_t(DATA + 4 + 8 * c.k), 0), d.m.set_ds_word(uint16_t(DATA + 6 + 8 * c.k), 0);
        d.m.poke_word(0, 0, 7), d.m.poke_word(0, 2, 3);
        d.state(c.at, c.state);
        EXPECT_EQ(d.draw(), c.want) << int(c.kind) << " state " << int(c.state);
    }
}

// The disabled stipple loads the rectangle's corners once each (x0, y0,
// x1, y1: X, Y, R, B), the far ones less 1 in their registers, and pushes
// the colour word (c) from memory at its place, after the corners' pushes.
std::vector<ReadSeen> reads_at_fill;
TYPED_TEST(UiDraw, TheStippleLoadsEachCornerOnceAndTheColourAtItsPush) {
    using P = TypeParam;
    Drawing<P> d(2, 2, 0, 1);
    d.state(8, 0);
    ReadLog log;
    d.m.fake(P::Rid::gfx_draw_rle_bitmap_at).action = [&log] { log.clear(); };
    reads_at_fill.clear();
    d.m.fake(P::Rid::poly_fill_pattern_args).action = [] { reads_at_fill = read_log_detail::seen; };
    ASSERT_TRUE(d.m.call(P::Rid::ui_draw_widget, {1}).returned);
    EXPECT_EQ(read_letters(reads_at_fill, cpu_linear(P::dgroup, 0),
                           {{P::ds::ui_rect_x0, 'X'}, {P::ds::ui_rect_y0, 'Y'}, {P::ds::ui_rect_x1, 'R'},
                            {P::ds::ui_rect_y1, 'B'}, {P::ds::ui_stipple_colour, 'c'}}),
              "XYRBc");
}

TYPED_TEST(UiDraw, FramesAndStippleGoOnTheWidgetRectangle) {
    using P = TypeParam;
    struct Case {
        uint8_t kind;
        uint16_t focus;
        int16_t blink;
        uint8_t disabled;
        V want;
    };
    const std::string slider = "ui_draw_slider_widget(3000,21,33)";
    const Case cases[] = {
        {2, 1, 1, 0, {picture(0), FOCUS}},
        {2, 1, 0, 0, {picture(0)}},           // the blink is off
        {2, 1, -2, 1, {picture(0), STIPPLE}},
        {2, 2, 3, 0, {picture(0)}},           // not focused
        {8, 1, 3, 1, {FOCUS, STIPPLE}},       // no picture for state 2, still framed and stippled
        // A text field's own frame is colour 0; a slider's is its background
        // (word +14 = 77h), on the rectangles ui_widget_rect gives them.
        {5, 2, 1, 0, {"mod_draw_frame(15,28,59,49,0000)"}},
        {5, 1, 1, 0, {"mod_draw_frame(15,28,59,49,00AA)"}},
        {3, 2, 1, 0, {slider, "mod_draw_frame(16,28,65,38,0077)"}},
        {3, 1, 1, 1,
         {slider, "mod_draw_frame(16,28,65,38,00AA)", "poly_fill_pattern_args(33CC,00BB,4,16,28,65,28,65,38,16,38)"}},
    };
    for (const Case& c : cases) {
        Drawing<P> d(c.kind, c.focus, c.blink, c.disabled);
        d.state(8, 0), d.state(16, 2);
        d.m.set_ds_word(DATA + 14, 0x77);
        EXPECT_EQ(d.draw(), c.want) << int(c.kind) << " focus " << c.focus << " blink " << c.blink;
    }
}

// The widget's reads of n (n), the screen word (S) and the rectangle's near
// corner (X, Y): n for the record, the corner pushed by the drawer only, y
// word first, then n loaded again for the focus's compare; a frame pushes
// the corner again after its far corner.
TYPED_TEST(UiDraw, TheWidgetReadsItsCornerAtTheDrawersPushesAndNAgainForTheFocus) {
    using P = TypeParam;
    constexpr uint16_t N = RoutineMachine::STACK_TOP - 2;
    struct Case {
        uint8_t kind;
        uint16_t focus;
        const char* want;
    };
    for (const Case c : {Case{2, 1, "nSYXnSYX"}, Case{4, 2, "nSnS"}, Case{3, 2, "nSYXnSYX"}}) {
        Drawing<P> d(c.kind, c.focus, 1, 0);
        d.m.fake(P::Rid::ui_widget_rect);  // the rectangle as it stands
        d.m.set_ds_word(P::ds::ui_rect_x0, 20), d.m.set_ds_word(P::ds::ui_rect_y0, 30);
        d.m.set_ds_word(P::ds::ui_rect_x1, 60), d.m.set_ds_word(P::ds::ui_rect_y1, 50);
        ReadLog log;
        d.draw();
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{N, 'n'}, {P::ds::ui_screen, 'S'}, {P::ds::ui_rect_x0, 'X'}, {P::ds::ui_rect_y0, 'Y'}}),
                  c.want)
            << int(c.kind);
    }
}

TYPED_TEST(UiDraw, ASpacerFramesTheRectangleLeftFromBefore) {
    using P = TypeParam;
    Drawing<P> d(4, 1, 1, 1);
    d.m.set_ds_word(P::ds::ui_rect_x0, 1), d.m.set_ds_word(P::ds::ui_rect_y0, 2);
    d.m.set_ds_word(P::ds::ui_rect_x1, 11), d.m.set_ds_word(P::ds::ui_rect_y1, 12);
    EXPECT_EQ(d.draw(),
              (V{"mod_draw_frame(1,2,10,11,00AA)", "poly_fill_pattern_args(33CC,00BB,4,1,2,10,2,10,11,1,11)"}));
}

TYPED_TEST(UiDraw, AllWidgetsClearsTheChoiceAndPressedAndSkipsRecordZero) {
    using P = TypeParam;
    for (uint16_t count : {1, 4}) {
        GameMachine<P> m;
        CallLog log;
        m.set_ds_word(SCREEN, TABLE), m.set_ds_word(SCREEN + 2, count);
        m.set_ds_word(SCREEN + 6, 1), m.set_ds_word(SCREEN + 8, 1);
        m.set_ds_word(P::ds::ui_screen, SCREEN), m.set_ds_word(P::ds::ui_choice, 3);
        for (uint16_t n = 0; n < 4; n++) m.poke(P::dgroup, uint16_t(TABLE + 14 * n + 12), {1});
        watch_as(m, log, P::Rid::ui_draw_widget, "ui_draw_widget", "n");
        watch_as(m, log, P::Rid::ui_mouse_hide, "ui_mouse_hide", "");
        watch_as(m, log, P::Rid::ui_mouse_show, "ui_mouse_show", "");
        ASSERT_TRUE(m.call(P::Rid::ui_draw_all_widgets).returned);
        V want{"ui_mouse_hide()"};
        for (uint16_t n = 1; n < count; n++) want.push_back("ui_draw_widget(" + std::to_string(n) + ")");
        want.push_back("ui_mouse_show()");
        EXPECT_EQ(log.lines, want);
        EXPECT_EQ(m.ds_word(SCREEN + 6), 0u);
        EXPECT_EQ(m.ds_word(SCREEN + 8), 0u);
        EXPECT_EQ(m.ds_word(P::ds::ui_choice), 0u);
        EXPECT_EQ(m.byte(P::dgroup, TABLE + 12), 1);  // record 0 keeps its byte
        for (uint16_t n = 1; n < 4; n++) EXPECT_EQ(m.byte(P::dgroup, uint16_t(TABLE + 14 * n + 12)), n < count ? 0 : 1);
    }
}

// The frames, seen from the first callee: a widget's drawer has four words
// below its saved SI and DI, the whole screen's two words.
TYPED_TEST(UiDraw, TheDrawersBuildTheirFrames) {
    using P = TypeParam;
    Drawing<P> d(2, 2, 0, 0);
    Fake& hide = watch_as(d.m, d.log, P::Rid::ui_mouse_hide, "ui_mouse_hide", "");
    cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
    CallResult r = d.m.call(P::Rid::ui_draw_widget, {1});
    ASSERT_TRUE(r.returned);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2);  // the widget, the far return, BP
    ASSERT_EQ(hide.count(), 1u);
    EXPECT_EQ(hide.calls[0].regs.SP, uint16_t(bp - 4 - 8 - 4));
    EXPECT_EQ(d.m.word(r.regs.SS, uint16_t(bp - 2)), 0x5151) << "SI saved";
    EXPECT_EQ(d.m.word(r.regs.SS, uint16_t(bp - 4)), 0xD1D1) << "DI saved";
    EXPECT_EQ(r.regs.SI, 0x5151);
    EXPECT_EQ(r.regs.DI, 0xD1D1);

    GameMachine<P> m;
    CallLog log;
    m.set_ds_word(SCREEN, TABLE), m.set_ds_word(SCREEN + 2, 1);
    m.set_ds_word(P::ds::ui_screen, SCREEN);
    Fake& all_hide = watch_as(m, log, P::Rid::ui_mouse_hide, "ui_mouse_hide", "");
    watch_as(m, log, P::Rid::ui_mouse_show, "ui_mouse_show", "");
    ASSERT_TRUE(m.call(P::Rid::ui_draw_all_widgets).returned);
    ASSERT_EQ(all_hide.count(), 1u);
    EXPECT_EQ(all_hide.calls[0].regs.SP, uint16_t(RoutineMachine::STACK_TOP - 4 - 2 - 4 - 4));
}

// The slider on the real renderer: the screen current, a context pool in the
// renderer's code segment, the buffer's block from a fake allocator.
namespace slider {

using namespace gfx_test;
constexpr uint16_t POOL = 0x5800, BLOCK = 0x7000;  // the test's own places
constexpr uint16_t KNOB_SEG = 0x6000, MASK = 0x0100, IMAGE = 0x0200;  // the test's own places

// The segment of the drawing contexts and the surface pool.
template <class P>
const uint16_t CS = GameMachine<P>::far_to(P::Rid::surf_select_context).seg;
constexpr uint8_t BG = 0x21, INNER = 0x42, OUTER = 0x63;
constexpr int KNOB_W = 3, KNOB_H = 3, HOT_X = 1, HOT_Y = 1;
constexpr uint8_t MASK_BITS[9] = {0xF0, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0, 0x00, 0xF0};
constexpr uint8_t IMAGE_BITS[9] = {0x00, 0x05, 0x00, 0x06, 0x07, 0x08, 0x00, 0x09, 0x00};

template <class P>
struct Run {
    GameMachine<P> m;
    Fake& alloc = m.fake(P::Rid::mem_alloc);
    Fake& free = m.fake(P::Rid::mem_free);
    explicit Run(int16_t w, int16_t min, int16_t max, int16_t value) {
        paint_ground(m, gfx_test::SCREEN);
        select(m, gfx_test::SCREEN);
        m.poke_word(CS<P>, P::cs::surf_pool_top, POOL);
        alloc.action = [] { set_dx_ax(uint32_t(BLOCK) << 16); };
        const int16_t words[8] = {w, min, max, 0, 0, value, 0x5555, BG};
        for (uint16_t i = 0; i < 8; i++) m.set_ds_word(uint16_t(DATA + 2 * i), uint16_t(words[i]));
        m.set_ds_word(P::ds::ui_track_inner_colour, INNER), m.set_ds_word(P::ds::ui_track_outer_colour, OUTER);
        m.set_ds_word(P::ds::knob_mask, MASK), m.set_ds_word(P::ds::knob_mask + 2, KNOB_SEG);
        m.set_ds_word(P::ds::knob_image, IMAGE), m.set_ds_word(P::ds::knob_image + 2, KNOB_SEG);
        for (auto [at, bits] : {std::pair{MASK, MASK_BITS}, {IMAGE, IMAGE_BITS}}) {
            const uint16_t header[8] = {KNOB_W, KNOB_H, HOT_X, HOT_Y, 0, 0, 0, 0};
            for (uint16_t i = 0; i < 8; i++) m.poke_word(KNOB_SEG, uint16_t(at + 2 * i), header[i]);
            for (uint16_t i = 0; i < 9; i++) m.poke(KNOB_SEG, uint16_t(at + 16 + i), {bits[i]});
        }
    }
};

// The slider of a record at (x, y), laid out independently: a buffer
// of (w AND FFF8h) + 8 by 7 at (x - 2, y), background, the two track frames
// cut at the buffer's edge, the knob's hot spot at (x + 1 + k, y + 3), its
// rows uncut.
template <class P>
Picture reference(const Run<P>& r, int x, int y, int w, int k) {
    Picture p = snapshot(r.m, gfx_test::SCREEN);
    const int bufw = (w & 0xFFF8) + 8;
    std::vector<uint8_t> buf(size_t(bufw) * 7, BG);
    auto frame = [&](int x1, int y1, int x2, int y2, uint8_t c) {
        for (int by = 0; by < 7; by++)
            for (int bx = 0; bx < bufw; bx++) {
                bool on = ((by == y1 || by == y2) && bx >= x1 && bx <= x2) ||
                          ((bx == x1 || bx == x2) && by >= y1 && by <= y2);
                if (on) buf[size_t(by * bufw + bx)] = c;
            }
    };
    frame(2, 2, w + 4, 4, INNER);
    frame(1, 1, w + 5, 5, OUTER);
    for (int ky = 0; ky < KNOB_H; ky++)
        for (int kx = 0; kx < KNOB_W; kx++) {
            // Each row from its row's start plus the column, uncut: a column
            // past an edge lands in the row beside it.
            const int at = (3 - HOT_Y + ky) * bufw + k + 3 - HOT_X + kx;
            if (at < 0 || at >= bufw * 7) {
                ADD_FAILURE() << "the case's knob leaves the buffer at " << at;
                continue;
            }
            uint8_t& px = buf[size_t(at)];
            px = uint8_t((px & MASK_BITS[ky * KNOB_W + kx]) | IMAGE_BITS[ky * KNOB_W + kx]);
        }
    for (int by = 0; by < 7; by++)
        for (int bx = 0; bx < bufw; bx++) p.at(x - 2 + bx, y + by) = buf[size_t(by * bufw + bx)];
    return p;
}

}  // namespace slider

TYPED_TEST(UiDrawSlider, SliderIsComposedOffScreenAndCopiedWhole) {
    using P = TypeParam;
    struct Case {
        const char* name;
        int16_t w, min, max, value, knob;
    };
    const Case cases[] = {
        {"ui_slider_third", 51, 0, 100, 33, 16},   // 33 x 50 / 100, truncated
        {"ui_slider_min", 20, -10, 10, -10, 0},
        {"ui_slider_max", 20, -10, 10, 10, 19},
        {"ui_slider_cut_frames", 100, 0, 100, 50, 49},  // buffer 104: the frames' right ends are cut
        // The knob is not clamped: its rows run on past the buffer's edge into
        // the rows beside them.
        {"ui_slider_below_min", 16, 10, 20, 0, -15},
        {"ui_slider_past_max", 16, 0, 10, 30, 45},
        {"ui_slider_knob_cut", 16, 0, 10, 14, 21},     // the knob's right column, past the edge, in the next row
    };
    for (const Case& c : cases) {
        slider::Run<P> r(c.w, c.min, c.max, c.value);
        const int x = 60, y = 90;
        gfx_test::Picture want = slider::reference(r, x, y, c.w, c.knob);
        ASSERT_TRUE(r.m.call(P::Rid::ui_draw_slider_widget, {DATA, x + 1, y + 3}).returned) << c.name;
        gfx_test::Picture got = gfx_test::snapshot(r.m, gfx_test::SCREEN);
        gfx_test::save_png(got, c.name);
        EXPECT_EQ(int16_t(r.m.ds_word(DATA + 12)), c.knob) << c.name;
        EXPECT_EQ(gfx_test::first_difference(got, want), -1) << c.name;
        // The buffer is given back, and the screen is current again.
        EXPECT_EQ(r.m.word(slider::CS<P>, P::cs::surf_pool_top), slider::POOL) << c.name;
        EXPECT_EQ(r.free.count(), 1u) << c.name;
        EXPECT_EQ(r.m.word(slider::CS<P>, P::cs::ctx_current + 2), gfx_test::SCREEN.seg) << c.name;
    }
}

// The slider's knob offset is worked out in a long of its frame, multiplied
// and divided in place; the frame holds the buffer, the strip width and that
// long above the 60-byte save block.
TYPED_TEST(UiDraw, TheSlidersKnobIsWorkedOutInItsFramesLong) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 6 - 4 - 2);  // data, x and y, the far return, BP
    constexpr uint16_t WORK = BP - 14;
    struct Case {
        int16_t w, min, max, value;
        uint16_t knob;
    };
    const Case cases[] = {{51, 0, 100, 33, 16}, {20, -10, 10, -10, 0}, {16, 10, 20, 0, uint16_t(-15)}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        const int16_t words[] = {c.w, c.min, c.max, c.min, c.max, c.value, 0, 0};
        for (uint16_t i = 0; i < 8; i++) m.set_ds_word(uint16_t(DATA + 2 * i), uint16_t(words[i]));
        for (typename P::Rid id :
             {P::Rid::surf_select_context, P::Rid::gfx_clear_clip_window, P::Rid::mod_draw_frame,
              P::Rid::gfx_and_bitmap_hotspot_at, P::Rid::gfx_and_bitmap_clipped_at_origin, P::Rid::gfx_or_bitmap_hotspot_at,
              P::Rid::gfx_or_bitmap_clipped_at_origin, P::Rid::surf_restore_contexts, P::Rid::gfx_draw_bitmap_fast_at,
              P::Rid::res_release})
            m.fake(id);
        Fake& save = m.fake(P::Rid::surf_save_contexts);
        m.fake(P::Rid::surf_create_buffer).action = [] { cpu_regs.AX = 0x0100, cpu_regs.DX = 0x6000; };
        slider_long_log::SliderLongLog<P> arithmetic(m, BP);
        using L = slider_long_log::SliderLongLog<P>;
        const V want = L::steps_for(14, c.value - c.min, c.w - 1, c.max - c.min);
        ASSERT_TRUE(m.call(P::Rid::ui_draw_slider_widget, {DATA, 21, 33}).returned);
        EXPECT_EQ(arithmetic.steps, want) << c.w << " " << c.value;
        EXPECT_EQ(m.word(P::dgroup, uint16_t(DATA + 12)), c.knob);
        EXPECT_EQ(m.word(cpu_regs.SS, WORK), c.knob) << "the quotient stays in the frame's long";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 10)), uint16_t((c.w & 0xFFF8) + 8)) << "the strip width";
        ASSERT_EQ(save.count(), 1u);
        EXPECT_EQ(save.arg(0, 0), uint16_t(BP - 74)) << "the save block under the frame's ten bytes";
    }
}

// The knob's two parts on a slider of track width 23 (a buffer 24 pixels
// wide) from -5 to 5, every callee a fake. Its bitmaps at 6000:0100 (the
// mask) and 6000:0200 (the image) are 5 by 7 with the hot spot at (4, 3): at
// the minimum the part reaches one column left of the buffer, at the maximum
// past its right edge.
namespace knob {

constexpr uint16_t SEG = 0x6000, MASK = 0x0100, IMAGE = 0x0200;  // the test's own places
// The buffer's context and row table, its block and the memory manager's
// one descriptor of it.
constexpr uint16_t CTX_SEG = 0x6800, CTX = 0x0100, ROWS_AT = 0x0200, BUFFER = 0x7000;
constexpr uint16_t DESCRIPTOR = 0x7E40, BUFFER_PARAGRAPHS = 16;
constexpr uint16_t BUFW = 24, BUFFER_ROWS = 7;

template <class P>
struct Slider {
    GameMachine<P> m;
    CallLog log;
    explicit Slider(int16_t value) {
        const int16_t words[8] = {23, -5, 5, 0, 0, value, 0, 0};
        for (uint16_t i = 0; i < 8; i++) m.set_ds_word(uint16_t(DATA + 2 * i), uint16_t(words[i]));
        m.set_ds_word(P::ds::knob_mask, MASK), m.set_ds_word(P::ds::knob_mask + 2, SEG);
        m.set_ds_word(P::ds::knob_image, IMAGE), m.set_ds_word(P::ds::knob_image + 2, SEG);
        for (uint16_t at : {MASK, IMAGE}) {
            const uint16_t header[4] = {5, 7, 4, 3};
            for (uint16_t i = 0; i < 4; i++) m.poke_word(SEG, uint16_t(at + 2 * i), header[i]);
        }
        for (typename P::Rid id :
             {P::Rid::surf_save_contexts, P::Rid::surf_select_context, P::Rid::gfx_clear_clip_window,
              P::Rid::mod_draw_frame, P::Rid::surf_restore_contexts, P::Rid::gfx_draw_bitmap_fast_at,
              P::Rid::res_release})
            m.fake(id);
        m.fake(P::Rid::surf_create_buffer).action = [] { cpu_regs.AX = CTX, cpu_regs.DX = CTX_SEG; };
        WATCH_SHARED(m, log, P::Rid, gfx_and_bitmap_hotspot_at, "fnn");
        WATCH_SHARED(m, log, P::Rid, gfx_or_bitmap_hotspot_at, "fnn");
        WATCH_SHARED(m, log, P::Rid, gfx_and_bitmap_clipped_at_origin, "fnn");
        WATCH_SHARED(m, log, P::Rid, gfx_or_bitmap_clipped_at_origin, "fnn");
    }
    // The buffer the creator would make, 24 by 7, its block the memory
    // manager's: the header's bytes a row as the program keeps them, the
    // row table from the header's end, the context naming both.
    void buffer_in_block() {
        const auto row_bytes = uint16_t(BUFW >> surf_edges::width_shift<P>());
        m.poke_word(BUFFER, 0, row_bytes), m.poke_word(BUFFER, 2, BUFFER_ROWS);
        m.poke_word(CTX_SEG, uint16_t(CTX + draw_ctx::bitmap_offset), 0);
        m.poke_word(CTX_SEG, uint16_t(CTX + draw_ctx::target_segment), BUFFER);
        m.poke_word(CTX_SEG, uint16_t(CTX + draw_ctx::row_table), ROWS_AT);
        for (uint16_t r = 0; r < BUFFER_ROWS; r++)
            m.poke_word(CTX_SEG, uint16_t(ROWS_AT + 2 * r), uint16_t(16 + r * row_bytes));
        m.set_ds_word(P::ds::mem_table_first, DESCRIPTOR), m.set_ds_word(P::ds::mem_table_last, DESCRIPTOR);
        m.set_ds_word(DESCRIPTOR + 12, BUFFER_PARAGRAPHS), m.set_ds_word(DESCRIPTOR + 14, BUFFER);
        m.set_ds_word(DESCRIPTOR + 16, 1);
    }
    CallResult draw() { return m.call(P::Rid::ui_draw_slider_widget, {DATA, 21, 33}); }
};

std::string part(const char* entry, uint16_t bitmap, uint16_t x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s(%04X:%04X,%u,3)", entry, SEG, bitmap, unsigned(x));
    return buf;
}
V laid(uint16_t x) { return {part("gfx_and_bitmap_hotspot_at", MASK, x), part("gfx_or_bitmap_hotspot_at", IMAGE, x)}; }

}  // namespace knob

// The knob is masked in and painted through the hot-spot entries at every
// value of the range, its ends included, where a part of it lies past the
// buffer's edges: nothing is cut there.
TYPED_TEST(UiDraw, TheKnobIsLaidThroughTheHotSpotEntriesAtEitherEnd) {
    using P = TypeParam;
    struct Case {
        int16_t value;
        uint16_t x;  // the hot spot's column: the knob offset + 3
    };
    for (Case c : {Case{-5, 3}, Case{0, 14}, Case{5, 25}}) {
        knob::Slider<P> s(c.value);
        ASSERT_TRUE(s.draw().returned) << c.value;
        EXPECT_EQ(s.log.lines, knob::laid(c.x)) << c.value;
    }
}

// A value that other code put far outside the range would lay the knob past
// the buffer's block, over whatever lies beside it: the run stops there,
// named, before the part is laid. A knob just past the range, whose rows run
// on into the rows beside them inside the block, is laid as the game lays it,
// as are the range's ends.
TYPED_TEST(UiDraw, AKnobThatWouldLeaveTheBuffersBlockStopsTheRun) {
    using P = TypeParam;
    struct Case {
        int16_t value;
        uint16_t x;  // the hot spot's column: the knob offset + 3
        bool stops;
    };
    const Case cases[] = {
        {-5, 3, false}, {5, 25, false},
        {6, 27, false},                        // the knob offset 24, one past the track
        {2000, 4414, true},                    // 2005 x 22 / 10 = 4411
        {-2000, uint16_t(-4386), true},        // -1995 x 22 / 10 = -4389
    };
    for (const Case& c : cases) {
        knob::Slider<P> s(c.value);
        s.buffer_in_block();
        testing::internal::CaptureStderr();
        CallResult r = s.draw();
        const std::string said = testing::internal::GetCapturedStderr();
        if (!c.stops) {
            EXPECT_TRUE(r.returned) << c.value << said;
            EXPECT_EQ(s.log.lines, knob::laid(c.x)) << c.value;
            continue;
        }
        EXPECT_TRUE(r.stopped) << c.value;
        EXPECT_EQ(s.log.lines, V{}) << c.value;
        char want[96];
        std::snprintf(want, sizeof want, " took knob column %u of the slider's buffer, which has %u\n",
                      unsigned(uint16_t(c.x - 4)), unsigned(knob::BUFW));
        EXPECT_NE(said.find(want), std::string::npos) << said;
    }
}

// The host's look at the knob's room reads nothing of the game: up to the
// contexts' restore after the knob, the knob's bitmaps, the buffer's context, its row table
// and its header are read by no one here, the laying entries being fakes.
TYPED_TEST(UiDraw, TheKnobsRoomIsCheckedWithoutReadingTheGame) {
    using P = TypeParam;
    knob::Slider<P> s(0);
    s.buffer_in_block();
    ReadLog log;
    std::vector<ReadSeen> before_drawing;
    s.m.fake(P::Rid::surf_restore_contexts).action = [&] { before_drawing = log.all(); };
    ASSERT_TRUE(s.draw().returned);
    EXPECT_EQ(s.log.lines, knob::laid(14));
    const auto within = [&](uint16_t seg, uint16_t from, uint16_t to) {
        std::vector<ReadSeen> r;
        for (const ReadSeen& w : before_drawing)
            if (w.linear >= RoutineMachine::lin(seg, from) && w.linear < RoutineMachine::lin(seg, to)) r.push_back(w);
        return r;
    };
    EXPECT_EQ(within(knob::SEG, 0, 0x300), std::vector<ReadSeen>{}) << "the bitmaps";
    EXPECT_EQ(within(knob::CTX_SEG, 0, 0x300), std::vector<ReadSeen>{}) << "the context and its row table";
    EXPECT_EQ(within(knob::BUFFER, 0, 4), std::vector<ReadSeen>{}) << "the header";
}

// The knob's two pointers are pushed from DS, each segment word first and
// then its offset word: the mask's (s, o), then the image's (S, O).
TYPED_TEST(UiDraw, TheKnobsPointersArePushedSegmentWordFirst) {
    using P = TypeParam;
    knob::Slider<P> s(0);
    s.buffer_in_block();
    ReadLog log;
    ASSERT_TRUE(s.draw().returned);
    EXPECT_EQ(s.log.lines, knob::laid(14));
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::knob_mask, 'o'}, {P::ds::knob_mask + 2, 's'}, {P::ds::knob_image, 'O'},
                            {P::ds::knob_image + 2, 'S'}}),
              "soSO");
}

// After the knob the slider pushes y and x less 3, each loaded from its
// argument, then the buffer's bitmap through ES (LES of the buffer's frame
// words, then the bitmap's segment word and its offset word pushed), and
// the release pushes the buffer from its frame words, segment first.
// Letters: y, x; the buffer's frame words o, s; the bitmap's words B, S.
TYPED_TEST(UiDraw, TheSlidersTailReadsEachWordAtItsPush) {
    using P = TypeParam;
    knob::Slider<P> s(0);
    s.buffer_in_block();
    ReadLog log;
    size_t from = 0;
    uint16_t bp = 0;
    s.m.fake(P::Rid::surf_restore_contexts).action = [&] { from = log.all().size(), bp = cpu_regs.BP; };
    Fake& released = s.m.fake(P::Rid::res_release);
    ASSERT_TRUE(s.draw().returned);
    const std::vector<ReadSeen> tail(log.all().begin() + ptrdiff_t(from), log.all().end());
    const auto at = [](uint16_t seg, int off) { return int(RoutineMachine::lin(seg, uint16_t(off))); };
    EXPECT_EQ(read_letters(tail, 0,
                           {{at(P::dgroup, bp + 10), 'y'}, {at(P::dgroup, bp + 8), 'x'}, {at(P::dgroup, bp - 8), 'o'},
                            {at(P::dgroup, bp - 6), 's'}, {at(knob::CTX_SEG, knob::CTX), 'B'},
                            {at(knob::CTX_SEG, knob::CTX + 2), 'S'}}),
              "yx"
              "osSB"
              "so");
    ASSERT_EQ(released.count(), 1u);
    EXPECT_EQ((Far{released.arg(0, 0), released.arg(0, 1)}), (Far{knob::CTX, knob::CTX_SEG}));
}

// The hot-spot entries close their row loops with DEC and JG: a knob of
// height 8000h lays one row, and its check takes it as one. Far outside the
// range that row leaves the buffer's block: the run stops there; at the
// range's middle it is laid.
TYPED_TEST(UiDraw, AKnobOf8000hRowsIsCheckedAsTheOneRowItLays) {
    using P = TypeParam;
    for (const auto& [value, stops] : {std::pair{int16_t(0), false}, std::pair{int16_t(2000), true}}) {
        SCOPED_TRACE(value);
        knob::Slider<P> s(value);
        s.buffer_in_block();
        for (uint16_t at : {knob::MASK, knob::IMAGE}) s.m.poke_word(knob::SEG, uint16_t(at + 2), 0x8000);
        testing::internal::CaptureStderr();
        CallResult r = s.draw();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.stopped, stops) << said;
        EXPECT_EQ(s.log.lines.empty(), stops);
    }
}

TYPED_TEST(UiDraw, BoxOutlineIsInclusive) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    m.set_ds_word(P::ds::ui_outline_colour, 9);
    watch_as(m, log, P::Rid::mod_draw_frame, "mod_draw_frame", "nnnnn");
    ASSERT_TRUE(m.call(P::Rid::ui_draw_box_outline, {5, 6, 10, 4}).returned);
    EXPECT_EQ(log.lines, (V{"mod_draw_frame(5,6,14,9,9)"}));
}

// The outline pushes last first: the colour (C), then each far corner
// from its near one and its size (y and h, then x and w), then y and x
// again for the near corner.
TYPED_TEST(UiDraw, BoxOutlineReadsInItsPushOrder) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 8;
    GameMachine<P> m;
    m.fake(P::Rid::mod_draw_frame);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::ui_draw_box_outline, {10, 20, 30, 40}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::ui_outline_colour, 'C'}, {ARGS, 'x'}, {ARGS + 2, 'y'}, {ARGS + 4, 'w'}, {ARGS + 6, 'h'}}),
              "Cyhxwyx");
}

// The outline's 40 bytes put its call's return 22h in, where ADD SP stands.
TYPED_TEST(UiDraw, BoxOutlinesCallReturnsToItsStackRestore) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::ui_draw_box_outline).off;
    std::vector<uint16_t> returns;
    m.fake(P::Rid::mod_draw_frame).action = return_note(m, returns, entry);
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::ui_draw_box_outline, {10, 20, 30, 40}).returned);
    EXPECT_EQ(returns, std::vector<uint16_t>{0x22});
    EXPECT_EQ(blocks.offsets_in(entry, 40), (std::vector<uint16_t>{0, 0x22}));
}

// Focus stepping on a screen of buttons: 1 at 10..50 x 10..30, 2 at
// 100..140 x 10..30, 3 at 60..100 x 100..130 (disabled unless asked), and
// the step tables: right (4) +8, 0; left (8) -5, 0; down (2) 0, +6; down and
// right (6) +4, +9; up (1) 0, 0 (no direction).
template <class P>
struct Stepping {
    GameMachine<P> m;
    std::vector<uint16_t> directions;
    Stepping(uint16_t focus, bool third_enabled = false) {
        m.set_ds_word(SCREEN, TABLE), m.set_ds_word(SCREEN + 2, 4), m.set_ds_word(SCREEN + 4, focus);
        m.set_ds_word(P::ds::ui_screen, SCREEN);
        const int16_t geo[4][4] = {{0, 0, 320, 200}, {10, 10, 50, 30}, {100, 10, 140, 30}, {60, 100, 100, 130}};
        for (uint16_t n = 0; n < 4; n++) {
            m.poke(P::dgroup, uint16_t(TABLE + 14 * n), {uint8_t(n == 0 ? 1 : 2), 0});
            for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(TABLE + 14 * n + 4 + 2 * i), uint16_t(geo[n][i]));
            m.poke(P::dgroup, uint16_t(TABLE + 14 * n + 12), {0, uint8_t(n == 3 && !third_enabled)});
        }
        for (uint16_t d = 0; d < 11; d++) {
            m.poke(P::dgroup, uint16_t(P::ds::ui_focus_step_x + d), {0});
            m.poke(P::dgroup, uint16_t(P::ds::ui_focus_step_y + d), {0});
        }
        m.poke(P::dgroup, P::ds::ui_focus_step_x + 4, {8}),
            m.poke(P::dgroup, P::ds::ui_focus_step_x + 8, {uint8_t(-5)});
        m.poke(P::dgroup, P::ds::ui_focus_step_y + 2, {6});
        m.poke(P::dgroup, P::ds::ui_focus_step_x + 6, {4}), m.poke(P::dgroup, P::ds::ui_focus_step_y + 6, {9});
        m.fake(P::Rid::ui_read_joystick_axis).action = [this] {
            cpu_regs.AX = 0;
            if (!directions.empty()) cpu_regs.AX = directions.front(), directions.erase(directions.begin());
        };
    }
    int16_t step(uint16_t direction, uint16_t now) {
        directions = {direction};
        m.set_ds_word(P::ds::tick_stamp, now);
        CallResult r = m.call(P::Rid::ui_step_focus);
        EXPECT_TRUE(r.returned);
        return int16_t(r.regs.AX);
    }
};

// The probe's step is added to the position in place before the wrap puts
// it back on the screen: a watch on the x word sees 320 written, then 0.
std::vector<uint16_t> g_probe_x;
TYPED_TEST(UiDraw, StepFocusWritesTheStepBeforeTheWrap) {
    using P = TypeParam;
    Stepping<P> s(2);
    g_probe_x.clear();
    cpu_set_write_watch(cpu_linear(P::dgroup, P::ds::mouse_x));
    cpu_write_watch_hook = [](uint32_t, uint16_t v) { g_probe_x.push_back(v); };
    EXPECT_EQ(s.step(4, 500), 1);  // right from 2's centre x 120, past 319
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    std::vector<uint16_t> want;
    for (uint16_t x = 120; x <= 320; x += 8) want.push_back(x);
    for (uint16_t x = 0; x <= 16; x += 8) want.push_back(x);  // 1 spans 10..50: x 16 is inside
    EXPECT_EQ(g_probe_x, want);
}

// Each pass of the probe loads the direction once (D), then for each axis
// its step byte (p, q) and the position word it adds into in place (X, Y),
// x before y; the wrap compares each word in place with 0 and, on the
// screen's side of 0, with the far edge: x's two reads, then y's.
TYPED_TEST(UiDraw, StepFocusLoadsTheDirectionOnceAPass) {
    using P = TypeParam;
    Stepping<P> s(2);
    s.m.fake(P::Rid::ui_hit_test).action = [] { cpu_regs.AX = 0xFFFF; };
    std::string got;
    {
        ReadLog log;
        s.step(4, 500);
        got = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::ui_direction, 'D'}, {P::ds::ui_focus_step_x + 4, 'p'},
                            {P::ds::ui_focus_step_y + 4, 'q'}, {P::ds::mouse_x, 'X'}, {P::ds::mouse_y, 'Y'}});
    }
    std::string passes;
    for (int i = 0; i < 41; i++) passes += "DpXqYXXYY";  // 40 steps, the 41st past the limit
    ASSERT_GE(got.size(), passes.size()) << got;
    EXPECT_EQ(got.substr(got.size() - passes.size()), passes) << got;
    EXPECT_EQ(got.substr(0, got.size() - passes.size()).find_first_of("XY"), std::string::npos) << got;
}

// The probe's start: each axis loads the record's near edge and adds the
// far one (x then right, y then bottom), as the two reads before each
// centre's store show.
std::vector<std::vector<ReadSeen>> g_reads_at_store;
TYPED_TEST(UiDraw, StepFocusLoadsTheNearEdgeBeforeTheFar) {
    using P = TypeParam;
    for (uint16_t axis : {P::ds::mouse_x, P::ds::mouse_y}) {
        Stepping<P> s(2);
        g_reads_at_store.clear();
        {
            ReadLog log;
            WriteWatch w(cpu_linear(P::dgroup, axis), [](uint32_t, uint16_t) {
                const auto& seen = read_log_detail::seen;
                if (g_reads_at_store.empty() && seen.size() >= 2)
                    g_reads_at_store.push_back({seen[seen.size() - 2], seen[seen.size() - 1]});
            });
            s.step(4, 500);
        }
        const uint16_t rec = uint16_t(TABLE + 14 * 2 + 4 + (axis == P::ds::mouse_x ? 0 : 2));  // x or y, then 4 on
        ASSERT_EQ(g_reads_at_store.size(), 1u) << axis;
        EXPECT_EQ(g_reads_at_store[0], (std::vector<ReadSeen>{{cpu_linear(P::dgroup, rec), 2},
                                                               {cpu_linear(P::dgroup, uint16_t(rec + 4)), 2}}))
            << axis;
    }
}

// A state's picture: the state byte (s) tested first, then y and x pushed
// from the frame and the picture's pointer pushed untested, segment word
// first (S, O): one read of each word.
TYPED_TEST(UiDraw, APicturesStateAndPointerAreTestedBeforeItsPushes) {
    using P = TypeParam;
    using R = typename P::Rid;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 6;
    struct Case {
        R id;
        uint16_t at;
        uint8_t state;
        uint16_t pic;  // the picture's offset in the data block
        const char* want;
    };
    for (const Case& c : {Case{R::ui_draw_radio_widget, 16, 0, 4, "syxSO"},
                          Case{R::ui_draw_radio_widget, 16, 5, 12, "syxSO"},
                          Case{R::ui_draw_toggle_widget, 16, 0, 4, "syxSO"},
                          Case{R::ui_draw_toggle_widget, 16, 1, 12, "syxSO"},
                          Case{R::ui_draw_three_state_widget, 24, 2, 20, "syxSO"},
                          Case{R::ui_draw_four_state_widget, 32, 3, 28, "syxSO"},
                          Case{R::ui_draw_picture_widget, 8, 0, 4, "syxSO"},
                          Case{R::ui_draw_picture_widget_alt, 8, 0, 4, "syxSO"}}) {
        Drawing<P> d(8, 1, 0, 0);
        d.state(c.at, c.state);
        ReadLog log;
        ASSERT_TRUE(d.m.call(c.id, {DATA, 20, 30}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{uint16_t(DATA + c.at), 's'}, {uint16_t(DATA + c.pic), 'O'},
                                {uint16_t(DATA + c.pic + 2), 'S'}, {ARGS + 2, 'x'}, {ARGS + 4, 'y'}}),
                  c.want)
            << P::addr[size_t(c.id)].name << " state " << int(c.state);
    }
}

// The pressed look's outline: the look byte (p), then the pointer loaded
// once, untested, for the header (LES: O, S) before the header's height and
// width (h, w) and the scale (k), then y and x pushed from the frame.
TYPED_TEST(UiDraw, ThePressedLookLoadsThePicturePointerOnceForItsHeader) {
    using P = TypeParam;
    using R = typename P::Rid;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 6;
    for (R id : {R::ui_draw_picture_widget, R::ui_draw_picture_widget_alt}) {
        Drawing<P> d(8, 1, 0, 0);
        d.state(8, 1);
        d.m.fake(R::ui_draw_box_outline);
        const uint32_t base = cpu_linear(P::dgroup, 0);
        const int header = int(cpu_linear(0x5000, 0)) - int(base);  // picture 0, as the drawing's data lays it
        ReadLog log;
        ASSERT_TRUE(d.m.call(id, {DATA, 20, 30}).returned);
        EXPECT_EQ(read_letters(log.all(), base,
                               {{DATA + 8, 'p'}, {DATA + 4, 'O'}, {DATA + 6, 'S'}, {header, 'w'}, {header + 2, 'h'},
                                {P::ds::pixel_scale_x, 'k'}, {ARGS + 2, 'x'}, {ARGS + 4, 'y'}}),
                  "pOShwkyx")
            << P::addr[size_t(id)].name;
    }
}

TYPED_TEST(UiDraw, StepFocusProbesFromTheCentreAndWraps) {
    using P = TypeParam;
    struct Case {
        uint16_t focus, direction;
        bool third;
        int16_t want;
    };
    const Case cases[] = {
        {1, 4, false, 2},   // right from 1 reaches 2
        {2, 4, false, 1},   // right from 2 wraps past 319 to 0 and reaches 1
        {2, 8, false, 1},   // left from 2
        {1, 2, true, -1},   // down from 1 passes no widget: 40 steps and no more
        {1, 6, false, 2},   // diagonal, 3 disabled: wraps past 199 to y 0 and reaches 2
        {1, 6, true, 3},    // diagonal: both bytes of the entry
        {1, 1, true, -1},   // an entry of two zero steps is no direction
        {1, 12, true, -1},  // above 10 (left and right together) is no direction
        // A value below 0 is a direction: -4 reads x step 0 before the table
        // and y step -5 (the x table's entry 8), and the column from 1 meets nothing.
        {1, 0xFFFC, true, -1},
    };
    for (const Case& c : cases) {
        Stepping<P> s(c.focus, c.third);
        EXPECT_EQ(s.step(c.direction, 500), c.want) << c.focus << " dir " << c.direction;
    }
    Stepping<P> s(1, true);
    s.step(6, 500);
    EXPECT_EQ(s.m.ds_word(P::ds::mouse_x), 30u + 4 * 9);  // the probe's last point: from the centre (30, 20)
    EXPECT_EQ(s.m.ds_word(P::ds::mouse_y), 20u + 9 * 9);
    s.step(2, 900);  // 41 moves down from y 20: the 30th reaches 200 and wraps to 0, 11 more
    EXPECT_EQ(s.m.ds_word(P::ds::mouse_y), 66u);
    Stepping<P> n(1, true);
    n.step(0xFFFC, 500);  // kept: 41 moves of -5 from y 20, wrapping below 0 to 199
    EXPECT_EQ(n.m.ds_word(P::ds::ui_direction), 0xFFFCu);
    EXPECT_EQ(n.m.ds_word(P::ds::mouse_x), 30u);
    EXPECT_EQ(n.m.ds_word(P::ds::mouse_y), 19u);
}

// The first repeat's word is set to 1 and cleared by the stepping alone;
// holding another value, it waits 40 ticks in the EGA and Tandy programs
// (any word but 0) and 20 in the MCGA/VGA and CGA programs (1 only), and
// only the 40-tick wait clears it.
TYPED_TEST(UiDraw, StepFocusTakesTheFirstRepeatsWaitByItsWord) {
    using P = TypeParam;
    constexpr bool while_set = std::is_same_v<P, Ega> || std::is_same_v<P, Tandy>;
    struct Case {
        uint16_t word, now;
        int16_t want_1, want_set;           // result: waits at 1 only, waits while not 0
        uint16_t after_1, after_set;        // the word left
    };
    const Case cases[] = {
        {1, 1030, -1, -1, 1, 1},
        {0, 1030, 2, 2, 0, 0},
        {2, 1030, 2, -1, 2, 2},
        {2, 1041, 2, 2, 2, 0},
        {0xFFFF, 1021, 2, -1, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        Stepping<P> s(1);
        s.m.set_ds_word(P::ds::ui_focus_held, 1);
        s.m.set_ds_word(P::ds::ui_focus_first_repeat, c.word);
        s.m.set_ds_word(P::ds::ui_focus_stamp, 1000);
        EXPECT_EQ(s.step(4, c.now), while_set ? c.want_set : c.want_1) << c.word << " at " << c.now;
        EXPECT_EQ(s.m.ds_word(P::ds::ui_focus_first_repeat), while_set ? c.after_set : c.after_1)
            << c.word << " at " << c.now;
    }
}

TYPED_TEST(UiDraw, StepFocusRepeatsAfter40ThenEvery20Ticks) {
    using P = TypeParam;
    Stepping<P> s(1);
    EXPECT_EQ(s.step(4, 1000), 2);   // pressed: at once
    EXPECT_EQ(s.step(4, 1040), -1);  // 40 ticks: too soon
    EXPECT_EQ(s.step(4, 1041), 2);   // more than 40
    EXPECT_EQ(s.step(4, 1061), -1);
    EXPECT_EQ(s.step(4, 1062), 2);   // more than 20
    EXPECT_EQ(s.m.ds_word(P::ds::ui_focus_stamp), 1062u);
    EXPECT_EQ(s.step(0, 1063), -1);  // released
    EXPECT_EQ(s.m.ds_word(P::ds::ui_focus_held), 0u);
    EXPECT_EQ(s.m.ds_word(P::ds::ui_focus_first_repeat), 0u);
    EXPECT_EQ(s.step(4, 1064), 2);   // pressed again: at once
    // Tick differences wrap at 16 bits.
    Stepping<P> u(1);
    EXPECT_EQ(u.step(4, 0xFFF0), 2);
    EXPECT_EQ(u.step(4, 0x0018), -1);
    EXPECT_EQ(u.step(4, 0x0019), 2);
    // A step that finds nothing still restarts the timing.
    Stepping<P> t(1);
    EXPECT_EQ(t.step(2, 10), -1);
    EXPECT_EQ(t.m.ds_word(P::ds::ui_focus_stamp), 10u);
    EXPECT_EQ(t.step(2, 50), -1);
    EXPECT_EQ(t.m.ds_word(P::ds::ui_focus_stamp), 10u);
    EXPECT_EQ(t.step(2, 51), -1);
    EXPECT_EQ(t.m.ds_word(P::ds::ui_focus_stamp), 51u);
}

// Each widget's pass runs the count's test, the pressed byte's store, the
// number pushed and the call, then ADD SP, INC and the jump back: at least
// seven instructions a widget.
TYPED_TEST(UiDraw, AllWidgetsChargesEachPassWholeAroundItsCall) {
    using P = TypeParam;
    uint64_t spent[2] = {};
    for (int i = 0; i < 2; i++) {
        GameMachine<P> m;
        m.set_ds_word(SCREEN, TABLE), m.set_ds_word(SCREEN + 2, i == 0 ? 1 : 4);
        m.set_ds_word(P::ds::ui_screen, SCREEN);
        m.fake(P::Rid::ui_draw_widget);
        m.fake(P::Rid::ui_mouse_hide);
        m.fake(P::Rid::ui_mouse_show);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ui_draw_all_widgets).returned);
        spent[i] = cpu_cycles - start;
    }
    EXPECT_GE((spent[1] - spent[0]) / 3, 7u) << "three widgets drawn against none";
}

// The rectangle, the outline and each widget's drawing are of the toolkit's
// own segment, called by PUSH CS and a near CALL: each stretch up to one
// charges the PUSH CS too.
TYPED_TEST(UiDraw, ItsCallsIntoItsOwnSegmentChargePushCs) {
    using P = TypeParam;
    using R = typename P::Rid;
    {
        const auto before = call_clock::CallClock<P>::table();
        Drawing<P> d(2, 1, 1, 0);
        watch_as(d.m, d.log, R::ui_widget_rect, "ui_widget_rect", "n");
        watch_as(d.m, d.log, R::ui_draw_box_outline, "ui_draw_box_outline", "nnnn");
        for (uint16_t at : {8, 16, 24, 32, 12}) d.state(at, 1);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(d.m.call(R::ui_draw_widget, {1}).returned);
        EXPECT_EQ(stretches_before<P>(start, {R::ui_widget_rect, R::ui_draw_box_outline}), (std::vector<uint64_t>{9, 28}));
    }
    const auto before = call_clock::CallClock<P>::table();
    Drawing<P> d(2, 1, 0, 0);
    watch_as(d.m, d.log, R::ui_draw_widget, "ui_draw_widget", "n");
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(d.m.call(R::ui_draw_all_widgets).returned);
    EXPECT_EQ(stretches_before<P>(start, {R::ui_draw_widget}), (std::vector<uint64_t>{13, 16}));
}

// Each stretch between two calls charges its pushes (a constant moved and
// pushed, a far pointer two words), the CALL and the ADD SP after, and the
// way out its pops and RETF: a widget of each kind drawn (focused, disabled,
// pressed), all of a screen's widgets, the slider composed and the outline.
TYPED_TEST(UiDraw, EachStretchChargesItsCallsPushesAndAddSp) {
    using P = TypeParam;
    struct Case {
        uint8_t kind;
        uint16_t focus;
        int16_t blink;
        uint8_t disabled, state;
    };
    for (const Case& c : {Case{2, 1, 1, 1, 0}, Case{2, 1, 1, 0, 1}, Case{3, 2, 0, 0, 0}, Case{4, 2, 0, 1, 1},
                          Case{5, 2, 0, 0, 0}, Case{6, 2, 0, 0, 0}, Case{8, 2, 0, 0, 1}, Case{9, 2, 0, 0, 2},
                          Case{10, 2, 0, 0, 3}, Case{1, 2, 0, 0, 0}}) {
        Drawing<P> d(c.kind, c.focus, c.blink, c.disabled);
        watch_as(d.m, d.log, P::Rid::ui_widget_rect, "ui_widget_rect", "n");
        watch_as(d.m, d.log, P::Rid::ui_draw_box_outline, "ui_draw_box_outline", "nnnn");
        for (uint16_t at : {8, 16, 24, 32, 12}) d.state(at, c.state);
        CallStretches stretches(d.log);
        ASSERT_TRUE(d.m.call(P::Rid::ui_draw_widget, {1}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << int(c.kind);
    }
    {
        Drawing<P> d(2, 1, 0, 0);
        watch_as(d.m, d.log, P::Rid::ui_draw_widget, "ui_draw_widget", "n");
        CallStretches stretches(d.log);
        ASSERT_TRUE(d.m.call(P::Rid::ui_draw_all_widgets).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    {
        knob::Slider<P> s(2);
        for (auto [id, args] : std::initializer_list<std::pair<typename P::Rid, const char*>>{
                 {P::Rid::surf_save_contexts, "w"}, {P::Rid::surf_select_context, "f"},
                 {P::Rid::gfx_clear_clip_window, "n"}, {P::Rid::mod_draw_frame, "nnnnn"},
                 {P::Rid::surf_restore_contexts, "w"}, {P::Rid::gfx_draw_bitmap_fast_at, "fnn"},
                 {P::Rid::res_release, "f"}})
            watch(s.m, s.log, id, args);
        watch(s.m, s.log, P::Rid::surf_create_buffer, "nnn", [] { cpu_regs.AX = knob::CTX, cpu_regs.DX = knob::CTX_SEG; });
        CallStretches stretches(s.log);
        ASSERT_TRUE(s.draw().returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    {
        GameMachine<P> m;
        CallLog log;
        watch(m, log, P::Rid::mod_draw_frame, "nnnnn");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::ui_draw_box_outline, {10, 20, 30, 40}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}


// The state drawers jump over their drawing call to the tests, which take
// the states in order from 0, a compare and its jump each (the radio button
// its selected byte against 0), before the drawing call they jump back to
// (the picture's pushes, with no test of the pointer)
// (or the way out past the last state); the
// widget's drawing builds its frame before its first call and works out a
// slider's corner plus 5; the slider builds its frame ahead of the save.
TYPED_TEST(UiDraw, StretchesHoldTheirStatedSteps) {
    using P = TypeParam;
    using R = typename P::Rid;
    struct Case {
        R id;
        uint16_t at;
        uint8_t state;
        std::vector<uint64_t> want;  // to the drawing call and after it, or the whole way
    };
    const Case cases[] = {
        {R::ui_draw_toggle_widget, 16, 0, {12, 3}},      {R::ui_draw_toggle_widget, 16, 1, {14, 3}},
        {R::ui_draw_toggle_widget, 16, 2, {11}},         {R::ui_draw_three_state_widget, 24, 2, {16, 3}},
        {R::ui_draw_three_state_widget, 24, 3, {13}},    {R::ui_draw_four_state_widget, 32, 3, {18, 3}},
        {R::ui_draw_four_state_widget, 32, 0xFF, {15}},  {R::ui_draw_radio_widget, 16, 0, {11, 3}},
        {R::ui_draw_radio_widget, 16, 7, {11, 3}},
    };
    for (const Case& c : cases) {
        const auto before = call_clock::CallClock<P>::table();
        Drawing<P> d(8, 1, 0, 0);
        d.state(c.at, c.state);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(d.m.call(c.id, {DATA, 20, 30}).returned);
        EXPECT_EQ(call_clock::stretches(start), c.want) << P::addr[size_t(c.id)].name << " " << int(c.state);
    }
    // The picture drawers: the frame, the data pointer and the pressed
    // look's test before the picture's pushes or the outline's; a 0:0
    // picture takes the same steps on either look.
    struct PictureCase {
        uint8_t pressed;
        bool missing;
        std::vector<uint64_t> want;
    };
    const PictureCase pictures[] = {{0, false, {10, 3}}, {0, true, {10, 3}}, {1, false, {15, 3}}, {1, true, {15, 3}}};
    for (R id : {R::ui_draw_picture_widget, R::ui_draw_picture_widget_alt}) {
        for (const PictureCase& c : pictures) {
            const auto before = call_clock::CallClock<P>::table();
            Drawing<P> d(2, 1, 0, 0);
            d.m.fake(R::ui_draw_box_outline);
            d.state(8, c.pressed);
            if (c.missing) d.m.set_ds_word(DATA + 4, 0), d.m.set_ds_word(DATA + 6, 0);
            call_clock::CallClock<P> clock(before);
            const uint64_t start = cpu_cycles;
            ASSERT_TRUE(d.m.call(id, {DATA, 20, 30}).returned);
            EXPECT_EQ(call_clock::stretches(start), c.want)
                << P::addr[size_t(id)].name << " pressed " << int(c.pressed) << " missing " << c.missing;
        }
    }
    {
        const auto before = call_clock::CallClock<P>::table();
        Drawing<P> d(3, 2, 0, 0);
        watch_as(d.m, d.log, R::ui_widget_rect, "ui_widget_rect", "n");
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(d.m.call(R::ui_draw_widget, {1}).returned);
        EXPECT_EQ(stretches_before<P>(start, {R::ui_mouse_hide, R::ui_widget_rect, R::ui_draw_slider_widget}),
                  (std::vector<uint64_t>{6, 9, 17}));
    }
    // The frame's colour chosen: the focus test (and the blink's), the
    // kind's compares as far as the match, up to the frame's CALL; after the
    // drawer's call (a slider), its picture's (a focused button: the drawer's
    // ADD SP, POP BP and RETF, then the caller's ADD SP) or the rectangle's
    // (a text field, through the dispatch).
    const struct {
        uint8_t kind;
        uint16_t focus;
        int16_t blink;
        uint64_t want;
    } frames[] = {{3, 2, 0, 19}, {5, 2, 0, 27}, {2, 1, 1, 22}, {3, 1, 0, 21}};
    for (const auto& f : frames) {
        const auto before = call_clock::CallClock<P>::table();
        Drawing<P> d(f.kind, f.focus, f.blink, 0);
        watch_as(d.m, d.log, R::ui_widget_rect, "ui_widget_rect", "n");
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(d.m.call(R::ui_draw_widget, {1}).returned);
        EXPECT_EQ(stretches_before<P>(start, {R::mod_draw_frame}), (std::vector<uint64_t>{f.want})) << int(f.kind);
    }
    {
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        for (R id : {R::surf_save_contexts, R::surf_create_buffer, R::surf_select_context, R::gfx_clear_clip_window,
                     R::mod_draw_frame, R::gfx_and_bitmap_hotspot_at, R::gfx_or_bitmap_hotspot_at,
                     R::surf_restore_contexts, R::gfx_draw_bitmap_fast_at, R::res_release})
            m.fake(id);
        m.set_ds_word(DATA, 100), m.set_ds_word(DATA + 4, 10);  // width, the range's top
        // The library's long helpers remove their own six bytes.
        m.fake(R::rtl_ldiv_assign).pops = 6;
        constexpr bool in_place = requires { R::rtl_lmul_assign; };
        if constexpr (in_place) m.fake(R::rtl_lmul_assign).pops = 6;
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(R::ui_draw_slider_widget, {DATA, 20, 30}).returned);
        EXPECT_EQ(stretches_before<P>(start, {R::surf_save_contexts, R::surf_create_buffer}),
                  (std::vector<uint64_t>{8, 12}));
        // From the track's second frame: ADD SP and the knob's 32-bit
        // difference (11), then the product's pushes (4); where the product
        // is formed in line, it, the quotient's set-up and pushes as well.
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const auto& lines = call_clock::state().lines;
        size_t frames = 0, i = 0;
        while (i < lines.size() && (lines[i] != P::addr[size_t(R::mod_draw_frame)].name || ++frames < 2)) i++;
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(runs[i + 1], in_place ? 15u : 29u) << lines[i + 1];
    }
}

// The focus stepper's stretches: its frame and the count's store before the
// controls' read; the probe's start at the focused record's centre; each
// pass's two steps added in place, the wrap tests, the count's step and test,
// PUSH CS and the CALL; the answer and the frame's end.
TYPED_TEST(UiDraw, StepFocusChargesItsFrameProbeAndPasses) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Stepping<P> s(1);
    int hits = 0;
    s.m.fake(P::Rid::ui_hit_test).action = [&hits] { cpu_regs.AX = ++hits < 2 ? 0xFFFF : 2; };
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    EXPECT_EQ(s.step(4, 100), 2);
    EXPECT_EQ(call_clock::stretches(start), (std::vector<uint64_t>{7, 57, 24, 11}));
}

// The repeat timing's paths, one held direction after another: pressed; the
// first wait too soon; over, with its word cleared; the later wait too soon;
// over. Each wait compares its word, then works out the stamp plus the wait
// less the tick; a found widget is compared with -1 and with the focus.
TYPED_TEST(UiDraw, StepFocusChargesEachWaitsPath) {
    using P = TypeParam;
    const struct {
        uint16_t now;
        std::vector<uint64_t> want;
    } steps[] = {{1000, {7, 57, 11}}, {1040, {7, 27}}, {1041, {7, 61, 11}}, {1061, {7, 27}}, {1062, {7, 60, 11}}};
    for (size_t i = 0; i < std::size(steps); i++) {
        const auto before = call_clock::CallClock<P>::table();
        Stepping<P> s(1);
        s.m.fake(P::Rid::ui_hit_test).action = [] { cpu_regs.AX = 2; };
        for (size_t j = 0; j < i; j++) s.step(4, steps[j].now);  // the steps before, unclocked
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        s.step(4, steps[i].now);
        EXPECT_EQ(call_clock::stretches(start), steps[i].want) << steps[i].now;
    }
}
}  // namespace

