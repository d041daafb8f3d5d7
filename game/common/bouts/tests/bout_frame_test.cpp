// The fight frame: the round ends once, the grid's cells in turn, the bell,
// the camera keys' precedence, the cell highlight, the view size and border.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(BoutFrame, Vga, Ega, Cga, Tandy);

// Every callee of the fight frame recorded in one log.
template <class P>
struct Frame {
    SharedCallLog log;
    explicit Frame(GameMachine<P>& m) {
        watch(m, log, P::Rid::draw3d_screen_frame, "");
        watch(m, log, P::Rid::cam_render_view, "n");
        watch(m, log, P::Rid::surf_select_back_buffer, "");
        watch(m, log, P::Rid::surf_select_screen, "");
        watch(m, log, P::Rid::surf_copy_back_buffer_rects, "nnnn");
        watch(m, log, P::Rid::front_clip_full_screen, "");
        watch(m, log, P::Rid::bout_round_signal, "nn");
        watch(m, log, P::Rid::ctl_request_resync, "");
        watch(m, log, P::Rid::fight_set_phase, "n");
        // The grid's columns and rows.
        for (uint16_t i = 0; i < 3; i++) {
            m.set_ds_word(uint16_t(P::ds::bout_grid_x + 2 * i), uint16_t(10 + 100 * i));
            m.set_ds_word(uint16_t(P::ds::bout_grid_y + 2 * i), uint16_t(5 + 50 * i));
        }
        m.set_ds_dword(P::ds::round_time_limit, 180000);
    }
};

TYPED_TEST(BoutFrame, TheRoundEndsOnceWhenTimeIsUpOrTheRoundHalts) {
    using P = TypeParam;
    struct Case {
        uint32_t clock;
        uint16_t halted, phase;
        bool ends;
    };
    for (const Case& c : {Case{179999, 0, 3, false}, Case{180000, 0, 3, true}, Case{190000, 0, 3, true},
                          Case{1000, 1, 3, true}, Case{180000, 0, 4, false}, Case{1000, 1, 4, false},
                          Case{180000 - 0x10000, 0, 3, false}}) {
        GameMachine<P> m;
        Frame<P> f(m);
        m.set_ds_dword(P::ds::fight_clock, c.clock);
        m.set_ds_word(P::ds::action_halted, c.halted);
        m.set_ds_word(P::ds::fight_phase, c.phase);
        CallStretches stretches(f.log);
        ASSERT_TRUE(m.call(P::Rid::bout_fight_frame, {uint16_t(0)}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        std::vector<std::string> expected = {"draw3d_screen_frame()"};
        if (c.ends) {
            for (const char* s : {"bout_round_signal(4,0)", "ctl_request_resync()", "fight_set_phase(4)"})
                expected.push_back(s);
        }
        EXPECT_EQ(f.log.lines, expected) << c.clock << "," << c.halted << "," << c.phase;
    }
}

TYPED_TEST(BoutFrame, TheRoundsEndSavesTheViewAndLetsTheBellShowPictures) {
    using P = TypeParam;
    struct Case {
        uint16_t flag, pictures_on, buffer, camera;
        const char* signal;
        uint16_t saved_buffer;
    };
    for (const Case& c :
         {Case{1, 1, 1, 3, "bout_round_signal(4,1)", 1}, Case{0, 1, 1, 9, "bout_round_signal(4,0)", 1},
          Case{1, 0, 1, 1, "bout_round_signal(4,0)", 1}, Case{1, 1, 0, 3, "bout_round_signal(4,1)", 0},
          Case{1, 1, 1, 10, "bout_round_signal(4,1)", 0}, Case{1, 1, 1, 0, "bout_round_signal(4,1)", 0}}) {
        GameMachine<P> m;
        Frame<P> f(m);
        m.set_ds_dword(P::ds::fight_clock, 180000);
        m.set_ds_word(P::ds::bout_signal_pictures_on, c.pictures_on);
        m.set_ds_word(P::ds::view_surface_present, c.buffer);
        m.set_ds_word(P::ds::current_camera, c.camera);
        m.set_ds_word(P::ds::bout_view_size, 2);
        ASSERT_TRUE(m.call(P::Rid::bout_fight_frame, {c.flag}).returned);
        ASSERT_EQ(f.log.lines.size(), 4u);
        EXPECT_EQ(f.log.lines[1], c.signal);
        EXPECT_EQ(m.ds_word(P::ds::bout_saved_view_size), 2);
        EXPECT_EQ(m.ds_word(P::ds::bout_saved_camera), c.camera);
        EXPECT_EQ(m.ds_word(P::ds::bout_saved_view_buffer), c.saved_buffer) << c.buffer << "," << c.camera;
    }
}

// The round's end copies the view size (s) and then the camera (c), each
// by MOV AX / MOV [saved],AX; the buffer's tests then take the camera
// still in AX, without reading it again.
TYPED_TEST(BoutFrame, TheRoundsEndCopiesTheSizeBeforeTheCamera) {
    using P = TypeParam;
    GameMachine<P> m;
    Frame<P> f(m);
    m.set_ds_dword(P::ds::fight_clock, 180000);
    m.set_ds_word(P::ds::view_surface_present, 1);
    m.set_ds_word(P::ds::current_camera, 3);
    m.set_ds_word(P::ds::bout_view_size, 2);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::bout_fight_frame, {uint16_t(0)}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::bout_view_size, 's'}, {P::ds::current_camera, 'c'}}),
              "sc");
}

