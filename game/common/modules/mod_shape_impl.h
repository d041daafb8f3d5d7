// Shape flip and the back buffer. Included only by the file of each program
// that instantiates them.
#pragma once

#include "game/common/modules/mod_shape.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace mod_shape_detail {

constexpr uint16_t HEADER = 16;  // BitmapHeader bytes before the pixels
constexpr uint16_t BUFFER_WIDTH = 320, BUFFER_HEIGHT = 200;
constexpr uint16_t ALL_PLANES = 0x0F;  // the third word every program pushes to the buffer routine

// The surface's DrawContext, made when the pointer is still 0:0: MOV AX,
// OR AX and JNZ past the making. The OR leaves no word of the pointer in a
// register: the steps after it take the pointer from DS again.
//
// The show entry's 72 bytes up to the select entry hold exactly: the test
// (MOV AX,[lo]; OR AX,[hi]; JNZ: 9), the making 9 in (three MOV AX and PUSH AX,
// CALL FAR: 17, returning 1Ah in; ADD SP,6 and the two stores: 10), the
// screen context pushed (MOV AX and PUSH AX twice) with its CALL FAR (13,
// 31h), then ADD SP,4, LES BX, two PUSH ES:[BX], CALL FAR (19, 44h) and
// ADD SP,4, RETF. Both entries begin with the same test and making, so
// the JNZ lands 24h in and the select's call returns 31h in.
constexpr uint16_t MAKE = 0x09, MADE = 0x1A, PAST = 0x24, SELECTED = 0x31, DRAWN = 0x44;

template <class P>
Ip in(const Here<P>& R, uint16_t d) {
    return Ip{uint16_t(R.entry + d)};
}

template <class P>
void back_buffer(Here<P>& R) {
    R.block(3);
    const Far b = R.ds_far(P::ds::mod_back_buffer);
    if (b.off == 0 && b.seg == 0) {
        R.block(7, in(R, MAKE));  // the three words pushed (MOV, PUSH each), CALL
        R.call_far(in(R, MADE), P::Rid::surf_create_buffer, BUFFER_WIDTH, BUFFER_HEIGHT, ALL_PLANES);
        R.block(3, in(R, MADE));
        R.set_ds_far(P::ds::mod_back_buffer, Far{cpu_regs.AX, cpu_regs.DX});
    }
}

}  // namespace mod_shape_detail

// (bitmap): every row mirrored, the middle pixel of an odd row kept; then
// header +4 becomes width - (header +4). Offsets wrap in the bitmap's segment.
// The DOS code takes the width and height from the bitmap as they are: a
// bitmap in a memory block whose header or rows would leave it (a damaged
// picture file) stops the game as the loaders stop on a damaged file,
// naming the block, before anything is written.
template <class P>
void mod_flip_shape_horizontal() {
    Here<P> R{P::Rid::mod_flip_shape_horizontal};
    R.enter(0);
    R.block(8);
    Far bm = R.arg_far(0);
    uint16_t w = R.word_at(bm.seg, bm.off);
    int16_t h = int16_t(R.word_at(bm.seg, uint16_t(bm.off + 2)));
    uint16_t row = uint16_t(bm.off + mod_shape_detail::HEADER);
    int16_t half = int16_t(int16_t(w) / 2);
    if (!pack_room::rewrite_inside(R, bm, mod_shape_detail::HEADER, half > 0 && h > 0 ? uint32_t(w) * uint32_t(h) : 0))
        return R.leave_ret_far();
    for (int16_t y = 0; y < h; y++) {
        R.block(6);
        uint16_t left = row, right = uint16_t(row + w - 1);
        for (int16_t x = 0; x < half; x++) {
            R.block(8);
            uint8_t a = R.byte_at(bm.seg, left), b = R.byte_at(bm.seg, right);
            R.set_byte_at(bm.seg, left, b);
            R.set_byte_at(bm.seg, right, a);
            left = uint16_t(left + 1);
            right = uint16_t(right - 1);
            R.poll();
        }
        R.block(3);  // the row start on by w; the row counter stepped; the jump back
        row = uint16_t(row + w);
        R.poll();
    }
    // w less word +4 through the bitmap's pointer again (LES BX, MOV AX,
    // SUB, MOV); POP BP; RETF.
    R.block(6);
    const Far again = R.arg_far(0);
    const uint16_t at = uint16_t(again.off + 4);
    R.set_word_at(again.seg, at, uint16_t(w - R.word_at(again.seg, at)));
    R.leave_ret_far();
}

// The surface copied onto the screen, which stays the current surface.
template <class P>
void mod_show_backbuffer() {
    Here<P> R{P::Rid::mod_show_backbuffer};
    using namespace mod_shape_detail;
    back_buffer(R);
    R.block(5, in(R, PAST));  // the screen context's two words pushed (MOV, PUSH each), CALL
    R.call_far(in(R, SELECTED), P::Rid::surf_select_context, P::cs::screen_context);
    R.block(5, in(R, SELECTED));  // ADD SP,4; LES; the bitmap's two words pushed; CALL
    const Far b = R.ds_far(P::ds::mod_back_buffer);
    R.call_far(in(R, DRAWN), P::Rid::gfx_draw_bitmap, pushed_far_at(R, b.seg, b.off));
    R.block(2, in(R, DRAWN));  // ADD SP,4; RETF
    R.ret_far();
}

// The surface becomes the current drawing target.
template <class P>
void mod_select_backbuffer() {
    Here<P> R{P::Rid::mod_select_backbuffer};
    using namespace mod_shape_detail;
    back_buffer(R);
    R.block(3, in(R, PAST));  // PUSH [hi]; PUSH [lo]; CALL
    R.call_far(in(R, SELECTED), P::Rid::surf_select_context, pushed_ds_far(R, P::ds::mod_back_buffer));
    R.block(2, in(R, SELECTED));  // ADD SP,4; RETF
    R.ret_far();
}
