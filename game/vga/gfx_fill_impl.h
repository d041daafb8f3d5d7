// Pixels, clears and rectangle fills (see gfx_fill.h). Included only by the
// module file that instantiates them.
#pragma once

#include "game/common/gfx_cells.h"
#include "game/vga/gfx_fill.h"
#include "game/vga/gfx_rect_clip.h"

namespace gfx_fill_detail {

constexpr uint16_t SCREEN = 0xA000;
constexpr uint16_t SCREEN_WORDS = 64000;  // twice the 320 x 200 bytes: the whole segment and more

// x, y and colour of the pixel routines.
constexpr int X = 0, Y = 1, COLOUR = 2;
// x, y, width, height and colour of the rectangle fills.
constexpr int RX = 0, RY = 1, RW = 2, RH = 3, RC = 4;

// The store of both pixel entries (2AFC:51A6), then the shared epilogue;
// each entry charges its own block before it.
template <class P>
void put_pixel_body(Here<P>& R) {
    cpu_regs.DI = R.arg(X);
    cpu_regs.SI = uint16_t(2 * R.arg(Y));
    cpu_regs.SI = uint16_t(cpu_regs.SI + gfx_cell<P>(R, draw_ctx::row_table));
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.word_at(R.cs, cpu_regs.SI));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, R.arg_byte(COLOUR));  // the colour's low byte alone
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// DEC DX and JG closing the window clear's row loops: another row while DX
// was above 1, so a count of 8000h, whose decrement overflows, ends there.
inline bool another_row() {
    const uint16_t rows = cpu_regs.DX;
    cpu_regs.DX = uint16_t(rows - 1);
    return int16_t(rows) > 1;
}

// The exit of the window clear and the fills: DI, SI and BP back, RETF.
inline void fill_exit(const Routine& R, Ip at) {
    R.block(4, at);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// The odd-width rows of the window clear from 2AFC:4208 on: the row's last
// byte, the step to the next row, and further rows of BX words and a byte
// while DX stays above 0; then the jump back to the exit.
template <class P>
void clear_odd_rows_from_last_byte(Here<P>& R) {
    for (;;) {
        R.block(4, Ip{0x4208});
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, lo(cpu_regs.AX));
        cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.SI);
        if (!another_row()) break;
        R.poll(Ip{0x4204});
        R.block(2, Ip{0x4204});
        cpu_regs.CX = cpu_regs.BX;
        R.rep_stosw();
        R.pass_other(P::Rid::gfx_clear_clip_window_odd_rows);
    }
    R.block(1, Ip{0x4210});
    R.poll(Ip{0x41FB});
    fill_exit(R, Ip{0x41FB});
}

