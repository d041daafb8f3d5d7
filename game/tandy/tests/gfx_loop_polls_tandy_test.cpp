// The Tandy renderer's byte loops as emulated time: the run-length
// decoders, the reveal, the flip and the XOR rectangle poll on the back
// edge of each byte loop, and a literal group costs by the bytes it holds;
// the reveal's inner entry and the context clip setter charge the
// instructions their blocks hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t BITMAP_SEG = 0x7000, BITMAP = 0x0100;  // the test's bitmap
constexpr int16_t Y = 10;

// Every block's offset with the cycle count after it, the fixture's own
// record kept as well.
std::vector<std::pair<uint16_t, uint64_t>>* g_blocks = nullptr;
void (*g_fixture_hook)(uint16_t) = nullptr;
void note_block(uint16_t ip) {
    g_blocks->push_back({ip, cpu_cycles});
    g_fixture_hook(ip);
}
struct BlockLog {
    std::vector<std::pair<uint16_t, uint64_t>> blocks;
    BlockLog() {
        g_blocks = &blocks;
        g_fixture_hook = cpu_insn_hook;
        cpu_insn_hook = note_block;
    }
    BlockLog(const BlockLog&) = delete;
    BlockLog& operator=(const BlockLog&) = delete;
    ~BlockLog() { cpu_insn_hook = g_fixture_hook; }
};

// ---- The run-length decoders.

struct Decoder {
    Rid rid;
    bool clipped;
    const char* name;
};
const Decoder DECODERS[] = {
    {Rid::gfx_draw_rle_bitmap_tandy, false, "store"},
    {Rid::gfx_draw_rle_bitmap_at_tandy, false, "store at"},
    {Rid::gfx_and_rle_bitmap_tandy, false, "AND"},
    {Rid::gfx_and_rle_bitmap_at_hotspot_tandy, false, "AND anchored"},
    {Rid::gfx_or_rle_bitmap_tandy, false, "OR"},
    {Rid::gfx_or_rle_bitmap_at_hotspot_tandy, false, "OR anchored"},
    {Rid::gfx_draw_rle_bitmap_clipped_tandy, true, "clipped"},
    {Rid::gfx_draw_rle_bitmap_clipped_at_hotspot_tandy, true, "clipped anchored"},
};

