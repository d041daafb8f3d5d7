// The MCGA/VGA dispatcher and its routine table.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;

// Runs the dispatcher as a far call through a pointer does: the caller's CS and
// return offset already pushed.
bool dispatch_from_stack(uint16_t cs, uint16_t ip) {
    Routine::push(0x1111);
    Routine::push(0x2222);
    return kit_dispatch<Vga>(cs, ip);
}

TEST(VgaDispatch, FindsAWrittenEntryByItsRuntimeAddress) {
    M m;
    Fake& f = m.fake(Vga::Rid::timer_ticks_since);
    uint16_t sp = cpu_regs.SP;
    EXPECT_TRUE(dispatch_from_stack(0x231F, 0x3808));
    EXPECT_EQ(f.count(), 1u);
    EXPECT_EQ(cpu_regs.SP, sp) << "the routine's RETF popped the return address";
}

// Two entries only far pointers reach, as in the other three programs: the
// fight's word scaler 1EB6:15D6 and the timed box's inner entry 1519:397A.
TEST(VgaDispatch, TheWordScalerAndTheTimedBoxsInnerEntryAreEntries) {
    {
        M m;
        m.set_ds_word(0x0200, 0x1000);
        Fake& mul = m.fake(Vga::Rid::geo_fixmul);
        mul.action = [] { cpu_regs.AX = 0x0800; };
        Routine::push(0x2000);
        Routine::push(0x0200);
        const uint16_t sp = cpu_regs.SP;
        EXPECT_TRUE(dispatch_from_stack(0x16D9, 0x15D6));
        EXPECT_EQ(cpu_regs.SP, sp);
        ASSERT_EQ(mul.count(), 1u);
        EXPECT_EQ(mul.arg(0, 0), 0x1000);
        EXPECT_EQ(mul.arg(0, 1), 0x2000);
        EXPECT_EQ(m.ds_word(0x0200), 0x0800);
    }
    M m;
    Fake& tail = m.fake(Vga::Rid::career_timed_message_box_tail);
    EXPECT_TRUE(dispatch_from_stack(0x0D3C, 0x397A));
    EXPECT_EQ(tail.count(), 1u);
}

// The null driver's slots 0, 2 to 13, 16, 21 and 22 are far returns that
// touch nothing else; slots 1, 14, 15 and 17 to 20 have no case: the
// dispatcher answers false there and changes nothing.
TEST(VgaDispatch, NullDriverSlotsReturnAndTouchNothingElse) {
    for (uint16_t n = 0; n <= 22; n++) {
        const uint16_t off = uint16_t(0x000C + 3 * n);
        const bool answered = n == 0 || (n >= 2 && n <= 13) || n == 16 || n >= 21;
        M m;
        cpu_regs.AX = 0x1234;
        cpu_regs.CF = 1;
        cpu_regs.ZF = 1;
        Routine::push(0x1111);
        Routine::push(0x2222);
        RegisterBlock before = cpu_regs;
        std::vector<uint8_t> memory(cpu_memory, cpu_memory + MEMORY_SIZE);
        uint64_t cycles = cpu_cycles;
        EXPECT_EQ(kit_dispatch<Vga>(0x3114, off), answered) << n;
        RegisterBlock want = before;
        if (answered) {
            want.SP = uint16_t(before.SP + 4);
            want.CS = 0x3114;
            EXPECT_EQ(m.traces, std::vector<uint32_t>{0x38F10000u + off});
            EXPECT_EQ(m.blocks, std::vector<uint16_t>{off});
        }
        EXPECT_TRUE(cpu_regs == want) << n;
        EXPECT_EQ(cpu_cycles - cycles, answered ? 1u : 0u) << n;
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(), cpu_memory)) << "no memory written";
    }
    M m;
    EXPECT_FALSE(dispatch_from_stack(0x3114, 0x000D)) << "not a slot";
}

