// A000h to AFFFh served from plain memory while a test looks, the offset of
// every read listed: a routine's reads seen one by one, in their order.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/cpu.h"

struct PlanarReads {
    std::vector<uint16_t> offsets;

    PlanarReads() {
        current() = this;
        cpu_planar_on = 1;
        cpu_planar_read_hook = [](uint16_t seg, uint16_t off) {
            current()->offsets.push_back(off);
            return cpu_memory[cpu_linear(seg, off)];
        };
        cpu_planar_write_hook = [](uint16_t seg, uint16_t off, uint8_t v) { cpu_memory[cpu_linear(seg, off)] = v; };
    }
    PlanarReads(const PlanarReads&) = delete;
    PlanarReads& operator=(const PlanarReads&) = delete;
    ~PlanarReads() {
        cpu_planar_read_hook = nullptr, cpu_planar_write_hook = nullptr, cpu_planar_on = 0;
        current() = nullptr;
    }
    static PlanarReads*& current() {
        static PlanarReads* reads = nullptr;
        return reads;
    }
};

// Where a test serves a program's data segment from to watch its reads.
constexpr uint16_t WATCHED_DATA = 0xA000;

// The reads `run` makes of the data segment, in order: the segment at
// `dgroup` copied to WATCHED_DATA and DS pointed there while it runs.
template <class Run>
std::vector<uint16_t> data_segment_reads(uint16_t dgroup, Run&& run) {
    std::memcpy(cpu_memory + cpu_linear(WATCHED_DATA, 0), cpu_memory + cpu_linear(dgroup, 0), 0x10000);
    PlanarReads watch;
    cpu_regs.DS = WATCHED_DATA;
    run();
    return watch.offsets;
}
