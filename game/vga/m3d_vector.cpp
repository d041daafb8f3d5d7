// The MCGA/VGA program's point arithmetic for the 3D code.
#include "game/common/m3d_vector_impl.h"
#define VGA_MODULE_m3d_vector KIT_THIS_MODULE
#include "game/vga/instantiate.h"
