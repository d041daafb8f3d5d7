// The Tandy program's career screens with their 3D preview as the game
// composes them on the screen of mode 9, each left by Esc typed into the
// machine's key ring and taken by the game's keyboard handler after its
// first frame. The selection screen for two boxers: the backdrop pictures
// laid in the back buffer and in the two preview boxes' surfaces, the back
// buffer revealed on the screen, the control labels and both boxers' panels
// with their texts and bars, then one 3D frame that restores each box from
// its own surface in the back buffer, draws its boxer there with the real
// draw list and figure routines and copies the box to the screen, and the
// caption drawn again as the boxer screen ends. The training screen: the
// backdrop, the panel and the attribute labels composed in the back buffer
// and revealed, the gain bars drawn on the screen, and the one box with the
// player's boxer. The boxer editor as the management screen opens it: its
// pictures and labels composed in the back buffer with the preview area
// cleared and revealed, the new boxer's start values in the panel, and the
// box with the new boxer on the cleared backdrop. The whole screen is
// checked through the host's Tandy frame builder against a reference
// painted from the test's pictures, texts and records.
//
// Faked, as lying outside the screen: the files (the career file, the
// roster, the pictures, which the test writes into memory and points at, the
// boxer data and the career file's save), the memory manager's blocks, the
// mouse, the timer, the song, the toolkit's widget screens and passes, the
// fight module's pause and stance set-up, the boxers' scale and model, and
// the camera: the view set-up puts both boxers' projected points in the
// middle of the box being drawn, the hidden one four pixels aside, so that
// only the hiding of the other boxer keeps its colours out of a box.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/common/career/tests/editor_screen.h"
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

// The card in mode 9 with its ground, the renderer's and the program's
// tables, the keyboard handler, the font, the pictures 6a and 6b, the scene
// of two boxers, and the fakes of what lies outside the screen.
struct Stage {
    M m;
    uint16_t next_block = FIRST_BLOCK;
    int esc_typed = 0;

    Stage() {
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

        // The scene: both boxers in grey (colour 7) until their colours are chosen.
        ring_fixture::set_up(m, ring_fixture::Colours{0x7777, 0x7777, 0x3333, 0x3333, 0x3333, 0x3333},
                             base_for(BOXES[0], 0), base_for(BOXES[1], 0), false, 0);
        EXPECT_TRUE(m.call(Rid::surf_init_objects, {uint16_t(0)}).returned);  // the boxes keep no screen objects
        m.budget = 2'000'000'000;
        m.set_ds_word(ds::screen_redraw, 1);  // the frame draws

        put_bitmap(m, PICTURE_6B, 320, 200, 0, 0, pixel_6b);
        put_bitmap(m, PICTURE_6A, A_W, A_H, 0, 0, pixel_6a);
        m.set_ds_dword(ds::picture_6b, uint32_t(PICTURE_6B) << 16);
        m.set_ds_dword(ds::picture_6a, uint32_t(PICTURE_6A) << 16);
        put_panel_texts();

        // Files, memory, mouse, timer, sound, toolkit, fight module, camera.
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
                       Rid::front_free_picture_slot, Rid::front_load_boxer_file, Rid::front_select_boxer_data,
                       Rid::mem_free, Rid::res_release, Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::game_load_song,
                       Rid::timer_set_deadline, Rid::ui_begin_screen, Rid::ui_end_screen, Rid::ui_press_widget,
                       Rid::ui_set_widget_data_word8, Rid::fight_pause_on, Rid::fight_pause_off,
                       Rid::fight_set_phase8_mode, Rid::fight_preview_boxer_setup, Rid::scene_set_scale,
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

    // The screen run to its end: left by Esc, which reached the handler's
    // table, with result 0; the card's picture saved.
    void expect_left_by_esc(const CallResult& r, const std::string& png) {
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0) << "Esc leaves with result 0";
        EXPECT_EQ(m.byte(Tandy::dgroup, uint16_t(ds::key_table + 1)), 1) << "Esc reached the handler's table";
        save_frame_png(png);
    }

