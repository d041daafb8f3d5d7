// The synthetic game's music and effects heard through each sound choice of
// the MCGA/VGA program: the title song sounds in the recording on the
// speaker, the OPL2 and the Sound Blaster, nothing sounds without sound, and
// the MIDI driver's notes reach the stand-in MT-32 library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/tests/synthetic_game.h"
#include "testing/synth_keys.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

// The scripted run of play_test.cpp: the title until Space (250), the menu
// until Esc (300), the quit dialog answered with Left (400) and Enter (480).
constexpr int SCRIPT_FRAMES = 700;
const char* const SCRIPT_KEYS = SYNTH_KEYS_QUIT;

// The title song plays from its start (about frame 100) until the menu's
// Esc: the frames in between, in windows short enough that music stopping
// after one pass of the song would leave one of them silent.
constexpr int MUSIC_FROM = 120, MUSIC_TO = 280, WINDOW = 40;
constexpr double MUSIC_FLOOR = 1000.0;  // RMS in 16-bit units; silence is 0

// The quit dialog is quiet (the title song faded out at Esc) until Left
// moves its focus at frame 400: that effect plays the synthetic sample on
// the driver's sample voice.
constexpr int QUIET_FROM = 340, QUIET_TO = 398, SAMPLE_FROM = 401, SAMPLE_TO = 410;
constexpr double QUIET_CEILING = 50.0;

constexpr double SAMPLES_PER_FRAME = 44100.0 * 0.014268;

// The recording's 16-bit mono samples.
std::vector<int16_t> samples_of(const Outcome& o) {
    std::vector<int16_t> s;
    for (size_t i = 44; i + 1 < o.wav.size(); i += 2)
        s.push_back(int16_t(uint16_t(uint8_t(o.wav[i]) | uint8_t(o.wav[i + 1]) << 8)));
    return s;
}

// RMS about the mean of the frames [from, to).
double rms(const std::vector<int16_t>& s, int from, int to) {
    size_t a = size_t(from * SAMPLES_PER_FRAME), b = std::min(s.size(), size_t(to * SAMPLES_PER_FRAME));
    if (a >= b) return 0;
    double mean = 0;
    for (size_t i = a; i < b; ++i) mean += s[i];
    mean /= double(b - a);
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += (s[i] - mean) * (s[i] - mean);
    return std::sqrt(sum / double(b - a));
}

// sox's RMS of the same frames (as a fraction of full scale), or a negative
// value when sox is not there.
double sox_rms(const fs::path& wav, int from, int to) {
    char range[64];
    std::snprintf(range, sizeof range, "%.6f %.6f", from * 0.014268, (to - from) * 0.014268);
    std::string command = "sox '" + wav.string() + "' -n trim " + range + " stat 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    if (pclose(pipe) != 0) return -1;
    size_t at = out.find("RMS     amplitude:");
    if (at == std::string::npos) return -1;
    return std::stod(out.substr(at + 18));
}

struct Choice {
    const char* name;
    const char* tail;
};

void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

class SoundChoice : public SyntheticGame, public ::testing::WithParamInterface<Choice> {};

