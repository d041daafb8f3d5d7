// Clipped AND and OR blits and the rectangle copy into a bitmap of the CGA
// program (see cga_mask.h). Included only by the module file that
// instantiates them.
#pragma once

#include "game/cga/cga_bitmap.h"
#include "game/cga/cga_mask.h"
#include "game/common/gfx_cells.h"
#include "game/kit/alu.h"

namespace cga_mask_detail {

using namespace cga_bitmap;

// What tells the AND body from the OR body: the exit, the computed jump on
// the shift, the clip's places, for each shift its row code (the jump's
// target; the aligned code's at [0]), the places inside it (the row start
// its row loop jumps back to, the row past its DI, the left cut, the byte
// loop's head, the spill byte's test and its store, the row step and the
// JMP to the exit at the row code's end; 0 where none is), and what a
// shifted row code's load of DL, a row's start and its step charge: the
// AND's DL is one MOV, its start MOV DI,CS:[BX] and ADD DI,[BP-8], its step
// ADD SI,[BP-0Eh], INC BX, INC BX, DEC [BP-10h] and the jump back (the 13
// bytes from 3E29 to the next row code at 3E36 hold these and the JMP to
// the exit: an ADD BX,2 would not fit). The OR's row codes are the AND's
// but for the combine, DH's start of 0 and the spill's OR in place of its
// mask and AND: 71, 76 and 70 bytes from 57C3, 580A and 5856 to the next
// code hold the same DL load, row start and step.
struct Kind {
    bool is_or;
    uint16_t exit, jump;
    cga_bitmap::ClipAt clip;
    uint16_t code_at[4], rows_at[4], after_di_at[4], cut_at[4], bytes_at[4], spill_test_at[4], spill_at[4],
        steps_at[4], out_at[4];
    uint8_t edges_load, row_di, row_step;
};

// A shifted row's byte: LODSB; XOR AH,AH; the 16-bit rotation of 00:AL;
// OR AL,DH; MOV DH,AH; the AND (or OR) into ES:[DI]; INC DI; LOOP. CX holds
// the count, so the rotation is made of one-bit rotations: two for 2 bits,
// four for 4 bits, and for 6 bits XCHG AH,AL with two rotations left.
constexpr uint64_t SHIFTED_BYTE[4] = {0, 9, 11, 10};
// Each row code fills the bytes up to the next one (the three-pixel AND
// code up to its JMP at 3E7C), so each of its places lies where its bytes
// put it. The aligned code's 36 bytes: 9 to the row start, 9 to the byte,
// 7 to the row step, 8 to the JMP. A shifted code's: its DL load (3) and
// the row's DI (6), CX, DH and the left test (10), the cut (14, 15 or 11),
// the byte (17, 21 or 19), the spill's test (5) and its AND's mask and
// store (6) or OR (3), the row step (10) and the JMP (3).
constexpr Kind AND{false,
                   0x3CB6,
                   0x3D6C,
                   {0x3C97, 0x3CBE, 0x3CDF, 0x3D11, 0x3D1E},
                   {0x3D79, 0x3D9D, 0x3DE7, 0x3E36},
                   {0x3D82, 0x3DA0, 0x3DEA, 0x3E39},
                   {0, 0x3DA6, 0x3DF0, 0x3E3F},
                   {0, 0x3DB0, 0x3DFA, 0x3E49},
                   {0x3D8B, 0x3DBE, 0x3E09, 0x3E54},
                   {0, 0x3DCF, 0x3E1E, 0x3E67},
                   {0, 0x3DD4, 0x3E23, 0x3E6C},
                   {0x3D92, 0x3DDA, 0x3E29, 0x3E72},
                   {0x3D9A, 0x3DE4, 0x3E33, 0x3E7C},
                   1,
                   2,
                   5},
    OR{true,
       0x56DC,
       0x5792,
       {0x56BD, 0x56E4, 0x5705, 0x5737, 0x5744},
       {0x579F, 0x57C3, 0x580A, 0x5856},
       {0x57A8, 0x57C6, 0x580D, 0x5859},
       {0, 0x57CC, 0x5813, 0x585F},
       {0, 0x57D6, 0x581D, 0x5869},
       {0x57B1, 0x57E4, 0x582C, 0x5874},
       {0, 0x57F5, 0x5841, 0x5887},
       {0, 0x57FA, 0x5846, 0x588C},
       {0x57B8, 0x57FD, 0x5849, 0x588F},
       {0x57C0, 0x5807, 0x5853, 0x5899},
       1,
       2,
       5};

// AND: push DS, DI, SI; OR: push DS, SI, DI. Then 16 bytes of locals.
inline void blit_frame(const Routine& R, const Kind& k) {
    R.enter(0);
    if (k.is_or) R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    else R.push_regs(Reg::DS, Reg::DI, Reg::SI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - LOCALS);
    const Far bitmap = R.arg_far(BITMAP);
    cpu_regs.DS = bitmap.seg, cpu_regs.SI = bitmap.off;
}
// The exit lies in the clip, just after the bottom test of an uncut top:
// every way out from later code is a jump back to it, a poll point.
inline void blit_exit(const Routine& R, const Kind& k, bool jumped_back = true) {
    if (jumped_back) R.poll(Ip{k.exit});
    R.block(6, Ip{k.exit});
    cpu_regs.SP = uint16_t(kit_add16(cpu_regs.SP, LOCALS));  // ADD SP,10h: its flags stay
    if (k.is_or) R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    else R.pop_regs(Reg::SI, Reg::DI, Reg::DS);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// From the row code, past the reach of a conditional jump: a JMP.
inline void rows_exit(const Routine& R, const Kind& k, int p) {
    R.block(1, R.at_or_entry(k.out_at[p]));
    blit_exit(R, k);
}

// One target byte ANDed or ORed with v: a read and a write.
inline void apply(const Routine& R, const Kind& k, uint8_t v) {
    const uint8_t old = R.byte_at(cpu_regs.ES, cpu_regs.DI);
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, k.is_or ? uint8_t(old | v) : uint8_t(old & v));
}

// The aligned row code's 36 bytes (3D79-3D9D, 579F-57C3): MOV DX,[BP-10h],
// CMP word [BP-0Ch],0 and JZ to the closing JMP; a row's MOV DI,CS:[BX],
// ADD DI,[BP-8] and MOV CX,[BP-0Ch]; a byte's LODSB, the AND or OR into
// ES:[DI], INC DI and LOOP; the row step's ADD SI,[BP-0Eh], INC BX, INC BX,
// DEC DX and JG; then the JMP to the exit.
template <class P>
void aligned_rows(Here<P>& R, const Kind& k) {
    R.block(3, R.at_or_entry(k.code_at[0]));
    cpu_regs.DX = R.local(ROWS);
    if (R.local(COUNT) == 0) return rows_exit(R, k, 0);
    for (;;) {
        R.block(3, Ip{k.rows_at[0]});
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
        cpu_regs.CX = R.local(COUNT);
        for (;;) {
            R.block(4, Ip{k.bytes_at[0]});
            set_lo(cpu_regs.AX, R.byte_at(cpu_regs.DS, cpu_regs.SI));
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            apply(R, k, lo(cpu_regs.AX));
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll(Ip{k.bytes_at[0]});
        }
        R.block(5, Ip{k.steps_at[0]});
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SKIP));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        // DEC DX and JG: another row while DX was above 1, so a height of 0
        // or less (8000h, whose decrement overflows, among them) draws one row.
        const uint16_t rows = cpu_regs.DX;
        cpu_regs.DX = uint16_t(rows - 1);
        if (int16_t(rows) <= 1) break;
        R.poll(Ip{k.rows_at[0]});
    }
    rows_exit(R, k, 0);
}

