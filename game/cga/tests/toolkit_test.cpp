// The widget toolkit and the mouse on the CGA program: the hit boxes of its
// widget kinds, the pointer drawn through the machine's int 33h with the CGA
// blits (the save-under at a multiple of the x unit, put back byte for byte,
// near the right and bottom edges), and a widget screen drawn pixel by pixel
// through the CGA frame builder from an archive file the program loads,
// dithers and packs itself.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/bios_services.h"
#include "game/common/tests/keyboard_fixture.h"
#include "game/cga/tests/cga_screen.h"
#include "game/cga/tests/shape_archive.h"
#include "game/common/tests/block_arena.h"
#include "game/kit/testing/dos_folder.h"
#include "game/common/menus/ui_widget.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t SCREEN_REC = 0x2F00, TABLE = 0x2000, DATA = 0x3000;  // the test's own places
constexpr uint16_t X_UNIT = 4;  // pixels a bitmap byte covers

void set_far(M& m, uint16_t at, Far f) {
    m.set_ds_word(at, f.off);
    m.set_ds_word(uint16_t(at + 2), f.seg);
}

// A record n of the test's screen: kind, data block, x, y, right, bottom.
void put_record(M& m, uint16_t n, uint8_t kind, uint16_t data, int x, int y, int right, int bottom) {
    const uint16_t rec = uint16_t(TABLE + 14 * n);
    m.poke(Cga::dgroup, rec, {kind, 0});
    const int words[5] = {data, x, y, right, bottom};
    for (uint16_t i = 0; i < 5; i++) m.set_ds_word(uint16_t(rec + 2 + 2 * i), uint16_t(words[i]));
    m.poke(Cga::dgroup, uint16_t(rec + 12), {0, 0});
}

void put_screen(M& m, uint16_t count, uint16_t focus) {
    m.set_ds_word(SCREEN_REC, TABLE), m.set_ds_word(SCREEN_REC + 2, count), m.set_ds_word(SCREEN_REC + 4, focus);
    for (uint16_t i = 6; i < 12; i += 2) m.set_ds_word(uint16_t(SCREEN_REC + i), 0);
}

TEST(CgaToolkit, HitBoxesAreStrictInsideTheKindsRectangles) {
    struct Case {
        uint8_t kind;
        int16_t x, y;
        bool hit;
    };
    // A slider at (100, 50) to (160, 55): its box is (96, 48) to (166, 59),
    // so x 97 to 165 and y 49 to 58 answer; a button at (20, 20) to (40, 30);
    // a text field at (200, 100) to (260, 109): its box reaches 5 left and 2 up.
    const Case cases[] = {
        {3, 97, 49, true},    {3, 165, 58, true},   {3, 96, 50, false},  {3, 166, 50, false},
        {3, 120, 48, false},  {3, 120, 59, false},  {3, 130, 56, true},  // below the record, inside the box
        {2, 21, 21, true},    {2, 39, 29, true},    {2, 20, 25, false},  {2, 40, 25, false},
        {2, 30, 20, false},   {2, 30, 30, false},
        {5, 196, 99, true},   {5, 195, 99, false},  {5, 196, 98, false}, {5, 259, 108, true},
        {5, 260, 108, false},
    };
    for (const Case& c : cases) {
        M m;
        put_screen(m, 2, 1);
        m.set_ds_word(Cga::ds::ui_screen, SCREEN_REC);
        if (c.kind == 3) put_record(m, 1, 3, DATA, 100, 50, 160, 55);
        if (c.kind == 2) put_record(m, 1, 2, DATA, 20, 20, 40, 30);
        if (c.kind == 5) put_record(m, 1, 5, DATA, 200, 100, 260, 109);
        m.set_ds_word(Cga::ds::mouse_x, uint16_t(c.x)), m.set_ds_word(Cga::ds::mouse_y, uint16_t(c.y));
        CallResult r = m.call(Rid::ui_hit_test);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.hit ? 1 : 0xFFFF) << int(c.kind) << " at " << c.x << "," << c.y;
    }
}

// The pointer: an image and a mask of 2 bytes (8 pixels) by 6 rows, the
// screen painted, the save-under made by mouse_init through the CGA
// surface pool, the driver the machine's own.
constexpr uint16_t SHAPES = 0x6800, IMAGE = 0x0000, MASK = 0x0100, POOL = 0x6200, BUFFER_SEG = 0x7400;
constexpr uint16_t SHAPE_BYTES = 2, SHAPE_ROWS = 6;
uint8_t image_byte(int i) { return uint8_t(0x40 >> (i % 3 * 2) | (i * 0x11 & 0x0C)); }
uint8_t mask_byte(int i) { return uint8_t(~(0xC0 >> (i % 4 * 2)) & (i & 1 ? 0x3F : 0xFC)); }

