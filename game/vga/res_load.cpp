// The MCGA/VGA program's resource loaders and archive look-up.
#include "game/common/res_load_impl.h"
#define VGA_MODULE_res_load KIT_THIS_MODULE
#include "game/vga/instantiate.h"
