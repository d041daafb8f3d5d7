// DSP7's start-up against the Sound Blaster model: the base-port search, the
// interrupt line found by the probe, the FM chip at 388h, and what a failed
// start leaves; and the card access routines' vectors and DMA addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/dsp7/dsp_card.h"
#include "drivers/dsp7/tests/dsp7_machine.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

using namespace dsp7_test;

namespace JABWELL_TEST_ID {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// The vectors of lines 2, 3, 5 and 7 (interrupts 0Ah, 0Bh, 0Dh, 0Fh).
std::vector<Far> probe_vectors(const Dsp7Machine& m) {
    return {m.far_at(0, 0x28), m.far_at(0, 0x2C), m.far_at(0, 0x34), m.far_at(0, 0x3C)};
}

TEST(Dsp7Init, FindsTheCardAt220hItsLineByTheProbeAndTheChip) {
    Dsp7Machine m;
    m.poke_word(0, 0x28, 0x0BAD);  // line 2's vector, which the probe borrows
    std::vector<Far> before = probe_vectors(m);
    CallResult r = m.call_at(0x00);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 11);
    EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::sb_base_port), 0x220);
    EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::sb_irq_line), 7);
    EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::opl_base_port), 0x388);
    // 240h is tried first and gives no AAh; 220h resets.
    EXPECT_EQ(m.outs_to({0x246, 0x226}), (Writes{{0x246, 1}, {0x246, 0}, {0x226, 1}, {0x226, 0}}));
    // The probe's interrupt request, then the speaker on, last of all.
    EXPECT_EQ(m.dsp_bytes(), (std::vector<uint8_t>{0xF2, 0xD1}));
    EXPECT_EQ(m.outs.back(), (std::pair<uint16_t, uint8_t>{0x22C, 0xD1}));
    // The probe leaves the mask, the four vectors and its slots as they were.
    EXPECT_EQ(cpu_irq_mask, START_MASK);
    EXPECT_EQ(probe_vectors(m), before);
    for (uint16_t off = 0; off < 16; off += 2) EXPECT_EQ(m.word(DRV_SEG, uint16_t(Dsp7::cs::probe_vector_slots + off)), 0);
    // Registers 01h, 08h and BDh, then every channel keyed off: 48 writes
    // after those of the chip's detection.
    EXPECT_GE(m.opl_write_count(), 48u);
    EXPECT_EQ(r.regs.IF, 1);
}

struct FailCase {
    const char* what;
    Parts parts;
    uint16_t base, line;
    std::vector<uint8_t> dsp;
    bool chip_touched;
    uint16_t last_return;  // the return point the last call left below the stack (0: not looked at)
};

TEST(Dsp7Init, AMissingPartFailsTheStartAndEndsIt) {
    const FailCase cases[] = {
        // The six tries (a 7-byte MOV, CALL, JNC each from 0970h) call the
        // reset last from 09B3h; the probe's CALL is the one at 09BFh.
        {"no DSP at any base", {.card = false}, 0x260, 0x0000, {}, false, 0x09B6},
        {"a DSP that raises no interrupt", {.card_irq = false}, 0x220, 0xFFFF, {0xF2}, false, 0x09C2},
        {"no FM chip at 388h", {.chip = false}, 0x220, 7, {0xF2}, true, 0},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        Dsp7Machine m(c.parts);
        m.budget = 50'000'000;
        CallResult r = m.call_at(0x00);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::sb_base_port), c.base);
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::sb_irq_line), c.line);
        EXPECT_EQ(m.dsp_bytes(), c.dsp);  // never the speaker
        EXPECT_EQ(!m.outs_to({0x388, 0x389}).empty(), c.chip_touched);
        EXPECT_EQ(cpu_irq_mask, START_MASK);
        EXPECT_EQ(m.far_at(0, 0x3C), LINE7_VECTOR);
        if (c.last_return) {
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 6)), c.last_return);
        }
    }
}

