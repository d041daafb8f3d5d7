// Every module whose routines the MCGA/VGA program's table names: the shared
// modules of game/common (templates over the program) and the program's own.
// One line per module.
#pragma once

#include "game/common/rtl_startup.h"
#include "game/common/snd_null.h"
