// Music and effects of the game's main module in the MCGA/VGA program.
#include "game/common/game_sound_impl.h"
#include "game/vga/program.h"

template void game_play_sound<Vga>();
template void game_load_song<Vga>();
template void game_stop_music<Vga>();
template void game_sound_finished<Vga>();
template void game_init_sound<Vga>();
template void game_load_and_play_effect<Vga>();
