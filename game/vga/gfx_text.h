// Text on the current surface in the current font: transparent (only the
// ink of set glyph bits) or opaque (ink and paper), from a given point or
// from the font's cursor, which the drawing moves on.
#pragma once

template <class P> void gfx_draw_text();
template <class P> void gfx_draw_text_at_cursor();
template <class P> void gfx_draw_text_next_char();
template <class P> void gfx_draw_char_alt();
template <class P> void gfx_draw_text_alt();
template <class P> void gfx_draw_text_alt_at_cursor();
template <class P> void gfx_draw_text_alt_glyph();
