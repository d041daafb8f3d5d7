// The sound interface's stretches between its calls, from the clock stamped
// at every call a stand-in answers: the stream set's two reads of the
// channel entry and what each result takes, a data loader's two loads,
// the stop when the files are required and its end, the data file's six
// tries, the driver load's calls, the name compare's folds, and the file
// name's backslash searches where the run-time library makes them, a
// song's preparation, its instruments' links, its track names relocated and
// its streams walked, a bank's samples linked,
// and the name lookups and the far copy under them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/sound/snd_core.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/snd_driver_log.h"

namespace JABWELL_TEST_ID {

// The test's own places in the data segment, for the names and texts it writes.
constexpr uint16_t NAME_AT = 0x0200, TEXT_A = 0x0300, TEXT_B = 0x0310, TEXT_C = 0x0320;

JABWELL_PROGRAMS(SndStretchCharges, Vga, Ega, Cga, Tandy);

using call_clock::stretches;

TYPED_TEST(SndStretchCharges, TheStreamSetChargesWhatEachEntryReadsResultTakes) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::snd_read_far_ptr).action = [] { cpu_regs.AX = 0x0100, cpu_regs.DX = 0x5000; };
    call_clock::CallClock<P> clock(before);
    // Channel 3 alone, with a song header at 5000:0000.
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_set_channel_stream, {3, 3, Far{0x0000, 0x5000}, 0x0010, 100, 32}).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], 13u + 28 + 3 + 9) << "the frame, the counter and R; the channel's stores; the test; the pushes";
    EXPECT_EQ(d[1], 10u) << "the first read's result stored, the second read's pushes";
    EXPECT_EQ(d[2], 11u + 5 + 5) << "the second read's result, the entry's step, the table, the JMP; the foot; the end";
    // No stream: each channel's stores, the test and the two word stores,
    // the foot; an empty range leaves after the entry's compare.
    struct Case {
        const char* why;
        uint16_t first, last;
        uint64_t charged;
    };
    for (const Case& c : {Case{"two channels", 4, 5, 13 + 2 * (28 + 3 + 2 + 5) + 5}, Case{"none", 5, 4, 13 + 5}}) {
        SCOPED_TRACE(c.why);
        const uint64_t at = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::snd_set_channel_stream, {c.first, c.last, Far{0, 0}, 0, 100, 0}).returned);
        EXPECT_EQ(cpu_cycles - at, c.charged);
    }
}

TYPED_TEST(SndStretchCharges, ALoaderChargesItsLoadsPushesTheStopAndItsEnd) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::snd_load_data_file).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
    m.fake(P::Rid::sys_fatal_error);
    call_clock::CallClock<P> clock(before);
    m.poke(P::dgroup, P::ds::snd_alt_files, {1});
    m.set_ds_word(P::ds::snd_files_required, 1);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_load_song_archive_at, {NAME_AT, Far{0, 0x6000}}).returned);
    // Both files missing: the alternative load (after the frame, r cleared
    // and the flag's CMP and JZ), the other, the stop, the end. Each load's
    // nine: five pushes, two MOVs, PUSH CS and the near call.
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{6 + 2 + 9, 3 + 3 + 9, 12, 6}));
    // The second data file's loader has no alternative: its one load, and
    // the load's DX:AX tested as it comes back (OR AX,DX; JNZ).
    clock.reset();
    const uint64_t start2 = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_load_data_2_at, {NAME_AT, Far{0, 0x6000}}).returned);
    EXPECT_EQ(stretches(start2), (std::vector<uint64_t>{6 + 9, 3 + 2 + 2 + 4, 6}));
}

TYPED_TEST(SndStretchCharges, TheDataFilesTriesChargeTheirPushesAndTests) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::snd_build_file_name).action = [] { cpu_regs.AX = P::ds::snd_name_buffer; };
    for (auto id : {P::Rid::snd_load_raw_data, P::Rid::res_load_packed_req})
        m.fake(id).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
    call_clock::CallClock<P> clock(before);
    m.poke_text(P::dgroup, TEXT_A, "AB");
    m.set_ds_word(P::ds::snd_files_required, 0);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_load_data_file, {NAME_AT, TEXT_A, TEXT_B, Far{0, 0x6000}}).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 14u) << "six tries of two calls each, then the plain name's load";
    // Between a try's name and its load; between a load's test and the
    // next try's name (the packed name's bytes before the first packed try).
    for (size_t i : {1, 3, 5, 7, 9, 11}) EXPECT_GE(d[i], 3u) << "the stretch before call " << i + 1;
    EXPECT_EQ(d[1], 6u) << "ADD SP, the raw load's three words, PUSH CS and the call";
    EXPECT_EQ(d[2], 4u + 6 + 6);
    EXPECT_EQ(d[3], 3u);
    EXPECT_EQ(d[4], 4u + 6);
    // Up to each later try's name: the load's ADD SP and test, then the
    // prefix (a constant's MOV and PUSH), the extension or the packed one's
    // LEA and PUSH, the name pushed, PUSH CS and the call.
    for (size_t i : {6, 10}) EXPECT_EQ(d[i], 4u + 7) << "a packed try of a constant prefix, call " << i + 1;
    EXPECT_EQ(d[8], 4u + 6) << "an unpacked try of a constant prefix";
    EXPECT_EQ(d[12], 4u + 5) << "the last try's test, the plain load's pushes, PUSH CS and the call";
    EXPECT_EQ(d[13], 1u + 3) << "ADD SP, MOV SP,BP, POP BP, RETF";
}

