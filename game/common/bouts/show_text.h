// The texts around a fight: the text band under the view, texts revealed
// word by word over the running 3D frame, the billing lines, a boxer's name,
// and the message line inside the view that expires after 100 ticks.
#pragma once

template <class P> void show_clear_text_band();
template <class P> void show_text_over_frame();
template <class P> void show_text_centered_timed();
template <class P> void show_compose_text();
template <class P> void show_print_number_lines();
template <class P> void show_print_boxer_name();
template <class P> void show_post_message_line();
template <class P> void show_expire_message_line();
