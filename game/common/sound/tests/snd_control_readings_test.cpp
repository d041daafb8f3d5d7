// What the sound control routines read, and in which order: loop counters
// kept in the frame are read where each step uses them, and a path reads
// only what its own steps read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/sound/snd_core.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/snd_driver_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SndControlReadings, Vga, Ega, Cga, Tandy);

// The pause and the resume on a non-MIDI driver: per channel the effects'
// flag (f); the counter at [BP-2] (c) for the compare with 16 where the
// flag is not 1; a channel taken: the counter into BX, the volume byte (v:
// the channel's, or the one kept for it), the counter pushed; then the
// counter's INC and compare. The pause then counts its 16 voice records
// down at [BP-4] (l), one DEC each (the resume keeps SI there).
TYPED_TEST(SndControlReadings, ThePauseCountersAreReadInTheFrameAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 2;
    for (const typename P::Rid id : {P::Rid::snd_pause, P::Rid::snd_resume})
        for (const uint8_t on : {uint8_t(0), uint8_t(1)}) {
            SCOPED_TRACE(std::string(P::addr[size_t(id)].name) + (on ? ", effects on" : ", effects off"));
            const bool pause = id == P::Rid::snd_pause;
            GameMachine<P> m;
            DriverLog drv;
            drv.install_for<P>(m);
            m.fake(P::Rid::seq_set_channel_volume);
            m.poke(P::dgroup, P::ds::snd_midi_driver, {0});
            m.poke(P::dgroup, P::ds::snd_effects_on, {on});
            std::vector<ReadSeen> seen;
            {
                ReadLog log;
                ASSERT_TRUE(m.call(id).returned);
                seen = log.all();
            }
            std::string got;
            for (const ReadSeen& r : seen) {
                if (r.linear == RoutineMachine::lin(P::dgroup, P::ds::snd_effects_on)) got += 'f';
                if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP - 2))) got += 'c';
                if (pause && r.linear == RoutineMachine::lin(P::dgroup, uint16_t(BP - 4))) got += 'l';
                for (uint16_t c = 0; c < snd::CHANNEL_COUNT; c++) {
                    const uint16_t v = pause ? uint16_t(snd::channel<P>(c) + snd::CH_VOLUME)
                                             : uint16_t(P::ds::snd_pause_volumes + c);
                    if (r.linear == RoutineMachine::lin(P::dgroup, v)) got += 'v';
                }
            }
            std::string want;
            for (uint16_t c = 0; c < snd::CHANNEL_COUNT; c++) {
                want += on ? "f" : "fc";
                if (on || c < snd::FIRST_EFFECT) want += "cvc";
                want += "cc";
            }
            if (pause) want += std::string(16, 'l');
            EXPECT_EQ(got, want);
        }
}

}  // namespace JABWELL_TEST_ID
