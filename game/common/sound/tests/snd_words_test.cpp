// What the sound interface's small routines leave behind besides their
// work: the registers they return in and the argument words they change in
// place (the caller's stack keeps them until it removes its arguments).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/common/sound/snd_core.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/snd_driver_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SndWords, Vga, Ega, Cga, Tandy);

constexpr uint16_t DATA = 0x5000;  // the test's own place

// The driver load's callees faked, the load of the driver file (the first
// call of the raw loader) answering the driver's segment and the data
// file's DATA:data_off, the name built at `built`; the driver's name at
// `name` and no files required.
template <class P>
void fake_driver_load(GameMachine<P>& m, uint16_t name, uint16_t built, uint16_t data_off) {
    m.fake(P::Rid::sys_add_exit_handler);
    m.fake(P::Rid::timer_add_callback);
    m.fake(P::Rid::snd_reset_voices);
    m.fake(P::Rid::mem_free);
    m.fake(P::Rid::snd_build_file_name).action = [built] { cpu_regs.AX = built; };
    Fake& load = m.fake(P::Rid::res_load_raw2);
    load.action = [&load, data_off] {
        const bool driver = load.count() == 1;
        cpu_regs.AX = driver ? 0 : data_off;
        cpu_regs.DX = driver ? DriverLog::SEGMENT : DATA;
    };
    m.poke_text(P::dgroup, name, "C:\\AB.DRV");
    m.set_ds_word(P::ds::snd_files_required, 0);
}

// Word i of the n argument words of the fixture call that runs now.
uint16_t arg_after_live(int n, int i) {
    return cpu_read_word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2 * n + 2 * i));
}

// Word i of the n argument words of the last fixture call, as the routine left them.
uint16_t arg_after(const RoutineMachine& m, int n, int i) {
    return m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2 * n + 2 * i));
}

TYPED_TEST(SndWords, TheFlagAndTheMarkComeBackInRegisters) {
    using P = TypeParam;
    GameMachine<P> m;
    cpu_regs.AX = 0x1111;
    CallResult r = m.call(P::Rid::snd_set_files_required, {7});
    EXPECT_EQ(r.regs.AX, 7) << "AX = the flag";
    EXPECT_EQ(m.ds_word(P::ds::snd_files_required), 7);

    m.poke(P::dgroup, uint16_t(P::ds::seq_channel_marks + 5), {0x42});
    cpu_regs.BX = 0x2222;
    r = m.call(P::Rid::snd_channel_marker, {5});
    EXPECT_EQ(r.regs.AX, 0x42);
    EXPECT_EQ(r.regs.BX, 5) << "BX = the channel";
}

// The small leaves charge their frame and return with their body, one run
// each: the flag's store six (12 bytes to the next entry), the two byte
// readers seven (14 bytes each: index, byte, AH cleared), the end callback's
// setter eleven (28 bytes: the multiply by 76 from memory, the record to BX,
// each word loaded and stored).
TYPED_TEST(SndWords, TheOneWordLeavesChargeTheirFrameAndReturn) {
    using P = TypeParam;
    GameMachine<P> m;
    struct Case {
        typename P::Rid id;
        uint64_t charge;
    };
    for (Case c : {Case{P::Rid::snd_set_files_required, 6}, Case{P::Rid::snd_channel_marker, 7},
                   Case{P::Rid::snd_channel_last_key, 7}, Case{P::Rid::snd_set_end_callback, 11}}) {
        EntryCharge charge;
        CallResult r = m.call(c.id, {3, 0x1234, 0x5678});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{c.charge})) << int(c.id);
    }
}

// The CGA and Tandy programs' voice-note end: thirteen instructions in the
// 34 bytes to the next entry (the frame with its one local word, the
// multiply from memory and the ADD, the local and BX, the two word stores,
// MOV SP,BP; POP BP; RETF), AX = BX = the record.
TYPED_TEST(SndWords, TheVoiceNoteEndChargesItsThirteenInstructions) {
    using P = TypeParam;
    if constexpr (requires { P::Rid::snd_end_voice_note; }) {
        GameMachine<P> m;
        EntryCharge charge;
        CallResult r = m.call(P::Rid::snd_end_voice_note, {2});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, uint16_t(P::ds::snd_voices + 2 * snd::VOICE_SIZE));
        EXPECT_EQ(r.regs.BX, r.regs.AX);
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{13}));
    } else {
        GTEST_SKIP() << "no such routine in this program";
    }
}

// The music volume's setter: its own ten instructions around the channels'
// routine (frame; MOV AL,[BP+6]; the byte's store; the argument pushed;
// PUSH CS and the near call, as the module calls its far routines; ADD SP,2;
// POP BP; RETF), 22 bytes to the next entry.
TYPED_TEST(SndWords, TheMusicVolumeSetterChargesItsTenInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke(P::dgroup, P::ds::snd_music_channel_count, {0});
    uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_set_music_channels_volume, {100}).returned);
    const uint64_t callee = cpu_cycles - start;
    start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_set_music_volume, {100}).returned);
    EXPECT_EQ(cpu_cycles - start - callee, 10u);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::snd_music_volume), 100);
}

// The effect's two front-ends charge their own instructions around the
// routine each hands on to, the bytes up to their return points and on to
// the next entry giving them: the plain one ten and three (ADD SP,8; POP BP;
// RETF), the one with a channel twelve and three. Effects off, so the start
// refuses at once.
TYPED_TEST(SndWords, TheEffectFrontEndsChargeTheirInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke(P::dgroup, P::ds::snd_effects_on, {0});
    const Far header{0x0100, DATA};
    auto cycles = [&](auto run) {
        const uint64_t start = cpu_cycles;
        EXPECT_TRUE(run().returned);
        return cpu_cycles - start;
    };
    const uint64_t start = cycles([&] { return m.call(P::Rid::snd_start_effect, {header, int16_t(-1), 64, 100}); });
    const uint64_t at = cycles([&] { return m.call(P::Rid::snd_play_effect_at, {header, int16_t(-1), 64}); });
    const uint64_t plain = cycles([&] { return m.call(P::Rid::snd_play_effect, {header}); });
    EXPECT_EQ(at - start, 15u);
    EXPECT_EQ(plain - at, 13u);
}

// A loader's first entry hands its name on to the second with the
// destination 0:0 and charges its eleven instructions, 19 bytes and a pad to
// the second entry: frame; XOR AX,AX; PUSH AX twice; the name pushed;
// PUSH CS and the near call; ADD SP,6; POP BP; RETF.
TYPED_TEST(SndWords, TheLoadersFirstEntriesChargeTheirElevenInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& load = m.fake(P::Rid::snd_load_data_file);
    load.action = [] { cpu_regs.AX = 0x0010, cpu_regs.DX = 0x6000; };
    m.set_ds_word(P::ds::snd_files_required, 0);
    m.poke(P::dgroup, P::ds::snd_alt_files, {0});
    using Rid = typename P::Rid;
    for (auto [first, second] : {std::pair{Rid::snd_load_song_archive, Rid::snd_load_song_archive_at},
                                 std::pair{Rid::snd_load_data_2, Rid::snd_load_data_2_at},
                                 std::pair{Rid::snd_load_bank, Rid::snd_load_bank_at},
                                 std::pair{Rid::snd_load_samples, Rid::snd_load_samples_at}}) {
        uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(second, {DATA, Far{0, 0}}).returned);
        const uint64_t callee = cpu_cycles - start;
        start = cpu_cycles;
        CallResult r = m.call(first, {DATA});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - start - callee, 11u) << int(first);
        EXPECT_EQ(r.regs.DX, 0x6000);
        EXPECT_EQ(r.regs.AX, 0x0010);
    }
}

// The loaders' second entries keep their result in the frame ([BP-4]
// offset, [BP-2] segment) and charge each way its own instructions: the two
// with a first extension clear r, test the flag, test r before the second
// load and again after it (a found file leaves that test at its JNZ); the
// second data file's loader clears r, the sample loader does not, and both
// test the load's DX:AX as it comes back. A stop is the need's compare, the
// message's call and its ADD SP. The callees are stand-ins that charge
// nothing; the data file's load answers the listed far pointers in turn.
TYPED_TEST(SndWords, TheLoadersSecondEntriesKeepTheResultInTheFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr Far FILE{0x0010, 0x6000}, NONE{0, 0};
    struct Case {
        const char* what;
        Rid id;
        uint8_t alt;
        uint16_t required;
        std::vector<Far> answers;
        uint64_t charge;
    };
    const Case cases[] = {
        {"song, second extension found", Rid::snd_load_song_archive_at, 0, 0, {FILE}, 31},
        {"song, first extension found", Rid::snd_load_song_archive_at, 1, 0, {FILE}, 31},
        {"song, found at the second try", Rid::snd_load_song_archive_at, 1, 0, {NONE, FILE}, 43},
        {"song, none, not required", Rid::snd_load_song_archive_at, 0, 0, {NONE}, 33},
        {"song, none, required", Rid::snd_load_song_archive_at, 0, 1, {NONE}, 38},
        {"bank, both tries fail", Rid::snd_load_bank_at, 1, 0, {NONE, NONE}, 45},
        {"second data file, found", Rid::snd_load_data_2_at, 0, 0, {FILE}, 25},
        {"second data file, none", Rid::snd_load_data_2_at, 1, 0, {NONE}, 27},
        {"second data file, none, required", Rid::snd_load_data_2_at, 0, 1, {NONE}, 32},
        {"samples, found", Rid::snd_load_samples_at, 0, 0, {FILE}, 22},
        {"samples, none", Rid::snd_load_samples_at, 1, 0, {NONE}, 24},
        {"samples, none, required", Rid::snd_load_samples_at, 0, 1, {NONE}, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        Fake& load = m.fake(Rid::snd_load_data_file);
        load.action = [&load, &c] {
            const Far f = c.answers.at(load.count() - 1);
            cpu_regs.AX = f.off, cpu_regs.DX = f.seg;
        };
        Fake& stop = m.fake(Rid::sys_fatal_error);
        m.set_ds_word(P::ds::snd_files_required, c.required);
        m.poke(P::dgroup, P::ds::snd_alt_files, {c.alt});
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(c.id, {DATA, Far{0, 0}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - start, c.charge);
        EXPECT_EQ(load.count(), c.answers.size());
        EXPECT_EQ(stop.count(), size_t(c.required != 0 && c.answers.back().seg == 0));
        const Far got = c.answers.back();
        EXPECT_EQ(r.regs.AX, got.off);
        EXPECT_EQ(r.regs.DX, got.seg);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 3 - 6);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 4)), got.off);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), got.seg);
    }
}

