// Block allocation, release, keeping, size changes, moving down and the
// surface release: the placement cases one by one, the error stops, and a
// long random run against a model of every live block's contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/call_stretches.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t NAME_TEXT = 0x0600;  // the test's own place

JABWELL_PROGRAMS(MemBlocks, Vga, Ega, Tandy, Cga);

// The descriptor table at DS:7E40: bottom sentinel, `slots - 2` slots, top
// sentinel; the arena from START up to END, clear of DGROUP and its stack.
// Names at DS:0600 are the test's own place too.
constexpr uint16_t TABLE = 0x7E40, START = 0x5000, END = 0x6000;  // the test's own place
uint16_t slot(int i) { return uint16_t(TABLE + 18 * i); }

struct Desc {
    std::string name;
    uint16_t size, seg, kind;
};

template <class P>
Desc desc(const GameMachine<P>& m, uint16_t at) {
    std::string name;
    for (int i = 0; i < 12 && m.byte(P::dgroup, uint16_t(at + i)); i++) name += char(m.byte(P::dgroup, uint16_t(at + i)));
    return {name, m.ds_word(uint16_t(at + 12)), m.ds_word(uint16_t(at + 14)), m.ds_word(uint16_t(at + 16))};
}
void put_desc(RoutineMachine& m, uint16_t at, uint16_t size, uint16_t seg, uint16_t kind) {
    m.set_ds_word(uint16_t(at + 12), size);
    m.set_ds_word(uint16_t(at + 14), seg);
    m.set_ds_word(uint16_t(at + 16), kind);
}

template <class P>
void setup(GameMachine<P>& m, int slots) {
    m.set_ds_word(P::ds::mem_table_first, slot(0));
    m.set_ds_word(P::ds::mem_last_working, slot(0));
    m.set_ds_word(P::ds::mem_cache_first, slot(slots - 1));
    m.set_ds_word(P::ds::mem_table_last, slot(slots - 1));
    put_desc(m, slot(0), 0, START, 2);
    for (int i = 1; i < slots - 1; i++) put_desc(m, slot(i), 0x77, 0x1234, 0);
    put_desc(m, slot(slots - 1), 0, END, 1);
    m.set_ds_word(P::ds::mem_arena_end, END);
    m.set_ds_word(P::ds::mem_arena_start, START);
    m.set_ds_word(P::ds::mem_high_water, 0);
}

// The game's stop stands in: its message and first three arguments, then the program's end.
struct Stop {
    bool hit = false;
    uint16_t msg = 0, a[3] = {};
    uint16_t back = 0;  // the return offset the call pushed
};
Stop stop;
template <class P>
void fake_fatal(GameMachine<P>& m) {
    stop = {};
    m.fake(P::Rid::sys_fatal_error).action = [] {
        stop.hit = true;
        stop.back = cpu_read_word(cpu_regs.SS, cpu_regs.SP);
        stop.msg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        for (int i = 0; i < 3; i++) stop.a[i] = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6 + 2 * i));
        cpu_exit_program(3);
    };
}

// Names at DS:0500 on, the test's own place.
template <class P>
uint16_t name_at(GameMachine<P>& m, const std::string& name) {
    static uint16_t next = 0x0500;
    uint16_t at = next;
    next = uint16_t(next + 32 > 0x0F00 ? 0x0500 : next + 32);
    m.poke_text(P::dgroup, at, name.c_str());
    return at;
}

template <class P>
uint16_t alloc(GameMachine<P>& m, const std::string& name, uint16_t paras) {
    CallResult r = m.call(P::Rid::mem_alloc, {name_at(m, name), paras});
    EXPECT_TRUE(r.returned) << name;
    EXPECT_EQ(r.regs.AX, 0);
    return r.regs.DX;
}
template <class P>
CallResult on_block(GameMachine<P>& m, typename P::Rid id, uint16_t seg) { return m.call(id, {0x1111, seg}); }

void fill(uint16_t seg, uint16_t paras, uint8_t v) {
    for (uint32_t i = 0; i < uint32_t(paras) * 16; i++) cpu_memory[RoutineMachine::lin(seg, 0) + i] = uint8_t(v + i);
}
bool holds(uint16_t seg, uint16_t paras, uint8_t v) {
    for (uint32_t i = 0; i < uint32_t(paras) * 16; i++)
        if (cpu_memory[RoutineMachine::lin(seg, 0) + i] != uint8_t(v + i)) return false;
    return true;
}

TYPED_TEST(MemBlocks, AllocPlacesBlocksUpwardAndNamesThemByTheirNamePart) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    setup(m, 6);
    m.poke(P::dgroup, NAME_TEXT, {'C', ':', '\\', 'D', 'I', 'R', '\\', 'F', 'I', 'L', 'E', '.', 'P', 'I', 'C', 0, 'x', 'y', 'z', 'w'});
    CallResult r = m.call(P::Rid::mem_alloc, {NAME_TEXT, 0x20});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.regs.DX, START);
    EXPECT_EQ(r.regs.AX, 0);
    for (int i = 0; i < 12; i++) EXPECT_EQ(m.byte(P::dgroup, uint16_t(slot(1) + i)), m.byte(P::dgroup, uint16_t(NAME_TEXT + 7 + i))) << i;
    EXPECT_EQ(desc(m, slot(1)).name, "FILE.PIC");
    EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(1));
    EXPECT_EQ(m.ds_word(P::ds::mem_high_water), START + 0x20);
    // The copy loop is an entry of its own: its identity is reported at each of the 12 bytes.
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), Here<P>::id_of(P::Rid::mem_alloc_loop_entry)), 12);

    EXPECT_EQ(alloc(m, "B", 0), START + 0x20);
    EXPECT_EQ(alloc(m, "C", 5), START + 0x20) << "a zero-size block's segment is the next block's";
    // The search by segment finds the newer of the two.
    EXPECT_EQ(on_block(m, P::Rid::mem_block_size, START + 0x20).regs.AX, 5);
    EXPECT_EQ(m.ds_word(P::ds::mem_high_water), START + 0x25);
}

// Jumped into as mem_alloc's code would be there: its frame (BP, SI, DI)
// on the stack, nine name bytes copied, the registers of the copy loop.
template <class P>
void jump_into_copy_loop() {
    Routine::push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    Routine::push(0xAAAA);
    Routine::push(0xBBBB);
    cpu_regs.SI = NAME_TEXT, cpu_regs.DI = slot(1), cpu_regs.BX = 9, cpu_regs.CX = 4, cpu_regs.DX = START;
    P::fn[size_t(P::Rid::mem_alloc_loop_entry)]();
}

TYPED_TEST(MemBlocks, AllocLoopEntryRunsTheRestOfTheCopyOnTheCallersRegisters) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    setup(m, 6);
    m.poke_text(P::dgroup, NAME_TEXT, "ABCDEFGHIJKL");
    m.set_ds_word(P::ds::mem_last_working, slot(1));
    CallResult r = m.run(jump_into_copy_loop<P>, RoutineKind::FAR, {NAME_TEXT, 0x10});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.regs.SI, 0xAAAA);
    EXPECT_EQ(r.regs.DI, 0xBBBB);
    EXPECT_EQ(r.regs.DX, START);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cpu_memory[RoutineMachine::lin(P::dgroup, uint16_t(slot(1) + 9))]), 3), "JKL");
    EXPECT_EQ(desc(m, slot(1)).kind, 2);
    EXPECT_EQ(desc(m, slot(1)).size, 0x10);
    EXPECT_EQ(m.ds_word(P::ds::mem_high_water), START + 0x10);
    // Its own identity once, on entry, though its loop comes back there
    // for each of the three bytes left.
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), Here<P>::id_of(P::Rid::mem_alloc_loop_entry)), 1);
}

// The end of an allocation, from the last kept copy's test on, is one run:
// AX = 0, POP DI, POP SI, POP BP and RETF; from either entry.
TYPED_TEST(MemBlocks, AllocsEndChargesTheResultAndItsPops) {
    using P = TypeParam;
    using M = GameMachine<P>;
    for (bool loop_entry : {false, true}) {
        SCOPED_TRACE(loop_entry);
        M m;
        fake_fatal(m);
        setup(m, 6);
        m.poke_text(P::dgroup, NAME_TEXT, "ABCDEFGHIJKL");
        if (loop_entry) m.set_ds_word(P::ds::mem_last_working, slot(1));
        std::vector<uint64_t> charges;
        CallResult r;
        {
            EntryCharge charge;
            r = loop_entry ? m.run(jump_into_copy_loop<P>, RoutineKind::FAR, {NAME_TEXT, 0x10})
                           : m.call(P::Rid::mem_alloc, {NAME_TEXT, 0x10});
            charges = charge.charges();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_FALSE(stop.hit);
        ASSERT_FALSE(charges.empty());
        EXPECT_EQ(charges.back(), 5u);
    }
}

// The block routines build PUSH BP, MOV BP,SP (SUB SP,4 where they keep
// two locals), PUSH SI, PUSH DI, and leave through POP DI, POP SI (MOV
// SP,BP), POP BP, RETF on each way out.
TYPED_TEST(MemBlocks, EachBlockRoutineChargesItsFrameAndItsWayOut) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        typename P::Rid id;
        uint64_t in, out;
    };
    const Case cases[] = {
        {P::Rid::mem_free, 4, 4},          {P::Rid::mem_block_size, 4, 4},         {P::Rid::mem_shrink, 4, 4},
        {P::Rid::mem_release_keep, 4, 4},  {P::Rid::mem_release_keep_newest, 5, 5}, {P::Rid::mem_move_down, 4, 4},
        {P::Rid::mem_prepare_load, 4, 4},
    };
    for (const Case& c : cases) {
        M m;
        fake_fatal(m);
        setup(m, 6);
        uint16_t a = alloc(m, "A", 0x10);
        std::vector<uint64_t> charges;
        CallResult r;
        {
            EntryCharge charge;
            r = c.id == P::Rid::mem_prepare_load ? m.call(c.id, {name_at(m, "NONE")}) : m.call(c.id, {0x1111, a, 0x08});
            charges = charge.charges();
        }
        const char* name = P::addr[size_t(c.id)].name;
        ASSERT_TRUE(r.returned) << name;
        ASSERT_GE(charges.size(), 2u) << name;
        EXPECT_EQ(charges.front(), c.in) << name;
        EXPECT_EQ(charges.back(), c.out) << name;
    }
}

