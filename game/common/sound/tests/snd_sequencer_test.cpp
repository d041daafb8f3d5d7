// The sound interface end to end against a recording driver: a small song
// and bank built here, the driver started, the song prepared and started,
// five timer passes and the question whether it finished, with the exact
// slot calls for a driver with voices and for a MIDI driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/kit/testing/sound_archive.h"
#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/snd_driver_log.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t DRIVER_NAME = 0x0100, SONG_NAME = 0x0200;  // the test's own places

using Bytes = std::vector<uint8_t>;
using V = std::vector<std::string>;

void put(RoutineMachine& m, uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(seg, uint16_t(off + i), {b[i]});
}

// The test's own places, and the texts at DS:0100 and DS:0200.
constexpr uint16_t SONGS = 0x5000, BANK = 0x6000;

// Expected slot calls with the program's addresses in place of their marks:
// {V} the first voice record, {K} channel 0's record.
template <class P>
std::string places(std::string line) {
    char v[8], k[8];
    std::snprintf(v, sizeof v, "%X", P::ds::snd_voices);
    std::snprintf(k, sizeof k, "%X", P::ds::snd_channels);
    for (auto [mark, text] : {std::pair<std::string, std::string>{"{V}", v}, {"{K}", k}})
        for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark)) line.replace(at, mark.size(), text);
    return line;
}

template <class P>
struct SequencerFixture : ::testing::Test {
    GameMachine<P> m;
    DriverLog drv;
    Fake* loads = nullptr;

    void SetUp() override {
        drv.install();
        m.fake(P::Rid::sys_add_exit_handler);
        m.fake(P::Rid::timer_add_callback);
        loads = &m.fake(P::Rid::res_load_raw2);
        loads->action = [this] {
            bool driver = loads->count() == 1;
            cpu_regs.AX = 0;
            cpu_regs.DX = driver ? DriverLog::SEGMENT : 0;
        };
        m.poke_text(P::dgroup, DRIVER_NAME, "XY.DRV");
        m.poke_text(P::dgroup, P::ds::snd_driver_ext, "DRV");
        m.poke_text(P::dgroup, P::ds::snd_ext_separator, ".");
        m.poke_text(P::dgroup, P::ds::snd_midi_data_name, "MIDI.DAT");
        for (uint16_t i = 0; i < 16; i++) m.set_ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i), 0xFFFF);
        for (uint16_t name : {P::ds::snd_song_header_name, P::ds::snd_instr_table_name, P::ds::snd_track_table_name}) m.poke_text(P::dgroup, name, "HEAD");
        for (uint16_t d = 0; d < 7; d++) m.poke_text(P::dgroup, uint16_t(P::ds::snd_drum_names + 5 * d), "DRUM");
        m.poke_text(P::dgroup, SONG_NAME, "song");

        Bytes header = {0, 0, 0, 0, 0, 0, 1, 'P', 'I', 'A', 'N', 1, 'T', 'R', 'K', '0', 0};
        Bytes track = {0, 0, 0, 0, 0x00, 0xDC, 0x00, 0x00, 0x3C, 0x02, 0x02, 0xDA};
        put(m, SONGS, 0, sound_archive({{"SONG", sound_archive({{"HEAD", header}, {"TRK0", track}})}}));
        Bytes instrument(68, 0);
        auto w = [&](int off, uint16_t v) { instrument[off] = uint8_t(v), instrument[off + 1] = uint8_t(v >> 8); };
        w(12, 1), w(30, 100), w(32, 100), w(36, 100), w(38, 50);
        instrument[67] = 2;
        put(m, BANK, 0, sound_archive({{"pian", instrument}}));
    }

    V run_song() {
        EXPECT_TRUE(m.call(P::Rid::snd_load_driver, {DRIVER_NAME, 0, 0}).returned);
        EXPECT_EQ(m.ds_word(P::ds::snd_driver_ptr), 0);
        EXPECT_EQ(m.ds_word(P::ds::snd_driver_ptr + 2), DriverLog::SEGMENT);
        V log = drv.take();
        log.push_back("prepare");
        CallResult r = m.call(P::Rid::snd_prepare_song, {Far{0, SONGS}, Far{0, BANK}, SONG_NAME});
        Far header{r.regs.AX, r.regs.DX};
        EXPECT_EQ(header.seg, SONGS);
        m.call(P::Rid::snd_start_music, {header});
        for (const std::string& l : drv.take()) log.push_back(l);
        for (int t = 1; t <= 5; t++) {
            log.push_back("tick");
            m.call(P::Rid::seq_timer_tick);
            for (const std::string& l : drv.take()) log.push_back(l);
        }
        r = m.call(P::Rid::snd_music_finished);
        log.push_back("finished " + std::to_string(r.regs.AX));
        return log;
    }
};

