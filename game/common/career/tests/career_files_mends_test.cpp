// The career data file holds ten entries: a count above 10 read from it
// counts as 10, whatever the screens then do with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/call_clock.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/common/fight/fight_record.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerFilesMends, Vga, Ega, Cga, Tandy);

TYPED_TEST(CareerFilesMends, ACountAbove10CountsAs10) {
    using P = TypeParam;
    struct Case {
        uint8_t stored, read;
    };
    for (const Case& c : {Case{1, 1}, Case{10, 10}, Case{11, 10}, Case{0x7F, 10}, Case{0xFF, 10}}) {
        GameMachine<P> m;
        m.poke(0x6000, 0, {c.stored, 0});
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = 0x6000, cpu_regs.AX = 0; };
        ASSERT_TRUE(m.call(P::Rid::career_load_data_file, {uint16_t(0)}).returned);
        EXPECT_EQ(m.ds_far(P::ds::career_buffer), (Far{0, 0x6000}));
        EXPECT_EQ(m.byte(0x6000, 0), c.read) << int(c.stored);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The rewrite of the career file held at held:0 with entry selection
// chosen, no table name, the table loaded at table and no name matching;
// the prompt, the save, the release and the record's text faked.
template <class P>
void rewriting(GameMachine<P>& m, uint16_t held, uint16_t selection, uint16_t table) {
    m.poke(P::dgroup, P::ds::career_table_name, {0});
    m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), held);
    m.set_ds_word(P::ds::career_selection, selection);
    m.fake(P::Rid::front_load_file_or_prompt);
    m.fake(P::Rid::res_load_raw2).action = [table] { cpu_regs.DX = table, cpu_regs.AX = 0; };
    m.fake(P::Rid::sys_save_file2);
    m.fake(P::Rid::mem_free);
    m.fake(P::Rid::ui_decode_record_text);
    m.fake(P::Rid::rtl_strcmp).action = [] { cpu_regs.AX = 1; };
}

// The caller holds the career file: its pointer is not tested. Left at 0:0,
// the selection's entry is read from 0000:0002 + 208 x selection, as the
// game reads it, and entered by its earnings. The stretch up to the
// prompt's call is the frame, the disk's number and the name's push and
// CALL, the same with a file held or none.
TYPED_TEST(CareerFilesMends, TheCareerFilesPointerIsNotTested) {
    using P = TypeParam;
    constexpr uint16_t HELD = 0x4800, TABLE = 0x6000, SELECTION = 1;
    std::vector<uint64_t> first;
    for (const uint16_t held : {HELD, uint16_t(0)}) {
        SCOPED_TRACE(held ? "a file held" : "0:0");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        std::vector<uint8_t> entry(208, 0x11);
        entry[0] = 'Z', entry[1] = 0;
        for (int b = 0; b < 4; b++) entry[size_t(144 + b)] = uint8_t(0x50000 >> (8 * b));
        for (uint16_t i = 0; i < 2080; i++) m.poke(TABLE, i, {0});
        const uint16_t at = uint16_t(2 + 208 * SELECTION);
        for (uint16_t i = 0; i < 208; i++) m.poke(held, uint16_t(at + i), {entry[i]});
        rewriting(m, held, SELECTION, TABLE);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::career_rewrite_file);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0u);
        std::vector<uint8_t> entered;
        for (uint16_t i = 0; i < 208; i++) entered.push_back(m.byte(TABLE, i));
        EXPECT_EQ(entered, entry);
        first.push_back(call_clock::stretches(start).at(0));
    }
    EXPECT_EQ(first[0], first[1]);
    EXPECT_EQ(first[0], 3u + 3u + 3u);  // PUSH BP, MOV BP,SP, SUB SP; the disk (3); MOV, PUSH, CALL
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The name check of the name "Bo" without a career file and with no records
// table: the roster's load, the compare's answers and the stand-ins the
// case looks at are its own.
template <class P>
struct NameCheck {
    GameMachine<P> m;
    Fake& decode = m.fake(P::Rid::ui_decode_record_text);
    Fake& compare = m.fake(P::Rid::rtl_strcmp);
    Fake& notice = m.fake(P::Rid::career_notice_dialog);
    Fake& free = m.fake(P::Rid::mem_free);
    Fake& roster = m.fake(P::Rid::career_load_file_checked);
    NameCheck() {
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), 0);
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = 0, cpu_regs.AX = 0; };  // no records table
    }
    uint16_t run() {
        constexpr uint16_t NAME = 0x0600;  // the test's own place
        m.poke_text(P::dgroup, NAME, "Bo");
        CallResult r = m.call(P::Rid::career_name_in_use, {NAME});
        EXPECT_TRUE(r.returned);
        return r.regs.AX;
    }
};