TYPED_TEST(BoutFrame, TheGridRefreshesOneCellInTurnAndTheSelectedCell) {
    using P = TypeParam;
    struct Case {
        uint16_t refresh, selected;
        const char* first;   // the cell in turn: camera and its copied window
        const char* second;  // the selected cell
        uint16_t next;
    };
    for (const Case& c : {Case{4, 7, "4:110,190,55,103", "7:110,190,105,153", 5},
                          Case{8, 10, "8:210,290,105,153", "0:10,90,5,53", 0},
                          Case{0, 17, "0:10,90,5,53", "0:10,90,5,53", 1}}) {
        GameMachine<P> m;
        Frame<P> f(m);
        m.set_ds_word(P::ds::bout_grid_mode, 1);
        m.set_ds_word(P::ds::bout_grid_refresh, c.refresh);
        m.set_ds_word(P::ds::bout_selected_camera, c.selected);
        CallStretches stretches(f.log);
        ASSERT_TRUE(m.call(P::Rid::bout_fight_frame, {uint16_t(0)}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.refresh;
        std::vector<std::string> expected;
        for (std::string cell : {c.first, c.second}) {
            size_t colon = cell.find(':');
            expected.push_back("cam_render_view(" + cell.substr(0, colon) + ")");
            expected.push_back("surf_select_back_buffer()");
            expected.push_back("draw3d_screen_frame()");
            expected.push_back("surf_select_screen()");
            expected.push_back("surf_copy_back_buffer_rects(" + cell.substr(colon + 1) + ")");
        }
        expected.push_back("front_clip_full_screen()");
        EXPECT_EQ(f.log.lines, expected) << c.refresh;
        EXPECT_EQ(m.ds_word(P::ds::bout_grid_refresh), c.next);
    }
}

// The grid's stretches: the corner of each cell (the camera loaded again,
// one IDIV by 3, each half into BX and its table word) and the copy's
// pushes (10 + 9 after the screen's CALL); the selected cell after the copy
// before it: ADD SP,8, its choice (XOR AX,AX more from camera 10 up), its
// store and the render's pushes (1 + 3 + 1 + 3, or 1 + 4 + 1 + 3); the
// count in turn written again as 0 once it has passed 8.
TYPED_TEST(BoutFrame, TheGridsCornersChoiceAndCountInTurnAreCharged) {
    using P = TypeParam;
    struct Case {
        uint16_t refresh, selected;
        uint64_t choice;
        std::vector<uint16_t> before_writes;  // the count as each write found it
    };
    for (const Case& c : {Case{4, 7, 1 + 3 + 1 + 3, {4}}, Case{8, 10, 1 + 4 + 1 + 3, {8, 9}}}) {
        GameMachine<P> m;
        Frame<P> f(m);
        m.set_ds_word(P::ds::bout_grid_mode, 1);
        m.set_ds_word(P::ds::bout_grid_refresh, c.refresh);
        m.set_ds_word(P::ds::bout_selected_camera, c.selected);
        std::vector<uint64_t> screens, copies, renders;
        m.fake(P::Rid::surf_select_screen).action = [&] { screens.push_back(cpu_cycles); };
        m.fake(P::Rid::surf_copy_back_buffer_rects).action = [&] { copies.push_back(cpu_cycles); };
        m.fake(P::Rid::cam_render_view).action = [&] { renders.push_back(cpu_cycles); };
        const uint32_t at = RoutineMachine::lin(P::dgroup, P::ds::bout_grid_refresh);
        std::vector<uint16_t> seen = words_seen_at_writes(at, at, [&] {
            ASSERT_TRUE(m.call(P::Rid::bout_fight_frame, {uint16_t(0)}).returned);
        });
        ASSERT_EQ(copies.size(), 2u);
        ASSERT_EQ(renders.size(), 2u);
        EXPECT_EQ((std::vector<uint64_t>{copies[0] - screens[0], copies[1] - screens[1]}),
                  (std::vector<uint64_t>{10 + 9, 10 + 9}));
        EXPECT_EQ(renders[1] - copies[0], c.choice) << c.selected;
        EXPECT_EQ(seen, c.before_writes) << c.refresh;
    }
}

// The count in turn is stepped in place and compared as it then stands:
// INC [refresh] reads it, CMP [refresh],8 reads it again.
TYPED_TEST(BoutFrame, TheGridsCountInTurnIsReadByItsIncAndItsCompare) {
    using P = TypeParam;
    for (const auto& [refresh, next] : {std::pair<uint16_t, uint16_t>{4, 5}, {8, 0}}) {
        GameMachine<P> m;
        Frame<P> f(m);
        m.set_ds_word(P::ds::bout_grid_mode, 1);
        m.set_ds_word(P::ds::bout_grid_refresh, refresh);
        m.set_ds_word(P::ds::bout_selected_camera, 7);
        ReadLog log;
        size_t clipped = 0;
        m.fake(P::Rid::front_clip_full_screen).action = [&] { clipped = log.all().size(); };
        ASSERT_TRUE(m.call(P::Rid::bout_fight_frame, {uint16_t(0)}).returned);
        ASSERT_NE(clipped, 0u);
        const std::vector<ReadSeen> after(log.all().begin() + long(clipped), log.all().end());
        EXPECT_EQ(read_letters(after, cpu_linear(P::dgroup, 0), {{P::ds::bout_grid_refresh, 'r'}}), "rr") << refresh;
        EXPECT_EQ(m.ds_word(P::ds::bout_grid_refresh), next);
    }
}

// The round's end stores: from the frame's CALL the JMP past the grid, the
// remaining time (4 + 5: no time left), the phase's test, then the size's
// and the camera's copies and the buffer flag by the tests its way takes,
// then the bell's 11.
TYPED_TEST(BoutFrame, TheRoundsEndStoresAreChargedByTheirTests) {
    using P = TypeParam;
    struct Case {
        uint16_t buffer, camera;
        uint64_t saves;
    };
    for (const Case& c : {Case{0, 3, 8}, Case{1, 0, 10}, Case{1, 10, 12}, Case{1, 3, 13}}) {
        GameMachine<P> m;
        Frame<P> f(m);
        m.set_ds_dword(P::ds::fight_clock, 180000);
        m.set_ds_word(P::ds::view_surface_present, c.buffer);
        m.set_ds_word(P::ds::current_camera, c.camera);
        uint64_t frame_at = 0, bell_at = 0;
        m.fake(P::Rid::draw3d_screen_frame).action = [&] { frame_at = cpu_cycles; };
        m.fake(P::Rid::bout_round_signal).action = [&] { bell_at = cpu_cycles; };
        ASSERT_TRUE(m.call(P::Rid::bout_fight_frame, {uint16_t(0)}).returned);
        EXPECT_EQ(bell_at - frame_at, 1u + 4 + 5 + 2 + c.saves + 11) << c.buffer << "," << c.camera;
    }
}

// The signal reads its count ([BP+6], c) at each pass's compare and the
// show word ([BP+8], s) at the entry's test and at each pass's: with a
// count of 1, s, then c and s for the one pass, then c for the way out.
TYPED_TEST(BoutFrame, TheSignalReadsItsCountAndShowWordAtEachPass) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 4;
    GameMachine<P> m;
    for (auto id : {P::Rid::gfx_draw_rle_bitmap, P::Rid::game_play_sound, P::Rid::timer_set_deadline,
                    P::Rid::timer_wait_deadline, P::Rid::draw3d_screen_frame})
        m.fake(id);
    m.fake(P::Rid::timer_deadline_passed).action = [] { cpu_regs.AX = 1; };
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::bout_round_signal, {uint16_t(1), uint16_t(1)}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, ARGS), {{0, 'c'}, {2, 's'}}), "scsc");
}

