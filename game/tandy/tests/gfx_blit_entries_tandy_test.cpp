// The Tandy blitters' entries as emulated time, and the clipped bodies' byte
// loops: each entry charges its own instructions before the body
// (the frame, the bitmap's loads, the corner's stores, the jump), the
// entries that begin inside other instructions charge the instructions
// their bytes make there, and the AND and OR byte loops and every odd
// start's byte loop take the timer on their back edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/clipped_exit_cases.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/alu.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t BITMAP_SEG = 0x7000, BITMAP = 0x0100;  // the test's bitmap
constexpr uint16_t BYTES = 3, ROWS = 2;
constexpr int16_t ANCHOR_X = 2, ANCHOR_Y = 1;

void write_bitmap(M& m, int16_t x, int16_t y) {
    const uint16_t header[8] = {BYTES, ROWS, uint16_t(ANCHOR_X), uint16_t(ANCHOR_Y), uint16_t(x), uint16_t(y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
    for (int i = 0; i < BYTES * ROWS; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {uint8_t(0x5A ^ (i * 17))});
}

void prepare(M& m) {
    write_tables(m);
    paint_ground(SMALL);
    select(m, SMALL);
    write_bitmap(m, 6, 2);
}

TEST(TandyBlitEntries, EachEntryChargesItsOwnInstructions) {
    // Anchored: 6 + 2 + 3 + 3 + the jump; at: 6 + 2 + 2 + 2 + the jump;
    // header: 6 + 2 + 2 + 2, on into the body (the unclipped ones AND x with
    // FFFEh too). The copy's point entry loads AX with x and runs on into
    // 2AEC:4B60, whose three moves and jump follow; the unclipped AND's
    // loads AX with y and runs on into 2AEC:3E64, a move and the jump.
    struct Case {
        Rid rid;
        bool point;
        uint32_t want;
        const char* name;
    };
    const Case cases[] = {
        {Rid::gfx_and_bitmap_clipped_anchored_tandy, true, 15, "AND anchored"},
        {Rid::gfx_and_bitmap_clipped_at_tandy, true, 13, "AND at"},
        {Rid::gfx_and_bitmap_clipped_tandy, false, 12, "AND header"},
        {Rid::gfx_draw_bitmap_anchored_tandy, true, 15, "copy anchored"},
        {Rid::gfx_draw_bitmap_at_tandy, true, 9, "copy at"},
        {Rid::gfx_draw_bitmap_tandy, false, 12, "copy header"},
        {Rid::gfx_or_bitmap_clipped_anchored_tandy, true, 15, "OR anchored"},
        {Rid::gfx_or_bitmap_clipped_at_tandy, true, 13, "OR at"},
        {Rid::gfx_or_bitmap_clipped_tandy, false, 12, "OR header"},
        {Rid::gfx_and_bitmap_at_hotspot_tandy, true, 15, "unclipped AND anchored"},
        {Rid::gfx_and_bitmap_at_tandy, true, 11, "unclipped AND at"},
        {Rid::gfx_and_bitmap_tandy, false, 13, "unclipped AND header"},
        {Rid::gfx_draw_bitmap_fast_anchored_tandy, true, 15, "fast copy anchored"},
        {Rid::gfx_draw_bitmap_fast_at_tandy, true, 13, "fast copy at"},
        {Rid::gfx_draw_bitmap_fast_tandy, false, 13, "fast copy header"},
        {Rid::gfx_or_bitmap_at_hotspot_tandy, true, 15, "unclipped OR anchored"},
        {Rid::gfx_or_bitmap_at_tandy, true, 13, "unclipped OR at"},
        {Rid::gfx_or_bitmap_tandy, false, 13, "unclipped OR header"},
    };
    for (const Case& c : cases) {
        M m;
        prepare(m);
        EntryCharge charge;
        const CallResult r = c.point ? m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, 6, 2}) : m.call(c.rid, {Far{BITMAP, BITMAP_SEG}});
        ASSERT_TRUE(r.returned) << c.name;
        EXPECT_EQ(charge.cycles(), c.want) << c.name;
        if (c.rid == Rid::gfx_draw_bitmap_at_tandy) {
            EXPECT_EQ(charge.block_at(0x4B60), 4u) << c.name;
        }
        if (c.rid == Rid::gfx_and_bitmap_at_tandy) {
            EXPECT_EQ(charge.block_at(0x3E64), 2u) << c.name;
        }
    }
}

