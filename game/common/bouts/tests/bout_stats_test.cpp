// The statistics panel: what it prints where and in which colour (the
// strings and the decimal and 32-bit arithmetic are the real routines), the
// hit rates, and the wait for the fire button with the view put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/bouts/tests/bout_stats_reference.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t HEADING_TEXTS = 0x3000, ROW_TEXTS = 0x3100;  // the test's own places

JABWELL_PROGRAMS(BoutStats, Vga, Ega, Cga, Tandy);
// The panel's pixels are read through the MCGA/VGA renderer's test surface.
JABWELL_PROGRAMS(BoutStatsPixels, Vga);

using Lines = std::vector<std::string>;
constexpr uint16_t FONT = 0x7000;  // the text state's segment: the test's own place
using bout_stats_reference::HEADINGS;
using bout_stats_reference::LABELS;
constexpr uint16_t C_TEXT = 0x0031, C_PLAYER = 0x0032, C_OPPONENT = 0x0033, C_HEADING = 0x0034;

// The panel's world: texts and colours written into the data segment; the
// printing routines logged as "text@x,y/colour" with the glyph colour of the
// current text state at the time.
template <class P>
struct Panel {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    Lines printed;
    std::vector<uint16_t> texts;  // the text address of each print, in order
    std::vector<uint64_t> when;   // the cycle count at each print's call
    Fake& fire;
    // `print_real`: the real printing, text and blitting routines draw.
    explicit Panel(bool print_real = false) : fire(m.fake(Rid::ui_fire_pressed)) {
        m.set_ds_word(P::ds::text_state_seg, FONT);
        m.set_ds_word(P::ds::ui_text_colour, C_TEXT);
        m.set_ds_word(P::ds::bout_colour_player, C_PLAYER);
        m.set_ds_word(P::ds::bout_colour_opponent, C_OPPONENT);
        m.set_ds_word(P::ds::bout_colour_heading, C_HEADING);
        m.set_ds_word(P::ds::bout_view_inset_y, 0);
        m.set_ds_word(P::ds::round_counter, 3), m.set_ds_word(P::ds::rounds_per_bout, 12);
        m.poke_text(P::dgroup, P::ds::bout_stats_title_a, "Round ");
        m.poke_text(P::dgroup, P::ds::bout_stats_title_b, " of ");
        m.poke_text(P::dgroup, P::ds::side_profile, "Ann");
        m.poke_text(P::dgroup, P::ds::side_profile + 136, "Bo");  // side 1's profile
        for (uint16_t h = 0; h < 2; h++) {  // the texts in the test's own places
            m.set_ds_word(uint16_t(P::ds::bout_stats_heading_texts + 2 * h), uint16_t(HEADING_TEXTS + 8 * h));
            m.poke_text(P::dgroup, uint16_t(HEADING_TEXTS + 8 * h), HEADINGS[h]);
        }
        for (uint16_t i = 0; i < 7; i++) {
            m.set_ds_word(uint16_t(P::ds::bout_stats_row_texts + 2 * i), uint16_t(ROW_TEXTS + 8 * i));
            m.poke_text(P::dgroup, uint16_t(ROW_TEXTS + 8 * i), LABELS[i]);
        }
        for (typename P::Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::fight_pause_off, Rid::fight_pause_on,
                       Rid::bout_draw_view_border, Rid::surf_set_redraw_flags, Rid::draw3d_screen_frame})
            watch(m, log, id, "");
        watch(m, log, Rid::bout_frame_view_a, "n");
        fire.action = [] { cpu_regs.AX = 0; };
        if (print_real) return;
        Fake& out = m.fake(Rid::game_print_outlined);
        out.action = [this, &out] {
            const auto& a = out.calls.back().args;
            printed.push_back(ds_text(m, a[0]) + "@" + std::to_string(a[1]) + "," + std::to_string(a[2]) + "/" +
                              std::to_string(m.word(FONT, 0)));
            texts.push_back(a[0]);
            when.push_back(cpu_cycles);
        };
        Fake& centred = m.fake(Rid::game_print_centered);
        centred.action = [this, &centred] {
            const auto& a = centred.calls.back().args;
            printed.push_back("centred " + ds_text(m, a[0]) + "@" + std::to_string(a[1]) + "/" +
                              std::to_string(a[2]));
            texts.push_back(a[0]);
            when.push_back(cpu_cycles);
        };
        Fake& colours = m.fake(Rid::gfx_set_text_colors);
        colours.action = [this, &colours] { m.poke_word(FONT, 0, colours.calls.back().args[0]); };
    }
    // Fight statistics of one side: thrown and landed this round, thrown and
    // landed this fight, knockdowns suffered this round.
    void stats(uint16_t base, int16_t tr, int16_t lr, int16_t tf, int16_t lf, int16_t kd) {
        m.set_ds_word(base, uint16_t(tr)), m.set_ds_word(uint16_t(base + 2), uint16_t(lr));
        m.set_ds_word(uint16_t(base + 6), uint16_t(tf)), m.set_ds_word(uint16_t(base + 8), uint16_t(lf));
        m.set_ds_word(uint16_t(base + 0x0A), uint16_t(kd));
    }
    void run(uint16_t wait) {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::bout_statistics_panel, {wait}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
};

