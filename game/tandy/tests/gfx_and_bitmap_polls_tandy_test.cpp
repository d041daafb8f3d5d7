// The unclipped AND-blit's loops: where they take the timer (each poll seen
// with DI, the destination's place) and the entry its row loop comes back
// to, reported only when the routine was not entered there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/kit/testing/trace_stamps.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "game/common/tests/first_tick.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t BITMAP_SEG = 0x7000, BITMAP = 0x0100;  // the test's bitmap
constexpr uint16_t BYTES = 3, ROWS = 2;

void write_bitmap(M& m) {
    const uint16_t header[8] = {BYTES, ROWS, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
    for (int i = 0; i < BYTES * ROWS; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {uint8_t(0x5A ^ i)});
}

// The byte loop's back edge after each byte of a row but its last, the row
// loop's after each row but the last; at an odd x the row's trailing byte
// follows the loop at the same DI, with no poll between.
TEST(TandyAndBlit, TheByteLoopsPollAfterEachByteButARowsLast) {
    for (int16_t x : {int16_t(6), int16_t(7)}) {
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        write_bitmap(m);
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_at_tandy, {Far{BITMAP, BITMAP_SEG}, x, 2}).returned);
        const std::vector<uint16_t> seen = trail.reg(&RegisterBlock::DI);
        const uint16_t r0 = uint16_t(SMALL.row(2) + 3), r1 = uint16_t(SMALL.row(3) + 3);
        const std::vector<uint16_t> want = {uint16_t(r0 + 1), uint16_t(r0 + 2), uint16_t(r0 + BYTES), uint16_t(r1 + 1),
                                            uint16_t(r1 + 2)};
        EXPECT_EQ(seen, want) << x;
    }
}

// Entered at 2AEC:3EB0 inside a row, the row loop's way back to it is not
// reported again; entered at 2AEC:3E4C it is, once a row.
TEST(TandyAndBlit, TheEvenRowsEntryIsNotReportedAgainFromItsOwnLoop) {
    const uint32_t even_rows = Here<Tandy>::id_of(Rid::gfx_and_bitmap_even_rows_tandy);
    M whole;
    paint_ground(SMALL);
    select(whole, SMALL);
    write_bitmap(whole);
    whole.traces.clear();
    ASSERT_TRUE(whole.call(Rid::gfx_and_bitmap_at_tandy, {Far{BITMAP, BITMAP_SEG}, 6, 2}).returned);
    EXPECT_EQ(std::count(whole.traces.begin(), whole.traces.end(), even_rows), ROWS);

    M inner;
    paint_ground(SMALL);
    select(inner, SMALL);
    write_bitmap(inner);
    inner.traces.clear();
    // The frame and registers as the routine leaves them at 3EB0 on its first row.
    const CallResult r = inner.run(
        [] {
            Here<Tandy> R{Rid::gfx_and_bitmap_at_tandy};
            R.enter_saving(8, Reg::DS, Reg::SI, Reg::DI);
            R.set_local(-8, 3), R.set_local(-12, BYTES);
            cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP + 16;
            cpu_regs.ES = SMALL.seg, cpu_regs.DF = 0;
            cpu_regs.BX = uint16_t(SMALL.row_table + 2 * 2);
            cpu_regs.DI = SMALL.row(2);
            cpu_regs.DX = ROWS;
            Tandy::fn[size_t(Rid::gfx_and_bitmap_even_rows_tandy)]();
        },
        RoutineKind::FAR, {});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(std::count(inner.traces.begin(), inner.traces.end(), even_rows), 1) << "its own entry only";
}

// Entered at 2AEC:3EB0, the rows charge their instructions between the
// polls: four a byte (LODSB, AND, INC DI, LOOP); from a row's last byte
// poll ADD BX,2, DEC DX and JG; from the row loop's back edge the next
// row's MOV DI,CS:[BX], ADD DI,[BP-8], MOV CX,[BP-12] and the first byte.
TEST(TandyAndBlit, TheEvenRowsChargeTheirInstructionsBetweenPolls) {
    M m;
    paint_ground(SMALL);
    select(m, SMALL);
    write_bitmap(m);
    PollTrail trail(m.traces);
    const CallResult r = m.run(
        [] {
            Here<Tandy> R{Rid::gfx_and_bitmap_at_tandy};
            R.enter_saving(8, Reg::DS, Reg::SI, Reg::DI);
            R.set_local(-8, 3), R.set_local(-12, BYTES);
            cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP + 16;
            cpu_regs.ES = SMALL.seg, cpu_regs.DF = 0;
            cpu_regs.BX = uint16_t(SMALL.row_table + 2 * 2);
            cpu_regs.DI = SMALL.row(2);
            cpu_regs.DX = ROWS;
            Tandy::fn[size_t(Rid::gfx_and_bitmap_even_rows_tandy)]();
        },
        RoutineKind::FAR, {});
    ASSERT_TRUE(r.returned);
    std::vector<uint64_t> gaps;
    for (size_t i = 1; i < trail.polls.size(); i++) gaps.push_back(trail.polls[i].cycles - trail.polls[i - 1].cycles);
    EXPECT_EQ(gaps, (std::vector<uint64_t>{4, 4 + 3, 3 + 4, 4}));
}

// The places the body passes fix what lies between them: 3E6A to the body
// at 3E88 is the frame, the bitmap's two loads and the corner (13); 3E88 to
// 3EA0's 24 bytes are the row-table pointer's three instructions, the row
// length's two, ES, CLD and AX = x (8); 3EA0 to 3EB0's 16 bytes the halving,
// its store, the parity's jump, the row count, the source's start and the
// row's offset (6).
TEST(TandyAndBlit, ThePlacesItPassesFixTheInstructionsBetweenThem) {
    M m;
    paint_ground(SMALL);
    select(m, SMALL);
    write_bitmap(m);
    m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 8), 6);
    m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 10), 2);
    TraceStamps stamps;
    ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_tandy, {Far{BITMAP, BITMAP_SEG}}).returned);
    const auto entry = stamps.of(Here<Tandy>::id_of(Rid::gfx_and_bitmap_tandy));
    const auto column = stamps.of(Here<Tandy>::id_of(Rid::gfx_and_bitmap_column_tandy));
    const auto rows = stamps.of(Here<Tandy>::id_of(Rid::gfx_and_bitmap_even_rows_tandy));
    ASSERT_EQ(entry.size(), 1u);
    ASSERT_EQ(column.size(), 1u);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(column[0].cycles - entry[0].cycles, 13u + 8u);
    EXPECT_EQ(rows[0].cycles - column[0].cycles, 6u);
}

}  // namespace JABWELL_TEST_ID
