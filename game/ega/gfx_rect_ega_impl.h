// The EGA program's pixels and rectangles (see gfx_rect_ega.h).
#pragma once

#include "game/common/geometry/draw_context.h"
#include "game/ega/gfx_rect_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_rect_ega_detail {

using namespace ega_planar;

// The rectangles' frame: BP, SI, DI, then four words.
constexpr uint16_t LOCALS = 8;
constexpr int START = -6;   // the top-left byte: row[y] + left column
constexpr int STEP = -8;    // row stride - (right column - left column)
constexpr int MIDDLE = -10; // whole bytes between the edge bytes
constexpr int LEFT = -12;   // left column
enum Arg { X, Y, WIDTH, HEIGHT, COLOUR };
constexpr int COLOUR_BYTE = 6 + 2 * COLOUR;  // [BP+14]
constexpr Ip FILL_EXIT{0x4E39};  // the fill's exit, below its off-screen paths
constexpr Ip NARROW_SET_UP{0x4E4F};  // the two-column plane loop's set-up
constexpr Ip XOR_BODY{0xC4F6};  // the XOR rectangle's body, past both entries' frames
constexpr Ip FILL_CLIP_RIGHT{0x4D48};  // the fill's clip: MOV AX,[BP+6], the right edge's test

// The place of an entry inside the fill's body: the blocks that begin there
// report it, whichever entry the flow came in by.
template <class P>
constexpr Ip place(typename P::Rid id) {
    return Ip{Here<P>::at(id).off};
}

// The frame every entry builds: PUSH BP; MOV BP,SP; PUSH SI; PUSH DI;
// SUB SP,8.
template <class P>
void open(Here<P>& R) {
    R.block(5);
    R.enter_saving(LOCALS, Reg::SI, Reg::DI);
}
// The exit: ADD SP,8; POP DI; POP SI; POP BP; RETF, its block at `at`. SP,
// not BP, finds the saved words: an inner entry reached by a far call pops
// what lies there.
template <class P>
void close(Here<P>& R, Ip at) {
    R.block(5, at);
    cpu_regs.SP = uint16_t(kit_add16(cpu_regs.SP, LOCALS));
    R.pop_regs(Reg::DI, Reg::SI, Reg::BP);
    R.ret_far();
}
// An exit whose place is not known: the entry stands in.
template <class P>
void close(Here<P>& R) {
    close(R, Ip{R.entry});
}

// The clip of the clipped entries: whole byte columns and rows, the trimmed
// rectangle stored back into the argument words. Every test is a signed
// comparison of two 16-bit values, as a subtraction and a signed branch make
// it: the far edges compare the sums x + width and y + height with the
// window's, and a cut leaves nothing when the size is not above what it
// cuts. So a rectangle of negative size is never cut into a positive one.
// A near edge's cut stores the size first, then the edge, and the size's
// test comes after both. False: nothing is left. `right`: the place of
// the right edge's test, which the left edge's test jumps to and its cut
// falls into (the fill's MOV AX,[BP+6] at 4D48; the entry's elsewhere).
template <class P>
bool clip(Here<P>& R, Ip right) {
    auto cut = [&](Arg size, uint16_t by) {
        const uint16_t n = R.arg(size);
        R.set_arg(size, uint16_t(n - by));
        return s16(n) > s16(by);
    };
    R.block(6);
    const int16_t left = int16_t(ctx(R, draw_ctx::clip_x_min) << 3);
    if (left > s16(R.arg(X))) {
        R.block(5);
        const bool kept = cut(WIDTH, uint16_t(left - R.arg(X)));
        R.set_arg(X, uint16_t(left));
        if (!kept) return false;
    }
    R.block(6, right);
    const int16_t right_edge = int16_t(ctx(R, draw_ctx::clip_x_max) << 3);
    const uint16_t end_x = R.arg(X);
    const int16_t end = int16_t(end_x + R.arg(WIDTH));
    if (end > right_edge) {
        R.block(3);
        if (!cut(WIDTH, uint16_t(end - right_edge))) return false;
    }
    R.block(5);
    const int16_t top = s16(ctx(R, draw_ctx::clip_y_min));
    if (top > s16(R.arg(Y))) {
        R.block(5);
        const bool kept = cut(HEIGHT, uint16_t(top - R.arg(Y)));
        R.set_arg(Y, uint16_t(top));
        if (!kept) return false;
    }
    R.block(6);
    const int16_t bottom = s16(ctx(R, draw_ctx::clip_y_max));
    const uint16_t below_y = R.arg(Y);
    const int16_t below = int16_t(below_y + R.arg(HEIGHT));
    if (below > bottom) {
        R.block(3);
        if (!cut(HEIGHT, uint16_t(below - bottom))) return false;
    }
    return true;
}