struct Pointer {
    M m;
    Pointer() {
        bios_mouse = {};
        m.on_int(0x15, [] { bios_serve_interrupt(0x15); });
        m.on_int(0x33, [] { bios_serve_interrupt(0x33); });
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        m.poke_word(code_seg(), Cga::cs::surf_pool_top, POOL);
        m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = BUFFER_SEG; };
        for (auto [at, byte] : {std::pair<uint16_t, uint8_t (*)(int)>{IMAGE, image_byte}, {MASK, mask_byte}}) {
            const uint16_t header[8] = {SHAPE_BYTES, SHAPE_ROWS, 0, 0, 0, 0, 0, 0};
            for (uint16_t i = 0; i < 8; i++) m.poke_word(SHAPES, uint16_t(at + 2 * i), header[i]);
            for (int i = 0; i < SHAPE_BYTES * SHAPE_ROWS; i++) m.poke(SHAPES, uint16_t(at + 16 + i), {byte(i)});
        }
        set_far(m, Cga::ds::mouse_image, Far{IMAGE, SHAPES});
        set_far(m, Cga::ds::mouse_mask, Far{MASK, SHAPES});
        m.set_ds_word(Cga::ds::pixel_scale_x, X_UNIT);
        m.set_ds_word(Cga::ds::mouse_hide_count, 1);
        EXPECT_TRUE(m.call(Rid::mouse_init).returned);
    }
    void call(Rid id) { EXPECT_TRUE(m.call(id).returned); }
};

// The pointer's pixels over a picture: the mask ANDed, then the image ORed,
// with the shapes' top left corner at (x, y), cut at the screen's edges.
void model_pointer(Image& p, int x, int y) {
    for (int j = 0; j < SHAPE_ROWS; j++)
        for (int i = 0; i < SHAPE_BYTES * 4; i++) {
            if (!p.inside(x + i, y + j)) continue;
            const int k = j * SHAPE_BYTES + i / 4, sh = 6 - 2 * (i & 3);
            const int mask = (mask_byte(k) >> sh) & 3, image = (image_byte(k) >> sh) & 3;
            p.set(x + i, y + j, (p.get(x + i, y + j) & mask) | image);
        }
}

TEST(CgaToolkit, MouseInitMakesTheSaveUnderOneUnitWiderThanThePointer) {
    Pointer p;
    EXPECT_EQ(p.m.ds_word(Cga::ds::mouse_present), 1u);
    EXPECT_EQ(p.m.ds_word(Cga::ds::mouse_x_shift), 1u);
    EXPECT_EQ((std::vector<int>{bios_mouse.x_min, bios_mouse.x_max, bios_mouse.y_min, bios_mouse.y_max}),
              (std::vector<int>{0, 638, 0, 199}));
    const Far ctx = p.m.ds_far(Cga::ds::mouse_save_under);
    EXPECT_EQ(ctx, (Far{POOL, code_seg()}));
    const Far bitmap = p.m.far_at(ctx.seg, ctx.off);
    // 2 bytes x 4 + 4 pixels: three bytes a row, six rows.
    EXPECT_EQ(p.m.word(bitmap.seg, bitmap.off), 3u);
    EXPECT_EQ(p.m.word(bitmap.seg, uint16_t(bitmap.off + 2)), SHAPE_ROWS);
}

