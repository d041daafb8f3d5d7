// The career screens' 3D preview on the EGA program's planar screen: a
// boxer's record made the left boxer's pose, its appearance byte choosing
// the figure's colour words from the game's colour table, and the figure
// then drawn by the real draw list, figure routines and planar drawing,
// read through the frame builder and checked by its colours, with a PNG.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/common/career/tests/preview_fixture.h"
#include "game/ega/tests/ring_screen.h"

namespace JABWELL_TEST_ID {

using planar_test::Picture;
using planar_test::Rid;

using preview_fixture::Q;
using preview_fixture::R;

TEST(EgaCareerPreview, TheFigureTakesTheColoursItsAppearanceByteChooses) {
    for (const preview_fixture::Case& c : preview_fixture::CASES) {
        SCOPED_TRACE(int(c.appearance));
        ega_test::RingScreen s;
        auto table_word = [](int k) { return uint16_t(0x11 * preview_fixture::table_colour(k)); };
        preview_fixture::pose_and_draw<Ega>(s.m, c.appearance, uint16_t(0x11 * Q), uint16_t(0x11 * R), table_word);
        preview_fixture::expect_params(s.m, c, table_word);
        const Picture got = s.picture();  // through the frame builder
        planar_test::save_png(got, "ega_career_preview_" + std::to_string(c.appearance));
        preview_fixture::expect_figure([&got](int x, int y) { return int(got[size_t(y * planar_test::W + x)]); }, c, 0,
                                       false);
    }
}

}  // namespace JABWELL_TEST_ID
