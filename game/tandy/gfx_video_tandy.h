// The Tandy program's small video module and its palette registers: the
// fade of one palette register, the triangle fill (plain or two-colour), the
// preview colours, point shapes, the rectangle-update stub, and the writers
// of one or all sixteen palette registers through the BIOS.
#pragma once

template <class P> void gfx_palette_fade_step_tandy();
template <class P> void gfx_start_palette_fade_tandy();
template <class P> void gfx_fill_triangle_tandy();
template <class P> void gfx_select_palette_colour_tandy();
template <class P> void gfx_draw_point_shapes_tandy();
template <class P> void gfx_rect_update_stub();
template <class P> void gfx_set_palette_registers_tandy();
template <class P> void gfx_set_palette_register_tandy();
