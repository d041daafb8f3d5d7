// Widget values: enabling (the focus moved off a widget that becomes
// disabled), pressing a widget from code, reading a value, a slider's scale
// and limits, and the one-line text entry of a text field.
#pragma once

#include <cstdint>

// The press's poll points, in the code segment, for a program that places
// them (`P::cs::ui_press_polls`); in the others each is the routine's entry
// offset. The selectors jump back to the slider's drawing of the widget; in
// the radio group's loop a member other than the widget pressed jumps to the
// 0 of its state, the widget pressed past it to the store, a record not of
// the group on to the next record, and each pass back to the loop's test.
struct UiPressPolls {
    uint16_t selector_drawing;
    uint16_t radio_member_off, radio_member_store, radio_next_record, radio_loop_test;
};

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
