// The boxer editor: its start values and widgets, attribute edits held in
// balance, the preview's proportions, model and camera flag, accepting
// with an empty or taken name, and Esc keeping the edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerEditor, Vga, Ega, Cga, Tandy);

// A word as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

// The toolkit and drawing faked. Each frame (one pass of the event loop)
// may change widget values before the frame's choice is taken from
// `choices`; once they are used up Esc goes down.
template <class P>
struct Editor {
    GameMachine<P> m;
    SharedCallLog log;
    std::map<uint16_t, uint16_t> values;
    std::map<int, std::function<void()>> at_frame;
    std::vector<uint16_t> choices;
    int frame = -1;
    bool esc = false;
    std::vector<uint16_t> camera;  // draw3d_player_closeup seen at each frame's draw
    std::vector<uint16_t> reads;   // the widgets read, in order
    bool log_toolkit = false;      // the frame's toolkit calls logged too, with their argument words
    explicit Editor(std::vector<uint16_t> c) : choices(std::move(c)) {
        m.poke(P::dgroup, P::ds::balance_order, {0, 1, 2});  // order entries: edited attribute first
        m.poke(P::dgroup, P::ds::balance_order + 3, {1, 0, 2});
        m.poke(P::dgroup, P::ds::balance_order + 6, {2, 0, 1});
        for (uint16_t i = 0; i < 102; i++)
            m.poke(P::dgroup, uint16_t(P::ds::fight_block_template + i), {uint8_t(0xC0 ^ i)});
        m.set_ds_word(P::ds::ui_caret_colour, 0x1234);
        m.set_ds_word(P::ds::preview_model_cache, 0x55);
        for (typename P::Rid id : {P::Rid::ui_mouse_hide, P::Rid::ui_mouse_show, P::Rid::surf_select_back_buffer,
                                   P::Rid::surf_free_back_buffer, P::Rid::show_reveal_screen, P::Rid::ui_end_screen,
                                   P::Rid::ui_draw_edit_field})
            watch(m, log, id, "");
        for (typename P::Rid id :
             {P::Rid::front_load_picture, P::Rid::front_free_picture_slot, P::Rid::front_release_picture_slot})
            watch(m, log, id, "n");
        for (typename P::Rid id :
             {P::Rid::gfx_draw_rle_bitmap_clipped, P::Rid::mod_flip_shape_horizontal, P::Rid::gfx_draw_bitmap})
            watch(m, log, id, "f");
        WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnn");
        WATCH_SHARED(m, log, P::Rid, gfx_set_text_colors, "wn");
        WATCH_SHARED(m, log, P::Rid, gfx_draw_text_alt, "wnn");
        WATCH_SHARED(m, log, P::Rid, scene_set_scale, "nnnn");
        WATCH_SHARED(m, log, P::Rid, scene_set_object_params, "nnn");
        WATCH_SHARED(m, log, P::Rid, scene_set_object_model, "nn");
        WATCH_SHARED(m, log, P::Rid, fight_preview_boxer_setup, "nn");
        WATCH_SHARED(m, log, P::Rid, ui_begin_screen, "wn");
        WATCH_SHARED(m, log, P::Rid, ui_set_widget_data_word8, "nn");
        WATCH_SHARED(m, log, P::Rid, ui_set_widget_min, "nn");
        WATCH_SHARED(m, log, P::Rid, ui_set_widget_max, "nn");
        WATCH_SHARED(m, log, P::Rid, ui_press_widget, "nn");
        WATCH_SHARED(m, log, P::Rid, career_draw_boxer_panel, "nn");
        WATCH_SHARED(m, log, P::Rid, career_notice_dialog, "w");
        WATCH_SHARED(m, log, P::Rid, career_name_in_use, "w");
        WATCH_SHARED(m, log, P::Rid, ui_copy_edit_text, "w", [] {
            cpu_write_byte(P::dgroup, P::ds::side_profile, 'K'), cpu_write_byte(P::dgroup, P::ds::side_profile + 1, 0);
        });
        WATCH_SHARED(m, log, P::Rid, draw3d_screen_frame, "", [this] {
            camera.push_back(cpu_read_word(P::dgroup, P::ds::draw3d_player_closeup));
        });
        m.fake(P::Rid::ui_event_loop).action = [this] {
            if (log_toolkit) log.lines.push_back("ui_event_loop()");
            frame++;
            if (at_frame.count(frame)) at_frame[frame]();
        };
        m.fake(P::Rid::input_key_down).action = [this] {
            if (log_toolkit) log.lines.push_back("input_key_down(1)");
            cpu_regs.AX = esc ? 1 : 0;
        };
        m.fake(P::Rid::ui_get_widget_value).action = [this] {
            const uint16_t w = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            if (log_toolkit) log.lines.push_back("ui_get_widget_value(" + std::to_string(w) + ")");
            reads.push_back(w);
            cpu_regs.AX = values[w];
        };
        m.fake(P::Rid::ui_take_choice).action = [this] {
            if (log_toolkit) log.lines.push_back("ui_take_choice()");
            cpu_regs.AX = 0;
            if (frame < int(choices.size())) cpu_regs.AX = choices[size_t(frame)];
            else esc = true;
        };
        // The widgets start where the screen puts them.
        values = {{2, 72}, {3, 150}, {4, 30}, {5, 30}, {6, 30}, {7, 0}, {8, 0}, {9, 0}, {10, 0}};
    }
    CallResult run() { return m.call(P::Rid::career_edit_boxer_screen); }
    std::vector<std::string> named(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind(name + "(", 0) == 0) out.push_back(l);
        return out;
    }
};

