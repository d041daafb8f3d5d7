// The interface toolkit's event loop: presses by kind and how choices are
// reported and released, the slider by pointer and by held direction, the
// start of text entry, the focus following the pointer, the blink, the
// pause key and the pointer's hand-over between mouse and keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/common/tests/char_classes.h"
#include "game/common/menus/tests/own_segment_stretches.h"
#include "game/common/menus/tests/slider_long_log.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(UiEvents, Vga, Ega, Cga, Tandy);

// The test's own places.
constexpr uint16_t SCREEN = 0x2F00, TABLE = 0x2000, BUTTON = 0x2100;
constexpr uint16_t SLIDER = 0x2200, CHECK = 0x2300, FIELD = 0x2400, SELECT4 = 0x2500;
enum : uint16_t { BUTTON_N = 1, SLIDER_N = 2, CHECK_N = 3, FIELD_N = 4, SELECT4_N = 5 };

template <class P>
void put_record(GameMachine<P>& m, uint16_t n, uint8_t kind, uint16_t data, int16_t x, int16_t y, int16_t right,
                int16_t bottom) {
    uint16_t at = uint16_t(TABLE + 14 * n);
    m.poke(P::dgroup, at, {kind, 0});
    m.set_ds_word(uint16_t(at + 2), data);
    m.set_ds_word(uint16_t(at + 4), uint16_t(x));
    m.set_ds_word(uint16_t(at + 6), uint16_t(y));
    m.set_ds_word(uint16_t(at + 8), uint16_t(right));
    m.set_ds_word(uint16_t(at + 10), uint16_t(bottom));
    m.poke(P::dgroup, uint16_t(at + 12), {0, 0});
}

// An active screen: a frame, a button, a slider (0..10 over 100 pixels), a
// check box, a text field and a four-state selector; the input sources
// scripted by the members below.
template <class P>
struct Ui {
    GameMachine<P> m;
    CallLog log;
    std::set<uint16_t> held;    // scan codes down
    std::vector<uint16_t> asked;  // the scan codes asked about, in order
    uint16_t key = 0, fire = 0, controls = 0, axis = 0, moved = 0, step_focus = 0xFFFF;

    Ui() {
        m.set_ds_word(SCREEN, TABLE);
        m.set_ds_word(SCREEN + 2, 6);
        m.set_ds_word(SCREEN + 4, BUTTON_N);
        m.set_ds_word(SCREEN + 6, 0), m.set_ds_word(SCREEN + 8, 0), m.set_ds_word(SCREEN + 10, 0);
        put_record(m, 0, 1, BUTTON, 0, 0, 320, 200);
        put_record(m, BUTTON_N, 2, BUTTON, 10, 10, 50, 20);
        put_record(m, SLIDER_N, 3, SLIDER, 100, 50, 200, 60);
        put_record(m, CHECK_N, 8, CHECK, 10, 30, 30, 40);
        put_record(m, FIELD_N, 5, FIELD, 10, 80, 74, 89);
        put_record(m, SELECT4_N, 10, SELECT4, 10, 100, 30, 110);
        set_slider(100, 0, 10, 0, 0);
        m.set_ds_word(FIELD, 64), m.set_ds_word(FIELD + 2, 12);
        m.set_ds_word(P::ds::ui_screen, SCREEN);
        m.set_ds_word(P::ds::tick_stamp, 1000);
        m.set_ds_word(P::ds::ui_pass_stamp, 999);
        m.set_ds_word(P::ds::mouse_x, 0), m.set_ds_word(P::ds::mouse_y, 0);
        watch_as(m, log, P::Rid::surf_save_contexts, "surf_save_contexts", "");
        watch_as(m, log, P::Rid::surf_select_screen, "surf_select_screen", "");
        watch_as(m, log, P::Rid::surf_restore_contexts, "surf_restore_contexts", "");
        Fake& down = m.fake(P::Rid::input_key_down);
        down.action = [this, &down] {
            asked.push_back(down.calls.back().args[0]);
            cpu_regs.AX = held.count(asked.back()) ? 1 : 0;
        };
        m.fake(P::Rid::input_call_poll_hook).action = [this] { cpu_regs.AX = key; };
        m.fake(P::Rid::input_joystick_buttons).action = [this] { cpu_regs.AX = fire; };
        m.fake(P::Rid::input_joystick_poll).action = [this] { cpu_regs.AX = controls; };
        m.fake(P::Rid::ui_read_joystick_axis).action = [this] { cpu_regs.AX = axis; };
        m.fake(P::Rid::ui_mouse_moved).action = [this] { cpu_regs.AX = moved; };
        m.fake(P::Rid::ui_step_focus).action = [this] { cpu_regs.AX = step_focus; };
        m.fake(P::Rid::mouse_read);
        watch_as(m, log, P::Rid::ui_mouse_hide, "ui_mouse_hide", "");
        watch_as(m, log, P::Rid::ui_mouse_show, "ui_mouse_show", "");
        watch_as(m, log, P::Rid::ui_draw_widget, "ui_draw_widget", "n");
        watch_as(m, log, P::Rid::game_play_sound, "game_play_sound", "nn");
        watch_as(m, log, P::Rid::input_flush_bios_keys, "input_flush_bios_keys", "",
              [this] { paused_at_flush = m.ds_word(P::ds::timer_paused); });
        watch_as(m, log, P::Rid::input_shutdown, "input_shutdown", "");
        watch_as(m, log, P::Rid::gfx_fill_rect, "gfx_fill_rect", "nnnnn");
        watch_as(m, log, P::Rid::ui_text_entry_key, "ui_text_entry_key", "w");
        // The press stores what it is given, as the widget's value or state.
        watch_as(m, log, P::Rid::ui_press_widget, "ui_press_widget", "nn", [this] {
            uint16_t n = uint16_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)));
            uint16_t v = uint16_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)));
            if (n == SLIDER_N) cpu_write_word(P::dgroup, SLIDER + 10, v);
            if (n == CHECK_N) cpu_write_byte(P::dgroup, CHECK + 16, uint8_t(v));
            if (n == SELECT4_N) cpu_write_byte(P::dgroup, SELECT4 + 32, uint8_t(v));
        });
    }
    uint16_t paused_at_flush = 0xFFFF;

    void set_slider(int16_t tw, int16_t min, int16_t max, int16_t value, int16_t knob) {
        const int16_t w[] = {tw, min, max, min, max, value, knob, 0};
        for (uint16_t i = 0; i < 8; i++) m.set_ds_word(uint16_t(SLIDER + 2 * i), uint16_t(w[i]));
    }
    void focus(uint16_t n) { m.set_ds_word(SCREEN + 4, n); }
    void pointer(int16_t x, int16_t y, bool button) {
        m.set_ds_word(P::ds::mouse_mode, 1);
        m.set_ds_word(P::ds::mouse_x, uint16_t(x)), m.set_ds_word(P::ds::mouse_y, uint16_t(y));
        m.set_ds_word(P::ds::mouse_buttons, button ? 1 : 0);
    }
    void pass(uint16_t ticks = 1) {
        m.set_ds_word(P::ds::tick_stamp, uint16_t(m.ds_word(P::ds::tick_stamp) + ticks));
        ASSERT_TRUE(m.call(P::Rid::ui_event_loop).returned);
    }
    uint16_t take() {
        CallResult r = m.call(P::Rid::ui_take_choice);
        EXPECT_TRUE(r.returned);
        return r.regs.AX;
    }
    int16_t value() const { return int16_t(m.ds_word(SLIDER + 10)); }
};

