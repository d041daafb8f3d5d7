// The CGA program's run-length streams as its own description works them,
// byte for byte: the run stage's three kinds of code and the sequence stage
// ahead of it, each stream at the top of its block as the loader leaves it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/cga/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t DST = 0x5000;  // the block: clear of DGROUP and the stack

// A method-1 stream: its header, escape codes and data.
Bytes stream(uint32_t unpacked, uint32_t count, uint8_t flags, const Bytes& codes, const Bytes& data) {
    Bytes s = {1,
               uint8_t(unpacked),
               uint8_t(unpacked >> 8),
               uint8_t(unpacked >> 16),
               uint8_t(count),
               uint8_t(count >> 8),
               uint8_t(count >> 16),
               uint8_t(count >> 24),
               flags};
    s.insert(s.end(), codes.begin(), codes.end());
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

Bytes repeat(Bytes b, int n) {
    Bytes out;
    for (int i = 0; i < n; i++) out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST(CgaUnpack, TheWorkedStreamsByteForByte) {
    struct Case {
        Bytes s;
        Bytes out;
        const char* why;
    };
    const uint8_t X = 0x10, A = 0x20, B = 0x30, Y = 0x40, M2 = 0xE2;  // M2: the second code, the marker
    Bytes seq3 = {X};
    for (uint8_t b : repeat({A, B}, 3)) seq3.push_back(b);
    seq3.push_back(Y);
    Bytes seq1 = {X};
    for (uint8_t b : repeat({A, B}, 257)) seq1.push_back(b);
    seq1.push_back(Y);
    const Case cases[] = {
        {stream(5, 4, 0x81, {0xE1}, {0xE1, 0x04, 0x41, 0x42}), {0x41, 0x41, 0x41, 0x41, 0x42}, "E1 04 41: four bytes 41"},
        {stream(1, 2, 0x83, {0xE1, 0xE2, 0xE3}, {0xE2, 0x41}), {0x41}, "E2 41: one byte 41"},
        {stream(261, 4, 0x83, {0xE1, 0xE2, 0xE3}, {0xE3, 0x05, 0x01, 0x42}), Bytes(261, 0x42), "E3 05 01 42: 261 bytes 42"},
        {stream(1, 2, 0x83, {0xE1, 0xE2, 0xE3}, {0xE2, 0xE1}), {0xE1}, "E2 E1: the byte E1 once"},
        {stream(8, 7, 0x02, {0xE1, M2}, {X, M2, A, B, M2, 0x03, Y}), seq3, "the sequence stage first: a b three times"},
        {stream(uint32_t(seq1.size()), 7, 0x02, {0xE1, M2}, {X, M2, A, B, M2, 0x01, Y}), seq1,
         "a repeat byte of 1: the pattern 257 times"},
    };
    for (const Case& c : cases) {
        M m;
        const uint16_t paras = uint16_t((c.out.size() + 15) / 16 + 16);
        const uint16_t src = uint16_t(DST + paras - (c.s.size() + 15) / 16);
        for (size_t i = 0; i < c.s.size(); i++) cpu_memory[RoutineMachine::lin(src, 0) + i] = c.s[i];
        for (size_t i = 0; i <= c.out.size(); i++) cpu_memory[RoutineMachine::lin(DST, 0) + i] = 0xEE;
        CallResult r = m.call(Cga::Rid::res_unpack_rle, {uint16_t(0), src, uint16_t(0), DST, paras});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ((uint32_t(r.regs.DX) << 16) | r.regs.AX, c.out.size()) << c.why;
        const uint32_t at = RoutineMachine::lin(DST, 0);
        EXPECT_EQ(Bytes(cpu_memory + at, cpu_memory + at + c.out.size()), c.out) << c.why;
        // Without the sequence stage nothing lies past the output; with it the
        // intermediate moved to the block's top may.
        if (c.s[8] & 0x80) {
            EXPECT_EQ(cpu_memory[at + c.out.size()], 0xEE) << c.why << ": nothing past the output";
        }
    }
}

}  // namespace JABWELL_TEST_ID
