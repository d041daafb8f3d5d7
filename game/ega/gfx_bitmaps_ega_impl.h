// The EGA program's planar bitmaps (see gfx_bitmaps_ega.h).
//
// Every entry builds the frame and its group's four parameter words and
// runs the body from the label where its copy joins; the body and its row
// loops read everything from the frame at BP, so the join 55C7 and the two
// labels of the AND loop run unchanged on whatever frame they find. The
// step lists live in the code segment: the body is not re-entrant.
//
// Two choices of ours:
// - 3C71 stores the near-plane depth and returns. Its bytes run on into the
//   AND hot-spot entry with an extra word on the stack, whose return would
//   go to a stray address; no code of the program calls it that way.
// - The set pass of a replace or OR draw (header byte +13's high nibble)
//   calls routines at B1F0/B256 (buffers) and BE76/BEFC (screen) that the
//   program lacks. Here it sets every bit the draw covers in each named
//   plane: the twin of the clearing pass, with its registers, rows, edges
//   and charges. AND draws never run it.
#pragma once

#include "game/common/dec_jg.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/picture_rows.h"
#include "game/ega/gfx_bitmaps_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_bitmaps_ega_detail {

using namespace ega_planar;

// The frame.
constexpr uint16_t LOCALS = 0x30;
constexpr int COLUMN = -2, ROW = -4, DRAWN = -6, ROWS = -8, SOURCE = -0x0A, DEST = -0x0C, ADVANCE = -0x0E,
              SRC_ROW = -0x10, PLANE_LESS = -0x12, REWIND = -0x14, SHIFT = -0x16, SKIP = -0x18, PLANE_SIZE = -0x1A,
              STEP = -0x1C, STEP_END = -0x1E, EDGES = -0x20, BUF_LOOPS = -0x22, PASSES = -0x24, FUNCTION = -0x26,
              WALKER = -0x28, PASS_PLANE = -0x2A, SET_PASS = -0x2C, SCREEN_LOOPS = -0x2E, ROW_COUNT = -0x30;
// The arguments.
constexpr int A_BITMAP = 0, A_SEG = 1, A_X = 2, A_Y = 3;
// The header.
constexpr uint16_t H_WIDTH = 0, H_HEIGHT = 2, H_HOT_X = 4, H_HOT_Y = 6, H_X = 8, H_Y = 10, H_PLANES = 12, H_PAD = 15,
                   H_DATA = 16;
constexpr uint8_t LEFT_IN = 2, RIGHT_IN = 1, BOTH_IN = 3;
// Labels of the body.
constexpr uint16_t JOIN_HOTSPOT = 0x55C7, AT_CODE = 0x55FF, HEADER_CODE = 0x5631, UNCLIPPED = 0x5643,
                   CLIPPED_HOTSPOT = 0x5690, CLIPPED_AT = 0x56C8, CLIPPED_HEADER = 0x56FA, CLIPPED = 0x570C,
                   CLIPPED_JOIN = 0x57C9, LOCATE = 0x57D2, BODY_PAD = 0x57F0, BODY = 0x57FF, BUFFER_PATH = 0x5829,
                   SHOWN_PATH = 0x593F, HIDDEN_PATH = 0x5A85, HIDDEN_STEP = 0x5B9E, SHOWN_EXIT = 0x613E, HIDDEN_EXIT = 0x6835,
                   BUFFER_JUMP = 0x5939, SHOWN_JUMP = 0x5A7F, HIDDEN_JUMP = 0x5BC0, EXIT_AND = 0x3D85, EXIT_REPLACE = 0x5C4C,
                   EXIT_OR = 0x783B;
constexpr uint16_t SET_PASS_BUFFER = 0xB1F0, SET_PASS_BUFFER_2 = 0xB256, SET_PASS_SCREEN = 0xBE76,
                   SET_PASS_SCREEN_2 = 0xBEFC;

// A group's parameter words.
struct Group {
    uint16_t buffer_loops;
    uint8_t function, passes;
};
template <class P>
constexpr Group REPLACE{P::cs::gfx_blit_replace_loops_ega, 0x00, 3};
template <class P>
constexpr Group AND{P::cs::gfx_blit_and_loops_ega, FUNCTION_AND, 1};
template <class P>
constexpr Group OR{P::cs::gfx_blit_or_loops_ega, FUNCTION_OR, 2};

enum class Position { HEADER, AT, HOTSPOT };

// The loops of each table, shifts 0 to 7 not clipped then clipped.
constexpr uint16_t SCREEN_LOOP_AT[32] = {
    0x60FD, 0x61B0, 0x620E, 0x626E, 0x62D0, 0x6334, 0x6398, 0x63FA, 0x60FD, 0x645A, 0x64D1,
    0x654C, 0x65CB, 0x664B, 0x66C9, 0x6743, 0x67B9, 0x67F2, 0x6847, 0x688E, 0x68DC, 0x692B,
    0x697A, 0x69C8, 0x6A0F, 0x6A51, 0x6AB3, 0x6B1E, 0x6B8F, 0x6C03, 0x6C75, 0x6CE1};
constexpr uint16_t REPLACE_LOOP_AT[16] = {0x5C26, 0x5C53, 0x5C93, 0x5CD6, 0x5D1B, 0x5D62, 0x5DA9, 0x5DEE,
                                          0x5E31, 0x5E5D, 0x5EB7, 0x5F15, 0x5F77, 0x5FDD, 0x6041, 0x60A1};
constexpr uint16_t AND_LOOP_AT[16] = {0x3D5A, 0x3D8C, 0x3DC7, 0x3E04, 0x3E44, 0x3E86, 0x3EC8, 0x3F08,
                                      0x3F46, 0x3F7A, 0x3FD2, 0x402E, 0x408E, 0x40EF, 0x414E, 0x41A9};
constexpr uint16_t OR_LOOP_AT[16] = {0x7810, 0x7842, 0x787A, 0x78B4, 0x78F1, 0x7930, 0x796F, 0x79AC,
                                     0x79E7, 0x7A1B, 0x7A70, 0x7AC9, 0x7B26, 0x7B84, 0x7BE0, 0x7C38};

template <class P>
uint16_t steps_word(uint16_t list, uint16_t i) {
    return Here<P>::word_at(cpu_regs.CS, uint16_t(list + i));
}

