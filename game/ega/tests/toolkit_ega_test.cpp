// The widget toolkit and the mouse on the EGA program: a widget screen from a
// synthetic archive drawn on the page, the slider composed in a four-plane
// surface that goes back newest first, and the pointer's save-under, which
// puts all four planes back, checked through the planar card.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dos/bios_services.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/call_log.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/menus/ui_widget.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t X_UNIT = 8;  // pixels a planar bitmap byte covers
constexpr uint16_t DATA = 0x3000, SHAPES = 0x6800;  // the test's own places

void set_far(M& m, uint16_t at, Far f) {
    m.set_ds_word(at, f.off);
    m.set_ds_word(uint16_t(at + 2), f.seg);
}

// The code segment's blit and grab tables as the program holds them.
void put_tables(Bench& b) {
    put_blit_tables(b);
    for (int m = 1; m < 16; m++) {
        int p = 0;
        while (!((m >> p) & 1)) p++;
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_grab_plane_of_mask + m), {uint8_t(p)});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_rle_plane_word + m), {uint8_t(2 * p)});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_rle_planes_left + m), {uint8_t(~(1 << p))});
    }
}

// A planar bitmap of the shapes' form: header, one pass a plane, `byte(i)`
// for every byte of every pass.
void put_shape(M& m, uint16_t at, uint16_t bytes, uint16_t rows, uint8_t (*byte)(int)) {
    const uint16_t header[6] = {bytes, rows, 0, 0, 0, 0};
    for (uint16_t i = 0; i < 6; i++) m.poke_word(SHAPES, uint16_t(at + 2 * i), header[i]);
    m.poke(SHAPES, uint16_t(at + 12), {0x01, 0x02, 0x04, 0x08});
    for (int i = 0; i < 4 * bytes * rows; i++) m.poke(SHAPES, uint16_t(at + 16 + i), {byte(i)});
}

TEST(EgaToolkit, TheSliderStripIsAFourPlaneSurfaceGivenBackNewestFirst) {
    Bench b;
    put_tables(b);
    b.paint_ground(0);
    uint16_t next = 0x6000;
    Fake& alloc = b.m.fake(Rid::mem_alloc);
    alloc.action = [&next] { cpu_regs.AX = 0, cpu_regs.DX = next, next = uint16_t(next + 0x100); };
    Fake& free = b.m.fake(Rid::mem_free);
    Fake& fatal = b.m.fake(Rid::sys_fatal_error);
    CallLog log;
    watch_as(b.m, log, Rid::mod_draw_frame, "mod_draw_frame", "nnnnn");
    // An older surface stays under the slider's for the whole drawing.
    CallResult older = b.m.call(Rid::surf_create_buffer_ega, {uint16_t(16), uint16_t(4), uint16_t(0x0F)});
    ASSERT_TRUE(older.returned);
    const uint16_t top = b.m.word(b.cs, Ega::cs::surf_pool_top);
    b.select_page(0);

    // w 100 from 0 to 10 at 5; the knob a blank 1-byte shape (mask all set,
    // image clear), so that the strip shows its background, colour 11.
    const int16_t words[8] = {100, 0, 10, 0, 10, 5, 0, 11};
    for (uint16_t i = 0; i < 8; i++) b.m.set_ds_word(uint16_t(DATA + 2 * i), uint16_t(words[i]));
    put_shape(b.m, 0x0000, 1, 3, [](int) { return uint8_t(0xFF); });
    put_shape(b.m, 0x0100, 1, 3, [](int) { return uint8_t(0x00); });
    set_far(b.m, Ega::ds::knob_mask, Far{0x0000, SHAPES});
    set_far(b.m, Ega::ds::knob_image, Far{0x0100, SHAPES});
    b.m.set_ds_word(Ega::ds::ui_track_inner_colour, 4), b.m.set_ds_word(Ega::ds::ui_track_outer_colour, 5);
    const int x = 61, y = 93;
    ASSERT_TRUE(b.m.call(Rid::ui_draw_slider_widget, {DATA, int16_t(x), int16_t(y)}).returned);

    EXPECT_EQ(b.m.ds_word(DATA + 12), 49u);  // 5 x 99 / 10, truncated
    // The strip: (100 AND FFF8h) + 8 = 104 pixels by 7 rows, on all four planes.
    ASSERT_EQ(alloc.count(), 2u);
    const uint16_t strip = 0x6100;
    EXPECT_EQ(b.m.word(strip, 0), 13u);
    EXPECT_EQ(b.m.word(strip, 2), 7u);
    for (uint16_t p = 0; p < 4; p++) EXPECT_EQ(b.m.byte(strip, uint16_t(12 + p)) & 0x0F, 1 << p) << "plane " << p;
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mod_draw_frame(2,2,104,4,4)", "mod_draw_frame(1,1,105,5,5)"}));
    // Given back: the newest first, with no stop; the older one still there.
    EXPECT_EQ(fatal.count(), 0u);
    ASSERT_EQ(free.count(), 1u);
    EXPECT_EQ(free.arg(0, 1), strip);
    EXPECT_EQ(b.m.word(b.cs, Ega::cs::surf_pool_top), top);
    EXPECT_EQ(b.ctx(draw_ctx::target_segment), 0xA000) << "the page is current again";

    Picture want;
    for (int py = 0; py < H; py++)
        for (int px = 0; px < W; px++) want.at(px, py) = ground(px, py);
    for (int py = 0; py < 7; py++)
        for (int px = 0; px < 104; px++) want.at(x - 3 + px, y - 3 + py) = 11;
    b.expect_page(0, want, "slider_strip");
}

