// The exit routine list, the normal end and the fatal stop (through the
// run-time library's printf, exit and abort and DOS), the critical-error
// gate, the divide handler and the stack test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(Exit, Vga, Ega, Cga, Tandy);
// The ends through the run-time library's own printf, exit and abort, in the
// programs whose library is written.
JABWELL_PROGRAMS(ExitThroughTheLibrary, Vga, Ega);

constexpr uint16_t FORMAT = 0x6000, ARG = 0x6100;  // the test's own place: a fatal message and its argument
constexpr uint16_t RESUME = 0x5000;  // the test's own place: the divide fault's return offset

// DOS as far as these routines use it: writes to handles 1 and 2 collected
// as text, set and get vector on the real vector table, terminate.
struct Dos {
    std::string out, err;
    std::vector<std::string> events;  // writes and calls, in order
    void serve() {
        uint8_t ah = hi(cpu_regs.AX), al = lo(cpu_regs.AX);
        if (ah == 0x40) {
            std::string s;
            for (uint16_t i = 0; i < cpu_regs.CX; i++) s += char(cpu_read_byte(cpu_regs.DS, uint16_t(cpu_regs.DX + i)));
            (cpu_regs.BX == 1 ? out : err) += s;
            events.push_back((cpu_regs.BX == 1 ? "out:" : "err:") + s);
            cpu_regs.CF = 0;
        } else if (ah == 0x25) {
            cpu_write_word(0, uint16_t(4 * al), cpu_regs.DX);
            cpu_write_word(0, uint16_t(4 * al + 2), cpu_regs.DS);
        } else if (ah == 0x35) {
            cpu_regs.BX = cpu_read_word(0, uint16_t(4 * al));
            cpu_regs.ES = cpu_read_word(0, uint16_t(4 * al + 2));
        } else if (ah == 0x4C) {
            cpu_exit_program(al);
        }
    }
};

template <class P>
void use_dos(GameMachine<P>& m, Dos& dos) {
    m.on_int(0x21, [&dos] { dos.serve(); });
}

template <class P>
std::vector<uint16_t> exit_slots(GameMachine<P>& m) {
    std::vector<uint16_t> s;
    for (uint16_t i = 0; i < 11; i++) s.push_back(m.ds_word(uint16_t(P::ds::exit_handlers + 4 * i)));
    return s;
}

// ----------------------------------------------------------- the exit list

TYPED_TEST(Exit, ExitRoutinesAreRegisteredOnceAndTenFillTheTable) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& fatal = m.fake(P::Rid::sys_fatal_error);
    m.set_ds_word(P::ds::exit_handlers + 42, 0xBEEF);
    ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {Far{0x0100, 0x5000}}).returned);
    ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {Far{0x0100, 0x5000}}).returned);
    EXPECT_EQ(m.ds_word(P::ds::exit_handlers + 6), 0) << "the same routine twice: one slot";
    EXPECT_EQ(m.ds_word(P::ds::exit_handlers + 42), 0xBEEF) << "slot 1 ends the list only in its segment";
    for (uint16_t i = 2; i <= 10; i++)
        ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {Far{uint16_t(0x100 * i), 0x5000}}).returned);
    EXPECT_EQ(exit_slots(m), (std::vector<uint16_t>{0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0x800, 0x900,
                                                    0xA00, 0}));
    EXPECT_EQ(m.ds_word(P::ds::exit_handlers + 42), 0) << "filling slot 9 clears the terminator's segment";
    EXPECT_EQ(fatal.count(), 0u);
    m.call(P::Rid::sys_add_exit_handler, {Far{0x100 * 11, 0x5000}});
    ASSERT_EQ(fatal.count(), 1u) << "an eleventh stops the game";
    EXPECT_EQ(fatal.arg(0, 0), P::ds::exit_table_full_msg);
}

