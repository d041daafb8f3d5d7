// Archive helpers and the run-length loader: the colour map, the block
// sizes of the worked examples, and the loader's paths through the memory
// manager (a kept block reused without loading, a missing file, a load).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <type_traits>
#include <vector>

#include "game/common/modules/tests/stub_returns.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModArchiveTables, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(ModArchive, Vga, Ega, Tandy);  // the CGA program packs its pictures with a module of its own

constexpr uint16_t ARC = 0x6000;

void write_archive(RoutineMachine& m, const std::vector<std::pair<uint16_t, uint16_t>>& sizes) {
    m.poke_word(ARC, 4, uint16_t(sizes.size()));
    uint32_t offset = 0;
    for (size_t i = 0; i < sizes.size(); i++) {
        m.poke_word(ARC, uint16_t(6 + 4 * i), 0x4141);
        m.poke_word(ARC, uint16_t(6 + 4 * sizes.size() + 4 * i), uint16_t(offset));
        uint16_t at = uint16_t(6 + 8 * sizes.size() + offset);
        m.poke_word(ARC, at, sizes[i].first);
        m.poke_word(ARC, uint16_t(at + 2), sizes[i].second);
        offset += 16;
    }
}

TYPED_TEST(ModArchiveTables, ColourMapTakesSixteenBytes) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    for (int i = 0; i < 18; i++) m.poke(0x5000, uint16_t(0xFFF8 + i), {uint8_t(0x40 + i)});
    m.poke(P::dgroup, P::ds::mod_colour_map + 16, {0xEE});
    const uint64_t before = cpu_cycles;
    uint64_t first_poll = 0;
    size_t polls = 0;
    {
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(Rid::mod_copy_block16, {Far{0xFFF8, 0x5000}}).returned);
        ASSERT_FALSE(trail.polls.empty());
        first_poll = trail.polls[0].cycles;
        polls = trail.polls.size();
    }
    // The frame, the index's store, the LES and the first test; 6 a pass,
    // the last one's test falling through to the four of the way out.
    EXPECT_EQ(first_poll - before, 8u + 6);
    EXPECT_EQ(polls, 15u);
    EXPECT_EQ(cpu_cycles - before, 8u + 16 * 6 + 4);
    for (int i = 0; i < 16; i++) EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::mod_colour_map + i)), m.byte(0x5000, uint16_t(0xFFF8 + i)));
    EXPECT_EQ(m.byte(P::dgroup, P::ds::mod_colour_map + 16), 0xEE);
}

// The copy's index lives in the frame: after the pointer's LES (offset
// word, then segment word) the first test reads it, and each pass reads it
// for SI, then the source byte, then again for its INC and its CMP.
// Letters: o s the pointer's words, i the index, b a source byte.
TYPED_TEST(ModArchiveTables, TheColourMapsCopyReadsItsIndexFromTheFrameAtEachStep) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
    const uint32_t bytes = cpu_linear(0x5000, 0x0100);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::mod_copy_block16, {Far{0x0100, 0x5000}}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        letters += r.linear == top - 4 ? "o" : r.linear == top - 2 ? "s" : r.linear == top - 4 - 4 - 2 - 2 ? "i"
                   : r.linear >= bytes && r.linear < bytes + 16          ? "b"
                                                                         : "";
    std::string want = "osi";
    for (int k = 0; k < 16; k++) want += "ibii";
    EXPECT_EQ(letters, want);
}

TYPED_TEST(ModArchiveTables, BlockSizesOfTheWorkedExamples) {
    using P = TypeParam;
    constexpr int TANDY = std::is_same_v<P, Tandy> ? 1 : 0;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        typename P::Rid entry;
        std::vector<std::pair<uint16_t, uint16_t>> sizes;  // width, height
        uint16_t paragraphs;
    };
    const Case cases[] = {
        {Rid::mod_largest_bitmap_paragraphs, {{10, 10}, {20, 5}}, 8},
        {Rid::mod_largest_bitmap_paragraphs, {}, 0},
        {Rid::mod_largest_bitmap_paragraphs, {{4, 4}, {100, 3}, {1, 1}}, 20},
        // The Tandy program adds no 16 after the entries: 88 bytes, 16, 912.
        {Rid::mod_expanded_paragraphs, {{2, 3}}, uint16_t(6 - TANDY)},              // 104 bytes
        {Rid::mod_expanded_paragraphs, {}, uint16_t(2 - TANDY)},                    // 16 + 16
        {Rid::mod_expanded_paragraphs, {{2, 3}, {10, 10}}, uint16_t(58 - TANDY)},  // 32 + 64 + 816 + 16 = 928 bytes
    };
    for (const Case& c : cases) {
        M m;
        write_archive(m, c.sizes);
        ASSERT_TRUE(m.call(c.entry, {Far{0, ARC}}).returned);
        EXPECT_EQ(cpu_regs.AX, c.paragraphs) << P::addr[size_t(c.entry)].name << " of " << c.sizes.size();
    }
}

