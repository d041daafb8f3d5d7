// The in-game menu opened over each program's title page by the real front
// end: its buttons stand on their panel, of which no pixel shows the title's
// letters beneath, in the 320x200 frame and in the screenshot's doubled
// 640x400 (each pixel of it); each run leaves its pictures as PNG files in
// the build folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e/tests/synthetic_game.h"
#include "frontend/menu/tests/menu_panel_check.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

// F4 (SDL's scan code 61) tapped on the title page, which every program
// shows at frame 200; the frame before it and one with the menu shown.
constexpr uint64_t BEFORE = 199, MENU = 205;

struct Program {
    const char* name;
    const char* env;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class MenuOverTheTitle : public SyntheticGame, public ::testing::WithParamInterface<Program> {};

TEST_P(MenuOverTheTitle, ItsButtonsStandOnAPanelThatHidesTheTitle) {
    Outcome o = play("menu", "n spk7.drv d", 210, {BEFORE, MENU}, "", std::string("JABWELL_TAPS=200:61 ") + GetParam().env);
    expect_clean(o, FRAMES_ENDED);
    const Picture& title = o.shots[BEFORE];
    ASSERT_FALSE(title.rgb.empty());
    // The title page is busy under the main page's panel: more than one colour there.
    const menu_panel::Items items = menu_panel::MAIN_PAGE;
    int other = 0;
    for (int y = items.top; y < items.bottom; ++y)
        for (int x = items.left; x < items.right; ++x) other += title.at(x, y) != title.at(items.left, items.top);
    EXPECT_GT(other, 100) << "the title is plain beneath the menu's buttons";

    const std::string shot = read_file(root / "menu" / ("shot-" + std::to_string(MENU) + ".tga"));
    ASSERT_EQ(shot.size(), 18u + 640 * 400 * 3);
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            SCOPED_TRACE("the screenshot's pixel " + std::to_string(dx) + "," + std::to_string(dy) + " of each");
            auto at = [&](int x, int y) {
                const size_t i = 18 + 3 * (size_t(2 * y + dy) * 640 + size_t(2 * x + dx));  // blue, green, red
                return uint32_t(uint8_t(shot[i + 2])) << 16 | uint32_t(uint8_t(shot[i + 1])) << 8 | uint8_t(shot[i]);
            };
            int label_pixels = 0;
            EXPECT_EQ(menu_panel::check(at, items, &label_pixels), "");
            EXPECT_GT(label_pixels, 100);
        }
}

INSTANTIATE_TEST_SUITE_P(SyntheticGame, MenuOverTheTitle,
                         ::testing::Values(Program{"mcga", ""}, Program{"ega", "JABWELL_PROGRAM=ZQKEGA.EXE"},
                                           Program{"cga", "JABWELL_PROGRAM=ZQKCGA.EXE"},
                                           Program{"tandy", "JABWELL_PROGRAM=ZQKTDY.EXE"}),
                         [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

}  // namespace
