// A picture box the career screens make and place: the box's far pointer is
// stored in its slot, then loaded back (LES BX of the slot, its offset word
// first) before its bitmap's far pointer is read from the box. A test's
// stand-in for the box's creation marks where the box comes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/testing/read_log.h"
#include "machine/cpu.h"

namespace box_reads {

// Where the reads after the box's creation begin; set by the stand-in.
inline size_t mark = 0;

// The box's creation: DX:AX is the box at seg:0000, the read log's place noted.
inline void made_at(uint16_t seg) {
    cpu_regs.DX = seg, cpu_regs.AX = 0;
    mark = read_log_detail::seen.size();
}

// The first six reads after the box's creation of the slot's two words
// (o, s) and of the bitmap's pointer at the box's +0 and +2 (b, B): "osbBso"
// where the box is loaded back from its slot for its bitmap and then pushed
// from the slot (segment word first) for its selection.
inline std::string after_the_box(const std::vector<ReadSeen>& seen, uint16_t ds, uint16_t slot, uint16_t seg) {
    const std::vector<ReadSeen> after(seen.begin() + long(mark), seen.end());
    const int o = int(cpu_linear(ds, slot)), b = int(cpu_linear(seg, 0));
    return read_letters(after, 0, {{o, 'o'}, {o + 2, 's'}, {b, 'b'}, {b + 2, 'B'}}).substr(0, 6);
}

}  // namespace box_reads
