// The MCGA/VGA program's 3D screen frame and view layouts.
#include "game/common/draw3d_frame_impl.h"
#define VGA_MODULE_draw3d_frame KIT_THIS_MODULE
#include "game/vga/instantiate.h"
