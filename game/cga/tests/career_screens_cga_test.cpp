// The CGA program's career screens drawn whole by their own routines: the
// ranking screen, the career's boxer selection screen, the edit boxer
// screen and the records screen, with synthetic ranking, career and records
// data in emulated memory, synthetic pictures and a synthetic font, the keys
// typed into the machine's key ring and taken by the game's keyboard
// handler, and the 3D preview of the boxer drawn by the real draw list and
// figure routines. The whole 320 x 200 screen is compared pixel by pixel,
// and through the CGA frame builder, with a reference the test paints from
// the same data: the preview, inside its box, by its colours. Faked, as
// lying outside the screens: the file loads (the ranking, career and
// records files and the picture sets put synthetic bytes in place, the
// slots' release is skipped, the disk prompt passes), the waits of the
// reveal, the fire button, the BIOS keyboard poll (the keys come through
// the ring), the sounds and songs, the fight clock's tick, and the camera
// and projection of the preview (the view set-up puts the boxer's points in
// its box) with the pose's scale, model and stance.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/common/career/tests/editor_screen.h"
#include "game/cga/tests/boxer_boxes.h"
#include "game/cga/tests/cga_pictures.h"
#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/block_arena.h"
#include "game/common/tests/keyboard_fixture.h"
#include "game/common/tests/ring_fixture.h"
#include "game/common/career/tests/text_places.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;
using d = Cga::ds;

// The test's own places, above the block arena.
constexpr uint16_t FONT = 0x9400, PICTURES = 0x9700, TEXTS = 0x3F00;

// Colours: a colour word's four pixels of one value.
constexpr uint16_t word_of(int c) { return uint16_t(0x5555 * c); }
constexpr int INK = 3, BAR = 2, HIGHLIGHT = 1, FRAME = 2, LABEL = 3;
// The figures' colour (both boxers, every part; outlines are 0), which the
// backdrops' pictures never show.
constexpr int FIGURE = 2;

// ---- The font: glyph c a block of width_of(c) pixels and HEIGHT rows
// with one hole of its own, narrow enough that every text keeps within its
// field.
constexpr int HEIGHT = 8;  // a field's rows: a text covers its field's height
int width_of(unsigned char c) { return 2 + c % 4; }
bool glyph_on(unsigned char c, int r, int i) { return !(r == c % HEIGHT && i == (c >> 3) % width_of(c)); }
uint8_t glyph_row(unsigned char c, int r) {
    uint8_t b = 0;
    for (int i = 0; i < width_of(c); i++)
        if (glyph_on(c, r, i)) b = uint8_t(b | 0x80 >> i);
    return b;
}

void put_font(M& m) {
    const uint16_t words[] = {3, 0, 5, 0, 0, 0, 1, HEIGHT, 8, 10};
    for (int i = 0; i < 10; i++) m.poke_word(FONT, uint16_t(2 * i), words[i]);
    m.poke(FONT, 20, {1, 0});  // proportional
    uint16_t at = 0x300;
    for (int c = 0; c < 256; c++) {
        m.poke_word(FONT, uint16_t(22 + 2 * c), at);
        m.poke(FONT, at++, {uint8_t(width_of(uint8_t(c)))});
        for (int r = 0; r < HEIGHT; r++) m.poke(FONT, at++, {glyph_row(uint8_t(c), r)});
    }
    m.set_ds_word(d::text_state_off, 0), m.set_ds_word(d::text_state_seg, FONT);
    for (uint16_t ptr : {d::title_text_style, d::bout_default_text_state}) {
        m.set_ds_word(ptr, 0);
        m.set_ds_word(uint16_t(ptr + 2), FONT);
    }
}
int text_width(const std::string& s) {
    int w = 0;
    for (unsigned char c : s) w += width_of(c);
    return w;
}

// ---- The reference's drawing.
void fill(Image& p, int x, int y, int w, int h, int colour) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            if (p.inside(i, j)) p.set(i, j, colour);
}
// A text in two colours (the glyphs' pixels in the colour, their holes in
// 0); with a field, the rest of the field in colour 0.
void text(Image& p, const std::string& s, int x, int y, int colour, int field = 0) {
    int at = x;
    for (unsigned char c : s) {
        for (int r = 0; r < HEIGHT; r++)
            for (int i = 0; i < width_of(c); i++) p.set(at + i, y + r, glyph_on(c, r, i) ? colour : 0);
        at += width_of(c);
    }
    if (field > at - x) fill(p, at, y, field - (at - x), HEIGHT, 0);
}
// A transparent text: only the glyphs' pixels.
void ink(Image& p, const std::string& s, int x, int y, int colour) {
    for (unsigned char c : s) {
        for (int r = 0; r < HEIGHT; r++)
            for (int i = 0; i < width_of(c); i++)
                if (glyph_on(c, r, i)) p.set(x + i, y + r, colour);
        x += width_of(c);
    }
}
// Transparent in colour 0 at the eight neighbours of (x + 1, y + 1), then there in the colour.
void outlined(Image& p, const std::string& s, int x, int y, int colour) {
    for (int dy = 0; dy < 3; dy++)
        for (int dx = 0; dx < 3; dx++)
            if (dx != 1 || dy != 1) ink(p, s, x + dx, y + dy, 0);
    ink(p, s, x + 1, y + 1, colour);
}
void frame(Image& p, int x1, int y1, int x2, int y2, int colour) {
    for (int x = x1; x <= x2; x++) p.set(x, y1, colour), p.set(x, y2, colour);
    for (int y = y1; y <= y2; y++) p.set(x1, y, colour), p.set(x2, y, colour);
}

