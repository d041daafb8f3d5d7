// What the sound interface's routines read, and in which order: loop counters
// kept in the frame are read where each step uses them, and a path reads
// only what its own steps read.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/common/sound/snd_core.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/snd_driver_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SndControlReadings, Vga, Ega, Cga, Tandy);

// The pause and the resume on a non-MIDI driver: per channel the effects'
// flag (f); the counter at [BP-2] (c) for the compare with 16 where the
// flag is not 1; a channel taken: the counter into BX, the volume byte (v:
// the channel's, or the one kept for it), the counter pushed; then the
// counter's INC and compare. The pause then counts its 16 voice records
// down at [BP-4] (l), one DEC each (the resume keeps SI there).
TYPED_TEST(SndControlReadings, ThePauseCountersAreReadInTheFrameAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 2;
    for (const typename P::Rid id : {P::Rid::snd_pause, P::Rid::snd_resume})
        for (const uint8_t on : {uint8_t(0), uint8_t(1)}) {
            SCOPED_TRACE(std::string(P::addr[size_t(id)].name) + (on ? ", effects on" : ", effects off"));
            const bool pause = id == P::Rid::snd_pause;
            GameMachine<P> m;
            DriverLog drv;
            drv.install_for<P>(m);
            m.fake(P::Rid::seq_set_channel_volume);
            m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
            m.poke(P::dgroup, P::ds::snd_effects_on, {on});
            std::vector<ReadSeen> seen;
            {
                ReadLog log;
                ASSERT_TRUE(m.call(id).returned);
                seen = log.all();
            }
            std::string got;
            for (const ReadSeen& r : seen) {
                if (r.linear == RoutineMachine::lin(P::dgroup, P::ds::snd_effects_on)) got += 'f';
                if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP - 2))) got += 'c';
                if (pause && r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP - 4))) got += 'l';
                for (uint16_t c = 0; c < snd::CHANNEL_COUNT; c++) {
                    const uint16_t v = pause ? uint16_t(snd::channel<P>(c) + snd::CH_VOLUME)
                                             : uint16_t(P::ds::snd_pause_volumes + c);
                    if (r.linear == RoutineMachine::lin(P::dgroup, v)) got += 'v';
                }
            }
            std::string want;
            for (uint16_t c = 0; c < snd::CHANNEL_COUNT; c++) {
                want += on ? "f" : "fc";
                if (on || c < snd::FIRST_EFFECT) want += "cvc";
                want += "cc";
            }
            if (pause) want += std::string(16, 'l');
            EXPECT_EQ(got, want);
        }
}

// The effect start reads its frame words where each step uses them: the
// flag alone when effects are off; the header's two words at the 0:0 test,
// at the +5 test and at the +6 read, and pushed segment first; the channel
// at each compare with -1, twice pushed and into AX at the end; the
// priority at the take-over's compare (after the search) and at its push;
// the volume where it is scaled and where it is pushed. Letters: o and s
// the header's offset and segment, c the channel, p the priority, v the
// volume, f the effects' flag.
TYPED_TEST(SndControlReadings, TheEffectStartReadsEachFrameWordWhereItsStepUsesIt) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000;                                   // the test's own place: the header
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 10 - 4 - 2;   // five words, return address, BP
    struct Case {
        const char* what;
        uint8_t effects_on, volume;
        uint16_t channel;
        bool all_busy;
        std::string want;
    };
    const Case cases[] = {
        {"effects off", 0, 100, 0xFFFF, false, "f"},
        {"a given channel", 1, 100, 18, false, "f" "os" "os" "v" "c" "c" "os" "pv" "so" "cc" "c"},
        {"effects at volume 0", 1, 0, 18, false, "f" "os" "os" "c" "c" "os" "pv" "so" "cc" "c"},
        {"the first free", 1, 100, 0xFFFF, false, "f" "os" "os" "v" "c" "c" "os" "pv" "so" "cc" "c"},
        {"taken over", 1, 100, 0xFFFF, true, "f" "os" "os" "v" "c" "p" "c" "os" "pv" "so" "cc" "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.fake(P::Rid::snd_set_channel_stream);
        m.fake(P::Rid::snd_stop_effect_channel);
        m.poke(DATA, 0, {0, 0, 0, 0, 0, 1, 2});  // prepared (+5 = 1), two tracks
        m.poke(P::dgroup, P::ds::snd_effects_on, {c.effects_on});
        m.poke(P::dgroup, P::ds::snd_effects_volume, {c.volume});
        if (c.all_busy)
            for (uint16_t k = 16; k <= 23; k++) {
                m.set_ds_word(uint16_t(snd::channel<P>(k) + snd::CH_POS + 2), DATA);
                m.poke(P::dgroup, uint16_t(snd::channel<P>(k) + snd::CH_PRIORITY), {64});
            }
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_start_effect, {Far{0, DATA}, c.channel, 64, 100}).returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& r : seen) {
            if (r.linear == RoutineMachine::lin(P::dgroup, P::ds::snd_effects_on)) got += 'f';
            got += read_letters({r}, RoutineMachine::lin(P::dgroup, BP),
                                {{6, 'o'}, {8, 's'}, {10, 'c'}, {12, 'p'}, {14, 'v'}});
        }
        EXPECT_EQ(got, c.want);
    }
}