// One bitmap of one row of 160 bytes at (0, Y), its anchor at (0, 0), its
// stream one group of k bytes (a literal group or a run) and the end byte;
// the clipped decoders' window ends at byte 150, so that they clip.
struct Decoded {
    uint64_t cycles;
    std::vector<uint16_t> di_at_polls;
};
Decoded decode(const Decoder& d, bool literal, int k) {
    M m;
    prepare_screen(m);
    if (d.clipped) select(m, SCREEN, Clip{0, 300, 0, 200});
    const uint16_t header[8] = {160, 1, 0, 0, 0, uint16_t(Y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
    std::vector<uint8_t> stream;
    if (literal) {
        stream.push_back(uint8_t(256 - k));
        for (int i = 0; i < k; i++) stream.push_back(uint8_t(0x11 * (i % 15 + 1)));
    } else {
        stream = {uint8_t(k), 0x5A};
    }
    stream.push_back(0);
    for (size_t i = 0; i < stream.size(); i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {stream[i]});
    Decoded out{};
    PollTrail trail(m.traces);
    const uint64_t before = cpu_cycles;
    EXPECT_TRUE(m.call(d.rid, {Far{BITMAP, BITMAP_SEG}, int16_t(0), Y}).returned) << d.name;
    out.cycles = cpu_cycles - before;
    for (const PollTrail::Poll& p : trail.polls) out.di_at_polls.push_back(p.regs.DI);
    return out;
}

// Each byte of a group polls on the byte loop's back edge but the last,
// whose poll is the group loop's; a group's cycles grow by the same amount
// with each byte it holds, for a literal group too (by its bytes, not by
// its control byte).
TEST(TandyLoopPolls, RunLengthGroupsPollEachByteAndCostByTheirBytes) {
    struct Group {
        bool literal;
        int small, large;
    };
    for (const Decoder& d : DECODERS)
        for (const Group g : {Group{true, 1, 128}, Group{false, 1, 127}}) {
            SCOPED_TRACE(std::string(d.name) + (g.literal ? " literal" : " run"));
            const uint16_t row = SCREEN.row(Y);
            for (int k : {g.small, 2, g.large}) {
                std::vector<uint16_t> want;
                for (int i = 1; i <= k; i++) want.push_back(uint16_t(row + i));
                EXPECT_EQ(decode(d, g.literal, k).di_at_polls, want) << k << " bytes";
            }
            const uint64_t one = decode(d, g.literal, g.small).cycles, two = decode(d, g.literal, 2).cycles;
            const uint64_t many = decode(d, g.literal, g.large).cycles;
            EXPECT_GT(two, one);
            EXPECT_EQ(many - one, uint64_t(g.large - g.small) * (two - one));
        }
}

// ---- The reveal.

constexpr uint16_t N = 3, H = 12;  // one row a pass

void write_reveal(M& m) {
    for (int i = 0; i < 12; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_pass_rows + i), {uint8_t(i)});
    for (int i = 0; i < 8; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_masks + i), {uint8_t(0x80 >> i)});
    const uint16_t header[8] = {N, H, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
    for (int i = 0; i < N * H; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {uint8_t(i * 7 + 1)});
}

// The 482A entry's frame as its code leaves it at 483E, with AX 0: the
// inner entry one byte on takes the byte column from AX OR D1h.
uint64_t g_at_inner_entry;
uint8_t g_inner_df = 0;
void run_inner_reveal() {
    Here<Tandy> R{Rid::gfx_draw_bitmap_variant_c_at_tandy};
    R.enter(18);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP, cpu_regs.ES = SCREEN.seg, cpu_regs.DF = g_inner_df;
    cpu_regs.AX = 0;
    g_at_inner_entry = cpu_cycles;
    Tandy::fn[size_t(Rid::gfx_draw_bitmap_variant_c_stray_tandy)]();
}

// Every entry runs the twelve passes of one row each: a poll after each
// byte of a row but its last, then the row loop's and the pass loop's.
TEST(TandyLoopPolls, TheRevealsMaskLoopPollsEachByte) {
    struct Entry {
        const char* name;
        bool inner;
        Rid rid;
    };
    for (const Entry& e : {Entry{"header", false, Rid::gfx_draw_bitmap_variant_c_tandy},
                           Entry{"at", false, Rid::gfx_draw_bitmap_variant_c_at_tandy}, Entry{"inner", true, Rid{}}}) {
        SCOPED_TRACE(e.name);
        M m;
        prepare_screen(m);
        write_reveal(m);
        const uint16_t column = e.inner ? 0xD1 : 0;
        std::vector<uint16_t> got;
        {
            PollTrail trail(m.traces);
            const CallResult r = e.inner ? m.run(run_inner_reveal, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}, 0, 0, 0})
                                         : m.call(e.rid, {Far{BITMAP, BITMAP_SEG}, 0, int16_t(0), int16_t(0)});
            ASSERT_TRUE(r.returned);
            for (const PollTrail::Poll& p : trail.polls) got.push_back(p.regs.DI);
        }
        std::vector<uint16_t> want;
        for (int pass = 11; pass >= 0; pass--) {
            const uint16_t row = uint16_t(SCREEN.row(pass) + column);
            for (int j = 1; j < N; j++) want.push_back(uint16_t(row + j));
            want.push_back(uint16_t(row + N)), want.push_back(uint16_t(row + N));
        }
        EXPECT_EQ(got, want);
    }
}

// The inner entry's five instructions (OR, CLC, the column's store, y's
// load, the jump) are its first block.
TEST(TandyLoopPolls, TheRevealsInnerEntryChargesItsFiveInstructions) {
    M m;
    prepare_screen(m);
    write_reveal(m);
    BlockLog log;
    ASSERT_TRUE(m.run(run_inner_reveal, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}, 0, 0, 0}).returned);
    const uint16_t entry = M::far_to(Rid::gfx_draw_bitmap_variant_c_stray_tandy).off;
    ASSERT_FALSE(log.blocks.empty());
    EXPECT_EQ(log.blocks[0].first, entry);
    EXPECT_EQ(log.blocks[0].second - g_at_inner_entry, 5u);
}