// The caption is built in the frame's text buffer, and each row's number is
// written into that same buffer (not into the caption numbers' own).
TYPED_TEST(BoutStats, RowNumbersTakeTheCaptionsBuffer) {
    using P = TypeParam;
    Panel<P> w;
    w.stats(P::ds::player_stats, 40, 30, 120, 61, 1);
    w.run(0);
    ASSERT_EQ(w.texts.size(), 35u);
    const uint16_t caption = w.texts[0];
    EXPECT_LT(caption, RoutineMachine::STACK_TOP) << "in the frame";
    for (size_t i = 21; i < 35; i++) EXPECT_EQ(w.texts[i], caption) << w.printed[i];
}

// The caption: each number goes into its own buffer before the text it
// follows is copied or appended, the round's before the copy of the first
// text, the rounds' before the append of the second.
TYPED_TEST(BoutStats, CaptionNumbersAreConvertedBeforeTheTextsTheyFollow) {
    using P = TypeParam;
    Panel<P> w;
    CallLog strings;
    watch(w.m, strings, P::Rid::rtl_itoa, "nnn");
    watch(w.m, strings, P::Rid::rtl_strcpy, "nn");
    watch(w.m, strings, P::Rid::rtl_strcat, "nn");
    w.run(0);
    ASSERT_GE(strings.lines.size(), 6u);
    const std::string caption = std::to_string(w.texts.at(0));
    const auto round = std::find_if(strings.lines.begin(), strings.lines.end(),
                                    [](const std::string& l) { return l.starts_with("rtl_itoa(3,"); });
    ASSERT_NE(round, strings.lines.end());
    const std::string digits = round->substr(11, round->rfind(',') - 11);  // its buffer
    EXPECT_EQ(Lines(strings.lines.begin(), strings.lines.begin() + 6),
              (Lines{"rtl_itoa(3," + digits + ",10)",
                     "rtl_strcpy(" + caption + "," + std::to_string(P::ds::bout_stats_title_a) + ")",
                     "rtl_strcat(" + caption + "," + digits + ")", "rtl_itoa(12," + digits + ",10)",
                     "rtl_strcat(" + caption + "," + std::to_string(P::ds::bout_stats_title_b) + ")",
                     "rtl_strcat(" + caption + "," + digits + ")"}));
    EXPECT_NE(digits, caption);
}

