// The MCGA/VGA program's fight engine: the state slots and the punch resolution.
#include "game/common/fight_resolve_impl.h"
#define VGA_MODULE_fight_resolve KIT_THIS_MODULE
#include "game/vga/instantiate.h"
