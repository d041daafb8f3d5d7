// The mouse (see ui_mouse.h). Included only by the module file that
// instantiates it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/common/menus/ui_mouse.h"
#include "game/common/menus/ui_points.h"

namespace ui_mouse_detail {

constexpr uint16_t REG_AX = 0, REG_BX = 2, REG_CX = 4, REG_DX = 6;
constexpr uint8_t INT_SYSTEM = 0x15, INT_MOUSE = 0x33;
constexpr uint16_t POINTING_RESET = 0xC201;
constexpr uint16_t FN_RESET = 0, FN_READ = 3, FN_SET_POSITION = 4, FN_X_RANGE = 7, FN_Y_RANGE = 8, FN_RATIO = 0x0F;
constexpr uint16_t RATIO = 16;
constexpr uint16_t SAVE_UNDER_ARG = 15;  // the buffer routine's third word, unread here

// Driver x from screen x and back: shifted by the low five bits of the
// shift word's low byte, loaded alone by MOV CL,[shift] (a count of 16 to
// 31 gives 0).
template <class P>
uint8_t shift(const auto& R) {
    return uint8_t(R.ds_byte(P::ds::mouse_x_shift) & 0x1F);
}
inline uint16_t shl(uint16_t v, uint8_t n) { return n >= 16 ? 0 : uint16_t(v << n); }
inline uint16_t shr(uint16_t v, uint8_t n) { return n >= 16 ? 0 : uint16_t(v >> n); }

// One driver call through int86 with the module's register record for
// both directions: the function number is stored first, then CX and DX
// where the call takes them. The call's own instructions are charged
// here: the record's address pushed twice and the interrupt number
// (MOV AX,rec; PUSH AX; PUSH AX; MOV AX,n; PUSH AX), the CALL, and the
// ADD SP,6 after it. The stores are one instruction each (the function
// number an immediate, CX and DX a MOV AX,[BP+n] and its store).
template <class P>
void int86(Here<P>& R, uint8_t n) {
    R.block(6);
    R.call_far(P::Rid::rtl_int86, uint16_t(n), P::ds::mouse_regs, P::ds::mouse_regs);
    R.block(1);
}
template <class P>
void driver(Here<P>& R, uint8_t n, uint16_t ax) {
    R.block(1);
    R.set_ds_word(uint16_t(P::ds::mouse_regs + REG_AX), ax);
    int86(R, n);
}
template <class P>
void driver_cx_dx(Here<P>& R, uint16_t ax, uint16_t cx, uint16_t dx) {
    R.block(5);
    R.set_ds_word(uint16_t(P::ds::mouse_regs + REG_AX), ax);
    R.set_ds_word(uint16_t(P::ds::mouse_regs + REG_CX), cx);
    R.set_ds_word(uint16_t(P::ds::mouse_regs + REG_DX), dx);
    int86(R, INT_MOUSE);
}
template <class P>
uint16_t out(const auto& R, uint16_t reg) {
    return R.ds_word(uint16_t(P::ds::mouse_regs + reg));
}

// The pointer is drawn and hidden only while the mouse drives it and a
// save-under exists: the mode's CMP and JNZ, then the present word's only
// when the mode is 1 (a mode other than 1 jumps straight to the way out).
template <class P>
bool pointer_live(Here<P>& R) {
    R.block(2);
    if (R.ds_word(P::ds::mouse_mode) != 1) return false;
    R.block(2);
    return R.ds_word(P::ds::mouse_present) == 1;
}

// The save-under surface's bitmap: the first two words of its DrawContext,
// through LES BX and pushed from ES:[BX+2] and ES:[BX].
template <class P>
Far save_under(const auto& R) {
    const Far ctx = R.ds_far(P::ds::mouse_save_under);
    return pushed_far_at(R, ctx.seg, ctx.off);
}

}  // namespace ui_mouse_detail

