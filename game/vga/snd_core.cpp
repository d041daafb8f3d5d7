// The MCGA/VGA program's sound interface foundation.
#include "game/common/snd_core_impl.h"
#define VGA_MODULE_snd_core KIT_THIS_MODULE
#include "game/vga/instantiate.h"
