// Screen objects: the grow routines, the selection of the Rect sets, the
// static marks and the collection into the update list.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;
using Rect = std::array<int16_t, 4>;

// Offsets in the game's data segment. Each object has an 8-byte Rect and a flag word in every set,
// and there are four sets: a and b for buffer 0 and again for buffer 1. CUR_* and OLD_* hold the
// offsets of whole sets, while FULL and OBJECTS_REDRAW are word arrays indexed by parity.
constexpr uint16_t COUNT = 0xCD50, ACTIVE = 0xAA9A, STATIC = 0xB0A0, TOGGLE = 0xA270, PARITY = 0xA26E;
constexpr uint16_t CUR_RECTS = 0xA21E, CUR_FLAGS = 0xB07A, OLD_RECTS = 0xB0D4, OLD_FLAGS = 0xD1F8;
constexpr uint16_t RECTS_0A = 0xCC6C, FLAGS_0A = 0xCE3A, RECTS_0B = 0xCD74, FLAGS_0B = 0xCE74;
constexpr uint16_t RECTS_1A = 0xA5B2, FLAGS_1A = 0xC818, RECTS_1B = 0xA6DA, FLAGS_1B = 0xC84A;
constexpr uint16_t FULL = 0xD1B0, OBJECTS_REDRAW = 0x9320, ALIGN_SHIFT = 0x68A2;

Rect get(const M& m, uint16_t at) {
    Rect r;
    // Corners are signed words in the order x0, y0, x1, y1, so a stored FF38h comes back as -200.
    for (int i = 0; i < 4; i++) r[size_t(i)] = int16_t(m.ds_word(uint16_t(at + 2 * i)));
    return r;
}
void put(M& m, uint16_t at, Rect r) {
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(at + 2 * i), uint16_t(r[size_t(i)]));
}

// Tracking on for n objects with set a of buffer 0 current and cleared.
void track(M& m, uint16_t n) {
    m.set_ds_word(ACTIVE, 1);
    m.set_ds_word(COUNT, n);
    m.set_ds_word(CUR_RECTS, RECTS_0A);
    m.set_ds_word(CUR_FLAGS, FLAGS_0A);
    // Clears all 24 flags whatever n is, so that the next grow of any object starts a new Rect.
    // The Rects themselves keep their old contents.
    for (uint16_t i = 0; i < 24; i++) m.set_ds_word(uint16_t(FLAGS_0A + 2 * i), 0);
}
// Reads set a of buffer 0 at its fixed address, not through CUR_RECTS, so it shows the grown Rect
// only after track() has made that set current.
Rect cur(const M& m, uint16_t n) { return get(m, uint16_t(RECTS_0A + 8 * n)); }
// A failed ASSERT leaves only this helper; the calling test runs on, and its later expectations
// may fail as a consequence.
void grow(M& m, Rid id, std::initializer_list<FixtureArg> args) { ASSERT_TRUE(m.call(id, args).returned); }

// The object's flag decides what a grow does. While it is 0 the Rect is stored as given and the
// flag becomes 1; after that x0 and y0 take the smaller value, x1 and y1 the larger.
TEST(SurfObjects, FirstGrowReplacesLaterGrowsExtend) {
    M m;
    track(m, 3);
    grow(m, Rid::surf_dirty_add_rect, {1, 50, 40, 10, 20});
    EXPECT_EQ(cur(m, 1), (Rect{50, 40, 10, 20})) << "corners are not reordered";
    EXPECT_EQ(m.ds_word(FLAGS_0A + 2), 1);
    // x0 = min(50, 45) = 45, y0 = min(40, 41) = 40, x1 = max(10, 12) = 12 and y1 = max(20, 19) =
    // 20: each side is decided for itself.
    grow(m, Rid::surf_dirty_add_rect, {1, 45, 41, 12, 19});
    EXPECT_EQ(cur(m, 1), (Rect{45, 40, 12, 20}));

    // The point routines take the offset of an x, y pair of words in the data segment, not the
    // coordinates.
    m.set_ds_word(0x2000, 100), m.set_ds_word(0x2002, 60);
    grow(m, Rid::surf_dirty_add_point, {2, 0x2000});
    EXPECT_EQ(cur(m, 2), (Rect{100, 60, 100, 60}));
    m.set_ds_word(0x2000, 95);
    grow(m, Rid::surf_dirty_add_point, {2, 0x2000});
    EXPECT_EQ(cur(m, 2), (Rect{95, 60, 100, 60})) << "only x0 moves";
    // In an unsigned comparison -200 would count as 65336 and move x1 instead of x0.
    m.set_ds_word(0x2000, -200), m.set_ds_word(0x2002, 70);
    grow(m, Rid::surf_dirty_add_point, {2, 0x2000});
    EXPECT_EQ(cur(m, 2), (Rect{-200, 60, 100, 70})) << "signed";
}

