// The silent driver the sound interface uses until a driver file is loaded:
// each of its slots is a far return of its own, all charged alike, and a
// song's data event reaches its slot and the run goes on.
#include <gtest/gtest.h>

#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(NullDriver, Vga);

constexpr uint16_t DATA = 0x5000;  // the test's own place

TYPED_TEST(NullDriver, EverySlotIsAFarReturnChargedAlike) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const typename P::Rid slots[] = {Rid::snd_null_slot_000c, Rid::snd_null_slot_000f, Rid::snd_null_slot_0012,
                         Rid::snd_null_slot_0015, Rid::snd_null_slot_0018, Rid::snd_null_slot_001b,
                         Rid::snd_null_slot_001e, Rid::snd_null_slot_0021, Rid::snd_null_slot_0024,
                         Rid::snd_null_slot_0027, Rid::snd_null_slot_002a, Rid::snd_null_slot_002d,
                         Rid::snd_null_slot_0030, Rid::snd_null_slot_0033, Rid::snd_null_slot_0036,
                         Rid::snd_null_slot_0039, Rid::snd_null_slot_003c, Rid::snd_null_slot_003f,
                         Rid::snd_null_slot_0042, Rid::snd_null_slot_0045, Rid::snd_null_slot_0048,
                         Rid::snd_null_slot_004b, Rid::snd_null_slot_004e};
    GameMachine<P> m;
    std::vector<uint64_t> charges;
    for (size_t i = 0; i < std::size(slots); i++) {
        const auto& a = P::addr[size_t(slots[i])];
        EXPECT_EQ(a.off, 0x000C + 3 * i) << a.name;
        uint64_t before = cpu_cycles;
        CallResult r = m.call(slots[i], {0x1111, 0x2222});
        EXPECT_TRUE(r.returned) << a.name;
        charges.push_back(cpu_cycles - before);
    }
    EXPECT_EQ(charges, std::vector<uint64_t>(std::size(slots), charges[0]));
}

// Song data (E8h) goes to slot 19, at 0045h in the null driver, through the driver pointer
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
