// A000h to AFFFh served from plain memory while a test looks, the offset of
// every read listed: a routine's reads seen one by one, in their order.
#pragma once

#include <cstdint>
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
