// The graphics mode, palette blocks through the BIOS, the remap table, the
// text colours and the two module trampolines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dos/bios_video.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

using namespace gfx_test;

TEST(VgaVideo, GraphicsModeSetsTheEquipmentBitsModeBorderAndClearsA000) {
    for (uint16_t equipment : {uint16_t(0x4231), uint16_t(0x0000), uint16_t(0xFFFF)}) {
        M m;
        paint_ground(m, SCREEN);
        m.poke_word(0x40, 0x10, equipment);
        m.set_ds_word(0x7E32, 0x0003);  // a mode already saved
        m.fake(Rid::sys_add_exit_handler);
        CallResult r = m.call(Rid::gfx_set_graphics_mode);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.word(0x40, 0x10), uint16_t((equipment & 0xFFCF) | 0x10));
        ASSERT_EQ(m.ints.size(), 2u);
        EXPECT_EQ(m.ints[0].first, 0x10);
        EXPECT_EQ(m.ints[0].second >> 8, 0x0B);
        EXPECT_EQ(m.ints[1], (std::pair<uint8_t, uint16_t>{0x10, 0x0013}));
        for (uint32_t i = 0; i < 0x10000; i++) ASSERT_EQ(m.byte(0xA000, uint16_t(i)), 0) << i;
    }
}

// The two calls return where their bytes end: the CALL FAR at 467C to
// 4681, the call of the clear to 46AA (the ADD SP after it). Each callee
// finds that offset under the code segment on the stack.
TEST(VgaVideo, GraphicsModeCallsReturnPastTheirCalls) {
    M m;
    std::vector<uint16_t> returns;
    for (Rid id : {Rid::gfx_save_video_mode, Rid::gfx_clear_screen}) {
        Fake& f = m.fake(id);
        f.action = [&returns] { returns.push_back(Routine::word_at(cpu_regs.SS, cpu_regs.SP)); };
    }
    ASSERT_TRUE(m.call(Rid::gfx_set_graphics_mode).returned);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x4681, 0x46AA}));
}

TEST(VgaVideo, DacBlockGoesToTheBiosAndWrapsPastRegister255) {
    struct Case {
        Rid id;
        uint16_t seg;
    };
    for (Case c : {Case{Rid::gfx_set_dac_block, DS}, Case{Rid::gfx_set_dac_block_far, 0x6000}}) {
        M m;
        m.on_int(0x10, [] { bios_video_services(); });
        for (uint16_t i = 0; i < 30; i++) m.poke(c.seg, uint16_t(0x4000 + i), {uint8_t(0xC0 | (i + 1))});
        std::fill(std::begin(cpu_dac_palette), std::end(cpu_dac_palette), uint8_t(0x2A));
        CallResult r = c.id == Rid::gfx_set_dac_block ? m.call(c.id, {250, 10, 0x4000})
                                                      : m.call(c.id, {250, 10, 0x4000, c.seg});
        ASSERT_TRUE(r.returned);
        for (int n = 0; n < 10; n++)
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(cpu_dac_palette[((250 + n) % 256) * 3 + k], (3 * n + k + 1) & 0x3F) << n;
        EXPECT_EQ(cpu_dac_palette[4 * 3], 0x2A) << "register 4 untouched";
        EXPECT_EQ(cpu_dac_palette[249 * 3], 0x2A) << "register 249 untouched";
    }
}

// The near entry's run goes on into the shared steps at 5250 and is one
// block; the far entry's jump ends its own block there.
TEST(VgaVideo, DacBlockChargesItsBlocksByEntry) {
    struct Case {
        Rid id;
        std::vector<std::pair<uint16_t, uint64_t>> blocks;  // place, charge
    };
    for (const Case& c : {Case{Rid::gfx_set_dac_block, {{0x524B, 12}}},
                          Case{Rid::gfx_set_dac_block_far, {{0x5242, 4}, {0x5250, 9}}}}) {
        SCOPED_TRACE(c.id == Rid::gfx_set_dac_block ? "near" : "far");
        M m;
        m.on_int(0x10, [] {});
        BlockStamps stamps;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id, {0, 1, 0x4000, DS}).returned);
        std::vector<std::pair<uint16_t, uint64_t>> seen;
        for (size_t i = 0; i < stamps.stamps.size(); i++)
            seen.emplace_back(stamps.stamps[i].ip, stamps.stamps[i].cycles - (i ? stamps.stamps[i - 1].cycles : start));
        EXPECT_EQ(seen, c.blocks);
    }
}

