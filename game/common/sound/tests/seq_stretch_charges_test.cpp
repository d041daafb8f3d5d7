// The sequencer's stretches between its calls: what each charges, from the
// clock stamped at every call a stand-in answers. The steps' loops push
// their counter, call, remove the argument and count on; the interpreter
// pushes the position and the record for each decode and copies the next
// delta into the wait; a stream's end pushes the stream reset's six words
// and the callback's one; the decoder pushes the position for the word of
// E5h; the voice passes push each voice's record for its duration tick and
// count on after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/sound/snd_core.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SeqStretchCharges, Vga, Ega, Cga, Tandy);

constexpr uint16_t DATA = 0x5000;  // the test's own stream at DATA:0100

using call_clock::stretches;

// The decoder's stand-in: the event record gets the command `code` of `len`
// bytes (and its value word), the look ahead the next event's delta 5.
template <class P>
void decode_one(GameMachine<P>& m, uint8_t code, uint8_t len, uint16_t value = 0) {
    m.fake(P::Rid::seq_decode_event).action = [code, len, value] {
        const uint16_t rec = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        if (rec == P::ds::seq_event) {
            cpu_write_byte(P::dgroup, uint16_t(rec + snd::E_CODE), code);
            cpu_write_byte(P::dgroup, uint16_t(rec + snd::E_LEN), len);
            if (value) cpu_write_word(P::dgroup, uint16_t(rec + snd::E_VALUE), value);
        } else {
            cpu_write_word(P::dgroup, uint16_t(rec + snd::E_DELTA), 5);
            cpu_write_word(P::dgroup, uint16_t(rec + snd::E_DELTA + 2), 0);
        }
    };
}

// Channel n's stream at DATA:0100 with no wait; its record's offset.
template <class P>
uint16_t stream_at_data(GameMachine<P>& m, int n) {
    const uint16_t K = snd::channel<P>(n);
    m.set_ds_word(uint16_t(K + snd::CH_POS), 0x0100);
    m.set_ds_word(uint16_t(K + snd::CH_POS + 2), DATA);
    m.set_ds_dword(uint16_t(K + snd::CH_WAIT), 0);
    return K;
}

TYPED_TEST(SeqStretchCharges, TheClockStepsChargeEachPassOnBothSidesOfItsCall) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::seq_run_channel);
    m.fake(P::Rid::seq_update_music_voices);
    call_clock::CallClock<P> clock(before);
    // One music step of two channels: the step test and the voices' call,
    // the step's subtraction and the first channel test, a pass, the last
    // pass with the two failing tests and the end.
    m.set_ds_word(P::ds::seq_tempo_accum, 0);
    m.set_ds_word(P::ds::seq_tempo_step, 128);
    m.poke(P::dgroup, P::ds::snd_music_channel_count, {2});
    uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_music_tick).returned);
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{13, 12, 10, 12})) << "the music step";
    // The effect pass: eight channels, each pass its push and call and its
    // count and compare after the call.
    clock.reset();
    start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_effects_tick).returned);
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{12, 9, 9, 9, 9, 9, 9, 9, 8})) << "the effect pass";
}

TYPED_TEST(SeqStretchCharges, TheInterpreterChargesItsDecodesPushesAndTheWaitsCopy) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    // A volume command of 3 bytes at the stream's position.
    decode_one<P>(m, 0xDE, 3);
    m.fake(P::Rid::seq_set_channel_volume);
    call_clock::CallClock<P> clock(before);
    const uint16_t K = stream_at_data<P>(m, 2);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {2}).returned);
    // The tests and the pushes before the decode; after it ADD SP, the
    // record, the length's add and the code's test (9), the command's
    // dispatch (7 + 3) and the arm's pushes (6); after the command's call
    // its end (3), the record again and the position's test (6) and the
    // look ahead's pushes (6); then the wait's copy (5), the loop's wait
    // test, which leaves (3), and the end (5 and the RETF).
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{24, 9 + 7 + 3 + 6, 3 + 6 + 6, 5 + 3 + 5 + 1}));
    EXPECT_EQ(m.ds_dword(uint16_t(K + snd::CH_WAIT)), 4u);
}

