// The EGA program's system services at their own addresses: every entry
// answers the dispatcher at runtime segment 231Ah, and the installers put
// the program's handlers, not another program's, into the vector table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/ega/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;

constexpr uint16_t RUNTIME_CS = 0x231A;

std::vector<uint32_t> entered;

TEST(EgaSys, EveryEntryAnswersAtItsRuntimeAddressWithItsTraceId) {
    const uint16_t offsets[] = {
        0x0004, 0x0061, 0x00BE, 0x093C, 0x0959, 0x099E, 0x0A68, 0x0AA3, 0x0AB4, 0x0AF6, 0x0B33, 0x0B4E,
        0x0CC8, 0x0D8A, 0x0DAA, 0x0DC7, 0x0DE8, 0x0E72, 0x0EB4, 0x0EE8, 0x0F27, 0x0F33, 0x0FC3, 0x0FE0,
        0x103A, 0x108B, 0x10A3, 0x119E, 0x12BA, 0x14F4, 0x1534, 0x1827, 0x1845, 0x1863, 0x187A, 0x1891,
        0x18A8, 0x18C0, 0x194F, 0x19A4, 0x1AB2, 0x1B1A, 0x1B32, 0x1B40, 0x1B45, 0x1B59, 0x1B68, 0x1B81,
        0x1B8C, 0x1B9B, 0x1BBB, 0x327E, 0x3290, 0x32C1, 0x32C3, 0x32EA, 0x33C2, 0x33DC, 0x33E7, 0x3400,
        0x3453, 0x346C, 0x3868, 0x3872, 0x38B0, 0x38C7, 0x38DB, 0x38F5, 0x3BCC, 0x3BF6, 0x3C04, 0xC762,
        0xC76C, 0xC7AC,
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
        CallResult r = m.run(+[] { Ega::dispatch(RUNTIME_CS, ip); }, RoutineKind::FAR, {});
        EXPECT_TRUE(r.stopped) << std::hex << off << " did not answer";
        EXPECT_EQ(entered, std::vector<uint32_t>{0x2AF70000u | off}) << std::hex << off;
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

TEST(EgaSys, InstallersPointTheVectorsAtTheProgramsHandlers) {
    struct Case {
        Rid installer;
        std::vector<std::pair<uint8_t, uint16_t>> vectors;  // vector, handler offset in 231Ah
    };
    const Case cases[] = {
        {Rid::timer_install_100hz, {{0x08, 0x0F33}}},
        {Rid::timer_install_100hz_chain, {{0x08, 0x0F33}}},
        {Rid::input_install_keyboard, {{0x09, 0x19A4}, {0x16, 0x1AB2}, {0x23, 0x1B1A}}},
        {Rid::sys_install_divide_handler, {{0x00, 0x0AB4}}},
        {Rid::sys_install_critical_handler, {{0x24, 0x093C}}},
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
    m.poke_word(0, 0x20, 0x0F33);
    m.poke_word(0, 0x22, RUNTIME_CS);
    m.set_ds_word(Ega::ds::timer_saved_vector, 0xFEA5);
    m.set_ds_word(Ega::ds::timer_saved_vector + 2, 0xF000);
    ASSERT_TRUE(m.call(Rid::timer_install_100hz).returned);
    EXPECT_EQ(m.ds_far(Ega::ds::timer_saved_vector), (Far{0xFEA5, 0xF000}));
    m.poke_word(0, 0x24, 0x19A4);
    m.poke_word(0, 0x26, RUNTIME_CS);
    m.set_ds_word(Ega::ds::kbd_saved_int09, 0xE987);
    ASSERT_TRUE(m.call(Rid::input_install_keyboard).returned);
    EXPECT_EQ(m.ds_word(Ega::ds::kbd_saved_int09), 0xE987);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The stray entry never returns: with carry clear or set it ends at the far
// jump nothing answers, naming D664:5C3B.
TEST(EgaStray, EndsAtTheFarJumpNothingAnswers) {
    for (uint8_t carry : {uint8_t(0), uint8_t(1)}) {
        GameMachine<Ega> m;
        m.on_in(0x0A, [] { return uint8_t(0x5A); });
        cpu_regs.DS = cpu_regs.ES = 0x6000;
        cpu_regs.BX = 0x0100, cpu_regs.SI = 0x0020, cpu_regs.DI = 0x0200;
        cpu_regs.CF = carry;
        testing::internal::CaptureStderr();
        const CallResult r = m.call(Ega::Rid::sys_stray_entry_a719_ega);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.stopped) << int(carry);
        EXPECT_NE(said.find("D664:5C3B"), std::string::npos) << said;
    }
}

}  // namespace JABWELL_TEST_ID