// The epilogue: pop DI, SI, DS; SP = BP; pop BP; far return.
template <class P>
void leave(const Here<P>& R, uint16_t at) {
    R.block(6, Ip{at});
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}
// The screen paths' exits, each one block with the epilogue: 613E puts the
// function select back, 6835 the bit mask first. Their word OUTs go through
// DX = 3CEh with the index and value in AX, which both keep at the return:
// AX 0003h.
template <class P>
void screen_exit(const Here<P>& R, bool hidden) {
    R.block(hidden ? 3 + 2 + 6 : 2 + 6, Ip{hidden ? HIDDEN_EXIT : SHOWN_EXIT});
    if (hidden) reg_dx_ax(R, GC, GC_BIT_MASK, 0xFF);
    reg_dx_ax(R, GC, GC_ROTATE, 0x00);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// ------------------------------------------------------------ area passes

// The masks of a row that covers n bytes, as the clearing pass prepares
// them: the first byte's keep mask AH, the last's DH, n - 2 in DL.
struct AreaRow {
    uint8_t first_keep, last_keep;
    int8_t middle;   // n - 2
    uint16_t skip;   // CX after the preparation
};
template <class P>
AreaRow area_row(const Here<P>& R, uint16_t table) {
    AreaRow a;
    uint8_t ah = R.byte_at(R.cs, uint16_t(table + cpu_regs.BX));
    uint8_t dh = uint8_t(~ah);
    uint8_t dl = lo(cpu_regs.DX);
    uint16_t cx = cpu_regs.CX;
    if (!(lo(cpu_regs.AX) & LEFT_IN)) ah = 0;
    if (!(lo(cpu_regs.AX) & RIGHT_IN)) dh = 0, dl = uint8_t(dl - 1), cx = uint16_t(cx + 1);
    dl = uint8_t(dl - 1);
    a.first_keep = ah, a.last_keep = dh, a.middle = int8_t(dl), a.skip = cx;
    return a;
}

// The instructions from the entry to a shift's row loop: the shift test and
// its jump, the masks (one clear more with the left edge clipped, three with
// the right), DL's decrement and its one or two jumps, the loop's own set-up
// (BX = CX with CH = 0 and AL = 0, with CX = SI, or with AH |= DH and CX = SI).
inline uint16_t prep_count(uint8_t flags, int8_t middle) {
    return uint16_t(2 + 3 + 2 + !(flags & LEFT_IN) + 2 + (flags & RIGHT_IN ? 0 : 3) + 2 + (middle != 0) +
                    (middle == 0 ? 2 : 3));
}

// One plane's bytes under a bitmap's area cleared (set = false) or set.
// `screen`: every byte is read (latches) just before it is written. The
// place of the RET that the last pass runs into comes back.
template <class P>
Ip area_pass(const Here<P>& R, bool screen, bool set, uint16_t table) {
    const uint16_t seg = cpu_regs.ES;
    auto put = [&](uint16_t off, uint8_t keep) {
        const uint8_t d = cpu_read_byte(seg, off);
        cpu_write_byte(seg, off, set ? uint8_t(d | uint8_t(~keep)) : uint8_t(d & keep));
    };
    auto whole = [&](uint16_t off) {
        if (screen) (void)cpu_read_byte(seg, off);
        cpu_write_byte(seg, off, set ? 0xFF : 0x00);
    };
    const uint16_t head = R.entry;
    // The clearing routines' own loop heads (B18A and BDF0 on): the row
    // loop of shift 0 and on the screen its byte loop, the row loops of
    // steps 7, 5 and 6, and on the screen step 7's middle-byte loop: each
    // pass's first block and its jump back. The body's setting pass keeps
    // its own (none given: the entry's).
    const bool own = head == Here<P>::at(P::Rid::gfx_blit_clear_area_ega).off ||
                     head == Here<P>::at(P::Rid::gfx_blit_clear_area_screen_ega).off;
    const Ip rowsA{own ? uint16_t(head + 0x09) : head};
    const Ip bytesA{own ? uint16_t(head + 0x0B) : head};    // on the screen
    const Ip middle7{own ? uint16_t(head + 0x46) : head};   // on the screen
    const Ip rows7{own ? uint16_t(head + (screen ? 0x3B : 0x37)) : head};
    const Ip rows5{own ? uint16_t(head + (screen ? 0x60 : 0x4C)) : head};
    const Ip rows6{own ? uint16_t(head + (screen ? 0x79 : 0x5E)) : head};
    // Their bytes up to the next routine (B1F0, BE76) fix the rest: each
    // loop's last pass falls into a RET of its own; shift 0's row end
    // (after REP STOSB in a buffer, after the byte loop on the screen), the
    // shifted masks' preparation where shift 0's JNZ lands (past its RET),
    // the JZ's and JL's landings on the set-up of two bytes and of one
    // (MOV BX,CX; MOV CX,SI, with OR AH,DH for one), and step 7's end after
    // its middle bytes each stand where those bytes put them.
    auto at_own = [&](uint16_t buffer_off, uint16_t screen_off) {
        return Ip{own ? uint16_t(head + (screen ? screen_off : buffer_off)) : head};
    };
    const Ip endA = at_own(0x0D, 0x11), retA = at_own(0x12, 0x16), masks = at_own(0x13, 0x17);
    const Ip end7 = at_own(0x3F, 0x4C), ret7 = at_own(0x47, 0x5B), set5 = at_own(0x48, 0x5C);
    const Ip ret5 = at_own(0x57, 0x72), set6 = at_own(0x58, 0x73), ret6 = at_own(0x65, 0x85);
    // The buffer's clear (B18A): a row's whole bytes are one string store
    // of AL = 0 (REP STOSB, its repetitions charged by the kit), and AX, CX
    // and DX end as its steps set them.
    const bool buffer_clear = !screen && !set;
    if (cpu_regs.BX == 0) {
        R.block(4);
        const uint16_t skip = cpu_regs.CX;
        cpu_regs.BX = skip;
        cpu_regs.AX = 0;
        for (;;) {
            R.block(screen ? 1 : 2, rowsA);  // MOV CX,DX (REP STOSB)
            if (buffer_clear) {
                cpu_regs.CX = cpu_regs.DX;
                R.rep_stosb();
            }
            for (uint16_t k = 0; !buffer_clear && k < cpu_regs.DX; k++) {
                if (screen) R.block(3, bytesA);
                whole(cpu_regs.DI);
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                if (screen && k + 1u < cpu_regs.DX) R.poll(bytesA);
            }
            R.block(3, endA);
            cpu_regs.DI = uint16_t(cpu_regs.DI + skip);
            if (!dec_jg(cpu_regs.SI)) break;
            R.poll(rowsA);
        }
        cpu_regs.CX = 0;
        return retA;
    }
    const AreaRow a = area_row(R, table);
    // The shift test's run at the entry; the masks from where its JNZ
    // lands, a new run wherever an edge's JNZ is taken (past XOR AH,AH to
    // TEST AL,1; past the right edge's three to DEC DL); the set-up of two
    // bytes (2) and of one (3) where the JZ and the JL land, that of three
    // or more (3) after the JL.
    if (own) {
        const uint8_t flags = lo(cpu_regs.AX);
        R.block(2);  // OR BX,BX; JNZ
        uint32_t run = 5;  // MOV AH,CS:[BX+table]; MOV DH,AH; NOT DH; TEST AL,2; JNZ
        Ip from = masks;
        if (flags & LEFT_IN) {
            R.block(run, from);
            run = 0, from = at_own(0x22, 0x26);
        } else {
            run += 1;  // XOR AH,AH
        }
        run += 2;  // TEST AL,1; JNZ
        if (flags & RIGHT_IN) {
            R.block(run, from);
            run = 0, from = at_own(0x2B, 0x2F);
        } else {
            run += 3;  // XOR DH,DH; DEC DL; INC CX
        }
        run += 2 + (a.middle != 0);  // DEC DL; JZ (JL)
        if (a.middle > 0) {
            R.block(run + 3, from);  // MOV BX,CX; XOR CH,CH; XOR AL,AL
        } else {
            R.block(run, from);
            R.block(a.middle == 0 ? 2 : 3, a.middle == 0 ? set5 : set6);
        }
    } else {
        R.block(prep_count(lo(cpu_regs.AX), a.middle));
    }
    const uint16_t skip = a.skip;
    cpu_regs.BX = skip;
    // AH and DH the keep masks, DL the bytes a row covers less 2.
    auto masks_in = [&](uint8_t ah, uint8_t al) {
        if (!buffer_clear) return;
        cpu_regs.AX = uint16_t(ah << 8 | al);
        cpu_regs.DX = uint16_t(a.last_keep << 8 | uint8_t(a.middle));
    };
    // The rows of a loop instruction, CX counted down.
    auto rows_left = [&](uint16_t n) {
        if (buffer_clear) cpu_regs.CX = n;
    };
    if (a.middle == 0) {
        masks_in(a.first_keep, lo(cpu_regs.AX));
        for (uint16_t n = cpu_regs.SI;; n--) {
            R.block(screen ? 8 : 5, rows5);
            put(cpu_regs.DI, a.first_keep);
            put(uint16_t(cpu_regs.DI + 1), a.last_keep);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1 + skip);
            rows_left(uint16_t(n - 1));
            if (uint16_t(n - 1) == 0) break;
            R.poll(rows5);
        }
        return ret5;
    } else if (a.middle < 0) {
        const uint8_t keep = uint8_t(a.first_keep | a.last_keep);
        masks_in(keep, lo(cpu_regs.AX));
        for (uint16_t n = cpu_regs.SI;; n--) {
            R.block(screen ? 5 : 3, rows6);
            put(cpu_regs.DI, keep);
            cpu_regs.DI = uint16_t(cpu_regs.DI + skip);
            rows_left(uint16_t(n - 1));
            if (uint16_t(n - 1) == 0) break;
            R.poll(rows6);
        }
        return ret6;
    } else {
        const uint16_t row_skip = screen ? lo(skip) : skip;
        masks_in(a.first_keep, 0);
        rows_left(lo(skip));  // CH = 0
        for (;;) {
            R.block(screen ? 5 : 4, rows7);
            put(cpu_regs.DI, a.first_keep);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            if (buffer_clear) {
                cpu_regs.CX = uint16_t(a.middle);
                R.rep_stosb();
            }
            for (int k = 0; !buffer_clear && k < a.middle; k++) {
                if (screen) R.block(3, middle7);
                whole(cpu_regs.DI);
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                // On the screen a loop of its own (a string store in a buffer).
                if (screen && k + 1 < a.middle) R.poll(middle7);
            }
            R.block(screen ? 7 : 4, end7);
            put(cpu_regs.DI, a.last_keep);
            cpu_regs.DI = uint16_t(cpu_regs.DI + row_skip);
            if (!dec_jg(cpu_regs.SI)) break;
            R.poll(rows7);
        }
        return ret7;
    }
}

// ------------------------------------------------------------ row loops

// The shift of a source byte: what goes into this byte, what carries on.
inline uint8_t shifted(uint8_t b, int s) { return uint8_t(b >> s); }
inline uint8_t carried(uint8_t b, int s) { return uint8_t(b << (8 - s)); }
inline uint8_t left_mask(int s) { return uint8_t(0xFF >> s); }

