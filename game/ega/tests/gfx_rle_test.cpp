// The EGA program's run-length bitmap against a plain walk of its passes:
// on both pages, on surfaces (where each plane decodes its pass again and
// the row counter runs on), at a hot spot, and from its resume point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "machine/cpu.h"
#include "machine/links.h"
#include "game/common/geometry/draw_context.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "testing/clip_edges.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t BITMAP_SEG = 0x6C00, BITMAP = 0x0010;  // the test's bitmap

struct Bitmap {
    uint16_t w, h;
    int16_t hot_x, hot_y, x, y;
    uint8_t pass_bytes[4];
    std::vector<std::vector<uint8_t>> streams;  // each ends with its 00h
};

void put_bitmap(M& m, const Bitmap& b) {
    const uint16_t words[6] = {b.w, b.h, uint16_t(b.hot_x), uint16_t(b.hot_y), uint16_t(b.x), uint16_t(b.y)};
    for (int i = 0; i < 6; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    for (int i = 0; i < 4; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 12 + i), {b.pass_bytes[i]});
    uint16_t at = BITMAP + 16;
    for (const auto& s : b.streams)
        for (uint8_t v : s) m.poke(BITMAP_SEG, at++, {v});
}
// The plane-pick tables of the program image: the lowest plane first.
void put_pick_tables(Bench& b) {
    for (int m = 1; m < 16; m++) {
        int p = 0;
        while (!((m >> p) & 1)) p++;
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_rle_plane_word + m), {uint8_t(2 * p)});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_rle_planes_left + m), {uint8_t(~(1 << p))});
    }
}

// The bytes a stream produces.
std::vector<uint8_t> produce(const std::vector<uint8_t>& s) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < s.size() && s[i] != 0;) {
        const uint8_t c = s[i++];
        if (c < 0x80) {
            out.insert(out.end(), c, s[i++]);
        } else {
            for (int k = 0; k < 256 - c; k++) out.push_back(s[i++]);
        }
    }
    return out;
}

// The walk on a picture of `stride` bytes a row: the offset from the
// top-left byte's, the counter as the routine keeps it (skip 0 has none).
enum class Op { STORE, OR, AND };
void walk(Picture& p, const std::vector<uint8_t>& bytes, int start, int stride, int w, bool counting,
          uint16_t& counter, uint8_t planes, Op op = Op::STORE) {
    int at = start;
    for (uint8_t v : bytes) {
        for (int k = 0; k < 8; k++) {
            uint8_t& px = p.at((at % stride) * 8 + k, at / stride);
            const int bit = (v >> (7 - k)) & 1;
            for (int pl = 0; pl < 4; pl++) {
                if (!((planes >> pl) & 1)) continue;
                const int old = (px >> pl) & 1;
                const int now = op == Op::STORE ? bit : op == Op::OR ? (old | bit) : (old & bit);
                px = uint8_t((px & ~(1 << pl)) | now << pl);
            }
        }
        at++;
        if (counting) {
            counter = uint16_t(counter - 1);
            if (int16_t(counter) <= 0) counter = uint16_t(w), at += stride - w;
        }
    }
}

// The picture a bitmap gives: the box, then the passes on the screen's way
// or the planes' way.
void render(Picture& p, const Bitmap& b, int x, int y, bool screen, int stride, Op op = Op::STORE) {
    const uint16_t request = uint16_t((b.pass_bytes[0] | b.pass_bytes[1] << 8) & 0xF0F0);
    const uint8_t box = uint8_t(request >> 12);
    if (request)
        for (int r = 0; r < b.h; r++)
            for (int i = 0; i < 8 * b.w; i++) {
                uint8_t& px = p.at(x + i, y + r);
                px = op == Op::STORE ? box : op == Op::OR ? uint8_t(px | box) : uint8_t(px & box);
            }
    const int start = y * stride + (x >> 3);
    const bool counting = stride != b.w;
    uint16_t counter = b.w;
    size_t stream = 0;
    for (int k = 0; k < 4; k++) {
        const uint8_t m = b.pass_bytes[k] & 15;
        if (m == 0) {
            if (screen) return;
            continue;
        }
        const std::vector<uint8_t> bytes = produce(b.streams[stream++]);
        if (screen) {
            counter = b.w;
            walk(p, bytes, start, stride, b.w, counting, counter, m, op);
        } else {
            for (int pl = 0; pl < 4; pl++)
                if ((m >> pl) & 1) walk(p, bytes, start, stride, b.w, counting, counter, uint8_t(1 << pl), op);
        }
    }
}

Picture ground_picture(int w = W, int h = H) {
    Picture p;
    p.w = w, p.h = h, p.c.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p.at(x, y) = ground(x, y);
    return p;
}

// Three bytes a row; streams that end at row ends, runs and literal strings
// across rows, 00h as data.
const Bitmap TWO_PASSES{3, 4, 0, 0, 41, 20, {0x03, 0x5C, 0x00, 0x00},
                        {{0x04, 0xA5, 0xFE, 0x00, 0x81, 0x05, 0x00, 0x00},
                         {0xFA, 1, 2, 4, 8, 16, 32, 0x7F - 0x79, 0xFF, 0x00}}};
const Bitmap SKIPPED_PASS{2, 3, 0, 0, 16, 60, {0x01, 0x00, 0x04, 0x00}, {{0x06, 0xCC, 0x00}, {0xFA, 1, 3, 7, 15, 31, 63, 0x00}}};
const Bitmap ALL_PLANES{4, 2, 0, 0, 64, 90, {0x0F, 0x00, 0x00, 0x00}, {{0x80, 0}}};

Bitmap all_planes() {
    Bitmap b = ALL_PLANES;
    b.streams[0].assign(1, 0x80);
    for (int i = 0; i < 128; i++) b.streams[0].push_back(uint8_t(i * 13));
    b.streams[0].push_back(0x00);
    b.w = 16, b.h = 8;
    return b;
}

TEST(EgaRleBitmap, OnBothPages) {
    for (int page : {0, 1}) {
        Bench b;
        put_pick_tables(b);
        b.paint_ground(0), b.paint_ground(PAGE_1);
        b.select_page(page);
        Picture want = ground_picture();
        int n = 0;
        for (const Bitmap& bm : {TWO_PASSES, SKIPPED_PASS, all_planes()}) {
            put_bitmap(b.m, bm);
            const int16_t x = int16_t(bm.x + 40 * n), y = bm.y;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, x, y}).returned);
            render(want, bm, x, y, true, 40);
            n++;
        }
        EXPECT_EQ(b.ref->map_mask, 0x0F) << "the last pass's planes";
        b.expect_page(page ? PAGE_1 : 0, want, "rle_page" + std::to_string(page));
    }
}

TEST(EgaRleBitmap, OffScreenEachPlaneDecodesItsPass) {
    const Surface s{256, 40, {0x5000, 0x5100, 0x5200, 0x5300}};
    Bench b;
    put_pick_tables(b);
    paint_surface(b, s);
    select_surface(b, s);
    Picture want = surface_ground(s);
    int n = 0;
    for (const Bitmap& bm : {TWO_PASSES, SKIPPED_PASS, all_planes()}) {
        put_bitmap(b.m, bm);
        const int16_t x = int16_t(3 + 8 * n), y = int16_t(2 + 10 * n);
        b.m.outs.clear();
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, x, y}).returned);
        render(want, bm, x, y, false, s.stride());
        n++;
    }
    const Picture got = surface_picture(b, s);
    save_png(got, "rle_surface");
    EXPECT_EQ(difference(got, want), "");
    expect_outside_untouched(b, s, "rle");
}

// Passes that end inside a row: off screen the row counter runs on into the
// next plane's walk; on the screen every pass starts its rows afresh.
TEST(EgaRleBitmap, RowCounterRunsOnOffScreenOnly) {
    const Bitmap mid{3, 3, 0, 0, 8, 4, {0x01, 0x02, 0x00, 0x00}, {{0x02, 0xF0, 0x00}, {0x04, 0x3C, 0x00}}};
    Bench b;
    put_pick_tables(b);
    b.paint_ground(0);
    put_bitmap(b.m, mid);
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
    Picture want = ground_picture();
    render(want, mid, 8, 4, true, 40);
    EXPECT_EQ(difference(b.frame(0), want), "");

    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    Bench o;
    put_pick_tables(o);
    paint_surface(o, s);
    select_surface(o, s);
    put_bitmap(o.m, mid);
    ASSERT_TRUE(o.m.call(Rid::gfx_draw_rle_bitmap_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
    Picture w = surface_ground(s);
    render(w, mid, 8, 4, false, s.stride());
    EXPECT_EQ(difference(surface_picture(o, s), w), "");
    Picture afresh = surface_ground(s);
    render(afresh, mid, 8, 4, true, s.stride());
    EXPECT_NE(difference(w, afresh), "") << "the two walks differ for this bitmap";
}

// The row counter's step is DEC DX and JLE: a width of 1 or below, 8000h
// (whose decrement overflows) among them, wraps after every byte, the next
// byte landing the row's skip (stride less width, 16-bit) past the last.
TEST(EgaRleBitmap, WidthsOfOneOrBelowWrapAfterEveryByte) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (uint16_t w : {0x0001, 0x0000, 0xFFFF, 0x8000}) {
        const Bitmap one{w, 1, 0, 0, 8, 4, {0x01, 0x00, 0x00, 0x00}, {{0xFE, 0xA5, 0x3C, 0x00}}};
        Bench b;
        put_pick_tables(b);
        paint_surface(b, s);
        select_surface(b, s);
        put_bitmap(b.m, one);
        std::vector<uint8_t> before(0x10000);
        for (uint32_t k = 0; k < 0x10000; k++) before[k] = b.m.byte(s.planes[0], uint16_t(k));
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_ega, {Far{BITMAP, BITMAP_SEG}}).returned) << w;
        const uint16_t at = uint16_t(s.row(4) + 1);  // the first byte's offset in its plane
        ASSERT_EQ(b.m.byte(s.planes[0], at), 0xA5) << w;
        const uint16_t next = uint16_t(at + 1 + s.stride() - w);
        std::vector<uint16_t> changed;
        for (uint32_t k = 0; k < 0x10000; k++)
            if (b.m.byte(s.planes[0], uint16_t(k)) != before[k]) changed.push_back(uint16_t(k));
        EXPECT_EQ(b.m.byte(s.planes[0], next), 0x3C) << "width " << std::hex << w;
        EXPECT_LE(changed.size(), 2u) << "width " << std::hex << w;
    }
}

// A surface exactly as wide as the bitmap: the walk without the counter.
TEST(EgaRleBitmap, SurfaceAsWideAsTheBitmap) {
    const Surface s{24, 12, {0x5000, 0x5100, 0x5200, 0x5300}};
    Bench b;
    put_pick_tables(b);
    paint_surface(b, s);
    select_surface(b, s);
    put_bitmap(b.m, TWO_PASSES);
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 1}).returned);
    Picture want = surface_ground(s);
    render(want, TWO_PASSES, 0, 1, false, s.stride());
    EXPECT_EQ(difference(surface_picture(b, s), want), "");
}

// Without the row counter a surface's run is one REP STOSB and a literal
// string one REP MOVSB: no poll inside either, one cycle more a byte. A run
// (or string) of n bytes against one of 2: the same polls, n - 2 cycles more.
TEST(EgaRleBitmap, WithoutTheCounterRunsAndStringsAreOneInstruction) {
    const Surface s{1024, 4, {0x5000, 0x5900, 0, 0}};
    struct Case {
        const char* name;
        uint8_t code_of_2, code_of_n;
        uint16_t n;
    };
    for (const Case& c : {Case{"run", 0x02, 0x64, 100}, Case{"string", 0xFE, 0x9C, 100}}) {
        SCOPED_TRACE(c.name);
        size_t polls[2];
        uint64_t cycles[2];
        for (int longer = 0; longer < 2; longer++) {
            const uint16_t n = longer ? c.n : 2;
            Bench b;
            put_pick_tables(b);
            paint_surface(b, s);
            select_surface(b, s);
            Bitmap bm{128, 1, 0, 0, 0, 0, {0x03, 0x00, 0x00, 0x00}, {{longer ? c.code_of_n : c.code_of_2}}};
            for (uint16_t i = 0; i < (c.code_of_2 < 0x80 ? 1 : n); i++) bm.streams[0].push_back(uint8_t(0x30 + i));
            bm.streams[0].push_back(0x00);
            put_bitmap(b.m, bm);
            PollTrail trail(b.m.traces);
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 0}).returned);
            cycles[longer] = cpu_cycles - before, polls[longer] = trail.polls.size();
            Picture want = surface_ground(s);
            render(want, bm, 0, 0, false, s.stride());
            EXPECT_EQ(difference(surface_picture(b, s), want), "");
        }
        EXPECT_EQ(polls[1], polls[0]);
        EXPECT_EQ(cycles[1] - cycles[0], uint64_t(2 * (c.n - 2))) << "one cycle a byte in each of the two planes";
    }
}

TEST(EgaRleBitmap, HotSpotAndHeaderPlaces) {
    Bitmap bm = TWO_PASSES;
    bm.hot_x = 4, bm.hot_y = 10;
    Bench b;
    put_pick_tables(b);
    b.paint_ground(0);
    put_bitmap(b.m, bm);
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_hotspot_ega, {Far{BITMAP, BITMAP_SEG}, 100, 50}).returned);
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
    Picture want = ground_picture();
    render(want, bm, 96, 40, true, 40);
    render(want, bm, bm.x, bm.y, true, 40);
    b.expect_page(0, want, "rle_hotspot");
    b.expect_baseline("rle", 0x0C);
}

// Off the screen each plane reads its pass's first code once, with its
// LODSB: the look-ahead that guards a plane the surface lacks is the host's.
// The walk without a row counter (the surface as wide as the bitmap) leaves
// the width word in the frame unread once the frame is filled.
TEST(EgaRleBitmap, OffScreenReadsOnlyTheWalksOwnBytes) {
    struct Case {
        const char* what;
        uint16_t surface_width;
        int width_reads;  // of [BP-6]: the counter's load and the one row's wrap, or none
    };
    const uint32_t first_code = uint32_t(BITMAP_SEG) * 16 + BITMAP + 16;
    for (const Case& c : {Case{"with the row counter", 64, 2}, Case{"without it", 8, 0}}) {
        SCOPED_TRACE(c.what);
        const Surface s{c.surface_width, 8, {0x5000, 0x5100, 0x5200, 0x5300}};
        const Bitmap bm{1, 1, 0, 0, 0, 0, {0x01, 0x00, 0x00, 0x00}, {{0x01, 0x55, 0x00}}};
        Bench b;
        put_pick_tables(b);
        paint_surface(b, s);
        select_surface(b, s);
        put_bitmap(b.m, bm);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = b.m.call(Rid::gfx_draw_rle_bitmap_hotspot_ega, {Far{BITMAP, BITMAP_SEG}, 0, 0});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        // [BP-6]: the return's SP less the far return's 4, BP's 2 and 6
        const ReadSeen width_word{cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 4 - 2 - 6)), 2};
        EXPECT_EQ(std::count(seen.begin(), seen.end(), ReadSeen{first_code, 1}), 1);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), width_word), c.width_reads);
        Picture want = surface_ground(s);
        render(want, bm, 0, 0, false, s.stride());
        EXPECT_EQ(difference(surface_picture(b, s), want), "");
    }
}

// The resume point run on a frame the test sets up as the body leaves it
// there draws what the body draws; the body reports passing it.
uint16_t g_frame[12];
// Each of the twelve entries (store, OR, AND, clipped) charges its own
// instructions before the body: the frame's six, the two loads, the
// position's stores through AX and the jump where it has one.
TEST(EgaRleBitmap, EachEntryChargesItsOwnInstructions) {
    struct Case {
        Rid id;
        bool point;
        uint32_t want;
    };
    const Case cases[] = {
        {Rid::gfx_draw_rle_bitmap_hotspot_ega, true, 15}, {Rid::gfx_draw_rle_bitmap_at_ega, true, 13},
        {Rid::gfx_draw_rle_bitmap_ega, false, 12},        {Rid::gfx_or_rle_bitmap_hotspot_ega, true, 15},
        {Rid::gfx_or_rle_bitmap_at_ega, true, 13},        {Rid::gfx_or_rle_bitmap_ega, false, 12},
        {Rid::gfx_and_rle_bitmap_hotspot_ega, true, 15},  {Rid::gfx_and_rle_bitmap_at_ega, true, 13},
        {Rid::gfx_and_rle_bitmap_ega, false, 12},
        {Rid::gfx_draw_rle_bitmap_clipped_anchored_ega, true, 15},
        {Rid::gfx_draw_rle_bitmap_clipped_alt_ega, true, 13},
        {Rid::gfx_draw_rle_bitmap_clipped_ega, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        Bench b;
        put_bitmap(b.m, SKIPPED_PASS);
        EntryCharge charge;
        const CallResult r = c.point ? b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}, int16_t(16), int16_t(60)})
                                     : b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.cycles(), c.want);
    }
}

