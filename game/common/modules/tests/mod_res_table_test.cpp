// Resource tables: one far pointer per listed name, in list order, with
// the archive's own look-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModResTable, Vga, Ega, Cga, Tandy);

constexpr uint16_t ARC = 0x6000, NAMES = 0x2000, TABLE = 0x3000;  // the test's own places

// An archive of entries "HEAD", "ARMS", "LEGS" with 8 data bytes each.
void write_archive(RoutineMachine& m) {
    const char* names[] = {"HEAD", "ARMS", "LEGS"};
    m.poke_word(ARC, 0, 6 + 24 + 24), m.poke_word(ARC, 2, 0);
    m.poke_word(ARC, 4, 3);
    for (int i = 0; i < 3; i++) {
        for (int c = 0; c < 4; c++) m.poke(ARC, uint16_t(6 + 4 * i + c), {uint8_t(names[i][c])});
        m.poke_word(ARC, uint16_t(18 + 4 * i), uint16_t(8 * i)), m.poke_word(ARC, uint16_t(20 + 4 * i), 0);
    }
}
template <class P>
void write_names(GameMachine<P>& m, const std::string& list) {  // 4 characters a name, then the 0
    for (size_t i = 0; i < list.size(); i++) m.poke(P::dgroup, uint16_t(NAMES + i), {uint8_t(list[i])});
    m.poke(P::dgroup, uint16_t(NAMES + list.size()), {0});
}
void fill_table(RoutineMachine& m) {
    for (int i = 0; i < 32; i++) m.set_ds_word(uint16_t(TABLE + 2 * i), 0xEEEE);
}

// The far pointer each look-up gives, asked of the look-up itself.
template <class P>
Far look_up(GameMachine<P>& m, typename P::Rid rid, uint16_t name) {
    EXPECT_TRUE(m.call(rid, {Far{0, ARC}, name}).returned);
    return Far{cpu_regs.AX, cpu_regs.DX};
}

TYPED_TEST(ModResTable, TablesHoldOnePointerPerNameInListOrder) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    for (typename P::Rid entry : {Rid::mod_load_resource_table, Rid::mod_load_resource_table2}) {
        M m;
        write_archive(m);
        write_names<P>(m, "LEGSHEADARMSHEAD");
        fill_table(m);
        ASSERT_TRUE(m.call(entry, {Far{0, ARC}, NAMES, TABLE}).returned);
        // The names word is left at the list's end; the first form steps its
        // table word too, the second keeps its count in the frame.
        const uint16_t names_after = m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 4));
        const uint16_t table_after = m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2));
        EXPECT_EQ(names_after, NAMES + 16);
        EXPECT_EQ(table_after, entry == Rid::mod_load_resource_table ? TABLE + 16 : TABLE);
        for (int i = 0; i < 4; i++) {
            Far want = look_up(m, Rid::res_find_entry_opt, uint16_t(NAMES + 4 * i));
            EXPECT_NE(want, (Far{0, 0}));
            EXPECT_EQ(m.ds_word(uint16_t(TABLE + 4 * i)), want.off) << "entry " << i;
            EXPECT_EQ(m.ds_word(uint16_t(TABLE + 4 * i + 2)), want.seg) << "entry " << i;
        }
        EXPECT_EQ(m.ds_word(TABLE + 16), 0xEEEE) << "nothing past the last name";
    }
}

TYPED_TEST(ModResTable, EmptyListWritesNothingAndOnlyTheFirstByteEndsIt) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    for (typename P::Rid entry : {Rid::mod_load_resource_table, Rid::mod_load_resource_table2}) {
        M m;
        write_archive(m);
        write_names<P>(m, "");
        m.poke(P::dgroup, NAMES + 1, {'A', 'R', 'M'});
        fill_table(m);
        ASSERT_TRUE(m.call(entry, {Far{0, ARC}, NAMES, TABLE}).returned);
        EXPECT_EQ(m.ds_word(TABLE), 0xEEEE);
    }
    M m;  // a name whose later byte is 0 is still looked up
    Fake& find = m.fake(Rid::res_find_entry);
    m.poke(P::dgroup, NAMES, {'A', 0, 0, 0, 0});
    ASSERT_TRUE(m.call(Rid::mod_load_resource_table, {Far{0, ARC}, NAMES, TABLE}).returned);
    EXPECT_EQ(find.count(), 1u);
}