// The registration walks the slots with BX from the first slot and CX from 10 and
// holds the routine in AX (offset) and DX (segment); all four stay as the
// walk left them.
TYPED_TEST(Exit, ExitRegistrationLeavesTheRoutineInAxDxAndItsWalkInBxCx) {
    using P = TypeParam;
    struct Case {
        Far routine;
        uint16_t bx, cx;
        const char* why;
    };
    const Case cases[] = {
        {Far{0x0100, 0x5000}, P::ds::exit_handlers, 10, "slot 0 holds it already"},
        {Far{0x0200, 0x5000}, P::ds::exit_handlers + 4, 9, "slot 1 holds it already"},
        {Far{0x0300, 0x6000}, P::ds::exit_handlers + 8, 8, "a new routine takes slot 2"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::exit_handlers, 0x0100);
        m.set_ds_word(P::ds::exit_handlers + 2, 0x5000);
        m.set_ds_word(P::ds::exit_handlers + 4, 0x0200);
        m.set_ds_word(P::ds::exit_handlers + 6, 0x5000);
        CallResult r = m.call(P::Rid::sys_add_exit_handler, {c.routine});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.AX, c.routine.off) << c.why;
        EXPECT_EQ(r.regs.DX, c.routine.seg) << c.why;
        EXPECT_EQ(r.regs.BX, c.bx) << c.why;
        EXPECT_EQ(r.regs.CX, c.cx) << c.why;
    }
}

// The registration's instructions by path: PUSH BP, MOV BP,SP and the four
// loads (6); a slot of another offset CMP, JNZ, CMP, JZ, ADD, LOOP (6), of
// the same offset and another segment two more (8); the routine found CMP,
// JNZ, CMP, JZ (4); a free slot CMP, JNZ, CMP, JZ (4) and the four stores;
// POP BP, RETF (2).
TYPED_TEST(Exit, ExitRegistrationChargesEachPathItsInstructions) {
    using P = TypeParam;
    struct Case {
        Far routine;
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {Far{0x0100, 0x5000}, 6 + 4 + 2, "slot 0 holds it already"},
        {Far{0x0200, 0x5000}, 6 + 6 + 4 + 2, "slot 1 holds it already"},
        {Far{0x0300, 0x6000}, 6 + 6 + 6 + 4 + 4 + 2, "a new routine takes slot 2"},
        {Far{0x0100, 0x6000}, 6 + 8 + 6 + 4 + 4 + 2, "slot 0's offset with another segment"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::exit_handlers, 0x0100);
        m.set_ds_word(P::ds::exit_handlers + 2, 0x5000);
        m.set_ds_word(P::ds::exit_handlers + 4, 0x0200);
        m.set_ds_word(P::ds::exit_handlers + 6, 0x5000);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {c.routine}).returned) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
    }
    // A full table: ten passes past used slots, then the stop's message
    // (MOV, PUSH), PUSH CS and the near call of the stop in this segment.
    GameMachine<P> m;
    for (uint16_t i = 0; i < 10; i++) {
        m.set_ds_word(uint16_t(P::ds::exit_handlers + 4 * i), uint16_t(0x0100 + i));
        m.set_ds_word(uint16_t(P::ds::exit_handlers + 4 * i + 2), 0x5000);
    }
    static uint64_t stopped_at;
    m.fake(P::Rid::sys_fatal_error).action = [] {
        stopped_at = cpu_cycles;
        cpu_exit_program(3);
    };
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {Far{0x0F00, 0x5000}}).exited);
    EXPECT_EQ(stopped_at - before, 6u + 10 * 6 + 4);
}

// The run's passes: a free slot CMP, JZ, SUB DI,4, JNS (4); a registered
// one CMP, JZ, PUSH DI, CALL FAR, POP DI, SUB, JNS (7); with its entry
// (3) and POP DI, RETF (2). The routines faked to charge nothing.
TYPED_TEST(Exit, TheRunChargesEachSlotsPassByWhatItHolds) {
    using P = TypeParam;
    for (int registered : {0, 1, 2}) {
        GameMachine<P> m;
        const typename P::Rid ids[2] = {P::Rid::timer_restore, P::Rid::input_remove_keyboard};
        for (int i = 0; i < registered; i++) {
            m.fake(ids[i]);
            m.set_ds_word(uint16_t(P::ds::exit_handlers + 4 * i), m.far_to(ids[i]).off);
            m.set_ds_word(uint16_t(P::ds::exit_handlers + 4 * i + 2), m.far_to(ids[i]).seg);
        }
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::sys_run_exit_handlers).returned) << registered;
        EXPECT_EQ(cpu_cycles - before, 3 + 4 * uint64_t(11 - registered) + 7 * uint64_t(registered) + 2) << registered;
    }
}

