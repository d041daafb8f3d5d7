// Before a text renderer draws a glyph: the rows it will write lie inside the
// target surface's block. The font comes from a file, so its height and row
// width are outside input; a glyph taller than the rows left reads row
// offsets past the surface's row table and writes wherever they point.
// Measured on the host through the peek, charging no cycles: a target
// outside the memory manager's arena (the screen, video memory) is drawn as
// the game draws it; a buffer whose own header holds every row answers
// without a look at the manager's table; else each row is checked against
// the block holding the target, and a glyph leaving it is the loaders'
// damaged-file stop naming the font's block, its place noted for the host.
// Kept in game/common itself: every program's text renderer uses it.
#pragma once

#include <cstdint>
#include <span>

#include "game/common/geometry/draw_context.h"
#include "game/common/gfx_cells.h"
#include "game/common/load_notes.h"
#include "game/common/pack_room.h"
#include "game/kit/routine.h"

namespace glyph_room {

// A buffer's header before its pixels: width, height, then the rest of its
// 16 bytes.
constexpr uint16_t BUFFER_HEADER = 16, H_WIDTH = 0, H_HEIGHT = 2;

// The rows a glyph's loop draws for a height word: its loop runs once,
// then takes the count down by one and goes on while it stays above 0
// (signed), so 1 to 8000h draw as many rows and any other count one.
inline uint16_t rows_of(uint16_t height) { return int16_t(uint16_t(height - 1)) >= 0 ? height : 1; }
// The rows of a glyph's loop closed by DEC and JG: another row follows
// while the count was above 1 (signed) before the decrement, so 0 and every
// height with the top bit set, 8000h (whose decrement overflows) among
// them, draw one row.
inline uint16_t rows_above_one(uint16_t height) { return int16_t(height) > 1 ? height : 1; }

// `rows` rows at the offsets `start(k)` in each segment of `targets` (a
// surface's planes, the first the one its block starts with), `len` bytes
// each, the offset advancing within the segment. False after the stop.
template <class P, class Start>
bool rows_inside(Here<P>& R, std::span<const uint16_t> targets, uint16_t font, uint16_t rows, uint32_t len,
                 Start start) {
    const uint16_t low = Here<P>::peek_word(P::dgroup, P::ds::mem_arena_start);
    const uint16_t high = Here<P>::peek_word(P::dgroup, P::ds::mem_arena_end);
    const auto managed = [&](uint16_t seg) { return seg >= low && seg < high; };
    if (targets.empty() || !managed(targets[0])) {
        bool any = false;
        for (uint16_t t : targets) any = any || managed(t);
        if (!any) return true;
    } else if (Here<P>::peek_word(R.cs, uint16_t(P::cs::ctx_current + draw_ctx::bitmap_offset)) == 0) {
        const uint32_t size = BUFFER_HEADER + uint32_t(Here<P>::peek_word(targets[0], H_WIDTH)) *
                                                  Here<P>::peek_word(targets[0], H_HEIGHT);
        bool held = size < pack_room::SEGMENT;
        for (uint16_t k = 0; held && k < rows; k++) {
            const uint32_t at = start(k);
            held = at >= BUFFER_HEADER && at + len <= size;
        }
        if (held) return true;
    }
    for (uint16_t t : targets) {
        if (!managed(t)) continue;
        const pack_room::Block b = pack_room::block_holding<P>(uint32_t(t) << 4);
        if (b.descriptor == 0) continue;
        bool held = true;
        for (uint16_t k = 0; held && k < rows; k++) held = pack_room::inside(b, t, start(k), len);
        if (held) continue;
        // The font's block is its file's, by the name the loader gave it:
        // noted, so that the run's end names that file.
        const pack_room::Block f = pack_room::block_holding<P>(uint32_t(font) << 4);
        if (f.descriptor != 0) load_notes::loaded<P>(Far{0, font}, f.descriptor);
        pack_room::note_damaged(uint32_t(font) << 4);
        pack_room::damaged_stop(R, f.descriptor != 0 ? f.descriptor : b.descriptor);
        return false;
    }
    return true;
}
template <class P, class Start>
bool rows_inside(Here<P>& R, uint16_t target, uint16_t font, uint16_t rows, uint32_t len, Start start) {
    const uint16_t one[1] = {target};
    return rows_inside(R, std::span<const uint16_t>(one), font, rows, len, start);
}

}  // namespace glyph_room
