// Glyphs drawn on buffers from the program's own surf_create_buffer on the
// real memory manager, for the text renderers' bounds: a font in a block of
// its own, one glyph 'A' of the height asked for, one byte a row.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/pack_room.h"
#include "game/common/tests/pack_arena.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

namespace glyph_surfaces {

constexpr uint16_t TEXT = 0x3000, GLYPH = 534, FILL = 0xA5, INK = 1;

template <class P>
struct Scene {
    GameMachine<P> m;
    pack_arena::Arena<P> a{m};
    uint16_t font = 0;
    std::vector<Far> surfaces;

    // The font and `count` surfaces of w x h, the first one current.
    Scene(const std::vector<uint8_t>& rows, uint16_t w, uint16_t h, int count) {
        for (uint32_t i = 0x48000; i < 0x58000; i++) cpu_memory[i] = FILL;
        font = a.alloc("FONT.P", 40);
        for (uint32_t i = 0; i < 40 * 16; i++) cpu_memory[(uint32_t(font) << 4) + i] = 0;
        auto fw = [&](uint16_t off, uint16_t v) { m.poke_word(font, off, v); };
        fw(0, INK), fw(12, 1), fw(14, uint16_t(rows.size())), fw(16, 8), fw(18, 8), fw(20, 0);
        fw(22 + 2 * 'A', GLYPH);
        for (size_t i = 0; i < rows.size(); i++) cpu_memory[RoutineMachine::lin(font, uint16_t(GLYPH + i))] = rows[i];
        m.set_ds_word(P::ds::text_state_seg, font);
        m.poke_text(P::dgroup, P::ds::surf_buffer_name, "SURF");
        for (int i = 0; i < count; i++) {
            // The EGA's buffers take a mask of their planes: all four.
            const CallResult s = std::is_same_v<P, Ega> ? m.call(P::Rid::surf_create_buffer, {w, h, uint16_t(0x0F)})
                                                        : m.call(P::Rid::surf_create_buffer, {w, h});
            EXPECT_TRUE(s.returned);
            surfaces.push_back(Far{s.regs.AX, s.regs.DX});
            a.blocks.push_back({m.ds_word(uint16_t(pack_arena::slot(2 + i) + 14)),
                                m.ds_word(uint16_t(pack_arena::slot(2 + i) + 12))});
        }
        // The contexts and row tables live in the code segment's pool.
        a.blocks.push_back({surfaces[0].seg, 0x1000});
        a.blocks.push_back({P::dgroup, 0x1000});
        EXPECT_TRUE(m.call(P::Rid::surf_select_context, {surfaces[0]}).returned);
        m.poke_text(P::dgroup, TEXT, "A");
    }
    uint16_t pixels(int i) const { return m.ds_word(uint16_t(pack_arena::slot(2 + i) + 14)); }
    CallResult draw(bool opaque, uint16_t x, uint16_t y) {
        return m.call(opaque ? P::Rid::gfx_draw_text_alt : P::Rid::gfx_draw_text, {TEXT, x, y});
    }
};

// Two 8 x 2 buffers one after the other: a glyph of 64 rows at row 0 of the
// first runs past the first buffer's rows (through a row table of two
// entries into the second buffer's context, or a stride at a time past
// the block's end). It stops before its first write, naming the font's
// block. Transparent and opaque alike.
template <class P>
void tall_glyph_stops() {
    for (bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        Scene<P> s(std::vector<uint8_t>(64, 0xFF), 8, 2, 2);
        const CallResult r = s.draw(opaque, 0, 0);
        EXPECT_FALSE(r.returned);
        EXPECT_TRUE(s.a.stop.hit);
        EXPECT_EQ(s.a.stop.msg, P::ds::msg_packed_failed);
        EXPECT_EQ(s.a.stop.arg, pack_arena::slot(1));
        EXPECT_EQ(s.a.strays(), "");
        for (int i = 0; i < 2; i++)
            for (uint16_t k = 16; k < 32; k++) EXPECT_EQ(s.m.byte(s.pixels(i), k), FILL) << i << " " << k;
    }
}

// A glyph whose last row is the buffer's last row draws whole: `prepare(m)`
// sets the program's colours for INK, `ink(m, seg, x, y)` tells whether a
// pixel of the buffer whose block starts at seg took the ink.
template <class P, class Prepare, class Ink>
void glyph_to_the_last_row_draws(Prepare prepare, Ink ink) {
    const std::vector<uint8_t> rows = {0xA5, 0x3C};
    Scene<P> s(rows, 8, 4, 1);
    prepare(s.m);
    const CallResult r = s.draw(false, 0, 2);
    ASSERT_TRUE(r.returned);
    EXPECT_FALSE(s.a.stop.hit);
    EXPECT_EQ(s.a.strays(), "");
    for (uint16_t y = 0; y < 4; y++)
        for (uint16_t x = 0; x < 8; x++) {
            const bool set = y >= 2 && (rows[y - 2] & (0x80 >> x)) != 0;
            EXPECT_EQ(ink(s.m, s.pixels(0), x, y), set) << x << "," << y;
        }
}

// A buffer of w x 4 (`row_bytes` bytes a row), its row 0 laid by its row
// table so that it ends at the block's last byte, and a one-pixel glyph
// (one row, its first bit set) at that row's last column: the transparent
// drawer leaves the glyph's clear bits, which lie past the block's end,
// alone and draws its pixel; the same glyph a pixel further, its ink past
// the end, and the opaque drawer at the last column, which paints the
// clear bits, stop with nothing written. `ink(m, seg, row, x)`: whether
// pixel x of the row at offset `row` took the ink. `own`: the program's
// own cases beside these (a glyph that draws takes the ink at the last
// column alone).
struct FlushRightCase {
    const char* what;
    bool opaque;
    uint16_t x;
    bool draws;
};
template <class P, class Prepare, class Ink>
void flush_right_glyph(uint16_t w, uint16_t row_bytes, Prepare prepare, Ink ink,
                       const std::vector<FlushRightCase>& own = {}) {
    std::vector<FlushRightCase> cases = {
        {"transparent at the last column", false, uint16_t(w - 1), true},
        {"transparent a pixel past it", false, w, false},
        {"opaque at the last column", true, uint16_t(w - 1), false},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    for (const FlushRightCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scene<P> s({0x80}, w, 4, 1);
        prepare(s.m);
        const uint16_t seg = s.pixels(0);
        const uint16_t end = uint16_t(pack_room::block_holding<P>(uint32_t(seg) << 4).end - (uint32_t(seg) << 4));
        const uint16_t row = uint16_t(end - row_bytes);
        const Far ctx = s.surfaces[0];
        s.m.poke_word(ctx.seg, s.m.word(ctx.seg, uint16_t(ctx.off + draw_ctx::row_table)), row);
        const CallResult r = s.draw(c.opaque, c.x, 0);
        EXPECT_EQ(s.a.strays(), "");
        for (uint16_t k = 16; k < end - 1; k++) EXPECT_EQ(s.m.byte(seg, k), FILL) << k;
        if (c.draws) {
            EXPECT_TRUE(r.returned);
            EXPECT_FALSE(s.a.stop.hit);
            for (uint16_t x = 0; x < w; x++) EXPECT_EQ(ink(s.m, seg, row, x), x == w - 1) << x;
        } else {
            EXPECT_TRUE(s.a.stop.hit);
            EXPECT_EQ(s.a.stop.msg, P::ds::msg_packed_failed);
            EXPECT_EQ(s.a.stop.arg, pack_arena::slot(1));
            EXPECT_EQ(s.m.byte(seg, uint16_t(end - 1)), FILL);
        }
    }
}

// The room check before a glyph is the host's, not the game's: a glyph
// drawn on a buffer of the arena reads no arena word and each glyph byte
// as often as the same glyph drawn where no block is checked (the arena
// emptied); `whole`: the program's drawer gives the check nothing it reads
// through the log, so both draws read the very same words.
template <class P, class Prepare>
void room_check_reads_through_the_peek(Prepare prepare, bool whole) {
    const std::vector<uint8_t> rows = {0xA5, 0x3C};
    for (bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        std::vector<ReadSeen> seen[2];
        uint32_t glyph = 0;  // the glyph's first byte, the same in both scenes
        for (int checked = 0; checked < 2; checked++) {
            Scene<P> s(rows, 8, 4, 1);
            prepare(s.m);
            glyph = RoutineMachine::lin(s.font, GLYPH);
            if (!checked) s.m.set_ds_word(P::ds::mem_arena_end, s.m.ds_word(P::ds::mem_arena_start));
            ReadLog log;
            EXPECT_TRUE(s.draw(opaque, 0, 1).returned);
            seen[checked] = log.all();
            const auto arena = [](const ReadSeen& r) {
                return r.linear == RoutineMachine::lin(P::dgroup, P::ds::mem_arena_start) ||
                       r.linear == RoutineMachine::lin(P::dgroup, P::ds::mem_arena_end);
            };
            EXPECT_EQ(std::count_if(seen[checked].begin(), seen[checked].end(), arena), 0) << checked;
        }
        const auto glyph_bytes = [&](const std::vector<ReadSeen>& v) {
            return std::count_if(v.begin(), v.end(),
                                 [&](const ReadSeen& r) { return r.linear >= glyph && r.linear < glyph + rows.size(); });
        };
        EXPECT_EQ(glyph_bytes(seen[1]), glyph_bytes(seen[0]));
        if (whole) {
            EXPECT_EQ(seen[1].size(), seen[0].size());
            const auto differ = std::mismatch(seen[1].begin(), seen[1].end(), seen[0].begin(), seen[0].end()).first;
            EXPECT_TRUE(differ == seen[1].end()) << "first difference at read " << (differ - seen[1].begin());
        }
    }
}

}  // namespace glyph_surfaces
