// The Tandy program's own sound cases: the dispatcher's three entries inside
// the stream linking (two labels of the event walk, reported whenever the
// walk passes them and run on from with the caller's frame, and a stray
// address that ends in the stop for untranslated code), and the game's
// sound start-up loading TNS7 and the sound data from a folder through the
// DOS layer into the memory manager's blocks, then a song played by the
// sequencer through the loaded TNS7 into the sound chip's model at the
// pitches of the driver's table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/pit.h"
#include "devices/psg.h"
#include "devices/tests/sound_test_util.h"
#include "drivers/tns7/program.h"
#include "game/common/tests/block_arena.h"
#include "game/common/tests/pack_arena.h"
#include "game/common/sound/tests/sound_loader_texts.h"
#include "game/kit/fixture.h"
#include "game/kit/routine.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/sound_archive.h"
#include "game/tandy/program.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using P = Tandy;
using M = GameMachine<P>;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t DATA = 0x5000;  // the test's own place

void put(RoutineMachine& m, uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(seg, uint16_t(off + i), {b[i]});
}

// A song's archive: a stream that plays a note, calls "SUBA" and ends, and
// the entry "SUBA" itself, each headed by its size.
const Bytes STREAM = {16, 0, 0, 0, 0x00, 0x3C, 0x05, 0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A', 0x00, 0xDA};
constexpr uint16_t CALL_NAME = 10;  // the call's name in STREAM
Bytes song() { return sound_archive({{"TRK0", STREAM}, {"SUBA", {6, 0, 0, 0, 0x00, 0xD9}}}); }
constexpr uint16_t SONG_DATA = 6 + 8 * 2;  // the first entry's data in the archive

// The far address "SUBA" becomes: the second entry's data.
Far suba() { return Far{uint16_t(SONG_DATA + STREAM.size()), DATA}; }

TEST(TandySoundLinking, TheWalksLabelsAreReportedInsideOneCall) {
    M m;
    m.poke_text(P::dgroup, P::ds::snd_track_table_name, "HEAD");
    // The song ends at the segment's end, where the walk over its last entry
    // ends in no block.
    const uint16_t base = uint16_t(0x10000 - song().size());
    put(m, DATA, base, song());
    m.traces.clear();
    CallResult r = m.call(P::Rid::snd_relocate_song, {Far{base, DATA}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.far_at(DATA, uint16_t(base + SONG_DATA + CALL_NAME)), (Far{uint16_t(base + suba().off), DATA}))
        << "the call was linked";
    auto id = [](P::Rid rid) { return kit_trace_id(P::addr[size_t(rid)].seg, P::addr[size_t(rid)].off); };
    std::vector<uint32_t> labels;
    for (uint32_t t : m.traces)
        if (t >> 16 == 0x3756 && t != id(P::Rid::snd_read_far_ptr) && t != id(P::Rid::snd_read_far_word) &&
            t != id(P::Rid::snd_copy_far_ptr))
            labels.push_back(t);
    // The first stream: the walk's test before the note, the call, the end
    // event and the test that ends it; the second: its test before the
    // return event and the one after.
    const uint32_t start = id(P::Rid::snd_relocate_song), walk = id(P::Rid::snd_link_streams_walk_tandy),
                   note = id(P::Rid::snd_link_streams_note_tandy);
    EXPECT_EQ(labels, (std::vector<uint32_t>{start, walk, note, walk, walk, walk, walk, walk}));
    EXPECT_EQ(start, 0x37561294u);
    EXPECT_EQ(walk, 0x3756138Eu);
    EXPECT_EQ(note, 0x375613BEu);
}

// Entered at a label through the dispatcher, the walk runs on with the
// frame the caller left in BP (the song's archive its argument) from the
// position in SI to the end in DI, and leaves through the routine's
// epilogue on that frame: its saved BP comes back and the return goes
// where the frame's return address leads. The stream here plays a note,
// sets the volume and ends. Each entry reports its own label once, on
// entry, and the other label each time the walk passes it.
TEST(TandySoundLinking, AFarCallRunsOnFromEachLabelWithTheCallersFrame) {
    const Bytes stream = {0, 0, 0, 0, 0x00, 0x3C, 0x05, 0x00, 0xDE, 0x40, 0x00, 0xDA};
    struct Case {
        P::Rid entry;
        uint16_t si;  // in the stream
        std::vector<uint32_t> trace;
    } cases[] = {{P::Rid::snd_link_streams_walk_tandy, 4, {0x3756138E, 0x375613BE}},
                 {P::Rid::snd_link_streams_note_tandy, 5, {0x375613BE, 0x3756138E, 0x3756138E, 0x3756138E}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.si);
        M m;
        put(m, DATA, 0, sound_archive({{"TRK0", stream}}));
        const uint16_t first = 6 + 8;  // the entry's data
        // The call pushes the argument and the return address from FF00h:
        // the frame's saved BP lies just below them.
        constexpr uint16_t FRAME = RoutineMachine::STACK_TOP - 4 - 4 - 2;
        m.poke_word(P::dgroup, FRAME, 0x1234);
        cpu_regs.BP = FRAME;
        cpu_regs.SI = uint16_t(first + c.si);
        cpu_regs.DI = uint16_t(first + stream.size());
        m.traces.clear();
        CallResult r = m.call(c.entry, {Far{0, DATA}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.BP, 0x1234);
        EXPECT_EQ(m.traces, c.trace);
    }
}

// A walk entered at its end test with nothing left (SI at DI), in a song of
// one record: the label's own 2, the test and its jump out (3), the record
// loop's foot (3: the index's INC, its compare with the count, the jump not
// taken), then the routine's epilogue, MOV SP,BP, POP BP and RETF (3).
TEST(TandySoundLinking, AnEmptyWalkFromItsEndTestChargesTheEpilogue) {
    M m;
    put(m, DATA, 0, sound_archive({{"TRK0", {0, 0, 0, 0, 0xDA}}}));
    constexpr uint16_t FRAME = RoutineMachine::STACK_TOP - 4 - 4 - 2;
    m.poke_word(P::dgroup, FRAME, 0x1234);
    cpu_regs.BP = FRAME;
    cpu_regs.SI = cpu_regs.DI = 6 + 8 + 5;
    const uint64_t before = cpu_cycles;
    CallResult r = m.call(P::Rid::snd_link_streams_walk_tandy, {Far{0, DATA}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.BP, 0x1234);
    EXPECT_EQ(cpu_cycles - before, 2u + 3u + 3u + 3u);
}

// A caller whose frame the walk takes over at a label: the relocation's
// sixteen bytes of locals below BP (the walk's name buffer at [BP-0Ch] and
// the far value it stores below it), the song its argument, SI and DI as
// given. The walk leaves through this frame's
// epilogue, so it is run as the jump into it that it takes over from.
P::Rid label_entry;
uint16_t label_si, label_di, label_bp, label_index = 0;
void label_caller() {
    Here<P> R{P::Rid::snd_relocate_song};
    R.enter(16);
    R.set_local(-6, label_index);  // the record loop's index
    label_bp = cpu_regs.BP;
    cpu_regs.SI = label_si, cpu_regs.DI = label_di;
    P::fn[size_t(label_entry)]();
}

// From either label the walk looks the calls up among all the song's
// entries: with three of them the names, the offsets after them and the
// data after those each lie where only the right stride puts them (with
// one entry a wrong stride still finds it), and every call takes its own
// entry's address, offset and segment.
TEST(TandySoundLinking, FromEachLabelEveryCallFindsItsEntryAmongThree) {
    const Bytes stream = {0, 0, 0, 0, 0x00, 0x3C, 0x05, 0x00, 0xE6, 0x00, 'S', 'U', 'B', 'B', 0x00, 0xE6, 0x00,
                          'S', 'U', 'B', 'A', 0x00, 0xE6, 0x00, 'T', 'R', 'K', '0', 0x00, 0xDA};
    const Bytes suba = {6, 0, 0, 0, 0x00, 0xD9}, subb = {6, 0, 0, 0, 0x00, 0xD9};
    constexpr uint16_t AT = 0x0010;  // the song not at its segment's start
    const uint16_t first = AT + 6 + 8 * 3;  // the first entry's data
    const Far trk0{first, DATA}, at_a{uint16_t(first + stream.size()), DATA},
        at_b{uint16_t(at_a.off + suba.size()), DATA};
    struct Call {
        uint16_t at;  // the name in the stream
        Far entry;
    };
    const Call calls[] = {{10, at_b}, {17, at_a}, {24, trk0}};
    for (P::Rid entry : {P::Rid::snd_link_streams_walk_tandy, P::Rid::snd_link_streams_note_tandy}) {
        const bool note = entry == P::Rid::snd_link_streams_note_tandy;
        SCOPED_TRACE(note ? "the note's label" : "the walk's label");
        M m;
        put(m, DATA, AT, sound_archive({{"TRK0", stream}, {"SUBA", suba}, {"SUBB", subb}}));
        label_entry = entry;
        label_si = uint16_t(first + (note ? 5 : 4));
        label_di = uint16_t(first + stream.size());
        ASSERT_TRUE(m.run(label_caller, RoutineKind::FAR, {Far{AT, DATA}}).returned);
        for (const Call& c : calls) EXPECT_EQ(m.far_at(DATA, uint16_t(first + c.at)), c.entry) << "the call at " << c.at;
    }
}

// Past the stream's end a label's walk runs on with the record loop of the
// caller's frame: the index there ([BP-6]) is stepped and compared with the
// entry count, and each record after it is walked, its call linked, until
// the count; the records up to the frame's index are left alone. The song's
// four streams each call the last entry, SUBA.
TEST(TandySoundLinking, FromALabelTheRecordLoopRunsOnToTheCallersLastRecord) {
    const Bytes stream = {0, 0, 0, 0, 0x00, 0x3C, 0x05, 0x00, 0xE6, 0x00, 'S', 'U', 'B', 'A', 0x00, 0xDA};
    const Bytes suba = {6, 0, 0, 0, 0x00, 0xD9};
    const uint16_t first = 6 + 8 * 4;  // the first entry's data
    const auto data_of = [&](int k) { return uint16_t(first + k * stream.size()); };
    const Far at_a{data_of(3), DATA};
    const struct {
        uint16_t index;   // the caller's frame's record, whose stream the walk is in
        bool linked[3];   // the calls of records 0 to 2 after the walk
    } cases[] = {{0, {true, true, true}}, {1, {false, true, true}}, {2, {false, false, true}}};
    for (P::Rid entry : {P::Rid::snd_link_streams_walk_tandy, P::Rid::snd_link_streams_note_tandy})
        for (const auto& c : cases) {
            const bool note = entry == P::Rid::snd_link_streams_note_tandy;
            SCOPED_TRACE(std::string(note ? "the note's label, record " : "the walk's label, record ") +
                         std::to_string(c.index));
            M m;
            m.poke_text(P::dgroup, P::ds::snd_track_table_name, "HEAD");
            put(m, DATA, 0, sound_archive({{"TRK0", stream}, {"TRK1", stream}, {"TRK2", stream}, {"SUBA", suba}}));
            label_entry = entry;
            label_index = c.index;
            label_si = uint16_t(data_of(c.index) + (note ? 5 : 4));
            label_di = uint16_t(data_of(c.index) + stream.size());
            ASSERT_TRUE(m.run(label_caller, RoutineKind::FAR, {Far{0, DATA}}).returned);
            label_index = 0;
            for (int k = 0; k < 3; k++) {
                const Far call = m.far_at(DATA, uint16_t(data_of(k) + 10));
                if (c.linked[k]) EXPECT_EQ(call, at_a) << "record " << k;
                else EXPECT_NE(call, at_a) << "record " << k;
            }
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(label_bp - 6)), 4) << "the index at the count";
        }
}

// Entered at either label, the walk holds the song and its entry count as
// the routine took them at its start: neither the frame's argument words
// nor the song's count word is read on the way, a call's relocation
// included (the call here names the stream's own entry).
TEST(TandySoundLinking, FromEachLabelTheWalkReadsNeitherTheSongsPointerNorItsCount) {
    const Bytes stream = {0, 0, 0, 0, 0x00, 0x3C, 0x05, 0x00, 0xE6, 0x00, 'T', 'R', 'K', '0', 0x00, 0xDA};
    const uint16_t first = 6 + 8;  // the entry's data
    for (P::Rid entry : {P::Rid::snd_link_streams_walk_tandy, P::Rid::snd_link_streams_note_tandy}) {
        const bool note = entry == P::Rid::snd_link_streams_note_tandy;
        SCOPED_TRACE(note ? "the note's label" : "the walk's label");
        M m;
        put(m, DATA, 0, sound_archive({{"TRK0", stream}}));
        label_entry = entry;
        label_si = uint16_t(first + (note ? 5 : 4));
        label_di = uint16_t(first + stream.size());
        ReadLog log;
        ASSERT_TRUE(m.run(label_caller, RoutineKind::FAR, {Far{0, DATA}}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(cpu_regs.SS, uint16_t(label_bp + 6)), {{0, 'o'}, {2, 's'}}), "");
        EXPECT_EQ(read_letters(log.all(), cpu_linear(DATA, 0), {{4, 'n'}}), "");
        EXPECT_EQ(m.far_at(DATA, uint16_t(first + 10)), (Far{first, DATA})) << "the call was linked";
    }
}

// Where the damaged-file stop's note placed the bytes it is about.
constexpr uint32_t NO_NOTE = 0xFFFFFFFF;
uint32_t noted = NO_NOTE;
void note_damaged(uint32_t at) { noted = at; }

// Entered at a label, the walk's end is the caller's DI: a stream that ends
// past the song's block (over a call lying outside it) is the stop for a
// damaged file, naming the block and telling the host where its bytes lie;
// one that ends at the block's end links its last call.
TEST(TandySoundLinking, FromALabelAStreamPastTheSongsBlockStops) {
    const Bytes stream = {0, 0, 0, 0, 0x00, 0x3C, 0x05, 0x00, 0xE6, 0x00, 'T', 'R', 'K', '0'};
    const Bytes song = sound_archive({{"TRK0", stream}});
    constexpr uint16_t PARAGRAPHS = 2;
    const uint16_t at = uint16_t(16 * PARAGRAPHS - song.size()), first = uint16_t(at + 6 + 8);
    for (uint16_t past : {0, 7}) {
        SCOPED_TRACE(past);
        M m;
        pack_arena::Arena<P> a{m};
        const uint16_t seg = a.alloc("SONG.SND", PARAGRAPHS);
        put(m, seg, at, song);
        put(m, uint16_t(seg + PARAGRAPHS), 0, {0x00, 0xE6, 0x00, 'T', 'R', 'K', '0'});
        label_entry = P::Rid::snd_link_streams_walk_tandy;
        label_si = uint16_t(first + 4);
        label_di = uint16_t(first + stream.size() + past);
        noted = NO_NOTE;
        cpu_damaged_hook = note_damaged;
        const CallResult r = m.run(label_caller, RoutineKind::FAR, {Far{at, seg}});
        cpu_damaged_hook = nullptr;
        EXPECT_EQ(a.strays(), "");
        const pack_room::Block b = pack_room::block_holding<P>(uint32_t(seg) << 4);
        if (past == 0) {
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(m.far_at(seg, uint16_t(first + 10)), (Far{first, seg}));
            EXPECT_EQ(noted, NO_NOTE);
        } else {
            EXPECT_TRUE(a.stop.hit);
            EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed);
            EXPECT_EQ(a.stop.arg, b.descriptor);
            EXPECT_TRUE(noted != NO_NOTE && noted >= b.start && noted < b.end) << "the song's bytes, noted";
        }
    }
}

// From 3756:1320 the bytes of MOV AX,4 read ADD [BX+SI-73h],DL and INC SI;
// the HLT at 1324 is the stop for code that was not translated.
TEST(TandySoundLinking, TheStrayEntryAddsDlThenStopsAtItsHalt) {
    M m;
    cpu_regs.BX = 0x0100, cpu_regs.SI = 0x0080, cpu_regs.DX = 0x0005;
    m.poke(P::dgroup, 0x0100 + 0x0080 - 0x73, {0xFE});
    testing::internal::CaptureStderr();
    CallResult r = m.call(P::Rid::snd_stray_entry_tandy);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rekode: an instruction the recompiler could not translate\n");
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(cpu_ip, 0x1324);
    EXPECT_EQ(m.byte(P::dgroup, 0x0100 + 0x0080 - 0x73), 0x03);
    EXPECT_EQ(cpu_regs.SI, 0x0081);
    EXPECT_EQ(cpu_regs.CF, 1) << "the addition's carry, which INC keeps";
}

// ---------------------------------------------------------------- TNS7

// The test's own places: the song above the memory manager's arena, the
// song's name and the effects' entry name.
constexpr uint16_t SONGS = 0x9400;
constexpr uint16_t SONG_NAME = 0x0200, EFFECT_NAME = 0x0300;

double key_hz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }
uint16_t chip_divisor(int key) { return uint16_t(std::lround(3579545.0 / 32 / key_hz(key))); }