// The frame: the two text buffers and nine words (the pause word and the
// view size found, the round and then the loop counter, the line's y, the
// percentage, the fight's thrown and landed punches of both boxers): 54
// bytes. The headings and the labels are loops, each pass a poll; the
// fourteen numbers are written out, row after row, without one.
TYPED_TEST(BoutStats, FrameOfFiftyFourBytesAndPollsOnlyInTheTwoLoops) {
    using P = TypeParam;
    Panel<P> w;
    w.stats(P::ds::player_stats, 40, 30, 120, 61, 1);
    std::vector<uint16_t> sp;
    Fake& hide = w.m.fake(P::Rid::ui_mouse_hide);
    hide.action = [&sp] { sp.push_back(cpu_regs.SP); };
    size_t polls = 0;  // the panel's own, at its entry's offset (the string routines poll too)
    {
        PollTrail trail(w.m.traces);
        w.run(0);
        for (const auto& poll : trail.polls)
            if (poll.target == P::addr[size_t(P::Rid::bout_statistics_panel)].off) polls++;
    }
    const uint16_t bp = uint16_t(GameMachine<P>::STACK_TOP - 2 - 4 - 2);  // the argument, the far return, BP
    ASSERT_EQ(sp.size(), 1u);
    EXPECT_EQ(sp[0], uint16_t(bp - 54 - 4));
    EXPECT_EQ(polls, 2u + 7u);
}

// The headings' and the labels' loops are entered by a jump to their test
// at the foot: each pass is polled into where that test jumps back, the
// first included, and the test that ends a loop falls through without a
// poll. So the panel's polls come before each heading (after the caption
// and the names, 3 prints, then 2 a pass) and before each label (7 prints
// on, 2 a pass), and none after the last label.
TYPED_TEST(BoutStats, LoopsArePolledIntoEachPassAtTheirFootTest) {
    using P = TypeParam;
    Panel<P> w;
    std::vector<long> prints_at_poll;  // the prints made when each of the panel's polls came
    std::vector<uint64_t> poll_cycles;
    {
        PollTrail trail(w.m.traces, [&w] { return long(w.printed.size()); });
        w.run(0);
        for (const auto& poll : trail.polls)
            if (poll.target == P::addr[size_t(P::Rid::bout_statistics_panel)].off)
                prints_at_poll.push_back(poll.seen), poll_cycles.push_back(poll.cycles);
    }
    EXPECT_EQ(prints_at_poll, (std::vector<long>{3, 5, 7, 9, 11, 13, 15, 17, 19}));
    ASSERT_EQ(prints_at_poll.size(), 9u);
    ASSERT_EQ(w.when.size(), 35u);
    // Between the loops: the headings' last pass ends as every pass does
    // (ADD SP, INC and the test, as from the first pass's last print to
    // the second pass's poll), then the colour store through the text
    // state's far pointer (3), the labels' counter set and the JMP (2) and
    // their test (2) before their first poll.
    const uint64_t pass_end = poll_cycles[1] - w.when[4];
    EXPECT_GE(poll_cycles[2] - w.when[6], pass_end + 3 + 2 + 2);
}

// The headings' and the labels' colour goes through the current text
// state's far pointer: the colour word is taken, then the pointer, its
// offset word before its segment, and the colour stored where it points.
TYPED_TEST(BoutStats, ColourStoresGoThroughTheTextStatesFarPointer) {
    using P = TypeParam;
    Panel<P> w;
    constexpr uint16_t AT = 4;  // the text state's own offset, not 0
    w.m.set_ds_word(P::ds::text_state_off, AT);
    const auto ds = [](uint16_t off) { return ReadSeen{uint32_t(P::dgroup) * 16 + off, 2}; };
    std::vector<std::vector<ReadSeen>> stores;  // each read of the offset word with the reads around it
    {
        ReadLog log;
        w.run(0);
        const std::vector<ReadSeen>& all = log.all();
        for (size_t i = 1; i + 1 < all.size(); i++)
            if (all[i] == ds(P::ds::text_state_off)) stores.push_back({all[i - 1], all[i], all[i + 1]});
    }
    EXPECT_EQ(stores, (std::vector<std::vector<ReadSeen>>{
                          {ds(P::ds::bout_colour_heading), ds(P::ds::text_state_off), ds(P::ds::text_state_seg)},
                          {ds(P::ds::ui_text_colour), ds(P::ds::text_state_off), ds(P::ds::text_state_seg)}}));
    EXPECT_EQ(w.m.word(FONT, AT), C_TEXT);
    EXPECT_EQ(w.m.word(FONT, 0), C_OPPONENT) << "the names' colour, set by its own call, stays";
}

