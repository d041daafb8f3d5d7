// Small routines of the EGA program that its dispatcher carries whole:
// setters, calls handing an argument on and the exits of other routines.
#pragma once

template <class P> void rt_tail_leave_far();           // 2AF7:0000
template <class P> void rt_tail_add_bh_leave();        // 2AF7:3D82
template <class P> void gfx_planar_close_ega();        // 2AF7:4C54
template <class P> void mod_keep_flag_bit1();          // 379C:00E4
template <class P> void gfx_picture_module_a_first();  // 37E8:001A
template <class P> void gfx_picture_module_c_second(); // 3ACA:0072
template <class P> void snd_reserve_effect_channel_tail();  // 3B45:0400
template <class P> void snd_reset_voice_record();    // 3B45:1190
