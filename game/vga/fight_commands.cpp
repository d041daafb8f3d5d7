// The MCGA/VGA program's command sources.
#include "game/common/fight_commands_impl.h"
#define VGA_MODULE_fight_commands KIT_THIS_MODULE
#include "game/vga/instantiate.h"
