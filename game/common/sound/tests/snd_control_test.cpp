// Music start, stop and fade as call logs: what the sound interface asks of
// the channels, the voices, the timer and the driver, in order, and whether
// the sequencer is kept out (busy) while it does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/snd_driver_log.h"

namespace JABWELL_TEST_ID {

using V = std::vector<std::string>;
constexpr uint16_t DATA = 0x5000, SONG = 0x0040;  // the test's own places

std::string args(int n) {
    std::string s = "(";
    for (int i = 0; i < n; i++) {
        char b[8];
        std::snprintf(b, sizeof b, "%s%X", i ? "," : "", cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)));
        s += b;
    }
    return s + ")";
}

template <class P>
struct MusicFixture : ::testing::Test {
    GameMachine<P> m;
    DriverLog drv;
    V log;
    void SetUp() override {
        drv.install();
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(P::ds::snd_driver_ptr + 2, DriverLog::SEGMENT);
        m.poke(P::dgroup, P::ds::snd_music_volume, {0x64});
    }
    // A fake that logs its name, arguments and whether the sequencer is kept out.
    void record(typename P::Rid id, const char* name, int n) {
        m.fake(id).action = [this, name, n] {
            for (const std::string& l : drv.take()) log.push_back(l);
            log.push_back(name + args(n) + (cpu_read_word(P::dgroup, P::ds::snd_busy) ? " busy" : ""));
        };
    }
    V take() {
        for (const std::string& l : drv.take()) log.push_back(l);
        V out;
        out.swap(log);
        return out;
    }
};

JABWELL_PROGRAMS_F(Music, MusicFixture, Vga, Ega, Cga, Tandy);

TYPED_TEST(Music, StartStopsThenSetsTheSongsChannels) {
    using P = TypeParam;
    this->record(P::Rid::seq_channel_notes_off, "off", 2);
    this->record(P::Rid::snd_set_channel_stream, "stream", 7);
    this->record(P::Rid::seq_update_voices, "update", 0);
    // A prepared song: one instrument slot, three track records.
    this->m.poke(DATA, SONG, {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 3});
    this->m.set_ds_word(P::ds::seq_tempo_accum, 77);
    this->m.set_ds_word(P::ds::seq_tempo_step, 99);
    ASSERT_TRUE(this->m.call(P::Rid::snd_start_music, {Far{SONG, DATA}}).returned);
    const V stop = {"off(0,F) busy", "stream(0,F,0,0,0,64,0) busy", "update() busy"};
    V want = stop;
    // The stop leaves the sequencer let in, and the start does not keep it out again.
    want.insert(want.end(), {"8()", "stream(0,2,40,5000,C,64,20)"});
    EXPECT_EQ(this->take(), want);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_music_playing), 1) << "playing";
    EXPECT_EQ(this->m.ds_word(P::ds::snd_busy), 0) << "no longer busy";
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_music_channel_count), 3);
    EXPECT_EQ(this->m.ds_word(P::ds::seq_tempo_accum), 0);
    EXPECT_EQ(this->m.ds_word(P::ds::seq_tempo_step), 128);

    ASSERT_TRUE(this->m.call(P::Rid::snd_stop_music).returned);
    EXPECT_EQ(this->take(), stop);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_music_playing), 0);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_music_channel_count), 0);
    EXPECT_EQ(this->m.ds_word(P::ds::snd_busy), 0);

    // A song not prepared, one whose +4 byte is set, and none at all only stop.
    const std::pair<Far, std::vector<uint8_t>> refused[] = {
        {Far{SONG, DATA}, {0, 0, 0, 0, 0, 0}}, {Far{SONG, DATA}, {0, 0, 0, 0, 1, 1}}, {Far{0, 0}, {}}};
    for (const auto& [song, bytes] : refused) {
        for (size_t i = 0; i < bytes.size(); i++) this->m.poke(DATA, uint16_t(SONG + i), {bytes[i]});
        ASSERT_TRUE(this->m.call(P::Rid::snd_start_music, {song}).returned);
        EXPECT_EQ(this->take(), stop);
        EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_music_playing), 0);
    }
}

