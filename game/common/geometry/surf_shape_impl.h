// Shape tables (see surf_shape.h). Included only by the file of each
// program that instantiates it.
//
// Layout: +0 dword total size, +4 the entry count N, +6 N four-byte names,
// +6+4N N dword offsets relative to the data area at +6+8N. An entry starts
// with a 16-byte header: +0 width W (bytes per row), +2 height H, +12..+15
// plane colours and codes in nibbles; its pixels follow from +16. The pixel
// count P is the low word of W x H.
#pragma once

#include "game/common/dec_jg.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/common/geometry/surf_shape.h"
#include "game/common/geometry/surf_shape_room.h"
#include "game/kit/routine.h"

namespace surf_shape_detail {

constexpr uint16_t COUNT = 4, NAMES = 6, HEADER = 16;
constexpr uint16_t PLANE_COLOURS = 12, BACKGROUND = 13, CODE = 14, KEEP = 15;
constexpr int16_t MAX_PLANAR_BYTES = 8000;  // 64000 pixels expanded: one screen
constexpr uint16_t UNSUPPORTED_LAYOUT = 4;

// Entry i of the table through the table's own routine: a normalised pointer.
// `call` charges the stretch up to the routine: the index and the table's
// segment and offset pushed and the CALL, and what the caller does between;
// the PUSH CS before the near call into the module is added here.
template <class P>
Far entry(Here<P>& R, Far table, uint16_t i, uint32_t call, Ip at) {
    R.block(call + 1, at);
    R.call_far(P::Rid::surf_shape_table_entry, table, i);
    return dx_ax_far();
}
template <class P>
Far entry(Here<P>& R, Far table, uint16_t i, uint32_t call = 4) {
    R.block(call + 1);
    R.call_far(P::Rid::surf_shape_table_entry, table, i);
    return dx_ax_far();
}

inline uint16_t pixel_count(uint16_t w, uint16_t h) { return uint16_t(uint32_t(w) * h); }

// SI, DI and DS saved, then DS:SI at `from` and ES:DI at `to` for a copy.
template <class P>
void copy_from_to(Here<P>& R, Far from, Far to) {
    R.push_regs(Reg::SI, Reg::DI, Reg::DS);
    R.block(8);
    cpu_regs.DS = from.seg;
    cpu_regs.SI = from.off;
    cpu_regs.ES = to.seg;
    cpu_regs.DI = to.off;
}

// Bytes at seg:from to seg2:to, words first and then the odd byte.
template <class P>
void copy_back(Here<P>& R, Far from, Far to, uint16_t count) {
    copy_from_to(R, from, to);
    cpu_regs.DF = 0;
    cpu_regs.CX = uint16_t(count >> 1);
    R.rep_movsw();
    if (count & 1u) {
        R.block(2);
        R.movsb();
    }
    R.block(3);  // POP DS; POP DI; POP SI
    R.pop_regs(Reg::DS, Reg::DI, Reg::SI);
}

// Every entry from entry 0, the count decremented after each while it stays
// above 0 (DEC and JG: a count of 0 or less, 8000h among them, takes entry 0
// alone); `each` answers false to stop the walk. The index and the count
// are in registers; each look-up pushes the table's two words from the
// routine's first argument, segment first.
template <class P, class F>
bool for_entries(Here<P>& R, Far table, F each) {
    R.block(3);
    uint16_t left = R.word_at(table.seg, uint16_t(table.off + COUNT));
    for (uint16_t i = 0;; i++) {
        if (!each(entry(R, pushed_arg_far(R, 0), i))) return false;
        R.block(3);
        if (!dec_jg(left)) return true;
        R.poll();
    }
}

// Block k of an entry stored in column order (W columns of H bytes) turned
// into H lines of W bytes through the scratch buffer: the head of each line
// loads the block's offset (plus the line's number) and W from the frame at
// `block_at` and `w_at`; each line takes 3 to set it up and 3 to step, 4
// per byte moved; the byte loop's back edge is taken w - 1 times a line
// and the outer loop's h - 1 times. A block of no columns or no lines is
// left as it is (the loops would count through 65536 steps past the
// scratch block).
template <class P>
void transpose_block(Here<P>& R, uint16_t seg, int block_at, int w_at, Far scratch, uint16_t w_seen, uint16_t h) {
    if (w_seen == 0 || h == 0) return;
    for (uint16_t r = 0;;) {
        R.block(3);  // MOV SI,[BP-16]; ADD SI,DX; MOV CX,[BP-10]
        const uint16_t from = uint16_t(R.local(block_at) + r);
        const uint16_t w = R.local(w_at);
        for (uint16_t c = 0;;) {
            R.block(4);
            uint8_t v = R.byte_at(seg, uint16_t(from + uint32_t(c) * h));
            R.set_byte_at(scratch.seg, uint16_t(scratch.off + uint32_t(r) * w + c), v);
            if (++c == w) break;
            R.poll();
        }
        R.block(3);
        if (++r == h) return;
        R.poll();
    }
}

// Row r of the scratch buffer from the bytes at `from` + c x stride + row.
// The column loop counts down and goes back only while columns are left.
// The row's set-up and step (`row_steps`: the source pointer set to the
// row, the column count loaded, the row loop's count and jump back; one
// more where the scratch pointer skips the other pass's row or the source
// turns to the other block) take their time also for an entry of no
// columns, whose rows' passes would otherwise cost nothing.
template <class P>
void build_row(Here<P>& R, Far scratch, Far from, uint16_t w, uint16_t r, uint16_t stride, uint16_t row,
               uint32_t row_steps) {
    R.block(row_steps);
    for (uint16_t c = 0; c < w; c++) {
        R.block(5);
        uint8_t v = R.byte_at(from.seg, uint16_t(from.off + uint32_t(c) * stride + row));
        R.set_byte_at(scratch.seg, uint16_t(scratch.off + uint32_t(r) * w + c), v);
        if (uint32_t(c) + 1 < w) R.poll();
    }
}

}  // namespace surf_shape_detail

