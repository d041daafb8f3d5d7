// The EGA program's reveal (see gfx_reveal_ega.h).
#pragma once

#include <bit>

#include "game/common/geometry/draw_context.h"
#include "game/ega/gfx_reveal_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_reveal_ega_detail {

using namespace ega_planar;

// The frame: DS, SI and DI saved at [BP-2..-6], then 2Ch bytes of locals.
constexpr uint16_t LOCALS = 0x2C;
constexpr int PASS_OFFSET = -0x08,  // the pass's first row x W
    TWELVE_ROWS = -0x0A,            // 12 x (W & FFh)
    ROW_PTR = -0x0C,                // the current row's row-table word
    FIRST_ROW = -0x0E,              // the row-table word of row y
    END_ROW = -0x10,                // just past the last row's word
    DATA = -0x12,                   // bitmap + 16
    COLUMN = -0x14,                 // byte column
    WIDTH = -0x16,                  // W
    PASS = -0x18,                   // pass counter, 11 down to 0
    BLOCK_REST = -0x1A,             // block size - W
    ROW_BACK = -0x1C,               // taken off SI after a row
    DEST = -0x1E,                   // the row's destination offset
    LIST_LEN = -0x20,               // 2 x entries
    PLANE_WORDS = -0x28,            // 4 words: map mask bit, read map number
    HANDLERS = -0x30,               // 4 words: span routine offsets
    BLOCK = -0x32;                  // block size
constexpr int STEP = 2;             // the argument word whose low byte, at [BP+0Ah], is the step
constexpr uint16_t H_WIDTH = 0, H_HEIGHT = 2, H_X = 8, H_Y = 10, H_LIST = 12, H_PAD = 15, H_DATA = 16;
constexpr uint16_t LIST_BYTES = 4, PASSES = 12, TWELVE_ROW_WORDS = 2 * PASSES;
// The span routines of the second and third kinds: no routine answers them.
constexpr uint16_t SECOND_KIND = 0x522B, THIRD_KIND = 0x5240;

enum class At { NEXT_GROUP, ROW_TEST, PASS_SETUP, ROW_START, GROUP };

// One entry of the list for plane set m: its select word, then its plane
// routine's offset (`handler()`: a data plane's from the table, read after
// the select word; a high-nibble set's a constant). Returns the plane bit
// it takes.
template <class P, class Handler>
uint8_t add_entry(Here<P>& R, uint16_t m, Handler handler) {
    const uint16_t n = cpu_regs.BX;
    const uint16_t pick = R.word_at(R.cs, uint16_t(P::cs::gfx_plane_pick + 2 * m));
    R.set_local(PLANE_WORDS + n, pick);
    R.set_local(HANDLERS + n, handler());
    cpu_regs.BX = uint16_t(n + 2);
    return lo(pick);
}

