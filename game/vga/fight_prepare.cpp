// The MCGA/VGA program's fight set-up.
#include "game/common/fight_prepare_impl.h"
#define VGA_MODULE_fight_prepare KIT_THIS_MODULE
#include "game/vga/instantiate.h"