// The driver file: only the data TNS7's code reads. The chip voices' table
// holds each key's divisor; the level is the smaller of volume and velocity.
Bytes tns7_file() {
    Bytes b(0x0600, 0);
    auto w = [&](uint16_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1u] = uint8_t(v >> 8); };
    for (int k = 0; k < 120; k++) {
        w(uint16_t(Tns7::cs::chip_divisors + 2 * k), std::min<uint16_t>(0x3FF, chip_divisor(k)));
        w(uint16_t(Tns7::cs::speaker_divisors + 2 * k), uint16_t(9000 - 60 * k));
    }
    for (int k = 0; k < 96; k++) w(uint16_t(Tns7::cs::dac_divisors + 2 * k), uint16_t(0x800 + k));
    for (int k = 0; k < 60; k++) w(uint16_t(Tns7::cs::sample_rates + 2 * k), uint16_t(4000 + 100 * k));
    for (int k = 0; k < 8; k++) w(uint16_t(Tns7::cs::noise_codes + 2 * k), uint16_t(k));
    for (int i = 0; i < 16; i++) b[Tns7::cs::velocity_levels + size_t(i)] = uint8_t(i);
    for (int i = 0; i < 256; i++) {
        b[Tns7::cs::volume_matrix + size_t(i)] = uint8_t(std::min(i >> 4, i & 15));
        b[Tns7::cs::level_table + size_t(i)] = uint8_t(i & 15);
    }
    const uint8_t tone[5] = {0x80, 0x80, 0xA0, 0xC0, 0xE0}, attenuation[5] = {0x90, 0x90, 0xB0, 0xD0, 0xF0};
    for (int v = 0; v < 5; v++) b[Tns7::cs::tone_commands + size_t(v)] = tone[v], b[Tns7::cs::attenuation_commands + size_t(v)] = attenuation[v];
    w(Tns7::cs::game_timer_divisor, 11932);
    return b;
}

