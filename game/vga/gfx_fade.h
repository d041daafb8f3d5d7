// The video module's palette side: a one-register DAC fade run step by step
// from the control poll, the punch flash that starts one, the preview
// objects' colour selection, and the two paged-mode entries that do nothing
// on this card.
#pragma once

template <class P> void gfx_palette_fade_step();
template <class P> void gfx_begin_palette_fade();
template <class P> void gfx_start_colour_fade();
template <class P> void gfx_select_palette_colour();
template <class P> void gfx_stub_return_8();
template <class P> void gfx_stub_return();
