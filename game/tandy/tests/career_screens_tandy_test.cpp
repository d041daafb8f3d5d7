// The Tandy program's selection screen for two boxers as the game composes
// it on the screen of mode 9: the backdrop pictures laid in the back buffer
// and in the two preview boxes' surfaces, the back buffer revealed on the
// screen, the control labels, both boxers' panels with their texts and
// bars, and then one 3D frame that restores each box from its own surface
// in the back buffer, draws its boxer there with the real draw list and
// figure routines and copies the box to the screen; Esc typed into the
// machine's key ring and taken by the game's keyboard handler leaves the
// screen. The whole screen is checked through the host's Tandy frame
// builder against a reference painted from the test's pictures, texts and
// records.
//
// Faked, as lying outside the screen: the files (the career file, the
// roster, the pictures, which the test writes into memory and points at),
// the memory manager's blocks, the mouse, the timer, the toolkit's widget
// screens and passes, the fight module's pause and stance set-up, the
// boxers' scale and model, and the camera: the view set-up puts both
// boxers' projected points in the middle of the box being drawn, the
// hidden one four pixels aside, so that only the hiding of the other boxer
// keeps its colours out of a box.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/common/tests/keyboard_fixture.h"
#include "game/common/tests/ring_fixture.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "game/tandy/tests/text_reference.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;
using namespace tandy_text_test;

// The test's own places: the pictures, the career file, the memory
// manager's blocks (800h paragraphs apart, below the card's pages).
constexpr uint16_t PICTURE_6B = 0x4400, PICTURE_6A = 0x4C00, ITEMS = 0x4F00, CAPTION = 0x5200;
constexpr uint16_t FILE_SEG = 0x5400, ROSTER_SEG = 0x5800, FIRST_BLOCK = 0x7000;
constexpr uint16_t TEXTS = 0x3000;  // the game's texts as the test writes them

// Backdrop colours are 9 to 15, figure colours 0 to 8.
constexpr uint8_t INK = 14;               // the texts' colour
constexpr uint16_t BAR_WORD = 0xDDDD;     // the bars' colour word: colour 13
constexpr int A_W = 112, A_H = 130;       // picture 6a: pixels, rows
uint8_t pixel_6b(int x, int y) { return uint8_t(9 + (x / 5 + y / 3) % 7); }
uint8_t pixel_6a(int x, int y) { return uint8_t(9 + (x / 4 + y / 6 + 3) % 7); }

struct Item {
    int x, y, bytes, rows;
};
constexpr Item ITEMS_12[3] = {{120, 40, 8, 6}, {130, 60, 6, 9}, {112, 96, 10, 4}};  // picture 12's 1, 3, 5
uint8_t item_byte(int item, int i) { return uint8_t(0x9A + 0x11 * ((item + i) % 6)); }
constexpr Item CAPTION_AT{116, 22, 45, 7};
uint8_t caption_byte(int i) { return uint8_t(i % 3 == 0 ? 0xFF : 0xEF); }

// The two boxers of the career file: their names, appearance bytes (colour
// numbers a and b) and the four bar values.
struct Boxer {
    const char* name;
    uint8_t appearance;
    uint8_t bars[4];  // at +32, +30, +31, +33
    uint8_t trunk, shoulders;
};
const Boxer BOXERS[2] = {{"AABA", uint8_t(1 << 3 | 2), {200, 60, 255, 1}, 1, 2},
                         {"BAAB", uint8_t(4 << 3 | 5), {0, 128, 77, 254}, 4, 5}};
constexpr uint16_t BAR_AT[4] = {32, 30, 31, 33};
// Height 26 inches (2 feet 2), weight 162 + 60 = 222 pounds, number 2: texts
// the font's digit draws.
constexpr uint8_t HEIGHT_IN = 26, WEIGHT_BYTE = 162, NUMBER = 2;
const std::string FEET = "A", INCH = "B", POUNDS = "BB", CLASS = "AB", FLIP = "B", PLAYER = "ABBA";
constexpr uint8_t LABEL_X[2] = {20, 236};

