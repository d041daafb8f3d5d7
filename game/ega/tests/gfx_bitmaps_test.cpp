// The EGA program's planar bitmaps against a plain per-pixel reference:
// every entry at every shift on the shown page, a hidden page and in a
// buffer, clipped on each side, the clearing and set passes, plane lists
// with repeated, combined and missing planes and the gap after each plane;
// the join 55C7 and the AND loop's labels on frames of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "testing/clip_edges.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t BITMAP_SEG = 0x6C00, BITMAP = 0x0010;

enum class Group { REPLACE, AND, OR };
enum class Pos { HEADER, AT, HOTSPOT };

struct Bmp {
    uint8_t w, h;
    int16_t hot_x, hot_y;
    uint8_t planes[4];
    uint8_t seed;
    int size() const { return w * h + (planes[3] >> 4); }
    uint8_t byte(int i) const { return uint8_t((i * 37 + seed) ^ (i >> 2) * 91); }
    int bit(int k, int r, int j) const { return (byte(k * size() + r * w + j / 8) >> (7 - (j & 7))) & 1; }
};

// Plane lists: combined sets, a clearing pass; a repeated plane, the set
// pass, the gap (four planes in all, as the step list holds); a list that
// stops at its 0; no data plane at all.
const Bmp A{3, 6, 5, 4, {0x35, 0x0A, 0x00, 0x00}, 1};
const Bmp B{2, 5, 0, 9, {0x01, 0x43, 0x04, 0x20}, 2};
const Bmp C{1, 4, 3, 1, {0x01, 0x02, 0x00, 0x08}, 3};
const Bmp D{2, 3, 0, 0, {0xC0, 0x20, 0x04, 0x00}, 4};

void put_bitmap(M& m, const Bmp& b, int16_t x, int16_t y) {
    const uint16_t words[6] = {b.w, b.h, uint16_t(b.hot_x), uint16_t(b.hot_y), uint16_t(x), uint16_t(y)};
    for (int i = 0; i < 6; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    for (int i = 0; i < 4; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 12 + i), {b.planes[i]});
    for (int i = 0; i < 4 * b.size(); i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {b.byte(i)});
}

struct Window {
    int cmin, cmax, ymin, ymax;  // byte columns and rows
};
void set_window(Bench& b, Window w) {
    const uint16_t v[4] = {uint16_t(w.cmin), uint16_t(w.cmax), uint16_t(w.ymin), uint16_t(w.ymax)};
    for (int i = 0; i < 4; i++) b.m.poke_word(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::clip_x_min + 2 * i), v[i]);
}

// The reference: the clearing pass, the set pass, then each data plane's
// pixels into the planes of its set that the surface has, in the order the
// path draws them (the shown page first to last, else last to first).
void render(Picture& p, const Bmp& b, Group g, int x, int y, Window win, bool forward, uint8_t present = 0x0F) {
    auto inside = [&](int px, int py) {
        return py >= win.ymin && py < win.ymax && (px >> 3) >= win.cmin && (px >> 3) < win.cmax;
    };
    auto each = [&](auto f) {
        for (int r = 0; r < b.h; r++)
            for (int j = 0; j < 8 * b.w; j++)
                if (inside(x + j, y + r)) f(r, j, p.at(x + j, y + r));
    };
    const uint8_t clear = uint8_t(b.planes[0] >> 4 & present), set = uint8_t(b.planes[1] >> 4 & present);
    if (g != Group::OR) each([&](int, int, uint8_t& c) { c = uint8_t(c & ~clear); });
    if (g != Group::AND) each([&](int, int, uint8_t& c) { c = uint8_t(c | set); });
    int n = 0;
    while (n < 4 && (b.planes[n] & 15)) n++;
    for (int i = 0; i < n; i++) {
        const int k = forward ? i : n - 1 - i;
        const uint8_t m = uint8_t(b.planes[k] & present & 15);
        each([&](int r, int j, uint8_t& c) {
            const uint8_t bits = b.bit(k, r, j) ? m : 0;
            c = g == Group::REPLACE ? uint8_t((c & ~m) | bits) : g == Group::AND ? uint8_t(c & (bits | ~m)) : uint8_t(c | bits);
        });
    }
}

Picture ground_picture(int w = W, int h = H) {
    Picture p;
    p.w = uint16_t(w), p.h = uint16_t(h), p.c.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p.at(x, y) = ground(x, y);
    return p;
}

struct Entry {
    Rid id;
    const char* name;
    Group g;
    Pos pos;
    bool clip;
};
const Entry ENTRIES[] = {
    {Rid::gfx_and_bitmap_fast_hotspot_ega, "and_fast_hotspot", Group::AND, Pos::HOTSPOT, false},
    {Rid::gfx_and_bitmap_fast_at_ega, "and_fast_at", Group::AND, Pos::AT, false},
    {Rid::gfx_and_bitmap_ega, "and", Group::AND, Pos::HEADER, false},
    {Rid::gfx_and_bitmap_clipped_hotspot_ega, "and_clipped_hotspot", Group::AND, Pos::HOTSPOT, true},
    {Rid::gfx_and_bitmap_clipped_at_ega, "and_clipped_at", Group::AND, Pos::AT, true},
    {Rid::gfx_and_bitmap_clipped_ega, "and_clipped", Group::AND, Pos::HEADER, true},
    {Rid::gfx_draw_bitmap_fast_hotspot_ega, "draw_fast_hotspot", Group::REPLACE, Pos::HOTSPOT, false},
    {Rid::gfx_draw_bitmap_fast_at_ega, "draw_fast_at", Group::REPLACE, Pos::AT, false},
    {Rid::gfx_draw_bitmap_fast_ega, "draw_fast", Group::REPLACE, Pos::HEADER, false},
    {Rid::gfx_draw_bitmap_hotspot_ega, "draw_hotspot", Group::REPLACE, Pos::HOTSPOT, true},
    {Rid::gfx_draw_bitmap_at_ega, "draw_at", Group::REPLACE, Pos::AT, true},
    {Rid::gfx_draw_bitmap_ega, "draw", Group::REPLACE, Pos::HEADER, true},
    {Rid::gfx_or_bitmap_fast_hotspot_ega, "or_fast_hotspot", Group::OR, Pos::HOTSPOT, false},
    {Rid::gfx_or_bitmap_fast_at_ega, "or_fast_at", Group::OR, Pos::AT, false},
    {Rid::gfx_or_bitmap_ega, "or", Group::OR, Pos::HEADER, false},
    {Rid::gfx_or_bitmap_clipped_hotspot_ega, "or_clipped_hotspot", Group::OR, Pos::HOTSPOT, true},
    {Rid::gfx_or_bitmap_clipped_at_ega, "or_clipped_at", Group::OR, Pos::AT, true},
    {Rid::gfx_or_bitmap_clipped_ega, "or_clipped", Group::OR, Pos::HEADER, true},
};

// One call of an entry for the top-left corner (x, y).
CallResult draw(Bench& b, const Entry& e, const Bmp& bm, int x, int y) {
    put_bitmap(b.m, bm, int16_t(x), int16_t(y));
    switch (e.pos) {
        case Pos::HEADER: return b.m.call(e.id, {Far{BITMAP, BITMAP_SEG}});
        case Pos::AT: return b.m.call(e.id, {Far{BITMAP, BITMAP_SEG}, int16_t(x), int16_t(y)});
        case Pos::HOTSPOT:
            return b.m.call(e.id, {Far{BITMAP, BITMAP_SEG}, int16_t(x + bm.hot_x), int16_t(y + bm.hot_y)});
    }
    return {};
}

enum class Path { SHOWN, HIDDEN, BUFFER };
const char* path_name(Path p) { return p == Path::SHOWN ? "shown" : p == Path::HIDDEN ? "hidden" : "buffer"; }

constexpr Surface BIG{320, 80, {0x5000, 0x5400, 0x5800, 0x5C00}};
constexpr Surface BIG_NO_PLANE_2{320, 80, {0x5000, 0x5400, 0, 0x5C00}};

// The bench with the path's surface current and its ground painted.
void prepare(Bench& b, Path path, const Surface& s = BIG) {
    put_blit_tables(b);
    if (path == Path::BUFFER) {
        paint_surface(b, s);
        select_surface(b, s);
    } else {
        b.paint_ground(0), b.paint_ground(PAGE_1);
        b.m.set_ds_word(Ega::ds::surf_shown_page, 0);
        b.m.set_ds_word(Ega::ds::surf_draw_page, path == Path::SHOWN ? 0 : 1);
        b.select_page(path == Path::SHOWN ? 0 : 1);
    }
    b.m.outs.clear();
}
Picture start_picture(Path path, const Surface& s = BIG) {
    return path == Path::BUFFER ? surface_ground(s) : ground_picture();
}
void expect_picture(Bench& b, Path path, const Picture& want, const std::string& name, const Surface& s = BIG) {
    if (path == Path::BUFFER) {
        const Picture got = surface_picture(b, s);
        save_png(got, name);
        EXPECT_EQ(difference(got, want), "") << name;
        expect_outside_untouched(b, s, name);
    } else {
        b.expect_page(path == Path::SHOWN ? 0 : PAGE_1, want, name);
    }
}

// Every entry at shifts 0 to 7 with each plane list, on each path; the
// clipped entries inside the window draw as the others.
TEST(EgaBitmaps, EveryEntryEveryShiftOnEachPath) {
    for (const Entry& e : ENTRIES)
        for (Path path : {Path::SHOWN, Path::HIDDEN, Path::BUFFER}) {
            Bench b;
            prepare(b, path);
            Picture want = start_picture(path);
            const Window all{0, 40, 0, path == Path::BUFFER ? 80 : 200};
            for (int s = 0; s < 8; s++) {
                const int x = 8 * (1 + (s % 4) * 9) + s, y = 2 + (s / 4) * 36;
                int dy = 0;
                for (const Bmp* bm : {&A, &B, &C, &D}) {
                    const CallResult r = draw(b, e, *bm, x, y + dy);
                    ASSERT_TRUE(r.returned) << e.name << " " << path_name(path);
                    render(want, *bm, e.g, x, y + dy, all, path == Path::SHOWN);
                    dy += bm->h + 2;
                    if (path == Path::BUFFER) {
                        EXPECT_TRUE(b.m.outs.empty()) << "a buffer draw writes no port";
                    } else {
                        EXPECT_EQ(b.ref->gc[3], 0) << "function";
                        EXPECT_EQ(b.ref->gc[8], 0xFF) << "bit mask";
                    }
                }
            }
            expect_picture(b, path, want, std::string("bitmaps_") + e.name + "_" + path_name(path));
        }
}

// The clipped entries on each side of a window, and wholly outside it
// (nothing drawn, no port written).
TEST(EgaBitmaps, ClippedOnEachSide) {
    const Window win{3, 20, 10, 50};
    const Bmp WIDE{24, 3, 2, 1, {0x0F, 0x00, 0x00, 0x00}, 5};
    struct Case {
        const Bmp* bm;
        int x, y;
        bool draws;
    };
    const Case cases[] = {
        {&A, 8 * 1 + 5, 20, true},    // left edge cut, shift 5
        {&A, 6, 30, true},            // ends at the window's first column: the spill byte only
        {&A, 0, 38, false},           // the same at shift 0: nothing
        {&A, -40, 20, false},         // wholly left
        {&B, 8 * 18 + 3, 14, true},   // right edge cut
        {&A, 8 * 17 + 2, 24, true},   // right edge exactly at the maximum
        {&A, 8 * 8 + 4, 6, true},     // top cut
        {&B, 8 * 12 + 7, 47, true},   // bottom cut
        {&A, 8 * 8 + 4, 0, false},    // wholly above
        {&A, 8 * 8 + 4, 50, false},   // wholly below
        {&A, 8 * 30, 20, false},      // wholly right
        {&WIDE, 8 * 1 + 3, 40, true}, // both sides cut
    };
    for (const Entry& e : ENTRIES) {
        if (!e.clip) continue;
        for (Path path : {Path::SHOWN, Path::HIDDEN, Path::BUFFER}) {
            Bench b;
            prepare(b, path);
            set_window(b, win);
            Picture want = start_picture(path);
            for (const Case& c : cases) {
                b.m.outs.clear();
                ASSERT_TRUE(draw(b, e, *c.bm, c.x, c.y).returned) << e.name << " " << c.x << "," << c.y;
                render(want, *c.bm, e.g, c.x, c.y, win, path == Path::SHOWN);
                if (!c.draws) {
                    EXPECT_TRUE(b.m.outs.empty()) << e.name << " " << c.x << "," << c.y;
                }
            }
            expect_picture(b, path, want, std::string("bitmaps_clip_") + e.name + "_" + path_name(path));
        }
    }
}

// Every entry takes the bitmap's pointer offset word first (LDS), then
// reads its position one coordinate at a time: x (the argument, less the
// hot spot's x), its store in the frame, then y (less the hot spot's y),
// so that a header lying over the frame would see x's store.
TEST(EgaBitmaps, ThePositionIsReadAndStoredOneCoordinateAtATime) {
    const std::vector<std::string> want[] = {
        {"offset", "segment", "header x", "x stored", "header y"},                      // HEADER
        {"offset", "segment", "x", "x stored", "y"},                                    // AT
        {"segment", "offset", "x", "hot x", "x stored", "y", "hot y"},                  // HOTSPOT
    };
    for (const Entry& e : ENTRIES) {
        Bench b;
        prepare(b, Path::BUFFER);
        const int words = e.pos == Pos::HEADER ? 2 : 4;
        const uint16_t bp = uint16_t(M::STACK_TOP - 2 * words - 6);
        auto frame = [&](int d) { return cpu_linear(cpu_regs.SS, uint16_t(bp + d)); };
        auto header = [&](uint16_t field) { return cpu_linear(BITMAP_SEG, uint16_t(BITMAP + field)); };
        const std::pair<uint32_t, std::string> names[] = {
            {frame(6), "offset"},    {frame(8), "segment"},   {frame(10), "x"},       {frame(12), "y"},
            {header(8), "header x"}, {header(10), "header y"}, {header(4), "hot x"}, {header(6), "hot y"}};
        std::vector<std::string> seen;
        {
            ReadLog log;
            WriteWatch stored(frame(-2), [](uint32_t linear, uint16_t) {
                read_log_detail::seen.push_back({linear, 0});
            });
            ASSERT_TRUE(draw(b, e, A, 8 * 4, 10).returned) << e.name;
            for (const ReadSeen& r : log.all()) {
                if (r.width == 0) seen.push_back("x stored");
                else
                    for (const auto& [at, name] : names)
                        if (r.linear == at) seen.push_back(name);
            }
        }
        const std::vector<std::string>& w = want[int(e.pos)];
        ASSERT_GE(seen.size(), w.size()) << e.name;
        seen.resize(w.size());
        EXPECT_EQ(seen, w) << e.name;
    }
}