// The set-up both entries share (2AF7:50A9): DS:SI the bitmap, AX = y.
template <class P>
void setup(Here<P>& R) {
    const uint16_t bitmap = cpu_regs.SI;
    R.block(8, Ip{0x50A9});
    R.set_local(FIRST_ROW, uint16_t(2 * cpu_regs.AX + ctx(R, draw_ctx::row_table)));
    const uint16_t h = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_HEIGHT));
    R.set_local(END_ROW, uint16_t(R.local(FIRST_ROW) + 2 * h));
    // W loaded and stored; 12 x (W & FFh) by MOV CL,0Ch and MUL, stored;
    // the layer size as (H & FFh) x (W & FFh), both taken from the header
    // again (MOV AL,[SI+2]; MUL BYTE PTR [SI]: the MUL by 12 left neither
    // in a register), the pad nibble loaded, shifted (MOV CL,4; SHR),
    // widened and added, stored; the size less W (SUB AX,[BP-16h])
    // stored; the entry offset, the advance and the list byte's pointer
    // set: 18.
    R.block(18);
    const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_WIDTH));
    R.set_local(WIDTH, w);
    R.set_local(TWELVE_ROWS, uint16_t(PASSES * (w & 0xFF)));
    const uint8_t h_low = R.byte_at(cpu_regs.DS, uint16_t(bitmap + H_HEIGHT));
    const uint8_t w_low = R.byte_at(cpu_regs.DS, uint16_t(bitmap + H_WIDTH));
    const uint8_t pad = R.byte_at(cpu_regs.DS, uint16_t(bitmap + H_PAD));
    const uint16_t block = uint16_t(h_low * w_low + (pad >> 4));
    R.set_local(BLOCK, block);
    R.set_local(BLOCK_REST, uint16_t(block - R.local(WIDTH)));
    // The data entries: one per plane of each list byte's low nibble. A
    // byte: its load, the pointer's step, the nibble's AND and the JZ out;
    // the advance's ADD. A plane (tested at the loop's foot: the nibble is
    // not 0 on the way in): the index doubled (MOV, SHL), the two table
    // words loaded and stored, the entry offset's ADD, the plane's bit
    // taken off and the JNZ back. After the byte: CMP BX,8 and the JB back.
    cpu_regs.BX = 0;
    uint16_t advance = 0;
    for (uint16_t i = 0; i < LIST_BYTES; i++) {
        R.block(4);
        uint16_t m = uint16_t(R.byte_at(cpu_regs.DS, uint16_t(bitmap + H_LIST + i)) & 0x0F);
        if (m == 0) break;
        R.block(1);
        advance = uint16_t(advance + block);
        for (;;) {
            R.block(9);
            m = uint16_t(m & ~add_entry(R, m, [&] { return R.word_at(R.cs, uint16_t(P::cs::gfx_plane_handlers + 2 * m)); }));
            if (m == 0) break;
            R.poll();
        }
        R.block(2);
        if (cpu_regs.BX >= 2 * LIST_BYTES) break;
        R.poll();
    }
    R.block(3);
    R.set_local(ROW_BACK, uint16_t(advance - R.local(TWELVE_ROWS)));
    // The second and third kinds, from the high nibbles of +12 and +13: the
    // byte's load, MOV CL,4, the SHR and its JZ past the set; a plane as a
    // data plane's, the routine's offset stored as an immediate.
    for (uint16_t k = 0; k < 2; k++) {
        R.block(4);
        uint16_t m = uint16_t(R.byte_at(cpu_regs.DS, uint16_t(bitmap + H_LIST + k)) >> 4);
        while (m != 0) {
            R.block(8);
            m = uint16_t(m & ~add_entry(R, m, [k] { return k == 0 ? SECOND_KIND : THIRD_KIND; }) & 0x0F);
            if (m == 0) break;
            R.poll();
        }
    }
    R.block(5);
    R.set_local(LIST_LEN, cpu_regs.BX);
    R.set_local(DATA, uint16_t(bitmap + H_DATA));
    R.set_local(PASS, PASSES - 1);
}

