// The read log: every read of ordinary memory, through the single accessors
// (a double word's low word first), a frame's locals and a byte argument, the
// runs of bytes and words, the stack's POPs and a repeated MOVS, is seen in
// order while it is set, in either form of the accessors and under a Tandy
// mapping; once it is gone nothing is seen and the in-line limits are back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/routine.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

template <bool MAPPED>
void reads_in_order() {
    using R = RoutineOf<MAPPED>;
    cpu_regs.SS = 0x2000, cpu_regs.BP = 0x0100, cpu_regs.SP = 0x00F0, cpu_regs.DS = 0x4000;
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        (void)R::byte_at(0x4000, 0x0010);
        (void)R::ds_word(0x0020);
        (void)R::dword_at(0x4000, 0x0060);
        (void)R::local(-4);
        (void)R::local_byte(-5);
        const R far_routine{0x1000, 0x1200, 0x1000, 6};
        (void)far_routine.arg_byte(1);
        uint8_t b[3];
        R::bytes_at(0x4000, 0x0030, b, 3);
        uint16_t w[2];
        R::words_at(0x4000, 0x0040, w, 2);
        R::pop_regs(Reg::AX, Reg::BX);
        cpu_regs.ES = 0x5000, cpu_regs.SI = 0x0050, cpu_regs.DI = 0, cpu_regs.CX = 2;
        R::rep_movsb(0x4000);
        seen = log.all();
        EXPECT_EQ(log.within(0x20000, 0x30000).size(), 5u);  // the locals, the argument and the POPs
    }
    const std::vector<ReadSeen> want = {
        {0x40010, 1}, {0x40020, 2}, {0x40060, 2}, {0x40062, 2}, {0x200FC, 2}, {0x200FB, 1}, {0x20108, 1}, {0x40030, 1}, {0x40031, 1}, {0x40032, 1},
        {0x40040, 2}, {0x40042, 2}, {0x200F0, 2}, {0x200F2, 2}, {0x40050, 1}, {0x40051, 1},
    };
    EXPECT_EQ(seen, want);
    (void)R::byte_at(0x4000, 0x0010);
    (void)R::local(-4);
    EXPECT_EQ(read_log_detail::seen, want) << "nothing is logged once the log is gone";
}

TEST(ReadLog, SeesEveryReadOfOrdinaryMemoryInOrder) {
    RoutineMachine m{0x3000};
    reads_in_order<false>();
    reads_in_order<true>();
}

TEST(ReadLog, UnderATandyMappingAndBackToTheInLineLimits) {
    RoutineMachine m{0x3000};
    cpu_set_tandy_page_base(0x18000);
    {
        ReadLog log;
        (void)Routine::word_at(0x4000, 0xFFFF);  // wraps inside its segment under the mapping
        (void)RoutineOf<true>::word_at(0x4000, 0x0002);
        (void)cpu_read_byte(0xB800, 0x0000);  // the window: no ordinary memory
        EXPECT_EQ(log.all(), (std::vector<ReadSeen>{{0x4FFFF, 2}, {0x40002, 2}}));
    }
    EXPECT_EQ(cpu_read_fast_limit, CPU_VIDEO_SEGMENT);
    EXPECT_EQ(cpu_word_read_fast_limit, 0) << "the mapping still keeps words to the rules";
    cpu_set_tandy_page_base(0);
    EXPECT_EQ(cpu_word_read_fast_limit, CPU_VIDEO_SEGMENT);
}

}  // namespace
