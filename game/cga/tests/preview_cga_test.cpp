// The boxer boxes of the 3D screen (the career screens' preview) drawn by
// the CGA program: each box restored from its own backdrop in the back
// buffer, its boxer drawn over it by the real figure routines with the other
// boxer left out, and the box copied to the screen at B800h, checked through
// the CGA frame builder. The camera and the projection are faked: the view
// set-up puts both boxers' points in the middle of the box being drawn, so
// that only the hiding of the other boxer keeps its colour out. Also the
// fight view's and the text screens' layouts, whose frames copy the view's
// rectangle of the back buffer to the screen, and the training screen,
// whose preview box stands on the mirrored picture it prepares.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/cga/tests/boxer_boxes.h"
#include "game/cga/tests/cga_pictures.h"
#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/ring_fixture.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;
using d = Cga::ds;

constexpr int PLAYER = 1, OPPONENT = 2, BACKDROP = 3;  // figures' colours; outlines are 0
constexpr uint16_t pattern(int c) { return uint16_t(0x5555 * c); }
constexpr ring_fixture::Colours COLOURS{pattern(PLAYER), pattern(OPPONENT), pattern(3),
                                        pattern(3),      pattern(3),        pattern(3)};

// The test's own places: the back buffer's bitmap (a whole screen of 80-byte
// rows after its header) and context, and the two boxes' backdrop surfaces.
constexpr Surface BACK{0x5000, 16, 80, 200, SURFACE_ROW_TABLE, false};
constexpr uint16_t BACK_CONTEXT_SEG = 0x4F00;
constexpr uint16_t BACKDROP_SEG[2] = {0x6000, 0x6800};  // player's, opponent's: context at 0, bitmap at 40h


// A backdrop surface: its DrawContext's first words point at a bitmap of the
// box's size at the box's place, all of colour 3.
void put_backdrop(M& m, uint16_t seg, Box b) {
    m.poke_word(seg, 0, 0x0040), m.poke_word(seg, 2, seg);
    put_header(m, seg, 0x40, b.w / 4, b.h, b.x, b.y);
    for (int i = 0; i < b.w / 4 * b.h; i++) m.poke(seg, uint16_t(0x50 + i), {0xFF});
}

struct Boxes {
    M m;
    Boxes() {
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        m.poke_word(code_seg(), Cga::cs::geo_slope_limit, 0);
        m.set_ds_word(d::poly_draw_hook + 2, code_seg());
        m.set_ds_word(d::poly_line_hook + 2, code_seg());
        ring_fixture::set_up(m, COLOURS, base_for(PLAYER_BOX, 0), base_for(OPPONENT_BOX, 0), false, 0);
        EXPECT_TRUE(m.call(Rid::surf_init_objects, {uint16_t(0)}).returned);  // the boxes keep no screen objects
        // The back buffer: its row table, its bitmap's header, its context.
        for (int y = 0; y < BACK.rows; y++) m.poke_word(code_seg(), uint16_t(BACK.row_table + 2 * y), BACK.row(y));
        const uint16_t header[8] = {80, 200, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BACK.seg, uint16_t(2 * i), header[i]);
        const auto words = context_words(BACK, whole(BACK));
        for (int i = 0; i < 15; i++) m.poke_word(BACK_CONTEXT_SEG, uint16_t(2 * i), words[i]);
        m.set_ds_dword(d::current_offscreen_buffer, uint32_t(BACK_CONTEXT_SEG) << 16);
        m.set_ds_word(d::alt_buffer_mode, 0), m.set_ds_word(d::flip_present, 0);
        put_backdrop(m, BACKDROP_SEG[0], PLAYER_BOX);
        put_backdrop(m, BACKDROP_SEG[1], OPPONENT_BOX);
        m.set_ds_dword(d::preview_buffer_left, uint32_t(BACKDROP_SEG[0]) << 16);
        m.set_ds_dword(d::preview_buffer_right, uint32_t(BACKDROP_SEG[1]) << 16);
        m.set_ds_word(d::view_surface_present, 0x7777);
        m.set_ds_word(d::screen_redraw, 1);  // the frame draws
        fake_the_view(m);
        m.fake(Rid::ui_event_loop);
    }
    // The layout chosen (the box's size), then one frame.
    void frame(uint16_t layout) {
        ASSERT_TRUE(m.call(Rid::draw3d_set_view_layout, {layout}).returned) << layout;
        ASSERT_TRUE(m.call(Rid::draw3d_screen_frame).returned) << layout;
    }
};

