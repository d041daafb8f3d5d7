// The MPU-401: reset, UART mode with its acknowledge bytes, and MIDI out.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "devices/mpu.h"
#include "devices/tests/sound_test_util.h"

namespace JABWELL_TEST_ID {

// Only SetUp empties this list, so an mpu_reset inside a test leaves earlier bytes in it.
std::vector<std::pair<uint8_t, uint64_t>> midi_sent;
void midi_out(uint8_t byte, uint64_t t) { midi_sent.push_back({byte, t}); }

// A port the MPU does not own fails the expectation but not the test run, and the answer is then
// 0. Reading 330h takes a waiting byte off the queue, so the order of calls matters.
uint8_t in(uint16_t port) {
    uint8_t v = 0;
    EXPECT_TRUE(mpu_port_read(port, &v));
    return v;
}

class Mpu : public ::testing::Test {
protected:
    void SetUp() override {
        mpu_reset();
        midi_sent.clear();
    }
};

struct Case {
    const char* what;
    std::vector<uint8_t> commands;                    // to 331h
    // Status at 331h reads 3Fh while a byte waits and BFh when none does: bit 7 is set on an empty
    // queue.
    std::vector<std::pair<uint16_t, uint8_t>> reads;  // port, expected byte, in order
};

TEST_F(Mpu, ResetUartAndAcknowledges) {
    const Case cases[] = {
        {"power-on: nothing waiting, FEh repeated", {}, {{0x331, 0xBF}, {0x330, 0xFE}}},
        {"reset answers FEh", {0xFF}, {{0x331, 0x3F}, {0x330, 0xFE}, {0x331, 0xBF}}},
        {"UART command answers FEh", {0x3F}, {{0x331, 0x3F}, {0x330, 0xFE}, {0x331, 0xBF}}},
        {"a second 3Fh in UART mode adds nothing", {0x3F, 0x3F}, {{0x330, 0xFE}, {0x331, 0xBF}}},
        {"reset in UART mode answers one FEh", {0x3F, 0xFF}, {{0x330, 0xFE}, {0x331, 0xBF}}},
        {"reset drops what was waiting", {0xAC, 0xAC, 0xFF}, {{0x330, 0xFE}, {0x331, 0xBF}}},
        {"other commands outside UART mode are acknowledged", {0xAC, 0x3F}, {{0x330, 0xFE}, {0x330, 0xFE}, {0x331, 0xBF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so each case needs its own reset to lose the
        // previous one's mode and queue.
        mpu_reset();
        for (uint8_t v : c.commands) EXPECT_TRUE(mpu_port_write(0x331, v, 0, midi_out));
        for (auto [port, v] : c.reads) EXPECT_EQ(in(port), v) << std::hex << port;
    }
    uint8_t v;
    EXPECT_FALSE(mpu_port_read(0x332, &v));
    EXPECT_FALSE(mpu_port_write(0x332, 0, 0, midi_out));
}

TEST_F(Mpu, SeventeenCommandsLeaveSixteenAcknowledges) {
    for (int i = 0; i < 17; ++i) mpu_port_write(0x331, 0xAC, 0, midi_out);
    int n = 0;
    // The bound on n ends the loop if the status never reports an empty queue.
    while (in(0x331) == 0x3F && n < 100) {
        EXPECT_EQ(in(0x330), 0xFE);
        ++n;
    }
    EXPECT_EQ(n, 16);
}

TEST_F(Mpu, MidiBytesLeaveOnlyInUartMode) {
    mpu_port_write(0x330, 0x90, 10, midi_out);  // before UART mode: lost
    mpu_port_write(0x331, 0x3F, 20, midi_out);
    mpu_port_write(0x330, 0x90, 30, midi_out);
    mpu_port_write(0x330, 0x3C, 31, midi_out);
    mpu_port_write(0x330, 0x7F, 32, nullptr);   // no MIDI out given: dropped quietly
    mpu_port_write(0x331, 0xFF, 40, midi_out);
    mpu_port_write(0x330, 0x80, 50, midi_out);  // out of UART mode again
    // Each byte arrives with the stamp of its own write; those stamped 10, 32 and 50 are absent.
    const std::vector<std::pair<uint8_t, uint64_t>> want = {{0x90, 30}, {0x3C, 31}};
    EXPECT_EQ(midi_sent, want);
}

TEST_F(Mpu, VisitRoundTripRestoresModeAndQueue) {
    mpu_port_write(0x331, 0xAC, 0, midi_out);
    mpu_port_write(0x331, 0xAC, 0, midi_out);
    in(0x330);
    std::vector<uint8_t> saved = sound_test::save_state(mpu_visit);
    // Moves both mode and queue away from the saved state: 3Fh enters UART mode and adds an
    // acknowledge to the one left, and the two reads empty the queue. Without this, a load that
    // did nothing could pass.
    mpu_port_write(0x331, 0x3F, 0, midi_out);
    in(0x330);
    in(0x330);
    sound_test::load_state(mpu_visit, saved);
    EXPECT_EQ(in(0x331), 0x3F);  // one acknowledge still waiting
    EXPECT_EQ(in(0x330), 0xFE);
    EXPECT_EQ(in(0x331), 0xBF);
    mpu_port_write(0x330, 0x90, 5, midi_out);   // not in UART mode after the restore
    EXPECT_TRUE(midi_sent.empty());
}

}  // namespace