// The caller holds the career file: the name check does not test its
// pointer. Left at 0:0, the count is the byte at 0000:0000 and the entries
// are read from 0000:0002 + 208 x k, as the game reads them.
TYPED_TEST(CareerFilesMends, TheNameCheckReadsTheEntriesThroughThePointerAsItStands) {
    using P = TypeParam;
    NameCheck<P> n;
    n.m.poke(0, 0, {2});  // the count read at 0:0
    n.m.set_ds_word(P::ds::roster_buffer, 0), n.m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), 0);
    n.roster.action = [] { cpu_regs.AX = 1; };
    n.compare.action = [] { cpu_regs.AX = 1; };  // no name matches
    EXPECT_EQ(n.run(), 0u);
    ASSERT_EQ(n.decode.count(), 2u);
    for (uint16_t k = 0; k < 2; k++) EXPECT_EQ((Far{n.decode.arg(k, 1), n.decode.arg(k, 2)}), (Far{uint16_t(2 + 208 * k), 0}));
    EXPECT_EQ(n.notice.count(), 0u);
}

// A records table that did not load is not released by the name check: only
// the roster's block goes to mem_free, whose stop a 0:0 block would meet.
TYPED_TEST(CareerFilesMends, TheNameCheckReleasesOnlyTheBlocksItHolds) {
    using P = TypeParam;
    NameCheck<P> n;
    n.roster.action = [] {
        cpu_write_word(P::dgroup, P::ds::roster_buffer, 0);
        cpu_write_word(P::dgroup, uint16_t(P::ds::roster_buffer + 2), 0x6000);
        cpu_regs.AX = 0;
    };
    n.compare.action = [] { cpu_regs.AX = 1; };  // no name matches
    EXPECT_EQ(n.run(), 0u);
    ASSERT_EQ(n.free.count(), 1u);
    EXPECT_EQ((Far{n.free.arg(0, 0), n.free.arg(0, 1)}), (Far{0, 0x6000}));
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Storing a profile when the load holds no file (its count 0, or nothing
// loaded) stops there: nothing is copied and the file is not saved.
TYPED_TEST(CareerFilesMends, StoringAProfileWithoutAFileStopsAfterTheLoad) {
    using P = TypeParam;
    for (bool held : {true, false}) {
        GameMachine<P> m;
        m.fake(P::Rid::career_load_data_file).action = [held] {
            cpu_write_word(P::dgroup, P::ds::career_buffer, held ? 0x0010 : 0);
            cpu_write_word(P::dgroup, uint16_t(P::ds::career_buffer + 2), held ? 0x6000 : 0);
        };
        Fake& save = m.fake(P::Rid::career_save_data_file);
        m.poke(0, 2, {0xA5});
        m.poke(P::dgroup, P::ds::side_profile, {'Z'});
        ASSERT_TRUE(m.call(P::Rid::career_store_profile, {0, 0}).returned);
        EXPECT_EQ(save.count(), held ? 1u : 0u) << held;
        EXPECT_EQ(m.byte(0, 2), 0xA5) << "nothing stored at 0:0";
        if (held) {
            EXPECT_EQ(m.byte(0x6000, 0x0012), 'Z');
        }
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each test of the data file's load and save is charged on every way it is
// taken: the load's create word and, with it, the pointer's two words
// tested again after an empty file was freed; the save's write word with
// its JE; the release's test of the block before the free, or before the
// clearing alone when no block is held.
TYPED_TEST(CareerFilesMends, TheDataFilesTestsAreChargedOnEveryWay) {
    using P = TypeParam;
    constexpr uint16_t HELD = 0x6000;
    enum Run { LOAD, SAVE };
    struct Case {
        Run run;
        uint16_t a, b;
        bool held;
        std::vector<uint64_t> charged;
    };
    const Case cases[] = {
        // an empty file freed, then a new one made: ADD SP and the two
        // clears, the create test and the pointer's, the alloc's pushes
        {LOAD, 1, 0, true, {8, 4, 12, 3 + 5 + 5, 3 + 4 + 2}},
        {LOAD, 0, 0, true, {8, 4, 12, 3 + 4 + 2}},
        {SAVE, 0, 1, false, {4 + 2 + 3 + 2 + 2}},
        {SAVE, 0, 0, false, {4 + 2 + 2}},
        {SAVE, 0, 1, true, {4 + 2 + 3 + 3, 1 + 2 + 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.run == LOAD ? "load " : "save ") << c.a << "," << c.b << " held " << c.held);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.poke(HELD, 0, {0, 0});  // no entries
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = HELD, cpu_regs.AX = 0; };
        m.fake(P::Rid::mem_alloc).action = [] { cpu_regs.DX = HELD, cpu_regs.AX = 0; };
        m.fake(P::Rid::mem_free);
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), c.held ? HELD : 0);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.run == LOAD ? P::Rid::career_load_data_file : P::Rid::career_save_data_file, {c.a, c.b})
                        .returned);
        EXPECT_EQ(call_clock::stretches(start), c.charged);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

constexpr uint16_t NAME_CHECK_HELD = 0x6800;

// The name check's world: a data file of the entries given held at
// NAME_CHECK_HELD, a table with earnings in position 0 alone, no roster; the
// loads, the record's decoding and the free faked, every name compare
// unequal.
template <class P>
void name_check_set_up(GameMachine<P>& m, uint8_t entries) {
    constexpr uint16_t HELD = NAME_CHECK_HELD, TABLE = 0x6000;
    m.poke(HELD, 0, {entries, 0});
    for (uint16_t i = 0; i < 2080; i++) m.poke(TABLE, i, {0});
    m.poke(TABLE, 144, {1});
    m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
    m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), 0);
    m.fake(P::Rid::career_load_file_checked);
    m.fake(P::Rid::front_load_file_or_prompt);
    m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = TABLE, cpu_regs.AX = 0; };
    m.fake(P::Rid::ui_decode_record_text);
    m.fake(P::Rid::rtl_strcmp).action = [] { cpu_regs.AX = 1; };
    m.fake(P::Rid::mem_free);
}

