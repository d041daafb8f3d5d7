// The Tandy renderer's surfaces: a buffer of two pixels a byte with its
// context carved from the pool in the code segment, and the clip-window
// setters of the current and of a given context (bytes and pixels in x).
#pragma once

template <class P> void surf_create_buffer_tandy();
template <class P> void gfx_set_clip_window_tandy();
template <class P> void surf_set_context_clip_tandy();
template <class P> void gfx_context_clip_inner_entry_tandy();