// A test picture laid at its place from its own bytes, mirrored or not.
void lay_bytes(Image& p, const Picture& b, PictureByte byte, bool mirrored = false) {
    lay(p, b, b.x, b.y, mirrored, [](int, int v) { return v; }, byte);
}

// ---- The boxer records.
constexpr uint16_t PROFILE = 136;
struct Boxer {
    std::string name;
    uint8_t height, weight_byte, rank;
    uint8_t attributes[4];  // bytes +1Eh to +21h
    uint16_t marker;
};
void put_boxer(M& m, uint16_t seg, uint16_t off, const Boxer& b) {
    for (uint16_t i = 0; i < PROFILE; i++) m.poke(seg, uint16_t(off + i), {0});
    m.poke_text(seg, off, b.name.c_str());
    m.poke(seg, uint16_t(off + 25), {b.height, b.weight_byte, 3, 0x1E});  // height, weight, model, appearance
    m.poke(seg, uint16_t(off + 29), {b.rank, b.attributes[0], b.attributes[1], b.attributes[2], b.attributes[3]});
    m.poke_word(seg, uint16_t(off + 76), b.marker);
}

// The game's texts the panels and labels draw.
const char* const CLASSES[5] = {"FLY", "LIGHTER", "WELTER", "MIDDLE", "HEAVY"};
const char* const MARKERS[2] = {"L", "R"};
const char* const MARK = "*";
const char* const COMPUTER_LABEL = "CPU", *const PLAYER_LABEL = "HUMAN";
constexpr uint8_t COMPUTER_X[2] = {30, 190}, PLAYER_X[2] = {20, 200};

// The class of a weight byte under the test's limits of 112, 126, 147 and 175 pounds.
constexpr uint8_t LIMITS[4] = {112, 126, 147, 175};
int weight_class(uint8_t weight_byte) {
    int k = 0;
    while (k < 4 && LIMITS[k] < weight_byte + 60) k++;
    return k;
}

// A boxer's panel in the half x0: its texts from the record and its bars.
void panel(Image& p, int x0, const Boxer& b) {
    const int rows[4] = {b.attributes[2], b.attributes[0], b.attributes[1], b.attributes[3]};
    for (int r = 0; r < 4; r++) {
        const int half = rows[r] / 2;
        fill(p, x0 + 26, 166 + 8 * r, half, 5, BAR);
        fill(p, x0 + 26 + half, 166 + 8 * r, 128 - half, 5, 0);
    }
    text(p, b.name, x0 + 29, 141, INK, 120);
    text(p, std::to_string(b.height / 12) + "'" + std::to_string(b.height % 12) + "\"", x0 + 34, 149, INK, 26);
    text(p, std::to_string(b.weight_byte + 60) + "lb", x0 + 92, 149, INK, 31);
    text(p, CLASSES[weight_class(b.weight_byte)], x0 + 40, 157, INK, 42);
    text(p, MARKERS[b.marker == 1 ? 1 : 0], x0 + 149, 149, INK, 6);
    text(p, std::to_string(b.rank), x0 + 106, 157, INK, 24);
}

// Key bytes fed to the ring from the toolkit's pass (its poll hook): a
// group once the one before is taken and its passes have run, so that a
// key pressed is held for that many passes.
struct Keys {
    struct Group {
        std::vector<uint8_t> bytes;
        int passes;
    };
    std::deque<Group> groups;
    int wait = 0;
    void pass() {
        if (wait > 0) {
            wait--;
            return;
        }
        if (cpu_key_ring_read != cpu_key_ring_write || groups.empty()) return;
        for (uint8_t b : groups.front().bytes) cpu_key_queue_push(b);
        wait = groups.front().passes;
        groups.pop_front();
    }
};

// The ranking's boxers: record j's name from its index, its attributes
// and marker its own; the screen rewrites the weights (class 0: 135 pounds).
Boxer ranked(int j) {
    return Boxer{std::string(1, char('A' + j % 26)) + std::string(size_t(j % 3), 'M'), uint8_t(60 + j), 75, 0,
                 {uint8_t(4 * j), uint8_t(250 - 3 * j), uint8_t(100 + j), uint8_t(7 * j)}, uint16_t(j % 2)};
}

