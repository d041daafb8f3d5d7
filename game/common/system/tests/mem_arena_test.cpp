// The memory manager's set-up, free space, paragraph copies, file-name part,
// cache compaction and cached-name look-up, on a descriptor table and a DOS
// written by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/hook_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/saved_si_di.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t PATH_TEXT = 0x0400;  // the test's own place

JABWELL_PROGRAMS(MemArena, Vga, Ega, Tandy, Cga);

// A descriptor table at DS:7E40 (bottom sentinel first, top sentinel last),
// its first and last pointers in the program's data as it holds them.
// Paths at DS:0400 are the test's own place too.
constexpr uint16_t TABLE = 0x7E40;  // the test's own place
uint16_t slot(int i) { return uint16_t(TABLE + 18 * i); }

struct Desc {
    std::string name;
    uint16_t size, seg, state;
};

// A block's name: its kind letter and its seed.
std::string block_name(char kind, uint32_t seed) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%u", kind, unsigned(seed));
    return buf;
}

template <class P>
void write_desc(GameMachine<P>& m, uint16_t at, const Desc& d) {
    for (int i = 0; i < 12; i++)
        m.poke(P::dgroup, uint16_t(at + i), {uint8_t(i < int(d.name.size()) ? d.name[size_t(i)] : 0)});
    m.set_ds_word(uint16_t(at + 12), d.size);
    m.set_ds_word(uint16_t(at + 14), d.seg);
    m.set_ds_word(uint16_t(at + 16), d.state);
}

template <class P>
uint16_t seg_of(const GameMachine<P>& m, uint16_t at) { return m.ds_word(uint16_t(at + 14)); }
template <class P>
uint16_t size_of(const GameMachine<P>& m, uint16_t at) { return m.ds_word(uint16_t(at + 12)); }
template <class P>
uint16_t state_of(const GameMachine<P>& m, uint16_t at) { return m.ds_word(uint16_t(at + 16)); }

template <class P>
void write_table(GameMachine<P>& m, int slots) {
    m.set_ds_word(P::ds::mem_table_first, slot(0));
    m.set_ds_word(P::ds::mem_table_last, slot(slots - 1));
    write_desc(m, slot(0), {"", 0, 0, 2});
    for (int i = 1; i < slots - 1; i++) write_desc(m, slot(i), {"junk", 7, 0x1234, 2});
    write_desc(m, slot(slots - 1), {"", 0, 0, 1});
}

// A table of the slots given whose cached descriptors, from the top
// sentinel in the last slot down, are the ones listed: the lowest kept
// pointer on the last of them, the last working slot 0.
template <class P>
void write_cached(GameMachine<P>& m, int slots, const std::vector<Desc>& from_top) {
    write_table(m, slots);
    for (size_t i = 0; i < from_top.size(); i++) write_desc(m, slot(slots - 1 - int(i)), from_top[i]);
    m.set_ds_word(P::ds::mem_cache_first, slot(slots - int(from_top.size())));
    m.set_ds_word(P::ds::mem_last_working, slot(0));
}

// DOS memory functions over one free area from `free_start` up to `dos_top`.
struct Dos {
    uint8_t major = 5;
    uint16_t dos_top = 0xA000;
    uint16_t free_start = 0x4000;
    std::vector<uint16_t> bx_seen;  // BX at each 48h and 4Ah
};

void script_dos(RoutineMachine& m, Dos& dos) {
    m.on_int(0x21, [&dos] {
        uint8_t ah = hi(cpu_regs.AX);
        cpu_regs.CF = 0;
        if (cpu_regs.AX == 0x3000) {
            cpu_regs.AX = dos.major;
        } else if (ah == 0x62) {
            cpu_regs.BX = 0x0813;
        } else if (ah == 0x48) {
            dos.bx_seen.push_back(cpu_regs.BX);
            uint16_t largest = uint16_t(dos.dos_top - dos.free_start);
            if (cpu_regs.BX > largest) cpu_regs.CF = 1, cpu_regs.AX = 8, cpu_regs.BX = largest;
            else cpu_regs.AX = dos.free_start;
        } else if (ah == 0x4A) {
            dos.bx_seen.push_back(cpu_regs.BX);
            uint16_t largest = uint16_t(dos.dos_top - cpu_regs.ES);
            if (cpu_regs.BX > largest) cpu_regs.CF = 1, cpu_regs.AX = 8, cpu_regs.BX = largest;
        }
    });
}

std::vector<uint8_t> dos_functions(const RoutineMachine& m) {
    std::vector<uint8_t> out;
    for (auto [n, ax] : m.ints)
        if (n == 0x21) out.push_back(hi(ax));
    return out;
}

TYPED_TEST(MemArena, InitTakesTheArenaFromDosOnceAndEmptiesTheTable) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        uint8_t major;
        uint16_t dos_top, base;      // base: the base segment word
        std::vector<uint8_t> calls;  // int 21h functions
        std::vector<uint16_t> bx;    // BX of the 48h and both 4Ah
        const char* why;
    };
    const Case cases[] = {
        {5, 0xA000, 0x0813, {0x30, 0x62, 0x48, 0x4A, 0x4A}, {100, 0x6000, 0x6000}, "DOS 5: the PSP; the limit reached"},
        {2, 0xA000, M::far_to(P::Rid::mem_init).seg, {0x30, 0x48, 0x4A, 0x4A}, {100, 0x6000, 0x6000}, "DOS 2: CS stands for the PSP"},
        {5, 0x9000, 0x0813, {0x30, 0x62, 0x48, 0x4A, 0x4A}, {100, 0x6000, 0x5000},
         "a limit DOS cannot reach: the second resize takes the largest size"},
    };
    for (const Case& c : cases) {
        M m;
        write_table(m, 6);
        Dos dos;
        dos.major = c.major;
        dos.dos_top = c.dos_top;
        script_dos(m, dos);
        m.set_ds_word(P::ds::mem_last_working, slot(3));
        m.set_ds_word(P::ds::mem_cache_first, slot(4));
        CallResult r = m.call(P::Rid::mem_init, {0xA000});
        EXPECT_TRUE(r.returned) << c.why;
        EXPECT_EQ(dos_functions(m), c.calls) << c.why;
        EXPECT_EQ(dos.bx_seen, c.bx) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::mem_base_segment), c.base) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::mem_data_segment), P::dgroup) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::mem_arena_start), 0x4000) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::mem_arena_end), c.dos_top) << c.why;
        EXPECT_EQ(seg_of(m, slot(0)), 0x4000) << c.why;
        EXPECT_EQ(seg_of(m, slot(5)), c.dos_top) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(0)) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::mem_cache_first), slot(5)) << c.why;
        for (int i = 1; i < 5; i++) EXPECT_EQ(state_of(m, slot(i)), 0) << c.why;
        EXPECT_EQ(state_of(m, slot(0)), 2) << "sentinels are not written";
        EXPECT_EQ(state_of(m, slot(5)), 1) << "sentinels are not written";
        r = m.call(P::Rid::mem_free_paragraphs);
        EXPECT_EQ(r.regs.AX, uint16_t(c.dos_top - 0x4000)) << c.why;
    }
}

