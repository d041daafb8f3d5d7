// The screen-buffer modules on the Tandy renderer: a back buffer and a view
// buffer made by the program's buffer routine, frames restored, redrawn and
// copied to the mode-9 screen, checked pixel by pixel against a reference
// (also through the host's Tandy frame builder); the update list with the
// two-pixel column grid; both buffer modes; buffers freed newest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t POOL = 0x5C00;            // the pool's first free byte in the tests
constexpr uint16_t FIRST_BLOCK = 0x6000;     // the fake memory manager's blocks, 1000h paragraphs apart
constexpr uint16_t PRESENT = ds::present_rect;

using Rect = std::array<int16_t, 4>;  // x0, y0, x1, y1 (exclusive)

void put_rect(M& m, uint16_t at, Rect r) {
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(at + 2 * i), uint16_t(r[size_t(i)]));
}
Rect get_rect(const M& m, uint16_t at) {
    Rect r;
    for (int i = 0; i < 4; i++) r[size_t(i)] = int16_t(m.ds_word(uint16_t(at + 2 * i)));
    return r;
}

// The card in mode 9 with the screen current, the renderer's tables, blocks
// for the buffers, the pool, and the sort the redraw calls.
struct Stage {
    M m;
    uint16_t next_block = FIRST_BLOCK;
    std::vector<Far> released;
    Fake* fatal = nullptr;

    Stage() {
        tandy_card(m);
        write_tables(m);
        select(m, SCREEN);
        m.poke_word(CS, Tandy::cs::surf_pool_top, POOL);
        Fake& alloc = m.fake(Rid::mem_alloc);
        alloc.action = [this] { cpu_regs.DX = next_block, cpu_regs.AX = 0, next_block = uint16_t(next_block + 0x1000); };
        Fake& free = m.fake(Rid::mem_free);
        free.action = [this, &free] { released.push_back(Far{free.calls.back().args[0], free.calls.back().args[1]}); };
        fatal = &m.fake(Rid::sys_fatal_error);
        // The sort: keys descending, the index words carried along.
        Fake& sort = m.fake(Rid::mod_shell_sort);
        sort.action = [this, &sort] {
            const auto& a = sort.calls.back().args;
            std::vector<std::pair<int16_t, uint16_t>> kv;
            for (int i = 0; i < int16_t(a[0]); i++)
                kv.push_back({int16_t(m.ds_word(uint16_t(a[1] + 2 * i))), m.ds_word(uint16_t(a[2] + 2 * i))});
            std::stable_sort(kv.begin(), kv.end(), [](auto p, auto q) { return p.first > q.first; });
            for (size_t i = 0; i < kv.size(); i++) {
                m.set_ds_word(uint16_t(a[1] + 2 * i), uint16_t(kv[i].first));
                m.set_ds_word(uint16_t(a[2] + 2 * i), kv[i].second);
            }
        };
        m.set_ds_word(ds::alt_buffer_mode, 0);
        m.set_ds_word(ds::align_shift, 1);  // two pixels a byte
    }

    void set_view(Rect v) {
        m.set_ds_word(ds::view_x, uint16_t(v[0])), m.set_ds_word(ds::view_y, uint16_t(v[1]));
        m.set_ds_word(ds::view_right, uint16_t(v[2])), m.set_ds_word(ds::view_bottom, uint16_t(v[3]));
        m.set_ds_word(ds::view_width, uint16_t(v[2] - v[0])), m.set_ds_word(ds::view_height, uint16_t(v[3] - v[1]));
        put_rect(m, ds::view_rect, v);
    }
    // A buffer made by the routines as a Surface the helpers can read.
    Surface surface(uint16_t ctx_at) const {
        const Far ctx = m.ds_far(ctx_at);
        const uint16_t seg = m.word(ctx.seg, uint16_t(ctx.off + 2));
        const uint16_t stride = m.word(seg, 0), height = m.word(seg, 2);
        return Surface{seg, 16, stride, uint16_t(stride * 2), height, 0, false};
    }
};

// The screen as the card holds it, from the routines' side.
Picture screen_now() { return snapshot(SCREEN); }

// A buffer's pixel, written straight into its rows.
void put_pixel(const Surface& s, int x, int y, uint8_t v) {
    const uint16_t at = uint16_t(s.base + y * s.stride + (x >> 1));
    const uint8_t b = cpu_read_byte(s.seg, at);
    cpu_write_byte(s.seg, at, x & 1 ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4)));
}

struct Object {
    int16_t x, y, size;
    uint8_t colour;
};

