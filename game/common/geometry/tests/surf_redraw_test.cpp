// The per-frame redraw: a scene of a background and two moving objects
// redrawn frame by frame against a reference computed here, the flip mode's
// parities, and the small steps (alignment, inner clip, sort order).
//
// The drawing primitives under the redraw (clip window, bitmap draw, clear,
// context selection, the sort) are stand-ins on a host model of the screen,
// the back buffer and the view surface, so that every pixel the routines
// move can be followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "testing/png.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfRedraw, Vga, Tandy, Ega, Cga);

using Rect = std::array<int16_t, 4>;

constexpr uint16_t RECTS = 0x2000, FLAGS = 0x2100;  // the test's own places

// DrawContexts of the two surfaces and the BitmapHeaders they point at: the test's own places.
constexpr Far BACK_CTX{0x0100, 0x6000}, VIEW_CTX{0x0200, 0x6000};
constexpr Far BACK_BITMAP{0x0000, 0x6100}, VIEW_BITMAP{0x0000, 0x6200};

constexpr int W = 320, H = 200;
using Pixels = std::vector<uint8_t>;

template <class P>
Rect get(const GameMachine<P>& m, uint16_t at) {
    Rect r;
    for (int i = 0; i < 4; i++) r[size_t(i)] = int16_t(m.ds_word(uint16_t(at + 2 * i)));
    return r;
}
template <class P>
void put(GameMachine<P>& m, uint16_t at, Rect r) {
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(at + 2 * i), uint16_t(r[size_t(i)]));
}

// The host model of the surfaces and the stand-ins that draw on it.
template <class P>
struct World {
    GameMachine<P>& m;
    Pixels screen = Pixels(W * H, 0), back = Pixels(W * H, 0), view_bg;
    Rect view;
    bool on_screen = true;
    int16_t cx0 = 0, cx1 = W, cy0 = 0, cy1 = H;  // clip window
    int shows = 0;

