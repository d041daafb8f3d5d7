// The CGA program's own cases of its bouts: the scene panel's second entry
// (113B:228E), reported as the panel passes it and run on a frame built by
// hand, a camera change acting on the choice word left in the frame, and
// the view kept at a round's end by camera and view buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/cga/program.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using Lines = std::vector<std::string>;
using Rid = Cga::Rid;
constexpr uint32_t SCENE = 0x113B225Au, SCENE_SCREEN = 0x113B228Eu;

std::vector<uint32_t> reported;
void record_trace(uint32_t id) { reported.push_back(id); }

// The scene panel with its callees logged; the toolkit answers the choices.
struct Scene {
    GameMachine<Cga> m;
    SharedCallLog log;
    explicit Scene(std::initializer_list<uint16_t> choices) {
        for (Rid id : {Rid::bout_draw_button_row, Rid::ui_end_screen, Rid::ui_event_loop, Rid::ui_take_choice,
                       Rid::input_key_down, Rid::bout_camera_keys, Rid::bout_draw_caption_bar})
            watch(m, log, id, "");
        watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
        for (Rid id : {Rid::bout_fight_frame, Rid::show_expire_message_line, Rid::scene_set_view_distance,
                       Rid::scene_set_update, Rid::bout_frame_view_a})
            watch(m, log, id, "n");
        for (Rid id : {Rid::ui_begin_screen, Rid::ui_press_widget, Rid::ui_enable_widget}) watch(m, log, id, "wn");
        watch(m, log, Rid::bout_draw_panel_numbers, "nnn");
        log.answers["ui_take_choice"] = choices;
        m.set_ds_word(Cga::ds::bout_view_size, 1);
        m.set_ds_word(Cga::ds::current_camera, 3);
        reported.clear();
    }
    ~Scene() { cpu_trace_hook = nullptr; }
    // The log from the opening of the screen on.
    Lines from_screen() const {
        auto at = std::find_if(log.lines.begin(), log.lines.end(),
                               [](const std::string& l) { return l.rfind("ui_begin_screen(", 0) == 0; });
        return Lines(at, log.lines.end());
    }
};

// The panel reports its second entry once, after its own and before the
// opening of its screen, with the focus on the stack.
TEST(CgaScenePanel, ReportsItsSecondEntryAsItPassesIt) {
    Scene s({6});
    s.m.set_ds_word(Cga::ds::detail_level, 6);  // the first focus: widget 2
    size_t begin_at = 0;  // identities reported when the screen opened
    watch(s.m, s.log, Rid::ui_begin_screen, "wn", [&begin_at] { begin_at = reported.size(); });
    cpu_trace_hook = record_trace;
    ASSERT_TRUE(s.m.call(Rid::bout_panel_scene).returned);
    cpu_trace_hook = nullptr;
    ASSERT_EQ(std::count(reported.begin(), reported.end(), SCENE_SCREEN), 1);
    EXPECT_EQ(reported.front(), SCENE);
    const auto at = std::find(reported.begin(), reported.end(), SCENE_SCREEN);
    EXPECT_LT(size_t(at - reported.begin()), begin_at);
    EXPECT_EQ(s.from_screen().front(), "ui_begin_screen(15D6,2)");
}

