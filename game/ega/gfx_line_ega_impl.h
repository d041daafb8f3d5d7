// The EGA program's line drawer (see gfx_line_ega.h).
#pragma once

#include "game/common/add_adc.h"
#include "game/common/geometry/draw_context.h"
#include "game/ega/gfx_line_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_line_ega_detail {

using namespace ega_planar;

// The frame: x and y as 16.16 accumulators, the row pointer of the steep
// off-screen codes; SI and DI saved below them.
constexpr uint16_t LOCALS = 10;
constexpr int X_FRAC = -2, X_INT = -4, Y_FRAC = -6, Y_INT = -8, ROW_AT = -10;
constexpr uint16_t CODES = 10;
constexpr uint16_t OFF_SCREEN_TABLE_AT = 0x48E1, SCREEN_TABLE_AT = 0x4924;  // the range stops' places
// The places the drawer's description gives: the set-ups, pixel loops,
// plane loops and exits of codes 5 and 7 off the screen, the pixel loop of
// code 8 on it; the screen cases' close and code 8's row step are entries
// of their own. A loop's first block stands at its head. Step 3, where a
// plane loop's last pass falls through, has its own place: in code 5 the
// 46 bytes from the plane loop's head to exit 1 hold the loop's ten
// instructions (30) and the step's five (16), so 4AFB; in code 7 the plane
// step's SUB BX,2 at 4BC4 and its JGE (5) put it at 4BC9, the step's five
// (15) then running to exit 2. The blocks past a forward test's jump, and
// the other cases' places, are not given (the entry's).
constexpr uint16_t CODE5_SET_UP = 0x4AA7, CODE5_PIXELS = 0x4ABA, CODE5_PLANES = 0x4ADD, CODE5_STEP3 = 0x4AFB,
                   CODE5_EXIT = 0x4B0B;
constexpr uint16_t CODE7_SET_UP = 0x4B7B, CODE7_PIXELS = 0x4B81, CODE7_PLANES = 0x4BAB, CODE7_STEP3 = 0x4BC9,
                   CODE7_EXIT = 0x4BD8;
// Code 8's screen loop: its pixel (14 bytes) and row step (12) fill the
// bytes from 4D08 to the LOOP's fall-through at 4D22, the JMP back to the
// close.
constexpr uint16_t CODE8_SCREEN_PIXELS = 0x4D08, CODE8_SCREEN_LAST = 0x4D22;

// A pixel off the screen: step 1 before the plane loop, step 3 after it.
// Step 1 is the row's word into DI (through [BP-10] for the steep codes;
// from y by MOV, SHL, the CS ADD and the load for the shallow ones), then
// twelve: MOV AX,[BP-4], three SHR AX,1, ADD DI,AX, MOV BX,[BP-4], AND
// BX,7, the bit, MOV AH,AL, NOT AH, DH = 8, BX = 6. Code 5's 19 a pixel
// and code 7's 21 leave step 3 its five.
constexpr uint32_t STEEP_STEP1 = 2 + 12, SHALLOW_STEP1 = 4 + 12, PIXEL_STEP3 = 5;

// The record's words, SI pointing at it in DS.
inline uint16_t rec(uint16_t f) { return cpu_read_word(cpu_regs.DS, uint16_t(cpu_regs.SI + f)); }
// ADD DI,CS:[BF9E]: the screen cases keep no register for the stride
// (no set-up loads it), so each step down reads it.
template <class P>
void add_stride(const Here<P>& R) {
    cpu_regs.DI = uint16_t(cpu_regs.DI + ctx(R, draw_ctx::row_stride));
}

