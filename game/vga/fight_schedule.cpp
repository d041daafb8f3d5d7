// The MCGA/VGA program's fight tick and boxer update.
#include "game/common/fight_schedule_impl.h"
#define VGA_MODULE_fight_schedule KIT_THIS_MODULE
#include "game/vga/instantiate.h"
