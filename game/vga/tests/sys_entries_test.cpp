// The timer, exit, retrace, debug console and run-time output routines
// answer at their runtime addresses through the dispatcher and report their
// trace ids first.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;

// At namespace scope because the trace hook that fills it is a lambda without captures.
std::vector<uint32_t> entered;

TEST(VgaSysEntries, EveryEntryAnswersAtItsRuntimeAddress) {
    struct Case {
        uint16_t cs, ip;
    };
    const Case cases[] = {
        {0x231F, 0x00C2}, {0x231F, 0x0940}, {0x231F, 0x095D}, {0x231F, 0x09A2}, {0x231F, 0x09FE},
        {0x231F, 0x0A39}, {0x231F, 0x0A4A}, {0x231F, 0x0A8C}, {0x231F, 0x0AC9}, {0x231F, 0x0AE4},
        {0x231F, 0x0C5E}, {0x231F, 0x0D20}, {0x231F, 0x0D40}, {0x231F, 0x0D5D}, {0x231F, 0x0D7E},
        {0x231F, 0x0E08}, {0x231F, 0x0E4A}, {0x231F, 0x0E7E}, {0x231F, 0x0EBD}, {0x231F, 0x0EC9},
        {0x231F, 0x0F59}, {0x231F, 0x3214}, {0x231F, 0x3226}, {0x231F, 0x3257}, {0x231F, 0x3259},
        {0x231F, 0x3280}, {0x231F, 0x3358}, {0x231F, 0x3372}, {0x231F, 0x337D}, {0x231F, 0x3396},
        {0x231F, 0x33E9}, {0x231F, 0x3402}, {0x231F, 0x37FE}, {0x231F, 0x3808}, {0x231F, 0x3846},
        {0x231F, 0x385D}, {0x231F, 0x3871}, {0x231F, 0x388B}, {0x231F, 0x3B8C}, {0x231F, 0x3B9A},
        {0x231F, 0x74D8}, {0x231F, 0x7522}, {0x2B5A, 0x019C}, {0x2B5A, 0x023A}, {0x2B5A, 0x0358},
        {0x2B5A, 0x03FA},
    };
    for (const Case& c : cases) {
        M m;
        entered.clear();
        // The first trace ends the run, so nothing of the routine runs.
        cpu_trace_hook = [](uint32_t id) {
            entered.push_back(id);
            // Stopping at the first trace sets r.stopped and spares the test from preparing
            // arguments or state for each routine.
            cpu_fatal();
        };
        // The unary plus below turns the lambda into a plain function pointer, which cannot
        // capture, so the address reaches it through statics.
        static uint16_t cs, ip;
        cs = c.cs;
        ip = c.ip;
        CallResult r = m.run(+[] { kit_dispatch<Vga>(cs, ip); }, RoutineKind::FAR, {});
        EXPECT_TRUE(r.stopped) << std::hex << c.cs << ":" << c.ip << " did not answer";
        // Trace ids use a different segment numbering: 231Fh - 0823h + 1000h = 2AFCh, so 231F:00C2
        // reports 2AFC00C2h.
        uint32_t game_seg = c.cs - 0x0823 + 0x1000;
        // Comparing the whole vector also demands that exactly one trace was recorded.
        EXPECT_EQ(entered, std::vector<uint32_t>{game_seg << 16 | c.ip}) << std::hex << c.cs << ":" << c.ip;
    }
}

}  // namespace