// The unclipped set-up's first reads after the position are its own steps
// (the header's height, then its width): the host's look at the buffer's
// planes, the row and the height for its room leaves no read, on a buffer
// whose first plane is missing too.
TEST(EgaBitmaps, TheUnclippedSetUpReadsOnlyItsStepsWords) {
    for (const Surface& s : {BIG, Surface{320, 80, {0, 0x5400, 0x5800, 0x5C00}}})
        for (const Entry& e : ENTRIES) {
            if (e.clip) continue;
            Bench b;
            prepare(b, Path::BUFFER, s);
            const int words = e.pos == Pos::HEADER ? 2 : 4;
            const uint16_t bp = uint16_t(M::STACK_TOP - 2 * words - 6);
            const uint32_t context = cpu_linear(b.cs, Ega::cs::ctx_current);
            auto header = [&](uint16_t field) { return cpu_linear(BITMAP_SEG, uint16_t(BITMAP + field)); };
            const std::pair<uint32_t, std::string> names[] = {
                {header(0), "width"}, {header(2), "height"}, {cpu_linear(cpu_regs.SS, uint16_t(bp - 4)), "row"}};
            const uint32_t last_position = e.pos == Pos::HEADER ? header(10) : e.pos == Pos::AT ? cpu_linear(cpu_regs.SS, uint16_t(bp + 12)) : header(6);
            std::vector<std::string> seen;
            {
                ReadLog log;
                ASSERT_TRUE(draw(b, e, A, 8 * 4, 10).returned) << e.name;
                const std::vector<ReadSeen>& all = log.all();
                size_t i = 0;
                while (i < all.size() && all[i].linear != last_position) i++;
                for (i++; i < all.size() && seen.size() < 2; i++) {
                    std::string name = "other";
                    if (all[i].linear >= context && all[i].linear < context + draw_ctx::BYTES) name = "context";
                    for (const auto& [at, n] : names)
                        if (all[i].linear == at) name = n;
                    seen.push_back(name);
                }
            }
            EXPECT_EQ(seen, (std::vector<std::string>{"height", "width"})) << e.name << " plane 0 " << s.planes[0];
        }
}

// The clipped set-up reads each clip cell only on the ways that test it: a
// bitmap wholly above the window reads the row minimum alone, one wholly
// left of it the rows' cells and the column minimum, one inside all four.
TEST(EgaBitmaps, TheClippedSetUpReadsEachClipCellWhereItTestsIt) {
    const Window win{3, 20, 10, 50};
    struct Case {
        int x, y;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {8 * 8 + 4, 0, {"ymin"}},
        {-40, 20, {"ymin", "ymax", "xmin"}},
        {8 * 8 + 4, 20, {"ymin", "ymax", "xmin", "xmax"}},
        {8 * 1 + 5, 6, {"ymin", "ymax", "xmin", "xmax"}},  // top and left cut
    };
    const char* names[] = {"xmin", "xmax", "ymin", "ymax"};
    for (const Entry& e : ENTRIES) {
        if (!e.clip) continue;
        for (const Case& c : cases) {
            Bench b;
            prepare(b, Path::BUFFER);
            set_window(b, win);
            const uint32_t cells = cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::clip_x_min));
            std::vector<std::string> seen;
            {
                ReadLog log;
                ASSERT_TRUE(draw(b, e, A, c.x, c.y).returned) << e.name;
                for (const ReadSeen& r : log.within(cells, cells + 8)) seen.push_back(names[(r.linear - cells) / 2]);
            }
            EXPECT_EQ(seen, c.cells) << e.name << " " << c.x << "," << c.y;
        }
    }
}

// A buffer without plane 2: its steps and passes are left out.
TEST(EgaBitmaps, BufferWithoutAPlane) {
    for (const Entry& e : ENTRIES) {
        Bench b;
        prepare(b, Path::BUFFER, BIG_NO_PLANE_2);
        Picture want = start_picture(Path::BUFFER, BIG_NO_PLANE_2);
        const Window all{0, 40, 0, 80};
        int x = 9;
        for (const Bmp* bm : {&A, &B, &C, &D}) {
            ASSERT_TRUE(draw(b, e, *bm, x, 7).returned);
            render(want, *bm, e.g, x, 7, all, false, 0x0B);
            x += 8 * bm->w + 13;
        }
        expect_picture(b, Path::BUFFER, want, std::string("bitmaps_no_plane2_") + e.name, BIG_NO_PLANE_2);
    }
}

// The registers as the last step left them: the shown page's last step
// (plane 1, read through its own map), the hidden page's first data plane
// (drawn last, all its planes at once).
TEST(EgaBitmaps, RegistersAfterTheCall) {
    const Bmp P{2, 3, 0, 0, {0x05, 0x02, 0x00, 0x00}, 6};
    {
        Bench b;
        prepare(b, Path::SHOWN);
        ASSERT_TRUE(draw(b, ENTRIES[13], P, 19, 5).returned);  // OR, shift 3
        EXPECT_EQ(b.ref->map_mask & 15, 0x02);
        EXPECT_EQ(b.ref->gc[4], 1);
        b.expect_baseline("shown page");
    }
    {
        Bench b;
        prepare(b, Path::HIDDEN);
        ASSERT_TRUE(draw(b, ENTRIES[1], P, 19, 5).returned);  // AND, shift 3
        EXPECT_EQ(b.ref->map_mask & 15, 0x05);
        b.expect_baseline("hidden page");
    }
}

// The hot-spot entries pass the join 55C7; the AND loop for shift 2 passes
// its row end once a row and its step test once a step.
TEST(EgaBitmaps, TracesShowJoinAndLabels) {
    const uint32_t join = Here<Ega>::id_of(Rid::gfx_blit_fast_hotspot_join_ega);
    const uint32_t row_end = Here<Ega>::id_of(Rid::gfx_blit_and_shift2_row_end_ega);
    const uint32_t step = Here<Ega>::id_of(Rid::gfx_blit_and_shift2_plane_test_ega);
    for (const Entry& e : ENTRIES) {
        Bench b;
        prepare(b, Path::BUFFER);
        b.m.traces.clear();
        ASSERT_TRUE(draw(b, e, A, 8 * 3 + 2, 10).returned);
        const auto& t = b.m.traces;
        EXPECT_EQ(t.front(), Here<Ega>::id_of(e.id)) << e.name;
        EXPECT_EQ(std::count(t.begin(), t.end(), join), e.pos == Pos::HOTSPOT && !e.clip ? 1 : 0) << e.name;
        // A: data planes 05h and 0Ah, four steps of six rows.
        const bool labelled = e.g == Group::AND;  // inside the window the clipped entries take the same loop
        EXPECT_EQ(std::count(t.begin(), t.end(), row_end), labelled ? 4 * 6 : 0) << e.name;
        EXPECT_EQ(std::count(t.begin(), t.end(), step), labelled ? 4 : 0) << e.name;
    }
}

// 55C7 on a frame with the OR group's words draws what the OR hot-spot
// entry draws.
void run_join() {
    Here<Ega> R{Rid::gfx_or_bitmap_fast_hotspot_ega};
    R.enter(0x30);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.set_local(-0x22, Ega::cs::gfx_blit_or_loops_ega);
    R.set_local(-0x2E, Ega::cs::gfx_blit_screen_loops_ega);
    R.set_local_byte(-0x26, 0x10);
    R.set_local_byte(-0x24, 2);
    Ega::fn[size_t(Rid::gfx_blit_fast_hotspot_join_ega)]();
}
TEST(EgaBitmaps, JoinRunsOnTheFrameItFinds) {
    Picture want = ground_picture();
    render(want, B, Group::OR, 77 - B.hot_x, 33 - B.hot_y, {0, 40, 0, 200}, false);
    for (bool own_frame : {false, true}) {
        Bench b;
        prepare(b, Path::HIDDEN);
        put_bitmap(b.m, B, 0, 0);
        b.m.traces.clear();
        const CallResult r = own_frame ? b.m.run(run_join, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}, 77, 33})
                                       : b.m.call(Rid::gfx_or_bitmap_fast_hotspot_ega, {Far{BITMAP, BITMAP_SEG}, 77, 33});
        ASSERT_TRUE(r.returned);
        b.expect_page(PAGE_1, want, own_frame ? "bitmaps_join_frame" : "bitmaps_join_whole");
    }
}

// The AND loop's labels entered on a frame of the test: the step test on
// the flags it finds, the row end with the registers it finds.
uint16_t g_flags_equal;
uint16_t g_label_step = 0;  // the step index [bp-1Ch] the frame holds
uint32_t g_label_frame;     // where the frame's BP stands, linear
void run_label(Rid id) {
    Here<Ega> R{Rid::gfx_and_bitmap_fast_at_ega};
    R.enter(0x30);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    g_label_frame = RoutineMachine::lin(cpu_regs.SS, cpu_regs.BP);
    R.set_local(-6, 2);                  // two bytes a row
    R.set_local(-8, 3);                  // three rows
    R.set_local(-0x0C, uint16_t(BIG.row(4) + 5));
    R.set_local(-0x0E, uint16_t(BIG.stride() - 2));
    R.set_local(-0x1C, g_label_step);
    R.set_word_at(R.cs, uint16_t(Ega::cs::gfx_blit_steps_ega + 16), BIG.planes[1]);
    R.set_word_at(R.cs, uint16_t(Ega::cs::gfx_blit_steps_ega + 8), BITMAP + 16);
    cpu_regs.DS = BITMAP_SEG;
    cpu_regs.SF = 0, cpu_regs.OF = uint8_t(g_flags_equal ? 0 : 1);
    cpu_regs.ES = BIG.planes[1], cpu_regs.DI = BIG.row(10), cpu_regs.BX = 1, cpu_regs.DX = 0x8000;
    Ega::fn[size_t(id)]();
}
TEST(EgaBitmaps, AndLoopLabelsOnTheirOwn) {
    const Bmp P{2, 3, 0, 0, {0x02, 0, 0, 0}, 7};
    for (int equal : {1, 0}) {
        Bench b;
        prepare(b, Path::BUFFER);
        put_bitmap(b.m, P, 0, 0);
        g_flags_equal = uint16_t(equal);
        ASSERT_TRUE(b.m.run([] { run_label(Rid::gfx_blit_and_shift2_plane_test_ega); }, RoutineKind::FAR, {}).returned);
        Picture want = surface_ground(BIG);
        if (equal) render(want, P, Group::AND, 5 * 8 + 2, 4, {0, 40, 0, 80}, false);
        EXPECT_EQ(difference(surface_picture(b, BIG), want), "") << equal;
    }
    Bench b;
    prepare(b, Path::BUFFER);
    const uint8_t before = b.m.byte(BIG.planes[1], BIG.row(10));
    ASSERT_TRUE(b.m.run([] { run_label(Rid::gfx_blit_and_shift2_row_end_ega); }, RoutineKind::FAR, {}).returned);
    EXPECT_EQ(b.m.byte(BIG.planes[1], BIG.row(10)), uint8_t(before & 0xBF)) << "DH 80h | 3Fh";
    Picture want = surface_ground(BIG);
    for (int k = 1; k < 2; k++) want.at(k, 10) = uint8_t(want.at(k, 10) & ~2);
    EXPECT_EQ(difference(surface_picture(b, BIG), want), "") << "only the row end's byte";
}

// The step test's jumps are back edges: to the step head 3DC7 when taken,
// to the common exit 3D85 when not; inside the step, the byte loop (3DDF)
// and the row loop (3DDA) poll as in the body.
TEST(EgaBitmaps, TheStepTestsJumpsArePollPoints) {
    const Bmp P{2, 3, 0, 0, {0x02, 0, 0, 0}, 7};
    for (int equal : {1, 0}) {
        Bench b;
        prepare(b, Path::BUFFER);
        put_bitmap(b.m, P, 0, 0);
        g_flags_equal = uint16_t(equal);
        std::vector<uint16_t> targets;
        {
            PollTrail trail(b.m.traces);
            ASSERT_TRUE(b.m.run([] { run_label(Rid::gfx_blit_and_shift2_plane_test_ega); }, RoutineKind::FAR, {}).returned);
            for (const auto& p : trail.polls) targets.push_back(p.target);
        }
        const std::vector<uint16_t> want =
            equal ? std::vector<uint16_t>{0x3DC7, 0x3DDF, 0x3DDA, 0x3DDF, 0x3DDA, 0x3DDF, 0x3D85} : std::vector<uint16_t>{0x3D85};
        EXPECT_EQ(targets, want) << equal;
    }
}

TEST(EgaBitmaps, StrayAddressStops) {
    Bench b;
    EXPECT_TRUE(b.m.call(Rid::gfx_blit_stray_entry_3db4_ega).stopped);
}

// The near-plane setter stores its word and returns; it draws nothing.
TEST(EgaBitmaps, NearPlaneSetterStores) {
    for (uint16_t v : {uint16_t(0), uint16_t(0xFF38), uint16_t(0x1234)}) {
        Bench b;
        b.m.outs.clear();
        const CallResult r = b.m.call(Rid::geo_set_near_plane_ega, {v});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(b.m.ds_word(Ega::ds::geo_near_plane_depth), v);
        EXPECT_EQ(r.regs.AX, v);
        EXPECT_TRUE(b.m.outs.empty());
    }
}

