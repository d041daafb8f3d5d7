// A raw bitmap mirrored left to right in place, and the module's own
// off-screen surface, made on first use, selected or shown on the screen.
#pragma once

template <class P> void mod_flip_shape_horizontal();
template <class P> void mod_show_backbuffer();
template <class P> void mod_select_backbuffer();
