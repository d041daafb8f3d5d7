// The boxers' command sources: the controls sampled by the timer callback,
// the computer's choices, the recorded command streams and each boxer's
// next command for the fight engine.
#pragma once

template <class P> void ctl_set_step();
template <class P> void ctl_set_computer();
template <class P> void ctl_set_stream_step();
template <class P> void ctl_record_command();
template <class P> void ctl_read_joystick();
template <class P> void ctl_poll_controls();
template <class P> void ctl_advance_cursor();
template <class P> void ctl_next_command();
template <class P> void ctl_reset_streams();
template <class P> void ctl_set_demo();