enum class Op { REPLACE, AND, OR };

// A byte of a buffer plane combined by the group: the copy stores it, AND and
// OR read the byte first.
inline void combine(Op op, uint16_t off, uint8_t v) {
    const uint16_t seg = cpu_regs.ES;
    switch (op) {
        case Op::REPLACE: cpu_write_byte(seg, off, v); break;
        case Op::AND: cpu_write_byte(seg, off, uint8_t(cpu_read_byte(seg, off) & v)); break;
        case Op::OR: cpu_write_byte(seg, off, uint8_t(cpu_read_byte(seg, off) | v)); break;
    }
}

// A step's end, SUB word [BP-1Ch],2: the index taken down in place, the
// SUB's flags left for the jump after it (JGE: on while SF = OF).
template <class P>
void step_down(const Here<P>& R) {
    const uint16_t i = R.local(STEP);
    R.set_local(STEP, uint16_t(kit_sub16(i, 2)));
}
inline bool step_left() { return cpu_regs.SF == cpu_regs.OF; }

// Instructions of the plane-buffer loops by shift k (index k - 1): the
// carry from the source byte left of the window, each source byte.
constexpr uint32_t CARRY_FROM_SOURCE[7] = {5, 6, 7, 7, 6, 5, 4};
constexpr uint32_t PER_BYTE[7] = {8, 9, 10, 11, 11, 10, 9};

// The plane-buffer loops: steps from the last to the first, all rows of
// each, then the jump to the exit and the exit. The jump is a poll point
// where it goes back. The shift-0 members not cut sideways, 5C26, 3D5A and
// 7810, end just above their exits 5C4C, 3D85 and 783B and run into them
// with no jump. Those members keep [BP-0Eh] in DX for the whole call (a
// row ends ADD DI,DX / DEC BX / JG). The AND and OR members of shifts 1 to
// 7 not cut sideways have the shape of the shift-2 loop at 3DC7: a row
// starts MOV CX / MOV DH,mask and ends with the spill byte (AND: OR DH,mask
// / AND ES:[DI],DH; OR: OR ES:[DI],DH) and ADD DI / DEC BX / JG, and a
// step ends SUB [BP-1Ch],2 / JGE before the jump. Every member counts CX
// down to 0 in its byte loops or string move.
template <class P>
void buffer_loops(const Here<P>& R, Op op, int s, bool clipped, uint16_t at, uint16_t exit) {
    const uint8_t edges = lo(cpu_regs.DX);
    const uint8_t L = left_mask(s), NL = uint8_t(~L);
    const bool copy = op == Op::REPLACE;
    const bool plain = !clipped && !copy;
    // The shift-0 members load DX once (MOV DX,[BP-0Eh], 3 bytes) before
    // their step head; the others start with it. A step head is 19 bytes,
    // so the row head follows it; the byte loop follows the row's MOV CX
    // (3 bytes) and, past shift 0, its MOV DH (2). That holds for every
    // member not cut sideways and for the shift-0 members cut sideways,
    // which fill their 44 (copy) and 52 (AND, OR) bytes the same way. The
    // other members cut sideways and the copy's past shift 0 have no such
    // fixed places: the entry's stands in.
    const bool fixed = s == 0 || (!clipped && !copy);
    const Ip head{s == 0 ? uint16_t(at + 3) : at};
    const Ip row_head{fixed ? uint16_t(head.value + 19) : R.entry};
    const Ip byte_loop{fixed ? uint16_t(row_head.value + (s == 0 ? 3 : 5)) : R.entry};
    // The blocks after the loops, at the same members: the row end after the
    // byte loop's LOOP (LODSB, the operation on ES:[DI], INC DI, LOOP: 7
    // bytes at shift 0; XOR AH,AH, LODSB, the rotation, OR AL,DH, MOV DH,AH,
    // the operation, INC DI, LOOP: 13 and the rotation's 2 a ROR, or XCHG
    // and 2 a ROL, past it: so 3DB3 in the shift-1 AND loop); the step end
    // after the row end's JG (ADD DI,DX, DEC BX, JG: 5 bytes; the AND's
    // spill OR DH / AND ES:[DI],DH and the OR's OR ES:[DI],DH before ADD
    // DI,[BP-0Eh] / DEC BX / JG: 12 and 9); the copy's row is one block of
    // 10 bytes; the jump to the exit after SUB [BP-1Ch],2 / JGE (6 bytes).
    // Cut sideways, a shift-0 row ends with ADD SI,[BP-18h] as well (3
    // bytes more) and an AND or OR step starts its end with ADD SI,[BP-1Ah]
    // (3 more).
    const uint16_t loop_bytes = s == 0 ? 7 : uint16_t(13 + (s <= 4 ? 2 * s : 2 + 2 * (8 - s)));
    const uint16_t cut = clipped ? 3 : 0;
    const Ip row_end{fixed && !copy ? uint16_t(byte_loop.value + loop_bytes) : R.entry};
    const Ip step_end{!fixed      ? R.entry
                      : copy      ? uint16_t(row_head.value + 10 + cut)
                      : s == 0    ? uint16_t(row_end.value + 5 + cut)
                                  : uint16_t(row_end.value + (op == Op::AND ? 12 : 9))};
    const Ip to_exit{fixed ? uint16_t(step_end.value + 6 + (copy ? 0 : cut)) : R.entry};
    if (s == 0) {
        R.block(1, Ip{at});
        cpu_regs.DX = R.local(ADVANCE);
    }
    for (;;) {
        R.block(5, head);
        const uint16_t i = R.local(STEP);
        cpu_regs.ES = R.word_at(R.cs, uint16_t(P::cs::gfx_blit_steps_ega + 16 + i));
        cpu_regs.SI = R.word_at(R.cs, uint16_t(P::cs::gfx_blit_steps_ega + 8 + i));
        cpu_regs.DI = R.local(DEST);
        cpu_regs.BX = R.local(ROWS);
        for (;;) {
            const uint16_t w = R.local(DRAWN);
            if (s == 0) {
                // The copy's row is one block with its string move; AND and
                // OR load CX, then 4 a byte, then the row's end (4).
                if (copy) {
                    R.block(clipped ? 6 : 5, row_head);
                    cpu_cycles += w;
                    cpu_video_wait_cycles += w;
                } else {
                    R.block(1, row_head);
                }
                for (uint16_t k = 0; k < w; k++) {
                    if (!copy) R.block(4, byte_loop);
                    combine(op, cpu_regs.DI, R.byte_at(cpu_regs.DS, cpu_regs.SI));
                    cpu_regs.SI = uint16_t(cpu_regs.SI + 1), cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    if (!copy && k + 1u < w) R.poll(byte_loop);
                }
                if (!copy) R.block(clipped ? 4 : 3, row_end);
            } else {
                uint8_t carry;
                bool trailing = true, middle = true;
                const bool left_in = !clipped || (edges & LEFT_IN);
                R.block(plain ? 2 : copy && s >= 4 ? 3 : 4, row_head);
                // The copy takes the destination's pixels left of the bitmap
                // into the carry at the row's start: shifts 1 to 3 read the
                // byte before the edge test (a cut left edge replaces it),
                // 4 to 7 only with the left edge inside.
                uint8_t first = 0;
                if (copy && (s <= 3 || left_in)) first = cpu_read_byte(cpu_regs.ES, cpu_regs.DI);
                if (left_in) {
                    if (copy) R.block(s >= 4 ? 2 : 1);
                    carry = op == Op::AND ? NL : copy ? uint8_t(first & NL) : 0;
                } else {
                    R.block(CARRY_FROM_SOURCE[s - 1] + (copy && s >= 4 && w != 0 ? 1 : 0));
                    carry = carried(R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.SI - 1)), s);
                    if (w == 0) middle = false;
                }
                if (middle) {
                    for (uint16_t k = 0; k < w; k++) {
                        R.block(PER_BYTE[s - 1], byte_loop);
                        const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                        const uint8_t v = uint8_t(shifted(b, s) | carry);
                        carry = carried(b, s);
                        combine(op, cpu_regs.DI, v);
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                        if (k + 1u < w) R.poll(byte_loop);
                    }
                    if (!plain) R.block(2);
                    if (clipped && !(edges & RIGHT_IN)) trailing = false;
                }
                if (trailing) {
                    R.block(plain ? (op == Op::AND ? 5 : 4) : op == Op::AND ? 2 : copy ? 4 : 1, row_end);
                    const uint8_t d = cpu_read_byte(cpu_regs.ES, cpu_regs.DI);
                    const uint8_t v = copy ? uint8_t((d & L) | carry) : op == Op::AND ? uint8_t(d & (carry | L)) : uint8_t(d | carry);
                    cpu_write_byte(cpu_regs.ES, cpu_regs.DI, v);
                }
                if (!plain) R.block(4);
            }
            cpu_regs.CX = 0;
            // ADD DI,DX at shift 0 (DX holds [BP-0Eh]); ADD DI,[BP-0Eh] past it.
            cpu_regs.DI = uint16_t(cpu_regs.DI + (s == 0 ? cpu_regs.DX : R.local(ADVANCE)));
            if (clipped) cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SKIP));
            if (!dec_jg(cpu_regs.BX)) break;
            R.poll(row_head);
        }
        R.block(copy || !clipped ? 2 : 3, step_end);
        step_down(R);
        if (!step_left()) break;
        R.poll(head);
    }
    if (s != 0 || clipped) R.block(1, to_exit);
    if (at > exit) R.poll(Ip{exit});
    leave(R, exit);
}

