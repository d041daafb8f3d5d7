// Voices: which voice a new note gets (free ones first, then the oldest
// released or sounding note the channel may take under priority, its voice
// limit and the voice masks, with a MIDI driver without those rules), and
// the modulation and step-table values a started note goes through tick by
// tick, against a recording driver.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/snd_driver_log.h"

namespace JABWELL_TEST_ID {

using Bytes = std::vector<uint8_t>;
using V = std::vector<std::string>;
constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own places

template <class P>
uint16_t voice(int i) { return uint16_t(P::ds::snd_voices + 46 * i); }
template <class P>
uint16_t channel(int c) { return uint16_t(P::ds::snd_channels + 76 * c); }
std::string hex(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}

template <class P>
struct VoicesFixture : ::testing::Test {
    GameMachine<P> m;
    DriverLog drv;
    void SetUp() override {
        drv.install();
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(P::ds::snd_driver_ptr + 2, DriverLog::SEGMENT);
    }
    void instrument(const Bytes& fields) {
        for (size_t i = 0; i < fields.size(); i++) m.poke(DATA, uint16_t(INSTR + i), {fields[i]});
    }
};

JABWELL_PROGRAMS_F(Voices, VoicesFixture, Vga, Ega, Cga, Tandy);

// ------------------------------------------------------------ notes off

// With a MIDI driver the channel's notes are ended on its MIDI channel and
// the sixteen voice records it owns are freed, all of them and no record
// past them, however it looks.
TYPED_TEST(Voices, MidiNotesOffFreeTheSixteenVoicesOnly) {
    using P = TypeParam;
    this->m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
    this->m.poke(P::dgroup, uint16_t(channel<P>(2) + 71), {5});  // its MIDI channel
    for (int i = 0; i <= 16; i++) this->m.poke(P::dgroup, voice<P>(i), {2, 1, 9});
    ASSERT_TRUE(this->m.call(P::Rid::seq_channel_notes_off, {2, 2}).returned);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(this->m.byte(P::dgroup, voice<P>(i)), 0xFF) << i;
        EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(voice<P>(i) + 1)), 0) << i;
    }
    EXPECT_EQ(this->m.byte(P::dgroup, voice<P>(16)), 2) << "past the records";
    EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(voice<P>(16) + 1)), 1) << "past the records";
}

// A freed voice's instrument pointer is cleared segment word first: when
// its offset word is written, the segment word is already 0. Both drivers'
// ways free so.
uint32_t freed_offset_word;
uint16_t segment_at_offset_write;
TYPED_TEST(Voices, NotesOffClearTheInstrumentPointerSegmentFirst) {
    using P = TypeParam;
    for (uint8_t midi : {0, 1}) {
        SCOPED_TRACE(int(midi));
        GameMachine<P>& m = this->m;
        m.poke(P::dgroup, P::ds::snd_midi_driver, {midi});
        m.poke(P::dgroup, P::ds::snd_voice_count, {1});
        m.poke(P::dgroup, uint16_t(channel<P>(2) + 71), {5});
        m.poke(P::dgroup, voice<P>(0), {2, 1, 9});
        m.set_ds_word(uint16_t(voice<P>(0) + 16), INSTR), m.set_ds_word(uint16_t(voice<P>(0) + 18), DATA);
        freed_offset_word = uint32_t(P::dgroup) * 16 + uint16_t(voice<P>(0) + 16);
        segment_at_offset_write = 0xEEEE;
        cpu_write_watch_hook = [](uint32_t a, uint16_t) {
            if (a == freed_offset_word) segment_at_offset_write = cpu_read_word(P::dgroup, uint16_t(voice<P>(0) + 18));
        };
        cpu_set_write_watch(freed_offset_word);
        CallResult r = m.call(P::Rid::seq_channel_notes_off, {2, 2});
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(segment_at_offset_write, 0);
        EXPECT_EQ(m.ds_far(uint16_t(voice<P>(0) + 16)), (Far{0, 0}));
        EXPECT_EQ(m.byte(P::dgroup, voice<P>(0)), 0xFF);
    }
}

// ------------------------------------------------------------ drum kit

