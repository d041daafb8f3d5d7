// The line drawer of the CGA program (see cga_line.h). Included only by the
// module file that instantiates it.
#pragma once

#include "game/cga/cga_line.h"
#include "game/common/gfx_cells.h"
#include "game/kit/alu.h"

namespace cga_line_detail {

// The frame: BP, 14 bytes of locals, SI, DI.
constexpr uint16_t LOCALS = 0x0E;
constexpr int FX = -2, X = -4, FY = -6, Y = -8, STEP = -10, YI = -12, COLOUR = -14;
constexpr uint16_t HALF = 0x8000;  // rounds a 16.16 value to the nearest integer
constexpr uint16_t CODES = 10;

inline void line_exit(const Routine& R) {  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
    R.block(5, Ip{0x45B9});
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// The pixel at ES:(row word at CS:SI) + column under the single-pixel mask,
// in two read-modify-writes: AND with the keep mask, then OR the colour.
// The mask and the pattern byte are read before the row's word.
template <class P>
void pixel(const Routine& R, uint16_t x) {
    const uint8_t m = R.ds_byte(uint16_t(P::ds::line_pixel_masks + (x & 3)));
    cpu_regs.BX = uint16_t(x >> 2);
    set_hi(cpu_regs.AX, uint8_t(~m));
    set_lo(cpu_regs.AX, uint8_t(m & R.local_byte(COLOUR)));
    cpu_regs.DI = R.word_at(R.cs, cpu_regs.SI);
    const uint16_t at = uint16_t(cpu_regs.BX + cpu_regs.DI);
    R.set_byte_at(cpu_regs.ES, at, uint8_t(R.byte_at(cpu_regs.ES, at) & hi(cpu_regs.AX)));
    R.set_byte_at(cpu_regs.ES, at, uint8_t(R.byte_at(cpu_regs.ES, at) | lo(cpu_regs.AX)));
}

// The last byte of a run (4414h) under AH AND the end mask of BX, then the
// exit: its five instructions and the jump to the exit at 45B9h. AH and AL
// each AND the mask from memory.
template <class P>
void run_last_byte(const Routine& R) {
    R.block(6, Ip{0x4414});
    const uint16_t end = uint16_t(P::ds::line_end_masks + cpu_regs.BX);
    set_hi(cpu_regs.AX, uint8_t(~(hi(cpu_regs.AX) & R.ds_byte(end))));
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) & hi(cpu_regs.AX)));
    set_lo(cpu_regs.AX, uint8_t(lo(cpu_regs.AX) & R.ds_byte(end)));
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) | lo(cpu_regs.AX)));
    line_exit(R);
}

// From 4408h: BX = CX AND 3, CX/4 whole bytes of AL, the last byte. AND
// BX,3, two SHR CX,1 and the jump past the string store (4408h to 4411h);
// CLD and REP STOSB (4411h to 4414h) when there are whole bytes.
template <class P>
void run_rest(const Routine& R) {
    R.block(4, Ip{0x4408});
    cpu_regs.BX = uint16_t(cpu_regs.BX & 3);
    cpu_regs.CX = uint16_t(cpu_regs.CX >> 2);
    if (cpu_regs.CX != 0) {
        R.block(2, Ip{0x4411});
        cpu_regs.DF = 0;
        R.rep_stosb();
    }
    run_last_byte<P>(R);
}

