// Every module whose routines the MCGA/VGA program's table names: the shared
// modules of game/common (templates over the program) and the program's own.
// One line per module.
#pragma once

#include "game/common/game_main.h"
#include "game/common/game_panel.h"
#include "game/common/game_sound.h"
#include "game/common/game_text.h"
#include "game/common/mem_arena.h"
#include "game/common/mem_blocks.h"
#include "game/common/res_rle.h"
#include "game/common/input_controls.h"
#include "game/common/input_hotkey.h"
#include "game/common/input_joystick.h"
#include "game/common/input_keyboard.h"
#include "game/common/input_poll.h"
#include "game/common/rtl_math.h"
#include "game/common/rtl_startup.h"
#include "game/common/rtl_stdio.h"
#include "game/common/sys_exit.h"
#include "game/common/sys_mono.h"
#include "game/common/sys_retrace.h"
#include "game/common/timer.h"
#include "game/common/rtl_string.h"
#include "game/common/snd_null.h"
#include "game/common/sys_files.h"
#include "game/common/sys_whole_file.h"
#include "game/common/title_sequence.h"
