// The toolkit's poll points and their targets: the loops of the hit test,
// of the focus steering and of the search that moves the focus off a
// disabled widget, the take's jump back to its return of 0, the
// activation's jumps back to its shared presses and wrap test, the
// rectangle's jumps back to the stores it shares, the press's jump back to
// the slider's drawing and the jumps of its radio group's loop. A timer
// interrupt that waits for the first poll is taken there, and returns to
// the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/common/menus/ui_events.h"
#include "game/common/menus/ui_points.h"
#include "game/common/menus/ui_values.h"
#include "game/common/menus/ui_widget.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"

namespace JABWELL_TEST_ID {

using namespace ui_widget;

JABWELL_PROGRAMS(UiPolls, Vga, Ega, Cga, Tandy);

constexpr uint16_t SCREEN = 0x2F00, TABLE = 0x2000, DATA = 0x2100;  // the test's own places

// Where a poll of the press is taken in the program: the place it gives,
// else the press's entry.
template <class P>
uint16_t press_at(uint16_t UiPressPolls::*at) {
    if constexpr (requires { P::cs::ui_press_polls; })
        return P::cs::ui_press_polls.*at;
    else
        return P::addr[size_t(P::Rid::ui_press_widget)].off;
}

// Where a poll of the activation is taken in the program: the place it
// gives, else the activation's entry.
template <class P>
uint16_t activate_at(uint16_t UiActivatePolls::*at) {
    if constexpr (requires { P::cs::ui_activate_polls; })
        return P::cs::ui_activate_polls.*at;
    else
        return P::addr[size_t(P::Rid::ui_activate_focus)].off;
}

// Where a toolkit place lies in the program: where it puts it, else the
// entry of the routine it lies in.
template <class P>
uint16_t point_at(uint16_t UiPoints::*at, typename P::Rid in) {
    if constexpr (requires { P::cs::ui_points; })
        return P::cs::ui_points.*at;
    else
        return P::addr[size_t(in)].off;
}

// The take's places, where its 42 bytes put them in every program: the
// return of 0, the screen's test the first JNE lands on, the stores the
// state's JNE lands on.
template <class P>
uint16_t take_at(uint16_t in) {
    return uint16_t(P::addr[size_t(P::Rid::ui_take_choice)].off + in);
}

// A screen of four buttons, 1 focused; none under the pointer at (0, 0).
template <class P>
void put_screen(GameMachine<P>& m) {
    m.set_ds_word(SCREEN + SCR_TABLE, TABLE);
    m.set_ds_word(SCREEN + SCR_COUNT, 4);
    m.set_ds_word(SCREEN + SCR_FOCUS, 1);
    m.set_ds_word(SCREEN + SCR_CHOICE_READY, 0), m.set_ds_word(SCREEN + SCR_CHOICE_TAKEN, 0);
    for (uint16_t n = 0; n < 4; n++) {
        const uint16_t at = uint16_t(TABLE + REC_SIZE * n);
        const int16_t x = int16_t(10 + 40 * n);
        m.poke(P::dgroup, at, {KIND_BUTTON, 0});
        m.set_ds_word(uint16_t(at + REC_DATA), DATA);
        m.set_ds_word(uint16_t(at + REC_X), uint16_t(x)), m.set_ds_word(uint16_t(at + REC_Y), 100);
        m.set_ds_word(uint16_t(at + REC_RIGHT), uint16_t(x + 30)), m.set_ds_word(uint16_t(at + REC_BOTTOM), 120);
        m.poke(P::dgroup, uint16_t(at + REC_PRESSED), {0, 0});
    }
    m.set_ds_word(P::ds::ui_screen, SCREEN);
    m.set_ds_word(P::ds::mouse_x, 0), m.set_ds_word(P::ds::mouse_y, 0);
}

// The focused widget 1 made a widget of the kind: a slider stepped by the
// controls (none held), or a selector; its press stands in unless the
// press itself is under test.
template <class P>
void focus_kind(GameMachine<P>& m, uint8_t kind, bool fake_press = true) {
    m.poke(P::dgroup, TABLE + REC_SIZE, {kind});
    m.set_ds_word(DATA + SL_TRACK_WIDTH, 40), m.set_ds_word(DATA + SL_MIN, 0), m.set_ds_word(DATA + SL_MAX, 10);
    m.set_ds_word(DATA + SL_LOW, 0), m.set_ds_word(DATA + SL_HIGH, 10), m.set_ds_word(DATA + SL_VALUE, 5);
    m.set_ds_word(P::ds::mouse_mode, 0);
    m.set_ds_word(P::ds::tick_stamp, 100);
    m.set_ds_word(P::ds::ui_accel_stamp, 100), m.set_ds_word(P::ds::ui_step_stamp, 100);
    m.fake(P::Rid::ui_read_joystick_axis).action = [] { cpu_regs.AX = 0; };
    if (fake_press) m.fake(P::Rid::ui_press_widget);
}

TYPED_TEST(UiPolls, LoopsAndTheTakesReturnOf0PollAtTheirTargets) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        const char* what;
        Rid id;
        std::function<void(M&)> set;
        std::optional<uint16_t> target;  // none: the call passes no poll point
        bool two_words = false;          // the widget and the flag, or the value
        bool released = false;           // the activation's argument 0, else 1
    };
    const Case cases[] = {
        {"take, nothing ready", Rid::ui_take_choice, [](M&) {},
         take_at<P>(0x07)},
        {"take, taken already", Rid::ui_take_choice, [](M& m) { m.set_ds_word(P::ds::ui_choice_state, 2); },
         std::nullopt},
        {"take, ready", Rid::ui_take_choice, [](M& m) { m.set_ds_word(SCREEN + SCR_CHOICE_READY, 1); },
         std::nullopt},
        {"hit test over no widget", Rid::ui_hit_test, [](M&) {}, point_at<P>(&UiPoints::hit_test_loop, Rid::ui_hit_test)},
        {"disabling the focus, widget 2 disabled too", Rid::ui_enable_widget,
         [](M& m) { m.poke(P::dgroup, uint16_t(TABLE + REC_SIZE * 2 + REC_DISABLED), {1}); },
         point_at<P>(&UiPoints::enable_search_loop, Rid::ui_enable_widget), true},
        {"steering right, nothing on the way", Rid::ui_step_focus,
         [](M& m) {
             m.fake(P::Rid::ui_read_joystick_axis).action = [] { cpu_regs.AX = 4; };
             m.poke(P::dgroup, uint16_t(P::ds::ui_focus_step_x + 4), {8});
             m.set_ds_word(P::ds::ui_focus_held, 0);
         },
         point_at<P>(&UiPoints::step_focus_loop, Rid::ui_step_focus)},
        {"a slider stepped by the controls", Rid::ui_activate_focus, [](M& m) { focus_kind(m, KIND_SLIDER); },
         activate_at<P>(&UiActivatePolls::slider_clamp)},
        {"a slider under the pointer", Rid::ui_activate_focus,
         [](M& m) {
             focus_kind(m, KIND_SLIDER);
             m.set_ds_word(P::ds::mouse_mode, 1);
         },
         activate_at<P>(&UiActivatePolls::shared_press)},
        {"a three-state selector pressed", Rid::ui_activate_focus, [](M& m) { focus_kind(m, KIND_SELECT3); },
         activate_at<P>(&UiActivatePolls::selector_press)},
        {"a four-state selector pressed", Rid::ui_activate_focus, [](M& m) { focus_kind(m, KIND_SELECT4); },
         activate_at<P>(&UiActivatePolls::wrap_test)},
        {"a four-state selector released", Rid::ui_activate_focus, [](M& m) { focus_kind(m, KIND_SELECT4); },
         std::nullopt, false, true},
        {"the value of a two-state selector", Rid::ui_get_widget_value,
         [](M& m) { focus_kind(m, KIND_CHECK); }, point_at<P>(&UiPoints::value_zero_extension, Rid::ui_get_widget_value)},
        {"a two-state selector set", Rid::ui_press_widget,
         [](M& m) {
             focus_kind(m, KIND_CHECK, false);
             m.fake(P::Rid::ui_mouse_hide);
             m.fake(P::Rid::ui_mouse_show);
         },
         press_at<P>(&UiPressPolls::selector_drawing), true},
    };
    for (const Case& c : cases) {
        M m;
        put_screen(m);
        m.set_ds_word(P::ds::ui_choice_state, 0);
        m.fake(Rid::ui_widget_rect);
        m.fake(Rid::ui_draw_widget);
        m.fake(Rid::game_play_sound);
        if (c.id != Rid::ui_hit_test) m.fake(Rid::ui_hit_test).action = [] { cpu_regs.AX = 0xFFFF; };
        c.set(m);
        FirstTick<M> tick(m, Rid::timer_isr);
        const CallResult r = c.two_words                     ? m.call(c.id, {uint16_t(1), uint16_t(1)})
                             : c.id == Rid::ui_activate_focus ? m.call(c.id, {uint16_t(c.released ? 0 : 1)})
                             : c.id == Rid::ui_get_widget_value ? m.call(c.id, {uint16_t(1)})
                                                              : m.call(c.id);
        ASSERT_TRUE(r.returned) << c.what;
        EXPECT_EQ(tick.taken(), c.target.has_value()) << c.what;
        if (c.target && tick.taken()) {
            EXPECT_EQ(tick.back, *c.target) << c.what;
        }
    }
}

