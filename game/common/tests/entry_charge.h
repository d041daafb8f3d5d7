// The cycles a routine has charged when its first block ends: the
// instructions of its entry, where a text lists them. Read through the
// instruction hook, which each block calls with its count already added;
// the hook the test had is called on as before.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

class EntryCharge {
public:
    EntryCharge() : before_(cpu_insn_hook), start_(cpu_cycles) {
        state() = {before_, 0, false};
        cpu_insn_hook = [](uint16_t ip) {
            State& s = state();
            if (!s.seen) s.seen = true, s.at = cpu_cycles;
            if (s.before) s.before(ip);
        };
    }
    EntryCharge(const EntryCharge&) = delete;
    EntryCharge& operator=(const EntryCharge&) = delete;
    ~EntryCharge() { cpu_insn_hook = before_; }
    // 0 when no block ended since the charge was set up.
    uint64_t cycles() const { return state().seen ? state().at - start_ : 0; }

private:
    struct State {
        void (*before)(uint16_t);
        uint64_t at;
        bool seen;
    };
    static State& state() {
        static State s;
        return s;
    }
    void (*before_)(uint16_t);
    uint64_t start_;
};
