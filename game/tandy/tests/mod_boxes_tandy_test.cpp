// The Tandy program's key box on the screen of known pixels, its key given
// through int 16h: the panel, the outline in the pattern word 4444h, the
// line centred on the screen, and the screen put back byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/block_arena.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t CALLER_FONT = 0x6800, POOL = 0x5C00;  // the test's own places

// A fixed font of 8 x 8 cells whose glyphs are full blocks, so that a line
// is a band of its colour as wide as the string.
void put_font(M& m, uint16_t seg) {
    for (uint16_t i = 0; i < 22 + 512; i += 2) m.poke_word(seg, i, 0);
    const uint16_t state[11] = {9, 1, 4, 0, 0, 0, 1, 8, 8, 10, 0};
    for (int i = 0; i < 11; i++) m.poke_word(seg, uint16_t(2 * i), state[i]);
    for (int c = 32; c < 128; c++) m.poke_word(seg, uint16_t(22 + 2 * c), 0x300);
    for (int r = 0; r < 8; r++) m.poke(seg, uint16_t(0x300 + r), {0xFF});
}

TEST(TandyBoxes, KeyBoxOnAKnownScreen) {
    M m;
    tandy_card(m);
    write_tables(m);
    block_arena::set_up(m);
    m.poke_word(CS, Tandy::cs::surf_pool_top, POOL);
    m.set_ds_word(ds::gfx_context_segment, CS);
    for (uint16_t c = 0; c < 16; c++) {
        const uint16_t pattern = uint16_t(c * 0x1111);
        m.set_ds_word(uint16_t(ds::text_pattern_table + 2 * c), pattern);
        m.set_ds_word(uint16_t(ds::text_opaque_pattern_table + 2 * c), pattern);
    }
    put_font(m, CALLER_FONT);
    put_font(m, Tandy::cs::box_text_state.seg);
    m.set_ds_word(ds::text_state_seg, CALLER_FONT);
    const std::string line = "PRESS A KEY";  // 88 pixels: from x 117
    m.poke_text(Tandy::dgroup, ds::box_key_text, line.c_str());
    paint_ground(SCREEN);
    select(m, SCREEN);
    const Picture before = snapshot(SCREEN);
    // The contexts' save and restore are not this module's: they stand in.
    m.fake(Rid::surf_save_contexts), m.fake(Rid::surf_restore_contexts);
    m.fake(Rid::snd_pause), m.fake(Rid::snd_resume);
    // One key, F1 (no character), through the BIOS keyboard service.
    Picture shown = before;
    int asked = 0;
    m.on_int(0x16, [&] {
        const uint8_t fn = uint8_t(cpu_regs.AX >> 8);
        if (fn == 0x01) {
            if (asked++ == 0) shown = snapshot(SCREEN);
            cpu_regs.ZF = asked < 3 ? 1 : 0;  // no key on the first two asks
            cpu_regs.AX = 0x3B00;
        } else {
            cpu_regs.AX = 0x3B00;
        }
    });
    ASSERT_TRUE(m.call(Rid::mod_key_message_box).returned);
    EXPECT_EQ(asked, 3);
    save_png(shown, "key_box");

    Picture want = before;
    for (int y = 88; y < 112; y++)
        for (int x = 0; x < 320; x++) {
            const bool outline = (y == 92 || y == 108) ? (x >= 4 && x <= 316) : ((x == 4 || x == 316) && y > 92 && y < 108);
            const bool text = y >= 96 && y < 104 && x >= 117 && x < 117 + 88;
            want.set(x, y, outline ? 4 : text ? 15 : 0);
        }
    EXPECT_EQ(first_difference(shown, want), -1) << "the box while it waits";
    expect_picture(before, "the screen after the box");
    EXPECT_EQ(m.word(Tandy::dgroup, ds::text_state_seg), CALLER_FONT);
    EXPECT_EQ(m.word(CS, Tandy::cs::surf_pool_top), POOL) << "the buffer's context released";
    EXPECT_EQ(m.word(Tandy::dgroup, ds::timer_paused), 0);
}

}  // namespace