// From 43EAh: the run's first byte under the start mask in AL. MOV AH,AL,
// AND AL,[BP-0Eh], SUB CL, SBB CH,0 and JL (43EAh to 43F8h); a run inside
// its first byte then adds 4 to CX, takes BX from it and jumps to the last
// byte.
template <class P>
void run_from_first(Here<P>& R) {
    R.block(5, Ip{0x43EA});
    set_hi(cpu_regs.AX, lo(cpu_regs.AX));
    set_lo(cpu_regs.AX, uint8_t(lo(cpu_regs.AX) & R.local_byte(COLOUR)));
    const uint8_t first = R.ds_byte(uint16_t(P::ds::line_start_counts + cpu_regs.BX));
    const uint16_t n = cpu_regs.CX;
    cpu_regs.CX = uint16_t(n - first);
    if (int16_t(n) < int16_t(first)) {  // the run ends inside its first byte
        R.block(3);
        cpu_regs.CX = uint16_t(cpu_regs.CX + 4);
        cpu_regs.BX = cpu_regs.CX;
        return run_last_byte<P>(R);
    }
    R.block(7, Ip{0x43F8});
    set_hi(cpu_regs.AX, uint8_t(~hi(cpu_regs.AX)));
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) & hi(cpu_regs.AX)));
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) | lo(cpu_regs.AX)));
    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
    cpu_regs.AX = uint16_t(0xFF00 | R.local_byte(COLOUR));
    cpu_regs.BX = cpu_regs.CX;
    R.pass(P::Rid::gfx_draw_line_hrun_rest_cga);
    run_rest<P>(R);
}

// MOV SI,[BP-8]; SHL SI,1; ADD SI,CS:[row table]; MOV BX,[BP-4]: the row
// entry of y and the column, read in that order.
template <class P>
void row_entry(const Routine& R) {
    const uint16_t y = R.local(Y);
    cpu_regs.SI = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
    cpu_regs.BX = R.local(X);
}

// The shallow cases' pass (7 steps left, 8 right): the pixel at BX of the
// row whose table entry SI addresses, then the next column and the row from
// its fraction; CX passes. The left-stepping loop is the one at 457Dh, its
// pass the 47 bytes from 458Ah to the exit: MOV DI,BX; AND DI,3; SHR BX,1
// twice; MOV AL,[DI+717Ch]; MOV AH,AL; NOT AH; AND AL,[BP-0Eh]; MOV
// DI,CS:[SI]; AND and OR ES:[BX+DI]; DEC word [BP-4]; ADD SI,2; MOV
// AX,[BP-0Ah]; ADD [BP-6],AX; ADC word [BP-8],0; LOOP. The right-stepping
// one is a loop of its own, at no offset the texts give.
constexpr uint32_t LEFT_PASS = 17, RIGHT_PASS = 14;

template <class P>
void shallow_passes(Here<P>& R, int dx) {
    const Ip pass{dx < 0 ? uint16_t(0x458A) : R.entry}, head{dx < 0 ? uint16_t(0x457D) : R.entry};
    for (;;) {
        R.block(dx < 0 ? LEFT_PASS : RIGHT_PASS, pass);
        pixel<P>(R, cpu_regs.BX);
        R.set_local(X, uint16_t(R.local(X) + dx));
        cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
        const uint16_t step = R.local(STEP);  // MOV AX,[BP-0Ah], then ADD [BP-6],AX
        const uint32_t f = uint32_t(R.local(FY)) + step;
        R.set_local(FY, uint16_t(f));
        R.set_local(Y, uint16_t(R.local(Y) + (f >> 16)));
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(head);
        R.block(4, head);
        row_entry<P>(R);
    }
    line_exit(R);
}

// The steep and straight cases (2 to 6): one pixel a row from row Yi down,
// x moved by dx or by the x fraction's carry (dx 0 with a signed step).
// A pass of the steep and straight cases: the pixel's fourteen with the
// row entry's step and LOOP (MOV BX,[BP-4]; MOV DI,BX; AND DI,3; SHR BX,1
// twice; MOV AL,[DI+717Ch]; MOV AH,AL; NOT AH; AND AL,[BP-0Eh]; MOV
// DI,CS:[SI]; AND and OR ES:[BX+DI]; ADD SI,2; LOOP), the diagonals' INC or
// DEC of the column word, the leaning cases' MOV AX,[BP-0Ah], the ADD or
// SUB into the x fraction and the ADC or SBB of its carry into the column.
inline uint32_t steep_pass(int dx, int frac) { return frac != 0 ? 17 : dx != 0 ? 15 : 14; }

