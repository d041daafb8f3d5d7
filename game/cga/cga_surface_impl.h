// Mode control, clip windows and surfaces of the CGA program (see
// cga_surface.h). Included only by the module file that instantiates them.
#pragma once

#include "game/cga/cga_surface.h"
#include "game/common/geometry/surf_context_impl.h"
#include "game/common/gfx_cells.h"
#include "machine/cpu.h"

namespace cga_surface_detail {

constexpr uint16_t HEADER = 16;  // a surface's BitmapHeader, before its pixels
constexpr uint16_t MODE_CONTROL = 0x3D8;
constexpr uint8_t PICTURE_ON = 0x0E, PICTURE_OFF = 0x07;
constexpr uint16_t BIOS_DATA = 0x0040, EQUIPMENT = 0x0010;
constexpr uint16_t VIDEO_BITS = 0x0030, COLOUR_40 = 0x0010;  // initial video mode: 40 x 25 colour
constexpr uint16_t SET_MODE_4 = 0x0004, SET_COLOUR = 0x0B00, PALETTE_1 = 0x0101;
constexpr int WIDTH = -2, PARAGRAPHS = -4, SEGMENT = -6, POOL_AT = -8;

template <class P>
void set_cell(const Routine& R, uint16_t field, uint16_t v) {
    R.set_word_at(R.cs, uint16_t(P::cs::ctx_current + field), v);
}

}  // namespace cga_surface_detail

template <class P>
void gfx_set_mode_control_cga() {  // 2ADC:0180
    using namespace cga_surface_detail;
    Here<P> R{P::Rid::gfx_set_mode_control_cga};
    // PUSH BP, MOV BP,SP, the argument's CMP with 0 and its JZ, AL's MOV
    // (and the on path's JMP past the other), MOV DX,3D8h and the OUT; POP
    // BP and RETF: the 21 bytes of these and the pad in the 22 up to the
    // next routine. Both paths meet at MOV DX 0Fh in, at 018Fh, whichever
    // is laid out first; where the second path's MOV starts depends on which.
    R.enter(0);
    const bool on = R.arg(0) != 0;
    R.block(4);
    R.block(on ? 2 : 1);
    R.block(2, Ip{0x018F});
    R.out8(MODE_CONTROL, on ? PICTURE_ON : PICTURE_OFF);
    R.block(2, Ip{0x018F});
    R.leave_ret_far();
}

template <class P>
void gfx_init_video_mode_cga() {  // 2ADC:4C1A
    using namespace cga_surface_detail;
    Here<P> R{P::Rid::gfx_init_video_mode_cga};
    // The segment's own routines: PUSH CS and a near CALL each.
    R.block(5);  // AX = 0, pushed twice; PUSH CS and the CALL
    R.call_far(P::Rid::gfx_clear_screen_cga, uint16_t(0), uint16_t(0));
    R.block(3);  // ADD SP,4; PUSH CS and the CALL
    R.call_far(P::Rid::gfx_save_video_mode);
    // MOV AX,40h; MOV ES,AX; the AND and the OR of the equipment bits at
    // ES:10h; MOV AX,4; INT 10h.
    R.block(6);
    const uint16_t equipment = R.word_at(BIOS_DATA, EQUIPMENT);
    R.set_word_at(BIOS_DATA, EQUIPMENT, uint16_t((equipment & ~VIDEO_BITS) | COLOUR_40));
    cpu_regs.AX = SET_MODE_4;
    R.intr(0x10);
    R.block(3);
    cpu_regs.AX = SET_COLOUR, cpu_regs.BX = PALETTE_1;
    R.intr(0x10);
    R.block(3);
    cpu_regs.AX = SET_COLOUR, cpu_regs.BX = 0;
    R.intr(0x10);
    R.block(1);
    R.ret_far();
}

