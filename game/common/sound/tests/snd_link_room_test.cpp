// Songs and banks whose own directories, counts and sizes reach past their
// blocks, on the program's own memory manager: the linking stops as the
// loaders stop on a damaged file, naming the block's file (and telling the
// host where its bytes lie), with nothing changed outside the blocks handed out; a song or bank that exactly fills
// its block links as before, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/common/pack_room.h"
#include "game/common/sound/snd_core.h"
#include "game/common/tests/pack_arena.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/snd_driver_log.h"
#include "game/kit/testing/sound_archive.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SongLinkRoom, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(SampleLinkRoom, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(MusicStartRoom, Vga, Ega, Cga, Tandy);

using pack_arena::Bytes;
using Entries = std::vector<std::pair<std::string, Bytes>>;

// The programs whose walk over a stream ends where the entry's size says.
template <class P>
constexpr bool walks_to_the_size = std::is_same_v<P, Ega> || std::is_same_v<P, Cga>;

// Bytes of the song's block, or of any block, that the run changed.
template <class P>
bool changed(GameMachine<P>& m, uint32_t from, uint32_t to) {
    for (auto [at, n] : m.writes())
        if (at < to && at + n > from) return true;
    return false;
}

// The song buffer's size, and so the largest file the whole-file load
// puts in it.
constexpr uint16_t SONG_PARAGRAPHS = 350;
constexpr uint32_t SONG_BYTES = 16u * SONG_PARAGRAPHS;

template <class P>
void put(GameMachine<P>& m, uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(seg, uint16_t(off + i), {b[i]});
}

// Where the last damaged-file stop's note placed the bytes it is about.
constexpr uint32_t NO_NOTE = 0xFFFFFFFF;
uint32_t noted = NO_NOTE;
void note_damaged(uint32_t at) { noted = at; }

template <class P>
struct Linking {
    GameMachine<P> m;
    pack_arena::Arena<P> a{m};
    Linking() {
        noted = NO_NOTE;
        cpu_damaged_hook = note_damaged;
        m.poke_text(P::dgroup, P::ds::snd_song_header_name, "HEAD");
        m.poke_text(P::dgroup, P::ds::snd_instr_table_name, "INST");
        m.poke_text(P::dgroup, P::ds::snd_track_table_name, "TRAK");
        // Drum names the banks lack, their words already what the look-up
        // leaves (0:0).
        for (uint16_t d = 0; d < 7; d++) m.poke_text(P::dgroup, uint16_t(P::ds::snd_drum_names + 5 * d), "DRUM");
        for (uint16_t w : {P::ds::snd_drum_instr_1, P::ds::snd_drum_instr_2, P::ds::snd_drum_instr_3,
                           P::ds::snd_drum_instr_4, P::ds::snd_drum_instr_5, P::ds::snd_drum_instr_6,
                           P::ds::snd_drum_instr_7})
            m.poke(P::dgroup, w, {0, 0, 0, 0});
    }
    // Whether the stop's note lies in the block at seg: the file read there
    // is the one the run's end names.
    bool noted_in(uint16_t seg) {
        const pack_room::Block b = pack_room::block_holding<P>(uint32_t(seg) << 4);
        return noted != NO_NOTE && noted >= b.start && noted < b.end;
    }
    uint16_t descriptor(uint16_t seg) { return pack_room::block_holding<P>(uint32_t(seg) << 4).descriptor; }
    std::string block_name(uint16_t d) {
        std::string s;
        for (uint16_t k = 0; m.byte(P::dgroup, uint16_t(d + k)) != 0 && k < 12; k++) s += char(m.byte(P::dgroup, uint16_t(d + k)));
        return s;
    }
};