// The size routines charge each stretch between their calls: the frame
// with the count's call, the stretch after it (the stores, the sum's
// shift, add and CWD, the JMP) and the loop's test, then on each pass the
// entry call's three pushes and CALL, the product, the pass's own steps
// (the value's add, shift, store, compare and jump, and the largest's
// store where the value is above it; the bytes' shift and store and the
// two 32-bit adds), the index's INC, and the loop's test at the foot, its
// JL taken into each pass a poll, the first's included; the way out (the
// 16 added, where the program adds it, and the shift's pushes and CALL
// before it).
TYPED_TEST(ModArchiveTables, SizeRoutinesChargeEveryStretchBetweenTheirCalls) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        Rid entry;
        std::vector<uint64_t> charges;  // the routine's own blocks, in order
    };
    const uint64_t way_out = std::is_same_v<P, Tandy> ? 5 : 7;
    const Case cases[] = {
        {Rid::mod_largest_bitmap_paragraphs, {6, 6, 3, 4, 6, 6, 1, 1, 3, 4, 6, 6, 1, 1, 3, 4}},
        {Rid::mod_expanded_paragraphs, {6, 10, 3, 4, 6, 7, 1, 3, 4, 6, 7, 1, 3, way_out, 4}},
    };
    for (const Case& c : cases) {
        M m;
        write_archive(m, {{2, 3}, {10, 10}});
        EntryCharge charge;
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(c.entry, {Far{0, ARC}}).returned);
        size_t own_polls = 0;
        for (const auto& p : trail.polls) own_polls += p.target == P::addr[size_t(c.entry)].off ? 1 : 0;
        EXPECT_EQ(own_polls, 2u) << P::addr[size_t(c.entry)].name << ": a poll into each pass";
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> cost = charge.charges();
        std::vector<uint64_t> own;
        for (size_t i = 0; i < at.size(); i++)
            if (at[i] == P::addr[size_t(c.entry)].off) own.push_back(cost[i]);
        EXPECT_EQ(own, c.charges) << P::addr[size_t(c.entry)].name;
    }
}

// The size routines keep their values in their frames, as the callees and
// a look at the stack find them: the entry's address at [BP-4]/[BP-2]; the
// largest value, the index, the count and the entry's value at [BP-6] to
// [BP-12], or the entry's bytes, the index, the count and the total (the
// word the shift works on) at [BP-6] to [BP-14]. The colour map keeps its
// index at [BP-2] and SI below it.
TYPED_TEST(ModArchiveTables, SizeRoutinesAndTheColourMapKeepTheirFrames) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 6);  // one far pointer argument
    auto fresh = [](M& m) {
        for (uint16_t off = 0; off < RoutineMachine::STACK_WINDOW; off++)
            m.poke(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - RoutineMachine::STACK_WINDOW + off), {0xA5});
        write_archive(m, {{2, 3}, {10, 10}});
    };
    uint16_t entry_off, entry_seg;
    {
        M m;
        fresh(m);
        ASSERT_TRUE(m.call(Rid::surf_shape_table_entry, {Far{0, ARC}, 1}).returned);
        entry_off = cpu_regs.AX, entry_seg = cpu_regs.DX;
    }
    {
        M m;
        fresh(m);
        ASSERT_TRUE(m.call(Rid::mod_largest_bitmap_paragraphs, {Far{0, ARC}}).returned);
        EXPECT_EQ(cpu_regs.AX, 8);
        const uint16_t want[6] = {8, 2, 2, 8, entry_off, entry_seg};  // [BP-12] up to [BP-2]
        for (int k = 0; k < 6; k++) EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 12 + 2 * k)), want[k]) << "[BP-" << 12 - 2 * k << "]";
    }
    {
        M m;
        fresh(m);
        ASSERT_TRUE(m.call(Rid::mod_expanded_paragraphs, {Far{0, ARC}}).returned);
        const uint16_t paragraphs = std::is_same_v<P, Tandy> ? 57 : 58;  // no closing 16 in the Tandy program
        EXPECT_EQ(cpu_regs.AX, paragraphs);
        const uint16_t want[7] = {paragraphs, 0, 2, 2, 800, entry_off, entry_seg};  // [BP-14] up to [BP-2]
        for (int k = 0; k < 7; k++) EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 14 + 2 * k)), want[k]) << "[BP-" << 14 - 2 * k << "]";
    }
    {
        M m;
        fresh(m);
        cpu_regs.SI = 0x5151;
        CallResult r = m.call(Rid::mod_copy_block16, {Far{0, ARC}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), 16) << "the index";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 4)), 0x5151) << "SI";
        EXPECT_EQ(r.regs.SI, 0x5151);
    }
}

