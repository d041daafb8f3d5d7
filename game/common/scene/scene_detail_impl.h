// Detail level and its automatic adjustment (see scene_detail.h). Included
// only by the file of each program that instantiates it.
#pragma once

#include "game/common/scene/scene_detail.h"
#include "game/kit/routine.h"

namespace scene_detail_detail {

constexpr uint16_t TOP = 6;
constexpr uint16_t FRAMES = 5, NEUTRAL_TIME = 160;  // a ring of five durations, 800 in all
constexpr int16_t FAST = 600, SLOW = 1000;          // totals that raise and lower the level

// Per level: head, figure, object and draw detail, the shoulders switch of
// the figure drawing. `detail_enabled` is 1 at every level.
struct Row {
    uint16_t head, figure, object, draw, shoulders_off;
};
constexpr Row ROWS[TOP + 1] = {
    {2, 1, 1, 1, 1}, {2, 2, 2, 2, 1}, {2, 3, 2, 2, 1}, {2, 3, 2, 3, 1},
    {2, 4, 2, 3, 0}, {3, 5, 2, 3, 0}, {3, 5, 2, 4, 0},
};

// INC WORD [index] in place, then CMP WORD [index],5: whether the ring's
// index has come to its end.
template <class P>
bool step_index(const auto& R) {
    R.set_ds_word(P::ds::frame_time_index, uint16_t(R.ds_word(P::ds::frame_time_index) + 1));
    return int16_t(R.ds_word(P::ds::frame_time_index)) >= int16_t(FRAMES);
}

}  // namespace scene_detail_detail

// Stores the level; a level 0..6 (unsigned) sets the detail words, any
// other leaves them. The projection tables are recomputed and the screen
// redrawn either way.
template <class P>
void scene_set_projection() {
    using namespace scene_detail_detail;
    Here<P> R{P::Rid::scene_set_projection};
    R.enter(0);
    R.block(6);  // PUSH BP; MOV BP,SP; MOV BX,[BP+6]; MOV [level],BX; CMP BX,6; JA
    const uint16_t level = R.arg(0);
    R.set_ds_word(P::ds::detail_level, level);
    if (level <= TOP) {
        R.block(9);  // SHL BX,1; JMP CS:[table+BX]; six stores; JMP back
        const Row& r = ROWS[level];
        R.set_ds_word(P::ds::head_detail, r.head);
        R.set_ds_word(P::ds::draw3d_trunk_style, r.figure);
        R.set_ds_word(P::ds::object_detail, r.object);
        R.set_ds_word(P::ds::draw3d_body_detail, r.draw);
        R.set_ds_word(P::ds::draw3d_toe_discs, 1);
        R.set_ds_word(P::ds::draw3d_shoulders_off, r.shoulders_off);
        R.poll();  // each level's case jumps back to the code they share
    }
    R.block(1);  // CALL FAR
    R.call_far(P::Rid::cam_projection_tables);
    R.block(3);  // MOV WORD [redraw],1; POP BP; RETF
    R.set_ds_word(P::ds::screen_redraw, 1);
    R.leave_ret_far();
}

