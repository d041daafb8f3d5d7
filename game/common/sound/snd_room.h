// Where the sound data's own offsets and counts may lead the sound code's
// writes: the memory manager's block holding a song or bank, the check that
// a write lies inside it (measured on the host, without cycles), and the
// stop for a damaged file naming the block.
#pragma once

#include <cstdint>

#include "game/common/pack_room.h"
#include "game/kit/routine.h"
#include "machine/cpu.h"

namespace snd_room {

// The block holding a song, bank or table; none (descriptor 0) for a buffer
// the manager did not hand out, which is written as the DOS code writes it.
template <class P>
pack_room::Block block_of(Far at) {
    return pack_room::block_holding<P>(cpu_linear(at.seg, at.off));
}

// The n bytes from `at` (the offset wrapping in its segment) lie in the block.
inline bool writes_inside(const pack_room::Block& b, Far at, uint32_t n) {
    return b.descriptor == 0 || pack_room::inside(b, at.seg, at.off, n);
}

// A song or bank whose own offsets or counts reach past its block: the stop
// the loaders make on a damaged file, naming the block's file.
template <class P>
void damaged(const Here<P>& R, const pack_room::Block& b) {
    R.block(3);
    R.call_far(P::Rid::sys_fatal_error, P::ds::msg_packed_failed, b.descriptor);
}

}  // namespace snd_room
