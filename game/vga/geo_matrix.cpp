// The MCGA/VGA program's matrices and 3D segments.
#include "game/common/geo_matrix_impl.h"
#define VGA_MODULE_geo_matrix KIT_THIS_MODULE
#include "game/vga/instantiate.h"