// One level up (up non-zero) unless at 6, or down unless at 0: equality
// tests only, so a level above 6 keeps rising. The 44 bytes from 0AB2 hold
// each way's level loaded into AX before its test (CMP WORD [level],n on
// both ways would need 47), so a way that stops at its limit runs the load
// too.
template <class P>
void scene_set_view_distance() {
    using scene_detail_detail::TOP;
    Here<P> R{P::Rid::scene_set_view_distance};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; CMP WORD [BP+6],0; JE
    const bool up = R.arg(0) != 0;
    R.block(3);  // MOV AX,[level]; CMP AX,6 or 0; JE
    const uint16_t level = R.ds_word(P::ds::detail_level);
    if (up) {
        if (level != TOP) {
            R.block(4);  // INC AX; PUSH AX; PUSH CS; CALL
            R.call_far(P::Rid::scene_set_projection, uint16_t(level + 1));
            R.block(2);  // POP CX; JMP
        }
    } else {
        if (level != 0) {
            R.block(4);  // DEC AX; PUSH AX; PUSH CS; CALL
            R.call_far(P::Rid::scene_set_projection, uint16_t(level - 1));
            R.block(1);  // POP CX
        }
    }
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// Restarts the measurement: five neutral durations, no clock yet; AX = 0.
// The ring's index is the loop counter in memory, tested at the loop's foot
// (the 50 bytes from 0ADE hold no jump into a test at the head). They are
// filled exactly: the first store (6 bytes) puts the loop's head 6 bytes
// in, its pass (23) the way out 1Dh in, and the way out takes the 21 left.
template <class P>
void scene_refresh() {
    using namespace scene_detail_detail;
    Here<P> R{P::Rid::scene_refresh};
    const Ip head{uint16_t(R.entry + 0x06)}, out{uint16_t(R.entry + 0x1D)};
    R.block(1);  // MOV WORD [index],0
    R.set_ds_word(P::ds::frame_time_index, 0);
    for (;;) {
        // MOV BX,[index]; SHL BX,1; MOV WORD [BX+times],0A0h; INC WORD [index];
        // CMP WORD [index],5; JL
        R.block(6, head);
        const uint16_t i = R.ds_word(P::ds::frame_time_index);
        R.set_ds_word(uint16_t(P::ds::frame_times + 2 * i), NEUTRAL_TIME);
        if (step_index<P>(R)) break;
        R.poll(head);
    }
    R.block(6, out);  // MOV [index],0; MOV [total],320h; XOR AX,AX; MOV [clock+2],AX; MOV [clock],AX; RETF
    R.set_ds_word(P::ds::frame_time_index, 0);
    R.set_ds_word(P::ds::frame_time_total, FRAMES * NEUTRAL_TIME);
    cpu_regs.AX = 0;  // the zero both clock words take, left in AX
    R.set_ds_word(uint16_t(P::ds::frame_time_clock + 2), 0);
    R.set_ds_word(P::ds::frame_time_clock, 0);
    R.ret_far();
}

template <class P>
void scene_set_update() {
    Here<P> R{P::Rid::scene_set_update};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; MOV AX,[BP+6]; MOV [auto],AX
    R.set_ds_word(P::ds::auto_detail, R.arg(0));
    R.block(2);  // PUSH CS; CALL
    R.call_far(P::Rid::scene_refresh);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// Once a drawn frame: the duration since the last call enters the ring, and
// a total below 600 raises the level, above 1000 lowers it.
template <class P>
void scene_update_all() {
    using namespace scene_detail_detail;
    Here<P> R{P::Rid::scene_update_all};
    R.block(4);
    if (R.ds_dword(P::ds::frame_time_clock) != 0) {
        R.block(14);
        const uint16_t now = R.ds_word(P::ds::fight_clock);
        int16_t d = int16_t(uint16_t(now - R.ds_word(P::ds::frame_time_clock)));
        if (d < 0) {
            R.block(1);  // the clamp's XOR
            d = 0;
        }
        const uint16_t i = R.ds_word(P::ds::frame_time_index);
        const uint16_t slot = uint16_t(P::ds::frame_times + 2 * i);
        const uint16_t total = R.ds_word(P::ds::frame_time_total);
        R.set_ds_word(P::ds::frame_time_total, uint16_t(total - R.ds_word(slot) + uint16_t(d)));
        R.set_ds_word(slot, uint16_t(d));
        // INC WORD [index] in place, then the wrap stores 0 over it
        if (step_index<P>(R)) {
            R.block(1);  // MOV WORD [index],0
            R.set_ds_word(P::ds::frame_time_index, 0);
        }
    }
    R.block(4);
    R.set_ds_dword(P::ds::frame_time_clock, R.ds_dword(P::ds::fight_clock));
    // Each test compares the word in memory: the total only after the
    // level passes, both again on the way down.
    auto level = [&] { return int16_t(R.ds_word(P::ds::detail_level)); };
    auto total = [&] { return int16_t(R.ds_word(P::ds::frame_time_total)); };
    R.block(4);
    if (level() < int16_t(TOP) && total() < FAST) {
        R.block(4);  // MOV AX,1; PUSH AX; PUSH CS; CALL
        R.call_far(P::Rid::scene_set_view_distance, uint16_t(1));
        R.block(3);  // POP CX; PUSH CS; CALL
        R.call_far(P::Rid::scene_refresh);
        R.block(1);  // JMP
    } else {
        R.block(2);  // CMP WORD [level],0; JE
        if (level() != 0) {
            R.block(2);  // CMP WORD [total],1000; JLE
            if (total() > SLOW) {
                R.block(4);  // XOR AX,AX; PUSH AX; PUSH CS; CALL
                R.call_far(P::Rid::scene_set_view_distance, uint16_t(0));
                R.block(3);  // POP CX; PUSH CS; CALL
                R.call_far(P::Rid::scene_refresh);
            }
        }
    }
    R.block(1);
    R.ret_far();
}