struct TandySongOnTns7 : ::testing::Test {
    M m;
    DosFolder folder;
    void SetUp() override {
        cpu_cycles_per_ms = 22000;
        cpu_set_port_costs(cpu_cycles_per_ms, false);
        driver_table[Tns7::row].entry = drv_tns7_entry;
        dos_after_read_hook = cpu_driver_read_hook;  // the driver is found where its file was read
        m.use_machine_ports();
        m.use_machine_interrupts();
        cpu_outside_call_hook = cpu_outside_call;
        pit_reset();
        psg_reset();
        cpu_links.pit_port_write = pit_port_write;
        cpu_links.pit_port_read = pit_port_read;
        cpu_links.pit_next_irq0_time = pit_next_irq0_time;
        cpu_links.psg_port_write = psg_port_write;
        block_arena::set_up(m);
        m.budget = 400'000'000;
        folder.serve(m);

        m.fake(P::Rid::sys_add_exit_handler);
        m.fake(P::Rid::timer_add_callback);
        m.fake(P::Rid::sys_fatal_error).action = [] { cpu_exit_program(3); };

        put_sound_loader_texts(m, "TNS7.DRV");
        m.poke_text(P::dgroup, SONG_NAME, "TUNE");
        m.poke_text(P::dgroup, EFFECT_NAME, "BELL");
        for (int i = 0; i < 24; i++) m.set_ds_word(uint16_t(P::ds::effect_names + 2 * i), EFFECT_NAME);
        m.set_ds_word(P::ds::snd_files_required, 1);
        m.set_ds_word(P::ds::sound_setting, 1);  // with samples
        // Tone instruments (mask 1) go to the chip's tone voices 1-3.
        for (uint16_t i = 0; i < 16; i++) m.set_ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i), i >= 1 && i <= 3 ? 1 : 0);

        // Keys 60, 67 and 72, each held for 30 ticks and started 40 apart.
        Bytes header = {0, 0, 0, 0, 0, 0, 1, 'T', 'O', 'N', 'E', 1, 'T', 'R', 'K', '0', 0};
        Bytes track = {0, 0, 0, 0, 0x00, 0xDC, 0x00, 0x00, 0x3C, 0x1E, 0x28, 0x43, 0x1E, 0x28, 0x48, 0x1E, 0x28, 0xDA};
        put(m, SONGS, 0, sound_archive({{"TUNE", sound_archive({{"HEAD", header}, {"TRK0", track}})}}));
        Bytes tone(68, 0);
        auto w = [&](int off, uint16_t v) { tone[size_t(off)] = uint8_t(v), tone[size_t(off + 1)] = uint8_t(v >> 8); };
        w(12, 1), w(30, 100), w(32, 100), w(36, 100), w(38, 50);

        // The files the start-up reads, named by the driver's first two letters.
        folder.put("TNS7.DRV", tns7_file());
        Bytes effect_header = {0, 0, 0, 0, 0, 0, 1, 'T', 'O', 'N', 'E', 1, 'T', 'R', 'K', '0', 0};
        Bytes effect_track = {0, 0, 0, 0, 0x00, 0xDC, 0x00, 0x00, 0x3C, 0x02, 0x02, 0xDA};
        folder.put("TNEFX.SEQ", sound_archive({{"BELL", sound_archive({{"HEAD", effect_header}, {"TRK0", effect_track}})}}));
        folder.put("TNEFI.BNK", sound_archive({{"tone", tone}}));
        folder.put("TNSGI.BNK", sound_archive({{"tone", tone}}));
        folder.put("TNSAM.SMP", sound_archive({{"WOOD", Bytes(16, 0x11)}}));
    }
    void TearDown() override {
        dos_after_read_hook = nullptr;
        driver_table[Tns7::row].entry = nullptr;
        *driver_table[Tns7::row].segment = 0;
        cpu_outside_call_hook = nullptr;
    }
};

