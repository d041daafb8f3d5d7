// The MCGA/VGA program's recovery step and punch start.
#include "game/common/fight_recovery_impl.h"
#define VGA_MODULE_fight_recovery KIT_THIS_MODULE
#include "game/vga/instantiate.h"
