// The move-down's bytes under another code segment (2717:663C): it moves a
// block down as the original does, and the CS it pushes for its copy call is
// its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;

// A table of four descriptors at DS:7E40 over an arena from 5000h to 6000h,
// names at DS:0500: the test's own places.
constexpr uint16_t TABLE = 0x7E40, START = 0x5000, END = 0x6000, NAMES = 0x0500;
uint16_t slot(int i) { return uint16_t(TABLE + 18 * i); }

TEST(VgaMemAlias, TheMoveDownInAnotherCodeSegmentMovesAsTheOriginalDoes) {
    M m;
    m.set_ds_word(Vga::ds::mem_table_first, slot(0));
    m.set_ds_word(Vga::ds::mem_last_working, slot(0));
    m.set_ds_word(Vga::ds::mem_cache_first, slot(3));
    m.set_ds_word(Vga::ds::mem_table_last, slot(3));
    m.set_ds_word(uint16_t(slot(0) + 14), START), m.set_ds_word(uint16_t(slot(0) + 16), 2);
    m.set_ds_word(uint16_t(slot(3) + 14), END), m.set_ds_word(uint16_t(slot(3) + 16), 1);
    m.poke_text(Vga::dgroup, NAMES, "A");
    m.poke_text(Vga::dgroup, uint16_t(NAMES + 8), "C");
    ASSERT_TRUE(m.call(Rid::mem_alloc, {NAMES, uint16_t(0x10)}).returned);
    CallResult c = m.call(Rid::mem_alloc, {uint16_t(NAMES + 8), uint16_t(0x20)});
    ASSERT_TRUE(m.call(Rid::mem_free, {uint16_t(0x1111), START}).returned);
    uint16_t pushed_cs = 0;
    Fake& copy = m.fake(Rid::mem_copy_paragraphs);
    copy.action = [&] { pushed_cs = Routine::word_at(cpu_regs.SS, uint16_t(cpu_regs.SP + 2)); };
    CallResult r = m.call(Rid::mem_free_from_alias, {uint16_t(0x1111), c.regs.DX});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.DX, START);
    EXPECT_EQ(m.text(Vga::dgroup, slot(1)), "C");
    EXPECT_EQ(m.ds_word(Vga::ds::mem_last_working), slot(1));
    EXPECT_EQ(pushed_cs, M::far_to(Rid::mem_free_from_alias).seg);
}

// A segment that is no block: the alias jumps back to the error stub as its
// own bytes hold it (2717:63A2, those of 2AFC:2552), a poll point; the stub's
// block is charged there and its call of the stop returns 12 bytes into it.
// The stub at that place is no routine of the table: the trace shows the
// alias's entry, not the searches' tail.
TEST(VgaMemAlias, ANotFoundBlockJumpsBackToTheStubAtItsOwnOffset) {
    M m;
    m.set_ds_word(Vga::ds::mem_table_first, slot(0));
    m.set_ds_word(Vga::ds::mem_last_working, slot(1));
    m.set_ds_word(uint16_t(slot(1) + 14), START);
    uint16_t back = 0, segment = 0;
    Fake& fatal = m.fake(Rid::sys_fatal_error);
    fatal.action = [&] {
        back = Routine::word_at(cpu_regs.SS, cpu_regs.SP);
        segment = Routine::word_at(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        cpu_exit_program(3);
    };
    m.blocks.clear();
    m.traces.clear();
    PollTrail ticks(m.traces);
    ASSERT_TRUE(m.call(Rid::mem_free_from_alias, {uint16_t(0x1111), uint16_t(END)}).exited);
    EXPECT_EQ(segment, END);
    EXPECT_EQ(back, 0x63AE);
    ASSERT_FALSE(m.blocks.empty());
    EXPECT_EQ(m.blocks.back(), 0x63A2);
    ASSERT_FALSE(ticks.polls.empty());
    EXPECT_EQ(ticks.polls.back().target, 0x63A2);
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), Here<Vga>::id_of(Rid::mem_free_from_alias)), 1);
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), Here<Vga>::id_of(Rid::mem_search_failed)), 0);
}

}  // namespace JABWELL_TEST_ID