TYPED_TEST(ExitThroughTheLibrary, ExitRoutinesRunLastFirstEveryTimeAndSysExitEndsWithCode0) {
    using P = TypeParam;
    GameMachine<P> m;
    Dos dos;
    use_dos(m, dos);
    std::vector<char> order;
    Fake& a = m.fake(P::Rid::timer_restore);
    Fake& b = m.fake(P::Rid::input_remove_keyboard);
    Fake& c = m.fake(P::Rid::gfx_restore_video_mode);
    a.action = [&] { order.push_back('a'); };
    b.action = [&] { order.push_back('b'); };
    c.action = [&] { order.push_back('c'); };
    for (auto id : {P::Rid::timer_restore, P::Rid::input_remove_keyboard, P::Rid::gfx_restore_video_mode})
        ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {m.far_to(id)}).returned);
    // A stray routine in the terminator slot is run too, before the others.
    m.set_ds_word(P::ds::exit_handlers + 40, m.far_to(P::Rid::timer_restore).off);
    m.set_ds_word(P::ds::exit_handlers + 42, m.far_to(P::Rid::timer_restore).seg);
    cpu_regs.DI = 0x4321;  // the register it keeps
    CallResult r = m.call(P::Rid::sys_run_exit_handlers);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.DI, 0x4321);
    m.set_ds_word(P::ds::exit_handlers + 42, 0);
    ASSERT_TRUE(m.call(P::Rid::sys_run_exit_handlers).returned);
    EXPECT_EQ(std::string(order.begin(), order.end()), "acbacba");
    EXPECT_EQ(exit_slots(m)[0], m.far_to(P::Rid::timer_restore).off) << "running the list does not clear it";

    order.clear();
    r = m.call(P::Rid::sys_exit);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(std::string(order.begin(), order.end()), "cba");
    EXPECT_EQ(m.traces.back(), Here<P>::id_of(P::Rid::rtl_exit)) << "through the run-time library's exit";
}

// The run-time library's printf, exit and abort as recorders: printf notes
// its format, exit and abort end the program with their codes.
template <class P>
void stand_in_library(GameMachine<P>& m, std::vector<std::string>& events) {
    Fake& printf = m.fake(P::Rid::rtl_printf);
    printf.action = [&m, &events, &printf] {
        const uint16_t format = printf.calls.back().args[0];
        events.push_back("printf " + m.ds_text(format));
    };
    Fake& exit = m.fake(P::Rid::rtl_exit);
    exit.action = [&events, &exit] {
        events.push_back("exit");
        cpu_exit_program(uint8_t(exit.arg(0, 0)));
    };
    m.fake(P::Rid::rtl_abort).action = [&events] {
        events.push_back("abort");
        cpu_exit_program(3);
    };
}

// The normal end's 14 bytes put the table run's return 5 bytes in, where
// the run after it starts, and the library exit's at the routine's end.
TYPED_TEST(Exit, TheNormalEndsCallsReturnWhereItsBytesPutThem) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::sys_exit).off;
    std::vector<uint16_t> returns;
    const auto note = return_note(m, returns, entry);
    m.fake(P::Rid::sys_run_exit_handlers).action = note;
    m.fake(P::Rid::rtl_exit).action = [note] { note(), cpu_exit_program(0); };
    BlockStamps blocks;
    EXPECT_TRUE(m.call(P::Rid::sys_exit).exited);
    std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x0E));
    for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x05, 0x0E}));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x05}));
}

// The normal end's 14 bytes: the far call of the table's run, then MOV
// AX,0, PUSH AX and the far call of the library's exit with AX 0.
TYPED_TEST(Exit, TheNormalEndChargesItsCallsAndPushesAxZero) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::sys_run_exit_handlers).action = [] { cpu_regs.AX = 0x7777; };
    Fake& exit = m.fake(P::Rid::rtl_exit);
    exit.action = [] { cpu_exit_program(0); };
    EntryCharge charge;
    EXPECT_TRUE(m.call(P::Rid::sys_exit).exited);
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{1, 3}));
    ASSERT_EQ(exit.count(), 1u);
    EXPECT_EQ(exit.calls[0].regs.AX, 0);
    EXPECT_EQ(exit.arg(0, 0), 0);
}

