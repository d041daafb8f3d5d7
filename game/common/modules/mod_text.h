// Small shared helpers: a string centred in the current line clip range,
// a rectangle outline drawn opaque or by XOR, and upper case for a key code.
#pragma once

template <class P> void mod_draw_text_centred();
template <class P> void mod_draw_frame();
template <class P> void mod_draw_frame2();
template <class P> void mod_toupper();
