// Included once by each module file of DSP7, after the module's definitions
// and its DSP7_MODULE_name line: instantiates the host functions of every
// table row that names this module.
#include "game/kit/module.h"
#include "drivers/dsp7/program.h"

#define ROUTINE(kind, name, off, module, fn) KIT_IF_MODULE(DSP7_MODULE_, module, template void fn();)
#include "drivers/dsp7/routines.def"
#undef ROUTINE