// Code-segment data the dispatcher knows: its bytes are no routine.
template <class P>
void sys_code_data_entry() {  // 2ADC:14CB
    Here<P> R{P::Rid::sys_code_data_entry};
    cpu_ip = R.entry;
    cpu_untranslated_instruction();
}

// Inside the context pool: its bytes, run as code, lead on into the body of
// surf_select_context at the pool's end, which takes the far pointer the
// stack holds. What the bytes themselves would do is whatever the pool holds
// then, and is not reproduced.
template <class P>
void surf_context_pool_entry() {  // 2ADC:67B5
    Here<P> R{P::Rid::surf_context_pool_entry};
    R.block(1);
    R.pass(P::Rid::surf_select_context);
    surf_context_detail::select_steps(R);
}

template <class P>
void gfx_set_clip_window_cga() {  // 2ADC:42CD: the pixel bounds and, shifted logically, the byte bounds
    using namespace cga_surface_detail;
    Here<P> R{P::Rid::gfx_set_clip_window_cga};
    R.enter(0);
    // PUSH BP, MOV BP,SP; x0 and x1 each loaded, stored, shifted by two
    // SHR AX,1 and stored again; y0 and y1 each loaded and stored; POP BP
    // and RETF.
    // Each argument is loaded into AX after the stores of the one before.
    R.block(18);
    const uint16_t x0 = R.arg(0);
    set_cell<P>(R, draw_ctx::line_clip_x_min, x0);
    set_cell<P>(R, draw_ctx::clip_x_min, uint16_t(x0 >> 2));
    const uint16_t x1 = R.arg(1);
    set_cell<P>(R, draw_ctx::line_clip_x_max, x1);
    set_cell<P>(R, draw_ctx::clip_x_max, uint16_t(x1 >> 2));
    set_cell<P>(R, draw_ctx::clip_y_min, R.arg(2));
    cpu_regs.AX = R.arg(3);
    set_cell<P>(R, draw_ctx::clip_y_max, cpu_regs.AX);
    R.leave_ret_far();
}

template <class P>
void surf_set_context_clip_cga() {  // 2ADC:424C (context far pointer, x0, x1, y0, y1) -> AX = y1
    using namespace cga_surface_detail;
    Here<P> R{P::Rid::surf_set_context_clip_cga};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI);
    // PUSH BP, MOV BP,SP, PUSH DS, PUSH SI, LDS SI; the context's target
    // segment into a register and its compare with CS:86DA; the JZ to 4261.
    // The 21 bytes up to 4261 hold these (18) and a JMP 42A3 after the JZ,
    // at 425E.
    R.block(8);
    const Far ctx = R.arg_far(0);
    cpu_regs.DS = ctx.seg, cpu_regs.SI = ctx.off;
    // The given context's word is loaded first, then compared with the
    // current context's.
    const uint16_t target = R.word_at(ctx.seg, uint16_t(ctx.off + draw_ctx::target_segment));
    const bool same = target == gfx_cell<P>(R, draw_ctx::target_segment);
    // Each path's stores run on into its own POP SI; POP DS; POP BP; RETF.
    if (same) {
        R.block(20 + 4, Ip{0x4261});
    } else {
        R.block(1, Ip{0x425E});  // the JMP 42A3
        R.block(14 + 4, Ip{0x42A3});
    }
    // Each argument is loaded into AX after the stores of the one before.
    auto store = [&](uint16_t field, uint16_t v) {
        R.set_word_at(ctx.seg, uint16_t(ctx.off + field), v);
        if (same) set_cell<P>(R, field, v);
    };
    const uint16_t x0 = R.arg(2);
    store(draw_ctx::line_clip_x_min, x0);
    store(draw_ctx::clip_x_min, uint16_t(x0 >> 2));
    const uint16_t x1 = R.arg(3);
    store(draw_ctx::line_clip_x_max, x1);
    store(draw_ctx::clip_x_max, uint16_t(x1 >> 2));
    store(draw_ctx::clip_y_min, R.arg(4));
    const uint16_t y1 = R.arg(5);
    store(draw_ctx::clip_y_max, y1);
    cpu_regs.AX = y1;
    R.pop_regs(Reg::SI, Reg::DS);
    R.leave_ret_far();
}

