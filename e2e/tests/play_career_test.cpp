// The career screens on the synthetic game: from the main menu the career
// choice loads the boxers' shared animations, the career data file and the
// roster, and opens the boxer selection screen with the first career's
// detail view and its 3D preview.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/tests/synthetic_game.h"

namespace {

using namespace e2e;

// Space (250) leaves the title page; Down twice (300, 320) walks the menu's
// focus from its spacer to the second button, the career, and Enter (340)
// takes it. The detail screen is shot at 420, while its preview runs.
const char* const CAREER_KEYS = "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:1C,345:1C:0";
constexpr uint64_t DETAIL = 420;

// The detail screen's whole picture, pinned (FNV-1a of its RGB bytes).
constexpr uint32_t DETAIL_CHECKSUM = 294601582u;

// The career choice reaches the detail screen of the first career's boxer
// with no stop on the way: the menu's picture at the top left (slot 8, colour
// 83) gives way to slot 15's first picture (colour 136).
TEST_F(SyntheticGame, TheCareerChoiceOpensTheBoxerDetailScreen) {
    Outcome o = play("career", "n spk7.drv d", 440, {DETAIL}, CAREER_KEYS);
    expect_clean(o);
    const Picture& p = o.shots[DETAIL];
    ASSERT_FALSE(p.rgb.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(p.at(x, y), palette0(136)) << x << "," << y;
    EXPECT_NE(fnv(p.rgb), MENU_CHECKSUM);
    EXPECT_EQ(fnv(p.rgb), DETAIL_CHECKSUM);
}

}  // namespace
