// The Tandy program's system services at their own addresses: every entry
// answers the dispatcher at runtime segment 230Fh, and the installers put
// the program's handlers, not another program's, into the vector table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/tandy/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;

constexpr uint16_t RUNTIME_CS = 0x230F;

std::vector<uint32_t> entered;

TEST(TandySys, EveryEntryAnswersAtItsRuntimeAddressWithItsTraceId) {
    const uint16_t offsets[] = {
        0x0008, 0x0065, 0x00C2, 0x0940, 0x095D, 0x09A2, 0x0A6C, 0x0AA7, 0x0AB8, 0x0AFA, 0x0B37, 0x0B52,
        0x0D8E, 0x0DAE, 0x0DCB, 0x0DEC, 0x0E76, 0x0EB8, 0x0EEC, 0x0F2B, 0x0F37, 0x0FC7, 0x0FE4, 0x103E,
        0x108F, 0x10A7, 0x11A2, 0x12BE, 0x14F8, 0x1538, 0x182B, 0x1849, 0x1867, 0x187E, 0x1895, 0x18AC,
        0x18C4, 0x1953, 0x19A8, 0x1AB6, 0x1B1E, 0x1B36, 0x1B44, 0x1B49, 0x1B5D, 0x1B6C, 0x1B85, 0x1B90,
        0x1B9F, 0x1BBF, 0x386C, 0x3876, 0x38B4, 0x38CB, 0x38DF, 0x38F9, 0x3BD0, 0x3BFA, 0x8762, 0x876C,
        0x87AC,
    };
    for (uint16_t off : offsets) {
        M m;
        entered.clear();
        // The first trace ends the run, so nothing of the routine runs.
        cpu_trace_hook = [](uint32_t id) {
            entered.push_back(id);
            cpu_fatal();
        };
        static uint16_t ip;
        ip = off;
        CallResult r = m.run(+[] { Tandy::dispatch(RUNTIME_CS, ip); }, RoutineKind::FAR, {});
        EXPECT_TRUE(r.stopped) << std::hex << off << " did not answer";
        EXPECT_EQ(entered, std::vector<uint32_t>{0x2AEC0000u | off}) << std::hex << off;
    }
}

// DOS's set and get vector on the machine's table, for the guards.
void serve_vectors() {
    uint8_t n = lo(cpu_regs.AX);
    if (hi(cpu_regs.AX) == 0x25) {
        cpu_write_word(0, uint16_t(4 * n), cpu_regs.DX);
        cpu_write_word(0, uint16_t(4 * n + 2), cpu_regs.DS);
    } else if (hi(cpu_regs.AX) == 0x35) {
        cpu_regs.BX = cpu_read_word(0, uint16_t(4 * n));
        cpu_regs.ES = cpu_read_word(0, uint16_t(4 * n + 2));
    }
}

TEST(TandySys, InstallersPointTheVectorsAtTheProgramsHandlers) {
    struct Case {
        Rid installer;
        std::vector<std::pair<uint8_t, uint16_t>> vectors;  // vector, handler offset in 231Ah
    };
    const Case cases[] = {
        {Rid::timer_install_100hz, {{0x08, 0x0F37}}},
        {Rid::timer_install_100hz_chain, {{0x08, 0x0F37}}},
        {Rid::input_install_keyboard, {{0x09, 0x19A8}, {0x16, 0x1AB6}, {0x23, 0x1B1E}}},
        {Rid::sys_install_divide_handler, {{0x00, 0x0AB8}}},
        {Rid::sys_install_critical_handler, {{0x24, 0x0940}}},
    };
    for (const Case& c : cases) {
        M m;
        m.fake(Rid::sys_add_exit_handler);
        m.on_int(0x21, serve_vectors);
        for (auto [v, off] : c.vectors) m.poke_word(0, uint16_t(4 * v + 2), 0xF000);
        CallResult r = c.installer == Rid::sys_install_critical_handler
                           ? m.call(c.installer, {m.far_to(Rid::mod_message_box)})
                           : m.call(c.installer);
        ASSERT_TRUE(r.returned);
        for (auto [v, off] : c.vectors)
            EXPECT_EQ(m.far_at(0, uint16_t(4 * v)), (Far{off, RUNTIME_CS})) << std::hex << int(v);
    }
    // A vector already at the handler is the program's own: not saved again.
    M m;
    m.fake(Rid::sys_add_exit_handler);
    m.poke_word(0, 0x20, 0x0F37);
    m.poke_word(0, 0x22, RUNTIME_CS);
    m.set_ds_word(Tandy::ds::timer_saved_vector, 0xFEA5);
    m.set_ds_word(Tandy::ds::timer_saved_vector + 2, 0xF000);
    ASSERT_TRUE(m.call(Rid::timer_install_100hz).returned);
    EXPECT_EQ(m.ds_far(Tandy::ds::timer_saved_vector), (Far{0xFEA5, 0xF000}));
    m.poke_word(0, 0x24, 0x19A8);
    m.poke_word(0, 0x26, RUNTIME_CS);
    m.set_ds_word(Tandy::ds::kbd_saved_int09, 0xE987);
    ASSERT_TRUE(m.call(Rid::input_install_keyboard).returned);
    EXPECT_EQ(m.ds_word(Tandy::ds::kbd_saved_int09), 0xE987);
}

}  // namespace JABWELL_TEST_ID
