// The MCGA/VGA program's sound files and driver.
#include "game/common/snd_files_impl.h"
#define VGA_MODULE_snd_files KIT_THIS_MODULE
#include "game/vga/instantiate.h"
