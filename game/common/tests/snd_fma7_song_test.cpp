// A song played by the sequencer through the FM driver FMA7 on the OPL2
// model, the driver started by the sound interface's own load: the file's
// read hands the driver image back from memory, the song and its bank are
// built here, the song is prepared and started, and timer passes run the
// sequencer, whose slot calls reach FMA7's translated routines. The chip's
// output is kept in a WAV in the build folder and each note is measured
// against the driver's pitch table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/opl.h"
#include "devices/pit.h"
#include "devices/tests/sound_test_util.h"
#include "drivers/fma7/program.h"
#include "game/common/tests/fma7_image.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/sound_archive.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using Bytes = std::vector<uint8_t>;
using fma7_image::fnum;

// The test's own places: the driver's name and the song's, the loaded
// driver, the songs and the bank.
constexpr uint16_t DRIVER_NAME = 0x0100, SONG_NAME = 0x0200;
constexpr uint16_t DRIVER = 0x7000, SONGS = 0x5000, BANK = 0x6000;

void put(RoutineMachine& m, uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(seg, uint16_t(off + i), {b[i]});
}

template <class P>
struct SongOnFma7Fixture : ::testing::Test {
    GameMachine<P> m;
    Fake* loads = nullptr;

    void SetUp() override {
        cpu_cycles_per_ms = 22000;
        cpu_set_port_costs(cpu_cycles_per_ms, false);
        *driver_table[Fma7::row].segment = DRIVER;
        driver_table[Fma7::row].entry = drv_fma7_entry;
        m.use_machine_ports();
        m.use_machine_interrupts();
        cpu_outside_call_hook = cpu_outside_call;
        pit_reset();
        opl_reset();
        cpu_links.pit_port_write = pit_port_write;
        cpu_links.pit_port_read = pit_port_read;
        cpu_links.pit_next_irq0_time = pit_next_irq0_time;
        cpu_links.opl_port_write = opl_port_write;
        cpu_links.opl_port_read = opl_port_read;
        m.budget = 400'000'000;

        m.fake(P::Rid::sys_add_exit_handler);
        m.fake(P::Rid::timer_add_callback);
        loads = &m.fake(P::Rid::res_load_raw2);  // the driver file's read
        loads->action = [] { cpu_regs.AX = 0, cpu_regs.DX = DRIVER; };
        put(m, DRIVER, 0, fma7_image::driver_file());

        m.poke_text(P::dgroup, DRIVER_NAME, "FMA7.DRV");
        m.poke_text(P::dgroup, P::ds::snd_driver_ext, "DRV");
        m.poke_text(P::dgroup, P::ds::snd_ext_separator, ".");
        for (uint16_t name : {P::ds::snd_song_header_name, P::ds::snd_instr_table_name, P::ds::snd_track_table_name})
            m.poke_text(P::dgroup, name, "HEAD");
        for (uint16_t d = 0; d < 7; d++) m.poke_text(P::dgroup, uint16_t(P::ds::snd_drum_names + 5 * d), "DRUM");
        m.poke_text(P::dgroup, SONG_NAME, "TUNE");
        // Voice 0 is FMA7's sample voice: FM instruments (mask 1) get voices 1-9.
        m.set_ds_word(P::ds::snd_voice_masks, 2);
        for (uint16_t i = 1; i < 16; i++) m.set_ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i), 1);

        // The song: the instrument, then keys 60, 67 and 72, each held for
        // 30 ticks and started 40 ticks apart, then the end.
        Bytes header = {0, 0, 0, 0, 0, 0, 1, 'P', 'I', 'A', 'N', 1, 'T', 'R', 'K', '0', 0};
        Bytes track = {0, 0, 0, 0, 0x00, 0xDC, 0x00, 0x00, 0x3C, 0x1E, 0x28, 0x43, 0x1E, 0x28, 0x48, 0x1E, 0x28, 0xDA};
        put(m, SONGS, 0, sound_archive({{"TUNE", sound_archive({{"HEAD", header}, {"TRK0", track}})}}));
        put(m, BANK, 0, sound_archive({{"pian", fma7_image::instrument()}}));
    }
    void TearDown() override {
        driver_table[Fma7::row].entry = nullptr;
        *driver_table[Fma7::row].segment = 0;
        cpu_outside_call_hook = nullptr;
    }
};

