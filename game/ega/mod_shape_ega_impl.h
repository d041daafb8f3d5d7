// The EGA program's shape module (see mod_shape_ega.h). Included only by the
// module file that instantiates it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/add_adc.h"
#include "game/common/geometry/shape_convert_room.h"
#include "game/common/held_steps.h"
#include "game/common/modules/shape_file_lookup.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/ega/gfx_dither_archive_ega_room.h"
#include "game/ega/mod_shape_ega.h"
#include "game/kit/routine.h"

namespace mod_shape_ega_detail {

constexpr uint16_t ROW_BYTES = 0, ROWS = 2, HOT_X = 4, PLANE_BYTES = 12, GAP_BYTE = 15, DATA = 16, HEADER = 16;
constexpr uint16_t PLANES = 4;
// The loader's frame: the copied name (99 characters and its 0) and the
// extension (five characters and its 0); longer texts run on over the frame.
constexpr int NAME_BUF = -100, EXT_BUF = -106;
constexpr uint16_t LOCALS = 106;
constexpr uint16_t TABLE_SCRATCH = 0x1F6;  // paragraphs of the table conversion's scratch block

// The bytes the flip rewrites from the end of the header: every stored
// plane's rows and the gaps between them (none past the last). A row of
// 8000h bytes or more, or no rows, rewrites nothing. The host's room check:
// it looks at the plane bytes through the peek, as no step reads them here.
template <class P>
uint32_t rewritten(Far shape, uint16_t w, int16_t rows, uint16_t gap) {
    uint64_t planes = 0;
    while (planes < PLANES && (Here<P>::peek_byte(shape.seg, uint16_t(shape.off + PLANE_BYTES + planes)) & 0x0F) != 0)
        planes++;
    if (planes == 0 || rows <= 0 || int16_t(w) <= 0) return 0;
    const uint64_t n = planes * uint64_t(rows) * w + (planes - 1) * gap;
    return uint32_t(std::min<uint64_t>(n, UINT32_MAX));
}

using shape_file_lookup::extension_is;
using shape_file_lookup::null;

}  // namespace mod_shape_ega_detail

