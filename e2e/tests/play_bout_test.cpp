// The exhibition bout played headless on the synthetic game: the options
// screen hands both boxers to the computer, the main menu's bout choice
// takes a computer boxer for each corner, and the bout runs through its
// presentation, its round, the final panel, the announcements and the
// result screen back to the menu, where the game is quit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "e2e/tests/synthetic_game.h"
#include "testing/synth_font.h"
#include "testing/synth_result.h"

namespace {

using namespace e2e;

// Space (250) leaves the title. Down five times (300-380) walks the menu's
// focus from its spacer to the options button, Enter (400) opens the options
// screen; there Down and Enter set boxer 0 to the computer (500, 520), then
// boxer 1 (560, 580), then leave (620, 640). Down (750) and Enter (770) take
// the menu's bout choice. On each corner's detail screen Down (900) reaches
// the take button and Enter takes the computer boxer shown (930, 1000).
// Space (1100) skips the slideshow (its song carries no cues); the
// presentation plays out and the panel before the round closes by itself, as
// it does when both boxers are the computer's. After the round Down (4100)
// and Enter (4130) go on from the final panel to the announcements; Space
// (6750) leaves the result screen for the menu, where Esc (7100) opens the
// quit dialog, Left (7200) and Enter (7280) quit.
const char* const BOUT_KEYS =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:50,343:50:0,360:50,363:50:0,380:50,383:50:0,"
    "400:1C,403:1C:0,500:50,503:50:0,520:1C,523:1C:0,560:50,563:50:0,580:1C,583:1C:0,620:50,623:50:0,"
    "640:1C,643:1C:0,750:50,753:50:0,770:1C,773:1C:0,900:50,903:50:0,930:1C,933:1C:0,1000:1C,1003:1C:0,"
    "1100:39,1103:39:0,4100:50,4103:50:0,4130:1C,4133:1C:0,6750:39,6753:39:0,7100:01,7106:01:0,"
    "7200:4B,7210:4B:0,7280:1C,7283:1C:0";
constexpr int BOUT_FRAMES = 7600;
constexpr uint64_t FIGHT = 3000, RESULT = 6700, MENU_AGAIN = 7050, DIALOG = 7150;

// A frame of the bout: the ring's ropes across the view (colours of
// palette 0) and the bottom panel below it.
void expect_fight_frame(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    EXPECT_NE(fnv(p.rgb), MENU_CHECKSUM);
    EXPECT_EQ(p.at(160, 88), 0x92DB55u);   // the top rope
    EXPECT_EQ(p.at(160, 104), 0xFF24FFu);  // the middle rope
    EXPECT_EQ(p.at(160, 120), 0x000055u);  // the bottom rope
    for (int y = 162; y < 198; ++y) ASSERT_EQ(p.at(160, y), 0x004900u) << y;  // the panel
}

// The result screen of the drawn bout (two like computer boxers trade no
// punches, so the cards end level), built from the synthetic data: on black,
// the frame picture and one of its six variants; the draw's two lines in the
// synthetic font, centred at rows 40 and 52 in ink 0; the backdrop's first
// image at its place and mirrored beside it, with its three boxes around
// the view; over that the replay's view of layout 7 (160 by 102 at 80, 87),
// the ring's three ropes seen from afar on black. All in palette 0.
void expect_result_screen(const Picture& p) {
    using namespace synth_result;
    ASSERT_FALSE(p.rgb.empty());
    std::vector<int> want(320 * 200, 0);
    auto box = [&](const Box& b, uint8_t colour) {
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) want[size_t(y) * 320 + size_t(x)] = colour;
    };
    box(FRAME, FRAME.colour);
    int variant = -1;
    for (int k = 0; k < VARIANTS; ++k)
        if (p.at(VARIANT.x, VARIANT.y) == palette0(VARIANT.colour + k)) variant = k;
    ASSERT_GE(variant, 0) << "no variant of the frame at its place";
    box(VARIANT, uint8_t(VARIANT.colour + variant));
    auto line = [&](const std::string& text, int y) {
        const int x0 = (320 - synth_font::CELL * int(text.size())) / 2;
        for (size_t i = 0; i < text.size(); ++i) {
            uint8_t rows[synth_font::CELL];
            ASSERT_TRUE(synth_font::glyph(uint8_t(text[i]), rows));
            for (int r = 0; r < synth_font::CELL; ++r)
                for (int c = 0; c < 8; ++c)
                    if (rows[r] & (0x80 >> c)) want[size_t(y + r) * 320 + size_t(x0 + synth_font::CELL * int(i) + c)] = 0;
        }
    };
    line(DRAW_A, 40);
    line(DRAW_B, 52);
    const uint16_t half = uint16_t(BACKDROP.w / 2);
    box({BACKDROP.x, BACKDROP.y, half, BACKDROP.h, 0}, BACKDROP.colour);
    box({uint16_t(BACKDROP.x + half), BACKDROP.y, half, BACKDROP.h, 0}, BACKDROP_RIGHT);
    box({160, BACKDROP.y, half, BACKDROP.h, 0}, BACKDROP_RIGHT);
    box({uint16_t(160 + half), BACKDROP.y, half, BACKDROP.h, 0}, BACKDROP.colour);
    for (const Box& b : AROUND) box(b, b.colour);
    box({80, 87, 160, 102, 0}, 0);
    for (const auto& [y, colour] : {std::pair{141, 4}, {142, 4}, {150, 15}, {151, 15}, {158, 1}, {159, 1}})
        for (int x = 86; x <= 233; ++x) want[size_t(y) * 320 + size_t(x)] = colour;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(p.at(x, y), palette0(want[size_t(y) * 320 + size_t(x)])) << x << "," << y;
}

TEST_F(SyntheticGame, PlaysAnExhibitionBoutOfTwoComputerBoxers) {
    Outcome o = play("bout", "n spk7.drv d", BOUT_FRAMES, {FIGHT, RESULT, MENU_AGAIN, DIALOG}, BOUT_KEYS);
    expect_clean(o);
    expect_fight_frame(o.shots[FIGHT]);
    expect_result_screen(o.shots[RESULT]);
    // Both screens pinned whole.
    EXPECT_EQ(fnv(o.shots[FIGHT].rgb), 3711851680u);
    EXPECT_EQ(fnv(o.shots[RESULT].rgb), 3470170661u);
    // Back on the menu: slot 8's last frame (colour 83) at the top left.
    const Picture& menu = o.shots[MENU_AGAIN];
    ASSERT_FALSE(menu.rgb.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(menu.at(x, y), palette0(83)) << x << "," << y;
    // The quit dialog's box, then the game's own end at the scripted Enter.
    EXPECT_EQ(o.shots[DIALOG].at(88, 150), palette0(250));
    EXPECT_EQ(o.shots[DIALOG].at(100, 170), palette0(8));
    EXPECT_GT(recorded_frames(o), 7270);
    EXPECT_LT(recorded_frames(o), 7400);
}

// The same bout twice, through its presentation to the fight frame (the
// whole bout once is enough for the rest): the same pictures and recording.
TEST_F(SyntheticGame, TheSameBoutTwiceIsTheSame) {
    const std::vector<uint64_t> shots = {1200, FIGHT};
    Outcome a = play("twice-a", "n spk7.drv d", int(FIGHT) + 1, shots, BOUT_KEYS);
    Outcome b = play("twice-b", "n spk7.drv d", int(FIGHT) + 1, shots, BOUT_KEYS);
    expect_same_runs(a, b, shots);
    expect_fight_frame(a.shots[FIGHT]);
}

}  // namespace
