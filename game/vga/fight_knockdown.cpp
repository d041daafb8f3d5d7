// The MCGA/VGA program's fight engine: knockdowns, the count and the blow window.
#include "game/common/fight_knockdown_impl.h"
#define VGA_MODULE_fight_knockdown KIT_THIS_MODULE
#include "game/vga/instantiate.h"
