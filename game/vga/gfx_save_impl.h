// Rectangle copies from the screen, saving a surface rectangle into a
// bitmap, and the patterned reveal (see gfx_save.h). Included only by the
// module file that instantiates them.
#pragma once

#include "game/common/gfx_cells.h"
#include "game/vga/gfx_image.h"
#include "game/vga/gfx_save.h"

namespace gfx_save_detail {

using gfx_image::At, gfx_image::WIDTH, gfx_image::HEIGHT, gfx_image::ORIGIN_X, gfx_image::ORIGIN_Y, gfx_image::POS_X,
    gfx_image::POS_Y;
constexpr uint16_t PIXELS = gfx_image::DATA;

// A cell of the screen's (the default) DrawContext.
template <class P>
uint16_t screen_cell(const Routine& R, uint16_t field) {
    return R.word_at(R.cs, uint16_t(P::cs::ctx_default + field));
}

// DEC DX and JG closing the screen copies' row loops: another row while DX
// was above 1, so a height of 0 or less (8000h, whose decrement overflows,
// among them) copies one row.
inline bool another_row() {
    const uint16_t rows = cpu_regs.DX;
    cpu_regs.DX = uint16_t(rows - 1);
    return int16_t(rows) > 1;
}

// One row copy: CX bytes from DS:SI to ES:DI.
inline void copy_row(const Routine& R, uint16_t n) {
    cpu_regs.CX = n;
    R.rep_movsb();
}

// ------------------------------------------------------ save-under

template <class P>
void save_entry(typename P::Rid id, At at) {
    Here<P> R{id};
    R.enter(10);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DI = R.arg(0);
    cpu_regs.DS = R.arg(1);
    uint16_t x, y;
    if (at == At::Header) {
        R.block(26, Ip{0x4FF0});
        x = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + POS_X));
        y = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + POS_Y));
    } else {
        R.block(15);
        corner_from_args(R, at, cpu_regs.DI, x, y);
        if (at != At::Origin) {
            R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + POS_X), x);
            R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + POS_Y), y);
        }
        R.block(14, Ip{0x500B});
    }
    R.set_local(-2, x);
    R.set_local(-4, y);
    // The common part (500Bh).
    const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + WIDTH));
    const uint16_t h = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + HEIGHT));
    R.set_local(-8, w);
    R.set_local(-10, h);
    cpu_regs.BX = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(-6, cpu_regs.BX);
    cpu_regs.DS = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.ES = R.arg(1);
    cpu_regs.DF = 0;
    cpu_regs.DI = uint16_t(R.arg(0) + PIXELS);
    // The height and the row pointer come back from the frame (MOV DX,[BP-10];
    // MOV BX,[BP-6]), and each row takes x and the width from it.
    cpu_regs.DX = R.local(-10);
    cpu_regs.BX = R.local(-6);
    for (;;) {
        R.block(7, Ip{0x5035});
        cpu_regs.SI = R.word_at(R.cs, cpu_regs.BX);
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(-2));
        copy_row(R, R.local(-8));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        if (!another_row()) break;
        R.poll(Ip{0x5035});
    }
    // The row's 17 bytes from 5035 (MOV SI,CS:[BX]; ADD SI,[BP-2]; MOV
    // CX,[BP-8]; REP MOVSB; ADD BX,2; DEC DX; JG) and these 7 fill the room
    // to 504E with a pad: the last row falls into the return at 5046.
    R.block(6, Ip{0x5046});
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// ---------------------------------------------------------- reveal

// Frame locals.
constexpr int LEFT = -2, TABLE_START = -4, TABLE_END = -6, BMP_WIDTH = -8, TWELVE_ROWS = -10, FIRST_PIXEL = -12,
              PASS = -14, PASS_OFFSET = -16, CURSOR = -18, ROW_SOURCE = -20, PATTERN = -22;
constexpr int PHASE = 2;  // the phase's argument slot, BP+10

