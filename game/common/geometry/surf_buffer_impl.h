// Off-screen surfaces, the 3D view and frame presentation (see
// surf_buffer.h). Included only by the file of each program that
// instantiates it.
//
// A surface is a DrawContext whose first two words point at its
// BitmapHeader (+0 width, +2 height, +8 x, +10 y). paged_video switches the
// copies to the video module's paged entries and leaves the back buffer to
// the small module that keeps the paged one.
#pragma once

#include "game/common/geometry/geo_fixmul.h"
#include "game/common/geometry/surf_buffer.h"
#include "game/common/geometry/surf_edges.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace surf_buffer_detail {

constexpr uint16_t X0 = 0, Y0 = 2, X1 = 4, Y1 = 6;
constexpr uint16_t BM_WIDTH = 0, BM_HEIGHT = 2, BM_X = 8, BM_Y = 10;
constexpr uint16_t RESTORE_COLOUR = 3;

template <class P>
uint16_t rect_word(Here<P>& R, uint16_t rect, uint16_t f) { return R.ds_word(uint16_t(rect + f)); }

template <class P>
bool paged(Here<P>& R) { return R.ds_word(P::ds::alt_buffer_mode) != 0; }

// The bitmap's far pointer in the first two words of the DrawContext at
// c, read as it is pushed: the segment word (+2), then the offset word.
template <class P>
Far surface_bitmap(Here<P>& R, Far c) {
    const uint16_t seg = R.word_at(c.seg, uint16_t(c.off + 2));
    return Far{R.word_at(c.seg, c.off), seg};
}

// gfx_draw_bitmap of the surface whose DrawContext the far pointer at DS:ctx
// names; nothing while that pointer is 0:0 (no context is read at 0:0).
template <class P>
void draw_surface(Here<P>& R, uint16_t ctx) {
    const Far c = R.ds_far(ctx);
    R.block(6);
    if (is_null(c)) return;
    R.call_far(P::Rid::gfx_draw_bitmap, surface_bitmap(R, c));
    R.block(1);  // ADD SP,4
}

// The two paged-mode entries with (x0, y0, width, height, 0) on the stack,
// the second also with the flag "the first returned 0"; the six words are
// removed together. Before the first CALL: 0 pushed (XOR, PUSH), the height
// and the width each a MOV, a SUB and a PUSH, y0 and x0 pushed, and `loads`
// more (the Rect's pointer into a register).
template <class P>
void paged_copy(Here<P>& R, uint16_t x0, uint16_t y0, uint16_t w, uint16_t h, uint32_t loads) {
    R.block(11 + loads);
    R.push(0);
    R.push(h);
    R.push(w);
    R.push(y0);
    R.push(x0);
    R.call_far(P::Rid::gfx_page_query);
    R.block(5);
    R.push(uint16_t(cpu_regs.AX == 0 ? 1 : 0));
    R.call_far(P::Rid::gfx_page_copy_rect);
    R.block(1);
    cpu_regs.SP = uint16_t(cpu_regs.SP + 12);
}

// surf_create_buffer (width, height), with the plane mask as a third word
// where the program's buffer routine is given one.
template <class P>
void create_buffer(Here<P>& R, uint16_t width, uint16_t height) {
    if constexpr (requires { P::surf_buffer_plane_mask; })
        R.call_far(P::Rid::surf_create_buffer, width, height, uint16_t(P::surf_buffer_plane_mask));
    else
        R.call_far(P::Rid::surf_create_buffer, width, height);
}

// The back buffer, the view surface and the career screens' surfaces push
// the third word, 15, in every program (read as the plane mask where the
// buffer routine takes one).
constexpr uint16_t ALL_PLANES = 0x0F;
template <class P>
void create_screen_buffer(Here<P>& R, uint16_t width, uint16_t height, Ip ret) {
    R.call_far(ret, P::Rid::surf_create_buffer, width, height, ALL_PLANES);
}
template <class P>
void create_screen_buffer(Here<P>& R, uint16_t width, uint16_t height) {
    create_screen_buffer(R, width, height, Ip{R.entry});
}