// A bend: the value and the channel pushed, PUSH CS and the near call (the
// bend is the sequencer's own), then ADD SP and the jump out.
TYPED_TEST(SeqStretchCharges, ABendChargesItsPushesAndTheCallIntoTheSegment) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    decode_one<P>(m, 0xE5, 4, 0x1234);
    CallLog log;
    watch(m, log, P::Rid::seq_pitch_bend, "nw");
    call_clock::CallClock<P> clock(before);
    stream_at_data<P>(m, 2);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {2}).returned);
    EXPECT_EQ(log.lines, std::vector<std::string>{"seq_pitch_bend(2,1234)"});
    // After the decode ADD SP, the record again, the length's add and the
    // code's test, the command's dispatch, the bend's four; after the bend
    // its two and the command's end before the look ahead.
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{24, 9 + 7 + 3 + 4, 2 + 6 + 6, 5 + 3 + 5 + 1}));
}

// A note event by its path: the code's test against 80h, the velocity's
// copy below it, bit 7's AND, the music flag's test and with the music off
// the channel's; a note played: its pushes, PUSH CS and the call, ADD SP
// after. An event byte of EBh or above: the operand kept, the code's range
// test, no arm. Then the record again, the position's test and the look
// ahead's pushes.
TYPED_TEST(SeqStretchCharges, TheInterpretersNotesAndIdleCodesChargeTheirPaths) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint8_t code, music;
        int channel;
        std::vector<uint64_t> charged;
    };
    for (const Case& c : {Case{"a note played", 0x3C, 1, 2, {24, 9 + 2 + 2 + 3 + 5, 1 + 6 + 6, 5 + 3 + 5 + 1}},
                          Case{"a note with its velocity, played", 0xBC, 1, 2, {24, 9 + 2 + 3 + 5, 1 + 6 + 6, 5 + 3 + 5 + 1}},
                          Case{"an effect's note with the music off", 0x3C, 0, 17, {24, 9 + 2 + 2 + 3 + 2 + 5, 1 + 6 + 6, 5 + 3 + 5 + 1}},
                          Case{"a music note dropped", 0x3C, 0, 2, {24, 9 + 2 + 2 + 3 + 2 + 6 + 6, 5 + 3 + 5 + 1}},
                          Case{"an idle code", 0xEB, 1, 2, {24, 9 + 7 + 6 + 6, 5 + 3 + 5 + 1}}}) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        const auto before = call_clock::CallClock<P>::table();
        decode_one<P>(m, c.code, 2);
        m.fake(P::Rid::seq_note_on);
        call_clock::CallClock<P> clock(before);
        m.poke(P::dgroup, P::ds::snd_music_on, {c.music});
        stream_at_data<P>(m, c.channel);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {uint16_t(c.channel)}).returned);
        EXPECT_EQ(stretches(start), c.charged);
    }
}

