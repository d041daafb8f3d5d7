// Archive loaders and helpers. Included only by the file of
// each program that instantiates them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/add_adc.h"
#include "game/common/held_steps.h"
#include "game/common/load_notes.h"
#include "game/common/modules/mod_archive.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/common/modules/shape_file_lookup.h"
#include "game/common/geometry/surf_shape_room.h"
#include "game/kit/routine.h"

namespace mod_archive_detail {

constexpr uint16_t MAP_BYTES = 16, HEADER = 16;
// The loader's frame, below SI: the result at [BP-4]/[BP-2] (over the last
// four bytes of the extension text at [BP-10]), the name's scan pointer at
// [BP-12], the new block at [BP-16]/[BP-14], the found entry at
// [BP-20]/[BP-18], the extension's place at [BP-22], the index of the tried
// extension at [BP-24], the expansion flag at [BP-26], the name text from
// [BP-126], the expanded block's paragraphs at [BP-128], the character under
// the scan pointer at [BP-130]. A name runs on over the words above its
// text as it would in the DOS code.
constexpr int RESULT = -4, EXT_TEXT = -10, SCAN = -12, NEW_BLOCK = -16, FOUND = -20, EXT_PLACE = -22, TRIED = -24,
              EXPAND = -26, NAME_TEXT = -126, EXPANDED = -128, UNDER_SCAN = -130;
// The mode stays in the loader's arguments ([BP+8]): each load pushes it
// from there.
constexpr int MODE = 1;
constexpr uint16_t LOADER_LOCALS = 130, EXT_ROOM = 10, CONVERT_SCRATCH = 1000;
// The size routines' frames: the entry's address, the largest value or
// the entry's bytes, the index, the count, then the value or the total.
constexpr int ENTRY = -4, LARGEST = -6, BYTES = -6, INDEX = -8, COUNT = -10, VALUE = -12, TOTAL = -14;
constexpr uint16_t LARGEST_LOCALS = 12, EXPANDED_LOCALS = 14;

using shape_file_lookup::extension_is;
using shape_file_lookup::null;

// The signed product height x width of entry i, in 16 bits; the entry's
// address kept at [BP-4]/[BP-2] of the caller's frame and loaded back from
// there. The call: i and the archive's two words pushed, the far CALL.
template <class P>
uint16_t pixels(Here<P>& R) {
    R.block(4);
    // pushed from the frame, the last argument first: the index, then the
    // archive's segment and offset words
    const uint16_t i = R.local(INDEX);
    const Far a = pushed_local_far(R, 6);
    R.call_far(P::Rid::surf_shape_table_entry, a, i);
    // ADD SP,6; the two stores; LES BX,[BP-4] (the offset word, then the
    // segment); the height's load; the IMUL with the width
    R.block(6);
    R.set_local_far(ENTRY, Far{cpu_regs.AX, cpu_regs.DX});
    const Far e = R.local_far(ENTRY);
    const int16_t height = int16_t(R.word_at(e.seg, uint16_t(e.off + 2)));  // loaded, then times the width
    const int16_t width = int16_t(R.word_at(e.seg, e.off));
    return uint16_t(int32_t(height) * width);
}

// The loops' test at their foot: the index loaded and compared with the
// count in the frame.
inline bool index_below_count(const auto& R) {
    const int16_t i = int16_t(R.local(INDEX));
    return i < int16_t(R.local(COUNT));
}

// The loader's way out: SI back, the frame left (POP SI; MOV SP,BP; POP
// BP; RETF).
template <class P>
void leave_loader(Here<P>& R) {
    R.block(4);
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// Where the program's loader ends with one, the archive's dither-map
// entry fills the program's colour tables from the bytes after its header.
template <class P>
void load_dither_map(Here<P>& R, Far archive) {
    if constexpr (requires { P::ds::mod_dither_entry_name; }) {
        R.block(5);  // the entry's name (MOV, PUSH) and the archive's two words pushed, CALL
        R.call_far(P::Rid::res_find_entry_opt, archive, P::ds::mod_dither_entry_name);
        R.block(5);  // ADD SP,6; the two stores; OR AX,DX; the jump
        Far e = dx_ax_far();
        R.set_local_far(FOUND, e);
        if (!null(e)) {
            R.block(4);  // ADD AX,16; the two words pushed; CALL
            R.call_far(P::Rid::gfx_load_dither_map, Far{uint16_t(e.off + HEADER), e.seg});
        }
        R.block(2);
    }
}

// A block of the name and paragraphs from the memory manager, where one
// block can hold them: past FFFFh paragraphs, which no 16-bit request can
// ask for, the manager's out-of-memory stop with the name, FFFFh and the
// high-water mark (an end past FFFFh is the manager's own stop). False
// after the stop (which does not come back in a run).
template <class P>
bool alloc_room(Here<P>& R, uint16_t name, uint64_t paragraphs) {
    if (paragraphs > 0xFFFF) {
        R.block(7);  // the four words pushed (the message MOV and PUSH), CALL
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_no_room, name, uint16_t(std::min<uint64_t>(paragraphs, 0xFFFF)),
                   R.ds_word(P::ds::mem_high_water));
        return false;
    }
    R.block(4);  // the paragraphs and the name (MOV or LEA, PUSH) pushed, CALL
    R.call_far(P::Rid::mem_alloc, name, uint16_t(paragraphs));
    return true;
}

// The stop the loaders make on a damaged file, naming it; 0:0 after it.
template <class P>
void damaged(Here<P>& R, uint16_t name) {
    R.block(5);  // the message (MOV, PUSH) and the name (LEA, PUSH) pushed, CALL
    R.call_far(P::Rid::sys_fatal_error, P::ds::msg_packed_failed, name);
    cpu_regs.AX = cpu_regs.DX = 0;
}

// The paragraphs asked for a block the routines size in 16 bits: their
// value where it holds what will be written, else what will.
inline uint64_t room(uint16_t paragraphs, uint64_t bytes) { return std::max<uint64_t>(paragraphs, (bytes + 15) >> 4); }

}  // namespace mod_archive_detail