template <class P>
void mouse_init() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::mouse_init};
    // Its 80 bytes hold no frame: 200 and 320 pushed (MOV AX and PUSH
    // each), PUSH CS and the CALL (12 bytes); ADD SP,4 and the status's
    // test (7); 15 pushed, LES BX of the image, its height pushed, its
    // width loaded, IMUL and ADD by the scale word, pushed, the CALL FAR
    // (33); the stores and the JMP (21); the other arm's store (6); RETF.
    // A frame would run 4 bytes past the next entry.
    R.block(6);
    R.call_far(P::Rid::mouse_reset, uint16_t(320), uint16_t(200));
    R.block(3);  // ADD SP,4 and the status's test
    if (cpu_regs.AX != 0) {
        R.block(9);
        const Far image = R.ds_far(P::ds::mouse_image);  // LES BX
        cpu_regs.ES = image.seg, cpu_regs.BX = image.off;
        const uint16_t height = R.word_at(image.seg, uint16_t(image.off + 2));  // pushed first
        auto width = R.word_at(image.seg, image.off);
        width = uint16_t(width * R.ds_word(P::ds::pixel_scale_x));  // IMUL, its low word
        width = uint16_t(width + R.ds_word(P::ds::pixel_scale_x));  // ADD
        R.call_far(P::Rid::surf_create_buffer, width, height, SAVE_UNDER_ARG);
        R.block(7);  // ADD SP, the pointer's two words, 1 to AX and its two stores, the jump past the other arm
        R.set_ds_far(P::ds::mouse_save_under, dx_ax_far());
        R.set_ds_word(P::ds::mouse_present, 1);
        R.set_ds_word(P::ds::mouse_mode, 1);
    } else {
        R.block(1);
        R.set_ds_word(P::ds::mouse_present, 0);
    }
    R.block(1);  // RETF
    R.ret_far();
}

template <class P>
void ui_mouse_hide() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::ui_mouse_hide};
    // Its 46 bytes hold no frame (as the move test's): the two tests and
    // their jumps (14 bytes), the count's INC, CMP and JNZ (11), LES BX,
    // the two pushes and the CALL (16), ADD SP,4 and RETF, and the pad
    // before the show's even entry. PUSH BP, MOV BP,SP and POP BP would
    // run 3 bytes past it. The CALL returns 29h bytes in; the RETF, where
    // the jumps land, stands 2Ch in.
    const Ip restored{uint16_t(R.entry + 0x29)}, out{uint16_t(R.entry + 0x2C)};
    if (pointer_live(R)) {
        R.block(3);
        uint16_t old = R.ds_word(P::ds::mouse_hide_count);
        R.set_ds_word(P::ds::mouse_hide_count, uint16_t(old + 1));
        if (old == 0) {  // drawn until now: the saved pixels go back
            R.block(4);  // LES BX, the bitmap's two words pushed, the CALL
            R.call_far(restored, P::Rid::gfx_draw_bitmap, save_under<P>(R));
            R.block(1, restored);  // ADD SP,4
        }
    }
    R.block(1, out);  // RETF
    R.ret_far();
}

