// The EGA program's archive conversion to dithered planar bitmaps (see
// gfx_dither_archive_ega.h).
#pragma once

#include <cstdint>

#include "game/common/geometry/shape_convert_room.h"
#include "game/common/pushed_far.h"
#include "game/ega/gfx_dither_archive_ega.h"
#include "game/ega/gfx_dither_archive_ega_room.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_dither_archive_ega_detail {

constexpr uint16_t A_COUNT = 4, A_NAMES = 6;
constexpr uint16_t H_WIDTH = 0, H_HEIGHT = 2, H_Y = 10, H_PLANES = 12, H_DATA = 16, HEADER_WORDS = 6;
constexpr uint16_t LOCALS = 16;
constexpr int SLOT = -2, INDEX = -4, DEST_OFF = -6, DEST_SEG = -8, SRC_OFF = -10, SRC_SEG = -12, PLANE_AT = -14,
              PLANE_SIZE = -16;

// One plane from the source's rows: a pixel's bit set when its table entry
// (high on even squares, low on odd) has the plane's bit. Rows are not
// padded: a row ending inside a byte leaves the next row starting over it.
template <class P>
void convert_plane(Here<P>& R, uint8_t plane_bit) {
    const uint16_t sseg = R.local(SRC_SEG), soff = R.local(SRC_OFF), dseg = R.local(DEST_SEG);
    const uint16_t w = R.word_at(sseg, uint16_t(soff + H_WIDTH));
    const uint16_t odd_first = R.word_at(sseg, uint16_t(soff + H_Y)) & 1;
    cpu_regs.SI = uint16_t(soff + H_DATA);
    cpu_regs.DI = R.local(PLANE_AT);
    int16_t rows = s16(R.word_at(sseg, uint16_t(soff + H_HEIGHT)));
    // SI from the source entry (MOV, ADD 16), DI from the plane's start, the
    // rows' count loaded and kept, y's low bit tested (load, TEST, the jump
    // to the rows that start on an odd square).
    R.block(8);
    uint16_t r = 0;
    for (;;) {
        // The loops that close a pixel pair or a byte jump back while pixels
        // are left; on the row's last pixel they fall through. A row's start:
        // B := 80h and the pixels left := w (two MOVs).
        R.block(2);
        uint8_t bit = 0x80;
        for (uint16_t x = 0; x < w; x++) {
            R.block(9);
            const uint8_t c = R.byte_at(sseg, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            const bool odd = ((x + r + odd_first) & 1) != 0;
            const uint8_t t = R.byte_at(cpu_regs.SS, uint16_t((odd ? P::ds::dither_table_low : P::ds::dither_table_high) + c));
            if (t & plane_bit) R.set_byte_at(dseg, cpu_regs.DI, uint8_t(R.byte_at(dseg, cpu_regs.DI) | bit));
            bit = uint8_t(bit >> 1);
            const bool more = x + 1 < w;
            if (bit == 0) {
                R.block(2);  // the byte completed: INC DI; B back to 80h
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                bit = 0x80;
                if (more) R.poll();
            } else if ((x & 1) && more) {
                R.poll();
            }
        }
        // The row test follows the row: a row that started on an odd square
        // jumps back to the next one, and the plane's last row falls out.
        R.block(3);
        const bool odd_start = ((r + odd_first) & 1) != 0;
        r = uint16_t(r + 1);
        rows = int16_t(rows - 1);
        if (rows <= 0) break;
        if (odd_start) R.poll();
    }
    R.set_local(PLANE_AT, cpu_regs.DI);
}

}  // namespace gfx_dither_archive_ega_detail

