// The EGA program's grab of a surface area into a planar bitmap: from both
// pages and from surfaces, each pass's plane block followed by the gap.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/geometry/draw_context.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/ega/tests/planar_card.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t BITMAP_SEG = 0x6C00, BITMAP = 0x0010;
constexpr uint8_t SENTINEL = 0xEE;

void put_plane_table(Bench& b) {
    for (int m = 1; m < 16; m++) {
        int p = 0;
        while (!((m >> p) & 1)) p++;
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_grab_plane_of_mask + m), {uint8_t(p)});
    }
}
void put_header(M& m, uint16_t w, uint16_t h, std::vector<uint8_t> passes, uint8_t gap, int16_t hx = 0, int16_t hy = 0,
                int16_t x = 0, int16_t y = 0) {
    const uint16_t words[6] = {w, h, uint16_t(hx), uint16_t(hy), uint16_t(x), uint16_t(y)};
    for (int i = 0; i < 6; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    passes[3] = uint8_t(passes[3] | gap << 4);
    for (int i = 0; i < 4; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 12 + i), {passes[size_t(i)]});
    for (uint16_t i = 0; i < 400; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {SENTINEL});
}
// The byte of plane p at byte column col of a picture's row.
uint8_t plane_byte(const Picture& pic, int col, int y, int p) {
    uint8_t v = 0;
    for (int k = 0; k < 8; k++) v = uint8_t(v | ((pic.at(col * 8 + k, y) >> p) & 1) << (7 - k));
    return v;
}
// The data the grab should leave: per pass a block (or nothing), then the gap.
std::vector<int> want_data(const Picture& pic, int col, int y, int w, int h, const std::vector<int>& planes, int gap) {
    std::vector<int> d;
    for (int p : planes) {
        if (p >= 0)
            for (int r = 0; r < h; r++)
                for (int i = 0; i < w; i++) d.push_back(plane_byte(pic, col + i, y + r, p));
        for (int g = 0; g < gap; g++) d.push_back(SENTINEL);
    }
    return d;
}
std::vector<int> got_data(const M& m, size_t n) {
    std::vector<int> d;
    for (size_t i = 0; i < n; i++) d.push_back(m.byte(BITMAP_SEG, uint16_t(BITMAP + 16 + i)));
    return d;
}

