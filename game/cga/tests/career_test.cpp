// The CGA program's own cases of its boxer and career screens: the booking
// of a career bout (rank moves, the marks around the new rank, the bouts
// that end a career, the purse and the wrapping attribute bytes), the
// boxer views' wraps and weight classes, the timed box's inner entry on a
// frame of the timed box, and the guards that keep a missing career file
// or ranking table from reaching the interrupt vectors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/program.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;
using d = Cga::ds;

constexpr uint16_t CAREER = 0x6000;  // the test's career data block
constexpr uint16_t RANKING = 0x7000;  // the test's ranking table
constexpr uint16_t ENTRY_BYTES = 208, PROFILE_BYTES = 136;
constexpr uint16_t SELECTED = 1;  // the player's entry
constexpr uint16_t ENTRY = uint16_t(2 + ENTRY_BYTES * SELECTED);
constexpr uint16_t BOUTS = 136, WINS = 138, LOSSES = 140, DRAWS = 142, EARNINGS = 144, MARKS = 158;

// Nothing written below 0000:0400, the interrupt vectors and the BIOS data.
bool wrote_low_memory(const M& m) {
    for (auto [at, n] : m.writes())
        if (at < 0x400) return true;
    return false;
}

// career_play_fight with every callee faked: the data file loader puts the
// test's file in place unless `no_file`, the bout ends normally, the
// records table answers row 3.
struct Booking {
    M m;
    SharedCallLog log;
    explicit Booking(bool no_file = false) {
        WATCH_SHARED(m, log, Rid, career_load_data_file, "n", [this, no_file] {
            if (no_file) return;
            m.set_ds_word(d::career_buffer, 0), m.set_ds_word(d::career_buffer + 2, CAREER);
        });
        log.answers["career_rewrite_file"] = {3};
        for (Rid id : {Rid::bout_run_fight, Rid::career_rewrite_file, Rid::ui_open_screen, Rid::ui_draw_caption_box})
            watch(m, log, id, "");
        for (Rid id : {Rid::career_confirm_dialog, Rid::front_select_boxer_data, Rid::career_records_screen,
                       Rid::front_load_boxer_file, Rid::game_load_song})
            watch(m, log, id, "n");
        WATCH_SHARED(m, log, Rid, career_set_fight_factors, "");
        WATCH_SHARED(m, log, Rid, career_set_preview_pose, "nf");
        WATCH_SHARED(m, log, Rid, career_save_data_file, "nn");
    }
    uint8_t byte(uint16_t f) const { return m.byte(CAREER, uint16_t(ENTRY + f)); }
    uint16_t word(uint16_t f) const { return m.word(CAREER, uint16_t(ENTRY + f)); }
};