// The driver's unload ORs the pointer's two words, then compares the null
// driver's offset in memory and, where it matches, its segment; a driver
// freed has its pointer pushed segment word first. Letters: o and s the
// pointer's offset and segment words (each slot's address reads them too).
TYPED_TEST(SndControlReadings, TheUnloadReadsThePointerAtEachTestAndPushesItSegmentFirst) {
    using P = TypeParam;
    struct Case {
        const char* what;
        Far driver;
        std::string want;
    };
    const Case cases[] = {
        {"none", Far{0, 0}, "os"},
        {"the null driver", P::cs::null_driver, "os" "o" "s"},
        // At offset 0: where the null driver's offset is 0 too, its segment
        // is compared as well.
        {"a driver", Far{0, DriverLog::SEGMENT},
         std::string("os" "o") + (P::cs::null_driver.off == 0 ? "s" : "") + "os" "os" "so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install();
        m.set_ds_word(P::ds::snd_driver_ptr, c.driver.off);
        m.set_ds_word(uint16_t(P::ds::snd_driver_ptr + 2), c.driver.seg);
        m.fake(P::Rid::timer_remove_callback);
        Fake& free = m.fake(P::Rid::mem_free);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_unload_driver, {}).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, P::ds::snd_driver_ptr), {{0, 'o'}, {2, 's'}}),
                  c.want);
        if (c.driver.seg == DriverLog::SEGMENT) {
            ASSERT_EQ(free.count(), 1u);
            EXPECT_EQ(free.arg(0, 1), DriverLog::SEGMENT);
        }
    }
}

// The voice update's arguments are read as they are pushed, last first:
// the instrument's segment (s) and offset (o), the channel record (c), the
// driver voice (d); the voice pass reads the instrument once before, for
// its frame. Voice 0 of the pause's 16 and of the voice pass's one.
TYPED_TEST(SndControlReadings, TheVoiceUpdatesArgumentsAreReadAsTheyArePushed) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    const uint16_t V = snd::voice<P>(0);
    for (const typename P::Rid id : {P::Rid::snd_pause, P::Rid::seq_update_voices}) {
        SCOPED_TRACE(P::addr[size_t(id)].name);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        m.fake(P::Rid::seq_set_channel_volume);
        for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
        m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
        m.poke(P::dgroup, P::ds::snd_voice_count, {1});
        m.poke(P::dgroup, uint16_t(V + snd::V_STATE), {1});
        m.poke(P::dgroup, uint16_t(V + snd::V_OWNER), {3});
        m.set_ds_word(uint16_t(V + snd::V_INSTR), INSTR);
        m.set_ds_word(uint16_t(V + snd::V_INSTR + 2), DATA);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(id).returned);
            seen = log.all();
        }
        const std::string want = id == P::Rid::snd_pause ? "socd" : "os" "socd";
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, V),
                               {{snd::V_INSTR, 'o'}, {snd::V_INSTR + 2, 's'}, {snd::V_CHANNEL, 'c'}, {snd::V_DRIVER_VOICE, 'd'}}),
                  want);
    }
}

// The effect start on a given channel pushes its arguments last first: the
// effects' volume (e), the priority (p), the channel (c), the header's
// segment (s) and offset (o).
TYPED_TEST(SndControlReadings, TheEffectOnAChannelPushesItsArgumentsLastFirst) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 8 - 4 - 2;  // four words, return address, BP
    GameMachine<P> m;
    Fake& start = m.fake(P::Rid::snd_start_effect);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::snd_play_effect_at, {Far{0x0010, 0x5000}, 18, 64}).returned);
        seen = log.all();
    }
    ASSERT_EQ(start.count(), 1u);
    EXPECT_EQ(start.arg(0, 1), 0x5000);
    std::string got;
    for (const ReadSeen& r : seen) {
        if (r.linear == RoutineMachine::lin(P::dgroup, P::ds::snd_effects_volume)) got += 'e';
        got += read_letters({r}, RoutineMachine::lin(P::dgroup, BP), {{6, 'o'}, {8, 's'}, {10, 'c'}, {12, 'p'}});
    }
    EXPECT_EQ(got, "epcso");
}

