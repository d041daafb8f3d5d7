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
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "testing/png.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;
using Rect = std::array<int16_t, 4>;

// The view is held twice, as single words and as the Rect at VIEW_RECT. World fills both, with
// right and bottom exclusive.
constexpr uint16_t VIEW_X = 0x92D2, VIEW_Y = 0x92F0, VIEW_W = 0xA898, VIEW_H = 0xCF4E, VIEW_RIGHT = 0x92DE,
                   VIEW_BOTTOM = 0x92F6, VIEW_RECT = 0x9318;
constexpr uint16_t BACK_PTR = 0xC5DC, VIEW_SURFACE = 0xA584, VIEW_PRESENT = 0xB0DC, ALIGN_SHIFT = 0x68A2;
constexpr uint16_t PARITY = 0xA26E, FLIP = 0xA27C, TOGGLE = 0xA270, FULL = 0xD1B0, OBJECTS_REDRAW = 0x9320;
constexpr uint16_t LIST = 0x93D8, COUNT = 0xCF9E, OBJECT_COUNT = 0xCD50;
constexpr uint16_t UNION = 0xCC64, UNION_VALID = 0xA894, ALIGN_TARGET = 0xA272;
constexpr uint16_t CUR_RECTS = 0xA21E, CUR_FLAGS = 0xB07A;

// DrawContexts of the two surfaces and the BitmapHeaders they point at.
constexpr Far BACK_CTX{0x0100, 0x6000}, VIEW_CTX{0x0200, 0x6000};
constexpr Far BACK_BITMAP{0x0000, 0x6100}, VIEW_BITMAP{0x0000, 0x6200};

constexpr int W = 320, H = 200;
using Pixels = std::vector<uint8_t>;

Rect get(const M& m, uint16_t at) {
    Rect r;
    for (int i = 0; i < 4; i++) r[size_t(i)] = int16_t(m.ds_word(uint16_t(at + 2 * i)));
    return r;
}
void put(M& m, uint16_t at, Rect r) {
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(at + 2 * i), uint16_t(r[size_t(i)]));
}

// The host model of the surfaces and the stand-ins that draw on it.
struct World {
    M& m;
    // Both surfaces start at 0, a value used neither by the view's background (16 to 47) nor by
    // the objects (3 and 4), so a missed or stray pixel stands out.
    Pixels screen = Pixels(W * H, 0), back = Pixels(W * H, 0), view_bg;
    Rect view;
    bool on_screen = true;
    // Half-open: cx1 and cy1 are the first column and row outside the window.
    int16_t cx0 = 0, cx1 = W, cy0 = 0, cy1 = H;  // clip window
    int shows = 0;

