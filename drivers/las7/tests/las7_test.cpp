// LAS7 through the MPU-401 model, its MIDI out caught by a test sink with
// the PIT time of each byte: start-up, silence and stop, DT1 checksums and
// the pauses between body bytes, the MIDI slots' messages, a channel's
// instrument, the data upload's addresses and messages, and the input
// ring's reads and writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/mpu.h"
#include "devices/pit.h"
#include "drivers/common/tests/driver_machine.h"
#include "drivers/las7/program.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using driver_test::DATA_SEG;
using driver_test::DRV_SEG;

constexpr uint16_t VOICE = 0x0100, INST = 0x0400, BODY = 0x0600, FILE_SEG = 0x5000;

struct Midi {
    uint8_t byte;
    uint64_t time;
};
std::vector<Midi> sink;
void midi_out(void*, uint8_t byte, uint64_t pit_time) { sink.push_back({byte, pit_time}); }
LaunchRecord launch;

using Bytes = std::vector<uint8_t>;

class Las7Machine : public driver_test::DriverMachine<Las7> {
public:
    Las7Machine() : DriverMachine(drv_las7_entry) {
        mpu_reset();
        cpu_links.mpu_port_write = mpu_port_write;
        cpu_links.mpu_port_read = mpu_port_read;
        launch = LaunchRecord{};
        launch.midi_out = midi_out;
        cpu_launch = &launch;
        sink.clear();
        budget = 400'000'000;
        for (int i = 0; i < 23; i++) poke(DRV_SEG, uint16_t(Las7::cs::sysex_init_body + i), {uint8_t(0x10 + i)});
        poke(DRV_SEG, Las7::cs::sysex_part_body, {0x03, 0x00, 0x05, 0x00});
        poke_word(0, 0x20, 0xFE08);  // the timer's interrupt: the BIOS's own handler
        poke_word(0, 0x22, 0xF000);
    }
    ~Las7Machine() { cpu_launch = nullptr; }
    // The bytes the sink received since the last take.
    Bytes take() {
        Bytes b;
        for (Midi m : sink) b.push_back(m.byte);
        sink.clear();
        return b;
    }
};

Bytes reset_channels_bytes() {
    Bytes b;
    for (int c = 15; c >= 1; c--) b.insert(b.end(), {uint8_t(0xB0 | c), 0x7B, 0, uint8_t(0xB0 | c), 0x79, 0});
    return b;
}

Bytes dt1(const Bytes& body) {
    Bytes b = {0xF0, 0x41, 0x10, 0x16, 0x12};
    unsigned sum = 0;
    for (uint8_t x : body) b.push_back(x), sum += x;
    b.push_back(uint8_t((0 - sum) & 0x7F));
    b.push_back(0xF7);
    return b;
}

TEST(Las7Lifecycle, StartSilenceAndStop) {
    Las7Machine m;
    CallResult r = m.slot(0);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0xFFF6);
    std::vector<Midi> sent = sink;
    Bytes init_body;
    for (int i = 0; i < 23; i++) init_body.push_back(uint8_t(0x10 + i));
    Bytes want = reset_channels_bytes();
    Bytes message = dt1(init_body);
    want.insert(want.end(), message.begin(), message.end());
    EXPECT_EQ(m.take(), want);
    // At least 501 PIT ticks after every body byte; none after the header.
    size_t body_start = 90 + 5;
    for (size_t i = body_start; i < body_start + 23; i++)
        EXPECT_GE(sent[i + 1].time - sent[i].time, 501u) << i;
    EXPECT_LT(sent[body_start].time - sent[body_start - 1].time, 501u);
    // A second start sends the same bytes.
    ASSERT_EQ(m.slot(0).regs.AX, 0xFFF6);
    EXPECT_EQ(m.take(), want);

    ASSERT_TRUE(m.slot(2).returned);
    EXPECT_EQ(m.take(), reset_channels_bytes());
    ASSERT_TRUE(m.slot(1).returned);
    EXPECT_EQ(m.take(), reset_channels_bytes());
    m.slot(8);  // out of UART mode: nothing reaches the synthesiser
    EXPECT_TRUE(m.take().empty());
}

// The two channel loops count DH down from 0Fh and jump back to the first
// message's status byte, built in AL from DH before its CALL: each polls
// just past its MOV DH,0Fh, the silence at 0450h, the controllers' reset at
// 0508h.
TEST(Las7Lifecycle, TheChannelLoopsPollAtTheirFirstStatusByte) {
    struct Case {
        int slot;
        uint16_t target;
        size_t back_edges;
    };
    for (Case c : {Case{2, 0x0450, 14}, Case{8, 0x0508, 15}}) {
        Las7Machine m;
        std::vector<uint32_t> no_traces;
        PollTrail trail(no_traces);
        ASSERT_TRUE(m.slot(c.slot).returned) << c.slot;
        std::vector<uint16_t> targets;
        for (const auto& p : trail.polls) targets.push_back(p.target);
        EXPECT_EQ(targets, std::vector<uint16_t>(c.back_edges, c.target)) << c.slot;
    }
}

// mpu_command (01C7h) waits while the interface is busy, sends the command
// with interrupts off, waits for its answer and turns interrupts on. Where
// its loops and its STI lie in its code is not known, so every run, jump
// back and the STI stand at its entry. Here two busy reads come before the
// command and two empty ones before the answer.
uint16_t g_sti_at = 0;
void (*g_irq_before)() = nullptr;
void note_sti() {
    g_sti_at = cpu_ip;
    if (g_irq_before) g_irq_before();
}
// The PIT delay's latch loop at 01AEh, 25 bytes in, where its 50 bytes put
// it: each pass a run there and each jump back a poll there; the run after
// the last pass at 01BEh, the loop's 16 bytes on.
TEST(Las7Mpu, TheDelaysLoopRunsFromItsHead) {
    Las7Machine m;
    std::vector<uint32_t> no_traces;
    PollTrail polls(no_traces);
    BlockStamps runs;
    cpu_regs.AX = 1000;
    CallResult r = m.run(Las7::fn[size_t(Las7::Rid::pit2_delay)], RoutineKind::NEAR, {});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1000);
    ASSERT_FALSE(polls.polls.empty());
    for (const auto& p : polls.polls) EXPECT_EQ(p.target, 0x01AE);
    std::vector<uint16_t> want(polls.polls.size() + 3, 0x01AE);
    want.front() = 0x0195, want.back() = 0x01BE;
    EXPECT_EQ(runs.ips_in(0x0195, 0x01C7), want);
}

// The PIT delay's runs: PUSH AX; PUSH CX; CX = FFFFh - AX (two
// instructions); MOV AL,B6h; OUT 43h; MOV AL,FFh and OUT 42h twice; IN 61h;
// OR AL,1; OUT 61h: 13 before the latch loop; each pass 8; IN 61h; AND;
// OUT; POP CX; POP AX; RET: 6. Port waits are set to 0 so that each run's
// charge is its own.
TEST(Las7Mpu, TheDelaysRunsChargeTheirInstructions) {
    Las7Machine m;
    cpu_regs.AX = 1000;
    const uint32_t waits[4] = {cpu_io_wait_in_byte, cpu_io_wait_in_word, cpu_io_wait_out_byte, cpu_io_wait_out_word};
    cpu_io_wait_in_byte = cpu_io_wait_in_word = cpu_io_wait_out_byte = cpu_io_wait_out_word = 0;
    EntryCharge charge;
    const bool returned = m.run(Las7::fn[size_t(Las7::Rid::pit2_delay)], RoutineKind::NEAR, {}).returned;
    cpu_io_wait_in_byte = waits[0], cpu_io_wait_in_word = waits[1], cpu_io_wait_out_byte = waits[2],
    cpu_io_wait_out_word = waits[3];
    ASSERT_TRUE(returned);
    const auto charges = charge.charges();
    ASSERT_GE(charges.size(), 3u);
    std::vector<uint64_t> want(charges.size(), 8);
    want.front() = 13, want.back() = 6;
    EXPECT_EQ(charges, want);
}

// The send's runs, each at its entry (no text places its loop's head):
// PUSH CX, DX, AX and MOV DX,331h (4); each status read IN; TEST 40h; JZ
// (3); busy, TEST 80h; JNZ back (2); a waiting byte stored (9), the ring's
// wrap XOR SI,SI (1), the position stored, POP SI and JMP back (3); the
// byte written: POP AX; DEC DX; OUT; XOR AX,AX; POP DX; POP CX; RET (7).
// Port waits are set to 0 so that each run's charge is its own.
TEST(Las7Mpu, TheSendsRunsChargeTheirInstructions) {
    Las7Machine m;
    int reads = 0;
    constexpr uint8_t STATUS_READS[] = {0xC0, 0x40, 0x40, 0x80};  // busy; a byte waits twice; ready
    m.on_in(0x331, [&] { return STATUS_READS[std::min(reads++, 3)]; });
    m.on_in(0x330, [] { return uint8_t(0x55); });
    m.poke_word(DRV_SEG, Las7::cs::midi_in_write_pos, 38);
    std::vector<uint32_t> no_traces;
    PollTrail polls(no_traces);
    BlockStamps runs;
    const uint32_t waits[4] = {cpu_io_wait_in_byte, cpu_io_wait_in_word, cpu_io_wait_out_byte, cpu_io_wait_out_word};
    cpu_io_wait_in_byte = cpu_io_wait_in_word = cpu_io_wait_out_byte = cpu_io_wait_out_word = 0;
    EntryCharge charge;
    cpu_regs.AX = 0x1234;
    const CallResult r = m.run(Las7::fn[size_t(Las7::Rid::mpu_send)], RoutineKind::NEAR, {});
    cpu_io_wait_in_byte = waits[0], cpu_io_wait_in_word = waits[1], cpu_io_wait_out_byte = waits[2],
    cpu_io_wait_out_word = waits[3];
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(m.word(DRV_SEG, Las7::cs::midi_in_write_pos), 0);
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{4, 3, 2, 3, 2, 9, 3, 3, 2, 9, 1, 3, 3, 7}));
    std::vector<uint16_t> targets;
    for (const auto& p : polls.polls) targets.push_back(p.target);
    EXPECT_EQ(targets, std::vector<uint16_t>(3, 0x0233));
    EXPECT_TRUE(runs.ips_in(0x0234, 0x02B2).empty());
}

// The command's runs: PUSH CX, DX, AX, MOV DX and MOV CX (5); each status
// read IN; TEST; JZ (3) and, while it finds the interface busy or nothing
// waiting, LOOP (1); CLI; POP AX; OUT; MOV CX (4); the answer DEC DX; IN;
// CMP; MOV AX,0; JE (5) and DEC AX when it is not FEh (1); STI; POP DX;
// POP CX; RET (4). A wait that runs out: POP AX; MOV AX,FFFFh; JMP (3)
// before the first write, MOV AX,FFFFh; JMP (2) after it. Port waits are
// set to 0 so that each run's charge is its own.
TEST(Las7Mpu, TheCommandsRunsChargeTheirInstructions) {
    struct Case {
        const char* name;
        std::vector<uint8_t> status;  // the reads of 331h, the last repeated
        uint8_t answer;
        uint16_t ax;
        std::vector<uint64_t> runs;
    } cases[] = {
        {"ready, acknowledged", {0x80, 0x00}, 0xFE, 0, {5, 3, 4, 3, 5, 4}},
        {"busy once, waits once", {0xC0, 0x80, 0x80, 0x00}, 0xFE, 0, {5, 3, 1, 3, 4, 3, 1, 3, 5, 4}},
        {"another answer", {0x80, 0x00}, 0x12, 0xFFFF, {5, 3, 4, 3, 5, 1, 4}},
    };
    auto run = [](Las7Machine& m, const std::vector<uint8_t>& status, uint8_t answer, CallResult& r) {
        size_t reads = 0;
        m.on_in(0x331, [&reads, status] { return status[std::min(reads++, status.size() - 1)]; });
        m.on_in(0x330, [answer] { return answer; });
        const uint32_t waits[4] = {cpu_io_wait_in_byte, cpu_io_wait_in_word, cpu_io_wait_out_byte, cpu_io_wait_out_word};
        cpu_io_wait_in_byte = cpu_io_wait_in_word = cpu_io_wait_out_byte = cpu_io_wait_out_word = 0;
        const uint64_t before = cpu_cycles;
        cpu_regs.AX = 0x00FF, cpu_regs.IF = 1;
        r = m.run(Las7::fn[size_t(Las7::Rid::mpu_command)], RoutineKind::NEAR, {});
        cpu_io_wait_in_byte = waits[0], cpu_io_wait_in_word = waits[1], cpu_io_wait_out_byte = waits[2],
        cpu_io_wait_out_word = waits[3];
        return cpu_cycles - before;
    };
    uint64_t at_once = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Las7Machine m;
        CallResult r;
        EntryCharge charge;
        const uint64_t cost = run(m, c.status, c.answer, r);
        if (!at_once) at_once = cost;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(charge.charges(), c.runs);
    }
    // 65535 busy reads, a LOOP after each, then the way out; 65535 reads
    // with nothing waiting after the write, likewise.
    struct Out {
        const char* name;
        std::vector<uint8_t> status;
        uint64_t more;  // the cycles over the acknowledged command's
    } outs[] = {{"never ready", {0xC0}, 65535u * 4 + 3 - (3 + 4 + 3 + 5)},
                {"never answers", {0x80}, 65535u * 4 + 2 - (3 + 5)}};
    for (const Out& o : outs) {
        SCOPED_TRACE(o.name);
        Las7Machine m;
        CallResult r;
        const uint64_t cost = run(m, o.status, 0xFE, r);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0xFFFF);
        EXPECT_EQ(cost - at_once, o.more);
    }
}