    World(GameMachine<P>& machine, Rect v) : m(machine), view(v) {
        const int vw = v[2] - v[0], vh = v[3] - v[1];
        view_bg.resize(size_t(vw * vh));
        for (int i = 0; i < vw * vh; i++) view_bg[size_t(i)] = uint8_t(16 + (i / vw + (i % vw) / 8) % 32);
        m.set_ds_word(P::ds::view_x, uint16_t(v[0]));
        m.set_ds_word(P::ds::view_y, uint16_t(v[1]));
        m.set_ds_word(P::ds::view_width, uint16_t(vw));
        m.set_ds_word(P::ds::view_height, uint16_t(vh));
        m.set_ds_word(P::ds::view_right, uint16_t(v[2]));
        m.set_ds_word(P::ds::view_bottom, uint16_t(v[3]));
        put(m, P::ds::view_rect, v);
        m.poke_word(BACK_CTX.seg, BACK_CTX.off, BACK_BITMAP.off);
        m.poke_word(BACK_CTX.seg, uint16_t(BACK_CTX.off + 2), BACK_BITMAP.seg);
        m.poke_word(VIEW_CTX.seg, VIEW_CTX.off, VIEW_BITMAP.off);
        m.poke_word(VIEW_CTX.seg, uint16_t(VIEW_CTX.off + 2), VIEW_BITMAP.seg);
        m.set_ds_word(P::ds::current_offscreen_buffer, BACK_CTX.off);
        m.set_ds_word(P::ds::current_offscreen_buffer + 2, BACK_CTX.seg);
        m.set_ds_word(P::ds::view_buffer, VIEW_CTX.off), m.set_ds_word(P::ds::view_buffer + 2, VIEW_CTX.seg);
        m.set_ds_word(P::ds::view_surface_present, 1);

        Fake& clip = m.fake(P::Rid::gfx_set_clip_window);
        clip.action = [this, &clip] {
            const auto& a = clip.calls.back().args;
            cx0 = int16_t(a[0]), cx1 = int16_t(a[1]), cy0 = int16_t(a[2]), cy1 = int16_t(a[3]);
        };
        m.fake(P::Rid::surf_select_screen).action = [this] { on_screen = true; };
        Fake& select = m.fake(P::Rid::surf_select_context);
        select.action = [this, &select] {
            EXPECT_EQ(select.calls.back().args[0], BACK_CTX.off);
            EXPECT_EQ(select.calls.back().args[1], BACK_CTX.seg);
            on_screen = false;
        };
        Fake& draw = m.fake(P::Rid::gfx_draw_bitmap);
        draw.action = [this, &draw] {
            const Far b{draw.calls.back().args[0], draw.calls.back().args[1]};
            Pixels& to = target();
            if (b == BACK_BITMAP) {
                ASSERT_TRUE(on_screen) << "the back buffer is drawn onto the screen";
                for_clip(0, 0, W, H, [&](int x, int y) { to[size_t(y * W + x)] = back[size_t(y * W + x)]; });
            } else {
                ASSERT_EQ(b, VIEW_BITMAP);
                for_clip(view[0], view[1], view[2], view[3], [&](int x, int y) {
                    to[size_t(y * W + x)] = view_bg[size_t((y - view[1]) * (view[2] - view[0]) + x - view[0])];
                });
            }
        };
        Fake& clear = m.fake(P::Rid::gfx_clear_clip_window);
        clear.action = [this, &clear] {
            const uint8_t c = uint8_t(clear.calls.back().args[0]);
            Pixels& to = target();
            for_clip(0, 0, W, H, [&](int x, int y) { to[size_t(y * W + x)] = c; });
        };
        m.fake(P::Rid::mod_show_backbuffer).action = [this] { shows++; };
        // The sort: keys descending, the companion array carried along.
        Fake& sort = m.fake(P::Rid::mod_shell_sort);
        sort.action = [this, &sort] {
            const auto& a = sort.calls.back().args;
            const int n = int16_t(a[0]);
            std::vector<std::pair<int16_t, uint16_t>> kv;
            for (int i = 0; i < n; i++)
                kv.push_back({int16_t(m.ds_word(uint16_t(a[1] + 2 * i))), m.ds_word(uint16_t(a[2] + 2 * i))});
            std::stable_sort(kv.begin(), kv.end(), [](auto p, auto q) { return p.first > q.first; });
            for (int i = 0; i < n; i++) {
                m.set_ds_word(uint16_t(a[1] + 2 * i), uint16_t(kv[size_t(i)].first));
                m.set_ds_word(uint16_t(a[2] + 2 * i), kv[size_t(i)].second);
            }
        };
    }
    Pixels& target() { return on_screen ? screen : back; }
    template <class F>
    void for_clip(int x0, int y0, int x1, int y1, F f) {
        for (int y = std::max<int>(y0, std::max<int>(cy0, 0)); y < std::min<int>(y1, std::min<int>(cy1, H)); y++)
            for (int x = std::max<int>(x0, std::max<int>(cx0, 0)); x < std::min<int>(x1, std::min<int>(cx1, W)); x++)
                f(x, y);
    }
};

struct Object {
    int16_t x, y, size;
    uint8_t colour;
};

// The view's background with the objects on it, the rest of the screen as it was.
template <class P>
Pixels reference(const World<P>& w, const Pixels& outside, const std::vector<Object>& objs) {
    Pixels p = outside;
    const int vw = w.view[2] - w.view[0];
    for (int y = w.view[1]; y < w.view[3]; y++)
        for (int x = w.view[0]; x < w.view[2]; x++)
            p[size_t(y * W + x)] = w.view_bg[size_t((y - w.view[1]) * vw + x - w.view[0])];
    for (const Object& o : objs)
        for (int y = o.y; y < o.y + o.size; y++)
            for (int x = o.x; x < o.x + o.size; x++)
                if (x >= w.view[0] && x < w.view[2] && y >= w.view[1] && y < w.view[3]) p[size_t(y * W + x)] = o.colour;
    return p;
}

