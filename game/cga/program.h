// The CGA program as the shared modules see it: its data segment and the
// offsets in it, its code-segment data, its routine ids and table. Each
// offset is the CGA program's own; the modules still to come add theirs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/kit/dispatch.h"
#include "game/kit/routine.h"

struct Cga {
    static constexpr const char* name = "Cga";
    static constexpr uint16_t dgroup = 0x3308;
    static constexpr uint16_t null_driver_seg = 0x3A87;  // the null sound driver's code segment

    // Data-segment offsets, by name.
    struct ds {
        // game_main: command words, file names and messages of the start-up.
        static constexpr uint16_t opt_debug_word = 0x00D3;       // first-word value: Hercules display
        static constexpr uint16_t opt_no_sound_word = 0x00D5;    // third-word value: no sound
        static constexpr uint16_t no_sound_driver_name = 0x00D7;
        static constexpr uint16_t opt_alt_driver_word = 0x00DC;  // third-word value: the driver at 00DE
        static constexpr uint16_t alt_driver_name = 0x00DE;
        static constexpr uint16_t opt_param_zero_word = 0x00E3;  // third-word value: driver parameter 0
        static constexpr uint16_t disk_set_probe_file = 0x00E5;  // present: disk set 1
        static constexpr uint16_t disk_check_file = 0x00F1;
        static constexpr uint16_t resource_main_text_style = 0x00FA;  // the four fonts' file names
        static constexpr uint16_t resource_digit_text_style = 0x0104;
        static constexpr uint16_t resource_title_text_style = 0x0110;
        static constexpr uint16_t resource_fourth = 0x011C;
        static constexpr uint16_t song_buffer_name = 0x0125;
        static constexpr uint16_t memory_message_head = 0x012B;
        static constexpr uint16_t memory_message_tail = 0x014C;
        static constexpr uint16_t scene_file_name = 0x0154;
        static constexpr uint16_t driver_param = 0x0160;     // driver_load_option
        static constexpr uint16_t driver_name = 0x0164;      // driver_file_name, 16 bytes
        static constexpr uint16_t driver_table = 0x01AA;     // driver_letter_table: 5 near pointers
        static constexpr uint16_t memory_table = 0x01B6;     // memory_need_table: 6 words
        static constexpr uint16_t disk_set_index = 0x01C2;
        static constexpr uint16_t alt_buffer_mode = 0x680C;  // no back buffer: the fixed memory need
        static constexpr uint16_t sprite_remap_flag = 0x6810;  // the memory check against memory_table
        static constexpr uint16_t debug_switch = 0x68D0;     // hercules_mode
        static constexpr uint16_t sound_setting = 0xAE36;
        static constexpr uint16_t song_buffer = 0xCD88;             // far pointer: 350 paragraphs
        static constexpr uint16_t bout_default_text_state = 0x9982;  // font_main, far pointer
        static constexpr uint16_t bout_panel_font = 0xCF16;          // font_numbers
        static constexpr uint16_t title_text_style = 0xCE9A;         // font_caption
        static constexpr uint16_t show_result_text_state = 0xCEA0;   // font_phrase

        // The routines the dispatcher holds.
        static constexpr uint16_t divide_saved_seg = 0x6878;     // saved interrupt 0 vector: segment, then
        static constexpr uint16_t divide_saved_off = 0x687A;     //   offset
        static constexpr uint16_t msg_block_not_found = 0x6FF5;
        static constexpr uint16_t mono_attribute = 0x708C;       // byte
        static constexpr uint16_t scale_x = 0x712A;              // the projection's scales
        static constexpr uint16_t scale_y = 0x712C;
        static constexpr uint16_t text_state_off = 0x716A;       // the current text state: far pointer
        static constexpr uint16_t text_state_seg = 0x716C;
        static constexpr uint16_t rand_seed = 0x8B10;            // dword, the run-time random seed
        static constexpr uint16_t snd_channels = 0x9DFA;         // 24 records of 76 bytes
        static constexpr uint16_t cam_auto_zoom_on = 0xA8AC;
        static constexpr uint16_t flip_present = 0xA90C;
        static constexpr uint16_t seq_last_key = 0xAF0C;         // 24 bytes
        static constexpr uint16_t snd_voices = 0xCF90;           // 46-byte records

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.

        // Sound interface and music sequencer.