TYPED_TEST(BoutStats, PrintsTitleNamesHeadingsLabelsAndNumbersInPlace) {
    using P = TypeParam;
    Panel<P> w;
    w.m.set_ds_word(P::ds::bout_view_inset_y, 4);
    w.stats(P::ds::player_stats, 40, 30, 120, 61, 1);
    w.stats(P::ds::opponent_stats, 3, 2, 0, 0, 2);
    w.run(0);
    EXPECT_EQ(w.printed,
              (Lines{"centred Round 3 of 12@14/49", "Ann@18,24/50", "Bo@194,24/51",
                     // The headings stay on their rows whatever the inset.
                     "H0@18,40/52", "H0@194,40/52", "H1@18,100/52", "H1@194,100/52",
                     "L0@18,44/49", "L0@194,44/49", "L1@18,54/49", "L1@194,54/49", "L2@18,64/49", "L2@194,64/49",
                     "L3@18,74/49", "L3@194,74/49", "L4@18,104/49", "L4@194,104/49", "L5@18,114/49",
                     "L5@194,114/49", "L6@18,124/49", "L6@194,124/49",
                     "40@95,44/49", "3@271,44/49", "30@92,54/49", "2@268,54/49", "75@100,64/49", "66@276,64/49",
                     // Knockdowns scored: each column shows the other boxer's count.
                     "2@74,74/49", "1@250,74/49", "120@82,104/49", "0@258,104/49", "61@79,114/49",
                     "0@255,114/49", "50@100,124/49", "0@276,124/49"}));
    EXPECT_EQ(w.log.lines, (Lines{"ui_mouse_hide()", "fight_hold_clock()", "surf_set_redraw_flags()",
                                  "ui_mouse_show()"}))
        << "size level 0 and no pause: nothing else to do";
}

// Round rates in 16 bits (the product kept to a word), fight rates in 32.
TYPED_TEST(BoutStats, HitRatesTruncateAndAreZeroWhenNothingWasThrown) {
    using P = TypeParam;
    struct Case {
        int16_t thrown, landed;
        const char* round_rate;
        const char* fight_rate;
    };
    for (const Case& c : {Case{40, 30, "75", "75"}, Case{3, 2, "66", "66"}, Case{0, 0, "0", "0"},
                          Case{0, 7, "0", "0"}, Case{500, 400, "-51", "80"}, Case{-4, 3, "-75", "-75"}}) {
        Panel<P> w;
        w.stats(P::ds::player_stats, c.thrown, c.landed, c.thrown, c.landed, 0);
        w.run(0);
        ASSERT_EQ(w.printed.size(), 35u);
        EXPECT_EQ(w.printed[25], std::string(c.round_rate) + "@100,60/49") << c.landed << "/" << c.thrown;
        EXPECT_EQ(w.printed[33], std::string(c.fight_rate) + "@100,120/49") << c.landed << "/" << c.thrown;
    }
}

