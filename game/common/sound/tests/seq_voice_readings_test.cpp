// A note on key FFh plays at the frequency its event gives, and its key
// becomes 60 with one kind of driver: in the MCGA/VGA and Tandy programs
// with any driver but the MIDI driver, in the EGA and CGA programs with the
// MIDI driver alone; with the other kind the key stays FFh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/common/sound/snd_core.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/common/sound/tests/in_place_steps.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/snd_driver_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SeqVoiceReadings, Vga, Ega, Cga, Tandy);

TYPED_TEST(SeqVoiceReadings, AFrequencyNoteGetsKey60WithOneKindOfDriver) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    constexpr bool key_60_with_midi = std::is_same_v<P, Ega> || std::is_same_v<P, Cga>;
    for (uint8_t midi : {uint8_t(0), uint8_t(1)}) {
        const bool key_60 = (midi != 0) == key_60_with_midi;
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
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
        std::snprintf(note, sizeof note, "3(%X,%X,%X,%X,7F,", dv, snd::voice<P>(0), K, key_60 ? 60 : 0xFFFF);
        int freqs = 0, notes = 0;
        for (const std::string& l : drv.lines) {
            freqs += l.rfind(freq, 0) == 0;
            notes += l.rfind(note, 0) == 0;
        }
        EXPECT_EQ(freqs, 1) << int(midi);
        EXPECT_EQ(notes, 1) << int(midi);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::seq_event + snd::E_CODE)), key_60 ? 60 : 0xFF);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::seq_last_key + 1)), key_60 ? 60 : 0xFF);
    }
}

// The driver's calls logged and three voices of slot 3 at phase 0, voice
// `in_use` the one in use (-1: none), voice v's instrument at instr + step
// x v in a block of zeros at data.
template <class P>
void three_voices(GameMachine<P>& m, DriverLog& drv, uint16_t data, uint16_t instr, int in_use, uint16_t step) {
    drv.install_for<P>(m);
    for (uint16_t i = 0; i < 68; i++) m.poke(data, uint16_t(instr + i), {0});
    m.poke(P::dgroup, P::ds::snd_voice_count, {3});
    for (uint16_t v = 0; v < 3; v++) {
        const uint16_t V = snd::voice<P>(v);
        m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {uint8_t(int(v) == in_use)});
        m.poke(P::dgroup, uint16_t(V + snd::V_OWNER), {3});
        m.poke(P::dgroup, uint16_t(V + snd::V_PHASE), {0});
        m.set_ds_word(uint16_t(V + snd::V_INSTR), uint16_t(instr + step * v));
        m.set_ds_word(uint16_t(V + snd::V_INSTR + 2), data);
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
    three_voices(m, drv, DATA, INSTR, 1, 1);  // only voice 1 in use
    CallResult r = m.call(P::Rid::seq_update_voices);
    ASSERT_TRUE(r.returned);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 6);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), P::dgroup) << "the caller's DS";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 4)), 3) << "the index";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 6)), snd::voice<P>(2)) << "the record";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 10)), uint16_t(INSTR + 1)) << "the instrument's offset";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 8)), DATA) << "the instrument's segment";
}

// The voice pass takes its index from its frame where its steps use it:
// the record's MUL at each voice, then the INC in place, the count's load
// and the compare with the index there. So a slot that changes the index's
// word moves the pass: voice 1's update setting it to 2 ends the pass of
// three voices there, as the game's would.
TYPED_TEST(SeqVoiceReadings, TheVoicePassReadsItsIndexFromTheFrameAtEachUse) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 6);
    static uint16_t index_at;
    index_at = uint16_t(bp - 4);
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "the index moved by a slot" : "as left");
        GameMachine<P> m;
        DriverLog drv;
        three_voices(m, drv, DATA, INSTR, moved ? 0 : -1, 0);  // voice 0 in use
        if (moved)
            cpu_outside_call_hook = [](uint16_t seg, uint16_t off) {
                DriverLog::on_call(seg, off);
                if (off == 3 * snd::SLOT_VOICE_UPDATE) cpu_write_word(cpu_regs.SS, index_at, 1);
            };
        std::string reads;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::seq_update_voices).returned);
            const uint32_t count = RoutineMachine::lin(P::dgroup, P::ds::snd_voice_count);
            for (const ReadSeen& x : log.all()) {
                if (x.linear == RoutineMachine::lin(cpu_regs.SS, index_at)) reads += 'i';
                if (x.linear == count) reads += 'c';
            }
        }
        cpu_outside_call_hook = nullptr;
        // Moved: voice 0's pass, then the index 1 + 1 = 2, voice 2's.
        EXPECT_EQ(reads, moved ? "c" "iici" "iici" : "c" "iici" "iici" "iici");
        EXPECT_EQ(m.word(cpu_regs.SS, index_at), 3);
    }
}

// The voice pass changes the level and the phase step by step, as its
// envelope goes (the level before the phase in each step), and stores a
// modulation step before its bound turns the direction or clears the value:
// each write to the watched word is listed with the byte beside it as the
// write finds it.
std::vector<std::pair<uint16_t, uint8_t>> watched_writes;
uint32_t beside_at;
TYPED_TEST(SeqVoiceReadings, TheVoicePassWritesEachStepAsItGoes) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    const uint16_t V = snd::voice<P>(0);
    struct Case {
        const char* what;
        uint16_t level;                       // at the start
        uint8_t phase, mod_dir;                // at the start
        std::vector<std::pair<uint16_t, uint16_t>> instrument;  // (field, word)
        uint16_t watched, beside;              // the voice's fields
        std::vector<std::pair<uint16_t, uint8_t>> want;
    };
    using snd::I_ATTACK, snd::I_PEAK, snd::I_DECAY, snd::I_SUSTAIN, snd::I_RELEASE;
    const Case cases[] = {
        // Attack past the peak into decay in one pass: 0+100, the peak 50,
        // then 50-5; the phase turns 2 after the peak is stored.
        {"attack", 0, 1, 0, {{I_ATTACK, 100}, {I_PEAK, 50}, {I_SUSTAIN, 30}, {I_DECAY, 5}},
         snd::V_LEVEL, snd::V_PHASE, {{100, 1}, {50, 1}, {45, 2}}},
        // Decay to the sustain level: the phase is 3 before the level is.
        {"decay", 33, 2, 0, {{I_PEAK, 50}, {I_SUSTAIN, 30}, {I_DECAY, 5}},
         snd::V_LEVEL, snd::V_PHASE, {{28, 2}, {30, 3}}},
        // A release that ends: its step, then 0.
        {"release", 3, 4, 0, {{I_RELEASE, 5}}, snd::V_LEVEL, snd::V_PHASE, {{0xFFFE, 4}, {0, 4}}},
        // A held sustain writes neither.
        {"sustain", 30, 3, 0, {{I_PEAK, 50}, {I_SUSTAIN, 30}}, snd::V_LEVEL, snd::V_PHASE, {}},
        // Down to the bound with bit 0: the value is stored, then the turn.
        {"turn", 0, 0, 2, {{snd::I_MOD_ON, 1}, {snd::I_MOD_LIMIT, 10}, {snd::I_MOD_SHAPE, 1}},
         snd::V_MOD_VALUE, snd::V_MOD_DIR, {{0xFFF4, 2}}},
        // Up to the bound without bit 1: the value is stored, then cleared.
        {"restart", 0, 0, 1, {{snd::I_MOD_ON, 1}, {snd::I_MOD_LIMIT, 10}}, snd::V_MOD_VALUE, snd::V_MOD_DIR,
         {{12, 1}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
        for (const auto& [field, word] : c.instrument)
            if (field == snd::I_MOD_ON || field == snd::I_MOD_SHAPE) m.poke(DATA, uint16_t(INSTR + field), {uint8_t(word)});
            else m.poke_word(DATA, uint16_t(INSTR + field), word);
        m.poke(P::dgroup, P::ds::snd_voice_count, {1});
        m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {1});
        m.poke(P::dgroup, uint16_t(V + snd::V_OWNER), {3});
        m.set_ds_word(uint16_t(V + snd::V_LEVEL), c.level);
        m.poke(P::dgroup, uint16_t(V + snd::V_PHASE), {c.phase});
        m.set_ds_dword(uint16_t(V + snd::V_MOD_DELAY), 0x00050000);  // no delay, 5 ticks left
        m.set_ds_word(uint16_t(V + snd::V_MOD_VALUE), 0);
        m.set_ds_word(uint16_t(V + snd::V_MOD_STEP), 12);
        m.poke(P::dgroup, uint16_t(V + snd::V_MOD_DIR), {c.mod_dir, 0});
        m.set_ds_word(uint16_t(V + snd::V_INSTR), INSTR);
        m.set_ds_word(uint16_t(V + snd::V_INSTR + 2), DATA);
        watched_writes.clear();
        beside_at = uint32_t(P::dgroup) * 16 + uint16_t(V + c.beside);
        cpu_write_watch_hook = [](uint32_t, uint16_t v) { watched_writes.push_back({v, cpu_memory[beside_at]}); };
        cpu_set_write_watch(uint32_t(P::dgroup) * 16 + uint16_t(V + c.watched));
        CallResult r = m.call(P::Rid::seq_update_voices);
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(watched_writes, c.want);
    }
}