template <class P>
uint16_t per_buffer(Here<P>& R, uint16_t words) {
    return uint16_t(words + 2 * R.ds_word(P::ds::buffer_parity));
}

}  // namespace surf_buffer_detail

// Copies the Rect at r of the back buffer onto the current surface.
template <class P>
void surf_copy_back_buffer_rect() {
    using namespace surf_buffer_detail;
    Here<P> R{P::Rid::surf_copy_back_buffer_rect};
    R.enter(0);
    const uint16_t r = R.arg(0);
    R.block(4);  // PUSH BP, MOV BP,SP; the mode's CMP and jump
    const bool in_pages = paged(R);
    if (in_pages) {
        // The words read as the pushes take them: y1 - y0, x1 - x0, y0, x0.
        const uint16_t y1 = rect_word(R, r, Y1);
        const uint16_t h = uint16_t(y1 - rect_word(R, r, Y0));
        const uint16_t x1 = rect_word(R, r, X1);
        const uint16_t w = uint16_t(x1 - rect_word(R, r, X0));
        const uint16_t y0 = rect_word(R, r, Y0);
        paged_copy(R, rect_word(R, r, X0), y0, w, h, 1);
    } else {
        R.block(3);  // the Rect pushed, PUSH CS, the near CALL
        R.call_far(P::Rid::surf_clip_to_rect, r);
        R.block(1);  // ADD SP,2
        draw_surface(R, P::ds::current_offscreen_buffer);
    }
    // POP BP; RETF, after the JMP over the paged copy that ends the copy
    // from the back buffer.
    R.block(in_pages ? 2 : 3);
    R.leave_ret_far();
}

// The same for a rectangle given as x0, x1, y0, y1; the clip window is set in both modes.
template <class P>
void surf_copy_back_buffer_area() {
    using namespace surf_buffer_detail;
    Here<P> R{P::Rid::surf_copy_back_buffer_area};
    constexpr int X0_AT = 0, X1_AT = 1, Y0_AT = 2, Y1_AT = 3;
    R.enter(0);
    R.block(7);  // PUSH BP, MOV BP,SP; the four words pushed from the frame, the last first; the CALL
    const uint16_t y1 = R.arg(Y1_AT);
    const uint16_t y0 = R.arg(Y0_AT);
    const uint16_t x1 = R.arg(X1_AT);
    const uint16_t x0 = R.arg(X0_AT);
    R.call_far(P::Rid::gfx_set_clip_window, x0, x1, y0, y1);
    R.block(3);  // ADD SP,8; the mode's CMP and jump
    const bool in_pages = paged(R);
    if (in_pages) {
        // The words read from the frame again as the pushes take them:
        // y1 - y0, x1 - x0, y0, x0.
        const uint16_t bottom = R.arg(Y1_AT);
        const uint16_t h = uint16_t(bottom - R.arg(Y0_AT));
        const uint16_t right = R.arg(X1_AT);
        const uint16_t w = uint16_t(right - R.arg(X0_AT));
        const uint16_t top = R.arg(Y0_AT);
        paged_copy(R, R.arg(X0_AT), top, w, h, 0);
    } else {
        draw_surface(R, P::ds::current_offscreen_buffer);
    }
    R.block(in_pages ? 2 : 3);  // POP BP; RETF (the copy from the buffer JMPs over the paged one)
    R.leave_ret_far();
}