// A round rate reads the landed count only when something was thrown: with
// nothing thrown the landed word is read once, for its own row.
TYPED_TEST(BoutStats, RoundRateReadsTheLandedCountOnlyPastItsZeroTest) {
    using P = TypeParam;
    for (int16_t thrown : {int16_t(0), int16_t(9)}) {
        Panel<P> w;
        w.stats(P::ds::player_stats, thrown, 4, 20, 8, 0);
        w.stats(P::ds::opponent_stats, 0, 5, 20, 8, 0);
        const std::vector<uint16_t> reads =
            data_segment_reads(P::dgroup, [&] { ASSERT_TRUE(w.m.call(P::Rid::bout_statistics_panel, {0}).returned); });
        auto count = [&](uint16_t off) { return std::count(reads.begin(), reads.end(), off); };
        EXPECT_EQ(count(uint16_t(P::ds::player_stats + 2)), thrown == 0 ? 1 : 2) << thrown;
        EXPECT_EQ(count(uint16_t(P::ds::opponent_stats + 2)), 1) << thrown;
    }
}

// No register outlasts a far call: each print of a heading or label reads
// the frame's counter and the table word again, and the fight's rate takes
// the thrown count from the frame again after the product.
TYPED_TEST(BoutStats, EachPrintAndTheFightsRateReadTheirWordsAgain) {
    using P = TypeParam;
    constexpr uint16_t THROWN = RoutineMachine::STACK_TOP - 2 - 4 - 2 - 48;  // the player's kept thrown count
    Panel<P> w;
    w.stats(P::ds::player_stats, 0, 0, 5, 4, 0);
    const ReadSeen thrown{cpu_linear(P::dgroup, THROWN), 2};
    ReadLog log;
    std::vector<long> before_product;  // the thrown count's reads at each product
    Fake& product = w.m.fake(P::Rid::rtl_lmul);
    product.pops = 8;
    product.action = [&] {
        before_product.push_back(std::count(log.all().begin(), log.all().end(), thrown));
        set_dx_ax(400);
    };
    w.run(0);
    auto count = [&](uint16_t off) { return std::count(log.all().begin(), log.all().end(), ReadSeen{cpu_linear(P::dgroup, off), 2}); };
    for (uint16_t h = 0; h < 2; h++) EXPECT_EQ(count(uint16_t(P::ds::bout_stats_heading_texts + 2 * h)), 2) << h;
    for (uint16_t i = 0; i < 7; i++) EXPECT_EQ(count(uint16_t(P::ds::bout_stats_row_texts + 2 * i)), 2) << i;
    ASSERT_EQ(before_product.size(), 1u);  // the opponent threw nothing
    EXPECT_EQ(before_product[0], 2) << "its row's number and the zero test";
    EXPECT_EQ(std::count(log.all().begin(), log.all().end(), thrown), 3) << "and the divisor's push";
    EXPECT_EQ(w.printed[33], "80@100,120/49");
}

// The wait word [BP+6] is tested at the waits and again with the kept
// view size before the view is put back.
TYPED_TEST(BoutStats, TheWaitWordIsTestedAgainBeforeTheViewIsPutBack) {
    using P = TypeParam;
    constexpr uint16_t WAIT = RoutineMachine::STACK_TOP - 2;
    Panel<P> w;
    w.m.set_ds_word(P::ds::bout_view_size, 2);
    int presses = 0;
    w.fire.action = [&presses] { cpu_regs.AX = presses++ == 0 ? 0 : 1; };
    ReadLog log;
    w.run(1);
    EXPECT_EQ(std::count(log.all().begin(), log.all().end(), ReadSeen{cpu_linear(P::dgroup, WAIT), 2}), 2);
}

TYPED_TEST(BoutStats, RoundZeroShowsAsRoundOne) {
    using P = TypeParam;
    Panel<P> w;
    w.m.set_ds_word(P::ds::round_counter, 0);
    w.m.set_ds_word(P::ds::rounds_per_bout, 4);
    w.run(0);
    EXPECT_EQ(w.printed[0], "centred Round 1 of 4@10/49");
}

