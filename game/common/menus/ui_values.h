// Widget values: enabling (the focus moved off a widget that becomes
// disabled), pressing a widget from code, reading a value, a slider's scale
// and limits, and the one-line text entry of a text field.
#pragma once

template <class P> void ui_enable_widget();
template <class P> void ui_press_widget();
template <class P> void ui_draw_edit_field();
template <class P> void ui_text_entry_key();
template <class P> void ui_get_widget_value();
template <class P> void ui_set_widget_min();
template <class P> void ui_set_widget_max();
template <class P> void ui_set_widget_data_word6();
template <class P> void ui_set_widget_data_word8();
template <class P> void ui_copy_edit_text();