// Where a shifted row loop starts: a row's beginning, just after its DI,
// the two-pixel AND's spill byte without its test, or the row step.
enum class From { Row, AfterDi, SpillNoTest, RowStep };

// A row cut at the left: DH from the byte before the first drawn, moved up
// by 8 - 2p bits, and the jump on a count of 0. The AND's row codes leave
// it 14, 15 and 11 bytes between their TEST DL,2 / JNZ and their bytes
// (3DA6h-3DE7h, 3DEAh-3E1Eh and 3E39h-3E7Ch less the rest of their steps),
// the OR's the same in 57C3h-580Ah, 580Ah-5856h and 5856h-589Ch: MOV
// DH,[SI-1], AND DH,03h, ROR DH,1 twice, OR CX,CX and JZ for one pixel;
// MOV DH,[SI-1], AND DH,0Fh, MOV CL,4, SHL DH,CL, MOV CX,[BP-0Ch] and
// JCXZ for two; MOV DH,[SI-1], SHL DH,1 twice, OR CX,CX and JZ for three.
constexpr uint64_t LEFT_CUT[4] = {0, 6, 6, 5};

template <class P>
void shifted_rows(Here<P>& R, const Kind& k, int p, From from) {
    const int b = 2 * p;
    static constexpr uint8_t LEFT_KEPT[4] = {0, 0xC0, 0xF0, 0xFC}, RIGHT_KEPT[4] = {0, 0x3F, 0x0F, 0x03};
    for (;;) {
        if (from == From::Row) {
            R.block(k.row_di, R.at_or_entry(k.rows_at[p]));
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
        }
        if (from == From::Row || from == From::AfterDi) {
            R.block(4, R.at_or_entry(k.after_di_at[p]));
            cpu_regs.CX = R.local(COUNT);
            set_hi(cpu_regs.DX, k.is_or ? 0 : LEFT_KEPT[p]);
            bool bytes = true, spill_untested = false;
            if (!(lo(cpu_regs.DX) & LEFT_INSIDE)) {
                R.block(LEFT_CUT[p], R.at_or_entry(k.cut_at[p]));
                left_cut_carry_in(R, p, b);
                if (cpu_regs.CX == 0) bytes = false, spill_untested = k.is_or;
            }
            // A count of 0 with the left edge inside is outside the domain: no byte.
            while (bytes && cpu_regs.CX != 0) {
                R.block(SHIFTED_BYTE[p], R.at_or_entry(k.bytes_at[p]));
                const uint8_t src = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                cpu_regs.AX = uint16_t(uint8_t(src << (8 - b)) << 8 | uint8_t((src >> b) | hi(cpu_regs.DX)));
                set_hi(cpu_regs.DX, hi(cpu_regs.AX));
                apply(R, k, lo(cpu_regs.AX));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX != 0) R.poll(R.at_or_entry(k.bytes_at[p]));
            }
            if (k.is_or) {
                // TEST DL,1, JZ past the OR and OR ES:[DI],DH; a row cut at
                // the left to no byte jumps past the test to the OR.
                const bool spill = spill_untested || (lo(cpu_regs.DX) & SPILL_INSIDE);
                R.block(spill_untested ? 1 : spill ? 3 : 2, Ip{spill_untested ? k.spill_at[p] : k.spill_test_at[p]});
                if (spill) apply(R, k, hi(cpu_regs.DX));
            } else {
                // TEST DL,1 and JZ; then OR DH with the mask and the AND.
                R.block(2, R.at_or_entry(k.spill_test_at[p]));
                if (lo(cpu_regs.DX) & SPILL_INSIDE) {
                    R.block(2, R.at_or_entry(k.spill_at[p]));
                    apply(R, k, uint8_t(hi(cpu_regs.DX) | RIGHT_KEPT[p]));
                }
            }
        } else if (from == From::SpillNoTest) {
            R.block(2, Ip{0x3E23});  // OR DH,0Fh; AND ES:[DI],DH
            set_hi(cpu_regs.DX, uint8_t(hi(cpu_regs.DX) | RIGHT_KEPT[p]));
            apply(R, k, hi(cpu_regs.DX));
        }
        R.block(k.row_step, R.at_or_entry(k.steps_at[p]));
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SKIP));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        // DEC on the rows word and JG, as the aligned rows.
        const uint16_t rows = R.local(ROWS);
        R.set_local(ROWS, uint16_t(rows - 1));
        if (int16_t(rows) <= 1) break;
        R.poll(R.at_or_entry(k.rows_at[p]));
        from = From::Row;
    }
    rows_exit(R, k, p);
}