TYPED_TEST(CareerEditor, OpensWithTheNewBoxersStartValues) {
    using P = TypeParam;
    Editor<P> e({});
    for (uint16_t i = 0; i < 136; i++) e.m.poke(P::dgroup, uint16_t(P::ds::side_profile + i), {0xAA});
    CallResult r = e.run();
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0) << "Esc";
    std::vector<uint8_t> want = {0, 72, 90, 0, 0, 51, 60, 60, 60, 60};
    EXPECT_EQ(e.m.byte(P::dgroup, P::ds::side_profile), 0);
    for (uint16_t i = 1; i < 10; i++)
        EXPECT_EQ(e.m.byte(P::dgroup, uint16_t(P::ds::side_profile + 24 + i)), want[i]) << "+" << 24 + i;
    for (uint16_t i = 0; i < 102; i++) {
        if (i == 14 || i == 15 || i == 16 || i == 17 || i == 20 || i == 21) continue;  // the factor words
        ASSERT_EQ(e.m.byte(P::dgroup, uint16_t(P::ds::side_profile + 34 + i)), 0xC0 ^ i) << "block byte " << i;
    }
    EXPECT_EQ(e.named("ui_press_widget"),
              (std::vector<std::string>{"ui_press_widget(2,72)", "ui_press_widget(3,150)", "ui_press_widget(4,30)",
                                        "ui_press_widget(5,30)", "ui_press_widget(6,30)", "ui_press_widget(7,0)",
                                        "ui_press_widget(8,0)", "ui_press_widget(9,0)"}));
    EXPECT_EQ(e.named("ui_set_widget_data_word8").size(), 3u);
    EXPECT_EQ(e.log.count("ui_set_widget_min(2,60)") + e.log.count("ui_set_widget_max(2,78)") +
                  e.log.count("ui_set_widget_min(3,135)") + e.log.count("ui_set_widget_max(3,250)"),
              4u);
    EXPECT_EQ(e.named("scene_set_scale"), (std::vector<std::string>{"scene_set_scale(0,16344,16950,16600)"}));
    EXPECT_EQ(e.named("scene_set_object_params"), (std::vector<std::string>{"scene_set_object_params(0,0,0)"}));
    EXPECT_EQ(e.named("scene_set_object_model"), (std::vector<std::string>{"scene_set_object_model(0,0)"}));
    // The start leaves the model word as it was (the MCGA/VGA text alone sets
    // it and its side to 0 here; the reading of the other three holds for
    // all four) and takes the labels' whole colour word (the MCGA/VGA text
    // alone gives its low byte).
    EXPECT_EQ(e.m.ds_word(P::ds::preview_model_cache), 0x55);
    EXPECT_EQ(e.log.count("career_draw_boxer_panel(0,0)"), 1u);
    EXPECT_EQ(e.log.count("ui_begin_screen(" + hex4(P::ds::editor_screen) + ",1)"), 1u);
    EXPECT_EQ(e.named("gfx_draw_text_alt").front(), "gfx_draw_text_alt(" + hex4(P::ds::editor_labels) + ",142,32)");
    EXPECT_EQ(e.named("gfx_draw_text_alt").back(),
              "gfx_draw_text_alt(" + hex4(P::ds::editor_labels + 0x34) + ",170,155)");
    EXPECT_EQ(e.log.count("gfx_set_text_colors(1234,0)"), 1u) << "the whole colour word";
    EXPECT_EQ(e.log.count("gfx_fill_rect(7,6,90,124,0)"), 1u);
    EXPECT_EQ(e.m.ds_word(P::ds::side_profile + 0x30), 21300 - 38 * 60) << "factors set when Esc is handled";
    EXPECT_EQ(e.m.ds_word(P::ds::draw3d_player_closeup), 0);
}