TYPED_TEST(SndStretchCharges, TheDriverLoadChargesItsCallsPushesAndTheStop) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::sys_add_exit_handler);
    m.fake(P::Rid::snd_build_file_name).action = [] { cpu_regs.AX = P::ds::snd_name_buffer; };
    m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
    m.fake(P::Rid::sys_fatal_error);
    call_clock::CallClock<P> clock(before);
    m.poke_text(P::dgroup, NAME_AT, "AB");
    m.set_ds_word(P::ds::snd_files_required, 1);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_load_driver, {NAME_AT, 0, 0}).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 5u) << "the exit handler, the name, the load, the stop";
    // ADD SP and the jump; the volumes and the name's test; the name's
    // length (two passes and the zero's), kept as the index and tested, and
    // its separator search (two
    // positions past both compares, each with the index's step and test);
    // the base's index kept (0), the letters' stores, then the prefix and
    // the extension (MOV, PUSH each), the name pushed and the CALL.
    EXPECT_EQ(d[1], 2u + 6 + 3 * 2 + 2 + 2 * (5 + 2) + 1 + 7 + 6) << "the name built";
    // A backslash ends the search at its first compare, a colon at its
    // second, after the terminating zero's and the two letters' positions.
    struct Case {
        const char* name;
        uint64_t search;
        const char* letters;
    };
    for (const Case& c : {Case{"C:\\XY", 3 * 7 + 3, "XY"}, Case{"C:XY", 3 * 7 + 5, "XY"}}) {
        clock.reset();
        m.poke_text(P::dgroup, NAME_AT, c.name);
        const uint64_t again = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::snd_load_driver, {NAME_AT, 0, 0}).returned);
        const std::vector<uint64_t> e = stretches(again);
        ASSERT_EQ(e.size(), 5u) << c.name;
        const uint64_t length = 2 * (std::string(c.name).size() + 1);
        // The base's index past the separator: LEA, MOV and the JMP over the 0's MOV.
        EXPECT_EQ(e[1], 2u + 6 + length + 2 + c.search + 3 + 7 + 6) << c.name;
        EXPECT_EQ(m.ds_text(P::ds::snd_driver_letters), std::string(c.letters)) << c.name;
    }
    EXPECT_EQ(d[2], 4u) << "the name kept and pushed for the load";
    EXPECT_EQ(d[3], 5u + 2 + 4) << "ADD SP, the result kept and tested, the need tested, the stop's pushes";
    EXPECT_EQ(d[4], 1u + 6) << "ADD SP, the result, the POPs, MOV SP,BP and RETF";
    EXPECT_EQ(d[0], 8u + 3 + 5) << "the frame, the pointer's test, the handler's pushes";
    // No driver file, a driver loaded before: its unload, then the voices'
    // reset and the timer callback's entry.
    m.fake(P::Rid::snd_unload_driver);
    m.fake(P::Rid::snd_reset_voices);
    m.fake(P::Rid::timer_add_callback);
    call_clock::CallClock<P> again(before);
    m.set_ds_word(P::ds::snd_driver_ptr, 0);
    m.set_ds_word(uint16_t(P::ds::snd_driver_ptr + 2), 0x1234);
    const uint64_t start2 = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_load_driver, {0, 0, 0}).returned);
    const std::vector<uint64_t> e = stretches(start2);
    ASSERT_EQ(e.size(), 4u) << "the unload, the reset, the callback's entry";
    // The null driver's offset compared (its segment too where the offset is it).
    const uint64_t null_test = P::cs::null_driver.off == 0 ? 4 : 2;
    EXPECT_EQ(e[0], 8u + 3 + null_test + 2) << "the frame, the pointer's test, the null driver's, PUSH CS and the call";
    // The four stores and the name's test; the speaker's letters and the
    // count (four stores) and the JMP past the driver file's load; the count's
    // two tests, the CMP with 7Fh and its jump, PUSH CS and the call.
    EXPECT_EQ(e[1], 4u + 2 + 4 + 1 + 4 + 2 + 2) << "no driver file's way to the voices' reset";
    EXPECT_EQ(e[2], 5u) << "the callback's address pushed";
}

// The voices' reset up to the stream set: the frame, DI and SI saved and
// the gate set; the stream set's seven constant words (MOV or XOR and PUSH
// each), PUSH CS and the CALL.
TYPED_TEST(SndStretchCharges, TheVoicesResetChargesTheStreamSetsPushes) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::snd_set_channel_stream).action = [] { cpu_exit_program(0); };  // no driver's slots after it
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_reset_voices).exited);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], 7u + 7 * 2 + 2);  // the frame with its SUB SP,4
}