// The effect channel's stop and release and the raw loader charge each path
// its own instructions, the fewest their bytes hold: the stop 6 below
// channel 16, 8 above 23 and 33 through both calls; the release 6 for -1 or
// below and 12 through its call; the loader 13 with a destination, whose
// load ends in the JMP past the new block's, and 10 for 0:0. The callees
// are stand-ins that charge nothing.
TYPED_TEST(SndWords, TheStopReleaseAndRawLoaderChargeEachPath) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* what;
        Rid id;
        std::initializer_list<FixtureArg> args;
        uint64_t charge;
    };
    const Case cases[] = {
        {"stop, a music channel", Rid::snd_stop_effect_channel, {5}, 6},
        {"stop, below 0", Rid::snd_stop_effect_channel, {int16_t(-1)}, 6},
        {"stop, above 23", Rid::snd_stop_effect_channel, {24}, 8},
        {"stop, channel 16", Rid::snd_stop_effect_channel, {16}, 33},
        {"stop, channel 23", Rid::snd_stop_effect_channel, {23}, 33},
        {"release, -1", Rid::snd_release_effect_channel, {int16_t(-1)}, 6},
        {"release, -2", Rid::snd_release_effect_channel, {int16_t(-2)}, 6},
        {"release, 0", Rid::snd_release_effect_channel, {0}, 12},
        {"release, channel 17", Rid::snd_release_effect_channel, {17}, 12},
        {"raw load, to an address", Rid::snd_load_raw_data, {0x0200, Far{0x0010, DATA}}, 13},
        {"raw load, segment only", Rid::snd_load_raw_data, {0x0200, Far{0, DATA}}, 13},
        {"raw load, a new block", Rid::snd_load_raw_data, {0x0200, Far{0, 0}}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.fake(Rid::seq_channel_notes_off);
        m.fake(Rid::snd_set_channel_stream);
        if (c.id == Rid::snd_release_effect_channel) m.fake(Rid::snd_stop_effect_channel);
        m.fake(Rid::sys_load_file_at2);
        m.fake(Rid::res_load_raw2);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id, c.args).returned);
        EXPECT_EQ(cpu_cycles - start, c.charge);
    }
}

// Where the bytes put the calls' returns: a loader's first entry 0Eh in
// (its 19 bytes and a pad), the raw loader 19h in after the load to an
// address and 26h in after the new block's (whose way starts at 1Eh, where
// the JZ lands), both ways meeting at 29h (its 44 bytes), the music volume's setter 10h in (its 21 bytes and a pad).
// Each call pushes that offset and the run after it reports there.
TYPED_TEST(SndWords, TheSmallLoadersAndTheVolumeSetterReturnWhereTheirBytesPutIt) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* what;
        Rid id, callee;
        std::initializer_list<FixtureArg> args;
        std::vector<uint16_t> returns, ips;  // offsets from the entry
    };
    const Case cases[] = {
        {"song archive", Rid::snd_load_song_archive, Rid::snd_load_song_archive_at, {DATA}, {0x0E}, {0, 0x0E}},
        {"second data file", Rid::snd_load_data_2, Rid::snd_load_data_2_at, {DATA}, {0x0E}, {0, 0x0E}},
        {"bank", Rid::snd_load_bank, Rid::snd_load_bank_at, {DATA}, {0x0E}, {0, 0x0E}},
        {"samples", Rid::snd_load_samples, Rid::snd_load_samples_at, {DATA}, {0x0E}, {0, 0x0E}},
        {"raw load, to an address", Rid::snd_load_raw_data, Rid::sys_load_file_at2, {0x0200, Far{0x0010, DATA}},
         {0x19}, {0, 0, 0x19, 0x29}},
        {"raw load, a new block", Rid::snd_load_raw_data, Rid::res_load_raw2, {0x0200, Far{0, 0}}, {0x26},
         {0, 0x1E, 0x26, 0x29}},
        {"music volume", Rid::snd_set_music_volume, Rid::snd_set_music_channels_volume, {100}, {0x10}, {0, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.id).off;
        std::vector<uint16_t> returns;
        m.fake(c.callee).action = [&m, &returns, entry] {
            returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
        };
        BlockStamps blocks;
        ASSERT_TRUE(m.call(c.id, c.args).returned);
        std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x2C));
        for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

// The word reader leaves the address it read in ES:BX, as its LES gives
// it, keeps the word in its frame word at [BP-2] and charges its nine
// instructions.
TYPED_TEST(SndWords, TheWordReaderLeavesItsAddressInEsBx) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke(P::dgroup, DATA, {0x34, 0x12});
    cpu_regs.ES = 0x1111, cpu_regs.BX = 0x2222;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 6);
    m.poke_word(cpu_regs.SS, uint16_t(bp - 2), 0xBEEF);
    EntryCharge charge;
    CallResult r = m.call(P::Rid::snd_read_far_word, {DATA, P::dgroup});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x1234);
    EXPECT_EQ(r.regs.ES, P::dgroup);
    EXPECT_EQ(r.regs.BX, DATA);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), 0x1234) << "the frame word";
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{9}));
}

// (source, destination, n): the two offset words advanced by n; AX the last
// source byte's offset, DX the source segment, CX 0, ES the destination's
// segment. Nothing copied: registers and words as they were.
// The channel records' small setters and the last key: their registers and
// flags after the multiply that finds the record (unsigned for the end
// callback, IMUL for the output channel) and the byte read.
TYPED_TEST(SndWords, TheChannelSettersLeaveTheRecordInBxAndTheirFlags) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t record3 = uint16_t(3 * snd::CHANNEL_SIZE);
    cpu_regs.CF = 1, cpu_regs.ZF = 1;
    CallResult r = m.call(P::Rid::snd_set_end_callback, {3, 0x1234, 0x5678});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.ds_far(uint16_t(snd::channel<P>(3) + snd::CH_END_CB)), (Far{0x1234, 0x5678}));
    EXPECT_EQ(r.regs.BX, record3);
    EXPECT_EQ(r.regs.AX, 0x1234) << "AX = the offset";
    EXPECT_EQ(r.regs.DX, 0x5678) << "DX = the segment";
    EXPECT_EQ(r.regs.CF, 0) << "the MUL's flags: no high word";
    EXPECT_EQ(r.regs.ZF, 0);

    struct Out {
        uint16_t channel;
        uint16_t dx;
        uint8_t cf, zf, sf;
    };
    for (Out c : {Out{4, 0, 0, 0, 0}, Out{0, 0, 0, 1, 0}, Out{0xFFFF, 0xFFFF, 0, 0, 1}, Out{500, 0, 1, 0, 1}}) {
        const uint16_t product = uint16_t(c.channel * snd::CHANNEL_SIZE);
        cpu_regs.CF = uint8_t(!c.cf), cpu_regs.ZF = uint8_t(!c.zf), cpu_regs.SF = uint8_t(!c.sf);
        r = m.call(P::Rid::seq_set_output_channel, {c.channel, 0x0109});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::snd_channels + snd::CH_OUTPUT + product)), 0x09) << c.channel;
        EXPECT_EQ(r.regs.BX, product) << c.channel;
        EXPECT_EQ(r.regs.AX, uint16_t((product & 0xFF00) | 0x09)) << c.channel << ": AL the byte";
        EXPECT_EQ(r.regs.DX, c.dx) << c.channel << ": the product's high word";
        EXPECT_EQ(r.regs.CF, c.cf) << c.channel;
        EXPECT_EQ(r.regs.OF, c.cf) << c.channel;
        EXPECT_EQ(r.regs.ZF, c.zf) << c.channel;
        EXPECT_EQ(r.regs.SF, c.sf) << c.channel;
    }

    m.poke(P::dgroup, uint16_t(P::ds::seq_last_key + 2), {0x85});
    cpu_regs.AX = 0xABCD, cpu_regs.ZF = 0, cpu_regs.PF = 0, cpu_regs.CF = 1, cpu_regs.SF = 1;
    r = m.call(P::Rid::snd_channel_last_key, {2});
    EXPECT_EQ(r.regs.AX, 0x0085);
    EXPECT_EQ(r.regs.ZF, 1) << "XOR AH,AH";
    EXPECT_EQ(r.regs.PF, 1);
    EXPECT_EQ(r.regs.CF, 0);
    EXPECT_EQ(r.regs.SF, 0);
}

TYPED_TEST(SndWords, TheCopyAdvancesItsOffsetWordsAndLeavesItsRegisters) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke(DATA, 0x0010, {1, 2, 3});
    cpu_regs.AX = 0xAAAA, cpu_regs.CX = 0xCCCC, cpu_regs.DX = 0xDDDD, cpu_regs.ES = 0x1234;
    CallResult r = m.call(P::Rid::snd_far_copy, {Far{0x0010, DATA}, Far{0x0100, 0x6000}, 3});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.byte(0x6000, 0x0102), 3);
    EXPECT_EQ(r.regs.AX, 0x0012);
    EXPECT_EQ(r.regs.DX, DATA);
    EXPECT_EQ(r.regs.CX, 0);
    EXPECT_EQ(r.regs.ES, 0x6000);
    EXPECT_EQ(std::vector<uint16_t>({arg_after(m, 5, 0), arg_after(m, 5, 1), arg_after(m, 5, 2), arg_after(m, 5, 3),
                                     arg_after(m, 5, 4)}),
              (std::vector<uint16_t>{0x0013, DATA, 0x0103, 0x6000, 3}));

    cpu_regs.AX = 0xAAAA, cpu_regs.CX = 0xCCCC, cpu_regs.DX = 0xDDDD, cpu_regs.ES = 0x1234;
    r = m.call(P::Rid::snd_far_copy, {Far{0x0010, DATA}, Far{0x0100, 0x6000}, 0x8000});
    EXPECT_EQ(r.regs.AX, 0xAAAA);
    EXPECT_EQ(r.regs.CX, 0xCCCC);
    EXPECT_EQ(r.regs.DX, 0xDDDD);
    EXPECT_EQ(r.regs.ES, 0x1234);
    EXPECT_EQ(arg_after(m, 5, 0), 0x0010);
    EXPECT_EQ(arg_after(m, 5, 2), 0x0100);
}