// The stream commands' arms, from the decode to the look ahead's: ADD SP,
// the record, the length and the code's test (9), the dispatch (7 + 3),
// the arm, then the record again, the position's test and the look ahead's
// pushes (6 + 6). A return's depth test and its slot's copy; a restart's
// stores; a loop start's slot indices and stores; a loop end's depth test,
// indices, copy, count step and test, and on count 0 the depth's DEC and
// the jump; a call's depth step, index and two copies; a tempo on a music
// channel its division and store.
TYPED_TEST(SeqStretchCharges, TheStreamCommandsChargeTheirArmsSteps) {
    using P = TypeParam;
    using namespace snd;
    struct Case {
        const char* why;
        uint8_t code, call_depth, loop_depth, loop_count;
        uint64_t arm;
    };
    for (const Case& c : {Case{"a return", 0xD9, 1, 0, 0, 2 + 11}, Case{"a restart", 0xDB, 0, 0, 0, 7},
                          Case{"a loop start", 0xE2, 0, 0, 0, 15}, Case{"a loop end", 0xE3, 0, 1, 2, 2 + 15},
                          Case{"a loop's last end", 0xE3, 0, 1, 0, 2 + 15 + 2},
                          Case{"a loop end with no loop", 0xE3, 0, 0, 0, 2}, Case{"a call", 0xE6, 0, 0, 0, 17},
                          Case{"a tempo on a music channel", 0xDD, 0, 0, 0, 3 + 6}}) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        const auto before = call_clock::CallClock<P>::table();
        decode_one<P>(m, c.code, 2, 0x0300);
        call_clock::CallClock<P> clock(before);
        const uint16_t K = stream_at_data<P>(m, 2);
        m.set_ds_word(uint16_t(P::ds::seq_event + E_VALUE + 2), DATA);  // a call's target DATA:0300
        m.poke(P::dgroup, uint16_t(P::ds::seq_event + E_BYTE), {4});     // the operand
        m.poke(P::dgroup, uint16_t(K + CH_CALL_DEPTH), {c.call_depth});
        m.poke(P::dgroup, uint16_t(K + CH_LOOP_DEPTH), {c.loop_depth});
        m.poke(P::dgroup, uint16_t(K + CH_LOOP_COUNTS), {c.loop_count});
        for (uint16_t slot = 0; slot < 2; slot++) {
            m.set_ds_word(uint16_t(K + CH_CALL_STACK + 4 * slot), 0x0200);
            m.set_ds_word(uint16_t(K + CH_CALL_STACK + 4 * slot + 2), DATA);
        }
        m.set_ds_word(uint16_t(K + CH_LOOP_STARTS), 0x0200);
        m.set_ds_word(uint16_t(K + CH_LOOP_STARTS + 2), DATA);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {2}).returned);
        const std::vector<uint64_t> d = stretches(start);
        ASSERT_EQ(d.size(), 3u);
        EXPECT_EQ(d[1], 9u + 7 + 3 + c.arm + 6 + 6);
    }
}

TYPED_TEST(SeqStretchCharges, AStreamsEndChargesTheResetsPushesAndTheCallbacksCall) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::seq_channel_notes_off);
    m.fake(P::Rid::snd_set_channel_stream);
    m.fake(P::Rid::seq_play_event_note);  // the end callback's stand-in
    call_clock::CallClock<P> clock(before);
    m.poke(DATA, 0x0100, {0x00, 0xDA});
    const uint16_t K = snd::channel<P>(2);
    m.set_ds_word(uint16_t(K + snd::CH_POS), 0x0100);
    m.set_ds_word(uint16_t(K + snd::CH_POS + 2), DATA);
    m.set_ds_dword(uint16_t(K + snd::CH_WAIT), 0);
    const Far cb = GameMachine<P>::far_to(P::Rid::seq_play_event_note);
    m.set_ds_word(uint16_t(K + snd::CH_END_CB), cb.off);
    m.set_ds_word(uint16_t(K + snd::CH_END_CB + 2), cb.seg);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {2}).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1], 15u) << "the notes' call to the reset's";
    // The channel step to the end's arm with the decoder run on "00 DA"
    // (106), then the end's position cleared, the callback kept and the
    // notes' pushes, PUSH CS and the call (8).
    EXPECT_EQ(d[0], 106u + 8) << "the entry, the decode and the end's first stretch";
    EXPECT_EQ(d[2], 6u) << "the reset's call to the callback's: ADD SP, the kept callback's test, its push";
    EXPECT_EQ(d[3], 1u + 6 + 12) << "the callback's call to the return: the word removed, the record and the position's test";
}