TYPED_TEST(Music, FadeStepsTheVolumeDownThenStops) {
    using P = TypeParam;
    this->record(P::Rid::snd_set_music_channels_volume, "volume", 1);
    this->record(P::Rid::timer_set_deadline, "deadline", 2);
    this->record(P::Rid::timer_wait_deadline, "wait", 0);
    this->record(P::Rid::snd_stop_music, "stop", 0);

    // Without MIDI: 127, 125, ..., 1 with a wait after each; the volume byte stays.
    this->m.poke(P::dgroup, P::ds::snd_music_volume, {127});
    ASSERT_TRUE(this->m.call(P::Rid::snd_fade_out_music, {4}).returned);
    V want;
    for (int v = 127; v > 0; v -= 2) {
        char b[40];
        std::snprintf(b, sizeof b, "volume(%X) busy", v);
        want.insert(want.end(), {b, "deadline(4,0)", "wait()"});
    }
    want.push_back("stop()");
    EXPECT_EQ(this->take(), want);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_music_volume), 127);

    // Volume 0: straight to the stop. A negative tick count is widened with its sign.
    this->m.poke(P::dgroup, P::ds::snd_music_volume, {0});
    this->m.call(P::Rid::snd_fade_out_music, {0xFFFE});
    EXPECT_EQ(this->take(), V{"stop()"});
    this->m.poke(P::dgroup, P::ds::snd_music_volume, {2});
    this->m.call(P::Rid::snd_fade_out_music, {0xFFFE});
    EXPECT_EQ(this->take(), (V{"volume(2) busy", "deadline(FFFE,FFFF)", "wait()", "stop()"}));

    // MIDI: master volumes 100, 98, ..., 2 through the system block, the stop,
    // half a second, and the master volume back at 100.
    this->m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
    this->m.fake(P::Rid::timer_set_deadline).action = [this] {
        for (const std::string& l : this->drv.take()) this->log.push_back(l + " master " + std::to_string(this->m.byte(P::dgroup, P::ds::snd_master_volume)));
        this->log.push_back("deadline" + args(2));
    };
    ASSERT_TRUE(this->m.call(P::Rid::snd_fade_out_music, {4}).returned);
    want.clear();
    char sysex[40];
    std::snprintf(sysex, sizeof sysex, "21(4,%X,%X)", P::ds::snd_sysex_block, P::dgroup);
    for (int v = 100; v > 0; v -= 2) want.insert(want.end(), {sysex + (" master " + std::to_string(v)), "deadline(4,0)", "wait()"});
    want.insert(want.end(), {"stop()", "deadline(32,0)", "wait()", sysex});
    EXPECT_EQ(this->take(), want);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_master_volume), 100);
}

// The volume stepped down is kept in SI across the step's calls and waits:
// SI holds it at each volume call (or, with MIDI, at each step's wait), and
// SI is saved after BP and popped before the return, so the caller's comes
// back; the entry and the exit each charge that one instruction more, and
// one more again for the frame's four bytes (SUB SP and MOV SP,BP).
TYPED_TEST(Music, TheFadesVolumeLivesInSavedSi) {
    using P = TypeParam;
    struct Case {
        uint8_t midi, volume;
        uint16_t first, last;  // the volumes seen at the first and the last step
        size_t steps;
        uint64_t entry, exit;
    };
    const Case cases[] = {{0, 7, 7, 1, 4, 7, 4}, {0, 0, 0, 0, 0, 7, 4}, {1, 0, 100, 2, 50, 7, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "midi " << int(c.midi) << " volume " << int(c.volume));
        std::vector<uint16_t> seen;
        const auto keep = [&seen] {
            seen.push_back(cpu_regs.SI);
            cpu_regs.AX = cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = 0xEEEE;
        };
        const auto clobber = [] { cpu_regs.AX = cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = 0xEEEE; };
        this->m.fake(P::Rid::snd_set_music_channels_volume).action = c.midi ? std::function<void()>(clobber) : keep;
        this->m.fake(P::Rid::timer_set_deadline).action = c.midi ? std::function<void()>(keep) : clobber;
        this->m.fake(P::Rid::timer_wait_deadline).action = clobber;
        this->m.fake(P::Rid::snd_stop_music).action = clobber;
        this->m.poke(P::dgroup, P::ds::snd_midi_driver, {c.midi});
        this->m.poke(P::dgroup, P::ds::snd_music_volume, {c.volume});
        cpu_regs.SI = 0x5A5A;
        EntryCharge charge;
        const CallResult r = this->m.call(P::Rid::snd_fade_out_music, {4});
        ASSERT_TRUE(r.returned);
        // With MIDI the pause after the stop waits too, with SI at the last step.
        if (c.midi) {
            ASSERT_EQ(seen.size(), c.steps + 1);
            EXPECT_EQ(seen.back(), 0);
            seen.pop_back();
        }
        ASSERT_EQ(seen.size(), c.steps);
        for (size_t k = 0; k < c.steps; k++) EXPECT_EQ(seen[k], uint16_t(c.first - 2 * k)) << "step " << k;
        if (c.steps) {
            EXPECT_EQ(seen.back(), c.last);
        }
        EXPECT_EQ(r.regs.SI, 0x5A5A);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front(), c.entry);
        EXPECT_EQ(all.back(), c.exit);
        this->drv.take();
    }
}

