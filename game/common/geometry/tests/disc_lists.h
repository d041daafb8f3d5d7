// The disc's surroundings as its tests set them up: the current context's
// clip window open over the 320 x 200 screen, and LIST_COUNT half-width
// lists at the test's own place in DGROUP, list h holding h bytes, its
// byte k `width(h, k)`.
#pragma once

#include <cstdint>

#include "game/common/geometry/draw_context.h"
#include "game/kit/fixture.h"

namespace disc_lists {

constexpr uint16_t LISTS = 0x9000;  // the test's own place for the half-width bytes
constexpr uint16_t LIST_COUNT = 10;

template <class P, class Width>
void ready(GameMachine<P>& m, Width width) {
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::poly_fill_circle).seg;
    auto cell = [&](uint16_t f, uint16_t v) { m.poke_word(cs, uint16_t(P::cs::ctx_current + f), v); };
    cell(draw_ctx::clip_y_min, 0), cell(draw_ctx::clip_y_max, 200);
    cell(draw_ctx::line_clip_x_min, 0), cell(draw_ctx::line_clip_x_max, 320);
    m.set_ds_word(P::ds::poly_circle_table_count, LIST_COUNT);
    uint16_t at = LISTS;
    for (int h = 0; h < LIST_COUNT; h++) {
        m.set_ds_word(uint16_t(P::ds::poly_circle_row_tables + 2 * h), at);
        for (int k = 0; k < h; k++) m.poke(P::dgroup, at++, {uint8_t(width(h, k))});
    }
}

}  // namespace disc_lists
