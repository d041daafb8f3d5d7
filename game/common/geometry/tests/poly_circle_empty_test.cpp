// A disc whose pairs beside the columns and whose cut rows leave no row draws
// nothing. The EGA and Tandy discs make no span call then; the MCGA/VGA and
// CGA discs call the span routine with what is left, a count of 0 or below,
// which their span routines take as nothing to draw. The span routine here
// is a stand-in that, like a routine whose loop tests its count at the end,
// draws its first row whatever the count: a call with a count of 0 or below
// shows as a write.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(DiscNoRows, Vga, Ega, Cga, Tandy);

constexpr uint16_t LISTS = 0x9000;    // the test's own place for the half-width bytes
constexpr uint16_t PIXELS = 0x6000;   // the stand-in's one byte a pixel, 320 a row
constexpr int XMAX = 101;             // columns 0 to 100
constexpr uint8_t LIST_BYTES[] = {0,        // half-height 1
                                  0, 2,     // half-height 2: the outer pair, then the middle row
                                  0, 1, 3}; // half-height 3: two outer pairs, then the middle row

// The programs whose disc calls the span routine when no row is left.
template <class P>
constexpr bool calls_for_no_row = std::is_same_v<P, Vga> || std::is_same_v<P, Cga>;

template <class P>
struct Disc {
    GameMachine<P> m;
    Fake* spans = nullptr;
    Disc(int ymin, int ymax, bool stand_in = true) {
        const uint16_t cs = GameMachine<P>::far_to(P::Rid::poly_fill_circle).seg;
        auto cell = [&](uint16_t f, int v) { m.poke_word(cs, uint16_t(P::cs::ctx_current + f), uint16_t(v)); };
        cell(draw_ctx::clip_y_min, ymin), cell(draw_ctx::clip_y_max, ymax);
        cell(draw_ctx::line_clip_x_min, 0), cell(draw_ctx::line_clip_x_max, XMAX);
        m.set_ds_word(P::ds::poly_circle_table_count, 4);
        uint16_t at = LISTS;
        const uint8_t* b = LIST_BYTES;
        for (int h = 1; h <= 3; h++) {
            m.set_ds_word(uint16_t(P::ds::poly_circle_row_tables + 2 * h), at);
            for (int k = 0; k < h; k++) m.poke(P::dgroup, at++, {*b++});
        }
        spans = &m.fake(P::Rid::gfx_fill_spans);
        if (stand_in) spans->action = [] {
            auto arg = [](int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); };
            const int16_t first = int16_t(arg(2)), count = int16_t(arg(3));
            for (int k = 0; k < (count < 1 ? 1 : count); k++) {
                const int16_t l = int16_t(cpu_read_word(cpu_regs.DS, uint16_t(arg(0) + 2 * k)));
                const int16_t r = int16_t(cpu_read_word(cpu_regs.DS, uint16_t(arg(1) + 2 * k)));
                for (int x = l; x <= r; x++)
                    cpu_write_byte(PIXELS, uint16_t(320 * (first + k) + x), uint8_t(arg(4)));
            }
        };
    }
};

// Every case passes the early rejects; the pairs beside the columns move the
// first row down, and the vertical clip leaves the count given. Where the
// disc makes the call, the stand-in only records it.
TYPED_TEST(DiscNoRows, NoRowLeftDrawsNothing) {
    using P = TypeParam;
    struct Case {
        const char* what;
        int16_t x, y;
        uint16_t size;
        int ymin, ymax;
        int16_t count;
    };
    const Case cases[] = {
        // size 4: rows y-1..y+1; the outer pair dropped leaves row y, count 1
        {"right, bottom, 0", 101, 50, 4, 0, 50, 0},
        {"left, bottom, 0", -1, 50, 4, 0, 50, 0},
        {"right, top, 0", 101, 49, 4, 50, 200, 0},
        {"left, top, 0", -1, 49, 4, 50, 200, 0},
        // size 6: rows y-2..y+2; two outer pairs dropped leave row y, count 1
        {"right, bottom, -1", 103, 51, 6, 0, 50, -1},
        {"left, bottom, -1", -3, 51, 6, 0, 50, -1},
        {"right, top, -1", 103, 48, 6, 50, 200, -1},
        {"left, top, -1", -3, 48, 6, 50, 200, -1},
    };
    for (const Case& c : cases) {
        Disc<P> d(c.ymin, c.ymax, !calls_for_no_row<P>);
        ASSERT_TRUE(d.m.call(P::Rid::poly_fill_circle, {c.x, c.y, c.size, 0x567B}).returned) << c.what;
        EXPECT_EQ(d.m.writes(), ByteRanges{}) << c.what;
        if (!calls_for_no_row<P>) {
            EXPECT_EQ(d.spans->count(), 0u) << c.what;
            continue;
        }
        ASSERT_EQ(d.spans->count(), 1u) << c.what;
        EXPECT_EQ(int16_t(d.spans->arg(0, 3)), c.count) << c.what;
        EXPECT_EQ(d.spans->arg(0, 4), 0x567B) << c.what;
    }
}

// The same discs with the window one row larger on the cut side keep their
// middle row: one call with a count of 1, its pixels inside the window.
TYPED_TEST(DiscNoRows, OneRowLeftIsDrawnInsideTheWindow) {
    using P = TypeParam;
    struct Case {
        int16_t x, y;
        uint16_t size;
        int ymin, ymax, left, right;
    };
    const Case cases[] = {
        {101, 50, 4, 0, 51, 99, 100}, {-1, 50, 4, 50, 200, 0, 1},
        {103, 51, 6, 0, 52, 100, 100}, {-3, 48, 6, 48, 200, 0, 0},
    };
    for (const Case& c : cases) {
        Disc<P> d(c.ymin, c.ymax);
        ASSERT_TRUE(d.m.call(P::Rid::poly_fill_circle, {c.x, c.y, c.size, 0x567B}).returned) << c.x;
        ASSERT_EQ(d.spans->count(), 1u) << c.x;
        EXPECT_EQ(d.spans->arg(0, 2), uint16_t(c.y)) << c.x;
        EXPECT_EQ(d.spans->arg(0, 3), 1) << c.x;
        const uint32_t row = RoutineMachine::lin(PIXELS, uint16_t(320 * c.y));
        EXPECT_EQ(d.m.writes(), (ByteRanges{{row + uint32_t(c.left), uint32_t(c.right - c.left + 1)}})) << c.x;
    }
}

}  // namespace JABWELL_TEST_ID
