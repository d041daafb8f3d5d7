// Pictures over the presentation scene (see show_overlay.h). Included only
// by the module file that instantiates them.
#pragma once

#include <initializer_list>

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/bouts/show_overlay.h"

namespace show_overlay_detail {

constexpr uint16_t COMPANION = 23;  // drawn after every numbered sprite
// The sprite window at the top of the screen (maxima exclusive).
constexpr uint16_t WINDOW_X0 = 112, WINDOW_X1 = 208, WINDOW_Y0 = 10, WINDOW_Y1 = 71;
constexpr uint16_t SCAN_ESC = 0x01, SCAN_SPACE = 0x39;

// The first two words of a DrawContext: the far pointer of its bitmap,
// pushed from the context (PUSH ES:[BX+2], PUSH ES:[BX]) after its LES.
template <class P>
Far context_bitmap(Here<P>& R, uint16_t slot) {
    Far context = R.ds_far(slot);  // LES: the offset word first
    return pushed_far_at(R, context.seg, context.off);
}

}  // namespace show_overlay_detail

// The back buffer dissolved onto the screen in eight passes, 5 ticks apart;
// fire puts the whole picture there at once (AX = 1). Without a back buffer
// of its own the screen's column wipe stands in, and AX is 0.
template <class P>
void show_reveal_screen() {
    using namespace show_overlay_detail;
    Here<P> R{P::Rid::show_reveal_screen};
    R.enter(2);  // the step at [BP-2]
    R.block(4);  // PUSH BP / MOV BP,SP / SUB SP,2 / CALL
    R.call_far(P::Rid::surf_select_screen);
    R.block(2);  // CMP / JZ
    if (R.ds_word(P::ds::alt_buffer_mode) != 0) {
        R.block(3);  // XOR AX,AX / PUSH AX / CALL
        R.call_far(P::Rid::game_show_screen_until_fire, uint16_t(0));
        R.block(5);  // ADD SP,2 / XOR AX,AX / MOV SP,BP / POP BP / RETF
        R.zero_ax();
        R.leave_ret_far();
        return;
    }
    R.block(2);  // MOV [BP-2],0 / JMP to the test
    R.set_local(-2, 0);
    R.block(2);  // CMP [BP-2],8 / JL, taken back into the first pass too
    R.poll();
    for (;;) {
        // The step pushed, the context's LES and the bitmap's two PUSHes, CALL.
        R.block(5);
        const uint16_t step = R.local(-2);
        R.call_far(P::Rid::gfx_draw_bitmap_variant_c, context_bitmap(R, P::ds::current_offscreen_buffer), step);
        R.block(6);  // ADD SP,6, the 5 ticks' two pushes and the CALL
        R.call_far(P::Rid::ui_wait_fire_or_timeout, uint32_t(5));
        R.block(3);  // ADD SP,4 / OR AX,AX / JZ
        if (cpu_regs.AX != 0) {
            R.block(4);
            R.call_far(P::Rid::gfx_draw_bitmap_fast, context_bitmap(R, P::ds::current_offscreen_buffer));
            R.block(5);  // ADD SP,4 / MOV AX,1 / MOV SP,BP / POP BP / RETF
            cpu_regs.AX = 1;
            R.leave_ret_far();
            return;
        }
        R.block(3);  // INC [BP-2], the test: CMP [BP-2],8 / JL
        R.set_local(-2, uint16_t(R.local(-2) + 1));
        if (s16(R.local(-2)) >= 8) break;
        R.poll();
    }
    R.block(4);  // XOR AX,AX / MOV SP,BP / POP BP / RETF
    R.zero_ax();
    R.leave_ret_far();
}

