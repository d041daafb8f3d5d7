// The attribute screen: sliders start at the mean and stay balanced,
// confirming adds the gains, Esc leaves the boxer as it was, the focus
// picks the preview's demonstration mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/common/career/tests/box_reads.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerAttribute, Vga, Ega, Cga, Tandy);

// A word as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

template <class P>
struct Attributes {
    GameMachine<P> m;
    SharedCallLog log;
    std::map<uint16_t, uint16_t> values;
    std::map<int, std::function<void()>> at_frame;
    int frame = -1;
    bool log_toolkit = false;  // the frame's toolkit calls logged too, with their argument words
    explicit Attributes(std::vector<uint16_t> choices, bool esc_at_end = true) {
        m.poke(P::dgroup, P::ds::balance_order, {0, 1, 2});
        m.poke(P::dgroup, P::ds::balance_order + 3, {1, 0, 2});
        m.poke(P::dgroup, P::ds::balance_order + 6, {2, 0, 1});
        m.poke(P::dgroup, P::ds::side_profile + 30, {60, 60, 60, 60});
        for (uint16_t c : choices) log.answers["ui_take_choice"].push_back(c);
        // A context at 4700:0000 whose bitmap lies at 4710:0000.
        m.poke_word(0x4700, 0, 0), m.poke_word(0x4700, 2, 0x4710);
        m.fake(P::Rid::surf_create_buffer).action = [] { cpu_regs.DX = 0x4700, cpu_regs.AX = 0; };
        for (typename P::Rid id :
             {P::Rid::ui_mouse_hide, P::Rid::ui_mouse_show, P::Rid::surf_select_back_buffer,
              P::Rid::surf_free_back_buffer, P::Rid::surf_create_back_buffer, P::Rid::show_reveal_screen,
              P::Rid::ui_end_screen, P::Rid::draw3d_screen_frame, P::Rid::ui_take_choice})
            watch(m, log, id, "");
        for (auto [id, name] : {std::pair{P::Rid::fight_release_clock, "fight_release_clock"},
                                {P::Rid::fight_hold_clock, "fight_hold_clock"},
                                {P::Rid::career_set_fight_factors, "career_set_fight_factors"}})
            watch_as(m, log, id, name, "");  // by the shared names, whatever a table calls them
        for (typename P::Rid id :
             {P::Rid::game_load_song, P::Rid::front_load_picture, P::Rid::front_free_picture_slot,
              P::Rid::front_release_picture_slot, P::Rid::front_load_boxer_file, P::Rid::front_select_boxer_data,
              P::Rid::draw3d_set_view_layout, P::Rid::fight_set_phase, P::Rid::fight_set_phase8_mode})
            watch(m, log, id, "n");
        for (typename P::Rid id : {P::Rid::mod_flip_shape_horizontal, P::Rid::surf_select_context,
                                   P::Rid::gfx_draw_bitmap, P::Rid::gfx_draw_rle_bitmap_clipped, P::Rid::res_release})
            watch(m, log, id, "f");
        WATCH_SHARED(m, log, P::Rid, gfx_draw_bitmap_at, "fnn");
        WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnn");
        WATCH_SHARED(m, log, P::Rid, gfx_set_text_colors, "nn");
        WATCH_SHARED(m, log, P::Rid, gfx_draw_text_alt, "wnn");
        WATCH_SHARED(m, log, P::Rid, ui_begin_screen, "wn");
        WATCH_SHARED(m, log, P::Rid, ui_set_widget_data_word8, "nn");
        WATCH_SHARED(m, log, P::Rid, ui_press_widget, "nn");
        WATCH_SHARED(m, log, P::Rid, career_draw_boxer_panel, "nn");
        m.fake(P::Rid::ui_event_loop).action = [this] {
            if (log_toolkit) log.lines.push_back("ui_event_loop()");
            frame++;
            if (at_frame.count(frame)) at_frame[frame]();
        };
        m.fake(P::Rid::input_key_down).action = [this, esc_at_end] {
            if (log_toolkit) log.lines.push_back("input_key_down(1)");
            cpu_regs.AX = esc_at_end && log.answers["ui_take_choice"].empty() && frame > 0 ? 1 : 0;
        };
        m.fake(P::Rid::ui_get_widget_value).action = [this] {
            if (log_toolkit) log.lines.push_back("ui_get_widget_value(w)");
            cpu_regs.AX = values[cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4))];
        };
    }
    std::vector<std::string> named(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind(name + "(", 0) == 0) out.push_back(l);
        return out;
    }
};

