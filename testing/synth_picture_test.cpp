// The synthetic game's whole-screen pictures: the title page's lines stand
// whole inside its border, each line's ink on the page.
#include <gtest/gtest.h>

#include <cstring>

#include "testing/synth_font.h"
#include "testing/synth_picture.h"

namespace JABWELL_TEST_ID {

using namespace synth_picture;

TEST(SynthPicture, TheTitleLinesStandWholeInsideTheBorder) {
    const Screen page = title();
    for (const Line& l : TITLE_LINES) {
        const int cell = synth_font::CELL * l.scale, width = int(std::strlen(l.text)) * cell;
        const int left = (W - width) / 2;
        EXPECT_GE(left, BORDER_WIDTH) << l.text;
        EXPECT_LE(l.y + cell, H - BORDER_WIDTH) << l.text;
        EXPECT_GE(l.y, BORDER_WIDTH) << l.text;
        int ink = 0;
        for (int y = l.y; y < l.y + cell; ++y)
            for (int x = left; x < left + width; ++x) ink += page.at(x, y) == l.colour;
        EXPECT_GT(ink, width) << l.text;  // every glyph drawn, at its scale
    }
    // The border goes all round; the paper is inside it.
    for (int k = 0; k < BORDER_WIDTH; ++k) {
        EXPECT_EQ(page.at(k, H / 2), BORDER);
        EXPECT_EQ(page.at(W - 1 - k, H / 2), BORDER);
        EXPECT_EQ(page.at(W / 2, k), BORDER);
        EXPECT_EQ(page.at(W / 2, H - 1 - k), BORDER);
    }
    EXPECT_EQ(page.at(BORDER_WIDTH, BORDER_WIDTH), PAPER);
}

}  // namespace JABWELL_TEST_ID
