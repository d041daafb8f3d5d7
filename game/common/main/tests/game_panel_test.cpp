// The statistics panel: bar lengths and colours, which values a call
// redraws, the round number, and the distance gauge's markers, rails and
// middle bar. The renderer is a set of recording fakes; the run-time
// library's multiply, divide and itoa are the real ones.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/call_log.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/common/menus/tests/own_segment_stretches.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GamePanel, Vga, Ega, Cga, Tandy);

using Words = std::vector<int>;
Words args(const Fake& f, size_t call, int n) {
    Words w;
    for (int i = 0; i < n; i++) w.push_back(int16_t(f.arg(call, i)));
    return w;
}

TYPED_TEST(GamePanel, BarLengthAndColour) {
    using P = TypeParam;
    struct Case {
        uint16_t value, alt;
        int w, colour;
    };
    const Case cases[] = {
        {0x4000, 0, 81, 0x20}, {0x2000, 0, 40, 0x20}, {0, 0, 0, 0x31},      {1821, 0, 9, 0x31},
        {2023, 0, 10, 0x32},   {4855, 0, 24, 0x32},   {5057, 0, 25, 0x20},  {0x4000, 1, 81, 0x33},
        {1821, 1, 9, 0x31},    {2023, 1, 10, 0x32},   {0x6000, 0, 121, 0x20}, {0x7FFF, 0, 161, 0x20},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::bar_colour_short, 0x31);
        m.set_ds_word(P::ds::options_value_background, 0x32);
        m.set_ds_word(P::ds::bar_colour_alt, 0x33);
        m.set_ds_word(P::ds::alt_colour_mode, c.alt);
        Fake& fill = m.fake(P::Rid::gfx_fill_rect);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::game_draw_bar, {12, 185, c.value, 0, 0x20}).returned);
        ASSERT_EQ(fill.count(), 2u);
        EXPECT_EQ(args(fill, 0, 5), (Words{12, 185, c.w, 3, c.colour})) << "value " << c.value << " alt " << c.alt;
        // The bar's own blocks from the quotient's keeping to the first
        // fill's pushes: the alternative colour's test (and its load), the
        // compare with 10 and its jump, then the short colour's load, or the
        // compare with 25 and its jump (and the middle colour's load).
        std::vector<uint64_t> own;
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> cost = charge.charges();
        for (size_t i = 0; i < at.size(); i++)
            if (at[i] == P::addr[size_t(P::Rid::game_draw_bar)].off) own.push_back(cost[i]);
        std::vector<uint64_t> want{3};
        if (c.alt) want.push_back(2);
        want.push_back(2);
        want.push_back(2);
        if (c.w >= 10 && c.w < 25) want.push_back(1);
        ASSERT_GE(own.size(), 2 + want.size()) << "value " << c.value;
        EXPECT_EQ(std::vector<uint64_t>(own.begin() + 2, own.begin() + 2 + long(want.size())), want)
            << "value " << c.value << " alt " << c.alt;
        EXPECT_EQ(args(fill, 1, 5), (Words{12 + c.w, 185, 81 - c.w, 3, 0})) << "the rest of the field";
    }
}

// The bar's x and y stay in its arguments across the library's multiply
// and divide: each fill's pushes read them there, y before x, and nothing
// reads them before.
TYPED_TEST(GamePanel, TheBarReadsItsPlaceAtEachFillsPushes) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& fill = m.fake(P::Rid::gfx_fill_rect);
    std::string got;
    {
        ReadLog log;
        const CallResult r = m.call(P::Rid::game_draw_bar, {12, 185, 0x2000, 0, 0x20});
        ASSERT_TRUE(r.returned);
        const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP);
        got = read_letters(log.all(), args, {{0, 'x'}, {2, 'y'}});
    }
    ASSERT_EQ(fill.count(), 2u);
    EXPECT_EQ(got, "yxyx");
    EXPECT_EQ(args(fill, 0, 5), (Words{12, 185, 40, 3, 0x20}));
    EXPECT_EQ(args(fill, 1, 5), (Words{52, 185, 41, 3, 0}));
}

