// The ring: its platform (solid or an outline), the corner posts and the
// ropes, in a pass behind the figures (the sides turned away) and a pass
// over them (the sides facing the camera).
#pragma once

template <class P> void draw3d_ring_post();
template <class P> void draw3d_ring_ropes();
template <class P> void draw3d_ring_platform();
template <class P> void draw3d_side_rigging();
template <class P> void draw3d_objects();
template <class P> void draw3d_overlay_objects();
