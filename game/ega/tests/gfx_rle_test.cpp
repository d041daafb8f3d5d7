// The EGA program's run-length bitmap against a plain walk of its passes:
// on both pages, on surfaces (where each plane decodes its pass again and
// the row counter runs on), at a hot spot, and from its resume point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/ega/tests/planar_card.h"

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
void walk(Picture& p, const std::vector<uint8_t>& bytes, int start, int stride, int w, bool counting,
          uint16_t& counter, uint8_t planes) {
    int at = start;
    for (uint8_t v : bytes) {
        for (int k = 0; k < 8; k++) {
            uint8_t& px = p.at((at % stride) * 8 + k, at / stride);
            const int bit = (v >> (7 - k)) & 1;
            for (int pl = 0; pl < 4; pl++)
                if ((planes >> pl) & 1) px = uint8_t((px & ~(1 << pl)) | bit << pl);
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
void render(Picture& p, const Bitmap& b, int x, int y, bool screen, int stride) {
    const uint16_t request = uint16_t((b.pass_bytes[0] | b.pass_bytes[1] << 8) & 0xF0F0);
    if (request)
        for (int r = 0; r < b.h; r++)
            for (int i = 0; i < 8 * b.w; i++) p.at(x + i, y + r) = uint8_t(request >> 12);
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
            walk(p, bytes, start, stride, b.w, counting, counter, m);
        } else {
            for (int pl = 0; pl < 4; pl++)
                if ((m >> pl) & 1) walk(p, bytes, start, stride, b.w, counting, counter, uint8_t(1 << pl));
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

// The resume point run on a frame the test sets up as the body leaves it
// there draws what the body draws; the body reports passing it.
uint16_t g_frame[12];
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
