// The MCGA/VGA program's career files.
#include "game/common/career_files_impl.h"
#define VGA_MODULE_career_files KIT_THIS_MODULE
#include "game/vga/instantiate.h"
