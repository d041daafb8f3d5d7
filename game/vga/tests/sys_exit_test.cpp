// The exit routine list, the normal end and the fatal stop (through the
// run-time library's printf, exit and abort and DOS), the critical-error
// gate, the divide handler and the stack test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;

// The game's data segment. Texts are placed here because the routines pass them as offsets alone.
constexpr uint16_t DS = 0x3173;
constexpr uint16_t SYS_CS = 0x231F;  // runtime segment of 2AFC

// DOS as far as these routines use it: writes to handles 1 and 2 collected
// as text, set and get vector on the real vector table, terminate.
struct Dos {
    std::string out, err;
    std::vector<std::string> events;  // writes and calls, in order
    void serve() {
        // Runs inside INT 21h with the registers as the routine set them; AH selects the function.
        // A function without a branch here does nothing and leaves the registers alone.
        uint8_t ah = hi(cpu_regs.AX), al = lo(cpu_regs.AX);
        if (ah == 0x40) {
            std::string s;
            // Takes CX bytes from DS:DX. Handle 1 is standard output, and any other handle is
            // collected in err.
            for (uint16_t i = 0; i < cpu_regs.CX; i++) s += char(cpu_read_byte(cpu_regs.DS, uint16_t(cpu_regs.DX + i)));
            (cpu_regs.BX == 1 ? out : err) += s;
            events.push_back((cpu_regs.BX == 1 ? "out:" : "err:") + s);
            cpu_regs.CF = 0;
        } else if (ah == 0x25) {
            // The vector table starts at 0000:0000 with four bytes for each interrupt, offset
            // before segment, so interrupt 24h sits at 90h.
            cpu_write_word(0, uint16_t(4 * al), cpu_regs.DX);
            cpu_write_word(0, uint16_t(4 * al + 2), cpu_regs.DS);
        } else if (ah == 0x35) {
            cpu_regs.BX = cpu_read_word(0, uint16_t(4 * al));
            cpu_regs.ES = cpu_read_word(0, uint16_t(4 * al + 2));
        } else if (ah == 0x4C) {
            // Ends the run; the tests see it as exited, with AL as the exit code.
            cpu_exit_program(al);
        }
    }
};

void use_dos(M& m, Dos& dos) {
    // Keeps a reference, so the Dos object must live as long as m can still reach an interrupt.
    m.on_int(0x21, [&dos] { dos.serve(); });
}

std::vector<uint16_t> exit_slots(M& m) {
    std::vector<uint16_t> s;
    // Ten usable slots and the terminator, offsets only. Slot 10 is at 68ACh + 40 = 68D4h, and the
    // segment of each slot follows two bytes later.
    for (uint16_t i = 0; i < 11; i++) s.push_back(m.ds_word(uint16_t(0x68AC + 4 * i)));
    return s;
}

// ----------------------------------------------------------- the exit list

TEST(VgaExit, ExitRoutinesAreRegisteredOnceAndTenFillTheTable) {
    M m;
    Fake& fatal = m.fake(Rid::sys_fatal_error);
    // The segment word of slot 10. The marker shows at which registration the terminator is first
    // written.
    m.set_ds_word(0x68D6, 0xBEEF);
    ASSERT_TRUE(m.call(Rid::sys_add_exit_handler, {Far{0x0100, 0x5000}}).returned);
    ASSERT_TRUE(m.call(Rid::sys_add_exit_handler, {Far{0x0100, 0x5000}}).returned);
    // 68B2h is the segment word of slot 1, and 0 there ends the list.
    EXPECT_EQ(m.ds_word(0x68B2), 0) << "the same routine twice: one slot";
    EXPECT_EQ(m.ds_word(0x68D6), 0xBEEF) << "slot 1 ends the list only in its segment";
    // Nine more routines on top of the first one fill slots 1 to 9.
    for (uint16_t i = 2; i <= 10; i++)
        ASSERT_TRUE(m.call(Rid::sys_add_exit_handler, {Far{uint16_t(0x100 * i), 0x5000}}).returned);
    EXPECT_EQ(exit_slots(m), (std::vector<uint16_t>{0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0x800, 0x900,
                                                    0xA00, 0}));
    EXPECT_EQ(m.ds_word(0x68D6), 0) << "filling slot 9 clears the terminator's segment";
    EXPECT_EQ(fatal.count(), 0u);
    m.call(Rid::sys_add_exit_handler, {Far{0x0B00, 0x5000}});
    ASSERT_EQ(fatal.count(), 1u) << "an eleventh stops the game";
    // 68D8h, passed in the place of the format text, lies directly behind the eleven slots: 68ACh
    // + 11 * 4.
    EXPECT_EQ(fatal.arg(0, 0), 0x68D8);
}