// A drum-kit instrument (kind 5) gives way to the drum instrument its key
// selects: keys 24, 26, 30, 32 and 34, 37 and 39 their own, every other key
// (FFh too) the third. The voice search is handed the one chosen.
TYPED_TEST(Voices, DrumKitKeysSelectTheirDrumInstruments) {
    using P = TypeParam;
    const uint16_t drums[7] = {P::ds::snd_drum_instr_1, P::ds::snd_drum_instr_2, P::ds::snd_drum_instr_3,
                               P::ds::snd_drum_instr_4, P::ds::snd_drum_instr_5, P::ds::snd_drum_instr_6,
                               P::ds::snd_drum_instr_7};
    for (uint16_t d = 0; d < 7; d++) {
        this->m.set_ds_word(drums[d], uint16_t(0x1000 + 0x100 * d));
        this->m.set_ds_word(uint16_t(drums[d] + 2), DATA);
    }
    this->instrument({0, 0, 0, 0, 0, 5});
    const uint16_t K = channel<P>(1);
    this->m.set_ds_word(uint16_t(K + 30), INSTR), this->m.set_ds_word(uint16_t(K + 32), DATA);
    Fake& alloc = this->m.fake(P::Rid::seq_alloc_voice);
    alloc.action = [] { cpu_regs.AX = 0xFFFF; };
    const struct {
        uint8_t key;
        int drum;  // 1 to 7
    } cases[] = {{23, 3}, {24, 1}, {25, 3}, {26, 2}, {27, 3}, {29, 3}, {30, 6}, {31, 3}, {32, 7}, {33, 3},
                 {34, 7}, {35, 3}, {36, 3}, {37, 4}, {38, 3}, {39, 5}, {40, 3}, {0xFF, 3}};
    for (auto c : cases) {
        this->m.poke(P::dgroup, P::ds::seq_event, {0, 0, 0, 0, c.key, 0x7F});
        EXPECT_EQ(this->m.call(P::Rid::seq_note_on, {P::ds::seq_event, 1}).regs.AX, 0xFFFF);
        ASSERT_GT(alloc.count(), 0u);
        EXPECT_EQ(alloc.arg(alloc.count() - 1, 0), 0x1000 + 0x100 * (c.drum - 1)) << int(c.key);
    }
    EXPECT_EQ(alloc.count(), std::size(cases));
}

// Slot 12 with the voice's driver number and record, for any index: the
// voice count is not looked at, and -1 reaches the record below the table.
TYPED_TEST(Voices, FrequencyGoesToTheRecordOfAnyIndex) {
    using P = TypeParam;
    this->m.poke(P::dgroup, P::ds::snd_voice_count, {3});
    const uint16_t below = uint16_t(voice<P>(0) - 46);
    for (uint16_t v : {2, 3, 0xFFFF}) {
        const uint16_t rec = v == 0xFFFF ? below : voice<P>(v);
        this->m.poke(P::dgroup, uint16_t(rec + 44), {uint8_t(7 + v)});
        ASSERT_TRUE(this->m.call(P::Rid::seq_voice_set_frequency, {v, uint16_t(0x1234)}).returned) << v;
        EXPECT_EQ(this->drv.take(), (V{"12(" + hex(uint8_t(7 + v)) + "," + hex(rec) + ",1234)"})) << v;
    }
}

// ------------------------------------------------------------ allocation

struct Voice {
    uint8_t owner, state, priority;
    uint32_t age;
    uint16_t mask;
};
struct AllocCase {
    const char* why;
    bool midi;
    std::vector<Voice> voices;  // owners are channels 0 to 3; the note is for channel 1
    uint8_t held, limit;
    uint16_t instr_mask;
    int want;
    V slots;
    uint8_t held_after, owner0_held_after;  // channel 1's and channel 0's counts
};