// The base search's stretches between its calls: slot 0's JMP, then MOV of
// the base and CALL before each reset; after its return the JNC, then the next try's MOV and
// CALL, the calibration's CALL (found) or AX = 0 and RETF (none found). The
// calls stand in; the probe finds no line, which ends init after its test
// (CMP, Jcc, then AX = 0 and RETF).
std::vector<uint64_t> g_stamps;
std::vector<bool> g_resets;  // CF of each reset in turn
void stamp() { g_stamps.push_back(cpu_cycles); }
void reset_stand_in() {
    stamp();
    cpu_regs.CF = g_resets[g_stamps.size() - 1] ? 0 : 1;
    Routine::ret_near();
}
void calibrate_stand_in() { stamp(), Routine::ret_near(); }
void probe_stand_in() {
    stamp();
    cpu_regs.AX = 0xFFFF;
    Routine::ret_near();
}

// The calls init makes, standing in, for one search: the resets answer in
// turn as `resets` says.
struct InitCalls {
    explicit InitCalls(const std::vector<bool>& resets) {
        g_stamps.clear();
        g_resets = resets;
    }
    driver_test::StandIn<Dsp7> reset{Dsp7::Rid::dsp_reset, reset_stand_in};
    driver_test::StandIn<Dsp7> calibrate{Dsp7::Rid::pit2_calibrate, calibrate_stand_in};
    driver_test::StandIn<Dsp7> probe{Dsp7::Rid::sb_irq_probe, probe_stand_in};
};