TEST(EgaGrab, FromThePageEachPassItsPlane) {
    Bench b;
    put_plane_table(b);
    b.paint_ground(0);
    put_header(b.m, 3, 5, {0x04, 0x00, 0x01, 0x00}, 3);
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_a_ega, {Far{BITMAP, BITMAP_SEG}, 13, 7}).returned);
    EXPECT_EQ(b.m.word(BITMAP_SEG, BITMAP + 8), 13);
    EXPECT_EQ(b.m.word(BITMAP_SEG, BITMAP + 10), 7);
    const std::vector<int> want = want_data(ground_picture(), 1, 7, 3, 5, {2, -1, 0, -1}, 3);
    EXPECT_EQ(got_data(b.m, want.size() + 4), [&] { auto w = want; w.insert(w.end(), 4, SENTINEL); return w; }());
    EXPECT_EQ(b.ref->gc[4], 0) << "read map select at the last plane copied";

    // The header's place, x rounded down to its byte: the same data.
    put_header(b.m, 3, 5, {0x04, 0x00, 0x01, 0x00}, 3, 0, 0, 13, 7);
    ASSERT_TRUE(b.m.call(Rid::gfx_save_bitmap_area_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
    EXPECT_EQ(got_data(b.m, want.size()), want);
}

// After the last pass: POP DI, SI, DS; MOV SP,BP; POP BP; RETF, six
// instructions in a run of their own, from each entry, on the page and off;
// each entry's own instructions as the bytes between the entries hold them,
// then the shared body's set-up, charged where the body starts (80EE).
TEST(EgaGrab, TheEntriesAndTheExitChargeTheirInstructions) {
    for (bool page : {true, false}) {
        for (const Rid id : {Rid::gfx_draw_bitmap_variant_a_ega, Rid::gfx_save_bitmap_area_ega,
                             Rid::gfx_save_bitmap_area_hotspot_ega}) {
            SCOPED_TRACE(Ega::addr[size_t(id)].name);
            Bench b;
            put_plane_table(b);
            b.paint_ground(0);
            if (!page) select_surface(b, Surface{64, 24, {0x5000, 0x5200, 0x5400, 0x5600}});
            put_header(b.m, 2, 3, {0x01, 0x02, 0x00, 0x00}, 1, 0, 0, 16, 4);
            std::vector<uint64_t> charges;
            std::vector<uint16_t> offsets;
            {
                EntryCharge charge;
                if (id == Rid::gfx_save_bitmap_area_ega) ASSERT_TRUE(b.m.call(id, {Far{BITMAP, BITMAP_SEG}}).returned);
                else ASSERT_TRUE(b.m.call(id, {Far{BITMAP, BITMAP_SEG}, 16, 4}).returned);
                charges = charge.charges(), offsets = charge.offsets();
            }
            ASSERT_GE(charges.size(), 3u);
            EXPECT_EQ(charges.back(), 6u);
            // The entry's frame and loads (8), then its own steps up to the
            // body: six and the JMP, or five running into it.
            EXPECT_EQ(charges[0], 8u);
            EXPECT_EQ(charges[1], id == Rid::gfx_save_bitmap_area_ega ? 5u : 7u);
            EXPECT_EQ(offsets[1], Ega::addr[size_t(id)].off);
            EXPECT_EQ(offsets[2], 0x80EE);
            EXPECT_EQ(charges[2], page ? 35u : 33u) << "the set-up, y 4";
        }
    }
}

// The body's set-up by its way (y's sign, the screen test) and each pass by
// its own: the head's read of the pass byte, AND and JZ (4) alone where the
// pass's bits are 0; on the screen the plane's table byte and the two OUTs
// with their loads, a run ending at each OUT (5, 3), then SI and the row
// count (2); off it the plane's segment
// word and its test (6), then DS, SI and the row count (3) where the plane
// is there. The row blocks and the pass ends, which take the copies' and
// the OUTs' cycles after them, are not looked at here (0).
TEST(EgaGrab, TheSetUpAndEachPassChargeByTheirWay) {
    struct Case {
        const char* what;
        bool page;
        int16_t y;
        std::vector<uint64_t> want;  // from 80EE to the exit
    };
    const Case cases[] = {
        {"page", true, 4, {35, 4, 5, 3, 2, 0, 0, 0, 0, 4, 5, 4, 5, 3, 2, 0, 0, 0, 0, 4, 5, 6}},
        {"page, y < 0", true, -1, {33, 4, 5, 3, 2, 0, 0, 0, 0, 4, 5, 4, 5, 3, 2, 0, 0, 0, 0, 4, 5, 6}},
        {"buffer", false, 4, {33, 4, 6, 3, 0, 0, 0, 0, 4, 5, 4, 6, 5, 4, 6, 3, 0, 0, 0, 0, 6}},
        {"buffer, y < 0", false, -1, {31, 4, 6, 3, 0, 0, 0, 0, 4, 5, 4, 6, 5, 4, 6, 3, 0, 0, 0, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        put_plane_table(b);
        b.paint_ground(0);
        if (c.page) {
            put_header(b.m, 2, 3, {0x01, 0x00, 0x02, 0x00}, 1);
        } else {
            // Plane 1 absent: the second pass's plane test finds segment 0.
            select_surface(b, Surface{64, 24, {0x5000, 0, 0x5400, 0x5600}});
            put_header(b.m, 2, 3, {0x01, 0x00, 0x02, 0x04}, 1);
        }
        std::vector<uint64_t> charges;
        std::vector<uint16_t> offsets;
        {
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_a_ega, {Far{BITMAP, BITMAP_SEG}, 16, uint16_t(c.y)}).returned);
            charges = charge.charges(), offsets = charge.offsets();
        }
        ASSERT_GE(charges.size(), 2u + c.want.size());
        EXPECT_EQ(offsets[2], 0x80EE);
        std::vector<uint64_t> got(charges.begin() + 2, charges.end());
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); i++)
            if (c.want[i] == 0) got[i] = 0;
        EXPECT_EQ(got, c.want);
    }
}

// The set-up reads each word at its step: SAR [BP-2]; y loaded for its
// test; at or below row 0 the row table's word, above it the IMUL by the
// stride and row 0's word; the source's ADD of [BP-2]; the stride loaded
// again for the step, less the width [BP-6]; the plane 0 word's compare.
// The charge's look at y and the target is the host's. Letters: c [BP-2],
// y [BP-4], w [BP-6], s the stride, r the row table's address, t the
// target's word.
TEST(EgaGrab, TheSetUpReadsEachWordAtItsStep) {
    struct Case {
        int16_t y;
        std::string want;
    };
    const Case cases[] = {{4, "cyrcswt"}, {-1, "cysrcswt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Bench b;
        put_plane_table(b);
        b.paint_ground(0);
        put_header(b.m, 2, 3, {0x01, 0x00, 0x02, 0x00}, 1);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8 - 6));
        const uint32_t ctx = cpu_linear(b.cs, Ega::cs::ctx_current);
        const std::pair<uint32_t, char> names[] = {{bp - 2, 'c'},
                                                   {bp - 4, 'y'},
                                                   {bp - 6, 'w'},
                                                   {ctx + draw_ctx::row_stride, 's'},
                                                   {ctx + draw_ctx::row_table, 'r'},
                                                   {ctx + draw_ctx::target_segment, 't'}};
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_a_ega, {Far{BITMAP, BITMAP_SEG}, 16, uint16_t(c.y)}).returned);
            for (const ReadSeen& r : log.all())
                for (const auto& [at, letter] : names)
                    if (r.linear == at) seen += letter;
        }
        EXPECT_EQ(seen.substr(0, c.want.size()), c.want) << seen;
    }
}

