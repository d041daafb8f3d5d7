// LAS7: las_upload.
#include "drivers/las7/las_upload_impl.h"
// Defined ahead of the include below; keep that order.
#define LAS7_MODULE_las_upload KIT_THIS_MODULE
#include "drivers/las7/instantiate.h"