template <class P>
struct PanelFakes {
    Fake &screen, &bar, &gauge, &numbers, &style, &colours, &text;
    std::vector<std::string> texts;
    explicit PanelFakes(GameMachine<P>& m)
        : screen(m.fake(P::Rid::surf_select_screen)), bar(m.fake(P::Rid::game_draw_bar)),
          gauge(m.fake(P::Rid::game_draw_distance_gauge)), numbers(m.fake(P::Rid::bout_draw_panel_numbers)),
          style(m.fake(P::Rid::surf_select_text_state)), colours(m.fake(P::Rid::gfx_set_text_colors)),
          text(m.fake(P::Rid::gfx_draw_text_alt)) {
        text.action = [this] {
            std::string s;
            for (uint16_t p = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)); cpu_read_byte(P::dgroup, p); p++)
                s += char(cpu_read_byte(P::dgroup, p));
            texts.push_back(s);
        };
    }
};

template <class P>
void panel_data(GameMachine<P>& m, uint16_t round, std::initializer_list<uint16_t> values) {
    m.set_ds_word(P::ds::round_counter, round);
    const uint16_t at[6] = {P::ds::player_health,  P::ds::opponent_health,  P::ds::player_stamina,
                            P::ds::opponent_stamina, P::ds::player_endurance, P::ds::opponent_endurance};
    int i = 0;
    for (uint16_t v : values) m.set_ds_word(at[i++], v);
    m.set_ds_word(P::ds::bar_colour_endurance, 0x41);
    m.set_ds_word(P::ds::bout_colour_player, 0x42);
    m.set_ds_word(P::ds::bout_colour_opponent, 0x43);
    m.set_ds_word(P::ds::bout_panel_font, 0x0000);
    m.set_ds_word(uint16_t(P::ds::bout_panel_font + 2), 0x5100);  // digit text style
    m.set_ds_word(P::ds::bout_default_text_state, 0x0000);
    m.set_ds_word(uint16_t(P::ds::bout_default_text_state + 2), 0x5200);  // main text style
    for (uint16_t c = P::ds::panel_player_health; c <= P::ds::panel_opponent_endurance; c += 2)
        m.set_ds_word(c, 0x1111);  // stale cache
}

TYPED_TEST(GamePanel, ResetDrawsEveryNonZeroValueClamped) {
    using P = TypeParam;
    GameMachine<P> m;
    panel_data(m, 3, {0x4000, 0x5000, 0xFFFB, 0x1000, 0x6000, 0});
    PanelFakes<P> f(m);
    ASSERT_TRUE(m.call(P::Rid::game_draw_stats_panel, {1}).returned);
    ASSERT_EQ(f.bar.count(), 5u);
    EXPECT_EQ(args(f.bar, 0, 5), (Words{12, 185, 0x4000, 0, 0x42}));
    EXPECT_EQ(args(f.bar, 1, 5), (Words{219, 185, 0x4000, 0, 0x43})) << "clamped at 4000h";
    EXPECT_EQ(args(f.bar, 2, 5), (Words{12, 190, 0, 0, 0x42})) << "a negative value is drawn as 0";
    EXPECT_EQ(args(f.bar, 3, 5), (Words{219, 190, 0x1000, 0, 0x43}));
    EXPECT_EQ(args(f.bar, 4, 5), (Words{12, 195, 0x6000, 0, 0x41})) << "endurance is not clamped above";
    EXPECT_EQ((Words{m.ds_word(P::ds::panel_player_health), m.ds_word(P::ds::panel_opponent_health),
                     m.ds_word(P::ds::panel_player_stamina), m.ds_word(P::ds::panel_round),
                     m.ds_word(P::ds::panel_opponent_stamina), m.ds_word(P::ds::panel_player_endurance),
                     m.ds_word(P::ds::panel_opponent_endurance)}),
              (Words{0x4000, 0x4000, 0, 3, 0x1000, 0x6000, 0}));
    // The round number in the digit style, then the main style again.
    EXPECT_EQ(f.texts, (std::vector<std::string>{"3"}));
    EXPECT_EQ(args(f.text, 0, 3)[1], 156);
    EXPECT_EQ(args(f.text, 0, 3)[2], 187);
    ASSERT_EQ(f.style.count(), 2u);
    EXPECT_EQ(f.style.arg(0, 1), 0x5100);
    EXPECT_EQ(f.style.arg(1, 1), 0x5200);
    EXPECT_EQ(args(f.colours, 0, 2), (Words{0x41, 0}));
    EXPECT_EQ(f.gauge.arg(0, 0), 1) << "the reset goes on to the gauge";
    EXPECT_EQ(args(f.numbers, 0, 3), (Words{136, 174, 0}));
    EXPECT_GE(f.screen.count(), 1u);
}

