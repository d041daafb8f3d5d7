// The exhibition bout played headless on the synthetic game: from the title
// through the main menu's bout choice and the two-boxer selection into the
// bout, its presentation and its first round to the panel between rounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/tests/synthetic_game.h"

namespace {

using namespace e2e;

// Space (250) leaves the title; on the menu the focus starts on the frame,
// so PgDn (300) moves it down and right onto the last button and Up four
// times (320-380) back to the first, the bout; Enter (400) takes it. On
// the selection screen Down (600) moves the focus from the frame to the
// take button below it and Enter (650) takes the boxer shown; the bout
// starts, its presentation plays out and the first round is fought.
const char* const BOUT_KEYS =
    "250:39,253:39:0,300:51,302:51:0,320:48,322:48:0,340:48,342:48:0,360:48,362:48:0,380:48,382:48:0,"
    "400:1C,403:1C:0,600:50,603:50:0,650:1C,653:1C:0";
constexpr int BOUT_FRAMES = 2400;
constexpr uint64_t FIGHT = 2000, BREAK = 2350;

// A frame of the first round: the ring's ropes across the view (colours of
// palette 0) and the bottom panel below it.
void expect_fight_frame(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    EXPECT_NE(fnv(p.rgb), MENU_CHECKSUM);
    EXPECT_EQ(p.at(160, 88), 0x92DB55u);   // the top rope
    EXPECT_EQ(p.at(160, 104), 0xFF24FFu);  // the middle rope
    EXPECT_EQ(p.at(160, 120), 0x000055u);  // the bottom rope
    for (int y = 159; y < 200; ++y) ASSERT_EQ(p.at(160, y), 0x004900u) << y;  // the panel
}

TEST_F(SyntheticGame, PlaysAnExhibitionBoutFromTheMenuToTheBreak) {
    Outcome o = play("bout", "n spk7.drv d", BOUT_FRAMES, {FIGHT, BREAK}, BOUT_KEYS);
    expect_clean(o);
    expect_fight_frame(o.shots[FIGHT]);
    // Both screens pinned whole: the same run gives the same pictures.
    EXPECT_EQ(fnv(o.shots[FIGHT].rgb), 1034405563u);
    ASSERT_FALSE(o.shots[BREAK].rgb.empty());
    EXPECT_EQ(fnv(o.shots[BREAK].rgb), 894019736u);
    EXPECT_NE(fnv(o.shots[BREAK].rgb), fnv(o.shots[FIGHT].rgb));
}

}  // namespace