// The set-up every rectangle shares: ES the plane 0 segment, DH and DL the
// edge masks from the given tables, CX the columns after the first, the
// start, step and left column in the frame; then the context's first plane
// against A000h and the jump. False: no width or no height. `at`: the
// place the checks begin at (CLD, then each size's CMP and JLE).
//
// The geometry's instructions, the fewest its steps take: ES from the
// context (1); x's load, MOV CL,3, SAR and the left column's store (4);
// x's load, AND 7 and the left mask's load into DH (3); x + width - 1 in
// AX (3); its copy, AND 7 and the right mask's load into DL (3); SAR, the
// left column subtracted and the difference into CX (3); y's load, its
// doubling, the table's address added, the row's word, the column added
// and the start's store (6); the stride's load, CX subtracted and the
// step's store (3); the target's compare and jump (2).
template <class P>
bool set_up(Here<P>& R, uint16_t left_masks, uint16_t right_masks, Ip at) {
    R.block(3, at);
    cpu_regs.DF = 0;
    if (s16(R.arg(WIDTH)) <= 0) return false;
    R.block(2);
    if (s16(R.arg(HEIGHT)) <= 0) return false;
    R.block(28);
    // Each word and byte read as its instruction loads it: x three times,
    // the left mask before the width, the left column from the frame where
    // it is subtracted and added.
    cpu_regs.ES = ctx(R, draw_ctx::target_segment);
    R.set_local(LEFT, uint16_t(s16(R.arg(X)) >> 3));
    const uint8_t left_mask = R.ds_byte(uint16_t(left_masks + (R.arg(X) & 7)));
    uint16_t last = R.arg(X);
    last = uint16_t(last + R.arg(WIDTH) - 1);
    const uint8_t right_mask = R.ds_byte(uint16_t(right_masks + (last & 7)));
    cpu_regs.DX = uint16_t(left_mask << 8 | right_mask);
    cpu_regs.CX = uint16_t((s16(last) >> 3) - s16(R.local(LEFT)));
    const uint16_t first_row = row(R, R.arg(Y));
    R.set_local(START, uint16_t(first_row + R.local(LEFT)));
    R.set_local(STEP, uint16_t(ctx(R, draw_ctx::row_stride) - cpu_regs.CX));
    return true;
}

// A screen column: its Bit Mask write (MOV AL,8; MOV AH,mask; OUT DX,AX,
// DX already 3CEh but for the path's first, whose MOV DX,3CEh is in
// `mask_write`), DI from the start ([BP-6], loaded again for each pass)
// and `past` (what `start_loads` adds, after the middle count [BP-10] when
// `middle`), the height into CX and the colour into AL; then the height's
// lines from DI down by the stride, each byte read (the latches) and
// written with the colour.
// No register holds the stride: each row adds the context's word
// (ADD DI,CS:[ctx+20]), read after the row's write. The count runs as LOOP
// does.
template <class P>
void column(Here<P>& R, uint8_t mask, uint16_t past, uint32_t mask_write, uint32_t start_loads,
            bool middle = false) {
    R.block(mask_write + start_loads + 2);
    reg(R, GC, GC_BIT_MASK, mask);
    cpu_regs.DI = R.local(START);
    if (middle) cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(MIDDLE));
    cpu_regs.DI = uint16_t(cpu_regs.DI + past);
    const uint8_t colour = R.arg_byte(COLOUR);  // MOV AL,[BP+0Eh]
    cpu_regs.CX = R.arg(HEIGHT);
    for (;;) {
        R.block(4);
        latch_write(cpu_regs.DI, colour);
        cpu_regs.DI = uint16_t(cpu_regs.DI + ctx(R, draw_ctx::row_stride));
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll();
    }
}

// The JMP from a path's last pass back to the common exit, a poll point.
template <class P>
void jump_to_exit(Here<P>& R) {
    R.block(1);
    R.poll();
}

// The Bit Mask writes: the path's first loads DX with 3CEh (the Map Mask
// write before it left 3C4h there); the one column's mask is BH AND BL.
constexpr uint32_t FIRST_MASK = 4, NEXT_MASK = 3, BOTH_MASKS = 5;