void save(const Pixels& p, const std::string& name) {
    std::vector<uint32_t> px(p.size());
    for (size_t i = 0; i < p.size(); i++)
        px[i] = 0xFF000000u | (uint32_t(p[i] * 97u & 0xFF) << 16) | (uint32_t(p[i] * 57u & 0xFF) << 8) |
                uint32_t(p[i] * 23u & 0xFF);
    png_write(png_output_path((name + ".png").c_str()), px.data(), W, H);
}

bool inside_any(const std::vector<Rect>& rs, int x, int y) {
    for (const Rect& r : rs)
        if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return true;
    return false;
}

TYPED_TEST(SurfRedraw, ThreeFramesOfTwoMovingObjectsMatchTheReference) {
    using P = TypeParam;
    for (uint16_t shift : {0, 2}) {
        SCOPED_TRACE(shift);
        GameMachine<P> m;
        World w(m, {32, 20, 192, 120});
        m.set_ds_word(P::ds::align_shift, shift);
        m.set_ds_word(P::ds::buffer_parity, 0), m.set_ds_word(P::ds::flip_present, 0);
        ASSERT_TRUE(m.call(P::Rid::surf_init_objects, {2}).returned);

        const std::vector<std::vector<Object>> frames = {
            {{40, 30, 12, 3}, {150, 100, 10, 4}},
            {{47, 33, 12, 3}, {140, 104, 10, 4}},  // both move; object 2 partly below the view
            {{55, 36, 12, 3}, {128, 112, 10, 4}},
        };
        for (size_t f = 0; f < frames.size(); f++) {
            SCOPED_TRACE(f);
            ASSERT_TRUE(m.call(P::Rid::surf_restore_object_backgrounds, {0}).returned);
            ASSERT_FALSE(w.on_screen);
            // The scene: the objects drawn into the back buffer, clipped to the view.
            for (uint16_t n = 0; n < 2; n++) {
                const Object& o = frames[f][n];
                for (int y = o.y; y < o.y + o.size; y++)
                    for (int x = o.x; x < o.x + o.size; x++)
                        if (x >= w.view[0] && x < w.view[2] && y >= w.view[1] && y < w.view[3])
                            w.back[size_t(y * W + x)] = o.colour;
                ASSERT_TRUE(
                    m.call(P::Rid::surf_dirty_add_rect, {n, o.x, o.y, o.x + o.size - 1, o.y + o.size - 1}).returned);
            }
            const Pixels before = w.screen;
            ASSERT_TRUE(m.call(P::Rid::surf_redraw_objects).returned);
            const Pixels want = reference(w, before, frames[f]);
            save(w.screen, "surf_redraw_frame" + std::to_string(f) + "_shift" + std::to_string(shift));
            EXPECT_TRUE(w.screen == want) << "the screen differs from the reference";

            std::vector<Rect> changed_in;
            if (f == 0) {
                changed_in.push_back(w.view);  // the first frame copies the whole view
                EXPECT_EQ(m.ds_word(P::ds::dirty_union_valid), 0);
            } else {
                for (uint16_t i = 0; i < m.ds_word(P::ds::update_count); i++)
                    changed_in.push_back(get(m, uint16_t(P::ds::update_list + 8 * i)));
                EXPECT_EQ(m.ds_word(P::ds::dirty_union_valid), 1);
                const Rect u = get(m, P::ds::dirty_union);
                EXPECT_GE(u[0], w.view[0]);
                EXPECT_LE(u[3], w.view[3]);
            }
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++)
                    if (w.screen[size_t(y * W + x)] != before[size_t(y * W + x)]) {
                        ASSERT_TRUE(inside_any(changed_in, x, y))
                            << x << "," << y << " changed outside the update list";
                    }
            EXPECT_EQ(m.ds_word(P::ds::full_redraw), 0);
            EXPECT_EQ(m.ds_word(P::ds::rect_set_toggle), (f + 1) % 2);
            EXPECT_EQ(m.ds_word(P::ds::buffer_parity), 0);
        }
    }
}

