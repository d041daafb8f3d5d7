// The EGA renderer's test bench: a machine with the planar video model on
// its ports and at A000h, the program's mask tables in its data segment,
// the two screen pages built, and beside the model a plain per-pixel card
// of the test's own (four planes of pixels, latches, write modes 0 to 2,
// the functions, the bit and map masks) that sees every port write and
// every A000h access too. Pictures are colours per pixel; a PNG of each
// goes to the build folder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/frame.h"
#include "devices/vga_planar.h"
#include "game/ega/program.h"
#include "game/kit/fixture.h"
#include "machine/links.h"
#include "testing/png.h"

namespace ega_test {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;

constexpr uint16_t W = 320, H = 200, STRIDE = 40;
constexpr uint16_t PAGE_1 = 0x2000;  // where page 1 starts in each plane

// The card of the test: every pixel's colour, bit p in plane p.
struct RefCard {
    std::vector<uint8_t> pix = std::vector<uint8_t>(0x10000 * 8);  // byte offset x 8 + dot (0 leftmost)
    uint8_t latch[8] = {};
    uint8_t seq_index = 0, gc_index = 0, crtc_index = 0;
    uint8_t map_mask = 0x0F;
    uint8_t gc[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    uint8_t crtc_start_high = 0;

    void port(uint16_t p, uint8_t v) {
        switch (p) {
        case 0x3C4: seq_index = v; break;
        case 0x3C5: if (seq_index == 2) map_mask = v; break;
        case 0x3CE: gc_index = v; break;
        case 0x3CF: if (gc_index < 9) gc[gc_index] = v; break;
        case 0x3D4: crtc_index = v; break;
        case 0x3D5: if (crtc_index == 0x0C) crtc_start_high = v; break;
        default: break;
        }
    }
    uint8_t read(uint16_t off) {
        uint8_t byte = 0;
        for (int k = 0; k < 8; k++) {
            latch[k] = pix[size_t(off) * 8 + size_t(k)];
            byte = uint8_t(byte | ((latch[k] >> (gc[4] & 3)) & 1) << (7 - k));
        }
        return byte;
    }
    void write(uint16_t off, uint8_t v) {
        const int mode = gc[5] & 3, function = (gc[3] >> 3) & 3, rotate = gc[3] & 7;
        const uint8_t rotated = uint8_t(rotate ? (v >> rotate | v << (8 - rotate)) : v);
        for (int k = 0; k < 8; k++) {
            uint8_t& px = pix[size_t(off) * 8 + size_t(k)];
            const bool masked_in = mode == 1 || ((gc[8] >> (7 - k)) & 1);
            uint8_t out = px;
            for (int p = 0; p < 4; p++) {
                if (!((map_mask >> p) & 1)) continue;
                const int l = (latch[k] >> p) & 1;
                int bit;
                if (mode == 1) {
                    bit = l;
                } else if (!masked_in) {
                    bit = l;
                } else {
                    int d = mode == 2 ? (v >> p) & 1
                            : ((gc[1] >> p) & 1) ? (gc[0] >> p) & 1 : (rotated >> (7 - k)) & 1;
                    bit = function == 0 ? d : function == 1 ? (d & l) : function == 2 ? (d | l) : (d ^ l);
                }
                out = uint8_t((out & ~(1 << p)) | bit << p);
            }
            px = out;
        }
    }
    uint8_t colour(uint16_t start, int x, int y) const {
        return pix[size_t(uint16_t(start + y * STRIDE + x / 8)) * 8 + size_t(x & 7)];
    }
    void set_colour(uint16_t start, int x, int y, uint8_t c) {
        pix[size_t(uint16_t(start + y * STRIDE + x / 8)) * 8 + size_t(x & 7)] = c;
    }
};

// A page or a surface as colours per pixel.
struct Picture {
    int w = W, h = H;
    std::vector<uint8_t> c = std::vector<uint8_t>(size_t(W) * H);
    uint8_t& at(int x, int y) { return c[size_t(y) * size_t(w) + size_t(x)]; }
    uint8_t at(int x, int y) const { return c[size_t(y) * size_t(w) + size_t(x)]; }
    bool operator==(const Picture&) const = default;
};

// The first differing pixel, "" when none.
inline std::string difference(const Picture& got, const Picture& want) {
    for (int y = 0; y < want.h; y++)
        for (int x = 0; x < want.w; x++)
            if (got.at(x, y) != want.at(x, y))
                return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(got.at(x, y)) +
                       ", wants " + std::to_string(want.at(x, y));
    return "";
}

inline void save_png(const Picture& p, const std::string& name) {
    static const uint32_t EGA[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                     0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    std::vector<uint32_t> px(p.c.size());
    for (size_t i = 0; i < px.size(); i++) px[i] = 0xFF000000u | EGA[p.c[i] & 15];
    png_write(png_output_path(("ega_" + name + ".png").c_str()), px.data(), p.w, p.h);
}

// A ground that tells pixels apart: every colour, changing along both axes.
inline uint8_t ground(int x, int y) { return uint8_t((x * 3 + y * 5 + (x >> 3)) & 15); }

// The ground as a picture.
inline Picture ground_picture() {
    Picture p;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) p.at(x, y) = ground(x, y);
    return p;
}

// A byte with its bits in the other order.
inline uint8_t reversed(uint8_t b) {
    uint8_t r = 0;
    for (int k = 0; k < 8; k++) r = uint8_t(r | ((b >> k) & 1) << (7 - k));
    return r;
}

// The program's data the renderer reads where the game's data has it.
inline void write_tables(M& m) {
    for (int n = 0; n < 8; n++) {
        const uint8_t bit = uint8_t(0x80 >> n), left = uint8_t(0xFF >> n), right = uint8_t(0xFF00 >> (n + 1));
        for (uint16_t t : {Ega::ds::gfx_pixel_bits, Ega::ds::gfx_line_pixel_bits}) m.poke(Ega::dgroup, uint16_t(t + n), {bit});
        for (uint16_t t : {Ega::ds::gfx_left_edge_masks, Ega::ds::and_fill_left_masks, Ega::ds::or_fill_left_masks,
                           Ega::ds::xor_left_masks})
            m.poke(Ega::dgroup, uint16_t(t + n), {left});
        for (uint16_t t : {Ega::ds::gfx_right_edge_masks, Ega::ds::and_fill_right_masks, Ega::ds::or_fill_right_masks,
                           Ega::ds::xor_right_masks})
            m.poke(Ega::dgroup, uint16_t(t + n), {right});
    }
    const uint16_t cs = M::far_to(Rid::gfx_draw_text_ega).seg;
    for (int w = 0; w <= 8; w++) m.poke(cs, uint16_t(Ega::cs::gfx_text_box_masks + w), {uint8_t(0xFF00 >> w)});
}

// The code segment's blit tables (plane of a pass mask, its bit, the planes
// to keep and to write, the area edge masks) and the grab's plane of a mask,
// as the program holds them.
inline void write_blit_tables(M& m, uint16_t cs) {
    for (int mask = 1; mask < 16; mask++) {
        int p = 0;
        while (!((mask >> p) & 1)) p++;
        m.poke(cs, uint16_t(Ega::cs::gfx_blit_plane_index_table_ega + mask), {uint8_t(p)});
        m.poke(cs, uint16_t(Ega::cs::gfx_blit_plane_bit_table_ega + mask), {uint8_t(1 << p)});
        m.poke(cs, uint16_t(Ega::cs::gfx_grab_plane_of_mask + mask), {uint8_t(p)});
    }
    for (int p = 0; p < 4; p++) {
        m.poke(cs, uint16_t(Ega::cs::gfx_blit_plane_keep_table_ega + p), {uint8_t(~(1 << p))});
        m.poke(cs, uint16_t(Ega::cs::gfx_blit_plane_mask_table_ega + p), {uint8_t(1 << p)});
    }
    for (int s = 0; s < 8; s++)
        for (uint16_t t : {Ega::cs::gfx_blit_area_masks_ega, Ega::cs::gfx_blit_screen_area_masks_ega})
            m.poke(cs, uint16_t(t + s), {uint8_t(0xFF00 >> s)});
}

// A text state at seg:0 with a font of 8 x 8 cells, every glyph a full
// block, so that a line of text is a band 8 pixels a character.
inline void write_block_font(M& m, uint16_t seg, uint16_t fg, uint16_t bg) {
    for (uint16_t i = 0; i < 22 + 512; i++) m.poke(seg, i, {0});
    m.poke_word(seg, 0, fg), m.poke_word(seg, 2, bg), m.poke_word(seg, 4, 4);
    m.poke_word(seg, 12, 1), m.poke_word(seg, 14, 8), m.poke_word(seg, 16, 8), m.poke_word(seg, 18, 10);
    for (int c = 32; c < 128; c++) m.poke_word(seg, uint16_t(22 + 2 * c), 0x300);
    for (int r = 0; r < 8; r++) m.poke(seg, uint16_t(0x300 + r), {0xFF});
}

inline RefCard*& card_ref() {
    static RefCard* card = nullptr;
    return card;
}

// The bench: the machine with the card model and the test's card, page
// contexts built by the program's own page set-up, page 0 current.
struct Bench {
    M m;
    std::unique_ptr<RefCard> ref = std::make_unique<RefCard>();
    uint16_t cs = M::far_to(Rid::gfx_draw_text_ega).seg;