// The take's runs by path, each block's charge at its place and each poll
// at its target: the state's test (2); the return of 0 (XOR AX,AX and
// RETF, 2) at its own place, run into when the state is 2 and jumped back
// to, a poll, after the ready test (3) of a screen with nothing ready; a
// choice's state test (2), the store of 2 when the state is 1, and the
// taken store with the choice's load and RETF (3).
TYPED_TEST(UiPolls, TheTakeChargesEachPathAndReturnsZeroAtItsPlace) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Runs = std::vector<std::string>;
    const uint16_t entry = P::addr[size_t(P::Rid::ui_take_choice)].off;
    const uint16_t zero = take_at<P>(0x07), screen_test = take_at<P>(0x0A), taken = take_at<P>(0x21);
    auto at = [](const char* what, uint16_t ip) {
        char s[24];
        std::snprintf(s, sizeof s, "%s@%04X", what, ip);
        return std::string(s);
    };
    const std::string e2 = at("2", entry), s3 = at("3", screen_test), t3 = at("3", taken);
    constexpr uint16_t CHOICE = 3;
    struct Case {
        uint16_t state, ready;
        Runs runs;
        uint16_t ax, state_after, taken;
    };
    const Case cases[] = {
        {2, 1, {e2, at("2", zero)}, 0, 2, 0},
        {0, 0, {e2, s3, at("poll", zero), at("2", zero)}, 0, 0, 0},
        {1, 1, {e2, s3, e2, at("1", entry), t3}, CHOICE, 2, 1},
        {0, 1, {e2, s3, e2, t3}, CHOICE, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", ready " << c.ready);
        M m;
        put_screen(m);
        m.set_ds_word(P::ds::ui_choice_state, c.state);
        m.set_ds_word(SCREEN + SCR_CHOICE_READY, c.ready);
        m.set_ds_word(P::ds::ui_choice, CHOICE);
        cpu_regs.AX = 0x5555;
        BlockStamps blocks;
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        const CallResult r = m.call(P::Rid::ui_take_choice);
        ASSERT_TRUE(r.returned);
        Runs got;
        uint64_t last = start;
        size_t p = 0;
        for (const BlockStamp& b : blocks.stamps) {
            for (; p < trail.polls.size() && trail.polls[p].cycles < b.cycles; p++)
                got.push_back(at("poll", trail.polls[p].target));
            got.push_back(at(std::to_string(b.cycles - last).c_str(), b.ip));
            last = b.cycles;
        }
        for (; p < trail.polls.size(); p++) got.push_back(at("poll", trail.polls[p].target));
        EXPECT_EQ(got, c.runs);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(m.ds_word(P::ds::ui_choice_state), c.state_after);
        EXPECT_EQ(m.ds_word(SCREEN + SCR_CHOICE_TAKEN), c.taken);
    }
}