TEST(SurfObjects, OutOfRangeNumbersAndTrackingOffChangeNothing) {
    // With three objects, 3 is the first number past the end, -1 needs a lower bound or an
    // unsigned comparison, and 24 is one past what the arrays hold.
    for (int n : {3, -1, 24}) {
        M m;
        track(m, 3);
        grow(m, Rid::surf_dirty_add_rect, {n, 1, 2, 3, 4});
        EXPECT_TRUE(m.writes().empty()) << n;
    }
    M m;
    track(m, 3);
    // Object 0 is a valid number here, so only ACTIVE at 0 can hold the writes back, and each of
    // the four routines called below has to respect it.
    m.set_ds_word(ACTIVE, 0);
    m.set_ds_word(0x2000, 1);
    grow(m, Rid::surf_dirty_add_rect, {0, 1, 2, 3, 4});
    EXPECT_TRUE(m.writes().empty());
    grow(m, Rid::surf_dirty_add_point, {0, 0x2000});
    EXPECT_TRUE(m.writes().empty());
    grow(m, Rid::surf_dirty_add_points, {0, 1, 0x2000});
    EXPECT_TRUE(m.writes().empty());
    grow(m, Rid::surf_dirty_add_box, {0, 10, 10, 4});
    EXPECT_TRUE(m.writes().empty());
}

TEST(SurfObjects, BoxesPointListsAndBitmaps) {
    struct Case {
        // The size reaches out in full to the left and right but less up and down: 4 gives 4
        // columns and 2 rows on each side, 8 gives 8 and 5, and 1 gives 1 and none.
        uint16_t size;
        Rect want;
    };
    for (const Case& c : {Case{0, {100, 50, 100, 50}}, Case{1, {99, 50, 101, 50}}, Case{4, {96, 48, 104, 52}},
                          Case{8, {92, 45, 108, 55}}}) {
        M m;
        track(m, 1);
        grow(m, Rid::surf_dirty_add_box, {0, 100, 50, c.size});
        EXPECT_EQ(cur(m, 0), c.want) << c.size;
    }

    {
        M m;
        track(m, 2);
        // Four x, y pairs. The second supplies the smallest x (5) and largest y (25), the third
        // the largest x (30) and smallest y (15), so the result equals no single point.
        const int16_t pts[] = {10, 20, 5, 25, 30, 15, 12, 18};
        for (int i = 0; i < 8; i++) m.set_ds_word(uint16_t(0x2000 + 2 * i), uint16_t(pts[i]));
        grow(m, Rid::surf_dirty_add_points, {0, 4, 0x2000});
        EXPECT_EQ(cur(m, 0), (Rect{5, 15, 30, 25}));
        // 2004h is the second pair of the list, (5, 25).
        grow(m, Rid::surf_dirty_add_points, {1, 1, 0x2004});
        EXPECT_EQ(cur(m, 1), (Rect{5, 25, 5, 25})) << "one point is the rect (x, y, x, y)";
    }

    // A 16 by 8 bitmap header at 5000:0010, placed at (20, 30).
    for (uint16_t shift : {0, 1}) {
        M b;
        track(b, 2);
        b.set_ds_word(ALIGN_SHIFT, shift);
        // The header holds the width at +0, the height at +2, x at +8 and y at +0Ah. The first
        // routine below takes the position from its arguments, the second from the header, and
        // both must give the same Rect.
        b.poke_word(0x5000, 0x10, 16), b.poke_word(0x5000, 0x12, 8);
        b.poke_word(0x5000, 0x18, 20), b.poke_word(0x5000, 0x1A, 30);
        grow(b, Rid::surf_dirty_add_bitmap_at, {0, Far{0x10, 0x5000}, 20, 30});
        grow(b, Rid::surf_dirty_add_bitmap, {1, Far{0x10, 0x5000}});
        // Only x1 depends on the shift: (20 + 16) << 1 = 72. x0 stays 20, and y1 is 30 + 8 = 38
        // either way.
        const Rect want{20, 30, int16_t(shift ? 72 : 36), 38};
        EXPECT_EQ(cur(b, 0), want);
        EXPECT_EQ(cur(b, 1), want);
    }
}