// Rows of the rectangle fill from 2AFC:427E on, on the (clipped) arguments.
template <class P>
void fill_rect_body(Here<P>& R) {
    if (int16_t(R.arg(RW)) <= 0) {
        R.poll(Ip{0x4275});
        return fill_exit(R, Ip{0x4275});
    }
    R.block(2, Ip{0x4285});
    if (int16_t(R.arg(RH)) <= 0) {
        R.poll(Ip{0x4275});
        return fill_exit(R, Ip{0x4275});
    }
    R.block(16, Ip{0x428B});
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.AX = gfx_double(R.arg(RC));
    cpu_regs.SI = R.arg(RH);
    cpu_regs.DI = gfx_row<P>(R, R.arg(RY));
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.arg(RX));
    // MOV DX,CS:[stride]; SUB DX,[width]; SAR WORD [width],1.
    cpu_regs.DX = gfx_cell<P>(R, draw_ctx::row_stride);
    cpu_regs.DX = uint16_t(cpu_regs.DX - R.arg(RW));
    const uint16_t width = R.arg(RW);
    R.set_arg(RW, uint16_t(int16_t(width) >> 1));
    const bool odd = width & 1;
    if (!odd) {
        R.block(1, Ip{0x42BD});
        for (;;) {
            R.block(5, Ip{0x42BF});
            cpu_regs.CX = R.arg(RW);
            R.rep_stosw();
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.DX);
            cpu_regs.SI = uint16_t(cpu_regs.SI - 1);
            if (cpu_regs.SI == 0) break;
            R.poll(Ip{0x42BF});
        }
        return fill_exit(R, Ip{0x42C9});
    }
    // Odd widths: the byte store does not move DI, so the step grows by one.
    R.block(1, Ip{0x42CD});
    cpu_regs.DX = uint16_t(cpu_regs.DX + 1);
    if (R.arg(RW) != 0) {
        R.block(1, Ip{0x42CF});
        R.block(1, Ip{0x42D1});
        for (;;) {
            R.block(6, Ip{0x42D2});
            cpu_regs.CX = R.arg(RW);
            R.rep_stosw();
            R.set_byte_at(cpu_regs.ES, cpu_regs.DI, lo(cpu_regs.AX));
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.DX);
            cpu_regs.SI = uint16_t(cpu_regs.SI - 1);
            if (cpu_regs.SI == 0) break;
            R.poll(Ip{0x42D2});
        }
        R.block(1, Ip{0x42DF});
    } else {
        R.block(1, Ip{0x42E1});
        for (;;) {
            R.block(4, Ip{0x42E2});
            R.set_byte_at(cpu_regs.ES, cpu_regs.DI, lo(cpu_regs.AX));
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.DX);
            cpu_regs.SI = uint16_t(cpu_regs.SI - 1);
            if (cpu_regs.SI == 0) break;
            R.poll(Ip{0x42E2});
        }
        R.block(1, Ip{0x42EA});
    }
    R.poll(Ip{0x42C9});
    fill_exit(R, Ip{0x42C9});
}

}  // namespace gfx_fill_detail

template <class P>
void gfx_put_pixel() {  // 2AFC:51A1
    Here<P> R{P::Rid::gfx_put_pixel};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(16);  // one block: the frame runs on into the store at 51A6
    gfx_fill_detail::put_pixel_body(R);
}

