// A song's relocation: the header's track records and the E6h calls of its
// event streams become far addresses of the song's own entries, names in any
// letter case, unknown names left as they are; the walk of an event stream
// skips every kind of event by its length, the end events too, and ends at
// the entry's end, or in the EGA and CGA programs where the size in its
// first four bytes ends it, inside the entry. Then the linking of a bank's
// sampled instruments to a sample archive.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/kit/testing/sound_archive.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SongRelocation, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(SampleLinking, Vga, Ega, Cga, Tandy);

using Bytes = std::vector<uint8_t>;
constexpr uint16_t DATA = 0x5000;  // the test's own place

// The programs whose walk over a stream ends where the entry's size says.
template <class P>
constexpr bool walks_to_the_size = std::is_same_v<P, Ega> || std::is_same_v<P, Cga>;

std::string text(RoutineMachine& m, uint16_t off) {
    std::string s;
    for (int k = 0; k < 4; k++) s += char(m.byte(DATA, uint16_t(off + k)));
    return s;
}

// A song with six entries, at the segment's start and from 8000h on, each
// stream's first four bytes a size (counted from the entry's start) that
// only the EGA and CGA walks take, inside the entry: the header; a track that calls "SubA", "ZZZZ",
// pads with one event of each length, calls "SUBA" further on than twice
// its own offset, has the three end events and calls "SUBA" once more, then
// a call naming entry 0 (a zero byte) past its size; a stream whose size
// reaches past the next entry and that calls "sUbA" as its last event; one
// whose last call has only two bytes of its name before the next entry; one
// whose size ends it before a call; and "SUBA", the last, with a call past
// its size.
TYPED_TEST(SongRelocation, CallsAreRelocatedInsideTheirEntriesOnly) {
    using P = TypeParam;
    auto sized = [](uint32_t size, Bytes events) {
        Bytes b = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
        b.insert(b.end(), events.begin(), events.end());
        return b;
    };
    for (uint16_t base : {0x0000, 0x8000}) {
        SCOPED_TRACE(base);
        GameMachine<P> m;
        m.poke_text(P::dgroup, P::ds::snd_track_table_name, "HEAD");
        const Bytes stray = {0x00, 0xE6, 0x00, 0x00, 'J', 'J', 'J'};
        Bytes header = {0, 0, 0, 0, 0, 0, 0, 1, 'T', 'R', 'K', '0', 0, 0, 0, 0};
        Bytes track = {0x00, 0xE6, 0x00, 'S', 'u', 'b', 'A', 0x00, 0xE6, 0x00, 'Z', 'Z', 'Z', 'Z'};
        Bytes padding = {0x00, 0xE7, 0x00,                   // E7h of length 0
                         0x00, 0xE8, 0x02, 0xE6, 0xE6,       // E8h with two data bytes
                         0x00, 0xEA, 0x01, 0x00, 0xE9, 0x02, // marks and output channel
                         0x00, 0xDF, 0x07, 0x40,             // a controller
                         0x81, 0x00, 0xE0, 0x05,             // a limit after a two-byte delta
                         0x00, 0xBC, 0x50, 0x81, 0x81, 0x05, // a note with velocity, two-byte duration
                         0x00, 0x3C, 0x01, 0x00, 0xE3,       // a plain note, a loop end
                         0x00, 0xE7, 0x18};                  // E7h over twenty-four bytes
        padding.insert(padding.end(), 24, 0xE6);
        track.insert(track.end(), padding.begin(), padding.end());
        const uint16_t late_call = uint16_t(4 + track.size() + 3);
        track.insert(track.end(), {0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A', 0x00, 0xDA, 0x00, 0xD9, 0x00, 0xDB});
        const uint16_t after_ends = uint16_t(4 + track.size() + 3);
        track.insert(track.end(), {0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A'});
        const uint16_t track_stray = uint16_t(4 + track.size());
        track = sized(track_stray, track);
        track.insert(track.end(), stray.begin(), stray.end());
        const Bytes open = sized(0x100, {0x00, 0xE6, 0x00, 's', 'U', 'b', 'A'});
        const Bytes cut = sized(0x100, {0x00, 0xE6, 0x00, 'S', 'U'});
        const Bytes shrt = sized(7, {0x00, 0x3C, 0x01, 0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A'});
        const Bytes sub = sized(9, {0x00, 0x3C, 0x01, 0x00, 0xD9, 0x00, 0xE6, 0x00, 0x00, 'J', 'J', 'J'});
        Bytes song = sound_archive(
            {{"HEAD", header}, {"TRK0", track}, {"OPEN", open}, {"CUT_", cut}, {"SHRT", shrt}, {"SUBA", sub}});
        for (size_t i = 0; i < song.size(); i++) m.poke(DATA, uint16_t(base + i), {song[i]});
        const uint16_t data = uint16_t(base + 6 + 8 * 6);
        const uint16_t track_at = uint16_t(data + header.size());
        const uint16_t open_at = uint16_t(track_at + track.size());
        const uint16_t cut_at = uint16_t(open_at + open.size());
        const uint16_t shrt_at = uint16_t(cut_at + cut.size());
        const Far sub_at{uint16_t(shrt_at + shrt.size()), DATA};
        ASSERT_GE(track_at + late_call - 3 - base, 2 * (track_at - base)) << "the call lies past twice the entry's offset";

        ASSERT_TRUE(m.call(P::Rid::snd_relocate_song, {Far{base, DATA}}).returned);
        EXPECT_EQ(m.far_at(DATA, uint16_t(data + 8)), (Far{track_at, DATA})) << "the track record";
        EXPECT_EQ(m.far_at(DATA, uint16_t(track_at + 7)), sub_at) << "a name in other letters";
        EXPECT_EQ(text(m, uint16_t(track_at + 14)), "ZZZZ") << "no such entry";
        EXPECT_EQ(m.far_at(DATA, uint16_t(track_at + late_call)), sub_at) << "the call before the end events";
        EXPECT_EQ(m.far_at(DATA, uint16_t(track_at + after_ends)), sub_at) << "the end events stepped over";
        EXPECT_EQ(m.far_at(DATA, uint16_t(open_at + 7)), sub_at) << "the call right before the next entry";
        auto untouched = [&](uint16_t at, const Bytes& want) {
            Bytes got;
            for (size_t k = 0; k < want.size(); k++) got.push_back(m.byte(DATA, uint16_t(at + k)));
            return got == want;
        };
        const Far head{data, DATA};
        EXPECT_TRUE(untouched(cut_at, cut)) << "a call whose name the entry's end cuts off";
        if constexpr (walks_to_the_size<P>) {
            EXPECT_TRUE(untouched(uint16_t(track_at + track_stray), stray)) << "past the track's size";
            EXPECT_TRUE(untouched(shrt_at, shrt)) << "a call past the entry's size";
            EXPECT_TRUE(untouched(sub_at.off, sub)) << "a call past the last entry's size";
        } else {
            EXPECT_EQ(m.far_at(DATA, uint16_t(track_at + track_stray + 3)), head) << "past the track's size";
            EXPECT_EQ(m.far_at(DATA, uint16_t(shrt_at + 10)), sub_at) << "a call past the entry's size";
            EXPECT_EQ(m.far_at(DATA, uint16_t(sub_at.off + 12)), head) << "a call past the last entry's size";
        }
    }
}

// The EGA and CGA walks end at the stream's offset plus the low word of its
// size, tested before each event: a size of 4 or less walks nothing, nor
// does one that carries the end past FFFFh; one whose end falls inside the
// first event walks that event whole; one past the entry is cut at the
// next entry, which holds a call a walk running on would fall in step with.
JABWELL_PROGRAMS(SongWalkToTheSize, Ega, Cga);

TYPED_TEST(SongWalkToTheSize, TheSizeEndsTheWalkInsideTheEntry) {
    using P = TypeParam;
    constexpr uint16_t DIR = 6 + 8 * 3;
    struct Case {
        const char* what;
        uint16_t base;
        uint32_t size;
        bool relocates;
    } cases[] = {
        {"the entry's own size", 0, 13, true},
        {"an end one byte into the call", 0, 5, true},
        {"a size of 4", 0, 4, false},
        {"a size of 3", 0, 3, false},
        {"a size of 0", 0, 0, false},
        {"an end at FFFFh", 0x8000, 0xFFFFu - (0x8000 + DIR), true},
        {"an end one past FFFFh", 0x8000, 0x10000u - (0x8000 + DIR), false},
        {"a size of FFFFh", 0x8000, 0xFFFF, false},
        {"a high word above the low one", 0, 0x00FF000D, true},
        {"a size past the entry", 0, 0x100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.poke_text(P::dgroup, P::ds::snd_track_table_name, "HEAD");
        Bytes track = {uint8_t(c.size), uint8_t(c.size >> 8), uint8_t(c.size >> 16), uint8_t(c.size >> 24)};
        track.insert(track.end(), {0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A', 0x00, 0xDA});
        Bytes head(9, 0);  // no instruments, no channels; then a call the record pass never reads
        head.insert(head.end(), {0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A'});
        const Bytes sub = {6, 0, 0, 0, 0x00, 0xD9};
        const Bytes song = sound_archive({{"TRK0", track}, {"HEAD", head}, {"SUBA", sub}});
        for (size_t i = 0; i < song.size(); i++) m.poke(DATA, uint16_t(c.base + i), {song[i]});
        const uint16_t track_at = uint16_t(c.base + DIR), head_at = uint16_t(track_at + track.size());
        const Far sub_at{uint16_t(head_at + head.size()), DATA};
        ASSERT_TRUE(m.call(P::Rid::snd_relocate_song, {Far{c.base, DATA}}).returned);
        if (c.relocates) {
            EXPECT_EQ(m.far_at(DATA, uint16_t(track_at + 7)), sub_at) << "the track's call";
        } else {
            EXPECT_EQ(text(m, uint16_t(track_at + 7)), "SUBA") << "the track not walked";
        }
        EXPECT_EQ(text(m, uint16_t(head_at + 12)), "SUBA") << "the next entry's bytes";
    }
}

// Sampled instruments (kinds 3 and 6) not yet linked take the address of
// their sample; a sample the archive lacks leaves the instrument for a later
// archive, and linked instruments and other kinds are left alone.
TYPED_TEST(SampleLinking, LinksEachSampledInstrumentOnce) {
    using P = TypeParam;
    GameMachine<P> m;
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

    ASSERT_TRUE(m.call(P::Rid::snd_link_samples, {Far{0, DATA}, Far{0, 0}}).returned);
    EXPECT_EQ(state(), before) << "no sample archive";

    m.call(P::Rid::snd_link_samples, {Far{0, DATA}, Far{0, 0x6000}});
    std::vector<std::string> want = before;
    char ring[32], gone[32];
    std::snprintf(ring, sizeof ring, "%05X FF", 0x60000 + 6 + 16 + 8);
    std::snprintf(gone, sizeof gone, "%05X FF", 0x61000 + 6 + 8);
    want[0] = ring;
    EXPECT_EQ(state(), want) << "the first archive lacks GONE";
    EXPECT_EQ(text(m, uint16_t(entry(1) + 6)), "GONE");

    m.call(P::Rid::snd_link_samples, {Far{0, DATA}, Far{0, 0x6100}});
    want[1] = gone;
    EXPECT_EQ(state(), want) << "the second archive links what was left";
}

// The instrument's sample name goes into the name buffer as two words over
// the entry's name: as the buffer's second byte is written for the sample,
// its first still holds the entry's "A".
TYPED_TEST(SampleLinking, TheSampleNameIsCopiedAsTwoWords) {
    using P = TypeParam;
    GameMachine<P> m;
    Bytes ring(16, 0);
    ring[5] = 3;
    for (int k = 0; k < 4; k++) ring[size_t(6 + k)] = uint8_t("RING"[k]);
    const Bytes bank = sound_archive({{"AAAA", ring}});
    const Bytes samples = sound_archive({{"RING", Bytes(8, 2)}});
    for (size_t i = 0; i < bank.size(); i++) m.poke(DATA, uint16_t(i), {bank[i]});
    for (size_t i = 0; i < samples.size(); i++) m.poke(0x6000, uint16_t(i), {samples[i]});
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 6);
    const uint32_t buffer = RoutineMachine::lin(P::dgroup, uint16_t(bp - 4));
    const std::vector<uint16_t> seen = words_seen_at_writes(buffer + 1, buffer, [&] {
        ASSERT_TRUE(m.call(P::Rid::snd_link_samples, {Far{0, DATA}, Far{0, 0x6000}}).returned);
    });
    ASSERT_EQ(seen.size(), 2u) << "the entry's name, then the sample's";
    EXPECT_EQ(seen[1], 'A' | 'A' << 8);
    EXPECT_EQ(m.byte(DATA, uint16_t(6 + 4 + 4 + 10)), 0xFF) << "linked";
}

// Each name of the song's instrument table, and of the bank's directory,
// goes into the name buffer as two words, read where they lie, before its
// look-up.
TYPED_TEST(SampleLinking, EachNameIsReadAsTwoWords) {
    using P = TypeParam;
    constexpr uint16_t TABLE = 0x0200, RECORD = 0x0300;
    auto words_from = [](uint32_t names) {
        return std::vector<ReadSeen>{{names, 2}, {names + 2, 2}, {names + 4, 2}, {names + 6, 2}};
    };
    {
        GameMachine<P> m;
        m.poke(DATA, 4, {2, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});  // the bank's count and names
        m.poke(DATA, uint16_t(RECORD + 5), {0});  // no sampled instrument
        m.fake(P::Rid::snd_find_named_entry).action = [] { cpu_regs.AX = RECORD, cpu_regs.DX = DATA; };
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_link_samples, {Far{0, DATA}, Far{0, 0x6000}}).returned);
            seen = log.within(RoutineMachine::lin(DATA, 6), RoutineMachine::lin(DATA, 14));
        }
        EXPECT_EQ(seen, words_from(RoutineMachine::lin(DATA, 6))) << "the bank's names";
    }
    GameMachine<P> m;
    m.poke(DATA, uint16_t(TABLE + 6), {2, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
    int calls = 0;
    m.fake(P::Rid::snd_find_named_entry).action = [&] {
        cpu_regs.AX = calls++ == 0 ? TABLE : 0;  // the table, then no instrument
        cpu_regs.DX = calls == 1 ? DATA : 0;
    };
    m.fake(P::Rid::snd_copy_far_ptr);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::snd_link_instruments, {Far{0, DATA}, Far{0x800, DATA}}).returned);
        seen = log.within(RoutineMachine::lin(DATA, TABLE + 7), RoutineMachine::lin(DATA, TABLE + 15));
    }
    EXPECT_EQ(seen, words_from(RoutineMachine::lin(DATA, TABLE + 7))) << "the instrument table's names";
}

// The instrument linking's and the sample linking's loops test their count
// before the first name and again after each: they jump back, and poll,
// only while another name follows, count - 1 times.
TYPED_TEST(SampleLinking, TheLinkingLoopsPollOnlyWhenTheyJumpBack) {
    using P = TypeParam;
    constexpr uint16_t TABLE = 0x0200, RECORD = 0x0300;
    for (uint8_t n : {uint8_t(0), uint8_t(1), uint8_t(3)}) {
        SCOPED_TRACE(testing::Message() << n << " names");
        {
            GameMachine<P> m;
            m.poke(DATA, uint16_t(TABLE + 6), {n});  // the instrument table's count
            int calls = 0;
            m.fake(P::Rid::snd_find_named_entry).action = [&] {
                cpu_regs.AX = calls++ == 0 ? TABLE : 0;  // the table, then no instrument
                cpu_regs.DX = calls == 1 ? DATA : 0;
            };
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(P::Rid::snd_link_instruments, {Far{0, DATA}, Far{0x800, DATA}}).returned);
            EXPECT_EQ(calls, 1 + n + 7);
            EXPECT_EQ(trail.polls.size(), n > 1 ? n - 1u : 0u) << "instruments";
        }
        {
            GameMachine<P> m;
            m.poke(DATA, 4, {n});  // the bank's count
            m.poke(DATA, uint16_t(RECORD + 5), {0});  // no sampled instrument
            m.fake(P::Rid::snd_find_named_entry).action = [] { cpu_regs.AX = RECORD, cpu_regs.DX = DATA; };
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(P::Rid::snd_link_samples, {Far{0, DATA}, Far{0, 0x6000}}).returned);
            EXPECT_EQ(trail.polls.size(), n > 1 ? n - 1u : 0u) << "samples";
        }
    }
}

// The sample linking's reads of its frame and of the bank's count: the
// archive's two words ORed first, the bank's only where the archive is
// there; then the bank loaded (LES) for its count, for each entry's names,
// pushed segment first for the look-up, and loaded again for the count
// after each entry; the archive pushed for a sampled instrument's look-up.
// Letters: p q the archive's offset and segment, o s the bank's, n the count.
TYPED_TEST(SampleLinking, TheFrameAndTheCountAreReadWhereEachStepTakesThem) {
    using P = TypeParam;
    constexpr uint16_t RECORD = 0x0300, BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 6);
    struct Case {
        const char* what;
        uint16_t archive;  // its segment; 0 for 0:0
        uint8_t count, kind;
        const char* want;
    };
    const Case cases[] = {
        {"no archive", 0, 2, 0, "pq"},
        {"none sampled", 0x6000, 2, 0, "pqososn" "ossoosn" "ossoosn"},
        {"one sampled, not in the archive", 0x6000, 1, 3, "pqososn" "ossoqpos" "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.poke(DATA, 4, {c.count});
        m.poke(DATA, uint16_t(RECORD + 5), {c.kind, 'R', 'I', 'N', 'G', 0});
        m.fake(P::Rid::snd_find_named_entry).action = [] { cpu_regs.AX = RECORD, cpu_regs.DX = DATA; };
        m.fake(P::Rid::res_find_entry_opt).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_link_samples, {Far{0, DATA}, Far{0, c.archive}}).returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, RoutineMachine::lin(P::dgroup, BP), {{6, 'o'}, {8, 's'}, {10, 'p'}, {12, 'q'}});
            if (r.linear == RoutineMachine::lin(DATA, 4)) got += 'n';
        }
        EXPECT_EQ(got, c.want);
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

// Every length of event the walk steps over, each followed at once by a
// call: a step one byte short or long of an event lands inside the call and
// leaves its name unrelocated.
TYPED_TEST(SongRelocation, EachKindOfEventRightBeforeACallIsSteppedOverWhole) {
    using P = TypeParam;
    struct Event {
        Bytes bytes;  // delta time, code and what the code takes
        const char* what;
    };
    const Event events[] = {
        {{0x00, 0xDF, 0x07, 0x40}, "a controller"},
        {{0x00, 0xE5, 0x34, 0x12}, "a pitch bend"},
        {{0x00, 0xDC, 0x01}, "a two-byte command"},
        {{0x00, 0xE3}, "a loop end"},
        {{0x00, 0xE7, 0x02, 0xE6, 0xE6}, "E7h with two data bytes"},
        {{0x00, 0x3C, 0x01}, "a plain note"},
        {{0x00, 0xBC, 0x50, 0x81, 0x05}, "a note with velocity and a two-byte duration"},
        {{0x81, 0x00, 0xDF, 0x01, 0x02}, "a controller after a two-byte delta"},
    };
    for (const Event& e : events) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, P::ds::snd_track_table_name, "HEAD");
        const Bytes header = {0, 0, 0, 0, 0, 0, 0, 1, 'T', 'R', 'K', '0', 0, 0, 0, 0};
        Bytes track = {0xEE, 0xEE, 0xEE, 0xEE};
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
        const uint16_t call = uint16_t(track.size() + 3);
        track.insert(track.end(), {0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A'});
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
        const uint16_t second = uint16_t(track.size() + 3);
        track.insert(track.end(), {0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A', 0x00, 0xDA});
        const Bytes sub = {0x00, 0x3C, 0x01, 0x00, 0xD9};
        const Bytes song = sound_archive({{"HEAD", header}, {"TRK0", track}, {"SUBA", sub}});
        for (size_t i = 0; i < song.size(); i++) m.poke(DATA, uint16_t(i), {song[i]});
        const uint16_t data = 6 + 8 * 3;
        const uint16_t track_at = uint16_t(data + header.size());
        const Far sub_at{uint16_t(track_at + track.size()), DATA};
        ASSERT_TRUE(m.call(P::Rid::snd_relocate_song, {Far{0, DATA}}).returned) << e.what;
        EXPECT_EQ(m.far_at(DATA, uint16_t(track_at + call)), sub_at) << "the call after " << e.what;
        EXPECT_EQ(m.far_at(DATA, uint16_t(track_at + second)), sub_at) << "the second call after " << e.what;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A header of three instruments and three track records, one of them a
// name the song lacks: each record steps five bytes and takes the address
// of its own entry; calls look up the first entry, the last and the one
// they lie in.
TYPED_TEST(SongRelocation, SeveralTrackRecordsAndCallsEachFindTheirOwnEntry) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_text(P::dgroup, P::ds::snd_track_table_name, "HEAD");
    const Bytes header = {0, 0, 0, 0, 0, 0, 3, 'I', 'N', 'S', '1', 'I', 'N', 'S', '2', 'I', 'N', 'S', '3',
                          3, 'T', 'R', 'K', 'B', 0x77, 'N', 'O', 'N', 'E', 0x88, 'T', 'R', 'K', 'A', 0x99};
    const Bytes a = {0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0x3C, 0x01, 0x00, 0xE6, 0x00, 'H', 'E', 'A', 'D', 0x00, 0xDA};
    const Bytes b = {0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0xE6, 0x00, 'T', 'R', 'K', 'B', 0x00, 0xE6, 0x00, 'T', 'R', 'K', 'A', 0x00, 0xDA};
    const Bytes song = sound_archive({{"HEAD", header}, {"TRKA", a}, {"TRKB", b}});
    for (size_t i = 0; i < song.size(); i++) m.poke(DATA, uint16_t(i), {song[i]});
    const uint16_t data = 6 + 8 * 3;
    const Far head{data, DATA}, trk_a{uint16_t(data + header.size()), DATA}, trk_b{uint16_t(trk_a.off + a.size()), DATA};
    ASSERT_TRUE(m.call(P::Rid::snd_relocate_song, {Far{0, DATA}}).returned);
    EXPECT_EQ(m.far_at(DATA, uint16_t(data + 20)), trk_b) << "the first record";
    EXPECT_EQ(text(m, uint16_t(data + 25)), "NONE") << "a name the song lacks";
    EXPECT_EQ(m.far_at(DATA, uint16_t(data + 30)), trk_a) << "the third record";
    for (uint16_t at : {24, 29, 34}) EXPECT_EQ(m.byte(DATA, uint16_t(data + at)), 0x77 + 0x11 * ((at - 24) / 5)) << at;
    EXPECT_EQ(text(m, uint16_t(data + 7)), "INS1") << "instrument names stay";
    EXPECT_EQ(text(m, uint16_t(data + 15)), "INS3") << "instrument names stay";
    EXPECT_EQ(m.far_at(DATA, uint16_t(trk_a.off + 10)), head) << "a call of the first entry";
    EXPECT_EQ(m.far_at(DATA, uint16_t(trk_b.off + 7)), trk_b) << "a call of its own entry, the last";
    EXPECT_EQ(m.far_at(DATA, uint16_t(trk_b.off + 14)), trk_a) << "a call of the entry before";
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SongPreparation, Vga, Ega, Cga, Tandy);

// Preparing a song sets its flag and then gives the header's first four
// bytes the far address of the song plus 8 x the low byte of its entry
// count plus 1: for a song of three entries at 5000:0010, 5000:0029. A song
// prepared before is handed back with those bytes as they stand.
TYPED_TEST(SongPreparation, TheHeaderTakesTheSongsDirectoryEndOnce) {
    using P = TypeParam;
    constexpr uint16_t SONG_NAME = 0x0300, BANK = 0x0800;
    GameMachine<P> m;
    for (uint16_t name : {P::ds::snd_song_header_name, P::ds::snd_instr_table_name, P::ds::snd_track_table_name})
        m.poke_text(P::dgroup, name, "HEAD");
    m.poke_text(P::dgroup, SONG_NAME, "SONG");
    const Bytes header = {0xEE, 0xEE, 0xEE, 0xEE, 0, 0, 0, 1, 'T', 'R', 'K', '0', 0};
    const Bytes stream = {6, 0, 0, 0, 0x00, 0xDA};
    const Bytes song = sound_archive({{"HEAD", header}, {"TRK0", stream}, {"MORE", stream}});
    const Bytes file = sound_archive({{"SONG", song}});
    for (size_t i = 0; i < file.size(); i++) m.poke(DATA, uint16_t(2 + i), {file[i]});
    const Bytes bank = sound_archive({});
    for (size_t i = 0; i < bank.size(); i++) m.poke(DATA, uint16_t(BANK + i), {bank[i]});
    const uint16_t own = 2 + 6 + 8, head = own + 6 + 8 * 3;
    ASSERT_EQ(own, 0x0010);

    CallResult r = m.call(P::Rid::snd_prepare_song, {Far{2, DATA}, Far{BANK, DATA}, SONG_NAME});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ((Far{r.regs.AX, r.regs.DX}), (Far{head, DATA}));
    EXPECT_EQ(m.byte(DATA, uint16_t(head + 5)), 1) << "prepared";
    EXPECT_EQ(m.far_at(DATA, head), (Far{0x0029, DATA}));

    m.poke(DATA, head, {0x11, 0x22, 0x33, 0x44});
    r = m.call(P::Rid::snd_prepare_song, {Far{2, DATA}, Far{BANK, DATA}, SONG_NAME});
    EXPECT_EQ((Far{r.regs.AX, r.regs.DX}), (Far{head, DATA}));
    EXPECT_EQ(m.far_at(DATA, head), (Far{0x2211, 0x4433})) << "prepared once";
}

// The header's address is kept in the frame below the stored value: each
// use after its look-up loads it from there (the flag's test and store, the
// copy's target, pushed segment first, and the result), as a fresh
// preparation's frame reads show; an unfound header is never read back.
TYPED_TEST(SongPreparation, TheHeadersAddressIsKeptInTheFrameAndLoadedAtEachUse) {
    using P = TypeParam;
    constexpr uint16_t SONG = 0x0010, HEAD = 0x0100;
    for (const bool header_found : {true, false}) {
        SCOPED_TRACE(header_found ? "a header found" : "no header");
        GameMachine<P> m;
        uint16_t bp = 0;
        int looked = 0;
        m.fake(P::Rid::snd_find_named_entry).action = [&] {
            bp = cpu_regs.BP;
            const bool song = looked++ == 0;
            cpu_regs.AX = song ? SONG : header_found ? HEAD : 0;
            cpu_regs.DX = song || header_found ? DATA : 0;
        };
        for (auto id : {P::Rid::snd_link_instruments, P::Rid::snd_relocate_song}) m.fake(id);
        Fake& copy = m.fake(P::Rid::snd_copy_far_ptr);
        m.poke(DATA, uint16_t(SONG + 4), {2});
        m.poke(DATA, uint16_t(HEAD + 5), {0});
        std::string letters;
        CallResult r;
        {
            ReadLog log;
            r = m.call(P::Rid::snd_prepare_song, {Far{0, DATA}, Far{0, 0x6000}, uint16_t(0x0300)});
            const uint32_t frame = GameMachine<P>::lin(cpu_regs.SS, bp);
            letters = read_letters(log.all(), frame, {{-8, 'o'}, {-6, 's'}});
        }
        ASSERT_TRUE(r.returned);
        if (!header_found) {
            EXPECT_EQ(letters, "");
            EXPECT_EQ((Far{r.regs.AX, r.regs.DX}), (Far{0, 0}));
            continue;
        }
        // LES for the test and for the store, PUSH [BP-6] and [BP-8], then AX and DX.
        EXPECT_EQ(letters, "osossoos");
        EXPECT_EQ(m.far_at(cpu_regs.SS, uint16_t(bp - 8)), (Far{HEAD, DATA})) << "the frame's copy";
        ASSERT_EQ(copy.count(), 1u);
        EXPECT_EQ((Far{copy.arg(0, 0), copy.arg(0, 1)}), (Far{HEAD, DATA})) << "the copy's target";
        EXPECT_EQ(m.byte(DATA, uint16_t(HEAD + 5)), 1);
        EXPECT_EQ((Far{r.regs.AX, r.regs.DX}), (Far{HEAD, DATA}));
    }
}

// The song's address found by the first look-up is kept in the frame too,
// below the header's: stored at once, pushed from there for the header's
// look-up, the linking and the relocation, and loaded once more (LES) for
// the stored value. Upper case the song's words, lower case the header's;
// a song not found is not read back, an already prepared one only for the
// header's look-up.
TYPED_TEST(SongPreparation, TheSongsAddressIsKeptInTheFrameAndPushedFromThere) {
    using P = TypeParam;
    constexpr uint16_t SONG = 0x0010, HEAD = 0x0100;
    struct Case {
        const char* name;
        bool song, header;
        uint8_t flag;
        const char* reads;
    };
    for (const Case& c : {Case{"no song", false, false, 0, ""}, Case{"no header", true, false, 0, "SO"},
                          Case{"prepared before", true, true, 1, "SOosos"},
                          Case{"prepared now", true, true, 0, "SOosSOSOosOSsoos"}}) {
        SCOPED_TRACE(c.name);
        GameMachine<P> m;
        uint16_t bp = 0;
        int looked = 0;
        Fake& find = m.fake(P::Rid::snd_find_named_entry);
        find.action = [&] {
            bp = cpu_regs.BP;
            const bool song = looked++ == 0;
            const bool hit = song ? c.song : c.header;
            cpu_regs.AX = hit ? (song ? SONG : HEAD) : 0;
            cpu_regs.DX = hit ? DATA : 0;
        };
        Fake& link = m.fake(P::Rid::snd_link_instruments);
        Fake& reloc = m.fake(P::Rid::snd_relocate_song);
        m.fake(P::Rid::snd_copy_far_ptr);
        m.poke(DATA, uint16_t(SONG + 4), {2});
        m.poke(DATA, uint16_t(HEAD + 5), {c.flag});
        std::string letters;
        CallResult r;
        {
            ReadLog log;
            r = m.call(P::Rid::snd_prepare_song, {Far{0, DATA}, Far{0, 0x6000}, uint16_t(0x0300)});
            const uint32_t frame = GameMachine<P>::lin(cpu_regs.SS, bp);
            letters = read_letters(log.all(), frame, {{-12, 'O'}, {-10, 'S'}, {-8, 'o'}, {-6, 's'}});
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(letters, c.reads);
        if (!c.song) continue;
        EXPECT_EQ(m.far_at(cpu_regs.SS, uint16_t(bp - 12)), (Far{SONG, DATA})) << "the frame's copy";
        ASSERT_EQ(find.count(), 2u);
        EXPECT_EQ((Far{find.arg(1, 0), find.arg(1, 1)}), (Far{SONG, DATA})) << "the header's look-up";
        const size_t linked = c.header && c.flag == 0 ? 1u : 0u;
        ASSERT_EQ(link.count(), linked);
        ASSERT_EQ(reloc.count(), linked);
        if (linked == 0) continue;
        EXPECT_EQ((Far{link.arg(0, 0), link.arg(0, 1)}), (Far{SONG, DATA})) << "the linking's song";
        EXPECT_EQ((Far{link.arg(0, 2), link.arg(0, 3)}), (Far{0, 0x6000})) << "the linking's bank";
        EXPECT_EQ((Far{reloc.arg(0, 0), reloc.arg(0, 1)}), (Far{SONG, DATA})) << "the relocation's song";
        EXPECT_EQ(m.far_at(cpu_regs.SS, uint16_t(bp - 4)), (Far{uint16_t(SONG + 8 * 2 + 1), DATA})) << "the stored value";
    }
}

// The relocation's entry loop and its track-record loop test their counts
// before the first pass and after each one: they jump back, and poll, only
// while another entry or record follows. Header entries only (the name
// compare stood in to say so), with no instruments and 0 or 3 records whose
// names the stand-in look-up does not find, so no walk and no callee polls.
TYPED_TEST(SongRelocation, TheEntryAndRecordLoopsPollOnlyWhenTheyJumpBack) {
    using P = TypeParam;
    struct Case {
        int entries;
        uint8_t records;
        size_t polls;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{3, 0, 2}, Case{1, 3, 2}, Case{2, 3, 2 + 2 + 1}}) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries of " << int(c.records) << " records");
        GameMachine<P> m;
        Fake& same = m.fake(P::Rid::snd_far_strncmp);
        same.action = [] { cpu_regs.AX = 1; };
        Fake& index = m.fake(P::Rid::snd_find_name_index);
        index.action = [] { cpu_regs.AX = 0xFFFF; };
        m.fake(P::Rid::snd_far_copy);
        std::vector<std::pair<std::string, Bytes>> entries;
        for (int k = 0; k < c.entries; k++) {
            Bytes e = {8, 0, 0, 0, 0, 0, 0, c.records};
            for (int r = 0; r < c.records; r++) e.insert(e.end(), {'N', 'O', 'N', 'E', 0});
            entries.push_back({"HEAD", e});
        }
        const Bytes song = sound_archive(entries);
        for (size_t i = 0; i < song.size(); i++) m.poke(DATA, uint16_t(i), {song[i]});
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(P::Rid::snd_relocate_song, {Far{0, DATA}}).returned);
        EXPECT_EQ(trail.polls.size(), c.polls);
    }
}

// The instrument linking, the relocation and the name look-up end their
// five-byte name buffer with a zero at their start, before any look-up:
// also for a song without its header entry, or without entries, and for a
// look-up whose count (0 or negative) reads no name. The linking's and the
// look-up's buffer ends at [BP-2]; the relocation's, at [BP-0Ch] (the E6h
// branch's LEA AX,[BP-0Ch]), ends at [BP-8].
TYPED_TEST(SongPreparation, TheNameBuffersEndIsClearedFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_text(P::dgroup, P::ds::snd_instr_table_name, "HEAD");
    const Bytes song = sound_archive({{"TRK0", {6, 0, 0, 0, 0x00, 0xDA}}});
    for (size_t i = 0; i < song.size(); i++) m.poke(DATA, uint16_t(i), {song[i]});
    const Bytes none = sound_archive({});
    for (size_t i = 0; i < none.size(); i++) m.poke(DATA, uint16_t(0x800 + i), {none[i]});
    struct Case {
        typename P::Rid id;
        std::initializer_list<FixtureArg> args;
        int words;
        int end_at;  // the buffer's end, below BP
    };
    const Case cases[] = {{P::Rid::snd_link_instruments, {Far{0, DATA}, Far{0x800, DATA}}, 4, 2},
                          {P::Rid::snd_relocate_song, {Far{0x800, DATA}}, 2, 8},
                          {P::Rid::snd_find_name_index, {0, 0, P::ds::snd_instr_table_name, Far{0, DATA}}, 5, 2},
                          {P::Rid::snd_find_name_index, {0, 0xFFFB, P::ds::snd_instr_table_name, Far{0, DATA}}, 5, 2}};
    for (const Case& c : cases) {
        // BP lies below the arguments, the return address and the saved BP.
        const uint16_t end = uint16_t(RoutineMachine::STACK_TOP - 2 * c.words - 4 - 2 - c.end_at);
        m.poke(P::dgroup, end, {0xAA});
        ASSERT_TRUE(m.call(c.id, c.args).returned) << c.words;
        EXPECT_EQ(m.byte(P::dgroup, end), 0) << c.words;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(NameLookupReadings, Vga, Ega, Cga, Tandy);

// The name index keeps the table's pointer in its frame: the count (c) is
// tested before the first name and after each; each pass loads the table's
// two words (o, s) for the copy, advances its offset word by 4 there (o),
// pushes the name (n) for the compare, then loads the step (t) and adds it
// to the offset word (o). Two names compared, the second matching.
TYPED_TEST(NameLookupReadings, TheNameIndexStepsTheTablesOffsetInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 10 - 4 - 2;  // five words, return address, BP
    for (const uint16_t count : {uint16_t(0), uint16_t(3)}) {
        SCOPED_TRACE(count);
        GameMachine<P> m;
        int compares = 0;
        m.fake(P::Rid::snd_far_strncmp).action = [&] { cpu_regs.AX = compares++ == 1; };
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(P::Rid::snd_find_name_index, {2, count, 0x0100, Far{0x0040, DATA}});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, count ? 1 : 0xFFFF);
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP),
                               {{6, 't'}, {8, 'c'}, {10, 'n'}, {12, 'o'}, {14, 's'}}),
                  count ? "c" "osontoc" "oson" : "c");
        EXPECT_EQ(m.word(P::dgroup, uint16_t(BP + 12)), count ? 0x0040 + 4 + 2 + 4 : 0x0040) << "the frame's offset";
    }
}

// The named entry forms the count's and the names' addresses from the
// archive's two frame words (o, s) each, pushes the name (n), and takes
// the archive's offset and segment again for the offset's read and for
// the result.
TYPED_TEST(NameLookupReadings, TheNamedEntryReadsTheArchiveAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three words, return address, BP
    for (const bool found : {false, true}) {
        SCOPED_TRACE(found);
        GameMachine<P> m;
        m.poke_word(DATA, 4, 2);  // two entries
        m.fake(P::Rid::snd_find_name_index).action = [found] { cpu_regs.AX = found ? 1 : 0xFFFF; };
        m.fake(P::Rid::snd_read_far_ptr).action = [] { set_dx_ax(0x10); };
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(P::Rid::snd_find_named_entry, {Far{0x0000, DATA}, 0x0100});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, found ? 8 * 2 + 0x10 + 6 : 0);
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP), {{6, 'o'}, {8, 's'}, {10, 'n'}}),
                  found ? "ososn" "os" "os" : "ososn");
    }
}

