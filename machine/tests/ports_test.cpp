// Port I/O: routing, the core's own video registers, the joystick port, the
// retrace status, the interrupt mask and the CGA memory wait.
#include <string>

#include "machine/tests/fixture.h"

namespace JABWELL_TEST_ID {

// Cycles that put the PIT time at p (one cycle is less than a PIT tick).
uint64_t cycles_for(uint64_t p) { return (p * 22000000 + PIT_HZ - 1) / PIT_HZ; }

// Installs cpu_port_in and cpu_port_out as the hooks, so that cpu_in_byte and cpu_out_byte in the
// tests go through the port routing.
class PortsTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // With a null read hook a port read answers FFh whatever the port, so the register tests
        // below depend on these two lines.
        cpu_port_in_hook = cpu_port_in;
        cpu_port_out_hook = cpu_port_out;
    }
};

TEST_F(PortsTest, CostsFromTheCpuSpeed) {
    // The costs grow in proportion to the first argument and round down. 765 at 1000000 scales to
    // 16.83 at 22000, listed as 16, and at 1 every cost falls to 0. The flag changes the CGA wait
    // alone.
    struct Case { uint32_t q; bool cga; uint32_t in_b, in_w, out_b, out_w, cga_wait; } cases[] = {
        {22000, true, 22, 14, 16, 10, 60},
        {22000, false, 22, 14, 16, 10, 0},
        {1, true, 0, 0, 0, 0, 0},
        {1000000, true, 1020, 660, 765, 495, 2739},
    };
    for (const Case& c : cases) {
        cpu_set_port_costs(c.q, c.cga);
        EXPECT_EQ(cpu_io_wait_in_byte, c.in_b) << c.q;
        EXPECT_EQ(cpu_io_wait_in_word, c.in_w) << c.q;
        EXPECT_EQ(cpu_io_wait_out_byte, c.out_b) << c.q;
        EXPECT_EQ(cpu_io_wait_out_word, c.out_w) << c.q;
        EXPECT_EQ(cpu_cga_wait, c.cga_wait) << c.q;
    }
}

TEST_F(PortsTest, DacWritesWrapAndKeepSixBits) {
    // Entry 255 starts at byte 765 of the palette, three bytes to an entry. Its third component
    // completes it, and the write index wraps from 255 to 0. The values lose their top two bits:
    // FFh is kept as 3Fh and 41h as 01h.
    cpu_out_byte(0x3C8, 255);
    cpu_out_byte(0x3C9, 0xFF);
    cpu_out_byte(0x3C9, 0x20);
    cpu_out_byte(0x3C9, 0x41);
    EXPECT_EQ(cpu_dac_palette[765], 0x3F);
    EXPECT_EQ(cpu_dac_palette[766], 0x20);
    EXPECT_EQ(cpu_dac_palette[767], 0x01);
    EXPECT_EQ(cpu_dac_write_index, 0);
    // This leaves entry 0 with one component written. If the index write that follows did not
    // restart the count, the 9 would land at byte 10 instead of 3 * 3 = 9.
    cpu_out_byte(0x3C9, 7);
    cpu_out_byte(0x3C8, 3);  // resets the component counter
    cpu_out_byte(0x3C9, 9);
    EXPECT_EQ(cpu_dac_palette[0], 7);
    EXPECT_EQ(cpu_dac_palette[9], 9);
}

TEST_F(PortsTest, CgaAndTandyRegisters) {
    cpu_out_byte(0x3D8, 0x1A);
    cpu_out_byte(0x3D9, 0x30);
    EXPECT_EQ(cpu_cga_mode_reg, 0x1A);
    EXPECT_EQ(cpu_cga_color_reg, 0x30);
    // Indexes 10h to 1Fh select palette registers 0 to 15, so 1Ah reaches register 10. 0Fh and 20h
    // lie just outside on either side and must change nothing, which rules out simply masking the
    // index.
    struct Case { uint8_t index; int reg; } cases[] = {{0x0F, -1}, {0x20, -1}, {0x1A, 10}, {0x10, 0}, {0x1F, 15}};
    for (const Case& c : cases) {
        // Clearing the palette first means a value left by the case before cannot pass for this
        // one's write.
        std::fill(std::begin(cpu_tandy_palette), std::end(cpu_tandy_palette), 0);
        cpu_out_byte(0x3DA, c.index);
        // The palette keeps the low four bits, so F7h is stored as 7.
        cpu_out_byte(0x3DE, 0xF7);
        for (int r = 0; r < 16; ++r) EXPECT_EQ(cpu_tandy_palette[r], r == c.reg ? 7 : 0) << int(c.index);
    }
}

