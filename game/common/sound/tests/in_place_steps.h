// Two-word steps in place (ADD then ADC, SUB then SBB on a memory operand):
// each word is read by its own instruction, the high word only after the
// low word's store.
#pragma once

#include <cstdint>

#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace in_place_steps {

inline uint32_t low_at, high_at;
inline long high_reads_at_low_store;

// The reads of the word at linear `high` made between the last read of the
// word at linear `low` and the first store to it while `run` runs (-1: no
// such store).
template <class F>
long high_reads_before_low_store(uint32_t low, uint32_t high, F&& run) {
    low_at = low, high_at = high, high_reads_at_low_store = -1;
    ReadLog log;
    WriteWatch watch(low, [](uint32_t, uint16_t) {
        if (high_reads_at_low_store >= 0) return;
        long n = 0;
        for (size_t i = read_log_detail::seen.size(); i-- > 0 && read_log_detail::seen[i].linear != low_at;)
            n += read_log_detail::seen[i].linear == high_at;
        high_reads_at_low_store = n;
    });
    run();
    return high_reads_at_low_store;
}

}  // namespace in_place_steps
