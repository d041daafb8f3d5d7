// The Tandy program's graphics loader (see mod_graphics_tandy.h). Included
// only by the module file that instantiates it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/common/add_adc.h"
#include "game/common/held_steps.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/tandy/mod_graphics_tandy.h"
#include "game/tandy/surf_shape_tandy_room.h"

namespace mod_graphics_tandy_detail {

// The loader's frame: the name buffer, the extension buffer, the pointer to
// the name's extension, the result and the scratch block.
constexpr uint16_t LOCALS = 116;
constexpr int NAME = -100, EXTENSION = -106, DOT = -108, RESULT = -112, SCRATCH = -116;
constexpr uint16_t CONVERT_SCRATCH = 2002;  // paragraphs of the planar table's scratch block
constexpr uint16_t HEADER = 16;
constexpr uint16_t RENDERER = 0x2AEC, NOT_KNOWN = 0x7550;  // a far call the program makes to no routine

enum class Row { packed_a, byte_packed, byte_raw, planar_convert, planar_packed, planar_raw, packed_b, other };

template <class P>
constexpr uint16_t extension_of(Row r) {
    switch (r) {
    case Row::packed_a: return P::ds::graphics_ext_packed_a;
    case Row::byte_packed: return P::ds::graphics_ext_byte_packed;
    case Row::byte_raw: return P::ds::graphics_ext_byte_raw;
    case Row::planar_convert: return P::ds::graphics_ext_planar_convert;
    case Row::planar_packed: return P::ds::graphics_ext_planar_packed;
    case Row::planar_raw: return P::ds::graphics_ext_planar_raw;
    default: return P::ds::graphics_ext_packed_b;
    }
}

inline bool found(uint32_t r) { return r != 0; }

// The result in DX:AX, the frame left.
inline void leave_with(const auto& R, uint32_t r) {
    R.block(4);
    set_dx_ax(r);
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

// Where a converter's calls return (0: not known, the entry stands in).
struct Places {
    uint16_t sized, allocated, converted, freed, moved;
};

// Both converters: the table rebuilt in a new block named after the file,
// which then moves down into the loaded table's place. The DOS code sizes
// the block from 16-bit products alone: the conversion is walked first
// (without cycles), and a table that reads outside its own block stops the
// game as a damaged file before anything is written. The block is the
// count's paragraphs, whatever the form: one larger than the count would
// write past its block, and the conversion stops there as a damaged file.
template <class P>
void convert(Here<P>& R, bool bytes) {
    // The planar converter keeps n in a third frame word beside D; its
    // entry is the frame alone (3) before the sizing's pushes and CALL.
    R.enter(bytes ? 4 : 6);
    R.block(bytes ? 6 : 3);
    // Every argument the calls take is pushed from the frame again: the
    // name from [BP+6], the table's segment word and then its offset word.
    const auto table = [&] { return pushed_local_far(R, 8); };
    const Far walked{Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 8)),
                     Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 10))};
    const shape_convert_room::Plan plan = surf_shape_tandy_room::plan<P>(walked, Far{0, 0}, !bytes);
    if (!plan.inside) {
        R.block(3);
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_packed_failed, R.arg(0));
        return R.leave_ret_far();
    }
    if (bytes) {
        R.block(2);  // the entry's name pushed (MOV, PUSH) after the table's words; the CALL
        R.call_far(P::Rid::res_find_entry_opt, table(), P::ds::graphics_colour_map_name);
        const Far k = dx_ax_far();
        R.block(4);  // ADD SP; DX:AX tested; the jump
        if (!is_null(k)) {
            R.block(4);  // ADD AX,16; DX:AX pushed; the CALL
            R.call_far(P::Rid::surf_build_nibble_maps_tandy, Far{uint16_t(k.off + HEADER), k.seg});
            R.block(1);  // ADD SP
        }
    }
    // The planar converter's 122 bytes up to the byte converter's entry
    // hold its steps exactly (6 + 11 + 15 + 49 + 14 + 14 + 13), so its
    // calls return to 0351, 0360, 0391, 039F and 03AD; the byte
    // converter's are not known.
    const Places at = bytes ? Places{} : Places{0x0351, 0x0360, 0x0391, 0x039F, 0x03AD};
    R.block(3);  // the table pushed; the CALL
    R.call_far(R.at_or_entry(at.sized), bytes ? P::Rid::mod_byte_shapes_paragraphs_tandy : P::Rid::mod_planar_shapes_paragraphs_tandy,
               table());
    const uint16_t n = cpu_regs.AX;
    if (!bytes) R.set_local(-6, n);  // MOV [BP-6],AX
    R.block(bytes ? 4 : 5, R.at_or_entry(at.sized));  // (that MOV,) ADD SP; AX and the name pushed; the CALL
    R.call_far(R.at_or_entry(at.allocated), P::Rid::mem_alloc, R.arg(0), n);
    const Far block = dx_ax_far();
    R.set_local(-4, block.off), R.set_local(-2, block.seg);
    // ADD SP; D stored; n zero-extended and shifted by four SHL/RCL pairs;
    // the two words stored through ES:BX; both pointers pushed; the CALL.
    // The planar converter reloads n from its frame word and widens it by
    // two CL shifts (MOV DX,AX, SHL AX,CL by 4, SHR DX,CL by 12).
    R.block(bytes ? 21 : 17, R.at_or_entry(at.allocated));
    const uint16_t kept = bytes ? n : R.local(-6);
    const Far d = R.far_at(cpu_regs.SS, R.local_addr(-4));  // LES BX,[BP-4]
    R.set_dword_at(d.seg, d.off, uint32_t(kept) << 4);
    const Far to = pushed_local_far(R, -4);
    R.call_far(R.at_or_entry(at.converted), bytes ? P::Rid::surf_convert_byte_table_tandy : P::Rid::surf_convert_planar_table_tandy,
               table(), to);
    R.block(4, R.at_or_entry(at.converted));  // ADD SP; the table pushed; the CALL
    R.call_far(R.at_or_entry(at.freed), P::Rid::mem_free, table());
    R.block(4, R.at_or_entry(at.freed));  // ADD SP; D pushed; the CALL
    R.call_far(R.at_or_entry(at.moved), P::Rid::mem_free_from, pushed_local_far(R, -4));
    R.block(6, R.at_or_entry(at.moved));  // ADD SP; DX:AX into the argument; MOV SP,BP; POP BP; RETF
    R.set_arg(1, cpu_regs.AX);
    R.set_arg(2, cpu_regs.DX);
    R.leave_ret_far();
}

