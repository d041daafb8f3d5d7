// TNS7: timer_driver.
#include "drivers/common/timer_driver_impl.h"
// Defined ahead of the include below, since a macro reaches only later text.
#define TNS7_MODULE_timer_driver KIT_THIS_MODULE
#include "drivers/tns7/instantiate.h"
