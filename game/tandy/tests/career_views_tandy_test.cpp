// The Tandy program's management view on its screen of mode 9 with a
// synthetic font: side 0's panel when the held file has two or more boxers
// (its count a signed byte), else the area under the panel cleared in
// colour 0 and the no-career text drawn there by the Tandy renderer,
// checked pixel by pixel and through the host's Tandy frame builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/common/career/tests/manage_view_fixture.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "game/tandy/tests/text_reference.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;
using namespace tandy_text_test;

constexpr uint16_t FILE_SEG = 0x7000;  // the held career file, the test's own place

TEST(TandyCareerViews, TheManagementViewShowsThePanelOrTheNoCareerText) {
    using namespace manage_view_fixture;
    const std::string text = std::string(3, char(WIDE)) + char(NARROW) + char(WIDE);
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        M m;
        prepare_screen(m);
        build_font(m);
        const Recorded r = set_up(m, c, FILE_SEG, 7, text.c_str());
        Picture want = snapshot(SCREEN);
        ASSERT_TRUE(m.call(Rid::career_draw_boxer_view).returned);
        expect_drawn(r, c);
        if (!c.panel) {
            fill_word(want, AREA_X, AREA_Y, AREA_W, AREA_H, 0);
            reference_text(want, text, TEXT_X, TEXT_Y, 7, 0);  // opaque, on the background 0 it sets
        }
        expect_picture(want, c.what);
        save_frame_png(std::string("career_manage_view_") + (c.panel ? "panel" : "text"));
    }
}

}  // namespace JABWELL_TEST_ID
