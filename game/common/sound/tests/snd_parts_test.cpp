// The sound interface's pieces one by one: event decoding, loops and the
// end of a stream, pitch bend, name look-ups, file names, voice choice,
// envelopes and modulation, effects and the pause, against a recording driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/snd_driver_log.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t NAME_TEXT = 0x0300, EXT_TEXT = 0x0400, PREFIX_TEXT = 0x0410;  // the test's own places

using Bytes = std::vector<uint8_t>;
using V = std::vector<std::string>;
// Data at 5000:0000 and texts at DS:0300, DS:0400 and DS:0410 are the test's
// own places.
constexpr uint16_t DATA = 0x5000;

void put(RoutineMachine& m, uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(seg, uint16_t(off + i), {b[i]});
}
std::string hex(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}
uint32_t dword(RoutineMachine& m, uint16_t off) { return m.ds_word(off) | uint32_t(m.ds_word(uint16_t(off + 2))) << 16; }

template <class P>
struct SndFixture : ::testing::Test {
    GameMachine<P> m;
    DriverLog drv;
    void SetUp() override {
        drv.install();
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(P::ds::snd_driver_ptr + 2, DriverLog::SEGMENT);
    }
};

JABWELL_PROGRAMS_F(Snd, SndFixture, Vga, Ega, Cga, Tandy);

TYPED_TEST(Snd, DecodesEveryKindOfEvent) {
    using P = TypeParam;
    struct Case {
        Bytes bytes;
        uint32_t delta;
        uint8_t code;
        int operand;      // -1: not written
        int64_t value;    // -1: not written
        uint16_t length;
    };
    const Case cases[] = {
        {{0x81, 0x00, 0xDA}, 128, 0xDA, -1, -1, 3},
        {{0x83, 0xFF, 0x7F, 0xDB}, 0xFFFF, 0xDB, -1, -1, 4},
        {{0x00, 0x3C, 0x60}, 0, 0x3C, -1, 0x60, 3},
        {{0x05, 0xBC, 0x50, 0x81, 0x00}, 5, 0xBC, 0x50, 128, 5},
        {{0x00, 0xDF, 0x07, 0x64}, 0, 0xDF, 7, 0x64, 4},
        {{0x00, 0xE5, 0x00, 0x40}, 0, 0xE5, -1, 0x4000, 4},
        {{0x00, 0xE6, 0x09, 0x34, 0x12, 0x78, 0x56}, 0, 0xE6, 9, 0x56781234, 7},
        {{0x00, 0xE7, 0x02, 1, 2}, 0, 0xE7, -1, -1, 5},
        {{0x00, 0xE8, 0x00}, 0, 0xE8, -1, -1, 3},  // the payload's length is not kept in the record
        {{0x00, 0xEA, 0x05}, 0, 0xEA, 5, -1, 3},
        {{0x00, 0xF0, 0x33}, 0, 0xF0, -1, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        this->m.poke(P::dgroup, P::ds::seq_event, {0, 0, 0, 0, 0, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB, 0, 0});
        put(this->m, DATA, 0x0100, c.bytes);
        CallResult r = this->m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}});
        EXPECT_EQ(r.regs.AX, c.length);
        EXPECT_EQ(dword(this->m, P::ds::seq_event), c.delta);
        EXPECT_EQ(this->m.byte(P::dgroup, P::ds::seq_event + 4), c.code);
        EXPECT_EQ(this->m.byte(P::dgroup, P::ds::seq_event + 5), c.operand < 0 ? 0xAA : c.operand);
        EXPECT_EQ(dword(this->m, P::ds::seq_event + 6), c.value < 0 ? 0xBBBBBBBBu : uint32_t(c.value));
        EXPECT_EQ(this->m.byte(P::dgroup, P::ds::seq_event + 10), c.length);
    }
    put(this->m, DATA, 0x0100, {0x00, 0xE8, 0x03, 'a', 'b', 'c'});
    EXPECT_EQ(this->m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}}).regs.AX, 6);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::seq_data_buffer), 'a');
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::seq_data_buffer + 2), 'c');
}

