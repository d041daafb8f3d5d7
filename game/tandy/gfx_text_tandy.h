// The Tandy text drawers: the transparent one (foreground pixels only) and
// the opaque one (the whole glyph cell), each from (x, y) or the cursor, and
// one character; the text colours. Glyph bits become pixel nibbles through
// the bit-doubling table and the colours' pattern words; nothing is clipped.
#pragma once

template <class P> void gfx_draw_text_tandy();
template <class P> void gfx_draw_text_at_cursor_tandy();
template <class P> void gfx_draw_char_alt_tandy();
template <class P> void gfx_draw_text_alt_tandy();
template <class P> void gfx_draw_text_alt_at_cursor_tandy();
template <class P> void gfx_set_text_colors_tandy();