TEST(Dsp7Init, TheBaseSearchChargesEachStretchBetweenItsCalls) {
    const struct {
        const char* what;
        std::vector<bool> resets;
        std::vector<uint64_t> stretches;  // to each call in turn, then to the return
    } cases[] = {
        {"240h resets", {true}, {3, 2, 1, 4}},
        {"220h resets", {false, true}, {3, 3, 2, 1, 4}},
        {"none resets", {false, false, false, false, false, false}, {3, 3, 3, 3, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const InitCalls calls(c.resets);
        Dsp7Machine m;
        const uint64_t before = cpu_cycles;
        CallResult r = m.call_at(0x00);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        g_stamps.push_back(cpu_cycles);
        std::vector<uint64_t> stretches;
        uint64_t last = before;
        for (uint64_t t : g_stamps) stretches.push_back(t - std::exchange(last, t));
        EXPECT_EQ(stretches, c.stretches);
    }
}

// The base search's runs by place: each try's MOV and CALL, and its JNC
// alone at the reset's return point ten bytes into its 12 from 0970h; then
// the calibration's CALL at 09BCh, where the JNC lands, or AX = 0 and RETF
// when no base resets. The tries after the first and the failure run on
// from a JNC not taken: they stand at the start, 0970h.
TEST(Dsp7Init, EachTrysJumpReportsAtItsResetsReturnPoint) {
    using driver_test::Run;
    const struct {
        const char* what;
        std::vector<bool> resets;
    } cases[] = {
        {"240h resets", {true}},
        {"230h resets", {false, false, false, true}},
        {"none resets", {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const InitCalls calls(c.resets);
        Dsp7Machine m;
        std::vector<Run> want;
        for (size_t k = 0; k < c.resets.size(); k++) {
            const uint16_t at = uint16_t(0x0970 + 12 * k);
            want.insert(want.end(), {{0x0970, 2}, {uint16_t(at + 10), 1}});
        }
        const bool found = c.resets.back();
        want.push_back(found ? Run{0x09BC, 1} : Run{0x0970, 2});
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(0x00).returned);
        const size_t first = blocks.find(0x0970);
        EXPECT_EQ(driver_test::runs_of(blocks, first, first + want.size() - 1), want);
    }
}

// The card's waits poll at their loops' heads where their bytes put them:
// the write handshake's at 0A2Bh, the reset's delay at 0A6Ah and its read
// loop at 0A72h, the line probe's wait at 0B42h; the read handshake's at
// its routine's start, where the place its loop jumps back to is not known.
uint16_t near_entry;
void enter_near() { EXPECT_TRUE(drv_dsp7_entry(near_entry)); }

TEST(Dsp7Card, WaitsPollAtTheirLoopsHeads) {
    struct Case {
        const char* what;
        uint16_t entry;
        bool irq;
        uint8_t reset_port, write_status, read_status, data;
        uint16_t target;
        size_t polls;
    };
    const Case cases[] = {
        {"write, the DSP busy", 0x0A1D, true, 0xFF, 0x80, 0x80, 0xAA, 0x0A2B, 99},
        {"read, no byte waiting", 0x0A3A, true, 0xFF, 0x00, 0x00, 0xAA, 0x0A3A, 99},
        {"reset, the port reading FDh", 0x0A5B, true, 0xFD, 0x00, 0x80, 0xAA, 0x0A6A, 2},
        {"reset, no AAh in 100 reads", 0x0A5B, true, 0xFF, 0x00, 0x80, 0x55, 0x0A72, 99},
        {"probe, no interrupt", 0x0B00, false, 0xFF, 0x00, 0x80, 0xAA, 0x0B42, 65534},
    };
    for (const Case& c : cases) {
        Dsp7Machine m(Parts{.card_irq = c.irq});
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        m.on_in(0x226, [&] { return c.reset_port; });
        m.on_in(0x22C, [&] { return c.write_status; });
        m.on_in(0x22E, [&] { return c.read_status; });
        m.on_in(0x22A, [&] { return c.data; });
        std::vector<uint32_t> no_traces;
        PollTrail trail(no_traces);
        near_entry = c.entry;
        ASSERT_TRUE(m.run(enter_near, RoutineKind::NEAR, {}).returned) << c.what;
        size_t at = 0;
        for (const auto& p : trail.polls) {
            EXPECT_EQ(p.target, c.target) << c.what;
            at += p.target == c.target;
            if (p.target != c.target) break;
        }
        EXPECT_EQ(at, c.polls) << c.what;
    }
}

// The line probe's wait compares the line word in memory once a pass (CMP
// CS:[line],-1); with no interrupt coming its 65535 passes read it 65535
// times, and the way out loads it once more for the result.
TEST(Dsp7Card, TheProbesWaitReadsTheLineOnceAPass) {
    Dsp7Machine m(Parts{.card_irq = false});
    m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
    m.on_in(0x22C, [] { return uint8_t(0x00); });
    m.on_in(0x22E, [] { return uint8_t(0x80); });
    m.on_in(0x22A, [] { return uint8_t(0xAA); });
    size_t line_reads = 0;
    {
        ReadLog log;
        near_entry = 0x0B00;
        ASSERT_TRUE(m.run(enter_near, RoutineKind::NEAR, {}).returned);
        for (const ReadSeen& r : log.all()) line_reads += r.linear == cpu_linear(DRV_SEG, Dsp7::cs::sb_irq_line);
    }
    EXPECT_EQ(line_reads, 65535u + 1);
}

// The write's runs: its start's six instructions, then each pass of its
// wait from the head (DEC CX; JZ) at 0A2Bh, the status read's run after it,
// and the way out (MOV AL,AH; OUT; the pops; RET) at 0A33h. The DSP is busy
// for two reads, then ready; or busy throughout, when the 99th read's pass
// ends at the JZ. The byte goes out either way, AX, CX and DX as they were.
TEST(Dsp7Card, TheWritesWaitRunsFromItsHeadAndLeavesAtItsWayOut) {
    const struct {
        const char* what;
        int busy_reads;  // reads with bit 7 set before one without
    } cases[] = {{"busy twice", 2}, {"busy throughout", 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dsp7Machine m;
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        int reads = 0;
        m.on_in(0x22C, [&] { return uint8_t(++reads <= c.busy_reads ? 0x80 : 0x00); });
        cpu_regs.AX = 0xD1A5, cpu_regs.CX = 0x1234, cpu_regs.DX = 0x5678;
        BlockStamps runs;
        near_entry = 0x0A1D;
        CallResult r = m.run(enter_near, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0xD1A5);
        EXPECT_EQ(r.regs.CX, 0x1234);
        EXPECT_EQ(r.regs.DX, 0x5678);
        EXPECT_EQ(m.outs.back(), (std::pair<uint16_t, uint8_t>{0x22C, 0xD1}));
        const int passes = std::min(c.busy_reads + 1, 99);
        std::vector<uint16_t> want = {0x0A1D};
        for (int i = 0; i < passes; i++) want.insert(want.end(), {0x0A2B, 0x0A1D});
        if (c.busy_reads >= 99) want.push_back(0x0A2B);  // the 100th DEC CX reaches 0
        want.push_back(0x0A33);
        EXPECT_EQ(runs.ips_in(0x0A1D, 0x0A3A), want);
    }
}

// The reset's runs by place, its read standing in and answering AAh at the
// third read: the start's eight instructions; each pass of the delay at its
// head (0A6Ah), three from a port reading FDh; OUT and MOV CX,100 after it
// (0A6Eh); each read's CALL at the read loop's head (0A72h), pushing the
// check's offset (0A75h); the check; the LOOP, after the JZ not taken, at
// the start; the exit where the JZ lands, 0A7Dh.
std::vector<uint16_t> g_read_returns;
void read_stand_in() {
    g_read_returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
    cpu_regs.AX = g_read_returns.size() == 3 ? 0xAA : 0x12;
    Routine::ret_near();
}
TEST(Dsp7Card, TheResetsLoopsRunFromTheirHeads) {
    driver_test::StandIn<Dsp7> read(Dsp7::Rid::dsp_read, read_stand_in);
    g_read_returns.clear();
    Dsp7Machine m;
    m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
    m.on_in(0x226, [] { return uint8_t(0xFD); });
    BlockStamps runs;
    near_entry = 0x0A5B;
    CallResult r = m.run(enter_near, RoutineKind::NEAR, {});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.CF, 0);
    EXPECT_EQ(runs.ips_in(0x0A5B, 0x0A81), (std::vector<uint16_t>{0x0A5B, 0x0A6A, 0x0A6A, 0x0A6A, 0x0A6E, 0x0A72, 0x0A75,
                                                                  0x0A5B, 0x0A72, 0x0A75, 0x0A5B, 0x0A72, 0x0A75, 0x0A7D}));
    EXPECT_EQ(g_read_returns, (std::vector<uint16_t>(3, 0x0A75)));
}

// The line probe's runs after its calls start at their return points, the
// installs' (0B12h to 0B33h), the DSP write's (0B3Fh) and the put-backs'
// (0B57h to 0B6Fh); its wait's looks at the wait's head, 0B42h; the LOOP
// and the way out, after the JNZ, at its start, 0B00h. The card answers on
// line 7: the handler's entry there, 0B99h, then its call's return and
// IRET ten bytes in, 0BA3h.
std::vector<uint16_t> g_probe_runs, g_probe_returns;
void (*g_probe_hook_before)(uint16_t) = nullptr;
uint16_t g_probe_last_ip = 0;
void note_probe(uint16_t ip) {
    const bool in_probe = ip >= 0x0B00 && ip < 0x0BA4;
    if (in_probe && ip != 0x0B00) g_probe_runs.push_back(ip);
    // The return point each call from the probe or its handler pushed, seen
    // at the callee's first run.
    if ((ip == 0x0A1D || ip == 0x0BA4) && g_probe_last_ip >= 0x0B00 && g_probe_last_ip < 0x0BA4)
        g_probe_returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
    g_probe_last_ip = ip;
    if (g_probe_hook_before) g_probe_hook_before(ip);
}
// Entered after line 5's install, the probe finds on the stack what its
// start saved: CX, DX, SI, DI and the mask.
void enter_probe_after_line_5() {
    for (uint16_t w : {uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(START_MASK)}) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, w);
    }
    EXPECT_TRUE(drv_dsp7_entry(0x0B28));
}
TEST(Dsp7Card, TheProbesRunsStartAtItsReturnPoints) {
    // The answer comes at the wait's first poll: its look after the IRET finds it.
    const std::vector<uint16_t> after_line_7 = {0x0B33, 0x0B3F, 0x0B42, 0x0B99, 0x0BA3, 0x0B42,
                                                0x0B4C, 0x0B57, 0x0B5F, 0x0B67, 0x0B6F};
    struct Case {
        const char* name;
        void (*enter)();
        std::vector<uint16_t> runs;
    } cases[] = {
        {"from the start", enter_near, {0x0B12, 0x0B1D, 0x0B28}},
        {"after line 5's install", enter_probe_after_line_5, {0x0B28}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dsp7Machine m;
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        g_probe_runs.clear(), g_probe_returns.clear();
        g_probe_hook_before = cpu_insn_hook, cpu_insn_hook = note_probe;
        near_entry = 0x0B00;
        CallResult r = m.run(c.enter, RoutineKind::NEAR, {});
        cpu_insn_hook = g_probe_hook_before;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 7);
        c.runs.insert(c.runs.end(), after_line_7.begin(), after_line_7.end());
        EXPECT_EQ(g_probe_runs, c.runs);
        EXPECT_EQ(g_probe_returns, (std::vector<uint16_t>{0x0B3F, 0x0BA3}));
    }
}

// The probe's runs and what each charges, its callees standing in and the
// ports' waits left out, the line stored by the time its DSP write returns
// (the wait's first look sees it). A port access ends no run: the start's
// run holds the four pushes, IN AL,21h and PUSH AX with line 2's install
// (MOV AL, MOV DX, MOV DI, CALL), the wait's end POP AX and OUT 21h,AL with
// line 2's put-back (MOV AL, MOV SI, CALL); the rest is a run for each
// install (4) and put-back (3) from the return before it, MOV CX,FFFFh
// at the write's return point, the look (CMP, JNZ) at the wait's head, and
// the exit (6).
// Entered inside, the probe finds what its start pushed: CX, DX, SI and DI,
// and the mask until the wait's end has popped it.
uint16_t probe_at;
void enter_probe_with_saved_words() {
    std::vector<uint16_t> saved;
    if (probe_at != 0x0B00) saved = {0, 0, 0, 0};
    if (probe_at != 0x0B00 && probe_at < 0x0B57) saved.push_back(START_MASK);
    for (uint16_t w : saved) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, w);
    }
    EXPECT_TRUE(drv_dsp7_entry(probe_at));
}
void line_5_answers() {
    cpu_write_word(DRV_SEG, Dsp7::cs::sb_irq_line, 5);
    Routine::ret_near();
}
TEST(Dsp7Card, TheProbesPortAccessesEndNoRun) {
    using driver_test::joined;
    using driver_test::Run;
    using Rid = Dsp7::Rid;
    driver_test::StandIn<Dsp7> install(Rid::irq_install), restore(Rid::irq_restore), write(Rid::dsp_write, line_5_answers);
    const std::vector<Run> wait = {{0x0B3F, 1}, {0x0B42, 2}, {0x0B4C, 5}};
    const std::vector<Run> puts_back = {{0x0B57, 3}, {0x0B5F, 3}, {0x0B67, 3}, {0x0B6F, 6}};
    const struct {
        uint16_t at;
        std::vector<Run> runs;
    } cases[] = {
        {0x0B00, joined(joined({{0x0B00, 10}, {0x0B12, 4}, {0x0B1D, 4}, {0x0B28, 4}, {0x0B33, 4}}, wait), puts_back)},
        {0x0B28, joined(joined({{0x0B28, 4}, {0x0B33, 4}}, wait), puts_back)},
        {0x0B33, joined(joined({{0x0B33, 4}}, wait), puts_back)},
        {0x0B57, puts_back},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.at);
        Dsp7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        m.poke_word(DRV_SEG, Dsp7::cs::sb_irq_line, 5);  // entered after the wait, as it left it
        probe_at = c.at;
        BlockStamps blocks;
        const uint64_t before = cpu_cycles;
        CallResult r = m.run(enter_probe_with_saved_words, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 5);
        EXPECT_EQ(cpu_irq_mask, START_MASK);
        std::vector<Run> runs;
        uint64_t last = before;
        for (const BlockStamp& s : blocks.stamps)
            if (s.ip >= 0x0B00 && s.ip < 0x0B78) runs.push_back({s.ip, s.cycles - std::exchange(last, s.cycles)});
        EXPECT_EQ(runs, c.runs);
    }
}