TYPED_TEST(MemBlocks, AllocTakesTheLowestKeptSlotOrStops) {
    using P = TypeParam;
    using M = GameMachine<P>;
    {   // The table full, nothing kept.
        M m;
        fake_fatal(m);
        setup(m, 4);
        alloc(m, "A", 1);
        alloc(m, "B", 1);
        uint16_t n = name_at(m, "C.X");
        CallResult r = m.call(P::Rid::mem_alloc, {n, 1});
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(stop.msg, P::ds::msg_no_descriptor);
        EXPECT_EQ(stop.a[0], n);
    }
    {   // The table full with a copy kept: its slot becomes the new block's.
        M m;
        fake_fatal(m);
        setup(m, 4);
        uint16_t a = alloc(m, "A", 1);
        EXPECT_EQ(on_block(m, P::Rid::mem_release_keep, a).regs.DX, END - 1);
        EXPECT_EQ(m.ds_word(P::ds::mem_cache_first), slot(2));
        EXPECT_EQ(alloc(m, "B", 2), START);
        // No spare slot: the kept copy's slot becomes C's and the copy is dropped.
        EXPECT_EQ(alloc(m, "C", 3), START + 2);
        EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(2));
        EXPECT_EQ(m.ds_word(P::ds::mem_cache_first), slot(3));
        EXPECT_EQ(desc(m, slot(2)).name, "C");
        EXPECT_EQ(desc(m, slot(2)).kind, 2);
    }
}

// The block before each call of the manager's stops and copies holds its
// pushes (a message by MOV and PUSH) and the CALL (the copy, the manager's
// own segment's, PUSH CS and a near CALL).
TYPED_TEST(MemBlocks, TheBlockBeforeEachStopHoldsItsPushesAndCall) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        const char* what;
        typename P::Rid callee;
        uint64_t block;
    };
    const Case cases[] = {{"no descriptor", P::Rid::sys_fatal_error, 4}, {"no room", P::Rid::sys_fatal_error, 6},
                          {"grow not last", P::Rid::sys_fatal_error, 3}, {"grow no room", P::Rid::sys_fatal_error, 4},
                          {"a kept copy taken back", P::Rid::mem_copy_paragraphs, 5}};
    for (const Case& c : cases) {
        M m;
        setup(m, 4);
        uint64_t last = 0;
        std::unique_ptr<EntryCharge> charge;
        m.fake(c.callee).action = [&] {
            last = charge->charges().empty() ? 0 : charge->charges().back();
            cpu_exit_program(3);
        };
        const std::string what = c.what;
        uint16_t a = 0;
        if (what == "no descriptor") alloc(m, "A", 1), alloc(m, "B", 1);
        if (what.rfind("grow", 0) == 0) a = alloc(m, "A", 1), alloc(m, "B", 1);
        if (what == "a kept copy taken back") on_block(m, P::Rid::mem_release_keep, alloc(m, "A", 1));
        charge = std::make_unique<EntryCharge>();
        CallResult r = what == "no descriptor" ? m.call(P::Rid::mem_alloc, {name_at(m, "C"), 1})
                       : what == "no room"     ? m.call(P::Rid::mem_alloc, {name_at(m, "C"), uint16_t(END - START + 1)})
                       : what == "grow not last"
                           ? m.call(P::Rid::mem_shrink, {0, a, 2})
                       : what == "grow no room" ? m.call(P::Rid::mem_shrink, {0, uint16_t(a + 1), uint16_t(END - a)})
                                                : m.call(P::Rid::mem_prepare_load, {name_at(m, "A")});
        EXPECT_TRUE(r.exited) << c.what;
        EXPECT_EQ(last, c.block) << c.what;
    }
}

TYPED_TEST(MemBlocks, AllocDropsKeptCopiesOnlyWhenItPassesThem) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    setup(m, 10);
    uint16_t a = alloc(m, "A", 0x100);
    uint16_t b = alloc(m, "B", 0x100);
    alloc(m, "C", 0x10);
    on_block(m, P::Rid::mem_release_keep, a);  // kept at END-100h
    on_block(m, P::Rid::mem_release_keep, b);  // kept at END-200h: the lowest
    EXPECT_EQ(desc(m, m.ds_word(P::ds::mem_cache_first)).seg, END - 0x200);
    // Ending exactly on the lowest kept block fits without a drop.
    uint16_t free_paras = uint16_t(END - 0x200 - (START + 0x210));
    alloc(m, "D", free_paras);
    EXPECT_EQ(desc(m, m.ds_word(P::ds::mem_cache_first)).name, "B");
    // One more paragraph drops B (the lowest), not A.
    alloc(m, "E", 1);
    EXPECT_EQ(desc(m, m.ds_word(P::ds::mem_cache_first)).name, "A");
    EXPECT_EQ(desc(m, slot(7)).kind, 0) << "the dropped copy's descriptor is freed";
    // A request that cannot fit even with everything dropped stops; the
    // high-water mark already holds its end.
    uint16_t n = name_at(m, "F");
    CallResult r = m.call(P::Rid::mem_alloc, {n, 0x200});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(stop.msg, P::ds::msg_no_room);
    uint16_t end = uint16_t(END - 0x200 + 1 + 0x200);
    EXPECT_EQ(stop.a[0], n);
    EXPECT_EQ(stop.a[1], 0x200);
    EXPECT_EQ(stop.a[2], end);
    EXPECT_EQ(m.ds_word(P::ds::mem_high_water), end);
    EXPECT_EQ(m.ds_word(P::ds::mem_cache_first), m.ds_word(P::ds::mem_table_last)) << "every kept copy dropped before the stop";
}

TYPED_TEST(MemBlocks, PrepareLoadMatchesTheNamePartExactly) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        const char* asked;
        bool found;
    };
    const Case cases[] = {{"FILE.PIC", true}, {"A:FILE.PIC", true}, {"FILE", true}, {"X\\FILE", true},
                          {"FILE.PIX", false}, {"file.pic", false}, {"FIL", false}, {"FILE.PICT", false}};
    for (const Case& c : cases) {
        M m;
        fake_fatal(m);
        setup(m, 6);
        m.poke(P::dgroup, NAME_TEXT, {'C', ':', '\\', 'D', 'I', 'R', '\\', 'F', 'I', 'L', 'E', '.', 'P', 'I', 'C', 0, 'x', 'y', 'z'});
        uint16_t a = m.call(P::Rid::mem_alloc, {NAME_TEXT, 0x10}).regs.DX;
        fill(a, 0x10, 0x40);
        uint16_t kept = on_block(m, P::Rid::mem_release_keep, a).regs.DX;
        ASSERT_EQ(kept, END - 0x10);
        CallResult r = m.call(P::Rid::mem_prepare_load, {name_at(m, c.asked)});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0) << c.asked;
        EXPECT_EQ(r.regs.DX, c.found ? START : 0) << c.asked;
        if (c.found) {
            EXPECT_TRUE(holds(START, 0x10, 0x40)) << c.asked;
            EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(1));
            EXPECT_EQ(desc(m, slot(1)).kind, 2);
            EXPECT_EQ(m.ds_word(P::ds::mem_cache_first), m.ds_word(P::ds::mem_table_last));
        }
    }
    {   // Nothing kept: no change at all.
        M m;
        setup(m, 6);
        alloc(m, "A", 3);
        CallResult r = m.call(P::Rid::mem_prepare_load, {name_at(m, "A")});
        EXPECT_EQ(r.regs.DX, 0);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(m.writes(), ByteRanges{});
    }
}