TYPED_TEST(ModResTable, MissingNameGivesZeroOrStopsTheGame) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    {
        M m;
        write_archive(m);
        write_names<P>(m, "HEADNOSELEGS");
        fill_table(m);
        ASSERT_TRUE(m.call(Rid::mod_load_resource_table2, {Far{0, ARC}, NAMES, TABLE}).returned);
        EXPECT_EQ(m.ds_word(TABLE + 4), 0);
        EXPECT_EQ(m.ds_word(TABLE + 6), 0);
        Far legs = look_up(m, Rid::res_find_entry_opt, NAMES + 8);
        EXPECT_EQ(m.ds_word(TABLE + 8), legs.off);
        EXPECT_EQ(m.ds_word(TABLE + 10), legs.seg);
    }
    {
        M m;
        write_archive(m);
        write_names<P>(m, "HEADNOSELEGS");
        fill_table(m);
        CallResult r = m.call(Rid::mod_load_resource_table, {Far{0, ARC}, NAMES, TABLE});
        EXPECT_FALSE(r.returned);
        EXPECT_TRUE(r.exited || r.stopped);
        EXPECT_NE(m.ds_word(TABLE), 0xEEEE) << "the names before it were stored";
        EXPECT_EQ(m.ds_word(TABLE + 4), 0xEEEE);
    }
}

// Each pass reads its frame words where its steps use them: the names word
// for the first byte's test and again for its push, the archive's two
// words pushed segment first, the table word loaded and again for its
// advance in place (the second form: its count loaded and again for its
// INC, then the table word), the names word for its advance; the last
// test reads the names word once more.
TYPED_TEST(ModResTable, EachPassReadsItsFrameWordsWhereItsStepsUseThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        typename P::Rid entry, look_up;
        const char* want;
    };
    const Case cases[] = {{Rid::mod_load_resource_table, Rid::res_find_entry, "nnsottnnnsottnn"},
                          {Rid::mod_load_resource_table2, Rid::res_find_entry_opt, "nnsokktnnnsokktnn"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        write_names<P>(m, "HEADARMS");
        m.fake(c.look_up);
        const uint32_t top = RoutineMachine::lin(cpu_regs.SS, RoutineMachine::STACK_TOP);
        ReadLog log;
        ASSERT_TRUE(m.call(c.entry, {Far{0, ARC}, NAMES, TABLE}).returned);
        EXPECT_EQ(read_letters(log.all(), top, {{-8, 'o'}, {-6, 's'}, {-4, 'n'}, {-2, 't'}, {-16, 'k'}}), c.want)
            << P::addr[size_t(c.entry)].name;
    }
}

// The charges, pass by pass: the first byte's test, the three pushes, the
// call and ADD SP,6, then the stores and advances with the jump back. The
// first form's frame is BP only (PUSH BP, MOV BP,SP; POP BP, RETF); the
// second adds its count word and SI (SUB SP,2, PUSH SI, the count cleared;
// POP SI, MOV SP,BP, POP BP, RETF) and works out the slot from the count.
TYPED_TEST(ModResTable, EachPassAndTheFrameAreCharged) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        typename P::Rid entry, look_up;
        uint64_t head, frame, pass;
    };
    const Case cases[] = {
        {Rid::mod_load_resource_table, Rid::res_find_entry, 2, 2 + 3 + 2, 5 + 6 + 3},
        {Rid::mod_load_resource_table2, Rid::res_find_entry_opt, 5, 5 + 3 + 4, 5 + 9 + 3},
    };
    for (const Case& c : cases) {
        for (const char* list : {"", "HEADARMS"}) {
            M m;
            write_names<P>(m, list);
            std::vector<uint64_t> at;
            m.fake(c.look_up).action = [&at] { at.push_back(cpu_cycles); };
            const uint64_t start = cpu_cycles;
            ASSERT_TRUE(m.call(c.entry, {Far{0, ARC}, NAMES, TABLE}).returned);
            const uint64_t names = std::strlen(list) / 4;
            EXPECT_EQ(cpu_cycles - start, c.frame + names * c.pass) << names << " names";
            // The first look-up is reached after the frame, the first byte's
            // test and the three pushes with the CALL; ADD SP,6 comes after it.
            if (names > 0) {
                ASSERT_EQ(at.size(), names);
                EXPECT_EQ(at[0] - start, c.head + 3 + 4) << "up to the first look-up";
                EXPECT_EQ(at[1] - at[0], c.pass) << "from one look-up to the next";
            }
        }
    }
}

}  // namespace
