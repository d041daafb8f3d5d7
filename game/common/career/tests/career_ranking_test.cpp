// The opponent ranking list: the rows around the player's rank, moving
// the selection within its bounds, choosing with the shown rank, refused
// challenges and the 1 key, mouse clicks on the list, and no roster.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/common/career/tests/box_reads.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerRanking, Vga, Ega, Cga, Tandy);

// A word as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

constexpr uint16_t ROSTER = 0x5000;  // the test's own place: the roster's segment

// Everything the screen calls faked; the roster holds records whose name
// byte is the index. Actions come from `choices` through ui_take_choice.
template <class P>
struct Ranking {
    SharedCallLog log;
    std::map<uint16_t, uint16_t> keys;  // scan code held -> 1
    Ranking(GameMachine<P>& m, uint8_t rank, std::vector<uint16_t> choices, bool roster = true) {
        m.poke(P::dgroup, P::ds::side_profile + 29, {rank});
        m.poke(P::dgroup, P::ds::weight_limits, {120, 140, 160, 180});
        m.poke(P::dgroup, P::ds::side_profile + 26, {50});  // class 0: every opponent weighs 135
        for (uint16_t k = 0; k < 50; k++) m.poke(ROSTER, uint16_t(136 * k), {uint8_t(k)});
        for (uint16_t k = 0; k < 50; k++) m.set_ds_word(uint16_t(P::ds::opponent_flags + 2 * k), 1);
        m.poke_word(0x4800, 0, 0), m.poke_word(0x4800, 2, 0x4810);
        for (uint16_t c : choices) log.answers["ui_take_choice"].push_back(c);
        log.answers["ui_take_choice"].push_back(4);  // then leave
        WATCH_SHARED(m, log, P::Rid, career_load_file_checked, "", [&m, roster] {
            m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(P::ds::roster_buffer + 2, roster ? ROSTER : 0);
            cpu_regs.AX = roster ? 0 : 1;
        });
        WATCH_SHARED(m, log, P::Rid, surf_create_buffer, "nn", [] { cpu_regs.DX = 0x4800, cpu_regs.AX = 0; });
        WATCH_SHARED(m, log, P::Rid, input_key_down, "w", [this] {
            // The logged line is "input_key_down(00SS)".
            auto it = keys.find(uint16_t(std::stoul(log.lines.back().substr(15, 4), nullptr, 16)));
            cpu_regs.AX = it == keys.end() ? 0 : it->second;
        });
        WATCH_SHARED(m, log, P::Rid, career_draw_opponent_row, "nnnn");
        for (auto [id, args] : {std::pair{P::Rid::career_set_preview_pose, "nf"},
                                {P::Rid::ui_draw_text_in_field, "wnnnn"},
                                {P::Rid::career_notice_dialog, "w"},
                                {P::Rid::ui_take_choice, ""},
                                {P::Rid::sys_mono_printf, "wnnnnn"},
                                {P::Rid::mem_free, "f"},
                                {P::Rid::ui_fire_pressed, ""}})
            watch(m, log, id, args);
        for (typename P::Rid id : {P::Rid::ui_random_below,
                                   P::Rid::ui_mouse_hide,
                                   P::Rid::ui_mouse_show,
                                   P::Rid::front_load_picture,
                                   P::Rid::surf_select_context,
                                   P::Rid::gfx_draw_bitmap_at,
                                   P::Rid::surf_select_back_buffer,
                                   P::Rid::gfx_clear_clip_window,
                                   P::Rid::gfx_draw_rle_bitmap_clipped,
                                   P::Rid::career_draw_boxer_panel,
                                   P::Rid::ui_begin_screen,
                                   P::Rid::ui_mouse_set_range,
                                   P::Rid::career_print_control_name,
                                   P::Rid::show_reveal_screen,
                                   P::Rid::surf_free_back_buffer,
                                   P::Rid::front_release_picture_slot,
                                   P::Rid::surf_create_back_buffer,
                                   P::Rid::draw3d_set_view_layout,
                                   P::Rid::fight_pause_on,
                                   P::Rid::gfx_set_clip_window,
                                   P::Rid::gfx_set_text_colors,
                                   P::Rid::rtl_itoa,
                                   P::Rid::mod_draw_frame,
                                   P::Rid::surf_select_screen,
                                   P::Rid::surf_copy_back_buffer_rects,
                                   P::Rid::front_clip_full_screen,
                                   P::Rid::draw3d_screen_frame,
                                   P::Rid::ui_event_loop,
                                   P::Rid::ui_end_screen,
                                   P::Rid::fight_pause_off,
                                   P::Rid::res_release})
            m.fake(id);
    }
    std::vector<std::string> named(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind(name + "(", 0) == 0) out.push_back(l);
        return out;
    }
};

