// The renderer's stage-setting routines: the graphics mode, palette blocks,
// the remap table, the text colours and the jumps into two other modules.
#pragma once

template <class P> void gfx_init_video();
template <class P> void gfx_set_dac_block();
template <class P> void gfx_set_dac_block_far();
template <class P> void gfx_set_remap_table();
template <class P> void gfx_set_remap_entries();
template <class P> void gfx_set_text_colors();
template <class P> void gfx_enter_picture_module();
template <class P> void gfx_enter_shape_module();
