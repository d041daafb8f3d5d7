// The CGA program's system services at their own addresses: every entry
// answers the dispatcher at runtime segment 22FFh, and the installers put
// the program's handlers, not another program's, into the vector table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/cga/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;

constexpr uint16_t RUNTIME_CS = 0x22FF;

std::vector<uint32_t> entered;

TEST(CgaSys, EveryEntryAnswersAtItsRuntimeAddressWithItsTraceId) {
    const uint16_t offsets[] = {
        0x000E, 0x006B, 0x00C8, 0x096A, 0x0987, 0x09CC, 0x0A28, 0x0A63, 0x0A74, 0x0AB6, 0x0AF3, 0x0B0E,
        0x0C88, 0x0D4A, 0x0D6A, 0x0D87, 0x0DA8, 0x0E32, 0x0E74, 0x0EA8, 0x0EE7, 0x0EF3, 0x0F83, 0x0FA0,
        0x0FFA, 0x104B, 0x1063, 0x115E, 0x127A, 0x14B4, 0x14F4, 0x17E7, 0x1805, 0x1823, 0x183A, 0x1851,
        0x1868, 0x1880, 0x190F, 0x1964, 0x1A72, 0x1ADA, 0x1AF2, 0x1B00, 0x1B05, 0x1B19, 0x1B28, 0x1B41,
        0x1B4C, 0x1B5B, 0x1B7B, 0x323E, 0x3250, 0x3281, 0x3283, 0x32AA, 0x3382, 0x339C, 0x33A7, 0x33C0,
        0x3413, 0x342C, 0x3828, 0x3832, 0x3870, 0x3887, 0x389B, 0x38B5, 0x3B8C, 0x3BC4, 0x8DAA, 0x8DB4,
        0x8DF4,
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
        CallResult r = m.run(+[] { Cga::dispatch(RUNTIME_CS, ip); }, RoutineKind::FAR, {});
        EXPECT_TRUE(r.stopped) << std::hex << off << " did not answer";
        EXPECT_EQ(entered, std::vector<uint32_t>{0x2ADC0000u | off}) << std::hex << off;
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

TEST(CgaSys, InstallersPointTheVectorsAtTheProgramsHandlers) {
    struct Case {
        Rid installer;
        std::vector<std::pair<uint8_t, uint16_t>> vectors;  // vector, handler offset in 231Ah
    };
    const Case cases[] = {
        {Rid::timer_install_100hz, {{0x08, 0x0EF3}}},
        {Rid::timer_install_100hz_chain, {{0x08, 0x0EF3}}},
        {Rid::input_install_keyboard, {{0x09, 0x1964}, {0x16, 0x1A72}, {0x23, 0x1ADA}}},
        {Rid::sys_install_divide_handler, {{0x00, 0x0A74}}},
        {Rid::sys_install_critical_handler, {{0x24, 0x096A}}},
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
    m.poke_word(0, 0x20, 0x0EF3);
    m.poke_word(0, 0x22, RUNTIME_CS);
    m.set_ds_word(Cga::ds::timer_saved_vector, 0xFEA5);
    m.set_ds_word(Cga::ds::timer_saved_vector + 2, 0xF000);
    ASSERT_TRUE(m.call(Rid::timer_install_100hz).returned);
    EXPECT_EQ(m.ds_far(Cga::ds::timer_saved_vector), (Far{0xFEA5, 0xF000}));
    m.poke_word(0, 0x24, 0x1964);
    m.poke_word(0, 0x26, RUNTIME_CS);
    m.set_ds_word(Cga::ds::kbd_saved_int09, 0xE987);
    ASSERT_TRUE(m.call(Rid::input_install_keyboard).returned);
    EXPECT_EQ(m.ds_word(Cga::ds::kbd_saved_int09), 0xE987);
}

}  // namespace JABWELL_TEST_ID