// The shown page: row by row, every step of the row in list order, then
// the jump to the exit: a poll point from the members above 613E, not
// from the shift-0 member 60FD below it.
template <class P>
void shown_loop(const Here<P>& R, int s, bool clipped, uint16_t at) {
    const uint8_t L = left_mask(s), NL = uint8_t(~L);
    const uint8_t function = R.local_byte(FUNCTION);
    R.block(2, Ip{at});
    cpu_regs.SI = R.local(SOURCE);
    cpu_regs.DI = R.local(DEST);
    const bool words = s == 0 && function == 0 && (R.local(DRAWN) & 1) == 0;
    if (words) {
        R.block(1);
        R.set_local(DRAWN, uint16_t(R.local(DRAWN) >> 1));
    }
    for (;;) {
        R.block(1);
        for (uint16_t bx = P::cs::gfx_blit_steps_ega; bx < R.local(STEP_END); bx = uint16_t(bx + 2)) {
            const uint16_t step = R.word_at(R.cs, bx);
            if (s == 0) {
                // The Map Mask's port, index and value, its OUT; then the
                // row's count and its start.
                R.block(4);
                reg(R, SEQ, SEQ_MAP_MASK, lo(step));
                R.block(2);
                const uint16_t w = R.local(DRAWN);
                const uint16_t n = words ? uint16_t(2 * w) : w;
                if (function == 0) {
                    cpu_cycles += w;
                    cpu_video_wait_cycles += w;
                }
                for (uint16_t k = 0; k < n; k++) {
                    if (function != 0) {
                        R.block(4);
                        latch_move(cpu_regs.DI, cpu_regs.DS, cpu_regs.SI);
                    } else {
                        cpu_write_byte(SCREEN, cpu_regs.DI, R.byte_at(cpu_regs.DS, cpu_regs.SI));
                    }
                    cpu_regs.SI = uint16_t(cpu_regs.SI + 1), cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    if (function != 0 && k + 1u < n) R.poll();
                }
                // DI back by [bp-6] from the frame, twice the halved count
                // for a row of words.
                const uint16_t back = R.local(DRAWN);
                cpu_regs.DI = uint16_t(cpu_regs.DI - (words ? 2 * back : back));
            } else {
                // Each register its port, index and value and its OUT; then
                // the count, the destination byte's read, the edge flags
                // into DL (DX is free again) and the edge test.
                R.block(4);
                reg(R, SEQ, SEQ_MAP_MASK, lo(step));
                R.block(4);
                reg(R, GC, GC_READ_MAP, hi(step));
                R.block(6);
                const uint16_t w = R.local(DRAWN);
                uint8_t carry = cpu_read_byte(SCREEN, cpu_regs.DI);
                const uint8_t dl = R.local_byte(EDGES);
                bool middle = true, trailing = true;
                if (!clipped || (dl & LEFT_IN)) {
                    R.block(1);
                    carry = uint8_t(carry & NL);
                } else {
                    R.block(CARRY_FROM_SOURCE[s - 1]);
                    carry = carried(R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.SI - 1)), s);
                    if (w == 0) middle = false;
                }
                if (middle) {
                    for (uint16_t k = 0; k < w; k++) {
                        R.block(PER_BYTE[s - 1]);
                        const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                        cpu_write_byte(SCREEN, cpu_regs.DI, uint8_t(shifted(b, s) | carry));
                        carry = carried(b, s);
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                        (void)cpu_read_byte(SCREEN, cpu_regs.DI);
                        if (k + 1u < w) R.poll();
                    }
                    R.block(2);
                    if (clipped && !(dl & RIGHT_IN)) trailing = false;
                }
                if (trailing) {
                    R.block(4);
                    const uint8_t d = cpu_read_byte(SCREEN, cpu_regs.DI);
                    cpu_write_byte(SCREEN, cpu_regs.DI, uint8_t((d & L) | carry));
                }
                cpu_regs.DI = uint16_t(cpu_regs.DI - R.local(DRAWN));  // SUB DI,[bp-6]
            }
            R.block(5);
            cpu_regs.SI = uint16_t(cpu_regs.SI + R.word_at(R.cs, uint16_t(bx + 8)));
            if (uint16_t(bx + 2) < R.local(STEP_END)) R.poll();  // the jump to the next entry
        }
        R.block(4);
        cpu_regs.DI = uint16_t(cpu_regs.DI + ctx(R, draw_ctx::row_stride));
        cpu_regs.SI = uint16_t(cpu_regs.SI - R.local(REWIND));
        uint16_t rows = R.local(ROWS);
        const bool more = dec_jg(rows);
        R.set_local(ROWS, rows);
        if (!more) break;
        R.poll();  // the row's head, past the member's start (its offset not known)
    }
    R.block(1);
    if (at > SHOWN_EXIT) R.poll(Ip{SHOWN_EXIT});
    screen_exit(R, false);
}

// The first byte of a hidden-page row with the left edge inside, up to
// the count test, by shift.
constexpr uint32_t FIRST_BYTE[7] = {10, 11, 12, 13, 13, 12, 11};

// The hidden page: one data plane, all its rows; Map Mask already set.
template <class P>
void hidden_loop(const Here<P>& R, int s, bool clipped, uint16_t at) {
    const uint8_t L = left_mask(s), Rm = uint8_t(~L);
    if (s == 0) {
        // The rows in BX and the function's test; the member not cut
        // sideways loads the row advance into DX once here (MOV BX, MOV DX,
        // CMP, JNZ: 12 bytes), the one cut loads it with each row (9 bytes).
        // The copy's rows come first: its row head stands past those bytes
        // and its SUB [BP-1Ch],2 past its rows (10 bytes, 16 with the cut
        // member's per-row MOV DX and ADD SI). The AND and OR rows that
        // follow, and the JMPs after each SUB's Jcc, fit the room in two
        // orders of the two ends: the entry's place stands in for them.
        R.block(clipped ? 3 : 4, Ip{at});
        cpu_regs.BX = R.local(ROWS);
        if (!clipped) cpu_regs.DX = R.local(ADVANCE);
        const uint8_t function = R.local_byte(FUNCTION);
        const Ip copy_row{uint16_t(at + (clipped ? 9 : 12))};
        const Ip copy_end{uint16_t(copy_row.value + (clipped ? 16 : 10))};
        for (;;) {
            const uint16_t w = R.local(DRAWN);
            if (clipped) cpu_regs.DX = R.local(ADVANCE);  // each row's MOV DX after its MOV CX
            // A copy row: MOV CX, (MOV DX,) REP MOVSB, (ADD SI,) ADD DI,DX,
            // DEC BX, JG, and its string move. An AND or OR row: MOV CX
            // (and MOV DX), then 3 a byte, then the row's end (ADD SI cut
            // sideways, ADD DI,DX, DEC BX, JG).
            if (function == 0) {
                R.block(clipped ? 7 : 5, copy_row);
                cpu_cycles += w;
                cpu_video_wait_cycles += w;
            } else {
                R.block(clipped ? 2 : 1);
            }
            for (uint16_t k = 0; k < w; k++) {
                if (function != 0) {
                    R.block(3);
                    latch_move(cpu_regs.DI, cpu_regs.DS, cpu_regs.SI);
                } else {
                    cpu_write_byte(SCREEN, cpu_regs.DI, R.byte_at(cpu_regs.DS, cpu_regs.SI));
                }
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1), cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                if (function != 0 && k + 1u < w) R.poll();
            }
            if (function != 0) R.block(clipped ? 4 : 3);
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.DX);
            if (clipped) cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SKIP));
            if (!dec_jg(cpu_regs.BX)) break;
            if (function == 0) R.poll(copy_row);
            else R.poll();
        }
        if (function == 0) R.block(2, copy_end);
        else R.block(2);
        return;
    }
    cpu_regs.DX = GC;
    R.block(1, Ip{at});
    const uint8_t bl = clipped ? R.local_byte(EDGES) : BOTH_IN;
    for (;;) {
        R.block(3);
        uint16_t left = R.local(DRAWN);
        uint8_t carry = 0;
        bool middle = true, trailing = true, tested = true;
        if (!clipped || (bl & LEFT_IN)) {
            // The Bit Mask's word and its OUT (DX stands at 3CEh); then
            // the byte, its shift, the latch read and write, the carry and
            // the count's test.
            R.block(2);
            reg(R, GC, GC_BIT_MASK, L);
            R.block(FIRST_BYTE[s - 1] - 2);
            const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            latch_write(cpu_regs.DI, shifted(b, s));
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            carry = carried(b, s);
            left = uint16_t(left - 1);
            if (left == 0) middle = false;
        } else {
            R.block(CARRY_FROM_SOURCE[s - 1] + (left != 0 ? 1 : 0));
            carry = carried(R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.SI - 1)), s);
            if (left == 0) middle = false, tested = false;
        }
        if (middle) {
            R.block(2);
            reg(R, GC, GC_BIT_MASK, 0xFF);
            for (uint16_t k = 0; k < left; k++) {
                R.block(PER_BYTE[s - 1]);
                const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                latch_write(cpu_regs.DI, uint8_t(shifted(b, s) | carry));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                carry = carried(b, s);
                if (k + 1u < left) R.poll();
            }
        }
        if (tested) {
            R.block(2);
            if (clipped && !(bl & RIGHT_IN)) trailing = false;
        }
        if (trailing) {
            // The Bit Mask's word and its OUT, then the latch read and the
            // carry's write.
            R.block(2);
            reg(R, GC, GC_BIT_MASK, Rm);
            R.block(2);
            latch_write(cpu_regs.DI, carry);
        }
        // DI stands on the trailing byte: the row advance counts from the row's end.
        R.block(4);
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(ADVANCE));
        if (clipped) cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SKIP));
        uint16_t rows = R.local(ROW_COUNT);
        const bool more = dec_jg(rows);
        R.set_local(ROW_COUNT, rows);
        if (!more) break;
        R.poll();
    }
    R.block(2);
}

