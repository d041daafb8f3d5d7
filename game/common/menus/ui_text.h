// Text and caption helpers of the menus: right-aligned texts, a text that
// clears the rest of its field, a text cut until it fits a width, the
// caption box at the foot of the screen, and text copies between the data
// segment and far memory.
#pragma once

template <class P> void ui_print_right_aligned();
template <class P> void ui_draw_text_right_aligned();
template <class P> void ui_draw_text_in_field();
template <class P> void ui_draw_text_fitted_alt();
template <class P> void ui_draw_text_fitted();
template <class P> void ui_decode_record_text();
template <class P> void ui_copy_text_to_far();
template <class P> void ui_draw_caption_box();
