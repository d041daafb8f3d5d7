// The MCGA/VGA program's fight engine: move sequences and the animation frame step.
#include "game/common/fight_sequence_impl.h"
#define VGA_MODULE_fight_sequence KIT_THIS_MODULE
#include "game/vga/instantiate.h"
