// Everything a translated routine file includes.
#pragma once

#include "game/kit/alu.h"
#include "game/kit/routine.h"