// The plain effect play pushes its constants, then the header's two words
// from its frame, segment (s) first and offset (o) after it.
TYPED_TEST(SndControlReadings, ThePlainEffectPushesTheHeaderSegmentFirst) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two words, return address, BP
    GameMachine<P> m;
    Fake& at = m.fake(P::Rid::snd_play_effect_at);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::snd_play_effect, {Far{0x0010, 0x5000}}).returned);
        seen = log.all();
    }
    ASSERT_EQ(at.count(), 1u);
    EXPECT_EQ(at.arg(0, 0), 0x0010);
    EXPECT_EQ(at.arg(0, 1), 0x5000);
    EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP), {{6, 'o'}, {8, 's'}}), "so");
}

// The far copy tests its count before it reads the segments; each byte
// takes the source's offset, then the destination's (MOV DI before the
// MOVSB), then the byte (b), and steps both offset words in place. Letters:
// the frame's source offset (i), segment (j), destination offset (k),
// segment (l), count (n).
TYPED_TEST(SndControlReadings, TheFarCopyReadsTheCountFirstAndEachOffsetBeforeItsByte) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 10 - 4 - 2;  // five words, return address, BP
    constexpr uint16_t SEG = 0x6000;                                   // the test's own place
    for (const int16_t n : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(n);
        GameMachine<P> m;
        m.poke(SEG, 0x0010, {0x42});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_far_copy, {Far{0x0010, SEG}, Far{0x0100, SEG}, n}).returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, RoutineMachine::lin(P::dgroup, BP),
                                {{6, 'i'}, {8, 'j'}, {10, 'k'}, {12, 'l'}, {14, 'n'}});
            if (r.linear == RoutineMachine::lin(SEG, 0x0010)) got += 'b';
        }
        EXPECT_EQ(got, n == 0 ? "n" : "n" "jl" "ikb" "ik");
    }
}

// The music's fade reads its ticks from the frame for each pass's wait,
// and the driver's kind at its first test and again after the stop: a
// volume of 6 fades in three passes, the MIDI driver's 100 in fifty.
TYPED_TEST(SndControlReadings, TheFadeReadsItsTicksForEachWaitAndTheKindAfterTheStop) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one word, return address, BP
    for (const uint8_t midi : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(midi));
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        for (auto id : {P::Rid::snd_set_music_channels_volume, P::Rid::timer_set_deadline,
                        P::Rid::timer_wait_deadline, P::Rid::snd_stop_music})
            m.fake(id);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {midi});
        m.poke(P::dgroup, P::ds::snd_music_volume, {6});
        size_t tick_reads = 0, kind_reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_fade_out_music, {4}).returned);
            for (const ReadSeen& r : log.all()) {
                tick_reads += r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP + 6));
                kind_reads += r.linear == RoutineMachine::lin(P::dgroup, P::ds::snd_midi_driver);
            }
        }
        EXPECT_EQ(tick_reads, midi ? 50u : 3u);
        EXPECT_EQ(kind_reads, 2u);
    }
}

// One step of a channel's stream, a note and then a wait: the position is
// tested (o, s), pushed for the decode segment first, the channel word (c)
// read again for the record's offset after the call, the length added to
// the position's offset word in place; the note's channel pushed from the
// frame; after it the record's offset again, the position tested and pushed
// for the look-ahead's decode.
TYPED_TEST(SndControlReadings, AChannelsStepReadsItsChannelAndPositionWhereEachStepDoes) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one word, return address, BP
    constexpr uint16_t DATA = 0x5000;                                 // the test's own place: the stream
    GameMachine<P> m;
    const uint16_t K = snd::channel<P>(3);
    m.set_ds_word(uint16_t(K + snd::CH_POS), 0x0010);
    m.set_ds_word(uint16_t(K + snd::CH_POS + 2), DATA);
    m.poke(P::dgroup, P::ds::snd_music_on, {1});
    Fake& decode = m.fake(P::Rid::seq_decode_event);
    decode.action = [] {
        const uint16_t rec = cpu_peek_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        if (rec == P::ds::seq_event) {
            cpu_write_byte(cpu_regs.DS, uint16_t(rec + snd::E_CODE), 0x40);
            cpu_write_byte(cpu_regs.DS, uint16_t(rec + snd::E_LEN), 2);
        } else {
            cpu_write_word(cpu_regs.DS, uint16_t(rec + snd::E_DELTA), 5);
            cpu_write_word(cpu_regs.DS, uint16_t(rec + snd::E_DELTA + 2), 0);
        }
    };
    Fake& note = m.fake(P::Rid::seq_note_on);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {3}).returned);
        seen = log.all();
    }
    ASSERT_EQ(decode.count(), 2u);
    EXPECT_EQ(decode.arg(0, 2), DATA);
    ASSERT_EQ(note.count(), 1u);
    EXPECT_EQ(note.arg(0, 1), 3);
    EXPECT_EQ(m.word(P::dgroup, uint16_t(K + snd::CH_POS)), 0x0012);
    std::string got;
    for (const ReadSeen& r : seen) {
        got += read_letters({r}, RoutineMachine::lin(P::dgroup, BP), {{6, 'c'}});
        got += read_letters({r}, RoutineMachine::lin(P::dgroup, uint16_t(K + snd::CH_POS)), {{0, 'o'}, {2, 's'}});
    }
    EXPECT_EQ(got, "c" "os" "os" "so" "c" "o" "c" "c" "os" "so");
}