TYPED_TEST(UiEvents, NoActiveScreenDoesNothing) {
    using P = TypeParam;
    Ui<P> ui;
    ui.m.set_ds_word(P::ds::ui_screen, 0);
    ui.fire = 0x10;
    ui.pass();
    EXPECT_TRUE(ui.log.lines.empty());
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_choice), 0u);
}

TYPED_TEST(UiEvents, ButtonIsReportedWhileHeldCheckBoxOncePerPress) {
    using P = TypeParam;
    Ui<P> ui;
    ui.fire = 0x10;
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_choice), BUTTON_N);
    EXPECT_EQ(ui.take(), BUTTON_N);
    ui.pass();
    EXPECT_EQ(ui.take(), BUTTON_N);
    EXPECT_EQ(ui.take(), BUTTON_N);
    ui.fire = 0;
    ui.pass();  // released: the choice goes
    EXPECT_EQ(ui.take(), 0u);
    EXPECT_EQ(ui.m.byte(P::dgroup, TABLE + 14 + 12), 0);
    EXPECT_EQ(ui.log.count("ui_press_widget(1,1)"), 1u);
    EXPECT_EQ(ui.log.count("ui_press_widget(1,0)"), 1u);

    ui.focus(CHECK_N);
    for (int press = 0; press < 2; press++) {
        ui.fire = 0x1000;
        ui.pass();
        EXPECT_EQ(ui.take(), CHECK_N);
        EXPECT_EQ(ui.take(), 0u);
        ui.pass();  // still held
        EXPECT_EQ(ui.take(), 0u);
        ui.fire = 0;
        ui.pass();
        EXPECT_EQ(ui.m.byte(P::dgroup, CHECK + 16), press == 0 ? 1 : 0) << "press " << press;
    }
}

TYPED_TEST(UiEvents, SelectorCyclesBackToZero) {
    using P = TypeParam;
    Ui<P> ui;
    ui.focus(SELECT4_N);
    ui.m.poke(P::dgroup, SELECT4 + 32, {3});
    ui.key = 0x0F09;  // a key, not a letter
    ui.held = {0x0F};  // Tab
    ui.pass();
    EXPECT_EQ(ui.log.count("ui_press_widget(5,0)"), 1u);
    EXPECT_EQ(ui.take(), SELECT4_N);
}

TYPED_TEST(UiEvents, FireHeldFromTheStartBlocksUntilReleased) {
    using P = TypeParam;
    Ui<P> ui;
    ui.m.set_ds_word(P::ds::ui_fire_held, 1);
    ui.fire = 0x10;
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_choice), 0u);
    ui.fire = 0;
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_fire_held), 0u);
    ui.fire = 0x10;
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_choice), BUTTON_N);
}

TYPED_TEST(UiEvents, SliderFollowsThePointer) {
    using P = TypeParam;
    struct Case {
        int16_t tw, max, value, knob, px;  // px: pointer from the slider's x
        int16_t want;
    };
    const Case cases[] = {
        {100, 10, 0, 0, 50, 5},      // a jump
        {100, 10, 0, 0, 99, 9},      // truncated
        {100, 10, 0, 0, 2, 0},       // nudge: the new knob would land right of the pointer
        {101, 100, 10, 10, 12, 11},  // nudge right: the knob stays left of the pointer
        {101, 100, 10, 10, 11, 11},  // nudge onto the pointer
        {101, 100, 10, 10, 10, 10},  // on the knob
        {101, 100, 10, 10, 8, 9},    // nudge left
        {101, 100, 10, 10, -30, 0},  // a jump left of the track, clamped
        {101, 100, 10, 10, 13, 12},  // three from the knob is a jump already
        {101, 100, 10, 10, 7, 6},    // and so is three to its left
        // 32768 from the knob: its magnitude, as the library's abs takes
        // it, stays -32768, so a nudge left.
        {101, 100, 10, -32768, 0, 9},
    };
    for (const Case& c : cases) {
        Ui<P> ui;
        ui.set_slider(c.tw, 0, c.max, c.value, c.knob);
        ui.focus(SLIDER_N);
        ui.pointer(int16_t(100 + c.px), 55, true);
        ui.m.set_ds_word(P::ds::ui_choice, SLIDER_N);  // already pressed: the drag goes on off the track too
        std::vector<uint16_t> abs_of;  // the CGA program asks its library
        if constexpr (requires { P::Rid::rtl_abs; }) {
            Fake& abs = ui.m.fake(P::Rid::rtl_abs);
            abs.action = [&] {
                uint16_t v = abs.calls.back().args[0];
                abs_of.push_back(v);
                cpu_regs.AX = int16_t(v) < 0 ? uint16_t(0 - v) : v;
            };
        }
        ui.pass();
        EXPECT_EQ(ui.value(), c.want) << c.tw << " " << c.max << " " << c.value << " " << c.knob << " " << c.px;
        if constexpr (requires { P::Rid::rtl_abs; }) {
            EXPECT_EQ(abs_of, std::vector<uint16_t>{uint16_t(c.px - c.knob)});
        }
    }
}

// The pointer's jump and the knob offset of a nudge are worked out in a long
// of the routine's frame, multiplied and divided in place, the differences
// that start them sign-extended: the pointer's offset and the clamped value
// less the minimum, the latter a 32-bit difference.
TYPED_TEST(UiEvents, TheSlidersStepWorksOnItsFramesLong) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2);  // the press, the far return, BP
    using L = slider_long_log::SliderLongLog<P>;
    struct Case {
        int16_t tw, min, max, value, knob, px;
        int32_t start, factor, divisor;  // the long's start, what it is multiplied and divided by
        int16_t want;
    };
    const Case cases[] = {
        {101, 0, 100, 10, 10, 60, 60, 100, 101, 59},  // a jump: the pointer's offset x span / width
        {101, 0, 100, 10, 10, 12, 11, 100, 100, 11},  // a nudge: the knob offset of value + 1
        // 15001 - -20000 is 35001 in 32 bits; the span 40000 is -25536 as a
        // word, so the knob would lie at -137, left of the pointer.
        {101, -20000, 20000, 15000, 50, 51, 35001, 100, -25536, 15001},
        {20, -20000, 20000, 0, 50, -10, -10, -25536, 20, -7232},  // a jump left, the span as a word
    };
    for (const Case& c : cases) {
        Ui<P> ui;
        ui.set_slider(c.tw, c.min, c.max, c.value, c.knob);
        ui.focus(SLIDER_N);
        ui.pointer(int16_t(100 + c.px), 55, true);
        Fake& clamp = ui.m.fake(P::Rid::ui_clamp_value);  // the value as it is given
        clamp.action = [&clamp] { cpu_regs.AX = clamp.calls.back().args[1]; };
        slider_long_log::SliderLongLog<P> arithmetic(ui.m, BP);
        ASSERT_TRUE(ui.m.call(P::Rid::ui_activate_focus, {1}).returned);
        EXPECT_EQ(arithmetic.steps, L::steps_for(8, c.start, c.factor, c.divisor)) << c.px;
        EXPECT_EQ(ui.value(), c.want) << c.px;
    }
}