    World(M& machine, Rect v) : m(machine), view(v) {
        const int vw = v[2] - v[0], vh = v[3] - v[1];
        view_bg.resize(size_t(vw * vh));
        // Stripes eight columns wide that step by one on each row: row 3, column 17 gives 16 + (3
        // + 2) % 32 = 21. A copy that is one row off therefore gets every pixel wrong.
        for (int i = 0; i < vw * vh; i++) view_bg[size_t(i)] = uint8_t(16 + (i / vw + (i % vw) / 8) % 32);
        m.set_ds_word(VIEW_X, uint16_t(v[0]));
        m.set_ds_word(VIEW_Y, uint16_t(v[1]));
        m.set_ds_word(VIEW_W, uint16_t(vw));
        m.set_ds_word(VIEW_H, uint16_t(vh));
        m.set_ds_word(VIEW_RIGHT, uint16_t(v[2]));
        m.set_ds_word(VIEW_BOTTOM, uint16_t(v[3]));
        put(m, VIEW_RECT, v);
        // A DrawContext begins with the far pointer to its bitmap, offset word before segment
        // word.
        m.poke_word(BACK_CTX.seg, BACK_CTX.off, BACK_BITMAP.off);
        m.poke_word(BACK_CTX.seg, uint16_t(BACK_CTX.off + 2), BACK_BITMAP.seg);
        m.poke_word(VIEW_CTX.seg, VIEW_CTX.off, VIEW_BITMAP.off);
        m.poke_word(VIEW_CTX.seg, uint16_t(VIEW_CTX.off + 2), VIEW_BITMAP.seg);
        // These globals point at the contexts, not at the bitmaps, so a routine follows two far
        // pointers before it can draw.
        m.set_ds_word(BACK_PTR, BACK_CTX.off), m.set_ds_word(BACK_PTR + 2, BACK_CTX.seg);
        m.set_ds_word(VIEW_SURFACE, VIEW_CTX.off), m.set_ds_word(VIEW_SURFACE + 2, VIEW_CTX.seg);
        m.set_ds_word(VIEW_PRESENT, 1);

        Fake& clip = m.fake(Rid::gfx_set_clip_window);
        clip.action = [this, &clip] {
            // The call is already recorded when its action runs, so calls.back() is the one being
            // served. Its arguments come as x0, x1, y0, y1, unlike the order in a Rect.
            const auto& a = clip.calls.back().args;
            cx0 = int16_t(a[0]), cx1 = int16_t(a[1]), cy0 = int16_t(a[2]), cy1 = int16_t(a[3]);
        };
        m.fake(Rid::surf_select_screen).action = [this] { on_screen = true; };
        Fake& select = m.fake(Rid::surf_select_context);
        select.action = [this, &select] {
            EXPECT_EQ(select.calls.back().args[0], BACK_CTX.off);
            EXPECT_EQ(select.calls.back().args[1], BACK_CTX.seg);
            on_screen = false;
        };
        Fake& draw = m.fake(Rid::gfx_draw_bitmap);
        draw.action = [this, &draw] {
            // The first two argument words are the bitmap's far pointer. The remaining arguments
            // are ignored, since each bitmap has one fixed place in this model.
            const Far b{draw.calls.back().args[0], draw.calls.back().args[1]};
            Pixels& to = target();
            if (b == BACK_BITMAP) {
                ASSERT_TRUE(on_screen) << "the back buffer is drawn onto the screen";
                // Screen and back buffer share their coordinates, so each pixel keeps its place
                // and the clip window alone decides how much is copied.
                for_clip(0, 0, W, H, [&](int x, int y) { to[size_t(y * W + x)] = back[size_t(y * W + x)]; });
            } else {
                ASSERT_EQ(b, VIEW_BITMAP);
                // The background is indexed from the view's own corner: with the view at (32, 20)
                // and 160 wide, pixel (33, 22) is entry 2 * 160 + 1 = 321.
                for_clip(view[0], view[1], view[2], view[3], [&](int x, int y) {
                    to[size_t(y * W + x)] = view_bg[size_t((y - view[1]) * (view[2] - view[0]) + x - view[0])];
                });
            }
        };
        Fake& clear = m.fake(Rid::gfx_clear_clip_window);
        clear.action = [this, &clear] {
            const uint8_t c = uint8_t(clear.calls.back().args[0]);
            Pixels& to = target();
            for_clip(0, 0, W, H, [&](int x, int y) { to[size_t(y * W + x)] = c; });
        };
        m.fake(Rid::mod_show_backbuffer).action = [this] { shows++; };
        // The sort: keys descending, the companion array carried along.
        Fake& sort = m.fake(Rid::mod_shell_sort);
        sort.action = [this, &sort] {
            // The count, the offset of the keys and the offset of the companion words, both in the
            // data segment.
            const auto& a = sort.calls.back().args;
            const int n = int16_t(a[0]);
            std::vector<std::pair<int16_t, uint16_t>> kv;
            for (int i = 0; i < n; i++)
                kv.push_back({int16_t(m.ds_word(uint16_t(a[1] + 2 * i))), m.ds_word(uint16_t(a[2] + 2 * i))});
            // Equal keys keep their order here, which a shell sort does not promise, so no test
            // should rely on the order of entries with the same key.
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
        // Intersects the given area with the clip window and with the surface. The surface bounds
        // keep the vector indices in range when the window reaches past an edge, and an empty
        // intersection never calls f.
        for (int y = std::max<int>(y0, std::max<int>(cy0, 0)); y < std::min<int>(y1, std::min<int>(cy1, H)); y++)
            for (int x = std::max<int>(x0, std::max<int>(cx0, 0)); x < std::min<int>(x1, std::min<int>(cx1, W)); x++)
                f(x, y);
    }
};

struct Object {
    // A square that covers columns x to x + size - 1 and rows y to y + size - 1.
    int16_t x, y, size;
    uint8_t colour;
};

// The view's background with the objects on it, the rest of the screen as it was.
Pixels reference(const World& w, const Pixels& outside, const std::vector<Object>& objs) {
    // Starting from the screen as it was makes the comparison demand that nothing outside the view
    // changes.
    Pixels p = outside;
    const int vw = w.view[2] - w.view[0];
    for (int y = w.view[1]; y < w.view[3]; y++)
        for (int x = w.view[0]; x < w.view[2]; x++)
            p[size_t(y * W + x)] = w.view_bg[size_t((y - w.view[1]) * vw + x - w.view[0])];
    // Later objects cover earlier ones, the same order in which the test draws them into the back
    // buffer.
    for (const Object& o : objs)
        for (int y = o.y; y < o.y + o.size; y++)
            for (int x = o.x; x < o.x + o.size; x++)
                if (x >= w.view[0] && x < w.view[2] && y >= w.view[1] && y < w.view[3]) p[size_t(y * W + x)] = o.colour;
    return p;
}

void save(const Pixels& p, const std::string& name) {
    std::vector<uint32_t> px(p.size());
    // Odd factors modulo 256 spread neighbouring colour numbers apart: 3 becomes red 35, green
    // 171, blue 69. The picture is for looking at; no check reads it.
    for (size_t i = 0; i < p.size(); i++)
        px[i] = 0xFF000000u | (uint32_t(p[i] * 97u & 0xFF) << 16) | (uint32_t(p[i] * 57u & 0xFF) << 8) |
                uint32_t(p[i] * 23u & 0xFF);
    png_write(png_output_path((name + ".png").c_str()), px.data(), W, H);
}

bool inside_any(const std::vector<Rect>& rs, int x, int y) {
    // Right and bottom are exclusive, as they are in the update list after alignment.
    for (const Rect& r : rs)
        if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return true;
    return false;
}

TEST(SurfRedraw, ThreeFramesOfTwoMovingObjectsMatchTheReference) {
    for (uint16_t shift : {0, 2}) {
        SCOPED_TRACE(shift);
        M m;
        // 160 by 100 pixels with a margin on all four sides, so that writes beyond any edge of the
        // view can be noticed.
        World w(m, {32, 20, 192, 120});
        m.set_ds_word(ALIGN_SHIFT, shift);
        m.set_ds_word(PARITY, 0), m.set_ds_word(FLIP, 0);
        // Init raises FULL, which is why frame 0 copies the whole view and only the later frames
        // go through the update list.
        ASSERT_TRUE(m.call(Rid::surf_init_objects, {2}).returned);

        // Object 1 moves by less than its width, so its old and new places overlap. In frame 2
        // object 2 covers rows 112 to 121 while the view ends before row 120, so its last two rows
        // must not appear.
        const std::vector<std::vector<Object>> frames = {
            {{40, 30, 12, 3}, {150, 100, 10, 4}},
            {{47, 33, 12, 3}, {140, 104, 10, 4}},  // both move; object 2 partly below the view
            {{55, 36, 12, 3}, {128, 112, 10, 4}},
        };
        for (size_t f = 0; f < frames.size(); f++) {
            SCOPED_TRACE(f);
            // The order within a frame matters. Restoring puts the background back over the old
            // places and leaves the back buffer selected; then the objects are drawn and
            // registered, and only then does the redraw copy. Objects drawn before the restore
            // could be painted over by it.
            ASSERT_TRUE(m.call(Rid::surf_restore_object_backgrounds, {0}).returned);
            ASSERT_FALSE(w.on_screen);
            // The scene: the objects drawn into the back buffer, clipped to the view.
            for (uint16_t n = 0; n < 2; n++) {
                const Object& o = frames[f][n];
                for (int y = o.y; y < o.y + o.size; y++)
                    for (int x = o.x; x < o.x + o.size; x++)
                        if (x >= w.view[0] && x < w.view[2] && y >= w.view[1] && y < w.view[3])
                            w.back[size_t(y * W + x)] = o.colour;
                // The corners passed are inclusive: object 1 gives {40, 30, 51, 41} in frame 0.
                // Aligning such a Rect with shift 0 yields {39, 29, 53, 43}, where right and
                // bottom are exclusive.
                ASSERT_TRUE(m.call(Rid::surf_dirty_add_rect, {n, o.x, o.y, o.x + o.size - 1, o.y + o.size - 1}).returned);
            }
            // Serves twice: as the surroundings of the reference and as the base for finding the
            // pixels that this redraw changed.
            const Pixels before = w.screen;
            ASSERT_TRUE(m.call(Rid::surf_redraw_objects).returned);
            const Pixels want = reference(w, before, frames[f]);
            save(w.screen, "surf_redraw_frame" + std::to_string(f) + "_shift" + std::to_string(shift));
            EXPECT_TRUE(w.screen == want) << "the screen differs from the reference";

            std::vector<Rect> changed_in;
            if (f == 0) {
                changed_in.push_back(w.view);  // the first frame copies the whole view
                EXPECT_EQ(m.ds_word(UNION_VALID), 0);
            } else {
                // The list must hold the vacated places as well as the new ones. When object 1
                // goes from column 40 to 47, columns 40 to 46 have to turn back into background.
                for (uint16_t i = 0; i < m.ds_word(COUNT); i++) changed_in.push_back(get(m, uint16_t(LIST + 8 * i)));
                EXPECT_EQ(m.ds_word(UNION_VALID), 1);
                const Rect u = get(m, UNION);
                EXPECT_GE(u[0], w.view[0]);
                EXPECT_LE(u[3], w.view[3]);
            }
            // Ties each changed pixel to a rectangle of the list, which a screen that matches the
            // reference does not prove by itself.
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++)
                    if (w.screen[size_t(y * W + x)] != before[size_t(y * W + x)]) {
                        ASSERT_TRUE(inside_any(changed_in, x, y)) << x << "," << y << " changed outside the update list";
                    }
            EXPECT_EQ(m.ds_word(FULL), 0);
            // Without flip mode the toggle changes on every frame (1, 0, 1) and the parity stays
            // 0, so the one buffer alternates between its sets a and b.
            EXPECT_EQ(m.ds_word(TOGGLE), (f + 1) % 2);
            EXPECT_EQ(m.ds_word(PARITY), 0);
        }
    }
}

