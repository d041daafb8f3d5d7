// Message boxes and the pause box. Included only by the file of each
// program that instantiates them.
#pragma once

#include "game/common/modules/mod_boxes.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace mod_boxes_detail {

// The frame every box builds: its surface, the saved drawing contexts and
// the caller's text state with its segment word; the pause box keeps the
// key it read below them.
constexpr int SURFACE = -4, CONTEXTS = -64, TEXT_STATE = -88, KEY = -90;
constexpr uint16_t LOCALS = 88, PAUSE_LOCALS = 90;
constexpr uint16_t PANEL = 0;
constexpr uint16_t SCREEN_W = 320, SCREEN_H = 200;
constexpr uint16_t YES = 'Y';

enum class Wait { KEY, TICKS, KEY_SOUND_PAUSED, PAUSE };

struct Line {
    uint16_t text, y;
};
struct Box {
    int16_t x, y, w, h;
    bool framed;
    int16_t fx1, fy1, fx2, fy2;
    Line lines[2];
    int line_count;
    Wait wait;
    bool sound_paused;  // for the whole box
    bool caller_text;   // the line and the ticks are the caller's arguments
};

template <class P>
void read_key(Here<P>& R) {
    for (;;) {
        R.call_far(P::Rid::input_bios_key_ready);
        R.block(2);  // OR AX,AX; the jump back
        if (cpu_regs.AX != 0) return;
        R.poll();
        R.block(1);  // the CALL again
    }
}

// The steps every box runs in order; the pause box's Y ends the game inside.
// A constant argument is pushed by MOV AX,imm and PUSH AX (this machine
// has no push of an immediate): each call below charges its pushes, its
// CALL and the ADD SP after the call before it.
template <class P>
void run(Here<P>& R, const Box& b) {
    R.block(4);  // the frame; the hold's store
    R.set_ds_word(P::ds::timer_paused, 1);
    if (b.sound_paused) {
        R.block(1);  // CALL
        R.call_far(P::Rid::snd_pause);
    }
    constexpr bool MASKED = requires { P::box_plane_mask; };
    R.block(2 * (MASKED ? 3 : 2) + 1);
    if constexpr (MASKED)  // the planes to keep, where the buffer asks
        R.call_far(P::Rid::surf_create_buffer, b.w, b.h, uint16_t(P::box_plane_mask));
    else
        R.call_far(P::Rid::surf_create_buffer, b.w, b.h);
    R.set_local(SURFACE, cpu_regs.AX);
    R.set_local(SURFACE + 2, cpu_regs.DX);
    R.block(6);  // ADD SP; the surface's two stores; LEA, PUSH; CALL
    R.call_far(P::Rid::surf_save_contexts, R.local_addr(CONTEXTS));
    R.block(4);  // POP CX; LEA, PUSH; CALL
    R.call_far(P::Rid::surf_store_text_state, R.local_addr(TEXT_STATE));
    R.block(6);  // POP CX; the state's segment and offset pushed (MOV, PUSH each); CALL
    R.call_far(P::Rid::surf_select_text_state, P::cs::box_text_state);
    R.block(4);  // ADD SP,4; the surface's two words pushed from the frame; CALL
    R.call_far(P::Rid::surf_select_context, pushed_local_far(R, SURFACE));
    R.block(1 + 2 * 6 + 1);
    R.call_far(P::Rid::gfx_grab_screen_rect, b.x, b.y, uint16_t(0), uint16_t(0), b.w, b.h);
    R.block(2);  // ADD SP,0Ch; CALL
    R.call_far(P::Rid::surf_select_screen);
    R.block(2 * 4 + 1);
    R.call_far(P::Rid::gfx_set_clip_window, uint16_t(0), SCREEN_W, uint16_t(0), SCREEN_H);
    R.block(1 + 2 * 5 + 1);
    R.call_far(P::Rid::gfx_fill_rect, b.x, b.y, b.w, b.h, PANEL);
    if (b.framed) {
        R.block(1 + 2 * 5 + 1);
        R.call_far(P::Rid::mod_draw_frame, b.fx1, b.fy1, b.fx2, b.fy2, P::box_frame_colour);
    }
    R.block(1 + 2 * 2 + 1);
    R.call_far(P::Rid::gfx_set_text_colors, P::box_ink, P::box_paper);
    for (int i = 0; i < b.line_count; i++) {
        R.block(1 + 2 * 2 + 1);
        const uint16_t text = b.caller_text ? R.arg(0) : b.lines[i].text;  // PUSH [BP+6] for the caller's
        R.call_far(P::Rid::mod_draw_text_centred, text, b.lines[i].y);
    }
    R.block(2);
    switch (b.wait) {
    case Wait::KEY:
        read_key(R);
        break;
    case Wait::TICKS: {
        R.block(2);  // the count's two words pushed from the frame, the high word first
        const Far count = pushed_arg_far(R, 1);
        R.call_far(P::Rid::timer_wait_isr_ticks, uint32_t(count.seg) << 16 | count.off);
        R.block(1);  // ADD SP,4
        break;
    }
    case Wait::KEY_SOUND_PAUSED:
        R.call_far(P::Rid::snd_pause);
        R.block(1);  // the key wait's first CALL
        read_key(R);
        R.block(1);  // CALL
        R.call_far(P::Rid::snd_resume);
        break;
    case Wait::PAUSE:
        read_key(R);
        R.block(3);  // the key's store; PUSH; CALL
        R.set_local(KEY, cpu_regs.AX);
        R.call_far(P::Rid::mod_toupper, R.local(KEY));
        R.block(3);  // ADD SP,2; CMP AX,'Y'; the jump
        if (cpu_regs.AX == YES) {
            R.block(1);  // CALL
            R.call_far(P::Rid::sys_exit);
        }
        break;
    }
    // y and x pushed (MOV, PUSH each), the bitmap's two words through the
    // surface's pointer (LES, two PUSHes), CALL.
    R.block(8);
    const Far surface = R.local_far(SURFACE);
    R.call_far(P::Rid::gfx_draw_bitmap_fast_at, pushed_far_at(R, surface.seg, surface.off), b.x, b.y);
    R.block(4);  // ADD SP,8; LEA, PUSH; CALL
    R.call_far(P::Rid::surf_load_text_state, R.local_addr(TEXT_STATE));
    R.block(4);  // POP CX; LEA, PUSH; CALL
    R.call_far(P::Rid::surf_restore_contexts, R.local_addr(CONTEXTS));
    R.block(4);  // POP CX; the surface's two words pushed from the frame; CALL
    R.call_far(P::Rid::res_release, pushed_local_far(R, SURFACE));
    if (b.sound_paused) {
        R.block(2);  // ADD SP,4; CALL
        R.call_far(P::Rid::snd_resume);
    }
    R.block(2);
    R.set_ds_word(P::ds::timer_paused, 0);
}

}  // namespace mod_boxes_detail