// With nothing kept the EGA and CGA searches still examine the first
// descriptor, the top sentinel, before their bound test: a name it matches
// takes it as the kept copy. The MCGA/VGA and Tandy searches test the bound
// first and find nothing.
// A search that runs past the last kept copy without a match: its step to
// the next (2), the bound's test that leaves, 0:0 (3) and the way out (4).
// Tested at the loop's head (MCGA/VGA, Tandy) the bound's CMP and jump
// come after the step's ADD and JMP back (2); tested after the step (EGA,
// CGA), the step's ADD, CMP and the JB not taken (3, after the differing
// byte's CMP and JNZ, 2), with no jump back and no poll.
TYPED_TEST(MemBlocks, ASearchPastTheLastKeptCopyChargesItsBoundsTest) {
    using P = TypeParam;
    using M = GameMachine<P>;
    constexpr bool examines = std::is_same_v<P, Ega> || std::is_same_v<P, Cga>;
    M m;
    fake_fatal(m);
    setup(m, 6);
    const uint16_t x = alloc(m, "X.DAT", 0x10);
    alloc(m, "Y.DAT", 0x10);
    on_block(m, P::Rid::mem_release_keep, x);
    EntryCharge charge;
    m.traces.clear();
    CallResult r;
    size_t polls = 0;
    {
        PollTrail trail(m.traces);
        r = m.call(P::Rid::mem_prepare_load, {name_at(m, "Z.DAT")});
        for (const PollTrail::Poll& p : trail.polls) polls += p.target == P::addr[size_t(P::Rid::mem_prepare_load)].off;
    }
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.DX, 0);
    EXPECT_EQ(polls, examines ? 0u : 1u) << "the jump back after the only copy";
    const std::vector<uint64_t> c = charge.charges();
    ASSERT_GE(c.size(), 4u);
    EXPECT_EQ(std::vector<uint64_t>(c.end() - 4, c.end()),
              (std::vector<uint64_t>{2, examines ? 3u : 2u, 3, 4}));
}

TYPED_TEST(MemBlocks, PrepareLoadWithNothingKeptLooksAtTheTopSentinelInTheProgramsOrder) {
    using P = TypeParam;
    using M = GameMachine<P>;
    constexpr bool examines = std::is_same_v<P, Ega> || std::is_same_v<P, Cga>;
    struct Case {
        const char *sentinel, *asked;
    } cases[] = {{"", "A:\\"}, {"TOP.X", "TOP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        M m;
        fake_fatal(m);
        setup(m, 6);
        m.poke_text(P::dgroup, slot(5), c.sentinel);
        const uint16_t name = name_at(m, c.asked);
        CallResult r = m.call(P::Rid::mem_prepare_load, {name});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        if (examines) {
            EXPECT_EQ(r.regs.DX, START);
            EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(1));
            EXPECT_EQ(desc(m, slot(1)).kind, 2);
            EXPECT_EQ(desc(m, slot(1)).name, c.sentinel);
            EXPECT_EQ(desc(m, slot(5)).kind, 0) << "the sentinel is taken as the copy";
        } else {
            EXPECT_EQ(r.regs.DX, 0);
            EXPECT_EQ(m.writes(), ByteRanges{});
        }
    }
}

// A copy taken back drops the kept copies it covers, then packs the rest:
// the drop loop's last jump back is a poll, and the bound's compare, the
// jump that leaves, PUSH CS and the near CALL of the packing after it are
// charged (the packing faked to charge nothing).
TYPED_TEST(MemBlocks, TakingBackChargesTheWayFromTheDropLoopToThePacking) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    setup(m, 10);
    uint16_t x = alloc(m, "X", 0x100), y = alloc(m, "Y", 0x80), z = alloc(m, "Z", 0x40);
    for (uint16_t s : {x, y, z}) on_block(m, P::Rid::mem_release_keep, s);
    alloc(m, "W", uint16_t(END - 0x1C0 - START - 0x20));
    uint64_t packed_at = 0;
    m.fake(P::Rid::mem_compact).action = [&packed_at] { packed_at = cpu_cycles; };
    m.traces.clear();
    std::vector<uint64_t> polls;
    {
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(P::Rid::mem_prepare_load, {name_at(m, "Y")}).returned);
        for (const auto& p : trail.polls) polls.push_back(p.cycles);
    }
    ASSERT_NE(packed_at, 0u);
    const auto before = std::find_if(polls.rbegin(), polls.rend(), [packed_at](uint64_t p) { return p <= packed_at; });
    ASSERT_NE(before, polls.rend());
    EXPECT_EQ(packed_at - *before, 4u);
    // Z and Y's own old place are dropped: the second drop's pass, from the
    // first's jump back, is CMP, the jump, the kind, ADD SI, the pointer's
    // store and JMP back.
    ASSERT_NE(before + 1, polls.rend());
    EXPECT_EQ(*before - *(before + 1), 6u);
}

TYPED_TEST(MemBlocks, TakingBackAMiddleCopyDropsWhatItCoversAndPacksTheRest) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    setup(m, 10);
    // Kept, bottom to top: Z (lowest), Y, X, with a big block below them.
    uint16_t x = alloc(m, "X", 0x100), y = alloc(m, "Y", 0x80), z = alloc(m, "Z", 0x40);
    fill(x, 0x100, 1), fill(y, 0x80, 2), fill(z, 0x40, 3);
    on_block(m, P::Rid::mem_release_keep, x);
    on_block(m, P::Rid::mem_release_keep, y);
    on_block(m, P::Rid::mem_release_keep, z);
    ASSERT_EQ(m.ds_word(P::ds::mem_last_working), slot(0));
    uint16_t w = alloc(m, "W", uint16_t(END - 0x1C0 - START - 0x20));  // leaves 20h paragraphs free
    ASSERT_EQ(w, START);
    // Y comes back at the allocated area's end and covers Z, which is dropped;
    // X (above Y) stays where it is.
    uint16_t got = m.call(P::Rid::mem_prepare_load, {name_at(m, "Y")}).regs.DX;
    EXPECT_EQ(got, uint16_t(END - 0x1C0 - 0x20));
    EXPECT_TRUE(holds(got, 0x80, 2));
    EXPECT_EQ(desc(m, m.ds_word(P::ds::mem_cache_first)).name, "X");
    EXPECT_EQ(desc(m, m.ds_word(P::ds::mem_cache_first)).seg, END - 0x100);
    EXPECT_TRUE(holds(END - 0x100, 0x100, 1));
    EXPECT_EQ(m.ds_word(P::ds::mem_table_last) - m.ds_word(P::ds::mem_cache_first), 18);

    // A copy below one taken back moves up by its size when the area is packed.
    M m2;
    fake_fatal(m2);
    setup(m2, 10);
    x = alloc(m2, "X", 0x10), y = alloc(m2, "Y", 0x20), z = alloc(m2, "Z", 0x30);
    fill(x, 0x10, 1), fill(y, 0x20, 2), fill(z, 0x30, 3);
    for (uint16_t s : {x, y, z}) on_block(m2, P::Rid::mem_release_keep, s);
    got = m2.call(P::Rid::mem_prepare_load, {name_at(m2, "Y")}).regs.DX;
    EXPECT_EQ(got, START);
    EXPECT_TRUE(holds(START, 0x20, 2));
    Desc low = desc(m2, m2.ds_word(P::ds::mem_cache_first)), high = desc(m2, uint16_t(m2.ds_word(P::ds::mem_cache_first) + 18));
    EXPECT_EQ(low.name, "Z");
    EXPECT_EQ(low.seg, END - 0x40);
    EXPECT_TRUE(holds(END - 0x40, 0x30, 3));
    EXPECT_EQ(high.name, "X");
    EXPECT_EQ(high.seg, END - 0x10);
}

TYPED_TEST(MemBlocks, ReleaseKeepOfTheLastBlockAlwaysKeepsAndOfAnInnerOneNeedsRoom) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    setup(m, 8);
    uint16_t a = alloc(m, "A", 0x10), b = alloc(m, "B", 0x10), c = alloc(m, "C", uint16_t(END - START - 0x20));
    fill(b, 0x10, 7);
    // An inner block with no free room: no copy, a hole.
    CallResult r = on_block(m, P::Rid::mem_release_keep, b);
    EXPECT_EQ(r.regs.DX, 0);
    EXPECT_EQ(r.regs.AX, 0x1111);
    EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(3));
    EXPECT_EQ(desc(m, slot(2)).kind, 0);
    // The last block is kept even though it fills the arena; the allocated
    // area then ends below the free descriptor of B.
    fill(c, uint16_t(END - START - 0x20), 9);
    r = on_block(m, P::Rid::mem_release_keep, c);
    EXPECT_EQ(r.regs.DX, c);
    EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(1));
    EXPECT_EQ(desc(m, m.ds_word(P::ds::mem_cache_first)).kind, 1);
    EXPECT_TRUE(holds(c, uint16_t(END - START - 0x20), 9));
    (void)a;
}

TYPED_TEST(MemBlocks, ReleaseKeepWithoutASpareDescriptorFreesAnInnerBlock) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    setup(m, 4);
    uint16_t a = alloc(m, "A", 0x10);
    alloc(m, "B", 0x10);
    CallResult r = on_block(m, P::Rid::mem_release_keep, a);
    EXPECT_EQ(r.regs.DX, 0);
    EXPECT_EQ(desc(m, slot(2)).name, "B");
    EXPECT_EQ(desc(m, slot(2)).kind, 2);
    EXPECT_EQ(desc(m, slot(1)).kind, 0);
    EXPECT_EQ(m.ds_word(P::ds::mem_cache_first), slot(3));
    // The newest-copy release likewise, with nothing kept.
    M n;
    fake_fatal(n);
    setup(n, 4);
    a = alloc(n, "A", 0x10);
    alloc(n, "B", 0x10);
    r = on_block(n, P::Rid::mem_release_keep_newest, a);
    EXPECT_EQ(r.regs.DX, 0);
    EXPECT_EQ(desc(n, slot(2)).name, "B");
    EXPECT_EQ(desc(n, slot(2)).seg, START + 0x10);
    EXPECT_EQ(desc(n, slot(2)).kind, 2);
    EXPECT_EQ(n.ds_word(P::ds::mem_cache_first), slot(3));
    // The last block with no spare slot keeps its copy in its own slot.
    M l;
    fake_fatal(l);
    setup(l, 3);
    a = alloc(l, "A", 0x10);
    fill(a, 0x10, 5);
    EXPECT_EQ(on_block(l, P::Rid::mem_release_keep, a).regs.DX, END - 0x10);
    EXPECT_EQ(l.ds_word(P::ds::mem_last_working), slot(0));
    EXPECT_EQ(l.ds_word(P::ds::mem_cache_first), slot(1));
    EXPECT_TRUE(holds(END - 0x10, 0x10, 5));
}