TYPED_TEST(BoutFrame, TheBellRingsCountTimesBetweenItsLeadInAndTail) {
    using P = TypeParam;
    struct Case {
        uint16_t count, show;
        std::vector<std::string> steps;  // pictures and sounds between the lead-in and the tail
    };
    const std::string p3 = "gfx_draw_rle_bitmap(7000:0003)", p4 = "gfx_draw_rle_bitmap(7000:0004)",
                      bell = "game_play_sound(0,1)";
    for (const Case& c : {Case{0, 1, {}}, Case{1, 1, {p4, bell}}, Case{4, 0, {bell, bell, bell, bell}},
                          Case{2, 1, {p4, bell, p3, p4, bell}}, Case{uint16_t(-3), 1, {}}}) {
        GameMachine<P> m;
        SharedCallLog log;
        for (uint16_t i = 0; i < 5; i++) m.set_ds_dword(uint16_t(P::ds::bout_panel_pictures + 4 * i), 0x70000000u + i);
        watch(m, log, P::Rid::gfx_draw_rle_bitmap, "f");
        watch(m, log, P::Rid::game_play_sound, "nn");
        watch(m, log, P::Rid::timer_set_deadline, "d");
        watch(m, log, P::Rid::timer_wait_deadline, "");
        // Each waited deadline passes on its second test: one frame during it.
        int tests = 0;
        Fake& passed = m.fake(P::Rid::timer_deadline_passed);
        passed.action = [&tests] { cpu_regs.AX = (++tests % 2) == 0 ? 1 : 0; };
        Fake& frames = m.fake(P::Rid::draw3d_screen_frame);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::bout_round_signal, {c.count, c.show}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        // The pictures and sounds between the half-second lead-in and the tail.
        std::vector<std::string> rung;
        size_t tens = 0;
        for (const std::string& l : log.lines) {
            if (l == p3 || l == p4 || l == bell) rung.push_back(l);
            tens += l == "timer_set_deadline(10)";
        }
        if (c.show) {
            ASSERT_FALSE(rung.empty());
            EXPECT_EQ(rung.front(), p3);  // shown before the lead-in
            rung.erase(rung.begin());
        }
        EXPECT_EQ(rung, c.steps) << c.count;
        EXPECT_EQ(log.lines[c.show ? 1 : 0], "timer_set_deadline(50)");
        EXPECT_EQ(log.lines.back(), "timer_set_deadline(70)");
        size_t n = c.count <= 0x7FFF ? 2 * size_t(c.count) - (c.count ? 1 : 0) : 0;
        EXPECT_EQ(tens, n) << c.count;
        EXPECT_EQ(log.count(routine_name<P>(P::Rid::timer_wait_deadline) + "()"), n);
        EXPECT_EQ(frames.count(), 2 + n) << c.count;
    }
}