// The registration walks the slots with BX from 68ACh and CX from 10 and
// holds the routine in AX (offset) and DX (segment); all four stay as the
// walk left them.
TEST(VgaExit, ExitRegistrationLeavesTheRoutineInAxDxAndItsWalkInBxCx) {
    struct Case {
        Far routine;
        uint16_t bx, cx;
        const char* why;
    };
    // BX is the slot where the walk stopped and CX the number of slots left, that one included.
    // Slot 2 gives 68ACh + 2 * 4 = 68B4h and 10 - 2 = 8.
    const Case cases[] = {
        {Far{0x0100, 0x5000}, 0x68AC, 10, "slot 0 holds it already"},
        {Far{0x0200, 0x5000}, 0x68B0, 9, "slot 1 holds it already"},
        {Far{0x0300, 0x6000}, 0x68B4, 8, "a new routine takes slot 2"},
    };
    for (const Case& c : cases) {
        M m;
        // Slots 0 and 1 are filled by hand and slot 2 stays zero, which is where the walk ends for
        // a routine that is not listed yet.
        m.set_ds_word(0x68AC, 0x0100);
        m.set_ds_word(0x68AE, 0x5000);
        m.set_ds_word(0x68B0, 0x0200);
        m.set_ds_word(0x68B2, 0x5000);
        CallResult r = m.call(Rid::sys_add_exit_handler, {c.routine});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.AX, c.routine.off) << c.why;
        EXPECT_EQ(r.regs.DX, c.routine.seg) << c.why;
        EXPECT_EQ(r.regs.BX, c.bx) << c.why;
        EXPECT_EQ(r.regs.CX, c.cx) << c.why;
    }
}

TEST(VgaExit, ExitRoutinesRunLastFirstEveryTimeAndSysExitEndsWithCode0) {
    M m;
    Dos dos;
    use_dos(m, dos);
    std::vector<char> order;
    Fake& a = m.fake(Rid::timer_restore);
    Fake& b = m.fake(Rid::input_remove_keyboard);
    Fake& c = m.fake(Rid::gfx_restore_video_mode);
    a.action = [&] { order.push_back('a'); };
    b.action = [&] { order.push_back('b'); };
    c.action = [&] { order.push_back('c'); };
    for (Rid id : {Rid::timer_restore, Rid::input_remove_keyboard, Rid::gfx_restore_video_mode})
        ASSERT_TRUE(m.call(Rid::sys_add_exit_handler, {m.far_to(id)}).returned);
    // A stray routine in the terminator slot is run too, before the others.
    m.set_ds_word(0x68D4, m.far_to(Rid::timer_restore).off);
    m.set_ds_word(0x68D6, m.far_to(Rid::timer_restore).seg);
    cpu_regs.DI = 0x4321;  // the register it keeps is DI (SI before the reading the four programs share)
    // The walk goes from slot 10 down to slot 0 and passes over slots whose segment is 0, here 3
    // to 9. The stray routine gives a first, then slots 2, 1 and 0 give c, b and a.
    CallResult r = m.call(Rid::sys_run_exit_handlers);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.DI, 0x4321);
    // A segment of 0 is enough to take the stray entry out. The second run then adds only cba,
    // which makes acbacba in all.
    m.set_ds_word(0x68D6, 0);
    ASSERT_TRUE(m.call(Rid::sys_run_exit_handlers).returned);
    EXPECT_EQ(std::string(order.begin(), order.end()), "acbacba");
    EXPECT_EQ(exit_slots(m)[0], m.far_to(Rid::timer_restore).off) << "running the list does not clear it";

    order.clear();
    r = m.call(Rid::sys_exit);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(std::string(order.begin(), order.end()), "cba");
    // The id belongs to runtime address 2B5A:019C, since 2B5Ah - 0823h + 1000h = 3337h.
    EXPECT_EQ(m.traces.back(), 0x3337019Cu) << "through the run-time library's exit";
}

// ------------------------------------------------------------ the fatal stop

