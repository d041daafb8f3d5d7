// The boxer panel of either side in both units: bars, the texts and their
// fields; the weight classes at their limits; the gain bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/testing/call_log.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;
constexpr uint16_t DS = 0x3173;

// Loads the tables the panel reads and logs rectangles, colours and texts in one list, so the
// tests check their order too. The text fake captures `this`, so a Panel has to stay where it was
// built and live through the calls made on the machine.
struct Panel {
    CallLog log;
    explicit Panel(M& m) {
        // The limits are in pounds and the weight byte counts from 60: byte 90 is 150 lb, above
        // 140 but not above 160, so the class is 1, Welter.
        m.poke(DS, 0x0B86, {140, 160, 190, 220});
        const char* classes[] = {"Light", "Welter", "Middle", "Cruiser", "Heavy"};
        for (uint16_t i = 0; i < 5; i++) {
            m.poke_text(DS, uint16_t(0x4100 + 16 * i), classes[i]);
            m.set_ds_word(uint16_t(0x0B9E + 2 * i), uint16_t(0x4100 + 16 * i));
        }
        m.poke_text(DS, 0x4200, "L"), m.poke_text(DS, 0x4210, "R");
        // In the cases below a flag of 1 picks the second letter; 2 and 0xFFFF pick the first.
        m.set_ds_word(0x0BA8, 0x4200), m.set_ds_word(0x0BAA, 0x4210);
        m.poke_text(DS, 0x0C16, "cm"), m.poke_text(DS, 0x0C19, "'"), m.poke_text(DS, 0x0C1B, "\"");
        m.poke_text(DS, 0x0C1D, "kg"), m.poke_text(DS, 0x0C21, "lb");
        // Three different colours, so that a log line shows which word it came from: 33 fills a
        // bar, 34 a gain and 35 the text.
        m.set_ds_word(0x676E, 0x21), m.set_ds_word(0x6770, 0x22), m.set_ds_word(0x676A, 0x23);
        watch(m, log, Rid::gfx_fill_rect, "nnnnn");
        watch(m, log, Rid::gfx_set_text_colors, "nn");
        Fake& f = m.fake(Rid::ui_draw_text_in_field);
        f.action = [this, &f, &m] {
            const auto& a = f.calls.back().args;
            log.lines.push_back("text '" + ds_text(m, a[0]) + "' " + std::to_string(a[1]) + "," + std::to_string(a[2]) +
                                " w" + std::to_string(a[3]) + " fill " + std::to_string(a[4]));
        };
    }
};

void profile(M& m, uint16_t side, uint8_t height, uint8_t weight, uint16_t flip) {
    const uint16_t p = uint16_t(0xA304 + 136 * side);
    m.poke_text(DS, p, "Kid Nine");
    m.poke(DS, uint16_t(p + 25), {height, weight, 3, 0x2A, 7, 60, 7, 255, 0});  // +30 60, +31 7, +32 255, +33 0
    m.poke_word(DS, uint16_t(p + 76), flip);
}