TYPED_TEST(GamePanel, LaterCallsRedrawOnlyChangedAndOutOfRangeValues) {
    using P = TypeParam;
    GameMachine<P> m;
    panel_data(m, 3, {0x4000, 0x5000, 0xFFFB, 0x1000, 0x6000, 0});
    PanelFakes<P> f(m);
    ASSERT_TRUE(m.call(P::Rid::game_draw_stats_panel, {1}).returned);
    f.bar.calls.clear();
    ASSERT_TRUE(m.call(P::Rid::game_draw_stats_panel, {0}).returned);
    ASSERT_EQ(f.bar.count(), 2u) << "the values outside the range differ from their clamped cache";
    EXPECT_EQ(args(f.bar, 0, 2), (Words{219, 185}));
    EXPECT_EQ(args(f.bar, 1, 2), (Words{12, 190}));
    EXPECT_EQ(f.texts.size(), 1u) << "the round is not redrawn";
    EXPECT_EQ(f.numbers.count(), 2u) << "the numbers are handed over every time";
    EXPECT_EQ(f.gauge.arg(1, 0), 0);

    m.set_ds_word(P::ds::opponent_stamina, 0x0800);
    m.set_ds_word(P::ds::round_counter, 12);
    f.bar.calls.clear();
    ASSERT_TRUE(m.call(P::Rid::game_draw_stats_panel, {0}).returned);
    ASSERT_EQ(f.bar.count(), 3u);
    EXPECT_EQ(args(f.bar, 2, 3), (Words{219, 190, 0x0800}));
    EXPECT_EQ(f.texts.back(), "12");
}

TYPED_TEST(GamePanel, RoundZeroIsNotDrawnAfterAReset) {
    using P = TypeParam;
    GameMachine<P> m;
    panel_data(m, 0, {0, 0, 0, 0, 0, 0});
    PanelFakes<P> f(m);
    ASSERT_TRUE(m.call(P::Rid::game_draw_stats_panel, {1}).returned);
    EXPECT_EQ(f.text.count(), 0u);
    EXPECT_EQ(f.bar.count(), 0u);
    EXPECT_EQ(f.numbers.count(), 1u);
}

struct Gauge {
    uint16_t reset, distance, old_left, old_right;
    int left, right;
    std::vector<Words> fills;  // x, y, width, height, colour
};

TYPED_TEST(GamePanel, DistanceGauge) {
    using P = TypeParam;
    const Gauge cases[] = {
        // A reset at distance 0: targets 146 and 142, clamped to 136 and 160; rails and middle bar.
        {1, 0, 0, 0, 136, 160, {{4, 164, 132, 4, 0x61}, {176, 164, 140, 4, 0x61}, {160, 164, 8, 4, 0x62}}},
        // A reset puts the markers at their targets without the movement limit; 116 erases the bar.
        {1, 557, 0, 0, 116, 172, {{4, 164, 112, 4, 0x61}, {188, 164, 128, 4, 0x61}, {0x90, 164, 0x20, 4, 0}}},
        // Opening: at most 8 pixels a call on each side.
        {0, 720, 136, 160, 128, 168, {{152, 164, 24, 4, 0x62}}},
        // Closing: at most 3 pixels a call.
        {0, 0, 100, 200, 103, 197, {{0x90, 164, 0x20, 4, 0}}},
        // Within the limits the markers go to their targets.
        {0, 18 * 12, 136, 160, 134, 160, {{158, 164, 10, 4, 0x62}}},
    };
    for (const Gauge& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::boxer_distance, c.distance);
        m.set_ds_word(P::ds::gauge_left, c.old_left);
        m.set_ds_word(P::ds::gauge_right, c.old_right);
        m.set_ds_word(P::ds::gauge_bar_width, 0x20);
        m.set_ds_word(P::ds::gauge_bar_x, 0x90);
        m.set_ds_word(P::ds::ui_caret_colour, 0x61);
        m.set_ds_word(P::ds::opponent_highlight_colour, 0x62);
        m.set_ds_word(P::ds::gauge_marker_left, 0x0010);
        m.set_ds_word(uint16_t(P::ds::gauge_marker_left + 2), 0x5300);
        m.set_ds_word(P::ds::gauge_marker_right, 0x0020);
        m.set_ds_word(uint16_t(P::ds::gauge_marker_right + 2), 0x5300);
        Fake& screen = m.fake(P::Rid::surf_select_screen);
        Fake& fill = m.fake(P::Rid::gfx_fill_rect);
        Fake& marker = m.fake(P::Rid::gfx_draw_bitmap_fast_at);
        ASSERT_TRUE(m.call(P::Rid::game_draw_distance_gauge, {c.reset}).returned);
        std::string at = "distance " + std::to_string(c.distance) + " reset " + std::to_string(c.reset);
        EXPECT_EQ(screen.count(), 1u) << at;
        ASSERT_EQ(marker.count(), 2u) << at;
        EXPECT_EQ(args(marker, 0, 4), (Words{0x10, 0x5300, c.left, 160})) << at;
        EXPECT_EQ(args(marker, 1, 4), (Words{0x20, 0x5300, c.right, 160})) << at;
        std::vector<Words> fills;
        for (size_t i = 0; i < fill.count(); i++) fills.push_back(args(fill, i, 5));
        EXPECT_EQ(fills, c.fills) << at;
        EXPECT_EQ(int16_t(m.ds_word(P::ds::gauge_left)), c.left) << at;
        EXPECT_EQ(int16_t(m.ds_word(P::ds::gauge_right)), c.right) << at;
        bool bar = c.left > 118;
        EXPECT_EQ(m.ds_word(P::ds::gauge_bar_width), bar ? c.right - c.left - 16 : 0x20) << at;
        EXPECT_EQ(m.ds_word(P::ds::gauge_bar_x), bar ? c.left + 24 : 0x90) << at;
    }
}

