// The MCGA/VGA program's archive helpers and run-length loader.
#include "game/common/mod_archive_impl.h"
#define VGA_MODULE_mod_archive KIT_THIS_MODULE
#include "game/vga/instantiate.h"
