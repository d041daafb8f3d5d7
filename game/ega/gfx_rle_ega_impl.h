// The EGA program's run-length bitmap (see gfx_rle_ega.h).
#pragma once

#include "game/common/draw_context.h"
#include "game/ega/gfx_rle_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_rle_ega_detail {

using namespace ega_planar;

// The frame every entry builds (and the clipped bitmap's, which resumes).
constexpr uint16_t LOCALS = 0x18;
constexpr int COLUMN = -2, Y = -4, WIDTH = -6, HEIGHT = -8, STREAM = -0x0A, SKIP = -0x0C, START = -0x0E,
              PASSES = -0x10, PASS_BYTE = -0x12, PLANES_LEFT = -0x18;
// The header's words.
constexpr uint16_t H_WIDTH = 0, H_HEIGHT = 2, H_HOT_X = 4, H_HOT_Y = 6, H_X = 8, H_Y = 10, H_PASSES = 12, H_DATA = 16;
constexpr uint16_t BOX_REQUEST = 0xF0F0;

template <class P>
void open(Here<P>& R) {
    R.enter(LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(4);
    cpu_regs.DS = R.arg(1);
    cpu_regs.SI = R.arg(0);
}
template <class P>
void close(Here<P>& R) {
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// One pass's codes from DS:SI into `seg` from DI: runs, literal strings,
// the row counter where the skip is not 0. On the screen each byte is read
// (the latches) before it is written.
template <class P>
void decode(Here<P>& R, uint16_t seg, bool screen, uint16_t& counter) {
    const uint16_t skip = R.local(SKIP), width = R.local(WIDTH);
    auto put = [&](uint8_t v) {
        if (screen) {
            latch_write(cpu_regs.DI, v);
        } else {
            R.set_byte_at(seg, cpu_regs.DI, v);
        }
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        if (skip != 0) {
            counter = uint16_t(counter - 1);
            if (s16(counter) <= 0) {
                counter = width;
                cpu_regs.DI = uint16_t(cpu_regs.DI + skip);
            }
        }
    };
    for (;;) {
        R.block(3);
        const uint8_t c = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (c == 0) return;
        if (c < 0x80) {
            const uint8_t v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            for (int k = 0; k < c; k++) {
                R.block(3);
                put(v);
            }
        } else {
            for (int k = 0; k < 256 - c; k++) {
                R.block(4);
                put(R.byte_at(cpu_regs.DS, cpu_regs.SI));
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            }
        }
        R.poll();
    }
}

// The body from the resume point on: the start offset, then the passes.
template <class P>
void from_resume(Here<P>& R) {
    R.block(6);
    R.set_local(START, uint16_t(row(R, R.local(Y)) + R.local(COLUMN)));
    const uint16_t width = R.local(WIDTH);
    uint16_t counter = width;
    if (on_screen(R)) {
        cpu_regs.SI = R.local(STREAM);
        cpu_regs.ES = SCREEN;
        cpu_regs.BX = R.local(PASS_BYTE);
        for (;;) {
            R.block(5);
            const uint8_t m = uint8_t(R.byte_at(cpu_regs.DS, cpu_regs.BX) & 0x0F);
            if (m == 0) break;
            reg(R, SEQ, SEQ_MAP_MASK, m);
            cpu_regs.DI = R.local(START);
            counter = width;
            decode(R, SCREEN, true, counter);
            cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
            R.set_local(PASSES, uint16_t(R.local(PASSES) - 1));
            if (s16(R.local(PASSES)) <= 0) break;
            R.poll();
        }
        return close(R);
    }
    cpu_regs.SI = R.local(STREAM);
    for (;;) {
        R.block(5);
        R.set_local(STREAM, cpu_regs.SI);
        R.set_local_byte(PLANES_LEFT, R.byte_at(cpu_regs.DS, R.local(PASS_BYTE)));
        for (;;) {
            R.block(8);
            const uint8_t m = uint8_t(R.local_byte(PLANES_LEFT) & 0x0F);
            if (m == 0) break;
            cpu_regs.SI = R.local(STREAM);
            R.set_local_byte(PLANES_LEFT,
                             uint8_t(R.local_byte(PLANES_LEFT) & R.byte_at(R.cs, uint16_t(P::cs::gfx_rle_planes_left + m))));
            cpu_regs.ES = ctx(R, uint16_t(draw_ctx::target_segment + R.byte_at(R.cs, uint16_t(P::cs::gfx_rle_plane_word + m))));
            cpu_regs.DI = R.local(START);
            decode(R, cpu_regs.ES, false, counter);
            R.poll();
        }
        R.block(4);
        R.set_local(PASS_BYTE, uint16_t(R.local(PASS_BYTE) + 1));
        R.set_local(PASSES, uint16_t(R.local(PASSES) - 1));
        if (s16(R.local(PASSES)) <= 0) break;
        R.poll();
    }
    close(R);
}

// The body from its start: the box fill, the frame, then the resume point.
template <class P>
void body(Here<P>& R) {
    R.block(4);
    cpu_regs.DF = 0;
    const uint16_t bitmap = cpu_regs.SI;
    const uint16_t request = uint16_t(R.word_at(cpu_regs.DS, uint16_t(bitmap + H_PASSES)) & BOX_REQUEST);
    if (request != 0) {
        R.block(12);
        const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_WIDTH));
        const uint16_t h = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_HEIGHT));
        cpu_regs.DS = cpu_regs.SS;
        R.call_far(P::Rid::gfx_fill_rect_ega, R.local(COLUMN), R.local(Y), uint16_t(w << 3), h, uint16_t(request >> 12));
        R.block(3);
        cpu_regs.DS = R.arg(1);
        cpu_regs.SI = R.arg(0);
    }
    R.block(14);
    const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_WIDTH));
    R.set_local(HEIGHT, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_HEIGHT)));
    R.set_local(STREAM, uint16_t(cpu_regs.SI + H_DATA));
    R.set_local(PASS_BYTE, uint16_t(cpu_regs.SI + H_PASSES));
    R.set_local(WIDTH, w);
    R.set_local(PASSES, 4);
    R.set_local(SKIP, uint16_t(ctx(R, draw_ctx::row_stride) - w));
    R.set_local(COLUMN, uint16_t(s16(R.local(COLUMN)) >> 3));
    R.pass(P::Rid::gfx_draw_rle_bitmap_resume_ega);
    from_resume(R);
}

}  // namespace gfx_rle_ega_detail

template <class P>
void gfx_draw_rle_bitmap_hotspot_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_hotspot_ega};
    open(R);
    R.block(6);
    R.set_local(COLUMN, uint16_t(R.arg(2) - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_HOT_X))));
    R.set_local(Y, uint16_t(R.arg(3) - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_HOT_Y))));
    body(R);
}

template <class P>
void gfx_draw_rle_bitmap_at_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_at_ega};
    open(R);
    R.block(4);
    R.set_local(COLUMN, R.arg(2));
    R.set_local(Y, R.arg(3));
    body(R);
}

template <class P>
void gfx_draw_rle_bitmap_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_ega};
    open(R);
    R.block(4);
    R.set_local(COLUMN, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_X)));
    R.set_local(Y, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_Y)));
    body(R);
}

template <class P>
void gfx_draw_rle_bitmap_resume_ega() {
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_resume_ega};
    gfx_rle_ega_detail::from_resume(R);
}
