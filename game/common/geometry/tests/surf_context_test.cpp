// Drawing contexts selected, saved and restored as whole records, and the
// video mode saved once and put back at exit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/return_words.h"
#include "game/common/tests/entry_charge.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(Contexts, Vga, Ega, Cga, Tandy);
// The screen's own context in the code segment: the program that keeps one.
JABWELL_PROGRAMS(ScreenContext, Vga);
// The programs whose screen selection is the shared one (the EGA program
// selects its shown page instead).
JABWELL_PROGRAMS(SharedScreenSelect, Vga, Cga, Tandy);

constexpr uint16_t SAVED = 0x8000, STORED = 0x5000;  // the test's own places (DS; the contexts' segment)

// The segment of the drawing contexts: the context module's code segment.
template <class P>
const uint16_t CS = GameMachine<P>::far_to(P::Rid::surf_select_context).seg;

template <class P>
std::vector<uint16_t> words(const GameMachine<P>& m, uint16_t seg, uint16_t off, int n) {
    std::vector<uint16_t> w;
    for (int i = 0; i < n; i++) w.push_back(m.word(seg, uint16_t(off + 2 * i)));
    return w;
}
template <class P>
void fill(GameMachine<P>& m, uint16_t seg, uint16_t off, int n, uint16_t first) {
    for (int i = 0; i < n; i++) m.poke_word(seg, uint16_t(off + 2 * i), uint16_t(first + i));
}

TYPED_TEST(Contexts, SelectCopiesFifteenWordsFromAnySegment) {
    using P = TypeParam;
    GameMachine<P> m;
    fill(m, 0x6000, 0x0100, 15, 0x1000);  // outside the code segment
    fill(m, CS<P>, P::cs::ctx_current, 30, 0xA000);
    cpu_regs.DS = P::dgroup, cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222, cpu_regs.DF = 1;
    CallResult r = m.call(P::Rid::surf_select_context, {Far{0x0100, 0x6000}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(words(m, CS<P>, P::cs::ctx_current, 15), words(m, 0x6000, 0x0100, 15));
    EXPECT_EQ(m.word(CS<P>, P::cs::ctx_current + 30), 0xA00F) << "the words behind it stay";
    EXPECT_EQ(r.regs.DS, P::dgroup);
    EXPECT_EQ(r.regs.SI, 0x1111);
    EXPECT_EQ(r.regs.DI, 0x2222);
    EXPECT_EQ(r.regs.AX, CS<P>);
    EXPECT_EQ(r.regs.CX, 0);
    EXPECT_EQ(r.regs.DF, 0);
}

TYPED_TEST(ScreenContext, ClipChangesAreLostWhenAnotherSurfaceIsSelected) {
    using P = TypeParam;
    GameMachine<P> m;
    fill(m, CS<P>, P::cs::ctx_default, 15, 0xB000);
    fill(m, CS<P>, STORED, 15, 0xC000);  // a buffer's stored context
    ASSERT_TRUE(m.call(P::Rid::surf_select_context, {Far{STORED, CS<P>}}).returned);
    m.poke_word(CS<P>, P::cs::ctx_current + 12, 99);
    ASSERT_TRUE(m.call(P::Rid::surf_select_screen).returned);
    EXPECT_EQ(words(m, CS<P>, P::cs::ctx_current, 15), words(m, CS<P>, P::cs::ctx_default, 15));
    ASSERT_TRUE(m.call(P::Rid::surf_select_context, {Far{STORED, CS<P>}}).returned);
    EXPECT_EQ(m.word(CS<P>, P::cs::ctx_current + 12), 0xC006);
}

// The screen's context pushed as a far pointer (PUSH CS, MOV AX and PUSH AX),
// PUSH CS and the near call; after it ADD SP,4 and RETF.
TYPED_TEST(SharedScreenSelect, ChargesItsCallAndTheWayOutAfterIt) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    watch(m, log, P::Rid::surf_select_context, "f");
    const uint64_t before = cpu_cycles;
    {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::surf_select_screen).returned);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    EXPECT_EQ(cpu_cycles - before, 7u + 3);  // the frame, the pushes and the call; ADD SP, POP BP, RETF
}

