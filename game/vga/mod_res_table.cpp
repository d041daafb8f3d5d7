// The MCGA/VGA program's resource tables.
#include "game/common/mod_res_table_impl.h"
#define VGA_MODULE_mod_res_table KIT_THIS_MODULE
#include "game/vga/instantiate.h"