void put_source(M& m) {
    for (uint16_t i = 0; i < 300; i++) m.poke(0x6000, uint16_t(0x100 + i), {uint8_t(i * 7)});
}

TEST(VgaVideo, RemapTableAndEntriesCopyIntoTheCodeSegment) {
    M m;
    put_source(m);
    ASSERT_TRUE(m.call(Rid::gfx_set_remap_table, {Far{0x100, 0x6000}}).returned);
    for (uint16_t i = 0; i < 256; i++) ASSERT_EQ(m.byte(CS, uint16_t(0x6F9A + i)), uint8_t(i * 7)) << i;
    EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(CS, 0x6F9A) + 1, 255}}));

    // Entries are not limited: past 255 they land after the table.
    M n;
    put_source(n);
    ASSERT_TRUE(n.call(Rid::gfx_set_remap_entries, {250, 10, Far{0x100, 0x6000}}).returned);
    for (uint16_t i = 0; i < 10; i++) EXPECT_EQ(n.byte(CS, uint16_t(0x6F9A + 250 + i)), uint8_t(i * 7)) << i;
    EXPECT_EQ(n.writes(), (ByteRanges{{RoutineMachine::lin(CS, 0x6F9A + 251), 9}}));

    M e;
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(e.call(Rid::gfx_set_remap_entries, {16, 0, Far{0x100, 0x6000}}).returned);
    EXPECT_TRUE(e.writes().empty());
    EXPECT_EQ(cpu_cycles - before, 19u);
}

// The entries' copy loads its words in the order of its steps: the count,
// the source's segment into DS, the first entry, then the source's offset.
TEST(VgaVideo, RemapEntriesReadTheCountSegmentFirstEntryAndOffsetInTurn) {
    M m;
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::gfx_set_remap_entries, {16, 2, Far{0x100, 0x6000}}).returned);
        seen = read_letters(log.all(), cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 8)),
                            {{0, 'f'}, {2, 'n'}, {4, 'o'}, {6, 's'}});
    }
    EXPECT_EQ(seen, "nsfo");
}

TEST(VgaVideo, TextColoursKeepTheLowBytes) {
    M m;
    m.set_ds_word(0x7198, 0x6100);
    ASSERT_TRUE(m.call(Rid::gfx_set_text_colors, {0x1234, 0xFF56}).returned);
    EXPECT_EQ(m.word(0x6100, 0), 0x0034);
    EXPECT_EQ(m.word(0x6100, 2), 0x0056);
}

TEST(VgaVideo, TrampolinesJumpWithTheCallersFrame) {
    struct Case {
        Rid id;
        uint16_t seg, off;
    };
    for (Case c : {Case{Rid::gfx_enter_picture_module, 0x2DB0, 0x0004}, Case{Rid::gfx_enter_shape_module, 0x2D81, 0x000A}}) {
        M m;
        static std::vector<uint16_t> seen;
        seen.clear();
        static uint16_t want_seg, want_off;
        want_seg = c.seg, want_off = c.off;
        cpu_dispatch_hook = [](uint16_t cs, uint16_t ip) {
            if (cs != want_seg || ip != want_off) return false;
            // The target sees the caller's return address and arguments.
            seen = {Routine::word_at(cpu_regs.SS, cpu_regs.SP), Routine::word_at(cpu_regs.SS, uint16_t(cpu_regs.SP + 4))};
            Routine::ret_far();
            return true;
        };
        CallResult r = m.call(c.id, {0x4321});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(seen, (std::vector<uint16_t>{RoutineMachine::RETURN_IP, 0x4321}));
    }
}

}  // namespace
