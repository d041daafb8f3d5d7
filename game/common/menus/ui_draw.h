// Drawing the widgets of the active screen: each kind's pictures by its
// state, the slider composed off screen, the focus and kind frames, the
// stipple of a disabled widget; and the directional focus step.
#pragma once

template <class P> void ui_draw_all_widgets();
template <class P> void ui_draw_widget();
template <class P> void ui_draw_picture_widget();
template <class P> void ui_draw_radio_widget();
template <class P> void ui_draw_picture_widget_alt();
template <class P> void ui_draw_toggle_widget();
template <class P> void ui_draw_three_state_widget();
template <class P> void ui_draw_four_state_widget();
template <class P> void ui_draw_slider_widget();
template <class P> void ui_draw_box_outline();
template <class P> void ui_step_focus();
