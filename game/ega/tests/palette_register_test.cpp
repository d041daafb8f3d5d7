// The EGA palette register write: the BIOS palette service with the low
// bytes of its two arguments.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/ega/program.h"
#include "game/kit/fixture.h"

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

}  // namespace JABWELL_TEST_ID