TEST(CgaCareer, TheBookingOfABout) {
    struct Case {
        const char* what;
        uint16_t winner, result;
        uint8_t rank;
        uint16_t place, index, bouts;
        uint8_t rank_after;
        int16_t counter;  // the result field that counts the bout, -1 none
        int16_t lo, hi;   // the marks set after a win; for a loss the mark cleared (lo), -1 none
        uint32_t earned;
        uint16_t over, late;
    };
    const uint16_t NO_WINNER = 0xFFFF;
    const Case cases[] = {
        {"a win at place 7 from rank 12", 0, 1, 12, 7, 6, 10, 7, 148, 4, 12, 12345, 0, 0},
        {"a win at place 1 from rank 2", 0, 2, 2, 1, 0, 10, 1, 152, 0, 6, 12345, 0, 0},
        {"a win below the rank keeps it", 0, 7, 10, 15, 14, 10, 10, 150, 6, 15, 12345, 0, 0},
        {"the 46th bout won ends the career", 0, 6, 30, 20, 19, 45, 20, 154, 16, 25, 12345, 1, 1},
        {"the 45th bout won does not", 0, 3, 30, 20, 19, 44, 20, 150, 16, 25, 12345, 0, 1},
        {"a win with result 5 counts nowhere", 0, 5, 30, 20, 19, 10, 20, -1, 16, 25, 12345, 0, 0},
        {"a loss at place 30 from rank 20", 1, 4, 20, 30, 29, 10, 30, 156, 29, -1, 1234, 0, 0},
        {"a loss at place 10 keeps rank 20", 1, 1, 20, 10, 9, 10, 20, -1, 9, -1, 1234, 0, 0},
        {"a loss to index 48 clears mark 48", 1, 4, 20, 49, 48, 10, 49, 156, 48, -1, 1234, 0, 0},
        {"a loss to index 49 keeps mark 49", 1, 4, 20, 50, 49, 10, 50, 156, -1, -1, 1234, 0, 0},
        {"the 41st bout lost ends the career", 1, 4, 20, 30, 29, 40, 30, 156, 29, -1, 1234, 1, 1},
        {"the 40th bout lost does not", 1, 4, 20, 30, 29, 39, 30, 156, 29, -1, 1234, 0, 1},
        {"a draw", NO_WINNER, 4, 20, 30, 29, 10, 20, -1, -1, -1, 6172, 0, 0},
        {"the 46th bout drawn never ends it", NO_WINNER, 1, 20, 30, 29, 45, 20, -1, -1, -1, 6172, 0, 1},
        {"the 35th bout is not late", 0, 1, 20, 20, 19, 34, 20, 148, 16, 25, 12345, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Booking b;
        b.m.poke(CAREER, 0, {2, 0});
        for (uint16_t i = 0; i < ENTRY_BYTES; i++) b.m.poke(CAREER, uint16_t(2 + i), {0x11});  // entry 0 untouched
        for (uint16_t i = 0; i < ENTRY_BYTES; i++) b.m.poke(CAREER, uint16_t(ENTRY + i), {0});
        b.m.poke(CAREER, uint16_t(ENTRY + 29), {c.rank});
        b.m.poke(CAREER, uint16_t(ENTRY + 30), {250, 250, 250, 9});
        b.m.poke_word(CAREER, uint16_t(ENTRY + BOUTS), c.bouts);
        b.m.poke_word(CAREER, uint16_t(ENTRY + EARNINGS), 0xFFF0);  // the low word carries into the high one
        b.m.poke_word(CAREER, uint16_t(ENTRY + EARNINGS + 2), 0x0001);
        for (uint16_t i = 0; i < 50; i++) b.m.poke(CAREER, uint16_t(ENTRY + MARKS + i), {1});
        b.m.set_ds_word(d::career_selection, SELECTED);
        b.m.set_ds_word(d::opponent_number, c.place);
        b.m.set_ds_word(d::opponent_index, c.index);
        b.m.set_ds_dword(d::career_purse, 12345);
        b.m.poke(Cga::dgroup, d::attribute_gains, {10, 3, 250});
        b.m.set_ds_word(d::bout_winner, c.winner);
        b.m.set_ds_word(d::bout_result, c.result);
        b.m.set_ds_word(d::career_over, 7), b.m.set_ds_word(d::career_late, 7);
        ASSERT_TRUE(b.m.call(Rid::career_play_fight).returned);

        EXPECT_EQ(b.word(BOUTS), c.bouts + 1);
        EXPECT_EQ(b.byte(29), c.rank_after);
        // 250 + 10, 250 + 3 and 250 + 250 as bytes; the fourth their mean.
        EXPECT_EQ(b.byte(32), 4);
        EXPECT_EQ(b.byte(30), 253);
        EXPECT_EQ(b.byte(31), 244);
        EXPECT_EQ(b.byte(33), (4 + 253 + 244) / 3);
        EXPECT_EQ(b.word(WINS), c.winner == 0 ? 1 : 0);
        EXPECT_EQ(b.word(LOSSES), c.winner == 1 ? 1 : 0);
        EXPECT_EQ(b.word(DRAWS), c.winner == NO_WINNER ? 1 : 0);
        EXPECT_EQ(b.m.dword(CAREER, uint16_t(ENTRY + EARNINGS)), 0x1FFF0u + c.earned);
        for (uint16_t f = 148; f <= 156; f += 2) EXPECT_EQ(b.word(f), f == c.counter ? 1 : 0) << "+" << f;
        for (int16_t i = 0; i < 50; i++) {
            const uint8_t mark = b.byte(uint16_t(MARKS + i));
            if (c.winner == 0) EXPECT_EQ(mark, i >= c.lo && i <= c.hi ? 1 : 0) << "mark " << i;
            else EXPECT_EQ(mark, i == c.lo ? 0 : 1) << "mark " << i;
        }
        EXPECT_EQ(b.m.ds_word(d::career_over), c.over);
        EXPECT_EQ(b.m.ds_word(d::career_late), c.late);
        EXPECT_EQ(b.m.ds_word(d::fight_kind), c.place == 1 ? 2 : 1);
        EXPECT_EQ(b.m.byte(CAREER, 2), 0x11) << "entry 0 untouched";
        EXPECT_EQ(b.log.count("career_confirm_dialog(0)"), c.over ? 1u : 0u);
        EXPECT_EQ(b.log.count("career_records_screen(3)"), 1u);
        EXPECT_EQ(b.log.count("career_save_data_file(1,1)"), 1u);
        EXPECT_EQ(b.log.count("career_set_preview_pose(0," + hex_word(CAREER) + ":" + hex_word(ENTRY) + ")"), 1u);
    }
}

// The career data that cannot be loaded after the bout books nothing and
// reads nothing through 0:0; only the song starts again.
TEST(CgaCareer, NoCareerFileAfterTheBoutBooksNothing) {
    Booking b(true);
    b.m.set_ds_word(d::career_selection, 3);
    ASSERT_TRUE(b.m.call(Rid::career_play_fight).returned);
    EXPECT_FALSE(wrote_low_memory(b.m));
    EXPECT_EQ(b.log.lines, (std::vector<std::string>{"bout_run_fight()", "career_load_data_file(0)", "game_load_song(1)"}));
}

// The two show routines with their callees faked; the ranking and the
// career data in the test's blocks.
struct Views {
    M m;
    SharedCallLog log;
    Views() {
        WATCH_SHARED(m, log, Rid, career_set_preview_pose, "nf");
        WATCH_SHARED(m, log, Rid, career_draw_boxer_panel, "nn");
        WATCH_SHARED(m, log, Rid, career_scan_table, "n");
        WATCH_SHARED(m, log, Rid, ui_random_below, "n");
        WATCH_SHARED(m, log, Rid, gfx_fill_rect, "nnnnn");
        WATCH_SHARED(m, log, Rid, gfx_set_text_colors, "ww");
        WATCH_SHARED(m, log, Rid, gfx_draw_text_alt, "wnn");
    }
    void ranking() { m.set_ds_word(d::roster_buffer, 0), m.set_ds_word(d::roster_buffer + 2, RANKING); }
    void career(uint8_t count) {
        m.set_ds_word(d::career_buffer, 0), m.set_ds_word(d::career_buffer + 2, CAREER);
        m.poke(CAREER, 0, {count, 0});
        // Each entry a boxer the game plays: a speed factor (+48) with a step.
        for (uint16_t e = 0; e < 10; e++) m.poke_word(CAREER, uint16_t(2 + 208 * e + 48), 21300);
    }
};

TEST(CgaCareerViews, TheRankingChoiceWrapsAndNamesItsPlace) {
    struct Case {
        int16_t choice;
        uint16_t record;
    };
    for (const Case& c : {Case{-1, 49}, Case{50, 0}, Case{7, 7}}) {
        Views v;
        v.ranking();
        v.m.set_ds_word(d::career_selection, uint16_t(c.choice));
        ASSERT_TRUE(v.m.call(Rid::career_show_boxer_left, {0}).returned);
        EXPECT_EQ(v.m.ds_word(d::career_selection), c.record);
        EXPECT_EQ(v.m.byte(Cga::dgroup, uint16_t(d::side_profile + 29)), c.record + 1) << "the rank byte";
        EXPECT_EQ(v.log.lines, (std::vector<std::string>{
                                   "career_set_preview_pose(0," + hex_word(RANKING) + ":" + hex_word(uint16_t(PROFILE_BYTES * c.record)) + ")",
                                   "career_draw_boxer_panel(0,0)"}))
            << "side 0 leaves the weights alone";
    }
}

TEST(CgaCareerViews, TheCareerChoiceWrapsWithinTheEntriesInUse) {
    struct Case {
        const char* what;
        uint16_t side, flag;
        uint8_t count;
        int16_t choice, after;
        bool shown;
    };
    const Case cases[] = {
        {"without entry 0, down past entry 1", 0, 1, 3, 0, 2, true},
        {"without entry 0, up past the end", 0, 1, 3, 3, 1, true},
        {"one entry, none to show without entry 0", 0, 1, 1, 0, 0, false},
        {"side 1, down past entry 0", 1, 0, 3, -1, 2, true},
        {"side 1, up past the end", 1, 0, 3, 3, 0, true},
        {"one entry of side 0", 0, 0, 1, 0, 0, true},
        {"no entries", 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Views v;
        v.career(c.count);
        for (uint16_t e = 0; e < 3; e++)
            for (uint16_t i = 0; i < 50; i++) v.m.poke(CAREER, uint16_t(2 + ENTRY_BYTES * e + MARKS + i), {uint8_t(e + 1)});
        for (uint16_t i = 0; i < 50; i++) v.m.set_ds_word(uint16_t(d::opponent_flags + 2 * i), 0x7777);
        v.m.set_ds_word(uint16_t(d::career_selection + 2 * c.side), uint16_t(c.choice));
        ASSERT_TRUE(v.m.call(Rid::career_show_boxer_right, {c.side, c.flag}).returned);
        EXPECT_EQ(int16_t(v.m.ds_word(uint16_t(d::career_selection + 2 * c.side))), c.after);
        if (c.shown) {
            EXPECT_EQ(v.log.lines.front(), "career_set_preview_pose(" + std::to_string(c.side) + "," + hex_word(CAREER) +
                                               ":" + hex_word(uint16_t(2 + ENTRY_BYTES * c.after)) + ")");
        } else {
            EXPECT_EQ(v.log.lines, (std::vector<std::string>{"gfx_fill_rect(3,140,153,56,0)",
                                                             "gfx_set_text_colors(" + hex_word(v.m.ds_word(d::ui_text_colour)) + ",0000)",
                                                             "gfx_draw_text_alt(" + hex_word(d::no_career_text) + ",10,150)"}));
        }
        // Side 0 passes its entry's marks on; side 1 and the text leave them.
        const uint16_t want = c.shown && c.side == 0 ? uint16_t(c.after + 1) : 0x7777;
        for (uint16_t i = 0; i < 50; i++) EXPECT_EQ(v.m.ds_word(uint16_t(d::opponent_flags + 2 * i)), want) << i;
    }
}

// Side 1 takes weights of side 0's class: 135 pounds in class 0, the class
// below's limit and up to 11 pounds more in classes 1 to 3, and up to 64
// more again in class 4; the draws are made record by record.
TEST(CgaCareerViews, TheRankingIsWeighedIntoThePlayersClass) {
    struct Case {
        uint16_t cls;
        std::vector<std::string> draws;  // of one record
        uint8_t weight;                  // with the draws answering 11 and 64
    };
    const uint8_t LIMITS[4] = {130, 150, 170, 200};
    const Case cases[] = {{0, {}, 135 - 60}, {2, {"ui_random_below(11)"}, 150 + 11 - 60},
                          {4, {"ui_random_below(11)", "ui_random_below(64)"}, 200 + 11 + 64 - 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        Views v;
        v.ranking();
        for (uint16_t k = 0; k < 4; k++) v.m.poke(Cga::dgroup, uint16_t(d::weight_limits + k), {LIMITS[k]});
        v.log.answers["career_scan_table"] = {c.cls};
        for (int k = 0; k < 50; k++)  // each draw answers its highest value
            for (size_t i = 0; i < c.draws.size(); i++) v.log.answers["ui_random_below"].push_back(i == 0 ? 11 : 64);
        v.m.poke(Cga::dgroup, uint16_t(d::side_profile + 26), {123});
        v.m.set_ds_word(d::career_selection_b, 4);
        ASSERT_TRUE(v.m.call(Rid::career_show_boxer_left, {1}).returned);
        EXPECT_EQ(v.log.lines.front(), "career_scan_table(123)");
        EXPECT_EQ(v.log.names().size(), 1 + 50 * c.draws.size() + 2);
        for (size_t i = 0; i < c.draws.size(); i++) EXPECT_EQ(v.log.lines[1 + i], c.draws[i]);
        for (uint16_t j = 0; j < 50; j++) EXPECT_EQ(v.m.byte(RANKING, uint16_t(PROFILE_BYTES * j + 26)), c.weight) << j;
        EXPECT_EQ(v.m.byte(Cga::dgroup, uint16_t(d::side_profile + PROFILE_BYTES + 29)), 5) << "place of record 4";
    }
}

// The weight class of a weight byte (pounds less 60) against the limits.
TEST(CgaCareerViews, WeightClassesAtTheirLimits) {
    const uint8_t LIMITS[4] = {130, 150, 170, 200};
    struct Case {
        uint16_t pounds, cls;
    };
    for (const Case& c : {Case{60, 0}, Case{130, 0}, Case{131, 1}, Case{200, 3}, Case{201, 4}, Case{255 + 60, 4}}) {
        M m;
        for (uint16_t k = 0; k < 4; k++) m.poke(Cga::dgroup, uint16_t(d::weight_limits + k), {LIMITS[k]});
        CallResult r = m.call(Rid::career_scan_table, {uint16_t(c.pounds - 60)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.cls) << c.pounds << " pounds";
    }
}

// With no ranking table the left view keeps the choice in range and reads
// nothing through 0:0.
TEST(CgaCareerViews, NoRankingTableTouchesNoLowMemory) {
    for (uint16_t side : {0, 1}) {
        Views v;
        v.m.set_ds_word(uint16_t(d::career_selection + 2 * side), 60);
        ASSERT_TRUE(v.m.call(Rid::career_show_boxer_left, {side}).returned);
        EXPECT_FALSE(wrote_low_memory(v.m)) << side;
        EXPECT_TRUE(v.log.lines.empty()) << side;
        EXPECT_EQ(v.m.ds_word(uint16_t(d::career_selection + 2 * side)), 0);
    }
}

// The timed box's inner entry, entered on the frame the timed box has when
// it is about to print: its text argument, BP, the 64 bytes of locals with
// the frame cell and the context block, the colour pushed, y in AX.
constexpr uint16_t TEXT = 0x4321, COLOUR = 0x0203;
void enter_at_print() {
    Here<Cga> R{Rid::career_timed_message_box};
    R.enter(0x44);
    R.push(COLOUR);
    cpu_regs.AX = 183;
    cpu_regs.BX = 0xA5C3;
    EXPECT_TRUE(Cga::dispatch(M::far_to(Rid::career_timed_message_box_tail).seg, 0x397A));
}

TEST(CgaCareerDialogs, TheTimedBoxsInnerEntryPrintsAndEndsAsTheBox) {
    const RoutineAddr& a = Cga::addr[size_t(Rid::career_timed_message_box_tail)];
    EXPECT_EQ(kit_runtime_cs(a.seg), 0x0D3C);
    EXPECT_EQ(a.off, 0x397A);

    // The whole box, for the calls after its print.
    std::vector<std::string> whole;
    uint16_t whole_bp = 0;
    {
        M m;
        SharedCallLog log;
        m.set_ds_word(d::colour_frame, COLOUR);
        log.answers["surf_text_width"] = {100};
        for (Rid id : {Rid::surf_save_contexts, Rid::surf_restore_contexts, Rid::surf_text_width,
                       Rid::career_close_message_frame})
            watch(m, log, id, "w");
        watch(m, log, Rid::surf_select_screen, "");
        watch(m, log, Rid::career_draw_message_frame, "wnnnn");
        watch(m, log, Rid::game_print_centered, "wnw", [&whole_bp] { whole_bp = cpu_regs.BP; });
        watch(m, log, Rid::timer_wait_ticks, "d");
        ASSERT_TRUE(m.call(Rid::career_timed_message_box, {TEXT}).returned);
        whole = log.lines;
    }
    ASSERT_EQ(whole.size(), 8u);
    EXPECT_EQ(whole[4], "game_print_centered(4321,183,0203)");

    M m;
    SharedCallLog log;
    Fake& print = watch(m, log, Rid::game_print_centered, "wnw");
    for (Rid id : {Rid::surf_restore_contexts, Rid::career_close_message_frame}) watch(m, log, id, "w");
    watch(m, log, Rid::timer_wait_ticks, "d");
    CallResult r = m.run(enter_at_print, RoutineKind::FAR, {TEXT});
    ASSERT_TRUE(r.returned);  // the box's own far return, the stack balanced
    EXPECT_EQ(log.lines, std::vector<std::string>(whole.begin() + 4, whole.end()));
    ASSERT_EQ(print.count(), 1u);
    EXPECT_EQ(print.calls[0].regs.BX, 0x00C3) << "BH cleared";
    EXPECT_EQ(print.calls[0].regs.BP, whole_bp) << "the frame the box has";
}

}  // namespace JABWELL_TEST_ID