// POP DI; POP SI; MOV SP,BP; POP BP; RETF.
template <class P>
void exit(Here<P>& R, Ip at) {
    R.block(5, at);
    cpu_regs.DI = R.pop();
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

// The x or y accumulator step by the slope, with its carry or borrow.
template <class P>
void add_slope(Here<P>& R, int frac, int whole, uint16_t slope) {
    add_adc_local(R, frac, whole, slope);
}
template <class P>
void sub_slope(Here<P>& R, int frac, int whole, uint16_t slope) {
    const uint16_t f = R.local(frac);
    R.set_local(frac, uint16_t(f - slope));
    R.set_local(whole, uint16_t(R.local(whole) - (f < slope ? 1 : 0)));
}

// The pixel of x = [BP-4] in the byte DI: AL its bit, AH the complement,
// DH 8 and BX 6 for the plane step. The column and the bit's index each
// load [BP-4] (MOV AX,[BP-4] for the column, MOV BX,[BP-4] for the index).
template <class P>
void pixel_at(Here<P>& R, uint16_t row_offset) {
    cpu_regs.DI = uint16_t(row_offset + (R.local(X_INT) >> 3));
    const uint16_t index = uint16_t(R.local(X_INT) & 7);
    const uint8_t bit = R.ds_byte(uint16_t(P::ds::gfx_line_pixel_bits + index));
    cpu_regs.AX = uint16_t(uint8_t(~bit) << 8 | bit);
    set_hi(cpu_regs.DX, 8);
    cpu_regs.BX = 6;
}

// One plane of the plane step: the plane at BX, its colour bit in DH.
// With the loop's step of BX: 5 cycles for an absent plane, 9 or 10 for a
// present one. `at`: the plane loop's head.
// CMP word CS:[BX+BF8Ch],0 and JZ, then MOV ES,CS:[BX+BF8Ch]: a present
// plane's word is read at its test and again for ES.
template <class P>
void plane(Here<P>& R, Ip at) {
    R.block(3, at);
    const uint16_t word_at = uint16_t(P::cs::ctx_current + draw_ctx::target_segment + cpu_regs.BX);
    if (R.word_at(R.cs, word_at) == 0) return;
    R.block(4);
    const uint16_t seg = R.word_at(R.cs, word_at);
    cpu_regs.ES = seg;
    // AND ES:[DI],AH, then OR ES:[DI],AL when the colour bit is set: two
    // read-writes of the byte.
    R.set_byte_at(seg, cpu_regs.DI, uint8_t(R.byte_at(seg, cpu_regs.DI) & hi(cpu_regs.AX)));
    if (lo(cpu_regs.DX) & hi(cpu_regs.DX)) {
        R.block(1);
        R.set_byte_at(seg, cpu_regs.DI, uint8_t(R.byte_at(seg, cpu_regs.DI) | lo(cpu_regs.AX)));
    }
}
// The plane step for all four planes, plane 3 first; `head` the loop's
// head, its back edge's target.
template <class P>
void planes(Here<P>& R, Ip head) {
    for (;;) {
        plane(R, head);
        R.block(2);
        set_hi(cpu_regs.DX, uint8_t(hi(cpu_regs.DX) >> 1));
        cpu_regs.BX = uint16_t(cpu_regs.BX - 2);
        if (s16(cpu_regs.BX) < 0) return;
        R.poll(head);
    }
}

// Codes 3 to 6 off the screen, per pixel from the row pointer [BP-10]
// (CX pixels, DL the colour); exit 1.
template <class P>
void steep(Here<P>& R, uint16_t code) {
    const bool known = code == 5;
    const Ip pixels{known ? CODE5_PIXELS : R.entry}, planes_at{known ? CODE5_PLANES : R.entry};
    const Ip step3{known ? CODE5_STEP3 : R.entry};
    for (;;) {
        // Step 1: MOV BX,[BP-10]; MOV DI,CS:[BX]; then x >> 3, the bit and
        // its complement, DH = 8, BX = 6 (the twelve of pixel_at's).
        R.block(STEEP_STEP1, pixels);
        pixel_at(R, R.word_at(R.cs, R.local(ROW_AT)));
        planes(R, planes_at);
        // Step 3: the column's move (MOV AX,[SI+0Ch] with SUB and SBB, or
        // ADD and ADC, for codes 5 and 6: the slope read each pixel), the
        // row pointer's ADD, LOOP: the five that make code 5's 19 a pixel
        // with step 1.
        R.block(PIXEL_STEP3, step3);
        switch (code) {
        case 3: R.set_local(X_INT, uint16_t(R.local(X_INT) - 1)); break;
        case 4: R.set_local(X_INT, uint16_t(R.local(X_INT) + 1)); break;
        case 5: sub_slope(R, X_FRAC, X_INT, rec(line_rec::slope)); break;
        default: add_slope(R, X_FRAC, X_INT, rec(line_rec::slope)); break;
        }
        R.set_local(ROW_AT, uint16_t(R.local(ROW_AT) + 2));
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(pixels);
    }
    exit(R, Ip{known ? CODE5_EXIT : R.entry});
}

// Code 7 off the screen from its plane step's BX - 2 (4BC4) on, and code 8
// in its own loop of the same shape; exit 2.
template <class P>
void shallow_from_plane_step(Here<P>& R, uint16_t code) {
    const bool known = code == 7;
    const Ip pixels{known ? CODE7_PIXELS : R.entry}, planes_at{known ? CODE7_PLANES : R.entry};
    const Ip step{known ? Here<P>::at(P::Rid::gfx_draw_line_next_plane_ega).off : R.entry};
    const Ip step3{known ? CODE7_STEP3 : R.entry};
    for (;;) {
        R.block(2, step);
        cpu_regs.BX = uint16_t(cpu_regs.BX - 2);
        if (s16(cpu_regs.BX) >= 0) {
            R.poll(planes_at);
            plane(R, planes_at);
            set_hi(cpu_regs.DX, uint8_t(hi(cpu_regs.DX) >> 1));
            if (known) R.pass_other(P::Rid::gfx_draw_line_next_plane_ega);
            continue;
        }
        // Step 3: MOV AX,[SI+0Ch]; ADD [BP-6],AX; ADC [BP-8],0; the
        // column's DEC or INC; LOOP.
        R.block(PIXEL_STEP3, step3);
        add_slope(R, Y_FRAC, Y_INT, rec(line_rec::slope));
        R.set_local(X_INT, uint16_t(R.local(X_INT) + (code == 7 ? -1 : 1)));
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(pixels);
        R.block(SHALLOW_STEP1, pixels);
        pixel_at(R, row(R, R.local(Y_INT)));
        plane(R, planes_at);
        set_hi(cpu_regs.DX, uint8_t(hi(cpu_regs.DX) >> 1));
        if (known) R.pass_other(P::Rid::gfx_draw_line_next_plane_ega);
    }
    exit(R, Ip{known ? CODE7_EXIT : R.entry});
}

// The screen close: the planar close's own body at 4C54.
template <class P>
void screen_close(Here<P>& R) {
    R.pass(P::Rid::gfx_planar_close_ega);
    planar_close(R, Ip{Here<P>::at(P::Rid::gfx_planar_close_ega).off});
}

// Moving the screen pixel one left or right: the bit in AH, the byte DI.
inline void screen_left() {
    uint8_t b = uint8_t(hi(cpu_regs.AX) << 1);
    if (b == 0) b = 0x01, cpu_regs.DI = uint16_t(cpu_regs.DI - 1);
    set_hi(cpu_regs.AX, b);
}
inline void screen_right() {
    uint8_t b = uint8_t(hi(cpu_regs.AX) >> 1);
    if (b == 0) b = 0x80, cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
    set_hi(cpu_regs.AX, b);
}
// Bit mask AH, then (`after` instructions charged once the write is made,
// the run ending at it) the latches loaded and the colour BL written.
template <class P>
void screen_plot(Here<P>& R, uint32_t after) {
    R.out16(cpu_regs.DX, cpu_regs.AX);
    R.block(after);
    set_hi(cpu_regs.BX, cpu_read_byte(SCREEN, cpu_regs.DI));
    cpu_write_byte(SCREEN, cpu_regs.DI, lo(cpu_regs.BX));
}

// Code 8's pixel on the screen (4D08): OUT, the latch read, the write,
// SHR AH,1 and its JNZ; MOV AH,80h and INC DI where the bit leaves the byte.
// The run ends at the OUT: the four after it are the next run's.
template <class P>
void screen_right_pixel(Here<P>& R) {
    R.block(1, Ip{CODE8_SCREEN_PIXELS});
    screen_plot(R, 4);
    if (hi(cpu_regs.AX) == 0x01) R.block(2);
    screen_right();
    R.pass_other(P::Rid::gfx_draw_line_screen_step_ega);
}

// Code 8 on the screen from its row step (4D16) on: SI the slope, [BP-6]
// the y fraction; then the loop to the close. The step is the fraction's
// ADD and its JNC, with ADD DI,CS:[BF9E] on a carry (the stride read each
// time: the 12 bytes to the LOOP's end hold no register for it); then the
// LOOP.
template <class P>
void screen_right_from_step(Here<P>& R) {
    const Ip step{Here<P>::at(P::Rid::gfx_draw_line_screen_step_ega).off};
    for (;;) {
        R.block(2, step);
        const uint32_t f = uint32_t(R.local(Y_FRAC)) + cpu_regs.SI;
        R.set_local(Y_FRAC, uint16_t(f));
        if (f >> 16) {
            R.block(1);
            add_stride(R);
        }
        R.block(1);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(Ip{CODE8_SCREEN_PIXELS});
        screen_right_pixel(R);
    }
    // The LOOP falls through at 4D22 to a near JMP back to exit 3 (4C54),
    // out of a short jump's reach: an instruction of its own, a poll point.
    R.block(1, Ip{CODE8_SCREEN_LAST});
    R.poll(Ip{Here<P>::at(P::Rid::gfx_planar_close_ega).off});
    screen_close(R);
}

// The off-screen cases (table at CS:493D); also codes 10 to 19 on the
// screen, the two tables lying back to back.
template <class P>
void off_screen_case(Here<P>& R, uint16_t code) {
    switch (code) {
    case 0:
    case 1:
        // The record's words pushed, the height 1 by MOV and PUSH; the fill
        // is 2AF7:4D90, this segment's own: PUSH CS and the near CALL; then
        // its ADD SP before the exit.
        // Each word is read as it is pushed, the last argument first.
        R.block(8);
        {
            const uint16_t colour = rec(line_rec::colour);
            const uint16_t count = rec(line_rec::count);
            const uint16_t y = rec(line_rec::start_y);
            const uint16_t x = rec(line_rec::start_x);
            R.call_far(P::Rid::gfx_fill_rect_ega, x, y, count, uint16_t(1), colour);
        }
        R.block(1);
        return exit(R, Ip{R.entry});
    case 9:
        R.block(5);  // three words pushed; PUSH CS and the CALL of 2AF7:97B9
        {
            const uint16_t colour = rec(line_rec::colour);
            const uint16_t y = rec(line_rec::start_y);
            const uint16_t x = rec(line_rec::start_x);
            R.call_far(P::Rid::gfx_put_pixel_ega, x, y, colour);
        }
        R.block(1);
        return exit(R, Ip{R.entry});
    case 2: {
        // MOV CX; MOV DX; the row's table entry (MOV BX,[SI+6], SHL, ADD)
        // and its word into DI; then the pixel's step 1 as the other codes
        // run it: x >> 3 by three SHR AX,1 and its ADD, x AND 7, the mask
        // and its complement, DH = 8, BX = 6.
        R.block(2 + 3 + 1 + 12);
        cpu_regs.CX = rec(line_rec::count);
        cpu_regs.DX = rec(line_rec::colour);
        pixel_at(R, row(R, rec(line_rec::start_y)));
        const uint16_t stride = ctx(R, draw_ctx::row_stride);
        for (;;) {
            planes(R, Ip{R.entry});
            R.block(5);
            set_hi(cpu_regs.DX, 8);
            cpu_regs.BX = 6;
            cpu_regs.DI = uint16_t(cpu_regs.DI + stride);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll();
        }
        return exit(R, Ip{R.entry});
    }
    case 3:
    case 4:
    case 5:
    case 6:
        R.block(6, Ip{code == 5 ? CODE5_SET_UP : R.entry});
        cpu_regs.CX = rec(line_rec::count);
        {
            // y, doubled, then the row table's word added to it.
            const uint16_t y = rec(line_rec::start_y);
            cpu_regs.BX = uint16_t(y * 2 + ctx(R, draw_ctx::row_table));
        }
        R.set_local(ROW_AT, cpu_regs.BX);
        cpu_regs.DX = rec(line_rec::colour);
        return steep(R, code);
    default:  // 7, 8
        // MOV CX,[SI+0Eh]; MOV DX,[SI+10h]: the six bytes up to the pixel
        // loop's head, where the first pixel runs the same step 1 as the rest.
        R.block(2, Ip{code == 7 ? CODE7_SET_UP : R.entry});
        cpu_regs.CX = rec(line_rec::count);
        cpu_regs.DX = rec(line_rec::colour);
        R.block(SHALLOW_STEP1, Ip{code == 7 ? CODE7_PIXELS : R.entry});
        pixel_at(R, row(R, R.local(Y_INT)));
        plane(R, Ip{code == 7 ? CODE7_PLANES : R.entry});
        set_hi(cpu_regs.DX, uint8_t(hi(cpu_regs.DX) >> 1));
        if (code == 7) R.pass(P::Rid::gfx_draw_line_next_plane_ega);
        return shallow_from_plane_step(R, code);
    }
}

}  // namespace gfx_line_ega_detail