// DX:AX = segment x 16 + offset.
template <class P>
void surf_far_to_linear() {
    Here<P> R{P::Rid::surf_far_to_linear};
    R.enter(0);
    // The 32 bytes to the next entry hold, with BX and CX kept: PUSH BP;
    // MOV BP,SP; MOV AX,[BP+8]; XOR DX,DX; SHL AX,1 and RCL DX,1 four
    // times; ADD AX,[BP+6]; ADC DX,0; POP BP; RETF.
    R.block(16);
    Far f = R.arg_far(0);
    set_dx_ax((uint32_t(f.seg) << 4) + f.off);
    R.leave_ret_far();
}

// DX:AX = the normalised pointer of a linear address (offset below 16);
// BX = the high word shifted right by 4; the flags those of the offset's
// AND (CF clear, ZF set for an offset of 0).
template <class P>
void surf_linear_to_far() {
    Here<P> R{P::Rid::surf_linear_to_far};
    R.enter(0);
    // The 32 bytes to the next entry hold, with CX kept: PUSH BP; MOV BP,SP;
    // MOV AX,[BP+6]; MOV BX,[BP+8]; MOV DX,AX; SHR BX,1 and RCR DX,1 four
    // times; AND AX,000Fh; POP BP; RETF.
    R.block(16);
    uint32_t lin = R.arg_dword(0);
    cpu_regs.BX = uint16_t(R.arg(1) >> 4);
    cpu_regs.DX = uint16_t(lin >> 4);
    cpu_regs.AX = uint16_t(kit_and16(uint16_t(lin), 15u));
    R.leave_ret_far();
}

