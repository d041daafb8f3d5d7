// The silent driver the sound interface uses until a driver file is loaded:
// each of its slots is a far return of its own, all charged alike, and a
// song's data event reaches its slot and the run goes on.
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
    ASSERT_EQ(slots.size(), 23u) << "slots 0-22";
    GameMachine<P> m;
    std::vector<uint64_t> charges;
    for (size_t i = 0; i < slots.size(); i++) {
        const auto& a = P::addr[size_t(slots[i])];
        EXPECT_EQ(a.off, P::cs::null_driver.off + 3 * i) << a.name;
        uint64_t before = cpu_cycles;
        CallResult r = m.call(slots[i], {0x1111, 0x2222});
        EXPECT_TRUE(r.returned) << a.name;
        charges.push_back(cpu_cycles - before);
    }
    EXPECT_EQ(charges, std::vector<uint64_t>(slots.size(), charges[0]));
}

// Song data (E8h) goes to slot 19 of the null driver, through the driver pointer
// that the start without a driver file leaves: a translated entry answers
// (nothing reaches the outside-call hook) and the channel goes on to its
// next event.
TYPED_TEST(NullDriver, SongDataReachesItsSlotAndTheChannelGoesOn) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    static int outside;
    outside = 0;
    struct Hook {
        Hook() { cpu_outside_call_hook = [](uint16_t, uint16_t) { outside++; }; }
        ~Hook() { cpu_outside_call_hook = nullptr; }
    } hook;
    m.fake(Rid::sys_add_exit_handler);
    m.fake(Rid::timer_add_callback);
    Fake& note = m.fake(Rid::seq_note_on);
    Fake& end = m.fake(Rid::seq_channel_notes_off);
    ASSERT_TRUE(m.call(Rid::snd_load_driver, {0, 0, 0}).returned);
    EXPECT_EQ(m.ds_far(P::ds::snd_driver_ptr), P::cs::null_driver);
    m.poke(P::dgroup, P::ds::snd_music_on, {1});
    const std::vector<uint8_t> s = {0, 0, 0, 0, 0x00, 0xE8, 0x02, 0xAB, 0xCD, 0x00, 0x3C, 0x01, 0x00, 0xDA};
    for (size_t i = 0; i < s.size(); i++) m.poke(DATA, uint16_t(i), {s[i]});
    m.poke(DATA, 0x0040, {0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x00, 0x00, 0x50, 0});
    m.call(Rid::snd_set_channel_stream, {4, 4, Far{0x0040, DATA}, 8, 100, 0});
    ASSERT_TRUE(m.call(Rid::seq_run_channel, {4}).returned);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::seq_data_buffer), 0xAB) << "the data was read for the driver";
    EXPECT_EQ(note.count(), 1u) << "the note after the data";
    EXPECT_EQ(end.count(), 1u) << "and the end of the stream";
}

}  // namespace