// A fresh press stamps the slider's timing with the tick as it stands after
// the click's hit test, whose polls may let the timer in.
TYPED_TEST(UiEvents, APressStampsTheTickAfterTheHitTest) {
    using P = TypeParam;
    Ui<P> ui;
    ui.m.fake(P::Rid::ui_hit_test).action = [&ui] {
        ui.m.set_ds_word(P::ds::tick_stamp, uint16_t(ui.m.ds_word(P::ds::tick_stamp) + 7));
        cpu_regs.AX = BUTTON_N;
    };
    ui.pointer(20, 15, true);
    ui.m.set_ds_word(P::ds::tick_stamp, 2000);
    ASSERT_TRUE(ui.m.call(P::Rid::ui_event_loop).returned);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_choice), BUTTON_N);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_step_stamp), 2007u);  // the click's test, before the focus moves
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_accel_stamp), 2007u);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_pass_stamp), 2014u);  // after the focus's own test
}

TYPED_TEST(UiEvents, SliderStepsGrowWhileADirectionIsHeld) {
    using P = TypeParam;
    Ui<P> ui;
    ui.focus(SLIDER_N);
    ui.m.set_ds_word(P::ds::mouse_mode, 0);
    ui.set_slider(100, 0, 100, 0, 0);
    ui.controls = 0x0004;
    ui.axis = 4;
    ui.m.set_ds_word(P::ds::tick_stamp, 100);
    ui.m.set_ds_word(P::ds::ui_pass_stamp, 99);
    ui.pass(0);  // the press: no step yet
    EXPECT_EQ(ui.value(), 0);
    std::vector<int16_t> seen;
    for (uint16_t dt : {5, 6, 11, 11, 11, 11, 11, 11, 11, 11}) {
        ui.pass(dt);
        seen.push_back(ui.value());
    }
    // Steps of 1 at ticks 111 to 144; at 155, more than 50 ticks after the
    // press, the step became 2; the next growth needs more than 50 more.
    EXPECT_EQ(seen, (std::vector<int16_t>{0, 1, 2, 3, 4, 6, 8, 10, 12, 14}));
    ui.axis = 0;  // the press stays (fire), the direction goes
    ui.controls = 0;
    ui.fire = 0x10;
    ui.pass(11);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_step_size), 1u);
    ui.axis = 8;
    ui.pass(11);
    EXPECT_EQ(ui.value(), 13);
    EXPECT_EQ(ui.take(), SLIDER_N);
}

// After the direction's read the step size is read where left or right is
// held (to step by it) and not where neither is (it is set back to 1).
size_t reads_at_axis;
TYPED_TEST(UiEvents, TheSlidersStepIsReadOnlyWhereADirectionIsHeld) {
    using P = TypeParam;
    Ui<P> ui;
    ui.focus(SLIDER_N);
    ui.m.set_ds_word(P::ds::mouse_mode, 0);
    ui.set_slider(100, 0, 100, 50, 0);
    ui.controls = 0x0004;
    ui.axis = 4;
    ui.m.set_ds_word(P::ds::tick_stamp, 100);
    ui.m.set_ds_word(P::ds::ui_pass_stamp, 99);
    ui.pass(0);  // the press
    ui.fire = 0x10;  // the press stays while the direction changes
    struct Case {
        uint16_t axis;
        size_t reads;
    };
    const uint32_t step = RoutineMachine::lin(P::dgroup, P::ds::ui_step_size);
    for (const Case c : {Case{8, 1}, Case{4, 1}, Case{0, 0}}) {
        reads_at_axis = SIZE_MAX;
        ui.axis = c.axis;
        ui.m.fake(P::Rid::ui_read_joystick_axis).action = [&ui] {
            reads_at_axis = read_log_detail::seen.size();
            cpu_regs.AX = ui.axis;
        };
        std::vector<ReadSeen> after;
        {
            ReadLog log;
            ui.pass(11);
            ASSERT_NE(reads_at_axis, SIZE_MAX) << c.axis;
            after.assign(log.all().begin() + std::ptrdiff_t(reads_at_axis), log.all().end());
        }
        EXPECT_EQ(size_t(std::count(after.begin(), after.end(), ReadSeen{step, 2})), c.reads) << c.axis;
    }
}

TYPED_TEST(UiEvents, ALetterStartsTextEntryADigitDoesNot) {
    using P = TypeParam;
    Ui<P> ui;
    put_standard_classes(ui.m);
    ui.focus(FIELD_N);
    ui.m.set_ds_word(P::ds::mouse_mode, 0);
    ui.key = '5';
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_text_entry), 0u);
    ui.key = 'q';
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_text_entry), 1u);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_fire_held), 1u);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_choice), FIELD_N);
    EXPECT_EQ(ui.m.ds_word(SCREEN + 6), 0u);  // entry reports the choice itself
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_edit_max), 12u);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_edit_width), 64u);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_edit_x), 10u);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_edit_y), 80u);
    EXPECT_EQ(ui.log.count("gfx_fill_rect(10,80,64,8,0)"), 1u);
    EXPECT_EQ(ui.log.count("ui_text_entry_key(0071)"), 1u);
    // While editing, a pass only feeds the editor.
    ui.log.lines.clear();
    ui.pass();
    EXPECT_EQ(ui.log.lines, (std::vector<std::string>{"surf_save_contexts()", "surf_select_screen()",
                                                      "ui_text_entry_key(0000)", "surf_restore_contexts()"}));
}

// Which keys are letters comes from the run-time library's class table: a
// key it marks lower case is taken in capitals, one it does not mark stays
// as it is, so a small 'q' the table calls no letter starts no entry.
TYPED_TEST(UiEvents, TheClassTableSaysWhichKeysAreSmallLetters) {
    using P = TypeParam;
    const struct {
        uint16_t key;
        uint8_t classes;
        uint16_t entry;
    } cases[] = {{'q', 0x02, 1}, {'q', 0x00, 0}, {'Q', 0x00, 1}, {'{', 0x02, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " class " << int(c.classes));
        Ui<P> ui;
        put_standard_classes(ui.m);
        ui.m.poke(P::dgroup, uint16_t(P::ds::rtl_char_class + c.key), {c.classes});
        ui.focus(FIELD_N);
        ui.m.set_ds_word(P::ds::mouse_mode, 0);
        ui.key = c.key;
        ui.pass();
        EXPECT_EQ(ui.m.ds_word(P::ds::ui_text_entry), c.entry);
    }
}

// The class byte is read at the table plus the key for every key, past 255
// too, where no key comes down to a letter. The pass runs on a copy of the
// data segment at A000h, where the planar hooks serve its reads and log
// their offsets.
TYPED_TEST(UiEvents, TheClassByteIsReadForEveryKey) {
    using P = TypeParam;
    for (uint16_t key : {uint16_t('q'), uint16_t(0x0161), uint16_t(0xFFF0)}) {
        SCOPED_TRACE(testing::Message() << "key " << key);
        Ui<P> ui;
        put_standard_classes(ui.m);
        ui.m.poke(P::dgroup, uint16_t(P::ds::rtl_char_class + key), {0x02});
        ui.focus(FIELD_N);
        ui.m.set_ds_word(P::ds::mouse_mode, 0);
        ui.key = key;
        ui.m.set_ds_word(P::ds::tick_stamp, uint16_t(ui.m.ds_word(P::ds::tick_stamp) + 1));
        const std::vector<uint16_t> reads =
            data_segment_reads(P::dgroup, [&] { ASSERT_TRUE(ui.m.call(P::Rid::ui_event_loop).returned); });
        EXPECT_EQ(std::count(reads.begin(), reads.end(), uint16_t(P::ds::rtl_char_class + key)), 1);
        EXPECT_EQ(cpu_read_word(WATCHED_DATA, P::ds::ui_text_entry), key == 'q' ? 1 : 0);
    }
}