// One voice in use, owned by channel 3, its instrument at data:instr with
// all 68 bytes cleared.
template <class P>
void one_voice(GameMachine<P>& m, uint16_t data, uint16_t instr) {
    const uint16_t V = snd::voice<P>(0);
    for (uint16_t i = 0; i < 68; i++) m.poke(data, uint16_t(instr + i), {0});
    m.poke(P::dgroup, P::ds::snd_voice_count, {1});
    m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {1});
    m.poke(P::dgroup, uint16_t(V + snd::V_OWNER), {3});
    m.set_ds_word(uint16_t(V + snd::V_INSTR), instr);
    m.set_ds_word(uint16_t(V + snd::V_INSTR + 2), data);
}

// One voice pass under a read log: the reads it makes, in order.
template <class P>
std::vector<ReadSeen> pass_reads(GameMachine<P>& m) {
    ReadLog log;
    EXPECT_TRUE(m.call(P::Rid::seq_update_voices).returned);
    return log.all();
}

// The envelope keeps the level and the phase in the record: each phase's
// test compares the phase byte (p); each step takes the instrument's word,
// adds it to or takes it from the level in place (l) and loads the level
// again (l) for its compare; the attack's peak is loaded and stored before
// the sustain is compared with the peak again. A release that ends reads
// the owner (o) for the channel's count and, after the driver's voice stop,
// from the record again for the key's 0: a stop that writes 7 there has key
// 7 cleared. Instrument words: a attack, k peak, s sustain, d decay, e
// release.
namespace envelope_reads {
inline uint32_t owner_at;
inline void on_call(uint16_t seg, uint16_t off) {
    if (off / 3 == snd::SLOT_VOICE_STOP) cpu_memory[owner_at] = 7;
    DriverLog::on_call(seg, off);
}
}  // namespace envelope_reads

TYPED_TEST(SeqVoiceReadings, TheEnvelopeReadsItsLevelAndPhaseAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    const uint16_t V = snd::voice<P>(0);
    using snd::I_ATTACK, snd::I_PEAK, snd::I_DECAY, snd::I_SUSTAIN, snd::I_RELEASE;
    struct Case {
        const char* what;
        uint16_t level;
        uint8_t phase;
        std::vector<std::pair<uint16_t, uint16_t>> instrument;  // (field, word)
        const char* want;
    };
    const Case cases[] = {
        // 0+100 past the peak 50, then into decay in the same pass: 50-5.
        {"attack", 0, 1, {{I_ATTACK, 100}, {I_PEAK, 50}, {I_SUSTAIN, 30}, {I_DECAY, 5}},
         "o" "pallk" "ksk" "pdlls" "p" "p"},
        {"sustain", 30, 3, {{I_PEAK, 50}, {I_SUSTAIN, 30}}, "o" "ppp" "s" "p"},
        {"release to its end", 3, 4, {{I_RELEASE, 5}}, "o" "pppp" "ell" "o" "o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        envelope_reads::owner_at = RoutineMachine::lin(P::dgroup, uint16_t(V + snd::V_OWNER));
        cpu_outside_call_hook = envelope_reads::on_call;
        one_voice(m, DATA, INSTR);
        for (const auto& [field, word] : c.instrument) m.poke_word(DATA, uint16_t(INSTR + field), word);
        m.set_ds_word(uint16_t(V + snd::V_LEVEL), c.level);
        m.poke(P::dgroup, uint16_t(V + snd::V_PHASE), {c.phase});
        m.poke(P::dgroup, uint16_t(P::ds::seq_last_key + 3), {0x33});
        m.poke(P::dgroup, uint16_t(P::ds::seq_last_key + 7), {0x77});
        const std::vector<ReadSeen> seen = pass_reads(m);
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, RoutineMachine::lin(P::dgroup, V),
                                {{snd::V_OWNER, 'o'}, {snd::V_LEVEL, 'l'}, {snd::V_PHASE, 'p'}});
            got += read_letters({r}, RoutineMachine::lin(DATA, INSTR),
                                {{I_ATTACK, 'a'}, {I_PEAK, 'k'}, {I_SUSTAIN, 's'}, {I_DECAY, 'd'}, {I_RELEASE, 'e'}});
        }
        EXPECT_EQ(got, c.want);
        const bool ended = c.phase == 4;
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::seq_last_key + 7)), ended ? 0 : 0x77);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::seq_last_key + 3)), 0x33);
    }
}

// A modulation step reads as it goes: the count (c), the period's byte
// (r) for its reload, the direction (d) for its compare with 2, the step
// (t) taken from or added to the value in place (v), the value loaded again
// (v) for its sign and the limit's compare (m); the shape (h) only at the
// limit.
TYPED_TEST(SeqVoiceReadings, TheModulationStepReadsEachWordWhereItsStepUsesIt) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    const uint16_t V = snd::voice<P>(0);
    const struct {
        const char* what;
        uint8_t dir;
        uint16_t limit;
        const char* want;
        uint16_t value;  // after the step
    } cases[] = {
        {"down, short of the limit", 2, 20, "crdtvvm", 0xFFF4},
        {"down to the limit, turned", 2, 10, "crdtvvmh", 0xFFF4},
        {"up to the limit, cleared", 1, 10, "crdtvvmh", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        one_voice(m, DATA, INSTR);
        m.poke(DATA, uint16_t(INSTR + snd::I_MOD_ON), {1});
        m.poke(DATA, uint16_t(INSTR + snd::I_MOD_SHAPE), {1});
        m.poke_word(DATA, uint16_t(INSTR + snd::I_MOD_LIMIT), c.limit);
        m.poke(P::dgroup, uint16_t(V + snd::V_PHASE), {0});
        m.set_ds_dword(uint16_t(V + snd::V_MOD_DELAY), 0x00050000);  // no delay, 5 ticks left
        m.set_ds_word(uint16_t(V + snd::V_MOD_VALUE), 0);
        m.set_ds_word(uint16_t(V + snd::V_MOD_STEP), 12);
        m.poke(P::dgroup, uint16_t(V + snd::V_MOD_DIR), {c.dir, 0});
        const std::vector<ReadSeen> seen = pass_reads(m);
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, RoutineMachine::lin(P::dgroup, V),
                                {{snd::V_MOD_COUNT, 'c'}, {snd::V_MOD_DIR, 'd'}, {snd::V_MOD_STEP, 't'},
                                 {snd::V_MOD_VALUE, 'v'}});
            got += read_letters({r}, RoutineMachine::lin(DATA, INSTR),
                                {{snd::I_MOD_PERIOD, 'r'}, {snd::I_MOD_LIMIT, 'm'}, {snd::I_MOD_SHAPE, 'h'}});
        }
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(m.word(P::dgroup, uint16_t(V + snd::V_MOD_VALUE)), c.value);
    }
}

// The modulation's and the step table's counters are compared in memory
// (CMP with 0, the modulation's time with 7FFFh too) and stepped in place
// (DEC): each compare and each DEC reads its word. Modulation: delay (D),
// time (T), count (C); step table: delay (e), time (i), count (n).
TYPED_TEST(SeqVoiceReadings, TheVoicePassComparesAndStepsItsCountersInMemory) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    const uint16_t V = snd::voice<P>(0);
    const struct {
        const char* what;
        uint16_t delay, time;
        const char* want;
        uint16_t delay_after, time_after;
    } cases[] = {
        {"a delay", 2, 5, "DD" "ee", 1, 5},
        {"running", 0, 5, "DTTTCC" "eiinn", 0, 4},
        {"endless", 0, 0x7FFF, "DTTCC" "eiinn", 0, 0x7FFF},
        {"over", 0, 0, "DT" "ei", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        one_voice(m, DATA, INSTR);
        m.poke(DATA, uint16_t(INSTR + snd::I_MOD_ON), {1});
        m.poke(DATA, uint16_t(INSTR + snd::I_STEP_ON), {1});
        m.poke(P::dgroup, uint16_t(V + snd::V_PHASE), {0});
        for (uint16_t at : {snd::V_MOD_DELAY, snd::V_STEP_DELAY}) m.set_ds_word(uint16_t(V + at), c.delay);
        for (uint16_t at : {snd::V_MOD_TIME, snd::V_STEP_TIME}) m.set_ds_word(uint16_t(V + at), c.time);
        m.poke(P::dgroup, uint16_t(V + snd::V_MOD_COUNT), {3, 3});  // and the step table's count beside it
        const std::vector<ReadSeen> seen = pass_reads(m);
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, V),
                               {{snd::V_MOD_DELAY, 'D'}, {snd::V_MOD_TIME, 'T'}, {snd::V_MOD_COUNT, 'C'},
                                {snd::V_STEP_DELAY, 'e'}, {snd::V_STEP_TIME, 'i'}, {snd::V_STEP_COUNT, 'n'}}),
                  c.want);
        EXPECT_EQ(m.word(P::dgroup, uint16_t(V + snd::V_MOD_DELAY)), c.delay_after);
        EXPECT_EQ(m.word(P::dgroup, uint16_t(V + snd::V_MOD_TIME)), c.time_after);
        EXPECT_EQ(m.word(P::dgroup, uint16_t(V + snd::V_STEP_DELAY)), c.delay_after);
        const bool running = c.delay == 0 && c.time != 0;
        EXPECT_EQ(m.word(P::dgroup, uint16_t(V + snd::V_STEP_TIME)), running ? c.time - 1 : c.time);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(V + snd::V_MOD_COUNT)), running ? 2 : 3);
    }
}

