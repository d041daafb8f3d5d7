// The JABWELL_ environment switches of the front end, parsed once at start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instrument/cheats.h"

// One JABWELL_KEYS entry: a PC key event at the start of a frame.
struct HostKeyScript {
    uint64_t frame;
    uint32_t code;  // above FFh: sent as an extended key
    bool down;
};

// One JABWELL_TAPS entry: an SDL key press and release pushed at a frame.
struct HostTapScript {
    uint64_t frame;
    int32_t scancode;
};

struct HostSwitches {
    bool fast;
    bool abort;  // JABWELL_ABORT: a run-time stop aborts (a core where enabled)
    bool menu_debug;
    std::vector<uint64_t> shots;
    std::vector<HostKeyScript> keys;
    std::vector<HostTapScript> taps;
    int64_t frames;  // -1: never stop
    const char* program;  // null: the settings' video card
    const char* mt32_roms;
    const char* wav;
    uint32_t cycles_per_ms;
    bool has_epoch;
    int64_t epoch;
    bool has_cheats;   // JABWELL_CHEATS was set
    CheatFlags cheats;
};

extern HostSwitches host_switches;

// Reads every switch from the environment into host_switches. A value a
// switch cannot use refuses the start: the answer is the line that says
// which, with its value and what it takes (empty when every one is usable).
std::string host_read_switches();

// The parsers behind it, one per form: false for a value that cannot be
// used, with *bad the entry that cannot (empty when the value as a whole
// cannot: it is empty, or holds no entry).
// Frame numbers separated by commas or blanks.
bool host_parse_shots(const char* text, std::vector<uint64_t>* shots, std::string* bad);
// Entries FRAME:CODE[:DOWN] separated by commas.
bool host_parse_keys(const char* text, std::vector<HostKeyScript>* keys, std::string* bad);
// Entries FRAME:SCANCODE separated by commas.
bool host_parse_taps(const char* text, std::vector<HostTapScript>* taps, std::string* bad);
// Cheat names separated by blanks or commas; *flags is set only when all are known.
bool host_parse_cheats(const char* text, CheatFlags* flags, std::string* bad);
// The replay verifier's trace range, FROM-TO.
bool host_parse_trace_range(const char* text);
