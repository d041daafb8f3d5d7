// Widget values: enabling and the focus it moves, pressing each kind from
// code, reading values, the slider setters, and one-line text entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/call_clock.h"
#include "game/common/tests/char_classes.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/common/menus/tests/own_segment_stretches.h"
#include "game/common/tests/written.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(UiValues, Vga, Ega, Cga, Tandy);

using V = std::vector<std::string>;
constexpr uint16_t SCREEN = 0x2F00, TABLE = 0x2000, COPY = 0x3800;  // the test's own places

// A screen at 2F00 with `kinds` as records 1.. (record 0 a frame); record
// N's data block at 3000 + 40h x N. ui_draw_widget and the pointer are
// logged.
template <class P>
struct Widgets {
    GameMachine<P> m;
    CallLog log;
    explicit Widgets(std::vector<uint8_t> kinds, uint16_t focus = 1) {
        m.set_ds_word(SCREEN, TABLE);
        m.set_ds_word(SCREEN + 2, uint16_t(kinds.size() + 1));
        m.set_ds_word(SCREEN + 4, focus);
        m.set_ds_word(SCREEN + 6, 0);
        m.set_ds_word(P::ds::ui_screen, SCREEN);
        kinds.insert(kinds.begin(), 1);
        for (uint16_t n = 0; n < kinds.size(); n++) {
            uint16_t rec = uint16_t(TABLE + 14 * n);
            m.poke(P::dgroup, rec, {kinds[n], 0});
            m.set_ds_word(uint16_t(rec + 2), data(n));
            m.poke(P::dgroup, uint16_t(rec + 12), {0, 0});
        }
        watch_as(m, log, P::Rid::ui_draw_widget, "ui_draw_widget", "n");
        watch_as(m, log, P::Rid::ui_mouse_hide, "ui_mouse_hide", "");
        watch_as(m, log, P::Rid::ui_mouse_show, "ui_mouse_show", "");
        watch_as(m, log, P::Rid::game_play_sound, "game_play_sound", "nn");
    }
    static uint16_t data(uint16_t n) { return uint16_t(0x3000 + 0x40 * n); }
    uint8_t disabled(uint16_t n) const { return m.byte(P::dgroup, uint16_t(TABLE + 14 * n + 13)); }
    void call(typename P::Rid id, std::initializer_list<FixtureArg> args) {
        log.lines.clear();
        ASSERT_TRUE(m.call(id, args).returned);
    }
};

TYPED_TEST(UiValues, DisablingTheFocusedWidgetMovesTheFocusOn) {
    using P = TypeParam;
    Widgets<P> w({2, 2, 2, 2, 2}, 3);
    w.m.poke(P::dgroup, uint16_t(TABLE + 14 * 4 + 13), {1});  // 4 disabled, 5 enabled
    w.m.set_ds_word(P::ds::ui_blink, 2);
    w.call(P::Rid::ui_enable_widget, {3, 1});
    EXPECT_EQ(w.log.lines,
              (V{"ui_draw_widget(3)", "game_play_sound(8,0)", "ui_draw_widget(3)", "ui_draw_widget(5)"}));
    EXPECT_EQ(w.disabled(3), 1);
    EXPECT_EQ(w.m.ds_word(SCREEN + 4), 5u);
    EXPECT_EQ(w.m.ds_word(P::ds::ui_last_focus), 5u);
    EXPECT_EQ(w.m.ds_word(P::ds::ui_blink), 0xFFFDu);

    w.call(P::Rid::ui_enable_widget, {3, 0});  // enabling never moves the focus
    EXPECT_EQ(w.log.lines, (V{"ui_draw_widget(3)"}));
    EXPECT_EQ(w.disabled(3), 0);
    EXPECT_EQ(w.m.ds_word(SCREEN + 4), 5u);

    w.call(P::Rid::ui_enable_widget, {2, 0x0100});  // the low byte is stored; the word decides
    EXPECT_EQ(w.disabled(2), 0);
    EXPECT_EQ(w.log.lines, (V{"ui_draw_widget(2)"}));  // not focused: nothing moves
}

// The flag's low byte is loaded alone for its store; its test after the
// drawing reads the whole word in the frame.
TYPED_TEST(UiValues, EnablingLoadsTheFlagsLowByteForItsStore) {
    using P = TypeParam;
    Widgets<P> w({2, 2, 2}, 1);
    const uint32_t flag = RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 2));
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        w.call(P::Rid::ui_enable_widget, {2, 0x0100});
        seen = log.within(flag, flag + 2);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{{flag, 1}, {flag, 2}}));
    EXPECT_EQ(w.disabled(2), 0);
}

TYPED_TEST(UiValues, DisablingTheLastEnabledWidgetPutsTheFocusOnTheCount) {
    using P = TypeParam;
    Widgets<P> w({2, 2, 2}, 2);
    w.m.poke(P::dgroup, uint16_t(TABLE + 14 * 3 + 13), {1});
    w.call(P::Rid::ui_enable_widget, {2, 1});
    EXPECT_EQ(w.m.ds_word(SCREEN + 4), 4u);  // no wrap to widget 1
    EXPECT_EQ(w.log.lines,
              (V{"ui_draw_widget(2)", "game_play_sound(8,0)", "ui_draw_widget(2)", "ui_draw_widget(4)"}));
}

// A slider's words: track width, min, max, low, high, value.
void put_slider(RoutineMachine& m, uint16_t data, int16_t min, int16_t max, int16_t low, int16_t high, int16_t value) {
    const int16_t words[] = {51, min, max, low, high, value};
    for (uint16_t i = 0; i < 6; i++) m.set_ds_word(uint16_t(data + 2 * i), uint16_t(words[i]));
}

