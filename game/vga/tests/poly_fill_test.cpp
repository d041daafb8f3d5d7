// The fill entry that runs under another code segment: its clip cells,
// the writers it cannot reach, and its charges against the entry it copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

using namespace gfx_test;

constexpr uint16_t VERTICES = 0x9000, SLOPE_LIMIT = 0x61F8;

struct V {
    int16_t x, y;
};

void ready(M& m, Clip c) {
    select(m, SCREEN, c);
    m.poke_word(CS, SLOPE_LIMIT, 0);
    m.set_ds_word(0x7E2C, CS);  // the hooks' segment words, from the program's data
    m.set_ds_word(0x7E30, CS);
}

void put_vertices(M& m, const std::vector<V>& vs) {
    for (size_t i = 0; i < vs.size(); i++) {
        m.set_ds_word(uint16_t(VERTICES + 4 * i), uint16_t(vs[i].x));
        m.set_ds_word(uint16_t(VERTICES + 4 * i + 2), uint16_t(vs[i].y));
    }
}

CallResult fill(M& m, Rid id, const std::vector<V>& vs, uint16_t colour = 0x112C) {
    put_vertices(m, vs);
    return m.call(id, {colour, int16_t(vs.size()), VERTICES});
}

// 2717:66BC runs 286C's bytes under code segment 2717: the clip cells come
// from that segment's 7146h-7152h, and the edge writers, near calls into that
// segment, are not known there.
constexpr uint16_t ALIAS_CS = kit_runtime_cs(0x2717);

// The four clip cells as that code segment holds them.
void alias_window(M& m, Clip c) {
    m.poke_word(ALIAS_CS, 0x7146, uint16_t(c.y0));
    m.poke_word(ALIAS_CS, 0x7148, uint16_t(c.y1));
    m.poke_word(ALIAS_CS, 0x7150, uint16_t(c.x0));
    m.poke_word(ALIAS_CS, 0x7152, uint16_t(c.x1));
}

TEST(VgaPolyFillAlias, PointsAndFlatOutlinesEndThroughTheLineHook) {
    struct Case {
        Clip current, cells;
        std::vector<V> vs;
        std::vector<uint16_t> line;  // empty: the outline is rejected
    };
    const Clip all{0, 320, 0, 200}, top{0, 320, 0, 50};
    const Case cases[] = {
        {all, all, {{400, -7}}, {400, uint16_t(-7), 400, uint16_t(-7), 0x112C}},
        {all, all, {{50, 40}, {10, 40}, {30, 40}}, {10, 40, 50, 40, 0x112C}},
        // the window that rejects is the alias segment's, not the surface's
        {all, top, {{50, 100}, {10, 100}}, {}},
        {top, all, {{50, 100}, {10, 100}}, {10, 100, 50, 100, 0x112C}},
    };
    for (const Case& c : cases) {
        M m;
        ready(m, c.current);
        alias_window(m, c.cells);
        Fake& line = m.fake(Rid::poly_draw_line);
        Fake& spans = m.fake(Rid::gfx_fill_spans);
        ASSERT_TRUE(fill(m, Rid::poly_fill_mode1_alias, c.vs).returned);
        ASSERT_EQ(line.count(), c.line.empty() ? 0u : 1u);
        for (size_t i = 0; i < c.line.size(); i++) EXPECT_EQ(line.arg(0, int(i)), c.line[i]) << i;
        EXPECT_EQ(spans.count(), 0u);
        EXPECT_EQ(m.ds_word(0x7E2A), 0x73DA);
        EXPECT_EQ(m.ds_word(0x7E2E), 0x09C0);
    }
}

// The first edge going down reaches the line clipper (with 2717's CS pushed,
// SI at the frame's record) and then stops at the writer's address under
// 2717; which writer depends on whether the outline lies inside the alias
// segment's window.
TEST(VgaPolyFillAlias, AnEdgeGoingDownStopsAtTheWritersAddress) {
    struct Case {
        Clip cells;
        Rid clipper;
        const char* message;
    };
    const Case cases[] = {
        {{0, 320, 0, 200}, Rid::geo_clip_edge, "rekode: call to 2717:6971, which is not known\n"},
        {{0, 320, 20, 200}, Rid::geo_clip_line, "rekode: call to 2717:68D7, which is not known\n"},
    };
    for (const Case& c : cases) {
        M m;
        ready(m, Clip{0, 320, 0, 200});
        alias_window(m, c.cells);
        Fake& line = m.fake(Rid::poly_draw_line);
        Fake& spans = m.fake(Rid::gfx_fill_spans);
        Fake& clipper = m.fake(c.clipper);
        uint16_t pushed_cs = 0;
        clipper.action = [&] { pushed_cs = Routine::word_at(cpu_regs.SS, uint16_t(cpu_regs.SP + 2)); };
        testing::internal::CaptureStderr();
        CallResult r = fill(m, Rid::poly_fill_mode1_alias, {{10, 10}, {20, 30}, {0, 30}});
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        ASSERT_EQ(clipper.count(), 1u);
        EXPECT_EQ(clipper.arg(0, 0), 10);  // the edge (10, 10)-(20, 30)
        EXPECT_EQ(clipper.arg(0, 3), 30);
        EXPECT_EQ(pushed_cs, ALIAS_CS);
        EXPECT_EQ(clipper.calls[0].regs.SI, uint16_t(clipper.calls[0].regs.BP - 2000));
        EXPECT_EQ(line.count(), 0u);
        EXPECT_EQ(spans.count(), 0u);
    }
}

// The alias charges what 286C charges for the same outline.
TEST(VgaPolyFillAlias, ChargesAs286C) {
    uint64_t cycles[2];
    const Rid ids[] = {Rid::poly_fill_mode1, Rid::poly_fill_mode1_alias};
    for (int i = 0; i < 2; i++) {
        M m;
        ready(m, Clip{0, 320, 0, 200});
        alias_window(m, Clip{0, 320, 0, 200});
        m.fake(Rid::poly_draw_line);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(fill(m, ids[i], {{50, 40}, {10, 40}, {30, 40}, {70, 40}}).returned);
        cycles[i] = cpu_cycles - before;
    }
    EXPECT_EQ(cycles[0], cycles[1]);
}

}  // namespace