// The pointer: shapes 2 bytes (16 pixels) by 10 rows, the save-under made by
// mouse_init in four planes, the driver the machine's own.
uint8_t mask_byte(int i) { return uint8_t(i % 3 ? 0x0F : 0xF3); }
uint8_t image_byte(int i) { return uint8_t(i % 5 ? 0x60 : 0x08); }

TEST(EgaToolkit, ThePointerSaveUnderPutsAllFourPlanesBack) {
    for (int x : {96, 101, 310}) {
        Bench b;
        put_tables(b);
        b.paint_ground(0);
        bios_mouse = {};
        b.m.on_int(0x15, [] { bios_serve_interrupt(0x15); });
        b.m.on_int(0x33, [] { bios_serve_interrupt(0x33); });
        b.m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
        put_shape(b.m, 0x0000, 2, 10, image_byte);
        put_shape(b.m, 0x0200, 2, 10, mask_byte);
        set_far(b.m, Ega::ds::mouse_image, Far{0x0000, SHAPES});
        set_far(b.m, Ega::ds::mouse_mask, Far{0x0200, SHAPES});
        b.m.set_ds_word(Ega::ds::pixel_scale_x, X_UNIT);
        b.m.set_ds_word(Ega::ds::mouse_hide_count, 1);
        ASSERT_TRUE(b.m.call(Rid::mouse_init).returned);
        // 2 x 8 + 8 pixels: three bytes a row, in four planes.
        EXPECT_EQ(b.m.word(0x6000, 0), 3u);
        for (uint16_t p = 0; p < 4; p++) EXPECT_EQ(b.m.byte(0x6000, uint16_t(12 + p)) & 0x0F, 1 << p) << "plane " << p;
        b.select_page(0);
        const Picture before = b.ref_picture(0);

        bios_mouse.x = int16_t(2 * x), bios_mouse.y = 120;
        ASSERT_TRUE(b.m.call(Rid::ui_mouse_show).returned);
        const Far ctx = b.m.ds_far(Ega::ds::mouse_save_under);
        const Far bitmap = b.m.far_at(ctx.seg, ctx.off);
        EXPECT_EQ(b.m.word(bitmap.seg, uint16_t(bitmap.off + 8)), uint16_t(x - x % 8)) << x;
        const Picture shown = b.ref_picture(0);
        EXPECT_NE(difference(shown, before), "") << x << ": the pointer shows";
        save_png(b.frame(0), "pointer_" + std::to_string(x));

        for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::ui_mouse_show}) {
            ASSERT_TRUE(b.m.call(id).returned);
        }
        EXPECT_EQ(difference(b.ref_picture(0), shown), "") << x << ": drawn again at the same place";
        ASSERT_TRUE(b.m.call(Rid::ui_mouse_hide).returned);
        EXPECT_EQ(difference(b.ref_picture(0), before), "") << x << ": every plane as it was";
        EXPECT_EQ(difference(b.frame(0), before), "") << x << " (frame builder)";
    }
}