TYPED_TEST(MemArena, ASecondInitCallsNoDosAllocationAndKeepsTheBounds) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    write_table(m, 5);
    Dos dos;
    script_dos(m, dos);
    m.call(P::Rid::mem_init_default);
    write_desc(m, slot(1), {"A.DAT", 0x10, 0x4000, 2});
    write_desc(m, slot(3), {"B.DAT", 0x10, 0x9FF0, 1});
    m.set_ds_word(P::ds::mem_last_working, slot(1));
    m.set_ds_word(P::ds::mem_cache_first, slot(3));
    m.set_ds_word(P::ds::mem_data_segment, 0);
    m.ints.clear();
    m.call(P::Rid::mem_init, {0x8000});
    EXPECT_EQ(dos_functions(m), (std::vector<uint8_t>{0x30, 0x62}));
    EXPECT_EQ(m.ds_word(P::ds::mem_arena_end), 0xA000);
    EXPECT_EQ(m.ds_word(P::ds::mem_arena_start), 0x4000);
    EXPECT_EQ(m.ds_word(P::ds::mem_data_segment), P::dgroup);
    EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(0));
    EXPECT_EQ(m.ds_word(P::ds::mem_cache_first), slot(4));
    EXPECT_EQ(state_of(m, slot(1)), 0);
    EXPECT_EQ(state_of(m, slot(3)), 0);
}

TYPED_TEST(MemArena, ReserveTakesParagraphsOffTheEndOnEveryCall) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    write_table(m, 4);
    Dos dos;
    script_dos(m, dos);
    EXPECT_TRUE(m.call(P::Rid::mem_init_reserve, {0x400}).returned);
    EXPECT_EQ(m.ds_word(P::ds::mem_arena_end), 0x9C00);
    EXPECT_EQ(seg_of(m, slot(3)), 0x9C00);
    EXPECT_EQ(m.call(P::Rid::mem_free_paragraphs).regs.AX, 0x6000 - 0x400);
    m.call(P::Rid::mem_init_reserve, {0x400});
    EXPECT_EQ(m.ds_word(P::ds::mem_arena_end), 0x9800);
    EXPECT_EQ(seg_of(m, slot(3)), 0x9800);
}

// The two front ends of the set-up (mem_init faked to charge nothing): the
// default's 13 bytes are MOV AX, PUSH AX and the call, ADD SP,2 and RETF;
// the reserve's 31 add the frame, the argument's load, the top sentinel's
// address into BX and the two SUBs, and leave AX the argument, BX the
// sentinel and the flags of the second SUB.
TYPED_TEST(MemArena, TheSetUpFrontEndsChargeTheirBytes) {
    using P = TypeParam;
    using M = GameMachine<P>;
    {
        M m;
        Fake& init = m.fake(P::Rid::mem_init);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::mem_init_default).returned);
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{3, 2}));
        ASSERT_EQ(init.count(), 1u);
        EXPECT_EQ(init.arg(0, 0), 0xA000);
    }
    struct Case {
        uint16_t end, n;
        uint8_t cf, zf;
    };
    for (Case c : {Case{0x9000, 0x400, 0, 0}, Case{0x0400, 0x400, 0, 1}, Case{0x0100, 0x400, 1, 0}}) {
        M m;
        write_table(m, 4);
        m.fake(P::Rid::mem_init);
        m.set_ds_word(P::ds::mem_arena_end, c.end);
        cpu_regs.CF = uint8_t(!c.cf), cpu_regs.ZF = uint8_t(!c.zf);
        CallResult r;
        {
            EntryCharge charge;
            r = m.call(P::Rid::mem_init_reserve, {c.n});
            EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{5, 7})) << c.end;
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.ds_word(P::ds::mem_arena_end), uint16_t(c.end - c.n));
        EXPECT_EQ(r.regs.AX, c.n);
        EXPECT_EQ(r.regs.BX, m.ds_word(P::ds::mem_table_last));
        EXPECT_EQ(r.regs.CF, c.cf) << c.end;
        EXPECT_EQ(r.regs.ZF, c.zf) << c.end;
    }
}

TYPED_TEST(MemArena, ResetTakesTheSizeOrTheLargestBlock) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        uint16_t want, dos_top, end;
        std::vector<uint16_t> bx;
    };
    const Case cases[] = {
        {0x2000, 0xA000, 0x6000, {0x2000}},
        {0x8000, 0x9000, 0x9000, {0x8000, 0x5000}},  // refused, then DOS's largest
    };
    for (const Case& c : cases) {
        M m;
        write_table(m, 4);
        Dos dos;
        dos.dos_top = c.dos_top;
        script_dos(m, dos);
        m.set_ds_word(P::ds::mem_last_working, slot(1));
        EXPECT_TRUE(m.call(P::Rid::mem_reset, {c.want}).returned);
        EXPECT_EQ(dos.bx_seen, c.bx);
        EXPECT_EQ(dos_functions(m), std::vector<uint8_t>(c.bx.size(), 0x48)) << "no version or PSP query";
        EXPECT_EQ(m.ds_word(P::ds::mem_base_segment), M::far_to(P::Rid::mem_reset).seg) << "CS";
        EXPECT_EQ(m.ds_word(P::ds::mem_arena_start), 0x4000);
        EXPECT_EQ(m.ds_word(P::ds::mem_arena_end), c.end);
        EXPECT_EQ(seg_of(m, slot(0)), 0x4000);
        EXPECT_EQ(seg_of(m, slot(3)), c.end);
        EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(0));
        EXPECT_EQ(state_of(m, slot(1)), 0);
    }
}

// The set-up and the reset save SI, then DI, below BP and give them back,
// whether they take the arena from DOS or find it taken.
TYPED_TEST(MemArena, InitAndResetSaveSiThenDi) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2);
    for (typename P::Rid id : {P::Rid::mem_init, P::Rid::mem_reset}) {
        GameMachine<P> m;
        write_table(m, 4);
        Dos dos;
        script_dos(m, dos);
        for (const char* what : {"the first call", "a later call"}) {
            SCOPED_TRACE(std::string(id == P::Rid::mem_init ? "mem_init, " : "mem_reset, ") + what);
            mark_si_di();
            CallResult r = m.call(id, {id == P::Rid::mem_init ? uint16_t(0xA000) : uint16_t(0x2000)});
            ASSERT_TRUE(r.returned);
            expect_si_di_kept(r, uint16_t(BP - 2), uint16_t(BP - 4));
        }
    }
}

