// The sequencer's routines load the data segment themselves and give the
// caller's DS back: entered with any DS (from an interrupt, through the
// far-call dispatcher), they still work on the program's own records.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/common/sound/snd_core.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SeqDataSegment, Vga, Ega, Cga, Tandy);

constexpr uint16_t OTHER_DS = 0x2000;  // a caller's DS that is not the program's

// Each routine with DS elsewhere: its write lands in the program's data
// segment, DS comes back as it was, and the caller's DS lies on the stack
// below BP after the registers the routine keeps (`below`: the words
// between BP and DS). The entry's first run charges the PUSH DS with the
// two instructions that load the program's segment.
TYPED_TEST(SeqDataSegment, EachRoutineWorksOnTheProgramsDataAndGivesDsBack) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::initializer_list<FixtureArg> args;
        int words;         // argument words
        int below;         // saved words between BP and DS
        uint16_t at;       // a byte of the program's data the routine writes
        uint8_t expected;  // and its value afterwards
    };
    const Case cases[] = {
        {P::Rid::seq_set_channel_volume, {3, 77}, 2, 2, uint16_t(snd::channel<P>(3) + snd::CH_VOLUME), 77},
        {P::Rid::seq_set_output_channel, {4, 9}, 2, 0, uint16_t(snd::channel<P>(4) + snd::CH_OUTPUT), 9},
        {P::Rid::seq_channel_notes_off, {2, 2}, 2, 2, uint16_t(snd::channel<P>(2) + snd::CH_HELD), 0},
        {P::Rid::seq_voice_note_off, {snd::voice<P>(1)}, 1, 0, uint16_t(snd::voice<P>(1) + snd::V_AGE), 1},
    };
    for (const Case& c : cases) {
        const char* name = P::addr[size_t(c.id)].name;
        GameMachine<P> m;
        m.poke(P::dgroup, uint16_t(snd::channel<P>(2) + snd::CH_HELD), {5});
        m.poke_word(P::dgroup, uint16_t(snd::voice<P>(1) + snd::V_LEFT), 3);  // the note goes on
        cpu_regs.DS = OTHER_DS;
        EntryCharge charge;
        CallResult r = m.call(c.id, c.args);
        ASSERT_TRUE(r.returned) << name;
        EXPECT_EQ(charge.cycles(), 3u) << name << ": PUSH DS; MOV AX,DGROUP; MOV DS,AX";
        EXPECT_EQ(r.regs.DS, OTHER_DS) << name;
        EXPECT_EQ(m.byte(P::dgroup, c.at), c.expected) << name;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * c.words - 6);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2 - 2 * c.below)), OTHER_DS) << name;
    }
}

// The two tick passes called with DS elsewhere step the program's channels.
TYPED_TEST(SeqDataSegment, TheTickPassesLoadDsForTheirChannels) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& run = m.fake(P::Rid::seq_run_channel);
    m.fake(P::Rid::seq_update_music_voices);
    m.poke_word(P::dgroup, P::ds::seq_tempo_step, 128);
    m.poke(P::dgroup, P::ds::snd_music_channel_count, {2});
    cpu_regs.DS = OTHER_DS;
    CallResult r = m.call(P::Rid::seq_music_tick);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.DS, OTHER_DS);
    EXPECT_EQ(run.count(), 2u) << "the program's channel count, one tempo step";
    cpu_regs.DS = OTHER_DS;
    r = m.call(P::Rid::seq_effects_tick);
    EXPECT_EQ(r.regs.DS, OTHER_DS);
    ASSERT_EQ(run.count(), 10u);
    EXPECT_EQ(run.calls.back().regs.DS, P::dgroup) << "the channels run with the program's DS";
}

}  // namespace