// ---- A widget screen: a frame and four buttons whose run-length pictures
// lie in an archive the toolkit copies in and binds, drawn by
// ui_begin_screen on page 0.

constexpr uint16_t SCREEN_REC = 0x2F00, SCREENS = 0x2E00, TABLE = 0x2000;  // the test's own places
constexpr uint16_t ARCHIVE_SEG = 0x8000, LOADED_SEG = 0x9000;

// Runs of 3 and more equal bytes as runs, the rest as literals; 00h ends.
std::vector<uint8_t> encode(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 127) run++;
        if (run >= 3) {
            out.push_back(uint8_t(run)), out.push_back(bytes[i]);
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        while (i < bytes.size() && n < 128) {
            size_t r = 1;
            while (i + r < bytes.size() && bytes[i + r] == bytes[i] && r < 3) r++;
            if (r >= 3) break;
            i++, n++;
        }
        out.push_back(uint8_t(256 - n));
        out.insert(out.end(), bytes.begin() + long(start), bytes.begin() + long(start + n));
    }
    out.push_back(0);
    return out;
}

// A picture of `bytes` x 8 pixels by `rows`, a colour per pixel, at the
// header position (x, y); stored as one pass a plane.
struct Pic {
    std::string name;
    uint16_t bytes, rows;
    int16_t x, y;
    std::vector<uint8_t> colours;
};
Pic make_pic(const std::string& name, uint16_t bytes, uint16_t rows, int16_t x, int16_t y, int salt) {
    Pic p{name, bytes, rows, x, y, {}};
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < 8 * bytes; i++)
            p.colours.push_back((i / 8 + j / 3) % 3 == 0 ? uint8_t(salt + 1) : uint8_t((i * 5 + j * 3 + salt * 7) & 15));
    return p;
}
std::vector<uint8_t> entry_of(const Pic& p) {
    std::vector<uint8_t> e;
    const uint16_t header[6] = {p.bytes, p.rows, 0, 0, uint16_t(p.x), uint16_t(p.y)};
    for (uint16_t w : header) e.push_back(uint8_t(w)), e.push_back(uint8_t(w >> 8));
    for (uint8_t b : {0x01, 0x02, 0x04, 0x08}) e.push_back(b);
    for (int plane = 0; plane < 4; plane++) {
        std::vector<uint8_t> bits;
        for (int j = 0; j < p.rows; j++)
            for (int i = 0; i < p.bytes; i++) {
                uint8_t v = 0;
                for (int k = 0; k < 8; k++) v = uint8_t(v | ((p.colours[size_t(j * 8 * p.bytes + 8 * i + k)] >> plane) & 1) << (7 - k));
                bits.push_back(v);
            }
        for (uint8_t b : encode(bits)) e.push_back(b);
    }
    return e;
}

