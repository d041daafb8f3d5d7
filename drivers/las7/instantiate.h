// Included once by each module file of LAS7, after the module's definitions
// and its LAS7_MODULE_name line: instantiates the host functions of every
// table row that names this module.
#include "game/kit/module.h"
#include "drivers/las7/program.h"

#define ROUTINE(kind, name, off, module, fn) KIT_IF_MODULE(LAS7_MODULE_, module, template void fn();)
#include "drivers/las7/routines.def"
#undef ROUTINE
