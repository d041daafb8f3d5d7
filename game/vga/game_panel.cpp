// The statistics panel of the game's main module in the MCGA/VGA program.
#include "game/common/game_panel_impl.h"
#include "game/vga/program.h"

template void game_draw_bar<Vga>();
template void game_draw_stats_panel<Vga>();
template void game_draw_distance_gauge<Vga>();