// The selection builds a BP frame around its call: the callee finds the
// caller's BP saved above the return address and the context, BP pointing
// at it, and a return 0Ch in; BP comes back as it was.
TYPED_TEST(SharedScreenSelect, SelectsTheScreenInsideABpFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::surf_select_screen).off;
    std::vector<uint16_t> returns;
    uint16_t saved = 0, bp = 0, sp = 0;
    Fake& select = m.fake(P::Rid::surf_select_context);
    select.action = [&] {
        return_note(m, returns, entry)();
        saved = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8)), bp = cpu_regs.BP, sp = cpu_regs.SP;
    };
    cpu_regs.BP = 0x4321;
    const CallResult r = m.call(P::Rid::surf_select_screen);
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(select.count(), 1u);
    EXPECT_EQ(Far(select.arg(0, 0), select.arg(0, 1)), (Far{P::cs::ctx_default, CS<P>}));
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x0C}));
    EXPECT_EQ(saved, 0x4321);
    EXPECT_EQ(bp, uint16_t(sp + 8));
    EXPECT_EQ(r.regs.BP, 0x4321);
}

// The saving way: the test and its jump; AH = 0Fh, INT 10h and the mode
// kept; the equipment byte read through ES and kept; the restore's far
// address pushed, PUSH CS and the near call; ADD SP,4 and RETF. Once a mode
// is kept: the test, the jump and RETF.
TYPED_TEST(Contexts, VideoModeSaveChargesItsStepsOnBothWays) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    watch(m, log, P::Rid::sys_add_exit_handler, "f");
    m.on_int(0x10, [] { cpu_regs.AX = 0x5003; });
    for (const uint64_t cycles : {2u + 3 + 4 + 5 + 2, 3u}) {
        const uint64_t before = cpu_cycles;
        {
            CallStretches stretches(log);
            ASSERT_TRUE(m.call(P::Rid::gfx_save_video_mode).returned) << cycles;
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << cycles;
        }
        EXPECT_EQ(cpu_cycles - before, cycles);
    }
    EXPECT_EQ(log.lines.size(), 1u);
}

TYPED_TEST(Contexts, SaveAndRestoreCoverBothContexts) {
    using P = TypeParam;
    GameMachine<P> m;
    fill(m, CS<P>, P::cs::ctx_current, 30, 0x3000);
    const std::vector<uint16_t> saved = words(m, CS<P>, P::cs::ctx_current, 30);
    ASSERT_TRUE(m.call(P::Rid::surf_save_contexts, {SAVED}).returned);
    EXPECT_EQ(words(m, P::dgroup, SAVED, 30), saved);
    fill(m, CS<P>, P::cs::ctx_current, 30, 0x9000);  // another surface, the screen's words changed too
    CallResult r = m.call(P::Rid::surf_restore_contexts, {SAVED});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(words(m, CS<P>, P::cs::ctx_current, 30), saved);
    EXPECT_EQ(r.regs.AX, CS<P>);
    EXPECT_EQ(r.regs.CX, 0);
}

// The copies' instructions: the save's 14 up to its REP MOVSW (the frame's
// five, ES from DS in two, DI, SI, DS from CS in two, CLD, MOV CX, the REP),
// the restore's 12 (the frame's five, SI, ES from CS in two, DI, CLD, MOV
// CX, the REP), the selection's 13 (the frame's five, SI and DS from the
// argument, ES from CS in two, DI, CLD, MOV CX, the REP, 15 words: its 30
// bytes up to the screen's selection hold no fewer); then three POPs, POP
// BP and RETF, the block after the REP also holding its 30 words.
TYPED_TEST(Contexts, SaveAndRestoreChargeTheirInstructions) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::vector<uint64_t> want;
    };
    for (const Case& c : {Case{P::Rid::surf_save_contexts, {14, 5 + 30}},
                          Case{P::Rid::surf_restore_contexts, {12, 5 + 30}},
                          Case{P::Rid::surf_select_context, {13, 5 + 15}}}) {
        GameMachine<P> m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.id, {SAVED}).returned);
        EXPECT_EQ(charge.charges(), c.want) << P::addr[size_t(c.id)].name;
    }
}

