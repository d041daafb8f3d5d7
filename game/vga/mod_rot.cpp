// The MCGA/VGA program's axis rotation matrices.
#include "game/common/mod_rot_impl.h"
#define VGA_MODULE_mod_rot KIT_THIS_MODULE
#include "game/vga/instantiate.h"