TYPED_TEST(CareerRanking, FirstListAroundThePlayersRank) {
    using P = TypeParam;
    struct Case {
        uint8_t rank;
        std::vector<std::string> rows;  // opponent rows of the first drawing
        std::string own_row;            // the player's name field
        const char* pose;
    };
    const Case cases[] = {
        {1,
         {"career_draw_opponent_row(1,0,1,1)", "career_draw_opponent_row(2,1,1,1)", "career_draw_opponent_row(3,0,1,1)",
          "career_draw_opponent_row(4,0,1,1)", "career_draw_opponent_row(5,0,1,1)",
          "career_draw_opponent_row(6,0,1,1)"},
         "ui_draw_text_in_field(" + hex4(P::ds::side_profile) + ",28,65,117,0)",
         "career_set_preview_pose(1,5000:0088)"},
        {51,
         {"career_draw_opponent_row(0,0,48,1)", "career_draw_opponent_row(1,0,48,1)",
          "career_draw_opponent_row(2,1,48,1)"},
         "ui_draw_text_in_field(" + hex4(P::ds::side_profile) + ",28,95,117,0)",
         "career_set_preview_pose(1,5000:1A08)"},
        {10,
         {"career_draw_opponent_row(0,0,7,1)", "career_draw_opponent_row(1,0,7,1)", "career_draw_opponent_row(2,1,7,1)",
          "career_draw_opponent_row(4,0,7,1)", "career_draw_opponent_row(5,0,7,1)",
          "career_draw_opponent_row(6,0,7,1)"},
         "ui_draw_text_in_field(" + hex4(P::ds::side_profile) + ",28,95,117,0)",
         "career_set_preview_pose(1,5000:0440)"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Ranking<P> s(m, c.rank, {});
        ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
        EXPECT_EQ(cpu_regs.AX, 0) << "left with Esc";
        EXPECT_EQ(s.named("career_draw_opponent_row"), c.rows) << "rank " << int(c.rank);
        EXPECT_EQ(s.named("ui_draw_text_in_field").at(1), c.own_row);
        EXPECT_EQ(s.named("career_set_preview_pose"), std::vector<std::string>{c.pose});
        EXPECT_EQ(m.byte(ROSTER, 26), 135 - 60) << "weights drawn again";
        EXPECT_EQ(s.named("mem_free"), std::vector<std::string>{"mem_free(5000:0000)"});
    }
}

// The screen's frame holds its nine words above the player's number, whose
// text is the frame's bottom.
TYPED_TEST(CareerRanking, ThePlayersNumberIsTheFramesBottomBelowNineWords) {
    using P = TypeParam;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 4 - 2;  // CS:IP, BP
    GameMachine<P> m;
    Ranking<P> s(m, 10, {});
    Fake& itoa = m.fake(P::Rid::rtl_itoa);
    ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
    ASSERT_GE(itoa.count(), 1u);
    EXPECT_EQ(itoa.arg(0, 1), uint16_t(BP - 18 - 10));
    EXPECT_EQ(itoa.calls[0].regs.SP, uint16_t(BP - 18 - 10 - 6 - 4)) << "three words and the return below the frame";
}

// The opponent's box is loaded back from its slot for its bitmap's header.
TYPED_TEST(CareerRanking, TheOpponentsBoxIsLoadedBackFromItsSlot) {
    using P = TypeParam;
    GameMachine<P> m;
    Ranking<P> s(m, 10, {});
    m.fake(P::Rid::surf_create_buffer).action = [] { box_reads::made_at(0x4800); };
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
    EXPECT_EQ(box_reads::after_the_box(log.all(), P::dgroup, P::ds::preview_buffer_right, 0x4800), "osbBso");
}

TYPED_TEST(CareerRanking, MovingAndChoosing) {
    using P = TypeParam;
    struct Case {
        uint8_t rank;
        std::vector<uint16_t> actions;
        uint16_t result, index, shown;
    };
    const Case cases[] = {
        {1, {2, 2, 3}, 1, 0, 2},        // up twice stops at 1
        {51, {1, 1, 3}, 1, 49, 50},     // down from 50 changes nothing
        {10, {1, 3}, 1, 9, 11},         // below the player: rank n + 1, index n - 1
        {10, {2, 2, 2, 3}, 1, 5, 6},
        {10, {0, 7, 3}, 1, 8, 9},       // other actions only redraw
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Ranking<P> s(m, c.rank, c.actions);
        m.set_ds_word(P::ds::opponent_number, 0xEEEE);
        ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
        EXPECT_EQ(cpu_regs.AX, c.result) << "rank " << int(c.rank);
        EXPECT_EQ(m.word(P::dgroup, P::ds::opponent_index), c.index);
        EXPECT_EQ(m.word(P::dgroup, P::ds::opponent_number), c.shown);
        EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile + 136), c.index) << "the opponent's record in side 1";
    }
}

