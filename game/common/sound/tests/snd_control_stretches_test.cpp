// The sound controls' stretches between their calls: the fade's waits push
// their count and clean up after it, each volume pass removes the
// argument and counts on after its call, and the fade steps down and stops
// the music with charged steps, and an effect's start charges its tests, its
// volume and the stream call's pushes, seen from the clock stamped at every
// call a stand-in or the driver answers; its refusals charge their way out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/sound/snd_core.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SndControlStretches, Vga, Ega, Cga, Tandy);

constexpr uint16_t DRIVER = 0x9000;

using call_clock::stretches;

// A driver whose every slot call stamps the clock among the stand-ins'.
void stamp_driver_calls() {
    cpu_outside_call_hook = [](uint16_t, uint16_t) {
        call_clock::state().at.push_back(cpu_cycles);
        call_clock::state().lines.push_back("driver slot");
        cpu_regs.SP = uint16_t(cpu_regs.SP + 4);  // RETF
    };
}

template <class P>
struct Stands {
    GameMachine<P> m;
    typename call_clock::CallClock<P>::Table before = call_clock::CallClock<P>::table();
    Stands() {
        for (auto id : {P::Rid::snd_set_music_channels_volume, P::Rid::timer_set_deadline,
                        P::Rid::timer_wait_deadline, P::Rid::snd_stop_music, P::Rid::seq_set_channel_volume})
            m.fake(id);
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(uint16_t(P::ds::snd_driver_ptr + 2), DRIVER);
        stamp_driver_calls();
    }
};

TYPED_TEST(SndControlStretches, TheFadesStepsWaitsAndStopChargeEveryInstructionRun) {
    using P = TypeParam;
    Stands<P> s;
    call_clock::CallClock<P> clock(s.before);
    // Two steps, volumes 4 and 2: the frame (its four bytes for the slot's
    // address) with SI saved, the music volume read, kept and tested before
    // the first; each the step's pushes and call, the busy word cleared, the
    // wait's two calls, the step down, and at the end the stop's call, the
    // driver's kind tested, POP SI and the frame's end.
    s.m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
    s.m.poke(P::dgroup, P::ds::snd_music_volume, {4});
    uint64_t start = cpu_cycles;
    ASSERT_TRUE(s.m.call(P::Rid::snd_fade_out_music, {1}).returned);
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{18, 7, 2, 10, 7, 2, 6, 7}));
    // A MIDI driver: the master volume's sends (each with the slot's address
    // taken), the pause and the last send.
    s.m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
    clock.reset();
    start = cpu_cycles;
    ASSERT_TRUE(s.m.call(P::Rid::snd_fade_out_music, {1}).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_GE(d.size(), 9u);
    EXPECT_EQ(std::vector<uint64_t>(d.begin(), d.begin() + 4), (std::vector<uint64_t>{25, 8, 2, 22}));
    EXPECT_EQ(std::vector<uint64_t>(d.end() - 5, d.end()), (std::vector<uint64_t>{6, 8, 2, 13, 6}));
}

