// The line drawer (see gfx_line.h). Included only by the module file that
// instantiates it.
#pragma once

#include "game/common/gfx_cells.h"
#include "game/vga/gfx_line.h"

namespace gfx_line_detail {

// The frame: the accumulators keep fraction + 8000h, so that the whole part
// carries exactly when the true coordinate passes a half.
constexpr int X_ACC = -2, X_ROUNDED = -4, Y_ACC = -6, Y_ROUNDED = -8, STEP = -10, COLOUR = -14;
constexpr uint16_t LAST_CODE = 9;

inline void leave_line(const Routine& R, Ip at) {
    R.block(5, at);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Codes 2 to 6 from the row look-up on: SI := the first row's table entry
// (the unrounded row at [SI+6]), then one pixel per row while the LOOP rule's
// CX lasts. `after` moves BX (and the x accumulator) for the next row.
template <class P, class After>
void row_walk(Here<P>& R, uint32_t per_pixel, Ip loop, Ip exit, After after) {
    cpu_regs.BX = R.local(X_ROUNDED);
    cpu_regs.SI = uint16_t(2 * R.ds_word(uint16_t(cpu_regs.SI + line_rec::start_y)));
    cpu_regs.SI = uint16_t(cpu_regs.SI + gfx_cell<P>(R, draw_ctx::row_table));
    if (cpu_regs.CX != 0)
        for (;;) {
            R.block(per_pixel, loop);
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.SI);
            R.set_byte_at(cpu_regs.ES, uint16_t(cpu_regs.DI + cpu_regs.BX), lo(cpu_regs.AX));
            cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
            after();
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll(loop);
        }
    leave_line(R, exit);
}

// Count and colour of a walk from the record at DS:SI and the frame.
inline void load_walk(const Routine& R) {
    cpu_regs.CX = R.ds_word(uint16_t(cpu_regs.SI + line_rec::count));
    set_lo(cpu_regs.AX, R.local_byte(COLOUR));
}

template <class P>
void walk_vertical_rows(Here<P>& R) {
    row_walk(R, 4, Ip{0x4397}, Ip{0x43A2}, [] {});
}

template <class P>
void walk_diagonal_left(Here<P>& R) {
    R.block(6, Ip{0x43A8});
    load_walk(R);
    row_walk(R, 5, Ip{0x43BB}, Ip{0x43C7}, [] { cpu_regs.BX = uint16_t(cpu_regs.BX - 1); });
}

// Codes 7 and 8: x steps by one per pixel, each row looked up afresh. The
// count, the step, then the colour and x.
template <class P>
void column_walk(Here<P>& R, int dx, Ip start, Ip loop, Ip exit) {
    R.block(4, start);
    cpu_regs.CX = R.ds_word(uint16_t(cpu_regs.SI + line_rec::count));
    cpu_regs.DX = R.local(STEP);
    set_lo(cpu_regs.AX, R.local_byte(COLOUR));
    cpu_regs.BX = R.local(X_ROUNDED);
    if (cpu_regs.CX != 0)
        for (;;) {
            R.block(9, loop);
            cpu_regs.SI = uint16_t(2 * R.local(Y_ROUNDED));
            cpu_regs.SI = uint16_t(cpu_regs.SI + gfx_cell<P>(R, draw_ctx::row_table));
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.SI);
            R.set_byte_at(cpu_regs.ES, uint16_t(cpu_regs.DI + cpu_regs.BX), lo(cpu_regs.AX));
            cpu_regs.BX = uint16_t(cpu_regs.BX + dx);
            uint32_t acc = uint32_t(R.local(Y_ACC)) + cpu_regs.DX;
            R.set_local(Y_ACC, uint16_t(acc));
            R.set_local(Y_ROUNDED, uint16_t(R.local(Y_ROUNDED) + (acc >> 16)));
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll(loop);
        }
    leave_line(R, exit);
}

}  // namespace gfx_line_detail

