// The EGA program's stray entry in its system module.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/ega/program.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"

namespace JABWELL_TEST_ID {

// The port answers 5Ah; the registers as a caller might leave them, carry
// as given.
void enter_with(GameMachine<Ega>& m, uint8_t carry) {
    m.on_in(0x0A, [] { return uint8_t(0x5A); });
    cpu_regs.DS = cpu_regs.ES = 0x6000;
    cpu_regs.BX = 0x0100, cpu_regs.SI = 0x0020, cpu_regs.DI = 0x0200;
    cpu_regs.CF = carry;
}

// The stray entry never returns: with carry clear or set it ends at the far
// jump nothing answers, naming D664:5C3B.
TEST(EgaStray, EndsAtTheFarJumpNothingAnswers) {
    for (uint8_t carry : {uint8_t(0), uint8_t(1)}) {
        GameMachine<Ega> m;
        enter_with(m, carry);
        testing::internal::CaptureStderr();
        const CallResult r = m.call(Ega::Rid::sys_stray_entry_a719_ega);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.stopped) << int(carry);
        EXPECT_NE(said.find("D664:5C3B"), std::string::npos) << said;
    }
}

// The bytes' instructions, one a cycle: CLI and JC, then with carry clear
// IN AL,0Ah (the run ends at the port), PUSH DI and RCL CL,1; ADC, SCASB,
// AND, XCHG, SUB, XOR and the JMP FAR: 3 up to the port read, 12 in all
// (9 with carry set, which reads no port).
TEST(EgaStray, ChargesItsInstructionsAroundThePortRead) {
    for (uint8_t carry : {uint8_t(0), uint8_t(1)}) {
        GameMachine<Ega> m;
        uint64_t start = 0, at_in = 0;
        m.on_in(0x0A, [&at_in] {
            at_in = cpu_cycles;
            return uint8_t(0x5A);
        });
        cpu_regs.DS = cpu_regs.ES = 0x6000;
        cpu_regs.BX = 0x0100, cpu_regs.SI = 0x0020, cpu_regs.DI = 0x0200;
        cpu_regs.CF = carry;
        testing::internal::CaptureStderr();
        start = cpu_cycles;
        const CallResult r = m.call(Ega::Rid::sys_stray_entry_a719_ega);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r.stopped);
        const uint64_t wait = carry ? 0 : cpu_io_wait_in_byte;
        if (!carry) {
            EXPECT_EQ(at_in - start, 3u + wait);
        }
        EXPECT_EQ(cpu_cycles - start, (carry ? 9u : 12u) + wait) << int(carry);
    }
}


// CLI, JC (3 bytes), IN AL,0Ah, PUSH DI and RCL CL,1 (5): the ADC that the
// JC lands on and the carry-clear way runs into starts 8 bytes in, A721;
// the run after the port read stands at the entry.
TEST(EgaStray, TheRunFromTheAdcStandsWhereTheJcLands) {
    for (uint8_t carry : {uint8_t(0), uint8_t(1)}) {
        GameMachine<Ega> m;
        enter_with(m, carry);
        const uint16_t entry = GameMachine<Ega>::far_to(Ega::Rid::sys_stray_entry_a719_ega).off;
        BlockStamps blocks;
        testing::internal::CaptureStderr();
        const CallResult r = m.call(Ega::Rid::sys_stray_entry_a719_ega);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r.stopped);
        const uint16_t adc = uint16_t(entry + 8);
        EXPECT_EQ(blocks.ips_in(entry, uint16_t(entry + 0x20)),
                  carry ? (std::vector<uint16_t>{entry, adc}) : (std::vector<uint16_t>{entry, entry, entry, adc}))
            << int(carry);
    }
}

}  // namespace JABWELL_TEST_ID