TYPED_TEST(UiValues, PressingASliderAppliesOnlyTheLimitsUnsigned) {
    using P = TypeParam;
    struct Case {
        uint16_t value, want;
        bool drawn;
    };
    // Limits 0..90 inside 0..100; the value is 40.
    const Case cases[] = {{95, 90, true}, {0xFFFF, 90, true}, {40, 40, false}, {7, 7, true}, {90, 90, true}};
    for (const Case& c : cases) {
        Widgets<P> w({3});
        put_slider(w.m, Widgets<P>::data(1), 0, 100, 0, 90, 40);
        w.call(P::Rid::ui_press_widget, {1, c.value});
        EXPECT_EQ(w.m.ds_word(Widgets<P>::data(1) + 10), c.want) << c.value;
        EXPECT_EQ(w.log.lines, c.drawn ? (V{"ui_mouse_hide()", "ui_draw_widget(1)", "ui_mouse_show()"})
                                       : (V{"ui_mouse_hide()", "ui_mouse_show()"}))
            << c.value;
    }
    // Limits -10..10 compared unsigned: the low limit FFF6h is above every
    // value from 0 to 10, so such a press ends at -10.
    for (uint16_t v : {0, 5, 10}) {
        Widgets<P> n({3});
        put_slider(n.m, Widgets<P>::data(1), -10, 10, -10, 10, 0);
        n.call(P::Rid::ui_press_widget, {1, v});
        EXPECT_EQ(n.m.ds_word(Widgets<P>::data(1) + 10), 0xFFF6u) << v;
    }
    Widgets<P> w({3});  // low above high: the low limit is applied last
    put_slider(w.m, Widgets<P>::data(1), 0, 100, 60, 20, 0);
    w.call(P::Rid::ui_press_widget, {1, 50});
    EXPECT_EQ(w.m.ds_word(Widgets<P>::data(1) + 10), 60u);
}

TYPED_TEST(UiValues, PressingAButtonShowsItsPressedLookForOneDraw) {
    using P = TypeParam;
    for (uint8_t kind : {2, 7}) {
        Widgets<P> w({kind});
        std::vector<uint8_t> look;
        Fake& draw = w.m.fake(P::Rid::ui_draw_widget);
        draw.action = [&] { look.push_back(w.m.byte(P::dgroup, Widgets<P>::data(1) + 8)); };
        w.call(P::Rid::ui_press_widget, {1, 0x0201});
        EXPECT_EQ(look, (std::vector<uint8_t>{1}));
        EXPECT_EQ(w.m.byte(P::dgroup, Widgets<P>::data(1) + 8), 0);
    }
}

// Every press computes the widget's hit rectangle first, whatever its kind
// then does: a text field's press changes nothing else.
TYPED_TEST(UiValues, APressLeavesTheWidgetsHitRectangle) {
    using P = TypeParam;
    struct Case {
        uint8_t kind;
        std::vector<uint16_t> want;  // x0, y0, x1, y1
    };
    const Case cases[] = {
        {5, {35, 48, 90, 60}},              // a text field: 5 left, 2 up
        {3, {36, 48, 96, 59}},              // a slider's
        {4, {0x1111, 0x1111, 0x1111, 0x1111}},  // a spacer writes none
    };
    for (const Case& c : cases) {
        Widgets<P> w({c.kind});
        const uint16_t rec = TABLE + 14;
        w.m.set_ds_word(rec + 4, 40), w.m.set_ds_word(rec + 6, 50), w.m.set_ds_word(rec + 8, 90);
        w.m.set_ds_word(rec + 10, 60);
        for (uint16_t at : {P::ds::ui_rect_x0, P::ds::ui_rect_y0, P::ds::ui_rect_x1, P::ds::ui_rect_y1})
            w.m.set_ds_word(at, 0x1111);
        w.call(P::Rid::ui_press_widget, {1, 0});
        const std::vector<uint16_t> got = {w.m.ds_word(P::ds::ui_rect_x0), w.m.ds_word(P::ds::ui_rect_y0),
                                           w.m.ds_word(P::ds::ui_rect_x1), w.m.ds_word(P::ds::ui_rect_y1)};
        EXPECT_EQ(got, c.want) << int(c.kind);
    }
}

// Enabling keeps N (n) and the flag (f) in its frame: N for the record and
// the flag's low byte for the store, N again at the drawing's push, the flag
// at its test after the call, and N once more as M's start where the flag
// is set.
TYPED_TEST(UiValues, EnablingReadsNAndTheFlagFromTheFrameAfterTheDrawing) {
    using P = TypeParam;
    constexpr uint16_t N = RoutineMachine::STACK_TOP - 4, FLAG = RoutineMachine::STACK_TOP - 2;
    struct Case {
        uint16_t n, flag;
        const char* want;
    };
    const Case cases[] = {
        {3, 0, "nfnf"},   // enabling the focus: nothing moves
        {2, 1, "nfnfn"},  // disabling another widget
        {3, 1, "nfnfn"},  // disabling the focus: it moves on
    };
    for (const Case& c : cases) {
        Widgets<P> w({2, 2, 2, 2, 2}, 3);
        ReadLog log;
        w.call(P::Rid::ui_enable_widget, {c.n, c.flag});
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{N, 'n'}, {FLAG, 'f'}}), c.want)
            << c.n << " " << c.flag;
    }
}

// A press keeps N (n) and the value (v) in its frame: N for the record,
// the value at its store or the slider's load, N again at the drawing's
// push and at each radio member's compare; the slider's limits decide its
// charge without a read of their own.
TYPED_TEST(UiValues, APressReadsNAndTheValueFromTheFrameAtEachUse) {
    using P = TypeParam;
    constexpr uint16_t N = RoutineMachine::STACK_TOP - 4, VALUE = RoutineMachine::STACK_TOP - 2;
    constexpr int SL_HIGH_AT = 8;  // put_slider's high limit
    struct Case {
        std::vector<uint8_t> kinds;
        uint16_t value;
        const char* want;
        size_t limit_reads;  // of the slider's high limit
    };
    const Case cases[] = {
        {{2}, 1, "nvn", 0},     // a button: its look stored, drawn
        {{8}, 1, "nvn", 0},     // a check box: its state stored, drawn
        {{3}, 95, "nvn", 1},    // a slider limited and drawn
        {{3}, 40, "nv", 1},     // a slider left as it was
        {{6, 6}, 0, "nnn", 0},  // two radio members compared with N
    };
    for (const Case& c : cases) {
        Widgets<P> w(c.kinds);
        put_slider(w.m, Widgets<P>::data(1), 0, 100, 0, 90, 40);
        ReadLog log;
        w.call(P::Rid::ui_press_widget, {1, c.value});
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{N, 'n'}, {VALUE, 'v'}}), c.want)
            << int(c.kinds[0]) << " " << c.value;
        if (c.kinds[0] == 3) {
            EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, Widgets<P>::data(1)), {{SL_HIGH_AT, 'h'}}),
                      std::string(c.limit_reads + (c.value > 90 ? 1 : 0), 'h'))
                << c.value;
        }
    }
}