TYPED_TEST(SurfRedraw, FlipModeShowsWholeBuffersAndFlipsTheToggleEverySecondFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    World w(m, {0, 0, 320, 200});
    m.set_ds_word(P::ds::flip_present, 1), m.set_ds_word(P::ds::buffer_parity, 0);
    m.set_ds_word(P::ds::rect_set_toggle, 0);
    ASSERT_TRUE(m.call(P::Rid::surf_init_objects, {2}).returned);
    const uint16_t parity[] = {1, 0, 1, 0}, toggle[] = {1, 1, 0, 0};
    const uint16_t cur[] = {P::ds::object_rects_1b, P::ds::object_rects_0b, P::ds::object_rects_1a,
                            P::ds::object_rects_0a};
    for (int f = 0; f < 4; f++) {
        m.set_ds_word(uint16_t(P::ds::full_redraw + 2 * m.ds_word(P::ds::buffer_parity)), 1);
        m.set_ds_word(uint16_t(P::ds::objects_redraw + 2 * m.ds_word(P::ds::buffer_parity)), 1);
        const uint16_t was = m.ds_word(P::ds::buffer_parity);
        ASSERT_TRUE(m.call(P::Rid::surf_redraw_objects).returned);
        EXPECT_EQ(w.shows, f + 1);
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::full_redraw + 2 * was)), 0);
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::objects_redraw + 2 * was)), 0);
        if (f == 0) {
            EXPECT_EQ(m.ds_word(P::ds::full_redraw + 2), 1) << "the other buffer's flag stays";
        }
        EXPECT_EQ(m.ds_word(P::ds::buffer_parity), parity[f]);
        EXPECT_EQ(m.ds_word(P::ds::rect_set_toggle), toggle[f]);
        EXPECT_EQ(m.ds_word(P::ds::cur_object_rects), cur[f]);
        EXPECT_EQ(m.ds_word(P::ds::dirty_union_valid), 0);
    }
    EXPECT_TRUE(std::all_of(w.screen.begin(), w.screen.end(), [](uint8_t v) { return v == 0; }))
        << "nothing is copied by rectangles";
}

TYPED_TEST(SurfRedraw, UpdatesAreCopiedTopFirstAndAnEmptyListLeavesAnEmptyUnion) {
    using P = TypeParam;
    GameMachine<P> m;
    World w(m, {0, 0, 320, 200});
    ASSERT_TRUE(m.call(P::Rid::surf_init_objects, {1}).returned);
    m.set_ds_word(P::ds::full_redraw, 0), m.set_ds_word(P::ds::objects_redraw, 0);
    m.set_ds_word(m.ds_word(P::ds::cur_object_flags), 0);
    const std::vector<Rect> entries = {{0, 50, 10, 60}, {20, 10, 30, 20}, {40, 30, 50, 40}};
    for (size_t i = 0; i < entries.size(); i++) put(m, uint16_t(P::ds::update_list + 8 * i), entries[i]);
    m.set_ds_word(P::ds::update_count, 3), m.set_ds_word(P::ds::update_list_end, P::ds::update_list + 24);
    Fake& copy = m.fake(P::Rid::surf_copy_back_buffer_rect);
    ASSERT_TRUE(m.call(P::Rid::surf_redraw_objects).returned);
    ASSERT_EQ(copy.count(), 3u);
    EXPECT_EQ(copy.arg(0, 0), P::ds::update_list + 8);
    EXPECT_EQ(copy.arg(1, 0), P::ds::update_list + 16);
    EXPECT_EQ(copy.arg(2, 0), P::ds::update_list);
    EXPECT_EQ(get(m, P::ds::dirty_union), (Rect{0, 9, 52, 62})) << "widened, then clamped to the view";

    m.set_ds_word(P::ds::update_count, 0), m.set_ds_word(P::ds::update_list_end, P::ds::update_list);
    ASSERT_TRUE(m.call(P::Rid::surf_redraw_objects).returned);
    EXPECT_EQ(copy.count(), 3u);
    EXPECT_EQ(get(m, P::ds::dirty_union), (Rect{9998, 9998, 2, 2}));
    EXPECT_EQ(m.ds_word(P::ds::dirty_union_valid), 1);

    // The inner clip then narrows to the union, unless a redraw is pending.
    Fake& clip = m.fake(P::Rid::surf_clip_to_rect);
    ASSERT_TRUE(m.call(P::Rid::surf_clip_to_view_inner).returned);
    ASSERT_EQ(clip.count(), 2u);
    EXPECT_EQ(clip.arg(0, 0), P::ds::view_rect);
    EXPECT_EQ(clip.arg(1, 0), P::ds::dirty_union);
    m.set_ds_word(P::ds::full_redraw, 1);
    ASSERT_TRUE(m.call(P::Rid::surf_clip_to_view_inner).returned);
    EXPECT_EQ(clip.count(), 3u);
}