// A whole decode by the event's kind, from the call to the RETF: the entry
// (DS's set-up 3, the frame, the position's copy and the delta's clearing
// 12); each number's byte 27 (its load, seven SHL/RCL pairs, the masked
// add, the store, the bit's test); the code's read and the dispatch's test
// 9, with the table's jump 3 more; the kind's arm; the length and the
// frame's end 8, the RETF 1.
TYPED_TEST(SeqStretchCharges, TheDecoderChargesEachNumbersByteAndEachKindsArm) {
    using P = TypeParam;
    constexpr uint64_t ENTRY = 3 + 12, BYTE = 27, CODE = 9, TABLE = 3, END = 8 + 1;
    const struct {
        const char* what;
        std::vector<uint8_t> event;
        uint64_t steps;
    } cases[] = {
        // the range tests (CMP with D9h, with 80h), the duration's clearing
        {"a note below 80h, one duration byte", {0x00, 0x3C, 0x01}, ENTRY + BYTE + CODE + 2 + 2 + 2 + BYTE + END},
        {"a note with its velocity, a two-byte delta and duration", {0x81, 0x00, 0x90, 0x40, 0x81, 0x00},
         ENTRY + 2 * BYTE + CODE + 2 + 2 + 4 + 2 + 2 * BYTE + END},
        {"a byte above the table", {0x00, 0xF0}, ENTRY + BYTE + CODE + 2 + END},
        {"a command without operands", {0x00, 0xDA}, ENTRY + BYTE + CODE + TABLE + END},
        {"a one-byte command", {0x00, 0xE0, 0x03}, ENTRY + BYTE + CODE + TABLE + 5 + END},
        {"a controller", {0x00, 0xDF, 0x07, 0x40}, ENTRY + BYTE + CODE + TABLE + 9 + END},
        {"a skipped block", {0x00, 0xE7, 0x02, 0x11, 0x22}, ENTRY + BYTE + CODE + TABLE + 6 + END},
        {"an empty data block", {0x00, 0xE8, 0x00}, ENTRY + BYTE + CODE + TABLE + 5 + 6 + END},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        for (size_t i = 0; i < c.event.size(); i++) m.poke(DATA, uint16_t(0x0100 + i), {c.event[i]});
        const uint64_t start = cpu_cycles;
        const CallResult r = m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.event.size());
        EXPECT_EQ(cpu_cycles - start, c.steps);
    }
}

TYPED_TEST(SeqStretchCharges, TheDecoderPushesThePositionForTheBendsWord) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::snd_read_far_word).action = [] { cpu_regs.AX = 0x1234; };
    call_clock::CallClock<P> clock(before);
    m.poke(DATA, 0x0100, {0x00, 0xE5, 0x34, 0x12});
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}}).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], 57u) << "the frame, the position's copy, the delta, the code, the dispatch and the pushes";
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::seq_event + snd::E_VALUE)), 0x1234);
}

