// The CGA program's accessors under its own names: the wait of the CGA's
// segments on both cycle counters, and a word at offset FFFFh.
#include <gtest/gtest.h>

#include "game/cga/helpers.h"
#include "game/cga/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

// Both counters are compared before and after an access, so it must add the wait and nothing else.
// The segment decides, not the linear address: B800:0000 and B000:8000 are both B8000h, yet only
// the first waits, and BFFF:0010 waits although it is C0000h.
TEST(CgaHelpers, AccessorsPayTheWaitOfTheCgaSegmentsAndDoNotWrapAWord) {
    GameMachine<Cga> m;
    cpu_cga_wait = 60;
    struct Case {
        const char* what;
        void (*access)();
        uint64_t cycles;
    };
    const Case cases[] = {
        {"a word read at B800:0000 waits twice", [] { cga::rt_read_word(0xB800, 0x0000); }, 120},
        {"B000:8000 reaches the same byte without a wait", [] { cga::rt_read_word(0xB000, 0x8000); }, 0},
        {"a byte write at BFFF:0010 waits once", [] { cga::rt_write_byte(0xBFFF, 0x0010, 1); }, 60},
        {"a word write at 1000:FFFF waits not", [] { cga::rt_write_word(0x1000, 0xFFFF, 0xAB12); }, 0},
    };
    for (const Case& c : cases) {
        const uint64_t cycles = cpu_cycles, waits = cpu_video_wait_cycles;
        c.access();
        EXPECT_EQ(cpu_cycles - cycles, c.cycles) << c.what;
        EXPECT_EQ(cpu_video_wait_cycles - waits, c.cycles) << c.what;
    }
    cpu_cga_wait = 0;
    // 1000:FFFF is linear 1FFFFh, so AB12h leaves its low byte there and its high byte at 20000h,
    // which is 2000:0000.
    EXPECT_EQ(cpu_memory[0x1FFFF], 0x12);
    EXPECT_EQ(cpu_memory[0x20000], 0xAB) << "the high byte goes above the segment, not to 1000:0000";
    EXPECT_EQ(cga::rt_read_byte(0x2000, 0x0000), 0xAB);
}

TEST(CgaHelpers, ADivisionThatDoesNotFitStopsAtTheGivenOffset) {
    GameMachine<Cga> m;
    static const auto body = [] {
        Here<Cga> R{Cga::Rid::gfx_noop_a};
        // DX:AX is 00010000h; divided by 1 it gives 10000h, one more than a 16-bit quotient can
        // hold.
        cpu_regs.DX = 0x0001;
        cpu_regs.AX = 0;
        cga::rt_div16(1, 0x1234);
        R.ret_far();
    };
    m.install(Cga::Rid::gfx_noop_a, +body);
    // The capture has to begin before the call, as the message is written during it.
    testing::internal::CaptureStderr();
    CallResult r = m.call(Cga::Rid::gfx_noop_a);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rekode: divide error at 22C7:1234\n");
}

}  // namespace JABWELL_TEST_ID