// The inner clip charges each clip's five instructions, each test and its
// jump, and the far return on every way out.
TYPED_TEST(SurfRedraw, TheInnerClipChargesEachWayOut) {
    using P = TypeParam;
    struct Case {
        uint16_t valid, objects_redraw, full_redraw, count;
        uint64_t instructions;
        size_t clips;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 5 + 2 + 1, 1},
        {1, 1, 0, 1, 5 + 2 + 4 + 1, 1},
        {1, 0, 1, 1, 5 + 2 + 4 + 2 + 1, 1},
        {1, 0, 0, 0, 5 + 2 + 4 + 2 + 2 + 1, 1},
        {1, 0, 0, 1, 5 + 2 + 4 + 2 + 2 + 5 + 1, 2},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& clip = m.fake(P::Rid::surf_clip_to_rect);
        m.set_ds_word(P::ds::buffer_parity, 1);
        m.set_ds_word(P::ds::dirty_union_valid, c.valid);
        m.set_ds_word(uint16_t(P::ds::objects_redraw + 2), c.objects_redraw);
        m.set_ds_word(uint16_t(P::ds::full_redraw + 2), c.full_redraw);
        m.set_ds_word(P::ds::object_count, c.count);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::surf_clip_to_view_inner).returned);
        EXPECT_EQ(cpu_cycles - start, c.instructions) << c.valid << c.objects_redraw << c.full_redraw << c.count;
        EXPECT_EQ(clip.count(), c.clips);
    }
}

// The parity is loaded once and doubled into BX, which both per-buffer
// tests index: V the union's valid word, p the parity, O and F the current
// buffer's objects and full redraw words, N the object count.
TYPED_TEST(SurfRedraw, TheInnerClipLoadsTheParityOnceForBothBufferTests) {
    using P = TypeParam;
    struct Case {
        uint16_t objects_redraw, full_redraw;
        const char* reads;
    } cases[] = {
        {0, 0, "VpOFN"},
        {0, 1, "VpOF"},
        {1, 0, "VpO"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::surf_clip_to_rect);
        m.set_ds_word(P::ds::buffer_parity, 1);
        m.set_ds_word(P::ds::dirty_union_valid, 1);
        m.set_ds_word(uint16_t(P::ds::objects_redraw + 2), c.objects_redraw);
        m.set_ds_word(uint16_t(P::ds::full_redraw + 2), c.full_redraw);
        m.set_ds_word(P::ds::object_count, 1);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::surf_clip_to_view_inner).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{P::ds::dirty_union_valid, 'V'},
                                {P::ds::buffer_parity, 'p'},
                                {P::ds::objects_redraw + 2, 'O'},
                                {P::ds::full_redraw + 2, 'F'},
                                {P::ds::object_count, 'N'}});
        }
        EXPECT_EQ(got, c.reads) << c.objects_redraw << c.full_redraw;
    }
}