// Both copies keep SI, DI and DS in their frame, under BP, and leave ES as
// DS (the save) or the code segment (the restore), AX the code segment.
TYPED_TEST(Contexts, SaveAndRestoreKeepDsInTheFrame) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        uint16_t es;
    };
    // The frame's BP: under the argument, the far return and the saved BP.
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 2 - 4 - 2;
    for (const Case& c : {Case{P::Rid::surf_save_contexts, P::dgroup}, Case{P::Rid::surf_restore_contexts, CS<P>}}) {
        GameMachine<P> m;
        for (uint16_t a = BP - 8; a < BP; a += 2) m.poke_word(P::dgroup, a, 0xEEEE);
        cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222, cpu_regs.ES = 0x3333;
        const CallResult r = m.call(c.id, {SAVED});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(words(m, P::dgroup, BP - 6, 3), (std::vector<uint16_t>{P::dgroup, 0x2222, 0x1111}))
            << P::addr[size_t(c.id)].name;
        EXPECT_EQ(r.regs.DS, P::dgroup);
        EXPECT_EQ(r.regs.ES, c.es);
        EXPECT_EQ(r.regs.AX, CS<P>);
    }
}

TYPED_TEST(Contexts, VideoModeIsSavedOnceAndItsRestoreRegistered) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& add = m.fake(P::Rid::sys_add_exit_handler);
    m.on_int(0x10, [] { cpu_regs.AX = 0x5003; });
    m.poke(0x40, 0x10, {0x30});
    cpu_regs.ES = 0x1234;
    const CallResult r = m.call(P::Rid::gfx_save_video_mode);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::gfx_saved_video_mode), 0x03);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::gfx_saved_equipment), 0x30);
    EXPECT_EQ(r.regs.ES, 0x0040) << "the BIOS data segment";
    EXPECT_EQ(r.regs.AX, 0x0030) << "AH 0, AL the equipment byte";
    ASSERT_EQ(add.count(), 1u);
    EXPECT_EQ(add.arg(0, 0), GameMachine<P>::far_to(P::Rid::gfx_restore_video_mode).off);
    EXPECT_EQ(add.arg(0, 1), GameMachine<P>::far_to(P::Rid::gfx_restore_video_mode).seg);
    m.poke(0x40, 0x10, {0x20});
    ASSERT_TRUE(m.call(P::Rid::gfx_save_video_mode).returned);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::gfx_saved_equipment), 0x30) << "the first one found stays";
    EXPECT_EQ(add.count(), 1u);
    EXPECT_EQ(m.ints.size(), 1u);
}

// The monochrome clear: the word 0 moved and pushed, PUSH CS and the near
// CALL, in the block before it.
TYPED_TEST(Contexts, RestoresClearChargesItsPushAndCall) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke(P::dgroup, P::ds::gfx_saved_video_mode, {0x07, 0x30});
    EntryCharge charge;
    uint64_t last = 0;
    m.fake(P::Rid::gfx_clear_screen).action = [&] { last = charge.charges().empty() ? 0 : charge.charges().back(); };
    ASSERT_TRUE(m.call(P::Rid::gfx_restore_video_mode).returned);
    EXPECT_EQ(last, 4u);
}

