// The MCGA/VGA program's block table page.
#include "game/common/mod_block_page_impl.h"
#define VGA_MODULE_mod_block_page KIT_THIS_MODULE
#include "game/vga/instantiate.h"
