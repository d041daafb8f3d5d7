// The declarations of every module FMA7's table names.
#pragma once

#include "drivers/common/fm_instrument.h"
#include "drivers/common/fm_voice.h"
#include "drivers/common/lifecycle.h"
#include "drivers/common/opl_io.h"
#include "drivers/common/opl_sample.h"