// Each block's offset with the word at `looked` (a linear address) as the
// block begins.
struct LookedStamp {
    uint16_t ip, word;
};
inline uint32_t looked = 0;
struct LookedStamps : HookStamps<LookedStamps, LookedStamp, uint16_t, cpu_insn_hook> {
    static LookedStamp stamp(uint16_t ip) { return {ip, cpu_read_word(uint16_t(looked >> 4), uint16_t(looked & 15))}; }
};

// Where the table reset lies inside mem_init: the program's offset of it,
// or, where its description gives none, the running entry's own.
template <class P>
uint16_t table_reset_at(typename P::Rid running) {
    if constexpr (requires { P::cs::mem_table_reset; })
        return P::cs::mem_table_reset;
    else
        return GameMachine<P>::far_to(running).off;
}

// mem_reset ends with a jump back into mem_init's table reset: a poll point
// aimed at the reset, met before the table is touched; mem_init runs on into
// the reset and polls first in its walk. The block that starts the reset,
// reached from either and whether or not the arena was taken before, lies
// at the reset's offset.
TYPED_TEST(MemArena, ResetJumpsBackIntoTheTableResetAPollPoint) {
    using P = TypeParam;
    using M = GameMachine<P>;
    for (typename P::Rid id : {P::Rid::mem_init, P::Rid::mem_reset}) {
        for (bool taken : {false, true}) {
            SCOPED_TRACE(std::string(id == P::Rid::mem_init ? "mem_init" : "mem_reset") + (taken ? ", taken" : ""));
            M m;
            write_table(m, 4);
            Dos dos;
            script_dos(m, dos);
            m.set_ds_word(P::ds::mem_cache_first, slot(1));  // the reset sets it to the top sentinel
            if (taken) m.set_ds_word(P::ds::mem_arena_end, 0x9000);
            looked = RoutineMachine::lin(P::dgroup, P::ds::mem_cache_first);
            LookedStamps blocks;
            PollTrail trail(m.traces, [&] { return long(m.ds_word(P::ds::mem_cache_first)); });
            ASSERT_TRUE(m.call(id, {id == P::Rid::mem_init ? uint16_t(0xA000) : uint16_t(0x2000)}).returned);
            ASSERT_EQ(m.ds_word(P::ds::mem_cache_first), slot(3));
            std::vector<uint16_t> before;  // the polls met before the reset's first store
            for (const PollTrail::Poll& p : trail.polls)
                if (p.seen == slot(1)) before.push_back(p.target);
            EXPECT_EQ(before, (id == P::Rid::mem_reset ? std::vector<uint16_t>{table_reset_at<P>(id)}
                                                       : std::vector<uint16_t>{}));
            size_t k = 0;
            while (k < blocks.stamps.size() && blocks.stamps[k].word == slot(1)) k++;
            ASSERT_GT(k, 0u);
            ASSERT_LT(k, blocks.stamps.size());
            EXPECT_EQ(blocks.stamps[k - 1].ip, table_reset_at<P>(id)) << "the block that stores";
        }
    }
}

// The table reset by its 36 bytes (the way out included): the copies with
// the top kept in AX, the walk's start and its first test in one block (7),
// then each descriptor between the sentinels its store, ADD, CMP and JB, and
// POP DI, POP SI, POP BP, RETF; AX the top sentinel, BX the walk's end.
TYPED_TEST(MemArena, TheTableResetChargesItsPassesAndItsWayOut) {
    using P = TypeParam;
    for (typename P::Rid id : {P::Rid::mem_init, P::Rid::mem_reset}) {
        for (int n : {2, 3, 5}) {
            GameMachine<P> m;
            write_table(m, n);
            Dos dos;
            script_dos(m, dos);
            m.set_ds_word(P::ds::mem_arena_end, 0x9000);
            EntryCharge charge;
            CallResult r = m.call(id, {0xA000});
            ASSERT_TRUE(r.returned);
            std::vector<uint64_t> want(size_t(n - 2), 4);
            want.insert(want.begin(), 7);
            want.push_back(4);
            EXPECT_EQ(r.regs.AX, slot(n - 1)) << "AX the top";
            EXPECT_EQ(r.regs.BX, slot(n - 1)) << "BX the walk's end";
            const std::vector<uint64_t> c = charge.charges();
            ASSERT_GE(c.size(), want.size());
            EXPECT_EQ(std::vector<uint64_t>(c.end() - long(want.size()), c.end()), want)
                << (id == P::Rid::mem_init ? "mem_init " : "mem_reset ") << n;
        }
    }
}

// Each stretch of the set-ups between their DOS calls, by path. mem_init:
// the frame's four instructions, MOV AX,3000h and the INT (6); BX = CS, the
// version's CMP and JL (3); MOV AH,62h and the INT (2); the two stores, the
// end's CMP and its jump (4); then the arena's three requests (3, 8, 2) and
// its bounds (5). mem_reset: the frame, the CS and DS stores, CMP and the
// jump (8); the request (3); the carry's jump with the bounds' seven stores
// and the JMP back (9), or, refused, the jump and the second request (3)
// and then the eight. Both end in the table reset: 7, a pass for each of
// the two descriptors between the sentinels (4), the way out (4).
TYPED_TEST(MemArena, TheSetUpsChargeEachStretchBetweenTheirDosCalls) {
    using P = TypeParam;
    struct Case {
        const char* why;
        bool reset, taken;
        uint16_t arg, dos_top;
        std::vector<uint64_t> want;
    };
    const Case cases[] = {
        {"mem_init, the arena taken from DOS", false, false, 0xA000, 0xA000, {6, 3, 2, 4, 3, 8, 2, 5, 7, 4, 4, 4}},
        {"mem_init, the arena there", false, true, 0xA000, 0xA000, {6, 3, 2, 4, 7, 4, 4, 4}},
        {"mem_reset, granted", true, false, 0x2000, 0xA000, {8, 3, 9, 7, 4, 4, 4}},
        {"mem_reset, refused, then the largest block", true, false, 0x8000, 0x9000, {8, 3, 3, 8, 7, 4, 4, 4}},
        {"mem_reset, the arena there", true, true, 0x2000, 0xA000, {8, 7, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        write_table(m, 4);
        Dos dos;
        dos.dos_top = c.dos_top;
        script_dos(m, dos);
        if (c.taken) m.set_ds_word(P::ds::mem_arena_end, 0x9000);
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.reset ? P::Rid::mem_reset : P::Rid::mem_init, {c.arg}).returned) << c.why;
        EXPECT_EQ(charge.charges(), c.want) << c.why;
    }
}

