// The game's main routine in the MCGA/VGA program.
#include "game/common/game_main_impl.h"
#define VGA_MODULE_game_main KIT_THIS_MODULE
#include "game/vga/instantiate.h"