TYPED_TEST(CareerAttribute, ConfirmingAtOnceAddsTheGainsOfTheMean) {
    using P = TypeParam;
    Attributes<P> a({4}, false);
    CallResult r = a.m.call(P::Rid::career_attribute_screen);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1);
    // (255 - 60) x 85 >> 10 = 16 for each; the level gains 48 / 3.
    for (uint16_t off : {30, 31, 32, 33})
        EXPECT_EQ(a.m.byte(P::dgroup, uint16_t(P::ds::side_profile + off)), 76) << off;
    EXPECT_EQ(a.named("ui_press_widget"), (std::vector<std::string>{"ui_press_widget(1,42)", "ui_press_widget(2,42)",
                                                                    "ui_press_widget(3,42)"}));
    EXPECT_EQ(a.log.count("career_draw_boxer_panel(0,1)"), 1u);
    EXPECT_EQ(a.log.count("career_set_fight_factors()"), 1u);
    EXPECT_EQ(a.log.count("ui_begin_screen(" + hex4(P::ds::attribute_screen) + ",0)"), 1u);
    EXPECT_EQ(a.m.byte(P::dgroup, P::ds::attribute_amounts + 3), 85);
    EXPECT_EQ(a.m.word(0x4710, 8), 8) << "the preview bitmap's place";
    EXPECT_EQ(a.m.word(0x4710, 10), 6);
    const std::vector<std::string> tail = {"fight_hold_clock()", "ui_end_screen()", "surf_free_back_buffer()",
                                           "front_select_boxer_data(2)", "surf_release_buffer(4700:0000)"};
    EXPECT_EQ(std::vector<std::string>(a.log.lines.end() - 5, a.log.lines.end()), tail);
}

// The four amounts start at the mean, the target (the fourth) first: when
// the first is written the fourth already holds 85.
TYPED_TEST(CareerAttribute, TheTargetAmountIsSetFirst) {
    using P = TypeParam;
    Attributes<P> a({});
    const uint32_t first_at = RoutineMachine::lin(P::dgroup, P::ds::attribute_amounts);
    a.m.poke(P::dgroup, P::ds::attribute_amounts, {0, 0, 0, 0});
    bool returned = false;
    const std::vector<uint16_t> target_seen = words_seen_at_writes(
        first_at, first_at + 3, [&] { returned = a.m.call(P::Rid::career_attribute_screen).returned; });
    ASSERT_TRUE(returned);
    ASSERT_FALSE(target_seen.empty());
    EXPECT_EQ(target_seen.front() & 0xFF, 85);
}

TYPED_TEST(CareerAttribute, EscLeavesTheBoxerAsItWas) {
    using P = TypeParam;
    Attributes<P> a({1});
    a.values[1] = 127;
    CallResult r = a.m.call(P::Rid::career_attribute_screen);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    for (uint16_t off : {30, 31, 32, 33})
        EXPECT_EQ(a.m.byte(P::dgroup, uint16_t(P::ds::side_profile + off)), 60) << off;
    // Slider 1 at 127 is kept as 254; the other two give way, one step each in turn.
    EXPECT_EQ(a.m.byte(P::dgroup, P::ds::attribute_amounts), 254);
    EXPECT_EQ(a.m.byte(P::dgroup, P::ds::attribute_amounts + 1), 0);
    EXPECT_EQ(a.m.byte(P::dgroup, P::ds::attribute_amounts + 2), 1);
    auto presses = a.named("ui_press_widget");
    EXPECT_EQ(std::vector<std::string>(presses.end() - 3, presses.end()),
              (std::vector<std::string>{"ui_press_widget(1,127)", "ui_press_widget(2,0)", "ui_press_widget(3,0)"}));
}