// Fills (x0, y0)-(x1, y1) inclusive, unclipped; width and height are capped
// at the view's right and bottom edge values themselves, and the fill is cut
// to the edges of an off-screen buffer it goes into.
template <class P>
void surf_fill_view_rect() {
    Here<P> R{P::Rid::surf_fill_view_rect};
    R.enter(0);
    // PUSH BP; MOV BP,SP; the width (load, SUB, INC) and its signed test
    // against the right edge (CMP, Jcc); the same for the height; the five
    // pushes and the CALL FAR. A cap taken is one more MOV. The width and
    // the height stay in registers; the colour and the corner are pushed
    // from the frame.
    R.block(18);
    int16_t w = 0, h = 0;
    {
        const uint16_t x1 = R.arg(2);
        w = int16_t(x1 - R.arg(0) + 1);
    }
    if (w > int16_t(R.ds_word(P::ds::view_right))) R.block(1), w = int16_t(R.ds_word(P::ds::view_right));
    {
        const uint16_t y1 = R.arg(3);
        h = int16_t(y1 - R.arg(1) + 1);
    }
    if (h > int16_t(R.ds_word(P::ds::view_bottom))) R.block(1), h = int16_t(R.ds_word(P::ds::view_bottom));
    const uint16_t colour = R.arg(4);
    int16_t y0 = int16_t(R.arg(1));
    int16_t x0 = int16_t(R.arg(0));
    if (const surf_edges::Extent e = surf_edges::current_extent(R); e.buffer) {
        if (x0 < 0) w = int16_t(w + x0), x0 = 0;
        if (y0 < 0) h = int16_t(h + y0), y0 = 0;
        if (w > e.width - x0) w = int16_t(e.width - x0);
        if (h > e.height - y0) h = int16_t(e.height - y0);
    }
    R.call_far(P::Rid::gfx_fill_rect, uint16_t(x0), uint16_t(y0), w, h, colour);
    R.block(3);  // ADD SP,10; POP BP; RETF
    R.leave_ret_far();
}

// Clip window of the current surface := the Rect at r. Its 28 bytes are
// eleven instructions and a pad byte: PUSH BP; MOV BP,SP; MOV BX,[BP+6];
// the four words pushed; the CALL FAR into the renderer; ADD SP,8 (whose
// flags are left); POP BP; RETF. (A saved SI with the CALL FAR would take
// 29 bytes.)
template <class P>
void surf_clip_to_rect() {
    using namespace surf_buffer_detail;
    Here<P> R{P::Rid::surf_clip_to_rect};
    R.enter(0);
    const uint16_t r = R.arg(0);
    cpu_regs.BX = r;
    R.block(8);
    R.call_far(P::Rid::gfx_set_clip_window, rect_word(R, r, X0), rect_word(R, r, X1), rect_word(R, r, Y0),
               rect_word(R, r, Y1));
    R.block(3);
    kit_add16(uint16_t(cpu_regs.SP - 8), 8);
    R.leave_ret_far();
}

// Clips to the Rect, cut to an off-screen buffer's edges, and fills it with
// the colour.
// Its 26 bytes are eleven instructions: PUSH BP; MOV BP,SP; the Rect's
// push, PUSH CS and the near call (returning 10 bytes in); ADD SP,2; the
// colour's push and the far call (returning 21 bytes in); ADD SP,2; POP BP;
// RETF.
template <class P>
void surf_fill_rect_area() {
    Here<P> R{P::Rid::surf_fill_rect_area};
    R.enter(0);
    const Ip clipped{uint16_t(R.entry + 0x0A)}, filled{uint16_t(R.entry + 0x15)};
    R.block(5);
    R.call_far(clipped, P::Rid::surf_clip_to_rect, R.arg(0));
    surf_edges::clip_window_to_surface(R);
    R.block(3, clipped);
    R.call_far(filled, P::Rid::gfx_clear_clip_window, R.arg(1));
    R.block(3, filled);
    R.leave_ret_far();
}