template <class P>
void ui_mouse_show() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::ui_mouse_show};
    R.enter(0);
    R.block(2);  // PUSH BP; MOV BP,SP
    if (pointer_live(R)) {
        R.block(3);
        auto count = uint16_t(R.ds_word(P::ds::mouse_hide_count) - 1);
        R.set_ds_word(P::ds::mouse_hide_count, count);
        if (count == 0) {
            R.block(1);  // PUSH CS
            R.call_far(P::Rid::mouse_read);
            // x rounded down to the horizontal scale (a signed remainder):
            // MOV AX,[x], CWD, IDIV, MOV AX,[x], SUB AX,DX, then the
            // call's first word
            R.block(6);
            cpu_regs.AX = R.ds_word(P::ds::mouse_x);
            cpu_regs.DX = uint16_t(int16_t(cpu_regs.AX) < 0 ? 0xFFFF : 0);
            R.idiv16(R.ds_word(P::ds::pixel_scale_x), ui_point<P>(R, &UiPoints::pointer_rounding));
            auto xs = uint16_t(R.ds_word(P::ds::mouse_x) - cpu_regs.DX);
            const uint16_t y = R.ds_word(P::ds::mouse_y);
            R.block(5);  // xs pushed, LES BX, the bitmap's two words pushed, the CALL
            R.call_far(P::Rid::gfx_draw_bitmap_variant_a, save_under<P>(R), xs, y);
            // Each of the next two: ADD SP, the four words pushed from DS
            // (y, x, the bitmap's segment and offset words), the CALL.
            for (const uint16_t bitmap : {P::ds::mouse_mask, P::ds::mouse_image}) {
                R.block(6);
                const uint16_t at_y = R.ds_word(P::ds::mouse_y);
                const uint16_t at_x = R.ds_word(P::ds::mouse_x);
                const Far b = pushed_ds_far(R, bitmap);
                R.call_far(bitmap == P::ds::mouse_mask ? P::Rid::gfx_and_bitmap_clipped_at : P::Rid::gfx_or_bitmap_clipped_at,
                           b, at_x, at_y);
            }
            R.block(5);  // ADD SP, both words moved through AX
            R.set_ds_word(P::ds::mouse_drawn_x, R.ds_word(P::ds::mouse_x));
            R.set_ds_word(P::ds::mouse_drawn_y, R.ds_word(P::ds::mouse_y));
        }
    }
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void ui_mouse_moved() {
    // Its 52 bytes hold no frame: the present word's CMP and JZ, PUSH CS
    // and the CALL of the read; the two compares and jumps; the mode's
    // test, the hide's and the show's PUSH CS and CALL; then MOV AX,1 and
    // the JMP to the RETF when it moved, XOR AX,AX and the RETF otherwise.
    // The read returns 0Bh bytes in; the mode's test, where the first
    // compare's JNZ lands, stands 1Dh in; the hide and the show return 28h
    // and 2Ch in, where the mode's JNZ lands on MOV AX,1; the unmoved XOR
    // AX,AX stands 31h in and the RETF 33h.
    Here<P> R{P::Rid::ui_mouse_moved};
    const Ip read{uint16_t(R.entry + 0x0B)}, mode{uint16_t(R.entry + 0x1D)}, hidden{uint16_t(R.entry + 0x28)};
    const Ip shown{uint16_t(R.entry + 0x2C)}, still{uint16_t(R.entry + 0x31)}, out{uint16_t(R.entry + 0x33)};
    R.block(2);
    uint16_t moved = 0;
    if (R.ds_word(P::ds::mouse_present) != 0) {
        R.block(2);  // PUSH CS and the CALL
        R.call_far(read, P::Rid::mouse_read);
        R.block(6, read);
        // MOV AX,[x]; CMP AX,[drawn x]; JNZ; then y the same way.
        const uint16_t x = R.ds_word(P::ds::mouse_x);
        bool changed = x != R.ds_word(P::ds::mouse_drawn_x);
        if (!changed) {
            const uint16_t y = R.ds_word(P::ds::mouse_y);
            changed = y != R.ds_word(P::ds::mouse_drawn_y);
        }
        if (changed) {
            R.block(2, mode);
            if (R.ds_word(P::ds::mouse_mode) == 1) {
                R.block(2);  // PUSH CS and the call, each
                R.call_far(hidden, P::Rid::ui_mouse_hide);
                R.block(2, hidden);
                R.call_far(shown, P::Rid::ui_mouse_show);
            }
            moved = 1;
        } else {
            R.poll();  // the unmoved way out passes a poll point
        }
    }
    if (moved != 0) {
        R.block(2, shown);  // MOV AX,1; the JMP
        R.block(1, out);
    } else {
        R.block(2, still);  // XOR AX,AX; RETF
    }
    cpu_regs.AX = moved;
    R.ret_far();
}

template <class P>
void mouse_set_ratio() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::mouse_set_ratio};
    R.enter(0);
    R.block(2);  // PUSH BP; MOV BP,SP
    const uint16_t cx = R.arg(0);
    const uint16_t dx = R.arg(1);
    driver_cx_dx(R, FN_RATIO, cx, dx);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void mouse_reset() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::mouse_reset};
    R.enter(2);
    R.block(3);                             // PUSH BP; MOV BP,SP; SUB SP,2
    driver(R, INT_SYSTEM, POINTING_RESET);  // the answer is not read
    driver(R, INT_MOUSE, FN_RESET);
    R.block(6);  // the status to [BP-2], the buttons, and the status's test
    uint16_t status = out<P>(R, REG_AX);
    R.set_local(-2, status);
    R.set_ds_word(P::ds::mouse_buttons, out<P>(R, REG_BX));
    if (status != 0) {
        // The shift chosen (CMP, JNZ, MOV AX,1 / XOR AX,AX, JMP, the store),
        // the four words pushed (each less one, two zeros), PUSH CS and
        // the call.
        R.block(16);
        uint16_t width = R.arg(0), height = R.arg(1);
        R.set_ds_word(P::ds::mouse_x_shift, width == 320 ? 1 : 0);
        R.call_far(P::Rid::ui_mouse_set_range, uint16_t(0), uint16_t(0), uint16_t(width - 1), uint16_t(height - 1));
        // 16 mickeys to 8 pixels both ways: ADD SP,8, the 16 pushed
        // twice, PUSH CS and the call.
        R.block(6);
        R.call_far(P::Rid::mouse_set_ratio, RATIO, RATIO);
        R.block(2);  // ADD SP,4 and the flag's store
        R.set_ds_word(P::ds::mouse_in_use, 0xFFFF);
    }
    R.block(4);  // MOV AX,[BP-2]; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = R.local(-2);
    R.leave_ret_far();
}

