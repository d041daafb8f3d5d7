// The arena around the ring, drawn once into the background surface when
// the view changes: the per-side tables, the stands' steps, back-wall panels
// and roof, and the crowd, in two passes around the ring.
#pragma once

template <class P> void arena_prepare_sides();
template <class P> void arena_draw_scenery();
template <class P> void arena_draw_crowd();
template <class P> void arena_render_background();
