// The MCGA/VGA program's fight engine: the command interpretation.
#include "game/common/fight_interpret_impl.h"
#define VGA_MODULE_fight_interpret KIT_THIS_MODULE
#include "game/vga/instantiate.h"