// A voice of one step-table step: the table on, no delay, time left, the
// count run out; the instrument's table holds 70h + k at byte k.
template <class P>
void one_table_step(GameMachine<P>& m, uint16_t data, uint16_t instr) {
    const uint16_t V = snd::voice<P>(0);
    one_voice(m, data, instr);
    m.poke(data, uint16_t(instr + snd::I_STEP_ON), {1});
    m.poke(data, uint16_t(instr + snd::I_STEP_PERIOD), {3});
    for (uint8_t k = 0; k < 8; k++) m.poke(data, uint16_t(instr + snd::I_STEP_TABLE + k), {uint8_t(0x70 + k)});
    m.set_ds_word(uint16_t(V + snd::V_STEP_DELAY), 0);
    m.set_ds_word(uint16_t(V + snd::V_STEP_TIME), 5);
    m.poke(P::dgroup, uint16_t(V + snd::V_STEP_VALUE), {0x11});
    m.poke(P::dgroup, uint16_t(V + snd::V_STEP_COUNT), {0, 2});  // the count, then the index
}

// A step of the table: the count reloaded, the value of the index's byte
// stored and the index moved on. The EGA and CGA programs move the index
// before they store the value, the others after: the watch on the index
// sees the value as that write finds it.
TYPED_TEST(SeqVoiceReadings, TheStepTableStoresValueAndIndexInItsProgramsOrder) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    constexpr bool index_first = requires { requires P::seq_step_index_first; };
    const uint16_t V = snd::voice<P>(0);
    GameMachine<P> m;
    DriverLog drv;
    drv.install_for<P>(m);
    one_table_step(m, DATA, INSTR);
    const uint32_t at = uint32_t(P::dgroup) * 16;
    std::vector<uint16_t> seen = words_seen_at_writes(at + uint16_t(V + snd::V_STEP_POS), at + uint16_t(V + snd::V_STEP_VALUE),
                                                      [&] { ASSERT_TRUE(m.call(P::Rid::seq_update_voices).returned); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0] & 0xFF, index_first ? 0x11 : 0x72);
    EXPECT_EQ(m.byte(P::dgroup, uint16_t(V + snd::V_STEP_VALUE)), 0x72);
    EXPECT_EQ(m.byte(P::dgroup, uint16_t(V + snd::V_STEP_POS)), 3);
    EXPECT_EQ(m.byte(P::dgroup, uint16_t(V + snd::V_STEP_COUNT)), 3);
    EXPECT_EQ(m.word(P::dgroup, uint16_t(V + snd::V_STEP_TIME)), 4);
}

// An effect voice's duration step comes before its instrument is taken
// from the voice: a note-off that points the voice at another instrument
// has the envelope run on that one, and the frame keep it.
TYPED_TEST(SeqVoiceReadings, TheInstrumentIsTakenAfterTheDurationStep) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200, OTHER = 0x0280;  // the test's own places
    const uint16_t V = snd::voice<P>(0);
    GameMachine<P> m;
    DriverLog drv;
    drv.install_for<P>(m);
    for (uint16_t i = 0; i < 0x100; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
    m.poke_word(DATA, uint16_t(INSTR + snd::I_ATTACK), 5);
    m.poke_word(DATA, uint16_t(OTHER + snd::I_ATTACK), 9);
    for (uint16_t in : {INSTR, OTHER}) {
        m.poke_word(DATA, uint16_t(in + snd::I_PEAK), 100);
        m.poke_word(DATA, uint16_t(in + snd::I_SUSTAIN), 50);
    }
    m.poke(P::dgroup, P::ds::snd_voice_count, {1});
    m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {1});
    m.poke(P::dgroup, uint16_t(V + snd::V_OWNER), {16});
    m.set_ds_word(uint16_t(V + snd::V_LEVEL), 0);
    m.poke(P::dgroup, uint16_t(V + snd::V_PHASE), {1});
    m.set_ds_word(uint16_t(V + snd::V_INSTR), INSTR);
    m.set_ds_word(uint16_t(V + snd::V_INSTR + 2), DATA);
    Fake& off = m.fake(P::Rid::seq_voice_note_off);
    off.action = [&m, V] { m.set_ds_word(uint16_t(V + snd::V_INSTR), OTHER); };
    ASSERT_TRUE(m.call(P::Rid::seq_update_voices).returned);
    ASSERT_EQ(off.count(), 1u);
    EXPECT_EQ(m.ds_word(uint16_t(V + snd::V_LEVEL)), 9);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 6);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 10)), OTHER) << "the instrument's offset in the frame";
}

// A machine whose driver plays count voices, with the note-off and the
// channel's stream faked.
template <class P>
void count_voices(GameMachine<P>& m, DriverLog& drv, uint8_t count) {
    drv.install_for<P>(m);
    m.fake(P::Rid::seq_voice_note_off);
    m.fake(P::Rid::snd_set_channel_stream);
    m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
    m.poke(P::dgroup, P::ds::snd_voice_count, {count});
}

// The loops that test their count before the first pass and again after
// each one jump back, and poll, only while another pass follows: count - 1
// polls for count passes, none for one or none. So the music voices'
// duration pass, the notes-off's voice pass and its held counts, the voice
// passes of the channel volume, the controller and the instrument, the
// per-tick voice pass, the voice allocation's scan, the voices' reset, the
// music's finished test over channels without a stream, and the music
// channels' volume.
TYPED_TEST(SeqVoiceReadings, LoopsWithAnEntryTestPollOnlyWhenTheyJumpBack) {
    using P = TypeParam;
    struct Case {
        const char* what;
        std::function<CallResult(GameMachine<P>&)> run;
        size_t more;  // polls of a second loop, whatever the count
    };
    const Case cases[] = {
        {"music voices", [](GameMachine<P>& m) { return m.call(P::Rid::seq_update_music_voices); }, 0},
        {"notes off", [](GameMachine<P>& m) { return m.call(P::Rid::seq_channel_notes_off, {0, 2}); }, 2},
        {"channel volume", [](GameMachine<P>& m) { return m.call(P::Rid::seq_set_channel_volume, {5, 100}); }, 0},
        {"controller", [](GameMachine<P>& m) { return m.call(P::Rid::seq_control_change, {5, 7, 100}); }, 0},
        {"instrument", [](GameMachine<P>& m) { return m.call(P::Rid::seq_apply_instrument, {5, Far{0x0100, 0x5000}}); },
         0},
        {"voice pass", [](GameMachine<P>& m) { return m.call(P::Rid::seq_update_voices); }, 0},
        {"voice scan",
         [](GameMachine<P>& m) {
             m.poke(0x5000, 0x0100 + 12, {1, 0});  // a voice mask no voice has
             return m.call(P::Rid::seq_alloc_voice, {Far{0x0100, 0x5000}, snd::channel<P>(5)});
         },
         0},
        {"reset voices", [](GameMachine<P>& m) { return m.call(P::Rid::snd_reset_voices); }, 0},
        {"music finished", [](GameMachine<P>& m) { return m.call(P::Rid::snd_music_finished); }, 0},
        {"music channels' volume",
         [](GameMachine<P>& m) {
             m.fake(P::Rid::seq_set_channel_volume);
             return m.call(P::Rid::snd_set_music_channels_volume, {100});
         },
         0},
    };
    for (const Case& c : cases)
        for (uint8_t count : {uint8_t(0), uint8_t(1), uint8_t(3)}) {
            SCOPED_TRACE(testing::Message() << c.what << ", count " << int(count));
            GameMachine<P> m;
            DriverLog drv;
            count_voices(m, drv, count);
            m.poke(P::dgroup, P::ds::snd_music_channel_count, {count});
            m.poke(P::dgroup, P::ds::snd_paused, {0});
            m.poke(P::dgroup, P::ds::snd_music_on, {1});
            PollTrail trail(m.traces);
            ASSERT_TRUE(c.run(m).returned);
            EXPECT_EQ(trail.polls.size(), (count > 1 ? count - 1u : 0u) + c.more);
        }
}

