// The Tandy line drawer (see gfx_line_tandy.h). Included only by the module
// file that instantiates it.
#pragma once

#include <cstdint>

#include "game/common/gfx_cells.h"
#include "game/kit/alu.h"
#include "game/tandy/gfx_line_tandy.h"

namespace gfx_line_tandy_detail {

// The frame: 14 bytes of locals, then SI and DI.
constexpr uint16_t LOCALS = 14;
constexpr int X_FRAC = -2, X_INT = -4, Y_FRAC = -6, Y_INT = -8, STEP = -10, COLOUR = -14;
constexpr uint16_t LAST_CASE = 18;  // the direction code shifted left once
constexpr uint16_t ROUND = 0x8000;

// The epilogue: DI, SI, SP from BP, BP, RETF.
inline void line_exit(const auto& R, Ip at) {
    R.block(5, at);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

inline uint8_t colour(const auto& R) { return R.local_byte(COLOUR); }

// A masked write of the colour into the byte at DI.
inline void masked(const auto& R, uint16_t at, uint8_t m) {
    const uint8_t old = R.byte_at(cpu_regs.ES, at);
    R.set_byte_at(cpu_regs.ES, at, uint8_t((old & ~m) | (colour(R) & m)));
}

// The plot of the loops: BX the byte column, AH the keep mask, AL the
// masked colour from the x integer; then the byte at BX + DI. The first
// part is eight instructions with one load of x: BX = x, its copy into DI
// and AND DI,1, the mask through DI, MOV AH,AL, NOT AH, AND AL with the
// colour, SHR BX (the 21 bytes from 2AEC:4473 to 4488, where a second load
// of x for the SHR would need 22); the write is an AND and an OR into the
// byte.
constexpr uint32_t PLOT = 8;
template <class P>
void plot_setup(const auto& R) {
    const uint16_t x = R.local(X_INT);
    const uint8_t m = R.ds_byte(uint16_t(P::ds::line_pixel_masks + (x & 1)));
    set_hi(cpu_regs.AX, uint8_t(~m));
    set_lo(cpu_regs.AX, uint8_t(m & colour(R)));
    cpu_regs.BX = uint16_t(x >> 1);
}
// AND ES:[BX+DI],AH; OR ES:[BX+DI],AL: two reads and two writes.
inline void plot_write(const auto& R) {
    const uint16_t at = uint16_t(cpu_regs.BX + cpu_regs.DI);
    R.set_byte_at(cpu_regs.ES, at, uint8_t(R.byte_at(cpu_regs.ES, at) & hi(cpu_regs.AX)));
    R.set_byte_at(cpu_regs.ES, at, uint8_t(R.byte_at(cpu_regs.ES, at) | lo(cpu_regs.AX)));
}

// x (or y) as the 32-bit value integer:fraction, plus the step: MOV
// AX,[step]; ADD or SUB [fraction],AX; ADC or SBB [integer],0, each word
// read by its own instruction in that order.
inline void advance(const auto& R, int int_at, int frac_at, int sign) {
    const uint32_t step = R.local(STEP);
    const uint32_t frac = R.local(frac_at);
    const uint32_t w = sign > 0 ? frac + step : frac - step;
    R.set_local(frac_at, uint16_t(w));
    const uint16_t whole = R.local(int_at);
    R.set_local(int_at, uint16_t(whole + uint16_t(w >> 16)));
}

// Directions 0 and 1 from 2AEC:430C: DI points at the row's table entry.
template <class P>
void horizontal_from_430c(Here<P>& R) {
    R.block(12, Ip{0x430C});
    const uint16_t x = R.local(X_INT), p = x & 1;
    cpu_regs.DI = uint16_t(R.word_at(R.cs, cpu_regs.DI) + (x >> 1));
    const uint16_t count = R.ds_word(uint16_t(cpu_regs.SI + line_rec::count));
    const int16_t n = int16_t(count - R.ds_byte(uint16_t(P::ds::line_first_counts + p)));
    if (n < 0) {
        R.block(4);
        masked(R, cpu_regs.DI, R.ds_byte(P::ds::line_pixel_masks));
        return line_exit(R, Ip{0x42A4});
    }
    // The first byte's masked write, INC DI, n kept for the last byte,
    // SHR CX,1, the colour into AL and the jump past the string store when
    // no whole byte is left; CLD and REP STOSB when one is.
    R.block(10);
    masked(R, cpu_regs.DI, R.ds_byte(uint16_t(P::ds::line_first_masks + p)));
    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
    cpu_regs.CX = uint16_t(uint16_t(n) >> 1);
    if (cpu_regs.CX != 0) {
        R.block(2);
        cpu_regs.DF = 0;
        set_lo(cpu_regs.AX, colour(R));
        R.rep_stosb();
    }
    R.block(4);
    masked(R, cpu_regs.DI, R.ds_byte(uint16_t(P::ds::line_tail_masks + (n & 1))));
    line_exit(R, Ip{0x42A4});
}

// The steep loop of direction 6 from its write (2AEC:4488), on the
// registers as they stand.
template <class P>
void steep_from_write(Here<P>& R) {
    for (;;) {
        // DI from CS:[SI], the write's AND and OR, ADD SI,2, x's step through
        // AX (MOV, ADD, ADC) and LOOP: the 24 bytes from 4488h to the exit.
        R.block(8, Ip{0x4488});
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.SI);
        plot_write(R);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
        advance(R, X_INT, X_FRAC, 1);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(Ip{0x4473});
        R.block(PLOT, Ip{0x4473});
        plot_setup<P>(R);
        R.pass_other(P::Rid::gfx_draw_line_loop_steep_tandy);
    }
    line_exit(R, Ip{0x44A0});
}

// One pixel a row from row table entry SI: x fixed (2), one step (3, 4) or
// the accumulator (5, 6) after each. The vertical line reads its mask and
// byte column once, before its first row, and keeps them; the others work
// them out from x on each row. Only direction 6's loop has known offsets;
// the others' blocks, polls and return take the routine's entry.
template <class P>
void row_loop(Here<P>& R, uint16_t code) {
    cpu_regs.CX = R.ds_word(uint16_t(cpu_regs.SI + line_rec::count));
    cpu_regs.SI = R.ds_word(uint16_t(cpu_regs.SI + line_rec::start_y));  // MOV SI,[SI+y]; SHL; the CS ADD
    cpu_regs.SI = uint16_t(2 * cpu_regs.SI + gfx_cell<P>(R, draw_ctx::row_table));
    if (code == 6) {
        R.block(PLOT, Ip{0x4473});
        plot_setup<P>(R);
        R.pass(P::Rid::gfx_draw_line_loop_steep_tandy);
        return steep_from_write(R);
    }
    if (code == 2) {
        R.block(PLOT);
        plot_setup<P>(R);
    }
    // A row: DI, the write's AND and OR, ADD SI,2 and LOOP; x's INC or DEC
    // (3, 4) or its step through AX (MOV, SUB, SBB) for 5.
    const uint32_t row = code == 2 ? 5 : code == 5 ? 8 : 6;
    for (;;) {
        if (code != 2) {
            R.block(PLOT);
            plot_setup<P>(R);
        }
        R.block(row);
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.SI);
        plot_write(R);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
        if (code == 3 || code == 4) R.set_local(X_INT, uint16_t(R.local(X_INT) + (code == 3 ? -1 : 1)));
        if (code == 5) advance(R, X_INT, X_FRAC, -1);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll();
    }
    line_exit(R, Ip{0x42A4});
}

