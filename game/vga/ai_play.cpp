// The MCGA/VGA program's computer opponent.
#include "game/common/ai_play_impl.h"
#define VGA_MODULE_ai_play KIT_THIS_MODULE
#include "game/vga/instantiate.h"