TYPED_TEST(MemArena, FreeParagraphsCountFromTheLastWorkingBlockToTheTop) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    write_table(m, 5);
    write_desc(m, slot(0), {"", 0, 0x4000, 2});
    write_desc(m, slot(1), {"A", 0x123, 0x4000, 2});
    write_desc(m, slot(3), {"C", 0x100, 0x9F00, 1});  // cached space counts as free
    write_desc(m, slot(4), {"", 0, 0xA000, 1});
    m.set_ds_word(P::ds::mem_last_working, slot(1));
    m.set_ds_word(P::ds::mem_cache_first, slot(3));
    EXPECT_EQ(m.call(P::Rid::mem_free_paragraphs).regs.AX, 0xA000 - 0x4123);
}

// Pseudo-random bytes, a function of the address and a seed.
uint8_t pattern(uint32_t at, uint32_t seed) { return uint8_t((at * 2654435761u + seed * 40503u) >> 13); }

void fill(uint16_t seg, uint32_t paras, uint32_t seed) {
    for (uint32_t a = seg * 16u; a < seg * 16u + paras * 16u; a++) cpu_memory[a] = pattern(a, seed);
}

TYPED_TEST(MemArena, ParagraphCopiesRunInChunks) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        typename P::Rid routine;
        uint16_t src, dst, count;
        uint16_t es_after;  // ES is left where the last chunk ended
        const char* why;
    };
    const Case cases[] = {
        {P::Rid::mem_copy_paragraphs, 0x7000, 0x5000, 0, 0x5000, "nothing copied"},
        {P::Rid::mem_copy_paragraphs, 0x7000, 0x5000, 1, 0x6000, "one paragraph"},
        {P::Rid::mem_copy_paragraphs, 0x7000, 0x5000, 0x1000, 0x6000, "exactly one chunk"},
        {P::Rid::mem_copy_paragraphs, 0x8000, 0x5000, 0x2345, 0x8000, "1000h, 1000h, 345h"},
        {P::Rid::mem_copy_paragraphs, 0x5001, 0x5000, 0x2345, 0x8000, "one paragraph down, overlapping"},
        {P::Rid::mem_move_paragraphs, 0x5000, 0x8000, 0, 0x8000, "nothing moved"},
        {P::Rid::mem_move_paragraphs, 0x5000, 0x8000, 0x2345, 0x8000, "1000h, 1000h, 345h from the top"},
        {P::Rid::mem_move_paragraphs, 0x5000, 0x5001, 0x2345, 0x5001, "one paragraph up, overlapping"},
    };
    for (const Case& c : cases) {
        M m;
        fill(0x5000, 0x8000, 7);
        std::vector<uint8_t> want(cpu_memory, cpu_memory + MEMORY_SIZE);
        std::vector<uint8_t> src(want.begin() + c.src * 16, want.begin() + (c.src + c.count) * 16);
        std::copy(src.begin(), src.end(), want.begin() + c.dst * 16);
        cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222, cpu_regs.DF = 1;
        CallResult r = m.call(c.routine, {c.src, c.dst, c.count});
        EXPECT_TRUE(r.returned) << c.why;
        EXPECT_TRUE(std::equal(want.begin() + 0x50000, want.begin() + 0xD0000, cpu_memory + 0x50000)) << c.why;
        EXPECT_EQ(r.regs.ES, c.es_after) << c.why;
        EXPECT_EQ(r.regs.DF, 0) << c.why;
        EXPECT_EQ(r.regs.DS, P::dgroup) << c.why;
        EXPECT_EQ(r.regs.SI, 0x1111) << c.why;
        EXPECT_EQ(r.regs.DI, 0x2222) << c.why;
    }
}

// The copies' instructions: the copy's frame, CLD, the count, ES and DS
// (9), the move's frame, STD, the count and the two segments' sums (13);
// each pass opens with the count's test and jump (2), then the chunk's
// steps, one more for a full chunk (copy 18 or 19, move 20 or 21), the
// words moved landing in the next test's block; the way out is the three
// POPs, POP BP and RETF, the move's CLD before them.
TYPED_TEST(MemArena, ParagraphCopiesChargeTheirInstructions) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        typename P::Rid routine;
        uint16_t count;
        std::vector<uint64_t> want;
    };
    const Case cases[] = {
        {P::Rid::mem_copy_paragraphs, 0, {9, 2, 5}},
        {P::Rid::mem_copy_paragraphs, 1, {9, 2, 18, 2 + 8, 5}},
        {P::Rid::mem_copy_paragraphs, 0x1000, {9, 2, 19, 2 + 0x8000, 5}},
        {P::Rid::mem_move_paragraphs, 0, {13, 2, 6}},
        {P::Rid::mem_move_paragraphs, 1, {13, 2, 20, 2 + 8, 6}},
        {P::Rid::mem_move_paragraphs, 0x1000, {13, 2, 21, 2 + 0x8000, 6}},
    };
    for (const Case& c : cases) {
        M m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.routine, {0x5000, 0x7000, c.count}).returned);
        EXPECT_EQ(charge.charges(), c.want) << P::addr[size_t(c.routine)].name << " " << c.count;
    }
}

// A copy the wrong way over an overlap smears: the paragraph repeated shows
// the order.
TYPED_TEST(MemArena, CopyIsLowestFirstAndMoveHighestFirst) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    fill(0x3000, 0x20, 3);
    std::vector<uint8_t> first(cpu_memory + 0x30000, cpu_memory + 0x30010);
    m.call(P::Rid::mem_copy_paragraphs, {0x3000, 0x3001, 0x10});
    for (uint32_t p = 0; p <= 0x10; p++)
        EXPECT_TRUE(std::equal(first.begin(), first.end(), cpu_memory + 0x30000 + p * 16)) << p;

    fill(0x3000, 0x20, 4);
    std::vector<uint8_t> last(cpu_memory + 0x30100, cpu_memory + 0x30110);
    m.call(P::Rid::mem_move_paragraphs, {0x3001, 0x3000, 0x10});
    for (uint32_t p = 0; p <= 0x10; p++)
        EXPECT_TRUE(std::equal(last.begin(), last.end(), cpu_memory + 0x30000 + p * 16)) << p;
}

