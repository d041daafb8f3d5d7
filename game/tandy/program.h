// The Tandy program as the shared modules see it: its data segment and the
// offsets in it, its code-segment data, its routine ids and table. Each
// module that the program's table instantiates adds the offsets it reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/kit/dispatch.h"
#include "game/kit/routine.h"

struct Tandy {
    static constexpr const char* name = "Tandy";
    static constexpr uint16_t dgroup = 0x32AF;
    static constexpr uint16_t null_driver_seg = 0x3A2E;  // the null sound driver's code segment

    // Data-segment offsets, by name.
    struct ds {
        // game_main: command words, file names and messages of the start-up.
        static constexpr uint16_t opt_debug_word = 0x00D3;          // first-word value: the display probe
        static constexpr uint16_t opt_no_sound_word = 0x00D5;       // third-word value: no sound
        static constexpr uint16_t no_sound_driver_name = 0x00D7;
        static constexpr uint16_t opt_alt_driver_word = 0x00DC;     // third-word value: the driver at 00DE
        static constexpr uint16_t alt_driver_name = 0x00DE;
        static constexpr uint16_t opt_param_zero_word = 0x00E3;     // third-word value: driver load mode 0
        static constexpr uint16_t disk_set_probe_file = 0x00E5;     // present: disk set 1
        static constexpr uint16_t disk_check_file = 0x00F1;
        static constexpr uint16_t resource_main_text_style = 0x00FA;  // names of the four fonts
        static constexpr uint16_t resource_digit_text_style = 0x0104;
        static constexpr uint16_t resource_title_text_style = 0x0110;
        static constexpr uint16_t resource_fourth = 0x011C;
        static constexpr uint16_t song_buffer_name = 0x0125;
        static constexpr uint16_t memory_message_head = 0x012B;
        static constexpr uint16_t memory_message_tail = 0x014C;
        static constexpr uint16_t scene_file_name = 0x0154;
        static constexpr uint16_t driver_param = 0x0160;            // the driver load mode
        static constexpr uint16_t driver_name = 0x0164;             // 16 bytes
        static constexpr uint16_t effect_names = 0x0176;            // 24 near pointers
        static constexpr uint16_t driver_table = 0x01AA;            // 5 near pointers: the driver letters
        static constexpr uint16_t memory_table = 0x01B6;            // 6 words: paragraphs by sound setting
        static constexpr uint16_t disk_set_index = 0x01C2;          // word; also sound setting 6's need
        static constexpr uint16_t driver_error_msg = 0x0454;
        static constexpr uint16_t effect_sequence_name = 0x047D;    // base names of the sound data files
        static constexpr uint16_t effect_instrument_name = 0x0483;
        static constexpr uint16_t song_instrument_name = 0x0489;
        static constexpr uint16_t sample_archive_name = 0x048F;
        static constexpr uint16_t alt_buffer_mode = 0x680E;         // initial data: fixed memory check, back buffer
        static constexpr uint16_t sprite_remap_flag = 0x6812;       // initial data: memory check by sound setting
        static constexpr uint16_t debug_switch = 0x68E4;            // the display-probe word
        static constexpr uint16_t sound_setting = 0xAD76;
        // The four fonts (far pointers), as the start-up loads them.
        static constexpr uint16_t bout_default_text_state = 0x98C2;  // the default font
        static constexpr uint16_t bout_panel_font = 0xCE5A;          // the panel font
        static constexpr uint16_t title_text_style = 0xCDDE;         // the caption font
        static constexpr uint16_t show_result_text_state = 0xCDE4;   // the phrase font
        static constexpr uint16_t song_buffer = 0xCCCC;              // far pointer: 350 paragraphs
        // game_init_sound: the sound files and the effects (far pointers).
        static constexpr uint16_t effect_sequences = 0x8D12;         // the effect song file
        static constexpr uint16_t bout_fight_sound_bank = 0x98C8;    // the effect archive
        static constexpr uint16_t song_instruments = 0xCCC4;         // the song archive
        static constexpr uint16_t sample_buffer = 0xA8C0;
        static constexpr uint16_t effect_table = 0xD1CC;             // 24 far pointers