// The paragraphs of a rebuilt table: 16 + 8 a name and offset, each entry
// with its header, the whole rounded by a sixteenth, through the long
// divide in place. The sum lives in the two frame words from its set-up on
// (every far call takes AX to DX): each add reads and writes them.
template <class P>
void paragraphs(Here<P>& R, bool bytes) {
    R.enter(4);
    R.push(cpu_regs.SI);
    // PUSH BP, MOV BP,SP, SUB SP,4, PUSH SI; the table's two words pushed
    // from the frame (as at each entry's call), segment first; the CALL.
    R.block(7);
    R.call_far(P::Rid::surf_shape_table_count_tandy, pushed_local_far(R, 6));
    const int16_t count = int16_t(cpu_regs.AX);
    // ADD SP,4; the count kept in a register; 8c + 16 (MOV CL,3, SHL, ADD)
    // widened (CWD or XOR DX,DX) and stored in the two words; i = 0.
    R.block(9);
    const uint16_t start = uint16_t(16 + 8 * count);
    R.set_local_dword(-4, bytes ? uint32_t(start) : uint32_t(int32_t(int16_t(start))));
    // The loop's test at its head (CMP and JGE to the end), every time.
    for (int16_t i = 0;; i++) {
        R.block(2);
        if (!(i < count)) break;
        // i and the table pushed; the CALL.
        R.block(4);
        R.call_far(P::Rid::surf_shape_table_entry, pushed_local_far(R, 6), uint16_t(i));
        const Far e = dx_ax_far();
        const uint16_t w = R.word_at(e.seg, e.off), h = R.word_at(e.seg, uint16_t(e.off + 2));
        if (bytes) {
            // ADD SP; ES:BX from DX:AX; each word loaded, CWD and both
            // halves pushed; the CALL. After it the shift by one (SAR, RCR)
            // and the 32-bit adds of the product and of 16.
            R.block(12);
            R.call_far_callee_pops(P::Rid::rtl_lmul, int32_t(int16_t(w)), int32_t(int16_t(h)));
            // Then INC SI and the JMP back to the test.
            R.block(6 + 2);
            add_adc_local(R, -4, -2, uint32_t(int32_t(dx_ax()) >> 1));
        } else {
            // ADD SP; ES:BX from DX:AX; MOV and IMUL; CWD and the 32-bit
            // product by four (SHL, RCL twice); the 32-bit adds of the
            // product and of 16; INC SI and the JMP back.
            R.block(14 + 2);
            add_adc_local(R, -4, -2, uint32_t(4 * int32_t(int16_t(uint16_t(uint32_t(w) * h)))));
        }
        add_adc_local(R, -4, -2, 16);
        R.poll();
    }
    // The 16 added (ADD, ADC); the divisor's two words pushed (XOR, PUSH;
    // MOV, PUSH); the sum's address pushed (LEA, PUSH); the CALL.
    R.block(9);
    add_adc_local(R, -4, -2, 16);
    R.call_far_callee_pops(P::Rid::rtl_ldiv_assign, R.local_addr(-4), int32_t(16));
    R.block(5);  // MOV AX,[BP-4]; POP SI; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = R.local(-4);
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

}  // namespace mod_graphics_tandy_detail

