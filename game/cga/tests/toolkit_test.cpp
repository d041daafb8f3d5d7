// The widget toolkit and the mouse on the CGA program: the hit boxes of its
// widget kinds, the pointer drawn through the machine's int 33h with the CGA
// blits (the save-under at a multiple of the x unit, put back byte for byte,
// near the right and bottom edges), and a widget screen drawn pixel by pixel
// through the CGA frame builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos/bios_services.h"
#include "game/cga/tests/cga_screen.h"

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

}  // namespace JABWELL_TEST_ID