    // Run-length pictures, literal rows of item_byte, their far pointers at DS:slots.
    void put_items(const Item (&items)[3], const uint16_t (&slots)[3]) {
        uint16_t at = 0;
        for (int k = 0; k < 3; k++) {
            const Item& it = items[k];
            std::vector<uint8_t> bytes;
            for (int i = 0; i < it.bytes * it.rows; i++) bytes.push_back(item_byte(k, i));
            m.set_ds_dword(slots[k], uint32_t(ITEMS) << 16 | at);
            at = put_rle_rows(m, ITEMS, at, uint16_t(it.bytes), uint16_t(it.rows), int16_t(it.x), int16_t(it.y), bytes);
        }
    }

    // The panel's colours, units, class and flip texts and weight classes.
    void put_panel_texts() {
        m.set_ds_word(ds::ui_text_colour, INK);
        m.set_ds_word(ds::ui_caret_colour, BAR_WORD);
        m.set_ds_word(ds::option_weight_units, 0);
        m.poke_text(Tandy::dgroup, ds::feet_mark, FEET.c_str());
        m.poke_text(Tandy::dgroup, ds::inch_mark, INCH.c_str());
        m.poke_text(Tandy::dgroup, ds::pound_unit, POUNDS.c_str());
        for (uint16_t i = 0; i < 4; i++) m.poke(Tandy::dgroup, uint16_t(ds::weight_limits + i), {uint8_t(120 + 40 * i)});
        const uint16_t klass = TEXTS, flip = uint16_t(TEXTS + CLASS.size() + 1);
        m.poke_text(Tandy::dgroup, klass, CLASS.c_str());
        m.poke_text(Tandy::dgroup, flip, FLIP.c_str());
        for (uint16_t i = 0; i < 5; i++) m.set_ds_word(uint16_t(ds::class_texts + 2 * i), klass);
        for (uint16_t i = 0; i < 2; i++) m.set_ds_word(uint16_t(ds::flip_texts + 2 * i), flip);
        m.set_ds_word(ds::session_state, 0);
    }
};

// A boxer's record at seg:at: name, height, weight, model, appearance,
// number and the bars.
void put_record(M& m, uint16_t seg, uint16_t at, const Boxer& b) {
    m.poke_text(seg, at, b.name);
    m.poke(seg, uint16_t(at + 25), {HEIGHT_IN, WEIGHT_BYTE, 3, b.appearance, NUMBER});
    for (int k = 0; k < 4; k++) m.poke(seg, uint16_t(at + BAR_AT[k]), {b.bars[k]});
}

