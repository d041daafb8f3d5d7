// The statistics panel of the game's main module in the MCGA/VGA program.
#include "game/common/game_panel_impl.h"
#define VGA_MODULE_game_panel KIT_THIS_MODULE
#include "game/vga/instantiate.h"
