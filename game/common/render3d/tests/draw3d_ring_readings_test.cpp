// A ring post: its width is the scale over its distance while the ring's
// detail word is set, 0 (a line, nothing divided) while it is 0. The
// platform reads its colour words at each call that pushes them.
#include <gtest/gtest.h>

#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/planar_reads.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(Draw3dRingReadings, Vga, Ega, Cga, Tandy);

constexpr uint16_t PAIR = 0x9000;  // the test's own place: the post's points 5 and 6

TYPED_TEST(Draw3dRingReadings, APostHasNoWidthWhileTheDetailWordIsZero) {
    using P = TypeParam;
    for (uint16_t detail : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        GameMachine<P> m;
        m.set_ds_dword(P::ds::draw3d_post_width_scale, 12000);
        m.set_ds_word(P::ds::object_detail, detail);
        m.set_ds_word(PAIR, 5);
        m.set_ds_word(PAIR + 2, 6);
        Fake& length = m.fake(P::Rid::m3d_vec_length);
        length.action = [] { cpu_regs.AX = 1200; };
        Fake& divide = m.fake(P::Rid::geo_udiv32);
        divide.action = [] { cpu_regs.AX = 10; };
        Fake& shape = m.fake(P::Rid::draw3d_model_shape);
        ASSERT_TRUE(m.call(P::Rid::draw3d_ring_post, {PAIR, uint16_t(44)}).returned);
        EXPECT_EQ(length.count(), detail ? 1u : 0u);
        EXPECT_EQ(divide.count(), detail ? 1u : 0u);
        ASSERT_EQ(shape.count(), 1u);
        EXPECT_EQ(shape.arg(0, 2), 6);
        EXPECT_EQ(shape.arg(0, 3), 5);
        EXPECT_EQ(shape.arg(0, 4), 44);
        EXPECT_EQ(shape.arg(0, 5), detail ? 10 : 0) << detail;
    }
}

// Each face pushes its outline colour, then its fill, read from memory as
// they are pushed; the outline alone reads only the side colour, once an
// edge, and never the top colour. The camera stands in the first zone, the
// sides 0 and 2 behind it.
TYPED_TEST(Draw3dRingReadings, ThePlatformReadsItsColoursAtEachCall) {
    using P = TypeParam;
    using d = typename P::ds;
    enum : uint16_t { TOP = d::draw3d_ring_top_colour, SIDE = d::draw3d_ring_side_colour };
    const struct {
        uint16_t solid;
        std::vector<uint16_t> words;
        size_t faces, parts;
    } cases[] = {
        {1, {SIDE, TOP, TOP, SIDE, TOP, SIDE}, 3, 0},
        {0, {SIDE, SIDE, SIDE, SIDE}, 0, 4},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        Fake& face = m.fake(P::Rid::draw3d_face);
        Fake& part = m.fake(P::Rid::draw3d_model_part);
        m.set_ds_word(TOP, 5), m.set_ds_word(SIDE, 9);
        m.set_ds_word(P::ds::cam_zone_x, 0), m.set_ds_word(P::ds::cam_zone_z, 0);
        for (uint16_t s = 0; s < 4; s++) m.set_ds_word(uint16_t(d::draw3d_ring_far_sides + 2 * s), s % 2 ? 0 : 1);
        const std::vector<uint16_t> reads = data_segment_reads(
            P::dgroup, [&] { ASSERT_TRUE(m.call(P::Rid::draw3d_ring_platform, {c.solid}).returned); });
        cpu_regs.DS = P::dgroup;
        std::vector<uint16_t> got, want;
        for (uint16_t off : reads)
            for (uint16_t w : {uint16_t(TOP), uint16_t(SIDE)})
                if (off == w || off == uint16_t(w + 1)) got.push_back(off);
        for (uint16_t w : c.words) want.insert(want.end(), {w, uint16_t(w + 1)});
        EXPECT_EQ(got, want) << c.solid;
        ASSERT_EQ(face.count(), c.faces);
        EXPECT_EQ(part.count(), c.parts);
        if (c.faces) {
            EXPECT_EQ(face.arg(0, 4), 5);  // the top: fill, then outline
            EXPECT_EQ(face.arg(0, 5), 9);
            EXPECT_EQ(face.arg(1, 4), 9);  // a side
            EXPECT_EQ(face.arg(1, 5), 5);
        }
    }
}

}  // namespace JABWELL_TEST_ID