// The entry that records the place loads x once and y once: each goes
// into the header and the frame from the one load.
TEST(EgaGrab, ThePlaceIsLoadedOnceForTheHeaderAndTheFrame) {
    Bench b;
    put_plane_table(b);
    b.paint_ground(0);
    put_header(b.m, 2, 3, {0x01, 0x00, 0x00, 0x00}, 0, 0, 0, 16, 4);
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8 - 6));
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_a_ega, {Far{BITMAP, BITMAP_SEG}, 21, 5}).returned);
        seen = read_letters(log.all(), bp, {{10, 'x'}, {12, 'y'}});
    }
    EXPECT_EQ(seen, "xy");
    EXPECT_EQ(b.m.word(BITMAP_SEG, BITMAP + 8), 21);
    EXPECT_EQ(b.m.word(BITMAP_SEG, BITMAP + 10), 5);
}

// Each entry loads the bitmap's offset before its segment (MOV DI,[BP+6];
// MOV DS,[BP+8]).
TEST(EgaGrab, TheEntriesLoadTheBitmapsOffsetFirst) {
    for (const Rid id : {Rid::gfx_draw_bitmap_variant_a_ega, Rid::gfx_save_bitmap_area_hotspot_ega,
                         Rid::gfx_save_bitmap_area_ega}) {
        SCOPED_TRACE(Ega::addr[size_t(id)].name);
        Bench b;
        put_plane_table(b);
        b.paint_ground(0);
        put_header(b.m, 2, 3, {0x01, 0x00, 0x00, 0x00}, 0, 0, 0, 16, 4);
        const bool place = id != Rid::gfx_save_bitmap_area_ega;
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - (place ? 8 : 4) - 6));
        std::string seen;
        {
            ReadLog log;
            if (place) ASSERT_TRUE(b.m.call(id, {Far{BITMAP, BITMAP_SEG}, 21, 5}).returned);
            else ASSERT_TRUE(b.m.call(id, {Far{BITMAP, BITMAP_SEG}}).returned);
            seen = read_letters(log.all(), bp, {{6, 'o'}, {8, 's'}});
        }
        EXPECT_EQ(seen, "os");
    }
}

// On the screen a pass's plane select ends a run at each of its writes:
// MOV BX,AX; MOV AH,CS:[BX+8078h]; MOV DX,3CEh; MOV AL,4; OUT (5), then
// INC DX; MOV AL,AH; OUT (3), and SI and the row count after the second
// (2). Each write finds its own run charged whole and nothing past it.
struct OutAt {
    uint16_t port;
    uint64_t run, past;
    bool operator==(const OutAt&) const = default;
};
void PrintTo(const OutAt& o, std::ostream* os) { *os << std::hex << o.port << std::dec << " in " << o.run << " +" << o.past; }
const BlockStamps* grab_blocks = nullptr;
std::vector<std::pair<uint16_t, size_t>> grab_outs;  // port, runs told by then
std::vector<uint64_t> grab_out_cycles;
bool (*fixture_out)(uint16_t, uint8_t) = nullptr;
bool note_out(uint16_t port, uint8_t v) {
    grab_outs.push_back({port, grab_blocks->stamps.size()});
    grab_out_cycles.push_back(cpu_cycles);
    return fixture_out ? fixture_out(port, v) : false;
}
TEST(EgaGrab, OnTheScreenThePlaneSelectEndsARunAtEachWrite) {
    Bench b;
    put_plane_table(b);
    b.paint_ground(0);
    put_header(b.m, 2, 1, {0x04, 0x00, 0x00, 0x00}, 0);
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    grab_outs.clear(), grab_out_cycles.clear();
    BlockStamps blocks;
    grab_blocks = &blocks;
    fixture_out = cpu_port_out_hook;
    cpu_port_out_hook = note_out;
    const bool returned = b.m.call(Rid::gfx_draw_bitmap_variant_a_ega, {Far{BITMAP, BITMAP_SEG}, 16, 4}).returned;
    cpu_port_out_hook = fixture_out;
    ASSERT_TRUE(returned);
    std::vector<OutAt> got;
    for (size_t k = 0; k < grab_outs.size(); k++) {
        const size_t i = grab_outs[k].second - 1;
        got.push_back({grab_outs[k].first, blocks.charge(i), grab_out_cycles[k] - blocks.stamps[i].cycles});
    }
    EXPECT_EQ(got, (std::vector<OutAt>{{0x3CE, 5, 0}, {0x3CF, 3, 0}}));
    ASSERT_LT(grab_outs.back().second, blocks.stamps.size());
    EXPECT_EQ(blocks.charge(grab_outs.back().second), 2u) << "SI and the row count";
}

