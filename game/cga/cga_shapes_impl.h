// ShapeTable copies to CGA pixels (see cga_shapes.h). Included only by the
// module file that instantiates them.
#pragma once

#include <bit>

#include "game/cga/cga_shapes.h"
#include "game/cga/cga_shapes_room.h"
#include "game/common/geometry/shape_convert_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace cga_shapes_detail {

constexpr int SOURCE = 0, TARGET = 2;
constexpr int COUNT = -2, INDEX = -4, SLOT = -6, SOURCE_SEG = -8, SOURCE_AT = -10, AREA = -12, TARGET_AT = -14,
              PLANE_AT = -16, PLANE = -18, ROWS = -20, ROW_BYTES = -22;
constexpr uint16_t LOCALS = 22;
constexpr uint16_t HEADER = 16, HEADER_WORDS = 6;
constexpr uint16_t TABLE = 0x100;
constexpr uint16_t MAX_PLANE = 0x1F40;  // larger planes are not painted

// The rows' and entries' own instructions: a row's MOV CX,[BP-16h]; its
// end's DEC DX and JLE to the entry's end (an odd row's JMP back to the
// even row besides); the entry's end, INC WORD [BP-4] and the JMP to the
// entry loop, whose test (MOV, CMP, JGE) leaves it after the last.
constexpr uint32_t ROW_SET_UP = 1, ROW_END = 2, ENTRY_END = 2, LOOP_TEST = 3;

inline void frame(const Routine& R) {
    R.enter(LOCALS);
    R.push_regs(Reg::DI, Reg::SI, Reg::DS);
}
inline void leave(const Routine& R) {  // POP DS, SI, DI; MOV SP,BP; POP BP; RETF
    R.block(6);
    R.pop_regs(Reg::DS, Reg::SI, Reg::DI);
    R.leave_ret_far();
}

// Steps 1-2 of the directory pass: the count and the names copied, the
// first offset slot zeroed. N is left in [BP-2].
inline void copy_directory(const Routine& R) {
    // PUSH BP; MOV BP,SP; SUB SP,22; PUSH DI; PUSH SI; PUSH DS; CLD; LDS SI
    // and LES DI; N read and stored at [BP-2]; ADD SI,4 and ADD DI,4; the
    // word count (MOV CX,AX; SHL CX,1; INC CX); REP MOVSW; [BP-4] = 0;
    // [BP-6] = DI; the slot's two words cleared.
    R.block(21);
    cpu_regs.DF = 0;
    const Far src = R.arg_far(SOURCE), dst = R.arg_far(TARGET);
    cpu_regs.DS = src.seg, cpu_regs.SI = uint16_t(src.off + 4);
    cpu_regs.ES = dst.seg, cpu_regs.DI = uint16_t(dst.off + 4);
    const uint16_t n = R.word_at(src.seg, uint16_t(src.off + 4));
    R.set_local(COUNT, n);
    cpu_regs.CX = uint16_t(2 * n + 1);
    R.rep_movsw();
    R.set_local(INDEX, 0);
    R.set_local(SLOT, cpu_regs.DI);
    R.set_dword_at(cpu_regs.ES, cpu_regs.DI, 0);
}

// The entry's far pointer from the table routine (DS = SS for the call).
template <class P>
Far entry_of(Here<P>& R, bool source) {
    // DS = SS (MOV AX,SS; MOV DS,AX); the index and the table pushed from
    // the frame (PUSH [BP-4], then the table's segment and offset words);
    // the table routine (2ADC:7BDB) is in this segment: PUSH CS and a near
    // CALL.
    R.block(7);
    cpu_regs.DS = cpu_regs.SS;
    const uint16_t index = R.local(INDEX);
    const Far table = pushed_far_at(R, cpu_regs.SS, R.arg_off(source ? SOURCE : TARGET));
    R.call_far(P::Rid::surf_shape_table_entry, table, index);
    // ADD SP; the pointer into the registers (DS:SI for the source, ES:DI
    // for the destination: two) and the frame (the source's segment and
    // offset, the destination's offset).
    R.block(source ? 5 : 4);
    return Far{cpu_regs.AX, cpu_regs.DX};
}

