// The Tandy program's arithmetic helpers and memory accessors: the edge
// cases of their rules, as tables.
#include <gtest/gtest.h>

#include <string>

#include "game/kit/fixture.h"
#include "game/tandy/helpers.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

// Each table row seeds the simulated registers and flags, runs one helper, and compares the result
// and flags with expected values. The flags live in the global cpu_regs, so a seed must be written
// before each operation for its leftovers to mean anything. Divisions that cannot finish run
// inside a machine, which turns the stop into a result the test can inspect. The accessor test
// switches the global page mapping and planar settings between its steps, so the order of those
// steps matters.
struct Flags {
    int cf, zf, sf, of, pf, af;  // -1: kept
};

void set_all_flags(uint8_t v) {
    cpu_regs.CF = cpu_regs.ZF = cpu_regs.SF = cpu_regs.OF = cpu_regs.PF = cpu_regs.AF = v;
}

// A negative expectation is replaced by kept, so kept must equal the value the flags were seeded
// with before the operation.
void expect_flags(const Flags& f, uint8_t kept, const std::string& why) {
    const std::pair<int, uint8_t> got[] = {{f.cf, cpu_regs.CF}, {f.zf, cpu_regs.ZF}, {f.sf, cpu_regs.SF},
                                           {f.of, cpu_regs.OF}, {f.pf, cpu_regs.PF}, {f.af, cpu_regs.AF}};
    const char* names[] = {"CF", "ZF", "SF", "OF", "PF", "AF"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i].second, got[i].first < 0 ? kept : uint8_t(got[i].first)) << why << " " << names[i];
}

