// The synthetic game's exhibition bout: what the program reads from the main
// menu's bout choice to the result screen, added to the program file's data
// segment and to the game files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testing/synth_game.h"

// What the bout adds to the program file: data-segment writes (offset,
// bytes), its own texts from `texts_from` on.
struct SynthFightData {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> writes;
    std::vector<uint16_t> screens;  // the widget screens among them, for the toolkit's registry
    uint16_t texts_from = SYNTH_TEXTS_FIGHT;
};

// The boxers' colours in the fight (palette 0: red for the player, cyan for
// the opponent) and their marks' distance from the ring's centre for the
// presentations.
constexpr uint16_t FIGURE_PLAYER = 0xE0, FIGURE_OPPONENT = 0x1F, FIGURE_BODY = 0xFF;
constexpr uint16_t MARK_X = 300;
// Their marks for the rounds: within a punch's reach of each other, since
// no animation of the synthetic fight walks them there.
constexpr uint16_t ROUND_MARK_X = 200;
// How much larger than a man the boxers' standing pose is.
constexpr int16_t POSE_SCALE = 1;

// The punches: the right fist (joint 10) thrown at the chin, its swing
// SYNTH_PUNCH_FRAMES frames long at the punch set's offset SYNTH_PUNCH_AT,
// farthest out (SYNTH_PUNCH_REACH x 4 ahead of the guard) at frame
// SYNTH_PUNCH_CONTACT; its power in Q14.
constexpr uint16_t SYNTH_PUNCH_AT = 0x100, SYNTH_PUNCH_FIST = 10, SYNTH_PUNCH_POWER = 0x2800;
constexpr int SYNTH_PUNCH_FRAMES = 14, SYNTH_PUNCH_CONTACT = 8, SYNTH_PUNCH_REACH = 75;

// The punch set (the raw file every program reads): the standing pose at
// its start, as every set of the synthetic fight has, and the swing.
std::vector<uint8_t> synth_fight_punch_set();

// A boxer standing on guard: the 23 part points of an animation frame as
// words (x, y, z; y up, z ahead), 138 bytes.
std::vector<uint8_t> synth_fight_standing_pose();

// What a program's bout draws with: the boxers' colours (the figure words
// and the table the profiles' colour byte indexes) and the fight view's
// backdrop, one archive entry in the form the program's picture loader takes,
// in a file of the program's own.
struct SynthBoutLook {
    uint16_t player, opponent, body;
    std::string backdrop_file;
    int backdrop_disk;
    std::vector<uint8_t> backdrop;
};

// The MCGA/VGA program's.
SynthBoutLook synth_bout_look_vga();

// The bout's data for program P's file, at P's own offsets, its texts and
// records from `texts_from` on (the build stops when they pass `texts_end`).
// The backdrop's file is appended to `files`, and with `shared_files` the
// files every program reads alike (animation sets, banks, samples), which
// one program's share writes.
template <class P>
SynthFightData synth_fight_build(std::vector<SynthFile>& files, bool shared_files, const SynthBoutLook& look,
                                 uint16_t texts_from, uint16_t texts_end);