// The tick is read for the pacing only on an idle pass, after the period
// and the last acting pass's stamp; a pass with a key reads it once, for
// its own stamp at the end.
TYPED_TEST(UiEvents, ThePacingReadsTheTickLastAndOnlyWhenIdle) {
    using P = TypeParam;
    for (uint16_t key : {uint16_t(0), uint16_t(0x1C0D)}) {
        SCOPED_TRACE(testing::Message() << "key " << key);
        Ui<P> ui;
        ui.m.set_ds_word(uint16_t(SCREEN + 10), 5);  // five ticks a pass: the idle pass waits
        ui.key = key;
        const std::vector<uint16_t> reads =
            data_segment_reads(P::dgroup, [&] { ASSERT_TRUE(ui.m.call(P::Rid::ui_event_loop).returned); });
        const auto tick = std::find(reads.begin(), reads.end(), uint16_t(P::ds::tick_stamp));
        EXPECT_EQ(std::count(reads.begin(), reads.end(), uint16_t(P::ds::tick_stamp)), 1);
        if (key == 0) {
            const auto stamp = std::find(reads.begin(), reads.end(), uint16_t(P::ds::ui_pass_stamp));
            ASSERT_NE(stamp, reads.end());
            EXPECT_LT(stamp - reads.begin(), tick - reads.begin());
            EXPECT_EQ(cpu_read_word(WATCHED_DATA, P::ds::ui_pass_stamp), 999);  // the pass waited
        }
    }
}

// A pass's frame is 72 bytes: the save area of 64 from BP down, the four
// words of the pass below it.
TYPED_TEST(UiEvents, APassBuildsItsFrameOf72Bytes) {
    using P = TypeParam;
    Ui<P> ui;
    Fake& save = watch_as(ui.m, ui.log, P::Rid::surf_save_contexts, "surf_save_contexts", "w");
    ui.pass();
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    ASSERT_EQ(save.count(), 1u);
    EXPECT_EQ(save.arg(0, 0), uint16_t(bp - 64));
    EXPECT_EQ(save.calls[0].regs.SP, uint16_t(bp - 72 - 2 - 4));
}

TYPED_TEST(UiEvents, FocusFollowsThePointer) {
    using P = TypeParam;
    Ui<P> ui;
    ui.focus(CHECK_N);
    ui.pointer(20, 15, false);
    ui.m.set_ds_word(P::ds::ui_blink, 0xFFFE);
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(SCREEN + 4), BUTTON_N);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_last_focus), BUTTON_N);
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_blink), 1u);
    std::vector<std::string> want{"game_play_sound(8,0)", "ui_draw_widget(3)", "ui_draw_widget(1)"};
    std::vector<std::string> got;
    for (const auto& l : ui.log.lines)
        if (l.rfind("game_", 0) == 0 || l.rfind("ui_draw", 0) == 0) got.push_back(l);
    EXPECT_EQ(got, want);
    // A click outside every widget is no press.
    ui.pointer(300, 190, true);
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(P::ds::ui_choice), 0u);
}

TYPED_TEST(UiEvents, BlinkCyclesOverSevenActingPasses) {
    using P = TypeParam;
    Ui<P> ui;
    std::vector<int16_t> counter;
    size_t draws_before = 0;
    std::vector<int> drawn;
    for (int i = 0; i < 8; i++) {
        ui.pass();
        counter.push_back(int16_t(ui.m.ds_word(P::ds::ui_blink)));
        size_t draws = ui.log.count("ui_draw_widget(1)");
        drawn.push_back(int(draws - draws_before));
        draws_before = draws;
    }
    EXPECT_EQ(counter, (std::vector<int16_t>{1, 2, 3, -3, -2, -1, 0, 1}));
    EXPECT_EQ(drawn, (std::vector<int>{1, 0, 0, 1, 0, 0, 0, 1}));
    // Within the poll period nothing acts.
    ui.m.set_ds_word(SCREEN + 10, 5);
    ui.pass(3);
    EXPECT_EQ(int16_t(ui.m.ds_word(P::ds::ui_blink)), 1);
}

// The hold is a word: set and cleared whole, whatever its high byte held.
TYPED_TEST(UiEvents, CtrlFPausesTheClockUntilAKey) {
    using P = TypeParam;
    Ui<P> ui;
    ui.held = {0x1D, 0x21};
    ui.m.set_ds_word(P::ds::timer_paused, 0x7700);
    ui.pass();
    EXPECT_EQ(ui.paused_at_flush, 1);
    EXPECT_EQ(ui.log.count("input_shutdown()"), 1u);  // the pause waits through this entry
    EXPECT_EQ(ui.m.ds_word(P::ds::timer_paused), 0);
}

// F is asked about first and Ctrl only while F is down; Tab comes next.
TYPED_TEST(UiEvents, ThePauseAsksForFThenCtrl) {
    using P = TypeParam;
    struct Case {
        std::set<uint16_t> held;
        std::vector<uint16_t> first;
    };
    const Case cases[] = {
        {{0x1D, 0x21}, {0x21, 0x1D}},
        {{0x21}, {0x21, 0x1D, 0x0F}},
        {{0x1D}, {0x21, 0x0F}},
        {{}, {0x21, 0x0F}},
    };
    for (const Case& c : cases) {
        Ui<P> ui;
        ui.held = c.held;
        ui.pass();
        ASSERT_GE(ui.asked.size(), c.first.size());
        EXPECT_EQ(std::vector<uint16_t>(ui.asked.begin(), ui.asked.begin() + ptrdiff_t(c.first.size())), c.first)
            << c.held.size();
    }
}

TYPED_TEST(UiEvents, KeysHideThePointerAndMovingShowsIt) {
    using P = TypeParam;
    Ui<P> ui;
    ui.pointer(0, 0, false);
    ui.key = 0x1E61;
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(P::ds::mouse_mode), 0u);
    EXPECT_EQ(ui.log.count("ui_mouse_hide()"), 1u);
    ui.key = 0;
    ui.moved = 1;
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(P::ds::mouse_mode), 1u);
    EXPECT_EQ(ui.log.count("ui_mouse_show()"), 2u);
    // The left button held keeps pointer mode through a key.
    ui.moved = 0;
    ui.key = 0x1E61;
    ui.m.set_ds_word(P::ds::mouse_buttons, 1);
    ui.pass();
    EXPECT_EQ(ui.m.ds_word(P::ds::mouse_mode), 1u);
}

