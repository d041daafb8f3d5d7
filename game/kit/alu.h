// Flag-exact 8086 arithmetic for translated code. Each helper takes its
// operands as values, returns the result for the caller to store, and sets
// the flags it names in cpu_regs; flags it does not name keep their values.
// The values are fixed also where the 8086 leaves a flag undefined, so that
// every program behaves the same whatever the flags are later used for.
#pragma once

#include <cstdint>
#include <cstring>

#include "machine/cpu.h"

// The kit's forms for an x86-64 host in the GNU assembler syntax (GCC,
// Clang, MinGW); elsewhere each has a plain C++ form.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KIT_X86_64_ASM 1
#else
#define KIT_X86_64_ASM 0
#endif

// The host's own ADD, ADC, SUB, SBB and NEG set CF, ZF, SF, OF, PF and AF
// as the 8086's do, for bytes and words alike. On an x86-64 host the
// helpers below take the six flags from it (LAHF gives FLAGS bits 0-7, SETO
// the overflow) and store them at once through the table that POPF spreads
// a FLAGS word with; elsewhere each flag is worked out on its own.
#if KIT_X86_64_ASM
namespace kit_alu_detail {

// CF to AF from the host's LAHF and SETO bytes (AH and AL of `ah_of`); DF,
// the next byte, is kept.
inline void store_host_flags(uint16_t ah_of) {
    using namespace cpu_flags_detail;
    const uint64_t bytes = TABLES.bytes_of_low[ah_of >> 8] | uint64_t(ah_of & 1u) << 24;
    const uint32_t low = uint32_t(bytes);
    const uint16_t high = uint16_t(bytes >> 32);
    std::memcpy(flag_bytes(cpu_regs), &low, 4);
    std::memcpy(flag_bytes(cpu_regs) + 4, &high, 2);
}

// flags_<op>(x, y): the flags of the host's `op` with x its destination;
// an ADC or SBB first puts the carry c into the host's CF.
#define KIT_HOST_FLAGS_OP(name, op, width, T)                                    \
    inline void name(T x, T y) {                                                 \
        uint16_t ah_of;                                                          \
        asm(op " %" width "[y], %" width "[x]\n\tlahf\n\tseto %%al"             \
            : [x] "+r"(x), "=a"(ah_of)                                           \
            : [y] "r"(y)                                                         \
            : "cc");                                                             \
        store_host_flags(ah_of);                                                 \
    }
#define KIT_HOST_FLAGS_CARRY_OP(name, op)                                        \
    inline void name(uint16_t x, uint16_t y, uint8_t c) {                        \
        uint16_t ah_of;                                                          \
        asm("shrb %[c]\n\t" op " %w[y], %w[x]\n\tlahf\n\tseto %%al"           \
            : [x] "+r"(x), [c] "+r"(c), "=a"(ah_of)                              \
            : [y] "r"(y)                                                         \
            : "cc");                                                             \
        store_host_flags(ah_of);                                                 \
    }
KIT_HOST_FLAGS_OP(flags_add8, "addb", "b", uint8_t)
KIT_HOST_FLAGS_OP(flags_add16, "addw", "w", uint16_t)
KIT_HOST_FLAGS_OP(flags_sub8, "subb", "b", uint8_t)
KIT_HOST_FLAGS_OP(flags_sub16, "subw", "w", uint16_t)
KIT_HOST_FLAGS_CARRY_OP(flags_adc16, "adcw")
KIT_HOST_FLAGS_CARRY_OP(flags_sbb16, "sbbw")
#undef KIT_HOST_FLAGS_OP
#undef KIT_HOST_FLAGS_CARRY_OP

}  // namespace kit_alu_detail
#endif

// A word as the signed value a signed comparison or jump reads.
constexpr int16_t s16(uint16_t v) { return int16_t(v); }

// 1 when the low byte of v has an even number of one bits.
inline uint8_t kit_parity(uint32_t v) {
    return uint8_t(~__builtin_popcount(v & 0xFFu) & 1u);
}