// The size routines load the entry back from its frame words after storing
// it (LES: the offset word, then the segment), then read its height and its
// width there. Letters: o s the frame's [BP-4] and [BP-2], h w the entries'
// height and width words.
TYPED_TEST(ModArchiveTables, TheSizeRoutinesLoadTheEntryBackFromTheFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint32_t bp = cpu_linear(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 6));  // one far pointer
    for (Rid id : {Rid::mod_largest_bitmap_paragraphs, Rid::mod_expanded_paragraphs}) {
        SCOPED_TRACE(P::addr[size_t(id)].name);
        GameMachine<P> m;
        write_archive(m, {{2, 3}, {10, 10}});
        std::string letters;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(id, {Far{0, ARC}}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == bp - 4) letters += 'o';
                if (r.linear == bp - 2) letters += 's';
                for (uint16_t e : {uint16_t(6 + 8 * 2), uint16_t(6 + 8 * 2 + 16)}) {
                    if (r.linear == cpu_linear(ARC, uint16_t(e + 2))) letters += 'h';
                    if (r.linear == cpu_linear(ARC, e)) letters += 'w';
                }
            }
        }
        EXPECT_EQ(letters, "oshw" "oshw");
    }
}

// The loaders' entries (name) hand the name on with their mode, set in AX
// before it is pushed, and return the loader's DX:AX with the flags of the
// ADD SP,4 that removes the two words. The call's return offset, the ADD's,
// is where the stub's bytes put it (stub_return). Seven instructions up
// to the call, three from its return offset on.
TYPED_TEST(ModArchiveTables, EntriesPassTheirModeThroughAxAndReturnWithTheFlagsOfTheCleanUp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid entry, worker;
        uint16_t mode;
    };
    std::vector<Case> cases = {{Rid::mod_load_archive_opt, Rid::mod_load_archive_file, 0}};
    if constexpr (requires { Rid::mod_load_archive; })
        cases.push_back({Rid::mod_load_archive, Rid::mod_load_archive_file, 1});
    if constexpr (requires { Rid::mod_load_rle_archive; }) {
        cases.push_back({Rid::mod_load_rle_archive, Rid::mod_load_rle_archive_file, 1});
        cases.push_back({Rid::mod_load_rle_archive_opt, Rid::mod_load_rle_archive_file, 0});
    }
    if constexpr (requires { Rid::gfx_picture_module_c_second; Rid::gfx_load_shape_file_ega; }) {
        // The EGA program's picture and shape modules' entries, the same stubs.
        cases.push_back({Rid::gfx_enter_shape_module, Rid::gfx_load_shape_file_ega, 1});
        cases.push_back({Rid::gfx_picture_module_a_first, Rid::gfx_picture_module_a, 0});
        cases.push_back({Rid::gfx_picture_module_c_second, Rid::gfx_picture_module_c, 1});
    }
    for (const Case& c : cases) {
        const char* name = P::addr[size_t(c.entry)].name;
        GameMachine<P> m;
        Fake& worker = m.fake(c.worker);
        uint16_t returns_to = 0;
        worker.action = [&m, &returns_to] {
            returns_to = m.word(cpu_regs.SS, cpu_regs.SP);
            cpu_regs.AX = 0x1234, cpu_regs.DX = 0x5678;
            cpu_regs.CF = 1, cpu_regs.ZF = 1, cpu_regs.SF = 0, cpu_regs.OF = 1;
        };
        cpu_regs.AX = 0x7777;
        EntryCharge charge;
        const CallResult r = m.call(c.entry, {uint16_t(0x2000)});
        ASSERT_TRUE(r.returned) << name;
        ASSERT_EQ(worker.count(), 1u) << name;
        EXPECT_EQ(worker.calls[0].regs.AX, c.mode) << name;
        EXPECT_EQ(worker.arg(0, 0), 0x2000) << name;
        EXPECT_EQ(worker.arg(0, 1), c.mode) << name;
        EXPECT_EQ(returns_to, stub_return<P>(c.entry)) << name;
        EXPECT_EQ(charge.cycles(), 7u) << name << ": the instructions up to the call";
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{7, 3})) << name << ": and three from its return offset on";
        EXPECT_EQ(charge.offsets(), (std::vector<uint16_t>{P::addr[size_t(c.entry)].off, returns_to})) << name;
        EXPECT_EQ(r.regs.AX, 0x1234) << name;
        EXPECT_EQ(r.regs.DX, 0x5678) << name;
        // SP FEF4h + 4, from the fixture's stack: no carry, not zero, negative.
        EXPECT_EQ((std::vector<int>{r.regs.CF, r.regs.ZF, r.regs.SF, r.regs.OF}), (std::vector<int>{0, 0, 1, 0}))
            << name;
    }
}

