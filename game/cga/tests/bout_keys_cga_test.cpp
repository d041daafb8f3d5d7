// The CGA program's own scripted bouts: keys in the machine's key ring open
// the in-fight menu, move its focus to the scene panel and choose it; the
// panel passes its second entry (113B:228E) on its way to its screen, a
// camera key there acts on the choice word left from before, and the panel
// drawn by the CGA routines is checked through the CGA frame builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "game/cga/program.h"
#include "game/cga/tests/bout_panel_model.h"
#include "game/cga/tests/cga_screen.h"
#include "game/common/bouts/tests/bout_keys_fixture.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using namespace bout_keys_fixture;
using Rid = Cga::Rid;

constexpr uint8_t RIGHT = 0x4D, F4 = 0x3E;
constexpr uint16_t SCENE_TABLE = 0x2300;  // the scene panel's widget records: the test's own place

// What the scripted bout runs as the game has it where the driver fakes it:
// the controls and the axis reading, so that the right arrow steps the
// toolkit's focus, the widget rectangles its probe tests, and the view
// distance with the detail levels (their projection tables faked).
constexpr Rid REAL[] = {Rid::input_joystick_poll, Rid::ui_read_joystick_axis, Rid::ui_widget_rect,
                        Rid::scene_set_view_distance, Rid::scene_set_projection};
constexpr size_t REALS = std::size(REAL);
// The panel's drawing, run as the game has it in the first opening only,
// from the panel's entry to its second entry.
constexpr Rid DRAWING[] = {Rid::bout_draw_button_row, Rid::gfx_fill_rect, Rid::gfx_draw_bitmap_fast};
constexpr size_t DRAWINGS = std::size(DRAWING);

// The table's own host functions of those routines, taken before the bout's
// machine swaps them for fakes.
struct Originals {
    RoutineFn fn[REALS], drawing[DRAWINGS];
    Originals() {
        for (size_t i = 0; i < REALS; i++) fn[i] = Cga::fn[size_t(REAL[i])];
        for (size_t i = 0; i < DRAWINGS; i++) drawing[i] = Cga::fn[size_t(DRAWING[i])];
    }
};

// The scene panel's picture: its header's place, on the bottom panel.
constexpr int PIC_W = 20, PIC_H = 26, PIC_X = 160, PIC_Y = 168;  // bytes a row, rows, place
uint8_t picture_byte(int i) { return uint8_t(i * 29 + (i / PIC_W) * 3 + 0x4B); }

// The key-ring bout with the scene panel's screen and those routines, the
// right arrow in the first player's control keys stepping the focus one
// pixel at a time along the row of buttons.
struct SceneBout : Originals, Bout<Cga> {
    static inline SceneBout* now = nullptr;
    std::vector<uint32_t> scene_ids;  // 225A and 228E, in the order reported
    RoutineFn fakes[DRAWINGS] = {};
    std::vector<cga_test::Image> drawn;  // the screen as the panel reached 228E, first opening

    SceneBout(uint16_t rounds, uint32_t limit) : Bout<Cga>(rounds, limit) {
        screen(Cga::ds::bout_scene_screen, 6, SCENE_TABLE);
        for (size_t i = 0; i < REALS; i++) m.install(REAL[i], fn[i]);
        m.fake(Rid::cam_projection_tables);
        m.poke(DG, Cga::ds::control_keys_first, {0, 0, 0, 0, 0, RIGHT, 0, 0, 0, 0});
        for (uint16_t d = 0; d < 11; d++) {
            m.poke(DG, uint16_t(Cga::ds::ui_focus_step_x + d), {uint8_t(d == 4 ? 1 : 0)});
            m.poke(DG, uint16_t(Cga::ds::ui_focus_step_y + d), {0});
        }
        m.set_ds_word(Cga::ds::auto_detail, 0);
        m.set_ds_word(Cga::ds::bout_view_size, 1);
        cga_test::prepare(m, cga_test::SCREEN, cga_test::whole(cga_test::SCREEN));
        cga_test::paint_ground(m, cga_test::SCREEN);
        cga_test::set_panel_colours(m, false);
        cga_test::write_bitmap(m, {PIC_W, PIC_H, 0, 0, PIC_X, PIC_Y}, picture_byte);
        m.set_ds_dword(Cga::ds::bout_scene_picture, uint32_t(cga_test::BITMAP_SEG) << 16 | cga_test::BITMAP);
    }
    // The drawing routines in or out of the table.
    void draw_for_real(bool real) {
        for (size_t i = 0; i < DRAWINGS; i++) {
            if (real) fakes[i] = Cga::fn[size_t(DRAWING[i])];
            m.install(DRAWING[i], real ? drawing[i] : fakes[i]);
        }
    }

