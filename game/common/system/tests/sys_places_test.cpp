// Each program's system services at its own addresses: every entry answers
// the dispatcher at the program's runtime segment with its trace id, and the
// installers put the program's own handlers, not another program's, into the
// vector table.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

// The system module's segment in the game's numbering and at run time, its
// entries, and the handlers the installers set.
struct Handlers {
    // Offsets within the program's runtime segment. The tables below fill these by position, so
    // the order here must not change.
    uint16_t timer, keyboard, int16, ctrl_break, divide, critical;
};
// Declared without a body, so naming a program that has no specialization below fails to compile.
template <class P>
struct SysPlace;
template <>
struct SysPlace<Ega> {
    // seg becomes the high word of the expected trace ids, while runtime_cs is the segment the
    // dispatcher is called with and the vectors must hold. The two differ by 0x7DD in each of the
    // three programs.
    static constexpr uint16_t seg = 0x2AF7, runtime_cs = 0x231A;
    static constexpr Handlers handlers{0x0F33, 0x19A4, 0x1AB2, 0x1B1A, 0x0AB4, 0x093C};
    // The six handler offsets above must be entries too, since interrupts arrive through the same
    // dispatcher addresses.
    static constexpr uint16_t entries[] = {
        0x0004, 0x0061, 0x00BE, 0x093C, 0x0959, 0x099E, 0x0A68, 0x0AA3, 0x0AB4, 0x0AF6, 0x0B33, 0x0B4E,
        0x0CC8, 0x0D8A, 0x0DAA, 0x0DC7, 0x0DE8, 0x0E72, 0x0EB4, 0x0EE8, 0x0F27, 0x0F33, 0x0FC3, 0x0FE0,
        0x103A, 0x108B, 0x10A3, 0x119E, 0x12BA, 0x14F4, 0x1534, 0x1827, 0x1845, 0x1863, 0x187A, 0x1891,
        0x18A8, 0x18C0, 0x194F, 0x19A4, 0x1AB2, 0x1B1A, 0x1B32, 0x1B40, 0x1B45, 0x1B59, 0x1B68, 0x1B81,
        0x1B8C, 0x1B9B, 0x1BBB, 0x327E, 0x3290, 0x32C1, 0x32C3, 0x32EA, 0x33C2, 0x33DC, 0x33E7, 0x3400,
        0x3453, 0x346C, 0x3868, 0x3872, 0x38B0, 0x38C7, 0x38DB, 0x38F5, 0x3BCC, 0x3BF6, 0x3C04, 0xC762,
        0xC76C, 0xC7AC,
    };
};
template <>
struct SysPlace<Cga> {
    static constexpr uint16_t seg = 0x2ADC, runtime_cs = 0x22FF;
    // No single shift leads here from the EGA offsets: timer is 0x40 lower, yet critical is 0x2E
    // higher.
    static constexpr Handlers handlers{0x0EF3, 0x1964, 0x1A72, 0x1ADA, 0x0A74, 0x096A};
    static constexpr uint16_t entries[] = {
        0x000E, 0x006B, 0x00C8, 0x096A, 0x0987, 0x09CC, 0x0A28, 0x0A63, 0x0A74, 0x0AB6, 0x0AF3, 0x0B0E,
        0x0C88, 0x0D4A, 0x0D6A, 0x0D87, 0x0DA8, 0x0E32, 0x0E74, 0x0EA8, 0x0EE7, 0x0EF3, 0x0F83, 0x0FA0,
        0x0FFA, 0x104B, 0x1063, 0x115E, 0x127A, 0x14B4, 0x14F4, 0x17E7, 0x1805, 0x1823, 0x183A, 0x1851,
        0x1868, 0x1880, 0x190F, 0x1964, 0x1A72, 0x1ADA, 0x1AF2, 0x1B00, 0x1B05, 0x1B19, 0x1B28, 0x1B41,
        0x1B4C, 0x1B5B, 0x1B7B, 0x323E, 0x3250, 0x3281, 0x3283, 0x32AA, 0x3382, 0x339C, 0x33A7, 0x33C0,
        0x3413, 0x342C, 0x3828, 0x3832, 0x3870, 0x3887, 0x389B, 0x38B5, 0x3B8C, 0x3BC4, 0x8DAA, 0x8DB4,
        0x8DF4,
    };
};
template <>
struct SysPlace<Tandy> {
    static constexpr uint16_t seg = 0x2AEC, runtime_cs = 0x230F;
    // Each handler lies just 4 bytes above its EGA counterpart, so only an exact comparison tells
    // the two programs apart.
    static constexpr Handlers handlers{0x0F37, 0x19A8, 0x1AB6, 0x1B1E, 0x0AB8, 0x0940};
    // Not the EGA list moved by 4: nothing here matches EGA's 0x0CC8 or its run from 0x327E to
    // 0x346C.
    static constexpr uint16_t entries[] = {
        0x0008, 0x0065, 0x00C2, 0x0940, 0x095D, 0x09A2, 0x0A6C, 0x0AA7, 0x0AB8, 0x0AFA, 0x0B37, 0x0B52,
        0x0D8E, 0x0DAE, 0x0DCB, 0x0DEC, 0x0E76, 0x0EB8, 0x0EEC, 0x0F2B, 0x0F37, 0x0FC7, 0x0FE4, 0x103E,
        0x108F, 0x10A7, 0x11A2, 0x12BE, 0x14F8, 0x1538, 0x182B, 0x1849, 0x1867, 0x187E, 0x1895, 0x18AC,
        0x18C4, 0x1953, 0x19A8, 0x1AB6, 0x1B1E, 0x1B36, 0x1B44, 0x1B49, 0x1B5D, 0x1B6C, 0x1B85, 0x1B90,
        0x1B9F, 0x1BBF, 0x386C, 0x3876, 0x38B4, 0x38CB, 0x38DF, 0x38F9, 0x3BD0, 0x3BFA, 0x8762, 0x876C,
        0x87AC,
    };
};