TEST(CareerPanel, FullPanelInBothUnits) {
    struct Case {
        uint16_t side, units;
        uint8_t height;
        uint16_t flip;
        std::vector<std::string> texts;
    };
    // Side 1 repeats side 0's layout 160 pixels to the right. Metric values drop the fraction: 72
    // inches are 182.88 cm and show as 182, 150 lb are about 68.04 kg and show as 68.
    const Case cases[] = {
        {0, 0, 72, 1,
         {"text 'Kid Nine' 29,141 w120 fill 0", "text '6'0\"' 34,149 w26 fill 0", "text '150lb' 92,149 w31 fill 0",
          "text 'Welter' 40,157 w42 fill 0", "text 'R' 149,149 w6 fill 0", "text '7' 106,157 w24 fill 0"}},
        {1, 1, 72, 2,
         {"text 'Kid Nine' 189,141 w120 fill 0", "text '182cm' 194,149 w26 fill 0", "text '68kg' 252,149 w31 fill 0",
          "text 'Welter' 200,157 w42 fill 0", "text 'L' 309,149 w6 fill 0", "text '7' 266,157 w24 fill 0"}},
        {1, 2, 71, 0xFFFF,  // any units value but 1 is imperial; a flag of -1 shows flag 0
         {"text 'Kid Nine' 189,141 w120 fill 0", "text '5'11\"' 194,149 w26 fill 0", "text '150lb' 252,149 w31 fill 0",
          "text 'Welter' 200,157 w42 fill 0", "text 'L' 309,149 w6 fill 0", "text '7' 266,157 w24 fill 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side * 10 + c.units);
        M m;
        Panel p(m);
        profile(m, c.side, c.height, 90, c.flip);
        m.set_ds_word(0x08DC, c.units);
        ASSERT_TRUE(m.call(Rid::career_draw_boxer_panel, {c.side, 0}).returned);
        const int x = c.side == 0 ? 26 : 186;
        std::vector<std::string> want;
        // A track is 128 wide and shows half the attribute: 60 gives 30 in colour 33 and 98 in
        // colour 0. A width of 0 is still a call, so an empty bar logs two lines as well.
        auto bar = [&](int row, int half) {
            want.push_back("gfx_fill_rect(" + std::to_string(x) + "," + std::to_string(166 + 8 * row) + "," +
                           std::to_string(half) + ",5,33)");
            want.push_back("gfx_fill_rect(" + std::to_string(x + half) + "," + std::to_string(166 + 8 * row) + "," +
                           std::to_string(128 - half) + ",5,0)");
        };
        bar(0, 127), bar(1, 30), bar(2, 3), bar(3, 0);  // +32 255, +30 60, +31 7, +33 0
        want.push_back("gfx_set_text_colors(35,0)");
        want.insert(want.end(), c.texts.begin(), c.texts.end());
        EXPECT_EQ(p.log.lines, want);
    }
}

TEST(CareerPanel, BarsOnlyDrawsNothingElse) {
    M m;
    Panel p(m);
    profile(m, 0, 72, 90, 0);
    ASSERT_TRUE(m.call(Rid::career_draw_boxer_panel, {0, 1}).returned);
    // Four bars of two rectangles each. Without this count the loop below would also pass on an
    // empty log.
    EXPECT_EQ(p.log.lines.size(), 8u);
    for (const std::string& l : p.log.lines) EXPECT_EQ(l.rfind("gfx_fill_rect", 0), 0u) << l;
}

TEST(CareerPanel, WeightClassesMeetTheirLimits) {
    // A limit belongs to the lighter class: byte 80 is 140 lb and stays in class 0, 81 is 141 and
    // moves to class 1. Byte 255 makes 315 lb, which a sum kept in a byte would wrap to 59.
    const std::pair<uint8_t, uint16_t> cases[] = {{0, 0},   {80, 0},  {81, 1},   {100, 1}, {101, 2},
                                                  {160, 3}, {161, 4}, {255, 4}};  // weight byte, class
    for (auto [w, want] : cases) {
        M m;
        m.poke(DS, 0x0B86, {140, 160, 190, 220});
        CallResult r = m.call(Rid::career_scan_table, {w});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, want) << int(w);
    }
}

TEST(CareerPanel, GainBarsFollowTheAmounts) {
    M m;
    Panel p(m);
    m.poke(DS, 0xA304 + 30, {100, 255, 7, 0});     // +30 100, +31 255, +32 7, +33 0
    m.poke(DS, 0x8750, {0, 200, 200, 255});        // amounts for +32, +30, +31, +33
    // Filled with 9 first, so that the expected zeros have to be written by the call.
    m.poke(DS, 0x8754, {9, 9, 9, 9});
    ASSERT_TRUE(m.call(Rid::career_draw_gain_bars).returned);
    EXPECT_EQ(m.byte(DS, 0x8754), 0) << "an amount of 0";
    EXPECT_EQ(m.byte(DS, 0x8755), 30) << "(155 x 200) >> 10";
    EXPECT_EQ(m.byte(DS, 0x8756), 0) << "an attribute of 255";
    EXPECT_EQ(m.byte(DS, 0x8757), 63) << "(255 x 255) >> 10";
    // The gain starts where the attribute's half ends and is drawn at half its size. For attribute
    // 100 and gain 30: start 26 + 50 = 76, width 15, then a colour 0 rectangle of 128 - 50 - 15 -
    // 30 = 33.
    const std::vector<std::string> want = {
        "gfx_fill_rect(29,166,0,5,34)", "gfx_fill_rect(29,166,125,5,0)",   // base 3, gain 0
        "gfx_fill_rect(76,174,15,5,34)", "gfx_fill_rect(91,174,33,5,0)",   // base 50, gain 30
        "gfx_fill_rect(153,182,0,5,34)", "gfx_fill_rect(153,182,1,5,0)",   // base 127, gain 0
        "gfx_fill_rect(26,190,31,5,34)", "gfx_fill_rect(57,190,34,5,0)"};  // base 0, gain 63
    EXPECT_EQ(p.log.lines, want);
}

}  // namespace