// The dispatcher answers 095E:228E with the second entry: on a frame built
// as the panel builds it (loop flag, choice, the focus on top), it runs the
// panel from its screen to its end and leaves through the panel's exit,
// to the frame's return address, as the whole panel does.
TEST(CgaScenePanel, TheSecondEntryRunsThePanelOnTheFrameItFinds) {
    const RoutineAddr& a = Cga::addr[size_t(Rid::bout_panel_scene2)];
    ASSERT_EQ(kit_runtime_cs(a.seg), 0x095E);
    ASSERT_EQ(a.off, 0x228E);

    Scene whole({1, 6});
    ASSERT_TRUE(whole.m.call(Rid::bout_panel_scene).returned);
    const Lines want = whole.from_screen();
    ASSERT_EQ(want.front(), "ui_begin_screen(15D6,0)");
    ASSERT_EQ(std::count(want.begin(), want.end(), "scene_set_view_distance(1)"), 1);

    Scene inner({1, 6});
    constexpr uint16_t TOP = 0xFE00, OLD_BP = 0xBEEF;
    cpu_regs.SS = Cga::dgroup, cpu_regs.DS = Cga::dgroup;
    cpu_regs.SP = TOP;
    cpu_regs.BP = OLD_BP;
    auto push = [](uint16_t v) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, v);
    };
    push(0x1234), push(0x5678);  // the caller's CS:IP
    push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    push(1), push(0);  // loop flag, choice
    push(0);           // the focus
    cpu_trace_hook = record_trace;
    EXPECT_TRUE(Cga::dispatch(0x095E, 0x228E));
    cpu_trace_hook = nullptr;
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), SCENE_SCREEN);
    EXPECT_EQ(inner.log.lines, want);
    EXPECT_EQ(cpu_regs.SP, TOP);  // frame, locals and the return address gone
    EXPECT_EQ(cpu_regs.BP, OLD_BP);
    EXPECT_EQ(cpu_read_word(Cga::dgroup, uint16_t(TOP - 8)), 0);  // the loop flag the exit found
}

// A camera change acts on the choice word as it was left: on the first
// pass that is the opening focus, so with the detail at 6 a function key
// lowers it one step before any choice; after a choice, the choice again.
TEST(CgaScenePanel, ACameraChangeActsOnTheChoiceLeftFromBefore) {
    struct Case {
        uint16_t level;
        std::initializer_list<uint16_t> keys, choices;
        Lines acts;
    };
    const Case cases[] = {
        {6, {1, 0}, {6}, {"scene_set_view_distance(0)"}},
        {3, {1, 0}, {6}, {}},  // the opening focus 0 does nothing
        {3, {0, 1, 0}, {1, 6}, {"scene_set_view_distance(1)", "scene_set_view_distance(1)"}},
    };
    for (const Case& c : cases) {
        Scene s(c.choices);
        s.m.set_ds_word(Cga::ds::detail_level, c.level);
        s.log.answers["bout_camera_keys"] = c.keys;
        ASSERT_TRUE(s.m.call(Rid::bout_panel_scene).returned);
        Lines acts;
        for (const std::string& l : s.log.lines)
            if (l.rfind("scene_set_view_distance", 0) == 0) acts.push_back(l);
        EXPECT_EQ(acts, c.acts) << c.level;
    }
}

// At a round's end the kept view flag is set only with the view buffer
// there and a camera from 1 to 9.
TEST(CgaBoutFrame, TheRoundsEndKeepsTheViewBufferOnlyForCamerasOneToNine) {
    struct Case {
        uint16_t camera, buffer, kept;
    };
    const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {9, 1, 1}, {10, 1, 0}, {0, 0, 0}, {1, 0, 0}, {9, 0, 0}, {10, 0, 0}};
    for (const Case& c : cases) {
        GameMachine<Cga> m;
        CallLog log;
        for (Rid id : {Rid::draw3d_screen_frame, Rid::ctl_request_resync}) watch(m, log, id, "");
        watch(m, log, Rid::bout_round_signal, "nn");
        watch(m, log, Rid::fight_set_phase, "n");
        m.set_ds_dword(Cga::ds::round_time_limit, 1000);
        m.set_ds_dword(Cga::ds::fight_clock, 1000);
        m.set_ds_word(Cga::ds::fight_phase, 1);
        m.set_ds_word(Cga::ds::current_camera, c.camera);
        m.set_ds_word(Cga::ds::view_surface_present, c.buffer);
        m.set_ds_word(Cga::ds::bout_saved_view_buffer, 0x7777);
        ASSERT_TRUE(m.call(Rid::bout_fight_frame, {uint16_t(0)}).returned);
        EXPECT_EQ(m.ds_word(Cga::ds::bout_saved_view_buffer), c.kept) << c.camera << " " << c.buffer;
        EXPECT_EQ(m.ds_word(Cga::ds::bout_saved_camera), c.camera);
        EXPECT_EQ(log.count("fight_set_phase(4)"), 1u);
    }
}

}  // namespace JABWELL_TEST_ID
