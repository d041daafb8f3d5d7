// The EGA program's message frames on the planar screen: the area under a
// frame kept in a four-plane surface by the grab at the frame's corner,
// put back in every plane when it closes, frames nested and given back
// newest first (the pool's stop otherwise), and the timed box over a known
// picture with its centred line, checked through the frame builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/block_arena.h"
#include "game/ega/tests/planar_card.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t FRAMES = 0x3000;  // message frame records, 4 bytes each: the test's own place
constexpr uint16_t FONT = 0x6800, TEXT = 0x3100;
constexpr uint16_t PANEL = 9, OUTLINE = 14;  // the boxes' fill and outline colours


// The text state: a font of full blocks (see planar_card.h), current.
void put_font(M& m) {
    write_block_font(m, FONT, 15, 0);
    m.set_ds_word(Ega::ds::text_state_seg, FONT);
}

// The bench with the memory manager, the tables and the box colours; page 0
// painted with the ground and current.
struct Frames : Bench {
    Fake& fatal;
    Frames() : fatal(m.fake(Rid::sys_fatal_error)) {
        block_arena::set_up(m);
        write_blit_tables(m, cs);
        m.set_ds_word(Ega::ds::colour_panel, PANEL);
        m.set_ds_word(Ega::ds::colour_frame, OUTLINE);
        m.set_ds_word(Ega::ds::gfx_context_segment, cs);
        paint_ground(0);
        select_page(0);
    }
    struct Box {
        int x, y, w, h;
    };
    void open(int i, Box f) {
        ASSERT_TRUE(m.call(Rid::career_draw_message_frame, {uint16_t(FRAMES + 4 * i), uint16_t(f.x), uint16_t(f.y),
                                                            uint16_t(f.w), uint16_t(f.h)})
                        .returned);
    }
    void close(int i) { ASSERT_TRUE(m.call(Rid::career_close_message_frame, {uint16_t(FRAMES + 4 * i)}).returned); }
    // The frame's surface: its bitmap as the record's context points to it.
    Far bitmap(int i) {
        const Far ctx = m.ds_far(uint16_t(FRAMES + 4 * i));
        return m.far_at(ctx.seg, ctx.off);
    }
};

// A box drawn over `p`: filled, with its outline on the outermost rows and columns.
void draw_box(Picture& p, Frames::Box f) {
    for (int y = f.y; y < f.y + f.h; y++)
        for (int x = f.x; x < f.x + f.w; x++) {
            const bool edge = x == f.x || x == f.x + f.w - 1 || y == f.y || y == f.y + f.h - 1;
            p.at(x, y) = edge ? OUTLINE : PANEL;
        }
}
Picture ground_picture() {
    Picture p;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) p.at(x, y) = ground(x, y);
    return p;
}

TEST(EgaCareerFrames, AFrameKeepsEveryPlaneUnderItAndPutsItBack) {
    // Corners on and off the byte columns; the grab keeps the whole bytes.
    for (Frames::Box f : {Frames::Box{88, 150, 144, 45}, Frames::Box{0, 0, 320, 200}, Frames::Box{40, 17, 64, 9}}) {
        Frames b;
        const std::string name = "career_frame_" + std::to_string(f.x) + "_" + std::to_string(f.y);
        const uint16_t top = b.m.word(b.cs, Ega::cs::surf_pool_top);
        b.open(0, f);
        // The saved area: a surface of the box's size with all four planes,
        // placed where it was taken.
        const Far bm = b.bitmap(0);
        EXPECT_EQ(b.m.word(bm.seg, bm.off), uint16_t(f.w / 8)) << name;
        EXPECT_EQ(b.m.word(bm.seg, uint16_t(bm.off + 2)), uint16_t(f.h));
        EXPECT_EQ(b.m.word(bm.seg, uint16_t(bm.off + 8)), uint16_t(f.x));
        EXPECT_EQ(b.m.word(bm.seg, uint16_t(bm.off + 10)), uint16_t(f.y));
        for (uint16_t p = 0; p < 4; p++)
            EXPECT_EQ(b.m.byte(bm.seg, uint16_t(bm.off + 12 + p)) & 0x0F, 1 << p) << name << " plane " << p;
        Picture open = ground_picture();
        draw_box(open, f);
        b.expect_page(0, open, name + "_open");
        b.close(0);
        b.expect_page(0, ground_picture(), name + "_closed");
        EXPECT_EQ(b.m.word(b.cs, Ega::cs::surf_pool_top), top) << name << ": the pool as before";
        EXPECT_EQ(b.fatal.count(), 0u);
    }
}