TEST(Dsp7Card, LinearAddressOfAFarPointer) {
    const struct {
        uint16_t es, di, dx, ax;
    } cases[] = {{0x1234, 0xFFF0, 0x0002, 0x2330}, {0xF000, 0xFFFF, 0x000F, 0xFFFF}, {0x0001, 0x0002, 0, 0x0012}};
    for (auto c : cases) {
        Dsp7Machine m;
        cpu_regs.ES = c.es;
        cpu_regs.DI = c.di;
        cpu_regs.CX = 0x5A5A;
        CallResult r = m.run(dma_linear_address<Dsp7>, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.DX, c.dx) << std::hex << c.es << ":" << c.di;
        EXPECT_EQ(r.regs.AX, c.ax) << std::hex << c.es << ":" << c.di;
        EXPECT_EQ(r.regs.CX, 0x5A5A);
    }
}

// A second install on a full slot changes nothing; one put-back restores
// the vector from before the first; a put-back from an empty slot does
// nothing. The mask is cleared for the line by the install alone.
TEST(Dsp7Card, InstallFillsAnEmptySlotOnlyAndRestoreEmptiesIt) {
    Dsp7Machine m;
    auto install = [&](uint16_t handler) {
        cpu_regs.AX = 7;
        cpu_regs.DX = handler;
        cpu_regs.DI = Dsp7::cs::play_vector_slot;
        ASSERT_TRUE(m.run(irq_install<Dsp7>, RoutineKind::NEAR, {}).returned);
    };
    auto restore = [&] {
        cpu_regs.AX = 7;
        cpu_regs.SI = Dsp7::cs::play_vector_slot;
        ASSERT_TRUE(m.run(irq_restore<Dsp7>, RoutineKind::NEAR, {}).returned);
    };
    install(0x0D19);
    EXPECT_EQ(m.far_at(0, 0x3C), (Far{0x0D19, DRV_SEG}));
    EXPECT_EQ(cpu_irq_mask, START_MASK & 0x7F);
    cpu_irq_mask = START_MASK;
    install(0x0B99);
    EXPECT_EQ(m.far_at(0, 0x3C), (Far{0x0D19, DRV_SEG}));
    EXPECT_EQ(cpu_irq_mask, START_MASK);
    restore();
    EXPECT_EQ(m.far_at(0, 0x3C), LINE7_VECTOR);
    EXPECT_EQ(m.dword(DRV_SEG, Dsp7::cs::play_vector_slot), 0u);
    m.poke_word(0, 0x3C, 0x4444);
    restore();
    EXPECT_EQ(m.word(0, 0x3C), 0x4444);
    EXPECT_EQ(cpu_irq_mask, START_MASK);
}

