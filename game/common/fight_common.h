// Helpers the fight modules share: the BoxerRecord's fields, the calls into
// the arithmetic routines, and the side of a record. Included by the fight
// modules' _impl.h files only.
#pragma once

#include "game/kit/routine.h"

namespace fight {

// BoxerRecord fields (244 bytes a record; the player's first).
namespace rec {
constexpr uint16_t SIZE = 244;
constexpr uint16_t base_profile = 0x00, work_profile = 0x02, heading = 0x04, position = 0x06;
constexpr uint16_t pos_z = 0x0A, status = 0x0C, stamina = 0x0E, health = 0x10, endurance = 0x12;
constexpr uint16_t step_factor = 0x14, posture = 0x16, recover_timer = 0x1A, tactics_count = 0x1E;
constexpr uint16_t followup_running = 0x20, stance = 0x22, stance_request = 0x24;
constexpr uint16_t punch_requested = 0x26, punch_active = 0x28, punch_word_a = 0x2C, punch_word_b = 0x2E;
constexpr uint16_t punch_record = 0x30, punch_kind = 0x32, punch_slot = 0x34;
constexpr uint16_t reach_base = 0x38, reach_right = 0x3A, reach_left = 0x3C, reach_ext = 0x3E;
constexpr uint16_t motion_active = 0x40, motion_accel = 0x42, motion_brake = 0x44, motion_command = 0x46;
constexpr uint16_t motion = 0x48, animation = 0x4A, frame = 0x4C, step_period = 0x50, frame_count = 0x52;
constexpr uint16_t entry_byte = 0x54, frame_step = 0x56, frame_size = 0x5A, move = 0x5C;
constexpr uint16_t move_slot = 0x6A, seq_armed = 0x6C, seq_length = 0x6E, seq_table = 0x70;
constexpr uint16_t mirrored = 0x72, blend_phase = 0x74, sway_step = 0x76, sway_amp = 0x78, sway_phase = 0x7A;
constexpr uint16_t wobble_step = 0x7C, wobble_amp = 0x7E, wobble_phase = 0x80, condition = 0x82;
constexpr uint16_t side_weight = 0x84, depth_weight = 0x86, stance_rate = 0x88, busy_slots = 0x8A;
constexpr uint16_t slots = 0x8C, rest_frame = 0xF0, followup_code = 0xF2;
}  // namespace rec

// ActionSlot fields (20 bytes; also the layer records).
namespace slot {
constexpr uint16_t SIZE = 20, COUNT = 5;
constexpr uint16_t frame = 0x00, duration = 0x04, time_left = 0x06, weight = 0x08, frame_size = 0x0A;
constexpr uint16_t flags = 0x0C, entry_byte = 0x0D, mode = 0x0E, frame_count = 0x0F, frame_no = 0x10;
constexpr uint16_t reverse = 0x11, free = 0x12;
}  // namespace slot

// BoxerProfile fields (102 bytes).
namespace prof {
constexpr uint16_t SIZE = 102;
constexpr uint16_t attack = 0x00, sidestep = 0x02, step_left = 0x04, punch_left = 0x06, punch_up = 0x08;
constexpr uint16_t first_button = 0x0A, distance = 0x0C, step_factor = 0x0E, endurance_limit = 0x14;
constexpr uint16_t scale_y = 0x16, scale_x = 0x18, scale_z = 0x1A, reaction = 0x1C, word_1e = 0x1E;
constexpr uint16_t lead_scale = 0x22, word_28 = 0x28, mirrored = 0x2A, straight = 0x2E;
}  // namespace prof

constexpr uint16_t ONE = 0x4000;  // 1.0 in Q14

template <class P>
uint16_t fixmul(const Here<P>& R, uint16_t a, uint16_t b) {
    R.call_far(P::Rid::geo_fixmul, a, b);
    return cpu_regs.AX;
}

template <class P>
uint16_t div_q14(const Here<P>& R, uint16_t a, uint16_t b) {
    R.call_far(P::Rid::m3d_div_q14, a, b);
    return cpu_regs.AX;
}

template <class P>
uint16_t lerp(const Here<P>& R, uint16_t a, uint16_t b, uint16_t t) {
    R.call_far(P::Rid::m3d_lerp_q14, a, b, t);
    return cpu_regs.AX;
}

template <class P>
uint16_t draw(const Here<P>& R) {
    R.call_far(P::Rid::ai_random);
    return cpu_regs.AX;
}

// 0 for the player's record, 1 for any other.
template <class P>
uint16_t side_of(uint16_t record) {
    return record == P::ds::player_boxer ? 0 : 1;
}

template <class P>
uint16_t other_of(uint16_t record) {
    return record == P::ds::player_boxer ? P::ds::opponent_boxer : P::ds::player_boxer;
}

inline uint16_t abs16(uint16_t v) { return int16_t(v) < 0 ? uint16_t(0u - v) : v; }
inline int16_t s16(uint16_t v) { return int16_t(v); }

// Signed 32-bit compare of two dwords, as the game compares them.
inline int32_t s32(uint32_t v) { return int32_t(v); }

}  // namespace fight