// A note 80h: in the MCGA/VGA and Tandy programs a velocity byte follows
// it as after every note from 80h up; in the EGA and CGA programs none
// does, its duration comes next and the record keeps the velocity it held.
TYPED_TEST(Snd, ANote80hReadsAVelocityByteInItsProgramsOnly) {
    using P = TypeParam;
    constexpr bool velocity = std::is_same_v<P, Vga> || std::is_same_v<P, Tandy>;
    this->m.poke(P::dgroup, P::ds::seq_event, {0, 0, 0, 0, 0, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB, 0, 0});
    put(this->m, DATA, 0x0100, {0x00, 0x80, 0x10, 0x05, 0x00});
    CallResult r = this->m.call(P::Rid::seq_decode_event, {P::ds::seq_event, Far{0x0100, DATA}});
    EXPECT_EQ(r.regs.AX, velocity ? 4 : 3);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::seq_event + 5), velocity ? 0x10 : 0xAA);
    EXPECT_EQ(dword(this->m, P::ds::seq_event + 6), velocity ? 5u : 0x10u);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::seq_event + 10), velocity ? 4 : 3);
}

// A channel whose stream loops once around a note and ends: the note starts
// at steps 1 and 6, and the stream ends at step 11.
TYPED_TEST(Snd, LoopRunsTwiceAndTheStreamEndsInItsStep) {
    using P = TypeParam;
    Fake& note = this->m.fake(P::Rid::seq_note_on);
    Fake& off = this->m.fake(P::Rid::seq_channel_notes_off);
    this->m.poke(P::dgroup, P::ds::snd_music_on, {1});
    put(this->m, DATA, 0x0000, {0x10, 0, 0, 0, 0x00, 0xE2, 0x01, 0x00, 0x3C, 0x05, 0x05, 0xE3, 0x00, 0xDA});
    put(this->m, DATA, 0x0040, {0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x00, 0x00, 0x50, 0});  // header: one track at +8
    this->m.call(P::Rid::snd_set_channel_stream, {3, 3, Far{0x0040, DATA}, 8, 100, 0});
    EXPECT_EQ(this->m.word(P::dgroup, uint16_t(P::ds::snd_channels + 3 * 76)), 4);
    std::vector<int> note_steps;
    int end_step = 0;
    for (int step = 1; step <= 12; step++) {
        size_t before = note.count();
        this->m.call(P::Rid::seq_run_channel, {3});
        if (note.count() > before) note_steps.push_back(step);
        if (off.count() && !end_step) end_step = step;
    }
    EXPECT_EQ(note_steps, (std::vector<int>{1, 6}));
    EXPECT_EQ(end_step, 11);
    EXPECT_EQ(note.arg(0, 0), P::ds::seq_event);
    EXPECT_EQ(note.arg(0, 1), 3);
}

TYPED_TEST(Snd, PitchBendCentresTheEncodedWord) {
    using P = TypeParam;
    struct Case {
        uint16_t w, want, word_after;  // the bend word takes bit 7 in place when bit 8 is set
        uint64_t cycles;
    };
    // To the +38 store: the frame and its local, DS saved and loaded, the
    // record by IMUL and kept, bit 8's test (and the OR), the value (MOV AL,
    // CBW, MOV, AND, SHR, ADD, SUB), BX loaded and the store; then the
    // driver's pushes 5, the slot's address 4, the call and ADD SP 2, the
    // way out 4.
    constexpr uint64_t TO_STORE = 6 + 5 + 2 + 7 + 2, REST = 5 + 4 + 2 + 4;
    const Case cases[] = {{0x4000, 0, 0x4000, TO_STORE + REST},
                          {0x4100, 0, 0x4180, TO_STORE + 1 + REST},
                          {0x0000, 0xE000, 0, TO_STORE + REST},
                          {0x7F7F, 0x1F7F, 0x7FFF, TO_STORE + 1 + REST}};
    for (const Case& c : cases) {
        this->m.poke(P::dgroup, uint16_t(P::ds::snd_channels + 5 * 76 + 71), {4});
        const uint64_t before = cpu_cycles;
        this->m.call(P::Rid::seq_pitch_bend, {5, c.w});
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.w;
        EXPECT_EQ(this->m.ds_word(uint16_t(P::ds::snd_channels + 5 * 76 + 38)), c.want) << c.w;
        EXPECT_EQ(this->m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2)), c.word_after) << c.w;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "9(%X,1F7F,4)", P::ds::snd_channels + 5 * 76);
    EXPECT_EQ(this->drv.take().back(), buf);
}