// (map): the 16 bytes become the colour map. The index lives at [BP-2],
// SI saved below it.
template <class P>
void mod_copy_block16() {
    Here<P> R{P::Rid::mod_copy_block16};
    // PUSH BP, MOV BP,SP, SUB SP,2, PUSH SI; the index's first store, the
    // source's LES and the first test (CMP, JL). A pass: the index into SI,
    // the byte read and stored, INC, CMP and the JL back.
    R.enter(2);
    R.push_regs(Reg::SI);
    // The index lives in the frame: the test, the pass's load into SI, its
    // INC and CMP each read it there.
    R.block(8);
    R.set_local(-2, 0);
    const Far q = R.arg_far(0);
    bool more = int16_t(R.local(-2)) < int16_t(mod_archive_detail::MAP_BYTES);
    while (more) {
        R.block(6);
        cpu_regs.SI = R.local(-2);
        R.set_ds_byte(uint16_t(P::ds::mod_colour_map + cpu_regs.SI), R.byte_at(q.seg, uint16_t(q.off + cpu_regs.SI)));
        R.set_local(-2, uint16_t(R.local(-2) + 1));
        more = int16_t(R.local(-2)) < int16_t(mod_archive_detail::MAP_BYTES);
        if (more) R.poll();
    }
    R.block(4);  // POP SI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// The entries (name): the loader's DX:AX for (name, mode), through the
// module's entry stub.
template <class P>
void mod_load_archive() {  // a missing file stops the game
    held_steps::module_stub<P>(P::Rid::mod_load_archive, P::Rid::mod_load_archive_file, 1);
}

template <class P>
void mod_load_archive_opt() {  // 0:0 for a missing file
    held_steps::module_stub<P>(P::Rid::mod_load_archive_opt, P::Rid::mod_load_archive_file, 0);
}

// (name, mode): a kept block of the name, or the file loaded by the path its
// extension chooses. A name without extension takes each extension of the
// list in turn until a kept block or a file is found. The frame (above)
// keeps the loader's values as it goes; SI is saved below it.
template <class P>
void mod_load_archive_file() {
    using namespace mod_archive_detail;
    Here<P> R{P::Rid::mod_load_archive_file};
    R.enter(LOADER_LOCALS);
    R.push_regs(Reg::SI);
    R.block(8);  // the frame, PUSH SI; the name and the buffer (LEA, PUSH) pushed, CALL
    const uint16_t buffer = R.local_addr(NAME_TEXT), ext = R.local_addr(EXT_TEXT);
    R.call_far(P::Rid::rtl_strcpy, buffer, R.arg(0));
    R.block(3);  // ADD SP,4; the buffer's address into the scan pointer (LEA, MOV)
    R.set_local(SCAN, buffer);
    // Each pass: the scan pointer into BX, the character loaded and kept,
    // its test against 0 and the jump out; against '.' and the jump out;
    // the pointer's INC in the frame and the jump back.
    for (;;) {
        R.block(5);
        const uint8_t c = R.ds_byte(R.local(SCAN));
        R.set_local_byte(UNDER_SCAN, c);
        if (c == 0) break;
        R.block(2);
        if (c == '.') break;
        R.block(2);
        R.set_local(SCAN, uint16_t(R.local(SCAN) + 1));
        R.poll();
    }
    R.block(2 + 2);  // the pointer copied into its place (MOV, MOV); the kept character's test for '.'
    const uint16_t p = R.local(SCAN);
    R.set_local(EXT_PLACE, p);
    Far r{};
    if (R.local_byte(UNDER_SCAN) == '.') {
        R.block(3);  // LEA, PUSH, CALL
        R.call_far(P::Rid::mem_prepare_load, buffer);
        R.block(5);  // ADD SP,2; the two stores; OR AX,DX; the jump
        r = dx_ax_far();
        R.set_local_far(RESULT, r);
        if (!null(r)) {
            // The OR left the two words' OR in AX: MOV AX,[BP-4] gives back
            // the block's offset (DX still holds its segment).
            R.block(1);
            return leave_loader(R);
        }
    } else {
        R.block(1);  // the index's first store
        R.set_local(TRIED, 0);
        for (;;) {
            // The index from the frame into BX, doubled; the list's word, its
            // first byte's test and the jump out.
            R.block(5);
            const uint16_t k = R.local(TRIED);
            uint16_t text = R.ds_word(uint16_t(P::ds::mod_ext_table + 2 * k));
            if (R.ds_byte(text) == 0) break;
            R.block(3);  // the text and the name's end (from its place) pushed, CALL
            const uint16_t end = R.local(EXT_PLACE);
            R.call_far(P::Rid::rtl_strcpy, end, text);
            R.block(4);  // ADD SP,4; the buffer (LEA, PUSH) pushed, CALL
            R.call_far(P::Rid::mem_prepare_load, buffer);
            R.block(5);  // ADD SP,2; the two stores; OR AX,DX; the jump
            r = dx_ax_far();
            R.set_local_far(RESULT, r);
            if (!null(r)) {
                R.block(1);  // MOV AX,[BP-4], as above
                return leave_loader(R);
            }
            R.block(3);  // LEA, PUSH, CALL
            R.call_far(P::Rid::res_find_first_file, buffer);
            R.block(3);  // ADD SP,2; OR AX,AX; the jump out
            if (cpu_regs.AX != 0) break;
            R.block(2);  // INC of the index in the frame, the jump back
            R.set_local(TRIED, uint16_t(R.local(TRIED) + 1));
            R.poll();
        }
    }
    R.set_local(EXPAND, 0);
    // The extension text has the frame's words up to BP for its room. A
    // longer one (a dot in a folder's name) is no extension of the list,
    // whose texts are shorter: the buffer gets the empty text at the name's
    // end, which chooses the same way, rather than the saved BP and return
    // address being written over. The host measures it through the peek.
    R.block(5);  // the flag's store; the name's end (from its place) and the buffer (LEA, PUSH) pushed, CALL
    const uint16_t end = R.local(EXT_PLACE);
    uint16_t length = 0;
    while (length < 0xFFFF && Here<P>::peek_byte(cpu_regs.DS, uint16_t(end + length)) != 0) length++;
    R.call_far(P::Rid::rtl_strcpy, ext, length < EXT_ROOM ? end : uint16_t(end + length));
    R.block(1);  // ADD SP,4
    bool expand = false;
    if (extension_is(R, ext, P::ds::mod_ext_columns)) {
        R.block(4);  // the mode and the buffer (LEA, PUSH) pushed, CALL
        R.call_far(P::Rid::res_load_packed_opt, buffer, R.arg(MODE));
        R.block(5);  // ADD SP,4; the two stores; OR AX,DX; the jump
        r = dx_ax_far();
        R.set_local_far(RESULT, r);
        if (null(r)) return leave_loader(R);
        R.block(3);  // the block's two words pushed, CALL
        R.call_far(P::Rid::mod_largest_bitmap_paragraphs, r);
        R.block(1);  // ADD SP,4
        // Where the program has no routine for it, the far call to its
        // address ends the run at the unknown-call stop, which names it.
        // Where it has one, the scratch block holds what the conversion
        // fills, also where the largest entry's 16-bit size wraps.
        if constexpr (requires { P::cs::mod_columns_to_rows; }) {
            R.block(4);  // AX and the name (MOV, PUSH) pushed, CALL
            R.call_far(P::Rid::mem_alloc, P::ds::mod_columns_scratch_name, cpu_regs.AX);
            R.block(8);  // ADD SP,4; the two stores; the four words pushed, CALL
            R.set_local_far(NEW_BLOCK, dx_ax_far());
            kit_not_written(P::cs::mod_columns_to_rows.seg, P::cs::mod_columns_to_rows.off);
        } else {
            if (!alloc_room(R, P::ds::mod_columns_scratch_name, room(cpu_regs.AX, surf_shape_room::columns_scratch<P>(r))))
                return leave_loader(R);
            R.block(8);  // ADD SP,4; the two stores; the four words pushed, CALL
            const Far s = dx_ax_far();
            R.set_local_far(NEW_BLOCK, s);
            R.call_far(P::Rid::surf_shape_table_columns_to_rows, r, s);
            R.block(4);  // ADD SP,8; the block's two words pushed, CALL
            R.call_far(P::Rid::mem_free, s);
        }
    } else if (extension_is(R, ext, P::ds::mod_ext_packed)) {
        R.block(4);  // the mode and the buffer (LEA, PUSH) pushed, CALL
        R.call_far(P::Rid::res_load_packed_opt, buffer, R.arg(MODE));
        R.block(3);  // ADD SP,4; the two stores
        r = dx_ax_far();
        R.set_local_far(RESULT, r);
    } else if (extension_is(R, ext, P::ds::mod_ext_packed_expand)) {
        R.block(4);  // the mode and the buffer (LEA, PUSH) pushed, CALL
        R.call_far(P::Rid::res_load_packed_opt, buffer, R.arg(MODE));
        R.block(5);  // ADD SP,4; the two stores; OR AX,DX; the jump
        r = dx_ax_far();
        R.set_local_far(RESULT, r);
        if (null(r)) return leave_loader(R);
        R.block(5);  // the size and the name pushed (MOV, PUSH each), CALL
        R.call_far(P::Rid::mem_alloc, P::ds::mod_convert_scratch_name, CONVERT_SCRATCH);
        R.block(8);  // ADD SP,4; the two stores; the four words pushed, CALL
        Far s = dx_ax_far();
        R.set_local_far(NEW_BLOCK, s);
        R.call_far(P::Rid::surf_shape_table_convert, r, s);
        R.block(4);  // ADD SP,8; the block's two words pushed, CALL
        R.call_far(P::Rid::mem_free, s);
        R.block(2);  // ADD SP,4; the flag's store
        expand = true;
        R.set_local(EXPAND, 1);
    } else if (extension_is(R, ext, P::ds::mod_ext_raw_expand)) {
        R.block(4);  // the mode and the buffer (LEA, PUSH) pushed, CALL
        R.call_far(P::Rid::res_load_raw, buffer, R.arg(MODE));
        R.block(5);  // ADD SP,4; the two stores; OR AX,DX; the jump
        r = dx_ax_far();
        R.set_local_far(RESULT, r);
        if (null(r)) return leave_loader(R);
        R.block(1);  // the flag's store
        expand = true;
        R.set_local(EXPAND, 1);
    } else {
        R.block(4);  // the mode and the buffer (LEA, PUSH) pushed, CALL
        R.call_far(P::Rid::res_load_raw, buffer, R.arg(MODE));
        R.block(3);  // ADD SP,4; the two stores
        r = dx_ax_far();
        R.set_local_far(RESULT, r);
    }
    R.block(2);
    if (!expand) {
        R.block(3);  // the result's two words: MOV, OR, the jump
        if (null(r)) return leave_loader(R);
        load_dither_map(R, r);
        R.block(2);  // the result into DX:AX
        cpu_regs.AX = r.off, cpu_regs.DX = r.seg;
        return leave_loader(R);
    }
    // Expansion to a byte a pixel in a block named by the file name, the
    // colour map taken from the archive's colour entry when it has one. The
    // block holds what the expansion and the walk write, also where the
    // 16-bit size wraps; an archive whose entries lie outside its block is
    // a damaged file.
    const surf_shape_room::Room x = surf_shape_room::expanded<P>(r);
    if (x.damaged) {
        damaged(R, buffer);
        return leave_loader(R);
    }
    R.block(3);  // the block's two words pushed, CALL
    R.call_far(P::Rid::mod_expanded_paragraphs, r);
    R.block(2);  // ADD SP,4; the store
    const uint64_t q = room(cpu_regs.AX, x.bytes);
    R.set_local(EXPANDED, uint16_t(q));
    R.block(5);  // the entry's name (MOV, PUSH) and the block's two words pushed, CALL
    R.call_far(P::Rid::res_find_entry_opt, r, P::ds::mod_colour_entry_name);
    R.block(5);  // ADD SP,6; the two stores; OR AX,DX; the jump
    Far e = dx_ax_far();
    R.set_local_far(FOUND, e);
    if (!null(e)) {
        R.block(4);  // ADD AX,16; the two words pushed; CALL
        R.call_far(P::Rid::mod_set_colour_map, Far{uint16_t(e.off + HEADER), e.seg});
    }
    R.block(2);
    if (!alloc_room(R, buffer, q)) return leave_loader(R);
    // ADD SP,4; the two stores; the size's dword at the block's start, q x
    // 16 by four shifts left of DX:AX with DX = 0 (MOV AX,q; XOR DX,DX;
    // four SHL AX,1 and RCL DX,1; LES BX; two stores); the four words
    // pushed, CALL.
    R.block(1 + 2 + 13 + 5);
    Far d = dx_ax_far();
    R.set_local_far(NEW_BLOCK, d);
    R.set_dword_at(d.seg, d.off, uint32_t(q) << 4);
    R.call_far(P::Rid::surf_shape_table_copy, r, d);
    R.block(4);  // ADD SP,8; the block's two words pushed, CALL
    R.call_far(P::Rid::mem_free, r);
    R.block(4);  // ADD SP,4; the new block's two words pushed, CALL
    R.call_far(P::Rid::mem_free_from, d);
    R.block(8);  // ADD SP,4; the two stores; the map (MOV, PUSH) and the block's two words pushed, CALL
    r = dx_ax_far();
    R.set_local_far(RESULT, r);
    load_notes::loaded<P>(r, buffer);
    R.call_far(P::Rid::surf_shape_table_walk, r, P::ds::mod_colour_map);
    R.block(2);
    load_dither_map(R, r);
    R.block(2);  // the result into DX:AX
    cpu_regs.AX = r.off, cpu_regs.DX = r.seg;
    leave_loader(R);
}

// (archive): AX = paragraphs of the largest entry with 32 bytes to spare.
// The frame: the entry at [BP-4]/[BP-2], the largest value at [BP-6], the
// index at [BP-8], the count at [BP-10], the entry's value at [BP-12].
template <class P>
void mod_largest_bitmap_paragraphs() {
    using namespace mod_archive_detail;
    Here<P> R{P::Rid::mod_largest_bitmap_paragraphs};
    R.enter(LARGEST_LOCALS);
    R.block(6);  // the frame, the archive's two words pushed, the far CALL
    R.call_far(P::Rid::surf_shape_table_count, pushed_local_far(R, 6));
    // ADD SP,4; the count, the largest and the index stored; the JMP to
    // the loop's test.
    R.block(6);
    R.set_local(COUNT, cpu_regs.AX);
    R.set_local(LARGEST, 0);
    R.set_local(INDEX, 0);
    // The loop's test at its foot (the index loaded, compared with the
    // count, the JL): each JL taken is the jump back, a poll point, the
    // first pass's included. Each pass reads its frame words where its
    // steps use them.
    for (;;) {
        R.block(3);
        if (!index_below_count(R)) break;
        R.poll();
        uint16_t v = uint16_t(uint16_t(pixels(R) + 32) >> 4);
        // ADD AX,32; MOV CL,4; SHR AX,CL; the value's store; its compare
        // with the largest and the jump; the largest's store when it is above.
        R.block(6);
        R.set_local(VALUE, v);
        if (R.local(LARGEST) < v) R.block(1), R.set_local(LARGEST, v);
        R.block(1);  // the index's INC
        R.set_local(INDEX, uint16_t(R.local(INDEX) + 1));
    }
    R.block(4);  // the largest into AX, MOV SP,BP, POP BP, RETF
    cpu_regs.AX = R.local(LARGEST);
    R.leave_ret_far();
}

// (archive): AX = paragraphs of the archive expanded to a byte a pixel,
// 16 + 8N + the entries' (16 + 8 x pixels) + 16 bytes, rounded down.
// The frame: the entry at [BP-4]/[BP-2], its bytes at [BP-6], the index
// at [BP-8], the count at [BP-10], the total at [BP-14]/[BP-12].
template <class P>
void mod_expanded_paragraphs() {
    using namespace mod_archive_detail;
    Here<P> R{P::Rid::mod_expanded_paragraphs};
    R.enter(EXPANDED_LOCALS);
    R.block(6);  // the frame, the archive's two words pushed, the far CALL
    R.call_far(P::Rid::surf_shape_table_count, pushed_local_far(R, 6));
    const int16_t n = int16_t(cpu_regs.AX);
    R.set_local(COUNT, uint16_t(n));
    // ADD SP,4; the count's store; MOV CL,3, SHL AX,CL, ADD AX,16, CWD and
    // the total's two stores; the index's store and the JMP to the test.
    R.block(10);
    R.set_local_dword(TOTAL, uint32_t(int32_t(int16_t(n * 8 + 16))));
    R.set_local(INDEX, 0);
    for (;;) {  // the test at the foot, as the largest entry's
        R.block(3);
        if (!index_below_count(R)) break;
        R.poll();
        uint16_t bytes = uint16_t(pixels(R) << 3);
        // MOV CL,3, SHL AX,CL and the bytes' store; the bytes and the 16 of
        // the header each added into the total in place (ADD, ADC).
        R.block(7);
        R.set_local(BYTES, bytes);
        add_adc_local(R, TOTAL, TOTAL + 2, bytes);
        add_adc_local(R, TOTAL, TOTAL + 2, HEADER);
        R.block(1);  // the index's INC
        R.set_local(INDEX, uint16_t(R.local(INDEX) + 1));
    }
    // The 16 added (ADD, ADC), where the program adds it; the count 4 and
    // the total's address (MOV or LEA, PUSH each) pushed, CALL.
    constexpr bool closing_16 = [] {
        if constexpr (requires { P::mod_expanded_without_closing_16; }) return !P::mod_expanded_without_closing_16;
        else return true;
    }();
    R.block((closing_16 ? 2 : 0) + 5);
    if (closing_16) add_adc_local(R, TOTAL, TOTAL + 2, 16);
    R.call_far_callee_pops(P::Rid::rtl_lshr_assign, R.local_addr(TOTAL), uint16_t(4));
    R.block(4);  // the total's low word into AX, MOV SP,BP, POP BP, RETF
    cpu_regs.AX = R.local(TOTAL);
    R.leave_ret_far();
}

template <class P>
void mod_load_rle_archive() {  // a missing file stops the game
    held_steps::module_stub<P>(P::Rid::mod_load_rle_archive, P::Rid::mod_load_rle_archive_file, 1);
}

template <class P>
void mod_load_rle_archive_opt() {  // 0:0 for a missing file
    held_steps::module_stub<P>(P::Rid::mod_load_rle_archive_opt, P::Rid::mod_load_rle_archive_file, 0);
}

// (name, mode): a kept block of the name, or the archive loaded, packed
// into a new block of the name and moved down where the plain copy was.
// The loader and the packer are the program's (`mod_rle_archive_source`,
// `mod_rle_archive_packer`). The frame: the loaded block at [BP-4]/[BP-2],
// the look-up's result and then the new block at [BP-8]/[BP-6], the loaded
// block's paragraphs at [BP-10].
template <class P>
void mod_load_rle_archive_file() {
    Here<P> R{P::Rid::mod_load_rle_archive_file};
    // Each call's pushes and CALL, and the ADD SP and the stores and tests
    // after it: PUSH BP; MOV BP,SP; SUB SP,10 and the name's PUSH and CALL.
    // Every push of a frame word reads it there (the name at each call,
    // a block's segment word before its offset word).
    R.enter(10);
    R.block(5);
    const uint16_t name = R.arg(0);
    R.call_far(P::Rid::mem_find_block, name);
    R.block(3);  // ADD SP,2; PUSH AX; CALL
    R.call_far(P::Rid::mem_prepare_load, cpu_regs.AX);
    R.block(5);  // ADD SP,2; the two stores; OR AX,DX; the jump
    R.set_local(-8, cpu_regs.AX);
    R.set_local(-6, cpu_regs.DX);
    if (cpu_regs.AX != 0 || cpu_regs.DX != 0) {
        // The OR left the two words' OR in AX: MOV AX,[BP-8] gives back the
        // block's offset (DX still holds its segment); MOV SP,BP; POP BP; RETF.
        R.block(4);
        cpu_regs.AX = R.local(-8);
        R.leave_ret_far();
        return;
    }
    R.block(3);  // the mode and the name pushed; CALL
    const uint16_t mode = R.arg(1);
    R.call_far(P::Rid::mod_rle_archive_source, R.arg(0), mode);
    R.block(5);  // ADD SP,4; the two stores; OR AX,DX; the jump
    R.set_local(-4, cpu_regs.AX);
    R.set_local(-2, cpu_regs.DX);
    if (cpu_regs.AX == 0 && cpu_regs.DX == 0) {
        R.block(3);  // MOV AX,[BP-4] (DX is 0); MOV SP,BP; POP BP; RETF
        cpu_regs.AX = R.local(-4);
        R.leave_ret_far();
        return;
    }
    R.block(3);  // the block's two words pushed; CALL
    R.call_far(P::Rid::mem_block_size, pushed_local_far(R, -4));
    R.block(5);  // ADD SP,4; MOV [BP-10],AX; PUSH AX; the name pushed; CALL
    R.set_local(-10, cpu_regs.AX);
    const uint16_t paragraphs = cpu_regs.AX;
    R.call_far(P::Rid::mem_alloc, R.arg(0), paragraphs);
    // ADD SP,4; the two stores; the four words pushed; the packer lies in
    // this segment: PUSH CS and a near CALL.
    R.block(9);
    R.set_local(-8, cpu_regs.AX);
    R.set_local(-6, cpu_regs.DX);
    const Far packed = pushed_local_far(R, -8);
    R.call_far(P::Rid::mod_rle_archive_packer, pushed_local_far(R, -4), packed);
    R.block(4);  // ADD SP,8; the two words pushed; CALL
    R.call_far(P::Rid::mem_free, pushed_local_far(R, -4));
    R.block(4);  // ADD SP,4; the two words pushed; CALL
    R.call_far(P::Rid::mem_free_from, pushed_local_far(R, -8));
    load_notes::loaded<P>(dx_ax_far(), name);
    R.block(4);  // ADD SP,4; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}
