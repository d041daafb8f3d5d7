// Music and effects of the game's main module in the MCGA/VGA program.
#include "game/common/game_sound_impl.h"
#define VGA_MODULE_game_sound KIT_THIS_MODULE
#include "game/vga/instantiate.h"