// Each family's entries run on into the one body they share, whose first
// block (the clipped bodies' five up to the top's JL, the
// unclipped ones' up to the halving of x: the AND's eight, which its 24
// bytes up to 3EA0 hold, the OR's the same eight, which its 58 bytes up to
// its epilogue at 5574 hold with the AND's halving and even rows, the fast
// copy's the same eight) carries the body's own place.
TEST(TandyBlitEntries, EachEntryJoinsItsFamilysBodyAtTheBodysPlace) {
    struct Case {
        Rid rid;
        bool point;
        uint16_t body;
        uint64_t first;
    };
    const Case cases[] = {
        {Rid::gfx_and_bitmap_clipped_anchored_tandy, true, 0x3CDB, 5},
        {Rid::gfx_and_bitmap_clipped_at_tandy, true, 0x3CDB, 5},
        {Rid::gfx_and_bitmap_clipped_tandy, false, 0x3CDB, 5},
        {Rid::gfx_draw_bitmap_anchored_tandy, true, 0x4B87, 5},
        {Rid::gfx_draw_bitmap_at_tandy, true, 0x4B87, 5},
        {Rid::gfx_draw_bitmap_tandy, false, 0x4B87, 5},
        {Rid::gfx_or_bitmap_clipped_anchored_tandy, true, 0x538F, 5},
        {Rid::gfx_or_bitmap_clipped_at_tandy, true, 0x538F, 5},
        {Rid::gfx_or_bitmap_clipped_tandy, false, 0x538F, 5},
        {Rid::gfx_and_bitmap_at_hotspot_tandy, true, 0x3E88, 8},
        {Rid::gfx_and_bitmap_at_tandy, true, 0x3E88, 8},
        {Rid::gfx_and_bitmap_tandy, false, 0x3E88, 8},
        {Rid::gfx_draw_bitmap_fast_anchored_tandy, true, 0x4D32, 8},
        {Rid::gfx_draw_bitmap_fast_at_tandy, true, 0x4D32, 8},
        {Rid::gfx_draw_bitmap_fast_tandy, false, 0x4D32, 8},
        {Rid::gfx_or_bitmap_at_hotspot_tandy, true, 0x553A, 8},
        {Rid::gfx_or_bitmap_at_tandy, true, 0x553A, 8},
        {Rid::gfx_or_bitmap_tandy, false, 0x553A, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << M::far_to(c.rid).off);
        M m;
        prepare(m);
        EntryCharge charge;
        const CallResult r = c.point ? m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, 6, 2}) : m.call(c.rid, {Far{BITMAP, BITMAP_SEG}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.block_at(c.body), c.first);
    }
}

