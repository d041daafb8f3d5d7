// The result text screen: the lines chosen for each result, the picture
// composed in the back buffer and the view area blanked on the screen (pixel
// by pixel, with the real blitters), the replay's set-up and its four ways
// of stopping, the final wait, and the words left for the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ShowResult, Vga, Ega, Cga, Tandy);
// Its pixels are read through the MCGA/VGA renderer's test surface.
JABWELL_PROGRAMS(ShowResultPicture, Vga);

using gfx_test::Surface;

// The test's own places.
constexpr uint16_t VIEW_CONTEXT_SEG = 0x6400, VIEW_BITMAP_SEG = 0x6000;
constexpr uint16_t FRAME_IMAGES_SEG = 0x7100, BACKDROP_IMAGES_SEG = 0x7200;
constexpr Surface BACK{0x5000, 0, 320, 320, 200, 0x5500};
constexpr Surface SCREEN{0xA000, 0, 320, 320, 200, 0x5800};

// Far pointers of an image table: entry i is seg:i unless the test puts
// real bitmaps there.
template <class P>
void fill_table(GameMachine<P>& m, uint16_t slot, uint16_t count, uint16_t seg) {
    for (uint16_t i = 0; i < count; i++) m.set_ds_dword(uint16_t(slot + 4 * i), uint32_t(seg) << 16 | i);
}

uint16_t next(std::deque<uint16_t>& q) {
    if (q.empty()) return 1;
    uint16_t v = q.front();
    q.pop_front();
    return v;
}

// The screen's surroundings: every callee recorded, the surface created at
// 6400:0000 with its bitmap at 6000:0000, fire and the deadline answered
// from queues (then 1), the lines written as "text@y" or "winner@y" /
// "loser@y". With `real_drawing` the blitters, the mirror, the grab, the
// fill and the clip window run for real on BACK and SCREEN.
template <class P>
struct ResultScreen {
    using Rid = typename P::Rid;
    SharedCallLog log;
    std::vector<std::string> lines;
    std::vector<uint64_t> at;  // the cycle count at each logged call
    std::deque<uint16_t> fire, passed;
    std::function<void()> on_frame;  // inside each draw3d_screen_frame
    std::function<void()> on_back, on_screen;  // where the surface selections lead, for the drawing