template <class P>
void ui_mouse_set_range() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::ui_mouse_set_range};
    R.enter(0);
    R.block(5);  // the frame, the count to CL and the two shifts
    uint8_t n = shift<P>(R);
    const uint16_t x0 = shl(R.arg(0), n);
    const uint16_t x1 = shl(R.arg(2), n);
    driver_cx_dx(R, FN_X_RANGE, x0, x1);
    const uint16_t y0 = R.arg(1);
    const uint16_t y1 = R.arg(3);
    driver_cx_dx(R, FN_Y_RANGE, y0, y1);
    R.block(2);
    R.leave_ret_far();
}

template <class P>
void mouse_read() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::mouse_read};
    R.enter(0);
    R.block(2);
    driver(R, INT_MOUSE, FN_READ);
    R.block(11);  // three copies (the x one shifted), AX, and the way out
    // Each copy: MOV AX,[record word] (MOV CL,[shift] and SHR AX,CL for
    // x), MOV [global],AX.
    R.set_ds_word(P::ds::mouse_buttons, out<P>(R, REG_BX));
    const uint16_t x = out<P>(R, REG_CX);
    R.set_ds_word(P::ds::mouse_x, shr(x, shift<P>(R)));
    R.set_ds_word(P::ds::mouse_y, out<P>(R, REG_DX));
    cpu_regs.AX = R.ds_word(P::ds::mouse_buttons);
    R.leave_ret_far();
}

template <class P>
void mouse_set_position() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::mouse_set_position};
    // Its 52 bytes hold each word loaded once: the frame, the function
    // number, then x loaded, stored, shifted by CL and stored as CX, and y
    // loaded and stored both to the module's word and as DX; the driver's
    // call; POP BP, RETF. Loading each word again for the record would run
    // 6 bytes past the next entry.
    R.enter(0);
    R.block(11);
    R.set_ds_word(uint16_t(P::ds::mouse_regs + REG_AX), FN_SET_POSITION);
    const uint16_t x = R.arg(0);
    R.set_ds_word(P::ds::mouse_x, x);
    const uint8_t n = shift<P>(R);  // MOV CL,[shift] after x's store, then SHL AX,CL
    R.set_ds_word(uint16_t(P::ds::mouse_regs + REG_CX), shl(x, n));
    const uint16_t y = R.arg(1);
    R.set_ds_word(P::ds::mouse_y, y);
    R.set_ds_word(uint16_t(P::ds::mouse_regs + REG_DX), y);
    int86(R, INT_MOUSE);
    R.block(2);
    R.leave_ret_far();
}

template <class P>
void mouse_get_state() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::mouse_get_state};
    R.enter(0);
    R.block(2);
    driver(R, INT_MOUSE, FN_READ);
    R.block(13);  // three stores through [BP+n] (the x one shifted) and the way out
    // Each store: MOV AX,[record word] (MOV CL,[shift] and SHR AX,CL for
    // x), MOV BX,[BP+n], MOV [BX],AX.
    const uint16_t buttons = out<P>(R, REG_BX);
    R.set_ds_word(R.arg(0), buttons);
    const uint16_t cx = out<P>(R, REG_CX);
    const uint16_t x = shr(cx, shift<P>(R));
    R.set_ds_word(R.arg(1), x);
    const uint16_t y = out<P>(R, REG_DX);
    R.set_ds_word(R.arg(2), y);
    R.leave_ret_far();
}

template <class P>
void mouse_set_x_range() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::mouse_set_x_range};
    R.enter(0);
    R.block(5);  // the frame, the count to CL and the two shifts
    uint8_t n = shift<P>(R);
    const uint16_t x0 = shl(R.arg(0), n);
    const uint16_t x1 = shl(R.arg(1), n);
    driver_cx_dx(R, FN_X_RANGE, x0, x1);
    R.block(2);
    R.leave_ret_far();
}

template <class P>
void mouse_set_y_range() {
    using namespace ui_mouse_detail;
    Here<P> R{P::Rid::mouse_set_y_range};
    R.enter(0);
    R.block(2);
    const uint16_t y0 = R.arg(0);
    const uint16_t y1 = R.arg(1);
    driver_cx_dx(R, FN_Y_RANGE, y0, y1);
    R.block(2);
    R.leave_ret_far();
}
