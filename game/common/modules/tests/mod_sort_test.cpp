// The Shell sort: descending order, the companions moved along, the order
// of ties, signed keys, and against an independent run of the same gaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/saved_si_di.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModSort, Vga, Ega, Cga, Tandy);

constexpr uint16_t KEYS = 0x2000, ITEMS = 0x3000;  // the test's own places

// The sort charges each test, step and exchange it runs. Two keys in
// rising order: the frame (5) with the first gap (MOV, CWD, SUB, SAR and
// the store: 5); the gap's test and i :=
// gap (4); i's test (3) and j := i - gap (3); j's test with the keys'
// compare (11); the exchange with j -= gap and the jump back (23); j's
// test that ends the pass (2); i's INC and jump (2); i's test (3); the gap
// halved and the jump (6); the last gap's test and the way out (7). With
// the keys already in order the compare ends the pass and no exchange runs.
TYPED_TEST(ModSort, ChargesEachTestStepAndExchange) {
    using P = TypeParam;
    struct Case {
        std::vector<int16_t> keys;
        uint64_t cycles;
    };
    const Case cases[] = {
        {{1, 2}, 10 + 4 + 3 + 3 + 11 + 23 + 2 + 2 + 3 + 6 + 7},
        {{2, 1}, 10 + 4 + 3 + 3 + 11 + 2 + 3 + 6 + 7},
        {{}, 10 + 7},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (size_t i = 0; i < c.keys.size(); i++) {
            m.set_ds_word(uint16_t(KEYS + 2 * i), uint16_t(c.keys[i]));
            m.set_ds_word(uint16_t(ITEMS + 2 * i), uint16_t(i));
        }
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::mod_shell_sort, {uint16_t(c.keys.size()), KEYS, ITEMS}).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles) << c.keys.size() << " keys";
    }
}

// The same method written from its description, on host vectors.
void reference(std::vector<int16_t>& k, std::vector<uint16_t>& c) {
    int n = int(k.size());
    for (int gap = n / 2; gap >= 1; gap /= 2)
        for (int i = gap; i < n; i++)
            for (int j = i - gap; j >= 0 && k[size_t(j + gap)] > k[size_t(j)]; j -= gap) {
                std::swap(k[size_t(j)], k[size_t(j + gap)]);
                std::swap(c[size_t(j)], c[size_t(j + gap)]);
            }
}

template <class P>
std::pair<std::vector<int16_t>, std::vector<uint16_t>> sort(const std::vector<int16_t>& keys, int16_t n) {
    GameMachine<P> m;
    for (size_t i = 0; i < keys.size() + 2; i++) {
        m.set_ds_word(uint16_t(KEYS + 2 * i), i < keys.size() ? uint16_t(keys[i]) : 0x5555);
        m.set_ds_word(uint16_t(ITEMS + 2 * i), uint16_t(i));
    }
    CallResult r = m.call(P::Rid::mod_shell_sort, {n, KEYS, ITEMS});
    EXPECT_TRUE(r.returned);
    std::pair<std::vector<int16_t>, std::vector<uint16_t>> out;
    for (size_t i = 0; i < keys.size() + 2; i++) {
        out.first.push_back(int16_t(m.ds_word(uint16_t(KEYS + 2 * i))));
        out.second.push_back(m.ds_word(uint16_t(ITEMS + 2 * i)));
    }
    return out;
}

TYPED_TEST(ModSort, WorkedCases) {
    using P = TypeParam;
    struct Case {
        std::vector<int16_t> keys;
        int16_t n;
        std::vector<int16_t> sorted;
        std::vector<uint16_t> items;
    };
    const Case cases[] = {
        {{7, -3, 7, 12}, 4, {12, 7, 7, -3}, {3, 0, 2, 1}},             // ties: 0 before 2 here
        {{5, 9}, 2, {9, 5}, {1, 0}},                                   // exchanged: second greater
        {{9, 5}, 2, {9, 5}, {0, 1}},                                   // kept
        {{4, 4}, 2, {4, 4}, {0, 1}},                                   // equal keys never exchanged directly
        {{3, 1, 2}, 0, {3, 1, 2}, {0, 1, 2}},                          // n = 0
        {{1, 2}, 1, {1, 2}, {0, 1}},                                   // n = 1
        {{1, 2, 3}, -4, {1, 2, 3}, {0, 1, 2}},                         // negative n
        {{int16_t(0x8000), 0, 0x7FFF}, 3, {0x7FFF, 0, int16_t(0x8000)}, {2, 1, 0}},  // signed compare
        {{1, 2, 3}, 2, {2, 1, 3}, {1, 0, 2}},                          // only n words are touched
    };
    for (const Case& c : cases) {
        auto [keys, items] = sort<P>(c.keys, c.n);
        for (size_t i = 0; i < c.keys.size(); i++) {
            EXPECT_EQ(keys[i], c.sorted[i]) << "n " << c.n << " index " << i;
            EXPECT_EQ(items[i], c.items[i]) << "n " << c.n << " index " << i;
        }
        EXPECT_EQ(uint16_t(keys[c.keys.size()]), 0x5555) << "the word past the keys";
    }
}