// AX = the count; ES = the table's segment. SI, which points into the
// table meanwhile, is saved on the frame and given back.
template <class P>
void surf_shape_table_count() {
    Here<P> R{P::Rid::surf_shape_table_count};
    R.enter(0);
    R.push(cpu_regs.SI);
    R.block(8);
    Far t = R.arg_far(0);
    cpu_regs.ES = t.seg;
    cpu_regs.AX = R.word_at(t.seg, uint16_t(t.off + surf_shape_detail::COUNT));
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

// DX:AX = the normalised pointer to entry i (not checked against the count).
template <class P>
void surf_shape_table_entry() {
    using namespace surf_shape_detail;
    Here<P> R{P::Rid::surf_shape_table_entry};
    R.enter(0);
    R.push(cpu_regs.SI);  // SI holds the table's offset meanwhile
    // PUSH BP; MOV BP,SP; PUSH SI; LES SI,[BP+6]; N (MOV AX,ES:[SI+4]);
    // 4N + 4i (MOV BX,AX; ADD BX,[BP+10]; SHL BX,1 twice); the offset's two
    // words (MOV SI,ES:[BX+6]; MOV DX,ES:[BX+8]); 6 + 8N (MOV CL,3;
    // SHL AX,CL; ADD AX,6) and the offset added (ADD AX,SI; ADC DX,0); the
    // segment x 16 (MOV BX,ES; MOV CL,4; ROL BX,CL; MOV CX,BX;
    // AND CX,FFF0h; AND BX,000Fh) added (ADD AX,CX; ADC DX,BX); the
    // normalised pointer (MOV BX,AX; MOV CL,4; SHR BX,CL; MOV CL,12;
    // SHL DX,CL; OR DX,BX; AND AX,000Fh; MOV BX,AX); POP SI; POP BP; RETF.
    R.block(35);
    Far t = R.arg_far(0);
    cpu_regs.ES = t.seg;
    // Only the count is read through the whole pointer; the offsets and the
    // data are addressed from the segment alone (a table lies at offset 0).
    uint16_t n = R.word_at(t.seg, uint16_t(t.off + COUNT));
    uint16_t i = R.arg(2);  // added to the count's copy
    uint32_t offset = R.dword_at(t.seg, uint16_t(NAMES + 4 * n + 4 * i));
    // The data area's offset 6 + 8N is a word, wrapping from N = 2000h on;
    // the sum with the segment and the entry's offset is 32-bit.
    const uint16_t data = uint16_t(NAMES + 8 * n);
    uint32_t lin = (uint32_t(t.seg) << 4) + data + offset;
    cpu_regs.CX = uint16_t(t.seg << 4);  // the segment's part of the sum
    cpu_regs.DX = uint16_t(lin >> 4);
    cpu_regs.AX = uint16_t(lin & 15u);
    cpu_regs.BX = cpu_regs.AX;
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

// The four name bytes of entry i into DS:buffer, no terminator, as two
// words read through the whole pointer: AX = the first, DX = the second,
// BX = 4i, ES = the table's segment. Only SI is saved.
template <class P>
void surf_shape_table_name() {
    Here<P> R{P::Rid::surf_shape_table_name};
    R.enter(0);
    R.push(cpu_regs.SI);
    // PUSH BP; MOV BP,SP; PUSH SI; LES SI; MOV BX and two SHL BX,1; the two
    // loads; MOV SI and the two stores; POP SI; POP BP; RETF.
    R.block(15);
    Far t = R.arg_far(0);
    cpu_regs.ES = t.seg;
    cpu_regs.SI = t.off;
    cpu_regs.BX = uint16_t(R.arg(2) << 2);
    const uint16_t from = uint16_t(cpu_regs.SI + cpu_regs.BX + surf_shape_detail::NAMES);
    cpu_regs.AX = R.word_at(t.seg, from);
    cpu_regs.DX = R.word_at(t.seg, uint16_t(from + 2));
    cpu_regs.SI = R.arg(3);
    R.set_ds_word(cpu_regs.SI, cpu_regs.AX);
    R.set_ds_word(uint16_t(cpu_regs.SI + 2), cpu_regs.DX);
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

// Every pixel of every entry through the 256-byte colour table at DS:map.
// Frame: the count at BP-2, the entry index at BP-4, then DI and SI; AX is
// left at the final index, ES at the last entry's segment (the table's
// for an empty table) and BX at its last byte. SI holds the colour table's
// offset throughout, DI the table's and then each entry's pixel. The byte
// loop counts the pixels down and goes back only while some are left.
template <class P>
void surf_shape_table_walk() {
    using namespace surf_shape_detail;
    Here<P> R{P::Rid::surf_shape_table_walk};
    constexpr int N_AT = -2, I_AT = -4;
    R.enter(4);
    R.push_regs(Reg::DI, Reg::SI);
    // The frame (PUSH BP, MOV BP,SP, SUB SP,4, PUSH DI, PUSH SI), the table
    // (LES), its count loaded and stored, the index cleared, the colour
    // table's address loaded.
    R.block(10);
    Far t = R.arg_far(0);
    uint16_t map = R.arg(2);
    cpu_regs.ES = t.seg, cpu_regs.DI = t.off;
    cpu_regs.SI = map;  // held through every look-up
    const uint16_t n = R.word_at(t.seg, uint16_t(t.off + COUNT));
    R.set_local(N_AT, n);
    R.set_local(I_AT, 0);
    // Each pass reads the index and the count from the frame for its test,
    // pushes the index and the table's two words from the frame (ES and DI
    // move to each entry), and steps the index in place.
    uint16_t i = 0;
    for (;;) {
        R.block(3);  // the index against the count: MOV, CMP, the jump out
        i = R.local(I_AT);
        if (int16_t(i) >= int16_t(R.local(N_AT))) break;
        const uint16_t index = R.local(I_AT);
        const Far table = pushed_local_far(R, 6);
        Far e = entry(R, table, index);
        // The look-up's words removed, the pointer into ES and DI, the
        // width times the height (load, MUL) into the count and its test,
        // the pixels' start and BX cleared.
        R.block(9);
        cpu_regs.ES = e.seg;
        cpu_regs.DI = uint16_t(e.off + HEADER);
        cpu_regs.BX = 0;
        const uint16_t width = R.word_at(e.seg, e.off);
        uint16_t p = pixel_count(width, R.word_at(e.seg, uint16_t(e.off + 2)));
        for (uint16_t k = 0; k < p; k++) {
            R.block(4);
            uint16_t at = cpu_regs.DI;
            set_lo(cpu_regs.BX, R.byte_at(e.seg, at));
            R.set_byte_at(e.seg, at, R.ds_byte(uint16_t(map + cpu_regs.BX)));
            cpu_regs.DI = uint16_t(at + 1);
            if (uint32_t(k) + 1 < p) R.poll();
        }
        R.block(2);  // INC WORD PTR [BP-4] and the jump back to the test
        R.set_local(I_AT, uint16_t(R.local(I_AT) + 1));
        R.poll();
    }
    R.block(5);  // POP SI; POP DI; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = i;
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}

// Builds in the destination block an 8-bit table from a table of planar
// entries: names and count copied, each entry's space reserved (8 pixels a
// source byte), its header copied with the width x 8, its pixels filled
// with the background and each coloured plane ORed in. Entries of more
// than 8000 source bytes keep their pixels as they were. The source entry
// is looked up with DS on DGROUP, then held in DS:SI. The bit and byte
// loops count down and go back only while bits or bytes are left, the pass
// loop while fewer than four passes are done.
template <class P>
void surf_shape_table_copy() {
    using namespace surf_shape_detail;
    Here<P> R{P::Rid::surf_shape_table_copy};
    // Frame: the count, the entry index, the destination's current offset
    // slot, the next plane's source bytes, the source entry (segment, then
    // offset), the pixel count and the destination entry's offset; then DI,
    // SI and DS.
    constexpr int N_AT = -2, I_AT = -4, SLOT_AT = -6, PLANE_AT = -8, SRC_SEG = -10, SRC_OFF = -12, PIXELS = -14,
                  DST_OFF = -16;
    R.enter(16);
    R.push_regs(Reg::DI, Reg::SI, Reg::DS);
    // The frame (PUSH BP, MOV BP,SP, SUB SP,16, PUSH DI, PUSH SI, PUSH DS),
    // LDS and LES, the count loaded and stored.
    R.block(10);
    Far src = R.arg_far(0), dst = R.arg_far(2);
    uint16_t n = R.word_at(src.seg, uint16_t(src.off + COUNT));
    R.set_local(N_AT, n);
    // The count and the names: one string move (REP MOVSW) after the two
    // pointers' steps and the word count (copy, double, +1).
    R.block(6);
    cpu_regs.DS = src.seg, cpu_regs.SI = uint16_t(src.off + COUNT);
    cpu_regs.ES = dst.seg, cpu_regs.DI = uint16_t(dst.off + COUNT);
    cpu_regs.CX = uint16_t(2 * n + 1);
    R.rep_movsw();
    // The slot's offset stored, a register cleared, the slot's two words
    // and the index stored with it.
    R.block(5);
    R.set_local(SLOT_AT, uint16_t(dst.off + NAMES + 4 * n));
    R.set_dword_at(dst.seg, R.local(SLOT_AT), 0);
    R.set_local(I_AT, 0);
    // Each pass reads the index and the count from the frame for its tests,
    // pushes the index and each table's two words from the frame for the
    // look-ups, and steps the index in place.
    uint16_t i = 0;
    for (;;) {
        R.block(3);  // the index against the count: MOV, CMP, the jump out
        i = R.local(I_AT);
        if (int16_t(i) >= int16_t(R.local(N_AT))) break;
        cpu_regs.DS = P::dgroup;
        const uint16_t index = R.local(I_AT);
        Far s = entry(R, pushed_local_far(R, 6), index, 2 + 4);  // DGROUP loaded into DS first
        cpu_regs.DS = s.seg, cpu_regs.SI = s.off;
        R.set_local(SRC_SEG, s.seg);
        R.set_local(SRC_OFF, s.off);
        // The look-up's words removed; the pointer into DS:SI and the frame;
        // ES back on the destination; the slot's dword loaded and the slot
        // stepped; the pixel count (load, MUL, store); 8 times it plus 16
        // (three shifts, the add) and its sum with the dword (two with the
        // carry); the next index against the count; the store into the
        // next slot (three, and the jump past the other way), or the
        // table's size: 6 + 8N (load, three shifts, add) added and stored
        // (four).
        const int16_t following = int16_t(R.local(I_AT) + 1);
        const bool more = following < int16_t(R.local(N_AT));
        R.block(more ? 27 : 31);
        const uint32_t here = R.dword_at(dst.seg, R.local(SLOT_AT));
        R.set_local(SLOT_AT, uint16_t(R.local(SLOT_AT) + 4));
        uint16_t w = R.word_at(s.seg, s.off), h = R.word_at(s.seg, uint16_t(s.off + 2));
        uint32_t wh = uint32_t(w) * h;
        uint16_t p = uint16_t(wh);
        R.set_local(PIXELS, p);
        uint32_t next = here + uint16_t(8u * p + HEADER) + (wh & 0xFFFF0000u);
        if (more)
            R.set_dword_at(dst.seg, R.local(SLOT_AT), next);
        else
            R.set_dword_at(dst.seg, dst.off, next + NAMES + 8u * R.local(N_AT));

        const uint16_t d_index = R.local(I_AT);
        Far d = entry(R, pushed_local_far(R, 10), d_index);
        R.set_local(DST_OFF, d.off);
        // The look-up's words removed, the pointer into ES:DI and its offset
        // stored, the source back in DS:SI, the header's word count.
        R.block(7);
        cpu_regs.DS = s.seg, cpu_regs.SI = s.off;
        cpu_regs.ES = d.seg, cpu_regs.DI = d.off;
        cpu_regs.CX = PLANE_COLOURS / 2;
        R.rep_movsw();
        // The width times 8 (load, the shift count, the shift, the entry's
        // offset, the store); the background (load, the shift count, the
        // shift); the pixel count loaded and its two compares and jumps.
        const bool none = int16_t(p) < 1;
        R.block(none ? 11 : 13);
        R.set_word_at(d.seg, d.off, uint16_t(w * 8u));
        // The background is taken before the pixel count is tested, also
        // for an entry whose pixels are left as they are.
        const uint8_t background = uint8_t(R.byte_at(s.seg, uint16_t(s.off + BACKGROUND)) >> 4);
        const uint16_t pixels = R.local(PIXELS);  // loaded for the compares and the fill's count
        if (int16_t(pixels) < 1 || int16_t(pixels) > MAX_PLANAR_BYTES) {
            R.block(2);  // INC WORD PTR [BP-4] and the jump back to the test
            R.set_local(I_AT, uint16_t(R.local(I_AT) + 1));
            R.poll();
            continue;
        }
        // The background in both bytes, the word count (two shifts), DI on
        // the pixels, the REP STOSW; then the first plane's offset (load,
        // add, store).
        R.block(8);
        cpu_regs.AX = uint16_t(background * 0x101u);
        cpu_regs.DI = uint16_t(d.off + HEADER);
        cpu_regs.CX = uint16_t(4 * pixels);
        R.rep_stosw();
        R.set_local(PLANE_AT, uint16_t(s.off + HEADER));
        // Each pass: the plane's colour (load, mask, the jump out at 0), the
        // destination back at d + 16 (MOV DI,[BP-16]; ADD DI,16), its bytes'
        // offset and count; each byte its load, step, bit count and,
        // after its bits, the count's step and jump back; each bit the shift
        // and its jump, the OR where it is set, the step and the loop; the
        // pass's end the next plane's offset (load, add) and the pass count
        // (step, compare, jump).
        for (uint16_t plane = 0; plane < 4; plane++) {
            R.block(5);
            uint8_t colour = R.byte_at(s.seg, uint16_t(s.off + PLANE_COLOURS + plane)) & 0x0F;
            if (colour == 0) break;
            R.block(2);  // the destination back at d + 16
            const uint16_t to = uint16_t(R.local(DST_OFF) + HEADER);
            const uint16_t from = R.local(PLANE_AT);
            const uint16_t count = R.local(PIXELS);
            for (uint16_t k = 0; k < count; k++) {
                R.block(5);
                uint8_t bits = R.byte_at(s.seg, uint16_t(from + k));
                for (uint16_t bit = 0; bit < 8; bit++) {
                    R.block(bits & (0x80u >> bit) ? 5 : 4);
                    if (bits & (0x80u >> bit)) {
                        uint16_t at = uint16_t(to + 8 * k + bit);
                        R.set_byte_at(d.seg, at, uint8_t(R.byte_at(d.seg, at) | colour));
                    }
                    if (bit + 1 < 8) R.poll();
                }
                if (uint32_t(k) + 1 < count) R.poll();
            }
            R.block(5);
            R.set_local(PLANE_AT, uint16_t(from + count));
            if (plane + 1 < 4) R.poll();
        }
        R.block(2);  // INC WORD PTR [BP-4] and the jump back to the test
        R.set_local(I_AT, uint16_t(R.local(I_AT) + 1));
        R.poll();
    }
    R.block(6);  // POP DS; POP SI; POP DI; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = i;
    R.pop_regs(Reg::DS, Reg::SI, Reg::DI);
    R.leave_ret_far();
}

// The transposer's loop heads where the program's own code names them (the
// entry loop, the plane loop), else its entry.
template <class P>
Ip convert_loop(const Here<P>& R, bool plane) {
    if constexpr (requires { P::cs::shape_convert_entry_loop; })
        return Ip{plane ? P::cs::shape_convert_plane_loop : P::cs::shape_convert_entry_loop};
    return Ip{R.entry};
}
// The step to the next entry, where the entries without a block to turn
// jump to.
template <class P>
Ip convert_next(const Here<P>& R) {
    return KIT_CS_PLACE(P, R, shape_convert_next_entry);
}

// The blocks of every entry named in its block mask (high nibble of +14),
// stored as W columns of H bytes, turned into rows in place. Entry 0 is
// taken before the count is looked at, which closes the entry loop as DEC
// and JG (a count of 8000h takes entry 0 alone). Frame: the count left, the entry
// index, the entry (offset, then segment), W, H, the pixel count, the
// block's offset, the blocks left and the mask still to shift, from BP-2
// down; then DS, SI and DI. An entry that would read or write outside the
// table's block, or fill more scratch than the scratch block holds (as a
// damaged file's entries may, or ones the conversion of an earlier entry
// has changed), is the stop for a damaged file, naming the table's block.
// The table is taken into DS:SI first; each entry is looked up with DS on
// DGROUP, then held in DS:SI.
template <class P>
void surf_shape_table_convert() {
    using namespace surf_shape_detail;
    Here<P> R{P::Rid::surf_shape_table_convert};
    constexpr int LEFT = -2, I_AT = -4, E_OFF = -6, E_SEG = -8, W_AT = -10, H_AT = -12, PIXELS = -14, BLOCK = -16,
                  BLOCKS_LEFT = -18, MASK = -20;
    R.enter(20);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; SUB SP,20; the three PUSHes; the table's pointer
    // loaded, its count read and stored at BP-2, BP-4 cleared.
    R.block(10);
    Far t = R.arg_far(0);
    cpu_regs.DS = t.seg, cpu_regs.SI = t.off;  // SI is the table's offset at the first look-up
    R.set_local(LEFT, R.word_at(t.seg, uint16_t(t.off + COUNT)));
    R.set_local(I_AT, 0);
    // The scratch pointer is loaded at each block it takes (LES DI); the
    // host's room checks look at it through the peek.
    const Far scratch{Here<P>::peek_word(cpu_regs.SS, R.arg_off(2)), Here<P>::peek_word(cpu_regs.SS, R.arg_off(3))};
    const pack_room::Block tb = pack_room::block_holding<P>(cpu_linear(t.seg, t.off));
    const pack_room::Block sb = pack_room::block_holding<P>(cpu_linear(scratch.seg, scratch.off));
    for (;;) {
        // DS loaded with DGROUP, then the index and the table's two words
        // pushed from the frame and the CALL
        cpu_regs.DS = P::dgroup;
        const uint16_t i = R.local(I_AT);
        const Far e = entry(R, pushed_arg_far(R, 0), i, 2 + 4, convert_loop(R, false));
        if (!surf_shape_room::blocks_inside<P>(tb, sb, t, i, scratch)) {
            R.block(4);  // PUSH CS with the call
            R.call_far(P::Rid::sys_fatal_error, P::ds::msg_packed_failed, tb.descriptor);
            break;
        }
        R.set_local(E_OFF, e.off);
        R.set_local(E_SEG, e.seg);
        R.block(8);  // ADD SP,6; the two stores; DS:SI = the entry; +15 read, masked and tested
        cpu_regs.DS = e.seg, cpu_regs.SI = e.off;
        // The kept nibble first; the mask is read and stored only behind a 0.
        const bool kept = (R.byte_at(e.seg, uint16_t(e.off + KEEP)) >> 4) != 0;
        uint8_t mask = 0;
        if (!kept) {
            R.block(6);  // +14 read, shifted by CL = 4, stored and tested
            mask = uint8_t(R.byte_at(e.seg, uint16_t(e.off + CODE)) >> 4), R.set_local_byte(MASK, mask);
        }
        if (!kept && mask != 0) {
            R.block(10);  // W, H, their product by MUL, the first block's offset and the four passes stored
            const uint16_t w = R.word_at(e.seg, e.off), h = R.word_at(e.seg, uint16_t(e.off + 2));
            const uint16_t p = pixel_count(w, h);
            R.set_local(W_AT, w), R.set_local(H_AT, h), R.set_local(PIXELS, p);
            R.set_local(BLOCK, uint16_t(e.off + HEADER));
            R.set_local_byte(BLOCKS_LEFT, 4);
            do {
                R.block(3, convert_loop(R, true));
                const uint8_t m = R.local_byte(MASK);
                R.set_local_byte(MASK, uint8_t(m >> 1));
                if (m & 1u) {
                    // ES:DI = the scratch (LES), DS = the entry's segment,
                    // DX = 0, BX = H, each from the frame
                    R.block(4);
                    const Far s = R.arg_far(2);
                    const uint16_t seg = R.local(E_SEG);
                    const uint16_t rows = R.local(H_AT);
                    transpose_block(R, seg, BLOCK, W_AT, s, w, rows);
                    cpu_regs.BX = rows, cpu_regs.DX = rows;
                    // The copy back loads P, the scratch, the entry's
                    // segment and the block's offset from the frame again.
                    R.push_regs(Reg::SI, Reg::DI, Reg::DS);
                    R.block(8);
                    const uint16_t count = R.local(PIXELS);
                    const Far from = R.arg_far(2);
                    const uint16_t to_seg = R.local(E_SEG);
                    const uint16_t to_off = R.local(BLOCK);
                    cpu_regs.DS = from.seg, cpu_regs.SI = from.off;
                    cpu_regs.ES = to_seg, cpu_regs.DI = to_off;
                    cpu_regs.CX = count;
                    R.rep_movsb();
                    R.block(3);  // POP DS; POP DI; POP SI
                    R.pop_regs(Reg::DS, Reg::DI, Reg::SI);
                }
                // the block's offset stepped in place by P loaded from the
                // frame; the passes left decremented; JNZ
                R.block(4);
                const uint16_t pixels = R.local(PIXELS);
                R.set_local(BLOCK, uint16_t(R.local(BLOCK) + pixels));
                R.set_local_byte(BLOCKS_LEFT, uint8_t(R.local_byte(BLOCKS_LEFT) - 1));
                if (R.local_byte(BLOCKS_LEFT) == 0) break;
                R.poll(convert_loop(R, true));
            } while (true);
        }
        R.block(3, convert_next(R));
        R.set_local(I_AT, uint16_t(R.local(I_AT) + 1));
        if (!dec_jg_local(R, LEFT)) break;
        R.poll(convert_loop(R, false));
    }
    R.block(6);  // POP DI; POP SI; POP DS; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// Every entry with a layout code (high nibble of +14) reordered from column
// order into rows: 1 plain, 2 even rows stored first, 3 even and odd rows
// in two blocks. AX = 1 at the first entry with a code of 4 or more, which
// and all after it stay as they were; else 0. An entry whose pixels, the
// bytes it writes back, pass the table's block, or that would fill more
// scratch than the scratch block holds (as a damaged file's entries may, or ones the conversion of
// an earlier entry has changed), is the stop for a damaged file, naming
// the table's block.
template <class P>
void surf_shape_table_to_rows() {
    using namespace surf_shape_detail;
    Here<P> R{P::Rid::surf_shape_table_to_rows};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(4);
    Far t = R.arg_far(0), scratch = R.arg_far(2);
    const pack_room::Block tb = pack_room::block_holding<P>(cpu_linear(t.seg, t.off));
    const pack_room::Block sb = pack_room::block_holding<P>(cpu_linear(scratch.seg, scratch.off));
    bool damaged = false;
    uint16_t index = 0;
    bool all = for_entries(R, t, [&](Far e) {
        if (!surf_shape_room::entry_inside<P>(tb, t, index++)) return damaged = true, false;
        R.block(6);
        // The kept nibble first; the layout code is read only behind a 0.
        if ((R.byte_at(e.seg, uint16_t(e.off + KEEP)) >> 4) != 0) return true;
        // +14 read and shifted by CL = 4 and the JZ on the shift's flags
        // (a code of 0 leaves there); CMP with 4 and its jump.
        const uint8_t layout = uint8_t(R.byte_at(e.seg, uint16_t(e.off + CODE)) >> 4);
        R.block(layout == 0 ? 4 : 6);
        if (layout == 0) return true;
        if (layout >= UNSUPPORTED_LAYOUT) return false;
        // W and H taken; the layout's case chosen on the code already
        // compared with 4: below 2 (layout 1) at one jump, else the jump on
        // equal (layout 2) or on into layout 3.
        R.block(layout == 1 ? 4 : 5);
        uint16_t w = R.word_at(e.seg, e.off), h = R.word_at(e.seg, uint16_t(e.off + 2));
        Far pix{uint16_t(e.off + HEADER), e.seg};
        const surf_shape_room::ColumnsReach reach = surf_shape_room::columns_reach(layout, w, h);
        if (!pack_room::inside(sb, scratch.seg, scratch.off, reach.scratch) ||
            !pack_room::inside(tb, pix.seg, pix.off, reach.pixels))
            return damaged = true, false;
        // Each row loop goes back only while rows of its pass are left.
        if (layout == 1) {
            for (uint16_t r = 0; r < h; r++) {
                build_row(R, scratch, pix, w, r, h, r, 3);
                if (uint32_t(r) + 1 < h) R.poll();
            }
        } else if (layout == 2) {
            // the rows counted in 16 bits: for a height of FFFFh the even
            // pass never ends, as the game's does not
            for (uint16_t r = 0; r < h;) {
                build_row(R, scratch, pix, w, r, h, uint16_t(r / 2), 4);
                r = uint16_t(r + 2);
                if (r < h) R.poll();
            }
            // The odd pass's start: the scratch pointer at row 1 (loaded, W
            // added), the source at row (H + 1) / 2 (H loaded, INC, SHR, the
            // pixels' offset added) and the pass's row count set.
            R.block(7);
            uint16_t r = 1;  // the odd pass builds row 1 even for a one-row entry
            do {
                build_row(R, scratch, pix, w, r, h, uint16_t((r + h) / 2), 4);
                r = uint16_t(r + 2);
                if (r < h) R.poll();
            } while (r < h);
        } else {
            // Block B's start: a = (H + 1) / 2 (H loaded, INC, SHR), times
            // W by MUL, the pixels' offset added.
            R.block(5);
            uint16_t a = uint16_t((h + 1u) / 2), b = uint16_t(h / 2);
            Far odd{uint16_t(pix.off + uint32_t(w) * a), e.seg};
            for (uint16_t r = 0; r < h; r++) {
                if (r % 2 == 0) build_row(R, scratch, pix, w, r, a, uint16_t(r / 2), 4);
                else build_row(R, scratch, odd, w, r, b, uint16_t((r - 1) / 2), 4);
                if (uint32_t(r) + 1 < h) R.poll();
            }
        }
        copy_back(R, scratch, pix, pixel_count(w, h));
        return true;
    });
    if (damaged) {
        R.block(4);  // PUSH CS with the call
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_packed_failed, tb.descriptor);
    }
    R.block(5);  // AX set; POP DI; POP SI; POP BP; RETF
    cpu_regs.AX = all ? 0 : 1;
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}