// The panel's text styles and the gauge's marker bitmaps are pushed from
// DS, each pointer's segment word first, then its offset word.
TYPED_TEST(GamePanel, EachPointerIsPushedSegmentWordFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid id;
        std::vector<uint16_t> pointers;  // in the order pushed
    };
    const Case cases[] = {
        {Rid::game_draw_stats_panel, {P::ds::bout_panel_font, P::ds::bout_default_text_state}},
        {Rid::game_draw_distance_gauge, {P::ds::gauge_marker_left, P::ds::gauge_marker_right}},
    };
    const auto at = [](uint16_t off) { return uint32_t(P::dgroup) * 16 + off; };
    for (const Case& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.id)].name);
        GameMachine<P> m;
        panel_data(m, 3, {0x4000, 0x5000, 0xFFFB, 0x1000, 0x6000, 0});
        std::optional<PanelFakes<P>> f;
        if (c.id == Rid::game_draw_stats_panel) f.emplace(m);
        for (Rid id : {Rid::surf_select_screen, Rid::gfx_fill_rect, Rid::gfx_draw_bitmap_fast_at}) m.fake(id);
        std::vector<uint32_t> seen, want;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.id, {1}).returned);
            for (const ReadSeen& r : log.all())
                for (uint16_t p : c.pointers)
                    if (r.linear == at(p) || r.linear == at(uint16_t(p + 2))) seen.push_back(r.linear);
        }
        for (uint16_t p : c.pointers) want.insert(want.end(), {at(uint16_t(p + 2)), at(p)});
        EXPECT_EQ(seen, want);
    }
}

TYPED_TEST(GamePanel, AGaugeWithoutMovementDrawsNothing) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::boxer_distance, 0);
    m.set_ds_word(P::ds::gauge_left, 136);
    m.set_ds_word(P::ds::gauge_right, 160);
    Fake& screen = m.fake(P::Rid::surf_select_screen);
    Fake& fill = m.fake(P::Rid::gfx_fill_rect);
    Fake& marker = m.fake(P::Rid::gfx_draw_bitmap_fast_at);
    ASSERT_TRUE(m.call(P::Rid::game_draw_distance_gauge, {0}).returned);
    EXPECT_EQ(screen.count() + fill.count() + marker.count(), 0u);
    EXPECT_TRUE(m.writes().empty());
}

// Both ways out charge their instructions: the unchanged gauge its POP BP
// and RETF after the compares, a moved one the last fill's ADD SP and its
// two stores before them.
TYPED_TEST(GamePanel, TheGaugesWaysOutChargeTheirInstructions) {
    using P = TypeParam;
    struct Case {
        uint16_t old_left;
        uint64_t last;
    };
    for (const Case& c : {Case{136, 2}, Case{100, 5}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::boxer_distance, 0);
        m.set_ds_word(P::ds::gauge_left, c.old_left);
        m.set_ds_word(P::ds::gauge_right, 160);
        m.fake(P::Rid::surf_select_screen);
        m.fake(P::Rid::gfx_fill_rect);
        m.fake(P::Rid::gfx_draw_bitmap_fast_at);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::game_draw_distance_gauge, {0}).returned);
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_FALSE(charges.empty());
        EXPECT_EQ(charges.back(), c.last) << c.old_left;
        if (c.old_left == 136) {
            // Both sides step back by 3 (139, 157) and both limits put them back.
            EXPECT_EQ(charges, (std::vector<uint64_t>{11, 12, 2, 2, 4, 1, 1, 2, 2, 2, 2}));
        }
    }
}