TYPED_TEST(MemArena, FileNamePartFollowsTheLastColonOrBackslash) {
    using P = TypeParam;
    using M = GameMachine<P>;
    // PUSH BP, MOV BP,SP, PUSH SI, CLD, MOV SI, MOV BX,SI (6); a byte:
    // LODSB, OR AL,AL, JZ, CMP ':', JZ, CMP '\\', JNZ back (7), a ':' the
    // first CMP's JZ, MOV BX,SI and JMP back (7), a '\\' both CMPs, MOV
    // BX,SI and JMP back (9); the 0: LODSB, OR, JZ (3); MOV AX,BX, POP SI,
    // POP BP, RETF (4): the 32 bytes of the routine.
    struct Case {
        const char* path;
        uint16_t skip;
        uint64_t cycles;
    };
    const Case cases[] = {
        {"C:\\GAME\\X.DAT", 8, 108}, {"A:FILE", 2, 55}, {"NAME", 0, 41}, {"C:\\GAME\\", 8, 73},
        {"DIR/SUB/F.DAT", 0, 104},    {"", 0, 13},
    };
    for (const Case& c : cases) {
        M m;
        m.poke_text(P::dgroup, PATH_TEXT, c.path);
        cpu_regs.SI = 0x5555, cpu_regs.DF = 1;
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::sys_file_name_part, {PATH_TEXT});
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.path;
        EXPECT_EQ(r.regs.AX, PATH_TEXT + c.skip) << c.path;
        EXPECT_EQ(r.regs.BX, r.regs.AX) << c.path;
        EXPECT_EQ(r.regs.SI, 0x5555) << c.path;
        EXPECT_EQ(r.regs.DF, 0) << c.path;
        EXPECT_TRUE(m.writes().empty()) << c.path;
    }
}

// The compaction's own example: P stays, Q's 20h paragraphs are freed, R
// moves up into Q's slot at 9FE8h.
TYPED_TEST(MemArena, CompactPacksTheKeptBlocksAgainstTheEnd) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    write_cached(m, 8, {{"", 0, 0xA000, 1},
                        {"P.DAT", 0x10, 0x9FF0, 1},
                        {"Q.DAT", 0x20, 0x9FD0, 0},
                        {"R.PIC", 0x08, 0x9FC8, 1}});
    const uint16_t d = slot(7);
    fill(0x9FC8, 0x38, 11);
    std::vector<uint8_t> r_before(cpu_memory + 0x9FC80, cpu_memory + 0x9FD00);
    std::vector<uint8_t> p_before(cpu_memory + 0x9FF00, cpu_memory + 0xA0000);
    cpu_regs.SI = 1, cpu_regs.DI = 2, cpu_regs.DX = 3;
    m.traces.clear();
    CallResult r;
    size_t polls = 0;
    {
        PollTrail trail(m.traces);
        r = m.call(P::Rid::mem_compact);
        for (const PollTrail::Poll& p : trail.polls) polls += p.target == M::far_to(P::Rid::mem_compact).off;
    }
    EXPECT_TRUE(r.returned);
    // The walk's step closes each descriptor: it jumps back after the
    // sentinel, P and Q, not after R; R's name copy after 11 of its 12 bytes.
    EXPECT_EQ(polls, 3u + 11u);
    EXPECT_EQ(m.ds_word(P::ds::mem_cache_first), d - 36);
    EXPECT_EQ(seg_of(m, uint16_t(d - 36)), 0x9FE8);
    EXPECT_EQ(size_of(m, uint16_t(d - 36)), 8);
    EXPECT_EQ(state_of(m, uint16_t(d - 36)), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cpu_memory + P::dgroup * 16 + d - 36)), "R.PIC");
    EXPECT_EQ(state_of(m, uint16_t(d - 54)), 0);
    EXPECT_EQ(seg_of(m, uint16_t(d - 18)), 0x9FF0);
    EXPECT_TRUE(std::equal(r_before.begin(), r_before.end(), cpu_memory + 0x9FE80));
    EXPECT_TRUE(std::equal(p_before.begin(), p_before.end(), cpu_memory + 0x9FF00));
    EXPECT_EQ(r.regs.SI, 1);
    EXPECT_EQ(r.regs.DI, 2);
    EXPECT_EQ(r.regs.DX, 3);
}

// The walk's charges: a free descriptor 7, a kept one 8, and a moved one its
// two tests, its descriptor's words and the name loop's set-up (14), 4 a
// copied name byte, the call's three pushes and CALL, and ADD SP with the
// step to the next slot after it.
TYPED_TEST(MemArena, CompactChargesEachDescriptorByItsKind) {
    using P = TypeParam;
    using M = GameMachine<P>;
    // The cycles of one compaction of the cached descriptors below the top
    // one, listed top down ('K' kept, 'F' free), the move a fake.
    auto cycles = [](const char* kinds) {
        M m;
        const int n = int(std::char_traits<char>::length(kinds));
        write_table(m, n + 2);
        const uint16_t top = slot(n + 1);
        write_desc(m, top, {"", 0, 0xA000, 1});
        for (int i = 0; i < n; i++)
            write_desc(m, uint16_t(top - 18 * (i + 1)),
                       {"X.DAT", 0x10, uint16_t(0xA000 - 0x10 * (i + 1)), uint16_t(kinds[i] == 'K' ? 1 : 0)});
        m.set_ds_word(P::ds::mem_cache_first, uint16_t(top - 18 * n));
        m.set_ds_word(P::ds::mem_last_working, slot(0));
        m.fake(P::Rid::mem_move_paragraphs);
        uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::mem_compact).returned) << kinds;
        return cpu_cycles - before;
    };
    EXPECT_EQ(cycles("KK") - cycles("K"), 8u);
    EXPECT_EQ(cycles("KF") - cycles("K"), 7u);
    // Moved against free: the 14 before the name, the 12 name bytes at 4,
    // the call's 5 (PUSH CS and the near CALL) and the 5 after it, less the
    // free 7.
    EXPECT_EQ(cycles("FK") - cycles("FF"), 14 + 12 * 4 + 5 + 5 - 7u);
    EXPECT_EQ(cycles("FKK") - cycles("FK"), 14 + 12 * 4 + 5 + 5u);
}

// The compaction saves SI, DI and DX with no frame of its own: the three
// words lie right below the return address, and its entry (the pushes, S
// and T the top sentinel, the gap 0) and its way out (T + 18 stored, three
// POPs, RETF) are six each.
TYPED_TEST(MemArena, CompactSavesThreeRegistersWithoutAFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    write_cached(m, 3, {{"", 0, 0xA000, 1}, {"A", 0x10, 0x9FF0, 1}});
    mark_si_di();
    cpu_regs.DX = 0xD0D0;
    cpu_regs.BP = 0xB0B0;
    EntryCharge charge;
    CallResult r = m.call(P::Rid::mem_compact);
    ASSERT_TRUE(r.returned);
    constexpr uint16_t RET = uint16_t(RoutineMachine::STACK_TOP - 4);
    expect_si_di_kept(r, uint16_t(RET - 2), uint16_t(RET - 4));
    EXPECT_EQ(cpu_read_word(r.regs.SS, uint16_t(RET - 6)), 0xD0D0) << "DX saved third";
    EXPECT_EQ(r.regs.DX, 0xD0D0);
    EXPECT_EQ(r.regs.BP, 0xB0B0);
    // The top sentinel and A, both kept in place: 8 each.
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{6, 8, 8, 6}));
}