// Where the AND loop for shift 2 is entered: at its step head (from the
// body), at its row end (3DF0) or at its step test (3E00).
enum class Start { STEP, ROW_END, TEST };

// The AND loop for shift 2 from a label inside it, on the frame BP holds,
// with the registers as found. `row_end`: at 3DF0 (the row's trailing byte
// with DH); else at 3E00 (the step test on the flags).
template <class P>
void and_shift2(const Here<P>& R, Start start) {
    const bool row_end = start == Start::ROW_END;
    const uint16_t steps = P::cs::gfx_blit_steps_ega;
    bool at_row_end = row_end;
    if (start == Start::TEST) {
        R.block(1);
        if (!step_left()) {
            R.block(1, Ip{0x3E02});
            R.poll(Ip{EXIT_AND});
            return leave(R, EXIT_AND);
        }
        R.poll(Ip{0x3DC7});  // taken: back to the step head
    }
    for (;;) {
        if (!at_row_end) {
            R.block(5, Ip{0x3DC7});
            const uint16_t i = R.local(STEP);
            cpu_regs.ES = R.word_at(R.cs, uint16_t(steps + 16 + i));
            cpu_regs.DI = R.local(DEST);
            cpu_regs.SI = R.word_at(R.cs, uint16_t(steps + 8 + i));
            cpu_regs.BX = R.local(ROWS);
        }
        for (;;) {
            if (!at_row_end) {
                R.block(2, Ip{0x3DDA});
                cpu_regs.CX = R.local(DRAWN);
                cpu_regs.DX = uint16_t((cpu_regs.DX & 0x00FF) | 0xC000);
                do {
                    R.block(9, Ip{0x3DDF});
                    const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                    const uint8_t v = uint8_t((b >> 2) | hi(cpu_regs.DX));
                    cpu_regs.AX = uint16_t(uint8_t(b << 6) << 8 | v);
                    cpu_regs.DX = uint16_t((cpu_regs.DX & 0x00FF) | (cpu_regs.AX & 0xFF00));
                    cpu_write_byte(cpu_regs.ES, cpu_regs.DI, uint8_t(cpu_read_byte(cpu_regs.ES, cpu_regs.DI) & v));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                    if (cpu_regs.CX != 0) R.poll(Ip{0x3DDF});
                } while (cpu_regs.CX != 0);
                R.pass(P::Rid::gfx_blit_and_shift2_row_end_ega);
            }
            at_row_end = false;
            R.block(5, Ip{0x3DF0});
            const uint8_t dh = uint8_t(hi(cpu_regs.DX) | 0x3F);
            cpu_regs.DX = uint16_t((cpu_regs.DX & 0x00FF) | dh << 8);
            cpu_write_byte(cpu_regs.ES, cpu_regs.DI, uint8_t(cpu_read_byte(cpu_regs.ES, cpu_regs.DI) & dh));
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(ADVANCE));
            if (!dec_jg(cpu_regs.BX)) break;
            R.poll(Ip{0x3DDA});
        }
        R.block(1, Ip{0x3DFC});
        step_down(R);
        R.pass(P::Rid::gfx_blit_and_shift2_plane_test_ega);
        R.block(1, Ip{0x3E00});
        if (!step_left()) break;
        R.poll(Ip{0x3DC7});
    }
    R.block(1, Ip{0x3E02});
    R.poll(Ip{EXIT_AND});
    leave(R, EXIT_AND);
}

// The jump through a code-segment table: the slot among the table's.
template <class P>
int slot_of(const Here<P>& R, uint16_t slot, uint16_t table, int slots, uint16_t at) {
    const uint16_t d = uint16_t(slot - table);
    if ((d & 1) || d >= 2 * slots) R.jump_table_out_of_range(uint16_t(d >> 1), Ip{at});
    return d >> 1;
}

template <class P>
uint8_t header_byte(const Here<P>& R, uint16_t at) {
    return R.byte_at(cpu_regs.DS, uint16_t(R.arg(A_BITMAP) + at));
}

// The two passes over whole planes: the clearing pass (header +12's high
// nibble) and the set pass (+13's); `plane_seg` gives a buffer plane's
// segment, 0 for the screen's.
template <class P>
void pre_passes(const Here<P>& R, bool screen) {
    auto load = [&] {
        cpu_regs.DI = R.local(DEST);
        cpu_regs.DX = R.local(DRAWN);
        cpu_regs.SI = R.local(ROWS);
        cpu_regs.CX = R.local(ADVANCE);
        cpu_regs.BX = R.local(SHIFT);
        cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00) | R.local_byte(EDGES));
    };
    const uint8_t passes = R.local_byte(PASSES);
    for (int pass = 0; pass < 2; pass++) {
        const uint8_t planes = header_byte(R, uint16_t(H_PLANES + pass));
        R.block(5);
        if ((planes & 0xF0) == 0) continue;
        if (pass == 0 ? !(passes & 1) : !(passes & 6)) continue;
        if (pass == 1) {
            R.block(4);
            const bool second = passes & 4;
            R.set_local(SET_PASS, screen ? (second ? SET_PASS_SCREEN_2 : SET_PASS_SCREEN)
                                         : (second ? SET_PASS_BUFFER_2 : SET_PASS_BUFFER));
        }
        R.block(1);  // the walker's first bit stored
        R.set_local_byte(WALKER, 0x10);
        for (uint16_t p = 0; p < PLANES; p++) {
            R.set_local(PASS_PLANE, screen ? p : uint16_t(2 * p));
            R.block(5);
            if (planes & R.local_byte(WALKER)) {
                if (screen) {
                    // Read Map and Map Mask, each its port, value and OUT,
                    // then ES = A000h.
                    R.block(3);
                    reg(R, GC, GC_READ_MAP, uint8_t(p));
                    R.block(3);
                    reg(R, SEQ, SEQ_MAP_MASK, R.byte_at(R.cs, uint16_t(P::cs::gfx_blit_plane_mask_table_ega + p)));
                    R.block(2);
                    cpu_regs.ES = SCREEN;
                } else {
                    const uint16_t seg = ctx(R, plane_segment(p));
                    R.block(3);
                    if (seg == 0) goto next;
                    cpu_regs.ES = seg;
                }
                R.block(8);
                load();
                if (pass == 0) {
                    R.call_near(screen ? P::Rid::gfx_blit_clear_area_screen_ega : P::Rid::gfx_blit_clear_area_ega);
                } else {
                    area_pass(R, screen, true,
                              screen ? P::cs::gfx_blit_screen_area_masks_ega : P::cs::gfx_blit_area_masks_ega);
                }
                R.block(1);
                cpu_regs.SI = R.arg(A_BITMAP);
            }
        next:
            // Six a plane the header leaves out: the index's store, the
            // walker's load, its TEST and jump (the head's five with the
            // jump back), then the walker's SHL.
            R.block(1);
            R.set_local_byte(WALKER, uint8_t(R.local_byte(WALKER) << 1));
            R.poll();
        }
    }
}