TEST(VgaExit, FatalErrorPrintsTwiceAroundTheExitRoutinesAndEndsWithCode3) {
    M m;
    Dos dos;
    use_dos(m, dos);
    m.poke_text(DS, 0x6000, "bad %s: %d\n");
    m.poke_text(DS, 0x6100, "ZQK.PIC");
    Fake& screen = m.fake(Rid::surf_select_screen);
    Fake& key = m.fake(Rid::input_wait_key);
    Fake& restore = m.fake(Rid::gfx_restore_video_mode);
    screen.action = [&] { dos.events.push_back("screen"); };
    key.action = [&] { dos.events.push_back("key"); };
    restore.action = [&] { dos.events.push_back("restore"); };
    ASSERT_TRUE(m.call(Rid::sys_add_exit_handler, {m.far_to(Rid::gfx_restore_video_mode)}).returned);

    // Called like printf: the offset of the format, then its values, where the string is an offset
    // too and -7 a plain word.
    CallResult r = m.call(Rid::sys_fatal_error, {0x6000, 0x6100, -7});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 3);
    // The text is printed on the selected screen and held there until a key comes. Then the exit
    // routine restores the video mode, and the text is printed again behind it. Each newline
    // leaves as \r\n, and the last line goes to handle 2.
    const std::vector<std::string> expected = {
        "screen", "out:bad ZQK.PIC: -7\r\n", "key", "restore", "out:bad ZQK.PIC: -7\r\n",
        "err:Abnormal program termination\r\n"};
    EXPECT_EQ(dos.events, expected);
}

TEST(VgaExit, ASixthTimerCallbackStopsTheGameWithItsMessage) {
    M m;
    Dos dos;
    use_dos(m, dos);
    m.fake(Rid::surf_select_screen);
    m.fake(Rid::input_wait_key);
    // The timer routine passes only the offset 6942h, so the test has to supply the text there.
    m.poke_text(DS, 0x6942, "Too many timer routines\n");
    for (int i = 1; i <= 5; i++) ASSERT_TRUE(m.call(Rid::timer_add_callback, {Far{uint16_t(i), 0x5000}}).returned);
    // The list takes five callbacks. This one goes on to sys_fatal_error, which explains why the
    // text appears twice in the output.
    CallResult r = m.call(Rid::timer_add_callback, {Far{6, 0x5000}});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(dos.out, "Too many timer routines\r\nToo many timer routines\r\n");
    EXPECT_EQ(m.ds_word(0x693A), 0) << "the list is unchanged";
}

// --------------------------------------------------------- error handlers

TEST(VgaExit, DivideHandlerResumesBehindTheDivisionWithQuotient0) {
    struct Case {
        uint8_t modrm;
        uint16_t resume;
    };
    // The byte behind F7h tells how long the division is, and the handler resumes that far on. F1h
    // names a register, two bytes in all; 76h adds an 8-bit displacement, making three; B6h adds a
    // 16-bit one, making four.
    const Case cases[] = {{0xF1, 0x0102}, {0x76, 0x0103}, {0xB6, 0x0104}, {0x36, 0x0102}};
    for (const Case& c : cases) {
        M m;
        m.poke(0x4000, 0x0100, {0xF7, c.modrm});
        static const auto fault = [] {
            // The interrupt entry of a DIV at 4000:0100.
            Routine::pushf();
            Routine::push(0x4000);
            Routine::push(0x0100);
            // Marker values: AX must come back as 0, while DX and DS must survive the handler.
            cpu_regs.DX = 0x1234;
            cpu_regs.AX = 0x5555;
            cpu_regs.DS = 0x1111;
            // SP points at the pushed IP here. The handler pops the frame when it returns, but the
            // word stays in stack memory, so the address it resumed at can be read afterwards.
            uint16_t sp = cpu_regs.SP;
            Vga::fn[size_t(Rid::sys_divide_handler)]();
            // The data segment is given as a number because DS still holds the marker 1111h.
            cpu_write_word(0x3173, 0x5000, cpu_read_word(cpu_regs.SS, uint16_t(sp)));
            // m.run was told to expect a far routine, so the lambda has to end with a far return
            // of its own.
            Routine::ret_far();
        };
        CallResult r = m.run(+fault, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.ds_word(0x5000), c.resume) << std::hex << int(c.modrm);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(r.regs.DX, 0x1234);
        EXPECT_EQ(r.regs.DS, 0x1111);
        // The address of the division is kept segment first, with the offset in the next word.
        EXPECT_EQ(m.ds_word(0x68A8), 0x4000);
        EXPECT_EQ(m.ds_word(0x68AA), 0x0100);
    }
}