// The machine of a career screen: the renderer's tables, the memory
// manager, the font, the keyboard handler, the texts and colours of the
// game's data, the 3D scene of the two figures.
struct Career {
    M m;
    Keys keys;
    text_places::Texts<Cga> texts{m, TEXTS};
    Career() {
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_reveal_tables(m);
        write_pixel_reversal(m);
        block_arena::set_up(m);
        m.poke_word(code_seg(), Cga::cs::surf_pool_top, 0x6110);  // the context pool empty
        m.poke_word(code_seg(), Cga::cs::geo_slope_limit, 0);
        m.set_ds_word(d::poly_draw_hook + 2, code_seg());
        m.set_ds_word(d::poly_line_hook + 2, code_seg());
        put_font(m);
        keyboard_fixture::install_keyboard_and_poll(m);
        cpu_regs.IF = 1;
        // The 3D scene: both figures in the right box; the view set-up puts
        // them into the box the frame draws.
        const uint16_t f = word_of(FIGURE);
        ring_fixture::set_up(m, ring_fixture::Colours{f, f, word_of(3), word_of(3), word_of(3), word_of(3)},
                             base_for(OPPONENT_BOX, 4), base_for(OPPONENT_BOX, 0), false, 0);
        EXPECT_TRUE(m.call(Rid::surf_init_objects, {uint16_t(0)}).returned);
        m.budget = 2'000'000'000;
        fake_the_view(m);
        for (int k = 0; k < 13; k++) m.set_ds_word(uint16_t(d::figure_param_table + 2 * k), f);
        // The pose's own set-up of scale, model and stance lies in the fight module.
        for (Rid id : {Rid::scene_set_scale, Rid::scene_set_object_model, Rid::fight_preview_boxer_setup}) m.fake(id);
        // The waits and the fire button: the reveal's steps come at once.
        m.fake(Rid::ui_wait_fire_or_timeout).action = [] { cpu_regs.AX = 0; };
        m.fake(Rid::ui_fire_pressed).action = [] { cpu_regs.AX = 0; };
        // The toolkit's pass polls the BIOS keyboard through the game's poll
        // hook: there the test types its keys (the BIOS buffer stays empty).
        m.fake(Rid::input_poll_default).action = [this] {
            keys.pass();
            cpu_regs.AX = 0;
        };
        // The game's texts and colours.
        m.set_ds_word(d::ui_text_colour, word_of(INK));
        m.set_ds_word(d::ui_caret_colour, word_of(BAR));
        m.set_ds_word(d::bout_colour_opponent, word_of(INK));
        m.set_ds_word(d::opponent_highlight_colour, word_of(HIGHLIGHT));
        m.set_ds_word(d::bout_colour_player, word_of(LABEL));
        m.set_ds_word(d::ui_caption_frame_colour, word_of(FRAME));
        m.set_ds_word(d::option_weight_units, 0);
        m.poke(Cga::dgroup, d::weight_limits, {LIMITS[0], LIMITS[1], LIMITS[2], LIMITS[3]});
        for (uint16_t k = 0; k < 5; k++) m.set_ds_word(uint16_t(d::class_texts + 2 * k), texts.put(CLASSES[k]));
        for (uint16_t k = 0; k < 2; k++) m.set_ds_word(uint16_t(d::flip_texts + 2 * k), texts.put(MARKERS[k]));
        m.poke_text(Cga::dgroup, d::feet_mark, "'");
        m.poke_text(Cga::dgroup, d::inch_mark, "\"");
        m.poke_text(Cga::dgroup, d::pound_unit, "lb");
        m.poke_text(Cga::dgroup, d::challenge_mark, MARK);
        m.set_ds_word(d::mouse_in_use, 0);
    }
    // The ranking file's block from the memory manager, the records in it;
    // its load puts the block in place.
    void put_ranking() {
        const CallResult block = m.call(Rid::mem_alloc, {texts.put("RANKING"), uint16_t(50 * PROFILE / 16 + 1)});
        ASSERT_TRUE(block.returned);
        const uint16_t ranking = block.regs.DX;
        for (int j = 0; j < 50; j++) put_boxer(m, ranking, uint16_t(PROFILE * j), ranked(j));
        m.fake(Rid::career_load_file_checked).action = [this, ranking] {
            m.set_ds_word(d::roster_buffer, 0), m.set_ds_word(d::roster_buffer + 2, ranking);
            cpu_regs.AX = 0;
        };
    }
    // The control labels' texts and places.
    void put_labels() {
        m.poke_text(Cga::dgroup, d::computer_label, COMPUTER_LABEL);
        m.poke_text(Cga::dgroup, d::player_label, PLAYER_LABEL);
        m.poke(Cga::dgroup, d::computer_label_x, {COMPUTER_X[0], COMPUTER_X[1]});
        m.poke(Cga::dgroup, d::player_label_x, {PLAYER_X[0], PLAYER_X[1]});
    }
    void type(const std::vector<Keys::Group>& groups) {
        for (const Keys::Group& g : groups) keys.groups.push_back(g);
    }
};

// ---- The ranking screen.

// The screen's pictures: set 6's first (its pixels 1 or 3, so that the
// preview's figure of colour 2 and its outlines of colour 0 stand out on
// the backdrop cut from it) and second, set 9's two run-length coded.
uint8_t backdrop_byte(uint8_t salt, int i, int j) { return uint8_t(picture_byte(salt, i, j) | 0x55); }
constexpr Picture RANK_6A{26, 130, 0, 0, 0x21}, RANK_6B{40, 63, 0, 0, 0x43};
constexpr Picture RANK_9A{54, 60, 0, 0, 0x65}, RANK_9B{40, 64, 0, 136, 0x87};