TEST(VgaDispatch, AnswersFalseAndChangesNothingOffEntries) {
    struct Case {
        uint16_t cs, ip;
        const char* why;
    };
    // An entry without a host function: the exit identity, its function taken out.
    const size_t unwritten = size_t(Vga::Rid::gfx_or_bitmap_clipped_exit);
    const Case cases[] = {
        {0x231F, 0x3809, "inside timer_ticks_since"},
        {0xF000, 0xFEA5, "the BIOS timer entry"},
        {kit_runtime_cs(Vga::addr[unwritten].seg), Vga::addr[unwritten].off, "an entry not written yet"},
        {0x0000, 0x0000, "below every key"},
        {0xFFFF, 0xFFFF, "above every key"},
    };
    for (const Case& c : cases) {
        M m;
        m.install(Vga::Rid::gfx_or_bitmap_clipped_exit, nullptr);
        Routine::push(0x1111);
        Routine::push(0x2222);
        RegisterBlock before = cpu_regs;
        uint64_t cycles = cpu_cycles;
        EXPECT_FALSE(kit_dispatch<Vga>(c.cs, c.ip)) << c.why;
        EXPECT_TRUE(cpu_regs == before) << c.why;
        EXPECT_EQ(cpu_cycles, cycles) << c.why;
        EXPECT_TRUE(m.traces.empty()) << c.why;
    }
}


TEST(VgaRoutineTable, IdentitiesFollowTheRuntimeNumbering) {
    // Identity arithmetic: 2AFC:3808 runs as 231F:3808 with the trace id 2AFC3808h.
    EXPECT_EQ(Here<Vga>::far_to(Vga::Rid::timer_ticks_since), (Far{0x3808, 0x231F}));
    EXPECT_EQ(Here<Vga>::id_of(Vga::Rid::timer_ticks_since), 0x2AFC3808u);
    EXPECT_EQ(Vga::Rid::sys_detect_adapter, Vga::Rid::sys_hercules_graphics_mode);
    EXPECT_EQ(Vga::cs::null_driver, (Far{0x000C, 0x3114}));
}

// The clipped OR routine's exit identity, answered by the dispatcher: it
// reports itself, then POP DS, MOV SP,BP, POP BP, RETF as four instructions.
TEST(VgaDispatch, TheClippedOrExitIdentityLeavesTheFrameAndReturnsFar) {
    M m;
    Routine::push(0x2000);  // the caller's CS:IP
    Routine::push(0x1234);
    Routine::push(0x7777);  // the caller's BP
    cpu_regs.BP = cpu_regs.SP;
    Routine::push(0xAAAA);  // a local
    Routine::push(0x5555);  // the saved DS
    Routine::push(0x9999);  // something the body left above it
    const uint16_t frame = cpu_regs.BP;
    cpu_regs.SP = uint16_t(frame - 4);  // SP at the saved DS, as after POP DI, POP SI
    const uint64_t cycles = cpu_cycles;
    ASSERT_TRUE(kit_dispatch<Vga>(0x231F, 0x4CFA));
    EXPECT_EQ(m.traces, (std::vector<uint32_t>{0x2AFC4CFAu}));
    EXPECT_EQ(cpu_cycles - cycles, 4u);
    EXPECT_EQ(cpu_regs.DS, 0x5555);
    EXPECT_EQ(cpu_regs.BP, 0x7777);
    EXPECT_EQ(cpu_regs.SP, uint16_t(frame + 6));
}

// A call to an entry that is known but not written ends in the unknown-call
// stop with the entry's address in the game's numbering.
TEST(VgaRoutineTable, CallingAnEntryNotWrittenStops) {
    M m;
    static const auto body = [] {
        Here<Vga> R{Vga::Rid::game_null_hotkey};
        R.block(1);
        R.call_far(Vga::Rid::gfx_or_bitmap_clipped_exit);
        R.ret_far();
    };
    m.install(Vga::Rid::game_null_hotkey, +body);
    m.install(Vga::Rid::gfx_or_bitmap_clipped_exit, nullptr);
    testing::internal::CaptureStderr();
    CallResult r = m.call(Vga::Rid::game_null_hotkey);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rekode: call to 2AFC:4CFA, which is not known\n");
}

}  // namespace