// A negative y reaches back from row 0 by the stride: from page 1, rows
// -2 and -1 lie in the bytes between the two pages.
TEST(EgaGrab, HotSpotAndRowsAboveTheFirst) {
    Bench b;
    put_plane_table(b);
    b.paint_ground(0);
    Picture other;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) other.at(x, y) = uint8_t((x + 3 * y) & 15);
    b.paint(PAGE_1, other);
    auto between = [](uint16_t off, int p) { return uint8_t(off * 7 + p * 31); };
    for (int p = 0; p < 4; p++) {
        b.reg(0x3C4, 2, uint8_t(1 << p));
        for (uint16_t off = 0x1FB0; off < 0x2000; off++) cpu_write_byte(0xA000, off, between(off, p));
    }
    b.reg(0x3C4, 2, 0x0F);
    b.select_page(1);
    put_header(b.m, 2, 4, {0x08, 0x02, 0x00, 0x00}, 0, 4, 3, 99, 99);
    ASSERT_TRUE(b.m.call(Rid::gfx_save_bitmap_area_hotspot_ega, {Far{BITMAP, BITMAP_SEG}, 84, 1}).returned);
    EXPECT_EQ(b.m.word(BITMAP_SEG, BITMAP + 8), 99) << "the header's place is not written";
    std::vector<int> want;
    for (int p : {3, 1})
        for (int r = -2; r < 2; r++)
            for (int i = 0; i < 2; i++)
                want.push_back(r < 0 ? between(uint16_t(PAGE_1 + r * STRIDE + 10 + i), p) : plane_byte(other, 10 + i, r, p));
    EXPECT_EQ(got_data(b.m, want.size()), want);
}

TEST(EgaGrab, FromSurfacesAnAbsentPlaneCopiesNothing) {
    for (const Surface& s : {FOUR, NO_PLANE_2}) {
        Bench b;
        put_plane_table(b);
        paint_surface(b, s);
        select_surface(b, s);
        put_header(b.m, 2, 3, {0x01, 0x04, 0x02, 0x08}, 1);
        b.m.outs.clear();
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_a_ega, {Far{BITMAP, BITMAP_SEG}, 17, 5}).returned);
        EXPECT_TRUE(b.m.outs.empty());
        const Picture pic = surface_picture(b, s);
        const std::vector<int> want = want_data(pic, 2, 5, 2, 3, {0, s.planes[2] ? 2 : -1, 1, 3}, 1);
        EXPECT_EQ(got_data(b.m, want.size()), want) << (s.planes[2] ? "four planes" : "no plane 2");
    }
}

// The row loop closes by a decrement and a signed test: a height of 0, or
// of 8000h whose decrement overflows, copies one row, on the page and off.
TEST(EgaGrab, AHeightOfZeroOr8000hCopiesOneRow) {
    for (bool page : {true, false}) {
        for (const uint16_t h : {uint16_t(0), uint16_t(0x8000)}) {
            SCOPED_TRACE(testing::Message() << (page ? "page" : "surface") << " height " << h);
            Bench b;
            put_plane_table(b);
            Picture pic = ground_picture();
            if (page) b.paint_ground(0);
            else {
                paint_surface(b, FOUR);
                select_surface(b, FOUR);
                pic = surface_picture(b, FOUR);
            }
            put_header(b.m, 2, h, {0x01, 0x00, 0x00, 0x00}, 0);
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_a_ega, {Far{BITMAP, BITMAP_SEG}, 8, 2}).returned);
            std::vector<int> want = want_data(pic, 1, 2, 2, 1, {0}, 0);
            want.insert(want.end(), 6, SENTINEL);
            EXPECT_EQ(got_data(b.m, want.size()), want);
        }
    }
}

}  // namespace JABWELL_TEST_ID