TYPED_TEST(SeqStretchCharges, TheVoicePassesChargeTheDurationTicksCallAndTheCountAfterIt) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::seq_voice_note_off);
    call_clock::CallClock<P> clock(before);
    // Two sounding voices of music channel 3.
    m.poke(P::dgroup, P::ds::snd_voice_count, {2});
    for (uint16_t i = 0; i < 2; i++) {
        const uint16_t V = snd::voice<P>(i);
        m.poke(P::dgroup, uint16_t(V + snd::V_OWNER), {3});
        m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {1});
    }
    uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_update_music_voices).returned);
    // The frame with SI and DI, the count's test and the index (3 + 5 + 2 +
    // 1), the first voice's tests (8) and its push and call (3).
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{3 + 5 + 2 + 1 + 8 + 3, 16, 11})) << "the music voices' pass";
    // One sounding voice of effect channel 16 in the voice tick: the
    // owner's test, the pushes and the call, then the argument removed and
    // the instrument kept before the envelope. The driver's slots stamp too.
    m.poke(P::dgroup, P::ds::snd_voice_count, {1});
    m.poke(P::dgroup, uint16_t(snd::voice<P>(0) + snd::V_OWNER), {16});
    m.set_ds_word(P::ds::snd_driver_ptr, 0);
    m.set_ds_word(uint16_t(P::ds::snd_driver_ptr + 2), 0x9000);
    cpu_outside_call_hook = [](uint16_t, uint16_t) {
        call_clock::state().at.push_back(cpu_cycles);
        call_clock::state().lines.push_back("driver slot");
        cpu_regs.SP = uint16_t(cpu_regs.SP + 4);  // RETF
    };
    clock.reset();
    start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_update_voices).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 4u) << "the duration tick, slot 13, slot 16";
    // The frame, the index and the count's test (3 + 3 + 1 + 2), the record
    // kept and the state's test (6), the owner's test (2), the push and call.
    EXPECT_EQ(d[0], 3u + 3 + 1 + 2 + 6 + 2 + 3) << "the entry to the duration tick's call";
    EXPECT_EQ(d[1], 33u) << "the duration tick's call to slot 13's (the four phases' tests among it)";
}


// One voice's tick by the path its envelope, modulation and step table take,
// as the steps over a voice whose phase is 0 and whose instrument runs
// neither: the four phase tests are charged on every tick; a phase's step
// (6, the attack's peak 2 + 3 + the phase's store and the decay's JMP, the
// decay's reach 3, the sustain 3, the release 4); each counter's test 2 and
// its DEC and JMP out 2 (the modulation's time 3, the 7FFFh test 1, its DEC
// 1; the step table's time 3); the modulation's step 11, below 0 one more,
// at its limit 3 more; the step table's step 8.
TYPED_TEST(SeqStretchCharges, TheVoiceTickChargesTheEnvelopesModulationsAndStepTablesPaths) {
    using P = TypeParam;
    using namespace snd;
    constexpr uint16_t INSTR = 0x0200;  // the instrument at DATA:0200
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint16_t>> voice_words, voice_bytes, instr_words, instr_bytes;
        uint64_t more;
    };
    const Case cases[] = {
        {"attack below the peak", {{V_LEVEL, 0}}, {{V_PHASE, 1}}, {{I_ATTACK, 1}, {I_PEAK, 100}}, {}, 6},
        {"attack to the peak, then decay", {{V_LEVEL, 99}}, {{V_PHASE, 1}},
         {{I_ATTACK, 5}, {I_PEAK, 100}, {I_SUSTAIN, 50}, {I_DECAY, 1}}, {}, 6 + 7 + 6},
        {"attack to the peak, then sustain", {{V_LEVEL, 99}}, {{V_PHASE, 1}},
         {{I_ATTACK, 5}, {I_PEAK, 100}, {I_SUSTAIN, 100}}, {}, 6 + 6 + 3},
        {"decay to the sustain", {{V_LEVEL, 51}}, {{V_PHASE, 2}}, {{I_DECAY, 5}, {I_SUSTAIN, 50}}, {}, 6 + 3 + 3},
        {"sustain 0, then release", {{V_LEVEL, 10}}, {{V_PHASE, 3}}, {}, {}, 3 + 4},
        {"modulation delayed", {{V_MOD_DELAY, 3}}, {}, {}, {{I_MOD_ON, 1}}, 2 + 2},
        {"modulation over", {}, {}, {}, {{I_MOD_ON, 1}}, 2 + 3},
        {"modulation without end, counting down", {{V_MOD_TIME, 0x7FFF}}, {{V_MOD_COUNT, 2}}, {}, {{I_MOD_ON, 1}},
         2 + 3 + 1 + 2 + 2},
        {"modulation's step up", {{V_MOD_TIME, 5}, {V_MOD_STEP, 3}}, {}, {{I_MOD_LIMIT, 10}}, {{I_MOD_ON, 1}},
         2 + 5 + 2 + 11},
        {"modulation's step down below 0 to its limit, turned", {{V_MOD_TIME, 5}, {V_MOD_STEP, 3}}, {{V_MOD_DIR, 2}},
         {{I_MOD_LIMIT, 2}}, {{I_MOD_ON, 1}, {I_MOD_SHAPE, 1}}, 2 + 5 + 2 + 11 + 1 + 3},
        {"step table delayed", {{V_STEP_DELAY, 2}}, {}, {}, {{I_STEP_ON, 1}}, 2 + 2},
        {"step table's step", {{V_STEP_TIME, 3}}, {}, {}, {{I_STEP_ON, 1}}, 2 + 3 + 2 + 8},
        {"step table counting down", {{V_STEP_TIME, 3}}, {{V_STEP_COUNT, 1}}, {}, {{I_STEP_ON, 1}}, 2 + 3 + 2 + 2},
    };
    auto tick = [&](const Case* c) {
        GameMachine<P> m;
        for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
        const uint16_t V = voice<P>(0);
        m.poke(P::dgroup, P::ds::snd_voice_count, {1});
        m.poke(P::dgroup, uint16_t(V + V_OWNER), {3});
        m.poke(P::dgroup, uint16_t(V + V_STATE), {1});
        m.poke(P::dgroup, uint16_t(V + V_PHASE), {0});
        m.set_ds_word(uint16_t(V + V_INSTR), INSTR);
        m.set_ds_word(uint16_t(V + V_INSTR + 2), DATA);
        if (c) {
            for (auto [at, w] : c->voice_words) m.set_ds_word(uint16_t(V + at), w);
            for (auto [at, b] : c->voice_bytes) m.poke(P::dgroup, uint16_t(V + at), {uint8_t(b)});
            for (auto [at, w] : c->instr_words) m.poke(DATA, uint16_t(INSTR + at), {uint8_t(w), uint8_t(w >> 8)});
            for (auto [at, b] : c->instr_bytes) m.poke(DATA, uint16_t(INSTR + at), {uint8_t(b)});
        }
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(uint16_t(P::ds::snd_driver_ptr + 2), 0x9000);
        cpu_outside_call_hook = [](uint16_t, uint16_t) { cpu_regs.SP = uint16_t(cpu_regs.SP + 4); };  // RETF
        const uint64_t start = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::seq_update_voices).returned);
        cpu_outside_call_hook = nullptr;
        return cpu_cycles - start;
    };
    const uint64_t plain = tick(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tick(&c) - plain, c.more);
    }
}

