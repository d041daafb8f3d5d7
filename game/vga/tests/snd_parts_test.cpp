// The sound interface's pieces one by one: event decoding, loops and the
// end of a stream, pitch bend, name look-ups, file names, voice choice,
// envelopes and modulation, effects and the pause, against a recording driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/kit/testing/snd_driver_log.h"

namespace JABWELL_TEST_ID {

using Bytes = std::vector<uint8_t>;
using V = std::vector<std::string>;
constexpr uint16_t DATA = 0x5000, DS = Vga::dgroup;

// The offset is cut to 16 bits, so a block running past FFFFh goes on at the start of the same
// segment.
void put(RoutineMachine& m, uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(seg, uint16_t(off + i), {b[i]});
}
uint32_t dword(RoutineMachine& m, uint16_t off) { return m.ds_word(off) | uint32_t(m.ds_word(uint16_t(off + 2))) << 16; }

// Tests begin with the recording driver in place: the far pointer at 81BAh names offset 0 of its
// segment, the state that snd_load_driver would otherwise have to set up.
struct Snd : ::testing::Test {
    GameMachine<Vga> m;
    DriverLog drv;
    void SetUp() override {
        drv.install();
        m.set_ds_word(0x81BA, 0);
        m.set_ds_word(0x81BC, DriverLog::SEGMENT);
    }
};

TEST_F(Snd, DecodesEveryKindOfEvent) {
    struct Case {
        Bytes bytes;
        uint32_t delta;
        uint8_t code;
        int operand;      // -1: not written
        int64_t value;    // -1: not written
        uint16_t length;
    };
    // A delta takes seven bits from each byte and goes on while the top bit is set: 83h FFh 7Fh is
    // 3 x 16384 + 127 x 128 + 127 = FFFFh. A note's duration is coded alike. BCh is note 3Ch with
    // the top bit set, which puts a velocity byte before the duration.
    const Case cases[] = {
        {{0x81, 0x00, 0xDA}, 128, 0xDA, -1, -1, 3},
        {{0x83, 0xFF, 0x7F, 0xDB}, 0xFFFF, 0xDB, -1, -1, 4},
        {{0x00, 0x3C, 0x60}, 0, 0x3C, -1, 0x60, 3},
        {{0x05, 0xBC, 0x50, 0x81, 0x00}, 5, 0xBC, 0x50, 128, 5},
        {{0x00, 0xDF, 0x07, 0x64}, 0, 0xDF, 7, 0x64, 4},
        {{0x00, 0xE5, 0x00, 0x40}, 0, 0xE5, -1, 0x4000, 4},
        {{0x00, 0xE6, 0x09, 0x34, 0x12, 0x78, 0x56}, 0, 0xE6, 9, 0x56781234, 7},
        {{0x00, 0xE7, 0x02, 1, 2}, 0, 0xE7, -1, -1, 5},
        {{0x00, 0xE8, 0x00}, 0, 0xE8, 0, -1, 3},  // the payload's length kept as the operand (a mend)
        {{0x00, 0xEA, 0x05}, 0, 0xEA, 5, -1, 3},
        {{0x00, 0xF0, 0x33}, 0, 0xF0, -1, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The record holds the delta in 4 bytes, the code, the operand, the value in 4 bytes and
        // the length. AAh and BBh fill operand and value beforehand, since a field left alone
        // could not be told from a stored 0.
        m.poke(DS, 0x9266, {0, 0, 0, 0, 0, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB, 0, 0});
        put(m, DATA, 0x0100, c.bytes);
        CallResult r = m.call(Vga::Rid::seq_decode_event, {0x9266, Far{0x0100, DATA}});
        EXPECT_EQ(r.regs.AX, c.length);
        EXPECT_EQ(dword(m, 0x9266), c.delta);
        EXPECT_EQ(m.byte(DS, 0x926A), c.code);
        EXPECT_EQ(m.byte(DS, 0x926B), c.operand < 0 ? 0xAA : c.operand);
        EXPECT_EQ(dword(m, 0x926C), c.value < 0 ? 0xBBBBBBBBu : uint32_t(c.value));
        EXPECT_EQ(m.byte(DS, 0x9270), c.length);
    }
    // An E8h payload also goes to a buffer at 9156h. The length 6 is one byte each for delta, code
    // and count, plus the three letters.
    put(m, DATA, 0x0100, {0x00, 0xE8, 0x03, 'a', 'b', 'c'});
    EXPECT_EQ(m.call(Vga::Rid::seq_decode_event, {0x9266, Far{0x0100, DATA}}).regs.AX, 6);
    EXPECT_EQ(m.byte(DS, 0x9156), 'a');
    EXPECT_EQ(m.byte(DS, 0x9158), 'c');
}

// A channel whose stream loops once around a note and ends: the note starts
// at steps 1 and 6, and the stream ends at step 11.
TEST_F(Snd, LoopRunsTwiceAndTheStreamEndsInItsStep) {
    Fake& note = m.fake(Vga::Rid::seq_note_on);
    Fake& off = m.fake(Vga::Rid::seq_channel_notes_off);
    m.poke(DS, 0x81E1, {1});
    // Events start after four leading bytes. E2h opens the loop with count 1, the note follows at
    // once, and E3h waits 5 steps: reached at step 6 it jumps back and the note sounds again,
    // reached at step 11 it falls through to DAh, whose delta of 0 ends the stream in that same
    // step.
    put(m, DATA, 0x0000, {0x10, 0, 0, 0, 0x00, 0xE2, 0x01, 0x00, 0x3C, 0x05, 0x05, 0xE3, 0x00, 0xDA});
    put(m, DATA, 0x0040, {0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x00, 0x00, 0x50, 0});  // header: one track at +8
    m.call(Vga::Rid::snd_set_channel_stream, {3, 3, Far{0x0040, DATA}, 8, 100, 0});
    // A channel record is 76 bytes long and begins with its stream position, here already past the
    // four leading bytes.
    EXPECT_EQ(m.word(DS, uint16_t(0x976A + 3 * 76)), 4);
    std::vector<int> note_steps;
    int end_step = 0;
    for (int step = 1; step <= 12; step++) {
        size_t before = note.count();
        m.call(Vga::Rid::seq_run_channel, {3});
        if (note.count() > before) note_steps.push_back(step);
        // Notes-off stands for the end of the stream; the first step that calls it is kept, so
        // later calls can't move the result.
        if (off.count() && !end_step) end_step = step;
    }
    EXPECT_EQ(note_steps, (std::vector<int>{1, 6}));
    EXPECT_EQ(end_step, 11);
    // The note routine is handed the decoder's own event record, which the next decoded event
    // overwrites.
    EXPECT_EQ(note.arg(0, 0), 0x9266);
    EXPECT_EQ(note.arg(0, 1), 3);
}

TEST_F(Snd, PitchBendCentresTheEncodedWord) {
    // The wanted values follow from halving the high byte without remainder, keeping the low byte
    // and subtracting 2000h: 7F7Fh becomes 3F7Fh, then 1F7Fh, while 4000h and 4100h both give 0.
    const std::pair<uint16_t, uint16_t> cases[] = {{0x4000, 0}, {0x4100, 0}, {0x0000, 0xE000}, {0x7F7F, 0x1F7F}};
    for (auto [w, want] : cases) {
        m.poke(DS, uint16_t(0x976A + 5 * 76 + 71), {4});
        m.call(Vga::Rid::seq_pitch_bend, {5, w});
        EXPECT_EQ(m.ds_word(uint16_t(0x976A + 5 * 76 + 38)), want) << w;
    }
    char buf[40];
    // Slot 9 gets the channel record's address, the bend just stored at +38 and the byte at +71.
    // The last call in the log belongs to the last case, 7F7Fh.
    std::snprintf(buf, sizeof buf, "9(%X,1F7F,4)", 0x976A + 5 * 76);
    EXPECT_EQ(drv.take().back(), buf);
}

TEST_F(Snd, NameLookUpsIgnoreLetterCaseAndStopAtAZero) {
    // The count 3 lies at offset 4 and the four-letter names start at 6, with no zero after a full
    // name.
    put(m, DATA, 0, {0, 0, 0, 0, 3, 0, 'A', 'B', 'C', 'D', 'x', 'y', 'z', 'w', 'X', 'Y', 0, 0});
    // The zero in a short name ends the comparison as a match, so "xy" already fits "xyzw" at
    // index 1 and never gets to "XY" at index 2.
    const std::pair<const char*, int> cases[] = {{"abcd", 0}, {"XYZW", 1}, {"xy", 1}, {"QQQQ", -1}, {"", 0}};
    for (auto [name, want] : cases) {
        m.poke_text(DS, 0x0300, name);
        CallResult r = m.call(Vga::Rid::snd_find_name_index, {0, 3, 0x0300, Far{6, DATA}});
        EXPECT_EQ(int16_t(r.regs.AX), want) << name;
    }
    m.poke_text(DS, 0x0300, "xyzw");
    CallResult r = m.call(Vga::Rid::snd_find_named_entry, {Far{0, DATA}, 0x0300});
    EXPECT_EQ(r.regs.DX, DATA);
    EXPECT_EQ(r.regs.AX, 30);  // the data area at 6 + 8 x 3, its 32-bit offset being 0
    m.poke(DS, 0x0300, {'a', 'b', 'c', 'd'});
    // The first argument chooses whether letter case is ignored; 0 means equal.
    EXPECT_EQ(m.call(Vga::Rid::snd_far_strncmp, {1, Far{0x0300, DS}, Far{6, DATA}, 4}).regs.AX, 0);
    EXPECT_EQ(m.call(Vga::Rid::snd_far_strncmp, {0, Far{0x0300, DS}, Far{6, DATA}, 4}).regs.AX, 1);
    // A count of zero answers 1, the same as a difference.
    EXPECT_EQ(m.call(Vga::Rid::snd_far_strncmp, {1, Far{0x0300, DS}, Far{10, DATA}, 0}).regs.AX, 1);
}

TEST_F(Snd, FileNamesTakeDirectoryPrefixBaseAndExtension) {
    m.poke_text(DS, 0x82C6, ".");
    m.poke_text(DS, 0x0400, "EXT");
    m.poke_text(DS, 0x0410, "XY");
    // The prefix goes in after the backslash, and the extension is added when the name has none. A
    // drive's colon does not count as a separator, so the prefix lands before "A:".
    const std::pair<const char*, const char*> cases[] = {
        {"DIR\\BASE", "DIR\\XYBASE.EXT"}, {"DIR\\BASE.ABC", "DIR\\XYBASE.ABC"}, {"A:BASE", "XYA:BASE.EXT"}};
    for (auto [name, want] : cases) {
        m.poke_text(DS, 0x0300, name);
        CallResult r = m.call(Vga::Rid::snd_build_file_name, {0x0300, 0x0400, 0x0410});
        // The name is built in a fixed buffer at 9344h and its address returned, so the next call
        // overwrites it.
        EXPECT_EQ(r.regs.AX, 0x9344);
        std::string got;
        for (uint16_t o = 0x9344; m.byte(DS, o); o++) got += char(m.byte(DS, o));
        EXPECT_EQ(got, want);
    }
}

// The seven attempts in order, then the loader's stop when files are required.
TEST_F(Snd, DataFileSearchTriesSevenNamesThenStops) {
    V names;
    auto record = [&](const char* what) {
        std::string s = what;
        s += ' ';
        // At a far routine's entry the return address takes four bytes, which puts the first
        // argument at SP + 4.
        for (uint16_t o = m.word(DS, uint16_t(cpu_regs.SP + 4)); m.byte(DS, o); o++) s += char(m.byte(DS, o));
        names.push_back(s);
        // A null far pointer in DX:AX tells the search that this name failed and sends it on to
        // the next.
        cpu_regs.AX = cpu_regs.DX = 0;
    };
    m.fake(Vga::Rid::res_load_raw2).action = [&] { record("raw"); };
    m.fake(Vga::Rid::res_load_packed_req).action = [&] { record("packed"); };
    Fake& fatal = m.fake(Vga::Rid::sys_fatal_error);
    m.poke_text(DS, 0x82C6, ".");
    m.poke_text(DS, 0x93C4, "XY");
    m.poke_text(DS, 0x8211, "AB");
    m.poke_text(DS, 0x8214, "CD");
    m.poke_text(DS, 0x8217, "");
    m.poke_text(DS, 0x8218, "");
    m.poke_text(DS, 0x825A, "BNK");
    m.poke_text(DS, 0x0300, "SFX");
    m.set_ds_word(0x81EC, 1);
    CallResult r = m.call(Vga::Rid::snd_load_bank, {0x0300});
    EXPECT_EQ(names, (V{"raw XYSFX.BNK", "packed XYSFX.PBN", "raw ABSFX.BNK", "packed CDSFX.PBN", "raw SFX.BNK",
                        "packed SFX.PBN", "raw SFX"}));
    ASSERT_EQ(fatal.count(), 1u);
    EXPECT_EQ(fatal.arg(0, 0), 0x825E);
    EXPECT_EQ(fatal.arg(0, 1), 0x0300);
    EXPECT_EQ(r.regs.AX | r.regs.DX, 0);
}

// Effects take the lowest free effect channel at priority 64 and volume 127;
// with all busy the last of 16 to 22 is taken over.
TEST_F(Snd, EffectsChooseTheirChannelAndPauseKeepsVolumes) {
    // This byte switches effects on; with 0 in it a request below is refused with FFFFh.
    m.poke(DS, 0x81E3, {1});
    m.poke(DS, 0xC772, {127});
    put(m, DATA, 0x0040, {0, 0, 0, 0, 0, 1, 0, 1, 0x00, 0x01, 0x00, 0x50, 0x00});  // prepared, one track
    // No channel is run between the calls, so those already taken stay busy and the choice moves
    // up by one each time.
    for (uint16_t c = 16; c < 24; c++) {
        CallResult r = m.call(Vga::Rid::snd_play_effect, {Far{0x0040, DATA}});
        EXPECT_EQ(r.regs.AX, c);
        EXPECT_EQ(m.byte(DS, uint16_t(0x976A + 76 * c + 36)), 64);
        EXPECT_EQ(m.byte(DS, uint16_t(0x976A + 76 * c + 40)), 127);
    }
    EXPECT_EQ(m.call(Vga::Rid::snd_play_effect, {Far{0x0040, DATA}}).regs.AX, 22);
    EXPECT_EQ(m.call(Vga::Rid::snd_effect_channel_idle, {22}).regs.AX, 0);
    // FFFFh, the answer to a refused effect, counts as idle, so a caller can ask about it without
    // a check of its own.
    EXPECT_EQ(m.call(Vga::Rid::snd_effect_channel_idle, {0xFFFF}).regs.AX, 1);
    m.poke(DS, 0x81E3, {0});
    EXPECT_EQ(m.call(Vga::Rid::snd_play_effect, {Far{0x0040, DATA}}).regs.AX, 0xFFFF);

    m.poke(DS, 0x81E3, {1});
    m.poke(DS, uint16_t(0x976A + 2 * 76 + 40), {90});
    m.call(Vga::Rid::snd_pause);
    // Pausing copies the channel's volume to a table at 9126h, indexed by channel, and then sets
    // it to 0; resuming reads it back from there.
    EXPECT_EQ(m.byte(DS, 0x9126 + 2), 90);
    EXPECT_EQ(m.byte(DS, uint16_t(0x976A + 2 * 76 + 40)), 0);
    V log = drv.take();
    EXPECT_EQ(log.back(), "16(C900)");
    m.call(Vga::Rid::snd_resume);
    EXPECT_EQ(m.byte(DS, uint16_t(0x976A + 2 * 76 + 40)), 90);
    EXPECT_EQ(m.byte(DS, 0x81E0), 0);
}

// Envelope: attack overshooting the peak goes on to decay in the same tick;
// the release frees the voice with slot 5.
TEST_F(Snd, EnvelopeRunsAttackDecayReleaseAndFreesTheVoice) {
    Bytes instrument(68, 0);
    auto w = [&](int off, int16_t v) { instrument[off] = uint8_t(v), instrument[off + 1] = uint8_t(uint16_t(v) >> 8); };
    // Peak 100 at +30, attack step 60, decay step 10, the level 50 that decay heads for at +36,
    // and release step 40.
    w(30, 100), w(32, 60), w(34, 10), w(36, 50), w(38, 40);
    put(m, DATA, 0x0200, instrument);
    m.poke(DS, 0xC80E, {1});
    const uint16_t v = 0xC900;
    m.poke(DS, v, {3, 1});
    // The voice record points to its instrument at +16 and holds the level at +20 and the envelope
    // stage at +22.
    m.poke_word(DS, uint16_t(v + 16), 0x0200);
    m.poke_word(DS, uint16_t(v + 18), DATA);
    m.poke(DS, uint16_t(v + 22), {1});
    m.poke_word(DS, uint16_t(v + 20), 0);
    std::vector<std::pair<int, int>> seen;
    for (int t = 0; t < 4; t++) {
        m.call(Vga::Rid::seq_update_voices);
        seen.push_back({int16_t(m.ds_word(uint16_t(v + 20))), m.byte(DS, uint16_t(v + 22))});
    }
    // The second tick would reach 120: it is held at the peak of 100, the stage becomes 2, and the
    // first decay step at once makes it 90.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{60, 1}, {90, 2}, {80, 2}, {70, 2}}));
    // In release, 30 less 40 falls below zero, so the voice is freed in this tick.
    m.poke(DS, uint16_t(v + 22), {4});
    m.poke_word(DS, uint16_t(v + 20), 30);
    // Drops the calls logged by the four earlier ticks, so the exact comparison covers the release
    // tick alone.
    drv.take();
    m.call(Vga::Rid::seq_update_voices);
    EXPECT_EQ(m.byte(DS, uint16_t(v + 1)), 0);
    EXPECT_EQ(drv.take(), (V{"5(0,C900)", "13(0,C900,0,200,5000)", "16(C900)"}));
}

}  // namespace