// Within the box the screen shows the backdrop or the figure (its colour,
// its outlines), and the figure is there.
void expect_preview(const Image& got, const Image& want, Box b, const std::string& what) {
    int figure = 0, wrong = 0;
    for (int y = b.y; y < b.y + b.h; y++)
        for (int x = b.x; x < b.x + b.w; x++) {
            const int v = got.get(x, y);
            if (v == want.get(x, y)) continue;
            if (v == FIGURE) figure++;
            else if (v != 0 && wrong++ < 5) ADD_FAILURE() << what << ": " << x << "," << y << " is " << v;
        }
    EXPECT_EQ(wrong, 0) << what;
    EXPECT_GT(figure, 100) << what << ": the boxer drawn";
}
// Outside the box the screen is the reference, pixel by pixel and through
// the frame builder; inside it the preview; a PNG of the screen.
void expect_screen(const M& m, const Image& want, Box box, const std::string& png) {
    const Image got = snapshot(m, SCREEN);
    save_png(got, png);
    int wrong = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            if (!inside(box, x, y) && got.get(x, y) != want.get(x, y) && wrong++ < 8)
                ADD_FAILURE() << png << ": pixel " << x << "," << y << " is " << got.get(x, y) << ", not "
                              << want.get(x, y);
    EXPECT_EQ(wrong, 0) << png;
    expect_preview(got, want, box, png);
    Image framed = want;
    for (int y = box.y; y < box.y + box.h; y++)
        for (int x = box.x; x < box.x + box.w; x++) framed.set(x, y, got.get(x, y));
    EXPECT_EQ(frame_difference(framed), -1) << png << " (frame)";
}

uint32_t purse(int rank) {
    const uint32_t l = rank > 51 ? 0 : uint32_t(51 - rank);
    return l * l * 999000u / 2500u + 1000u;
}

// The player at rank 10 in class 0: the list first shows places 7 to 13
// with the selection on place 9; Up held moves the selection to ranking
// number 1, where it stops, the list scrolled to place 1; Esc leaves. The list is composed in the back
// buffer and copied to the screen, the panel of the selected boxer drawn
// on the screen, the preview posed from it in the right box.
TEST(CgaCareerScreens, TheRankingScreenWhole) {
    Career c;
    M& m = c.m;
    const Boxer player{"PLAYER", 70, 40, 10, {60, 61, 62, 63}, 0};
    put_boxer(m, Cga::dgroup, d::side_profile, player);
    put_boxer(m, Cga::dgroup, uint16_t(d::side_profile + PROFILE), Boxer{"ENTRY", 66, 90, 3, {9, 9, 9, 9}, 1});
    for (uint16_t j = 0; j < 50; j++) m.set_ds_word(uint16_t(d::opponent_flags + 2 * j), j % 4 == 1 ? 0 : 1);
    m.set_ds_word(d::control_selectors + 2, 5);  // boxer 1 the computer's
    c.put_labels();
    // The widget screen: no widgets, a pass at every call.
    for (uint16_t i = 0; i < 12; i += 2) m.set_ds_word(uint16_t(d::ranking_screen + i), 0);
    m.set_ds_word(uint16_t(d::ranking_screen + 10), 0xFFFF);

    c.put_ranking();
    // The picture sets' loads put the pictures in place.
    put_raw(m, PICTURES, 0x0000, RANK_6A, backdrop_byte);
    put_raw(m, uint16_t(PICTURES + 0x200), 0x0000, RANK_6B);
    put_rle(m, uint16_t(PICTURES + 0x300), 0x0000, RANK_9A);
    put_rle(m, uint16_t(PICTURES + 0x4E0), 0x0000, RANK_9B);
    m.fake(Rid::front_load_picture).action = [&m] {
        const uint16_t set = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        if (set == 6) {
            m.set_ds_dword(d::picture_6a, uint32_t(PICTURES) << 16);
            m.set_ds_dword(d::picture_6b, uint32_t(PICTURES + 0x200) << 16);
        }
        if (set == 9) {
            m.set_ds_dword(d::picture_9a, uint32_t(PICTURES + 0x300) << 16);
            m.set_ds_dword(d::picture_9b, uint32_t(PICTURES + 0x4E0) << 16);
        }
    };
    m.fake(Rid::front_release_picture_slot);
    m.fake(Rid::game_play_sound);
    // Up held for 40 passes takes the selection to the top, where it stops.
    c.type({{{0x48}, 40}, {{0xC8}, 2}, {{0x01}, 0}});

    const CallResult r = m.call(Rid::career_ranking_screen);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0) << "left with Esc";
    EXPECT_EQ(m.ds_word(d::opponent_index), 0u);

    // The reference: the back buffer's composition revealed...
    Image want = snapshot(m, SCREEN);
    fill(want, 0, 0, 320, 200, 0);
    lay(want, RANK_6B, 160, 137);
    lay(want, RANK_6A, 216, 0, false, [](int, int v) { return v; }, backdrop_byte);
    lay(want, RANK_9A);
    lay(want, RANK_9B);
    panel(want, 160, Boxer{"ENTRY", 66, 90, 3, {9, 9, 9, 9}, 1});
    outlined(want, COMPUTER_LABEL, COMPUTER_X[1], 121, INK);
    // ...then the list as the last redraw left it, and the selected boxer's panel.
    const int t = 1, own = 10, s = 1;
    fill(want, 0, 63, 216, 73, 0);
    for (int i = 0; i < 7; i++) {
        const int place = t + i, y = 65 + 10 * i;
        if (place == own) {
            text(want, std::to_string(own), 2, y, LABEL, 20);
            text(want, player.name, 28, y, LABEL, 117);
            continue;
        }
        const int j = place < own ? place - 1 : place - 2;
        if (j == s - 1) fill(want, 1, y - 1, 213, 9, HIGHLIGHT);
        ink(want, std::to_string(place) + (j % 4 == 1 ? "" : MARK), 2, y, INK);
        ink(want, ranked(j).name, 28, y, INK);
        const std::string amount = std::to_string(purse(place));
        ink(want, amount, 211 - text_width(amount), y, INK);
    }
    frame(want, 0, 63, 214, 135, FRAME);
    Boxer shown = ranked(s - 1);
    shown.rank = uint8_t(s + (own <= s ? 1 : 0));
    panel(want, 160, shown);
    expect_screen(m, want, OPPONENT_BOX, "career_ranking_screen");
}

