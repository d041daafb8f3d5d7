// The declarations of every module TNS7's table names.
#pragma once

#include "drivers/common/timer_driver.h"
#include "drivers/tns7/tns_lifecycle.h"
#include "drivers/tns7/tns_sample.h"
#include "drivers/tns7/tns_voice.h"
