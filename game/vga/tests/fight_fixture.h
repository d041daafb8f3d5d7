// Small helpers for the fight modules' tests: the two boxer records, their
// profiles, and a scripted random source.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace fight_test {

using M = GameMachine<Vga>;
constexpr uint16_t PLAYER = 0xBA12, OPPONENT = 0xBB06;  // BoxerRecords
constexpr uint16_t BASE0 = 0x5E0C, BASE1 = 0x5E72;      // base profiles
constexpr uint16_t WORK0 = 0x7000, WORK1 = 0x7100;      // working profiles (test's own place)

inline uint16_t q14(int64_t a, int64_t b) { return uint16_t((int64_t(int16_t(a)) * int16_t(b) + 0x2000) >> 14); }

inline void set(M& m, uint16_t record, uint16_t field, uint16_t v) { m.set_ds_word(uint16_t(record + field), v); }
inline uint16_t get(M& m, uint16_t record, uint16_t field) { return m.ds_word(uint16_t(record + field)); }

// Both records point at their profiles.
inline void link_profiles(M& m) {
    set(m, PLAYER, 0x00, BASE0), set(m, PLAYER, 0x02, WORK0);
    set(m, OPPONENT, 0x00, BASE1), set(m, OPPONENT, 0x02, WORK1);
}

// ai_random answers from a queue and counts the draws; an empty queue
// fails the test.
struct Draws {
    std::deque<uint16_t> next;
    int made = 0;
    void install(M& m) {
        m.fake(Vga::Rid::ai_random).action = [this] {
            made++;
            if (next.empty()) {
                ADD_FAILURE() << "unexpected draw " << made;
                cpu_regs.AX = 0;
                return;
            }
            cpu_regs.AX = next.front();
            next.pop_front();
        };
    }
};

}  // namespace fight_test