struct Box {
    int x, y, w, h;
};
constexpr Box BOXES[2] = {{8, 6, 88, 112}, {224, 6, 88, 112}};
bool inside(const Box& b, int x, int y) { return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h; }

// Both boxers centred on the box's middle, the hidden one four pixels
// aside, 1300 deep (160 pixels a unit of x / z, 130 of y / z about
// (160, 100)).
ring_fixture::P3 base_for(const Box& b, int dx) {
    constexpr int Z = 1300;
    const int cx = b.x + b.w / 2 + dx, cy = b.y + b.h / 2 + 6;
    return ring_fixture::P3{int16_t((cx - 160) * Z / 160), int16_t((100 - cy) * Z / 130), Z};
}

// A bitmap of the renderer's own layout: header, then rows of bytes.
template <class Pixel>
void put_bitmap(M& m, uint16_t seg, int w, int h, int x, int y, Pixel pixel) {
    const uint16_t header[8] = {uint16_t(w / 2), uint16_t(h), 0, 0, uint16_t(x), uint16_t(y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(seg, uint16_t(2 * i), header[i]);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w / 2; i++)
            m.poke(seg, uint16_t(16 + j * (w / 2) + i), {uint8_t(pixel(2 * i, j) << 4 | pixel(2 * i + 1, j))});
}

constexpr uint8_t REVEAL_ROWS[12] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11};

struct Texts {
    M& m;
    uint16_t next = TEXTS;
    uint16_t put(const std::string& s) {
        m.poke_text(Tandy::dgroup, next, s.c_str());
        const uint16_t at = next;
        next = uint16_t(next + s.size() + 1);
        return at;
    }
};

struct Selection {
    M m;
    uint16_t next_block = FIRST_BLOCK;
    int esc_typed = 0;

