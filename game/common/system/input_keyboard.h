// The game's keyboard: its int 9 handler with the key-down table and the key
// queue, its int 16h handler, the int 23h pause check, and the small routines
// over int 16h. Shared by the four programs.
#pragma once

template <class P> void input_install_keyboard();
template <class P> void input_remove_keyboard();
template <class P> void input_keyboard_isr();
template <class P> void input_next_key();
template <class P> void input_check_pause();
template <class P> void input_key_down();
template <class P> void input_bios_read_key();
template <class P> void input_bios_key_waiting();
template <class P> void input_flush_bios_keys();
template <class P> void input_set_key_queue_size();
