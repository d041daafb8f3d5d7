// The MCGA/VGA program's bout bookkeeping.
#include "game/common/fight_scoring_impl.h"
#define VGA_MODULE_fight_scoring KIT_THIS_MODULE
#include "game/vga/instantiate.h"
