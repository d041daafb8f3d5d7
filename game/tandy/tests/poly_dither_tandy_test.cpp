// The Tandy program's two-colour polygon fills: each of the four entries
// installs the dithered span routine and the line routine, keeps the
// pattern and the second colour, and fills the polygon on the screen with
// the pattern's set bits in the second colour and the others in the colour,
// against a picture computed here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/geometry/tests/poly_reference.h"
#include "game/common/tests/first_tick.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;
using poly_reference::V;

constexpr uint16_t VERTICES = 0x0600;  // the test's own place
constexpr uint16_t PATTERN = 0x3CA5;
constexpr uint8_t COLOUR = 0x6B, SECOND = 0x8D;

void put(M& m, const std::vector<V>& vs) {
    for (size_t i = 0; i < vs.size(); i++) {
        m.set_ds_word(uint16_t(VERTICES + 4 * i), uint16_t(vs[i].x));
        m.set_ds_word(uint16_t(VERTICES + 4 * i + 2), uint16_t(vs[i].y));
    }
}

// The rows of the outline, each pixel by the pattern's bit for its byte's
// offset (AND 3) and its parity, the row's parity choosing the byte.
Picture reference(Picture p, const std::vector<V>& vs) {
    for (auto [y, lr] : poly_reference::rows(vs)) {
        const uint8_t bits = uint8_t(y & 1 ? PATTERN >> 8 : PATTERN);
        for (int x = lr.first; x <= lr.second; x++) {
            const uint16_t a = uint16_t(p.s.row(y) + (x >> 1));
            const uint8_t c = (bits >> (7 - 2 * (a & 3) - (x & 1)) & 1) ? SECOND : COLOUR;
            p.set(x, y, x & 1 ? c & 0x0F : c >> 4);
        }
    }
    return p;
}

struct Machine {
    M m;
    Machine() {
        tandy_card(m);
        write_tables(m);
        paint_ground(SCREEN);
        select(m, SCREEN);
        put(m, poly_reference::GENERAL);
        // the hooks' segment words, as the program's data holds them
        m.set_ds_word(uint16_t(ds::poly_draw_hook + 2), CS);
        m.set_ds_word(uint16_t(ds::poly_line_hook + 2), CS);
    }
};

TEST(TandyTwoColourFill, EachEntryFillsTheOutlineAndLeavesItsHooks) {
    const uint16_t n = uint16_t(poly_reference::GENERAL.size());
    for (Rid id : {Rid::poly_fill_dither_tandy, Rid::poly_fill_dither_mode1_tandy, Rid::poly_fill_dither_args_tandy,
                   Rid::poly_fill_dither_args_mode1_tandy}) {
        Machine t;
        const Picture want = reference(snapshot(SCREEN), poly_reference::GENERAL);
        if (id == Rid::poly_fill_dither_tandy) save_png(want, "poly_two_colour");
        const bool on_stack = id == Rid::poly_fill_dither_args_tandy || id == Rid::poly_fill_dither_args_mode1_tandy;
        CallResult r;
        if (on_stack)
            r = t.m.call(id, {PATTERN, COLOUR, SECOND * 0x0101, n, 101, 20, 230, 47, 262, 120, 181, 171, 64, 142, 40, 65});
        else
            r = t.m.call(id, {PATTERN, COLOUR, SECOND * 0x0101, n, VERTICES});
        const std::string what = std::to_string(Tandy::addr[size_t(id)].off);
        ASSERT_TRUE(r.returned) << what;
        expect_picture(want, what);
        EXPECT_EQ(t.m.ds_word(ds::poly_pattern), PATTERN) << what;
        EXPECT_EQ(t.m.ds_word(ds::poly_second_colour), SECOND * 0x0101) << what;
        EXPECT_EQ(t.m.ds_word(ds::poly_draw_hook), 0x7A6D) << what;
        EXPECT_EQ(t.m.ds_word(ds::poly_line_hook), 0x0A2E) << what;
        EXPECT_EQ(r.regs.SI, 0) << what;
    }
}

