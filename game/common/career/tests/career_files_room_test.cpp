// Career files shorter than their form, on the program's own memory
// manager and the real DOS layer: a profile stored into entry 5 of a
// 16-byte data file, and an entry ranked into a records table of one
// paragraph, change nothing outside the blocks handed out; the short file's
// bytes are kept and the rest of the form reads as zeros.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/pack_arena.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/dos_folder.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerFilesRoom, Vga, Ega, Cga, Tandy);

using pack_arena::Bytes;
constexpr size_t ENTRY = 208, PROFILE = 136, DATA_BYTES = 2082;

template <class P>
struct ShortFiles {
    GameMachine<P> m;
    DosFolder f;
    pack_arena::Arena<P> a{m};
    ShortFiles() {
        f.serve(m);
        m.fake(P::Rid::front_load_file_or_prompt);
        m.poke_text(P::dgroup, P::ds::career_data_name, "CAREER.DAT");
        m.poke_text(P::dgroup, P::ds::career_table_name, "RECORDS.DAT");
    }
    // Every block the run handed out lies from the arena's start to its
    // high water; DOS keeps its caller's stack in the program's PSP.
    std::string strays() {
        const uint16_t high = m.ds_word(P::ds::mem_high_water);
        if (high > pack_arena::START) a.blocks.push_back({pack_arena::START, uint16_t(high - pack_arena::START)});
        a.blocks.push_back({PSP_SEGMENT, 16});
        return a.strays();
    }
};

TYPED_TEST(CareerFilesRoom, AShortDataFileTakesAProfileInsideItsBlock) {
    using P = TypeParam;
    ShortFiles<P> s;
    Bytes file = {1, 0x5A};
    for (int i = 0; i < 14; i++) file.push_back(uint8_t(0x30 + i));
    s.f.put("CAREER.DAT", file);
    for (size_t i = 0; i < PROFILE; i++) s.m.poke(P::dgroup, uint16_t(P::ds::side_profile + i), {uint8_t(0x80 + i)});
    ASSERT_TRUE(s.m.call(P::Rid::career_store_profile, {0, 5}).returned);
    EXPECT_EQ(s.strays(), "");
    Bytes want = file;
    want.resize(DATA_BYTES, 0);
    for (size_t i = 0; i < PROFILE; i++) want[2 + ENTRY * 5 + i] = uint8_t(0x80 + i);
    EXPECT_EQ(s.f.get("CAREER.DAT"), want);
}

TYPED_TEST(CareerFilesRoom, AShortRecordsTableTakesAnEntryInsideItsBlock) {
    using P = TypeParam;
    ShortFiles<P> s;
    Bytes data = {1, 0x5A};
    Bytes e(ENTRY, 0);
    e[0] = 'A', e[144] = 0x10;  // earnings 16
    data.insert(data.end(), e.begin(), e.end());
    data.resize(DATA_BYTES, 0);
    s.f.put("CAREER.DAT", data);
    s.f.put("RECORDS.DAT", Bytes(16, 0));
    ASSERT_TRUE(s.m.call(P::Rid::career_load_data_file, {0}).returned);
    s.m.set_ds_word(P::ds::career_selection, 0);
    const CallResult r = s.m.call(P::Rid::career_rewrite_file);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0) << "ranked first";
    EXPECT_EQ(s.strays(), "");
    const Bytes table = s.f.get("RECORDS.DAT");
    ASSERT_GE(table.size(), ENTRY);
    EXPECT_EQ(Bytes(table.begin(), table.begin() + ENTRY), e);
}

// A data file between the records table's 2080 bytes and the data file's
// 2082: one of 130 paragraphs or less is copied into the cleared form, the
// bytes of its block after the file as the read left them (the DOS code
// reads the whole form from that block), the rest zeros; from 2081 bytes
// the block of 131 paragraphs holds the whole form and is used as it is.
TYPED_TEST(CareerFilesRoom, ADataFileNearTheFormsSizesIsHeldWhole) {
    using P = TypeParam;
    for (size_t length : {size_t(2066), size_t(2080), size_t(2081)}) {
        ShortFiles<P> s;
        const uint32_t base = uint32_t(pack_arena::START) << 4;
        for (uint32_t i = 0; i < 0x2000; i++) cpu_memory[base + i] = uint8_t(0xA1 + i * 7);
        Bytes file = {1, 0x5A};
        while (file.size() < length) file.push_back(uint8_t(0x30 + file.size() % 61));
        s.f.put("CAREER.DAT", file);
        ASSERT_TRUE(s.m.call(P::Rid::career_store_profile, {0, 9}).returned) << length;
        EXPECT_EQ(s.strays(), "") << length;
        const size_t held = (length + 15) / 16 * 16;
        Bytes want = file;
        for (size_t i = length; i < DATA_BYTES; i++) want.push_back(i < held ? uint8_t(0xA1 + i * 7) : 0);
        for (size_t i = 0; i < PROFILE; i++) want[2 + ENTRY * 9 + i] = s.m.byte(P::dgroup, uint16_t(P::ds::side_profile + i));
        EXPECT_EQ(s.f.get("CAREER.DAT"), want) << length;
    }
}

