// The small routines and continuation points of the Tandy program that the
// far-call dispatcher holds: each answers its own address, with its own
// trace report, CS, cycles, flags and stack, like any other routine.
#pragma once

template <class P> void fight_scale_word_tandy();
template <class P> void fight_release_models_tandy();
template <class P> void fight_set_computer_tandy();
template <class P> void surf_return_tandy();
template <class P> void gfx_module_return_tandy();
template <class P> void sys_return_8_tandy();
template <class P> void geo_clip_return_zero_tandy();
template <class P> void geo_negated_entry_tandy();
template <class P> void geo_scale_by_focal_y();
template <class P> void geo_muldiv_focal_x();
template <class P> void geo_muldiv_focal_y();
template <class P> void poly_return_tandy();
template <class P> void gfx_return_frame_a_tandy();
template <class P> void gfx_set_text_cursor_tandy();
template <class P> void gfx_return_frame_b_tandy();
template <class P> void mod_joy_select_second();
template <class P> void gfx_shape_module_entry_tandy();
template <class P> void mod_load_rle_picture_opt();
template <class P> void rtl_srand();
template <class P> void rtl_dos_return_tandy();
template <class P> void rtl_free();
template <class P> void mod_load_resource();
template <class P> void mod_load_resource_opt();
template <class P> void snd_end_voice_note();