// The loop from one of its points on, up to the next hand-over to a span
// routine (which comes back at 2AF7:5207 through a host call of its own,
// so each plane group of each row nests one level) or to the far return.
// The loop's jumps back to the plane-group step (P), the row test (R) and
// the pass set-up (S) are poll points with those targets. Every step's
// blocks report the step's own offset, whichever entry runs them: the next
// plane group, the next row, the next pass, the row set-up (W) and the
// return (X).
constexpr uint16_t STEP_P = 0x51CF, STEP_R = 0x51AE, STEP_S = 0x518E;
constexpr uint16_t STEP_GROUP = 0x5207, STEP_ROW = 0x520F, STEP_PASS = 0x521B, STEP_W = 0x51B6, STEP_X = 0x5223;
constexpr uint16_t STEP_PASS_JMP = 0x5220;  // the next pass's jump back
template <class P>
void run(Here<P>& R, At at) {
    for (;;) {
        switch (at) {
        case At::NEXT_GROUP:
            R.block(3, Ip{STEP_GROUP});
            cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
            if (s16(cpu_regs.BX) < s16(R.local(LIST_LEN))) {
                R.poll(Ip{STEP_P});
                at = At::GROUP;
                continue;
            }
            R.block(4, Ip{STEP_ROW});
            R.set_byte_at(cpu_regs.SS, R.arg_off(STEP), uint8_t(R.arg_byte(STEP) + 1));
            R.set_local(ROW_PTR, uint16_t(R.local(ROW_PTR) + TWELVE_ROW_WORDS));
            cpu_regs.SI = uint16_t(cpu_regs.SI - R.local(ROW_BACK));
            R.poll(Ip{STEP_R});
            at = At::ROW_TEST;
            continue;
        case At::ROW_TEST:
            R.block(3, Ip{STEP_R});
            cpu_regs.DI = R.local(ROW_PTR);
            if (cpu_regs.DI < R.local(END_ROW)) {
                at = At::ROW_START;
                continue;
            }
            // DEC WORD PTR [BP-18h]; JL to the return; a near JMP back to
            // the pass set-up, out of a short jump's reach: the eight bytes
            // up to 5223.
            R.block(2, Ip{STEP_PASS});
            {
                const uint16_t before = R.local(PASS);
                R.set_local(PASS, uint16_t(before - 1));
                if (s16(before) <= 0) {
                    // ADD SP,2Ch (its flags stay); POP DI, SI, DS, BP; RETF.
                    R.block(6, Ip{STEP_X});
                    cpu_regs.SP = uint16_t(kit_add16(cpu_regs.SP, LOCALS));
                    R.pop_regs(Reg::DI, Reg::SI, Reg::DS, Reg::BP);
                    return R.ret_far();
                }
            }
            R.block(1, Ip{STEP_PASS_JMP});
            R.poll(Ip{STEP_S});
            at = At::PASS_SETUP;
            continue;
        case At::PASS_SETUP: {
            R.block(12, Ip{STEP_S});
            const uint16_t n = R.byte_at(R.cs, uint16_t(P::cs::gfx_reveal_pass_rows + R.local(PASS)));
            R.set_local(PASS_OFFSET, uint16_t((R.local(WIDTH) & 0xFF) * n));
            R.set_local(ROW_PTR, uint16_t(R.local(FIRST_ROW) + 2 * n));
            cpu_regs.SI = R.local(DATA);
            cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(PASS_OFFSET));
            at = At::ROW_TEST;
            continue;
        }
        case At::ROW_START:
            // MOV DI,CS:[DI]; ADD DI,[BP-14h]; MOV [BP-1Eh],DI; MOV CX,[BP-16h];
            // MOV BL,[BP+0Ah]; AND BX,7; MOV AH,CS:[BX+5008h]; XOR BX,BX: the
            // 25 bytes up to 51CF (DI still holds the row pointer of the test).
            R.block(8, Ip{STEP_W});
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.DI);
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
            R.set_local(DEST, cpu_regs.DI);
            cpu_regs.CX = R.local(WIDTH);
            set_hi(cpu_regs.AX, R.byte_at(R.cs, uint16_t(P::cs::gfx_reveal_masks + (R.arg_byte(STEP) & 7))));
            cpu_regs.BX = 0;
            at = At::GROUP;
            continue;
        case At::GROUP:
            // MOV DI,BX; MOV CX,[BP+DI-28h]; MOV DX,3C4h; MOV AL,2; OUT DX,AL;
            // INC DX; MOV AL,CL; OUT DX,AL; MOV DX,3CEh; MOV AL,4; OUT DX,AL;
            // INC DX; MOV AL,CH; OUT DX,AL; MOV CX,[BP-16h]; JMP [BP+DI-30h].
            // The run ends at each of the four writes: 5 up to the first
            // OUT, 3 up to each of the others, then the last two. The runs
            // after the writes begin past the step's own place and stand at
            // the entry of the routine running them.
            R.block(5, Ip{STEP_P});
            cpu_regs.DI = cpu_regs.BX;
            cpu_regs.CX = R.local(PLANE_WORDS + cpu_regs.DI);
            R.out8(SEQ, SEQ_MAP_MASK);
            R.block(3);
            R.out8(SEQ + 1, lo(cpu_regs.CX));
            R.block(3);
            R.out8(GC, GC_READ_MAP);
            R.block(3);
            out_dx_al(R, GC + 1, hi(cpu_regs.CX));
            R.block(2);
            cpu_regs.CX = R.local(WIDTH);
            // A jump, no return address: the span routine works on this frame.
            cpu_far_call(R.cs, R.local(HANDLERS + cpu_regs.DI));
            return;
        }
    }
}

