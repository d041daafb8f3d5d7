// The filled disc against a per-pixel reference built from a synthetic
// profile table: sizes 1, 2, 16 and the largest the table serves, discs cut
// by the window on each side, the polygon path and the near-plane store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

// Its pixels are read through the MCGA/VGA renderer's surface.
JABWELL_PROGRAMS(Disc, Vga);

using namespace gfx_test;

constexpr uint16_t PROFILES = 0xA000;  // the test's own place
constexpr int16_t TABLE_COUNT = 241;

// Profile k: k half widths, growing toward the centre row.
int half_width(int k, int j) { return int(std::lround(k * std::sqrt(1.0 - std::pow((k - 1 - j + 0.5) / k, 2)))); }

template <class P>
void ready(GameMachine<P>& m, Clip c) {
    select(m, SCREEN, c);
    m.set_ds_word(P::ds::poly_circle_table_count, uint16_t(TABLE_COUNT));
    uint16_t at = PROFILES;
    for (int k = 1; k < TABLE_COUNT; k++) {
        m.set_ds_word(uint16_t(P::ds::poly_circle_row_tables + 2 * k), at);
        for (int j = 0; j < k; j++) m.poke(P::dgroup, at++, {uint8_t(half_width(k, j))});
    }
}

// Rows y - h/2 .. y - h/2 + h - 1, row i with the profile byte of the pair it belongs to.
void reference_disc(Picture& p, Clip w, int x, int y, uint16_t size, uint8_t c) {
    const int h = size - (size >> 2) + (size >> 4);
    if (h == 1) {
        if (x >= w.x0 && x < w.x1 && y >= w.y0 && y < w.y1) p.at(x, y) = c;
        return;
    }
    const int k = h - h / 2, top = y - h / 2;
    for (int i = 0; i < h; i++) {
        const int d = half_width(k, std::min(i, h - 1 - i)), row = top + i;
        if (row < w.y0 || row >= w.y1) continue;
        for (int px = std::max<int>(x - d, w.x0); px <= std::min<int>(x + d, w.x1 - 1); px++) p.at(px, row) = c;
    }
}

TYPED_TEST(Disc, SizesAgainstTheReference) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t x, y;
        uint16_t size;
        Clip w;
    };
    const Clip all{0, 320, 0, 200}, window{40, 280, 30, 170};
    const Case cases[] = {
        {100, 100, 1, all}, {39, 100, 1, window}, {100, 100, 2, all}, {100, 100, 16, all},
        {160, 100, 591, all},                                  // k = 240: the largest the table serves
        {30, 60, 48, window}, {290, 60, 48, window},           // centre beside the window
        {150, 25, 48, window}, {150, 175, 48, window},         // cut by the top and the bottom row
        {35, 25, 48, window},                                  // the top-left corner
        {0, 100, 16, window},                                  // every pair left of the columns
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ready(m, c.w);
        paint_ground(m, SCREEN);
        Picture want = snapshot(m, SCREEN);
        reference_disc(want, c.w, c.x, c.y, c.size, 0x3D);
        ASSERT_TRUE(m.call(Rid::poly_fill_circle, {c.x, c.y, c.size, 0x773D}).returned);
        Picture got = snapshot(m, SCREEN);
        EXPECT_EQ(first_difference(got, want), -1) << "size " << c.size << " at " << c.x << "," << c.y;
        if (c.size == 591) save_png(got, "poly_fill_circle_largest");
    }
}

TYPED_TEST(Disc, RowsOfSmallDiscs) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t size;
        int first, count;
    };
    // size 2: rows y - 1 and y; size 16: 13 rows from y - 6.
    for (Case c : {Case{2, 99, 2}, Case{16, 94, 13}}) {
        GameMachine<P> m;
        ready(m, Clip{0, 320, 0, 200});
        Fake& spans = m.fake(Rid::gfx_fill_spans);
        ASSERT_TRUE(m.call(Rid::poly_fill_circle, {50, 100, c.size, 9}).returned);
        ASSERT_EQ(spans.count(), 1u);
        EXPECT_EQ(spans.arg(0, 2), c.first);
        EXPECT_EQ(spans.arg(0, 3), c.count);
    }
}