TEST(TandyHelpers, ShiftsAndSubtractionsFollowTheirEdgeCases) {
    struct Case {
        const char* why;
        uint32_t (*op)(uint32_t, uint32_t);
        uint16_t a, b;
        uint8_t carry_in;
        uint16_t result;
        Flags flags;
    };
    const Flags kept{-1, -1, -1, -1, -1, -1};
    // Shift counts are taken modulo 32, not 16: 33 acts as 1 and 32 as 0, while 16 and 17 really
    // shift everything out. For 8001h, a shift right by 16 leaves the old top bit in CF, and by 17
    // leaves 0.
    const Case cases[] = {
        {"SHR by 0 keeps all", rt_shr16, 0x8001, 0, 0, 0x8001, kept},
        {"SHR by 32 keeps all", rt_shr16, 0x8001, 32, 0, 0x8001, kept},
        {"SHR by 64 keeps all", rt_shr16, 0x8001, 64, 0, 0x8001, kept},
        {"SHR by 33 acts as 1", rt_shr16, 0x8001, 33, 0, 0x4000, {1, 0, 0, 1, 1, 1}},
        {"SHR 8001h by 1", rt_shr16, 0x8001, 1, 0, 0x4000, {1, 0, 0, 1, 1, 1}},
        {"SHR 8001h by 16", rt_shr16, 0x8001, 16, 0, 0x0000, {1, 1, 0, 0, 1, 1}},
        {"SHR 8001h by 17", rt_shr16, 0x8001, 17, 0, 0x0000, {0, 1, 0, 0, 1, 1}},
        {"SHL 1 by 16", rt_shl16, 0x0001, 16, 0, 0x0000, {1, 1, 0, 1, 1, 1}},
        {"SHL 1 by 17", rt_shl16, 0x0001, 17, 0, 0x0000, {0, 1, 0, 0, 1, 1}},
        {"SAR 8000h by 20", rt_sar16, 0x8000, 20, 0, 0xFFFF, {1, 0, 1, 0, 1, 1}},
        {"SUB 0 - 1", rt_sub16, 0x0000, 0x0001, 0, 0xFFFF, {1, 0, 1, 0, 1, 1}},
        {"SBB 5 - FFFFh - 1 borrows", rt_sbb16, 0x0005, 0xFFFF, 1, 0x0005, {1, 0, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        set_all_flags(1);
        // The borrow goes in after the general seed, which would overwrite it. With it, 5 - FFFFh
        // - 1 is 5 - 10000h: the result is 5 again, yet CF is set.
        if (c.op == rt_sbb16) cpu_regs.CF = c.carry_in;
        EXPECT_EQ(uint16_t(c.op(c.a, c.b)), c.result) << c.why;
        expect_flags(c.flags, 1, c.why);
    }
}

TEST(TandyHelpers, NegateMultiplyAndDivideFollowTheirEdgeCases) {
    set_all_flags(0);
    EXPECT_EQ(uint16_t(rt_neg16(0x8000)), 0x8000);
    EXPECT_EQ(cpu_regs.CF, 1);
    EXPECT_EQ(cpu_regs.OF, 1);
    EXPECT_EQ(uint16_t(rt_neg16(0)), 0);
    EXPECT_EQ(cpu_regs.CF, 0);
    EXPECT_EQ(cpu_regs.ZF, 1);

    set_all_flags(1);
    cpu_regs.AX = 0x0010;
    // AL 10h times 10h gives 0100h, and the nonzero high byte sets CF and OF. The expected PF of 0
    // matches that high byte, 01h, since the low byte 00h has even parity.
    rt_mul8(0x10);
    EXPECT_EQ(cpu_regs.AX, 0x0100);
    expect_flags({1, 1, -1, 1, 0, -1}, 1, "MUL 10h x 10h");

    cpu_regs.DX = 0, cpu_regs.AX = 0;
    // The multiply left ZF and CF at 1 and PF at 0, so the checks below show that the division
    // changes all three. ZF ends at 0 although the quotient is zero.
    rt_div16(3, 0x1234);
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(cpu_regs.DX, 0);
    EXPECT_EQ(cpu_regs.ZF, 0);
    EXPECT_EQ(cpu_regs.CF, 0);
    EXPECT_EQ(cpu_regs.PF, 1);

    // DX:AX is FFFF8000h, or -32768, the lowest quotient a signed word can hold.
    cpu_regs.DX = 0xFFFF, cpu_regs.AX = 0x8000;
    rt_idiv16(1, 0x1234);
    EXPECT_EQ(cpu_regs.AX, 0x8000) << "-32768 fits";
}

// The divide error: the quotients that do not fit and the zero divisor.
TEST(TandyHelpers, DivisionsThatDoNotFitStopAtTheirPlace) {
    struct Case {
        const char* why;
        bool is_signed;
        uint16_t dx, ax, divisor;
    };
    static const Case cases[] = {
        {"DIV 10000h by 1", false, 0x0001, 0x0000, 1},
        {"DIV by 0", false, 0x0000, 0x0005, 0},
        {"IDIV 32768 by 1", true, 0x0000, 0x8000, 1},
        {"IDIV 8000:0000h by -1", true, 0x8000, 0x0000, 0xFFFF},
    };
    // Static storage lets the lambda below read the current case without a capture.
    static const Case* now;
    for (const Case& c : cases) {
        GameMachine<Tandy> m;
        now = &c;
        testing::internal::CaptureStderr();
        CallResult r = m.run(
            [] {
                // The error message combines this segment with the offset passed to the helper,
                // giving 230F:3859.
                cpu_regs.CS = 0x230F;
                cpu_regs.DX = now->dx, cpu_regs.AX = now->ax;
                if (now->is_signed) rt_idiv16(now->divisor, 0x3859);
                else rt_div16(now->divisor, 0x3859);
            },
            RoutineKind::FAR, {});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.stopped) << c.why;
        EXPECT_NE(err.find("rekode: divide error at 230F:3859"), std::string::npos) << c.why << err;
    }
}

// The accessors with the Tandy page mapping in force, planar mode, and no
// mapping.
TEST(TandyAccessors, PageMappingPlanarSegmentsAndWraps) {
    GameMachine<Tandy> m;
    struct Case {
        const char* why;
        uint32_t base;
        uint16_t mask;
        uint16_t seg, off;
        uint32_t lands;
    };
    // A mapped address lands at the base plus the linear address masked: BC00:0000 is BC000h, and
    // BC000h & 3FFFh is 0, so it lands at 80000h. A base of 0 turns the mapping off whatever the
    // mask holds.
    const Case bytes[] = {
        {"mask 7FFFh: B800:0010", 0x80000, 0x7FFF, 0xB800, 0x0010, 0x80010},
        {"mask 3FFFh: BC00:0000 wraps into the page", 0x80000, 0x3FFF, 0xBC00, 0x0000, 0x80000},
        {"B000:8000 is B8000h, mapped", 0x80000, 0x7FFF, 0xB000, 0x8000, 0x80000},
        {"no mapping: flat", 0, 0x7FFF, 0xB800, 0x0010, 0xB8010},
    };
    for (const Case& c : bytes) {
        cpu_set_tandy_page_base(c.base);
        cpu_tandy_page_mask = c.mask;
        // Clearing the expected cell first means that 5Ah found there came from this write.
        cpu_memory[c.lands] = 0;
        rt_write_byte(c.seg, c.off, 0x5A);
        EXPECT_EQ(cpu_memory[c.lands], 0x5A) << c.why;
        EXPECT_EQ(rt_read_byte(c.seg, c.off), 0x5A) << c.why;
    }
    // A word at offset FFFFh: with the mapping its high byte wraps inside the
    // segment; without, it lies past the segment's end.
    cpu_memory[0x22340 + 0xFFFF] = 0x34;
    // The low byte is at 3233Fh. The high byte is this 12h if the offset wraps to 0, or the 56h at
    // 32340h if the address runs on.
    cpu_memory[0x22340] = 0x12;
    cpu_memory[0x22340 + 0x10000] = 0x56;
    cpu_set_tandy_page_base(0x80000);
    cpu_tandy_page_mask = 0x7FFF;
    EXPECT_EQ(rt_read_word(0x2234, 0xFFFF), 0x1234);
    cpu_set_tandy_page_base(0);
    EXPECT_EQ(rt_read_word(0x2234, 0xFFFF), 0x5634);
    // Only the segment value selects the planar model; no wait in this program.
    static int planar_writes;
    planar_writes = 0;
    cpu_planar_write_hook = [](uint16_t, uint16_t, uint8_t) { ++planar_writes; };
    cpu_planar_on = 1;
    uint64_t cycles = cpu_cycles;
    // 9FFFh * 16 + 10h is A0000h, the same linear address as A000:0000 below, but only the latter
    // reaches the hook.
    rt_write_byte(0x9FFF, 0x0010, 0x77);
    EXPECT_EQ(cpu_memory[0xA0000], 0x77) << "9FFF:0010 is flat memory";
    rt_write_byte(0xA000, 0x0000, 0x77);
    EXPECT_EQ(planar_writes, 1);
    rt_write_byte(0xB800, 0x0000, 0x11);
    EXPECT_EQ(cpu_cycles, cycles) << "no access waits";
    // These settings are globals that outlive the test body, so they are put back here.
    cpu_planar_on = 0;
    cpu_planar_write_hook = nullptr;
}

}  // namespace JABWELL_TEST_ID
