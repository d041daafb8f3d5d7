// Text printing of the game's main module in the MCGA/VGA program.
#include "game/common/game_text_impl.h"
#define VGA_MODULE_game_text KIT_THIS_MODULE
#include "game/vga/instantiate.h"
