// A song's relocation: the header's track records and the E6h calls of its
// event streams become far addresses of the song's own entries, names in any
// letter case, unknown names left as they are; the walk of an event stream
// skips every kind of event by its length and ends where the game's walk
// ends, at twice the entry's offset.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t DATA = 0x5000;

Bytes archive(const std::vector<std::pair<std::string, Bytes>>& entries) {
    Bytes out(4, 0);
    uint16_t n = uint16_t(entries.size());
    out.push_back(uint8_t(n)), out.push_back(uint8_t(n >> 8));
    for (auto& e : entries) out.insert(out.end(), e.first.begin(), e.first.end());
    uint32_t at = 0;
    for (auto& e : entries) {
        for (int k = 0; k < 4; k++) out.push_back(uint8_t(at >> (8 * k)));
        at += uint32_t(e.second.size());
    }
    for (auto& e : entries) out.insert(out.end(), e.second.begin(), e.second.end());
    return out;
}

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
        Bytes song = archive({{"HEAD", header}, {"TRK0", track}, {"SUBA", sub}});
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

}  // namespace
