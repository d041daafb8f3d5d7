// Text printing of the game's main module in the MCGA/VGA program.
#include "game/common/game_text_impl.h"
#include "game/vga/program.h"

template void game_print_outlined<Vga>();
template void game_print_centered<Vga>();
template void game_print_measured<Vga>();