        // Small routines the dispatcher holds.
        static constexpr uint16_t divide_saved_seg = 0x688C;         // saved interrupt 0 vector: segment, then
        static constexpr uint16_t divide_saved_off = 0x688E;         //   offset
        static constexpr uint16_t joy_enabled = 0x6F16;              // byte: bit 0 first stick, bit 1 second
        static constexpr uint16_t msg_block_not_found = 0x7009;
        static constexpr uint16_t mono_attribute = 0x70A0;           // byte
        static constexpr uint16_t scale_x = 0x713E;
        static constexpr uint16_t scale_y = 0x7140;
        static constexpr uint16_t text_state_seg = 0x7180;           // the current text state's segment
        static constexpr uint16_t geo_sine_table = 0x7FCE;           // 257 Q14 words: the first quadrant
        static constexpr uint16_t rand_seed = 0x8A4C;                // dword, the run-time random seed
        static constexpr uint16_t snd_channels = 0x9D3A;             // 24 records of 76 bytes
        static constexpr uint16_t cam_auto_zoom_on = 0xA7EC;
        static constexpr uint16_t flip_present = 0xA84C;
        static constexpr uint16_t seq_last_key = 0xAE4E;             // 24 bytes
        static constexpr uint16_t snd_voices = 0xCED4;               // 46-byte records

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.

        // Sound interface and music sequencer.