// The pass's calls at its start (the contexts kept, the screen selected)
// and Ctrl+F's two calls are each charged.
TYPED_TEST(UiEvents, TheStartAndThePausesCallsAreEachCharged) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Ui<P> ui;
    ui.held = {0x1D, 0x21};
    call_clock::CallClock<P> clock(before);
    ASSERT_TRUE(ui.m.call(P::Rid::ui_event_loop).returned);
    const auto& st = call_clock::state();
    auto at = [&st](const std::string& name) {
        for (size_t i = 0; i < st.lines.size(); i++)
            if (plain_routine_name(st.lines[i]) == name) return i;
        return st.lines.size();
    };
    // The second call of each pair: the screen's selection, and the wait
    // after the keys' flush (its entry has another name in some tables).
    for (size_t i : {at("surf_select_screen"), at("input_flush_bios_keys") + 1}) {
        ASSERT_LT(i, st.lines.size());
        ASSERT_GT(i, 0u);
        EXPECT_GT(st.at[i], st.at[i - 1]) << "the stretch before " << st.lines[i];
    }
}

// The slider's activation clears ADD SP after the clamp and jumps back to the
// press it shares with the button, whose two words and call follow: at least
// five instructions from the clamp's call to the press's.
TYPED_TEST(UiEvents, TheSlidersJumpToTheSharedPressIsCharged) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Ui<P> ui;
    ui.set_slider(101, 0, 100, 10, 10);
    ui.focus(SLIDER_N);
    ui.pointer(int16_t(100 + 60), 55, true);
    Fake& clamp = ui.m.fake(P::Rid::ui_clamp_value);
    clamp.action = [&clamp] { cpu_regs.AX = clamp.calls.back().args[1]; };
    ui.m.fake(P::Rid::ui_press_widget);
    call_clock::CallClock<P> clock(before);
    ASSERT_TRUE(ui.m.call(P::Rid::ui_activate_focus, {1}).returned);
    const auto& s = call_clock::state();
    size_t i = 1;
    const std::string clamp_name = P::addr[size_t(P::Rid::ui_clamp_value)].name;  // the program's own name
    while (i < s.lines.size() && s.lines[i - 1] != clamp_name) i++;
    ASSERT_LT(i, s.lines.size());
    ASSERT_EQ(s.lines[i], std::string("ui_press_widget"));
    EXPECT_GE(s.at[i] - s.at[i - 1], 5u);
}

// A fresh press on a button moves the focus by a call a slider's press does
// not make: PUSH CS and the call, on top of the slider's way.
TYPED_TEST(UiEvents, APressesFocusCallIsCharged) {
    using P = TypeParam;
    auto spent = [](uint16_t widget) {
        Ui<P> ui;
        ui.m.fake(P::Rid::ui_hit_test).action = [widget] { cpu_regs.AX = widget; };
        Fake& update = ui.m.fake(P::Rid::ui_update_focus);
        ui.m.fake(P::Rid::ui_activate_focus);
        ui.focus(widget);
        ui.pointer(20, 15, true);
        const uint64_t start = cpu_cycles;
        EXPECT_TRUE(ui.m.call(P::Rid::ui_event_loop).returned);
        EXPECT_EQ(update.count(), widget == BUTTON_N ? 1u : 0u);
        return cpu_cycles - start;
    };
    EXPECT_GE(spent(BUTTON_N) - spent(SLIDER_N), 2u);
}

// Without a screen the pass and the edit field's redraw outside text entry
// leave at once: the frame's set-up, the flag's test and jump, then the
// frame's end (MOV SP,BP where there are locals, POP BP, RETF).
TYPED_TEST(UiEvents, TheEarlyWaysOutChargeTheirFramesEnd) {
    using P = TypeParam;
    struct Case {
        const char* why;
        typename P::Rid id;
        uint64_t least;
    };
    const Case cases[] = {{"no screen", P::Rid::ui_event_loop, 8}, {"no text entry", P::Rid::ui_draw_edit_field, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        m.set_ds_word(P::ds::ui_screen, 0);
        m.set_ds_word(P::ds::ui_text_entry, 0);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id).returned);
        EXPECT_GE(cpu_cycles - start, c.least);
    }
}

// Taking the choice charges each way out, as its 42 bytes hold them: a
// choice already taken (the state's compare and jump, then XOR AX,AX and
// RETF: 4), none ready (the screen read, its ready word's compare whose JE
// jumps back to that XOR and RETF: 7), one ready (the state's compare with
// 1 and jump, its store when it was 1, the taken word set through the
// screen already in BX, the choice read, RETF: 10 or 11).
TYPED_TEST(UiEvents, TakingTheChoiceChargesEachWayOut) {
    using P = TypeParam;
    struct Case {
        uint16_t state, ready;
        uint64_t least;
    };
    for (const Case c : {Case{2, 1, 4}, Case{0, 0, 7}, Case{0, 1, 10}, Case{1, 1, 11}}) {
        Ui<P> ui;
        ui.m.set_ds_word(P::ds::ui_choice_state, c.state);
        ui.m.set_ds_word(uint16_t(SCREEN + 6), c.ready);
        const uint64_t start = cpu_cycles;
        ui.take();
        EXPECT_EQ(cpu_cycles - start, c.least) << c.state << " " << c.ready;
    }
}

// Every callee of the pass, the focus mover and the activation logged with
// its argument words (the fixture's fakes answering as before), so that
// each stretch between two calls can be read.
template <class P>
void log_every_callee(Ui<P>& ui) {
    GameMachine<P>& m = ui.m;
    CallLog& log = ui.log;
    for (typename P::Rid id : {P::Rid::surf_save_contexts, P::Rid::surf_restore_contexts})
        watch_as(m, log, id, P::addr[size_t(id)].name, "w");
    watch_as(m, log, P::Rid::input_key_down, "input_key_down", "n", [&ui] {
        ui.asked.push_back(uint16_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4))));
        cpu_regs.AX = ui.held.count(ui.asked.back()) ? 1 : 0;
    });
    watch_as(m, log, P::Rid::input_call_poll_hook, "input_call_poll_hook", "", [&ui] { cpu_regs.AX = ui.key; });
    watch_as(m, log, P::Rid::input_joystick_buttons, "input_joystick_buttons", "", [&ui] { cpu_regs.AX = ui.fire; });
    watch_as(m, log, P::Rid::input_joystick_poll, "input_joystick_poll", "", [&ui] { cpu_regs.AX = ui.controls; });
    watch_as(m, log, P::Rid::ui_read_joystick_axis, "ui_read_joystick_axis", "", [&ui] { cpu_regs.AX = ui.axis; });
    watch_as(m, log, P::Rid::ui_mouse_moved, "ui_mouse_moved", "", [&ui] { cpu_regs.AX = ui.moved; });
    watch_as(m, log, P::Rid::ui_step_focus, "ui_step_focus", "", [&ui] { cpu_regs.AX = ui.step_focus; });
    watch_as(m, log, P::Rid::mouse_read, "mouse_read", "");
    watch_as(m, log, P::Rid::ui_widget_rect, "ui_widget_rect", "n");
    watch_as(m, log, P::Rid::ui_clamp_value, "ui_clamp_value", "nn",
             [] { cpu_regs.AX = uint16_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6))); });
    if constexpr (requires { P::Rid::rtl_abs; })
        watch_as(m, log, P::Rid::rtl_abs, "rtl_abs", "n", [] {
            cpu_regs.AX = uint16_t(std::abs(int16_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)))));
        });
}

