// The in-fight menu's entries with the toolkit, the panels and the dialogs
// faked: what each choice runs and redraws, who wins a stopped bout, and
// which entries are usable.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;
using Lines = std::vector<std::string>;
// Offsets in the data segment, read and written through ds_word and set_ds_word. SELECTORS is the
// first of two adjacent words, one per boxer; the second is at SELECTORS + 2.
constexpr uint16_t MULTI = 0xCF48, ROUND = 0x9302, CAMERA = 0xBD08, RESULT = 0xB0D0, WINNER = 0xD208,
                   SELECTORS = 0x08D6;

struct Menu {
    M m;
    CallLog log;
    // Round 2 and camera 3 leave every entry usable, which is why REDRAW expects a 0 for each
    // widget. RESULT and WINNER start with marker values, so a test can tell a word the menu left
    // alone from one it wrote.
    Menu() {
        m.set_ds_word(ROUND, 2);
        m.set_ds_word(CAMERA, 3);
        m.set_ds_word(RESULT, 0xFFFF);
        m.set_ds_word(WINNER, 0x7777);
        // A far pointer with the offset in the low word: 20000040h is logged as 2000:0040 when the
        // panel bitmap is drawn again.
        m.set_ds_dword(0xC774, 0x20000040);
        // bout_enable_menu_entries is not among the fakes, so its real code runs and shows up in
        // the log as ui_enable_widget calls.
        for (Rid id : {Rid::ui_take_choice, Rid::ui_end_screen, Rid::bout_draw_button_row, Rid::career_stop_fight_dialog,
                       Rid::bout_camera_options_panel, Rid::bout_replay_panel, Rid::bout_panel_camera_views,
                       Rid::bout_panel_scene, Rid::bout_panel_settings})
            watch(m, log, id, "");
        watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
        watch(m, log, Rid::bout_statistics_panel, "n");
        watch(m, log, Rid::career_question_dialog, "w");
        watch(m, log, Rid::ui_begin_screen, "wn");
        watch(m, log, Rid::ui_enable_widget, "nn");
        watch(m, log, Rid::bout_draw_panel_numbers, "nnn");
    }
    // Queues one answer for the toolkit, runs the menu once and hands back AX, in which the menu
    // returns the choice it acted on.
    uint16_t run(uint16_t choice) {
        log.answers["ui_take_choice"] = {choice};
        CallResult r = m.call(Rid::bout_in_fight_menu);
        EXPECT_TRUE(r.returned);
        return r.regs.AX;
    }
};

// What follows a panel's return, in this exact order. The widget values hold for the state Menu
// sets up; another round or camera would change those of widgets 3 and 2.
const Lines REDRAW = {"bout_draw_bottom_panel()",    "gfx_draw_bitmap_fast(2000:0040)", "ui_begin_screen(10DC,0)",
                      "ui_enable_widget(4,0)",     "ui_enable_widget(5,0)",           "ui_enable_widget(6,0)",
                      "ui_enable_widget(3,0)",     "ui_enable_widget(2,0)",           "bout_draw_panel_numbers(5,165,1)"};

// Choices 2 to 5 and 7 close the menu's screen, run their panel and redraw. Choice 6 only opens
// the statistics panel with argument 1. Values without an entry (0, 8, 1234h) run nothing, yet are
// still returned unchanged.
TEST(InFightMenu, EachChoiceRunsItsEntry) {
    struct Case {
        uint16_t choice;
        Lines runs;  // after ui_take_choice
    };
    auto panel = [](const std::string& name) {
        Lines l{"ui_end_screen()", name + "()"};
        l.insert(l.end(), REDRAW.begin(), REDRAW.end());
        return l;
    };
    const Case cases[] = {
        {0, {}},
        {2, panel("bout_camera_options_panel")},
        {3, panel("bout_replay_panel")},
        {4, panel("bout_panel_camera_views")},
        {5, panel("bout_panel_scene")},
        {6, {"bout_statistics_panel(1)"}},
        {7, panel("bout_panel_settings")},
        {8, {}},
        {0x1234, {}},
    };
    for (const Case& c : cases) {
        // A new machine and log for each case, so no state or logged call carries over.
        Menu w;
        EXPECT_EQ(w.run(c.choice), c.choice);
        Lines want{"ui_take_choice()"};
        want.insert(want.end(), c.runs.begin(), c.runs.end());
        EXPECT_EQ(w.log.lines, want) << c.choice;
        // None of these entries ends the bout, so the marker must survive.
        EXPECT_EQ(w.m.ds_word(RESULT), 0xFFFF);
    }
}