// Each entry reports the body's blocks at the places its routine's
// description gives, and its own entry where it gives none: the body's start
// (the plain drawer 70FB, the OR body 7D09, the AND body 427D) for its first
// block, the direction flag and the box request's test; the entry for the
// box's arguments, the block after its call and the frame; where the start
// offset is computed the plain drawer's resume point 7167 (the other bodies
// name none there: the entry stands in), and the entry after it.
TEST(EgaRleBitmap, EachEntryReportsTheBodyAtItsPlaces) {
    struct Case {
        Rid id;
        bool point;
        uint16_t body, start;  // start 0: the entry
    };
    const Case cases[] = {
        {Rid::gfx_draw_rle_bitmap_hotspot_ega, true, 0x70FB, 0x7167}, {Rid::gfx_draw_rle_bitmap_at_ega, true, 0x70FB, 0x7167},
        {Rid::gfx_draw_rle_bitmap_ega, false, 0x70FB, 0x7167},        {Rid::gfx_or_rle_bitmap_hotspot_ega, true, 0x7D09, 0},
        {Rid::gfx_or_rle_bitmap_at_ega, true, 0x7D09, 0},             {Rid::gfx_or_rle_bitmap_ega, false, 0x7D09, 0},
        {Rid::gfx_and_rle_bitmap_hotspot_ega, true, 0x427D, 0},       {Rid::gfx_and_rle_bitmap_at_ega, true, 0x427D, 0},
        {Rid::gfx_and_rle_bitmap_ega, false, 0x427D, 0},
    };
    for (const Case& c : cases) {
        for (bool box : {false, true}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + (box ? ", box" : ""));
            Bench b;
            Bitmap bm = SKIPPED_PASS;
            if (box) bm.pass_bytes[0] = 0x11, bm.pass_bytes[1] = 0x30;
            put_bitmap(b.m, bm);
            std::vector<uint16_t> at;
            {
                EntryCharge charge;
                const CallResult r = c.point ? b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}, int16_t(16), int16_t(60)})
                                             : b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}});
                ASSERT_TRUE(r.returned);
                at = charge.offsets();
            }
            // The entry's own block; the body's 4 (then 15 before the box's
            // call, 3 after it) and 14; the start offset's 8, then the path.
            const uint16_t entry = Ega::addr[size_t(c.id)].off, start = c.start ? c.start : entry;
            ASSERT_GE(at.size(), 5u);
            EXPECT_EQ(at[0], entry);
            EXPECT_EQ(at[1], c.body);
            size_t frame = 2;  // the 14's block
            if (box) {
                EXPECT_EQ(at[2], entry) << "the box's arguments";
                frame = size_t(std::find(at.begin() + 3, at.end(), entry) - at.begin()) + 1;
                ASSERT_LT(frame + 2, at.size());
            }
            EXPECT_EQ((std::vector<uint16_t>{at[frame - 1], at[frame], at[frame + 1], at[frame + 2]}),
                      (std::vector<uint16_t>{box ? entry : c.body, entry, start, entry}));
            EXPECT_EQ(std::count(at.begin(), at.end(), c.body), 1) << "the body's start, once";
            if (c.start) {
                EXPECT_EQ(std::count(at.begin(), at.end(), c.start), 1) << "the resume point, once";
            }
        }
    }
}

void run_resume() {
    Here<Ega> R{Rid::gfx_draw_rle_bitmap_at_ega};
    R.enter(0x18);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    for (int i = 0; i < 12; i++) R.set_local(-2 - 2 * i, g_frame[i]);
    cpu_regs.DS = BITMAP_SEG;
    cpu_regs.DF = 0;
    Ega::fn[size_t(Rid::gfx_draw_rle_bitmap_resume_ega)]();
}

TEST(EgaRleBitmap, ResumePointGoesOnOnItsFrame) {
    Bitmap bm = TWO_PASSES;
    bm.pass_bytes[1] = 0x0C;  // no box
    Bench whole;
    put_pick_tables(whole);
    whole.paint_ground(0);
    put_bitmap(whole.m, bm);
    whole.m.traces.clear();
    ASSERT_TRUE(whole.m.call(Rid::gfx_draw_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 77, 33}).returned);
    const auto& t = whole.m.traces;
    EXPECT_EQ(std::count(t.begin(), t.end(), Here<Ega>::id_of(Rid::gfx_draw_rle_bitmap_resume_ega)), 1);

    Bench part;
    put_pick_tables(part);
    part.paint_ground(0);
    put_bitmap(part.m, bm);
    const uint16_t frame[12] = {uint16_t(77 >> 3), 33, bm.w, bm.h, BITMAP + 16, uint16_t(40 - bm.w), 0, 4, BITMAP + 12, 0, 0, 0};
    std::copy(std::begin(frame), std::end(frame), g_frame);
    ASSERT_TRUE(part.m.run(run_resume, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}, 77, 33}).returned);
    EXPECT_EQ(difference(part.frame(0), whole.frame(0)), "");
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

struct Window {
    int cmin, cmax, ymin, ymax;  // byte columns and rows
};

// The clipped drawer's picture: the box clipped by the fill's rule, then
// each pass's bytes at their full places, kept where they fall inside the
// window. Off the screen a pass naming no plane passes over its codes.
void render_clipped(Picture& p, const Bitmap& b, int x, int y, Window win, bool screen) {
    const uint16_t request = uint16_t((b.pass_bytes[0] | b.pass_bytes[1] << 8) & 0xF0F0);
    if (request)
        for (int r = y; r < y + b.h; r++)
            for (int px = x; px < x + 8 * b.w; px++)
                if (r >= win.ymin && r < win.ymax && px >= 8 * win.cmin && px < 8 * win.cmax) p.at(px, r) = uint8_t(request >> 12);
    const int c = x >> 3;
    size_t stream = 0;
    for (int k = 0; k < 4; k++) {
        const uint8_t m = b.pass_bytes[k] & 15;
        if (m == 0) {
            if (screen) return;
            stream++;
            continue;
        }
        const std::vector<uint8_t> bytes = produce(b.streams[stream++]);
        for (size_t i = 0; i < bytes.size(); i++) {
            const int col = c + int(i % b.w), row = y + int(i / b.w);
            if (row < win.ymin || row >= win.ymax || col < win.cmin || col >= win.cmax) continue;
            for (int kk = 0; kk < 8; kk++) {
                uint8_t& px = p.at(col * 8 + kk, row);
                const int bit = (bytes[i] >> (7 - kk)) & 1;
                for (int pl = 0; pl < 4; pl++)
                    if ((m >> pl) & 1) px = uint8_t((px & ~(1 << pl)) | bit << pl);
            }
        }
    }
}

// Five bytes a row, ten rows: runs and literal strings of every length
// crossing the rows, three passes.
Bitmap clipped_bitmap() {
    Bitmap b{5, 10, 0, 0, 0, 0, {0x03, 0x0C, 0x00, 0x00}, {{}, {}}};
    auto& s0 = b.streams[0];
    s0 = {0x0A, 0x81, 0xF9, 1, 2, 3, 4, 5, 6, 7, 0x07, 0x3C};  // 10 + 7 + 7
    s0.push_back(0xE6);                                        // 26 literal bytes
    for (int i = 0; i < 26; i++) s0.push_back(uint8_t(i * 11 + 1));
    s0.insert(s0.end(), {0x00});                               // 50 bytes
    auto& s1 = b.streams[1];
    for (int i = 0; i < 5; i++) s1.insert(s1.end(), {0x09, uint8_t(0x0F << (i % 5)), 0xFF, uint8_t(0xA0 + i)});
    s1.push_back(0x00);                                        // 50 bytes
    return b;
}

// The ground the clipped drawer draws on: the pick tables, the screen's
// ground or the surface `s` painted and selected, and the window 16-80 by
// 10-40.
void clip_ground(Bench& b, const Surface& s, bool screen) {
    put_pick_tables(b);
    if (screen) {
        b.paint_ground(0);
    } else {
        paint_surface(b, s);
        select_surface(b, s);
    }
    ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {16, 80, 10, 40}).returned);
}

TEST(EgaRleClipped, TrimmedOnTheScreenAndOffIt) {
    const Window win{2, 10, 10, 40};
    struct Case {
        int16_t x, y;
    };
    const Case cases[] = {{24, 7}, {8, 20}, {64, 15}, {0, 35}, {37, 33}, {5, 2}, {200, 20}, {24, 45}};
    for (bool screen : {true, false}) {
        const Surface s{128, 64, {0x5000, 0x5100, 0x5200, 0x5300}};
        Bench b;
        ASSERT_NO_FATAL_FAILURE(clip_ground(b, s, screen));
        Picture want = screen ? ground_picture() : surface_ground(s);
        Bitmap bm = clipped_bitmap();
        for (const Case& c : cases) {
            bm.x = c.x, bm.y = c.y;
            put_bitmap(b.m, bm);
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned) << c.x;
            render_clipped(want, bm, c.x, c.y, win, screen);
        }
        // The sibling entries: the corner, and the hot spot, at a point.
        bm.hot_x = 3, bm.hot_y = 4;
        put_bitmap(b.m, bm);
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_ega, {Far{BITMAP, BITMAP_SEG}, 50, 36}).returned);
        render_clipped(want, bm, 50, 36, win, screen);
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_anchored_ega, {Far{BITMAP, BITMAP_SEG}, 11, 12}).returned);
        render_clipped(want, bm, 8, 8, win, screen);
        if (screen) {
            b.expect_page(0, want, "rle_clipped_page");
        } else {
            const Picture got = surface_picture(b, s);
            save_png(got, "rle_clipped_surface");
            EXPECT_EQ(difference(got, want), "");
        }
    }
}

// The clipped drawer run once on a bitmap whose first byte column lies left
// of the window, on the screen or in a buffer: into `seen` the reads of its
// frame words at BP + d, each as its letter.
void trimmed_frame_reads(bool screen, std::initializer_list<std::pair<int, char>> names, std::string& seen) {
    const Surface sf{128, 64, {0x5000, 0x5100, 0x5200, 0x5300}};
    Bench b;
    ASSERT_NO_FATAL_FAILURE(clip_ground(b, sf, screen));
    Bitmap bm = clipped_bitmap();
    bm.x = 8, bm.y = 20;  // the first byte column left of the window
    put_bitmap(b.m, bm);
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 4 - 6));
    ReadLog log;
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
    seen = read_letters(log.all(), bp, names);
}

// The look-ahead that guards a plane the surface lacks is the host's own:
// it looks at the first cut [BP-22] through the peek, so a buffer plane
// reads the word once, in the walk's MOV DX,[BP-22], as a screen pass does.
TEST(EgaRleClipped, TheAbsentPlaneGuardLooksAtTheFirstCutThroughThePeek) {
    for (bool screen : {true, false}) {
        SCOPED_TRACE(screen ? "screen" : "surface");
        std::string seen;
        ASSERT_NO_FATAL_FAILURE(trimmed_frame_reads(screen, {{-22, 't'}}, seen));
        // Two passes; off the screen planes 0 and 1, then 2 and 3.
        EXPECT_EQ(seen, screen ? "tt" : "tttt");
    }
}

// A trimmed pass's end steps the pass byte's pointer and takes the pass
// count down by DEC [BP-10h], jumping on its flags: one read of the count
// a pass that ends. Two passes: on the screen the third pass byte's 0 ends
// the loop before its DEC; in a buffer all four passes run.
TEST(EgaRleClipped, EachPassEndReadsThePassCountOnceForItsDec) {
    for (bool screen : {true, false}) {
        SCOPED_TRACE(screen ? "screen" : "surface");
        std::string seen;
        ASSERT_NO_FATAL_FAILURE(trimmed_frame_reads(screen, {{-0x10, 'p'}}, seen));
        EXPECT_EQ(seen, screen ? "pp" : "pppp");
    }
}

// A trimmed pass's walk loads each frame word at its step: DI, the rows and
// the first cut at its start (MOV DI,[BP-14]; MOV BX,[BP-8]; MOV
// DX,[BP-22]), the width each time a skip phase ends, and at each row's
// end the row's skip and the row cut (ADD DI,[BP-12]; MOV DX,[BP-20]).
// Letters: s [BP-14], h [BP-8], t [BP-22], w [BP-6], k [BP-12], c [BP-20].
TEST(EgaRleClipped, TheTrimmedWalkLoadsEachFrameWordAtItsStep) {
    for (bool screen : {true, false}) {
        SCOPED_TRACE(screen ? "screen" : "surface");
        std::string seen;
        ASSERT_NO_FATAL_FAILURE(trimmed_frame_reads(
            screen, {{-14, 's'}, {-8, 'h'}, {-22, 't'}, {-6, 'w'}, {-12, 'k'}, {-20, 'c'}}, seen));
        // Each pass or plane: its start, the first phase's end, then nine
        // row ends; before them the set-up's own load of the width.
        std::string pass = "shtw";
        for (int r = 0; r < 9; r++) pass += "kcw";
        EXPECT_EQ(seen, screen ? "w" + pass + pass : "w" + pass + pass + pass + pass);
    }
}

// A trimmed buffer's passes start with SI from [BP-10]; each plane takes
// SI from [BP-10] again, ANDs the pick table's
// byte into [BP-24] in place, then loads ES through the plane word's
// table; after its walk the next plane's test (and, at the stream's 00h,
// the test before it) reads [BP-24] again. Letters: i [BP-10], L the pick
// table's byte, l [BP-24], W the plane word table's byte, E the context's
// plane segment (first read by the target's test).
TEST(EgaRleClipped, ABufferPlaneAndsItsPickIntoTheFrameBeforeItsSegment) {
    const Surface sf{128, 64, {0x5000, 0x5100, 0x5200, 0x5300}};
    struct Case {
        const char* what;
        Bitmap bm;
        const char* reads;
    };
    Bitmap ends_at_zero{2, 4, 0, 0, 8, 20, {0x03, 0x00, 0x00, 0x00}, {{0x04, 0xF0, 0x00}}};
    Bitmap ends_at_last_row = clipped_bitmap();
    ends_at_last_row.x = 8, ends_at_last_row.y = 20;
    for (const Case& c : {Case{"the stream's 00h first", ends_at_zero, "EiiLlWElliLlWEl"},
                          Case{"the last row first", ends_at_last_row, "EiiLlWEliLlWEliLlWEliLlWEl"}}) {
        SCOPED_TRACE(c.what);
        Bench b;
        ASSERT_NO_FATAL_FAILURE(clip_ground(b, sf, false));
        put_bitmap(b.m, c.bm);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 4 - 6));
        const uint32_t left = cpu_linear(b.cs, Ega::cs::gfx_rle_planes_left), word = cpu_linear(b.cs, Ega::cs::gfx_rle_plane_word);
        const uint32_t planes = cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + 2));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == bp - 0x0A) seen += 'i';
                if (r.linear == bp - 0x18) seen += 'l';
                if (r.linear >= left && r.linear < left + 16) seen += 'L';
                if (r.linear >= word && r.linear < word + 16) seen += 'W';
                if (r.linear >= planes && r.linear < planes + 8) seen += 'E';
            }
        }
        EXPECT_EQ(seen, c.reads);
    }
}

// The clipped drawer's entries join its body at 6DA5, whose first block
// (the direction flag cleared, the box request's test) is charged there;
// a trimmed bitmap's passes are set up at 6FDD on the screen (the stream's
// start into SI, A000h into ES) and at 6EFB in a buffer (the stream's
// start), each a block of its own at its place.
TEST(EgaRleClipped, TheBodyAndEachTargetsPassesChargeFromTheirPlaces) {
    struct Case {
        Rid id;
        int16_t x, y;  // the position argued, or placed in the header
    };
    const Case cases[] = {{Rid::gfx_draw_rle_bitmap_clipped_anchored_ega, 11, 12},
                          {Rid::gfx_draw_rle_bitmap_clipped_alt_ega, 8, 8},
                          {Rid::gfx_draw_rle_bitmap_clipped_ega, 8, 8}};
    for (bool screen : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + (screen ? " on the screen" : " in a buffer"));
            const Surface s{128, 64, {0x5000, 0x5100, 0x5200, 0x5300}};
            Bench b;
            ASSERT_NO_FATAL_FAILURE(clip_ground(b, s, screen));
            Bitmap bm = clipped_bitmap();
            bm.hot_x = 3, bm.hot_y = 4, bm.x = c.x, bm.y = c.y;
            put_bitmap(b.m, bm);
            std::vector<uint16_t> at;
            std::vector<uint64_t> charges;
            {
                EntryCharge charge;
                const CallResult r = c.id == Rid::gfx_draw_rle_bitmap_clipped_ega
                                         ? b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}})
                                         : b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}, c.x, c.y});
                ASSERT_TRUE(r.returned);
                at = charge.offsets(), charges = charge.charges();
            }
            ASSERT_GE(at.size(), 2u);
            EXPECT_EQ(at[0], Ega::addr[size_t(c.id)].off);
            EXPECT_EQ(at[1], 0x6DA5);
            EXPECT_EQ(charges[1], 4u);
            const uint16_t passes = screen ? 0x6FDD : 0x6EFB;
            EXPECT_EQ(std::count(at.begin(), at.end(), passes), 1);
            EXPECT_EQ(std::count(at.begin(), at.end(), screen ? 0x6EFB : 0x6FDD), 0);
            const auto it = std::find(at.begin(), at.end(), passes);
            if (it != at.end()) {
                const size_t i = size_t(it - at.begin());
                EXPECT_EQ(charges[i], screen ? 3u : 1u);
                // Before it the start offset and the target's test (10); the
                // screen's 6FDD lies beyond the test's short jump, past the
                // buffer path: a JMP there.
                ASSERT_GE(i, screen ? 3u : 2u);
                if (screen) {
                    EXPECT_EQ(charges[i - 1], 1u) << "the JMP to 6FDD";
                    EXPECT_EQ(charges[i - 2], 10u);
                } else {
                    EXPECT_EQ(charges[i - 1], 10u);
                }
            }
        }
}

// The clip's "0 or less" tests are SUB and JLE: where the subtraction
// overflows (a header word at 8000h or beyond), the comparison stands as
// it was before it, and a bitmap of no visible rows or columns draws
// nothing, where the wrapped result would have let 32K of them through.
TEST(EgaRleClipped, TheClipsTestsCompareBeforeTheOverflow) {
    struct Case {
        int16_t x, y;
        uint16_t w, h;
        const char* what;
    };
    const Case cases[] = {
        {24, 0, 2, 0x8003, "above the window: y + H - ymin"},
        {0, 20, 0x8001, 1, "left of the window: c + W - cmin"},
    };
    for (bool screen : {true, false}) {
        for (const Case& c : cases) {
            const Surface s{128, 64, {0x5000, 0x5100, 0x5200, 0x5300}};
            Bench b;
            ASSERT_NO_FATAL_FAILURE(clip_ground(b, s, screen));
            const Bitmap bm{c.w, c.h, 0, 0, c.x, c.y, {0x0F, 0x00, 0x00, 0x00}, {{0x7F, 0xA5, 0x00}}};
            put_bitmap(b.m, bm);
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned) << c.what;
            if (screen) {
                b.expect_page(0, ground_picture(), "rle_clipped_overflow");
            } else {
                EXPECT_EQ(difference(surface_picture(b, s), surface_ground(s)), "") << c.what;
            }
        }
    }
}

