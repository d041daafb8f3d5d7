// The retrace wait, the retrace bit and the Hercules graphics page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(Retrace, Vga, Ega, Cga);
JABWELL_PROGRAMS(RetraceWait, Vga, Ega, Tandy);
JABWELL_PROGRAMS(InputStatus, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(HerculesCharges, Vga, Ega, Cga, Tandy);

// AND AL,8 then XOR AH,AH: AX is 0 or 8, with the flags of the XOR
// (ZF and PF set, the others clear) whatever the bit was.
TYPED_TEST(InputStatus, IsTheRetraceBitAloneWithTheFlagsOfClearingAh) {
    using P = TypeParam;
    struct Case {
        uint8_t port;
        uint16_t ax;
    };
    for (Case c : {Case{0xFF, 8}, Case{0x09, 8}, Case{0x01, 0}, Case{0xF7, 0}}) {
        GameMachine<P> m;
        m.on_in(0x3DA, [&] { return c.port; });
        cpu_regs.AX = 0xFFFF;
        cpu_regs.ZF = cpu_regs.PF = 0;
        cpu_regs.CF = cpu_regs.SF = cpu_regs.OF = 1;
        CallResult r = m.call(P::Rid::sys_read_input_status);
        EXPECT_EQ(r.regs.AX, c.ax) << int(c.port);
        EXPECT_EQ(r.regs.DX, 0x3DA);
        EXPECT_EQ((std::vector<int>{r.regs.ZF, r.regs.PF, r.regs.CF, r.regs.SF, r.regs.OF}), (std::vector<int>{1, 1, 0, 0, 0}))
            << int(c.port);
    }
}

// One block of five instructions (MOV DX,3DAh; IN AL,DX; AND AL,8;
// XOR AH,AH; RETF) and the port read's wait.
TYPED_TEST(InputStatus, ChargesItsFiveInstructionsAndTheRead) {
    using P = TypeParam;
    GameMachine<P> m;
    m.on_in(0x3DA, [] { return uint8_t(0x09); });
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::sys_read_input_status).returned);
    EXPECT_EQ(cpu_cycles - before, 5u + cpu_io_wait_in_byte);
}

TYPED_TEST(RetraceWait, WaitDuringARetraceReturnsAtTheStartOfTheNext) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint8_t answers[] = {9, 9, 1, 0, 1, 9, 9};
    size_t reads = 0;
    m.on_in(0x3DA, [&] { return answers[std::min(reads++, sizeof answers - 1)]; });
    cpu_regs.AX = 0xFFFF;
    EntryCharge charge;
    CallResult r = m.call(P::Rid::sys_wait_retrace);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(reads, 6u);
    // MOV DX; each pass's IN, then its TEST and jump; RETF.
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{1, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1}));
    EXPECT_EQ(r.regs.AX, 0xFF09) << "AL the status read last";
    EXPECT_EQ(r.regs.DX, 0x3DA);
}

// The wait's 14 bytes: the first loop's IN at 3 and its TEST at 4, the
// second's at 8 and 9, the RETF at 0Dh; each loop polls at its head.
TYPED_TEST(RetraceWait, TheLoopsReportWhereTheBytesPutThem) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::sys_wait_retrace).off;
    const uint8_t answers[] = {9, 1, 0, 9};
    size_t reads = 0;
    m.on_in(0x3DA, [&] { return answers[std::min(reads++, sizeof answers - 1)]; });
    BlockStamps blocks;
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(P::Rid::sys_wait_retrace).returned);
    std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x0E));
    for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 3, 4, 3, 4, 8, 9, 8, 9, 0x0D}));
    std::vector<uint16_t> polls;
    for (const PollTrail::Poll& q : trail.polls) polls.push_back(uint16_t(q.target - entry));
    EXPECT_EQ(polls, (std::vector<uint16_t>{3, 8}));
}

// Each read sees the time up to its own IN: the first after MOV DX and the
// IN, each later one a pass (its TEST, its jump, the next IN) further on.
TYPED_TEST(RetraceWait, EachReadSeesTheTimeUpToItsOwnIn) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint8_t answers[] = {9, 1, 1, 9};
    std::vector<uint64_t> at;
    uint64_t before = 0;
    m.on_in(0x3DA, [&] {
        at.push_back(cpu_cycles - before);
        return answers[std::min(at.size() - 1, sizeof answers - 1)];
    });
    before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::sys_wait_retrace).returned);
    ASSERT_EQ(at.size(), 4u);
    for (size_t k = 1; k < at.size(); k++) EXPECT_EQ(at[k] - at[k - 1], 3u + cpu_io_wait_in_byte) << k;
    EXPECT_LE(at[0], 2u + cpu_io_wait_in_byte) << "MOV DX and the IN only";
    EXPECT_GE(at[0], 2u);
}