// From the store of width x 12 (step 4) to the return.
template <class P>
void reveal_rest(Here<P>& R) {
    R.set_local(TWELVE_ROWS, cpu_regs.AX);
    cpu_regs.SI = uint16_t(cpu_regs.SI + PIXELS);
    R.set_local(FIRST_PIXEL, cpu_regs.SI);
    R.set_local(PASS, 11);
    // The left edge and the width are read from the frame where they are
    // used: each pass start's product, each row's set-up.
    for (;;) {
        R.block(13, Ip{0x4528});
        uint16_t k = R.local(PASS);
        uint16_t r = R.byte_at(R.cs, uint16_t(P::cs::reveal_pass_rows + k));
        R.set_local(PASS_OFFSET, uint16_t(r * R.local(BMP_WIDTH)));
        R.set_local(CURSOR, uint16_t(2 * r + R.local(TABLE_START)));
        cpu_regs.SI = R.local(FIRST_PIXEL);
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(PASS_OFFSET));
        R.set_local(PATTERN, R.arg(PHASE));
        for (;;) {
            // The test loads the cursor into a register that the table
            // look-up at 4556 goes through: the six instructions that fill
            // the 17 bytes from 4556 hold no reload of it. BX or DI fit
            // alike; DI (MOV DI,[cursor]; CMP DI,[end]; JAE; MOV DI,CS:[DI])
            // leaves BX as the pixel loop sets it.
            R.block(3, Ip{0x454E});
            cpu_regs.DI = R.local(CURSOR);
            if (cpu_regs.DI >= R.local(TABLE_END)) break;
            R.block(6, Ip{0x4556});
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.DI);
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(LEFT));
            cpu_regs.CX = R.local(BMP_WIDTH);
            R.set_local(ROW_SOURCE, cpu_regs.SI);
            set_hi(cpu_regs.AX, 0);
            cpu_regs.BX = R.local(PATTERN);
            for (;;) {
                R.block(4, Ip{0x4567});
                cpu_regs.BX &= 7;
                uint8_t lead = R.byte_at(R.cs, uint16_t(P::cs::reveal_lead_gaps + cpu_regs.BX));
                set_lo(cpu_regs.AX, lead);
                // SUB CX,AX and JLE: the row is done when the pixels left
                // less the gap come to 0 or below, a width with the top bit
                // set (whose subtraction may overflow) among them.
                const uint16_t left = cpu_regs.CX;
                cpu_regs.CX = uint16_t(left - lead);
                if (int16_t(left) - int(lead) <= 0) break;
                R.block(10, Ip{0x4573});
                cpu_regs.SI = uint16_t(cpu_regs.SI + lead);
                cpu_regs.DI = uint16_t(cpu_regs.DI + lead);
                R.set_byte_at(cpu_regs.ES, cpu_regs.DI, R.byte_at(cpu_regs.DS, cpu_regs.SI));
                uint8_t trail = R.byte_at(R.cs, uint16_t(P::cs::reveal_trail_gaps + cpu_regs.BX));
                set_lo(cpu_regs.AX, trail);
                cpu_regs.CX = uint16_t(cpu_regs.CX - trail);
                cpu_regs.SI = uint16_t(cpu_regs.SI + trail);
                cpu_regs.DI = uint16_t(cpu_regs.DI + trail);
                cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
                R.poll(Ip{0x4567});
            }
            R.block(5, Ip{0x458A});
            R.set_local(PATTERN, uint16_t(R.local(PATTERN) + 1));
            R.set_local(CURSOR, uint16_t(R.local(CURSOR) + 24));
            cpu_regs.SI = R.local(ROW_SOURCE);
            cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(TWELVE_ROWS));
            R.poll(Ip{0x454E});
        }
        R.block(3, Ip{0x4599});
        R.set_arg(PHASE, uint16_t(R.arg(PHASE) + 1));
        uint16_t next = uint16_t(R.local(PASS) - 1);
        R.set_local(PASS, next);
        if (int16_t(next) < 0) break;
        R.poll(Ip{0x4528});
    }
    R.block(6, Ip{0x45A1});
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// The common set-up (44FDh) with DS:SI the header and AX the top row.
template <class P>
void reveal_setup(Here<P>& R) {
    uint16_t start = uint16_t(2 * cpu_regs.AX + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(TABLE_START, start);
    // ADD AX,[SI+2] twice: the height read for each add.
    uint16_t end = uint16_t(start + R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + HEIGHT)));
    end = uint16_t(end + R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + HEIGHT)));
    R.set_local(TABLE_END, end);
    uint16_t w = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + WIDTH));
    R.set_local(BMP_WIDTH, w);
    cpu_regs.AX = w;
    R.mul16(12);
    R.pass(P::Rid::gfx_draw_bitmap_variant_c_inner);
    reveal_rest(R);
}

template <class P>
void reveal_entry(Here<P>& R, At at) {
    R.enter(22);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.SI = R.arg(0);
    cpu_regs.DS = R.arg(1);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    if (at == At::Header) {
        R.block(26, Ip{0x44E0});
        R.set_local(LEFT, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + POS_X)));
        cpu_regs.AX = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + POS_Y));
    } else {
        R.block(13, Ip{0x44C0});
        R.set_local(LEFT, R.arg(3));
        cpu_regs.AX = R.arg(4);
        R.block(14, Ip{0x44FD});
    }
    reveal_setup(R);
}

}  // namespace gfx_save_detail

