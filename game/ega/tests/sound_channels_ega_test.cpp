// The EGA program's own places inside the sound interface: the reservation
// reports its dispatcher entry at its last two instructions, and the
// release's call of the stop, the stop's calls of the note-off and of the
// set-up, the channel set-up's two reads of a track record, the
// sequencer's note-off slot calls and its call of the note-off return to
// their own offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/sound/snd_core.h"
#include "game/ega/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;

// The tail's identity comes last, after the routine's own, with BP still
// the frame's: the entry there pops it and returns.
TEST(EgaSoundChannels, TheReservationReportsItsTailEntryOnTheWayOut) {
    for (uint16_t channel : {uint16_t(0xFFFF), uint16_t(18)}) {
        M m;
        CallResult r = m.call(Rid::snd_reserve_effect_channel, {channel, 9});
        ASSERT_TRUE(r.returned);
        ASSERT_FALSE(m.traces.empty());
        EXPECT_EQ(m.traces.front(), Here<Ega>::id_of(Rid::snd_reserve_effect_channel));
        EXPECT_EQ(m.traces.back(), Here<Ega>::id_of(Rid::snd_reserve_effect_channel_tail)) << "channel " << channel;
    }
}

// The release's call of the channel's stop returns past its entry.
TEST(EgaSoundChannels, TheReleaseReturnsFromTheStopToItsOwnOffset) {
    M m;
    uint16_t back = 0;
    m.fake(Rid::snd_stop_effect_channel).action = [&back] { back = cpu_read_word(cpu_regs.SS, cpu_regs.SP); };
    ASSERT_TRUE(m.call(Rid::snd_release_effect_channel, {18}).returned);
    EXPECT_EQ(back, 0x0428);
}

std::vector<uint16_t> returns;
void note_return() { returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP)); }

// The stop of an effect channel ends its notes, then sets the channel up
// again, each call returning to the point after it.
TEST(EgaSoundChannels, TheStopsCallsReturnToTheirOwnOffsets) {
    M m;
    returns.clear();
    m.fake(Rid::seq_channel_notes_off).action = note_return;
    m.fake(Rid::snd_set_channel_stream).action = note_return;
    ASSERT_TRUE(m.call(Rid::snd_stop_effect_channel, {20}).returned);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x05AA, 0x05C5}));
}

// An effect's way in: the play calls the start on a channel, that calls
// the start, and the start, with every effect channel busy, stops the one
// it takes over, then sets it up; each call returns to the point after it.
TEST(EgaSoundChannels, TheEffectStartsCallsReturnToTheirOwnOffsets) {
    using snd::channel;
    constexpr Far header{0x0000, 0x6000};
    const struct {
        const char* what;
        Rid entry;
        Rid callee;
        std::vector<uint16_t> want;
    } cases[] = {
        {"the play", Rid::snd_play_effect, Rid::snd_play_effect_at, {0x039F}},
        {"the play on a channel", Rid::snd_play_effect_at, Rid::snd_start_effect, {0x0448}},
        {"the start", Rid::snd_start_effect, Rid::snd_set_channel_stream, {0x053A, 0x0571}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        returns.clear();
        m.poke(Ega::dgroup, Ega::ds::snd_effects_on, {1});
        m.poke(Ega::dgroup, Ega::ds::snd_effects_volume, {64});
        m.poke(header.seg, uint16_t(header.off + 5), {1, 2});  // prepared, two tracks
        for (uint16_t ch = snd::FIRST_EFFECT; ch <= snd::LAST_EFFECT; ch++)
            m.set_ds_word(uint16_t(channel<Ega>(ch) + snd::CH_POS), 1);  // every effect channel playing
        m.fake(c.callee).action = note_return;
        if (c.callee == Rid::snd_set_channel_stream) m.fake(Rid::snd_stop_effect_channel).action = note_return;
        const CallResult r = c.entry == Rid::snd_play_effect ? m.call(c.entry, {header})
                             : c.entry == Rid::snd_play_effect_at ? m.call(c.entry, {header, 0xFFFF, 40})
                                                                  : m.call(c.entry, {header, 0xFFFF, 200, 64});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(returns, c.want);
    }
}

TEST(EgaSoundChannels, TheTrackRecordReadsReturnToTheirOwnOffsets) {
    M m;
    returns.clear();
    Fake& read = m.fake(Rid::snd_read_far_ptr);
    read.action = [] {
        returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
        cpu_regs.AX = 0x0100, cpu_regs.DX = 0x7000;
    };
    ASSERT_TRUE(m.call(Rid::snd_set_channel_stream, {0, 1, Far{0, 0x5000}, 20, 100, 32}).returned);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x0EA4, 0x0EBA, 0x0EA4, 0x0EBA}));
}

// The return offset each call pushes, read by a stand-in: the driver's slot
// n is the stand-in's entry when the driver pointer lies 3n below it.
uint16_t pushed;
TEST(EgaSoundChannels, TheSequencersCallsReturnToTheirOwnOffsets) {
    using snd::channel, snd::voice;
    enum Way { NOTE_OFF, VOICES_OFF, MIDI_OFF, MUSIC_VOICES };
    struct Case {
        Way way;
        uint16_t slot, expected;
    };
    const Case cases[] = {{NOTE_OFF, 4, 0x1097}, {VOICES_OFF, 10, 0x138C}, {MIDI_OFF, 10, 0x1407},
                          {MUSIC_VOICES, 0, 0x1037}};
    for (const Case& c : cases) {
        M m;
        pushed = 0;
        const Rid stand_in = c.way == MUSIC_VOICES ? Rid::seq_voice_note_off : Rid::snd_music_enable;
        m.fake(stand_in).action = [] { pushed = cpu_read_word(cpu_regs.SS, cpu_regs.SP); };
        const Far at = m.far_to(stand_in);
        m.set_ds_word(Ega::ds::snd_driver_ptr, uint16_t(at.off - 3 * c.slot));
        m.set_ds_word(Ega::ds::snd_driver_ptr + 2, at.seg);
        m.poke(Ega::dgroup, Ega::ds::snd_voice_count, {1});
        m.poke(Ega::dgroup, voice<Ega>(0), {2, 1});  // owner channel 2, sounding
        m.poke(Ega::dgroup, uint16_t(channel<Ega>(2) + snd::CH_OUTPUT), {3});
        CallResult r;
        switch (c.way) {
        case NOTE_OFF: r = m.call(Rid::seq_voice_note_off, {voice<Ega>(0)}); break;
        case VOICES_OFF: r = m.call(Rid::seq_channel_notes_off, {2, 2}); break;
        case MIDI_OFF:
            m.poke(Ega::dgroup, Ega::ds::snd_midi_driver, {1});
            r = m.call(Rid::seq_channel_notes_off, {2, 2});
            break;
        case MUSIC_VOICES: r = m.call(Rid::seq_update_music_voices); break;
        }
        ASSERT_TRUE(r.returned) << c.way;
        EXPECT_EQ(pushed, c.expected) << c.way;
    }
}

}  // namespace