// (shape): every row of every stored plane reversed, each byte through the
// bit-reversal table, and the hot spot's x mirrored over 8 x the row bytes.
// The DOS code takes the sizes from the shape as they are: a shape in a
// memory block whose header or stored planes would leave it (a damaged
// picture file) stops the game as the loaders stop on a damaged file,
// naming the block, before anything is written.
template <class P>
void mod_flip_shape_horizontal_ega() {  // 37D6:000C
    using namespace mod_shape_ega_detail;
    Here<P> R{P::Rid::mod_flip_shape_horizontal_ega};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(10);
    const Far shape = R.arg_far(0);
    const uint16_t w = R.word_at(shape.seg, uint16_t(shape.off + ROW_BYTES));
    const int16_t rows = int16_t(R.word_at(shape.seg, uint16_t(shape.off + ROWS)));
    const uint16_t gap = R.byte_at(shape.seg, uint16_t(shape.off + GAP_BYTE)) >> 4;
    if (!pack_room::rewrite_inside(R, shape, HEADER, rewritten<P>(shape, w, rows, gap))) {
        R.pop_regs(Reg::DI, Reg::SI);
        return R.leave_ret_far();
    }
    auto mirror = [&](uint8_t b) { return R.ds_byte(uint16_t(P::ds::mod_mirror_bits + b)); };
    uint16_t d = uint16_t(shape.off + DATA);
    for (uint16_t p = 0; p < PLANES; p++) {
        R.block(4);
        if ((R.byte_at(shape.seg, uint16_t(shape.off + PLANE_BYTES + p)) & 0x0F) == 0) break;
        for (int16_t r = 0; r < rows; r++) {
            R.block(8);
            uint16_t first = d, last = uint16_t(d + w - 1);
            for (int16_t i = 0; i < int16_t(w) / 2; i++) {
                R.block(10);
                const uint8_t t = R.byte_at(shape.seg, first);
                R.set_byte_at(shape.seg, first, mirror(R.byte_at(shape.seg, last)));
                R.set_byte_at(shape.seg, last, mirror(t));
                first = uint16_t(first + 1);
                last = uint16_t(last - 1);
                R.poll();
            }
            // CMP and JNE past the middle byte; for it MOV AL, XLAT and the
            // store; D := next; INC r and the jump back.
            R.block(first == last ? 8 : 5);
            if (first == last) R.set_byte_at(shape.seg, first, mirror(R.byte_at(shape.seg, first)));
            d = uint16_t(d + w);
            R.poll();
        }
        // D := D + G; the plane byte's pointer stepped, against the last
        // and the jump back while planes are left.
        R.block(4);
        d = uint16_t(d + gap);
        if (p + 1 < PLANES) R.poll();
    }
    // 8W (MOV AX, MOV CL,3, SHL) less word +4 through the shape's pointer
    // again (LES BX, SUB, MOV); POP DI; POP SI; POP BP; RETF.
    R.block(10);
    cpu_regs.AX = uint16_t(8 * w - R.word_at(shape.seg, uint16_t(shape.off + HOT_X)));
    R.set_word_at(shape.seg, uint16_t(shape.off + HOT_X), cpu_regs.AX);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_enter_shape_module_ega() {  // (name): a missing file stops the game; the module's entry stub
    held_steps::module_stub<P>(P::Rid::gfx_enter_shape_module_ega, P::Rid::gfx_load_shape_file_ega, 1);
}

// (name, mode): a kept block of the name, or the file loaded by the path its
// extension chooses. A name without extension asks the kept blocks under
// every listed extension first, then the disk.
template <class P>
void gfx_load_shape_file_ega() {
    using namespace mod_shape_ega_detail;
    Here<P> R{P::Rid::gfx_load_shape_file_ega};
    // The frame, then SI and DI saved below it: the lookup keeps the name's
    // end and the list's index there.
    R.enter(LOCALS);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(6);
    const uint16_t buffer = R.local_addr(NAME_BUF), ext = R.local_addr(EXT_BUF);
    // The exit, POP DI; POP SI; MOV SP,BP; POP BP; RETF, after `before`
    // instructions: the jump to it from a test, or a call's ADD SP and the
    // jump (the last kind's path runs into it), or the result's loads and
    // the jump.
    auto leave = [&R](uint16_t before) {
        R.block(uint16_t(before + 5));
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    if (shape_file_lookup::find(R, buffer, ext, R.arg(0), P::ds::shape_extension_list)) return leave(1);
    // Each test charges its pushes, the CALL, the ADD SP, OR AX,AX and the
    // jump itself (shape_file_lookup::extension_is).
    auto is = [&](uint16_t text) { return extension_is(R, ext, text); };
    // The loads' pushes: the mode (PUSH [BP+8], read at its push), the
    // buffer (LEA, PUSH), the CALL. After a load that the next step keeps:
    // the ADD SP, DX:AX stored, its test.
    auto load = [&](typename P::Rid id) {
        R.block(4);
        const uint16_t mode = R.arg(1);
        R.call_far(id, buffer, mode);
    };
    Far r{};
    if (is(P::ds::shape_ext_rows)) {
        load(P::Rid::res_load_packed_opt);
        R.block(6);
        r = dx_ax_far();
        if (null(r)) return leave(1);
        R.block(3);  // the block pushed, the CALL
        R.call_far(P::Rid::mod_archive_largest_entry_paragraphs, r);
        R.block(5);  // ADD SP; AX and the name pushed (MOV, PUSH); the CALL
        R.call_far(P::Rid::mem_alloc, P::ds::shape_rows_work_name, cpu_regs.AX);
        R.block(8);  // ADD SP; DX:AX stored; both blocks pushed; the CALL
        const Far work = dx_ax_far();
        R.call_far(P::Rid::surf_shape_table_to_rows, r, work);
        R.block(4);  // ADD SP; the working block pushed; the CALL
        R.call_far(P::Rid::mem_free, work);
        // ADD SP; the block and the buffer (LEA, PUSH) pushed; the
        // conversion, in this segment: PUSH CS and a near CALL.
        R.block(7);
        R.call_far(P::Rid::gfx_convert_shape_archive_ega, buffer, r);
        return leave(2);
    }
    // A load converted when it gave a block: the ADD SP and the test of
    // DX:AX; the block and the buffer (LEA, PUSH) pushed, PUSH CS and the
    // near CALL (the conversion is in this segment); its ADD SP.
    auto converted = [&](typename P::Rid id) {
        load(id);
        R.block(4);
        if (!null(dx_ax_far())) {
            R.block(6);
            R.call_far(P::Rid::gfx_convert_shape_archive_ega, buffer, dx_ax_far());
            R.block(1);
        }
        leave(1);
    };
    if (is(P::ds::shape_ext_packed)) return converted(P::Rid::res_load_packed_opt);
    if (is(P::ds::shape_ext_raw)) return converted(P::Rid::res_load_raw);
    if (is(P::ds::shape_ext_table)) {
        load(P::Rid::res_load_packed_opt);
        R.block(6);
        r = dx_ax_far();
        if (null(r)) return leave(1);
        R.block(5);  // both words pushed (MOV, PUSH each); the CALL
        R.call_far(P::Rid::mem_alloc, P::ds::shape_table_scratch_name, TABLE_SCRATCH);
        R.block(8);  // ADD SP; DX:AX stored; both blocks pushed; the CALL
        const Far scratch = dx_ax_far();
        R.call_far(P::Rid::surf_shape_table_convert, r, scratch);
        R.block(4);  // ADD SP; the scratch block pushed; the CALL
        R.call_far(P::Rid::mem_free, scratch);
        R.block(1);  // ADD SP
        cpu_regs.AX = r.off, cpu_regs.DX = r.seg;
        return leave(3);
    }
    load(P::Rid::res_load_raw);
    leave(1);
}

// (name, archive): the dither map from the archive's entry, when it has
// one; every entry turned into four planes in a new block of the name;
// the archive freed and the new block moved down over it. The DOS code
// sizes the block from 16-bit products alone: the conversion is walked
// first (without cycles), an archive that reads outside its own block
// stops the game as a damaged file before anything is written, a form
// larger than the count takes a block of its whole size. An archive that
// fits gets the count.
template <class P>
void gfx_convert_shape_archive_ega() {
    using namespace mod_shape_ega_detail;
    Here<P> R{P::Rid::gfx_convert_shape_archive_ega};
    R.enter(0);
    R.block(4);
    // The host's walk of the conversion looks at the archive's pointer
    // through the peek; the steps push each word from the frame.
    const auto frame = [&R](int i) { return Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 6 + 2 * i)); };
    const shape_convert_room::Plan plan = gfx_dither_archive_ega_room::plan<P>(Far{frame(1), frame(2)}, Far{0, 0});
    if (!plan.inside) {
        R.block(3);
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_packed_failed, R.arg(0));
        return R.leave_ret_far();
    }
    R.block(3);  // the entry's name (MOV, PUSH) and the archive pushed; the CALL
    R.call_far(P::Rid::res_find_entry_opt, pushed_arg_far(R, 1), P::ds::shape_dither_entry_name);
    R.block(4);  // ADD SP; DX:AX tested; the jump
    const Far e = dx_ax_far();
    if (!null(e)) {
        R.block(4);  // ADD AX,16; DX:AX pushed; the CALL
        R.call_far(P::Rid::gfx_load_dither_map, Far{uint16_t(e.off + HEADER), e.seg});
        R.block(1);  // ADD SP
    }
    R.block(4);  // the archive pushed; PUSH CS and the CALL (the module's own)
    R.call_far(P::Rid::gfx_planar_archive_paragraphs_ega, pushed_arg_far(R, 1));
    const uint16_t whole = shape_convert_room::paragraphs_for(plan.reach);
    const uint16_t n = whole <= cpu_regs.AX ? cpu_regs.AX : whole;
    R.block(4);  // ADD SP; AX and the name pushed (PUSH [BP+6]); the CALL
    const uint16_t name = R.arg(0);
    R.call_far(P::Rid::mem_alloc, name, n);
    R.block(8);  // ADD SP; DX:AX stored; the archive and the target pushed; the CALL
    const Far target = dx_ax_far();
    R.call_far(P::Rid::gfx_archive_to_planar_ega, pushed_arg_far(R, 1), target);
    R.block(4);  // ADD SP; the archive pushed; the CALL
    R.call_far(P::Rid::mem_free, pushed_arg_far(R, 1));
    R.block(4);  // ADD SP; the target pushed; the CALL
    R.call_far(P::Rid::mem_free_from, target);
    R.block(4);  // ADD SP,4; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// (archive): AX = paragraphs of the four-plane form, 16 + 8N + the