inline void kit_szp8(uint32_t r) {
    cpu_regs.ZF = (r & 0xFFu) == 0;
    cpu_regs.SF = (r >> 7) & 1u;
    cpu_regs.PF = kit_parity(r);
}

inline void kit_szp16(uint32_t r) {
    cpu_regs.ZF = (r & 0xFFFFu) == 0;
    cpu_regs.SF = (r >> 15) & 1u;
    cpu_regs.PF = kit_parity(r);
}

// ADD r/m8: b with its low byte replaced by the sum.
inline uint32_t kit_add8(uint32_t a, uint32_t b) {
    uint32_t s = (a & 0xFFu) + (b & 0xFFu);
#if KIT_X86_64_ASM
    kit_alu_detail::flags_add8(uint8_t(b), uint8_t(a));
#else
    cpu_regs.CF = (s >> 8) & 1u;
    cpu_regs.OF = (((a ^ s) & (b ^ s)) >> 7) & 1u;
    cpu_regs.AF = ((a ^ b ^ s) >> 4) & 1u;
    kit_szp8(s);
#endif
    return (b & ~0xFFu) | (s & 0xFFu);
}

// ADD r/m16: b with its low word replaced by the sum.
inline uint32_t kit_add16(uint32_t a, uint32_t b) {
    uint32_t s = (a & 0xFFFFu) + (b & 0xFFFFu);
#if KIT_X86_64_ASM
    kit_alu_detail::flags_add16(uint16_t(b), uint16_t(a));
#else
    cpu_regs.CF = (s >> 16) & 1u;
    cpu_regs.OF = (((a ^ s) & (b ^ s)) >> 15) & 1u;
    cpu_regs.AF = ((a ^ b ^ s) >> 4) & 1u;
    kit_szp16(s);
#endif
    return (b & ~0xFFFFu) | (s & 0xFFFFu);
}

// ADC: a + b + CF as a 17-bit sum.
inline uint32_t kit_adc16(uint32_t a, uint32_t b) {
    a &= 0xFFFFu;
    b &= 0xFFFFu;
    uint32_t s = a + b + cpu_regs.CF;
#if KIT_X86_64_ASM
    kit_alu_detail::flags_adc16(uint16_t(a), uint16_t(b), cpu_regs.CF);
#else
    cpu_regs.CF = (s >> 16) & 1u;
    cpu_regs.OF = (((a ^ s) & (b ^ s)) >> 15) & 1u;
    cpu_regs.AF = ((a ^ b ^ s) >> 4) & 1u;
    kit_szp16(s);
#endif
    return s;
}

inline uint32_t kit_adc0_16(uint32_t a) { return kit_adc16(a, 0); }

// SUB or CMP of bytes: a - b.
inline uint32_t kit_sub8(uint32_t a, uint32_t b) {
    uint32_t d = a - b;
#if KIT_X86_64_ASM
    kit_alu_detail::flags_sub8(uint8_t(a), uint8_t(b));
#else
    cpu_regs.CF = (a & 0xFFu) < (b & 0xFFu);
    cpu_regs.OF = (((a ^ b) & (a ^ d)) >> 7) & 1u;
    cpu_regs.AF = ((a ^ b ^ d) >> 4) & 1u;
    kit_szp8(d);
#endif
    return d;
}

// SUB or CMP of words: a - b.
inline uint32_t kit_sub16(uint32_t a, uint32_t b) {
    uint32_t d = a - b;
#if KIT_X86_64_ASM
    kit_alu_detail::flags_sub16(uint16_t(a), uint16_t(b));
#else
    cpu_regs.CF = (a & 0xFFFFu) < (b & 0xFFFFu);
    cpu_regs.OF = (((a ^ b) & (a ^ d)) >> 15) & 1u;
    cpu_regs.AF = ((a ^ b ^ d) >> 4) & 1u;
    kit_szp16(d);
#endif
    return d;
}

