// Clip windows and off-screen buffers (see gfx_surface.h). Included only by
// the module file that instantiates them.
#pragma once

#include "game/common/gfx_cells.h"
#include "game/vga/gfx_surface.h"

namespace gfx_surface_detail {

constexpr uint16_t HEADER = 16;  // a buffer's BitmapHeader, before its pixels

// Locals of surf_create_buffer.
constexpr int WIDTH = -2, PARAGRAPHS = -4, SEGMENT = -6, POOL_AT = -8;

// The window's four argument words from first on, each read once as it
// is stored: the left and the right edge each to the line's clip and the
// clip, then the top and the bottom.
template <class P, class Store>
void store_clip_window(Here<P>& R, int first, Store store) {
    const uint16_t x0 = R.arg(first);
    store(draw_ctx::line_clip_x_min, x0), store(draw_ctx::clip_x_min, x0);
    const uint16_t x1 = R.arg(first + 1);
    store(draw_ctx::line_clip_x_max, x1), store(draw_ctx::clip_x_max, x1);
    store(draw_ctx::clip_y_min, R.arg(first + 2));
    store(draw_ctx::clip_y_max, R.arg(first + 3));
}

// From the saving of SI (2AFC:3DB0) on: the stored context, and the current
// one too when both name the same pixel segment.
template <class P>
void surface_clip_body(Here<P>& R) {
    R.push(cpu_regs.SI);
    Far ctx = R.arg_far(0);
    cpu_regs.DS = ctx.seg, cpu_regs.SI = ctx.off;
    auto stored = [&](uint16_t field, uint16_t v) { R.set_word_at(ctx.seg, uint16_t(ctx.off + field), v); };
    auto current = [&](uint16_t field, uint16_t v) {
        R.set_word_at(R.cs, uint16_t(P::cs::ctx_current + field), v);
    };
    // MOV AX,[SI+2]; CMP AX,CS:[target]; then each value loaded into AX
    // just before its stores (the only form that fills the bytes to 3DFB
    // and 3E1D: MOV CS:[cell],AX has a short form for AX alone).
    const uint16_t target = R.word_at(ctx.seg, uint16_t(ctx.off + draw_ctx::target_segment));
    const bool same = target == gfx_cell<P>(R, draw_ctx::target_segment);
    R.block(same ? 20 : 14, Ip{same ? uint16_t(0x3DC1) : uint16_t(0x3DFB)});
    auto both = [&](uint16_t field, uint16_t v) {
        stored(field, v);
        if (same) current(field, v);
    };
    store_clip_window(R, 2, both);
    R.pop_regs(Reg::SI, Reg::DS);
    R.leave_ret_far();
}

}  // namespace gfx_surface_detail

template <class P>
void gfx_set_clip_window() {  // 2AFC:3E1D
    Here<P> R{P::Rid::gfx_set_clip_window};
    R.enter(0);
    R.block(14);
    auto current = [&](uint16_t field, uint16_t v) {
        R.set_word_at(R.cs, uint16_t(P::cs::ctx_current + field), v);
    };
    // Each value loaded into AX once and stored from there.
    gfx_surface_detail::store_clip_window(R, 0, current);
    R.leave_ret_far();
}

template <class P>
void gfx_set_surface_clip_window() {  // 2AFC:3DAC
    Here<P> R{P::Rid::gfx_set_surface_clip_window};
    R.enter(0);
    R.push(cpu_regs.DS);
    R.block(9, Ip{0x3DAC});  // through the segment test, past the second entry
    R.pass(P::Rid::gfx_set_surface_clip_window_body);
    gfx_surface_detail::surface_clip_body(R);
}

// 2AFC:3DB0: the same body for code that has already saved BP, set it and
// saved DS.
template <class P>
void gfx_set_surface_clip_window_body() {  // 2AFC:3DB0
    Here<P> R{P::Rid::gfx_set_surface_clip_window_body};
    R.block(6, Ip{0x3DB0});
    gfx_surface_detail::surface_clip_body(R);
}

template <class P>
void surf_create_buffer() {  // 2AFC:5264
    using namespace gfx_surface_detail;
    Here<P> R{P::Rid::surf_create_buffer};
    R.enter(8);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(20, Ip{0x5264});
    const uint16_t width = R.arg(0), height = R.arg(1);
    R.set_local(WIDTH, width);
    // The block: the low word of width x height, the header, in paragraphs.
    uint16_t paragraphs = uint16_t((uint16_t(uint16_t(uint32_t(width) * height) + HEADER) >> 4) + 1);
    R.set_local(PARAGRAPHS, paragraphs);
    R.call_far(Ip{0x5290}, P::Rid::mem_alloc, P::ds::surf_buffer_name, paragraphs);
    const uint16_t seg = cpu_regs.DX;
    R.set_local(SEGMENT, seg);

    // No register but SI and DI outlives the call: the width's local, the
    // height and the width are loaded again from the frame where each is.
    R.block(21, Ip{0x5290});
    R.set_word_at(seg, 0, R.local(WIDTH));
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
        R.block(5, Ip{0x532E});
        cpu_regs.DS = cpu_regs.SS;
        R.call_far(P::Rid::sys_fatal_error, P::ds::surf_pool_full_msg);
        // sys_fatal_error ends the program; nothing follows it in the game.
    } else {
        R.block(19, Ip{0x52CA});
        R.set_word_at(R.cs, P::cs::surf_pool_top, top);
        auto field = [&](uint16_t f, uint16_t v) { R.set_word_at(R.cs, uint16_t(at + f), v); };
        field(draw_ctx::bitmap_offset, 0);
        field(draw_ctx::target_segment, seg);
        field(draw_ctx::row_table, uint16_t(at + draw_ctx::BYTES));
        field(draw_ctx::clip_x_min, 0);
        field(draw_ctx::line_clip_x_min, 0);
        const uint16_t stride = R.local(WIDTH);
        field(draw_ctx::clip_x_max, stride);
        field(draw_ctx::row_stride, stride);
        field(draw_ctx::clip_y_min, 0);
        field(draw_ctx::clip_y_max, R.arg(1));
        const uint16_t w = R.arg(0);
        field(draw_ctx::width, w);
        field(draw_ctx::line_clip_x_max, w);
        // The row table after the context, the width's local added each row;
        // a height of 0 runs the LOOP 65536 times.
        cpu_regs.DI = uint16_t(at + draw_ctx::BYTES);
        cpu_regs.AX = HEADER;
        cpu_regs.CX = R.arg(1);
        for (;;) {
            R.block(4, Ip{0x5316});
            R.set_word_at(R.cs, cpu_regs.DI, cpu_regs.AX);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
            cpu_regs.AX = uint16_t(cpu_regs.AX + R.local(WIDTH));
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll(Ip{0x5316});
        }
    }
    R.block(8, Ip{0x5322});
    cpu_regs.DX = R.cs;
    cpu_regs.AX = R.local(POOL_AT);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}