// The redraw clears the current buffer's two redraw words through one
// load of the parity, doubled into BX for both stores; the flip's own test
// of the parity loads it again. p the parity, F the full redraw word.
TYPED_TEST(SurfRedraw, TheRedrawClearsBothBufferWordsThroughOneParityLoad) {
    using P = TypeParam;
    struct Case {
        uint16_t flip, full_redraw;
        const char* reads;
        const char* what;
    } cases[] = {
        {1, 0, "pp", "the flip: the stores, then the parity's own flip"},
        {0, 1, "pFp", "the whole view: the test, then the stores"},
        {0, 0, "pFp", "by the update list"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (auto id : {P::Rid::surf_select_screen, P::Rid::surf_align_rect_list, P::Rid::mod_show_backbuffer,
                        P::Rid::surf_copy_back_buffer_rect, P::Rid::surf_collect_dirty_rects, P::Rid::mod_shell_sort,
                        P::Rid::surf_rect_union, P::Rid::surf_align_rect, P::Rid::surf_clamp_rect_to_view,
                        P::Rid::surf_swap_object_rects})
            m.fake(id);
        m.set_ds_word(P::ds::flip_present, c.flip);
        m.set_ds_word(P::ds::buffer_parity, 1);
        m.set_ds_word(uint16_t(P::ds::full_redraw + 2), c.full_redraw);
        m.set_ds_word(uint16_t(P::ds::objects_redraw + 2), 1);
        m.set_ds_word(P::ds::object_count, 2);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::surf_redraw_objects).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{P::ds::buffer_parity, 'p'}, {P::ds::full_redraw + 2, 'F'}});
        }
        EXPECT_EQ(got, c.reads) << c.what;
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::full_redraw + 2)), 0) << c.what;
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::objects_redraw + 2)), 0) << c.what;
    }
}

TYPED_TEST(SurfRedraw, AlignWidensAndRoundsTheColumnsOut) {
    using P = TypeParam;
    struct Case {
        uint16_t shift;
        Rect in, out;
    };
    const Case cases[] = {
        {0, {10, 20, 30, 40}, {9, 19, 32, 42}},
        {3, {10, 20, 30, 40}, {8, 19, 32, 42}},
        {3, {-3, 0, 5, 0}, {-8, -1, 8, 2}},
        {1, {5, 5, 10, 10}, {4, 4, 12, 12}},  // two pixels a byte
        {1, {0, 0, 7, 0}, {-2, -1, 10, 2}},
        {0, {5, 5, 10, 10}, {4, 4, 12, 12}},
        {0, {6, 3, 8, 3}, {5, 2, 10, 5}},
        {0x0102, {10, 20, 30, 40}, {8, 19, 32, 42}},  // only the low byte counts
        {0x0028, {10, 20, 30, 40}, {0, 19, 256, 42}},  // a count of 40 shifts by 8, as the kit's shifts do
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::align_shift, c.shift);
        put(m, RECTS, c.in);
        m.set_ds_word(P::ds::align_target, RECTS);
        ASSERT_TRUE(m.call(P::Rid::surf_align_rect).returned);
        EXPECT_EQ(get(m, RECTS), c.out);
    }
    // The list skips unflagged entries but walks past them.
    GameMachine<P> m;
    m.set_ds_word(P::ds::object_count, 2);
    put(m, RECTS, {10, 10, 20, 20});
    put(m, RECTS + 8, {10, 10, 20, 20});
    m.set_ds_word(FLAGS, 0), m.set_ds_word(FLAGS + 2, 1);
    ASSERT_TRUE(m.call(P::Rid::surf_align_rect_list, {RECTS, FLAGS}).returned);
    EXPECT_EQ(get(m, RECTS), (Rect{10, 10, 20, 20}));
    EXPECT_EQ(get(m, RECTS + 8), (Rect{9, 9, 22, 22}));
    EXPECT_EQ(m.ds_word(P::ds::align_target), RECTS + 0x10);

    Fake& frame = m.fake(P::Rid::mod_draw_frame);
    put(m, RECTS, {10, 20, 30, 40});
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::surf_draw_object_box, {RECTS, 5}).returned);
    EXPECT_EQ(cpu_cycles - start, 16u) << "the frame, the pushes, the call and the arguments' removal";
    ASSERT_EQ(frame.count(), 1u);
    EXPECT_EQ(
        (std::array<uint16_t, 5>{frame.arg(0, 0), frame.arg(0, 1), frame.arg(0, 2), frame.arg(0, 3), frame.arg(0, 4)}),
        (std::array<uint16_t, 5>{10, 20, 29, 39, 5}));
}

