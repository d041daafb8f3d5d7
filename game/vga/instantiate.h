// Included once by each module file of the MCGA/VGA program, after the
// module's definitions and its VGA_MODULE_name line: instantiates the host
// functions of every table row that names this module.
#include "game/kit/module.h"
#include "game/vga/program.h"

#define ROUTINE(kind, name, seg, off, module, fn) KIT_IF_MODULE(VGA_MODULE_, module, template void fn();)
#define ROUTINE_ALIAS(other, name)
#include "game/vga/routines.def"
#undef ROUTINE
#undef ROUTINE_ALIAS