TYPED_TEST(SndControlStretches, TheVolumePassesChargeTheRunAfterEachCall) {
    using P = TypeParam;
    Stands<P> s;
    s.m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
    // The real channel pass under the others' calls.
    P::fn[size_t(P::Rid::snd_set_music_channels_volume)] = s.before[size_t(P::Rid::snd_set_music_channels_volume)];
    call_clock::CallClock<P> clock(s.before);
    struct Case {
        const char* why;
        typename P::Rid id;
        uint8_t effects_on;
        uint64_t between;  // the stretch from the first channel's call to the second's
    };
    const Case cases[] = {
        // The sequencer's volume routine lies in another code segment: each
        // call is one CALL FAR.
        // ADD SP, INC; the count byte read, widened, compared, the jump; the
        // volume and the channel pushed, the call
        {"the music channels", P::Rid::snd_set_music_channels_volume, 1, 2 + 4 + 3},
        // ADD SP, INC, CMP, JLE; the kept byte loaded, widened, pushed with
        // the channel, the call
        {"effects on", P::Rid::snd_effects_enable, 0, 4 + 5},
        // the same with the record pointer's step; the volume byte loaded
        // and kept, 0 and the channel pushed, the call
        {"effects off", P::Rid::snd_effects_disable, 1, 5 + 6},
        // ADD SP; the pointer's step, INC, CMP, JL; the flag and the number
        // tested (effects off); the byte kept by the number, 0 and the
        // channel pushed, the call
        {"the pause", P::Rid::snd_pause, 0, 1 + 4 + 4 + 7},
        // ADD SP; INC, CMP, JL; the two tests; the number into BX, its byte
        // loaded and widened, both pushed, the call
        {"the resume", P::Rid::snd_resume, 0, 1 + 3 + 4 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        s.m.poke(P::dgroup, P::ds::snd_music_channel_count, {3});
        s.m.poke(P::dgroup, P::ds::snd_effects_on, {c.effects_on});
        clock.reset();
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(s.m.call(c.id, {0x40}).returned);
        const std::vector<uint64_t> d = stretches(start);
        ASSERT_GE(d.size(), 3u);
        EXPECT_EQ(d[1], c.between);
    }
}

// The music switch's two sequencer calls are CALL FAR: the two stores, the
// count's CMP and JZ, then its notes-off pushes (the count less 1 and 0)
// and the call; ADD SP and the voice update's call; the busy word's store
// and RETF. With no music channel the JZ goes straight to the update.
TYPED_TEST(SndControlStretches, TheMusicSwitchCallsTheSequencerByCallFar) {
    using P = TypeParam;
    struct Case {
        uint8_t channels;
        std::vector<uint64_t> runs;
    };
    for (const Case& c : {Case{3, {4 + 7, 1 + 1, 2}}, Case{0, {4 + 1, 2}}}) {
        SCOPED_TRACE(int(c.channels));
        GameMachine<P> m;
        const auto before = call_clock::CallClock<P>::table();
        m.fake(P::Rid::seq_channel_notes_off);
        m.fake(P::Rid::seq_update_voices);
        call_clock::CallClock<P> clock(before);
        m.poke(P::dgroup, P::ds::snd_music_channel_count, {c.channels});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::snd_music_disable).returned);
        EXPECT_EQ(stretches(start), c.runs);
    }
}

// The music volume's setter: its 22 bytes hold seven instructions up to
// the channels' routine's call (PUSH BP; MOV BP,SP; MOV AL,[BP+6]; the
// byte's store; PUSH word [BP+6]; PUSH CS; CALL) and three after it
// (ADD SP,2; POP BP; RETF).
TYPED_TEST(SndControlStretches, TheMusicVolumeSetterChargesEachSideOfItsCall) {
    using P = TypeParam;
    Stands<P> s;
    call_clock::CallClock<P> clock(s.before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(s.m.call(P::Rid::snd_set_music_volume, {100}).returned);
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{7, 3}));
    EXPECT_EQ(s.m.byte(P::dgroup, P::ds::snd_music_volume), 100);
}

TYPED_TEST(SndControlStretches, AnEffectsStartChargesItsTestsItsVolumeAndItsCallsPushes) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::snd_set_channel_stream);
    m.fake(P::Rid::snd_stop_effect_channel);
    call_clock::CallClock<P> clock(before);
    m.poke(0x5000, 0x0000, {0, 0, 0, 0, 0, 1, 2});  // an effect header: +5 = 1, two tracks
    m.poke(P::dgroup, P::ds::snd_effects_on, {1});
    m.poke(P::dgroup, P::ds::snd_effects_volume, {100});
    // A channel given: the tests, the volume's scaling, the stream call.
    uint64_t start = cpu_cycles;
    CallResult r = m.call(P::Rid::snd_start_effect, {Far{0, 0x5000}, 18, 64, 100});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 18);
    // After the call: ADD SP, the channel into AX, POP SI, POP DI, MOV SP,BP,
    // POP BP, RETF.
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{46, 7}));
    // Every effect channel busy at the same priority: channel 22 taken
    // over, its stop's pushes and ADD SP, then the stream call.
    for (uint16_t c = 16; c <= 23; c++) {
        const uint16_t K = snd::channel<P>(c);
        m.set_ds_word(uint16_t(K + snd::CH_POS + 2), 0x5000);
        m.poke(P::dgroup, uint16_t(K + snd::CH_PRIORITY), {64});
    }
    clock.reset();
    start = cpu_cycles;
    r = m.call(P::Rid::snd_start_effect, {Far{0, 0x5000}, 0xFFFF, 64, 100});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 22);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 3u);
    // Before the stop: the search's eight busy channels (7 each), the
    // take-over's set-up, its seven channels (each a candidate at the same
    // priority: 9), the compare, the reservation's test, the pushes.
    EXPECT_EQ(d[0], 27u + 2 + 8 * 7 + 4 + 7 * 9 + 4 + 3 + 3);
    EXPECT_EQ(d[1], 21u) << "the stop's ADD SP, the channel's store and test, the stream call's run";
    EXPECT_EQ(d[2], 7u);
}

