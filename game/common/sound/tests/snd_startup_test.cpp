// The game's sound start-up on the real loaders: the driver image, the
// effect sequences, both instrument banks and the sample file are read from
// a temporary folder through the DOS file layer into the real memory
// manager's blocks; the samples are linked into the banks, and the game's
// effect call the game makes then reaches the loaded driver image, whose
// slot calls a hook records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/block_arena.h"
#include "game/kit/testing/sound_archive.h"
#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/sound/tests/sound_loader_texts.h"
#include "game/kit/testing/dos_folder.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t EFFECT_NAME = 0x0700;  // the test's own place

using Bytes = std::vector<uint8_t>;
using V = std::vector<std::string>;
using block_arena::TABLE, block_arena::START, block_arena::END, block_arena::SLOTS, block_arena::slot;

// An empty arena of 4000h paragraphs and the decoder table in the code segment.
template <class P>
void arena(GameMachine<P>& m) { block_arena::set_up(m); }


// The driver file: 32 slots of three bytes, each a far return and two
// no-operations, so a call that lands off a slot boundary shows.
Bytes driver_image() {
    Bytes b;
    for (int i = 0; i < 32; i++) b.insert(b.end(), {0xCB, 0x90, 0x90});
    return b;
}

template <class P>
struct Hook {
    static V& log() {
        static V l;
        return l;
    }
    static int arg_count(int slot) {
        switch (slot) {
        case 3: return 7;
        case 4: case 5: case 19: case 22: return 2;
        case 6: case 9: case 12: case 21: return 3;
        case 7: return 4;
        case 10: case 16: return 1;
        case 11: case 13: return 5;
        default: return 0;
        }
    }
    // The call must land on a far return of the loaded image, through the
    // driver pointer the game keeps.
    static void on_call(uint16_t seg, uint16_t off) {
        EXPECT_EQ(seg, cpu_read_word(P::dgroup, P::ds::snd_driver_ptr + 2));
        EXPECT_EQ(cpu_read_byte(seg, off), 0xCB) << "a slot of the loaded image";
        int s = (off - cpu_read_word(P::dgroup, P::ds::snd_driver_ptr)) / 3;
        std::string l = std::to_string(s) + "(";
        for (int i = 0; i < arg_count(s); i++) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%s%X", i ? "," : "", cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)));
            l += buf;
        }
        log().push_back(l + ")");
        if (s == 0) cpu_regs.AX = 5;
        cpu_regs.SP = uint16_t(cpu_regs.SP + 4);
    }
};

template <class P>
struct SoundStartUpFixture : ::testing::Test {
    GameMachine<P> m;
    DosFolder folder;
    Fake* fatal = nullptr;

    void SetUp() override {
        Hook<P>::log().clear();
        cpu_outside_call_hook = Hook<P>::on_call;
        arena(m);
        folder.serve(m);
        m.fake(P::Rid::sys_add_exit_handler);
        m.fake(P::Rid::timer_add_callback);
        fatal = &m.fake(P::Rid::sys_fatal_error);
        fatal->action = [] { cpu_exit_program(3); };

        // The loaders' texts.
        put_sound_loader_texts(m, "SPK7.DRV");
        for (uint16_t i = 0; i < 16; i++) m.set_ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i), 0xFFFF);
        m.poke_text(P::dgroup, EFFECT_NAME, "BELL");
        for (int i = 0; i < 24; i++) m.set_ds_word(uint16_t(P::ds::effect_names + 2 * i), EFFECT_NAME);
        m.set_ds_word(P::ds::snd_files_required, 1);  // the files are required

        // The files: one effect whose track plays a note for two ticks,
        // one instrument in each bank that names a sample.
        folder.put("SPK7.DRV", driver_image());
        Bytes header = {0, 0, 0, 0, 0, 0, 1, 'P', 'I', 'A', 'N', 1, 'T', 'R', 'K', '0', 0};
        Bytes track = {0, 0, 0, 0, 0x00, 0xDC, 0x00, 0x00, 0x3C, 0x02, 0x02, 0xDA};
        folder.put("SPEFX.SEQ", sound_archive({{"BELL", sound_archive({{"HEAD", header}, {"TRK0", track}})}}));
        Bytes instrument(68, 0);
        auto w = [&](int off, uint16_t v) { instrument[off] = uint8_t(v), instrument[off + 1] = uint8_t(v >> 8); };
        w(12, 1), w(30, 100), w(32, 100), w(36, 100), w(38, 50);
        instrument[5] = 3;  // a sampled instrument
        for (int k = 0; k < 4; k++) instrument[size_t(6 + k)] = uint8_t("RING"[k]);
        folder.put("SPEFI.BNK", sound_archive({{"pian", instrument}}));
        folder.put("SPSGI.BNK", sound_archive({{"pian", instrument}}));
        folder.put("SPSAM.SMP", sound_archive({{"WOOD", Bytes(16, 0x11)}, {"RING", Bytes(16, 0x22)}}));

        m.set_ds_word(P::ds::sound_setting, 1);  // with samples
    }

    uint32_t linear(Far f) { return uint32_t(f.seg) * 16 + f.off; }
};