// The gauge's distance and old places set, and its drawing faked.
template <class P>
void gauge_from(GameMachine<P>& m, uint16_t distance, uint16_t old_left, uint16_t old_right) {
    m.set_ds_word(P::ds::boxer_distance, distance);
    m.set_ds_word(P::ds::gauge_left, old_left);
    m.set_ds_word(P::ds::gauge_right, old_right);
    m.fake(P::Rid::surf_select_screen);
    m.fake(P::Rid::gfx_fill_rect);
    m.fake(P::Rid::gfx_draw_bitmap_fast_at);
}

// The gauge charges by path: its entry (the frame, the distance's division,
// the two targets, reset's test); the four step tests, with the old place
// moved and stepped for each limited step; the two limits' tests, with a
// MOV for each taken; the compares with the old places as far as the first
// that differs, then the CALL.
TYPED_TEST(GamePanel, TheGaugeChargesEachStepItTakes) {
    using P = TypeParam;
    struct Case {
        uint16_t distance, old_left, old_right;
        std::vector<uint64_t> head;
    };
    const Case cases[] = {
        {720, 136, 160, {11, 12, 2, 2, 4, 2, 1}},          // both sides open by 8
        {0, 100, 200, {11, 12, 2, 2, 4, 2, 1}},            // both close by 3
        {18 * 12, 136, 160, {11, 12, 2, 4, 1, 2, 1}},      // right closes by 3 to 157, then its limit 160
        {0, 136, 150, {11, 12, 2, 2, 4, 1, 1, 2, 2, 1}},   // both close, both limits: left back at 136
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        gauge_from(m, c.distance, c.old_left, c.old_right);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::game_draw_distance_gauge, {0}).returned);
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), c.head.size());
        EXPECT_EQ(std::vector<uint64_t>(charges.begin(), charges.begin() + long(c.head.size())), c.head)
            << c.distance << " " << c.old_left << " " << c.old_right;
    }
}

// The bars and the gauge are of the panel's own segment, called by PUSH CS
// and a near CALL: each bar's stretch is its colour, its value's two words,
// y and x moved and pushed, PUSH CS and the CALL (with the test and the
// clamp before), the gauge's its ADD SP, the store, the push, PUSH CS and
// the CALL.
TYPED_TEST(GamePanel, ItsCallsIntoItsOwnSegmentChargePushCs) {
    using P = TypeParam;
    using R = typename P::Rid;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    panel_data(m, 3, {0x4000, 0x5000, 0xFFFB, 0x1000, 0x6000, 0});
    for (R id : {R::surf_select_screen, R::gfx_fill_rect, R::gfx_draw_bitmap_fast_at, R::game_draw_bar, R::rtl_itoa,
                 R::surf_select_text_state, R::gfx_set_text_colors, R::gfx_draw_text_alt, R::bout_draw_panel_numbers,
                 R::game_draw_distance_gauge})
        m.fake(id);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(R::game_draw_stats_panel, {uint16_t(1)}).returned);
    EXPECT_EQ(stretches_before<P>(start, {R::game_draw_bar, R::game_draw_distance_gauge}),
              (std::vector<uint64_t>{21, 20, 20, 20, 20, 8}));
}