// The release's 28 bytes before the shared tail hold its frame, the two
// loads and the search's loop: every pass runs from the loop's head 0Ch in,
// where each jump back lands and polls.
TYPED_TEST(MemBlocks, ReleaseKeepsSearchRunsFromItsLoopsHead) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    setup(m, 8);
    const uint16_t a = alloc(m, "A", 0x10);
    alloc(m, "B", 0x10), alloc(m, "C", 0x10);  // A two descriptors below the last
    const uint16_t entry = M::far_to(P::Rid::mem_release_keep).off;
    const auto inside = [entry](uint16_t ip) { return ip > entry && ip < entry + 0x1C; };
    m.blocks.clear();
    std::vector<uint16_t> places, targets;
    {
        PollTrail trail(m.traces);
        ASSERT_TRUE(on_block(m, P::Rid::mem_release_keep, a).returned);
        for (const PollTrail::Poll& q : trail.polls)
            if (inside(q.target)) targets.push_back(uint16_t(q.target - entry));
    }
    for (uint16_t ip : m.blocks)
        if (inside(ip)) places.push_back(uint16_t(ip - entry));
    EXPECT_EQ(places, std::vector<uint16_t>(3, 0x0C));
    EXPECT_EQ(targets, std::vector<uint16_t>(2, 0x0C));
}

// Blocks X, Y, N and R, X and Y then released to kept copies at the arena's
// end and the room below them filled but for 100h: N's release to the
// newest copy moves X down and has Y dropped. Returns N's segment.
template <class P>
uint16_t keep_x_and_y_before_n(GameMachine<P>& m) {
    fake_fatal(m);
    setup(m, 10);
    uint16_t x = alloc(m, "X", 0x100), y = alloc(m, "Y", 0x100), n = alloc(m, "N", 0x200);
    alloc(m, "R", 0x10);
    on_block(m, P::Rid::mem_release_keep, x);
    on_block(m, P::Rid::mem_release_keep, y);
    alloc(m, "F", uint16_t(END - 0x200 - (START + 0x410) - 0x100));
    return n;
}

// The newest's copies and its move are the manager's own segment's: each
// stretch before them its three words, PUSH CS and the near CALL.
TYPED_TEST(MemBlocks, ReleaseKeepNewestChargesItsCopiesAndItsMove) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t n = keep_x_and_y_before_n(m);
    CallLog log;
    watch(m, log, P::Rid::mem_copy_paragraphs, "www");
    watch(m, log, P::Rid::mem_move_paragraphs, "www");
    CallStretches stretches(log);
    on_block(m, P::Rid::mem_release_keep_newest, n);
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines.back().rfind("mem_move_paragraphs(", 0), 0u);
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

// The walk over the older copies compares DI with the table's top once
// before it and once a pass, after ADD DI,18; the flag [BP-4] is read by
// its CMP alone, the charge looking ahead through the peek. Here X is left
// where it is and Y moves down: the top's load and the first compare, X's
// pass, Y's flag and compare, then the top slot, the arena end and the
// flag. Letters: l the table's top, f the flag.
TYPED_TEST(MemBlocks, ReleaseKeepNewestReadsTheBoundOnceAPassAndTheFlagAtItsCompare) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t n = keep_x_and_y_before_n(m);
    const uint32_t flag = GameMachine<P>::lin(cpu_regs.SS, uint16_t(GameMachine<P>::STACK_TOP - 10 - 4));
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(on_block(m, P::Rid::mem_release_keep_newest, n).returned);
        seen = read_letters(log.all(), 0, {{int(GameMachine<P>::lin(P::dgroup, P::ds::mem_table_last)), 'l'}, {int(flag), 'f'}});
    }
    EXPECT_EQ(seen, "ll" "l" "fl" "llf");
}

// An older copy (X) moving one slot down: its segment read for the new one
// (S), then its kind (K) and size (Z) for the slot below, whose segment is
// stored next (|); after the name, its size and its segment again for the
// move's pushes, up to the move's call ()).
std::vector<size_t> marks;  // the read log's length at each mark
TYPED_TEST(MemBlocks, ReleaseKeepNewestLoadsAMovingCopysWordsForTheSlotBelowAndAgainForTheMove) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    const uint16_t n = keep_x_and_y_before_n(m);
    const uint16_t moving = uint16_t(m.ds_word(P::ds::mem_table_last) - 18);  // X, the one copy that moves
    ASSERT_EQ(desc(m, moving).name, "X");
    marks.clear();
    m.fake(P::Rid::mem_copy_paragraphs).action = [] { marks.push_back(read_log_detail::seen.size()); };
    std::string seen;
    {
        ReadLog log;
        WriteWatch below(M::lin(P::dgroup, uint16_t(moving - 18 + 14)),
                         [](uint32_t, uint16_t) { marks.push_back(read_log_detail::seen.size()); });
        ASSERT_TRUE(on_block(m, P::Rid::mem_release_keep_newest, n).returned);
        ASSERT_EQ(marks.size(), 2u);
        const std::vector<ReadSeen> all = log.all();
        for (size_t i = 0; i <= marks[1]; i++) {
            if (i == marks[0]) seen += '|';
            if (i == marks[1]) {
                seen += ')';
                break;
            }
            for (const auto& [at, letter] : {std::pair{moving + 16, 'K'}, {moving + 12, 'Z'}, {moving + 14, 'S'}})
                if (all[i].width == 2 && all[i].linear == M::lin(P::dgroup, uint16_t(at))) seen += letter;
        }
    }
    EXPECT_EQ(seen, "SKZ|ZS)");
}

// The search by segment loads the segment argument once, after the last
// block's pointer, and compares each descriptor's segment word with it: the
// routines that search read [BP+8] (g) once before the descriptors' segment
// words (S), the newest first, then a (the pointer) ahead of both.
TYPED_TEST(MemBlocks, TheSearchBySegmentLoadsTheArgumentOnceBeforeItsWalk) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        typename P::Rid id;
        uint16_t more;              // argument words after the block
        const char* whole = nullptr;  // every such read, where the test pins them all
    };
    const Case cases[] = {
        {P::Rid::mem_release_keep, 0}, {P::Rid::mem_release_keep_newest, 0},
        {P::Rid::mem_free, 0, "agSSSSa"},  // the free leaves AX as the search loaded it
        {P::Rid::mem_block_size, 0},   {P::Rid::mem_shrink, 1},              {P::Rid::mem_move_down, 0},
    };
    for (const Case& c : cases) {
        M m;
        fake_fatal(m);
        setup(m, 8);
        const uint16_t a = alloc(m, "A", 0x10);
        alloc(m, "B", 0x10), alloc(m, "C", 0x10), alloc(m, "D", 0x10);  // A three descriptors below the last
        const uint16_t seg_arg = uint16_t(M::STACK_TOP - 2 - 2 * c.more);
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE((c.more ? m.call(c.id, {0x1111, a, uint16_t(0x10)}) : m.call(c.id, {0x1111, a})).returned);
            seen = read_letters(log.all(), M::lin(P::dgroup, 0),
                                {{P::ds::mem_last_working, 'a'}, {seg_arg, 'g'}, {slot(4) + 14, 'S'},
                                 {slot(3) + 14, 'S'}, {slot(2) + 14, 'S'}, {slot(1) + 14, 'S'}});
        }
        EXPECT_EQ(seen.substr(0, 6), "agSSSS") << routine_name<P>(c.id) << ": " << seen;
        if (c.whole) {
            EXPECT_EQ(seen, c.whole) << routine_name<P>(c.id);
        }
    }
}

