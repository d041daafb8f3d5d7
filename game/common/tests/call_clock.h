// The clock at every call a routine makes to a stand-in: each stand-in the
// fixture has put into the program's table is wrapped so that its call
// stamps cpu_cycles before the stand-in runs. With the clock before the
// routine's call and after its return, the stamps show whether every
// straight stretch (entry to the first call, call to call, the last call to
// the return) charges something. Take the table before the fixture fakes
// anything, make the CallClock after it has.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/stretch_clock.h"
#include "machine/cpu.h"

namespace call_clock {

constexpr int WRAPS = 128;

struct State {
    std::array<RoutineFn, WRAPS> inner{};
    std::array<const char*, WRAPS> name{};
    std::vector<uint64_t> at;
    std::vector<std::string> lines;
};
inline State& state() {
    static State s;
    return s;
}

template <int I>
void wrap() {
    State& s = state();
    s.at.push_back(cpu_cycles);
    s.lines.push_back(s.name[size_t(I)]);
    s.inner[size_t(I)]();
}

template <int... I>
constexpr std::array<RoutineFn, sizeof...(I)> wraps(std::integer_sequence<int, I...>) {
    return {&wrap<I>...};
}

template <class P>
class CallClock {
public:
    using Table = std::array<RoutineFn, P::routine_count>;
    static Table table() {
        Table t;
        for (size_t i = 0; i < t.size(); i++) t[i] = P::fn[i];
        return t;
    }
    // Wraps every entry whose host function differs from `before`: the
    // stand-ins. The machine puts the table back when it goes.
    explicit CallClock(const Table& before) {
        static constexpr auto fns = wraps(std::make_integer_sequence<int, WRAPS>{});
        State& s = state();
        s.at.clear(), s.lines.clear();
        int n = 0;
        for (size_t i = 0; i < before.size(); i++) {
            if (P::fn[i] == before[i] || !P::fn[i]) continue;
            if (n == WRAPS) {
                ADD_FAILURE() << "more than " << WRAPS << " stand-ins";
                break;
            }
            s.inner[size_t(n)] = P::fn[i];
            s.name[size_t(n)] = P::addr[i].name;
            P::fn[i] = fns[size_t(n++)];
        }
    }
    // Called right after the routine has returned, with the clock read
    // before its call.
    void expect_every_stretch_charged(uint64_t start) const {
        stretch_clock::expect_every_stretch_charged(start, state().at, state().lines);
    }
    size_t calls() const { return state().at.size(); }
    // Forgets the stamps, for the next call under the same stand-ins.
    void reset() const { state().at.clear(), state().lines.clear(); }
};

// The clock's moves from the call, read as `start`, to each stand-in's call
// and on to the return.
inline std::vector<uint64_t> stretches(uint64_t start) {
    std::vector<uint64_t> at = state().at, d;
    at.insert(at.begin(), start);
    at.push_back(cpu_cycles);
    for (size_t i = 1; i < at.size(); i++) d.push_back(at[i] - at[i - 1]);
    return d;
}

}  // namespace call_clock
