// The exhibition bout played headless on the synthetic game: the options
// screen hands both boxers to the computer, the main menu's bout choice
// takes a computer boxer for each corner, and the bout runs through its
// presentation, its round, the final panel, the announcements and the
// result screen back to the menu, where the game is quit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/tests/synthetic_game.h"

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

// The result screen over the replay: the ring's three ropes seen from afar,
// lines two rows high from x 86 to 233 in colours 4, 15 and 1 of palette 0,
// on black.
void expect_result_screen(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    auto rope = [](int y) {
        return y == 141 || y == 142 ? 4 : y == 150 || y == 151 ? 15 : y == 158 || y == 159 ? 1 : -1;
    };
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int c = x >= 86 && x <= 233 ? rope(y) : -1;
            ASSERT_EQ(p.at(x, y), c < 0 ? palette0(0) : palette0(c)) << x << "," << y;
        }
}

TEST_F(SyntheticGame, PlaysAnExhibitionBoutOfTwoComputerBoxers) {
    Outcome o = play("bout", "n spk7.drv d", BOUT_FRAMES, {FIGHT, RESULT, MENU_AGAIN, DIALOG}, BOUT_KEYS);
    expect_clean(o);
    expect_fight_frame(o.shots[FIGHT]);
    expect_result_screen(o.shots[RESULT]);
    // Both screens pinned whole.
    EXPECT_EQ(fnv(o.shots[FIGHT].rgb), 3711851680u);
    EXPECT_EQ(fnv(o.shots[RESULT].rgb), 2107430045u);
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
