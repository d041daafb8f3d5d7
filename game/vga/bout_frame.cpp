// The MCGA/VGA program's fight frame and its overlays.
#include "game/common/bout_frame_impl.h"
#define VGA_MODULE_bout_frame KIT_THIS_MODULE
#include "game/vga/instantiate.h"
