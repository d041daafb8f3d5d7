// The current font's text state: selecting a font, saving and restoring
// its 22-byte state with the selection, and measuring a text in it. A font
// is a block at offset 0 of its own segment: the state, 256 glyph offsets
// from +22, the glyphs. Shared by the four programs.
#pragma once

template <class P> void surf_store_text_state();
template <class P> void surf_load_text_state();
template <class P> void surf_select_text_state();
template <class P> void surf_text_width_n();
template <class P> void surf_text_width();
template <class P> void surf_text_width_n_alias();