template <class P>
struct Loader {
    using Rid = typename P::Rid;
    CallLog log;
    Loader(GameMachine<P>& m, uint16_t kept_seg, uint16_t loaded_seg) {
        watch(m, log, Rid::mem_find_block, "w", [] { cpu_regs.AX = 0x2003; });
        watch(m, log, Rid::mem_prepare_load, "w", [kept_seg] { cpu_regs.AX = 0, cpu_regs.DX = kept_seg; });
        watch(m, log, Rid::mod_rle_archive_source, "wn", [loaded_seg] { cpu_regs.AX = 0, cpu_regs.DX = loaded_seg; });
        watch(m, log, Rid::mem_block_size, "f", [] { cpu_regs.AX = 0x40; });
        watch(m, log, Rid::mem_alloc, "wn", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; });
        watch(m, log, Rid::mod_rle_archive_packer, "ff");
        watch(m, log, Rid::mem_free, "f");
        watch(m, log, Rid::mem_move_down, "f", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6500; });
    }
};

TYPED_TEST(ModArchive, RleLoaderReusesAKeptBlock) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    Loader<P> l(m, 0x6800, 0x6000);
    ASSERT_TRUE(m.call(Rid::mod_load_rle_archive, {0x2000}).returned);
    EXPECT_EQ(l.log.lines, (std::vector<std::string>{"sys_file_name_part(2000)", "mem_prepare_load(2003)"}));
    EXPECT_EQ(cpu_regs.DX, 0x6800);
    EXPECT_EQ(cpu_regs.AX, 0);
}

TYPED_TEST(ModArchive, RleLoaderLoadsPacksAndMovesDown) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    for (typename P::Rid entry : {Rid::mod_load_rle_archive, Rid::mod_load_rle_archive_opt}) {
        M m;
        Loader<P> l(m, 0, 0x6000);
        ASSERT_TRUE(m.call(entry, {0x2000}).returned);
        const std::string mode = entry == Rid::mod_load_rle_archive ? "1" : "0";
        const std::string source = P::addr[size_t(Rid::mod_rle_archive_source)].name;
        const std::string packer = P::addr[size_t(Rid::mod_rle_archive_packer)].name;
        const std::vector<std::string> want = {
            "sys_file_name_part(2000)",  "mem_prepare_load(2003)", source + "(2000," + mode + ")",
            "mem_block_size(6000:0000)", "mem_alloc(2000,64)",     packer + "(6000:0000,7000:0000)",
            "mem_free(6000:0000)",       "mem_move_down(7000:0000)"};
        EXPECT_EQ(l.log.lines, want);
        EXPECT_EQ(cpu_regs.DX, 0x6500);
        EXPECT_EQ(cpu_regs.AX, 0) << "the offset word is 0";
    }
}