// Creates the 320 x 200 back buffer unless it exists or the paged mode is on.
// Its 44 bytes up to 29B5:023A, with no frame: CMP word [paged],0 and JNZ to
// the RETF; MOV AX,[buffer]; OR AX,[buffer+2] and JNZ to the RETF; three MOV
// AX,imm and PUSH AX; the CALL FAR (returning 21h bytes in); ADD SP,6; the
// two stores; the RETF, 2Bh in.
template <class P>
void surf_create_back_buffer() {
    using namespace surf_buffer_detail;
    Here<P> R{P::Rid::surf_create_back_buffer};
    R.block(2);
    if (!paged(R)) {
        R.block(3);
        cpu_regs.AX = R.ds_word(P::ds::current_offscreen_buffer);  // the offset word, then OR the segment's
        cpu_regs.AX = uint16_t(cpu_regs.AX | R.ds_word(uint16_t(P::ds::current_offscreen_buffer + 2)));
        if (cpu_regs.AX == 0) {
            R.block(7);
            const Ip created{uint16_t(R.entry + 0x21)};
            create_screen_buffer(R, uint16_t(320), uint16_t(200), created);
            R.block(3, created);  // ADD SP,6 and the two stores
            R.set_ds_far(P::ds::current_offscreen_buffer, Far{cpu_regs.AX, cpu_regs.DX});
        }
    }
    R.block(1, Ip{uint16_t(R.entry + 0x2B)});  // RETF
    R.ret_far();
}

// Makes the back buffer (created first if need be) the current surface.
// Its 44 bytes: CMP word [paged],0 and JZ; the CALL FAR of the module's
// select (returning 0Ch bytes in) and a JMP to the RETF; MOV AX,[buffer],
// OR AX,[buffer+2] and JNZ past the create; PUSH CS and the near CALL of
// the create, which returns to the pushes 1Bh in where the JNZ lands; the
// pointer's two words pushed and the CALL FAR (returning 28h in); ADD SP,4;
// RETF.
template <class P>
void surf_select_back_buffer() {
    using namespace surf_buffer_detail;
    Here<P> R{P::Rid::surf_select_back_buffer};
    const Ip shown{uint16_t(R.entry + 0x0C)}, created{uint16_t(R.entry + 0x1B)}, selected{uint16_t(R.entry + 0x28)};
    R.block(2);
    if (paged(R)) {
        R.block(1);
        R.call_far(shown, P::Rid::mod_select_backbuffer);
        return R.block(2, shown), R.ret_far();
    }
    R.block(3);
    if (R.ds_dword(P::ds::current_offscreen_buffer) == 0) {
        R.block(2);  // PUSH CS and the near CALL
        R.call_far(created, P::Rid::surf_create_back_buffer);
    }
    R.block(3, created);
    R.call_far(selected, P::Rid::surf_select_context, pushed_ds_far(R, P::ds::current_offscreen_buffer));
    R.block(2, selected);  // ADD SP,4; RETF
    R.ret_far();
}

// Shows the frame: the whole paged buffer in the flip mode (the parity then
// flips), else present_rect of the back buffer copied to the screen. Its 42
// bytes, with no frame: the CALL FAR of the screen's select; CMP word
// [flip],0 and JZ; the CALL FAR of the module's show, the flip as CMP word
// [parity],1, SBB AX,AX, NEG AX and the store, RETF; the rectangle's MOV
// and PUSH, PUSH CS and the near CALL, ADD SP,2, RETF. The calls return 5,
// 11h and 26h bytes in.
template <class P>
void surf_present_frame() {
    Here<P> R{P::Rid::surf_present_frame};
    const Ip screen{uint16_t(R.entry + 0x05)}, shown{uint16_t(R.entry + 0x11)}, copied{uint16_t(R.entry + 0x26)};
    R.block(1);
    R.call_far(screen, P::Rid::surf_select_screen);
    R.block(2, screen);
    if (R.ds_word(P::ds::flip_present) != 0) {
        R.block(1);
        R.call_far(shown, P::Rid::mod_show_backbuffer);
        R.block(4, shown);
        cpu_regs.AX = R.ds_word(P::ds::buffer_parity) == 0 ? 1 : 0;
        R.set_ds_word(P::ds::buffer_parity, cpu_regs.AX);
        return R.block(1), R.ret_far();
    }
    R.block(4);  // the rectangle (MOV, PUSH), PUSH CS; CALL
    R.call_far(copied, P::Rid::surf_copy_back_buffer_rect, P::ds::present_rect);
    R.block(2, copied);  // ADD SP,2; RETF
    R.ret_far();
}