// Outside the boxes drawn the screen is as it was; inside one, the backdrop
// shows except where its own boxer is, in its colour or its outlines, and
// never in the other boxer's colour.
void expect_boxes(const Boxes& s, const Image& ground, bool player_box, bool opponent_box, const std::string& png) {
    const Image got = snapshot(s.m, SCREEN);
    int figure[2] = {0, 0}, wrong = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const int v = got.get(x, y);
            const bool in_p = player_box && inside(PLAYER_BOX, x, y), in_o = opponent_box && inside(OPPONENT_BOX, x, y);
            if (!in_p && !in_o) {
                if (v != ground.get(x, y) && wrong++ < 5) ADD_FAILURE() << x << "," << y << " outside the boxes";
                continue;
            }
            const int own = in_p ? PLAYER : OPPONENT;
            if (v == own) figure[in_p ? 0 : 1]++;
            else if (v != BACKDROP && v != 0 && wrong++ < 5)
                ADD_FAILURE() << x << "," << y << " is " << v << " in the " << (in_p ? "player's" : "opponent's")
                              << " box";
        }
    EXPECT_EQ(wrong, 0) << png;
    if (player_box) {
        EXPECT_GT(figure[0], 100) << "the player's boxer in the player's box";
    }
    if (opponent_box) {
        EXPECT_GT(figure[1], 100) << "the opponent's boxer in the opponent's box";
    }
    EXPECT_EQ(frame_difference(got), -1) << png;
    save_png(got, png);
}

TEST(CgaBoxerBoxes, EachBoxShowsItsOwnBoxerOverItsBackdrop) {
    struct Case {
        uint16_t layout;
        bool player, opponent;
        uint16_t last_backdrop;
        const char* png;
    };
    const Case cases[] = {
        {4, true, false, BACKDROP_SEG[0], "boxer_box_player"},
        {5, false, true, BACKDROP_SEG[1], "boxer_box_opponent"},
        {6, true, true, BACKDROP_SEG[0], "boxer_boxes_both"},  // the opponent's box first
    };
    for (const Case& c : cases) {
        Boxes s;
        const Image ground = snapshot(s.m, SCREEN);
        s.frame(c.layout);
        expect_boxes(s, ground, c.player, c.opponent, c.png);
        EXPECT_EQ(s.m.ds_word(d::view_surface_present), 0) << c.layout;
        EXPECT_EQ(s.m.ds_dword(d::view_buffer), uint32_t(c.last_backdrop) << 16) << c.layout;
        EXPECT_EQ(s.m.ds_word(d::player_figure_off), 0) << c.layout;
        EXPECT_EQ(s.m.ds_word(d::opponent_figure_off), 0) << c.layout;
        // The screen is current again with the whole clip window.
        EXPECT_EQ(s.m.word(code_seg(), uint16_t(Cga::cs::ctx_current + 2)), 0xB800) << c.layout;
        for (auto [word, want] : {std::pair{8, 0}, {9, 200}, {13, 0}, {14, 320}})
            EXPECT_EQ(s.m.word(code_seg(), uint16_t(Cga::cs::ctx_current + 2 * word)), want) << c.layout << " " << word;
    }
}