// SBB: a - b - CF.
inline uint32_t kit_sbb16(uint32_t a, uint32_t b) {
    a &= 0xFFFFu;
    b &= 0xFFFFu;
    uint32_t c = cpu_regs.CF;
    uint32_t d = a - b - c;
#if KIT_X86_64_ASM
    kit_alu_detail::flags_sbb16(uint16_t(a), uint16_t(b), uint8_t(c));
#else
    cpu_regs.CF = a < b + c;
    cpu_regs.OF = (((a ^ b) & (a ^ d)) >> 15) & 1u;
    cpu_regs.AF = ((a ^ b ^ d) >> 4) & 1u;
    kit_szp16(d);
#endif
    return d;
}

inline uint32_t kit_sbb0_16(uint32_t a) { return kit_sbb16(a, 0); }

inline uint32_t kit_neg8(uint32_t a) {
    uint32_t r = 0u - a;
#if KIT_X86_64_ASM
    kit_alu_detail::flags_sub8(0, uint8_t(a));  // NEG's flags are those of 0 - a
#else
    cpu_regs.CF = (a & 0xFFu) != 0;
    cpu_regs.OF = (a & 0xFFu) == 0x80u;
    cpu_regs.AF = ((a ^ r) >> 4) & 1u;
    kit_szp8(r);
#endif
    return r;
}

inline uint32_t kit_neg16(uint32_t a) {
    uint32_t r = 0u - a;
#if KIT_X86_64_ASM
    kit_alu_detail::flags_sub16(0, uint16_t(a));
#else
    cpu_regs.CF = (a & 0xFFFFu) != 0;
    cpu_regs.OF = (a & 0xFFFFu) == 0x8000u;
    cpu_regs.AF = ((a ^ r) >> 4) & 1u;
    kit_szp16(r);
#endif
    return r;
}

// AND, OR and XOR; TEST is an AND whose result is dropped. CF and OF are
// cleared, SF, ZF and PF follow the result, and AF, which the 8086 leaves
// undefined, is 0. The result is returned alone (the low byte or word).
inline uint32_t kit_logic8(uint32_t r) {
    cpu_regs.CF = cpu_regs.OF = cpu_regs.AF = 0;
    kit_szp8(r);
    return r & 0xFFu;
}

inline uint32_t kit_logic16(uint32_t r) {
    cpu_regs.CF = cpu_regs.OF = cpu_regs.AF = 0;
    kit_szp16(r);
    return r & 0xFFFFu;
}

inline uint32_t kit_and8(uint32_t a, uint32_t b) { return kit_logic8(a & b); }
inline uint32_t kit_and16(uint32_t a, uint32_t b) { return kit_logic16(a & b); }
inline uint32_t kit_or8(uint32_t a, uint32_t b) { return kit_logic8(a | b); }
inline uint32_t kit_or16(uint32_t a, uint32_t b) { return kit_logic16(a | b); }
inline uint32_t kit_xor8(uint32_t a, uint32_t b) { return kit_logic8(a ^ b); }
inline uint32_t kit_xor16(uint32_t a, uint32_t b) { return kit_logic16(a ^ b); }

// SHL by 1: a with its low byte (word) replaced.
inline uint32_t kit_shl1_8(uint32_t a) {
    uint32_t r = (a << 1) & 0xFFu;
    cpu_regs.CF = (a >> 7) & 1u;
    cpu_regs.OF = ((a >> 7) ^ (a >> 6)) & 1u;
    cpu_regs.AF = 1;
    kit_szp8(r);
    return (a & ~0xFFu) | r;
}

inline uint32_t kit_shl1_16(uint32_t a) {
    uint32_t r = (a << 1) & 0xFFFFu;
    cpu_regs.CF = (a >> 15) & 1u;
    cpu_regs.OF = ((a >> 15) ^ (a >> 14)) & 1u;
    cpu_regs.AF = 1;
    kit_szp16(r);
    return (a & ~0xFFFFu) | r;
}

inline uint32_t kit_shr1_8(uint32_t a) {
    a &= 0xFFu;
    uint32_t r = a >> 1;
    cpu_regs.CF = a & 1u;
    cpu_regs.OF = (a >> 7) & 1u;
    cpu_regs.AF = 1;
    kit_szp8(r);
    return r;
}