    ResultScreen(GameMachine<P>& m, bool real_drawing = false) {
        struct Watched {
            Rid id;
            const char* args;
            bool drawing;
        };
        const Watched callees[] = {
            {Rid::surf_free_back_buffer, "", false},        {Rid::front_release_picture_slot, "n", false},
            {Rid::front_load_picture, "n", false},          {Rid::game_load_song, "n", false},
            {Rid::ui_random_below, "n", false},             {Rid::surf_select_text_state, "f", false},
            {Rid::gfx_set_text_colors, "nn", false},        {Rid::gfx_draw_rle_bitmap, "f", true},
            {Rid::gfx_draw_bitmap_fast, "f", true},         {Rid::mod_flip_shape_horizontal, "f", true},
            {Rid::gfx_draw_bitmap_fast_at, "fnn", true},    {Rid::gfx_draw_bitmap_variant_a, "fnn", true},
            {Rid::draw3d_set_view_layout, "n", false},      {Rid::fight_set_phase, "n", false},
            {Rid::fight_enter_replay, "", false},           {Rid::fight_run_until, "d", false},
            {Rid::fight_pause_on, "", false},               {Rid::fight_tick, "", false},
            {Rid::fight_pause_off, "", false},              {Rid::surf_present_frame, "", false},
            {Rid::timer_set_deadline, "d", false},          {Rid::gfx_fill_rect, "nnnnn", true},
            {Rid::surf_set_redraw_flags, "", false},        {Rid::gfx_set_clip_window, "nnnn", true},
            {Rid::gfx_draw_bitmap_at, "fnn", true},         {Rid::fight_leave_replay, "", false},
            {Rid::input_flush_bios_keys, "", false},        {Rid::ui_show_picture_with_palette, "n", false},
            {Rid::res_release, "f", false},                 {Rid::gfx_clear_clip_window, "n", false},
            {Rid::show_reveal_screen, "", false},           {Rid::front_free_picture_slot, "n", false},
        };
        for (const Watched& w : callees)
            if (!(real_drawing && w.drawing)) watch(m, log, w.id, w.args, [this] { at.push_back(cpu_cycles); });
        watch(m, log, Rid::surf_select_back_buffer, "", [this] {
            at.push_back(cpu_cycles);
            if (on_back) on_back();
        });
        watch(m, log, Rid::surf_select_screen, "", [this] {
            at.push_back(cpu_cycles);
            if (on_screen) on_screen();
        });
        watch(m, log, Rid::surf_create_buffer, "nn", [this] {
            at.push_back(cpu_cycles);
            cpu_regs.DX = VIEW_CONTEXT_SEG, cpu_regs.AX = 0;
        });
        watch(m, log, Rid::ui_fire_pressed, "", [this] {
            at.push_back(cpu_cycles);
            cpu_regs.AX = next(fire);
        });
        watch(m, log, Rid::timer_deadline_passed, "", [this] {
            at.push_back(cpu_cycles);
            cpu_regs.AX = next(passed);
        });
        watch(m, log, Rid::draw3d_screen_frame, "", [this] {
            at.push_back(cpu_cycles);
            if (on_screen) on_screen();  // where the frame routine leaves the drawing
            if (on_frame) on_frame();
        });
        Fake& name = m.fake(Rid::show_print_phrase);
        name.action = [this, &name] {
            const auto& a = name.calls.back().args;
            lines.push_back(std::string(a[0] == 0 ? "winner" : "loser") + "@" + std::to_string(a[1]));
            log.lines.push_back("show_print_phrase(" + std::to_string(a[0]) + "," + std::to_string(a[1]) + ")");
            at.push_back(cpu_cycles);
        };
        Fake& print = m.fake(Rid::game_print_measured);
        print.action = [this, &print, &m] {
            const auto& a = print.calls.back().args;
            lines.push_back(ds_text(m, a[0]) + "@" + std::to_string(a[1]));
            log.lines.push_back("game_print_measured(" + std::to_string(a[0]) + "," + std::to_string(a[1]) + ")");
            at.push_back(cpu_cycles);
        };

        m.budget = 50'000'000;
        m.poke_word(VIEW_CONTEXT_SEG, 0, 0x0000), m.poke_word(VIEW_CONTEXT_SEG, 2, VIEW_BITMAP_SEG);
        m.poke_word(VIEW_BITMAP_SEG, 0, 160), m.poke_word(VIEW_BITMAP_SEG, 2, 102);
        m.set_ds_dword(P::ds::show_result_text_state, 0x73000010);  // the result lines' style
        m.set_ds_dword(P::ds::bout_default_text_state, 0x73000020);  // the usual style
        m.set_ds_dword(P::ds::round_time_limit, 180000);      // the round's length
        m.set_ds_dword(P::ds::fight_clock, 100000);      // the fight clock
        m.set_ds_word(P::ds::show_health[0], 100), m.set_ds_word(P::ds::show_health[1], 100);
        if (!real_drawing) {
            fill_table(m, P::ds::show_frame_images, 7, FRAME_IMAGES_SEG);
            fill_table(m, P::ds::show_backdrop_images, 10, BACKDROP_IMAGES_SEG);
        }
        m.set_ds_word(P::ds::overlay_number, 2);  // backdrop row 2: images 9, 4, 7, 1
        const uint16_t row[4] = {9, 4, 7, 1};
        for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(P::ds::show_backdrops + 16 + 2 * i), row[i]);
    }

    // The calls logged between the first `from` and the next `to` after it.
    std::vector<std::string> between(const std::string& from, const std::string& to) const {
        std::vector<std::string> out;
        auto it = std::find(log.lines.begin(), log.lines.end(), from);
        if (it == log.lines.end()) return out;
        for (++it; it != log.lines.end() && *it != to; ++it) out.push_back(*it);
        return out;
    }
};

TYPED_TEST(ShowResult, TheScreenRunsItsStepsInOrder) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    ResultScreen<P> s(m);
    s.log.answers["ui_random_below"] = {2, 20};  // picture 3, then 70 ticks of run-out
    s.fire = {0, 1, 0, 1};                       // one pass of the replay; the second test of the wait
    s.passed = {0, 1};
    m.set_ds_word(P::ds::bout_result, 0xFFFF);               // not decided: no line
    {
        CallStretches stretches(s.log);
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    EXPECT_TRUE(s.lines.empty());
    // The clock's hold and release, by the names the program's table gives them.
    const std::string release = std::string(P::addr[size_t(Rid::fight_pause_on)].name) + "()";
    const std::string hold = std::string(P::addr[size_t(Rid::fight_pause_off)].name) + "()";
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{
        "surf_free_back_buffer()", "front_release_picture_slot(16)", "front_release_picture_slot(4)",
        "front_load_picture(17)", "front_load_picture(18)", "game_load_song(3)", "surf_select_back_buffer()",
        "surf_create_buffer(160,102)",
        "gfx_draw_rle_bitmap(7100:0000)", "ui_random_below(5)", "gfx_draw_rle_bitmap(7100:0003)",
        "surf_select_text_state(7300:0010)", "gfx_set_text_colors(0,0)", "surf_select_text_state(7300:0020)",
        "gfx_draw_bitmap_fast(7200:0009)", "mod_flip_shape_horizontal(7200:0009)",
        "gfx_draw_bitmap_fast_at(7200:0009,160,71)", "gfx_draw_bitmap_fast(7200:0004)",
        "gfx_draw_bitmap_fast(7200:0007)", "gfx_draw_bitmap_fast(7200:0001)",
        plain_routine_name(P::addr[size_t(Rid::gfx_draw_bitmap_variant_a)].name) + "(6000:0000,80,71)",
        "draw3d_set_view_layout(7)", "fight_set_phase(9)", "fight_enter_replay()", "fight_run_until(85000)",
        release, "fight_tick()", "draw3d_screen_frame()", "draw3d_screen_frame()",
        hold, "surf_present_frame()", release,
        "ui_fire_pressed()", "draw3d_screen_frame()", "ui_fire_pressed()",
        "ui_random_below(50)", "timer_set_deadline(70)",
        "draw3d_screen_frame()", "timer_deadline_passed()", "draw3d_screen_frame()", "timer_deadline_passed()",
        "fight_leave_replay()", "input_flush_bios_keys()", "ui_show_picture_with_palette(1)",
        "timer_set_deadline(1000)", "ui_fire_pressed()", "ui_fire_pressed()",
        "surf_release_buffer(6400:0000)", "surf_select_back_buffer()", "gfx_clear_clip_window(0)",
        "show_reveal_screen()", "surf_free_back_buffer()", "front_free_picture_slot(18)",
        "front_free_picture_slot(17)", "surf_select_text_state(7300:0020)", "ui_show_picture_with_palette(0)"}));
}

