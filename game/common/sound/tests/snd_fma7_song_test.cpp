// A song played by the sequencer through the FM driver FMA7 on the OPL2
// model after the game's sound start-up: the driver and the sound data are
// read from a folder through the DOS layer into the memory manager's
// blocks, the song is prepared with the songs' instruments the start-up
// loaded and started, and timer passes run the sequencer, whose slot calls
// reach FMA7's translated routines in the loaded image. The chip's
// output is kept in a WAV in the build folder and each note is measured
// against the driver's pitch table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/opl.h"
#include "devices/pit.h"
#include "devices/tests/sound_test_util.h"
#include "drivers/fma7/program.h"
#include "game/common/tests/block_arena.h"
#include "game/common/sound/tests/fma7_image.h"
#include "game/common/tests/programs.h"
#include "game/common/sound/tests/sound_loader_texts.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/sound_archive.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using Bytes = std::vector<uint8_t>;
using fma7_image::fnum;

// The test's own places: the song's name and the effects' entry name, and
// the song above the memory manager's arena.
constexpr uint16_t SONG_NAME = 0x0200, EFFECT_NAME = 0x0300;
constexpr uint16_t SONGS = 0x9400;

void put(RoutineMachine& m, uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(seg, uint16_t(off + i), {b[i]});
}

template <class P>
struct SongOnFma7Fixture : ::testing::Test {
    GameMachine<P> m;
    DosFolder folder;

    void SetUp() override {
        cpu_cycles_per_ms = 22000;
        cpu_set_port_costs(cpu_cycles_per_ms, false);
        driver_table[Fma7::row].entry = drv_fma7_entry;
        driver_table[Fma7::row].file_damaged = drv_fma7_file_damaged;
        dos_after_read_hook = cpu_driver_read_hook;  // the driver is found where its file was read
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
        block_arena::set_up(m);
        m.budget = 400'000'000;
        folder.serve(m);

        m.fake(P::Rid::sys_add_exit_handler);
        m.fake(P::Rid::timer_add_callback);
        m.fake(P::Rid::sys_fatal_error).action = [] { cpu_exit_program(3); };

        put_sound_loader_texts(m, "FMA7.DRV");
        m.poke_text(P::dgroup, SONG_NAME, "TUNE");
        m.poke_text(P::dgroup, EFFECT_NAME, "BELL");
        for (int i = 0; i < 24; i++) m.set_ds_word(uint16_t(P::ds::effect_names + 2 * i), EFFECT_NAME);
        m.set_ds_word(P::ds::snd_files_required, 1);
        m.set_ds_word(P::ds::sound_setting, 1);  // with samples
        // Voice 0 is FMA7's sample voice: FM instruments (mask 1) get voices 1-9.
        m.set_ds_word(P::ds::snd_voice_masks, 2);
        for (uint16_t i = 1; i < 16; i++) m.set_ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i), 1);

        // The song: the instrument, then keys 60, 67 and 72, each held for
        // 30 ticks and started 40 ticks apart, then the end.
        Bytes header = {0, 0, 0, 0, 0, 0, 1, 'P', 'I', 'A', 'N', 1, 'T', 'R', 'K', '0', 0};
        Bytes track = {0, 0, 0, 0, 0x00, 0xDC, 0x00, 0x00, 0x3C, 0x1E, 0x28, 0x43, 0x1E, 0x28, 0x48, 0x1E, 0x28, 0xDA};
        put(m, SONGS, 0, sound_archive({{"TUNE", sound_archive({{"HEAD", header}, {"TRK0", track}})}}));

        // The files the start-up reads, named by the driver's first two letters.
        folder.put("FMA7.DRV", fma7_image::driver_file());
        Bytes effect_track = {0, 0, 0, 0, 0x00, 0xDC, 0x00, 0x00, 0x3C, 0x02, 0x02, 0xDA};
        folder.put("FMEFX.SEQ", sound_archive({{"BELL", sound_archive({{"HEAD", header}, {"TRK0", effect_track}})}}));
        folder.put("FMEFI.BNK", sound_archive({{"pian", fma7_image::instrument()}}));
        folder.put("FMSGI.BNK", sound_archive({{"pian", fma7_image::instrument()}}));
        folder.put("FMSAM.SMP", sound_archive({{"WOOD", Bytes(16, 0x11)}}));
    }
    void TearDown() override {
        dos_after_read_hook = nullptr;
        driver_table[Fma7::row].entry = nullptr;
        driver_table[Fma7::row].file_damaged = nullptr;
        *driver_table[Fma7::row].segment = 0;
        cpu_outside_call_hook = nullptr;
    }
};

