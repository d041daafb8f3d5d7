// The Tandy program's career screens on its own card: the panel's bars and
// the gain bars in their colour words, the message boxes' places and sizes
// for narrow and wide texts, drawn through the Tandy renderer and checked
// pixel by pixel (also through the host's frame builder); and the entries
// the dispatcher alone reaches, each run on the frame its routine builds:
// the timed box's tail and the four inside the boxer editor's loop, each
// reached through the dispatcher at its runtime address.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/testing/call_log.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t BARS = 0x5A3C, GAINS = 0x7E18, PANEL = 0x1234, OUTLINE = 0x9ABC;
constexpr uint16_t TEXT = 0x4000;                     // the test's text
constexpr uint16_t CONTEXT_SEG = 0x6000, CONTEXT = 0x0100, BITMAP = 0x0200;  // a box's surface, faked

// The screen in mode 9, current for drawing.
struct Screen {
    M m;
    Screen() { prepare_screen(m); }
};

// A bar as the panel draws it: the value's half in the colour, the rest of
// the field (field pixels from x + 26) in colour 0.
void stat_bar(Picture& p, int value, int row, int x, uint16_t colour, int field) {
    const int half = value / 2, y = 166 + 8 * row;
    fill_word(p, x + 26, y, half, 5, colour);
    if (field > half) fill_word(p, x + 26 + half, y, field - half, 5, 0);
}

const uint16_t RATING_AT[4] = {32, 30, 31, 33};  // the bars' order in the profile

TEST(TandyCareerPanel, BarsOfBothSidesInTheColourWord) {
    Screen s;
    s.m.set_ds_word(ds::ui_caret_colour, BARS);
    const uint8_t ratings[2][4] = {{255, 0, 100, 33}, {1, 128, 254, 77}};
    Picture want = snapshot(SCREEN);
    for (uint16_t side = 0; side < 2; side++) {
        for (int k = 0; k < 4; k++)
            s.m.poke(Tandy::dgroup, uint16_t(ds::side_profile + 136 * side + RATING_AT[k]), {ratings[side][k]});
        ASSERT_TRUE(s.m.call(Rid::career_draw_boxer_panel, {side, uint16_t(1)}).returned);
        for (int k = 0; k < 4; k++) stat_bar(want, ratings[side][k], k, 160 * side, BARS, 128);
    }
    expect_picture(want, "both panels' bars");
    save_frame_png("career_panel_bars");
}

TEST(TandyCareerPanel, GainBarsFollowThePanelsBarsAndKeepTheGains) {
    Screen s;
    s.m.set_ds_word(ds::gain_bar_colour, GAINS);
    const uint8_t ratings[4] = {0, 255, 100, 200}, weights[4] = {255, 255, 0, 80};
    for (int k = 0; k < 4; k++) {
        s.m.poke(Tandy::dgroup, uint16_t(ds::side_profile + RATING_AT[k]), {ratings[k]});
        s.m.poke(Tandy::dgroup, uint16_t(ds::attribute_amounts + k), {weights[k]});
    }
    Picture want = snapshot(SCREEN);
    ASSERT_TRUE(s.m.call(Rid::career_draw_gain_bars).returned);
    const uint8_t gains[4] = {63, 0, 0, 4};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(s.m.byte(Tandy::dgroup, uint16_t(ds::attribute_gains + k)), gains[k]) << "bar " << k;
        const int half = ratings[k] >> 1;
        stat_bar(want, gains[k], k, half, GAINS, 128 - half - gains[k]);
    }
    // The first: 31 pixels from x 26, its field cleared from 57 up to 90.
    EXPECT_EQ(want.get(56, 166), word_pixel(GAINS, 56, 166));
    EXPECT_EQ(want.get(90, 166), 0);
    EXPECT_EQ(want.get(91, 166), snapshot(SCREEN).get(91, 166));
    expect_picture(want, "the gain bars");
    save_frame_png("career_gain_bars");
}