TYPED_TEST(CareerEditor, AcceptingNeedsANameThatIsFree) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> choices;
        uint16_t taken;
        uint16_t result;
        size_t notices, reopened, checks;
    };
    const Case cases[] = {
        {"an empty name: the notice, the screen again", {11}, 0, 0, 1, 2, 0},
        {"a name in use: the screen again", {1, 11}, 1, 0, 0, 2, 1},
        {"a free name", {1, 11}, 0, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Editor<P> e(c.choices);
        e.log.answers["career_name_in_use"] = {c.taken};
        EntryCharge charge;
        CallResult r = e.run();
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.result);
        // The way out: the result, then POP SI; POP DI; MOV SP,BP; POP BP; RETF.
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.charges().back(), 5u);
        EXPECT_EQ(e.log.count("career_notice_dialog(" + hex4(P::ds::empty_name_notice) + ")"), c.notices);
        EXPECT_EQ(e.log.count("ui_begin_screen(" + hex4(P::ds::editor_screen) + ",1)"), c.reopened);
        EXPECT_EQ(e.log.count("career_name_in_use(" + hex4(P::ds::side_profile) + ")"), c.checks);
        EXPECT_EQ(e.m.ds_text(P::ds::side_profile), c.choices.size() > 1 ? "K" : "");
    }
}

// Every way to a pass jumps to the pass's head (1519:2FC2), a poll: the
// running test the opening comes to, a frame without a choice, the running
// test after a handled one. The test that finds the flag clear falls
// through to the way out without one.
TYPED_TEST(CareerEditor, EachNextPassPollsAtThePassesHead) {
    struct Case {
        std::vector<uint16_t> choices;  // then Esc: one more pass without a choice, then the way out
        size_t back_edges;
    };
    for (const Case& c : {Case{{}, 2}, Case{{0, 0, 0}, 5}, Case{{2}, 3}, Case{{4, 0}, 4}}) {
        Editor<TypeParam> e(c.choices);
        std::vector<uint16_t> targets;
        {
            PollTrail trail(e.m.traces);
            ASSERT_TRUE(e.run().returned);
            for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
        }
        EXPECT_EQ(targets, std::vector<uint16_t>(c.back_edges, 0x2FC2)) << c.choices.size();
    }
}

TYPED_TEST(CareerEditor, AttributeEditsAreBalancedAndShownHalved) {
    using P = TypeParam;
    Editor<P> e({0, 4});
    e.at_frame[1] = [&] { e.values[4] = 45; };
    ASSERT_TRUE(e.run().returned);
    EXPECT_EQ(e.m.byte(P::dgroup, P::ds::side_profile + 32), 90);
    EXPECT_EQ(e.m.byte(P::dgroup, P::ds::side_profile + 30), 45);
    EXPECT_EQ(e.m.byte(P::dgroup, P::ds::side_profile + 31), 45);
    auto presses = e.named("ui_press_widget");
    EXPECT_EQ(std::vector<std::string>(presses.end() - 3, presses.end()),
              (std::vector<std::string>{"ui_press_widget(4,45)", "ui_press_widget(5,22)", "ui_press_widget(6,22)"}));
    EXPECT_EQ(e.log.count("career_draw_boxer_panel(0,1)"), 1u);
    EXPECT_EQ(e.m.ds_word(P::ds::side_profile + 0x30), 21300 - 38 * 90);
}