template <class P>
void gfx_copy_screen_rect() {  // 2AFC:70DA
    using namespace gfx_save_detail;
    Here<P> R{P::Rid::gfx_copy_screen_rect};
    R.enter(4);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(19, Ip{0x70DA});
    const uint16_t sy = R.arg(1);
    R.set_local(-2, uint16_t(2 * sy + screen_cell<P>(R, draw_ctx::row_table)));
    const uint16_t dy = R.arg(3);
    R.set_local(-4, uint16_t(2 * dy + gfx_cell<P>(R, draw_ctx::row_table)));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DS = screen_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DF = 0;
    cpu_regs.DX = R.arg(5);
    // The row's 34 bytes to 712E hold MOV BX,[BP-2]; MOV SI,CS:[BX]; ADD
    // SI,[BP+6]; MOV BX,[BP-4]; MOV DI,CS:[BX]; ADD DI,[BP+10]; MOV
    // CX,[BP+14]; REP MOVSB; the two ADD WORD ..,2; DEC DX; JG: the columns
    // and the width are read at each row.
    for (;;) {
        R.block(12, Ip{0x710C});
        cpu_regs.BX = R.local(-2);
        cpu_regs.SI = R.word_at(R.cs, cpu_regs.BX);
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.arg(0));
        cpu_regs.BX = R.local(-4);
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.arg(2));
        copy_row(R, R.arg(4));
        R.set_local(-2, uint16_t(R.local(-2) + 2));
        R.set_local(-4, uint16_t(R.local(-4) + 2));
        if (!another_row()) break;
        R.poll(Ip{0x710C});
    }
    R.block(6, Ip{0x712E});
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

template <class P>
void gfx_copy_rect_from_screen() {  // 2AFC:617E
    using namespace gfx_save_detail;
    Here<P> R{P::Rid::gfx_copy_rect_from_screen};
    R.enter(6);
    R.push_regs(Reg::SI, Reg::DI, Reg::DS);
    R.block(31, Ip{0x617E});
    cpu_regs.DF = 0;
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DS = screen_cell<P>(R, draw_ctx::target_segment);
    const uint16_t x = R.arg(0);
    R.set_local(-2, x);
    const uint16_t y = R.arg(1);
    R.set_local(-4, uint16_t(2 * y + screen_cell<P>(R, draw_ctx::row_table)));
    cpu_regs.CX = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
    // The destination row and column: (shift + x) divided by the current width.
    const uint16_t shift = R.arg(4);
    cpu_regs.AX = uint16_t(shift + x);
    cpu_regs.DX = (cpu_regs.AX & 0x8000) ? 0xFFFF : 0;
    R.idiv16(gfx_cell<P>(R, draw_ctx::width), Ip{0x61BA});
    const uint16_t q = cpu_regs.AX, rem = cpu_regs.DX;
    R.set_local(-2, uint16_t(R.local(-2) + uint16_t(rem - x)));
    R.set_local(-6, uint16_t(cpu_regs.CX + 2 * q));
    cpu_regs.DX = R.arg(3);
    for (;;) {
        // The row's 34 bytes to 61F1: MOV CX,[BP+10]; MOV BX,[BP-4]; MOV
        // SI,CS:[BX]; ADD SI,[BP+6]; MOV BX,[BP-6]; MOV DI,CS:[BX]; ADD
        // DI,[BP-2]; REP MOVSB; the two ADD WORD ..,2; DEC DX; JG.
        R.block(12, Ip{0x61CF});
        cpu_regs.CX = R.arg(2);
        cpu_regs.BX = R.local(-4);
        cpu_regs.SI = R.word_at(R.cs, cpu_regs.BX);
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.arg(0));
        cpu_regs.BX = R.local(-6);
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(-2));
        R.rep_movsb();
        R.set_local(-4, uint16_t(R.local(-4) + 2));
        R.set_local(-6, uint16_t(R.local(-6) + 2));
        if (!another_row()) break;
        R.poll(Ip{0x61CF});
    }
    R.block(6, Ip{0x61F1});
    R.pop_regs(Reg::DS, Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_save_bitmap_at_origin() {  // 2AFC:4FA8
    gfx_save_detail::save_entry<P>(P::Rid::gfx_save_bitmap_at_origin, gfx_save_detail::At::Origin);
}
template <class P>
void gfx_save_bitmap_at() {  // 2AFC:4FCC
    gfx_save_detail::save_entry<P>(P::Rid::gfx_save_bitmap_at, gfx_save_detail::At::Explicit);
}
template <class P>
void gfx_save_bitmap() {  // 2AFC:4FF0
    gfx_save_detail::save_entry<P>(P::Rid::gfx_save_bitmap, gfx_save_detail::At::Header);
}

template <class P>
void gfx_draw_bitmap_variant_c_at() {  // 2AFC:44C0
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_at};
    gfx_save_detail::reveal_entry(R, gfx_save_detail::At::Explicit);
}
template <class P>
void gfx_draw_bitmap_variant_c() {  // 2AFC:44E0
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c};
    gfx_save_detail::reveal_entry(R, gfx_save_detail::At::Header);
}
// Inside the set-up, after the multiply: the frame, DS:SI, ES, the locals up
// to the width and AX = width x 12 as the set-up holds them.
template <class P>
void gfx_draw_bitmap_variant_c_inner() {  // 2AFC:451A
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_inner};
    R.block(4, Ip{0x451A});
    gfx_save_detail::reveal_rest(R);
}