// The roster's pointer is loaded at each use: each record's copy (LDS) and
// the pose's push take the roster as it stands then. One moved during the
// event loop gives the next list's copies and the next pose.
TYPED_TEST(CareerRanking, EachCopyAndPoseLoadsTheRostersPointer) {
    using P = TypeParam;
    constexpr uint16_t MOVED = 0x5800;
    GameMachine<P> m;
    Ranking<P> s(m, 10, {1});
    for (uint16_t k = 0; k < 50; k++) m.poke(MOVED, uint16_t(136 * k), {uint8_t(100 + k)});
    m.fake(P::Rid::ui_event_loop).action = [&m] { m.set_ds_word(P::ds::roster_buffer + 2, MOVED); };
    ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
    const std::vector<std::string> poses = s.named("career_set_preview_pose");
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_NE(poses[0].find(hex4(ROSTER) + ":"), std::string::npos) << poses[0];
    EXPECT_NE(poses[1].find(hex4(MOVED) + ":"), std::string::npos) << poses[1];
    EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile + 136), 100 + 9) << "the moved roster's record copied";
}

// The selection state is the frame's: the player's rank at [BP-2], the
// selection n at [BP-4], the top row f at [BP-6], the last posed at [BP-8],
// as the first pose finds them; a selection moved in the frame during the
// event loop is the one the redraw's copy and the next pose take.
TYPED_TEST(CareerRanking, TheSelectionStateLivesInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 2;  // the far return, BP
    GameMachine<P> m;
    Ranking<P> s(m, 10, {7});  // an action that only redraws, then leave
    std::vector<std::vector<uint16_t>> at_pose;
    m.fake(P::Rid::career_set_preview_pose).action = [&m, &at_pose] {
        std::vector<uint16_t> words;
        for (uint16_t d : {2, 4, 6, 8}) words.push_back(m.word(P::dgroup, uint16_t(BP - d)));
        at_pose.push_back(words);
    };
    int loops = 0;
    m.fake(P::Rid::ui_event_loop).action = [&m, &loops] {
        if (loops++ == 0) m.poke_word(P::dgroup, uint16_t(BP - 4), 20);
    };
    ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
    ASSERT_EQ(at_pose.size(), 2u);
    EXPECT_EQ(at_pose[0], (std::vector<uint16_t>{10, 9, 7, 0xFFFF}));
    EXPECT_EQ(at_pose[1], (std::vector<uint16_t>{10, 20, 7, 9}));
    EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile + 136), 19) << "record n - 1 copied after the redraw";
}

// The opponent's rank byte takes n, the index n - 1 is stored, and then the
// byte takes one more when the opponent stands below the player: the rank
// byte as each index write finds it, after the redraw and after the pose.
// The roster records come over word by word: the first row's copy writes its
// first two bytes at once.
TYPED_TEST(CareerRanking, TheRankByteTakesNBeforeTheIndexAndTheRecordComesInWords) {
    using P = TypeParam;
    const uint32_t ds = uint32_t(P::dgroup) * 16;
    const uint16_t opponent = uint16_t(P::ds::side_profile + 136);
    struct Case {
        uint8_t rank;
        std::vector<uint16_t> rank_bytes;  // n = 2 below rank 1, n = 9 above rank 10
    };
    for (const Case& c : {Case{1, {2, 2}}, Case{10, {9, 9}}}) {
        GameMachine<P> m;
        Ranking<P> s(m, c.rank, {});
        std::vector<uint16_t> seen = words_seen_at_writes(ds + P::ds::opponent_index, ds + opponent + 29, [&] {
            EXPECT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
        });
        for (uint16_t& w : seen) w &= 0xFF;
        EXPECT_EQ(seen, c.rank_bytes) << "rank " << int(c.rank);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(opponent + 29)), c.rank == 1 ? 3 : 9) << "rank " << int(c.rank);
    }
    GameMachine<P> m;
    Ranking<P> s(m, 10, {});
    m.set_ds_word(opponent, 0x7777);
    const std::vector<uint16_t> seen = words_seen_at_writes(ds + opponent + 1, ds + opponent, [&] {
        EXPECT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], 0x7777) << "the first word is written whole";
}

