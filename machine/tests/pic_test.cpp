// The interrupt controller, interrupt entry, INT, the BIOS timer service and
// the key ring.
#include "machine/tests/fixture.h"

namespace JABWELL_TEST_ID {

// Vector 08h + i leads to segment 1000h + i; the fake handler records the
// line, runs an optional inner action, and returns with IRET (no EOI).
std::vector<int> g_lines;
// Runs after the line and IF are recorded and before the IRET. A plain function pointer takes only
// lambdas without captures, so the tests pass values in and out through statics.
void (*g_inside)(int line);
// IF as the handler found it on entry, taken before g_inside can switch it on.
uint8_t g_if_inside;

bool handler(uint16_t cs, uint16_t ip) {
    if (cs < 0x1000 || cs > 0x11FF) return false;
    int line = cs - 0x1000;
    g_lines.push_back(line);
    g_if_inside = cpu_regs.IF;
    if (g_inside) g_inside(line);
    fake_iret();
    return true;
}

class PicTest : public MachineTest {
protected:
    void SetUp() override {
        // Must come first: it resets every machine global, which would wipe the vectors and hooks
        // set below.
        MachineTest::SetUp();
        for (int i = 0; i < 8; ++i) set_vector(uint8_t(8 + i), uint16_t(0x1000 + i), 0);
        set_vector(0x1C, 0x1100, 0);
        cpu_dispatch_hook = handler;
        // Connects the port hooks to the machine's own port code, so that the cpu_out_byte calls
        // to port 20h in the tests reach the interrupt controller.
        cpu_port_out_hook = cpu_port_out;
        cpu_port_in_hook = cpu_port_in;
        g_lines.clear();
        g_inside = nullptr;
        cpu_regs.IF = 1;
    }
};

TEST_F(PicTest, PriorityAndMaskDecideWhatIsDelivered) {
    struct Case { uint8_t in_service, request, mask, if_flag; std::vector<int> lines; const char* why; } cases[] = {
        {0x01, 0x02, 0x00, 1, {}, "a higher line in service holds IRQ1 back"},
        {0x02, 0x01, 0x00, 1, {0}, "IRQ0 nests above IRQ1"},
        {0x00, 0x03, 0x00, 1, {0}, "IRQ0 first; its in-service bit then blocks IRQ1"},
        {0x00, 0x02, 0x02, 1, {}, "a masked line waits"},
        {0x00, 0x81, 0x01, 1, {7}, "the lowest unmasked line"},
        {0x00, 0x01, 0x00, 0, {}, "nothing while IF is 0"},
        {0x04, 0x08, 0xB8, 1, {}, "start mask B8h holds line 3"},
    };
    // Each case sets all four inputs again, because a delivery in the case before leaves its
    // in-service bit behind.
    for (const auto& c : cases) {
        cpu_irq_in_service = c.in_service;
        cpu_irq_request = c.request;
        cpu_irq_mask = c.mask;
        cpu_regs.IF = c.if_flag;
        g_lines.clear();
        cpu_deliver_interrupts();
        EXPECT_EQ(g_lines, c.lines) << c.why;
        // SP is back at its start both when no frame was pushed and when the handler's IRET popped
        // one.
        EXPECT_EQ(cpu_regs.SP, 0x1000) << c.why;
    }
}

TEST_F(PicTest, EndOfInterruptCommands) {
    // Value 20h clears the lowest set bit, the highest priority in service: 03h becomes 02h and
    // 06h becomes 04h. Values 60h to 67h clear the line in their low three bits, so 61h turns 03h
    // into 01h. 11h and 68h leave the register as it was, and 20h with nothing in service does
    // nothing.
    struct Case { uint8_t in_service, value, after; } cases[] = {
        {0x03, 0x20, 0x02}, {0x06, 0x20, 0x04}, {0x03, 0x61, 0x01}, {0x80, 0x67, 0x00},
        {0x03, 0x11, 0x03}, {0x03, 0x68, 0x03}, {0x00, 0x20, 0x00},
    };
    for (const Case& c : cases) {
        cpu_irq_in_service = c.in_service;
        cpu_out_byte(0x20, c.value);
        EXPECT_EQ(cpu_irq_in_service, c.after) << std::hex << int(c.in_service) << " " << int(c.value);
    }
}

TEST_F(PicTest, Irq1WaitsForTheEndOfIrq0) {
    cpu_irq_in_service = 0x01;
    cpu_irq_request = 0x02;
    cpu_irq_check();
    EXPECT_TRUE(g_lines.empty());
    cpu_out_byte(0x20, 0x20);
    EXPECT_TRUE(g_lines.empty());  // the write alone delivers nothing
    cpu_irq_check();
    EXPECT_EQ(g_lines, (std::vector<int>{1}));
    // Interrupt entry clears IF before the handler starts.
    EXPECT_EQ(g_if_inside, 0);
    EXPECT_EQ(cpu_regs.IF, 1);  // the IRET took the pushed flags back
}

TEST_F(PicTest, AHandlerThatEnablesInterruptsLetsAHigherLineNest) {
    g_inside = [](int line) {
        if (line != 1) return;
        cpu_irq_request |= 0x01;
        // Entry left IF at 0, and while it is 0 the check below delivers nothing.
        cpu_regs.IF = 1;  // STI
        cpu_irq_check();
    };
    cpu_irq_request = 0x02;
    cpu_deliver_interrupts();
    EXPECT_EQ(g_lines, (std::vector<int>{1, 0}));
    EXPECT_EQ(cpu_irq_in_service, 0x03);
}

TEST_F(PicTest, InterruptEntryPushesFlagsCsIpAndRestoresThem) {
    cpu_regs.CS = 0x0900;
    cpu_ip = 0x0123;
    cpu_regs.CF = 1;
    uint16_t seen_sp = 0, seen_ip = 0, seen_cs = 0, seen_flags = 0;
    // Static so that the lambda can reach it without a capture; the pointers lead to this test's
    // locals and are good only while it runs.
    static uint16_t* out[4];
    out[0] = &seen_sp, out[1] = &seen_ip, out[2] = &seen_cs, out[3] = &seen_flags;
    g_inside = [](int) {
        *out[0] = cpu_regs.SP;
        *out[1] = cpu_read_word(cpu_regs.SS, cpu_regs.SP);
        *out[2] = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2));
        *out[3] = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        // Spoils CS and IP, so the values checked after the call must be the ones interrupt entry
        // put back.
        cpu_regs.CS = 0x1003;
        cpu_ip = 0x9999;
    };
    cpu_interrupt(0x0B);
    EXPECT_EQ(g_lines, (std::vector<int>{3}));
    // Three words are pushed: 1000h - 6 = 0FFAh, with IP lowest, then CS, then FLAGS.
    EXPECT_EQ(seen_sp, 0x0FFA);
    EXPECT_EQ(seen_ip, 0x0123);
    EXPECT_EQ(seen_cs, 0x0900);
    // IF is 200h, CF is 1, and bit 1 of FLAGS is set as on the processor, which together give
    // 0203h.
    EXPECT_EQ(seen_flags, 0x0203);
    EXPECT_EQ(g_if_inside, 0);
    EXPECT_EQ(cpu_regs.CS, 0x0900);
    EXPECT_EQ(cpu_ip, 0x0123);
    EXPECT_EQ(cpu_regs.SP, 0x1000);
}