JABWELL_PROGRAMS_F(Sequencer, SequencerFixture, Vga, Ega, Cga, Tandy);

TYPED_TEST(Sequencer, DriverWithVoicesPlaysTheSongThroughItsSlots) {
    using P = TypeParam;
    this->drv.init_answer = 5;
    // The instrument entry lies at 6000:001E (6 + 8 bytes of names and offsets past the count).
    V expected = {"0()",  "10(0)", "10(1)", "10(2)", "10(3)", "10(4)", "8()", "2()", "prepare",
                  "16({V})", "8()",
                  "tick", "16({V})", "11(0,{V},{K},E,6000)", "3(0,{V},{K},3C,7F,E,6000)",
                  "tick", "13(0,{V},{K},E,6000)", "16({V})",
                  "tick", "13(0,{V},{K},E,6000)", "16({V})", "4(0,{V})", "10(0)",
                  "tick", "16({V})",
                  "tick", "16({V})",
                  "finished 1"};
    for (std::string& l : expected) l = places<P>(l);
    EXPECT_EQ(this->run_song(), expected);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_driver_letters), 'X');
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_driver_letters + 1), 'Y');
}

// Without a driver name nothing is loaded and the letters that prefix every
// sound file's name are the speaker driver's.
// Without a name the null driver stays. The voice reset that follows calls
// its slot 10, which the CGA and Tandy null drivers have no case for: there
// the load ends in the stop for calls nothing answers, the letters, the
// voice count and the pointer already set. None of the game's callers
// loads without a name.
TYPED_TEST(Sequencer, NoDriverNameGivesTheSpeakerLetters) {
    using P = TypeParam;
    constexpr bool stops = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy>;
    this->m.poke_text(P::dgroup, P::ds::snd_driver_letters, "XYZ");
    cpu_outside_call_hook = cpu_outside_call;  // the machine's own way, not the driver log
    CallResult r = this->m.call(P::Rid::snd_load_driver, {uint16_t(0), uint16_t(0), uint16_t(0)});
    EXPECT_EQ(r.stopped, stops);
    if (!stops) {
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
    }
    EXPECT_EQ(this->m.ds_text(P::ds::snd_driver_letters), "sp");
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_voice_count), 5);
    EXPECT_EQ(this->loads->count(), 0u);
    EXPECT_EQ(this->m.ds_far(P::ds::snd_driver_ptr), P::cs::null_driver);
}

TYPED_TEST(Sequencer, MidiDriverPlaysTheSongOnItsMidiChannel) {
    using P = TypeParam;
    this->drv.init_answer = 0x80;
    V expected = {"0()"};
    for (int i = 0; i < 16; i++) expected.push_back("10(" + std::to_string(i < 10 ? i : 0) + ")");
    for (int i = 10; i < 16; i++) expected[size_t(1 + i)] = std::string("10(") + char('A' + i - 10) + ")";
    for (const char* l : {"8()", "2()", "prepare", "16({V})", "8()",
                          "tick", "16({V})", "6(2,0,7F)", "11(2,0,{K},E,6000)", "3(2,{V},{K},3C,7F,E,6000)",
                          "tick", "13(2,{V},{K},E,6000)", "16({V})",
                          "tick", "13(2,{V},{K},E,6000)", "16({V})", "4(2,{V})", "10(2)",
                          "tick", "16({V})",
                          "tick", "16({V})",
                          "finished 1"})
        expected.push_back(places<P>(l));
    EXPECT_EQ(this->run_song(), expected);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_midi_driver), 1);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_voice_count), 16);
}

}  // namespace