// The clearing of an area in one plane, in a buffer and on the screen:
// the cases by shift, edge flags and width. The row loops of shift 0 and of
// three bytes or more close by a decrement and a signed test: 0 rows, or
// 8000h whose decrement overflows, clear one row.
struct AreaCase {
    uint8_t shift, flags, width;
    uint16_t rows;
    std::vector<std::pair<int, uint8_t>> keep;  // byte of the first row, the bits it keeps (others untouched)
};
const AreaCase AREA_CASES[] = {
    {3, 3, 2, 1, {{0, 0xE0}, {1, 0x00}, {2, 0x1F}}},
    {3, 1, 2, 1, {{0, 0x00}, {1, 0x00}, {2, 0x1F}}},
    {3, 2, 2, 1, {{0, 0xE0}, {1, 0x00}}},
    {3, 2, 1, 1, {{0, 0xE0}}},
    {3, 3, 0, 1, {{0, 0xFF}}},
    {0, 1, 3, 2, {{0, 0}, {1, 0}, {2, 0}}},
    {2, 3, 4, 2, {{0, 0xC0}, {1, 0}, {2, 0}, {3, 0}, {4, 0x3F}}},
    {5, 3, 1, 3, {{0, 0xF8}, {1, 0x07}}},
    {0, 3, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
    {0, 3, 3, 0x8000, {{0, 0}, {1, 0}, {2, 0}}},
    {2, 3, 4, 0, {{0, 0xC0}, {1, 0}, {2, 0}, {3, 0}, {4, 0x3F}}},
    {2, 3, 4, 0x8000, {{0, 0xC0}, {1, 0}, {2, 0}, {3, 0}, {4, 0x3F}}},
};
uint16_t g_area[7];
void run_area(Rid id) {
    cpu_regs.AX = g_area[0], cpu_regs.BX = g_area[1], cpu_regs.CX = g_area[2], cpu_regs.DX = g_area[3];
    cpu_regs.SI = g_area[4], cpu_regs.DI = g_area[5], cpu_regs.ES = g_area[6], cpu_regs.DF = 0;
    Ega::fn[size_t(id)]();
}
TEST(EgaBitmaps, ClearAreaInABufferAndOnTheScreen) {
    constexpr int AT = 100, SKIP = 36;
    for (const AreaCase& c : AREA_CASES)
        for (bool screen : {false, true}) {
            Bench b;
            put_blit_tables(b);
            const uint16_t seg = screen ? 0xA000 : 0x5000;
            if (screen) {
                b.paint_ground(0);
                b.reg(0x3C4, 2, 0x04), b.reg(0x3CE, 4, 2);
            } else {
                for (int i = 0; i < 400; i++) b.m.poke(seg, uint16_t(i), {uint8_t(i * 29 + 5)});
            }
            auto plane = [&](int p, int off) {
                if (!screen) return b.m.byte(seg, uint16_t(off));
                uint8_t v = 0;
                for (int k = 0; k < 8; k++) v = uint8_t(v | ((b.ref->pix[size_t(off) * 8 + k] >> p) & 1) << (7 - k));
                return v;
            };
            std::vector<std::vector<uint8_t>> before(4, std::vector<uint8_t>(400));
            for (int p = 0; p < 4; p++)
                for (int i = 0; i < 400; i++) before[size_t(p)][size_t(i)] = plane(p, i);
            g_area[0] = c.flags, g_area[1] = c.shift, g_area[2] = SKIP, g_area[3] = c.width, g_area[4] = c.rows, g_area[5] = AT, g_area[6] = seg;
            ASSERT_TRUE(b.m.run(screen ? [] { run_area(Rid::gfx_blit_clear_area_screen_ega); }
                                       : [] { run_area(Rid::gfx_blit_clear_area_ega); },
                                RoutineKind::NEAR, {})
                            .returned);
            const int p_drawn = screen ? 2 : 0;
            const int row_len = c.width + SKIP;
            const int rows = int16_t(c.rows) <= 1 ? 1 : c.rows;
            for (int p = 0; p < (screen ? 4 : 1); p++)
                for (int i = 0; i < 400; i++) {
                    uint8_t want = before[size_t(p)][size_t(i)];
                    const int r = (i - AT) / row_len, o = (i - AT) % row_len;
                    if (p == p_drawn && i >= AT && r < rows)
                        for (auto [off, keep] : c.keep)
                            if (o == off) want = uint8_t(want & keep);
                    EXPECT_EQ(plane(p, i), want) << "shift " << int(c.shift) << " flags " << int(c.flags) << " width "
                                                 << int(c.width) << " rows " << c.rows << (screen ? " screen" : " buffer") << " plane " << p
                                                 << " byte " << i;
                }
        }
}

// Each loop of the two clearing routines polls at its own head, and each
// pass's first block is charged there: the row loops of shift 0, of one
// byte, of two bytes and of three or more (two rows: one repeat each), the
// middle-byte and shift-0 byte loops on the screen (two bytes a row of
// them: one repeat a row). The routines' bytes up to B1F0 and BE76 fix
// their other blocks: shift 0's row end (B197 past REP STOSB, BE01 past
// the byte loop) and RET (B19C, BE06); the shifted masks' preparation
// (B19D, BE07), with a run from each edge's JNZ where the edge is inside
// (B1AC and B1B5, BE16 and BE1F; both edges cut, one run); the set-up of one byte (B1E2, BE63) and of two (B1D2,
// BE4C) where the JL and JZ land; step 7's row end past its middle bytes
// (B1C9, BE3C); and the RET each loop's last pass runs into.
TEST(EgaBitmaps, TheClearAreasLoopHeads) {
    struct Case {
        uint16_t shift, flags, width;
        std::vector<uint16_t> buffer, screen;                // the heads polled, in order
        std::vector<uint16_t> buffer_blocks, screen_blocks;  // the blocks charged at a head, in order
    };
    const Case cases[] = {
        {0, 0, 2, {0xB193}, {0xBDFB, 0xBDF9, 0xBDFB}, {0xB193, 0xB197, 0xB193, 0xB197, 0xB19C},
         {0xBDF9, 0xBDFB, 0xBDFB, 0xBE01, 0xBDF9, 0xBDFB, 0xBDFB, 0xBE01, 0xBE06}},
        {3, 3, 0, {0xB1E8}, {0xBE69}, {0xB19D, 0xB1AC, 0xB1B5, 0xB1E2, 0xB1E8, 0xB1E8, 0xB1EF},
         {0xBE07, 0xBE16, 0xBE1F, 0xBE63, 0xBE69, 0xBE69, 0xBE75}},
        {3, 3, 1, {0xB1D6}, {0xBE50}, {0xB19D, 0xB1AC, 0xB1B5, 0xB1D2, 0xB1D6, 0xB1D6, 0xB1E1},
         {0xBE07, 0xBE16, 0xBE1F, 0xBE4C, 0xBE50, 0xBE50, 0xBE62}},
        {3, 3, 3, {0xB1C1}, {0xBE36, 0xBE2B, 0xBE36},
         {0xB19D, 0xB1AC, 0xB1B5, 0xB1C1, 0xB1C9, 0xB1C1, 0xB1C9, 0xB1D1},
         {0xBE07, 0xBE16, 0xBE1F, 0xBE2B, 0xBE36, 0xBE36, 0xBE3C, 0xBE2B, 0xBE36, 0xBE36, 0xBE3C, 0xBE4B}},
        {3, 0, 3, {0xB1C1}, {0xBE2B}, {0xB19D, 0xB1C1, 0xB1C9, 0xB1C1, 0xB1C9, 0xB1D1},
         {0xBE07, 0xBE2B, 0xBE36, 0xBE3C, 0xBE2B, 0xBE36, 0xBE3C, 0xBE4B}},
    };
    for (const Case& c : cases)
        for (bool screen : {false, true}) {
            SCOPED_TRACE(std::to_string(c.width) + (screen ? " screen" : " buffer"));
            Bench b;
            put_blit_tables(b);
            const uint16_t seg = screen ? 0xA000 : 0x5000;
            if (screen) b.paint_ground(0), b.reg(0x3C4, 2, 0x04), b.reg(0x3CE, 4, 2);
            g_area[0] = c.flags, g_area[1] = c.shift, g_area[2] = 36, g_area[3] = c.width, g_area[4] = 2, g_area[5] = 100,
            g_area[6] = seg;
            std::vector<uint16_t> targets, blocks;
            {
                PollTrail trail(b.m.traces);
                EntryCharge charge;
                ASSERT_TRUE(b.m.run(screen ? [] { run_area(Rid::gfx_blit_clear_area_screen_ega); }
                                           : [] { run_area(Rid::gfx_blit_clear_area_ega); },
                                    RoutineKind::NEAR, {})
                                .returned);
                for (const auto& p : trail.polls) targets.push_back(p.target);
                const uint16_t entry = screen ? 0xBDF0 : 0xB18A;
                for (uint16_t at : charge.offsets())
                    if (at != entry) blocks.push_back(at);
            }
            EXPECT_EQ(targets, screen ? c.screen : c.buffer);
            EXPECT_EQ(blocks, screen ? c.screen_blocks : c.buffer_blocks);
        }
}

// On the screen the middle bytes of a row are a loop of their own (head
// 2AF7:BE36), its repeats poll points; in a buffer they are one string store.
TEST(EgaBitmaps, TheScreenAreasMiddleByteLoopPolls) {
    for (bool screen : {true, false}) {
        Bench b;
        put_blit_tables(b);
        const uint16_t seg = screen ? 0xA000 : 0x5000;
        if (screen) b.paint_ground(0), b.reg(0x3C4, 2, 0x04), b.reg(0x3CE, 4, 2);
        g_area[0] = 3, g_area[1] = 2, g_area[2] = 36, g_area[3] = 4, g_area[4] = 1, g_area[5] = 100, g_area[6] = seg;
        PollTrail trail(b.m.traces);
        ASSERT_TRUE(b.m.run(screen ? [] { run_area(Rid::gfx_blit_clear_area_screen_ega); }
                                   : [] { run_area(Rid::gfx_blit_clear_area_ega); },
                            RoutineKind::NEAR, {})
                        .returned);
        const auto middle = std::count_if(trail.polls.begin(), trail.polls.end(), [](const auto& p) { return p.target == 0xBE36; });
        if (screen) {
            EXPECT_GT(middle, 0) << "the screen's middle bytes repeat their loop";
        } else {
            EXPECT_EQ(middle, 0) << "a buffer's middle bytes are a string store";
        }
    }
}

// The body's own set pass (header byte 13's high nibble, a copy) runs the
// clearing routines' loops with no heads of its own: each of its repeats
// polls at the entry, none at the heads the clearing routines keep past
// their entries (their shift-0 row and byte loops, the middle-byte loop).
// Three bytes a row, two rows, the set plane alone: at shift 0 on the
// screen two byte repeats a row and one row repeat, in a buffer the row
// repeat; at shift 3 (four bytes a row) on the screen one middle repeat a
// row and one row repeat, in a buffer the row repeat.
TEST(EgaBitmaps, TheSetPassPollsAtTheEntry) {
    const Entry& e = ENTRIES[11];  // draw
    const uint16_t entry = Ega::addr[size_t(e.id)].off;
    struct Case {
        int shift;
        Path path;
        long repeats;
    };
    const Case cases[] = {{0, Path::SHOWN, 5}, {0, Path::BUFFER, 1}, {3, Path::SHOWN, 3}, {3, Path::BUFFER, 1}};
    for (const Case& c : cases) {
        const std::string what = std::string(path_name(c.path)) + " shift " + std::to_string(c.shift);
        long at_entry[2] = {};
        for (int set : {0, 1}) {
            const Bmp bm{3, 2, 0, 0, {0x00, uint8_t(set ? 0x10 : 0x00), 0, 0}, 6};
            Bench b;
            prepare(b, c.path);
            std::vector<uint16_t> targets;
            {
                PollTrail trail(b.m.traces);
                ASSERT_TRUE(draw(b, e, bm, 8 * 5 + c.shift, 10).returned) << what;
                for (const auto& p : trail.polls) targets.push_back(p.target);
            }
            for (uint16_t past : {0x09, 0x0B, 0x46})
                EXPECT_EQ(std::count(targets.begin(), targets.end(), uint16_t(entry + past)), 0)
                    << what << ": polls to " << std::hex << entry + past;
            at_entry[set] = std::count(targets.begin(), targets.end(), entry);
        }
        EXPECT_EQ(at_entry[1] - at_entry[0], c.repeats + 4) << what << ": the set pass's repeats and its four planes";
    }
}

// The buffer clear leaves its registers as its steps set them: AH the first
// byte's keep mask (with the last's where a row covers one byte), AL the
// edge flags or 0 for three bytes or more, DH the last byte's keep mask, DL
// the bytes a row covers less 2, CX run down by the loop or the string
// store, BX the skip, SI the rows unless a row loop counted them down, DI
// past the last row.
TEST(EgaBitmaps, TheBufferClearLeavesItsRegistersAsItsStepsSetThem) {
    struct Case {
        uint16_t shift, flags, width;
        uint16_t ax, bx, dx, si, di;
    };
    constexpr uint16_t AT = 100, SKIP = 36, ROWS = 2;
    const Case cases[] = {
        {0, 3, 2, 0x0000, SKIP, 2, 0, AT + 2 * (2 + SKIP)},                // shift 0
        {3, 3, 2, 0xE000, SKIP, 0x1F01, 0, AT + 2 * (2 + SKIP)},           // three bytes a row
        {3, 2, 2, 0xE002, SKIP + 1, 0x0000, ROWS, AT + 2 * (2 + SKIP)},    // two
        {3, 2, 1, 0xE002, SKIP + 1, 0x00FF, ROWS, AT + 2 * (1 + SKIP)},    // one
        {3, 1, 0, 0x1F01, SKIP, 0x1FFF, ROWS, AT + 2 * SKIP},              // one, the last byte's mask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << ", flags " << c.flags << ", width " << c.width);
        Bench b;
        put_blit_tables(b);
        g_area[0] = c.flags, g_area[1] = c.shift, g_area[2] = SKIP, g_area[3] = c.width, g_area[4] = ROWS, g_area[5] = AT,
        g_area[6] = 0x5000;
        const CallResult r = b.m.run([] { run_area(Rid::gfx_blit_clear_area_ega); }, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(r.regs.BX, c.bx);
        EXPECT_EQ(r.regs.CX, 0);
        EXPECT_EQ(r.regs.DX, c.dx);
        EXPECT_EQ(r.regs.SI, c.si);
        EXPECT_EQ(r.regs.DI, c.di);
    }
}

// In a buffer the bytes a row clears whole are one string store, which the
// kit charges a cycle a repetition: two more bytes a row, two more cycles.
TEST(EgaBitmaps, TheBufferClearsStringStoreChargesItsRepetitions) {
    for (uint16_t shift : {0, 3}) {
        uint64_t cost[2] = {};
        for (int wider = 0; wider < 2; wider++) {
            Bench b;
            put_blit_tables(b);
            g_area[0] = 3, g_area[1] = shift, g_area[2] = 36, g_area[3] = uint16_t(3 + 2 * wider), g_area[4] = 1,
            g_area[5] = 100, g_area[6] = 0x5000;
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(b.m.run([] { run_area(Rid::gfx_blit_clear_area_ega); }, RoutineKind::NEAR, {}).returned);
            cost[wider] = cpu_cycles - before;
        }
        EXPECT_EQ(cost[1] - cost[0], 2u) << "shift " << shift;
    }
}

// The clearing routines' instructions, as their loop heads' offsets fix them
// (B193, B1C1, B1D6, B1E8 and the next routine at B1F0; BDF9, BDFB, BE2B,
// BE36, BE50, BE69 and BE76): the entry's shift test, the masks (one more
// with the left edge clipped, three with the right), a shift's row loop
// with its own set-up, the near return. A buffer's string store charges a
// cycle a byte; on the screen each byte is a read, a store and a LOOP.
TEST(EgaBitmaps, TheClearAreasChargeTheirInstructions) {
    struct Case {
        uint16_t shift, flags, width, rows;
        uint64_t buffer, screen;
    };
    const Case cases[] = {
        {0, 3, 3, 2, 4 + 2 * (2 + 3 + 3) + 1, 4 + 2 * (1 + 3 * 3 + 3) + 1},
        {3, 3, 2, 2, 15 + 2 * (4 + 1 + 4) + 1, 15 + 2 * (5 + 3 + 7) + 1},  // three bytes a row
        {3, 0, 3, 2, 19 + 2 * (4 + 1 + 4) + 1, 19 + 2 * (5 + 3 + 7) + 1},  // both edges clipped
        {3, 3, 1, 2, 13 + 2 * 5 + 1, 13 + 2 * 8 + 1},                      // two bytes a row
        {3, 3, 0, 2, 15 + 2 * 3 + 1, 15 + 2 * 5 + 1},                      // one byte a row
    };
    for (const Case& c : cases)
        for (bool screen : {false, true}) {
            SCOPED_TRACE(testing::Message() << "shift " << c.shift << " flags " << c.flags << " width " << c.width
                                            << (screen ? " screen" : " buffer"));
            Bench b;
            put_blit_tables(b);
            const uint16_t seg = screen ? 0xA000 : 0x5000;
            if (screen) b.paint_ground(0), b.reg(0x3C4, 2, 0x04), b.reg(0x3CE, 4, 2);
            g_area[0] = c.flags, g_area[1] = c.shift, g_area[2] = 36, g_area[3] = c.width, g_area[4] = c.rows,
            g_area[5] = 100, g_area[6] = seg;
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(b.m.run(screen ? [] { run_area(Rid::gfx_blit_clear_area_screen_ega); }
                                       : [] { run_area(Rid::gfx_blit_clear_area_ega); },
                                RoutineKind::NEAR, {})
                            .returned);
            EXPECT_EQ(cpu_cycles - before, screen ? c.screen : c.buffer);
        }
}

// The screen's accesses in order: reads and writes of A000h, with their offsets.
struct ScreenAccess {
    bool write;
    uint16_t off;
};
std::vector<ScreenAccess>*& access_log() {
    static std::vector<ScreenAccess>* log = nullptr;
    return log;
}

// AND and OR at a byte column on either page move each byte with a string
// move onto a destination byte read first: the read of the destination
// (the latches), then the move's read of the source, then its write. With
// the bitmap itself in video memory its reads load the latches too, so
// the order shows in the accesses before each write.
TEST(EgaBitmaps, AlignedAndOrReadTheDestinationBeforeTheSource) {
    constexpr uint16_t SCREEN = 0xA000, IN_VIDEO = 0x6000;  // past both pages
    const uint16_t data = uint16_t(IN_VIDEO + 16);
    const Bmp& bm = C;  // one byte a row, four rows, two data planes
    for (int ei : {2, 14})  // AND and OR at the header's place
        for (Path path : {Path::SHOWN, Path::HIDDEN}) {
            const Entry& e = ENTRIES[ei];
            Bench b;
            prepare(b, path);
            // The bitmap in plane 0, which the routine's reads select.
            put_bitmap(b.m, bm, 16, 3);
            b.reg(0x3CE, 5, 0), b.reg(0x3CE, 8, 0xFF), b.reg(0x3CE, 3, 0), b.reg(0x3C4, 2, 0x01);
            for (uint16_t i = 0; i < 16 + 4 * bm.size(); i++)
                cpu_write_byte(SCREEN, uint16_t(IN_VIDEO + i), b.m.byte(BITMAP_SEG, uint16_t(BITMAP + i)));
            b.reg(0x3C4, 2, 0x0F);
            b.m.outs.clear();

            std::vector<ScreenAccess> log;
            access_log() = &log;
            auto* const read = cpu_planar_read_hook;
            auto* const write = cpu_planar_write_hook;
            cpu_planar_read_hook = [](uint16_t seg, uint16_t off) {
                access_log()->push_back({false, off});
                return Bench::read_through(seg, off);
            };
            cpu_planar_write_hook = [](uint16_t seg, uint16_t off, uint8_t v) {
                access_log()->push_back({true, off});
                Bench::write_through(seg, off, v);
            };
            const CallResult r = b.m.call(e.id, {Far{IN_VIDEO, SCREEN}});
            cpu_planar_read_hook = read, cpu_planar_write_hook = write;
            access_log() = nullptr;
            ASSERT_TRUE(r.returned) << e.name;

            int moves = 0;
            for (size_t i = 2; i < log.size(); i++) {
                const ScreenAccess& w = log[i];
                if (!w.write || w.off >= IN_VIDEO) continue;
                const bool source_read = !log[i - 1].write && log[i - 1].off >= data;
                const bool destination_read = !log[i - 2].write && log[i - 2].off == w.off;
                if (source_read && destination_read) moves++;
            }
            EXPECT_EQ(moves, 2 * bm.w * bm.h) << e.name << " " << path_name(path)
                                               << ": destination read, source read, write";
        }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Calls that find nothing visible: every block of their path is counted
// (the entry's, the position code's, the set-up's, the common exit's).
TEST(EgaBitmaps, ChargesOfTheEntriesAndTheClippedSetUp) {
    struct Case {
        const char* what;
        const Entry& e;
        const Bmp& bm;
        int x, y;
        std::vector<uint16_t> blocks;
        uint64_t cycles;
    };
    const Case cases[] = {
        {"wholly above", ENTRIES[10], A, 40, 0, {0x56AB, 0x570C, 0x572F, 0x572C, 0x5C4C}, 19 + 7 + 4 + 1 + 6},
        {"wholly below", ENTRIES[10], A, 40, 50, {0x56AB, 0x570C, 0x571F, 0x5728, 0x572C, 0x5C4C}, 19 + 7 + 3 + 2 + 1 + 6},
        {"wholly right", ENTRIES[4], A, 8 * 20, 20, {0x3CFA, 0x56C8, 0x570C, 0x571F, 0x5750, 0x577E, 0x5787, 0x572C, 0x5C4C},
         13 + 7 + 7 + 3 + 17 + 3 + 3 + 1 + 6},
        {"ends at the window, shift 0", ENTRIES[17], A, 0, 20,
         {0x77D0, 0x56FA, 0x571F, 0x5750, 0x5794, 0x579F, 0x57BB, 0x57C1, 0x5826, 0x5C4C},
         13 + 13 + 3 + 17 + 4 + 8 + 3 + 3 + 1 + 6},
        {"wholly left", ENTRIES[9], A, -40, 20, {0x5673, 0x570C, 0x571F, 0x5750, 0x5794, 0x572C, 0x5C4C},
         21 + 7 + 3 + 17 + 4 + 1 + 6},
        {"top cut to nothing by the bottom", ENTRIES[16], A, 40, 8,
         {0x77B0, 0x56C8, 0x570C, 0x572F, 0x573A, 0x574C, 0x572C, 0x5C4C}, 13 + 7 + 7 + 4 + 8 + 2 + 1 + 6},
    };
    for (const Case& c : cases) {
        Bench b;
        prepare(b, Path::SHOWN);
        set_window(b, c.y == 8 ? Window{3, 20, 10, 10} : Window{3, 20, 10, 50});
        b.m.blocks.clear();
        b.m.outs.clear();
        const uint64_t cycles = cpu_cycles;
        ASSERT_TRUE(draw(b, c.e, c.bm, c.x, c.y).returned) << c.what;
        EXPECT_EQ(cpu_cycles - cycles, c.cycles) << c.what;
        EXPECT_EQ(b.m.blocks, c.blocks) << c.what;
        EXPECT_TRUE(b.m.outs.empty()) << c.what;
    }
}

// A damaged width of 32767 at column 1, shift 1: the columns' sum wraps
// and nothing is cut on the right, and the drawn columns and the shift add
// up to 32768, above 0 though the word's sign is set (JLE reads the ADD's
// overflow), so the set-up goes on into the body as the game's does.
// Every row loop of the body closes with DEC and JG: a header height of
// 1 or below, 8000h (whose decrement overflows) among them, draws the first
// row alone, clipped or not, at shift 0 and at shifts, on each path; and
// a buffer's bound counts that one row.
TEST(EgaBitmaps, HeightsOfOneOrBelowDrawOneRow) {
    const Bmp one{2, 1, 0, 0, {0x0F, 0x00, 0x00, 0x00}, 7};
    for (int ei : {1, 4, 7, 10, 13, 16})  // each group at a point, unclipped and clipped
        for (Path path : {Path::SHOWN, Path::HIDDEN, Path::BUFFER})
            for (uint16_t height : {0x0001, 0x0000, 0xFFFF, 0x8000})
                for (int x : {16, 18, 19}) {  // shift 0, 2 (the AND buffer loop of its own) and 3
                    const Entry& e = ENTRIES[ei];
                    Bench b;
                    prepare(b, path);
                    const Window all{0, 40, 0, path == Path::BUFFER ? 80 : 200};
                    set_window(b, all);
                    Picture want = start_picture(path);
                    put_bitmap(b.m, one, int16_t(x), 5);
                    b.m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2), height);
                    const std::string name = std::string(e.name) + " " + path_name(path) + " height " +
                                             std::to_string(height) + " x " + std::to_string(x);
                    const bool returned = b.m.call(e.id, {Far{BITMAP, BITMAP_SEG}, int16_t(x), int16_t(5)}).returned;
                    EXPECT_TRUE(returned) << name;
                    if (!returned) continue;
                    render(want, one, e.g, x, 5, all, path == Path::SHOWN);
                    if (path == Path::BUFFER) {
                        EXPECT_EQ(difference(surface_picture(b, BIG), want), "") << name;
                        expect_outside_untouched(b, BIG, name);
                    } else {
                        const uint16_t page = path == Path::SHOWN ? 0 : PAGE_1;
                        EXPECT_EQ(difference(b.frame(page), want), "") << name << " (frame builder)";
                        EXPECT_EQ(difference(b.ref_picture(page), want), "") << name << " (test card)";
                    }
                }
}

TEST(EgaBitmaps, AWidthWhoseSumWithTheShiftWrapsIsDrawn) {
    for (int ei : {4, 10, 16}) {  // AND, replace, OR at a point
        Bench b;
        prepare(b, Path::SHOWN);
        set_window(b, {0, 40, 0, 200});
        put_bitmap(b.m, Bmp{1, 1, 0, 0, {0x01, 0, 0, 0}, 5}, 9, 10);
        b.m.poke_word(BITMAP_SEG, BITMAP, 0x7FFF);
        b.m.blocks.clear();
        ASSERT_TRUE(b.m.call(ENTRIES[ei].id, {Far{BITMAP, BITMAP_SEG}, int16_t(9), int16_t(10)}).returned);
        const auto at = std::find(b.m.blocks.begin(), b.m.blocks.end(), uint16_t(0x57C1));
        ASSERT_NE(at, b.m.blocks.end()) << ENTRIES[ei].name;
        ASSERT_LT(at + 1, b.m.blocks.end()) << ENTRIES[ei].name;
        EXPECT_EQ(at[1], 0x57C9) << ENTRIES[ei].name << ": the join, not the exit at 5826";
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A row of the clipped buffer loops costs what their table counts: the
// difference between a bitmap of two rows and the same of one row.
TEST(EgaBitmaps, ClippedBufferRowCharges) {
    constexpr uint32_t FROM_SOURCE[8] = {0, 5, 6, 7, 7, 6, 5, 4};
    constexpr uint32_t PER_BYTE[8] = {0, 8, 9, 10, 11, 11, 10, 9};
    struct Place {
        int column, cx;
        bool left_in, spill;
    };
    const Place places[] = {{1, 1, false, true}, {0, 0, false, true}, {5, 3, true, true}, {18, 2, true, false}};
    const int groups[3] = {4, 10, 16};  // AND, replace, OR: the clipped entries at a given place
    for (int gi : groups) {
        const Entry& e = ENTRIES[gi];
        const bool copy = e.g == Group::REPLACE;
        for (int k : {0, 1, 3, 4, 7})
            for (const Place& pl : places) {
                if (k == 0 && !pl.left_in) continue;  // shift 0 never reads left of the window
                uint64_t cost[2];
                for (int rows = 1; rows <= 2; rows++) {
                    Bench b;
                    prepare(b, Path::BUFFER);
                    set_window(b, {3, 20, 0, 80});
                    const Bmp bm{3, uint8_t(rows), 0, 0, {0x01, 0, 0, 0}, 8};
                    const uint64_t before = cpu_cycles;
                    ASSERT_TRUE(draw(b, e, bm, 8 * pl.column + k, 10).returned);
                    cost[rows - 1] = cpu_cycles - before;
                }
                // Inside the window on both sides the entry runs the member
                // not cut sideways: shift 0 keeps the advance in DX (no ADD
                // SI), AND and OR of the other shifts end a row as the
                // shift-2 loop does.
                const bool plain = pl.left_in && pl.spill;
                uint64_t want;
                if (k == 0) {
                    want = copy ? (plain ? 5 : 6) + pl.cx : 1 + 4 * pl.cx + (plain ? 3 : 4);
                } else if (plain && !copy) {
                    want = 2 + pl.cx * PER_BYTE[k] + (e.g == Group::AND ? 5 : 4);
                } else {
                    want = (copy && k >= 4) ? 3 : 4;
                    want += pl.left_in ? (copy ? (k >= 4 ? 2 : 1) : 0) : FROM_SOURCE[k] + (copy && k >= 4 && pl.cx ? 1 : 0);
                    want += pl.cx * PER_BYTE[k] + (pl.cx ? 2 : 0);  // no bit-0 test when nothing but the spill shows
                    if (pl.spill) want += e.g == Group::AND ? 2 : copy ? 4 : 1;
                    want += 4;
                }
                EXPECT_EQ(cost[1] - cost[0], want) << e.name << " shift " << k << " column " << pl.column;
            }
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A row of the clipped screen loops costs what their tables count, each
// register write with its wait: the difference between two rows and one.
TEST(EgaBitmaps, ClippedScreenRowCharges) {
    constexpr uint32_t FROM_SOURCE[8] = {0, 5, 6, 7, 7, 6, 5, 4};
    constexpr uint32_t PER_BYTE[8] = {0, 8, 9, 10, 11, 11, 10, 9};
    constexpr uint32_t FIRST_BYTE[8] = {0, 10, 11, 12, 13, 13, 12, 11};
    const uint64_t out = cpu_io_wait_out_word;
    struct Place {
        int column, cx;
        bool left_in, spill;
    };
    const Place places[] = {{1, 1, false, true}, {0, 0, false, true}, {5, 3, true, true}, {18, 2, true, false}};
    for (Path path : {Path::SHOWN, Path::HIDDEN})
        for (int gi : {4, 10, 16})
            for (int k : {1, 3, 4, 7})
                for (const Place& pl : places) {
                    uint64_t cost[2];
                    for (int rows = 1; rows <= 2; rows++) {
                        Bench b;
                        prepare(b, path);
                        set_window(b, {3, 20, 0, 200});
                        const Bmp bm{3, uint8_t(rows), 0, 0, {0x01, 0, 0, 0}, 9};
                        const int x = 8 * pl.column + k;  // column 0: ends where the window starts
                        const uint64_t before = cpu_cycles;
                        ASSERT_TRUE(draw(b, ENTRIES[gi], bm, x, 10).returned);
                        cost[rows - 1] = cpu_cycles - before;
                    }
                    const bool direct = !pl.left_in && pl.cx == 0;
                    uint64_t want;
                    if (path == Path::SHOWN) {
                        want = 1 + 14 + 2 * out + (pl.left_in ? 1 : FROM_SOURCE[k]) + pl.cx * PER_BYTE[k] + (direct ? 0 : 2) +
                               (pl.spill ? 4 : 0) + 5 + 4;
                    } else {
                        want = 3;
                        int middle = pl.cx;
                        if (pl.left_in) {
                            want += FIRST_BYTE[k] + out;
                            middle--;
                        } else {
                            want += FROM_SOURCE[k] + (pl.cx ? 1 : 0);
                        }
                        if (middle > 0) want += 2 + out + uint64_t(middle) * PER_BYTE[k];
                        want += (direct ? 0 : 2) + (pl.spill ? 4 + out : 0) + 4;
                    }
                    EXPECT_EQ(cost[1] - cost[0], want) << ENTRIES[gi].name << " " << path_name(path) << " shift " << k
                                                       << " column " << pl.column;
                }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The join on a frame whose loop table names no loop: the screen paths'
// jumps stop at their places, the displayed page's and the hidden page's.
void run_join_bad_table() {
    Here<Ega> R{Rid::gfx_or_bitmap_fast_hotspot_ega};
    R.enter(0x30);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.set_local(-0x22, Ega::cs::gfx_blit_or_loops_ega);
    R.set_local(-0x2E, 0x1234);
    R.set_local_byte(-0x26, 0x10);
    R.set_local_byte(-0x24, 2);
    Ega::fn[size_t(Rid::gfx_blit_fast_hotspot_join_ega)]();
}
TEST(EgaBitmaps, ALoopTableNamingNoLoopStops) {
    for (auto [path, place] : {std::pair{Path::SHOWN, "2AF7:5A7F"}, std::pair{Path::HIDDEN, "2AF7:5BC0"}}) {
        SCOPED_TRACE(path_name(path));
        Bench b;
        prepare(b, path);
        put_bitmap(b.m, C, 0, 0);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(b.m.run(run_join_bad_table, RoutineKind::FAR, {Far{BITMAP, BITMAP_SEG}, 77, 33}).stopped);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(place), std::string::npos) << said;
    }
}

// The screen paths leave with the registers of their exits' word OUTs to
// the graphics controller: AX 0003h (function select back to replace) and
// DX 03CEh, the displayed page's exit and the hidden page's alike, from
// every entry, at a whole and a shifted column.
TEST(EgaBitmaps, TheScreenExitsLeaveAxAndDxOfTheirOuts) {
    for (const Entry& e : ENTRIES)
        for (Path path : {Path::SHOWN, Path::HIDDEN})
            for (int x : {16, 19}) {
                SCOPED_TRACE(std::string(e.name) + " " + path_name(path) + " x " + std::to_string(x));
                Bench b;
                prepare(b, path);
                const CallResult r = draw(b, e, A, x, 20);
                ASSERT_TRUE(r.returned);
                EXPECT_EQ(r.regs.AX, 0x0003);
                EXPECT_EQ(r.regs.DX, 0x03CE);
            }
}

// The entries' first blocks up to the body: the group's prologue and its
// jump, the position code, the join (57D2 a block of its own unclipped, in
// 57C9's clipped), then the body at 57FF, or at 57F0 for a header whose
// byte +15 has a high nibble to add (B's), which runs on into 57FF, the
// target of the test's jump and a block of its own.
TEST(EgaBitmaps, EntryBlocksUpToTheBody) {
    struct Case {
        int entry;
        const Bmp& bm;
        std::vector<uint16_t> want;
    };
    const Case cases[] = {
        {2, A, {0x3CBA, 0x5631, 0x57D2, 0x57FF}},  // AND at the header's place
        {14, A, {0x7770, 0x5631, 0x57D2, 0x57FF}}, // OR at the header's place
        {7, A, {0x55E2, 0x5643, 0x57D2, 0x57FF}},  // replace at a given place
        {13, A, {0x7750, 0x55FF, 0x5643, 0x57D2, 0x57FF}},
        {8, A, {0x5614, 0x57D2, 0x57FF}},          // the replace header entry runs on into the join
        {0, A, {0x3C7A, 0x55C7, 0x5643, 0x57D2, 0x57FF}},
        {6, A, {0x55AA, 0x5643, 0x57D2, 0x57FF}},
        {1, B, {0x3C9A, 0x55FF, 0x5643, 0x57D2, 0x57F0, 0x57FF}},
        {10, A, {0x56AB, 0x570C, 0x571F, 0x5750, 0x577E, 0x57C1, 0x57C9, 0x57FF}},
        {4, B, {0x3CFA, 0x56C8, 0x570C, 0x571F, 0x5750, 0x577E, 0x57C1, 0x57C9, 0x57F0, 0x57FF}},
        {17, A, {0x77D0, 0x56FA, 0x571F, 0x5750, 0x577E, 0x57C1, 0x57C9, 0x57FF}},
    };
    for (const auto& [i, bm, want] : cases) {
        Bench b;
        prepare(b, Path::BUFFER);
        b.m.blocks.clear();
        ASSERT_TRUE(draw(b, ENTRIES[i], bm, 20, 10).returned);
        ASSERT_GE(b.m.blocks.size(), want.size());
        EXPECT_EQ(std::vector<uint16_t>(b.m.blocks.begin(), b.m.blocks.begin() + long(want.size())), want) << ENTRIES[i].name;
    }
}

// The OR entries jump back to their position code, a poll point that finds
// the flags of the prologue's SUB SP,30h and none of the caller's: SP is
// FEF2h there with a given place (FEC2h after it), FEF6h with the header's
// (FEC6h), so no borrow, no zero, the sign set, no overflow, no half borrow,
// and the parity of the low byte C2h (odd) or C6h (even). The caller's
// flags are each the other way.
TEST(EgaBitmaps, TheJumpBackPollsWithTheFlagsOfThePrologue) {
    struct Case {
        int entry;
        uint16_t target;
        uint8_t pf;
    };
    const Case cases[] = {
        {12, 0x55C7, 0}, {13, 0x55FF, 0}, {14, 0x5631, 1}, {15, 0x5690, 0}, {16, 0x56C8, 0}, {17, 0x56FA, 1},
    };
    for (const Case& c : cases) {
        const Entry& e = ENTRIES[c.entry];
        Bench b;
        prepare(b, Path::BUFFER);
        PollTrail trail(b.m.traces);
        cpu_regs.CF = 1, cpu_regs.ZF = 1, cpu_regs.SF = 0, cpu_regs.OF = 1, cpu_regs.AF = 1;
        cpu_regs.PF = uint8_t(!c.pf);
        ASSERT_TRUE(draw(b, e, A, 20, 10).returned) << e.name;
        ASSERT_FALSE(trail.polls.empty()) << e.name;
        const PollTrail::Poll& p = trail.polls.front();
        EXPECT_EQ(p.target, c.target) << e.name;
        const uint8_t got[6] = {p.regs.CF, p.regs.ZF, p.regs.SF, p.regs.OF, p.regs.PF, p.regs.AF};
        const uint8_t want[6] = {0, 0, 1, 0, c.pf, 0};
        EXPECT_TRUE(std::equal(got, got + 6, want)) << e.name << ": CF ZF SF OF PF AF " << int(got[0]) << int(got[1])
                                                    << int(got[2]) << int(got[3]) << int(got[4]) << int(got[5]);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The clipped entries at each edge of the window (byte columns 3 to 19,
// pixels 24 to 159; rows 10 to 49): ending on its last column or row and
// one past it, starting on it and one beyond, at shifts 0 and 3, on the
// shown page painted with the ground and with its complement, so that a
// stray write shows whatever it stores.
TEST(EgaBitmaps, ClippedEntriesAtEachEdgeOfTheWindow) {
    const Window win{3, 20, 10, 50};
    const clip_edges::Window pixels{8 * win.cmin, 8 * win.cmax, win.ymin, win.ymax};
    for (int ei : {4, 10, 16})  // AND, replace, OR at a point
        for (const clip_edges::Place& p : clip_edges::places(pixels, 8 * A.w, A.h))
            for (int shift : {0, 3})
                for (bool inverted : {false, true}) {
                    const Entry& e = ENTRIES[ei];
                    Bench b;
                    prepare(b, Path::SHOWN);
                    Picture want = ground_picture();
                    if (inverted) {
                        for (uint8_t& c : want.c) c = uint8_t(15 - c);
                        b.paint(0, want);
                    }
                    set_window(b, win);
                    const int x = p.x + shift;
                    ASSERT_TRUE(draw(b, e, A, x, p.y).returned) << e.name;
                    render(want, A, e.g, x, p.y, win, true);
                    const std::string what = std::string(e.name) + " " + p.what + " shifted by " + std::to_string(shift) +
                                             (inverted ? " (inverted ground)" : "");
                    EXPECT_EQ(difference(b.frame(0), want), "") << what << " (frame builder)";
                    EXPECT_EQ(difference(b.ref_picture(0), want), "") << what << " (test card)";
                }
}

// The loops that build a plane list or flip a shape's rows poll on their
// back edges: a timer interrupt that waits for a poll point is taken inside
// the loop, before a byte the loop stores on a later pass, which it then
// stores. The hidden page's list: the second data plane's step; the flip:
// the second pair of a row's bytes.
TEST(EgaLoopPolls, EachLoopPollsOnItsBackEdge) {
    struct Loop {
        const char* what;
        std::function<void(Bench&)> set_up;
        std::function<CallResult(Bench&)> run;
        uint16_t seg, off;  // seg 0: the code segment
    };
    const std::vector<Loop> loops = {
        {"hidden page, the plane list", [](Bench& b) { prepare(b, Path::HIDDEN); },
         [](Bench& b) { return draw(b, ENTRIES[7], C, 16, 8); }, 0, uint16_t(Ega::cs::gfx_blit_steps_ega + 2)},
        {"flip, byte pairs",
         [](Bench& b) {
             for (int v = 0; v < 256; v++) b.m.poke(Ega::dgroup, uint16_t(Ega::ds::mod_mirror_bits + v), {uint8_t(~v)});
             b.m.poke_word(BITMAP_SEG, BITMAP, 4), b.m.poke_word(BITMAP_SEG, BITMAP + 2, 1);
             b.m.poke(BITMAP_SEG, BITMAP + 12, {0x01, 0x00, 0x00, 0x00, 0x10, 0x21, 0x32, 0x43});
         },
         [](Bench& b) { return b.m.call(Rid::mod_flip_shape_horizontal_ega, {Far{BITMAP, BITMAP_SEG}}); }, BITMAP_SEG,
         BITMAP + 17},
    };
    for (const Loop& l : loops) {
        uint8_t before = 0, after = 0;
        {
            Bench b;
            l.set_up(b);
            const uint16_t seg = l.seg ? l.seg : b.cs;
            before = b.m.byte(seg, l.off);
            ASSERT_TRUE(l.run(b).returned) << l.what;
            after = b.m.byte(seg, l.off);
            ASSERT_NE(after, before) << l.what << ": the loop stores the byte watched";
        }
        Bench b;
        l.set_up(b);
        const uint16_t seg = l.seg ? l.seg : b.cs;
        uint8_t seen = 0;
        bool taken = false;
        {
            FirstTick<M> tick(b.m, Rid::timer_isr, [&] { seen = b.m.byte(seg, l.off); });
            ASSERT_TRUE(l.run(b).returned) << l.what;
            taken = tick.taken();
        }
        EXPECT_TRUE(taken) << l.what << ": a poll inside the routine";
        if (!taken) continue;
        EXPECT_EQ(seen, before) << l.what << ": taken inside the loop";
        EXPECT_EQ(b.m.byte(seg, l.off), after) << l.what;
    }
}

// The order of a COPY row's accesses off the screen, seen through a plane
// and a bitmap both in segments the planar hooks serve: the members with
// shifts 1 to 3 read the row's first destination byte into the carry before
// the left edge test, so before any source byte and on a left-cut row too;
// shifts 4 to 7 read it only with the left edge inside; the uncut members
// always.
namespace copy_order {
struct Access {
    bool write;
    uint32_t at;
};
std::vector<Access> log;
std::vector<uint8_t> store;  // A0000h-AFFFFh
uint8_t read(uint16_t seg, uint16_t off) {
    const uint32_t at = uint32_t(seg) * 16 + off;
    log.push_back({false, at});
    return store[at - 0xA0000];
}
void write(uint16_t seg, uint16_t off, uint8_t v) {
    const uint32_t at = uint32_t(seg) * 16 + off;
    log.push_back({true, at});
    store[at - 0xA0000] = v;
}
}  // namespace copy_order

TEST(EgaBitmapCopyOrder, TheRowsDestinationByteIsReadAtItsStart) {
    using namespace copy_order;
    constexpr uint16_t SOURCE_SEG = 0xA800;
    constexpr Surface S{64, 8, {0xA100, 0, 0, 0}};
    struct Case {
        int column, shift;  // of the bitmap's left edge; the window's columns are 1 to 5
        bool read_first;
    };
    const Case cases[] = {
        {2, 1, true}, {2, 3, true}, {2, 4, true}, {2, 7, true},     // uncut
        {4, 2, true}, {4, 5, true},                                 // the right edge cut
        {0, 1, true}, {0, 3, true}, {0, 4, false}, {0, 7, false},  // the left edge cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", shift " << c.shift);
        Bench b;
        put_blit_tables(b);
        select_surface(b, S);
        set_window(b, {1, 6, 0, 8});
        const int16_t x = int16_t(8 * c.column + c.shift), y = 2;
        const uint16_t words[6] = {2, 2, 0, 0, uint16_t(x), uint16_t(y)};
        for (int i = 0; i < 6; i++) b.m.poke_word(SOURCE_SEG, uint16_t(BITMAP + 2 * i), words[i]);
        b.m.poke(SOURCE_SEG, uint16_t(BITMAP + 12), {0x01, 0, 0, 0, 0x81, 0x42, 0x24, 0x18});
        store.assign(cpu_memory + 0xA0000, cpu_memory + 0xB0000);
        log.clear();
        cpu_planar_on = 1;
        cpu_planar_read_hook = read, cpu_planar_write_hook = write;
        const bool returned = b.m.call(Rid::gfx_draw_bitmap_at_ega, {Far{BITMAP, SOURCE_SEG}, x, y}).returned;
        cpu_planar_read_hook = nullptr, cpu_planar_write_hook = nullptr, cpu_planar_on = 0;
        ASSERT_TRUE(returned);
        const uint32_t plane = uint32_t(S.planes[0]) * 16, pixels = uint32_t(SOURCE_SEG) * 16 + BITMAP + 16;
        auto first = [&](auto f) { return size_t(std::find_if(log.begin(), log.end(), f) - log.begin()); };
        const size_t store_at = first([&](const Access& a) { return a.write && a.at >= plane && a.at < plane + 0x1000; });
        ASSERT_LT(store_at, log.size()) << "the row is written";
        const uint32_t dest = log[store_at].at;
        EXPECT_EQ(dest, plane + S.row(y) + std::max(c.column, 1)) << "the row's first byte";
        const size_t source_at = first([&](const Access& a) { return !a.write && a.at >= pixels && a.at < pixels + 4; });
        const size_t read_at = first([&](const Access& a) { return !a.write && a.at == dest; });
        if (c.read_first) {
            EXPECT_LT(read_at, source_at) << "the destination byte before the source";
        } else {
            EXPECT_GT(read_at, store_at) << "no read of the byte before its store";
        }
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each block as the instruction hook sees it: its offset, and SP, the port
// writes so far and the cycles at its start (its count already added).
struct Seen {
    uint16_t ip, sp;
    size_t outs;
    uint64_t cycles;
};
std::vector<Seen> g_seen;
const M* g_seen_machine = nullptr;
void (*g_seen_before)(uint16_t) = nullptr;
void note_seen(uint16_t ip) {
    g_seen.push_back({ip, cpu_regs.SP, g_seen_machine->outs.size(), cpu_cycles});
    g_seen_before(ip);
}
// One draw with every block noted.
CallResult draw_seen(Bench& b, const Entry& e, const Bmp& bm, int x, int y) {
    g_seen.clear();
    g_seen_machine = &b.m, g_seen_before = cpu_insn_hook, cpu_insn_hook = note_seen;
    const CallResult r = draw(b, e, bm, x, y);
    cpu_insn_hook = g_seen_before;
    return r;
}

// Every entry's first block is charged and reported at the entry, before
// the prologue pushes BP: SP is still the caller's, the return address on
// top of the arguments.
TEST(EgaBitmaps, TheEntryBlockComesBeforeThePrologue) {
    for (const Entry& e : ENTRIES) {
        Bench b;
        prepare(b, Path::BUFFER);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(draw_seen(b, e, A, 20, 10).returned) << e.name;
        ASSERT_FALSE(g_seen.empty()) << e.name;
        const uint16_t argument_bytes = e.pos == Pos::HEADER ? 4 : 8;
        EXPECT_EQ(g_seen[0].ip, Here<Ega>::at(e.id).off) << e.name;
        EXPECT_EQ(g_seen[0].sp, uint16_t(M::STACK_TOP - argument_bytes - 4)) << e.name << ": SP at the entry's block";
        if (e.id == Rid::gfx_draw_bitmap_at_ega) {
            EXPECT_EQ(g_seen[0].cycles - before, 19u) << e.name;
        }
    }
}

// The hidden page's rows read of the frame only what their loops name: the
// shift-0 loop takes the row advance [bp-0Eh] into DX once for a data
// plane's rows; the shifted loops never read the function byte [bp-26h]
// (the path's start does, for the function select), nor, where not clipped,
// the edge byte [bp-20h] (the path's slot choice does). One data plane of
// three rows, no pre-pass; the stack lies at A800h, where the planar hooks
// serve its reads and log their offsets.
TEST(EgaBitmaps, HiddenPageRowsReadTheFrameAsTheirLoopsName) {
    const Bmp bm{3, 3, 0, 0, {0x01, 0, 0, 0}, 5};
    const Entry& e = ENTRIES[8];  // draw_fast: the far pointer alone, not clipped
    ASSERT_EQ(e.id, Rid::gfx_draw_bitmap_fast_ega);
    constexpr uint16_t BP = uint16_t(M::STACK_TOP - 4 - 4 - 2);
    struct Case {
        int x;
        int16_t word;
        size_t reads;
    };
    const Case cases[] = {{40, -0x0E, 1}, {43, -0x0E, 3}, {43, -0x26, 1}, {43, -0x20, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", [bp-" << std::hex << -c.word << "h]");
        Bench b;
        prepare(b, Path::HIDDEN);
        put_bitmap(b.m, bm, int16_t(c.x), 10);
        std::vector<uint16_t> reads;
        {
            PlanarReads watch;
            cpu_regs.SS = 0xA800;
            ASSERT_TRUE(b.m.call(e.id, {Far{BITMAP, BITMAP_SEG}}).returned);
            reads = watch.offsets;
        }
        EXPECT_EQ(size_t(std::count(reads.begin(), reads.end(), uint16_t(BP + c.word))), c.reads);
    }
}

// The paths end in one block at their exit, 613E on the shown page (and
// for an empty plane list on either page), 6835 after the hidden page's
// planes, the common exit 5C4C for an empty plane list in a buffer (no
// data plane, or none the surface has): its whole count comes at its
// start, and its port writes, the bit mask's (6835) and the function
// select's, come after it.
TEST(EgaBitmaps, TheExitsAreOneBlockEach) {
    const Bmp none{2, 3, 0, 0, {0x10, 0, 0, 0}, 6};      // no data plane: a clearing pass alone
    const Bmp plane_2{2, 3, 0, 0, {0x04, 0, 0, 0}, 6};   // one data plane, for plane 2 alone
    struct Case {
        const char* what;
        Path path;
        const Bmp& bm;
        const Surface& s;
        uint16_t exit;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
    };
    const Case cases[] = {
        {"shown page", Path::SHOWN, A, BIG, 0x613E, {{0x3CE, 0x03}, {0x3CF, 0x00}}},
        {"hidden page", Path::HIDDEN, A, BIG, 0x6835, {{0x3CE, 0x08}, {0x3CF, 0xFF}, {0x3CE, 0x03}, {0x3CF, 0x00}}},
        {"shown page, no data plane", Path::SHOWN, none, BIG, 0x613E, {{0x3CE, 0x03}, {0x3CF, 0x00}}},
        {"hidden page, no data plane", Path::HIDDEN, none, BIG, 0x613E, {{0x3CE, 0x03}, {0x3CF, 0x00}}},
        {"buffer, no data plane", Path::BUFFER, none, BIG, 0x5C4C, {}},
        {"buffer, none of its planes", Path::BUFFER, plane_2, BIG_NO_PLANE_2, 0x5C4C, {}},
    };
    for (const Case& c : cases)
        for (const Entry& e : ENTRIES) {
            const std::string what = std::string(e.name) + ", " + c.what;
            Bench b;
            prepare(b, c.path, c.s);
            ASSERT_TRUE(draw_seen(b, e, c.bm, 8 * 5 + 3, 10).returned) << what;
            ASSERT_FALSE(g_seen.empty()) << what;
            const Seen& last = g_seen.back();
            EXPECT_EQ(last.ip, c.exit) << what;
            EXPECT_EQ(cpu_cycles - last.cycles, (c.writes.size() / 2) * uint64_t(cpu_io_wait_out_word))
                << what << ": nothing but the writes' waits after the exit's block";
            ASSERT_LE(last.outs, b.m.outs.size()) << what;
            using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
            EXPECT_EQ(Writes(b.m.outs.begin() + long(last.outs), b.m.outs.end()), c.writes) << what;
        }
}

// The members that start with a step of their own run it once a call: the
// shift-0 buffer members' load of DX before their plane head, the shown
// page's loads of SI and DI before its row loop. No back edge goes to the
// member's start. Two data planes of three rows, so that both loops go
// round; the clipped entries cut on the left (window columns 3 to 39) take
// the members of cut rows.
TEST(EgaBitmaps, AMembersOwnStartRunsOnce) {
    const Bmp bm{3, 3, 0, 0, {0x01, 0x02, 0, 0}, 5};
    constexpr uint16_t COPY_SHIFT_0[2] = {0x5C26, 0x5E31}, AND_SHIFT_0[2] = {0x3D5A, 0x3F46}, OR_SHIFT_0[2] = {0x7810, 0x79E7};
    constexpr uint16_t SHOWN_AT[2][8] = {{0x60FD, 0x61B0, 0x620E, 0x626E, 0x62D0, 0x6334, 0x6398, 0x63FA},
                                         {0x60FD, 0x645A, 0x64D1, 0x654C, 0x65CB, 0x664B, 0x66C9, 0x6743}};
    for (const Entry& e : ENTRIES)
        for (Path path : {Path::BUFFER, Path::SHOWN})
            for (int k : {0, 3, 6}) {
                if (path == Path::BUFFER && k != 0) continue;  // the shifted buffer members start at their plane head
                const int cut = e.clip ? 1 : 0;
                const uint16_t member = path == Path::SHOWN    ? SHOWN_AT[cut][k]
                                        : e.g == Group::REPLACE ? COPY_SHIFT_0[cut]
                                        : e.g == Group::AND     ? AND_SHIFT_0[cut]
                                                                : OR_SHIFT_0[cut];
                const std::string what = std::string(e.name) + " " + path_name(path) + " shift " + std::to_string(k);
                Bench b;
                prepare(b, path);
                set_window(b, {3, 40, 0, 80});
                std::vector<uint16_t> targets;
                {
                    PollTrail trail(b.m.traces);
                    ASSERT_TRUE(draw_seen(b, e, bm, 8 * (e.clip ? 2 : 6) + k, 10).returned) << what;
                    for (const auto& p : trail.polls) targets.push_back(p.target);
                }
                EXPECT_EQ(std::count_if(g_seen.begin(), g_seen.end(), [&](const Seen& s) { return s.ip == member; }), 1)
                    << what << ": blocks at " << std::hex << member;
                EXPECT_EQ(std::count(targets.begin(), targets.end(), member), 0) << what << ": polls to " << std::hex << member;
            }
}

// After its last step (or row) a member goes on to its path's exit: back,
// a poll point, from the members above the exit; forward, with no poll,
// from those below it: the shown page's shift-0 member 60FD below 613E,
// the hidden page's 67B9 and 67F2 below 6835, the buffers' shift-0 members
// 5C26, 3D5A and 7810 below 5C4C, 3D85 and 783B. Every entry at shifts 0,
// 1 and 3, inside the window (columns 3 to 39) and the clipped ones also
// cut on its left; two data planes, so that the hidden page's and the
// buffers' steps go round.
TEST(EgaBitmaps, TheWayToTheExitPollsOnlyFromAboveIt) {
    const Bmp bm{3, 3, 0, 0, {0x01, 0x02, 0, 0}, 5};
    constexpr uint16_t SCREEN_AT[2][2][4] = {{{0x60FD, 0x61B0, 0, 0x626E}, {0x60FD, 0x645A, 0, 0x654C}},
                                             {{0x67B9, 0x67F2, 0, 0x688E}, {0x6A0F, 0x6A51, 0, 0x6B1E}}};
    constexpr uint16_t BUFFER_AT[3][2][4] = {{{0x3D5A, 0x3D8C, 0, 0x3E04}, {0x3F46, 0x3F7A, 0, 0x402E}},
                                             {{0x5C26, 0x5C53, 0, 0x5CD6}, {0x5E31, 0x5E5D, 0, 0x5F15}},
                                             {{0x7810, 0x7842, 0, 0x78B4}, {0x79E7, 0x7A1B, 0, 0x7AC9}}};
    constexpr uint16_t BUFFER_EXIT[3] = {0x3D85, 0x5C4C, 0x783B};
    for (const Entry& e : ENTRIES)
        for (Path path : {Path::SHOWN, Path::HIDDEN, Path::BUFFER})
            for (int k : {0, 1, 3})
                for (int cut : {0, 1}) {
                    if (cut && !e.clip) continue;
                    const int g = e.g == Group::AND ? 0 : e.g == Group::REPLACE ? 1 : 2;
                    const uint16_t member = path == Path::BUFFER ? BUFFER_AT[g][cut][k]
                                                                 : SCREEN_AT[path == Path::HIDDEN][cut][k];
                    const uint16_t exit = path == Path::SHOWN ? 0x613E : path == Path::HIDDEN ? 0x6835 : BUFFER_EXIT[g];
                    const std::string what = std::string(e.name) + " " + path_name(path) + " shift " + std::to_string(k) +
                                             (cut ? " cut" : "");
                    Bench b;
                    prepare(b, path);
                    set_window(b, {3, 40, 0, 80});
                    std::vector<uint16_t> targets, blocks;
                    {
                        PollTrail trail(b.m.traces);
                        ASSERT_TRUE(draw_seen(b, e, bm, 8 * (cut ? 2 : 6) + k, 10).returned) << what;
                        for (const auto& p : trail.polls) targets.push_back(p.target);
                    }
                    for (const Seen& s : g_seen) blocks.push_back(s.ip);
                    ASSERT_NE(std::count(blocks.begin(), blocks.end(), member), 0)
                        << what << ": the member at " << std::hex << member;
                    ASSERT_EQ(blocks.back(), exit) << what;
                    EXPECT_EQ(std::count(targets.begin(), targets.end(), exit), member > exit ? 1 : 0)
                        << what << ": polls to " << std::hex << exit << " from " << member;
                }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The header's words and byte +15 in the order the position code, the
// clipped set-up and the row look-up read them: the height before the
// width, the width again for a top cut's skipped rows and for the column
// test, then the height, the width and the test of byte +15 at 57D2, and
// byte +15 once more at 57F0 for its nibble.
TEST(EgaBitmaps, TheSetUpReadsTheHeaderInItsStepsOrder) {
    constexpr uint16_t SCREEN = 0xA000;
    for (const Entry& e : ENTRIES)
        for (const Bmp* bm : {&A, &B})
            for (int y : {8, 20}) {
                const bool pad = (bm->planes[3] >> 4) != 0, top_cut = e.clip && y < 10;
                const std::string what =
                    std::string(e.name) + (pad ? " padded" : "") + (top_cut ? " top cut" : "");
                Bench b;
                prepare(b, Path::BUFFER);
                set_window(b, {0, 40, 10, 80});
                put_bitmap(b.m, *bm, 16, int16_t(y));
                std::memcpy(cpu_memory + cpu_linear(SCREEN, BITMAP), cpu_memory + cpu_linear(BITMAP_SEG, BITMAP),
                            size_t(16 + 4 * bm->size()));
                std::vector<int> fields;
                {
                    PlanarReads watch;
                    CallResult r;
                    if (e.pos == Pos::HEADER) r = b.m.call(e.id, {Far{BITMAP, SCREEN}});
                    else if (e.pos == Pos::AT) r = b.m.call(e.id, {Far{BITMAP, SCREEN}, int16_t(16), int16_t(y)});
                    else
                        r = b.m.call(e.id, {Far{BITMAP, SCREEN}, int16_t(16 + bm->hot_x), int16_t(y + bm->hot_y)});
                    ASSERT_TRUE(r.returned) << what;
                    for (uint16_t off : watch.offsets) {
                        const int f = off - BITMAP;
                        if (f == 0 || f == 2 || f == 4 || f == 6 || f == 8 || f == 10 || f == 15) fields.push_back(f);
                    }
                }
                std::vector<int> want = e.pos == Pos::HEADER ? std::vector<int>{8, 10}
                                        : e.pos == Pos::HOTSPOT ? std::vector<int>{4, 6}
                                                                : std::vector<int>{};
                if (e.clip) {
                    want.push_back(2);
                    if (top_cut) want.push_back(0);
                    want.push_back(0);
                } else {
                    // The damaged-file stop's measure of the rows, then 5643's height and width.
                    for (int f : {2, 2, 0}) want.push_back(f);
                }
                for (int f : {2, 0, 15}) want.push_back(f);
                if (pad) want.push_back(15);
                ASSERT_GE(fields.size(), want.size()) << what;
                EXPECT_EQ(std::vector<int>(fields.begin(), fields.begin() + long(want.size())), want) << what;
            }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The AND and OR rows of shift 0 block by block: in a buffer CX's load, 4
// a byte and the row's end 3; on the hidden page, not cut sideways, CX's
// load, 3 a byte and 3 (ADD DI,DX, DEC BX, JG: DX holds the advance). The
// row's end is charged after its bytes, in the stretch up to the row's
// jump back.
TEST(EgaBitmaps, ShiftZeroAndOrRowsChargeTheirEndAfterTheirBytes) {
    struct Case {
        Path path;
        std::vector<uint64_t> rows;  // two rows of two bytes
    };
    const Case cases[] = {{Path::BUFFER, {1, 4, 4, 3, 1, 4, 4, 3}}, {Path::HIDDEN, {1, 3, 3, 3, 1, 3, 3, 3}}};
    for (const Case& c : cases)
        for (int gi : {1, 13}) {
            Bench b;
            prepare(b, c.path);
            const Bmp bm{2, 2, 0, 0, {0x01, 0, 0, 0}, 5};
            std::vector<uint64_t> charges;
            {
                EntryCharge charge;
                ASSERT_TRUE(draw(b, ENTRIES[gi], bm, 40, 10).returned);
                charges = charge.charges();
            }
            EXPECT_NE(std::search(charges.begin(), charges.end(), c.rows.begin(), c.rows.end()), charges.end())
                << ENTRIES[gi].name << " " << path_name(c.path);
        }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The clearing pass's plane loop in a buffer, the clearing routine itself
// faked: the walker's first bit stored (1); for the plane the header names
// the head (5), the segment's load and test (3), ES, the registers and the CALL
// (8), SI reloaded (1) and the walker's SHL (1); for each of the three it
// leaves out the head and the SHL (6).
TEST(EgaBitmaps, TheClearingPassChargesEachPlaneOfItsLoop) {
    uint64_t cost[2];
    for (int named = 0; named < 2; named++) {
        Bench b;
        prepare(b, Path::BUFFER);
        b.m.fake(Rid::gfx_blit_clear_area_ega).kind = RoutineKind::NEAR;  // a near call and its RET
        const Bmp bm{2, 2, 0, 0, {uint8_t(named ? 0x11 : 0x01), 0, 0, 0}, 5};
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(draw(b, ENTRIES[1], bm, 40, 10).returned);
        cost[named] = cpu_cycles - before;
    }
    EXPECT_EQ(cost[1] - cost[0], 1u + (5 + 3 + 8 + 1 + 1) + 3 * 6);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The plane lists of the buffer and the shown page and the shown page's
// entries: each loop tested after its pass polls only where it jumps back.
// One header byte naming four planes, one row of one byte at shift 0: the
// list's inner loop goes back three times; its outer loop not at all in a
// buffer (the list is full), once on the shown page (to the next header
// byte, which ends it); the buffer's steps go back three times; the shown
// row's four entries jump to the next three times and the row does not.
TEST(EgaBitmaps, ThePlaneListsPollAtTheirJumpBackToTheNextHeaderByte) {
    struct Case {
        Path path;
        int polls;
    };
    for (const Case& c : {Case{Path::BUFFER, 3 + 3}, Case{Path::SHOWN, 3 + 1 + 3}}) {
        Bench b;
        prepare(b, c.path);
        const Bmp bm{1, 1, 0, 0, {0x0F, 0, 0, 0}, 5};
        constexpr int32_t FAR_OFF = 1 << 30;
        cpu_countdown = FAR_OFF;
        ASSERT_TRUE(draw(b, ENTRIES[1], bm, 40, 10).returned);
        EXPECT_EQ(FAR_OFF - cpu_countdown, c.polls) << path_name(c.path);
    }
}

}  // namespace JABWELL_TEST_ID
namespace JABWELL_TEST_ID {

// The buffer members not cut sideways, block by block from a row's last
// byte to the exit (6). Shift 0 keeps [BP-0Eh] in DX: a row ends ADD DI,DX
// / DEC BX / JG (3; the copy's row is MOV CX / REP MOVSB and those, 5, its
// repetitions charged with the next block), a step SUB / JGE (2), and it
// runs into the exit with no jump. Shifts 1 and 3 end a row with the spill
// byte and ADD DI / DEC BX / JG (AND 5, OR 4), a step with SUB / JGE (2)
// and the jump to the exit (1). Every member leaves CX at 0.
TEST(EgaBitmaps, PlainBufferMembersEndAsTheirBytesHold) {
    struct Case {
        int entry, shift;
        std::vector<uint64_t> tail;
    };
    const Case cases[] = {
        {1, 0, {4, 3, 2, 6}},         {13, 0, {4, 3, 2, 6}},        {7, 0, {5, 2 + 3, 6}},
        {1, 1, {8, 5, 2, 1, 6}},      {13, 1, {8, 4, 2, 1, 6}},     {1, 3, {10, 5, 2, 1, 6}},
        {13, 3, {10, 4, 2, 1, 6}},    {1, 7, {9, 5, 2, 1, 6}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(ENTRIES[c.entry].name) + " shift " + std::to_string(c.shift);
        Bench b;
        prepare(b, Path::BUFFER);
        const Bmp bm{3, 1, 0, 0, {0x01, 0, 0, 0}, 8};
        std::vector<uint64_t> charges;
        {
            EntryCharge charge;
            ASSERT_TRUE(draw(b, ENTRIES[c.entry], bm, 8 * 6 + c.shift, 10).returned) << what;
            charges = charge.charges();
        }
        ASSERT_GE(charges.size(), c.tail.size()) << what;
        EXPECT_EQ(std::vector<uint64_t>(charges.end() - ptrdiff_t(c.tail.size()), charges.end()), c.tail) << what;
        EXPECT_EQ(cpu_regs.CX, 0) << what;
        if (c.shift == 0) {
            EXPECT_EQ(cpu_regs.DX, BIG.width / 8 - 3) << what;
        }
    }
}

}  // namespace JABWELL_TEST_ID
namespace JABWELL_TEST_ID {

// The jumps back of the buffer members not cut sideways poll at the places
// their bytes fix: the step head (past shift 0's MOV DX), the row head 19
// bytes on, the byte loop past MOV CX (and MOV DH past shift 0). Two data
// planes of two rows of three bytes: two steps.
TEST(EgaBitmaps, PlainBufferMembersPollAtTheirOwnPlaces) {
    struct Case {
        int entry, shift;
        uint16_t step, row, byte;  // 0: no byte loop
    };
    const Case cases[] = {{1, 0, 0x3D5D, 0x3D70, 0x3D73}, {13, 0, 0x7813, 0x7826, 0x7829}, {7, 0, 0x5C29, 0x5C3C, 0},
                          {1, 1, 0x3D8C, 0x3D9F, 0x3DA4}, {13, 3, 0x78B4, 0x78C7, 0x78CC}};
    for (const Case& c : cases) {
        const std::string what = std::string(ENTRIES[c.entry].name) + " shift " + std::to_string(c.shift);
        Bench b;
        prepare(b, Path::BUFFER);
        const Bmp bm{3, 2, 0, 0, {0x01, 0x02, 0, 0}, 8};
        std::vector<uint16_t> targets;
        {
            PollTrail trail(b.m.traces);
            ASSERT_TRUE(draw(b, ENTRIES[c.entry], bm, 8 * 6 + c.shift, 10).returned) << what;
            for (const auto& p : trail.polls) targets.push_back(p.target);
        }
        EXPECT_EQ(std::count(targets.begin(), targets.end(), c.step), 1) << what;
        EXPECT_EQ(std::count(targets.begin(), targets.end(), c.row), 2) << what;
        if (c.byte != 0) {
            EXPECT_EQ(std::count(targets.begin(), targets.end(), c.byte), 2 * 2 * 2) << what;
        }
    }
}

// The blocks of the buffer members not cut sideways report where their
// bytes put them, from the member's start to its jump to the exit: the
// shift-1 AND loop's row end at 3DB3 (OR DH,7Fh, whose second byte is the
// stray entry 3DB4), the shift-2 loop's row end 3DF0 and step end 3DFC run
// the same shape. One data plane, one row of two bytes.
TEST(EgaBitmaps, PlainBufferMembersReportTheirBlocksWhereTheirBytesPutThem) {
    struct Case {
        int entry, shift;
        std::vector<uint16_t> blocks;  // from the member's first block to the exit's
    };
    const Case cases[] = {
        {1, 0, {0x3D5A, 0x3D5D, 0x3D70, 0x3D73, 0x3D73, 0x3D7A, 0x3D7F, 0x3D85}},
        {1, 1, {0x3D8C, 0x3D9F, 0x3DA4, 0x3DA4, 0x3DB3, 0x3DBF, 0x3DC5, 0x3D85}},
        {2, 2, {0x3DC7, 0x3DDA, 0x3DDF, 0x3DDF, 0x3DF0, 0x3DFC, 0x3E00, 0x3E02, 0x3D85}},
        {1, 5, {0x3E86, 0x3E99, 0x3E9E, 0x3E9E, 0x3EB3, 0x3EBF, 0x3EC5, 0x3D85}},
        {13, 0, {0x7810, 0x7813, 0x7826, 0x7829, 0x7829, 0x7830, 0x7835, 0x783B}},
        {14, 3, {0x78B4, 0x78C7, 0x78CC, 0x78CC, 0x78DF, 0x78E8, 0x78EE, 0x783B}},
        {12, 7, {0x79AC, 0x79BF, 0x79C4, 0x79C4, 0x79D5, 0x79DE, 0x79E4, 0x783B}},
        {7, 0, {0x5C26, 0x5C29, 0x5C3C, 0x5C46, 0x5C4C}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(ENTRIES[c.entry].name) + " shift " + std::to_string(c.shift);
        Bench b;
        prepare(b, Path::BUFFER);
        const Bmp bm{2, 1, 0, 0, {0x01, 0, 0, 0}, 8};
        ASSERT_TRUE(draw_seen(b, ENTRIES[c.entry], bm, 8 * 6 + c.shift, 10).returned) << what;
        std::vector<uint16_t> blocks;
        for (const Seen& s : g_seen) blocks.push_back(s.ip);
        const auto first = std::find(blocks.begin(), blocks.end(), c.blocks.front());
        ASSERT_NE(first, blocks.end()) << what;
        EXPECT_EQ(std::vector<uint16_t>(first, blocks.end()), c.blocks) << what;
    }
}

// The shift-0 buffer members cut sideways fill their bytes as those not cut
// do, with ADD SI,[BP-18h] at each row's end and, in AND and OR, ADD
// SI,[BP-1Ah] at each step's end: the copy's 44 bytes from 5E31 and the 52
// of 3F46 and 79E7 fix the step head, the row head, the byte loop, the row
// end, the step end and the jump to the exit, where their blocks and polls
// are reported. Two data planes of two rows, cut on the left to two bytes
// a row.
TEST(EgaBitmaps, ClippedShiftZeroBufferMembersReportTheirPlacesWhereTheirBytesPutThem) {
    struct Case {
        int entry;
        uint16_t start, head, row, byte, row_end, step_end, to_exit, exit;  // byte 0: the copy's row is one run
    };
    const Case cases[] = {
        {5, 0x3F46, 0x3F49, 0x3F5C, 0x3F5F, 0x3F66, 0x3F6E, 0x3F77, 0x3D85},
        {11, 0x5E31, 0x5E34, 0x5E47, 0, 0, 0x5E54, 0x5E5A, 0x5C4C},
        {17, 0x79E7, 0x79EA, 0x79FD, 0x7A00, 0x7A07, 0x7A0F, 0x7A18, 0x783B},
    };
    for (const Case& c : cases) {
        const std::string what = ENTRIES[c.entry].name;
        std::vector<uint16_t> want{c.start};
        for (int plane = 0; plane < 2; plane++) {
            want.push_back(c.head);
            for (int row = 0; row < 2; row++) {
                want.push_back(c.row);
                if (c.byte != 0) want.insert(want.end(), {c.byte, c.byte, c.row_end});
            }
            want.push_back(c.step_end);
        }
        want.insert(want.end(), {c.to_exit, c.exit});
        Bench b;
        prepare(b, Path::BUFFER);
        set_window(b, {3, 40, 0, 80});
        const Bmp bm{3, 2, 0, 0, {0x01, 0x02, 0, 0}, 8};
        std::vector<uint16_t> targets, blocks;
        {
            PollTrail trail(b.m.traces);
            ASSERT_TRUE(draw_seen(b, ENTRIES[c.entry], bm, 8 * 2, 10).returned) << what;
            for (const auto& p : trail.polls) targets.push_back(p.target);
        }
        for (const Seen& s : g_seen) blocks.push_back(s.ip);
        const auto first = std::find(blocks.begin(), blocks.end(), c.start);
        ASSERT_NE(first, blocks.end()) << what;
        EXPECT_EQ(std::vector<uint16_t>(first, blocks.end()), want) << what;
        const auto polls = [&](uint16_t at) { return std::count(targets.begin(), targets.end(), at); };
        EXPECT_EQ(polls(c.head), 1) << what;
        EXPECT_EQ(polls(c.row), 2) << what;
        if (c.byte != 0) {
            EXPECT_EQ(polls(c.byte), 2 * 2) << what;
        }
        EXPECT_EQ(polls(c.exit), 1) << what;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each register write of the screen loops and of the screen's pre-passes
// as the runs around it show it: the run its OUT ends and the run after,
// with the port waits at 0 (the exits, one run each, left out).
struct WriteRuns {
    uint16_t port;
    uint8_t index;
    uint64_t run, after;
    bool operator==(const WriteRuns&) const = default;
};
void PrintTo(const WriteRuns& w, std::ostream* os) {
    *os << std::hex << w.port << "/" << int(w.index) << std::dec << " ends " << w.run << ", then " << w.after;
}
struct OutSeen {
    uint16_t port;
    uint8_t value;
    size_t runs;
};
std::vector<OutSeen> g_outs;
const BlockStamps* g_out_blocks = nullptr;
bool (*g_out_before)(uint16_t, uint8_t) = nullptr;
bool note_port(uint16_t port, uint8_t v) {
    g_outs.push_back({port, v, g_out_blocks->stamps.size()});
    return g_out_before ? g_out_before(port, v) : false;
}

TEST(EgaBitmaps, TheScreenLoopsEndARunAtEachRegisterWrite) {
    constexpr uint64_t PER_BYTE_3 = 10;
    struct Case {
        const char* name;
        Path path;
        int entry, x;
        Bmp bm;
        std::vector<uint8_t> indexes;
        std::vector<WriteRuns> want;
    };
    const Case cases[] = {
        {"shown, shift 0", Path::SHOWN, 8, 16, {2, 1, 0, 0, {0x01, 0, 0, 0}, 5}, {2, 3},
         {{0x3CE, 3, 4, 8}, {0x3C4, 2, 4, 2}}},
        {"shown, shift 3", Path::SHOWN, 13, 19, {2, 1, 0, 0, {0x01, 0, 0, 0}, 5}, {2, 4},
         {{0x3C4, 2, 4, 4}, {0x3CE, 4, 4, 6}}},
        {"hidden, shift 3", Path::HIDDEN, 13, 19, {2, 1, 0, 0, {0x01, 0, 0, 0}, 5}, {2, 3, 8},
         {{0x3CE, 3, 4, 4}, {0x3C4, 2, 5, 7}, {0x3CE, 8, 2, 12 - 2}, {0x3CE, 8, 2, PER_BYTE_3}, {0x3CE, 8, 2, 2}}},
        {"shown, clearing pass", Path::SHOWN, 8, 16, {2, 1, 0, 0, {0x11, 0, 0, 0}, 5}, {2, 4},
         {{0x3CE, 4, 3, 3}, {0x3C4, 2, 3, 2}, {0x3C4, 2, 4, 2}}},
    };
    const uint32_t wait = cpu_io_wait_out_word;
    for (const Case& c : cases) {
        Bench b;
        prepare(b, c.path);
        cpu_io_wait_out_word = 0;
        g_outs.clear();
        BlockStamps blocks;
        g_out_blocks = &blocks;
        g_out_before = cpu_port_out_hook, cpu_port_out_hook = note_port;
        const bool returned = draw(b, ENTRIES[c.entry], c.bm, c.x, 10).returned;
        cpu_port_out_hook = g_out_before;
        cpu_io_wait_out_word = wait;
        ASSERT_TRUE(returned) << c.name;
        std::vector<WriteRuns> got;
        for (size_t k = 0; k < g_outs.size(); k++) {
            const OutSeen& o = g_outs[k];
            if (o.port != 0x3C4 && o.port != 0x3CE) continue;
            if (std::find(c.indexes.begin(), c.indexes.end(), o.value) == c.indexes.end()) continue;
            if (o.runs == blocks.stamps.size()) continue;  // the exit's
            got.push_back({o.port, o.value, blocks.charge(o.runs - 1), blocks.charge(o.runs)});
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The hidden page's shift-0 members, from their first run to the exit:
// each run's place and its instructions. Not cut sideways (67B9, 57 bytes
// to 67F2): MOV BX, MOV DX, CMP, JNZ (4), then a copy row MOV CX, REP
// MOVSB, ADD DI,DX, DEC BX, JG (5 and its string move) at 67C5, the SUB
// [BP-1Ch],2 and its Jcc at 67CF; an AND or OR row MOV CX (1), 3 a byte
// and ADD DI,DX, DEC BX, JG (3). Cut sideways (6A0F, 66 bytes to 6A51):
// 3 at the start, a copy row of 7 at 6A18 with its per-row MOV DX and ADD
// SI, the SUB at 6A28; an AND or OR row 2, 3 a byte, 4. The AND and OR
// rows and the JMP after the Jcc (1) have no fixed place: the entry's.
// One data plane of two rows, three bytes wide, cut on the left to two.
TEST(EgaBitmaps, HiddenPageShiftZeroMembersRunWhereTheirBytesPutThem) {
    constexpr uint16_t E = 0;  // the entry's own offset
    struct Case {
        int entry;
        bool cut;
        std::vector<std::pair<uint16_t, uint64_t>> runs;  // place, instructions (and string moves)
    };
    const Case cases[] = {
        {7, false, {{0x67B9, 4}, {0x67C5, 5}, {0x67C5, 5 + 3}, {0x67CF, 2 + 3}, {E, 1}, {0x6835, 11}}},
        {10, true, {{0x6A0F, 3}, {0x6A18, 7}, {0x6A18, 7 + 2}, {0x6A28, 2 + 2}, {E, 1}, {0x6835, 11}}},
        {1, false, {{0x67B9, 4}, {E, 1}, {E, 3}, {E, 3}, {E, 3}, {E, 3}, {E, 1}, {E, 3}, {E, 3}, {E, 3}, {E, 3},
                    {E, 2}, {E, 1}, {0x6835, 11}}},
        {16, true, {{0x6A0F, 3}, {E, 2}, {E, 3}, {E, 3}, {E, 4}, {E, 2}, {E, 3}, {E, 3}, {E, 4}, {E, 2}, {E, 1},
                    {0x6835, 11}}},
    };
    const uint32_t wait = cpu_io_wait_out_word;
    for (const Case& c : cases) {
        const Entry& e = ENTRIES[c.entry];
        const uint16_t entry = Ega::addr[size_t(e.id)].off;
        std::vector<std::pair<uint16_t, uint64_t>> want = c.runs;
        for (auto& r : want)
            if (r.first == E) r.first = entry;
        Bench b;
        prepare(b, Path::HIDDEN);
        set_window(b, {3, 40, 0, 80});
        const Bmp bm{3, 2, 0, 0, {0x01, 0, 0, 0}, 8};
        cpu_io_wait_out_word = 0;
        const bool returned = draw_seen(b, e, bm, c.cut ? 8 * 2 : 8 * 6, 10).returned;
        cpu_io_wait_out_word = wait;
        ASSERT_TRUE(returned) << e.name;
        const auto first = std::find_if(g_seen.begin(), g_seen.end(), [&](const Seen& s) { return s.ip == want[0].first; });
        ASSERT_NE(first, g_seen.end()) << e.name;
        ASSERT_NE(first, g_seen.begin()) << e.name;
        std::vector<std::pair<uint16_t, uint64_t>> got;
        for (auto it = first; it != g_seen.end(); ++it) got.push_back({it->ip, it->cycles - std::prev(it)->cycles});
        EXPECT_EQ(got, want) << e.name;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A step ends with SUB [bp-1Ch],2 and a jump on the SUB's own flags: the
// index is read there once, by the SUB, and not again for the test. Every
// member the plane-buffer and hidden-page paths jump to, two data planes:
// the body's empty-list test, then each step's head and its SUB.
TEST(EgaBitmaps, EachStepEndReadsTheStepIndexOnceForItsSub) {
    const Bmp bm{2, 3, 0, 0, {0x01, 0x02, 0, 0}, 9};
    const uint32_t STEP = RoutineMachine::lin(Ega::dgroup, uint16_t(M::STACK_TOP - 4 - 4 - 2 - 0x1C));
    for (int entry : {2, 5, 8, 11, 14, 17})  // the far pointer alone: the frame stands where the test says
        for (Path path : {Path::BUFFER, Path::HIDDEN})
            for (int shift = 0; shift < 8; shift++) {
                SCOPED_TRACE(testing::Message() << ENTRIES[entry].name << ", " << path_name(path) << ", shift " << shift);
                Bench b;
                prepare(b, path);
                size_t reads = 0;
                {
                    ReadLog log;
                    ASSERT_TRUE(draw(b, ENTRIES[entry], bm, 8 * 5 + shift, 10).returned);
                    reads = log.within(STEP, STEP + 1).size();
                }
                EXPECT_EQ(reads, 1u + 2 * 2);
            }
}

// The shown-page steps' letters: o the Map Mask's index written, r the Read
// Map Select's (where asked), and the watched frame byte's reads.
namespace shown_steps {
std::string seen;
uint32_t watched;
char letter;
bool read_map = false;
bool (*before)(uint16_t, uint8_t) = nullptr;
bool note(uint16_t port, uint8_t v) {
    if (port == 0x3C4 && v == 2) seen += 'o';
    if (read_map && port == 0x3CE && v == 4) seen += 'r';
    return before ? before(port, v) : false;
}
// One draw with the ports and the watched byte noted.
bool noted_draw(Bench& b, int entry, const Bmp& bm, int shift) {
    seen.clear();
    before = cpu_port_out_hook, cpu_port_out_hook = note;
    cpu_set_read_log([](uint32_t linear, uint8_t) {
        if (linear == watched) seen += letter;
    });
    const bool returned = draw(b, ENTRIES[entry], bm, 8 * 5 + shift, 10).returned;
    cpu_set_read_log(nullptr);
    cpu_port_out_hook = before;
    return returned;
}
}  // namespace shown_steps

// A shown-page step writes its registers first (the Map Mask, past shift 0
// the Read Map Select too) and loads its count from [bp-6] after them
// (w, a read of [bp-6]).
TEST(EgaBitmaps, EachShownPageStepLoadsItsCountAfterItsRegisters) {
    using namespace shown_steps;
    const Bmp bm{2, 3, 0, 0, {0x01, 0x02, 0, 0}, 9};
    watched = RoutineMachine::lin(Ega::dgroup, uint16_t(M::STACK_TOP - 4 - 4 - 2 - 6)), letter = 'w', read_map = true;
    for (int entry : {2, 5, 8, 11, 14, 17})
        for (int shift = 0; shift < 8; shift++) {
            SCOPED_TRACE(testing::Message() << ENTRIES[entry].name << ", shift " << shift);
            Bench b;
            prepare(b, Path::SHOWN);
            ASSERT_TRUE(noted_draw(b, entry, bm, shift));
            const size_t first = seen.find('o');
            ASSERT_NE(first, std::string::npos) << seen;
            std::string steps;
            for (int k = 0; k < 3 * 2; k++) steps += shift == 0 ? "oww" : "orww";
            EXPECT_EQ(seen.substr(first), steps);
        }
}

// Past shift 0 a shown-page step reads its first destination byte (the
// latches, the carry's start) and then takes the edge byte [bp-20h] into
// DL (d a screen read, e the edge byte's read).
TEST(EgaBitmaps, EachShiftedShownPageStepReadsItsFirstByteBeforeTheEdges) {
    using namespace shown_steps;
    const Bmp bm{2, 1, 0, 0, {0x01, 0x02, 0, 0}, 9};
    watched = RoutineMachine::lin(Ega::dgroup, uint16_t(M::STACK_TOP - 4 - 4 - 2 - 0x20)), letter = 'e', read_map = false;
    for (int entry : {2, 5, 8, 11, 14, 17})
        for (int shift = 1; shift < 8; shift++) {
            SCOPED_TRACE(testing::Message() << ENTRIES[entry].name << ", shift " << shift);
            Bench b;
            prepare(b, Path::SHOWN);
            cpu_planar_read_hook = [](uint16_t seg, uint16_t off) {
                seen += 'd';
                return Bench::read_through(seg, off);
            };
            ASSERT_TRUE(noted_draw(b, entry, bm, shift));
            const size_t first = seen.find('o');
            ASSERT_NE(first, std::string::npos) << seen;
            // Two steps of one destination byte read first, two middle
            // bytes and the spill byte.
            EXPECT_EQ(seen.substr(first), "odedddodeddd");
        }
}

// The plane-buffer shift-0 members load [bp-0Eh] into DX once, before
// their first step, and end each row with ADD DI,DX; the shifted members
// add [bp-0Eh] from the frame at each row's end. Two data planes of three
// rows.
TEST(EgaBitmaps, BufferShiftZeroMembersKeepTheRowAdvanceInDx) {
    const Bmp bm{2, 3, 0, 0, {0x01, 0x02, 0, 0}, 9};
    const uint32_t ADVANCE = RoutineMachine::lin(Ega::dgroup, uint16_t(M::STACK_TOP - 4 - 4 - 2 - 0x0E));
    for (int entry : {2, 5, 8, 11, 14, 17})
        for (int shift : {0, 3}) {
            SCOPED_TRACE(testing::Message() << ENTRIES[entry].name << ", shift " << shift);
            Bench b;
            prepare(b, Path::BUFFER);
            size_t reads = 0;
            {
                ReadLog log;
                ASSERT_TRUE(draw(b, ENTRIES[entry], bm, 8 * 5 + shift, 10).returned);
                reads = log.within(ADVANCE, ADVANCE + 1).size();
            }
            EXPECT_EQ(reads, shift == 0 ? 1u : 3u * 2);
        }
}

// The hidden page's shift-0 member not cut sideways loads [bp-0Eh] into DX
// once before its rows; the one cut sideways loads it with each row, after
// the row's count. Both load the rows into BX first and test the function
// byte after (MOV BX, MOV DX, CMP, JNZ). Letters: h [bp-8], a [bp-0Eh],
// f byte [bp-26h]. One data plane of three rows, cut on the left to two
// bytes where the entry clips.
TEST(EgaBitmaps, HiddenPageShiftZeroMembersLoadRowsAdvanceAndFunctionInTheirOrder) {
    const Bmp bm{3, 3, 0, 0, {0x01, 0, 0, 0}, 8};
    const uint32_t ADVANCE = RoutineMachine::lin(Ega::dgroup, uint16_t(M::STACK_TOP - 4 - 4 - 2 - 0x0E));
    for (int entry : {2, 5, 8, 11, 14, 17}) {
        const bool cut = ENTRIES[entry].clip;
        SCOPED_TRACE(ENTRIES[entry].name);
        Bench b;
        prepare(b, Path::HIDDEN);
        set_window(b, {3, 40, 0, 80});
        size_t reads = 0;
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(draw(b, ENTRIES[entry], bm, cut ? 8 * 2 : 8 * 6, 10).returned);
            reads = log.within(ADVANCE, ADVANCE + 1).size();
            for (const ReadSeen& r : log.all()) {
                if (r.linear == ADVANCE) seen += 'a';
                if (r.linear == ADVANCE + 0x0E - 0x08) seen += 'h';
                if (r.linear == ADVANCE + 0x0E - 0x26) seen += 'f';
            }
        }
        EXPECT_EQ(reads, cut ? 3u : 1u);
        // BX from [bp-8], DX (not cut), then the function byte's CMP; the
        // rows after it.
        const std::string tail = cut ? "hfaaa" : "haf";
        ASSERT_GE(seen.size(), tail.size()) << seen;
        EXPECT_EQ(seen.substr(seen.size() - tail.size()), tail) << seen;
    }
}

// A shown-page step takes its count from [bp-6] and, at its end, steps DI
// back by [bp-6] (twice the halved count for a copy row of words) before
// SI takes the step's advance: [bp-6] is read again there. Every member
// the shown page jumps to, two data planes, three rows. Letters: w
// [bp-6], a the step's advance word.
TEST(EgaBitmaps, EachShownPageStepStepsDiBackByTheCountFromTheFrame) {
    const Bmp bm{2, 3, 0, 0, {0x01, 0x02, 0, 0}, 9};
    const uint32_t DRAWN = RoutineMachine::lin(Ega::dgroup, uint16_t(M::STACK_TOP - 4 - 4 - 2 - 6));
    for (int entry : {2, 5, 8, 11, 14, 17})
        for (int shift = 0; shift < 8; shift++) {
            SCOPED_TRACE(testing::Message() << ENTRIES[entry].name << ", shift " << shift);
            Bench b;
            prepare(b, Path::SHOWN);
            const uint32_t advance = RoutineMachine::lin(b.cs, uint16_t(Ega::cs::gfx_blit_steps_ega + 8));
            std::string seen;
            {
                ReadLog log;
                ASSERT_TRUE(draw(b, ENTRIES[entry], bm, 8 * 5 + shift, 10).returned);
                for (const ReadSeen& r : log.all()) {
                    if (r.linear == DRAWN) seen += 'w';
                    if (r.linear >= advance && r.linear < advance + 8) seen += 'a';
                }
            }
            const size_t first = seen.find('a');
            ASSERT_GE(first, 2u) << seen;
            std::string steps;
            for (int k = 0; k < 3 * 2; k++) steps += "wwa";
            EXPECT_EQ(seen.substr(first - 2), steps);
        }
}

// The shift-2 AND loop entered at its row end: the SUB's read alone ends a
// last step; a step index of 8000h overflows the SUB (7FFEh with OF set),
// and its JGE goes to the exit without another step.
TEST(EgaBitmaps, TheRowEndEntrysStepEndJumpsOnTheSubsFlags) {
    struct Case {
        uint16_t step;
        size_t reads;
        std::vector<uint16_t> polls;
    };
    const Case cases[] = {
        {0, 1, {0x3D85}},
        {2, 3, {0x3DC7, 0x3DDF, 0x3DDA, 0x3DDF, 0x3DDA, 0x3DDF, 0x3D85}},
        {0x8000, 1, {0x3D85}},
    };
    const Bmp P{2, 3, 0, 0, {0x02, 0, 0, 0}, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[bp-1Ch] " << std::hex << c.step);
        Bench b;
        prepare(b, Path::BUFFER);
        put_bitmap(b.m, P, 0, 0);
        g_label_step = c.step;
        std::vector<uint16_t> polls;
        size_t reads = 0;
        {
            ReadLog log;
            PollTrail trail(b.m.traces);
            const bool returned = b.m.run([] { run_label(Rid::gfx_blit_and_shift2_row_end_ega); }, RoutineKind::FAR, {}).returned;
            g_label_step = 0;
            ASSERT_TRUE(returned);
            for (const auto& p : trail.polls) polls.push_back(p.target);
            reads = log.within(g_label_frame - 0x1C, g_label_frame - 0x1C + 1).size();
        }
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(polls, c.polls);
    }
}

}  // namespace JABWELL_TEST_ID