TYPED_TEST(ShowResult, TheLinesFollowTheKindTheWinnerAndTheResultWithTheirDraws) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t kind, winner, result;
        uint8_t number;                 // side 0's number byte
        std::deque<uint16_t> draws;     // answers after the picture's draw
        std::vector<std::string> lines;
        std::vector<std::string> bounds;  // the draws made after the picture's
    };
    const Case cases[] = {
        {2, 0, 1, 1, {}, {"again@46"}, {}},
        {2, 0, 5, 3, {}, {"won@46"}, {}},  // the result is not looked at
        {2, 1, 1, 1, {51}, {"lost a@46"}, {"100"}},
        {2, 1, 0xFFFF, 1, {50}, {"lost b@46"}, {"100"}},
        {2, 5, 5, 1, {}, {"draw a@40", "draw b@52"}, {}},  // no side won: the result decides
        {0, 0, 1, 0, {51, 5}, {"winner@34", "named 5@46", "loser@58"}, {"100", "5"}},
        {1, 1, 1, 0, {50, 4}, {"count 4@46"}, {"100", "4"}},
        {0, 0, 2, 0, {100}, {"loser@34", "split loser@46"}, {"100"}},
        {0, 1, 2, 0, {0}, {"winner@34", "split winner@46"}, {"100"}},
        {0, 0, 3, 0, {1}, {"down 1@46"}, {"1"}},
        {1, 0, 6, 0, {3}, {"winner@34", "cards 3@46", "loser@58"}, {"3"}},
        {0, 1, 4, 0, {2}, {"loser@34", "stoppage@46", "stop 2@58"}, {"2"}},
        {0, 0, 7, 0, {1}, {"winner@40", "stopped winner@52"}, {"1"}},
        {0, 0, 7, 0, {0, 1}, {"stopped a@46"}, {"1", "1"}},
        {0, 0, 7, 0, {0, 0}, {"stopped b@46"}, {"1", "1"}},
        {1, 1, 5, 0, {}, {"draw a@40", "draw b@52"}, {}},
        {1, 1, 0xFFFF, 0, {}, {}, {}},
        {0, 0, 0, 0, {}, {}, {}},
    };
    const std::pair<uint16_t, const char*> texts[] = {
        {P::ds::show_top_won_again, "again"},     {P::ds::show_top_won, "won"},
        {P::ds::show_top_lost_a, "lost a"},       {P::ds::show_top_lost_b, "lost b"},
        {P::ds::show_split_loser, "split loser"}, {P::ds::show_split_winner, "split winner"},
        {P::ds::show_stoppage_loser, "stoppage"}, {P::ds::show_stopped_winner, "stopped winner"},
        {P::ds::show_stopped_a, "stopped a"},     {P::ds::show_stopped_b, "stopped b"},
        {P::ds::show_draw_a, "draw a"},           {P::ds::show_draw_b, "draw b"},
    };
    struct Table {
        uint16_t at, entries;
        const char* name;
    };
    const Table tables[] = {{P::ds::show_count_phrases, 5, "count"},
                            {P::ds::show_unanimous_phrases, 4, "cards"},
                            {P::ds::show_count_named_phrases, 6, "named"},
                            {P::ds::show_stoppage_phrases, 3, "stop"},
                            {P::ds::show_knockdown_phrases, 2, "down"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        ResultScreen<P> s(m);
        for (const auto& [at, text] : texts) m.poke_text(P::dgroup, at, text);
        uint16_t store = 0x3000;
        for (const Table& t : tables)
            for (uint16_t r = 0; r < t.entries; r++, store += 0x10) {
                m.set_ds_word(uint16_t(t.at + 2 * r), store);
                m.poke_text(P::dgroup, store, (std::string(t.name) + " " + std::to_string(r)).c_str());
            }
        m.set_ds_word(P::ds::fight_kind, c.kind);
        m.set_ds_word(P::ds::bout_winner, c.winner);
        m.set_ds_word(P::ds::bout_result, c.result);
        m.poke(P::dgroup, P::ds::show_side_0_number, {c.number});
        std::deque<uint16_t> draws = c.draws;
        draws.push_front(0);  // the picture
        s.log.answers["ui_random_below"] = draws;
        CallStretches stretches(s.log);
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.kind << " " << c.winner << " " << c.result;
        EXPECT_EQ(s.lines, c.lines) << c.kind << " " << c.winner << " " << c.result;
        std::vector<std::string> bounds;
        for (const std::string& l : s.between("gfx_set_text_colors(0,0)", "surf_select_text_state(7300:0020)"))
            if (l.rfind("ui_random_below(", 0) == 0) bounds.push_back(l.substr(16, l.size() - 17));
        EXPECT_EQ(bounds, c.bounds) << c.kind << " " << c.winner << " " << c.result;
    }
}