    // The panel's story, in the bout's events: its two entries, each screen
    // begun (screen and focus, hex), each view distance step, the toolkit's
    // choice taken on the panel's screen (one line for a run of passes), each
    // screen ended.
    static void trace(uint32_t id) {
        SceneBout& b = *now;
        auto is = [id](Rid r) { return id == Here<Cga>::id_of(r); };
        auto arg = [](int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); };
        if (is(Rid::bout_panel_scene) || is(Rid::bout_panel_scene2)) {
            const bool first = b.scene_ids.size() < 2;
            if (first && is(Rid::bout_panel_scene)) b.draw_for_real(true);
            if (first && is(Rid::bout_panel_scene2)) {
                b.drawn.push_back(cga_test::snapshot(b.m, cga_test::SCREEN));
                b.draw_for_real(false);
            }
            b.scene_ids.push_back(id);
            b.events.push_back(is(Rid::bout_panel_scene) ? "scene" : "scene 228E");
        } else if (is(Rid::ui_begin_screen)) {
            char line[32];
            std::snprintf(line, sizeof line, "screen %04X focus %u", arg(0), arg(1));
            b.events.push_back(line);
        } else if (is(Rid::ui_end_screen)) {
            b.events.push_back("end");
        } else if (is(Rid::scene_set_view_distance)) {
            b.events.push_back(arg(0) != 0 ? "farther" : "nearer");
        } else if (is(Rid::ui_take_choice) && b.m.ds_word(Cga::ds::ui_screen) == Cga::ds::bout_scene_screen &&
                   (b.events.empty() || b.events.back() != "take")) {
            b.events.push_back("take");
        }
    }
    CallResult run() {
        now = this;
        cpu_trace_hook = trace;
        CallResult c = go();
        cpu_trace_hook = nullptr;
        now = nullptr;
        return c;
    }
};

// The events from the n-th opening of the scene panel to the end of its screen.
std::vector<std::string> opening(const std::vector<std::string>& events, int n) {
    auto at = std::find(events.begin(), events.end(), "scene");
    for (int i = 0; i < n && at != events.end(); i++) at = std::find(at + 1, events.end(), "scene");
    auto end = std::find(at, events.end(), "end");
    return std::vector<std::string>(at, end == events.end() ? end : end + 1);
}