TYPED_TEST(Snd, NameLookUpsIgnoreLetterCaseAndStopAtAZero) {
    using P = TypeParam;
    put(this->m, DATA, 0, {0, 0, 0, 0, 3, 0, 'A', 'B', 'C', 'D', 'x', 'y', 'z', 'w', 'X', 'Y', 0, 0});
    const std::pair<const char*, int> cases[] = {{"abcd", 0}, {"XYZW", 1}, {"xy", 1}, {"QQQQ", -1}, {"", 0}};
    for (auto [name, want] : cases) {
        this->m.poke_text(P::dgroup, NAME_TEXT, name);
        CallResult r = this->m.call(P::Rid::snd_find_name_index, {0, 3, NAME_TEXT, Far{6, DATA}});
        EXPECT_EQ(int16_t(r.regs.AX), want) << name;
    }
    this->m.poke_text(P::dgroup, NAME_TEXT, "xyzw");
    CallResult r = this->m.call(P::Rid::snd_find_named_entry, {Far{0, DATA}, NAME_TEXT});
    EXPECT_EQ(r.regs.DX, DATA);
    EXPECT_EQ(r.regs.AX, 30);  // the data area at 6 + 8 x 3, its 32-bit offset being 0
    this->m.poke(P::dgroup, NAME_TEXT, {'a', 'b', 'c', 'd'});
    EXPECT_EQ(this->m.call(P::Rid::snd_far_strncmp, {1, Far{NAME_TEXT, P::dgroup}, Far{6, DATA}, 4}).regs.AX, 0);
    EXPECT_EQ(this->m.call(P::Rid::snd_far_strncmp, {0, Far{NAME_TEXT, P::dgroup}, Far{6, DATA}, 4}).regs.AX, 1);
    EXPECT_EQ(this->m.call(P::Rid::snd_far_strncmp, {1, Far{NAME_TEXT, P::dgroup}, Far{10, DATA}, 0}).regs.AX, 1);
}

// The name compare and the name search test their counts after a pass, so
// they jump back, and poll, only while another pass follows: a compare over
// all n characters polls n - 1 times, a search that finds nothing count - 1.
TYPED_TEST(Snd, NameLoopsPollOnlyWhenTheyJumpBack) {
    using P = TypeParam;
    struct Compare {
        const char *s1, *s2;
        uint16_t n, ax;
        size_t polls;
    };
    const Compare compares[] = {
        {"ABCD", "ABCD", 4, 1, 3}, {"ABCD", "ABXD", 4, 0, 2}, {"AB", "ABCD", 4, 1, 2},
        {"ABCD", "ABCD", 2, 1, 1}, {"A", "A", 1, 1, 0},       {"A", "B", 0, 1, 0},
    };
    for (const Compare& c : compares) {
        SCOPED_TRACE(std::string(c.s1) + "/" + c.s2 + "/" + std::to_string(c.n));
        this->m.poke_text(DATA, 0x0000, c.s1);
        this->m.poke_text(DATA, 0x0010, c.s2);
        PollTrail ticks(this->m.traces);
        CallResult r = this->m.call(P::Rid::snd_far_strncmp, {1, Far{0x0000, DATA}, Far{0x0010, DATA}, c.n});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(ticks.polls.size(), c.polls);
    }
    struct Search {
        int16_t count, match;  // the pass whose compare matches, or -1
        size_t polls;
    };
    for (const Search& c : {Search{3, -1, 2}, Search{3, 1, 1}, Search{3, 0, 0}, Search{1, -1, 0}, Search{0, -1, 0}}) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.match));
        GameMachine<P> m;
        int pass = 0;
        m.fake(P::Rid::snd_far_strncmp).action = [&] { cpu_regs.AX = pass++ == c.match ? 1 : 0; };
        PollTrail ticks(m.traces);
        CallResult r = m.call(P::Rid::snd_find_name_index, {0, uint16_t(c.count), NAME_TEXT, Far{6, DATA}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(int16_t(r.regs.AX), c.match);
        EXPECT_EQ(ticks.polls.size(), c.polls);
    }
}