// Both bodies from the clip on, with no test of an empty bitmap before it:
// a height of 0 draws the one row the game draws, a width of 0 reaches the
// aligned loop's count test, which returns; at a shift with the left edge
// inside, where the row code tests its count only after a byte, nothing is
// drawn.
template <class P>
void body(Here<P>& R, const Kind& k) {
    bool behind;
    if (!clip<P>(R, behind, k.clip)) return blit_exit(R, k, behind);
    // MOV BX,[BP-0Ah], SHL BX,1, ADD BX,CS:[86E2h], MOV SI,[BP-12h], MOV
    // DI,[BP-16h] and SHL DI,1: the 18 bytes before the jump, as the copy's
    // from its row stage.
    R.block(6);
    cpu_regs.BX = uint16_t(2 * R.local(TOP));
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    cpu_regs.SI = R.local(SOURCE);
    cpu_regs.DI = uint16_t(2 * R.local(SHIFT));
    R.block(1, Ip{k.jump});  // JMP CS:[DI+table]
    switch (cpu_regs.DI) {
    case 0: return aligned_rows(R, k);
    case 2:
    case 4:
    case 6:
        R.block(k.edges_load, Ip{k.code_at[cpu_regs.DI / 2]});
        set_lo(cpu_regs.DX, R.local_byte(EDGES));
        // The host's own look at the count (no step tests it here).
        if ((lo(cpu_regs.DX) & LEFT_INSIDE) && R.peek_word(cpu_regs.SS, R.local_addr(COUNT)) == 0)
            return blit_exit(R, k);
        return shifted_rows(R, k, cpu_regs.DI / 2, From::Row);
    default: R.jump_table_out_of_range(cpu_regs.DI, Ip{k.jump});
    }
}