std::vector<uint16_t> g_footprints;
std::vector<uint8_t> g_served;
// Stands in for a host service; the changed carry lets a test see whether the FLAGS word in the
// frame was updated after the service ran.
void serve_sets_carry(uint8_t n) {
    g_served.push_back(n);
    cpu_regs.CF = 1;
}
void footprint(uint16_t sp) { g_footprints.push_back(sp); }

TEST_F(PicTest, IntServedByTheHostLeavesTheFrameBelowTheStack) {
    cpu_links.bios_serve_interrupt = serve_sets_carry;
    cpu_links.dos_entry_stack_footprint = footprint;
    g_served.clear();
    g_footprints.clear();
    set_vector(0x16, 0xF000, 0xE82E);
    cpu_regs.CS = 0x0900;
    cpu_ip = 0x0456;
    cpu_int(0x16);
    EXPECT_EQ(g_served, (std::vector<uint8_t>{0x16}));
    EXPECT_TRUE(g_footprints.empty());
    EXPECT_EQ(cpu_regs.SP, 0x1000);
    EXPECT_EQ(cpu_read_word(0x2000, 0x0FFE), 0x0203);  // the service's carry, IF unchanged
    EXPECT_EQ(cpu_read_word(0x2000, 0x0FFC), 0x0900);
    EXPECT_EQ(cpu_read_word(0x2000, 0x0FFA), 0x0456);

    cpu_int(0x21);
    // The footprint link is called for INT 21h but was not for INT 16h, and it gets SP as it is
    // below the frame: 1000h - 6.
    EXPECT_EQ(g_footprints, (std::vector<uint16_t>{0x0FFA}));

    // A vector the game took over runs the game's handler instead.
    set_vector(0x16, 0x1005, 0);
    cpu_set_program_range(0x0823, 0x2000);
    cpu_int(0x16);
    EXPECT_EQ(g_lines, (std::vector<int>{5}));
    EXPECT_EQ(g_served.size(), 2u);
}

