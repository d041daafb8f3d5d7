// The figure pose of a boxer (see fight_pose.h). Included only by the file
// of each program that instantiates it. Every addition to a pose wraps in
// 16 bits.
#pragma once

#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_pose.h"
#include "game/common/geometry/geo_angles.h"
#include "game/kit/routine.h"

namespace fight_pose_detail {

// Points a layer record at frame `index` of its animation and applies it.
template <class P>
void apply_layer(Here<P>& R, uint16_t layer, uint16_t frames, uint16_t index, uint16_t pose) {
    R.block(6);
    Far anim = R.ds_far(frames);
    R.set_ds_word(uint16_t(layer + fight::slot::frame), uint16_t(anim.off + 69 * index));
    R.set_ds_word(uint16_t(layer + fight::slot::frame + 2), anim.seg);
    R.block(4 + own_segment_push_cs(R, P::Rid::fight_apply_action_frame));  // PUSH the pose, the layer's MOV and PUSH, (PUSH CS,) CALL
    R.call_far(P::Rid::fight_apply_action_frame, layer, pose);
    R.block(1);  // ADD SP
}

}  // namespace fight_pose_detail

// Adds the slot's current frame to the pose, weighted by the slot's weight
// times the blend weight; AX = 0 either way.
template <class P>
void fight_apply_action_frame() {
    using namespace fight;
    Here<P> R{P::Rid::fight_apply_action_frame};
    R.enter(0);
    // PUSH BP, MOV BP,SP, the slot into BX, the weight's CMP and jump.
    R.block(5);
    const uint16_t s = R.arg(0);
    if (R.ds_word(uint16_t(s + slot::strength)) == 0) {
        R.block(3);  // XOR AX,AX, POP BP, RETF
        cpu_regs.AX = 0;
        return R.leave_ret_far();
    }
    R.block(3);  // PUSH the weight (read again from the slot), PUSH the blend, CALL
    const uint16_t weight = R.ds_word(uint16_t(s + slot::strength));
    const uint16_t w = fixmul(R, R.ds_word(P::ds::blend_weight), weight);
    uint8_t flags = R.ds_byte(uint16_t(s + slot::flags));
    int8_t mode = int8_t(R.ds_byte(uint16_t(s + slot::kind)));
    Far at = R.ds_far(uint16_t(s + slot::frame));
    const uint16_t pose = R.arg(1);  // the pose pointer, taken after the frame's LES
    bool packed = flags & 1;
    // ADD SP and the weight kept; the frame's LES; bit 1's TEST and JZ; the
    // pose pointer and the counter's 0. Skipping the first point: bit 0's
    // TEST and JZ, ADD SI,3 and a JMP for bytes, ADD SI,6 for words.
    R.block(7 + ((flags & 2) ? (packed ? 4 : 3) : 0));
    if (flags & 2) at.off = uint16_t(at.off + (packed ? 3 : 6));
    int shift = (flags & 8) ? 2 : (flags & 4) ? 1 : 0;
    // Each joint: the packed flag's TEST and JZ; packed, each byte's MOV
    // AL and CBW, its SHLs, the first two kept in registers, the shift
    // flags' TESTs and jumps; else the three words' loads; the pointer's
    // ADD; the weight's CMP with 4000h and JNZ, and under another weight
    // the kind's CMP with 2 and JZ, then CMP with 4 and JZ. After it the
    // ADDs into the pose (a product's is its store), the pose pointer's ADD,
    // INC, CMP and JL.
    const bool scaled = w != ONE, two_as_read = mode == 2 || mode == 4;
    const uint32_t kind_test = !scaled ? 0 : mode == 2 ? 2 : 4;
    const uint32_t read = (packed ? 2 + (shift == 2 ? 2 : 4) + 8 + 3 * uint32_t(shift) + 1 : 2 + 3 + 1) + kind_test;
    const uint32_t tail = (!scaled ? 3 : two_as_read ? 2 : 0) + 1 + 3;
    for (uint16_t j = 0; j < 23; j++) {
        R.block(read + 2);
        uint16_t c[3];
        if (packed) {
            uint8_t b[3];
            R.bytes_at(at.seg, at.off, b, 3);
            for (uint16_t i = 0; i < 3; i++) c[i] = uint16_t(int16_t(int8_t(b[i])) * (1 << shift));
        } else {
            R.words_at(at.seg, at.off, c, 3);
        }
        at.off = uint16_t(at.off + (packed ? 3 : 6));
        if (scaled) {
            // Each co-ordinate: PUSH it, PUSH the weight, CALL; ADD SP and
            // the store.
            auto scale = [&](uint16_t& v) {
                R.block(3);
                v = fixmul(R, w, v);
                R.block(2);
            };
            if (!two_as_read) scale(c[0]), scale(c[1]);
            scale(c[2]);
        }
        R.block(tail);
        R.update_words_at(cpu_regs.DS, uint16_t(pose + 6 * j), 3, [&c](int i, uint16_t v) { return uint16_t(v + c[i]); });
        if (j < 22) R.poll();  // the JL taken back
    }
    R.block(3);  // XOR AX,AX, POP BP, RETF
    cpu_regs.AX = 0;
    R.leave_ret_far();
}

