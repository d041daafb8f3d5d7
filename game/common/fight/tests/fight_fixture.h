// Small helpers for the fight modules' tests: the two boxer records, their
// profiles, and a scripted random source.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "machine/cpu.h"

namespace fight_test {

// Program P's two boxer records and their base profiles (102 bytes a side).
template <class P>
struct Boxers {
    static constexpr uint16_t player = P::ds::player_boxer, opponent = P::ds::opponent_boxer;
    static constexpr uint16_t base0 = P::ds::profiles, base1 = uint16_t(P::ds::profiles + 102);
};
constexpr uint16_t WORK0 = 0x7000, WORK1 = 0x7100;  // working profiles (test's own place)

inline uint16_t q14(int64_t a, int64_t b) { return uint16_t((int64_t(int16_t(a)) * int16_t(b) + 0x2000) >> 14); }

inline void set(RoutineMachine& m, uint16_t record, uint16_t field, uint16_t v) { m.set_ds_word(uint16_t(record + field), v); }
inline uint16_t get(const RoutineMachine& m, uint16_t record, uint16_t field) { return m.ds_word(uint16_t(record + field)); }

// geo_fixmul watched: logged with its two words, answering the rounded
// product in AX and DX. A watching hook sends the in-line products out
// through the table, so the log places each of them among the calls.
// With `charge` (made before the run), `at` takes for each product the
// number of blocks ended before it, so that the block before the call is
// charge->charges()[at[k] - 1] and the one after it charges()[at[k]].
template <class P>
Fake& watch_products(GameMachine<P>& m, CallLog& log, const EntryCharge* charge = nullptr,
                     std::vector<size_t>* at = nullptr) {
    return watch(m, log, P::Rid::geo_fixmul, "ww", [charge, at] {
        const uint16_t a = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        const uint16_t b = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        cpu_regs.AX = cpu_regs.DX = q14(a, b);
        if (charge && at) at->push_back(charge->charges().size());
    });
}

// The blocks just before and just after each product that `at` marked.
inline std::vector<std::pair<uint64_t, uint64_t>> around_products(const EntryCharge& charge,
                                                                  const std::vector<size_t>& at) {
    const std::vector<uint64_t> c = charge.charges();
    std::vector<std::pair<uint64_t, uint64_t>> v;
    for (size_t k : at) v.push_back({k ? c[k - 1] : 0, k < c.size() ? c[k] : 0});
    return v;
}

// Marks each call of `id` with the count of blocks charged before it; with
// blocks_before, the block that ended just before each call (the one that
// charges its pushes, PUSH CS where it is the game's, and CALL).
template <class P>
Fake& watch_marked(GameMachine<P>& m, CallLog& log, typename P::Rid id, const char* args, const EntryCharge& charge,
                   std::vector<size_t>& at, std::function<void()> then = {}) {
    return watch(m, log, id, args, [&charge, &at, then] {
        at.push_back(charge.charges().size());
        if (then) then();
    });
}
inline std::vector<uint64_t> blocks_before(const EntryCharge& charge, const std::vector<size_t>& at) {
    const std::vector<uint64_t> c = charge.charges();
    std::vector<uint64_t> v;
    for (size_t k : at) v.push_back(k ? c[k - 1] : 0);
    return v;
}

// Both records point at their profiles.
template <class P>
void link_profiles(GameMachine<P>& m) {
    using B = Boxers<P>;
    set(m, B::player, 0x00, B::base0), set(m, B::player, 0x02, WORK0);
    set(m, B::opponent, 0x00, B::base1), set(m, B::opponent, 0x02, WORK1);
}

// ai_random answers from a queue and counts the draws; an empty queue
// fails the test.
struct Draws {
    std::deque<uint16_t> next;
    int made = 0;
    template <class P>
    void install(GameMachine<P>& m) {
        m.fake(P::Rid::ai_random).action = [this] {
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

// The lowest SP any block of the calls made while it lives runs at: a
// frame's locals show there even where nothing is called beneath them, as
// an instruction trace sees them.
struct LowestSp {
    static inline uint16_t seen = 0xFFFF;
    LowestSp() {
        seen = 0xFFFF;
        cpu_insn_hook = [](uint16_t) {
            if (cpu_regs.SP < seen) seen = cpu_regs.SP;
        };
    }
};

}  // namespace fight_test