// The copy's count is tested after each byte: it jumps back, and polls,
// n - 1 times, the next byte's source offset word already advanced.
TYPED_TEST(SndWords, TheCopyPollsOnlyBetweenBytes) {
    using P = TypeParam;
    for (uint16_t n : {uint16_t(1), uint16_t(3), uint16_t(0)}) {
        SCOPED_TRACE(n);
        GameMachine<P> m;
        std::vector<long> offsets;
        {
            PollTrail trail(m.traces, [] { return long(arg_after_live(5, 0)); });
            ASSERT_TRUE(m.call(P::Rid::snd_far_copy, {Far{0x0010, DATA}, Far{0x0100, 0x6000}, n}).returned);
            for (const PollTrail::Poll& q : trail.polls) offsets.push_back(q.seen);
        }
        std::vector<long> expected;
        for (uint16_t k = 1; k < n; k++) expected.push_back(0x0010 + k);
        EXPECT_EQ(offsets, expected);
    }
}

// The copy saves SI, DI and DS below its BP and gives them back.
TYPED_TEST(SndWords, TheCopySavesSiDiAndDs) {
    using P = TypeParam;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 10 - 4 - 2;  // five argument words
    GameMachine<P> m;
    cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
    const uint16_t ds = cpu_regs.DS;
    CallResult r = m.call(P::Rid::snd_far_copy, {Far{0x0010, DATA}, Far{0x0100, 0x6000}, 2});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.SI, 0x5151);
    EXPECT_EQ(r.regs.DI, 0xD1D1);
    EXPECT_EQ(r.regs.DS, ds);
    std::vector<uint16_t> saved;
    for (uint16_t k = 1; k <= 3; k++) saved.push_back(m.word(cpu_regs.SS, uint16_t(BP_AT - 2 * k)));
    std::sort(saved.begin(), saved.end());
    std::vector<uint16_t> marks{0x5151, 0xD1D1, ds};
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(saved, marks);
}

// (destination, source): both offset words 3 higher, AL the fourth byte with
// AH kept, BX the destination offset + 3, ES the destination's segment; the
// four copies are straight code, with no poll among them.
TYPED_TEST(SndWords, TheFourByteCopyLeavesItsWordsThreeHigher) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke(DATA, 0x0020, {0x11, 0x22, 0x33, 0x44});
    cpu_regs.AX = 0x9900, cpu_regs.BX = 0, cpu_regs.ES = 0;
    PollTrail trail(m.traces);
    CallResult r = m.call(P::Rid::snd_copy_far_ptr, {Far{0x0200, 0x6000}, Far{0x0020, DATA}});
    ASSERT_TRUE(r.returned);
    EXPECT_TRUE(trail.polls.empty());  // four copies in straight code: no back edge
    EXPECT_EQ(m.word(0x6000, 0x0202), 0x4433);
    EXPECT_EQ(r.regs.AX, 0x9944);
    EXPECT_EQ(r.regs.BX, 0x0203);
    EXPECT_EQ(r.regs.ES, 0x6000);
    EXPECT_EQ(arg_after(m, 4, 0), 0x0203);
    EXPECT_EQ(arg_after(m, 4, 2), 0x0023);
    EXPECT_EQ(arg_after(m, 4, 1), 0x6000);
    EXPECT_EQ(arg_after(m, 4, 3), DATA);
}

// Channels 0 and 1 from the entries at data + 20 and data + 25: the entry
// word itself is 30 afterwards.
TYPED_TEST(SndWords, TheChannelSetUpStepsItsEntryWord) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_word(DATA, 20, 0x0100), m.poke_word(DATA, 22, 0x7000);
    m.poke_word(DATA, 25, 0x0200), m.poke_word(DATA, 27, 0x7000);
    ASSERT_TRUE(m.call(P::Rid::snd_set_channel_stream, {0, 1, Far{0, DATA}, 20, 100, 32}).returned);
    EXPECT_EQ(arg_after(m, 7, 4), 30);
    EXPECT_EQ(m.ds_far(uint16_t(snd::channel<P>(1) + snd::CH_POS)), (Far{0x0204, 0x7000}));
}

// The routines with a frame keep DI and SI below their locals and give
// them back: the music's end test (six bytes of locals), the reservation
// (four), the channel set-up (ten), the effect start (eight), the voices'
// reset and the file name builder (none), the driver load (twelve). The words sit
// under the return address and BP.
TYPED_TEST(SndWords, TheFramesSaveDiAndSiBelowTheirLocals) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        typename P::Rid id;
        std::initializer_list<FixtureArg> args;
        int words, locals;
        void (*prepare)(M&);
    };
    constexpr uint16_t EMPTY = 0x0100;  // a DS offset holding an empty text
    auto none = [](M&) {};
    auto driver_calls = [](M& m) {
        m.fake(P::Rid::sys_add_exit_handler);
        m.fake(P::Rid::snd_unload_driver);
        m.fake(P::Rid::snd_reset_voices);
        m.fake(P::Rid::timer_add_callback);
    };
    const Case cases[] = {
        {P::Rid::snd_music_finished, {}, 0, 6, none},
        {P::Rid::snd_reserve_effect_channel, {18, 9}, 2, 4, none},
        {P::Rid::snd_set_channel_stream, {0, 1, Far{0, 0}, 0, 100, 0}, 7, 10, none},
        {P::Rid::snd_start_effect, {Far{0, 0}, 0xFFFF, 64, 100}, 5, 8, none},
        {P::Rid::snd_reset_voices, {}, 0, 4, [](M& m) { m.fake(P::Rid::snd_set_channel_stream); }},
        {P::Rid::snd_build_file_name, {EMPTY, EMPTY, EMPTY}, 3, 0, none},
        {P::Rid::snd_load_driver, {0, 0, 0}, 3, 12, driver_calls},
    };
    for (const Case& c : cases) {
        const char* name = P::addr[size_t(c.id)].name;
        M m;
        DriverLog drv;
        drv.install();
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(P::ds::snd_driver_ptr + 2, DriverLog::SEGMENT);
        m.poke(P::dgroup, EMPTY, {0});
        c.prepare(m);
        cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1, cpu_regs.BP = 0xB0B0, cpu_regs.ES = 0x1234;
        CallResult r = m.call(c.id, c.args);
        ASSERT_TRUE(r.returned) << name;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * c.words - 6);
        EXPECT_EQ(m.word(cpu_regs.SS, bp), 0xB0B0) << name;
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - c.locals - 2)), 0xD1D1) << name;
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - c.locals - 4)), 0x5151) << name;
        EXPECT_EQ(r.regs.SI, 0x5151) << name;
        EXPECT_EQ(r.regs.DI, 0xD1D1) << name;
        EXPECT_EQ(r.regs.BP, 0xB0B0) << name;
        if (c.id == P::Rid::snd_build_file_name) {
            EXPECT_EQ(r.regs.AX, P::ds::snd_name_buffer) << "the name buffer";
            EXPECT_EQ(r.regs.ES, P::dgroup) << "ES the data segment";
        }
    }
}

// The pause, the resume, the effects switches and the music channels'
// volume keep SI (and DI) on the stack: the words under the return address
// (under BP and the locals where there is a frame) hold them, and they come
// back. The pause's frame keeps the channel counter (24 at the end), the
// voice records left (0) and the last slot's far address (slot 16's); the
// resume's the channel counter and the slot's two words (not set off the
// MIDI way).
TYPED_TEST(SndWords, TheVolumeRoutinesKeepSiAndDi) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::initializer_list<FixtureArg> args;
        int words;
        std::vector<uint16_t> below;  // the words under the return address, downwards
    };
    const Case cases[] = {{P::Rid::snd_pause, {}, 0, {0xB0B0, 24, 0, DriverLog::SEGMENT, 3 * 16, 0xD1D1, 0x5151}},
                          {P::Rid::snd_resume, {}, 0, {0xB0B0, 24, 0, 0, 0x5151}},
                          {P::Rid::snd_effects_enable, {}, 0, {0x5151}},
                          {P::Rid::snd_effects_disable, {}, 0, {0xD1D1, 0x5151}},
                          {P::Rid::snd_set_music_channels_volume, {90}, 1, {0xB0B0, 0xD1D1, 0x5151}}};
    for (const Case& c : cases) {
        const char* name = P::addr[size_t(c.id)].name;
        GameMachine<P> m;
        DriverLog drv;
        drv.install();
        m.set_ds_word(P::ds::snd_driver_ptr, 0);
        m.set_ds_word(P::ds::snd_driver_ptr + 2, DriverLog::SEGMENT);
        m.fake(P::Rid::seq_set_channel_volume);
        m.poke(P::dgroup, P::ds::snd_music_channel_count, {2});
        cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1, cpu_regs.BP = 0xB0B0;
        CallResult r = m.call(c.id, c.args);
        ASSERT_TRUE(r.returned) << name;
        std::vector<uint16_t> below;
        for (size_t k = 0; k < c.below.size(); k++)
            below.push_back(m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2 * c.words - 6 - 2 * k)));
        EXPECT_EQ(below, c.below) << name;
        EXPECT_EQ(r.regs.SI, 0x5151) << name;
        EXPECT_EQ(r.regs.DI, 0xD1D1) << name;
    }
}

