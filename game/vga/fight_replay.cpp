// The MCGA/VGA program's fight clock and replay tape.
#include "game/common/fight_replay_impl.h"
#define VGA_MODULE_fight_replay KIT_THIS_MODULE
#include "game/vga/instantiate.h"