TYPED_TEST(Voices, AllocationFollowsPriorityLimitMaskAndAge) {
    using P = TypeParam;
    const uint16_t K = channel<P>(1);
    const std::string v1 = hex(voice<P>(1)), v2 = hex(voice<P>(2)), v3 = hex(voice<P>(3));
    const AllocCase cases[] = {
        {"a free voice first, whatever its last priority", false,
         {{0, 1, 9, 5, 1}, {0, 1, 9, 5, 1}, {0, 0, 9, 0, 1}, {0, 1, 0, 5, 1}}, 0, 15, 1, 2, {}, 1, 4},
        {"the oldest sounding note, the lowest index among equals", false,
         {{0, 1, 0, 3, 1}, {0, 1, 0, 9, 1}, {0, 1, 0, 9, 1}, {0, 1, 0, 1, 1}}, 0, 15, 1, 1,
         {"4(1," + v1 + ")", "5(1," + v1 + ")"}, 1, 3},
        {"a released note before an older sounding one", false,
         {{0, 1, 0, 30, 1}, {0, 1, 0, 9, 1}, {0, 2, 0, 1, 1}, {0, 2, 0, 2, 1}}, 0, 15, 1, 3,
         {"4(3," + v3 + ")", "5(3," + v3 + ")"}, 1, 3},
        {"a higher priority is kept; an equal one is taken", false,
         {{0, 1, 6, 30, 1}, {0, 1, 5, 2, 1}, {0, 1, 4, 1, 1}, {0, 1, 6, 40, 1}}, 0, 15, 1, 1,
         {"4(1," + v1 + ")", "5(1," + v1 + ")"}, 1, 3},
        {"a voice whose mask shares no bit is never used, even when free", false,
         {{0, 0, 0, 0, 2}, {0, 1, 0, 7, 3}, {0, 0, 0, 0, 4}, {0, 1, 0, 8, 4}}, 0, 15, 1, 1,
         {"4(1," + v1 + ")", "5(1," + v1 + ")"}, 1, 3},
        {"a note started this tick is never taken", false,
         {{0, 1, 0, 0, 1}, {0, 1, 0, 0, 1}, {0, 1, 0, 0, 1}, {0, 1, 0, 0, 1}}, 0, 15, 1, -1, {}, 0, 4},
        {"an instrument without a mask gets no voice", false,
         {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}}, 0, 15, 0, -1, {}, 0, 4},
        {"at its limit, a free voice of another channel is left", false,
         {{0, 0, 0, 0, 1}, {0, 1, 0, 50, 1}, {1, 0, 0, 0, 1}, {0, 0, 0, 0, 1}}, 1, 1, 1, 2, {}, 2, 4},
        {"at its limit, only its own notes are taken, with no count moved", false,
         {{0, 1, 0, 50, 1}, {1, 1, 0, 3, 1}, {2, 1, 0, 60, 1}, {1, 2, 0, 1, 1}}, 2, 2, 1, 3,
         {"4(3," + v3 + ")", "5(3," + v3 + ")"}, 2, 4},
        {"at its limit with no note of its own: none", false,
         {{0, 1, 0, 50, 1}, {0, 1, 0, 3, 1}, {2, 1, 0, 60, 1}, {3, 2, 0, 1, 1}}, 2, 2, 1, -1, {}, 2, 4},
        {"MIDI: a released voice is reused without the driver", true,
         {{0, 1, 9, 50, 0}, {0, 2, 9, 3, 0}, {0, 1, 9, 9, 0}, {0, 2, 9, 4, 0}}, 0, 15, 1, 3, {}, 0, 4},
        {"MIDI: a sounding voice is stopped on its MIDI channel; no mask or priority", true,
         {{0, 1, 9, 50, 0}, {0, 1, 9, 3, 0}, {0, 1, 9, 60, 0}, {0, 1, 9, 4, 0}}, 0, 15, 1, 2,
         {"4(C," + v2 + ")", "5(C," + v2 + ")"}, 0, 4},
    };
    for (const AllocCase& c : cases) {
        SCOPED_TRACE(c.why);
        this->m.poke(P::dgroup, P::ds::snd_midi_driver, {uint8_t(c.midi)});
        this->m.poke(P::dgroup, P::ds::snd_voice_count, {uint8_t(c.voices.size())});
        // With a MIDI driver all 16 records are scanned: the rest are sounding notes of age 0.
        for (int i = 0; i < 16; i++) {
            Voice v = i < int(c.voices.size()) ? c.voices[size_t(i)] : Voice{0, 1, 0, 0, 0};
            uint16_t at = voice<P>(i);
            this->m.poke(P::dgroup, at, {v.owner, v.state, v.priority});
            this->m.set_ds_dword(uint16_t(at + 8), v.age);
            this->m.set_ds_word(uint16_t(at + 42), channel<P>(v.owner));
            this->m.poke(P::dgroup, uint16_t(at + 44), {uint8_t(0x0A + i)});
            this->m.set_ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i), v.mask);
        }
        this->m.poke(P::dgroup, channel<P>(0) + 21, {4});
        this->m.poke(P::dgroup, uint16_t(K + 21), {c.held, c.limit});
        this->m.poke(P::dgroup, uint16_t(K + 35), {1, 5});  // its index, its priority
        this->instrument({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(c.instr_mask), uint8_t(c.instr_mask >> 8)});
        this->drv.take();
        CallResult r = this->m.call(P::Rid::seq_alloc_voice, {Far{INSTR, DATA}, K});
        EXPECT_EQ(int16_t(r.regs.AX), c.want);
        EXPECT_EQ(this->drv.take(), c.slots);
        EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(K + 21)), c.held_after);
        EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(channel<P>(0) + 21)), c.owner0_held_after);
    }
}

// ------------------------------------------------------------ modulation and step table

// An instrument at full level for as long as the note lasts, with the given
// modulation and step-table fields; the note started through the note-on of
// channel 1, so the voice gets them as the note-on sets them.
struct Shape {
    uint16_t mod_delay, mod_time, mod_limit, mod_step;
    uint8_t mod_period, mod_shape;
    bool step_on;
    uint16_t step_delay, step_time;
    uint8_t step_period;
};