// ---- The boxer selection screen of the career.

// The pictures its composition draws: set 6's first (mirrored at its place,
// its pixels 1 or 3 for the preview's backdrop) and second, set 12's
// pictures 1, 2, 3 and 5 and set 3's picture 1, run-length coded, and the
// side's label picture.
constexpr Picture SEL_6A{26, 130, 0, 0, 0x13}, SEL_6B{40, 60, 160, 140, 0x24};
constexpr Picture SEL_12[4] = {{40, 20, 104, 0, 0x35}, {40, 37, 160, 100, 0x46}, {14, 100, 264, 0, 0x57},
                               {30, 60, 104, 40, 0x68}};  // pictures 1, 2, 3, 5
constexpr Picture SEL_3B{40, 10, 0, 130, 0x79}, LABEL_0{22, 7, 116, 22, 0x8A};

// A career entry of the test's file: a boxer and its record's numbers.
constexpr uint16_t ENTRY_BYTES = 208;
const uint16_t RECORD_FIELDS[9] = {136, 138, 140, 142, 148, 150, 152, 154, 156};
const char* const RECORD_LABELS[10] = {"B", "W", "L", "D", "K", "T", "S", "X", "Y", "P"};

// The selection screen's four buttons (previous, next, take, cancel) and
// its first record, a spacer; each button's picture framed in colour 3, the
// focus frame's colour, so that the frame's blinking leaves no trace.
constexpr uint16_t BUTTONS = 0x3C00, BUTTON_DATA = 0x3C80;  // the test's own places
constexpr Picture BUTTON[4] = {{4, 8, 104, 120, 0x11}, {4, 8, 124, 120, 0x22}, {4, 8, 144, 120, 0x33},
                               {4, 8, 164, 120, 0x44}};
uint8_t button_byte(uint8_t salt, int i, int j) {
    uint8_t b = picture_byte(salt, i, j);
    if (j == 0 || j == 7) b = 0xFF;
    if (i == 0) b = uint8_t(b | 0xC0);
    if (i == 3) b = uint8_t(b | 0x03);
    return b;
}
void put_buttons(M& m, uint16_t screen, uint16_t seg) {
    m.set_ds_word(screen, BUTTONS), m.set_ds_word(uint16_t(screen + 2), 5), m.set_ds_word(uint16_t(screen + 4), 2);
    m.set_ds_word(uint16_t(screen + 6), 0), m.set_ds_word(uint16_t(screen + 8), 0);
    m.set_ds_word(uint16_t(screen + 10), 0xFFFF);  // a pass at every call, however still the clock
    for (uint16_t n = 0; n <= 4; n++) {
        const uint16_t rec = uint16_t(BUTTONS + 14 * n), data = uint16_t(BUTTON_DATA + 16 * n);
        for (uint16_t i = 0; i < 16; i++) m.poke(Cga::dgroup, uint16_t(data + i), {0});
        m.poke(Cga::dgroup, rec, {uint8_t(n == 0 ? 4 : 2), 0});
        m.set_ds_word(uint16_t(rec + 2), data);
        const Picture b = n == 0 ? Picture{0, 0, 0, 0, 0} : BUTTON[n - 1];
        const uint16_t rect[4] = {uint16_t(b.x), uint16_t(b.y), uint16_t(b.x + 4 * b.w), uint16_t(b.y + b.h)};
        for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(rec + 4 + 2 * i), rect[i]);
        m.poke(Cga::dgroup, uint16_t(rec + 12), {0, 0});
        if (n == 0) continue;
        const uint16_t at = uint16_t(0x40 * (n - 1));
        put_rle(m, seg, at, b, button_byte);
        m.poke_text(Cga::dgroup, data, "BTN");
        m.set_ds_word(uint16_t(data + 4), at), m.set_ds_word(uint16_t(data + 6), seg);
    }
    m.set_ds_word(d::pixel_scale_x, 4);
    m.set_ds_word(d::ui_focus_colour, word_of(3));
    m.set_ds_word(d::ui_outline_colour, word_of(1));
}

// The selection screen's machine: a career file of three entries in a
// block of the memory manager, the choice on entry 1, the pictures, the
// labels' and record window's texts, the buttons.
const Boxer CAREER_BOXERS[3] = {{"FIRST", 66, 80, 30, {1, 2, 3, 4}, 0},
                                {"SECOND", 71, 90, 12, {200, 17, 128, 255}, 1},
                                {"THIRD", 75, 130, 40, {5, 6, 7, 8}, 0}};
const uint16_t RECORD_VALUES[9] = {12, 9, 3, 0, 4, 2, 1, 1, 2};  // entry e's are these plus e
constexpr uint32_t EARNINGS = 123456;
bool marked(uint16_t entry, uint16_t j) { return (j + entry) % 3 == 0; }