// The outline's 34 bytes put the far call's return 1Dh in: the call pushes
// it and the run after it (ADD SP, POP BP, RETF) reports there.
TYPED_TEST(SurfRedraw, ObjectBoxReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::surf_draw_object_box).off;
    GameMachine<P> m;
    put(m, RECTS, {10, 20, 30, 40});
    std::vector<uint16_t> returns;
    m.fake(P::Rid::mod_draw_frame).action = [&m, &returns, entry] {
        returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
    };
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::surf_draw_object_box, {RECTS, 5}).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x22);
    EXPECT_EQ(returns, std::vector<uint16_t>{0x1D});
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x1D}));
}

// The outline pushes its words last first: the Rect's pointer loaded,
// then the colour pushed, y1 and x1 each loaded, decremented and pushed,
// then y0 and x0. Letters: r k the arguments; a b c d the Rect's x0, y0,
// x1, y1.
TYPED_TEST(SurfRedraw, ObjectBoxReadsTheColourBeforeTheFarCorner) {
    using P = TypeParam;
    GameMachine<P> m;
    put(m, RECTS, {10, 20, 30, 40});
    m.fake(P::Rid::mod_draw_frame);
    const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
    const uint32_t rect = cpu_linear(P::dgroup, RECTS);
    const std::pair<uint32_t, char> names[] = {{top - 4, 'r'},  {top - 2, 'k'},  {rect, 'a'},
                                               {rect + 2, 'b'}, {rect + 4, 'c'}, {rect + 6, 'd'}};
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::surf_draw_object_box, {RECTS, 5}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [at, k] : names)
            if (r.linear == at) letters += k;
    EXPECT_EQ(letters, "rkdcba");
}

// The frame's pointer into the update list starts at the list's first entry,
// also on a frame copied whole, where no entry is taken.
TYPED_TEST(SurfRedraw, TheListPointerStartsAtTheFirstEntry) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    GameMachine<P> m;
    World w(m, {0, 0, 320, 200});
    ASSERT_TRUE(m.call(P::Rid::surf_init_objects, {1}).returned);
    Fake& copy = m.fake(P::Rid::surf_copy_back_buffer_rect);
    ASSERT_TRUE(m.call(P::Rid::surf_redraw_objects).returned);
    ASSERT_EQ(copy.count(), 1u);
    EXPECT_EQ(copy.arg(0, 0), P::ds::view_rect) << "the whole view";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 196)), P::ds::update_list);
}

// The restore reads its colour where each call pushes it, after the call
// before: once per update entry, once for the clear, never on the view
// bitmap's way; the collection's pushes read the flags word before the
// rects word. Letters: c the colour, F and O the old flags and rects
// words, then the calls: s the back buffer, k the clip, r the reset, d the
// collection, R an entry's restore, b the view's bitmap, x the clear.
TYPED_TEST(SurfRedraw, TheRestoreReadsItsColourAtEachPush) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        const char* why;
        uint16_t full_redraw, surface;
        const char* trail;
    } cases[] = {
        {"two entries", 0, 0, "skrFOdcRcRk"},
        {"the view's bitmap", 1, 1, "skbk"},
        {"the clear", 1, 0, "skcxk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        m.set_ds_word(P::ds::buffer_parity, 0);
        m.set_ds_word(P::ds::full_redraw, c.full_redraw);
        m.set_ds_word(P::ds::object_count, 2);
        m.set_ds_word(P::ds::update_count, 2);
        m.set_ds_word(P::ds::view_surface_present, c.surface);
        const uint32_t colour = cpu_linear(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 2));
        const uint32_t flags = cpu_linear(P::dgroup, P::ds::old_object_flags);
        const uint32_t rects = cpu_linear(P::dgroup, P::ds::old_object_rects);
        ReadLog log;
        std::string trail;
        const auto reads = [&] {
            for (const ReadSeen& r : log.all())
                if (r.linear == colour || r.linear == flags || r.linear == rects)
                    trail += r.linear == colour ? 'c' : r.linear == flags ? 'F' : 'O';
            log.clear();
        };
        m.fake(Rid::gfx_set_clip_window);
        for (const auto& [id, letter] :
             {std::pair{Rid::surf_select_back_buffer, 's'}, {Rid::surf_clip_to_rect, 'k'}, {Rid::surf_reset_update_list, 'r'},
              {Rid::surf_collect_dirty_rects, 'd'}, {Rid::surf_restore_rect, 'R'}, {Rid::gfx_draw_bitmap, 'b'},
              {Rid::gfx_clear_clip_window, 'x'}})
            m.fake(id).action = [&, l = letter] { reads(), trail += l; };
        ASSERT_TRUE(m.call(Rid::surf_restore_object_backgrounds, {uint16_t(3)}).returned);
        reads();
        EXPECT_EQ(trail, c.trail);
    }
}