    Selection() {
        tandy_card(m);
        write_tables(m);
        select(m, SCREEN);
        paint_ground(SCREEN);
        m.poke_word(CS, Tandy::cs::surf_pool_top, 0x5C00);
        m.poke_word(CS, Tandy::cs::geo_slope_limit, 0);
        m.set_ds_word(uint16_t(ds::poly_draw_hook + 2), CS);
        m.set_ds_word(uint16_t(ds::poly_line_hook + 2), CS);
        m.set_ds_word(ds::align_shift, 1);
        m.set_ds_word(ds::alt_buffer_mode, 0), m.set_ds_word(ds::flip_present, 0);
        keyboard_fixture::install_keyboard(m);
        build_font(m);
        // The program's tables the flip and the reveal read.
        for (int b = 0; b < 256; b++) m.poke(Tandy::dgroup, uint16_t(ds::flip_swap_table + b), {uint8_t(b << 4 | b >> 4)});
        for (int i = 0; i < 12; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_pass_rows + i), {REVEAL_ROWS[i]});
        for (int i = 0; i < 8; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_masks + i), {uint8_t(0x80 >> i)});

        // The scene: both boxers, their colours chosen by their appearance
        // bytes from a table of colour k at entry k.
        ring_fixture::set_up(m, ring_fixture::Colours{0x7777, 0x7777, 0x3333, 0x3333, 0x3333, 0x3333},
                             base_for(BOXES[0], 0), base_for(BOXES[1], 0), false, 0);
        EXPECT_TRUE(m.call(Rid::surf_init_objects, {uint16_t(0)}).returned);  // the boxes keep no screen objects
        m.budget = 2'000'000'000;
        for (int k = 0; k < 13; k++) m.set_ds_word(uint16_t(ds::figure_param_table + 2 * k), uint16_t(0x1111 * (k & 7)));
        m.set_ds_word(ds::preview_model_cache, 0xFFFF);
        m.set_ds_word(ds::screen_redraw, 1);  // the frame draws

        put_pictures();
        put_boxers();

        // Files, memory, mouse, timer, toolkit, fight module, camera.
        m.fake(Rid::career_load_data_file).action = [this] {
            m.set_ds_word(ds::career_buffer, 0), m.set_ds_word(ds::career_buffer + 2, FILE_SEG);
        };
        m.fake(Rid::career_load_file_checked).action = [this] {
            m.set_ds_word(ds::roster_buffer, 0), m.set_ds_word(ds::roster_buffer + 2, ROSTER_SEG);
        };
        m.fake(Rid::mem_alloc).action = [this] {
            cpu_regs.DX = next_block, cpu_regs.AX = 0, next_block = uint16_t(next_block + 0x800);
        };
        m.fake(Rid::timer_deadline_passed).action = [] { cpu_regs.AX = 0; };
        m.fake(Rid::ui_wait_fire_or_timeout).action = [] { cpu_regs.AX = 0; };
        m.fake(Rid::ui_take_choice).action = [] { cpu_regs.AX = 0; };
        // Esc goes into the key ring at the toolkit's first pass, and the
        // machine's ticks deliver it to the handler.
        m.fake(Rid::ui_event_loop).action = [this] {
            if (esc_typed++) return;
            cpu_key_queue_push(0x01);
            for (int i = 0; i < 200 && cpu_key_ring_read != cpu_key_ring_write; i++) cpu_tick();
        };
        for (Rid id : {Rid::career_save_data_file, Rid::front_load_picture, Rid::front_release_picture_slot,
                       Rid::front_free_picture_slot, Rid::mem_free, Rid::res_release, Rid::ui_mouse_hide,
                       Rid::ui_mouse_show, Rid::timer_set_deadline, Rid::ui_begin_screen, Rid::ui_end_screen,
                       Rid::fight_pause_on, Rid::fight_pause_off, Rid::fight_preview_boxer_setup, Rid::scene_set_scale,
                       Rid::scene_set_object_model, Rid::cam_build_view, Rid::cam_clamp_position,
                       Rid::cam_aim_at_target, Rid::cam_set_projection, Rid::cam_render_view, Rid::fight_set_phase,
                       Rid::scene_set_projection, Rid::fight_tick})
            m.fake(id);
        m.fake(Rid::m3d_view_setup).action = [this] {
            const bool players = m.ds_word(ds::opponent_figure_off) != 0;
            const Box& b = players ? BOXES[0] : BOXES[1];
            ring_fixture::put_figure(m, ds::draw3d_player_view_joints, ds::player_screen_points,
                                     base_for(b, players ? 0 : 4));
            ring_fixture::put_figure(m, ds::draw3d_opponent_view_joints, ds::opponent_screen_points,
                                     base_for(b, players ? 4 : 0));
        };
    }

    void put_pictures() {
        put_bitmap(m, PICTURE_6B, 320, 200, 0, 0, pixel_6b);
        put_bitmap(m, PICTURE_6A, A_W, A_H, 0, 0, pixel_6a);
        m.set_ds_dword(ds::picture_6b, uint32_t(PICTURE_6B) << 16);
        m.set_ds_dword(ds::picture_6a, uint32_t(PICTURE_6A) << 16);
        uint16_t at = 0;
        for (int k = 0; k < 3; k++) {
            const Item& it = ITEMS_12[k];
            std::vector<uint8_t> bytes;
            for (int i = 0; i < it.bytes * it.rows; i++) bytes.push_back(item_byte(k, i));
            m.set_ds_dword(uint16_t(ds::picture_12_items + 4 * (2 * k + 1)), uint32_t(ITEMS) << 16 | at);
            at = put_rle_rows(m, ITEMS, at, uint16_t(it.bytes), uint16_t(it.rows), int16_t(it.x), int16_t(it.y), bytes);
        }
        put_bitmap(m, CAPTION, 2 * CAPTION_AT.bytes, CAPTION_AT.rows, CAPTION_AT.x, CAPTION_AT.y,
                   [](int x, int y) { return uint8_t(caption_byte(y * CAPTION_AT.bytes + x / 2) >> (x & 1 ? 0 : 4) & 15); });
        m.set_ds_dword(ds::caption_shapes, uint32_t(CAPTION) << 16);
    }

    void put_boxers() {
        Texts t{m};
        m.set_ds_word(ds::ui_text_colour, INK);
        m.set_ds_word(ds::ui_caret_colour, BAR_WORD);
        m.set_ds_word(ds::option_weight_units, 0);
        m.poke_text(Tandy::dgroup, ds::feet_mark, FEET.c_str());
        m.poke_text(Tandy::dgroup, ds::inch_mark, INCH.c_str());
        m.poke_text(Tandy::dgroup, ds::pound_unit, POUNDS.c_str());
        for (uint16_t i = 0; i < 4; i++) m.poke(Tandy::dgroup, uint16_t(ds::weight_limits + i), {uint8_t(120 + 40 * i)});
        const uint16_t klass = t.put(CLASS), flip = t.put(FLIP);
        for (uint16_t i = 0; i < 5; i++) m.set_ds_word(uint16_t(ds::class_texts + 2 * i), klass);
        for (uint16_t i = 0; i < 2; i++) m.set_ds_word(uint16_t(ds::flip_texts + 2 * i), flip);
        m.poke_text(Tandy::dgroup, ds::player_label, PLAYER.c_str());
        m.poke(Tandy::dgroup, ds::player_label_x, {LABEL_X[0], LABEL_X[1]});
        m.set_ds_word(ds::control_selectors, 1), m.set_ds_word(ds::control_selectors + 2, 3);  // no computer side
        // The career file: two entries of 208 bytes after the count's word.
        m.poke(FILE_SEG, 0, {2, 0});
        for (uint16_t i = 0; i < 2 * 208; i++) m.poke(FILE_SEG, uint16_t(2 + i), {0});
        for (uint16_t s = 0; s < 2; s++) {
            const uint16_t e = uint16_t(2 + 208 * s);
            m.poke_text(FILE_SEG, e, BOXERS[s].name);
            m.poke(FILE_SEG, uint16_t(e + 25), {HEIGHT_IN, WEIGHT_BYTE, 3, BOXERS[s].appearance, NUMBER});
            for (int k = 0; k < 4; k++) m.poke(FILE_SEG, uint16_t(e + BAR_AT[k]), {BOXERS[s].bars[k]});
        }
        m.set_ds_word(ds::career_selection, 0), m.set_ds_word(ds::career_selection + 2, 1);
        m.set_ds_word(ds::session_state, 0);
    }
};