// INT n chooses its way by the vector's segment against the program's range
// (start inclusive, end exclusive); the program's way is interrupt entry
// itself: the same frame, the same target, the IVT hook told of the vector,
// CS:IP and SP as they were, whichever entry made it.
TEST_F(PicTest, IntIntoTheProgramIsInterruptEntry) {
    cpu_links.bios_serve_interrupt = serve_sets_carry;
    static std::vector<uint8_t> told;
    cpu_ivt_hook = [](uint8_t n) { told.push_back(n); };
    // IP, CS and FLAGS from the frame, then SP, all read while the handler runs.
    static uint16_t seen[4];
    g_inside = [](int) {
        for (int i = 0; i < 3; ++i) seen[i] = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2 * i));
        seen[3] = cpu_regs.SP;
        cpu_regs.CS = 0x1FFF;
        cpu_ip = 0x7777;
    };
    cpu_set_program_range(0x1003, 0x1006);
    // The four segments sit on both sides of each bound: 1003h, the start, belongs to the program,
    // while 1006h, the end, already goes to the host.
    const struct {
        uint16_t seg;
        bool program;
    } cases[] = {{0x1002, false}, {0x1003, true}, {0x1005, true}, {0x1006, false}};
    for (const auto& c : cases) {
        std::vector<uint16_t> frames[2];
        // Round 0 enters through cpu_interrupt and gives the frame to compare with; round 1 goes
        // through cpu_int. A host segment has no round 0, since only cpu_int makes the choice.
        for (int by_int = 0; by_int < 2; ++by_int) {
            set_vector(0x60, c.seg, 0x0042);
            told.clear();
            g_lines.clear();
            g_served.clear();
            cpu_regs.CS = 0x0900;
            cpu_ip = 0x0123;
            cpu_regs.CF = 1;
            if (by_int) cpu_int(0x60);
            else if (c.program) cpu_interrupt(0x60);
            else continue;
            EXPECT_EQ(cpu_regs.CS, 0x0900) << c.seg;
            EXPECT_EQ(cpu_ip, 0x0123) << c.seg;
            EXPECT_EQ(cpu_regs.SP, 0x1000) << c.seg;
            if (c.program) {
                EXPECT_EQ(told, (std::vector<uint8_t>{0x60})) << c.seg;
                EXPECT_EQ(g_lines, (std::vector<int>{c.seg - 0x1000})) << c.seg;
                EXPECT_EQ(g_if_inside, 0) << c.seg;
                frames[by_int] = {seen[0], seen[1], seen[2], seen[3]};
            } else {
                EXPECT_TRUE(told.empty()) << c.seg;
                EXPECT_EQ(g_served, (std::vector<uint8_t>{0x60})) << c.seg;
            }
        }
        if (c.program) {
            EXPECT_EQ(frames[1], (std::vector<uint16_t>{0x0123, 0x0900, 0x0203, 0x0FFA})) << c.seg;
            EXPECT_EQ(frames[0], frames[1]) << c.seg;
        }
    }
    cpu_ivt_hook = nullptr;
}

