// Small routines the programs share that nothing calls directly: far
// pointers, far jumps and tables reach them through the dispatcher. The
// fight's word scaler, exit handler and set-computer wrapper, the common
// exits of routines that jump to them, the text cursor setter and two
// pieces of the run-time library.
// Kept in game/common itself, as their routines come from several areas
// (fight, menus, run-time library).
#pragma once

template <class P> void fight_scale_word();
template <class P> void fight_exit_cleanup();
template <class P> void fight_set_computer_far();
template <class P> void sys_tail_di_si_bp();
template <class P> void gfx_tail_drop12();
template <class P> void sys_tail_drop12();
template <class P> void gfx_set_text_cursor();
template <class P> void rtl_dos_error_return();
template <class P> void rtl_map_dos_error();
template <class P> void rtl_free();
