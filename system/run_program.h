// Running one game program: a fresh machine, the start memory, the program
// loaded at 0823h, the hooks installed, then the frame loop to its end.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

constexpr int32_t EXE_RUN_STOPPED = -1;   // the host stopped the run
constexpr int32_t EXE_START_FAILED = -2;  // the game could not be started (text in cpu_start_error)

// The program's exit code (0 when its body returned), EXE_RUN_STOPPED or
// EXE_START_FAILED. The frame callback is called after every emulated frame.
int32_t exe_run_program(const LaunchRecord* launch);

// The run's first steps alone, before a front end sets up its window and
// sound: the game folder's floppy images read (when it has them) and the
// program found and loaded as exe_run_program loads it. False, with the
// reason in cpu_start_error and exe_start_damaged set as a run would set
// them, where the run would fail to start; nothing is kept.
bool exe_check_start(const char* game_folder, const char* program_name);

// Whether a start failure is also printed here as "game: TEXT" (true): a
// front end that tells the player the text itself turns it off, so that each
// failure is said once.
extern bool exe_print_start_errors;

// Whether the last start failure was a damaged file the player brought (the
// program cut short or with a broken header, the images' directory losing
// it), not a program of another kind: nothing to choose differently then.
extern bool exe_start_damaged;

// Frees the floppy images' file list kept from the last run (end of the host).
void exe_free_images();