// The layers in their fixed order, the busy slots, then the punch's reach.
template <class P>
void fight_boxer_compose_pose() {
    using namespace fight;
    using fight_pose_detail::apply_layer;
    Here<P> R{P::Rid::fight_boxer_compose_pose};
    R.enter(0);
    // The slots' walk keeps its pointer in SI and its count in DI across
    // the frames' calls; both are saved after BP and popped on every way out.
    R.push_regs(Reg::SI, Reg::DI);
    R.block(7);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, the record into BX, the phase's CMP and JNZ
    auto leave = [&](uint32_t before) {
        R.block(before + 2);  // what stands before, and POP DI, POP SI
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    uint16_t record = R.arg(0), pose = R.arg(1);
    auto get = [&](uint16_t f) { return R.ds_word(uint16_t(record + f)); };
    uint16_t phase = get(rec::punch_phase);
    if (phase == 0) {
        R.block(4);  // the running move's and the layer's CMP and JZ
        if (get(rec::sequence_running) != 0 && get(rec::layer_slot) != 0) {
            R.block(4);  // PUSH the pose, PUSH the layer, PUSH CS, CALL
            R.call_far(P::Rid::fight_apply_action_frame, get(rec::layer_slot), pose);
            R.block(1);  // ADD SP
        }
        return leave(2);  // POP DI, POP SI, POP BP, RETF
    }
    // MOV CX,4000h, the phase's CMP with 2 and JZ; past the quotient the
    // result into CX, the record back into BX, CMP with 1 and JZ, the
    // complement (NEG, ADD); the blend's store.
    R.block(3);
    uint16_t blend = ONE;
    if (phase != 2) {
        const uint16_t count = get(rec::frame_count);  // pushed first: the quotient's last argument
        const uint16_t index = get(rec::frame_index);
        blend = div_q14(R, index, count);
        R.block(4 + (phase != 1 ? 2 : 0));
        if (phase != 1) blend = uint16_t(ONE - blend);
    }
    R.block(1);
    R.set_ds_word(P::ds::blend_weight, blend);
    // The exclusion: the tracking word's CMP and JZ, then the side (CMP
    // with the player's record, JNZ, MOV AX,1 and a JMP, or XOR AX,AX), the
    // view word's XOR and the jump.
    const bool tracking = R.ds_word(P::ds::head_tracking) != 0;
    const uint32_t exclusion = 2 + (tracking ? (record == P::ds::player_boxer ? 4 : 3) + 2 : 0);
    bool excluded = tracking && ((record == P::ds::player_boxer ? 1 : 0) ^ R.ds_word(P::ds::view_from_opponent)) != 0;
    // The base layer's switch (CMP, JNZ), then the exclusion.
    const bool base_off = R.ds_word(P::ds::base_layer_off) != 0;
    R.block(2 + (base_off ? 0 : exclusion));
    // The record stays in BX until a call: the layer's routine and the sine
    // (which leaves twice its table index there) take it, and a field of the
    // record pushed after one needs MOV BX,[BP+6] first.
    bool record_in_bx = true;
    auto record_into_bx = [&] {
        const uint32_t n = record_in_bx ? 0 : 1;
        record_in_bx = true;
        return n;
    };
    if (!base_off && !excluded) {
        apply_layer(R, P::ds::base_layer, P::ds::base_frames, get(rec::phase_word), pose);
        record_in_bx = false;
    }
    // The sway's switch, the contest's word (CMP, JNZ), then the exclusion:
    // the charge looks at both words through the peek, and the test reads them.
    const bool sway_off = R.peek_word(cpu_regs.DS, P::ds::sway_layer_off) != 0;
    const bool still = R.peek_word(cpu_regs.DS, P::ds::phase_still) != 0;
    R.block(2 + (sway_off ? 0 : 2 + (still ? 0 : exclusion)));
    if (R.ds_word(P::ds::sway_layer_off) == 0 && (R.ds_word(P::ds::phase_still) != 0 || !excluded)) {  // kept for a viewing boxer outside a contest
        // (The record into BX,) the phase's PUSH and CALL; ADD SP, the
        // record into BX, the size's PUSH, PUSH AX and CALL; ADD SP and the
        // centre's ADD.
        R.block(record_into_bx() + 2);
        sine(R, get(rec::phase_a));
        record_in_bx = false;
        R.block(1 + record_into_bx() + 3);
        const uint16_t scaled = fixmul(R, get(rec::phase_a_size), cpu_regs.AX);
        R.block(2);
        uint16_t row = uint16_t(scaled + R.ds_word(P::ds::sway_centre));
        apply_layer(R, P::ds::sway_layer, P::ds::sway_frames, row, pose);
        record_in_bx = false;
    }
    R.block(2);
    if (R.ds_word(P::ds::wobble_layer_off) == 0) {
        R.block(record_into_bx() + 2);
        sine(R, get(rec::phase_b));
        record_in_bx = false;
        R.block(1 + record_into_bx() + 3);
        const uint16_t scaled = fixmul(R, get(rec::phase_b_size), cpu_regs.AX);
        R.block(2);
        uint16_t row = uint16_t(scaled + R.ds_word(P::ds::wobble_centre));
        apply_layer(R, P::ds::wobble_layer, P::ds::wobble_frames, row, pose);
    }
    // The motion layer's switch (CMP, JNZ), then the record back into BX
    // and the amount's CMP and JZ.
    R.block(R.peek_word(cpu_regs.DS, P::ds::motion_layer_off) != 0 ? 2 : 5);  // the charge's look, through the peek
    // Each scaled layer: its factor's loads, PUSHes and CALL before the
    // product, the ADD SP after it.
    auto scaled_layer = [&](uint16_t layer, uint16_t frames, uint16_t scale, uint16_t v, uint16_t before) {
        R.block(before);
        const uint16_t index = fixmul(R, R.ds_word(scale), v);
        R.block(1);
        apply_layer(R, layer, frames, index, pose);
    };
    if (R.ds_word(P::ds::motion_layer_off) == 0 && get(rec::motion_amount) != 0)  // MOV, ADD, PUSH, PUSH, CALL
        scaled_layer(P::ds::motion_layer, P::ds::motion_frames, P::ds::motion_scale,
                     uint16_t(get(rec::motion_amount) + 0x2000), 5);
    int16_t side = s16(get(rec::motion_a));
    // The record back into BX, the side's CMP with 0 and JLE, then CMP and
    // JGE for the other side; after the first side's layer a JMP past the
    // other; the record into BX again and the depth's CMP and JZ.
    R.block(side > 0 ? 3 : 5);
    if (side > 0)  // MOV AX and PUSH, PUSH the scale, CALL
        scaled_layer(P::ds::side_plus_layer, P::ds::side_plus_frames, P::ds::side_plus_scale, uint16_t(side), 4);
    else if (side < 0)  // MOV AX, NEG, PUSH, PUSH the scale, CALL
        scaled_layer(P::ds::side_minus_layer, P::ds::side_minus_frames, P::ds::side_minus_scale, uint16_t(-side), 5);
    R.block((side > 0 ? 1 : 0) + 3);
    if (get(rec::motion_b) != 0)  // PUSH the word, PUSH the scale, CALL
        scaled_layer(P::ds::depth_layer, P::ds::depth_frames, P::ds::depth_scale, get(rec::motion_b), 3);
    R.block(2);
    if (R.ds_word(P::ds::slot_layers_off) == 0) {
        R.block(3);  // MOV SI,[BP+6], ADD SI to the first slot, XOR DI,DI
        cpu_regs.SI = uint16_t(record + rec::slots);
        cpu_regs.DI = 0;
        for (uint16_t k = 0; k < fight::SLOTS; k = cpu_regs.DI) {
            const uint16_t s = cpu_regs.SI;
            // The free byte's CMP and JNZ, the weight's CMP and JZ; after
            // the call the slot pointer's ADD, INC, CMP and JL, which polls
            // where it goes back.
            const bool busy = R.ds_byte(uint16_t(s + slot::free)) == 0;
            R.block(busy ? 4 : 2);
            if (busy && R.ds_word(uint16_t(s + slot::strength)) != 0) {
                R.block(4);  // PUSH the pose, PUSH the slot, PUSH CS, CALL
                R.call_far(P::Rid::fight_apply_action_frame, s, pose);
                R.block(1);  // ADD SP
            }
            R.block(4);
            cpu_regs.SI = uint16_t(s + fight::SLOT);
            cpu_regs.DI = uint16_t(k + 1);
            if (k + 1 < fight::SLOTS) R.poll();
        }
    }
    // Each way out below is POP DI, POP SI, POP BP and RETF.
    R.block(2);
    if (get(rec::punch_armed) == 0) {
        return leave(2);  // POP DI, POP SI, POP BP, RETF
    }
    R.block(8);
    uint16_t punch = get(rec::punch_entry);
    int16_t peak = s16(R.ds_word(uint16_t(punch + 0x0C)));
    int16_t frame_no = int8_t(R.ds_byte(uint16_t(get(rec::punch_slot) + slot::frame_index)));
    int16_t d = s16(abs16(uint16_t(peak - frame_no)));
    if (d >= peak) {
        return leave(2);  // POP DI, POP SI, POP BP, RETF
    }
    const uint16_t part = div_q14(R, uint16_t(d), uint16_t(peak));
    R.block(5);  // MOV DX,4000h, SUB, PUSH DX, PUSH the height, CALL
    uint16_t reach = fixmul(R, get(rec::fist_height), uint16_t(ONE - part));
    R.block(4);  // ADD SP, the store, OR and JZ
    if (reach == 0) {
        return leave(2);  // POP DI, POP SI, POP BP, RETF
    }
    R.block(8);
    uint16_t half = uint16_t(int16_t(uint16_t(reach - (s16(reach) < 0 ? 0xFFFF : 0))) >> 1);
    uint16_t first = R.ds_word(punch) == 21 ? 19 : 15;
    const uint16_t adds[3] = {half, reach, reach};
    for (uint16_t n = 0; n < 3; n++) {
        uint16_t at = uint16_t(pose + 6 * (first + n) + 2);
        R.set_ds_word(at, uint16_t(R.ds_word(at) + adds[n]));
    }
    leave(3 + 2);  // the three ADDs into the pose, POP DI, POP SI, POP BP, RETF
}
