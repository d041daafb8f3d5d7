// The CGA program's text: glyphs of one bit a pixel widened to two-bit
// pixels, drawn transparent (ink only) or opaque (ink and background), at
// any of the four pixel positions of a byte.
#pragma once

template <class P> void gfx_draw_text_cga();
template <class P> void gfx_draw_text_at_cursor_cga();
template <class P> void gfx_draw_char_alt_cga();
template <class P> void gfx_draw_text_alt_cga();
template <class P> void gfx_draw_text_alt_at_cursor_cga();
template <class P> void gfx_draw_text_alt_next_byte_cga();