TYPED_TEST(Exit, BothEndsRunTheHandlersLastFirstAndEndWithTheirCodes) {
    using P = TypeParam;
    for (bool fatal : {false, true}) {
        GameMachine<P> m;
        std::vector<std::string> events;
        stand_in_library(m, events);
        m.fake(P::Rid::surf_select_screen).action = [&] { events.push_back("screen"); };
        m.fake(P::Rid::input_wait_key).action = [&] { events.push_back("key"); };
        m.fake(P::Rid::timer_restore).action = [&] { events.push_back("timer"); };
        m.fake(P::Rid::input_remove_keyboard).action = [&] { events.push_back("keyboard"); };
        for (auto id : {P::Rid::timer_restore, P::Rid::input_remove_keyboard})
            ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {m.far_to(id)}).returned);
        m.poke_text(P::dgroup, FORMAT, "no %s\n");
        CallResult r = fatal ? m.call(P::Rid::sys_fatal_error, {FORMAT, ARG}) : m.call(P::Rid::sys_exit);
        ASSERT_TRUE(r.exited) << fatal;
        EXPECT_EQ(r.exit_code, fatal ? 3 : 0);
        const std::vector<std::string> expected =
            fatal ? std::vector<std::string>{"screen", "printf no %s\n", "key", "keyboard", "timer", "printf no %s\n", "abort"}
                  : std::vector<std::string>{"keyboard", "timer", "exit"};
        EXPECT_EQ(events, expected);
    }
}

// Every vector the installers take is back once the program has ended,
// through the normal end (code 0) and through the error stop (code 3).
TYPED_TEST(Exit, BothEndsPutBackEveryVectorTheInstallersTook) {
    using P = TypeParam;
    const uint8_t vectors[] = {0x00, 0x08, 0x09, 0x16, 0x23, 0x24};
    for (bool fatal : {false, true}) {
        GameMachine<P> m;
        Dos dos;
        use_dos(m, dos);
        std::vector<std::string> events;
        stand_in_library(m, events);
        for (uint8_t v : vectors) m.poke_word(0, uint16_t(4 * v), uint16_t(0x0100 + v)), m.poke_word(0, uint16_t(4 * v + 2), 0xF000);
        m.fake(P::Rid::surf_select_screen);
        m.fake(P::Rid::input_wait_key);
        m.poke_text(P::dgroup, FORMAT, "stop\n");
        ASSERT_TRUE(m.call(P::Rid::sys_install_critical_handler, {m.far_to(P::Rid::mod_message_box)}).returned);
        ASSERT_TRUE(m.call(P::Rid::sys_install_divide_handler).returned);
        ASSERT_TRUE(m.call(P::Rid::timer_install_100hz).returned);
        ASSERT_TRUE(m.call(P::Rid::input_install_keyboard).returned);
        EXPECT_EQ(m.far_at(0, 4 * 0x08), m.far_to(P::Rid::timer_isr));
        EXPECT_EQ(m.far_at(0, 4 * 0x09), m.far_to(P::Rid::input_keyboard_isr));
        EXPECT_EQ(m.far_at(0, 4 * 0x24), m.far_to(P::Rid::sys_critical_error_gate));
        EXPECT_EQ(m.far_at(0, 4 * 0x00), m.far_to(P::Rid::sys_divide_handler));

        CallResult r = fatal ? m.call(P::Rid::sys_fatal_error, {FORMAT}) : m.call(P::Rid::sys_exit);
        ASSERT_TRUE(r.exited) << fatal;
        EXPECT_EQ(r.exit_code, fatal ? 3 : 0);
        for (uint8_t v : vectors)
            EXPECT_EQ(m.far_at(0, uint16_t(4 * v)), (Far{uint16_t(0x0100 + v), 0xF000})) << std::hex << int(v) << " " << fatal;
    }
}