// Each entry's instructions up to the body (3C97, 56BD): the frame's six
// (PUSH BP, MOV BP,SP, the three pushes, SUB SP,10h), MOV SI,[BP+6] and
// MOV DS,[BP+8]; then x and y through AX, less the anchor (MOV, SUB, MOV
// each) or as given (MOV, MOV each), and a jump, or from the header (MOV,
// MOV each) on into the body: the 36, 30 and 27 bytes of each entry.
constexpr uint32_t ANCHORED_ENTRY = 15, AT_ENTRY = 13, HEADER_ENTRY = 12;

// `at`: where the anchored entry's code stands in the routine running it.
template <class P>
void anchored(Here<P>& R, const Kind& k, Ip at) {
    blit_frame(R, k);
    R.block(ANCHORED_ENTRY, at);
    const uint16_t x = R.arg(ARG_X);  // MOV AX,[BP+n], then SUB AX,[SI+m]
    R.set_local(COLUMN, uint16_t(x - header(R, ANCHOR_X)));
    const uint16_t y = R.arg(ARG_Y);
    R.set_local(TOP, uint16_t(y - header(R, ANCHOR_Y)));
    body(R, k);
}
template <class P>
void at(Here<P>& R, const Kind& k) {
    blit_frame(R, k);
    R.block(AT_ENTRY);
    R.set_local(COLUMN, R.arg(ARG_X));
    R.set_local(TOP, R.arg(ARG_Y));
    body(R, k);
}
template <class P>
void at_header(Here<P>& R, const Kind& k) {
    blit_frame(R, k);
    R.block(HEADER_ENTRY);
    R.set_local(COLUMN, header(R, POS_X));
    R.set_local(TOP, header(R, POS_Y));
    body(R, k);
}

// ---- The copy of a surface rectangle into a bitmap's pixels.

constexpr int CX_ = -2, CY_ = -4, ROW_AT = -6, CWIDTH = -8, CHEIGHT = -10;