// Every callee logged, and the hit test, the focus mover and the
// activation watched: the hit finds the button where the mouse's x is
// below 8000h, nothing (-1) else.
template <class P>
void log_the_pass_with_a_hit_left_of_8000h(Ui<P>& ui) {
    using R = typename P::Rid;
    log_every_callee(ui);
    watch_as(ui.m, ui.log, R::ui_hit_test, "ui_hit_test", "",
             [&ui] { cpu_regs.AX = ui.m.ds_word(P::ds::mouse_x) < 0x8000 ? BUTTON_N : 0xFFFF; });
    watch_as(ui.m, ui.log, R::ui_update_focus, "ui_update_focus", "");
    watch_as(ui.m, ui.log, R::ui_activate_focus, "ui_activate_focus", "n");
}

// Each stretch between two calls charges its pushes, the CALL and the ADD SP
// after a call with arguments, and the way out its RETF: the pass on each of
// its ways (text entry, the pause, the pointer's hand-overs, the blink, a
// press by the pointer, by Tab and by Shift, a release, a held fire), the
// focus mover, and the activation of each kind pressed and released.
TYPED_TEST(UiEvents, EachStretchChargesItsCallsPushesAndAddSp) {
    using P = TypeParam;
    struct Pass {
        const char* why;
        std::function<void(Ui<P>&)> set;
    };
    const Pass passes[] = {
        {"text entry", [](Ui<P>& u) { u.m.set_ds_word(P::ds::ui_text_entry, 1); }},
        {"Ctrl+F", [](Ui<P>& u) { u.held = {0x1D, 0x21}; }},
        {"F alone", [](Ui<P>& u) { u.held = {0x21}; }},
        {"a key hides the pointer", [](Ui<P>& u) { u.pointer(0, 0, false), u.key = 0x1E61; }},
        {"a move shows it", [](Ui<P>& u) { u.moved = 1; }},
        {"the blink", [](Ui<P>& u) { u.m.set_ds_word(P::ds::ui_pass_stamp, 0); }},
        {"a click", [](Ui<P>& u) { u.pointer(20, 15, true); }},
        {"a click off the widgets", [](Ui<P>& u) { u.pointer(-5, -5, true); }},
        {"Tab", [](Ui<P>& u) { u.held = {0x0F}; }},
        {"Shift", [](Ui<P>& u) { u.held = {0x36}; }},
        {"a held slider", [](Ui<P>& u) {
             u.focus(SLIDER_N), u.fire = 0x10;
             u.m.set_ds_word(P::ds::ui_choice, SLIDER_N);
         }},
        {"a release", [](Ui<P>& u) {
             u.m.set_ds_word(P::ds::ui_choice, BUTTON_N), u.m.set_ds_word(SCREEN + 8, 1);
         }},
        {"fire held", [](Ui<P>& u) { u.m.set_ds_word(P::ds::ui_fire_held, 1), u.fire = 0x10; }},
    };
    for (const Pass& c : passes) {
        SCOPED_TRACE(c.why);
        Ui<P> ui;
        log_every_callee(ui);
        watch_as(ui.m, ui.log, P::Rid::ui_hit_test, "ui_hit_test", "",
                 [&ui] { cpu_regs.AX = ui.m.ds_word(P::ds::mouse_x) < 0x8000 ? BUTTON_N : 0xFFFF; });
        watch_as(ui.m, ui.log, P::Rid::ui_update_focus, "ui_update_focus", "");
        watch_as(ui.m, ui.log, P::Rid::ui_activate_focus, "ui_activate_focus", "n");
        c.set(ui);
        CallStretches stretches(ui.log);
        ASSERT_TRUE(ui.m.call(P::Rid::ui_event_loop).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    for (uint16_t hit : {uint16_t(CHECK_N), uint16_t(0xFFFF), uint16_t(BUTTON_N)}) {
        Ui<P> ui;
        log_every_callee(ui);
        watch_as(ui.m, ui.log, P::Rid::ui_hit_test, "ui_hit_test", "", [hit] { cpu_regs.AX = hit; });
        ui.pointer(0, 0, false);
        ui.step_focus = SLIDER_N;
        CallStretches stretches(ui.log);
        ASSERT_TRUE(ui.m.call(P::Rid::ui_update_focus).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << hit;
    }
    for (uint16_t n : {BUTTON_N, SLIDER_N, CHECK_N, FIELD_N, SELECT4_N}) {
        for (uint16_t mode : {0, 1}) {
            for (bool mouse : {false, true}) {
                Ui<P> ui;
                log_every_callee(ui);
                ui.focus(n);
                if (mouse) ui.pointer(170, 55, true);
                ui.axis = 1;
                ui.m.set_ds_word(P::ds::tick_stamp, 5000);
                CallStretches stretches(ui.log);
                ASSERT_TRUE(ui.m.call(P::Rid::ui_activate_focus, {mode}).returned);
                EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << n << " " << mode << " " << mouse;
            }
        }
    }
}


// The activation's reads of its mode word (m) and the record's kind byte
// (k): the mode for the pressed byte, the kind for the text field's test,
// the kind again for the jump after the rectangle's call, then the mode again
// where a way pushes or compares it. A text field activated with mode 0
// reads the mode again for its test's second compare and stops there.
TYPED_TEST(UiEvents, TheActivationReadsItsModeAndKindAgainAfterTheRectanglesCall) {
    using P = TypeParam;
    constexpr uint16_t MODE = RoutineMachine::STACK_TOP - 2;
    struct Case {
        uint16_t n, mode;
        const char* want;
    };
    for (const Case c : {Case{BUTTON_N, 1, "mkkm"}, Case{BUTTON_N, 0, "mkkm"}, Case{CHECK_N, 1, "mkkm"},
                         Case{CHECK_N, 0, "mkkm"}, Case{SELECT4_N, 1, "mkkm"}, Case{FIELD_N, 0, "mkm"}}) {
        Ui<P> ui;
        log_every_callee(ui);
        ui.focus(c.n);
        ReadLog log;
        ASSERT_TRUE(ui.m.call(P::Rid::ui_activate_focus, {c.mode}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{MODE, 'm'}, {TABLE + 14 * c.n, 'k'}}), c.want)
            << c.n << " " << c.mode;
    }
}

// The kind is tested after the pressed byte's store and the choice's (the
// screen loaded, and the focus for a press): a text field then compares the
// mode too, read again from the frame, two instructions more, and a release
// of one stops there. Letters: m the mode word, k the kind byte, s the
// screen pointer, f the focus word.
TYPED_TEST(UiEvents, TheActivationTestsTheKindAfterItsStoresAndATextFieldsModeAgain) {
    using P = TypeParam;
    using R = typename P::Rid;
    constexpr uint16_t MODE = RoutineMachine::STACK_TOP - 2;
    struct Case {
        uint16_t n, mode;
        const char* letters;
        uint64_t first;  // the charge up to the first call, or to the return
    };
    const Case cases[] = {
        {BUTTON_N, 0, "mssf" "s" "k", 22},
        {BUTTON_N, 1, "mssf" "sf" "k", 22},
        {FIELD_N, 0, "mssf" "s" "km", 17 + 4 + 5},
        {FIELD_N, 1, "mssf" "sf" "km", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.mode);
        const auto before = call_clock::CallClock<P>::table();
        Ui<P> ui;
        log_every_callee(ui);
        ui.focus(c.n);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(ui.m.call(R::ui_activate_focus, {c.mode}).returned);
            seen = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                                {{MODE, 'm'}, {TABLE + 14 * c.n, 'k'}, {P::ds::ui_screen, 's'}, {SCREEN + 4, 'f'}});
        }
        const std::string head = seen.substr(0, std::string(c.letters).size());
        EXPECT_EQ(head, c.letters);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0], c.first);
    }
}