// The clipped set-up and clip read each word where their instructions
// load it: the header's width, the column and the height in the set-up;
// then y, ymin at y's compare and again in each sum and store that names
// it, ymax only where an overhang is formed; then the column and the
// width from the frame, xmin likewise, xmax only on the ways that use it;
// the stride last. A way that returns reads nothing past its test.
TEST(EgaRleClipped, TheClipReadsEachWordWhereItsStepLoadsIt) {
    using V = std::vector<std::string>;
    const V set_up{"width", "column", "height", "y"};
    auto cat = [](V a, const V& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const V inside_rows{"ymin", "ymax"}, inside_columns{"column", "xmin", "frame width", "xmax", "stride"};
    struct Case {
        const char* what;
        int16_t x, y;  // the bitmap's corner, 2 bytes by 4 rows; the window 2-10 by 10-40
        V want;
    };
    const Case cases[] = {
        {"inside", 32, 20, cat(cat(set_up, inside_rows), inside_columns)},
        {"above", 32, 0, cat(set_up, {"ymin", "ymin"})},
        {"top cut", 32, 8, cat(cat(set_up, {"ymin", "ymin", "ymin", "ymax"}), inside_columns)},
        {"left of it", 0, 20, cat(cat(set_up, inside_rows), {"column", "xmin", "frame width", "xmin"})},
        {"left cut", 8, 20,
         cat(cat(set_up, inside_rows), {"column", "xmin", "frame width", "xmin", "xmax", "xmin", "stride"})},
        {"right cut", 72, 20,
         cat(cat(set_up, inside_rows), {"column", "xmin", "frame width", "xmax", "frame width", "stride"})},
    };
    struct Way {
        Rid id;
        int words;  // of arguments
    };
    const Way ways[] = {{Rid::gfx_draw_rle_bitmap_clipped_ega, 2},
                        {Rid::gfx_draw_rle_bitmap_clipped_alt_ega, 4},
                        {Rid::gfx_draw_rle_bitmap_clipped_anchored_ega, 4}};
    for (const Way& w : ways) {
        for (const Case& c : cases) {
            Bench b;
            ASSERT_NO_FATAL_FAILURE(clip_ground(b, Surface{128, 64, {0x5000, 0, 0, 0}}, true));
            put_bitmap(b.m, Bitmap{2, 4, 3, 5, c.x, c.y, {0x00, 0x00, 0x00, 0x00}, {{0x00}}});
            const uint16_t bp = uint16_t(M::STACK_TOP - 2 * w.words - 6);
            auto frame = [&](int d) { return cpu_linear(cpu_regs.SS, uint16_t(bp + d)); };
            auto context = [&](uint16_t f) { return cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + f)); };
            const std::pair<uint32_t, const char*> names[] = {
                {cpu_linear(BITMAP_SEG, BITMAP), "width"},
                {cpu_linear(BITMAP_SEG, BITMAP + 2), "height"},
                {frame(-2), "column"},
                {frame(-4), "y"},
                {frame(-6), "frame width"},
                {context(draw_ctx::clip_x_min), "xmin"},
                {context(draw_ctx::clip_x_max), "xmax"},
                {context(draw_ctx::clip_y_min), "ymin"},
                {context(draw_ctx::clip_y_max), "ymax"},
                {context(draw_ctx::row_stride), "stride"}};
            V seen;
            {
                ReadLog log;
                CallResult r = w.id == Rid::gfx_draw_rle_bitmap_clipped_ega
                                   ? b.m.call(w.id, {Far{BITMAP, BITMAP_SEG}})
                               : w.id == Rid::gfx_draw_rle_bitmap_clipped_alt_ega
                                   ? b.m.call(w.id, {Far{BITMAP, BITMAP_SEG}, c.x, c.y})
                                   : b.m.call(w.id, {Far{BITMAP, BITMAP_SEG}, int16_t(c.x + 3), int16_t(c.y + 5)});
                ASSERT_TRUE(r.returned) << c.what;
                for (const ReadSeen& s : log.all()) {
                    if (!seen.empty() && seen.back() == std::string("stride")) break;
                    for (const auto& [at, name] : names)
                        if (s.linear == at) seen.push_back(name);
                }
            }
            EXPECT_EQ(seen, c.want) << Ega::addr[size_t(w.id)].name << ": " << c.what;
        }
    }
}

// The clip's arms charge what each runs: past y's and c's compares, the
// far edge's test and the cut (3 + 3 rows, 3 + 4 columns) against the near
// edge's flag, sums and tests and the cut's work (4 + 11 rows with the
// product, 4 + 13 columns). A bitmap whose first pass names no plane, so
// that nothing but the set-up and the exit runs on the screen.
TEST(EgaRleClipped, EachClipArmChargesItsInstructions) {
    struct Case {
        const char* what;
        int16_t near_x, near_y, far_x, far_y;
        uint64_t more;
    };
    const Case cases[] = {{"above against below", 32, 8, 32, 38, (4 + 11) - (3 + 3)},
                          {"left against right", 8, 20, 72, 20, (4 + 13) - (3 + 4)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t cost[2] = {};
        for (int near = 0; near < 2; near++) {
            Bench b;
            ASSERT_NO_FATAL_FAILURE(clip_ground(b, Surface{128, 64, {0x5000, 0, 0, 0}}, true));
            put_bitmap(b.m, Bitmap{2, 4, 0, 0, near ? c.near_x : c.far_x, near ? c.near_y : c.far_y,
                                   {0x00, 0x00, 0x00, 0x00}, {{0x00}}});
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
            cost[near] = cpu_cycles - before;
        }
        EXPECT_EQ(cost[1] - cost[0], c.more);
    }
}

// The set-up puts the byte column holding pixel x (x >> 3, rounded down)
// into BP-2 before any clipping: a bitmap wholly above the window leaves it
// there, from each of the three entries.
TEST(EgaRleClipped, TheSetUpStoresTheByteColumnBeforeClipping) {
    struct Case {
        Rid id;
        int16_t x;  // the pixel x the entry finds
        uint16_t column;
    };
    const Case cases[] = {{Rid::gfx_draw_rle_bitmap_clipped_anchored_ega, -13, 0xFFFE},
                          {Rid::gfx_draw_rle_bitmap_clipped_alt_ega, 45, 5},
                          {Rid::gfx_draw_rle_bitmap_clipped_ega, 100, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        Bench b;
        put_pick_tables(b);
        b.paint_ground(0);
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {16, 80, 10, 40}).returned);
        Bitmap bm = clipped_bitmap();
        bm.hot_x = 3, bm.hot_y = 4, bm.x = c.x, bm.y = -60;
        put_bitmap(b.m, bm);
        const bool header = c.id == Rid::gfx_draw_rle_bitmap_clipped_ega;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - (header ? 4 : 8) - 4 - 2);
        b.m.poke_word(cpu_regs.SS, uint16_t(bp - 2), 0xEEEE);
        const int16_t x_arg = int16_t(c.x + (c.id == Rid::gfx_draw_rle_bitmap_clipped_anchored_ega ? bm.hot_x : 0));
        CallResult r = header ? b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}})
                              : b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}, x_arg, -56});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(b.m.word(cpu_regs.SS, uint16_t(bp - 2)), c.column);
        EXPECT_EQ(difference(b.frame(0), ground_picture()), "") << "nothing drawn";
    }
}

// In a buffer, a pass whose stream ends at its 00h with no plane left
// stores the stream position after that 00h in BP-10 before the next pass;
// after the fourth pass the frame keeps it.
TEST(EgaRleClipped, ABufferPassEndingAtItsZeroStoresTheStreamPosition) {
    const Surface s{128, 64, {0x5000, 0x5100, 0x5200, 0x5300}};
    Bench b;
    put_pick_tables(b);
    paint_surface(b, s);
    select_surface(b, s);
    ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {16, 80, 10, 40}).returned);
    // Four one-plane passes, each stream one row of two bytes and its 00h;
    // rows 38 to 41, the window's last row 39: trimmed, and every stream
    // ends before the rows do.
    Bitmap bm{2, 4, 0, 0, 24, 38, {0x01, 0x02, 0x04, 0x08}, {}};
    for (uint8_t v : {0x81, 0x42, 0x24, 0x18}) bm.streams.push_back({0x02, v, 0x00});
    put_bitmap(b.m, bm);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2);
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
    EXPECT_EQ(b.m.word(cpu_regs.SS, uint16_t(bp - 10)), uint16_t(BITMAP + 16 + 4 * 3));
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(b.m.byte(s.planes[size_t(p)], uint16_t(s.row(38) + 3)), bm.streams[size_t(p)][1]) << "plane " << p;
        EXPECT_EQ(b.m.byte(s.planes[size_t(p)], uint16_t(s.row(38) + 4)), bm.streams[size_t(p)][1]) << "plane " << p;
    }
}

// The clipped decoder's per-byte loops are poll points: a timer interrupt
// waiting for a poll is taken inside a run of eight, cut by two bytes at the
// window's right, after its first byte and before its last visible one.
TEST(EgaRleClipped, TheRunsByteLoopPolls) {
    const Surface s{128, 64, {0x5000, 0, 0, 0}};
    Bench b;
    put_pick_tables(b);
    paint_surface(b, s);
    select_surface(b, s);
    ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {16, 80, 10, 40}).returned);
    Bitmap bm{8, 1, 0, 0, 32, 20, {0x01, 0x00, 0x00, 0x00}, {{0x08, 0xA5, 0x00}}};
    put_bitmap(b.m, bm);
    const uint16_t first = uint16_t(s.row(20) + 4), last = uint16_t(s.row(20) + 9);
    const uint8_t before = b.m.byte(s.planes[0], last);
    uint8_t first_seen = 0, last_seen = 0;
    {
        FirstTick<M> tick(b.m, Rid::timer_isr, [&] {
            first_seen = b.m.byte(s.planes[0], first), last_seen = b.m.byte(s.planes[0], last);
        });
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
        ASSERT_TRUE(tick.taken());
    }
    EXPECT_EQ(first_seen, 0xA5) << "taken after the first byte";
    EXPECT_EQ(last_seen, before) << "and before the last";
    EXPECT_EQ(b.m.byte(s.planes[0], last), 0xA5);
}

// The clipped decoder's charges: a drawn byte 5 on the screen and 4 in a
// buffer, for runs and literal strings alike; the skip phase passes over
// an item's hidden bytes at once, at a cost that does not grow with them.
// One row of a bitmap eight bytes wide, cut by the window's right (one more
// visible column: one more byte drawn) or its left (one more hidden column
// with as many drawn).
TEST(EgaRleClipped, DrawnBytesChargeAndHiddenOnesDoNot) {
    const Surface s{128, 64, {0x5000, 0, 0, 0}};
    for (bool screen : {true, false})
        for (bool literal : {false, true}) {
            SCOPED_TRACE(std::string(screen ? "screen" : "buffer") + (literal ? " literal" : " run"));
            auto cost = [&](int16_t cmin, int16_t cmax, int16_t x) {
                Bench b;
                put_pick_tables(b);
                if (!screen) {
                    paint_surface(b, s);
                    select_surface(b, s);
                }
                EXPECT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {int16_t(8 * cmin), int16_t(8 * cmax), 10, 40}).returned);
                std::vector<uint8_t> stream;
                if (literal) {
                    stream.push_back(0xF8);
                    for (int i = 0; i < 8; i++) stream.push_back(uint8_t(0x11 * i + 1));
                } else {
                    stream = {0x08, 0xA5};
                }
                stream.push_back(0x00);
                put_bitmap(b.m, Bitmap{8, 1, 0, 0, x, 20, {0x01, 0x00, 0x00, 0x00}, {stream}});
                const uint64_t before = cpu_cycles;
                EXPECT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
                return cpu_cycles - before;
            };
            // Columns 4 to 11 against a window to column 7 or 8: 3 or 4 bytes drawn.
            EXPECT_EQ(cost(2, 8, 32) - cost(2, 7, 32), screen ? 5u : 4u);
            // Columns 2 to 9 or 1 to 8 against the window 4 to 8: 2 or 3 hidden, 4 drawn.
            EXPECT_EQ(cost(4, 8, 8), cost(4, 8, 16));
        }
}

TEST(EgaRleClipped, UntrimmedGoesOnAtTheResumePoint) {
    Bitmap bm = clipped_bitmap();
    bm.pass_bytes[1] = 0x5C;  // a box in colour 5
    bm.x = 43, bm.y = 12;
    Picture plain;
    {
        Bench whole;
        put_pick_tables(whole);
        whole.paint_ground(0);
        put_bitmap(whole.m, bm);
        ASSERT_TRUE(whole.m.call(Rid::gfx_draw_rle_bitmap_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
        plain = whole.frame(0);
    }
    Bench part;
    put_pick_tables(part);
    part.paint_ground(0);
    put_bitmap(part.m, bm);
    part.m.traces.clear();
    ASSERT_TRUE(part.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
    EXPECT_EQ(difference(part.frame(0), plain), "");
    const auto& t = part.m.traces;
    EXPECT_EQ(std::count(t.begin(), t.end(), Here<Ega>::id_of(Rid::gfx_draw_rle_bitmap_resume_ega)), 1);
}

// A surface 64 bytes wide holding `bm`, the clip window its first three rows.
const Surface TRIM_SURFACE{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
void trim_last_row(Bench& b, const Bitmap& bm) {
    put_pick_tables(b);
    paint_surface(b, TRIM_SURFACE);
    select_surface(b, TRIM_SURFACE);
    ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {0, 64, 0, 3}).returned);
    put_bitmap(b.m, bm);
}

// A walk that ends with its rows reads past the rest of its pass's codes:
// each code's LODSB, its test, the JZ and the jump on the sign; then a
// run's INC SI, or a string's NEG AL, MOV AH,0 and ADD SI,AX; and the JMP
// back. A run and a string after the visible bytes against none.
TEST(EgaRleClipped, ReadingPastTheCodesChargesEachCodesStep) {
    const std::vector<uint8_t> tail[] = {{}, {0x01, 0x0F, 0xFE, 1, 2}};
    uint64_t cost[2] = {};
    for (int k = 0; k < 2; k++) {
        std::vector<uint8_t> stream{0x08, 0xF0};
        stream.insert(stream.end(), tail[k].begin(), tail[k].end());
        stream.push_back(0x00);
        const Bitmap bm{2, 4, 0, 0, 8, 0, {0x01, 0x00, 0x00, 0x00}, {stream}};
        Bench b;
        trim_last_row(b, bm);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
        cost[k] = cpu_cycles - before;
        Picture want = surface_ground(TRIM_SURFACE);
        render_clipped(want, bm, 8, 0, Window{0, 8, 0, 3}, false);
        EXPECT_EQ(difference(surface_picture(b, TRIM_SURFACE), want), "") << k;
    }
    EXPECT_EQ(cost[1] - cost[0], (3 + 1 + 1 + 1) + (3 + 1 + 3 + 1));
}

// Off the screen a pass byte keeps its high nibble among the planes still
// to draw: after a trimmed pass whose byte asks for the box, the reading
// past to the next 00h, after a walk that ended at its pass's 00h, takes
// the following pass's codes too.
TEST(EgaRleClipped, BoxNibbleInAPassByteSkipsTheNextPassOffScreen) {
    Bitmap bm{2, 4, 0, 0, 0, 0, {0x11, 0x02, 0x00, 0x00}, {{0x04, 0xF0, 0x00}, {0x08, 0x0F, 0x00}, {0x08, 0x3C, 0x00}}};
    const Surface& s = TRIM_SURFACE;
    Bench b;
    trim_last_row(b, bm);
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_ega, {Far{BITMAP, BITMAP_SEG}, 8, 0}).returned);
    Picture want = surface_ground(s);
    for (int r = 0; r < 3; r++)
        for (int i = 8; i < 24; i++) want.at(i, r) = 0;  // the box, colour 0
    Bitmap seen = bm;
    seen.pass_bytes[0] = 0x01;
    seen.streams = {bm.streams[0], bm.streams[2]};  // plane 1 takes the third pass's codes
    render_clipped(want, seen, 8, 0, Window{0, 8, 0, 3}, false);
    EXPECT_EQ(difference(surface_picture(b, s), want), "");
}

// Off the screen a trimmed bitmap's pass byte that names no plane still
// owns a pass of codes: they are read past, and the next pass's planes
// take the codes after its 00h, from each of the three entries. The
// fourth pass reads past what follows the bitmap.
TEST(EgaRleClipped, APassNamingNoPlaneReadsPastItsCodesOffScreen) {
    const Bitmap bm{2, 4, 0, 0, 8, 0, {0x01, 0x00, 0x04, 0x00},
                    {{0x08, 0xF0, 0x00}, {0x08, 0x0F, 0x00}, {0xF8, 1, 2, 4, 8, 16, 32, 64, 128, 0x00}, {0x00}}};
    const struct {
        const char* name;
        CallResult (*call)(M&);
    } entries[] = {
        {"header", [](M& m) { return m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}); }},
        {"corner", [](M& m) { return m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_ega, {Far{BITMAP, BITMAP_SEG}, 8, 0}); }},
        {"hot spot", [](M& m) { return m.call(Rid::gfx_draw_rle_bitmap_clipped_anchored_ega, {Far{BITMAP, BITMAP_SEG}, 8, 0}); }},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        const Surface& s = TRIM_SURFACE;
        Bench b;
        trim_last_row(b, bm);
        ASSERT_TRUE(e.call(b.m).returned);
        Picture want = surface_ground(s);
        render_clipped(want, bm, 8, 0, Window{0, 8, 0, 3}, false);
        EXPECT_EQ(difference(surface_picture(b, s), want), "");
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The OR and AND bitmaps: the same walk combining its bytes, their boxes
// combined too; a mask ANDed and a sprite ORed over it, as the game pairs
// them.
void put_pick_tables_at(Bench& b, uint16_t left, uint16_t word) {
    for (int m = 1; m < 16; m++) {
        int p = 0;
        while (!((m >> p) & 1)) p++;
        b.m.poke(b.cs, uint16_t(word + m), {uint8_t(2 * p)});
        b.m.poke(b.cs, uint16_t(left + m), {uint8_t(~(1 << p))});
    }
}