// Entry k of the list is the last plane of its list byte.
template <class P>
bool last_of_list_byte(Here<P>& R, uint16_t entry) {
    const uint16_t seg = R.arg(1), bitmap = R.arg(0);
    uint16_t count = 0;
    for (uint16_t i = 0; i < LIST_BYTES; i++) {
        const uint8_t m = uint8_t(R.byte_at(seg, uint16_t(bitmap + H_LIST + i)) & 0x0F);
        if (m == 0) break;
        count = uint16_t(count + std::popcount(m));
        if (entry + 1 == count) return true;
        if (entry < count || count >= LIST_BYTES) break;
    }
    return false;
}

}  // namespace gfx_reveal_ega_detail

// x an argument (shifted arithmetically), y the next one.
template <class P>
void gfx_draw_bitmap_variant_c_at_ega() {
    using namespace gfx_reveal_ega_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_at_ega};
    // The frame's six, the bitmap's two loads, ES, x's load, its three
    // shifts and store, y's load and the jump to 50A9.
    R.block(16);
    R.enter_saving(LOCALS, Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DS = R.arg(1);
    cpu_regs.SI = R.arg(0);
    cpu_regs.ES = ctx(R, draw_ctx::target_segment);
    R.set_local(COLUMN, uint16_t(s16(R.arg(3)) >> 3));
    cpu_regs.AX = R.arg(4);
    setup(R);
    run(R, At::PASS_SETUP);
}

// x and y from the header (x shifted logically).
template <class P>
void gfx_draw_bitmap_variant_c_ega() {
    using namespace gfx_reveal_ega_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_ega};
    // As 5060's, running on into 50A9.
    R.block(15);
    R.enter_saving(LOCALS, Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DS = R.arg(1);
    cpu_regs.SI = R.arg(0);
    cpu_regs.ES = ctx(R, draw_ctx::target_segment);
    R.set_local(COLUMN, uint16_t(R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_X)) >> 3));
    cpu_regs.AX = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_Y));
    setup(R);
    run(R, At::PASS_SETUP);
}

template <class P>
void gfx_draw_bitmap_variant_c_next_plane_ega() {
    using namespace gfx_reveal_ega_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_next_plane_ega};
    run(R, At::NEXT_GROUP);
}

// The masked merge of one plane group's span: every byte of the row from
// the row's destination on becomes (source AND mask) OR (the read plane's
// byte AND NOT mask), the mask rotating right a pixel a byte. SI then stays
// on this block's row while another plane of the same list byte follows,
// and moves on to the next block's row after the last. A one-byte row jumps
// back after its byte without taking the row length off SI, so SI ends one
// byte further on.
template <class P>
void gfx_draw_bitmap_variant_c_span_ega() {
    using namespace gfx_reveal_ega_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_span_ega};
    R.block(2);
    cpu_regs.DI = R.local(DEST);
    const bool one_byte = cpu_regs.CX == 1;
    // The merge loop from 525A: LODSB; AND AL,AH; NOT AH; MOV DL,ES:[DI];
    // AND DL,AH; OR AL,DL; STOSB; NOT AH; ROR AH,1; LOOP, then SUB SI and
    // the short JMP back: the 24 bytes up to the next routine at 5272.
    do {
        R.block(10, Ip{0x525A});
        const uint8_t mask = hi(cpu_regs.AX);
        const uint8_t d = uint8_t(R.byte_at(cpu_regs.DS, cpu_regs.SI) & mask);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        set_lo(cpu_regs.DX, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) & ~mask));
        set_lo(cpu_regs.AX, uint8_t(d | lo(cpu_regs.DX)));
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, lo(cpu_regs.AX));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        set_hi(cpu_regs.AX, uint8_t(mask >> 1 | mask << 7));
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(Ip{0x525A});  // the merge loop's repeat, to its head
    } while (true);
    if (one_byte) {
        R.block(1);
    } else {
        // SUB SI,[BP-16h] and the JMP, where the LOOP falls through: 526D,
        // 19 bytes past the loop's head.
        R.block(2, Ip{0x526D});
        cpu_regs.SI = uint16_t(cpu_regs.SI - R.local(WIDTH));
    }
    if (last_of_list_byte(R, uint16_t(cpu_regs.BX / 2))) cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(BLOCK));
    R.poll(Ip{uint16_t(Here<P>::at(P::Rid::gfx_draw_bitmap_variant_c_next_plane_ega).off)});  // the jump back to 5207
    gfx_draw_bitmap_variant_c_next_plane_ega<P>();
}