// The sound files' loaders push the destination from the frame segment
// word first (s, o) and the name (n) for each load and again for the stop;
// the one-extension loaders test the load's DX:AX as it comes back, the
// two-extension ones the result kept in the frame (r, q). The file is
// missing (0:0) and required, the stop standing in.
TYPED_TEST(SndControlReadings, TheLoadersPushTheirArgumentsForEachLoadAndTestTheResultWhereTheFormDoes) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three words, return address, BP
    struct Case {
        typename P::Rid id;
        uint8_t alt;
        std::string want;
    };
    const Case cases[] = {
        // The result is taken from the frame into DX:AX at the end (rq).
        {P::Rid::snd_load_song_archive_at, 0, "rq" "son" "rq" "n" "rq"},
        {P::Rid::snd_load_song_archive_at, 1, "son" "rq" "son" "rq" "n" "rq"},
        {P::Rid::snd_load_bank_at, 0, "rq" "son" "rq" "n" "rq"},
        {P::Rid::snd_load_data_2_at, 0, "son" "n" "rq"},
        {P::Rid::snd_load_samples_at, 0, "son" "n" "rq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << P::addr[size_t(c.id)].name << ", " << int(c.alt));
        GameMachine<P> m;
        m.fake(P::Rid::snd_load_data_file).action = [] { set_dx_ax(0); };
        m.fake(P::Rid::sys_fatal_error);
        m.poke(P::dgroup, P::ds::snd_alt_files, {c.alt});
        m.set_ds_word(P::ds::snd_files_required, 1);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.id, {0x0100, Far{0x0000, 0x6000}}).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP),
                               {{6, 'n'}, {8, 'o'}, {10, 's'}, {-4, 'r'}, {-2, 'q'}}),
                  c.want);
    }
}

// A stream set reads its frame words where each step loads them: the
// first (f) and the last (l) channel at the start, the last again after
// each channel's INC; per channel the priority (p) and the volume (v) for
// their stores, the pointer's words (o, s) for its test, the entry's
// address formed (o, i) and pushed with its segment (s) for each of the two
// reads, the entry word's ADD (i), the table's offset and segment (o, s).
TYPED_TEST(SndControlReadings, AStreamSetReadsItsFrameWordsForEachChannelsSteps) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 14 - 4 - 2;  // seven words, return address, BP
    constexpr uint16_t DATA = 0x5000;                                  // the test's own place
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream);
        GameMachine<P> m;
        m.fake(P::Rid::snd_read_far_ptr).action = [] { set_dx_ax(0x50000100); };
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_set_channel_stream,
                               {3, 4, stream ? Far{0x0010, DATA} : Far{0, 0}, 8, 100, 64})
                            .returned);
            seen = log.all();
        }
        const std::string pass = stream ? "pv" "os" "ois" "ois" "i" "os" "l" : "pv" "os" "l";
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP),
                               {{6, 'f'}, {8, 'l'}, {10, 'o'}, {12, 's'}, {14, 'i'}, {16, 'v'}, {18, 'p'}}),
                  "fl" + pass + pass);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(snd::channel<P>(4) + snd::CH_VOLUME)), 100);
    }
}

// A stream set keeps its channel counter in its ten bytes of locals: set
// from the first channel, read for each channel's number byte and for the
// two tables' index, stepped in place and loaded for the compare with the
// last: four reads a channel (none of the other locals is read without a
// stream), and last + 1 left there.
TYPED_TEST(SndControlReadings, AStreamSetKeepsItsChannelCounterInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 14 - 4 - 2;  // seven words, return address, BP
    GameMachine<P> m;
    size_t reads = 0;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::snd_set_channel_stream, {3, 4, Far{0, 0}, 0, 100, 64}).returned);
        reads = log.within(RoutineMachine::lin(P::dgroup, uint16_t(BP - 10)), RoutineMachine::lin(P::dgroup, BP)).size();
    }
    EXPECT_EQ(reads, 2u * 4);
    bool left = false;
    for (int d = -10; d <= -2; d += 2) left |= m.word(P::dgroup, uint16_t(BP + d)) == 5;
    EXPECT_TRUE(left) << "the counter past the last channel";
    EXPECT_EQ(m.byte(P::dgroup, uint16_t(snd::channel<P>(4) + snd::CH_NUMBER)), 4);
}