TYPED_TEST(RetraceWait, WaitFollowsTheMachinesRetraceTiming) {
    using P = TypeParam;
    GameMachine<P> m;
    cpu_port_in_hook = cpu_port_in;
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(m.call(P::Rid::sys_wait_retrace).returned);
        EXPECT_EQ(cpu_port_in(0x3DA) & 8, 8) << "in the retrace on return";
    }
    uint64_t frame = cpu_frame_count;
    ASSERT_TRUE(m.call(P::Rid::sys_wait_retrace).returned);
    EXPECT_EQ(cpu_frame_count, frame + 1) << "one retrace a frame";
}

// After the page is shown (the last port write) the routine still runs
// POP DI and RETF: a block charged after that write.
const std::vector<std::pair<uint16_t, uint8_t>>* hercules_outs;
std::vector<size_t> outs_at_block;

TYPED_TEST(Retrace, HerculesWayOutIsChargedAfterThePageIsShown) {
    using P = TypeParam;
    GameMachine<P> m;
    hercules_outs = &m.outs;
    outs_at_block.clear();
    void (*const before)(uint16_t) = cpu_insn_hook;
    cpu_insn_hook = [](uint16_t) { outs_at_block.push_back(hercules_outs->size()); };
    const CallResult r = m.call(P::Rid::sys_hercules_graphics_mode);
    cpu_insn_hook = before;
    ASSERT_TRUE(r.returned);
    ASSERT_FALSE(outs_at_block.empty());
    EXPECT_EQ(outs_at_block.back(), m.outs.size()) << "the last block comes after the last write";
}

TYPED_TEST(Retrace, HerculesPageIsProgrammedClearedAndShown) {
    using P = TypeParam;
    GameMachine<P> m;
    for (uint8_t r = 0; r < 12; r++) m.poke(P::dgroup, uint16_t(P::ds::hercules_crtc + r), {uint8_t(0x30 + r)});
    m.poke(P::dgroup, P::ds::debug_switch, {0, 0x55});
    m.poke_word(0x40, 0x10, 0x4231);
    for (uint16_t a = 0; a < 0x8000; a += 0x1001) m.poke(0xB800, a, {0xEE});
    m.poke(0xB800, 0x7FFF, {0xEE});
    m.poke(0xB800, 0x8000, {0xEE});
    cpu_regs.DI = 0x1234;
    cpu_regs.DF = 1;
    CallResult r = m.call(P::Rid::sys_hercules_graphics_mode);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::debug_switch), 1);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::debug_switch + 1), 0x55) << "a byte";
    EXPECT_EQ(m.word(0x40, 0x10), 0x4221);
    ASSERT_EQ(m.ints.size(), 1u);
    EXPECT_EQ(m.ints[0], (std::pair<uint8_t, uint16_t>{0x10, 0x0004}));
    std::vector<std::pair<uint16_t, uint8_t>> expect = {{0x3BF, 0x03}, {0x3B8, 0x02}};
    for (uint8_t reg = 0; reg < 12; reg++) {
        expect.push_back({0x3B4, reg});
        expect.push_back({0x3B5, uint8_t(0x30 + reg)});
    }
    expect.push_back({0x3B8, 0x8A});
    EXPECT_EQ(m.outs, expect);
    for (uint16_t a = 0; a < 0x8000; a += 0x1001) EXPECT_EQ(m.byte(0xB800, a), 0) << a;
    EXPECT_EQ(m.byte(0xB800, 0x7FFF), 0);
    EXPECT_EQ(m.byte(0xB800, 0x8000), 0xEE) << "16384 words";
    EXPECT_EQ(r.regs.DI, 0x1234);
}

// Each stretch is charged by what it needs: the switch byte and the
// equipment word's read, AND, OR and write (with ES = 0040h through AX, and
// PUSH DI: 8), MOV AX and INT; each port write's MOV DX, MOV AL and OUT in a
// block of its own; a register pass's two writes and its INC, CMP and JL,
// polling only where it goes back; the clear's ES, DI, AX, CX, CLD and REP
// STOSW; the last write; POP DI and RETF.
TYPED_TEST(HerculesCharges, EachWriteAndEachPassIsCharged) {
    using P = TypeParam;
    GameMachine<P> m;
    std::vector<uint64_t> charges;
    size_t polls = 0;
    {
        PollTrail trail(m.traces);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::sys_hercules_graphics_mode).returned);
        charges = charge.charges();
        polls = trail.polls.size();
    }
    // A block that follows a port write carries that write's wait.
    const uint64_t w = cpu_io_wait_out_byte;
    std::vector<uint64_t> want = {8, 2, 3, 3 + w, 1 + w};
    for (int r = 0; r < 12; r++) want.insert(want.end(), {3, 3 + w, 3 + w});
    want.insert(want.end(), {7, 16384 + 3, 2 + w});
    // The REP STOSW's words come with the block after it, with whatever
    // waits the display memory adds: that block is at least its count.
    ASSERT_EQ(charges.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        if (i == want.size() - 2)
            EXPECT_GE(charges[i], want[i]) << i;
        else
            EXPECT_EQ(charges[i], want[i]) << i;
    }
    EXPECT_EQ(polls, 11u) << "the last pass falls through";
}

}  // namespace