TEST(CgaToolkit, ThePointerIsDrawnOverASaveUnderThatPutsTheScreenBack) {
    struct Case {
        const char* name;
        int x, y, saved_x;
    };
    const Case cases[] = {
        {"pointer_odd", 103, 50, 100},      // saved from the unit below
        {"pointer_aligned", 40, 7, 40},
        {"pointer_right_edge", 317, 90, 316},   // the shapes run past x 319
        {"pointer_bottom_edge", 150, 197, 148}, // and past row 199
        {"pointer_corner", 318, 196, 316},
    };
    for (const Case& c : cases) {
        Pointer p;
        const Image ground = snapshot(p.m, SCREEN);
        bios_mouse.x = int16_t(2 * c.x), bios_mouse.y = int16_t(c.y);
        p.call(Rid::ui_mouse_show);  // from the start count 1
        EXPECT_EQ(int16_t(p.m.ds_word(Cga::ds::mouse_hide_count)), 0) << c.name;
        EXPECT_EQ(p.m.ds_word(Cga::ds::mouse_drawn_x), uint16_t(c.x)) << c.name;
        EXPECT_EQ(p.m.ds_word(Cga::ds::mouse_drawn_y), uint16_t(c.y)) << c.name;
        const Far ctx = p.m.ds_far(Cga::ds::mouse_save_under);
        const Far bitmap = p.m.far_at(ctx.seg, ctx.off);
        EXPECT_EQ(p.m.word(bitmap.seg, uint16_t(bitmap.off + 8)), uint16_t(c.saved_x)) << c.name;
        Image want = ground;
        model_pointer(want, c.x, c.y);
        // The visible rows only: rows past 199 lie in the card's unseen bytes.
        const Image got = snapshot(p.m, SCREEN);
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                if (got.get(x, y) != want.get(x, y)) {
                    ADD_FAILURE() << c.name << ": pixel " << x << "," << y;
                    y = 200;
                    break;
                }
        EXPECT_EQ(frame_difference(want), -1) << c.name << " (frame)";
        save_png(got, c.name);

        // Two hides, two shows, then a hide: the screen as it was, byte for byte.
        p.call(Rid::ui_mouse_hide), p.call(Rid::ui_mouse_hide);
        EXPECT_EQ(first_difference(snapshot(p.m, SCREEN), ground), -1) << c.name;
        p.call(Rid::ui_mouse_show), p.call(Rid::ui_mouse_show);
        p.call(Rid::ui_mouse_hide);
        EXPECT_EQ(first_difference(snapshot(p.m, SCREEN), ground), -1) << c.name << " (again)";
    }
}

// ---- A widget screen: its pictures in an archive the toolkit copies in and
// binds, drawn by ui_begin_screen onto the CGA screen.

constexpr uint16_t FOCUS_COLOUR = 0xFFFF, STIPPLE_COLOUR = 0x5555;

struct Picture {
    std::string name;
    uint16_t bytes, rows;  // a row's bytes: four pixels each
    int16_t x, y;          // the header's position
    std::vector<uint8_t> data;
};
Picture make_picture(const std::string& name, uint16_t bytes, uint16_t rows, int16_t x, int16_t y, int salt) {
    Picture p{name, bytes, rows, x, y, {}};
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < bytes; i++)
            p.data.push_back((i / 3 + j / 2) % 4 == 0 ? uint8_t(0x55 * (salt % 3 + 1)) : uint8_t(i * 37 + j * 11 + salt * 29));
    return p;
}

// The widget archive as a 256-colour archive file: each picture a colour
// number a pixel, 0 to 3, and a colour map whose colour c is CGA colour c at
// every place, so that the loader's dithered copy holds the picture's bytes.
std::vector<uint8_t> colour_archive(const std::vector<Picture>& pics) {
    std::vector<uint8_t> map;
    for (int c = 0; c < 256; c++) map.push_back(uint8_t((c & 3) * 0x55));
    std::vector<ArchiveEntry> entries = {{"M256", 16, 16, 0, 0, {0, 0, 0, 0}, map}};
    for (const Picture& p : pics) {
        ArchiveEntry e{p.name.c_str(), uint16_t(4 * p.bytes), p.rows, uint16_t(p.x), uint16_t(p.y), {0, 0, 0, 0}, {}};
        for (uint8_t b : p.data)
            for (int k = 0; k < 4; k++) e.body.push_back(uint8_t((b >> (6 - 2 * k)) & 3));
        entries.push_back(e);
    }
    return archive(entries);
}

