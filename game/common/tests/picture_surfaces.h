// Pictures laid by a program's unclipped drawers on a buffer from its own
// surf_create_buffer on the real memory manager, for the drawers' bound on
// the buffer's rows: a picture in a block of its own, one byte a row, at
// the place its header gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "game/common/tests/pack_arena.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace picture_surfaces {

constexpr uint8_t FILL = 0xA5;
constexpr uint16_t BUFFER_W = 16, BUFFER_H = 4;
// The header words every program's bitmaps share: bytes (or pixels) a row,
// rows, then x and y of its place; the EGA's plane byte at 12.
constexpr uint16_t WIDTH = 0, HEIGHT = 2, POS_X = 8, POS_Y = 10, PLANES = 12, DATA = 16;

template <class P>
struct Scene {
    GameMachine<P> m;
    pack_arena::Arena<P> a{m};
    uint16_t picture = 0;

    // A BUFFER_W x BUFFER_H buffer, current, and a picture of one byte a
    // row, `rows` rows, at (0, y).
    Scene(uint16_t rows, uint16_t y) {
        for (uint32_t i = 0x48000; i < 0x58000; i++) cpu_memory[i] = FILL;
        picture = a.alloc("PIC.ARC", 4);
        auto pb = [&](uint16_t off, uint8_t v) { cpu_memory[RoutineMachine::lin(picture, off)] = v; };
        for (uint16_t i = 0; i < 64; i++) pb(i, 0);
        auto pw = [&](uint16_t off, uint16_t v) { m.poke_word(picture, off, v); };
        pw(WIDTH, 1);  // bytes a row in every program's unclipped drawer
        pw(HEIGHT, rows), pw(POS_X, 0), pw(POS_Y, y);
        if (std::is_same_v<P, Ega>) pb(PLANES, 0x01);
        for (uint16_t k = 0; k < 32; k++) pb(uint16_t(DATA + k), uint8_t(0x11 + k));
        m.poke_text(P::dgroup, P::ds::surf_buffer_name, "SURF");
        const CallResult s = std::is_same_v<P, Ega>
                                 ? m.call(P::Rid::surf_create_buffer, {uint16_t(8 * BUFFER_W), BUFFER_H, uint16_t(0x0F)})
                                 : m.call(P::Rid::surf_create_buffer,
                                          {uint16_t(std::is_same_v<P, Cga> ? 4 * BUFFER_W
                                                    : std::is_same_v<P, Tandy> ? 2 * BUFFER_W
                                                                                : BUFFER_W),
                                           BUFFER_H});
        EXPECT_TRUE(s.returned);
        a.blocks.push_back({m.ds_word(uint16_t(pack_arena::slot(2) + 14)), m.ds_word(uint16_t(pack_arena::slot(2) + 12))});
        // The contexts and row tables live in the code segment's pool.
        a.blocks.push_back({Far{s.regs.AX, s.regs.DX}.seg, 0x1000});
        a.blocks.push_back({P::dgroup, 0x1000});
        EXPECT_TRUE(m.call(P::Rid::surf_select_context, {Far{s.regs.AX, s.regs.DX}}).returned);
    }
    CallResult draw(typename P::Rid id) { return m.call(id, {Far{0, picture}}); }
};

// The unclipped copy and OR at the header's place: rows that end at the
// buffer's last row draw (a height of 0 draws one row), rows past it or a
// place above its first row stop before any write, naming the picture's
// block. A height of 8000h is one row: every program's drawers close the
// row loop by DEC and JG, so the count with its top bit set runs once.
template <class P>
void rows_past_the_buffer_stop() {
    const struct {
        uint16_t rows, y;
        bool stops;
    } cases[] = {
        {BUFFER_H, 0, false}, {2, 2, false}, {0, 3, false}, {1, 3, false},
        {2, 3, true},         {1, 4, true},  {BUFFER_H + 1, 0, true}, {1, 0xFFFF, true}, {0x8000, 0, false},
        {0x8001, 3, false},  // a count the loop takes as one row
    };
    for (typename P::Rid id : {P::Rid::gfx_draw_bitmap_fast, P::Rid::gfx_or_bitmap})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (id == P::Rid::gfx_or_bitmap ? "or" : "copy") << " rows " << c.rows
                                            << " y " << c.y);
            Scene<P> s(c.rows, c.y);
            const CallResult r = s.draw(id);
            EXPECT_EQ(s.a.strays(), "");
            if (!c.stops) {
                EXPECT_TRUE(r.returned);
                EXPECT_FALSE(s.a.stop.hit);
                continue;
            }
            EXPECT_FALSE(r.returned);
            EXPECT_TRUE(s.a.stop.hit);
            EXPECT_EQ(s.a.stop.msg, P::ds::msg_packed_failed);
            EXPECT_EQ(s.a.stop.arg, pack_arena::slot(1));
            const uint16_t buffer = s.m.ds_word(uint16_t(pack_arena::slot(2) + 14));
            for (uint16_t k = 16; k < 16 + BUFFER_W * BUFFER_H; k++) ASSERT_EQ(s.m.byte(buffer, k), FILL) << k;
        }
}

}  // namespace picture_surfaces
