// The interface toolkit's screens: loading the interface archive and binding
// every registered screen's pictures to it, beginning and ending a screen,
// the full-screen clip, a widget's hit rectangle, the hit test and the
// slider value clamp.
#pragma once

template <class P> void front_clip_full_screen();
template <class P> void ui_open_screen();
template <class P> void ui_reopen_screen();
template <class P> void ui_bind_screen_resources();
template <class P> void ui_begin_screen();
template <class P> void ui_end_screen();
template <class P> void ui_fit_record_to_picture();
template <class P> void ui_find_resource();
template <class P> void ui_bind_one_picture();
template <class P> void ui_bind_two_pictures();
template <class P> void ui_bind_three_pictures();
template <class P> void ui_bind_four_pictures();
template <class P> void ui_hit_test();
template <class P> void ui_widget_rect();
template <class P> void ui_clamp_value();