TYPED_TEST(ModArchive, RleLoaderOfAMissingFileAllocatesNothing) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    Loader<P> l(m, 0, 0);
    ASSERT_TRUE(m.call(Rid::mod_load_rle_archive_opt, {0x2000}).returned);
    EXPECT_EQ(l.log.names().back(), P::addr[size_t(Rid::mod_rle_archive_source)].name);
    EXPECT_EQ(cpu_regs.DX, 0);
    EXPECT_EQ(cpu_regs.AX, 0);
}

// The RLE loader's callees and their answers: the look-up finds the name's
// block, which is kept at `kept` (0 for none); the source, the new block and
// the moved one come from 6000, 7000 and 6500.
template <class P>
std::vector<std::pair<typename P::Rid, std::function<void()>>> rle_loader_callees(uint16_t kept) {
    using Rid = typename P::Rid;
    return {
        {Rid::mem_find_block, [] { cpu_regs.AX = 0x2003; }},
        {Rid::mem_prepare_load, [kept] { cpu_regs.AX = 0, cpu_regs.DX = kept; }},
        {Rid::mod_rle_archive_source, [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; }},
        {Rid::mem_block_size, [] { cpu_regs.AX = 0x40; }},
        {Rid::mem_alloc, [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; }},
        {Rid::mod_rle_archive_packer, [] {}},
        {Rid::mem_free, [] {}},
        {Rid::mem_move_down, [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6500; }},
    };
}

// The loader's stretches from one callee's entry to the next: after each
// call its ADD SP, the result's stores and test, then the next call's pushes
// and CALL (the packer's by PUSH CS and a near CALL); a kept block loads its
// offset again after the OR and leaves by MOV SP,BP, POP BP, RETF.
TYPED_TEST(ModArchive, RleLoaderChargesEachCallsPushesAndTests) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t kept : {uint16_t(0), uint16_t(0x6800)}) {
        GameMachine<P> m;
        std::vector<uint64_t> at;
        const auto callees = rle_loader_callees<P>(kept);
        for (const auto& [id, answer] : callees) {
            auto then = answer;
            m.fake(id).action = [&at, then] { at.push_back(cpu_cycles), then(); };
        }
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::mod_load_rle_archive_file, {0x2000, 1}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> gaps = {at[0] - before};
        for (size_t i = 1; i < at.size(); i++) gaps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(gaps, kept ? (std::vector<uint64_t>{5, 3, 5 + 4}) : (std::vector<uint64_t>{5, 3, 5 + 3, 5 + 3, 5, 9, 4, 4, 4}))
            << kept;
    }
}

// The loader's ten-byte frame as each callee finds it: the look-up's result
// at [BP-8]/[BP-6] (kept there when it is a hit), the loaded block at
// [BP-4]/[BP-2], its paragraphs at [BP-10], then the new block at [BP-8]/[BP-6].
TYPED_TEST(ModArchive, RleLoaderKeepsItsValuesInItsFrame) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Seen {
        std::string name;
        uint16_t below;               // BP - SP at the callee's entry
        std::vector<uint16_t> frame;  // [BP-10] up to [BP-2]
    };
    for (uint16_t kept : {uint16_t(0), uint16_t(0x6800)}) {
        M m;
        for (uint16_t off = 0; off < RoutineMachine::STACK_WINDOW; off++)
            m.poke(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - RoutineMachine::STACK_WINDOW + off), {0xA5});
        std::vector<Seen> seen;
        RegisterBlock last{};
        const auto callees = rle_loader_callees<P>(kept);
        for (const auto& [id, answer] : callees) {
            Fake& f = m.fake(id);
            f.action = [&f, &m, &seen, &last, answer, id] {
                const RegisterBlock& r = f.calls.back().regs;
                last = r;
                Seen s{P::addr[size_t(id)].name, uint16_t(r.BP - r.SP), {}};
                for (int d = -10; d < 0; d += 2) s.frame.push_back(m.word(r.SS, uint16_t(r.BP + d)));
                seen.push_back(s);
                answer();
            };
        }
        ASSERT_TRUE(m.call(Rid::mod_load_rle_archive_file, {0x2000, 1}).returned);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].below, 10 + 2 + 4) << "the frame is made before the first call";
        if (kept != 0) {
            ASSERT_EQ(seen.size(), 2u);
            EXPECT_EQ(m.word(last.SS, uint16_t(last.BP - 8)), 0) << "the hit's offset";
            EXPECT_EQ(m.word(last.SS, uint16_t(last.BP - 6)), kept) << "the hit's segment";
            EXPECT_EQ(cpu_regs.DX, kept);
            continue;
        }
        ASSERT_EQ(seen.size(), 8u);
        const uint16_t X = 0xA5A5;
        const std::vector<std::vector<uint16_t>> want = {
            {X, X, X, X, X},              {X, X, X, X, X},             {X, 0, 0, X, X},
            {X, 0, 0, 0, 0x6000},         {0x40, 0, 0, 0, 0x6000},     {0x40, 0, 0x7000, 0, 0x6000},
            {0x40, 0, 0x7000, 0, 0x6000}, {0x40, 0, 0x7000, 0, 0x6000}};
        for (size_t i = 0; i < seen.size(); i++) EXPECT_EQ(seen[i].frame, want[i]) << seen[i].name;
        EXPECT_EQ(cpu_regs.DX, 0x6500);
    }
}

