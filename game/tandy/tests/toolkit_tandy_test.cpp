// The toolkit and the mouse of the Tandy program: each picture widget drawn
// by its state on the mode 9 screen, a button's focus frame, outline and
// stipple, sliders from their minimum to their maximum, a radio group, a
// whole widget screen from an archive, and the mouse through the machine's
// int 33h and 15h: its coordinates halved for a 320-wide screen, and the
// pointer drawn with the Tandy blits over a save-under one byte wider than
// the pointer, which puts the screen back byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dos/bios_services.h"
#include "game/common/geometry/tests/poly_reference.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t X_UNIT = 2;  // pixels a bitmap byte covers
constexpr uint16_t SHAPES = 0x6800, IMAGE = 0x0000, MASK = 0x0100, POOL = 0x5C00, BUFFER_SEG = 0x7400;
constexpr uint16_t SHAPE_BYTES = 3, SHAPE_ROWS = 7;  // 6 pixels by 7 rows
uint8_t image_byte(int i) { return uint8_t((i % 3 == 1 ? 0x0E : 0x00) | (i % 4 == 0 ? 0xA0 : 0x00)); }
uint8_t mask_byte(int i) { return uint8_t((i % 3 == 1 ? 0x00 : 0x0F) | (i % 4 == 0 ? 0x00 : 0xF0)); }

void set_far(M& m, uint16_t at, Far f) {
    m.set_ds_word(at, f.off);
    m.set_ds_word(uint16_t(at + 2), f.seg);
}

// A machine whose int 15h and int 33h are the BIOS layer's own.
struct Driver {
    M m;
    Driver() {
        bios_mouse = {};
        m.on_int(0x15, [] { bios_serve_interrupt(0x15); });
        m.on_int(0x33, [] { bios_serve_interrupt(0x33); });
    }
    uint16_t call(Rid id, std::initializer_list<FixtureArg> args = {}) {
        CallResult r = m.call(id, args);
        EXPECT_TRUE(r.returned);
        return r.regs.AX;
    }
};

TEST(TandyMouse, DriverCoordinatesForA320And640WideScreen) {
    struct Case {
        uint16_t width;
        int x_max, driver_x, read_x;
    };
    // 320 wide: driver x 0..638, every read halved (637 reads as 318);
    // 640 wide: the driver's x as it is.
    for (Case c : {Case{320, 638, 637, 318}, Case{640, 639, 637, 637}}) {
        Driver d;
        EXPECT_EQ(d.call(Rid::mouse_reset, {c.width, uint16_t(200)}), 0xFFFF);
        EXPECT_EQ(d.m.ds_word(ds::mouse_x_shift), c.width == 320 ? 1u : 0u);
        EXPECT_EQ(d.m.ds_word(ds::mouse_in_use), 0xFFFFu);
        EXPECT_EQ((std::vector<int>{bios_mouse.x_min, bios_mouse.x_max, bios_mouse.y_min, bios_mouse.y_max}),
                  (std::vector<int>{0, c.x_max, 0, 199}));
        bios_mouse.x = int16_t(c.driver_x), bios_mouse.y = 77, bios_mouse.buttons = 2;
        EXPECT_EQ(d.call(Rid::mouse_read), 2);
        EXPECT_EQ(d.m.ds_word(ds::mouse_x), uint16_t(c.read_x)) << c.width;
        EXPECT_EQ(d.m.ds_word(ds::mouse_y), 77u);
        d.call(Rid::mouse_set_position, {uint16_t(100), uint16_t(50)});
        EXPECT_EQ(bios_mouse.x, c.width == 320 ? 200 : 100);
        EXPECT_EQ(bios_mouse.y, 50);
    }
}

// The pointer on the mode 9 screen: the save-under made by mouse_init
// through the Tandy surface pool.
struct Pointer {
    Driver d;
    M& m = d.m;
    Pointer() {
        prepare_screen(m);
        m.poke_word(CS, Tandy::cs::surf_pool_top, POOL);
        m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = BUFFER_SEG; };
        for (auto [at, byte] : {std::pair<uint16_t, uint8_t (*)(int)>{IMAGE, image_byte}, {MASK, mask_byte}}) {
            const uint16_t header[8] = {SHAPE_BYTES, SHAPE_ROWS, 0, 0, 0, 0, 0, 0};
            for (uint16_t i = 0; i < 8; i++) m.poke_word(SHAPES, uint16_t(at + 2 * i), header[i]);
            for (int i = 0; i < SHAPE_BYTES * SHAPE_ROWS; i++) m.poke(SHAPES, uint16_t(at + 16 + i), {byte(i)});
        }
        set_far(m, ds::mouse_image, Far{IMAGE, SHAPES});
        set_far(m, ds::mouse_mask, Far{MASK, SHAPES});
        m.set_ds_word(ds::pixel_scale_x, X_UNIT);
        m.set_ds_word(ds::mouse_hide_count, 1);
        d.call(Rid::mouse_init);
    }
};