inline uint32_t kit_shr1_16(uint32_t a) {
    a &= 0xFFFFu;
    uint32_t r = a >> 1;
    cpu_regs.CF = a & 1u;
    cpu_regs.OF = (a >> 15) & 1u;
    cpu_regs.AF = 1;
    kit_szp16(r);
    return r;
}

inline uint32_t kit_sar1_16(uint32_t a) {
    a &= 0xFFFFu;
    uint32_t r = (a >> 1) | (a & 0x8000u);
    cpu_regs.CF = a & 1u;
    cpu_regs.OF = 0;
    cpu_regs.AF = 1;
    kit_szp16(r);
    return r;
}

// ROR and ROL by 1: only CF and OF change; a with its low byte (word) replaced.
inline uint32_t kit_ror1_8(uint32_t a) {
    uint32_t v = a & 0xFFu;
    uint32_t r = ((v >> 1) | (v << 7)) & 0xFFu;
    cpu_regs.CF = (r >> 7) & 1u;
    cpu_regs.OF = ((r >> 7) ^ (r >> 6)) & 1u;
    return (a & ~0xFFu) | r;
}

inline uint32_t kit_ror1_16(uint32_t a) {
    uint32_t v = a & 0xFFFFu;
    uint32_t r = ((v >> 1) | (v << 15)) & 0xFFFFu;
    cpu_regs.CF = (r >> 15) & 1u;
    cpu_regs.OF = ((r >> 15) ^ (r >> 14)) & 1u;
    return (a & ~0xFFFFu) | r;
}

inline uint32_t kit_rol1_16(uint32_t a) {
    uint32_t v = a & 0xFFFFu;
    uint32_t r = ((v << 1) | (v >> 15)) & 0xFFFFu;
    cpu_regs.CF = r & 1u;
    cpu_regs.OF = (r ^ (r >> 15)) & 1u;
    return (a & ~0xFFFFu) | r;
}

// SHL r/m16, CL: the 32-bit shifted value; CF is its bit 16, so a count above
// 16 leaves CF 0. A count of 0 after masking changes nothing.
inline uint32_t kit_shl16(uint32_t a, uint32_t c) {
    uint32_t n = c & 0x1Fu;
    a &= 0xFFFFu;
    if (n == 0) return a;
    uint32_t v = uint32_t(uint64_t(a) << n);
    cpu_regs.CF = (v >> 16) & 1u;
    cpu_regs.OF = ((v >> 15) ^ cpu_regs.CF) & 1u;
    cpu_regs.AF = 1;
    kit_szp16(v);
    return v;
}

inline uint32_t kit_shr16(uint32_t a, uint32_t c) {
    uint32_t n = c & 0x1Fu;
    a &= 0xFFFFu;
    if (n == 0) return a;
    uint32_t r = n >= 16 ? 0u : a >> n;
    cpu_regs.CF = n <= 16 ? (a >> (n - 1)) & 1u : 0u;
    cpu_regs.OF = n == 1 ? (a >> 15) & 1u : 0u;
    cpu_regs.AF = 1;
    kit_szp16(r);
    cpu_regs.SF = 0;
    return r;
}

inline uint32_t kit_sar16(uint32_t a, uint32_t c) {
    uint32_t n = c & 0x1Fu;
    a &= 0xFFFFu;
    if (n == 0) return a;
    int32_t s = int16_t(uint16_t(a));
    uint32_t r = uint32_t(n >= 16 ? (s < 0 ? -1 : 0) : s >> n) & 0xFFFFu;
    cpu_regs.CF = uint32_t(s >> (n - 1)) & 1u;
    cpu_regs.OF = 0;
    cpu_regs.AF = 1;
    kit_szp16(r);
    return r;
}

// MUL r/m8: AX = AL * x.
inline void kit_mul8(uint32_t x) {
    uint32_t p = (cpu_regs.AX & 0xFFu) * (x & 0xFFu);
    cpu_regs.AX = uint16_t(p);
    cpu_regs.CF = cpu_regs.OF = (p >> 8) != 0;
    cpu_regs.ZF = (p & 0xFFu) == 0;
    cpu_regs.PF = kit_parity(p ^ (p >> 8));
}

