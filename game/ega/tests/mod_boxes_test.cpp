// The EGA program's message boxes on the planar screen: drawn over a known
// picture (panel, outline, centred text), the picture put back in all four
// planes afterwards, the caller's contexts and text state as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/block_arena.h"
#include "game/ega/tests/planar_card.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t CALLER_FONT = 0x6800;  // the caller's text state, the test's own place

// A fixed font of 8 x 8 cells: every glyph a full block, so that a line of
// text is a band of its colour as wide as the string.
void put_font(M& m, uint16_t seg, uint16_t fg, uint16_t bg) {
    for (uint16_t i = 0; i < 22 + 512; i++) m.poke(seg, i, {0});
    m.poke_word(seg, 0, fg), m.poke_word(seg, 2, bg), m.poke_word(seg, 4, 4);
    m.poke_word(seg, 12, 1), m.poke_word(seg, 14, 8), m.poke_word(seg, 16, 8), m.poke_word(seg, 18, 10);
    for (int c = 32; c < 128; c++) m.poke_word(seg, uint16_t(22 + 2 * c), 0x300);
    for (int r = 0; r < 8; r++) m.poke(seg, uint16_t(0x300 + r), {0xFF});
}

std::vector<uint8_t> bytes(const M& m, uint16_t seg, uint16_t off, int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; i++) v.push_back(m.byte(seg, uint16_t(off + i)));
    return v;
}

TEST(EgaBoxes, KeyBoxDrawsOverThePictureAndPutsItBack) {
    Bench b;
    block_arena::set_up(b.m);
    put_blit_tables(b);
    put_font(b.m, CALLER_FONT, 9, 1);
    put_font(b.m, Ega::cs::box_text_state.seg, 0, 0);
    b.m.set_ds_word(Ega::ds::text_state_seg, CALLER_FONT);
    b.m.set_ds_word(Ega::ds::gfx_context_segment, b.cs);  // as the start-up leaves it
    const std::string line = "PRESS A KEY";  // 88 pixels: from x 117
    b.m.poke_text(Ega::dgroup, Ega::ds::box_key_text, line.c_str());
    b.paint_ground(0);
    const std::vector<uint8_t> context = bytes(b.m, b.cs, Ega::cs::ctx_current, 30);
    const std::vector<uint8_t> caller_state = bytes(b.m, CALLER_FONT, 0, 22);
    b.m.fake(Rid::snd_pause), b.m.fake(Rid::snd_resume);
    Picture shown;
    Fake& key = b.m.fake(Rid::input_bios_key_ready);
    key.action = [&] {
        shown = b.frame(0);
        cpu_regs.AX = 0x3B00;  // F1: no character, still a key
    };
    ASSERT_TRUE(b.m.call(Rid::mod_key_message_box).returned);
    ASSERT_EQ(key.count(), 1u);
    save_png(shown, "key_box");

    // The box while it waits: the band of colour 0, the outline in 4, the
    // line in 15 from x 117 on rows 96 to 103; the rest as it was.
    Picture want;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) want.at(x, y) = ground(x, y);
    for (int y = 88; y < 112; y++)
        for (int x = 0; x < W; x++) {
            const bool outline = (y == 92 || y == 108) ? (x >= 4 && x <= 316) : ((x == 4 || x == 316) && y > 92 && y < 108);
            const bool text = y >= 96 && y < 104 && x >= 117 && x < 117 + 88;
            want.at(x, y) = outline ? 4 : text ? 15 : 0;
        }
    EXPECT_EQ(difference(shown, want), "") << "the box";

    // Afterwards: the picture in all four planes, the caller's state.
    Picture ground_only;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) ground_only.at(x, y) = ground(x, y);
    b.expect_page(0, ground_only, "key_box_after");
    EXPECT_EQ(bytes(b.m, b.cs, Ega::cs::ctx_current, 30), context) << "the current context";
    EXPECT_EQ(b.m.word(Ega::dgroup, Ega::ds::text_state_seg), CALLER_FONT);
    EXPECT_EQ(bytes(b.m, CALLER_FONT, 0, 22), caller_state) << "the caller's text state";
    EXPECT_EQ(b.m.word(Ega::dgroup, Ega::ds::timer_paused), 0);
}

}  // namespace