// The body from 57F0, which runs on into 57FF, or from 57FF when header
// byte +15 has no high nibble to add to the plane size: DS:SI = the
// header, the frame filled by the entry and the set-up's 57D2 (the row
// look-up, the product and the test).
template <class P>
void body(const Here<P>& R) {
    const uint16_t hdr = cpu_regs.SI;
    // 57D2's end: the row look-up, the product, then the test of byte +15;
    // 57F0 reads the byte again for its nibble.
    const uint16_t dest_row = row(R, R.local(ROW));
    R.set_local(DEST, uint16_t(dest_row + R.local(COLUMN)));
    // An 8-bit multiply: the height's low byte, then the width's.
    const uint8_t height_low = lo(R.word_at(cpu_regs.DS, uint16_t(hdr + H_HEIGHT)));
    uint16_t size = uint16_t(height_low * lo(R.word_at(cpu_regs.DS, uint16_t(hdr + H_WIDTH))));
    // 57F0's nibble added (its 15 bytes, about five instructions), it runs
    // on into 57FF, the test's other target.
    if ((R.byte_at(cpu_regs.DS, uint16_t(hdr + H_PAD)) & 0xF0) != 0) {
        R.block(5, Ip{BODY_PAD});
        size = uint16_t(size + (R.byte_at(cpu_regs.DS, uint16_t(hdr + H_PAD)) >> 4));
    }
    R.block(16, Ip{BODY});
    R.set_local(PLANE_SIZE, size);
    const uint16_t stride = ctx(R, draw_ctx::row_stride);
    R.set_local(ADVANCE, uint16_t(stride - R.local(DRAWN)));
    const uint16_t steps = P::cs::gfx_blit_steps_ega;
    auto plane_byte = [&](int k) { return uint8_t(R.byte_at(cpu_regs.DS, uint16_t(hdr + H_PLANES + k)) & 0x0F); };

    if (!on_screen(R)) {
        // The plane-buffer path.
        R.block(3, Ip{BUFFER_PATH});
        uint16_t source = R.local(SOURCE), i = 0;
        for (int k = 0; k < 4; k++) {
            R.block(4);
            uint8_t m = plane_byte(k);
            if (m == 0) break;
            while (m != 0) {
                R.block(12);
                const uint8_t p = R.byte_at(R.cs, uint16_t(P::cs::gfx_blit_plane_index_table_ega + m));
                m = uint8_t(m & R.byte_at(R.cs, uint16_t(P::cs::gfx_blit_plane_keep_table_ega + (p & 3))));
                const uint16_t seg = ctx(R, uint16_t(draw_ctx::target_segment + 2 * p));
                if (seg != 0) {
                    R.set_word_at(R.cs, uint16_t(steps + 16 + i), seg);
                    R.set_word_at(R.cs, uint16_t(steps + 8 + i), source);
                    i = uint16_t(i + 2);
                }
                if (m != 0) R.poll();  // tested after each plane: back while planes are left
            }
            R.block(3);
            if (i >= 8) break;
            source = uint16_t(source + size);
            if (k < 3) R.poll();  // back to the next header byte
        }
        R.set_local(STEP, uint16_t(i - 2));
        pre_passes(R, false);
        R.block(3);
        if (s16(R.local(STEP)) < 0) return leave(R, EXIT_REPLACE);  // the common exit, a jump forward
        R.block(9);
        cpu_regs.DX = uint16_t((cpu_regs.DX & 0xFF00) | R.local_byte(EDGES));
        const uint16_t table = R.local(BUF_LOOPS);
        const uint16_t shift = R.local(SHIFT);
        const uint16_t slot = uint16_t(table + 2 * shift + (R.local_byte(EDGES) != BOTH_IN ? 16 : 0));
        Op op;
        const uint16_t* at;
        uint16_t exit;
        if (table == P::cs::gfx_blit_replace_loops_ega) {
            op = Op::REPLACE, at = REPLACE_LOOP_AT, exit = EXIT_REPLACE;
        } else if (table == P::cs::gfx_blit_and_loops_ega) {
            op = Op::AND, at = AND_LOOP_AT, exit = EXIT_AND;
        } else if (table == P::cs::gfx_blit_or_loops_ega) {
            op = Op::OR, at = OR_LOOP_AT, exit = EXIT_OR;
        } else {
            R.jump_table_out_of_range(R.local(SHIFT), Ip{BUFFER_JUMP});
        }
        const int n = slot_of(R, slot, table, 16, BUFFER_JUMP);
        if (op == Op::AND && n == 2) return and_shift2(R, Start::STEP);
        return buffer_loops(R, op, n & 7, n >= 8, at[n], exit);
    }

    // The page last selected for drawing, compared with the shown page.
    const uint16_t draw_page = R.word_at(P::dgroup, P::ds::surf_draw_page);
    const bool hidden = draw_page != R.word_at(P::dgroup, P::ds::surf_shown_page);
    uint16_t i = 0;
    if (!hidden) {
        // The function select's port, index and value and its OUT; then
        // ES, the plane size less a row, the rewind's 0 and the list's start.
        R.block(4, Ip{SHOWN_PATH});
        reg(R, GC, GC_ROTATE, R.local_byte(FUNCTION));
        R.block(8);
        cpu_regs.ES = ctx(R, draw_ctx::target_segment);
        R.set_local(PLANE_LESS, uint16_t(size - R.local(DRAWN)));
        R.set_local(REWIND, 0);
        for (int k = 0; k < 4; k++) {
            R.block(4);
            uint8_t m = plane_byte(k);
            if (m == 0) break;
            while (m != 0) {
                R.block(12);
                const uint8_t p = R.byte_at(R.cs, uint16_t(P::cs::gfx_blit_plane_index_table_ega + m));
                const uint8_t b = R.byte_at(R.cs, uint16_t(P::cs::gfx_blit_plane_bit_table_ega + m));
                R.set_word_at(R.cs, uint16_t(steps + i), uint16_t(p << 8 | b));
                R.set_word_at(R.cs, uint16_t(steps + 8 + i), uint16_t(-R.local(DRAWN)));
                i = uint16_t(i + 2);
                m = uint8_t(m & ~b);
                if (m != 0) R.poll();  // repeated until no plane is left
            }
            R.block(6);
            R.set_word_at(R.cs, uint16_t(steps + 8 + i - 2), R.local(PLANE_LESS));
            R.set_local(REWIND, uint16_t(R.local(REWIND) + size));
            if (k < 3) R.poll();  // back to the next header byte
        }
        R.block(6);
        R.set_local(STEP_END, uint16_t(steps + i));
        const uint16_t rewind = R.local(REWIND);
        R.set_local(REWIND, uint16_t(rewind - R.local(SRC_ROW)));
        pre_passes(R, true);
        R.block(3);
        if (R.local(STEP_END) == steps) return screen_exit(R, false);
        R.block(8);
        const uint16_t table = R.local(SCREEN_LOOPS);
        const uint16_t shift = R.local(SHIFT);
        const uint16_t slot = uint16_t(table + 2 * shift + (R.local_byte(EDGES) != BOTH_IN ? 16 : 0));
        const int n = slot_of(R, slot, P::cs::gfx_blit_screen_loops_ega, 32, SHOWN_JUMP);
        if (n >= 16) R.jump_table_out_of_range(uint16_t(n), Ip{SHOWN_JUMP});  // a hidden-page loop on the shown path
        return shown_loop(R, n & 7, n >= 8, SCREEN_LOOP_AT[n]);
    }

    // The hidden-page path.
    // The function select and its OUT; then ES, the source and the list's start.
    R.block(4, Ip{HIDDEN_PATH});
    reg(R, GC, GC_ROTATE, R.local_byte(FUNCTION));
    R.block(4);
    cpu_regs.ES = ctx(R, draw_ctx::target_segment);
    uint16_t source = R.local(SOURCE);
    for (int k = 0; k < 4; k++) {
        R.block(4);
        const uint8_t m = plane_byte(k);
        if (m == 0) break;
        R.block(7);
        R.set_byte_at(R.cs, uint16_t(steps + i), m);
        R.set_word_at(R.cs, uint16_t(steps + 8 + i), source);
        source = uint16_t(source + size);
        i = uint16_t(i + 2);
        if (k < 3) R.poll();
    }
    R.set_local(STEP, uint16_t(i - 2));
    pre_passes(R, true);
    R.block(3);
    if (s16(R.local(STEP)) < 0) return screen_exit(R, false);
    R.block(9);
    {
        // The table's word, the shift, then the edge byte (no text gives
        // the instructions' order; this is the sum's as written).
        const uint16_t table = R.local(SCREEN_LOOPS);
        const uint16_t shift = R.local(SHIFT);
        R.set_local(SCREEN_LOOPS, uint16_t(table + 2 * shift + (R.local_byte(EDGES) != BOTH_IN ? 16 : 0) + 32));
    }
    uint16_t member = 0;
    for (;;) {
        // The step index, the Map Mask's byte, index and port and its OUT;
        // then DI, the row counter, SI, DX = 3CEh and the jump through the slot.
        R.block(5, Ip{HIDDEN_STEP});
        const uint16_t k = R.local(STEP);
        reg(R, SEQ, SEQ_MAP_MASK, R.byte_at(R.cs, uint16_t(steps + k)));
        R.block(7);
        cpu_regs.DI = R.local(DEST);
        R.set_local(ROW_COUNT, R.local(ROWS));
        cpu_regs.SI = R.word_at(R.cs, uint16_t(steps + 8 + k));
        cpu_regs.DX = GC;
        const int n = slot_of(R, R.local(SCREEN_LOOPS), P::cs::gfx_blit_screen_loops_ega, 32, HIDDEN_JUMP);
        if (n < 16) R.jump_table_out_of_range(uint16_t(n), Ip{HIDDEN_JUMP});  // a shown-page loop on the hidden path
        member = SCREEN_LOOP_AT[n];
        hidden_loop(R, n & 7, n >= 24, member);
        step_down(R);
        R.block(1);
        if (!step_left()) break;
        R.poll(Ip{HIDDEN_STEP});
    }
    // After the last data plane the member goes on to 6835: back, a poll
    // point, from the members above it; forward from 67B9 and 67F2 below.
    if (member > HIDDEN_EXIT) R.poll(Ip{HIDDEN_EXIT});
    screen_exit(R, true);
}

