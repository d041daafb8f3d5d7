// The frame tails the programs' dispatchers hold: routines with no frame of
// their own that finish the frame of the routine jumped to them and return
// to its caller. Each charges its own instructions, the far return among
// them.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(TailPops, Ega, Cga, Tandy);
JABWELL_PROGRAMS(TailDrop12, Cga, Tandy);
JABWELL_PROGRAMS(TailDosError, Ega, Cga, Tandy);

// The frame a stand-in builds before its jump to the tail: BP, SI and DI
// saved, then `locals` bytes; the tail's charge is all the run adds.
RoutineFn g_tail;
uint16_t g_locals;
void jump_to_tail() {
    Routine::push_regs(Reg::BP, Reg::SI, Reg::DI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - g_locals);
    cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222, cpu_regs.BP = 0x3333;
    g_tail();
}

template <class P>
void expect_tail(typename P::Rid tail, uint16_t locals, uint64_t instructions) {
    GameMachine<P> m;
    cpu_regs.BP = 0xB0B0, cpu_regs.SI = 0x0505, cpu_regs.DI = 0x0D0D;
    g_tail = P::fn[size_t(tail)], g_locals = locals;
    const uint64_t before = cpu_cycles;
    CallResult r = m.run(jump_to_tail, RoutineKind::FAR, {});
    ASSERT_TRUE(r.returned) << P::addr[size_t(tail)].name;
    EXPECT_EQ(r.regs.BP, 0xB0B0);
    EXPECT_EQ(r.regs.SI, 0x0505);
    EXPECT_EQ(r.regs.DI, 0x0D0D);
    EXPECT_EQ(cpu_cycles - before, instructions) << P::addr[size_t(tail)].name;
}

// POP DI; POP SI; POP BP; RETF.
TYPED_TEST(TailPops, ChargesItsFourInstructions) {
    using P = TypeParam;
    expect_tail<P>(P::Rid::sys_tail_di_si_bp, 0, 4);
}

// ADD SP,0Ch; POP DI; POP SI; POP BP; RETF, the rectangle fill's exit and
// the XOR fill's.
TYPED_TEST(TailDrop12, ChargesItsFiveInstructions) {
    using P = TypeParam;
    expect_tail<P>(P::Rid::gfx_tail_drop12, 12, 5);
    expect_tail<P>(P::Rid::sys_tail_drop12, 12, 5);
}

// The run-time library's return after a DOS call: JNC; after an error the
// CALL of the error mapper, then MOV AX,FFFFh and MOV DX,AX; then
// MOV SP,BP; POP BP; RETF. Each path charges its instructions.
uint8_t g_carry;
void dos_call_returned() {
    Routine::enter(4);
    cpu_regs.AX = 0x0012, cpu_regs.DX = 0x0034, cpu_regs.CF = g_carry;
    g_tail();
}

TYPED_TEST(TailDosError, EachPathChargesItsInstructions) {
    using P = TypeParam;
    for (uint8_t cf : {0, 1}) {
        GameMachine<P> m;
        Fake& map = m.fake(P::Rid::rtl_map_dos_error);
        cpu_regs.BP = 0xB0B0;
        g_tail = P::fn[size_t(P::Rid::rtl_dos_error_return)], g_carry = cf;
        const uint64_t before = cpu_cycles;
        CallResult r = m.run(dos_call_returned, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.BP, 0xB0B0);
        EXPECT_EQ(map.count(), cf);
        EXPECT_EQ(r.regs.AX, cf ? 0xFFFF : 0x0012);
        EXPECT_EQ(cpu_cycles - before, cf ? 1u + 1u + 2u + 3u : 1u + 3u) << int(cf);
    }
}

}  // namespace JABWELL_TEST_ID