// The voice passes read the voice count once for their entry test and once
// for the index's compare after each record: 1 + count reads, on the music
// voices' duration pass, the notes-off's and the channel controls' voice
// passes, the per-tick voice pass, the voices' reset and the allocation's
// scan.
TYPED_TEST(SeqVoiceReadings, VoicePassesReadTheCountOnceForEachTest) {
    using P = TypeParam;
    struct Case {
        const char* what;
        std::function<CallResult(GameMachine<P>&)> run;
    };
    const Case cases[] = {
        {"music voices", [](GameMachine<P>& m) { return m.call(P::Rid::seq_update_music_voices); }},
        {"notes off", [](GameMachine<P>& m) { return m.call(P::Rid::seq_channel_notes_off, {0, 2}); }},
        {"channel volume", [](GameMachine<P>& m) { return m.call(P::Rid::seq_set_channel_volume, {5, 100}); }},
        {"controller", [](GameMachine<P>& m) { return m.call(P::Rid::seq_control_change, {5, 7, 100}); }},
        {"instrument",
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_apply_instrument, {5, Far{0x0100, 0x5000}}); }},
        {"voice pass", [](GameMachine<P>& m) { return m.call(P::Rid::seq_update_voices); }},
        {"reset voices", [](GameMachine<P>& m) { return m.call(P::Rid::snd_reset_voices); }},
        {"voice scan",
         [](GameMachine<P>& m) {
             m.poke(0x5000, 0x0100 + 12, {1, 0});  // a voice mask no voice has
             return m.call(P::Rid::seq_alloc_voice, {Far{0x0100, 0x5000}, snd::channel<P>(5)});
         }},
    };
    for (const Case& c : cases)
        for (uint8_t count : {uint8_t(0), uint8_t(1), uint8_t(3)}) {
            SCOPED_TRACE(testing::Message() << c.what << ", count " << int(count));
            GameMachine<P> m;
            DriverLog drv;
            count_voices(m, drv, count);
            size_t reads = 0;
            {
                ReadLog log;
                ASSERT_TRUE(c.run(m).returned);
                for (const ReadSeen& r : log.all())
                    reads += r.linear == RoutineMachine::lin(P::dgroup, P::ds::snd_voice_count);
            }
            EXPECT_EQ(reads, 1u + count);
        }
}

// The sequencer's slot calls keep the slot's far address in two words of
// their frame and call through them: at each slot call the caller's frame
// holds the slot's offset and the driver's segment in two adjacent words,
// and both are read (the CALL FAR's operand), once for each call made
// through them. The fixture: one voice, owned by channel 2 (MIDI channel 5),
// its instrument of zeros at 5000h:0100h, in release at level 0; the
// channel's instrument of zeros at 5000h:0180h.
TYPED_TEST(SeqVoiceReadings, TheNoteEndAndTheNotesOffCallTheSlotThroughTheirFrame) {
    using P = TypeParam;
    struct Kept {
        uint16_t bp;
        int at;  // the offset word's place from BP; 0: not found
    };
    static std::vector<Kept> kept;
    struct Case {
        const char* what;
        uint8_t midi;
        std::function<CallResult(GameMachine<P>&)> run;
        size_t calls;
        uint8_t state = 0;  // the voice's
    };
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0100, EVENTS = 0x0300;  // the test's own place
    // Channel 2 on `events` at DATA:0300 with nothing to wait for, one step.
    static constexpr auto step = [](GameMachine<P>& m, std::vector<uint8_t> events) {
        const uint16_t K = snd::channel<P>(2);
        m.fake(P::Rid::seq_channel_notes_off);
        m.fake(P::Rid::snd_set_channel_stream);
        m.fake(P::Rid::seq_note_on);
        m.fake(P::Rid::seq_lookup_instrument).action = [] { cpu_regs.AX = INSTR, cpu_regs.DX = DATA; };
        events.insert(events.end(), {0x10, 0x3C, 0x01});
        for (size_t i = 0; i < events.size(); i++) m.poke(DATA, uint16_t(EVENTS + i), {events[i]});
        m.set_ds_word(uint16_t(K + snd::CH_POS), EVENTS);
        m.set_ds_word(uint16_t(K + snd::CH_POS + 2), DATA);
        m.set_ds_dword(uint16_t(K + snd::CH_WAIT), 0);
        return m.call(P::Rid::seq_run_channel, {uint16_t(2)});
    };
    const Case cases[] = {
        {"a note's last tick", 0,
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_voice_note_off, {snd::voice<P>(0)}); }, 1},
        {"notes off, MIDI", 1, [](GameMachine<P>& m) { return m.call(P::Rid::seq_channel_notes_off, {2, 2}); }, 1},
        {"notes off, a voice of the channel", 0,
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_channel_notes_off, {2, 2}); }, 1},
        {"a voice's frequency", 0,
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_voice_set_frequency, {0, 0x1234}); }, 1},
        {"channel volume, MIDI", 1,
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_set_channel_volume, {2, 100}); }, 1},
        {"channel volume, a voice", 0,
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_set_channel_volume, {2, 100}); }, 1},
        {"controller, MIDI", 1, [](GameMachine<P>& m) { return m.call(P::Rid::seq_control_change, {2, 7, 100}); },
         1},
        {"controller, a voice", 0,
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_control_change, {2, 7, 100}); }, 1},
        {"pitch bend", 0, [](GameMachine<P>& m) { return m.call(P::Rid::seq_pitch_bend, {2, 0x2000}); }, 1},
        {"instrument, MIDI", 1,
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_apply_instrument, {2, Far{INSTR, DATA}}); }, 1},
        {"instrument, a voice", 0,
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_apply_instrument, {2, Far{INSTR, DATA}}); }, 1},
        {"voice pass, none sounding", 0, [](GameMachine<P>& m) { return m.call(P::Rid::seq_update_voices); }, 1},
        // The voice's end in its release, its update, the voices' tick.
        {"voice pass, a voice ending", 0, [](GameMachine<P>& m) { return m.call(P::Rid::seq_update_voices); }, 3,
         1},
        // The voice's instrument, the frequency, the note.
        {"a frequency note", 0,
         [](GameMachine<P>& m) {
             m.fake(P::Rid::seq_alloc_voice).action = [] { cpu_regs.AX = 0; };
             m.poke(P::dgroup, P::ds::seq_event, {0x34, 0x12, 0, 0, 0xFF, 0x7F});
             m.set_ds_dword(uint16_t(P::ds::seq_event + snd::E_VALUE), 100);
             return m.call(P::Rid::seq_note_on, {P::ds::seq_event, uint16_t(2)});
         },
         3},
        // A channel step's commands: the instrument with the MIDI driver
        // (the volume, then the instrument), data for the driver.
        {"a channel's instrument, MIDI", 1, [](GameMachine<P>& m) { return step(m, {0x00, 0xDC, 0x01}); }, 2},
        {"data for the driver", 0, [](GameMachine<P>& m) { return step(m, {0x00, 0xE8, 0x01, 'a'}); }, 1},
        // The voices' reset: each voice's notes off, the controllers, the silence.
        {"the voices' reset", 0, [](GameMachine<P>& m) { return m.call(P::Rid::snd_reset_voices); }, 3},
        // The sound control's slot calls: the fade's master volumes 100 down
        // to 2 and 100 again, the resume's, the music start's controllers,
        // the exit handler's volume, silence and shutdown.
        {"the fade, MIDI", 1,
         [](GameMachine<P>& m) {
             for (auto r : {P::Rid::timer_set_deadline, P::Rid::timer_wait_deadline, P::Rid::snd_stop_music})
                 m.fake(r);
             return m.call(P::Rid::snd_fade_out_music, {1});
         },
         51},
        {"the resume, MIDI", 1, [](GameMachine<P>& m) { return m.call(P::Rid::snd_resume); }, 1},
        {"the music's start", 0,
         [](GameMachine<P>& m) {
             m.fake(P::Rid::snd_stop_music);
             m.fake(P::Rid::snd_set_channel_stream);
             m.poke(DATA, 0x0200, {0, 0, 0, 0, 0, 1, 0, 1});
             return m.call(P::Rid::snd_start_music, {Far{0x0200, DATA}});
         },
         1},
        {"the driver's unload, MIDI", 1,
         [](GameMachine<P>& m) {
             m.fake(P::Rid::timer_remove_callback);
             m.fake(P::Rid::mem_free);
             return m.call(P::Rid::snd_unload_driver);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        kept.clear();
        cpu_outside_call_hook = [](uint16_t seg, uint16_t off) {
            Kept k{cpu_regs.BP, 0};
            for (int d = -30; d <= -4; d += 2)
                if (cpu_peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d)) == off &&
                    cpu_peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d + 2)) == seg)
                    k.at = d;
            kept.push_back(k);
            DriverLog::on_call(seg, off);
        };
        m.poke(P::dgroup, P::ds::snd_midi_driver, {c.midi});
        m.poke(P::dgroup, P::ds::snd_voice_count, {1});
        m.poke(P::dgroup, uint16_t(snd::channel<P>(2) + snd::CH_OUTPUT), {5});
        m.poke(P::dgroup, uint16_t(snd::voice<P>(0) + snd::V_OWNER), {2});
        m.poke(P::dgroup, uint16_t(snd::channel<P>(2) + snd::CH_NUMBER), {2});
        for (uint16_t i = 0; i < 0x80 + 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
        // The channel's instrument another than the voice's.
        for (uint16_t at : {uint16_t(snd::channel<P>(2) + snd::CH_INSTR), uint16_t(snd::voice<P>(0) + snd::V_INSTR)})
            m.set_ds_word(at, at == snd::channel<P>(2) + snd::CH_INSTR ? uint16_t(INSTR + 0x80) : INSTR),
                m.set_ds_word(uint16_t(at + 2), DATA);
        m.poke(P::dgroup, uint16_t(snd::voice<P>(0) + snd::V_STATE), {c.state});
        m.poke(P::dgroup, uint16_t(snd::voice<P>(0) + snd::V_PHASE), {4});  // release
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(c.run(m).returned);
            seen = log.all();
        }
        ASSERT_EQ(kept.size(), c.calls);
        for (const Kept& k : kept) {
            if (k.at == 0) {
                ADD_FAILURE() << "the slot's address is not in the frame";
                continue;
            }
            const uint32_t at = RoutineMachine::lin(P::dgroup, uint16_t(k.bp + k.at));
            std::string calls;
            for (const Kept& o : kept)
                if (o.bp == k.bp && o.at == k.at) calls += "os";
            EXPECT_EQ(read_letters(seen, at, {{0, 'o'}, {2, 's'}}), calls) << "the CALL FAR through the frame";
        }
    }
}