void fill(Picture& p, int x, int y, int w, int h, uint8_t c) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            if (i >= 0 && i < 320 && j >= 0 && j < 200) p.set(i, j, c);
}

// A text in a panel's field: the opaque text, then the rest of the field's
// eight rows in colour 0.
void field(Picture& p, const std::string& s, int x, int y, int w) {
    reference_text(p, s, x, y, INK, 0);
    if (w > text_width(s)) fill(p, x + text_width(s), y, w - text_width(s), 8, 0);
}

// The screen as the composition should leave it outside the boxes, and the
// boxes' backdrops: 6b, the mirrored 6a and picture 12's items, then for
// two boxers 6b again at (160, 137) and 6a at (216, 0); the labels, the
// panels; the caption the screen leaves with.
Picture reference(Picture want) {
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            uint8_t v = pixel_6b(x, y);
            if (x < A_W && y < A_H) v = pixel_6a(A_W - 1 - x, y);
            for (int k = 0; k < 3; k++) {
                const Item& it = ITEMS_12[k];
                const int i = (x - it.x) / 2, j = y - it.y;
                if (x >= it.x && i < it.bytes && j >= 0 && j < it.rows) {
                    const uint8_t b = item_byte(k, j * it.bytes + i);
                    v = uint8_t((x - it.x) & 1 ? b & 15 : b >> 4);
                }
            }
            if (x >= 160 && y >= 137) v = pixel_6b(x - 160, y - 137);
            if (x >= 216 && y < A_H) v = pixel_6a(x - 216, y);
            want.set(x, y, v);
        }
    for (int s = 0; s < 2; s++) reference_outlined(want, PLAYER, LABEL_X[s], 121, INK);
    // Side 1's panel first, then side 0's.
    for (int s : {1, 0}) {
        const int x0 = 160 * s;
        for (int k = 0; k < 4; k++) {
            const int half = BOXERS[s].bars[k] / 2, y = 166 + 8 * k;
            fill(want, x0 + 26, y, half, 5, uint8_t(BAR_WORD & 15));
            fill(want, x0 + 26 + half, y, 128 - half, 5, 0);
        }
        field(want, BOXERS[s].name, x0 + 29, 141, 120);
        field(want, "2" + FEET + "2" + INCH, x0 + 34, 149, 26);
        field(want, "222" + POUNDS, x0 + 92, 149, 31);
        field(want, CLASS, x0 + 40, 157, 42);
        field(want, FLIP, x0 + 149, 149, 6);
        field(want, "2", x0 + 106, 157, 24);
    }
    for (int j = 0; j < CAPTION_AT.rows; j++)
        for (int i = 0; i < 2 * CAPTION_AT.bytes; i++)
            want.set(CAPTION_AT.x + i, CAPTION_AT.y + j,
                     uint8_t(caption_byte(j * CAPTION_AT.bytes + i / 2) >> (i & 1 ? 0 : 4) & 15));
    return want;
}

