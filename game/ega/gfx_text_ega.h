// The EGA program's two text drawers: the transparent one (a string at a
// place or at the cursor) and the opaque one (one character, a string at a
// place or at the cursor), each one body over the current TextState's font.
#pragma once

template <class P> void gfx_draw_text_ega();
template <class P> void gfx_draw_text_at_cursor_ega();
template <class P> void gfx_draw_char_alt_ega();
template <class P> void gfx_draw_text_alt_ega();
template <class P> void gfx_draw_text_alt_at_cursor_ega();