// The size step: the next slot (or the total at +0) from this entry's
// offset plus its converted size; `bytes` maps the low word of width x
// height to the converted pixels' length. The slot is read first, then
// the source header's width and height for the product. `charge`: the slot
// into CX:BX and its +4, the MUL and its store, the pixels' length, the
// additions with carry, the index test and the double word's store.
template <class Bytes>
void size_step(const Routine& R, Far from, Bytes bytes, uint64_t charge) {
    R.block(charge);
    const Far dst = R.arg_far(TARGET);
    const uint16_t slot = R.local(SLOT);
    const uint32_t offset = R.dword_at(dst.seg, slot);
    R.set_local(SLOT, uint16_t(slot + 4));
    const uint16_t width = R.word_at(from.seg, from.off), height = R.word_at(from.seg, uint16_t(from.off + 2));
    const uint32_t product = uint32_t(width) * height;
    R.set_local(AREA, uint16_t(product));
    uint32_t end = (product & 0xFFFF0000u) + offset + bytes(uint16_t(product));
    // The index test: MOV AX,[BP-4]; INC AX; CMP AX,[BP-2].
    const uint16_t next = uint16_t(R.local(INDEX) + 1);
    if (int16_t(next) < int16_t(R.local(COUNT))) {
        R.set_dword_at(dst.seg, uint16_t(slot + 4), end);
    } else {
        // 8N + 6 (MOV BX,[BP-2]; SHL BX,1 three times; ADD BX,6) added with
        // the carry (ADD, ADC); the destination's +0 addressed (LES DI).
        R.block(8);
        end += uint16_t(8 * R.local(COUNT) + 6);
        const Far table = R.arg_far(TARGET);
        R.set_dword_at(table.seg, table.off, end);
    }
}

// Copies the source header's first six words to the destination entry.
// DS was set to SS for the table calls: it is loaded again from the frame
// (MOV DS,[BP-8]).
inline void copy_header(const Routine& R, Far from, Far to) {
    R.block(4);
    cpu_regs.DS = R.local(SOURCE_SEG), cpu_regs.SI = from.off;
    cpu_regs.ES = to.seg, cpu_regs.DI = to.off;
    cpu_regs.CX = HEADER_WORDS;
    R.rep_movsw();
}

// The source header's width and height, read anew after the header's copy
// where the row bytes and the rows are set.
struct Size {
    uint16_t width, height;
};
inline Size size_after_copy(const Routine& R, Far from) {
    const uint16_t width = R.word_at(from.seg, from.off);
    return Size{width, R.word_at(from.seg, uint16_t(from.off + 2))};
}

// The copies' checks before they write: the directory, then each entry's
// offset slot, header, next offset and pixels against the two blocks. Host
// guards: what they look at they take through the peek.
template <class P>
uint16_t peek_frame(int d) {
    return Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d));
}
template <class P>
Far peek_arg_far(int i) {
    return Far{peek_frame<P>(6 + 2 * i), peek_frame<P>(8 + 2 * i)};
}
template <class P>
bool directory_fits(Here<P>&, const shape_convert_room::Guard& g) {
    const Far src = peek_arg_far<P>(SOURCE), dst = peek_arg_far<P>(TARGET);
    if (!shape_convert_room::inside(g.source, src.seg, uint16_t(src.off + 4), 2)) return false;
    return g.directory(src, dst, uint16_t(2 * Here<P>::peek_word(src.seg, uint16_t(src.off + 4)) + 1));
}
// A step that would leave a block: the damaged file's stop, the frame left.
template <class P>
void stop_copy(Here<P>& R, const shape_convert_room::Guard& g) {
    shape_convert_room::damaged(R, peek_arg_far<P>(TARGET), g);
    leave(R);
}
// The directory checked and copied; false after the stop.
template <class P>
bool start_copy(Here<P>& R, const shape_convert_room::Guard& g) {
    if (!directory_fits(R, g)) return stop_copy(R, g), false;
    copy_directory(R);
    return true;
}
template <class P>
bool slot_fits(Here<P>&, const shape_convert_room::Guard& g) {
    const Far src = peek_arg_far<P>(SOURCE);
    return shape_convert_room::inside(g.source, src.seg,
                                      shape_convert_room::offset_slot(peek_frame<P>(COUNT), peek_frame<P>(INDEX)), 4);
}
template <class P>
bool next_fits(Here<P>&, const shape_convert_room::Guard& g, Far from) {
    const Far dst = peek_arg_far<P>(TARGET);
    const bool last = int16_t(peek_frame<P>(INDEX) + 1) >= int16_t(peek_frame<P>(COUNT));
    return shape_convert_room::inside(g.source, from.seg, from.off, HEADER) &&
           shape_convert_room::inside(g.target, dst.seg, last ? dst.off : uint16_t(peek_frame<P>(SLOT) + 4), 4);
}
// The entry loop's test: MOV AX,[BP-4]; CMP AX,[BP-2]; JGE.
inline bool entries_left(const Routine& R) {
    const uint16_t index = R.local(INDEX);
    return int16_t(index) < int16_t(R.local(COUNT));
}

}  // namespace cga_shapes_detail