TEST(SurfRedraw, FlipModeShowsWholeBuffersAndFlipsTheToggleEverySecondFrame) {
    M m;
    World w(m, {0, 0, 320, 200});
    m.set_ds_word(FLIP, 1), m.set_ds_word(PARITY, 0), m.set_ds_word(TOGGLE, 0);
    ASSERT_TRUE(m.call(Rid::surf_init_objects, {2}).returned);
    // The values after each frame. Parity changes every time, the toggle only when parity goes
    // from 0 to 1. Each buffer comes round every second frame and so finds its other set: buffer 0
    // uses 0a, then 0b, then 0a again.
    const uint16_t parity[] = {1, 0, 1, 0}, toggle[] = {1, 1, 0, 0};
    const uint16_t cur[] = {0xA6DA, 0xCD74, 0xA5B2, 0xCC6C};  // 1b, 0b, 1a, 0a
    for (int f = 0; f < 4; f++) {
        // Raises both requests for the buffer about to be shown, so that their clearing can be
        // checked in each of the four frames.
        m.set_ds_word(uint16_t(FULL + 2 * m.ds_word(PARITY)), 1);
        m.set_ds_word(uint16_t(OBJECTS_REDRAW + 2 * m.ds_word(PARITY)), 1);
        // The redraw changes PARITY itself, so the buffer it worked on has to be noted before the
        // call.
        const uint16_t was = m.ds_word(PARITY);
        ASSERT_TRUE(m.call(Rid::surf_redraw_objects).returned);
        EXPECT_EQ(w.shows, f + 1);
        EXPECT_EQ(m.ds_word(uint16_t(FULL + 2 * was)), 0);
        EXPECT_EQ(m.ds_word(uint16_t(OBJECTS_REDRAW + 2 * was)), 0);
        if (f == 0) {
            // Init raised the word of both buffers, and frame 0 may answer only for buffer 0.
            EXPECT_EQ(m.ds_word(FULL + 2), 1) << "the other buffer's flag stays";
        }
        EXPECT_EQ(m.ds_word(PARITY), parity[f]);
        EXPECT_EQ(m.ds_word(TOGGLE), toggle[f]);
        EXPECT_EQ(m.ds_word(CUR_RECTS), cur[f]);
        EXPECT_EQ(m.ds_word(UNION_VALID), 0);
    }
    EXPECT_TRUE(std::all_of(w.screen.begin(), w.screen.end(), [](uint8_t v) { return v == 0; }))
        << "nothing is copied by rectangles";
}