TYPED_TEST(CareerEditor, WeightAndModelReachTheProfileAndThePreview) {
    using P = TypeParam;
    Editor<P> e({0, 3, 0, 0, 7, 0, 7});
    e.at_frame[1] = [&] { e.values[3] = 250; };
    e.at_frame[2] = [&] { e.values[7] = 9; };    // reaches +27 in this frame
    e.at_frame[5] = [&] { e.values[7] = 20; };   // 16 or more: the preview keeps its model
    ASSERT_TRUE(e.run().returned);
    EXPECT_EQ(e.m.byte(P::dgroup, P::ds::side_profile + 26), 190);
    EXPECT_EQ(e.named("scene_set_scale").back(), "scene_set_scale(0,16344,28250,16600)");
    EXPECT_EQ(e.named("scene_set_object_model"),
              (std::vector<std::string>{"scene_set_object_model(0,0)", "scene_set_object_model(0,9)"}));
    EXPECT_EQ(e.m.byte(P::dgroup, P::ds::side_profile + 27), 20);
    EXPECT_EQ(e.m.ds_word(P::ds::preview_model_cache), 9);
}

// A new model is stored as the preview's before the model is set and once
// more after it: the second store finds the number already there.
TYPED_TEST(CareerEditor, TheModelChoiceStoresThePreviewModelAgainAfterSettingIt) {
    using P = TypeParam;
    Editor<P> e({0, 0, 0, 0, 7});
    e.at_frame[2] = [&] { e.values[7] = 9; };
    const uint32_t at = uint32_t(P::dgroup) * 16 + P::ds::preview_model_cache;
    const std::vector<uint16_t> seen = words_seen_at_writes(at, at, [&] { EXPECT_TRUE(e.run().returned); });
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 9), 1) << "the store after scene_set_object_model";
    EXPECT_EQ(e.m.ds_word(P::ds::preview_model_cache), 9);
}

TYPED_TEST(CareerEditor, TheCameraFlagFollowsTheModelWidgetsFocus) {
    using P = TypeParam;
    Editor<P> e({0, 0, 0});
    e.at_frame[1] = [&] { cpu_write_word(P::dgroup, P::ds::ui_last_focus, 7); };
    e.at_frame[2] = [&] { cpu_write_word(P::dgroup, P::ds::ui_last_focus, 3); };
    ASSERT_TRUE(e.run().returned);
    // The flag is set after the frame is drawn: seen by the next frame.
    EXPECT_EQ(std::vector<uint16_t>(e.camera.begin(), e.camera.begin() + 4), (std::vector<uint16_t>{0, 0, 1, 0}));
}

TYPED_TEST(CareerEditor, FlipAndColoursGoToThePreview) {
    using P = TypeParam;
    Editor<P> e({0, 8, 10, 0});
    e.at_frame[0] = [&] { e.values[8] = 3, e.values[9] = 5; };  // reaches +28 at once, the preview on choice 8
    e.at_frame[2] = [&] { e.values[10] = 1; };
    ASSERT_TRUE(e.run().returned);
    EXPECT_EQ(e.m.byte(P::dgroup, P::ds::side_profile + 28), 29);
    EXPECT_EQ(e.named("scene_set_object_params"),
              (std::vector<std::string>{"scene_set_object_params(0,0,0)", "scene_set_object_params(0,3,5)"}));
    EXPECT_EQ(e.named("fight_preview_boxer_setup"), (std::vector<std::string>{"fight_preview_boxer_setup(0,1)"}));
    EXPECT_EQ(e.m.ds_word(P::ds::side_profile + 76), 1);
}