// The box's surface faked at 6000:0100, its bitmap at 6000:0200; the box
// drawn by the program's own fill and outline on the screen, the text
// printed, the toolkit answering the first button.
struct Boxes {
    Screen s;
    M& m = s.m;
    SharedCallLog log;
    Picture seen = snapshot(SCREEN);  // the screen while the box is up
    Boxes(uint16_t text_width) {
        m.set_ds_word(ds::colour_panel, PANEL);
        m.set_ds_word(ds::colour_frame, OUTLINE);
        m.set_ds_word(ds::notice_screen, 0x4100);
        m.poke_word(CONTEXT_SEG, CONTEXT, BITMAP);
        m.poke_word(CONTEXT_SEG, CONTEXT + 2, CONTEXT_SEG);
        for (Rid id : {Rid::surf_save_contexts, Rid::surf_restore_contexts, Rid::surf_select_screen,
                       Rid::ui_event_loop, Rid::ui_end_screen, Rid::input_key_down, Rid::gfx_draw_bitmap_tandy,
                       Rid::res_release})
            m.fake(id);
        m.fake(Rid::surf_text_width).action = [text_width] { cpu_regs.AX = text_width; };
        m.fake(Rid::surf_create_buffer_tandy).action = [] { cpu_regs.AX = CONTEXT, cpu_regs.DX = CONTEXT_SEG; };
        m.fake(Rid::ui_take_choice).action = [] { cpu_regs.AX = 1; };
        watch(m, log, Rid::gfx_draw_bitmap_variant_a_tandy, "fnn");
        watch(m, log, Rid::game_print_centered, "wnw");
        watch(m, log, Rid::ui_begin_screen, "wn", [this] { seen = snapshot(SCREEN); });
        watch(m, log, Rid::timer_wait_ticks, "d", [this] { seen = snapshot(SCREEN); });
    }
};

TEST(TandyCareerDialogs, BoxesForNarrowAndWideTextsOnTheScreen) {
    struct Case {
        Rid dialog;
        uint16_t text_width;
        int x, y, w, h, text_y;
    };
    const Case cases[] = {
        {Rid::career_notice_dialog, 100, 88, 150, 144, 45, 155},  // under 128 pixels: at least 128
        {Rid::career_notice_dialog, 200, 48, 150, 216, 45, 155},  // x rounded down to 8
        {Rid::career_timed_message_box, 100, 88, 180, 144, 15, 183},
        {Rid::career_timed_message_box, 200, 48, 180, 216, 15, 183},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.text_width) + " pixels at y " + std::to_string(c.y);
        Boxes b(c.text_width);
        Picture want = snapshot(SCREEN);
        ASSERT_TRUE(b.m.call(c.dialog, {TEXT}).returned) << what;
        fill_word(want, c.x, c.y, c.w, c.h, PANEL);
        fill_word(want, c.x, c.y, c.w, 1, OUTLINE);
        fill_word(want, c.x, c.y + c.h - 1, c.w, 1, OUTLINE);
        fill_word(want, c.x, c.y, 1, c.h, OUTLINE);
        fill_word(want, c.x + c.w - 1, c.y, 1, c.h, OUTLINE);
        EXPECT_EQ(first_difference(b.seen, want), -1) << what;
        const std::string keep = "gfx_draw_bitmap_variant_a(6000:0200," + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
        EXPECT_EQ(b.log.count(keep), 1u) << what;
        EXPECT_EQ(b.log.count("game_print_centered(4000," + std::to_string(c.text_y) + ",9ABC)"), 1u) << what;
        if (c.dialog == Rid::career_notice_dialog) {
            EXPECT_EQ(b.m.ds_word(0x4100 + 4), c.x) << what;
            EXPECT_EQ(b.m.ds_word(0x4100 + 8), c.x + c.w) << what;
        }
        if (c.text_width == 200 && c.dialog == Rid::career_timed_message_box) {
            expect_picture(b.seen, what);  // through the frame builder too
            save_frame_png("career_timed_box");
        }
    }
}

