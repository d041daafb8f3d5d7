// File-size and find-file helpers of the MCGA/VGA program.
#include "game/common/sys_files_impl.h"
#define VGA_MODULE_sys_files KIT_THIS_MODULE
#include "game/vga/instantiate.h"
