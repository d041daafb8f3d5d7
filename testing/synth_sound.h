// The synthetic game's sound data: songs and effect sequences in the
// sequencer's event format, the instrument banks the drivers play them
// with, and the voice masks of the program's data image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth_sound {

using Bytes = std::vector<uint8_t>;

// A song (or an effect): a sound archive of the header entry and one track
// that plays `notes` keys with the bank's instrument of that name; `loop`
// makes the track start again at its end, else it ends there.
Bytes song(const std::vector<uint8_t>& notes, bool loop, const char* instrument = "INA");

// A mark of a song's track (its event EAh): the channel's mark byte, which
// the game waits on, set to `value` at `tick` sequencer steps from the
// song's start.
struct Mark {
    uint32_t tick;
    uint8_t value;
};

// A song like song(notes, true) that also sets `marks` (in the order of
// their ticks) on its channel: the notes go round until the last mark, then
// the track starts again (and sets the marks again on its next round).
Bytes marked_song(const std::vector<uint8_t>& notes, const std::vector<Mark>& marks, const char* instrument = "INA");

// A packed file of method 1 (the run stage alone, its escape code F7h)
// that holds `data` as literals; data holding the escape byte stops the
// build.
Bytes packed_literally(const Bytes& data);

// The effect that plays the sample (the one the menu's focus move starts),
// the key it plays it at (within the drivers' 60 sample rates), and the
// sample instrument's and the sample's names.
constexpr int SAMPLE_EFFECT = 8;
constexpr uint8_t SAMPLE_KEY = 48;
constexpr const char* SAMPLE_INSTRUMENT = "INB";
constexpr const char* SAMPLE_NAME = "SMA";

// A bank entry: an instrument every driver sounds (an FM voice, a speaker
// tone, the given MIDI channel) with a plain envelope.
Bytes instrument(uint8_t midi_channel);

// A bank entry that plays the sample archive's sample on the drivers'
// sample voice (voice 0).
Bytes sample_instrument(uint8_t midi_channel);

// A sample archive entry: a short 8-bit tone of `length` bytes as the
// drivers read a sound (format at +4, length at +8, the data from +32h).
Bytes sample(size_t length = 2000);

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
// the FM drivers' operator offsets, F-numbers, sample rates and sample
// levels; the Tandy driver's divisors by key for its chip, DAC and speaker
// voices, its sample rates, noise codes, volume and level tables and the
// chip's command bytes.
struct DriverFile {
    const char* name;
    Bytes* bytes;
};
void driver_tables(const std::vector<DriverFile>& drivers);
std::vector<Text> program_texts();

}  // namespace synth_sound