TYPED_TEST(UiValues, PressingARadioButtonSetsItsGroupOnly) {
    using P = TypeParam;
    // Radios 1, 2, 4 in group 5, radio 3 in group 6, a check box 5 with a
    // group-like byte 5 at +17.
    Widgets<P> w({6, 6, 6, 6, 8});
    const uint8_t groups[] = {0, 5, 5, 6, 5, 5};
    for (uint16_t n = 1; n <= 5; n++) w.m.poke(P::dgroup, uint16_t(Widgets<P>::data(n) + 16), {1, groups[n]});
    w.call(P::Rid::ui_press_widget, {2, 0});
    EXPECT_EQ(w.log.lines, (V{"ui_mouse_hide()", "ui_draw_widget(1)", "ui_draw_widget(2)", "ui_draw_widget(4)",
                              "ui_mouse_show()"}));
    const uint8_t want[] = {0, 0, 1, 1, 0, 1};
    for (uint16_t n = 1; n <= 5; n++) EXPECT_EQ(w.m.byte(P::dgroup, uint16_t(Widgets<P>::data(n) + 16)), want[n]) << n;
}

// The group walk reads each record's kind first, and its data block only
// for a radio button: a check box's data pointer is not read.
TYPED_TEST(UiValues, PressingARadioButtonReadsAKindBeforeItsData) {
    using P = TypeParam;
    Widgets<P> w({6, 8, 6});
    for (uint16_t n = 1; n <= 3; n++) w.m.poke(P::dgroup, uint16_t(Widgets<P>::data(n) + 16), {0, 5});
    const uint16_t kind2 = TABLE + 14 * 2, data2 = kind2 + 2, kind3 = TABLE + 14 * 3, data3 = kind3 + 2;
    const std::vector<uint16_t> all =
        data_segment_reads(P::dgroup, [&] { w.call(P::Rid::ui_press_widget, {1, 0}); });
    std::vector<uint16_t> reads;
    for (uint16_t off : all)
        if (off == kind2 || off == data2 || off == kind3 || off == data3) reads.push_back(off);
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(std::vector<uint16_t>(reads.begin(), reads.begin() + 3), (std::vector<uint16_t>{kind2, kind3, data3}));
    EXPECT_EQ(w.log.lines, (V{"ui_mouse_hide()", "ui_draw_widget(1)", "ui_draw_widget(3)", "ui_mouse_show()"}));
}

TYPED_TEST(UiValues, StatesAreStoredUncheckedAndReadBack) {
    using P = TypeParam;
    struct Case {
        uint8_t kind;
        uint16_t press;
        uint16_t at;  // the state byte, or 0 for none
        uint16_t want;
    };
    const Case cases[] = {
        {8, 1, 16, 1},  {8, 0x0107, 16, 7}, {9, 2, 24, 2}, {10, 3, 32, 3}, {10, 4, 32, 4},
        {6, 1, 0, 0},   {2, 1, 0, 0},       {5, 1, 0, 0},  {1, 1, 0, 0},   {4, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Widgets<P> w({c.kind});
        w.m.poke(P::dgroup, uint16_t(Widgets<P>::data(1) + 16), {0xEE, 0});
        w.m.set_ds_word(Widgets<P>::data(1) + 10, 0x1234);
        w.call(P::Rid::ui_press_widget, {1, c.press});
        if (c.at) {
            EXPECT_EQ(w.m.byte(P::dgroup, uint16_t(Widgets<P>::data(1) + c.at)), uint8_t(c.want)) << int(c.kind);
        }
        cpu_countdown = 100000;
        CallResult r = w.m.call(P::Rid::ui_get_widget_value, {1});
        ASSERT_TRUE(r.returned);
        uint16_t read = c.kind == 6 ? 0 : c.want;
        EXPECT_EQ(r.regs.AX, read) << int(c.kind);
        // A state byte reaches AX through the shared zero-extension, a poll point.
        EXPECT_EQ(100000 - cpu_countdown, c.kind >= 8 ? 1 : 0) << int(c.kind);
    }
    Widgets<P> w({3});
    w.m.set_ds_word(Widgets<P>::data(1) + 10, 0xFFF6);
    cpu_countdown = 100000;
    CallResult r = w.m.call(P::Rid::ui_get_widget_value, {1});
    EXPECT_EQ(r.regs.AX, 0xFFF6);
    EXPECT_EQ(100000 - cpu_countdown, 0) << "a slider's word passes no poll point";
}

// Reading a value charges its way by kind: the frame, the record's and its
// data's addresses (6), a CMP and a jump for each of the kinds 3, 8, 9 and
// 10 compared until one matches, the case's read and its jump (2; a state
// byte's MOV AH,0 after it, 1), or 0 for any other kind (1), POP BP and RETF
// (2): at least 12 for a slider, 15, 17 and 19 for the selectors, 17 for
// the rest.
TYPED_TEST(UiValues, AValuesReadChargesItsKindsCompares) {
    using P = TypeParam;
    const std::pair<uint8_t, uint64_t> cases[] = {{3, 15}, {8, 18}, {9, 20}, {10, 22}, {2, 20}, {6, 20}};
    for (const auto& [kind, least] : cases) {
        Widgets<P> w({kind});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(w.m.call(P::Rid::ui_get_widget_value, {1}).returned);
        EXPECT_GE(cpu_cycles - start, least) << int(kind);
    }
}

// A slider setter's way: the frame, the record's address and its data word
// (9), the value read and stored (2), for the range's ends the value's
// compare and jump (3) and its store when it moves (1), POP BP and RETF
// (2). The bytes from one setter's entry to the next (66 for the ends, 50
// for the limits) hold no fewer.
TYPED_TEST(UiValues, TheSettersChargeTheirWholeWay) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        uint16_t v;
        uint64_t least;
    };
    const Case cases[] = {{P::Rid::ui_set_widget_min, 0, 16},  {P::Rid::ui_set_widget_min, 50, 17},
                          {P::Rid::ui_set_widget_max, 50, 16}, {P::Rid::ui_set_widget_max, 0, 17},
                          {P::Rid::ui_set_widget_data_word6, 5, 13}, {P::Rid::ui_set_widget_data_word8, 5, 13}};
    for (const Case& c : cases) {
        Widgets<P> w({3});
        w.m.set_ds_word(Widgets<P>::data(1) + 10, 20);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(w.m.call(c.id, {1, c.v}).returned);
        EXPECT_GE(cpu_cycles - start, c.least) << P::addr[size_t(c.id)].name << " " << c.v;
    }
}

