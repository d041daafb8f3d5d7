// The EGA program as the shared modules see it: its data segment and the
// offsets in it, its code-segment data, its routine ids and table. Every
// offset is this program's own: its blocks moved by different amounts, so
// none is derived from another program's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/kit/dispatch.h"
#include "game/kit/routine.h"

struct Ega {
    static constexpr const char* name = "Ega";
    static constexpr uint16_t dgroup = 0x369E;
    static constexpr uint16_t null_driver_seg = 0x3E1C;  // the null sound driver's code segment

    // Data-segment offsets, by name.
    struct ds {
        // game_main: command words, file names and messages of the start-up.
        static constexpr uint16_t opt_debug_word = 0x00D3;       // first-word value: debug console
        static constexpr uint16_t opt_no_sound_word = 0x00D5;    // third-word value: no sound
        static constexpr uint16_t no_sound_driver_name = 0x00D7;
        static constexpr uint16_t opt_alt_driver_word = 0x00DC;  // third-word value: the driver at 00DE
        static constexpr uint16_t alt_driver_name = 0x00DE;
        static constexpr uint16_t opt_param_zero_word = 0x00E3;  // third-word value: driver parameter 0
        static constexpr uint16_t disk_set_probe_file = 0x00E5;  // present: disk set 1
        static constexpr uint16_t disk_check_file = 0x00F1;
        static constexpr uint16_t resource_main_text_style = 0x00FA;  // names of the resident resources
        static constexpr uint16_t resource_digit_text_style = 0x0104;
        static constexpr uint16_t resource_title_text_style = 0x0110;
        static constexpr uint16_t resource_fourth = 0x011C;
        static constexpr uint16_t song_buffer_name = 0x0125;
        static constexpr uint16_t memory_message_head = 0x012B;
        static constexpr uint16_t memory_message_tail = 0x014C;
        static constexpr uint16_t scene_file_name = 0x0154;
        static constexpr uint16_t driver_param = 0x0160;
        static constexpr uint16_t driver_name = 0x0164;          // 70 bytes
        static constexpr uint16_t driver_table = 0x01AA;         // 5 near pointers to driver names
        static constexpr uint16_t memory_table = 0x01B6;         // paragraphs each sound device needs
        static constexpr uint16_t disk_set_index = 0x01C2;       // word
        static constexpr uint16_t alt_buffer_mode = 0x680E;      // the low-level library's mode flags
        static constexpr uint16_t sprite_remap_flag = 0x6812;
        static constexpr uint16_t debug_switch = 0x68E4;
        static constexpr uint16_t bout_default_text_state = 0x9752;  // far pointers to the resident resources
        static constexpr uint16_t song_buffer = 0xCB58;              // far pointer: 350 paragraphs
        static constexpr uint16_t title_text_style = 0xCC6A;
        static constexpr uint16_t show_result_text_state = 0xCC70;
        static constexpr uint16_t bout_panel_font = 0xCCE6;
        static constexpr uint16_t sound_setting = 0xAC02;        // 0-4 the driver, 5 no match, 6 sound off

        // System module: the divide-error vector, the debug console's attribute.
        static constexpr uint16_t divide_saved_seg = 0x688C;     // saved interrupt 0 vector: segment, then
        static constexpr uint16_t divide_saved_off = 0x688E;     //   offset
        static constexpr uint16_t msg_block_not_found = 0x7009;    // the fatal stop's message for a block not found
        static constexpr uint16_t mono_attribute = 0x70A0;       // byte
        static constexpr uint16_t scale_x = 0x713E;              // projection scales
        static constexpr uint16_t scale_y = 0x7140;
        static constexpr uint16_t text_state_seg = 0x7180;       // the current text state's segment (its state at offset 0)
        static constexpr uint16_t joy_enabled = 0x6F16;          // byte: bit 0 first stick, bit 1 second

        // Run-time library.
        static constexpr uint16_t rand_seed = 0x88DE;            // dword, the run-time random seed

        // Cameras, screen buffers.
        static constexpr uint16_t cam_auto_zoom_on = 0xA678;
        static constexpr uint16_t flip_present = 0xA6D8;

