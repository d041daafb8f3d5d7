// The CGA program's own sound cases: the dispatcher's entries inside the
// note-on (the tail after its key table, run on a hand-built frame, and an
// address inside the table), the two entries only far pointers could reach
// answering with their own identities, and the sequencer clock's example
// of a tempo step of 320.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/cga/program.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/snd_driver_log.h"

namespace JABWELL_TEST_ID {

using P = Cga;
using M = GameMachine<P>;
using V = std::vector<std::string>;

constexpr uint16_t DATA = 0x5000, INSTR = 0x0200, EVENT = 0x0300;  // the test's own places
constexpr uint16_t CHANNEL = 3;

uint16_t channel(int c) { return uint16_t(P::ds::snd_channels + 76 * c); }
uint16_t voice(int i) { return uint16_t(P::ds::snd_voices + 46 * i); }

// A machine with the recording driver, channel 3 playing a plain instrument
// (mask 1, transpose 0) and a note event: key 40, velocity 90, 6 steps.
struct NoteMachine {
    M m;
    DriverLog drv;
    NoteMachine() {
        drv.install();
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(P::ds::snd_driver_ptr + 2, DriverLog::SEGMENT);
        m.poke(P::dgroup, P::ds::snd_voice_count, {4});
        for (uint16_t i = 0; i < 16; i++) m.set_ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i), 0xFFFF);
        m.poke_word(DATA, INSTR + 12, 1);
        m.set_ds_word(uint16_t(channel(CHANNEL) + 30), INSTR);
        m.set_ds_word(uint16_t(channel(CHANNEL) + 32), DATA);
        m.poke(P::dgroup, uint16_t(channel(CHANNEL) + 22), {15});  // voice limit
        m.poke(P::dgroup, EVENT, {0, 0, 0, 0, 40, 90, 6, 0, 0, 0, 8});
    }
};

// 390A:085E runs the note-on from its step 4 on the frame BP points to: the
// event record and channel are the frame's arguments, the voice is taken and
// set up, the driver hears the instrument and the note, and it returns
// through the note-on's epilogue on that frame, as the whole routine does.
TEST(CgaNoteOnEntries, TheTailRunsTheNoteOnFromItsStepFourOnTheCallersFrame) {
    NoteMachine whole;
    CallResult w = whole.m.call(P::Rid::seq_note_on, {EVENT, CHANNEL});
    ASSERT_TRUE(w.returned);

    NoteMachine tail;
    // The call pushes the two arguments and the return address from FF00h:
    // the frame's saved BP lies just below them.
    cpu_regs.BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;
    CallResult t = tail.m.call(P::Rid::seq_note_on_tail, {EVENT, CHANNEL});
    ASSERT_TRUE(t.returned);
    EXPECT_EQ(t.regs.AX, 0);
    EXPECT_EQ(t.regs.AX, w.regs.AX);
    EXPECT_EQ(tail.drv.take(), whole.drv.take());
    for (uint16_t off = 0; off < 46; off++)
        EXPECT_EQ(tail.m.byte(P::dgroup, uint16_t(voice(0) + off)), whole.m.byte(P::dgroup, uint16_t(voice(0) + off))) << off;
    EXPECT_EQ(tail.m.byte(P::dgroup, P::ds::seq_last_key + CHANNEL), 40);
    EXPECT_EQ(tail.m.traces.front(), 0x390A085Eu);
}

// 390A:084C lies inside the key table: the stop for untranslated code.
TEST(CgaNoteOnEntries, TheKeyTableAddressIsTheUntranslatedInstructionStop) {
    M m;
    testing::internal::CaptureStderr();
    CallResult r = m.call(P::Rid::seq_note_on_table_tail);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rekode: an instruction the recompiler could not translate\n");
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(cpu_ip, 0x084C);
}

// The instrument setter and the voice pitch setter, which only a far pointer
// could reach, answer the dispatcher at their own addresses with their own
// identities and do their work.
TEST(CgaNoteOnEntries, TheFarPointerEntriesAnswerWithTheirOwnIdentities) {
    struct Case {
        P::Rid rid;
        std::vector<uint16_t> args;  // as pushed, last first
        uint32_t id;
        V slots;
    };
    char v0[24];
    std::snprintf(v0, sizeof v0, "12(7,%X,1234)", voice(2));  // the voice's driver voice, then the record
    const Case cases[] = {{P::Rid::seq_apply_instrument, {DATA, INSTR, CHANNEL}, 0x390A06B8u, {}},
                          {P::Rid::seq_set_voice_pitch, {0x1234, 2}, 0x390A0A48u, {v0}}};
    for (const Case& c : cases) {
        NoteMachine n;
        n.m.poke(P::dgroup, uint16_t(voice(2) + 44), {7});
        for (uint16_t a : c.args) Routine::push(a);
        Routine::push(0x1111);
        Routine::push(0x2222);
        const Far at = Here<P>::far_to(c.rid);
        ASSERT_TRUE(kit_dispatch<P>(at.seg, at.off)) << std::hex << c.id;
        ASSERT_FALSE(n.m.traces.empty());
        EXPECT_EQ(n.m.traces.front(), c.id);
        if (c.rid == P::Rid::seq_apply_instrument) {
            EXPECT_EQ(n.m.ds_far(uint16_t(channel(CHANNEL) + 30)), (Far{INSTR, DATA}));
        } else {
            EXPECT_EQ(n.drv.take(), c.slots);
        }
    }
}

// The clock's example: a step of 320 (event DDh with operand 100) from an
// accumulator of 0 runs no music step in the first two passes, one in the
// third, none in the fourth and one in the fifth.
TEST(CgaSequencerClock, AStepOf320RunsTwoMusicStepsInFivePasses) {
    M m;
    Fake& steps = m.fake(P::Rid::seq_update_music_voices);
    m.poke(P::dgroup, P::ds::snd_music_channel_count, {1});
    // Channel 0: the tempo event, then a long wait.
    m.poke(DATA, 0, {0x00, 0xDD, 100, 0x7F, 0xDA});
    m.set_ds_word(channel(0), 0);
    m.set_ds_word(uint16_t(channel(0) + 2), DATA);
    ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {0}).returned);
    EXPECT_EQ(m.ds_word(P::ds::seq_tempo_step), 320);
    m.poke(P::dgroup, P::ds::snd_music_channel_count, {0});
    m.set_ds_word(P::ds::seq_tempo_accum, 0);
    std::vector<size_t> per_pass;
    for (int pass = 0; pass < 5; pass++) {
        const size_t before = steps.count();
        ASSERT_TRUE(m.call(P::Rid::seq_music_tick).returned);
        per_pass.push_back(steps.count() - before);
    }
    EXPECT_EQ(per_pass, (std::vector<size_t>{0, 0, 1, 0, 1}));
    EXPECT_EQ(m.ds_word(P::ds::seq_tempo_accum), 0);
}

}  // namespace JABWELL_TEST_ID