// Both combining bodies' tables: the AND's and the OR's.
void put_combine_pick_tables(Bench& b) {
    put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
    put_pick_tables_at(b, Ega::cs::gfx_or_rle_planes_left, Ega::cs::gfx_or_rle_plane_word);
}

TEST(EgaRleCombine, MaskAndSpriteOnTheScreenAndOffIt) {
    Bitmap mask = TWO_PASSES, sprite = SKIPPED_PASS;
    mask.pass_bytes[0] = 0x13;    // a box ANDed with colour 6, the high nibble of the next byte
    mask.pass_bytes[1] = 0x6C;
    sprite.pass_bytes[1] = 0x90;  // a box ORed with 9; its zero mask ends the screen's passes
    for (bool screen : {true, false}) {
        const Surface s{256, 40, {0x5000, 0x5100, 0x5200, 0x5300}};
        Bench b;
        put_combine_pick_tables(b);
        if (screen) {
            b.paint_ground(0);
        } else {
            paint_surface(b, s);
            select_surface(b, s);
        }
        const int stride = screen ? 40 : s.stride();
        Picture want = screen ? ground_picture() : surface_ground(s);
        struct Call {
            Rid id;
            const Bitmap* bm;
            int16_t x, y;
            Op op;
            int px, py;
        };
        for (const Call& c : {Call{Rid::gfx_and_rle_bitmap_at_ega, &mask, 13, 3, Op::AND, 13, 3},
                              Call{Rid::gfx_or_rle_bitmap_at_ega, &sprite, 13, 3, Op::OR, 13, 3},
                              Call{Rid::gfx_and_rle_bitmap_hotspot_ega, &mask, 100, 20, Op::AND, 96, 10},
                              Call{Rid::gfx_or_rle_bitmap_hotspot_ega, &sprite, 100, 20, Op::OR, 96, 10},
                              Call{Rid::gfx_and_rle_bitmap_ega, &mask, 0, 0, Op::AND, 41, 20},
                              Call{Rid::gfx_or_rle_bitmap_ega, &sprite, 0, 0, Op::OR, 16, 30}}) {
            Bitmap bm = *c.bm;
            bm.hot_x = 4, bm.hot_y = 10;
            bm.x = int16_t(c.px), bm.y = int16_t(c.py);
            put_bitmap(b.m, bm);
            b.m.outs.clear();
            if (c.id == Rid::gfx_and_rle_bitmap_ega || c.id == Rid::gfx_or_rle_bitmap_ega) {
                ASSERT_TRUE(b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}}).returned);
            } else {
                ASSERT_TRUE(b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
            }
            render(want, bm, c.px, c.py, screen, stride, c.op);
            if (screen) {
                EXPECT_EQ(b.ref->gc[3], 0) << "function back to replace";
                EXPECT_EQ(b.ref->gc[5], 0);
                EXPECT_EQ(b.ref->gc[8], 0xFF);
            }
        }
        if (screen) {
            b.expect_page(0, want, "rle_and_or_page");
        } else {
            const Picture got = surface_picture(b, s);
            save_png(got, "rle_and_or_surface");
            EXPECT_EQ(difference(got, want), "");
        }
    }
}

// Where each body reads the target, the skip, the stream, the pass count
// and a plane's pick: the first plane's test before the skip's (on the
// screen after the function select, off it after SI's load), the pass
// count once for each DEC, and a plane's pick from the code segment before
// the AND into [BP-24]. Letters: t the target word, k the skip, i the
// stream, p the passes, L the pick table's byte, l [BP-24].
TEST(EgaRleCombine, EachBodyReadsItsFrameWhereItsStepsTakeIt) {
    const Bitmap bm{2, 1, 0, 0, 0, 0, {0x02, 0x00, 0x00, 0x00}, {{0x02, 0x55, 0x00}}};
    struct Body {
        Rid id;
        uint16_t planes_left;
    };
    const Body bodies[] = {{Rid::gfx_draw_rle_bitmap_at_ega, Ega::cs::gfx_rle_planes_left},
                           {Rid::gfx_or_rle_bitmap_at_ega, Ega::cs::gfx_or_rle_planes_left},
                           {Rid::gfx_and_rle_bitmap_at_ega, Ega::cs::gfx_and_rle_planes_left}};
    struct Target {
        bool screen;
        uint16_t width;  // of the surface: 16 leaves no skip
        std::string want;
    };
    const Target targets[] = {
        {true, 0, "tkitkp"},                 // one pass and its row end; the second's mask is empty
        {false, 16, "tikliLllplplplp"},      // a plane, then four pass ends
        {false, 64, "tikliLlklplplplp"},     // the row end's skip
    };
    for (const Body& body : bodies)
        for (const Target& t : targets) {
            SCOPED_TRACE(testing::Message() << int(body.id) << (t.screen ? " screen" : " surface ") << t.width);
            Bench b;
            put_pick_tables(b);
            put_combine_pick_tables(b);
            const Surface s{t.width, 8, {0x5000, 0x5100, 0x5200, 0x5300}};
            if (t.screen) b.select_page(0);
            else paint_surface(b, s), select_surface(b, s);
            put_bitmap(b.m, bm);
            const uint16_t bp = uint16_t(M::STACK_TOP - 8 - 6);
            const uint32_t frame = cpu_linear(cpu_regs.SS, bp), target = cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + 2));
            const uint32_t pick = cpu_linear(b.cs, uint16_t(body.planes_left + 2));
            std::string seen;
            {
                ReadLog log;
                ASSERT_TRUE(b.m.call(body.id, {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(2)}).returned);
                for (const ReadSeen& r : log.all()) {
                    if (r.linear == target) seen += 't';
                    if (r.linear == pick) seen += 'L';
                    if (r.linear == frame - 0x0C) seen += 'k';
                    if (r.linear == frame - 0x0A) seen += 'i';
                    if (r.linear == frame - 0x10) seen += 'p';
                    if (r.linear == frame - 0x18) seen += 'l';
                }
            }
            EXPECT_EQ(seen, t.want);
        }
}

TEST(EgaRleCombine, AndBodyReportsItsInnerPoints) {
    Bitmap mask = TWO_PASSES;
    for (bool screen : {true, false}) {
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        if (!screen) select_surface(b, FOUR);
        put_bitmap(b.m, mask);
        b.m.traces.clear();
        ASSERT_TRUE(b.m.call(Rid::gfx_and_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 8, 2}).returned);
        const auto& t = b.m.traces;
        auto count = [&](Rid id) { return std::count(t.begin(), t.end(), Here<Ega>::id_of(id)); };
        if (screen) {
            EXPECT_EQ(count(Rid::gfx_and_rle_bitmap_screen_rows_ega), 1);
            EXPECT_EQ(count(Rid::gfx_and_rle_bitmap_pass_test_ega), 3) << "two passes and the zero mask";
            EXPECT_EQ(count(Rid::gfx_and_rle_bitmap_run_ega), 0);
            EXPECT_EQ(count(Rid::gfx_and_rle_literal_run_ega), 0);
        } else {
            EXPECT_EQ(count(Rid::gfx_and_rle_bitmap_run_ega), 2 * 2 + 2 * 1) << "the runs of each plane";
            EXPECT_EQ(count(Rid::gfx_and_rle_literal_run_ega), 2 * 2 + 2 * 6) << "each literal byte of each plane";
        }
    }
}

// The cycles of the AND drawing at 0,2 of a bitmap two rows high, `w` bytes
// a row, whose body is `stream`: on the screen, or on a surface of its own.
void and_rle_cost(bool screen, uint16_t w, const std::vector<uint8_t>& stream, uint64_t& cost) {
    Bench b;
    put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
    if (!screen) select_surface(b, Surface{64, 24, {0x5000, 0, 0, 0}});
    put_bitmap(b.m, Bitmap{w, 2, 0, 0, 0, 0, {0x01, 0x00, 0x00, 0x00}, {stream}});
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(b.m.call(Rid::gfx_and_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 2}).returned);
    cost = cpu_cycles - before;
}

// The AND body's byte charges: off the screen 5 a repeated byte and 6 a
// literal one, on the screen 5 with the row wrap and 3 without; a row end
// 2 more where the row wraps. One pass of one run or string of n bytes,
// 4 bytes a row (the screen's and the surface's rows wider: the wrap) or
// 40 (the screen's width: none); n + 1 against n.
TEST(EgaRleCombine, AndBodyByteCharges) {
    struct Case {
        const char* what;
        bool screen, literal;
        uint16_t w;
        int n;
        uint64_t cost;
    };
    const Case cases[] = {
        {"screen, wrap, run", true, false, 4, 2, 5},      {"screen, wrap, run to a row end", true, false, 4, 3, 7},
        {"screen, wrap, literal", true, true, 4, 2, 5},   {"screen, no wrap, run", true, false, 40, 2, 3},
        {"screen, no wrap, literal", true, true, 40, 2, 3}, {"planes, run", false, false, 4, 2, 5},
        {"planes, run to a row end", false, false, 4, 3, 7}, {"planes, literal", false, true, 4, 2, 6},
        {"planes, literal to a row end", false, true, 4, 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t cost[2] = {};
        for (int more = 0; more < 2; more++) {
            const int n = c.n + more;
            std::vector<uint8_t> stream;
            if (c.literal) {
                stream.push_back(uint8_t(256 - n));
                for (int i = 0; i < n; i++) stream.push_back(0x0F);
            } else {
                stream = {uint8_t(n), 0x0F};
            }
            stream.push_back(0x00);
            ASSERT_NO_FATAL_FAILURE(and_rle_cost(c.screen, c.w, stream, cost[more]));
        }
        EXPECT_EQ(cost[1] - cost[0], c.cost);
    }
}

// The screen path with the row wrap ends in a jump back to the exit, a poll
// point: the last poll comes after the last pass stream's 00h (SI past it),
// from either end of the passes (a zero mask or the fourth pass), and stands
// at the exit it jumps to (2AF7:442E).
TEST(EgaRleCombine, AndRowWrapScreenPathPollsOnItsWayOut) {
    for (uint8_t last : {0x00, 0x08}) {
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        Bitmap bm{4, 2, 0, 0, 0, 0, {0x01, 0x02, 0x04, last}, {{0x03, 0x0F, 0x00}, {0x02, 0xF0, 0x00}, {0x01, 0x33, 0x00}}};
        if (last) bm.streams.push_back({0x01, 0x44, 0x00});
        put_bitmap(b.m, bm);
        const uint16_t end = uint16_t(BITMAP + 16 + 9 + (last ? 3 : 0));
        PollTrail trail(b.m.traces);
        ASSERT_TRUE(b.m.call(Rid::gfx_and_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 2}).returned);
        const std::vector<uint16_t> seen = trail.reg(&RegisterBlock::SI);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), end) << int(last);
        // With a zero fourth mask the pass loop's back edge comes first.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), end), last ? 1 : 2) << int(last);
        EXPECT_EQ(trail.polls.back().target, 0x442E) << int(last);
    }
}

// The screen paths of the AND and OR bodies leave through MOV DX,3CEh;
// MOV AX,0003h; OUT DX,AX (function select back to replace), then POP DI,
// SI, DS; MOV SP,BP; POP BP; RETF: nine instructions (the OUT's wait
// apart), AX 0003h and DX 03CEh at return, whatever the passes left in DX
// (the sequencer's port, or the bytes left in the row).
TEST(EgaRleCombine, TheScreenExitLoadsDxAndAxForTheFunctionSelect) {
    struct Case {
        const char* what;
        Rid id;
        bool is_and;
        uint16_t w;
    };
    const Case cases[] = {{"AND, row wrap", Rid::gfx_and_rle_bitmap_at_ega, true, 4},
                          {"AND, no wrap", Rid::gfx_and_rle_bitmap_at_ega, true, 40},
                          {"OR, row wrap", Rid::gfx_or_rle_bitmap_at_ega, false, 4},
                          {"OR, no wrap", Rid::gfx_or_rle_bitmap_at_ega, false, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        if (c.is_and) put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        else put_pick_tables_at(b, Ega::cs::gfx_or_rle_planes_left, Ega::cs::gfx_or_rle_plane_word);
        put_bitmap(b.m, Bitmap{c.w, 2, 0, 0, 0, 0, {0x01, 0x00, 0x00, 0x00}, {{0x02, 0x0F, 0x00}}});
        std::vector<uint64_t> charges;
        CallResult r;
        {
            EntryCharge charge;
            r = b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}, 0, 2});
            charges = charge.charges();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0x0003);
        EXPECT_EQ(r.regs.DX, 0x03CE);
        ASSERT_GE(charges.size(), size_t(2));
        EXPECT_EQ(charges[charges.size() - 2] + charges.back() - cpu_io_wait_out_word, 9u);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The AND loop's inner entries, each run on a frame the test sets up as
// the loop leaves it there.
uint16_t g_and_frame[12];  // [BP-2] down to [BP-24]
uint16_t g_ax, g_cx, g_dx, g_si, g_di, g_es, g_bx;
uint8_t g_zf;
Rid g_and_entry;
uint64_t g_at_entry;  // the cycle count as the entry is called
void run_and_entry() {
    Here<Ega> R{Rid::gfx_and_rle_bitmap_ega};
    R.enter(0x18);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    for (int i = 0; i < 12; i++) R.set_local(-2 - 2 * i, g_and_frame[i]);
    cpu_regs.DS = BITMAP_SEG;
    cpu_regs.AX = g_ax, cpu_regs.BX = g_bx, cpu_regs.CX = g_cx, cpu_regs.DX = g_dx, cpu_regs.SI = g_si, cpu_regs.DI = g_di;
    cpu_regs.ES = g_es;
    cpu_regs.ZF = g_zf;
    cpu_regs.DF = 0;
    g_at_entry = cpu_cycles;
    Ega::fn[size_t(g_and_entry)]();
}
// The frame: width, stream, skip, start, passes, pass byte, planes left.
void and_frame(uint16_t w, uint16_t stream, uint16_t skip, uint16_t start, uint16_t passes, uint16_t pass_byte,
               uint8_t planes_left) {
    for (uint16_t& f : g_and_frame) f = 0;
    g_and_frame[2] = w, g_and_frame[4] = stream, g_and_frame[5] = skip, g_and_frame[6] = start;
    g_and_frame[7] = passes, g_and_frame[8] = pass_byte, g_and_frame[11] = planes_left;
}

TEST(EgaRleCombine, AndInnerEntriesGoOnOnTheirFrame) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    // 43F8 with CX = 1 and DX = 1: the advance wraps the row, the literal
    // string ends, and the next code (a run of one 00h) lands after the wrap.
    {
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        paint_surface(b, s);
        select_surface(b, s);
        b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0, 0, 0});
        b.m.poke(BITMAP_SEG, BITMAP + 16, {0x01, 0x00, 0x00});
        and_frame(3, BITMAP + 16, uint16_t(s.stride() - 3), s.row(2), 1, BITMAP + 12, 0);
        g_and_entry = Rid::gfx_and_rle_literal_run_ega;
        g_cx = 1, g_dx = 1, g_si = BITMAP + 16, g_di = uint16_t(s.row(2) + 2), g_es = s.planes[0], g_ax = 0, g_bx = 0;
        const uint8_t before = b.m.byte(s.planes[0], s.row(3));
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        EXPECT_NE(before, 0);
        EXPECT_EQ(b.m.byte(s.planes[0], s.row(3)), 0) << "the next row's first byte";
    }
    // 43D8: a run of 3 from the value at SI with 2 bytes left in the row.
    {
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        paint_surface(b, s);
        select_surface(b, s);
        Picture want = surface_picture(b, s);
        b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0, 0, 0});
        b.m.poke(BITMAP_SEG, BITMAP + 16, {0x0F, 0x00});
        and_frame(3, BITMAP + 16, uint16_t(s.stride() - 3), s.row(4), 1, BITMAP + 12, 0);
        g_and_entry = Rid::gfx_and_rle_bitmap_run_ega;
        g_ax = 3, g_dx = 2, g_si = BITMAP + 16, g_di = uint16_t(s.row(4) + 1), g_es = s.planes[0], g_cx = 0, g_bx = 0;
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        for (auto [col, row] : {std::pair<int, int>{1, 4}, {2, 4}, {0, 5}})
            for (int k = 0; k < 4; k++) want.at(col * 8 + k, row) &= 0x0E;  // 0Fh keeps pixels 4 to 7
        EXPECT_EQ(difference(surface_picture(b, s), want), "");
    }
    // 446C with ZF set: the exit at once, the function select back to replace.
    {
        Bench b;
        b.paint_ground(0);
        b.reg(0x3CE, 3, 0x08);
        and_frame(3, BITMAP + 16, 37, 0, 4, BITMAP + 12, 0);
        g_and_entry = Rid::gfx_and_rle_bitmap_pass_test_ega;
        g_zf = 1, g_ax = 0x0302, g_bx = BITMAP + 12, g_si = BITMAP + 16, g_es = 0xA000, g_dx = 0x3C4, g_cx = 0, g_di = 0;
        b.m.outs.clear();
        EntryCharge charge;
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        EXPECT_EQ(b.m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x3CE, 0x03}, {0x3CF, 0x00}}));
        // The exit's six: POP DI, SI, DS; MOV SP,BP; POP BP; RETF (with the
        // wait of the OUT before it).
        EXPECT_EQ(charge.charges().back(), 6u + cpu_io_wait_out_word);
        g_zf = 0;
    }
}