// Frees the view surface (if any), then the back buffer, whose pointer is
// then cleared segment word first.
template <class P>
void surf_free_back_buffer() {
    using namespace surf_buffer_detail;
    Here<P> R{P::Rid::surf_free_back_buffer};
    // The mode's CMP and JNZ, then the pointer's MOV AX, OR AX and JZ; the
    // way out of either is the RETF at the routine's end, 33h bytes in. The
    // view's free returns 1Bh in, to the pushes its JZ skips to; the
    // release 28h in.
    const Ip retf{uint16_t(R.entry + 0x33)}, view_freed{uint16_t(R.entry + 0x1B)}, released{uint16_t(R.entry + 0x28)};
    R.block(2);
    if (paged(R)) {
        R.block(1, retf);
        return R.ret_far();
    }
    R.block(3);
    cpu_regs.AX = R.ds_word(P::ds::current_offscreen_buffer);  // the offset word, then OR the segment's
    cpu_regs.AX = uint16_t(cpu_regs.AX | R.ds_word(uint16_t(P::ds::current_offscreen_buffer + 2)));
    if (cpu_regs.AX == 0) {
        R.block(1, retf);
        return R.ret_far();
    }
    R.block(2);  // CMP with the view flag, JZ
    if (R.ds_word(P::ds::view_surface_present) != 0) {
        R.block(2);  // PUSH CS and the near CALL
        R.call_far(view_freed, P::Rid::surf_free_view_buffer);
    }
    R.block(3, view_freed);
    R.call_far(released, P::Rid::surf_release_buffer, pushed_ds_far(R, P::ds::current_offscreen_buffer));
    // ADD SP,4; XOR AX,AX and the two stores of AX; RETF. The 52 bytes to
    // 02C4 hold the two far-pointer pushes and CALL FAR with stores of AX
    // only: two stores of an immediate 0 would take 56.
    R.block(5, released);
    cpu_regs.AX = 0;
    R.set_ds_word(uint16_t(P::ds::current_offscreen_buffer + 2), 0);
    R.set_ds_word(P::ds::current_offscreen_buffer, 0);
    R.ret_far();
}

// In the paged mode, flip_present := flag. AX = the flag when stored, else
// 0, with the flags of OR AX,AX on the mode word. Nine instructions in its
// 18 bytes: PUSH BP; MOV BP,SP; MOV AX with the mode; OR AX,AX; JZ to the
// exit; MOV AX,[BP+6]; the store; POP BP; RETF.
template <class P>
void surf_set_flip_present() {
    Here<P> R{P::Rid::surf_set_flip_present};
    R.enter(0);
    R.block(5);
    const uint16_t mode = R.ds_word(P::ds::alt_buffer_mode);
    cpu_regs.AX = uint16_t(kit_or16(mode, mode));
    if (cpu_regs.AX != 0) {
        R.block(2, Ip{uint16_t(R.entry + 0x0A)});
        cpu_regs.AX = R.arg(0);
        R.set_ds_word(P::ds::flip_present, cpu_regs.AX);
    }
    R.block(2, Ip{uint16_t(R.entry + 0x10)});
    R.leave_ret_far();
}