TYPED_TEST(CareerRanking, RefusedChallengeAndTheOneKey) {
    using P = TypeParam;
    for (bool one_held : {false, true}) {
        GameMachine<P> m;
        Ranking<P> s(m, 10, {3});
        m.set_ds_word(P::ds::opponent_flags + 2 * 8, 0);
        if (one_held) s.keys[0x02] = 1;
        ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
        EXPECT_EQ(cpu_regs.AX, one_held ? 1 : 0);
        EXPECT_EQ(s.named("career_notice_dialog").size(), one_held ? 0u : 1u);
        if (!one_held) {
            EXPECT_EQ(s.named("career_notice_dialog")[0],
                      "career_notice_dialog(" + hex4(P::ds::challenge_notice) + ")");
        }
    }
}

TYPED_TEST(CareerRanking, KeysAndFireHeld) {
    using P = TypeParam;
    GameMachine<P> m;
    Ranking<P> s(m, 10, {});
    s.keys[0x50] = 1;  // Down held: the selection runs to 50
    s.log.answers["ui_fire_pressed"] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int passes = 0;
    m.fake(P::Rid::ui_event_loop).action = [&] {
        if (++passes == 45) s.keys[0x50] = 0, s.keys[0x01] = 1;
    };
    ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(m.word(P::dgroup, P::ds::opponent_index), 49);
    // Fire held for 42 passes: the one pose after it is the opponent then selected.
    EXPECT_EQ(s.named("career_set_preview_pose"), std::vector<std::string>{"career_set_preview_pose(1,5000:1A08)"});
}

TYPED_TEST(CareerRanking, MouseClicksMoveOneStep) {
    using P = TypeParam;
    struct Case {
        int16_t y;
        uint16_t index;
    };
    // Rank 10: n = 9 at row 2 (y 85 to 94), f = 7.
    const Case cases[] = {{40, 7}, {140, 9}, {70, 7}, {85, 8}, {105, 9}, {134, 9}, {135, 8}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Ranking<P> s(m, 10, {});
        m.set_ds_word(P::ds::mouse_in_use, 1);
        int passes = 0;
        m.fake(P::Rid::ui_event_loop).action = [&] {
            passes++;
            m.set_ds_word(P::ds::mouse_y, uint16_t(c.y));
            m.poke(P::dgroup, P::ds::mouse_buttons, {uint8_t(passes == 1 ? 1 : 0)});
            if (passes == 2) s.keys[0x01] = 1;
        };
        ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
        EXPECT_EQ(m.word(P::dgroup, P::ds::opponent_index), c.index) << "y " << c.y;
    }
}

// After each event loop the mouse's y is kept and the mouse word tested
// first; each of the three tests then reads the button's bit itself, until
// one holds: a press above the list reads it once, in the down strip
// twice, on the list or with the button up three times; no mouse, never
// (the press then is fire, which ends the screen).
TYPED_TEST(CareerRanking, EachMouseTestReadsTheButtonsBitAfterTheMouseWord) {
    using P = TypeParam;
    struct Case {
        uint16_t mouse;
        int16_t y;
        const char *pressed, *released;
    };
    const Case cases[] = {
        {1, 40, "ymb", "ymbbb"}, {1, 140, "ymbb", "ymbbb"}, {1, 70, "ymbbb", "ymbbb"}, {0, 70, "ym", nullptr}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Ranking<P> s(m, 10, {});
        m.set_ds_word(P::ds::mouse_in_use, c.mouse);
        const auto letters = [](const ReadLog& log) {
            return read_letters(log.all(), cpu_linear(P::dgroup, 0),
                                {{P::ds::mouse_y, 'y'}, {P::ds::mouse_in_use, 'm'}, {P::ds::mouse_buttons, 'b'}});
        };
        std::vector<std::string> passes;
        ReadLog log;
        m.fake(P::Rid::ui_event_loop).action = [&] {
            passes.push_back(letters(log));
            log.clear();
            m.set_ds_word(P::ds::mouse_y, uint16_t(c.y));
            m.poke(P::dgroup, P::ds::mouse_buttons, {uint8_t(passes.size() == 1 ? 1 : 0)});
            if (passes.size() == 2) s.keys[0x01] = 1;
        };
        ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
        passes.push_back(letters(log));
        ASSERT_EQ(passes.size(), c.released ? 3u : 2u) << c.mouse << " " << c.y;  // without a mouse the press is fire
        EXPECT_EQ(passes[1], c.pressed) << c.mouse << " " << c.y;
        if (c.released) {
            EXPECT_EQ(passes[2], c.released) << c.mouse << " " << c.y;
        }
    }
}

