// A picture's rows stay inside the buffer the unclipped drawers lay it on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/picture_surfaces.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

// A call that either returned or took the damaged picture's stop naming
// the picture's block, with nothing stray and the buffer left as it was.
void expect_stopped_or_returned(picture_surfaces::Scene<Tandy>& s, const CallResult& r, bool stops) {
    EXPECT_EQ(s.a.strays(), "");
    EXPECT_EQ(r.returned, !stops);
    EXPECT_EQ(s.a.stop.hit, stops);
    if (stops) {
        EXPECT_EQ(s.a.stop.msg, Tandy::ds::msg_packed_failed);
        EXPECT_EQ(s.a.stop.arg, pack_arena::slot(1));
    }
    const uint16_t buffer = s.m.ds_word(uint16_t(pack_arena::slot(2) + 14));
    for (uint16_t k = 16; k < 16 + picture_surfaces::BUFFER_W * picture_surfaces::BUFFER_H; k++)
        ASSERT_EQ(s.m.byte(buffer, k), picture_surfaces::FILL) << k;
}

void poke_stream(picture_surfaces::Scene<Tandy>& s, const std::vector<uint8_t>& stream) {
    for (size_t i = 0; i < stream.size(); i++) s.m.poke(s.picture, uint16_t(picture_surfaces::DATA + i), {stream[i]});
}

TEST(TandyPictureRows, RowsPastTheBuffersTableStopNamingThePicture) {
    picture_surfaces::rows_past_the_buffer_stop<Tandy>();
}

// The byte loops that close with LOOP and have no test of their count
// before them run 65536 times for a row length of 0: the unclipped AND's
// and OR's rows, every unclipped odd start's, and the clipped odd start's
// when its left edge is inside. Such a picture's row leaves the buffer's
// block: the damaged picture's stop, naming its block, before any write.
// The string moves (the even copies) and the clipped even start, which
// tests the count first, draw nothing and return.
TEST(TandyPictureRows, ARowLengthOfZeroRunsTheLoopingRowsPastTheBuffer) {
    using Rid = Tandy::Rid;
    const struct {
        Rid id;
        int16_t x;  // -1: the header's place (x 0)
        bool stops;
    } cases[] = {
        {Rid::gfx_and_bitmap_tandy, -1, true},          {Rid::gfx_or_bitmap_tandy, -1, true},
        {Rid::gfx_and_bitmap_at_tandy, 1, true},        {Rid::gfx_or_bitmap_at_tandy, 1, true},
        {Rid::gfx_draw_bitmap_fast_at_tandy, 1, true},  {Rid::gfx_draw_bitmap_fast_at_tandy, 0, false},
        {Rid::gfx_draw_bitmap_at_tandy, 1, true},       {Rid::gfx_and_bitmap_clipped_at_tandy, 1, true},
        {Rid::gfx_or_bitmap_clipped_at_tandy, 1, true}, {Rid::gfx_draw_bitmap_at_tandy, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << Tandy::addr[size_t(c.id)].name << " at " << c.x);
        picture_surfaces::Scene<Tandy> s(1, 0);
        s.m.poke_word(s.picture, picture_surfaces::WIDTH, 0);
        const Far pic{0, s.picture};
        const CallResult r = c.x < 0 ? s.m.call(c.id, {pic}) : s.m.call(c.id, {pic, c.x, int16_t(0)});
        expect_stopped_or_returned(s, r, c.stops);
    }
}

// The byte-a-pixel decoder with a width of 0: every group's pixels are
// owed to the next row and each row's fill adds 0 to the pixels left, so
// the DOS code never ends. Such a picture's first group is the damaged
// picture's stop, naming its block, before any write; a stream of only its
// end byte draws nothing and returns.
TEST(TandyPictureRows, AByteAPixelPictureOfWidthZeroStopsAtItsFirstGroup) {
    const struct {
        std::vector<uint8_t> stream;
        bool stops;
        const char* what;
    } cases[] = {{{0x02, 0xFF, 0x00}, true, "a transparent run"},
                 {{0x02, 0x05, 0x00}, true, "a coloured run"},
                 {{0xFE, 0x05, 0x06, 0x00}, true, "a literal group"},
                 {{0x00}, false, "the end byte alone"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        picture_surfaces::Scene<Tandy> s(1, 0);
        s.m.poke_word(s.picture, picture_surfaces::WIDTH, 0);
        poke_stream(s, c.stream);
        const CallResult r = s.draw(Tandy::Rid::gfx_draw_rle_bitmap_remapped_tandy);
        expect_stopped_or_returned(s, r, c.stops);
    }
}

// The clipped run-length decoder with a row length of 0, cut at the top
// only: each row's byte count starts at 0, and its count down after each
// byte written runs 65536 bytes into a row. Such a picture's first group
// is the damaged picture's stop, naming its block, before any write; a
// stream of only its end byte draws nothing and returns.
TEST(TandyPictureRows, AClippedRunLengthPictureOfWidthZeroStopsAtItsFirstGroup) {
    const struct {
        std::vector<uint8_t> stream;
        bool stops;
        const char* what;
    } cases[] = {{{0x02, 0x05, 0x00}, true, "a run"},
                 {{0xFE, 0x05, 0x06, 0x00}, true, "a literal group"},
                 {{0x00}, false, "the end byte alone"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        picture_surfaces::Scene<Tandy> s(2, uint16_t(-1));
        s.m.poke_word(s.picture, picture_surfaces::WIDTH, 0);
        poke_stream(s, c.stream);
        const CallResult r = s.m.call(Tandy::Rid::gfx_draw_rle_bitmap_clipped_tandy, {Far{0, s.picture}});
        expect_stopped_or_returned(s, r, c.stops);
    }
}

}  // namespace JABWELL_TEST_ID