TEST(Las7Mpu, TheCommandsWaitsAndItsStiStandAtItsEntry) {
    Las7Machine m;
    int reads = 0;
    constexpr uint8_t STATUS_READS[] = {0xC0, 0xC0, 0x80, 0x80, 0x80, 0x00};
    m.on_in(0x331, [&] { return STATUS_READS[std::min(reads++, 5)]; });
    m.on_in(0x330, [] { return uint8_t(0xFE); });
    std::vector<uint32_t> no_traces;
    PollTrail polls(no_traces);
    BlockStamps runs;
    g_sti_at = 0, g_irq_before = cpu_irq_hook, cpu_irq_hook = note_sti;
    cpu_regs.AX = 0x00FF, cpu_regs.IF = 1;
    CallResult r = m.run(Las7::fn[size_t(Las7::Rid::mpu_command)], RoutineKind::NEAR, {});
    cpu_irq_hook = g_irq_before;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(reads, 6);
    std::vector<uint16_t> targets;
    for (const auto& p : polls.polls) targets.push_back(p.target);
    EXPECT_EQ(targets, std::vector<uint16_t>(4, 0x01C7));
    EXPECT_FALSE(runs.ips_in(0x01C7, 0x0233).empty());
    EXPECT_TRUE(runs.ips_in(0x01C8, 0x0233).empty());
    EXPECT_EQ(g_sti_at, 0x01C7);
    EXPECT_EQ(r.regs.IF, 1);
}

// The DT1 send's instructions as the bytes between its named points hold
// them: 02B2h-02BAh PUSH SI; MOV SI,BX; MOV AL,F0h; CALL (4); each header
// byte MOV AL; CALL (2); MOV DX,0 (1); per body byte MOV AL,ES:[SI];
// MOV AH,0; ADD DX,AX; CALL (4, 02C9h-02DBh: 18 bytes with the 12h send
// and the sum's clearing), MOV AX,1000; CALL (2), INC SI; LOOP (2); the
// checksum's three instructions and its CALL (4, 02DBh-02EDh: 18 bytes);
// MOV AL,F7h; CALL (2); POP SI; RET (2, to 02F4h).
TEST(Las7Sysex, TheSendChargesTheInstructionsItsBytesHold) {
    Las7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    m.take();
    m.poke(DATA_SEG, BODY, {0x42, 0x13});
    cpu_regs.ES = DATA_SEG, cpu_regs.BX = BODY, cpu_regs.CX = 2;
    // No port waits, so that each run's charge is its instructions alone.
    const uint32_t waits[4] = {cpu_io_wait_in_byte, cpu_io_wait_in_word, cpu_io_wait_out_byte, cpu_io_wait_out_word};
    cpu_io_wait_in_byte = cpu_io_wait_in_word = cpu_io_wait_out_byte = cpu_io_wait_out_word = 0;
    EntryCharge charge;
    const bool returned = m.run(Las7::fn[size_t(Las7::Rid::sysex_dt1_send)], RoutineKind::NEAR, {}).returned;
    cpu_io_wait_in_byte = waits[0], cpu_io_wait_in_word = waits[1], cpu_io_wait_out_byte = waits[2],
    cpu_io_wait_out_word = waits[3];
    ASSERT_TRUE(returned);
    uint64_t own = 0;
    for (size_t i = 0; i < charge.offsets().size(); i++)
        if (charge.offsets()[i] >= 0x02B2 && charge.offsets()[i] < 0x02F4) own += charge.charges()[i];
    EXPECT_EQ(own, 4u + 4 * 2 + 1 + 2 * (4 + 2 + 2) + 4 + 2 + 2);
    EXPECT_EQ(m.take(), dt1({0x42, 0x13}));
}

// The pitch bend's and the frequency's first run, 11 bytes up to its send's
// return point (052Ch, 054Fh): PUSH BP; MOV BP,SP; MOV AL with the channel;
// OR AL,E0h; CALL, five instructions.
TEST(Las7Midi, TheBendsFirstRunChargesItsFiveInstructions) {
    for (auto [slot, start] : {std::pair{9, 0x0521}, std::pair{12, 0x0544}}) {
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        EntryCharge charge;
        ASSERT_TRUE(m.slot(slot, {0, 0x0100, 3}).returned) << slot;
        uint64_t first = 0;
        for (size_t i = 0; i < charge.offsets().size(); i++) {
            if (charge.offsets()[i] == Las7::addr[size_t(Las7::Rid::mpu_send)].off) break;
            if (charge.offsets()[i] == start) first += charge.charges()[i];
        }
        EXPECT_EQ(first, 5u) << slot;
    }
}

TEST(Las7Sysex, ChecksumsAndTheirMessages) {
    Las7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    m.take();
    struct Case {
        Bytes body;
        uint8_t checksum;
    } cases[] = {{{0x01, 0x02, 0x03, 0x04}, 0x76}, {{0xC8, 0x64}, 0x54}, {{0x40, 0x40}, 0x00}, {{0x7F}, 0x01}};
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.body.size(); i++) m.poke(DATA_SEG, uint16_t(BODY + i), {c.body[i]});
        ASSERT_TRUE(m.slot(21, {uint16_t(c.body.size()), Far{BODY, DATA_SEG}}).returned);
        Bytes got = m.take();
        ASSERT_EQ(got.size(), c.body.size() + 7);
        EXPECT_EQ(got[got.size() - 2], c.checksum);
        EXPECT_EQ(got, dt1(c.body));
    }
}

TEST(Las7Midi, SlotsAndTheirMessages) {
    Las7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    m.take();
    auto inst = Far{INST, DATA_SEG};
    // Note on at the argument's velocity, or 7Fh when the instrument says so.
    m.poke(DATA_SEG, INST + 21, {5});
    ASSERT_TRUE(m.slot(3, {2, VOICE, 0, 60, 40, inst}).returned);
    EXPECT_EQ(m.take(), (Bytes{0x92, 60, 40}));
    m.poke(DATA_SEG, INST + 21, {0});
    ASSERT_TRUE(m.slot(3, {2, VOICE, 0, 60, 40, inst}).returned);
    EXPECT_EQ(m.take(), (Bytes{0x92, 60, 0x7F}));
    EXPECT_EQ(m.byte(DATA_SEG, VOICE + 4), 0x7F);
    // The voice update retriggers a moved key; note off then releases it.
    m.poke(DATA_SEG, INST + 53, {1});
    m.poke(DATA_SEG, VOICE + 34, {2});
    m.poke(DATA_SEG, INST + 40, {2});
    m.poke_word(DATA_SEG, VOICE + 28, 0x0123);
    m.poke(DATA_SEG, INST + 25, {4});
    m.poke_word(DATA_SEG, VOICE + 20, 0x0045);
    ASSERT_TRUE(m.slot(13, {2, VOICE, 0, inst}).returned);
    EXPECT_EQ(m.take(), (Bytes{0x82, 60, 0, 0x92, 62, 0x7F, 0xE2, 0x00, 0x23, 0xB2, 0x01, 0x45}));
    m.poke(DATA_SEG, INST + 40, {3});
    m.poke(DATA_SEG, INST + 25, {0});
    ASSERT_TRUE(m.slot(13, {2, VOICE, 0, inst}).returned);  // the same key: nothing
    EXPECT_TRUE(m.take().empty());
    ASSERT_TRUE(m.slot(4, {2, VOICE, 0}).returned);
    EXPECT_EQ(m.take(), (Bytes{0x82, 62, 0}));

    struct Case {
        int slot;
        std::vector<uint16_t> args;
        Bytes sent;
    } cases[] = {
        {6, {0x13, 0, 100}, {0xB3, 0x07, 100}},
        {7, {3, 0, 10, 64}, {0xB3, 10, 64}},
        {9, {0, uint16_t(-8192), 1}, {0xE1, 0x00, 0x00}},
        {9, {0, 0, 1}, {0xE1, 0x00, 0x40}},
        {9, {0, 8191, 1}, {0xE1, 0x7F, 0x7F}},
        {10, {5}, {0xB5, 0x7B, 0x00}},
        {12, {4, 0, 0}, {0xE4, 0x00, 0x00}},
        {12, {4, 0, 137}, {0xE4, 0x1C, 0x40}},
        {12, {4, 0, 1093}, {0xE4, 0x2C, 0x00}},
        {5, {4, 0}, {}},
        {14, {4, 0}, {}},
    };
    for (const Case& c : cases) {
        CallResult r = c.args.size() == 1   ? m.slot(c.slot, {c.args[0]})
                       : c.args.size() == 2 ? m.slot(c.slot, {c.args[0], c.args[1]})
                       : c.args.size() == 3 ? m.slot(c.slot, {c.args[0], c.args[1], c.args[2]})
                                            : m.slot(c.slot, {c.args[0], c.args[1], c.args[2], c.args[3]});
        ASSERT_TRUE(r.returned) << c.slot;
        EXPECT_EQ(m.take(), c.sent) << c.slot;
    }
    ASSERT_TRUE(m.slot(8).returned);
    Bytes resets = m.take();
    ASSERT_EQ(resets.size(), 48u);
    EXPECT_EQ(resets[0], 0xBF);
    EXPECT_EQ(resets[45], 0xB0);
    cpu_regs.AX = 0x1234;
    EXPECT_EQ(m.slot(18, {0}).regs.AX, 0x00FF);
    m.poke(DATA_SEG, BODY, {0x90, 0x40, 0x7F});
    ASSERT_TRUE(m.slot(19, {3, BODY}).returned);
    EXPECT_EQ(m.take(), (Bytes{0x90, 0x40, 0x7F}));
}

// The voice update's inner entries inside its two modulation messages (the
// return points of their mpu_send calls) go on with the rest of the message
// they are in, whatever the instrument's byte that chose it now says; the
// second value's step follows the first's as on the way through.
uint16_t inner_at;
void enter_voice_update_inside() {
    // The frame the routine built before its call: BP pushed, BP = SP.
    cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
    cpu_write_word(cpu_regs.SS, cpu_regs.SP, cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    cpu_regs.CS = DRV_SEG;
    EXPECT_TRUE(drv_las7_entry(inner_at));
}

// Calls slot n with args, or, where at is not 0, enters the voice update
// inside at at with them; seen takes the call's reads. True where it returned.
bool reads_of_slot_or_inside(Las7Machine& m, int n, uint16_t at, std::initializer_list<FixtureArg> args,
                             std::vector<ReadSeen>& seen) {
    ReadLog log;
    inner_at = at;
    const bool returned = (at ? m.run(enter_voice_update_inside, RoutineKind::FAR, args) : m.slot(n, args)).returned;
    seen = log.all();
    return returned;
}

// Entered at the new key's sends, the voice update reads of the record
// only what those sends carry (+6 from 0648h, +4 from 064Dh), not the key
// and its offset that the retrigger's compare works on: the record lies in
// the CGA's memory, where each byte read is a wait the counter sees.
int g_record_reads;
uint32_t count_record_read() { return g_record_reads++, 0u; }
constexpr uint16_t WAITED_SEG = 0xB800;
void enter_voice_update_on_waited_record() {
    const uint16_t ds = cpu_regs.DS;
    cpu_regs.DS = WAITED_SEG;
    enter_voice_update_inside();
    cpu_regs.DS = ds;
}
TEST(Las7Midi, TheNewKeysSendsReadOnlyTheirBytes) {
    const struct {
        uint16_t at;
        Bytes sent;
        int reads;
    } cases[] = {{0x0648, {0x3E, 0x28}, 2}, {0x064D, {0x28}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        m.poke(WAITED_SEG, VOICE + 3, {0x3C});
        m.poke(WAITED_SEG, VOICE + 4, {0x28});
        m.poke(WAITED_SEG, VOICE + 6, {0x3E});
        m.poke(WAITED_SEG, VOICE + 34, {2});
        m.poke(DATA_SEG, INST + 40, {0});  // neither modulation value sends
        m.poke(DATA_SEG, INST + 25, {0});
        const uint32_t wait = cpu_cga_wait;
        uint32_t (*const hook)() = cpu_wait_state_hook;
        cpu_cga_wait = 1, cpu_wait_state_hook = count_record_read, g_record_reads = 0;
        inner_at = c.at;
        const bool returned = m.run(enter_voice_update_on_waited_record, RoutineKind::FAR, {2, VOICE, 0, Far{INST, DATA_SEG}}).returned;
        cpu_cga_wait = wait, cpu_wait_state_hook = hook;
        ASSERT_TRUE(returned);
        EXPECT_EQ(m.take(), c.sent);
        EXPECT_EQ(g_record_reads, c.reads);
    }
}

TEST(Las7Midi, TheVoiceUpdatesInnerEntriesFinishTheirMessage) {
    constexpr uint8_t FIRST = 0x23, SECOND = 0x45;  // the low bytes of the values at +28 and +20
    const struct {
        uint16_t at;
        Bytes rest;  // of the message entered
        bool first;  // inside the first value's message (+28, chosen by +40)
    } entries[] = {
        {0x066F, {0x01, FIRST}, true},  {0x0678, {FIRST}, true},  {0x0691, {0x00, FIRST}, true},
        {0x06B3, {0x01, SECOND}, false}, {0x06BC, {SECOND}, false}, {0x06D5, {0x00, SECOND}, false},
    };
    for (const auto& e : entries)
        for (uint8_t to : {0, 2, 4}) {
            SCOPED_TRACE(testing::Message() << std::hex << e.at << " with the choice " << int(to));
            Las7Machine m;
            ASSERT_TRUE(m.slot(0).returned);
            m.take();
            m.poke(DATA_SEG, INST + 53, {0});
            m.poke_word(DATA_SEG, VOICE + 28, uint16_t(0x0100 | FIRST));
            m.poke_word(DATA_SEG, VOICE + 20, uint16_t(0x0100 | SECOND));
            // The entered message's choice byte as `to`; inside the first
            // message, the second value's choice a pitch bend, sent after.
            m.poke(DATA_SEG, INST + 40, {e.first ? to : uint8_t(4)});
            m.poke(DATA_SEG, INST + 25, {e.first ? uint8_t(2) : to});
            inner_at = e.at;
            ASSERT_TRUE(m.run(enter_voice_update_inside, RoutineKind::FAR, {2, VOICE, 0, Far{INST, DATA_SEG}}).returned);
            Bytes want = e.rest;
            if (e.first) want.insert(want.end(), {0xE2, 0x00, SECOND});
            EXPECT_EQ(m.take(), want);
        }
}

// The voice update reads each frame word where a step uses it: the
// instrument's pointer (LES, offset first) for each of its bytes' tests,
// the record's offset for each record byte's run, the voice number for
// each status byte; entered inside, only what the rest of its path reads.
// Letters: v, r, i, s the frame's voice, record, instrument offset and
// segment; k a record byte, n an instrument byte.
TEST(Las7Midi, TheVoiceUpdateReadsEachFrameWordWhereAStepUsesIt) {
    const struct {
        const char* what;
        uint16_t at;  // 0: the slot's start
        uint8_t key_mode, first_to, second_to;
        std::string want;
    } cases[] = {
        {"nothing to send", 0, 0, 0, 0, "isn" "isn" "isn"},
        {"a moved key", 0, 1, 0, 0, "isn" "rkkk" "v" "rk" "v" "rk" "rk" "isn" "isn"},
        // The second value's bend loads its byte through the record's register.
        {"a controller and a bend", 0, 0, 4, 2, "isn" "isn" "v" "rk" "isn" "v" "k"},
        {"at 6D5h", 0x06D5, 0, 0, 2, "k"},
        {"at 64Dh", 0x064D, 0, 0, 0, "rk" "isn" "isn"},
        {"at 66Fh", 0x066F, 0, 0, 0, "rk" "isn"},
    };
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 10 - 4 - 2);  // five words, return address, BP
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        m.poke(DATA_SEG, VOICE + 3, {0x3C});
        m.poke(DATA_SEG, VOICE + 6, {0x30});  // the key sounding, not the one +3 and +34 make
        m.poke(DATA_SEG, VOICE + 34, {2});
        m.poke(DATA_SEG, INST + 53, {c.key_mode});
        m.poke(DATA_SEG, INST + 40, {c.first_to});
        m.poke(DATA_SEG, INST + 25, {c.second_to});
        std::vector<ReadSeen> seen;
        ASSERT_TRUE(reads_of_slot_or_inside(m, 13, c.at, {2, VOICE, 0, Far{INST, DATA_SEG}}, seen));
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, cpu_linear(cpu_regs.SS, BP), {{6, 'v'}, {8, 'r'}, {12, 'i'}, {14, 's'}});
            const uint32_t v = cpu_linear(DATA_SEG, VOICE), i = cpu_linear(DATA_SEG, INST);
            if (r.linear >= v && r.linear < v + 46) got += 'k';
            if (r.linear >= i && r.linear < i + 68) got += 'n';
        }
        EXPECT_EQ(got, c.want);
    }
}

