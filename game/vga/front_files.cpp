// The MCGA/VGA program's game files, disk prompt and picture slots.
#include "game/common/front_files_impl.h"
#define VGA_MODULE_front_files KIT_THIS_MODULE
#include "game/vga/instantiate.h"
