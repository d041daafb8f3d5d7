// The game's main routine in the MCGA/VGA program.
#include "game/common/game_main_impl.h"
#include "game/vga/program.h"

template void game_main<Vga>();
template void game_null_hotkey<Vga>();