// The body clears the direction flag (no entry's bytes hold a CLD), so the
// inner entry, run with it set, leaves it clear as the working entries do.
TEST(TandyLoopPolls, TheRevealsBodyClearsTheDirectionFlag) {
    M m;
    prepare_screen(m);
    write_reveal(m);
    g_inner_df = 1;
    const CallResult r = m.run(run_inner_reveal, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}, 0, 0, 0});
    g_inner_df = 0;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.DF, 0);
}

// The working entries' first blocks are what their places fix: the frame's
// six (nine bytes), DS and SI loaded, ES loaded from CS:8054 (483E is 20
// bytes on), then 482A's load of x, its SAR, the column's store, y's load
// and the jump (14 in all); 484C's x from the header, SAR, store and y,
// running on into 486B 31 bytes on (13).
TEST(TandyLoopPolls, TheRevealsEntriesChargeWhatTheirPlacesFix) {
    for (auto [rid, want] : {std::pair{Rid::gfx_draw_bitmap_variant_c_at_tandy, 14u},
                             std::pair{Rid::gfx_draw_bitmap_variant_c_tandy, 13u}}) {
        M m;
        prepare_screen(m);
        write_reveal(m);
        const uint64_t before = cpu_cycles;
        BlockLog log;
        ASSERT_TRUE(m.call(rid, {Far{BITMAP, BITMAP_SEG}, 0, int16_t(0), int16_t(0)}).returned);
        ASSERT_FALSE(log.blocks.empty());
        EXPECT_EQ(log.blocks[0].second - before, uint64_t(want)) << int(rid);
    }
}

// ---- The byte loops' polls counted at once.

// While nothing looks on, a group or row whose ticks would have nothing to
// do runs without its polls and they are counted after: the call ends as
// poll by poll (cycles, countdown, ticks, registers, the screen), and a tick
// that has something to do (the devices asked) still comes at the cycle it
// comes at poll by poll.
TEST(TandyLoopPolls, ByteLoopsCountedAtOnceEndAsPollByPoll) {
    struct End {
        uint64_t cycles, ticks;
        int32_t countdown;
        uint16_t ip;
        RegisterBlock regs;
        std::vector<uint64_t> asked;  // the cycle counts at which the devices were asked
        std::vector<uint8_t> screen;
    };
    enum class Work { rle, clipped_rle, reveal };
    auto run = [](Work work, bool hooks, uint64_t due_after) {
        M m;
        prepare_screen(m);
        if (work == Work::clipped_rle) select(m, SCREEN, Clip{0, 300, 0, 200});
        if (work == Work::reveal) {
            write_reveal(m);
        } else {
            // Two rows of 160 bytes: a literal group across the row end, runs, then the end byte.
            const uint16_t header[8] = {160, 2, 0, 0, 0, uint16_t(Y), 0, 0};
            for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
            std::vector<uint8_t> stream = {100, 0x21, 0x80};
            for (int i = 0; i < 128; i++) stream.push_back(uint8_t(i * 3 + 1));
            for (uint8_t k : {uint8_t(60), uint8_t(30)}) stream.push_back(k), stream.push_back(uint8_t(k + 1));
            stream.push_back(0);
            for (size_t i = 0; i < stream.size(); i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {stream[i]});
        }
        End e{};
        DeviceAsks asks(hooks, due_after);
        const uint64_t start = asks.start_cycles, ticks = asks.start_ticks;
        const Rid rid = work == Work::reveal        ? Rid::gfx_draw_bitmap_variant_c_tandy
                        : work == Work::clipped_rle ? Rid::gfx_draw_rle_bitmap_clipped_tandy
                                                    : Rid::gfx_draw_rle_bitmap_tandy;
        const CallResult r = m.call(rid, {Far{BITMAP, BITMAP_SEG}, 0});
        EXPECT_TRUE(r.returned);
        e.cycles = cpu_cycles - start, e.ticks = cpu_tick_count - ticks, e.countdown = cpu_countdown, e.ip = cpu_ip;
        e.regs = r.regs;
        e.asked = asks.since_start();
        for (int y = 0; y < H + Y + 2; y++)
            for (int j = 0; j < 160; j++) e.screen.push_back(m.byte(SCREEN.seg, uint16_t(SCREEN.row(y) + j)));
        return e;
    };
    for (Work work : {Work::rle, Work::clipped_rle, Work::reveal})
        for (uint64_t due_after : {uint64_t(1) << 40, uint64_t(20)}) {
            SCOPED_TRACE(std::to_string(int(work)) + " due after " + std::to_string(due_after));
            const End slow = run(work, true, due_after), fast = run(work, false, due_after);
            EXPECT_GT(slow.ticks, 4u);
            EXPECT_EQ(fast.cycles, slow.cycles);
            EXPECT_EQ(fast.ticks, slow.ticks);
            EXPECT_EQ(fast.countdown, slow.countdown);
            EXPECT_EQ(fast.ip, slow.ip);
            EXPECT_TRUE(fast.regs == slow.regs);
            EXPECT_EQ(fast.asked, slow.asked);
            EXPECT_EQ(fast.asked.empty(), due_after > 1000);
            EXPECT_TRUE(fast.screen == slow.screen);
        }
}