// A stream set's byte stores load their words' low bytes alone: for each
// channel the counter's (c) for the number byte, the priority's (p) and the
// volume's (v); the counter's word for the tables' index, its INC in place
// and its compare. Each read with its width, in order, for two channels.
TYPED_TEST(SndControlReadings, AStreamSetLoadsTheLowBytesItStores) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 14 - 4 - 2;  // seven words, return address, BP
    GameMachine<P> m;
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::snd_set_channel_stream, {3, 4, Far{0, 0}, 0, 100, 64}).returned);
        seen = log.all();
    }
    std::string got;
    for (const ReadSeen& r : seen)
        for (const auto& [d, letter] : std::initializer_list<std::pair<int, char>>{{-2, 'c'}, {16, 'v'}, {18, 'p'}})
            if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP + d))) got += std::string(1, letter) + char('0' + r.width);
    const std::string channel = "c1" "c2" "p1" "v1" "c2" "c2";
    EXPECT_EQ(got, channel + channel);
    EXPECT_EQ(m.byte(P::dgroup, uint16_t(snd::channel<P>(4) + snd::CH_PRIORITY)), 64);
}

// The far compare keeps its pointers and count in the frame: each pass
// loads a pointer (o, s for the first string; p, q for the second) for each
// byte it reads (a, b), compares the mode there (m), steps both offsets and
// the count in place (the INCs and the DEC read them: o, p, k). Two equal
// bytes of two, exact.
TYPED_TEST(SndControlReadings, TheFarCompareReadsItsPointersForEachByteAndStepsThemInPlace) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 12 - 4 - 2;  // six words, return address, BP
    constexpr uint16_t SEG = 0x6000;                                  // the test's own place
    GameMachine<P> m;
    m.poke(SEG, 0x0010, {'A', 'B'});
    m.poke(SEG, 0x0020, {'A', 'B'});
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        r = m.call(P::Rid::snd_far_strncmp, {1, Far{0x0010, SEG}, Far{0x0020, SEG}, 2});
        seen = log.all();
    }
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP + 8)), 0x0012) << "the first offset stepped in place";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP + 16)), 0) << "the count taken down in place";
    std::string got;
    for (const ReadSeen& x : seen) {
        got += read_letters({x}, RoutineMachine::lin(P::dgroup, BP),
                            {{6, 'm'}, {8, 'o'}, {10, 's'}, {12, 'p'}, {14, 'q'}, {16, 'k'}});
        for (uint16_t i = 0; i < 2; i++) {
            if (x.linear == RoutineMachine::lin(SEG, uint16_t(0x0010 + i))) got += 'a';
            if (x.linear == RoutineMachine::lin(SEG, uint16_t(0x0020 + i))) got += 'b';
        }
    }
    const std::string pass = "osa" "pqb" "m" "b" "osa" "o" "p" "k";
    EXPECT_EQ(got, "k" + pass + pass);
}

