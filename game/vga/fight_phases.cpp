// The MCGA/VGA program's fight engine: the fight phases, the placement, the fight and round start.
#include "game/common/fight_phases_impl.h"
#define VGA_MODULE_fight_phases KIT_THIS_MODULE
#include "game/vga/instantiate.h"
