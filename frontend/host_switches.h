// The JABWELL_ environment switches of the front end, parsed once at start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CheatFlags;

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
};

extern HostSwitches host_switches;

// Reads every switch from the environment into host_switches. A value a
// switch cannot use refuses the start: the answer is the line that says
// which, with its value and what it takes (empty when every one is usable).
std::string host_read_switches();

// The parsers behind it, one per form.
std::vector<uint64_t> host_parse_shots(const char* text);
// Entries FRAME:CODE[:DOWN] separated by commas, up to the first malformed one.
std::vector<HostKeyScript> host_parse_keys(const char* text);
std::vector<HostTapScript> host_parse_taps(const char* text);
// Cheat names separated by blanks or commas; an unknown word is reported.
void host_parse_cheats(const char* text, CheatFlags* flags);