// Clips to the Rect, cut to an off-screen buffer's edges, and puts the saved
// view background back in it, or fills it with the colour while there is no
// view surface.
template <class P>
void surf_restore_rect() {
    using namespace surf_buffer_detail;
    Here<P> R{P::Rid::surf_restore_rect};
    R.enter(0);
    // Its 56 bytes end with the fill: the colour's PUSH, the CALL FAR, ADD
    // SP,2, POP BP and RETF, so the fill returns 33h bytes in; the clip's
    // near call returns 0Ah in, after PUSH BP, MOV BP,SP, the Rect's PUSH
    // and PUSH CS.
    const Ip clipped{uint16_t(R.entry + 0x0A)}, filled{uint16_t(R.entry + 0x33)};
    R.block(5);  // PUSH BP, MOV BP,SP; the Rect pushed, PUSH CS and the near CALL
    R.call_far(clipped, P::Rid::surf_clip_to_rect, R.arg(0));
    surf_edges::clip_window_to_surface(R);
    R.block(3, clipped);  // ADD SP,2; the flag's CMP and jump
    const bool view = R.ds_word(P::ds::view_surface_present) != 0;
    if (view) {
        draw_surface(R, P::ds::view_buffer);
    } else {
        R.block(2);  // the colour pushed; the CALL FAR
        R.call_far(filled, P::Rid::gfx_clear_clip_window, R.arg(1));
        R.block(1, filled);  // ADD SP,2
    }
    R.block(view ? 3 : 2);  // POP BP; RETF, the drawing's JMP over the fill first
    R.leave_ret_far();
}