// The screen passes after the mode and function are set: n = CX - 1 (DEC CX;
// MOV [BP-10],CX) and the signed three-way test (JL to the one column, JZ
// to the two, the wide path running on), the edge columns with their masks,
// then the middle rows under a full mask. `jump_back`: the one-column path
// runs on into the common exit, the others jump back to it. `frame_count`:
// the AND, OR and XOR bodies read the middle count back from [BP-10] for
// the right column and each line of the middle; the fill's stage reads
// only [BP-6] and [BP-8] and keeps the count it stored in a register.
template <class P>
void screen_passes(Here<P>& R, bool jump_back, bool frame_count) {
    const uint8_t left = hi(cpu_regs.DX), right = lo(cpu_regs.DX);
    const uint16_t n = uint16_t(cpu_regs.CX - 1);
    R.block(3);
    cpu_regs.CX = n;
    R.set_local(MIDDLE, n);
    if (s16(n) < 0) return column(R, uint8_t(left & right), 0, BOTH_MASKS, 1);
    R.block(1);
    column(R, left, 0, FIRST_MASK, 1);
    if (n == 0) {
        column(R, right, 1, NEXT_MASK, 2);  // MOV DI,[BP-6]; INC DI
        if (jump_back) jump_to_exit(R);
        return;
    }
    if (frame_count) column(R, right, 1, NEXT_MASK, 3, true);  // MOV DI,[BP-6]; ADD DI,[BP-10]; INC DI
    else column(R, right, uint16_t(n + 1), NEXT_MASK, 3);
    // Bit Mask FFh (MOV AX,0FF08h; OUT DX,AX), the colour into AL, DI the
    // first middle byte (MOV DI,[BP-6]; INC DI), the rows into BX and the
    // next row's step into SI (MOV SI,[BP-8]; INC SI).
    R.block(8);
    reg(R, GC, GC_BIT_MASK, 0xFF);
    const uint8_t colour = R.arg_byte(COLOUR);  // MOV AL,[BP+0Eh]
    cpu_regs.DI = uint16_t(R.local(START) + 1);
    uint16_t rows = R.arg(HEIGHT);
    const uint16_t next = uint16_t(R.local(STEP) + 1);
    for (;;) {
        R.block(1);  // MOV CX,[BP-10]
        cpu_regs.CX = frame_count ? R.local(MIDDLE) : n;
        for (;;) {
            R.block(3);
            latch_write(cpu_regs.DI, colour);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll();
        }
        R.block(3);
        cpu_regs.DI = uint16_t(cpu_regs.DI + next);
        rows = uint16_t(rows - 1);
        if (s16(rows) <= 0) break;
        R.poll();
    }
    if (jump_back) jump_to_exit(R);
}

// Bit mask FFh, then the function (when the routine set one), then write
// mode 0: each a MOV AX,imm and an OUT DX,AX, DX still 3CEh.
template <class P>
void screen_close(Here<P>& R, bool function) {
    R.block(function ? 6 : 4);
    reg(R, GC, GC_BIT_MASK, 0xFF);
    if (function) reg(R, GC, GC_ROTATE, 0);
    reg(R, GC, GC_MODE, 0);
}

// What an off-screen rectangle does to a plane byte under a mask.
enum class Op { AND, OR, XOR };
inline uint8_t apply(Op op, bool bit, uint8_t byte, uint8_t mask) {
    switch (op) {
    case Op::AND: return bit ? byte : uint8_t(byte & ~mask);
    case Op::OR: return bit ? uint8_t(byte | mask) : byte;
    case Op::XOR: break;
    }
    return bit ? uint8_t(byte ^ mask) : byte;
}
// Whether the plane's colour bit writes nothing (the rows are only walked).
inline bool idle(Op op, bool bit) { return op == Op::AND ? bit : !bit; }

// The AND, OR and XOR rectangles off the screen: per present plane, the
// plane's colour bit chooses what the rectangle's bits become.
//
// The shape's choice first: DEC CX, MOV [BP-10],CX and the JL to the one
// column, the JZ to the two. A row of one or two columns is 5; a wider
// row combines its left byte and steps DI (2), loads the middle count
// (MOV CX,[BP-10]), combines each middle byte (the combine, INC DI and
// LOOP: 3 a byte), combines its right byte and adds the step (2) and
// counts its rows in BX (DEC BX; JG): 7 and 3 a middle byte. After each
// plane the colour shifted, SI + 2, the count and the jump back (4).
template <class P>
void planes(Here<P>& R, Op op) {
    const uint8_t left = hi(cpu_regs.DX), right = lo(cpu_regs.DX);
    const uint16_t n = uint16_t(cpu_regs.CX - 1);
    R.block(3);
    R.set_local(MIDDLE, n);
    if (s16(n) >= 0) R.block(1);
    const bool wide = s16(n) > 0;
    // The wide AND and OR shapes keep the colour in its argument slot: a
    // present plane tests the slot after its loads, and every plane's end
    // shifts it in place. The others shift a copy in a register.
    const bool in_slot = wide && op != Op::XOR;
    const uint16_t slot = uint16_t(cpu_regs.BP + COLOUR_BYTE);
    uint8_t colour = in_slot ? 0 : uint8_t(R.arg(COLOUR));
    // The XOR rectangle's one column steps by the row stride (its own text
    // gives no frame word there), read once before its planes as before.
    const uint16_t xor_stride = op == Op::XOR ? ctx(R, draw_ctx::row_stride) : 0;
    for (uint16_t p = 0; p < PLANES; p++) {
        R.block(4);
        const uint16_t seg = ctx(R, plane_segment(p));
        if (seg != 0 && !(op == Op::XOR && (colour & 1) == 0)) {
            R.block(3);  // ES, DI and the row count loaded
            cpu_regs.ES = seg;
            cpu_regs.DI = R.local(START);
            uint16_t rows = R.arg(HEIGHT);
            if (in_slot) colour = R.byte_at(cpu_regs.SS, slot);
            const bool bit = (colour & 1) != 0;
            auto at = [&](uint16_t off, uint8_t mask) {
                if (!idle(op, bit)) R.set_byte_at(seg, off, apply(op, bit, R.byte_at(seg, off), mask));
            };
            for (;;) {
                R.block(wide ? 7 : 5);
                if (s16(n) < 0) {
                    // The AND and OR rows take the step [BP-8]: the stride
                    // itself but for a right end that wraps.
                    at(cpu_regs.DI, uint8_t(left & right));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + (op == Op::XOR ? xor_stride : R.local(STEP)));
                } else {
                    at(cpu_regs.DI, left);
                    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    if (wide) {
                        // MOV CX,[BP-10], then the middle bytes as LOOP counts them.
                        cpu_regs.CX = R.local(MIDDLE);
                        for (;;) {
                            R.block(3);
                            at(cpu_regs.DI, 0xFF);
                            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                            if (cpu_regs.CX == 0) break;
                            R.poll();
                        }
                    }
                    at(cpu_regs.DI, right);
                    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(STEP));
                }
                rows = uint16_t(rows - 1);
                if (s16(rows) <= 0) break;
                R.poll();
            }
        }
        R.block(4);
        if (in_slot) R.set_byte_at(cpu_regs.SS, slot, uint8_t(R.byte_at(cpu_regs.SS, slot) >> 1));
        colour = uint8_t(colour >> 1);
        if (p + 1 < PLANES) R.poll();
    }
}

