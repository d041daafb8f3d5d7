// Entries inside the Tandy blitters and decoders, entered as the dispatcher
// would run them: on a frame and registers built as their own routine's flow
// builds them up to that address, each draws what its routine draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t BITMAP_SEG = 0x7000, BITMAP = 0x0100;  // the test's bitmap
constexpr int16_t X = 9, Y = 3, ANCHOR_X = 2, ANCHOR_Y = 1;

// How the stand-in builds the frame before it runs the entry.
struct Frame {
    uint16_t locals;
    int x_at, y_at;      // locals for x and y (0: none)
    bool ax_x, ax_y;     // x or y in AX
    bool column_regs;    // the unclipped AND's registers at its column step
};
RoutineFn entry_fn;
Frame frame;

void stand_in() {
    Routine::push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    Routine::push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - frame.locals);
    cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP;
    auto local = [](int d, uint16_t v) { cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d), v); };
    if (frame.x_at) local(frame.x_at, uint16_t(X));
    if (frame.y_at) local(frame.y_at, uint16_t(Y));
    if (frame.ax_x) cpu_regs.AX = uint16_t(X);
    if (frame.ax_y) cpu_regs.AX = uint16_t(Y);
    if (frame.column_regs) {
        cpu_regs.BX = uint16_t(SMALL.row_table + 2 * Y);
        local(-12, cpu_read_word(BITMAP_SEG, BITMAP));
        cpu_regs.ES = SMALL.seg, cpu_regs.DF = 0;
        cpu_regs.AX = uint16_t(X);
    }
    entry_fn();
}