TYPED_TEST(UiValues, SettersChangeDataWithoutDrawing) {
    using P = TypeParam;
    Widgets<P> w({3});
    uint16_t d = Widgets<P>::data(1);
    put_slider(w.m, d, 0, 100, 0, 100, 70);
    w.call(P::Rid::ui_set_widget_max, {1, 50});
    EXPECT_EQ(w.m.ds_word(d + 4), 50u);
    EXPECT_EQ(w.m.ds_word(d + 10), 50u);
    w.call(P::Rid::ui_set_widget_max, {1, 80});
    EXPECT_EQ(w.m.ds_word(d + 10), 50u);
    w.call(P::Rid::ui_set_widget_min, {1, int16_t(-20)});
    EXPECT_EQ(w.m.ds_word(d + 10), 50u);
    w.call(P::Rid::ui_set_widget_min, {1, 60});  // signed: 60 > 50
    EXPECT_EQ(w.m.ds_word(d + 2), 60u);
    EXPECT_EQ(w.m.ds_word(d + 10), 60u);
    w.call(P::Rid::ui_set_widget_max, {1, int16_t(-5)});  // signed: -5 < 60
    EXPECT_EQ(w.m.ds_word(d + 10), 0xFFFBu);
    w.call(P::Rid::ui_set_widget_data_word6, {1, 7});
    w.call(P::Rid::ui_set_widget_data_word8, {1, 9});
    EXPECT_EQ(w.m.ds_word(d + 6), 7u);
    EXPECT_EQ(w.m.ds_word(d + 8), 9u);
    EXPECT_EQ(w.m.ds_word(d + 10), 0xFFFBu);  // the limits do not touch the value
    EXPECT_EQ(w.m.ds_word(d + 2), 60u);
    EXPECT_TRUE(w.log.lines.empty());
}

// Text entry on a field at (40, 20): 6 pixels a character, keys from a
// queue through the input poll hook, the mouse's buttons from `buttons`,
// the standard character classes at the program's class table.
template <class P>
struct Entry {
    Widgets<P> w{{5}};
    std::vector<uint16_t> keys;
    uint16_t buttons = 0;
    Entry(int16_t max_length, int16_t field_width) {
        GameMachine<P>& m = w.m;
        m.set_ds_word(P::ds::ui_edit_max, uint16_t(max_length));
        m.set_ds_word(P::ds::ui_edit_width, uint16_t(field_width));
        m.set_ds_word(P::ds::ui_edit_length, 0);
        m.poke(P::dgroup, P::ds::ui_edit_buffer, {0});
        m.set_ds_word(P::ds::ui_edit_x, 40), m.set_ds_word(P::ds::ui_edit_y, 20);
        m.set_ds_word(P::ds::ui_text_entry, 0), m.set_ds_word(P::ds::ui_fire_held, 0);
        m.set_ds_word(P::ds::mouse_present, 1);
        m.set_ds_word(P::ds::ui_text_colour, 15), m.set_ds_word(P::ds::ui_caret_colour, 12);
        put_standard_classes(m);
        Fake& width = m.fake(P::Rid::surf_text_width);
        width.action = [this, &width] {
            cpu_regs.AX = uint16_t(6 * ds_text(w.m, width.calls.back().args[0]).size());
        };
        m.fake(P::Rid::input_call_poll_hook).action = [this] {
            cpu_regs.AX = 0;
            if (!keys.empty()) cpu_regs.AX = keys.front(), keys.erase(keys.begin());
        };
        m.fake(P::Rid::mouse_read).action = [this] {
            w.m.set_ds_word(P::ds::mouse_buttons, buttons);
            cpu_regs.AX = buttons;
        };
        watch_as(m, w.log, P::Rid::gfx_set_text_colors, "gfx_set_text_colors", "nn");
        Fake& text = m.fake(P::Rid::gfx_draw_text_alt);
        text.action = [this, &text] {
            const auto& a = text.calls.back().args;
            w.log.lines.push_back("text(" + ds_text(w.m, a[0]) + "," + std::to_string(a[1]) + "," +
                                  std::to_string(a[2]) + ")");
        };
        watch_as(m, w.log, P::Rid::gfx_fill_rect, "gfx_fill_rect", "nnnnn");
    }
    std::string text() const { return ds_text(w.m, P::ds::ui_edit_buffer); }
    V key(uint16_t k) {
        w.call(P::Rid::ui_text_entry_key, {k});
        return w.log.lines;
    }
};

V redraw(const std::string& text) {
    int t = 6 * int(text.size());
    return {"gfx_set_text_colors(15,0)", "text(" + text + ",40,20)",
            "gfx_fill_rect(" + std::to_string(40 + t) + ",20,12,8,0)",
            "gfx_fill_rect(" + std::to_string(40 + t) + ",26,4,2,12)"};
}