// The keyboard handler installed; the toolkit and the box faked. After the
// second pass of the event loop Esc goes into the machine's key ring and
// the machine's tick delivers it to the handler; the dialog reads it back
// through its own key test.
TEST(TandyCareerDialogs, EscThroughTheKeyRingGivesEachDialogsOutcome) {
    struct Case {
        Rid dialog;
        uint16_t result;  // 0xAAAA: none
    };
    const Case cases[] = {{Rid::career_question_dialog, 0},
                          {Rid::career_choice_dialog, 3},
                          {Rid::career_stop_fight_dialog, 1},
                          {Rid::career_notice_dialog, 0xAAAA}};
    for (const Case& c : cases) {
        M m;
        m.fake(Rid::sys_add_exit_handler);
        m.use_machine_ports();
        ASSERT_TRUE(m.call(Rid::input_install_keyboard).returned);
        ASSERT_TRUE(m.call(Rid::input_set_key_queue_size, {int16_t(16)}).returned);
        for (uint16_t at : {ds::question_screen, ds::choice_screen, ds::stop_fight_screen, ds::notice_screen})
            m.set_ds_word(at, 0x4100);
        for (Rid id : {Rid::surf_save_contexts, Rid::surf_restore_contexts, Rid::surf_select_screen,
                       Rid::surf_text_width, Rid::career_draw_message_frame, Rid::career_close_message_frame,
                       Rid::game_print_centered, Rid::ui_begin_screen, Rid::ui_end_screen})
            m.fake(id);
        m.fake(Rid::ui_take_choice).action = [] { cpu_regs.AX = 0; };
        int passes = 0;
        m.fake(Rid::ui_event_loop).action = [&passes] {
            if (++passes != 3) return;
            cpu_key_queue_push(0x01);
            for (int i = 0; i < 200 && cpu_key_ring_read != cpu_key_ring_write; i++) cpu_tick();
        };
        const std::string what = Tandy::addr[size_t(c.dialog)].name;
        cpu_regs.AX = 0xAAAA;
        CallResult r = m.call(c.dialog, {TEXT});
        ASSERT_TRUE(r.returned) << what;
        EXPECT_EQ(passes, 3) << what << ": ended on the pass Esc went down";
        EXPECT_EQ(m.byte(Tandy::dgroup, uint16_t(ds::key_table + 1)), 1) << what;
        if (c.result != 0xAAAA) {
            EXPECT_EQ(r.regs.AX, c.result) << what;
        }
    }
}

// ---- Entries on the frames their routines build.

constexpr uint16_t CAREER_CS = 0x0D3C;  // the career module's runtime code segment
uint16_t entry_ip;
bool dispatched;
void (*build_frame)();

// Stands in for the routine whose frame the entry continues: builds that
// frame as the routine's flow has it at the entry's address, then the
// dispatcher runs the entry at its runtime address; it leaves through the
// routine's own epilogue.
void stand_in() {
    build_frame();
    dispatched = kit_dispatch<Tandy>(CAREER_CS, entry_ip);
}

// The timed box's frame up to its text's print, the colour word pushed
// first; AX holds a y and BH a value the entry's bytes clear.
constexpr uint16_t TAIL_COLOUR = 0x0C0C, TAIL_Y = 171;
void timed_box_frame() {
    Routine::enter(0x44);
    Routine::push(TAIL_COLOUR);
    cpu_regs.AX = TAIL_Y;
    cpu_regs.BX = 0x5A34;
}

TEST(TandyCareerEntries, TheTimedBoxsTailPrintsAtAxWithTheStacksTopAndClosesTheBox) {
    M m;
    SharedCallLog log;
    for (Rid id : {Rid::game_print_centered, Rid::career_close_message_frame, Rid::surf_restore_contexts})
        watch(m, log, id, id == Rid::game_print_centered ? "wnw" : "w");
    watch(m, log, Rid::timer_wait_ticks, "d");
    entry_ip = Tandy::addr[size_t(Rid::career_timed_message_box_tail)].off;
    build_frame = timed_box_frame;
    m.install(Rid::career_timed_message_box, stand_in);
    CallResult r = m.call(Rid::career_timed_message_box, {TEXT});
    ASSERT_TRUE(r.returned) << "back through the box's own epilogue";
    EXPECT_TRUE(dispatched);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"game_print_centered(4000,171,0C0C)", "timer_wait_ticks(40)",
                                                   "career_close_message_frame(FEB6)", "surf_restore_contexts(FEBC)"}));
    EXPECT_EQ(r.regs.BX, 0x0034);
}

