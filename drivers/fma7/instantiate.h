// Included once by each module file of FMA7, after the module's definitions
// and its FMA7_MODULE_name line: instantiates the host functions of every
// table row that names this module.
#include "game/kit/module.h"
#include "drivers/fma7/program.h"

#define ROUTINE(kind, name, off, module, fn) KIT_IF_MODULE(FMA7_MODULE_, module, template void fn();)
#include "drivers/fma7/routines.def"
#undef ROUTINE