// The name check pushes the name from its frame for each compare, and
// tests the data file's count through the buffer's pointer again after each
// pass: a file of two entries and a table with one position's earnings make
// three compares and three tests of the count.
TYPED_TEST(CareerFilesMends, TheNameCheckReadsTheNameAndTheCountAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t HELD = NAME_CHECK_HELD, NAME = 0x4000;
    GameMachine<P> m;
    name_check_set_up(m, 2);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::career_name_in_use, {NAME}).returned);
    auto reads = [&log](uint32_t at) { return std::count(log.all().begin(), log.all().end(), ReadSeen{at, 2}) +
                                              std::count(log.all().begin(), log.all().end(), ReadSeen{at, 1}); };
    EXPECT_EQ(reads(cpu_linear(P::dgroup, RoutineMachine::STACK_TOP - 2)), 3) << "the name";
    EXPECT_EQ(reads(cpu_linear(HELD, 0)), 3) << "the count";
}

// The name check keeps the records table's far pointer in its frame
// ([BP-4], segment at [BP-2]) and loads it at each use: the table's test
// (o, s), each position's LES and a compared position's LES again, the test
// before the release and the release's push (segment first). A pointer
// moved in the frame is the one released.
TYPED_TEST(CareerFilesMends, TheNameCheckLoadsTheTableFromItsFrameAtEachUse) {
    using P = TypeParam;
    constexpr uint16_t NAME = 0x4000, T = RoutineMachine::STACK_TOP - 2 - 4 - 2 - 4;  // the name, CS:IP, BP
    GameMachine<P> m;
    name_check_set_up(m, 0);
    m.fake(P::Rid::rtl_strcmp).action = [&m] {
        m.poke_word(P::dgroup, T, 0x0010);
        cpu_regs.AX = 1;
    };
    Fake& freed = m.fake(P::Rid::mem_free);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::career_name_in_use, {NAME}).returned);
    std::string want = "osososos";  // the test, position 0 and its copy, position 1
    for (int i = 2; i < 10; i++) want += "os";
    want += "osso";
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{T, 'o'}, {T + 2, 's'}}), want);
    ASSERT_EQ(freed.count(), 1u);
    EXPECT_EQ((Far{freed.arg(0, 0), freed.arg(0, 1)}), (Far{0x0010, 0x6000}));
}

