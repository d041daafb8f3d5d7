// Included once by each module file of TNS7, after the module's definitions
// and its TNS7_MODULE_name line: instantiates the host functions of every
// table row that names this module.
#include "game/kit/module.h"
#include "drivers/tns7/program.h"

#define ROUTINE(kind, name, off, module, fn) KIT_IF_MODULE(TNS7_MODULE_, module, template void fn();)
#include "drivers/tns7/routines.def"
#undef ROUTINE