JABWELL_PROGRAMS_F(SongOnFma7, SongOnFma7Fixture, Vga, Ega, Cga, Tandy);

TYPED_TEST(SongOnFma7, ThreeNotesSoundAtTheDriversPitches) {
    using P = TypeParam;
    auto& m = this->m;
    ASSERT_TRUE(m.call(P::Rid::snd_load_driver, {DRIVER_NAME, 0, 0}).returned);
    EXPECT_EQ(m.ds_far(P::ds::snd_driver_ptr), (Far{0, DRIVER}));
    EXPECT_GE(m.byte(P::dgroup, P::ds::snd_voice_count), 2) << "the voices FMA7's init reports";

    cpu_out_byte(0x21, 0xFF);  // no timer interrupts: the ticks are called here

    // What the chip made during the start-up is not kept.
    std::vector<int16_t> skip(sound_test::RATE);
    opl_render(cpu_pit_from_cycles(), sound_test::RATE, skip.data(), int32_t(skip.size()));

    CallResult r = m.call(P::Rid::snd_prepare_song, {Far{0, SONGS}, Far{0, BANK}, SONG_NAME});
    const Far header{r.regs.AX, r.regs.DX};
    ASSERT_EQ(header.seg, SONGS) << "the song was found";
    ASSERT_TRUE(m.call(P::Rid::snd_start_music, {header}).returned);
    // 130 ticks of 10 ms each, the chip rendered after each.
    constexpr int TICKS = 130;
    constexpr size_t PER_TICK = sound_test::RATE / 100;
    std::vector<int16_t> sound;
    uint64_t t = cpu_cycles;
    for (int k = 0; k < TICKS; k++) {
        ASSERT_TRUE(m.call(P::Rid::seq_timer_tick).returned);
        t += uint64_t(cpu_cycles_per_ms) * 10;
        if (cpu_cycles < t) cpu_cycles = t;
        std::vector<int16_t> buf(PER_TICK * 2);
        int32_t n = opl_render(cpu_pit_from_cycles(), sound_test::RATE, buf.data(), int32_t(buf.size()));
        sound.insert(sound.end(), buf.begin(), buf.begin() + n);
    }
    ASSERT_GE(sound.size(), PER_TICK * (TICKS - 2));
    EXPECT_EQ(m.call(P::Rid::snd_music_finished).regs.AX, 1) << "the song ended";

    // Each note measured from its fourth tick to its 28th: F x 49716 / 2^(20 - block).
    struct Note {
        int first_tick;
        double hz;
    };
    const Note notes[] = {{1, fnum(0) * 49716.0 / 32768},
                          {41, fnum(7) * 49716.0 / 32768},
                          {81, fnum(0) * 49716.0 / 16384}};
    for (const Note& n : notes) {
        size_t from = PER_TICK * size_t(n.first_tick + 3), to = PER_TICK * size_t(n.first_tick + 27);
        EXPECT_GT(sound_test::rms(sound, from, to), 500) << n.hz;
        EXPECT_NEAR(sound_test::measure_frequency(sound, from, to), n.hz, n.hz / 200) << n.hz;
    }
    // Silence after the last note's thirty ticks and its release.
    EXPECT_LT(sound_test::rms(sound, PER_TICK * 118, PER_TICK * 130), 50);
    const std::string wav = std::string("fma7_song_") + P::name + ".wav";
    std::string path = sound_test::write_wav(wav.c_str(), sound);
    ASSERT_FALSE(path.empty());
    for (const Note& n : notes) {
        double sox = sound_test::sox_strongest_frequency(path, (n.first_tick + 3) / 100.0, 0.2);
        if (sox < 0) break;  // no sox here
        EXPECT_NEAR(sox, n.hz, sound_test::SOX_LINE_HZ) << n.hz;
    }
}

}  // namespace