// A roster file shorter than its fifty records: copied into the cleared
// form of fifty, whose records past the file hold no boxer the game can
// play (no speed), it is the damaged file's stop naming the roster, with
// nothing written outside the blocks handed out; the short file's bytes are
// kept in the form and the rest of it reads as zeros, whatever the memory
// past the file's block held.
TYPED_TEST(CareerFilesRoom, AShortRosterIsADamagedFileStoppedInsideItsBlock) {
    using P = TypeParam;
    constexpr uint16_t ROSTER_NAME = 0x0780;  // the test's own place
    ShortFiles<P> s;
    const uint32_t base = uint32_t(pack_arena::START) << 4;
    for (uint32_t i = 0; i < 0x8000; i++) cpu_memory[base + i] = uint8_t(0xA1 + i * 7);
    s.m.poke_text(P::dgroup, ROSTER_NAME, "ROSTER.DAT");
    s.m.set_ds_word(P::ds::roster_name, ROSTER_NAME);
    Bytes file;
    for (int i = 0; i < 16; i++) file.push_back(uint8_t(0x41 + i));
    s.f.put("ROSTER.DAT", file);
    EXPECT_TRUE(s.m.call(P::Rid::career_load_file_checked).exited);
    EXPECT_EQ(s.a.stop.msg, P::ds::msg_packed_failed);
    EXPECT_EQ(s.a.stop.arg, ROSTER_NAME);
    s.a.blocks.push_back({P::dgroup, 0x1000});  // roster_buffer
    EXPECT_EQ(s.strays(), "");
    const uint16_t roster = s.m.ds_word(uint16_t(P::ds::roster_buffer + 2));
    ASSERT_NE(roster, 0);
    for (size_t i = 0; i < file.size(); i++) EXPECT_EQ(s.m.byte(roster, uint16_t(i)), file[i]) << i;
    for (size_t i = file.size(); i < PROFILE * 50; i++) ASSERT_EQ(s.m.byte(roster, uint16_t(i)), 0) << i;
}

// The name check's 30-byte local takes each roster name, on the program's
// own manager: the longest name the files hold (24 characters) and one of
// 29 that fills the local with its 0 are compared; a name of 30 characters
// or more, with no 0 inside the local, is the damaged file's stop naming
// the roster's block, before the copy runs on over the frame.
TYPED_TEST(CareerFilesRoom, ANameCheckOfARosterNameWithoutItsZeroIsADamagedFile) {
    using P = TypeParam;
    constexpr uint16_t NAME = 0x0600;  // the test's own place
    for (size_t n : {24, 29, 30}) {
        GameMachine<P> m;
        pack_arena::Arena<P> a(m);
        const uint16_t roster = a.alloc("ROSTER.DAT", uint16_t((50 * PROFILE + 15) / 16));
        for (uint32_t i = 0; i < 50 * PROFILE; i++) cpu_memory[(uint32_t(roster) << 4) + i] = 0;
        for (size_t i = 0; i < (n < 30 ? n : PROFILE); i++) cpu_memory[(uint32_t(roster) << 4) + i] = 'N';
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), 0);
        m.fake(P::Rid::career_load_file_checked).action = [roster] {
            cpu_write_word(P::dgroup, P::ds::roster_buffer, 0);
            cpu_write_word(P::dgroup, uint16_t(P::ds::roster_buffer + 2), roster);
            cpu_regs.AX = 0;
        };
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = 0, cpu_regs.AX = 0; };  // no records table
        m.fake(P::Rid::career_notice_dialog);
        m.fake(P::Rid::mem_free);
        std::vector<std::string> compared;
        Fake& compare = m.fake(P::Rid::rtl_strcmp);
        compare.action = [&m, &compare, &compared] {
            compared.push_back(m.text(P::dgroup, compare.calls.back().args[1]));
            cpu_regs.AX = 1;
        };
        m.poke_text(P::dgroup, NAME, "Bo");
        const CallResult r = m.call(P::Rid::career_name_in_use, {NAME});
        a.blocks.push_back({P::dgroup, 0x1000});
        EXPECT_EQ(a.strays(), "") << n;
        if (n < 30) {
            ASSERT_TRUE(r.returned) << n;
            EXPECT_EQ(r.regs.AX, 0u) << n;
            ASSERT_EQ(compared.size(), 50u) << n;
            EXPECT_EQ(compared[0], std::string(n, 'N')) << n;
            continue;
        }
        EXPECT_TRUE(r.exited) << n;
        EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed) << n;
        EXPECT_EQ(a.stop.arg, pack_arena::slot(1)) << n << ": the roster's block";
        EXPECT_TRUE(compared.empty()) << n;
    }
}

}  // namespace JABWELL_TEST_ID