// The selection screen for two boxers: the career file of two entries, the
// roster's block, picture 12's items, the control labels and the caption;
// the figures' colours chosen by the appearance bytes from a table of
// colour k & 7 at entry k.
struct Selection : Stage {
    Selection() {
        m.fake(Rid::career_load_data_file).action = [this] {
            m.set_ds_word(ds::career_buffer, 0), m.set_ds_word(ds::career_buffer + 2, FILE_SEG);
        };
        m.fake(Rid::career_load_file_checked).action = [this] {
            m.set_ds_word(ds::roster_buffer, 0), m.set_ds_word(ds::roster_buffer + 2, ROSTER_SEG);
        };
        for (int k = 0; k < 13; k++) m.set_ds_word(uint16_t(ds::figure_param_table + 2 * k), uint16_t(0x1111 * (k & 7)));
        m.set_ds_word(ds::preview_model_cache, 0xFFFF);
        put_items(ITEMS_12, {uint16_t(ds::picture_12_items + 4), uint16_t(ds::picture_12_items + 12),
                             uint16_t(ds::picture_12_items + 20)});
        put_bitmap(m, CAPTION, 2 * CAPTION_AT.bytes, CAPTION_AT.rows, CAPTION_AT.x, CAPTION_AT.y,
                   [](int x, int y) { return uint8_t(caption_byte(y * CAPTION_AT.bytes + x / 2) >> (x & 1 ? 0 : 4) & 15); });
        m.set_ds_dword(ds::caption_shapes, uint32_t(CAPTION) << 16);
        m.poke_text(Tandy::dgroup, ds::player_label, PLAYER.c_str());
        m.poke(Tandy::dgroup, ds::player_label_x, {LABEL_X[0], LABEL_X[1]});
        m.set_ds_word(ds::control_selectors, 1), m.set_ds_word(ds::control_selectors + 2, 3);  // no computer side
        // The career file: two entries of 208 bytes after the count's word.
        m.poke(FILE_SEG, 0, {2, 0});
        for (uint16_t i = 0; i < 2 * 208; i++) m.poke(FILE_SEG, uint16_t(2 + i), {0});
        for (uint16_t s = 0; s < 2; s++) {
            put_record(m, FILE_SEG, uint16_t(2 + 208 * s), BOXERS[s]);
            m.poke_word(FILE_SEG, uint16_t(2 + 208 * s + 48), 21300);  // a speed factor the game plays
        }
        m.set_ds_word(ds::career_selection, 0), m.set_ds_word(ds::career_selection + 2, 1);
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

// The run-length items laid in their order.
void lay_items(Picture& want, const Item (&items)[3]) {
    for (int k = 0; k < 3; k++) {
        const Item& it = items[k];
        for (int j = 0; j < it.rows; j++)
            for (int i = 0; i < 2 * it.bytes; i++) {
                const uint8_t b = item_byte(k, j * it.bytes + i / 2);
                want.set(it.x + i, it.y + j, uint8_t(i & 1 ? b & 15 : b >> 4));
            }
    }
}

// The backdrop the screens lay in the back buffer: 6b, the mirrored 6a and
// the run-length items.
void pictures(Picture& want, const Item (&items)[3]) {
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) want.set(x, y, x < A_W && y < A_H ? pixel_6a(A_W - 1 - x, y) : pixel_6b(x, y));
    lay_items(want, items);
}

// The numbers a panel prints: height in inches, weight byte, number, and
// the flip text the profile's flag chooses.
struct Figures {
    int height, weight_byte, number;
    std::string flip;
};

// Side s's panel: its bars in the bar colour, the rest of each bar's field
// in colour 0, and its texts in their fields.
void panel(Picture& want, int s, const Boxer& b, const Figures& f = {HEIGHT_IN, WEIGHT_BYTE, NUMBER, FLIP}) {
    const int x0 = 160 * s;
    for (int k = 0; k < 4; k++) {
        const int half = b.bars[k] / 2, y = 166 + 8 * k;
        fill(want, x0 + 26, y, half, 5, uint8_t(BAR_WORD & 15));
        fill(want, x0 + 26 + half, y, 128 - half, 5, 0);
    }
    field(want, b.name, x0 + 29, 141, 120);
    field(want, std::to_string(f.height / 12) + FEET + std::to_string(f.height % 12) + INCH, x0 + 34, 149, 26);
    field(want, std::to_string(f.weight_byte + 60) + POUNDS, x0 + 92, 149, 31);
    field(want, CLASS, x0 + 40, 157, 42);
    field(want, f.flip, x0 + 149, 149, 6);
    field(want, std::to_string(f.number), x0 + 106, 157, 24);
}

// The backdrop in box s: the mirrored 6a on the left, 6a on the right,
// from (8, 6) of the picture on.
uint8_t backdrop(int s, int x, int y) {
    const int px = x - BOXES[s].x + 8, py = y - BOXES[s].y + 6;
    return s == 0 ? pixel_6a(A_W - 1 - px, py) : pixel_6a(px, py);
}

// The screen against the reference outside the preview boxes drawn; in box
// s the backdrop (6a's, or colour 0 where the box was cleared) except where
// its own boxer is (colours 0 to 8, never the other boxer's trunk or
// shoulders), most of the box the backdrop and its boxer's trunk colour
// there; the card showing what the bytes hold.
struct Preview {
    int box;
    uint8_t trunk, other_trunk, other_shoulders;
    bool cleared = false;
};
void expect_screen(const Picture& want, std::initializer_list<Preview> previews) {
    const Picture got = snapshot(SCREEN);
    EXPECT_EQ(frame_difference(got), -1) << "the card shows what the bytes hold";
    int wrong = 0, own[2] = {0, 0}, shown[2] = {0, 0};
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const int v = got.get(x, y);
            const Preview* in = nullptr;
            for (const Preview& p : previews)
                if (inside(BOXES[p.box], x, y)) in = &p;
            if (!in) {
                if (v != want.get(x, y) && wrong++ < 8)
                    ADD_FAILURE() << x << "," << y << " is " << v << ", wants " << int(want.get(x, y));
                continue;
            }
            if (v == (in->cleared ? 0 : backdrop(in->box, x, y))) {
                shown[in->box]++;
                continue;
            }
            if ((v > 8 || v == in->other_trunk || v == in->other_shoulders) && wrong++ < 8)
                ADD_FAILURE() << x << "," << y << " is " << v << " in box " << in->box;
            own[in->box] += v == in->trunk;
        }
    EXPECT_EQ(wrong, 0);
    for (const Preview& p : previews) {
        EXPECT_GT(own[p.box], 20) << "box " << p.box << "'s boxer in its own colours";
        EXPECT_GT(shown[p.box], BOXES[p.box].w * BOXES[p.box].h * 3 / 4) << "box " << p.box << "'s backdrop around its boxer";
    }
}

