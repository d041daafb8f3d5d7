// The MCGA/VGA program's Shell sort.
#include "game/common/mod_sort_impl.h"
#define VGA_MODULE_mod_sort KIT_THIS_MODULE
#include "game/vga/instantiate.h"