// Choice 10 pushes widget 10's value and then only the 0: the pose's call
// takes that word as its second argument where it was pushed, just under
// the loop's two saved registers (BP-14), and both words go after it.
TYPED_TEST(CareerEditor, ThePoseCallTakesTheWidgetsWordWhereItWasPushed) {
    using P = TypeParam;
    constexpr uint16_t BP = 0xFEFA;  // the frame of a call without arguments
    Editor<P> e({10});
    e.values[10] = 1;
    Fake& pose = e.m.fake(P::Rid::fight_preview_boxer_setup);
    ASSERT_TRUE(e.run().returned);
    ASSERT_EQ(pose.count(), 1u);
    EXPECT_EQ(pose.calls[0].regs.SP, uint16_t(BP - 14 - 2 - 2 - 4)) << "the value, the 0, CS and the return";
    EXPECT_EQ(pose.arg(0, 0), 0);
    EXPECT_EQ(pose.arg(0, 1), 1);
}

// Each frame reads the model widget, then the second colour widget (9)
// before the first (8), then takes the choice.
TYPED_TEST(CareerEditor, AFrameReadsTheColourWidgetsNineThenEight) {
    using P = TypeParam;
    Editor<P> e({0});
    e.at_frame[0] = [&e] { e.reads.clear(); };
    ASSERT_TRUE(e.run().returned);
    ASSERT_GE(e.reads.size(), 3u);
    EXPECT_EQ(std::vector<uint16_t>(e.reads.begin(), e.reads.begin() + 3), (std::vector<uint16_t>{7, 9, 8}));
}


// The editor sets its frame's running flag, then the profile's offset, then
// the choice.
TYPED_TEST(CareerEditor, TheFrameIsSetRunningProfileChoice) {
    using P = TypeParam;
    constexpr uint16_t BP = 0xFEFA;  // the frame of a call without arguments
    const uint32_t ss = uint32_t(P::dgroup) * 16;
    Editor<P> e({});
    e.m.poke_word(P::dgroup, uint16_t(BP - 10), 0xEEEE), e.m.poke_word(P::dgroup, uint16_t(BP - 8), 0xEEEE);
    // The profile's word when the choice is first written.
    const std::vector<uint16_t> seen =
        words_seen_at_writes(ss + BP - 8, ss + BP - 10, [&] { ASSERT_TRUE(e.run().returned); });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), P::ds::side_profile);
}

// The frame's work word holds 227 x height after a height change and widget
// 7's value after its choice; the seen word the last value polled.
TYPED_TEST(CareerEditor, TheFrameKeepsTheWorkAndPolledWords) {
    using P = TypeParam;
    constexpr uint16_t BP = 0xFEFA;  // the frame of a call without arguments
    struct Case {
        std::vector<uint16_t> choices;
        std::map<uint16_t, uint16_t> values;
        uint16_t work, seen;
    };
    const Case cases[] = {
        {{0, 2}, {{2, 70}, {8, 1}, {9, 2}}, uint16_t(227 * 70), 10},  // widget 8 x 8 + widget 9
        {{7}, {{7, 0x0100}}, 0x0100, 0},  // the model's byte is 0 as before: the pass goes on to 8 and 9
    };
    for (const Case& c : cases) {
        Editor<P> e(c.choices);
        for (auto [w, v] : c.values) e.values[w] = v;
        e.m.poke_word(P::dgroup, uint16_t(BP - 4), 0xEEEE), e.m.poke_word(P::dgroup, uint16_t(BP - 6), 0xEEEE);
        ASSERT_TRUE(e.run().returned);
        EXPECT_EQ(cpu_read_word(cpu_regs.SS, uint16_t(BP - 4)), c.work);
        EXPECT_EQ(cpu_read_word(cpu_regs.SS, uint16_t(BP - 6)), c.seen);
    }
}

