// Screen objects and their dirty Rects (see surf_objects.h). Included only
// by the file of each program that instantiates it.
//
// Object numbers are not checked against the arrays' room of 24 where the
// game does not check them: such writes land in the words after the arrays,
// inside the data segment, as in the game. The clear loop and the static
// mark store nothing past the 24 words.
#pragma once

#include <utility>

#include "game/common/geometry/surf_objects.h"
#include "game/kit/routine.h"

namespace surf_objects_detail {

constexpr uint16_t X0 = 0, Y0 = 2, X1 = 4, Y1 = 6, RECT = 8;
constexpr uint16_t BM_WIDTH = 0, BM_HEIGHT = 2, BM_X = 8, BM_Y = 10;
constexpr uint16_t OBJECT_ROOM = 24;  // the words of each flag array and of object_static

template <class P>
uint16_t per_buffer(Here<P>& R, uint16_t words) {
    return uint16_t(words + 2 * R.ds_word(P::ds::buffer_parity));
}

// Object n ([BP+6]) current Rect and flag when tracking is on and n is a
// number (0 <= n < object_count, signed); false otherwise.
template <class P>
bool current(Here<P>& R, uint16_t& rect, uint16_t& flag) {
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; CMP objects_active,0 and JE.
    R.block(6);
    if (R.ds_word(P::ds::objects_active) == 0) return false;
    // The number's two signed tests: its word compared with 0 in place and
    // the jump out (a negative number leaves there); then the number loaded
    // into AX, which the address below shifts, compared with the count and
    // the jump out.
    R.block(2);
    if (int16_t(R.arg(0)) < 0) return false;
    R.block(3);
    const uint16_t n = R.arg(0);
    if (int16_t(n) >= int16_t(R.ds_word(P::ds::object_count))) return false;
    // The Rect's address, then the flag's: 8n with the Rects' base into SI,
    // 2n with the flags' base into DI (seven instructions, as a form with AX
    // kept at n takes them).
    R.block(7);
    rect = uint16_t(R.ds_word(P::ds::cur_object_rects) + RECT * n);
    flag = uint16_t(R.ds_word(P::ds::cur_object_flags) + 2 * n);
    return true;
}

// The epilogue: POP DI; POP SI; POP BP; RETF.
template <class P>
void done(Here<P>& R) {
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

}  // namespace surf_objects_detail

// Points the current and old Rect sets at this buffer's pair and clears the
// current flags, keeping static objects' unless a full redraw is pending.
template <class P>
void surf_swap_object_rects() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_swap_object_rects};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; the parity's CMP and jump, the
    // four words of its pair of sets loaded (the odd buffer's arm, laid out
    // first, ends in the JMP past the even one's); the toggle's CMP and jump
    // (and the two exchanges where it is set); the four stores; the index's
    // clear and the jump to the count's test.
    const bool odd = R.ds_word(P::ds::buffer_parity) != 0;
    const bool toggled = R.ds_word(P::ds::rect_set_toggle) != 0;
    R.block(4 + 2 + 4 + (odd ? 1 : 0) + 2 + (toggled ? 2 : 0) + 4 + 2);
    uint16_t ra = P::ds::object_rects_0a, fa = P::ds::object_flags_0a;
    uint16_t rb = P::ds::object_rects_0b, fb = P::ds::object_flags_0b;
    if (odd) {
        ra = P::ds::object_rects_1a, fa = P::ds::object_flags_1a;
        rb = P::ds::object_rects_1b, fb = P::ds::object_flags_1b;
    }
    if (toggled) std::swap(ra, rb), std::swap(fa, fb);
    R.set_ds_word(P::ds::cur_object_rects, ra);
    R.set_ds_word(P::ds::cur_object_flags, fa);
    R.set_ds_word(P::ds::old_object_rects, rb);
    R.set_ds_word(P::ds::old_object_flags, fb);
    // Each pass reads the object's static mark, and the buffer's full_redraw
    // only behind a mark that is set.
    // The count's test at the foot (CMP, JL), reached first by the JMP: the
    // JL taken is the jump back, a poll point, the first pass's included.
    for (uint16_t i = 0;; i++) {
        R.block(2);
        if (!(int16_t(i) < int16_t(R.ds_word(P::ds::object_count)))) break;
        R.poll();
        // The index doubled into BX, the mark's CMP and jump; behind a set
        // mark the parity doubled and full_redraw's CMP and jump; the flag's
        // clear (the index doubled, its store); the index's INC.
        R.block(4);
        bool clear = R.ds_word(uint16_t(P::ds::object_static + 2 * i)) == 0;
        if (!clear) {
            R.block(4);
            clear = R.ds_word(per_buffer(R, P::ds::full_redraw)) != 0;
        }
        if (clear) {
            R.block(3);
            R.set_ds_word(uint16_t(fa + 2 * i), 0);
        }
        R.block(1);
    }
    done(R);
}