// The driver load keeps its four locals in its frame, first listed nearest
// BP: the base name's index, the built name, the MIDI data's block, and the
// far address of the slot it calls through the frame (22, then 21).
TYPED_TEST(SndWords, TheDriverLoadKeepsItsLocalsInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t NAME = 0x0100, BUILT = 0x0200, DATA_OFF = 0x0010;  // the test's own places
    GameMachine<P> m;
    DriverLog drv;
    drv.install();
    drv.init_answer = 0x90;  // a MIDI driver
    fake_driver_load(m, NAME, BUILT, DATA_OFF);
    CallResult r = m.call(P::Rid::snd_load_driver, {NAME, 0, 0});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    char sysex[24];
    std::snprintf(sysex, sizeof sysex, "21(4,%X,%X)", P::ds::snd_sysex_block, P::dgroup);
    char upload[24];
    std::snprintf(upload, sizeof upload, "22(%X,%X)", DATA_OFF, DATA);
    EXPECT_EQ(drv.take(), (std::vector<std::string>{"0()", upload, sysex}));
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 3 - 6);
    std::vector<uint16_t> frame;
    for (int d = 2; d <= 12; d += 2) frame.push_back(m.word(cpu_regs.SS, uint16_t(bp - d)));
    EXPECT_EQ(frame, (std::vector<uint16_t>{3, BUILT, DATA, DATA_OFF, DriverLog::SEGMENT, 3 * 21}));
}

// The name compare keeps the second string's folded character in its one
// local word while it folds the first string's: after "ab" against "AX"
// the word holds the X that ended the compare.
TYPED_TEST(SndWords, TheNameCompareKeepsTheFoldedCharacterInItsFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_text(DATA, 0x0000, "ab");
    m.poke_text(DATA, 0x0010, "AX");
    CallResult r = m.call(P::Rid::snd_far_strncmp, {0, Far{0x0000, DATA}, Far{0x0010, DATA}, 4});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 6 - 6);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), 'X');
}

// The far pointer reader passes the two words through its frame: the
// offset word at [BP-4], the segment word at [BP-2].
TYPED_TEST(SndWords, TheFarPointerReaderKeepsItsResultInItsFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_word(DATA, 0x0010, 0x1234), m.poke_word(DATA, 0x0012, 0x5678);
    cpu_regs.ES = 0x1111, cpu_regs.BX = 0x2222;
    EntryCharge charge;
    CallResult r = m.call(P::Rid::snd_read_far_ptr, {Far{0x0010, DATA}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x1234);
    EXPECT_EQ(r.regs.DX, 0x5678);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 6);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 4)), 0x1234);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), 0x5678);
    EXPECT_EQ(r.regs.ES, DATA) << "ES:BX the address, as LES leaves it";
    EXPECT_EQ(r.regs.BX, 0x0010);
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{11}));
}

// Both words are read before either is stored in the frame: an address
// whose high word is the frame's offset word gives DX that word as it was
// before the call, not the low word stored there.
TYPED_TEST(SndWords, TheFarPointerReaderReadsBothWordsFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 6);
    m.poke_word(cpu_regs.SS, uint16_t(bp - 6), 0x1234), m.poke_word(cpu_regs.SS, uint16_t(bp - 4), 0x5678);
    CallResult r = m.call(P::Rid::snd_read_far_ptr, {Far{uint16_t(bp - 6), cpu_regs.SS}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x1234);
    EXPECT_EQ(r.regs.DX, 0x5678);
}

// The end test reads the channel count once: a timer tick at the first
// channel's back edge that drops the count to 0 (as a song stopped from the
// interrupt would) does not shorten the walk, and the stream on channel 2
// still answers 0.
TYPED_TEST(SndWords, TheMusicEndTestReadsTheCountOnce) {
    using P = TypeParam;
    GameMachine<P> m;
    m.use_machine_interrupts();
    Fake& tick = m.fake(P::Rid::timer_isr);
    tick.action = [] { cpu_write_byte(P::dgroup, P::ds::snd_music_channel_count, 0); };
    const Far isr = m.far_to(P::Rid::timer_isr);
    m.poke_word(0, 0x20, isr.off), m.poke_word(0, 0x22, isr.seg);
    m.poke(P::dgroup, P::ds::snd_music_on, {1});
    m.poke(P::dgroup, P::ds::snd_music_channel_count, {3});
    m.poke_word(P::dgroup, uint16_t(snd::channel<P>(2) + snd::CH_POS + 2), 0x7000);
    cpu_regs.IF = 1, cpu_irq_mask = 0, cpu_irq_request = 0x01, cpu_countdown = 1;
    CallResult r = m.call(P::Rid::snd_music_finished);
    cpu_irq_request = 0;
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(tick.count(), 1u) << "the tick came at the first back edge";
    EXPECT_EQ(r.regs.AX, 0);
}

// A channel chosen by the search replaces the channel word; the start's
// volume replaces the volume word.
TYPED_TEST(SndWords, TheEffectRoutinesWriteTheChosenChannelBack) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        CallResult r = m.call(P::Rid::snd_reserve_effect_channel, {0xFFFF, 9});
        EXPECT_EQ(r.regs.AX, 16);
        EXPECT_EQ(arg_after(m, 2, 0), 16);
        for (uint16_t c = 16; c <= 23; c++) m.poke(P::dgroup, uint16_t(P::ds::snd_effect_reserved + c), {1});
        r = m.call(P::Rid::snd_reserve_effect_channel, {0xFFFF, 9});
        EXPECT_EQ(r.regs.AX, 0xFFFF);
        EXPECT_EQ(arg_after(m, 2, 0), 0xFFFF) << "none free";
        r = m.call(P::Rid::snd_reserve_effect_channel, {18, 9});
        EXPECT_EQ(arg_after(m, 2, 0), 18) << "a given channel stays";
    }
    {
        GameMachine<P> m;
        Fake& start = m.fake(P::Rid::snd_set_channel_stream);
        m.poke(P::dgroup, P::ds::snd_effects_on, {1});
        m.poke(P::dgroup, P::ds::snd_effects_volume, {100});
        m.poke(DATA, 5, {1, 2});  // prepared, two instruments
        CallResult r = m.call(P::Rid::snd_start_effect, {Far{0, DATA}, 0xFFFF, 64, 100});
        EXPECT_EQ(r.regs.AX, 16);
        EXPECT_EQ(arg_after(m, 5, 2), 16);
        EXPECT_EQ(arg_after(m, 5, 4), 127) << "100 x 128 / 100 - 1";
        ASSERT_EQ(start.count(), 1u);
        EXPECT_EQ(start.arg(0, 0), 16);
        EXPECT_EQ(start.arg(0, 4), 16);
        EXPECT_EQ(start.arg(0, 5), 127);
    }
}

// The effect start's poll points: the back edges of the free channel's
// search and of the take-over's, each taken only while another channel
// follows, and the jumps back to its return of -1 from every refusal after
// the first test (effects off), which returns in line.
TYPED_TEST(SndWords, TheEffectStartPollsOnItsSearchAndItsLaterRefusals) {
    using P = TypeParam;
    struct Case {
        const char* what;
        uint8_t effects_on, kind;
        Far header;
        uint16_t channel, busy;  // busy: the effect channels from 16 up with a stream
        uint16_t ax;
        size_t polls;
    };
    const Case cases[] = {
        {"effects off", 0, 1, Far{0, DATA}, 0xFFFF, 0, 0xFFFF, 0},
        {"no header", 1, 1, Far{0, 0}, 0xFFFF, 0, 0xFFFF, 1},
        {"not prepared", 1, 0, Far{0, DATA}, 0xFFFF, 0, 0xFFFF, 1},
        {"a given channel", 1, 1, Far{0, DATA}, 18, 0, 18, 0},
        {"the first free", 1, 1, Far{0, DATA}, 0xFFFF, 0, 16, 0},
        {"the third free", 1, 1, Far{0, DATA}, 0xFFFF, 2, 18, 2},
        {"the last free", 1, 1, Far{0, DATA}, 0xFFFF, 7, 23, 7},
        {"taken over", 1, 1, Far{0, DATA}, 0xFFFF, 8, 22, 7 + 6},  // both searches jump back only between channels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.fake(P::Rid::snd_set_channel_stream);
        m.poke(P::dgroup, P::ds::snd_effects_on, {c.effects_on});
        m.poke(P::dgroup, P::ds::snd_effects_volume, {100});
        m.poke(DATA, 5, {c.kind, 2});
        for (uint16_t k = 0; k < c.busy; k++)
            m.set_ds_word(uint16_t(snd::channel<P>(uint16_t(16 + k)) + snd::CH_POS + 2), DATA);
        PollTrail ticks(m.traces);
        CallResult r = m.call(P::Rid::snd_start_effect, {c.header, c.channel, 64, 100});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(ticks.polls.size(), c.polls);
    }
}

// The volume switches' loops run a fixed count of channels (and the pause
// its 16 voice records), the count tested after each pass: they jump back,
// and poll, only between two passes. Each poll sees the volume calls made
// so far (hundreds) and the driver's slot calls (units).
TYPED_TEST(SndWords, TheVolumeSwitchesPollOnlyBetweenTheirPasses) {
    using P = TypeParam;
    auto run = [](long first, int n, long step) {
        std::vector<long> v;
        for (int k = 0; k < n; k++) v.push_back(first + k * step);
        return v;
    };
    auto then = [](std::vector<long> a, const std::vector<long>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        typename P::Rid id;
        uint8_t effects_on, midi;
        std::vector<long> seen;
    };
    const Case cases[] = {
        {"effects enable", P::Rid::snd_effects_enable, 0, 0, run(100, 7, 100)},
        {"effects disable", P::Rid::snd_effects_disable, 1, 0, run(100, 7, 100)},
        // 24 channels, then the 16 voice records: 23 and 15 polls.
        {"pause", P::Rid::snd_pause, 1, 0, then(run(100, 23, 100), run(2401, 15, 1))},
        // The effect channels passed over still go round the loop.
        {"pause, effects off", P::Rid::snd_pause, 0, 0,
         then(then(run(100, 16, 100), run(1600, 7, 0)), run(1601, 15, 1))},
        {"resume", P::Rid::snd_resume, 1, 0, run(100, 23, 100)},
        {"resume, effects off", P::Rid::snd_resume, 0, 0, then(run(100, 16, 100), run(1600, 7, 0))},
        {"pause, MIDI", P::Rid::snd_pause, 1, 1, {}},
        {"resume, MIDI", P::Rid::snd_resume, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        Fake& volume = m.fake(P::Rid::seq_set_channel_volume);
        m.poke(P::dgroup, P::ds::snd_effects_on, {c.effects_on});
        m.poke(P::dgroup, P::ds::snd_midi_driver, {c.midi});
        std::vector<long> seen;
        {
            PollTrail trail(m.traces, [&] { return long(100 * volume.count() + drv.lines.size()); });
            ASSERT_TRUE(m.call(c.id).returned);
            for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.seen);
        }
        EXPECT_EQ(seen, c.seen);
    }
}