TYPED_TEST(Exit, ASixthTimerCallbackIsTheErrorStopWithItsMessage) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& stop = m.fake(P::Rid::sys_fatal_error);
    stop.action = [] { cpu_exit_program(3); };
    for (uint16_t i = 0; i < 5; i++)
        ASSERT_TRUE(m.call(P::Rid::timer_add_callback, {Far{uint16_t(0x100 + i), 0x2000}}).returned);
    CallResult r = m.call(P::Rid::timer_add_callback, {Far{0x0200, 0x2000}});
    EXPECT_TRUE(r.exited);
    ASSERT_EQ(stop.count(), 1u);
    EXPECT_EQ(stop.arg(0, 0), P::ds::timer_callbacks_full_msg);
}

// ------------------------------------------------------------ the fatal stop

TYPED_TEST(ExitThroughTheLibrary, FatalErrorPrintsTwiceAroundTheExitRoutinesAndEndsWithCode3) {
    using P = TypeParam;
    GameMachine<P> m;
    Dos dos;
    use_dos(m, dos);
    m.poke_text(P::dgroup, FORMAT, "bad %s: %d\n");
    m.poke_text(P::dgroup, ARG, "ZQK.PIC");
    Fake& screen = m.fake(P::Rid::surf_select_screen);
    Fake& key = m.fake(P::Rid::input_wait_key);
    Fake& restore = m.fake(P::Rid::gfx_restore_video_mode);
    screen.action = [&] { dos.events.push_back("screen"); };
    key.action = [&] { dos.events.push_back("key"); };
    restore.action = [&] { dos.events.push_back("restore"); };
    ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {m.far_to(P::Rid::gfx_restore_video_mode)}).returned);

    CallResult r = m.call(P::Rid::sys_fatal_error, {FORMAT, ARG, -7});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 3);
    const std::vector<std::string> expected = {
        "screen", "out:bad ZQK.PIC: -7\r\n", "key", "restore", "out:bad ZQK.PIC: -7\r\n",
        "err:Abnormal program termination\r\n"};
    EXPECT_EQ(dos.events, expected);
}

TYPED_TEST(ExitThroughTheLibrary, ASixthTimerCallbackStopsTheGameWithItsMessage) {
    using P = TypeParam;
    GameMachine<P> m;
    Dos dos;
    use_dos(m, dos);
    m.fake(P::Rid::surf_select_screen);
    m.fake(P::Rid::input_wait_key);
    m.poke_text(P::dgroup, P::ds::timer_callbacks_full_msg, "Too many timer routines\n");
    for (int i = 1; i <= 5; i++) ASSERT_TRUE(m.call(P::Rid::timer_add_callback, {Far{uint16_t(i), 0x5000}}).returned);
    CallResult r = m.call(P::Rid::timer_add_callback, {Far{6, 0x5000}});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(dos.out, "Too many timer routines\r\nToo many timer routines\r\n");
    EXPECT_EQ(m.ds_word(P::ds::timer_callbacks + 20), 0) << "the list is unchanged";
}

// --------------------------------------------------------- error handlers