// The vector routines test their slot by MOV AX,CS:[slot]; OR
// AX,CS:[slot+2]: the offset word read first.
TEST(Dsp7Card, TheVectorRoutinesReadTheSlotsOffsetWordFirst) {
    for (void (*routine)() : {irq_install<Dsp7>, irq_restore<Dsp7>}) {
        Dsp7Machine m;
        cpu_regs.AX = 7, cpu_regs.DX = 0x0D19;
        cpu_regs.SI = cpu_regs.DI = Dsp7::cs::play_vector_slot;
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.run(routine, RoutineKind::NEAR, {}).returned);
            seen = log.all();
        }
        const std::string got = read_letters(seen, cpu_linear(DRV_SEG, Dsp7::cs::play_vector_slot), {{0, 'o'}, {2, 's'}});
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got.substr(0, 2), "os");
    }
}

// The vector routines' runs by the slot's state. The install: CLI, PUSH AX,
// BX and CX, the slot's load, OR and jump (7); for an empty slot the
// vector's address from AL (four), ES saved and set to 0 (three), the two
// words copied into the slot (four), the handler and CS stored (two), ES
// back, and the line's bit cleared in the mask (MOV CL,AL; MOV AH,FEh; ROL
// AH,CL; IN; AND; OUT): 20; the exit's three pops, STI and RET (5). The
// put-back: CLI, two pushes, the test (6); for a full slot the address
// (four), ES saved and set (three), the two words back (four), the slot
// emptied (two), ES back: 14; the exit's two pops, STI and RET (4).
TEST(Dsp7Card, TheVectorRoutinesRunsChargeTheirSteps) {
    const struct {
        const char* what;
        void (*routine)();
        bool slot_full;
        std::vector<uint64_t> runs;
    } cases[] = {{"install, empty slot", irq_install<Dsp7>, false, {7, 20, 5}},
                 {"install, full slot", irq_install<Dsp7>, true, {7, 5}},
                 {"put-back, full slot", irq_restore<Dsp7>, true, {6, 14, 4}},
                 {"put-back, empty slot", irq_restore<Dsp7>, false, {6, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dsp7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        if (c.slot_full) m.poke_word(DRV_SEG, Dsp7::cs::play_vector_slot, 0x1234);
        cpu_regs.AX = 7, cpu_regs.DX = 0x0D19;
        cpu_regs.SI = cpu_regs.DI = Dsp7::cs::play_vector_slot;
        BlockStamps stamps;
        ASSERT_TRUE(m.run(c.routine, RoutineKind::NEAR, {}).returned);
        std::vector<uint64_t> runs;
        for (size_t i = 0; i < stamps.stamps.size(); i++) runs.push_back(stamps.charge(i));
        EXPECT_EQ(runs, c.runs);
    }
}

// The card's one-run routines cost one cycle per instruction their bytes
// hold: the acknowledge's 18 bytes at 0BA4h ten (two pushes, the port's
// load and ADD, IN, MOV, OUT, two pops and RET), the linear address's 22 at
// 0BB6h eleven, the DMA set-up's 45 at 0BCCh twenty-one (PUSH AX, four
// MOV AL of a constant, the two words' loads with a MOV AL,AH each, the
// page's load, nine OUTs to ports by number, POP AX and RET). The
// acknowledge reads the DSP's read status before it ends the interrupt and
// keeps AX and DX.
TEST(Dsp7Card, OneRunRoutinesChargeTheirInstructions) {
    const struct {
        const char* name;
        void (*routine)();
        uint64_t cycles;
    } cases[] = {{"dsp_irq_ack", dsp_irq_ack<Dsp7>, 10}, {"dma_linear_address", dma_linear_address<Dsp7>, 11},
                 {"dma1_setup", dma1_setup<Dsp7>, 21}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        Dsp7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        size_t outs_at_status = 99;
        m.on_in(0x22E, [&] {
            outs_at_status = m.outs.size();
            return uint8_t(0x80);
        });
        cpu_regs.AX = 0x7777, cpu_regs.DX = 0x5555;
        const uint64_t before = cpu_cycles;
        CallResult r = m.run(c.routine, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles);
        if (c.routine == dsp_irq_ack<Dsp7>) {
            EXPECT_EQ(outs_at_status, 0u);
            EXPECT_EQ(m.outs, (Writes{{0x20, 0x20}}));
            EXPECT_EQ(r.regs.AX, 0x7777);
            EXPECT_EQ(r.regs.DX, 0x5555);
        }
    }
}

// The reset's check and its loop's end, 0A75h to the next routine at 0A81h:
// CMP AL,AAh; CLC; JZ to the exit; LOOP; STC; POP DX; POP CX; POP AX; RET.
// Entered at the check with AX, CX and DX stacked: AAh at once costs 7, a
// byte that is not AAh with no read left 9 (CF set), and one more read
// that brings AAh 4 for the missed pass, the CALL and then 7 (CF clear).
// The check's own run reports at 0A75h, the read's CALL at the loop's head
// 0A72h, the STC after the LOOP at 0A7Ch and the exit, where the JZ lands
// and the STC runs on, at 0A7Dh; the LOOP, after the JZ not taken, at the
// reset's start 0A5Bh, as it does on the way through.
uint16_t g_reset_al, g_reset_cx;
void enter_reset_check() {
    for (uint16_t w : {uint16_t(0x1111), uint16_t(0x2222), uint16_t(0x3333)}) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, w);
    }
    cpu_regs.AX = g_reset_al, cpu_regs.CX = g_reset_cx;
    EXPECT_TRUE(drv_dsp7_entry(0x0A75));
}
void read_ready() {
    cpu_regs.AX = 0x00AA;
    Routine::ret_near();
}
TEST(Dsp7Card, TheResetsCheckAndLoopEndChargeTheirBytesInstructions) {
    const struct {
        const char* name;
        uint16_t al, cx;
        uint64_t cycles;
        uint8_t cf;
        std::vector<uint16_t> runs;
    } cases[] = {{"AAh at once", 0xAA, 5, 7, 0, {0x0A75, 0x0A7D}},
                 {"no AAh, no read left", 0x55, 1, 9, 1, {0x0A75, 0x0A5B, 0x0A7C, 0x0A7D}},
                 {"no AAh, then AAh", 0x55, 2, 4 + 1 + 7, 0, {0x0A75, 0x0A5B, 0x0A72, 0x0A75, 0x0A7D}}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        Dsp7Machine m;
        driver_test::StandIn<Dsp7> read(Dsp7::Rid::dsp_read, read_ready);
        g_reset_al = c.al, g_reset_cx = c.cx;
        const uint64_t before = cpu_cycles;
        BlockStamps runs;
        CallResult r = m.run(enter_reset_check, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles);
        EXPECT_EQ(runs.ips_in(0x0A5B, 0x0A81), c.runs);
        EXPECT_EQ(r.regs.CF, c.cf);
        EXPECT_EQ(r.regs.AX, 0x1111);  // the stacked words back in AX, CX and DX
        EXPECT_EQ(r.regs.CX, 0x2222);
        EXPECT_EQ(r.regs.DX, 0x3333);
    }
}