TYPED_TEST(Snd, FileNamesTakeDirectoryPrefixBaseAndExtension) {
    using P = TypeParam;
    this->m.poke_text(P::dgroup, P::ds::snd_ext_separator, ".");
    this->m.poke_text(P::dgroup, EXT_TEXT, "EXT");
    this->m.poke_text(P::dgroup, PREFIX_TEXT, "XY");
    const std::pair<const char*, const char*> cases[] = {
        {"DIR\\BASE", "DIR\\XYBASE.EXT"}, {"DIR\\BASE.ABC", "DIR\\XYBASE.ABC"}, {"A:BASE", "XYA:BASE.EXT"}};
    for (auto [name, want] : cases) {
        this->m.poke_text(P::dgroup, NAME_TEXT, name);
        CallResult r = this->m.call(P::Rid::snd_build_file_name, {NAME_TEXT, EXT_TEXT, PREFIX_TEXT});
        EXPECT_EQ(r.regs.AX, P::ds::snd_name_buffer);
        std::string got;
        for (uint16_t o = P::ds::snd_name_buffer; this->m.byte(P::dgroup, o); o++) got += char(this->m.byte(P::dgroup, o));
        EXPECT_EQ(got, want);
    }
}

// The seven attempts in order, then the loader's stop when files are required.
TYPED_TEST(Snd, DataFileSearchTriesSevenNamesThenStops) {
    using P = TypeParam;
    V names;
    auto record = [&](const char* what) {
        std::string s = what;
        s += ' ';
        for (uint16_t o = this->m.word(P::dgroup, uint16_t(cpu_regs.SP + 4)); this->m.byte(P::dgroup, o); o++) s += char(this->m.byte(P::dgroup, o));
        names.push_back(s);
        cpu_regs.AX = cpu_regs.DX = 0;
    };
    this->m.fake(P::Rid::res_load_raw2).action = [&] { record("raw"); };
    this->m.fake(P::Rid::res_load_packed_req).action = [&] { record("packed"); };
    Fake& fatal = this->m.fake(P::Rid::sys_fatal_error);
    this->m.poke_text(P::dgroup, P::ds::snd_ext_separator, ".");
    this->m.poke_text(P::dgroup, P::ds::snd_driver_letters, "XY");
    this->m.poke_text(P::dgroup, P::ds::snd_prefix_3, "AB");
    this->m.poke_text(P::dgroup, P::ds::snd_prefix_4, "CD");
    this->m.poke_text(P::dgroup, P::ds::snd_prefix_5, "");
    this->m.poke_text(P::dgroup, P::ds::snd_prefix_6, "");
    this->m.poke_text(P::dgroup, P::ds::snd_bank_ext, "BNK");
    this->m.poke_text(P::dgroup, NAME_TEXT, "SFX");
    this->m.set_ds_word(P::ds::snd_files_required, 1);
    CallResult r = this->m.call(P::Rid::snd_load_bank, {NAME_TEXT});
    EXPECT_EQ(names, (V{"raw XYSFX.BNK", "packed XYSFX.PBN", "raw ABSFX.BNK", "packed CDSFX.PBN", "raw SFX.BNK",
                        "packed SFX.PBN", "raw SFX"}));
    ASSERT_EQ(fatal.count(), 1u);
    EXPECT_EQ(fatal.arg(0, 0), P::ds::snd_bank_msg);
    EXPECT_EQ(fatal.arg(0, 1), NAME_TEXT);
    EXPECT_EQ(r.regs.AX | r.regs.DX, 0);
}