// Adds the flagged Rects of a set to the update list; static objects only
// while this buffer's objects_redraw is set.
template <class P>
void surf_collect_dirty_rects() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_collect_dirty_rects};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    const uint16_t rects = R.arg(0), flags = R.arg(1);
    // PUSH BP; MOV BP,SP; PUSH SI; PUSH DI; objects_redraw read through
    // the doubled parity word and kept; the index's clear; the jump to the test.
    R.block(9);
    const bool redraw = R.ds_word(per_buffer(R, P::ds::objects_redraw)) != 0;
    // The count's test at the foot, reached first by the JMP: each JL taken
    // into a pass is its poll, the first pass's included.
    for (uint16_t i = 0;; i++) {
        R.block(2);
        if (!(int16_t(i) < int16_t(R.ds_word(P::ds::object_count)))) break;
        R.poll();
        R.block(5);  // the flag's address, test and jump
        if (R.ds_word(uint16_t(flags + 2 * i)) != 0) {
            R.block(3);  // the static mark's test and its jump
            const bool moving = R.ds_word(uint16_t(P::ds::object_static + 2 * i)) == 0;
            if (!moving) R.block(2);  // the kept objects_redraw's test and its jump
            if (moving || redraw) {
                R.block(7);  // the Rect's address made and pushed; PUSH CS and the near call
                R.call_far(P::Rid::surf_update_list_add, uint16_t(rects + RECT * i));
                R.block(1);  // ADD SP,2
            }
        }
        R.block(1);  // the index's step
    }
    done(R);
}

// n non-zero: tracking on for n objects, the flags and marks of the first
// 24 of them cleared,
// a full redraw asked for, set a current. 0: tracking off, nothing else.
// The clear loop compares its index with the count word at every step.
template <class P>
void surf_init_objects() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_init_objects};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    const uint16_t n = R.arg(0);
    R.block(6);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; CMP with the count's word and JNE
    if (n == 0) {
        R.block(1);  // the word 0 stored
        R.set_ds_word(P::ds::objects_active, 0);
        return done(R);
    }
    R.block(6);  // the 1 stored, the count loaded and stored; PUSH CS with the call
    R.set_ds_word(P::ds::objects_active, 1);
    R.set_ds_word(P::ds::object_count, n);
    R.call_far(P::Rid::surf_set_redraw_flags);
    R.block(3);  // the toggle's store of 0; the index's clear and the jump to the test
    R.set_ds_word(P::ds::rect_set_toggle, 0);
    // The count's test at the foot, reached first by the JMP: each JL taken
    // into a pass is its poll, the first pass's included.
    for (uint16_t i = 0;; i++) {
        R.block(2);
        if (!(int16_t(i) < int16_t(R.ds_word(P::ds::object_count)))) break;
        R.poll();
        R.block(10);
        // The arrays have room for 24 objects: a pass past them, for a
        // count above 24, stores nothing.
        if (i >= OBJECT_ROOM) continue;
        R.set_ds_word(uint16_t(P::ds::object_flags_0b + 2 * i), 0);
        R.set_ds_word(uint16_t(P::ds::object_flags_0a + 2 * i), 0);
        R.set_ds_word(uint16_t(P::ds::object_flags_1b + 2 * i), 0);
        R.set_ds_word(uint16_t(P::ds::object_flags_1a + 2 * i), 0);
        R.set_ds_word(uint16_t(P::ds::object_static + 2 * i), 0);
    }
    R.block(2);  // PUSH CS and the near call
    R.call_far(P::Rid::surf_swap_object_rects);
    done(R);
}

