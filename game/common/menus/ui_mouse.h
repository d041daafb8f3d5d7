// The mouse: the driver found and reset through int 33h, its ranges and
// ratio, position and buttons read in screen pixels, and the game's own
// pointer drawn over the screen with its pixels saved under it, hidden and
// shown through a nesting count.
#pragma once

template <class P> void mouse_init();
template <class P> void ui_mouse_hide();
template <class P> void ui_mouse_show();
template <class P> void ui_mouse_moved();
template <class P> void mouse_set_ratio();
template <class P> void mouse_reset();
template <class P> void ui_mouse_set_range();
template <class P> void mouse_read();
template <class P> void mouse_set_position();
template <class P> void mouse_get_state();
template <class P> void mouse_set_x_range();
template <class P> void mouse_set_y_range();