// Effects take the lowest free effect channel at priority 64 and volume 127;
// with all busy the last of 16 to 22 is taken over.
TYPED_TEST(Snd, EffectsChooseTheirChannelAndPauseKeepsVolumes) {
    using P = TypeParam;
    this->m.poke(P::dgroup, P::ds::snd_effects_on, {1});
    this->m.poke(P::dgroup, P::ds::snd_effects_volume, {127});
    put(this->m, DATA, 0x0040, {0, 0, 0, 0, 0, 1, 0, 1, 0x00, 0x01, 0x00, 0x50, 0x00});  // prepared, one track
    for (uint16_t c = 16; c < 24; c++) {
        CallResult r = this->m.call(P::Rid::snd_play_effect, {Far{0x0040, DATA}});
        EXPECT_EQ(r.regs.AX, c);
        EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(P::ds::snd_channels + 76 * c + 36)), 64);
        EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(P::ds::snd_channels + 76 * c + 40)), 127);
    }
    EXPECT_EQ(this->m.call(P::Rid::snd_play_effect, {Far{0x0040, DATA}}).regs.AX, 22);
    EXPECT_EQ(this->m.call(P::Rid::snd_effect_channel_idle, {22}).regs.AX, 0);
    EXPECT_EQ(this->m.call(P::Rid::snd_effect_channel_idle, {0xFFFF}).regs.AX, 1);
    this->m.poke(P::dgroup, P::ds::snd_effects_on, {0});
    EXPECT_EQ(this->m.call(P::Rid::snd_play_effect, {Far{0x0040, DATA}}).regs.AX, 0xFFFF);

    this->m.poke(P::dgroup, P::ds::snd_effects_on, {1});
    this->m.poke(P::dgroup, uint16_t(P::ds::snd_channels + 2 * 76 + 40), {90});
    this->m.call(P::Rid::snd_pause);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_pause_volumes + 2), 90);
    EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(P::ds::snd_channels + 2 * 76 + 40)), 0);
    V log = this->drv.take();
    EXPECT_EQ(log.back(), "16(" + hex(P::ds::snd_voices) + ")");
    this->m.call(P::Rid::snd_resume);
    EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(P::ds::snd_channels + 2 * 76 + 40)), 90);
    EXPECT_EQ(this->m.byte(P::dgroup, P::ds::snd_paused), 0);
}

// The effects switched off and on again walk the eight effect channels,
// 16 to 23, and no channel past them: each volume is kept and set to 0,
// then given back.
TYPED_TEST(Snd, EffectsOffAndOnTakeTheEightEffectChannelsOnly) {
    using P = TypeParam;
    Fake& volume = this->m.fake(P::Rid::seq_set_channel_volume);
    for (uint16_t c = 16; c <= 24; c++)
        this->m.poke(P::dgroup, uint16_t(P::ds::snd_channels + 76 * c + 40), {uint8_t(c + 40)});
    this->m.poke(P::dgroup, uint16_t(P::ds::snd_effect_saved_volumes + 24), {0xA5});
    this->m.poke(P::dgroup, P::ds::snd_effects_on, {1});
    auto calls = [&](size_t from) {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (size_t k = from; k < volume.count(); k++) out.push_back({volume.arg(k, 0), volume.arg(k, 1)});
        return out;
    };
    std::vector<std::pair<uint16_t, uint16_t>> silenced, restored;
    for (uint16_t c = 16; c < 24; c++) silenced.push_back({c, 0}), restored.push_back({c, uint16_t(c + 40)});
    this->m.call(P::Rid::snd_effects_disable);
    EXPECT_EQ(calls(0), silenced);
    EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(P::ds::snd_effect_saved_volumes + 24)), 0xA5);
    this->m.call(P::Rid::snd_effects_enable);
    EXPECT_EQ(calls(8), restored);
}