TEST_F(PortsTest, TandyPageRegisterOnlyMapsOnTheTandy) {
    // Bits 3 to 5 give the CPU page, in steps of 4000h from 80000h: 9Bh holds 3 there, so the base
    // is 8C000h. Odd pages 3 and 7 get a 16 KB mask and page 0 a 32 KB one. The low three bits
    // give the CRT page, but 9Bh, with bit 7 set, turns 3 into 2. Cards 0 and 2 keep the raw
    // register and map nothing.
    struct Case { int32_t card; uint8_t v; uint8_t crt, cpu; uint32_t base; uint16_t mask; } cases[] = {
        {3, 0x9B, 2, 3, 0x8C000, 0x3FFF},
        {3, 0x05, 5, 0, 0x80000, 0x7FFF},
        {3, 0x3F, 7, 7, 0x9C000, 0x3FFF},
        {0, 0x9B, 0, 0, 0, 0x7FFF},
        {2, 0x9B, 0, 0, 0, 0x7FFF},
    };
    for (const Case& c : cases) {
        // The reset drops the mapping of the case before; the rows for cards 0 and 2 expect zero
        // pages and base.
        cpu_reset_machine();
        cpu_video_card = c.card;
        cpu_out_byte(0x3DF, c.v);
        EXPECT_EQ(cpu_tandy_page_reg, c.v);
        EXPECT_EQ(cpu_tandy_crt_page, c.crt) << c.card << " " << int(c.v);
        EXPECT_EQ(cpu_tandy_cpu_page, c.cpu) << c.card << " " << int(c.v);
        EXPECT_EQ(cpu_tandy_page_base, c.base) << c.card << " " << int(c.v);
        EXPECT_EQ(cpu_tandy_page_mask, c.mask) << c.card << " " << int(c.v);
    }
}

TEST_F(PortsTest, JoystickAxesDischargeWithTime) {
    cpu_joystick = {1, 0, 128, 255, 128, 0};
    cpu_cycles = cycles_for(5000);
    // A write of any value starts the timing; the four low bits read 1 until their axis has run
    // down, sooner for a smaller position.
    cpu_out_byte(0x201, 0);
    EXPECT_EQ(cpu_joystick_trigger_time, 5000u);
    EXPECT_EQ(cpu_in_byte(0x201), 0xFF);
    cpu_cycles = cycles_for(5030);
    EXPECT_EQ(cpu_in_byte(0x201), 0xFE);
    cpu_cycles = cycles_for(5700);
    // After 700 ticks the axis at 0 and both at 128 have dropped, and bit 1, the axis at 255, is
    // still up.
    EXPECT_EQ(cpu_in_byte(0x201), 0xF2);
    cpu_cycles = cycles_for(5000 + 1341);
    EXPECT_EQ(cpu_in_byte(0x201), 0xF0);
    cpu_joystick.buttons = 0x05;  // A1 and B1 pressed read 0
    // The buttons are inverted in the high four bits: 05h clears bits 4 and 6, so F0h becomes A0h.
    EXPECT_EQ(cpu_in_byte(0x201), 0xA0);
    cpu_joystick.present = 0;
    cpu_out_byte(0x201, 0);
    // The buttons are still pressed here, yet an absent joystick reads FFh.
    EXPECT_EQ(cpu_in_byte(0x201), 0xFF);
}

std::vector<std::string> g_calls;
// Logs every write offered to it but claims port 40h alone, so a write to 21h is seen here and
// still reaches the interrupt mask.
bool pit_write(uint16_t port, uint8_t v, uint64_t) {
    g_calls.push_back("pit " + std::to_string(port) + "=" + std::to_string(v));
    return port == 0x40;
}

TEST_F(PortsTest, MaskWritesMoveTheSoundBlasterLine) {
    cpu_links.pit_port_write = pit_write;
    // The line follows a mask bit that goes from 1 to 0. B8h to 38h clears bit 7, so the line
    // becomes 7. Clearing bit 0 alone leaves it at 4, and when FFh to B8h clears bits 0, 1, 2 and
    // 6, the line becomes 6.
    struct Case { uint8_t before, v; int32_t line; } cases[] = {
        {0xB8, 0x38, 7}, {0xB8, 0x98, 5}, {0xB8, 0xB0, 3}, {0xFF, 0xFE, 4}, {0xFF, 0xB8, 6}, {0xFF, 0xFB, 2},
    };
    for (const Case& c : cases) {
        cpu_irq_mask = c.before;
        cpu_sb_irq_line = 4;
        g_calls.clear();
        cpu_out_byte(0x21, c.v);
        EXPECT_EQ(cpu_sb_irq_line, c.line) << std::hex << int(c.before) << " " << int(c.v);
        EXPECT_EQ(cpu_irq_mask, c.v);
        EXPECT_EQ(cpu_in_byte(0x21), c.v);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"pit 33=" + std::to_string(c.v)}));
    }
}