// Interrupt entry and a host-served INT leave FLAGS, CS and IP at their own
// offsets below SP, modulo 64 KB, wherever SP starts (the frame wraps below
// offset 0 or puts a word on FFFFh), and a watched word is seen written.
TEST_F(PicTest, InterruptFramesWrapAtTheSegmentAndMeetTheWatch) {
    cpu_links.bios_serve_interrupt = serve_sets_carry;
    set_vector(0x16, 0xF000, 0xE82E);
    static std::vector<uint16_t> watched;
    cpu_write_watch_hook = [](uint32_t, uint16_t v) { watched.push_back(v); };
    // SP 0 puts the words at FFFEh, FFFCh and FFFAh. SP 1 puts FLAGS on FFFFh and SP 5 puts IP
    // there, so that a word's two bytes fall on either side of the wrap.
    for (uint16_t sp : {0x0000, 0x0001, 0x0002, 0x0004, 0x0005, 0x0006, 0x0007, 0x1000}) {
        for (bool host : {false, true}) {
            for (bool watch : {false, true}) {
                cpu_regs.SP = sp;
                cpu_regs.CS = 0x0900;
                cpu_ip = 0x0123;
                // Cleared each round, because a round served by the host leaves the carry set and
                // would change the FLAGS expected next.
                cpu_regs.CF = 0;
                watched.clear();
                // Watches the CS word of the frame, the middle one, at its linear address.
                if (watch) cpu_set_write_watch(cpu_linear(cpu_regs.SS, uint16_t(sp - 4)));
                if (host) cpu_int(0x16);
                else cpu_interrupt(0x0B);
                // No segment and offset reach this address, so the watch is off for the rounds
                // that follow.
                cpu_set_write_watch(0xFFFFFFFFu);
                const uint16_t flags = host ? 0x0203 : 0x0202;  // the service set CF after the first write
                EXPECT_EQ(cpu_read_word(cpu_regs.SS, uint16_t(sp - 2)), flags) << sp << host << watch;
                EXPECT_EQ(cpu_read_word(cpu_regs.SS, uint16_t(sp - 4)), 0x0900) << sp << host << watch;
                EXPECT_EQ(cpu_read_word(cpu_regs.SS, uint16_t(sp - 6)), 0x0123) << sp << host << watch;
                EXPECT_EQ(cpu_regs.SP, sp) << sp << host << watch;
                if (watch) {
                    // One entry only: the CS word is written once, even when the FLAGS word is
                    // stored again after the service.
                    EXPECT_EQ(watched, (std::vector<uint16_t>{0x0900})) << sp << host;
                }
            }
        }
    }
    cpu_write_watch_hook = nullptr;
}

using KeyRingTest = PicTest;

TEST_F(KeyRingTest, HoldsSixtyThreeBytes) {
    for (int i = 0; i < 64; ++i) cpu_key_queue_push(uint8_t(i + 1));
    // Adding the ring size keeps the difference from going negative once the write position has
    // wrapped around behind the read position.
    int held = (cpu_key_ring_write - cpu_key_ring_read + KEY_RING_SIZE) % KEY_RING_SIZE;
    EXPECT_EQ(held, 63);
    cpu_irq_request = 0x02;
    cpu_deliver_interrupts();
    // IRQ1 moves the oldest byte into the latch and so frees one place, which 99h takes below.
    EXPECT_EQ(cpu_port60_latch, 1);
    cpu_key_queue_push(0x99);
    cpu_key_queue_push(0x9A);  // full again: dropped
    held = (cpu_key_ring_write - cpu_key_ring_read + KEY_RING_SIZE) % KEY_RING_SIZE;
    EXPECT_EQ(held, 63);
    // The slot just behind the write position holds the last byte accepted, so 99h there shows
    // that 9Ah overwrote nothing.
    EXPECT_EQ(cpu_key_ring[(cpu_key_ring_write + KEY_RING_SIZE - 1) % KEY_RING_SIZE], 0x99);
}