        // 3D math and scene set-up.
        // Static results of the vector helpers, the orientation and the facing test.
        static constexpr uint16_t vec_add_result = 0x8EB8;           // Vec3
        static constexpr uint16_t vec_sub_result = 0x8EBE;           // Vec3
        static constexpr uint16_t orient_result = 0x8EC4;            // Matrix3Q14
        static constexpr uint16_t far_vec_sub_result = 0x8ED6;       // Vec3
        static constexpr uint16_t vec_midpoint_result = 0x8EDC;      // Vec3
        static constexpr uint16_t midpoint2_result = 0x8EE2;         // two words x, y
        static constexpr uint16_t facing_scratch = 0x909C;           // six words
        // The direction cells: C1, S1, C2, S2 as 32-bit values, the table, the normal.
        static constexpr uint16_t cell_tilt_cos_upper = 0x9548;
        static constexpr uint16_t cell_tilt_sin_upper = 0x954C;
        static constexpr uint16_t cell_tilt_cos_lower = 0x9550;
        static constexpr uint16_t cell_tilt_sin_lower = 0x9554;
        static constexpr uint16_t cell_direction_table = 0x9558;     // 16 entries of 3 x 3 32-bit values
        static constexpr uint16_t face_normal_result = 0x9798;       // Vec3
        static constexpr uint16_t view_clip_masks = 0x1EFC;          // 16 words: a view cell's mask bit
        // The camera and its matrices.
        static constexpr uint16_t camera_position = 0xA90E;          // Vec3
        static constexpr uint16_t camera_view_position = 0xD566;     // Vec3
        static constexpr uint16_t cam_heading = 0xD580;
        static constexpr uint16_t cam_pitch = 0xAE2C;
        static constexpr uint16_t cam_turned = 0xB428;
        static constexpr uint16_t view_matrix = 0x99C0;              // Matrix3Q14, world to camera
        static constexpr uint16_t view_yaw_matrix = 0x9DE8;          // Matrix3Q14
        static constexpr uint16_t view_pitch_matrix = 0xD60C;        // Matrix3Q14
        static constexpr uint16_t near_depth = 0x1EFA;               // word
        static constexpr uint16_t background_points = 0x5908;        // 28 Vec3
        static constexpr uint16_t draw3d_ring_view_points = 0xA7F0;  // Vec3 list, 28 from a view reset
        static constexpr uint16_t draw3d_ring_screen_points = 0x9D68;  // ScreenPoint list
        static constexpr uint16_t projection_scale = 0xCD94;         // view angles
        static constexpr uint16_t projection_scale_vertical = 0xCDFE;
        static constexpr uint16_t view_dirty = 0xD62C;
        // The views from a boxer (cameras 16 and 17) and the heads' angles.
        static constexpr uint16_t head_tracking = 0xB768;  // word: camera 16 or 17 current
        static constexpr uint16_t view_from_player = 0xA94E;
        static constexpr uint16_t view_from_opponent = 0xA98A;
        static constexpr uint16_t eye_boxer_move = 0xA918;
        static constexpr uint16_t head_rest_pitch = 0xA8A4;
        static constexpr uint16_t head_rest_heading = 0xA8B6;
        static constexpr uint16_t player_head_pitch = 0xAC1C;
        static constexpr uint16_t player_head_heading = 0xAC22;
        static constexpr uint16_t opponent_head_pitch = 0xAD4E;
        static constexpr uint16_t opponent_head_heading = 0xAE2A;
        // Each figure's view: its record, flags, matrices, points and head.
        static constexpr uint16_t player_figure = 0x9BEE;            // FigureRecord
        static constexpr uint16_t opponent_figure = 0x9CC8;
        static constexpr uint16_t player_figure_off = 0xCF8E;
        static constexpr uint16_t opponent_figure_off = 0xCF10;
        static constexpr uint16_t player_heading_changed = 0xAD34;
        static constexpr uint16_t opponent_heading_changed = 0xAD48;
        static constexpr uint16_t player_figure_moved = 0xC39A;
        static constexpr uint16_t opponent_figure_moved = 0xCC70;
        static constexpr uint16_t player_view_heading = 0xD402;
        static constexpr uint16_t opponent_view_heading = 0xD4C8;
        static constexpr uint16_t player_heading_matrix = 0xAD50;    // Matrix3Q14, work
        static constexpr uint16_t opponent_heading_matrix = 0xB12C;
        static constexpr uint16_t player_figure_matrix = 0xD56C;     // Matrix3Q14
        static constexpr uint16_t opponent_figure_matrix = 0xD5C6;
        static constexpr uint16_t player_view_origin = 0xAD2E;       // Vec3
        static constexpr uint16_t opponent_view_origin = 0xAD42;
        static constexpr uint16_t draw3d_player_view_joints = 0xC2F6;    // 24 Vec3
        static constexpr uint16_t draw3d_opponent_view_joints = 0xCCF0;
        static constexpr uint16_t player_screen_points = 0xC292;     // 24 screen points
        static constexpr uint16_t opponent_screen_points = 0xCC7E;
        static constexpr uint16_t player_head_centre = 0x995A;       // Vec3
        static constexpr uint16_t opponent_head_centre = 0x9968;
        static constexpr uint16_t player_head_bearing = 0xCE00;
        static constexpr uint16_t opponent_head_bearing = 0xCE28;
        static constexpr uint16_t player_head_elevation = 0xCE2A;
        static constexpr uint16_t opponent_head_elevation = 0xCE2C;
        static constexpr uint16_t player_head_in_view = 0xD83E;
        static constexpr uint16_t opponent_head_in_view = 0xD846;
        static constexpr uint16_t player_depth_19_20 = 0xA90A;       // mean depths of two camera points
        static constexpr uint16_t opponent_depth_19_20 = 0xA914;
        static constexpr uint16_t player_depth_15_16 = 0xA988;
        static constexpr uint16_t opponent_depth_15_16 = 0xA98C;
        static constexpr uint16_t player_depth_19_18 = 0xD606;
        static constexpr uint16_t opponent_depth_19_18 = 0xD61E;
        static constexpr uint16_t player_depth_15_14 = 0xD83C;
        static constexpr uint16_t opponent_depth_15_14 = 0xD844;
        static constexpr uint16_t head_base_matrix = 0xCCDE;         // Matrix3Q14
        static constexpr uint16_t head_base_matrix_mirrored = 0xC386;
        static constexpr uint16_t player_head_mirrored = 0xB554;     // a word per boxer: 0 the first base
        static constexpr uint16_t opponent_head_mirrored = 0xB556;
        static constexpr uint16_t player_head_object = 0xB7C2;       // ObjectRecord, 2256 bytes
        static constexpr uint16_t opponent_head_object = 0xC39C;
        static constexpr uint16_t player_head_view_points = 0xB25C;  // up to 70 Vec3
        static constexpr uint16_t opponent_head_view_points = 0xB558;
        static constexpr uint16_t player_head_screen_points = 0xB13E;  // up to 70 screen points
        static constexpr uint16_t opponent_head_screen_points = 0xB438;
        // Models: 17 far pointers, then 16 words each by model.
        static constexpr uint16_t model_table = 0xCF38;
        static constexpr uint16_t model_frame_tables = 0x5F3E;
        static constexpr uint16_t model_face_tables = 0x5F5E;
        static constexpr uint16_t model_vertex_counts = 0x5F7E;
        static constexpr uint16_t model_face_counts = 0x5F9E;
        static constexpr uint16_t model_names = 0x6062;
        static constexpr uint16_t face_patterns_on = 0x680E;         // word: colour_remap, the faces recoloured
        // The preview figures' set-up records, scale and colour words.
        static constexpr uint16_t profiles = 0x5E0C;                 // 102 bytes a side; the scale's words at +16h
        static constexpr uint16_t figure_param_table = 0x683A;       // colour words by colour number
        static constexpr uint16_t player_dimensions[10] = {0xD4FE, 0x9D64, 0xAB06, 0xD8A4, 0xD3C2,
                                                           0xA8C0, 0x998E, 0xD608, 0x99D2, 0xD624};
        static constexpr uint16_t opponent_dimensions[10] = {0xD502, 0x9D66, 0xAB0C, 0xD8A8, 0xD3DE,
                                                             0xA8F2, 0x9990, 0xD626, 0x9A62, 0xD62A};
        static constexpr uint16_t player_params[3] = {0xCF8C, 0xD3BC, 0xA92E};
        static constexpr uint16_t opponent_params[3] = {0xD270, 0xD3BE, 0xA93C};
        // Detail level and its words.
        static constexpr uint16_t head_detail = 0x5F36;              // detail_parts
        static constexpr uint16_t draw3d_trunk_style = 0x5F38;       // detail_view
        static constexpr uint16_t object_detail = 0x5F3A;            // detail_shadow
        static constexpr uint16_t draw3d_toe_discs = 0x5F3C;         // detail_sizes, the detail switch
        static constexpr uint16_t draw3d_body_detail = 0xAF26;       // detail_figure
        static constexpr uint16_t draw3d_shoulders_off = 0xCF2E;     // detail_figure_flag
        static constexpr uint16_t detail_level = 0x9966;             // 0..6
        static constexpr uint16_t screen_redraw = 0x998C;            // frame_dirty
        static constexpr uint16_t draw3d_dirty_object = 0xCF36;      // the dirty slot the head grows
        static constexpr uint16_t auto_detail = 0xA51E;
        static constexpr uint16_t frame_time_total = 0x90A8;
        static constexpr uint16_t frame_time_clock = 0x90AA;         // dword
        static constexpr uint16_t frame_times = 0x90AE;              // five words
        static constexpr uint16_t frame_time_index = 0x90B8;
        static constexpr uint16_t fight_clock = 0xD592;              // dword
        // The camera slots and the figure words set at start-up.
        static constexpr uint16_t camera_mode = 0xB78C;
        static constexpr uint16_t camera_slots = 0x6082;             // CameraSlot records of 26 bytes
        static constexpr uint16_t current_camera = 0xC398;
        static constexpr uint16_t figure_words_init = 0x6854;        // words: player's, opponent's
        static constexpr uint16_t player_figure_words = 0xAE2E;
        static constexpr uint16_t player_figure_words_b = 0xB256;
        static constexpr uint16_t opponent_figure_words = 0xAF06;
        static constexpr uint16_t opponent_figure_words_b = 0xB400;
        static constexpr uint16_t msg_save_failed = 0x7152;          // the save's stop message

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // Code-segment data, in the game's numbering.
    struct cs {
        static constexpr Far null_driver = game_far(null_driver_seg, 0x0000);
        static constexpr Far copy_block16_source = game_far(0x3A8C, 0x0000);  // 16 bytes game_main copies
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0962;   // far pointer, offset then segment
        static constexpr uint16_t crit_handler = 0x0966;        // far pointer, offset then segment

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/cga/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Cga>(cs, ip); }
};
