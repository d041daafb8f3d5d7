// The cycle count and the registers as the trace hook sees each identity
// reported, for tests that read where on a path a routine reports an inner
// entry. While a TraceStamps lives it stands in the trace hook and hands
// every identity on to the hook it found.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/cpu.h"
#include "game/kit/testing/hook_stamps.h"

struct TraceStamp {
    uint32_t id;
    uint64_t cycles;
    RegisterBlock regs;
};

struct TraceStamps : HookStamps<TraceStamps, TraceStamp, uint32_t, cpu_trace_hook> {
    using Stamp = TraceStamp;
    static Stamp stamp(uint32_t id) { return {id, cpu_cycles, cpu_regs}; }

    // The stamps of one identity, in order.
    std::vector<Stamp> of(uint32_t id) const {
        std::vector<Stamp> got;
        for (const Stamp& s : stamps)
            if (s.id == id) got.push_back(s);
        return got;
    }
};
