// The menus' input and timing helpers: the bounded random number over the
// run-time generator, the start-up stirring against the retrace bit, the
// menu keys, the folded control word, the fire test and the wait for fire.
#include <gtest/gtest.h>

#include <algorithm>

#include <deque>
#include <numeric>
#include <string>
#include <vector>

#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/write_watch.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(UiInput, Vga, Ega, Cga, Tandy);

template <class P>
uint16_t call_ax(GameMachine<P>& m, typename P::Rid id, std::initializer_list<FixtureArg> args = {}) {
    CallResult r = m.call(id, args);
    EXPECT_TRUE(r.returned);
    return r.regs.AX;
}

TYPED_TEST(UiInput, RandomBelowRoundsOverTheRunTimeGenerator) {
    using P = TypeParam;
    GameMachine<P> m;
    uint32_t seed = 12345;
    m.set_ds_dword(P::ds::rand_seed, seed);
    std::vector<int> counts(101, 0);
    for (int i = 0; i < 4000; i++) {
        seed = seed * 214013u + 2531011u;
        uint16_t r = uint16_t(((seed >> 16) & 0x7FFF) >> 1);
        uint16_t want = uint16_t((uint32_t(r) * 100 + 0x2000) >> 14);
        uint16_t got = call_ax(m, P::Rid::ui_random_below, {uint16_t(100)});
        ASSERT_EQ(got, want) << i;
        counts[got]++;
    }
    EXPECT_EQ(m.ds_dword(P::ds::rand_seed), seed);  // one step per call
    EXPECT_GT(counts[0], 0);
    EXPECT_LT(counts[0], counts[50]);
    EXPECT_LT(counts[100], counts[50]);
    EXPECT_EQ(call_ax(m, P::Rid::ui_random_below, {uint16_t(0)}), 0u);
}

// The product is asked for as (r, n): the halved random number is pushed last, at
// SS:SP+4 when the product is entered, the bound above it.
TYPED_TEST(UiInput, RandomBelowPassesTheHalvedNumberFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::rtl_rand).action = [] { cpu_regs.AX = 0x1235; };
    Fake& f = m.fake(P::Rid::geo_fixmul);
    f.action = [] { cpu_regs.AX = 0x55; };
    EXPECT_EQ(call_ax(m, P::Rid::ui_random_below, {uint16_t(100)}), 0x55u);
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0].args[0], 0x091Au);
    EXPECT_EQ(f.calls[0].args[1], 100u);
}

// The stirring: the retrace bit from a script, the random calls counted.
template <class P>
struct Stir {
    GameMachine<P> m;
    std::deque<uint16_t> status;  // then 0 for ever
    uint32_t randoms = 0;
    Stir() {
        m.budget = 400'000'000;
        m.fake(P::Rid::sys_read_input_status).action = [this] {
            cpu_regs.AX = status.empty() ? 0 : status.front();
            if (!status.empty()) status.pop_front();
        };
        Fake& r = m.fake(P::Rid::ui_random_below);
        r.action = [this, &r] {
            EXPECT_EQ(r.calls.back().args[0], 100u);
            r.calls.clear();
            randoms++;
            cpu_regs.AX = 77;  // a draw
        };
    }
    // s0, then `same` reads equal to it, then a different one.
    void equal_reads(uint32_t same) {
        status.push_back(8);
        for (uint32_t i = 0; i < same; i++) status.push_back(8);
        status.push_back(0);
    }
};