// The refusals return -1 (MOV AX,-1 and the JMP) through the same exit as
// a start: the two pops, MOV SP,BP (the frame holds eight bytes of
// locals), POP BP and RETF. The effects' test falls into the return of -1;
// the header's tests jump back to it.
TYPED_TEST(SndControlStretches, AnEffectsRefusalsChargeTheWholeWayOut) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint8_t on, kind;
        uint16_t seg;
        uint64_t charged;
    };
    const Case cases[] = {
        {"effects off", 0, 1, 0x5000, 14},
        {"no header", 1, 1, 0, 17},
        {"a header not prepared", 1, 2, 0x5000, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        Fake& stream = m.fake(P::Rid::snd_set_channel_stream);
        m.poke(0x5000, 0x0000, {0, 0, 0, 0, 0, c.kind, 2});
        m.poke(P::dgroup, P::ds::snd_effects_on, {c.on});
        m.poke(P::dgroup, P::ds::snd_effects_volume, {100});
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::snd_start_effect, {Far{0, c.seg}, 18, 64, 100});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0xFFFF);
        EXPECT_EQ(stream.count(), 0u);
        EXPECT_EQ(cpu_cycles - start, c.charged);
    }
}

// The song's start: the busy word and the stop's call, the record's tests
// (each refusal leaving after its own), the driver's reset, the tempo and
// the count, the stream call's seven words, and the end (MOV SP,BP: the
// frame keeps the slot's address).
TYPED_TEST(SndControlStretches, ASongsStartChargesItsTestsAndItsCallsPushes) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t seg;
        uint8_t b4, b5;
        std::vector<uint64_t> charged;
    };
    const Case cases[] = {
        {"no song", 0, 0, 1, {6, 3 + 3}},
        {"byte +4 set", 0x5000, 1, 1, {6, 3 + 3 + 3}},
        {"not prepared", 0x5000, 0, 0, {6, 3 + 3 + 2 + 3}},
        {"started", 0x5000, 0, 1, {6, 3 + 3 + 2 + 4 + 1, 10 + 18, 3 + 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Stands<P> s;
        CallLog log;
        watch(s.m, log, P::Rid::snd_stop_music, "");
        watch(s.m, log, P::Rid::snd_set_channel_stream, "nnfnnn");
        call_clock::CallClock<P> clock(s.before);
        // One instrument slot, two tracks.
        s.m.poke(0x5000, 0x0000, {0, 0, 0, 0, c.b4, c.b5, 1, 0, 0, 0, 0, 2});
        CallStretches stretches(log);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(s.m.call(P::Rid::snd_start_music, {Far{0, c.seg}}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_EQ(call_clock::stretches(start), c.charged);
        if (c.charged.size() == 4) {
            EXPECT_EQ(log.lines.back(), "snd_set_channel_stream(0,1,5000:0000,12,0,32)");
        }
    }
}

// The idle test charges each way out its own run: the tests up to the one
// that answers and the exit after it (MOV AX,1, or XOR AX,AX and the JMP),
// POP BP and RETF.
TYPED_TEST(SndControlStretches, TheIdleTestChargesEachWayOutItsOwnRun) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint8_t on;
        uint16_t channel, seg;
        uint16_t idle;
        uint64_t charged;
    };
    const Case cases[] = {
        {"effects off", 0, 20, 0x5000, 1, 4 + 3},
        {"below the effects", 1, 15, 0x5000, 1, 4 + 2 + 3},
        {"-1, a refused start", 1, 0xFFFF, 0x5000, 1, 4 + 2 + 3},
        {"above the effects", 1, 24, 0x5000, 1, 4 + 2 + 2 + 3},
        {"no stream", 1, 20, 0, 1, 4 + 2 + 2 + 7 + 3},
        {"playing", 1, 20, 0x5000, 0, 4 + 2 + 2 + 7 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::snd_effects_on, {c.on});
        if (c.channel < snd::CHANNEL_COUNT)
            m.set_ds_word(uint16_t(snd::channel<P>(c.channel) + snd::CH_POS + 2), c.seg);
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::snd_effect_channel_idle, {c.channel});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.idle);
        EXPECT_EQ(cpu_cycles - start, c.charged);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Routines that call nothing (or only a stand-in at their end), charged by
// path: the music's end test leaves by each of its four tests; the
// reservation's search keeps its result and tests it and the number after
// every pass; the effect start's own search stops at the first free
// channel.
TYPED_TEST(SndControlStretches, TheQueriesAndSearchesChargeEachPathItsOwnRun) {
    using P = TypeParam;
    using snd::channel;
    struct Case {
        const char* why;
        typename P::Rid id;
        std::vector<uint16_t> args;
        uint8_t paused, music_on, count, effects_on;
        std::vector<uint16_t> playing;   // channels with a stream
        std::vector<uint16_t> reserved;  // effect channels reserved
        uint16_t ax;
        uint64_t charged;
    };
    const std::vector<uint16_t> all = {16, 17, 18, 19, 20, 21, 22, 23};
    const Case cases[] = {
        // the frame and saves, each test passed, MOV AX,1 and the exit (6),
        // or XOR AX,AX, the JMP and the exit (7)
        {"music held", P::Rid::snd_music_finished, {}, 1, 1, 3, 1, {}, {}, 1, 7 + 6},
        {"music off", P::Rid::snd_music_finished, {}, 0, 0, 3, 1, {}, {}, 1, 7 + 2 + 6},
        {"no music channels", P::Rid::snd_music_finished, {}, 0, 1, 0, 1, {}, {}, 1, 7 + 2 + 5 + 6},
        {"the third channel playing", P::Rid::snd_music_finished, {}, 0, 1, 3, 1, {2}, {}, 0,
         7 + 2 + 5 + 2 + 2 * (3 + 4) + 3 + 7},
        {"no channel playing", P::Rid::snd_music_finished, {}, 0, 1, 3, 1, {}, {}, 1, 7 + 2 + 5 + 2 + 3 * (3 + 4) + 6},
        // the frame and the test, the two stores, the exit
        {"a channel given", P::Rid::snd_reserve_effect_channel, {18, 9}, 0, 1, 0, 1, {}, {}, 18, 7 + 7 + 4 + 2},
        // 16 and 17 busy (9 each), 18 idle but reserved (11), 19 taken (10)
        {"a channel searched", P::Rid::snd_reserve_effect_channel, {0xFFFF, 9}, 0, 1, 0, 1, {16, 17}, {18}, 19,
         7 + 3 + 9 + 9 + 11 + 10 + 4 + 7 + 6},
        {"every channel busy", P::Rid::snd_reserve_effect_channel, {0xFFFF, 9}, 0, 1, 0, 1, all, {}, 0xFFFF,
         7 + 3 + 8 * 9 + 4 + 6},
        // the given channel's start (44 to the call, 7 after) with the
        // search's set-up, 16 busy (7), 17 idle but reserved (9), 18 free (5)
        // and the channel's store
        {"an effect's channel searched", P::Rid::snd_start_effect, {0, 0x5000, 0xFFFF, 64, 100}, 0, 1, 0, 1, {16},
         {17}, 18, 46 + 2 + 7 + 9 + 5 + 1 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        m.fake(P::Rid::snd_set_channel_stream);
        m.poke(0x5000, 0x0000, {0, 0, 0, 0, 0, 1, 2});  // an effect header: +5 = 1
        m.poke(P::dgroup, P::ds::snd_paused, {c.paused});
        m.poke(P::dgroup, P::ds::snd_music_on, {c.music_on});
        m.poke(P::dgroup, P::ds::snd_music_channel_count, {c.count});
        m.poke(P::dgroup, P::ds::snd_effects_on, {c.effects_on});
        m.poke(P::dgroup, P::ds::snd_effects_volume, {100});
        for (uint16_t k : c.playing) m.set_ds_word(uint16_t(channel<P>(k) + snd::CH_POS + 2), 0x5000);
        for (uint16_t k : c.reserved) m.poke(P::dgroup, uint16_t(P::ds::snd_effect_reserved + k), {1});
        const uint64_t start = cpu_cycles;
        CallResult r = c.args.empty()      ? m.call(c.id)
                       : c.args.size() == 2 ? m.call(c.id, {c.args[0], c.args[1]})
                                            : m.call(c.id, {Far{c.args[0], c.args[1]}, c.args[2], c.args[3], c.args[4]});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(cpu_cycles - start, c.charged);
    }
}

}  // namespace JABWELL_TEST_ID
