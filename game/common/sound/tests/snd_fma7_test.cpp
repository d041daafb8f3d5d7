// The game's sequencer playing a small effect through the FM driver FMA7 on
// the OPL2 model: the real start-up loads a driver image (data only, the
// code is ours) from a temporary folder, the game's effect call starts a
// three-note track, and timer passes run the sequencer, whose slot calls
// reach FMA7's translated routines. The chip's output is kept in a WAV in
// the build folder and each note is measured against the driver's table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "devices/opl.h"
#include "devices/pit.h"
#include "devices/tests/sound_test_util.h"
#include "drivers/fma7/program.h"
#include "game/common/tests/block_arena.h"
#include "game/common/sound/tests/fma7_image.h"
#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/sound/tests/sound_loader_texts.h"
#include "game/kit/testing/dos_folder.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t EFFECT_NAME = 0x0700;  // the test's own place

using Bytes = std::vector<uint8_t>;

// An empty arena and the decoder table in the code segment.
template <class P>
void arena(GameMachine<P>& m) {
    block_arena::set_up(m);
    m.budget = 400'000'000;
}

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

using fma7_image::fnum;

// The recognition the DOS read of a driver file does in the whole system.
template <class P>
void outside_call(uint16_t seg, uint16_t off) {
    if (*driver_table[Fma7::row].segment == 0) *driver_table[Fma7::row].segment = cpu_read_word(P::dgroup, P::ds::snd_driver_ptr + 2);
    cpu_outside_call(seg, off);
}

template <class P>
struct SequencerOnFma7Fixture : ::testing::Test {
    GameMachine<P> m;
    DosFolder folder;
    Fake* fatal = nullptr;

    void SetUp() override {
        cpu_cycles_per_ms = 22000;
        cpu_set_port_costs(cpu_cycles_per_ms, false);
        *driver_table[Fma7::row].segment = 0;
        driver_table[Fma7::row].entry = drv_fma7_entry;
        m.use_machine_ports();
        m.use_machine_interrupts();
        cpu_outside_call_hook = outside_call<P>;
        pit_reset();
        opl_reset();
        cpu_links.pit_port_write = pit_port_write;
        cpu_links.pit_port_read = pit_port_read;
        cpu_links.pit_next_irq0_time = pit_next_irq0_time;
        cpu_links.opl_port_write = opl_port_write;
        cpu_links.opl_port_read = opl_port_read;

        arena(m);
        folder.serve(m);
        m.fake(P::Rid::sys_add_exit_handler);
        m.fake(P::Rid::timer_add_callback);
        fatal = &m.fake(P::Rid::sys_fatal_error);
        fatal->action = [] { cpu_exit_program(3); };

        put_sound_loader_texts(m, "FMA7.DRV");
        // Voice 0 is FMA7's sample voice: FM instruments (mask 1) get voices 1-9.
        m.set_ds_word(P::ds::snd_voice_masks, 2);
        for (uint16_t i = 1; i < 16; i++) m.set_ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i), 1);
        m.poke_text(P::dgroup, EFFECT_NAME, "BELL");
        for (int i = 0; i < 24; i++) m.set_ds_word(uint16_t(P::ds::effect_names + 2 * i), EFFECT_NAME);
        m.set_ds_word(P::ds::snd_files_required, 1);

        folder.put("FMA7.DRV", fma7_image::driver_file());
        // The track: the instrument, then keys 60, 67 and 72, each held for
        // 30 ticks and started 40 ticks apart, then the end.
        Bytes header = {0, 0, 0, 0, 0, 0, 1, 'P', 'I', 'A', 'N', 1, 'T', 'R', 'K', '0', 0};
        Bytes track = {0, 0, 0, 0, 0x00, 0xDC, 0x00, 0x00, 0x3C, 0x1E, 0x28, 0x43, 0x1E, 0x28, 0x48, 0x1E, 0x28, 0xDA};
        folder.put("FMEFX.SEQ", archive({{"BELL", archive({{"HEAD", header}, {"TRK0", track}})}}));
        const Bytes instrument = fma7_image::instrument();
        folder.put("FMEFI.BNK", archive({{"pian", instrument}}));
        folder.put("FMSGI.BNK", archive({{"pian", instrument}}));
        folder.put("FMSAM.SMP", archive({{"WOOD", Bytes(16, 0x11)}}));

        m.set_ds_word(P::ds::sound_setting, 1);
        m.set_ds_word(P::ds::phase_still, 1);
        m.set_ds_word(P::ds::effects_on, 1);
    }
    void TearDown() override {
        driver_table[Fma7::row].entry = nullptr;
        *driver_table[Fma7::row].segment = 0;
    }
};

JABWELL_PROGRAMS_F(SequencerOnFma7, SequencerOnFma7Fixture, Vga);

TYPED_TEST(SequencerOnFma7, ThreeNotesSoundAtTheDriversPitches) {
    using P = TypeParam;
    ASSERT_TRUE(this->m.call(P::Rid::game_init_sound, {P::ds::driver_name}).returned);
    ASSERT_EQ(this->fatal->count(), 0u);
    EXPECT_NE(*driver_table[Fma7::row].segment, 0);
    EXPECT_GE(this->m.byte(P::dgroup, P::ds::snd_voice_count), 2) << "the voices FMA7's init reports";
    cpu_out_byte(0x21, 0xFF);  // no timer interrupts: the ticks are called here

    // What the chip made during the start-up is not kept.
    std::vector<int16_t> skip(sound_test::RATE);
    opl_render(cpu_pit_from_cycles(), sound_test::RATE, skip.data(), int32_t(skip.size()));

    ASSERT_TRUE(this->m.call(P::Rid::game_play_sound, {0, 1}).returned);
    // 130 ticks of 10 ms each, the chip rendered after each.
    constexpr int TICKS = 130;
    constexpr size_t PER_TICK = sound_test::RATE / 100;
    std::vector<int16_t> sound;
    uint64_t t = cpu_cycles;
    for (int k = 0; k < TICKS; k++) {
        ASSERT_TRUE(this->m.call(P::Rid::seq_timer_tick).returned);
        t += uint64_t(cpu_cycles_per_ms) * 10;
        if (cpu_cycles < t) cpu_cycles = t;
        std::vector<int16_t> buf(PER_TICK * 2);
        int32_t n = opl_render(cpu_pit_from_cycles(), sound_test::RATE, buf.data(), int32_t(buf.size()));
        sound.insert(sound.end(), buf.begin(), buf.begin() + n);
    }
    ASSERT_GE(sound.size(), PER_TICK * (TICKS - 2));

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
    // sox finds each note as the strongest line of its stretch of the WAV.
    std::string path = sound_test::write_wav("fma7_sequencer.wav", sound);
    ASSERT_FALSE(path.empty());
    for (const Note& n : notes) {
        double sox = sound_test::sox_strongest_frequency(path, (n.first_tick + 3) / 100.0, 0.2);
        if (sox < 0) break;  // no sox here
        EXPECT_NEAR(sox, n.hz, sound_test::SOX_LINE_HZ) << n.hz;
    }
}

}  // namespace