template <class P>
struct ModulatedFixture : VoicesFixture<P> {
    std::vector<int> run(const Shape& s, int ticks, uint16_t field) {
        Bytes I(68, 0);
        auto w = [&](int off, uint16_t v) { I[size_t(off)] = uint8_t(v), I[size_t(off + 1)] = uint8_t(v >> 8); };
        w(12, 1), w(28, 100), w(30, 100), w(32, 100), w(36, 100);
        I[40] = 1, I[41] = s.mod_period;
        w(42, s.mod_delay), w(44, s.mod_time), w(46, s.mod_limit), w(48, s.mod_step);
        I[52] = s.mod_shape;
        I[53] = s.step_on;
        w(54, s.step_delay), w(56, s.step_time);
        I[58] = s.step_period;
        for (int k = 0; k < 8; k++) I[size_t(59 + k)] = uint8_t(k + 1);
        this->instrument(I);
        this->m.poke(P::dgroup, P::ds::snd_voice_count, {1});
        this->m.poke(P::dgroup, voice<P>(0), {0xFF, 0});
        this->m.set_ds_word(P::ds::snd_voice_masks, 1);
        const uint16_t K = channel<P>(1);
        this->m.set_ds_word(uint16_t(K + 30), INSTR), this->m.set_ds_word(uint16_t(K + 32), DATA);
        this->m.poke(P::dgroup, uint16_t(K + 21), {0, 15});
        this->m.poke(P::dgroup, uint16_t(K + 35), {1, 5});
        this->m.poke(P::dgroup, uint16_t(K + 71), {0xFF});
        this->m.poke(P::dgroup, P::ds::seq_event, {0, 0, 0, 0, 60, 0x7F});
        this->m.set_ds_dword(P::ds::seq_event + 6, 1000);
        EXPECT_EQ(this->m.call(P::Rid::seq_note_on, {P::ds::seq_event, 1}).regs.AX, 0);
        std::vector<int> seen;
        for (int t = 0; t < ticks; t++) {
            this->m.call(P::Rid::seq_update_voices);
            seen.push_back(int16_t(this->m.ds_word(uint16_t(voice<P>(0) + field))));
        }
        return seen;
    }
};

JABWELL_PROGRAMS_F(Modulated, ModulatedFixture, Vga, Ega, Cga, Tandy);

TYPED_TEST(Modulated, ModulationTurnsAtItsLimitOrRestartsAtZero) {
    struct Case {
        const char* why;
        Shape s;
        int ticks;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"shape 3 turns both ways after a delay of 2", {2, 0x7FFF, 25, 10, 0, 3, false, 0, 0, 0}, 14,
         {0, 0, 10, 20, 30, 20, 10, 0, -10, -20, -30, -20, -10, 0}},
        {"shape 0 restarts at 0 in the step that reaches the limit", {2, 0x7FFF, 25, 10, 0, 0, false, 0, 0, 0}, 8,
         {0, 0, 10, 20, 0, 10, 20, 0}},
        {"shape 2 starts downwards and, without bit 0, restarts", {0, 0x7FFF, 25, 10, 0, 2, false, 0, 0, 0}, 4,
         {-10, -20, 0, -10}},
        {"a duration of 5 lasts five ticks and the value stays", {1, 5, 1000, 10, 0, 0, false, 0, 0, 0}, 9,
         {0, 10, 20, 30, 40, 50, 50, 50, 50}},
        {"a period of 2 steps every third tick", {0, 0x7FFF, 1000, 10, 2, 0, false, 0, 0, 0}, 7,
         {10, 10, 10, 20, 20, 20, 30}},
    };
    for (const Case& c : cases) EXPECT_EQ(this->run(c.s, c.ticks, 28), c.want) << c.why;
}

TYPED_TEST(Modulated, StepTableWalksItsEightBytesAndStartsAgain) {
    Shape s{0, 0, 0, 0, 0, 0, true, 0, 100, 1};
    std::vector<int> want;
    for (int k = 0; k < 10; k++) want.insert(want.end(), {k % 8 + 1, k % 8 + 1});
    std::vector<int> got = this->run(s, 20, 34);
    for (int& v : got) v &= 0xFF;
    EXPECT_EQ(got, want);

    // A delay of 3 holds the value at 0; a duration of 3 then freezes it.
    s = Shape{0, 0, 0, 0, 0, 0, true, 3, 3, 0};
    got = this->run(s, 8, 34);
    for (int& v : got) v &= 0xFF;
    EXPECT_EQ(got, (std::vector<int>{0, 0, 0, 1, 2, 3, 3, 3}));
}

}  // namespace