// The picture's bytes stored from byte column x >> 2, row y.
void model_picture(Image& p, const Picture& pic, int x, int y) {
    for (int j = 0; j < pic.rows; j++)
        for (int i = 0; i < pic.bytes; i++) p.bytes.at(uint16_t(p.s.row(y + j) + (x >> 2) + i)) = pic.data[size_t(j * pic.bytes + i)];
}
// A one-pixel frame, corners inclusive, in pixel value v.
void model_frame(Image& p, int x1, int y1, int x2, int y2, int v) {
    for (int x = x1; x <= x2; x++) p.set(x, y1, v), p.set(x, y2, v);
    for (int y = y1; y <= y2; y++) p.set(x1, y, v), p.set(x2, y, v);
}
// The disabled dither: pattern 33CCh (its low byte on even rows, each bit two
// pixel bits, its high byte of the widened word on even addresses), drawn in
// the colour word's pixels.
void model_dither(Image& p, int x1, int y1, int x2, int y2, uint16_t colour) {
    for (int y = y1; y <= y2; y++) {
        const uint16_t e = widen((y & 1) ? uint8_t(0x33) : uint8_t(0xCC));
        for (int x = x1; x <= x2; x++) {
            const uint16_t at = uint16_t(p.s.row(y) + (x >> 2));
            const uint8_t t = (at & 1) ? uint8_t(e) : uint8_t(e >> 8);
            if ((t >> (6 - 2 * (x & 3))) & 3) {
                const uint8_t c = (y & 1) ? uint8_t(colour) : uint8_t(colour >> 8);
                p.set(x, y, (c >> (6 - 2 * (x & 3))) & 3);
            }
        }
    }
}

struct WidgetScreen {
    M m;
    DosFolder f;
    std::vector<Picture> pics;
    WidgetScreen() {
        prepare(m, SCREEN, whole(SCREEN));
        for (uint32_t i = 0; i < SCREEN.span(); i++) m.poke(0xB800, uint16_t(i), {0});
        pics = {make_picture("BACK", 60, 150, 40, 20, 0)};
        for (int k = 1; k <= 4; k++) pics.push_back(make_picture("BTN" + std::to_string(k), 20, 16, 0, 0, k));
        // The archive's file, loaded, dithered and packed by the program's
        // own picture loading on the memory manager and the DOS layer.
        f.serve(m);
        block_arena::set_up(m);
        f.put("WIDGETS.RAW", colour_archive(pics));
        m.poke_text(Cga::dgroup, Cga::ds::ui_archive_name, "WIDGETS.RAW");
        m.poke_text(Cga::dgroup, Cga::ds::ui_block_name, "UIBUF");
        m.poke_text(Cga::dgroup, Cga::ds::shape_ext_raw256, ".RAW");
        m.poke_text(Cga::dgroup, Cga::ds::shape_map256_entry_name, "M256");
        // The screen table: one screen of a frame and four buttons.
        constexpr uint16_t SCREENS = 0x2E00;
        m.set_ds_word(Cga::ds::ui_screen_count, 1), m.set_ds_word(Cga::ds::ui_screen_table, SCREENS);
        m.set_ds_word(SCREENS, SCREEN_REC);
        put_screen(m, 5, 0);
        put_record(m, 0, 1, DATA, -1, 0, 0, 0);
        for (uint16_t n = 1; n <= 4; n++) put_record(m, n, 2, uint16_t(DATA + 16 * n), 60, 10 + 30 * n, 0, 0);
        for (uint16_t n = 0; n <= 4; n++) {
            const uint16_t d = uint16_t(DATA + 16 * n);
            m.poke(Cga::dgroup, d, {uint8_t(pics[n].name[0]), uint8_t(pics[n].name[1]), uint8_t(pics[n].name[2]),
                                    uint8_t(pics[n].name[3]), 0, 0, 0, 0, 0});
        }
        m.set_ds_word(Cga::ds::pixel_scale_x, X_UNIT);
        m.set_ds_word(Cga::ds::ui_focus_colour, FOCUS_COLOUR), m.set_ds_word(Cga::ds::ui_stipple_colour, STIPPLE_COLOUR);
        m.set_ds_word(Cga::ds::ui_archive, 0), m.set_ds_word(Cga::ds::ui_archive + 2, 0);
        m.set_ds_word(Cga::ds::mouse_in_use, 0), m.set_ds_word(Cga::ds::mouse_mode, 0);
        m.poke(Cga::dgroup, Cga::ds::key_table, {0, 0});  // Esc is up
        // The polygon filler's hooks' segment words, from the program's data.
        m.set_ds_word(Cga::ds::poly_draw_hook + 2, M::far_to(Rid::gfx_fill_spans).seg);
        m.set_ds_word(Cga::ds::poly_line_hook + 2, M::far_to(Rid::poly_draw_line).seg);
        m.fake(Rid::ui_fire_pressed).action = [] { cpu_regs.AX = 0; };
    }
    // Where the archive's binding put record n: x, y, right, bottom.
    std::array<int, 4> rect(uint16_t n) const {
        std::array<int, 4> r{};
        for (uint16_t i = 0; i < 4; i++) r[i] = int16_t(m.ds_word(uint16_t(TABLE + 14 * n + 4 + 2 * i)));
        return r;
    }
};