// These fakes log that they were asked and claim one port apiece, so the log shows both the order
// of asking and where it stopped.
bool sb_write(uint16_t port, uint8_t v, uint64_t) { g_calls.push_back("sb"); return port == 0x22C; }
bool opl_write(uint16_t port, uint8_t v, uint64_t) { g_calls.push_back("opl"); return port == 0x388; }
bool psg_write(uint16_t port, uint8_t v, uint64_t) { g_calls.push_back("psg"); return port == 0xC0; }
MidiOutFn g_midi_out;
bool mpu_write(uint16_t port, uint8_t v, uint64_t, MidiOutFn out) {
    g_calls.push_back("mpu");
    g_midi_out = out;
    return port == 0x330;
}
bool vga_write(uint16_t port, uint8_t) { g_calls.push_back("vga"); return port == 0x3C9; }
// The read fakes fill in their answer even when they decline, so a port nobody claims must still
// read FFh and not the last fake's byte.
bool pit_read(uint16_t port, uint64_t, uint8_t* out) { g_calls.push_back("pit"); *out = 0x40; return port == 0x40; }
bool opl_read(uint16_t port, uint64_t, uint8_t* out) { g_calls.push_back("opl"); *out = 0x88; return port == 0x388; }
bool mpu_read(uint16_t port, uint8_t* out) { g_calls.push_back("mpu"); *out = 0x31; return port == 0x331; }
bool sb_read(uint16_t port, uint64_t, uint8_t* out) { g_calls.push_back("sb"); *out = 0x2E; return port == 0x22E; }

TEST_F(PortsTest, WritesAndReadsAskTheOwnersInOrder) {
    MachineLinks& l = cpu_links;
    l.sb_port_write = sb_write;
    l.pit_port_write = pit_write;
    l.opl_port_write = opl_write;
    l.psg_port_write = psg_write;
    l.mpu_port_write = mpu_write;
    l.vga_port_write = vga_write;
    l.pit_port_read = pit_read;
    l.opl_port_read = opl_read;
    l.mpu_port_read = mpu_read;
    l.sb_port_read = sb_read;
    // A write stops at the first owner that claims it. Ports 20h and 201h belong to the core, and
    // no owner is asked.
    struct W { uint16_t port; std::vector<std::string> calls; } writes[] = {
        {0x22C, {"sb"}},
        {0x40, {"sb", "pit 64=1"}},
        {0x388, {"sb", "pit 904=1", "opl"}},
        {0xC0, {"sb", "pit 192=1", "opl", "psg"}},
        {0x330, {"sb", "pit 816=1", "opl", "psg", "mpu"}},
        {0x3C9, {"sb", "pit 969=1", "opl", "psg", "mpu", "vga"}},
        {0x20, {}},
        {0x201, {}},
    };
    for (const W& w : writes) {
        g_calls.clear();
        cpu_out_byte(w.port, 1);
        EXPECT_EQ(g_calls, w.calls) << std::hex << w.port;
    }
    EXPECT_EQ(cpu_dac_palette[0], 0);  // the VGA model took 3C9h
    EXPECT_EQ(g_midi_out, &cpu_midi_out);

    // Reads ask in another order than writes: the PIT, OPL, MPU and then the Sound Blaster. 999h
    // goes past all four, and 61h is answered by the core without asking.
    struct R { uint16_t port; uint8_t value; size_t asked; } reads[] = {
        {0x40, 0x40, 1}, {0x388, 0x88, 2}, {0x331, 0x31, 3}, {0x22E, 0x2E, 4}, {0x999, 0xFF, 4}, {0x61, 0x00, 0},
    };
    for (const R& r : reads) {
        g_calls.clear();
        EXPECT_EQ(cpu_in_byte(r.port), r.value) << std::hex << r.port;
        EXPECT_EQ(g_calls.size(), r.asked) << std::hex << r.port;
    }
    g_calls.clear();
    EXPECT_EQ(cpu_in_word(0x387), 0x88FF);  // 387h nobody, 388h the OPL
}

bool take_all(uint16_t, uint8_t) { return true; }

TEST_F(PortsTest, WithoutHooksReadsAreFFAndWritesReachTheCore) {
    cpu_port_in_hook = nullptr;
    cpu_port_out_hook = nullptr;
    EXPECT_EQ(cpu_in_byte(0x21), 0xFF);
    EXPECT_EQ(cpu_in_word(0x21), 0xFFFF);
    cpu_out_byte(0x3D8, 5);
    EXPECT_EQ(cpu_cga_mode_reg, 5);
    // A hook that returns true has taken the write, so the core's register keeps the 5.
    cpu_port_out_hook = take_all;
    cpu_out_byte(0x3D8, 6);
    EXPECT_EQ(cpu_cga_mode_reg, 5);
}

