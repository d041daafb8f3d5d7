// The fight's clock and its tape: the ticks each frame simulates, periodic
// snapshots of the fight state while recording, seeking within a replay and
// the switch between the live fight and its replay.
#pragma once

template <class P> void ctl_far_copy();
template <class P> void ctl_far_copy_unframed();
template <class P> void ctl_set_replay_end();
template <class P> void ctl_check_replay_end();
template <class P> void ctl_request_resync();
template <class P> void ctl_snapshot_save();
template <class P> void ctl_snapshot_load();
template <class P> void ctl_seek();
template <class P> void ctl_save_context();
template <class P> void ctl_restore_context();
template <class P> void ctl_frame_sync();
template <class P> void ctl_set_replay_mode();
template <class P> void ctl_register_block();