TEST(CgaToolkit, AWidgetScreenFromAnArchiveIsDrawnPixelByPixel) {
    WidgetScreen w;
    ASSERT_TRUE(w.m.call(Rid::ui_open_screen).returned);
    // The packed archive copied into the interface buffer, the records fitted.
    const Far buffer = w.m.ds_far(Cga::ds::ui_archive);
    EXPECT_EQ(buffer.off, 0);
    EXPECT_EQ(w.m.word(buffer.seg, 4), 6u);
    EXPECT_EQ(w.m.text(buffer.seg, 6, 24), "M256BACKBTN1BTN2BTN3BTN4");
    EXPECT_EQ(w.rect(0), (std::array<int, 4>{40, 20, 280, 170}));
    EXPECT_EQ(w.rect(3), (std::array<int, 4>{60, 100, 140, 116}));

    w.m.poke(Cga::dgroup, uint16_t(TABLE + 14 * 3 + 13), {1});  // button 3 disabled
    w.m.set_ds_word(Cga::ds::ui_blink, 1);                        // the focus frame showing
    ASSERT_TRUE(w.m.call(Rid::ui_begin_screen, {SCREEN_REC, int16_t(2)}).returned);
    EXPECT_EQ(w.m.ds_word(Cga::ds::ui_screen), SCREEN_REC);
    EXPECT_EQ(w.m.ds_word(uint16_t(SCREEN_REC + 4)), 2u);

    Image want = snapshot(w.m, SCREEN);
    for (uint32_t i = 0; i < SCREEN.span(); i++) want.bytes[i] = 0;
    model_picture(want, w.pics[0], 40, 20);
    for (uint16_t n = 1; n <= 4; n++) model_picture(want, w.pics[n], 60, 10 + 30 * n);
    model_frame(want, 60, 70, 139, 85, 3);  // the focus on button 2
    model_dither(want, 60, 100, 139, 115, STIPPLE_COLOUR);
    expect_picture(w.m, want, "widget screen", "widget_screen");
}

// ---- End to end: key bytes in the machine's key ring taken by the game's
// keyboard handler, or a click through int 33h, choose a widget.