// The walk holds the descriptor it looks at in SI and the slot the next kept
// one belongs in in DI: a move is called with SI on the moved descriptor and
// DI on its new slot, the words the copy saves on the stack. Here the top
// sentinel stays, the free slot 4 opens a gap and B (slot 3) moves up into
// slot 4, C (slot 2) after it into slot 3.
TYPED_TEST(MemArena, CompactCallsEachMoveWithTheWalkInSiAndDi) {
    using P = TypeParam;
    GameMachine<P> m;
    write_cached(m, 6, {{"", 0, 0xA000, 1}, {"A", 0x10, 0x9FF0, 0}, {"B", 0x10, 0x9FE0, 1}, {"C", 0x10, 0x9FD0, 1}});
    std::vector<std::pair<uint16_t, uint16_t>> at_move;
    m.fake(P::Rid::mem_move_paragraphs).action = [&at_move] { at_move.emplace_back(cpu_regs.SI, cpu_regs.DI); };
    mark_si_di();
    CallResult r = m.call(P::Rid::mem_compact);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(at_move, (std::vector<std::pair<uint16_t, uint16_t>>{{slot(3), slot(4)}, {slot(2), slot(3)}}));
    EXPECT_EQ(r.regs.SI, SI_MARK);
    EXPECT_EQ(r.regs.DI, DI_MARK);
}

// Each pass tests the state first and reads the size only where it adds it
// to the gap or moves it; a move takes the segment above its new slot, the
// state again for its copy and its old segment at the call's push; the walk
// compares with the lowest kept pointer once a pass, at its step down.
// Letters: l the table's top, c the lowest kept pointer, and a descriptor's
// t state, s size, g segment. Here the top sentinel stays, A is free and B
// moves up into A's slot.
TYPED_TEST(MemArena, CompactReadsEachDescriptorWordAtItsStep) {
    using P = TypeParam;
    GameMachine<P> m;
    write_cached(m, 5, {{"", 0, 0xA000, 1}, {"A", 0x10, 0x9FF0, 0}, {"B", 0x10, 0x9FE0, 1}});
    m.fake(P::Rid::mem_move_paragraphs);
    std::vector<std::pair<int, char>> names = {{P::ds::mem_table_last, 'l'}, {P::ds::mem_cache_first, 'c'}};
    for (int i = 2; i <= 4; i++)
        for (const auto& [field, letter] : {std::pair{16, 't'}, {12, 's'}, {14, 'g'}}) names.push_back({slot(i) + field, letter});
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::mem_compact).returned);
        for (const ReadSeen& r : log.all())
            for (const auto& [off, letter] : names)
                if (r.linear == cpu_linear(P::dgroup, uint16_t(off))) seen += letter;
    }
    EXPECT_EQ(seen, "ltc" "tsc" "tsgt" "g" "c");
}

TYPED_TEST(MemArena, CompactWithNothingOrEverythingDiscarded) {
    using P = TypeParam;
    using M = GameMachine<P>;
    for (bool discard : {false, true}) {
        M m;
        write_cached(m, 6, {{"", 0, 0xA000, 1},
                            {"A", 0x10, 0x9FF0, uint16_t(discard ? 0 : 1)},
                            {"B", 0x10, 0x9FE0, uint16_t(discard ? 0 : 1)}});
        Fake& move = m.fake(P::Rid::mem_move_paragraphs);
        m.call(P::Rid::mem_compact);
        EXPECT_EQ(move.count(), 0u) << discard;
        EXPECT_EQ(m.ds_word(P::ds::mem_cache_first), discard ? slot(5) : slot(3)) << discard;
    }
}

TYPED_TEST(MemArena, FindCachedMatchesTheNameWithOrWithoutExtension) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        const char* path;
        uint16_t ax;
        const char* why;
    };
    const Case cases[] = {
        {"X", 1, "a cached X.DAT"},
        {"C:\\GAME\\X.DAT", 1, "the name part only"},
        {"Y", 1, "a cached Y without extension"},
        {"X.D", 0, "X.D is not X.DAT"},
        {"x", 0, "case-sensitive"},
        {"LONGNAME1234XYZ", 1, "twelve bytes decide"},
        {"Z", 0, "behind a free descriptor"},
        {"W", 0, "the top sentinel is not looked at"},
    };
    for (const Case& c : cases) {
        M m;
        write_table(m, 8);
        write_desc(m, slot(7), {"W", 0, 0xA000, 1});
        write_desc(m, slot(6), {"Z.DAT", 1, 0x9FFF, 1});
        write_desc(m, slot(5), {"", 1, 0x9FFE, 0});
        write_desc(m, slot(4), {"LONGNAME1234", 1, 0x9FFD, 1});
        write_desc(m, slot(3), {"Y", 1, 0x9FFC, 1});
        write_desc(m, slot(2), {"X.DAT", 1, 0x9FFB, 1});
        m.set_ds_word(P::ds::mem_cache_first, slot(2));
        m.poke_text(P::dgroup, PATH_TEXT, c.path);
        cpu_regs.DX = 0x7777;
        CallResult r = m.call(P::Rid::mem_find_cached, {PATH_TEXT});
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        if (c.ax == 0) {
            EXPECT_EQ(r.regs.DX, 0) << c.why;
        }
        EXPECT_TRUE(m.writes().empty()) << c.why;
    }
}

// The walk tests its bound only after each pass: it goes back,
// and polls, only while the next descriptor is below the top sentinel. Three
// cached names, none the path's (each differs at its first byte, so the
// name compare goes back nowhere): two polls; none for one, none for an
// empty cache.
TYPED_TEST(MemArena, FindCachedPollsOnlyWhereItsWalkGoesBack) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        int first;  // the first cached slot of eight; slot 7 is the top
        size_t polls;
    };
    for (const Case& c : {Case{4, 2}, Case{6, 0}, Case{7, 0}}) {
        M m;
        write_table(m, 8);
        write_desc(m, slot(4), {"A.DAT", 1, 0x9FFD, 1});
        write_desc(m, slot(5), {"B.DAT", 1, 0x9FFE, 1});
        write_desc(m, slot(6), {"C.DAT", 1, 0x9FFF, 1});
        m.set_ds_word(P::ds::mem_cache_first, slot(c.first));
        m.poke_text(P::dgroup, PATH_TEXT, "Q");
        m.fake(P::Rid::sys_file_name_part).action = [] { cpu_regs.AX = PATH_TEXT; };
        PollTrail trail(m.traces);
        CallResult r = m.call(P::Rid::mem_find_cached, {PATH_TEXT});
        EXPECT_EQ(r.regs.AX, 0) << c.first;
        EXPECT_EQ(trail.polls.size(), c.polls) << c.first;
    }
}