// On the screen a pass's end takes the count down by DEC [BP-10h] and goes
// on by JG on its flags: entered at the pass test (446C) with pass bytes 03h
// and 05h and an empty stream, a count of 2 draws both passes, 1 one, and
// 8000h one (the DEC overflows to 7FFFh: not greater).
TEST(EgaRleCombine, TheScreenPassEndGoesOnByJgOnTheDecsFlags) {
    for (const auto& [passes, masks] : {std::pair<uint16_t, size_t>{2, 2}, {1, 1}, {0x8000, 1}}) {
        SCOPED_TRACE(passes);
        Bench b;
        b.paint_ground(0);
        b.m.poke(BITMAP_SEG, BITMAP + 12, {0x03, 0x05, 0x00, 0x00});
        b.m.poke(BITMAP_SEG, BITMAP + 16, {0x00, 0x00, 0x00});
        and_frame(3, BITMAP + 16, 37, 0, passes, BITMAP + 12, 0);
        g_and_entry = Rid::gfx_and_rle_bitmap_pass_test_ega;
        g_zf = 0, g_ax = 0x0302, g_bx = BITMAP + 12, g_si = BITMAP + 16, g_es = 0xA000, g_dx = 0x3C4, g_cx = 0, g_di = 0;
        b.m.outs.clear();
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        size_t written = 0;
        for (const auto& [port, v] : b.m.outs) written += port == 0x3C5;
        EXPECT_EQ(written, masks);
    }
}

// In a buffer the same pass end (no plane left: INC [BP-18], DEC [BP-16],
// JG): the run entry 43D8 on a frame of one pass byte, its plane's codes a
// run and the 00h; a count of 1 or 8000h ends after that pass, reading the
// count once, where 2 goes on through a second (empty) pass.
TEST(EgaRleCombine, TheBufferPassEndGoesOnByJgOnTheDecsFlags) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (const auto& [passes, reads] : {std::pair<uint16_t, size_t>{2, 2}, {1, 1}, {0x8000, 1}}) {
        SCOPED_TRACE(passes);
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        paint_surface(b, s);
        select_surface(b, s);
        b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0, 0, 0});
        b.m.poke(BITMAP_SEG, BITMAP + 16, {0x0F, 0x00, 0x00, 0x00});
        and_frame(3, BITMAP + 16, uint16_t(s.stride() - 3), s.row(4), passes, BITMAP + 12, 0);
        g_and_entry = Rid::gfx_and_rle_bitmap_run_ega;
        g_ax = 3, g_dx = 2, g_si = BITMAP + 16, g_di = uint16_t(s.row(4) + 1), g_es = s.planes[0], g_cx = 0, g_bx = 0;
        const uint32_t count = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 4 - 6 - 16));
        size_t seen = 0;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
            seen = log.within(count, count + 2).size();
        }
        EXPECT_EQ(seen, reads);
    }
}

// 43F8 entered at a row end (DX = 1) charges the row end's two cycles as
// the loop's own advance does: against DX = 2, the same walk otherwise (the
// string's last byte, then the pass's 00h), it costs exactly 2 more.
TEST(EgaRleCombine, AndLiteralEntryChargesARowEnd) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    uint64_t cost[2] = {};
    for (uint16_t dx : {1, 2}) {
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        select_surface(b, s);
        b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0, 0, 0});
        b.m.poke(BITMAP_SEG, BITMAP + 16, {0x00});
        and_frame(3, BITMAP + 16, uint16_t(s.stride() - 3), s.row(2), 1, BITMAP + 12, 0);
        g_and_entry = Rid::gfx_and_rle_literal_run_ega;
        g_cx = 1, g_dx = dx, g_si = BITMAP + 16, g_di = uint16_t(s.row(2) + 2), g_es = s.planes[0], g_ax = 0, g_bx = 0;
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned) << dx;
        cost[dx - 1] = cpu_cycles - g_at_entry;
    }
    EXPECT_EQ(cost[0] - cost[1], 2u);
}

// Entered at 43F8, past the string byte's LODSB and AND (43F4-43F7), the
// first pass charges INC DI, DEC DX, JG and the LOOP (4), a row end 2 more;
// the string's next byte its whole pass from the LODSB (6).
TEST(EgaRleCombine, AndLiteralEntrysFirstPassStartsAtItsIncDi) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    const struct {
        uint16_t cx, dx;
        std::vector<uint64_t> want;  // the first blocks
    } cases[] = {{1, 2, {4, 1}}, {1, 1, {4, 2, 1}}, {2, 3, {4, 6, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + " left, " + std::to_string(c.dx) + " in the row");
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        select_surface(b, s);
        b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0, 0, 0});
        b.m.poke(BITMAP_SEG, BITMAP + 16, {0x0F, 0x00});
        and_frame(3, BITMAP + 16, uint16_t(s.stride() - 3), s.row(2), 1, BITMAP + 12, 0);
        g_and_entry = Rid::gfx_and_rle_literal_run_ega;
        g_cx = c.cx, g_dx = c.dx, g_si = BITMAP + 16, g_di = uint16_t(s.row(2) + 1), g_es = s.planes[0];
        g_ax = 0, g_bx = 0;
        EntryCharge charge;
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        std::vector<uint64_t> got = charge.charges();
        ASSERT_GE(got.size(), c.want.size());
        got.resize(c.want.size());
        EXPECT_EQ(got, c.want);
    }
}

// Entered inside the AND loop, each inner entry reports its own identity
// once, on entry, though the loop comes back to it: 43D8 at the second run,
// 43F8 at the string's bytes after the first and at the next string's, 446C
// at the second pass's test. The others it passes are reported each time.
TEST(EgaRleCombine, AndInnerEntriesReportThemselvesOnceOnEntry) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (Rid entry : {Rid::gfx_and_rle_bitmap_run_ega, Rid::gfx_and_rle_literal_run_ega}) {
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        paint_surface(b, s);
        select_surface(b, s);
        b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0, 0, 0});
        // The run's value (43D8) or the string's second byte (43F8), then a
        // run of two and a string of two.
        b.m.poke(BITMAP_SEG, BITMAP + 16, {0x0F, 0x02, 0x0F, 0xFE, 0xAA, 0x55, 0x00});
        and_frame(3, BITMAP + 16, uint16_t(s.stride() - 3), s.row(4), 1, BITMAP + 12, 0);
        g_and_entry = entry;
        const bool run = entry == Rid::gfx_and_rle_bitmap_run_ega;
        g_ax = 3, g_cx = run ? 0 : 2, g_dx = 3, g_si = BITMAP + 16, g_di = uint16_t(s.row(4)), g_es = s.planes[0], g_bx = 0;
        b.m.traces.clear();
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        const auto& t = b.m.traces;
        auto count = [&](Rid id) { return std::count(t.begin(), t.end(), Here<Ega>::id_of(id)); };
        EXPECT_EQ(count(Rid::gfx_and_rle_bitmap_run_ega), 1) << "the run of two";
        EXPECT_EQ(count(Rid::gfx_and_rle_literal_run_ega), run ? 2 : 1) << "the string of two";
    }
    {
        Bench b;
        b.paint_ground(0);
        b.reg(0x3CE, 3, 0x08);
        b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0x02, 0, 0});
        b.m.poke(BITMAP_SEG, BITMAP + 16, {0x02, 0x0F, 0x00, 0x01, 0x0F, 0x00});
        and_frame(3, BITMAP + 16, 37, 0, 2, BITMAP + 12, 0);
        g_and_entry = Rid::gfx_and_rle_bitmap_pass_test_ega;
        g_zf = 0, g_ax = 0x0102, g_bx = BITMAP + 12, g_si = BITMAP + 16, g_es = 0xA000, g_dx = 0x3C4, g_cx = 0, g_di = 0;
        b.m.traces.clear();
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        EXPECT_EQ(std::count(b.m.traces.begin(), b.m.traces.end(), Here<Ega>::id_of(Rid::gfx_and_rle_bitmap_pass_test_ega)), 1);
    }
}

// Every block's cycle count, the fixture's own record kept as well.
std::vector<uint64_t>* g_block_cycles = nullptr;
void (*g_fixture_hook)(uint16_t) = nullptr;
void note_block(uint16_t ip) {
    g_block_cycles->push_back(cpu_cycles);
    g_fixture_hook(ip);
}

// 43D8's three instructions (CL = AL, CH = 0, the byte's load) are its
// first block; in the codes loop of a walk without the row wrap (the
// bitmap as wide as the surface) a run's set-up and load of its byte are
// counted too, so that off the screen a one-byte run costs a one-byte
// literal string's cost less its NEG AL (5 and the load against 6).
TEST(EgaRleCombine, AndRunEntryAndARunsLoadCharge) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    {
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        select_surface(b, s);
        b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0, 0, 0});
        b.m.poke(BITMAP_SEG, BITMAP + 16, {0x0F, 0x00});
        and_frame(3, BITMAP + 16, uint16_t(s.stride() - 3), s.row(4), 1, BITMAP + 12, 0);
        g_and_entry = Rid::gfx_and_rle_bitmap_run_ega;
        g_ax = 3, g_dx = 2, g_si = BITMAP + 16, g_di = uint16_t(s.row(4) + 1), g_es = s.planes[0], g_cx = 0, g_bx = 0;
        std::vector<uint64_t> blocks;
        g_block_cycles = &blocks, g_fixture_hook = cpu_insn_hook, cpu_insn_hook = note_block;
        const bool returned = b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned;
        cpu_insn_hook = g_fixture_hook;
        ASSERT_TRUE(returned);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks[0] - g_at_entry, 3u);
    }
    uint64_t cost[2] = {};
    for (int literal = 0; literal < 2; literal++) {
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        select_surface(b, Surface{64, 24, {0x5000, 0, 0, 0}});
        const std::vector<uint8_t> stream = literal ? std::vector<uint8_t>{0xFF, 0x0F, 0x00} : std::vector<uint8_t>{0x01, 0x0F, 0x00};
        put_bitmap(b.m, Bitmap{8, 2, 0, 0, 0, 0, {0x01, 0x00, 0x00, 0x00}, {stream}});
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(b.m.call(Rid::gfx_and_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 2}).returned);
        cost[literal] = cpu_cycles - before;
    }
    EXPECT_EQ(cost[1] - cost[0], 1u) << "a one-byte literal string against a one-byte run";
}

// Every block's place and cycle count; where the walk passes 43D8, the
// number of blocks before it and the cycle count.
struct Mark {
    uint16_t ip;
    uint64_t cycles;
};
std::vector<Mark>* g_marks = nullptr;
std::vector<std::pair<size_t, uint64_t>>* g_run_passes = nullptr;
void (*g_mark_insn)(uint16_t) = nullptr;
void (*g_mark_trace)(uint32_t) = nullptr;
void mark_block(uint16_t ip) {
    g_marks->push_back({ip, cpu_cycles});
    g_mark_insn(ip);
}
void mark_trace(uint32_t id) {
    if (id == Here<Ega>::id_of(Rid::gfx_and_rle_bitmap_run_ega)) g_run_passes->push_back({g_marks->size(), cpu_cycles});
    g_mark_trace(id);
}

// The AND body's row-wrap walk off the screen passes 43D8 at each run and
// charges from there the three instructions the entry does, at 43D8: two
// runs in each of two planes, from each of the body's three entries.
TEST(EgaRleCombine, AndRowWrapWalkChargesTheRunEntrysInstructions) {
    for (Rid id : {Rid::gfx_and_rle_bitmap_at_ega, Rid::gfx_and_rle_bitmap_hotspot_ega, Rid::gfx_and_rle_bitmap_ega}) {
        SCOPED_TRACE(Here<Ega>::id_of(id));
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        select_surface(b, Surface{64, 24, {0x5000, 0x5100, 0, 0}});
        put_bitmap(b.m, Bitmap{4, 2, 0, 0, 0, 2, {0x03, 0x00, 0x00, 0x00}, {{0x02, 0x0F, 0x03, 0xF0, 0x00}}});
        std::vector<Mark> marks;
        std::vector<std::pair<size_t, uint64_t>> passes;
        g_marks = &marks, g_run_passes = &passes;
        g_mark_insn = cpu_insn_hook, g_mark_trace = cpu_trace_hook;
        cpu_insn_hook = mark_block, cpu_trace_hook = mark_trace;
        const CallResult r = id == Rid::gfx_and_rle_bitmap_ega
                                 ? b.m.call(id, {Far{BITMAP, BITMAP_SEG}})
                                 : b.m.call(id, {Far{BITMAP, BITMAP_SEG}, 0, 2});
        cpu_insn_hook = g_mark_insn, cpu_trace_hook = g_mark_trace;
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(passes.size(), 4u) << "two runs in each plane";
        for (const auto& [index, cycles] : passes) {
            ASSERT_LT(index, marks.size());
            EXPECT_EQ(marks[index].ip, 0x43D8);
            EXPECT_EQ(marks[index].cycles - cycles, 3u) << "CL = AL, CH = 0, the byte's load";
        }
    }
}

// Each run and string of the AND body's row-wrap walk off the screen costs
// every instruction it runs: the control byte's load, its test, the JZ on
// a 00h and the jump on the sign (4), a run's CL = AL, CH = 0 and load at 43D8 or a string's NEG AL, MOV CL,AL
// and MOV CH,0, the one byte (5 repeated, 6 literal), and the JMP back to
// the control byte. One more one-byte code in a pass, no row end.
TEST(EgaRleCombine, AndRowWrapWalkChargesEachCodesSetUpAndJumpBack) {
    struct Case {
        const char* what;
        uint8_t code;
        uint64_t cost;
    };
    const Case cases[] = {{"run", 0x01, 4 + 3 + 5 + 1}, {"literal string", 0xFF, 4 + 3 + 6 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t cost[2] = {};
        for (int more = 0; more < 2; more++) {
            std::vector<uint8_t> stream{c.code, 0x0F};
            if (more) stream.insert(stream.end(), {c.code, 0xF0});
            stream.push_back(0x00);
            ASSERT_NO_FATAL_FAILURE(and_rle_cost(false, 4, stream, cost[more]));
        }
        EXPECT_EQ(cost[1] - cost[0], c.cost);
    }
}

// Every body, on the screen and off it: two bytes as one run (or string)
// against the same two as two codes of one. The second code costs what
// its own stretch runs: the control byte's load, its test, the JZ on a
// 00h and the jump on the sign (4), a run's
// CL = AL, CH = 0 and load or a string's NEG AL, MOV CL,AL and MOV CH,0
// (3), and the JMP back to the control byte. No row end.
TEST(EgaRleCombine, EveryBodyChargesEachCodesSetUpAndJumpBack) {
    constexpr uint64_t CODE = 4 + 3 + 1;
    struct Case {
        Rid id;
        bool screen;
    };
    const Case cases[] = {{Rid::gfx_draw_rle_bitmap_at_ega, true}, {Rid::gfx_draw_rle_bitmap_at_ega, false},
                          {Rid::gfx_or_rle_bitmap_at_ega, true},   {Rid::gfx_or_rle_bitmap_at_ega, false},
                          {Rid::gfx_and_rle_bitmap_at_ega, true},  {Rid::gfx_and_rle_bitmap_at_ega, false}};
    for (const Case& c : cases)
        for (bool string : {false, true}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + (c.screen ? " screen" : " off screen") +
                         (string ? " string" : " run"));
            uint64_t cost[2] = {};
            for (int split = 0; split < 2; split++) {
                Bench b;
                put_pick_tables(b);
                put_combine_pick_tables(b);
                if (c.screen) b.paint_ground(0);
                else select_surface(b, Surface{64, 24, {0x5000, 0, 0, 0}});
                std::vector<uint8_t> stream;
                if (string) stream = split ? std::vector<uint8_t>{0xFF, 0x0F, 0xFF, 0xF0} : std::vector<uint8_t>{0xFE, 0x0F, 0xF0};
                else stream = split ? std::vector<uint8_t>{0x01, 0x0F, 0x01, 0x0F} : std::vector<uint8_t>{0x02, 0x0F};
                stream.push_back(0x00);
                put_bitmap(b.m, Bitmap{4, 2, 0, 0, 0, 0, {0x01, 0x00, 0x00, 0x00}, {stream}});
                const uint64_t before = cpu_cycles;
                ASSERT_TRUE(b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}, 0, 2}).returned);
                cost[split] = cpu_cycles - before;
            }
            EXPECT_EQ(cost[1] - cost[0], CODE);
        }
}

// 446C goes on in the row-wrap screen path whatever [BP-12] holds: with a
// skip of 0 the row counter still counts the pass's bytes down from the
// width (DX at each poll: the run's back edge, the codes loop's, the jump
// back to the exit).
// 446C on the screen, one pass of a run of two 0Fh into plane 0 with the
// given skip; ZF and AH as the test before it leaves them.
void pass_test_entry(Bench& b, uint16_t skip, uint8_t zf) {
    b.paint_ground(0);
    b.reg(0x3CE, 3, 0x08);
    b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0, 0, 0});
    b.m.poke(BITMAP_SEG, BITMAP + 16, {0x02, 0x0F, 0x00});
    and_frame(3, BITMAP + 16, skip, 0, 1, BITMAP + 12, 0);
    g_and_entry = Rid::gfx_and_rle_bitmap_pass_test_ega;
    g_zf = zf, g_ax = zf ? 0x0002 : 0x0102, g_bx = BITMAP + 12, g_si = BITMAP + 16, g_es = 0xA000, g_dx = 0x3C4;
    g_cx = 0, g_di = 0;
}

TEST(EgaRleCombine, AndPassTestGoesOnInTheRowWrapPath) {
    Bench b;
    pass_test_entry(b, 0, 0);
    std::vector<uint16_t> dx;
    {
        PollTrail trail(b.m.traces);
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        for (const auto& p : trail.polls) dx.push_back(p.regs.DX);
    }
    EXPECT_EQ(dx, (std::vector<uint16_t>{2, 1, 1}));
}

// 446C's first pass charges the instructions from the test on: the JZ,
// and where the mask has planes the OUT and the loads of DX and DI; not
// the pass head before it, whose loads and AND came in done.
TEST(EgaRleCombine, AndPassTestChargesFromItsTestOn) {
    for (uint8_t zf : {1, 0}) {
        SCOPED_TRACE(int(zf));
        Bench b;
        pass_test_entry(b, 37, zf);
        EntryCharge charge;
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0], 1u) << "the JZ";
        if (!zf) {
            EXPECT_EQ(got[1], 3u) << "OUT, DX, DI";
        }
        g_zf = 0;
    }
}