TYPED_TEST(Disc, NothingForSizeZeroAndHugeSizes) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t size : {0, 0x9D8A, 0xFFFF}) {
        GameMachine<P> m;
        ready(m, Clip{0, 320, 0, 200});
        Fake& spans = m.fake(Rid::gfx_fill_spans);
        Fake& pixel = m.fake(Rid::gfx_put_pixel_clipped);
        ASSERT_TRUE(m.call(Rid::poly_fill_circle, {50, 100, size, 9}).returned);
        EXPECT_EQ(spans.count() + pixel.count(), 0u) << size;
    }
}

// Rows cut away above and below leave no row: the span routine is called
// all the same, from the first row kept with a count below 1, and the disc
// itself writes nothing.
TYPED_TEST(Disc, NoRowsLeftStillCallsTheSpanRoutine) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    ready(m, Clip{40, 280, 81, 83});
    Fake& spans = m.fake(Rid::gfx_fill_spans);
    // Rows 81 to 119; the two outer pairs lie left of column 40 and are
    // dropped, so the first row kept (83) is below the window's last.
    ASSERT_TRUE(m.call(Rid::poly_fill_circle, {30, 100, 48, 9}).returned);
    ASSERT_EQ(spans.count(), 1u);
    EXPECT_EQ(spans.arg(0, 2), 83);
    EXPECT_LT(int16_t(spans.arg(0, 3)), 1);
    EXPECT_EQ(m.writes(), ByteRanges{});
}

TYPED_TEST(Disc, LargeDiscsGoToTheShapePolygon) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    ready(m, Clip{0, 320, 0, 200});
    m.set_ds_word(P::ds::poly_circle_table_count, 7);
    Fake& shape = m.fake(Rid::mod_draw_shape_polygon);
    uint16_t points[6] = {};
    uint16_t sp_at_call = 0;
    shape.action = [&] {
        sp_at_call = cpu_regs.SP;
        for (int i = 0; i < 6; i++) points[i] = m.ds_word(uint16_t(shape.calls.back().args[0] + 2 * i));
    };
    cpu_regs.SI = 0x1234, cpu_regs.DI = 0x5678;
    CallResult r = m.call(Rid::poly_fill_circle, {100, 80, 16, 0x0A0B});  // h 13, k 7
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(shape.count(), 1u);
    EXPECT_EQ(shape.arg(0, 1), 0x0A0B);
    const uint16_t want[6] = {100, 80, 100, 86, 108, 80};
    for (int i = 0; i < 6; i++) EXPECT_EQ(points[i], want[i]) << i;
    // The tables' 1920 bytes are given back to the stack around the call.
    // Arguments, return address, BP, 1946 bytes, SI and DI, less 1920, then the call.
    EXPECT_EQ(sp_at_call, uint16_t(RoutineMachine::STACK_TOP - 8 - 4 - 2 - 1946 - 4 + 1920 - 4 - 4));
    EXPECT_EQ(r.regs.SI, 0x1234);
    EXPECT_EQ(r.regs.DI, 0x5678);
}

TYPED_TEST(Disc, EveryDiscPassesItsInnerEntries) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    ready(m, Clip{0, 320, 0, 200});
    m.traces.clear();
    ASSERT_TRUE(m.call(Rid::poly_fill_circle, {100, 80, 16, 9}).returned);
    ASSERT_GE(m.traces.size(), 3u);
    EXPECT_EQ(m.traces[0], Here<P>::id_of(Rid::poly_fill_circle));
    EXPECT_EQ(m.traces[1], Here<P>::id_of(Rid::poly_fill_circle_body));
    EXPECT_EQ(m.traces[2], Here<P>::id_of(Rid::poly_fill_circle_rows));
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(NearPlane, Vga, Ega, Tandy);

TYPED_TEST(NearPlane, NearPlaneDepthIsStored) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::geo_set_near_plane, {0x0123}).returned);
    // PUSH BP; MOV BP,SP; MOV AX,[BP+6]; MOV [depth],AX; POP BP; RETF, where
    // the MCGA/VGA program has only the first four before the disc's entry.
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{std::is_same_v<P, Vga> ? 4u : 6u}));
    EXPECT_EQ(m.ds_word(P::ds::geo_near_plane_depth), 0x0123);
    EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(P::dgroup, P::ds::geo_near_plane_depth), 2}}));
}

}  // namespace