// MOV CX,[SI+0Ch]: a counting case's pixel count, from the record SI still
// addresses. The pixel loops count down after each pixel, so a count of 0
// runs them through 65536 pixels: rows and columns far past every
// surface's, its row-offset table and its block. The clipper never hands
// such a record over; said in every run.
inline void load_count(const Routine& R, uint16_t rec) {
    cpu_regs.CX = R.ds_word(uint16_t(rec + line_rec::count));
    if (cpu_regs.CX == 0) R.index_past_table("the line's pixels", "pixel", 0, 0);
}

template <class P>
void steep_passes(Here<P>& R, uint16_t rec, int dx, int frac) {
    // The count's load; MOV SI,[BP-0Ch]; SHL SI,1; ADD SI,CS:[row table]:
    // the row's entry, as the shallow passes' head finds it (with BX as
    // well) in its 13 bytes.
    R.block(4);
    load_count(R, rec);
    const uint16_t yi = R.local(YI);
    cpu_regs.SI = uint16_t(gfx_cell<P>(R, draw_ctx::row_table) + 2 * yi);
    for (;;) {
        R.block(steep_pass(dx, frac));
        const uint16_t x = R.local(X);
        pixel<P>(R, x);
        // The column word moves in memory (INC, DEC, or ADC or SBB after the
        // step read into AX and added to or taken from the fraction).
        if (frac > 0) {
            const uint16_t step = R.local(STEP);
            const uint32_t f = uint32_t(R.local(FX)) + step;
            R.set_local(FX, uint16_t(f));
            R.set_local(X, uint16_t(R.local(X) + (f >> 16)));
        } else if (frac < 0) {
            const uint16_t step = R.local(STEP);
            const uint16_t old = R.local(FX);
            R.set_local(FX, uint16_t(old - step));
            R.set_local(X, uint16_t(R.local(X) - (old < step ? 1 : 0)));
        } else if (dx != 0) {
            R.set_local(X, uint16_t(R.local(X) + dx));
        }
        cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll();
    }
    line_exit(R);
}

}  // namespace cga_line_detail