// Grows object n's Rect by the point at p (x, y); a cleared Rect becomes the point.
template <class P>
void surf_dirty_add_point() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_dirty_add_point};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    uint16_t rect, flag;
    if (!current(R, rect, flag)) return done(R);
    const uint16_t p = R.arg(1);
    const int16_t x = int16_t(R.ds_word(p)), y = int16_t(R.ds_word(uint16_t(p + 2)));
    R.block(5);  // the pointer, x and y loaded; the flag's CMP and JNE
    if (R.ds_word(flag) == 0) {
        R.block(6);
        R.set_ds_word(uint16_t(rect + X0), uint16_t(x));
        R.set_ds_word(uint16_t(rect + Y0), uint16_t(y));
        R.set_ds_word(uint16_t(rect + X1), uint16_t(x));
        R.set_ds_word(uint16_t(rect + Y1), uint16_t(y));
        R.set_ds_word(flag, 1);
        return done(R);
    }
    // Each coordinate: CMP and JGE, then the low edge's store and the jump
    // past the else, or CMP and JLE with the high edge's store after it.
    R.block(8);
    if (x < int16_t(R.ds_word(uint16_t(rect + X0)))) R.set_ds_word(uint16_t(rect + X0), uint16_t(x));
    else if (x > int16_t(R.ds_word(uint16_t(rect + X1)))) R.block(1), R.set_ds_word(uint16_t(rect + X1), uint16_t(x));
    if (y < int16_t(R.ds_word(uint16_t(rect + Y0)))) R.set_ds_word(uint16_t(rect + Y0), uint16_t(y));
    else if (y > int16_t(R.ds_word(uint16_t(rect + Y1)))) R.block(1), R.set_ds_word(uint16_t(rect + Y1), uint16_t(y));
    done(R);
}

// Grows object n's Rect by (x0, y0, x1, y1); a cleared Rect takes the four
// values as given.
template <class P>
void surf_dirty_add_rect() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_dirty_add_rect};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    uint16_t rect, flag;
    if (!current(R, rect, flag)) return done(R);
    constexpr int ARG_X0 = 1, ARG_Y0 = 2, ARG_X1 = 3, ARG_Y1 = 4;
    R.block(2);  // the flag's CMP and JNE
    if (R.ds_word(flag) == 0) {
        // Each value loaded and stored, the flag's store of 1 and the jump
        // to the way out.
        R.block(10);
        R.set_ds_word(uint16_t(rect + X0), R.arg(ARG_X0));
        R.set_ds_word(uint16_t(rect + Y0), R.arg(ARG_Y0));
        R.set_ds_word(uint16_t(rect + X1), R.arg(ARG_X1));
        R.set_ds_word(uint16_t(rect + Y1), R.arg(ARG_Y1));
        R.set_ds_word(flag, 1);
        return done(R);
    }
    // Each test: the value's load, CMP with the edge and the jump past the
    // store; the store where it moves the edge.
    R.block(12);
    // Written out, each value before its edge: the four run on every call.
    int16_t v = int16_t(R.arg(ARG_X0));
    if (v < int16_t(R.ds_word(uint16_t(rect + X0)))) R.block(1), R.set_ds_word(uint16_t(rect + X0), uint16_t(v));
    v = int16_t(R.arg(ARG_X1));
    if (v > int16_t(R.ds_word(uint16_t(rect + X1)))) R.block(1), R.set_ds_word(uint16_t(rect + X1), uint16_t(v));
    v = int16_t(R.arg(ARG_Y0));
    if (v < int16_t(R.ds_word(uint16_t(rect + Y0)))) R.block(1), R.set_ds_word(uint16_t(rect + Y0), uint16_t(v));
    v = int16_t(R.arg(ARG_Y1));
    if (v > int16_t(R.ds_word(uint16_t(rect + Y1)))) R.block(1), R.set_ds_word(uint16_t(rect + Y1), uint16_t(v));
    done(R);
}

