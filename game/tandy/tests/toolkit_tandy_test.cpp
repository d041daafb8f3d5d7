// The toolkit and the mouse of the Tandy program: each picture widget drawn
// by its state on the mode 9 screen, and the mouse through the machine's
// int 33h and 15h: its coordinates halved for a 320-wide screen, and the
// pointer drawn with the Tandy blits over a save-under one byte wider than
// the pointer, which puts the screen back byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dos/bios_services.h"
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
        tandy_card(m);
        write_tables(m);
        paint_ground(SCREEN);
        select(m, SCREEN);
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
        tandy_card(m);
        write_tables(m);
        paint_ground(SCREEN);
        select(m, SCREEN);
        m.set_ds_word(SCREEN_REC, TABLE), m.set_ds_word(SCREEN_REC + 2, 2), m.set_ds_word(SCREEN_REC + 4, 1);
        m.set_ds_word(ds::ui_screen, SCREEN_REC);
        m.set_ds_word(ds::ui_blink, 0), m.set_ds_word(ds::mouse_mode, 0);
        m.poke(Tandy::dgroup, uint16_t(TABLE + 14), {c.kind, 0});
        const uint16_t rec[5] = {DATA, 40, 30, 40 + 2 * PIC_BYTES, 30 + PIC_ROWS};
        for (uint16_t i = 0; i < 5; i++) m.set_ds_word(uint16_t(TABLE + 14 + 2 + 2 * i), rec[i]);
        m.poke(Tandy::dgroup, uint16_t(TABLE + 14 + 12), {0, 0});
        for (uint16_t i = 0; i < 34; i++) m.poke(Tandy::dgroup, uint16_t(DATA + i), {0});
        for (int k = 0; k < 4; k++) {
            const uint16_t at = uint16_t(0x200 * k);
            const uint16_t header[8] = {PIC_BYTES, PIC_ROWS, 0, 0, 0, 0, 0, 0};
            for (uint16_t i = 0; i < 8; i++) m.poke_word(PIC_SEG, uint16_t(at + 2 * i), header[i]);
            const std::vector<uint8_t> stream = encode(picture_bytes(k));
            for (size_t i = 0; i < stream.size(); i++) m.poke(PIC_SEG, uint16_t(at + 16 + i), {stream[i]});
            set_far(m, uint16_t(DATA + 8 * k + 4), Far{at, PIC_SEG});
        }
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