void write_bitmap(M& m) {
    const uint16_t header[8] = {3, 4, uint16_t(ANCHOR_X), uint16_t(ANCHOR_Y), uint16_t(X), uint16_t(Y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
    // Raw pixels for the blitters; the run-length entries read a stream.
    const uint8_t stream[] = {0x84, 0x12, 0x34, 0x56, 0x78, 0x03, 0x9A, 0xFB, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x02, 0x33, 0x00};
    for (size_t i = 0; i < sizeof stream; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {stream[i]});
}

// The cycles between consecutive polls of the bitmap's four rows of three
// bytes at an odd start: `byte` between a row's byte polls, `to_row` from a
// row's last byte poll to the row loop's, `next` from there to the next
// row's first byte poll, `to_exit` to the jump back to the epilogue (0: the
// way out does not poll).
std::vector<uint64_t> odd_row_gaps(uint64_t byte, uint64_t to_row, uint64_t next, uint64_t to_exit) {
    std::vector<uint64_t> v;
    for (int r = 0; r < 4; r++) {
        if (r > 0) v.push_back(next);
        v.push_back(byte);
        if (r < 3)
            v.push_back(to_row);
        else if (to_exit != 0)
            v.push_back(to_exit);
    }
    return v;
}

// Each entry runs its routine's rows and charges them as its routine does:
// the clipped AND's odd rows (eleven a byte; TEST DL,1, JZ, the trailing
// AND's two and the row's close's four; the next row's start, five and the
// carry's two; past the last row no jump: they close on an epilogue of
// their own), the unclipped AND's (the
// trailing byte's two and ADD BX, DEC, JG; the next row's four), the
// copy's (its trailing byte's four, its carry's three).
TEST(TandyInnerEntries, EachDrawsWhatItsRoutineDraws) {
    struct Case {
        Rid entry, like;
        Frame f;
        bool with_args;  // the routine's own arguments under the frame
        const char* name;
        std::vector<uint64_t> gaps;  // none: not looked at here
    };
    const Case cases[] = {
        {Rid::gfx_and_bitmap_clipped_body_tandy, Rid::gfx_and_bitmap_clipped_at_tandy, {16, -8, -10, false, false, false}, true, "3CDB",
         odd_row_gaps(11, 11 + 2 + 2 + 4, 5 + 2 + 11, 0)},
        {Rid::gfx_and_bitmap_store_y_tandy, Rid::gfx_and_bitmap_at_tandy, {8, -8, 0, false, true, false}, true, "3E64",
         odd_row_gaps(11, 11 + 2 + 3, 4 + 11, 0)},
        {Rid::gfx_and_bitmap_column_tandy, Rid::gfx_and_bitmap_at_tandy, {8, 0, 0, false, false, true}, true, "3EA0",
         odd_row_gaps(11, 11 + 2 + 3, 4 + 11, 0)},
        {Rid::gfx_draw_bitmap_at_inner_tandy, Rid::gfx_draw_bitmap_at_tandy, {16, 0, 0, true, false, false}, true, "4B60",
         odd_row_gaps(11, 11 + 2 + 4 + 4, 5 + 3 + 11, 11 + 2 + 4 + 4 + 1)},
        {Rid::gfx_draw_rle_bitmap_clipped_hotspot_body_tandy, Rid::gfx_draw_rle_bitmap_clipped_at_hotspot_tandy,
         {16, 0, 0, true, false, false}, true, "4DC6", {}},
        {Rid::gfx_draw_rle_bitmap_resume_tandy, Rid::gfx_draw_rle_bitmap_at_tandy, {16, -2, -4, false, false, false}, true, "4FA6", {}},
    };
    for (const Case& c : cases) {
        // What the routine draws from its own entry.
        M ref;
        paint_ground(SMALL);
        select(ref, SMALL, Clip{2, 24, 1, 9});
        write_bitmap(ref);
        ASSERT_TRUE(ref.call(c.like, {Far{BITMAP, BITMAP_SEG}, X, Y}).returned) << c.name;
        const Picture want = snapshot(SMALL);

        M m;
        paint_ground(SMALL);
        select(m, SMALL, Clip{2, 24, 1, 9});
        write_bitmap(m);
        entry_fn = Tandy::fn[size_t(c.entry)];
        frame = c.f;
        m.install(c.entry, stand_in);
        m.traces.clear();
        std::vector<uint64_t> gaps;
        CallResult r;
        {
            PollTrail trail(m.traces);
            r = m.call(c.entry, {Far{BITMAP, BITMAP_SEG}, X, Y});
            for (size_t i = 1; i < trail.polls.size(); i++) gaps.push_back(trail.polls[i].cycles - trail.polls[i - 1].cycles);
        }
        ASSERT_TRUE(r.returned) << c.name;
        if (!c.gaps.empty()) {
            EXPECT_EQ(gaps, c.gaps) << c.name;
        }
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1) << c.name;
        ASSERT_FALSE(m.traces.empty());
        EXPECT_EQ(m.traces[0], Here<Tandy>::id_of(c.entry)) << c.name;
    }
}


// The hot-spot entry runs into 4DC6 with only its set-up done: x in AX, and
// the position locals not yet written (the inner entry takes the hot spot
// off and stores them).
struct AtInner {
    uint32_t id;
    bool reached = false;
    uint16_t ax = 0, x_local = 0, y_local = 0;
};
AtInner* at_inner = nullptr;
void (*fixture_trace)(uint32_t) = nullptr;
void look_at_inner(uint32_t id) {
    if (id == at_inner->id && !at_inner->reached) {
        at_inner->reached = true;
        at_inner->ax = cpu_regs.AX;
        at_inner->x_local = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 2));
        at_inner->y_local = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 4));
    }
    fixture_trace(id);
}

TEST(TandyInnerEntries, TheHotSpotEntryReachesItsInnerEntryWithXInAx) {
    constexpr uint16_t UNSET = 0xA5A5;
    M m;
    paint_ground(SMALL);
    select(m, SMALL, Clip{2, 24, 1, 9});
    write_bitmap(m);
    const uint16_t bp = uint16_t(M::STACK_TOP - 8 - 6);  // below the four argument words, the return and BP
    m.set_ds_word(uint16_t(bp - 2), UNSET), m.set_ds_word(uint16_t(bp - 4), UNSET);  // SS is the data segment
    AtInner seen{Here<Tandy>::id_of(Rid::gfx_draw_rle_bitmap_clipped_hotspot_body_tandy)};
    at_inner = &seen;
    fixture_trace = cpu_trace_hook;
    cpu_trace_hook = look_at_inner;
    const CallResult r = m.call(Rid::gfx_draw_rle_bitmap_clipped_at_hotspot_tandy, {Far{BITMAP, BITMAP_SEG}, X, Y});
    cpu_trace_hook = fixture_trace;
    ASSERT_TRUE(r.returned);
    ASSERT_TRUE(seen.reached);
    EXPECT_EQ(seen.ax, uint16_t(X));
    EXPECT_EQ(seen.x_local, UNSET);
    EXPECT_EQ(seen.y_local, UNSET);
}

}  // namespace JABWELL_TEST_ID
