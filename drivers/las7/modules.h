// The declarations of every module LAS7's table names.
#pragma once

#include "drivers/las7/las_instrument.h"
#include "drivers/las7/las_lifecycle.h"
#include "drivers/las7/las_midi.h"
#include "drivers/las7/las_mpu.h"
#include "drivers/las7/las_upload.h"
