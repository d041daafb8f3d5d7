// The boxer editor as a test opens it: its nine labels (where each text
// lies in the game's labels block, and where the editor prints it), and
// the screen's state as the management screen leaves it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"

namespace editor_screen {

struct Place {
    uint16_t at;  // from the labels block
    int x, y;     // where the editor prints it
};
inline constexpr Place PLACES[9] = {{0, 142, 32},  {6, 116, 76},   {13, 116, 87},  {20, 116, 98}, {26, 116, 109},
                                    {32, 116, 120}, {40, 170, 133}, {45, 170, 144}, {52, 170, 155}};

// A test's texts for them, each at its place.
struct Label {
    uint16_t at;
    const char* text;
    int x, y;
};
template <class Texts>
constexpr auto with_texts(const Texts& texts) {
    struct Labels {
        Label l[9];
        const Label* begin() const { return l; }
        const Label* end() const { return l + 9; }
    } out{};
    for (int i = 0; i < 9; i++) out.l[i] = {PLACES[i].at, texts[i], PLACES[i].x, PLACES[i].y};
    return out;
}

// What the management screen does before it opens the editor: the left
// preview surface made (88 by 112, through the program's own `create`
// routine and plane mask) with its header placed at (8, 6), the back buffer
// made and the portrait layout 4 chosen. Gives the preview surface.
template <class P>
Far open_as_manage_screen(GameMachine<P>& m, typename P::Rid create, uint16_t plane_mask) {
    const CallResult box = m.call(create, {uint16_t(88), uint16_t(112), plane_mask});
    EXPECT_TRUE(box.returned);
    const Far preview{box.regs.AX, box.regs.DX};
    m.set_ds_dword(P::ds::preview_buffer_left, uint32_t(preview.seg) << 16 | preview.off);
    const Far header = m.far_at(preview.seg, preview.off);
    m.poke_word(header.seg, uint16_t(header.off + 8), 8), m.poke_word(header.seg, uint16_t(header.off + 10), 6);
    EXPECT_TRUE(m.call(P::Rid::surf_create_back_buffer).returned);
    EXPECT_TRUE(m.call(P::Rid::draw3d_set_view_layout, {uint16_t(4)}).returned);
    return preview;
}

}  // namespace editor_screen