// The row-wrap screen path charges each instruction its description lists:
// from its start 4457 (three loads), each pass's head before the JZ (the
// loads of DX and AL, the mask's load and AND, 4462-446B) 4, the JZ 1 at
// the pass test 446C, then where the mask has planes the OUT and the loads
// of DX and DI 3, the codes, and BX + 1, [BP-16] - 1 and the jump back 3;
// the jump to the exit 1 more where the fourth pass ends it. A zero mask
// ends it at its JZ. The start, the JZ and the exit (442E: the function
// select's three) are named places, and the pass's head stands at 4462,
// past the start's 11 bytes; the blocks after the JZ stand at the entry,
// 4244. The walk without the row wrap, for a bitmap as wide as the row,
// from its start 4406 (four loads, with DX): AL, the mask and the JZ 4 at
// 4414; the OUT and DI 2 at 441D; the codes, their control byte at 4421
// (its JL at 4426), the run's own blocks at the entry; the next pass 3 at
// 4428: the 81 bytes up to 4457 put them there.
TEST(EgaRleCombine, AndRowWrapScreenPassesChargeEachInstruction) {
    const struct {
        const char* what;
        Bitmap bm;
        uint16_t start;
        const char* want;  // each block from the start on, "place:charge"
    } cases[] = {
        {"a zero third mask", {4, 2, 0, 0, 0, 0, {0x01, 0x02, 0x00, 0x00}, {{0x01, 0x0F, 0x00}, {0x01, 0xF0, 0x00}}},
         0x4457,
         "4457:3 4462:4 446C:1 4244:3 4244:3 4244:1 4244:3 4244:5 4244:1 4244:3 4244:3 4462:4 446C:1 4244:3 4244:3 "
         "4244:1 4244:3 4244:5 4244:1 4244:3 4244:3 4462:4 446C:1 442E:3 4244:6"},
        {"four passes",
         {4, 2, 0, 0, 0, 0, {0x01, 0x02, 0x04, 0x08}, {{0x01, 0x0F, 0x00}, {0x00}, {0x01, 0x33, 0x00}, {0x00}}},
         0x4457,
         "4457:3 4462:4 446C:1 4244:3 4244:3 4244:1 4244:3 4244:5 4244:1 4244:3 4244:3 4462:4 446C:1 4244:3 4244:3 "
         "4244:3 4462:4 446C:1 4244:3 4244:3 4244:1 4244:3 4244:5 4244:1 4244:3 4244:3 4462:4 446C:1 4244:3 4244:3 "
         "4244:3 4244:1 442E:3 4244:6"},
        {"without the row wrap",
         {40, 2, 0, 0, 0, 0, {0x01, 0x02, 0x00, 0x00}, {{0x01, 0x0F, 0x00}, {0x01, 0xF0, 0x00}}},
         0x4406,
         "4406:4 4414:4 441D:2 4421:3 4244:3 4244:3 4244:1 4421:3 4426:1 4428:3 4414:4 441D:2 4421:3 4244:3 4244:3 "
         "4244:1 4421:3 4426:1 4428:3 4414:4 442E:3 4244:6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        put_bitmap(b.m, c.bm);
        std::string got;
        {
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(Rid::gfx_and_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 2}).returned);
            const std::vector<uint16_t> at = charge.offsets();
            const std::vector<uint64_t> charges = charge.charges();
            const size_t from = size_t(std::find(at.begin(), at.end(), c.start) - at.begin());
            char item[16];
            for (size_t i = from; i < at.size(); i++) {
                std::snprintf(item, sizeof item, "%s%04X:%u", got.empty() ? "" : " ", unsigned(at[i]), unsigned(charges[i]));
                got += item;
            }
        }
        EXPECT_EQ(got, c.want);
    }
    for (const auto& [entry, loads] : {std::pair<Rid, uint64_t>{Rid::gfx_and_rle_bitmap_screen_rows_ega, 3},
                                       std::pair<Rid, uint64_t>{Rid::gfx_and_rle_bitmap_screen_ega, 4}}) {
        SCOPED_TRACE(Ega::addr[size_t(entry)].name);
        Bench b;
        b.paint_ground(0);
        b.reg(0x3CE, 3, 0x08);
        put_bitmap(b.m, Bitmap{4, 2, 0, 0, 0, 0, {0x01, 0x00, 0x00, 0x00}, {{0x01, 0x0F, 0x00}}});
        and_frame(4, BITMAP + 16, 36, 2 * 40, 4, BITMAP + 12, 0);
        g_and_entry = entry;
        g_ax = g_bx = g_cx = g_dx = g_si = g_di = 0, g_es = 0;
        EntryCharge charge;
        ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        ASSERT_FALSE(charge.offsets().empty());
        EXPECT_EQ(charge.offsets()[0], Ega::addr[size_t(entry)].off);
        EXPECT_EQ(charge.cycles(), loads);
    }
}

// The AND body leaves where its description has its exits: on the screen
// at 442E, the function select's block there and the pops after its OUT
// at the entry, with the row wrap or without; off the screen at 43D1.
TEST(EgaRleCombine, AndBodyLeavesAtItsExits) {
    const struct {
        bool screen;
        uint16_t w;
        std::vector<uint16_t> tail;
    } cases[] = {{true, 4, {0x442E, 0x4244}}, {true, 40, {0x442E, 0x4244}}, {false, 4, {0x43D1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen ? "screen, " : "planes, ") + std::to_string(c.w));
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        if (!c.screen) select_surface(b, FOUR);
        put_bitmap(b.m, Bitmap{c.w, 2, 0, 0, 0, 0, {0x01, 0x00, 0x00, 0x00}, {{0x01, 0x0F, 0x00}}});
        std::vector<uint16_t> at;
        {
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(Rid::gfx_and_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 2}).returned);
            at = charge.offsets();
        }
        ASSERT_GT(at.size(), c.tail.size());
        EXPECT_EQ(std::vector<uint16_t>(at.end() - long(c.tail.size()), at.end()), c.tail);
        EXPECT_NE(at[at.size() - c.tail.size() - 1], c.tail[0]) << "no other block there";
    }
}

// 43D8 and 43F8 lie in the row-wrap walk off the screen: with a skip of 0
// the row counter still counts down from DX and wraps to the width, and
// the end of the run or string the entry finishes jumps back to the
// control byte, a poll. DX at each poll: the byte loop's back edges, that
// jump, the codes loop's, and the jump back to the plane test.
TEST(EgaRleCombine, AndRunAndLiteralEntriesGoOnInTheRowWrapPath) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    const struct {
        Rid entry;
        uint16_t ax, cx;
        std::vector<uint8_t> stream;  // from SI: the run's value or the string's rest, then the codes
        std::vector<uint16_t> dx;
    } cases[] = {
        {Rid::gfx_and_rle_bitmap_run_ega, 2, 0, {0x0F, 0x01, 0x0F, 0x00}, {2, 1, 3, 3}},
        {Rid::gfx_and_rle_literal_run_ega, 0, 2, {0xAA, 0x00}, {2, 1, 1}},
    };
    for (const auto& c : cases) {
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        paint_surface(b, s);
        select_surface(b, s);
        b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0, 0, 0});
        for (size_t i = 0; i < c.stream.size(); i++) b.m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {c.stream[i]});
        and_frame(3, BITMAP + 16, 0, s.row(4), 1, BITMAP + 12, 0);
        g_and_entry = c.entry;
        g_ax = c.ax, g_cx = c.cx, g_dx = 3, g_si = BITMAP + 16, g_di = s.row(4), g_es = s.planes[0], g_bx = 0;
        std::vector<uint16_t> dx;
        {
            PollTrail trail(b.m.traces);
            ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
            for (const auto& p : trail.polls) dx.push_back(p.regs.DX);
        }
        EXPECT_EQ(dx, c.dx) << (c.entry == Rid::gfx_and_rle_bitmap_run_ega ? "43D8" : "43F8");
    }
}

// 4457 and 4406, the screen paths' starts, draw what the whole routine
// draws when it gets there.
TEST(EgaRleCombine, AndScreenPathEntriesDrawTheWholePasses) {
    for (bool as_wide : {false, true}) {
        Bitmap mask = TWO_PASSES;
        mask.w = as_wide ? 40 : 3;
        mask.pass_bytes[1] = 0x0C;  // no box: the entries come after it
        Picture whole_picture;
        {
            Bench whole;
            put_pick_tables_at(whole, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
            whole.paint_ground(0);
            put_bitmap(whole.m, mask);
            ASSERT_TRUE(whole.m.call(Rid::gfx_and_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 7}).returned);
            whole_picture = whole.frame(0);
        }
        Bench part;
        put_pick_tables_at(part, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        part.paint_ground(0);
        put_bitmap(part.m, mask);
        part.reg(0x3CE, 3, 0x08);
        and_frame(mask.w, BITMAP + 16, uint16_t(40 - mask.w), 7 * 40, 4, BITMAP + 12, 0);
        g_and_entry = as_wide ? Rid::gfx_and_rle_bitmap_screen_ega : Rid::gfx_and_rle_bitmap_screen_rows_ega;
        g_ax = g_bx = g_cx = g_dx = g_si = g_di = 0, g_es = 0;
        ASSERT_TRUE(part.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
        EXPECT_EQ(difference(part.frame(0), whole_picture), "") << as_wide;
        EXPECT_EQ(part.ref->gc[3], 0);
    }
}

// 4406 starts the walk without the row wrap whatever the frame's skip and
// row width say: the codes run on along the screen, DX keeping the
// sequencer's port; 4457 on the same frame wraps after every three bytes.
TEST(EgaRleCombine, AndScreenEntryWithoutRowWrapIgnoresTheSkip) {
    Bitmap mask = TWO_PASSES;
    mask.pass_bytes[1] = 0x0C;
    auto whole = [&](uint16_t w) {
        Bitmap bm = mask;
        bm.w = w;
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        b.paint_ground(0);
        put_bitmap(b.m, bm);
        EXPECT_TRUE(b.m.call(Rid::gfx_and_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 7}).returned);
        return b.frame(0);
    };
    const Picture running_on = whole(40), wrapped = whole(3);
    ASSERT_NE(difference(running_on, wrapped), "");
    for (Rid entry : {Rid::gfx_and_rle_bitmap_screen_ega, Rid::gfx_and_rle_bitmap_screen_rows_ega}) {
        Bench b;
        put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
        b.paint_ground(0);
        put_bitmap(b.m, mask);
        b.reg(0x3CE, 3, 0x08);
        and_frame(3, BITMAP + 16, 37, 7 * 40, 4, BITMAP + 12, 0);
        g_and_entry = entry;
        g_ax = g_bx = g_cx = g_si = g_di = 0, g_es = 0, g_dx = 3;
        std::vector<uint16_t> dx;
        {
            PollTrail trail(b.m.traces);
            ASSERT_TRUE(b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned);
            for (const auto& p : trail.polls) dx.push_back(p.regs.DX);
        }
        const bool rows = entry == Rid::gfx_and_rle_bitmap_screen_rows_ega;
        EXPECT_EQ(difference(b.frame(0), rows ? wrapped : running_on), "") << (rows ? "4457" : "4406");
        if (!rows) {
            ASSERT_FALSE(dx.empty());
            for (uint16_t v : dx) EXPECT_EQ(v, 0x3C4) << "4406's polls";
        }
    }
}

TEST(EgaRleCombine, AndEntriesInsideInstructionsAreTheUntranslatedStop) {
    for (Rid id : {Rid::gfx_and_rle_bitmap_mid_hotspot_ega, Rid::gfx_and_rle_bitmap_mid_at_ega}) {
        Bench b;
        EXPECT_TRUE(b.m.call(id, {Far{BITMAP, BITMAP_SEG}, 0, 0}).stopped);
    }
}

// The pick tables of the plain, OR and AND drawers.
void put_all_pick_tables(Bench& b) {
    put_pick_tables(b);
    for (int m = 1; m < 16; m++) {
        int p = 0;
        while (!((m >> p) & 1)) p++;
        for (uint16_t t : {Ega::cs::gfx_or_rle_plane_word, Ega::cs::gfx_and_rle_plane_word})
            b.m.poke(b.cs, uint16_t(t + m), {uint8_t(2 * p)});
        for (uint16_t t : {Ega::cs::gfx_or_rle_planes_left, Ega::cs::gfx_and_rle_planes_left})
            b.m.poke(b.cs, uint16_t(t + m), {uint8_t(~(1 << p))});
    }
}

// The bitmap's block in the memory manager's table (the test's own place),
// and where the host was told the damaged bytes lie.
constexpr uint16_t BLOCKS = 0x7E40, BITMAP_BLOCK = BLOCKS + 18;
void put_bitmap_block(M& m) {
    m.set_ds_word(Ega::ds::mem_table_first, BLOCKS);
    m.set_ds_word(Ega::ds::mem_table_last, uint16_t(BLOCKS + 36));
    m.set_ds_word(uint16_t(BITMAP_BLOCK + 12), 0x100);  // paragraphs
    m.set_ds_word(uint16_t(BITMAP_BLOCK + 14), BITMAP_SEG);
    m.set_ds_word(uint16_t(BITMAP_BLOCK + 16), 1);  // in use
}
uint32_t g_damaged_at;
void note_damaged_at(uint32_t at) { g_damaged_at = at; }

// An absent plane's run: the drawer or inner entry, on the surface without
// plane 2, the interrupt vectors marked; what came of it.
struct AbsentRun {
    bool returned;
    size_t stops;
    uint16_t stop_message, stop_name;
    uint32_t damaged_at;
    bool vectors_kept;
    Picture drawn, ground;
};
enum class Way { AT, CLIPPED, INNER };
AbsentRun run_absent(Rid id, Way way, const Bitmap& bm) {
    Bench b;
    put_all_pick_tables(b);
    paint_surface(b, NO_PLANE_2);
    select_surface(b, NO_PLANE_2);
    put_bitmap_block(b.m);
    std::vector<uint8_t> vectors(0x400);
    for (uint16_t k = 0; k < 0x400; k++) b.m.poke(0, k, {vectors[k] = uint8_t(k * 7 + 3)});
    put_bitmap(b.m, bm);
    Fake& fatal = b.m.fake(Rid::sys_fatal_error);
    g_damaged_at = 0;
    cpu_damaged_hook = note_damaged_at;
    bool returned = false;
    if (way == Way::CLIPPED) {
        EXPECT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {0, 64, 2, 20}).returned);
        returned = b.m.call(id, {Far{BITMAP, BITMAP_SEG}}).returned;
    } else if (way == Way::AT) {
        returned = b.m.call(id, {Far{BITMAP, BITMAP_SEG}, 8, 3}).returned;
    } else {
        returned = b.m.run(run_and_entry, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}}).returned;
    }
    cpu_damaged_hook = nullptr;
    bool kept = true;
    for (uint16_t k = 0; k < 0x400; k++) kept = kept && b.m.byte(0, k) == vectors[k];
    return {returned,
            fatal.count(),
            fatal.count() ? fatal.arg(0, 0) : uint16_t(0),
            fatal.count() ? fatal.arg(0, 1) : uint16_t(0),
            g_damaged_at,
            kept,
            surface_picture(b, NO_PLANE_2),
            surface_ground(NO_PLANE_2)};
}

Bitmap stream_only(std::vector<uint8_t> stream) { return Bitmap{0, 0, 0, 0, 0, 0, {0, 0, 0, 0}, {std::move(stream)}}; }

// The inner entries on a frame with ES = 0 (plane 2's segment), the first
// pass naming plane 2 alone: 43D8 with a run of 3 to go, 43F8 with `cx`
// bytes of the string left, the byte just combined among them.
Bitmap inner_frame(Rid entry, uint16_t cx, std::vector<uint8_t> stream) {
    Bitmap bm{3, 4, 0, 0, 0, 0, {0x04, 0, 0, 0}, {std::move(stream)}};
    and_frame(3, BITMAP + 16, uint16_t(NO_PLANE_2.stride() - 3), NO_PLANE_2.row(2), 1, BITMAP + 12, 0);
    g_and_entry = entry;
    g_ax = 3, g_bx = 0, g_cx = cx, g_dx = 3, g_si = BITMAP + 16, g_di = NO_PLANE_2.row(2), g_es = 0;
    return bm;
}

// A pass naming a plane the surface lacks (segment 0) whose walk would
// write: the DOS code writes into segment 0, the interrupt vectors, outside
// every block. It is the stop for a damaged file naming the bitmap's block,
// before the plane's first byte, in the plain, OR, AND and clipped drawers
// and the AND loop's inner entries; the vectors stay as they were. In the
// clipped drawer a walk writes once its bytes pass the top cut (here 2 rows
// of 2 bytes): one byte past it is enough.
TEST(EgaRleAbsentPlane, AWalkThatWouldWriteThereIsTheDamagedFileStop) {
    Bitmap two = TWO_PASSES;
    two.pass_bytes[1] = uint8_t((two.pass_bytes[1] & 0xF0) | 0x0C);  // planes 2 and 3
    const Bitmap past_the_cut{2, 4, 0, 0, 0, 0, {0x04, 0x01, 0, 0}, {{0x05, 0xAA, 0x00}, {0x08, 0x55, 0x00}}};
    struct Case {
        const char* name;
        Rid id;
        Way way;
        Bitmap bm;  // an inner entry's: its stream only
        uint16_t cx;
    };
    const Case cases[] = {
        {"store", Rid::gfx_draw_rle_bitmap_at_ega, Way::AT, two, 0},
        {"or", Rid::gfx_or_rle_bitmap_at_ega, Way::AT, two, 0},
        {"and", Rid::gfx_and_rle_bitmap_at_ega, Way::AT, two, 0},
        {"clipped", Rid::gfx_draw_rle_bitmap_clipped_ega, Way::CLIPPED, past_the_cut, 0},
        {"43D8, a run", Rid::gfx_and_rle_bitmap_run_ega, Way::INNER, stream_only({0x0F, 0x00}), 0},
        {"43F8, a string's second byte", Rid::gfx_and_rle_literal_run_ega, Way::INNER,
         stream_only({0x0F, 0x00}), 2},
        {"43F8, the string ended, a code after it", Rid::gfx_and_rle_literal_run_ega, Way::INNER,
         stream_only({0x01, 0x0F, 0x00}), 1},
    };
    for (const Case& c : cases) {
        const Bitmap bm = c.way == Way::INNER ? inner_frame(c.id, c.cx, c.bm.streams[0]) : c.bm;
        const AbsentRun r = run_absent(c.id, c.way, bm);
        EXPECT_TRUE(r.returned) << c.name;
        EXPECT_EQ(r.stops, 1u) << c.name;
        EXPECT_EQ(r.stop_message, Ega::ds::msg_packed_failed) << c.name;
        EXPECT_EQ(r.stop_name, BITMAP_BLOCK) << c.name;
        EXPECT_GE(r.damaged_at, uint32_t(BITMAP_SEG) << 4) << c.name;
        EXPECT_LT(r.damaged_at, (uint32_t(BITMAP_SEG) << 4) + 0x1000) << c.name;
        EXPECT_TRUE(r.vectors_kept) << c.name << ": the vector table changed";
    }
}

