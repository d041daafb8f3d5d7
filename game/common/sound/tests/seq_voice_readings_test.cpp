// A note on key FFh plays at the frequency its event gives: an FM or
// sample driver is handed the key as it is (its note-on keeps the frequency
// just set), a MIDI driver key 60 in its place.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/common/sound/snd_core.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/snd_driver_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SeqVoiceReadings, Vga, Ega, Cga, Tandy);

TYPED_TEST(SeqVoiceReadings, AFrequencyNoteSendsKey60OnlyToAMidiDriver) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    for (uint8_t midi : {uint8_t(0), uint8_t(1)}) {
        GameMachine<P> m;
        DriverLog drv;
        drv.install();
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(uint16_t(P::ds::snd_driver_ptr + 2), DriverLog::SEGMENT);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {midi});
        for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
        const uint16_t K = snd::channel<P>(1);
        m.set_ds_word(uint16_t(K + snd::CH_INSTR), INSTR);
        m.set_ds_word(uint16_t(K + snd::CH_INSTR + 2), DATA);
        m.poke(P::dgroup, uint16_t(K + snd::CH_OUTPUT), {9});
        m.fake(P::Rid::seq_alloc_voice).action = [] { cpu_regs.AX = 0; };
        m.poke(P::dgroup, P::ds::seq_event, {0x34, 0x12, 0, 0, 0xFF, 0x7F});
        m.set_ds_dword(uint16_t(P::ds::seq_event + snd::E_VALUE), 100);
        CallResult r = m.call(P::Rid::seq_note_on, {P::ds::seq_event, uint16_t(1)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0u);
        const uint16_t dv = midi ? 9 : 0;
        char freq[32], note[32];
        std::snprintf(freq, sizeof freq, "12(%X,%X,1234", dv, snd::voice<P>(0));
        std::snprintf(note, sizeof note, "3(%X,%X,%X,%X,7F,", dv, snd::voice<P>(0), K, midi ? 60 : 0xFFFF);
        int freqs = 0, notes = 0;
        for (const std::string& l : drv.lines) {
            freqs += l.rfind(freq, 0) == 0;
            notes += l.rfind(note, 0) == 0;
        }
        EXPECT_EQ(freqs, 1) << int(midi);
        EXPECT_EQ(notes, 1) << int(midi);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::seq_event + snd::E_CODE)), midi ? 60 : 0xFF);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::seq_last_key + 1)), midi ? 60 : 0xFF);
    }
}

// The voice pass keeps its state in its frame, under the saved DS: the
// voice index (the count once the walk is over), the last voice's record
// and the instrument of the last voice in use.
TYPED_TEST(SeqVoiceReadings, TheVoicePassKeepsIndexRecordAndInstrumentInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    GameMachine<P> m;
    DriverLog drv;
    drv.install();
    m.set_ds_word(P::ds::snd_driver_ptr, 0);
    m.set_ds_word(uint16_t(P::ds::snd_driver_ptr + 2), DriverLog::SEGMENT);
    for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
    m.poke(P::dgroup, P::ds::snd_voice_count, {3});
    for (uint16_t v = 0; v < 3; v++) {
        const uint16_t V = snd::voice<P>(v);
        m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {uint8_t(v == 1)});  // only voice 1 in use
        m.poke(P::dgroup, uint16_t(V + snd::V_OWNER), {3});
        m.poke(P::dgroup, uint16_t(V + snd::V_PHASE), {0});
        m.set_ds_word(uint16_t(V + snd::V_INSTR), uint16_t(INSTR + v));
        m.set_ds_word(uint16_t(V + snd::V_INSTR + 2), DATA);
    }
    CallResult r = m.call(P::Rid::seq_update_voices);
    ASSERT_TRUE(r.returned);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 6);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), P::dgroup) << "the caller's DS";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 4)), 3) << "the index";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 6)), snd::voice<P>(2)) << "the record";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 10)), uint16_t(INSTR + 1)) << "the instrument's offset";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 8)), DATA) << "the instrument's segment";
}

}  // namespace JABWELL_TEST_ID
