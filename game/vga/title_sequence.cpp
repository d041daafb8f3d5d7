// The title and attract sequence in the MCGA/VGA program.
#include "game/common/title_sequence_impl.h"
#define VGA_MODULE_title_sequence KIT_THIS_MODULE
#include "game/vga/instantiate.h"