TEST(VgaExit, DivideHandlerInstalledTwiceKeepsTheFirstVector) {
    M m;
    Dos dos;
    use_dos(m, dos);
    m.poke_word(0, 0x00, 0x5678);
    m.poke_word(0, 0x02, 0x1234);
    ASSERT_TRUE(m.call(Rid::sys_install_divide_handler).returned);
    EXPECT_EQ(m.word(0, 0x00), 0x0A4A);
    EXPECT_EQ(m.word(0, 0x02), SYS_CS);
    // If this call saved the vector again it would save the handler's own address, and the restore
    // below would put the handler back instead of 1234:5678.
    ASSERT_TRUE(m.call(Rid::sys_install_divide_handler).returned);
    // Saved segment first, the reverse of the order in the vector table.
    EXPECT_EQ(m.ds_word(0x68A4), 0x1234);
    EXPECT_EQ(m.ds_word(0x68A6), 0x5678);
    EXPECT_EQ(exit_slots(m)[0], 0x0A39);
    EXPECT_EQ(m.ds_word(0x68B2), 0) << "its exit routine registered once";
    ASSERT_TRUE(m.call(Rid::sys_restore_divide_handler).returned);
    EXPECT_EQ(m.word(0, 0x00), 0x5678);
    EXPECT_EQ(m.word(0, 0x02), 0x1234);
}

TEST(VgaExit, CriticalErrorGateCallsTheGamesHandlerAndReturnsItsAction) {
    M m;
    Dos dos;
    use_dos(m, dos);
    // 90h is 4 * 24h, the vector DOS calls on a critical error.
    m.poke_word(0, 0x90, 0x0111);
    m.poke_word(0, 0x92, 0x0222);
    ASSERT_TRUE(m.call(Rid::sys_install_critical_handler, {m.far_to(Rid::mod_message_box)}).returned);
    EXPECT_EQ(m.word(0, 0x90), 0x0940);
    EXPECT_EQ(m.word(0, 0x92), SYS_CS);
    // The previous vector is kept in the code segment, offset first, and not in the data segment
    // as the divide handler's is.
    EXPECT_EQ(m.word(SYS_CS, 0x0938), 0x0111);
    EXPECT_EQ(m.word(SYS_CS, 0x093A), 0x0222);
    EXPECT_EQ(exit_slots(m)[0], 0x09A2);

    Fake& box = m.fake(Rid::mod_message_box);
    box.action = [] { cpu_regs.AX = 1; };
    // AX has to reach the game's handler and be replaced by its answer. BX and SI must come back
    // unchanged, although BX is 093Ch while the handler runs.
    cpu_regs.AX = 0x1A00;
    cpu_regs.BX = 0x0B0B;
    cpu_regs.SI = 0x0505;
    CallResult r = m.call(Rid::sys_critical_error_gate);
    ASSERT_EQ(box.count(), 1u);
    EXPECT_EQ(box.calls[0].regs.AX, 0x1A00) << "the handler sees DOS's AX";
    EXPECT_EQ(box.calls[0].regs.BX, 0x093C);
    EXPECT_EQ(r.regs.AX, 1) << "retry";
    EXPECT_EQ(r.regs.BX, 0x0B0B);
    EXPECT_EQ(r.regs.SI, 0x0505);

    // A second installation takes the gate itself for the old vector.
    ASSERT_TRUE(m.call(Rid::sys_install_critical_handler, {m.far_to(Rid::mod_message_box)}).returned);
    EXPECT_EQ(m.word(SYS_CS, 0x0938), 0x0940);
    EXPECT_EQ(m.word(SYS_CS, 0x093A), SYS_CS);
    ASSERT_TRUE(m.call(Rid::sys_restore_critical_handler).returned);
    EXPECT_EQ(m.word(0, 0x90), 0x0940) << "its exit routine leaves the gate on";

    // Both saved words 0: no DOS call.
    m.poke_word(SYS_CS, 0x0938, 0);
    m.poke_word(SYS_CS, 0x093A, 0);
    // Drops the interrupts recorded so far, so that the check sees only those of the next call.
    m.ints.clear();
    ASSERT_TRUE(m.call(Rid::sys_restore_critical_handler).returned);
    EXPECT_TRUE(m.ints.empty());
}

TEST(VgaExit, StackIsDgroupComparesSsWithDs) {
    M m;
    EXPECT_EQ(m.call(Rid::sys_stack_is_dgroup).regs.AX, 1);
    // Only DS changes; SS keeps 3173h. The routine leaves SS in BX and DS in DX, so the registers
    // show both sides of the comparison.
    cpu_regs.DS = 0x4000;
    CallResult r = m.call(Rid::sys_stack_is_dgroup);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(r.regs.DX, 0x4000);
    EXPECT_EQ(r.regs.BX, DS);
}

}  // namespace