// The title song is heard all through the title page, the sample when the
// dialog's focus moves, and sox measures the same loudness as the test does.
TEST_P(SoundChoice, TheTitleSongAndTheSampleAreHeard) {
    Outcome o = play("run", GetParam().tail, SCRIPT_FRAMES, {}, SCRIPT_KEYS);
    expect_clean(o);
    expect_quit_by_the_game(o);
    std::vector<int16_t> s = samples_of(o);
    for (int f = MUSIC_FROM; f < MUSIC_TO; f += WINDOW)
        EXPECT_GT(rms(s, f, f + WINDOW), MUSIC_FLOOR) << "frames " << f << " to " << f + WINDOW;
    EXPECT_LT(rms(s, QUIET_FROM, QUIET_TO), QUIET_CEILING);
    EXPECT_GT(rms(s, SAMPLE_FROM, SAMPLE_TO), MUSIC_FLOOR);

    double theirs = sox_rms(root / "run" / "sound.wav", MUSIC_FROM, MUSIC_TO);
    if (theirs < 0) GTEST_SKIP() << "sox is not installed";
    // sox's figure is about zero, the test's about the mean: close for a
    // recording without a large offset.
    EXPECT_NEAR(theirs, rms(s, MUSIC_FROM, MUSIC_TO) / 32768.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(SyntheticGame, SoundChoice,
                         ::testing::Values(Choice{"speaker", "n spk7.drv d"}, Choice{"opl2", "n fma7.drv d"},
                                           Choice{"blaster", "n dsp7.drv d"}),
                         [](const ::testing::TestParamInfo<Choice>& i) { return std::string(i.param.name); });

// Without sound the whole recording is silence.
TEST_F(SyntheticGame, NoSoundRecordsSilence) {
    Outcome o = play("none", "n spk7.drv q", SCRIPT_FRAMES, {}, SCRIPT_KEYS);
    expect_clean(o);
    expect_quit_by_the_game(o);
    std::vector<int16_t> s = samples_of(o);
    ASSERT_FALSE(s.empty());
    size_t loud = 0;
    for (int16_t v : s) loud += v != 0;
    EXPECT_EQ(loud, 0u);
}

// A MIDI byte stream cut into its messages (running status kept, system
// exclusive messages whole).
std::vector<std::vector<int>> midi_messages(const std::vector<int>& bytes) {
    std::vector<std::vector<int>> out;
    int status = 0;
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] == 0xF0) {
            std::vector<int> m;
            while (i < bytes.size() && (m.empty() || m.back() != 0xF7)) m.push_back(bytes[i++]);
            out.push_back(m);
            continue;
        }
        if (bytes[i] & 0x80) status = bytes[i++];
        int kind = status >> 4;
        size_t length = kind == 0xC || kind == 0xD ? 1 : 2;
        std::vector<int> m = {status};
        for (size_t k = 0; k < length && i < bytes.size(); ++k) m.push_back(bytes[i++]);
        out.push_back(m);
    }
    return out;
}

// The MIDI driver plays the title song to the synth on the song
// instrument's channel 1: the song's four keys (C, E, G, C) over and over,
// each a note-on at the channel's velocity ended by its note-off before the
// next begins; the menu's effect sounds on the effect instrument's channel 2.
TEST_F(SyntheticGame, TheMidiSynthReceivesTheSongsNotes) {
    const std::string env = midi_env();
    Outcome o = play("midi", "n las7.drv d", SCRIPT_FRAMES, {}, SCRIPT_KEYS, env);
    expect_clean(o);
    expect_quit_by_the_game(o);

    const std::vector<int> bytes = midi_received();
    std::vector<int> keys[2];
    int sounding[2] = {-1, -1};
    for (const std::vector<int>& m : midi_messages(bytes)) {
        int kind = m[0] >> 4, channel = m[0] & 0x0F;
        if ((kind != 0x8 && kind != 0x9) || m.size() != 3) continue;
        ASSERT_LT(channel, 2) << "a note on channel " << channel + 1;
        if (kind == 0x9 && m[2] != 0) {
            EXPECT_EQ(m[2], 0x7F) << "velocity";
            EXPECT_EQ(sounding[channel], -1) << "a note on before the last one's note-off";
            sounding[channel] = m[1];
            keys[channel].push_back(m[1]);
        } else {
            EXPECT_EQ(sounding[channel], m[1]) << "a note-off of a key that does not sound";
            sounding[channel] = -1;
        }
    }
    ASSERT_GE(keys[0].size(), 8u) << "the song played at least twice";
    for (size_t k = 0; k < keys[0].size(); ++k)
        EXPECT_EQ(keys[0][k], (std::vector<int>{60, 64, 67, 72})[k % 4]) << "note " << k;
    EXPECT_FALSE(keys[1].empty()) << "no effect";
}

// The same script twice on the Sound Blaster (its FM music and its sample
// player both running) gives the same recording, byte for byte.
TEST_F(SyntheticGame, TheSameSoundTwiceIsTheSame) {
    Outcome a = play("twice-a", "n dsp7.drv d", SCRIPT_FRAMES, {}, SCRIPT_KEYS);
    Outcome b = play("twice-b", "n dsp7.drv d", SCRIPT_FRAMES, {}, SCRIPT_KEYS);
    expect_clean(a);
    expect_clean(b);
    ASSERT_GT(rms(samples_of(a), MUSIC_FROM, MUSIC_TO), MUSIC_FLOOR);
    EXPECT_TRUE(a.wav == b.wav);
}

}  // namespace
