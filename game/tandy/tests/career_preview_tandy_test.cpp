// The career screens' 3D preview on the Tandy program's screen of mode 9: a
// boxer's record made the left boxer's pose, its appearance byte choosing
// the figure's colour words from the game's colour table, and the figure
// then drawn by the real draw list, figure routines and Tandy drawing,
// checked by its colours byte by byte and through the host's Tandy frame
// builder with the palette registers reversed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/common/career/tests/preview_fixture.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

using preview_fixture::Q;
using preview_fixture::R;
constexpr int GROUND = 14;                 // the test's own, none of the figure's

TEST(TandyCareerPreview, TheFigureTakesTheColoursItsAppearanceByteChooses) {
    for (const preview_fixture::Case& c : preview_fixture::CASES) {
        SCOPED_TRACE(int(c.appearance));
        M m;
        prepare_scene_screen(m, GROUND);
        for (int i = 0; i < 16; i++) cpu_tandy_palette[i] = uint8_t(15 - i);  // as the gate array's ports set them
        auto table_word = [](int k) { return uint16_t(0x1111 * preview_fixture::table_colour(k)); };
        preview_fixture::pose_and_draw<Tandy>(m, c.appearance, uint16_t(0x1111 * Q), uint16_t(0x1111 * R), table_word);
        preview_fixture::expect_params(m, c, table_word);
        const Picture got = snapshot(SCREEN);
        save_frame_png("career_preview_" + std::to_string(c.appearance));
        EXPECT_EQ(frame_difference(got), -1) << "the card shows what the bytes hold through its registers";
        preview_fixture::expect_figure([&got](int x, int y) { return int(got.get(x, y)); }, c, GROUND, true);
    }
}

}  // namespace JABWELL_TEST_ID