// The pause without a MIDI driver walks the 24 channels and the 16 voice
// records, none past them: each channel's volume kept and set to 0, each
// voice updated once, then the voices' tick.
TYPED_TEST(Snd, ThePauseTakesTheTwentyFourChannelsAndSixteenVoicesOnly) {
    using P = TypeParam;
    Fake& volume = this->m.fake(P::Rid::seq_set_channel_volume);
    this->m.poke(P::dgroup, P::ds::snd_effects_on, {1});
    this->m.poke(P::dgroup, uint16_t(P::ds::snd_pause_volumes + 24), {0xA5});
    this->drv.take();
    this->m.call(P::Rid::snd_pause);
    std::vector<uint16_t> channels;
    for (size_t k = 0; k < volume.count(); k++) channels.push_back(volume.arg(k, 0));
    std::vector<uint16_t> want(24);
    for (uint16_t c = 0; c < 24; c++) want[c] = c;
    EXPECT_EQ(channels, want);
    EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(P::ds::snd_pause_volumes + 24)), 0xA5);
    V log = this->drv.take();
    size_t updates = 0;
    for (const std::string& l : log) updates += l.rfind("13(", 0) == 0;
    EXPECT_EQ(updates, 16u);
    EXPECT_EQ(log.back(), "16(" + hex(P::ds::snd_voices) + ")");
}

// Envelope: attack overshooting the peak goes on to decay in the same tick;
// the release frees the voice with slot 5.
TYPED_TEST(Snd, EnvelopeRunsAttackDecayReleaseAndFreesTheVoice) {
    using P = TypeParam;
    Bytes instrument(68, 0);
    auto w = [&](int off, int16_t v) { instrument[off] = uint8_t(v), instrument[off + 1] = uint8_t(uint16_t(v) >> 8); };
    w(30, 100), w(32, 60), w(34, 10), w(36, 50), w(38, 40);
    put(this->m, DATA, 0x0200, instrument);
    this->m.poke(P::dgroup, P::ds::snd_voice_count, {1});
    const uint16_t v = P::ds::snd_voices;
    this->m.poke(P::dgroup, v, {3, 1});
    this->m.poke_word(P::dgroup, uint16_t(v + 16), 0x0200);
    this->m.poke_word(P::dgroup, uint16_t(v + 18), DATA);
    this->m.poke(P::dgroup, uint16_t(v + 22), {1});
    this->m.poke_word(P::dgroup, uint16_t(v + 20), 0);
    std::vector<std::pair<int, int>> seen;
    for (int t = 0; t < 4; t++) {
        this->m.call(P::Rid::seq_update_voices);
        seen.push_back({int16_t(this->m.ds_word(uint16_t(v + 20))), this->m.byte(P::dgroup, uint16_t(v + 22))});
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{60, 1}, {90, 2}, {80, 2}, {70, 2}}));
    this->m.poke(P::dgroup, uint16_t(v + 22), {4});
    this->m.poke_word(P::dgroup, uint16_t(v + 20), 30);
    this->drv.take();
    this->m.call(P::Rid::seq_update_voices);
    EXPECT_EQ(this->m.byte(P::dgroup, uint16_t(v + 1)), 0);
    EXPECT_EQ(this->drv.take(), (V{"5(0," + hex(v) + ")", "13(0," + hex(v) + ",0,200,5000)", "16(" + hex(v) + ")"}));
}

}  // namespace
