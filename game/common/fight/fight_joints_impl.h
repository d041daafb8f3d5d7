// Animation frames and joints (see fight_joints.h). Included only by the
// file of each program that instantiates it.
//
// A frame is 23 points (24 when flag bit 1 stores a leading extra point):
// three signed words each, or with flag bit 0 three signed bytes, times 4
// with bit 3 or else times 2 with bit 2.
#pragma once

#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_joints.h"
#include "game/common/geometry/geo_angles.h"
#include "game/kit/routine.h"

namespace fight_joints_detail {

struct Point {
    uint16_t x, y, z;
};

// Point q of the frame at `frame` with the entry flags `flags`.
template <class P>
Point frame_point(Here<P>& R, Far frame, uint8_t flags, uint16_t q) {
    if (!(flags & 1)) {
        uint16_t at = uint16_t(frame.off + 6 * q);
        return {R.word_at(frame.seg, at), R.word_at(frame.seg, uint16_t(at + 2)), R.word_at(frame.seg, uint16_t(at + 4))};
    }
    int shift = (flags & 8) ? 2 : (flags & 4) ? 1 : 0;
    uint16_t at = uint16_t(frame.off + 3 * q);
    auto b = [&](uint16_t o) {
        return uint16_t(int16_t(int8_t(R.byte_at(frame.seg, uint16_t(at + o)))) * (1 << shift));
    };
    return {b(0), b(1), b(2)};
}

// The instructions that take point q of a frame after the flags are in
// hand: the index's MOV and, with bit 1, its INC (the flags' TEST and JZ
// first); bit 0's TEST and JNZ; unpacked, the size's MOV and IMUL, the
// pointer's load (LES) and ADD and the three words' loads, and a JMP over
// the packed way; packed, the size's MOV and IMUL, LES and ADD, the shift
// chosen by bit 3 (TEST, JZ, MOV CL, JMP) or bit 2 (TEST, JZ, TEST, JZ,
// MOV CL), and each byte's MOV AL, CBW and SHL AX,CL.
inline uint32_t frame_point_steps(uint8_t flags) {
    const uint32_t index = (flags & 2) ? 4 : 3;
    if (!(flags & 1)) return index + 2 + 2 + 2 + 3 + 1;
    return index + 2 + 2 + 2 + ((flags & 8) ? 4 : 5) + 3 * 3;
}

// Adds the three signed bytes of row L, joint j of a posture table: at
// 3 x (69L + j), joint j of frame 3L of the table's 69-byte frames.
template <class P>
void add_offset(Here<P>& R, uint16_t table, uint16_t row, uint16_t j) {
    // The table's LES; MOV AX,69, IMUL by the row, ADD j, MOV DX,3, IMUL;
    // ADD BX,AX; each byte's MOV AL, CBW and ADD into the sum.
    R.block(1 + 5 + 1 + 3 * 3);
    Far t = R.ds_far(table);
    uint16_t at = uint16_t(t.off + 3 * (69 * row + j));
    for (uint16_t c = 0; c < 3; c++) {
        uint16_t v = uint16_t(int16_t(int8_t(R.byte_at(t.seg, uint16_t(at + c)))));
        uint16_t out = uint16_t(P::ds::pose_result + 2 * c);
        R.set_ds_word(out, uint16_t(R.ds_word(out) + v));
    }
}

// The phase's PUSH and CALL; ADD SP, the size's PUSH, PUSH AX and CALL;
// ADD SP and the centre's ADD.
template <class P>
uint16_t oscillation_row(Here<P>& R, uint16_t record, uint16_t amp, uint16_t phase, uint16_t centre) {
    R.block(2);
    sine(R, R.ds_word(uint16_t(record + phase)));
    R.block(1 + 3);
    uint16_t v = fixmul(R, R.ds_word(uint16_t(record + amp)), cpu_regs.AX);
    R.block(2);
    return uint16_t(v + R.ds_word(centre));
}

// A posture row scaled by a Q14 product: the pushes and CALL before the
// product (`before`), the ADD SP after it.
template <class P>
uint16_t scaled_row(Here<P>& R, uint16_t a, uint16_t b, unsigned before) {
    R.block(before);
    const uint16_t v = fixmul(R, a, b);
    R.block(1);
    return v;
}

}  // namespace fight_joints_detail