// The name check's roster search has no test of its pointer (the host
// only looks); the release tests the roster's two words (O, S) after the
// table's release and pushes them (segment first).
TYPED_TEST(CareerFilesMends, TheNameCheckTestsTheRosterAtItsRelease) {
    using P = TypeParam;
    constexpr uint16_t NAME = 0x4000;
    for (uint16_t roster : {uint16_t(0x5000), uint16_t(0)}) {
        SCOPED_TRACE(roster);
        GameMachine<P> m;
        name_check_set_up(m, 0);
        m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), roster);
        ReadLog log;
        size_t released = 0;  // the log's length at the table's release
        Fake& freed = m.fake(P::Rid::mem_free);
        freed.action = [&] {
            if (released == 0) released = log.all().size();
        };
        ASSERT_TRUE(m.call(P::Rid::career_name_in_use, {NAME}).returned);
        ASSERT_NE(released, 0u);
        const std::vector<ReadSeen> after(log.all().begin() + long(released), log.all().end());
        EXPECT_EQ(read_letters(after, cpu_linear(P::dgroup, 0),
                               {{P::ds::roster_buffer, 'O'}, {P::ds::roster_buffer + 2, 'S'}}),
                  roster ? "OSSO" : "OS");
        EXPECT_EQ(freed.count(), roster ? 2u : 1u);
    }
}

// The name check's passes work out each record's address before its test
// or its copy: an entry's count read again after each step; a table
// position's earnings tested through its address (MOV AX,208; IMUL; LES
// BX; ADD BX,AX; MOV, OR, the jump), then the copy's address pushed again.
TYPED_TEST(CareerFilesMends, TheNameChecksPassesChargeTheirAddresses) {
    using P = TypeParam;
    constexpr uint16_t NAME = 0x4000;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    name_check_set_up(m, 0);  // a file with no entries
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::career_name_in_use, {NAME}).returned);
    const std::vector<uint64_t> want = {
        6, 6, 4,
        // the table's pointer kept, the count's test, found's, the table's,
        // position 0's earnings and its copy's pushes
        5 + 6 + 3 + 2 + 4 + 7 + 9,
        7,
        // the answer, the step; nine positions without earnings; found's
        // test and the table's before its free
        3 + 3 + 9 * (7 + 3) + 2 + 3 + 3,
        1 + 3 + 4,
    };
    EXPECT_EQ(call_clock::stretches(start), want);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The records table's entry: the scan compares the low words only where
