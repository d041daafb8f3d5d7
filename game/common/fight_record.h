// The fight engine's records: field offsets of the boxer record, its state
// slots, the statistics record and the game data records (profile, punch,
// move and animation entries), shared by all the fight modules.
#pragma once

#include <cstdint>

namespace fight {

// BoxerRecord, 244 bytes; boxer i at player_boxer + 244 * i.
constexpr uint16_t RECORD = 244;
namespace rec {
constexpr uint16_t profile = 0x00, style = 0x02, heading = 0x04, pos = 0x06, pos_x = 0x06, pos_y = 0x08,
                   pos_z = 0x0A, status = 0x0C, stamina = 0x0E, health = 0x10, endurance = 0x12,
                   base_step = 0x14, posture = 0x16, last_command = 0x19, recover_timer = 0x1A,
                   turn_timer = 0x1C, hit_word = 0x1E, contact_word = 0x20, step_state = 0x22,
                   step_command = 0x24, hold = 0x26, punch_armed = 0x28, fading = 0x2A,
                   punch_spoiled = 0x2C, closest_approach = 0x2E, punch_entry = 0x30, punch_index = 0x32,
                   punch_slot = 0x34, fading_slot = 0x36, fist_height = 0x3E, motion_on = 0x40,
                   motion_dir = 0x46, motion_amount = 0x48, anim_entry = 0x4A, frame = 0x4C, step = 0x50,
                   frame_count = 0x52, anim_kind = 0x54, frame_index = 0x56, tick_budget = 0x58,
                   frame_stride = 0x5A, sequence_running = 0x5C, moves_left = 0x5E, move_steps = 0x60,
                   move_turn = 0x62, move_start_time = 0x64, move_entry = 0x68, layer_slot = 0x6A,
                   sequence_pending = 0x6C, sequence_length = 0x6E, sequence_table = 0x70, mirrored = 0x72,
                   punch_phase = 0x74, phase_a_rate = 0x76, phase_a = 0x7A, phase_b_rate = 0x7C,
                   phase_b = 0x80, motion_a = 0x84, motion_b = 0x86, motion_limit = 0x88,
                   slots_in_use = 0x8A, slots = 0x8C;
constexpr uint16_t arm_param_a = 0x38, arm_param_b = 0x3A, arm_param_c = 0x3C, move_speed_a = 0x42,
                   move_speed_b = 0x44, phase_a_size = 0x78, phase_b_size = 0x7E, phase_word = 0x82,
                   saved_word = 0xF0, collide_mark = 0xF2;
// The same words under the names the command, motion, pose and recovery
// modules give them.
constexpr uint16_t SIZE = RECORD;
constexpr uint16_t base_profile = profile, work_profile = style, position = pos, step_factor = base_step,
                   tactics_count = hit_word, followup_running = contact_word, stance = step_state,
                   stance_request = step_command, punch_requested = hold, punch_active = punch_armed,
                   punch_word_a = punch_spoiled, punch_word_b = closest_approach, punch_record = punch_entry,
                   punch_kind = punch_index, reach_base = arm_param_a, reach_right = arm_param_b,
                   reach_left = arm_param_c, reach_ext = fist_height, motion_active = motion_on,
                   motion_accel = move_speed_a, motion_brake = move_speed_b, motion_command = motion_dir,
                   motion = motion_amount, animation = anim_entry, step_period = step, entry_byte = anim_kind,
                   frame_step = frame_index, frame_size = frame_stride, move = sequence_running,
                   move_slot = layer_slot, seq_armed = sequence_pending, seq_length = sequence_length,
                   seq_table = sequence_table, blend_phase = punch_phase, sway_step = phase_a_rate,
                   sway_amp = phase_a_size, sway_phase = phase_a, wobble_step = phase_b_rate,
                   wobble_amp = phase_b_size, wobble_phase = phase_b, condition = phase_word,
                   side_weight = motion_a, depth_weight = motion_b, stance_rate = motion_limit,
                   busy_slots = slots_in_use, rest_frame = saved_word, followup_code = collide_mark;
}  // namespace rec

// StateSlot, 20 bytes; slot k at rec::slots + 20 * k.
constexpr uint16_t SLOT = 20, SLOTS = 5;
namespace slot {
constexpr uint16_t frame = 0x00, period = 0x04, timer = 0x06, strength = 0x08, stride = 0x0A, flags = 0x0C,
                   mode = 0x0D, kind = 0x0E, frame_count = 0x0F, frame_index = 0x10, reverse = 0x11, free = 0x12;
// The same bytes under the names the action and pose modules give them.
constexpr uint16_t SIZE = SLOT, COUNT = SLOTS;
constexpr uint16_t duration = period, time_left = timer, weight = strength, frame_size = stride, entry_byte = mode,
                   frame_no = frame_index;
}  // namespace slot

// BoxerFightStats, 116 bytes.
constexpr uint16_t STATS = 116;
namespace stats {
constexpr uint16_t thrown_round = 0x00, landed_round = 0x02, warnings_round = 0x04, knockdowns_round = 0x0A,
                   score_word = 0x66, result_a = 0x6E, result_b = 0x70, result_c = 0x72;
}  // namespace stats

// BoxerProfile and its working copy BoxerStyle, 102 bytes.
constexpr uint16_t PROFILE = 102;
namespace profile {
constexpr uint16_t speed = 0x0E, damage = 0x10, endurance_base = 0x14, height_scale = 0x16, width_scale = 0x18,
                   depth_scale = 0x1A, mirror = 0x2A;
}  // namespace profile
// The profile's words as the computer opponent and the recovery read them.
namespace prof {
constexpr uint16_t SIZE = PROFILE;
constexpr uint16_t attack = 0x00, sidestep = 0x02, step_left = 0x04, punch_left = 0x06, punch_up = 0x08;
constexpr uint16_t first_button = 0x0A, distance = 0x0C, reaction = 0x1C, word_1e = 0x1E, lead_scale = 0x22,
                   word_28 = 0x28, straight = 0x2E;
constexpr uint16_t step_factor = profile::speed, endurance_limit = profile::endurance_base,
                   scale_y = profile::height_scale, scale_x = profile::width_scale, scale_z = profile::depth_scale,
                   mirrored = profile::mirror;
}  // namespace prof

// PunchEntry, 16 bytes.
constexpr uint16_t PUNCH = 16;
namespace punch {
constexpr uint16_t fist = 0x00, aim = 0x02, power = 0x06, arm_anim = 0x0A, contact_frame = 0x0C, reach = 0x0E;
}  // namespace punch

// MoveEntry, 8 bytes.
constexpr uint16_t MOVE = 8;
namespace move {
constexpr uint16_t anim = 0x0, flags = 0x2, target = 0x4, param = 0x6;
constexpr uint16_t COUNT = 0x0001, FACE = 0x0002, TIME = 0x0004, REACH = 0x0008, REVERSE = 0x0010,
                   STAND = 0x0020, AIM = 0x0080, PHASE_BACK = 0x0100, PHASE_ON = 0x0200, HELD = 0x0800,
                   COMPUTER = 0x1000, MIRROR = 0x2000;
}  // namespace move

// AnimEntry, 8 bytes.
constexpr uint16_t ANIM = 8;
namespace anim {
constexpr uint16_t frames = 0x0, frame_count = 0x4, kind = 0x5, step = 0x6, format = 0x7;
constexpr int8_t LAYERED = 6;  // kinds from here on play in a state slot
}  // namespace anim

// Figure records: position, heading, then 23 part points of 6 bytes.
constexpr uint16_t PARTS = 23;
namespace figure {
constexpr uint16_t pos = 0x00, heading = 0x06, points = 0x08;
}  // namespace figure

// Stored angles stay within -200h..+200h: one wrap by a full turn.
constexpr uint16_t wrap_angle(uint16_t a) {
    if (int16_t(a) > 0x200) return uint16_t(a - 0x400);
    if (int16_t(a) < -0x200) return uint16_t(a + 0x400);
    return a;
}

}  // namespace fight