// The set-instrument slot reads its frame words where each run loads them:
// the channel (c) for each status byte and the part's number, the record's
// pointer (LES: o, s) for each record byte's run, the part's value through
// the program's ES:BX; entered inside, only what the rest reads. Record
// bytes: p the program, q the part's value, l the volume, n the pan.
TEST(Las7Midi, TheSetInstrumentReadsEachFrameWordWhereARunLoadsIt) {
    constexpr uint16_t REC = 0x0500;  // the test's own place: the instrument's record
    const struct {
        const char* what;
        uint16_t at;  // 0: the slot's start
        uint8_t volume;
        std::string want;
    } cases[] = {
        {"a volume", 0, 90, "c" "osp" "q" "c" "osl" "c" "osl" "c" "osn"},
        {"no volume", 0, 0, "c" "osp" "q" "c" "osl" "c" "osn"},
        {"at 5D5h", 0x05D5, 90, "osl" "c" "osn"},
        {"at 5E4h", 0x05E4, 90, "c" "osn"},
        {"at 5ECh", 0x05EC, 90, "osn"},
    };
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 10 - 4 - 2);  // five words, return address, BP
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        m.poke(DATA_SEG, REC + 0x44, {5});          // the program
        m.poke(DATA_SEG, REC + 0x12, {0x33});       // the part's value
        m.poke(DATA_SEG, REC + 0x45, {c.volume});
        m.poke(DATA_SEG, REC + 0x46, {64});         // the pan
        std::vector<ReadSeen> seen;
        ASSERT_TRUE(reads_of_slot_or_inside(m, 11, c.at, {2, VOICE, 0, Far{REC, DATA_SEG}}, seen));
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, cpu_linear(cpu_regs.SS, BP), {{6, 'c'}, {12, 'o'}, {14, 's'}});
            got += read_letters({r}, cpu_linear(DATA_SEG, REC), {{0x44, 'p'}, {0x12, 'q'}, {0x45, 'l'}, {0x46, 'n'}});
        }
        EXPECT_EQ(got, c.want);
    }
}

// The voice update's runs, each reported where it starts and charged once
// there, entered or passed alike: a return point's run goes on through the
// next send's CALL (three instructions, but two from 0648h, whose five
// bytes to 064Dh hold MOV AL and the CALL, and from 06D5h, whose eleven
// bytes to the next slot hold the 00h's MOV AL and CALL, the value's load
// and a jump to the controller's last CALL, a run of its own at the
// jump's target: the 00h's return, 06DAh, starts the run of the load and
// the jump); the second value's last byte
// is followed by POP BP and RETF alone; a message's status byte, where
// the choice's jump lands, runs its three (MOV AL,[BP+6]; OR; CALL) from
// the eight bytes before its named return; the places no text gives (the
// later return points, the other jumps' targets) stand at the start, 05FDh.
// mpu_send stands in as a bare RET, so each stamp's charge is the routine's.
TEST(Las7Midi, TheVoiceUpdatesRunsStartWhereTheyAreEntered) {
    using driver_test::joined;
    using driver_test::Run;
    constexpr uint16_t S = 0x05FD;
    driver_test::StandIn<Las7> send(Las7::Rid::mpu_send);
    // The first value a controller message, the second a pitch bend.
    const std::vector<Run> first = {{S, 3}, {0x0667, 3}, {0x066F, 3}, {0x0678, 3}, {S, 1}};
    const std::vector<Run> second = {{S, 3}, {S, 2}, {0x06CD, 3}, {0x06D5, 2}, {0x06DA, 2}, {S, 1}, {S, 2}};
    const std::vector<Run> note_on = {{0x0648, 2}, {0x064D, 3}, {S, 1}};
    struct Case {
        const char* what;
        uint16_t at;
        std::vector<Run> runs;
    } cases[] = {
        {"start", S,
         joined(joined({{S, 5}, {S, 8}, {S, 2}, {0x0628, 3}, {0x0632, 3}, {S, 5}}, note_on), joined(first, second))},
        {"at 628h", 0x0628, joined(joined({{0x0628, 3}, {0x0632, 3}, {S, 5}}, note_on), joined(first, second))},
        {"at 632h", 0x0632, joined(joined({{0x0632, 3}, {S, 5}}, note_on), joined(first, second))},
        {"at 648h", 0x0648, joined(note_on, joined(first, second))},
        {"at 64Dh", 0x064D, joined({{0x064D, 3}, {S, 1}}, joined(first, second))},
        {"at 66Fh", 0x066F, joined({{0x066F, 3}, {0x0678, 3}, {S, 1}}, second)},
        {"at 678h", 0x0678, joined({{0x0678, 3}, {S, 1}}, second)},
        {"at 691h", 0x0691, joined({{0x0691, 3}, {S, 3}, {S, 1}}, second)},
        {"at 6B3h", 0x06B3, {{0x06B3, 3}, {0x06BC, 3}, {S, 2}}},
        {"at 6D5h", 0x06D5, {{0x06D5, 2}, {0x06DA, 2}, {S, 1}, {S, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Las7Machine m;
        m.poke(DATA_SEG, VOICE + 3, {0x3C});
        m.poke(DATA_SEG, VOICE + 34, {2});
        m.poke(DATA_SEG, INST + 53, {1});
        m.poke(DATA_SEG, INST + 40, {4});
        m.poke(DATA_SEG, INST + 25, {2});
        BlockStamps blocks;
        inner_at = c.at;
        CallResult r = c.at == S ? m.slot(13, {2, VOICE, 0, Far{INST, DATA_SEG}})
                                 : m.run(enter_voice_update_inside, RoutineKind::FAR, {2, VOICE, 0, Far{INST, DATA_SEG}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.find(c.at), blocks.stamps.size() - 1), c.runs);
    }
}

// The voice update's tests from its start: the frame, the instrument's
// pointer, +53 against 1 and the jump (5); each value's choice byte
// against 4 (load, CMP, jump: 3) and, where it is not 4, against 2 in a
// run of its own (CMP, jump: 2; the first value's with the JMP past both
// its messages for a byte that is neither, 3), whichever message follows
// or none. Each message's status byte runs its three from where the
// choice's jump lands, eight bytes before its return: 0667h, 0689h, 06ABh,
// 06CDh.
TEST(Las7Midi, TheVoiceUpdatesChoicesChargeEachComparison) {
    using driver_test::joined;
    using driver_test::Run;
    constexpr uint16_t S = 0x05FD;
    driver_test::StandIn<Las7> send(Las7::Rid::mpu_send);
    const std::vector<Run> is4 = {{S, 3}}, not4 = {{S, 3}, {S, 2}}, neither1 = {{S, 3}, {S, 3}}, exit = {{S, 2}};
    const std::vector<Run> control1 = {{0x0667, 3}, {0x066F, 3}, {0x0678, 3}, {S, 1}};
    const std::vector<Run> bend1 = {{0x0689, 3}, {0x0691, 3}, {S, 3}, {S, 1}};
    const std::vector<Run> control2 = {{0x06AB, 3}, {0x06B3, 3}, {0x06BC, 3}};
    const std::vector<Run> bend2 = {{0x06CD, 3}, {0x06D5, 2}, {0x06DA, 2}, {S, 1}};
    const struct {
        uint8_t key_mode, first_to, second_to;
        std::vector<Run> runs;
    } cases[] = {
        {0, 3, 0, joined(joined({{S, 5}}, neither1), joined(not4, exit))},
        {0, 2, 4, joined(joined(joined({{S, 5}}, not4), bend1), joined(joined(is4, control2), exit))},
        {0, 4, 2, joined(joined(joined({{S, 5}}, is4), control1), joined(joined(not4, bend2), exit))},
        {1, 3, 3, joined(joined({{S, 5}, {S, 8}}, neither1), joined(not4, exit))},  // the key not moved
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.key_mode) << " " << int(c.first_to) << " " << int(c.second_to));
        Las7Machine m;
        m.poke(DATA_SEG, VOICE + 3, {0x3C});
        m.poke(DATA_SEG, VOICE + 6, {0x3C});
        m.poke(DATA_SEG, INST + 53, {c.key_mode});
        m.poke(DATA_SEG, INST + 40, {c.first_to});
        m.poke(DATA_SEG, INST + 25, {c.second_to});
        BlockStamps blocks;
        ASSERT_TRUE(m.slot(13, {2, VOICE, 0, Far{INST, DATA_SEG}}).returned);
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.find(S), blocks.stamps.size() - 1), c.runs);
    }
}

// The second value's pitch bend ends in a jump back to the controller
// message's last CALL, a poll point (its target, a place not known, at
// the start, 05FDh): after the value's load and the JMP, before the CALL's
// run and the exit's, from every entry that reaches that pitch bend. A
// controller message there, no message at all, or an entry inside the
// controller message polls nowhere. mpu_send stands in as a bare RET, so
// the jump is the update's only poll.
TEST(Las7Midi, TheSecondPitchBendsJumpBackPolls) {
    constexpr uint16_t S = 0x05FD;
    driver_test::StandIn<Las7> send(Las7::Rid::mpu_send);
    const struct {
        uint16_t at;
        uint8_t second_to;  // the instrument's byte at +25
        bool polls;
    } cases[] = {
        {S, 2, true},       {0x0628, 2, true},  {0x0632, 2, true},  {0x0648, 2, true},
        {0x064D, 2, true},  {0x066F, 2, true},  {0x0678, 2, true},  {0x0691, 2, true},
        {0x06D5, 2, true},  {S, 4, false},      {S, 3, false},      {0x06B3, 2, false},
        {0x06BC, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.at << " with the choice " << int(c.second_to));
        Las7Machine m;
        m.poke(DATA_SEG, VOICE + 3, {0x3C});
        m.poke(DATA_SEG, VOICE + 34, {2});
        m.poke(DATA_SEG, INST + 53, {1});
        m.poke(DATA_SEG, INST + 40, {4});
        m.poke(DATA_SEG, INST + 25, {c.second_to});
        BlockStamps blocks;
        std::vector<uint32_t> no_traces;
        PollTrail trail(no_traces, [&] { return long(blocks.stamps.size()); });
        inner_at = c.at;
        CallResult r = c.at == S ? m.slot(13, {2, VOICE, 0, Far{INST, DATA_SEG}})
                                 : m.run(enter_voice_update_inside, RoutineKind::FAR, {2, VOICE, 0, Far{INST, DATA_SEG}});
        ASSERT_TRUE(r.returned);
        if (!c.polls) {
            EXPECT_TRUE(trail.polls.empty());
            continue;
        }
        EXPECT_EQ(trail.polls.size(), 1u);
        if (trail.polls.size() != 1) continue;
        EXPECT_EQ(trail.polls[0].target, S);
        // Two runs after it: the CALL at the jump's target and the exit.
        EXPECT_EQ(blocks.stamps.size() - size_t(trail.polls[0].seen), 2u);
        EXPECT_EQ(blocks.charge(blocks.stamps.size() - 2), 1u);
        // The run before it: the value's load and the JMP.
        EXPECT_EQ(blocks.charge(size_t(trail.polls[0].seen) - 1), 2u);
    }
}

