// The sound interface end to end against a recording driver: a small song
// and bank built here, the driver started, the song prepared and started,
// five timer passes and the question whether it finished, with the exact
// slot calls for a driver with voices and for a MIDI driver.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/kit/testing/sound_archive.h"
#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/kit/testing/snd_driver_log.h"

namespace JABWELL_TEST_ID {

using Bytes = std::vector<uint8_t>;
using V = std::vector<std::string>;


void put(RoutineMachine& m, uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(seg, uint16_t(off + i), {b[i]});
}

constexpr uint16_t SONGS = 0x5000, BANK = 0x6000;

// Holds a whole song and bank in memory, with the exit handler, timer and file loader faked, so a
// run depends on no files and the test itself decides when a tick happens.
struct Sequencer : ::testing::Test {
    GameMachine<Vga> m;
    DriverLog drv;
    Fake* loads = nullptr;

    void SetUp() override {
        drv.install();
        m.fake(Vga::Rid::sys_add_exit_handler);
        m.fake(Vga::Rid::timer_add_callback);
        loads = &m.fake(Vga::Rid::res_load_raw2);
        loads->action = [this] {
            // The count already includes the current call, so the first load gets the driver's
            // segment and later ones get a null pointer, as if the file were absent.
            bool driver = loads->count() == 1;
            cpu_regs.AX = 0;
            cpu_regs.DX = driver ? DriverLog::SEGMENT : 0;
        };
        m.poke_text(Vga::dgroup, 0x0100, "XY.DRV");
        m.poke_text(Vga::dgroup, 0x81EF, "DRV");
        m.poke_text(Vga::dgroup, 0x82C6, ".");
        m.poke_text(Vga::dgroup, 0x8208, "MIDI.DAT");
        for (uint16_t i = 0; i < 16; i++) m.set_ds_word(uint16_t(0x81BE + 2 * i), 0xFFFF);
        // The look-up names in the data segment must agree with the entry names in the song built
        // below, or its header would not be found.
        for (uint16_t name : {0x81B4, 0x8297, 0x82BF}) m.poke_text(Vga::dgroup, name, "HEAD");
        for (uint16_t d = 0; d < 7; d++) m.poke_text(Vga::dgroup, uint16_t(0x829C + 5 * d), "DRUM");
        // Lower case here against "SONG" in the archive, and "pian" in the bank against "PIAN" in
        // the header: the look-ups must ignore case for the song to play.
        m.poke_text(Vga::dgroup, 0x0200, "song");

        // Byte 6 counts the instrument names that follow; after them come the track count and the
        // track's name, whose four bytes relocation replaces with a far address.
        Bytes header = {0, 0, 0, 0, 0, 0, 1, 'P', 'I', 'A', 'N', 1, 'T', 'R', 'K', '0', 0};
        // After four leading bytes, DCh selects instrument 0, note 3Ch starts with duration 2, and
        // DAh comes 2 steps later. The note therefore starts in tick 1 and is released in tick 3.
        Bytes track = {0, 0, 0, 0, 0x00, 0xDC, 0x00, 0x00, 0x3C, 0x02, 0x02, 0xDA};
        put(m, SONGS, 0, sound_archive({{"SONG", sound_archive({{"HEAD", header}, {"TRK0", track}})}}));
        Bytes instrument(68, 0);
        auto w = [&](int off, uint16_t v) { instrument[off] = uint8_t(v), instrument[off + 1] = uint8_t(v >> 8); };
        w(12, 1), w(30, 100), w(32, 100), w(36, 100), w(38, 50);
        instrument[67] = 2;
        // With one entry the data starts at 6 + 8 x 1 = 0Eh, which is the E before segment 6000 in
        // the expected slot calls.
        put(m, BANK, 0, sound_archive({{"pian", instrument}}));
    }