// (pixel AND mask) OR image, with the shapes' corner at (x, y), cut at the screen.
void model_pointer(Picture& p, int x, int y) {
    for (int j = 0; j < SHAPE_ROWS; j++)
        for (int i = 0; i < 2 * SHAPE_BYTES; i++) {
            const int px = x + i, py = y + j;
            if (px < 0 || px >= 320 || py < 0 || py >= 200) continue;
            const int k = j * SHAPE_BYTES + i / 2;
            const uint8_t mask = i & 1 ? mask_byte(k) & 0x0F : mask_byte(k) >> 4;
            const uint8_t image = i & 1 ? image_byte(k) & 0x0F : image_byte(k) >> 4;
            p.set(px, py, uint8_t((p.get(px, py) & mask) | image));
        }
}

TEST(TandyMouse, TheSaveUnderHoldsOneByteMoreThanThePointerARow) {
    Pointer p;
    EXPECT_EQ(p.m.ds_word(ds::mouse_present), 1u);
    const Far ctx = p.m.ds_far(ds::mouse_save_under);
    const Far bitmap = p.m.far_at(ctx.seg, ctx.off);
    EXPECT_EQ(p.m.word(bitmap.seg, bitmap.off), SHAPE_BYTES + 1);
    EXPECT_EQ(p.m.word(bitmap.seg, uint16_t(bitmap.off + 2)), SHAPE_ROWS);
}

TEST(TandyMouse, HidesAndShowsPutTheScreenBackByteForByte) {
    struct Case {
        const char* name;
        int x, y, saved_x;
    };
    const Case cases[] = {
        {"pointer_even", 100, 60, 100},
        {"pointer_odd", 101, 60, 100},
        {"pointer_right_edge", 317, 20, 316},
        {"pointer_bottom_edge", 40, 196, 40},
    };
    for (const Case& c : cases) {
        Pointer p;
        const Picture ground = snapshot(SCREEN);
        bios_mouse.x = int16_t(2 * c.x), bios_mouse.y = int16_t(c.y);
        p.d.call(Rid::ui_mouse_show);
        EXPECT_EQ(p.m.ds_word(ds::mouse_drawn_x), uint16_t(c.x)) << c.name;
        const Far ctx = p.m.ds_far(ds::mouse_save_under);
        const Far bitmap = p.m.far_at(ctx.seg, ctx.off);
        EXPECT_EQ(p.m.word(bitmap.seg, uint16_t(bitmap.off + 8)), uint16_t(c.saved_x)) << c.name;
        Picture want = ground;
        model_pointer(want, c.x, c.y);
        // The card's visible rows; what lies past row 199 is checked by the restore.
        const Picture got = snapshot(SCREEN);
        long bad = -1;
        for (int y = 0; y < 200 && bad < 0; y++)
            for (int x = 0; x < 320; x++)
                if (got.get(x, y) != want.get(x, y)) {
                    bad = long(y) * 320 + x;
                    break;
                }
        EXPECT_EQ(bad, -1) << c.name;
        EXPECT_EQ(frame_difference(want), -1) << c.name << " (frame)";
        save_png(got, c.name);

        p.d.call(Rid::ui_mouse_hide), p.d.call(Rid::ui_mouse_hide);
        EXPECT_EQ(first_difference(snapshot(SCREEN), ground), -1) << c.name;
        p.d.call(Rid::ui_mouse_show), p.d.call(Rid::ui_mouse_show);
        EXPECT_EQ(int16_t(p.m.ds_word(ds::mouse_hide_count)), 0) << c.name;
        p.d.call(Rid::ui_mouse_hide);
        EXPECT_EQ(first_difference(snapshot(SCREEN), ground), -1) << c.name << " (again)";
    }
}

