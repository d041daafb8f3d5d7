// The cycle count and the registers as the trace hook sees each identity
// reported, for tests that read where on a path a routine reports an inner
// entry. While a TraceStamps lives it stands in the trace hook and hands
// every identity on to the hook it found; it puts that hook back when it
// goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/cpu.h"

struct TraceStamps {
    struct Stamp {
        uint32_t id;
        uint64_t cycles;
        RegisterBlock regs;
    };
    std::vector<Stamp> stamps;

    TraceStamps() {
        kept() = cpu_trace_hook;
        current() = this;
        cpu_trace_hook = note;
    }
    ~TraceStamps() {
        cpu_trace_hook = kept();
        current() = nullptr;
    }
    TraceStamps(const TraceStamps&) = delete;
    TraceStamps& operator=(const TraceStamps&) = delete;

    // The stamps of one identity, in order.
    std::vector<Stamp> of(uint32_t id) const {
        std::vector<Stamp> got;
        for (const Stamp& s : stamps)
            if (s.id == id) got.push_back(s);
        return got;
    }

private:
    static TraceStamps*& current() {
        static TraceStamps* c = nullptr;
        return c;
    }
    static void (*&kept())(uint32_t) {
        static void (*k)(uint32_t) = nullptr;
        return k;
    }
    static void note(uint32_t id) {
        current()->stamps.push_back({id, cpu_cycles, cpu_regs});
        if (kept()) kept()(id);
    }
};