// The four entries inside the loop, each run on the frame the editor
// builds: the flow passes the other three points as often as the loop comes
// to them, but an entry's own point is reported once, on entry, however
// often its loop comes back to it. Choices 1 and 10 pass the panel redraw,
// 10 the pose, every handled choice the refresh; six frames in all.
template <class P>
struct InnerEntry {
    static inline typename P::Rid entry;
    static inline uint16_t running, choice;  // the frame's words as the loop finds them
    static inline uint32_t choice_at;         // the choice word's linear address, once the frame is made
    static void editor_frame() {  // the stand-in for the editor up to its loop
        Routine::enter(10);
        choice_at = uint32_t(cpu_regs.SS) * 16 + uint16_t(cpu_regs.BP - 8);
        Routine::push_regs(Reg::DI, Reg::SI);
        Routine::set_local(-2, running);
        Routine::set_local(-8, choice);
        Routine::set_local(-10, P::ds::side_profile);
        if (entry == P::Rid::career_edit_flip_pose) Routine::push(0);
        P::fn[size_t(entry)]();
    }
};

TYPED_TEST(CareerEditor, AnInnerEntryReportsItsOwnPointOnceOnEntry) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid entry;
        long loop_top, panel, pose, refresh;
    };
    const Case cases[] = {
        {Rid::career_edit_frame_loop, 1, 4, 2, 5},
        {Rid::career_edit_redraw_panel, 6, 1, 2, 6},
        {Rid::career_edit_flip_pose, 6, 5, 1, 6},
        {Rid::career_edit_refresh, 6, 4, 2, 1},
    };
    for (const Case& c : cases) {
        const std::string what = P::addr[size_t(c.entry)].name;
        Editor<P> e({1, 10, 1, 10});
        InnerEntry<P>::entry = c.entry, InnerEntry<P>::running = 1, InnerEntry<P>::choice = 1;
        e.m.install(Rid::career_edit_boxer_screen, InnerEntry<P>::editor_frame);
        e.m.traces.clear();
        ASSERT_TRUE(e.run().returned) << what;
        EXPECT_EQ(e.frame, 5) << what;
        const auto reported = [&e](Rid id) {
            return long(std::count(e.m.traces.begin(), e.m.traces.end(), Here<P>::id_of(id)));
        };
        EXPECT_EQ(reported(Rid::career_edit_frame_loop), c.loop_top) << what;
        EXPECT_EQ(reported(Rid::career_edit_redraw_panel), c.panel) << what;
        EXPECT_EQ(reported(Rid::career_edit_flip_pose), c.pose) << what;
        EXPECT_EQ(reported(Rid::career_edit_refresh), c.refresh) << what;
    }
}

// The running flag is tested after a handled choice's refresh only: the
// pass entry on a frame whose flag is already 0 runs passes until a choice
// is handled, the refresh entry ends at once.
TYPED_TEST(CareerEditor, OnlyTheRefreshTestsTheRunningFlag) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid entry;
        int last_frame;
    };
    const Case cases[] = {{Rid::career_edit_frame_loop, 1}, {Rid::career_edit_refresh, -1}};
    for (const Case& c : cases) {
        const std::string what = P::addr[size_t(c.entry)].name;
        Editor<P> e({0, 5});
        InnerEntry<P>::entry = c.entry, InnerEntry<P>::running = 0, InnerEntry<P>::choice = 0;
        e.m.install(Rid::career_edit_boxer_screen, InnerEntry<P>::editor_frame);
        ASSERT_TRUE(e.run().returned) << what;
        EXPECT_EQ(e.frame, c.last_frame) << what;
        EXPECT_EQ(e.named("draw3d_screen_frame").size(), size_t(c.last_frame + 1)) << what;
    }
}

// The refresh loads the choice once for the presses' test, then compares
// the word in the frame with 2 and with 3 (the second only when it is not
// 2); the way out compares it with 11 once more.
TYPED_TEST(CareerEditor, TheRefreshComparesTheChoiceInTheFrameForTheScale) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t choice;
        size_t reads;
    };
    const Case cases[] = {{2, 3}, {3, 4}, {5, 4}, {12, 4}};
    for (const Case& c : cases) {
        Editor<P> e({});
        InnerEntry<P>::entry = Rid::career_edit_refresh, InnerEntry<P>::running = 0, InnerEntry<P>::choice = c.choice;
        e.m.install(Rid::career_edit_boxer_screen, InnerEntry<P>::editor_frame);
        ReadLog log;
        ASSERT_TRUE(e.run().returned) << c.choice;
        const std::vector<ReadSeen> reads = log.within(InnerEntry<P>::choice_at, InnerEntry<P>::choice_at + 1);
        EXPECT_EQ(reads.size(), c.reads) << c.choice;
        for (const ReadSeen& r : reads) EXPECT_EQ(r.width, 2) << c.choice;
    }
}

