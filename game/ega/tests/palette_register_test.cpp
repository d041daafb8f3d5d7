// The EGA palette register write: the BIOS palette service with the low
// bytes of its two arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/ega/program.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

TEST(EgaPaletteRegister, TheBiosSetsOneRegisterFromTheLowBytes) {
    struct Case {
        uint16_t reg, value, bx;
    };
    const Case cases[] = {{0x0003, 0x003F, 0x3F03}, {0x0103, 0xFF07, 0x0703}, {0x000F, 0x0000, 0x000F}};
    for (const Case& c : cases) {
        GameMachine<Ega> m;
        uint16_t ax = 0, bx = 0;
        int calls = 0;
        m.on_int(0x10, [&] { ax = cpu_regs.AX, bx = cpu_regs.BX, calls++; });
        cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222;
        CallResult r = m.call(Ega::Rid::gfx_set_palette_register_ega, {c.reg, c.value});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(ax, 0x1000);
        EXPECT_EQ(bx, c.bx) << c.reg;
        EXPECT_EQ(r.regs.SI, 0x1111);
        EXPECT_EQ(r.regs.DI, 0x2222);
    }
}

// One cycle an instruction: PUSH BP, MOV BP,SP, MOV AX,1000h, MOV BL,
// MOV BH and INT 10h before the service, POP BP and RETF after it.
TEST(EgaPaletteRegister, ChargesItsEightInstructions) {
    GameMachine<Ega> m;
    EntryCharge charge;
    ASSERT_TRUE(m.call(Ega::Rid::gfx_set_palette_register_ega, {0x0003, 0x003F}).returned);
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{6, 2}));
}

// BL from the register's byte, then BH from the value's, each a byte read;
// the 14 bytes before the INT's end put its return, and the POP BP and
// RETF run after it, at 8075.
TEST(EgaPaletteRegister, LoadsItsTwoBytesInOrderAndTheServiceReturnsPastThem) {
    GameMachine<Ega> m;
    std::vector<uint16_t> returns;
    m.on_int(0x10, [&returns] { returns.push_back(cpu_ip); });
    const uint32_t args = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2 * 2));
    std::vector<ReadSeen> reads;
    std::vector<uint16_t> ips;
    {
        ReadLog log;
        BlockStamps blocks;
        ASSERT_TRUE(m.call(Ega::Rid::gfx_set_palette_register_ega, {0x0103, 0x203F}).returned);
        reads = log.within(args, args + 4);
        ips = blocks.ips_in(0x8067, 0x8088);
    }
    EXPECT_EQ(reads, (std::vector<ReadSeen>{{args, 1}, {args + 2, 1}}));
    EXPECT_EQ(returns, std::vector<uint16_t>{0x8075});
    EXPECT_EQ(ips, (std::vector<uint16_t>{0x8067, 0x8075}));
}

}  // namespace JABWELL_TEST_ID
