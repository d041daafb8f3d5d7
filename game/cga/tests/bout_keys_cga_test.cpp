// The CGA program's own scripted bouts: keys in the machine's key ring open
// the in-fight menu, move its focus to the scene panel and choose it; the
// panel passes its second entry (113B:228E) on its way to its screen, and
// a camera key there acts on the choice word left from before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "game/cga/program.h"
#include "game/common/tests/bout_keys_fixture.h"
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

// The table's own host functions of those routines, taken before the bout's
// machine swaps them for fakes.
struct Originals {
    RoutineFn fn[REALS];
    Originals() {
        for (size_t i = 0; i < REALS; i++) fn[i] = Cga::fn[size_t(REAL[i])];
    }
};

// The key-ring bout with the scene panel's screen and those routines, the
// right arrow in the first player's control keys stepping the focus one
// pixel at a time along the row of buttons.
struct SceneBout : Originals, Bout<Cga> {
    static inline SceneBout* now = nullptr;
    std::vector<uint32_t> scene_ids;  // 225A and 228E, in the order reported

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
// nearer) and Esc closes it at once. The rounds run out on the clock.
TEST(CgaBoutKeys, TheScenePanelFromTheMenuPassesItsSecondEntryAndActsOnTheChoiceLeft) {
    const uint16_t BREAK = Cga::ds::bout_break_screen, MENU = Cga::ds::bout_menu_screen;
    const uint16_t SCENE = Cga::ds::bout_scene_screen, FINAL = Cga::ds::bout_final_screen;
    SceneBout r(2, 100000);
    r.m.set_ds_word(Cga::ds::detail_level, 3);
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
    using Lines = std::vector<std::string>;
    EXPECT_EQ(opening(r.events, 0), (Lines{"scene", "scene 228E", "screen 15D6 focus 0", "take", "farther", "cam 2",
                                           "farther", "take", "farther", "take", "cam 3", "take", "end"}))
        << all;
    EXPECT_EQ(opening(r.events, 1), (Lines{"scene", "scene 228E", "screen 15D6 focus 2", "end"})) << all;
    EXPECT_EQ(r.m.ds_word(Cga::ds::detail_level), 6) << "three steps farther from 3";

    EXPECT_EQ(c.regs.AX, 0);
    EXPECT_EQ(r.m.ds_word(Cga::ds::bout_result), 0xFFFF) << "the rounds ran out";
    EXPECT_EQ(r.starts->count(), 2u);
    EXPECT_EQ(r.entries(Rid::bout_round_signal), 4u) << "a bell to start and one to end each round";
    EXPECT_EQ(r.entries(Rid::bout_final_panel), 1u);
}

}  // namespace JABWELL_TEST_ID
