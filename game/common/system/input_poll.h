// The input poll hook, the waits built on it and the default poll routine,
// which reports a queued key after the hotkey table or turns the joystick
// into key words. Shared by the four programs.
#pragma once

template <class P> void input_set_poll_hook();
template <class P> void input_call_poll_hook();
template <class P> void input_wait_key();
template <class P> void input_wait_deadline_or_key();
template <class P> void input_wait_ticks();
template <class P> void input_poll_default();