// The end-of-round test charges by the path its 32-bit remaining takes: the
// frame's 7 in the single view, the subtraction's 4, the sign's 2 (below 0),
// 3 (high word above 0) or 5 (high word 0), the halted word's 2 when above 0;
// a round already at its end phase tests it (2); 3 out.
TYPED_TEST(BoutFrame, TheEndOfRoundTestChargesByItsPath) {
    using P = TypeParam;
    struct Case {
        uint32_t limit, clock;
        uint16_t halted;
        uint64_t cycles;
    };
    for (const Case& c : {Case{0x20000, 0, 0, 7 + 4 + 3 + 2 + 3}, Case{100, 0, 0, 7 + 4 + 5 + 2 + 3},
                          Case{100, 100, 0, 7 + 4 + 5 + 2 + 3}, Case{100, 200, 0, 7 + 4 + 2 + 2 + 3},
                          Case{100, 0, 1, 7 + 4 + 5 + 2 + 2 + 3}}) {
        GameMachine<P> m;
        m.fake(P::Rid::draw3d_screen_frame);
        m.set_ds_dword(P::ds::round_time_limit, c.limit);
        m.set_ds_dword(P::ds::fight_clock, c.clock);
        m.set_ds_word(P::ds::action_halted, c.halted);
        m.set_ds_word(P::ds::fight_phase, 4);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::bout_fight_frame, {uint16_t(0)}).returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.limit << " " << c.clock << " " << c.halted;
    }
}

// The bell's charges with its callees stood in for and every deadline
// passed at its first test: the prologue's 7, the lead-in's 5 + 1 and its one
// test 3, each step test 5 (the INC, 2 x count made, CMP, JGE), a ringing
// step 8 + 3 + 2, the sound's 5 + 1 when t is 1, two CALLs and the JMP back, and the
// tail's 5 + 1 + 3 with MOV SP,BP / POP BP / RETF.
TYPED_TEST(BoutFrame, TheBellChargesEachStepsTestAndItsWayOut) {
    using P = TypeParam;
    struct Case {
        uint16_t count;
        uint64_t cycles;
    };
    for (const Case& c : {Case{0, 33}, Case{1, 60}, Case{2, 60 + 21 + 27}}) {
        GameMachine<P> m;
        for (typename P::Rid id : {P::Rid::gfx_draw_rle_bitmap, P::Rid::game_play_sound, P::Rid::timer_set_deadline,
                                   P::Rid::draw3d_screen_frame, P::Rid::timer_wait_deadline})
            m.fake(id);
        m.fake(P::Rid::timer_deadline_passed).action = [] { cpu_regs.AX = 1; };
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::bout_round_signal, {c.count, uint16_t(0)}).returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.count;
    }
}

// The bell's step counter and phase are its frame's two words (BP-2, BP-4),
// both set to 0 at entry whatever the stack held.
TYPED_TEST(BoutFrame, TheBellKeepsItsStepAndPhaseInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two arguments, return address, BP
    for (uint16_t count : {0, 2}) {
        SCOPED_TRACE(count);
        GameMachine<P> m;
        m.poke_word(cpu_regs.SS, BP - 2, 0xEEEE);
        m.poke_word(cpu_regs.SS, BP - 4, 0xEEEE);
        for (typename P::Rid id : {P::Rid::gfx_draw_rle_bitmap, P::Rid::game_play_sound, P::Rid::timer_set_deadline,
                                   P::Rid::draw3d_screen_frame})
            m.fake(id);
        m.fake(P::Rid::timer_deadline_passed).action = [] { cpu_regs.AX = 1; };
        std::vector<std::pair<uint16_t, uint16_t>> seen;  // (step, phase) at each step's wait
        m.fake(P::Rid::timer_wait_deadline).action = [&seen] {
            seen.emplace_back(cpu_read_word(cpu_regs.SS, BP - 2), cpu_read_word(cpu_regs.SS, BP - 4));
        };
        ASSERT_TRUE(m.call(P::Rid::bout_round_signal, {count, uint16_t(0)}).returned);
        using Seen = std::vector<std::pair<uint16_t, uint16_t>>;
        EXPECT_EQ(seen, count ? (Seen{{1, 1}, {2, 0}, {3, 1}}) : Seen{});
        EXPECT_EQ(m.word(cpu_regs.SS, BP - 2), count ? 4 : 1);
        EXPECT_EQ(m.word(cpu_regs.SS, BP - 4), count ? 1 : 0);
    }
}

// The bell reads its phase from the frame at the flip, at the picture's
// index and at the sound's test: a phase the deadline's call leaves at 0
// gives picture 3 and no bell.
TYPED_TEST(BoutFrame, TheBellReadsItsPhaseAgainAfterTheDeadlinesCall) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two arguments, return address, BP
    for (const uint16_t show : {0, 1}) {
        SCOPED_TRACE(show);
        GameMachine<P> m;
        SharedCallLog log;
        for (uint16_t i = 0; i < 5; i++) m.set_ds_dword(uint16_t(P::ds::bout_panel_pictures + 4 * i), 0x70000000u + i);
        watch(m, log, P::Rid::gfx_draw_rle_bitmap, "f");
        watch(m, log, P::Rid::game_play_sound, "nn");
        for (typename P::Rid id : {P::Rid::draw3d_screen_frame, P::Rid::timer_wait_deadline}) m.fake(id);
        m.fake(P::Rid::timer_set_deadline).action = [&m] { m.poke_word(cpu_regs.SS, BP - 4, 0); };
        m.fake(P::Rid::timer_deadline_passed).action = [] { cpu_regs.AX = 1; };
        ASSERT_TRUE(m.call(P::Rid::bout_round_signal, {uint16_t(1), show}).returned);
        using V = std::vector<std::string>;
        EXPECT_EQ(log.lines, show ? (V{"gfx_draw_rle_bitmap(7000:0003)", "gfx_draw_rle_bitmap(7000:0003)"}) : V{});
    }
}