// Who wins a stopped bout: the computer's boxer when only one is
// computer-driven, else the first dialog (its first button: boxer 1).
TEST(InFightMenu, StopEntryDecidesTheWinner) {
    // A selector of 5 marks the computer's boxer. With {1, 5} only the second is computer-driven,
    // so boxer 1 wins unasked. With {5, 5} or {0, 1} the dialog decides, and its answer is the
    // reverse of the winner's index: 0 gives winner 1, and 1 gives winner 0.
    struct Case {
        uint16_t sel0, sel1;
        uint16_t dialog;  // 0xFFFF: not asked
        uint16_t winner;
    };
    const Case cases[] = {{5, 0, 0xFFFF, 0}, {1, 5, 0xFFFF, 1}, {0, 1, 0, 1}, {0, 1, 1, 0}, {5, 5, 0, 1}, {5, 5, 1, 0}};
    for (const Case& c : cases) {
        Menu w;
        w.m.set_ds_word(SELECTORS, c.sel0), w.m.set_ds_word(SELECTORS + 2, c.sel1);
        if (c.dialog != 0xFFFF) w.log.answers["career_stop_fight_dialog"] = {c.dialog};
        // The stop must also be confirmed, or neither the result nor the case's winner could be
        // checked.
        w.log.answers["career_question_dialog"] = {1};
        EXPECT_EQ(w.run(1), 1);
        EXPECT_EQ(w.log.count("career_stop_fight_dialog()"), c.dialog == 0xFFFF ? 0u : 1u) << c.sel0 << c.sel1;
        EXPECT_EQ(w.m.ds_word(WINNER), c.winner) << c.sel0 << c.sel1 << " " << c.dialog;
        EXPECT_EQ(w.m.ds_word(RESULT), 7);
    }
}

// A confirmed stop before the first round counts one round; a refused one
// begins the menu again (the grid's screen while it is on) and leaves the
// result alone.
TEST(InFightMenu, StopQuestionConfirmedOrRefused) {
    {
        Menu w;
        // Round 0 stands for a bout not yet begun; the confirmed stop raises it to 1.
        w.m.set_ds_word(ROUND, 0);
        w.log.answers["career_question_dialog"] = {1};
        EXPECT_EQ(w.run(1), 1);
        EXPECT_EQ(w.m.ds_word(ROUND), 1);
        EXPECT_EQ(w.m.ds_word(RESULT), 7);
        // The question is the last call: after a confirmed stop nothing is redrawn.
        EXPECT_EQ(w.log.lines.back(), "career_question_dialog(08E6)");
    }
    {
        Menu w;
        w.m.set_ds_word(MULTI, 1);
        w.m.set_ds_word(ROUND, 0);
        // Round 0 and camera 17 would disable widgets 3 and 2 by themselves; widgets 4, 5 and 6
        // are disabled here because MULTI is set.
        w.m.set_ds_word(CAMERA, 17);
        EXPECT_EQ(w.run(1), 1);
        EXPECT_EQ(w.m.ds_word(RESULT), 0xFFFF);
        EXPECT_EQ(w.m.ds_word(ROUND), 0);
        EXPECT_EQ(w.log.lines,
                  (Lines{"ui_take_choice()", "ui_end_screen()", "career_stop_fight_dialog()",
                         "career_question_dialog(08E6)", "ui_begin_screen(1166,0)", "ui_enable_widget(4,1)",
                         "ui_enable_widget(5,1)", "ui_enable_widget(6,1)", "ui_enable_widget(3,1)",
                         "ui_enable_widget(2,1)"}));
    }
}

TEST(InFightMenu, EntriesUsableByCameraAndRound) {
    struct Case {
        uint16_t round, camera, replay_off, options_off;
    };
    // The second argument of ui_enable_widget is 1 for an unusable entry. Replay (widget 3) is off
    // only in round 0, and camera options (widget 2) only for cameras 16 and 17; camera 18 has
    // them again.
    for (const Case c : {Case{0, 3, 1, 0}, Case{1, 16, 0, 1}, Case{4, 17, 0, 1}, Case{4, 18, 0, 0}, Case{4, 10, 0, 0}}) {
        Menu w;
        w.m.set_ds_word(ROUND, c.round), w.m.set_ds_word(CAMERA, c.camera);
        ASSERT_TRUE(w.m.call(Rid::bout_enable_menu_entries, {uint16_t(0)}).returned);
        EXPECT_EQ(w.log.lines, (Lines{"ui_enable_widget(4,0)", "ui_enable_widget(5,0)", "ui_enable_widget(6,0)",
                                      "ui_enable_widget(3," + std::to_string(c.replay_off) + ")",
                                      "ui_enable_widget(2," + std::to_string(c.options_off) + ")"}))
            << c.round << " " << c.camera;
    }
}

}  // namespace