// Makes the record's animation entry current; AX = its frame stride.
template <class P>
void fight_boxer_load_frame() {
    using namespace fight;
    Here<P> R{P::Rid::fight_boxer_load_frame};
    R.enter(4);  // two local words
    // The frame, the entry's word at [BP-2], the far pointer's six moves,
    // each signed byte's five (MOV BX, MOV AL, CBW, MOV BX, MOV) and the
    // zero's two.
    // Each copy loads the entry from [BP-2] into BX and then the record
    // from its argument word for the store.
    constexpr int ENTRY = -2, COUNT = -4;
    R.block(24);
    R.set_local(ENTRY, R.ds_word(uint16_t(R.arg(0) + rec::anim_entry)));
    const Far frames = R.ds_far(R.local(ENTRY));
    R.set_ds_far(uint16_t(R.arg(0) + rec::frame), frames);
    const uint16_t count = uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(R.local(ENTRY) + 4)))));
    R.set_ds_word(uint16_t(R.arg(0) + rec::frame_count), count);
    const uint16_t kind = uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(R.local(ENTRY) + 5)))));
    R.set_ds_word(uint16_t(R.arg(0) + rec::anim_kind), kind);
    R.set_ds_word(uint16_t(R.arg(0) + rec::frame_index), 0);
    // Each flag bit is the entry's MOV BX,[BP-2] (the 116 bytes hold it
    // twice), a TEST of the flag byte and a JZ over a MOV AX and a JMP, the
    // count's store at [BP-4] after the first; the size multiplied into the
    // count, stored, and the frame left (six).
    const bool joints24 = R.ds_byte(uint16_t(R.local(ENTRY) + 7)) & 2;
    R.block(joints24 ? 6 : 5);
    R.set_local(COUNT, joints24 ? 24 : 23);
    const bool bytes = R.ds_byte(uint16_t(R.local(ENTRY) + 7)) & 1;
    R.block(bytes ? 5 : 4);
    R.block(6);
    cpu_regs.AX = uint16_t(R.local(COUNT) * (bytes ? 3 : 6));  // the stride is the result too
    R.set_ds_word(uint16_t(R.arg(0) + rec::frame_stride), cpu_regs.AX);
    R.leave_ret_far();
}

