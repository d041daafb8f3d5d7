// The management screen's one-boxer view in any program, with the pictures'
// drawing recorded: the held file's count byte for each case, the no-career
// text, the pictures' shapes as far pointers the test names; the program's
// own fill and text drawing then run on its screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"

namespace manage_view_fixture {

struct Case {
    const char* what;
    bool held;
    uint8_t count;  // the file's first byte, signed
    bool panel;
};
inline constexpr Case CASES[] = {{"no file", false, 0, false}, {"no boxer", true, 0, false},
                                 {"one boxer", true, 1, false}, {"a negative count", true, 0x80, false},
                                 {"two boxers", true, 2, true}};

// Side 0's panel and the pictures' drawing, recorded.
struct Recorded {
    Fake* rle;
    Fake* panel;
};

template <class P>
Recorded set_up(GameMachine<P>& m, const Case& c, uint16_t file_seg, uint16_t colour, const char* text) {
    using ds = typename P::ds;
    using Rid = typename P::Rid;
    m.set_ds_word(ds::ui_text_colour, colour);
    m.poke_text(P::dgroup, ds::no_career_text, text);
    m.poke(file_seg, 0x0010, {c.count});
    m.set_ds_word(ds::career_buffer, c.held ? 0x0010 : 0);
    m.set_ds_word(ds::career_buffer + 2, c.held ? file_seg : 0);
    for (uint16_t k = 0; k < 2; k++) m.set_ds_dword(uint16_t(ds::picture_3_items + 4 * k), 0x30000000u + k);
    for (uint16_t k = 0; k < 7; k++) m.set_ds_dword(uint16_t(ds::picture_12_items + 4 * k), 0x12000000u + k);
    m.set_ds_dword(ds::picture_6a, 0x60000000u), m.set_ds_dword(ds::picture_6b, 0x60000001u);
    for (Rid id : {Rid::front_load_picture, Rid::front_free_picture_slot, Rid::front_release_picture_slot,
                   Rid::surf_select_context, Rid::surf_select_back_buffer, Rid::mod_flip_shape_horizontal,
                   Rid::gfx_draw_bitmap_at, Rid::gfx_draw_bitmap, Rid::ui_begin_screen, Rid::show_reveal_screen,
                   Rid::surf_free_back_buffer})
        m.fake(id);
    return Recorded{&m.fake(Rid::gfx_draw_rle_bitmap_clipped), &m.fake(Rid::career_draw_boxer_panel)};
}

// Picture 3's shapes 0 and 1 and picture 12's 1, 4 and 6 drawn in that
// order; the panel drawn only where the case has one.
inline void expect_drawn(const Recorded& r, const Case& c) {
    std::vector<uint32_t> drawn;
    for (size_t i = 0; i < r.rle->count(); i++) drawn.push_back(uint32_t(r.rle->arg(i, 1)) << 16 | r.rle->arg(i, 0));
    EXPECT_EQ(drawn, (std::vector<uint32_t>{0x30000000u, 0x30000001u, 0x12000001u, 0x12000004u, 0x12000006u}));
    EXPECT_EQ(r.panel->count(), c.panel ? 1u : 0u);
}

// The cleared area under the panel and the text's place.
constexpr int AREA_X = 3, AREA_Y = 140, AREA_W = 153, AREA_H = 56, TEXT_X = 10, TEXT_Y = 150;

}  // namespace manage_view_fixture