// A note up to the voice's allocation: the channel's instrument found and
// tested, its kind compared with the drum kit's, the pointer tested again;
// the channel record and the instrument's two words pushed, PUSH CS and the
// CALL.
TYPED_TEST(SndStretchCharges, ANoteChargesItsTestsAndTheAllocationsPushes) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    GameMachine<P> m;
    for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
    const uint16_t K = snd::channel<P>(1);
    m.set_ds_word(uint16_t(K + snd::CH_INSTR), INSTR);
    m.set_ds_word(uint16_t(K + snd::CH_INSTR + 2), DATA);
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::seq_alloc_voice).action = [] { cpu_regs.AX = 0xFFFF; };
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::seq_note_on, {P::ds::seq_event, uint16_t(1)}).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], 12u + 3 + 3 + 5);  // the frame with its SUB SP,4
}

// A drum-kit note up to the allocation: after the kind's test, the
// request's offset loaded, its key's byte widened, less 24, CMP with 15 and
// JA; in the table's range the index doubled, into BX, the jump through
// the table; the arm's two words loaded and (all but the last arm) its JMP
// to the join; then the pointer's test and the allocation's pushes.
TYPED_TEST(SndStretchCharges, ADrumKitNoteChargesTheKeysPickByItsPath) {
    using P = TypeParam;
    constexpr uint16_t DATA = 0x5000, INSTR = 0x0200;  // the test's own place
    GameMachine<P> m;
    for (uint16_t i = 0; i < 68; i++) m.poke(DATA, uint16_t(INSTR + i), {0});
    m.poke(DATA, uint16_t(INSTR + snd::I_KIND), {5});
    const uint16_t K = snd::channel<P>(1);
    m.set_ds_word(uint16_t(K + snd::CH_INSTR), INSTR);
    m.set_ds_word(uint16_t(K + snd::CH_INSTR + 2), DATA);
    for (uint16_t d : {P::ds::snd_drum_instr_1, P::ds::snd_drum_instr_2, P::ds::snd_drum_instr_3,
                       P::ds::snd_drum_instr_4, P::ds::snd_drum_instr_5, P::ds::snd_drum_instr_6,
                       P::ds::snd_drum_instr_7}) {
        m.set_ds_word(d, INSTR);
        m.set_ds_word(uint16_t(d + 2), DATA);
    }
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::seq_alloc_voice).action = [] { cpu_regs.AX = 0xFFFF; };
    call_clock::CallClock<P> clock(before);
    struct Case {
        uint8_t key;
        uint64_t pick;
    };
    for (const Case& c : {Case{24, 6 + 3 + 3}, Case{25, 6 + 3 + 2}, Case{39, 6 + 3 + 3}, Case{23, 6 + 2},
                          Case{100, 6 + 2}}) {
        SCOPED_TRACE(int(c.key));
        call_clock::state().at.clear(), call_clock::state().lines.clear();
        m.poke(P::dgroup, uint16_t(P::ds::seq_event + snd::E_CODE), {c.key});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::seq_note_on, {P::ds::seq_event, uint16_t(1)}).returned);
        const std::vector<uint64_t> d = stretches(start);
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0], 12u + 3 + c.pick + 3 + 5);
    }
}

TYPED_TEST(SndStretchCharges, TheNameComparesFoldsChargeTheirPushesAndEachPassItsSteps) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::mod_toupper).action = [] {
        const uint16_t c = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        cpu_regs.AX = uint16_t(c >= 'a' && c <= 'z' ? c - 32 : c);
    };
    call_clock::CallClock<P> clock(before);
    m.poke_text(P::dgroup, TEXT_A, "ab");
    m.poke_text(P::dgroup, TEXT_B, "AB");
    const uint64_t start = cpu_cycles;
    const CallResult r = m.call(P::Rid::snd_far_strncmp, {0, Far{TEXT_A, P::dgroup}, Far{TEXT_B, P::dgroup}, 2});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1);
    // Two passes of two folds: the pushes before each (the byte's pointer,
    // the byte, AH cleared, PUSH, the far call), the kept result between,
    // and from the second fold on the compare, the pass's steps, the next
    // pass's tests; at the end MOV AX,1 and the epilogue.
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0], 6u + 8 + 5);
    EXPECT_EQ(d[1], 7u);
    EXPECT_EQ(d[2], 3u + 4 + 8 + 5);
    EXPECT_EQ(d[3], 7u);
    EXPECT_EQ(d[4], 3u + 4 + 4);
    // The exact compare: each pass's tests, the byte into AL, the other's
    // pointer, CMP and the jump; a difference leaves by XOR AX,AX and JMP.
    struct Case {
        const char* b;
        uint16_t ax;
        uint64_t charged;
    };
    for (const Case& c : {Case{"ab", 1, 6 + 2 * (8 + 4 + 4) + 4}, Case{"ac", 0, 6 + (8 + 4 + 4) + (8 + 4) + 5}}) {
        SCOPED_TRACE(c.b);
        m.poke_text(P::dgroup, TEXT_B, c.b);
        const uint64_t at = cpu_cycles;
        const CallResult e = m.call(P::Rid::snd_far_strncmp, {1, Far{TEXT_A, P::dgroup}, Far{TEXT_B, P::dgroup}, 2});
        ASSERT_TRUE(e.returned);
        EXPECT_EQ(e.regs.AX, c.ax);
        EXPECT_EQ(cpu_cycles - at, c.charged);
    }
}