// ---- The flip.

// The swaps' LOOP polls where it jumps back, before each byte pair but a
// row's first; each row's JMP back to the rows' test polls.
TEST(TandyLoopPolls, TheFlipsSwapLoopPollsEachPairButTheLast) {
    for (uint16_t n : {uint16_t(1), uint16_t(6), uint16_t(7)}) {
        SCOPED_TRACE(n);
        M m;
        for (int b = 0; b < 256; b++) m.poke(Tandy::dgroup, uint16_t(ds::flip_swap_table + b), {uint8_t(b << 4 | b >> 4)});
        const uint16_t header[8] = {n, 2, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
        for (int i = 0; i < 2 * n; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {uint8_t(i * 0x13 + 1)});
        size_t polls = 0;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal_tandy, {Far{BITMAP, BITMAP_SEG}}).returned);
            polls = trail.polls.size();
        }
        EXPECT_EQ(polls, 2u * (n / 2 == 0 ? 1 : n / 2));
        for (int i = 0; i < n; i++) {
            const uint8_t b = uint8_t((n - 1 - i) * 0x13 + 1);
            EXPECT_EQ(m.byte(BITMAP_SEG, uint16_t(BITMAP + 16 + i)), uint8_t(b << 4 | b >> 4)) << i;
        }
    }
}

// The flip's time: the frame and the header's loads; each row's set-up,
// each byte pair's pass, then the odd width's test (with the middle byte's
// load, look-up and store) and the row's advance and jump back; the rows'
// last test, the hot spot's four and the exit's four.
TEST(TandyLoopPolls, TheFlipChargesEachRowsTailAndItsWayOut) {
    struct Case {
        uint16_t n, rows;
    };
    for (const Case c : {Case{4, 2}, Case{5, 1}, Case{1, 3}, Case{0, 1}, Case{4, 0}}) {
        M m;
        const uint16_t header[8] = {c.n, c.rows, 3, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal_tandy, {Far{BITMAP, BITMAP_SEG}}).returned);
        const uint64_t row = 6 + 10u * (c.n / 2) + 2 + ((c.n & 1) ? 3 : 0) + 3;
        EXPECT_EQ(cpu_cycles - before, 10 + c.rows * row + 10) << c.n << " " << c.rows;
        EXPECT_EQ(m.word(BITMAP_SEG, uint16_t(BITMAP + 4)), uint16_t(2 * c.n - 3));
    }
}

// ---- The span fillers.