// One pixel a column, from the loop's top: the row looked up from the y
// integer, the plot, x one left (-1) or right (+1), y by the step.
template <class P>
void column_loop(Here<P>& R, int dx) {
    const Ip top = dx < 0 ? Ip{0x44A9} : Ip{0x44EC};
    for (;;) {
        // The row entry (MOV, SHL, the CS ADD), the plot's masks, DI from the
        // row entry, the write's AND and OR, x's INC or DEC, y's step (MOV,
        // ADD, ADC), LOOP: the bytes from 44ECh to 451Ah hold all before y's step.
        R.block(3 + PLOT + 1 + 2 + 1 + 3 + 1, top);
        const uint16_t y = R.local(Y_INT);
        cpu_regs.SI = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
        plot_setup<P>(R);
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.SI);
        plot_write(R);
        R.set_local(X_INT, uint16_t(R.local(X_INT) + dx));
        advance(R, Y_INT, Y_FRAC, 1);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(top);
    }
    line_exit(R, dx < 0 ? Ip{0x44E3} : Ip{0x4526});
}

}  // namespace gfx_line_tandy_detail

template <class P>
void gfx_draw_line_tandy() {  // 2AEC:42A4
    using namespace gfx_line_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_line_tandy};
    R.enter(LOCALS);
    R.push_regs(Reg::SI, Reg::DI);
    // The 69 bytes from the entry to the case jump at 42E9 (its table of ten
    // words then runs to the first case at 4302): the frame's five, SI from
    // the argument, x and y each two loads, the ADD of 8000h, the ADC and
    // two stores, the slope's and the colour's load and store, ES through
    // AX, the direction word's load and SHL; then the JMP.
    R.block(27);
    cpu_regs.SI = R.arg(0);
    const uint16_t rec = cpu_regs.SI;
    const uint32_t x = R.ds_dword(uint16_t(rec + line_rec::frac_x)) + ROUND;
    const uint32_t y = R.ds_dword(uint16_t(rec + line_rec::frac_y)) + ROUND;
    R.set_local(X_FRAC, uint16_t(x)), R.set_local(X_INT, uint16_t(x >> 16));
    R.set_local(Y_FRAC, uint16_t(y)), R.set_local(Y_INT, uint16_t(y >> 16));
    R.set_local(STEP, R.ds_word(uint16_t(rec + line_rec::slope)));
    R.set_local_byte(COLOUR, R.ds_byte(uint16_t(rec + line_rec::colour)));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.BX = uint16_t(R.ds_word(uint16_t(rec + line_rec::direction)) << 1);
    if (cpu_regs.BX > LAST_CASE) R.jump_table_out_of_range(cpu_regs.BX, Ip{0x42E9});
    const uint16_t code = uint16_t(cpu_regs.BX >> 1);
    switch (code) {
    case 0:
    case 1:
        // The row's table entry through CS (the CS-prefixed ADD at 2AEC:4307):
        // MOV DI,[BP-8] and SHL DI,1 fill the five bytes from the case's 4302.
        R.block(2, Ip{0x4302});
        cpu_regs.DI = uint16_t(2 * R.local(Y_INT));
        R.block(1, Ip{0x4307});
        cpu_regs.DI = uint16_t(cpu_regs.DI + gfx_cell<P>(R, draw_ctx::row_table));
        return horizontal_from_430c(R);
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        // Direction 6's case (4466): CX, and SI through the row table, the
        // four instructions up to its loop at 4473.
        R.block(4, Ip{code == 6 ? uint16_t(0x4466) : R.entry});
        return row_loop(R, code);
    case 7:
    case 8:
        // MOV CX,[SI+0Eh], the three bytes from the case (44A6, 44E9) to
        // its loop's top (44A9, 44ECh).
        R.block(1, Ip{code == 7 ? uint16_t(0x44A6) : uint16_t(0x44E9)});
        cpu_regs.CX = R.ds_word(uint16_t(rec + line_rec::count));
        return column_loop(R, code == 7 ? -1 : 1);
    default: {
        // One point: only its own nibble of the colour byte, taken from the
        // record's colour word at +16 (not from the frame's copy).
        R.block(10);
        const uint16_t px = R.ds_word(uint16_t(rec + line_rec::start_x));
        const uint8_t c = uint8_t(R.ds_word(uint16_t(rec + line_rec::colour)));
        const uint16_t v = px & 1 ? uint16_t(c & 0x0F) : uint16_t(c >> 4);
        R.call_far(P::Rid::gfx_put_pixel_tandy, px, R.ds_word(uint16_t(rec + line_rec::start_y)), v);
        R.block(1);  // ADD SP,6
        return line_exit(R, Ip{0x42A4});
    }
    }
}

