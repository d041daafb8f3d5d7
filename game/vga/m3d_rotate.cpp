// The MCGA/VGA program's angles, rotations and orientation.
#include "game/common/m3d_rotate_impl.h"
#define VGA_MODULE_m3d_rotate KIT_THIS_MODULE
#include "game/vga/instantiate.h"