// A song file of exactly SONG_BYTES: the archive's one entry "SONG", whose
// own entries are the header, a filler and `last`, which ends the file.
// Where each entry's data lies in the file.
struct SongFile {
    Bytes bytes;
    std::vector<uint16_t> at;  // HEAD, FILL, the last entry
};
inline SongFile song_file(const std::pair<std::string, Bytes>& last) {
    constexpr uint16_t FILE_DIR = 6 + 8, SONG_DIR = 6 + 8 * 3;
    const Bytes head = {0, 0, 0, 0, 0, 0, 0, 0};
    const size_t fill = SONG_BYTES - FILE_DIR - SONG_DIR - head.size() - last.second.size();
    const Bytes song = sound_archive({{"HEAD", head}, {"FILL", Bytes(fill, 0)}, last});
    SongFile f{sound_archive({{"SONG", song}}), {}};
    const uint16_t data = FILE_DIR + SONG_DIR;
    f.at = {data, uint16_t(data + head.size()), uint16_t(data + head.size() + fill)};
    return f;
}

// The bank the instruments are linked to, in a block of its own below the
// song's, so that what lies past the song's block is free.
template <class P>
uint16_t bank_block(Linking<P>& s, const Entries& entries) {
    const uint16_t bank = s.a.alloc("BANK", 4);
    put(s.m, bank, 0, sound_archive(entries));
    return bank;
}

