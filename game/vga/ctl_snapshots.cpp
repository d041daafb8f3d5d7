// The MCGA/VGA program's snapshot store.
#include "game/common/ctl_snapshots_impl.h"
#define VGA_MODULE_ctl_snapshots KIT_THIS_MODULE
#include "game/vga/instantiate.h"