// entries' (16 + 4 x B x height, B the width's bytes) + 16, rounded down.
template <class P>
void gfx_planar_archive_paragraphs_ega() {
    constexpr int S_LOW = -4, S_HIGH = -2;  // the byte sum S
    Here<P> R{P::Rid::gfx_planar_archive_paragraphs_ega};
    R.enter(4);
    // PUSH BP; MOV BP,SP; SUB SP,4; the archive's two words pushed; the CALL.
    R.block(6);
    R.call_far(P::Rid::surf_shape_table_count, pushed_arg_far(R, 0));
    const int16_t n = int16_t(cpu_regs.AX);
    // ADD SP,4; N kept (MOV); MOV CL,3; SHL; ADD 16; CWD; the two stores of
    // S; i = 0; the loop's compare and jump. Each entry's call: i and the
    // archive's two words pushed, the CALL.
    // S lives in the frame from its stores on; each addition is an ADD and
    // an ADC on its two words there, the low word first.
    R.block(11);
    const uint32_t first = uint32_t(int32_t(int16_t(n * 8 + 16)));
    R.set_local(S_LOW, uint16_t(first));
    R.set_local(S_HIGH, uint16_t(first >> 16));
    const auto add = [&R](uint16_t v) { add_adc_local(R, S_LOW, S_HIGH, v); };
    for (int16_t i = 0; i < n; i++) {
        R.block(4);
        R.call_far(P::Rid::surf_shape_table_entry, pushed_arg_far(R, 0), i);
        const Far e = dx_ax_far();
        const uint16_t w = R.word_at(e.seg, e.off), h = R.word_at(e.seg, uint16_t(e.off + 2));
        // ADD SP,6; ES:BX from DX:AX (2); the width read and kept, MOV CL,3,
        // SHR, its low three bits tested and the jump, INC when they are not
        // 0; MUL by the height; two SHLs; D and 16 added to S (ADD, ADC
        // each); INC i; the compare and the jump back.
        R.block((w & 7) != 0 ? 20 : 19);
        const uint16_t b = uint16_t((w >> 3) + ((w & 7) != 0 ? 1 : 0));
        add(uint16_t(4 * b * h));
        add(mod_shape_ega_detail::HEADER);
        if (i + 1 < n) R.poll();
    }
    // S += 16 (ADD, ADC); the count 4 (MOV, PUSH) and S's address (LEA,
    // PUSH); the CALL, whose callee takes its arguments off.
    R.block(7);
    add(16);
    R.call_far_callee_pops(P::Rid::rtl_lshr_assign, R.local_addr(S_LOW), uint16_t(4));
    R.block(4);  // MOV AX,[BP-4]; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = R.local(S_LOW);
    R.leave_ret_far();
}