// The backdrop in box s: the mirrored 6a on the left, 6a on the right,
// from (8, 6) of the picture on.
uint8_t backdrop(int s, int x, int y) {
    const int px = x - BOXES[s].x + 8, py = y - BOXES[s].y + 6;
    return s == 0 ? pixel_6a(A_W - 1 - px, py) : pixel_6a(px, py);
}

TEST(TandyCareerScreens, TheSelectionScreenForTwoBoxersAsTheGameComposesIt) {
    Selection sel;
    M& m = sel.m;
    const CallResult r = m.call(Rid::career_select_boxers_screen, {uint16_t(1)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0) << "Esc leaves with no fight";
    EXPECT_EQ(m.byte(Tandy::dgroup, uint16_t(ds::key_table + 1)), 1) << "Esc reached the handler's table";
    save_frame_png("career_selection_screen");

    const Picture got = snapshot(SCREEN);
    const Picture want = reference(snapshot(SCREEN));
    EXPECT_EQ(frame_difference(got), -1) << "the card shows what the bytes hold";
    int wrong = 0, own[2] = {0, 0}, shown[2] = {0, 0};
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const int v = got.get(x, y);
            int box = inside(BOXES[0], x, y) ? 0 : inside(BOXES[1], x, y) ? 1 : -1;
            if (box < 0) {
                if (v != want.get(x, y) && wrong++ < 8)
                    ADD_FAILURE() << x << "," << y << " is " << v << ", wants " << int(want.get(x, y));
                continue;
            }
            if (v == backdrop(box, x, y)) {
                shown[box]++;
                continue;
            }
            const Boxer& other = BOXERS[1 - box];
            if (v > 8 || v == other.trunk || v == other.shoulders) {
                if (wrong++ < 8) ADD_FAILURE() << x << "," << y << " is " << v << " in box " << box;
            }
            own[box] += v == BOXERS[box].trunk;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(own[0], 20) << "side 0's boxer in its colours in the left box";
    EXPECT_GT(own[1], 20) << "side 1's boxer in its colours in the right box";
    for (int s = 0; s < 2; s++) EXPECT_GT(shown[s], BOXES[s].w * BOXES[s].h * 3 / 4) << "box " << s << "'s backdrop around its boxer";
}

}  // namespace JABWELL_TEST_ID
