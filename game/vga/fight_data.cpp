// The MCGA/VGA program's fight engine: loading and releasing the fight data.
#include "game/common/fight_data_impl.h"
#define VGA_MODULE_fight_data KIT_THIS_MODULE
#include "game/vga/instantiate.h"