// PUSH BP, MOV BP,SP, SUB SP,0Ah, PUSH DS, PUSH SI, PUSH DI, then MOV
// DI,[BP+6] and MOV DS,[BP+8].
inline void copy_frame(const Routine& R) {
    R.block(8);
    R.enter(10);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    const Far bitmap = R.arg_far(BITMAP);
    cpu_regs.DS = bitmap.seg, cpu_regs.DI = bitmap.off;
}

// From 5B27h: rows of the current surface from (x >> 2, y), back to back.
template <class P>
void copy_body(Here<P>& R) {
    R.block(18, Ip{0x5B27});
    const uint16_t bitmap = cpu_regs.DI;
    R.set_local(CWIDTH, R.word_at(cpu_regs.DS, bitmap));
    R.set_local(CHEIGHT, R.word_at(cpu_regs.DS, uint16_t(bitmap + HEIGHT)));
    const uint16_t y = R.local(CY_);
    R.set_local(ROW_AT, uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table)));
    cpu_regs.ES = cpu_regs.DS;
    cpu_regs.DS = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DF = 0;
    cpu_regs.DI = uint16_t(bitmap + PIXELS);
    R.set_local(CX_, uint16_t(int16_t(R.local(CX_)) >> 2));
    cpu_regs.DX = R.local(CHEIGHT);
    for (;;) {
        // MOV BX,[BP-6], MOV SI,CS:[BX], ADD SI,[BP-2], MOV CX,[BP-8], REP
        // MOVSB, ADD word [BP-6],2, DEC DX and JG.
        R.block(8, Ip{0x5B58});
        cpu_regs.SI = R.word_at(R.cs, R.local(ROW_AT));
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(CX_));
        cpu_regs.CX = R.local(CWIDTH);
        R.rep_movsb();
        R.set_local(ROW_AT, uint16_t(R.local(ROW_AT) + 2));
        // DEC DX and JG: another row while DX was above 1, so a height of
        // 0 or less (8000h, whose decrement overflows, among them) copies
        // one row.
        const uint16_t rows = cpu_regs.DX;
        cpu_regs.DX = uint16_t(rows - 1);
        if (int16_t(rows) <= 1) break;
        R.poll(Ip{0x5B58});
    }
    // POP DI, SI, DS; MOV SP,BP; POP BP; RETF: the rows' 21 bytes from 5B58
    // put them at 5B6D, the seven up to the next routine at 5B74.
    R.block(6, Ip{0x5B6D});
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

}  // namespace cga_mask_detail

// 2ADC:3C31: the near-plane depth stored, then the anchored AND's code from
// 3C3Ah on, its blocks there, one word lower on the stack.
template <class P>
void geo_set_near_plane_cga() {
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::geo_set_near_plane_cga};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; MOV AX,[BP+6]; MOV [depth],AX
    cpu_regs.AX = R.arg(0);
    R.set_ds_word(P::ds::geo_near_plane_depth, cpu_regs.AX);
    R.pass(P::Rid::gfx_and_bitmap_clipped_anchored_cga);
    anchored(R, AND, Ip{Here<P>::far_to(P::Rid::gfx_and_bitmap_clipped_anchored_cga).off});
}

template <class P>
void gfx_and_bitmap_clipped_anchored_cga() {  // 2ADC:3C3A (bitmap, x, y): the anchor on (x, y)
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_clipped_anchored_cga};
    anchored(R, AND, Ip{R.entry});
}

template <class P>
void gfx_and_bitmap_clipped_at_cga() {  // 2ADC:3C5E (bitmap, x, y)
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_clipped_at_cga};
    at(R, AND);
}

template <class P>
void gfx_and_bitmap_clipped_cga() {  // 2ADC:3C7C (bitmap): at its header position
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_clipped_cga};
    at_header(R, AND);
}