TYPED_TEST(UiInput, CalibrationStirsByTheRetraceCount) {
    using P = TypeParam;
    struct Case {
        uint32_t same;
        uint8_t odd_byte;
        uint32_t want;
    };
    const Case cases[] = {
        {0, 0x33, 255},              // changes at the first comparison
        {37, 0x33, 37 + 255},
        {1024, 0x05, 5 + 255},       // exactly 1024: the byte takes its place
        {1024, 0xFE, 65534 + 255},   // sign-extended, then counted unsigned
        {20000, 0x33, 12000 + 255},  // never changes within the limit
    };
    for (const Case& c : cases) {
        Stir<P> s;
        s.m.poke(P::dgroup, P::ds::calibrate_odd_count, {c.odd_byte});
        s.equal_reads(c.same);
        cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
        CallResult r = s.m.call(P::Rid::calibrate_timing);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(s.randoms, c.want) << c.same << " " << int(c.odd_byte);
        EXPECT_EQ(r.regs.AX, 0) << "AX = 0 on return";
        // Its two words: the first status read and the count, run down to FFFFh.
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
        EXPECT_EQ(s.m.word(r.regs.SS, uint16_t(bp - 2)), 8) << c.same;
        EXPECT_EQ(s.m.word(r.regs.SS, uint16_t(bp - 4)), 0xFFFF) << c.same;
    }
}

// Between the two stirs only the count's high byte is cleared: its low
// byte, FFh from the first stir, is not written until the second stir's
// first DEC finds the count at 00FFh.
TYPED_TEST(UiInput, CalibrationClearsOnlyTheCountsHighByte) {
    using P = TypeParam;
    Stir<P> s;
    s.equal_reads(0);
    const uint32_t count = RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4 - 2 - 4));
    CallResult r;
    const std::vector<uint16_t> seen = words_seen_at_writes(count, count, [&] { r = s.m.call(P::Rid::calibrate_timing); });
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), uint16_t(0xFFFF)), 0) << "a write of the low byte over FFFFh";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), uint16_t(0x00FF)), 1) << "the second stir's first DEC";
}

// The first status and the count live in the frame and are read there:
// the status at each pass's compare (f), the count at the limit's compare
// and the INC, at the 1024 test, and at each stir pass's load and DEC (c).
TYPED_TEST(UiInput, CalibrationReadsItsTwoFrameWordsAtEachStep) {
    using P = TypeParam;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    struct Case {
        uint32_t same;
        uint8_t odd_byte;
        uint32_t passes, stirred;  // passes the count's loop goes on; the first stir's calls
        bool limit;                // the limit ends the loop
    };
    const Case cases[] = {
        {1, 0x33, 1, 1, false},
        {1024, 0x02, 1024, 2, false},
        {20000, 0x33, 12000, 12000, true},
    };
    for (const Case& c : cases) {
        Stir<P> s;
        s.m.poke(P::dgroup, P::ds::calibrate_odd_count, {c.odd_byte});
        s.equal_reads(c.same);
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(s.m.call(P::Rid::calibrate_timing).returned);
            seen = read_letters(log.all(), cpu_linear(cpu_regs.SS, bp), {{-2, 'f'}, {-4, 'c'}});
        }
        std::string want;
        for (uint32_t i = 0; i < c.passes; i++) want += "fcc";
        want += c.limit ? "fc" : "f";
        want += "c";
        for (uint32_t i = 0; i <= c.stirred; i++) want += "cc";
        for (uint32_t i = 0; i <= 255; i++) want += "cc";
        EXPECT_EQ(seen.size(), want.size()) << c.same;
        EXPECT_TRUE(seen == want) << c.same << ": " << seen.substr(0, 64);
    }
}

// The frame and the draw's CALL (PUSH BP, MOV BP,SP, CALL FAR: the 24
// bytes hold nothing else before it); around the product: the draw's shift, both PUSHes and the CALL before it;
// the ADD SP, POP BP and RETF after.
TYPED_TEST(UiInput, RandomBelowChargesTheProductsPushesAndItsExit) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    watch(m, log, P::Rid::rtl_rand, "", [] { cpu_regs.AX = 0x1235; });
    watch(m, log, P::Rid::geo_fixmul, "ww");
    CallStretches stretches(log);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::ui_random_below, {uint16_t(100)}).returned);
    EXPECT_EQ(log.lines, (std::vector<std::string>{routine_name<P>(P::Rid::rtl_rand) + "()", routine_name<P>(P::Rid::geo_fixmul) + "(091A,0064)"}));
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{3, 4, 3}));
}

