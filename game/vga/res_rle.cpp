// The run-length decoder of the MCGA/VGA program.
#include "game/common/res_rle_impl.h"
#define VGA_MODULE_res_rle KIT_THIS_MODULE
#include "game/vga/instantiate.h"