// The patterned and dithered rows take each whole byte in a loop (its
// pattern byte follows the byte's offset), whose back edge polls after each
// whole byte but the last; the plain rows store theirs with one repeated
// store, which does not poll. One row, so that the row loop adds no poll.
TEST(TandyLoopPolls, ThePatternedAndDitheredSpansPollEachWholeByte) {
    constexpr uint16_t TABLE1 = 0x0600, TABLE2 = 0x0700;
    struct Entry {
        Rid rid;
        bool loop;
    };
    const Entry entries[] = {{Rid::gfx_fill_spans_tandy, false},
                             {Rid::gfx_fill_spans_pattern_tandy, true},
                             {Rid::gfx_fill_spans_pattern_arg_tandy, true},
                             {Rid::gfx_fill_spans_dither_tandy, true},
                             {Rid::gfx_fill_spans_dither_args_tandy, true}};
    for (const Entry& e : entries)
        for (int16_t x : {int16_t(10), int16_t(11)})
            for (int whole : {1, 2, 5})
                for (int tail : {0, 1}) {
                    SCOPED_TRACE(std::string(Tandy::addr[size_t(e.rid)].name) + " x " + std::to_string(x) + ", " +
                                 std::to_string(whole) + " whole bytes, tail " + std::to_string(tail));
                    M m;
                    prepare_screen(m);
                    m.set_ds_word(ds::poly_pattern, 0x5AA5);
                    const int16_t n = int16_t((x & 1 ? 1 : 2) + 2 * whole + tail);
                    m.set_ds_word(TABLE1, uint16_t(x));
                    m.set_ds_word(TABLE2, uint16_t(x + n - 1));
                    std::vector<uint16_t> got;
                    {
                        PollTrail trail(m.traces);
                        ASSERT_TRUE(m.call(e.rid, {TABLE1, TABLE2, Y, int16_t(1), int16_t(0x6B), int16_t(0x8D),
                                                   int16_t(0x5AA5)})
                                        .returned);
                        got = trail.reg(&RegisterBlock::DI);
                    }
                    // DI at each poll: the next whole byte's offset.
                    std::vector<uint16_t> want;
                    const uint16_t first_whole = uint16_t(SCREEN.row(Y) + (x >> 1) + 1);
                    if (e.loop)
                        for (int k = 1; k < whole; k++) want.push_back(uint16_t(first_whole + k));
                    EXPECT_EQ(got, want);
                }
}

// ---- The rectangle fill and XOR.

// The fill stores a row's whole bytes (or words) with one repeated store,
// which does not poll; the XOR combines them one by one in a loop of its
// own, whose back edge polls after each byte (word) but the last, DI on the
// next one. One row, so that the row loop adds no poll.
TEST(TandyLoopPolls, TheXorRectanglesWholeBytesPollEachByte) {
    struct Case {
        int16_t x, w;
        uint16_t first, step, count;  // the whole bytes' first column, their step and number
        const char* what;
    };
    const Case cases[] = {
        {10, 12, 5, 2, 3, "even x and width: words"},
        {10, 14, 5, 2, 3, "even x and width, an odd byte after the words"},
        {10, 11, 5, 1, 5, "even x, odd width: bytes, then the right edge"},
        {11, 11, 6, 1, 5, "odd x and width: the left edge, then bytes"},
        {11, 12, 6, 1, 5, "odd x, even width: both edges round the bytes"},
    };
    for (const Case& c : cases)
        for (bool xor_ : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (xor_ ? ", XOR" : ", fill"));
            M m;
            prepare_screen(m);
            std::vector<uint16_t> got;
            {
                PollTrail trail(m.traces);
                const Rid id = xor_ ? Rid::gfx_xor_rect_tandy : Rid::gfx_fill_rect_tandy;
                ASSERT_TRUE(m.call(id, {c.x, Y, c.w, int16_t(1), int16_t(0x5AA5)}).returned);
                got = trail.reg(&RegisterBlock::DI);
            }
            std::vector<uint16_t> want;
            if (xor_)
                for (uint16_t k = 1; k < c.count; k++) want.push_back(uint16_t(SCREEN.row(Y) + c.first + k * c.step));
            EXPECT_EQ(got, want);
        }
}

