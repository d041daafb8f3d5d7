// FMA7's opl_io.
#include "drivers/common/opl_io_impl.h"
// Marks opl_io as the module whose rows instantiate.h expands here.
#define FMA7_MODULE_opl_io KIT_THIS_MODULE
#include "drivers/fma7/instantiate.h"