// The two copies never check either block's end in the DOS code: each step
// is checked against the blocks the tables lie in before it writes (the
// converters size the destination from the whole walk first), and a table
// whose bytes leave its block stops the game as a damaged file, naming the
// destination's block.
template <class P>
void surf_shape_table_dither_cga() {  // 2ADC:8406 (source table, destination block)
    using namespace cga_shapes_detail;
    Here<P> R{P::Rid::surf_shape_table_dither_cga};
    frame(R);
    const shape_convert_room::Guard g = shape_convert_room::Guard::of<P>(peek_arg_far<P>(SOURCE), peek_arg_far<P>(TARGET));
    auto stop = [&] { stop_copy(R, g); };
    if (!start_copy(R, g)) return;
    while (entries_left(R)) {
        R.block(6, Ip{0x843E});
        if (!slot_fits(R, g)) return stop();
        const Far from = entry_of(R, true);
        if (!next_fits(R, g, from)) return stop();
        const shape_convert_room::EntrySize size = cga_shapes_room::entry_size<P>(from, false);
        R.set_local(SOURCE_SEG, from.seg), R.set_local(SOURCE_AT, from.off);
        // Two SHRs, the product added with carry and then 16 with carry.
        size_step(R, from, [](uint16_t area) { return uint32_t(HEADER) + (area >> 2); }, 20);
        const Far to = entry_of(R, false);
        if (!g.entry(from, to, size)) return stop();
        R.set_local(TARGET_AT, to.off);
        copy_header(R, from, to);
        // SI = [BP-10]; DI = [BP-14]; the width (MOV AX,[SI]; SHR AX,1
        // twice) into [BP-22] and the destination's +0; the height (MOV
        // AX,[SI+2]) into [BP-20]; ADD SI,16; ADD DI,16; MOV DX,AX; XOR BH,BH;
        // y's bit 0 tested and the jump to the odd row; the row's MOV CX.
        R.block(15 + ROW_SET_UP);
        cpu_regs.SI = R.local(SOURCE_AT);
        cpu_regs.DI = R.local(TARGET_AT);
        const auto [width, height] = size_after_copy(R, Far{cpu_regs.SI, from.seg});
        const uint16_t row_bytes = uint16_t(width >> 2);
        R.set_local(ROW_BYTES, row_bytes);
        R.set_word_at(to.seg, cpu_regs.DI, row_bytes);
        R.set_local(ROWS, height);
        cpu_regs.SI = uint16_t(cpu_regs.SI + HEADER), cpu_regs.DI = uint16_t(cpu_regs.DI + HEADER);
        cpu_regs.DX = height;
        bool odd = R.word_at(from.seg, uint16_t(from.off + 10)) & 1;
        // A row of no byte or no row is outside the domain: nothing converted.
        if (row_bytes != 0 && int16_t(height) >= 1) {
            for (;;) {
                const uint16_t even_col = uint16_t(P::ds::dither_tables + (odd ? 2 : 0) * TABLE),
                               odd_col = uint16_t(even_col + TABLE);
                // Each row loads its count from the frame (MOV CX,[BP-22]).
                for (uint16_t c = R.local(ROW_BYTES); c != 0;) {
                    // Four colour bytes through BX into SS's tables, three
                    // masks ORed onto the first's, ADD SI,4, STOSB, LOOP.
                    R.block(18, Ip{odd ? uint16_t(0x854D) : uint16_t(0x8513)});
                    uint8_t v = 0;
                    for (int p = 0; p < 4; p++) {
                        const uint8_t colour = R.byte_at(from.seg, cpu_regs.SI);
                        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                        const uint8_t t = R.byte_at(cpu_regs.SS, uint16_t(((p & 1) ? odd_col : even_col) + colour));
                        v = uint8_t(v | (t & (0xC0 >> (2 * p))));
                    }
                    R.set_byte_at(to.seg, cpu_regs.DI, v);
                    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    if (--c != 0) R.poll();
                }
                cpu_regs.DX = uint16_t(cpu_regs.DX - 1);
                if (int16_t(cpu_regs.DX) <= 0) {
                    R.block(ROW_END);
                    break;
                }
                // The even row's code comes first: an even row goes on
                // forwards into the odd row's, an odd row jumps back to the
                // even row's start, the one back edge between rows.
                const bool back = odd;
                R.block(ROW_END + (back ? 1 : 0) + ROW_SET_UP);
                odd = !odd;
                if (back) R.poll(Ip{0x8513});
            }
        }
        R.block(ENTRY_END);
        R.set_local(INDEX, uint16_t(R.local(INDEX) + 1));  // INC WORD [BP-4]
        R.poll(Ip{0x843E});
    }
    R.block(LOOP_TEST, Ip{0x843E});
    cpu_regs.AX = R.local(COUNT);
    leave(R);
}

