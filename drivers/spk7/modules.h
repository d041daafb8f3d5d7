// The declarations of every module SPK7's table names.
#pragma once

#include "drivers/common/timer_driver.h"
#include "drivers/spk7/spk_lifecycle.h"
#include "drivers/spk7/spk_sample.h"
#include "drivers/spk7/spk_voice.h"