// A text entry's call with nothing to take leaves after the hook's key:
// its store (1), the mouse's test (2), key and button tested (2), the held
// flag's (2), the entry's (2), POP DI, POP SI, POP BP and RETF (4).
TYPED_TEST(UiValues, AnEntryCallWithNothingToTakeChargesItsWayOut) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    m.set_ds_word(P::ds::ui_text_entry, 1), m.set_ds_word(P::ds::mouse_present, 0);
    m.fake(P::Rid::input_call_poll_hook).action = [] { cpu_regs.AX = 0; };
    call_clock::CallClock<P> clock(before);
    ASSERT_TRUE(m.call(P::Rid::ui_text_entry_key, {0}).returned);
    ASSERT_EQ(clock.calls(), 1u);
    EXPECT_GE(cpu_cycles - call_clock::state().at.back(), 20u);
}

// A text entry's calls are charged on their own paths: a key read through
// the poll hook costs its CALL and the key's store more than a key given,
// and a mouse read its CALL and the buttons' load more than no mouse.
TYPED_TEST(UiValues, AnEntryChargesEachCallOnlyWhereItIsMade) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::ui_is_menu_key);
    auto spent = [](bool polled, bool mouse) {
        Entry<P> e(8, 100);
        e.w.m.set_ds_word(P::ds::ui_text_entry, 1);
        e.w.m.set_ds_word(P::ds::mouse_present, mouse ? 1 : 0);
        e.keys = {'Q'};
        const uint64_t start = cpu_cycles;
        EXPECT_EQ(e.key(polled ? 0 : 'Q'), redraw("Q"));
        return cpu_cycles - start;
    };
    EXPECT_GE(spent(true, false), spent(false, false) + 2) << "the poll hook's CALL and the key's store";
    EXPECT_GE(spent(false, true), spent(false, false) + 2) << "the mouse's CALL and the buttons' load";
}

TYPED_TEST(UiValues, FirstCallOfAnEntryDrawsTheFieldWithWhatStartedIt) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::ui_is_menu_key);
    Entry<P> a(8, 100);
    EXPECT_EQ(a.key('q'), redraw("q"));
    Entry<P> b(8, 100);  // started by Tab: no key, the empty field and its caret
    EXPECT_EQ(b.key(0), redraw(""));
    Entry<P> c(8, 100);  // started by Enter: the menu key only draws the empty field
    EXPECT_EQ(c.key(0x000D), redraw(""));
    EXPECT_EQ(c.w.m.ds_word(P::ds::ui_text_entry), 0u);
}

TYPED_TEST(UiValues, TypingKeepsToTheLengthAndTheWidth) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::ui_is_menu_key);
    Entry<P> e(3, 100);
    e.w.m.set_ds_word(P::ds::ui_text_entry, 1);
    EXPECT_EQ(e.key('A'), redraw("A"));
    EXPECT_EQ(e.key('b'), redraw("Ab"));
    EXPECT_EQ(e.key(' '), redraw("Ab "));
    EXPECT_TRUE(e.key('d').empty());  // the fourth character is past max_length
    EXPECT_EQ(e.text(), "Ab ");
    EXPECT_EQ(e.key(8), redraw("Ab"));  // Backspace
    EXPECT_EQ(e.w.m.ds_word(P::ds::ui_edit_length), 2u);

    Entry<P> n(8, 17);  // 17 pixels: two characters fit, the third is refused
    n.w.m.set_ds_word(P::ds::ui_text_entry, 1);
    n.key('1'), n.key('2');
    EXPECT_TRUE(n.key('3').empty());
    EXPECT_EQ(n.text(), "12");
    EXPECT_EQ(n.w.m.ds_word(P::ds::ui_edit_length), 2u);
    EXPECT_EQ(n.w.m.byte(P::dgroup, P::ds::ui_edit_buffer + 2), 0);

    for (uint16_t other : {9, 27, 0x7F, 0x00E9, 0x4700, 0x3B00}) {  // Tab, Esc, DEL, é, Home, F1
        EXPECT_TRUE(n.key(other).empty()) << other;
        EXPECT_EQ(n.text(), "12");
    }
    n.key(8), n.key(8);
    EXPECT_TRUE(n.key(8).empty());  // Backspace on the empty text
    EXPECT_EQ(n.w.m.ds_word(P::ds::ui_edit_length), 0u);

    Entry<P> full(8, 18);  // 18 pixels: the third character fills the field exactly and is taken
    full.w.m.set_ds_word(P::ds::ui_text_entry, 1);
    full.key('1'), full.key('2');
    EXPECT_EQ(full.key('3'), redraw("123"));
}

// The held flag and the length are read by their compares and steps alone:
// the held flag by its compare, the length by its load against the most,
// the appended byte's store, the INC, the terminator's store, the compare
// with 0 and, on Backspace, the DEC and the terminator's store.
TYPED_TEST(UiValues, AnEntryReadsTheHeldFlagAndTheLengthAtTheirSteps) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::ui_is_menu_key);
    struct Case {
        const char* what;
        uint16_t key, length, held;
        size_t held_reads, length_reads;
    };
    const Case cases[] = {
        {"a character taken", 'A', 0, 0, 1, 5},
        {"Backspace", 8, 2, 0, 1, 4},
        {"no room left", 'd', 3, 0, 1, 2},
        {"a character with the button held", 'A', 0, 1, 1, 5},
    };
    for (const Case& c : cases) {
        Entry<P> e(3, 100);
        e.w.m.set_ds_word(P::ds::ui_text_entry, 1);
        e.w.m.set_ds_word(P::ds::ui_edit_length, c.length);
        for (uint16_t i = 0; i < c.length; i++) e.w.m.poke(P::dgroup, uint16_t(P::ds::ui_edit_buffer + i), {'x'});
        e.w.m.poke(P::dgroup, uint16_t(P::ds::ui_edit_buffer + c.length), {0});
        e.w.m.set_ds_word(P::ds::ui_fire_held, c.held);
        const auto reads_of = [](const ReadLog& log, uint16_t off) {
            return size_t(std::count(log.all().begin(), log.all().end(), ReadSeen{cpu_linear(P::dgroup, off), 2}));
        };
        ReadLog log;
        e.key(c.key);
        EXPECT_EQ(reads_of(log, P::ds::ui_fire_held), c.held_reads) << c.what;
        EXPECT_EQ(reads_of(log, P::ds::ui_edit_length), c.length_reads) << c.what;
    }
}