// MUL r/m16: DX:AX = AX * x.
inline void kit_mul16(uint32_t x) {
    uint32_t p = uint32_t(cpu_regs.AX) * (x & 0xFFFFu);
    cpu_regs.AX = uint16_t(p);
    cpu_regs.DX = uint16_t(p >> 16);
    cpu_regs.CF = cpu_regs.OF = (p >> 16) != 0;
    cpu_regs.ZF = (p & 0xFFFFu) == 0;
    cpu_regs.PF = kit_parity(p ^ (p >> 8) ^ (p >> 16) ^ (p >> 24));
}

// The flags a division leaves: ZF is bit 0 of the quotient when the
// remainder is 0, CF is set for remainders ending in 01 or 10 (binary), PF
// counts all 16 bits of quotient XOR remainder.
inline void kit_div_flags(uint16_t q, uint16_t r) {
    cpu_regs.ZF = r == 0 ? (q & 1u) : 0;
    cpu_regs.CF = (r & 3u) == 1 || (r & 3u) == 2;
    cpu_regs.PF = uint8_t(~__builtin_popcount(unsigned(q ^ r)) & 1u);
    cpu_regs.SF = cpu_regs.OF = cpu_regs.AF = 0;
}

// DIV r/m8: AX / d, the quotient in AL and the remainder in AH; ip is the
// dividing instruction's offset for the divide-error stop, which leaves the
// registers as they were.
inline void kit_div8(uint32_t d, uint16_t ip) {
    uint32_t n = cpu_regs.AX;
    d &= 0xFFu;
    if (d == 0 || n / d > 0xFFu) cpu_divide_error(ip);
    uint16_t q = uint16_t(n / d), r = uint16_t(n % d);
    cpu_regs.AX = uint16_t(r << 8 | q);
    kit_div_flags(q, r);
}

// IDIV r/m8: AX / d truncating, signed; the remainder has the dividend's
// sign. A quotient outside -128..127 is the divide-error stop.
inline void kit_idiv8(uint32_t d, uint16_t ip) {
    int32_t n = int16_t(cpu_regs.AX);
    int32_t dv = int8_t(uint8_t(d));
    if (dv == 0) cpu_divide_error(ip);
    int32_t q = n / dv;
    if (q < -128 || q > 127) cpu_divide_error(ip);
    uint16_t qb = uint8_t(q), rb = uint8_t(n - q * dv);
    cpu_regs.AX = uint16_t(rb << 8 | qb);
    kit_div_flags(qb, rb);
}

// DIV r/m16: DX:AX / d; ip is the dividing instruction's offset for the
// divide-error stop, which leaves the registers as they were.
inline void kit_div16(uint32_t d, uint16_t ip) {
    uint32_t n = (uint32_t(cpu_regs.DX) << 16) | cpu_regs.AX;
    d &= 0xFFFFu;
    if (d == 0 || n / d > 0xFFFFu) cpu_divide_error(ip);
    uint16_t q = uint16_t(n / d), r = uint16_t(n % d);
    cpu_regs.AX = q;
    cpu_regs.DX = r;
    kit_div_flags(q, r);
}

// IDIV r/m16: truncating signed division; the remainder has the dividend's
// sign. 8000:0000 / -1 does not fit and is the divide-error stop.
inline void kit_idiv16(uint32_t d, uint16_t ip) {
    int64_t n = int32_t((uint32_t(cpu_regs.DX) << 16) | cpu_regs.AX);
    int64_t dv = int16_t(uint16_t(d));
    if (dv == 0) cpu_divide_error(ip);
    int64_t q = n / dv;
    if (q < -32768 || q > 32767) cpu_divide_error(ip);
    uint16_t qw = uint16_t(q), rw = uint16_t(n - q * dv);
    cpu_regs.AX = qw;
    cpu_regs.DX = rw;
    kit_div_flags(qw, rw);
}