constexpr uint16_t SEL_6A_SEG = PICTURES, SEL_6B_SEG = PICTURES + 0x200, SEL_3_SEG = PICTURES + 0x300,
                   LABEL_SEG = PICTURES + 0x380, BUTTON_SEG = PICTURES + 0x700;
constexpr uint16_t SEL_12_SEG[4] = {PICTURES + 0x400, PICTURES + 0x480, PICTURES + 0x500, PICTURES + 0x5A0};
constexpr int SEL_12_NUMBER[4] = {1, 2, 3, 5};

struct Selection {
    Career c;
    M& m = c.m;
    Selection() {
        const uint16_t paragraphs = uint16_t((2 + 3 * ENTRY_BYTES) / 16 + 1);
        const CallResult block = m.call(Rid::mem_alloc, {c.texts.put("CAREER"), paragraphs});
        EXPECT_TRUE(block.returned);
        const uint16_t file = block.regs.DX;
        m.poke(file, 0, {3, 0});
        for (uint16_t e = 0; e < 3; e++) {
            const uint16_t at = uint16_t(2 + ENTRY_BYTES * e);
            for (uint16_t i = 0; i < ENTRY_BYTES; i++) m.poke(file, uint16_t(at + i), {0});
            put_boxer(m, file, at, CAREER_BOXERS[e]);
            m.poke_word(file, uint16_t(at + 48), 21300);  // a speed factor the game plays
            for (int f = 0; f < 9; f++)
                m.poke_word(file, uint16_t(at + RECORD_FIELDS[f]), uint16_t(RECORD_VALUES[f] + e));
            m.poke_word(file, uint16_t(at + 144), uint16_t(EARNINGS));
            m.poke_word(file, uint16_t(at + 146), uint16_t(EARNINGS >> 16));
            for (uint16_t j = 0; j < 50; j++) m.poke(file, uint16_t(at + 158 + j), {uint8_t(marked(e, j))});
        }
        m.set_ds_word(d::career_selection, 1);
        // The career data file's load puts the file in place.
        m.fake(Rid::career_load_data_file).action = [this, file] {
            m.set_ds_word(d::career_buffer, 0), m.set_ds_word(d::career_buffer + 2, file);
        };
        c.put_ranking();
        // The picture sets' loads put the pictures in place; the label
        // picture is the career sequence's, in place before.
        put_raw(m, SEL_6A_SEG, 0, SEL_6A, backdrop_byte);
        put_raw(m, SEL_6B_SEG, 0, SEL_6B);
        put_rle(m, SEL_3_SEG, 0, SEL_3B);
        put_raw(m, LABEL_SEG, 0, LABEL_0);
        for (int k = 0; k < 4; k++) put_rle(m, SEL_12_SEG[k], 0, SEL_12[k]);
        m.fake(Rid::front_load_picture).action = [this] {
            const uint16_t set = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            if (set == 6) {
                m.set_ds_dword(d::picture_6a, uint32_t(SEL_6A_SEG) << 16);
                m.set_ds_dword(d::picture_6b, uint32_t(SEL_6B_SEG) << 16);
            }
            if (set == 3) m.set_ds_dword(uint16_t(d::picture_3_items + 4), uint32_t(SEL_3_SEG) << 16);
            if (set == 12)
                for (int k = 0; k < 4; k++)
                    m.set_ds_dword(uint16_t(d::picture_12_items + 4 * SEL_12_NUMBER[k]), uint32_t(SEL_12_SEG[k]) << 16);
        };
        m.set_ds_dword(d::caption_shapes, uint32_t(LABEL_SEG) << 16);
        for (Rid id : {Rid::front_release_picture_slot, Rid::front_free_picture_slot, Rid::game_play_sound}) m.fake(id);
        m.set_ds_word(d::control_selectors, 3);  // boxer 0 the player's
        c.put_labels();
        m.set_ds_word(d::bar_colour_endurance, word_of(LABEL));
        for (uint16_t r = 0; r < 10; r++)
            m.set_ds_word(uint16_t(d::record_labels + 2 * r), c.texts.put(RECORD_LABELS[r]));
        m.poke_text(Cga::dgroup, d::record_title, "REC");
        put_buttons(m, d::selection_screen, BUTTON_SEG);
    }
};