// The body points SI at the frame's record (BP-2000) before its forward
// chain, and the clippers and walkers keep it: each edge's clipper, the
// first too, and each walker is entered with SI there, through every entry.
TEST(TandyTwoColourFill, EveryEdgeIsClippedAndWalkedWithSIAtTheRecord) {
    const uint16_t n = uint16_t(poly_reference::GENERAL.size());
    for (Rid id : {Rid::poly_fill_dither_tandy, Rid::poly_fill_dither_mode1_tandy, Rid::poly_fill_dither_args_tandy,
                   Rid::poly_fill_dither_args_mode1_tandy}) {
        SCOPED_TRACE(testing::Message() << "entry " << int(id));
        Machine t;
        std::vector<Fake*> fakes;
        for (Rid f : {Rid::geo_clip_edge, Rid::geo_clip_line, Rid::poly_span_edge_forward,
                      Rid::poly_span_edge_forward_mode1, Rid::poly_span_edge_backward})
            fakes.push_back(&t.m.fake(f));
        t.m.fake(Rid::gfx_fill_spans_dither_tandy);
        const bool on_stack = id == Rid::poly_fill_dither_args_tandy || id == Rid::poly_fill_dither_args_mode1_tandy;
        const CallResult r =
            on_stack ? t.m.call(id, {PATTERN, COLOUR, SECOND * 0x0101, n, 101, 20, 230, 47, 262, 120, 181, 171, 64, 142, 40, 65})
                     : t.m.call(id, {PATTERN, COLOUR, SECOND * 0x0101, n, VERTICES});
        ASSERT_TRUE(r.returned);
        size_t entered = 0;
        for (const Fake* f : fakes)
            for (const Fake::Call& c : f->calls) {
                EXPECT_EQ(c.regs.SI, uint16_t(c.regs.BP - 2000)) << "call " << entered;
                entered++;
            }
        EXPECT_EQ(entered, 12u) << "the outline's six edges, each clipped and walked";
    }
}

// The triangle with its flag set goes through the two-colour fill: a
// checkerboard of its colour and colour 8; the plain fill after it installs
// its own span routine and leaves the pattern and the second colour.
TEST(TandyTwoColourFill, TheFlaggedTriangleIsACheckerboardAndThePlainFillKeepsTheWords) {
    Machine t;
    const std::vector<V> tri = {{60, 30}, {200, 90}, {90, 160}};
    put(t.m, tri);
    ASSERT_TRUE(t.m.call(Rid::gfx_fill_triangle_tandy, {1, 0x4444, VERTICES}).returned);
    Picture want = snapshot(SCREEN);
    for (auto [y, lr] : poly_reference::rows(tri))
        for (int x = lr.first; x <= lr.second; x++) {
            const uint16_t a = uint16_t(SCREEN.row(y) + (x >> 1));
            const uint8_t bits = uint8_t(y & 1 ? 0x55 : 0xAA);
            EXPECT_EQ(want.get(x, y), (bits >> (7 - 2 * (a & 3) - (x & 1)) & 1) ? 8 : 4) << x << "," << y;
        }
    save_png(want, "poly_triangle_checkerboard");
    ASSERT_TRUE(t.m.call(Rid::poly_fill, {0x2222, 3, VERTICES}).returned);
    EXPECT_EQ(t.m.ds_word(ds::poly_pattern), 0x55AA);
    EXPECT_EQ(t.m.ds_word(ds::poly_second_colour), 0x8888);
    EXPECT_NE(t.m.ds_word(ds::poly_draw_hook), 0x7A6D);
}

