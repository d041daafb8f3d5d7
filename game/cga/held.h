// Small routines of the CGA program that nothing calls directly: far
// pointers, far jumps and tables reach them through the dispatcher. A tail
// that finishes another routine's frame, the BIOS background colour and the
// entry stubs of the program's own modules. What the programs share of these
// is in game/common (held_bodies, far_return, geo_math, rtl_rand, snd_core).
#pragma once

template <class P> void sys_tail_si_leave();
template <class P> void cam_blend_slots_tail();
template <class P> void gfx_set_background_cga();
template <class P> void gfx_shape_module_stub();
template <class P> void mod_loader_stub();
template <class P> void mod_table_loader_on();
template <class P> void mod_table_loader_off();