// the high words are equal; each loop after it (the moves down, the search
// for the older entry, the moves up) tests its first index before its first
// pass, also where it makes none. The table's positions p hold earnings
// (10 - p) x 10000h.
TYPED_TEST(CareerFilesMends, TheRecordsTablesScanAndLoopsChargeEachTest) {
    using P = TypeParam;
    constexpr uint16_t HELD = 0x4800, TABLE = 0x6000;
    constexpr uint64_t MOVE = 10 + 104, DOWN = MOVE + 3;
    struct Case {
        uint32_t earnings;
        bool match;       // the first name compared is the boxer's
        size_t run;       // the stretch looked at: 2 to the first decode, 5 the compare to the save
        uint64_t charged;
        bool fresh = false;  // no table loaded: a new one made, its loop set up (LES BX, the count)
    };
    const Case cases[] = {
        // below position 0, above position 1 by its low word: 6, then 8
        {0x90005, false, 2, 5 + 6 + MOVE + 6 + 8 + 3 + 8 * DOWN + MOVE + 3 + 8},
        // equal to position 0: 8 and on; below position 1's high word: 6
        {0xA0000, false, 2, 5 + 6 + MOVE + 8 + 6 + 3 + 8 * DOWN + MOVE + 3 + 8},
        // eight passes above, position 8 by its low word: one move down
        {0x20001, false, 2, 5 + 6 + MOVE + 8 * 6 + 8 + 3 + DOWN + MOVE + 3 + 8},
        // the older entry at position 9: no move up, record 9 put back;
        // the save's empty name read, its pushes and call
        {0x20001, true, 5, 3 + 3 + MOVE + 3 + 10},
        // a new table's ten positions cleared, then the boxer first
        {0x20001, false, 3, 3 + 2 + 10 * 6 + 6 + MOVE + 6 + 3 + 9 * DOWN + MOVE + 3 + 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.earnings << (c.match ? " matched" : ""));
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        std::vector<uint8_t> file(2082, 0), table(2080, 0);
        file[0] = 1;
        for (int b = 0; b < 4; b++) file[2 + 144 + b] = uint8_t(c.earnings >> (8 * b));
        for (int p = 0; p < 10; p++) table[size_t(208 * p + 146)] = uint8_t(10 - p);
        for (size_t i = 0; i < file.size(); i++) cpu_memory[RoutineMachine::lin(HELD, 0) + i] = file[i];
        for (size_t i = 0; i < table.size(); i++) cpu_memory[RoutineMachine::lin(TABLE, 0) + i] = table[i];
        m.poke(P::dgroup, P::ds::career_table_name, {0});
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        m.set_ds_word(P::ds::career_selection, 0);
        m.fake(P::Rid::front_load_file_or_prompt);
        const bool fresh = c.fresh;
        m.fake(P::Rid::res_load_raw2).action = [fresh] { cpu_regs.DX = fresh ? 0 : TABLE, cpu_regs.AX = 0; };
        m.fake(P::Rid::mem_alloc).action = [] { cpu_regs.DX = TABLE, cpu_regs.AX = 0; };
        m.fake(P::Rid::sys_save_file2).action = [] { cpu_regs.AX = 5; };
        m.fake(P::Rid::mem_free);
        m.fake(P::Rid::ui_decode_record_text);
        const bool match = c.match;
        m.fake(P::Rid::rtl_strcmp).action = [match] { cpu_regs.AX = match ? 0 : 1; };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_rewrite_file).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_GT(runs.size(), c.run);
        EXPECT_EQ(runs[c.run], c.charged);
    }
}

// The menu's pose: below two entries the side is compared too (the slot
// := side, CMP and JGE, CMP and JNE), side 1 then taking entry 0.
TYPED_TEST(CareerFilesMends, TheMenuPoseComparesTheSideBelowTwoEntries) {
    using P = TypeParam;
    constexpr uint16_t HELD = 0x4800;
    struct Case {
        uint8_t count;
        uint16_t side;
        uint64_t charged;
    };
    for (const Case& c : {Case{1, 0, 5 + 4 + 3 + 5 + 9}, Case{1, 1, 5 + 4 + 3 + 5 + 2 + 9}, Case{2, 1, 5 + 4 + 3 + 4 + 9}}) {
        SCOPED_TRACE(testing::Message() << int(c.count) << " entries, side " << c.side);
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.poke(HELD, 0, {c.count, 0});
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = HELD, cpu_regs.AX = 0; };
        m.fake(P::Rid::career_set_preview_pose);
        m.fake(P::Rid::mem_free);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_pose_menu_boxer, {c.side}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_EQ(runs.size(), 5u);
        EXPECT_EQ(runs[2], c.charged);
    }
}