// The grab's places fix its instructions: each entry's frame (PUSH BP,
// MOV BP,SP, SUB SP,10, three PUSHes) and loads of DS and DI, then x and y
// through AX (the point entry also into the header's position), the jump
// (36 bytes each for 56C6 and 56EA: 15), the header's entry running on
// into 5729 (27 bytes: 12); 5729 to the epilogue at 5768 is 63 bytes: the
// set-up's fourteen, then each row's eight (its table word, SI, CX, REP
// MOVSB, the pointer's ADD, DEC DX, JG) and the row's repetitions.
TEST(TandyBlitEntries, TheGrabsPlacesFixItsInstructions) {
    const struct {
        Rid rid;
        bool point;
        uint64_t entry;
    } cases[] = {{Rid::gfx_draw_bitmap_variant_b_tandy, true, 15},
                 {Rid::gfx_draw_bitmap_variant_a_tandy, true, 15},
                 {Rid::gfx_capture_bitmap_tandy, false, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << M::far_to(c.rid).off);
        uint64_t total[2] = {};
        for (uint16_t rows : {uint16_t(1), uint16_t(2)}) {
            M m;
            prepare(m);
            m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2), rows);
            m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 8), 6);
            m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 10), 2);
            EntryCharge charge;
            const uint64_t before = cpu_cycles;
            const CallResult r = c.point ? m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, 6, 2}) : m.call(c.rid, {Far{BITMAP, BITMAP_SEG}});
            ASSERT_TRUE(r.returned);
            total[rows - 1] = cpu_cycles - before;
            EXPECT_EQ(charge.cycles(), c.entry);
            EXPECT_EQ(charge.block_at(0x5729), 14u);
        }
        EXPECT_EQ(total[1] - total[0], 8u + BYTES) << "a row more";
    }
}

// ---- Entries inside other code, each on the frame and registers its
// routine's flow has there.

