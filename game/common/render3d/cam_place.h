// Camera placement: the eye views, tracking and following a subject, the
// automatic zoom, the eye's zones, blending two slots and clamping a free
// eye inside the arena.
#pragma once

template <class P> void cam_place_eye();
template <class P> void cam_aim_at_target();
template <class P> void cam_auto_zoom();
template <class P> void cam_eye_view();
template <class P> void cam_capture_follow_offset();
template <class P> void cam_move_eye_toward();
template <class P> void cam_orbit_point();
template <class P> void cam_build_view();
template <class P> void cam_blend_slots();
template <class P> void cam_clamp_position();