// The timer callback's 72 bytes hold each of its tests in its shortest form,
// so each path charges the tests it reaches: the driver pointer's, the gate's
// and the guard's before the voices' call, the playing byte's and the pause
// byte's before the music step or the music voices' call.
TYPED_TEST(SeqStretchCharges, TheTimerCallbackChargesTheTestsOfItsPath) {
    using P = TypeParam;
    const struct {
        const char* what;
        bool driver;
        uint16_t busy, guard;
        uint8_t playing, paused;
        std::vector<uint64_t> steps;
    } cases[] = {
        {"no driver", false, 0, 0, 1, 0, {8}},
        {"busy", true, 1, 0, 1, 0, {10}},
        {"already running", true, 0, 1, 1, 0, {12}},
        {"music playing", true, 0, 0, 1, 0, {13, 6, 3, 3}},
        {"music paused", true, 0, 0, 1, 1, {13, 6, 2, 3}},
        {"no music", true, 0, 0, 0, 0, {13, 4, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        const auto before = call_clock::CallClock<P>::table();
        for (auto id : {P::Rid::seq_update_voices, P::Rid::seq_music_tick, P::Rid::seq_update_music_voices,
                        P::Rid::seq_effects_tick})
            m.fake(id);
        call_clock::CallClock<P> clock(before);
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(uint16_t(P::ds::snd_driver_ptr + 2), c.driver ? 0x9000 : 0);
        m.set_ds_word(P::ds::snd_busy, c.busy);
        m.set_ds_word(P::ds::seq_tick_guard, c.guard);
        m.poke(P::dgroup, P::ds::snd_music_playing, {c.playing});
        m.poke(P::dgroup, P::ds::snd_paused, {c.paused});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::seq_timer_tick).returned);
        EXPECT_EQ(stretches(start), c.steps);
        EXPECT_EQ(m.ds_word(P::ds::seq_tick_guard), c.guard);
    }
}