template <class P>
void gfx_put_pixel_clipped() {  // 2AFC:5176
    using namespace gfx_fill_detail;
    Here<P> R{P::Rid::gfx_put_pixel_clipped};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(7, Ip{0x5176});
    // x, then y, loaded once into AX for both of its compares.
    bool inside = false;
    const int16_t x = int16_t(R.arg(X));
    if (!(x < gfx_signed_cell<P>(R, draw_ctx::clip_x_min))) {
        R.block(2, Ip{0x5185});
        if (!(x >= gfx_signed_cell<P>(R, draw_ctx::clip_x_max))) {
            R.block(3, Ip{0x518C});
            const int16_t y = int16_t(R.arg(Y));
            if (!(y < gfx_signed_cell<P>(R, draw_ctx::clip_y_min))) {
                R.block(2, Ip{0x5196});
                inside = y < gfx_signed_cell<P>(R, draw_ctx::clip_y_max);
            }
        }
    }
    if (inside) {
        R.block(12, Ip{0x51A6});
        return put_pixel_body(R);
    }
    R.block(4, Ip{0x519D});
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_clear_screen() {  // 2AFC:4196
    using namespace gfx_fill_detail;
    Here<P> R{P::Rid::gfx_clear_screen};
    R.enter(0);
    R.push(cpu_regs.DI);
    R.block(12);
    cpu_regs.ES = SCREEN;
    cpu_regs.AX = R.arg(0);
    cpu_regs.DI = 0;
    cpu_regs.CX = SCREEN_WORDS;
    R.rep_stosw();
    cpu_regs.DI = R.pop();
    R.leave_ret_far();
}

template <class P>
void gfx_clear_clip_window() {  // 2AFC:41AE
    using namespace gfx_fill_detail;
    Here<P> R{P::Rid::gfx_clear_clip_window};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(10, Ip{0x41AE});
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    // The 25 bytes to 41C7 hold the row minimum in BX (MOV BX,CS:[ymin];
    // MOV DX,CS:[ymax]; SUB DX,BX; JLE), and the 27 to 41E2 are SHL BX,1;
    // ADD BX,CS:[table]; MOV DI,CS:[BX]; ADD DI,CS:[xmin]; MOV CX,CS:[xmax];
    // SUB CX,CS:[xmin]; JLE: the column minimum read twice.
    const uint16_t y_min = gfx_cell<P>(R, draw_ctx::clip_y_min);
    const uint16_t y_max = gfx_cell<P>(R, draw_ctx::clip_y_max);
    cpu_regs.DX = uint16_t(y_max - y_min);
    if (gfx_jle(y_max, y_min)) return fill_exit(R, Ip{0x41FB});
    R.block(7, Ip{0x41C7});
    cpu_regs.DI = gfx_row<P>(R, y_min);
    cpu_regs.DI = uint16_t(cpu_regs.DI + gfx_cell<P>(R, draw_ctx::clip_x_min));
    const uint16_t x_max = gfx_cell<P>(R, draw_ctx::clip_x_max), x_min = gfx_cell<P>(R, draw_ctx::clip_x_min);
    uint16_t width = uint16_t(x_max - x_min);
    if (gfx_jle(x_max, x_min)) return fill_exit(R, Ip{0x41FB});
    R.block(6, Ip{0x41E2});
    cpu_regs.SI = uint16_t(gfx_cell<P>(R, draw_ctx::row_stride) - width);
    cpu_regs.AX = gfx_double(R.arg(0));
    cpu_regs.BX = uint16_t(width >> 1);
    if (!(width & 1)) {
        for (;;) {
            R.block(5, Ip{0x41F2});
            cpu_regs.CX = cpu_regs.BX;
            R.rep_stosw();
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.SI);
            if (!another_row()) break;
            R.poll(Ip{0x41F2});
        }
        return fill_exit(R, Ip{0x41FB});
    }
    // Odd widths: the byte store does not move DI, so the step grows by one.
    R.block(1, Ip{0x41FF});
    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    if (cpu_regs.BX != 0) {
        R.block(1, Ip{0x4201});
        R.block(1, Ip{0x4203});
        R.block(2, Ip{0x4204});
        cpu_regs.CX = cpu_regs.BX;
        R.rep_stosw();
        R.pass(P::Rid::gfx_clear_clip_window_odd_rows);
        return clear_odd_rows_from_last_byte(R);
    }
    R.block(1, Ip{0x4212});
    for (;;) {
        R.block(4, Ip{0x4213});
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, lo(cpu_regs.AX));
        cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.SI);
        if (!another_row()) break;
        R.poll(Ip{0x4213});
    }
    R.block(1, Ip{0x421B});
    R.poll(Ip{0x41FB});
    fill_exit(R, Ip{0x41FB});
}

template <class P>
void gfx_clear_clip_window_odd_rows() {  // 2AFC:4208
    Here<P> R{P::Rid::gfx_clear_clip_window_odd_rows};
    gfx_fill_detail::clear_odd_rows_from_last_byte(R);
}

template <class P>
void gfx_fill_rect() {  // 2AFC:4279
    Here<P> R{P::Rid::gfx_fill_rect};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(7, Ip{0x4279});
    cpu_regs.DF = 0;
    gfx_fill_detail::fill_rect_body(R);
}

template <class P>
void gfx_fill_rect_clipped() {  // 2AFC:421E
    using namespace gfx_fill_detail;
    Here<P> R{P::Rid::gfx_fill_rect_clipped};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // The rectangle is cut to the clip window in its own argument words.
    if (!gfx_rect_clip::clip<P>(R, 0x421E, gfx_rect_clip::LeftCut::XFirst))
        return fill_exit(R, Ip{0x4275});
    R.block(3, Ip{0x427E});
    cpu_regs.DF = 0;
    fill_rect_body(R);
}