// The entries that run on into the refresh come to the running test: a flag
// already clear falls through to the way out with no poll, a set one jumps
// back to the pass's head. The pose's entry polls at the panel redraw
// (1519:3083) it jumps back to.
TYPED_TEST(CareerEditor, TheRunningTestAfterTheRefreshPollsOnlyOnItsWayBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid entry : {Rid::career_edit_redraw_panel, Rid::career_edit_flip_pose, Rid::career_edit_refresh}) {
        for (uint16_t running : {0, 1}) {
            const std::string what = std::string(P::addr[size_t(entry)].name) + " running " + std::to_string(running);
            Editor<P> e({});  // a pass without a choice, then Esc
            InnerEntry<P>::entry = entry, InnerEntry<P>::running = running, InnerEntry<P>::choice = 0;
            e.m.install(Rid::career_edit_boxer_screen, InnerEntry<P>::editor_frame);
            std::vector<uint16_t> targets;
            {
                PollTrail trail(e.m.traces);
                ASSERT_TRUE(e.run().returned) << what;
                for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
            }
            EXPECT_EQ(e.frame, running ? 1 : -1) << what;
            // The pose's entry jumps back to the panel redraw first.
            std::vector<uint16_t> want(running ? 2 : 0, 0x2FC2);
            if (entry == Rid::career_edit_flip_pose) want.insert(want.begin(), 0x3083);
            EXPECT_EQ(targets, want) << what;
        }
    }
}

// Every straight stretch of the screen charges something, from its set-up
// to Esc.
TYPED_TEST(CareerEditor, EveryStretchIsCharged) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Editor<P> e({});
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(e.run().returned);
    clock.expect_every_stretch_charged(start);
}

// The opening's first run: the frame with DI and SI saved below its five
// words, the running flag, the profile's address and the choice stored,
// and the mouse's call.
TYPED_TEST(CareerEditor, TheFirstRunTakesTheFrameAndItsWords) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Editor<P> e({});
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(e.run().returned);
    const auto& st = call_clock::state();
    ASSERT_FALSE(st.lines.empty());
    EXPECT_EQ(st.lines.front(), P::addr[size_t(P::Rid::ui_mouse_hide)].name);
    EXPECT_EQ(st.at.front() - start, 5u + 3u + 1u);
}