template <class P>
void surf_shape_table_dither_planes_cga() {  // 2ADC:816A (source table, destination block)
    using namespace cga_shapes_detail;
    Here<P> R{P::Rid::surf_shape_table_dither_planes_cga};
    frame(R);
    const shape_convert_room::Guard g = shape_convert_room::Guard::of<P>(peek_arg_far<P>(SOURCE), peek_arg_far<P>(TARGET));
    auto stop = [&] { stop_copy(R, g); };
    if (!start_copy(R, g)) return;
    while (entries_left(R)) {
        R.block(6);
        if (!slot_fits(R, g)) return stop();
        const Far from = entry_of(R, true);
        if (!next_fits(R, g, from)) return stop();
        const shape_convert_room::EntrySize size = cga_shapes_room::entry_size<P>(from, true);
        R.set_local(SOURCE_SEG, from.seg), R.set_local(SOURCE_AT, from.off);
        // SHL and ADD 16 in 16 bits, then the product added with carry.
        size_step(R, from, [](uint16_t area) { return uint32_t(uint16_t(2 * area + HEADER)); }, 18);
        const Far to = entry_of(R, false);
        if (!g.entry(from, to, size)) return stop();
        R.set_local(TARGET_AT, to.off);
        copy_header(R, from, to);
        // 2 x width (MOV AX,[SI-12]; SHL AX,1) into [BP-22] and the
        // destination's +0; the height (MOV AX,[SI-10]) into [BP-20]; the
        // background word (MOV AL,[SI+1]; MOV CL,4; SHR AL,CL; CBW; MOV
        // BX,1111h; MUL BX); ADD DI,4; CX = [BP-12]; OR CX,CX and JLE past
        // the painting.
        R.block(16);
        const auto [width, height] = size_after_copy(R, from);
        const uint16_t row_bytes = uint16_t(2 * width);
        R.set_local(ROW_BYTES, row_bytes);
        R.set_word_at(to.seg, to.off, row_bytes);
        R.set_local(ROWS, height);
        // Stage 1: the background, then the planes ORed in, a 4-bit image.
        const uint16_t area = R.local(AREA);
        cpu_regs.AX = uint16_t((R.byte_at(from.seg, uint16_t(from.off + 13)) >> 4) * 0x1111);
        cpu_regs.DI = uint16_t(to.off + HEADER);
        cpu_regs.ES = to.seg;
        if (int16_t(area) > 0) R.block(2);  // CMP CX,1F40h; JA past the painting
        if (int16_t(area) > 0 && area <= MAX_PLANE) {
            R.block(6);
            cpu_regs.CX = uint16_t(2 * area);
            R.rep_stosw();
            R.set_local(PLANE_AT, uint16_t(from.off + HEADER));
            R.set_local(PLANE, 0);
            for (;;) {
                // The colour (MOV BX,[BP-18]; ADD BX,[BP-10]; MOV AH,[BX+12];
                // AND AH,0Fh; JZ to the compaction); then BL = AH SHL 4
                // (MOV BL,AH; MOV CL,4; SHL BL,CL), DI at the entry's pixels
                // (MOV DI,[BP-14]; ADD DI,16), SI = [BP-16], DX = [BP-12].
                R.block(5, Ip{0x828E});
                cpu_regs.BX = R.local(PLANE);
                cpu_regs.BX = uint16_t(cpu_regs.BX + R.local(SOURCE_AT));
                const uint8_t colour = uint8_t(R.byte_at(from.seg, uint16_t(cpu_regs.BX + 12)) & 0x0F);
                if (colour == 0) break;
                R.block(7);
                const uint8_t high = uint8_t(colour << 4);
                cpu_regs.DI = uint16_t(R.local(TARGET_AT) + HEADER);
                cpu_regs.SI = R.local(PLANE_AT);
                cpu_regs.DX = R.local(AREA);
                while (cpu_regs.DX != 0) {
                    // LODSB; four times SHL AL,1 and JNC, SHL AL,1 and JNC,
                    // INC DI, with an OR into ES:[DI] for each bit set; then
                    // DEC DX and JNZ: 23 and one a set bit.
                    const uint8_t plane_byte = R.byte_at(from.seg, cpu_regs.SI);
                    R.block(23 + uint32_t(std::popcount(plane_byte)));
                    uint8_t bits = plane_byte;
                    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                    for (int pair = 0; pair < 4; pair++) {
                        if (bits & 0x80) R.set_byte_at(to.seg, cpu_regs.DI, uint8_t(R.byte_at(to.seg, cpu_regs.DI) | high));
                        bits = uint8_t(bits << 1);
                        if (bits & 0x80) R.set_byte_at(to.seg, cpu_regs.DI, uint8_t(R.byte_at(to.seg, cpu_regs.DI) | colour));
                        bits = uint8_t(bits << 1);
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    }
                    cpu_regs.DX = uint16_t(cpu_regs.DX - 1);
                    if (cpu_regs.DX != 0) R.poll();
                }
                // [BP-16] = SI; INC [BP-18]; CMP [BP-18],4; JL. The plane
                // index counts on to 4 after the last plane, and only a plane
                // to come jumps back to the plane loop.
                R.block(4);
                R.set_local(PLANE_AT, cpu_regs.SI);
                R.set_local(PLANE, uint16_t(R.local(PLANE) + 1));
                if (int16_t(R.local(PLANE)) >= 4) break;
                R.poll(Ip{0x828E});
            }
        }
        // Stage 2: two 4-bit bytes to one CGA byte, in place, rows by parity.
        // Three ways meet here (no painting, a colour of 0, the fourth
        // plane's end) with DI and DX spent, so the entry's offset and the
        // height are loaded again from the frame.
        R.block(10 + ROW_SET_UP, Ip{0x82D6});
        cpu_regs.SI = cpu_regs.DI = uint16_t(R.local(TARGET_AT) + HEADER);
        cpu_regs.DS = cpu_regs.SS;
        cpu_regs.DX = R.local(ROWS);
        bool odd = R.word_at(to.seg, uint16_t(to.off + 10)) & 1;
        // A row of no byte is outside the domain: nothing compacted.
        if (row_bytes != 0) {
            for (;;) {
                // Each row loads its count from the frame (MOV CX,[BP-22]).
                for (uint16_t c = R.local(ROW_BYTES); c != 0;) {
                    // The two 4-bit bytes and SI's step, then their table
                    // bytes: the odd row's loop (30 bytes between its count
                    // load and its DEC DX, JLE and JMP back) holds this
                    // order, not a look-up after each read. Its bytes fit
                    // ES: LODSW, MOV BL,AL, MOV AL,[BX+8192h], MOV BL,AH,
                    // MOV AH,[BX+8192h], four shifts of one bit, the keep
                    // AND, OR AL,AH, STOSB and LOOP: thirteen.
                    R.block(13, Ip{odd ? uint16_t(0x8315) : uint16_t(0x82F0)});
                    const uint8_t b0 = R.byte_at(to.seg, cpu_regs.SI);
                    const uint8_t b1 = R.byte_at(to.seg, uint16_t(cpu_regs.SI + 1));
                    cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
                    const uint8_t t0 = R.ds_byte(uint16_t(P::ds::dither16_table + b0));
                    const uint8_t t1 = R.ds_byte(uint16_t(P::ds::dither16_table + b1));
                    const uint8_t v = odd ? uint8_t((t0 << 4) | (t1 & 0x0F)) : uint8_t((t0 & 0xF0) | (t1 >> 4));
                    R.set_byte_at(to.seg, cpu_regs.DI, v);
                    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    if (--c != 0) R.poll();
                }
                cpu_regs.DX = uint16_t(cpu_regs.DX - 1);
                if (int16_t(cpu_regs.DX) <= 0) {
                    R.block(ROW_END);
                    break;
                }
                // The even row's code comes first: an even row goes on
                // forwards into the odd row's, an odd row jumps back to the
                // even row's start, the one back edge between rows.
                const bool back = odd;
                R.block(ROW_END + (back ? 1 : 0) + ROW_SET_UP);
                odd = !odd;
                if (back) R.poll(Ip{0x82F0});
            }
        }
        R.block(ENTRY_END, Ip{0x833B});
        R.set_local(INDEX, uint16_t(R.local(INDEX) + 1));  // INC WORD [BP-4]
        R.poll();
    }
    R.block(LOOP_TEST);
    leave(R);
}