TEST_F(KeyRingTest, Irq1WithAnEmptyRingLeavesTheRingAndLatchAlone) {
    cpu_key_queue_push(0x1E);
    cpu_irq_request = 0x02;
    cpu_deliver_interrupts();
    ASSERT_EQ(cpu_port60_latch, 0x1E);
    cpu_irq_in_service = 0;
    cpu_irq_request = 0x02;  // requested again with nothing left to read
    cpu_deliver_interrupts();
    // The handler still runs for the second request; only the ring and the latch stay as they
    // were.
    EXPECT_EQ(g_lines, (std::vector<int>{1, 1}));
    EXPECT_EQ(cpu_key_ring_read, 1);
    EXPECT_EQ(cpu_key_ring_write, 1);
    EXPECT_EQ(cpu_port60_latch, 0x1E);
    cpu_key_queue_push(0x9E);  // the next byte is still the next one read
    cpu_irq_in_service = 0;
    cpu_irq_request = 0x02;
    cpu_deliver_interrupts();
    EXPECT_EQ(cpu_port60_latch, 0x9E);
}

std::vector<uint8_t> g_logged;
void log_key(uint8_t b) { g_logged.push_back(b); }

TEST_F(KeyRingTest, KeyEventsPushAndLogEvenWhenDropped) {
    cpu_links.camera_log_key = log_key;
    g_logged.clear();
    cpu_key_event(0x1E, false, true);
    cpu_key_event(0x4B, true, false);
    // The second argument puts E0h before the code, and a false third argument marks a release by
    // setting bit 7: 4Bh becomes CBh.
    EXPECT_EQ(g_logged, (std::vector<uint8_t>{0x1E, 0xE0, 0xCB}));
    EXPECT_EQ(cpu_key_ring_write, 3);
    for (int i = 0; i < 70; ++i) cpu_key_event(0x10, false, true);
    // 3 + 70 bytes are logged, though the ring takes no more than 63.
    EXPECT_EQ(g_logged.size(), 73u);
}

class BiosTimerTest : public PicTest {
protected:
    // The interrupt frame int 08h pushed over code running with IF 1 and CF 1.
    void enter_int08() {
        cpu_regs.CS = 0x0900;
        cpu_ip = 0x0777;
        cpu_regs.IF = 1;
        cpu_regs.CF = 1;
        cpu_irq_in_service = 0x01;
        cpu_interrupt_frame();
    }
    // Takes FLAGS before clearing IF and CF, so both are set in the frame and clear in the
    // registers. Finding them set after the tick means they came off the stack.
    void cpu_interrupt_frame() {
        uint16_t flags = cpu_flags_word();
        cpu_regs.SP = uint16_t(cpu_regs.SP - 6);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, 0x0777);
        cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2), 0x0900);
        cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4), flags);
        cpu_regs.IF = 0;
        cpu_regs.CF = 0;
    }
};

