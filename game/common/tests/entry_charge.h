// The cycles a routine has charged when each of its blocks ends, counted
// from the charge's set-up: the first is the instructions of its entry,
// where a text lists them. Read through the instruction hook, which each
// block calls with its count already added; the hook the test had is
// called on as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "machine/cpu.h"

class EntryCharge {
public:
    EntryCharge() : before_(cpu_insn_hook) {
        state().before = before_;
        state().start = cpu_cycles;
        state().blocks.clear();
        cpu_insn_hook = [](uint16_t ip) {
            State& s = state();
            if (s.blocks.size() < 4096) s.blocks.push_back({ip, cpu_cycles - s.start});
            if (s.before) s.before(ip);
        };
    }
    EntryCharge(const EntryCharge&) = delete;
    EntryCharge& operator=(const EntryCharge&) = delete;
    ~EntryCharge() { cpu_insn_hook = before_; }
    // The first block's charge; 0 when no block ended.
    uint64_t cycles() const { return state().blocks.empty() ? 0 : state().blocks[0].second; }
    // The charge of the first block at `ip` (the cycles since the block
    // before it); 0 when none was there.
    uint64_t block_at(uint16_t ip) const {
        const auto& b = state().blocks;
        for (size_t i = 0; i < b.size(); i++)
            if (b[i].first == ip) return b[i].second - (i == 0 ? 0 : b[i - 1].second);
        return 0;
    }

    // Each block's offset in the order the blocks ended.
    std::vector<uint16_t> offsets() const {
        std::vector<uint16_t> v;
        for (const auto& [ip, cycles] : state().blocks) v.push_back(ip);
        return v;
    }

    // Each block's charge in the order the blocks ended.
    std::vector<uint64_t> charges() const {
        const auto& b = state().blocks;
        std::vector<uint64_t> v;
        for (size_t i = 0; i < b.size(); i++) v.push_back(b[i].second - (i == 0 ? 0 : b[i - 1].second));
        return v;
    }

private:
    struct State {
        void (*before)(uint16_t);
        uint64_t start;
        std::vector<std::pair<uint16_t, uint64_t>> blocks;
    };
    static State& state() {
        static State s;
        return s;
    }
    void (*before_)(uint16_t);
};