// dma1_setup's nine writes; the model's channel-1 count reads back as set.
TEST(Dsp7Card, DmaChannelOneProgrammedForOneBlock) {
    Dsp7Machine m;
    m.poke(DRV_SEG, Dsp7::cs::dma_page, {0x03});
    m.poke_word(DRV_SEG, Dsp7::cs::dma_offset, 0x1234);
    m.poke_word(DRV_SEG, Dsp7::cs::dma_count, 0xCFFF);
    cpu_regs.AX = 0x7777;
    CallResult r = m.run(dma1_setup<Dsp7>, RoutineKind::NEAR, {});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x7777);
    EXPECT_EQ(m.outs, (Writes{{0x0A, 0x05}, {0x0C, 0x00}, {0x0B, 0x49}, {0x02, 0x34}, {0x02, 0x12},
                              {0x83, 0x03}, {0x03, 0xFF}, {0x03, 0xCF}, {0x0A, 0x01}}));
    uint8_t lo = 0, hi = 0;
    ASSERT_TRUE(sb_port_read(0x03, 0, &lo));  // the flip-flop is back at the low byte
    ASSERT_TRUE(sb_port_read(0x03, 0, &hi));
    EXPECT_EQ(hi << 8 | lo, 0xCFFF);
}

// With AX alone to carry them, dma1_setup loads each value just before its
// port's writes: the offset (o), the page (p), then the count (c).
TEST(Dsp7Card, DmaSetupLoadsEachValueInThePortsOrder) {
    Dsp7Machine m;
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.run(dma1_setup<Dsp7>, RoutineKind::NEAR, {}).returned);
        seen = log.all();
    }
    EXPECT_EQ(read_letters(seen, cpu_linear(DRV_SEG, 0),
                           {{Dsp7::cs::dma_offset, 'o'}, {Dsp7::cs::dma_page, 'p'}, {Dsp7::cs::dma_count, 'c'}}),
              "opc");
}