template <class P>
void gfx_enter_shape_module_tandy() {  // 33D9:0006
    // The module's entry stub with the flag 1 (MOV AX,1 and PUSH AX), PUSH
    // CS and a near CALL: the call returns at 0014h, and the ADD SP,4, POP
    // BP and RETF end at 0019h, a pad byte before the next entry at 001Ah.
    held_steps::module_stub<P>(P::Rid::gfx_enter_shape_module_tandy, P::Rid::mod_load_graphics_tandy, 1);
}

template <class P>
void mod_load_graphics_tandy() {  // 33D9:002C
    using namespace mod_graphics_tandy_detail;
    Here<P> R{P::Rid::mod_load_graphics_tandy};
    R.enter(LOCALS);
    R.push(cpu_regs.SI);
    // PUSH BP, MOV BP,SP, SUB SP,74h, PUSH SI; the caller's name (PUSH
    // [BP+6]) and the buffer (LEA, PUSH) pushed; the CALL.
    R.block(8);
    const uint16_t name = R.local_addr(NAME);
    R.call_far(P::Rid::rtl_strcpy, name, R.arg(0));
    R.block(4);
    // The scan for the first '.' or the end: each byte loaded (LODSB),
    // tested for 0 and its jump out, compared with '.' and the jump back;
    // the end's byte leaves after its first test and jump.
    uint16_t dot = name;
    for (;;) {
        const uint8_t c = R.byte_at(cpu_regs.SS, dot);
        if (c == 0) {
            R.block(3);
            break;
        }
        R.block(5);
        if (c == '.') break;
        dot = uint16_t(dot + 1);
        R.poll();
    }
    R.set_local(DOT, dot);
    R.block(3);  // the place stored; its byte tested; the jump
    auto extensions = [&](auto each) {
        for (uint16_t at = P::ds::graphics_extensions;; at = uint16_t(at + 2)) {
            const uint16_t x = R.ds_word(at);
            R.block(4);  // the list's word, its first byte tested, the jump out
            if (R.ds_byte(x) == 0) return false;
            R.block(3);  // the text and the name's end pushed; the CALL
            R.call_far(P::Rid::rtl_strcpy, dot, x);
            if (each()) return true;
            R.poll();
        }
    };
    if (R.byte_at(cpu_regs.SS, dot) == 0) {
        uint32_t held = 0;
        // Each try: the copy's ADD SP, the name's push (LEA, PUSH) and the
        // CALL; then its ADD SP, the test of the answer and its jump, and
        // where nothing was found the step to the next word and the JMP back.
        const bool got = extensions([&] {
            R.block(4);
            R.call_far(P::Rid::mem_prepare_load, name);
            R.block(4);
            held = dx_ax();
            if (!found(held)) R.block(2);
            return found(held);
        });
        if (got) return leave_with(R, held);
        extensions([&] {
            R.block(4);
            R.call_far(P::Rid::res_find_first_file, name);
            R.block(4);
            if (cpu_regs.AX == 0) R.block(2);
            return cpu_regs.AX != 0;
        });
    } else {
        R.block(3);  // the name pushed (LEA, PUSH); the CALL
        R.call_far(P::Rid::mem_prepare_load, name);
        // ADD SP; DX:AX tested, AX kept for the answer (MOV, OR); the jump.
        R.block(4);
        if (found(dx_ax())) return leave_with(R, dx_ax());
    }
    // The row of the extension, case ignored.
    R.block(4);
    const uint16_t extension = R.local_addr(EXTENSION);
    R.call_far(P::Rid::rtl_strcpy, extension, dot);
    Row row = Row::other;
    R.block(1);  // the copy's ADD SP
    // Each compare: the text (MOV, PUSH) and the buffer (LEA, PUSH) pushed,
    // the CALL; its ADD SP, OR AX,AX and the jump.
    for (Row r : {Row::packed_a, Row::byte_packed, Row::byte_raw, Row::planar_convert, Row::planar_packed,
                  Row::planar_raw, Row::packed_b}) {
        R.block(5);
        R.call_far(P::Rid::rtl_stricmp, extension, extension_of<P>(r));
        R.block(3);
        if (cpu_regs.AX == 0) {
            row = r;
            break;
        }
    }
    const bool raw = row == Row::byte_raw || row == Row::planar_raw || row == Row::other;
    R.block(4);  // the flag and the name (LEA, PUSH) pushed; the CALL
    R.call_far(raw ? P::Rid::res_load_raw : P::Rid::res_load_packed_opt, name, R.arg(1));  // PUSH [BP+8]
    R.block(5);  // ADD SP; DX:AX stored; its test and the jump
    const Far r = dx_ax_far();
    R.set_local(RESULT, r.off), R.set_local(RESULT + 2, r.seg);
    if (row == Row::other || is_null(r)) return leave_with(R, dx_ax());
    R.block(4);
    // Each call: its argument pushes and the CALL before it, the ADD SP
    // that removes them after it (and a result's stores).
    switch (row) {
    case Row::byte_packed:
    case Row::byte_raw:
        R.block(5);
        R.call_far(P::Rid::mod_convert_byte_shapes_tandy, name, pushed_local_far(R, RESULT));
        R.block(1);
        break;
    case Row::planar_convert: {
        R.block(5);
        R.call_far(P::Rid::mem_alloc, P::ds::graphics_scratch_convert, CONVERT_SCRATCH);
        R.block(3);
        const Far s = dx_ax_far();
        R.set_local(SCRATCH, s.off), R.set_local(SCRATCH + 2, s.seg);
        // S's two words pushed, then r's, from the frame.
        R.block(5);
        const Far scratch = pushed_local_far(R, SCRATCH);
        R.call_far(P::Rid::surf_shape_table_convert, pushed_local_far(R, RESULT), scratch);
        R.block(1 + 3);
        R.call_far(P::Rid::mem_free, pushed_local_far(R, SCRATCH));
        R.block(1 + 6);  // ADD SP; r's two words and the name (LEA, PUSH); PUSH CS and the CALL
        R.call_far(P::Rid::mod_convert_planar_shapes_tandy, name, pushed_local_far(R, RESULT));
        R.block(1);
        break;
    }
    case Row::planar_packed:
    case Row::planar_raw:
        R.block(5);  // with the 4 before: r's words, the name and the near call (6), the row's jump
        R.call_far(P::Rid::mod_convert_planar_shapes_tandy, name, pushed_local_far(R, RESULT));
        R.block(1);
        break;
    default: {
        // A scratch block for a routine the program does not contain: the
        // call is the unknown-call stop.
        R.block(3);
        R.call_far(P::Rid::mod_largest_bitmap_paragraphs, pushed_local_far(R, RESULT));
        R.block(1 + 4);
        R.call_far(P::Rid::mem_alloc, row == Row::packed_a ? P::ds::graphics_scratch_a : P::ds::graphics_scratch_b,
                   cpu_regs.AX);
        R.block(3 + 5);
        const Far s = dx_ax_far();
        R.set_local(SCRATCH, s.off), R.set_local(SCRATCH + 2, s.seg);
        // The far call's words, S's and r's from the frame, then the stop
        // naming the call's target.
        const Far scratch = pushed_local_far(R, SCRATCH), loaded = pushed_local_far(R, RESULT);
        R.push_words(scratch.seg, scratch.off, loaded.seg, loaded.off, R.cs, R.entry);
        kit_not_written(RENDERER, NOT_KNOWN);
    }
    }
    // r reloaded from the frame into DX:AX (two MOVs, DX's first), then the
    // way out.
    R.block(2);
    const uint32_t high = R.local(RESULT + 2);
    leave_with(R, high << 16 | R.local(RESULT));
}

template <class P>
void mod_convert_planar_shapes_tandy() {  // 33D9:0340
    Here<P> R{P::Rid::mod_convert_planar_shapes_tandy};
    mod_graphics_tandy_detail::convert(R, false);
}

template <class P>
void mod_convert_byte_shapes_tandy() {  // 33D9:03BA
    Here<P> R{P::Rid::mod_convert_byte_shapes_tandy};
    mod_graphics_tandy_detail::convert(R, true);
}

template <class P>
void mod_planar_shapes_paragraphs_tandy() {  // 3701:000C
    Here<P> R{P::Rid::mod_planar_shapes_paragraphs_tandy};
    mod_graphics_tandy_detail::paragraphs(R, false);
}

template <class P>
void mod_byte_shapes_paragraphs_tandy() {  // 3701:009C
    Here<P> R{P::Rid::mod_byte_shapes_paragraphs_tandy};
    mod_graphics_tandy_detail::paragraphs(R, true);
}