// Each stretch between two calls charges its pushes (a constant moved and
// pushed, a 32-bit value two words), the CALL and the ADD SP after, and the
// way out its RETF: the bar in each colour, the panel reset and updated, the
// gauge reset, moved with and without its middle bar, and left alone.
TYPED_TEST(GamePanel, EachStretchChargesItsCallsPushesAndAddSp) {
    using P = TypeParam;
    // Every callee but the routine run.
    auto watch_all = [](GameMachine<P>& m, CallLog& log, typename P::Rid run) {
        for (auto [id, args] : std::initializer_list<std::pair<typename P::Rid, const char*>>{
                 {P::Rid::surf_select_screen, ""}, {P::Rid::gfx_fill_rect, "nnnnn"},
                 {P::Rid::gfx_draw_bitmap_fast_at, "fnn"}, {P::Rid::game_draw_bar, "nnnnn"},
                 {P::Rid::rtl_itoa, "nnn"}, {P::Rid::surf_select_text_state, "f"},
                 {P::Rid::gfx_set_text_colors, "nn"}, {P::Rid::gfx_draw_text_alt, "nnn"},
                 {P::Rid::bout_draw_panel_numbers, "nnn"}, {P::Rid::game_draw_distance_gauge, "n"}})
            if (id != run) watch(m, log, id, args);
    };
    for (uint16_t value : {0x4000, 0x0400, 0x0100, 0}) {
        for (uint16_t alt : {0, 1}) {
            GameMachine<P> m;
            CallLog log;
            watch_all(m, log, P::Rid::game_draw_bar);
            m.set_ds_word(P::ds::alt_colour_mode, alt);
            CallStretches stretches(log);
            ASSERT_TRUE(m.call(P::Rid::game_draw_bar, {12, 185, value, 0, 5}).returned);
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << value << " " << alt;
        }
    }
    for (uint16_t reset : {1, 0}) {
        GameMachine<P> m;
        CallLog log;
        panel_data(m, 3, {0x4000, 0x5000, 0xFFFB, 0x1000, 0x6000, 0});
        watch_all(m, log, P::Rid::game_draw_stats_panel);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::game_draw_stats_panel, {reset}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << reset;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << reset;
    }
    struct Way {
        uint16_t reset, distance, old_left, old_right;
    };
    for (const Way& w : {Way{1, 0, 0, 0}, Way{1, 557, 0, 0}, Way{0, 720, 136, 160}, Way{0, 0, 100, 200},
                         Way{0, 0, 136, 160}}) {
        GameMachine<P> m;
        CallLog log;
        watch_all(m, log, P::Rid::game_draw_distance_gauge);
        m.set_ds_word(P::ds::boxer_distance, w.distance);
        m.set_ds_word(P::ds::gauge_left, w.old_left);
        m.set_ds_word(P::ds::gauge_right, w.old_right);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::game_draw_distance_gauge, {w.reset}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << w.reset << " " << w.distance;
    }
}

// The round word is read for its compare with the cache, again where it
// is pushed for the number's text and again for the cache's copy; an
// unchanged round reads it once. Letters: r the round, c its cache.
TYPED_TEST(GamePanel, TheRoundIsReadAtItsCompareItsPushAndItsCopy) {
    using P = TypeParam;
    for (uint16_t cached : {uint16_t(0x1111), uint16_t(3)}) {
        SCOPED_TRACE(cached);
        GameMachine<P> m;
        PanelFakes<P> fakes(m);
        panel_data(m, 3, {0, 0, 0, 0, 0, 0});
        m.set_ds_word(P::ds::panel_round, cached);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::game_draw_stats_panel, {0}).returned);
        std::string letters;
        for (const ReadSeen& r : log.all())
            if (r.linear == cpu_linear(P::dgroup, P::ds::round_counter)) letters += 'r';
            else if (r.linear == cpu_linear(P::dgroup, P::ds::panel_round)) letters += 'c';
        EXPECT_EQ(letters, cached == 3 ? "rc" : "rcrr");
    }
}

// The gauge keeps neither reset nor the old places in a register: the
// distance is read, then reset's word at its compare; each side's old place
// for its difference and again for a limited step, left's before right's;
// then the old places and reset again at the compares, as far as the first
// that differs, and reset once more for the rails. Letters: D the distance,
// A the argument, L R the old left and right places.
TYPED_TEST(GamePanel, TheGaugeReadsResetAndItsOldPlacesAtEachCompare) {
    using P = TypeParam;
    const struct {
        const char* why;
        uint16_t reset, distance, old_left, old_right;
        const char* reads;
    } cases[] = {
        {"unchanged: both limited, both limits, all compares equal", 0, 0, 136, 160, "DA" "LL" "RR" "L" "R" "A"},
        {"opening by 8 on both sides", 0, 720, 136, 160, "DA" "LL" "RR" "L" "A"},
        {"reset: the targets stored first", 1, 0, 0, 0, "DA" "L" "R" "L" "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        gauge_from(m, c.distance, c.old_left, c.old_right);
        const uint32_t arg = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2));
        std::string letters;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::game_draw_distance_gauge, {c.reset}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == cpu_linear(P::dgroup, P::ds::boxer_distance)) letters += 'D';
                if (r.linear == arg) letters += 'A';
                if (r.linear == cpu_linear(P::dgroup, P::ds::gauge_left)) letters += 'L';
                if (r.linear == cpu_linear(P::dgroup, P::ds::gauge_right)) letters += 'R';
            }
        }
        EXPECT_EQ(letters, c.reads);
    }
}

}  // namespace