TEST(EgaCareerFrames, NestedFramesGoBackNewestFirst) {
    const Frames::Box outer{56, 40, 160, 100}, inner{120, 72, 96, 90};  // overlapping, the inner reaching below
    struct Case {
        std::vector<int> order;  // frames closed, in turn
        bool stops;
    };
    for (const Case& c : {Case{{1, 0}, false}, Case{{0, 1}, true}}) {
        Frames b;
        const uint16_t top = b.m.word(b.cs, Ega::cs::surf_pool_top);
        b.open(0, outer);
        b.open(1, inner);
        Picture both = ground_picture();
        draw_box(both, outer);
        draw_box(both, inner);
        b.expect_page(0, both, c.stops ? "career_frames_nested_wrong" : "career_frames_nested");
        if (c.stops) {
            // The older surface is not the pool's newest: the program's stop.
            b.fatal.action = [] { cpu_exit_program(3); };
            CallResult r = b.m.call(Rid::career_close_message_frame, {uint16_t(FRAMES + 4 * c.order[0])});
            EXPECT_TRUE(r.exited);
            ASSERT_EQ(b.fatal.count(), 1u);
            EXPECT_EQ(b.fatal.arg(0, 0), Ega::ds::msg_surface_order);
            continue;
        }
        b.close(c.order[0]);
        Picture outer_only = ground_picture();
        draw_box(outer_only, outer);
        b.expect_page(0, outer_only, "career_frames_nested_inner_closed");
        b.close(c.order[1]);
        b.expect_page(0, ground_picture(), "career_frames_nested_closed");
        EXPECT_EQ(b.m.word(b.cs, Ega::cs::surf_pool_top), top);
        EXPECT_EQ(b.fatal.count(), 0u);
    }
}

TEST(EgaCareerFrames, TheTimedBoxShowsItsLineOverThePictureFor40Ticks) {
    Frames b;
    put_font(b.m);
    b.m.poke_text(Ega::dgroup, TEXT, "SAVED");  // 40 pixels: the box 144 wide at x 88
    Picture shown;
    Fake& wait = b.m.fake(Rid::timer_wait_ticks);
    wait.action = [&] { shown = b.frame(0); };
    const std::vector<uint8_t> ctx = [&] {
        std::vector<uint8_t> v;
        for (uint16_t i = 0; i < 30; i++) v.push_back(b.m.byte(b.cs, uint16_t(Ega::cs::ctx_current + i)));
        return v;
    }();
    ASSERT_TRUE(b.m.call(Rid::career_timed_message_box, {TEXT}).returned);
    ASSERT_EQ(wait.count(), 1u);
    EXPECT_EQ(wait.arg(0, 0), 40u);
    EXPECT_EQ(wait.arg(0, 1), 0u);
    save_png(shown, "career_timed_box");

    // The box on rows 180 to 194; the line centred on the screen at y 183:
    // its outline of colour 0 one pixel round it, the text in the outline colour.
    Picture want = ground_picture();
    draw_box(want, {88, 180, 144, 15});
    const int x = (320 - 40) / 2;
    for (int y = 183; y < 193; y++)
        for (int px = x; px < x + 42; px++) want.at(px, y) = 0;
    for (int y = 184; y < 192; y++)
        for (int px = x + 1; px < x + 41; px++) want.at(px, y) = OUTLINE;
    EXPECT_EQ(difference(shown, want), "") << "the box";
    b.expect_page(0, ground_picture(), "career_timed_box_after");
    for (uint16_t i = 0; i < 30; i++)
        EXPECT_EQ(b.m.byte(b.cs, uint16_t(Ega::cs::ctx_current + i)), ctx[i]) << "the caller's context, byte " << i;
}

}  // namespace JABWELL_TEST_ID
