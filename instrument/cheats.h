// The four cheats of the MCGA/VGA program's fights. They act from outside the
// translated code through the trace hook: at the entry of three routines the
// hook changes an argument on the emulated stack or a word of the game's
// data, and puts a changed word back at the first routine entry after the
// routine that needed the change has returned.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

// 0 off, anything else on. Set at start-up from JABWELL_CHEATS and by the
// in-game menu's cheat items.
struct CheatFlags {
    uint32_t invulnerable;   // the opponent's punches take nothing from the player
    uint32_t untouchable;    // the opponent's punches never reach the player
    uint32_t inexhaustible;  // the player's punches cost no stamina or endurance
    uint32_t one_blow_kills; // a landing punch of the player's floors the opponent
};
extern CheatFlags cheat_flags;

// A word changed for the length of one routine call: the SP at that
// routine's entry, the DGROUP offset and the value to put back.
struct PutBackEntry {
    uint16_t sp;
    uint16_t offset;
    int16_t old;
};
constexpr int CHEAT_PUTBACK_MAX = 8;
extern PutBackEntry cheat_putback[CHEAT_PUTBACK_MAX];
extern uint32_t cheat_putback_count;
// -1 until the first log line is due, then 1 when JABWELL_CHEATDBG is set.
extern int32_t cheat_debug;

// Empties the put-back list (every program start).
void cheat_reset();
// The trace hook: id is the entered routine's SEG<<16 | OFF.
void cheat_hook(uint32_t id);
// Whether the hook can do anything: a cheat is on or a word waits to be put
// back. While not, a run may leave the hook out.
bool cheat_armed();
// The flags, the put-back list and its count, for snapshots.
void cheat_visit(StateVisitor visit, uint64_t* cursor);