// The size checks' JLE for an empty rectangle: the exit lies out of a short
// jump's reach, so it goes back to the JMP to the exit in the three bytes
// before the unclipped entry (`unclipped`), a poll point, and that JMP is
// one instruction more.
template <class P>
void empty_to_exit_jump(Here<P>& R, typename P::Rid unclipped) {
    const Ip jump{uint16_t(P::addr[size_t(unclipped)].off - 3)};
    R.poll(jump);
    R.block(1, jump);
}

// A clip that leaves nothing: its JLE goes forward to that same JMP (or the
// clip's last test falls into it), no poll point; the JMP is one
// instruction more.
template <class P>
void clipped_to_exit_jump(Here<P>& R, typename P::Rid unclipped) {
    R.block(1, Ip{uint16_t(P::addr[size_t(unclipped)].off - 3)});
}

// The body of the AND, OR and XOR rectangles from the common checks on.
// The AND and OR bodies leave an empty rectangle through the JMP before
// their unclipped entry; the XOR body returns. The AND's and OR's screen
// path lies before their plane loops and ends in the JMP past them to the
// one exit, which the plane loop's last pass runs on into; the XOR's two
// paths return each.
template <class P>
void combine(Here<P>& R, Op op, uint16_t left_masks, uint16_t right_masks, uint8_t function,
             typename P::Rid unclipped) {
    const Ip body = op == Op::XOR ? XOR_BODY : Ip{R.entry};
    if (!set_up(R, left_masks, right_masks, body)) {
        if (op != Op::XOR) empty_to_exit_jump(R, unclipped);
        return close(R);
    }
    if (on_screen(R)) {
        // MOV BX,DX (the masks into BH and BL), then three word OUTs: the
        // mode and the function through 3CEh, the Map Mask through 3C4h.
        // The target's test jumps here over the JMP to the plane loops.
        R.block(9);
        cpu_regs.BX = cpu_regs.DX;
        reg(R, GC, GC_MODE, WRITE_MODE_2);
        reg(R, GC, GC_ROTATE, function);
        reg(R, SEQ, SEQ_MAP_MASK, 0xFF);
        screen_passes(R, op != Op::XOR, true);
        screen_close(R, true);
        if (op != Op::XOR) R.block(1);  // the JMP forward to the exit
    } else {
        // The screen path's code runs well past a short jump's reach, so the
        // plane loops behind it are reached by the near JMP the target's
        // test falls through to: one instruction more, forward, no poll.
        R.block(1);
        planes(R, op);
    }
    close(R);
}