// A zero byte ends the pass at its own jump: the first string's after its
// pointer, compare and jump (three), the second's after both (six); then
// MOV AX,1 and the epilogue (four). A full exact pass is the two tests, the
// mode's (two), the compare (four) and the pass's steps (four).
TYPED_TEST(SndStretchCharges, AStringsEndLeavesTheCompareAtItsJump) {
    using P = TypeParam;
    struct Case {
        const char *a, *b;
        uint64_t charged;
    };
    for (const Case& c : {Case{"a", "ab", 6 + 16 + 3 + 4}, Case{"ab", "a", 6 + 16 + 6 + 4}}) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b);
        GameMachine<P> m;
        m.poke_text(P::dgroup, TEXT_A, c.a);
        m.poke_text(P::dgroup, TEXT_B, c.b);
        const uint64_t at = cpu_cycles;
        const CallResult r = m.call(P::Rid::snd_far_strncmp, {1, Far{TEXT_A, P::dgroup}, Far{TEXT_B, P::dgroup}, 3});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 1);
        EXPECT_EQ(cpu_cycles - at, c.charged);
    }
}

TYPED_TEST(SndStretchCharges, TheLibrarysBackslashSearchesChargeTheirPushes) {
    using P = TypeParam;
    if constexpr (!requires { P::Rid::rtl_strrchr; }) {
        GTEST_SKIP() << "this program searches in line";
    } else {
        GameMachine<P> m;
        const auto before = call_clock::CallClock<P>::table();
        m.fake(P::Rid::rtl_strrchr).action = [] { cpu_regs.AX = 0; };
        call_clock::CallClock<P> clock(before);
        m.poke_text(P::dgroup, TEXT_A, "");
        m.poke_text(P::dgroup, TEXT_B, "");
        m.poke_text(P::dgroup, TEXT_C, "A");
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::snd_build_file_name, {TEXT_C, TEXT_A, TEXT_B}).returned);
        const std::vector<uint64_t> d = stretches(start);
        ASSERT_EQ(d.size(), 3u) << "the directory's search, the base name's";
        // The entry and the name's copy (the offsets, two bytes), then the
        // directory search's pushes (the buffer's offset a constant: MOV
        // and PUSH); its ADD SP, the result's test and the buffer's cut,
        // the prefix's copy (the offsets, the zero, its zero byte), the
        // base name's pushes (the name an argument word).
        EXPECT_EQ(d[0], 10u + 2 + 2 * 3 + 5);
        EXPECT_EQ(d[1], 1u + 3 + 2 + 2 + 3 + 4);
    }
}

// A name built where the program searches for the backslashes in line: the
// frame, the name's copy (its two offsets, then each byte moved), each
// append (its two offsets, the end of the buffer found, a zero byte's test
// included, then each byte moved), each search (each byte), the cut's and
// the base's tests, the length and its test, and MOV AX with the POPs and
// RETF at the end.
TYPED_TEST(SndStretchCharges, TheInLineNameBuildChargesEachCopysSetUpAndTheWholeEnd) {
    using P = TypeParam;
    if constexpr (requires { P::Rid::rtl_strrchr; }) {
        GTEST_SKIP() << "this program searches through the library";
    } else {
        GameMachine<P> m;
        m.poke_text(P::dgroup, TEXT_A, "");
        m.poke_text(P::dgroup, TEXT_B, "");
        m.poke_text(P::dgroup, TEXT_C, "A");
        const uint64_t sep = m.ds_text(P::ds::snd_ext_separator).size();
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::snd_build_file_name, {TEXT_C, TEXT_A, TEXT_B}).returned);
        EXPECT_EQ(m.ds_text(P::ds::snd_name_buffer), "A" + m.ds_text(P::ds::snd_ext_separator));
        const uint64_t copy_name = 2 + 2 * 3, cut = 2 * 3 + 3, copy_prefix = 2 + 2 + 3;
        const uint64_t base = 2 * 3 + 3, copy_base = 2 + 2 + 2 * 3, length = 1 + 2 * 2 + 4;
        const uint64_t copy_sep = 2 + 2 * 2 + 3 * (sep + 1), copy_ext = 2 + 2 * (2 + sep) + 3;
        EXPECT_EQ(cpu_cycles - start,
                  10 + copy_name + cut + copy_prefix + base + copy_base + length + copy_sep + copy_ext + 5);
    }
}