// One byte into the CS-prefixed ADD at 2AEC:4307: the same ADD through DS.
template <class P>
void gfx_draw_line_inner_entry_tandy() {  // 2AEC:4308
    Here<P> R{P::Rid::gfx_draw_line_inner_entry_tandy};
    R.block(1);
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.ds_word(P::cs::ctx_current + draw_ctx::row_table));
    gfx_line_tandy_detail::horizontal_from_430c(R);
}

template <class P>
void gfx_draw_line_loop_steep_tandy() {  // 2AEC:4488
    Here<P> R{P::Rid::gfx_draw_line_loop_steep_tandy};
    gfx_line_tandy_detail::steep_from_write(R);
}

// The last byte of the load of CX at 2AEC:44A6 is PUSH CS; then the left loop.
template <class P>
void gfx_draw_line_loop_left_tandy() {  // 2AEC:44A8
    Here<P> R{P::Rid::gfx_draw_line_loop_left_tandy};
    R.block(1);
    R.push(R.cs);
    gfx_line_tandy_detail::column_loop(R, -1);
}

// Inside the right loop: TEST of DS:[BX+DI] with 46h, CLI, ADC of the carry
// into the y integer, then the loop's own count test (LOOP): four.
template <class P>
void gfx_draw_line_loop_right_tandy() {  // 2AEC:451C
    using namespace gfx_line_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_line_loop_right_tandy};
    R.block(4);
    kit_and8(R.ds_byte(uint16_t(cpu_regs.BX + cpu_regs.DI)), 0x46);
    R.cli();
    R.set_local(Y_INT, uint16_t(kit_adc16(R.local(Y_INT), 0)));
    cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
    if (cpu_regs.CX == 0) return line_exit(R, Ip{0x4526});
    R.poll(Ip{0x44EC});
    column_loop(R, 1);
}
