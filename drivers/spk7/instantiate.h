// Included once by each module file of SPK7, after the module's definitions
// and its SPK7_MODULE_name line: instantiates the host functions of every
// table row that names this module.
#include "game/kit/module.h"
#include "drivers/spk7/program.h"

#define ROUTINE(kind, name, off, module, fn) KIT_IF_MODULE(SPK7_MODULE_, module, template void fn();)
#include "drivers/spk7/routines.def"
#undef ROUTINE