// The length comes from the mod field alone: a direct address (mod 00, r/m
// 110) resumes 2 bytes on, inside its own address. DI is the register kept
// beside DX and CX, and the programs that keep the fault's CS:IP store it.
TYPED_TEST(Exit, DivideHandlerResumesBehindTheDivisionWithQuotient0) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        uint8_t modrm;
        uint16_t resume;  // behind the division at 4321:0123, by its length
        uint64_t tests;   // the mod field's compares and steps, by path, with the store and AX = 0
    };
    const Case cases[] = {{0xF1, 0x0123 + 2, 4 + 2}, {0x76, 0x0123 + 3, 3 + 2}, {0xB6, 0x0123 + 4, 6 + 2},
                          {0x36, 0x0123 + 2, 4 + 2}, {0x34, 0x0123 + 2, 4 + 2}};
    static uint16_t entry_sp;
    for (const Case& c : cases) {
        M m;
        m.poke(0x4321, 0x0123, {0xF7, c.modrm});
        static const auto fault = [] {
            // The interrupt entry of a DIV at 4321:0123.
            Routine::pushf();
            Routine::push(0x4321);
            Routine::push(0x0123);
            cpu_regs.DX = 0x1234;
            cpu_regs.AX = 0x5555;
            cpu_regs.DS = 0x1111;
            cpu_regs.SI = 0xAAAA;
            cpu_regs.DI = 0xBBBB;
            entry_sp = cpu_regs.SP;
            P::fn[size_t(P::Rid::sys_divide_handler)]();
            cpu_write_word(P::dgroup, RESUME, cpu_read_word(cpu_regs.SS, entry_sp));
            Routine::ret_far();
        };
        EntryCharge charge;
        CallResult r = m.run(+fault, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.ds_word(RESUME), c.resume) << std::hex << int(c.modrm);
        // The end: POP CX, DX, DI, ES, DS, BP; IRET.
        // Before it: PUSH BP, MOV BP,SP, five pushes, DS through AX; the
        // frame words read and stored, ES, DI and AX set, the ModRM byte
        // read and masked; the path's tests.
        const std::vector<uint64_t> steps = charge.charges();
        ASSERT_EQ(steps.size(), 4u);
        EXPECT_EQ(steps[0], 9u);
        EXPECT_EQ(steps[1], 10u);
        EXPECT_EQ(steps[2], c.tests) << std::hex << int(c.modrm);
        EXPECT_EQ(charge.charges().back(), 7u);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(r.regs.DX, 0x1234);
        EXPECT_EQ(r.regs.DS, 0x1111);
        EXPECT_EQ(r.regs.SI, 0xAAAA);
        EXPECT_EQ(r.regs.DI, 0xBBBB);
        // BP, DS, ES, then the saved register below the interrupt frame.
        EXPECT_EQ(m.word(P::dgroup, uint16_t(entry_sp - 8)), 0xBBBB) << "DI is saved, not SI";
        ByteRanges stored = {{M::lin(P::dgroup, RESUME), 2}};
        if constexpr (requires { P::ds::divide_fault_cs; }) {
            static_assert(P::ds::divide_fault_ip == P::ds::divide_fault_cs + 2 && P::ds::divide_fault_cs > RESUME);
            EXPECT_EQ(m.ds_word(P::ds::divide_fault_cs), 0x4321);
            EXPECT_EQ(m.ds_word(P::ds::divide_fault_ip), 0x0123);
            stored.push_back({M::lin(P::dgroup, P::ds::divide_fault_cs), 4});
        }
        EXPECT_EQ(m.writes(), stored) << "nothing else is stored";
    }
}

// The handler takes the fault's CS from the frame first, then its IP, then
// the ModRM byte behind the opcode, each once.
TYPED_TEST(Exit, DivideHandlerReadsTheFaultsCsThenIpThenItsModrm) {
    using P = TypeParam;
    using M = GameMachine<P>;
    static uint16_t entry_sp;
    M m;
    m.poke(0x4321, 0x0123, {0xF7, 0x76});
    static const auto fault = [] {
        Routine::pushf();
        Routine::push(0x4321);
        Routine::push(0x0123);
        entry_sp = cpu_regs.SP;
        P::fn[size_t(P::Rid::sys_divide_handler)]();
        Routine::ret_far();
    };
    ReadLog log;
    ASSERT_TRUE(m.run(+fault, RoutineKind::FAR, {}).returned);
    std::string seen;
    for (const ReadSeen& r : log.all()) {
        if (r.linear == cpu_linear(cpu_regs.SS, uint16_t(entry_sp + 2))) seen += 'c';
        if (r.linear == cpu_linear(cpu_regs.SS, entry_sp)) seen += 'i';
        if (r.linear == cpu_linear(0x4321, 0x0124)) seen += 'm';
    }
    EXPECT_EQ(seen, "cim");
}

TYPED_TEST(Exit, DivideHandlerInstalledTwiceKeepsTheFirstVector) {
    using P = TypeParam;
    GameMachine<P> m;
    Dos dos;
    use_dos(m, dos);
    m.poke_word(0, 0x00, 0x5678);
    m.poke_word(0, 0x02, 0x1234);
    ASSERT_TRUE(m.call(P::Rid::sys_install_divide_handler).returned);
    EXPECT_EQ(m.word(0, 0x00), m.far_to(P::Rid::sys_divide_handler).off);
    EXPECT_EQ(m.word(0, 0x02), m.far_to(P::Rid::sys_divide_handler).seg);
    ASSERT_TRUE(m.call(P::Rid::sys_install_divide_handler).returned);
    EXPECT_EQ(m.ds_word(P::ds::divide_saved_seg), 0x1234);
    EXPECT_EQ(m.ds_word(P::ds::divide_saved_off), 0x5678);
    EXPECT_EQ(exit_slots(m)[0], m.far_to(P::Rid::sys_restore_divide_handler).off);
    EXPECT_EQ(m.ds_word(P::ds::exit_handlers + 6), 0) << "its exit routine registered once";
    ASSERT_TRUE(m.call(P::Rid::sys_restore_divide_handler).returned);
    EXPECT_EQ(m.word(0, 0x00), 0x5678);
    EXPECT_EQ(m.word(0, 0x02), 0x1234);
}

