// The synthetic game's sound data: songs and effect sequences in the
// sequencer's event format, the instrument banks the drivers play them
// with, and the voice masks of the program's data image.
#pragma once

#include <cstdint>
#include <vector>

namespace synth_sound {

using Bytes = std::vector<uint8_t>;

// A song (or an effect): a sound archive of the header entry and one track
// that plays `notes` keys with the bank's first instrument; `loop` makes the
// track start again at its end, else it ends there.
Bytes song(const std::vector<uint8_t>& notes, bool loop);

// A bank entry: an instrument every driver sounds (an FM voice, a speaker
// tone, the given MIDI channel) with a plain envelope.
Bytes instrument(uint8_t midi_channel);

// The program's words the sound needs: the header entry's three name
// strings, the drum names and the voice masks.
struct Word {
    uint16_t at;
    uint16_t value;
};
struct Text {
    uint16_t at;
    const char* text;
};
std::vector<Word> program_words();

// Fills the sound drivers' tables in their files (by the files' names):
// the FM drivers' operator offsets and F-numbers.
struct DriverFile {
    const char* name;
    Bytes* bytes;
};
void driver_tables(const std::vector<DriverFile>& drivers);
std::vector<Text> program_texts();

}  // namespace synth_sound