TEST(EgaToolkit, AWidgetScreenFromAnArchiveIsDrawnOnThePage) {
    Bench b;
    put_tables(b);
    b.paint_ground(0);
    b.select_page(0);
    std::vector<Pic> pics = {make_pic("BACK", 30, 150, 40, 20, 0)};
    for (int k = 1; k <= 4; k++) pics.push_back(make_pic("BTN" + std::to_string(k), 10, 16, 0, 0, k));
    // The archive: size, count, names, offsets, entries.
    std::vector<uint8_t> a(4, 0);
    a.push_back(uint8_t(pics.size())), a.push_back(0);
    for (const Pic& p : pics) a.insert(a.end(), p.name.begin(), p.name.end());
    std::vector<std::vector<uint8_t>> entries;
    for (const Pic& p : pics) entries.push_back(entry_of(p));
    uint32_t offset = 0;
    for (const auto& e : entries) {
        for (int k = 0; k < 4; k++) a.push_back(uint8_t(offset >> (8 * k)));
        offset += uint32_t(e.size());
    }
    for (const auto& e : entries) a.insert(a.end(), e.begin(), e.end());
    ASSERT_LT(a.size(), 27200u);
    for (size_t i = 0; i < a.size(); i++) b.m.poke(LOADED_SEG, uint16_t(i), {a[i]});

    M& m = b.m;
    m.set_ds_word(Ega::ds::ui_screen_count, 1), m.set_ds_word(Ega::ds::ui_screen_table, SCREENS);
    m.set_ds_word(SCREENS, SCREEN_REC);
    m.set_ds_word(SCREEN_REC, TABLE), m.set_ds_word(SCREEN_REC + 2, 5), m.set_ds_word(SCREEN_REC + 4, 1);
    for (uint16_t n = 0; n <= 4; n++) {
        const uint16_t rec = uint16_t(TABLE + 14 * n), data = uint16_t(DATA + 16 * n);
        m.poke(Ega::dgroup, rec, {uint8_t(n ? 2 : 1), 0});
        const int16_t words[5] = {int16_t(data), int16_t(n ? 56 : -1), int16_t(n ? 10 + 30 * n : 0), 0, 0};
        for (uint16_t i = 0; i < 5; i++) m.set_ds_word(uint16_t(rec + 2 + 2 * i), uint16_t(words[i]));
        m.poke(Ega::dgroup, uint16_t(rec + 12), {0, 0});
        for (uint16_t i = 0; i < 4; i++) m.poke(Ega::dgroup, uint16_t(data + i), {uint8_t(pics[n].name[i])});
        for (uint16_t i = 4; i < 16; i++) m.poke(Ega::dgroup, uint16_t(data + i), {0});
    }
    m.set_ds_word(Ega::ds::pixel_scale_x, X_UNIT);
    m.set_ds_word(Ega::ds::gfx_context_segment, M::far_to(Rid::surf_select_context).seg);  // as the start-up leaves it
    m.set_ds_word(Ega::ds::ui_blink, 0);
    m.set_ds_word(Ega::ds::ui_archive, 0), m.set_ds_word(Ega::ds::ui_archive + 2, 0);
    m.set_ds_word(Ega::ds::mouse_in_use, 0), m.set_ds_word(Ega::ds::mouse_mode, 0);
    m.poke(Ega::dgroup, Ega::ds::key_table, {0, 0});  // Esc is up
    m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = ARCHIVE_SEG; };
    m.fake(Rid::gfx_enter_picture_module).action = [] { cpu_regs.AX = 0, cpu_regs.DX = LOADED_SEG; };
    m.fake(Rid::mem_free);
    m.fake(Rid::ui_fire_pressed).action = [] { cpu_regs.AX = 0; };  // no fire: this case looks at the drawing

    ASSERT_TRUE(m.call(Rid::ui_open_screen).returned);
    // The frame took its place from its picture and its size x 8.
    const int16_t frame[4] = {40, 20, 40 + 240, 170};
    for (uint16_t i = 0; i < 4; i++) EXPECT_EQ(int16_t(m.ds_word(uint16_t(TABLE + 4 + 2 * i))), frame[i]) << i;
    EXPECT_EQ(m.ds_word(uint16_t(TABLE + 14 * 3 + 8)), 56u + 80);
    ASSERT_TRUE(m.call(Rid::ui_begin_screen, {SCREEN_REC, int16_t(0)}).returned);

    Picture want;
    for (int py = 0; py < H; py++)
        for (int px = 0; px < W; px++) want.at(px, py) = ground(px, py);
    auto place = [&](const Pic& p, int x, int y) {
        for (int j = 0; j < p.rows; j++)
            for (int i = 0; i < 8 * p.bytes; i++) want.at(x + i, y + j) = p.colours[size_t(j * 8 * p.bytes + i)];
    };
    place(pics[0], 40, 20);
    for (int n = 1; n <= 4; n++) place(pics[size_t(n)], 56, 10 + 30 * n);
    b.expect_page(0, want, "widget_screen");
}

}  // namespace JABWELL_TEST_ID