    Bench() {
        card_ref() = ref.get();
        m.use_machine_ports();
        vga_mode_reset(0x0D);
        for (uint8_t i = 0; i < 16; i++) vga_attribute_palette_write(i, i);  // colour = DAC index
        cpu_links.vga_port_write = [](uint16_t port, uint8_t v) {
            card_ref()->port(port, v);
            return vga_port_write(port, v);
        };
        cpu_planar_read_hook = read_through;
        cpu_planar_write_hook = write_through;
        write_tables(m);
        m.poke_word(0x40, 0x63, 0x3D4);
        m.poke_word(cs, Ega::cs::surf_pool_top, Ega::cs::surf_pool_start);
        m.set_ds_word(Ega::ds::surf_shown_page, 0);
        EXPECT_TRUE(m.call(Rid::surf_init_screen_pages_ega, {320, 200, 320, 200, 0, 2, 0}).returned);
        m.outs.clear();
    }
    ~Bench() {
        cpu_planar_read_hook = nullptr;
        cpu_planar_write_hook = nullptr;
        cpu_planar_on = 0;
        card_ref() = nullptr;
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // A planar access handed to the model and the test's card alike.
    static uint8_t read_through(uint16_t seg, uint16_t off) {
        const uint8_t got = vga_planar_read(seg, off);
        if (seg == 0xA000) card_ref()->read(off);
        return got;
    }
    static void write_through(uint16_t seg, uint16_t off, uint8_t v) {
        vga_planar_write(seg, off, v);
        if (seg == 0xA000) card_ref()->write(off, v);
    }

    // Registers written the plain way (not through the routines).
    void reg(uint16_t port, uint8_t index, uint8_t value) {
        for (auto [p, v] : {std::pair<uint16_t, uint8_t>{port, index}, {uint16_t(port + 1), value}}) {
            vga_port_write(p, v);
            ref->port(p, v);
        }
    }
    // Paints a picture into a page: each plane's bytes through write mode 0.
    void paint(uint16_t start, const Picture& p) {
        reg(0x3CE, 5, 0), reg(0x3CE, 8, 0xFF), reg(0x3CE, 1, 0), reg(0x3CE, 3, 0);
        for (int plane = 0; plane < 4; plane++) {
            reg(0x3C4, 2, uint8_t(1 << plane));
            for (int y = 0; y < p.h; y++)
                for (int col = 0; col < W / 8; col++) {
                    uint8_t b = 0;
                    for (int k = 0; k < 8; k++) b = uint8_t(b | ((p.at(col * 8 + k, y) >> plane) & 1) << (7 - k));
                    const uint16_t off = uint16_t(start + y * STRIDE + col);
                    cpu_write_byte(0xA000, off, b);
                }
        }
        reg(0x3C4, 2, 0x0F);
        m.outs.clear();
    }
    void paint_ground(uint16_t start) { paint(start, ground_picture()); }
    // A page through the machine's frame builder (the display start moved
    // there and back).
    Picture frame(uint16_t start) {
        uint8_t high = ref->crtc_start_high;
        vga_port_write(0x3D4, 0x0C), vga_port_write(0x3D5, uint8_t(start >> 8));
        std::vector<uint8_t> f(FRAME_SIZE);
        vga_planar_frame(f.data());
        vga_port_write(0x3D4, 0x0C), vga_port_write(0x3D5, high);
        Picture p;
        std::memcpy(p.c.data(), f.data(), f.size());
        return p;
    }
    // The page as the test's card has it.
    Picture ref_picture(uint16_t start) const {
        Picture p;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) p.at(x, y) = ref->colour(start, x, y);
        return p;
    }
    // Both views of a page agree and equal `want`; a PNG of the frame.
    void expect_page(uint16_t start, const Picture& want, const std::string& name) {
        const Picture got = frame(start);
        save_png(got, name);
        EXPECT_EQ(difference(got, want), "") << name << " (frame builder)";
        EXPECT_EQ(difference(ref_picture(start), want), "") << name << " (test card)";
    }
    // The register baseline between routines, on the test's card.
    void expect_baseline(const std::string& what, int map_mask = -1) const {
        EXPECT_EQ(ref->gc[5], 0) << what << ": mode";
        EXPECT_EQ(ref->gc[8], 0xFF) << what << ": bit mask";
        EXPECT_EQ(ref->gc[1], 0) << what << ": enable set/reset";
        EXPECT_EQ(ref->gc[3], 0) << what << ": function";
        if (map_mask >= 0) {
            EXPECT_EQ(ref->map_mask & 0x0F, map_mask & 0x0F) << what << ": map mask";
        }
    }
    uint16_t page_context(int n) const { return m.word(cs, uint16_t(Ega::cs::surf_page_contexts + 4 * n)); }
    void select_page(int n) {
        ASSERT_TRUE(m.call(Rid::surf_select_context, {Far{page_context(n), cs}}).returned);
    }
    uint16_t ctx(uint16_t field) const { return m.word(cs, uint16_t(Ega::cs::ctx_current + field)); }
};

// The bitmap drawer's code-segment tables as the program holds them.
inline void put_blit_tables(Bench& b) {
    for (int m = 1; m < 16; m++) {
        int p = 0;
        while (!((m >> p) & 1)) p++;
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_index_table_ega + m), {uint8_t(p)});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_bit_table_ega + m), {uint8_t(1 << p)});
    }
    for (int p = 0; p < 4; p++) {
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_keep_table_ega + p), {uint8_t(~(1 << p))});
        b.m.poke(b.cs, uint16_t(Ega::cs::gfx_blit_plane_mask_table_ega + p), {uint8_t(1 << p)});
    }
    for (int s = 0; s < 8; s++)
        for (uint16_t t : {Ega::cs::gfx_blit_area_masks_ega, Ega::cs::gfx_blit_screen_area_masks_ega})
            b.m.poke(b.cs, uint16_t(t + s), {uint8_t(0xFF00 >> s)});
}