// One pixel: the bit of pixel `index` (x AND 7, in BX) of the byte at
// `off` (in DI) takes the colour, the plotter's third argument. On the
// screen ES from the context and the Map Mask (MOV DX,3C4h; MOV AX,0FF02h;
// OUT); the Bit Mask (MOV DX,3CEh; MOV AL,8; the pixel's bit into AH; OUT);
// write mode 2 (MOV AX,0205h; OUT); the latches' read, the colour's load
// and its write; then the Bit Mask FFh and mode 0 (MOV AX and OUT each).
// Off the screen the pixel's bit and its complement, the colour, the first
// plane word and the plane count (6); each plane its segment word's test
// and jump (2), where present ES from the same word, the colour's test and
// jump (3) and the OR with its JMP past the AND, or the AND; then the
// colour shifted, SI + 2, the count and the jump back (4). Each word and
// byte is read at its own step.
template <class P>
void put_pixel(Here<P>& R, uint16_t off, uint16_t index) {
    const uint16_t bit_at = uint16_t(P::ds::gfx_pixel_bits + index);
    if (on_screen(R)) {
        R.block(4);
        cpu_regs.ES = SCREEN;  // left so at return
        reg(R, SEQ, SEQ_MAP_MASK, 0xFF);
        R.block(4);
        reg(R, GC, GC_BIT_MASK, R.ds_byte(bit_at));
        R.block(2);
        reg(R, GC, GC_MODE, WRITE_MODE_2);
        R.block(3);
        (void)cpu_read_byte(SCREEN, off);
        cpu_write_byte(SCREEN, off, uint8_t(R.arg(2)));
        R.block(2);
        reg(R, GC, GC_BIT_MASK, 0xFF);
        R.block(2);
        reg(R, GC, GC_MODE, 0);
        return;
    }
    R.block(6);
    const uint8_t bit = R.ds_byte(bit_at);
    uint8_t colour = uint8_t(R.arg(2));
    for (uint16_t p = 0; p < PLANES; p++) {
        R.block(2);
        if (ctx(R, plane_segment(p)) != 0) {
            R.block((colour & 1) ? 3 + 2 : 3 + 1);
            const uint16_t seg = ctx(R, plane_segment(p));
            const uint8_t b = R.byte_at(seg, off);
            R.set_byte_at(seg, off, (colour & 1) ? uint8_t(b | bit) : uint8_t(b & ~bit));
        }
        R.block(4);
        colour = uint8_t(colour >> 1);
        if (p + 1 < PLANES) R.poll();
    }
}

// The plain plotter's body behind its frame: x's load, MOV CL,3 and SHR;
// y's load, its doubling, the table's address added, the row's word and the
// column added; x AND 7 into BX; the target's compare and jump.
constexpr uint32_t PIXEL_BODY = 12;
template <class P>
void pixel_body(Here<P>& R) {
    const uint16_t x = R.arg(0);
    const uint16_t off = uint16_t(row(R, R.arg(1)) + (x >> 3));
    put_pixel(R, off, uint16_t(x & 7));
}

// DEC AH with the flags it sets (the carry kept).
inline void dec_ah() {
    const uint8_t cf = cpu_regs.CF;
    set_hi(cpu_regs.AX, uint8_t(kit_sub8(hi(cpu_regs.AX), 1)));
    cpu_regs.CF = cf;
}

// The fill's plane loop for two columns a row, from the loop's top (AL the
// running colour, AH the planes left, SI the plane's segment word, BX the
// step), through its test at 4E7C to the exit.
template <class P>
void narrow_planes(Here<P>& R);

// Its places, which its bytes fix: the set-up's three instructions (8
// bytes) end at the plane's pass (4E57); the segment word's test and the
// loads (19) at the OR arm's row (4E6A), whose 11 bytes end at the plane's
// step (4E75); the step's 7 at the JG (4E7C), then the JMP to the exit
// (4E7E) and the AND arm: NOT DX, its row from 4E82, NOT DX again at 4E8D
// and the JMP back to the step.
constexpr Ip NARROW_PLANE{0x4E57}, NARROW_OR_ROW{0x4E6A}, NARROW_STEP{0x4E75}, NARROW_TO_EXIT{0x4E7E},
    NARROW_AND_ROW{0x4E82}, NARROW_AND_END{0x4E8D};

// The test that closes that loop, a JG back to the loop's top: greater goes
// on with the next plane, else it falls through to the JMP to the exit, an
// instruction of its own and a poll point like the loop's back edge.
template <class P>
void narrow_close(Here<P>& R) {
    R.block(1, place<P>(P::Rid::gfx_fill_rect_narrow_next_plane_ega));
    if (cpu_regs.ZF == 0 && cpu_regs.SF == cpu_regs.OF) {
        R.poll(NARROW_PLANE);
        return narrow_planes(R);
    }
    R.block(1, NARROW_TO_EXIT);
    R.poll(FILL_EXIT);
    close(R, FILL_EXIT);
}

template <class P>
void narrow_test(Here<P>& R) {
    R.pass_other(P::Rid::gfx_fill_rect_narrow_next_plane_ega);
    narrow_close(R);
}