// 2AEC:4B60: gfx_draw_bitmap_at_tandy's frame, DS:SI the bitmap, AX = x.
void at_inner_frame() {
    Here<Tandy> R{Rid::gfx_draw_bitmap_at_tandy};
    R.enter_saving(16, Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP, cpu_regs.AX = 6;
    Tandy::fn[size_t(Rid::gfx_draw_bitmap_at_inner_tandy)]();
}

// 2AEC:3E64: gfx_and_bitmap_at_tandy's frame with x stored, DS:SI the
// bitmap, AX = y.
void store_y_frame() {
    Here<Tandy> R{Rid::gfx_and_bitmap_at_tandy};
    R.enter_saving(8, Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP;
    R.set_local(-8, 6);
    cpu_regs.AX = 2;
    Tandy::fn[size_t(Rid::gfx_and_bitmap_store_y_tandy)]();
}

// 2AEC:3E32: the unclipped AND's anchored frame up to its load of DS, the
// word its POP SI takes (the bitmap's offset) on the stack, DS the bitmap's.
constexpr uint8_t STRAY_CL = 0x41, STRAY_BYTE = 0x12;
uint16_t g_stray_at;
void stray_frame() {
    Here<Tandy> R{Rid::gfx_and_bitmap_at_hotspot_tandy};
    R.enter_saving(8, Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DI = 0x0010;
    g_stray_at = uint16_t(cpu_regs.BP + cpu_regs.DI + 0x0676);
    cpu_write_byte(cpu_regs.SS, g_stray_at, STRAY_BYTE);
    R.push(BITMAP);
    cpu_regs.DS = BITMAP_SEG;
    set_lo(cpu_regs.CX, STRAY_CL);
    Tandy::fn[size_t(Rid::gfx_and_bitmap_stray_entry_tandy)]();
}

// 2AEC:41DA: the clip setter's frame at its last block; the near call into
// the XOR body is caught by a stand-in that takes its return offset.
uint16_t g_near_return;
void take_near_return() { g_near_return = Routine::pop(); }
void clip_inner_frame() {
    Here<Tandy> R{Rid::surf_set_context_clip_tandy};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI);
    cpu_regs.DX = 0x0050, cpu_regs.CX = 0x0021, cpu_regs.CF = 1;
    Tandy::fn[size_t(Rid::gfx_context_clip_inner_entry_tandy)]();
    R.pop_regs(Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// 2AEC:4308: the line drawer's frame in its case for codes 0 and 1 just
// before the ADD: DI twice the row, SI the record, x and the colour in
// their locals. Its ADD reads the row table's address through DS.
constexpr uint16_t RECORD = 0x0500, LINE_X = 10, LINE_Y = 4, LINE_COUNT = 6;
constexpr uint8_t COLOUR = 0x7C;
void line_inner_frame() {
    Here<Tandy> R{Rid::gfx_draw_line_tandy};
    R.enter(14);
    R.push_regs(Reg::SI, Reg::DI);
    R.set_local(-4, LINE_X), R.set_local(-14, COLOUR);
    cpu_regs.SI = RECORD;
    cpu_regs.ES = SMALL.seg;
    cpu_regs.DI = uint16_t(2 * LINE_Y);
    Tandy::fn[size_t(Rid::gfx_draw_line_inner_entry_tandy)]();
}

TEST(TandyBlitEntries, EntriesInsideOtherCodeChargeTheInstructionsTheirBytesMake) {
    // The entries that run on into a point entry's body: each charges its own
    // instructions and then draws what that point entry draws at (x, y).
    struct Case {
        void (*frame)();
        Rid point;
        int16_t x, y;
        uint32_t want;
        const char* name;
        const char* png;
    };
    const Case cases[] = {
        // Three moves and the jump; then the body draws as the point entry.
        {at_inner_frame, Rid::gfx_draw_bitmap_at_tandy, 6, 2, 4, "4B60", "blit_at_inner_entry"},
        // The store of y and the jump; then the body ANDs as the point entry.
        {store_y_frame, Rid::gfx_and_bitmap_at_tandy, 6, 2, 2, "3E64", "and_blit_store_y_entry"},
        // POP SI and the OR of CL; from 2AEC:3E37 the anchored entry's x and
        // y and its jump; the body ANDs as the anchored entry does.
        {stray_frame, Rid::gfx_and_bitmap_at_hotspot_tandy, 8, 3, 2, "3E32", "and_blit_stray_entry"},
    };
    for (const Case& c : cases) {
        M ref;
        prepare(ref);
        ASSERT_TRUE(ref.call(c.point, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned) << c.name;
        const Picture want = snapshot(SMALL);
        M m;
        prepare(m);
        EntryCharge charge;
        ASSERT_TRUE(m.run(c.frame, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned) << c.name;
        EXPECT_EQ(charge.cycles(), c.want) << c.name;
        if (c.frame == stray_frame) {
            EXPECT_EQ(charge.block_at(0x3E37), 7u) << c.name;
            EXPECT_EQ(m.byte(Tandy::dgroup, g_stray_at), uint8_t(STRAY_BYTE | STRAY_CL)) << c.name;
        }
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1) << c.name;
        save_png(snapshot(SMALL), c.png);
    }
    {
        // SBB DL,CL and the near call to 2AEC:8668, returning to 41DF.
        M m;
        prepare(m);
        m.install(Rid::gfx_xor_rect_inner_entry_a_tandy, take_near_return);
        g_near_return = 0;
        EntryCharge charge;
        const CallResult r = m.run(clip_inner_frame, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.cycles(), 2u) << "41DA";
        EXPECT_EQ(g_near_return, 0x41DF);
        EXPECT_EQ(lo(r.regs.DX), 0x50 - 0x21 - 1);
    }
    {
        // The ADD through DS, then the case from 2AEC:430C: the line goes to
        // the rows of the table DS:805C names, not the current context's.
        M m;
        prepare(m);
        constexpr uint16_t OTHER_TABLE = 0x5600;  // the context's table: rows elsewhere
        for (uint16_t y = 0; y < SMALL.height; y++) m.poke_word(CS, uint16_t(OTHER_TABLE + 2 * y), SMALL.row(0));
        m.poke_word(CS, uint16_t(CURRENT + draw_ctx::row_table), OTHER_TABLE);
        m.set_ds_word(uint16_t(CURRENT + draw_ctx::row_table), SMALL.row_table);
        m.set_ds_word(uint16_t(RECORD + line_rec::count), LINE_COUNT);
        Picture want = snapshot(SMALL);
        for (int i = 0; i < LINE_COUNT; i++) {
            const int x = LINE_X + i;
            want.set(x, LINE_Y, x & 1 ? COLOUR & 0x0F : COLOUR >> 4);
        }
        EntryCharge charge;
        ASSERT_TRUE(m.run(line_inner_frame, RoutineKind::FAR, {RECORD}).returned);
        EXPECT_EQ(charge.cycles(), 1u) << "4308";
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1) << "4308";
        save_png(snapshot(SMALL), "line_inner_entry");
    }
}

// ---- The clipped bodies' byte loops.

// Every poll with DI, the destination's place: the AND's and the OR's byte
// loop after each byte of a row but its last (the copy moves a row as one
// string), every odd start's byte loop likewise, the row loop after each row
// but the last, past the odd start's trailing byte, and after the last row
// the jump back to the epilogue, but where the AND's odd rows close on an
// epilogue of their own.
TEST(TandyBlitEntries, TheClippedByteLoopsPollAfterEachByteButARowsLast) {
    struct Case {
        Rid rid;
        bool string_rows, odd_own_exit;
        const char* name;
    };
    const Case cases[] = {{Rid::gfx_and_bitmap_clipped_at_tandy, false, true, "AND"},
                          {Rid::gfx_draw_bitmap_at_tandy, true, false, "copy"},
                          {Rid::gfx_or_bitmap_clipped_at_tandy, false, false, "OR"}};
    for (const Case& c : cases)
        for (int16_t x : {int16_t(6), int16_t(7)}) {
            M m;
            prepare(m);
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, x, 2}).returned) << c.name;
            const std::vector<uint16_t> seen = trail.reg(&RegisterBlock::DI);
            std::vector<uint16_t> want;
            for (int row = 0; row < ROWS; row++) {
                const uint16_t r = uint16_t(SMALL.row(2 + row) + 3);
                if (x & 1 || !c.string_rows)
                    for (int k = 1; k < BYTES; k++) want.push_back(uint16_t(r + k));
                if (row + 1 < ROWS || !(c.odd_own_exit && x & 1)) want.push_back(uint16_t(r + BYTES + (x & 1)));
            }
            EXPECT_EQ(seen, want) << c.name << " at x " << x;
        }
}

// The clipped bodies' epilogue (the copy's 4BA6, the OR's 53AE; the AND's
// place is not known, its entry stands for it) lies just after the bottom
// test of an uncut top, which runs on into it: every other way out that
// draws nothing is a jump back to it and polls there once, but for a cut
// top whose bottom test leaves no row. The epilogue
// charges its six instructions at its own place.
TEST(TandyBlitEntries, TheClippedBodiesJumpBackToTheirEpilogueFromPastIt) {
    struct Body {
        Rid rid;
        uint16_t exit, test;
        bool placed;
    };
    const uint16_t and_entry = M::far_to(Rid::gfx_and_bitmap_clipped_at_tandy).off;
    const Body bodies[] = {{Rid::gfx_draw_bitmap_at_tandy, 0x4BA6, 0x4B97, true},
                           {Rid::gfx_or_bitmap_clipped_at_tandy, 0x53AE, 0x539F, true},
                           {Rid::gfx_and_bitmap_clipped_at_tandy, and_entry, and_entry, false}};
    const std::vector<ClippedExitCase<Clip>> cases = clipped_exit_cases(Clip{4, 20, 3, 7}, 2, BYTES);  // bytes 2 to 9
    for (const Body& b : bodies)
        for (const ClippedExitCase<Clip>& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(b.exit));
            M m;
            prepare(m);
            select(m, SMALL, c.c);
            std::vector<uint16_t> targets;
            {
                EntryCharge charge;
                PollTrail trail(m.traces);
                ASSERT_TRUE(m.call(b.rid, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
                for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
                if (b.placed) {
                    EXPECT_EQ(charge.block_at(b.exit), 6u);
                }
            }
            // The cut top jumps back to the bottom's test instead, which
            // runs on into the epilogue.
            const bool to_test = std::string(c.what) == "no row left after the top's cut";
            EXPECT_EQ(targets, c.polls ? std::vector<uint16_t>{to_test ? b.test : b.exit} : std::vector<uint16_t>{});
        }
}

// An even start with no byte to draw: MOV DX,[BP-16]; CMP WORD [BP-12],0
// and JZ, which lies too far past the epilogue to reach it (a short jump's
// reach is 128 bytes), so it lands on the JMP back that closes the even
// rows; that JMP polls at the epilogue. So a bitmap whose right end meets
// the window's left edge at an even x, and one of row length 0 inside it,
// in each clipped family.
TEST(TandyBlitEntries, AnEvenStartWithNoByteJumpsToTheRowsJmpBack) {
    struct Body {
        Rid rid;
        uint16_t exit;
    };
    const Body bodies[] = {{Rid::gfx_draw_bitmap_at_tandy, 0x4BA6},
                           {Rid::gfx_or_bitmap_clipped_at_tandy, 0x53AE},
                           {Rid::gfx_and_bitmap_clipped_at_tandy, M::far_to(Rid::gfx_and_bitmap_clipped_at_tandy).off}};
    struct Case {
        int16_t x;
        uint16_t row_bytes;
        const char* what;
    };
    // The window's byte columns from 2: a bitmap of three bytes at byte
    // column -1 ends there.
    const Case cases[] = {{-2, BYTES, "ending at the window's left edge"}, {8, 0, "row length 0"}};
    for (const Body& b : bodies)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Tandy::addr[size_t(b.rid)].name) + ", " + c.what);
            M m;
            prepare(m);
            select(m, SMALL, Clip{4, 20, 3, 7});
            m.poke_word(BITMAP_SEG, BITMAP, c.row_bytes);
            const Picture before = snapshot(SMALL);
            std::vector<uint64_t> got;
            std::vector<uint16_t> targets;
            {
                EntryCharge charge;
                PollTrail trail(m.traces);
                ASSERT_TRUE(m.call(b.rid, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(4)}).returned);
                got = charge.charges();
                for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
            }
            // The columns' stores and the parity's test (11), the even
            // start's test (3), the JMP (1), the epilogue (6).
            ASSERT_GE(got.size(), 4u);
            EXPECT_EQ(std::vector<uint64_t>(got.end() - 4, got.end()), (std::vector<uint64_t>{11, 3, 1, 6}));
            EXPECT_EQ(targets, std::vector<uint16_t>{b.exit});
            EXPECT_EQ(first_difference(snapshot(SMALL), before), -1);
        }
}