int g_flip_flop_resets;

TEST_F(PortsTest, RetraceStatusFollowsTheFrame) {
    cpu_links.vga_attribute_flip_flop_reset = [] { ++g_flip_flop_resets; };
    // The status is worked out from the time since the start of frame cpu_frame_count, not from
    // the time alone: tick 32664 reads 1 while the count is 0 and 9 once it is 1.
    struct Case { int32_t program; uint64_t frame; uint64_t p; uint8_t status; } cases[] = {
        {0, 0, 0, 0}, {0, 0, 412, 1}, {0, 0, 15166, 1}, {0, 0, 15167, 1}, {0, 0, 15640, 9},
        {0, 0, 15700, 1}, {0, 0, 17023, 1}, {0, 0, 17024 + 15640, 1},  // past the boundary: held at the last dot
        {0, 1, 17024, 0}, {0, 1, 17024 + 15640, 9},
        {1, 0, 7667, 1}, {1, 0, 7640, 0}, {1, 0, 3020, 0}, {1, 0, 17214, 9}, {1, 0, 17024, 1}, {1, 0, 17480, 1},
        {2, 0, 3020, 1}, {2, 0, 17024, 9}, {3, 0, 17480, 9}, {3, 0, 7640, 0}, {2, 0, 16000, 1},
    };
    g_flip_flop_resets = 0;
    for (const Case& c : cases) {
        cpu_running_program = c.program;
        cpu_frame_count = c.frame;
        cpu_cycles = cycles_for(c.p);
        EXPECT_EQ(cpu_in_byte(0x3DA), c.status) << c.program << " at " << c.p;
        EXPECT_EQ(cpu_pit_now, c.p);
    }
    // Every status read resets the attribute flip-flop exactly once, whatever status it returns.
    EXPECT_EQ(g_flip_flop_resets, int(std::size(cases)));
}

TEST_F(PortsTest, RetraceStatusEdgesOfTheFourColourCards) {
    // The 60 Hz cards' frame is 262 lines of 57 units (16 dots each); the
    // status is read at the first PIT tick of a unit and at the tick before.
    const uint64_t frame = 285103679808ull / 14318180;  // frame 0's length in PIT ticks
    auto first_tick = [&](uint64_t line, uint64_t unit) { return ((line * 57 + unit) * frame + 262 * 57 - 1) / (262 * 57); };
    struct Case { int32_t program; uint64_t line, unit; uint8_t before, at; } cases[] = {
        {1, 10, 45, 0, 1}, {1, 10, 56, 1, 0}, {1, 199, 45, 0, 1}, {1, 200, 0, 0, 1},
        {1, 225, 0, 1, 9}, {1, 229, 0, 9, 1}, {1, 261, 56, 1, 1},
        {2, 10, 40, 0, 1}, {2, 11, 0, 1, 0}, {2, 199, 40, 0, 1}, {2, 224, 0, 1, 9}, {2, 240, 0, 9, 1},
        {3, 0, 40, 0, 1}, {3, 199, 0, 1, 0}, {3, 224, 0, 1, 9}, {3, 240, 0, 9, 1},
    };
    for (const Case& c : cases) {
        cpu_running_program = c.program;
        cpu_frame_count = 0;
        uint64_t p = first_tick(c.line, c.unit);
        for (uint64_t t : {p - 1, p}) {
            cpu_cycles = cycles_for(t);
            ASSERT_EQ(cpu_in_byte(0x3DA), t == p ? c.at : c.before)
                << "program " << c.program << " line " << c.line << " unit " << c.unit << (t == p ? "" : ", tick before");
        }
    }
}

TEST_F(PortsTest, CgaWaitDependsOnTheTimeLeftInTheScanline) {
    cpu_running_program = 2;
    cpu_cga_wait = 60;
    // A scanline is 76 ticks of about 18.4 cycles. The wait is charged when at least three waits,
    // 180 cycles, fit in what is left of the line: tick 66 leaves 184 and pays, tick 67 leaves 165
    // and does not.
    struct Case { uint64_t frame, p; uint32_t cost; } cases[] = {
        {0, 75, 0},    // 1 tick left: 18 cycles
        {0, 67, 0},    // 9 ticks: 165 cycles, under 3 waits
        {0, 66, 60},   // 10 ticks: 184 cycles
        {0, 0, 60},
        {1, 0, 60},    // before the frame's start
    };
    for (const Case& c : cases) {
        cpu_frame_count = c.frame;
        cpu_cycles = cycles_for(c.p);
        EXPECT_EQ(cpu_cga_wait_cycles(), c.cost) << c.p;
    }
}

}  // namespace
