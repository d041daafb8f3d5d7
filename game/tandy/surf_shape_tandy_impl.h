// The Tandy shape-table conversions (see surf_shape_tandy.h). Included only
// by the module file that instantiates them.
#pragma once

#include <cstdint>

#include "game/common/geometry/shape_convert_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/tandy/surf_shape_tandy.h"
#include "game/tandy/surf_shape_tandy_room.h"

namespace surf_shape_tandy_detail {

using surf_shape_tandy_room::HEADER;
using surf_shape_tandy_room::MOST_PIXEL_BYTES;

inline uint32_t dword_at(const auto& R, Far at) {  // the low word, then the high
    const uint32_t low = R.word_at(at.seg, at.off);
    return low | uint32_t(R.word_at(at.seg, uint16_t(at.off + 2))) << 16;
}
inline void set_dword_at(const auto& R, Far at, uint32_t v) {
    R.set_word_at(at.seg, at.off, uint16_t(v));
    R.set_word_at(at.seg, uint16_t(at.off + 2), uint16_t(v >> 16));
}

// Entry i of a table through the table's routine, with DS = SS as the
// conversions set it before each call. The routine (74C7) lies in this code
// segment: its far call is PUSH CS and a near CALL. The table is the far
// argument `table` (0 the source, 2 the destination), pushed from the frame.
template <class P>
Far entry(Here<P>& R, int table, uint16_t i) {
    R.block(7);  // DS = SS (MOV AX,SS; MOV DS,AX); i and the table pushed; PUSH CS; the CALL
    cpu_regs.DS = cpu_regs.SS;
    R.call_far(P::Rid::surf_shape_table_entry, pushed_arg_far(R, table), i);
    return Far{cpu_regs.AX, cpu_regs.DX};
}

// One-bit planes to Tandy bytes: each source byte gives four bytes, a set
// bit ORs its plane's colour into its nibble, over the background fill.
// The header's copy leaves DS:SI and ES:DI 12 bytes into s and d.
template <class P>
void expand_planes(Here<P>& R, Far s, Far d, uint16_t p) {
    // 4w: MOV AX,[SI-12], SHL AX,1 twice, MOV ES:[DI-12],AX. F: MOV AL,[SI+1],
    // MOV CL,4, SHR AL,CL, CBW, MOV BX,1111h, MUL BX. Then p loaded and
    // tested above 0 (MOV CX,[BP-p], OR CX,CX, JLE to the pass's end).
    R.block(13);
    R.set_word_at(d.seg, d.off, uint16_t(4 * R.word_at(s.seg, s.off)));
    const uint16_t fill = uint16_t((R.byte_at(s.seg, uint16_t(s.off + 13)) >> 4) * 0x1111);
    if (!(int16_t(p) > 0)) return;
    R.block(2);  // CMP CX,8000, JA to the pass's end
    if (p > MOST_PIXEL_BYTES) return;
    // ADD DI,4 and d + 16 kept; SHL CX,1; REP STOSW; the colour pointer at
    // s + 12 (MOV BX,SI) and the source cursor at s + 16 (ADD SI,4).
    R.block(6);
    cpu_regs.ES = d.seg;
    cpu_regs.DI = uint16_t(d.off + HEADER);
    cpu_regs.CX = uint16_t(2 * p);
    cpu_regs.AX = fill;
    R.rep_stosw();
    uint16_t from = uint16_t(s.off + HEADER);
    for (int k = 0; k < 4; k++) {
        R.block(3);  // MOV DL,[BX], AND DL,0Fh, JZ to the pass's end
        const uint8_t c = uint8_t(R.byte_at(s.seg, uint16_t(s.off + 12 + k)) & 0x0F);
        if (c == 0) break;
        // MOV DH,DL, MOV CL,4, SHL DH,CL; the destination cursor back at
        // d + 16 and the count p (MOV DI,[BP-d], MOV CX,[BP-p]).
        R.block(5);
        uint16_t to = uint16_t(d.off + HEADER);
        for (uint16_t n = p;;) {
            R.block(2);  // LODSB, MOV AH,4
            const uint8_t v = R.byte_at(s.seg, from++);
            for (int j = 0; j < 4; j++) {
                // SHL AL,1, JNC, OR ES:[DI],DH; SHL AL,1, JNC, OR ES:[DI],DL;
                // INC DI, DEC AH, JNZ: an OR only for a set bit.
                const bool hi = (v & (0x80 >> (2 * j))) != 0, lo = (v & (0x40 >> (2 * j))) != 0;
                R.block(7 + hi + lo);
                if (hi) R.set_byte_at(d.seg, to, uint8_t(R.byte_at(d.seg, to) | c << 4));
                if (lo) R.set_byte_at(d.seg, to, uint8_t(R.byte_at(d.seg, to) | c));
                to++;
                if (j < 3) R.poll();
            }
            R.block(1);  // LOOP
            if (--n == 0) break;
            R.poll();
        }
        R.block(3);  // INC BX, CMP BX,[BP-end], JB back to the colour's test
        if (k < 3) R.poll();
    }
}

// 256-colour bytes to Tandy bytes, a pair a byte: left | right from the
// tables of the row's phase, which starts at bit 0 of the entry's y.
template <class P>
void dither(Here<P>& R, Far s, Far d) {
    // bpr: MOV AX,[SI-12], SHR AX,1, MOV ES:[DI-12],AX and kept; the phase
    // as BH = 2 x bit 0 of y (MOV BH,[SI-2], AND BH,1, SHL BH,1); h kept
    // (MOV AX,[SI-10], MOV [BP-h],AX); the row count cleared (XOR DX,DX);
    // both cursors 4 on to the pixels (ADD SI,4, ADD DI,4).
    R.block(12);
    const uint16_t bpr = uint16_t(R.word_at(s.seg, s.off) >> 1);
    R.set_word_at(d.seg, d.off, bpr);
    uint16_t phase = R.byte_at(s.seg, uint16_t(s.off + 10)) & 1;
    const uint16_t h = R.word_at(s.seg, uint16_t(s.off + 2));
    uint16_t from = uint16_t(s.off + HEADER), to = uint16_t(d.off + HEADER);
    for (uint16_t rows = 0;;) {
        // The nibble maps: left and right pixel of even rows, then of odd rows.
        const uint16_t left = uint16_t(P::ds::nibble_maps + (phase ? 0x200 : 0));
        const uint16_t right = uint16_t(left + 0x100);
        R.block(2);  // MOV CX,[BP-bpr], JCXZ past the row's bytes
        for (uint16_t n = bpr; n != 0; n--) {
            R.block(8);
            const uint8_t a = R.byte_at(s.seg, from++), b = R.byte_at(s.seg, from++);
            const uint8_t l = R.byte_at(cpu_regs.SS, uint16_t(left + a));
            R.set_byte_at(d.seg, to++, uint8_t(l | R.byte_at(cpu_regs.SS, uint16_t(right + b))));
            if (n > 1) R.poll();
        }
        R.block(4);
        phase ^= 1;
        if (++rows >= h) break;
        R.poll();
    }
}

// The walk both share: the directory copied, each entry's offset from the
// one before, its header and its pixels. The DOS code never checks either
// block's end: before each step's first write its bytes are checked against
// the blocks the two tables lie in (the converters size the destination
// from the whole walk first), and a table whose bytes leave its block stops
// the game as a damaged file, naming the destination's block.
template <class P>
void convert(Here<P>& R, bool planes) {
    namespace room = shape_convert_room;
    R.enter(16);
    R.push_regs(Reg::DI, Reg::SI, Reg::DS);
    cpu_regs.DF = 0;
    // The host's guard looks at the two pointers through the peek; the
    // steps load or push each from the frame where they take it.
    const auto peeked = [&R](int i) { return Here<P>::peek_word(cpu_regs.SS, R.arg_off(i)); };
    const Far src{peeked(0), peeked(1)}, dst{peeked(2), peeked(3)};
    const room::Guard g = room::Guard::of<P>(src, dst);
    auto stop = [&] {
        room::damaged(R, dst, g);
        R.pop_regs(Reg::DS, Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, SUB SP,16, PUSH DI, PUSH SI, PUSH DS, CLD; the
    // directory's copy (LDS SI and ADD SI,4; LES DI and ADD DI,4; the count
    // loaded and kept, doubled and one added; REP MOVSW); the cursor kept
    // and the zero dword written (XOR AX,AX and two STOSW); i = 0.
    R.block(21);
    if (!room::inside(g.source, src.seg, uint16_t(src.off + 4), 2)) return stop();
    const Far from = R.arg_far(0);  // LDS SI,[BP+6]
    const Far to = R.arg_far(2);    // LES DI,[BP+10]
    const uint16_t n = R.word_at(from.seg, uint16_t(from.off + 4));
    if (!g.directory(src, dst, uint16_t(2 * n + 1))) return stop();
    cpu_regs.DS = from.seg, cpu_regs.SI = uint16_t(from.off + 4);
    cpu_regs.ES = to.seg, cpu_regs.DI = uint16_t(to.off + 4);
    cpu_regs.CX = uint16_t(2 * n + 1);
    R.rep_movsw();
    uint16_t cursor = cpu_regs.DI;
    set_dword_at(R, Far{cursor, dst.seg}, 0);
    // The loop's test at its head, every time: i and n both live in the
    // frame (no register outlasts a pass), so MOV AX,[BP-i], CMP AX,[BP-n]
    // and JGE to the exit.
    for (uint16_t i = 0;; i++) {
        R.block(3);
        if (!(int16_t(i) < int16_t(n))) break;
        if (!room::inside(g.source, src.seg, room::offset_slot(n, i), 4)) return stop();
        const Far s = entry(R, 0, i);
        if (!room::inside(g.source, s.seg, s.off, HEADER)) return stop();
        const room::EntrySize size = surf_shape_tandy_room::entry_size<P>(s, planes);
        // ADD SP,6; s kept (two stores); the cursor's far pointer loaded
        // (LES BX) and o's two words read (into CX and DI), the cursor 4 on
        // (ADD [BP-c],4); the entry loaded (LDS SI), w loaded and MUL by h,
        // p kept; A (4p + 16: SHL AX,1 twice and ADD AX,16; p SHR 1 + 16:
        // SHR AX,1 and ADD AX,16); o added (ADD, ADC); i + 1 against n
        // (MOV CX,[BP-i], INC CX, CMP CX,[BP-n], JGE); the two words stored
        // through ES:BX + 4. The last entry's total instead adds 8n + 6
        // (MOV CX,[BP-n], SHL CX,1 three times, ADD CX,6, ADD AX,CX,
        // ADC DX,0) and stores at the destination's +0 (LES BX,[BP+10]).
        R.block(planes ? 22 : 21);
        const uint32_t o = dword_at(R, Far{cursor, dst.seg});
        cursor = uint16_t(cursor + 4);
        const uint16_t w = R.word_at(s.seg, s.off);
        const uint16_t p = uint16_t(uint32_t(w) * R.word_at(s.seg, uint16_t(s.off + 2)));
        const uint32_t next = o + size.step;
        const bool last = int16_t(i + 1) >= int16_t(n);
        if (!room::inside(g.target, dst.seg, last ? dst.off : cursor, 4)) return stop();
        if (!last) {
            set_dword_at(R, Far{cursor, dst.seg}, next);
        } else {
            R.block(8);
            set_dword_at(R, R.arg_far(2), next + 8u * n + 6);
        }
        const Far d = entry(R, 2, i);
        if (!g.entry(s, d, size)) return stop();
        // ADD SP,6; the header's six words (LDS SI,[BP-s]; MOV ES,DX;
        // MOV DI,AX; MOV CX,6; REP MOVSW).
        R.block(6);
        cpu_regs.DS = s.seg, cpu_regs.SI = s.off;
        cpu_regs.ES = d.seg, cpu_regs.DI = d.off;
        cpu_regs.CX = 6;
        R.rep_movsw(s.seg);
        if (planes)
            expand_planes(R, s, d, p);
        else
            dither(R, s, d);
        R.block(2);  // INC i and the JMP back to the test
        R.poll();
    }
    // POP DS, POP SI, POP DI, MOV SP,BP, POP BP, RETF.
    R.block(6);
    R.pop_regs(Reg::DS, Reg::SI, Reg::DI);
    R.leave_ret_far();
}

}  // namespace surf_shape_tandy_detail

template <class P>
void surf_convert_planar_table_tandy() {
    Here<P> R{P::Rid::surf_convert_planar_table_tandy};
    surf_shape_tandy_detail::convert(R, true);
}

template <class P>
void surf_convert_byte_table_tandy() {
    Here<P> R{P::Rid::surf_convert_byte_table_tandy};
    surf_shape_tandy_detail::convert(R, false);
}
