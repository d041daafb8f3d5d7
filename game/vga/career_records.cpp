// The MCGA/VGA program's records screen and opponent rows.
#include "game/common/career_records_impl.h"
#define VGA_MODULE_career_records KIT_THIS_MODULE
#include "game/vga/instantiate.h"
