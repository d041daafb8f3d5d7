// The MCGA/VGA program's whole-file loader and saver.
#include "game/common/sys_whole_file_impl.h"
#define VGA_MODULE_sys_whole_file KIT_THIS_MODULE
#include "game/vga/instantiate.h"
