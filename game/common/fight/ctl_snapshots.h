// The snapshot store: sizing and allocating the replay snapshots and the
// command streams, registering the control poll, and releasing them.
#pragma once

template <class P> void ctl_alloc_snapshots();
template <class P> void ctl_alloc_snapshot_buffer();
template <class P> void ctl_free_snapshots();
template <class P> void ctl_shutdown();
