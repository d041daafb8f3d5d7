// The small routines and continuation points of the Tandy program that the
// far-call dispatcher holds: each answers its own address, with its own
// trace report, CS, cycles, flags and stack, like any other routine. What
// the programs share of these is in game/common (held_bodies, far_return,
// geo_math, rtl_rand, snd_core).
#pragma once

template <class P> void sys_return_8_tandy();
template <class P> void geo_clip_return_zero_tandy();
template <class P> void geo_negated_entry_tandy();
template <class P> void mod_joy_select_second();
template <class P> void gfx_shape_module_entry_tandy();
template <class P> void mod_load_rle_picture_opt();
template <class P> void mod_load_resource();
template <class P> void mod_load_resource_opt();