// Two boxers from the career file: both boxes, both panels; Esc on the
// first boxer's screen leaves with no fight and the caption drawn again.
TEST(TandyCareerScreens, TheSelectionScreenForTwoBoxersAsTheGameComposesIt) {
    Selection sel;
    M& m = sel.m;
    sel.expect_left_by_esc(m.call(Rid::career_select_boxers_screen, {uint16_t(1)}), "career_selection_screen");

    // 6b again at (160, 137) and 6a at (216, 0) for two boxers; the labels;
    // side 1's panel, then side 0's; the caption the screen leaves with.
    Picture want = snapshot(SCREEN);
    pictures(want, ITEMS_12);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            if (x >= 160 && y >= 137) want.set(x, y, pixel_6b(x - 160, y - 137));
            if (x >= 216 && y < A_H) want.set(x, y, pixel_6a(x - 216, y));
        }
    for (int s = 0; s < 2; s++) reference_outlined(want, PLAYER, LABEL_X[s], 121, INK);
    for (int s : {1, 0}) panel(want, s, BOXERS[s]);
    for (int j = 0; j < CAPTION_AT.rows; j++)
        for (int i = 0; i < 2 * CAPTION_AT.bytes; i++)
            want.set(CAPTION_AT.x + i, CAPTION_AT.y + j,
                     uint8_t(caption_byte(j * CAPTION_AT.bytes + i / 2) >> (i & 1 ? 0 : 4) & 15));
    expect_screen(want, {{0, BOXERS[0].trunk, BOXERS[1].trunk, BOXERS[1].shoulders},
                         {1, BOXERS[1].trunk, BOXERS[0].trunk, BOXERS[0].shoulders}});
}

// The training screen of side 0's boxer: its backdrop, its panel and the
// attribute labels composed in the back buffer and revealed, the gain bars
// of the mean amounts drawn on the screen after the bars, and the left box
// with the player's boxer alone; Esc leaves with no gains taken.
TEST(TandyCareerScreens, TheTrainingScreenAsTheGameComposesIt) {
    constexpr Item ITEMS_2_7[3] = {{116, 40, 12, 5}, {150, 120, 7, 10}, {200, 128, 9, 6}};  // 2's first, 7a, 7b
    constexpr uint16_t GAIN_WORD = 0xCCCC;
    const std::string LABELS[3] = {"AB", "BAB", "AAB"};
    Stage st;
    M& m = st.m;
    st.put_items(ITEMS_2_7, {ds::attribute_picture, ds::editor_picture_7a, ds::editor_picture_7b});
    for (uint16_t i = 0; i < 136; i++) m.poke(Tandy::dgroup, uint16_t(ds::side_profile + i), {0});
    put_record(m, Tandy::dgroup, ds::side_profile, BOXERS[0]);
    for (int k = 0; k < 3; k++) m.poke_text(Tandy::dgroup, uint16_t(ds::attribute_labels + 10 * k), LABELS[k].c_str());
    m.set_ds_word(ds::gain_bar_colour, GAIN_WORD);
    // The player's colours as the selection chose them, the opponent's its own.
    m.set_ds_word(ds::trunk_colour_player, 0x1111), m.set_ds_word(ds::colour_p_player, 0x2222);
    m.set_ds_word(ds::trunk_colour_opponent, 0x4444), m.set_ds_word(ds::colour_p_opponent, 0x5555);

    st.expect_left_by_esc(m.call(Rid::career_attribute_screen), "career_training_screen");

    Picture want = snapshot(SCREEN);
    pictures(want, ITEMS_2_7);
    panel(want, 0, BOXERS[0]);
    for (int k = 0; k < 3; k++) reference_text(want, LABELS[k], 116, 76 + 11 * k, uint8_t(BAR_WORD & 15), 0);
    // The gains of amount 85 each: (255 - a) x 85 >> 10, half of it from
    // 26 + a / 2, the rest of the field in colour 0.
    for (int k = 0; k < 4; k++) {
        const int a = BOXERS[0].bars[k], base = a / 2, g = (255 - a) * 85 >> 10, y = 166 + 8 * k;
        EXPECT_EQ(m.byte(Tandy::dgroup, uint16_t(ds::attribute_gains + k)), g) << "row " << k;
        fill(want, 26 + base, y, g / 2, 5, uint8_t(GAIN_WORD & 15));
        fill(want, 26 + base + g / 2, y, 128 - base - g - g / 2, 5, 0);
    }
    expect_screen(want, {{0, 1, 4, 5}});
}

