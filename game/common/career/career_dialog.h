// The career screens' message frames and dialogs: a box that keeps the
// screen under it, a timed one-line message, the notice, question, choice
// and in-fight question on the widget toolkit, the two sound toggles and
// the deletion of the selected career entry.
#pragma once

template <class P> void career_delete_entry();
template <class P> void career_notice_dialog();
template <class P> void career_question_dialog();
template <class P> void career_choice_dialog();
template <class P> void career_timed_message_box();
template <class P> void career_timed_message_box_tail();
template <class P> void career_draw_message_frame();
template <class P> void career_close_message_frame();
template <class P> void career_sound_toggle_box();
template <class P> void career_sound_toggle_box_alt();
template <class P> void career_stop_fight_dialog();