// ------------------------------------------------------------ entries

// The prologue and the group's words: twelve instructions. The SUB that
// makes room for the locals leaves its flags: an entry's jump back to its
// position code polls with them.
template <class P>
void prologue(const Here<P>& R, const Group& g) {
    R.enter(0);
    cpu_regs.SP = uint16_t(kit_sub16(cpu_regs.SP, LOCALS));
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.AX = g.buffer_loops;
    R.set_local(BUF_LOOPS, g.buffer_loops);
    cpu_regs.AX = P::cs::gfx_blit_screen_loops_ega;
    R.set_local(SCREEN_LOOPS, cpu_regs.AX);
    R.set_local_byte(FUNCTION, g.function);
    R.set_local_byte(PASSES, g.passes);
}

// The position code's instructions (the pointer loaded by two MOVs, into
// SI and DS): the header's and the given place's, the hot spot's; the last
// two end in a jump.
constexpr uint32_t position_cycles(Position pos) {
    return pos == Position::HEADER ? 6 : pos == Position::AT ? 7 : 9;
}

// The position into [bp-2] and [bp-4], DS:SI the header: the header's and
// the given place's code take the pointer's offset word, then its segment;
// the hot spot's MOV DS,[BP+8] comes before its MOV SI,[BP+6]. Each
// coordinate is read (less the hot spot's) and stored before the next is
// read, so that a header lying over the frame sees x's store when y is read.
template <class P>
void position(const Here<P>& R, Position pos) {
    if (pos == Position::HOTSPOT) {
        cpu_regs.DS = R.arg(A_SEG);
        cpu_regs.SI = R.arg(A_BITMAP);
    } else {
        cpu_regs.SI = R.arg(A_BITMAP);
        cpu_regs.DS = R.arg(A_SEG);
    }
    auto coordinate = [&](int arg, uint16_t field, uint16_t hot, int local) {
        uint16_t v;
        if (pos == Position::HEADER) {
            v = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + field));
        } else {
            v = R.arg(arg);
            if (pos == Position::HOTSPOT) v = uint16_t(v - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + hot)));
        }
        R.set_local(local, v);
        return v;
    };
    coordinate(A_X, H_X, H_HOT_X, COLUMN);
    cpu_regs.AX = coordinate(A_Y, H_Y, H_HOT_Y, ROW);
}

// The common exit when nothing is visible (5C4C).
template <class P>
void common_exit(const Here<P>& R) {
    R.block(6, Ip{EXIT_REPLACE});
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// 5643 on: the unclipped set-up, then 57D2 (the row look-up and the plane
// size, a block of 10 here) and the body. `in_block`: 5643 is part of the block
// before it (the header code falls into it).
template <class P>
void unclipped(const Here<P>& R, bool in_block) {
    // Rows that would leave the buffer's table: a damaged picture's file.
    // A plane buffer's header lies before its first plane's rows.
    uint16_t buffer = 0;
    for (uint16_t p = 0; p < 4 && buffer == 0; p++) buffer = ctx_peek(R, plane_segment(p));
    const uint16_t height = Here<P>::peek_word(cpu_regs.DS, uint16_t(cpu_regs.SI + H_HEIGHT));
    const uint16_t top = Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + ROW));
    if (!picture_rows::rows_fit(R, buffer, Far{cpu_regs.SI, cpu_regs.DS}, top, picture_rows::rows_while_above_one(height)))
        return common_exit(R);
    if (!in_block) R.block(18, Ip{UNCLIPPED});
    cpu_regs.DF = 0;
    const uint16_t hdr = cpu_regs.SI;
    R.set_local(ROWS, R.word_at(cpu_regs.DS, uint16_t(hdr + H_HEIGHT)));
    R.set_local(SOURCE, uint16_t(hdr + H_DATA));
    const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(hdr + H_WIDTH));
    R.set_local(DRAWN, w);
    R.set_local(SRC_ROW, w);
    const uint16_t x = R.local(COLUMN);
    R.set_local(SHIFT, uint16_t(x & 7));
    R.set_local(COLUMN, uint16_t(s16(x) >> 3));
    R.set_local_byte(EDGES, BOTH_IN);
    R.block(10, Ip{LOCATE});
    body(R);
}

// 570C on: the clipped set-up, then the body (or the common exit when
// nothing shows). `in_block`: 570C is part of the block before it.
template <class P>
void clipped(const Here<P>& R, bool in_block) {
    constexpr uint16_t NONE_VISIBLE = 0x572C;
    auto none = [&](bool poll) {
        if (poll) R.poll(Ip{NONE_VISIBLE});
        R.block(1, Ip{NONE_VISIBLE});
        common_exit(R);
    };
    if (!in_block) R.block(7, Ip{CLIPPED});
    cpu_regs.DF = 0;
    // Each clip cell is read where its test comes: y and the height first,
    // the maximum only on the ways that test it.
    const uint16_t hdr = cpu_regs.SI;
    int16_t y = s16(R.local(ROW));
    const int16_t h = s16(R.word_at(cpu_regs.DS, uint16_t(hdr + H_HEIGHT)));
    uint16_t source = uint16_t(hdr + H_DATA);
    int16_t rows = h;
    const int16_t ymin = s16(ctx(R, draw_ctx::clip_y_min));
    if (y >= ymin) {
        R.block(3, Ip{0x571F});
        const int16_t ymax = s16(ctx(R, draw_ctx::clip_y_max));
        const int16_t over = int16_t(y + h - ymax);
        if (int16_t(y + h) > ymax) {
            R.block(2, Ip{0x5728});
            rows = int16_t(h - over);
            if (h <= over) return none(false);
        }
    } else {
        R.block(4, Ip{0x572F});
        const int16_t left = int16_t(y + h - ymin);
        if (int16_t(y + h) <= ymin) return none(true);
        R.block(8, Ip{0x573A});
        rows = left;
        source = uint16_t(source + lo(uint16_t(h - rows)) * lo(R.word_at(cpu_regs.DS, uint16_t(hdr + H_WIDTH))));
        y = ymin;
        const int16_t ymax = s16(ctx(R, draw_ctx::clip_y_max));
        const int16_t over = int16_t(ymin + rows - ymax);
        if (int16_t(ymin + rows) > ymax) {
            R.block(2, Ip{0x574C});
            if (rows <= over) return none(true);
            rows = int16_t(rows - over);
        }
    }
    R.block(17, Ip{0x5750});
    R.set_local(SOURCE, source);
    R.set_local(ROWS, uint16_t(rows));
    R.set_local(ROW, uint16_t(y));
    R.set_local_byte(EDGES, BOTH_IN);
    const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(hdr + H_WIDTH));
    R.set_local(SRC_ROW, w);
    const uint16_t x = R.local(COLUMN);
    const int16_t shift = int16_t(x & 7);
    R.set_local(SHIFT, uint16_t(shift));
    int16_t c = int16_t(s16(x) >> 3);
    int16_t drawn = s16(w);
    uint16_t skip = 0;
    const int16_t cmin = s16(ctx(R, draw_ctx::clip_x_min));
    if (c >= cmin) {
        R.block(3, Ip{0x577E});
        const int16_t cmax = s16(ctx(R, draw_ctx::clip_x_max));
        const int16_t over = int16_t(c + s16(w) - cmax);
        if (int16_t(c + s16(w)) >= cmax) {
            R.block(3, Ip{0x5787});
            R.set_local_byte(EDGES, LEFT_IN);
            if (s16(w) <= over) return none(true);
            R.block(2, Ip{0x578F});
            drawn = int16_t(s16(w) - over);
            skip = uint16_t(over);
        }
    } else {
        R.block(4, Ip{0x5794});
        int16_t visible = int16_t(c + s16(w) - cmin);
        if (int16_t(c + s16(w)) < cmin) return none(true);
        R.block(8, Ip{0x579F});
        R.set_local(SOURCE, uint16_t(R.local(SOURCE) + (s16(w) - visible)));
        R.set_local_byte(EDGES, RIGHT_IN);
        const int16_t cmax = s16(ctx(R, draw_ctx::clip_x_max));
        if (visible >= int16_t(cmax - cmin)) {
            R.block(2, Ip{0x57B5});
            visible = int16_t(cmax - cmin);
            R.set_local_byte(EDGES, 0);
        }
        R.block(3, Ip{0x57BB});
        drawn = visible;
        skip = uint16_t(s16(w) - visible);
        c = cmin;
    }
    R.block(3, Ip{0x57C1});
    R.set_local(DRAWN, uint16_t(drawn));
    // ADD CX,[BP-16h]; JLE: the sum's own sign, whatever its word wraps to.
    if (int32_t(drawn) + shift <= 0) {
        R.block(1, Ip{0x5826});
        return common_exit(R);
    }
    R.block(13, Ip{CLIPPED_JOIN});
    R.set_local(SKIP, skip);
    R.set_local(COLUMN, uint16_t(c));
    cpu_regs.SI = R.arg(A_BITMAP);
    body(R);
}

