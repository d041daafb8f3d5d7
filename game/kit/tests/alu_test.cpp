// The flag-exact arithmetic helpers against references written from what
// each flag means (carry out, signed overflow, parity of the low byte,
// auxiliary carry), plus the fixed values where the 8086 leaves a flag
// undefined, and the divide-error stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "game/kit/alu.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

// Six status flags as ints, filled by position: the order cf, zf, sf, of, pf, af is what each
// brace list in the tests relies on. Unsigned bit expressions in those lists need int(...), since
// brace initialisation rejects the narrowing. DF is not a member, so a test that cares about it
// reads cpu_regs.DF itself.
struct Flags {
    int cf, zf, sf, of, pf, af;
    bool operator==(const Flags&) const = default;
};

// Reads the live registers, so it has to be called before the next helper changes them.
Flags flags() {
    return {cpu_regs.CF, cpu_regs.ZF, cpu_regs.SF, cpu_regs.OF, cpu_regs.PF, cpu_regs.AF};
}

// Gives all six flags and DF the same value before a helper runs. A preset of 1 exposes a flag the
// helper should have cleared, 0 one it should have set, and a flag the helper must leave alone
// still shows the preset.
void set_flags(int v) {
    cpu_regs.CF = cpu_regs.ZF = cpu_regs.SF = cpu_regs.OF = cpu_regs.PF = cpu_regs.AF = cpu_regs.DF = uint8_t(v);
}

// Lives in the namespace of Flags so that GoogleTest finds it by argument lookup and prints a
// failed comparison flag by flag.
std::ostream& operator<<(std::ostream& o, const Flags& f) {
    return o << "CF" << f.cf << " ZF" << f.zf << " SF" << f.sf << " OF" << f.of << " PF" << f.pf << " AF" << f.af;
}

// Counts over all 32 bits, which the multiply and divide tests need; pf_of cuts to the low byte
// first. For 0x0103, even_bits gives 0 (three bits) and pf_of gives 1 (two bits).
int even_bits(uint32_t v) { return __builtin_popcount(v) % 2 == 0; }
int pf_of(uint32_t r) { return even_bits(r & 0xFF); }
// Sign-extends the low byte and drops the rest. The overflow checks compare a sum of such values
// with the sign-extended result: 0x7F + 1 is 128, but s8(0x80) is -128, so OF is 1.
int s8(uint32_t v) { return int8_t(uint8_t(v)); }
int s16(uint32_t v) { return int16_t(uint16_t(v)); }

