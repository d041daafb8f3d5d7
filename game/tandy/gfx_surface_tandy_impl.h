// The Tandy renderer's surfaces (see gfx_surface_tandy.h). Included only by
// the module file that instantiates them.
#pragma once

#include <cstdint>

#include "game/common/gfx_cells.h"
#include "game/kit/alu.h"
#include "game/tandy/gfx_surface_tandy.h"

namespace gfx_surface_tandy_detail {

constexpr uint16_t HEADER = 16;  // a buffer's BitmapHeader, before its pixels

// Locals of surf_create_buffer_tandy.
constexpr int ROW_BYTES = -2, PARAGRAPHS = -4, SEGMENT = -6, POOL_AT = -8;

// The six clip words in the order the setters store them, each argument
// (x0, x1, y0, y1 from argument `first` on) loaded into AX just before its
// own stores; AX is left holding y1. With `current`, each word stored at
// seg:ctx is stored into the current context right after (MOV [SI+f],AX;
// MOV CS:[c],AX).
template <class P>
void store_clip(const auto& R, uint16_t seg, uint16_t ctx, int first, bool current = false) {
    auto put = [&](uint16_t field, uint16_t v) {
        R.set_word_at(seg, uint16_t(ctx + field), v);
        if (current) R.set_word_at(R.cs, uint16_t(P::cs::ctx_current + field), v);
    };
    cpu_regs.AX = R.arg(first);
    put(draw_ctx::line_clip_x_min, cpu_regs.AX);
    put(draw_ctx::clip_x_min, uint16_t(cpu_regs.AX >> 1));
    cpu_regs.AX = R.arg(first + 1);
    put(draw_ctx::line_clip_x_max, cpu_regs.AX);
    put(draw_ctx::clip_x_max, uint16_t(cpu_regs.AX >> 1));
    cpu_regs.AX = R.arg(first + 2);
    put(draw_ctx::clip_y_min, cpu_regs.AX);
    cpu_regs.AX = R.arg(first + 3);
    put(draw_ctx::clip_y_max, cpu_regs.AX);
}

// SBB of bytes: a - b - CF, with its flags.
inline uint8_t sbb8(uint8_t a, uint8_t b) {
    const uint8_t c = cpu_regs.CF;
    const uint32_t d = kit_sub8(a, uint32_t(b) + c);
    cpu_regs.CF = uint32_t(a) < uint32_t(b) + c;
    cpu_regs.OF = (((a ^ b) & (a ^ d)) >> 7) & 1u;
    return uint8_t(d);
}

}  // namespace gfx_surface_tandy_detail