    // The order matters: the driver must be loaded before the song is prepared, and the header
    // that preparing returns is what starts the music. The log is emptied after each stage, so the
    // markers separate the calls.
    V run_song() {
        EXPECT_TRUE(m.call(Vga::Rid::snd_load_driver, {0x0100, 0, 0}).returned);
        EXPECT_EQ(m.ds_word(0x81BA), 0);
        EXPECT_EQ(m.ds_word(0x81BC), DriverLog::SEGMENT);
        V log = drv.take();
        log.push_back("prepare");
        CallResult r = m.call(Vga::Rid::snd_prepare_song, {Far{0, SONGS}, Far{0, BANK}, 0x0200});
        Far header{r.regs.AX, r.regs.DX};
        EXPECT_EQ(header.seg, SONGS);
        m.call(Vga::Rid::snd_start_music, {header});
        for (const std::string& l : drv.take()) log.push_back(l);
        // The timer callback is faked, so the tick routine is called directly.
        for (int t = 1; t <= 5; t++) {
            log.push_back("tick");
            m.call(Vga::Rid::seq_timer_tick);
            for (const std::string& l : drv.take()) log.push_back(l);
        }
        r = m.call(Vga::Rid::snd_music_finished);
        log.push_back("finished " + std::to_string(r.regs.AX));
        return log;
    }
};

TEST_F(Sequencer, DriverWithVoicesPlaysTheSongThroughItsSlots) {
    // The driver's answer to slot 0 is taken as its number of voices, hence five calls of slot 10.
    drv.init_answer = 5;
    // The instrument entry lies at 6000:001E (6 + 8 bytes of names and offsets past the count).
    V expected = {"0()",  "10(0)", "10(1)", "10(2)", "10(3)", "10(4)", "8()", "2()", "prepare",
                  "16(C900)", "8()",
                  "tick", "16(C900)", "11(0,C900,976A,E,6000)", "3(0,C900,976A,3C,7F,E,6000)",
                  "tick", "13(0,C900,976A,E,6000)", "16(C900)",
                  "tick", "13(0,C900,976A,E,6000)", "16(C900)", "4(0,C900)", "10(0)",
                  "tick", "16(C900)",
                  "tick", "16(C900)",
                  "finished 1"};
    EXPECT_EQ(run_song(), expected);
    // The first two letters of the driver's file name are kept as the prefix for data file names.
    EXPECT_EQ(m.byte(Vga::dgroup, 0x93C4), 'X');
    EXPECT_EQ(m.byte(Vga::dgroup, 0x93C5), 'Y');
}

TEST_F(Sequencer, MidiDriverPlaysTheSongOnItsMidiChannel) {
    // Here 80h marks a MIDI driver: sixteen channels are reset through slot 10, and later calls
    // name channel 2, the value at +67 of the instrument, instead of voice 0.
    drv.init_answer = 0x80;
    V expected = {"0()"};
    for (int i = 0; i < 16; i++) expected.push_back("10(" + std::to_string(i < 10 ? i : 0) + ")");
    // The log prints hexadecimal, so entries 10 to 15 are rewritten as A to F; the 1 skips "0()"
    // at the front.
    for (int i = 10; i < 16; i++) expected[size_t(1 + i)] = std::string("10(") + char('A' + i - 10) + ")";
    for (const char* l : {"8()", "2()", "prepare", "16(C900)", "8()",
                          "tick", "16(C900)", "6(2,0,7F)", "11(2,0,976A,E,6000)", "3(2,C900,976A,3C,7F,E,6000)",
                          "tick", "13(2,C900,976A,E,6000)", "16(C900)",
                          "tick", "13(2,C900,976A,E,6000)", "16(C900)", "4(2,C900)", "10(2)",
                          "tick", "16(C900)",
                          "tick", "16(C900)",
                          "finished 1"})
        expected.push_back(l);
    EXPECT_EQ(run_song(), expected);
    EXPECT_EQ(m.byte(Vga::dgroup, 0x81E4), 1);
    EXPECT_EQ(m.byte(Vga::dgroup, 0xC80E), 16);
}

}  // namespace