TEST(SurfRedraw, UpdatesAreCopiedTopFirstAndAnEmptyListLeavesAnEmptyUnion) {
    M m;
    World w(m, {0, 0, 320, 200});
    ASSERT_TRUE(m.call(Rid::surf_init_objects, {1}).returned);
    // Withdraws the full redraw that init asked for; with it pending the whole view would be
    // copied instead of the entries below.
    m.set_ds_word(FULL, 0), m.set_ds_word(OBJECTS_REDRAW, 0);
    // With its flag at 0, object 0 adds no entry of its own to the three prepared here.
    m.set_ds_word(m.ds_word(CUR_FLAGS), 0);
    const std::vector<Rect> entries = {{0, 50, 10, 60}, {20, 10, 30, 20}, {40, 30, 50, 40}};
    for (size_t i = 0; i < entries.size(); i++) put(m, uint16_t(LIST + 8 * i), entries[i]);
    // CF98h holds the offset behind the last entry and has to agree with COUNT: three entries of 8
    // bytes give LIST + 24, an empty list gives LIST.
    m.set_ds_word(COUNT, 3), m.set_ds_word(0xCF98, LIST + 24);
    Fake& copy = m.fake(Rid::surf_copy_back_buffer_rect);
    ASSERT_TRUE(m.call(Rid::surf_redraw_objects).returned);
    ASSERT_EQ(copy.count(), 3u);
    // The tops are 50, 10 and 30, so the copies run through entries 1, 2 and 0.
    EXPECT_EQ(copy.arg(0, 0), LIST + 8);
    EXPECT_EQ(copy.arg(1, 0), LIST + 16);
    EXPECT_EQ(copy.arg(2, 0), LIST);
    // Together the entries span {0, 10, 50, 60}. Moving left and top out by 1 and right and bottom
    // by 2 gives {-1, 9, 52, 62}, and the view's left edge raises -1 to 0.
    EXPECT_EQ(get(m, UNION), (Rect{0, 9, 52, 62})) << "widened, then clamped to the view";

    m.set_ds_word(COUNT, 0), m.set_ds_word(0xCF98, LIST);
    ASSERT_TRUE(m.call(Rid::surf_redraw_objects).returned);
    EXPECT_EQ(copy.count(), 3u);
    // The start values {9999, 9999, 0, 0}, widened in the same way with no entry to change them.
    // Left lies beyond right, so the union is empty, yet it counts as valid.
    EXPECT_EQ(get(m, UNION), (Rect{9998, 9998, 2, 2}));
    EXPECT_EQ(m.ds_word(UNION_VALID), 1);

    // The inner clip then narrows to the union, unless a redraw is pending.
    Fake& clip = m.fake(Rid::surf_clip_to_rect);
    ASSERT_TRUE(m.call(Rid::surf_clip_to_view_inner).returned);
    ASSERT_EQ(clip.count(), 2u);
    EXPECT_EQ(clip.arg(0, 0), VIEW_RECT);
    EXPECT_EQ(clip.arg(1, 0), UNION);
    // One more call instead of two: while a full redraw is pending, the view alone limits the
    // clip.
    m.set_ds_word(FULL, 1);
    ASSERT_TRUE(m.call(Rid::surf_clip_to_view_inner).returned);
    EXPECT_EQ(clip.count(), 3u);
}