// Grows object n's Rect by the bounding box of count points at p. The
// first point is read whatever the count; the count is taken down before
// its test, so a word of 8000h or more reads that many points, unsigned.
// A count of 0 (no caller passes one) reads the first point alone.
template <class P>
void surf_dirty_add_points() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_dirty_add_points};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    uint16_t rect, flag;
    if (!current(R, rect, flag)) return done(R);
    const uint16_t count = R.arg(1);
    uint16_t p = R.arg(2);
    R.block(8);
    int16_t min_x = int16_t(R.ds_word(p)), max_x = min_x;
    int16_t min_y = int16_t(R.ds_word(uint16_t(p + 2))), max_y = min_y;
    // Each pass: the count taken down and its JZ, the pointer's step; per
    // coordinate the low edge's CMP and JGE, then its store and the JMP past
    // the else, or the high edge's CMP and JLE (and its store where it
    // moves, one more); the JMP back to the count.
    for (uint16_t left = count; left > 1; left--) {
        p = uint16_t(p + 4);
        const int16_t x = int16_t(R.ds_word(p)), y = int16_t(R.ds_word(uint16_t(p + 2)));
        const bool x_up = x >= min_x && x > max_x, y_up = y >= min_y && y > max_y;
        R.block(3 + (x_up ? 5 : 4) + (y_up ? 5 : 4) + 1);
        if (x < min_x) min_x = x;
        else if (x > max_x) max_x = x;
        if (y < min_y) min_y = y;
        else if (y > max_y) max_y = y;
        R.poll();
    }
    // The count's last step and its JZ out; the five words pushed, PUSH CS
    // and the near call.
    R.block(2 + 7);
    const uint16_t n = R.arg(0);  // the number pushed from the frame, last
    R.call_far(P::Rid::surf_dirty_add_rect, n, min_x, min_y, max_x, max_y);
    R.block(1);  // ADD SP,10
    done(R);
}

// Grows object n's Rect by a box around (x, y): 2 size + 1 columns, 2 s - 1
// rows with s = size less a quarter of it; size 0 is the point itself, put
// into the frame's two words (x at BP-4, y at BP-2) for surf_dirty_add_point.
template <class P>
void surf_dirty_add_box() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_dirty_add_box};
    constexpr int POINT = -4;
    R.enter(4);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, SUB SP,4, PUSH SI, PUSH DI; the size's CMP and JNE.
    // No register holds an argument: each step reads its words from the
    // frame.
    constexpr int N = 0, X = 1, Y = 2, SIZE = 3;
    R.block(7);
    if (R.arg(SIZE) == 0) {
        // x and y loaded and put in the frame's words (four); LEA and PUSH
        // of their address, n pushed; PUSH CS and the near call.
        R.block(9);
        R.set_local(POINT, R.arg(X));
        R.set_local(POINT + 2, R.arg(Y));
        R.call_far(P::Rid::surf_dirty_add_point, R.arg(N), R.local_addr(POINT));
        R.block(3);  // ADD SP,4; the jump to the exit; MOV SP,BP
        return done(R);
    }
    // q = size SAR 2 in AX, then t = size - q into BX (five); y + t - 1,
    // x + size, y - t + 1 and x - size each formed in AX and pushed (4, 3,
    // 4, 3); n pushed; PUSH CS and the near call.
    R.block(22);
    const uint16_t q = uint16_t(int16_t(R.arg(SIZE)) >> 2);
    const uint16_t t = uint16_t(R.arg(SIZE) - q);
    const uint16_t y1 = uint16_t(R.arg(Y) + t - 1);
    const uint16_t x_right = R.arg(X);  // MOV AX with x, then the ADD or SUB with size
    const uint16_t x1 = uint16_t(x_right + R.arg(SIZE));
    const uint16_t y0 = uint16_t(R.arg(Y) - t + 1);
    const uint16_t x_left = R.arg(X);
    const uint16_t x0 = uint16_t(x_left - R.arg(SIZE));
    R.call_far(P::Rid::surf_dirty_add_rect, R.arg(N), x0, y0, x1, y1);
    R.block(2);  // ADD SP,10; MOV SP,BP
    done(R);
}