// The camera keys' fixture: keys held from a list, a BIOS key waiting.
template <class P>
struct Keys {
    SharedCallLog log;
    std::vector<uint8_t> held;
    uint16_t waiting = 0;
    explicit Keys(GameMachine<P>& m) {
        Fake& down = m.fake(P::Rid::input_key_down);
        down.action = [this, &down] {
            uint8_t scan = uint8_t(down.calls.back().args[0]);
            cpu_regs.AX = 0;
            for (uint8_t h : held) cpu_regs.AX |= h == scan ? 1 : 0;
        };
        Fake& bios = m.fake(P::Rid::input_bios_key_waiting);
        bios.action = [this] { cpu_regs.AX = waiting; };
        watch(m, log, P::Rid::scene_set_view_distance, "n");
        watch(m, log, P::Rid::scene_prerender_background, "n");
        watch(m, log, P::Rid::bout_toggle_cell_highlight, "");
        watch(m, log, P::Rid::cam_render_view, "n");
        watch(m, log, P::Rid::ui_load_overlay_picture, "");
    }
};

TYPED_TEST(BoutFrame, CameraKeysLaterKeyWinsAndTheSameCameraChangesNothing) {
    using P = TypeParam;
    struct Case {
        std::vector<uint8_t> held;
        uint16_t selected, grid;
        uint16_t ax, now;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> to16 = {"scene_prerender_background(0)", "bout_toggle_cell_highlight()",
                                           "cam_render_view(16)", "bout_toggle_cell_highlight()"};
    const std::vector<std::string> to10 = {"scene_prerender_background(0)", "bout_toggle_cell_highlight()",
                                           "cam_render_view(10)", "cam_render_view(10)",
                                           "ui_load_overlay_picture()", "bout_toggle_cell_highlight()"};
    const std::vector<std::string> to10_grid = {"scene_prerender_background(0)", "bout_toggle_cell_highlight()",
                                                "cam_render_view(10)", "bout_toggle_cell_highlight()"};
    for (const Case& c : {Case{{0x3C, 0x43}, 1, 0, 1, 16, to16}, Case{{0x43, 0x3C}, 1, 0, 1, 16, to16},
                          Case{{0x3D}, 2, 0, 0, 2, {}}, Case{{}, 5, 0, 0, 5, {}}, Case{{0x3B}, 3, 0, 1, 10, to10},
                          Case{{0x3B}, 3, 1, 1, 10, to10_grid},
                          Case{{0x44, 0x42}, 7, 0, 1, 17,
                               {"scene_prerender_background(0)", "bout_toggle_cell_highlight()", "cam_render_view(17)",
                                "bout_toggle_cell_highlight()"}}}) {
        GameMachine<P> m;
        Keys<P> k(m);
        k.held = c.held;
        m.set_ds_word(P::ds::bout_selected_camera, c.selected);
        m.set_ds_word(P::ds::bout_grid_mode, c.grid);
        CallStretches stretches(k.log);
        ASSERT_TRUE(m.call(P::Rid::bout_camera_keys).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_EQ(cpu_regs.AX, c.ax);
        EXPECT_EQ(m.ds_word(P::ds::bout_selected_camera), c.now);
        EXPECT_EQ(k.log.lines, c.calls) << c.now;
    }
}

// The candidate is tested against the selected camera as it stands after
// the key calls, not as it stood at the entry.
TYPED_TEST(BoutFrame, CameraKeysTestTheSelectedCameraAfterTheKeyCalls) {
    using P = TypeParam;
    GameMachine<P> m;
    Keys<P> k(m);
    m.set_ds_word(P::ds::bout_selected_camera, 5);
    m.fake(P::Rid::input_bios_key_waiting).action = [&m] {
        m.set_ds_word(P::ds::bout_selected_camera, 6);
        cpu_regs.AX = 0;
    };
    ASSERT_TRUE(m.call(P::Rid::bout_camera_keys).returned);
    EXPECT_EQ(cpu_regs.AX, 1);
    EXPECT_EQ(m.ds_word(P::ds::bout_selected_camera), 5);
    EXPECT_EQ(k.log.lines, (std::vector<std::string>{"scene_prerender_background(0)", "bout_toggle_cell_highlight()",
                                                     "cam_render_view(5)", "bout_toggle_cell_highlight()"}));
}

// The new view lives in the frame's second word (BP-4): stored from the
// selected camera (s) at the entry and by each key down, loaded for the
// compare with the selected camera, for the store and push of the switch
// and for the compare with 10. A call that changes the word there changes
// the view chosen.
TYPED_TEST(BoutFrame, TheNewViewLivesInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t W_AT = RoutineMachine::STACK_TOP - 4 - 2 - 4;  // return address, BP, k
    struct Case {
        const char* why;
        std::vector<uint8_t> held;
        uint16_t selected;
        int16_t put;  // stored into the word by the waiting key's call; -1: none
        std::vector<uint16_t> stored;
        std::string reads;
        uint16_t now;
    };
    const Case cases[] = {
        {"no key", {}, 5, -1, {5}, "sws", 5},
        {"F3", {0x3D}, 1, -1, {1, 2}, "swsww", 2},
        {"F1 and F2: the later test wins", {0x3C, 0x3B}, 4, -1, {4, 10, 1}, "swsww", 1},
        {"the word changed under the key's call", {}, 5, 7, {5}, "swsww", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        Keys<P> k(m);
        k.held = c.held;
        m.set_ds_word(P::ds::bout_selected_camera, c.selected);
        m.set_ds_word(P::ds::bout_grid_mode, 1);
        if (c.put >= 0)
            m.fake(P::Rid::input_bios_key_waiting).action = [&] {
                cpu_write_word(cpu_regs.SS, W_AT, uint16_t(c.put));
                cpu_regs.AX = 0;
            };
        write_watch_detail::seen.clear();
        std::string reads;
        {
            ReadLog log;
            WriteWatch w(cpu_linear(cpu_regs.SS, W_AT), [](uint32_t, uint16_t v) { write_watch_detail::seen.push_back(v); });
            ASSERT_TRUE(m.call(P::Rid::bout_camera_keys).returned);
            reads = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                                 {{P::ds::bout_selected_camera, 's'}, {W_AT, 'w'}});
        }
        std::vector<uint16_t> stored = write_watch_detail::seen;
        if (c.put >= 0) stored.pop_back();  // the test's own write
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(m.ds_word(P::ds::bout_selected_camera), c.now);
    }
}

TYPED_TEST(BoutFrame, ViewDistanceKeysStepWhetherOrNotACameraChanges) {
    using P = TypeParam;
    struct Case {
        uint16_t waiting;
        const char* step;  // nullptr: no step
    };
    for (const Case& c : {Case{0x3300, "scene_set_view_distance(1)"}, Case{0x001F, "scene_set_view_distance(0)"},
                          Case{0x3100, nullptr}, Case{0, nullptr}}) {
        GameMachine<P> m;
        Keys<P> k(m);
        k.waiting = c.waiting;
        m.set_ds_word(P::ds::bout_selected_camera, 4);
        ASSERT_TRUE(m.call(P::Rid::bout_camera_keys).returned);
        EXPECT_EQ(cpu_regs.AX, 0);
        EXPECT_EQ(k.log.lines, c.step ? std::vector<std::string>{c.step} : std::vector<std::string>{}) << c.waiting;
    }
}

TYPED_TEST(BoutFrame, HighlightIsTwoXorOutlinesAroundTheSelectedCellInGridModeOnly) {
    using P = TypeParam;
    struct Case {
        uint16_t grid, selected;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{0, 4, {}},
                          Case{1, 4, {"mod_draw_frame2(109,54,190,103,0077)", "mod_draw_frame2(108,53,191,104,0077)"}},
                          Case{1, 16, {"mod_draw_frame2(9,4,90,53,0077)", "mod_draw_frame2(8,3,91,54,0077)"}}}) {
        GameMachine<P> m;
        SharedCallLog log;
        for (uint16_t i = 0; i < 3; i++) {
            m.set_ds_word(uint16_t(P::ds::bout_grid_x + 2 * i), uint16_t(10 + 100 * i));
            m.set_ds_word(uint16_t(P::ds::bout_grid_y + 2 * i), uint16_t(5 + 50 * i));
        }
        m.set_ds_word(P::ds::bout_colour_grid_frame, 0x77);
        m.set_ds_word(P::ds::bout_grid_mode, c.grid);
        m.set_ds_word(P::ds::bout_selected_camera, c.selected);
        watch(m, log, P::Rid::mod_draw_frame2, "nnnnw");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::bout_toggle_cell_highlight).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_EQ(log.lines, c.calls);
    }
}