// A name's build polls at each copy's jump back, taken only past a byte
// that is not zero: a name of five characters with its own extension polls
// five times in each of its copies (name, base name) and each of its
// length's and in-line searches' passes, never after a zero byte.
TYPED_TEST(SndStretchCharges, ANameBuildsCopiesPollOnlyPastTheirBytes) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr bool in_line = !requires { P::Rid::rtl_strrchr; };
    if constexpr (!in_line) m.fake(P::Rid::rtl_strrchr).action = [] { cpu_regs.AX = 0; };
    m.poke_text(P::dgroup, TEXT_A, "");
    m.poke_text(P::dgroup, TEXT_B, "");
    m.poke_text(P::dgroup, TEXT_C, "X.ABC");
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(P::Rid::snd_build_file_name, {TEXT_C, TEXT_A, TEXT_B}).returned);
    EXPECT_EQ(m.ds_text(P::ds::snd_name_buffer), "X.ABC");
    // The name's copy, the prefix's (empty), the base's, the length; in
    // line also the two backslash searches.
    EXPECT_EQ(trail.polls.size(), in_line ? 5u * 5 : 3u * 5);
}

// A driver slot's CALL belongs to the stretch before it, after the slot's
// address: the driver load's MIDI data upload (ADD SP, the block kept and
// tested, its two words pushed, the address kept, CALL) and the unload's
// first slot (the gates' stores and the MIDI flag's test, the master
// volume's message pushed on a MIDI driver, the address, CALL).
namespace slot_stamps {
inline void on_call(uint16_t seg, uint16_t off) {
    call_clock::state().at.push_back(cpu_cycles);
    call_clock::state().lines.push_back("slot " + std::to_string(off / 3));
    DriverLog::on_call(seg, off);
}
}  // namespace slot_stamps

TYPED_TEST(SndStretchCharges, ADriverSlotsCallIsChargedBeforeIt) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        DriverLog drv;
        drv.init_answer = 0x90;  // a MIDI driver
        drv.install();
        cpu_outside_call_hook = slot_stamps::on_call;
        const auto before = call_clock::CallClock<P>::table();
        for (auto id : {P::Rid::sys_add_exit_handler, P::Rid::snd_reset_voices, P::Rid::timer_add_callback,
                        P::Rid::mem_free})
            m.fake(id);
        m.fake(P::Rid::snd_build_file_name).action = [] { cpu_regs.AX = P::ds::snd_name_buffer; };
        Fake& raw = m.fake(P::Rid::res_load_raw2);
        raw.action = [&raw] { cpu_regs.AX = 0, cpu_regs.DX = raw.count() == 1 ? DriverLog::SEGMENT : 0x7000; };
        call_clock::CallClock<P> clock(before);
        m.poke_text(P::dgroup, NAME_AT, "AB");
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::snd_load_driver, {NAME_AT, 0, 0}).returned);
        const std::vector<uint64_t> d = stretches(start);
        EXPECT_EQ(call_clock::state().lines,
                  (std::vector<std::string>{"sys_add_exit_handler", "snd_build_file_name", "res_load_raw2", "slot 0",
                                            "snd_reset_voices", "timer_add_callback", "res_load_raw2", "slot 22",
                                            "mem_free", "slot 21"}));
        ASSERT_EQ(d.size(), 11u);
        EXPECT_EQ(d[3], 5u + 4 + 1) << "ADD SP, the pointer's stores and test; the address; CALL";
        EXPECT_EQ(d[7], 5u + 2 + 4 + 1) << "ADD SP, the block kept and tested, its words pushed; the address; CALL";
        EXPECT_EQ(d[10], 1u + 4 + 6) << "ADD SP; the four stores; the result and the way out";
        cpu_outside_call_hook = nullptr;
    }
    struct Case {
        uint8_t midi;
        uint64_t to_first_slot;
    };
    for (const Case& c : {Case{0, 5 + 4 + 1}, Case{1, 5 + 6 + 4 + 1}}) {
        SCOPED_TRACE(int(c.midi));
        GameMachine<P> m;
        DriverLog drv;
        drv.install_for<P>(m);
        cpu_outside_call_hook = slot_stamps::on_call;
        const auto before = call_clock::CallClock<P>::table();
        for (auto id : {P::Rid::timer_remove_callback, P::Rid::mem_free}) m.fake(id);
        call_clock::CallClock<P> clock(before);
        m.poke(P::dgroup, P::ds::snd_midi_driver, {c.midi});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::snd_unload_driver).returned);
        const std::vector<uint64_t> d = stretches(start);
        ASSERT_EQ(d.size(), c.midi ? 6u : 5u);
        EXPECT_EQ(d[1], c.to_first_slot);
        EXPECT_EQ(d[d.size() - 3], 1u + 4) << "the shutdown's CALL after the silence's return";
        EXPECT_EQ(d[d.size() - 2], 3u) << "the driver's two words pushed, the far call";
        cpu_outside_call_hook = nullptr;
    }
}

