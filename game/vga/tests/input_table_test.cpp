// Every keyboard, control-word, poll, joystick and hotkey entry answers the
// far-call dispatcher at its runtime address and reports its trace id.
#include <gtest/gtest.h>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;

// The machine runs a plain function without arguments, so the offset reaches via_dispatcher
// through this variable; set it before each run.
uint16_t target_off;
void via_dispatcher() {
    if (!kit_dispatch<Vga>(0x231F, target_off)) ADD_FAILURE() << std::hex << "nothing at 231F:" << target_off;
}

TEST(InputTable, EntriesAnswerAtTheirRuntimeAddresses) {
    struct Entry {
        uint16_t off;
        RoutineKind kind;
    };
    // The kind must match how the entry returns: an interrupt handler ends with IRET, which takes
    // the flags off the stack as well as the return address.
    const RoutineKind F = RoutineKind::FAR, I = RoutineKind::ISR;
    const Entry entries[] = {
        {0x0008, F}, {0x0065, F}, {0x0F76, F}, {0x0FD0, F}, {0x1021, F}, {0x1039, F}, {0x1134, F},
        {0x1250, F}, {0x148A, F}, {0x14CA, F}, {0x17BD, F}, {0x17DB, F}, {0x17F9, F}, {0x1810, F},
        {0x1827, F}, {0x183E, F}, {0x1856, F}, {0x18E5, F}, {0x193A, I}, {0x1A48, I}, {0x1AB0, I},
        {0x1AC8, F}, {0x1AD6, F}, {0x1ADB, F}, {0x1AEF, F}, {0x1AFE, F}, {0x1B17, F}, {0x1B22, F},
        {0x1B31, F}, {0x1B51, F}, {0x3B62, F},
    };
    for (const Entry& e : entries) {
        M m;
        m.fake(Vga::Rid::sys_add_exit_handler);
        m.fake(Vga::Rid::mod_pause_box);
        m.fake(Vga::Rid::timer_read_ticks);
        m.fake(Vga::Rid::timer_ticks_since);
        m.fake(Vga::Rid::game_null_hotkey).action = [] { cpu_regs.AX = 1; };
        m.set_ds_word(0x6F2A, 0x0404);
        m.set_ds_word(0x6F2C, 0x0823);
        // ZF set is the BIOS answer for no key waiting, so an entry that polls the keyboard finds
        // none.
        m.on_int(0x16, [] { cpu_regs.AX = 0, cpu_regs.ZF = 1; });
        target_off = e.off;
        CallResult r = m.run(via_dispatcher, e.kind, {});
        EXPECT_TRUE(r.returned) << std::hex << e.off;
        ASSERT_FALSE(m.traces.empty()) << std::hex << e.off;
        // The id joins 2AFCh with the offset, though the call went to segment 231Fh: 0065h reports
        // 2AFC0065h. Only the first trace is checked, since an entry may call further traced
        // routines.
        EXPECT_EQ(m.traces.front(), 0x2AFC0000u | e.off) << std::hex << e.off;
    }
}

TEST(InputTable, TheUnreachedJoystickEntryStops) {
    M m;
    target_off = 0x12CB;
    CallResult r = m.run(via_dispatcher, RoutineKind::FAR, {});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(m.traces, std::vector<uint32_t>{0x2AFC12CBu});
}

}  // namespace