template <class P>
void narrow_planes(Here<P>& R) {
    R.block(3, NARROW_PLANE);
    const uint16_t seg = R.word_at(R.cs, cpu_regs.SI);
    if (seg != 0) {
        R.block(5);
        cpu_regs.ES = seg;
        cpu_regs.DI = R.local(START);
        cpu_regs.CX = R.arg(HEIGHT);
        const bool set = (cpu_regs.AX & 1) != 0;
        // The OR arm lies in line and runs on into the plane's step; the
        // AND arm (NOT DX, its loop, NOT DX, the JMP back to the step) lies
        // behind the JMP to the exit at 4E7E: the 45 bytes from 4E4F to
        // 4E7C hold the set-up, the tests, the OR loop and the step alone,
        // and the 17 from 4E80 to 4E91 the AND arm.
        if (!set) {
            R.block(1);
            cpu_regs.DX = uint16_t(~cpu_regs.DX);
        }
        const Ip row_at = set ? NARROW_OR_ROW : NARROW_AND_ROW;
        for (;;) {
            R.block(5, row_at);
            const uint8_t a = R.byte_at(seg, cpu_regs.DI);
            R.set_byte_at(seg, cpu_regs.DI, set ? uint8_t(a | hi(cpu_regs.DX)) : uint8_t(a & hi(cpu_regs.DX)));
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            const uint8_t b = R.byte_at(seg, cpu_regs.DI);
            R.set_byte_at(seg, cpu_regs.DI, set ? uint8_t(b | lo(cpu_regs.DX)) : uint8_t(b & lo(cpu_regs.DX)));
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll(row_at);
        }
        if (!set) {
            R.block(2, NARROW_AND_END);  // NOT DX; the JMP back to the step, a poll point
            cpu_regs.DX = uint16_t(~cpu_regs.DX);
            R.poll(NARROW_STEP);
        }
    }
    R.block(3, NARROW_STEP);
    set_lo(cpu_regs.AX, uint8_t(lo(cpu_regs.AX) >> 1));
    cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
    dec_ah();
    narrow_test(R);
}

// The fill's plane loop for three or more columns a row (4E91 on): SI the
// first plane's segment word, the colour tested and shifted in its slot.
// Its 82 bytes up to 4EE3 hold MOV AH,4, the plane's pass from 4E93 and the
// near JMP to the exit at 4EE0, each instruction in its short form.
constexpr Ip WIDE_PLANE{0x4E93}, WIDE_TO_EXIT{0x4EE0};

template <class P>
void wide_planes(Here<P>& R) {
    R.block(1, place<P>(P::Rid::gfx_fill_rect_buffer_planes_ega));
    set_hi(cpu_regs.AX, 4);
    const uint16_t colour_at = uint16_t(cpu_regs.BP + COLOUR_BYTE);
    for (;;) {
        R.block(3, WIDE_PLANE);
        const uint16_t seg = R.word_at(R.cs, cpu_regs.SI);
        if (seg != 0) {
            R.block(5);
            cpu_regs.ES = seg;
            cpu_regs.DI = R.local(START);
            cpu_regs.BX = R.arg(HEIGHT);
            const bool set = (R.byte_at(cpu_regs.SS, colour_at) & 1) != 0;
            // The arm's own: MOV AL,0FFh (the OR loop, then the JMP past the
            // AND loop), or NOT DX and MOV AL,0 (the AND loop, then NOT DX
            // again): the 82 bytes up to 4EE3 hold the two loops so.
            R.block(set ? 1 : 2);
            if (!set) cpu_regs.DX = uint16_t(~cpu_regs.DX);
            set_lo(cpu_regs.AX, set ? 0xFF : 0x00);
            for (;;) {
                R.block(8);
                const uint8_t a = R.byte_at(seg, cpu_regs.DI);
                R.set_byte_at(seg, cpu_regs.DI, set ? uint8_t(a | hi(cpu_regs.DX)) : uint8_t(a & hi(cpu_regs.DX)));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                cpu_regs.CX = R.local(MIDDLE);
                R.rep_stosb();
                const uint8_t b = R.byte_at(seg, cpu_regs.DI);
                R.set_byte_at(seg, cpu_regs.DI, set ? uint8_t(b | lo(cpu_regs.DX)) : uint8_t(b & lo(cpu_regs.DX)));
                cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(STEP));
                cpu_regs.BX = uint16_t(cpu_regs.BX - 1);
                if (s16(cpu_regs.BX) <= 0) break;
                R.poll();
            }
            R.block(1);
            if (!set) cpu_regs.DX = uint16_t(~cpu_regs.DX);
        }
        R.block(4);
        R.set_byte_at(cpu_regs.SS, colour_at, uint8_t(R.byte_at(cpu_regs.SS, colour_at) >> 1));
        cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
        dec_ah();
        if (hi(cpu_regs.AX) == 0) break;
        R.poll(WIDE_PLANE);
    }
    // The JNZ falls through to the near JMP back to the exit, out of a
    // short jump's reach: an instruction of its own, a poll point.
    R.block(1, WIDE_TO_EXIT);
    R.poll(FILL_EXIT);
    close(R, FILL_EXIT);
}

// The fill's screen stage (4EE3 on): MOV BX,DX (the masks into BH and BL),
// write mode 2 (MOV DX,3CEh; MOV AX,0205h; OUT DX,AX) and the Map Mask
// (MOV DX,3C4h; MOV AX,0FF02h; OUT DX,AX), the passes, the close.
template <class P>
void fill_stage(Here<P>& R) {
    R.block(7, place<P>(P::Rid::gfx_fill_rect_planar_ega));
    cpu_regs.BX = cpu_regs.DX;
    reg(R, GC, GC_MODE, WRITE_MODE_2);
    reg(R, SEQ, SEQ_MAP_MASK, 0xFF);
    screen_passes(R, true, false);
    screen_close(R, false);
    close(R);
}

