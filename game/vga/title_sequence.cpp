// The title and attract sequence in the MCGA/VGA program.
#include "game/common/title_sequence_impl.h"
#include "game/vga/program.h"

template void title_sequence<Vga>();
template void game_draw_picture_frames<Vga>();
template void game_wait_sound_or_fire<Vga>();
template void game_show_screen_until_fire<Vga>();
template void game_reveal_strip<Vga>();
template void game_print_title_page<Vga>();