// (sprite, ticks): sprite 0 or more is drawn into the back buffer, its window
// copied to the screen and the back buffer restored there from the view
// picture; then 3D frames run until the deadline (AX = 0) or fire, Esc or
// Space (AX = 1). The deadline is tested before the first frame.
template <class P>
void show_overlay_until_fire() {
    using namespace show_overlay_detail;
    Here<P> R{P::Rid::show_overlay_until_fire};
    R.enter(0);
    // PUSH BP / MOV BP,SP, the ticks widened (MOV / CWD) and pushed, CALL;
    // then each call: the ADD SP of the one before, its words pushed (a
    // constant by MOV AX,n / PUSH AX) and the CALL, PUSH CS and a near CALL
    // for the routine of this segment.
    // The sprite word stays in the frame: tested after the deadline's call
    // and pushed from there.
    R.block(7);
    R.call_far(P::Rid::timer_set_deadline, uint32_t(int32_t(int16_t(R.arg(1)))));
    R.block(3);
    if (int16_t(R.arg(0)) >= 0) {
        R.block(1);
        R.call_far(P::Rid::surf_select_back_buffer);
        R.block(3);
        R.call_far(P::Rid::show_draw_overlay_sprites, R.arg(0));
        R.block(2);
        R.call_far(P::Rid::surf_select_screen);
        R.block(9);
        R.call_far(P::Rid::surf_copy_back_buffer_rects, WINDOW_X0, WINDOW_X1, WINDOW_Y0, WINDOW_Y1);
        R.block(2);
        R.call_far(P::Rid::surf_select_back_buffer);
        R.block(9);
        R.call_far(P::Rid::gfx_set_clip_window, WINDOW_X0, WINDOW_X1, WINDOW_Y0, WINDOW_Y1);
        R.block(5);  // ADD SP, the context's LES and the bitmap's two PUSHes, CALL
        R.call_far(P::Rid::gfx_draw_bitmap, context_bitmap(R, P::ds::view_buffer));
        R.block(1);
    }
    for (;;) {
        R.block(1);
        R.call_far(P::Rid::timer_deadline_passed);
        R.block(2);
        if (cpu_regs.AX != 0) {
            R.block(2);  // XOR AX,AX, the JMP out
            R.zero_ax();
            break;
        }
        R.block(1);
        R.call_far(P::Rid::draw3d_screen_frame);
        R.block(1);
        R.call_far(P::Rid::ui_fire_pressed);
        R.block(2);
        if (cpu_regs.AX != 0) break;
        R.block(3);  // MOV AX,scan / PUSH AX / CALL
        R.call_far(P::Rid::input_key_down, SCAN_ESC);
        R.block(3);  // ADD SP,2 / OR AX,AX / JNZ
        if (cpu_regs.AX != 0) break;
        R.block(3);
        R.call_far(P::Rid::input_key_down, SCAN_SPACE);
        R.block(3);
        if (cpu_regs.AX != 0) break;
        R.block(1);  // the JMP back
        R.poll();
    }
    R.block(5);  // OR AX,AX / JZ, MOV AX,1, POP BP / RETF
    if (cpu_regs.AX != 0) cpu_regs.AX = 1;
    R.leave_ret_far();
}