// The column path (width 1) and case 12's set-up report the places their
// bytes fix, each run with its instructions: the fill's case 2 the loads of
// DX and AH and the jump from 4616, its column path its start
// (the row's load, test and jump), its swap at 46DA for an even first row
// and the row pointer's set-up at 46DC, where both ways meet; the XOR's its
// start throughout. Case 12 of the XOR: the decrement at 8664, the jump at
// 8667 and, past it, the colour's load at 8669 (three to 866C), or the left
// colour's load at 8624 into the column path at 8627 when no middle byte is
// left; an even first row's four swaps at 8675, the set-up at 867F on both
// ways. No loop's head lies at a place the bytes fix: every back edge, the
// rows' and the whole bytes', polls at the routine's entry, and the rows'
// passes report it. Three rows.
TEST(TandyLoopPolls, TheColumnPathAndCaseTwelveReportTheirOwnWays) {
    using Runs = std::vector<std::pair<uint16_t, uint64_t>>;  // offset, instructions
    struct Case {
        bool xor_;
        int16_t x, y, w;
        Runs runs;  // every block from the column path's first byte to the exit
        size_t polls;
        const char* what;
    };
    const Case cases[] = {
        {false, 10, 11, 1, {{0x4616, 3}, {0x46D1, 3}, {0x46DC, 6}}, 2, "fill, odd row"},
        {false, 10, 10, 1, {{0x4616, 3}, {0x46D1, 3}, {0x46DA, 1}, {0x46DC, 6}}, 2, "fill, even row: the swap first"},
        {false, 11, 10, 1, {{0x46D1, 3}, {0x46DA, 1}, {0x46DC, 6}}, 2, "fill, the left edge alone"},
        {true, 10, 11, 1, {{0x8627, 3}, {0x8627, 6}}, 2, "XOR, odd row"},
        {true, 10, 10, 1, {{0x8627, 3}, {0x8627, 1}, {0x8627, 6}}, 2, "XOR, even row"},
        {true, 11, 11, 1, {{0x8664, 1}, {0x8667, 1}, {0x8624, 1}, {0x8627, 3}, {0x8627, 6}}, 2,
         "XOR, the left edge alone"},
        {true, 11, 11, 7, {{0x8664, 1}, {0x8667, 1}, {0x8669, 1}, {0x866C, 2}, {0x8673, 1}, {0x867F, 3}}, 8,
         "XOR case 12, odd row"},
        {true, 11, 10, 7,
         {{0x8664, 1}, {0x8667, 1}, {0x8669, 1}, {0x866C, 2}, {0x8673, 1}, {0x8675, 4}, {0x867F, 3}}, 8,
         "XOR case 12, even row"},
    };
    for (const Case& c : cases)
        for (bool clipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (clipped ? ", clipped" : ""));
            M m;
            prepare_screen(m);
            const Rid id = c.xor_ ? (clipped ? Rid::gfx_xor_rect_clipped_tandy : Rid::gfx_xor_rect_tandy)
                                  : (clipped ? Rid::gfx_fill_rect_clipped_tandy : Rid::gfx_fill_rect_tandy);
            const uint16_t entry = M::far_to(id).off, from = c.xor_ ? 0x8624 : 0x4616,
                           exit = c.xor_ ? 0x870F : 0x47BD;
            Runs runs;
            std::vector<uint16_t> polls;
            {
                BlockLog log;
                PollTrail trail(m.traces);
                ASSERT_TRUE(m.call(id, {c.x, c.y, c.w, int16_t(3), int16_t(0x5AA5)}).returned);
                for (size_t k = 1; k < log.blocks.size(); k++) {
                    const auto& [ip, cycles] = log.blocks[k];
                    if (ip >= from && ip < exit) runs.push_back({ip, cycles - log.blocks[k - 1].second});
                }
                for (const PollTrail::Poll& p : trail.polls) polls.push_back(p.target);
            }
            EXPECT_EQ(runs, c.runs);
            EXPECT_EQ(polls, std::vector<uint16_t>(c.polls, entry));
        }
}