// A pass naming the absent plane whose walk writes nothing there goes on as
// the DOS code does: a stream of 00h alone, a clipped pass whose bytes all
// lie in the top cut, 43F8 at a string's last byte with the pass's 00h next.
// The plane after it is drawn.
TEST(EgaRleAbsentPlane, AWalkThatWritesNothingThereGoesOn) {
    const Bitmap empty{2, 4, 0, 0, 0, 0, {0x04, 0x01, 0, 0}, {{0x00}, {0x08, 0x55, 0x00}}};
    const Bitmap in_the_cut{2, 4, 0, 0, 0, 0, {0x04, 0x01, 0, 0}, {{0x04, 0xAA, 0x00}, {0x08, 0x55, 0x00}}};
    struct Case {
        const char* name;
        Rid id;
        Way way;
        Bitmap bm;
        int row;  // plane 0's first drawn row, -1: none drawn
    };
    auto plane0 = [](const Picture& p, int x, int y) {
        uint8_t v = 0;
        for (int k = 0; k < 8; k++) v = uint8_t(v << 1 | (p.at(x + k, y) & 1));
        return v;
    };
    const Case cases[] = {
        {"store", Rid::gfx_draw_rle_bitmap_at_ega, Way::AT, empty, 3},
        {"or", Rid::gfx_or_rle_bitmap_at_ega, Way::AT, empty, 3},
        {"and", Rid::gfx_and_rle_bitmap_at_ega, Way::AT, empty, 3},
        {"clipped, an empty pass", Rid::gfx_draw_rle_bitmap_clipped_ega, Way::CLIPPED, empty, 2},
        {"clipped, in the top cut", Rid::gfx_draw_rle_bitmap_clipped_ega, Way::CLIPPED, in_the_cut, 2},
        {"43F8", Rid::gfx_and_rle_literal_run_ega, Way::INNER, Bitmap{}, -1},
    };
    for (const Case& c : cases) {
        const Bitmap bm = c.way == Way::INNER ? inner_frame(c.id, 1, {0x00}) : c.bm;
        const AbsentRun r = run_absent(c.id, c.way, bm);
        EXPECT_TRUE(r.returned) << c.name;
        EXPECT_EQ(r.stops, 0u) << c.name;
        EXPECT_TRUE(r.vectors_kept) << c.name;
        if (c.row < 0) continue;
        const int x = c.way == Way::AT ? 8 : 0;
        const uint8_t g = plane0(r.ground, x, c.row);
        const uint8_t want = c.id == Rid::gfx_or_rle_bitmap_at_ega    ? uint8_t(g | 0x55)
                             : c.id == Rid::gfx_and_rle_bitmap_at_ega ? uint8_t(g & 0x55)
                                                                      : uint8_t(0x55);
        EXPECT_EQ(plane0(r.drawn, x, c.row), want) << c.name << ": the plane after the absent one";
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The clipped drawer at each edge of its window (byte columns 2 to 9, rows
// 10 to 39): ending on its last column or row and one past it, starting on
// it and one beyond, from a byte boundary and three pixels into the byte, on
// the shown page painted with the ground and with its complement.
TEST(EgaRleClipped, AtEachEdgeOfTheWindow) {
    const Window win{2, 10, 10, 40};
    Bitmap bm = clipped_bitmap();
    for (const clip_edges::Place& p : clip_edges::places({win.cmin, win.cmax, win.ymin, win.ymax}, bm.w, bm.h))
        for (int shift : {0, 3})
            for (bool inverted : {false, true}) {
                Bench b;
                put_pick_tables(b);
                Picture want = ground_picture();
                if (inverted)
                    for (uint8_t& c : want.c) c = uint8_t(15 - c);
                b.paint(0, want);
                ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {16, 80, 10, 40}).returned);
                bm.x = int16_t(8 * p.x + shift), bm.y = p.y;
                put_bitmap(b.m, bm);
                ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned) << p.what;
                render_clipped(want, bm, bm.x, bm.y, win, true);
                const std::string what = p.what + " x " + std::to_string(bm.x) + (inverted ? " (inverted ground)" : "");
                EXPECT_EQ(difference(b.frame(0), want), "") << what << " (frame builder)";
                EXPECT_EQ(difference(b.ref_picture(0), want), "") << what << " (test card)";
            }
}

// The rows cut off above the window are skipped as the low word of rows x
// width: 32778 rows of FFFFh bytes skip 32758 decoded bytes, so the bytes
// after them land at the window's top row, from the bitmap's byte column.
TEST(EgaRleClipped, TheTopCutKeepsTheProductsLowWord) {
    Bitmap bm{0xFFFF, 65000, 0, 0, 16, -32768, {0x0F, 0x00, 0x00, 0x00}, {{}}};
    auto& s = bm.streams[0];
    for (int k = 0; k < 257; k++) s.insert(s.end(), {0x7F, 0x00});  // 257 x 127 bytes
    s.insert(s.end(), {0x77, 0x00, 0xFE, 0xFF, 0x81, 0x00});          // 119 more, then FFh 81h
    Bench b;
    put_pick_tables(b);
    b.paint_ground(0);
    ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {16, 80, 10, 40}).returned);
    put_bitmap(b.m, bm);
    b.m.budget = 20'000'000;
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
    Picture want = ground_picture();
    for (int x = 16; x < 32; x++) want.at(x, 10) = (x < 24 || x == 24 || x == 31) ? 15 : 0;
    b.expect_page(0, want, "rle_clipped_top_cut");
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The body's box and frame as their steps list them: the box's arguments
// pushed last first, so the colour (byte +0Dh, the OR body's word +0Ch)
// read after the request's test, then the height, then the width; then the
// frame's height (+2) for [bp-8] before its width (+0) for [bp-6].
TEST(EgaRleBitmap, TheBoxAndTheFrameReadTheHeaderInTheirOrder) {
    constexpr uint16_t WATCHED = 0xA000;
    const Surface s{256, 40, {0x5000, 0x5100, 0x5200, 0x5300}};
    struct Case {
        Rid id;
        bool header, or_body;
    };
    const Case cases[] = {
        {Rid::gfx_draw_rle_bitmap_at_ega, false, false},   {Rid::gfx_draw_rle_bitmap_hotspot_ega, false, false},
        {Rid::gfx_draw_rle_bitmap_ega, true, false},       {Rid::gfx_and_rle_bitmap_at_ega, false, false},
        {Rid::gfx_and_rle_bitmap_hotspot_ega, false, false}, {Rid::gfx_and_rle_bitmap_ega, true, false},
        {Rid::gfx_or_rle_bitmap_at_ega, false, true},      {Rid::gfx_or_rle_bitmap_hotspot_ega, false, true},
        {Rid::gfx_or_rle_bitmap_ega, true, true},
    };
    for (const Case& c : cases)
        for (bool box : {false, true}) {
            Bench b;
            put_pick_tables(b);
            put_combine_pick_tables(b);
            paint_surface(b, s);
            select_surface(b, s);
            put_bitmap(b.m, box ? TWO_PASSES : SKIPPED_PASS);
            std::memcpy(cpu_memory + cpu_linear(WATCHED, BITMAP), cpu_memory + cpu_linear(BITMAP_SEG, BITMAP), 64);
            std::vector<int> fields;
            {
                PlanarReads watch;
                const CallResult r = c.header ? b.m.call(c.id, {Far{BITMAP, WATCHED}})
                                              : b.m.call(c.id, {Far{BITMAP, WATCHED}, int16_t(8), int16_t(4)});
                ASSERT_TRUE(r.returned);
                for (uint16_t off : watch.offsets) {
                    const int f = off - BITMAP;
                    if (f == 0 || f == 2 || f == 12 || f == 13) fields.push_back(f);
                }
            }
            std::vector<int> want{12, 13};
            if (box) {
                if (c.or_body) want.push_back(12);
                for (int f : {13, 2, 0}) want.push_back(f);
            }
            want.push_back(2);
            want.push_back(0);
            ASSERT_GE(fields.size(), want.size());
            EXPECT_EQ(std::vector<int>(fields.begin(), fields.begin() + long(want.size())), want)
                << int(c.id) << (box ? " with the box" : "");
        }
}

// The frame word [bp-8]: every body keeps the height there, the AND body
// too (the OR body's code), over whatever the stack held.
TEST(EgaRleBitmap, EveryBodyKeepsTheHeightInTheFrame) {
    const Surface s{256, 40, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (Rid id : {Rid::gfx_draw_rle_bitmap_at_ega, Rid::gfx_or_rle_bitmap_at_ega, Rid::gfx_and_rle_bitmap_at_ega}) {
        uint16_t at = 0, seg = 0;  // [bp-8]: the return's SP less the far return's 4, BP's 2 and 8
        for (int k = 0; k < 2; k++) {
            Bench b;
            put_pick_tables(b);
            put_combine_pick_tables(b);
            paint_surface(b, s);
            select_surface(b, s);
            put_bitmap(b.m, SKIPPED_PASS);
            if (k == 1) b.m.poke_word(seg, at, 0xBEEF);
            const CallResult r = b.m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(4)});
            ASSERT_TRUE(r.returned);
            if (k == 0) {
                at = uint16_t(r.regs.SP - 4 - 2 - 8), seg = r.regs.SS;
                continue;
            }
            ASSERT_EQ(r.regs.SS, seg);
            EXPECT_EQ(b.m.word(seg, at), SKIPPED_PASS.h) << Ega::addr[size_t(id)].name;
        }
    }
}

// Off the screen each plane of a pass costs its step: the mask's load, its
// AND with 0Fh and the JZ, then SI, the planes-left look-up and its AND,
// the plane word's look-up, ES and DI (nine), and the pass's codes again,
// here its 00h alone (LODSB, the test, the JZ). Two planes against one, in
// every body.
TEST(EgaRleBitmap, EachPlaneOffTheScreenChargesItsStep) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (Rid id : {Rid::gfx_draw_rle_bitmap_at_ega, Rid::gfx_or_rle_bitmap_at_ega, Rid::gfx_and_rle_bitmap_at_ega}) {
        SCOPED_TRACE(Ega::addr[size_t(id)].name);
        uint64_t cost[2] = {};
        for (int k = 0; k < 2; k++) {
            Bench b;
            put_pick_tables(b);
            put_combine_pick_tables(b);
            select_surface(b, s);
            put_bitmap(b.m, Bitmap{2, 1, 0, 0, 0, 0, {uint8_t(k ? 0x03 : 0x01), 0x00, 0x00, 0x00}, {{0x00}}});
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(b.m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(4)}).returned);
            cost[k] = cpu_cycles - before;
        }
        EXPECT_EQ(cost[1] - cost[0], 9u + 3u);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The clipped drawer's set-up in its steps' order: the box request's word
// tested first; the box's arguments pushed last first (the colour from word
// +0Ch, the height, 8 x the width); then the width for [bp-6] and the
// height for the vertical cut.
TEST(EgaRleClipped, TheSetUpReadsTheHeaderInItsStepsOrder) {
    constexpr uint16_t WATCHED = 0xA000;
    const Surface s{256, 40, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (Rid id : {Rid::gfx_draw_rle_bitmap_clipped_ega, Rid::gfx_draw_rle_bitmap_clipped_anchored_ega,
                   Rid::gfx_draw_rle_bitmap_clipped_alt_ega})
        for (bool box : {false, true}) {
            Bench b;
            put_pick_tables(b);
            paint_surface(b, s);
            select_surface(b, s);
            put_bitmap(b.m, box ? TWO_PASSES : SKIPPED_PASS);
            std::memcpy(cpu_memory + cpu_linear(WATCHED, BITMAP), cpu_memory + cpu_linear(BITMAP_SEG, BITMAP), 64);
            std::vector<int> fields;
            {
                PlanarReads watch;
                const CallResult r = id == Rid::gfx_draw_rle_bitmap_clipped_ega
                                         ? b.m.call(id, {Far{BITMAP, WATCHED}})
                                         : b.m.call(id, {Far{BITMAP, WATCHED}, int16_t(8), int16_t(4)});
                ASSERT_TRUE(r.returned);
                for (uint16_t off : watch.offsets) {
                    const int f = off - BITMAP;
                    if (f == 0 || f == 2 || f == 12 || f == 13) fields.push_back(f);
                }
            }
            std::vector<int> want{12, 13};
            if (box)
                for (int f : {12, 13, 2, 0}) want.push_back(f);
            for (int f : {0, 2}) want.push_back(f);
            ASSERT_GE(fields.size(), want.size());
            EXPECT_EQ(std::vector<int>(fields.begin(), fields.begin() + long(want.size())), want)
                << int(id) << (box ? " with the box" : "");
        }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each entry's own block is charged and reported at the entry before its
// frame is pushed: SP is still the caller's, the return address on top of
// the arguments.
uint16_t g_first_sp;
bool g_first_seen;
TEST(EgaRleBitmap, TheEntryBlockComesBeforeTheFrame) {
    const Rid ids[] = {Rid::gfx_draw_rle_bitmap_hotspot_ega, Rid::gfx_draw_rle_bitmap_at_ega,
                       Rid::gfx_draw_rle_bitmap_ega,         Rid::gfx_or_rle_bitmap_hotspot_ega,
                       Rid::gfx_or_rle_bitmap_at_ega,         Rid::gfx_or_rle_bitmap_ega,
                       Rid::gfx_and_rle_bitmap_hotspot_ega,   Rid::gfx_and_rle_bitmap_at_ega,
                       Rid::gfx_and_rle_bitmap_ega,           Rid::gfx_draw_rle_bitmap_clipped_ega,
                       Rid::gfx_draw_rle_bitmap_clipped_anchored_ega, Rid::gfx_draw_rle_bitmap_clipped_alt_ega};
    for (Rid id : ids) {
        const bool header = id == Rid::gfx_draw_rle_bitmap_ega || id == Rid::gfx_or_rle_bitmap_ega ||
                            id == Rid::gfx_and_rle_bitmap_ega || id == Rid::gfx_draw_rle_bitmap_clipped_ega;
        Bench b;
        put_pick_tables(b);
        put_bitmap(b.m, SKIPPED_PASS);
        auto* const before = cpu_insn_hook;
        g_first_seen = false;
        cpu_insn_hook = [](uint16_t) {
            if (!g_first_seen) g_first_seen = true, g_first_sp = cpu_regs.SP;
        };
        const CallResult r = header ? b.m.call(id, {Far{BITMAP, BITMAP_SEG}})
                                    : b.m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(4)});
        cpu_insn_hook = before;
        ASSERT_TRUE(r.returned);
        ASSERT_TRUE(g_first_seen);
        EXPECT_EQ(g_first_sp, uint16_t(M::STACK_TOP - (header ? 4 : 8) - 4)) << Ega::addr[size_t(id)].name;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The cycles of `id` drawing at 0,2 a bitmap two rows high, `w` bytes a
// row, with the pass bytes and streams given: on the screen, or on a
// surface of its own holding plane 0.
uint64_t rle_cost(Rid id, bool screen, uint16_t w, const uint8_t (&pass_bytes)[4],
                  const std::vector<std::vector<uint8_t>>& streams) {
    Bench b;
    put_pick_tables(b);
    put_combine_pick_tables(b);
    if (!screen) select_surface(b, Surface{64, 24, {0x5000, 0, 0, 0}});
    Bitmap bm{w, 2, 0, 0, 0, 0, {}, streams};
    std::copy(std::begin(pass_bytes), std::end(pass_bytes), bm.pass_bytes);
    put_bitmap(b.m, bm);
    const uint64_t before = cpu_cycles;
    EXPECT_TRUE(b.m.call(id, {Far{BITMAP, BITMAP_SEG}, 0, 2}).returned);
    return cpu_cycles - before;
}

// The OR body is the AND body's code combining otherwise: its bytes charge
// as the AND body's are given (off the screen 5 a repeated byte and 6 a
// literal one, on the screen 5 with the row wrap and 3 without). The plain
// drawer's bytes charge 5 and 6 on every walk with a counter. In every body
// a row end is 2 more: the width back into DX and the skip added to DI.
// One pass of one run or string of n bytes, 4 bytes a row (the wrap) or 40
// (the screen's width: none); n + 1 against n.
TEST(EgaRleCombine, EveryBodysBytesAndRowEndsCharge) {
    struct Case {
        const char* what;
        bool screen, literal;
        uint16_t w;
        int n;
        uint64_t store, combine;
    };
    const Case cases[] = {
        {"screen, wrap, run", true, false, 4, 2, 5, 5},
        {"screen, wrap, run to a row end", true, false, 4, 3, 7, 7},
        {"screen, wrap, literal", true, true, 4, 2, 6, 5},
        {"screen, wrap, literal to a row end", true, true, 4, 3, 8, 7},
        {"screen, no wrap, run", true, false, 40, 2, 5, 3},
        {"screen, no wrap, literal", true, true, 40, 2, 6, 3},
        {"planes, run", false, false, 4, 2, 5, 5},
        {"planes, run to a row end", false, false, 4, 3, 7, 7},
        {"planes, literal", false, true, 4, 2, 6, 6},
        {"planes, literal to a row end", false, true, 4, 3, 8, 8},
    };
    for (Rid id : {Rid::gfx_draw_rle_bitmap_at_ega, Rid::gfx_or_rle_bitmap_at_ega, Rid::gfx_and_rle_bitmap_at_ega})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + ": " + c.what);
            uint64_t cost[2] = {};
            for (int more = 0; more < 2; more++) {
                const int n = c.n + more;
                std::vector<uint8_t> stream;
                if (c.literal) {
                    stream.push_back(uint8_t(256 - n));
                    for (int i = 0; i < n; i++) stream.push_back(0x0F);
                } else {
                    stream = {uint8_t(n), 0x0F};
                }
                stream.push_back(0x00);
                cost[more] = rle_cost(id, c.screen, c.w, {0x01, 0x00, 0x00, 0x00}, {stream});
            }
            EXPECT_EQ(cost[1] - cost[0], id == Rid::gfx_draw_rle_bitmap_at_ega ? c.store : c.combine);
        }
}