// The call both bitmap entries make: ES:BX the header, y1 (MOV, ADD)
// pushed, AX := x + width (MOV, ADD) shifted by CL := align_shift's low
// byte and pushed, then y, x and n pushed from memory, PUSH CS and the near
// call; ADD SP,10 (its flags left), POP BP, RETF.
// With PUSH BP, MOV BP,SP and LES before it: 19 instructions, the sizes
// of both routines (49 and 45 bytes, each padded to an even end). So the
// near call returns five bytes before each end: 2Ch in, and 28h in the
// entry that takes x and y as arguments.
namespace surf_objects_detail {

// x and y are the header's (through ES:BX) or, for the placed entry, the
// frame's words [BP+12] and [BP+14], each read where a step takes it: for
// y1's MOV and again for its push, for the right edge's MOV and again for
// its push.
template <class P>
void grow_by_bitmap(Here<P>& R, bool placed, Ip grown) {
    R.block(16);
    const Far b = R.arg_far(1);  // LES BX
    cpu_regs.ES = b.seg, cpu_regs.BX = b.off;
    const Far x_at = placed ? Far{R.arg_off(3), cpu_regs.SS} : Far{uint16_t(b.off + BM_X), b.seg};
    const Far y_at = placed ? Far{R.arg_off(4), cpu_regs.SS} : Far{uint16_t(b.off + BM_Y), b.seg};
    const uint16_t y = R.word_at(y_at.seg, y_at.off);
    const uint16_t y1 = uint16_t(y + R.word_at(b.seg, uint16_t(b.off + BM_HEIGHT)));
    const uint16_t x = R.word_at(x_at.seg, x_at.off);
    cpu_regs.AX = uint16_t(x + R.word_at(b.seg, uint16_t(b.off + BM_WIDTH)));
    set_lo(cpu_regs.CX, R.ds_byte(P::ds::align_shift));  // MOV CL,[align_shift]: the byte alone
    cpu_regs.AX = uint16_t(kit_shl16(cpu_regs.AX, lo(cpu_regs.CX)));
    const uint16_t y0 = R.word_at(y_at.seg, y_at.off);
    const uint16_t x0 = R.word_at(x_at.seg, x_at.off);
    R.call_far(grown, P::Rid::surf_dirty_add_rect, R.arg(0), x0, y0, cpu_regs.AX, y1);
    R.block(3, grown);
    kit_add16(uint16_t(cpu_regs.SP - 10), 10);
    R.leave_ret_far();
}

}  // namespace surf_objects_detail

// Grows object n's Rect by the bitmap's area at its header position; the
// right edge (x + width) is shifted by align_shift's low byte.
template <class P>
void surf_dirty_add_bitmap() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_dirty_add_bitmap};
    R.enter(0);
    grow_by_bitmap(R, false, Ip{uint16_t(R.entry + 0x2C)});
}

// The same with the bitmap placed at (x, y).
template <class P>
void surf_dirty_add_bitmap_at() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_dirty_add_bitmap_at};
    R.enter(0);
    grow_by_bitmap(R, true, Ip{uint16_t(R.entry + 0x28)});
}

// Marks object n static. Its 16 bytes are seven instructions: PUSH BP;
// MOV BP,SP; MOV BX,[BP+6]; SHL BX,1; the store of 1 at
// [BX+object_static]; POP BP; RETF. BX = 2n is left. The game's code does
// not check n: a number outside 0 to 23, past the array's 24 words, stores
// nothing.
template <class P>
void surf_mark_object_static() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_mark_object_static};
    R.enter(0);
    R.block(7);
    const uint16_t n = R.arg(0);
    cpu_regs.BX = uint16_t(2 * n);
    if (n < OBJECT_ROOM) R.set_ds_word(uint16_t(P::ds::object_static + cpu_regs.BX), 1);
    R.leave_ret_far();
}

// Asks for the static objects to be restored and copied on this buffer:
// their current flags are cleared so that their next drawing starts afresh.
template <class P>
void surf_mark_objects_for_redraw() {
    using namespace surf_objects_detail;
    Here<P> R{P::Rid::surf_mark_objects_for_redraw};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; the parity doubled and the 1
    // stored (three); the flags' base loaded; the index's clear and the jump
    // to the test.
    R.block(10);
    R.set_ds_word(per_buffer(R, P::ds::objects_redraw), 1);
    const uint16_t flags = R.ds_word(P::ds::cur_object_flags);
    // The count's test at the foot (CMP, JL), reached first by the JMP: the
    // JL taken is the jump back, a poll point, the first pass's included.
    for (uint16_t i = 0;; i++) {
        R.block(2);
        if (!(int16_t(i) < int16_t(R.ds_word(P::ds::object_count)))) break;
        R.poll();
        // The index doubled into BX, the mark's CMP and JE, the index's INC;
        // the flag's clear behind a set mark.
        R.block(5);
        if (R.ds_word(uint16_t(P::ds::object_static + 2 * i)) != 0) R.block(1), R.set_ds_word(uint16_t(flags + 2 * i), 0);
    }
    done(R);
}