// Every poll of a call, by the widget's kind: the rectangle's slider and
// text field jump back to the stores they share with the plain rectangle;
// the activation's slider jumps back to the press it shares with the
// button, stepped by the controls first back to its clamp, which the
// pointer's ways run into; its two-state selector jumps back to the press the radio
// button and the second-look button own, the four-state selector to the
// wrap test the three-state one owns and then to that press; the press of
// a selector jumps back to the slider's drawing of the widget. A release of
// a selector, and every kind that owns the code it ends in, passes none.
// The radio group's loop has a case of its own.
TYPED_TEST(UiPolls, EachKindPollsAtItsTargets) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    using Targets = std::vector<uint16_t>;
    struct Case {
        Rid id;
        uint8_t kind;
        uint16_t press;  // the activation's argument, the press's value
        Targets targets;
        bool pointer = false;  // a slider under the pointer, else stepped by the controls
    };
    const uint16_t drawing = press_at<P>(&UiPressPolls::selector_drawing);
    const uint16_t text_store = point_at<P>(&UiPoints::rect_text_store, Rid::ui_widget_rect),
                   slider_store = point_at<P>(&UiPoints::rect_slider_store, Rid::ui_widget_rect);
    const uint16_t shared_press = activate_at<P>(&UiActivatePolls::shared_press),
                   slider_clamp = activate_at<P>(&UiActivatePolls::slider_clamp),
                   selector_press = activate_at<P>(&UiActivatePolls::selector_press),
                   wrap_test = activate_at<P>(&UiActivatePolls::wrap_test);
    const Case cases[] = {
        {Rid::ui_widget_rect, KIND_FRAME, 0, {}},
        {Rid::ui_widget_rect, KIND_BUTTON, 0, {}},
        {Rid::ui_widget_rect, KIND_SLIDER, 0, {slider_store}},
        {Rid::ui_widget_rect, KIND_SPACER, 0, {}},
        {Rid::ui_widget_rect, KIND_TEXT_FIELD, 0, {text_store}},
        {Rid::ui_widget_rect, KIND_RADIO, 0, {}},
        {Rid::ui_widget_rect, KIND_QUICK_BUTTON, 0, {}},
        {Rid::ui_widget_rect, KIND_CHECK, 0, {}},
        {Rid::ui_widget_rect, KIND_SELECT3, 0, {}},
        {Rid::ui_widget_rect, KIND_SELECT4, 0, {}},
        {Rid::ui_widget_rect, 0, 0, {}},
        {Rid::ui_widget_rect, 11, 0, {}},
        {Rid::ui_activate_focus, KIND_BUTTON, 1, {}},
        {Rid::ui_activate_focus, KIND_BUTTON, 0, {}},
        {Rid::ui_activate_focus, KIND_SLIDER, 1, {slider_clamp, shared_press}},
        {Rid::ui_activate_focus, KIND_SLIDER, 0, {slider_clamp, shared_press}},
        {Rid::ui_activate_focus, KIND_SLIDER, 1, {shared_press}, true},
        {Rid::ui_activate_focus, KIND_TEXT_FIELD, 1, {}},
        {Rid::ui_activate_focus, KIND_RADIO, 1, {}},
        {Rid::ui_activate_focus, KIND_RADIO, 0, {}},
        {Rid::ui_activate_focus, KIND_QUICK_BUTTON, 1, {}},
        {Rid::ui_activate_focus, KIND_QUICK_BUTTON, 0, {}},
        {Rid::ui_activate_focus, KIND_CHECK, 1, {selector_press}},
        {Rid::ui_activate_focus, KIND_CHECK, 0, {}},
        {Rid::ui_activate_focus, KIND_SELECT3, 1, {selector_press}},
        {Rid::ui_activate_focus, KIND_SELECT3, 0, {}},
        {Rid::ui_activate_focus, KIND_SELECT4, 1, {wrap_test, selector_press}},
        {Rid::ui_activate_focus, KIND_SELECT4, 0, {}},
        {Rid::ui_press_widget, KIND_FRAME, 1, {}},
        {Rid::ui_press_widget, KIND_BUTTON, 1, {}},
        {Rid::ui_press_widget, KIND_SLIDER, 7, {}},  // a new value, drawn
        {Rid::ui_press_widget, KIND_SLIDER, 5, {}},  // the value it holds
        {Rid::ui_press_widget, KIND_SPACER, 1, {}},
        {Rid::ui_press_widget, KIND_TEXT_FIELD, 1, {}},
        {Rid::ui_press_widget, KIND_QUICK_BUTTON, 1, {}},
        {Rid::ui_press_widget, KIND_CHECK, 1, {drawing}},
        {Rid::ui_press_widget, KIND_SELECT3, 2, {drawing}},
        {Rid::ui_press_widget, KIND_SELECT4, 3, {drawing}},
        {Rid::ui_press_widget, 0, 1, {}},
        {Rid::ui_press_widget, 11, 1, {}},
    };
    for (const Case& c : cases) {
        M m;
        put_screen(m);
        m.set_ds_word(P::ds::ui_choice_state, 0);
        const bool rect = c.id == Rid::ui_widget_rect, press = c.id == Rid::ui_press_widget;
        focus_kind(m, c.kind, !press);
        if (c.pointer) m.set_ds_word(P::ds::mouse_mode, 1);
        m.fake(Rid::ui_draw_widget);
        m.fake(Rid::ui_mouse_hide);
        m.fake(Rid::ui_mouse_show);
        m.fake(Rid::gfx_fill_rect);
        m.fake(Rid::ui_text_entry_key);
        if (!rect) m.fake(Rid::ui_widget_rect);
        PollTrail trail(m.traces);
        const CallResult r = rect    ? m.call(c.id, {uint16_t(TABLE + REC_SIZE)})
                             : press ? m.call(c.id, {uint16_t(1), c.press})
                                     : m.call(c.id, {c.press});
        ASSERT_TRUE(r.returned) << int(c.kind);
        Targets got;
        for (const PollTrail::Poll& q : trail.polls) got.push_back(q.target);
        EXPECT_EQ(got, c.targets) << (rect ? "rectangle" : press ? "press" : "activation") << ", kind " << int(c.kind)
                                  << ", argument " << c.press << (c.pointer ? ", pointer" : "");
    }
}

