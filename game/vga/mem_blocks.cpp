// The MCGA/VGA program's block allocation, release and keeping.
#include "game/common/mem_blocks_impl.h"
#define VGA_MODULE_mem_blocks KIT_THIS_MODULE
#include "game/vga/instantiate.h"