// The read handshake loads the base port once, for the status port, and
// reaches the data port from DX (four below it): whether a byte is waiting
// or the reads run out, the base word is read once, and AL holds the byte
// from 22Ah, AH 0, CX and DX as they were.
TEST(Dsp7Card, TheReadLoadsTheBasePortOnce) {
    const struct {
        const char* what;
        uint8_t status;
    } cases[] = {{"a byte waiting", 0x80}, {"no byte in 99 reads", 0x00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dsp7Machine m;
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        m.on_in(0x22E, [&] { return c.status; });
        m.on_in(0x22A, [] { return uint8_t(0x5C); });
        cpu_regs.AX = 0xFFFF, cpu_regs.CX = 0x1234, cpu_regs.DX = 0x5678;
        size_t base_reads = 0;
        {
            ReadLog log;
            near_entry = 0x0A3A;
            ASSERT_TRUE(m.run(enter_near, RoutineKind::NEAR, {}).returned);
            for (const ReadSeen& r : log.all()) base_reads += r.linear == cpu_linear(DRV_SEG, Dsp7::cs::sb_base_port);
        }
        EXPECT_EQ(base_reads, 1u);
        EXPECT_EQ(cpu_regs.AX, 0x005C);
        EXPECT_EQ(cpu_regs.CX, 0x1234);
        EXPECT_EQ(cpu_regs.DX, 0x5678);
    }
}

}  // namespace
