// The MCGA/VGA program's method-2 decoder.
#include "game/common/res_huffman_impl.h"
#define VGA_MODULE_res_huffman KIT_THIS_MODULE
#include "game/vga/instantiate.h"
