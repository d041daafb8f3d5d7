// The fight engine's records: field offsets of the boxer record, its state
// slots, the statistics record and the game data records (profile, punch,
// move and animation entries), shared by all the fight modules.
#pragma once

#include <cstdint>

namespace fight {

// BoxerRecord, 244 bytes; boxer i at player_boxer + 244 * i. The fields
// keep the record's own names; the command, motion, pose and recovery texts
// call some of them otherwise (in the comments).
constexpr uint16_t RECORD = 244;
namespace rec {
constexpr uint16_t profile = 0x00;           // base_profile
constexpr uint16_t style = 0x02;             // work_profile
constexpr uint16_t heading = 0x04;
constexpr uint16_t pos_x = 0x06;             // with pos_y, pos_z the position (Vec3)
constexpr uint16_t pos_y = 0x08;
constexpr uint16_t pos_z = 0x0A;
constexpr uint16_t status = 0x0C;
constexpr uint16_t stamina = 0x0E;
constexpr uint16_t health = 0x10;
constexpr uint16_t endurance = 0x12;
constexpr uint16_t base_step = 0x14;         // step_factor
constexpr uint16_t posture = 0x16;
constexpr uint16_t last_command = 0x19;
constexpr uint16_t recover_timer = 0x1A;
constexpr uint16_t turn_timer = 0x1C;
constexpr uint16_t hit_word = 0x1E;          // tactics_count
constexpr uint16_t contact_word = 0x20;      // followup_running
constexpr uint16_t step_state = 0x22;        // stance
constexpr uint16_t step_command = 0x24;      // stance_request
constexpr uint16_t hold = 0x26;              // punch_requested
constexpr uint16_t punch_armed = 0x28;       // punch_active
constexpr uint16_t fading = 0x2A;
constexpr uint16_t punch_spoiled = 0x2C;     // punch_word_a
constexpr uint16_t closest_approach = 0x2E;  // punch_word_b
constexpr uint16_t punch_entry = 0x30;       // punch_record
constexpr uint16_t punch_index = 0x32;       // punch_kind
constexpr uint16_t punch_slot = 0x34;
constexpr uint16_t fading_slot = 0x36;
constexpr uint16_t arm_param_a = 0x38;       // reach_base
constexpr uint16_t arm_param_b = 0x3A;       // reach_right
constexpr uint16_t arm_param_c = 0x3C;       // reach_left
constexpr uint16_t fist_height = 0x3E;       // reach_ext
constexpr uint16_t motion_on = 0x40;         // motion_active
constexpr uint16_t move_speed_a = 0x42;      // motion_accel
constexpr uint16_t move_speed_b = 0x44;      // motion_brake
constexpr uint16_t motion_dir = 0x46;        // motion_command
constexpr uint16_t motion_amount = 0x48;     // motion
constexpr uint16_t anim_entry = 0x4A;        // animation
constexpr uint16_t frame = 0x4C;
constexpr uint16_t step = 0x50;              // step_period
constexpr uint16_t frame_count = 0x52;
constexpr uint16_t anim_kind = 0x54;         // entry_byte
constexpr uint16_t frame_index = 0x56;       // frame_step
constexpr uint16_t tick_budget = 0x58;
constexpr uint16_t frame_stride = 0x5A;      // frame_size
constexpr uint16_t sequence_running = 0x5C;  // move
constexpr uint16_t moves_left = 0x5E;
constexpr uint16_t move_steps = 0x60;
constexpr uint16_t move_turn = 0x62;
constexpr uint16_t move_start_time = 0x64;
constexpr uint16_t move_entry = 0x68;
constexpr uint16_t layer_slot = 0x6A;        // move_slot
constexpr uint16_t sequence_pending = 0x6C;  // seq_armed
constexpr uint16_t sequence_length = 0x6E;   // seq_length
constexpr uint16_t sequence_table = 0x70;    // seq_table
constexpr uint16_t mirrored = 0x72;
constexpr uint16_t punch_phase = 0x74;       // blend_phase
constexpr uint16_t phase_a_rate = 0x76;      // sway_step
constexpr uint16_t phase_a_size = 0x78;      // sway_amp
constexpr uint16_t phase_a = 0x7A;           // sway_phase
constexpr uint16_t phase_b_rate = 0x7C;      // wobble_step
constexpr uint16_t phase_b_size = 0x7E;      // wobble_amp
constexpr uint16_t phase_b = 0x80;           // wobble_phase
constexpr uint16_t phase_word = 0x82;        // condition
constexpr uint16_t motion_a = 0x84;          // side_weight
constexpr uint16_t motion_b = 0x86;          // depth_weight
constexpr uint16_t motion_limit = 0x88;      // stance_rate
constexpr uint16_t slots_in_use = 0x8A;      // busy_slots
constexpr uint16_t slots = 0x8C;
constexpr uint16_t saved_word = 0xF0;        // rest_frame
constexpr uint16_t collide_mark = 0xF2;      // followup_code
}  // namespace rec

// StateSlot, 20 bytes; slot k at rec::slots + 20 * k. The action and pose
// texts' names in the comments.
constexpr uint16_t SLOT = 20, SLOTS = 5;
namespace slot {
constexpr uint16_t frame = 0x00;
constexpr uint16_t period = 0x04;       // duration
constexpr uint16_t timer = 0x06;        // time_left
constexpr uint16_t strength = 0x08;     // weight
constexpr uint16_t stride = 0x0A;       // frame_size
constexpr uint16_t flags = 0x0C;
constexpr uint16_t mode = 0x0D;         // entry_byte
constexpr uint16_t kind = 0x0E;
constexpr uint16_t frame_count = 0x0F;
constexpr uint16_t frame_index = 0x10;  // frame_no
constexpr uint16_t reverse = 0x11;
constexpr uint16_t free = 0x12;
}  // namespace slot

// BoxerFightStats, 116 bytes.
constexpr uint16_t STATS = 116;
namespace stats {
constexpr uint16_t thrown_round = 0x00, landed_round = 0x02, warnings_round = 0x04, knockdowns_round = 0x0A,
                   score_word = 0x66, result_a = 0x6E, result_b = 0x70, result_c = 0x72;
}  // namespace stats

// BoxerProfile and its working copy BoxerStyle, 102 bytes: the words the
// fight engine, the computer opponent and the recovery read. The computer
// opponent's and the recovery's names in the comments.
constexpr uint16_t PROFILE = 102;
namespace profile {
constexpr uint16_t attack = 0x00, sidestep = 0x02, step_left = 0x04, punch_left = 0x06, punch_up = 0x08;
constexpr uint16_t first_button = 0x0A, distance = 0x0C, reaction = 0x1C, word_1e = 0x1E, lead_scale = 0x22,
                   word_28 = 0x28, straight = 0x2E;
constexpr uint16_t speed = 0x0E;           // step_factor
constexpr uint16_t damage = 0x10;
constexpr uint16_t endurance_base = 0x14;  // endurance_limit
constexpr uint16_t height_scale = 0x16;    // scale_y
constexpr uint16_t width_scale = 0x18;     // scale_x
constexpr uint16_t depth_scale = 0x1A;     // scale_z
constexpr uint16_t mirror = 0x2A;          // mirrored
}  // namespace profile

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