// The effect channel routines read the channel word (c, [BP+6]) at each of
// its compares, loads, IMULs and pushes, as their fewest forms give: the
// stop's two range compares, the record's IMUL, one MOV for the notes-off
// pushes, the volume (v) and then two PUSH [BP+6] for the stream's reset;
// the release's compare and MOV BX; the reservation's compare, MOV BX, IMUL,
// the priority's byte (p, read alone: P would be its word) and the exit's
// MOV AX; the idle test's two compares and the record's IMUL.
TYPED_TEST(SndControlReadings, TheEffectChannelRoutinesReadTheChannelWordAtEachStep) {
    using P = TypeParam;
    struct Case {
        const char* what;
        typename P::Rid id;
        std::vector<uint16_t> args;  // one or two words
        bool all_reserved;
        const char* want;
    };
    const Case cases[] = {
        {"stop", P::Rid::snd_stop_effect_channel, {17}, false, "cccc" "v" "cc"},
        {"stop, past the last", P::Rid::snd_stop_effect_channel, {30}, false, "cc"},
        {"release", P::Rid::snd_release_effect_channel, {18}, false, "cc"},
        {"reserve a given channel", P::Rid::snd_reserve_effect_channel, {19, 7}, false, "c" "cc" "p" "c"},
        {"reserve a free channel", P::Rid::snd_reserve_effect_channel, {0xFFFF, 7}, false, "c" "cc" "p" "c"},
        {"reserve, none free", P::Rid::snd_reserve_effect_channel, {0xFFFF, 7}, true, "c" "c"},
        {"idle", P::Rid::snd_effect_channel_idle, {17}, false, "ccc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.fake(P::Rid::seq_channel_notes_off);
        m.fake(P::Rid::snd_set_channel_stream);
        if (c.id != P::Rid::snd_stop_effect_channel) m.fake(P::Rid::snd_stop_effect_channel);
        m.poke(P::dgroup, P::ds::snd_effects_on, {1});
        for (uint16_t k = snd::FIRST_EFFECT; k <= snd::LAST_EFFECT; k++)
            m.poke(P::dgroup, uint16_t(P::ds::snd_effect_reserved + k), {uint8_t(c.all_reserved ? 1 : 0)});
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * c.args.size() - 4 - 2);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            const CallResult r = c.args.size() == 1 ? m.call(c.id, {c.args[0]}) : m.call(c.id, {c.args[0], c.args[1]});
            ASSERT_TRUE(r.returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, RoutineMachine::lin(P::dgroup, bp), {{6, 'c'}});
            if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(bp + 8))) got += r.width == 1 ? 'p' : 'P';
            if (r.linear == RoutineMachine::lin(P::dgroup, P::ds::snd_effects_volume)) got += 'v';
        }
        EXPECT_EQ(got, c.want);
    }
}

// The effect channel's search keeps its result in the frame: set to -1,
// tested there after each channel and loaded from there at the end; the
// first free channel taken (17, the second looked at), or none of the eight.
TYPED_TEST(SndControlReadings, TheReservationsSearchKeepsItsResultInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two words, return address, BP
    for (const bool free : {true, false}) {
        SCOPED_TRACE(free);
        GameMachine<P> m;
        for (uint16_t k = snd::FIRST_EFFECT; k <= snd::LAST_EFFECT; k++)
            m.poke(P::dgroup, uint16_t(P::ds::snd_effect_reserved + k), {uint8_t(free && k == 17 ? 0 : 1)});
        size_t reads = 0;
        CallResult r;
        {
            ReadLog log;
            r = m.call(P::Rid::snd_reserve_effect_channel, {0xFFFF, 7});
            reads = log.within(RoutineMachine::lin(P::dgroup, uint16_t(BP - 4)), RoutineMachine::lin(P::dgroup, BP)).size();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, free ? 17 : 0xFFFF);
        EXPECT_EQ(reads, free ? 2u + 1 : 8u + 1);
    }
}

// The data file's loader pushes its frame words for each of its seven
// tries, last first: the caller's prefix (x) where it is the one used, the
// extension (e) where the caller's is used, the name (n); the destination's
// segment (s) and offset (o) for each unpacked load; the extension's
// pointer loaded once for the packed extension's two letters. Every try
// fails here.
TYPED_TEST(SndControlReadings, TheDataFileLoaderPushesItsFrameWordsForEachTry) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 10 - 4 - 2;  // five words, return address, BP
    constexpr uint16_t NAME = 0x0100, EXT = 0x0110, PREFIX = 0x0120;  // the test's own texts
    GameMachine<P> m;
    m.poke_text(P::dgroup, EXT, "SND");
    m.fake(P::Rid::snd_build_file_name).action = [] { cpu_regs.AX = 0x0130; };
    m.fake(P::Rid::snd_load_raw_data).action = [] { set_dx_ax(0); };
    m.fake(P::Rid::res_load_packed_req).action = [] { set_dx_ax(0); };
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::snd_load_data_file, {NAME, EXT, PREFIX, Far{0x0000, 0x6000}}).returned);
        seen = log.all();
    }
    EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP), {{6, 'n'}, {8, 'e'}, {10, 'x'}, {12, 'o'}, {14, 's'}}),
              "xen" "so" "e" "xn" "en" "so" "n" "en" "so" "n" "so" "n");
}

