// SPK7: timer_driver.
#include "drivers/common/timer_driver_impl.h"
// Defined ahead of instantiate.h so that the include sees it.
#define SPK7_MODULE_timer_driver KIT_THIS_MODULE
#include "drivers/spk7/instantiate.h"