// The career's boxer selection screen (mode 0), the focus on the next
// button: the screen composes its backdrop, shows entry 1's panel and
// record window and its boxer in the left preview box; Tab takes the
// focused button and entry 2 is shown; Esc leaves with no boxer taken.
TEST(CgaCareerScreens, TheSelectionScreenWhole) {
    struct Case {
        const char* png;
        std::vector<Keys::Group> keys;
        uint16_t shown;
    };
    const Case cases[] = {
        {"career_selection_screen", {{{0x01}, 0}}, 1},
        {"career_selection_next", {{{0x0F}, 2}, {{0x8F}, 4}, {{0x01}, 0}}, 2},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.png);
        Selection s;
        M& m = s.m;
        s.c.type(run.keys);
        const CallResult r = m.call(Rid::career_select_boxers_screen, {uint16_t(0)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0) << "left with Esc";
        EXPECT_EQ(m.ds_word(d::career_selection), run.shown);
        EXPECT_EQ(m.ds_dword(d::career_buffer), 0u) << "the file released unwritten";
        for (uint16_t j = 0; j < 50; j++)
            EXPECT_EQ(m.ds_word(uint16_t(d::opponent_flags + 2 * j)), marked(run.shown, j) ? 1u : 0u) << j;

        // The reference: the composed back buffer (new, its bytes 0) revealed...
        Image want = snapshot(m, SCREEN);
        fill(want, 0, 0, 320, 200, 0);
        lay(want, SEL_6B);
        lay_bytes(want, SEL_6A, backdrop_byte, true);
        for (int k : {0, 2, 3}) lay(want, SEL_12[k]);
        lay(want, SEL_3B);
        lay(want, SEL_12[1]);
        for (const Picture& b : BUTTON) lay_bytes(want, b, button_byte);
        // ...then the control label, the boxer's panel, the record window
        // and the label picture drawn on the screen.
        outlined(want, PLAYER_LABEL, PLAYER_X[0], 121, INK);
        panel(want, 0, CAREER_BOXERS[run.shown]);
        fill(want, 224, 4, 88, 110, 0);
        text(want, "REC", 224, 4, LABEL);
        const int xs[10] = {57, 22, 33, 30, 22, 28, 69, 69, 52, 37};
        for (int i = 0; i < 10; i++) {
            text(want, RECORD_LABELS[i], 224, 14 + 10 * i, LABEL);
            const uint32_t v = i < 9 ? uint32_t(RECORD_VALUES[i] + run.shown) : EARNINGS;
            text(want, std::to_string(v), 224 + xs[i], 14 + 10 * i, INK);
        }
        lay(want, LABEL_0);
        expect_screen(m, want, PLAYER_BOX, run.png);
    }
}

// ---- The edit boxer screen.

// Its pictures: set 7's two and set 1's first run-length coded, set 6's
// second and its first, mirrored at its place.
constexpr Picture EDIT_7A{40, 100, 0, 0, 0x91}, EDIT_7B{40, 60, 160, 0, 0xA2}, EDIT_1A{80, 10, 0, 130, 0xB3};
constexpr Picture EDIT_6A{20, 70, 100, 60, 0xC4}, EDIT_6B{40, 60, 160, 140, 0xD5};
// The nine labels: their places in the game's data, their texts, where they stand.
const char* const EDIT_LABEL_TEXTS[9] = {"NAME", "HGT", "WGT", "STR", "SPD", "STA", "MOD", "APA", "APB"};
const auto EDIT_LABELS = editor_screen::with_texts(EDIT_LABEL_TEXTS);

// The edit screen as the manage screen opens it (its preview backdrop made
// and cleared, the back buffer made, the preview layout chosen): the
// pictures and labels composed with the preview area cleared, the new
// boxer's defaults in the panel and the boxer drawn in the preview box;
// Esc leaves it with no boxer made. Its widgets are spacers of the test's
// own, which draw nothing.
TEST(CgaCareerScreens, TheEditScreenWhole) {
    Career c;
    M& m = c.m;
    const Far backdrop = editor_screen::open_as_manage_screen(m, Rid::surf_create_buffer_cga, 15);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(m.call(Rid::surf_select_context, {backdrop}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_clear_clip_window_cga, {uint16_t(0)}).returned);

    // Twelve spacers with their data blocks.
    constexpr uint16_t TABLE = 0x3C00, DATA = 0x3CC0;  // the test's own places
    m.set_ds_word(d::editor_screen, TABLE), m.set_ds_word(d::editor_screen + 2, 13);
    for (uint16_t i = 4; i < 10; i += 2) m.set_ds_word(uint16_t(d::editor_screen + i), 0);
    m.set_ds_word(uint16_t(d::editor_screen + 10), 0);
    for (uint16_t n = 0; n <= 12; n++) {
        const uint16_t rec = uint16_t(TABLE + 14 * n);
        m.poke(Cga::dgroup, rec, {4, 0});
        m.set_ds_word(uint16_t(rec + 2), uint16_t(DATA + 16 * n));
        for (uint16_t i = 4; i < 14; i++) m.poke(Cga::dgroup, uint16_t(rec + i), {0});
        for (uint16_t i = 0; i < 16; i++) m.poke(Cga::dgroup, uint16_t(DATA + 16 * n + i), {0});
    }
    for (const editor_screen::Label& l : EDIT_LABELS) m.poke_text(Cga::dgroup, uint16_t(d::editor_labels + l.at), l.text);
    // The pictures' loads put them in place.
    constexpr uint16_t SEG_7A = PICTURES, SEG_7B = PICTURES + 0x1A0, SEG_1A = PICTURES + 0x280,
                       SEG_6A = PICTURES + 0x340, SEG_6B = PICTURES + 0x3E0;
    put_rle(m, SEG_7A, 0, EDIT_7A);
    put_rle(m, SEG_7B, 0, EDIT_7B);
    put_rle(m, SEG_1A, 0, EDIT_1A);
    put_raw(m, SEG_6A, 0, EDIT_6A);
    put_raw(m, SEG_6B, 0, EDIT_6B);
    m.fake(Rid::front_load_picture).action = [&m] {
        const uint16_t set = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        if (set == 1) m.set_ds_dword(d::editor_picture_1, uint32_t(SEG_1A) << 16);
        if (set == 7) {
            m.set_ds_dword(d::editor_picture_7a, uint32_t(SEG_7A) << 16);
            m.set_ds_dword(d::editor_picture_7b, uint32_t(SEG_7B) << 16);
        }
        if (set == 6) {
            m.set_ds_dword(d::picture_6a, uint32_t(SEG_6A) << 16);
            m.set_ds_dword(d::picture_6b, uint32_t(SEG_6B) << 16);
        }
    };
    for (Rid id : {Rid::front_release_picture_slot, Rid::front_free_picture_slot, Rid::game_play_sound}) m.fake(id);
    c.type({{{0x01}, 0}});

    const CallResult r = m.call(Rid::career_edit_boxer_screen);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0) << "left with Esc";

    Image want = snapshot(m, SCREEN);
    fill(want, 0, 0, 320, 200, 0);
    for (const Picture& p : {EDIT_7A, EDIT_7B, EDIT_1A, EDIT_6B}) lay(want, p);
    lay(want, EDIT_6A, EDIT_6A.x, EDIT_6A.y, true);
    fill(want, 7, 6, 90, 124, 0);
    for (const editor_screen::Label& l : EDIT_LABELS) text(want, l.text, l.x, l.y, BAR);
    panel(want, 0, Boxer{"", 72, 90, 51, {60, 60, 60, 60}, 0});
    expect_screen(m, want, PLAYER_BOX, "career_edit_screen");
}