// The mirror's table: each byte with its bits reversed.
inline void put_mirror_table(M& m) {
    for (int v = 0; v < 256; v++) m.poke(Ega::dgroup, uint16_t(Ega::ds::mod_mirror_bits + v), {reversed(uint8_t(v))});
}

// An off-screen surface of the test: its planes at segments of its own
// (0 = absent), its context written current with its row table.
struct Surface {
    uint16_t width, height;
    std::array<uint16_t, 4> planes;
    uint16_t stride() const { return uint16_t(width >> 3); }
    uint16_t row(int y) const { return uint16_t(16 + y * stride()); }
};
constexpr uint16_t SURFACE_CONTEXT = 0x9000;  // in the pool's range

inline void select_surface(Bench& b, const Surface& s) {
    const uint16_t ctx = SURFACE_CONTEXT;
    const uint16_t words[15] = {0,        s.planes[0], s.planes[1],  s.planes[2], s.planes[3],
                                uint16_t(ctx + 30), 0, s.stride(), 0, s.height, s.stride(), 0, s.width, 0, s.width};
    for (int i = 0; i < 15; i++) b.m.poke_word(b.cs, uint16_t(ctx + 2 * i), words[i]);
    for (int y = 0; y < s.height; y++) b.m.poke_word(b.cs, uint16_t(ctx + 30 + 2 * y), s.row(y));
    ASSERT_TRUE(b.m.call(Rid::surf_select_context, {Far{ctx, b.cs}}).returned);
}
// Colours per pixel of a surface from its planes (absent planes read 0).
inline Picture surface_picture(const Bench& b, const Surface& s) {
    Picture p;
    p.w = s.width, p.h = s.height, p.c.assign(size_t(s.width) * s.height, 0);
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            uint8_t c = 0;
            for (int pl = 0; pl < 4; pl++)
                if (s.planes[size_t(pl)])
                    c = uint8_t(c | ((b.m.byte(s.planes[size_t(pl)], uint16_t(s.row(y) + x / 8)) >> (7 - (x & 7))) & 1) << pl);
            p.at(x, y) = c;
        }
    return p;
}
inline void paint_surface(Bench& b, const Surface& s) {
    for (int pl = 0; pl < 4; pl++)
        if (s.planes[size_t(pl)])
            for (uint32_t i = 0; i < 0x1000; i++)  // a pattern of the plane's own outside the rows
                b.m.poke(s.planes[size_t(pl)], uint16_t(i), {uint8_t(i * 29 + pl * 71)});
    for (int pl = 0; pl < 4; pl++)
        if (s.planes[size_t(pl)])
            for (int y = 0; y < s.height; y++)
                for (int col = 0; col < s.stride(); col++) {
                    uint8_t v = 0;
                    for (int k = 0; k < 8; k++) v = uint8_t(v | ((ground(col * 8 + k, y) >> pl) & 1) << (7 - k));
                    b.m.poke(s.planes[size_t(pl)], uint16_t(s.row(y) + col), {v});
                }
}
// The ground as the surface holds it (absent planes read 0).
inline Picture surface_ground(const Surface& s) {
    Picture p;
    p.w = s.width, p.h = s.height, p.c.assign(size_t(s.width) * s.height, 0);
    uint8_t present = 0;
    for (int pl = 0; pl < 4; pl++)
        if (s.planes[size_t(pl)]) present = uint8_t(present | 1 << pl);
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) p.at(x, y) = uint8_t(ground(x, y) & present);
    return p;
}
// Bytes of a plane outside the surface's rows stay as painted.
inline void expect_outside_untouched(const Bench& b, const Surface& s, const std::string& what) {
    for (int pl = 0; pl < 4; pl++) {
        if (!s.planes[size_t(pl)]) continue;
        const uint32_t end = s.row(s.height);
        for (uint32_t i : {0u, 15u, end, end + 1, end + 100})
            EXPECT_EQ(b.m.byte(s.planes[size_t(pl)], uint16_t(i)), uint8_t(i * 29 + pl * 71)) << what << " plane " << pl << " byte " << i;
    }
}

constexpr Surface FOUR{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
constexpr Surface NO_PLANE_2{64, 24, {0x5000, 0x5100, 0, 0x5300}};

}  // namespace ega_test