JABWELL_PROGRAMS(SysPlaces, Ega, Cga, Tandy);

// At namespace scope so that the trace hook, a lambda without captures, can reach it.
std::vector<uint32_t> entered;

// Carries the offset into the captureless lambda given to run, which cannot capture the loop
// variable.
template <class P>
uint16_t entry_ip;

TYPED_TEST(SysPlaces, EveryEntryAnswersAtItsRuntimeAddressWithItsTraceId) {
    using P = TypeParam;
    using Place = SysPlace<P>;
    for (uint16_t off : Place::entries) {
        GameMachine<P> m;
        // The list outlives each machine, so ids from the previous offset must go first.
        entered.clear();
        // The first trace ends the run, so nothing of the routine runs.
        cpu_trace_hook = [](uint32_t id) {
            // Recorded before the fatal stop, which does not come back here.
            entered.push_back(id);
            cpu_fatal();
        };
        entry_ip<P> = off;
        CallResult r = m.run(+[] { P::dispatch(Place::runtime_cs, entry_ip<P>); }, RoutineKind::FAR, {});
        EXPECT_TRUE(r.stopped) << std::hex << off << " did not answer";
        // The shift binds tighter than the OR: EGA entry 0x0004 expects 0x2AF70004. Comparing
        // whole vectors also demands exactly one trace, so a stop before any trace fails.
        EXPECT_EQ(entered, std::vector<uint32_t>{uint32_t(Place::seg) << 16 | off}) << std::hex << off;
    }
}

// DOS's set and get vector on the machine's table, for the guards.
void serve_vectors() {
    // AL is the vector number. Each vector takes four bytes, offset word first: vector 8 sits at
    // 0x20 and 0x22.
    uint8_t n = lo(cpu_regs.AX);
    if (hi(cpu_regs.AX) == 0x25) {
        cpu_write_word(0, uint16_t(4 * n), cpu_regs.DX);
        cpu_write_word(0, uint16_t(4 * n + 2), cpu_regs.DS);
    } else if (hi(cpu_regs.AX) == 0x35) {
        // The answer goes back in ES:BX, whereas the set call takes its pointer in DS:DX.
        cpu_regs.BX = cpu_read_word(0, uint16_t(4 * n));
        cpu_regs.ES = cpu_read_word(0, uint16_t(4 * n + 2));
    }
}

TYPED_TEST(SysPlaces, InstallersPointTheVectorsAtTheProgramsHandlers) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr Handlers h = SysPlace<P>::handlers;
    constexpr uint16_t cs = SysPlace<P>::runtime_cs;
    struct Case {
        Rid installer;
        std::vector<std::pair<uint8_t, uint16_t>> vectors;  // vector, handler offset in the runtime segment
    };
    const Case cases[] = {
        {Rid::timer_install_100hz, {{0x08, h.timer}}},
        {Rid::timer_install_100hz_chain, {{0x08, h.timer}}},
        {Rid::input_install_keyboard, {{0x09, h.keyboard}, {0x16, h.int16}, {0x23, h.ctrl_break}}},
        {Rid::sys_install_divide_handler, {{0x00, h.divide}}},
        {Rid::sys_install_critical_handler, {{0x24, h.critical}}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(Rid::sys_add_exit_handler);
        m.on_int(0x21, serve_vectors);
        // Segment 0xF000 is no program's runtime_cs, so no vector looks already installed and the
        // installer has to write it.
        for (auto [v, off] : c.vectors) m.poke_word(0, uint16_t(4 * v + 2), 0xF000);
        // Only the critical installer is given an argument, a far pointer to a routine.
        CallResult r = c.installer == Rid::sys_install_critical_handler
                           ? m.call(c.installer, {m.far_to(Rid::mod_message_box)})
                           : m.call(c.installer);
        ASSERT_TRUE(r.returned);
        for (auto [v, off] : c.vectors)
            EXPECT_EQ(m.far_at(0, uint16_t(4 * v)), (Far{off, cs})) << std::hex << int(v);
    }
    // A vector already at the handler is the program's own: not saved again.
    GameMachine<P> m;
    m.fake(Rid::sys_add_exit_handler);
    // Vector 8 is primed with the full far pointer, offset and segment, that the installer would
    // set.
    m.poke_word(0, 0x20, h.timer);
    m.poke_word(0, 0x22, cs);
    // A marker for the earlier handler. Saving again would replace it with the program's own
    // handler and lose the way back to the earlier one.
    m.set_ds_word(P::ds::timer_saved_vector, 0xFEA5);
    m.set_ds_word(P::ds::timer_saved_vector + 2, 0xF000);
    ASSERT_TRUE(m.call(Rid::timer_install_100hz).returned);
    EXPECT_EQ(m.ds_far(P::ds::timer_saved_vector), (Far{0xFEA5, 0xF000}));
    // Vector 9 at 4 * 9 = 0x24 gets the same treatment on the same machine; vectors 0x16 and 0x23
    // are not primed.
    m.poke_word(0, 0x24, h.keyboard);
    m.poke_word(0, 0x26, cs);
    m.set_ds_word(P::ds::kbd_saved_int09, 0xE987);
    ASSERT_TRUE(m.call(Rid::input_install_keyboard).returned);
    // Only the saved offset word is seeded and checked here, unlike the timer's full pointer.
    EXPECT_EQ(m.ds_word(P::ds::kbd_saved_int09), 0xE987);
}

}  // namespace JABWELL_TEST_ID