// With none of the six change words set a frame draws nothing and leaves
// the back buffer current.
TEST(CgaBoxerBoxes, AnUnchangedFrameDrawsNothing) {
    Boxes s;
    ASSERT_TRUE(s.m.call(Rid::draw3d_set_view_layout, {uint16_t(6)}).returned);
    for (uint16_t at : {d::pending_ticks, d::view_dirty, d::replay_searching, d::screen_redraw, d::frame_dirty,
                        d::view_geometry_changed})
        s.m.set_ds_word(at, 0);
    ASSERT_TRUE(s.m.call(Rid::surf_select_context, {Far{0, BACK_CONTEXT_SEG}}).returned);
    const Image ground = snapshot(s.m, SCREEN);
    ASSERT_TRUE(s.m.call(Rid::draw3d_screen_frame).returned);
    expect_picture(s.m, ground, "an unchanged frame");
    EXPECT_EQ(s.m.word(code_seg(), uint16_t(Cga::cs::ctx_current + 2)), BACK.seg);
}

// The fight view and the text screens' view: the frame composes into the
// back buffer and copies the view's rectangle to the screen. Layout 1 takes
// the main rectangle; layout 7 after it sets and applies (80, 87) sized
// 160 x 102 at once, and layout 1 chosen again keeps that rectangle.
TEST(CgaScreenFrames, TheViewsRectangleReachesTheScreen) {
    Boxes s;
    int composed = 0;
    s.m.fake(Rid::draw3d_compose_scene).action = [&s, &composed] {
        composed++;
        for (int y = 0; y < BACK.rows; y++)
            for (int i = 0; i < BACK.stride; i++)
                s.m.poke(BACK.seg, uint16_t(BACK.row(y) + i), {uint8_t(ground(uint32_t(y * 80 + i)) ^ composed)});
    };
    const int16_t main_rect[4] = {16, 10, 200, 120};
    for (int i = 0; i < 4; i++) s.m.set_ds_word(uint16_t(d::draw3d_view_rect + 2 * i), uint16_t(main_rect[i]));
    Image want = snapshot(s.m, SCREEN);
    struct Step {
        uint16_t layout;
        Box view;
        const char* png;
    };
    const Step steps[] = {{1, {16, 10, 200, 120}, "view_layout_1"},
                          {7, {80, 87, 160, 102}, "view_layout_7"},
                          {1, {80, 87, 160, 102}, ""}};
    for (const Step& st : steps) {
        s.frame(st.layout);
        for (int y = st.view.y; y < st.view.y + st.view.h; y++)
            for (int x = st.view.x; x < st.view.x + st.view.w; x++) {
                const uint8_t b = uint8_t(ground(uint32_t(y * 80 + x / 4)) ^ composed);
                want.set(x, y, (b >> (6 - 2 * (x & 3))) & 3);
            }
        expect_picture(s.m, want, "layout " + std::to_string(st.layout), st.png);
    }
    EXPECT_EQ(composed, 3);
}