// The divide vector's DOS calls split the installer and its exit routine:
// the saved words' tests, MOV AX,3500h and INT; the vector's two stores,
// DS from CS, MOV DX, MOV AX and INT. The exit routine's 17 bytes hold six
// instructions up to its INT (DS pushed, DX and DS loaded, DS through AX,
// MOV AX,2500h, INT), then POP DS and RETF.
TYPED_TEST(Exit, TheDivideVectorsDosCallsSplitTheirSteps) {
    using P = TypeParam;
    GameMachine<P> m;
    Dos dos;
    std::vector<uint64_t> at;
    m.on_int(0x21, [&] {
        at.push_back(cpu_cycles);
        dos.serve();
    });
    uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::sys_install_divide_handler).returned);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0] - start, 4u + 2) << "the two words' tests, MOV AX and INT";
    EXPECT_EQ(at[1] - at[0], 2u + 5) << "the vector's stores, then the new vector's set-up and INT";
    at.clear();
    start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::sys_restore_divide_handler).returned);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0] - start, 6u);
    EXPECT_EQ(cpu_cycles - at[0], 2u);
}

// The exit routine's 17 bytes put the INT's next instruction 0Fh in: DOS
// is asked from there and the POP DS and RETF report there.
TYPED_TEST(Exit, TheDivideVectorsRestoreReturnsFromDosWhereItsBytesPutIt) {
    using P = TypeParam;
    GameMachine<P> m;
    Dos dos;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::sys_restore_divide_handler).off;
    std::vector<uint16_t> asked_at;
    m.on_int(0x21, [&] {
        asked_at.push_back(uint16_t(cpu_ip - entry));
        dos.serve();
    });
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::sys_restore_divide_handler).returned);
    std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x11));
    for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
    EXPECT_EQ(asked_at, std::vector<uint16_t>{0x0F});
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x0F}));
}