// The channel volume's and the instrument's voice passes compare each
// owner with the channel word in the frame (CMP AX,[BP+6]: the channel's
// register went to the record's IMUL), and the instrument with no MIDI
// channel of its own loads the channel again for its own one: the word read
// at the head, (the MOV AL,) then once a voice.
TYPED_TEST(SeqVoiceReadings, TheVoicePassesCompareEachOwnerWithTheChannelWord) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0100;  // the test's own place
    struct Case {
        const char* what;
        typename P::Rid id;
        int words;  // the arguments' words
        size_t reads;
    };
    const Case cases[] = {
        {"channel volume", P::Rid::seq_set_channel_volume, 2, 1 + 3},
        {"instrument", P::Rid::seq_apply_instrument, 3, 1 + 1 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
        m.poke(P::dgroup, P::ds::snd_voice_count, {3});
        m.poke(DATA, uint16_t(INSTR + snd::I_MIDI_CHANNEL), {0xFF});
        for (uint16_t i = 0; i < 3; i++) m.poke(P::dgroup, uint16_t(snd::voice<P>(i) + snd::V_OWNER), {5});
        size_t reads = 0;
        {
            ReadLog log;
            const CallResult r = c.words == 2 ? m.call(c.id, {5, 100}) : m.call(c.id, {5, Far{INSTR, DATA}});
            ASSERT_TRUE(r.returned);
            for (const ReadSeen& x : log.all())
                reads += x.linear == RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 2 * c.words));
        }
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(drv.lines.size(), 3u) << "each voice of the channel to the driver";
    }
}

// The voice allocation keeps its two candidates (index and 32-bit age) and
// the slots' address in its frame's 16 bytes: a MIDI voice taken from the
// oldest sounding note leaves there the chosen index, its age and the
// released candidate's -1, each slot call goes through two frame words
// holding its address, and the scan's age compares read the frame.
TYPED_TEST(SeqVoiceReadings, TheVoiceAllocationKeepsItsCandidatesAndTheSlotInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0100;  // the test's own place
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three words, return address, BP
    static int kept_calls;
    GameMachine<P> m;
    DriverLog drv;
    drv.install_for<P>(m);
    kept_calls = 0;
    cpu_outside_call_hook = [](uint16_t seg, uint16_t off) {
        for (int d = -18; d <= -6; d += 2)
            if (cpu_peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d)) == off &&
                cpu_peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d + 2)) == seg) {
                kept_calls++;
                break;
            }
        DriverLog::on_call(seg, off);
    };
    m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
    m.poke(DATA, uint16_t(INSTR + snd::I_MASK), {1, 0});
    for (uint16_t i = 0; i < 16; i++) {
        const uint16_t V = snd::voice<P>(i);
        m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {1});  // sounding
        m.set_ds_dword(uint16_t(V + snd::V_AGE), uint32_t(0x10000u * (i % 3) + i));
    }
    size_t frame_reads = 0;
    CallResult r;
    {
        ReadLog log;
        r = m.call(P::Rid::seq_alloc_voice, {Far{INSTR, DATA}, snd::channel<P>(2)});
        for (const ReadSeen& x : log.all())
            frame_reads += x.linear >= RoutineMachine::lin(P::dgroup, uint16_t(BP - 18)) &&
                           x.linear < RoutineMachine::lin(P::dgroup, uint16_t(BP - 2));
    }
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 14);
    ASSERT_EQ(drv.lines.size(), 2u);
    EXPECT_EQ(kept_calls, 2);
    EXPECT_GE(frame_reads, 16u) << "each voice's age compared with the candidate's in the frame";
    bool index = false, age = false, none = false;
    for (int d = -18; d <= -4; d += 2) {
        const uint16_t w = m.word(P::dgroup, uint16_t(BP + d));
        index |= w == 14;
        none |= w == 0xFFFF;
        age |= d <= -6 && m.dword(P::dgroup, uint16_t(BP + d)) == 0x2000Eu;
    }
    EXPECT_TRUE(index && age && none) << "the candidates kept in the frame";
}

// The allocation's scan compares each voice's state byte in its record at
// every test, free, sounding, released, and loads the voice's age only on
// the way of a sounding or a released voice: a sounding voice reads the
// state twice, a released one three times, each then its age's two words;
// a voice in no state of those (damaged data) reads no age. Both drivers'
// scans, one voice of each kind.
TYPED_TEST(SeqVoiceReadings, TheVoiceScanComparesTheStateAtEachTestAndLoadsTheAgeOnlyWhereItIsCompared) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0100;  // the test's own place
    const uint8_t states[3] = {1, 2, 3};
    const char* const want[3] = {"ssah", "sssah", "sss"};
    for (uint8_t midi : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(midi ? "the MIDI driver" : "another driver");
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {midi});
        m.poke(P::dgroup, P::ds::snd_voice_count, {3});
        m.poke(DATA, uint16_t(INSTR + snd::I_MASK), {1, 0});
        const uint16_t K = snd::channel<P>(2);
        m.poke(P::dgroup, uint16_t(K + snd::CH_HELD), {0});
        m.poke(P::dgroup, uint16_t(K + snd::CH_LIMIT), {4});
        m.poke(P::dgroup, uint16_t(K + snd::CH_PRIORITY), {9});
        for (uint16_t i = 0; i < 16; i++) {
            const uint16_t V = snd::voice<P>(i);
            m.set_ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i), 1);
            m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {states[i % 3]});
            m.poke(P::dgroup, uint16_t(V + snd::V_PRIORITY), {0});
            m.set_ds_dword(uint16_t(V + snd::V_AGE), uint32_t(0x100 + i));
        }
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::seq_alloc_voice, {Far{INSTR, DATA}, K}).returned);
            seen = log.all();
        }
        for (uint16_t i = 0; i < 3; i++)
            EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, snd::voice<P>(i)),
                                   {{snd::V_STATE, 's'}, {snd::V_AGE, 'a'}, {snd::V_AGE + 2, 'h'}}),
                      want[i])
                << "voice " << i;
    }
}

