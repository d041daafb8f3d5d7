// The MCGA/VGA program's names inside the sound data.
#include "game/common/snd_names_impl.h"
#define VGA_MODULE_snd_names KIT_THIS_MODULE
#include "game/vga/instantiate.h"