// Two rounds. In the first, Esc opens the menu, four presses of the right
// arrow move its focus to the scene entry and Tab chooses it. On the panel
// Tab takes its focused first button (the view distance one step farther);
// F3, going down in the pass after that choice, turns the camera, and the
// panel acts on the choice left in its frame: one step farther again, with
// no choice taken between. F4 later turns the camera once the toolkit has
// answered nothing, and nothing more is done. Esc closes the panel, Esc
// leaves the menu; Esc opens it again, its focus still on the scene entry,
// Tab opens the panel at the view distance's top (its first focus the step
// nearer, which the Tab still down may take) and Esc closes it. The rounds
// run out on the clock. In the first opening the panel is drawn by the CGA
// routines.
TEST(CgaBoutKeys, TheScenePanelFromTheMenuPassesItsSecondEntryAndActsOnTheChoiceLeft) {
    const uint16_t BREAK = Cga::ds::bout_break_screen, MENU = Cga::ds::bout_menu_screen;
    const uint16_t SCENE = Cga::ds::bout_scene_screen, FINAL = Cga::ds::bout_final_screen;
    SceneBout r(2, 100000);
    r.m.set_ds_word(Cga::ds::detail_level, 4);
    r.groups = {{{TAB}, BREAK},      {{TAB | UP}},   {{ESC}, IN_ROUND}, {{ESC | UP}},   {{RIGHT}, MENU}, {{RIGHT | UP}},
                {{RIGHT}},           {{RIGHT | UP}}, {{RIGHT}},         {{RIGHT | UP}}, {{RIGHT}},       {{RIGHT | UP}},
                {{TAB}},             {{TAB | UP}},   {{TAB}, SCENE},    {{F3}},         {{TAB | UP}},    {{F3 | UP}},
                {{F4}, SCENE},       {{F4 | UP}},    {{ESC}, SCENE},    {{ESC | UP}},   {{ESC}, MENU},   {{ESC | UP}},
                {{ESC}, IN_ROUND},   {{ESC | UP}},   {{TAB}, MENU},     {{TAB | UP}},   {{ESC}, SCENE},  {{ESC | UP}},
                {{ESC}, MENU},       {{ESC | UP}},   {{TAB}, BREAK},    {{TAB | UP}},   {{TAB}, FINAL},  {{TAB | UP}}};
    const CallResult c = r.run();
    std::string all;
    for (const std::string& e : r.events) all += e + "; ";

    constexpr uint32_t ENTRY = 0x113B225Au, SECOND = 0x113B228Eu;
    EXPECT_EQ(r.scene_ids, (std::vector<uint32_t>{ENTRY, SECOND, ENTRY, SECOND})) << "once in each opening";
    // The first opening: the choice taken once or more while Tab is down
    // (the toolkit answers a held button each pass), the camera pass acting
    // on it once more without asking the toolkit, and after the toolkit has
    // answered nothing, a camera pass that does nothing.
    using Lines = std::vector<std::string>;
    const Lines first = opening(r.events, 0);
    ASSERT_GE(first.size(), 5u) << all;
    EXPECT_EQ(Lines(first.begin(), first.begin() + 5),
              (Lines{"scene", "scene 228E", "screen 15D6 focus 0", "take", "farther"}))
        << all;
    const auto f3 = std::find(first.begin(), first.end(), "cam 2");
    const auto f4 = std::find(first.begin(), first.end(), "cam 3");
    ASSERT_TRUE(f3 < f4 && f4 + 1 < first.end()) << all;
    EXPECT_EQ(*(f3 + 1), "farther") << "the camera change acted on the choice left: " << all;
    EXPECT_EQ(*(f4 + 1), "take") << all;
    EXPECT_EQ(std::count(f4, first.end(), "farther"), 0) << "nothing left to act on: " << all;
    EXPECT_EQ(first.back(), "end");
    // The second: at the view distance's top the first focus is the step
    // nearer; the Tab that opened the panel, while it is still down, takes
    // that button (each pass one step nearer) until Esc closes the panel.
    const Lines second = opening(r.events, 1);
    ASSERT_GE(second.size(), 4u) << all;
    EXPECT_EQ(Lines(second.begin(), second.begin() + 3), (Lines{"scene", "scene 228E", "screen 15D6 focus 2"})) << all;
    EXPECT_EQ(second.back(), "end") << all;
    EXPECT_EQ(std::count(second.begin(), second.end(), "farther"), 0) << all;
    const auto nearer = std::count(second.begin(), second.end(), "nearer");
    EXPECT_EQ(r.m.ds_word(Cga::ds::detail_level), 6 - nearer)
        << "two steps or more farther from 4, to the top, then the held Tab's steps nearer";

    // The panel drawn before its second entry: the bottom panel, then its
    // picture at the picture's own place, checked through the frame builder.
    ASSERT_EQ(r.drawn.size(), 1u);
    cga_test::Image want = r.drawn[0];
    for (uint32_t i = 0; i < cga_test::SCREEN.span(); i++) want.bytes[i] = cga_test::ground(i);
    cga_test::model_bottom_panel(want, false);
    for (int j = 0; j < PIC_H; j++)
        for (int k = 0; k < 4 * PIC_W; k++)
            want.set(PIC_X + k, PIC_Y + j, (picture_byte(j * PIC_W + k / 4) >> (6 - 2 * (k & 3))) & 3);
    for (uint32_t i = 0; i < cga_test::SCREEN.span(); i++)
        r.m.poke(cga_test::SCREEN.seg, uint16_t(i), {r.drawn[0].bytes[i]});
    cga_test::expect_picture(r.m, want, "the scene panel", "bout_scene_panel");

    EXPECT_EQ(c.regs.AX, 0);
    EXPECT_EQ(r.m.ds_word(Cga::ds::bout_result), 0xFFFF) << "the rounds ran out";
    EXPECT_EQ(r.starts->count(), 2u);
    EXPECT_EQ(r.entries(Rid::bout_round_signal), 4u) << "a bell to start and one to end each round";
    EXPECT_EQ(r.entries(Rid::bout_final_panel), 1u);
}

}  // namespace JABWELL_TEST_ID