// ---- Widgets drawn by their state: record 1 of a screen at (40, 30), its
// pictures run-length bitmaps of 12 bytes (24 pixels) by 9 rows.

constexpr uint16_t SCREEN_REC = 0x2F00, TABLE = 0x2000, DATA = 0x3000, PIC_SEG = 0x6000;  // the test's own places
constexpr uint16_t PIC_BYTES = 12, PIC_ROWS = 9;

// Runs of two or more equal bytes as runs, the rest as literals; 00h ends.
std::vector<uint8_t> encode(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 127) run++;
        if (run >= 2) {
            out.push_back(uint8_t(run)), out.push_back(bytes[i]);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < bytes.size() && lit < 128 && !(i + lit + 1 < bytes.size() && bytes[i + lit] == bytes[i + lit + 1])) lit++;
        out.push_back(uint8_t(256 - lit));
        out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(i + lit));
        i += lit;
    }
    out.push_back(0);
    return out;
}
std::vector<uint8_t> picture_bytes(int k) {
    std::vector<uint8_t> v;
    for (int i = 0; i < PIC_BYTES * PIC_ROWS; i++) v.push_back((i / 4) % 3 == 0 ? uint8_t(0x11 * (k + 2)) : uint8_t(i * 23 + k * 71));
    return v;
}

// The four pictures as run-length bitmaps, their far pointers in the data block's slots.
void put_pictures(M& m) {
    for (int k = 0; k < 4; k++) {
        const uint16_t at = uint16_t(0x200 * k);
        const uint16_t header[8] = {PIC_BYTES, PIC_ROWS, 0, 0, 0, 0, 0, 0};
        for (uint16_t i = 0; i < 8; i++) m.poke_word(PIC_SEG, uint16_t(at + 2 * i), header[i]);
        const std::vector<uint8_t> stream = encode(picture_bytes(k));
        for (size_t i = 0; i < stream.size(); i++) m.poke(PIC_SEG, uint16_t(at + 16 + i), {stream[i]});
        set_far(m, uint16_t(DATA + 8 * k + 4), Far{at, PIC_SEG});
    }
}

