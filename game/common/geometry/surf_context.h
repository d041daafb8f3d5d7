// Drawing contexts: the current and the screen's DrawContext in the
// renderer's code segment, selected, saved and restored as a whole; and the
// video mode kept before the game's first mode change and put back at exit.
#pragma once

template <class P> void surf_select_context();
template <class P> void surf_select_screen();
template <class P> void surf_save_contexts();
template <class P> void surf_restore_contexts();
template <class P> void gfx_save_video_mode();
template <class P> void gfx_restore_video_mode();
