// The MCGA/VGA program's camera keys and camera flight.
#include "game/common/cam_keys_impl.h"
#define VGA_MODULE_cam_keys KIT_THIS_MODULE
#include "game/vga/instantiate.h"