// The stack entries lie above the part the four share and jump back to it,
// a poll point: a timer interrupt waiting for one is taken there, before the
// pattern word is stored. The pointer entries reach it going forward; a
// one-vertex polygon then passes no back edge at all. Each entry runs the
// body in its own mode, the frame's byte at [BP-10] when the line is drawn.
TEST(TandyTwoColourFill, TheStackEntriesPollOnTheirJumpBack) {
    const struct {
        Rid id;
        uint8_t mode;
    } entries[] = {{Rid::poly_fill_dither_args_tandy, 0},
                   {Rid::poly_fill_dither_args_mode1_tandy, 1},
                   {Rid::poly_fill_dither_tandy, 0},
                   {Rid::poly_fill_dither_mode1_tandy, 1}};
    for (auto [id, mode] : entries) {
        const bool stack = id == Rid::poly_fill_dither_args_tandy || id == Rid::poly_fill_dither_args_mode1_tandy;
        SCOPED_TRACE(testing::Message() << "entry " << int(id));
        M m;
        Fake& line = m.fake(Rid::poly_draw_line);
        int mode_seen = -1;
        line.action = [&] { mode_seen = m.byte(cpu_regs.SS, uint16_t(cpu_regs.BP - 10)); };
        m.set_ds_word(uint16_t(ds::poly_line_hook + 2), CS);
        put(m, {{40, 60}});
        m.set_ds_word(ds::poly_pattern, 0xEEEE);
        uint16_t pattern_seen = 0;
        CallResult r;
        {
            FirstTick<M> tick(m, Rid::timer_isr, [&] { pattern_seen = m.ds_word(ds::poly_pattern); });
            r = stack ? m.call(id, {PATTERN, COLOUR, SECOND, 1, 40, 60}) : m.call(id, {PATTERN, COLOUR, SECOND, 1, VERTICES});
            ASSERT_EQ(tick.taken(), stack);
            if (stack) {
                EXPECT_EQ(pattern_seen, 0xEEEE) << "taken before the shared part";
            }
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.ds_word(ds::poly_pattern), PATTERN);
        EXPECT_EQ(line.count(), 1u);
        EXPECT_EQ(mode_seen, mode);
    }
}

// The part the four share lies at 09E3, just past 09D3's own frame: the
// stack entries' jump back polls there, and the entries that jump to it
// (09C0 forward, 0A0A and 0A1C back) pay for the jump that 09D3 does not
// make. One-vertex polygons, so that the body polls nowhere else.
std::vector<uint16_t>* dither_poll_ips = nullptr;
bool note_dither_poll(uint64_t) {
    dither_poll_ips->push_back(cpu_ip);
    cpu_countdown = 1;
    return false;
}

TEST(TandyTwoColourFill, TheSharedPartIsAtItsPlaceAndTheJumpsToItAreCharged) {
    const struct {
        Rid id;
        bool stack, jumps;
    } entries[] = {{Rid::poly_fill_dither_tandy, false, false},
                   {Rid::poly_fill_dither_mode1_tandy, false, true},
                   {Rid::poly_fill_dither_args_tandy, true, true},
                   {Rid::poly_fill_dither_args_mode1_tandy, true, true}};
    uint64_t runs_on = 0;
    for (auto [id, stack, jumps] : entries) {
        SCOPED_TRACE(testing::Message() << "entry " << int(id));
        M m;
        m.fake(Rid::poly_draw_line);
        m.set_ds_word(uint16_t(ds::poly_line_hook + 2), CS);
        put(m, {{40, 60}});
        std::vector<uint16_t> ips;
        dither_poll_ips = &ips;
        cpu_links.sb_irq_due = note_dither_poll;
        cpu_links.sb_next_due = nullptr;
        cpu_device_due = 0, cpu_countdown = 1;
        const uint64_t before = cpu_cycles;
        const CallResult r = stack ? m.call(id, {PATTERN, COLOUR, SECOND, 1, 40, 60}) : m.call(id, {PATTERN, COLOUR, SECOND, 1, VERTICES});
        const uint64_t cycles = cpu_cycles - before;
        cpu_links.sb_irq_due = nullptr;
        ASSERT_TRUE(r.returned);
        if (stack) {
            ASSERT_FALSE(ips.empty());
            EXPECT_EQ(ips.front(), 0x09E3);
        }
        if (!jumps) runs_on = cycles;
        else EXPECT_GT(cycles, runs_on);
    }
}

}  // namespace JABWELL_TEST_ID