// The training screen's preview: the screen makes the box's backdrop by
// drawing picture 6a, mirrored, at (-8, -6) into an 88 x 112 surface placed
// at (8, 6), composes 6b and the mirrored 6a in the back buffer, and each
// frame of its loop (layout 4) draws the player's box from that backdrop.
// Esc after the first frame ends it. The texts, panels and the reveal are
// the callees' own (faked).
TEST(CgaBoxerBoxes, TheTrainingScreensPreviewStandsOnItsMirroredPicture) {
    constexpr uint16_t SEG_6A = 0x7000, SEG_6B = 0x7400, PREVIEW_SEG = 0x6000, PREVIEW_ROWS = 0x9600;
    constexpr int W = 40, H = 130;  // both pictures: bytes a row, rows
    constexpr Picture PICTURE_6A{W, H, 0, 0, 0x05}, PICTURE_6B{W, H, 160, 0, 0x71};
    auto mirrored_6a = [](int x, int y) {
        return pixel_of(picture_byte(PICTURE_6A.salt, (4 * W - 1 - x) / 4, y), 4 * W - 1 - x);
    };

    Boxes s;
    write_pixel_reversal(s.m);
    put_raw(s.m, SEG_6A, 0, PICTURE_6A);
    put_raw(s.m, SEG_6B, 0, PICTURE_6B);
    s.m.set_ds_dword(d::picture_6a, uint32_t(SEG_6A) << 16);
    s.m.set_ds_dword(d::picture_6b, uint32_t(SEG_6B) << 16);
    // The preview's surface: its context at 6000:0000, its bitmap at 40h.
    const Surface preview{PREVIEW_SEG, 0x50, 22, 112, PREVIEW_ROWS, false};
    for (int y = 0; y < preview.rows; y++)
        s.m.poke_word(code_seg(), uint16_t(PREVIEW_ROWS + 2 * y), preview.row(y));
    auto words = context_words(preview, whole(preview));
    words[0] = 0x40;
    for (int i = 0; i < 15; i++) s.m.poke_word(PREVIEW_SEG, uint16_t(2 * i), words[i]);
    put_header(s.m, PREVIEW_SEG, 0x40, 22, 112, 0, 0);
    s.m.fake(Rid::surf_create_buffer).action = [] { cpu_regs.DX = PREVIEW_SEG, cpu_regs.AX = 0; };
    for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::game_load_song, Rid::front_load_picture,
                   Rid::gfx_draw_rle_bitmap_clipped, Rid::career_draw_boxer_panel, Rid::gfx_set_text_colors,
                   Rid::gfx_draw_text_alt, Rid::ui_begin_screen, Rid::show_reveal_screen, Rid::surf_free_back_buffer,
                   Rid::front_release_picture_slot, Rid::front_free_picture_slot, Rid::front_load_boxer_file,
                   Rid::surf_create_back_buffer, Rid::fight_pause_on, Rid::fight_pause_off,
                   Rid::fight_set_phase8_mode, Rid::ui_set_widget_data_word8, Rid::ui_press_widget,
                   Rid::career_draw_bar_pair, Rid::ui_take_choice, Rid::ui_end_screen, Rid::front_select_boxer_data,
                   Rid::res_release})
        s.m.fake(id);
    s.m.fake(Rid::input_key_down).action = [] { cpu_regs.AX = 1; };
    const Image ground = snapshot(s.m, SCREEN), back_ground = snapshot(s.m, BACK);

    const CallResult r = s.m.call(Rid::career_attribute_screen);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);

    // The backdrop: the mirrored picture from (8, 6) on, placed at (8, 6).
    EXPECT_EQ(s.m.word(PREVIEW_SEG, 0x48), 8);
    EXPECT_EQ(s.m.word(PREVIEW_SEG, 0x4A), 6);
    for (int y = 0; y < 112; y++)
        for (int x = 0; x < 88; x++)
            ASSERT_EQ(pixel_of(s.m.byte(PREVIEW_SEG, uint16_t(preview.row(y) + x / 4)), x), mirrored_6a(8 + x, 6 + y))
                << x << "," << y;
    // The back buffer: 6b and the mirrored 6a at their places, the box
    // drawn over them.
    const Image back = snapshot(s.m, BACK), screen = snapshot(s.m, SCREEN);
    Image want_back = back_ground;
    lay(want_back, PICTURE_6B);
    lay(want_back, PICTURE_6A, 0, 0, true);
    int figure = 0, wrong = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const bool in_box = inside(PLAYER_BOX, x, y);
            const int b = back.get(x, y), want = want_back.get(x, y), shown = screen.get(x, y);
            if (!in_box) {
                if ((b != want || shown != ground.get(x, y)) && wrong++ < 5) ADD_FAILURE() << x << "," << y;
                continue;
            }
            // In the box the screen shows the back buffer: the backdrop, or the player's boxer.
            if (shown != b && wrong++ < 5) ADD_FAILURE() << x << "," << y << " not copied";
            if (b != want) {
                if (b == PLAYER) figure++;
                else if (b != 0 && wrong++ < 5) ADD_FAILURE() << x << "," << y << " is " << b;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(figure, 100);
    EXPECT_EQ(frame_difference(screen), -1);
    save_png(screen, "training_preview");
}

}  // namespace JABWELL_TEST_ID
