// The cycle count at the start of each block, as the per-block hook sees it
// (the block's own charge already in), for tests that read a path's charges
// block by block. While a BlockStamps lives it stands in the per-block hook
// and hands every block on to the hook it found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/cpu.h"
#include "game/kit/testing/hook_stamps.h"

struct BlockStamp {
    uint16_t ip;
    uint64_t cycles;
};

struct BlockStamps : HookStamps<BlockStamps, BlockStamp, uint16_t, cpu_insn_hook> {
    using Stamp = BlockStamp;
    static Stamp stamp(uint16_t ip) { return {ip, cpu_cycles}; }

    // The index of the first block at ip, or the count when none was.
    size_t find(uint16_t ip) const {
        size_t i = 0;
        while (i < stamps.size() && stamps[i].ip != ip) i++;
        return i;
    }
    // What block i charged: its stamp less the one before it.
    uint64_t charge(size_t i) const { return stamps[i].cycles - (i ? stamps[i - 1].cycles : 0); }
    // The charges of the blocks at ip, in order: one place's runs.
    std::vector<uint64_t> charges_at(uint16_t ip) const {
        std::vector<uint64_t> runs;
        for (size_t i = 0; i < stamps.size(); i++)
            if (stamps[i].ip == ip) runs.push_back(charge(i));
        return runs;
    }
    // The offsets of the blocks inside [lo, hi), in order: one routine's
    // runs among its callees'.
    std::vector<uint16_t> ips_in(uint16_t lo, uint16_t hi) const {
        std::vector<uint16_t> ips;
        for (const Stamp& s : stamps)
            if (s.ip >= lo && s.ip < hi) ips.push_back(s.ip);
        return ips;
    }
    // The offsets from entry of the blocks inside [entry, entry + size):
    // one routine's runs, counted from its start.
    std::vector<uint16_t> offsets_in(uint16_t entry, uint16_t size) const {
        std::vector<uint16_t> offsets;
        for (uint16_t ip : ips_in(entry, uint16_t(entry + size))) offsets.push_back(uint16_t(ip - entry));
        return offsets;
    }
};