// A key is taken when its class byte has one of the bits 57h (upper case,
// lower case, digit, punctuation, the blank), whatever the character; a key
// word from 256 up is never looked up.
TYPED_TEST(UiValues, TheClassTableDecidesWhatIsTyped) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::ui_is_menu_key);
    struct Case {
        uint16_t key;
        uint8_t classes;
        bool taken;
    };
    const Case cases[] = {
        {'q', 0xA8, false},   // white space, control and hex digit only
        {'q', 0x02, true},    {0x00E9, 0x02, true}, {0x0001, 0x40, true}, {'~', 0x04, true},
        {'7', 0x01, true},    {'7', 0x00, false},   {0x00FF, 0x10, true}, {0x4700, 0x57, false},
        {0x0123, 0x57, false},
    };
    for (const Case& c : cases) {
        Entry<P> e(8, 100);
        e.w.m.set_ds_word(P::ds::ui_text_entry, 1);
        e.w.m.poke(P::dgroup, uint16_t(P::ds::rtl_char_class + c.key), {c.classes});
        const V drawn = e.key(c.key);
        EXPECT_EQ(drawn, c.taken ? redraw(std::string(1, char(c.key))) : V{}) << c.key;
        EXPECT_EQ(e.w.m.ds_word(P::ds::ui_edit_length), c.taken ? 1u : 0u) << c.key;
    }
}

TYPED_TEST(UiValues, EnterArrowsOrAButtonEndTheEntry) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::ui_is_menu_key, P::Rid::rtl_strcpy);
    for (uint16_t k : {0x000D, 0x4800, 0x4B00, 0x4D00, 0x5000, 0}) {
        Entry<P> e(8, 100);
        e.w.m.set_ds_word(P::ds::ui_text_entry, 1);
        e.w.m.set_ds_word(SCREEN + 6, 0);
        e.w.m.set_ds_word(P::ds::ui_choice, 1);
        e.key('H'), e.key('i');
        if (k == 0) e.buttons = 2;  // any button
        EXPECT_EQ(e.key(k), (V{"gfx_fill_rect(52,20,10,8,0)", "ui_mouse_show()"})) << k;
        EXPECT_EQ(e.w.m.ds_word(P::ds::ui_text_entry), 0u);
        EXPECT_EQ(e.w.m.ds_word(SCREEN + 6), 1u);  // the field is reported at the next take
        EXPECT_EQ(e.w.m.ds_word(P::ds::ui_fire_held), 1u);
        EXPECT_EQ(e.text(), "Hi");

        // Ended: a further call draws nothing, and the edit field call is inert.
        e.w.log.lines.clear();
        ASSERT_TRUE(e.w.m.call(P::Rid::ui_draw_edit_field).returned);
        EXPECT_TRUE(e.w.log.lines.empty());
        ASSERT_TRUE(e.w.m.call(P::Rid::ui_copy_edit_text, {COPY}).returned);
        EXPECT_EQ(ds_text(e.w.m, COPY), "Hi");
    }
}

TYPED_TEST(UiValues, AButtonHeldFromTheStartIsIgnoredUntilReleased) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::ui_is_menu_key);
    Entry<P> e(8, 100);
    e.w.m.set_ds_word(P::ds::ui_text_entry, 1);
    e.w.m.set_ds_word(P::ds::ui_fire_held, 1);  // the click that began the entry
    e.buttons = 1;
    EXPECT_TRUE(e.key(0).empty());
    EXPECT_EQ(e.key('x'), redraw("x"));  // keys still count
    EXPECT_EQ(e.w.m.ds_word(P::ds::ui_text_entry), 1u);
    e.buttons = 0;
    EXPECT_TRUE(e.key(0).empty());  // released
    EXPECT_EQ(e.w.m.ds_word(P::ds::ui_fire_held), 0u);
    e.buttons = 1;
    EXPECT_EQ(e.key(0), (V{"gfx_fill_rect(46,20,10,8,0)", "ui_mouse_show()"}));
}

TYPED_TEST(UiValues, KeysComeFromThePollHookWhenNoneIsGiven) {
    using P = TypeParam;
    SKIP_UNLESS_WRITTEN(P, P::Rid::ui_is_menu_key);
    Entry<P> e(8, 100);
    e.w.m.set_ds_word(P::ds::ui_text_entry, 1);
    e.w.m.set_ds_word(P::ds::mouse_present, 0);  // no mouse: not read
    e.keys = {'Z'};
    EXPECT_EQ(e.key(0), redraw("Z"));
    EXPECT_TRUE(e.keys.empty());
}

// A press reaches the rectangle in the toolkit's own segment by PUSH CS and
// a near CALL: after the pointer's hiding, the record worked out, the push,
// PUSH CS and the CALL.
TYPED_TEST(UiValues, APressCallsTheRectangleWithPushCs) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Widgets<P> w({2, 2, 4});
    watch_as(w.m, w.log, P::Rid::ui_widget_rect, "ui_widget_rect", "n");
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(w.m.call(P::Rid::ui_press_widget, {1, 2}).returned);
    EXPECT_EQ(stretches_before<P>(start, {P::Rid::ui_widget_rect}), (std::vector<uint64_t>{8}));
}