// Joint j of the boxer: frame point, posture offsets, busy slots, then the
// body proportions; AX = the result Vec3 (overwritten by each call).
template <class P>
void fight_boxer_pose_step() {
    using namespace fight;
    using namespace fight_joints_detail;
    Here<P> R{P::Rid::fight_boxer_pose_step};
    R.enter(0);
    // The slots' walk keeps its pointer in SI and its count in DI across the
    // products' calls; both are saved after BP and popped at the way out.
    R.push_regs(Reg::SI, Reg::DI);
    uint16_t record = R.arg(0), j = R.arg(1);
    auto get = [&](uint16_t f) { return R.ds_word(uint16_t(record + f)); };
    uint8_t f = R.ds_byte(uint16_t(get(rec::anim_entry) + 7));
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; the record into BX, its entry,
    // the flags' MOV AL, CBW and MOV CX,AX; the point's steps; the three
    // stores.
    R.block(4 + 5 + frame_point_steps(f) + 3);
    Point p = frame_point(R, R.ds_far(uint16_t(record + rec::frame)), f, uint16_t((f & 2) ? j + 1 : j));
    R.set_ds_word(P::ds::pose_result, p.x);
    R.set_ds_word(uint16_t(P::ds::pose_result + 2), p.y);
    R.set_ds_word(uint16_t(P::ds::pose_result + 4), p.z);
    R.block(2);
    if (R.ds_word(P::ds::base_layer_off) == 0) add_offset(R, P::ds::base_frames, get(rec::phase_word), j);
    R.block(2);
    if (R.ds_word(P::ds::sway_layer_off) == 0)
        add_offset(R, P::ds::sway_frames, oscillation_row(R, record, rec::phase_a_size, rec::phase_a, P::ds::sway_centre), j);
    R.block(2);
    if (R.ds_word(P::ds::wobble_layer_off) == 0)
        add_offset(R, P::ds::wobble_frames,
                   oscillation_row(R, record, rec::phase_b_size, rec::phase_b, P::ds::wobble_centre), j);
    // The layer word's CMP and JNZ, then the amount's CMP and JZ.
    const bool motion_on = R.ds_word(P::ds::motion_layer_off) == 0;
    R.block(motion_on ? 4 : 2);
    if (motion_on && get(rec::motion_amount) != 0) {  // MOV, ADD, PUSH, PUSH the scale, CALL
        const uint16_t amount = uint16_t(get(rec::motion_amount) + 0x2000);
        const uint16_t scale = R.ds_word(P::ds::motion_scale);
        add_offset(R, P::ds::motion_frames, scaled_row(R, amount, scale, 5), j);
    }
    R.block(3);
    int16_t side = s16(get(rec::motion_a));
    if (side > 0)  // MOV AX and PUSH, PUSH the scale, CALL
        add_offset(R, P::ds::side_plus_frames, scaled_row(R, R.ds_word(P::ds::side_plus_scale), uint16_t(side), 4), j);
    else if (side < 0)  // MOV AX, NEG, PUSH, PUSH the scale, CALL
        add_offset(R, P::ds::side_minus_frames, scaled_row(R, R.ds_word(P::ds::side_minus_scale), uint16_t(-side), 5),
                   j);
    R.block(2);
    if (get(rec::motion_b) != 0) {  // PUSH the word, PUSH the scale, CALL
        const uint16_t depth = get(rec::motion_b);
        const uint16_t scale = R.ds_word(P::ds::depth_scale);
        add_offset(R, P::ds::depth_frames, scaled_row(R, scale, depth, 3), j);
    }
    R.block(3);  // MOV SI,[BP+6], ADD SI to the first slot, XOR DI,DI
    cpu_regs.SI = uint16_t(R.arg(0) + rec::slots);
    cpu_regs.DI = 0;
    for (uint16_t k = 0; k < fight::SLOTS; k = cpu_regs.DI) {
        R.block(3);
        const uint16_t s = cpu_regs.SI;
        // Each slot ends in the pointer's ADD, the index's INC, CMP and JL
        // back, which the last slot's does not take.
        auto next = [&] {
            R.block(4);
            cpu_regs.SI = uint16_t(s + fight::SLOT);
            cpu_regs.DI = uint16_t(k + 1);
            if (k + 1 < fight::SLOTS) R.poll();
        };
        if (R.ds_byte(uint16_t(s + slot::free)) != 0) {
            next();
            continue;
        }
        uint8_t sf = R.ds_byte(uint16_t(s + slot::flags));
        // The slot's flags (MOV AL, CBW, MOV CX,AX) and the point's steps.
        R.block(3 + frame_point_steps(sf));
        Point q = frame_point(R, R.ds_far(uint16_t(s + slot::frame)), sf, uint16_t((sf & 2) ? j + 1 : j));
        uint16_t w = R.ds_word(uint16_t(s + slot::strength));
        uint8_t mode = R.ds_byte(uint16_t(s + slot::kind));
        // Each product: the weight and the co-ordinate pushed, the CALL;
        // ADD SP and the result's store after it.
        if (w != ONE) {
            if (mode != 2 && mode != 4) {
                R.block(3);
                q.x = fixmul(R, q.x, w);
                R.block(2 + 3);
                q.y = fixmul(R, q.y, w);
                R.block(2);
            }
            R.block(3);
            q.z = fixmul(R, q.z, w);
            R.block(2);
        }
        // Each coordinate is added into the result (ADD from AX); after a
        // product that ADD is the result's store charged with it.
        const uint32_t products = w == ONE ? 0 : (mode != 2 && mode != 4) ? 3 : 1;
        if (products < 3) R.block(3 - products);
        uint16_t c[3] = {q.x, q.y, q.z};
        for (uint16_t i = 0; i < 3; i++) {
            uint16_t out = uint16_t(P::ds::pose_result + 2 * i);
            R.set_ds_word(out, uint16_t(R.ds_word(out) + c[i]));
        }
        next();
    }
    // The record's word into BX and the profile's through it (MOV BX,[BP+6];
    // MOV BX,[BX]), its three factors pushed, the sum's MOV and PUSH, the
    // CALL.
    R.block(8);
    uint16_t base = R.ds_word(uint16_t(R.arg(0) + rec::profile));
    const uint16_t depth = R.ds_word(uint16_t(base + profile::depth_scale));
    const uint16_t height = R.ds_word(uint16_t(base + profile::height_scale));
    const uint16_t width = R.ds_word(uint16_t(base + profile::width_scale));
    R.call_far(P::Rid::m3d_blend_q14, P::ds::pose_result, width, height, depth);
    R.block(6);  // the arguments' removal, MOV AX, POP DI, POP SI, POP BP, RETF
    cpu_regs.AX = P::ds::pose_result;
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

namespace fight_joints_detail {

// The joint scalings' steps inside their frames, shared by the routines and
// by the in-line calls (call_far_framed_leaf) of the pose's scaling: the
// joint's y, or its x, y and z, times the pose's factors.
template <class P>
struct ScaleY {
    // PUSH BP, MOV BP,SP, the factor pushed, the joint into BX, its y pushed,
    // the far call; ADD SP,4, the joint into BX again, the store, POP BP,
    // RETF: the thirty bytes to the next entry.
    template <class Ctx, class Arg>
    KIT_INLINE void operator()(const Ctx& R, Arg arg) const {
        R.block(6);
        const uint16_t factor = R.ds_word(P::ds::pose_scale_y);
        const uint16_t y = uint16_t(arg(0) + 2);
        const uint16_t v = fixmul(R, R.ds_word(y), factor);
        R.block(5);
        cpu_regs.BX = arg(0);
        R.set_ds_word(y, v);
    }
};
template <class P>
struct ScaleXyz {
    // PUSH BP, MOV BP,SP, the x factor pushed, the joint into BX, its x
    // pushed, the far call; after each product ADD SP,4, the joint into BX
    // again and the store, then the next factor and coordinate pushed and
    // the far call, or after z POP BP and RETF: 6, 6, 6 and 5, the seventy
    // bytes to the next entry.
    template <class Ctx, class Arg>
    KIT_INLINE void operator()(const Ctx& R, Arg arg) const {
        const uint16_t factors[3] = {P::ds::pose_scale_x, P::ds::pose_scale_y, P::ds::pose_scale_z};
        R.block(6);
        for (uint16_t c = 0; c < 3; c++) {
            const uint16_t factor = R.ds_word(factors[c]);
            const uint16_t at = uint16_t(arg(0) + 2 * c);
            const uint16_t v = fixmul(R, R.ds_word(at), factor);
            R.block(c < 2 ? 6 : 5);
            cpu_regs.BX = arg(0);
            R.set_ds_word(at, v);
        }
    }
};

}  // namespace fight_joints_detail

template <class P>
void fight_scale_joint_y() {
    kit_leaf_routine<P>(P::Rid::fight_scale_joint_y, fight_joints_detail::ScaleY<P>{});
}

template <class P>
void fight_scale_joint_xyz() {
    kit_leaf_routine<P>(P::Rid::fight_scale_joint_xyz, fight_joints_detail::ScaleXyz<P>{});
}

// Joints 0 to 10 get the y factor only, 11 to 22 all three. The joint count
// is the frame's one word; the pose argument itself walks on, 6 a joint.
template <class P>
void fight_scale_pose() {
    Here<P> R{P::Rid::fight_scale_pose};
    R.enter(2);
    // PUSH BP, MOV BP,SP, SUB SP,2; each factor's MOV AX and store; the
    // count's MOV [BP-2],0.
    R.block(10);
    R.set_ds_word(P::ds::pose_scale_x, R.arg(1));
    R.set_ds_word(P::ds::pose_scale_y, R.arg(2));
    R.set_ds_word(P::ds::pose_scale_z, R.arg(3));
    using namespace fight_joints_detail;
    // The count lives at [BP-2] and the pose word at [BP+6]: each pass tests
    // the count, pushes the pose word, then adds 6 to it and steps and
    // tests the count in place.
    R.set_local(-2, 0);
    for (;;) {
        R.block(4);  // the joint's test and its push, PUSH CS, CALL
        const bool y_only = s16(R.local(-2)) <= 10;
        const uint16_t joint = R.arg(0);
        if (y_only)
            R.call_far_framed_leaf(Ip{R.entry}, P::Rid::fight_scale_joint_y, &fight_scale_joint_y<P>, ScaleY<P>{}, joint);
        else
            R.call_far_framed_leaf(Ip{R.entry}, P::Rid::fight_scale_joint_xyz, &fight_scale_joint_xyz<P>, ScaleXyz<P>{},
                                   joint);
        // POP CX, the pose word's ADD, the count's INC, CMP and jump back.
        R.block(5);
        R.set_arg(0, uint16_t(R.arg(0) + 6));
        R.set_local(-2, uint16_t(R.local(-2) + 1));
        if (s16(R.local(-2)) >= 23) break;  // no jump back after the last joint
        R.poll();
    }
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// Mirrors a figure pose: x := -x for every joint. The joint count is the
// frame's one word, SI is kept, and the pose argument walks on, 6 a joint.
// The count is tested after each joint, so the loop jumps back 22 times.
template <class P>
void fight_update_figures() {
    Here<P> R{P::Rid::fight_update_figures};
    R.enter(2);
    R.push_regs(Reg::SI);
    // PUSH BP, MOV BP,SP, SUB SP,2, PUSH SI, MOV [BP-2],0.
    R.block(5);
    R.set_local(-2, 0);
    for (;;) {
        // x := -x through AX with the pose word loaded twice (MOV BX,[BP+6];
        // MOV AX,[BX]; NEG AX; MOV BX,[BP+6]; MOV [BX],AX: the form whose
        // bytes fill the routine's 42 to the next entry), the count's INC,
        // the pose word's ADD 6, the count's CMP with 23 and JL back: each
        // in place in the frame.
        R.block(9);
        const uint16_t x = R.ds_word(R.arg(0));
        R.set_ds_word(R.arg(0), uint16_t(0u - x));
        R.set_local(-2, uint16_t(R.local(-2) + 1));
        R.set_arg(0, uint16_t(R.arg(0) + 6));
        if (s16(R.local(-2)) >= 23) break;
        R.poll();
    }
    R.block(4);  // POP SI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// Marks boxer i self-acting; a boxer just placed for the presentation
// (posture 10) also stands up in its standing animation at full health.
template <class P>
void fight_boxer_set_presentation_pose() {
    using namespace fight;
    Here<P> R{P::Rid::fight_boxer_set_presentation_pose};
    R.enter(2);  // the record at [BP-2]
    // PUSH BP, MOV BP,SP, SUB SP,2; MOV AX,244 and IMUL by the index word,
    // the table's ADD and the record's store; the index into BX, SHL and the
    // flag's store; the record into BX, the posture's CMP and JNZ to the exit.
    // The 86 bytes to the next entry hold this with the record pushed from
    // BX at both calls and the ADD SP kept: 85 and the pad. The calls
    // return 30h and 46h bytes in; the exit, where the JNZ lands, stands
    // 51h in.
    const Ip loaded{uint16_t(R.entry + 0x30)}, started{uint16_t(R.entry + 0x46)}, out{uint16_t(R.entry + 0x51)};
    R.block(13);
    R.set_local(-2, uint16_t(P::ds::player_boxer + fight::RECORD * R.arg(0)));
    R.set_ds_word(uint16_t(P::ds::presentation_flags + 2 * R.arg(0)), 1);
    uint16_t record = R.local(-2);
    if (R.ds_word(uint16_t(record + rec::posture)) != 10) {
        R.block(3, out);  // MOV SP,BP, POP BP, RETF
        return R.leave_ret_far();
    }
    R.block(4);  // the entry's store, PUSH BX, PUSH CS, CALL
    R.set_ds_word(uint16_t(record + rec::anim_entry), P::ds::arena_entries);
    R.call_far(loaded, P::Rid::fight_boxer_load_frame, record);
    R.block(3, loaded);  // POP CX, the record into BX, the posture's store
    record = R.local(-2);
    R.set_ds_word(uint16_t(record + rec::posture), 1);
    R.block(7);  // the count's and the sequence's MOV and PUSH, PUSH BX, PUSH CS, CALL
    R.call_far(started, P::Rid::fight_boxer_start_sequence, record, P::ds::presentation_sequence, uint16_t(1));
    R.block(6, started);  // ADD SP,6, the record into BX, the health's store, MOV SP,BP, POP BP, RETF
    record = R.local(-2);
    R.set_ds_word(uint16_t(record + rec::health), ONE);
    R.leave_ret_far();
}