// Every 16-bit operand pair worth a look: the edges, then a fixed random sample.
std::vector<std::pair<uint32_t, uint32_t>> word_pairs() {
    // Values on both sides of the places where a flag turns: the low nibble for AF, bit 7, the
    // byte's end, bit 15 for the sign and the word's end for the carry. The 14 values make 196
    // pairs.
    const uint32_t edges[] = {0, 1, 2, 0xF, 0x10, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (uint32_t a : edges)
        for (uint32_t b : edges) v.push_back({a, b});
    // The standard fixes the sequence of mt19937 for a given seed, and a brace list evaluates left
    // to right, so a failing pair comes back on the next run.
    std::mt19937 rng(1234);
    for (int i = 0; i < 100000; i++) v.push_back({rng() & 0xFFFF, rng() & 0xFFFF});
    return v;
}

TEST(Alu, ByteAddAndSubtractMatchTheFlagMeaningsForEveryOperand) {
    for (uint32_t a = 0; a < 256; a++)
        for (uint32_t b = 0; b < 256; b++) {
            set_flags(1);
            // The second operand carries a foreign high byte that must come through unchanged,
            // even when the low byte carries out: 0xFF + 0xAB01 gives 0xAB00 with CF 1.
            uint32_t r = kit_add8(a, 0xAB00 | b);
            uint32_t s = (a + b) & 0xFF;
            ASSERT_EQ(r, 0xAB00 | s);
            // For 0x7F + 1, s is 0x80: CF 0, ZF 0, SF 1, OF 1 (128 against -128), PF 0 (one bit
            // set), AF 1 (15 + 1 passes 15).
            Flags want{a + b > 0xFF, s == 0, int(s >> 7), s8(a) + s8(b) != s8(s), pf_of(s), (a & 15) + (b & 15) > 15};
            ASSERT_EQ(flags(), want) << "add8 " << a << " " << b;
            ASSERT_EQ(cpu_regs.DF, 1);

            set_flags(0);
            // Masked before the comparison, so only the low byte of what kit_sub8 returns is
            // checked.
            uint32_t d = kit_sub8(a, b) & 0xFF;
            ASSERT_EQ(d, (a - b) & 0xFF);
            // CF and AF are borrows here. For 0 - 1, d is 0xFF: CF 1, SF 1, OF 0 since -1 fits, PF
            // 1 with eight bits set, AF 1.
            want = {a < b, a == b, int(d >> 7), s8(a) - s8(b) != s8(d), pf_of(d), (a & 15) < (b & 15)};
            ASSERT_EQ(flags(), want) << "sub8 " << a << " " << b;
        }
}

TEST(Alu, ByteUnaryAndSingleShiftsForEveryOperand) {
    for (uint32_t a = 0; a < 256; a++) {
        set_flags(0);
        uint32_t r = kit_neg8(a) & 0xFF;
        ASSERT_EQ(r, (0x100 - a) & 0xFF);
        // Negation is 0 - a, so any operand but 0 borrows and any nonzero low nibble sets AF. Only
        // 0x80 overflows, as +128 has no signed byte.
        Flags want{a != 0, r == 0, int(r >> 7), a == 0x80, pf_of(r), (a & 15) != 0};
        ASSERT_EQ(flags(), want) << "neg8 " << a;

        // No preset here: the flags are those kit_neg8 left. For a = 0 it left AF 0, so the AF of
        // 1 expected below has to come from the shift.
        r = kit_shl1_8(0x1200 | a);
        uint32_t s = (a << 1) & 0xFF;
        ASSERT_EQ(r, 0x1200 | s);
        // OF tells that the sign changed, old bit 7 against old bit 6: 0x40 becomes 0x80 with CF
        // 0, SF 1 and OF 1.
        want = {int(a >> 7), s == 0, int((a >> 6) & 1), int(((a >> 7) ^ (a >> 6)) & 1), pf_of(s), 1};
        ASSERT_EQ(flags(), want) << "shl1_8 " << a;

        r = kit_shr1_8(a);
        ASSERT_EQ(r, a >> 1);
        // A zero enters at the top, so SF is 0 and OF is the old sign: 0x81 gives 0x40 with CF 1
        // and OF 1.
        want = {int(a & 1), (a >> 1) == 0, 0, int(a >> 7), pf_of(a >> 1), 1};
        ASSERT_EQ(flags(), want) << "shr1_8 " << a;
    }
}

// AND, OR and XOR: no carry, no overflow, AF 0 where the 8086 leaves it
// undefined; SF, ZF and PF from the result; DF untouched.
TEST(Alu, LogicalOperationsForEveryByteAndSampledWords) {
    // One row per operation lets the same loops check all three; the lambdas capture nothing and
    // so convert to plain function pointers.
    struct Op {
        const char* name;
        uint32_t (*op8)(uint32_t, uint32_t);
        uint32_t (*op16)(uint32_t, uint32_t);
        uint32_t (*want)(uint32_t, uint32_t);
    };
    const Op ops[] = {
        {"and", kit_and8, kit_and16, [](uint32_t a, uint32_t b) { return a & b; }},
        {"or", kit_or8, kit_or16, [](uint32_t a, uint32_t b) { return a | b; }},
        {"xor", kit_xor8, kit_xor16, [](uint32_t a, uint32_t b) { return a ^ b; }},
    };
    for (const Op& op : ops) {
        for (uint32_t a = 0; a < 256; a++)
            for (uint32_t b = 0; b < 256; b++) {
                set_flags(1);
                // The foreign high bytes 0x5A and 0xA5 have no bit in common, so OR and XOR would
                // show 0xFF above the byte if the result were not cut.
                uint32_t r = op.op8(0x5A00 | a, 0xA500 | b);
                uint32_t w = op.want(a, b);
                ASSERT_EQ(r, w) << op.name << "8 gives the byte alone";
                ASSERT_EQ(flags(), (Flags{0, w == 0, int(w >> 7), 0, pf_of(w), 0})) << op.name << "8 " << a << " " << b;
                ASSERT_EQ(cpu_regs.DF, 1);
            }
        for (auto [a, b] : word_pairs()) {
            set_flags(1);
            uint32_t r = op.op16(0x70000 | a, 0x80000 | b);
            uint32_t w = op.want(a, b);
            ASSERT_EQ(r, w) << op.name << "16 gives the word alone";
            // PF comes from the low byte even for a word: a result of 0x0100 has PF 1.
            ASSERT_EQ(flags(), (Flags{0, w == 0, int(w >> 15), 0, pf_of(w), 0})) << op.name << "16 " << a << " " << b;
        }
    }
}

TEST(Alu, WordArithmeticMatchesTheFlagMeanings) {
    // Both values of the incoming carry are tried on all four operations. The sums expected of
    // kit_add16 and kit_sub16 leave it out, so those two must ignore CF.
    for (auto [a, b] : word_pairs())
        for (int carry = 0; carry < 2; carry++) {
            set_flags(carry);
            uint32_t r = kit_add16(a, 0x50000 | b) ;
            uint32_t s = (a + b) & 0xFFFF;
            ASSERT_EQ(r, 0x50000 | s);
            ASSERT_EQ(flags(), (Flags{a + b > 0xFFFF, s == 0, int(s >> 15), s16(a) + s16(b) != s16(s), pf_of(s),
                                      (a & 15) + (b & 15) > 15}));

            set_flags(carry);
            r = kit_adc16(a, b);
            // The result is not cut to a word: 0xFFFF + 0xFFFF + 1 comes back as 0x1FFFF, and the
            // check below reads the carry from bit 16.
            ASSERT_EQ(r, a + b + carry);
            s = r & 0xFFFF;
            ASSERT_EQ(flags(), (Flags{r > 0xFFFF, s == 0, int(s >> 15), s16(a) + s16(b) + carry != s16(s), pf_of(s),
                                      (a & 15) + (b & 15) + carry > 15}));

            set_flags(carry);
            r = kit_sub16(a, b) & 0xFFFF;
            ASSERT_EQ(r, (a - b) & 0xFFFF);
            ASSERT_EQ(flags(), (Flags{a < b, a == b, int(r >> 15), s16(a) - s16(b) != s16(r), pf_of(r),
                                      (a & 15) < (b & 15)}));

            set_flags(carry);
            r = kit_sbb16(a, b) & 0xFFFF;
            ASSERT_EQ(r, (a - b - carry) & 0xFFFF);
            // b + carry is formed in 32 bits, so b = 0xFFFF with a carry is 0x10000 and borrows
            // from every a. ZF follows the result, not a == b: 1 - 0 - 1 is zero.
            ASSERT_EQ(flags(), (Flags{a < b + carry, r == 0, int(r >> 15), s16(a) - s16(b) - carry != s16(r),
                                      pf_of(r), (a & 15) < (b & 15) + carry}));
        }
}

TEST(Alu, WordUnaryAndCarryOnlyForms) {
    for (auto [a, unused] : word_pairs()) {
        (void)unused;
        set_flags(1);
        // The carry out stays in bit 16 of the result, 0xFFFF giving 0x10000.
        ASSERT_EQ(kit_adc0_16(a), a + 1);
        set_flags(1);
        ASSERT_EQ(kit_sbb0_16(a) & 0xFFFF, (a - 1) & 0xFFFF);
        // With CF 1 going in, one is subtracted, and only 0 has to borrow for it.
        ASSERT_EQ(cpu_regs.CF, a == 0);
        set_flags(0);
        uint32_t r = kit_neg16(a) & 0xFFFF;
        ASSERT_EQ(r, (0x10000 - a) & 0xFFFF);
        ASSERT_EQ(flags(), (Flags{a != 0, a == 0, int(r >> 15), a == 0x8000, pf_of(r), (a & 15) != 0}));
        set_flags(0);
        r = kit_sar1_16(a);
        ASSERT_EQ(r, uint32_t(s16(a) >> 1) & 0xFFFF);
        // The sign is copied back in, so it cannot change and OF is 0: 0x8001 gives 0xC000 with CF
        // 1.
        ASSERT_EQ(flags(), (Flags{int(a & 1), r == 0, int(a >> 15), 0, pf_of(r), 1}));
        r = kit_shl1_16(0x30000 | a);
        ASSERT_EQ(r, 0x30000 | ((a << 1) & 0xFFFF));
        ASSERT_EQ(cpu_regs.OF, ((a >> 15) ^ (a >> 14)) & 1);
        r = kit_shr1_16(a);
        ASSERT_EQ(r, a >> 1);
        ASSERT_EQ(flags(), (Flags{int(a & 1), r == 0, 0, int(a >> 15), pf_of(r), 1}));
    }
}

// Counted shifts against a bit-at-a-time reference: CF is the last bit
// shifted out, so counts past the width leave 0 (or the sign) there. The
// count is its low five bits over the whole of CL's range.
TEST(Alu, CountedShiftsFollowABitAtATimeReference) {
    std::mt19937 rng(99);
    std::vector<uint32_t> values = {0, 1, 0x8000, 0x8001, 0x7FFF, 0xFFFF, 0x1234};
    for (int i = 0; i < 400; i++) values.push_back(rng() & 0xFFFF);
    for (uint32_t a : values)
        for (uint32_t c = 0; c < 256; c++) {
            // A count of 33 therefore acts as 1, and 32 as 0.
            uint32_t n = c & 31;
            uint32_t l = a, r = a, s = a;
            int cl = 0, cr = 0, cs = 0;
            for (uint32_t k = 0; k < n; k++) {
                cl = (l >> 15) & 1, l = (l << 1) & 0xFFFF;
                cr = r & 1, r >>= 1;
                // The old bit 15 is put back at each step, so a negative value ends as 0xFFFF and
                // goes on shifting out ones.
                cs = s & 1, s = (s >> 1) | (s & 0x8000);
            }
            set_flags(1);
            uint32_t got = kit_shl16(a, c);
            if (n == 0) {
                ASSERT_EQ(got, a);
                ASSERT_EQ(flags(), (Flags{1, 1, 1, 1, 1, 1})) << "a count of 0 changes no flag";
            } else {
                // Bits pushed past the word stay in the returned value, 0x8001 shifted by 1 giving
                // 0x10002; a caller that wants the word masks it.
                ASSERT_EQ(got, uint32_t(uint64_t(a) << n));
                // OF is the new sign against the last bit out at every nonzero count, not just at
                // 1.
                ASSERT_EQ(flags(), (Flags{cl, l == 0, int(l >> 15), int((l >> 15) ^ cl), pf_of(l), 1}))
                    << std::hex << a << " shl " << n;
            }
            set_flags(1);
            got = kit_shr16(a, c);
            ASSERT_EQ(got, n == 0 ? a : r);
            if (n != 0) {
                // OF is the old sign for a count of 1 and 0 for longer ones, unlike the left
                // shift.
                ASSERT_EQ(flags(), (Flags{cr, r == 0, 0, n == 1 ? int(a >> 15) : 0, pf_of(r), 1}))
                    << std::hex << a << " shr " << n;
            }
            set_flags(1);
            got = kit_sar16(a, c);
            ASSERT_EQ(got, n == 0 ? a : s);
            if (n != 0) {
                ASSERT_EQ(flags(), (Flags{cs, s == 0, int(s >> 15), 0, pf_of(s), 1}))
                    << std::hex << a << " sar " << n;
            }
        }
}

TEST(Alu, MultiplicationSetsOnlyItsFlags) {
    for (uint32_t al = 0; al < 256; al++)
        for (uint32_t x = 0; x < 256; x++) {
            set_flags(1);
            // The 0x55 in AH must not enter the product and is overwritten by its high byte.
            cpu_regs.AX = uint16_t(0x5500 | al);
            kit_mul8(0x300 | x);
            uint32_t p = al * x;
            ASSERT_EQ(cpu_regs.AX, p);
            // SF and AF are expected as preset, here 1 and in the word loop 0. ZF looks at the low
            // half only, PF at the whole product: 0x10 * 0x10 is 0x100, giving CF, OF and ZF 1 but
            // PF 0.
            ASSERT_EQ(flags(), (Flags{p > 0xFF, (p & 0xFF) == 0, 1, p > 0xFF, even_bits(p), 1}));
        }
    for (auto [a, b] : word_pairs()) {
        set_flags(0);
        cpu_regs.AX = uint16_t(a);
        kit_mul16(b);
        uint32_t p = a * b;
        ASSERT_EQ(dx_ax(), p);
        ASSERT_EQ(flags(), (Flags{p > 0xFFFF, (p & 0xFFFF) == 0, 0, p > 0xFFFF, even_bits(p), 0}));
    }
}

TEST(Alu, DivisionMatchesTruncatingArithmeticAndTheFlagRules) {
    std::mt19937 rng(5);
    for (int i = 0; i < 100000; i++) {
        uint32_t n = rng(), d = rng() & 0xFFFF;
        // Zero divisors belong to the divide-error test, and the reference division below could
        // not be evaluated with one.
        if (d == 0) continue;
        set_dx_ax(n);
        if (n / d <= 0xFFFF) {
            kit_div16(d, 0);
            uint16_t q = uint16_t(n / d), r = uint16_t(n % d);
            ASSERT_EQ(cpu_regs.AX, q);
            ASSERT_EQ(cpu_regs.DX, r);
            // CF is set when the remainder's low two bits are 1 or 2, ZF only for remainder 0 with
            // an odd quotient, PF by the parity of quotient XOR remainder. For 7 / 2, q is 3 and r
            // is 1: CF 1, ZF 0, PF 0.
            ASSERT_EQ(flags(), (Flags{(r & 3) == 1 || (r & 3) == 2, r == 0 ? q & 1 : 0, 0, 0, even_bits(q ^ r), 0}));
        }
        // 64 bits keep the reference defined for 0x80000000 / -1, whose quotient does not fit an
        // int32_t.
        int64_t sn = int32_t(n), sd = s16(d);
        // Loaded again because kit_div16 may have replaced DX:AX with its remainder and quotient.
        set_dx_ax(n);
        if (sn / sd >= -32768 && sn / sd <= 32767) {
            kit_idiv16(d, 0);
            ASSERT_EQ(int16_t(cpu_regs.AX), sn / sd);
            ASSERT_EQ(int16_t(cpu_regs.DX), sn % sd);
        }
    }
}

// Byte division: AL the quotient, AH the remainder, the flags by the same
// rules as the word forms; every dividend against a spread of divisors.
TEST(Alu, ByteDivisionMatchesTruncatingArithmeticAndTheFlagRules) {
    // The step of 7 shares no factor with 256, so the low byte of the dividend takes all its
    // values while the high byte climbs.
    for (uint32_t n = 0; n < 0x10000; n += 7)
        for (uint32_t d : {1u, 2u, 3u, 7u, 10u, 0x7Fu, 0x80u, 0x81u, 160u, 0xFEu, 0xFFu}) {
            cpu_regs.AX = uint16_t(n);
            // SF, OF and AF start at 1 and are expected to be 0, so the division has to clear
            // them.
            set_flags(1);
            if (n / d <= 0xFF) {
                kit_div8(0x300 | d, 0);
                uint32_t q = n / d, r = n % d;
                ASSERT_EQ(cpu_regs.AX, r << 8 | q) << n << " / " << d;
                ASSERT_EQ(flags(), (Flags{(r & 3) == 1 || (r & 3) == 2, r == 0 ? int(q & 1) : 0, 0, 0,
                                          even_bits(q ^ r), 0}));
            }
            // The same divisor bytes read as signed: 0x80 is -128, 160 is -96 and 0xFF is -1.
            int32_t sn = s16(n), sd = s8(d);
            cpu_regs.AX = uint16_t(n);
            if (sn / sd >= -128 && sn / sd <= 127) {
                kit_idiv8(d, 0);
                ASSERT_EQ(s8(cpu_regs.AX), sn / sd) << sn << " / " << sd;
                ASSERT_EQ(s8(cpu_regs.AX >> 8), sn % sd) << sn << " / " << sd;
            }
        }
    cpu_regs.AX = 0xFFF9;  // -7 / 2: -3 remainder -1
    kit_idiv8(2, 0);
    EXPECT_EQ(cpu_regs.AX, 0xFFFD);
    cpu_regs.AX = 1599;  // the console's last row start + 159: row 9
    kit_div8(160, 0);
    EXPECT_EQ(cpu_regs.AX, 0x9F09);
}

TEST(Alu, EdgeCasesOfTheTable) {
    // Starts each case from clear flags and takes the snapshot right after the operation, before
    // another can disturb it.
    auto run = [](auto op) {
        set_flags(0);
        uint32_t r = op();
        return std::pair{r, flags()};
    };
    auto [r1, f1] = run([] { return kit_add8(0xFF, 0x1201); });
    EXPECT_EQ(r1, 0x1200u);
    EXPECT_EQ(f1, (Flags{1, 1, 0, 0, 1, 1}));
    auto [r2, f2] = run([] { return kit_sub16(0, 1); });
    EXPECT_EQ(r2 & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(f2, (Flags{1, 0, 1, 0, 1, 1}));
    auto [r3, f3] = run([] { return kit_neg16(0x8000); });
    EXPECT_EQ(r3 & 0xFFFF, 0x8000u);
    EXPECT_EQ(f3.cf + f3.of, 2);
    auto [r4, f4] = run([] { return kit_neg8(0); });
    EXPECT_EQ(r4 & 0xFF, 0u);
    EXPECT_EQ(f4.cf, 0);
    EXPECT_EQ(f4.zf, 1);
    auto [r5, f5] = run([] { return kit_shl16(0x8001, 1); });
    EXPECT_EQ(r5 & 0xFFFF, 0x0002u);
    EXPECT_EQ(f5.cf + f5.of, 2);
    set_flags(1);
    EXPECT_EQ(kit_shl16(0x1234, 32), 0x1234u);
    EXPECT_EQ(flags(), (Flags{1, 1, 1, 1, 1, 1}));
    // The set bit leaves at step 16 and step 17 shifts out a zero, so CF is 0.
    auto [r6, f6] = run([] { return kit_shr16(0x8000, 17); });
    EXPECT_EQ(r6, 0u);
    EXPECT_EQ(f6, (Flags{0, 1, 0, 0, 1, 1}));
    auto [r7, f7] = run([] { return kit_sar16(0x8000, 20); });
    EXPECT_EQ(r7, 0xFFFFu);
    EXPECT_EQ(f7.cf, 1);
    EXPECT_EQ(kit_shr16(0x8000, 16), 0u);
    EXPECT_EQ(cpu_regs.CF, 1) << "exactly 16: CF is bit 15";
    kit_shl16(0x0001, 16);
    EXPECT_EQ(cpu_regs.CF, 1) << "exactly 16: CF is old bit 0";

    set_dx_ax(0x00010000);
    kit_div16(2, 0);
    EXPECT_EQ(cpu_regs.AX, 0x8000);
    EXPECT_EQ(cpu_regs.DX, 0);
    EXPECT_EQ(cpu_regs.ZF, 0);
    EXPECT_EQ(cpu_regs.CF, 0);
    set_dx_ax(0xFFFFFFF9);
    kit_idiv16(2, 0);
    EXPECT_EQ(cpu_regs.AX, 0xFFFD);
    EXPECT_EQ(cpu_regs.DX, 0xFFFF);
    // The remainder -1 ends in binary 11, neither 1 nor 2, so CF is 0; 0xFFFD XOR 0xFFFF is 2, a
    // single bit, so PF is 0.
    EXPECT_EQ(flags().cf + flags().zf + flags().pf, 0);
    set_dx_ax(7);
    kit_idiv16(2, 0);
    EXPECT_EQ(dx_ax(), 0x00010003u);
    EXPECT_EQ(cpu_regs.CF, 1);
    cpu_regs.AX = 0x10;
    kit_mul8(0x10);
    EXPECT_EQ(cpu_regs.AX, 0x0100);
    EXPECT_EQ(cpu_regs.CF + cpu_regs.OF + cpu_regs.ZF, 3);
}

// A division that cannot be done is the machine's divide-error stop at the
// dividing instruction, with the registers untouched.
TEST(Alu, DivideErrorsStopTheRunAndChangeNoRegister) {
    // The byte cases use only the low word of dx_ax, as AX.
    struct Case {
        uint32_t dx_ax, divisor;
        bool is_signed;
        const char* why;
    };
    static const Case cases[] = {
        {0x00010000, 1, false, "quotient 10000h does not fit"},
        {0x12345678, 0, false, "zero divisor"},
        {0x80000000, 0xFFFF, true, "8000:0000 / -1 does not fit"},
        {0x00008000, 1, true, "quotient +32768 does not fit"},
        {5, 0, true, "zero divisor, signed"},
    };
    static const Case byte_cases[] = {
        {0x0100, 1, false, "byte quotient 100h does not fit"},
        {0xFFFF, 0x100, false, "only the divisor's low byte counts: zero"},
        {0x8000, 0xFF, true, "-32768 / -1 does not fit a byte"},
        {0x0080, 1, true, "byte quotient +128 does not fit"},
        {0xFF7F, 1, true, "byte quotient -129 does not fit"},
    };
    // Static, so that the lambdas handed to the machine can reach the current case without a
    // capture.
    static const Case* c;
    for (const Case& each : cases) {
        c = &each;
        RoutineMachine m(0x3173);
        // Loaded before the run, so that the registers in its result can be compared with what
        // went in.
        set_dx_ax(c->dx_ax);
        cpu_regs.CS = 0x231F;
        testing::internal::CaptureStderr();
        CallResult r = m.run(
            [] {
                // The expected message names CS and the offset passed to the helper, so CS is set
                // in the body, right before the division.
                cpu_regs.CS = 0x231F;
                if (c->is_signed) kit_idiv16(c->divisor, 0x0123);
                else kit_div16(c->divisor, 0x0123);
            },
            RoutineKind::FAR, {});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.stopped) << c->why;
        EXPECT_EQ(err, "rekode: divide error at 231F:0123\n") << c->why;
        EXPECT_EQ((uint32_t(r.regs.DX) << 16) | r.regs.AX, c->dx_ax) << c->why;
    }
    for (const Case& each : byte_cases) {
        c = &each;
        RoutineMachine m(0x3173);
        // A fresh machine and another offset, 0x0456, for each byte case; DX is not loaded, and
        // only AX is compared afterwards.
        cpu_regs.AX = uint16_t(c->dx_ax);
        testing::internal::CaptureStderr();
        CallResult r = m.run(
            [] {
                cpu_regs.CS = 0x231F;
                if (c->is_signed) kit_idiv8(c->divisor, 0x0456);
                else kit_div8(c->divisor, 0x0456);
            },
            RoutineKind::FAR, {});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.stopped) << c->why;
        EXPECT_EQ(err, "rekode: divide error at 231F:0456\n") << c->why;
        EXPECT_EQ(r.regs.AX, c->dx_ax) << c->why;
    }
}

}  // namespace