TYPED_TEST(ShowResult, TheReplaySeeksFifteenThousandUnitsBeforeTheClock) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint32_t clock : {100000u, 15000u, 4000u}) {
        GameMachine<P> m;
        ResultScreen<P> s(m);
        m.set_ds_dword(P::ds::fight_clock, clock);
        m.set_ds_dword(P::ds::round_time_limit, clock);  // the replay loop ends at once
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);
        // A negative time goes through as it is: the seek limits it to 0.
        EXPECT_EQ(s.log.count("fight_run_until(" + std::to_string(int32_t(clock) - 15000) + ")"), 1u) << clock;
    }
}

// What the 3D view and the sound find while the replay runs, and what the
// caller finds afterwards.
TYPED_TEST(ShowResult, TheViewAndTheMuteAreSetForTheReplayAndLeftAsTheCallerExpects) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    ResultScreen<P> s(m);
    m.set_ds_word(P::ds::draw3d_overlay_picture, 0), m.set_ds_word(P::ds::view_surface_present, 0);
    m.set_ds_dword(P::ds::view_buffer, 0x12345678);
    m.set_ds_word(P::ds::show_effects_muted, 0), m.set_ds_word(P::ds::bout_grid_mode, 0);
    std::vector<std::string> seen;
    auto state = [&m] {
        char buf[80];
        std::snprintf(buf, sizeof buf, "%04X %04X %08X %04X %04X", m.ds_word(P::ds::view_surface_present),
                      m.ds_word(P::ds::draw3d_overlay_picture), unsigned(m.ds_dword(P::ds::view_buffer)),
                      m.ds_word(P::ds::show_effects_muted), m.ds_word(P::ds::bout_grid_mode));
        return std::string(buf);
    };
    Fake& phase = m.fake(Rid::fight_set_phase);
    phase.action = [&] { seen.push_back("phase " + state()); };
    Fake& layout = m.fake(Rid::draw3d_set_view_layout);
    layout.action = [&] { seen.push_back("layout " + state()); };
    s.on_frame = [&] { seen.push_back("frame " + state()); };
    Fake& leave = m.fake(Rid::fight_leave_replay);
    leave.action = [&] { seen.push_back("leave " + state()); };
    s.fire = {0, 1};
    s.passed = {1};
    ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "layout 0000 0000 12345678 0000 0000",
                        "phase 0001 0001 64000000 0000 0000",
                        "frame 0001 0001 64000000 0000 0000",  // the two frames before the picture is shown
                        "frame 0001 0001 64000000 0000 0000",
                        "frame 0001 0001 64000000 0001 0001",  // the replay's pass
                        "frame 0001 0001 64000000 0001 0001",  // the run-out
                        "leave 0001 0001 64000000 0000 0000",
                    }));
    EXPECT_EQ(state(), "0000 0001 64000000 0000 0000");
}