// The list's alignment loads the flag pointer from the frame at each pass
// and steps it there in place: two reads of [BP+8] a pass, and the word
// left 2 on per entry.
TYPED_TEST(SurfRedraw, TheAlignmentStepsItsFlagPointerInTheFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::object_count, 3);
    m.set_ds_word(FLAGS, 1), m.set_ds_word(FLAGS + 2, 0), m.set_ds_word(FLAGS + 4, 1);
    Fake& align = m.fake(P::Rid::surf_align_rect);
    const uint16_t flags_at = uint16_t(RoutineMachine::STACK_TOP - 2);  // the second of two words
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::surf_align_rect_list, {RECTS, FLAGS}).returned);
    EXPECT_EQ(align.count(), 2u);
    EXPECT_EQ(log.within(cpu_linear(P::dgroup, flags_at), cpu_linear(P::dgroup, flags_at) + 2).size(), 6u);
    EXPECT_EQ(m.ds_word(flags_at), FLAGS + 6);
}

// The sorted copy's loops keep in AX what their steps just made: the first
// loop's index store takes the counter its test loaded, the second loop's
// copy is handed the entry it stored. Letters: C the counter, E the entry's
// word in the frame, each read; c a copy's call.
TYPED_TEST(SurfRedraw, TheSortedCopyReadsTheCounterAndTheEntryOnlyWhereItsStepsLoadThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    GameMachine<P> m;
    World w(m, {0, 0, 320, 200});
    ASSERT_TRUE(m.call(Rid::surf_init_objects, {1}).returned);
    m.set_ds_word(P::ds::full_redraw, 0), m.set_ds_word(P::ds::objects_redraw, 0);
    m.set_ds_word(m.ds_word(P::ds::cur_object_flags), 0);
    put(m, P::ds::update_list, {0, 50, 10, 60}), put(m, uint16_t(P::ds::update_list + 8), {20, 10, 30, 20});
    m.set_ds_word(P::ds::update_count, 2), m.set_ds_word(P::ds::update_list_end, P::ds::update_list + 16);
    if constexpr (requires { P::ds::outline_updates; }) m.set_ds_word(P::ds::outline_updates, 0);
    const uint32_t counter = cpu_linear(P::dgroup, uint16_t(BP - 194)), entry = cpu_linear(P::dgroup, uint16_t(BP - 196));
    ReadLog log;
    std::string letters;
    const auto reads = [&] {
        for (const ReadSeen& r : log.all())
            if (r.linear == counter || r.linear == entry) letters += r.linear == counter ? 'C' : 'E';
        log.clear();
    };
    m.fake(Rid::surf_copy_back_buffer_rect).action = [&] { reads(), letters += 'c'; };
    ASSERT_TRUE(m.call(Rid::surf_redraw_objects).returned);
    reads();
    // two keys (each pass's test and INC), the last test; two copies (the
    // test, the copy, the entry for the union, the INC), the last test
    EXPECT_EQ(letters, "CC" "CC" "C" "CcEC" "CcEC" "C");
}

}  // namespace
