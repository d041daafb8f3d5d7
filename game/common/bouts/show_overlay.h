// Pictures drawn over the presentation scene: the overlay sprites and their
// window at the top of the screen, the dissolve of the back buffer onto the
// screen, the prepared view picture with the scene, and the round caption.
#pragma once

template <class P> void show_reveal_screen();
template <class P> void show_overlay_until_fire();
template <class P> void show_scene_with_sprites();
template <class P> void show_draw_round_caption();
template <class P> void show_draw_overlay_sprites();