TYPED_TEST(ShowResult, TheReplayStopsAtTheFirstOfTheRoundsEndTheRecordingsEndFireOrHealthOut) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int32_t left;          // round_time_limit - fight_clock at the start
        uint16_t hold_after;   // frames after which clock_hold is set (0: never)
        uint16_t fire_on;      // the fire test that answers 1 (0: never)
        uint16_t health_word;  // 0, or the health copy set after the first frame
        uint16_t health;
        bool from_start;       // the health copy is set before the replay instead
        size_t frames;
        const char* what;
    };
    // From 14000 left, 1000 a frame: the MCGA/VGA and EGA replays stop below
    // 11000, after the fourth frame; the CGA and Tandy ones at 11000, after the third.
    const size_t from_14000 = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy> ? 3 : 4;
    const Case cases[] = {
        {10999, 0, 0, 0, 0, false, 0, "less than 11000 left"},
        {-1, 0, 0, 0, 0, false, 0, "past the round's end: a signed difference"},
        {14000, 0, 0, 0, 0, false, from_14000, "1000 a frame"},
        {80000, 2, 0, 0, 0, false, 2, "the recording's end"},
        {80000, 0, 3, 0, 0, false, 2, "fire on the third test"},
        {80000, 0, 0, P::ds::show_health[1], 0, false, 1, "boxer 1 out"},
        {80000, 0, 0, P::ds::show_health[0], 0xFFF6, false, 1, "boxer 0 below 0"},
        {80000, 0, 0, P::ds::show_health[0], 0, false, 1, "boxer 0 out"},
        {80000, 0, 0, P::ds::show_health[1], 0x8000, false, 1, "boxer 1 far below 0"},
        {80000, 0, 0, P::ds::show_health[1], 0, true, 1, "out already: tested after the frame"},
        {14000, 0, 0, P::ds::show_health[0], 1, false, from_14000, "one point of health left goes on"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ResultScreen<P> s(m);
        m.set_ds_dword(P::ds::fight_clock, uint32_t(180000 - c.left));
        size_t frames = 0;
        s.on_frame = [&] {  // the replay's passes: effects muted, the run-out not begun
            if (m.ds_word(P::ds::show_effects_muted) == 0 || s.log.count("ui_random_below(50)") != 0) return;
            frames++;
            m.set_ds_dword(P::ds::fight_clock, m.ds_dword(P::ds::fight_clock) + 1000);
            if (frames == c.hold_after) m.set_ds_word(P::ds::clock_hold, 1);
            if (c.health_word != 0) m.set_ds_word(c.health_word, c.health);
        };
        if (c.from_start) m.set_ds_word(c.health_word, c.health);
        for (uint16_t i = 1; i < 10; i++) s.fire.push_back(i == c.fire_on ? 1 : 0);
        s.passed = {0, 0, 1};
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned) << c.what;
        EXPECT_EQ(frames, c.frames) << c.what;
        // Then three frames of run-out whatever stopped it, before the replay is left.
        auto after = s.between("ui_random_below(50)", "fight_leave_replay()");
        EXPECT_EQ(std::count(after.begin(), after.end(), "draw3d_screen_frame()"), 3) << c.what;
    }
}

// The replay's test of the time left, from the last pause to the run-out's
// draw: the flags' two stores (two), then MOV / MOV / SUB / SBB and the JL
// out on a negative high word (five; a high word of 0 runs on through the
// JNZ and the CMP and JB out: eight), the draw's MOV, PUSH and CALL (three)
// after the deadline's two.
TYPED_TEST(ShowResult, ATimePastTheRoundsEndLeavesTheReplayAtItsJl) {
    using P = TypeParam;
    const struct {
        int32_t left;
        uint64_t charge;
    } cases[] = {{-1, 2 + 5 + 2 + 3}, {-70000, 2 + 5 + 2 + 3}, {10999, 2 + 8 + 2 + 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        GameMachine<P> m;
        ResultScreen<P> s(m);
        m.set_ds_dword(P::ds::fight_clock, uint32_t(180000 - c.left));
        s.passed = {0, 0, 1};
        ASSERT_TRUE(m.call(P::Rid::show_phrase_text_screen).returned);
        ASSERT_EQ(s.at.size(), s.log.lines.size());
        const std::string pause = std::string(P::addr[size_t(P::Rid::fight_pause_on)].name) + "()";
        const auto draw = std::find(s.log.lines.begin(), s.log.lines.end(), "ui_random_below(50)");
        ASSERT_NE(draw, s.log.lines.end());
        const size_t k = size_t(draw - s.log.lines.begin());
        ASSERT_GE(k, 1u);
        ASSERT_EQ(s.log.lines[k - 1], pause);
        EXPECT_EQ(s.at[k] - s.at[k - 1], c.charge);
    }
}

// With exactly 11000 units left the MCGA/VGA and EGA replays take one more
// pass; the CGA and Tandy replays stop there (11000 or less).
TYPED_TEST(ShowResult, WithExactly11000LeftTheReplayStopsWhereTheProgramSays) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr bool stops_at_limit = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy>;
    for (int32_t left : {11000, 11001}) {
        GameMachine<P> m;
        ResultScreen<P> s(m);
        m.set_ds_dword(P::ds::fight_clock, uint32_t(180000 - left));
        size_t frames = 0;
        s.on_frame = [&] {
            if (m.ds_word(P::ds::show_effects_muted) == 0 || s.log.count("ui_random_below(50)") != 0) return;
            frames++;
            m.set_ds_dword(P::ds::fight_clock, m.ds_dword(P::ds::fight_clock) + 1000);
        };
        s.fire = {0, 0, 0, 1};
        s.passed = {1};
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned) << left;
        EXPECT_EQ(frames, left == 11000 && stops_at_limit ? 0u : 1u) << left;
    }
}

TYPED_TEST(ShowResult, TheFinalWaitEndsOnFireOrInADemonstrationAlsoByTime) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t session;
        std::deque<uint16_t> fire, passed;  // in the wait
        size_t fire_tests, time_tests;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 1}, {1, 1, 1}, 4, 0},  // no time-out outside a demonstration
        {1, {0, 0, 0, 1}, {0, 1}, 2, 2},
        {1, {0, 1}, {0, 0, 0}, 2, 1},        // fire is tested first
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ResultScreen<P> s(m);
        m.set_ds_word(P::ds::session_state, c.session);
        m.set_ds_dword(P::ds::fight_clock, 175000);  // no replay pass
        s.fire = c.fire;
        s.passed = c.passed;
        s.passed.push_front(1);  // the run-out
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);
        auto wait = s.between("timer_set_deadline(1000)", "surf_release_buffer(6400:0000)");
        EXPECT_EQ(size_t(std::count(wait.begin(), wait.end(), "ui_fire_pressed()")), c.fire_tests) << c.session;
        EXPECT_EQ(size_t(std::count(wait.begin(), wait.end(), "timer_deadline_passed()")), c.time_tests) << c.session;
        EXPECT_EQ(s.between("input_flush_bios_keys()", "timer_set_deadline(1000)"),
                  (std::vector<std::string>{"ui_show_picture_with_palette(1)"}));
    }
}