// Each pass of the stir runs the count's read, decrement and test (3), 100
// pushed as MOV and PUSH and the call (3), ADD SP and the jump back (2):
// eight instructions or more from one draw to the next.
TYPED_TEST(UiInput, EachStirPassIsChargedWhole) {
    using P = TypeParam;
    Stir<P> s;
    s.equal_reads(3);
    std::vector<uint64_t> at;
    Fake& r = s.m.fake(P::Rid::ui_random_below);
    r.action = [&at, &r] {
        r.calls.clear();
        at.push_back(cpu_cycles);
    };
    ASSERT_TRUE(s.m.call(P::Rid::calibrate_timing).returned);
    ASSERT_EQ(at.size(), 3u + 255u);
    for (size_t i = 1; i < at.size(); i++) {
        if (i == 3) continue;  // the second stir's set-up lies between
        EXPECT_GE(at[i] - at[i - 1], 8u) << "pass " << i;
    }
    // The bound moved and pushed, PUSH CS and the near CALL of the routine
    // of the stir's own segment, with the pass's other steps.
    EXPECT_EQ(at[2] - at[1], 9u);
}

TYPED_TEST(UiInput, MenuKeysMatchWholeWords) {
    using P = TypeParam;
    struct Case {
        uint16_t key, want;
    };
    const Case cases[] = {{0x000D, 1}, {0x4800, 1}, {0x4B00, 1}, {0x5000, 1}, {0x4D00, 1}, {0x1C0D, 0},
                          {0x0D0D, 0}, {0x4801, 0}, {0x4700, 0}, {0x0000, 0}, {0x001B, 0}};
    GameMachine<P> m;
    for (const Case& c : cases) EXPECT_EQ(call_ax(m, P::Rid::ui_is_menu_key, {c.key}), c.want) << c.key;
}

// Each of the five compares is CMP [BP+6],key: the key word is read once a
// compare, up to the one that matches.
TYPED_TEST(UiInput, MenuKeysCompareTheArgumentWordInEachTest) {
    using P = TypeParam;
    struct Case {
        uint16_t key;
        size_t reads;
    };
    const Case cases[] = {{0x000D, 1}, {0x4B00, 3}, {0x4D00, 5}, {0x001B, 5}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        const uint32_t arg = RoutineMachine::lin(P::dgroup, RoutineMachine::STACK_TOP - 2);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ui_is_menu_key, {c.key}).returned);
        EXPECT_EQ(log.within(arg, arg + 2).size(), c.reads) << c.key;
    }
}

// The poll's word is stored at [BP-2] and loaded from there twice, once
// for each half.
TYPED_TEST(UiInput, ControlWordLoadsTheKeptWordForEachHalf) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::input_joystick_poll).action = [] { cpu_regs.AX = 0x2804; };
    const uint32_t kept = RoutineMachine::lin(P::dgroup, RoutineMachine::STACK_TOP - 4 - 2 - 2);  // the far return, BP
    ReadLog log;
    EXPECT_EQ(call_ax(m, P::Rid::ui_read_joystick_axis), 0x2Cu);
    EXPECT_EQ(log.within(kept, kept + 2).size(), 2u);
}

// The fold leaves its registers as its steps do: CL the shift count 8, DX
// the high half shifted right as a signed word, AX their OR.
TYPED_TEST(UiInput, ControlWordReturnsWithTheShiftsRegisters) {
    using P = TypeParam;
    for (const uint16_t w : {uint16_t(0x2804), uint16_t(0x8104)}) {
        GameMachine<P> m;
        m.fake(P::Rid::input_joystick_poll).action = [w] { cpu_regs.AX = w; };
        cpu_regs.CX = 0x1234, cpu_regs.DX = 0x5678;
        const CallResult r = m.call(P::Rid::ui_read_joystick_axis);
        ASSERT_TRUE(r.returned);
        const auto high = uint16_t(int16_t(w) >> 8);
        EXPECT_EQ(r.regs.CX, 0x1208) << w;
        EXPECT_EQ(r.regs.DX, high) << w;
        EXPECT_EQ(r.regs.AX, uint16_t((w & 0xFF) | high)) << w;
    }
}