// The two releases that keep a copy read the pointers and the sizes where
// their steps load them: the last block's pointer at the test for it, then
// the room (the kept copy's or the arena end's segment through its pointer,
// less the last block's segment and size through another load of its
// pointer) before the released block's size, and again for the copy: the
// keep's size with the lowest kept copy's pointer, the newest's low end, its
// size at each older copy's new segment and twice for its own slot. Letters:
// a the last block's pointer, c the lowest kept copy's, t the table's top,
// s the released block's size, L and Z the last block's segment and size
// (the released block's old segment is L where it is the last block), K the
// lowest kept copy's segment, T the arena end's.
TYPED_TEST(MemBlocks, TheKeepingReleasesReadThePointersAndTheSizeWhereTheirStepsLoadThem) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        const char* what;
        bool newest;
        uint16_t (*build)(M&);  // the block to release
        const char* letters;
    };
    const Case cases[] = {
        {"an inner block into the kept copies' bottom", false,
         [](M& m) {
             fake_fatal(m);
             setup(m, 8);
             alloc(m, "A", 0x10);
             const uint16_t b = alloc(m, "B", 0x10);
             alloc(m, "C", 0x10);
             return b;
         },
         "aL" "a" "cKaLZs" "scK" "a"},
        {"the last block into the kept copies' bottom", false,
         [](M& m) {
             fake_fatal(m);
             setup(m, 8);
             alloc(m, "A", 0x10);
             return alloc(m, "B", 0x10);
         },
         "aL" "a" "sLcK" "a"},
        {"an inner block as the newest copy, one older copy moving", true,
         [](M& m) { return keep_x_and_y_before_n(m); },
         "aL" "a" "tTaLZs" "aLZ" "ct" "st" "sat" "ttT" "ss" "a"},
        {"the last block as the newest copy, nothing kept", true,
         [](M& m) {
             fake_fatal(m);
             setup(m, 8);
             alloc(m, "A", 0x10);
             return alloc(m, "B", 0x10);
         },
         "aL" "a" "aLs" "ct" "ttT" "Lss" "a"},
    };
    for (const Case& c : cases) {
        M m;
        const uint16_t block = c.build(m);
        const uint16_t si = [&m, block] {
            for (uint16_t d = m.ds_word(P::ds::mem_last_working);; d = uint16_t(d - 18))
                if (m.ds_word(uint16_t(d + 14)) == block) return d;
        }();
        const uint16_t last = m.ds_word(P::ds::mem_last_working), kept = m.ds_word(P::ds::mem_cache_first),
                       top = m.ds_word(P::ds::mem_table_last);
        // One letter an address: the released block's size before the last
        // block's where they are one word.
        std::vector<std::pair<uint16_t, char>> names = {
            {P::ds::mem_last_working, 'a'}, {P::ds::mem_cache_first, 'c'}, {P::ds::mem_table_last, 't'},
            {uint16_t(si + 12), 's'},       {uint16_t(last + 14), 'L'},     {uint16_t(last + 12), 'Z'},
            {uint16_t((c.newest ? top : kept) + 14), c.newest ? 'T' : 'K'}};
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(on_block(m, c.newest ? P::Rid::mem_release_keep_newest : P::Rid::mem_release_keep, block).returned)
                << c.what;
            for (const ReadSeen& r : log.all())
                for (const auto& [off, letter] : names)
                    if (r.width == 2 && r.linear == M::lin(P::dgroup, off)) {
                        seen += letter;
                        break;
                    }
        }
        EXPECT_EQ(seen, c.letters) << c.what;
    }
}

// The stretches around the block routines' calls, by path: each one ending
// at a call holds its pushes, PUSH CS and the near CALL, each one after a
// call its ADD SP; the name part's call is reached by mem_alloc after the
// frame (4), its slot worked out (8) and the store with the call (4), by
// mem_prepare_load after the frame and SI with the call (4 + 4). A search
// that passes a descriptor charges its SUB SI,18 and JMP back besides the
// tests (6), and a raised high-water mark its store.
TYPED_TEST(MemBlocks, TheStretchesAroundTheirCallsHoldTheirInstructions) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        const char* why;
        // 0 alloc, 1 take back, 2 keep an inner block, 3 move down, 4 free
        // the one below the last, 5 keep an inner block as the newest with
        // nothing kept, 6 the same over a kept copy that shifts down
        int op;
        uint64_t to_name;     // entry to the name part's call, 0 where it makes none
        uint64_t total;       // the whole call, 0 where not pinned here
    };
    const Case cases[] = {
        {"mem_alloc", 0, 16, 0},
        {"mem_prepare_load of a kept copy", 1, 8, 0},
        // The frame 4; the search 2, two passed 6 each, the found 4; the
        // freeing 4; the room 7; the copy's slot 14, its name 36, the call
        // 5, ADD SP 1; the last's test 2, the result 3, the way out 4.
        {"mem_release_keep of an inner block with room", 2, 0, 98},
        // The frame 4; the search 12; the free neighbour 4, the walk's step
        // 3; the new slot 12, its name 36, the call 5, after it 3; out 4.
        {"mem_move_down over a free descriptor", 3, 0, 83},
        // The frame 4, SI and AX 2, a passed descriptor 4 + 2, the found
        // one 4, the free's 3 (the kind's store, the compare and its jump)
        // and the way out 4.
        {"mem_free of the block below the last", 4, 0, 23},
        // The frame 5; the search 12; the freeing 4; the room 7; the low end,
        // the flag, DI and the bound 8; the top slot with the flag unset 7;
        // the copy's fields 8, its name 36, the call 5, ADD SP 1; 2, 3 and
        // the way out 5.
        {"mem_release_keep_newest with nothing kept", 5, 0, 103},
        // The same with one copy shifted: its two tests 4 + 4, the flag
        // unset 4, its fields 10, its name 36, the call 5, ADD SP, ADD DI,
        // CMP and JB 4; the top slot with the flag set 6.
        {"mem_release_keep_newest over a copy that shifts", 6, 0, 103 + 67 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        M m;
        fake_fatal(m);
        setup(m, 10);
        const uint16_t a = alloc(m, "A.DAT", 0x10), b = alloc(m, "B.DAT", 0x10);
        alloc(m, "C.DAT", 0x10);
        if (c.op == 1) on_block(m, P::Rid::mem_release_keep, b);
        if (c.op == 3) on_block(m, P::Rid::mem_free, a);
        if (c.op == 6) on_block(m, P::Rid::mem_release_keep, a);
        CallLog log;
        uint64_t start = 0, name_at_call = 0;
        Fake* part = nullptr;
        part = &watch(m, log, P::Rid::sys_file_name_part, "w", [&part, &name_at_call] {
            cpu_regs.AX = part->calls.back().args[0];
            if (!name_at_call) name_at_call = cpu_cycles;
        });
        watch(m, log, P::Rid::mem_copy_paragraphs, "www");
        watch(m, log, P::Rid::mem_move_paragraphs, "www");
        watch(m, log, P::Rid::mem_compact, "");
        CallResult r;
        size_t polls = 0;
        {
            PollTrail trail(m.traces);
            CallStretches stretches(log);
            start = cpu_cycles;
            switch (c.op) {
            case 0: r = m.call(P::Rid::mem_alloc, {name_at(m, "D.DAT"), 0x10}); break;
            case 1: r = m.call(P::Rid::mem_prepare_load, {name_at(m, "B.DAT")}); break;
            case 2: r = on_block(m, P::Rid::mem_release_keep, a); break;
            case 3: r = on_block(m, P::Rid::mem_move_down, b); break;
            case 5:
            case 6: r = on_block(m, P::Rid::mem_release_keep_newest, b); break;
            default: r = on_block(m, P::Rid::mem_free, b); break;
            }
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
            for (const PollTrail::Poll& p : trail.polls) polls += p.target == P::addr[size_t(P::Rid::mem_release_keep_newest)].off;
        }
        // The search's one step back past C; the copy that shifts and the
        // released block's: 11 jumps back in each name copy; the walk of one
        // copy tests its bound after the pass and does not jump back.
        if (c.op == 6) {
            EXPECT_EQ(polls, 1 + 2 * 11u);
        }
        if (c.to_name) {
            EXPECT_EQ(name_at_call - start, c.to_name);
        }
        if (c.total) {
            EXPECT_EQ(cpu_cycles - start, c.total);
        }
    }
}

// Each kept copy a new block covers: the end against its segment and the
// top's test (3), then the kind 0, ADD SI, the pointer's store and the JMP
// back (5).
TYPED_TEST(MemBlocks, AllocChargesEachKeptCopyItDrops) {
    using P = TypeParam;
    using M = GameMachine<P>;
    auto cycles = [](uint16_t paras) {
        M m;
        fake_fatal(m);
        setup(m, 8);
        const uint16_t a = alloc(m, "A.DAT", 0x10), b = alloc(m, "B.DAT", 0x10);
        on_block(m, P::Rid::mem_release_keep, a);
        on_block(m, P::Rid::mem_release_keep, b);  // the lowest copy; nothing allocated
        m.set_ds_word(P::ds::mem_high_water, 0xF000);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::mem_alloc, {name_at(m, "N.DAT"), paras}).returned);
        EXPECT_FALSE(stop.hit);
        return cpu_cycles - before;
    };
    EXPECT_EQ(cycles(END - START - 0x10 + 1) - cycles(END - START - 0x20 + 1), 3 + 5u);
}

// A new block's end at or above the high-water mark stores it: one more.
TYPED_TEST(MemBlocks, AllocChargesTheMarksStoreWhereItRaisesIt) {
    using P = TypeParam;
    using M = GameMachine<P>;
    auto cycles = [](uint16_t mark) {
        M m;
        fake_fatal(m);
        setup(m, 6);
        m.set_ds_word(P::ds::mem_high_water, mark);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::mem_alloc, {name_at(m, "A.DAT"), 0x10}).returned);
        EXPECT_EQ(m.ds_word(P::ds::mem_high_water), std::max<uint16_t>(mark, START + 0x10));
        return cpu_cycles - before;
    };
    EXPECT_EQ(cycles(0) - cycles(0xF000), 1u);
}