// Each stretch of the screen's code takes time, one that holds no more than
// a call too: no call comes at the cycle count the call before it returned
// at, and none is charged less than its pushes, its CALL and the ADD SP
// after the call before. Both ways through the lines' draws, the blanking
// and both waits.
TYPED_TEST(ShowResult, NoStretchBetweenTwoCallsIsFree) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t result, blank, session;
        std::deque<uint16_t> fire, passed;
        const char* why;
    };
    const Case cases[] = {
        {0xFFFF, 0, 0, {0, 1, 0, 1}, {0, 1}, "no line, fire ends the wait"},
        {4, 1, 1, {0, 1, 0}, {0, 1, 1}, "a stoppage's three lines, the view blanked, a demonstration's wait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        ResultScreen<P> s(m);
        m.set_ds_word(P::ds::bout_result, c.result);
        m.set_ds_word(P::ds::sprite_remap_flag, c.blank);
        m.set_ds_word(P::ds::session_state, c.session);
        s.fire = c.fire;
        s.passed = c.passed;
        const uint64_t start = cpu_cycles;
        CallStretches stretches(s.log);
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        ASSERT_EQ(s.at.size(), s.log.lines.size());
        ASSERT_GT(s.at.size(), 50u);
        EXPECT_GT(s.at[0], start) << s.log.lines[0];
        for (size_t i = 1; i < s.at.size(); i++)
            EXPECT_GT(s.at[i], s.at[i - 1]) << s.log.lines[i - 1] << " then " << s.log.lines[i];
    }
}

// A draw is MOV AX,n / PUSH AX / CALL and ADD SP,2 after; a draw that is
// tested adds its CMP and jump. From one draw's call to the next the lines
// charge those six and nothing else.
TYPED_TEST(ShowResult, EachDrawChargesItsPushCallAndTest) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t result;
        std::deque<uint16_t> draws;
        const char* why;
    };
    const Case cases[] = {
        {1, {51, 5}, "counted out: above 50, then the named phrase's draw"},
        {7, {0, 1}, "stopped from the menu: not 1, then the other draw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        ResultScreen<P> s(m);
        m.set_ds_word(P::ds::bout_result, c.result);
        std::deque<uint16_t> draws = c.draws;
        draws.push_front(0);  // the picture
        s.log.answers["ui_random_below"] = draws;
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);
        ASSERT_EQ(s.at.size(), s.log.lines.size());
        std::vector<uint64_t> at;
        for (size_t i = 0; i < s.log.lines.size(); i++)
            if (s.log.lines[i].rfind("ui_random_below(", 0) == 0) at.push_back(s.at[i]);
        ASSERT_EQ(at.size(), 4u);  // the picture's, the two lines', the run-out's
        EXPECT_EQ(at[2] - at[1], 6u);
    }
}

// The result's tests come in the order 1, 2, 3, 6, 4, 7, 5, a CMP / JZ
// each: from the colours' CALL their ADD SP, the kind's and the winner's
// tests (4 + 2 + 2), the result's tests as far as the way goes, then the
// first line's pushes and CALL (a draw's 3, a name's 6, a text's 5).
// The lines' tests compare the words in memory, each test its own read:
// the kind (k), the winner (w) only where the kind is 2, both again for the
// second line, then the result (r) at each of its compares in the order 1,
// 2, 3, 6, 4, 7, 5.
TYPED_TEST(ShowResult, TheLinesTestsReadTheirWordsAtEachCompare) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t kind, winner, result;
        std::string want;
    };
    const Case cases[] = {
        {2, 0, 1, "kw"},          {2, 1, 1, "kwkw"},      {2, 5, 6, "kwkwrrrr"},
        {1, 0, 1, "kkr"},         {0, 1, 5, "kkrrrrrrr"}, {0, 0, 0, "kkrrrrrrr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.winner << " " << c.result);
        GameMachine<P> m;
        ResultScreen<P> s(m);
        m.set_ds_word(P::ds::fight_kind, c.kind);
        m.set_ds_word(P::ds::bout_winner, c.winner);
        m.set_ds_word(P::ds::bout_result, c.result);
        s.log.answers["ui_random_below"] = {0, 0, 0, 0, 0};
        ReadLog log;
        size_t from = 0, to = 0, styles = 0;
        m.fake(Rid::gfx_set_text_colors).action = [&] { from = log.all().size(); };
        m.fake(Rid::surf_select_text_state).action = [&] {
            if (++styles == 2) to = log.all().size();
        };
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);
        ASSERT_LT(from, to);
        const std::vector<ReadSeen> lines(log.all().begin() + long(from), log.all().begin() + long(to));
        EXPECT_EQ(read_letters(lines, cpu_linear(P::dgroup, 0),
                               {{P::ds::fight_kind, 'k'}, {P::ds::bout_winner, 'w'}, {P::ds::bout_result, 'r'}}),
                  c.want);
    }
}

