// Key scripts that play the synthetic game, in the form JABWELL_KEYS takes:
// "FRAME:CODE" presses and "FRAME:CODE:0" releases, codes in hex, commas
// between; and their parser, for runs without the front end.
#pragma once

#include <cstdint>
#include <vector>

// The title page until a key (Space at frame 250), the main menu until Esc
// (300) opens the quit dialog, Left (400) moves its focus to the first
// answer and Enter (480) takes it: the game ends with exit code 0.
extern const char* const SYNTH_KEYS_QUIT;

struct SynthKey {
    uint64_t frame;
    uint16_t code;  // above FFh: an extended key
    bool down;
};

// The script's events in order; parsing stops at the first malformed entry.
std::vector<SynthKey> synth_parse_keys(const char* script);