// The name compare by path, on one cached descriptor: each equal byte its
// load, the zero's test, the compare and the count's test (7), a poll where
// it goes back; a byte that differs 5; the path's zero against a kept '.' 5,
// against anything else 7. Around it: the frame and the call 7, after it 3,
// the state and BX 3; found, AX 1 and the way out 5; not, the step and the
// bound 3, DX, AX and the way out 6.
TYPED_TEST(MemArena, FindCachedChargesEachNameByteByItsPath) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        const char *path, *kept;
        uint64_t compare;
        bool found;
        size_t polls;
    };
    const Case cases[] = {
        {"Q", "ABC.DAT", 5, false, 0},
        {"ABQ", "ABC.DAT", 7 + 7 + 5, false, 2},
        {"AB", "ABC.DAT", 7 + 7 + 7, false, 2},
        {"ABC", "ABC.DAT", 3 * 7 + 5, true, 3},
        {"AB", "AB", 7 + 7 + 7, true, 2},
        {"LONGNAME1234", "LONGNAME1234", 12 * 7, true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        M m;
        write_table(m, 8);
        write_desc(m, slot(6), {c.kept, 1, 0x9FFF, 1});
        m.set_ds_word(P::ds::mem_cache_first, slot(6));
        m.poke_text(P::dgroup, PATH_TEXT, c.path);
        m.fake(P::Rid::sys_file_name_part).action = [] { cpu_regs.AX = PATH_TEXT; };
        PollTrail trail(m.traces);
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::mem_find_cached, {PATH_TEXT});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.found ? 1 : 0);
        EXPECT_EQ(cpu_cycles - before, 7 + 3 + 3 + c.compare + (c.found ? 5 : 3 + 6));
        EXPECT_EQ(trail.polls.size(), c.polls);
    }
}

// With nothing cached (the cache's first descriptor the top sentinel) the
// walk still reads that descriptor's state before any bound, and compares
// its name when the state is not 0.
TYPED_TEST(MemArena, FindCachedWithNothingCachedReadsTheTopSentinel) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        const char* top_name;
        uint16_t top_state, ax;
    };
    for (const Case& c : {Case{"W", 1, 1}, Case{"V", 1, 0}, Case{"W", 0, 0}}) {
        M m;
        write_table(m, 8);
        write_desc(m, slot(7), {c.top_name, 0, 0, c.top_state});
        m.set_ds_word(P::ds::mem_cache_first, slot(7));
        m.poke_text(P::dgroup, PATH_TEXT, "W");
        CallResult r = m.call(P::Rid::mem_find_cached, {PATH_TEXT});
        EXPECT_EQ(r.regs.AX, c.ax) << c.top_name << " " << c.top_state;
    }
}

// Working blocks come and go, blocks enter the cache (moved up, as the
// resize does), cached blocks are discarded or taken back (copied down, as
// the load does) and the cache is compacted; a model in the test keeps every
// block's place and contents.
TYPED_TEST(MemArena, BlocksSurviveALongRandomSequence) {
    using P = TypeParam;
    using M = GameMachine<P>;
    constexpr int SLOTS = 14;
    constexpr uint16_t START = 0x5000, END = 0x8000;  // clear of DGROUP and the stack
    struct Block {
        uint16_t seg, size;
        uint32_t seed;
    };
    M m;
    write_table(m, SLOTS);
    Dos dos;
    dos.free_start = START;
    dos.dos_top = END;
    script_dos(m, dos);
    ASSERT_TRUE(m.call(P::Rid::mem_init_default).returned);
    std::mt19937 rng(12345);
    auto rnd = [&rng](uint32_t n) { return uint32_t(rng() % n); };
    std::vector<Block> working;  // in slots 1, 2, ...
    std::vector<Block> cached;   // lowest first, in the slots just below the top sentinel
    uint32_t next_seed = 1;

    auto working_slot = [](size_t i) { return slot(int(i) + 1); };
    auto cached_slot = [&](size_t i) { return slot(SLOTS - 1 - int(cached.size()) + int(i)); };
    auto working_end = [&] { return working.empty() ? START : uint16_t(working.back().seg + working.back().size); };
    auto cache_start = [&] { return cached.empty() ? END : cached.front().seg; };
    auto write_block = [](const Block& b) {
        for (uint32_t a = b.seg * 16u; a < (b.seg + b.size) * 16u; a++) cpu_memory[a] = pattern(a - b.seg * 16u, b.seed);
    };
    auto intact = [](const Block& b) {
        for (uint32_t a = b.seg * 16u; a < (b.seg + b.size) * 16u; a += 5)
            if (cpu_memory[a] != pattern(a - b.seg * 16u, b.seed)) return false;
        return true;
    };
    auto packed = [&] {  // the model's cache after a compaction
        uint16_t top = END;
        for (size_t i = cached.size(); i-- > 0;) top = cached[i].seg = uint16_t(top - cached[i].size);
    };

    int compactions = 0;
    for (int step = 0; step < 400; step++) {
        size_t used = working.size() + cached.size();
        switch (rnd(5)) {
        case 0: {  // allocate after the last working block
            Block b{working_end(), uint16_t(1 + rnd(0x600)), next_seed++};
            if (used >= SLOTS - 2 || b.seg + b.size > cache_start()) continue;
            write_block(b);
            working.push_back(b);
            write_desc(m, working_slot(working.size() - 1), {block_name('W', b.seed), b.size, b.seg, 2});
            break;
        }
        case 1: {  // the last working block goes into the cache
            if (working.empty() || used >= SLOTS - 2) continue;
            Block b = working.back();
            working.pop_back();
            m.set_ds_word(uint16_t(working_slot(working.size()) + 16), 0);
            Block c{uint16_t(cache_start() - b.size), b.size, b.seed};
            ASSERT_TRUE(m.call(P::Rid::mem_move_paragraphs, {b.seg, c.seg, b.size}).returned);
            cached.insert(cached.begin(), c);
            write_desc(m, cached_slot(0), {block_name('C', c.seed), c.size, c.seg, 1});
            m.set_ds_word(P::ds::mem_cache_first, cached_slot(0));
            break;
        }
        case 2: {  // discard some cached blocks and compact
            if (cached.empty()) continue;
            std::vector<Block> kept;
            for (size_t i = 0; i < cached.size(); i++) {
                if (rnd(3) == 0) m.set_ds_word(uint16_t(cached_slot(i) + 16), 0);
                else kept.push_back(cached[i]);
            }
            ASSERT_TRUE(m.call(P::Rid::mem_compact).returned);
            cached = kept;
            packed();
            compactions++;
            break;
        }
        case 3: {  // a cached block is taken back as a working block
            if (cached.empty() || used >= SLOTS - 2) continue;
            size_t i = rnd(uint32_t(cached.size()));
            Block b{working_end(), cached[i].size, cached[i].seed};
            if (b.seg + b.size > cache_start()) continue;
            ASSERT_TRUE(m.call(P::Rid::mem_copy_paragraphs, {cached[i].seg, b.seg, b.size}).returned);
            m.set_ds_word(uint16_t(cached_slot(i) + 16), 0);
            working.push_back(b);
            write_desc(m, working_slot(working.size() - 1), {"W", b.size, b.seg, 2});
            ASSERT_TRUE(m.call(P::Rid::mem_compact).returned);
            cached.erase(cached.begin() + long(i));
            packed();
            compactions++;
            break;
        }
        default: {  // the last working block is freed
            if (working.empty()) continue;
            working.pop_back();
            m.set_ds_word(uint16_t(working_slot(working.size()) + 16), 0);
            break;
        }
        }
        m.set_ds_word(P::ds::mem_last_working, working.empty() ? slot(0) : working_slot(working.size() - 1));
        ASSERT_EQ(m.ds_word(P::ds::mem_cache_first), cached.empty() ? slot(SLOTS - 1) : cached_slot(0)) << step;
        for (const Block& b : working) ASSERT_TRUE(intact(b)) << "working block, step " << step;
        for (size_t i = 0; i < cached.size(); i++) {
            ASSERT_EQ(seg_of(m, cached_slot(i)), cached[i].seg) << step;
            ASSERT_EQ(size_of(m, cached_slot(i)), cached[i].size) << step;
            ASSERT_EQ(state_of(m, cached_slot(i)), 1) << step;
            ASSERT_TRUE(intact(cached[i])) << "cached block, step " << step;
        }
        ASSERT_EQ(m.call(P::Rid::mem_free_paragraphs).regs.AX, uint16_t(END - working_end())) << step;
    }
    EXPECT_GT(compactions, 50);
}