// Each screen pass of every body charges its steps: the mask's test (DX
// and AL where the rows wrap, the mask's load and AND, the JZ), the OUT
// and the walk's DI (and row counter) loads, the pass's codes (here its
// 00h: LODSB, the test, the JZ; in the AND and OR bodies' walk without the
// row wrap LODSB, the test, the JG and the JL it falls through), and the next
// pass byte, the count and the jump back. A pass of an empty stream before
// the zero mask against none.
TEST(EgaRleCombine, EveryBodysScreenPassChargesItsSteps) {
    for (Rid id : {Rid::gfx_draw_rle_bitmap_at_ega, Rid::gfx_or_rle_bitmap_at_ega, Rid::gfx_and_rle_bitmap_at_ega})
        for (uint16_t w : {4, 40}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + (w == 4 ? ", rows wrap" : ", no wrap"));
            const uint64_t one = rle_cost(id, true, w, {0x01, 0x00, 0x00, 0x00}, {{0x00}});
            const uint64_t two = rle_cost(id, true, w, {0x01, 0x02, 0x00, 0x00}, {{0x00}, {0x00}});
            const uint64_t end = w == 40 && id != Rid::gfx_draw_rle_bitmap_at_ega ? 4 : 3;
            const uint64_t pass = w == 4 ? (4 + 1) + 3 + 3 + 3 : 4 + 2 + end + 3;
            EXPECT_EQ(two - one, pass + cpu_io_wait_out_word);
        }
}

// The box's block holds its arguments' pushes, DS from SS and the far call
// into the same segment (PUSH CS and a near CALL): 15 at the fewest, the
// colour taken from the header again (its load, the count, the shift,
// PUSH), in every body and in the clipped drawer.
TEST(EgaRleBitmap, TheBoxsCallIsCharged) {
    const Rid ids[] = {Rid::gfx_draw_rle_bitmap_hotspot_ega, Rid::gfx_draw_rle_bitmap_at_ega,
                       Rid::gfx_draw_rle_bitmap_ega,         Rid::gfx_or_rle_bitmap_hotspot_ega,
                       Rid::gfx_or_rle_bitmap_at_ega,         Rid::gfx_or_rle_bitmap_ega,
                       Rid::gfx_and_rle_bitmap_hotspot_ega,   Rid::gfx_and_rle_bitmap_at_ega,
                       Rid::gfx_and_rle_bitmap_ega,           Rid::gfx_draw_rle_bitmap_clipped_ega,
                       Rid::gfx_draw_rle_bitmap_clipped_anchored_ega, Rid::gfx_draw_rle_bitmap_clipped_alt_ega};
    for (Rid id : ids) {
        SCOPED_TRACE(Ega::addr[size_t(id)].name);
        const bool header = id == Rid::gfx_draw_rle_bitmap_ega || id == Rid::gfx_or_rle_bitmap_ega ||
                            id == Rid::gfx_and_rle_bitmap_ega || id == Rid::gfx_draw_rle_bitmap_clipped_ega;
        Bench b;
        put_pick_tables(b);
        put_combine_pick_tables(b);
        Bitmap bm = SKIPPED_PASS;
        bm.pass_bytes[0] = 0x11, bm.pass_bytes[1] = 0x30;
        put_bitmap(b.m, bm);
        EntryCharge charge;
        const CallResult r = header ? b.m.call(id, {Far{BITMAP, BITMAP_SEG}})
                                    : b.m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(16), int16_t(60)});
        ASSERT_TRUE(r.returned);
        const std::vector<uint64_t> c = charge.charges();
        ASSERT_GE(c.size(), 3u);
        EXPECT_EQ(c[2], 15u);
    }
}

// The frame's words from the header (H, the stream, the pass byte, W, the
// count, the skip, the column: 14, in every body). From the resume point
// on: the row table's word for y plus the column into
// [bp-14] and the target's test and jump, 8; then on the screen the
// function select of the combining bodies (MOV DX, MOV AX, OUT) and the
// skip's test and jump (the AND body's a JMP more: its walks at 4406 and
// 4457 lie past its off-screen exit at 43D1, beyond a short jump; the OR
// body is the same code), off the
// screen SI's load, the skip's test and jump and, where the rows wrap, the
// row counter's load.
TEST(EgaRleBitmap, TheStartOffsetAndThePathsChoiceCharge) {
    for (Rid id : {Rid::gfx_draw_rle_bitmap_at_ega, Rid::gfx_or_rle_bitmap_at_ega, Rid::gfx_and_rle_bitmap_at_ega})
        for (bool screen : {true, false})
            for (bool rows : {true, false}) {
                const uint16_t w = rows ? 4 : screen ? 40 : 8;  // the screen's and the surface's rows: 40 and 8
                const bool combining = id != Rid::gfx_draw_rle_bitmap_at_ega;
                SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + (screen ? ", screen" : ", planes") +
                             (rows ? ", rows wrap" : ", no wrap"));
                Bench b;
                put_pick_tables(b);
                put_combine_pick_tables(b);
                if (!screen) select_surface(b, Surface{64, 24, {0x5000, 0, 0, 0}});
                put_bitmap(b.m, Bitmap{w, 1, 0, 0, 0, 0, {0x01, 0x00, 0x00, 0x00}, {{0x00}}});
                EntryCharge charge;
                ASSERT_TRUE(b.m.call(id, {Far{BITMAP, BITMAP_SEG}, 0, 2}).returned);
                const std::vector<uint64_t> c = charge.charges();
                ASSERT_GE(c.size(), 6u);
                EXPECT_EQ(c[2], 14u) << "the frame's words, H among them";
                EXPECT_EQ(c[3], 8u) << "the start offset";
                if (!screen) {
                    EXPECT_EQ(c[4], rows ? 4u : 3u);
                } else if (combining) {
                    EXPECT_EQ(c[4], 3u) << "the function select";
                    EXPECT_EQ(c[5], 3u + cpu_io_wait_out_word) << "the skip's test";
                } else {
                    EXPECT_EQ(c[4], 2u) << "the skip's test";
                }
            }
}

// The clipped walk's steps. One row of a bitmap eight bytes wide at column
// 4, its right half cut by the window (four bytes visible, four hidden):
// - two bytes as two runs against one run: an item more, its control byte
//   (3), the sign's jump and CX's set-up (4) and the jump back to the next
//   item (1);
// - a second row against one, four bytes a row: the row end goes on (DI
//   stepped, DX from the row cut) into a skip step (a run's 4, a string's
//   5), against the jump out (a string's SI stepped before it); then the
//   00h read by the walk (on the screen the reading past reads it alike;
//   in a buffer the walk's end tests the planes left and stores the
//   stream's position, 4, where the rows' end tests the next plane, 3, and
//   reads past the codes, 2 and the 00h's 3);
// - a second pass byte naming a plane against one naming none, each with
//   an empty stream: on the screen the mask's test and OUT (7), the walk's
//   start (5 and the width, 1), the 00h and the next pass (3), where the
//   zero mask ends the passes; in a buffer the plane's step (7), the walk's
//   start, the 00h, the planes left tested and the stream's position stored
//   (4), where a pass naming none reads past its codes (2 and the 00h's 3).
TEST(EgaRleClipped, TheWalksStepsCharge) {
    const Surface s{128, 64, {0x5000, 0x5100, 0, 0}};
    for (bool screen : {true, false}) {
        SCOPED_TRACE(screen ? "screen" : "buffer");
        auto cost = [&](uint16_t h, const uint8_t (&pass_bytes)[4], const std::vector<std::vector<uint8_t>>& streams) {
            Bench b;
            put_pick_tables(b);
            if (!screen) {
                paint_surface(b, s);
                select_surface(b, s);
            }
            EXPECT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {0, 64, 10, 40}).returned);
            Bitmap bm{8, h, 0, 0, 32, 20, {}, streams};
            std::copy(std::begin(pass_bytes), std::end(pass_bytes), bm.pass_bytes);
            put_bitmap(b.m, bm);
            const uint64_t before = cpu_cycles;
            EXPECT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_clipped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
            return cpu_cycles - before;
        };
        const uint8_t one[4] = {0x01, 0x00, 0x00, 0x00}, two[4] = {0x01, 0x02, 0x00, 0x00};
        EXPECT_EQ(cost(1, one, {{0x01, 0xA5, 0x01, 0xA5, 0x00}}) - cost(1, one, {{0x02, 0xA5, 0x00}}), 3u + 4u + 1u);
        // The ends after the rows: the walk's 00h (and in a buffer its 4)
        // against the reading past's 00h (and in a buffer 3 and 2).
        const uint64_t ends = screen ? 3 : 3 + 4, past = screen ? 3 : 3 + 2 + 3;
        EXPECT_EQ(cost(2, one, {{0x04, 0xA5, 0x00}}) + (3 + 1) + past, cost(1, one, {{0x04, 0xA5, 0x00}}) + (3 + 2 + 4) + ends)
            << "a run";
        EXPECT_EQ(cost(2, one, {{0xFC, 1, 2, 3, 4, 0x00}}) + (3 + 2) + past,
                  cost(1, one, {{0xFC, 1, 2, 3, 4, 0x00}}) + (3 + 2 + 5) + ends)
            << "a string";
        const uint64_t pass = screen ? 7 + cpu_io_wait_out_word + (5 + 1) + 3 + 3 : 7 + (5 + 1) + 3 + 4 - (2 + 3);
        EXPECT_EQ(cost(1, two, {{0x00}, {0x00}}) - cost(1, one, {{0x00}, {0x00}}), pass);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The AND body's screen walk without the row wrap holds its control byte in
// the seven bytes from 4421 to 4428: LODSB, the test, JG to the run and JL
// to the string; the OR body is the same code. Two bytes as two codes of
// one against one code: the second run charges LODSB, the test and the JG
// (3), its set-up (3) and the JMP back (1); the second string the JL too
// (4), its set-up (3), the JMP.
TEST(EgaRleCombine, ScreenWalkWithoutTheRowWrapTestsTheSignFirst) {
    const struct {
        const char* what;
        std::vector<uint8_t> one, two;
        uint64_t second;
    } cases[] = {
        {"run", {0x02, 0x0F, 0x00}, {0x01, 0x0F, 0x01, 0x0F, 0x00}, 3 + 3 + 1},
        {"string", {0xFE, 0x0F, 0xF0, 0x00}, {0xFF, 0x0F, 0xFF, 0xF0, 0x00}, 4 + 3 + 1},
    };
    for (Rid id : {Rid::gfx_and_rle_bitmap_at_ega, Rid::gfx_or_rle_bitmap_at_ega})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + ", " + c.what);
            const uint8_t pass_bytes[4] = {0x01, 0x00, 0x00, 0x00};
            const uint64_t one = rle_cost(id, true, 40, pass_bytes, {c.one});
            const uint64_t two = rle_cost(id, true, 40, pass_bytes, {c.two});
            EXPECT_EQ(two - one, c.second);
        }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

struct ScreenTouch {
    bool write;
    uint16_t off;
};
std::vector<ScreenTouch>*& screen_touches() {
    static std::vector<ScreenTouch>* log = nullptr;
    return log;
}

// On the screen each byte of a literal string is a string move onto a
// destination byte read first: the read of the destination (the latches),
// then the move's read of its source, then its write; a run's byte is read
// once before its bytes. In both combining bodies, with and without the row
// wrap. With the bitmap itself in video memory (plane 0, which the reads
// select) its reads show among the screen's accesses.
TEST(EgaRleCombine, ScreenStringsReadTheDestinationBeforeTheSource) {
    constexpr uint16_t SCREEN = 0xA000, IN_VIDEO = 0x6000;  // past both pages
    const uint16_t data = uint16_t(IN_VIDEO + 16);
    for (Rid id : {Rid::gfx_and_rle_bitmap_at_ega, Rid::gfx_or_rle_bitmap_at_ega})
        for (uint16_t w : {3, 40}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + (w == 3 ? ", rows wrap" : ", no wrap"));
            Bench b;
            put_combine_pick_tables(b);
            // Five string bytes and three run bytes over two passes.
            const Bitmap bm{w, 3, 0, 0, 0, 0, {0x03, 0x0C, 0x00, 0x00},
                            {{0x02, 0xAA, 0xFD, 1, 2, 3, 0x00}, {0xFE, 7, 8, 0x01, 0x55, 0x00}}};
            put_bitmap(b.m, bm);
            b.reg(0x3CE, 5, 0), b.reg(0x3CE, 8, 0xFF), b.reg(0x3CE, 3, 0), b.reg(0x3C4, 2, 0x01);
            for (uint16_t i = 0; i < 16 + 13; i++)
                cpu_write_byte(SCREEN, uint16_t(IN_VIDEO + i), b.m.byte(BITMAP_SEG, uint16_t(BITMAP + i)));
            b.reg(0x3C4, 2, 0x0F);

            std::vector<ScreenTouch> log;
            screen_touches() = &log;
            auto* const read = cpu_planar_read_hook;
            auto* const write = cpu_planar_write_hook;
            cpu_planar_read_hook = [](uint16_t seg, uint16_t off) {
                screen_touches()->push_back({false, off});
                return Bench::read_through(seg, off);
            };
            cpu_planar_write_hook = [](uint16_t seg, uint16_t off, uint8_t v) {
                screen_touches()->push_back({true, off});
                Bench::write_through(seg, off, v);
            };
            const CallResult r = b.m.call(id, {Far{IN_VIDEO, SCREEN}, 8, 2});
            cpu_planar_read_hook = read, cpu_planar_write_hook = write;
            screen_touches() = nullptr;
            ASSERT_TRUE(r.returned);

            int writes = 0, moves = 0, runs = 0;
            for (size_t i = 2; i < log.size(); i++) {
                const ScreenTouch& t = log[i];
                if (!t.write || t.off >= IN_VIDEO) continue;
                writes++;
                const bool destination_read = !log[i - 1].write && log[i - 1].off == t.off;
                const bool source_read = !log[i - 1].write && log[i - 1].off >= data;
                if (source_read && !log[i - 2].write && log[i - 2].off == t.off) moves++;
                if (destination_read) runs++;
            }
            EXPECT_EQ(writes, 5 + 3);
            EXPECT_EQ(moves, 5) << "destination read, source read, write";
            EXPECT_EQ(runs, 3) << "destination read, write";
        }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The AND body's row-wrap walk off the screen, in the 46 bytes from 43D8 to
// 4406: the run's start (3) at 43D8, its byte loop (5) at 43DD where its
// LOOP polls, the row end (2) at 43E4 and the JMP back (1) at 43EC; the
// string's start (3) at 43EE, its byte loop (6) at 43F4 where its LOOP
// polls, its row end at 43FC and its JMP back at 4404. A run of five and a
// string of five in rows of four bytes: each crosses a row end.
TEST(EgaRleCombine, AndRowWrapPlaneWalkRunsWhereItsBytesPutThem) {
    Bench b;
    put_pick_tables_at(b, Ega::cs::gfx_and_rle_planes_left, Ega::cs::gfx_and_rle_plane_word);
    select_surface(b, Surface{64, 24, {0x5000, 0, 0, 0}});
    put_bitmap(b.m, Bitmap{4, 3, 0, 0, 0, 0, {0x01, 0x00, 0x00, 0x00},
                           {{0x05, 0x0F, 0xFB, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00}}});
    std::string got;
    std::vector<uint16_t> targets;
    {
        PollTrail trail(b.m.traces);
        EntryCharge charge;
        ASSERT_TRUE(b.m.call(Rid::gfx_and_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 2}).returned);
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> charges = charge.charges();
        char item[16];
        for (size_t i = 0; i < at.size(); i++)
            if (at[i] >= 0x43D8 && at[i] < 0x4406) {
                std::snprintf(item, sizeof item, "%s%04X:%u", got.empty() ? "" : " ", unsigned(at[i]), unsigned(charges[i]));
                got += item;
            }
        for (const auto& p : trail.polls) targets.push_back(p.target);
    }
    EXPECT_EQ(got, "43D8:3 43DD:5 43DD:5 43DD:5 43DD:5 43E4:2 43DD:5 43EC:1 43EE:3 43F4:6 43F4:6 43F4:6 43FC:2 "
                   "43F4:6 43F4:6 4404:1");
    EXPECT_EQ(std::count(targets.begin(), targets.end(), uint16_t(0x43DD)), 4);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), uint16_t(0x43F4)), 4);
}

// The screen walk without the row wrap jumps back to the control byte at
// 4421 after each run and to the pass's head at 4414 after each pass, and
// polls there. Two passes of one run each, as wide as the screen's rows.
TEST(EgaRleCombine, AndScreenWalkPollsAtItsControlByteAndPassHead) {
    Bench b;
    put_bitmap(b.m, Bitmap{40, 2, 0, 0, 0, 0, {0x01, 0x02, 0x00, 0x00}, {{0x01, 0x0F, 0x00}, {0x01, 0xF0, 0x00}}});
    std::vector<uint16_t> targets;
    {
        PollTrail trail(b.m.traces);
        ASSERT_TRUE(b.m.call(Rid::gfx_and_rle_bitmap_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 2}).returned);
        for (const auto& p : trail.polls) targets.push_back(p.target);
    }
    EXPECT_EQ(std::count(targets.begin(), targets.end(), uint16_t(0x4421)), 2);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), uint16_t(0x4414)), 2);
}

}  // namespace JABWELL_TEST_ID
