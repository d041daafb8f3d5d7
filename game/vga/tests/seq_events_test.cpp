// The channel interpreter's call and tempo commands: nested calls run their
// streams and come back to the event after the call; the tempo command sets
// the music step on music channels only (operand 0 ignored), and the step decides how many
// music steps a timer pass runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t DATA = 0x5000, DS = Vga::dgroup, HEADER = 0x0040;

void put(RoutineMachine& m, uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) m.poke(seg, uint16_t(off + i), {b[i]});
}
uint16_t channel(int c) { return uint16_t(0x976A + 76 * c); }

struct Events : ::testing::Test {
    GameMachine<Vga> m;
    Fake* off = nullptr;
    void SetUp() override { off = &m.fake(Vga::Rid::seq_channel_notes_off); }
    // Channel c set on a stream at DATA:0000 (its first 4 bytes skipped).
    void stream(uint16_t c, const Bytes& events) {
        Bytes s = {0, 0, 0, 0};
        s.insert(s.end(), events.begin(), events.end());
        put(m, DATA, 0x0000, s);
        put(m, DATA, HEADER, {0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x00, 0x00, 0x50, 0});
        m.call(Vga::Rid::snd_set_channel_stream, {c, c, Far{HEADER, DATA}, 8, 100, 0});
    }
};

// main: call A, note 3Fh, end; A: note 3Ch, call B, return two steps later;
// B: note 3Dh, return. Each call skips the first 4 bytes at its target.
TEST_F(Events, CallsNestAndReturnPastTheirEvent) {
    std::vector<std::pair<int, int>> notes;  // (step, key)
    int step = 0;
    m.fake(Vga::Rid::seq_note_on).action = [&] { notes.push_back({step, cpu_read_byte(DS, 0x926A)}); };
    m.poke(DS, 0x81E1, {1});
    put(m, DATA, 0x0100, {0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0x3C, 0x01, 0x00, 0xE6, 0x00, 0x00, 0x02, 0x00, 0x50,
                          0x02, 0xD9});
    put(m, DATA, 0x0200, {0xEE, 0xEE, 0xEE, 0xEE, 0x01, 0x3D, 0x01, 0x00, 0xD9});
    stream(2, {0x00, 0xE6, 0x00, 0x00, 0x01, 0x00, 0x50, 0x00, 0x3F, 0x01, 0x01, 0xDA});
    const uint16_t K = channel(2);
    std::vector<int> depths;
    for (step = 1; step <= 6; step++) {
        m.call(Vga::Rid::seq_run_channel, {2});
        depths.push_back(m.byte(DS, uint16_t(K + 4)));
        if (step == 1) {
            // Two returns stacked: after A's call event, then after main's.
            EXPECT_EQ(m.ds_far(uint16_t(K + 9)), (Far{uint16_t(4 + 7), DATA}));
            EXPECT_EQ(m.ds_far(uint16_t(K + 13)), (Far{uint16_t(0x0100 + 4 + 3 + 7), DATA}));
        }
    }
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{1, 0x3C}, {2, 0x3D}, {4, 0x3F}}));
    EXPECT_EQ(depths, (std::vector<int>{2, 1, 1, 0, 0, 0}));
    ASSERT_EQ(off->count(), 1u);
    EXPECT_EQ(m.ds_far(K), (Far{0, 0})) << "the stream ended in step 5";
}

TEST_F(Events, ReturnAtDepthZeroEndsTheStream) {
    stream(2, {0x00, 0xD9, 0x00, 0x3C, 0x01});
    m.call(Vga::Rid::seq_run_channel, {2});
    EXPECT_EQ(off->count(), 1u);
    EXPECT_EQ(m.ds_far(channel(2)), (Far{0, 0}));
}

TEST_F(Events, TempoSetsTheMusicStepOnMusicChannelsOnly) {
    struct Case {
        uint16_t c;
        uint8_t t;
        uint16_t step;
    };
    // Operand 0 has no step: the event is ignored and the stream goes on to its end.
    const Case cases[] = {{0, 250, 128},     {0, 255, 125},     {15, 125, 256}, {3, 1, 32000},
                          {16, 10, 0x1234}, {23, 10, 0x1234}, {0, 0, 0x1234}};
    for (const Case& c : cases) {
        m.set_ds_word(0xBA02, 0x1234);
        stream(c.c, {0x00, 0xDD, c.t, 0x00, 0xDA});
        size_t ends = off->count();
        CallResult r = m.call(Vga::Rid::seq_run_channel, {c.c});
        EXPECT_TRUE(r.returned) << c.c << " " << int(c.t);
        EXPECT_EQ(m.ds_word(0xBA02), c.step) << c.c << " " << int(c.t);
        EXPECT_EQ(off->count(), ends + 1) << "the stream's end ran";
    }
}

// 125 passes at step 125 run 128 music steps, the surplus ones in passes of
// two; at step 256 every second pass runs none.
TEST_F(Events, TheStepDecidesHowManyMusicStepsAPassRuns) {
    Fake& steps = m.fake(Vga::Rid::seq_update_music_voices);
    struct Case {
        uint16_t step;
        int passes;
        size_t want;
        size_t doubles;
    };
    const Case cases[] = {{128, 10, 10, 0}, {125, 125, 128, 3}, {256, 10, 5, 0}};
    for (const Case& c : cases) {
        m.set_ds_word(0xB09E, 0);
        m.set_ds_word(0xBA02, c.step);
        m.poke(DS, 0xA216, {0});
        size_t before = steps.count(), doubles = 0;
        for (int p = 0; p < c.passes; p++) {
            size_t n = steps.count();
            m.call(Vga::Rid::seq_music_tick);
            if (steps.count() - n == 2) doubles++;
        }
        EXPECT_EQ(steps.count() - before, c.want) << c.step;
        EXPECT_EQ(doubles, c.doubles) << c.step;
    }
}

}  // namespace
