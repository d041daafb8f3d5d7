// Drawing contexts selected, saved and restored as whole records, and the
// video mode saved once and put back at exit.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

using namespace gfx_test;

std::vector<uint16_t> words(const M& m, uint16_t seg, uint16_t off, int n) {
    std::vector<uint16_t> w;
    for (int i = 0; i < n; i++) w.push_back(m.word(seg, uint16_t(off + 2 * i)));
    return w;
}
// Consecutive values make each word identify its own place, so a copy shifted by a word would
// show.
void fill(M& m, uint16_t seg, uint16_t off, int n, uint16_t first) {
    for (int i = 0; i < n; i++) m.poke_word(seg, uint16_t(off + 2 * i), uint16_t(first + i));
}

TEST(VgaContexts, SelectCopiesFifteenWordsFromAnySegment) {
    M m;
    fill(m, 0x6000, 0x0100, 15, 0x1000);  // outside the code segment
    // The default context follows the current one directly. Filling 30 words covers both, and the
    // default's first word becomes A000h + 15 = A00Fh; a copy longer than fifteen words would
    // overwrite it.
    fill(m, CS, CURRENT, 30, 0xA000);
    // The direction flag starts set, so the routine has to clear it or its string copy would run
    // downwards. SI and DI hold marks that must survive the call.
    cpu_regs.DS = DS, cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222, cpu_regs.DF = 1;
    CallResult r = m.call(Rid::surf_select_context, {Far{0x0100, 0x6000}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(words(m, CS, CURRENT, 15), words(m, 0x6000, 0x0100, 15));
    EXPECT_EQ(m.word(CS, DEFAULT), 0xA00F) << "the default context stays";
    EXPECT_EQ(r.regs.DS, DS);
    EXPECT_EQ(r.regs.SI, 0x1111);
    EXPECT_EQ(r.regs.DI, 0x2222);
    EXPECT_EQ(r.regs.AX, CS);
    EXPECT_EQ(r.regs.CX, 0);
    EXPECT_EQ(r.regs.DF, 0);
}

TEST(VgaContexts, ClipChangesAreLostWhenAnotherSurfaceIsSelected) {
    M m;
    fill(m, CS, DEFAULT, 15, 0xB000);
    fill(m, CS, 0x5000, 15, 0xC000);  // a buffer's stored context
    ASSERT_TRUE(m.call(Rid::surf_select_context, {Far{0x5000, CS}}).returned);
    // Byte 12 is word 6 of the current record. Selecting never writes back to the stored context,
    // so the 99 is lost and C000h + 6 returns.
    m.poke_word(CS, CURRENT + 12, 99);
    ASSERT_TRUE(m.call(Rid::surf_select_screen).returned);
    EXPECT_EQ(words(m, CS, CURRENT, 15), words(m, CS, DEFAULT, 15));
    ASSERT_TRUE(m.call(Rid::surf_select_context, {Far{0x5000, CS}}).returned);
    EXPECT_EQ(m.word(CS, CURRENT + 12), 0xC006);
}

TEST(VgaContexts, SaveAndRestoreCoverBothContexts) {
    M m;
    fill(m, CS, CURRENT, 30, 0x3000);
    const std::vector<uint16_t> saved = words(m, CS, CURRENT, 30);
    ASSERT_TRUE(m.call(Rid::surf_save_contexts, {0x8000}).returned);
    EXPECT_EQ(words(m, DS, 0x8000, 30), saved);
    // Both records are overwritten, so a restore that covered the current context alone would
    // fail.
    fill(m, CS, CURRENT, 30, 0x9000);  // another surface, the screen's words changed too
    CallResult r = m.call(Rid::surf_restore_contexts, {0x8000});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(words(m, CS, CURRENT, 30), saved);
    EXPECT_EQ(r.regs.AX, CS);
    EXPECT_EQ(r.regs.CX, 0);
}

TEST(VgaContexts, VideoModeIsSavedOnceAndItsRestoreRegistered) {
    M m;
    Fake& add = m.fake(Rid::sys_add_exit_handler);
    // The BIOS returns the mode in AL and the number of columns in AH; the 03h is kept and the 50h
    // dropped.
    m.on_int(0x10, [] { cpu_regs.AX = 0x5003; });
    m.poke(0x40, 0x10, {0x30});
    ASSERT_TRUE(m.call(Rid::gfx_save_video_mode).returned);
    EXPECT_EQ(m.byte(DS, 0x7E32), 0x03);
    EXPECT_EQ(m.byte(DS, 0x7E33), 0x30);
    ASSERT_EQ(add.count(), 1u);
    EXPECT_EQ(add.arg(0, 0), 0x6BB6);
    EXPECT_EQ(add.arg(0, 1), CS);
    // A changed equipment byte shows whether the second call saves again. It must not: one
    // interrupt and one handler remain the totals.
    m.poke(0x40, 0x10, {0x20});
    ASSERT_TRUE(m.call(Rid::gfx_save_video_mode).returned);
    EXPECT_EQ(m.byte(DS, 0x7E33), 0x30) << "the first one found stays";
    EXPECT_EQ(add.count(), 1u);
    EXPECT_EQ(m.ints.size(), 1u);
}

TEST(VgaContexts, RestoreClearsA000OnlyForMonochrome) {
    for (uint8_t equipment : {uint8_t(0x30), uint8_t(0x20), uint8_t(0x10)}) {
        M m;
        Fake& clear = m.fake(Rid::gfx_clear_screen);
        m.poke(DS, 0x7E32, {0x07, equipment});
        // A value unlike the saved ones, so the write to the BIOS data area can be seen.
        m.poke(0x40, 0x10, {0xFF});
        // The BIOS consults the equipment byte when it sets a mode, so the saved byte must be back
        // before the first interrupt; reading it afterwards would not prove that order.
        std::vector<uint8_t> equipment_at_int;
        m.on_int(0x10, [&] { equipment_at_int.push_back(m.byte(0x40, 0x10)); });
        ASSERT_TRUE(m.call(Rid::gfx_restore_video_mode).returned);
        ASSERT_EQ(m.ints.size(), 2u);
        EXPECT_EQ(m.ints[0], (std::pair<uint8_t, uint16_t>{0x10, 0x0007}));
        EXPECT_EQ(m.ints[1], (std::pair<uint8_t, uint16_t>{0x10, 0x0B00}));
        EXPECT_EQ(equipment_at_int[0], equipment);
        EXPECT_EQ(m.byte(0x40, 0x10), equipment);
        // Bits 4 and 5 both set, 30h, mean a monochrome display.
        EXPECT_EQ(clear.count(), equipment == 0x30 ? 1u : 0u) << int(equipment);
        if (clear.count()) {
            EXPECT_EQ(clear.arg(0, 0), 0);
        }
    }
}

}  // namespace