// A driver that cannot run: after the init slot's return the count's
// store, its compare with 0 and the jump to the failure (a count of 0
// leaves there), with FFh the compare and jump after them too; then the
// result and the way out (six).
TYPED_TEST(SndStretchCharges, ADriverThatCannotRunLeavesAtTheCountsTestThatFails) {
    using P = TypeParam;
    struct Case {
        uint8_t answer;
        uint64_t last;
    };
    for (const Case& c : {Case{0, 1 + 2 + 6}, Case{0xFF, 1 + 4 + 6}}) {
        SCOPED_TRACE(int(c.answer));
        GameMachine<P> m;
        DriverLog drv;
        drv.init_answer = c.answer;
        drv.install();
        cpu_outside_call_hook = slot_stamps::on_call;
        const auto before = call_clock::CallClock<P>::table();
        for (auto id : {P::Rid::sys_add_exit_handler, P::Rid::snd_reset_voices, P::Rid::timer_add_callback})
            m.fake(id);
        m.fake(P::Rid::snd_build_file_name).action = [] { cpu_regs.AX = P::ds::snd_name_buffer; };
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.AX = 0, cpu_regs.DX = DriverLog::SEGMENT; };
        call_clock::CallClock<P> clock(before);
        m.poke_text(P::dgroup, NAME_AT, "AB");
        const uint64_t start = cpu_cycles;
        const CallResult r = m.call(P::Rid::snd_load_driver, {NAME_AT, 0, 0});
        cpu_outside_call_hook = nullptr;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 2);
        ASSERT_FALSE(call_clock::state().lines.empty());
        EXPECT_EQ(call_clock::state().lines.back(), "slot 0");
        const std::vector<uint64_t> d = stretches(start);
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d.back(), c.last);
    }
}

// The relocation of one header entry. Where the walk's end is not the
// entry's size (the MCGA/VGA and Tandy programs), the game forms it from
// what snd_read_far_ptr reads at p's own frame words ([BP-4]): that call
// stands between p's computation and the name compare. The name buffer the
// copy fills and the look-up reads is the frame's [BP-0Ch].
TYPED_TEST(SndStretchCharges, ATrackNamesRelocationChargesItsCallsPushesAndCleanUp) {
    using P = TypeParam;
    constexpr bool size_ends = requires { requires P::snd_stream_ends_at_its_size; };
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    CallLog log;
    watch(m, log, P::Rid::snd_read_far_word, "f", [] { cpu_regs.AX = 1; });
    Fake& reads = watch(m, log, P::Rid::snd_read_far_ptr, "f", [] { cpu_regs.AX = 0, cpu_regs.DX = 0; });
    watch(m, log, P::Rid::snd_far_strncmp, "nffn", [] { cpu_regs.AX = 1; });
    Fake& copy = watch(m, log, P::Rid::snd_far_copy, "ffn");
    Fake& index = watch(m, log, P::Rid::snd_find_name_index, "nnwf", [] { cpu_regs.AX = 0; });
    watch(m, log, P::Rid::snd_copy_far_ptr, "ff");
    call_clock::CallClock<P> clock(before);
    // One entry, the header, at 6000:000E: no instruments, one track record.
    m.poke(0x6000, 0x0014, {0, 1, 'T', 'R', 'K', '1', 0});
    CallStretches calls(log);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_relocate_song, {Far{0, 0x6000}}).returned);
    EXPECT_EQ(calls.short_of_calls(), std::vector<std::string>{});
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 2 - 4 - 2);
    ASSERT_EQ(copy.calls.size(), 1u);
    EXPECT_EQ(copy.calls[0].args[2], uint16_t(bp - 0x0C)) << "the copy's buffer";
    ASSERT_EQ(index.calls.size(), 1u);
    EXPECT_EQ(index.calls[0].args[2], uint16_t(bp - 0x0C)) << "the look-up's name";
    ASSERT_EQ(reads.calls.size(), size_ends ? 2u : 3u) << "the entry, (the end,) the record's entry";
    if (!size_ends) {
        EXPECT_EQ(reads.calls[1].args[0], uint16_t(bp - 4)) << "p's own words";
        EXPECT_EQ(reads.calls[1].args[1], P::dgroup);
        EXPECT_EQ(m.word(P::dgroup, uint16_t(bp - 4)), 0x000E) << "p's offset kept there";
        EXPECT_EQ(m.word(P::dgroup, uint16_t(bp - 2)), 0x6000) << "and its segment";
    }
    const std::vector<uint64_t> d = stretches(start);
    std::vector<uint64_t> want = {10, 5 + 1 + 7};  // the count; ADD SP, N kept, the index's start and test, the entry read
    if (size_ends) {
        want.push_back(3 + 2 + 4 + 15);  // the entry's address, p kept, its size read, the end kept, the compare
    } else {
        want.push_back(3 + 2 + 5);  // the entry's address, p kept, SS and its address pushed, PUSH CS and the call
        want.push_back(3 + 15);     // ADD SP, the offset added, the end kept; p stepped, the compare's pushes and call
    }
    want.insert(want.end(), {
                                4 + 10 + 8,     // the name's test, the counts read, the copy's pushes and call
                                9,              // the copy's ADD SP, the index lookup's pushes and call
                                3 + 7,          // the lookup's test, the entry read's pushes and call
                                3 + 9,          // the entry read's ADD SP and sum, the store's words, pushes and call
                                1 + 4 + 3 + 3,  // the store's ADD SP, the record's step, the entry's, the end
                            });
    EXPECT_EQ(d, want);
}

// No entries: the count's read, then straight to the end.
TYPED_TEST(SndStretchCharges, ASongOfNoEntriesChargesItsCountsTestAndItsEnd) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    m.fake(P::Rid::snd_read_far_word).action = [] { cpu_regs.AX = 0; };
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_relocate_song, {Far{0, 0x6000}}).returned);
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{10, 5 + 3}));
}