TEST_F(TandySongOnTns7, AfterTheStartUpThreeNotesSoundAtTheTablesPitches) {
    ASSERT_TRUE(m.call(P::Rid::game_init_sound, {P::ds::driver_name}).returned);
    // The driver lies at the start of a block of the arena, where its file was read.
    const Far driver = m.ds_far(P::ds::snd_driver_ptr);
    EXPECT_EQ(driver.off, 0);
    EXPECT_GE(driver.seg, block_arena::START);
    EXPECT_LT(driver.seg, block_arena::END);
    EXPECT_EQ(*driver_table[Tns7::row].segment, driver.seg);
    EXPECT_EQ(m.byte(driver.seg, Tns7::cs::tone_commands + 2), 0xA0) << "the file's bytes";
    EXPECT_GE(m.byte(P::dgroup, P::ds::snd_voice_count), 4) << "the voices TNS7's init reports";
    const Far bank = m.ds_far(P::ds::song_instruments);
    EXPECT_GE(bank.seg, block_arena::START);
    EXPECT_LT(bank.seg, block_arena::END);
    EXPECT_NE(m.ds_dword(P::ds::effect_table), 0u) << "the effects were found";
    cpu_out_byte(0x21, 0xFF);  // no timer interrupts: the ticks are called here
    std::vector<int16_t> skip(sound_test::RATE);
    psg_render(cpu_pit_from_cycles(), sound_test::RATE, skip.data(), int32_t(skip.size()));

    CallResult r = m.call(P::Rid::snd_prepare_song, {Far{0, SONGS}, bank, SONG_NAME});
    const Far header{r.regs.AX, r.regs.DX};
    ASSERT_EQ(header.seg, SONGS) << "the song was found";
    ASSERT_TRUE(m.call(P::Rid::snd_start_music, {header}).returned);
    constexpr int TICKS = 130;
    constexpr size_t PER_TICK = sound_test::RATE / 100;
    std::vector<int16_t> sound;
    uint64_t t = cpu_cycles;
    for (int k = 0; k < TICKS; k++) {
        ASSERT_TRUE(m.call(P::Rid::seq_timer_tick).returned);
        t += uint64_t(cpu_cycles_per_ms) * 10;
        if (cpu_cycles < t) cpu_cycles = t;
        std::vector<int16_t> buf(PER_TICK * 2);
        int32_t n = psg_render(cpu_pit_from_cycles(), sound_test::RATE, buf.data(), int32_t(buf.size()));
        sound.insert(sound.end(), buf.begin(), buf.begin() + n);
    }
    ASSERT_GE(sound.size(), PER_TICK * (TICKS - 2));
    EXPECT_EQ(m.call(P::Rid::snd_music_finished).regs.AX, 1) << "the song ended";

    // Each note from its fourth tick to its 28th: the chip's clock over 32
    // times the key's divisor.
    struct Note {
        int first_tick, key;
    } const notes[] = {{1, 60}, {41, 67}, {81, 72}};
    for (const Note& n : notes) {
        const double hz = 3579545.0 / 32 / chip_divisor(n.key);
        size_t from = PER_TICK * size_t(n.first_tick + 3), to = PER_TICK * size_t(n.first_tick + 27);
        EXPECT_GT(sound_test::rms(sound, from, to), 500) << n.key;
        EXPECT_NEAR(sound_test::measure_frequency(sound, from, to), hz, hz / 200) << n.key;
    }
    EXPECT_LT(sound_test::rms(sound, PER_TICK * 118, PER_TICK * 130), 50) << "silence after the release";
    std::string path = sound_test::write_wav("tns7_song_tandy.wav", sound);
    ASSERT_FALSE(path.empty());
    for (const Note& n : notes) {
        const double hz = 3579545.0 / 32 / chip_divisor(n.key);
        double sox = sound_test::sox_strongest_frequency(path, (n.first_tick + 3) / 100.0, 0.2);
        if (sox < 0) break;  // no sox here
        EXPECT_NEAR(sox, hz, sound_test::SOX_LINE_HZ) << n.key;
    }
}

}  // namespace
