// The MCGA/VGA program's computer tactics.
#include "game/common/ai_tactics_impl.h"
#define VGA_MODULE_ai_tactics KIT_THIS_MODULE
#include "game/vga/instantiate.h"