TEST(SurfRedraw, AlignWidensAndRoundsTheColumnsOut) {
    struct Case {
        uint16_t shift;
        Rect in, out;
    };
    // First x0 and y0 move out by 1, x1 and y1 by 2. Then x0 is rounded down and x1 up to a
    // multiple of 1 << shift, while the rows are not rounded. With shift 3, columns -3 to 5 become
    // -4 to 7 and then -8 to 8.
    const Case cases[] = {
        {0, {10, 20, 30, 40}, {9, 19, 32, 42}},
        {3, {10, 20, 30, 40}, {8, 19, 32, 42}},
        {3, {-3, 0, 5, 0}, {-8, -1, 8, 2}},
        {0x0102, {10, 20, 30, 40}, {8, 19, 32, 42}},  // only the low byte counts
        {0x0028, {10, 20, 30, 40}, {0, 19, 256, 42}},  // a count of 40 shifts by 8, as the kit's shifts do
    };
    for (const Case& c : cases) {
        M m;
        m.set_ds_word(ALIGN_SHIFT, c.shift);
        put(m, 0x2000, c.in);
        // The Rect to align is named by this global word and not by an argument.
        m.set_ds_word(ALIGN_TARGET, 0x2000);
        ASSERT_TRUE(m.call(Rid::surf_align_rect).returned);
        EXPECT_EQ(get(m, 0x2000), c.out);
    }
    // The list skips unflagged entries but walks past them.
    M m;
    m.set_ds_word(OBJECT_COUNT, 2);
    put(m, 0x2000, {10, 10, 20, 20});
    put(m, 0x2008, {10, 10, 20, 20});
    m.set_ds_word(0x2100, 0), m.set_ds_word(0x2102, 1);
    ASSERT_TRUE(m.call(Rid::surf_align_rect_list, {0x2000, 0x2100}).returned);
    EXPECT_EQ(get(m, 0x2000), (Rect{10, 10, 20, 20}));
    EXPECT_EQ(get(m, 0x2008), (Rect{9, 9, 22, 22}));
    // 2000h + 2 * 8. The list routine uses ALIGN_TARGET as its own cursor and leaves it behind the
    // last entry, so it must be set again before surf_align_rect is called directly.
    EXPECT_EQ(m.ds_word(ALIGN_TARGET), 0x2010);

    Fake& frame = m.fake(Rid::mod_draw_frame);
    put(m, 0x2000, {10, 20, 30, 40});
    ASSERT_TRUE(m.call(Rid::surf_draw_object_box, {0x2000, 5}).returned);
    ASSERT_EQ(frame.count(), 1u);
    // The Rect's right and bottom are exclusive and the frame takes inclusive corners, so 30 and
    // 40 become 29 and 39.
    EXPECT_EQ((std::array<uint16_t, 5>{frame.arg(0, 0), frame.arg(0, 1), frame.arg(0, 2), frame.arg(0, 3), frame.arg(0, 4)}),
              (std::array<uint16_t, 5>{10, 20, 29, 39, 5}));
}

}  // namespace