TEST_F(BiosTimerTest, TickCountMidnightAndDisketteMotor) {
    // The count goes to 0 when it would reach 1800B0h, the ticks of a day, and the flag byte goes
    // up by one, from 255 to 0. A motor count of 2 drops to 1 and leaves the status alone; 1 drops
    // to 0 and clears the status's low four bits, 3Fh to 30h. From 0 it goes on to FFh with card 2
    // or 3, and stays 0 with card 0 or 1.
    struct Case { uint32_t count; uint8_t flag, motor, status; int32_t card; uint32_t count_after; uint8_t flag_after, motor_after, status_after; } cases[] = {
        {5, 0, 0, 0x3F, 0, 6, 0, 0, 0x3F},
        {0x1800AE, 0, 0, 0, 0, 0x1800AF, 0, 0, 0},
        {0x1800AF, 0, 0, 0, 0, 0, 1, 0, 0},
        {0x1800AF, 255, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 2, 0x3F, 0, 1, 0, 1, 0x3F},
        {0, 0, 1, 0x3F, 0, 1, 0, 0, 0x30},
        {0, 0, 0, 0, 2, 1, 0, 0xFF, 0},
        {0, 0, 0, 0, 3, 1, 0, 0xFF, 0},
        {0, 0, 0, 0, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        cpu_regs.SP = 0x1000;
        cpu_video_card = c.card;
        // The tick count is a 32-bit value with its low byte first, at 46Ch to 46Fh.
        for (int i = 0; i < 4; ++i) cpu_memory[0x46C + i] = uint8_t(c.count >> (8 * i));
        cpu_memory[0x470] = c.flag;
        cpu_memory[0x440] = c.motor;
        cpu_memory[0x43F] = c.status;
        enter_int08();
        cpu_bios_timer_tick();
        // The top byte is widened to unsigned before the shift, since shifting it by 24 as an int
        // could reach the sign bit.
        uint32_t count = cpu_memory[0x46C] | cpu_memory[0x46D] << 8 | cpu_memory[0x46E] << 16 | uint32_t(cpu_memory[0x46F]) << 24;
        EXPECT_EQ(count, c.count_after) << c.count;
        EXPECT_EQ(cpu_memory[0x470], c.flag_after) << c.count;
        EXPECT_EQ(cpu_memory[0x440], c.motor_after) << int(c.motor);
        EXPECT_EQ(cpu_memory[0x43F], c.status_after) << int(c.motor);
    }
}

TEST_F(BiosTimerTest, RunsTheGamesUserTimerAndReturnsLikeAnIret) {
    // The range takes in segment 1100h, where vector 1Ch points, so the handler counts as the
    // program's own.
    cpu_set_program_range(0x0823, 0x2000);
    cpu_regs.DS = 0xD5D5;
    cpu_regs.AX = 0xA0A0;
    cpu_regs.DX = 0xD0D0;
    static uint16_t ret_ip, ret_cs;
    g_inside = [](int) {
        ret_ip = cpu_read_word(cpu_regs.SS, cpu_regs.SP);
        ret_cs = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2));
    };
    enter_int08();
    // SP with the INT 08h frame on the stack; the tick's own pushes lie below it and the frame
    // above.
    uint16_t s = cpu_regs.SP;
    cpu_bios_timer_tick();
    EXPECT_EQ(g_lines, (std::vector<int>{0x100}));  // the 1Ch handler at 1100h
    EXPECT_EQ(g_if_inside, 0);
    // The 1Ch handler's return address lies in the BIOS segment, F000:FEAF, not in the interrupted
    // code.
    EXPECT_EQ(ret_cs, 0xF000);
    EXPECT_EQ(ret_ip, 0xFEAF);
    EXPECT_EQ(cpu_regs.SP, uint16_t(s + 6));
    EXPECT_EQ(cpu_regs.IF, 1);
    EXPECT_EQ(cpu_regs.CF, 1);
    // The tick ends IRQ0 itself: enter_int08 had set bit 0 in service.
    EXPECT_EQ(cpu_irq_in_service, 0);
    EXPECT_EQ(cpu_regs.CS, 0x0900);
    EXPECT_EQ(cpu_ip, 0x0777);
    // DS, AX and DX are saved in this order just below the frame, and the words stay in memory
    // after SP has moved back up.
    EXPECT_EQ(cpu_read_word(0x2000, uint16_t(s - 2)), 0xD5D5);
    EXPECT_EQ(cpu_read_word(0x2000, uint16_t(s - 4)), 0xA0A0);
    EXPECT_EQ(cpu_read_word(0x2000, uint16_t(s - 6)), 0xD0D0);

    // Without the game's handler only the frame an int 1Ch would leave.
    set_vector(0x1C, 0xF000, 0xFF53);
    g_lines.clear();
    enter_int08();
    s = cpu_regs.SP;
    cpu_bios_timer_tick();
    EXPECT_TRUE(g_lines.empty());
    // The frame for INT 1Ch follows the three saved words: FLAGS at s - 8, CS at s - 10 and IP at
    // s - 12.
    EXPECT_EQ(cpu_read_word(0x2000, uint16_t(s - 10)), 0xF000);
    EXPECT_EQ(cpu_read_word(0x2000, uint16_t(s - 12)), 0xFEAF);
    EXPECT_EQ(cpu_read_word(0x2000, uint16_t(s - 8)) & 0x0200, 0x0200);
}

}  // namespace
