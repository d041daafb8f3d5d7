// The frame words a routine read since the last look, from inside a
// stand-in's action: as offsets from the routine's BP, in [from, to). A
// stand-in's own look at its arguments is not in a test's read log (the
// fixture sets the log aside for it). The log is cleared.
#pragma once

#include <cstdint>
#include <vector>

#include "game/kit/testing/read_log.h"
#include "machine/cpu.h"

namespace ega_test {

inline std::vector<int> frame_reads(ReadLog& reads, int from, int to) {
    const uint32_t bp = uint32_t(cpu_regs.SS) * 16 + cpu_regs.BP;
    const std::vector<ReadSeen> all = reads.all();
    std::vector<int> r;
    for (const ReadSeen& w : all) {
        const int at = int(w.linear) - int(bp);
        if (at >= from && at < to) r.push_back(at);
    }
    reads.clear();
    return r;
}

}  // namespace ega_test