// An instrument table of `count` names, from the file's end back by
// `before_end` bytes (its bytes past the file are the arena's zeros): 255
// names from 16 bytes before the end (about a kilobyte past the block), and the
// neighbours at the block's end.
TYPED_TEST(SongLinkRoom, AnInstrumentTablePastItsBlockStopsAndOneThatFillsItLinks) {
    using P = TypeParam;
    struct Case {
        const char* what;
        uint16_t before_end;
        uint8_t count;
        bool links;
    } cases[] = {{"16 bytes before the end, 255 names", 16, 255, false},
                 {"the last name ends at the block's end", 15, 2, true},
                 {"one name past the block's end", 15, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Linking<P> s;
        Bytes table = {0, 0, 0, 0, 0, 0, c.count, 'I', 'N', '0', '0', 'I', 'N', '0', '1'};
        table.resize(c.before_end, 0);
        const SongFile f = song_file({"INST", table});
        ASSERT_EQ(f.bytes.size(), SONG_BYTES);
        const uint16_t bank = bank_block(s, {{"IN01", Bytes(8, 1)}, {"IN00", Bytes(8, 2)}});
        const uint16_t song = s.a.alloc("SONG.SND", SONG_PARAGRAPHS);
        put(s.m, song, 0, f.bytes);
        s.m.poke_text(P::dgroup, P::ds::seq_data_buffer, "SONG");
        const CallResult r = s.m.call(P::Rid::snd_find_sequence, {Far{0, song}, Far{0, bank}, P::ds::seq_data_buffer});
        EXPECT_EQ(s.a.strays(), "");
        const uint16_t h = f.at[2];
        if (c.links) {
            EXPECT_TRUE(r.returned);
            EXPECT_FALSE(s.a.stop.hit);
            EXPECT_EQ(s.m.far_at(song, uint16_t(h + 7)), (Far{6 + 16 + 8, bank})) << "IN00";
            EXPECT_EQ(s.m.far_at(song, uint16_t(h + 11)), (Far{6 + 16, bank})) << "IN01";
            EXPECT_EQ(s.m.byte(song, uint16_t(f.at[0] + 5)), 1) << "prepared";
        } else {
            EXPECT_TRUE(s.a.stop.hit);
            EXPECT_EQ(s.a.stop.msg, P::ds::msg_packed_failed);
            EXPECT_EQ(s.a.stop.arg, s.descriptor(song));
            EXPECT_TRUE(s.noted_in(song)) << "the song's bytes, noted";
            EXPECT_EQ(s.block_name(s.a.stop.arg), "SONG.SND");
            Bytes now;
            for (size_t i = 0; i < f.bytes.size(); i++) now.push_back(s.m.byte(song, uint16_t(i)));
            EXPECT_TRUE(now == f.bytes) << "nothing linked before the stop";
        }
    }
}

// The relocation's two writers: a track table whose records (five bytes
// apart) pass the block, and a stream walked over its extent up to the
// block's end (in the EGA and CGA programs up to the size in its first four
// bytes, inside that extent: past the block, smaller than the entry, its
// size), each record or call ending exactly at the block's end relocated
// and a call past it left; a stream whose extent runs up to an entry the
// directory places past the block stops, also where its size does, but
// not in the EGA and CGA programs where a size of 4 walks nothing. A stream
// whose four bytes before its events pass the block stops in all four,
// walked or not; one whose four bytes are the block's last links.
TYPED_TEST(SongLinkRoom, TrackRecordsOrAStreamPastTheBlockStopAndOnesThatFillItRelocate) {
    using P = TypeParam;
    const Bytes past_call = {0xE6, 0x00, 'H', 'E', 'A', 'D'};
    auto stream = [](uint8_t first) { return Bytes{first, 0, 0, 0, 0x00, 0x3C, 0x01, 0x00, 0xE6, 0x00, 'H', 'E', 'A', 'D'}; };
    struct Case {
        const char* what;
        std::pair<std::string, Bytes> last;
        Bytes after;         // the bytes just past the block
        uint16_t name;       // in the last entry: the name relocated to HEAD
        bool relocates;
        bool fill_past = false;  // the directory places the filler past the block
        bool size_leaves = false;  // the EGA and CGA walks end before the call: linked, the call left
        bool size_walks_nothing = false;  // the EGA and CGA walks take nothing: linked, where the others stop
        const char* tracks = "TRAK";  // the track table's name
        uint16_t last_moved = 0;  // the directory moves the last entry this many bytes on
    } cases[] = {
        {"255 track records from 8 bytes before the end", {"TRAK", {0, 0, 0, 0, 0, 0, 0, 255}}, {}, 0, false},
        {"two records, the last ending at the block's end",
         {"TRAK", {0, 0, 0, 0, 0, 0, 0, 2, 'F', 'I', 'L', 'L', 0x11, 'H', 'E', 'A', 'D'}}, {}, 13, true},
        {"three records, the last past the block",
         {"TRAK", {0, 0, 0, 0, 0, 0, 0, 3, 'F', 'I', 'L', 'L', 0x11, 'H', 'E', 'A', 'D', 0x22}}, {}, 0, false},
        {"a stream whose first word reaches past the block, a call outside it", {"STRM", stream(0x20)}, past_call, 10, true},
        {"a stream whose first word is smaller than the entry", {"STRM", stream(6)}, {}, 10, true, false, true},
        {"a stream whose call ends at the block's end", {"STRM", stream(14)}, {}, 10, true},
        {"a stream whose extent ends at an entry past the block", {"STRM", stream(14)}, {}, 0, false, true},
        {"a stream whose size and extent run past the block", {"STRM", stream(0x20)}, {}, 0, false, true},
        // The filler the track table, no records: only the stream's extent passes the block.
        {"a stream of size 4 whose extent ends at an entry past the block", {"STRM", {4, 0, 0, 0}}, {}, 0, false, true, false,
         true, "FILL"},
        {"a stream of size 4, its four bytes the block's last", {"STRM", {4, 0, 0, 0}}, {}, 0, true},
        {"that stream placed a byte on, its four bytes one past the block's end", {"STRM", {4, 0, 0, 0}}, {}, 0, false, false, false,
         false, "TRAK", 1},
        // The records would relocate both names, the filler's to its place past the block.
        {"a stream the directory places past the block",
         {"TRAK", {0, 0, 0, 0, 0, 0, 0, 2, 'F', 'I', 'L', 'L', 0x11, 'H', 'E', 'A', 'D'}}, {}, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Linking<P> s;
        SongFile f = song_file(c.last);
        ASSERT_EQ(f.bytes.size(), SONG_BYTES);
        const uint16_t bank = bank_block(s, {});
        const uint16_t song = s.a.alloc("SONG.SND", SONG_PARAGRAPHS);
        s.m.poke_text(P::dgroup, P::ds::snd_track_table_name, c.tracks);
        const uint16_t entry_offsets = 6 + 8 + 6 + 4 * 3;  // the song's offsets, entry 0's
        if (c.last_moved != 0) {
            const uint16_t k = entry_offsets + 4 * 2;
            const uint16_t moved = uint16_t(f.bytes[k] | f.bytes[k + 1] << 8) + c.last_moved;
            f.bytes[k] = uint8_t(moved), f.bytes[k + 1] = uint8_t(moved >> 8);
        }
        if (c.fill_past) {
            // The filler's offset (the song's entry 1) moved 16 bytes past the block's end.
            const uint16_t fill_offset = entry_offsets + 4;
            const uint32_t block = pack_room::block_holding<P>(uint32_t(song) << 4).end - (uint32_t(song) << 4);
            const uint32_t moved = block + 16 - f.at[0];
            for (int k = 0; k < 4; k++) f.bytes[fill_offset + k] = uint8_t(moved >> (8 * k));
        }
        put(s.m, song, 0, f.bytes);
        put(s.m, uint16_t(song + SONG_PARAGRAPHS), 0, c.after);
        s.m.poke_text(P::dgroup, P::ds::seq_data_buffer, "SONG");
        const CallResult r = s.m.call(P::Rid::snd_find_sequence, {Far{0, song}, Far{0, bank}, P::ds::seq_data_buffer});
        EXPECT_EQ(s.a.strays(), "");
        if (c.size_leaves && walks_to_the_size<P>) {
            EXPECT_TRUE(r.returned);
            EXPECT_FALSE(s.a.stop.hit);
            EXPECT_EQ(s.m.text(song, uint16_t(f.at[2] + c.name)).substr(0, 4), "HEAD") << "the call past the size";
        } else if (c.size_walks_nothing && walks_to_the_size<P>) {
            EXPECT_TRUE(r.returned);
            EXPECT_FALSE(s.a.stop.hit);
            EXPECT_EQ(s.m.byte(song, uint16_t(f.at[0] + 5)), 1) << "prepared";
        } else if (c.relocates) {
            EXPECT_TRUE(r.returned);
            EXPECT_FALSE(s.a.stop.hit);
            if (c.name != 0) {
                EXPECT_EQ(s.m.far_at(song, uint16_t(f.at[2] + c.name)), (Far{f.at[0], song}));
            }
            EXPECT_EQ(s.m.byte(song, uint16_t(f.at[0] + 5)), 1) << "prepared";
            if (c.last.first == "TRAK") {
                EXPECT_EQ(s.m.far_at(song, uint16_t(f.at[2] + 8)), (Far{f.at[1], song})) << "the first record";
            }
        } else {
            EXPECT_TRUE(s.a.stop.hit);
            EXPECT_EQ(s.a.stop.msg, P::ds::msg_packed_failed);
            EXPECT_EQ(s.a.stop.arg, s.descriptor(song));
            EXPECT_TRUE(s.noted_in(song)) << "the song's bytes, noted";
            Bytes now;
            for (size_t i = 0; i < f.bytes.size(); i++) now.push_back(s.m.byte(song, uint16_t(i)));
            EXPECT_TRUE(now == f.bytes) << "nothing written before the stop";
        }
    }
}

// Two songs of one file, each with a stream that calls "SUBA", an entry
// both have, the second song's call after events that any walk running on
// into it falls in step with: the walk over the first song's last entry
// ends where the second song begins, so each song's call takes its own
// entry's address.
TYPED_TEST(SongLinkRoom, EachSongOfAFileLinksItsOwnCalls) {
    using P = TypeParam;
    const Bytes head(8, 0), sub = {0, 0, 0, 0, 0x00, 0xD9};
    // Sizes past the songs' ends: the EGA and CGA walks are cut there too.
    const Bytes track_a = {0, 1, 0, 0, 0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A', 0x00, 0xDA};
    const Bytes track_b = {0, 1, 0, 0, 0x81, 0x81, 0x00, 0xD9, 0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A', 0x00, 0xDA};
    const Bytes a = sound_archive({{"HEAD", head}, {"SUBA", sub}, {"TRK0", track_a}});
    const Bytes b = sound_archive({{"HEAD", head}, {"SUBA", sub}, {"TRK0", track_b}});
    const Bytes file = sound_archive({{"SNGA", a}, {"SNGB", b}});
    constexpr uint16_t FILE_DATA = 6 + 8 * 2, SONG_DATA = 6 + 8 * 3;
    const uint16_t at_a = FILE_DATA, at_b = uint16_t(FILE_DATA + a.size());
    const uint16_t sub_a = uint16_t(at_a + SONG_DATA + head.size()), sub_b = uint16_t(at_b + SONG_DATA + head.size());
    const uint16_t call_a = uint16_t(sub_a + sub.size() + 7), call_b = uint16_t(sub_b + sub.size() + 11);
    Linking<P> s;
    const uint16_t bank = bank_block(s, {});
    const uint16_t song = s.a.alloc("SONG.SND", uint16_t(file.size() / 16 + 1));
    put(s.m, song, 0, file);
    for (const char* name : {"SNGA", "SNGB"}) {
        SCOPED_TRACE(name);
        s.m.poke_text(P::dgroup, P::ds::seq_data_buffer, name);
        EXPECT_TRUE(s.m.call(P::Rid::snd_find_sequence, {Far{0, song}, Far{0, bank}, P::ds::seq_data_buffer}).returned);
        EXPECT_EQ(s.m.far_at(song, call_a), (Far{sub_a, song})) << "the first song's call";
        if (name[3] == 'A') {
            EXPECT_EQ(s.m.text(song, call_b).substr(0, 4), "SUBA") << "the second song's call, not yet linked";
        } else {
            EXPECT_EQ(s.m.far_at(song, call_b), (Far{sub_b, song})) << "the second song's call";
        }
    }
    EXPECT_EQ(s.a.strays(), "");
}

// A song read alone, its own directory at its block's start, is none of the
// entries that directory lists: the walk over its last entry runs to the
// block's end, not to its first entry's start, and the call there takes
// its entry's address. (The track's first word gives its own size, where
// the programs that end a walk there read it.)
TYPED_TEST(SongLinkRoom, ASongThatBeginsItsBlockWalksItsLastEntryToTheBlocksEnd) {
    using P = TypeParam;
    const Bytes head(8, 0), sub = {0, 0, 0, 0, 0x00, 0xD9};
    const Bytes track = {13, 0, 0, 0, 0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A', 0x00, 0xDA};
    const Bytes song_bytes = sound_archive({{"HEAD", head}, {"SUBA", sub}, {"TRK0", track}});
    constexpr uint16_t SONG_DATA = 6 + 8 * 3;
    const uint16_t sub_at = uint16_t(SONG_DATA + head.size()), call_at = uint16_t(sub_at + sub.size() + 7);
    Linking<P> s;
    const uint16_t song = s.a.alloc("SONG.SND", uint16_t(song_bytes.size() / 16 + 1));
    put(s.m, song, 0, song_bytes);
    EXPECT_TRUE(s.m.call(P::Rid::snd_relocate_song, {Far{0, song}}).returned);
    EXPECT_FALSE(s.a.stop.hit);
    EXPECT_EQ(s.m.far_at(song, call_at), (Far{sub_at, song}));
    EXPECT_EQ(s.a.strays(), "");
}

// The file's directory may place the song, or the song's header, anywhere
// in the segment: a header whose six bytes (the flag and address the
// preparation writes) pass the file's block is the stop before anything is
// linked; one whose six bytes end at the block's last byte is prepared.
TYPED_TEST(SongLinkRoom, ASongHeaderPlacedPastTheBlockStops) {
    using P = TypeParam;
    for (uint16_t before_end : {2, 5, 6}) {
        SCOPED_TRACE(before_end);
        Linking<P> s;
        SongFile f = song_file({"LAST", Bytes(8, 0)});
        // The song's header entry (its first, offset 0) moved to `before_end`
        // bytes before the file's end.
        const uint16_t song_dir = 6 + 8, head_offset = 6 + 4 * 3;
        const uint32_t moved = SONG_BYTES - before_end - f.at[0];
        for (int k = 0; k < 4; k++) f.bytes[song_dir + head_offset + k] = uint8_t(moved >> (8 * k));
        const uint16_t bank = bank_block(s, {});
        const uint16_t song = s.a.alloc("SONG.SND", SONG_PARAGRAPHS);
        put(s.m, song, 0, f.bytes);
        s.m.poke_text(P::dgroup, P::ds::seq_data_buffer, "SONG");
        const CallResult r = s.m.call(P::Rid::snd_find_sequence, {Far{0, song}, Far{0, bank}, P::ds::seq_data_buffer});
        EXPECT_EQ(s.a.strays(), "");
        const uint16_t h = uint16_t(SONG_BYTES - before_end);
        if (before_end >= 6) {
            EXPECT_TRUE(r.returned);
            EXPECT_FALSE(s.a.stop.hit);
            EXPECT_EQ(s.m.byte(song, uint16_t(h + 5)), 1) << "prepared";
        } else {
            EXPECT_TRUE(s.a.stop.hit);
            EXPECT_EQ(s.a.stop.arg, s.descriptor(song));
            EXPECT_TRUE(s.noted_in(song)) << "the song's bytes, noted";
            Bytes now;
            for (size_t i = 0; i < f.bytes.size(); i++) now.push_back(s.m.byte(song, uint16_t(i)));
            EXPECT_TRUE(now == f.bytes) << "nothing written before the stop";
        }
    }
}

// A bank of one sampled instrument, its directory placing it so that its
// link (the sample's address at +6 and the linked flag at +10) ends at the
// bank block's last byte, or one past it.
TYPED_TEST(SampleLinkRoom, AnInstrumentLinkPastTheBankStopsAndOneThatFillsItLinks) {
    using P = TypeParam;
    constexpr uint16_t BANK_PARAGRAPHS = 4, BANK_BYTES = 16 * BANK_PARAGRAPHS, DATA = 6 + 8;
    for (uint16_t at : {uint16_t(BANK_BYTES - 11), uint16_t(BANK_BYTES - 10)}) {
        const bool fits = at == BANK_BYTES - 11;
        SCOPED_TRACE(fits ? "ends at the block's end" : "one byte past");
        Linking<P> s;
        const uint16_t samples = s.a.alloc("SAMPLES", 2);
        const uint16_t bank = s.a.alloc("BANK.SND", BANK_PARAGRAPHS);
        Bytes b = sound_archive({{"AAAA", {}}});
        b.resize(BANK_BYTES, 0);
        b[10] = uint8_t(at - DATA);
        const Bytes instrument = {0, 0, 0, 0, 0, 3, 'R', 'I', 'N', 'G'};
        for (size_t k = 0; k < instrument.size(); k++) b[at + k] = instrument[k];
        put(s.m, bank, 0, b);
        put(s.m, samples, 0, sound_archive({{"RING", Bytes(8, 2)}}));
        const CallResult r = s.m.call(P::Rid::snd_link_samples, {Far{0, bank}, Far{0, samples}});
        EXPECT_EQ(s.a.strays(), "");
        if (fits) {
            EXPECT_TRUE(r.returned);
            EXPECT_EQ(s.m.far_at(bank, uint16_t(at + 6)), (Far{6 + 8, samples}));
            EXPECT_EQ(s.m.byte(bank, uint16_t(at + 10)), 0xFF);
        } else {
            EXPECT_TRUE(s.a.stop.hit);
            EXPECT_EQ(s.a.stop.msg, P::ds::msg_packed_failed);
            EXPECT_EQ(s.a.stop.arg, s.descriptor(bank));
            EXPECT_TRUE(s.noted_in(bank)) << "the bank's bytes, noted";
            EXPECT_EQ(s.block_name(s.a.stop.arg), "BANK.SND");
            EXPECT_EQ(s.m.far_at(bank, uint16_t(at + 6)), (Far{uint16_t('R' | 'I' << 8), uint16_t('N' | 'G' << 8)})) << "not linked";
        }
    }
}

// A header of one track for each of the 24 channels starts; one claiming
// more would reset channel records past the table (and the marks and last
// keys past theirs): the stop, naming the song's block, with none of them
// written.
TYPED_TEST(MusicStartRoom, AHeaderOfMoreTracksThanChannelsStops) {
    using P = TypeParam;
    constexpr uint16_t CHANNELS = 24, RECORD = 76;
    for (int tracks : {24, 25, 255}) {
        SCOPED_TRACE(tracks);
        Linking<P> s;
        DriverLog drv;
        drv.install();
        s.m.set_ds_word(P::ds::snd_driver_ptr, 0);
        s.m.set_ds_word(P::ds::snd_driver_ptr + 2, DriverLog::SEGMENT);
        s.m.fake(P::Rid::snd_stop_music);
        Bytes header = {0, 0, 0, 0, 0, 1, 0, uint8_t(tracks)};
        header.resize(header.size() + 5 * size_t(tracks), 0);
        const uint16_t song = s.a.alloc("SONG.SND", uint16_t((header.size() + 15) / 16));
        put(s.m, song, 0, header);
        const CallResult r = s.m.call(P::Rid::snd_start_music, {Far{0, song}});
        const uint32_t ds = uint32_t(P::dgroup) << 4;
        const uint32_t past = ds + P::ds::snd_channels + CHANNELS * RECORD;
        EXPECT_FALSE(changed(s.m, past, past + RECORD)) << "the record past the table";
        EXPECT_FALSE(changed(s.m, ds + P::ds::seq_channel_marks + CHANNELS, ds + P::ds::seq_channel_marks + CHANNELS + 1u));
        EXPECT_FALSE(changed(s.m, ds + P::ds::seq_last_key + CHANNELS, ds + P::ds::seq_last_key + CHANNELS + 1u));
        if (tracks <= CHANNELS) {
            EXPECT_TRUE(r.returned);
            EXPECT_FALSE(s.a.stop.hit);
            EXPECT_EQ(s.m.byte(P::dgroup, uint16_t(P::ds::snd_channels + (CHANNELS - 1) * RECORD + snd::CH_NUMBER)), 23);
        } else {
            EXPECT_TRUE(s.a.stop.hit);
            EXPECT_EQ(s.a.stop.msg, P::ds::msg_packed_failed);
            EXPECT_EQ(s.a.stop.arg, s.descriptor(song));
            EXPECT_TRUE(s.noted_in(song)) << "the song's bytes, noted";
        }
    }
}

// The song's end in its file, a look-ahead of this build's own, reads the
// file's directory without a trace: relocating the second song of a file
// reads nothing of the directory before the songs (its count and its
// words), which the program's own steps never take.
TYPED_TEST(SongLinkRoom, TheSongsEndInItsFileIsLookedUpWithoutAReadOfTheProgram) {
    using P = TypeParam;
    const Bytes head(8, 0), sub = {0, 0, 0, 0, 0x00, 0xD9};
    const Bytes track = {13, 0, 0, 0, 0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A', 0x00, 0xDA};
    const Bytes a = sound_archive({{"HEAD", head}, {"SUBA", sub}, {"TRK0", track}});
    const Bytes file = sound_archive({{"SNGA", a}, {"SNGB", a}});
    constexpr uint16_t FILE_DATA = 6 + 8 * 2;
    const uint16_t at_b = uint16_t(FILE_DATA + a.size());
    Linking<P> s;
    const uint16_t song = s.a.alloc("SONG.SND", uint16_t(file.size() / 16 + 1));
    put(s.m, song, 0, file);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        EXPECT_TRUE(s.m.call(P::Rid::snd_relocate_song, {Far{at_b, song}}).returned);
        seen = log.all();
    }
    EXPECT_FALSE(s.a.stop.hit);
    size_t directory_reads = 0;
    for (const ReadSeen& r : seen)
        directory_reads += r.linear >= cpu_linear(song, 0) && r.linear < cpu_linear(song, FILE_DATA);
    EXPECT_EQ(directory_reads, 0u);
}

}  // namespace JABWELL_TEST_ID
