// The silent driver the sound interface uses until a driver file is loaded:
// each slot it answers is a far return of its own, all charged alike; the
// slot a song's data event calls (19) has a case in no program.
#include <gtest/gtest.h>

#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(NullDriver, Vga, Ega, Cga, Tandy);

constexpr uint16_t DATA = 0x5000;  // the test's own place

TYPED_TEST(NullDriver, EverySlotIsAFarReturnChargedAlike) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    std::vector<typename P::Rid> slots;  // the null driver's rows, in address order
    for (size_t i = 0; i < P::routine_count; i++)
        if (P::addr[i].seg == P::null_driver_seg) slots.push_back(Rid(i));
    ASSERT_GE(slots.size(), 3u) << "slots 0, 21 and 22 at least";
    GameMachine<P> m;
    std::vector<uint64_t> charges;
    for (size_t i = 0; i < slots.size(); i++) {
        const auto& a = P::addr[size_t(slots[i])];
        const int off = a.off - P::cs::null_driver.off;
        EXPECT_TRUE(off >= 0 && off <= 3 * 22 && off % 3 == 0) << a.name << ": a slot's offset";
        uint64_t before = cpu_cycles;
        CallResult r = m.call(slots[i], {0x1111, 0x2222});
        EXPECT_TRUE(r.returned) << a.name;
        charges.push_back(cpu_cycles - before);
    }
    EXPECT_EQ(charges, std::vector<uint64_t>(slots.size(), charges[0]));
}

template <class P>
bool has_slot(int n) {
    for (size_t i = 0; i < P::routine_count; i++)
        if (P::addr[i].seg == P::null_driver_seg && P::addr[i].off == P::cs::null_driver.off + 3 * n) return true;
    return false;
}

// A start without a driver file (which none of the game's callers makes)
// keeps the null driver. Its voice reset calls slots 10, 8 and 2: where the
// null driver has no case for them the start itself ends in the stop for
// calls nothing answers. Song data (E8h) goes to slot 19, which has a case in
// no program: the run stops there, after the data was read for the driver.
TYPED_TEST(NullDriver, SlotsWithNoCaseEndInTheStop) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.fake(Rid::sys_add_exit_handler);
    m.fake(Rid::timer_add_callback);
    Fake& note = m.fake(Rid::seq_note_on);
    Fake& end = m.fake(Rid::seq_channel_notes_off);
    const bool reset_answered = has_slot<P>(10) && has_slot<P>(8) && has_slot<P>(2);
    const CallResult load = m.call(Rid::snd_load_driver, {0, 0, 0});
    EXPECT_EQ(load.stopped, !reset_answered);
    if (!reset_answered) return;
    ASSERT_TRUE(load.returned);
    EXPECT_EQ(m.ds_far(P::ds::snd_driver_ptr), P::cs::null_driver);
    m.poke(P::dgroup, P::ds::snd_music_on, {1});
    const std::vector<uint8_t> s = {0, 0, 0, 0, 0x00, 0xE8, 0x02, 0xAB, 0xCD, 0x00, 0x3C, 0x01, 0x00, 0xDA};
    for (size_t i = 0; i < s.size(); i++) m.poke(DATA, uint16_t(i), {s[i]});
    m.poke(DATA, 0x0040, {0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x00, 0x00, 0x50, 0});
    m.call(Rid::snd_set_channel_stream, {4, 4, Far{0x0040, DATA}, 8, 100, 0});
    EXPECT_TRUE(m.call(Rid::seq_run_channel, {4}).stopped);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::seq_data_buffer), 0xAB) << "the data was read for the driver";
    EXPECT_EQ(note.count(), 0u) << "no event after the data";
    EXPECT_EQ(end.count(), 0u);
}

}  // namespace