// ---- The records screen.

// The records table: four careers, an empty entry that ends the list and
// one after it that is never shown.
struct Record {
    const char* name;
    uint8_t weight_byte;
    uint16_t bouts, wins, losses;
    int32_t earnings;
};
const Record RECORDS[6] = {{"ALPHA", 40, 12, 10, 2, 987654}, {"BRAVO", 120, 9, 5, 4, -1234},
                           {"CHARLIE", 80, 30, 17, 13, 0},   {"DELTA", 240, 1, 0, 1, 7},
                           {"ECHO", 60, 0, 0, 0, 0},         {"FOXTROT", 60, 5, 5, 0, 55}};
constexpr Picture RECORDS_PICTURE{80, 200, 0, 0, 0x5A};

// The hall of records after a career bout, row 1 highlighted, no notice:
// the rows in their colours over the screen's picture, the two buttons of
// its widget screen; Esc leaves it.
TEST(CgaCareerScreens, TheRecordsScreenWhole) {
    Career c;
    M& m = c.m;
    const CallResult block = m.call(Rid::mem_alloc, {c.texts.put("RECORDS"), uint16_t(2080 / 16 + 1)});
    ASSERT_TRUE(block.returned);
    const uint16_t table = block.regs.DX;
    for (uint16_t i = 0; i < 2080; i++) m.poke(table, i, {0});
    for (uint16_t e = 0; e < 6; e++) {
        const Record& r = RECORDS[e];
        const uint16_t at = uint16_t(ENTRY_BYTES * e);
        m.poke_text(table, at, r.name);
        m.poke(table, uint16_t(at + 26), {r.weight_byte});
        for (auto [field, v] : {std::pair<uint16_t, uint16_t>{136, r.bouts}, {138, r.wins}, {140, r.losses},
                                {144, uint16_t(r.earnings)}, {146, uint16_t(uint32_t(r.earnings) >> 16)}})
            m.poke_word(table, uint16_t(at + field), v);
    }
    // The file's load: the disk prompt passes, the loader hands over the block.
    m.fake(Rid::front_load_file_or_prompt);
    m.fake(Rid::res_load_raw2).action = [table] { cpu_regs.DX = table, cpu_regs.AX = 0; };
    put_rle(m, PICTURES, 0, RECORDS_PICTURE);
    m.fake(Rid::front_load_picture).action = [&m] { m.set_ds_dword(d::records_picture, uint32_t(PICTURES) << 16); };
    for (Rid id : {Rid::front_release_picture_slot, Rid::game_load_song, Rid::game_play_sound}) m.fake(id);
    m.set_ds_word(d::records_colour, word_of(INK));
    m.set_ds_word(d::records_highlight_colour, word_of(HIGHLIGHT));
    m.poke_text(Cga::dgroup, d::record_separator, "-");
    m.set_ds_word(d::career_over, 0), m.set_ds_word(d::career_late, 0);
    put_buttons(m, d::records_screen, BUTTON_SEG);
    c.type({{{0x01}, 0}});

    ASSERT_TRUE(m.call(Rid::career_records_screen, {uint16_t(1)}).returned);

    Image want = snapshot(m, SCREEN);
    lay(want, RECORDS_PICTURE);
    for (int i = 0; i < 4; i++) {
        const Record& r = RECORDS[i];
        const int y = 36 + 11 * i, colour = i == 1 ? HIGHLIGHT : INK;
        outlined(want, r.name, 47, y, colour);
        const std::string score = std::to_string(r.wins) + "-" + std::to_string(r.losses);
        outlined(want, score, 195 - text_width(score), y, colour);
        const std::string amount = std::to_string(r.earnings);
        outlined(want, amount, 244 - text_width(amount), y, colour);
        outlined(want, CLASSES[weight_class(r.weight_byte)], 254, y, colour);
    }
    for (const Picture& b : BUTTON) lay_bytes(want, b, button_byte);
    expect_picture(m, want, "the records screen", "career_records_screen");
}

}  // namespace JABWELL_TEST_ID