// The two-line box of the critical-error gate; AX = 1.
template <class P>
void mod_message_box() {
    using namespace mod_boxes_detail;
    Here<P> R{P::Rid::mod_message_box};
    R.enter(LOCALS);
    const Box b{64, 85, 192, 34, true, 68, 89, 251, 115,
                {{P::ds::box_message_line1, 94}, {P::ds::box_message_line2, 104}}, 2, Wait::KEY, true, false};
    run(R, b);
    R.block(4);  // MOV AX,1, MOV SP,BP, POP BP, RETF
    cpu_regs.AX = 1;
    R.leave_ret_far();
}

// The Ctrl-Break box: Y (either case) ends the game, any other key goes on.
template <class P>
void mod_pause_box() {
    using namespace mod_boxes_detail;
    Here<P> R{P::Rid::mod_pause_box};
    R.enter(PAUSE_LOCALS);
    const Box b{80, 88, 160, 24, true, 84, 92, 235, 108, {{P::ds::box_pause_text, 97}, {0, 0}}, 1, Wait::PAUSE, true, false};
    run(R, b);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// (text, ticks): a strip over the bottom ten rows for a number of ticks.
template <class P>
void mod_timed_message_box() {
    using namespace mod_boxes_detail;
    Here<P> R{P::Rid::mod_timed_message_box};
    R.enter(LOCALS);
    const Box b{0, 190, 320, 10, false, 0, 0, 0, 0, {{0, 191}, {0, 0}}, 1, Wait::TICKS, false, true};
    run(R, b);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// A framed full-width box until a key, the sound paused while it waits.
template <class P>
void mod_key_message_box() {
    using namespace mod_boxes_detail;
    Here<P> R{P::Rid::mod_key_message_box};
    R.enter(LOCALS);
    const Box b{0, 88, 320, 24, true, 4, 92, 316, 108, {{P::ds::box_key_text, 96}, {0, 0}}, 1, Wait::KEY_SOUND_PAUSED,
                false, false};
    run(R, b);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