// 2ADC:3DA4, inside ADD DI,[BP-8]: JLE back to 3D9Eh (PUSH SI; IN AL,DX; the
// row's DI), then the one-pixel row code from 3DA6h on.
template <class P>
void gfx_and_bitmap_shift1_stray_cga() {
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_shift1_stray_cga};
    R.block(1);
    if (cpu_regs.ZF || cpu_regs.SF != cpu_regs.OF) {
        R.poll(Ip{0x3D9E});  // the JLE taken, a jump back
        R.block(2, Ip{0x3D9E});  // PUSH SI; IN AL,DX
        R.push(cpu_regs.SI);
        set_lo(cpu_regs.AX, R.in8(cpu_regs.DX));
        R.block(2, Ip{AND.rows_at[1]});  // the row start: MOV DI,CS:[BX]; ADD DI,[BP-8]
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
    }
    shifted_rows(R, AND, 1, From::AfterDi);
}

// 2ADC:3E20, inside TEST DL,1: ADD [SI+6],SI, then the two-pixel spill byte
// without its test and the row step.
template <class P>
void gfx_and_bitmap_shift2_stray_cga() {
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_shift2_stray_cga};
    R.block(1);
    const uint16_t at = uint16_t(cpu_regs.SI + 6);
    R.set_word_at(cpu_regs.DS, at, uint16_t(kit_add16(R.word_at(cpu_regs.DS, at), cpu_regs.SI)));
    shifted_rows(R, AND, 2, From::SpillNoTest);
}

template <class P>
void gfx_or_bitmap_clipped_anchored_cga() {  // 2ADC:5660 (bitmap, x, y): the anchor on (x, y)
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_clipped_anchored_cga};
    anchored(R, OR, Ip{R.entry});
}

template <class P>
void gfx_or_bitmap_clipped_at_cga() {  // 2ADC:5684 (bitmap, x, y)
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_clipped_at_cga};
    at(R, OR);
}

template <class P>
void gfx_or_bitmap_clipped_cga() {  // 2ADC:56A2 (bitmap): at its header position
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_clipped_cga};
    at_header(R, OR);
}

template <class P>
void gfx_draw_bitmap_variant_b_cga() {  // 2ADC:5AC4 (bitmap, x, y): at x - anchor x, y - anchor y
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_b_cga};
    copy_frame(R);
    // x and y less the anchor through AX (MOV, SUB, MOV each) and the jump
    // to 5B27h: the 36 bytes to 5AE8h.
    R.block(7);
    const uint16_t x = R.arg(ARG_X);  // MOV AX,[BP+n], then SUB AX,[DI+m]
    R.set_local(CX_, uint16_t(x - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + ANCHOR_X))));
    const uint16_t y = R.arg(ARG_Y);
    R.set_local(CY_, uint16_t(y - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + ANCHOR_Y))));
    copy_body(R);
}

template <class P>
void gfx_draw_bitmap_variant_a_cga() {  // 2ADC:5AE8 (bitmap, x, y)
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_a_cga};
    copy_frame(R);
    // The place goes into the header, where gfx_draw_bitmap_cga takes it to
    // put the saved bytes back, and into the frame: x through AX, then y
    // (MOV AX,[BP+n]; MOV [DI+m],AX; MOV [BP-k],AX each), and the jump to
    // 5B27h: the 36 bytes to 5B0Ch hold each argument's one load.
    R.block(4);
    const uint16_t x = R.arg(ARG_X);
    R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + POS_X), x);
    R.set_local(CX_, x);
    const uint16_t y = R.arg(ARG_Y);
    R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + POS_Y), y);
    R.block(3);
    R.set_local(CY_, y);
    copy_body(R);
}

template <class P>
void gfx_grab_bitmap_cga() {  // 2ADC:5B0C (bitmap): at its header position
    using namespace cga_mask_detail;
    Here<P> R{P::Rid::gfx_grab_bitmap_cga};
    copy_frame(R);
    // The header's x and y through AX, on into 5B27h: the 27 bytes from 5B0Ch.
    R.block(4);
    R.set_local(CX_, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + POS_X)));
    R.set_local(CY_, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + POS_Y)));
    copy_body(R);
}
