// LAS7: las_lifecycle.
#include "drivers/las7/las_lifecycle_impl.h"
// Emits the start-up, shutdown and channel-reset functions for the table's rows.
#define LAS7_MODULE_las_lifecycle KIT_THIS_MODULE
#include "drivers/las7/instantiate.h"