// The size routines push the archive from the frame, segment word first,
// for the count and again for each entry with the index pushed before it;
// each pass's test loads the index and compares it with the count in the
// frame, the largest is compared in the frame, the total grows in place,
// the index steps in place, and the answer is loaded from the frame.
// Letters: o s the archive's words, I the index, C the count, L the
// largest, t T the total's words.
TYPED_TEST(ModArchiveTables, TheSizeRoutinesReadTheirFrameWordsAtEachStep) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    bool closing = true;
    if constexpr (requires { P::mod_expanded_without_closing_16; }) closing = !P::mod_expanded_without_closing_16;
    const std::string pass_largest = "IC" "Iso" "L" "I", pass_expanded = "IC" "Iso" "tTtT" "I";
    const struct {
        Rid id;
        std::string letters;
    } cases[] = {
        {Rid::mod_largest_bitmap_paragraphs, "so" + pass_largest + pass_largest + "IC" + "L"},
        {Rid::mod_expanded_paragraphs, "so" + pass_expanded + pass_expanded + "IC" + (closing ? "tT" : "") + "t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.id)].name);
        GameMachine<P> m;
        write_archive(m, {{10, 10}, {20, 5}});
        Fake& shift = m.fake(Rid::rtl_lshr_assign);
        shift.pops = 4;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2);  // two words, the return, BP
        const std::pair<int, char> names[] = {{6, 'o'}, {8, 's'}, {-8, 'I'}, {-10, 'C'}, {-6, 'L'}, {-14, 't'}, {-12, 'T'}};
        ReadLog log;
        ASSERT_TRUE(m.call(c.id, {Far{0, ARC}}).returned);
        std::string letters;
        for (const ReadSeen& r : log.all())
            for (const auto& [d, k] : names)
                if (r.linear == cpu_linear(P::dgroup, uint16_t(bp + d)) && (d > -12 || c.id == Rid::mod_expanded_paragraphs))
                    letters += k;  // the largest's frame ends at [BP-12]: below it lie the calls' pushes
        EXPECT_EQ(letters, c.letters);
    }
}

// The total grows in place by ADD [low] and ADC [high], each word read and
// written back in turn, the low word first: every store of the low word
// (but the first, the total's start) follows a read of the low word (t),
// not of the high one (T).
uint32_t g_total_low, g_total_high;
std::string g_before_low_stores;
TYPED_TEST(ModArchiveTables, TheTotalIsAddedIntoAWordAtATime) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    bool closing = true;
    if constexpr (requires { P::mod_expanded_without_closing_16; }) closing = !P::mod_expanded_without_closing_16;
    GameMachine<P> m;
    write_archive(m, {{10, 10}, {20, 5}});
    Fake& shift = m.fake(Rid::rtl_lshr_assign);
    shift.pops = 4;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2);
    g_total_low = cpu_linear(P::dgroup, uint16_t(bp - 14)), g_total_high = g_total_low + 2;
    g_before_low_stores.clear();
    {
        ReadLog log;
        WriteWatch w(g_total_low, [](uint32_t, uint16_t) {
            char last = '-';
            for (const ReadSeen& r : read_log_detail::seen)
                if (r.linear == g_total_low) last = 't';
                else if (r.linear == g_total_high) last = 'T';
            g_before_low_stores += last;
        });
        ASSERT_TRUE(m.call(Rid::mod_expanded_paragraphs, {Far{0, ARC}}).returned);
    }
    EXPECT_EQ(g_before_low_stores, std::string("-tttt") + (closing ? "t" : ""));
}

}  // namespace