// The controller's and the instrument's voice passes keep the voice's record
// in SI and its index in DI across the driver's calls, as the channel
// volume's pass does: at each voice's slot call SI and DI hold them, SI and
// DI are saved after BP and popped before the return (the caller's come
// back), and the entry and the exit charge the two more instructions.
struct SlotRegisters {
    static std::vector<std::vector<uint16_t>>& seen() {
        static std::vector<std::vector<uint16_t>> s;
        return s;
    }
    static void on_call(uint16_t, uint16_t off) {
        seen().push_back({uint16_t(off / 3), cpu_regs.SI, cpu_regs.DI});
        cpu_regs.AX = cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = 0xEEEE;
        cpu_regs.SP = uint16_t(cpu_regs.SP + 4);  // RETF
    }
};

TYPED_TEST(SeqVoiceReadings, TheControllersAndTheInstrumentsPassesKeepTheVoiceInSiAndDi) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own places
    constexpr uint16_t CONTROL_SLOT = 7, INSTRUMENT_SLOT = 11;
    struct Case {
        const char* what;
        typename P::Rid id;
        uint16_t slot;
        uint64_t entry;  // the first block: the frame with SI and DI, and what runs on to the first test
    };
    const Case cases[] = {
        {"controller", P::Rid::seq_control_change, CONTROL_SLOT, 8},
        {"instrument", P::Rid::seq_apply_instrument, INSTRUMENT_SLOT, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(uint16_t(P::ds::snd_driver_ptr + 2), DriverLog::SEGMENT);
        SlotRegisters::seen().clear();
        cpu_outside_call_hook = SlotRegisters::on_call;
        m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
        m.poke(P::dgroup, P::ds::snd_voice_count, {4});
        m.poke(P::dgroup, uint16_t(snd::channel<P>(5) + snd::CH_NUMBER), {5});
        for (uint16_t i = 0; i < 4; i++) m.poke(P::dgroup, uint16_t(snd::voice<P>(i) + snd::V_OWNER), {uint8_t(i == 2 ? 9 : 5)});
        for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
        cpu_regs.SI = 0x5A5A, cpu_regs.DI = 0xA5A5;
        EntryCharge charge;
        const CallResult r = c.id == P::Rid::seq_control_change ? m.call(c.id, {5, 7, 100})
                                                                : m.call(c.id, {5, INSTR, DATA});
        ASSERT_TRUE(r.returned);
        std::vector<std::vector<uint16_t>> want;
        for (uint16_t i : {uint16_t(0), uint16_t(1), uint16_t(3)}) want.push_back({c.slot, snd::voice<P>(i), i});
        EXPECT_EQ(SlotRegisters::seen(), want);
        EXPECT_EQ(r.regs.SI, 0x5A5A);
        EXPECT_EQ(r.regs.DI, 0xA5A5);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front(), 3u);  // PUSH DS, MOV AX, MOV DS,AX
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[1], c.entry);
        ASSERT_GE(all.size(), 3u);
        EXPECT_EQ(all[all.size() - 2], 5u);  // SP back to the saved DS, POP DS, POP DI, POP SI, POP BP
        EXPECT_EQ(all.back(), 1u);           // RETF
    }
}

// With a MIDI driver the voice loops run over a fixed 16 records, their
// count tested after each one: fifteen polls for the sixteen. The
// allocation's scan over sounding voices none of which is older than
// nothing; the notes-off over channels that all have a MIDI channel, its
// channel loop and the held counts polling too only where they jump back.
TYPED_TEST(SeqVoiceReadings, TheMidiVoiceLoopsPollOnlyWhenTheyJumpBack) {
    using P = TypeParam;
    struct Case {
        const char* what;
        std::function<CallResult(GameMachine<P>&)> run;
        size_t polls;
    };
    const Case cases[] = {
        {"voice scan",
         [](GameMachine<P>& m) {
             m.poke(0x5000, 0x0100 + 12, {1, 0});
             return m.call(P::Rid::seq_alloc_voice, {Far{0x0100, 0x5000}, snd::channel<P>(5)});
         },
         15},
        {"notes off, one channel", [](GameMachine<P>& m) { return m.call(P::Rid::seq_channel_notes_off, {4, 4}); }, 15},
        {"notes off, three channels",
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_channel_notes_off, {0, 2}); }, 3 * 15 + 2 + 2},
        {"notes off, first above last",
         [](GameMachine<P>& m) { return m.call(P::Rid::seq_channel_notes_off, {3, 2}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
        m.poke(P::dgroup, P::ds::snd_voice_count, {3});
        for (uint16_t i = 0; i < 16; i++) m.poke(P::dgroup, uint16_t(snd::voice<P>(i) + snd::V_STATE), {1});
        PollTrail trail(m.traces);
        CallResult r = c.run(m);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(trail.polls.size(), c.polls);
    }
}

// One duration tick reads the age's two words (ADD, ADC), the remaining
// count's two words kept (MOV AX, MOV DX) and each read again by its SUB and
// SBB in place; at the run-out, the driver voice's byte for the note-off,
// the owner's byte for the channel, and the channel's hold byte once (its
// CMP and jump), whatever the byte holds.
TYPED_TEST(SeqVoiceReadings, TheDurationTickReadsTheCountInPlaceAndTheHoldByteOnce) {
    using P = TypeParam;
    const uint16_t V = snd::voice<P>(1), K = snd::channel<P>(2);
    struct Case {
        const char* what;
        uint16_t left;
        uint8_t hold;
        uint8_t phase;  // afterwards (0: untouched)
    };
    const Case cases[] = {{"time left", 3, 0, 0}, {"run out, held", 0, 5, 3}, {"run out, not held", 0, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        m.poke(P::dgroup, uint16_t(V + snd::V_OWNER), {2});
        m.poke_word(P::dgroup, uint16_t(V + snd::V_LEFT), c.left);
        m.poke(P::dgroup, uint16_t(K + snd::CH_SUSTAIN), {c.hold});
        std::vector<ReadSeen> voice, chan;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::seq_voice_note_off, {V}).returned);
            const uint32_t v = GameMachine<P>::lin(P::dgroup, V), k = GameMachine<P>::lin(P::dgroup, K);
            voice = log.within(v, v + snd::VOICE_SIZE);
            chan = log.within(k, k + snd::CHANNEL_SIZE);
            for (ReadSeen& r : voice) r.linear -= v;
            for (ReadSeen& r : chan) r.linear -= k;
        }
        std::vector<ReadSeen> want = {{snd::V_AGE, 2},      {snd::V_AGE + 2, 2},  {snd::V_LEFT, 2},
                                      {snd::V_LEFT + 2, 2}, {snd::V_LEFT, 2},     {snd::V_LEFT + 2, 2}};
        if (c.left == 0) want.insert(want.end(), {{snd::V_DRIVER_VOICE, 1}, {snd::V_OWNER, 1}});
        EXPECT_EQ(voice, want);
        std::vector<ReadSeen> hold;
        if (c.left == 0) hold.push_back({snd::CH_SUSTAIN, 1});
        EXPECT_EQ(chan, hold);
        EXPECT_EQ(m.word(P::dgroup, uint16_t(V + snd::V_LEFT)), uint16_t(c.left - 1));
        EXPECT_EQ(m.word(P::dgroup, uint16_t(V + snd::V_LEFT + 2)), c.left ? 0 : 0xFFFF);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(V + snd::V_PHASE)), c.phase);
    }
}

// The duration tick's ADD and ADC on the age read its high word only after
// the low word's store, the carry taken across: 0000FFFFh becomes 10000h.
TYPED_TEST(SeqVoiceReadings, TheDurationTickStepsTheAgeWordByWord) {
    using P = TypeParam;
    const uint16_t V = snd::voice<P>(1);
    GameMachine<P> m;
    DriverLog drv;
    drv.install_for<P>(m);
    m.set_ds_dword(uint16_t(V + snd::V_AGE), 0x0000FFFFu);
    m.poke_word(P::dgroup, uint16_t(V + snd::V_LEFT), 3);
    const uint32_t age = GameMachine<P>::lin(P::dgroup, uint16_t(V + snd::V_AGE));
    EXPECT_EQ(in_place_steps::high_reads_before_low_store(
                  age, age + 2, [&] { ASSERT_TRUE(m.call(P::Rid::seq_voice_note_off, {V}).returned); }),
              0);
    EXPECT_EQ(m.ds_dword(uint16_t(V + snd::V_AGE)), 0x00010000u);
}