JABWELL_PROGRAMS_F(SoundStartUp, SoundStartUpFixture, Vga, Ega, Cga, Tandy);

TYPED_TEST(SoundStartUp, LoadsTheFilesLinksTheSamplesAndPlaysThroughTheLoadedDriver) {
    using P = TypeParam;
    CallResult r = this->m.call(P::Rid::game_init_sound, {P::ds::driver_name});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(this->fatal->count(), 0u);

    // The driver image lies in a block of the arena, and the start-up spoke to it.
    Far drv = this->m.ds_far(P::ds::snd_driver_ptr);
    EXPECT_GE(drv.seg, START);
    EXPECT_LT(drv.seg, END);
    EXPECT_EQ(Hook<P>::log(), (V{"0()", "10(0)", "10(1)", "10(2)", "10(3)", "10(4)", "8()", "2()"}));
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_driver_letters), 'S');
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_driver_letters + 1), 'P');
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_voice_count), 5);

    // Every file in its own block, each holding what the folder holds.
    Far seq = this->m.ds_far(P::ds::effect_sequences), efi = this->m.ds_far(P::ds::bout_fight_sound_bank), sgi = this->m.ds_far(P::ds::song_instruments), sam = this->m.ds_far(P::ds::sample_buffer);
    for (Far f : {seq, efi, sgi, sam}) {
        EXPECT_GE(f.seg, START);
        EXPECT_LT(f.seg, END);
    }
    EXPECT_EQ(this->m.byte(seq.seg, uint16_t(seq.off + 6)), 'B');
    EXPECT_EQ(this->m.byte(sam.seg, uint16_t(sam.off + 10)), 'R');

    // Both banks' instruments now lead to the second sample and are marked linked.
    uint32_t ring = this->linear(sam) + 6 + 8 + 8 + 16;
    for (Far bank : {efi, sgi}) {
        uint32_t instr = this->linear(bank) + 6 + 4 + 4;
        Far link{uint16_t(cpu_memory[instr + 6] | cpu_memory[instr + 7] << 8),
                 uint16_t(cpu_memory[instr + 8] | cpu_memory[instr + 9] << 8)};
        EXPECT_EQ(this->linear(link), ring);
        EXPECT_EQ(cpu_memory[instr + 10], 0xFF);
    }

    // All 24 effects found the one sequence.
    Far bell = this->m.ds_far(P::ds::effect_table);
    EXPECT_EQ(bell.seg, seq.seg);
    for (int i = 1; i < 24; i++) EXPECT_EQ(this->m.ds_dword(uint16_t(P::ds::effect_table + 4 * i)), this->m.ds_dword(P::ds::effect_table)) << i;

    // Effect 0 started as the game starts it and five timer passes reach the driver's slots.
    Hook<P>::log().clear();
    CallResult played = this->m.call(P::Rid::snd_play_effect, {bell});
    ASSERT_TRUE(played.returned);
    V log = Hook<P>::log();
    Hook<P>::log().clear();
    for (int t = 0; t < 5; t++) {
        log.push_back("tick");
        this->m.call(P::Rid::seq_timer_tick);
        for (const std::string& l : Hook<P>::log()) log.push_back(l);
        Hook<P>::log().clear();
    }
    // The effect runs on channel 16 with the effect bank's
    // instrument, loaded at the block's start: a note for two ticks, then the
    // stream ends and the channel's voices are silenced.
    char instr[16];
    std::snprintf(instr, sizeof instr, "%X,%X", efi.off + 14, efi.seg);
    const std::string I = instr;
    char voices[8], channel[8];
    std::snprintf(voices, sizeof voices, "%X", P::ds::snd_voices);
    std::snprintf(channel, sizeof channel, "%X", P::ds::snd_channels + 16 * 76);
    const std::string V0 = voices, K = channel;
    EXPECT_EQ(log, (V{"tick", "16(" + V0 + ")", "11(0," + V0 + "," + K + "," + I + ")", "3(0," + V0 + "," + K + ",3C,7F," + I + ")",
                      "tick", "13(0," + V0 + "," + K + "," + I + ")", "16(" + V0 + ")",
                      "tick", "4(0," + V0 + ")", "13(0," + V0 + "," + K + "," + I + ")", "16(" + V0 + ")", "10(0)",
                      "tick", "16(" + V0 + ")",
                      "tick", "16(" + V0 + ")"}));
    EXPECT_EQ(played.regs.AX, 16) << "the handle: the first effect channel";
}

TYPED_TEST(SoundStartUp, AMissingDriverFileStopsTheStartUp) {
    using P = TypeParam;
    this->folder.remove("SPK7.DRV");
    CallResult r = this->m.call(P::Rid::game_init_sound, {P::ds::driver_name});
    EXPECT_TRUE(r.exited);
    ASSERT_EQ(this->fatal->count(), 1u);
    EXPECT_EQ(this->fatal->arg(0, 0), P::ds::snd_driver_error_msg);
    EXPECT_TRUE(Hook<P>::log().empty());
}

}  // namespace