template <class P>
void gfx_draw_line() {  // 2AFC:42EC
    using namespace gfx_line_detail;
    Here<P> R{P::Rid::gfx_draw_line};
    R.enter(14);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(27, Ip{0x42EC});
    cpu_regs.SI = R.arg(0);
    // Start x and y rounded half up; the accumulators keep the fractions.
    // Each coordinate's two words are loaded (fraction, then whole) before
    // the two stores.
    const auto round_half_up = [&R](uint16_t frac_at, uint16_t whole_at, int acc, int rounded) {
        const uint32_t sum = uint32_t(R.ds_word(uint16_t(cpu_regs.SI + frac_at))) + 0x8000;
        const uint16_t whole = R.ds_word(uint16_t(cpu_regs.SI + whole_at));
        R.set_local(acc, uint16_t(sum));
        R.set_local(rounded, uint16_t(whole + (sum >> 16)));
    };
    round_half_up(line_rec::frac_x, line_rec::start_x, X_ACC, X_ROUNDED);
    round_half_up(line_rec::frac_y, line_rec::start_y, Y_ACC, Y_ROUNDED);
    R.set_local_byte(COLOUR, R.ds_byte(uint16_t(cpu_regs.SI + line_rec::colour)));
    R.set_local(STEP, R.ds_word(uint16_t(cpu_regs.SI + line_rec::slope)));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    uint16_t code = R.ds_word(uint16_t(cpu_regs.SI + line_rec::direction));
    cpu_regs.BX = uint16_t(code << 1);
    if (code > LAST_CODE) R.jump_table_out_of_range(cpu_regs.BX, Ip{0x4331});

    // Each way reads the rounded start where its own steps take it: the
    // row, the table and the row's word, then the column.
    const auto start_pixel = [&R] {
        const uint16_t ry = R.local(Y_ROUNDED);
        cpu_regs.DI = gfx_row<P>(R, ry);
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(X_ROUNDED));
    };
    switch (code) {
    case 0:
    case 1:  // one run along the row
        R.block(13, Ip{0x434A});
        load_walk(R);
        start_pixel();
        R.rep_stosb();
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave();
        return R.ret_far();
    case 9:  // a single pixel, whatever the count
        R.block(12, Ip{0x4368});
        start_pixel();
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, R.local_byte(COLOUR));
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave();
        return R.ret_far();
    case 2:
        R.block(6, Ip{0x4384});
        load_walk(R);
        return walk_vertical_rows(R);
    case 3:
        R.pass(P::Rid::gfx_draw_line_diagonal_left);
        return walk_diagonal_left(R);
    case 4:
        R.block(6, Ip{0x43CD});
        load_walk(R);
        return row_walk(R, 5, Ip{0x43E0}, Ip{0x43EC}, [] { cpu_regs.BX = uint16_t(cpu_regs.BX + 1); });
    case 5:
    case 6: {
        R.block(7, code == 5 ? Ip{0x43F2} : Ip{0x441F});
        load_walk(R);
        cpu_regs.DX = R.local(STEP);
        // x accumulator minus (5) or plus (6) the step, the whole x taking the borrow or carry.
        auto steep = [&R, code] {
            uint16_t acc = R.local(X_ACC);
            if (code == 5) {
                R.set_local(X_ACC, uint16_t(acc - cpu_regs.DX));
                cpu_regs.BX = uint16_t(cpu_regs.BX - (acc < cpu_regs.DX));
            } else {
                uint32_t sum = uint32_t(acc) + cpu_regs.DX;
                R.set_local(X_ACC, uint16_t(sum));
                cpu_regs.BX = uint16_t(cpu_regs.BX + (sum >> 16));
            }
        };
        return code == 5 ? row_walk(R, 6, Ip{0x4408}, Ip{0x4419}, steep) : row_walk(R, 6, Ip{0x4435}, Ip{0x4446}, steep);
    }
    case 7:
        return column_walk(R, -1, Ip{0x444C}, Ip{0x4458}, Ip{0x4472});
    default:
        return column_walk(R, +1, Ip{0x4478}, Ip{0x4484}, Ip{0x449E});
    }
}

// 2AFC:43A8: the code-3 walk and its exit, with DS:SI the record, ES the
// target segment and the frame's rounded x and colour as the dispatch left them.
template <class P>
void gfx_draw_line_diagonal_left() {  // 2AFC:43A8
    Here<P> R{P::Rid::gfx_draw_line_diagonal_left};
    gfx_line_detail::walk_diagonal_left(R);
}

// 2AFC:4388, one byte into an instruction of the code-2 walk: decoded from
// there it adds 1 to SI, then runs the rest of the walk with CX and AL as found.
template <class P>
void gfx_draw_line_vertical_tail() {  // 2AFC:4388
    Here<P> R{P::Rid::gfx_draw_line_vertical_tail};
    R.block(5, Ip{0x4388});
    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    gfx_line_detail::walk_vertical_rows(R);
}