template <class P>
void gfx_draw_line_ega() {
    using namespace gfx_line_ega_detail;
    Here<P> R{P::Rid::gfx_draw_line_ega};
    R.enter(LOCALS);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; SUB SP,10; PUSH SI; PUSH DI; MOV SI,[BP+6]; each
    // accumulator's MOV, ADD 8000h, store, MOV, ADC 0, store; the screen
    // test and its jump.
    R.block(5 + 1 + 2 * 6 + 2);
    cpu_regs.SI = R.arg(0);
    const uint32_t x = uint32_t(rec(line_rec::frac_x)) + 0x8000;
    R.set_local(X_FRAC, uint16_t(x));
    R.set_local(X_INT, uint16_t(rec(line_rec::start_x) + (x >> 16)));
    const uint32_t y = uint32_t(rec(line_rec::frac_y)) + 0x8000;
    R.set_local(Y_FRAC, uint16_t(y));
    R.set_local(Y_INT, uint16_t(rec(line_rec::start_y) + (y >> 16)));
    // Each way loads the direction code for its own dispatch, after the
    // screen test.
    if (!on_screen(R)) {
        R.block(3);
        const uint16_t code = rec(line_rec::direction);
        if (code >= CODES) R.jump_table_out_of_range(code, Ip{OFF_SCREEN_TABLE_AT});
        return off_screen_case(R, code);
    }

    // The screen: ES = A000h through AX; map mask 0Fh and write mode 2, each
    // MOV DX, MOV AX and the word OUT; then the first pixel's byte (the
    // row's word through the table, x >> 3 by MOV CL,3 and SHR before CX
    // takes the count, the ADD) and bit (x AND 7, its mask into AH, AL =
    // 8), the colour's byte into BL (MOV BL,[SI+10h], for every code), the
    // count, and the case's jump (its index doubled).
    R.block(2 + 3);
    cpu_regs.ES = SCREEN;
    reg(R, SEQ, SEQ_MAP_MASK, 0x0F);
    R.block(3);
    reg(R, GC, GC_MODE, WRITE_MODE_2);
    R.block(4 + 2 + 2 + 1 + 3 + 1 + 1 + 3);
    const uint16_t row_at = row(R, R.local(Y_INT));
    const uint16_t xi = R.local(X_INT);
    cpu_regs.DI = uint16_t(row_at + (xi >> 3));
    cpu_regs.AX = uint16_t(R.ds_byte(uint16_t(P::ds::gfx_line_pixel_bits + (xi & 7))) << 8 | GC_BIT_MASK);
    cpu_regs.DX = GC;
    set_lo(cpu_regs.BX, cpu_read_byte(cpu_regs.DS, uint16_t(cpu_regs.SI + line_rec::colour)));
    cpu_regs.CX = rec(line_rec::count);
    const uint16_t code = rec(line_rec::direction);
    if (code >= 2 * CODES) R.jump_table_out_of_range(code, Ip{SCREEN_TABLE_AT});
    if (code >= CODES) return off_screen_case(R, uint16_t(code - CODES));
    if (code <= 1 || code == 9) return off_screen_case(R, code);
    // The case's own reads: the slope where the code steps by it.
    if (code == 8) {
        R.block(1);  // the slope into SI
        cpu_regs.SI = rec(line_rec::slope);
        screen_right_pixel(R);
        return screen_right_from_step(R);
    }
    const uint16_t slope = code >= 5 ? rec(line_rec::slope) : 0;
    // The case's set-up: for codes 5 to 7 the slope into a register, for
    // code 2 the one bit mask write; codes 3 and 4 go straight to the loop.
    if (code != 3 && code != 4) R.block(1);
    if (code == 2) R.out16(cpu_regs.DX, cpu_regs.AX);
    // A pixel: the OUT of its bit mask (code 2: none), the latch read and
    // the write, then the code's step and the LOOP: code 2 the stride's ADD
    // (six charged); codes 3 and 4 the ADD and the bit's shift with its
    // jump, two more where the bit leaves the byte; codes 5 and 6 the ADD,
    // the fraction's SUB or ADD and its jump, the shift and its jump on a
    // borrow or carry, two more where the bit leaves the byte; code 7 the
    // shift and its jump (two more where the bit leaves), the fraction's ADD
    // and its jump, the stride's ADD on a carry. A run ends at the OUT, the
    // pass's first instruction: the rest is the next run's.
    auto wraps = [](bool left) { return hi(cpu_regs.AX) == (left ? 0x80 : 0x01); };
    for (;;) {
        if (code == 2) {
            R.block(6);
            set_hi(cpu_regs.BX, cpu_read_byte(SCREEN, cpu_regs.DI));
            cpu_write_byte(SCREEN, cpu_regs.DI, lo(cpu_regs.BX));
        } else {
            R.block(1);
            screen_plot(R, code <= 6 ? 6 : 7);
        }
        switch (code) {
        case 2: add_stride(R); break;
        case 3:
        case 4:
            add_stride(R);
            if (wraps(code == 3)) R.block(2);
            code == 3 ? screen_left() : screen_right();
            break;
        case 5: {
            add_stride(R);
            const uint16_t f = R.local(X_FRAC);
            R.set_local(X_FRAC, uint16_t(f - slope));
            if (f < slope) {
                R.block(wraps(true) ? 4 : 2);
                screen_left();
            }
            break;
        }
        case 6: {
            add_stride(R);
            const uint32_t f = uint32_t(R.local(X_FRAC)) + slope;
            R.set_local(X_FRAC, uint16_t(f));
            if (f >> 16) {
                R.block(wraps(false) ? 4 : 2);
                screen_right();
            }
            break;
        }
        default: {  // 7
            if (wraps(true)) R.block(2);
            screen_left();
            const uint32_t f = uint32_t(R.local(Y_FRAC)) + slope;
            R.set_local(Y_FRAC, uint16_t(f));
            if (f >> 16) {
                R.block(1);
                add_stride(R);
            }
            break;
        }
        }
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll();
    }
    // The LOOP falls through to a JMP to the close (4C54). Six cases share
    // that close and at most one lies just before it; which one is not
    // known, so each jumps, a run at the entry.
    R.block(1);
    screen_close(R);
}

