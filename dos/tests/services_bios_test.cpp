// The service dispatcher: system, keyboard, clock and mouse services, the
// not-served report, and the register saves at int 21h entry.
#include "dos/bios_services.h"

#include "dos/start_memory.h"
#include "dos/tests/services_fixture.h"

namespace JABWELL_TEST_ID {

// Drives the interrupt dispatcher with registers set by hand and compares the registers, emulated
// memory and mouse state it leaves. The service tests go through call(), which loads AX to DX and
// dispatches; the last two call the int 21h entry routine directly and look at the stack frame it
// writes. The fixture zeroes memory and registers before a test, but not the mouse state, the
// service hook or the abort switch, so tests that change the hook or the switch put them back.
class BiosTest : public ServicesTest {
protected:
    // Flags and the other registers keep what the previous step left, so a test that checks a flag
    // sets it to the opposite value first.
    static void call(uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        cpu_regs.AX = ax;
        cpu_regs.BX = bx;
        cpu_regs.CX = cx;
        cpu_regs.DX = dx;
        bios_serve_interrupt(n);
    }
};

TEST_F(BiosTest, SystemServices) {
    cpu_regs.CF = 1;
    call(0x15, 0xC201, 0x1111);
    EXPECT_EQ(cpu_regs.AX, 0x0001);
    EXPECT_EQ(cpu_regs.BX, 0x00AA);
    EXPECT_EQ(cpu_regs.CF, 0);
    // An unknown subfunction keeps AL and puts 86h in AH: C042h gives 8642h, with carry set.
    call(0x15, 0xC042);
    EXPECT_EQ(cpu_regs.AX, 0x8642);
    EXPECT_EQ(cpu_regs.CF, 1);
}

TEST_F(BiosTest, KeyboardHasNoKeys) {
    struct Case { uint16_t ax, result_ax; uint8_t zf, if_flag; };
    const Case cases[] = {
        {0x0000, 0x0000, 0, 0}, {0x0100, 0x0100, 1, 1}, {0x1100, 0x1100, 1, 1},
        {0x0200, 0x0200, 0, 0}, {0x0233, 0x0200, 0, 0}, {0x1000, 0x1000, 0, 0},
    };
    // ZF and IF are cleared for each case, so a 1 afterwards was set by the service. Only the two
    // key checks, 01h and 11h, do that; 0233h shows the shift state overwriting AL with 0.
    for (const Case& c : cases) {
        cpu_regs.ZF = 0;
        cpu_regs.IF = 0;
        call(0x16, c.ax);
        EXPECT_EQ(cpu_regs.AX, c.result_ax) << std::hex << c.ax;
        EXPECT_EQ(cpu_regs.ZF, c.zf) << std::hex << c.ax;
        EXPECT_EQ(cpu_regs.IF, c.if_flag) << std::hex << c.ax;
    }
}

TEST_F(BiosTest, ClockReadsAndSetsTheTickCount) {
    // 65543 is 10007h, so the read below must give CX=1 and DX=7 over the 5555h put there first.
    dos_build_start_memory(0x07CA, 0x0813, dos_memory_top(), "C:\\QMVU\\ZQKMCGA.EXE", "", 65543);
    call(0x1A, 0x0000, 0, 0x5555, 0x5555);
    EXPECT_EQ(cpu_regs.CX, 0x0001);
    EXPECT_EQ(cpu_regs.DX, 0x0007);
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(cpu_regs.IF, 1);

    cpu_memory[0x470] = 1;  // midnight passed
    // Reading hands the midnight flag over in AL and clears it, so a day change is reported once.
    call(0x1A, 0x0000);
    EXPECT_EQ(cpu_regs.AX, 1);
    EXPECT_EQ(cpu_memory[0x470], 0);

    cpu_memory[0x470] = 1;
    // Setting the count also drops a pending midnight flag, and AX comes back unchanged.
    call(0x1A, 0x0100, 0, 0x00AB, 0xCDEF);
    EXPECT_EQ(word_at(0x46C), 0xCDEF);
    EXPECT_EQ(word_at(0x46E), 0x00AB);
    EXPECT_EQ(cpu_memory[0x470], 0);
    EXPECT_EQ(cpu_regs.AX, 0x0100);

    cpu_regs.IF = 0;
    call(0x1A, 0x0200, 0, 1, 2);  // other functions only enable interrupts
    EXPECT_EQ(cpu_regs.IF, 1);
    EXPECT_EQ(cpu_regs.CX, 1);
}

TEST_F(BiosTest, MouseResetStateAndPosition) {
    bios_mouse = MouseDriverState{};
    bios_mouse.buttons = 2;
    bios_mouse.hide_count = 5;
    call(0x33, 0x0000);
    EXPECT_EQ(cpu_regs.AX, 0xFFFF);
    EXPECT_EQ(cpu_regs.BX, 0x0003);
    EXPECT_EQ(bios_mouse.hide_count, 0);
    // The reset put the pointer at 320,100 but left the held buttons alone, so the 2 from above is
    // still reported.
    call(0x33, 0x0003);
    EXPECT_EQ(cpu_regs.BX, 2);
    EXPECT_EQ(cpu_regs.CX, 320);
    EXPECT_EQ(cpu_regs.DX, 100);

    // Showing stops at a hide count of 0. Two shows and one hide therefore go 0, 0, 1; if shows
    // were counted below zero, the result would be -1.
    call(0x33, 0x0001);
    call(0x33, 0x0001);
    call(0x33, 0x0002);
    EXPECT_EQ(bios_mouse.hide_count, 1);

    // Positions are read as signed: 700 is cut to 639, and FFFBh counts as -5 and becomes 0.
    call(0x33, 0x0004, 0, 700, uint16_t(-5));
    EXPECT_EQ(bios_mouse.x, 639);
    EXPECT_EQ(bios_mouse.y, 0);

    call(0x33, 0x0005, 0x7777);
    EXPECT_EQ(cpu_regs.AX, 2);
    EXPECT_EQ(cpu_regs.BX, 0);
    EXPECT_EQ(cpu_regs.CX, 639);

    bios_mouse.motion_x = -3;
    bios_mouse.motion_y = 4;
    // Motion is returned as a signed word, -3 as FFFDh, and reading it zeroes both counters.
    call(0x33, 0x000B);
    EXPECT_EQ(cpu_regs.CX, 0xFFFD);
    EXPECT_EQ(cpu_regs.DX, 4);
    EXPECT_EQ(bios_mouse.motion_x, 0);
    EXPECT_EQ(bios_mouse.motion_y, 0);

    call(0x33, 0x000F, 0, 8, 16);
    EXPECT_EQ(bios_mouse.ratio_x, 8);
    EXPECT_EQ(bios_mouse.ratio_y, 16);

    // Function 21h answers with the same AX and BX as function 0 but must not move the pointer, so
    // x stays 1 instead of returning to 320.
    bios_mouse.x = 1;
    call(0x33, 0x0021);
    EXPECT_EQ(cpu_regs.AX, 0xFFFF);
    EXPECT_EQ(cpu_regs.BX, 0x0003);
    EXPECT_EQ(bios_mouse.x, 1);

    call(0x33, 0x0024);
    EXPECT_EQ(cpu_regs.BX, 0x0805);
    EXPECT_EQ(cpu_regs.CX, 0x0004);
    EXPECT_EQ(cpu_regs.DX, 0);
}

TEST_F(BiosTest, MouseLimitsClampThePosition) {
    struct Case { uint16_t ax, cx, dx; int16_t x, y, new_x, new_y; };
    const Case cases[] = {
        {0x0007, 100, 200, 320, 50, 200, 50},
        {0x0007, 100, 200, 50, 50, 100, 50},
        {0x0007, 300, 200, 250, 50, 200, 50},  // minimum above maximum: the maximum wins
        {0x0008, 10, 20, 5, 100, 5, 20},
        {0x0008, uint16_t(-10), 20, 5, -50, 5, -10},
    };
    for (const Case& c : cases) {
        // The reset lifts the limits of the case before; x and y are then written directly, so
        // they may start outside the new limits.
        call(0x33, 0x0000);
        bios_mouse.x = c.x;
        bios_mouse.y = c.y;
        call(0x33, c.ax, 0, c.cx, c.dx);
        EXPECT_EQ(bios_mouse.x, c.new_x) << c.ax << " " << c.cx << " " << c.dx;
        EXPECT_EQ(bios_mouse.y, c.new_y) << c.ax << " " << c.cx << " " << c.dx;
    }
    // No reset has happened since the last case, so its limits of -10 to 20 still hold and 500
    // comes back as 20.
    bios_mouse.y = 500;
    EXPECT_EQ(bios_mouse_clamp(), 20);
}

// An interrupt nothing serves goes on; its developer line is said for the
// abort, JABWELL_DUMP or DOS_DEBUG, not in a player's run.
TEST_F(BiosTest, NotServedInterruptsGoOn) {
    for (bool developer : {true, false}) {
        cpu_stop_aborts = developer;
        testing::internal::CaptureStderr();
        call(0x05, 0x1234);
        call(0x21, 0x0000);
        // Int 74h is passed over silently even for a developer, so the expected text has only two
        // lines.
        call(0x74, 0x4321);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  developer ? "rekode: int 05 AX=1234 (not served)\nrekode: int 21 AX=0000 (not served)\n" : "");
    }
    // SetUp does not restore this switch, so a false left here would carry over into later tests.
    cpu_stop_aborts = true;
}