TYPED_TEST(SndStretchCharges, ASongsPreparationChargesItsCallsPushes) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    int found = 0;
    // The song at 6000:0000, its header at 6000:0100, not prepared yet.
    m.fake(P::Rid::snd_find_named_entry).action = [&found] {
        cpu_regs.AX = found++ == 0 ? 0x0000 : 0x0100, cpu_regs.DX = 0x6000;
    };
    for (auto id : {P::Rid::snd_link_instruments, P::Rid::snd_relocate_song, P::Rid::snd_copy_far_ptr}) m.fake(id);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_prepare_song, {Far{0, 0x6000}, Far{0, 0x7000}, TEXT_A}).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 6u) << "the song, its header, the links, the relocation, the mark";
    EXPECT_EQ(d[0], 7u) << "the frame, the name's and the file's pushes, the call";
    EXPECT_EQ(d[1], 5u + 5) << "the song kept and tested, the header lookup's pushes";
    EXPECT_EQ(d[2], 5u + 3 + 6) << "the header kept and tested, its +5 tested, the links' pushes";
    EXPECT_EQ(d[3], 5u) << "ADD SP, the relocation's pushes";
    EXPECT_EQ(d[4], 3u + 8 + 9) << "the flag, the mark's address, the store's pushes";
    EXPECT_EQ(d[5], 1u + 5) << "ADD SP, the header into DX:AX, the epilogue";
}

TYPED_TEST(SndStretchCharges, TheInstrumentLinksChargeEachLookupsPushesAndTheLoopsStep) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    int found = 0;
    // The header at 6000:0100 with one instrument name; every bank lookup finds 7000:0010.
    m.fake(P::Rid::snd_find_named_entry).action = [&found] {
        cpu_regs.AX = found++ == 0 ? 0x0100 : 0x0010, cpu_regs.DX = found == 1 ? 0x6000 : 0x7000;
    };
    m.fake(P::Rid::snd_copy_far_ptr);
    call_clock::CallClock<P> clock(before);
    m.poke(0x6000, 0x0106, {1, 'P', 'I', 'A', 'N'});
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_link_instruments, {Far{0, 0x6000}, Far{0, 0x7000}}).returned);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 11u) << "the header, the name, its store, seven drums";
    EXPECT_EQ(d[0], 9u) << "the frame, the buffer's end, the table name's and the song's pushes, the call";
    EXPECT_EQ(d[1], 5u + 6 + 13) << "the table kept and tested, its count and the counter, the first name's copy and pushes";
    EXPECT_EQ(d[2], 1u + 3 + 9) << "ADD SP, the slot's offset, the store's words, pushes and call";
    EXPECT_EQ(d[3], 1u + 3 + 5) << "ADD SP, the loop's step and test, the first drum's pushes";
    for (size_t i = 4; i < 10; i++) EXPECT_EQ(d[i], 3u + 5) << "a drum's result, the next one's pushes, stretch " << i;
}

TYPED_TEST(SndStretchCharges, TheNameLookupsChargeTheirPushesEachPassesStepAndTheirExits) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    int compared = 0;
    m.fake(P::Rid::snd_far_strncmp).action = [&compared] { cpu_regs.AX = compared++ == 1 ? 1 : 0; };
    call_clock::CallClock<P> clock(before);
    m.poke_text(0x6000, 0x0000, "ABCDEFGH");
    m.poke_text(P::dgroup, TEXT_A, "EFGH");
    // The second of two names matches.
    uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_find_name_index, {0, 2, TEXT_A, Far{0, 0x6000}}).returned);
    std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], 7u + 8 + 11) << "the frame, the first name's copy, the compare's pushes";
    EXPECT_EQ(d[1], 4u + 5 + 8 + 11) << "the result tested, the pass's step, the next name";
    EXPECT_EQ(d[2], 4u + 4) << "the result tested, AX and the epilogue";

    // An archive without the name: the index's -1 tested, 0:0 and the epilogue.
    m.fake(P::Rid::snd_find_name_index).action = [] { cpu_regs.AX = 0xFFFF; };
    call_clock::CallClock<P> again(before);
    m.poke(0x6000, 0x0100, {0, 0, 0, 0, 1, 0});
    start = cpu_cycles;
    const CallResult r = m.call(P::Rid::snd_find_named_entry, {Far{0x0100, 0x6000}, TEXT_A});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX | r.regs.DX, 0);
    d = stretches(start);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], 21u) << "A+4 and N, A+6, the five words and the call";
    EXPECT_EQ(d[1], 4u + 2 + 2);
    // Entry 0 found: its offset's address formed and pushed, then the data's.
    m.fake(P::Rid::snd_find_name_index).action = [] { cpu_regs.AX = 0; };
    m.fake(P::Rid::snd_read_far_ptr).action = [] { cpu_regs.AX = 0x0010, cpu_regs.DX = 0; };
    call_clock::CallClock<P> found(before);
    start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_find_named_entry, {Far{0x0100, 0x6000}, TEXT_A}).returned);
    EXPECT_EQ(stretches(start), (std::vector<uint64_t>{21, 4 + 9, 9 + 2}));
}