// The runs the mouse's tests and the actions fix, by the way taken: the
// frame and the roster's call (5); after a pass with the button down, the
// y kept, the mouse word's test and each of the three tests in turn until
// one holds (above the list 7, the down strip 13, the list 17), the action
// stored and its JMP; the action's compares (up 5, down 3), n's step and
// f's test, and the redraw's head (the jump back, the running test, CALL).
TYPED_TEST(CareerRanking, TheMousesTestsAndTheActionsAreChargedByTheWayTaken) {
    using P = TypeParam;
    struct Case {
        int16_t y;
        const char* next;  // the call that ends the run after the button's pass
        uint64_t charged;
    };
    // Rank 10: n = 9, f = 7.
    const Case cases[] = {
        {40, "ui_mouse_hide", 7 + 2 + 5 + (2 + 1 + 3 + 1) + 1 + 3},    // up: n 8, f stays
        {140, "ui_mouse_hide", 13 + 2 + 3 + (2 + 1 + 4 + 1) + 1 + 3},  // down: n 10, f stays
        {70, "ui_take_choice", 17 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Ranking<P> s(m, 10, {});
        m.set_ds_word(P::ds::mouse_in_use, 1);
        int passes = 0;
        m.fake(P::Rid::ui_event_loop).action = [&] {
            passes++;
            m.set_ds_word(P::ds::mouse_y, uint16_t(c.y));
            m.poke(P::dgroup, P::ds::mouse_buttons, {uint8_t(passes == 1 ? 1 : 0)});
            if (passes == 2) s.keys[0x01] = 1;
        };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const auto& lines = call_clock::state().lines;
        EXPECT_EQ(runs[0], 3u + 3u + 2u) << "the frame, the three words stored, PUSH CS, CALL";
        const std::string loop = P::addr[size_t(P::Rid::ui_event_loop)].name;
        size_t i = 0;
        while (i < lines.size() && lines[i] != loop) i++;
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines[i + 1], P::addr[size_t(c.next == std::string("ui_mouse_hide") ? P::Rid::ui_mouse_hide
                                                                                     : P::Rid::ui_take_choice)]
                                    .name);
        EXPECT_EQ(runs[i + 1], c.charged);
    }
}

// The input loop jumps back, a poll, only on a pass whose choice is 0; a
// pass that finds an action goes on to it, and the redraw loop's own jump
// back follows. So between the leaving choice and the roster's release one
// poll, and one after each choice of 0.
TYPED_TEST(CareerRanking, TheInputLoopPollsOnlyOnAPassWithoutAnAction) {
    using P = TypeParam;
    GameMachine<P> m;
    Ranking<P> s(m, 10, {0, 0});
    PollTrail trail(m.traces, [&s] { return long(s.log.lines.size()); });
    ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
    std::vector<size_t> after_choice;  // the polls seen after each choice, before the next logged call
    for (size_t k = 0; k < s.log.lines.size(); k++) {
        if (s.log.lines[k] != "ui_take_choice()") continue;
        size_t n = 0;
        for (const PollTrail::Poll& p : trail.polls) n += p.seen == long(k + 1);
        after_choice.push_back(n);
    }
    EXPECT_EQ(after_choice, (std::vector<size_t>{1, 1, 1}));
}

// The start stores the running flag, the result and the last posed (-1)
// before the roster's load: the frame (3), the three stores, PUSH CS and
// the CALL; without a roster the answer's test and the way out (XOR AX,AX,
// MOV SP,BP, POP BP, RETF).
TYPED_TEST(CareerRanking, NoRosterEndsAtOnce) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    Ranking<P> s(m, 10, {}, false);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(s.log.lines, std::vector<std::string>{"career_load_file_checked()"});
    ASSERT_EQ(call_clock::state().at.size(), 1u);
    EXPECT_GE(call_clock::state().at[0] - start, 3u + 3u + 2u);
    EXPECT_GE(cpu_cycles - call_clock::state().at[0], 2u + 4u);
}