// The menu's pose keeps nothing across its calls: after the load it takes
// the buffer by LES (offset word o, segment word g) and the count byte (n)
// through it, then the side from its argument word (s) at each use: the
// slot's MOV, the compare below two entries, the push; the free pushes the
// buffer's two words from memory, segment word first.
TYPED_TEST(CareerFilesMends, TheMenuPoseReadsTheBufferAndTheSideAfterTheLoad) {
    using P = TypeParam;
    constexpr uint16_t HELD = 0x4800, TOP = RoutineMachine::STACK_TOP;
    struct Case {
        uint8_t count;
        uint16_t side;
        const char* want;
    };
    for (const Case& c : {Case{1, 1, "ognsssgo"}, Case{2, 1, "ognssgo"}, Case{0, 1, "ogngo"}}) {
        SCOPED_TRACE(testing::Message() << int(c.count) << " entries, side " << c.side);
        GameMachine<P> m;
        m.poke(HELD, 0, {c.count, 0});
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = HELD, cpu_regs.AX = 0; };
        m.fake(P::Rid::career_set_preview_pose);
        m.fake(P::Rid::mem_free);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::career_pose_menu_boxer, {c.side}).returned);
            std::vector<ReadSeen> seen = log.all();
            const uint32_t count = RoutineMachine::lin(HELD, 0);
            got = read_letters(seen, RoutineMachine::lin(P::dgroup, 0),
                               {{P::ds::career_buffer, 'o'}, {P::ds::career_buffer + 2, 'g'}, {TOP - 2, 's'},
                                {int(count - RoutineMachine::lin(P::dgroup, 0)), 'n'}});
        }
        EXPECT_EQ(got, c.want);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The insertion search compares the earnings' high words first, signed,
