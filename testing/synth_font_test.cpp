// The synthetic game's font files as the program uses them: each packed
// file loaded by the real packed loader from a game folder, selected,
// measured and drawn by the real text routines on the screen, against a
// reference painted here from the font's glyph shapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/block_arena.h"
#include "game/kit/testing/dos_folder.h"
#include "game/vga/tests/gfx_surface.h"
#include "testing/synth_font.h"
#include "testing/synth_game.h"

namespace JABWELL_TEST_ID {

using namespace gfx_test;
constexpr uint16_t NAME = 0x0500, TEXT = 0x0600;
constexpr uint8_t INK = 0x9C, PAPER = 0x21;

// Every glyph byte's 8 bits in 8 rows at the cursor, the cursor moving on
// by the glyph's width (a digit's 7 pixels, so that an opaque digit's eighth
// column is painted over by the next glyph); a character without a glyph is
// skipped, except a carriage return, which starts the next line.
void reference(Picture& p, const std::string& text, int x, int y, bool opaque) {
    const int margin = 0;
    for (unsigned char c : text) {
        uint8_t rows[synth_font::CELL];
        if (!synth_font::glyph(c, rows)) {
            if (c == '\r') x = margin, y += synth_font::CELL;
            continue;
        }
        for (int r = 0; r < synth_font::CELL; ++r)
            for (int b = 0; b < 8; ++b) {
                if (rows[r] & (0x80 >> b)) p.at(x + b, y + r) = INK;
                else if (opaque) p.at(x + b, y + r) = PAPER;
            }
        x += c >= '0' && c <= '9' ? 7 : 8;
    }
}

std::vector<uint8_t> file_of(const SynthGame& g, const std::string& name) {
    for (const SynthFile& f : g.files)
        if (f.name == name) return f.bytes;
    return {};
}

TEST(SynthFont, EachFontFileLoadsAndDrawsAsTheGameReadsIt) {
    const SynthGame game = synth_game_build();
    const std::string text = "Quit? 09\raz%\x01!";  // 01h has no glyph
    for (const char* name : {"FONT1.PAK", "FONT2.PAK", "FONT3.PAK"})
        for (bool opaque : {false, true}) {
            SCOPED_TRACE(std::string(name) + (opaque ? " opaque" : " transparent"));
            M m;
            DosFolder folder;
            folder.serve(m);
            block_arena::set_up(m);
            folder.put(name, file_of(game, name));
            m.poke_text(DS, NAME, name);
            CallResult r = m.call(Rid::res_load_packed, {NAME});
            ASSERT_TRUE(r.returned);
            ASSERT_EQ(r.regs.DX, block_arena::START);
            ASSERT_TRUE(m.call(Rid::surf_select_text_state, {Far{r.regs.AX, r.regs.DX}}).returned);

            // Its width: 8 pixels for every character with a glyph but the
            // digits, 7.
            m.poke_text(DS, TEXT, "Quit? 09\x01");
            ASSERT_TRUE(m.call(Rid::surf_text_width, {TEXT}).returned);
            EXPECT_EQ(cpu_regs.AX, 62);
            m.poke_text(DS, TEXT, "50");
            ASSERT_TRUE(m.call(Rid::surf_text_width, {TEXT}).returned);
            EXPECT_EQ(cpu_regs.AX, 14);

            select(m, SCREEN);
            paint_ground(m, SCREEN);
            m.poke_text(DS, TEXT, text.c_str());
            Picture want = snapshot(m, SCREEN);
            reference(want, text, 3, 4, opaque);
            ASSERT_TRUE(m.call(Rid::gfx_set_text_colors, {uint16_t(INK), uint16_t(PAPER)}).returned);
            ASSERT_TRUE(m.call(opaque ? Rid::gfx_draw_text_alt : Rid::gfx_draw_text, {TEXT, 3, 4}).returned);
            Picture got = snapshot(m, SCREEN);
            EXPECT_EQ(first_difference(got, want), -1);
            // The cursor after "az%!" on the second line.
            EXPECT_EQ(m.word(block_arena::START, 8), 4 * 8);
            EXPECT_EQ(m.word(block_arena::START, 10), 4 + 8);
            save_png(got, std::string("synth_font_") + name[4] + (opaque ? "_opaque" : "_transparent"));
        }
}

}  // namespace
