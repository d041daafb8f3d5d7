// Included once by each module unit of a program (the build makes them from
// the program's routines.def), after the module's definitions, the
// program's header, its KIT_MODULE_name line and KIT_ROUTINES naming the
// table: instantiates the host function of every row that names the module.
// No include guard.
#include "game/kit/module.h"

#define ROUTINE(kind, name, seg, off, module, fn) KIT_IF_MODULE(KIT_MODULE_, module, template void fn();)
#define ROUTINE_ALIAS(other, name)
#include KIT_ROUTINES
#undef ROUTINE
#undef ROUTINE_ALIAS
#undef KIT_ROUTINES
