// The MCGA/VGA program's boxer motion.
#include "game/common/fight_moves_impl.h"
#define VGA_MODULE_fight_moves KIT_THIS_MODULE
#include "game/vga/instantiate.h"