// The focus word is loaded for its compare in every pass, and where it
// moved again for the mode's push and again to be kept after the call.
TYPED_TEST(CareerAttribute, AMovedFocusIsLoadedAgainForThePushAndTheKeep) {
    using P = TypeParam;
    Attributes<P> a({0, 0, 0});
    ReadLog log;
    std::vector<size_t> passes;  // the reads logged at each pass's toolkit call
    const uint32_t focus = RoutineMachine::lin(P::dgroup, P::ds::ui_last_focus);
    auto focus_reads = [&] { return size_t(std::count(log.all().begin(), log.all().end(), ReadSeen{focus, 2})); };
    a.at_frame[1] = [&] {
        passes.push_back(focus_reads());
        cpu_write_word(P::dgroup, P::ds::ui_last_focus, 2);
    };
    a.at_frame[2] = [&] { passes.push_back(focus_reads()); };
    a.at_frame[3] = [&] { passes.push_back(focus_reads()); };
    ASSERT_TRUE(a.m.call(P::Rid::career_attribute_screen).returned);
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[1] - passes[0], 3u) << "the pass where the focus moved";
    EXPECT_EQ(passes[2] - passes[1], 1u) << "a pass where it stayed";
}

// No register outlives the toolkit's calls here, so the frame words are
// read where the steps use them: the last focus once for each pass's
// compare (moved or not), and after a slider's value the action twice,
// for the store's index and for the preview's pushed slider.
TYPED_TEST(CareerAttribute, TheFrameWordsAreReadAtTheirUses) {
    using P = TypeParam;
    Attributes<P> a({0, 0, 2, 5}, false);
    a.values[2] = 100;
    ReadLog log;
    uint32_t frame_at = 0;  // linear address of BP
    size_t mark = 0;
    std::vector<size_t> focus_reads, action_reads;
    auto reads_of = [&](int d) {
        return size_t(std::count(log.all().begin() + long(mark), log.all().end(), ReadSeen{uint32_t(frame_at + d), 2}));
    };
    for (int f = 0; f < 4; f++)
        a.at_frame[f] = [&, f] {
            if (f == 0) frame_at = RoutineMachine::lin(cpu_regs.SS, cpu_regs.BP);
            if (f > 0) focus_reads.push_back(reads_of(-4));
            if (f == 1) cpu_write_word(P::dgroup, P::ds::ui_last_focus, 2);
            mark = log.all().size();
        };
    a.m.fake(P::Rid::career_compute_preview_table).action = [&] {
        action_reads.push_back(reads_of(-6));
        EXPECT_EQ(a.m.byte(P::dgroup, uint16_t(P::ds::attribute_amounts + 1)), 200);
        EXPECT_EQ(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)), 1u) << "the slider pushed";
    };
    ASSERT_TRUE(a.m.call(P::Rid::career_attribute_screen).returned);
    EXPECT_EQ(focus_reads, (std::vector<size_t>{1, 1, 1})) << "a pass, the pass where it moved, a pass";
    EXPECT_EQ(action_reads, std::vector<size_t>{2});
}

// The preview box is loaded back from its slot for its bitmap's header.
TYPED_TEST(CareerAttribute, ThePreviewBoxIsLoadedBackFromItsSlot) {
    using P = TypeParam;
    Attributes<P> a({}, true);
    a.m.fake(P::Rid::surf_create_buffer).action = [] { box_reads::made_at(0x4700); };
    ReadLog log;
    ASSERT_TRUE(a.m.call(P::Rid::career_attribute_screen).returned);
    EXPECT_EQ(box_reads::after_the_box(log.all(), P::dgroup, P::ds::preview_buffer_left, 0x4700), "osbBso");
}

TYPED_TEST(CareerAttribute, TheFocusPicksTheDemonstrationMode) {
    using P = TypeParam;
    Attributes<P> a({0, 0, 0, 0, 0});
    a.at_frame[1] = [] { cpu_write_word(P::dgroup, P::ds::ui_last_focus, 2); };
    a.at_frame[2] = [] { cpu_write_word(P::dgroup, P::ds::ui_last_focus, 5); };
    a.at_frame[3] = [] { cpu_write_word(P::dgroup, P::ds::ui_last_focus, 3); };
    a.at_frame[4] = [] { cpu_write_word(P::dgroup, P::ds::ui_last_focus, 0xFFFF); };  // below 4, signed
    ASSERT_TRUE(a.m.call(P::Rid::career_attribute_screen).returned);
    EXPECT_EQ(a.named("fight_set_phase8_mode"),
              (std::vector<std::string>{"fight_set_phase8_mode(0)", "fight_set_phase8_mode(1)",
                                        "fight_set_phase8_mode(2)", "fight_set_phase8_mode(65534)"}));
}