// The walk that drops kept copies tests the end against the copy, then the
// copy against the top sentinel: the stop's pass charges both tests before
// its pushes and call, the pass that fits only the first and then the way
// out. The stop's cycles (at its call) against the cycles of a request one
// paragraph smaller that ends at the arena end.
TYPED_TEST(MemBlocks, TheStopAfterTheDropWalkChargesBothItsTests) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        const char* why;
        bool grow;
        int64_t stop_less_fit;  // (4 + the stop's pushes and call) - (2 + the way out)
    };
    const Case cases[] = {
        {"mem_alloc: 4 + 6 against 3 + 5", false, 10 - 8},
        {"mem_shrink: 4 + 4 against 3 + 2 + 4", true, 8 - 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto cycles = [&c](uint16_t extra) {
            M m;
            uint64_t at_stop = 0;
            m.fake(P::Rid::sys_fatal_error).action = [&at_stop] {
                at_stop = cpu_cycles;
                cpu_exit_program(3);
            };
            setup(m, 6);
            const uint16_t a = c.grow ? alloc(m, "A.DAT", 0x10) : 0;
            const uint64_t before = cpu_cycles;
            CallResult r = c.grow ? m.call(P::Rid::mem_shrink, {0, a, uint16_t(END - a + extra)})
                                  : m.call(P::Rid::mem_alloc, {name_at(m, "N.DAT"), uint16_t(END - START + extra)});
            EXPECT_EQ(r.exited, extra != 0);
            return int64_t((extra ? at_stop : cpu_cycles) - before);
        };
        EXPECT_EQ(cycles(1) - cycles(0), c.stop_less_fit);
    }
}

// Each kept copy mem_prepare_load passes by: the kind's test and BX 0 (after
// the bound's test where that comes first), the name that differs at its
// first byte (5), ADD SI,18 and the jump back (2; with the bound's CMP where
// it is tested after the step, 3).
TYPED_TEST(MemBlocks, PrepareLoadChargesEachKeptCopyItPasses) {
    using P = TypeParam;
    using M = GameMachine<P>;
    constexpr bool examines = std::is_same_v<P, Ega> || std::is_same_v<P, Cga>;
    auto cycles = [](int kept) {
        M m;
        fake_fatal(m);
        setup(m, 8);
        uint16_t seg[3];
        for (int i = 0; i < 3; i++) seg[i] = alloc(m, std::string(1, char('A' + i)) + ".DAT", 0x10);
        for (int i = 0; i < kept; i++) on_block(m, P::Rid::mem_release_keep, seg[2 - i]);
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::mem_prepare_load, {name_at(m, "Z.DAT")});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.regs.DX, 0);
        return cpu_cycles - before;
    };
    EXPECT_EQ(cycles(2) - cycles(1), examines ? 4 + 5 + 3u : 5 + 5 + 2u);
}

TYPED_TEST(MemBlocks, ReleaseKeepNewestPutsTheCopyAtTheTopAndShiftsTheOthers) {
    using P = TypeParam;
    using M = GameMachine<P>;
    {   // Room exactly the block's size: no copy.
        M m;
        fake_fatal(m);
        setup(m, 8);
        uint16_t a = alloc(m, "A", 0x10);
        alloc(m, "B", uint16_t(END - START - 0x20));
        CallResult r = on_block(m, P::Rid::mem_release_keep_newest, a);
        EXPECT_EQ(r.regs.DX, 0);
        EXPECT_EQ(m.ds_word(P::ds::mem_cache_first), m.ds_word(P::ds::mem_table_last));
    }
    M m;
    fake_fatal(m);
    setup(m, 10);
    uint16_t x = alloc(m, "X", 0x100), y = alloc(m, "Y", 0x100), n = alloc(m, "N", 0x200);
    uint16_t rest = alloc(m, "R", 0x10);
    fill(x, 0x100, 1), fill(y, 0x100, 2), fill(n, 0x200, 3);
    on_block(m, P::Rid::mem_release_keep, x);  // END-100h
    on_block(m, P::Rid::mem_release_keep, y);  // END-200h, the lowest
    // Free between R's end and the kept copies: END-200h - (START+410h).
    alloc(m, "F", uint16_t(END - 0x200 - (START + 0x410) - 0x100));  // leaves 100h free
    CallResult r = on_block(m, P::Rid::mem_release_keep_newest, n);
    EXPECT_EQ(r.regs.DX, 0);
    EXPECT_EQ(r.regs.AX, 0x1111);
    // N sits at the arena end; X moves down by 200h; Y would fall below the
    // allocated area and is dropped.
    uint16_t k = m.ds_word(P::ds::mem_cache_first);
    EXPECT_EQ(desc(m, k).name, "X");
    EXPECT_EQ(desc(m, k).seg, END - 0x300);
    EXPECT_TRUE(holds(END - 0x300, 0x100, 1));
    EXPECT_EQ(desc(m, uint16_t(k + 18)).name, "N");
    EXPECT_EQ(desc(m, uint16_t(k + 18)).seg, END - 0x200);
    EXPECT_EQ(desc(m, uint16_t(k + 18)).kind, 1);
    EXPECT_TRUE(holds(END - 0x200, 0x200, 3));
    EXPECT_EQ(uint16_t(k + 36), m.ds_word(P::ds::mem_table_last));
    (void)rest;
}

// The newest-copy release's moves: the three words pushed and the CALL
// after each name's copy, and ADD SP with the step to the next slot before
// the shift loop's jump back, charged (the moves faked to charge nothing):
// the cycle count moves from the last poll to each call and from each call
// to the next poll.
std::vector<uint64_t> move_calls;

TYPED_TEST(MemBlocks, ReleaseKeepNewestChargesTheStretchesAroundItsMoves) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    const uint16_t n = keep_x_and_y_before_n(m);
    move_calls.clear();
    m.fake(P::Rid::mem_copy_paragraphs).action = [] { move_calls.push_back(cpu_cycles); };
    m.fake(P::Rid::mem_move_paragraphs).action = [] { move_calls.push_back(cpu_cycles); };
    m.traces.clear();
    std::vector<uint64_t> polls;
    {
        PollTrail trail(m.traces);
        ASSERT_TRUE(on_block(m, P::Rid::mem_release_keep_newest, n).returned);
        for (const auto& p : trail.polls) polls.push_back(p.cycles);
    }
    ASSERT_EQ(move_calls.size(), 2u) << "X shifted down, N moved to the top";
    for (uint64_t c : move_calls) {
        const auto before = std::find_if(polls.rbegin(), polls.rend(), [c](uint64_t p) { return p <= c; });
        if (before != polls.rend()) {
            EXPECT_GT(c, *before) << "from the poll before the call";
        }
        const auto after = std::find_if(polls.begin(), polls.end(), [c](uint64_t p) { return p >= c; });
        if (after != polls.end()) {
            EXPECT_GT(*after, c) << "to the poll after the call";
        }
    }
}

TYPED_TEST(MemBlocks, FreeShrinkAndMoveDown) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    setup(m, 10);
    uint16_t a = alloc(m, "A", 0x10), b = alloc(m, "B", 0x10), c = alloc(m, "C", 0x20);
    fill(c, 0x20, 4);
    // Moving down with a used neighbour below: nothing moves.
    CallResult r = on_block(m, P::Rid::mem_move_down, c);
    EXPECT_EQ(r.regs.DX, c);
    EXPECT_EQ(r.regs.AX, 0);
    // Freeing inner blocks leaves holes; C then moves down to A's place.
    on_block(m, P::Rid::mem_free, a);
    on_block(m, P::Rid::mem_free, b);
    EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(3));
    r = on_block(m, P::Rid::mem_move_down, c);
    EXPECT_EQ(r.regs.DX, START);
    EXPECT_TRUE(holds(START, 0x20, 4));
    EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(1));
    EXPECT_EQ(desc(m, slot(1)).name, "C");
    EXPECT_EQ(desc(m, slot(3)).kind, 0);
    EXPECT_EQ(alloc(m, "D", 1), START + 0x20);
    // Shrinking to the same size changes nothing; smaller writes the size.
    r = m.call(P::Rid::mem_shrink, {0, START, 0x20});
    EXPECT_EQ(r.regs.AX, 0x20);
    r = m.call(P::Rid::mem_shrink, {0, START, 0x08});
    EXPECT_EQ(r.regs.AX, 0x08);
    EXPECT_EQ(on_block(m, P::Rid::mem_block_size, START).regs.AX, 8);
    // Growing an inner block stops.
    r = m.call(P::Rid::mem_shrink, {0, START, 0x09});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(stop.msg, P::ds::msg_grow_not_last);
    EXPECT_EQ(desc(m, slot(1)).size, 8);
}