TEST(SurfObjects, SwapPicksTheSetsByParityAndToggleAndKeepsStaticFlags) {
    struct Case {
        uint16_t parity, toggle, cur_rects, cur_flags, old_rects, old_flags;
    };
    // Parity picks the buffer and the toggle picks the set, each only as zero or nonzero, which
    // the rows with 2 and 5 check. Toggle 0 makes set a current and b old; otherwise it is the
    // reverse.
    const Case cases[] = {{0, 0, RECTS_0A, FLAGS_0A, RECTS_0B, FLAGS_0B},
                          {0, 1, RECTS_0B, FLAGS_0B, RECTS_0A, FLAGS_0A},
                          {2, 0, RECTS_1A, FLAGS_1A, RECTS_1B, FLAGS_1B},
                          {1, 5, RECTS_1B, FLAGS_1B, RECTS_1A, FLAGS_1A}};
    for (const Case& c : cases) {
        for (uint16_t full : {0, 1}) {
            M m;
            m.set_ds_word(COUNT, 3);
            m.set_ds_word(PARITY, c.parity);
            m.set_ds_word(TOGGLE, c.toggle);
            // The full redraw word is looked up with the raw parity, so parity 2 reads FULL + 4
            // although it selects the sets of buffer 1.
            m.set_ds_word(uint16_t(FULL + 2 * c.parity), full);
            for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(c.cur_flags + 2 * i), 1);
            m.set_ds_word(STATIC + 2, 1);
            ASSERT_TRUE(m.call(Rid::surf_swap_object_rects).returned);
            EXPECT_EQ(m.ds_word(CUR_RECTS), c.cur_rects);
            EXPECT_EQ(m.ds_word(CUR_FLAGS), c.cur_flags);
            EXPECT_EQ(m.ds_word(OLD_RECTS), c.old_rects);
            EXPECT_EQ(m.ds_word(OLD_FLAGS), c.old_flags);
            EXPECT_EQ(m.ds_word(c.cur_flags), 0);
            // Object 1 is static. Without its flag its Rect would count as not yet started, so the
            // swap keeps the flag, and only a full redraw of this buffer clears it like the
            // others.
            EXPECT_EQ(m.ds_word(c.cur_flags + 2), full ? 0 : 1) << "static object " << full;
            EXPECT_EQ(m.ds_word(c.cur_flags + 4), 0);
            EXPECT_EQ(m.ds_word(c.cur_flags + 6), 1) << "past object_count";
        }
    }
}

