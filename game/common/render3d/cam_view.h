// The camera slots and the live camera: switching cameras and rendering from
// one, storing and loading slots, applying (or easing) heading and pitch,
// and the small setters of the bout code.
#pragma once

template <class P> void cam_apply_view();
template <class P> void cam_reset_free();
template <class P> void cam_load_view();
template <class P> void cam_store_view();
template <class P> void cam_render_view();
template <class P> void cam_init();
template <class P> void cam_set_mode();
template <class P> void cam_set_follow_offset();
template <class P> void cam_set_auto_zoom();
template <class P> void cam_set_follow_target();
template <class P> void cam_set_view_flag();
template <class P> void cam_render_preset();
