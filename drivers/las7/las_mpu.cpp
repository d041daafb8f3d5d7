// LAS7: las_mpu.
#include "drivers/las7/las_mpu_impl.h"
// Stands before instantiate.h so the name is already defined there.
#define LAS7_MODULE_las_mpu KIT_THIS_MODULE
#include "drivers/las7/instantiate.h"
