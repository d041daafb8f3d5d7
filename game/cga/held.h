// Small routines of the CGA program that nothing calls directly: far
// pointers, far jumps and tables reach them through the dispatcher. Tails
// that finish another routine's frame, one-line setters, the projection's
// scale helpers, module entry stubs and three pieces of the run-time library.
#pragma once

template <class P> void fight_scale_word();
template <class P> void fight_exit_cleanup();
template <class P> void fight_set_computer_far();
template <class P> void gfx_noop_a();
template <class P> void gfx_noop_b();
template <class P> void gfx_palette_fade_step_cga();
template <class P> void gfx_start_colour_fade_cga();
template <class P> void sys_tail_si_leave();
template <class P> void gfx_set_background_cga();
template <class P> void geo_scale_by_focal_y();
template <class P> void geo_scale_ratio_x();
template <class P> void geo_scale_ratio_y();
template <class P> void sys_tail_di_si_bp();
template <class P> void gfx_tail_drop12();
template <class P> void gfx_set_text_cursor();
template <class P> void sys_tail_drop12();
template <class P> void gfx_shape_module_stub();
template <class P> void mod_loader_stub();
template <class P> void rtl_srand();
template <class P> void rtl_dos_error_return();
template <class P> void rtl_free();
template <class P> void mod_table_loader_on();
template <class P> void mod_table_loader_off();
template <class P> void snd_voice_set_flags();