TEST(TandyToolkit, EachPictureKindDrawsThePictureOfItsState) {
    struct Case {
        uint8_t kind;
        uint16_t at;  // the state byte
        uint8_t state;
        int picture;  // -1: none
    };
    const Case cases[] = {
        {1, 8, 0, 0}, {2, 8, 0, 0}, {7, 8, 0, 0},                    // one picture
        {6, 16, 0, 0}, {6, 16, 1, 1}, {6, 16, 5, 1},                 // radio: any set byte selects
        {8, 16, 1, 1}, {8, 16, 2, -1},                               // past the last state: nothing
        {9, 24, 2, 2}, {9, 24, 3, -1}, {10, 32, 3, 3}, {10, 32, 4, -1},
    };
    for (const Case& c : cases) {
        M m;
        prepare_screen(m);
        m.set_ds_word(SCREEN_REC, TABLE), m.set_ds_word(SCREEN_REC + 2, 2), m.set_ds_word(SCREEN_REC + 4, 1);
        m.set_ds_word(ds::ui_screen, SCREEN_REC);
        m.set_ds_word(ds::ui_blink, 0), m.set_ds_word(ds::mouse_mode, 0);
        m.poke(Tandy::dgroup, uint16_t(TABLE + 14), {c.kind, 0});
        const uint16_t rec[5] = {DATA, 40, 30, 40 + 2 * PIC_BYTES, 30 + PIC_ROWS};
        for (uint16_t i = 0; i < 5; i++) m.set_ds_word(uint16_t(TABLE + 14 + 2 + 2 * i), rec[i]);
        m.poke(Tandy::dgroup, uint16_t(TABLE + 14 + 12), {0, 0});
        for (uint16_t i = 0; i < 34; i++) m.poke(Tandy::dgroup, uint16_t(DATA + i), {0});
        put_pictures(m);
        m.poke(Tandy::dgroup, uint16_t(DATA + c.at), {c.state});
        Picture want = snapshot(SCREEN);
        ASSERT_TRUE(m.call(Rid::ui_draw_widget, {uint16_t(1)}).returned);
        if (c.picture >= 0) {
            const std::vector<uint8_t> bytes = picture_bytes(c.picture);
            for (int j = 0; j < PIC_ROWS; j++)
                for (int i = 0; i < PIC_BYTES; i++) want.bytes[uint16_t(SCREEN.row(30 + j) + 20 + i)] = bytes[size_t(j * PIC_BYTES + i)];
        }
        const std::string name = "kind " + std::to_string(c.kind) + " state " + std::to_string(c.state);
        expect_picture(want, name);
        if (c.kind == 10 && c.state == 3) save_png(snapshot(SCREEN), "widget_state");
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// ---- A widget's frame, outline and stipple by its state, and sliders, on
// the mode 9 screen: a button (record 1) at (40, 30) with the pictures of
// the test above, a slider (record 2) 40 pixels wide at (100, 60), the colour
// words of one nibble each, so that every pixel of a fill has that value.

constexpr uint16_t SLIDER_DATA = 0x3100;
constexpr uint16_t FOCUS = 0xEEEE, STIPPLE = 0x9999, OUTLINE = 0xBBBB, TRACK_INNER = 0x4444, TRACK_OUTER = 0x5555,
                   SLIDER_COLOUR = 0x7777;
constexpr int BUTTON_X = 40, BUTTON_Y = 30, SLIDER_X = 100, SLIDER_Y = 60, SLIDER_W = 40;
// The knob: 2 bytes (4 pixels) by 3 rows, its hot spot at (1, 1).
constexpr uint16_t KNOB_BYTES = 2, KNOB_ROWS = 3, KNOB_HOT = 1;
uint8_t knob_mask_byte(int i) { return i == 0 ? 0xF0 : i == 5 ? 0x0F : 0x00; }
uint8_t knob_image_byte(int i) { return uint8_t(i == 0 ? 0x0C : i == 5 ? 0xC0 : 0xCD); }

struct Widgets {
    M m;
    Widgets() {
        prepare_screen(m);
        m.set_ds_word(SCREEN_REC, TABLE), m.set_ds_word(SCREEN_REC + 2, 3), m.set_ds_word(SCREEN_REC + 4, 1);
        m.set_ds_word(ds::ui_screen, SCREEN_REC);
        m.set_ds_word(ds::ui_blink, 0), m.set_ds_word(ds::mouse_mode, 0);
        m.set_ds_word(ds::pixel_scale_x, X_UNIT);
        m.set_ds_word(ds::ui_focus_colour, FOCUS), m.set_ds_word(ds::ui_stipple_colour, STIPPLE);
        m.set_ds_word(ds::ui_outline_colour, OUTLINE);
        m.set_ds_word(ds::ui_track_inner_colour, TRACK_INNER), m.set_ds_word(ds::ui_track_outer_colour, TRACK_OUTER);
        record(1, 2, DATA, BUTTON_X, BUTTON_Y, BUTTON_X + 2 * PIC_BYTES, BUTTON_Y + PIC_ROWS);
        record(2, 3, SLIDER_DATA, SLIDER_X, SLIDER_Y, SLIDER_X + SLIDER_W, SLIDER_Y + 10);
        for (uint16_t i = 0; i < 34; i++) m.poke(Tandy::dgroup, uint16_t(DATA + i), {0});
        put_pictures(m);
        // The slider from 0 to 10; its data's words up to the colour.
        const uint16_t slider[8] = {SLIDER_W, 0, 10, 0, 10, 0, 0, SLIDER_COLOUR};
        for (uint16_t i = 0; i < 8; i++) m.set_ds_word(uint16_t(SLIDER_DATA + 2 * i), slider[i]);
        for (auto [at, byte] : {std::pair<uint16_t, uint8_t (*)(int)>{IMAGE, knob_image_byte}, {MASK, knob_mask_byte}}) {
            const uint16_t header[8] = {KNOB_BYTES, KNOB_ROWS, KNOB_HOT, KNOB_HOT, 0, 0, 0, 0};
            for (uint16_t i = 0; i < 8; i++) m.poke_word(SHAPES, uint16_t(at + 2 * i), header[i]);
            for (int i = 0; i < KNOB_BYTES * KNOB_ROWS; i++) m.poke(SHAPES, uint16_t(at + 16 + i), {byte(i)});
        }
        set_far(m, ds::knob_image, Far{IMAGE, SHAPES});
        set_far(m, ds::knob_mask, Far{MASK, SHAPES});
        // The slider's strip comes from the Tandy surface pool.
        m.poke_word(CS, Tandy::cs::surf_pool_top, POOL);
        m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = BUFFER_SEG; };
        m.fake(Rid::mem_free);
        // The polygon filler's hooks' segment words, as the program's data holds them.
        m.set_ds_word(uint16_t(ds::poly_draw_hook + 2), CS);
        m.set_ds_word(uint16_t(ds::poly_line_hook + 2), CS);
    }
    void record(uint16_t n, uint8_t kind, uint16_t data, int x, int y, int right, int bottom) {
        const uint16_t rec = uint16_t(TABLE + 14 * n);
        m.poke(Tandy::dgroup, rec, {kind, 0});
        const int words[5] = {data, x, y, right, bottom};
        for (uint16_t i = 0; i < 5; i++) m.set_ds_word(uint16_t(rec + 2 + 2 * i), uint16_t(words[i]));
        m.poke(Tandy::dgroup, uint16_t(rec + 12), {0, 0});
    }
    void disable(uint16_t n) { m.poke(Tandy::dgroup, uint16_t(TABLE + 14 * n + 13), {1}); }
};

// Picture k's bytes from byte column x >> 1, row y.
void model_picture(Picture& p, int k, int x, int y) {
    const std::vector<uint8_t> bytes = picture_bytes(k);
    for (int j = 0; j < PIC_ROWS; j++)
        for (int i = 0; i < PIC_BYTES; i++) p.bytes[uint16_t(p.s.row(y + j) + (x >> 1) + i)] = bytes[size_t(j * PIC_BYTES + i)];
}
// A one-pixel frame, corners inclusive.
void model_frame(Picture& p, int x1, int y1, int x2, int y2, uint16_t colour) {
    const uint8_t v = colour & 0x0F;
    for (int x = x1; x <= x2; x++) p.set(x, y1, v), p.set(x, y2, v);
    for (int y = y1; y <= y2; y++) p.set(x1, y, v), p.set(x2, y, v);
}
// The stipple: pattern 33CCh over the rectangle's rows as the polygon fill
// takes them, a pixel set where the pattern's bit for its byte's offset
// (AND 3) and its parity is set, the row's parity choosing the byte.
void model_stipple(Picture& p, int x1, int y1, int x2, int y2) {
    for (auto [y, lr] : poly_reference::rows({{int16_t(x1), int16_t(y1)}, {int16_t(x2), int16_t(y1)},
                                              {int16_t(x2), int16_t(y2)}, {int16_t(x1), int16_t(y2)}})) {
        const uint8_t bits = uint8_t(y & 1 ? 0x33 : 0xCC);
        for (int x = lr.first; x <= lr.second; x++) {
            const uint16_t a = uint16_t(p.s.row(y) + (x >> 1));
            if (bits >> (7 - 2 * (a & 3) - (x & 1)) & 1) p.set(x, y, STIPPLE & 0x0F);
        }
    }
}
// The slider: its strip of (w AND FFF8h) + 8 pixels by 7 rows in its colour,
// the track and its outline, the knob masked in and painted with its hot
// spot at (k + 3, 3), uncut: a column past the strip's edge lands in the row
// beside it; the strip placed at (x - 2, y).
void model_slider(Picture& p, int x, int y, int w, int k) {
    const int strip_w = (w & 0xFFF8) + 8;
    std::vector<uint8_t> strip(size_t(strip_w) * 7, SLIDER_COLOUR & 0x0F);
    auto frame = [&](int x1, int y1, int x2, int y2, uint16_t colour) {
        for (int i = x1; i <= x2; i++) strip[size_t(y1 * strip_w + i)] = strip[size_t(y2 * strip_w + i)] = colour & 0x0F;
        for (int j = y1; j <= y2; j++) strip[size_t(j * strip_w + x1)] = strip[size_t(j * strip_w + x2)] = colour & 0x0F;
    };
    frame(2, 2, w + 4, 4, TRACK_INNER);
    frame(1, 1, w + 5, 5, TRACK_OUTER);
    for (int j = 0; j < KNOB_ROWS; j++)
        for (int i = 0; i < 2 * KNOB_BYTES; i++) {
            const int at = (3 - KNOB_HOT + j) * strip_w + k + 3 - KNOB_HOT + i;
            if (at < 0 || at >= strip_w * 7) {
                ADD_FAILURE() << "the case's knob leaves the strip at " << at;
                continue;
            }
            const int b = j * KNOB_BYTES + i / 2;
            const uint8_t mask = i & 1 ? knob_mask_byte(b) & 0x0F : knob_mask_byte(b) >> 4;
            const uint8_t image = i & 1 ? knob_image_byte(b) & 0x0F : knob_image_byte(b) >> 4;
            uint8_t& v = strip[size_t(at)];
            v = uint8_t((v & mask) | image);
        }
    for (int j = 0; j < 7; j++)
        for (int i = 0; i < strip_w; i++) p.set(x - 2 + i, y + j, strip[size_t(j * strip_w + i)]);
}

TEST(TandyWidgets, AButtonsFocusFrameOutlineAndStippleByItsState) {
    struct Case {
        const char* name;
        int16_t blink;
        bool disabled, pressed;
    };
    const Case cases[] = {
        {"plain", 0, false, false},
        {"focused", 1, false, false},
        {"focus_hidden", -3, false, false},
        {"disabled", 0, true, false},
        {"focused_disabled", 1, true, false},
        {"pressed", 0, false, true},
    };
    const int right = BUTTON_X + 2 * PIC_BYTES - 1, bottom = BUTTON_Y + PIC_ROWS - 1;
    for (const Case& c : cases) {
        Widgets w;
        w.m.set_ds_word(ds::ui_blink, uint16_t(c.blink));
        if (c.disabled) w.disable(1);
        Picture want = snapshot(SCREEN);
        if (c.pressed) {
            // Pressed with 1: the picture's outline only, the flag down again.
            ASSERT_TRUE(w.m.call(Rid::ui_press_widget, {uint16_t(1), uint16_t(1)}).returned) << c.name;
            EXPECT_EQ(w.m.byte(Tandy::dgroup, uint16_t(DATA + 8)), 0) << c.name;
            model_frame(want, BUTTON_X, BUTTON_Y, right, bottom, OUTLINE);
        } else {
            ASSERT_TRUE(w.m.call(Rid::ui_draw_widget, {uint16_t(1)}).returned) << c.name;
            model_picture(want, 0, BUTTON_X, BUTTON_Y);
            if (c.blink > 0) model_frame(want, BUTTON_X, BUTTON_Y, right, bottom, FOCUS);
            if (c.disabled) model_stipple(want, BUTTON_X, BUTTON_Y, right, bottom);
        }
        expect_picture(want, c.name);
        save_png(snapshot(SCREEN), std::string("widget_button_") + c.name);
    }
}

TEST(TandyWidgets, ASliderAtItsLimitsBetweenAndBelowItsMinimum) {
    struct Case {
        const char* name;
        int16_t value, knob;  // knob: (value - 0) x 39 / 10, truncated toward 0
        int16_t blink;
    };
    const Case cases[] = {
        {"minimum", 0, 0, 0},  {"maximum", 10, 39, 0}, {"between", 5, 19, 0},
        {"below", -2, -7, 0},  {"focused", 3, 11, 1},
    };
    for (const Case& c : cases) {
        Widgets w;
        w.m.set_ds_word(ds::ui_blink, uint16_t(c.blink));
        w.m.set_ds_word(ds::ui_focus_colour, FOCUS);
        w.m.set_ds_word(SCREEN_REC + 4, 2);
        w.m.set_ds_word(uint16_t(SLIDER_DATA + 10), uint16_t(c.value));
        const uint16_t top = w.m.word(CS, Tandy::cs::surf_pool_top);
        Picture want = snapshot(SCREEN);
        ASSERT_TRUE(w.m.call(Rid::ui_draw_widget, {uint16_t(2)}).returned) << c.name;
        EXPECT_EQ(int16_t(w.m.ds_word(uint16_t(SLIDER_DATA + 12))), c.knob) << c.name;
        EXPECT_EQ(w.m.word(CS, Tandy::cs::surf_pool_top), top) << c.name << ": the strip is given back";
        model_slider(want, SLIDER_X, SLIDER_Y, SLIDER_W, c.knob);
        // The frame around the hit box (x - 4, y - 2, right + 6, y + 9): the
        // slider's colour, or the focus colour while the frame blinks on.
        model_frame(want, SLIDER_X - 4, SLIDER_Y - 2, SLIDER_X + SLIDER_W + 5, SLIDER_Y + 8,
                    c.blink > 0 ? FOCUS : SLIDER_COLOUR);
        expect_picture(want, c.name);
        save_png(snapshot(SCREEN), std::string("widget_slider_") + c.name);
    }
}

TEST(TandyWidgets, PressingARadioButtonRedrawsItsGroup) {
    // Records 1 and 2 radio buttons of group 4, record 1 set; pressing 2
    // sets it, clears 1 and draws both by their new states.
    Widgets w;
    w.record(2, 6, SLIDER_DATA, BUTTON_X, BUTTON_Y + 20, BUTTON_X + 2 * PIC_BYTES, BUTTON_Y + 20 + PIC_ROWS);
    w.record(1, 6, DATA, BUTTON_X, BUTTON_Y, BUTTON_X + 2 * PIC_BYTES, BUTTON_Y + PIC_ROWS);
    for (uint16_t i = 0; i < 32; i += 2) w.m.set_ds_word(uint16_t(SLIDER_DATA + i), w.m.ds_word(uint16_t(DATA + i)));
    w.m.poke(Tandy::dgroup, uint16_t(DATA + 16), {1, 4});
    w.m.poke(Tandy::dgroup, uint16_t(SLIDER_DATA + 16), {0, 4});
    Picture want = snapshot(SCREEN);
    ASSERT_TRUE(w.m.call(Rid::ui_press_widget, {uint16_t(2), uint16_t(0)}).returned);
    EXPECT_EQ(w.m.byte(Tandy::dgroup, uint16_t(DATA + 16)), 0);
    EXPECT_EQ(w.m.byte(Tandy::dgroup, uint16_t(SLIDER_DATA + 16)), 1);
    model_picture(want, 0, BUTTON_X, BUTTON_Y);
    model_picture(want, 1, BUTTON_X, BUTTON_Y + 20);
    expect_picture(want, "radio group");
}


// ---- A widget screen from an archive: its pictures copied into the
// toolkit's buffer and bound by name, then drawn by ui_begin_screen: the
// screen's picture, four buttons, the focus frame on 2 and the stipple over
// the disabled 3.

constexpr uint16_t ARCHIVE_SEG = 0x8000, LOADED_SEG = 0x9000;  // the test's own places

struct ArchivePicture {
    std::string name;
    uint16_t bytes, rows;  // a row's bytes: two pixels each
    int16_t x, y;          // the header's position
    std::vector<uint8_t> data;
};
ArchivePicture make_picture(const std::string& name, uint16_t bytes, uint16_t rows, int16_t x, int16_t y, int salt) {
    ArchivePicture p{name, bytes, rows, x, y, {}};
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < bytes; i++)
            p.data.push_back((i / 3 + j / 2) % 4 == 0 ? uint8_t(0x11 * (salt % 5 + 1)) : uint8_t(i * 37 + j * 11 + salt * 29));
    return p;
}
// The archive: size, count, names, offsets from the data's start, entries.
std::vector<uint8_t> archive_of(const std::vector<ArchivePicture>& pics) {
    std::vector<std::vector<uint8_t>> entries;
    for (const ArchivePicture& p : pics) {
        std::vector<uint8_t> e;
        const uint16_t header[8] = {p.bytes, p.rows, 0, 0, uint16_t(p.x), uint16_t(p.y), 0, 0};
        for (uint16_t w : header) e.push_back(uint8_t(w)), e.push_back(uint8_t(w >> 8));
        for (uint8_t b : encode(p.data)) e.push_back(b);
        entries.push_back(e);
    }
    std::vector<uint8_t> a(4, 0);
    a.push_back(uint8_t(pics.size())), a.push_back(0);
    for (const ArchivePicture& p : pics) a.insert(a.end(), p.name.begin(), p.name.end());
    uint32_t offset = 0;
    for (const auto& e : entries) {
        for (int k = 0; k < 4; k++) a.push_back(uint8_t(offset >> (8 * k)));
        offset += uint32_t(e.size());
    }
    for (const auto& e : entries) a.insert(a.end(), e.begin(), e.end());
    return a;
}
void model_archive_picture(Picture& p, const ArchivePicture& pic, int x, int y) {
    for (int j = 0; j < pic.rows; j++)
        for (int i = 0; i < pic.bytes; i++) p.bytes[uint16_t(p.s.row(y + j) + (x >> 1) + i)] = pic.data[size_t(j * pic.bytes + i)];
}