template <class P>
void surf_create_buffer_tandy() {  // 2AEC:5A8A
    using namespace gfx_surface_tandy_detail;
    Here<P> R{P::Rid::surf_create_buffer_tandy};
    R.enter(8);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(22);
    const uint16_t width = R.arg(0), height = R.arg(1);
    const uint16_t row_bytes = uint16_t(width >> 1);
    R.set_local(ROW_BYTES, row_bytes);
    // The block: the low word of the pixels' bytes and the header, in paragraphs.
    const uint16_t paragraphs = uint16_t((uint16_t(uint16_t(row_bytes * height) + HEADER) >> 4) + 1);
    R.set_local(PARAGRAPHS, paragraphs);
    R.call_far(P::Rid::mem_alloc, P::ds::surf_buffer_name, paragraphs);
    const uint16_t seg = cpu_regs.DX;
    R.set_local(SEGMENT, seg);

    // No register but SI and DI outlives the call: R, the height and the
    // width are loaded again from the frame where each is stored.
    R.block(21);
    R.set_word_at(seg, 0, R.local(ROW_BYTES));
    R.set_word_at(seg, 2, R.arg(1));
    R.set_word_at(seg, 8, 0);
    R.set_word_at(seg, 10, 0);
    R.set_word_at(seg, 4, 0);
    R.set_word_at(seg, 6, 0);
    const uint16_t size = uint16_t((R.arg(1) + 15) * 2);
    const uint16_t at = R.word_at(R.cs, P::cs::surf_pool_top);
    R.set_local(POOL_AT, at);
    const uint16_t top = uint16_t(at + size);
    if (top >= P::cs::surf_pool_end) {
        R.block(5);
        cpu_regs.DS = P::dgroup;
        R.call_far(P::Rid::sys_fatal_error, P::ds::surf_pool_full_msg);
        // sys_fatal_error ends the program; nothing follows it in the game.
    } else {
        R.block(19);
        R.set_word_at(R.cs, P::cs::surf_pool_top, top);
        auto field = [&](uint16_t f, uint16_t v) { R.set_word_at(R.cs, uint16_t(at + f), v); };
        field(draw_ctx::bitmap_offset, 0);
        field(draw_ctx::target_segment, seg);
        field(draw_ctx::row_table, uint16_t(at + draw_ctx::BYTES));
        field(draw_ctx::clip_x_min, 0);
        field(draw_ctx::line_clip_x_min, 0);
        const uint16_t r = R.local(ROW_BYTES);
        field(draw_ctx::clip_x_max, r);
        field(draw_ctx::row_stride, r);
        field(draw_ctx::clip_y_min, 0);
        field(draw_ctx::clip_y_max, R.arg(1));
        const uint16_t w = R.arg(0);
        field(draw_ctx::width, w);
        field(draw_ctx::line_clip_x_max, w);
        // The row table after the context, R added from the frame each row;
        // a height of 0 runs the LOOP 65536 times.
        cpu_regs.DI = uint16_t(at + draw_ctx::BYTES);
        cpu_regs.AX = HEADER;
        cpu_regs.CX = R.arg(1);
        for (;;) {
            R.block(4);
            R.set_word_at(R.cs, cpu_regs.DI, cpu_regs.AX);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
            cpu_regs.AX = uint16_t(cpu_regs.AX + R.local(ROW_BYTES));
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll();
        }
    }
    R.block(8);
    cpu_regs.DX = R.cs;
    cpu_regs.AX = R.local(POOL_AT);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

template <class P>
void gfx_set_clip_window_tandy() {  // 2AEC:41FB
    Here<P> R{P::Rid::gfx_set_clip_window_tandy};
    R.enter(0);
    R.block(16);
    gfx_surface_tandy_detail::store_clip<P>(R, R.cs, P::cs::ctx_current, 0);
    R.leave_ret_far();
}

// The given context's six clip words, and the current context's too when
// both name the same pixel segment.
template <class P>
void surf_set_context_clip_tandy() {  // 2AEC:4182
    using namespace gfx_surface_tandy_detail;
    Here<P> R{P::Rid::surf_set_context_clip_tandy};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI);
    // PUSH BP, MOV BP,SP, PUSH DS, PUSH SI, LDS SI,[BP+6], MOV AX,[SI+2],
    // CMP AX,CS:[8054], JZ 4197: the 18 bytes up to 4194, where a near JMP
    // 41D5 takes the other segment's way.
    R.block(8);
    const Far ctx = R.arg_far(0);
    cpu_regs.DS = ctx.seg, cpu_regs.SI = ctx.off;
    // The record's segment, then the current one's.
    const uint16_t own = R.word_at(ctx.seg, uint16_t(ctx.off + draw_ctx::target_segment));
    if (own == gfx_cell<P>(R, draw_ctx::target_segment)) {
        // From 4197 each argument loaded once, each of its words stored into
        // the record and then into the current context, the x values
        // shifted between; then this way's own exit: four loads, two
        // shifts, six three-byte and six four-byte stores and the four exit
        // bytes, the 62 bytes up to 41D5.
        R.block(4 + 2 + 12 + 4, Ip{0x4197});
        store_clip<P>(R, ctx.seg, ctx.off, 2, true);
    } else {
        R.block(1, Ip{0x4194});  // the JMP 41D5
        // The last stretch, to the far return: from 41D5 the x words (two
        // loads, four stores, two shifts: the 22 bytes up to 41EB), from
        // 41EB the y words (two loads, two stores) and the exit's four
        // instructions.
        R.block(8, Ip{0x41D5});
        R.block(8, Ip{0x41EB});
        store_clip<P>(R, ctx.seg, ctx.off, 2);
    }
    R.pop_regs(Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// The displacement of the store at 2AEC:41D8 read as code: SBB DL,CL, a
// near call into the XOR body's case 12 (2AEC:8668), whose far return ends
// the run, as nothing in the program calls this offset.
template <class P>
void gfx_context_clip_inner_entry_tandy() {  // 2AEC:41DA
    Here<P> R{P::Rid::gfx_context_clip_inner_entry_tandy};
    R.block(2);
    set_lo(cpu_regs.DX, gfx_surface_tandy_detail::sbb8(lo(cpu_regs.DX), lo(cpu_regs.CX)));
    R.push(0x41DF);
    cpu_far_call(R.cs, Here<P>::at(P::Rid::gfx_xor_rect_inner_entry_a_tandy).off);
}