// The driver's load tests the start word (w) first and the name's pointer
// (n) only after the unload's steps, with CMP [BP+6],0; it loads the
// pointer again for the scan of the name and pushes it for the build. A
// missing file needed stops with the built name pushed from the frame (b).
TYPED_TEST(SndControlReadings, TheDriverLoadReadsTheNameWhereItsStepsTakeIt) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three words, return address, BP
    constexpr uint16_t NAME = 0x0100;                                // the test's own text
    for (const uint16_t required : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(required);
        GameMachine<P> m;
        m.poke_text(P::dgroup, NAME, "C:\\SB");
        m.set_ds_word(P::ds::snd_files_required, required);
        m.fake(P::Rid::sys_add_exit_handler);
        m.fake(P::Rid::snd_build_file_name).action = [] { cpu_regs.AX = 0x0130; };
        m.fake(P::Rid::res_load_raw2).action = [] { set_dx_ax(0); };
        m.fake(P::Rid::sys_fatal_error);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            const CallResult r = m.call(P::Rid::snd_load_driver, {NAME, 0, 0x473A});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(r.regs.AX, 2);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP), {{6, 'n'}, {10, 'w'}, {-4, 'b'}}),
                  required ? "wnnnb" : "wnnn");
    }
}

// The driver's voice count is compared in memory at each of its three
// tests (0, FFh, above 7Fh): a count the first test fails reads it once,
// one the second fails twice, any other three times, the count the init
// slot answered as much as the 5 of no driver file.
TYPED_TEST(SndControlReadings, TheDriverLoadComparesTheVoiceCountInMemoryAtEachTest) {
    using P = TypeParam;
    constexpr uint16_t NAME = 0x0100;  // the test's own text
    const struct {
        uint16_t name;
        uint8_t answer;
        size_t reads;
    } cases[] = {{NAME, 0, 1}, {NAME, 0xFF, 2}, {NAME, 11, 3}, {NAME, 0x90, 3}, {0, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << int(c.answer));
        GameMachine<P> m;
        DriverLog drv;
        drv.init_answer = c.answer;
        drv.install();
        m.poke_text(P::dgroup, NAME, "AB");
        for (auto id : {P::Rid::sys_add_exit_handler, P::Rid::snd_reset_voices, P::Rid::timer_add_callback,
                        P::Rid::mem_free})
            m.fake(id);
        m.fake(P::Rid::snd_build_file_name).action = [] { cpu_regs.AX = 0x0130; };
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.AX = 0, cpu_regs.DX = DriverLog::SEGMENT; };
        size_t reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_load_driver, {c.name, 0, 0}).returned);
            for (const ReadSeen& x : log.all()) reads += x.linear == RoutineMachine::lin(P::dgroup, P::ds::snd_voice_count);
        }
        EXPECT_EQ(reads, c.reads);
    }
}

// The music's start reads the song's pointer in its frame (o, s) for each
// of its steps: the OR of its two words, the LES before the header's
// tests, and the LES again after the controllers' reset; a null pointer
// leaves after the OR, a header already playing (+4 set) after its test.
TYPED_TEST(SndControlReadings, TheMusicsStartLoadsTheSongsPointerForEachStep) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two words, return address, BP
    constexpr uint16_t SONG = 0x5000;                                // the test's own place
    const struct {
        uint16_t seg;
        uint8_t b4;
        const char* want;
    } cases[] = {{0, 0, "os"}, {SONG, 1, "osos"}, {SONG, 0, "ososos"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        m.fake(P::Rid::snd_stop_music);
        m.fake(P::Rid::snd_set_channel_stream);
        m.poke(SONG, 0x0000, {0, 0, 0, 0, c.b4, 1, 1, 0, 0, 0, 0, 2});  // one instrument slot, two tracks
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_start_music, {Far{0, c.seg}}).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP), {{6, 'o'}, {8, 's'}}), c.want);
    }
}

// The far pointer copy loads both pointers (LES) for each byte: the
// source's offset and segment (p, q), then the destination's (o, s); after
// each of the first three bytes the destination's and the source's offset
// words are stepped in place (o, p).
TYPED_TEST(SndControlReadings, TheFarPointerCopyLoadsBothPointersForEachByte) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 8 - 4 - 2;  // four words, return address, BP
    constexpr uint16_t DATA = 0x5000;                                // the test's own place
    GameMachine<P> m;
    m.poke(DATA, 0x0010, {1, 2, 3, 4});
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::snd_copy_far_ptr, {Far{0x0020, DATA}, Far{0x0010, DATA}}).returned);
        seen = log.all();
    }
    EXPECT_EQ(m.far_at(DATA, 0x0020), (Far{0x0201, 0x0403}));
    EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP), {{6, 'o'}, {8, 's'}, {10, 'p'}, {12, 'q'}}),
              "pqosop" "pqosop" "pqosop" "pqos");
}