// The rows of cases 6, 14 and the fill's 12 have no head that the texts
// place: their back edges poll at the routine's entry, never at the body's
// 4596 (fill) or 84E4 (XOR), which starts the dispatch and is no loop's
// head. Three rows: the row polls among the whole bytes' ones, all at the
// entry.
TEST(TandyLoopPolls, TheMiddleRowsWithNoHeadOfTheirOwnPollAtTheEntry) {
    struct Case {
        int16_t x, w;
        const char* what;
    };
    const Case cases[] = {{10, 11, "case 6: the bytes and the right edge"},
                          {11, 12, "case 14: both edges round the bytes"},
                          {11, 11, "case 12: the left edge and the bytes (the fill's)"}};
    for (const Case& c : cases)
        for (Rid id : {Rid::gfx_fill_rect_tandy, Rid::gfx_fill_rect_clipped_tandy, Rid::gfx_xor_rect_tandy,
                       Rid::gfx_xor_rect_clipped_tandy}) {
            const bool xor_ = id == Rid::gfx_xor_rect_tandy || id == Rid::gfx_xor_rect_clipped_tandy;
            if (xor_ && c.x == 11 && c.w == 11) continue;  // the XOR's case 12 has ways of its own
            SCOPED_TRACE(testing::Message() << c.what << ", " << Tandy::addr[size_t(id)].name);
            M m;
            prepare_screen(m);
            const uint16_t entry = M::far_to(id).off;
            std::vector<uint16_t> targets;
            {
                PollTrail trail(m.traces);
                ASSERT_TRUE(m.call(id, {c.x, Y, c.w, int16_t(3), int16_t(0x5AA5)}).returned);
                for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
            }
            ASSERT_GE(targets.size(), 2u) << "the two row polls";
            EXPECT_EQ(std::count(targets.begin(), targets.end(), entry), std::ptrdiff_t(targets.size()));
        }
}

// ---- The context clip setter.

// The frame's eight run up to the JZ, where the two ways split. Another
// segment's takes the JMP at 4194 to the last stretch, from 41D5 to the far
// return, sixteen instructions: the x words' two loads, four stores and two
// shifts up to 41EB, where the y words' two loads and two stores and the
// exit's four follow. The current context's segment's way, from 4197, is 22
// to its own far return: four loads, two shifts, twelve stores and the exit.
TEST(TandyLoopPolls, TheContextClipSettersWaysChargeTheirOwnBlocks) {
    constexpr uint16_t RECORD = 0x0400;
    const struct {
        bool current;
        std::vector<std::pair<uint16_t, uint64_t>> blocks;  // after the frame's: where, and its charge
    } cases[] = {
        {false, {{0x4194, 1}, {0x41D5, 8}, {0x41EB, 8}}},
        {true, {{0x4197, 22}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current ? "the current context's segment" : "another segment");
        M m;
        select(m, SMALL);
        for (uint16_t i = 0; i < 30; i += 2) m.poke_word(Tandy::dgroup, uint16_t(RECORD + i), 0);
        m.poke_word(Tandy::dgroup, RECORD + 2, c.current ? SMALL.seg : uint16_t(0x7000));
        BlockLog log;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::surf_set_context_clip_tandy, {Far{RECORD, Tandy::dgroup}, 3, 9, 2, 7}).returned);
        ASSERT_GE(log.blocks.size(), c.blocks.size() + 1);
        const size_t first = log.blocks.size() - c.blocks.size();
        for (size_t i = 0; i < c.blocks.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(log.blocks[first + i].first, c.blocks[i].first);
            EXPECT_EQ(log.blocks[first + i].second - log.blocks[first + i - 1].second, c.blocks[i].second);
        }
        EXPECT_EQ(cpu_cycles, log.blocks.back().second) << "nothing after the last block";
        EXPECT_GT(log.blocks.back().second, before);
    }
}

}  // namespace JABWELL_TEST_ID