// and reads the low words only when the high words are equal: position 0's
// words (A high, a low) and position 1's (B, b) each against the boxer's
// (P, p), up to the first move, which writes position 9.
size_t g_reads_before_move = 0;
TYPED_TEST(CareerFilesMends, TheInsertionReadsTheLowWordsOnlyOnEqualHighWords) {
    using P = TypeParam;
    constexpr uint16_t HELD = 0x4800, TABLE = 0x6000, EARNINGS = 144, FROM = 2 + EARNINGS;
    struct Case {
        uint32_t first, second, boxer;
        uint16_t place;
        const char* want;
    };
    const Case cases[] = {
        {0x00020000, 0x00000000, 0x00010005, 1, "APBP"},        // high words decide both
        {0x00010007, 0x00010003, 0x00010005, 1, "APapBPbp"},    // equal high words: the low words decide
        {0xFFFF0000, 0x00000000, 0x00010005, 0, "AP"},          // a negative high word is below
        {0x00010005, 0x00010004, 0x00010005, 1, "APapBPbp"},    // equal earnings go on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " " << c.second << " " << c.boxer);
        GameMachine<P> m;
        for (uint16_t i = 0; i < 2080; i++) m.poke(TABLE, i, {0});
        for (uint16_t i = 0; i < 210; i++) m.poke(HELD, i, {0});
        const auto put = [&m](uint16_t seg, uint16_t at, uint32_t v) {
            m.poke_word(seg, at, uint16_t(v)), m.poke_word(seg, uint16_t(at + 2), uint16_t(v >> 16));
        };
        put(TABLE, EARNINGS, c.first), put(TABLE, 208 + EARNINGS, c.second), put(HELD, FROM, c.boxer);
        rewriting(m, HELD, 0, TABLE);
        g_reads_before_move = SIZE_MAX;
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            WriteWatch w(cpu_linear(TABLE, 208 * 9), [](uint32_t, uint16_t) {
                g_reads_before_move = std::min(g_reads_before_move, read_log_detail::seen.size());
            });
            CallResult r = m.call(P::Rid::career_rewrite_file);
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(r.regs.AX, c.place);
            seen = log.all();
        }
        ASSERT_LE(g_reads_before_move, seen.size());
        seen.resize(g_reads_before_move);
        const uint32_t table = cpu_linear(TABLE, 0), held = cpu_linear(HELD, 0);
        std::string letters;
        for (const ReadSeen& s : seen) {
            if (s.linear == table + EARNINGS + 2) letters += 'A';
            if (s.linear == table + EARNINGS) letters += 'a';
            if (s.linear == table + 208 + EARNINGS + 2) letters += 'B';
            if (s.linear == table + 208 + EARNINGS) letters += 'b';
            if (s.linear == held + FROM + 2) letters += 'P';
            if (s.linear == held + FROM) letters += 'p';
        }
        EXPECT_EQ(letters, c.want);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The records table's far pointer is kept in the frame below the two name
// buffers ([BP-260], segment at [BP-258]) from its load on, and every later use loads it from there: a
// pointer moved in the frame during the save is the one the release takes.
TYPED_TEST(CareerFilesMends, TheRecordsTableIsKeptInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t HELD = 0x4800, TABLE = 0x6000;
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "a new table" : "the file's table");
        GameMachine<P> m;
        for (uint16_t i = 0; i < 2080; i++) m.poke(TABLE, i, {0});
        for (uint16_t i = 0; i < 210; i++) m.poke(HELD, i, {0});
        m.poke_word(HELD, 2 + 146, 1);  // the boxer's earnings above every position's
        m.poke(P::dgroup, P::ds::career_table_name, {0});
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        m.set_ds_word(P::ds::career_selection, 0);
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [fresh] { cpu_regs.DX = fresh ? 0 : TABLE, cpu_regs.AX = 0; };
        m.fake(P::Rid::mem_alloc).action = [] { cpu_regs.DX = TABLE, cpu_regs.AX = 0; };
        std::vector<Far> framed;
        const auto frame_table = [&m] {
            return Far{m.word(cpu_regs.SS, uint16_t(cpu_regs.BP - 260)), m.word(cpu_regs.SS, uint16_t(cpu_regs.BP - 258))};
        };
        m.fake(P::Rid::ui_decode_record_text).action = [&] { framed.push_back(frame_table()); };
        m.fake(P::Rid::rtl_strcmp).action = [] { cpu_regs.AX = 1; };
        m.fake(P::Rid::sys_save_file2).action = [&] {
            framed.push_back(frame_table());
            m.poke_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 260), 0x0010);
            cpu_regs.AX = 5;
        };
        Fake& freed = m.fake(P::Rid::mem_free);
        CallResult r = m.call(P::Rid::career_rewrite_file);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0u);
        ASSERT_EQ(framed.size(), 2u * 9 + 1);  // each later position's two names, then the save
        for (const Far& f : framed) EXPECT_EQ(f, (Far{0, TABLE}));
        ASSERT_EQ(freed.count(), 1u);
        EXPECT_EQ((Far{freed.arg(0, 0), freed.arg(0, 1)}), (Far{0x0010, TABLE})) << "the frame's pointer released";
    }
}

// The roster's load pushes the disk number (the set's index, then its
// table word), then the name from its pointer word, and pushes the name
// from that word again to the load after the prompt.
TYPED_TEST(CareerFilesMends, TheRosterLoadReadsTheNameWordAtEachPush) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::disk_set_index, 1);
    m.set_ds_word(uint16_t(P::ds::disk_table_a + 2), 7);
    m.set_ds_word(P::ds::roster_name, 0x4000);
    Fake& prompt = m.fake(P::Rid::front_load_file_or_prompt);
    prompt.action = [&m] { m.set_ds_word(P::ds::roster_name, 0x4100); };
    Fake& load = m.fake(P::Rid::res_load_raw2);
    load.action = [] { cpu_regs.DX = 0, cpu_regs.AX = 0; };
    m.fake(P::Rid::career_notice_dialog);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::career_load_file_checked).returned);
    EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::disk_set_index, 'i'},
                            {P::ds::disk_table_a + 2, 'd'},
                            {P::ds::roster_name, 'n'}}),
              "idnn");
    ASSERT_EQ(prompt.count(), 1u);
    ASSERT_EQ(load.count(), 1u);
    EXPECT_EQ(prompt.arg(0, 0), 0x4000);
    EXPECT_EQ(prompt.arg(0, 1), 7);
    EXPECT_EQ(load.arg(0, 0), 0x4100) << "the word as it stands after the prompt";
}