TYPED_TEST(Exit, CriticalErrorGateCallsTheGamesHandlerAndReturnsItsAction) {
    using P = TypeParam;
    GameMachine<P> m;
    Dos dos;
    use_dos(m, dos);
    m.poke_word(0, 0x90, 0x0111);
    m.poke_word(0, 0x92, 0x0222);
    const Far gate = m.far_to(P::Rid::sys_critical_error_gate);
    cpu_regs.ES = 0x1234;
    CallResult installed = m.call(P::Rid::sys_install_critical_handler, {m.far_to(P::Rid::mod_message_box)});
    ASSERT_TRUE(installed.returned);
    EXPECT_EQ(installed.regs.ES, 0) << "the old vector is read through ES:BX";
    EXPECT_EQ(installed.regs.BX, 0x0090);
    EXPECT_EQ(m.word(0, 0x90), gate.off);
    EXPECT_EQ(m.word(0, 0x92), gate.seg);
    EXPECT_EQ(m.word(gate.seg, P::cs::crit_saved_vector), 0x0111);
    EXPECT_EQ(m.word(gate.seg, P::cs::crit_saved_vector + 2), 0x0222);
    EXPECT_EQ(exit_slots(m)[0], m.far_to(P::Rid::sys_restore_critical_handler).off);

    Fake& box = m.fake(P::Rid::mod_message_box);
    box.action = [] { cpu_regs.AX = 1; };
    cpu_regs.AX = 0x1A00;
    cpu_regs.BX = 0x0B0B;
    cpu_regs.SI = 0x0505;
    cpu_regs.DI = 0x0D0D;
    CallResult r;
    {
        // Nine pushes, MOV BX, DS from SS through AX (two MOVs), POP AX and
        // the CALL FAR CS:[BX]: 14, the 29 bytes of the gate with the eight
        // pops and IRET (9).
        EntryCharge charge;
        r = m.call(P::Rid::sys_critical_error_gate);
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{14, 9}));
    }
    ASSERT_EQ(box.count(), 1u);
    EXPECT_EQ(box.calls[0].regs.AX, 0x1A00) << "the handler sees DOS's AX";
    EXPECT_EQ(box.calls[0].regs.BX, P::cs::crit_handler);
    // Above the handler's return address: BP, ES, DS, then DI and SI (SI
    // was saved before DI), CX, DX, BX.
    EXPECT_EQ(box.arg(0, 3), 0x0D0D);
    EXPECT_EQ(box.arg(0, 4), 0x0505);
    EXPECT_EQ(r.regs.AX, 1) << "retry";
    EXPECT_EQ(r.regs.BX, 0x0B0B);
    EXPECT_EQ(r.regs.SI, 0x0505);
    EXPECT_EQ(r.regs.DI, 0x0D0D);

    // A second installation takes the gate itself for the old vector.
    ASSERT_TRUE(m.call(P::Rid::sys_install_critical_handler, {m.far_to(P::Rid::mod_message_box)}).returned);
    EXPECT_EQ(m.word(gate.seg, P::cs::crit_saved_vector), gate.off);
    EXPECT_EQ(m.word(gate.seg, P::cs::crit_saved_vector + 2), gate.seg);
    ASSERT_TRUE(m.call(P::Rid::sys_restore_critical_handler).returned);
    EXPECT_EQ(m.word(0, 0x90), gate.off) << "its exit routine leaves the gate on";

    // Two equal saved words: no DOS call; AX is the segment word less the
    // offset word, 0, with the subtraction's flags.
    for (uint16_t w : {uint16_t(0), uint16_t(0x8123)}) {
        m.poke_word(gate.seg, P::cs::crit_saved_vector, w);
        m.poke_word(gate.seg, P::cs::crit_saved_vector + 2, w);
        m.ints.clear();
        cpu_regs.AX = 0x4444;
        cpu_regs.ZF = 0, cpu_regs.CF = 1, cpu_regs.SF = 1;
        CallResult r = m.call(P::Rid::sys_restore_critical_handler);
        ASSERT_TRUE(r.returned);
        EXPECT_TRUE(m.ints.empty()) << w;
        EXPECT_EQ(r.regs.AX, 0) << w;
        EXPECT_EQ(r.regs.ZF, 1) << w;
        EXPECT_EQ(r.regs.CF, 0) << w;
        EXPECT_EQ(r.regs.SF, 0) << w;
    }
}

TYPED_TEST(Exit, StackIsDgroupComparesSsWithDs) {
    using P = TypeParam;
    GameMachine<P> m;
    EXPECT_EQ(m.call(P::Rid::sys_stack_is_dgroup).regs.AX, 1);
    cpu_regs.DS = 0x4000;
    CallResult r = m.call(P::Rid::sys_stack_is_dgroup);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(r.regs.DX, 0x4000);
    EXPECT_EQ(r.regs.BX, P::dgroup);
}

// Its 12 bytes hold XOR AX,AX; MOV DX,DS; MOV BX,SS; CMP BX,DX; JNZ; INC AX;
// RETF: 7 when the stack is DGROUP, 6 past the INC; the flags are the
// INC's (the CMP's carry kept) or the CMP's.
TYPED_TEST(Exit, StackIsDgroupChargesItsPathAndLeavesItsFlags) {
    using P = TypeParam;
    struct Case {
        uint16_t ds;
        uint64_t cycles;
        uint8_t zf, cf;
    };
    for (const Case& c : {Case{P::dgroup, 7, 0, 0}, Case{0xF000, 6, 0, 1}}) {
        GameMachine<P> m;
        cpu_regs.DS = c.ds, cpu_regs.ZF = 1, cpu_regs.CF = uint8_t(!c.cf);
        const uint64_t before = cpu_cycles;
        const CallResult r = m.call(P::Rid::sys_stack_is_dgroup);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.ds;
        EXPECT_EQ(r.regs.ZF, c.zf) << c.ds;
        EXPECT_EQ(r.regs.CF, c.cf) << c.ds;
    }
}

}  // namespace
