// XOR rectangles (see gfx_xor.h). Included only by the module file that
// instantiates them.
#pragma once

#include "game/common/gfx_cells.h"
#include "game/vga/gfx_xor.h"
#include "game/vga/gfx_rect_clip.h"

namespace gfx_xor_detail {

constexpr int X = 0, Y = 1, W = 2, H = 3, VALUE = 4;

inline void leave_rect(const Routine& R, Ip at) {
    R.block(4, at);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// XOR of CX words from ES:DI upward, the loop at `at`; the LOOP's back
// edge polls.
inline void xor_words(const Routine& R, Ip at) {
    for (;;) {
        R.block(4, at);
        uint16_t w = R.word_at(cpu_regs.ES, cpu_regs.DI);
        R.set_word_at(cpu_regs.ES, cpu_regs.DI, uint16_t(w ^ cpu_regs.AX));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(at);
    }
}
inline void xor_byte(const Routine& R) {
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) ^ lo(cpu_regs.AX)));
}

// The body from its direction flag on (2AFC:7362), on the argument words.
template <class P>
void xor_body(Here<P>& R) {
    cpu_regs.DF = 0;
    // A width or height of 0 or less: the JLE back to the return at 7359,
    // above the tests, polls.
    if (int16_t(R.arg(W)) <= 0) {
        R.poll(Ip{0x7359});
        return leave_rect(R, Ip{0x7359});
    }
    R.block(2, Ip{0x7369});
    if (int16_t(R.arg(H)) <= 0) {
        R.poll(Ip{0x7359});
        return leave_rect(R, Ip{0x7359});
    }
    R.block(16, Ip{0x736F});
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DI = gfx_row<P>(R, R.arg(Y));
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.arg(X));
    // The step is the stride less the width: the stride is loaded first.
    // Then the width's argument word is halved in place (SAR WORD [BP+10],1,
    // its shifted-out bit telling an odd width): each line loads its word
    // count from there, MOV CX,[BP+10] filling 73A3's and 73BB's three bytes.
    cpu_regs.DX = gfx_cell<P>(R, draw_ctx::row_stride);
    cpu_regs.DX = uint16_t(cpu_regs.DX - R.arg(W));
    const uint16_t width = R.arg(W);
    const uint16_t words = uint16_t(int16_t(width) >> 1);
    R.set_arg(W, words);
    cpu_regs.AX = gfx_double(R.arg(VALUE));
    cpu_regs.SI = R.arg(H);
    if (!(width & 1)) {
        R.block(1, Ip{0x73A1});
        for (;;) {
            R.block(1, Ip{0x73A3});
            cpu_regs.CX = R.arg(W);
            xor_words(R, Ip{0x73A6});
            R.block(3, Ip{0x73AD});
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.DX);
            cpu_regs.SI = uint16_t(cpu_regs.SI - 1);
            if (cpu_regs.SI == 0) break;
            R.poll(Ip{0x73A3});
        }
        return leave_rect(R, Ip{0x73B2});
    }
    R.block(1, Ip{0x73B6});
    if (words != 0) {
        R.block(1, Ip{0x73B8});
        R.block(1, Ip{0x73BA});
        cpu_regs.DX = uint16_t(cpu_regs.DX + 1);
        for (;;) {
            R.block(1, Ip{0x73BB});
            cpu_regs.CX = R.arg(W);
            xor_words(R, Ip{0x73BE});
            R.block(4, Ip{0x73C5});
            xor_byte(R);
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.DX);
            cpu_regs.SI = uint16_t(cpu_regs.SI - 1);
            if (cpu_regs.SI == 0) break;
            R.poll(Ip{0x73BB});
        }
        R.block(1, Ip{0x73CD});
    } else {
        R.block(1, Ip{0x73CF});
        cpu_regs.DX = uint16_t(cpu_regs.DX + 1);
        for (;;) {
            R.block(4, Ip{0x73D0});
            xor_byte(R);
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.DX);
            cpu_regs.SI = uint16_t(cpu_regs.SI - 1);
            if (cpu_regs.SI == 0) break;
            R.poll(Ip{0x73D0});
        }
        R.block(1, Ip{0x73D8});
    }
    R.poll(Ip{0x73B2});
    leave_rect(R, Ip{0x73B2});
}

}  // namespace gfx_xor_detail

template <class P>
void gfx_xor_rect() {  // 2AFC:735D
    Here<P> R{P::Rid::gfx_xor_rect};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(7, Ip{0x735D});
    gfx_xor_detail::xor_body(R);
}

template <class P>
void gfx_xor_rect_clipped() {  // 2AFC:7302
    using namespace gfx_xor_detail;
    Here<P> R{P::Rid::gfx_xor_rect_clipped};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // The rectangle is cut to the clip window in its own argument words.
    if (!gfx_rect_clip::clip<P>(R, 0x7302, gfx_rect_clip::LeftCut::WidthFirst))
        return leave_rect(R, Ip{0x7359});
    R.block(3, Ip{0x7362});
    xor_body(R);
}
