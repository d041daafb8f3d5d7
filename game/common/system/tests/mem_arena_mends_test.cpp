// DOS refusing the arena's block stops the game with the allocation's "no
// room" message: mem_init's first block, mem_reset's second request. A
// granted block sets the arena up as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(MemArenaMends, Vga, Ega, Tandy, Cga);

// DOS with `largest` paragraphs free at 4000h: a bigger request is refused
// with the largest size in BX; with nothing free every request is refused.
void script_dos(RoutineMachine& m, uint16_t largest) {
    m.on_int(0x21, [largest] {
        const uint8_t ah = hi(cpu_regs.AX);
        cpu_regs.CF = 0;
        if (cpu_regs.AX == 0x3000) cpu_regs.AX = 5;
        else if (ah == 0x62) cpu_regs.BX = 0x0813;
        else if (ah == 0x48 || ah == 0x4A) {
            if (cpu_regs.BX > largest || largest == 0) cpu_regs.CF = 1, cpu_regs.AX = 8, cpu_regs.BX = largest;
            else if (ah == 0x48) cpu_regs.AX = 0x4000;
        }
    });
}

TYPED_TEST(MemArenaMends, ARefusedArenaBlockIsTheNoRoomStop) {
    using P = TypeParam;
    struct Case {
        const char* why;
        bool reset;
        uint16_t arg, largest;
        bool stops;
        uint16_t asked;  // the paragraphs the stop names
    };
    const Case cases[] = {
        {"init: 100 paragraphs refused", false, 0xA000, 99, true, 100},
        {"init: granted, the resize takes what there is", false, 0xA000, 0x2000, false, 0},
        {"reset: the largest block granted on the second request", true, 0x8000, 0x2000, false, 0},
        {"reset: nothing free at all", true, 0x8000, 0, true, 0x8000},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        script_dos(m, c.largest);
        m.set_ds_word(P::ds::mem_arena_end, 0);
        m.set_ds_word(P::ds::mem_high_water, 0x1234);
        m.set_ds_word(P::ds::mem_table_first, 0x6000);  // a table of two sentinels
        m.set_ds_word(P::ds::mem_table_last, 0x6012);
        CallLog log;
        EntryCharge charge;
        uint64_t last = 0;
        watch(m, log, P::Rid::sys_fatal_error, "wwnw", [&] {
            last = charge.charges().back();
            cpu_exit_program(3);
        });
        CallResult r = m.call(c.reset ? P::Rid::mem_reset : P::Rid::mem_init, {c.arg});
        EXPECT_EQ(r.exited, c.stops) << c.why;
        if (c.stops) {
            char want[64];
            std::snprintf(want, sizeof want, "sys_fatal_error(%04X,6000,%u,1234)", P::ds::msg_no_room, c.asked);
            EXPECT_EQ(log.lines, std::vector<std::string>{want}) << c.why;
            // Its block: the three words and the message (MOV, PUSH) pushed, CALL.
            EXPECT_EQ(last, 6u) << c.why;
            EXPECT_EQ(m.ds_word(P::ds::mem_arena_end), 0u) << c.why;
        } else {
            EXPECT_TRUE(r.returned) << c.why;
            EXPECT_EQ(m.ds_word(P::ds::mem_arena_start), 0x4000u) << c.why;
            EXPECT_EQ(m.ds_word(P::ds::mem_arena_end), 0x6000u) << c.why;
        }
    }
}

}  // namespace JABWELL_TEST_ID