TYPED_TEST(MemArena, EveryEntryAnswersAtItsRuntimeAddress) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const typename P::Rid entries[] = {P::Rid::mem_init,           P::Rid::mem_init_default,    P::Rid::mem_init_reserve,
                                       P::Rid::mem_reset,          P::Rid::mem_free_paragraphs, P::Rid::mem_copy_paragraphs,
                                       P::Rid::mem_move_paragraphs, P::Rid::sys_file_name_part, P::Rid::mem_compact,
                                       P::Rid::mem_find_cached};
    static Far target;
    static const auto jump = [] { EXPECT_TRUE(kit_dispatch<P>(target.seg, target.off)) << std::hex << target.off; };
    for (typename P::Rid id : entries) {
        M m;
        write_table(m, 3);
        m.set_ds_word(P::ds::mem_last_working, slot(0));
        m.set_ds_word(P::ds::mem_cache_first, slot(2));
        m.set_ds_word(P::ds::mem_arena_end, 0x9000);  // the arena is taken: no DOS allocation
        m.poke_text(P::dgroup, PATH_TEXT, "A");
        target = M::far_to(id);
        CallResult r = m.run(+jump, RoutineKind::FAR, {PATH_TEXT, PATH_TEXT, 0});
        EXPECT_TRUE(r.returned) << P::addr[size_t(id)].name;
        ASSERT_FALSE(m.traces.empty());
        EXPECT_EQ(m.traces.front(), Here<P>::id_of(id)) << P::addr[size_t(id)].name;
    }
}

// The two set-ups with the video segment: the plain one's 13 bytes put
// the arena's call returning 9 bytes in, the reserving one's 31 bytes 0Ch
// in; the run after the call starts there.
TYPED_TEST(MemArena, TheVideoSetUpsReturnWhereTheirBytesPutIt) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (auto [id, ret, room] : {std::tuple{Rid::mem_init_default, uint16_t(0x09), uint16_t(13)},
                                 std::tuple{Rid::mem_init_reserve, uint16_t(0x0C), uint16_t(31)}}) {
        SCOPED_TRACE(int(id));
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(id).off;
        std::vector<uint16_t> returns;
        m.fake(Rid::mem_init).action = [&m, &returns, entry] {
            returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
        };
        BlockStamps blocks;
        ASSERT_TRUE(m.call(id, {0}).returned);
        std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + room));
        for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
        EXPECT_EQ(returns, std::vector<uint16_t>{ret});
        EXPECT_EQ(ips, (std::vector<uint16_t>{0, ret}));
    }
}

// The name part's 32 bytes: the loop's head 0Ah in, where it polls; the
// mark 17h in, for ':' (its JZ) and '\\' (run on into it); the way out
// 1Bh in. The runs after jumps not taken stand at the entry.
TYPED_TEST(MemArena, TheNamePartReportsWhereItsBytesPutIt) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::sys_file_name_part).off;
    m.poke_text(P::dgroup, PATH_TEXT, "A:\\B");
    BlockStamps blocks;
    PollTrail trail(m.traces);
    CallResult r = m.call(P::Rid::sys_file_name_part, {PATH_TEXT});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, PATH_TEXT + 3);
    std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x20));
    for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x0A, 0, 0x0A, 0, 0x17, 0x0A, 0, 0x17, 0x0A, 0, 0x0A, 0x1B}));
    std::vector<uint16_t> polls;
    for (const PollTrail::Poll& q : trail.polls) polls.push_back(uint16_t(q.target - entry));
    EXPECT_EQ(polls, (std::vector<uint16_t>{0x0A, 0x0A, 0x0A, 0x0A}));
}

// The free paragraphs: the top sentinel's segment through its pointer first,
// then the last working block's segment and its size, each subtracted.
TYPED_TEST(MemArena, FreeParagraphsReadTheTopThenTheLastBlocksSegmentThenItsSize) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t LAST = 0x6012, TOP = 0x6024;
    m.set_ds_word(P::ds::mem_last_working, LAST);
    m.set_ds_word(P::ds::mem_table_last, TOP);
    m.set_ds_word(uint16_t(LAST + 14), 0x4000);  // segment
    m.set_ds_word(uint16_t(LAST + 12), 0x0123);  // size
    m.set_ds_word(uint16_t(TOP + 14), 0x9000);
    std::string seen;
    uint16_t left = 0;
    {
        ReadLog log;
        CallResult r = m.call(P::Rid::mem_free_paragraphs);
        ASSERT_TRUE(r.returned);
        left = r.regs.AX;
        seen = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                            {{P::ds::mem_last_working, 'w'}, {LAST + 14, 's'}, {LAST + 12, 'n'},
                             {P::ds::mem_table_last, 't'}, {TOP + 14, 'T'}});
    }
    EXPECT_EQ(left, 0x9000 - 0x4123);
    EXPECT_EQ(seen, "tTwsn");
}

}  // namespace
