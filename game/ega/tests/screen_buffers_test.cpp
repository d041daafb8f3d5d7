// The screen buffers on the real planar model: a background in the view
// buffer and two moving objects, three frames restored, drawn and
// presented. In page mode the frame is drawn on the hidden page and copied
// through the latches or flipped; without it the frame goes through a
// four-plane back buffer. After each present the page on display is the
// reference picture, and only update-list rectangles changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ega/tests/planar_card.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

struct Box {
    int x, y, w, h;
    uint8_t colour;
};

// Object i of frame k: two boxes moving right and down at different rates.
Box object(int i, int k) {
    return i == 0 ? Box{20 + 13 * k, 30 + 5 * k, 37, 21, 14} : Box{200 - 9 * k, 120, 29, 40, 1};
}

Picture reference(int k) {
    Picture p;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) p.at(x, y) = ground(x, y);
    for (int i = 0; i < 2; i++) {
        const Box b = object(i, k);
        for (int y = b.y; y < b.y + b.h; y++)
            for (int x = b.x; x < b.x + b.w; x++) p.at(x, y) = b.colour;
    }
    return p;
}

enum class Way { Copy, Flip, BackBuffer };

struct Scene {
    Bench b;
    uint16_t next_block = 0x5000;  // each buffer's block, 32 KB apart

    explicit Scene(Way way) {
        M& m = b.m;
        m.budget = 400'000'000;
        put_blit_tables(b);
        m.fake(Rid::mem_alloc).action = [this] {
            cpu_regs.DX = next_block, cpu_regs.AX = 0;
            next_block = uint16_t(next_block + 0x0800);
        };
        m.set_ds_word(Ega::ds::alt_buffer_mode, way == Way::BackBuffer ? 0 : 1);
        m.set_ds_word(Ega::ds::align_shift, 3);  // byte columns
        m.set_ds_word(Ega::ds::current_offscreen_buffer, 0), m.set_ds_word(Ega::ds::current_offscreen_buffer + 2, 0);
        m.set_ds_word(Ega::ds::view_surface_present, 0);
        m.set_ds_word(Ega::ds::flip_present, 0);
        EXPECT_TRUE(m.call(Rid::surf_set_flip_present, {uint16_t(way == Way::Flip ? 1 : 0)}).returned);
        EXPECT_TRUE(m.call(Rid::surf_set_view_size, {W, H}).returned);
        EXPECT_TRUE(m.call(Rid::surf_set_view_position, {0, 0}).returned);
        EXPECT_TRUE(m.call(Rid::surf_select_back_buffer).returned);
        EXPECT_TRUE(m.call(Rid::surf_create_view_buffer).returned);
        paint_view_buffer();
        EXPECT_TRUE(m.call(Rid::surf_init_objects, {2}).returned);
    }
    // The background, straight into the view buffer's four planes.
    void paint_view_buffer() {
        const Far ctx = b.m.ds_far(Ega::ds::view_buffer);
        for (int pl = 0; pl < 4; pl++) {
            const uint16_t seg = b.m.word(ctx.seg, uint16_t(ctx.off + 2 + 2 * pl));
            ASSERT_NE(seg, 0) << "plane " << pl;
            for (int y = 0; y < H; y++)
                for (int col = 0; col < W / 8; col++) {
                    uint8_t v = 0;
                    for (int k = 0; k < 8; k++) v = uint8_t(v | ((ground(col * 8 + k, y) >> pl) & 1) << (7 - k));
                    b.m.poke(seg, uint16_t(16 + y * (W / 8) + col), {v});
                }
        }
    }
    // One frame: restore, draw the objects and grow their rectangles, present.
    void frame(int k) {
        M& m = b.m;
        ASSERT_TRUE(m.call(Rid::surf_restore_object_backgrounds, {uint16_t(0)}).returned);
        for (uint16_t i = 0; i < 2; i++) {
            const Box o = object(i, k);
            ASSERT_TRUE(m.call(Rid::gfx_fill_rect_ega, {int16_t(o.x), int16_t(o.y), int16_t(o.w), int16_t(o.h),
                                                        uint16_t(o.colour)})
                            .returned);
            ASSERT_TRUE(m.call(Rid::surf_dirty_add_rect, {i, int16_t(o.x), int16_t(o.y), int16_t(o.x + o.w),
                                                          int16_t(o.y + o.h)})
                            .returned);
        }
        ASSERT_TRUE(m.call(Rid::surf_redraw_objects).returned);
    }
    uint16_t shown_start() const { return b.m.ds_word(Ega::ds::surf_shown_page) ? PAGE_1 : 0; }
    std::vector<std::array<int16_t, 4>> update_list() const {
        std::vector<std::array<int16_t, 4>> out;
        for (uint16_t e = 0; e < b.m.ds_word(Ega::ds::update_count); e++) {
            std::array<int16_t, 4> r;
            for (int w = 0; w < 4; w++) r[size_t(w)] = int16_t(b.m.ds_word(uint16_t(Ega::ds::update_list + 8 * e + 2 * w)));
            out.push_back(r);
        }
        return out;
    }
};

// The three frames of one way; the pictures on display, in order.
std::vector<Picture> run(Way way, const std::string& name, std::vector<int>* shown_pages = nullptr) {
    Scene s(way);
    std::vector<Picture> shown;
    for (int k = 0; k < 3; k++) {
        s.frame(k);
        if (shown_pages) shown_pages->push_back(s.b.m.ds_word(Ega::ds::surf_shown_page));
        const Picture got = s.b.frame(s.shown_start());
        save_png(got, name + "_" + std::to_string(k));
        EXPECT_EQ(difference(got, reference(k)), "") << name << " frame " << k;
        if (way == Way::Copy && k > 0) {
            // Every pixel that changed on the shown page lies in an update rectangle.
            const auto list = s.update_list();
            const Picture& before = shown.back();
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) {
                    if (got.at(x, y) == before.at(x, y)) continue;
                    bool inside = false;
                    for (const auto& r : list) inside |= x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
                    EXPECT_TRUE(inside) << name << " frame " << k << " pixel " << x << "," << y;
                    if (!inside) return shown;
                }
        }
        shown.push_back(got);
    }
    return shown;
}

TEST(EgaScreenBuffers, PageModeCopiesTheChangedRectanglesFromTheHiddenPage) {
    const std::vector<Picture> copied = run(Way::Copy, "page_copy");
    ASSERT_EQ(copied.size(), 3u);
    Scene s(Way::Copy);
    EXPECT_EQ(s.b.m.ds_dword(Ega::ds::current_offscreen_buffer), 0u) << "no back buffer in page mode";
}

TEST(EgaScreenBuffers, PageFlippingShowsEachPageInTurn) {
    std::vector<int> pages;
    run(Way::Flip, "page_flip", &pages);
    EXPECT_EQ(pages, (std::vector<int>{1, 0, 1}));
}

TEST(EgaScreenBuffers, WithoutPageModeAFourPlaneBackBufferGivesTheSamePictures) {
    const std::vector<Picture> paged = run(Way::Copy, "page_copy");
    const std::vector<Picture> buffered = run(Way::BackBuffer, "back_buffer");
    ASSERT_EQ(buffered.size(), paged.size());
    for (size_t k = 0; k < paged.size(); k++) EXPECT_EQ(difference(buffered[k], paged[k]), "") << "frame " << k;
}

}  // namespace JABWELL_TEST_ID