TEST(SurfObjects, InitClearsFlagsAndMarksAndStartsOnSetA) {
    M m;
    m.set_ds_word(PARITY, 0);
    // Starting from 1 shows that init resets the toggle before it chooses the current set.
    m.set_ds_word(TOGGLE, 1);
    // 7 is neither of the values a flag normally takes, so afterwards a 0 means cleared and a 7
    // means untouched.
    for (uint16_t base : {FLAGS_0A, FLAGS_0B, FLAGS_1A, FLAGS_1B, STATIC})
        for (uint16_t i = 0; i < 24; i++) m.set_ds_word(uint16_t(base + 2 * i), 7);
    put(m, RECTS_0A, {1, 2, 3, 4});
    ASSERT_TRUE(m.call(Rid::surf_init_objects, {10}).returned);
    EXPECT_EQ(m.ds_word(ACTIVE), 1);
    EXPECT_EQ(m.ds_word(COUNT), 10);
    EXPECT_EQ(m.ds_word(TOGGLE), 0);
    EXPECT_EQ(m.ds_word(FULL), 1);
    EXPECT_EQ(m.ds_word(FULL + 2), 1);
    EXPECT_EQ(m.ds_word(0xA232), 1);
    EXPECT_EQ(m.ds_word(CUR_RECTS), RECTS_0A);
    for (uint16_t base : {FLAGS_0A, FLAGS_0B, FLAGS_1A, FLAGS_1B, STATIC}) {
        // Ten objects use words 0 to 9, so byte 18 is the last one cleared.
        EXPECT_EQ(m.ds_word(uint16_t(base + 18)), 0);
        EXPECT_EQ(m.ds_word(uint16_t(base + 20)), 7) << "object 10 is not touched";
    }
    EXPECT_EQ(get(m, RECTS_0A), (Rect{1, 2, 3, 4})) << "the Rects are not cleared";

    // A count of 0 switches tracking off through ACTIVE alone. COUNT still says 10 and therefore
    // does not tell whether objects are being tracked.
    ASSERT_TRUE(m.call(Rid::surf_init_objects, {0}).returned);
    EXPECT_EQ(m.ds_word(ACTIVE), 0);
    EXPECT_EQ(m.ds_word(COUNT), 10);
}

TEST(SurfObjects, MoreThanTwentyFourObjectsWriteOnPastTheArraysAsInTheGame) {
    M m;
    // Word 24 lies at CE3Ah + 30h = CE6Ah. The 5 there shows that clearing follows the count
    // passed to init.
    m.set_ds_word(uint16_t(FLAGS_0A + 2 * 24), 5);
    ASSERT_TRUE(m.call(Rid::surf_init_objects, {25}).returned);
    EXPECT_EQ(m.ds_word(uint16_t(FLAGS_0A + 2 * 24)), 0) << "the word after the array is cleared";
    ASSERT_TRUE(m.call(Rid::surf_mark_object_static, {30}).returned);
    EXPECT_EQ(m.ds_word(uint16_t(STATIC + 60)), 1);
}

TEST(SurfObjects, StaticObjectsAreCollectedOnlyWhileTheirRedrawIsAsked) {
    M m;
    track(m, 3);
    m.set_ds_word(PARITY, 1);
    // With the add routine replaced, no update list is built; the test sees just the Rect offset
    // handed over for each collected object.
    Fake& add = m.fake(Rid::surf_update_list_add);
    for (uint16_t i = 0; i < 3; i++) m.set_ds_word(uint16_t(0x2100 + 2 * i), i == 1 ? 0 : 1);
    m.set_ds_word(STATIC + 4, 1);  // object 2
    // Object 0 is collected, object 1 has flag 0, and object 2 is flagged but static with no
    // redraw asked for, which leaves one call.
    ASSERT_TRUE(m.call(Rid::surf_collect_dirty_rects, {0x2000, 0x2100}).returned);
    ASSERT_EQ(add.count(), 1u);
    EXPECT_EQ(add.arg(0, 0), 0x2000);

    // Raised first so that its clearing by the next call can be seen.
    m.set_ds_word(FLAGS_0A + 4, 1);
    ASSERT_TRUE(m.call(Rid::surf_mark_objects_for_redraw).returned);
    EXPECT_EQ(m.ds_word(OBJECTS_REDRAW + 2), 1) << "buffer 1's word";
    EXPECT_EQ(m.ds_word(OBJECTS_REDRAW), 0);
    EXPECT_EQ(m.ds_word(FLAGS_0A + 4), 0) << "the static object starts a fresh Rect";
    // Two more calls: the same arguments now let object 2 through as well, at 2000h + 2 * 8 =
    // 2010h.
    ASSERT_TRUE(m.call(Rid::surf_collect_dirty_rects, {0x2000, 0x2100}).returned);
    ASSERT_EQ(add.count(), 3u);
    EXPECT_EQ(add.arg(1, 0), 0x2000);
    EXPECT_EQ(add.arg(2, 0), 0x2010);
}

}  // namespace