// The fade's step count is tested after each step: the last step runs on
// into the stop, so the loop jumps back (a poll) once fewer than it steps.
TYPED_TEST(Music, FadeJumpsBackOnlyBetweenSteps) {
    using P = TypeParam;
    for (auto id : {P::Rid::snd_set_music_channels_volume, P::Rid::timer_set_deadline, P::Rid::timer_wait_deadline,
                    P::Rid::snd_stop_music})
        this->m.fake(id);
    struct Case {
        uint8_t midi, volume;
        size_t polls;
    };
    const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 1}, {0, 127, 63}, {1, 0, 49}};
    for (const Case& c : cases) {
        this->m.poke(P::dgroup, P::ds::snd_midi_driver, {c.midi});
        this->m.poke(P::dgroup, P::ds::snd_music_volume, {c.volume});
        PollTrail trail(this->m.traces);
        ASSERT_TRUE(this->m.call(P::Rid::snd_fade_out_music, {4}).returned);
        EXPECT_EQ(trail.polls.size(), c.polls) << "midi " << int(c.midi) << " volume " << int(c.volume);
        this->drv.take();
    }
}

// Every straight stretch charges something: the stop's three calls, the
// music switch's way with channels and without, and the timer pass on
// both of its ways.
TYPED_TEST(Music, TheStopTheSwitchAndTheTimerPassChargeEveryStretch) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    for (auto id : {P::Rid::seq_channel_notes_off, P::Rid::snd_set_channel_stream, P::Rid::seq_update_voices,
                    P::Rid::seq_music_tick, P::Rid::seq_update_music_voices, P::Rid::seq_effects_tick})
        this->m.fake(id);
    call_clock::CallClock<P> clock(before);
    struct Case {
        const char* why;
        typename P::Rid id;
        uint8_t count, playing;
    };
    const Case cases[] = {
        {"the stop", P::Rid::snd_stop_music, 3, 1},
        {"music off, three channels", P::Rid::snd_music_disable, 3, 1},
        {"music off, none", P::Rid::snd_music_disable, 0, 1},
        {"the timer pass, playing", P::Rid::seq_timer_tick, 3, 1},
        {"the timer pass, not playing", P::Rid::seq_timer_tick, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        this->m.poke(P::dgroup, P::ds::snd_music_channel_count, {c.count});
        this->m.poke(P::dgroup, P::ds::snd_music_playing, {c.playing});
        this->m.poke(P::dgroup, P::ds::snd_paused, {0});
        this->m.set_ds_word(P::ds::snd_busy, 0);
        this->m.set_ds_word(P::ds::seq_tick_guard, 0);
        clock.reset();
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(this->m.call(c.id).returned);
        EXPECT_GE(clock.calls(), 1u);
        clock.expect_every_stretch_charged(start);
    }
}

}  // namespace
