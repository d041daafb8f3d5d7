// A song's relocation: the header's track records and the E6h calls of its
// event streams become far addresses of the song's own entries, names in any
// letter case, unknown names left as they are; the walk of an event stream
// skips every kind of event by its length and ends where the game's walk
// ends, at twice the entry's offset. Then the linking of a bank's sampled
// instruments to a sample archive.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/vga/tests/sound_archive.h"
#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t DATA = 0x5000;


std::string text(RoutineMachine& m, uint16_t off) {
    std::string s;
    for (int k = 0; k < 4; k++) s += char(m.byte(DATA, uint16_t(off + k)));
    return s;
}

// The song at DATA:0000 with three entries (data area from 1Eh): the header
// (1Eh, 16 bytes), the track (2Eh, so the walk ends before 5Ch) and a
// sub-sequence after it. The track calls "SubA", then "ZZZZ", then pads with
// one event of each length up to `last`, where a third call names "SUBA".
TEST(SongRelocation, CallsAreRelocatedUpToTheWalksEnd) {
    for (uint16_t last : {0x5B, 0x5C}) {
        SCOPED_TRACE(last);
        GameMachine<Vga> m;
        m.poke_text(Vga::dgroup, 0x82BF, "HEAD");
        Bytes header = {0, 0, 0, 0, 0, 0, 0, 1, 'T', 'R', 'K', '0', 0, 0, 0, 0};
        Bytes track = {0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0xE6, 0x00, 'S', 'u', 'b', 'A', 0x00, 0xE6, 0x00, 'Z', 'Z', 'Z', 'Z'};
        const Bytes padding = {0x00, 0xE7, 0x00,                   // E7h of length 0
                               0x00, 0xE8, 0x02, 0xE6, 0xE6,       // E8h with two data bytes
                               0x00, 0xEA, 0x01, 0x00, 0xE9, 0x02, // marks and output channel
                               0x00, 0xDF, 0x07, 0x40,             // a controller
                               0x81, 0x00, 0xE0, 0x05};            // a limit after a two-byte delta
        track.insert(track.end(), padding.begin(), padding.end());
        // A note with velocity and a duration of one byte or two.
        if (last == 0x5B) track.insert(track.end(), {0x00, 0xBC, 0x50, 0x81, 0x05});
        else track.insert(track.end(), {0x00, 0xBC, 0x50, 0x81, 0x81, 0x05});
        track.insert(track.end(), {0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A', 0x00, 0xDA});
        Bytes sub = {0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0x3C, 0x01, 0x00, 0xD9};
        Bytes song = sound_archive({{"HEAD", header}, {"TRK0", track}, {"SUBA", sub}});
        for (size_t i = 0; i < song.size(); i++) m.poke(DATA, uint16_t(i), {song[i]});
        const uint16_t sub_at = uint16_t(0x1E + header.size() + track.size());
        ASSERT_EQ(0x2E + 4 + 14 + padding.size(), 0x56u);

        ASSERT_TRUE(m.call(Vga::Rid::snd_relocate_song, {Far{0, DATA}}).returned);
        EXPECT_EQ(m.far_at(DATA, 0x1E + 8), (Far{0x2E, DATA})) << "the track record";
        EXPECT_EQ(m.far_at(DATA, 0x2E + 7), (Far{sub_at, DATA})) << "a name in other letters";
        EXPECT_EQ(text(m, 0x2E + 14), "ZZZZ") << "no such entry";
        if (last == 0x5B)
            EXPECT_EQ(m.far_at(DATA, uint16_t(last + 3)), (Far{sub_at, DATA})) << "the last event the walk reads";
        else
            EXPECT_EQ(text(m, uint16_t(last + 3)), "SUBA") << "past the walk's end";
    }
}

// Sampled instruments (kinds 3 and 6) not yet linked take the address of
// their sample; a sample the archive lacks leaves the instrument for a later
// archive, and linked instruments and other kinds are left alone.
TEST(SampleLinking, LinksEachSampledInstrumentOnce) {
    GameMachine<Vga> m;
    auto instrument = [](uint8_t kind, const char* sample, uint8_t linked) {
        Bytes b(16, 0);
        b[5] = kind;
        for (int k = 0; k < 4; k++) b[size_t(6 + k)] = uint8_t(sample[k]);
        b[10] = linked;
        return b;
    };
    Bytes bank = sound_archive({{"AAAA", instrument(3, "RING", 0)}, {"BBBB", instrument(6, "GONE", 0)},
                          {"CCCC", instrument(1, "RING", 0)}, {"DDDD", instrument(3, "RING", 0xFF)}});
    for (size_t i = 0; i < bank.size(); i++) m.poke(DATA, uint16_t(i), {bank[i]});
    const Bytes first = sound_archive({{"WOOD", Bytes(8, 1)}, {"RING", Bytes(8, 2)}});
    const Bytes second = sound_archive({{"GONE", Bytes(8, 3)}});
    for (size_t i = 0; i < first.size(); i++) m.poke(0x6000, uint16_t(i), {first[i]});
    for (size_t i = 0; i < second.size(); i++) m.poke(0x6100, uint16_t(i), {second[i]});
    auto entry = [](int i) { return uint16_t(6 + 8 * 4 + 16 * i); };
    auto linear = [](Far f) { return uint32_t(f.seg) * 16 + f.off; };
    auto state = [&] {
        std::vector<std::string> s;
        for (int i = 0; i < 4; i++) {
            Far f = m.far_at(DATA, uint16_t(entry(i) + 6));
            char b[32];
            std::snprintf(b, sizeof b, "%05X %02X", linear(f), m.byte(DATA, uint16_t(entry(i) + 10)));
            s.push_back(b);
        }
        return s;
    };
    const std::vector<std::string> before = state();

    ASSERT_TRUE(m.call(Vga::Rid::snd_link_samples, {Far{0, DATA}, Far{0, 0}}).returned);
    EXPECT_EQ(state(), before) << "no sample archive";

    m.call(Vga::Rid::snd_link_samples, {Far{0, DATA}, Far{0, 0x6000}});
    std::vector<std::string> want = before;
    char ring[32], gone[32];
    std::snprintf(ring, sizeof ring, "%05X FF", 0x60000 + 6 + 16 + 8);
    std::snprintf(gone, sizeof gone, "%05X FF", 0x61000 + 6 + 8);
    want[0] = ring;
    EXPECT_EQ(state(), want) << "the first archive lacks GONE";
    EXPECT_EQ(text(m, uint16_t(entry(1) + 6)), "GONE");

    m.call(Vga::Rid::snd_link_samples, {Far{0, DATA}, Far{0, 0x6100}});
    want[1] = gone;
    EXPECT_EQ(state(), want) << "the second archive links what was left";
}

}  // namespace