namespace cga_shapes_detail {

// The paragraphs of an archive's CGA copy: 8n + 16 in 32 bits, each entry's
// pixel bytes and header, 16 more, over 16 by the run-time library's division.
// The sum lies at [BP-4], the count n at [BP-6]; the index lives in SI, saved
// under the locals, as the look-ups may change every other register.
constexpr int SIZE_SUM = -4, SIZE_COUNT = -6;
constexpr uint16_t SIZE_LOCALS = 6;

template <class P>
void copy_paragraphs(Here<P>& R, bool sixteen) {
    R.enter(SIZE_LOCALS);
    R.push_regs(Reg::SI);
    // PUSH BP; MOV BP,SP; SUB SP,6; PUSH SI; the archive's two words pushed;
    // the CALL of the count.
    R.block(7);
    // The archive is pushed from its argument words at each call, the
    // segment word first.
    const auto a = [&R] { return pushed_far_at(R, cpu_regs.SS, R.arg_off(0)); };
    R.call_far(P::Rid::surf_shape_table_count, a());
    // ADD SP,4; n stored; 8n in 32 bits (MOV DX,AX; MOV CL,3; SHL AX,CL;
    // MOV CL,13; SHR DX,CL); ADD AX,16; ADC DX,0; the sum's two stores; XOR
    // SI,SI.
    R.block(12);
    R.set_local(SIZE_COUNT, cpu_regs.AX);
    R.set_local_dword(SIZE_SUM, uint32_t(cpu_regs.AX) * 8 + 16);
    cpu_regs.SI = 0;
    while (int16_t(cpu_regs.SI) < int16_t(R.local(SIZE_COUNT))) {
        // CMP SI,[BP-6] and its jump; SI and the archive's two words
        // pushed; the CALL.
        R.block(6);
        R.call_far(P::Rid::surf_shape_table_entry, a(), cpu_regs.SI);
        const Far e{cpu_regs.AX, cpu_regs.DX};
        const int16_t w = int16_t(R.word_at(e.seg, e.off)), h = int16_t(R.word_at(e.seg, uint16_t(e.off + 2)));
        uint32_t bytes;
        if (sixteen) {
            // ADD SP,6; the pointer into ES:BX; the width loaded and
            // multiplied by the height; CWD; doubled (SHL, RCL); the
            // header's 16 added (ADD, ADC) and the whole to the sum (ADD,
            // ADC); INC SI and the JMP back.
            R.block(14);
            bytes = uint32_t(int32_t(int16_t(uint16_t(w * h))) * 2);
        } else {
            // ADD SP,6; the entry's pointer into ES:BX; h and w each read,
            // widened (CWD) and pushed; the CALL.
            R.block(12);
            R.call_far_callee_pops(P::Rid::rtl_lmul, int32_t(w), int32_t(h));
            // Two steps of SAR DX,1; RCR AX,1; the header's 16 added and
            // the whole to the sum (ADD, ADC each); INC SI and the JMP
            // back.
            R.block(10);
            bytes = uint32_t(int32_t(dx_ax()) >> 2);
        }
        R.set_local_dword(SIZE_SUM, R.local_dword(SIZE_SUM) + bytes + HEADER);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        R.poll();
    }
    // The last compare and its jump; 16 added to the sum in place (ADD,
    // ADC); the divisor 16 pushed as two words (XOR AX,AX; PUSH AX; MOV
    // AX,16; PUSH AX) and the sum's two words; the CALL.
    R.block(11);
    R.set_local_dword(SIZE_SUM, R.local_dword(SIZE_SUM) + HEADER);
    R.call_far_callee_pops(P::Rid::rtl_ldiv, R.local_dword(SIZE_SUM), uint32_t(HEADER));
    R.block(4);  // POP SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

}  // namespace cga_shapes_detail

template <class P>
void gfx_shapes16_paragraphs_cga() {  // 36E6:0002 (16-colour archive) -> AX
    Here<P> R{P::Rid::gfx_shapes16_paragraphs_cga};
    cga_shapes_detail::copy_paragraphs(R, true);
}

template <class P>
void gfx_shapes256_paragraphs_cga() {  // 36E6:008C (256-colour archive) -> AX
    Here<P> R{P::Rid::gfx_shapes256_paragraphs_cga};
    cga_shapes_detail::copy_paragraphs(R, false);
}