// The data file's save reads its write word (w), and the buffer's two
// words (O, S) only on the way that writes; then the release word (r) and
// the buffer again for the release. The profile's store tests the buffer
// after the load, takes the profile (p) and the entry (e) and reads the
// buffer again for the entry's LES.
TYPED_TEST(CareerFilesMends, TheSaveAndTheStoreReadTheBufferOnTheirWays) {
    using P = TypeParam;
    constexpr uint16_t FIRST = RoutineMachine::STACK_TOP - 4, SECOND = FIRST + 2;
    struct Case {
        bool store;
        uint16_t a, b;
        std::string want;
    };
    const Case cases[] = {
        {false, 0, 0, "wr"},   {false, 0, 1, "wrOS"},  {false, 1, 0, "wOSr"},
        {true, 1, 2, "OSpeOS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.store ? "store " : "save ") << c.a << "," << c.b);
        GameMachine<P> m;
        m.fake(P::Rid::mem_free);
        if (c.store) m.fake(P::Rid::career_save_data_file);
        m.fake(P::Rid::career_load_data_file).action = [] {
            cpu_write_word(P::dgroup, P::ds::career_buffer, 0x0010);
            cpu_write_word(P::dgroup, uint16_t(P::ds::career_buffer + 2), 0x6000);
        };
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.store ? P::Rid::career_store_profile : P::Rid::career_save_data_file, {c.a, c.b})
                            .returned);
            seen = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                                {{P::ds::career_buffer, 'O'}, {P::ds::career_buffer + 2, 'S'},
                                 {FIRST, c.store ? 'p' : 'w'}, {SECOND, c.store ? 'e' : 'r'}});
        }
        EXPECT_EQ(seen, c.want);
    }
}

// The data file's load stores the pointer and tests the create word (c,
// one read for the CMP); only with create does it read the pointer's two
// words (O, S) back for the test of a file that is not held.
TYPED_TEST(CareerFilesMends, TheDataFilesLoadReadsThePointerBackOnlyWithCreate) {
    using P = TypeParam;
    constexpr uint16_t HELD = 0x6000, CREATE = RoutineMachine::STACK_TOP - 2;
    for (uint16_t create : {0, 1}) {
        SCOPED_TRACE(create);
        GameMachine<P> m;
        m.poke(HELD, 0, {2, 0});
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = HELD, cpu_regs.AX = 0; };
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::career_load_data_file, {create}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::career_buffer, 'O'}, {P::ds::career_buffer + 2, 'S'}, {CREATE, 'c'}}),
                  create ? "cOS" : "c");
    }
}

// The host's look at a loaded roster (can the game play each boxer?) goes
// through the peek: the load reads nothing of the roster itself.
TYPED_TEST(CareerFilesMends, TheRostersPlayableCheckReadsNothingOfIt) {
    using P = TypeParam;
    constexpr uint16_t ROSTER = 0x5000;
    GameMachine<P> m;
    for (uint16_t i = 0; i < 50; i++) m.poke_word(ROSTER, uint16_t(136 * i + 34 + fight::profile::speed), 21300);
    m.fake(P::Rid::front_load_file_or_prompt);
    m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = ROSTER, cpu_regs.AX = 0; };
    ReadLog log;
    CallResult r = m.call(P::Rid::career_load_file_checked);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::roster_buffer + 2)), ROSTER);
    EXPECT_EQ(log.within(cpu_linear(ROSTER, 0), cpu_linear(ROSTER, 136 * 50)), std::vector<ReadSeen>{});
}

}  // namespace JABWELL_TEST_ID