// The highlight's stretches: PUSH BP / MOV BP,SP, the cell's choice (3, 4
// from camera 10 up), the grid's test; the corner from the camera still in
// AX (9) and the first outline's 14 pushes and CALL; POP BP / RETF out of
// the single view.
TYPED_TEST(BoutFrame, TheHighlightChargesItsFrameChoiceAndCorner) {
    using P = TypeParam;
    struct Case {
        uint16_t grid, selected;
        uint64_t first, total;  // to the first outline's CALL; the whole call without a grid
    };
    for (const Case& c : {Case{1, 4, 2 + 3 + 2 + 9 + 14, 0}, Case{1, 16, 2 + 4 + 2 + 9 + 14, 0},
                          Case{0, 4, 0, 2 + 3 + 2 + 2}, Case{0, 12, 0, 2 + 4 + 2 + 2}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::bout_grid_mode, c.grid);
        m.set_ds_word(P::ds::bout_selected_camera, c.selected);
        uint64_t first = 0;
        m.fake(P::Rid::mod_draw_frame2).action = [&] {
            if (first == 0) first = cpu_cycles;
        };
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::bout_toggle_cell_highlight).returned);
        if (c.grid != 0)
            EXPECT_EQ(first - before, c.first) << c.selected;
        else
            EXPECT_EQ(cpu_cycles - before, c.total) << c.selected;
    }
}