// The restore's stretches between its time points (each int 10h, the
// clear, the return): the BIOS segment loaded into ES, the byte written
// back, the mode loaded and AH cleared before the mode set; the segment
// and the byte again, AND, CMP and JNE; the clear's word 0 moved and
// pushed, PUSH CS and CALL, and its ADD SP only on the way that calls it;
// MOV AH, MOV BX and the border's int 10h; RETF.
TYPED_TEST(Contexts, RestoreChargesEachStretchOfItsPath) {
    using P = TypeParam;
    const std::pair<uint8_t, std::vector<uint64_t>> cases[] = {
        {0x30, {7, 7 + 4, 1 + 3, 1}},
        {0x20, {7, 7 + 3, 1}},
        {0x10, {7, 7 + 3, 1}},
    };
    for (const auto& [equipment, want] : cases) {
        GameMachine<P> m;
        std::vector<uint64_t> at;
        m.fake(P::Rid::gfx_clear_screen).action = [&at] { at.push_back(cpu_cycles); };
        m.on_int(0x10, [&at] { at.push_back(cpu_cycles); });
        m.poke(P::dgroup, P::ds::gfx_saved_video_mode, {0x07, equipment});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::gfx_restore_video_mode).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> stretches;
        for (size_t i = 0; i < at.size(); i++) stretches.push_back(at[i] - (i == 0 ? start : at[i - 1]));
        EXPECT_EQ(stretches, want) << int(equipment);
    }
}

// The restore's steps fill its 56 bytes, so each INT 10h and the clear's
// call return where those bytes put them (13h, 37h; 2Dh) and the run after
// each reports there, as does MOV AH,0Bh at 30h, where the JNE past the
// clear lands. Offsets from the entry.
TYPED_TEST(Contexts, RestoreReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::gfx_restore_video_mode).off;
    struct Case {
        uint8_t equipment;
        std::vector<uint16_t> ints, calls, ips;
    };
    const Case cases[] = {
        {0x30, {0x13, 0x37}, {0x2D}, {0, 0x13, 0, 0x2D, 0x30, 0x37}},
        {0x20, {0x13, 0x37}, {}, {0, 0x13, 0x30, 0x37}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.equipment));
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::gfx_saved_video_mode, {0x07, c.equipment});
        std::vector<uint16_t> ints, calls;
        m.on_int(0x10, [&ints, entry] { ints.push_back(uint16_t(cpu_ip - entry)); });
        m.fake(P::Rid::gfx_clear_screen).action = [&m, &calls, entry] {
            calls.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
        };
        BlockStamps blocks;
        ASSERT_TRUE(m.call(P::Rid::gfx_restore_video_mode).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x38);
        EXPECT_EQ(ints, c.ints);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(ips, c.ips);
    }
}

TYPED_TEST(Contexts, RestoreClearsTheScreenOnlyForMonochrome) {
    using P = TypeParam;
    for (uint8_t equipment : {uint8_t(0x30), uint8_t(0x20), uint8_t(0x10)}) {
        GameMachine<P> m;
        Fake& clear = m.fake(P::Rid::gfx_clear_screen);
        m.poke(P::dgroup, P::ds::gfx_saved_video_mode, {0x07, equipment});
        m.poke(0x40, 0x10, {0xFF});
        std::vector<uint8_t> equipment_at_int;
        m.on_int(0x10, [&] { equipment_at_int.push_back(m.byte(0x40, 0x10)); });
        cpu_regs.ES = 0x1234;
        const CallResult r = m.call(P::Rid::gfx_restore_video_mode);
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(m.ints.size(), 2u);
        EXPECT_EQ(m.ints[0], (std::pair<uint8_t, uint16_t>{0x10, 0x0007}));
        // AH 0Bh sets the border; AL still holds the byte's display bits
        // (the clear's own AL on the monochrome way).
        EXPECT_EQ(hi(m.ints[1].second), 0x0B);
        if (equipment != 0x30) {
            EXPECT_EQ(m.ints[1].second, uint16_t(0x0B00 | equipment)) << int(equipment);
        }
        EXPECT_EQ(r.regs.ES, 0x0040) << "the BIOS data segment";
        EXPECT_EQ(equipment_at_int[0], equipment);
        EXPECT_EQ(m.byte(0x40, 0x10), equipment);
        EXPECT_EQ(clear.count(), equipment == 0x30 ? 1u : 0u) << int(equipment);
        if (clear.count()) {
            EXPECT_EQ(clear.arg(0, 0), 0);
        }
    }
}

}  // namespace