TYPED_TEST(ShowResult, TheResultsTestsAreChargedInTheirOrder) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t result;
        uint64_t tests, first;
    };
    const Case cases[] = {{1, 1, 3}, {2, 2, 3}, {3, 3, 3}, {6, 4, 3}, {4, 5, 6}, {7, 6, 3}, {5, 7, 5}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        ResultScreen<P> s(m);
        m.set_ds_word(P::ds::bout_result, c.result);
        s.log.answers["ui_random_below"] = {0, 0, 0, 0, 0};
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);
        ASSERT_EQ(s.at.size(), s.log.lines.size());
        auto it = std::find(s.log.lines.begin(), s.log.lines.end(), "gfx_set_text_colors(0,0)");
        ASSERT_NE(it, s.log.lines.end());
        const size_t i = size_t(it - s.log.lines.begin());
        EXPECT_EQ(s.at[i + 1] - s.at[i], 1 + 4 + 2 + 2 * c.tests + c.first) << c.result;
    }
}

// Each replay pass after the first: from the frame's CALL the health tests
// (4) and the JMP back, the time left (its four, then JL and JNZ; where the
// high word is 0 the CMP with 11000 and its jump as well) and the hold's
// test with the fire's CALL (3).
TYPED_TEST(ShowResult, TheReplaysTimeTestIsChargedByItsHighWord) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (const auto& [clock, left_test] : {std::pair<uint32_t, uint64_t>{150000, 8}, {100000, 6}}) {
        GameMachine<P> m;
        ResultScreen<P> s(m);
        m.set_ds_word(P::ds::bout_result, 0xFFFF);
        m.set_ds_dword(P::ds::fight_clock, clock);
        s.fire = {0, 1, 1, 1};
        ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);
        ASSERT_EQ(s.at.size(), s.log.lines.size());
        const auto& l = s.log.lines;
        auto first = std::find(l.begin(), l.end(), "ui_fire_pressed()");
        auto frame = std::find(first, l.end(), "draw3d_screen_frame()");
        auto second = std::find(frame, l.end(), "ui_fire_pressed()");
        ASSERT_NE(second, l.end());
        EXPECT_EQ(s.at[size_t(second - l.begin())] - s.at[size_t(frame - l.begin())], 4 + 1 + left_test + 3) << clock;
    }
}