template <class P>
void gfx_draw_line_cga() {  // 2ADC:436A (near pointer to a LineRecord)
    using namespace cga_line_detail;
    Here<P> R{P::Rid::gfx_draw_line_cga};
    R.enter(0);
    cpu_regs.SP = uint16_t(cpu_regs.SP - LOCALS);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; SUB SP,0Eh; PUSH SI; PUSH DI; MOV SI,[BP+6];
    // x by LODSW, MOV DX,[SI], ADD AX,8000h, ADC DX,0 and its two stores;
    // y by two loads, Yi stored, ADD, ADC and two stores; the step and the
    // colour each a load and a store; MOV ES,CS:[86DAh]; the code's load
    // and SHL; the case JMP: 27 in the 69 bytes and the jump's 5.
    R.block(27);
    const uint16_t rec = R.arg(0);
    auto field = [&](uint16_t f) { return R.ds_word(uint16_t(rec + f)); };
    const uint32_t fx = uint32_t(field(line_rec::frac_x)) + HALF;
    R.set_local(FX, uint16_t(fx));
    R.set_local(X, uint16_t(field(line_rec::start_x) + (fx >> 16)));
    const uint32_t fy = uint32_t(field(line_rec::frac_y)) + HALF;
    R.set_local(FY, uint16_t(fy));
    const uint16_t yi = field(line_rec::start_y);
    R.set_local(Y, uint16_t(yi + (fy >> 16)));
    R.set_local(YI, yi);
    R.set_local_byte(COLOUR, R.ds_byte(uint16_t(rec + line_rec::colour)));
    R.set_local(STEP, field(line_rec::slope));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    const uint16_t doubled = uint16_t(field(line_rec::direction) << 1);
    const uint16_t code = uint16_t(doubled >> 1);
    if (code >= CODES) R.jump_table_out_of_range(doubled);
    // The set-up before the jump leaves the count alone (its 69 bytes and
    // the jump's 5 reach the ten-entry table, which ends at the run's case
    // at 43C8h): each case that counts pixels loads it into CX itself, the
    // one pixel of code 9 never.
    switch (code) {
    case 0:
    case 1: {
        // The 34 bytes to 43EAh: MOV BX,[BP-8]; SHL BX,1; ADD BX,CS:[86E2h];
        // MOV DI,CS:[BX]; MOV BX,[BP-4]; MOV AX,BX; SHR AX,1 twice; ADD
        // DI,AX; AND BX,3; MOV CX from the record; MOV AL,[BX+7170h].
        R.block(12, Ip{0x43C8});
        const uint16_t row = gfx_row<P>(R, R.local(Y));
        const uint16_t x = R.local(X);
        cpu_regs.DI = uint16_t(row + (x >> 2));
        cpu_regs.BX = uint16_t(x & 3);
        cpu_regs.CX = field(line_rec::count);
        set_lo(cpu_regs.AX, R.ds_byte(uint16_t(P::ds::line_start_masks + cpu_regs.BX)));
        R.pass(P::Rid::gfx_draw_line_hrun_cga);
        return run_from_first<P>(R);
    }
    case 2: return steep_passes<P>(R, rec, 0, 0);
    case 3: return steep_passes<P>(R, rec, -1, 0);
    case 4: return steep_passes<P>(R, rec, 1, 0);
    case 5: return steep_passes<P>(R, rec, 0, -1);
    case 6: return steep_passes<P>(R, rec, 0, 1);
    case 7:
        // The left-stepping case loads the count and goes on into its loop
        // (457Dh on): its first pass's row entry and column are the loop
        // head's.
        R.block(1);
        load_count(R, rec);
        R.block(4, Ip{0x457D});
        row_entry<P>(R);
        return shallow_passes<P>(R, -1);
    case 8:
        R.block(5);
        load_count(R, rec);
        row_entry<P>(R);
        return shallow_passes<P>(R, 1);
    default: {  // 9: one pixel, unrounded, in the colour of its own bit pair
        // The bit pair: MOV CL from x, AND CL,3, INC CL, SHL CL,1, MOV AL,
        // [BP-0Eh], ROL AL,CL and AND AX,3; AX, y and x pushed; PUSH CS and
        // the CALL. One instruction a push: y and x are pushed from the
        // record, so x is read again after y.
        R.block(12);
        const uint16_t x = field(line_rec::start_x);
        const uint16_t c = uint16_t((R.local_byte(COLOUR) >> (6 - 2 * (x & 3))) & 3);
        const uint16_t y = field(line_rec::start_y);
        R.call_far(P::Rid::gfx_put_pixel_cga, field(line_rec::start_x), y, c);
        R.block(1);  // ADD SP,6
        return line_exit(R);
    }
    }
}

// 2ADC:43EA: the run's first byte, in the line drawer's frame and registers.
template <class P>
void gfx_draw_line_hrun_cga() {
    Here<P> R{P::Rid::gfx_draw_line_hrun_cga};
    cga_line_detail::run_from_first<P>(R);
}

// 2ADC:4408: the run's whole bytes and last byte.
template <class P>
void gfx_draw_line_hrun_rest_cga() {
    Here<P> R{P::Rid::gfx_draw_line_hrun_rest_cga};
    cga_line_detail::run_rest<P>(R);
}

// 2ADC:4588: inside the left-stepping shallow loop's first instruction;
// its last two bytes pop SI and clear the direction flag.
template <class P>
void gfx_line_loop_stray_cga() {
    using namespace cga_line_detail;
    Here<P> R{P::Rid::gfx_line_loop_stray_cga};
    R.block(2);
    cpu_regs.SI = R.pop();
    cpu_regs.DF = 0;
    shallow_passes<P>(R, -1);
}
