// The MCGA/VGA program's run-length packer of bitmap archives.
#include "game/common/mod_rle_pack_impl.h"
#define VGA_MODULE_mod_rle_pack KIT_THIS_MODULE
#include "game/vga/instantiate.h"