// The walks down over free descriptors step first and test the kind after,
// so they jump back, and poll, only from a free one: freeing the last block
// above k free descriptors polls k times, moving a block down over them
// k - 1 times (its first step is no loop; its name copy's eleven jumps back
// poll besides).
TYPED_TEST(MemBlocks, TheWalksDownPollOnlyWhenTheyGoOn) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        typename P::Rid op;
        int free_below;  // free descriptors right below the last block
        size_t polls;
    };
    const Case cases[] = {
        {P::Rid::mem_free, 0, 0},      {P::Rid::mem_free, 1, 1},      {P::Rid::mem_free, 3, 3},
        {P::Rid::mem_move_down, 1, 11}, {P::Rid::mem_move_down, 3, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free_below);
        M m;
        fake_fatal(m);
        setup(m, 10);
        m.fake(P::Rid::mem_copy_paragraphs);
        alloc(m, "USED", 4);
        std::vector<uint16_t> inner;
        for (int i = 0; i < c.free_below; i++) inner.push_back(alloc(m, "GONE", 2));
        const uint16_t last = alloc(m, "LAST", 3);
        for (uint16_t seg : inner) on_block(m, P::Rid::mem_free, seg);
        PollTrail ticks(m.traces);
        ASSERT_TRUE(on_block(m, c.op, last).returned);
        EXPECT_EQ(ticks.polls.size(), c.polls);
        EXPECT_EQ(m.ds_word(P::ds::mem_last_working), c.op == P::Rid::mem_free ? slot(1) : slot(2));
    }
}

TYPED_TEST(MemBlocks, GrowingTheLastBlockDropsKeptCopiesOrStops) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    setup(m, 8);
    uint16_t x = alloc(m, "X", 0x100), y = alloc(m, "Y", 0x100), g = alloc(m, "G", 0x10);
    on_block(m, P::Rid::mem_release_keep, x);
    on_block(m, P::Rid::mem_release_keep, y);
    // Up to the lowest copy: AX = 0 and nothing dropped.
    uint16_t to_low = uint16_t(END - 0x200 - g);
    CallResult r = m.call(P::Rid::mem_shrink, {0, g, to_low});
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(desc(m, m.ds_word(P::ds::mem_cache_first)).name, "Y");
    r = m.call(P::Rid::mem_shrink, {0, g, uint16_t(to_low + 1)});
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(desc(m, m.ds_word(P::ds::mem_cache_first)).name, "X");
    EXPECT_EQ(m.ds_word(P::ds::mem_high_water), END - 0x200 + 1);
    r = m.call(P::Rid::mem_shrink, {0, g, uint16_t(END - g + 1)});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(stop.msg, P::ds::msg_grow_no_room);
    EXPECT_EQ(stop.a[0], END + 1);
    EXPECT_EQ(desc(m, m.ds_word(P::ds::mem_last_working)).size, END - g + 1) << "the grown size stays written";
}

// A block's end is its segment + size without the 16-bit wrap: with the
// arena reaching FFFFh, a block ending there fits, and one ending a
// paragraph later (whose 16-bit end would be 0, below everything) is the
// out-of-memory stop, allocating or growing.
// Growing the last block reads its segment word twice: the search's
// compare, then the ADD that gives the new end; whether kept copies are
// dropped or not, the end takes no read of its own.
TYPED_TEST(MemBlocks, GrowingReadsTheBlocksSegmentOnceAfterTheSearch) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        const char* what;
        bool keep_one;
    };
    for (const Case c : {Case{"into free space", false}, Case{"over a kept copy", true}}) {
        M m;
        fake_fatal(m);
        setup(m, 6);
        const uint16_t g = alloc(m, "G", 0x10);
        if (c.keep_one) {
            put_desc(m, slot(4), 0x10, uint16_t(g + 0x20), 1);
            m.set_ds_word(P::ds::mem_cache_first, slot(4));
        }
        const uint32_t seg_word = M::lin(P::dgroup, uint16_t(slot(1) + 14));
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::mem_shrink, {0, g, 0x28}).returned) << c.what;
            seen = log.within(seg_word, seg_word + 2);
        }
        EXPECT_EQ(seen, (std::vector<ReadSeen>{{seg_word, 2}, {seg_word, 2}})) << c.what;
        if (c.keep_one) {
            EXPECT_EQ(desc(m, slot(4)).kind, 0) << "the copy dropped";
        }
    }
}

TYPED_TEST(MemBlocks, AnEndPastFFFFhIsTheOutOfMemoryStop) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        const char* what;
        uint16_t second;  // paragraphs after a first block of 100h at 5000h
        bool grow;        // the second request grows the first block to that size
        uint16_t msg;     // 0: it fits
    };
    const Case cases[] = {
        {"an allocation ending at FFFFh", 0xAEFF, false, 0},
        {"an allocation ending at 10000h", 0xAF00, false, P::ds::msg_no_room},
        {"the largest request", 0xFFFF, false, P::ds::msg_no_room},
        {"growing to end at FFFFh", 0xAFFF, true, 0},
        {"growing to end at 10000h", 0xB000, true, P::ds::msg_grow_no_room},
    };
    for (const Case& c : cases) {
        M m;
        fake_fatal(m);
        setup(m, 6);
        m.set_ds_word(uint16_t(slot(5) + 14), 0xFFFF);
        m.set_ds_word(P::ds::mem_arena_end, 0xFFFF);
        const uint16_t first = alloc(m, "A", 0x100);
        CallResult r = c.grow ? m.call(P::Rid::mem_shrink, {0, first, c.second})
                              : m.call(P::Rid::mem_alloc, {name_at(m, "B"), c.second});
        EXPECT_EQ(r.returned, c.msg == 0) << c.what;
        EXPECT_EQ(stop.msg, c.msg) << c.what;
        if (c.msg == 0) {
            EXPECT_EQ(m.ds_word(P::ds::mem_high_water), 0xFFFF) << c.what;
        } else if (c.msg == P::ds::msg_no_room) {
            EXPECT_EQ(stop.a[1], c.second) << c.what << ": the paragraphs asked for";
        }
    }
}

TYPED_TEST(MemBlocks, EverySearchStopsThroughTheSharedTail) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const typename P::Rid ids[] = {P::Rid::mem_release_keep, P::Rid::mem_release_keep_newest, P::Rid::mem_free,
                            P::Rid::mem_block_size, P::Rid::mem_shrink, P::Rid::mem_move_down};
    for (typename P::Rid id : ids) {
        M m;
        fake_fatal(m);
        setup(m, 6);
        alloc(m, "A", 0x10);
        uint16_t kept = alloc(m, "K", 0x10);
        on_block(m, P::Rid::mem_release_keep, kept);  // kept copies are never found by segment
        m.traces.clear();
        m.blocks.clear();
        const uint16_t tail = M::far_to(P::Rid::mem_search_failed).off;
        PollTrail ticks(m.traces);
        EntryCharge charge;
        CallResult r = m.call(id, {0, uint16_t(END - 0x10), 5});
        const char* name = P::addr[size_t(id)].name;
        EXPECT_TRUE(r.exited) << name;
        EXPECT_EQ(stop.msg, P::ds::msg_block_not_found);
        EXPECT_EQ(stop.a[0], END - 0x10);
        EXPECT_NE(std::find(m.traces.begin(), m.traces.end(), Here<P>::id_of(P::Rid::mem_search_failed)), m.traces.end());
        // The tail's block is charged at its own offset; the call returns 12
        // bytes into the tail: PUSH [BP+8] (3), the message offset loaded (3)
        // and pushed (1), the far call (5), four instructions.
        ASSERT_FALSE(m.blocks.empty()) << name;
        EXPECT_EQ(m.blocks.back(), tail) << name;
        EXPECT_EQ(stop.back, uint16_t(tail + 12)) << name;
        EXPECT_EQ(charge.charges().back(), 4u) << name;
        // The searches after the tail jump back to it, a poll point; the one
        // before it runs on into it.
        const bool back = P::addr[size_t(id)].off > tail;
        const size_t at_tail = size_t(std::count_if(ticks.polls.begin(), ticks.polls.end(),
                                                    [&](const auto& p) { return p.target == tail; }));
        EXPECT_EQ(at_tail, back ? 1u : 0u) << name;
        if (back) {
            EXPECT_EQ(ticks.polls.back().target, tail) << name << ": the last poll before the stop";
        }
    }
    // A second free of an inner block passes quietly; of the last one it stops.
    M m;
    fake_fatal(m);
    setup(m, 6);
    uint16_t a = alloc(m, "A", 0x10), b = alloc(m, "B", 0x10);
    EXPECT_TRUE(on_block(m, P::Rid::mem_free, a).returned);
    EXPECT_TRUE(on_block(m, P::Rid::mem_free, a).returned);
    EXPECT_TRUE(on_block(m, P::Rid::mem_free, b).returned);
    EXPECT_TRUE(on_block(m, P::Rid::mem_free, b).exited);
}

// The surface release, of the programs whose table has it.
JABWELL_PROGRAMS(SurfaceRelease, Vga, Ega, Tandy, Cga);