// The voice update's modulation value: its low byte, read as it is sent,
// after the message's first two bytes (whose sends can let the game's timer
// in and change it); nothing where the instrument's byte chooses no
// message. Here mpu_send stands in, records the byte and changes the value
// at each status byte.
std::vector<uint8_t> g_stood_in_sends;
void send_and_change_the_value() {
    const uint8_t al = uint8_t(cpu_regs.AX);
    g_stood_in_sends.push_back(al);
    if (al == 0xB2 || al == 0xE2) cpu_write_word(DATA_SEG, uint16_t(VOICE + 28), 0x0177);
    cpu_regs.AX = 0;
    Routine::ret_near();
}
// The same for the retrigger's old key (+6) and velocity (+4), read as
// they are sent, after the status byte before them.
void send_and_change_the_key_and_velocity() {
    const uint8_t al = uint8_t(cpu_regs.AX);
    g_stood_in_sends.push_back(al);
    if (al == 0x82) cpu_write_byte(DATA_SEG, uint16_t(VOICE + 6), 0x44);
    if (al == 0x92) cpu_write_byte(DATA_SEG, uint16_t(VOICE + 4), 0x55);
    cpu_regs.AX = 0;
    Routine::ret_near();
}
TEST(Las7Midi, TheRetriggersKeyAndVelocityAreReadAsTheyAreSent) {
    Las7Machine m;
    driver_test::StandIn<Las7> send(Las7::Rid::mpu_send, send_and_change_the_key_and_velocity);
    g_stood_in_sends.clear();
    m.poke(DATA_SEG, VOICE + 3, {0x3C});
    m.poke(DATA_SEG, VOICE + 4, {0x28});
    m.poke(DATA_SEG, VOICE + 34, {2});
    m.poke(DATA_SEG, INST + 53, {1});
    m.poke(DATA_SEG, INST + 40, {0});
    m.poke(DATA_SEG, INST + 25, {0});
    ASSERT_TRUE(m.slot(13, {2, VOICE, 0, Far{INST, DATA_SEG}}).returned);
    EXPECT_EQ(g_stood_in_sends, (Bytes{0x82, 0x44, 0x00, 0x92, 0x3E, 0x55}));
}

// The note off's key: read at +6 after its status byte's send (04BDh's
// run), as the retrigger's old key is.
TEST(Las7Midi, TheNoteOffsKeyIsReadAfterItsStatusByte) {
    Las7Machine m;
    driver_test::StandIn<Las7> send(Las7::Rid::mpu_send, send_and_change_the_key_and_velocity);
    g_stood_in_sends.clear();
    m.poke(DATA_SEG, VOICE + 6, {0x3C});
    ASSERT_TRUE(m.slot(4, {2, VOICE, 0}).returned);
    EXPECT_EQ(g_stood_in_sends, (Bytes{0x82, 0x44, 0x00}));
}

TEST(Las7Midi, TheVoiceUpdatesValueIsReadAsItIsSent) {
    for (uint8_t to : {4, 2, 3}) {
        SCOPED_TRACE(int(to));
        Las7Machine m;
        driver_test::StandIn<Las7> send(Las7::Rid::mpu_send, send_and_change_the_value);
        g_stood_in_sends.clear();
        m.poke(DATA_SEG, INST + 53, {0});
        m.poke(DATA_SEG, INST + 40, {to});
        m.poke(DATA_SEG, INST + 25, {0});
        m.poke_word(DATA_SEG, VOICE + 28, 0x0123);
        ASSERT_TRUE(m.slot(13, {2, VOICE, 0, Far{INST, DATA_SEG}}).returned);
        const Bytes want = to == 4 ? Bytes{0xB2, 0x01, 0x77} : to == 2 ? Bytes{0xE2, 0x00, 0x77} : Bytes{};
        EXPECT_EQ(g_stood_in_sends, want);
    }
}

// The sends' bytes are read in their own runs, after the send before them:
// the frame words (a, b, c, d: [BP+6] up) and the note off's key (s, the
// record's +6), each send a '|'. A bend or frequency reads its value once
// for both halves.
std::vector<size_t> g_send_marks;
void mark_send() {
    g_send_marks.push_back(read_log_detail::seen.size());
    Routine::ret_near();
}
TEST(Las7Midi, EachSendsByteIsReadInItsOwnRun) {
    const struct {
        const char* what;
        int slot;
        std::vector<uint16_t> args;
        const char* want;
    } cases[] = {
        {"note off", 4, {2, VOICE, 0}, "a|bs||"},
        {"channel volume", 6, {3, 0, 0x64}, "a||c|"},
        {"control change", 7, {3, 0, 7, 0x50}, "a|c|d|"},
        {"pitch bend", 9, {0, 0x1000, 3}, "c|b||"},
        {"channel notes off", 10, {3}, "a|||"},
        {"set frequency", 12, {3, VOICE, 100}, "a|c||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Las7Machine m;
        m.poke(DATA_SEG, VOICE + 6, {0x3C});
        driver_test::StandIn<Las7> send(Las7::Rid::mpu_send, mark_send);
        g_send_marks.clear();
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * c.args.size() - 4 - 2);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            CallResult r;
            if (c.args.size() == 1) r = m.slot(c.slot, {c.args[0]});
            else if (c.args.size() == 3) r = m.slot(c.slot, {c.args[0], c.args[1], c.args[2]});
            else r = m.slot(c.slot, {c.args[0], c.args[1], c.args[2], c.args[3]});
            ASSERT_TRUE(r.returned);
            seen = log.all();
        }
        std::string got;
        size_t mark = 0;
        for (size_t i = 0; i <= seen.size(); i++) {
            while (mark < g_send_marks.size() && g_send_marks[mark] == i) got += '|', mark++;
            if (i == seen.size()) break;
            got += read_letters({seen[i]}, cpu_linear(cpu_regs.SS, bp), {{6, 'a'}, {8, 'b'}, {10, 'c'}, {12, 'd'}});
            got += read_letters({seen[i]}, cpu_linear(DATA_SEG, VOICE), {{6, 's'}});
        }
        EXPECT_EQ(got, c.want);
    }
}

// Each frame word is loaded at the width its instruction gives: MOV AL,[BP+n]
// reads one byte, MOV AX,[BP+6] and MOV BX,[BP+8] a word, LES BX,[BP+0Ch]
// two. Entered at a return point, a routine makes only the loads after it.
TEST(Las7Midi, EachArgumentIsLoadedAtItsInstructionsWidth) {
    const struct {
        const char* what;
        int slot;
        uint16_t at;
        bool instrument;  // the fourth argument an instrument's far pointer
        const char* want;
    } cases[] = {
        {"note off", 4, 0, false, "a1 b2"},
        {"note off at 04BDh", 0, 0x04BD, false, "b2"},
        {"channel volume", 6, 0, false, "a2 c1"},
        {"channel volume at 04E5h", 0, 0x04E5, false, "c1"},
        {"control change", 7, 0, false, "a1 c1 d1"},
        {"control change at 04F8h", 0, 0x04F8, false, "c1 d1"},
        {"control change at 04FEh", 0, 0x04FE, false, "d1"},
        {"channel notes off", 10, 0, false, "a1"},
        {"pitch bend", 9, 0, false, "c1 b2"},
        {"pitch bend at 052Ch", 0, 0x052C, false, "b2"},
        {"set frequency", 12, 0, false, "a1 c2"},
        {"set frequency at 054Fh", 0, 0x054F, false, "c2"},
        {"set instrument", 11, 0, true, "a1 d2 e2 a2 d2 e2 a1 d2 e2 a1 d2 e2"},
        {"voice update", 13, 0, true, "d2 e2 d2 e2 a1 b2 d2 e2 a1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Las7Machine m;
        m.poke(DATA_SEG, INST + 0x44, {0x05, 0x64, 0x40});  // the program, volume and pan
        m.poke(DATA_SEG, INST + 40, {4});  // the first value to the modulation wheel
        m.poke(DATA_SEG, INST + 25, {2});  // the second to the pitch bend
        driver_test::StandIn<Las7> send(Las7::Rid::mpu_send, mark_send);
        const int words = c.instrument ? 5 : 4;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * words - 4 - 2);
        std::vector<ReadSeen> seen;
        if (c.instrument)
            ASSERT_TRUE(reads_of_slot_or_inside(m, c.slot, c.at, {3, VOICE, 7, Far{INST, DATA_SEG}}, seen));
        else
            ASSERT_TRUE(reads_of_slot_or_inside(m, c.slot, c.at, {3, VOICE, 7, 0x50}, seen));
        std::string got;
        for (const ReadSeen& s : seen)
            for (auto [d, letter] : std::initializer_list<std::pair<int, char>>{{6, 'a'}, {8, 'b'}, {10, 'c'}, {12, 'd'}, {14, 'e'}})
                if (s.linear == cpu_linear(cpu_regs.SS, uint16_t(bp + d)))
                    got += std::string(got.empty() ? "" : " ") + letter + char('0' + s.width);
        EXPECT_EQ(got, c.want);
    }
}

// The slots with no message build and drop a frame: BP in the word just
// below the stack, AX kept but by the sample status, 00FFh.
TEST(Las7Midi, TheEmptySlotsPushAndPopBp) {
    Las7Machine m;
    for (int n : {5, 14, 15, 16, 17, 18}) {
        m.expect_empty_slot(n, n == 18 ? 0x00FF : 0x1234);
        EXPECT_TRUE(m.take().empty()) << n;
    }
}

// The raw-MIDI loop: the frame and both loads from 03F3h, each byte's
// load and CALL from the loop head 03FCh, INC BX and LOOP from the call's
// return point 0401h, POP BP and RETF from 0404h. The LOOP polls at the
// head; a byte costs those four instructions and mpu_send; the flags are
// the last INC BX's.
// The runs a routine starts inside [lo, hi), as the instruction hook is told them.
struct RunTrail {
    uint16_t lo = 0, hi = 0;
    std::vector<uint16_t> runs;
};
RunTrail* g_trail = nullptr;
void (*g_trail_before)(uint16_t) = nullptr;
void note_trail(uint16_t ip) {
    if (g_trail && ip >= g_trail->lo && ip < g_trail->hi) g_trail->runs.push_back(ip);
    if (g_trail_before) g_trail_before(ip);
}
// The slots started, then one mpu_send on its own, the interface ready: its cost.
uint64_t started_and_send_cost(Las7Machine& m) {
    EXPECT_TRUE(m.slot(0).returned);
    m.take();
    const uint64_t before = cpu_cycles;
    EXPECT_TRUE(m.run(Las7::fn[size_t(Las7::Rid::mpu_send)], RoutineKind::NEAR, {}).returned);
    m.take();
    return cpu_cycles - before;
}

TEST(Las7Midi, TheSendLoopRunsFromItsHeadAndReturnPoint) {
    Las7Machine m;
    const uint64_t send_cost = started_and_send_cost(m);
    uint64_t before = 0;

    constexpr uint16_t AT = 0x7FFD;  // BX ends at 8000h
    m.poke(DATA_SEG, AT, {0xC1, 0x05, 0x07});
    for (uint16_t count : {1, 3}) {
        SCOPED_TRACE(count);
        std::vector<uint32_t> no_traces;
        PollTrail trail(no_traces);
        RunTrail trail_of_runs{0x03F3, 0x0406, {}};
        g_trail = &trail_of_runs, g_trail_before = cpu_insn_hook, cpu_insn_hook = note_trail;
        cpu_regs.OF = 0, cpu_regs.SF = 0, cpu_regs.ZF = 1;
        before = cpu_cycles;
        CallResult r = m.slot(19, {count, uint16_t(AT + 3 - count)});
        const uint64_t cost = cpu_cycles - before;
        cpu_insn_hook = g_trail_before, g_trail = nullptr;
        ASSERT_TRUE(r.returned);
        const Bytes all = {0xC1, 0x05, 0x07};
        EXPECT_EQ(m.take(), Bytes(all.end() - count, all.end()));
        std::vector<uint16_t> runs = {0x03F3};
        for (int i = 0; i < count; i++) runs.insert(runs.end(), {0x03FC, 0x0401});
        runs.push_back(0x0404);
        EXPECT_EQ(trail_of_runs.runs, runs);
        std::vector<uint16_t> targets;
        for (const auto& p : trail.polls) targets.push_back(p.target);
        EXPECT_EQ(targets, std::vector<uint16_t>(count - 1, 0x03FC));
        // The slot's JMP, the frame and loads, each byte, the frame's end.
        EXPECT_EQ(cost, 1 + 4 + count * (4 + send_cost) + 2);
        EXPECT_EQ(r.regs.BX, 0x8000);
        EXPECT_EQ(r.regs.CX, 0);
        EXPECT_EQ(r.regs.OF, 1);
        EXPECT_EQ(r.regs.SF, 1);
        EXPECT_EQ(r.regs.ZF, 0);
    }
}