// The boxer editor's pictures: 7a, 7b and 1 run-length coded, 1 partly
// under 6b, which this screen draws after them at its own place, and the
// mirrored 6a; its nine labels, their places in the game's texts, where
// they stand; the new boxer's flip flag in the fight block's template.
constexpr Item ITEMS_7_1[3] = {{120, 10, 20, 8}, {200, 40, 16, 20}, {184, 160, 12, 6}};  // 7a, 7b, 1
constexpr int EDIT_6B_X = 192, EDIT_6B_Y = 136, EDIT_6B_W = 128, EDIT_6B_H = 64;
const char* const EDIT_LABEL_TEXTS[9] = {"AAB", "B1", "BA", "5B", "A0", "BB6", "AB", "B5", "A"};
const auto EDIT_LABELS = editor_screen::with_texts(EDIT_LABEL_TEXTS);
constexpr uint16_t TEMPLATE_WORDS = 51, FLIP_WORD = 21;  // the flag lands at the profile's +76
uint16_t template_word(uint16_t i) { return i == FLIP_WORD ? 1 : uint16_t(0x0300 + 7 * i); }

// The editor as the management screen opens it for a new boxer (the left
// preview surface made at (8, 6), the back buffer made, the portrait
// layout of the player's boxer chosen, the preview surface drawn, then
// cleared): the
// pictures and labels composed with the preview area cleared and revealed,
// the new boxer's start values in the profile, the widgets and the panel,
// and the new boxer in the box in the colours of appearance 0 over the
// cleared backdrop; Esc leaves it with no boxer made.
TEST(TandyCareerScreens, TheBoxerEditorAsTheManageScreenOpensIt) {
    Stage st;
    M& m = st.m;
    const Far preview =
        editor_screen::open_as_manage_screen(m, Rid::surf_create_buffer_tandy, uint16_t(Tandy::surf_buffer_plane_mask));
    ASSERT_FALSE(HasFailure());
    // The management view left in the preview surface (88 pixels, 44 bytes
    // a row after its header) in a backdrop colour, then cleared.
    const uint16_t surface = m.word(preview.seg, uint16_t(preview.off + 2));
    for (uint16_t i = 0; i < 44 * 112; i++) m.poke(surface, uint16_t(16 + i), {0xBB});
    ASSERT_TRUE(m.call(Rid::surf_select_context, {preview}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_clear_clip_window_tandy, {uint16_t(0)}).returned);

    st.put_items(ITEMS_7_1, {ds::editor_picture_7a, ds::editor_picture_7b, ds::editor_picture_1});
    put_bitmap(m, PICTURE_6B, EDIT_6B_W, EDIT_6B_H, EDIT_6B_X, EDIT_6B_Y, pixel_6b);
    for (const editor_screen::Label& l : EDIT_LABELS) m.poke_text(Tandy::dgroup, uint16_t(ds::editor_labels + l.at), l.text);
    for (uint16_t i = 0; i < 136; i++) m.poke(Tandy::dgroup, uint16_t(ds::side_profile + i), {0xEE});
    for (uint16_t i = 0; i < TEMPLATE_WORDS; i++)
        m.set_ds_word(uint16_t(ds::fight_block_template + 2 * i), template_word(i));
    const std::string FLIP_ON = "BB";
    m.poke_text(Tandy::dgroup, uint16_t(TEXTS + 0x10), FLIP_ON.c_str());
    m.set_ds_word(uint16_t(ds::flip_texts + 2), uint16_t(TEXTS + 0x10));
    // Appearance 0 takes entries 0, 0 and 1 of a table of colour k + 1 at
    // entry k; the hidden opponent keeps colours of its own.
    for (int k = 0; k < 13; k++) m.set_ds_word(uint16_t(ds::figure_param_table + 2 * k), uint16_t(0x1111 * ((k & 7) + 1)));
    m.set_ds_word(ds::trunk_colour_opponent, 0x4444), m.set_ds_word(ds::colour_p_opponent, 0x5555);
    for (Rid id : {Rid::ui_set_widget_min, Rid::ui_set_widget_max}) m.fake(id);
    const Fake& presses = m.fake(Rid::ui_press_widget);

    st.expect_left_by_esc(m.call(Rid::career_edit_boxer_screen), "career_edit_screen");

    // The start values, the template's words after them, and the three
    // fight factors of attributes 60 the way out sets.
    const std::vector<std::pair<uint16_t, uint8_t>> bytes = {{0, 0},  {25, 72}, {26, 90}, {27, 0}, {28, 0},
                                                             {29, 51}, {30, 60}, {31, 60}, {32, 60}, {33, 60}};
    for (auto [off, v] : bytes) EXPECT_EQ(m.byte(Tandy::dgroup, uint16_t(ds::side_profile + off)), v) << "+" << off;
    const std::pair<uint16_t, uint16_t> factors[3] = {{48, 21300 - 38 * 60}, {50, 11468 + 38 * 60}, {54, 11468 + 38 * 60}};
    for (uint16_t i = 0; i < TEMPLATE_WORDS; i++) {
        const uint16_t off = uint16_t(34 + 2 * i);
        uint16_t want = template_word(i);
        for (auto [at, v] : factors)
            if (at == off) want = v;
        EXPECT_EQ(m.ds_word(uint16_t(ds::side_profile + off)), want) << "+" << off;
    }
    // Height, weight, the three attributes' sliders at half, model, colours.
    const uint16_t pressed[8][2] = {{2, 72}, {3, 150}, {4, 30}, {5, 30}, {6, 30}, {7, 0}, {8, 0}, {9, 0}};
    ASSERT_EQ(presses.count(), 8u);
    for (size_t i = 0; i < 8; i++) {
        EXPECT_EQ(presses.arg(i, 0), pressed[i][0]) << "press " << i;
        EXPECT_EQ(presses.arg(i, 1), pressed[i][1]) << "press " << i;
    }

    // The back buffer (new, its bytes 0): 7a, 7b and 1, then 6b and the
    // mirrored 6a, the preview area cleared, the labels; revealed, then the
    // new boxer's panel on the screen.
    Picture want = snapshot(SCREEN);
    fill(want, 0, 0, 320, 200, 0);
    lay_items(want, ITEMS_7_1);
    for (int y = 0; y < EDIT_6B_H; y++)
        for (int x = 0; x < EDIT_6B_W; x++) want.set(EDIT_6B_X + x, EDIT_6B_Y + y, pixel_6b(x, y));
    for (int y = 0; y < A_H; y++)
        for (int x = 0; x < A_W; x++) want.set(x, y, pixel_6a(A_W - 1 - x, y));
    fill(want, 7, 6, 90, 124, 0);
    for (const editor_screen::Label& l : EDIT_LABELS) reference_text(want, l.text, l.x, l.y, uint8_t(BAR_WORD & 15), 0);
    panel(want, 0, Boxer{"", 0, {60, 60, 60, 60}, 1, 1}, Figures{72, 90, 51, FLIP_ON});
    expect_screen(want, {{0, 1, 4, 5, true}});
}

}  // namespace JABWELL_TEST_ID