TYPED_TEST(SurfaceRelease, OnlyOfTheNewestContext) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const uint16_t CS = M::far_to(P::Rid::surf_release_buffer).seg;  // the pool's code segment
    M m;
    fake_fatal(m);
    setup(m, 6);
    Fake& freed = m.fake(P::Rid::mem_free);
    // Two contexts carved at CS:5000 (10 rows) and CS:5032 (4 rows); their
    // headers in the blocks at offset 0, height at +2.
    m.poke_word(CS, 0x5000, 0), m.poke_word(CS, 0x5002, 0x4100);
    m.poke_word(CS, 0x5032, 0), m.poke_word(CS, 0x5034, 0x4200);
    m.poke_word(0x4100, 2, 10), m.poke_word(0x4200, 2, 4);
    m.poke_word(CS, P::cs::surf_pool_top, 0x5032 + 30 + 8);
    CallResult r;
    {
        // The stop: DS := SS, the message's offset pushed, the far call.
        EntryCharge charge;
        r = m.call(P::Rid::surf_release_buffer, {Far{0x5000, CS}});
        ASSERT_FALSE(charge.charges().empty());
        // The frame and three PUSHes, LES DI, LDS SI, AX from the height
        // (three), DX = DI + AX (two), the pool's top compared and the jump.
        EXPECT_EQ(charge.cycles(), 14u);
        EXPECT_EQ(charge.charges().back(), 5u) << "MOV AX,SS; MOV DS,AX; MOV AX,msg; PUSH AX; CALL";
    }
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(stop.msg, P::ds::msg_surface_order);
    EXPECT_EQ(m.word(CS, P::cs::surf_pool_top), 0x5032 + 38);
    EntryCharge freeing;
    r = m.call(P::Rid::surf_release_buffer, {Far{0x5032, CS}});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(freeing.charges().back(), 6u) << "ADD SP,4; POP DI, POP SI, POP DS, POP BP, RETF";
    EXPECT_EQ(freeing.cycles(), 14u);
    EXPECT_EQ(m.word(CS, P::cs::surf_pool_top), 0x5032);
    ASSERT_EQ(freed.count(), 1u);
    EXPECT_EQ(freed.arg(0, 0), 0);
    EXPECT_EQ(freed.arg(0, 1), 0x4200);
    EXPECT_EQ(freed.calls[0].regs.DS, P::dgroup);
    r = m.call(P::Rid::surf_release_buffer, {Far{0x5000, CS}});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(m.word(CS, P::cs::surf_pool_top), 0x5000);
    EXPECT_EQ(r.regs.DS, P::dgroup);
}

// LDS SI takes the context's block from the offset word, then the segment
// word; each is read once.
TYPED_TEST(SurfaceRelease, TheContextsBlockIsLoadedOffsetFirst) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const uint16_t CS = M::far_to(P::Rid::surf_release_buffer).seg;
    M m;
    fake_fatal(m);
    setup(m, 6);
    m.fake(P::Rid::mem_free);
    m.poke_word(CS, 0x5000, 0), m.poke_word(CS, 0x5002, 0x4100);
    m.poke_word(0x4100, 2, 10);
    m.poke_word(CS, P::cs::surf_pool_top, 0x5000 + 30 + 20);
    const uint32_t at = M::lin(CS, 0x5000);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::surf_release_buffer, {Far{0x5000, CS}}).returned);
        seen = log.within(at, at + 4);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{{at, 2}, {at + 2, 2}}));
}

// The Tandy program's own text places the release's two calls: mem_free
// returns to 36CCh, the stop's call to 36E2h, both in its code segment.
JABWELL_PROGRAMS(SurfaceReleaseCalls, Tandy);

TYPED_TEST(SurfaceReleaseCalls, ReturnWhereTheTextPlacesThem) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const uint16_t CS = M::far_to(P::Rid::surf_release_buffer).seg;
    struct Case {
        uint16_t pool_top;
        typename P::Rid callee;
        uint16_t ret;
    };
    const Case cases[] = {{0x5000 + 30 + 8, P::Rid::mem_free, 0x36CC}, {0x5000 + 30 + 10, P::Rid::sys_fatal_error, 0x36E2}};
    for (const Case& c : cases) {
        M m;
        setup(m, 6);
        uint16_t ret_ip = 0, ret_cs = 0;
        Fake& callee = m.fake(c.callee);
        callee.action = [&] {
            ret_ip = cpu_read_word(cpu_regs.SS, cpu_regs.SP);
            ret_cs = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2));
            if (c.callee == P::Rid::sys_fatal_error) cpu_exit_program(3);
        };
        m.poke_word(CS, 0x5000, 0), m.poke_word(CS, 0x5002, 0x4200);
        m.poke_word(0x4200, 2, 4);
        m.poke_word(CS, P::cs::surf_pool_top, c.pool_top);
        m.call(P::Rid::surf_release_buffer, {Far{0x5000, CS}});
        ASSERT_EQ(callee.count(), 1u);
        EXPECT_EQ(ret_ip, c.ret);
        EXPECT_EQ(ret_cs, CS);
    }
}

// A few hundred random operations against a model: every live block keeps
// its bytes, live blocks never overlap, kept copies hold what was given back.
TYPED_TEST(MemBlocks, RandomOperationsKeepEveryLiveBlock) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fake_fatal(m);
    m.budget = 50'000'000;
    constexpr int SLOTS = 12;
    setup(m, SLOTS);
    struct Block {
        uint16_t seg, size;
        uint8_t fill;
    };
    std::map<std::string, Block> live;
    std::map<std::string, Block> kept;  // content given back, by name
    std::mt19937 rng(1234);
    int serial = 0, taken_back = 0, moved = 0;
    auto pick = [&](std::map<std::string, Block>& from) {
        auto it = from.begin();
        std::advance(it, rng() % from.size());
        return it;
    };
    for (int step = 0; step < 400; step++) {
        uint16_t last = m.ds_word(P::ds::mem_last_working), low = m.ds_word(P::ds::mem_cache_first), top = m.ds_word(P::ds::mem_table_last);
        uint16_t alloc_end = uint16_t(desc(m, last).seg + desc(m, last).size);
        int op = int(rng() % 7);
        if (op == 0 || live.empty()) {
            uint16_t size = uint16_t(1 + rng() % 0x17F);  // no zero sizes: one segment, one block
            bool slot_free = low > uint16_t(last + 18) || low != top;
            if (!slot_free || alloc_end + size > END) continue;
            std::string name = std::to_string(serial++);
            name.insert(name.begin(), 'B');
            Block b{alloc(m, name, size), size, uint8_t(rng())};
            ASSERT_EQ(b.seg, alloc_end);
            fill(b.seg, size, b.fill);
            live[name] = b;
        } else if (op == 1) {
            auto it = pick(live);
            on_block(m, P::Rid::mem_free, it->second.seg);
            live.erase(it);
        } else if (op == 2 || op == 3) {
            auto it = pick(live);
            CallResult r = on_block(m, op == 2 ? P::Rid::mem_release_keep : P::Rid::mem_release_keep_newest,
                                    it->second.seg);
            ASSERT_TRUE(r.returned);
            kept[it->first] = it->second;
            live.erase(it);
        } else if (op == 4 && !kept.empty()) {
            auto it = pick(kept);
            bool present = false;
            for (uint16_t d = low; d < top; d = uint16_t(d + 18)) present |= desc(m, d).name == it->first;
            CallResult r = m.call(P::Rid::mem_prepare_load, {name_at(m, it->first)});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(r.regs.DX != 0, present) << it->first;
            if (r.regs.DX) {
                taken_back++;
                EXPECT_EQ(r.regs.DX, alloc_end);
                live[it->first] = {r.regs.DX, it->second.size, it->second.fill};
            }
            kept.erase(it);
        } else if (op == 5) {
            auto it = pick(live);
            uint16_t to = on_block(m, P::Rid::mem_move_down, it->second.seg).regs.DX;
            if (to != it->second.seg) moved++;
            EXPECT_LE(to, it->second.seg);
            it->second.seg = to;
        } else {
            auto it = pick(live);
            uint16_t size = uint16_t(1 + rng() % it->second.size);
            if (it->second.seg + it->second.size == alloc_end && rng() % 2 && low == top)
                size = uint16_t(it->second.size + rng() % (END - alloc_end + 1));
            CallResult r = m.call(P::Rid::mem_shrink, {0, it->second.seg, size});
            ASSERT_TRUE(r.returned);
            if (size > it->second.size) fill(it->second.seg, size, it->second.fill);
            it->second.size = size;
        }
        // The model against the table and the arena.
        std::vector<std::pair<uint16_t, uint16_t>> spans;
        for (auto& [name, b] : live) {
            EXPECT_TRUE(holds(b.seg, b.size, b.fill)) << "step " << step << " " << name;
            EXPECT_EQ(on_block(m, P::Rid::mem_block_size, b.seg).regs.AX, b.size) << name;
            EXPECT_GE(b.seg, START);
            EXPECT_LE(b.seg + b.size, END);
            if (b.size) spans.push_back({b.seg, uint16_t(b.seg + b.size)});
        }
        for (uint16_t d = m.ds_word(P::ds::mem_cache_first); d < m.ds_word(P::ds::mem_table_last); d = uint16_t(d + 18)) {
            Desc k = desc(m, d);
            EXPECT_EQ(k.kind, 1) << "step " << step;
            ASSERT_TRUE(kept.count(k.name)) << k.name;
            EXPECT_EQ(kept[k.name].size, k.size);
            EXPECT_TRUE(holds(k.seg, k.size, kept[k.name].fill)) << "step " << step << " kept " << k.name;
            if (k.size) spans.push_back({k.seg, uint16_t(k.seg + k.size)});
        }
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); i++)
            ASSERT_LE(spans[i - 1].second, spans[i].first) << "overlap at step " << step;
        ASSERT_LT(m.ds_word(P::ds::mem_last_working), m.ds_word(P::ds::mem_cache_first));
    }
    EXPECT_GT(taken_back, 5);
    EXPECT_GT(moved, 2);
}

}  // namespace