uint8_t background(int x, int y) { return uint8_t(1 + (x / 3 + y / 5) % 7); }  // never an object's colour

bool in(Rect r, int x, int y) { return x >= r[0] && x < r[2] && y >= r[1] && y < r[3]; }

// Three frames of two objects moving over the view's background, at odd and
// even columns: after each redraw the screen is the background with that
// frame's objects in the view and what it was outside, and only bytes inside
// the update list (the whole view on the first frame) changed.
TEST(TandyScreenBuffers, ThreeFramesOfTwoMovingObjectsReachTheScreenExactly) {
    Stage st;
    M& m = st.m;
    const Rect view{32, 20, 192, 120};
    st.set_view(view);
    paint_ground(SCREEN);
    const Picture first = screen_now();

    ASSERT_TRUE(m.call(Rid::surf_select_back_buffer).returned);
    ASSERT_TRUE(m.call(Rid::surf_create_view_buffer).returned);
    const Surface bg = st.surface(ds::view_buffer);
    ASSERT_EQ(bg.width, 160);
    ASSERT_EQ(bg.height, 100);
    for (int y = 0; y < bg.height; y++)
        for (int x = 0; x < bg.width; x++) put_pixel(bg, x, y, background(view[0] + x, view[1] + y));
    ASSERT_TRUE(m.call(Rid::surf_init_objects, {2}).returned);

    const std::vector<std::vector<Object>> frames = {
        {{41, 30, 11, 12}, {150, 100, 10, 13}},
        {{46, 33, 11, 12}, {141, 104, 10, 13}},  // both move by odd counts
        {{55, 36, 11, 12}, {128, 109, 10, 13}},  // the second reaches past the view's bottom
    };
    for (size_t f = 0; f < frames.size(); f++) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(m.call(Rid::surf_restore_object_backgrounds, {0}).returned);
        for (uint16_t n = 0; n < 2; n++) {
            const Object& o = frames[f][n];
            ASSERT_TRUE(m.call(Rid::gfx_fill_rect_tandy, {o.x, o.y, o.size, o.size, uint16_t(o.colour * 0x1111)}).returned);
            ASSERT_TRUE(m.call(Rid::surf_dirty_add_rect, {n, o.x, o.y, o.x + o.size - 1, o.y + o.size - 1}).returned);
        }
        const Picture before = screen_now();
        ASSERT_TRUE(m.call(Rid::surf_redraw_objects).returned);

        Picture want = first;
        for (int y = view[1]; y < view[3]; y++)
            for (int x = view[0]; x < view[2]; x++) {
                uint8_t v = background(x, y);
                for (const Object& o : frames[f])
                    if (in(Rect{o.x, o.y, int16_t(o.x + o.size), int16_t(o.y + o.size)}, x, y)) v = o.colour;
                want.set(x, y, v);
            }
        save_frame_png("surf_scene_frame" + std::to_string(f));
        expect_picture(want, "frame " + std::to_string(f));

        std::vector<Rect> changed_in{view};
        if (f > 0) {
            changed_in.clear();
            for (uint16_t i = 0; i < m.ds_word(ds::update_count); i++)
                changed_in.push_back(get_rect(m, uint16_t(ds::update_list + 8 * i)));
        }
        const Picture after = screen_now();
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x += 2)
                if (after.bytes[after.s.row(y) + (x >> 1)] != before.bytes[before.s.row(y) + (x >> 1)]) {
                    bool covered = false;
                    for (const Rect& r : changed_in) covered = covered || (in(r, x, y) && in(r, x + 1, y));
                    ASSERT_TRUE(covered) << "byte of " << x << "," << y << " changed outside the update list";
                }
        EXPECT_EQ(m.ds_word(ds::full_redraw), 0);
        EXPECT_EQ(m.ds_word(ds::dirty_union_valid), f > 0 ? 1 : 0);
    }
    EXPECT_EQ(st.fatal->count(), 0u);
}