// The label where an entry's copy joins the replace group's code.
constexpr uint16_t join_label(Position pos, bool clip) {
    if (clip) return pos == Position::HEADER ? CLIPPED_HEADER : pos == Position::AT ? CLIPPED_AT : CLIPPED_HOTSPOT;
    return pos == Position::HEADER ? HEADER_CODE : pos == Position::AT ? AT_CODE : JOIN_HOTSPOT;
}

// The position code's block from its label: the header code runs on into
// the set-up's first block.
constexpr uint32_t label_cycles(Position pos, bool clip) {
    return position_cycles(pos) + (pos == Position::HEADER ? (clip ? 7 : 18) : 0);
}

// The position code, then the set-up; its block already charged.
template <class P>
void from_label(const Here<P>& R, Position pos, bool clip) {
    if (!clip && pos == Position::HOTSPOT) R.pass(P::Rid::gfx_blit_fast_hotspot_join_ega);
    position(R, pos);
    const bool falls_on = pos == Position::HEADER;
    if (clip) return clipped(R, falls_on);
    unclipped(R, falls_on);
}

template <class P>
void entry(typename P::Rid id, const Group& g, Position pos, bool clip) {
    Here<P> R{id};
    const bool replace = g.buffer_loops == P::cs::gfx_blit_replace_loops_ega;
    if (replace) {
        // The replace group's prologue runs on into its position code: one
        // block, charged before the prologue's first push.
        R.block(12 + label_cycles(pos, clip));
        prologue(R, g);
        return from_label(R, pos, clip);
    }
    R.block(13);
    prologue(R, g);
    // The OR entries lie above the replace group's code: their jump is backward.
    if (R.entry > join_label(pos, clip)) R.poll(Ip{join_label(pos, clip)});
    R.block(label_cycles(pos, clip), Ip{join_label(pos, clip)});
    from_label(R, pos, clip);
}

}  // namespace gfx_bitmaps_ega_detail

#define GFX_BITMAPS_ENTRY(name, group, pos, clip)                                                         \
    template <class P>                                                                                    \
    void name() {                                                                                         \
        using namespace gfx_bitmaps_ega_detail;                                                           \
        entry<P>(P::Rid::name, group<P>, Position::pos, clip);                                            \
    }
GFX_BITMAPS_ENTRY(gfx_and_bitmap_fast_hotspot_ega, AND, HOTSPOT, false)
GFX_BITMAPS_ENTRY(gfx_and_bitmap_fast_at_ega, AND, AT, false)
GFX_BITMAPS_ENTRY(gfx_and_bitmap_ega, AND, HEADER, false)
GFX_BITMAPS_ENTRY(gfx_and_bitmap_clipped_hotspot_ega, AND, HOTSPOT, true)
GFX_BITMAPS_ENTRY(gfx_and_bitmap_clipped_at_ega, AND, AT, true)
GFX_BITMAPS_ENTRY(gfx_and_bitmap_clipped_ega, AND, HEADER, true)
GFX_BITMAPS_ENTRY(gfx_draw_bitmap_fast_hotspot_ega, REPLACE, HOTSPOT, false)
GFX_BITMAPS_ENTRY(gfx_draw_bitmap_fast_at_ega, REPLACE, AT, false)
GFX_BITMAPS_ENTRY(gfx_draw_bitmap_fast_ega, REPLACE, HEADER, false)
GFX_BITMAPS_ENTRY(gfx_draw_bitmap_hotspot_ega, REPLACE, HOTSPOT, true)
GFX_BITMAPS_ENTRY(gfx_draw_bitmap_at_ega, REPLACE, AT, true)
GFX_BITMAPS_ENTRY(gfx_draw_bitmap_ega, REPLACE, HEADER, true)
GFX_BITMAPS_ENTRY(gfx_or_bitmap_fast_hotspot_ega, OR, HOTSPOT, false)
GFX_BITMAPS_ENTRY(gfx_or_bitmap_fast_at_ega, OR, AT, false)
GFX_BITMAPS_ENTRY(gfx_or_bitmap_ega, OR, HEADER, false)
GFX_BITMAPS_ENTRY(gfx_or_bitmap_clipped_hotspot_ega, OR, HOTSPOT, true)
GFX_BITMAPS_ENTRY(gfx_or_bitmap_clipped_at_ega, OR, AT, true)
GFX_BITMAPS_ENTRY(gfx_or_bitmap_clipped_ega, OR, HEADER, true)
#undef GFX_BITMAPS_ENTRY

// 55C7: the hot-spot join on the frame BP holds (its parameter words
// already stored).
template <class P>
void gfx_blit_fast_hotspot_join_ega() {
    using namespace gfx_bitmaps_ega_detail;
    Here<P> R{P::Rid::gfx_blit_fast_hotspot_join_ega};
    R.block(position_cycles(Position::HOTSPOT));
    position(R, Position::HOTSPOT);
    unclipped(R, false);
}

// 3DB4: the second byte of an instruction in the shift-1 AND loop.
template <class P>
void gfx_blit_stray_entry_3db4_ega() {
    Here<P> R{P::Rid::gfx_blit_stray_entry_3db4_ega};
    R.block(1);
    cpu_ip = R.entry;
    cpu_untranslated_instruction();
}

template <class P>
void gfx_blit_and_shift2_row_end_ega() {
    Here<P> R{P::Rid::gfx_blit_and_shift2_row_end_ega};
    gfx_bitmaps_ega_detail::and_shift2(R, gfx_bitmaps_ega_detail::Start::ROW_END);
}

template <class P>
void gfx_blit_and_shift2_plane_test_ega() {
    Here<P> R{P::Rid::gfx_blit_and_shift2_plane_test_ega};
    gfx_bitmaps_ega_detail::and_shift2(R, gfx_bitmaps_ega_detail::Start::TEST);
}

// B18A and BDF0: one plane's area under a bitmap cleared; near returns.
template <class P>
void gfx_blit_clear_area_ega() {
    Here<P> R{P::Rid::gfx_blit_clear_area_ega};
    R.block(1, gfx_bitmaps_ega_detail::area_pass(R, false, false, P::cs::gfx_blit_area_masks_ega));  // RET
    R.ret_near();
}

template <class P>
void gfx_blit_clear_area_screen_ega() {
    Here<P> R{P::Rid::gfx_blit_clear_area_screen_ega};
    R.block(1, gfx_bitmaps_ega_detail::area_pass(R, true, false, P::cs::gfx_blit_screen_area_masks_ega));  // RET
    R.ret_near();
}