// The sends of a routine: each return point of mpu_send starts a run that
// goes on to the next call or the frame's end, charged once from there; the
// first run from the routine's start (the channel volume's 14 bytes up to 04E0h
// hold six instructions: the frame, the status byte worked out, the CALL).
TEST(Las7Midi, EachSendsReturnPointStartsOneRun) {
    Las7Machine m;
    const uint64_t send_cost = started_and_send_cost(m);
    uint64_t before = 0;
    m.poke(DATA_SEG, VOICE + 6, {0x3C});
    m.poke(DATA_SEG, INST + 21, {5});

    std::vector<uint16_t> silence = {0x044E};
    for (int c = 15; c >= 1; c--) silence.insert(silence.end(), {0x0450, 0x0457, 0x045C, 0x0461, 0x0468, 0x046D, 0x0472});
    silence.push_back(0x0476);
    std::vector<uint16_t> controllers = {0x0506};
    for (int c = 15; c >= 0; c--) {
        controllers.insert(controllers.end(), {0x0508, 0x050F, 0x0514, 0x0519});
        if (c > 0) controllers.push_back(0x0506);  // JMP back after DEC DH; JL out
    }
    controllers.push_back(0x0506);
    struct Case {
        const char* name;
        CallResult (*call)(Las7Machine&);
        uint16_t lo, hi;  // the routine's code
        std::vector<uint16_t> runs;
        uint64_t instructions;  // its own, the slot's JMP included
        size_t sends;
        size_t polls = 0;  // the channel loop's back edges, at its first status byte
        uint16_t loop = 0;
    } cases[] = {
        {"note on", [](Las7Machine& m) { return m.slot(3, {2, VOICE, 0, 60, 40, Far{INST, DATA_SEG}}); }, 0x0477, 0x04B2,
         {0x0477, 0x0477, 0x0477, 0x04A6, 0x0477, 0x04B0}, 1 + 9 + 1 + 4 + 2 + 2 + 2, 3},
        {"note off", [](Las7Machine& m) { return m.slot(4, {2, VOICE, 0}); }, 0x04B2, 0x04CD, {0x04B2, 0x04BD, 0x04C6, 0x04CB}, 1 + 5 + 3 + 2 + 2, 3},
        {"channel volume", [](Las7Machine& m) { return m.slot(6, {3, 0, 0x64}); }, 0x04D2, 0x04ED, {0x04D2, 0x04E0, 0x04E5, 0x04EB}, 1 + 6 + 2 + 2 + 2, 3},
        {"control change", [](Las7Machine& m) { return m.slot(7, {3, 0, 7, 0x50}); }, 0x04ED, 0x0506, {0x04ED, 0x04F8, 0x04FE, 0x0504}, 1 + 5 + 2 + 2 + 2, 3},
        {"channel notes off", [](Las7Machine& m) { return m.slot(10, {3}); }, 0x0569, 0x0580, {0x0569, 0x0574, 0x0579, 0x057E}, 1 + 5 + 2 + 2 + 2, 3},
        {"silence", [](Las7Machine& m) { return m.slot(2); }, 0x044E, 0x0477, silence, 1 + 1 + 15 * 16 + 1, 90, 14, 0x0450},
        {"reset controllers", [](Las7Machine& m) { return m.slot(8); }, 0x0506, 0x051D, controllers,
         1 + 1 + 16 * 9 + 15 + 1, 48, 15, 0x0508},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> no_traces;
        PollTrail polls(no_traces);
        RunTrail trail{c.lo, c.hi, {}};
        g_trail = &trail;
        g_trail_before = cpu_insn_hook, cpu_insn_hook = note_trail;
        before = cpu_cycles;
        CallResult r = c.call(m);
        const uint64_t cost = cpu_cycles - before;
        cpu_insn_hook = g_trail_before;
        g_trail = nullptr;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.take().size(), c.sends);
        EXPECT_EQ(trail.runs, c.runs);
        EXPECT_EQ(cost, c.instructions + c.sends * send_cost);
        std::vector<uint16_t> targets;
        for (const auto& p : polls.polls) targets.push_back(p.target);
        EXPECT_EQ(targets, std::vector<uint16_t>(c.polls, c.loop));
    }

    // A DT1 message: the header's bytes a run each from the return point
    // before, DX cleared at the 12h send's (02CEh), the body byte at the
    // loop's head (02D1h), the pause from the body byte's return point and
    // INC SI; LOOP from the pause's, the checksum's run after the LOOP
    // (02E4h), F7h from the checksum's return point, POP SI; RET from F7h's.
    m.poke(DATA_SEG, BODY, {0x42});
    RunTrail trail{0x02B2, 0x02F4, {}};
    g_trail = &trail;
    g_trail_before = cpu_insn_hook, cpu_insn_hook = note_trail;
    CallResult r = m.slot(21, {1, Far{BODY, DATA_SEG}});
    cpu_insn_hook = g_trail_before;
    g_trail = nullptr;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.take(), dt1({0x42}));
    const std::vector<uint16_t> head = {0x02B2, 0x02BA, 0x02BF, 0x02C4, 0x02C9, 0x02CE, 0x02D1, 0x02DB, 0x02E1, 0x02E4};
    const std::vector<uint16_t> tail = {0x02ED, 0x02F2};
    ASSERT_GE(trail.runs.size(), head.size() + tail.size());
    EXPECT_EQ(std::vector<uint16_t>(trail.runs.begin(), trail.runs.begin() + long(head.size())), head);
    EXPECT_EQ(std::vector<uint16_t>(trail.runs.end() - long(tail.size()), trail.runs.end()), tail);
}

// Note on's velocity choice splits its first stretch: the run up to the
// jump on the instrument's byte, the arm (7Fh and the JMP past the
// argument's load, or that load alone), the run from the join to the first
// CALL, all three at the routine's start; the fixed velocity's way is one
// instruction longer.
TEST(Las7Midi, NoteOnsVelocityChoiceIsARunOfItsOwn) {
    Las7Machine m;
    const uint64_t send_cost = started_and_send_cost(m);
    const struct {
        uint8_t fixed;  // the instrument's byte +21
        uint8_t velocity;
        uint64_t arm;
    } cases[] = {{0, 0x7F, 2}, {5, 40, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fixed));
        m.poke(DATA_SEG, INST + 21, {c.fixed});
        RunTrail trail{0x0477, 0x04B2, {}};
        g_trail = &trail, g_trail_before = cpu_insn_hook, cpu_insn_hook = note_trail;
        const uint64_t before = cpu_cycles;
        CallResult r = m.slot(3, {2, VOICE, 0, 60, 40, Far{INST, DATA_SEG}});
        const uint64_t cost = cpu_cycles - before;
        cpu_insn_hook = g_trail_before, g_trail = nullptr;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.take(), (Bytes{0x92, 60, c.velocity}));
        EXPECT_EQ(trail.runs, (std::vector<uint16_t>{0x0477, 0x0477, 0x0477, 0x04A6, 0x0477, 0x04B0}));
        EXPECT_EQ(cost, 1 + 9 + c.arm + 4 + 2 + 2 + 2 + 3 * send_cost);
    }
}

// The bends' two later sends return to their routine's own start, from
// its start and from its inner entry alike: the return offset each CALL
// of mpu_send (or of the DT1 send, or of the pause) pushes (the stack's top
// at the callee's first run after one of the routine's own) and the runs
// the routine reports inside itself.
std::vector<uint16_t>* g_returns = nullptr;
bool g_in_routine = false;
void note_return(uint16_t ip) {
    const bool inside = g_trail && ip >= g_trail->lo && ip < g_trail->hi;
    if (g_returns && g_in_routine && !inside &&
        (ip == Las7::addr[size_t(Las7::Rid::mpu_send)].off || ip == Las7::addr[size_t(Las7::Rid::sysex_dt1_send)].off ||
         ip == Las7::addr[size_t(Las7::Rid::pit2_delay)].off)) {
        g_returns->push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
        g_in_routine = false;
    }
    if (inside) g_in_routine = true;
    note_trail(ip);
}

// What a call reports inside the routine's code [lo, hi): the return
// offsets of its sends and its runs' distinct starts, in order.
struct Reported {
    std::vector<uint16_t> returns, starts;
};
template <class Call>
Reported reported(uint16_t lo, uint16_t hi, Call call) {
    Reported got;
    RunTrail trail{lo, hi, {}};
    g_trail = &trail, g_returns = &got.returns, g_in_routine = false;
    g_trail_before = cpu_insn_hook, cpu_insn_hook = note_return;
    const bool returned = call().returned;
    cpu_insn_hook = g_trail_before, g_trail = nullptr, g_returns = nullptr;
    EXPECT_TRUE(returned);
    got.starts = trail.runs;
    std::sort(got.starts.begin(), got.starts.end());
    got.starts.erase(std::unique(got.starts.begin(), got.starts.end()), got.starts.end());
    return got;
}

