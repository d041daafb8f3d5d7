// The MCGA/VGA program's boxer actions.
#include "game/common/fight_actions_impl.h"
#define VGA_MODULE_fight_actions KIT_THIS_MODULE
#include "game/vga/instantiate.h"