// The name build takes each word from the frame at its step: the name (n)
// for the copy and for the backslash's search, again as the base where it
// has no backslash; the prefix (p) for its append; the extension (e) only
// where the name has none of its own.
TYPED_TEST(SndControlReadings, TheNameBuildReadsEachTextsWordAtItsStep) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 6 - 4 - 2;  // three words, return address, BP
    constexpr uint16_t NAME = 0x0100, EXT = 0x0110, PREFIX = 0x0120;  // the test's own texts
    struct Case {
        const char* name;
        const char* want;
    };
    for (const Case& c : {Case{"DIR\\BASE", "npne"}, Case{"BASE", "npnne"}, Case{"DIR\\BASE.ABC", "npn"}}) {
        SCOPED_TRACE(c.name);
        GameMachine<P> m;
        m.poke_text(P::dgroup, NAME, c.name);
        m.poke_text(P::dgroup, EXT, "SND");
        m.poke_text(P::dgroup, PREFIX, "XY");
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::snd_build_file_name, {NAME, EXT, PREFIX}).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, RoutineMachine::lin(P::dgroup, BP), {{6, 'n'}, {8, 'e'}, {10, 'p'}}), c.want);
    }
}


// The name's build starts with a copy of the name over whatever the buffer
// held: the name's first byte (n) is read before the buffer's (b), and the
// first byte stored at the buffer's start is the name's own.
TYPED_TEST(SndControlReadings, TheNamesBuildCopiesTheNameBeforeReadingTheBuffer) {
    using P = TypeParam;
    constexpr uint16_t NAME = 0x0100, EXT = 0x0110, PREFIX = 0x0120;  // the test's own texts
    static std::vector<uint16_t> stored;
    stored.clear();
    GameMachine<P> m;
    m.poke_text(P::dgroup, NAME, "AB");
    m.poke_text(P::dgroup, EXT, "X");
    m.poke_text(P::dgroup, PREFIX, "");
    m.poke_text(P::dgroup, P::ds::snd_name_buffer, "QQ");
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        WriteWatch w(RoutineMachine::lin(P::dgroup, P::ds::snd_name_buffer),
                     [](uint32_t, uint16_t v) { stored.push_back(uint8_t(v)); });
        ASSERT_TRUE(m.call(P::Rid::snd_build_file_name, {NAME, EXT, PREFIX}).returned);
        seen = log.all();
    }
    const std::string order = read_letters(seen, RoutineMachine::lin(P::dgroup, 0), {{NAME, 'n'}, {P::ds::snd_name_buffer, 'b'}});
    EXPECT_EQ(order.substr(0, 2), "nb");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0], 'A');
}

// A frame word loaded by MOV AL,[BP+n] is read as one byte; a push or a
// word load reads both. The widths of each read of the one word, in order:
// the music volume's byte for its store, then its word pushed; the effect
// on a channel's priority byte for its push; the effect start's priority at
// the take-over's compare (after the search) and its low byte widened for
// the stream's push.
TYPED_TEST(SndControlReadings, AByteArgumentIsLoadedAsAByte) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000;  // the test's own place: an effect's header
    struct Case {
        const char* what;
        typename P::Rid id;
        int words, at;
        bool all_busy;
        std::string want;
    };
    const Case cases[] = {
        {"the music volume", P::Rid::snd_set_music_volume, 1, 6, false, "12"},
        {"an effect on a channel", P::Rid::snd_play_effect_at, 4, 12, false, "1"},
        {"an effect started on a given channel", P::Rid::snd_start_effect, 5, 12, false, "1"},
        {"an effect taking a channel over", P::Rid::snd_start_effect, 5, 12, true, "21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.fake(P::Rid::snd_set_music_channels_volume);
        if (c.id != P::Rid::snd_start_effect) m.fake(P::Rid::snd_start_effect);
        m.fake(P::Rid::snd_set_channel_stream);
        m.fake(P::Rid::snd_stop_effect_channel);
        m.poke(DATA, 0, {0, 0, 0, 0, 0, 1, 2});  // prepared (+5 = 1), two tracks
        m.poke(P::dgroup, P::ds::snd_effects_on, {1});
        m.poke(P::dgroup, P::ds::snd_effects_volume, {100});
        if (c.all_busy)
            for (uint16_t k = 16; k <= 23; k++) {
                m.set_ds_word(uint16_t(snd::channel<P>(k) + snd::CH_POS + 2), DATA);
                m.poke(P::dgroup, uint16_t(snd::channel<P>(k) + snd::CH_PRIORITY), {64});
            }
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * c.words - 4 - 2);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            CallResult r = c.words == 1   ? m.call(c.id, {100})
                           : c.words == 4 ? m.call(c.id, {Far{0, DATA}, 18, 64})
                                          : m.call(c.id, {Far{0, DATA}, uint16_t(c.all_busy ? 0xFFFF : 18), 64, 100});
            ASSERT_TRUE(r.returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& r : seen)
            if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(bp + c.at))) got += char('0' + r.width);
        EXPECT_EQ(got, c.want);
    }
}

}  // namespace JABWELL_TEST_ID