JABWELL_PROGRAMS_F(SongOnFma7, SongOnFma7Fixture, Vga, Ega, Cga, Tandy);

TYPED_TEST(SongOnFma7, ThreeNotesSoundAtTheDriversPitches) {
    using P = TypeParam;
    auto& m = this->m;
    ASSERT_TRUE(m.call(P::Rid::game_init_sound, {P::ds::driver_name}).returned);
    // The driver lies at the start of a block of the arena, where its file was read.
    const Far driver = m.ds_far(P::ds::snd_driver_ptr);
    EXPECT_EQ(driver.off, 0);
    EXPECT_GE(driver.seg, block_arena::START);
    EXPECT_LT(driver.seg, block_arena::END);
    EXPECT_EQ(*driver_table[Fma7::row].segment, driver.seg);
    EXPECT_GE(m.byte(P::dgroup, P::ds::snd_voice_count), 2) << "the voices FMA7's init reports";
    const Far bank = m.ds_far(P::ds::song_instruments);
    EXPECT_GE(bank.seg, block_arena::START);
    EXPECT_LT(bank.seg, block_arena::END);

    cpu_out_byte(0x21, 0xFF);  // no timer interrupts: the ticks are called here

    // What the chip made during the start-up is not kept.
    std::vector<int16_t> skip(sound_test::RATE);
    opl_render(cpu_pit_from_cycles(), sound_test::RATE, skip.data(), int32_t(skip.size()));

    CallResult r = m.call(P::Rid::snd_prepare_song, {Far{0, SONGS}, bank, SONG_NAME});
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

// A driver file of 16 KB or more, its content padded after its data: the
// whole-file loader reads it in chunks of 4000h bytes, each to offset 0 of
// the next 400h paragraphs (for exactly 16 KB, a last read of 0 bytes). The
// driver is the block its first byte went to, and its file is checked
// there: the start-up's first call, the driver's init, reaches it. Past
// 16 KB a damaged driver is still named from its first chunk, whatever the
// later ones hold: here its player says a sound plays, and the padding
// would pass.
template <class P>
void start_with_driver_of(SongOnFma7Fixture<P>& t, size_t size, bool damaged) {
    auto& m = t.m;
    Bytes file = fma7_image::driver_file();
    if (damaged) file[Fma7::cs::play_idle] = file[Fma7::cs::play_idle + 1u] = 0;
    file.resize(size, damaged ? 0x01 : 0);
    t.folder.put("FMA7.DRV", file);
    testing::internal::CaptureStderr();
    const CallResult r = m.call(P::Rid::game_init_sound, {P::ds::driver_name});
    const std::string err = testing::internal::GetCapturedStderr();
    if (damaged) {
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(err, "jabwell: the sound driver FMA7.DRV is damaged: it says a sound is playing before any was started\n");
        return;
    }
    ASSERT_TRUE(r.returned) << err;
    EXPECT_EQ(err, "");
    const Far driver = m.ds_far(P::ds::snd_driver_ptr);
    EXPECT_EQ(driver.off, 0);
    EXPECT_EQ(*driver_table[Fma7::row].segment, driver.seg);
    EXPECT_GE(m.byte(P::dgroup, P::ds::snd_voice_count), 2) << "the voices FMA7's init reports";
}

TYPED_TEST(SongOnFma7, ADriverOfExactly16KBIsTheBlockItsFileBeganIn) { start_with_driver_of(*this, 0x4000, false); }
TYPED_TEST(SongOnFma7, ADriverOf20000BytesIsTheBlockItsFileBeganIn) { start_with_driver_of(*this, 20000, false); }
TYPED_TEST(SongOnFma7, ADamagedDriverPast16KBIsNamed) { start_with_driver_of(*this, 20000, true); }

}  // namespace
