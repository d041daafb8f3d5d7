// The channel interpreter's call and tempo commands: nested calls run their
// streams and come back to the event after the call; the tempo command sets
// the music step on music channels only (operand 0 there is the divide
// error), and the step decides how many music steps a timer pass runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t DATA = 0x5000, HEADER = 0x0040;  // the test's own places

void put(RoutineMachine& m, uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(seg, uint16_t(off + i), {b[i]});
}
template <class P>
uint16_t channel(int c) { return uint16_t(P::ds::snd_channels + 76 * c); }

template <class P>
struct EventsFixture : ::testing::Test {
    GameMachine<P> m;
    Fake* off = nullptr;
    void SetUp() override { off = &m.fake(P::Rid::seq_channel_notes_off); }
    // Channel c set on a stream at DATA:0000 (its first 4 bytes skipped).
    void stream(uint16_t c, const Bytes& events) {
        Bytes s = {0, 0, 0, 0};
        s.insert(s.end(), events.begin(), events.end());
        put(m, DATA, 0x0000, s);
        put(m, DATA, HEADER, {0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x00, 0x00, 0x50, 0});
        m.call(P::Rid::snd_set_channel_stream, {c, c, Far{HEADER, DATA}, 8, 100, 0});
    }
};

JABWELL_PROGRAMS_F(Events, EventsFixture, Vga, Ega, Cga, Tandy);

// main: call A, note 3Fh, end; A: note 3Ch, call B, return two steps later;
// B: note 3Dh, return. Each call skips the first 4 bytes at its target.
TYPED_TEST(Events, CallsNestAndReturnPastTheirEvent) {
    using P = TypeParam;
    std::vector<std::pair<int, int>> notes;  // (step, key)
    int step = 0;
    this->m.fake(P::Rid::seq_note_on).action = [&] { notes.push_back({step, cpu_read_byte(P::dgroup, P::ds::seq_event + 4)}); };
    this->m.poke(P::dgroup, P::ds::snd_music_on, {1});
    put(this->m, DATA, 0x0100, {0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0x3C, 0x01, 0x00, 0xE6, 0x00, 0x00, 0x02, 0x00, 0x50,
                          0x02, 0xD9});
    put(this->m, DATA, 0x0200, {0xEE, 0xEE, 0xEE, 0xEE, 0x01, 0x3D, 0x01, 0x00, 0xD9});
    this->stream(2, {0x00, 0xE6, 0x00, 0x00, 0x01, 0x00, 0x50, 0x00, 0x3F, 0x01, 0x01, 0xDA});
    const uint16_t K = channel<P>(2);
    std::vector<int> depths;
    for (step = 1; step <= 6; step++) {
        this->m.call(P::Rid::seq_run_channel, {2});
        depths.push_back(this->m.byte(P::dgroup, uint16_t(K + 4)));
        if (step == 1) {
            // Two returns stacked: after A's call event, then after main's.
            EXPECT_EQ(this->m.ds_far(uint16_t(K + 9)), (Far{uint16_t(4 + 7), DATA}));
            EXPECT_EQ(this->m.ds_far(uint16_t(K + 13)), (Far{uint16_t(0x0100 + 4 + 3 + 7), DATA}));
        }
    }
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{1, 0x3C}, {2, 0x3D}, {4, 0x3F}}));
    EXPECT_EQ(depths, (std::vector<int>{2, 1, 1, 0, 0, 0}));
    ASSERT_EQ(this->off->count(), 1u);
    EXPECT_EQ(this->m.ds_far(K), (Far{0, 0})) << "the stream ended in step 5";
}

TYPED_TEST(Events, ReturnAtDepthZeroEndsTheStream) {
    using P = TypeParam;
    this->stream(2, {0x00, 0xD9, 0x00, 0x3C, 0x01});
    this->m.call(P::Rid::seq_run_channel, {2});
    EXPECT_EQ(this->off->count(), 1u);
    EXPECT_EQ(this->m.ds_far(channel<P>(2)), (Far{0, 0}));
}

TYPED_TEST(Events, TempoSetsTheMusicStepOnMusicChannelsOnly) {
    using P = TypeParam;
    struct Case {
        uint16_t c;
        uint8_t t;
        uint16_t step;
    };
    // An effect channel divides nothing, operand 0 included.
    const Case cases[] = {{0, 250, 128},     {0, 255, 125},     {15, 125, 256}, {3, 1, 32000},
                          {16, 10, 0x1234}, {23, 10, 0x1234}, {16, 0, 0x1234}};
    for (const Case& c : cases) {
        this->m.set_ds_word(P::ds::seq_tempo_step, 0x1234);
        this->stream(c.c, {0x00, 0xDD, c.t, 0x00, 0xDA});
        size_t ends = this->off->count();
        CallResult r = this->m.call(P::Rid::seq_run_channel, {c.c});
        EXPECT_TRUE(r.returned) << c.c << " " << int(c.t);
        EXPECT_EQ(this->m.ds_word(P::ds::seq_tempo_step), c.step) << c.c << " " << int(c.t);
        EXPECT_EQ(this->off->count(), ends + 1) << "the stream's end ran";
    }
}

// The tempo's 32000 / 0 on a music channel is the divide error of its DIV
// (the routine's entry where no text places the instruction); the step is
// left as it was.
TYPED_TEST(Events, TempoZeroOnAMusicChannelIsTheDivideError) {
    using P = TypeParam;
    uint16_t at = GameMachine<P>::far_to(P::Rid::seq_run_channel).off;
    if constexpr (requires { P::cs::seq_tempo_divide; }) at = P::cs::seq_tempo_divide;
    char line[48];
    std::snprintf(line, sizeof line, "rekode: divide error at %04X:%04X\n",
                  GameMachine<P>::far_to(P::Rid::seq_run_channel).seg, at);
    for (uint16_t c : {0, 15}) {
        this->m.set_ds_word(P::ds::seq_tempo_step, 0x1234);
        this->stream(c, {0x00, 0xDD, 0x00, 0x00, 0xDA});
        testing::internal::CaptureStderr();
        CallResult r = this->m.call(P::Rid::seq_run_channel, {c});
        EXPECT_TRUE(r.stopped) << c;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line) << c;
        EXPECT_EQ(this->m.ds_word(P::ds::seq_tempo_step), 0x1234) << c;
    }
}

// 125 passes at step 125 run 128 music steps, the surplus ones in passes of
// two; at step 256 every second pass runs none.
TYPED_TEST(Events, TheStepDecidesHowManyMusicStepsAPassRuns) {
    using P = TypeParam;
    Fake& steps = this->m.fake(P::Rid::seq_update_music_voices);
    struct Case {
        uint16_t step;
        int passes;
        size_t want;
        size_t doubles;
    };
    const Case cases[] = {{128, 10, 10, 0}, {125, 125, 128, 3}, {256, 10, 5, 0}};
    for (const Case& c : cases) {
        this->m.set_ds_word(P::ds::seq_tempo_accum, 0);
        this->m.set_ds_word(P::ds::seq_tempo_step, c.step);
        this->m.poke(P::dgroup, P::ds::snd_music_channel_count, {0});
        size_t before = steps.count(), doubles = 0;
        for (int p = 0; p < c.passes; p++) {
            size_t n = steps.count();
            this->m.call(P::Rid::seq_music_tick);
            if (steps.count() - n == 2) doubles++;
        }
        EXPECT_EQ(steps.count() - before, c.want) << c.step;
        EXPECT_EQ(doubles, c.doubles) << c.step;
    }
}

}  // namespace