// The loop reads the focused record's kind byte for the controls' left or
// right only where the controls' word has such a bit; the text field's test
// reads it in every pass.
TYPED_TEST(UiEvents, TheLoopReadsTheKindForTheControlsOnlyWhenTheyGoSideways) {
    using P = TypeParam;
    for (const uint16_t controls : {uint16_t(0), uint16_t(0x0004), uint16_t(0x0800)}) {
        Ui<P> ui;
        log_every_callee(ui);
        ui.controls = controls;
        ReadLog log;
        ui.pass();
        EXPECT_EQ(std::count(log.all().begin(), log.all().end(), ReadSeen{cpu_linear(P::dgroup, TABLE + 14 * BUTTON_N), 1}),
                  controls == 0 ? 1 : 2)
            << controls;
    }
}

// The loop's, the focus's and the activation's calls into the toolkit's own
// segment are PUSH CS and a near CALL: the stretch before each charges the
// PUSH CS with its pushes, its CALL and the ADD SP of the call before.
TYPED_TEST(UiEvents, TheCallsIntoTheToolkitsSegmentChargePushCs) {
    using P = TypeParam;
    using R = typename P::Rid;
    std::vector<uint64_t> loop, focus, activate;
    const std::vector<std::function<void(Ui<P>&)>> passes = {
        [](Ui<P>& u) { u.m.set_ds_word(P::ds::ui_text_entry, 1); },
        [](Ui<P>& u) { u.m.set_ds_word(P::ds::ui_pass_stamp, 0); },
        [](Ui<P>& u) { u.pointer(20, 15, true); },
        [](Ui<P>& u) { u.held = {0x0F}; },
        [](Ui<P>& u) {
            u.focus(SLIDER_N), u.fire = 0x10;
            u.m.set_ds_word(P::ds::ui_choice, SLIDER_N);
        },
        [](Ui<P>& u) { u.m.set_ds_word(P::ds::ui_choice, BUTTON_N), u.m.set_ds_word(SCREEN + 8, 1); },
    };
    for (const auto& set : passes) {
        const auto before = call_clock::CallClock<P>::table();
        Ui<P> ui;
        log_the_pass_with_a_hit_left_of_8000h(ui);
        set(ui);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(ui.m.call(R::ui_event_loop).returned);
        for (uint64_t r : stretches_before<P>(start, {R::ui_hit_test, R::ui_update_focus, R::ui_activate_focus,
                                                      R::ui_draw_widget, R::ui_text_entry_key}))
            loop.push_back(r);
    }
    for (uint16_t hit : {uint16_t(CHECK_N), uint16_t(0xFFFF)}) {
        const auto before = call_clock::CallClock<P>::table();
        Ui<P> ui;
        log_every_callee(ui);
        watch_as(ui.m, ui.log, R::ui_hit_test, "ui_hit_test", "", [hit] { cpu_regs.AX = hit; });
        ui.pointer(0, 0, false);
        ui.step_focus = SLIDER_N;
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(ui.m.call(R::ui_update_focus).returned);
        for (uint64_t r : stretches_before<P>(start, {R::ui_hit_test, R::ui_step_focus, R::ui_draw_widget}))
            focus.push_back(r);
    }
    for (uint16_t n : {BUTTON_N, SLIDER_N, FIELD_N}) {
        for (uint16_t mode : {0, 1}) {
            const auto before = call_clock::CallClock<P>::table();
            Ui<P> ui;
            log_every_callee(ui);
            ui.focus(n);
            ui.axis = 1;
            ui.m.set_ds_word(P::ds::tick_stamp, 5000);
            call_clock::CallClock<P> clock(before);
            const uint64_t start = cpu_cycles;
            ASSERT_TRUE(ui.m.call(R::ui_activate_focus, {mode}).returned);
            for (uint64_t r : stretches_before<P>(start, {R::ui_widget_rect, R::ui_press_widget, R::ui_clamp_value,
                                                          R::ui_draw_widget, R::ui_text_entry_key}))
                activate.push_back(r);
        }
    }
    EXPECT_EQ(loop, (std::vector<uint64_t>{6, 21, 24, 21, 6, 32, 4, 21, 32, 4, 28, 29}));
    EXPECT_EQ(focus, (std::vector<uint64_t>{8, 9, 5, 8, 5, 9, 5}));
    EXPECT_EQ(activate, (std::vector<uint64_t>{22, 13, 22, 13, 22, 8, 6, 22, 8, 6, 24, 14, 4}));
}

// A slider stepped by the controls: after the rectangle, ADD SP, the blink's
// store and the kind's computed jump (7); the fields loaded; the two stamps' tests;
// the growth's test; the step's test and the CALL FAR of the controls' read.
TYPED_TEST(UiEvents, ASlidersControlStepChargesItsCall) {
    using P = TypeParam;
    using R = typename P::Rid;
    const auto before = call_clock::CallClock<P>::table();
    Ui<P> ui;
    log_every_callee(ui);
    ui.focus(SLIDER_N);
    ui.m.set_ds_word(P::ds::mouse_mode, 0);
    ui.set_slider(100, 0, 100, 10, 10);
    ui.axis = 4;
    ui.m.set_ds_word(P::ds::tick_stamp, 5000);
    ui.m.set_ds_word(P::ds::ui_step_stamp, 0), ui.m.set_ds_word(P::ds::ui_accel_stamp, 5000);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(ui.m.call(R::ui_activate_focus, {1}).returned);
    EXPECT_EQ(stretches_before<P>(start, {R::ui_read_joystick_axis}), (std::vector<uint64_t>{30}));
}

// A key in pointer mode hides the pointer: the key's store and the three
// tests ahead of the hide's CALL FAR. A pass whose fire is not held clears
// the held word between the held test and the choice's.
TYPED_TEST(UiEvents, TheHandOverAndTheHeldClearAreCharged) {
    using P = TypeParam;
    using R = typename P::Rid;
    const auto before = call_clock::CallClock<P>::table();
    Ui<P> ui;
    ui.m.set_ds_word(P::ds::mouse_mode, 1);
    ui.key = 0x41;
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(ui.m.call(R::ui_event_loop).returned);
    EXPECT_EQ(stretches_before<P>(start, {R::ui_mouse_hide, R::input_joystick_poll}), (std::vector<uint64_t>{9, 8}));
}

// The blink counter is stepped in place and each compare reads it there:
// the step's read, the compare with 1, and where that fails the compare
// with 3.
TYPED_TEST(UiEvents, TheBlinksComparesReadTheSteppedCounter) {
    using P = TypeParam;
    struct Case {
        uint16_t blink;
        size_t reads;
    };
    for (const Case c : {Case{0, 2}, Case{1, 3}, Case{3, 3}, Case{0xFFFD, 3}}) {
        Ui<P> ui;
        ui.m.set_ds_word(P::ds::ui_pass_stamp, 0), ui.m.set_ds_word(P::ds::ui_blink, c.blink);
        ReadLog log;
        ASSERT_TRUE(ui.m.call(P::Rid::ui_event_loop).returned);
        EXPECT_EQ(std::count(log.all().begin(), log.all().end(), ReadSeen{cpu_linear(P::dgroup, P::ds::ui_blink), 2}),
                  long(c.reads))
            << c.blink;
    }
}

