// The memory manager's set-up, copies, compaction and name look-up in the
// MCGA/VGA program.
#include "game/common/mem_arena_impl.h"
#define VGA_MODULE_mem_arena KIT_THIS_MODULE
#include "game/vga/instantiate.h"