// Restores the area a bitmap covers at its header position, colour 3 when
// there is no view surface. The right edge is shifted by align_shift's low
// byte, the left edge not.
template <class P>
void surf_restore_bitmap_area() {
    using namespace surf_buffer_detail;
    Here<P> R{P::Rid::surf_restore_bitmap_area};
    R.enter(8);
    const Far b = R.arg_far(0);
    // PUSH BP, MOV BP,SP, SUB SP,8; LES BX with the bitmap; x and y each a
    // MOV AX and a store; the right edge's sum (MOV, ADD), MOV CL, SHL and
    // store, the bottom's sum and store, one of the two read again (the
    // 66 bytes to 29B5:0350 hold that form); 3 (MOV, PUSH) and the Rect
    // (LEA, PUSH) pushed; PUSH CS and the near CALL. With 21 the bottom's
    // sum is an ADD to the y still in AX: the right edge loads x from the
    // header again into another register, then the width, then the shift.
    R.block(21);
    const uint16_t x = R.word_at(b.seg, uint16_t(b.off + BM_X));
    R.set_local(-8 + X0, x);
    const uint16_t y = R.word_at(b.seg, uint16_t(b.off + BM_Y));
    R.set_local(-8 + Y0, y);
    const uint16_t x_again = R.word_at(b.seg, uint16_t(b.off + BM_X));
    const uint16_t right = uint16_t(x_again + R.word_at(b.seg, uint16_t(b.off + BM_WIDTH)));
    const uint8_t shift = R.ds_byte(P::ds::align_shift);  // MOV CL,[align_shift]: the byte alone
    R.set_local(-8 + X1, uint16_t(kit_shl16(right, shift)));
    R.set_local(-8 + Y1, uint16_t(y + R.word_at(b.seg, uint16_t(b.off + BM_HEIGHT))));
    R.call_far(P::Rid::surf_restore_rect, R.local_addr(-8), RESTORE_COLOUR);
    R.block(4);  // ADD SP,4; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// AX := 1, then both full_redraw words (1, then 0) and frame_dirty := AX;
// AX keeps the 1 on return.
template <class P>
void surf_set_redraw_flags() {
    Here<P> R{P::Rid::surf_set_redraw_flags};
    R.block(5);
    cpu_regs.AX = 1;
    R.set_ds_word(uint16_t(P::ds::full_redraw + 2), 1);
    R.set_ds_word(P::ds::full_redraw, 1);
    R.set_ds_word(P::ds::frame_dirty, 1);
    R.ret_far();
}

// Both full_redraw and both objects_redraw words := 0; frame_dirty stays.
// Its 16 bytes hold the four word stores only through AX, cleared first:
// six instructions with the far return, AX = 0 left.
template <class P>
void surf_clear_redraw_flags() {
    Here<P> R{P::Rid::surf_clear_redraw_flags};
    R.block(6);
    cpu_regs.AX = 0;
    R.set_ds_word(uint16_t(P::ds::full_redraw + 2), 0);
    R.set_ds_word(P::ds::full_redraw, 0);
    R.set_ds_word(uint16_t(P::ds::objects_redraw + 2), 0);
    R.set_ds_word(P::ds::objects_redraw, 0);
    R.ret_far();
}

// view_rect := the view's edges, written x0, x1, y0, y1. Its 26 bytes hold
// the four copies only through AX: nine instructions with the far return,
// AX = the bottom edge left.
template <class P>
void surf_update_view_rect() {
    Here<P> R{P::Rid::surf_update_view_rect};
    R.block(9);
    R.set_ds_word(P::ds::view_rect, R.ds_word(P::ds::view_x));
    R.set_ds_word(uint16_t(P::ds::view_rect + 4), R.ds_word(P::ds::view_right));
    R.set_ds_word(uint16_t(P::ds::view_rect + 2), R.ds_word(P::ds::view_y));
    cpu_regs.AX = R.ds_word(P::ds::view_bottom);
    R.set_ds_word(uint16_t(P::ds::view_rect + 6), cpu_regs.AX);
    R.ret_far();
}

// Moves the 3D view (and the projection origin); the view surface's header
// position stays where it was.
template <class P>
void surf_set_view_position() {
    Here<P> R{P::Rid::surf_set_view_position};
    R.enter(0);
    // PUSH BP, MOV BP,SP; x and y each a MOV AX from the argument and a
    // store; each edge MOV AX from the argument again, ADD of the DGROUP
    // word (4 bytes), store; PUSH CS and the near CALL (67 of the 68 bytes
    // to 29B5:0D82).
    R.block(14);
    R.set_ds_word(P::ds::view_x, R.arg(0));
    R.set_ds_word(P::ds::view_y, R.arg(1));
    const uint16_t x = R.arg(0);
    R.set_ds_word(P::ds::view_right, uint16_t(x + R.ds_word(P::ds::view_width)));
    const uint16_t y = R.arg(1);
    R.set_ds_word(P::ds::view_bottom, uint16_t(y + R.ds_word(P::ds::view_height)));
    R.call_far(P::Rid::surf_update_view_rect);
    R.block(3);
    const uint16_t view_y = R.ds_word(P::ds::view_y);  // pushed first
    const uint16_t view_x = R.ds_word(P::ds::view_x);
    R.call_far(P::Rid::geo_set_projection_origin, view_x, view_y);
    R.block(4);  // ADD SP,4; the store; PUSH CS and the near call
    R.set_ds_word(P::ds::view_geometry_changed, 1);
    R.call_far(P::Rid::surf_set_redraw_flags);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// Resizes the 3D view; view_aspect := 1.25 x height / width in Q14.
template <class P>
void surf_set_view_size() {
    Here<P> R{P::Rid::surf_set_view_size};
    R.enter(0);
    // PUSH BP, MOV BP,SP; width and height each a MOV AX from the argument
    // and a store; each edge MOV AX from the DGROUP word, ADD of the
    // argument again, store; the two words pushed; the CALL FAR.
    R.block(15);
    R.set_ds_word(P::ds::view_width, R.arg(0));
    R.set_ds_word(P::ds::view_height, R.arg(1));
    const uint16_t left = R.ds_word(P::ds::view_x);
    R.set_ds_word(P::ds::view_right, uint16_t(left + R.arg(0)));
    const uint16_t top = R.ds_word(P::ds::view_y);
    R.set_ds_word(P::ds::view_bottom, uint16_t(top + R.arg(1)));
    const uint16_t width = R.ds_word(P::ds::view_width);  // pushed first
    const uint16_t height = R.ds_word(P::ds::view_height);
    R.call_far(P::Rid::m3d_div_q14, height, width);
    R.block(5);  // ADD SP,4; PUSH AX; MOV AX,5000h; PUSH AX; CALL FAR
    fixmul(R, uint16_t(0x5000), cpu_regs.AX);
    R.block(4);  // ADD SP,4; the store; PUSH CS and the near call
    R.set_ds_word(P::ds::view_aspect, cpu_regs.AX);
    R.call_far(P::Rid::surf_update_view_rect);
    R.block(3);  // PUSH CS with the call
    R.set_ds_word(P::ds::view_geometry_changed, 1);
    R.call_far(P::Rid::surf_set_redraw_flags);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// Six instructions in its 12 bytes: MOV AX with view_rect's address;
// PUSH AX; PUSH CS and the near call, returning 8 bytes in; ADD SP,2; RETF.
template <class P>
void surf_clip_to_view() {
    Here<P> R{P::Rid::surf_clip_to_view};
    const Ip clipped{uint16_t(R.entry + 0x08)};
    R.block(4);
    cpu_regs.AX = P::ds::view_rect;
    R.call_far(clipped, P::Rid::surf_clip_to_rect, cpu_regs.AX);
    R.block(2, clipped);
    R.ret_far();
}

// Creates the view surface at the view's size, its header at the view's position.
template <class P>
void surf_create_view_buffer() {
    Here<P> R{P::Rid::surf_create_view_buffer};
    R.block(2);  // CMP word [present],0; JNE to the MOV AX,1 at the foot
    if (R.ds_word(P::ds::view_surface_present) != 0) {
        R.block(2);  // MOV AX,1; RETF
        cpu_regs.AX = 1;  // 1 on both ways
        return R.ret_far();
    }
    R.block(5);  // MOV AX,15; PUSH AX; the height and the width pushed; CALL FAR
    const uint16_t height = R.ds_word(P::ds::view_height);  // pushed before the width
    const uint16_t width = R.ds_word(P::ds::view_width);
    surf_buffer_detail::create_screen_buffer(R, width, height);
    // ADD SP,6; the pointer's two stores; x and y each through LES BX with
    // the pointer, LES BX with the header's pointer through it, a MOV AX
    // and the store (the 80 bytes to 29B5:0ECC hold the header reached
    // twice); the flag's store; PUSH CS and the near CALL.
    R.block(14);
    R.set_ds_far(P::ds::view_buffer, Far{cpu_regs.AX, cpu_regs.DX});
    auto place = [&R](uint16_t field, uint16_t value) {
        const Far c = R.ds_far(P::ds::view_buffer);
        const Far header = R.far_at(c.seg, c.off);
        cpu_regs.AX = R.ds_word(value);
        R.set_word_at(header.seg, uint16_t(header.off + field), cpu_regs.AX);
    };
    place(surf_buffer_detail::BM_X, P::ds::view_x);
    place(surf_buffer_detail::BM_Y, P::ds::view_y);
    R.set_ds_word(P::ds::view_surface_present, 1);
    R.call_far(P::Rid::surf_set_redraw_flags);
    R.block(2);  // MOV AX,1; RETF
    cpu_regs.AX = 1;
    R.ret_far();
}

// Frees the view surface if there is one. Its 40 bytes, up to the empty
// routine after it, are eleven instructions: CMP word [present],0 and the
// JZ to the far return; the pointer's two words pushed and the far call
// (returning 20 bytes in, at 0EE0); ADD SP,4; the two stores of 0; PUSH CS
// and the near call, which returns to the RETF at 0EF3 that the JZ reaches.
template <class P>
void surf_free_view_buffer() {
    Here<P> R{P::Rid::surf_free_view_buffer};
    R.block(2);
    if (R.ds_word(P::ds::view_surface_present) == 0) return R.block(1, Ip{0x0EF3}), R.ret_far();
    R.block(3);
    R.call_far(Ip{0x0EE0}, P::Rid::surf_release_buffer, pushed_ds_far(R, P::ds::view_buffer));
    R.block(5, Ip{0x0EE0});
    R.set_ds_word(P::ds::view_surface_present, 0);
    R.set_ds_word(P::ds::draw3d_overlay_picture, 0);
    R.call_far(Ip{0x0EF3}, P::Rid::surf_set_redraw_flags);
    R.block(1, Ip{0x0EF3});
    R.ret_far();
}
