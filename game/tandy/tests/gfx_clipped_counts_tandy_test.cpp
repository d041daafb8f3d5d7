// The clipped blitters' byte counts as the loops take them, 16 bits as CX:
// a row the window does not bound (a row length whose sum with the column
// passes 7FFFh, or a window whose right bound lies left of its left) runs
// the count's 16 bits of bytes; on a buffer the memory manager handed out,
// rows that would leave its block stop the game as a damaged picture
// before any write.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/picture_surfaces.h"
#include "game/kit/testing/read_log.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;
using Scene = picture_surfaces::Scene<Tandy>;

struct Entry {
    Rid rid;
    Blend op;
    const char* name;
};
constexpr Entry ENTRIES[] = {{Rid::gfx_and_bitmap_clipped_tandy, Blend::and_, "AND"},
                             {Rid::gfx_draw_bitmap_tandy, Blend::store, "copy"},
                             {Rid::gfx_or_bitmap_clipped_tandy, Blend::or_, "OR"}};

// The buffer's clip window as byte columns (the buffer's own: 0 to 16).
void clip_columns(Scene& s, uint16_t x0, uint16_t x1) {
    s.m.poke_word(CS, uint16_t(CURRENT + draw_ctx::clip_x_min), x0);
    s.m.poke_word(CS, uint16_t(CURRENT + draw_ctx::clip_x_max), x1);
}

// The picture's row of bytes at x, in the window from byte column x0 to x1.
void place_the_row(Scene& s, uint16_t bytes, uint16_t x, int16_t x0, int16_t x1) {
    s.m.poke_word(s.picture, picture_surfaces::WIDTH, bytes);
    s.m.poke_word(s.picture, picture_surfaces::POS_X, x);
    clip_columns(s, uint16_t(x0), uint16_t(x1));
}

TEST(TandyClippedCounts, RowsTheWindowDoesNotBoundStopOnAManagedBuffer) {
    using picture_surfaces::BUFFER_W;
    struct Case {
        uint16_t bytes, x;
        int16_t clip_x0, clip_x1;
        bool stops;
        const char* what;
    };
    const Case cases[] = {
        {BUFFER_W, 0, 0, BUFFER_W, false, "a whole row, even"},
        {BUFFER_W - 1, 1, 0, BUFFER_W, false, "a whole row and its tail, odd"},
        {BUFFER_W + 4, 8, 0, BUFFER_W, false, "a row cut at the right bound"},
        {0xFFFF, 0, 0, BUFFER_W, true, "FFFFh bytes, even"},
        {0xFFFF, 1, 0, BUFFER_W, true, "FFFFh bytes, odd"},
        {0x7FF8, 64, 0, BUFFER_W, true, "a sum past 7FFFh"},
        {12, 0, 10, 4, true, "a window the wrong way round"},
    };
    for (const Entry& e : ENTRIES)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << e.name << ": " << c.what);
            Scene s(1, 0);
            place_the_row(s, c.bytes, c.x, c.clip_x0, c.clip_x1);
            const CallResult r = s.draw(e.rid);
            EXPECT_EQ(s.a.strays(), "");
            EXPECT_EQ(s.a.stop.hit, c.stops);
            EXPECT_EQ(r.returned, !c.stops);
            if (!c.stops) continue;
            EXPECT_EQ(s.a.stop.msg, Tandy::ds::msg_packed_failed);
            EXPECT_EQ(s.a.stop.arg, pack_arena::slot(1));
            const uint16_t buffer = s.m.ds_word(uint16_t(pack_arena::slot(2) + 14));
            int changed = -1;
            for (uint16_t k = 16; changed < 0 && k < 16 + BUFFER_W * picture_surfaces::BUFFER_H; k++)
                if (s.m.byte(buffer, k) != picture_surfaces::FILL) changed = k;
            EXPECT_EQ(changed, -1);
        }
}

// The room check that stops those rows looks at the row table and the
// frame's row count through the host's peek: the reads the program makes
// end with the set-up's, no row entry and no row count among them.
TEST(TandyClippedCounts, TheRowsRoomCheckReadsNothingTheProgramSees) {
    using picture_surfaces::BUFFER_W;
    struct Case {
        uint16_t bytes, x;
        int16_t clip_x0, clip_x1;
        const char* what;
    };
    const Case cases[] = {{0xFFFF, 0, 0, BUFFER_W, "even"}, {0xFFFF, 1, 0, BUFFER_W, "odd"}, {12, 0, 10, 4, "the wrong way round"}};
    for (const Entry& e : ENTRIES)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << e.name << ": " << c.what);
            Scene s(1, 0);
            place_the_row(s, c.bytes, c.x, c.clip_x0, c.clip_x1);
            const uint32_t table = cpu_linear(CS, s.m.word(CS, uint16_t(CURRENT + draw_ctx::row_table)));
            const uint32_t rows = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 10 - 16));
            std::vector<ReadSeen> seen;
            {
                ReadLog log;
                s.draw(e.rid);
                seen = log.all();
            }
            ASSERT_TRUE(s.a.stop.hit);
            for (const ReadSeen& r : seen) {
                EXPECT_FALSE(r.linear >= table && r.linear < table + 2 * picture_surfaces::BUFFER_H) << std::hex << r.linear;
                EXPECT_NE(r.linear, rows);
            }
        }
}

// A buffer the manager did not hand out takes the row as the DOS code lays
// it: a row length of FFFFh at an even start combines 65535 bytes, the
// offsets of source and target wrapping within their segments.
TEST(TandyClippedCounts, ACountOfFFFFhRunsItsSixteenBitsOnABufferOfNoBlock) {
    constexpr uint16_t BITMAP_SEG = 0x7000, BITMAP = 0x0100, FROM = BITMAP + 16, ROW = 0xFFFF;
    for (const Entry& e : ENTRIES) {
        SCOPED_TRACE(e.name);
        M m;
        write_tables(m);
        paint_ground(SMALL);
        select(m, SMALL);
        for (uint32_t i = 0; i < 0x10000; i++) cpu_write_byte(BITMAP_SEG, uint16_t(i), uint8_t(0x5A ^ (i * 29)));
        const uint16_t header[8] = {ROW, 1, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
        Picture want = snapshot(SMALL);
        for (uint32_t k = 0; k < ROW; k++) {
            uint8_t& b = want.bytes[uint16_t(SMALL.row(0) + k)];
            const uint8_t v = cpu_read_byte(BITMAP_SEG, uint16_t(FROM + k));
            b = e.op == Blend::store ? v : e.op == Blend::and_ ? uint8_t(b & v) : uint8_t(b | v);
        }
        m.budget = 20'000'000;
        EXPECT_TRUE(m.call(e.rid, {Far{BITMAP, BITMAP_SEG}}).returned);
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1);
    }
}

}  // namespace JABWELL_TEST_ID