template <class P>
void surf_create_buffer_cga() {  // 2ADC:6030 (width, height) -> DX:AX = the context
    using namespace cga_surface_detail;
    Here<P> R{P::Rid::surf_create_buffer_cga};
    R.enter(8);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(22);
    const uint16_t width = R.arg(0), height = R.arg(1);
    const uint16_t bytes = uint16_t(width >> 2);
    R.set_local(WIDTH, bytes);
    const uint16_t paragraphs = uint16_t((uint16_t(uint16_t(bytes * height) + HEADER) >> 4) + 1);
    R.set_local(PARAGRAPHS, paragraphs);
    R.call_far(P::Rid::mem_alloc, P::ds::surf_buffer_name, paragraphs);
    const uint16_t seg = cpu_regs.DX;
    R.set_local(SEGMENT, seg);

    // No register but SI and DI outlives the call: the row bytes, the
    // height and the width are loaded again from the frame where each is stored.
    R.block(21);
    R.set_word_at(seg, 0, R.local(WIDTH));
    R.set_word_at(seg, 2, R.arg(1));
    R.set_word_at(seg, 8, 0);
    R.set_word_at(seg, 10, 0);
    R.set_word_at(seg, 4, 0);
    R.set_word_at(seg, 6, 0);
    const uint16_t need = uint16_t((R.arg(1) + 15) * 2);
    const uint16_t at = R.word_at(R.cs, P::cs::surf_pool_top);
    R.set_local(POOL_AT, at);
    const uint16_t top = uint16_t(at + need);
    if (top >= P::cs::surf_pool_end) {
        R.block(5);
        cpu_regs.DS = cpu_regs.SS;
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
        const uint16_t r = R.local(WIDTH);
        field(draw_ctx::clip_x_max, r);
        field(draw_ctx::row_stride, r);
        field(draw_ctx::clip_y_min, 0);
        field(draw_ctx::clip_y_max, R.arg(1));
        const uint16_t w = R.arg(0);
        field(draw_ctx::width, w);
        field(draw_ctx::line_clip_x_max, w);
        // The row table after the context, counted down in CX, the row
        // bytes added from the frame each row. A height of 0 would run the
        // count through 65536 rows past the pool: no rows.
        cpu_regs.DI = uint16_t(at + draw_ctx::BYTES);
        cpu_regs.AX = HEADER;
        cpu_regs.CX = R.arg(1);
        while (cpu_regs.CX != 0) {
            R.block(4);
            R.set_word_at(R.cs, cpu_regs.DI, cpu_regs.AX);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
            cpu_regs.AX = uint16_t(cpu_regs.AX + R.local(WIDTH));
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX != 0) R.poll();
        }
    }
    R.block(8);
    cpu_regs.DX = R.cs;
    cpu_regs.AX = R.local(POOL_AT);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

template <class P>
void gfx_set_text_colors_cga() {  // 2ADC:5B74 (foreground, background): each to a colour index 0 to 3
    Here<P> R{P::Rid::gfx_set_text_colors_cga};
    R.enter(0);
    R.push(cpu_regs.DS);
    // PUSH BP; MOV BP,SP; PUSH DS; MOV DS from the state's segment word;
    // each colour's MOV AX, AND AX,3 and store; POP DS; POP BP; RETF.
    R.block(13);
    cpu_regs.DS = R.ds_word(P::ds::text_state_seg);
    cpu_regs.AX = uint16_t(R.arg(1) & 3);
    R.set_ds_word(2, cpu_regs.AX);
    cpu_regs.AX = uint16_t(R.arg(0) & 3);
    R.set_ds_word(0, cpu_regs.AX);
    cpu_regs.DS = R.pop();
    R.leave_ret_far();
}
