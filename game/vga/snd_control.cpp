// The MCGA/VGA program's control of music and effects.
#include "game/common/snd_control_impl.h"
#define VGA_MODULE_snd_control KIT_THIS_MODULE
#include "game/vga/instantiate.h"