        // 3D math and scene set-up.
        // Static results of the vector helpers, the orientation and the facing test.
        static constexpr uint16_t vec_add_result = 0x8DF4;           // Vec3
        static constexpr uint16_t vec_sub_result = 0x8DFA;           // Vec3
        static constexpr uint16_t orient_result = 0x8E00;            // Matrix3Q14
        static constexpr uint16_t far_vec_sub_result = 0x8E12;       // Vec3
        static constexpr uint16_t vec_midpoint_result = 0x8E18;      // Vec3
        static constexpr uint16_t midpoint2_result = 0x8E1E;         // two words x, y
        static constexpr uint16_t facing_scratch = 0x8FD8;           // six words
        // The direction cells: C1, S1, C2, S2 as 32-bit values, the table, the normal.
        static constexpr uint16_t cell_tilt_cos_upper = 0x9484;
        static constexpr uint16_t cell_tilt_sin_upper = 0x9488;
        static constexpr uint16_t cell_tilt_cos_lower = 0x948C;
        static constexpr uint16_t cell_tilt_sin_lower = 0x9490;
        static constexpr uint16_t cell_direction_table = 0x9494;     // 16 entries of 3 x 3 32-bit values
        static constexpr uint16_t face_normal_result = 0x96D4;       // Vec3
        static constexpr uint16_t view_clip_masks = 0x1EFC;          // 16 words: a view cell's mask bit
        // The camera and its matrices.
        static constexpr uint16_t camera_position = 0xA84E;          // Vec3
        static constexpr uint16_t camera_view_position = 0xD4AA;     // Vec3
        static constexpr uint16_t cam_heading = 0xD4C4;
        static constexpr uint16_t cam_pitch = 0xAD6C;
        static constexpr uint16_t cam_turned = 0xB36A;
        static constexpr uint16_t view_matrix = 0x9900;              // Matrix3Q14, world to camera
        static constexpr uint16_t view_yaw_matrix = 0x9D28;          // Matrix3Q14
        static constexpr uint16_t view_pitch_matrix = 0xD550;        // Matrix3Q14
        static constexpr uint16_t near_depth = 0x1EFA;               // word
        static constexpr uint16_t background_points = 0x5908;        // 28 Vec3
        static constexpr uint16_t draw3d_ring_view_points = 0xA730;  // Vec3 list, 28 from a view reset
        static constexpr uint16_t draw3d_ring_screen_points = 0x9CA8;  // ScreenPoint list
        static constexpr uint16_t projection_scale = 0xCCD8;         // view angles
        static constexpr uint16_t projection_scale_vertical = 0xCD42;
        static constexpr uint16_t view_dirty = 0xD570;
        // The views from a boxer (cameras 16 and 17) and the heads' angles.
        static constexpr uint16_t head_tracking = 0xB6AA;  // word: camera 16 or 17 current
        static constexpr uint16_t view_from_player = 0xA88E;
        static constexpr uint16_t view_from_opponent = 0xA8CA;
        static constexpr uint16_t eye_boxer_move = 0xA858;
        static constexpr uint16_t head_rest_pitch = 0xA7E4;
        static constexpr uint16_t head_rest_heading = 0xA7F6;
        static constexpr uint16_t player_head_pitch = 0xAB5C;
        static constexpr uint16_t player_head_heading = 0xAB62;
        static constexpr uint16_t opponent_head_pitch = 0xAC8E;
        static constexpr uint16_t opponent_head_heading = 0xAD6A;
        // Each figure's view: its record, flags, matrices, points and head.
        static constexpr uint16_t player_figure = 0x9B2E;            // FigureRecord
        static constexpr uint16_t opponent_figure = 0x9C08;
        static constexpr uint16_t player_figure_off = 0xCED2;
        static constexpr uint16_t opponent_figure_off = 0xCE54;
        static constexpr uint16_t player_heading_changed = 0xAC74;
        static constexpr uint16_t opponent_heading_changed = 0xAC88;
        static constexpr uint16_t player_figure_moved = 0xC2DC;
        static constexpr uint16_t opponent_figure_moved = 0xCBB2;
        static constexpr uint16_t player_view_heading = 0xD346;
        static constexpr uint16_t opponent_view_heading = 0xD40C;
        static constexpr uint16_t player_heading_matrix = 0xAC90;    // Matrix3Q14, work
        static constexpr uint16_t opponent_heading_matrix = 0xB06E;
        static constexpr uint16_t player_figure_matrix = 0xD4B0;     // Matrix3Q14
        static constexpr uint16_t opponent_figure_matrix = 0xD50A;
        static constexpr uint16_t player_view_origin = 0xAC6E;       // Vec3
        static constexpr uint16_t opponent_view_origin = 0xAC82;
        static constexpr uint16_t draw3d_player_view_joints = 0xC238;    // 24 Vec3
        static constexpr uint16_t draw3d_opponent_view_joints = 0xCC34;
        static constexpr uint16_t player_screen_points = 0xC1D4;     // 24 screen points
        static constexpr uint16_t opponent_screen_points = 0xCBC2;
        static constexpr uint16_t player_head_centre = 0x989A;       // Vec3
        static constexpr uint16_t opponent_head_centre = 0x98A8;
        static constexpr uint16_t player_head_bearing = 0xCD44;
        static constexpr uint16_t opponent_head_bearing = 0xCD6C;
        static constexpr uint16_t player_head_elevation = 0xCD6E;
        static constexpr uint16_t opponent_head_elevation = 0xCD70;
        static constexpr uint16_t player_head_in_view = 0xD782;
        static constexpr uint16_t opponent_head_in_view = 0xD78A;
        static constexpr uint16_t player_depth_19_20 = 0xA84A;       // mean depths of two camera points
        static constexpr uint16_t opponent_depth_19_20 = 0xA854;
        static constexpr uint16_t player_depth_15_16 = 0xA8C8;
        static constexpr uint16_t opponent_depth_15_16 = 0xA8CC;
        static constexpr uint16_t player_depth_19_18 = 0xD54A;
        static constexpr uint16_t opponent_depth_19_18 = 0xD562;
        static constexpr uint16_t player_depth_15_14 = 0xD780;
        static constexpr uint16_t opponent_depth_15_14 = 0xD788;
        static constexpr uint16_t head_base_matrix = 0xCC22;         // Matrix3Q14
        static constexpr uint16_t head_base_matrix_mirrored = 0xC2C8;
        static constexpr uint16_t player_head_mirrored = 0xB496;     // a word per boxer: 0 the first base
        static constexpr uint16_t opponent_head_mirrored = 0xB498;
        static constexpr uint16_t player_head_object = 0xB704;       // ObjectRecord, 2256 bytes
        static constexpr uint16_t opponent_head_object = 0xC2DE;
        static constexpr uint16_t player_head_view_points = 0xB19E;  // up to 70 Vec3
        static constexpr uint16_t opponent_head_view_points = 0xB49A;
        static constexpr uint16_t player_head_screen_points = 0xB080;  // up to 70 screen points
        static constexpr uint16_t opponent_head_screen_points = 0xB37A;
        // Models: 17 far pointers, then 16 words each by model.
        static constexpr uint16_t model_table = 0xCE7C;
        static constexpr uint16_t model_frame_tables = 0x5F3E;
        static constexpr uint16_t model_face_tables = 0x5F5E;
        static constexpr uint16_t model_vertex_counts = 0x5F7E;
        static constexpr uint16_t model_face_counts = 0x5F9E;
        static constexpr uint16_t model_names = 0x6062;
        static constexpr uint16_t face_patterns_on = 0x6810;         // word: pattern_colour_mode, the faces' patterns built
        // The preview figures' set-up records, scale and colour words.
        static constexpr uint16_t profiles = 0x5E0C;                 // 102 bytes a side
        static constexpr uint16_t figure_param_table = 0x683C;       // colour words by colour number
        static constexpr uint16_t player_dimensions[10] = {0xD442, 0x9CA4, 0xAA46, 0xD7E8, 0xD306,
                                                           0xA800, 0x98CE, 0xD54C, 0x9912, 0xD568};
        static constexpr uint16_t opponent_dimensions[10] = {0xD446, 0x9CA6, 0xAA4C, 0xD7EC, 0xD322,
                                                             0xA832, 0x98D0, 0xD56A, 0x99A2, 0xD56E};
        static constexpr uint16_t player_params[3] = {0xCED0, 0xD300, 0xA86E};
        static constexpr uint16_t opponent_params[3] = {0xD1B4, 0xD302, 0xA87C};
        // Detail level and its words.
        static constexpr uint16_t head_detail = 0x5F36;
        static constexpr uint16_t draw3d_trunk_style = 0x5F38;
        static constexpr uint16_t object_detail = 0x5F3A;
        static constexpr uint16_t draw3d_toe_discs = 0x5F3C;         // also the detail switch
        static constexpr uint16_t draw3d_body_detail = 0xAE68;
        static constexpr uint16_t draw3d_shoulders_off = 0xCE72;     // torso_sides_hidden
        static constexpr uint16_t detail_level = 0x98A6;             // view_distance, 0..6
        static constexpr uint16_t screen_redraw = 0x98CC;
        static constexpr uint16_t draw3d_dirty_object = 0xCE7A;      // the dirty slot the head grows
        static constexpr uint16_t auto_detail = 0xA45E;
        static constexpr uint16_t frame_time_total = 0x8FE4;
        static constexpr uint16_t frame_time_clock = 0x8FE6;         // dword
        static constexpr uint16_t frame_times = 0x8FEA;              // five words
        static constexpr uint16_t frame_time_index = 0x8FF4;
        static constexpr uint16_t fight_clock = 0xD4D6;              // dword
        // The 3D view's buffer, the camera slots and the figure words set at start-up.
        static constexpr uint16_t view_x = 0x98A2;
        static constexpr uint16_t view_y = 0x98C0;
        static constexpr uint16_t view_width = 0xAE6A;
        static constexpr uint16_t view_height = 0xD522;
        static constexpr uint16_t view_surface_present = 0xB6AE;
        static constexpr uint16_t view_buffer = 0xAB54;              // far pointer to a DrawContext
        static constexpr uint16_t camera_mode = 0xB6CE;
        static constexpr uint16_t camera_slots = 0x6082;             // CameraSlot records of 26 bytes
        static constexpr uint16_t current_camera = 0xC2DA;
        static constexpr uint16_t figure_words_init = 0x6856;        // words: player's, opponent's
        static constexpr uint16_t player_figure_words = 0xAD6E;
        static constexpr uint16_t player_figure_words_b = 0xB198;
        static constexpr uint16_t opponent_figure_words = 0xAE46;
        static constexpr uint16_t opponent_figure_words_b = 0xB342;
        static constexpr uint16_t msg_save_failed = 0x7166;          // the save's stop message


        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // Code-segment data, in the game's numbering.
    struct cs {
        static constexpr Far null_driver = game_far(null_driver_seg, 0x0000);
        static constexpr Far copy_block16_source = game_far(0x3A33, 0x0000);  // the picture decoder's table
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0938;   // far pointer, offset then segment

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/tandy/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Tandy>(cs, ip); }
};