// Each stretch of the screen, its frames and every choice's handling runs
// at least the pushes of its call's arguments and the CALL, and after a
// call with arguments the ADD SP: the opening, frames that take no choice,
// change the model or the colours, each choice (an empty name and a taken
// one on accepting), and Esc.
TYPED_TEST(CareerEditor, EveryStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> choices;
        uint16_t in_use;   // career_name_in_use's answer
        bool name;         // a name typed before accepting
        std::map<int, std::map<uint16_t, uint16_t>> set;  // widget values set at a frame
    };
    const Case cases[] = {
        {"Esc at once", {}, 0, false, {}},
        {"the name, height, weight", {1, 2, 3}, 0, false, {}},
        {"the attributes", {4, 5, 6}, 0, false, {}},
        {"the model and colours", {7, 8, 9, 0, 0}, 0, false, {{3, {{7, 3}}}, {4, {{8, 2}, {9, 1}}}}},
        {"a model out of range", {7}, 0, false, {{0, {{7, 20}}}}},
        {"the flip, an unknown choice", {10, 13}, 0, false, {{0, {{10, 1}}}}},
        {"accepting an empty name", {11}, 0, false, {}},
        {"accepting a taken name", {1, 11}, 1, true, {}},
        {"accepting a free name", {1, 11}, 0, true, {}},
        {"cancelling", {12}, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Editor<P> e(c.choices);
        e.log_toolkit = true;
        WATCH_SHARED(e.m, e.log, P::Rid, career_balance_attributes, "nnn");
        WATCH_SHARED(e.m, e.log, P::Rid, career_set_fight_factors, "");
        e.log.answers["career_name_in_use"] = {c.in_use};
        for (const auto& [frame, values] : c.set)
            e.at_frame[frame] = [&e, values = values] {
                for (auto [w, v] : values) e.values[w] = v;
            };
        CallStretches stretches(e.log);
        ASSERT_TRUE(e.run().returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

// The way out after ui_end_screen: AX set from the choice (XOR AX,AX, the
// compare with 11 and its jump, and INC AX when accepted), then POP SI,
// POP DI, MOV SP,BP, POP BP and RETF.
TYPED_TEST(CareerEditor, ExitSetsTheResultInItsOwnInstructions) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> choices;
        uint16_t ax;
        uint64_t charge;
    };
    const Case cases[] = {
        {"Esc", {}, 0, 3 + 5},
        {"cancelling", {12}, 0, 3 + 5},
        {"accepting a free name", {1, 11}, 1, 4 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Editor<P> e(c.choices);
        e.log.answers["career_name_in_use"] = {0};
        uint64_t ended = 0;
        Fake& end = e.m.fake(P::Rid::ui_end_screen);
        end.action = [&ended, before = end.action] {
            if (before) before();
            ended = cpu_cycles;
        };
        CallResult r = e.run();
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        ASSERT_NE(ended, 0u);
        EXPECT_EQ(cpu_cycles - ended, c.charge);
    }
}

// The clock's move from a call of `from` to the call after it, which must
// be `to`: the stretch between them (the stand-ins charge nothing).
inline uint64_t stretch_between(const std::string& from, const std::string& to, size_t nth = 0) {
    const auto& st = call_clock::state();
    for (size_t i = 0; i + 1 < st.lines.size(); i++)
        if (st.lines[i] == from && st.lines[i + 1] == to && nth-- == 0) return st.at[i + 1] - st.at[i];
    ADD_FAILURE() << from << " then " << to << " not seen";
    return 0;
}

// Stretches whose steps need more than a plain call's pushes: widget 8's
// press, the byte shifted by CL (MOV AL, MOV AH, MOV CL, SHR, PUSH) after the
// model's ADD SP; choice 10's second read: ADD SP, the word's store, the JMP back to
// the redraw, the panel's two pushed constants, PUSH CS, CALL.
TYPED_TEST(CareerEditor, StretchesAroundThePressesAndThePanelChargeTheirSteps) {
    using P = TypeParam;
    const std::string press = P::addr[size_t(P::Rid::ui_press_widget)].name;
    const std::string panel = P::addr[size_t(P::Rid::career_draw_boxer_panel)].name;
    const std::string value = P::addr[size_t(P::Rid::ui_get_widget_value)].name;
    struct Case {
        const char* why;
        std::vector<uint16_t> choices;
        std::string from, to;
        size_t nth;
        uint64_t least;
    };
    const Case cases[] = {
        {"the press of widget 8", {}, press, press, 5, 9},
        {"the pose's panel", {10}, value, panel, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto before = call_clock::CallClock<P>::table();
        Editor<P> e(c.choices);
        call_clock::CallClock<P> clock(before);
        ASSERT_TRUE(e.run().returned);
        EXPECT_GE(stretch_between(c.from, c.to, c.nth), c.least);
    }
}

// Choice 10 jumps back from its second read of widget 10 to the panel
// redraw at 1519:3083, a poll; choice 1's copy runs on into it.
TYPED_TEST(CareerEditor, ThePoseJumpsBackToThePanelRedraw) {
    for (uint16_t choice : {1, 10}) {
        Editor<TypeParam> e({choice});
        std::vector<uint16_t> targets;
        {
            PollTrail trail(e.m.traces);
            ASSERT_TRUE(e.run().returned);
            for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
        }
        EXPECT_EQ(std::count(targets.begin(), targets.end(), uint16_t(0x3083)), choice == 10 ? 1 : 0) << choice;
    }
}

}  // namespace