// The radio group's loop, widget 1 pressed: a member jumps to its state's
// store (the widget pressed past the 0 the others take), a record of
// another kind or group on to the next record, and each pass back to the
// loop's test.
TYPED_TEST(UiPolls, TheRadioGroupsLoopPollsAtItsJumps) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    put_screen(m);
    m.set_ds_word(SCREEN + SCR_COUNT, 5);  // records 1 to 4 are passed
    const uint8_t kinds[] = {KIND_RADIO, KIND_RADIO, KIND_RADIO, KIND_BUTTON};
    const uint8_t groups[] = {5, 6, 5, 5};
    for (uint16_t i = 0; i < 4; i++) {
        const uint16_t at = uint16_t(TABLE + REC_SIZE * (i + 1)), data = uint16_t(DATA + 0x40 * i);
        m.poke(P::dgroup, at, {kinds[i]});
        m.set_ds_word(uint16_t(at + REC_DATA), data);
        m.poke(P::dgroup, uint16_t(data + 16), {2, groups[i]});
    }
    for (Rid id : {Rid::ui_draw_widget, Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::ui_widget_rect}) m.fake(id);
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(Rid::ui_press_widget, {uint16_t(1), uint16_t(0)}).returned);
    std::vector<uint16_t> got;
    for (const PollTrail::Poll& q : trail.polls) got.push_back(q.target);
    const uint16_t store = press_at<P>(&UiPressPolls::radio_member_store),
                   off = press_at<P>(&UiPressPolls::radio_member_off),
                   next = press_at<P>(&UiPressPolls::radio_next_record),
                   test = press_at<P>(&UiPressPolls::radio_loop_test);
    EXPECT_EQ(got, (std::vector<uint16_t>{store, test, next, test, off, test, next, test}));
    EXPECT_EQ(m.word(P::dgroup, DATA + 16), 0x0501);        // widget 1 chosen
    EXPECT_EQ(m.word(P::dgroup, DATA + 0x40 + 16), 0x0602);  // another group: left alone
    EXPECT_EQ(m.word(P::dgroup, DATA + 0x80 + 16), 0x0500);  // the group's other member let go
}

}  // namespace JABWELL_TEST_ID