// Each stretch between two calls charges its pushes (a constant moved and
// pushed), the CALL and the ADD SP after, and the way out its pops and RETF:
// the focus moved on by a disabling, a press of each kind, the entry's keys
// (a letter, Backspace, one refused, Enter that ends it) and the copy.
TYPED_TEST(UiValues, EachStretchChargesItsCallsPushesAndAddSp) {
    using P = TypeParam;
    // The end of an entry pushes the fill's last four words before the
    // width's call that its first argument takes, so the stretch from that
    // call to the fill pushes only the first: the one stretch short of the
    // floor, as the bytes hold it.
    const std::vector<std::string> field_end{"from surf_text_width(" + std::to_string(P::ds::ui_edit_buffer) +
                                             ") to gfx_fill_rect(46,20,10,8,0): 4 charged, 7 needed"};
    auto check = [](CallLog& log, auto run, const std::string& why, std::vector<std::string> want = {}) {
        CallStretches stretches(log);
        run();
        EXPECT_EQ(stretches.short_of_calls(), want) << why;
    };
    {
        Widgets<P> w({2, 2, 2}, 1);
        watch_as(w.m, w.log, P::Rid::ui_widget_rect, "ui_widget_rect", "n");
        check(w.log, [&] { ASSERT_TRUE(w.m.call(P::Rid::ui_enable_widget, {1, 1}).returned); }, "a disabling");
    }
    for (uint8_t kind : {2, 3, 4, 8, 9, 10}) {
        Widgets<P> w({kind, kind, 4});
        watch_as(w.m, w.log, P::Rid::ui_widget_rect, "ui_widget_rect", "n");
        w.m.set_ds_word(uint16_t(Widgets<P>::data(1) + 8), 100);  // a slider's top
        check(w.log, [&] { ASSERT_TRUE(w.m.call(P::Rid::ui_press_widget, {1, 2}).returned); },
              "a press of kind " + std::to_string(kind));
    }
    if constexpr (requires { P::Rid::ui_is_menu_key; }) {
        for (uint16_t key : {uint16_t('A'), uint16_t(8), uint16_t(9), uint16_t(13), uint16_t(0)}) {
            Entry<P> e(8, 100);
            e.w.m.set_ds_word(P::ds::ui_text_entry, 1);
            e.w.m.poke(P::dgroup, P::ds::ui_edit_buffer, {'x', 0});
            e.w.m.set_ds_word(P::ds::ui_edit_length, 1);
            GameMachine<P>& m = e.w.m;
            watch_as(m, e.w.log, P::Rid::surf_text_width, "surf_text_width", "n", [] { cpu_regs.AX = 6; });
            watch_as(m, e.w.log, P::Rid::input_call_poll_hook, "input_call_poll_hook", "", [] { cpu_regs.AX = 'z'; });
            watch_as(m, e.w.log, P::Rid::mouse_read, "mouse_read", "");
            watch_as(m, e.w.log, P::Rid::gfx_draw_text_alt, "gfx_draw_text_alt", "nnn");
            watch_as(m, e.w.log, P::Rid::ui_is_menu_key, "ui_is_menu_key", "n",
                     [key] { cpu_regs.AX = key == 13 ? 1 : 0; });
            check(e.w.log, [&] { ASSERT_TRUE(m.call(P::Rid::ui_text_entry_key, {key}).returned); },
                  "key " + std::to_string(key), key == 13 ? field_end : std::vector<std::string>{});
        }
    }
    {
        Entry<P> e(8, 100);
        e.w.m.set_ds_word(P::ds::ui_text_entry, 1);
        watch_as(e.w.m, e.w.log, P::Rid::surf_text_width, "surf_text_width", "n", [] { cpu_regs.AX = 6; });
        check(e.w.log, [&] { ASSERT_TRUE(e.w.m.call(P::Rid::ui_draw_edit_field).returned); }, "the field's end",
              field_end);
        CallLog log;
        watch(e.w.m, log, P::Rid::rtl_strcpy, "nn");
        check(log, [&] { ASSERT_TRUE(e.w.m.call(P::Rid::ui_copy_edit_text, {0x4000}).returned); }, "the copy");
    }
}


// The value routines' stretches as their steps need them: the frames with
// their saved registers, the record's address (14 moved in, the IMUL, the
// table loaded and added), the enabling's focus test and its search (the
// count's test, the record's byte test, the step and the jump back), the
// press's data word and kind dispatch and its pops at the end, the entry's
// key and button set-up before the poll hook.
TYPED_TEST(UiValues, StretchesHoldTheirStatedSteps) {
    using P = TypeParam;
    using R = typename P::Rid;
    {
        const auto before = call_clock::CallClock<P>::table();
        Widgets<P> w({2, 2, 2}, 1);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(w.m.call(R::ui_enable_widget, {1, 1}).returned);
        EXPECT_EQ(stretches_before<P>(start, {R::ui_draw_widget, R::game_play_sound}),
                  (std::vector<uint64_t>{14, 32, 11, 4}))
            << "M = N loaded before the focus test; the search passes widget 1 and stops at 2";
    }
    {
        const auto before = call_clock::CallClock<P>::table();
        Widgets<P> w({2});
        watch_as(w.m, w.log, R::ui_widget_rect, "ui_widget_rect", "n");
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(w.m.call(R::ui_press_widget, {1, 2}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        EXPECT_EQ(stretches_before<P>(start, {R::ui_mouse_hide, R::ui_widget_rect, R::ui_draw_widget}),
                  (std::vector<uint64_t>{5, 8, 11}));
        EXPECT_EQ(runs.back(), 4u) << "POP DI, POP SI, POP BP, RETF";
    }
    {
        GameMachine<P> m;
        m.set_ds_word(P::ds::ui_text_entry, 0);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(R::ui_draw_edit_field).returned);
        EXPECT_EQ(cpu_cycles - start, 6u) << "the frame, the flag's test, POP BP, RETF";
    }
    {
        // The end of an entry pushes the fill's last four words before the
        // width's call that its first argument takes.
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.set_ds_word(P::ds::ui_text_entry, 1), m.set_ds_word(P::ds::ui_edit_y, 20);
        std::vector<uint16_t> above;
        m.fake(R::surf_text_width).action = [&] {
            for (int i = 3; i <= 6; i++) above.push_back(m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2 * i)));
            cpu_regs.AX = 6;
        };
        m.fake(R::gfx_fill_rect), m.fake(R::ui_mouse_show);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(R::ui_draw_edit_field).returned);
        EXPECT_EQ(call_clock::stretches(start), (std::vector<uint64_t>{14, 4, 7, 2}));
        EXPECT_EQ(above, (std::vector<uint16_t>{20, 10, 8, 0})) << "y, the width, the rows, the colour";
    }
    {
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.set_ds_word(P::ds::ui_text_entry, 1), m.set_ds_word(P::ds::mouse_present, 0);
        m.fake(R::input_call_poll_hook).action = [] { cpu_regs.AX = 0; };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(R::ui_text_entry_key, {0}).returned);
        EXPECT_EQ(call_clock::stretches(start), (std::vector<uint64_t>{9, 20}));
    }
}