// The note-on slot's arguments are pushed last first: the velocity byte is
// read before the key byte and the instrument's transpose.
TYPED_TEST(SeqVoiceReadings, TheNoteOnsVelocityIsReadBeforeTheKey) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    GameMachine<P> m;
    DriverLog drv;
    drv.install_for<P>(m);
    for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
    const uint16_t K = snd::channel<P>(1);
    m.set_ds_word(uint16_t(K + snd::CH_INSTR), INSTR);
    m.set_ds_word(uint16_t(K + snd::CH_INSTR + 2), DATA);
    m.fake(P::Rid::seq_alloc_voice).action = [] { cpu_regs.AX = 0; };
    m.poke(P::dgroup, P::ds::seq_event, {0, 0, 0, 0, 60, 0x7F});
    m.set_ds_dword(uint16_t(P::ds::seq_event + snd::E_VALUE), 100);
    const uint32_t code = GameMachine<P>::lin(P::dgroup, uint16_t(P::ds::seq_event + snd::E_CODE)),
                   velocity = code + 1, transpose = GameMachine<P>::lin(DATA, uint16_t(INSTR + snd::I_TRANSPOSE));
    std::vector<uint32_t> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::seq_note_on, {P::ds::seq_event, uint16_t(1)}).returned);
        for (const ReadSeen& r : log.all())
            if (r.linear == code || r.linear == velocity || r.linear == transpose) seen.push_back(r.linear);
    }
    // The last velocity read, then the key and the transpose for the sum.
    const auto last_velocity = std::find(seen.rbegin(), seen.rend(), velocity);
    ASSERT_NE(last_velocity, seen.rend());
    const std::vector<uint32_t> after(last_velocity.base() - 1, seen.end());
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(after.begin(), after.begin() + 3), (std::vector<uint32_t>{velocity, code, transpose}));
}

// The note on keeps only DS in its frame: the request (r, [BP+6]) and the
// channel (c, [BP+8]) are loaded from the frame where each step uses them:
// the channel for the record's offset at the entry, the request for the
// drum's key, the channel and the request again for the set-up's first
// store and its duration, the request for the key's FFh test, for the
// key's store after the frequency's call, and for the velocity and the key
// of the note's call, then the channel and the request for the last key.
TYPED_TEST(SeqVoiceReadings, TheNoteOnLoadsTheRequestAndTheChannelFromTheFrameAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    constexpr bool key_60_with_midi = std::is_same_v<P, Ega> || std::is_same_v<P, Cga>;
    struct Case {
        const char* what;
        bool instrument, drum, voice;
        uint8_t key;
        std::string want;
    };
    const Case cases[] = {
        {"no instrument", false, false, true, 60, "c"},
        {"no voice", true, false, false, 60, "c"},
        {"a drum, no voice", true, true, false, 60, "cr"},
        {"a note", true, false, true, 60, "ccrrrcr"},
        {"a drum's note", true, true, true, 60, "crcrrrcr"},
        {"key FFh", true, false, true, 0xFF, key_60_with_midi ? "ccrrrcr" : "ccrrrrcr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
        if (c.drum) m.poke(DATA, uint16_t(INSTR + snd::I_KIND), {5});
        const uint16_t K = snd::channel<P>(1);
        m.set_ds_word(uint16_t(K + snd::CH_INSTR), c.instrument ? INSTR : 0);
        m.set_ds_word(uint16_t(K + snd::CH_INSTR + 2), c.instrument ? DATA : 0);
        m.set_ds_word(P::ds::snd_drum_instr_3, INSTR);
        m.set_ds_word(uint16_t(P::ds::snd_drum_instr_3 + 2), DATA);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
        uint16_t bp = 0;
        m.fake(P::Rid::seq_alloc_voice).action = [&] {
            bp = cpu_regs.BP;
            cpu_regs.AX = c.voice ? 0 : 0xFFFF;
        };
        m.poke(P::dgroup, P::ds::seq_event, {0x34, 0x12, 0, 0, c.key, 0x7F});
        m.set_ds_dword(uint16_t(P::ds::seq_event + snd::E_VALUE), 100);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(P::Rid::seq_note_on, {P::ds::seq_event, uint16_t(1)});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        // The frame's BP as the entry leaves it: SP at the call less the
        // return address and BP (the same in every case).
        if (bp == 0) bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2);
        std::string got;
        for (const ReadSeen& x : seen) {
            if (x.linear == GameMachine<P>::lin(cpu_regs.SS, uint16_t(bp + 6))) got += 'r';
            if (x.linear == GameMachine<P>::lin(cpu_regs.SS, uint16_t(bp + 8))) got += 'c';
        }
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(r.regs.AX, c.instrument && c.voice ? 0 : 0xFFFF);
    }
}

// The note on compares the voice's held instrument offset first and its
// segment (h) only where the offsets match; it tests the driver flag (f) in
// memory at each of its tests: after a changed instrument's store, before
// the driver voice's store and, for key FFh, after the frequency's call;
// and it loads the driver voice (d) for each call's push. The age is
// cleared high word first.
TYPED_TEST(SeqVoiceReadings, TheNoteOnReadsTheFlagAtEachTestAndTheHeldSegmentOnlyOnAMatch) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    struct Case {
        const char* what;
        Far held;
        uint8_t key;
        std::string want;
    };
    const Case cases[] = {
        {"another offset", Far{INSTR + 2, DATA}, 60, "ffd"},
        {"the same offset, another segment", Far{INSTR, DATA + 1}, 60, "hffd"},
        {"the same instrument", Far{INSTR, DATA}, 60, "hfd"},
        {"another offset, key FFh", Far{INSTR + 2, DATA}, 0xFF, "ffdfd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
        const uint16_t K = snd::channel<P>(1), V = snd::voice<P>(0);
        m.set_ds_word(uint16_t(K + snd::CH_INSTR), INSTR);
        m.set_ds_word(uint16_t(K + snd::CH_INSTR + 2), DATA);
        m.set_ds_word(uint16_t(V + snd::V_INSTR), c.held.off);
        m.set_ds_word(uint16_t(V + snd::V_INSTR + 2), c.held.seg);
        m.set_ds_word(uint16_t(V + snd::V_AGE + 2), 0x1234);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
        m.fake(P::Rid::seq_alloc_voice).action = [] { cpu_regs.AX = 0; };
        m.poke(P::dgroup, P::ds::seq_event, {0x34, 0x12, 0, 0, c.key, 0x7F});
        m.set_ds_dword(uint16_t(P::ds::seq_event + snd::E_VALUE), 100);
        std::vector<ReadSeen> seen;
        std::vector<uint16_t> high_at_low;
        {
            ReadLog log;
            high_at_low = words_seen_at_writes(GameMachine<P>::lin(P::dgroup, uint16_t(V + snd::V_AGE)),
                                               GameMachine<P>::lin(P::dgroup, uint16_t(V + snd::V_AGE + 2)), [&] {
                ASSERT_TRUE(m.call(P::Rid::seq_note_on, {P::ds::seq_event, uint16_t(1)}).returned);
            });
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& r : seen) {
            if (r.linear == GameMachine<P>::lin(P::dgroup, P::ds::snd_midi_driver)) got += 'f';
            if (r.linear == GameMachine<P>::lin(P::dgroup, uint16_t(V + snd::V_INSTR + 2))) got += 'h';
            if (r.linear == GameMachine<P>::lin(P::dgroup, uint16_t(V + snd::V_DRIVER_VOICE))) got += 'd';
        }
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(high_at_low, (std::vector<uint16_t>{0})) << "the age's high word cleared before its low word";
    }
}

// A voice taken from the oldest sounding note with the MIDI driver goes to
// slots 4 and 5 with its driver voice byte (+44) loaded for each push.
TYPED_TEST(SeqVoiceReadings, ATakenMidiVoicesDriverVoiceIsLoadedForEachPush) {
    using P = TypeParam;
    GameMachine<P> m;
    DriverLog drv;
    drv.install_for<P>(m);
    m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
    m.poke(0x5000, 0x0100 + snd::I_MASK, {1, 0});
    for (uint16_t i = 0; i < 16; i++) {
        const uint16_t V = snd::voice<P>(i);
        m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {1});
        m.set_ds_word(uint16_t(V + snd::V_AGE), i == 7 ? 5 : 1);
        m.poke(P::dgroup, uint16_t(V + snd::V_DRIVER_VOICE), {uint8_t(i + 2)});
    }
    const uint16_t V = snd::voice<P>(7);
    size_t reads = 0;
    {
        ReadLog log;
        const CallResult r = m.call(P::Rid::seq_alloc_voice, {Far{0x0100, 0x5000}, snd::channel<P>(5)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 7);
        for (const ReadSeen& s : log.all()) reads += s.linear == RoutineMachine::lin(P::dgroup, uint16_t(V + snd::V_DRIVER_VOICE));
    }
    char off[16], stop[16];
    std::snprintf(off, sizeof off, "4(9,%X)", unsigned(V));
    std::snprintf(stop, sizeof stop, "5(9,%X)", unsigned(V));
    EXPECT_EQ(drv.lines, (std::vector<std::string>{off, stop}));
    EXPECT_EQ(reads, 2u);
}