// The editor's frame: five words, then DI and SI; the running flag, the
// choice, and for the preview pose's entry widget 10's value on top.
uint16_t editor_running, editor_choice;
bool editor_pose;
constexpr uint16_t SAVED_DI = 0x2D2D, SAVED_SI = 0x5151, POSE_VALUE = 7, FLIP_VALUE = 9;
void editor_frame() {
    Routine::enter(10);
    cpu_regs.DI = SAVED_DI, cpu_regs.SI = SAVED_SI;
    Routine::push_regs(Reg::DI, Reg::SI);
    Routine::set_local(-2, editor_running);
    Routine::set_local(-8, editor_choice);
    Routine::set_local(-10, ds::side_profile);
    if (editor_pose) Routine::push(POSE_VALUE);
    cpu_regs.DI = 0, cpu_regs.SI = 0;
}

TEST(TandyCareerEntries, EachEditorEntryRunsTheLoopsRestOnTheScreensFrame) {
    struct Case {
        Rid entry;
        uint16_t running, choice;
        bool pose;
        uint16_t result;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> exit = {"ui_end_screen()"};
    auto with_exit = [&](std::vector<std::string> v) {
        v.insert(v.end(), exit.begin(), exit.end());
        return v;
    };
    const Case cases[] = {
        // A whole pass: Esc is down, the cancel ends the loop.
        {Rid::career_edit_frame_loop, 1, 0, false, 0,
         with_exit({"draw3d_screen_frame()", "ui_event_loop()", "ui_draw_edit_field()", "career_set_fight_factors()"})},
        // The panel, then the refresh of a height choice.
        {Rid::career_edit_redraw_panel, 0, 2, false, 0,
         with_exit({"career_draw_boxer_panel(0,0)", "scene_set_scale(0,16344,16950,16600)", "career_draw_boxer_panel(0,0)",
                    "career_set_fight_factors()"})},
        // The pose from the stack's top, widget 10 read again for the profile.
        {Rid::career_edit_flip_pose, 0, 10, true, 0,
         with_exit({"fight_preview_boxer_setup(0,7)", "career_draw_boxer_panel(0,0)", "career_set_fight_factors()"})},
        // The refresh after an accepted name: result 1.
        {Rid::career_edit_refresh, 0, 11, false, 1, with_exit({"career_set_fight_factors()"})},
    };
    for (const Case& c : cases) {
        M m;
        SharedCallLog log;
        m.poke(Tandy::dgroup, uint16_t(ds::side_profile + 25), {72, 90});
        m.set_ds_word(ds::draw3d_player_closeup, 1);
        for (Rid id : {Rid::draw3d_screen_frame, Rid::ui_event_loop, Rid::ui_draw_edit_field, Rid::ui_end_screen,
                       Rid::career_set_fight_factors})
            watch(m, log, id, "");
        watch(m, log, Rid::career_draw_boxer_panel, "nn");
        watch(m, log, Rid::scene_set_scale, "nnnn");
        watch(m, log, Rid::fight_preview_boxer_setup, "nn");
        m.fake(Rid::input_key_down).action = [] { cpu_regs.AX = 1; };
        m.fake(Rid::ui_get_widget_value).action = [] { cpu_regs.AX = FLIP_VALUE; };
        editor_running = c.running, editor_choice = c.choice, editor_pose = c.pose;
        entry_ip = Tandy::addr[size_t(c.entry)].off;
        build_frame = editor_frame;
        m.install(Rid::career_edit_boxer_screen, stand_in);
        const std::string what = Tandy::addr[size_t(c.entry)].name;
        CallResult r = m.call(Rid::career_edit_boxer_screen);
        ASSERT_TRUE(r.returned) << what;
        EXPECT_TRUE(dispatched) << what;
        EXPECT_EQ(log.lines, c.calls) << what;
        EXPECT_EQ(r.regs.AX, c.result) << what;
        EXPECT_EQ(r.regs.DI, SAVED_DI) << what;
        EXPECT_EQ(r.regs.SI, SAVED_SI) << what;
        EXPECT_EQ(m.ds_word(ds::draw3d_player_closeup), 0) << what;
        // Its own place reported once, the refresh once as the flow passes it.
        const auto reported = [&m](Rid id) { return std::count(m.traces.begin(), m.traces.end(), Here<Tandy>::id_of(id)); };
        EXPECT_EQ(reported(c.entry), 1) << what;
        EXPECT_EQ(reported(Rid::career_edit_refresh), 1) << what;
        if (c.pose) {
            EXPECT_EQ(m.ds_word(uint16_t(ds::side_profile + 76)), FLIP_VALUE) << "widget 10 read again";
        }
    }
}

}  // namespace JABWELL_TEST_ID
