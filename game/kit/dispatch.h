// A program's far-call dispatcher and start routines, declared for the
// program's header and its callers; the program's routine table unit
// (game/kit/routine_table.h) defines them for the program.
#pragma once

#include <cstdint>

// Runs the routine of program P whose entry is at runtime cs:ip and answers
// true, or answers false and changes nothing.
template <class P>
bool kit_dispatch(uint16_t cs, uint16_t ip);
// The program's start routine: the run-time start-up, then the game's main.
template <class P>
void kit_entry();
// A start that calls the game's main directly, without the run-time start-up.
template <class P>
void kit_entry_main_stub();