// The bend's and the frequency's second send returns to the routine's
// start, its place not fixed; the third to POP BP; RETF, two bytes before
// the next routine.
TEST(Las7Midi, TheBendsLastSendReturnsToItsWayOut) {
    struct Case {
        const char* name;
        uint16_t at;                 // the entry
        std::vector<uint16_t> args;  // the slot's three
        uint16_t lo, hi;             // the routine's code
        Bytes sent;
        std::vector<uint16_t> returns;
    } cases[] = {
        {"pitch bend", 0x0521, {0, 0x0123, 1}, 0x0521, 0x0544, {0xE1, 0x23, 0x42}, {0x052C, 0x0521, 0x0542}},
        {"pitch bend at 52Ch", 0x052C, {0, 0x0123, 1}, 0x0521, 0x0544, {0x23, 0x42}, {0x0521, 0x0542}},
        {"set frequency", 0x0544, {4, 0, 137}, 0x0544, 0x0569, {0xE4, 0x1C, 0x40}, {0x054F, 0x0544, 0x0567}},
        {"set frequency at 54Fh", 0x054F, {4, 0, 137}, 0x0544, 0x0569, {0x1C, 0x40}, {0x0544, 0x0567}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        inner_at = c.at;
        Reported got = reported(c.lo, c.hi, [&] {
            return c.at == c.lo ? m.slot(c.at == 0x0521 ? 9 : 12, {c.args[0], c.args[1], c.args[2]})
                                : m.run(enter_voice_update_inside, RoutineKind::FAR, {c.args[0], c.args[1], c.args[2]});
        });
        EXPECT_EQ(m.take(), c.sent);
        EXPECT_EQ(got.returns, c.returns);
        EXPECT_EQ(got.starts, (std::vector<uint16_t>{c.lo, uint16_t(c.lo + 11), uint16_t(c.hi - 2)}))
            << "runs only from the start, the inner entry and the last send's return point";
    }
}

// The bend's and the frequency's runs, each charged once where it starts:
// the status byte's (5, from the start only); at its return point the
// value's working out, its low seven bits and their CALL (the bend 5, the
// frequency's MUL 6); then the high seven bits from the kept value and
// their CALL (4) at the routine's start, as its place is not fixed, and
// POP BP; RETF (2) at the last send's return point. Port waits are set to
// 0 so that each run's charge is its own.
TEST(Las7Midi, TheBendsRunsFromEachEntry) {
    struct Case {
        int slot;
        uint16_t start, at;  // the routine's start and the entry
        uint32_t low;        // the run from the status byte's return point
    } cases[] = {{9, 0x0521, 0x0521, 5}, {9, 0x0521, 0x052C, 5}, {12, 0x0544, 0x0544, 6}, {12, 0x0544, 0x054F, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        inner_at = c.at;
        const uint32_t waits[4] = {cpu_io_wait_in_byte, cpu_io_wait_in_word, cpu_io_wait_out_byte, cpu_io_wait_out_word};
        cpu_io_wait_in_byte = cpu_io_wait_in_word = cpu_io_wait_out_byte = cpu_io_wait_out_word = 0;
        EntryCharge charge;
        const bool returned = c.at == c.start ? m.slot(c.slot, {4, 0x0100, 3}).returned
                                              : m.run(enter_voice_update_inside, RoutineKind::FAR, {4, 0x0100, 3}).returned;
        cpu_io_wait_in_byte = waits[0], cpu_io_wait_in_word = waits[1], cpu_io_wait_out_byte = waits[2],
        cpu_io_wait_out_word = waits[3];
        ASSERT_TRUE(returned);
        std::vector<std::pair<uint16_t, uint64_t>> runs, want;
        const auto offsets = charge.offsets();
        const auto charges = charge.charges();
        for (size_t i = 0; i < offsets.size(); i++)
            if (offsets[i] >= c.start && offsets[i] < (c.start == 0x0521 ? 0x0544 : 0x0569)) runs.push_back({offsets[i], charges[i]});
        const uint16_t s = c.start;
        if (c.at == s) want = {{s, 5}};
        const uint16_t way_out = uint16_t(s == 0x0521 ? 0x0542 : 0x0567);  // two bytes before the next routine
        for (auto run : {std::pair<uint16_t, uint64_t>{uint16_t(s + 11), c.low}, {s, 4}, {way_out, 2}}) want.push_back(run);
        EXPECT_EQ(runs, want);
    }
}

// The sends whose bytes are not known return to their routine's own start,
// from the start and from an inner entry alike: the note on's key (its
// velocity's send returns to 04B0h, before POP BP; RETF); the voice update's last byte of each message and its pitch
// bends' data bytes; the instrument's DT1 call. The instrument's other
// sends return where its bytes put them: 58Bh and 595h after the program
// change's two bytes, 5DAh after the volume's controller byte, 5F1h and
// 5FBh after the pan's controller byte and data; the voice update's second
// bend's 00h at 6DAh. Every run the routine reports inside itself starts at its
// start, at an offset the entry takes or at one of those, or, for the
// voice update's status bytes after their choice's jump, eight bytes
// before their named returns.
TEST(Las7Midi, UnknownLaterSendsReturnToTheirRoutinesStart) {
    constexpr uint8_t FIRST = 0x23, SECOND = 0x45;  // the values at +28 and +20
    const Bytes retrigger = {0x82, 0x00, 0x00, 0x92, 0x3E, 0x28};  // the sounding key 0, the moved one 3Ch + 2
    auto cat = [](Bytes a, const Bytes& b) { return a.insert(a.end(), b.begin(), b.end()), a; };
    struct Case {
        const char* name;
        int slot;         // entered at the slot, or -1: inside, at `at`
        uint16_t at;      // the inner entry (the key is the fourth word, here the record's offset)
        uint16_t lo, hi;  // the routine's code
        uint8_t first_to, second_to;  // the instrument's choices at +40 and +25
        Bytes sent;
        std::vector<uint16_t> returns;
    } cases[] = {
        {"note on at 4A6h", -1, 0x04A6, 0x0477, 0x04B2, 0, 2, {uint8_t(INST), 0x28}, {0x0477, 0x04B0}},
        {"voice update", 13, 0, 0x05FD, 0x06E0, 4, 2, cat(retrigger, {0xB2, 0x01, FIRST, 0xE2, 0x00, SECOND}),
         {0x0628, 0x0632, 0x05FD, 0x0648, 0x064D, 0x05FD, 0x066F, 0x0678, 0x05FD, 0x06D5, 0x06DA, 0x05FD}},
        {"voice update, the other messages", 13, 0, 0x05FD, 0x06E0, 2, 4, cat(retrigger, {0xE2, 0x00, FIRST, 0xB2, 0x01, SECOND}),
         {0x0628, 0x0632, 0x05FD, 0x0648, 0x064D, 0x05FD, 0x0691, 0x05FD, 0x05FD, 0x06B3, 0x06BC, 0x05FD}},
        {"voice update at 632h", -1, 0x0632, 0x05FD, 0x06E0, 0, 2, {0x00, 0x92, 0x3E, 0x28, 0xE2, 0x00, SECOND},
         {0x05FD, 0x0648, 0x064D, 0x05FD, 0x06D5, 0x06DA, 0x05FD}},
        {"voice update at 6B3h", -1, 0x06B3, 0x05FD, 0x06E0, 0, 0, {0x01, SECOND}, {0x06BC, 0x05FD}},
        {"voice update at 6D5h", -1, 0x06D5, 0x05FD, 0x06E0, 0, 2, {0x00, SECOND}, {0x06DA, 0x05FD}},
        {"set instrument", 11, 0, 0x0580, 0x05FD, 0, 2, cat(cat({0xC2, 0x00}, dt1({0x03, 0x00, 0x15, 0x00})), {0xB2, 0x07, 0x50, 0xB2, 0x0A, 0x40}),
         {0x058B, 0x0595, 0x0580, 0x05D5, 0x05DA, 0x05E4, 0x05EC, 0x05F1, 0x05FB}},
        {"set instrument at 5D5h", -1, 0x05D5, 0x0580, 0x05FD, 0, 2, {0x07, 0x50, 0xB2, 0x0A, 0x40}, {0x05DA, 0x05E4, 0x05EC, 0x05F1, 0x05FB}},
        {"set instrument at 5ECh", -1, 0x05EC, 0x0580, 0x05FD, 0, 2, {0x0A, 0x40}, {0x05F1, 0x05FB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        m.poke(DATA_SEG, VOICE + 3, {0x3C});
        m.poke(DATA_SEG, VOICE + 4, {0x28});
        m.poke_word(DATA_SEG, VOICE + 20, uint16_t(0x0100 | SECOND));
        m.poke_word(DATA_SEG, VOICE + 28, uint16_t(0x0100 | FIRST));
        m.poke(DATA_SEG, VOICE + 34, {2});
        m.poke(DATA_SEG, INST + 25, {c.second_to});
        m.poke(DATA_SEG, INST + 40, {c.first_to});
        m.poke(DATA_SEG, INST + 53, {1});
        m.poke(DATA_SEG, INST + 0x45, {0x50});
        m.poke(DATA_SEG, INST + 0x46, {0x40});
        std::vector<uint16_t> returns;
        RunTrail trail{c.lo, c.hi, {}};
        g_trail = &trail, g_returns = &returns, g_in_routine = false;
        g_trail_before = cpu_insn_hook, cpu_insn_hook = note_return;
        inner_at = c.at;
        CallResult r = c.slot >= 0 ? m.slot(c.slot, {2, VOICE, 0, Far{INST, DATA_SEG}})
                                   : m.run(enter_voice_update_inside, RoutineKind::FAR, {2, VOICE, 0, Far{INST, DATA_SEG}});
        cpu_insn_hook = g_trail_before, g_trail = nullptr, g_returns = nullptr;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.take(), c.sent);
        EXPECT_EQ(returns, c.returns);
        for (uint16_t at : trail.runs) {
            bool known = at == c.lo || at == 0x04B0 || at == 0x058B || at == 0x0595 || at == 0x05DA || at == 0x05F1 ||
                         at == 0x05FB || at == 0x06DA || at == 0x0667 || at == 0x0689 || at == 0x06AB || at == 0x06CD;
            for (const Las7::Accepted& a : Las7::accepted) known |= a.off == at;
            EXPECT_TRUE(known) << std::hex << "a run at " << at;
        }
    }
}

// The DT1 send's places past its named ones stand where its bytes put them
// (the 12h send's return point 02CEh, the body loop's head 02D1h, the
// pause's return point 02E1h, the checksum's run 02E4h, the end byte's
// return point 02F2h), from the start and from an inner entry alike
// (entered with SI saved and the registers as the routine has them there).
// Each send and pause pushes its own return point, and the body loop's
// jump back polls at its head.
uint16_t dt1_at;
constexpr uint16_t SAVED_SI = 0x1357;
void enter_dt1() {
    if (dt1_at != 0x02B2) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, SAVED_SI);
    }
    cpu_regs.CS = DRV_SEG;
    EXPECT_TRUE(drv_las7_entry(dt1_at));
}
TEST(Las7Sysex, TheSendsPlacesStandWhereItsBytesPutThem) {
    const Bytes body = {0x42, 0x13}, whole = dt1(body), one = dt1({0x42});
    struct Case {
        const char* name;
        uint16_t at;
        uint16_t cx, dx;  // the bytes left, the one at SI among them, and the sum so far
        Bytes sent;
        std::vector<uint16_t> returns, starts;
        size_t polls;
    } cases[] = {
        {"from the start", 0x02B2, 2, 0, whole,
         {0x02BA, 0x02BF, 0x02C4, 0x02C9, 0x02CE, 0x02DB, 0x02E1, 0x02DB, 0x02E1, 0x02ED, 0x02F2},
         {0x02B2, 0x02BA, 0x02BF, 0x02C4, 0x02C9, 0x02CE, 0x02D1, 0x02DB, 0x02E1, 0x02E4, 0x02ED, 0x02F2}, 1},
        {"at 2C4h", 0x02C4, 2, 0, Bytes(whole.begin() + 3, whole.end()),
         {0x02C9, 0x02CE, 0x02DB, 0x02E1, 0x02DB, 0x02E1, 0x02ED, 0x02F2},
         {0x02C4, 0x02C9, 0x02CE, 0x02D1, 0x02DB, 0x02E1, 0x02E4, 0x02ED, 0x02F2}, 1},
        {"at 2DBh, a byte to go", 0x02DB, 2, 0x42, Bytes(whole.end() - 3, whole.end()),
         {0x02E1, 0x02DB, 0x02E1, 0x02ED, 0x02F2}, {0x02D1, 0x02DB, 0x02E1, 0x02E4, 0x02ED, 0x02F2}, 1},
        {"at 2DBh, the last byte sent", 0x02DB, 1, 0x42, Bytes(one.end() - 2, one.end()), {0x02E1, 0x02ED, 0x02F2},
         {0x02DB, 0x02E1, 0x02E4, 0x02ED, 0x02F2}, 0},
        {"at 2EDh", 0x02ED, 0, 0x42, Bytes(one.end() - 1, one.end()), {0x02F2}, {0x02ED, 0x02F2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        m.poke(DATA_SEG, BODY, {body[0], body[1]});
        std::vector<uint32_t> no_traces;
        PollTrail polls(no_traces);
        dt1_at = c.at;
        cpu_regs.ES = DATA_SEG, cpu_regs.BX = BODY, cpu_regs.SI = c.at == 0x02B2 ? SAVED_SI : BODY;
        cpu_regs.CX = c.cx, cpu_regs.DX = c.dx;
        CallResult r;
        Reported got = reported(0x02B2, 0x02F4, [&] { return r = m.run(enter_dt1, RoutineKind::NEAR, {}); });
        EXPECT_EQ(r.regs.SI, SAVED_SI);
        EXPECT_EQ(m.take(), c.sent);
        EXPECT_EQ(got.returns, c.returns);
        EXPECT_EQ(got.starts, c.starts);
        std::vector<uint16_t> targets;
        for (const auto& p : polls.polls)
            if (p.target >= 0x02B2 && p.target < 0x02F4) targets.push_back(p.target);
        EXPECT_EQ(targets, std::vector<uint16_t>(c.polls, 0x02D1));
    }
}

// The shutdown's channel reset returns to 0437h, where MOV CX,FFFFh runs;
// its reset command's tries run from the loop's head, 043Ah, and return to
// 043Fh; the read loop's set-up, its passes and the RETF, whose places the
// bytes leave open, start at 0433h.
std::vector<uint16_t> g_shutdown_returns;
void note_shutdown(uint16_t ip) {
    static bool from_shutdown = false;  // the run before was the shutdown's own
    if (from_shutdown &&
        (ip == Las7::addr[size_t(Las7::Rid::midi_reset_channels)].off || ip == Las7::addr[size_t(Las7::Rid::mpu_command)].off))
        g_shutdown_returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
    from_shutdown = ip >= 0x0433 && ip < 0x044E;
    note_trail(ip);
}
TEST(Las7Lifecycle, TheShutdownsRetryLoopStandsWhereItsBytesPutIt) {
    Las7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    m.take();
    RunTrail trail{0x0433, 0x044E, {}};
    g_shutdown_returns.clear();
    g_trail = &trail;
    g_trail_before = cpu_insn_hook, cpu_insn_hook = note_shutdown;
    const bool returned = m.slot(1).returned;
    cpu_insn_hook = g_trail_before, g_trail = nullptr;
    ASSERT_TRUE(returned);
    EXPECT_EQ(g_shutdown_returns, (std::vector<uint16_t>{0x0437, 0x043F}));
    ASSERT_GE(trail.runs.size(), 7u);
    EXPECT_EQ(std::vector<uint16_t>(trail.runs.begin(), trail.runs.begin() + 6),
              (std::vector<uint16_t>{0x0433, 0x0437, 0x043A, 0x043F, 0x0433, 0x0433}));
    std::vector<uint16_t> starts = trail.runs;
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    EXPECT_EQ(starts, (std::vector<uint16_t>{0x0433, 0x0437, 0x043A, 0x043F}));
}

// The silence's loop head (0450h), last send's return point (0472h) and
// RETF (0476h) stand where its instructions' lengths put them. So do the
// controllers' reset's head (0508h) and last return point (0519h), its JMP
// back and RETF at its start, 0506h. So from the start and
// from an inner entry alike (entered with DH the channel it is at): each
// send returns to the point after it, and each taken jump back polls at
// the loop's head.
uint16_t loop_at;
void enter_loop_inside() {
    cpu_regs.CS = DRV_SEG;
    EXPECT_TRUE(drv_las7_entry(loop_at));
}
TEST(Las7Lifecycle, TheChannelLoopsPlacesFromEveryEntry) {
    const std::vector<uint16_t> channel = {0x0457, 0x045C, 0x0461, 0x0468, 0x046D, 0x0472};
    auto cat = [](std::vector<uint16_t> a, const std::vector<uint16_t>& b) { return a.insert(a.end(), b.begin(), b.end()), a; };
    std::vector<uint16_t> all;
    for (int c = 15; c >= 1; c--) all = cat(all, channel);
    const std::vector<uint16_t> silence_starts = {0x044E, 0x0450, 0x0457, 0x045C, 0x0461, 0x0468, 0x046D, 0x0472, 0x0476};
    const std::vector<uint16_t> from_468 = {0x0450, 0x0457, 0x045C, 0x0461, 0x0468, 0x046D, 0x0472, 0x0476};
    struct Case {
        const char* name;
        int slot;     // the routine's slot
        uint16_t at;  // 0: the slot
        uint8_t dh;
        Bytes sent;
        std::vector<uint16_t> returns, starts;
        size_t polls;
    } cases[] = {
        {"silence from the slot", 2, 0, 0, reset_channels_bytes(), all, silence_starts, 14},
        {"silence at 468h, channel 2", 2, 0x0468, 2, {0x79, 0x00, 0xB1, 0x7B, 0x00, 0xB1, 0x79, 0x00},
         cat({0x046D, 0x0472}, channel), from_468, 1},
        {"silence at 46Dh, channel 1", 2, 0x046D, 1, {0x00}, {0x0472}, {0x046D, 0x0472, 0x0476}, 0},
        {"controllers at 514h, channel 1", 8, 0x0514, 1, {0x00, 0xB0, 0x79, 0x00}, {0x0519, 0x050F, 0x0514, 0x0519},
         {0x0506, 0x0508, 0x050F, 0x0514, 0x0519}, 1},
        {"controllers at 50Fh, channel 0", 8, 0x050F, 0, {0x79, 0x00}, {0x0514, 0x0519}, {0x0506, 0x050F, 0x0514, 0x0519}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t start = c.slot == 2 ? 0x044E : 0x0506, end = c.slot == 2 ? 0x0477 : 0x051D;
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        std::vector<uint32_t> no_traces;
        PollTrail polls(no_traces);
        loop_at = c.at;
        cpu_regs.DX = uint16_t(c.dh << 8);
        CallResult r;
        Reported got = reported(start, end, [&] {
            return r = c.at == 0 ? m.slot(c.slot) : m.run(enter_loop_inside, RoutineKind::FAR, {});
        });
        EXPECT_EQ(r.regs.DX >> 8, c.slot == 2 ? 0 : 0xFF);
        EXPECT_EQ(m.take(), c.sent);
        EXPECT_EQ(got.returns, c.returns);
        EXPECT_EQ(got.starts, c.starts);
        std::vector<uint16_t> targets;
        for (const auto& p : polls.polls) targets.push_back(p.target);
        EXPECT_EQ(targets, std::vector<uint16_t>(c.polls, c.slot == 2 ? uint16_t(0x0450) : uint16_t(0x0508)));
        if (c.slot == 8) {
            // DEC DH from 00h to FFh: sign, even parity, a half borrow; the
            // RETF leaves them.
            EXPECT_EQ(std::vector<int>({r.regs.SF, r.regs.ZF, r.regs.OF, r.regs.PF, r.regs.AF}),
                      std::vector<int>({1, 0, 0, 1, 1}));
        }
    }
}

// The channel loop's DEC DH; JG: entered inside with DH 80h, the count
// turns over to 7Fh with OF set and the loop ends after that channel's
// last byte, the flags the DEC's; from 02h it goes on to channel 1.
TEST(Las7Lifecycle, TheChannelLoopEndsAsDecAndJgDo) {
    struct Case {
        uint8_t dh;
        size_t sent;
        uint8_t dh_after;
    } cases[] = {{0x80, 1, 0x7F}, {0x02, 1 + 6, 0x00}, {0x01, 1, 0x00}};
    for (Case c : cases) {
        SCOPED_TRACE(int(c.dh));
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        loop_at = 0x046D;
        cpu_regs.DX = uint16_t(c.dh << 8);
        CallResult r = m.run(enter_loop_inside, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.take().size(), c.sent);
        EXPECT_EQ(r.regs.DX >> 8, c.dh_after);
        EXPECT_EQ(r.regs.OF, c.dh == 0x80 ? 1 : 0);
        EXPECT_EQ(r.regs.ZF, c.dh_after == 0 ? 1 : 0);
    }
}

// The start's first retry loop runs from its head, 0409h, where its jump
// back polls, and its call returns to 040Eh; past that loop only the DT1
// send's return point, 042Fh, is fixed: the second loop's head and jump
// back, the later calls' return points and the runs after them stand at
// 0406h. Here each command fails once, so each loop jumps back once.
std::vector<uint16_t> g_init_returns;
int g_command_calls = 0;
void command_fails_once() {
    g_init_returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
    cpu_regs.AX = (g_command_calls++ % 2) ? 0 : 0xFFFF;
    Routine::ret_near();
}
void note_callee_return() {
    g_init_returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
    Routine::ret_near();
}
void note_far_callee_return() {
    g_init_returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
    Routine::ret_far();
}
TEST(Las7Lifecycle, TheStartsFirstRetryLoopStandsWhereItsBytesPutIt) {
    Las7Machine m;
    driver_test::StandIn<Las7> command(Las7::Rid::mpu_command, command_fails_once),
        channels(Las7::Rid::midi_reset_channels, note_far_callee_return),
        dt1_send(Las7::Rid::sysex_dt1_send, note_callee_return);
    g_init_returns.clear();
    g_command_calls = 0;
    std::vector<uint32_t> no_traces;
    PollTrail polls(no_traces);
    BlockStamps runs;
    CallResult r = m.slot(0);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0xFFF6);
    EXPECT_EQ(g_init_returns, (std::vector<uint16_t>{0x040E, 0x040E, 0x0406, 0x0406, 0x0406, 0x042F}));
    std::vector<uint16_t> targets;
    for (const auto& p : polls.polls) targets.push_back(p.target);
    EXPECT_EQ(targets, (std::vector<uint16_t>{0x0409, 0x0406}));
    EXPECT_EQ(runs.ips_in(0x0406, 0x0433), (std::vector<uint16_t>{0x0406, 0x0409, 0x040E, 0x0409, 0x040E, 0x0406, 0x0406,
                                                                   0x0406, 0x0406, 0x0406, 0x0406, 0x0406, 0x042F}));
}

// The start's charges with its callees standing in: the slot's JMP; MOV
// CX,FFFFh; each try
// MOV AL,n and the CALL, then OR AX,AX and LOOPNZ (2, acknowledged or not);
// PUSH CS and the CALL of the channel reset; ES, BX, CX and the CALL of the
// DT1 send; MOV AX and RETF.
void command_acknowledged() { cpu_regs.AX = 0, Routine::ret_near(); }
void callee_near() { Routine::ret_near(); }
void callee_far() { Routine::ret_far(); }
TEST(Las7Lifecycle, TheStartsTriesChargeTheirTestAndLoop) {
    const struct {
        void (*command)();
        uint64_t cycles;
    } cases[] = {{command_acknowledged, 1 + 1 + 2 + 2 + 1 + 2 + 2 + 2 + 5 + 2}, {command_fails_once, 20 + 2 * (2 + 2)}};
    for (auto c : cases) {
        Las7Machine m;
        driver_test::StandIn<Las7> command(Las7::Rid::mpu_command, c.command),
            channels(Las7::Rid::midi_reset_channels, callee_far), dt1_send(Las7::Rid::sysex_dt1_send, callee_near);
        g_command_calls = 0;
        const uint64_t before = cpu_cycles;
        CallResult r = m.slot(0);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles);
    }
}

// The controllers' reset entered at 0514h, its sends standing in: MOV AL,00h
// and the CALL (2); DEC DH, JL out and JMP back (3) on a pass that goes on,
// a channel's three sends (3 + 2 + 2), and DEC DH, JL out (2) and RETF (1).
TEST(Las7Midi, TheControllersLoopTailChargesDecJlAndJmp) {
    const struct {
        uint8_t dh;
        uint64_t cycles;
    } cases[] = {{0, 2 + 2 + 1}, {1, 2 + 3 + 7 + 2 + 1}, {2, 2 + 2 * (3 + 7) + 2 + 1}};
    for (auto c : cases) {
        SCOPED_TRACE(int(c.dh));
        Las7Machine m;
        ASSERT_TRUE(m.slot(0).returned);
        m.take();
        driver_test::StandIn<Las7> send(Las7::Rid::mpu_send, callee_near);
        loop_at = 0x0514;
        cpu_regs.DX = uint16_t(c.dh << 8);
        const uint64_t before = cpu_cycles;
        CallResult r = m.run(enter_loop_inside, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles);
        EXPECT_EQ(r.regs.DX >> 8, 0xFF);
    }
}

TEST(Las7Instrument, ProgramPartVolumeAndPan) {
    Las7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    m.take();
    m.poke(DATA_SEG, INST + 0x12, {0x33});
    m.poke(DATA_SEG, INST + 0x44, {0x05, 0x64, 0x40});
    ASSERT_TRUE(m.slot(11, {3, 0, 0, Far{INST, DATA_SEG}}).returned);
    Bytes want = {0xC3, 0x05};
    Bytes part = dt1({0x03, 0x00, 0x25, 0x33});
    want.insert(want.end(), part.begin(), part.end());
    want.insert(want.end(), {0xB3, 0x07, 0x64, 0xB3, 0x0A, 0x40});
    EXPECT_EQ(m.take(), want);
    // No volume message for volume 0; channels 0 and 10 and 11 to the part table.
    struct Case {
        uint16_t c;
        uint8_t part_bits;
    } cases[] = {{0, 0xF0}, {1, 0x00}, {8, 0x70}, {9, 0x80}, {10, 0xA0}, {11, 0xA0}, {15, 0xE0}};
    m.poke(DATA_SEG, INST + 0x45, {0});
    for (Case c : cases) {
        ASSERT_TRUE(m.slot(11, {c.c, 0, 0, Far{INST, DATA_SEG}}).returned);
        Bytes got = m.take();
        ASSERT_EQ(got.size(), 2u + 11u + 3u) << c.c;
        EXPECT_EQ(got[9], uint8_t(c.part_bits | 0x05)) << c.c;
        EXPECT_EQ(got[13], uint8_t(0xB0 | c.c)) << c.c;
        EXPECT_EQ(got[14], 0x0A) << c.c;
    }
}

// The part's address byte at 193h is stepped in place, AND 0Fh and then OR
// with the part's bits (the only forms the bytes to 05D5h hold): a write
// watch sees it written twice, after the value byte at 194h.
TEST(Las7Instrument, ThePartsAddressByteIsWrittenTwiceInPlace) {
    Las7Machine m;
    m.poke(DRV_SEG, uint16_t(Las7::cs::sysex_part_body + 2), {0xF5});
    m.poke(DATA_SEG, INST + 0x12, {0x33});
    const uint32_t at = RoutineMachine::lin(DRV_SEG, uint16_t(Las7::cs::sysex_part_body + 2));
    const std::vector<uint16_t> seen =
        words_seen_at_writes(at, at, [&] { ASSERT_TRUE(m.slot(11, {3, 0, 0, Far{INST, DATA_SEG}}).returned); });
    // The word at 193h (194h its high byte) as each write finds it.
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x33F5, 0x3305}));
    EXPECT_EQ(m.byte(DRV_SEG, uint16_t(Las7::cs::sysex_part_body + 2)), 0x25) << "channel 3 in the high bits (p = 2), the low bits kept";
}