TYPED_TEST(UiInput, ControlWordFoldsBothSetsAndIsKept) {
    using P = TypeParam;
    const uint16_t cases[][2] = {{0x0000, 0x00}, {0x0012, 0x12}, {0x1400, 0x14}, {0x2804, 0x2C}, {0x3F3F, 0x3F},
                                 {0x0805, 0x0D}};
    GameMachine<P> m;
    uint16_t w = 0;
    m.fake(P::Rid::input_joystick_poll).action = [&w] { cpu_regs.AX = w; };
    for (const auto& c : cases) {
        w = c[0];
        m.set_ds_word(P::ds::ui_control_word, 0xBEEF);
        EXPECT_EQ(call_ax(m, P::Rid::ui_read_joystick_axis), c[1]) << w;
        EXPECT_EQ(m.ds_word(P::ds::ui_control_word), c[1]) << w;
    }
}

// The mouse's left button is loaded and masked before it is ORed into the
// frame's word (MOV AX,[buttons]; AND AX,1; OR [BP-2],AX).
TYPED_TEST(UiInput, FirePressedLoadsTheMouseButtonsBeforeItsWord) {
    using P = TypeParam;
    const uint16_t f = uint16_t(RoutineMachine::STACK_TOP - 4 - 2 - 2);
    GameMachine<P> m;
    m.set_ds_word(P::ds::mouse_present, 1);
    for (auto id : {P::Rid::input_joystick_buttons, P::Rid::input_call_poll_hook, P::Rid::mouse_read}) m.fake(id);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::ui_fire_pressed).returned);
    const std::string seen = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{P::ds::mouse_buttons, 'b'}, {f, 'f'}});
    EXPECT_EQ(seen.substr(0, 2), "bf") << seen;
}

TYPED_TEST(UiInput, FireMergesButtonsMouseAndPollHook) {
    using P = TypeParam;
    struct Case {
        uint16_t buttons, present, mouse, hook, want;
        bool reads_mouse;
    };
    const Case cases[] = {
        {0x0000, 1, 0x0003, 0x0000, 0x0001, true},   // the left button only
        {0x0000, 2, 0x0001, 0x0000, 0x0000, false},  // present must be exactly 1
        {0x1000, 0, 0x0001, 0x0000, 0x1000, false},
        {0x0010, 1, 0x0000, 0x1C0D, 0x1C1D, true},   // a waiting key counts too
    };
    // The word is one local at [BP-2], built up there; SI is not saved.
    const uint16_t f = uint16_t(RoutineMachine::STACK_TOP - 4 - 2 - 2);
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::mouse_present, c.present);
        m.set_ds_word(P::ds::mouse_buttons, c.mouse);
        m.fake(P::Rid::input_joystick_buttons).action = [&c] { cpu_regs.AX = c.buttons; };
        uint16_t before_hook = 0;
        m.fake(P::Rid::input_call_poll_hook).action = [&] { before_hook = cpu_read_word(cpu_regs.SS, f), cpu_regs.AX = c.hook; };
        Fake& read = m.fake(P::Rid::mouse_read);
        cpu_regs.SI = 0x5151;
        EXPECT_EQ(call_ax(m, P::Rid::ui_fire_pressed), c.want);
        EXPECT_EQ(read.count(), c.reads_mouse ? 1u : 0u);
        EXPECT_EQ(before_hook, c.want & ~c.hook) << "the buttons and the mouse, before the hook";
        EXPECT_EQ(m.word(cpu_regs.SS, f), c.want);
    }
}

TYPED_TEST(UiInput, WaitEndsOnFireOrDeadlineTestedFirst) {
    using P = TypeParam;
    struct Case {
        int passes_before_deadline;  // deadline passes at this test
        int fire_at;                 // fire appears at this fire test, -1 never
        uint16_t want;
        size_t fire_tests;
    };
    const Case cases[] = {{0, 0, 0, 0}, {3, -1, 0, 3}, {5, 0, 0x20, 1}, {5, 2, 0x20, 3}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        int deadline_tests = 0, fire_tests = 0;
        Fake& set = m.fake(P::Rid::timer_set_deadline);
        m.fake(P::Rid::timer_deadline_passed).action = [&] {
            cpu_regs.AX = deadline_tests++ >= c.passes_before_deadline ? 1 : 0;
        };
        m.fake(P::Rid::ui_fire_pressed).action = [&] { cpu_regs.AX = fire_tests++ == c.fire_at ? 0x20 : 0; };
        EXPECT_EQ(call_ax(m, P::Rid::ui_wait_fire_or_timeout, {uint16_t(0x2345), uint16_t(0x0001)}), c.want);
        EXPECT_EQ(size_t(fire_tests), c.fire_tests);
        ASSERT_EQ(set.count(), 1u);
        EXPECT_EQ(set.arg(0, 0), 0x2345u);
        EXPECT_EQ(set.arg(0, 1), 0x0001u);
    }
}