// Waiting: the button still down from the choice must be let go and pressed
// again; the view at its kept size and the fight's pause come back.
TYPED_TEST(BoutStats, WaitsForReleaseAndPressThenPutsTheViewAndPauseBack) {
    using P = TypeParam;
    Panel<P> w;
    w.m.set_ds_word(P::ds::bout_view_size, 2);
    w.m.set_ds_word(P::ds::fight_clock_released, 1);
    std::vector<uint16_t> answers = {1, 1, 0, 0, 0, 1};
    size_t asked = 0;
    w.fire.action = [&] { cpu_regs.AX = asked < answers.size() ? answers[asked++] : 1; };
    w.run(1);
    EXPECT_EQ(asked, answers.size());
    EXPECT_EQ(w.log.lines,
              (Lines{"ui_mouse_hide()", "fight_hold_clock()", "bout_frame_view_a(0)", "bout_draw_view_border()",
                     "surf_set_redraw_flags()", "draw3d_screen_frame()", "bout_frame_view_a(2)",
                     "bout_draw_view_border()", "fight_release_clock()", "surf_set_redraw_flags()",
                     "ui_mouse_show()"}));
}

// Without waiting the panel stays on the view at size level 0 for the caller.
TYPED_TEST(BoutStats, WithoutWaitingTheViewStaysAtLevelZero) {
    using P = TypeParam;
    Panel<P> w;
    w.m.set_ds_word(P::ds::bout_view_size, 3);
    w.fire.action = [] { ADD_FAILURE() << "no wait"; };
    w.run(0);
    EXPECT_EQ(w.log.lines, (Lines{"ui_mouse_hide()", "fight_hold_clock()", "bout_frame_view_a(0)",
                                  "bout_draw_view_border()", "surf_set_redraw_flags()", "draw3d_screen_frame()",
                                  "surf_set_redraw_flags()", "ui_mouse_show()"}));
}

// The panel on the screen, printed by the real outlined and centred
// printing, text width and blitter with the reference's fixed font.
TYPED_TEST(BoutStatsPixels, ThePanelOnTheScreenPixelByPixel) {
    using P = TypeParam;
    using namespace gfx_test;
    using bout_stats_reference::ADVANCE, bout_stats_reference::ROWS, bout_stats_reference::glyph_row;
    Panel<P> w(true);
    w.m.set_ds_word(P::ds::bout_view_inset_y, 6);
    w.stats(P::ds::player_stats, 40, 30, 120, 61, 1);
    w.stats(P::ds::opponent_stats, 7, 2, 9, 3, 0);
    // The text state: colours, margin, cursor, 1 byte a row, 5 rows, advance 6, fixed width.
    const uint16_t state[11] = {0, 0, 0, 0, 0, 0, 1, ROWS, ADVANCE, 8, 0x0100};
    for (uint16_t i = 0; i < 11; i++) w.m.poke_word(FONT, uint16_t(2 * i), state[i]);
    uint16_t at = 0x300;
    w.m.poke_word(FONT, 22, 0);
    for (int c = 1; c < 256; c++) {
        w.m.poke_word(FONT, uint16_t(22 + 2 * c), at);
        for (int r = 0; r < ROWS; r++) w.m.poke(FONT, at++, {glyph_row(c, r)});
    }
    paint_ground(w.m, SCREEN);
    select(w.m, SCREEN);
    Picture want = snapshot(w.m, SCREEN);

    bout_stats_reference::draw([&want](int x, int y, int ink) { want.at(x, y) = uint8_t(ink); }, C_TEXT, C_PLAYER,
                               C_OPPONENT, C_HEADING);

    w.run(0);
    const Picture got = snapshot(w.m, SCREEN);
    save_png(got, "bout_statistics_panel");
    save_png(want, "bout_statistics_panel_expected");
    const long d = first_difference(got, want);
    EXPECT_EQ(d, -1) << "x " << d % 320 << " y " << d / 320;
}

}  // namespace