// Objects' dirty rectangles, aligned to the two-pixel grid and collected
// into the update list, against a set of pixels: the entries are disjoint,
// inside the view, on even columns, never more than 48, and cover exactly
// the aligned rectangles' pixels in the view.
TEST(TandyScreenBuffers, TheUpdateListOfAlignedObjectsMatchesAPixelModel) {
    std::mt19937 rng(91);
    const Rect view{16, 8, 176, 104};
    for (int run = 0; run < 60; run++) {
        SCOPED_TRACE(run);
        Stage st;
        M& m = st.m;
        st.set_view(view);
        const uint16_t count = uint16_t(1 + rng() % 10);
        ASSERT_TRUE(m.call(Rid::surf_init_objects, {count}).returned);
        ASSERT_TRUE(m.call(Rid::surf_reset_update_list).returned);
        std::set<std::pair<int, int>> model;
        for (uint16_t n = 0; n < count; n++) {
            auto pick = [&](int lo, int hi) { return int16_t(lo + int(rng() % uint32_t(hi - lo))); };
            int16_t x0 = pick(0, 190), y0 = pick(0, 115);
            const int16_t x1 = int16_t(x0 + pick(0, 30)), y1 = int16_t(y0 + pick(0, 20));
            ASSERT_TRUE(m.call(Rid::surf_dirty_add_rect, {n, x0, y0, x1, y1}).returned);
            // The alignment as the grid of two pixels gives it, the margin included.
            const int ax0 = (x0 - 1) >> 1 << 1, ax1 = (((x1 + 2 - 1) >> 1) + 1) << 1;
            for (int y = std::max<int>(y0 - 1, view[1]); y < std::min<int>(y1 + 2, view[3]); y++)
                for (int x = std::max<int>(ax0, view[0]); x < std::min<int>(ax1, view[2]); x++) model.insert({x, y});
        }
        ASSERT_TRUE(m.call(Rid::surf_align_rect_list, {m.ds_word(ds::cur_object_rects), m.ds_word(ds::cur_object_flags)})
                        .returned);
        ASSERT_TRUE(
            m.call(Rid::surf_collect_dirty_rects, {m.ds_word(ds::cur_object_rects), m.ds_word(ds::cur_object_flags)})
                .returned);
        const uint16_t entries = m.ds_word(ds::update_count);
        ASSERT_LE(entries, 48);
        EXPECT_EQ(m.ds_word(ds::update_list_end), ds::update_list + 8 * entries);
        std::set<std::pair<int, int>> got;
        size_t area = 0;
        for (uint16_t i = 0; i < entries; i++) {
            const Rect e = get_rect(m, uint16_t(ds::update_list + 8 * i));
            EXPECT_TRUE(e[0] >= view[0] && e[1] >= view[1] && e[2] <= view[2] && e[3] <= view[3]);
            EXPECT_EQ(e[0] % 2, 0);
            EXPECT_EQ(e[2] % 2, 0);
            if (e[2] > e[0] && e[3] > e[1]) area += size_t((e[2] - e[0]) * (e[3] - e[1]));
            for (int y = e[1]; y < e[3]; y++)
                for (int x = e[0]; x < e[2]; x++) got.insert({x, y});
        }
        EXPECT_EQ(area, got.size()) << "entries overlap";
        EXPECT_TRUE(got == model) << "the list covers other pixels than the rectangles";
    }
}

// The normal mode presents present_rect of the back buffer exactly; the
// module's mode leaves the screen alone and sets only the clip window.
TEST(TandyScreenBuffers, PresentingInBothBufferModes) {
    for (const Rect present : {Rect{0, 0, 320, 200}, Rect{16, 8, 202, 121}}) {
        Stage st;
        M& m = st.m;
        paint_ground(SCREEN);
        const Picture first = screen_now();
        put_rect(m, PRESENT, present);
        ASSERT_TRUE(m.call(Rid::surf_select_back_buffer).returned);
        const Surface back = st.surface(ds::current_offscreen_buffer);
        ASSERT_EQ(back.width, 320);
        ASSERT_EQ(back.height, 200);
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) put_pixel(back, x, y, uint8_t((x * 7 + y * 3) % 16));
        ASSERT_TRUE(m.call(Rid::surf_present_frame).returned);
        Picture want = first;
        for (int y = present[1]; y < present[3]; y++)
            for (int x = present[0]; x < present[2]; x++) want.set(x, y, uint8_t((x * 7 + y * 3) % 16));
        const std::string name = "surf_present_" + std::to_string(present[0]);
        save_frame_png(name);
        expect_picture(want, name);
    }

    Stage st;
    M& m = st.m;
    paint_ground(SCREEN);
    const Picture first = screen_now();
    m.set_ds_word(ds::alt_buffer_mode, 1);
    Fake& module_select = m.fake(Rid::mod_select_backbuffer);
    ASSERT_TRUE(m.call(Rid::surf_create_back_buffer).returned);
    ASSERT_TRUE(m.call(Rid::surf_select_back_buffer).returned);
    EXPECT_EQ(module_select.count(), 1u);
    EXPECT_EQ(m.ds_dword(ds::current_offscreen_buffer), 0u) << "no buffer of its own";
    put_rect(m, PRESENT, {0, 0, 320, 200});
    ASSERT_TRUE(m.call(Rid::surf_present_frame).returned);
    ASSERT_TRUE(m.call(Rid::surf_copy_back_buffer_rects, {10, 100, 20, 60}).returned);
    expect_picture(first, "the module's mode draws nothing");
    EXPECT_EQ(m.word(CS, uint16_t(CURRENT + draw_ctx::line_clip_x_min)), 10);
    EXPECT_EQ(m.word(CS, uint16_t(CURRENT + draw_ctx::line_clip_x_max)), 100);
}