// The waiting key is kept in the frame's first word (BP-2) and tested from
// there on: from its CALL the store and CMP / JNZ (3), the second key's
// CMP / JNZ (2), then the distance's MOV / PUSH and CALL (3).
TYPED_TEST(BoutFrame, TheWaitingKeyIsKeptInTheFrameBeforeItsTests) {
    using P = TypeParam;
    constexpr uint16_t K_AT = RoutineMachine::STACK_TOP - 4 - 2 - 2;  // return address, BP
    for (const auto& [waiting, cycles] : {std::pair<uint16_t, uint64_t>{0x3300, 3 + 3}, {0x001F, 3 + 2 + 3}}) {
        GameMachine<P> m;
        Keys<P> k(m);
        k.waiting = waiting;
        uint64_t asked = 0, stepped = 0;
        m.fake(P::Rid::input_bios_key_waiting).action = [&] {
            asked = cpu_cycles;
            cpu_regs.AX = waiting;
        };
        m.fake(P::Rid::scene_set_view_distance).action = [&] { stepped = cpu_cycles; };
        m.set_ds_word(P::ds::bout_selected_camera, 4);
        ASSERT_TRUE(m.call(P::Rid::bout_camera_keys).returned);
        EXPECT_EQ(stepped - asked, cycles) << waiting;
        EXPECT_EQ(m.word(cpu_regs.SS, K_AT), waiting);
    }
}

// The view's size reads its argument once for both tables (n), the insets
// back from their words for the height, the width and their own pushes
// (Y, X, Y, X), and the argument again for the size's store.
TYPED_TEST(BoutFrame, ViewSizeReadsTheInsetsBackForEachPush) {
    using P = TypeParam;
    constexpr uint16_t ARG = RoutineMachine::STACK_TOP - 2;
    GameMachine<P> m;
    m.fake(P::Rid::draw3d_set_viewport);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::bout_frame_view_a, {uint16_t(2)}).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{ARG, 'n'}, {P::ds::bout_view_inset_x, 'X'}, {P::ds::bout_view_inset_y, 'Y'}}),
              "nYXYXn");
}

// The view's clearing tests the grid mode (g), then reads the insets back
// for the height, the width and their own pushes (Y, X, Y, X).
TYPED_TEST(BoutFrame, ViewClearingReadsTheInsetsBackForEachPush) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::gfx_fill_rect);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::bout_clear_view_area).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::bout_grid_mode, 'g'},
                            {P::ds::bout_view_inset_x, 'X'},
                            {P::ds::bout_view_inset_y, 'Y'}}),
              "gYXYX");
}

// Both outlines of a cell push the grid frame's colour from memory, each
// its own read.
TYPED_TEST(BoutFrame, EachCellOutlinePushesTheColourFromMemory) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::bout_grid_mode, 1);
    m.fake(P::Rid::mod_draw_frame2);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::bout_toggle_cell_highlight).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{P::ds::bout_colour_grid_frame, 'c'}}), "cc");
}

TYPED_TEST(BoutFrame, ViewSizeSetsTheInsetsAndAViewportOf159RowsLessTheInsets) {
    using P = TypeParam;
    GameMachine<P> m;
    SharedCallLog log;
    const uint16_t xs[4] = {0, 16, 32, 48}, ys[4] = {0, 10, 20, 30};
    for (uint16_t i = 0; i < 4; i++) {
        m.set_ds_word(uint16_t(P::ds::bout_inset_x_table + 2 * i), xs[i]);
        m.set_ds_word(uint16_t(P::ds::bout_inset_y_table + 2 * i), ys[i]);
    }
    watch(m, log, P::Rid::draw3d_set_viewport, "nnnn");
    ASSERT_TRUE(m.call(P::Rid::bout_frame_view_a, {uint16_t(2)}).returned);
    ASSERT_TRUE(m.call(P::Rid::bout_frame_view_a, {uint16_t(0)}).returned);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"draw3d_set_viewport(32,20,256,119)", "draw3d_set_viewport(0,0,320,159)"}));
    EXPECT_EQ(m.ds_word(P::ds::bout_view_size), 0);
    ASSERT_TRUE(m.call(P::Rid::bout_frame_view_a, {uint16_t(3)}).returned);
    EXPECT_EQ(m.ds_word(P::ds::bout_view_inset_x), 48);
    EXPECT_EQ(m.ds_word(P::ds::bout_view_inset_y), 30);
    EXPECT_EQ(m.ds_word(P::ds::bout_view_size), 3);
}

// The viewport's call: the insets' loads and stores (8), each size made and
// pushed (MOV / SHL / MOV DX,n / SUB / PUSH DX), the insets pushed and the
// CALL (13); after it ADD SP, the size's MOV / MOV, POP BP and RETF (5).
TYPED_TEST(BoutFrame, ViewSizeChargesTheSizesPushesAndItsExit) {
    using P = TypeParam;
    GameMachine<P> m;
    uint64_t at = 0;
    m.fake(P::Rid::draw3d_set_viewport).action = [&at] { at = cpu_cycles; };
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::bout_frame_view_a, {uint16_t(1)}).returned);
    EXPECT_EQ(at - start, 21u);
    EXPECT_EQ(cpu_cycles - at, 5u);
}

// The view inset by 16 and 10, in the grid mode `grid`.
template <class P>
void inset_view(GameMachine<P>& m, uint16_t grid) {
    m.set_ds_word(P::ds::bout_view_inset_x, 16);
    m.set_ds_word(P::ds::bout_view_inset_y, 10);
    m.set_ds_word(P::ds::bout_grid_mode, grid);
}