// The pause's and the resume's counters are tested after each pass: at each
// jump back the channel counter already names the next channel (1 to 23),
// and the pause's voice records left count down from 15 to 1.
TYPED_TEST(SndWords, ThePauseCountersNameTheNextPassAtEachPoll) {
    using P = TypeParam;
    constexpr uint16_t CHANNEL = RoutineMachine::STACK_TOP - 8, LEFT = RoutineMachine::STACK_TOP - 10;
    for (typename P::Rid id : {P::Rid::snd_pause, P::Rid::snd_resume}) {
        SCOPED_TRACE(P::addr[size_t(id)].name);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        m.fake(P::Rid::seq_set_channel_volume);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
        m.poke(P::dgroup, P::ds::snd_effects_on, {1});
        m.poke_word(cpu_regs.SS, LEFT, 0x7777);
        std::vector<uint16_t> channels, left;
        {
            PollTrail trail(m.traces, [] {
                return long(cpu_read_word(cpu_regs.SS, LEFT)) << 16 | cpu_read_word(cpu_regs.SS, CHANNEL);
            });
            ASSERT_TRUE(m.call(id).returned);
            for (const PollTrail::Poll& q : trail.polls) {
                if (uint16_t(q.seen) < 24) channels.push_back(uint16_t(q.seen));
                else left.push_back(uint16_t(q.seen >> 16));
            }
        }
        std::vector<uint16_t> want_channels, want_left;
        for (uint16_t k = 1; k < 24; k++) want_channels.push_back(k);
        if (id == P::Rid::snd_pause)
            for (uint16_t k = 15; k >= 1; k--) want_left.push_back(k);
        EXPECT_EQ(channels, want_channels);
        EXPECT_EQ(left, want_left);
    }
}

// A stream position is cleared segment word first: when the offset word is
// cleared, the segment word is already 0. The effect's stop, the set-up
// without a stream and the end of a stream all clear it so.
uint16_t segment_at_offset_write;
TYPED_TEST(SndWords, AStreamPositionIsClearedSegmentFirst) {
    using P = TypeParam;
    enum Way { STOP, NO_STREAM, END };
    for (Way way : {STOP, NO_STREAM, END}) {
        SCOPED_TRACE(int(way));
        GameMachine<P> m;
        const uint16_t K = snd::channel<P>(16);
        m.set_ds_word(uint16_t(K + snd::CH_POS), 0x0100), m.set_ds_word(uint16_t(K + snd::CH_POS + 2), DATA);
        m.poke(DATA, 0x0100, {0x00, 0xDA});  // the end of a stream
        m.fake(P::Rid::seq_channel_notes_off);
        if (way != NO_STREAM) m.fake(P::Rid::snd_set_channel_stream);
        segment_at_offset_write = 0xEEEE;
        cpu_write_watch_hook = [](uint32_t, uint16_t v) {  // the offset word's clearing, not its steps
            if (v == 0 && segment_at_offset_write == 0xEEEE)
                segment_at_offset_write = cpu_read_word(P::dgroup, uint16_t(snd::channel<P>(16) + snd::CH_POS + 2));
        };
        cpu_set_write_watch(uint32_t(P::dgroup) * 16 + uint16_t(K + snd::CH_POS));
        CallResult r = way == STOP        ? m.call(P::Rid::snd_stop_effect_channel, {16})
                       : way == NO_STREAM ? m.call(P::Rid::snd_set_channel_stream, {16, 16, Far{0, 0}, 0, 100, 0})
                                          : m.call(P::Rid::seq_run_channel, {16});
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(segment_at_offset_write, 0);
        EXPECT_EQ(m.ds_far(uint16_t(K + snd::CH_POS)), (Far{0, 0}));
    }
}


// The channel set-up clears its far and 32-bit fields high word first: the
// end callback (+74 before +72), the wait (+26 before +24) and the
// instrument (+32 before +30). When the low word is cleared, the high word
// already is.
uint16_t high_word_at, high_at_low_write;
TYPED_TEST(SndWords, TheChannelSetUpClearsItsLongFieldsHighWordFirst) {
    using P = TypeParam;
    for (uint16_t field : {snd::CH_END_CB, snd::CH_WAIT, snd::CH_INSTR}) {
        SCOPED_TRACE(field);
        GameMachine<P> m;
        const uint16_t low = uint16_t(snd::channel<P>(16) + field);
        m.set_ds_word(low, 0x1111), m.set_ds_word(uint16_t(low + 2), 0x2222);
        high_word_at = uint16_t(low + 2), high_at_low_write = 0xEEEE;
        cpu_write_watch_hook = [](uint32_t, uint16_t v) {
            if (v == 0 && high_at_low_write == 0xEEEE) high_at_low_write = cpu_read_word(P::dgroup, high_word_at);
        };
        cpu_set_write_watch(uint32_t(P::dgroup) * 16 + low);
        CallResult r = m.call(P::Rid::snd_set_channel_stream, {16, 16, Far{0, 0}, 0, 100, 0});
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(high_at_low_write, 0);
        EXPECT_EQ(m.ds_word(low), 0);
    }
}

// The four spare bytes from +41 up are cleared one store each, in order:
// as +42 (+44) is about to be cleared, +41 (+43) already is.
TYPED_TEST(SndWords, TheChannelSetUpClearsItsSpareBytesOneByOne) {
    using P = TypeParam;
    struct Case {
        uint16_t at, seen;  // the byte about to be cleared; the word below it then
    };
    for (const Case& c : {Case{42, 0x2200}, Case{44, 0x4400}}) {
        SCOPED_TRACE(c.at);
        GameMachine<P> m;
        const uint16_t spare = uint16_t(snd::channel<P>(16) + snd::CH_SPARE41);
        m.poke(P::dgroup, spare, {0x11, 0x22, 0x33, 0x44});
        const uint32_t at = RoutineMachine::lin(P::dgroup, uint16_t(snd::channel<P>(16) + c.at));
        const std::vector<uint16_t> seen = words_seen_at_writes(at, at - 1, [&] {
            ASSERT_TRUE(m.call(P::Rid::snd_set_channel_stream, {16, 16, Far{0, 0}, 0, 100, 0}).returned);
        });
        EXPECT_EQ(seen, std::vector<uint16_t>{c.seen});
        EXPECT_EQ(m.dword(P::dgroup, spare), 0u);
    }
}

// The channels' set-ups poll on the jumps back between them only: a range
// of n channels polls n - 1 times, a single channel not at all, with a
// stream or without.
TYPED_TEST(SndWords, TheChannelSetUpPollsBetweenChannelsOnly) {
    using P = TypeParam;
    struct Case {
        int16_t first, last;
        bool stream;
        size_t polls;
    };
    const Case cases[] = {{16, 16, false, 0}, {16, 18, false, 2}, {0, 0, true, 0}, {0, 1, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << (c.stream ? " with a stream" : ""));
        GameMachine<P> m;
        m.poke_word(DATA, 20, 0x0100), m.poke_word(DATA, 22, 0x7000);
        m.poke_word(DATA, 25, 0x0200), m.poke_word(DATA, 27, 0x7000);
        PollTrail trail(m.traces);
        const Far data = c.stream ? Far{0, DATA} : Far{0, 0};
        ASSERT_TRUE(m.call(P::Rid::snd_set_channel_stream,
                           {uint16_t(c.first), uint16_t(c.last), data, uint16_t(c.stream ? 20 : 0), 100, 0})
                        .returned);
        EXPECT_EQ(trail.polls.size(), c.polls);
    }
}

// The instrument look-up keeps SI on the stack under BP, with the caller's
// DS below it; the pitch bend keeps the channel's record in its one local,
// under the saved DS.
TYPED_TEST(SndWords, TheLookUpKeepsSiAndTheBendItsRecord) {
    using P = TypeParam;
    GameMachine<P> m;
    DriverLog drv;
    drv.install();
    m.set_ds_word(P::ds::snd_driver_ptr, 0);
    m.set_ds_word(P::ds::snd_driver_ptr + 2, DriverLog::SEGMENT);
    const uint16_t K = uint16_t(P::ds::snd_channels + 5 * 76);
    m.set_ds_word(uint16_t(K + snd::CH_INSTR_TABLE), 0x0100);
    m.set_ds_word(uint16_t(K + snd::CH_INSTR_TABLE + 2), DATA);
    m.poke_word(DATA, 0x0108, 0x1234), m.poke_word(DATA, 0x010A, 0x5678);
    auto below = [&](int n, int k) { return m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2 * n - 6 - 2 * k)); };

    cpu_regs.SI = 0x5151, cpu_regs.BP = 0xB0B0;
    CallResult r = m.call(P::Rid::seq_lookup_instrument, {0x0102, K});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ((Far{r.regs.AX, r.regs.DX}), (Far{0x1234, 0x5678}));
    EXPECT_EQ(below(2, 0), 0xB0B0);
    EXPECT_EQ(below(2, 1), 0x5151) << "SI";
    EXPECT_EQ(below(2, 2), r.regs.DS) << "the caller's DS";
    EXPECT_EQ(r.regs.SI, 0x5151);

    r = m.call(P::Rid::seq_pitch_bend, {5, 0x4000});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(below(2, 1), r.regs.DS) << "the caller's DS";
    EXPECT_EQ(below(2, 2), K) << "the record in the local";
}