// (with_sprites): the back buffer receives a fresh view picture, the two
// scene sprites when asked, and the 3D scene composed over them.
template <class P>
void show_scene_with_sprites() {
    Here<P> R{P::Rid::show_scene_with_sprites};
    R.enter(0);
    R.block(3);  // PUSH BP / MOV BP,SP / CALL
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(1);
    R.call_far(P::Rid::ui_load_overlay_picture);
    R.block(2);
    if (R.arg(0) != 0) {
        // Entries: 0 picture A, 1 picture B, 2 mask B, 3 mask A.
        const uint16_t order[4][2] = {{3, 0}, {0, 1}, {2, 0}, {1, 1}};
        bool first = true;
        for (const auto& step : order) {
            R.block(first ? 3 : 4);  // (ADD SP,4,) the two PUSHes, CALL
            first = false;
            Far bitmap = pushed_ds_far(R, uint16_t(P::ds::scene_sprites + 4 * step[0]));
            R.call_far(step[1] == 0 ? P::Rid::gfx_and_bitmap : P::Rid::gfx_or_bitmap, bitmap);
        }
        R.block(1);
    }
    R.block(1);
    R.call_far(P::Rid::draw3d_compose_scene);
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

// (number): the round caption and the number 0 to 19 after it; for 10 to 19
// the units digit stands at (160, 79) and the digit 1 at its own place.
template <class P>
void show_draw_round_caption() {
    Here<P> R{P::Rid::show_draw_round_caption};
    R.enter(0);
    R.block(5);  // PUSH BP / MOV BP,SP, the far pointer's two pushes and the CALL
    R.call_far(P::Rid::gfx_draw_rle_bitmap, pushed_ds_far(R, uint16_t(P::ds::round_digit_pictures + 4 * 10)));
    // The number lives in its argument word: compared, divided, set to 1
    // (the tens of a two-digit round) and scaled there.
    R.block(3);
    if (int16_t(R.arg(0)) > 9) {
        // The units by MOV / MOV BX,10 / CWD / IDIV, 79 and 160 pushed, the
        // remainder scaled by 4 into BX, the picture's two PUSHes, CALL.
        R.block(15);
        const int16_t units = int16_t(int16_t(R.arg(0)) % 10);
        R.call_far(P::Rid::gfx_draw_rle_bitmap_at,
                   pushed_ds_far(R, uint16_t(P::ds::round_digit_pictures + 4 * units)), uint16_t(160), uint16_t(79));
        R.block(2);  // ADD SP,8, the number's MOV
        R.set_arg(0, 1);
    }
    R.block(6);  // the number scaled by 4 into BX, the two PUSHes, CALL
    const uint16_t number = R.arg(0);
    R.call_far(P::Rid::gfx_draw_rle_bitmap, pushed_ds_far(R, uint16_t(P::ds::round_digit_pictures + 4 * number)));
    R.block(3);  // ADD SP,4, POP BP, RETF
    R.leave_ret_far();
}

// (sprite): sprite `sprite` of the overlay file and then its companion, each
// cut out by its mask and ORed in, or colour-translated without masks while
// the sprites are remapped. Nothing when the file is not loaded.
template <class P>
void show_draw_overlay_sprites() {
    using namespace show_overlay_detail;
    Here<P> R{P::Rid::show_draw_overlay_sprites};
    R.enter(0);
    R.block(6);  // PUSH BP / MOV BP,SP and the pointer's test
    if (R.ds_dword(P::ds::overlay_sprite_file) == 0) {
        R.block(2);  // POP BP / RETF
        R.leave_ret_far();
        return;
    }
    // The sprite's pictures through its index (MOV BX,[BP+6] / SHL / SHL,
    // at each of its pictures), the companion's from fixed places: the two
    // PUSHes and the CALL, each after the ADD SP of the call before.
    R.block(2);
    if (R.ds_word(P::ds::sprite_remap_flag) != 0) {
        for (bool own : {true, false}) {
            R.block(own ? 6 : 4);
            const uint16_t s = own ? R.arg(0) : COMPANION;
            R.call_far(P::Rid::gfx_draw_rle_bitmap_remapped, pushed_ds_far(R, uint16_t(P::ds::overlay_sprite_pictures + 4 * s)));
        }
        R.block(2);  // ADD SP,4, the JMP past the other way
    } else {
        for (bool own : {true, false}) {
            R.block(own ? 6 : 4);
            const uint16_t mask = own ? R.arg(0) : COMPANION;
            R.call_far(P::Rid::gfx_and_rle_bitmap, pushed_ds_far(R, uint16_t(P::ds::overlay_sprite_masks + 4 * mask)));
            R.block(own ? 7 : 4);
            const uint16_t s = own ? R.arg(0) : COMPANION;
            R.call_far(P::Rid::gfx_or_rle_bitmap, pushed_ds_far(R, uint16_t(P::ds::overlay_sprite_pictures + 4 * s)));
        }
        R.block(1);  // ADD SP,4
    }
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}