TYPED_TEST(ModSort, MatchesTheMethodOnRandomArraysWithTies) {
    using P = TypeParam;
    std::mt19937 rng(23);
    for (int round = 0; round < 40; round++) {
        size_t n = rng() % 40;
        std::vector<int16_t> keys(n);
        for (auto& k : keys) k = int16_t(int(rng() % 9) - 4 + (round % 3 == 0 ? int16_t(rng()) : 0));
        std::vector<int16_t> want = keys;
        std::vector<uint16_t> items(n);
        for (size_t i = 0; i < n; i++) items[i] = uint16_t(i);
        reference(want, items);
        auto [got_keys, got_items] = sort<P>(keys, int16_t(n));
        for (size_t i = 0; i < n; i++) {
            EXPECT_EQ(got_keys[i], want[i]) << "round " << round << " index " << i;
            EXPECT_EQ(got_items[i], items[i]) << "round " << round << " index " << i;
            if (i > 0) {
                EXPECT_GE(got_keys[i - 1], got_keys[i]);
            }
        }
    }
}

// The frame: the exchange's temporary, gap, i and j from [BP-2] down, then
// DI and SI saved. Keys 3, 1, 2 with companions 10, 11, 12: one exchange
// (i = 2, j = 1), whose temporary is last the companion 11; the walk ends
// with j = 0, i = 3 and gap 0.
TYPED_TEST(ModSort, LocalsAndSavedRegistersLieInTheFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t keys[] = {3, 1, 2}, items[] = {10, 11, 12};
    for (uint16_t i = 0; i < 3; i++) m.set_ds_word(uint16_t(KEYS + 2 * i), keys[i]), m.set_ds_word(uint16_t(ITEMS + 2 * i), items[i]);
    mark_si_di();
    CallResult r = m.call(P::Rid::mod_shell_sort, {uint16_t(3), KEYS, ITEMS});
    ASSERT_TRUE(r.returned);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 6 - 4 - 2);  // three words, the far return, BP
    EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 2)), 11) << "the temporary";
    EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 4)), 0) << "gap";
    EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 6)), 3) << "i";
    EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 8)), 0) << "j";
    expect_si_di_kept(r, uint16_t(bp - 12), uint16_t(bp - 10));
    EXPECT_EQ(m.ds_word(KEYS + 2), 2);
    EXPECT_EQ(m.ds_word(ITEMS + 2), 12);
}

// Every step loads its words from the frame: n for the first gap; the gap
// at its test and for i; i and n at i's test, i and the gap for j; j at its
// test; the keys' pointer, j, the gap and j again for the compare's
// offsets, and again for an exchange's, each array's pointer and the
// temporary read back; j and then the gap for j's step; i's INC; the gap's
// halving. Two keys 1, 5: one exchange. Letters: n K M the arguments; t g
// i j the frame's temporary, gap, i and j.
TYPED_TEST(ModSort, EachStepLoadsItsWordsFromTheFrame) {
    using P = TypeParam;
    constexpr uint16_t KEYS = 0x2000, ITEMS = 0x2100;  // the test's own places
    const uint16_t top = RoutineMachine::STACK_TOP, bp = uint16_t(top - 2 * 3 - 4 - 2);
    GameMachine<P> m;
    m.set_ds_word(KEYS, 1), m.set_ds_word(KEYS + 2, 5);
    m.set_ds_word(ITEMS, 10), m.set_ds_word(ITEMS + 2, 50);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::mod_shell_sort, {uint16_t(2), KEYS, ITEMS}).returned);
    const int b = int(bp) - int(top);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(cpu_regs.SS, top),
                           {{-6, 'n'}, {-4, 'K'}, {-2, 'M'}, {b - 2, 't'}, {b - 4, 'g'}, {b - 6, 'i'}, {b - 8, 'j'}}),
              "n" "gg" "in" "ig" "j" "Kjgj" "jgj" "Kt" "Mt" "jg" "j" "i" "in" "g" "g");
    EXPECT_EQ(m.ds_word(KEYS), 5);
    EXPECT_EQ(m.ds_word(ITEMS), 50);
}

}  // namespace