TYPED_TEST(SndStretchCharges, TheFarCopyChargesItsEpilogueOnEveryCount) {
    using P = TypeParam;
    for (uint16_t n : {uint16_t(0), uint16_t(2)}) {
        SCOPED_TRACE(n);
        GameMachine<P> m;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::snd_far_copy, {Far{0x0010, 0x6000}, Far{0x0100, 0x6000}, n}).returned);
        EXPECT_EQ(cpu_cycles - start, 7u + (n ? 5 : 0) + 7 * n + 5)
            << "the frame and the count's test, the copy's set-up, each byte, the POPs and RETF";
    }
}

// The four-byte copy: its frame, each byte's two loads and store, the two
// offset words stepped after each of the first three, its POP and RETF.
TYPED_TEST(SndStretchCharges, TheFourByteCopyChargesEachBytesStepsAndTheOffsetsSteps) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_copy_far_ptr, {Far{0x0010, 0x6000}, Far{0x0100, 0x6000}}).returned);
    EXPECT_EQ(cpu_cycles - start, 2u + 3 * 6 + 4 + 2);
}

TYPED_TEST(SndStretchCharges, AStreamsWalkChargesEachEventsArmAndEachLengthsByte) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    int read = 0, compared = 0;
    // Two entries at 6000:0016: a stream of 17 bytes, then a header with no records.
    m.fake(P::Rid::snd_read_far_word).action = [] { cpu_regs.AX = 2; };
    m.fake(P::Rid::snd_read_far_ptr).action = [&read] { cpu_regs.AX = read++ == 0 ? 0 : 17, cpu_regs.DX = 0; };
    m.fake(P::Rid::snd_far_strncmp).action = [&compared] { cpu_regs.AX = compared++ == 0 ? 0 : 1; };
    call_clock::CallClock<P> clock(before);
    m.poke_word(0x6000, 0x000E, 0);
    m.poke_word(0x6000, 0x0012, 17);
    m.poke_word(0x6000, 0x0016, 17);  // the stream's size, where a program reads it
    // A note with a two-byte length, DCh, E7h with one byte, D9h.
    m.poke(0x6000, 0x001A, {0x00, 0x3C, 0x81, 0x00, 0x00, 0xDC, 0x05, 0x00, 0xE7, 0x01, 0x55, 0x00, 0xD9});
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_relocate_song, {Far{0, 0x6000}}).returned);
    const std::vector<uint64_t> d = stretches(start);
    // Where the walk's end is not the entry's size, each entry's end read is one more call.
    const size_t end_reads = requires { requires P::snd_stream_ends_at_its_size; } ? 0 : 1;
    ASSERT_EQ(d.size(), 6u + 2 * end_reads) << "count, entry, (end,) name test, entry, (end,) name test";
    // The name's test; four events, each the end's test and the first
    // loop; the note's steps, one length byte; the arms through the
    // table; the last end test; the entry's step; the next entry's read.
    EXPECT_EQ(d[3 + end_reads], 4u + 4 * (3 + 6) + (4 + 3 + 2) + (4 + 2) + (4 + 5) + (4 + 2) + 3 + 3 + 1 + 7);
}

TYPED_TEST(SndStretchCharges, ASamplesLinkChargesTheResultsTestTheFlagAndTheCountsTest) {
    using P = TypeParam;
    GameMachine<P> m;
    const auto before = call_clock::CallClock<P>::table();
    // A bank at 6000:0000 of one sample instrument at 6000:0040, unlinked; the sample found.
    m.fake(P::Rid::snd_find_named_entry).action = [] { cpu_regs.AX = 0x0040, cpu_regs.DX = 0x6000; };
    m.fake(P::Rid::res_find_entry_opt).action = [] { cpu_regs.AX = 0x0100, cpu_regs.DX = 0x7000; };
    m.fake(P::Rid::snd_copy_far_ptr);
    call_clock::CallClock<P> clock(before);
    m.poke(0x6000, 0x0004, {1, 0, 'S', 'M', 'P', '1'});
    m.poke(0x6000, 0x0045, {3, 'W', 'A', 'V', '1', 0});
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::snd_link_samples, {Far{0, 0x6000}, Far{0, 0x7000}}).returned);
    EXPECT_EQ(m.byte(0x6000, 0x004A), 0xFF);
    const std::vector<uint64_t> d = stretches(start);
    ASSERT_EQ(d.size(), 4u) << "the instrument, the sample, the store";
    EXPECT_EQ(d[0], 6u + 3 + 6 + 13) << "the two pointers' tests, the count's, the name's copy and pushes";
    EXPECT_EQ(d[1], 3u + 4 + 2 + 9) << "the record kept, its kind 3, its link byte, the sample's name and pushes";
    EXPECT_EQ(d[2], 5u + 2 + 9) << "the sample kept and tested, the target, the store's words, pushes and call";
    EXPECT_EQ(d[3], 1u + 2 + 6 + 3) << "ADD SP, the flag, the count's test, the end";
}

}  // namespace JABWELL_TEST_ID