// Every straight stretch of the screen charges something: its set-up's
// string of calls, each way through the loop (a slider moved, the focus
// moved, Esc) and the confirmed and Esc ways out.
TYPED_TEST(CareerAttribute, EveryStretchIsCharged) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> choices;
        bool esc;
    };
    const Case cases[] = {
        {"confirmed at once", {4}, false},
        {"a slider, then Esc", {1}, true},
        {"the focus moved, then confirmed", {0, 0, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto before = call_clock::CallClock<P>::table();
        Attributes<P> a(c.choices, c.esc);
        a.values[1] = 100;
        a.at_frame[1] = [] { cpu_write_word(P::dgroup, P::ds::ui_last_focus, 2); };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(a.m.call(P::Rid::career_attribute_screen).returned);
        clock.expect_every_stretch_charged(start);
    }
}

// The runs the loop's ways fix: the head's running test with the action's
// compares (the second one when the action is 1 or above), the focus's
// second compare where it moved, the dispatch's compares with 4 and 5,
// the running test that leaves the loop, and the answer from the action
// (INC AX where confirmed) before the exit.
TYPED_TEST(CareerAttribute, TheLoopsWaysAreChargedByTheWayTaken) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> choices;
        typename P::Rid at;  // the stretch that ends at this call's n-th call
        int nth;
        uint64_t charged;
    };
    const auto name = [](typename P::Rid id) { return std::string(P::addr[size_t(id)].name); };
    const Case cases[] = {
        // The sliders' last set-up, the head with action 1, the first press.
        {"the head", {4}, P::Rid::ui_press_widget, 1, 3 + 7 + 8},
        // The choice kept, stored and compared, CMP 4, the confirm's steps.
        {"the confirm", {4}, P::Rid::career_draw_boxer_panel, 2, 3 + 5 + 2 + 26},
        // The flag cleared and the JMP, the jump back, the test out, CALL.
        {"the way out", {4}, P::Rid::fight_pause_off, 1, 2 + 1 + 3},
        // The choice, the compares with 4 and 5, the flag cleared, the way out.
        {"left by its widget", {5}, P::Rid::fight_pause_off, 1, 3 + 5 + 2 + 2 + 1 + 1 + 3},
        // The key's answer, the focus's two compares, its pushes and call.
        {"the focus moved", {0, 0, 4}, P::Rid::fight_set_phase8_mode, 2, 3 + 5 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto before = call_clock::CallClock<P>::table();
        Attributes<P> a(c.choices, false);
        a.at_frame[1] = [] { cpu_write_word(P::dgroup, P::ds::ui_last_focus, 2); };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        CallResult r = a.m.call(P::Rid::career_attribute_screen);
        ASSERT_TRUE(r.returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const auto& lines = call_clock::state().lines;
        size_t i = 0;
        for (int seen = 0; i < lines.size(); i++)
            if (lines[i] == name(c.at) && ++seen == c.nth) break;
        ASSERT_LT(i, lines.size());
        EXPECT_EQ(runs[i], c.charged);
        EXPECT_EQ(runs.back(), c.choices.back() == 4 ? 8u : 7u) << "the answer and the exit";
    }
}

// Each stretch of the screen runs at least the pushes of its call's
// arguments and the CALL, and after a call with arguments the ADD SP: the
// set-up, a slider's move and its redraw, the focus moving, the confirm
// and Esc.
TYPED_TEST(CareerAttribute, EveryStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> choices;
        bool esc;
    };
    const Case cases[] = {
        {"confirmed at once", {4}, false},
        {"a slider, then Esc", {1}, true},
        {"the focus moved, then a slider and the confirm", {0, 0, 2, 4}, false},
        {"left by its widget", {5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Attributes<P> a(c.choices, c.esc);
        a.log_toolkit = true;
        a.values[1] = 100, a.values[2] = 90;
        a.at_frame[1] = [] { cpu_write_word(P::dgroup, P::ds::ui_last_focus, 2); };
        WATCH_SHARED(a.m, a.log, P::Rid, career_draw_bar_pair, "");
        WATCH_SHARED(a.m, a.log, P::Rid, career_compute_preview_table, "nnn");
        WATCH_SHARED(a.m, a.log, P::Rid, career_copy_record_fields, "");
        CallStretches stretches(a.log);
        ASSERT_TRUE(a.m.call(P::Rid::career_attribute_screen).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

}  // namespace