// A screen of four enabled buttons in a column, begun with the focus on 1,
// the keyboard handler installed and the default poll hook; the interface
// utilities of the main module, where not written yet, answer as their
// description gives them: no fire held, and the arrows' directions from the key table.
struct Session {
    WidgetScreen w;
    M& m = w.m;
    Fake& sound = m.fake(Rid::game_play_sound);
    explicit Session(bool mouse) {
        m.budget = 2'000'000'000;
        keyboard_fixture::install_keyboard_and_poll(m);
        m.poke(Cga::dgroup, Cga::ds::control_keys_first, {0, 0, 0, 0x48, 0, 0, 0, 0x50, 0, 0});
        for (uint16_t d = 0; d < 11; d++)
            m.poke(Cga::dgroup, uint16_t(Cga::ds::ui_focus_step_x + d), {0}),
                m.poke(Cga::dgroup, uint16_t(Cga::ds::ui_focus_step_y + d), {0});
        m.poke(Cga::dgroup, Cga::ds::ui_focus_step_y + 1, {0xFF}), m.poke(Cga::dgroup, Cga::ds::ui_focus_step_y + 2, {1});
        m.set_ds_word(Cga::ds::ui_focus_first_repeat, 0), m.set_ds_word(Cga::ds::ui_focus_held, 0);
        if (Cga::fn[size_t(Rid::ui_read_joystick_axis)] == nullptr) {
            m.fake(Rid::ui_read_joystick_axis).action = [this] {
                const auto down = [this](uint8_t code) { return m.byte(Cga::dgroup, uint16_t(Cga::ds::key_table + code)) != 0; };
                cpu_regs.AX = down(0x50) ? 2 : down(0x48) ? 1 : 0;
            };
        }
        if (mouse) {
            bios_mouse = {};
            m.on_int(0x15, [] { bios_serve_interrupt(0x15); });
            m.on_int(0x33, [] { bios_serve_interrupt(0x33); });
            m.poke_word(code_seg(), Cga::cs::surf_pool_top, POOL);
            for (auto [at, byte] : {std::pair<uint16_t, uint8_t (*)(int)>{IMAGE, image_byte}, {MASK, mask_byte}}) {
                const uint16_t header[8] = {SHAPE_BYTES, SHAPE_ROWS, 0, 0, 0, 0, 0, 0};
                for (uint16_t i = 0; i < 8; i++) m.poke_word(SHAPES, uint16_t(at + 2 * i), header[i]);
                for (int i = 0; i < SHAPE_BYTES * SHAPE_ROWS; i++) m.poke(SHAPES, uint16_t(at + 16 + i), {byte(i)});
            }
            set_far(m, Cga::ds::mouse_image, Far{IMAGE, SHAPES});
            set_far(m, Cga::ds::mouse_mask, Far{MASK, SHAPES});
            m.set_ds_word(Cga::ds::mouse_hide_count, 1);
            EXPECT_TRUE(m.call(Rid::mouse_init).returned);
        }
        EXPECT_TRUE(m.call(Rid::ui_open_screen).returned);
        m.set_ds_word(uint16_t(SCREEN_REC + 10), 0xFFFF);  // a pass at every call, however still the clock
        m.set_ds_word(Cga::ds::ui_outline_colour, 0xAAAA);
        EXPECT_TRUE(m.call(Rid::ui_begin_screen, {SCREEN_REC, int16_t(1)}).returned);
        cpu_regs.IF = 1;
    }
    // Passes of the event loop until a choice is taken: the key groups go in
    // one at a time, each once the handler has taken the one before and two
    // passes have run on it; the tick stamp advances a tick a pass.
    uint16_t run(std::vector<std::vector<uint8_t>> groups, int passes = 400) {
        int settle = 0;
        for (int i = 0; i < passes; i++) {
            if (cpu_key_ring_read == cpu_key_ring_write) {
                if (settle > 0) {
                    settle--;
                } else if (!groups.empty()) {
                    for (uint8_t b : groups.front()) cpu_key_queue_push(b);
                    groups.erase(groups.begin());
                    settle = 2;
                }
            }
            m.set_ds_word(Cga::ds::tick_stamp, uint16_t(m.ds_word(Cga::ds::tick_stamp) + 1));
            EXPECT_TRUE(m.call(Rid::ui_event_loop).returned);
            CallResult r = m.call(Rid::ui_take_choice);
            EXPECT_TRUE(r.returned);
            if (r.regs.AX != 0) return r.regs.AX;
        }
        return 0;
    }
};

TEST(CgaToolkit, DownDownTabInTheKeyRingChoosesTheThirdItem) {
    Session r(false);
    // Down pressed and released twice, then Tab.
    EXPECT_EQ(r.run({{0x50}, {0xD0}, {0x50}, {0xD0}, {0x0F}, {0x8F}}), 3);
    EXPECT_EQ(r.m.ds_word(Cga::ds::ui_last_focus), 3u);
    EXPECT_EQ(r.m.ds_word(uint16_t(SCREEN_REC + 4)), 3u);
    EXPECT_EQ(r.sound.count(), 2u);  // a sound for each move of the focus
    // The chosen button shows its pressed look, the outline of its picture,
    // over the picture; no focus frame elsewhere.
    Image want = snapshot(r.m, SCREEN);
    for (uint32_t i = 0; i < SCREEN.span(); i++) want.bytes[i] = 0;
    model_picture(want, r.w.pics[0], 40, 20);
    for (uint16_t n = 1; n <= 4; n++) model_picture(want, r.w.pics[n], 60, 10 + 30 * n);
    model_frame(want, 60, 100, 139, 115, 2);
    expect_picture(r.m, want, "after the keys", "widget_screen_keys");
}

TEST(CgaToolkit, AClickThroughInt33hChoosesTheItemUnderThePointer) {
    Session r(true);
    EXPECT_EQ(r.m.ds_word(Cga::ds::mouse_in_use), 0xFFFFu);
    // The pointer is kept inside the frame: the driver's range in its own x.
    EXPECT_EQ((std::vector<int>{bios_mouse.x_min, bios_mouse.x_max, bios_mouse.y_min, bios_mouse.y_max}),
              (std::vector<int>{82, 558, 21, 169}));
    bios_mouse.x = 2 * 100, bios_mouse.y = 108, bios_mouse.buttons = 1;
    EXPECT_EQ(r.run({}), 3);
    EXPECT_EQ(r.m.ds_word(uint16_t(SCREEN_REC + 4)), 3u);
}

}  // namespace JABWELL_TEST_ID