// Each send's run goes from the point before it (a return point, or 05E4h
// as the jump over the volume message finds it) through its CALL, reported
// there and charged once, entered or passed alike; the runs whose places
// are not known (the DT1 call's return, the part number's jump) stand at
// the routine's start. A status byte's run is three
// instructions (the frame's two before the first), a constant's two: the
// 15 bytes from 05D5h hold MOV AL,07h; CALL and the volume's three, so the
// volume's run starts at 05DAh; the 17 from 05ECh MOV AL,0Ah; CALL, the
// pan's three and POP BP; RETF, so the pan's starts at 05F1h and the way
// out at 05FBh. mpu_send
// and the DT1 send stand in as bare RETs, so that each stamp's charge is
// the routine's own.
TEST(Las7Instrument, EachSendsRunIsOneFromThePointBefore) {
    using driver_test::Run;
    constexpr uint16_t S = 0x0580;
    driver_test::StandIn<Las7> send(Las7::Rid::mpu_send), dt1_send(Las7::Rid::sysex_dt1_send);
    const std::vector<Run> pan = {{0x05E4, 3}, {0x05EC, 2}, {0x05F1, 3}, {0x05FB, 2}};
    using driver_test::joined;
    // After the program's send: the record's byte 12h copied, the channel
    // masked and compared with 10 (MOV AL; MOV; MOV AX; AND; CMP; JE: 6),
    // DEC AX unless it is 10 (1), then MOV CL,4; SHL AL,CL; AND and OR of
    // 193h; ES = CS (PUSH CS; POP ES); MOV BX; MOV CX; CALL (9).
    // The program's run at the status byte's return point (058Bh), the
    // copy's at the program's (0595h); the runs after the JE at the start.
    const std::vector<Run> head = {{S, 5}, {0x058B, 3}, {0x0595, 6}, {S, 1}, {S, 9}, {S, 3}};
    const std::vector<Run> head10 = {{S, 5}, {0x058B, 3}, {0x0595, 6}, {S, 9}, {S, 3}};
    struct Case {
        const char* what;
        uint16_t at;
        uint8_t volume;
        std::vector<Run> runs;
        uint16_t c = 3;
    } cases[] = {
        {"start", S, 0x50, joined(joined(head, {{S, 3}, {0x05D5, 2}, {0x05DA, 3}}), pan)},
        {"start, channel 10", S, 0, joined(head10, pan), 10},
        {"start, volume 0", S, 0, joined(head, pan)},
        {"at 5D5h", 0x05D5, 0x50, joined({{0x05D5, 2}, {0x05DA, 3}}, pan)},
        {"at 5E4h", 0x05E4, 0x50, pan},
        {"at 5ECh", 0x05EC, 0x50, std::vector<Run>(pan.begin() + 1, pan.end())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Las7Machine m;
        m.poke(DATA_SEG, INST + 0x45, {c.volume});
        BlockStamps blocks;
        inner_at = c.at;
        CallResult r = c.at == S ? m.slot(11, {c.c, 0, 0, Far{INST, DATA_SEG}})
                                 : m.run(enter_voice_update_inside, RoutineKind::FAR, {c.c, 0, 0, Far{INST, DATA_SEG}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.find(c.at), blocks.stamps.size() - 1), c.runs);
    }
}

TEST(Las7Upload, PatchAndTimbreAddresses) {
    Las7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    m.take();
    // Seventeen records: the first and third with a timbre.
    std::vector<uint8_t> file = {17};
    for (int r = 0; r < 17; r++) {
        uint8_t group = (r == 0 || r == 2) ? 2 : 1;
        for (int i = 0; i < 8; i++) file.push_back(i == 0 ? group : uint8_t(r + i));
        if (group == 2)
            for (int i = 0; i < 246; i++) file.push_back(uint8_t(i & 0x7F));
    }
    for (size_t i = 0; i < file.size(); i++) m.poke(FILE_SEG, uint16_t(i), {file[i]});
    ASSERT_TRUE(m.slot(22, {Far{0, FILE_SEG}}).returned);
    std::vector<Midi> sent = sink;
    Bytes all = m.take();
    // The messages' addresses, in order.
    std::vector<std::array<uint8_t, 3>> addresses;
    for (size_t i = 0; i + 7 < all.size(); i++)
        if (all[i] == 0xF0 && all[i + 4] == 0x12) addresses.push_back({all[i + 5], all[i + 6], all[i + 7]});
    ASSERT_EQ(addresses.size(), 19u);
    // The first record's patch and its timbre, whole: the address, the 8 or
    // 246 bytes, the checksum and the end byte; then the next record's patch.
    Bytes patch = {0x05, 0x00, 0x00}, timbre = {0x08, 0x00, 0x00}, next = {0x05, 0x00, 0x08};
    patch.insert(patch.end(), file.begin() + 1, file.begin() + 9);
    timbre.insert(timbre.end(), file.begin() + 9, file.begin() + 9 + 246);
    next.insert(next.end(), file.begin() + 9 + 246, file.begin() + 9 + 246 + 8);
    Bytes first_three = dt1(patch), message = dt1(timbre);
    first_three.insert(first_three.end(), message.begin(), message.end());
    message = dt1(next);
    first_three.insert(first_three.end(), message.begin(), message.end());
    ASSERT_GE(all.size(), first_three.size());
    EXPECT_EQ(Bytes(all.begin(), all.begin() + long(first_three.size())), first_three);
    EXPECT_EQ(addresses[0], (std::array<uint8_t, 3>{0x05, 0x00, 0x00}));
    EXPECT_EQ(addresses[1], (std::array<uint8_t, 3>{0x08, 0x00, 0x00}));
    EXPECT_EQ(addresses[2], (std::array<uint8_t, 3>{0x05, 0x00, 0x08}));
    EXPECT_EQ(addresses[3], (std::array<uint8_t, 3>{0x05, 0x00, 0x10}));
    EXPECT_EQ(addresses[4], (std::array<uint8_t, 3>{0x08, 0x02, 0x00}));
    EXPECT_EQ(addresses[17], (std::array<uint8_t, 3>{0x05, 0x00, 0x78}));  // the 16th patch
    EXPECT_EQ(addresses[18], (std::array<uint8_t, 3>{0x05, 0x01, 0x00}));  // the 17th
    // The long pause after each message: more than 32500 ticks before the next F0h.
    for (size_t i = 1; i < sent.size(); i++)
        if (sent[i].byte == 0xF0) {
            EXPECT_GT(sent[i].time - sent[i - 1].time, 32500u) << i;
        }
    // A file of no records sends nothing.
    m.poke(FILE_SEG, 0, {0});
    ASSERT_TRUE(m.slot(22, {Far{0, FILE_SEG}}).returned);
    EXPECT_TRUE(m.take().empty());
    EXPECT_EQ(m.byte(DRV_SEG, Las7::cs::upload_patch_low), 0);
}

// A record's patch address goes into the buffer before its timbre group is
// kept on the stack: the patch's and the timbre's addresses are both
// written with the stack as the prologue left it.
std::vector<uint16_t> sp_at_address;
TEST(Las7Upload, ThePatchAddressIsWrittenBeforeTheGroupIsKept) {
    Las7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    m.take();
    std::vector<uint8_t> file = {1, 2};  // one record, with a timbre
    for (int i = 1; i < 8 + 246; i++) file.push_back(uint8_t(i & 0x7F));
    for (size_t i = 0; i < file.size(); i++) m.poke(FILE_SEG, uint16_t(i), {file[i]});
    sp_at_address.clear();
    {
        WriteWatch w(RoutineMachine::lin(DRV_SEG, Las7::cs::dt1_buffer),
                     [](uint32_t, uint16_t) { sp_at_address.push_back(cpu_regs.SP); });
        ASSERT_TRUE(m.slot(22, {Far{0, FILE_SEG}}).returned);
    }
    ASSERT_EQ(sp_at_address.size(), 2u) << "the patch's address, then the timbre's";
    EXPECT_EQ(sp_at_address[0], sp_at_address[1]);
    EXPECT_EQ(m.take().size(), 2u * 10 + 8 + 246);
}

// The record's group is kept by PUSH [SI], the record's first word: the
// POP after the patch's message gives AX that word, which the way out
// leaves when the last record has no timbre.
TEST(Las7Upload, TheGroupIsKeptAsTheRecordsFirstWord) {
    Las7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    m.take();
    const std::vector<uint8_t> file = {1, 1, 0x5A, 3, 4, 5, 6, 7, 8};  // one record, no timbre
    for (size_t i = 0; i < file.size(); i++) m.poke(FILE_SEG, uint16_t(i), {file[i]});
    CallResult r = m.slot(22, {Far{0, FILE_SEG}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x5A01);
}

// The patch address's advance adds 8 to its low byte in place; a sum that
// reaches bit 7 is then set to 0, and the middle byte counts up after that.
// Seen at each write of the low byte: the word of the middle and low bytes
// as it stands just before the write.
TEST(Las7Upload, ThePatchAddressLowByteTakesItsSumBeforeItWraps) {
    Las7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    m.take();
    std::vector<uint8_t> file = {16};  // sixteen patches, no timbre: the last advance wraps
    for (int r = 0; r < 16; r++)
        for (int i = 0; i < 8; i++) file.push_back(i == 0 ? 1 : uint8_t(r + i));
    for (size_t i = 0; i < file.size(); i++) m.poke(FILE_SEG, uint16_t(i), {file[i]});
    static_assert(Las7::cs::upload_patch_low == Las7::cs::upload_patch_middle + 1);
    std::vector<uint16_t> seen = words_seen_at_writes(RoutineMachine::lin(DRV_SEG, Las7::cs::upload_patch_low),
                                                      RoutineMachine::lin(DRV_SEG, Las7::cs::upload_patch_middle),
                                                      [&] { ASSERT_TRUE(m.slot(22, {Far{0, FILE_SEG}}).returned); });
    // The start's clearing, the fifteen sums 08h to 78h, then the sixteenth
    // sum 80h and its 0, both with the middle byte still 0.
    ASSERT_EQ(seen.size(), 1u + 16 + 1);
    for (int k = 1; k <= 15; k++) EXPECT_EQ(seen[size_t(k)], uint16_t((8 * (k - 1)) << 8)) << k;
    EXPECT_EQ(seen[16], 0x7800);
    EXPECT_EQ(seen[17], 0x8000) << "the wrap's 0 comes after the sum 80h, before the middle byte's step";
    EXPECT_EQ(m.byte(DRV_SEG, Las7::cs::upload_patch_middle), 1);
    EXPECT_EQ(m.byte(DRV_SEG, Las7::cs::upload_patch_low), 0);
}

// The upload's runs, each reported where it starts and charged once: the
// prologue's 13 from 0330h, with the JMP to the way out for a count of 0;
// the patch message's run of 13 from the record loop's head 0356h; the
// address advance's five from 0386h, the wrap's two more when the low byte
// reaches bit 7, then from the join at 039Fh POP AX, the compare and its
// jump; the count's step at 03DBh, where that jump lands; the way out at
// 03ECh, where the count's JZ and the JMP for a count of 0 land. The runs
// a jump not taken falls into (the wrap, the timbre message, the JMP back
// to 0356h, a run of its own) stand at the start, 0329h. The DT1 send and
// the pause stand in as bare RETs, so each stamp's charge is the routine's
// own.
uint16_t upload_at = 0;
void enter_upload_inside() {
    // The frame and pushes of the prologue, then, before the group's POP
    // at 039Fh, the record's group kept.
    Routine::push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    for (uint16_t w : {uint16_t(0x0202), uint16_t(0x1111), uint16_t(0x2222), uint16_t(DATA_SEG), uint16_t(DATA_SEG)})
        Routine::push(w);
    if (upload_at < 0x039F) Routine::push(0x0001);
    cpu_regs.CS = DRV_SEG;
    cpu_regs.DS = FILE_SEG;  // a further record, if any, read from the file's first
    cpu_regs.SI = 1;
    EXPECT_TRUE(drv_las7_entry(upload_at));
}
TEST(Las7Upload, EachRunIsChargedOnceWhereItStarts) {
    using driver_test::Run;
    constexpr uint16_t S = 0x0329, GROUP_TEST = 0x039F, COUNT_STEP = 0x03DB, WAY_OUT = 0x03EC;
    driver_test::StandIn<Las7> dt1_send(Las7::Rid::sysex_dt1_send), pause(Las7::Rid::pit2_delay);
    using driver_test::joined;
    // POP AX and the test; the count's load, DEC, store, test and JZ; the way out.
    const std::vector<Run> rest = {{GROUP_TEST, 3}, {COUNT_STEP, 5}, {WAY_OUT, 7}};
    // The REP MOVSB's eight repeats come after the stamp of its run.
    const std::vector<Run> record = {{0x0356, 13}, {0x0380, 8 + 2}, {0x0386, 5}};
    const std::vector<Run> opening = {{S, 6}, {0x0330, 13}};
    const std::vector<uint8_t> one = {1, 1, 2, 3, 4, 5, 6, 7, 8};  // one patch, no timbre
    struct Case {
        const char* what;
        uint16_t at;
        uint8_t low;  // the patch address's low byte before its advance
        std::vector<Run> runs;
        std::vector<uint8_t> file;
        uint8_t left = 1;  // records left, entered inside
    } cases[] = {
        {"start", S, 0, joined(joined(opening, record), rest), one},
        {"start, no records", S, 0, joined(opening, {{S, 1}, {WAY_OUT, 7}}), {0}},
        {"start, two records", S, 0,
         joined(joined(joined(opening, record), {{GROUP_TEST, 3}, {COUNT_STEP, 5}, {S, 1}}), joined(record, rest)),
         {2, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}},
        // A record with a timbre: its message's 11 at the start, the 246
        // repeats of its copy and the pause at 03CBh, the timbre address's
        // load, ADD and store at 03D1h, then the count.
        {"start, a patch and its timbre", S, 0,
         joined(joined(opening, record),
                {{GROUP_TEST, 3}, {S, 11}, {0x03CB, 246 + 2}, {0x03D1, 3}, {COUNT_STEP, 5}, {WAY_OUT, 7}}),
         [] {
             std::vector<uint8_t> f = {1, 2, 2, 3, 4, 5, 6, 7, 8};
             f.resize(f.size() + 246, 0x5A);
             return f;
         }()},
        {"at 380h", 0x0380, 0x08, joined({{0x0380, 2}, {0x0386, 5}}, rest), one},
        {"at 386h", 0x0386, 0x08, joined({{0x0386, 5}}, rest), one},
        {"at 386h, the low byte wrapping", 0x0386, 0x78, joined({{0x0386, 5}, {S, 2}}, rest), one},
        {"at 386h, two records left", 0x0386, 0x08,
         joined({{0x0386, 5}, {GROUP_TEST, 3}, {COUNT_STEP, 5}, {S, 1}}, joined(record, rest)), one, 2},
        {"at 3D1h", 0x03D1, 0x08, {{0x03D1, 3}, {COUNT_STEP, 5}, {WAY_OUT, 7}}, one},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Las7Machine m;
        for (size_t i = 0; i < c.file.size(); i++) m.poke(FILE_SEG, uint16_t(i), {c.file[i]});
        m.poke(DRV_SEG, Las7::cs::upload_patch_low, {c.low});
        m.poke(DRV_SEG, Las7::cs::upload_records_left, {c.left});
        BlockStamps blocks;
        upload_at = c.at;
        CallResult r = c.at == S ? m.slot(22, {Far{0, FILE_SEG}}) : m.run(enter_upload_inside, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.find(c.at), blocks.stamps.size() - 1), c.runs);
        const size_t records = c.at == S ? c.file[0] : c.left;
        const bool advanced = c.at < 0x039F;  // entered before the patch address's advance
        EXPECT_EQ(m.byte(DRV_SEG, Las7::cs::upload_patch_low),
                  !advanced ? c.low : c.low == 0x78 ? 0 : uint8_t(c.low + 8 * records));
    }
}

// The ring's read is split at its jumps: the compare's run, the read's up
// to the wrap's jump, the wrap, the store at the join, the exit, all at
// the routine's start.
TEST(Las7Midi, TheInputRingsReadRunsSplitAtItsJumps) {
    const struct {
        uint16_t read, write;
        size_t runs;
        uint64_t instructions;  // the slot's JMP included
    } cases[] = {{7, 7, 2, 1 + 6 + 2}, {5, 9, 4, 1 + 6 + 5 + 1 + 2}, {39, 0, 5, 1 + 6 + 5 + 1 + 1 + 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        Las7Machine m;
        m.poke_word(DRV_SEG, Las7::cs::midi_in_read_pos, c.read);
        m.poke_word(DRV_SEG, Las7::cs::midi_in_write_pos, c.write);
        RunTrail trail{0x02F4, 0x031B, {}};
        g_trail = &trail, g_trail_before = cpu_insn_hook, cpu_insn_hook = note_trail;
        const uint64_t before = cpu_cycles;
        CallResult r = m.slot(20);
        const uint64_t cost = cpu_cycles - before;
        cpu_insn_hook = g_trail_before, g_trail = nullptr;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(trail.runs, std::vector<uint16_t>(c.runs, 0x02F4));
        EXPECT_EQ(cost, c.instructions);
    }
}

TEST(Las7Midi, TheInputRing) {
    Las7Machine m;
    EXPECT_EQ(m.slot(20).regs.AX, 0xFFFF);
    m.poke(DRV_SEG, Las7::cs::midi_in_ring + 39, {0x99});
    m.poke_word(DRV_SEG, Las7::cs::midi_in_read_pos, 39);
    m.poke_word(DRV_SEG, Las7::cs::midi_in_write_pos, 0);
    EXPECT_EQ(m.slot(20).regs.AX, 0x0099);
    EXPECT_EQ(m.word(DRV_SEG, Las7::cs::midi_in_read_pos), 0);
    EXPECT_EQ(m.slot(20).regs.AX, 0xFFFF);

    // Bytes the interface offers while one byte waits to be sent go into the
    // 40-byte ring from position 0 on, the 41st back at 0; the word after
    // the ring is the position itself.
    for (uint16_t offered : {40, 41, 42}) {
        SCOPED_TRACE(offered);
        m.poke_word(DRV_SEG, Las7::cs::midi_in_write_pos, 0);
        for (int i = 0; i < 40; i++) m.poke(DRV_SEG, uint16_t(Las7::cs::midi_in_ring + i), {0xEE});
        uint16_t busy = offered, next = 0;
        m.on_in(0x331, [&busy] { return uint8_t(busy ? (busy--, 0x40) : 0x80); });  // busy, a byte waits
        m.on_in(0x330, [&next] { return uint8_t(1 + next++); });
        m.poke(DATA_SEG, BODY, {0x90});
        ASSERT_TRUE(m.slot(19, {1, BODY}).returned);
        EXPECT_EQ(next, offered);
        EXPECT_EQ(m.word(DRV_SEG, Las7::cs::midi_in_write_pos), offered % 40);
        for (uint16_t i = 0; i < 40; i++)
            EXPECT_EQ(m.byte(DRV_SEG, uint16_t(Las7::cs::midi_in_ring + i)), i < offered - 40 ? 41 + i : 1 + i) << i;
    }
}

}  // namespace