TEST_F(BiosTest, ServiceHookComesFirst) {
    // Static because a lambda without captures, as a plain function pointer needs, can still reach
    // it. Returning true ends the dispatch; false lets the normal service run.
    static uint8_t asked;
    cpu_service_hook = [](uint8_t n) { asked = n; return n == 0x16; };
    call(0x16, 0x0000 | 0x0042);
    EXPECT_EQ(asked, 0x16);
    EXPECT_EQ(cpu_regs.AX, 0x0042);  // taken by the hook
    call(0x15, 0xC201);
    EXPECT_EQ(asked, 0x15);
    EXPECT_EQ(cpu_regs.AX, 0x0001);
    cpu_service_hook = nullptr;
}

TEST_F(BiosTest, DosEntryFootprint) {
    struct Case { uint8_t ah; bool writes; };
    const Case cases[] = {
        {0x3D, true}, {0x00, true}, {0x4F, true}, {0x63, true}, {0x6B, true},
        {0x50, false}, {0x51, false}, {0x62, false}, {0x64, false}, {0x6C, false}, {0xFF, false},
    };
    for (const Case& c : cases) {
        // Clears the frame of the previous case, which the cases that must write nothing would
        // otherwise find.
        SetUp();
        cpu_regs.AX = uint16_t(c.ah << 8 | 0x01);
        cpu_regs.BX = 0x0202;
        cpu_regs.CX = 0x0303;
        cpu_regs.DX = 0x0404;
        cpu_regs.SI = 0x0505;
        cpu_regs.DI = 0x0606;
        cpu_regs.BP = 0x0707;
        cpu_regs.DS = 0x0A0A;
        cpu_regs.ES = 0x0909;
        cpu_regs.SS = 0x3000;
        dos_entry_sp = 0;
        dos_entry_stack_footprint(0x0FEA);
        EXPECT_EQ(dos_entry_sp, 0x0FEA);
        // Nine words fill the 18 bytes below the caller's SP, AX lowest and ES highest. SP 0FEAh
        // puts the frame at 3000:0FD8.
        uint32_t frame = cpu_linear(0x3000, 0x0FEA - 18);
        if (c.writes) {
            const uint16_t expected[9] = {uint16_t(c.ah << 8 | 0x01), 0x0202, 0x0303, 0x0404, 0x0505,
                                          0x0606, 0x0707, 0x0A0A, 0x0909};
            for (int i = 0; i < 9; ++i) EXPECT_EQ(word_at(frame + 2 * i), expected[i]) << int(c.ah) << " " << i;
            // 8130h is segment 0813h times 16; its words at 2Eh and 30h receive the SP and SS of
            // the finished frame.
            EXPECT_EQ(word_at(0x8130 + 0x2E), 0x0FEA - 18);
            EXPECT_EQ(word_at(0x8130 + 0x30), 0x3000);
        } else {
            EXPECT_EQ(bytes_at(frame, 18), std::string(18, '\0')) << int(c.ah);
            EXPECT_EQ(word_at(0x8130 + 0x2E), 0);
        }
    }
}

TEST_F(BiosTest, FootprintWrapsInsideTheStackSegment) {
    cpu_regs.AX = 0x3D00;
    cpu_regs.ES = 0xBEEF;
    cpu_regs.SS = 0xF000;
    // 0004h minus 18 wraps to FFF2h. AX goes there, and ES, 16 bytes higher, lands at offset 0002h
    // of the same segment.
    dos_entry_stack_footprint(0x0004);
    EXPECT_EQ(word_at(cpu_linear(0xF000, 0xFFF2)), 0x3D00);
    EXPECT_EQ(word_at(cpu_linear(0xF000, 0x0002)), 0xBEEF);
    EXPECT_EQ(word_at(0x8130 + 0x2E), 0xFFF2);
    EXPECT_EQ(byte_at(0x100000), 0);  // nothing reached past 1 MB
}

}  // namespace