// The song's preparation pushes the name (n) and then the file's segment
// (S) and offset (O) from the frame for the song's look-up, and the bank's
// (B, b) only for the link; the link pushes the song's words (s, o) for the
// table's look-up and the bank's for each name and each drum.
TYPED_TEST(NameLookupReadings, ThePreparationAndTheLinkPushTheirPointersFromTheFrame) {
    using P = TypeParam;
    for (const bool song : {false, true}) {
        SCOPED_TRACE(song);
        constexpr uint16_t BP = RoutineMachine::STACK_TOP - 10 - 4 - 2;  // five words, return address, BP
        GameMachine<P> m;
        int finds = 0;
        m.fake(P::Rid::snd_find_named_entry).action = [&finds, song] {
            cpu_regs.AX = uint16_t(song ? 0x0100 * ++finds : 0);
            cpu_regs.DX = song ? DATA : 0;
        };
        m.fake(P::Rid::snd_link_instruments);
        m.fake(P::Rid::snd_relocate_song);
        m.fake(P::Rid::snd_copy_far_ptr);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_prepare_song, {Far{0x0000, DATA}, Far{0x0000, 0x6000}, 0x0300}).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP),
                               {{6, 'O'}, {8, 'S'}, {10, 'b'}, {12, 'B'}, {14, 'n'}}),
                  song ? "nSO" "Bb" : "nSO");
    }
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 8 - 4 - 2;  // four words, return address, BP
    GameMachine<P> m;
    m.poke(DATA, 0x0100 + 6, {1});  // the table's one name
    m.fake(P::Rid::snd_find_named_entry).action = [] { cpu_regs.AX = 0x0100, cpu_regs.DX = DATA; };
    m.fake(P::Rid::snd_copy_far_ptr);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::snd_link_instruments, {Far{0x0000, DATA}, Far{0x0000, 0x6000}}).returned);
        seen = log.all();
    }
    std::string want = "so" "Bb";
    for (int d = 0; d < 7; d++) want += "Bb";
    EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP), {{6, 'o'}, {8, 's'}, {10, 'b'}, {12, 'B'}}), want);
}

}  // namespace JABWELL_TEST_ID