// Pictures for the pixel test: a raw bitmap (header, then rows) and a
// run-length one (each row one literal run).
template <class P>
void put_raw(GameMachine<P>& m, uint16_t seg, uint16_t off, uint16_t w, uint16_t h, int16_t x, int16_t y,
             uint8_t salt) {
    const uint16_t header[8] = {w, h, 0, 0, uint16_t(x), uint16_t(y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(seg, uint16_t(off + 2 * i), header[i]);
    for (uint16_t j = 0; j < h; j++)
        for (uint16_t i = 0; i < w; i++)
            m.poke(seg, uint16_t(off + 16 + j * w + i), {uint8_t(salt + i * 5 + j * 11 + (i >> 2))});
}
template <class P>
void put_rle(GameMachine<P>& m, uint16_t seg, uint16_t off, uint16_t w, uint16_t h, int16_t x, int16_t y,
             uint8_t salt) {
    const uint16_t header[8] = {w, h, 0, 0, uint16_t(x), uint16_t(y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(seg, uint16_t(off + 2 * i), header[i]);
    uint16_t at = uint16_t(off + 16);
    for (uint16_t j = 0; j < h; j++) {
        m.poke(seg, at++, {uint8_t(256 - w)});
        for (uint16_t i = 0; i < w; i++) m.poke(seg, at++, {uint8_t(salt + i * 5 + j * 11 + (i >> 2))});
    }
    m.poke(seg, at, {0});
}
// The same picture laid on a reference, mirrored or not.
void lay(gfx_test::Picture& p, uint16_t w, uint16_t h, int x, int y, uint8_t salt, bool mirrored = false) {
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            int k = mirrored ? w - 1 - i : i;
            p.at(x + i, y + j) = uint8_t(salt + k * 5 + j * 11 + (k >> 2));
        }
}
uint8_t replayed(int x, int y) { return uint8_t(x * 3 + y * 7 + 1); }

TYPED_TEST(ShowResultPicture, TheComposedPictureAndTheBlankedViewMatchAPlainDrawing) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    ResultScreen<P> s(m, true);
    s.on_back = [&m] { gfx_test::select(m, BACK); };
    s.on_screen = [&m] { gfx_test::select(m, SCREEN); };
    gfx_test::paint_ground(m, BACK);
    gfx_test::paint_ground(m, SCREEN);
    // Picture 17: the background (image 0) and image 4, drawn for the draw 3.
    put_rle(m, 0x7800, 0x0000, 100, 30, 0, 0, 0x10);
    put_rle(m, 0x7800, 0x2000, 40, 20, 250, 170, 0x40);
    m.set_ds_dword(P::ds::show_frame_images, 0x78000000), m.set_ds_dword(P::ds::show_frame_images + 16, 0x78002000);
    // Picture 18: image 9 beside its mirror, 4 inside the view, 7 across its edge, 1 outside it.
    put_raw(m, 0x7000, 0x0000, 80, 102, 80, 71, 0x21);
    put_raw(m, 0x7000, 0x3000, 30, 12, 120, 100, 0x52);
    put_raw(m, 0x7000, 0x4000, 20, 30, 230, 60, 0x63);
    put_raw(m, 0x7000, 0x5000, 16, 8, 8, 190, 0x74);
    const std::pair<uint16_t, uint16_t> backdrop[] = {{9, 0x0000}, {4, 0x3000}, {7, 0x4000}, {1, 0x5000}};
    for (const auto& [n, off] : backdrop)
        m.set_ds_dword(uint16_t(P::ds::show_backdrop_images + 4 * n), 0x70000000u | off);
    s.log.answers["ui_random_below"] = {3, 0};
    m.set_ds_word(P::ds::bout_result, 0xFFFF);
    m.set_ds_word(P::ds::sprite_remap_flag, 1);       // blank the view after the replay
    m.set_ds_word(P::ds::ui_text_colour, 0x123C);  // its colour, low byte used
    m.set_ds_dword(P::ds::fight_clock, 175000);

    gfx_test::Picture composed{}, grabbed{}, view_header{};
    m.fake(Rid::surf_present_frame).action = [&] { composed = gfx_test::snapshot(m, BACK); };
    m.fake(Rid::draw3d_set_view_layout).action = [&] {
        grabbed = gfx_test::snapshot(m, Surface{VIEW_BITMAP_SEG, 16, 160, 160, 102, 0});
    };
    // The replay draws into the view surface's bitmap.
    s.on_frame = [&] {
        for (uint16_t j = 0; j < 102; j++)
            for (uint16_t i = 0; i < 160; i++) m.poke(VIEW_BITMAP_SEG, uint16_t(16 + j * 160 + i), {replayed(i, j)});
    };
    s.passed = {1};
    ASSERT_TRUE(m.call(Rid::show_phrase_text_screen).returned);

    gfx_test::Picture want{BACK.seg, std::vector<uint8_t>(0x10000), BACK};
    for (uint32_t i = 0; i < 0x10000; i++) want.bytes[i] = gfx_test::ground(i);
    lay(want, 100, 30, 0, 0, 0x10);
    lay(want, 40, 20, 250, 170, 0x40);
    lay(want, 80, 102, 80, 71, 0x21);
    lay(want, 80, 102, 160, 71, 0x21, true);
    lay(want, 30, 12, 120, 100, 0x52);
    lay(want, 20, 30, 230, 60, 0x63);
    lay(want, 16, 8, 8, 190, 0x74);
    gfx_test::save_png(composed, "show_result_composed");
    EXPECT_EQ(gfx_test::first_difference(composed, want), -1);

    // The view's bitmap holds the composed area at (80, 71), which it records as its place.
    for (int j = 0; j < 102; j++)
        for (int i = 0; i < 160; i++)
            ASSERT_EQ(grabbed.bytes[size_t(16 + j * 160 + i)], want.at(80 + i, 71 + j)) << i << "," << j;
    EXPECT_EQ(m.word(VIEW_BITMAP_SEG, 8), 80);
    EXPECT_EQ(m.word(VIEW_BITMAP_SEG, 10), 71);

    // On the screen: 159 by 100 blanked, then the replay's top 16 rows put back.
    gfx_test::Picture screen = gfx_test::snapshot(m, SCREEN);
    gfx_test::Picture blank = screen;
    for (uint32_t i = 0; i < 0x10000; i++) blank.bytes[i] = gfx_test::ground(i);
    for (int y = 71; y < 171; y++)
        for (int x = 80; x < 239; x++) blank.at(x, y) = 0x3C;
    for (int y = 71; y < 87; y++)
        for (int x = 80; x < 240; x++) blank.at(x, y) = replayed(x - 80, y - 71);
    gfx_test::save_png(screen, "show_result_blanked");
    EXPECT_EQ(gfx_test::first_difference(screen, blank), -1);
    // And the clip window is the whole screen again.
    EXPECT_EQ(m.word(gfx_test::CS, uint16_t(gfx_test::CURRENT + 12)), 0);
    EXPECT_EQ(m.word(gfx_test::CS, uint16_t(gfx_test::CURRENT + 14)), 320);
    EXPECT_EQ(m.word(gfx_test::CS, uint16_t(gfx_test::CURRENT + 16)), 0);
    EXPECT_EQ(m.word(gfx_test::CS, uint16_t(gfx_test::CURRENT + 18)), 200);
}

}  // namespace