// The cut top's code lies past the epilogue and jumps back to the bottom's
// test (the copy's 4B97, the OR's 539F; the AND's place is not known, its
// entry stands for it), a poll point before the test's block: a cut top
// that leaves a row polls once more than an uncut top drawing as many rows,
// first there.
TEST(TandyBlitEntries, TheCutTopPollsAtTheBottomsTest) {
    struct Body {
        Rid rid;
        uint16_t test;
    };
    const Body bodies[] = {{Rid::gfx_draw_bitmap_at_tandy, 0x4B97},
                           {Rid::gfx_or_bitmap_clipped_at_tandy, 0x539F},
                           {Rid::gfx_and_bitmap_clipped_at_tandy, M::far_to(Rid::gfx_and_bitmap_clipped_at_tandy).off}};
    for (const Body& b : bodies) {
        SCOPED_TRACE(b.test);
        auto polls = [&](Clip window, int16_t y) {
            M m;
            prepare(m);
            select(m, SMALL, window);
            PollTrail trail(m.traces);
            EXPECT_TRUE(m.call(b.rid, {Far{BITMAP, BITMAP_SEG}, 4, y}).returned);
            std::vector<uint16_t> targets;
            for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
            return targets;
        };
        const std::vector<uint16_t> cut = polls(Clip{4, 20, 3, 7}, 2), uncut = polls(Clip{4, 20, 3, 4}, 3);
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(cut.front(), b.test);
        EXPECT_EQ(cut.size(), uncut.size() + 1);
    }
}

