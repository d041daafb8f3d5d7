// FMA7's lifecycle.
#include "drivers/common/lifecycle_impl.h"
// Compiles the lifecycle rows' functions here, so each has one home.
#define FMA7_MODULE_lifecycle KIT_THIS_MODULE
#include "drivers/fma7/instantiate.h"