// Routines whose bytes fix their instructions: the instrument lookup's 38
// (frame with SI and DS, eight for the entry, four to leave) and the
// frequency note's 56 (frame, six stores and the frequency's load, the
// pushes and the call; ADD SP and the frame's end after it, one run where
// the call returns, 31h in).
TYPED_TEST(SeqStretchCharges, TheLookupAndTheFrequencyNoteChargeWhatTheirBytesHold) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::seq_play_event_note).off;
    std::vector<uint16_t> returns;
    m.fake(P::Rid::seq_note_on).action = [&m, &returns, entry] {
        returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
    };
    call_clock::CallClock<P> clock(before);
    const uint16_t K = snd::channel<P>(2);
    m.set_ds_word(uint16_t(K + snd::CH_INSTR_TABLE), 0x0100);
    m.set_ds_word(uint16_t(K + snd::CH_INSTR_TABLE + 2), DATA);
    m.poke(DATA, 0x0114, {0x34, 0x12, 0x78, 0x56});
    uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_lookup_instrument, {0x0105, K}).returned);
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{18}));
    EXPECT_EQ(cpu_regs.AX, 0x1234);
    EXPECT_EQ(cpu_regs.DX, 0x5678);
    clock.reset();
    start = cpu_cycles;
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::seq_play_event_note, {0x0440, 2}).returned);
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{17, 4}));
    EXPECT_EQ(returns, std::vector<uint16_t>{0x31});
    EXPECT_EQ(blocks.ips_in(entry, uint16_t(entry + 0x38)), (std::vector<uint16_t>{entry, entry, uint16_t(entry + 0x31)}));
}

// The early ways out charge their tests and the whole frame's end: a note on
// a channel without an instrument (the pointer's test, AX = -1, POP DS, POP
// BP, RETF) and a step of a channel without a stream (the wait's and the
// position's tests, SP back to the saved DS, POP DS, POP BP, RETF).
TYPED_TEST(SeqStretchCharges, TheEarlyExitsChargeTheirTestsAndTheFramesEnd) {
    using P = TypeParam;
    GameMachine<P> m;
    uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_note_on, {P::ds::seq_event, 1}).returned);
    EXPECT_EQ(cpu_cycles - start, 3u + 9 + 4 + 1);  // SUB SP,4 and SP back to the saved DS among them
    EXPECT_EQ(cpu_regs.AX, 0xFFFF);
    start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {3}).returned);
    EXPECT_EQ(cpu_cycles - start, 3u + 9 + 6 + 1);
}

// The output channel's store charges its thirteen instructions: PUSH BP,
// MOV BP,SP; PUSH DS, MOV AX,DGROUP, MOV DS,AX; MOV AX,4Ch, IMUL, MOV BX,AX;
// MOV AL,[BP+8], the store; POP DS, POP BP, RETF.
TYPED_TEST(SeqStretchCharges, TheOutputChannelsStoreChargesItsFrameBothWays) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_set_output_channel, {3, 0x0109}).returned);
    EXPECT_EQ(cpu_cycles - start, 13u);
    EXPECT_EQ(m.byte(P::dgroup, uint16_t(snd::channel<P>(3) + snd::CH_OUTPUT)), 0x09);
}

}  // namespace JABWELL_TEST_ID