// The fill's body from the common checks on.
template <class P>
void fill_body(Here<P>& R) {
    // An empty rectangle: back to the JMP at 2AF7:4D8D, then the exit.
    if (!set_up(R, P::ds::gfx_left_edge_masks, P::ds::gfx_right_edge_masks, Ip{R.entry})) {
        empty_to_exit_jump(R, P::Rid::gfx_fill_rect_ega);
        return close(R, FILL_EXIT);
    }
    if (on_screen(R)) {
        // The screen stage lies past the off-screen paths and the exit, out
        // of the target test's short reach: the test falls through to a
        // near JMP to 2AF7:4EE3, one instruction more, forward, no poll.
        R.block(1);
        R.pass(P::Rid::gfx_fill_rect_planar_ega);
        return fill_stage(R);
    }
    // DEC CX, MOV [BP-10],CX, MOV SI,0BF8Ch and the JL to the one column;
    // past it the JZ to the two.
    R.block(4);
    const uint16_t middle = uint16_t(cpu_regs.CX - 1);
    R.set_local(MIDDLE, middle);
    cpu_regs.SI = uint16_t(P::cs::ctx_current + draw_ctx::target_segment);
    // The shape by the middle count as a signed word: below 0 one column
    // (a right end past 32767 wraps left of the first column), 0 two.
    if (s16(middle) < 0) {
        // One column: the masks combined, the colour in a register. Its
        // set-up (the masks ANDed, the colour, the plane count and the
        // step [BP-8], the stride itself but for a right end that wraps), then each plane as the two columns' loop takes it: the
        // segment word's test (3); where present ES, DI, the rows, the
        // colour's test and jump (5), the AND arm's NOT of the mask before
        // and after its loop or the OR arm's JMP past it; the colour
        // shifted, SI + 2, the count and the jump back (4).
        R.block(4);
        const uint8_t mask = uint8_t(hi(cpu_regs.DX) & lo(cpu_regs.DX));
        uint8_t colour = uint8_t(R.arg(COLOUR));
        const uint16_t step = R.local(STEP);
        for (uint16_t p = 0; p < PLANES; p++) {
            R.block(3);
            const uint16_t seg = R.word_at(R.cs, cpu_regs.SI);
            if (seg != 0) {
                R.block((colour & 1) ? 5 : 6);
                cpu_regs.ES = seg;
                cpu_regs.DI = R.local(START);
                cpu_regs.CX = R.arg(HEIGHT);
                for (;;) {
                    R.block(4);
                    const uint8_t b = R.byte_at(seg, cpu_regs.DI);
                    R.set_byte_at(seg, cpu_regs.DI, (colour & 1) ? uint8_t(b | mask) : uint8_t(b & ~mask));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + step);
                    cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                    if (cpu_regs.CX == 0) break;
                    R.poll();
                }
                R.block(1);
            }
            R.block(4);
            colour = uint8_t(colour >> 1);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
            if (p + 1 < PLANES) R.poll();
        }
        return close(R, FILL_EXIT);
    }
    R.block(1);  // the JZ
    if (middle == 0) {
        R.block(3, NARROW_SET_UP);
        cpu_regs.AX = uint16_t(4 << 8 | uint8_t(R.arg(COLOUR)));
        cpu_regs.BX = R.local(STEP);
        return narrow_planes(R);
    }
    R.pass(P::Rid::gfx_fill_rect_buffer_planes_ega);
    wide_planes(R);
}

}  // namespace gfx_rect_ega_detail

