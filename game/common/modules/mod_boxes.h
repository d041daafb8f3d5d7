// Modal message boxes over the screen: the screen area under the box kept
// in a surface of its own, a panel with centred text, a wait for a key or
// for timer ticks, and the area put back. One is the Ctrl-Break box.
#pragma once

template <class P> void mod_message_box();
template <class P> void mod_pause_box();
template <class P> void mod_timed_message_box();
template <class P> void mod_key_message_box();