// A cut top leaves at its first jump when no row is visible: MOV, ADD, SUB
// and the JLE back to the epilogue. Only the way that goes on runs the
// hidden rows' skip and the JMP to the bottom's test (six more, see
// TandyBlit's bottom cut), so a bitmap wholly above the window is charged
// four there before the epilogue.
TEST(TandyBlitEntries, ACutTopWithNoRowLeftChargesOnlyItsTestBeforeTheEpilogue) {
    struct Body {
        Rid rid;
        uint16_t body, exit;
    };
    const uint16_t and_entry = M::far_to(Rid::gfx_and_bitmap_clipped_at_tandy).off;
    const Body bodies[] = {{Rid::gfx_draw_bitmap_at_tandy, 0x4B87, 0x4BA6},
                           {Rid::gfx_or_bitmap_clipped_at_tandy, 0x538F, 0x53AE},
                           {Rid::gfx_and_bitmap_clipped_at_tandy, 0x3CDB, and_entry}};
    for (const Body& b : bodies) {
        SCOPED_TRACE(Tandy::addr[size_t(b.rid)].name);
        M m;
        prepare(m);
        select(m, SMALL, Clip{4, 20, 3, 7});
        std::vector<uint64_t> got;
        std::vector<uint16_t> at;
        {
            EntryCharge charge;
            // The bitmap's two rows end at the window's first row.
            ASSERT_TRUE(m.call(b.rid, {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(1)}).returned);
            got = charge.charges();
            at = charge.offsets();
        }
        size_t i = 0;
        while (i < at.size() && at[i] != b.body) i++;
        ASSERT_EQ(got.size(), i + 3);
        EXPECT_EQ(std::vector<uint64_t>(got.begin() + long(i), got.end()), (std::vector<uint64_t>{5, 4, 6}));
        EXPECT_EQ(at.back(), b.exit);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The unclipped bodies' epilogue (ADD SP,8; POP DI, SI, DS, BP; RETF) is
// the last block: the AND's and the OR's 130 bytes put the one the even
// rows run into at 3EC3 and 5574 and the odd rows' own at 3F02 and 55B0;
// the copy's places are not known, the entry stands for them.
TEST(TandyBlitEntries, TheUnclippedBodiesEndAtTheirEpilogue) {
    struct Case {
        Rid rid;
        uint16_t even, odd;  // the epilogue's place, 0 the entry
    };
    const Case cases[] = {{Rid::gfx_or_bitmap_at_tandy, 0x5574, 0x55B0},
                          {Rid::gfx_or_bitmap_at_hotspot_tandy, 0x5574, 0x55B0},
                          {Rid::gfx_draw_bitmap_fast_at_tandy, 0, 0},
                          {Rid::gfx_and_bitmap_at_tandy, 0x3EC3, 0x3F02}};
    for (const Case& c : cases)
        for (int16_t x : {int16_t(6), int16_t(7)}) {
            SCOPED_TRACE(testing::Message() << "entry " << std::hex << M::far_to(c.rid).off << " at x " << std::dec << x);
            M m;
            prepare(m);
            std::vector<uint16_t> at;
            {
                EntryCharge charge;
                ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, x, 2}).returned);
                at = charge.offsets();
            }
            ASSERT_FALSE(at.empty());
            const uint16_t placed = x & 1 ? c.odd : c.even;
            EXPECT_EQ(at.back(), placed ? placed : M::far_to(c.rid).off);
        }
}

}  // namespace JABWELL_TEST_ID