// Every straight stretch of the screen charges something: its set-up, each
// move, a redraw, the choice and Esc.
TYPED_TEST(CareerRanking, EveryStretchIsCharged) {
    using P = TypeParam;
    struct Case {
        uint8_t rank;
        std::vector<uint16_t> actions;
    };
    const Case cases[] = {{10, {}}, {10, {2, 1, 0, 7, 3}}, {1, {2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.rank));
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Ranking<P> s(m, c.rank, c.actions);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
        clock.expect_every_stretch_charged(start);
    }
}

// Each stretch of the screen runs at least the pushes of its call's
// arguments and the CALL, and after a call with arguments the ADD SP: its
// set-up with and without the mouse, each move, a redraw, a refused and a
// taken challenge, a click on a row, Esc.
TYPED_TEST(CareerRanking, EveryStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint8_t rank;
        std::vector<uint16_t> actions;
        uint16_t mouse, flags;
        bool click;
    };
    const Case cases[] = {
        {"left at once", 10, {}, 0, 1, false},
        {"moves, a redraw and the choice", 10, {2, 1, 0, 7, 3}, 0, 1, false},
        {"the first rank", 1, {2, 3}, 0, 1, false},
        {"a refused challenge, with the mouse", 10, {3}, 1, 0, false},
        {"a click on a row", 10, {}, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        Ranking<P> s(m, c.rank, c.actions);
        for (uint16_t k = 0; k < 50; k++) m.set_ds_word(uint16_t(P::ds::opponent_flags + 2 * k), c.flags);
        m.set_ds_word(P::ds::mouse_in_use, c.mouse);
        for (auto [id, args] : {std::pair{P::Rid::ui_random_below, "n"}, {P::Rid::ui_mouse_hide, ""},
                                {P::Rid::ui_mouse_show, ""}, {P::Rid::front_load_picture, "n"},
                                {P::Rid::surf_select_context, "f"}, {P::Rid::gfx_draw_bitmap_at, "fnn"},
                                {P::Rid::surf_select_back_buffer, ""}, {P::Rid::gfx_clear_clip_window, "n"},
                                {P::Rid::gfx_draw_rle_bitmap_clipped, "f"}, {P::Rid::career_draw_boxer_panel, "nn"},
                                {P::Rid::ui_begin_screen, "wn"}, {P::Rid::ui_mouse_set_range, "nnnn"},
                                {P::Rid::career_print_control_name, "n"}, {P::Rid::show_reveal_screen, ""},
                                {P::Rid::surf_free_back_buffer, ""}, {P::Rid::front_release_picture_slot, "n"},
                                {P::Rid::surf_create_back_buffer, ""}, {P::Rid::draw3d_set_view_layout, "n"},
                                {P::Rid::fight_pause_on, ""}, {P::Rid::gfx_set_clip_window, "nnnn"},
                                {P::Rid::gfx_set_text_colors, "nn"}, {P::Rid::rtl_itoa, "nwn"},
                                {P::Rid::mod_draw_frame, "nnnnn"}, {P::Rid::surf_select_screen, ""},
                                {P::Rid::surf_copy_back_buffer_rects, "nnnn"}, {P::Rid::front_clip_full_screen, ""},
                                {P::Rid::draw3d_screen_frame, ""}, {P::Rid::ui_end_screen, ""},
                                {P::Rid::fight_pause_off, ""}, {P::Rid::res_release, "f"},
                                {P::Rid::career_scan_table, "n"}})
            watch(m, s.log, id, args);
        // A click on a row below the selection for one pass, then Esc.
        int passes = 0;
        watch(m, s.log, P::Rid::ui_event_loop, "", [&m, &s, &passes, click = c.click] {
            if (!click) return;
            passes++;
            m.set_ds_word(P::ds::mouse_y, 95);
            m.poke(P::dgroup, P::ds::mouse_buttons, {uint8_t(passes == 1 ? 1 : 0)});
            if (passes == 2) s.keys[0x01] = 1;
        });
        CallStretches stretches(s.log);
        ASSERT_TRUE(m.call(P::Rid::career_ranking_screen).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

}  // namespace