// A press's stretches by its path: the slider's limit tests with the limits
// loaded where they apply (both where the low limit lies above the high);
// the group walk's set-up and jump to its foot test, each record's kind,
// a radio button's group, a member's store, the step of the number and of
// the record's address.
TYPED_TEST(UiValues, APressChargesThePathItTakes) {
    using P = TypeParam;
    using R = typename P::Rid;
    struct SliderCase {
        int16_t low, high;
        uint16_t value;
        uint64_t want;  // from the rectangle's return to the drawing's call
    };
    const SliderCase sliders[] = {{0, 90, 95, 18}, {0, 90, 7, 18}, {60, 20, 50, 19}};
    for (const SliderCase& c : sliders) {
        const auto before = call_clock::CallClock<P>::table();
        Widgets<P> w({3});
        put_slider(w.m, Widgets<P>::data(1), 0, 100, c.low, c.high, 40);
        watch_as(w.m, w.log, R::ui_widget_rect, "ui_widget_rect", "n");
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(w.m.call(R::ui_press_widget, {1, c.value}).returned);
        EXPECT_EQ(stretches_before<P>(start, {R::ui_draw_widget}), (std::vector<uint64_t>{c.want})) << c.value;
    }
    // Radios 1, 3 in group 0, a button 2, radio 4 in group 1; 3 pressed.
    const auto before = call_clock::CallClock<P>::table();
    Widgets<P> w({6, 2, 6, 6});
    const uint8_t groups[] = {0, 0, 0, 0, 1};
    for (uint16_t n = 1; n <= 4; n++) w.m.poke(P::dgroup, uint16_t(Widgets<P>::data(n) + 17), {groups[n]});
    watch_as(w.m, w.log, R::ui_widget_rect, "ui_widget_rect", "n");
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(w.m.call(R::ui_press_widget, {3, 0}).returned);
    EXPECT_EQ(stretches_before<P>(start, {R::ui_draw_widget, R::ui_mouse_show}),
              (std::vector<uint64_t>{25, 25, 19}));
}

// A given key's way through the entry: the set-up and the tests before the
// menu key's question; then the append's tests (the length against the most,
// the key against 100h, the class byte), the append and the width's call;
// Backspace's length and key tests; the change's test before the redraw, or
// the flag's after no change and the way out. A menu key's answer, ORed with
// the button, is followed by the flag's test before the entry's end.
TYPED_TEST(UiValues, AnEntrysTestsChargeThePathTheyTake) {
    using P = TypeParam;
    struct Case {
        const char* text;
        uint16_t key;
        std::vector<uint64_t> want;  // every stretch, or only the first two
        uint16_t menu_key = 0;       // the menu key's answer
    };
    const Case cases[] = {
        {"", 'A', {18, 21, 14, 8, 4, 12, 13, 5}},
        {"A", 8, {18, 26}},         // to the redraw's colours
        {"ABC", 'd', {18, 19}},     // no room: to the way out
        {"A", 13, {18, 21}, 1},     // Enter: through the end's frame, test and the fill's pushes to its width call
    };
    for (const Case& c : cases) {
        const auto before = call_clock::CallClock<P>::table();
        Entry<P> e(3, 100);
        e.w.m.set_ds_word(P::ds::ui_text_entry, 1), e.w.m.set_ds_word(P::ds::mouse_present, 0);
        e.w.m.poke_text(P::dgroup, P::ds::ui_edit_buffer, c.text);
        e.w.m.set_ds_word(P::ds::ui_edit_length, uint16_t(std::string(c.text).size()));
        e.w.m.fake(P::Rid::ui_is_menu_key).action = [answer = c.menu_key] { cpu_regs.AX = answer; };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(e.w.m.call(P::Rid::ui_text_entry_key, {c.key}).returned);
        std::vector<uint64_t> runs = call_clock::stretches(start);
        if (c.want.size() == 2 && runs.size() > 2) runs.resize(2);
        EXPECT_EQ(runs, c.want) << c.text << " " << c.key;
    }
}
// The entry's end fills its 74 bytes: the width returns 22h bytes in and the
// fill 2Dh, pushed and reported there; the pointer's show returns 48h in, to
// the POP BP and RETF the flag's JNZ lands on.
TYPED_TEST(UiValues, TheEntrysEndReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    using R = typename P::Rid;
    const uint16_t entry = GameMachine<P>::far_to(R::ui_draw_edit_field).off;
    for (const uint16_t on : {uint16_t(1), uint16_t(0)}) {
        SCOPED_TRACE(on);
        GameMachine<P> m;
        m.set_ds_word(P::ds::ui_text_entry, on);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (R id : {R::surf_text_width, R::gfx_fill_rect, R::ui_mouse_show}) m.fake(id).action = note;
        BlockStamps blocks;
        ASSERT_TRUE(m.call(R::ui_draw_edit_field).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x4A);
        if (on) {
            EXPECT_EQ(returns, (std::vector<uint16_t>{0x22, 0x2D, 0x48}));
            EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0, 0, 0x22, 0, 0x2D, 0x48}));
        } else {
            EXPECT_EQ(returns, std::vector<uint16_t>{});
            EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x48}));
        }
    }
}

}  // namespace