// The blink's wrap stores -3 before the focused widget's redraw: one more
// than a counter that was 0.
TYPED_TEST(UiEvents, TheBlinksWrapChargesItsStore) {
    using P = TypeParam;
    using R = typename P::Rid;
    for (const auto& [blink, want] : {std::pair<uint16_t, uint64_t>{3, 22}, {0, 21}}) {
        const auto before = call_clock::CallClock<P>::table();
        Ui<P> ui;
        ui.m.set_ds_word(P::ds::ui_pass_stamp, 0), ui.m.set_ds_word(P::ds::ui_blink, blink);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(ui.m.call(R::ui_event_loop).returned);
        const std::vector<uint64_t> runs = stretches_before<P>(start, {R::ui_draw_widget});
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0], want) << blink;
    }
}


// The pass's tests by the way they go: the moved pointer's mode compare, the
// mouse read's CALL, the press word stored from the buttons and tested, and
// the hit test's -1 with the choice's compare and the press word cleared,
// and a held choice's compare of the kind with 3 (a held widget other than
// a slider or a field loads the screen for its ready word). Each is the
// stretch before the named call (its n-th in the pass).
TYPED_TEST(UiEvents, EachWayThroughThePassChargesItsTests) {
    using P = TypeParam;
    using R = typename P::Rid;
    struct Case {
        const char* why;
        std::function<void(Ui<P>&)> set;
        R before;
        size_t nth;
        uint64_t want;
    };
    const Case cases[] = {
        // The moved test and the mode's (4), the pacing's two tests (4), the
        // press word cleared, the mode's test and the read's CALL (4).
        {"moved, pointer already on", [](Ui<P>& u) { u.pointer(0, 0, true), u.key = 0x41, u.moved = 1; },
         R::mouse_read, 0, 12},
        // The buttons' load, AND, store and jump; PUSH CS, CALL.
        {"a click", [](Ui<P>& u) { u.pointer(20, 15, true); }, R::ui_hit_test, 0, 6},
        // -1's compare and jump, the choice's compare and jump, the clear;
        // then Tab's scan code moved and pushed, CALL.
        {"a click off the widgets", [](Ui<P>& u) { u.pointer(-5, -5, true); }, R::input_key_down, 1, 8},
        {"a held click off the widgets",
         [](Ui<P>& u) { u.pointer(-5, -5, true), u.m.set_ds_word(P::ds::ui_choice, BUTTON_N); }, R::input_key_down, 1,
         7},
        // From the controls' read: their word's two tests (6), the letter's
        // tests (12), the press's and the choice's (4), the kind's compare
        // with 3 (2), then the slider's press (4) ...
        {"a held slider",
         [](Ui<P>& u) {
             u.focus(SLIDER_N), u.fire = 0x10;
             u.m.set_ds_word(P::ds::ui_choice, SLIDER_N);
         },
         R::ui_activate_focus, 0, 28},
        // ... or the screen loaded (1), the kind's compare with 5 and the
        // ready word's store (3), the stamp (2), the restore's LEA, PUSH and
        // CALL (3).
        {"a held button",
         [](Ui<P>& u) {
             u.fire = 0x10;
             u.m.set_ds_word(P::ds::ui_choice, BUTTON_N);
         },
         R::surf_restore_contexts, 0, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto before = call_clock::CallClock<P>::table();
        Ui<P> ui;
        log_the_pass_with_a_hit_left_of_8000h(ui);
        c.set(ui);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(ui.m.call(R::ui_event_loop).returned);
        const std::vector<uint64_t> runs = stretches_before<P>(start, {c.before});
        ASSERT_GT(runs.size(), c.nth);
        EXPECT_EQ(runs[c.nth], c.want);
    }
}

// The activation's computed jump over kinds 2 to 10 (the byte loaded and
// widened, 2 taken off, the range's CMP and JA, SHL, the JMP through the
// table), and the selectors' own ways to the shared press: the mode's test,
// the new state worked out, the jump back. Each case is the stretch from the
// rectangle's call to the press's, the press's pushes and PUSH CS + CALL
// included.
TYPED_TEST(UiEvents, TheActivationsKindsChargeTheirJumpAndTheirStates) {
    using P = TypeParam;
    using R = typename P::Rid;
    constexpr uint16_t SELECT3_N = 6, SELECT3 = 0x2600;
    struct Case {
        const char* why;
        uint16_t widget;
        uint8_t state;
        uint64_t want;
    };
    const Case cases[] = {
        // ADD SP, the blink (2), the jump (7), the state and the focus pushed,
        // PUSH CS, CALL (4).
        {"a button", BUTTON_N, 0, 13},
        // ... the mode's test (2), the state's test and its 1 or 0 and the JMP
        // back (4), then the shared press (5).
        {"a check box", CHECK_N, 0, 20},
        // ... the mode's test (2), the byte, INC and the limit (4), the wrap's
        // test (2) and its XOR, the JMP (1), the press (5).
        {"a three-state selector", SELECT3_N, 0, 23},
        {"a three-state selector wrapping", SELECT3_N, 2, 24},
        // ... the mode's test (2), the byte, INC, the limit and the JMP back
        // to the wrap test (5), its test, XOR and JMP (3-4), the press (5).
        {"a four-state selector", SELECT4_N, 0, 24},
        {"a four-state selector wrapping", SELECT4_N, 3, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto before = call_clock::CallClock<P>::table();
        Ui<P> ui;
        log_every_callee(ui);
        put_record(ui.m, SELECT3_N, 9, SELECT3, 10, 120, 30, 130);
        ui.m.set_ds_word(SCREEN + 2, 7);
        ui.m.poke(P::dgroup, uint16_t(SELECT3 + 24), {c.widget == SELECT3_N ? c.state : uint8_t(0)});
        ui.m.poke(P::dgroup, uint16_t(SELECT4 + 32), {c.widget == SELECT4_N ? c.state : uint8_t(0)});
        ui.focus(c.widget);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(ui.m.call(R::ui_activate_focus, {1}).returned);
        const std::vector<uint64_t> runs = stretches_before<P>(start, {R::ui_press_widget});
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0], c.want);
    }
    // A release of a selector: from the rectangle's call, ADD SP and the
    // blink (2), the jump (7), the mode's test and its JE to the end (2), the
    // end's POPs, MOV SP,BP, POP BP and RETF (5).
    for (uint16_t widget : {CHECK_N, SELECT4_N}) {
        const auto before = call_clock::CallClock<P>::table();
        Ui<P> ui;
        log_every_callee(ui);
        ui.focus(widget);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(ui.m.call(R::ui_activate_focus, {0}).returned);
        const uint64_t total = cpu_cycles - start;
        const std::vector<uint64_t> runs = stretches_before<P>(start, {R::ui_widget_rect});
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(total - runs[0], 16u) << widget;
    }
}
}  // namespace