        // Sound interface and sequencer.
        static constexpr uint16_t snd_channels = 0x9BC6;         // 24 records of 76 bytes
        static constexpr uint16_t seq_last_key = 0xACDA;         // 24 bytes
        static constexpr uint16_t snd_music_volume = 0xCC64;     // byte
        static constexpr uint16_t snd_voices = 0xCD60;           // voice records of 46 bytes

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.

        // Sound interface and music sequencer.

        // 3D math and scene set-up.
        // Static results of the vector helpers, the orientation and the facing test.
        static constexpr uint16_t vec_add_result = 0x8C86;           // Vec3
        static constexpr uint16_t vec_sub_result = 0x8C8C;           // Vec3
        static constexpr uint16_t orient_result = 0x8C92;            // Matrix3Q14
        static constexpr uint16_t far_vec_sub_result = 0x8CA4;       // Vec3
        static constexpr uint16_t vec_midpoint_result = 0x8CAA;      // Vec3
        static constexpr uint16_t midpoint2_result = 0x8CB0;         // two words x, y
        static constexpr uint16_t facing_scratch = 0x8E6A;           // six words
        // The direction cells: C1, S1, C2, S2 as 32-bit values, the table, the normal.
        static constexpr uint16_t cell_tilt_cos_upper = 0x9316;
        static constexpr uint16_t cell_tilt_sin_upper = 0x931A;
        static constexpr uint16_t cell_tilt_cos_lower = 0x931E;
        static constexpr uint16_t cell_tilt_sin_lower = 0x9322;
        static constexpr uint16_t cell_direction_table = 0x9326;     // 16 entries of 3 x 3 32-bit values
        static constexpr uint16_t face_normal_result = 0x9566;       // Vec3
        static constexpr uint16_t view_clip_masks = 0x1EFC;          // 16 words: a view cell's mask bit
        // The camera and its matrices.
        static constexpr uint16_t camera_position = 0xA6DA;          // Vec3
        static constexpr uint16_t camera_view_position = 0xD336;     // Vec3
        static constexpr uint16_t cam_heading = 0xD350;
        static constexpr uint16_t cam_pitch = 0xABF8;
        static constexpr uint16_t cam_turned = 0xB1F6;
        static constexpr uint16_t view_matrix = 0x9790;              // Matrix3Q14, world to camera
        static constexpr uint16_t view_yaw_matrix = 0x9BB4;          // Matrix3Q14
        static constexpr uint16_t view_pitch_matrix = 0xD3DC;        // Matrix3Q14
        static constexpr uint16_t near_depth = 0x1EFA;               // word
        static constexpr uint16_t background_points = 0x5908;        // 28 Vec3
        static constexpr uint16_t draw3d_ring_view_points = 0xA5BC;  // Vec3 list, 28 from a view reset
        static constexpr uint16_t draw3d_ring_screen_points = 0x9B34;  // ScreenPoint list
        static constexpr uint16_t projection_scale = 0xCB64;         // view angles
        static constexpr uint16_t projection_scale_vertical = 0xCBCE;
        static constexpr uint16_t view_dirty = 0xD3FC;
        // The views from a boxer (cameras 16 and 17) and the heads' angles.
        static constexpr uint16_t head_tracking = 0xB536;  // word: camera 16 or 17 current
        static constexpr uint16_t view_from_player = 0xA71A;
        static constexpr uint16_t view_from_opponent = 0xA756;
        static constexpr uint16_t eye_boxer_move = 0xA6E4;
        static constexpr uint16_t head_rest_pitch = 0xA670;
        static constexpr uint16_t head_rest_heading = 0xA682;
        static constexpr uint16_t player_head_pitch = 0xA9E8;
        static constexpr uint16_t player_head_heading = 0xA9EE;
        static constexpr uint16_t opponent_head_pitch = 0xAB1A;
        static constexpr uint16_t opponent_head_heading = 0xABF6;
        // Each figure's view: its record, flags, matrices, points and head.
        static constexpr uint16_t player_figure = 0x99BA;            // FigureRecord
        static constexpr uint16_t opponent_figure = 0x9A94;
        static constexpr uint16_t player_figure_off = 0xCD5E;
        static constexpr uint16_t opponent_figure_off = 0xCCE0;
        static constexpr uint16_t player_heading_changed = 0xAB00;
        static constexpr uint16_t opponent_heading_changed = 0xAB14;
        static constexpr uint16_t player_figure_moved = 0xC168;
        static constexpr uint16_t opponent_figure_moved = 0xCA3E;
        static constexpr uint16_t player_view_heading = 0xD1D2;
        static constexpr uint16_t opponent_view_heading = 0xD298;
        static constexpr uint16_t player_heading_matrix = 0xAB1C;    // Matrix3Q14, work
        static constexpr uint16_t opponent_heading_matrix = 0xAEFA;
        static constexpr uint16_t player_figure_matrix = 0xD33C;     // Matrix3Q14
        static constexpr uint16_t opponent_figure_matrix = 0xD396;
        static constexpr uint16_t player_view_origin = 0xAAFA;       // Vec3
        static constexpr uint16_t opponent_view_origin = 0xAB0E;
        static constexpr uint16_t draw3d_player_view_joints = 0xC0C4;    // 24 Vec3
        static constexpr uint16_t draw3d_opponent_view_joints = 0xCAC0;
        static constexpr uint16_t player_screen_points = 0xC060;     // 24 screen points
        static constexpr uint16_t opponent_screen_points = 0xCA4E;
        static constexpr uint16_t player_head_centre = 0x972A;       // Vec3
        static constexpr uint16_t opponent_head_centre = 0x9738;
        static constexpr uint16_t player_head_bearing = 0xCBD0;
        static constexpr uint16_t opponent_head_bearing = 0xCBF8;
        static constexpr uint16_t player_head_elevation = 0xCBFA;
        static constexpr uint16_t opponent_head_elevation = 0xCBFC;
        static constexpr uint16_t player_head_in_view = 0xD60E;
        static constexpr uint16_t opponent_head_in_view = 0xD616;
        static constexpr uint16_t player_depth_19_20 = 0xA6D6;       // mean depths of two camera points
        static constexpr uint16_t opponent_depth_19_20 = 0xA6E0;
        static constexpr uint16_t player_depth_15_16 = 0xA754;
        static constexpr uint16_t opponent_depth_15_16 = 0xA758;
        static constexpr uint16_t player_depth_19_18 = 0xD3D6;
        static constexpr uint16_t opponent_depth_19_18 = 0xD3EE;
        static constexpr uint16_t player_depth_15_14 = 0xD60C;
        static constexpr uint16_t opponent_depth_15_14 = 0xD614;
        static constexpr uint16_t head_base_matrix = 0xCAAE;         // Matrix3Q14
        static constexpr uint16_t head_base_matrix_mirrored = 0xC154;
        static constexpr uint16_t player_head_mirrored = 0xB322;     // a word per boxer: 0 the first base
        static constexpr uint16_t opponent_head_mirrored = 0xB324;
        static constexpr uint16_t player_head_object = 0xB590;       // ObjectRecord, 2256 bytes
        static constexpr uint16_t opponent_head_object = 0xC16A;
        static constexpr uint16_t player_head_view_points = 0xB02A;  // up to 70 Vec3
        static constexpr uint16_t opponent_head_view_points = 0xB326;
        static constexpr uint16_t player_head_screen_points = 0xAF0C;  // up to 70 screen points
        static constexpr uint16_t opponent_head_screen_points = 0xB206;
        // Models: 17 far pointers, then 16 words each by model.
        static constexpr uint16_t model_table = 0xCD08;
        static constexpr uint16_t model_frame_tables = 0x5F3E;
        static constexpr uint16_t model_face_tables = 0x5F5E;
        static constexpr uint16_t model_vertex_counts = 0x5F7E;
        static constexpr uint16_t model_face_counts = 0x5F9E;
        static constexpr uint16_t model_names = 0x6062;
        static constexpr uint16_t face_patterns_on = 0x6810;         // word: the faces' pattern words rebuilt
        // The preview figures' set-up records, scale and colour words.
        static constexpr uint16_t profiles = 0x5E0C;                 // 102 bytes a side
        static constexpr uint16_t figure_param_table = 0x683C;       // colour words by colour number
        static constexpr uint16_t player_dimensions[10] = {0xD2CE, 0x9B30, 0xA8D2, 0xD674, 0xD192,
                                                           0xA68C, 0x975E, 0xD3D8, 0x97A2, 0xD3F4};
        static constexpr uint16_t opponent_dimensions[10] = {0xD2D2, 0x9B32, 0xA8D8, 0xD678, 0xD1AE,
                                                             0xA6BE, 0x9760, 0xD3F6, 0x9832, 0xD3FA};
        static constexpr uint16_t player_params[3] = {0xCD5C, 0xD18C, 0xA6FA};
        static constexpr uint16_t opponent_params[3] = {0xD040, 0xD18E, 0xA708};
        // Detail level and its words (DS:5F36-5F3C as in the other programs).
        static constexpr uint16_t head_detail = 0x5F36;
        static constexpr uint16_t draw3d_trunk_style = 0x5F38;
        static constexpr uint16_t object_detail = 0x5F3A;
        static constexpr uint16_t draw3d_toe_discs = 0x5F3C;         // also the detail switch
        static constexpr uint16_t draw3d_body_detail = 0xACF4;
        static constexpr uint16_t draw3d_shoulders_off = 0xCCFE;
        static constexpr uint16_t detail_level = 0x9736;             // 0..6
        static constexpr uint16_t screen_redraw = 0x975C;
        static constexpr uint16_t draw3d_dirty_object = 0xCD06;      // the dirty slot the head grows
        static constexpr uint16_t auto_detail = 0xA2EA;
        static constexpr uint16_t frame_time_total = 0x8E76;
        static constexpr uint16_t frame_time_clock = 0x8E78;         // dword
        static constexpr uint16_t frame_times = 0x8E7C;              // five words
        static constexpr uint16_t frame_time_index = 0x8E86;
        static constexpr uint16_t fight_clock = 0xD362;              // dword
        // The 3D view's buffer, the camera slots and the figure words set at start-up.
        static constexpr uint16_t view_x = 0x9732;
        static constexpr uint16_t view_y = 0x9750;
        static constexpr uint16_t view_width = 0xACF6;
        static constexpr uint16_t view_height = 0xD3AE;
        static constexpr uint16_t view_surface_present = 0xB53A;
        static constexpr uint16_t view_buffer = 0xA9E0;              // far pointer to a DrawContext
        static constexpr uint16_t camera_mode = 0xB55A;
        static constexpr uint16_t camera_slots = 0x6082;             // CameraSlot records of 26 bytes
        static constexpr uint16_t current_camera = 0xC166;
        static constexpr uint16_t figure_words_init = 0x6856;        // words: player's, opponent's
        static constexpr uint16_t player_figure_words = 0xABFA;
        static constexpr uint16_t player_figure_words_b = 0xB024;
        static constexpr uint16_t opponent_figure_words = 0xACD2;
        static constexpr uint16_t opponent_figure_words_b = 0xB1CE;
        static constexpr uint16_t msg_save_failed = 0x7166;          // the save's stop message

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    struct cs {
        static constexpr Far null_driver = game_far(null_driver_seg, 0x000A);
        static constexpr Far copy_block16_source = game_far(0x3E22, 0x0000);  // 16 bytes game_main copies
        // The critical-error gate's words in the system module's code segment.
        static constexpr uint16_t crit_saved_vector = 0x0934;    // far pointer, offset then segment
        // Handler offsets the installers compare a vector with.
        static constexpr uint16_t timer_isr_offset = 0x0F33;
        static constexpr uint16_t keyboard_isr_offset = 0x19A4;

        // System services: timer, keyboard, joystick, waits, hot keys, exit chain, error stop.

        // Memory manager, file wrappers, resources and archives, file search.

        // Fixed-point math, projection, line clipper, polygons, shape tables.

        // Sound interface and music sequencer.

        // 3D math and scene set-up.

        // Renderer: screen memory, contexts, surfaces, drawing.
    };

    // The routine ids, addresses and host functions, from the one list.
#define KIT_PROGRAM_ROUTINES "game/ega/routines.def"
#include "game/kit/program_rows.h"

    static bool dispatch(uint16_t cs, uint16_t ip) { return kit_dispatch<Ega>(cs, ip); }
};
