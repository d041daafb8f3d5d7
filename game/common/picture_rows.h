// Before an unclipped picture drawer lays a picture's rows on a buffer: the
// buffer's row table holds as many rows as its own header's height, and the
// drawer trusts the picture's place and height to stay inside them. A
// picture from a file whose rows would run past the table reads offsets
// from past its end (or lays its rows past the buffer's last) and writes
// over whatever they point at, the buffer's own header among them.
// Measured on the host through the accessors, charging no cycles: a target
// outside the memory manager's arena (the screen, video memory), or a
// surface over a bitmap of its own, is drawn as the game draws it; a
// picture that does not fit is the loaders' damaged-file stop naming the
// picture's block, and the host's note of the stop names the file that
// block was loaded from.
// Kept in game/common itself: each card's renderer uses it.
#pragma once

#include <cstdint>

#include "game/common/geometry/draw_context.h"
#include "game/common/gfx_cells.h"
#include "game/common/glyph_room.h"
#include "game/common/load_notes.h"
#include "game/common/pack_room.h"
#include "game/kit/routine.h"

namespace picture_rows {

// The rows of the table of the buffer whose header lies at `buffer`:0, or
// NO_BOUND for a target drawn as the game draws it.
constexpr uint32_t NO_BOUND = 0xFFFFFFFF;
template <class P>
uint32_t table_rows(const Here<P>& R, uint16_t buffer) {
    const uint16_t low = Here<P>::peek_word(P::dgroup, P::ds::mem_arena_start);
    const uint16_t high = Here<P>::peek_word(P::dgroup, P::ds::mem_arena_end);
    const auto own_bitmap = [&] { return Here<P>::peek_word(R.cs, uint16_t(P::cs::ctx_current + draw_ctx::bitmap_offset)); };
    if (buffer < low || buffer >= high || own_bitmap() != 0) return NO_BOUND;
    return Here<P>::peek_word(buffer, glyph_room::H_HEIGHT);
}

// The stop for the picture at `picture` whose rows would leave that table.
template <class P>
void stop(const Here<P>& R, uint16_t buffer, Far picture) {
    // The picture's block is its file's, by the name the loader gave it
    // (later reads through the same place may have left their marks).
    const uint32_t at = cpu_linear(picture.seg, picture.off);
    const pack_room::Block b = pack_room::block_holding<P>(at);
    if (b.descriptor != 0) load_notes::loaded<P>(picture, b.descriptor);
    pack_room::note_damaged(at);
    pack_room::damaged_stop(R, b.descriptor != 0 ? b.descriptor : pack_room::block_holding<P>(uint32_t(buffer) << 4).descriptor);
}

// The `drawn` rows of the picture at `picture` laid from row `top` of the
// current surface, whose buffer's header lies at `buffer`:0. False after
// the stop.
template <class P>
bool rows_fit(const Here<P>& R, uint16_t buffer, Far picture, uint16_t top, uint32_t drawn) {
    const uint32_t rows = table_rows(R, buffer);
    if (rows == NO_BOUND) return true;
    if (int16_t(top) >= 0 && uint32_t(top) + drawn <= rows) return true;
    stop(R, buffer, picture);
    return false;
}
// The same for a drawer whose row loop takes its count down after each row
// and goes on while the result stays above 0 (signed), as a glyph's does.
template <class P>
bool fit(const Here<P>& R, uint16_t buffer, Far picture, uint16_t top, uint16_t height) {
    return rows_fit(R, buffer, picture, top, glyph_room::rows_of(height));
}
// The rows of a loop closed by DEC and JG: it goes on while the count was
// above 1 before the decrement, so any count up to 1, 8000h among them,
// draws one row.
inline uint16_t rows_while_above_one(uint16_t count) { return int16_t(count) > 1 ? count : 1; }

// The `rows` spans a clipped drawer lays from the picture at `picture` on the
// current surface, whose buffer's header lies at `buffer`:0: `len` bytes
// each from the offsets `start(k)`, advancing within the segment. A target
// drawn as the game draws it, or a buffer in no block, takes them as they
// are; a span leaving the buffer's block is the stop. False after the stop.
template <class P, class Start>
bool spans_fit(const Here<P>& R, uint16_t buffer, Far picture, uint16_t rows, uint32_t len, Start start) {
    if (table_rows(R, buffer) == NO_BOUND) return true;
    const pack_room::Block b = pack_room::block_holding<P>(uint32_t(buffer) << 4);
    if (b.descriptor == 0) return true;
    if (pack_room::spans_inside(b, rows, len, [&](uint32_t k) { return Far{start(uint16_t(k)), buffer}; })) return true;
    stop(R, buffer, picture);
    return false;
}

}  // namespace picture_rows
