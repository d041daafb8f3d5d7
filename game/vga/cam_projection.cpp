// The MCGA/VGA program's zoom and projection.
#include "game/common/cam_projection_impl.h"
#define VGA_MODULE_cam_projection KIT_THIS_MODULE
#include "game/vga/instantiate.h"
