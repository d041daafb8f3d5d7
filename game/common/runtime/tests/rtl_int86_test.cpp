// The run-time library's int86: registers in from one record, out to
// another with the carry flag.
#include <gtest/gtest.h>

#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(RtlInt86, Vga, Ega, Cga, Tandy);

constexpr uint16_t IN = 0x3000, OUT = 0x3100;  // the test's own places: the two register records

TYPED_TEST(RtlInt86, RegistersInAndOutWithTheCarry) {
    using P = TypeParam;
    for (int c : {0, 1}) {
        auto carry = uint8_t(c);
        GameMachine<P> m;
        const uint16_t in[6] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
        for (uint16_t i = 0; i < 6; i++) m.set_ds_word(uint16_t(IN + 2 * i), in[i]);
        RegisterBlock seen{};
        m.on_int(0x42, [&seen, carry] {
            seen = cpu_regs;
            cpu_regs.AX = 0xA1A1, cpu_regs.BX = 0xB2B2, cpu_regs.CX = 0xC3C3, cpu_regs.DX = 0xD4D4;
            cpu_regs.SI = 0xE5E5, cpu_regs.DI = 0xF6F6, cpu_regs.CF = carry;
        });
        cpu_regs.SI = 0x0BAD, cpu_regs.DI = 0x0DAD;
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::rtl_int86, {0x42, IN, OUT});
        ASSERT_TRUE(r.returned);
        // The frame, the number into the INT, the record's loads and the
        // INT (14); the stores, the carry's and the way out (16).
        EXPECT_EQ(cpu_cycles - before, 30u);
        EXPECT_EQ((std::vector<uint16_t>{seen.AX, seen.BX, seen.CX, seen.DX, seen.SI, seen.DI}),
                  (std::vector<uint16_t>(in, in + 6)));
        std::vector<uint16_t> out;
        for (uint16_t i = 0; i < 7; i++) out.push_back(m.ds_word(uint16_t(OUT + 2 * i)));
        EXPECT_EQ(out, (std::vector<uint16_t>{0xA1A1, 0xB2B2, 0xC3C3, 0xD4D4, 0xE5E5, 0xF6F6, carry}));
        EXPECT_EQ(r.regs.AX, 0xA1A1);
        EXPECT_EQ(r.regs.SI, 0x0BAD);  // the caller's SI and DI are kept
        EXPECT_EQ(r.regs.DI, 0x0DAD);
        EXPECT_EQ(m.ds_word(IN), 0x1111u);  // the input record is left alone
    }
}

// BX holds the input record's place while the others load, so its own word
// is loaded last.
TYPED_TEST(RtlInt86, TheInputRecordsBxWordIsLoadedLast) {
    using P = TypeParam;
    GameMachine<P> m;
    m.on_int(0x42, [] {});
    const uint32_t at = uint32_t(P::dgroup) * 16 + IN;
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::rtl_int86, {0x42, IN, OUT}).returned);
    EXPECT_EQ(read_letters(log.all(), at, {{0, 'a'}, {2, 'b'}, {4, 'c'}, {6, 'd'}, {8, 's'}, {10, 'i'}}), "acdsib");
}

// The number goes into the INT instruction by MOV AL,[BP+6]: one byte read
// of its argument word, the high byte never read.
TYPED_TEST(RtlInt86, TheInterruptNumberIsReadAsAByte) {
    using P = TypeParam;
    GameMachine<P> m;
    m.on_int(0x42, [] {});
    const uint32_t number = RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 6));
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::rtl_int86, {0x1242, IN, OUT}).returned);
        seen = log.within(number, number + 2);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{{number, 1}}));
}

}  // namespace