template <class P>
void gfx_draw_line_steep_left_ega() {
    using namespace gfx_line_ega_detail;
    Here<P> R{P::Rid::gfx_draw_line_steep_left_ega};
    // One byte into the set-up's addition: the row table's base comes from
    // the data segment's word at the context's offset, not the context.
    R.block(3);
    cpu_regs.BX = uint16_t(cpu_regs.BX + R.ds_word(uint16_t(P::cs::ctx_current + draw_ctx::row_table)));
    R.set_local(ROW_AT, cpu_regs.BX);
    cpu_regs.DX = rec(line_rec::colour);
    steep(R, 5);
}

template <class P>
void gfx_draw_line_stop_ega() {
    Here<P> R{P::Rid::gfx_draw_line_stop_ega};
    // The displacement byte of a jump: no instruction of the program starts
    // here. Reaching it is the stop for code not translated.
    R.block(7);
    cpu_ip = R.entry;
    cpu_untranslated_instruction();
}

template <class P>
void gfx_draw_line_next_plane_ega() {
    Here<P> R{P::Rid::gfx_draw_line_next_plane_ega};
    gfx_line_ega_detail::shallow_from_plane_step(R, 7);
}

template <class P>
void gfx_draw_line_screen_step_ega() {
    Here<P> R{P::Rid::gfx_draw_line_screen_step_ega};
    gfx_line_ega_detail::screen_right_from_step(R);
}