// Fills and restores into a 40 x 30 buffer stop at its edges: a bitmap's
// area whose right edge is (x + width) << 1 = 60 and a view fill both
// reach past it, and nothing after the buffer's pixels is written.
TEST(TandyScreenBuffers, FillsAndRestoresStopAtTheBuffersEdges) {
    constexpr uint16_t HEADER_SEG = 0x9000;  // the test's own bitmap header
    struct Case {
        bool restore;
        Rect want;
        uint16_t colour;  // the bytes stored: the low one on odd rows, the high one on even rows
    };
    for (const Case& c : {Case{true, {10, 25, 40, 30}, 0x0003}, Case{false, {30, 20, 40, 30}, 0x3333}}) {
        Stage st;
        M& m = st.m;
        ASSERT_TRUE(m.call(Rid::surf_create_buffer_tandy, {40, 30, 15}).returned);
        const Far ctx{cpu_regs.AX, cpu_regs.DX};
        ASSERT_TRUE(m.call(Rid::surf_select_context, {ctx}).returned);
        const Surface s{m.word(ctx.seg, uint16_t(ctx.off + 2)), 16, 20, 40, 30, 0, false};
        for (uint32_t i = 16; i < 0x400; i++) cpu_write_byte(s.seg, uint16_t(i), 0x11);
        if (c.restore) {
            m.set_ds_word(ds::view_surface_present, 0);
            m.poke_word(HEADER_SEG, 0, 20), m.poke_word(HEADER_SEG, 2, 10);
            m.poke_word(HEADER_SEG, 8, 10), m.poke_word(HEADER_SEG, 10, 25);
            ASSERT_TRUE(m.call(Rid::surf_restore_bitmap_area, {Far{0, HEADER_SEG}}).returned);
        } else {
            m.set_ds_word(ds::view_right, 320), m.set_ds_word(ds::view_bottom, 200);
            ASSERT_TRUE(m.call(Rid::surf_fill_view_rect, {30, 20, 59, 49, 0x3333}).returned);
        }
        for (uint32_t i = 16; i < 0x400; i++) {
            const int y = int(i - 16) / 20, x = 2 * (int(i - 16) % 20);
            const uint8_t want = y < 30 && in(c.want, x, y) ? uint8_t(c.colour >> (y & 1 ? 0 : 8)) : uint8_t(0x11);
            ASSERT_EQ(cpu_read_byte(s.seg, uint16_t(i)), want) << (c.restore ? "restore " : "fill ") << x << "," << y;
        }
        EXPECT_EQ(st.fatal->count(), 0u);
    }
}

// The view buffer goes before the back buffer, the newest first: the pool's
// order check passes and the pool is back where it started.
TEST(TandyScreenBuffers, BuffersAreFreedNewestFirst) {
    Stage st;
    M& m = st.m;
    st.set_view({32, 20, 192, 120});
    ASSERT_TRUE(m.call(Rid::surf_create_back_buffer).returned);
    ASSERT_TRUE(m.call(Rid::surf_create_view_buffer).returned);
    const Far back = m.ds_far(ds::current_offscreen_buffer), view = m.ds_far(ds::view_buffer);
    EXPECT_EQ(m.word(st.surface(ds::view_buffer).seg, 8), 32);
    EXPECT_EQ(m.word(st.surface(ds::view_buffer).seg, 10), 20);
    ASSERT_TRUE(m.call(Rid::surf_free_back_buffer).returned);
    EXPECT_EQ(st.fatal->count(), 0u);
    ASSERT_EQ(st.released.size(), 2u);
    EXPECT_EQ(st.released[0].seg, m.word(view.seg, uint16_t(view.off + 2)));
    EXPECT_EQ(st.released[1].seg, m.word(back.seg, uint16_t(back.off + 2)));
    EXPECT_EQ(m.word(CS, Tandy::cs::surf_pool_top), POOL);
    EXPECT_EQ(m.ds_dword(ds::current_offscreen_buffer), 0u);
    EXPECT_EQ(m.ds_word(ds::view_surface_present), 0);
}

}  // namespace JABWELL_TEST_ID
