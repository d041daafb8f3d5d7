// The room the packed loader gives its decoders, kept on the host without
// cycles: the run-length and method-2 decoders write only inside the block
// they are handed (its segment and paragraphs are their arguments) and read
// only inside the block that holds their source. A stream that would leave
// either is damaged: the decoder stops before the first byte outside and
// returns DX:AX = FFFF:FFFF, which no 24-bit unpacked size is, and the
// loader takes its damaged-file stop.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/pack_room.h"
#include "machine/cpu.h"

namespace res_room {

using pack_room::Block;
constexpr uint16_t STOPPED = 0xFFFF;

// The destination block as the loader hands it out.
inline Block given(uint16_t seg, uint16_t paragraphs) {
    Block b;
    b.start = uint32_t(seg) << 4;
    b.end = std::min<uint32_t>(b.start + (uint32_t(paragraphs) << 4), pack_room::MEMORY_TOP);
    return b;
}

// The block of the memory manager that holds the source (all of memory
// where none does).
template <class P>
Block source_of(uint16_t seg, uint16_t off) {
    return pack_room::block_holding<P>(cpu_linear(seg, off));
}

// n bytes at seg:off, the offset advancing within its segment.
inline bool fits(const Block& b, uint16_t seg, uint16_t off, uint32_t n) { return pack_room::inside(b, seg, off, n); }

// Bytes from the linear address to the block's end.
inline uint32_t room_from(const Block& b, uint32_t at) { return at >= b.start && at < b.end ? b.end - at : 0; }

inline void set_stopped() { cpu_regs.AX = cpu_regs.DX = STOPPED; }

}  // namespace res_room