template <class P>
void gfx_put_pixel_ega() {
    using namespace gfx_rect_ega_detail;
    Here<P> R{P::Rid::gfx_put_pixel_ega};
    // PUSH BP; MOV BP,SP; then the body the clipped plotter jumps into.
    R.enter(0);
    R.block(2 + PIXEL_BODY);
    pixel_body(R);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void gfx_put_pixel_clipped_ega() {
    using namespace gfx_rect_ega_detail;
    Here<P> R{P::Rid::gfx_put_pixel_clipped_ega};
    // Each way out: POP BP; RETF.
    auto leave = [&] {
        R.block(2);
        R.leave_ret_far();
    };
    // PUSH BP; MOV BP,SP; y's load, its compare with clip y min and the JL;
    // the compare with clip y max and the JGE.
    R.enter(0);
    R.block(5);
    const int16_t y = s16(R.arg(1));
    if (y < s16(ctx(R, draw_ctx::clip_y_min))) return leave();
    R.block(2);
    if (y >= s16(ctx(R, draw_ctx::clip_y_max))) return leave();
    // x's load, MOV CL,3, SAR, the compare with the column min and the JL;
    // the compare with the column max and the JGE.
    R.block(5);
    const int16_t column = int16_t(s16(R.arg(0)) >> 3);
    if (column < s16(ctx(R, draw_ctx::clip_x_min))) return leave();
    R.block(2);
    if (column >= s16(ctx(R, draw_ctx::clip_x_max))) return leave();
    // The 49 bytes up to 2AF7:97B9 hold the clip and the exit but no
    // plotting of their own: a pixel inside takes the JMP into the plain
    // plotter's body behind its PUSH BP and MOV BP,SP, a place that is no
    // entry, and runs that body's steps, x and y loaded again.
    R.block(1);
    R.block(PIXEL_BODY);
    pixel_body(R);
    leave();
}

template <class P>
void gfx_fill_rect_clipped_ega() {
    using namespace gfx_rect_ega_detail;
    Here<P> R{P::Rid::gfx_fill_rect_clipped_ega};
    open(R);
    if (!clip(R, FILL_CLIP_RIGHT)) {
        clipped_to_exit_jump(R, P::Rid::gfx_fill_rect_ega);  // 2AF7:4D8D
        return close(R, FILL_EXIT);
    }
    fill_body(R);
}

template <class P>
void gfx_fill_rect_third_entry_ega() {
    Here<P> R{P::Rid::gfx_fill_rect_third_entry_ega};
    // Inside an instruction of the clipped entry's clip: no code of the
    // program comes here. Reaching it is the stop for code not translated.
    R.block(1);
    cpu_ip = R.entry;
    cpu_untranslated_instruction();
}

template <class P>
void gfx_fill_rect_ega() {
    using namespace gfx_rect_ega_detail;
    Here<P> R{P::Rid::gfx_fill_rect_ega};
    open(R);
    fill_body(R);
}

template <class P>
void gfx_fill_rect_narrow_next_plane_ega() {
    Here<P> R{P::Rid::gfx_fill_rect_narrow_next_plane_ega};
    gfx_rect_ega_detail::narrow_close(R);
}

template <class P>
void gfx_fill_rect_buffer_planes_ega() {
    Here<P> R{P::Rid::gfx_fill_rect_buffer_planes_ega};
    gfx_rect_ega_detail::wide_planes(R);
}

template <class P>
void gfx_fill_rect_planar_ega() {
    Here<P> R{P::Rid::gfx_fill_rect_planar_ega};
    gfx_rect_ega_detail::fill_stage(R);
}

template <class P>
void gfx_and_rect_clipped_ega() {
    using namespace gfx_rect_ega_detail;
    Here<P> R{P::Rid::gfx_and_rect_clipped_ega};
    open(R);
    if (!clip(R, Ip{R.entry})) {
        clipped_to_exit_jump(R, P::Rid::gfx_and_colour_rect_ega);
        return close(R);
    }
    combine(R, Op::AND, P::ds::and_fill_left_masks, P::ds::and_fill_right_masks, FUNCTION_AND, P::Rid::gfx_and_colour_rect_ega);
}

template <class P>
void gfx_and_colour_rect_ega() {
    using namespace gfx_rect_ega_detail;
    Here<P> R{P::Rid::gfx_and_colour_rect_ega};
    open(R);
    combine(R, Op::AND, P::ds::and_fill_left_masks, P::ds::and_fill_right_masks, FUNCTION_AND, P::Rid::gfx_and_colour_rect_ega);
}

template <class P>
void gfx_or_rect_clipped_ega() {
    using namespace gfx_rect_ega_detail;
    Here<P> R{P::Rid::gfx_or_rect_clipped_ega};
    open(R);
    if (!clip(R, Ip{R.entry})) {
        clipped_to_exit_jump(R, P::Rid::gfx_or_colour_rect_ega);
        return close(R);
    }
    combine(R, Op::OR, P::ds::or_fill_left_masks, P::ds::or_fill_right_masks, FUNCTION_OR, P::Rid::gfx_or_colour_rect_ega);
}

template <class P>
void gfx_or_colour_rect_ega() {
    using namespace gfx_rect_ega_detail;
    Here<P> R{P::Rid::gfx_or_colour_rect_ega};
    open(R);
    combine(R, Op::OR, P::ds::or_fill_left_masks, P::ds::or_fill_right_masks, FUNCTION_OR, P::Rid::gfx_or_colour_rect_ega);
}

template <class P>
void gfx_xor_rect_clipped_ega() {
    using namespace gfx_rect_ega_detail;
    Here<P> R{P::Rid::gfx_xor_rect_clipped_ega};
    open(R);
    if (!clip(R, Ip{R.entry})) return close(R);
    combine(R, Op::XOR, P::ds::xor_left_masks, P::ds::xor_right_masks, FUNCTION_XOR, P::Rid::gfx_xor_rect_ega);
}

template <class P>
void gfx_xor_rect_ega() {
    using namespace gfx_rect_ega_detail;
    Here<P> R{P::Rid::gfx_xor_rect_ega};
    open(R);
    combine(R, Op::XOR, P::ds::xor_left_masks, P::ds::xor_right_masks, FUNCTION_XOR, P::Rid::gfx_xor_rect_ega);
}