// The instruction clock at each driver slot call, the fake driver's log
// kept as well.
struct SlotClock {
    static std::vector<uint64_t>& stamps() {
        static std::vector<uint64_t> s;
        return s;
    }
    static void on_call(uint16_t seg, uint16_t off) {
        stamps().push_back(cpu_cycles);
        DriverLog::on_call(seg, off);
    }
    explicit SlotClock(DriverLog& drv) {
        drv.install();
        stamps().clear();
        cpu_outside_call_hook = on_call;
    }
    // The instructions from `start` to each slot call and from the last to
    // `end`; `shown` gets them and the driver's lines, for a failure's message.
    static std::vector<uint64_t> steps(uint64_t start, uint64_t end, const DriverLog& drv, std::string& shown) {
        std::vector<uint64_t> out;
        uint64_t at = start;
        for (uint64_t t : stamps()) out.push_back(t - at), at = t;
        out.push_back(end - at);
        for (uint64_t t : out) shown += std::to_string(t) + ",";
        for (const auto& l : drv.lines) shown += " " + l;
        return out;
    }
};

// Every slot call charges the stretch around it: the slot's address (4),
// each argument word pushed (a constant or an address MOV AX and PUSH AX,
// DS and a register one PUSH each) and the far CALL before it and, after
// arguments, the ADD SP that removes them. The clock is read at each call
// the driver sees.
TYPED_TEST(SndWords, TheDriverSlotCallsChargeTheirPushesCallAndCleanUp) {
    using P = TypeParam;
    {  // the unload with a MIDI driver: slots 21, 2 and 1, then the block freed
        GameMachine<P> m;
        DriverLog drv;
        SlotClock clock(drv);
        drv.install_for<P>(m);
        cpu_outside_call_hook = SlotClock::on_call;
        m.fake(P::Rid::timer_remove_callback);
        m.fake(P::Rid::mem_free);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::snd_unload_driver, {}).returned);
        const uint64_t end = cpu_cycles;
        ASSERT_EQ(drv.lines.size(), 3u);
        const auto& s = SlotClock::stamps();
        ASSERT_EQ(s.size(), 3u);
        // the volume's store, five pushes and slot 21's address
        EXPECT_LE(uint64_t(10), s[0] - start);
        EXPECT_EQ(s[1] - s[0], 6u) << "slot 21's call and ADD SP, slot 2's address";
        EXPECT_EQ(s[2] - s[1], 5u) << "slot 2's call, slot 1's address";
        EXPECT_EQ(end - s[2], 12u) << "the two pushes and call of the free, ADD SP, the stores and the frame's end";
    }
    {  // the voices' reset over two voices: slot 10 twice, then 8 and 2
        GameMachine<P> m;
        DriverLog drv;
        SlotClock clock(drv);
        drv.install_for<P>(m);
        cpu_outside_call_hook = SlotClock::on_call;
        m.fake(P::Rid::snd_set_channel_stream);
        m.poke(P::dgroup, P::ds::snd_voice_count, {2});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::snd_reset_voices, {}).returned);
        const uint64_t end = cpu_cycles;
        const auto& s = SlotClock::stamps();
        ASSERT_EQ(s.size(), 4u);
        EXPECT_LT(start, s[0]);
        EXPECT_EQ(s[1] - s[0], 1u + 3 + 6 + 5 + 2 + 4)
            << "ADD SP, the record's address and stores, the index's step and test, the next index pushed and "
               "the call, its address";
        EXPECT_EQ(s[2] - s[1], 1u + 3 + 6 + 5 + 1 + 4)
            << "ADD SP, the record's address and stores, the index's step and test, the call, slot 8's address";
        EXPECT_EQ(s[3] - s[2], 5u) << "slot 8's call, slot 2's address";
        EXPECT_EQ(end - s[3], 6u) << "slot 2's call, the gate's store, the frame's end (with MOV SP,BP)";
    }
    {  // the load: a MIDI driver's data sent (22, the free, 21), and a driver with no voices
        constexpr uint16_t NAME = 0x0100, BUILT = 0x0200, DATA_OFF = 0x0010;  // the test's own places
        for (const uint8_t answer : {uint8_t(0x90), uint8_t(0)}) {
            GameMachine<P> m;
            DriverLog drv;
            SlotClock clock(drv);
            drv.init_answer = answer;
            fake_driver_load(m, NAME, BUILT, DATA_OFF);
            ASSERT_TRUE(m.call(P::Rid::snd_load_driver, {NAME, 0, 0}).returned);
            const uint64_t end = cpu_cycles;
            const auto& s = SlotClock::stamps();
            if (answer == 0) {
                ASSERT_EQ(s.size(), 1u);
                EXPECT_EQ(end - s[0], 9u) << "the count's store, its compare with 0 and jump, the failure's end";
            } else {
                ASSERT_EQ(s.size(), 3u);
                EXPECT_EQ(s[2] - s[1], 16u)
                    << "slot 22's call and ADD SP, the free's pushes, call and ADD SP, the volume, four pushes, slot 21's address";
            }
        }
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The sequencer's slot calls charge their stretches the same way: the
// arguments pushed before the call, the CALL and ADD SP after it, before
// the next call, store or the routine's end. Each case lists the clock's
// steps from the call's start to the first slot call, between the slot
// calls and from the last to the return.
struct SlotStretchCase {
    const char* what;
    int routine;  // the index in the list below
    uint8_t midi;
    std::vector<uint16_t> args;  // FFFFh stands for the first voice record's address
    std::vector<uint64_t> steps;
    std::vector<std::pair<uint16_t, uint8_t>> voice_bytes = {};  // the first record's bytes set
    std::vector<std::pair<uint16_t, uint8_t>> channel_bytes = {};  // channel 2's record bytes set
    int voice_count = -1;  // the voices in use; -1: none with the MIDI driver, else one
};

TYPED_TEST(SndWords, TheSequencersSlotCallsChargeTheirPushesCallAndCleanUp) {
    using P = TypeParam;
    using namespace snd;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200, OTHER_INSTR = 0x0300;  // the test's own places
    constexpr uint8_t STATE_RELEASED = 2, PHASE_RELEASE = 4;
    const typename P::Rid routines[] = {P::Rid::seq_voice_set_frequency, P::Rid::seq_set_channel_volume,
                            P::Rid::seq_control_change,      P::Rid::seq_pitch_bend,
                            P::Rid::seq_apply_instrument,    P::Rid::seq_channel_notes_off,
                            P::Rid::snd_pause,               P::Rid::seq_update_voices,
                            P::Rid::seq_voice_note_off,      P::Rid::snd_resume};
    const std::vector<SlotStretchCase> cases = {
        // the last step: the call and ADD SP, then what runs on to the return
        // (with SP back to the saved DS: the frame's four bytes keep the
        // slot's address; so in the volume's, the controller's, the
        // instrument's frames, whose SUB SP,4 the first step charges)
        {"frequency", 0, 0, {1, 0x1234}, {19, 6}},
        // the frame with SI and DI, DS loaded, the record, the volume's
        // store and the driver flag's test (3 + 11); with the MIDI driver
        // the pushes 7; otherwise the pass's entry test and index 3, each
        // voice's record, owner test and foot 8, the matching voice's
        // pushes 5; the slot's address 4; after the MIDI driver's call the
        // JMP past the voices' pass
        {"volume, MIDI", 1, 1, {2, 50}, {3 + 12 + 7 + 4, 1 + 8}},
        {"volume, a voice of the channel", 1, 0, {2, 50}, {3 + 12 + 3 + 8 + 5 + 4, 8}},
        {"volume, no voice of the channel", 1, 0, {3, 50}, {3 + 12 + 3 + 8 + 5 + 1}},
        // the frame with SI and DI, the pedal's test, the driver flag's
        // test, the voice count's test and the index; after the call, each
        // pass's release tests and its foot, POP DI and POP SI in the exit
        {"controller, MIDI", 2, 1, {2, 7, 50}, {28, 10}},
        {"controller, a voice of the channel", 2, 0, {2, 7, 50}, {36, 13}},
        {"controller, the pedal let go over a released voice of the channel", 2, 0, {2, 64, 0}, {38, 21},
         {{V_STATE, STATE_RELEASED}}},
        // the frame, DS loaded, the record, bit 8's test, the value and the
        // +38 store (22); the pushes (5) and the slot's address (4)
        {"bend", 3, 0, {2, 0x4000}, {31, 6}},
        // the entry 3 + 18, the frame with SI and DI (3 more for a channel's
        // own MIDI channel); with the MIDI driver the pushes 7; otherwise
        // the pass's entry 3, the voice's 8 and its pushes 5; the slot's
        // address 4; after the MIDI driver's call the JMP past the voices'
        // pass; the exit with POP DI and POP SI
        {"instrument, MIDI", 4, 1, {2, INSTR, DATA}, {3 + 19 + 7 + 4, 1 + 8}},
        {"instrument without a MIDI channel of its own, MIDI", 4, 1, {2, OTHER_INSTR, DATA}, {3 + 19 + 3 + 7 + 4, 1 + 8}},
        {"instrument, a voice of the channel", 4, 0, {2, INSTR, DATA}, {3 + 19 + 3 + 8 + 5 + 4, 8}},
        // the entry 3 + 7 (the frame with its locals, SI and DI; the driver
        // flag's test); the channels' entry 4, the record and +71's test 5,
        // the MIDI channel widened and pushed 3, the slot's address 4; after
        // it the index set, each record's address, owner test and foot 8,
        // the record freed 6, the channel's foot 3, the counts' loop entry
        // 4 and its pass 5, the exit 5 + 1. Otherwise the pass's entry 3,
        // the voice's address and range tests 7, the index pushed; after
        // the pass its foot 4 and the JMP past the MIDI path; with no voice
        // the entry test's jump goes straight to the counts' loop
        {"notes off, MIDI (the sixteen records freed after)", 5, 1, {2, 2},
         {3 + 7 + 4 + 5 + 3 + 4, 2 + 1 + 16 * 8 + 6 + 3 + 4 + 5 + 6}},
        {"notes off, a voice of the channel", 5, 0, {2, 2}, {3 + 7 + 3 + 7 + 1 + 4, 2 + 6 + 4 + 1 + 4 + 5 + 6}},
        {"notes off, no voice of the channels", 5, 0, {3, 4}, {3 + 7 + 3 + 7 + 4 + 1 + 4 + 2 * 5 + 6}},
        {"notes off, no voice in use", 5, 0, {2, 2}, {3 + 7 + 2 + 4 + 5 + 6}, {}, {}, 0},
        // the frame, the two stores, the kind's test; the master byte, the
        // block pushed, the slot's address; then its second store, the
        // call, ADD SP, the kind read again, the exit
        {"pause, MIDI", 6, 1, {}, {9 + 3 + 5 + 4, 3 + 2 + 6}},
        // the frame, the index and the count's test 3 + 6; the voice's
        // record kept and its state tested 6, the foot 4; the slot's push
        // 2 and address 4
        {"voices' tick", 7, 0, {}, {3 + 6 + 6 + 4 + 2 + 4, 6}},
        {"pause, the voices' pass: sixteen records, then the tick", 6, 0, {},
         // the channels (sixteen taken at 16, each volume call a CALL FAR,
         // eight passed at 8 with the effects off), the JMP, the kind read again, the pass's set-up,
         // the first record's pushes and the slot's address; each record
         // after: the second store, CALL, ADD SP, the step, DEC, the jump,
         // then the next record's 7 + 4
         {9 + 2 + 16 * 16 + 8 * 8 + 1 + 2 + 2 + 7 + 4, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,
          6 + 2 + 4, 3 + 6}},
        {"resume, MIDI", 9, 1, {}, {8 + 3 + 5 + 4, 2 + 6}},
        // the frame, the record, the age's and the count's steps and the
        // test 3 + 12; the pushes 8 and the slot's address 4; the state,
        // the owner's record and the phase 9, the JMP past the held phase
        // where the sustain is down
        {"a note's last tick", 8, 0, {0xFFFF}, {3 + 12 + 8 + 4, 15}},
        {"a note's last tick on a channel holding its notes", 8, 0, {0xFFFF}, {3 + 12 + 8 + 4, 16}, {}, {{CH_SUSTAIN, 1}}},
        {"a released note ending, updated, then the tick", 7, 0, {}, {57, 22, 12, 6},
         {{V_STATE, STATE_RELEASED}, {V_PHASE, PHASE_RELEASE}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        SlotClock clock(drv);
        drv.install_for<P>(m);
        cpu_outside_call_hook = SlotClock::on_call;
        m.poke(P::dgroup, P::ds::snd_midi_driver, {c.midi});
        m.poke(P::dgroup, P::ds::snd_voice_count, {uint8_t(c.voice_count >= 0 ? c.voice_count : c.midi ? 0 : 1)});
        const uint16_t K = uint16_t(P::ds::snd_channels + 76 * 2), V = P::ds::snd_voices;
        m.poke(P::dgroup, uint16_t(K + CH_OUTPUT), {5});
        m.poke(P::dgroup, uint16_t(K + CH_NUMBER), {2});
        m.poke(P::dgroup, uint16_t(V + V_OWNER), {2});
        m.poke(P::dgroup, uint16_t(V + V_STATE), {0});
        m.poke(DATA, uint16_t(INSTR + I_MIDI_CHANNEL), {3});
        m.poke(DATA, uint16_t(OTHER_INSTR + I_MIDI_CHANNEL), {0xFF});
        m.poke(P::dgroup, uint16_t(V + V_INSTR), {uint8_t(INSTR), uint8_t(INSTR >> 8), uint8_t(DATA), uint8_t(DATA >> 8)});
        for (const auto& [at, b] : c.voice_bytes) m.poke(P::dgroup, uint16_t(V + at), {b});
        for (const auto& [at, b] : c.channel_bytes) m.poke(P::dgroup, uint16_t(K + at), {b});
        if (routines[c.routine] == P::Rid::snd_pause) m.fake(P::Rid::seq_set_channel_volume);
        std::vector<uint16_t> a = c.args;
        for (auto& w : a) w = w == 0xFFFF ? V : w;
        const uint64_t start = cpu_cycles;
        const bool returned = a.empty()       ? m.call(routines[c.routine], {}).returned
                              : a.size() == 1 ? m.call(routines[c.routine], {a[0]}).returned
                              : a.size() == 2 ? m.call(routines[c.routine], {a[0], a[1]}).returned
                                              : m.call(routines[c.routine], {a[0], a[1], a[2]}).returned;
        ASSERT_TRUE(returned);
        const uint64_t end = cpu_cycles;
        std::string shown;
        const std::vector<uint64_t> steps = SlotClock::steps(start, end, drv, shown);
        EXPECT_EQ(steps, c.steps) << shown;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The same stretches where a note starts (the instrument and the frequency
// sent before the note), where a MIDI voice is taken over (its note ended
// and the voice stopped) and where a channel's events reach the driver (an
// instrument change on a MIDI driver, a data event). The clock's steps as
// in the sequencer's table above.
TYPED_TEST(SndWords, TheNoteStartTakeOverAndEventsChargeTheirSlotCalls) {
    using P = TypeParam;
    using namespace snd;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own places
    constexpr bool key_with_midi = [] {
        if constexpr (requires { P::seq_frequency_key_with_midi; }) return bool(P::seq_frequency_key_with_midi);
        else return false;
    }();
    struct Case {
        const char* what;
        std::function<bool(GameMachine<P>&)> run;
        size_t calls;
        std::vector<uint64_t> steps;
    };
    // A driver other than the MIDI one with `n` voices, each and the
    // instrument of mask 1.
    static constexpr auto voices_of_other_driver = [](GameMachine<P>& m, uint8_t n) {
        m.poke(P::dgroup, P::ds::snd_voice_count, {n});
        m.poke(DATA, uint16_t(INSTR + 12), {1, 0});  // the instrument's voice mask
        for (uint8_t v = 0; v < n; v++) m.poke(P::dgroup, uint16_t(P::ds::snd_voice_masks + 2 * v), {1, 0});
    };
    // Channel 2 on `events` at DATA:0100 with nothing to wait for, run one step.
    auto channel_step = [](GameMachine<P>& m, const std::vector<uint8_t>& events) {
        const uint16_t K = channel<P>(2);
        m.fake(P::Rid::seq_channel_notes_off);
        m.fake(P::Rid::snd_set_channel_stream);
        m.fake(P::Rid::seq_note_on);
        m.fake(P::Rid::seq_lookup_instrument).action = [] { cpu_regs.AX = INSTR, cpu_regs.DX = DATA; };
        for (size_t i = 0; i < events.size(); i++) m.poke(DATA, uint16_t(0x0100 + i), {events[i]});
        m.set_ds_word(uint16_t(K + CH_POS), 0x0100);
        m.set_ds_word(uint16_t(K + CH_POS + 2), DATA);
        m.set_ds_dword(uint16_t(K + CH_WAIT), 0);
        return m.call(P::Rid::seq_run_channel, {uint16_t(2)}).returned;
    };
    const std::vector<Case> cases = {
        {"a note started with a new instrument at a frequency",
         [](GameMachine<P>& m) {
             const uint16_t K = channel<P>(1);
             m.set_ds_word(uint16_t(K + CH_INSTR), INSTR);
             m.set_ds_word(uint16_t(K + CH_INSTR + 2), DATA);
             m.fake(P::Rid::seq_alloc_voice).action = [] { cpu_regs.AX = 0; };
             m.poke(P::dgroup, P::ds::seq_event, {0x34, 0x12, 0, 0, 0xFF, 0x7F});
             m.set_ds_dword(uint16_t(P::ds::seq_event + E_VALUE), 100);
             return m.call(P::Rid::seq_note_on, {P::ds::seq_event, uint16_t(1)}).returned;
         },
         // the key rewritten to 60 after the frequency where the driver is
         // not the MIDI driver (its store), or kept; the frame's SUB SP,4
         // first, SP back to the saved DS last
         3, {45, 53, uint64_t(key_with_midi ? 25 : 26), 9}},
        {"a drum note on a voice that holds its drum, MIDI driver",
         [](GameMachine<P>& m) {
             constexpr uint16_t DRUM = 0x0300;
             const uint16_t K = channel<P>(1);
             m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
             m.set_ds_word(uint16_t(K + CH_INSTR), INSTR);
             m.set_ds_word(uint16_t(K + CH_INSTR + 2), DATA);
             m.poke(DATA, uint16_t(INSTR + I_KIND), {5});
             m.set_ds_word(P::ds::snd_drum_instr_2, DRUM);
             m.set_ds_word(uint16_t(P::ds::snd_drum_instr_2 + 2), DATA);
             m.set_ds_word(uint16_t(voice<P>(0) + V_INSTR), DRUM);
             m.set_ds_word(uint16_t(voice<P>(0) + V_INSTR + 2), DATA);
             m.fake(P::Rid::seq_alloc_voice).action = [] { cpu_regs.AX = 0; };
             m.poke(P::dgroup, P::ds::seq_event, {0, 0, 0, 0, 26, 0x7F});
             m.set_ds_dword(uint16_t(P::ds::seq_event + E_VALUE), 100);
             return m.call(P::Rid::seq_note_on, {P::ds::seq_event, uint16_t(1)}).returned;
         },
         // the frame, record and test 11; the kind's test 3; the drum's
         // range test, table jump and arm 12; the pointer's test 3; the
         // allocation's pushes 5, its end 3; the record's address and both
         // words compared 9; the set-up 36 and the MIDI driver voice and key
         // test 7; the note's pushes 17 and the slot's address 4; the
         // frame's SUB SP,4 and at the end SP back to the saved DS
         1, {11 + 1 + 3 + 12 + 3 + 5 + 3 + 9 + 36 + 7 + 17 + 4, 8 + 1}},
        {"a MIDI voice taken over",
         [](GameMachine<P>& m) {
             m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
             m.poke(DATA, uint16_t(INSTR + 12), {1, 0});  // the instrument's voice mask
             for (int i = 0; i < 16; i++) m.poke(P::dgroup, uint16_t(voice<P>(i) + V_STATE), {1});
             m.poke(P::dgroup, uint16_t(voice<P>(3) + V_AGE), {5});
             return m.call(P::Rid::seq_alloc_voice, {Far{INSTR, DATA}, channel<P>(5)}).returned;
         },
         // the entry 3 + 3, the candidates' set-up 6, the mask's test 5 and
         // the flag's test 2; each voice's 10 with its sounding test 2 and
         // its age compare on equal high words 7, and voice 3's index and
         // age stored 4 with the JMP to the foot; the candidates' two tests
         // 4; the record's address 3, its push 2, the driver voice widened
         // and pushed 3, the slot's address 4; the call and ADD SP, the
         // pushes again 1 + 3, the address 4
         2, {3 + 3 + 6 + 5 + 2 + 16 * (10 + 2 + 7) + 4 + 1 + 4 + 3 + 2 + 3 + 4, 2 + 4 + 4, 7}},
        {"a released MIDI voice kept",
         [](GameMachine<P>& m) {
             m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
             m.poke(DATA, uint16_t(INSTR + 12), {1, 0});  // the instrument's voice mask
             for (int i = 0; i < 16; i++) m.poke(P::dgroup, uint16_t(voice<P>(i) + V_STATE), {1});
             m.poke(P::dgroup, uint16_t(voice<P>(0) + V_STATE), {2});
             m.set_ds_dword(uint16_t(voice<P>(0) + V_AGE), 0x00010000);
             return m.call(P::Rid::seq_alloc_voice, {Far{INSTR, DATA}, channel<P>(5)}).returned;
         },
         // voice 0: both state tests 4, a greater high word 5, its store 4;
         // the others as above; the released candidate's test 2; the voice
         // into AX and the end 4 + 1
         0, {3 + 3 + 6 + 5 + 2 + 10 + 4 + 5 + 4 + 15 * (10 + 2 + 7) + 2 + 4 + 1}},
        {"a free voice after an older sounding one, other drivers",
         [](GameMachine<P>& m) {
             const uint16_t K = channel<P>(5);
             voices_of_other_driver(m, 2);
             m.poke(P::dgroup, uint16_t(K + CH_LIMIT), {2});
             m.poke(P::dgroup, uint16_t(voice<P>(0) + V_STATE), {1});
             m.poke(P::dgroup, uint16_t(voice<P>(0) + V_AGE), {5});
             return m.call(P::Rid::seq_alloc_voice, {Far{INSTR, DATA}, K}).returned;
         },
         // the entry 3 + 3 + 6 + 5 + 2; the limit's test 4; voice 0: 12,
         // the free test 2, the priority's 3, the sounding test 2, the
         // compare 7, the stores 4 and the JMP to the foot; voice 1: 12, the
         // free test 2, the held count's INC; the voice into AX and the end
         // 4 + 1
         0, {3 + 3 + 6 + 5 + 2 + 4 + 12 + 2 + 3 + 2 + 7 + 4 + 1 + 12 + 2 + 1 + 4 + 1}},
        {"an instrument of mask 0",
         [](GameMachine<P>& m) {
             return m.call(P::Rid::seq_alloc_voice, {Far{INSTR, DATA}, channel<P>(5)}).returned;
         },
         // the frame and the candidates' set-up before the mask's test; the
         // -1 into AX and the end
         0, {3 + 3 + 6 + 5 + 4 + 1}},
        {"another channel's voice taken, other drivers",
         [](GameMachine<P>& m) {
             const uint16_t K = channel<P>(5);
             voices_of_other_driver(m, 1);
             m.poke(P::dgroup, uint16_t(K + CH_LIMIT), {2});
             m.poke(P::dgroup, uint16_t(voice<P>(0) + V_STATE), {2});
             m.poke(P::dgroup, uint16_t(voice<P>(0) + V_AGE), {5});
             m.set_ds_word(uint16_t(voice<P>(0) + V_CHANNEL), channel<P>(6));
             return m.call(P::Rid::seq_alloc_voice, {Far{INSTR, DATA}, K}).returned;
         },
         // the entry 3 + 3 + 6 + 5 + 2; the limit's test 4; voice 0: 12, the
         // free test 2, the priority's 3, both state tests 4, the compare 7
         // and the stores 4; the released candidate's test 2; the record's
         // address 3, the owner's test 3 and the two counts 3; the record
         // and the index pushed 2 + 1, the slot's address 4; the call and
         // ADD SP, the pushes again 1 + 1, the address 4; the call, ADD SP
         // and the end 2 + 4 + 1
         2, {3 + 3 + 6 + 5 + 2 + 4 + 12 + 2 + 3 + 4 + 7 + 4 + 2 + 3 + 3 + 3 + 2 + 1 + 4, 2 + 1 + 1 + 4, 2 + 4 + 1}},
        {"the channel's own voice taken at its limit, other drivers",
         [](GameMachine<P>& m) {
             const uint16_t K = channel<P>(5);
             voices_of_other_driver(m, 1);
             m.poke(P::dgroup, uint16_t(K + CH_NUMBER), {5});
             m.poke(P::dgroup, uint16_t(voice<P>(0) + V_OWNER), {5});
             m.poke(P::dgroup, uint16_t(voice<P>(0) + V_STATE), {1});
             m.poke(P::dgroup, uint16_t(voice<P>(0) + V_AGE), {5});
             return m.call(P::Rid::seq_alloc_voice, {Far{INSTR, DATA}, K}).returned;
         },
         // the entry 3 + 3 + 6 + 5 + 2; the limit's test 4; voice 0: 12, the
         // owner's test 3, the free test 2, the priority's 3, the sounding
         // test 2, the compare 7, the stores 4 and the JMP; the candidates'
         // tests 4; the record's address 3, the record and the index pushed
         // 2 + 1, the slot's address 4; the call and ADD SP, the pushes
         // again 1 + 1, the address 4; the call, ADD SP and the end
         2, {3 + 3 + 6 + 5 + 2 + 4 + 12 + 3 + 2 + 3 + 2 + 7 + 4 + 1 + 4 + 3 + 2 + 1 + 4, 2 + 1 + 1 + 4, 2 + 4 + 1}},
        {"an instrument change on a MIDI driver",
         [&](GameMachine<P>& m) {
             m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
             return channel_step(m, {0x00, 0xDC, 0x05, 0x10, 0x3C, 0x01});
         },
         2, {139, 14, 121}},
        {"an instrument without a MIDI channel of its own on a MIDI driver",
         [&](GameMachine<P>& m) {
             m.poke(P::dgroup, P::ds::snd_midi_driver, {1});
             m.poke(DATA, uint16_t(INSTR + I_MIDI_CHANNEL), {0xFF});
             return channel_step(m, {0x00, 0xDC, 0x05, 0x10, 0x3C, 0x01});
         },
         // the channel's MOV AL, AND and INC for its own
         2, {139 + 3, 14, 121}},
        {"a data event",
         [&](GameMachine<P>& m) { return channel_step(m, {0x81, 0x00, 0xE8, 0x03, 'a', 'b', 'c', 0x10, 0x3C, 0x01}); },
         1, {164, 122}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        SlotClock clock(drv);
        drv.install_for<P>(m);
        cpu_outside_call_hook = SlotClock::on_call;
        for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(c.run(m));
        const uint64_t end = cpu_cycles;
        const auto& s = SlotClock::stamps();
        std::string shown;
        const std::vector<uint64_t> steps = SlotClock::steps(start, end, drv, shown);
        EXPECT_EQ(s.size(), c.calls) << shown;
        EXPECT_EQ(steps, c.steps) << shown;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A channel's control events run their arm's steps: the calls' pushes, the
// call, ADD SP and the jump out, the stores' read, store and jump out. The
// clock is read over one channel step: the event and the same bytes after it.
TYPED_TEST(SndWords, TheChannelsControlEventsChargeTheirArms) {
    using P = TypeParam;
    using namespace snd;
    constexpr uint16_t DATA = 0x5000;  // the test's own place
    const struct {
        const char* what;
        std::vector<uint8_t> event;
        int callee;  // 0 none, 1 volume, 2 controller, 3 bend
        uint16_t field;  // the channel's byte a store arm writes, or 0
        uint64_t steps;  // the channel step (the command's dispatch, the look ahead's record, test and pushes among it;
                         // the loop left at the wait's test)
    } cases[] = {
        {"volume", {0x00, 0xDE, 0x40}, 1, 0, 239},
        {"controller", {0x00, 0xDF, 0x07, 0x40}, 2, 0, 244},
        {"voice limit", {0x00, 0xE0, 0x03}, 0, CH_LIMIT, 233},
        {"priority", {0x00, 0xE1, 0x03}, 0, CH_PRIORITY, 233},
        {"velocity", {0x00, 0xE4, 0x03}, 0, CH_VELOCITY, 233},
        {"bend", {0x00, 0xE5, 0x00, 0x40}, 3, 0, 248},
        {"output channel", {0x00, 0xE9, 0x03}, 0, CH_OUTPUT, 233},
        {"mark", {0x00, 0xEA, 0x03}, 0, 0, 234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        const uint16_t K = channel<P>(2);
        m.fake(P::Rid::seq_channel_notes_off);
        m.fake(P::Rid::snd_set_channel_stream);
        m.fake(P::Rid::seq_note_on);
        int called = 0;
        m.fake(P::Rid::seq_set_channel_volume).action = [&] { called = 1; };
        m.fake(P::Rid::seq_control_change).action = [&] { called = 2; };
        m.fake(P::Rid::seq_pitch_bend).action = [&] { called = 3; };
        std::vector<uint8_t> events = c.event;
        events.insert(events.end(), {0x10, 0x3C, 0x01});  // the same bytes after every event
        for (size_t i = 0; i < events.size(); i++) m.poke(DATA, uint16_t(0x0100 + i), {events[i]});
        m.set_ds_word(uint16_t(K + CH_POS), 0x0100);
        m.set_ds_word(uint16_t(K + CH_POS + 2), DATA);
        m.set_ds_dword(uint16_t(K + CH_WAIT), 0);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::seq_run_channel, {uint16_t(2)}).returned);
        EXPECT_EQ(called, c.callee);
        EXPECT_EQ(cpu_cycles - start, c.steps) << cpu_cycles - start;
        if (c.field) {
            EXPECT_EQ(m.byte(P::dgroup, uint16_t(K + c.field)), 3);
        }
    }
}

}  // namespace JABWELL_TEST_ID