// The channels' notes-off reads its first (f) and last (l) channel where
// each compare takes them: after the driver flag's test, at each channel
// loop's entry and at each pass's compare with the last, and in the voice
// pass each owner's compare with the first and, from the first up, with
// the last. Channels 2 to 3; voices owned by channels 1 and 2.
TYPED_TEST(SeqVoiceReadings, TheNotesOffReadsItsChannelsAtEachCompare) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two words, return address, BP
    for (const uint8_t midi : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(midi));
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {midi});
        m.poke(P::dgroup, P::ds::snd_voice_count, {2});
        for (uint16_t c : {2, 3}) m.poke(P::dgroup, uint16_t(snd::channel<P>(c) + snd::CH_OUTPUT), {16});
        m.poke(P::dgroup, uint16_t(snd::voice<P>(0) + snd::V_OWNER), {1});
        m.poke(P::dgroup, uint16_t(snd::voice<P>(1) + snd::V_OWNER), {2});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::seq_channel_notes_off, {2, 3}).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP), {{6, 'f'}, {8, 'l'}}),
                  midi ? "flll" "flll" : "f" "fl" "flll");
    }
}

// Both channel controls on channel 3, its two voices owned by it, with
// the MIDI driver flag given: the reads of the controller change (3, 40h,
// 0) and of the channel volume (3, 90).
constexpr uint16_t CONTROL_BP = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three words, return address, BP
constexpr uint16_t VOLUME_BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;   // two words, return address, BP
template <class P>
void channel_control_reads(uint8_t midi, std::vector<ReadSeen>& control, std::vector<ReadSeen>& volume) {
    GameMachine<P> m;
    DriverLog drv;
    drv.install_for<P>(m);
    m.poke(P::dgroup, P::ds::snd_midi_driver, {midi});
    m.poke(P::dgroup, P::ds::snd_voice_count, {2});
    const uint16_t K = snd::channel<P>(3);
    m.poke(P::dgroup, uint16_t(K + snd::CH_NUMBER), {3});
    for (uint16_t i : {0, 1}) m.poke(P::dgroup, uint16_t(snd::voice<P>(i) + snd::V_OWNER), {3});
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::seq_control_change, {3, 0x40, 0}).returned);
        control = log.all();
    }
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::seq_set_channel_volume, {3, 90}).returned);
    volume = log.all();
}

// The controller change reads its controller (t) and value (v) from the
// frame at each compare and push: the head's pedal test and store; the
// MIDI driver's pushes; per voice of the channel its pushes (other
// drivers) and the release's pedal and value tests. The channel volume
// pushes the volume's byte (w) from the frame for each voice it reaches.
TYPED_TEST(SeqVoiceReadings, TheChannelControlsReadTheirFrameWordsAtEachStep) {
    using P = TypeParam;
    for (const uint8_t midi : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(midi));
        std::vector<ReadSeen> control, volume;
        channel_control_reads<P>(midi, control, volume);
        EXPECT_EQ(read_letters(control, RoutineMachine::lin(P::dgroup, CONTROL_BP), {{6, 'c'}, {8, 't'}, {10, 'v'}}),
                  midi ? "ctv" "vt" "tv" "tv" : "ctv" "vttv" "vttv");
        EXPECT_EQ(read_letters(volume, RoutineMachine::lin(P::dgroup, VOLUME_BP), {{8, 'w'}}), midi ? "w" : "www");
    }
}

// The sustain pedal let go (3, 40h, 0) on one voice in state 2: per voice
// the owner (o) and the channel's number (n) for the controller's pass on,
// then the release's tests, the state (s) and the owner again with the
// number, before the phase's store (the voice the channel's) or none.
TYPED_TEST(SeqVoiceReadings, ThePedalsReleaseComparesTheOwnerAfterTheState) {
    using P = TypeParam;
    const struct {
        const char* what;
        uint8_t owner;
        uint8_t phase;
    } cases[] = {{"the channel's voice", 3, 4}, {"another channel's", 5, 1}};
    for (const auto& c : cases)
        for (const uint8_t midi : {uint8_t(0), uint8_t(1)}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(int(midi));
            GameMachine<P> m;
            DriverLog drv;
            drv.install_for<P>(m);
            m.poke(P::dgroup, P::ds::snd_midi_driver, {midi});
            m.poke(P::dgroup, P::ds::snd_voice_count, {1});
            const uint16_t K = snd::channel<P>(3), V = snd::voice<P>(0);
            m.poke(P::dgroup, uint16_t(K + snd::CH_NUMBER), {3});
            m.poke(P::dgroup, uint16_t(V + snd::V_OWNER), {c.owner});
            m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {2});
            m.poke(P::dgroup, uint16_t(V + snd::V_PHASE), {1});
            std::vector<ReadSeen> seen;
            {
                ReadLog log;
                ASSERT_TRUE(m.call(P::Rid::seq_control_change, {3, 0x40, 0}).returned);
                seen = log.all();
            }
            EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, 0),
                                   {{V + snd::V_OWNER, 'o'}, {V + snd::V_STATE, 's'}, {K + snd::CH_NUMBER, 'n'}}),
                      "on" "son");
            EXPECT_EQ(m.byte(P::dgroup, uint16_t(V + snd::V_PHASE)), c.phase);
        }
}

// The channel controls read the byte arguments alone where their steps
// load or compare a byte: the controller at each compare with 40h and each
// push, the value's byte for the pedal's store (its word for the pushes and
// the release's test), the volume's byte for its store and each push; the
// channel word for the record and each owner's compare. A letter for each
// read of the frame: capital for a word, small for a byte (c channel, t
// controller, v value, w volume).
TYPED_TEST(SeqVoiceReadings, TheChannelControlsReadTheirByteArgumentsAlone) {
    using P = TypeParam;
    auto widths = [](const std::vector<ReadSeen>& seen, uint16_t bp, std::initializer_list<std::pair<int, char>> names) {
        std::string got;
        for (const ReadSeen& r : seen)
            for (const auto& [d, letter] : names)
                if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(bp + d)))
                    got += r.width == 1 ? letter : char(letter - 'a' + 'A');
        return got;
    };
    for (const uint8_t midi : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(midi));
        std::vector<ReadSeen> control, volume;
        channel_control_reads<P>(midi, control, volume);
        EXPECT_EQ(widths(control, CONTROL_BP, {{6, 'c'}, {8, 't'}, {10, 'v'}}),
                  midi ? "Ctv" "Vt" "tV" "tV" : "Ctv" "VttV" "VttV");
        EXPECT_EQ(widths(volume, VOLUME_BP, {{6, 'c'}, {8, 'w'}}), midi ? "Cw" : "Cw" "Cw" "Cw");
    }
}

// The instrument's output channel, where the instrument names none (its
// byte 16 or more), is the channel's low byte (MOV AL,[BP+6]; AND AL,0Fh;
// INC AL), after the word loaded for the record's offset: the widths of the
// channel's reads, in order.
TYPED_TEST(SeqVoiceReadings, TheInstrumentsOutputChannelLoadsTheChannelsLowByte) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three words, return address, BP
    constexpr uint16_t INSTR = 0x0100, DATA = 0x5000;               // the test's own instrument record
    for (const uint8_t own : {uint8_t(3), uint8_t(20)}) {
        SCOPED_TRACE(int(own));
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
        m.poke(DATA, uint16_t(INSTR + snd::I_MIDI_CHANNEL), {own});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::seq_apply_instrument, {5, Far{INSTR, DATA}}).returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& r : seen)
            if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP + 6))) got += char('0' + r.width);
        EXPECT_EQ(got, own < 16 ? "2" : "21");
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(snd::channel<P>(5) + snd::CH_OUTPUT)), own < 16 ? own : 6);
    }
}

// The pitch bend takes its encoded word from the frame for the bit-8 test,
// for the OR of bit 7 where that bit is set, then its low byte (b) and the
// whole word again (w) for the value; the store at +38 loads the record
// from the local word (k).
TYPED_TEST(SeqVoiceReadings, ThePitchBendReadsItsWordForEachStepOfTheValue) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two words, return address, BP
    for (const auto& [w, want] : {std::pair<uint16_t, const char*>{0x4000, "wbwk"}, {0x0140, "wwbwk"}}) {
        SCOPED_TRACE(w);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::seq_pitch_bend, {5, w}).returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& r : seen) {
            if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP + 8))) got += r.width == 1 ? 'b' : 'w';
            if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP - 4))) got += 'k';
        }
        EXPECT_EQ(got, want);
    }
}

}  // namespace JABWELL_TEST_ID