// The DOS code never checks either block's end: before each step's first
// write its bytes are checked against the blocks the two archives lie in
// (the converter sizes the destination from the whole walk first), and an
// archive whose bytes leave its block stops the game as a damaged file,
// naming the destination's block.
template <class P>
void surf_shape_table_to_planar_ega() {
    using namespace gfx_dither_archive_ega_detail;
    namespace room = shape_convert_room;
    Here<P> R{P::Rid::surf_shape_table_to_planar_ega};
    R.enter(LOCALS);
    R.push_regs(Reg::DI, Reg::SI, Reg::DS);
    // The frame and its saves, the directory copy's set-up (LDS, LES, the
    // count's load, doubled and one more, the two starts) and entry 0's
    // offset, the slot kept and i = 0: 15, with the REP MOVSW's set-up and
    // the call's pushes in the entry loop's first block.
    R.block(15);
    const Far src = R.arg_far(0), dst = R.arg_far(2);
    const room::Guard g = room::Guard::of<P>(src, dst);
    auto stop = [&] {
        room::damaged(R, dst, g);
        R.pop_regs(Reg::DS, Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    if (!room::inside(g.source, src.seg, uint16_t(src.off + A_COUNT), 2) || !room::inside(g.target, dst.seg, 0, 4)) return stop();
    const uint16_t n = R.word_at(src.seg, uint16_t(src.off + A_COUNT));
    if (!g.directory(src, dst, uint16_t(2 * n + 1))) return stop();
    // The count and the names, then entry 0's offset.
    cpu_regs.DS = src.seg;
    cpu_regs.SI = uint16_t(src.off + A_COUNT);
    cpu_regs.ES = dst.seg;
    cpu_regs.DI = uint16_t(dst.off + A_COUNT);
    cpu_regs.CX = uint16_t(2 * n + 1);
    R.rep_movsw(src.seg);
    // Entry 0's offset (XOR AX,AX and two stores), the slot kept and i := 0:
    // with the first look-up's pushes and its PUSH CS and near CALL, 10.
    R.block(2);
    R.set_dword_at(dst.seg, cpu_regs.DI, 0);
    R.set_local(SLOT, cpu_regs.DI);
    R.set_local(INDEX, 0);
    for (;;) {
        R.block(8);
        // Each look-up pushes i and then the archive's pointer from the
        // frame, segment word first.
        {
            const uint16_t i = R.local(INDEX);
            if (!room::inside(g.source, src.seg, room::offset_slot(n, i), 4)) return stop();
            R.call_far(P::Rid::surf_shape_table_entry, pushed_arg_far(R, 0), i);
        }
        R.set_local(SRC_OFF, cpu_regs.AX);
        R.set_local(SRC_SEG, cpu_regs.DX);
        const Far s{cpu_regs.AX, cpu_regs.DX};
        if (!room::inside(g.source, s.seg, s.off, H_DATA)) return stop();
        const gfx_dither_archive_ega_room::Planes planes = gfx_dither_archive_ega_room::planes_of<P>(s);
        // ADD SP; DX:AX kept (two MOVs); the index and the target pushed;
        // PUSH CS and the near CALL into this segment.
        R.block(8);
        {
            const uint16_t i = R.local(INDEX);
            R.call_far(P::Rid::surf_shape_table_entry, pushed_arg_far(R, 2), i);
        }
        R.set_local(DEST_OFF, cpu_regs.AX);
        R.set_local(DEST_SEG, cpu_regs.DX);
        if (!room::inside(g.source, s.seg, uint16_t(s.off + H_DATA), planes.read) ||
            !room::inside(g.target, cpu_regs.DX, cpu_regs.AX, H_DATA + planes.touched))
            return stop();
        R.block(20);
        const uint16_t sseg = R.local(SRC_SEG), soff = R.local(SRC_OFF), dseg = R.local(DEST_SEG), doff = R.local(DEST_OFF);
        cpu_regs.DS = sseg, cpu_regs.SI = soff, cpu_regs.ES = dseg, cpu_regs.DI = doff;
        cpu_regs.CX = HEADER_WORDS;
        R.rep_movsw(sseg);
        // After the header's words: the bytes a row (the width's load, MOV
        // CL,3 and SHR, its low three bits tested, the INC, the store), the
        // four plane bytes, the plane size (MUL, store), the plane start (LEA,
        // store) and the size's test and JLE: 18.
        R.block(18);
        const uint16_t w = R.word_at(dseg, uint16_t(doff + H_WIDTH));
        R.set_word_at(dseg, uint16_t(doff + H_WIDTH), uint16_t((w >> 3) + ((w & 7) != 0 ? 1 : 0)));
        for (uint16_t p = 0; p < 4; p++) R.set_byte_at(dseg, uint16_t(doff + H_PLANES + p), uint8_t(1 << p));
        {
            // MOV AX,ES:[DI+0]; MUL ES:[DI+2]: the row bytes first.
            const uint16_t row_bytes = R.word_at(dseg, uint16_t(doff + H_WIDTH));
            const uint16_t height = R.word_at(dseg, uint16_t(doff + H_HEIGHT));
            R.set_local(PLANE_SIZE, uint16_t(row_bytes * height));
        }
        R.set_local(PLANE_AT, uint16_t(doff + H_DATA));
        if (s16(R.local(PLANE_SIZE)) > 0) {
            for (uint16_t p = 0; p < 4; p++) {
                // The plane byte (the entry's offset, p added, the load, its
                // test and JZ), M kept, then DI, CX and AL for the clearing.
                R.block(9);
                const uint8_t m = R.byte_at(dseg, uint16_t(doff + H_PLANES + p));
                if (m == 0) break;
                cpu_regs.ES = dseg, cpu_regs.DI = R.local(PLANE_AT), cpu_regs.CX = R.local(PLANE_SIZE);
                set_lo(cpu_regs.AX, 0);
                R.rep_stosb();
                convert_plane(R, m);
                R.poll();
            }
        }
        // The next entry starts where this one's planes end: the size (MOV,
        // SUB), the slot's dword read, the slot and i stepped, i against the
        // count and the JGE out.
        R.block(14);
        const uint16_t size = uint16_t(R.local(PLANE_AT) - doff);
        const uint32_t at = R.dword_at(dst.seg, R.local(SLOT));
        R.set_local(SLOT, uint16_t(R.local(SLOT) + 4));
        R.set_local(INDEX, uint16_t(R.local(INDEX) + 1));
        if (s16(R.local(INDEX)) >= s16(n)) break;
        // Going on: ES back on the target and the slot's value plus the size
        // by ADD and ADC, before the two stores and the JMP back.
        R.block(3);
        if (!room::inside(g.target, dst.seg, Here<P>::peek_word(cpu_regs.SS, R.local_addr(SLOT)), 4)) return stop();
        R.set_dword_at(dst.seg, R.local(SLOT), at + size);
        R.poll();
    }
    // The segment's own address routine, PUSH CS and a near CALL each time:
    // the end's two words pushed; then ADD SP, the end kept (two MOVs), the
    // target's two words pushed.
    // Both pointers are pushed from memory, the segment word first.
    R.block(4);
    {
        const uint16_t seg = R.local(DEST_SEG);
        const uint16_t off = R.local(PLANE_AT);
        R.call_far(P::Rid::surf_far_to_linear, Far{off, seg});
    }
    const uint32_t end = dx_ax();
    R.block(7);
    R.call_far(P::Rid::surf_far_to_linear, pushed_arg_far(R, 2));
    const uint32_t total = end - dx_ax();
    // ADD SP; the difference by SUB and SBB; ES loaded from the target's
    // segment; the two stores; POP DS, POP SI, POP DI, MOV SP,BP, POP BP,
    // RETF.
    R.block(12);
    cpu_regs.ES = dst.seg;
    cpu_regs.BX = uint16_t(total);
    cpu_regs.CX = uint16_t(total >> 16);
    R.set_dword_at(dst.seg, 0, total);
    R.pop_regs(Reg::DS, Reg::SI, Reg::DI);
    R.leave_ret_far();
}