TYPED_TEST(BoutFrame, BorderFillsThePanelColourAndClearsTheViewOnlyInTheSingleView) {
    using P = TypeParam;
    for (uint16_t grid : {0, 1}) {
        GameMachine<P> m;
        SharedCallLog log;
        m.set_ds_word(P::ds::colour_panel, 0x0045);
        inset_view(m, grid);
        watch(m, log, P::Rid::surf_save_contexts, "");
        watch(m, log, P::Rid::surf_restore_contexts, "");
        watch(m, log, P::Rid::surf_select_back_buffer, "");
        watch(m, log, P::Rid::gfx_fill_rect, "nnnnw");
        watch(m, log, P::Rid::surf_copy_back_buffer_rects, "nnnn");
        watch(m, log, P::Rid::front_clip_full_screen, "");
        CallStretches stretches(log);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::bout_draw_view_border).returned);
        // Its 94 bytes hold 39 instructions, the calls to the clearing and
        // the clip each PUSH CS and a near CALL; the clearing charges its own.
        EXPECT_EQ(cpu_cycles - before, 39u + (grid == 0 ? 19u : 3u)) << grid;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        std::vector<std::string> expected = {"surf_save_contexts()", "surf_select_back_buffer()",
                                             "gfx_fill_rect(0,0,320,160,0045)"};
        if (grid == 0) expected.push_back("gfx_fill_rect(16,10,288,139,0000)");
        for (const char* s : {"surf_restore_contexts()", "surf_copy_back_buffer_rects(0,320,0,160)",
                              "front_clip_full_screen()"})
            expected.push_back(s);
        EXPECT_EQ(log.lines, expected) << grid;
    }
}

// The view's clearing on its own: its 50 bytes hold the test (2), the fill's
// arguments and CALL (15), ADD SP and RETF, or the test and RETF in the grid.
TYPED_TEST(BoutFrame, TheViewsClearingChargesWhatItsBytesHold) {
    using P = TypeParam;
    for (uint16_t grid : {0, 1}) {
        GameMachine<P> m;
        SharedCallLog log;
        inset_view(m, grid);
        watch(m, log, P::Rid::gfx_fill_rect, "nnnnw");
        CallStretches stretches(log);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::bout_clear_view_area).returned);
        EXPECT_EQ(cpu_cycles - before, grid == 0 ? 19u : 3u) << grid;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << grid;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << grid;
    }
}

// The view's size, border and clearing fill their rooms (68 bytes, 93 and
// 49 with their pads), so each call returns where their bytes put it: the
// call pushes that offset and the run after it reports there, as does the
// clearing's RETF, where its JNZ lands. Offsets from each routine's entry.
TYPED_TEST(BoutFrame, TheViewsRoutinesReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* way;
        Rid routine;
        uint16_t grid;
        std::vector<uint16_t> returns, ips;
    };
    const std::vector<uint16_t> border{0x0F, 0x17, 0x2C, 0x33, 0x3C, 0x52, 0x59};
    std::vector<uint16_t> border_ips{0};
    border_ips.insert(border_ips.end(), border.begin(), border.end());
    const Case cases[] = {
        {"view size", Rid::bout_frame_view_a, 0, {0x39}, {0, 0, 0x39}},
        {"border", Rid::bout_draw_view_border, 0, border, border_ips},
        {"clearing", Rid::bout_clear_view_area, 0, {0x2D}, {0, 0, 0x2D, 0x30}},
        {"clearing in the grid", Rid::bout_clear_view_area, 1, {}, {0, 0x30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.routine).off;
        inset_view(m, c.grid);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (Rid id : {Rid::draw3d_set_viewport, Rid::surf_save_contexts, Rid::surf_select_back_buffer, Rid::gfx_fill_rect,
                       Rid::bout_clear_view_area, Rid::surf_restore_contexts, Rid::surf_copy_back_buffer_rects,
                       Rid::front_clip_full_screen})
            if (id != c.routine) m.fake(id).action = note;
        BlockStamps blocks;
        const CallResult r = c.routine == Rid::bout_frame_view_a ? m.call(c.routine, {uint16_t(1)}) : m.call(c.routine);
        ASSERT_TRUE(r.returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x5E);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

// The frames: the grid's second cell is the fight frame's one word, and
// the camera keys' two words lie between BP and the calls they make.
TYPED_TEST(BoutFrame, TheFrameStepAndTheCameraKeysBuildTheirLocals) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    {
        GameMachine<P> m;
        Frame<P> f(m);
        m.set_ds_word(P::ds::bout_grid_mode, 1);
        m.set_ds_word(P::ds::bout_selected_camera, 7);
        constexpr uint16_t CELL_AT = TOP - 2 - 4 - 4;  // one argument, return address, BP
        m.poke_word(cpu_regs.SS, CELL_AT, 0xEEEE);
        ASSERT_TRUE(m.call(P::Rid::bout_fight_frame, {uint16_t(0)}).returned);
        EXPECT_EQ(m.word(cpu_regs.SS, CELL_AT), 7);
    }
    {
        GameMachine<P> m;
        Fake& key = m.fake(P::Rid::input_key_down);
        key.action = [] { cpu_regs.AX = 0; };
        m.fake(P::Rid::input_bios_key_waiting).action = [] { cpu_regs.AX = 0; };
        m.set_ds_word(P::ds::bout_selected_camera, 4);
        ASSERT_TRUE(m.call(P::Rid::bout_camera_keys).returned);
        ASSERT_GE(key.count(), 1u);
        // Return address, BP, two words, the scan code, the far call's return.
        EXPECT_EQ(key.calls[0].regs.SP, uint16_t(TOP - 4 - 2 - 4 - 2 - 4));
    }
}

}  // namespace