// The count is pushed from the frame for the deadline, its high word first.
TYPED_TEST(UiInput, TheWaitPushesTheCountsHighWordFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::timer_set_deadline);
    m.fake(P::Rid::timer_deadline_passed).action = [] { cpu_regs.AX = 1; };
    const uint32_t base = RoutineMachine::lin(P::dgroup, 0);
    constexpr int LOW = RoutineMachine::STACK_TOP - 4, HIGH = LOW + 2;
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::ui_wait_fire_or_timeout, {uint16_t(0x2345), uint16_t(0x0001)}).returned);
    EXPECT_EQ(read_letters(log.all(), base, {{LOW, 'l'}, {HIGH, 'h'}}), "hl");
}

// The wait's runs between its calls over its 56 bytes: the set-up with
// the deadline's call, each pass's tests and calls, and both ways out.
TYPED_TEST(UiInput, TheWaitsRunsAndWaysOutAreCharged) {
    using P = TypeParam;
    struct Case {
        int fire_at;                    // fire test that finds fire, -1: the deadline ends it first
        std::vector<uint64_t> charged;  // entry..deadline set, ..passed?, ..fire?, ..return
    };
    const std::vector<Case> cases = {
        {-1, {6, 2, 2 + 3}},
        {0, {6, 2, 2 + 2, 2 + 3}},
        {1, {6, 2, 2 + 2, 2 + 2, 2 + 2, 2 + 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fire_at);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        int fire_tests = 0;
        m.fake(P::Rid::timer_set_deadline);
        m.fake(P::Rid::timer_deadline_passed).action = [&] { cpu_regs.AX = c.fire_at < 0 ? 1 : 0; };
        m.fake(P::Rid::ui_fire_pressed).action = [&] { cpu_regs.AX = fire_tests++ == c.fire_at ? 0x20 : 0; };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ui_wait_fire_or_timeout, {5, 0}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const uint64_t total = std::accumulate(runs.begin(), runs.end(), uint64_t(0));
        EXPECT_EQ(runs, c.charged);
        if (c.fire_at == 0) {
            EXPECT_GE(total * 4, 56u) << "a path through most of the bytes";
        }
    }
}

// The small helpers' runs between their calls, as their bytes hold them:
// the menu keys' 46 (frame, a compare and jump a key, the result and the
// exit), the control word's 36 and the fire test's 50 (each with its word
// at [BP-2], the frame's set-up and MOV SP,BP, POP BP, RETF at the end).
TYPED_TEST(UiInput, TheHelpersRunsAreChargedAsTheirBytesHoldThem) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        uint16_t arg;      // the key; for the fire test the present word
        std::vector<uint64_t> charged;
    };
    const std::vector<Case> cases = {
        {P::Rid::ui_is_menu_key, 0x000D, {2 + 2 + 3}},
        {P::Rid::ui_is_menu_key, 0x4D00, {2 + 10 + 3}},
        {P::Rid::ui_is_menu_key, 0x001B, {2 + 10 + 4}},
        {P::Rid::ui_read_joystick_axis, 0, {4, 11}},
        {P::Rid::ui_fire_pressed, 1, {4, 3 + 1, 3 + 1, 5}},
        {P::Rid::ui_fire_pressed, 0, {4, 3 + 1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(routine_name<P>(c.id) + " " + std::to_string(c.arg));
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.fake(P::Rid::input_joystick_poll).action = [] { cpu_regs.AX = 0x1002; };
        m.fake(P::Rid::input_joystick_buttons);
        m.fake(P::Rid::mouse_read);
        m.fake(P::Rid::input_call_poll_hook);
        m.set_ds_word(P::ds::mouse_present, c.arg);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        CallResult r = c.id == P::Rid::ui_is_menu_key ? m.call(c.id, {c.arg}) : m.call(c.id);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(call_clock::stretches(start), c.charged);
    }
}

// The helpers fill their rooms (24, 46, 36 and 50 bytes), so each call
// returns where their bytes put it: the call pushes that offset and the
// run after it reports there, as do the key test's match and exit and the
// fire test's hook call, where jumps land. Offsets from each entry.
TYPED_TEST(UiInput, TheHelpersReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid id;
        uint16_t arg;  // the bound, the key, or for the fire test the present word
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {Rid::ui_random_below, 100, {0x08, 0x13}, {0, 0x08, 0x13}},
        {Rid::ui_is_menu_key, 0x000D, {}, {0, 0, 0x29}},
        {Rid::ui_is_menu_key, 0x4D00, {}, {0, 0, 0, 0, 0, 0, 0x29}},
        {Rid::ui_is_menu_key, 0x001B, {}, {0, 0, 0, 0, 0, 0, 0, 0x2C}},
        {Rid::ui_read_joystick_axis, 0, {0x0B}, {0, 0x0B}},
        {Rid::ui_fire_pressed, 1, {0x0B, 0x1A, 0x28}, {0, 0x0B, 0, 0x1A, 0x23, 0x28}},
        {Rid::ui_fire_pressed, 0, {0x0B, 0x28}, {0, 0x0B, 0x23, 0x28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(routine_name<P>(c.id) + " " + std::to_string(c.arg));
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.id).off;
        m.set_ds_word(P::ds::mouse_present, c.arg);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (Rid id : {Rid::rtl_rand, Rid::geo_fixmul, Rid::input_joystick_poll, Rid::input_joystick_buttons,
                       Rid::mouse_read, Rid::input_call_poll_hook})
            m.fake(id).action = note;
        BlockStamps blocks;
        const bool takes_arg = c.id == Rid::ui_random_below || c.id == Rid::ui_is_menu_key;
        ASSERT_TRUE((takes_arg ? m.call(c.id, {c.arg}) : m.call(c.id)).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x32);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

// The calibration's runs: the frame with the first read's CALL, both words
// stored, each pass of the count (the CALL, both tests, INC and the jump
// back), the way out of the count by either test, the odd count's byte
// loaded, sign-extended and stored, and the exit after the last stir.
TYPED_TEST(UiInput, CalibrationRunsAreChargedByThePathTaken) {
    using P = TypeParam;
    struct Case {
        uint32_t same, reads;  // equal reads scripted; reads the loop makes
        uint64_t after_count;  // from the last read to the first stir call
    };
    const Case cases[] = {
        {1, 2, 2 + 2 + 3 + 4},            // the status changes
        {1024, 1025, 2 + 2 + 3 + 3 + 4},  // exactly 1024: the byte loaded
        {20000, 12001, 2 + 2 + 2 + 3 + 4},  // the limit ends it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.same);
        const auto before = call_clock::CallClock<P>::table();
        Stir<P> s;
        s.m.poke(P::dgroup, P::ds::calibrate_odd_count, {0x05});
        s.equal_reads(c.same);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(s.m.call(P::Rid::calibrate_timing).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_GT(runs.size(), size_t(c.reads + 2));
        EXPECT_EQ(runs[0], 4u) << "PUSH BP, MOV BP,SP, SUB SP,4, CALL";
        EXPECT_EQ(runs[1], 3u) << "both words stored, the CALL";
        EXPECT_EQ(runs[2], 7u) << "a pass of the count";
        EXPECT_EQ(runs[c.reads], 7u) << "the last pass of the count";
        EXPECT_EQ(runs[c.reads + 1], c.after_count);
        EXPECT_EQ(runs.back(), 2u + 3u + 4u) << "ADD SP, the jump back, the test out, the exit";
    }
}

}  // namespace