TEST(TandyWidgets, AWidgetScreenFromAnArchiveIsDrawnPixelByPixel) {
    Widgets w;
    M& m = w.m;
    std::vector<ArchivePicture> pics = {make_picture("BACK", 120, 150, 40, 20, 0)};
    for (int k = 1; k <= 4; k++) pics.push_back(make_picture("BTN" + std::to_string(k), 40, 16, 0, 0, k));
    const std::vector<uint8_t> a = archive_of(pics);
    for (size_t i = 0; i < a.size(); i++) m.poke(LOADED_SEG, uint16_t(i), {a[i]});
    // The screen table: one screen of a frame and four buttons, the frame
    // placed by its picture, the buttons sized by theirs.
    constexpr uint16_t SCREENS = 0x2E00;
    m.set_ds_word(ds::ui_screen_count, 1), m.set_ds_word(ds::ui_screen_table, SCREENS);
    m.set_ds_word(SCREENS, SCREEN_REC);
    m.set_ds_word(SCREEN_REC + 2, 5), m.set_ds_word(SCREEN_REC + 4, 0);
    m.set_ds_word(ds::ui_screen, 0);
    w.record(0, 1, DATA, -1, 0, 0, 0);
    for (uint16_t n = 1; n <= 4; n++) w.record(n, 2, uint16_t(DATA + 16 * n), 60, 10 + 30 * n, 0, 0);
    for (uint16_t n = 0; n <= 4; n++) {
        const uint16_t d = uint16_t(DATA + 16 * n);
        m.poke(Tandy::dgroup, d, {uint8_t(pics[n].name[0]), uint8_t(pics[n].name[1]), uint8_t(pics[n].name[2]),
                                  uint8_t(pics[n].name[3]), 0, 0, 0, 0, 0});
    }
    m.set_ds_word(ds::ui_archive, 0), m.set_ds_word(ds::ui_archive + 2, 0);
    m.set_ds_word(ds::mouse_in_use, 0);
    m.poke(Tandy::dgroup, ds::key_table, {0, 0});  // Esc is up
    m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = ARCHIVE_SEG; };
    m.fake(Rid::gfx_enter_picture_module).action = [] { cpu_regs.AX = 0, cpu_regs.DX = LOADED_SEG; };
    m.fake(Rid::ui_fire_pressed).action = [] { cpu_regs.AX = 0; };
    ASSERT_TRUE(m.call(Rid::ui_open_screen).returned);
    EXPECT_EQ(m.ds_far(ds::ui_archive), (Far{0, ARCHIVE_SEG}));
    for (uint16_t i = 0; i < 64; i++) EXPECT_EQ(m.byte(ARCHIVE_SEG, i), m.byte(LOADED_SEG, i)) << i;

    w.disable(3);
    m.set_ds_word(ds::ui_blink, 1);  // the focus frame showing
    for (uint32_t i = 0; i < SCREEN.span(); i++) cpu_write_byte(SCREEN.seg, uint16_t(i), 0);
    Picture want = snapshot(SCREEN);
    ASSERT_TRUE(m.call(Rid::ui_begin_screen, {SCREEN_REC, int16_t(2)}).returned);
    EXPECT_EQ(m.ds_word(ds::ui_screen), SCREEN_REC);
    EXPECT_EQ(m.ds_word(uint16_t(SCREEN_REC + 4)), 2u);
    model_archive_picture(want, pics[0], 40, 20);
    for (uint16_t n = 1; n <= 4; n++) model_archive_picture(want, pics[n], 60, 10 + 30 * n);
    model_frame(want, 60, 70, 139, 85, FOCUS);  // the focus on button 2
    model_stipple(want, 60, 100, 139, 115);
    // The visible rows (the banks' bytes past row 199 are the test's zeros).
    long bad = -1;
    const Picture got = snapshot(SCREEN);
    for (int y = 0; y < 200 && bad < 0; y++)
        for (int x = 0; x < 320; x++)
            if (got.get(x, y) != want.get(x, y)) {
                bad = long(y) * 320 + x;
                break;
            }
    EXPECT_EQ(bad, -1);
    EXPECT_EQ(frame_difference(want), -1);
    save_png(got, "widget_screen");
}

}  // namespace JABWELL_TEST_ID
