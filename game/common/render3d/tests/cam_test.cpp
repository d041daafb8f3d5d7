// Cameras: easing towards an aim, slots kept across switches, the zoom
// limits and projection numerators, clamping a free eye and the follow
// offset's round trip through the orbit point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/call_stretches.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CameraEasing, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(CameraSlots, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(CameraZoom, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(CameraProjection, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(CameraPlacement, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(CameraTracking, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(CameraLoadMarks, Vga, Ega, Cga);     // the programs whose layout names the words
JABWELL_PROGRAMS(CameraSwitchMarks, Vga, Cga, Tandy);

TYPED_TEST(CameraEasing, QuarterOrHalfOfTheGapAndNothingWithinFive) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t from, goal;
        uint16_t follow;
        int16_t to;
        bool turned;
    };
    const Case cases[] = {
        {500, -500, 0, 506, true},    // -1000 normalised to 24, a quarter is 6
        {510, -500, 0, -511, true},   // 513 wraps once
        {0, 100, 1, 50, true},        // following: a half
        {0, -5, 0, 0, false},         // within 5: unchanged
        {0, 6, 0, 1, true},
        {0, -103, 0, -25, true},      // truncated toward zero
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& prerender = m.fake(Rid::scene_prerender_background);
        m.set_ds_word(P::ds::cam_heading, uint16_t(c.from));
        m.set_ds_word(P::ds::cam_pitch, 40);
        m.set_ds_word(P::ds::cam_follow, c.follow);
        ASSERT_TRUE(m.call(Rid::cam_apply_view, {c.goal, uint16_t(40)}).returned);
        EXPECT_EQ(int16_t(m.ds_word(P::ds::cam_heading)), c.to) << c.from << " -> " << c.goal;
        EXPECT_EQ(m.ds_word(P::ds::cam_turned), c.turned ? 1 : 0);
        EXPECT_EQ(m.ds_word(P::ds::view_dirty), c.turned ? 1 : 0);
        EXPECT_EQ(prerender.count(), 1u);
        EXPECT_EQ(prerender.arg(0, 0), 0);
    }
}

// The step is added into the angle in place and a wrap is made there: a
// watch on the word's high byte sees the old angle before the sum's store
// and the sum before the wrap's; an angle that stays in range is stored once.
TYPED_TEST(CameraEasing, TheStepIsAddedInPlaceThenWrapped) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t from, goal;
        std::vector<uint16_t> before;  // the word before each write
        int16_t to;
    } cases[] = {
        {500, 600, {500, 525}, -499},         // 525 above 512
        {-510, -530, {0xFE02, 0xFDFD}, 509},  // -515 below -512: 4 added to the high byte
        {0, 100, {0}, 25},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(Rid::scene_prerender_background);
        m.set_ds_word(P::ds::cam_heading, uint16_t(c.from));
        m.set_ds_word(P::ds::cam_pitch, 40);
        const uint32_t at = cpu_linear(P::dgroup, P::ds::cam_heading);
        const std::vector<uint16_t> before = words_seen_at_writes(at + 1, at, [&] {
            ASSERT_TRUE(m.call(Rid::cam_apply_view, {c.goal, uint16_t(40)}).returned);
        });
        EXPECT_EQ(before, c.before) << c.from << " -> " << c.goal;
        EXPECT_EQ(int16_t(m.ds_word(P::ds::cam_heading)), c.to) << c.from << " -> " << c.goal;
    }
}

namespace heading_accesses {
inline uint32_t at;  // the heading word's linear address
}

// The add, both compares and each correction work on the heading word
// itself: ADD [m],AX reads it and writes it; CMP [m],200h reads it, SUB
// [m],400h reads and writes it; then CMP [m],FE00h reads it again, and ADD
// byte [m+1],4 reads and writes the high byte. Letters: r a read of the
// word, b of its high byte alone, w a write.
TYPED_TEST(CameraEasing, TheWrapsComparesAndCorrectionsWorkOnTheWordInMemory) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t from, goal;
        const char* accesses;
        int16_t to;
    } cases[] = {
        // the compare before the ease, the gap, the add, then the two tests
        {510, -500, "rrrwrrwr", -511},   // 513 above 512: 1024 taken off in place
        {-510, -530, "rrrwrrbw", 509},   // -515 below -512: 4 added to the high byte
        {0, 100, "rrrwrr", 25},          // in range: both tests, no correction
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(Rid::scene_prerender_background);
        m.set_ds_word(P::ds::cam_heading, uint16_t(c.from));
        m.set_ds_word(P::ds::cam_pitch, 40);
        m.set_ds_word(P::ds::cam_follow, 0);
        heading_accesses::at = cpu_linear(P::dgroup, P::ds::cam_heading);
        std::string got;
        {
            ReadLog log;
            // Every write to the word touches its high byte: marked in the log as width 0.
            WriteWatch w(heading_accesses::at + 1,
                         [](uint32_t, uint16_t) { read_log_detail::seen.push_back({heading_accesses::at, 0}); });
            ASSERT_TRUE(m.call(Rid::cam_apply_view, {c.goal, uint16_t(40)}).returned);
            for (const ReadSeen& s : log.all()) {
                if (s.width == 0) got += 'w';
                else if (s.linear == heading_accesses::at && s.width == 2) got += 'r';
                else if (s.linear == heading_accesses::at + 1 && s.width == 1) got += 'b';
                else if (s.linear == heading_accesses::at || s.linear == heading_accesses::at + 1) got += '?';
            }
        }
        EXPECT_EQ(got, c.accesses) << c.from << " -> " << c.goal;
        EXPECT_EQ(int16_t(m.ds_word(P::ds::cam_heading)), c.to) << c.from << " -> " << c.goal;
    }
}

TYPED_TEST(CameraEasing, SnapTakesBothAnglesAsTheyAreOnce) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.fake(Rid::scene_prerender_background);
    m.set_ds_word(P::ds::cam_snap, 1);
    ASSERT_TRUE(m.call(Rid::cam_apply_view, {int16_t(900), int16_t(-700)}).returned);
    EXPECT_EQ(int16_t(m.ds_word(P::ds::cam_heading)), 900);
    EXPECT_EQ(int16_t(m.ds_word(P::ds::cam_pitch)), -700);
    EXPECT_EQ(m.ds_word(P::ds::cam_snap), 0);
    EXPECT_EQ(m.ds_word(P::ds::cam_turned), 1);
    ASSERT_TRUE(m.call(Rid::cam_apply_view, {int16_t(900), int16_t(-600)}).returned);
    EXPECT_EQ(int16_t(m.ds_word(P::ds::cam_pitch)), 349);  // eased now: -700 + 25 = -675, brought back once
}

// Each angle argument is read where its step loads it: both after the
// snap's test on the snap's way, else the heading at its compare and the
// pitch only at its own, after the heading's. S the snap, A and B the two
// arguments, H and Q the camera's heading and pitch (each as it stands).
TYPED_TEST(CameraEasing, TheAnglesAreReadAfterTheSnapsTestAtTheirOwnSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    for (uint16_t snap : {1, 0}) {
        GameMachine<P> m;
        m.fake(Rid::scene_prerender_background);
        m.set_ds_word(P::ds::cam_snap, snap);
        m.set_ds_word(P::ds::cam_heading, 100);
        m.set_ds_word(P::ds::cam_pitch, 40);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::cam_apply_view, {uint16_t(100), uint16_t(40)}).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{TOP - 4, 'A'}, {TOP - 2, 'B'}, {P::ds::cam_snap, 'S'}, {P::ds::cam_heading, 'H'},
                                {P::ds::cam_pitch, 'Q'}});
        }
        EXPECT_EQ(got, snap ? "SAB" : "SAHBQ") << snap;
    }
}

// The aiming charges its call's push and CALL, each test, each angle's
// ease by how far it goes, and POP BP and RETF on every way out.
TYPED_TEST(CameraEasing, EachWayChargesWhatItsBytesHold) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t snap;
        int16_t heading_goal, pitch_goal;
        uint64_t instructions;
        const char* what;
    };
    // The entry and call (5), the snap's test (3); the heading's and the
    // pitch's tests (3 each), an ease's gap (14) and step (18), the end (2).
    const Case cases[] = {
        {1, 100, 40, 5 + 3 + 10, "snapped"},
        {0, 0, 40, 5 + 3 + 3 + 3 + 2, "both on their goals"},
        {0, 3, 40, 5 + 3 + 3 + 14 + 3 + 2, "the heading within 5"},
        {0, 100, 40, 5 + 3 + 3 + 14 + 18 + 3 + 2, "the heading eased"},
        {0, 100, 140, 5 + 3 + 3 + 32 + 3 + 32 + 2, "both eased"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(Rid::scene_prerender_background);
        m.set_ds_word(P::ds::cam_snap, c.snap);
        m.set_ds_word(P::ds::cam_heading, 0);
        m.set_ds_word(P::ds::cam_pitch, 40);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::cam_apply_view, {c.heading_goal, c.pitch_goal}).returned);
        EXPECT_EQ(cpu_cycles - start, c.instructions) << c.what;
    }
}

// Leaving a tracking camera writes it back; the other cameras start from their records.
TYPED_TEST(CameraSlots, TrackingCamerasKeepTheirStateAcrossSwitches) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    for (Rid r : {Rid::scene_prerender_background, Rid::draw3d_select_draw_items, Rid::draw3d_set_view_params,
                  Rid::cam_build_view, Rid::m3d_view_setup, Rid::geo_set_projection, Rid::cam_projection_tables,
                  Rid::geo_vector_length})
        m.fake(r);
    auto slot = [](int n, int w) { return uint16_t(P::ds::camera_slots + 26 * n + 2 * w); };
    for (int n : {5, 7, 9})
        for (int w = 0; w < 13; w++) m.set_ds_word(slot(n, w), uint16_t(n * 100 + w));
    m.set_ds_word(P::ds::current_camera, 5);
    // The live state of camera 5, different from its record.
    m.set_ds_word(P::ds::camera_position, 1111);
    m.set_ds_word(P::ds::projection_scale, 77);
    m.set_ds_word(uint16_t(P::ds::cam_follow_offset + 4), 333);
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(7)}).returned);
    EXPECT_EQ(m.ds_word(P::ds::current_camera), 7);
    EXPECT_EQ(m.ds_word(slot(5, 0)), 1111);
    EXPECT_EQ(m.ds_word(slot(5, 5)), 77);
    EXPECT_EQ(m.ds_word(slot(5, 11)), 333);
    EXPECT_EQ(m.ds_word(slot(5, 12)), 512);  // the spare word is never touched
    EXPECT_EQ(m.ds_word(P::ds::camera_position), 700);
    EXPECT_EQ(m.ds_word(P::ds::projection_scale), 705);
    EXPECT_EQ(m.ds_word(P::ds::cam_target), 707);
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(5)}).returned);
    EXPECT_EQ(m.ds_word(P::ds::camera_position), 1111);
    EXPECT_EQ(m.ds_word(P::ds::projection_scale), 77);
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::cam_follow_offset + 4)), 333);
    // Camera 9 is never written back.
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(9)}).returned);
    m.set_ds_word(P::ds::camera_position, 4242);
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(16)}).returned);
    EXPECT_EQ(m.ds_word(slot(9, 0)), 900);
    EXPECT_EQ(m.ds_word(P::ds::projection_scale), 140);
    EXPECT_EQ(m.ds_word(P::ds::view_from_player), 1);
    EXPECT_EQ(m.ds_word(P::ds::head_tracking), 1);
    // The same camera again: nothing at all.
    m.set_ds_word(P::ds::view_dirty, 0);
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(16)}).returned);
    EXPECT_EQ(m.ds_word(P::ds::view_dirty), 0);
}

// The store keeps slots 1 to 8 only: a negative number (signed) writes
// nothing, not even the record that far before slot 0.
TYPED_TEST(CameraSlots, OnlySlotsOneToEightAreStored) {
    using P = TypeParam;
    auto slot = [](int n, int w) { return uint16_t(P::ds::camera_slots + 26 * n + 2 * w); };
    for (const int16_t n : {-1, -3, 0, 1, 8, 9}) {
        GameMachine<P> m;
        for (int w = 0; w < 13; w++) m.set_ds_word(slot(n, w), 0x5A5A);
        m.set_ds_word(P::ds::camera_position, 1234);
        m.set_ds_word(P::ds::projection_scale, 77);
        ASSERT_TRUE(m.call(P::Rid::cam_store_view, {uint16_t(n)}).returned);
        const bool kept = n >= 1 && n <= 8;
        EXPECT_EQ(m.ds_word(slot(n, 0)), kept ? 1234 : 0x5A5A) << n;
        EXPECT_EQ(m.ds_word(slot(n, 5)), kept ? 77 : 0x5A5A) << n;
        EXPECT_EQ(m.ds_word(slot(n, 12)), 0x5A5A) << n;  // the spare word
    }
}

template <class P>
void quiet_switch(GameMachine<P>& m) {
    using Rid = typename P::Rid;
    for (Rid r : {Rid::scene_prerender_background, Rid::draw3d_select_draw_items, Rid::draw3d_set_view_params,
                  Rid::cam_build_view, Rid::m3d_view_setup, Rid::geo_set_projection, Rid::cam_projection_tables})
        m.fake(r);
}

// The camera number is read from the frame at each step that loads or
// tests it: a load at its record's address, its eye test, each of its angle
// tests up to the one met and its store; a switch at its first load, the
// load's push and each eye-view flag's test; a store at its record's
// address and each of its two range tests (the second only past the first).
TYPED_TEST(CameraSlots, TheNumberIsReadAtEachLoadAndTest) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid routine;
        uint16_t n;
        size_t reads;
    } cases[] = {
        {Rid::cam_load_view, 4, 6},  {Rid::cam_load_view, 0, 4},   {Rid::cam_load_view, 10, 5},
        {Rid::cam_load_view, 17, 3}, {Rid::cam_render_view, 5, 4}, {Rid::cam_render_view, 3, 1},
        {Rid::cam_render_view, 12, 1}, {Rid::cam_store_view, 5, 3}, {Rid::cam_store_view, 0, 2},
        {Rid::cam_store_view, 9, 3},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        quiet_switch(m);
        for (Rid r : {Rid::geo_vector_length, Rid::cam_place_eye, Rid::cam_apply_view, Rid::cam_set_projection,
                      Rid::cam_store_view, Rid::cam_load_view, Rid::draw3d_select_draw_items, Rid::draw3d_set_view_params,
                      Rid::cam_build_view, Rid::m3d_view_setup})
            if (r != c.routine) m.fake(r);
        m.set_ds_word(P::ds::current_camera, 3);
        const uint32_t arg = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 2;
        size_t got = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.routine, {c.n}).returned);
            for (const ReadSeen& r : log.all()) got += r.linear == arg;
        }
        EXPECT_EQ(got, c.reads) << P::addr[size_t(c.routine)].name << " " << c.n;
    }
}

// The either flag tests the two flags as stored, the player's first and the
// opponent's only when that one is 0, before the view setup's test reads it.
// P, O the flags' reads, E the either flag's.
TYPED_TEST(CameraSlots, TheEitherFlagTestsTheStoredFlags) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        uint16_t n;
        const char* reads;
        uint16_t either;
    } cases[] = {{16, "PE", 1}, {17, "POE", 1}, {5, "POE", 0}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        quiet_switch(m);
        for (Rid r : {Rid::geo_vector_length, Rid::cam_store_view, Rid::cam_load_view}) m.fake(r);
        m.set_ds_word(P::ds::current_camera, 3);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::cam_render_view, {c.n}).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{P::ds::view_from_player, 'P'}, {P::ds::view_from_opponent, 'O'}, {P::ds::head_tracking, 'E'}});
        }
        EXPECT_EQ(got, c.reads) << c.n;
        EXPECT_EQ(m.ds_word(P::ds::head_tracking), c.either) << c.n;
    }
}

// A camera number is signed: one below 0 takes the record that far before
// slot 0, as a slot camera does.
TYPED_TEST(CameraSlots, ANegativeCameraNumberIsASlotCamera) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    quiet_switch(m);
    m.fake(Rid::geo_vector_length);  // the programs that keep the camera's distance
    Fake& eye = m.fake(Rid::cam_place_eye);
    Fake& projection = m.fake(Rid::cam_set_projection);
    m.set_ds_word(uint16_t(P::ds::camera_slots - 26 + 0x0A), 55);
    ASSERT_TRUE(m.call(Rid::cam_load_view, {uint16_t(0xFFFF)}).returned);
    ASSERT_EQ(eye.count(), 1u);
    EXPECT_EQ(eye.arg(0, 0), uint16_t(P::ds::camera_slots - 26));
    ASSERT_EQ(projection.count(), 1u);
    EXPECT_EQ(projection.arg(0, 0), 55);
    EXPECT_EQ(m.ds_word(P::ds::current_camera), 0xFFFF);
}

// The distance's call pushes the new position's z, then its x, each read
// from memory as it is pushed. Z and X those words.
TYPED_TEST(CameraLoadMarks, TheDistanceReadsThePositionsZBeforeItsX) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    quiet_switch(m);
    for (Rid r : {Rid::geo_vector_length, Rid::cam_place_eye, Rid::cam_apply_view, Rid::cam_set_projection}) m.fake(r);
    const uint32_t ds = uint32_t(P::dgroup) * 16, eye = ds + P::ds::camera_position;
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::cam_load_view, {uint16_t(4)}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear == eye) got += 'X';
            if (r.linear == eye + 4) got += 'Z';
        }
    }
    EXPECT_EQ(got, "ZX");
}

TYPED_TEST(CameraLoadMarks, LoadsLeaveTheDistanceAndTheirMark) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    GameMachine<P> m;
    quiet_switch(m);
    Fake& length = m.fake(Rid::geo_vector_length);
    length.action = [] { cpu_regs.AX = 1234; };
    const uint16_t r = uint16_t(d::camera_slots + 26 * 4);
    const uint16_t record[3] = {300, 400, uint16_t(-500)};
    for (int w = 0; w < 3; w++) m.set_ds_word(uint16_t(r + 2 * w), record[w]);
    m.set_ds_word(uint16_t(r + 0x0A), 60);
    ASSERT_TRUE(m.call(Rid::cam_load_view, {uint16_t(4)}).returned);
    ASSERT_EQ(length.count(), 1u);
    EXPECT_EQ(length.arg(0, 0), 300);  // x first, then z of the new position
    EXPECT_EQ(length.arg(0, 1), uint16_t(-500));
    EXPECT_EQ(m.ds_word(d::camera_distance), 1234);
    EXPECT_EQ(m.ds_word(d::camera_load_mark), 32);

    ASSERT_TRUE(m.call(Rid::cam_load_view, {uint16_t(17)}).returned);
    EXPECT_EQ(length.count(), 1u);
    EXPECT_EQ(m.ds_word(d::camera_distance), 1234);
    EXPECT_EQ(m.ds_word(d::camera_load_mark), 6);
    EXPECT_EQ(m.ds_word(d::current_camera), 17);
}

// A switch leaves the tick of the control poll it came at; camera 12
// switches nothing and leaves the word.
TYPED_TEST(CameraSwitchMarks, ASwitchLeavesItsTick) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    quiet_switch(m);
    m.fake(Rid::geo_vector_length);
    m.set_ds_word(P::ds::current_camera, 3);
    m.set_ds_word(P::ds::tick_stamp, 0x4321);
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(5)}).returned);
    EXPECT_EQ(m.ds_word(P::ds::camera_switch_frame), 0x4321);
    m.set_ds_word(P::ds::tick_stamp, 0x5555);
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(12)}).returned);
    EXPECT_EQ(m.ds_word(P::ds::camera_switch_frame), 0x4321);
}

TYPED_TEST(CameraZoom, StepsStopAtTheLimitsWithoutGivingUpTheBackground) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const int16_t cases[][3] = {{20, 0, 20}, {21, 0, 20}, {150, 0, 149}, {140, 1, 140}, {139, 1, 140}, {150, 1, 150}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        Fake& prerender = m.fake(Rid::scene_prerender_background);
        m.fake(Rid::geo_set_projection);
        m.fake(Rid::cam_projection_tables);
        m.set_ds_word(P::ds::projection_scale, uint16_t(c[0]));
        ASSERT_TRUE(m.call(c[1] ? Rid::cam_zoom_out : Rid::cam_zoom_in).returned);
        EXPECT_EQ(int16_t(m.ds_word(P::ds::projection_scale)), c[2]) << c[0];
        EXPECT_EQ(prerender.count(), c[0] == c[2] ? 0u : 1u);
    }
}

// Neither zoom step builds a frame: the projection is called with the
// caller's BP and only the return address and the angle on the stack.
TYPED_TEST(CameraZoom, StepsHaveNoFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid id : {Rid::cam_zoom_in, Rid::cam_zoom_out}) {
        GameMachine<P> m;
        Fake& projection = m.fake(Rid::cam_set_projection);
        m.set_ds_word(P::ds::projection_scale, 60);
        cpu_regs.BP = 0x4242;
        ASSERT_TRUE(m.call(id).returned);
        ASSERT_EQ(projection.count(), 1u);
        EXPECT_EQ(projection.calls[0].regs.BP, 0x4242);
        EXPECT_EQ(projection.calls[0].regs.SP, uint16_t(RoutineMachine::STACK_TOP - 4 - 2 - 4));
    }
}

// A step that moves the angle runs its decrement or increment, push, PUSH
// CS, call and drop besides the test and the RETF that a step at its limit runs.
TYPED_TEST(CameraZoom, StepsChargeThePathTaken) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid id;
        int16_t angle;
        uint64_t cycles;
    } cases[] = {{Rid::cam_zoom_in, 21, 9}, {Rid::cam_zoom_in, 20, 4}, {Rid::cam_zoom_out, 139, 9}, {Rid::cam_zoom_out, 140, 4}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.fake(Rid::cam_set_projection);
        m.set_ds_word(P::ds::projection_scale, uint16_t(c.angle));
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles) << c.angle;
    }
}

TYPED_TEST(CameraProjection, NumeratorsFollowTheDetailAndTheEyeViews) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.set_ds_word(P::ds::scale_x, 200);  // the horizontal projection scale
    m.set_ds_word(P::ds::head_detail, 2);
    m.set_ds_word(P::ds::draw3d_toe_discs, 1);
    m.set_ds_word(P::ds::draw3d_body_detail, 4);
    m.set_ds_word(P::ds::view_from_player, 1);  // the player's eyes: the player's own entries are kept
    const uint16_t kept[] = {P::ds::size_object_player, P::ds::size_b06e_player, P::ds::size_arm_player, P::ds::size_hand_player,
                            P::ds::size_base_player};
    for (uint16_t k : kept) m.set_ds_word(k, 0x1234);
    m.set_ds_word(P::ds::source_object_opponent, 1000);
    m.set_ds_word(P::ds::source_base_opponent, 400);
    m.set_ds_word(P::ds::source_ankle_player, 3);
    ASSERT_TRUE(m.call(Rid::cam_projection_tables).returned);
    for (uint16_t k : kept) EXPECT_EQ(m.ds_word(k), 0x1234) << std::hex << k;
    EXPECT_EQ(m.ds_dword(P::ds::size_object_opponent), 200000u);
    EXPECT_EQ(m.ds_dword(P::ds::size_base_opponent), 80000u);
    EXPECT_EQ(m.ds_dword(P::ds::size_ankle_player), 600u);
    EXPECT_EQ(m.ds_dword(P::ds::draw3d_post_width_scale), 12000u);
    // Detail 1: only the width-detail, toe and post entries change.
    m.set_ds_word(P::ds::draw3d_body_detail, 1);
    m.set_ds_word(P::ds::source_ankle_player, 5);
    ASSERT_TRUE(m.call(Rid::cam_projection_tables).returned);
    EXPECT_EQ(m.ds_dword(P::ds::size_ankle_player), 600u);
}

// The detail words and the eye-view flags read where the tests stand, each
// flag once at each test that names it and not at all on a way without one:
// DGROUP served from A000h with DS pointed there, every read listed.
TYPED_TEST(CameraProjection, EyeViewFlagsReadAtTheirTests) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    enum : uint16_t { H = d::head_detail, T = d::draw3d_toe_discs, B = d::draw3d_body_detail,
                      VP = d::view_from_player, VO = d::view_from_opponent };
    const struct {
        uint16_t head, body;
        std::vector<uint16_t> words;
    } cases[] = {
        {2, 4, {H, VP, VO, T, B, VP, VO}},
        {2, 3, {H, VP, VO, T, B, VP, VO}},
        {0, 1, {H, T, B}},
        {0, 4, {H, T, B, VP, VO}},
        {7, 0xFFFF, {H, T, B, VP, VO}},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.fake(Rid::geo_scale_by_focal_x);
        m.set_ds_word(d::head_detail, c.head);
        m.set_ds_word(d::draw3d_toe_discs, 1);
        m.set_ds_word(d::draw3d_body_detail, c.body);
        const std::vector<uint16_t> reads =
            data_segment_reads(P::dgroup, [&] { ASSERT_TRUE(m.call(Rid::cam_projection_tables).returned); });
        cpu_regs.DS = P::dgroup;
        std::vector<uint16_t> got, want;
        for (uint16_t off : reads)
            for (uint16_t w : {H, T, B, VP, VO})
                if (off == w || off == uint16_t(w + 1)) got.push_back(off);
        for (uint16_t w : c.words) want.insert(want.end(), {w, uint16_t(w + 1)});
        EXPECT_EQ(got, want) << c.head << " " << c.body;
    }
}

// The projection stores its angle from AX and multiplies it by the aspect
// from memory; the projection's pushes read the height, the width and then
// the angle again from the stored word (PUSH [projection_scale]), as the
// routine's steps name it. A the argument, S the stored angle, V the
// aspect, W and H the view's size.
TYPED_TEST(CameraProjection, TheProjectionPushesTheStoredAngleAfterTheViewsSize) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    GameMachine<P> m;
    for (Rid r : {Rid::scene_prerender_background, Rid::geo_fixmul, Rid::geo_set_projection, Rid::cam_projection_tables})
        m.fake(r);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::cam_set_projection, {uint16_t(40)}).returned);
        got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                           {{RoutineMachine::STACK_TOP - 2, 'A'}, {d::projection_scale, 'S'}, {d::view_aspect, 'V'},
                            {d::view_width, 'W'}, {d::view_height, 'H'}});
    }
    EXPECT_EQ(got, "AVHWS");
}

// The tables charge each eye-view test where it stands and POP BP and RETF
// after the post's numerator; each numerator is its push, CALL, ADD SP and
// two stores (6), the constant's MOV and PUSH one more (5).
TYPED_TEST(CameraProjection, TheTablesChargeTheirTestsAndWayOut) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using Steps = std::vector<uint64_t>;
    const struct {
        uint16_t head, toe, body, player_eye, opponent_eye;
        Steps steps;  // from the entry to each numerator's call, the last to the return
    } cases[] = {
        // The entry and the head's test (4), the fixed numerator's pushes
        // (3); POP CX and its two stores (3), the toe's test (3) and the
        // body's (MOV, CMP 4 and JNE, CMP 1 and JE: 5), the post's (3); POP
        // CX, the stores, POP BP and RETF.
        {0, 0, 1, 0, 0, {4 + 3, 3 + 3 + 5 + 3, 3 + 2}},
        // The player's eye test (2) before its numerator (4); the
        // opponent's (2); the JMP past the constant's numerator; the toe's
        // and the body's tests and the post.
        {2, 0, 1, 0, 0, {4 + 2 + 4, 3 + 2 + 4, 3 + 1 + 3 + 5 + 3, 3 + 2}},
        // With the opponent in its eye view its test jumps past the
        // constant itself.
        {2, 0, 1, 0, 1, {4 + 2 + 4, 3 + 2 + 3 + 5 + 3, 3 + 2}},
        // Detail 4 (MOV, CMP 4, JNE: 3): six numerators, the player's eye
        // test, the opponent's four; the JMP past the other details' arm.
        {0, 0, 4, 1, 0, {4 + 3, 3 + 3 + 3 + 4, 7, 7, 7, 7, 7, 3 + 2 + 2 + 4, 7, 7, 7, 3 + 1 + 3, 3 + 2}},
        // The opponent in its eye view: its test jumps there itself.
        {0, 0, 4, 1, 1, {4 + 3, 3 + 3 + 3 + 4, 7, 7, 7, 7, 7, 3 + 2 + 2 + 3, 3 + 2}},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        std::vector<uint64_t> at;
        m.fake(Rid::geo_scale_by_focal_x).action = [&at] { at.push_back(cpu_cycles); };
        m.set_ds_word(P::ds::head_detail, c.head);
        m.set_ds_word(P::ds::draw3d_toe_discs, c.toe);
        m.set_ds_word(P::ds::draw3d_body_detail, c.body);
        m.set_ds_word(P::ds::view_from_player, c.player_eye), m.set_ds_word(P::ds::view_from_opponent, c.opponent_eye);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::cam_projection_tables).returned);
        at.push_back(cpu_cycles);
        Steps steps;
        for (size_t i = 1; i < at.size(); i++) steps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(steps, c.steps) << c.head << " " << c.body;
    }
}

// The zoom reads each half angle at the compare that names it: the
// vertical one not at all where the heading's gap already zooms out, and
// each again for the zoom-in compares.
TYPED_TEST(CameraTracking, TheZoomReadsEachHalfAngleAtItsCompare) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    enum : uint16_t { HH = d::projection_scale, HV = d::projection_scale_vertical };
    const struct {
        int16_t dh, dv;
        std::vector<uint16_t> words;
    } cases[] = {
        {200, 0, {HH}},               // out by the heading
        {0, 200, {HH, HV}},           // out by the pitch
        {90, 0, {HH, HV, HH}},        // neither: the heading not within the zoom-in margin
        {0, 0, {HH, HV, HH, HV}},     // in
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.fake(Rid::cam_zoom_out);
        m.fake(Rid::cam_zoom_in);
        m.set_ds_word(HH, 100);
        m.set_ds_word(HV, 80);
        m.set_ds_word(d::cam_target, 3);
        m.set_ds_word(d::player_head_bearing, uint16_t(c.dh));
        m.set_ds_word(d::player_head_elevation, uint16_t(c.dv));
        const std::vector<uint16_t> reads =
            data_segment_reads(P::dgroup, [&] { ASSERT_TRUE(m.call(Rid::cam_auto_zoom).returned); });
        cpu_regs.DS = P::dgroup;
        std::vector<uint16_t> got, want;
        for (uint16_t off : reads)
            for (uint16_t w : {uint16_t(HH), uint16_t(HV)})
                if (off == w || off == uint16_t(w + 1)) got.push_back(off);
        for (uint16_t w : c.words) want.insert(want.end(), {w, uint16_t(w + 1)});
        EXPECT_EQ(got, want) << c.dh << " " << c.dv;
    }
}

TYPED_TEST(CameraPlacement, ClampKeepsTheEyeInsideAndAboveTheMinimumHeight) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t in[3], out[3];
        uint16_t zx, zz;
    };
    const Case cases[] = {
        {{12500, 0, -300}, {12000, 2940, -300}, 0, 1},
        {{500, 100, 500}, {500, 300, 500}, 1, 1},
        {{-1001, 5000, 1000}, {-1001, 5000, 1000}, 2, 1},
        {{0, -20000, -13000}, {0, 2940, -12000}, 1, 2},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::cam_min_height_slope, 3932);
        const uint16_t e = 0x9000;  // the test's own place
        for (int i = 0; i < 3; i++) m.set_ds_word(uint16_t(e + 2 * i), uint16_t(c.in[i]));
        ASSERT_TRUE(m.call(Rid::cam_clamp_position, {e}).returned);
        for (int i = 0; i < 3; i++) EXPECT_EQ(int16_t(m.ds_word(uint16_t(P::ds::camera_position + 2 * i))), c.out[i]) << c.in[0];
        EXPECT_EQ(m.ds_word(P::ds::cam_zone_x), c.zx);
        EXPECT_EQ(m.ds_word(P::ds::cam_zone_z), c.zz);
        EXPECT_EQ(m.ds_word(P::ds::view_dirty), 1);
        // The same position again changes nothing.
        m.set_ds_word(P::ds::view_dirty, 0);
        ASSERT_TRUE(m.call(Rid::cam_place_eye, {P::ds::camera_position}).returned);
        EXPECT_EQ(m.ds_word(P::ds::view_dirty), 0);
    }
}

// Each product pushes the slope from its word (PUSH [slope], no register
// holds it); inside the ring neither product is made and the slope is not
// read. x y z the eye's words, S the slope.
TYPED_TEST(CameraPlacement, ClampPushesTheSlopeFromMemoryForEachProduct) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t e = 0x9000;
    const struct {
        int16_t x, z;
        const char* want;
    } cases[] = {{5000, 2000, "xyzxzSSy"}, {0, 2000, "xyzxzSSy"}, {500, -500, "xyzxzy"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.fake(Rid::geo_fixmul);
        m.fake(Rid::cam_place_eye);
        m.set_ds_word(P::ds::cam_min_height_slope, 3932);
        m.set_ds_word(e, uint16_t(c.x));
        m.set_ds_word(uint16_t(e + 4), uint16_t(c.z));
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::cam_clamp_position, {e}).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{e, 'x'}, {e + 2, 'y'}, {e + 4, 'z'}, {P::ds::cam_min_height_slope, 'S'}});
        }
        EXPECT_EQ(got, c.want) << c.x << " " << c.z;
    }
}

// The captured offset brings the orbit point back onto the eye (up to the
// rounding of two Q14 turns), whatever the subject's heading.
TYPED_TEST(CameraPlacement, OrbitPointInvertsTheCapturedOffset) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (int16_t heading : {0, 100, 300, -450}) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        const uint16_t fig = P::ds::opponent_figure;
        m.set_ds_word(fig, 400);
        m.set_ds_word(uint16_t(fig + 2), 0);
        m.set_ds_word(uint16_t(fig + 4), -300);
        m.set_ds_word(uint16_t(fig + 6), uint16_t(heading));
        m.set_ds_word(P::ds::camera_position, uint16_t(-1500));
        m.set_ds_word(uint16_t(P::ds::camera_position + 2), 900);
        m.set_ds_word(uint16_t(P::ds::camera_position + 4), 2200);
        m.set_ds_word(P::ds::cam_target, 1);
        ASSERT_TRUE(m.call(Rid::cam_capture_follow_offset).returned);
        ASSERT_TRUE(m.call(Rid::cam_orbit_point, {heading, fig}).returned);
        const uint16_t p = cpu_regs.AX;
        EXPECT_EQ(p, P::ds::vec_add_result);
        EXPECT_NEAR(int16_t(m.ds_word(p)), -1500, 4) << heading;
        EXPECT_EQ(int16_t(m.ds_word(uint16_t(p + 2))), 900);
        EXPECT_NEAR(int16_t(m.ds_word(uint16_t(p + 4))), 2200, 4) << heading;
    }
}

// The orbit point's 49 bytes and pad put the turn's return 21h in and the
// sum's 2Dh; each call pushes its own, the run after it reports there.
TYPED_TEST(CameraPlacement, OrbitPointReturnsWhereItsBytesPutThem) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::cam_orbit_point).off;
    GameMachine<P> m;
    std::vector<uint16_t> returns;
    const auto note = return_note(m, returns, entry);
    m.fake(P::Rid::m3d_rotate_y_neg).action = note;
    m.fake(P::Rid::m3d_vec_add).action = note;
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::cam_orbit_point, {uint16_t(300), uint16_t(0x9000)}).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x32);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x21, 0x2D}));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0, 0, 0x21, 0x2D}));
}

// The orbit point leaves the turn's arguments on the stack: the sum's two
// words lie under them, and the exit's MOV SP,BP takes all four off.
TYPED_TEST(CameraPlacement, OrbitPointKeepsTheTurnsArgumentsUnderTheSums) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    Fake& turn = m.fake(Rid::m3d_rotate_y_neg);
    Fake& sum = m.fake(Rid::m3d_vec_add);
    uint16_t under[2] = {};
    sum.action = [&] {
        under[0] = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
        under[1] = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 10));
    };
    constexpr uint16_t entry_sp = RoutineMachine::STACK_TOP - 4 - 4;  // the two arguments, RETF's two words
    const uint16_t k = 0x9000;
    const CallResult r = m.call(Rid::cam_orbit_point, {uint16_t(300), k});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(turn.count(), 1u);
    ASSERT_EQ(sum.count(), 1u);
    EXPECT_EQ(turn.calls[0].regs.SP, uint16_t(entry_sp - 2 - 4 - 4));
    EXPECT_EQ(sum.calls[0].regs.SP, uint16_t(entry_sp - 2 - 8 - 4));
    EXPECT_EQ(sum.arg(0, 0), P::ds::cam_orbit_work);
    EXPECT_EQ(sum.arg(0, 1), k);
    EXPECT_EQ(under[0], P::ds::cam_orbit_work);
    EXPECT_EQ(under[1], 300);
    EXPECT_EQ(r.regs.SP, uint16_t(entry_sp + 4));
}

TYPED_TEST(CameraPlacement, FollowingEyeClosesAQuarterOfTheGap) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    const uint16_t g = 0x9000;  // the test's own place
    m.set_ds_word(g, 103);
    m.set_ds_word(uint16_t(g + 2), 3);
    m.set_ds_word(uint16_t(g + 4), uint16_t(-3));
    ASSERT_TRUE(m.call(Rid::cam_move_eye_toward, {g}).returned);
    EXPECT_EQ(m.ds_word(P::ds::camera_position), 25);
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::camera_position + 2)), 0);
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::camera_position + 4)), 0);
    m.set_ds_word(P::ds::cam_snap, 1);
    ASSERT_TRUE(m.call(Rid::cam_move_eye_toward, {g}).returned);
    EXPECT_EQ(m.ds_word(P::ds::camera_position), 103);
    EXPECT_EQ(int16_t(m.ds_word(uint16_t(P::ds::camera_position + 4))), -3);
}

TYPED_TEST(CameraPlacement, AMovedEyeMarksTheCameraMovedAndTheViewChanged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    const uint16_t e = 0x9000;  // the test's own place
    m.set_ds_word(e, 7);
    ASSERT_TRUE(m.call(Rid::cam_place_eye, {e}).returned);
    EXPECT_EQ(m.ds_word(P::ds::cam_moved), 1);
    EXPECT_EQ(m.ds_word(P::ds::view_dirty), 1);
    m.set_ds_word(P::ds::cam_moved, 0), m.set_ds_word(P::ds::view_dirty, 0);
    ASSERT_TRUE(m.call(Rid::cam_place_eye, {e}).returned);  // where it is already
    EXPECT_EQ(m.ds_word(P::ds::cam_moved), 0);
    EXPECT_EQ(m.ds_word(P::ds::view_dirty), 0);
}

// Placing the eye compares each word of the point with the eye's, the
// point's first, up to the first that differs; a move copies the three
// words from the point again (MOV and MOV each) and loads the eye's x for
// its zone. X Y Z the point's words, x y z the eye's.
TYPED_TEST(CameraPlacement, PlacingTheEyeComparesWordByWordThenCopiesFromThePoint) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t e = 0x9000;  // the test's own place
    const struct {
        int differs;  // the first word that differs, 3 for none
        const char* want;
    } cases[] = {{3, "XxYyZz"}, {0, "XxXYZx"}, {1, "XxYyXYZx"}, {2, "XxYyZzXYZx"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        for (int i = 0; i < 3; i++) {
            m.set_ds_word(uint16_t(e + 2 * i), uint16_t(100 * i + (i == c.differs ? 1 : 0)));
            m.set_ds_word(uint16_t(P::ds::camera_position + 2 * i), uint16_t(100 * i));
        }
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::cam_place_eye, {e}).returned);
            const int cam = P::ds::camera_position;
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{e, 'X'}, {e + 2, 'Y'}, {e + 4, 'Z'}, {cam, 'x'}, {cam + 2, 'y'}, {cam + 4, 'z'}});
        }
        EXPECT_EQ(got, c.want) << c.differs;
    }
}

// The quarter step d is added as (d, camera position), after its words were
// divided z first.
TYPED_TEST(CameraPlacement, TheEyesStepIsAddedToThePositionAfterItsZWasQuartered) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t g = 0x9000;  // the test's own place
    uint16_t d = 0;
    for (bool watched : {false, true}) {
        GameMachine<P> m;
        m.set_ds_word(g, 40), m.set_ds_word(uint16_t(g + 2), 80), m.set_ds_word(uint16_t(g + 4), 120);
        Fake& add = m.fake(Rid::m3d_vec_add);
        add.action = [] { cpu_regs.AX = P::ds::camera_position; };
        static uint32_t z_at;
        static uint16_t z_seen;
        z_at = RoutineMachine::lin(P::dgroup, uint16_t(d + 4)), z_seen = 0;
        if (watched) {
            cpu_write_watch_hook = [](uint32_t, uint16_t) { z_seen = uint16_t(cpu_memory[z_at] | cpu_memory[z_at + 1] << 8); };
            cpu_set_write_watch(RoutineMachine::lin(P::dgroup, d));
        }
        ASSERT_TRUE(m.call(Rid::cam_move_eye_toward, {g}).returned);
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_EQ(add.count(), 1u);
        d = add.arg(0, 0);
        EXPECT_EQ(add.arg(0, 1), P::ds::camera_position);
        EXPECT_EQ(m.ds_word(d), 10);
        if (watched) {
            EXPECT_EQ(z_seen, 30);  // z already a quarter when x is written
        }
    }
}

// The arctangent answers (0, 0) with AX as it came; the aim leaves its first
// argument there, so a point straight above the eye has heading 0 and the
// eye itself heading and pitch 0.
TYPED_TEST(CameraPlacement, AimingAtAPointOnTheEyesVerticalGivesHeadingZero) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t l = 0x9000;  // the test's own place
    for (int16_t dy : {0, 500}) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.set_ds_word(P::ds::camera_position, 300), m.set_ds_word(uint16_t(P::ds::camera_position + 4), uint16_t(-40));
        m.set_ds_word(l, 300), m.set_ds_word(uint16_t(l + 2), uint16_t(dy)), m.set_ds_word(uint16_t(l + 4), uint16_t(-40));
        Fake& apply = m.fake(Rid::cam_apply_view);
        cpu_regs.AX = 0x0123;
        ASSERT_TRUE(m.call(Rid::cam_aim_at_target, {l}).returned);
        ASSERT_EQ(apply.count(), 1u);
        EXPECT_EQ(apply.arg(0, 0), 0) << dy;
        EXPECT_EQ(apply.arg(0, 1), dy == 0 ? 0 : 256) << dy;
    }
}

// After the three differences are kept in the frame, the heading's
// arctangent loads dx, the length pushes dz and dx, the pitch's arctangent
// loads dy, and the view's call pushes the kept heading: X, Y, Z the
// differences' words, H the heading's.
TYPED_TEST(CameraPlacement, AimingTakesTheKeptDifferencesFromTheFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t l = 0x9000;  // the test's own place
    GameMachine<P> m;
    m.set_ds_word(l, 10), m.set_ds_word(uint16_t(l + 2), 20), m.set_ds_word(uint16_t(l + 4), 30);
    for (Rid r : {Rid::geo_atan2, Rid::geo_vector_length, Rid::cam_apply_view}) m.fake(r);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::cam_aim_at_target, {l}).returned);
        got = read_letters(log.all(), uint32_t(cpu_regs.SS) * 16 + bp, {{-2, 'X'}, {-4, 'Y'}, {-6, 'Z'}, {-8, 'H'}});
    }
    EXPECT_EQ(got, "XZXYH");
}

struct V3 {
    int16_t x, y, z;
    bool operator==(const V3&) const = default;
};

template <class P>
void put_vec(GameMachine<P>& m, uint16_t at, V3 v) {
    m.set_ds_word(at, uint16_t(v.x));
    m.set_ds_word(uint16_t(at + 2), uint16_t(v.y));
    m.set_ds_word(uint16_t(at + 4), uint16_t(v.z));
}

template <class P>
V3 vec_at(GameMachine<P>& m, uint16_t at) {
    return {int16_t(m.ds_word(at)), int16_t(m.ds_word(uint16_t(at + 2))), int16_t(m.ds_word(uint16_t(at + 4)))};
}

std::ostream& operator<<(std::ostream& o, const V3& v) { return o << "(" << v.x << "," << v.y << "," << v.z << ")"; }

// The two figures, the point between them and a follow offset, with
// headings of a quarter and half turn so that every turn is exact:
// turn(v, -256) is (-z, y, x), turn(v, -512) is (-x, y, -z).
template <class P>
void two_boxers(GameMachine<P>& m) {
    using ds = typename P::ds;
    geo_tables::write<P>(m);
    put_vec(m, ds::opponent_figure, {400, 0, -300});
    m.set_ds_word(uint16_t(ds::opponent_figure + 6), 256);
    put_vec(m, uint16_t(ds::opponent_figure + 0x8C), {10, 1200, 20});  // joint 22
    put_vec(m, ds::player_figure, {-400, 0, 300});
    m.set_ds_word(uint16_t(ds::player_figure + 6), 0);
    put_vec(m, uint16_t(ds::player_figure + 0x8C), {5, 1100, 7});
    put_vec(m, ds::boxers_midpoint, {0, 1000, 0});
    m.set_ds_word(ds::boxers_heading, 512);
    put_vec(m, ds::cam_follow_offset, {100, 500, -2000});
}

// A tracking camera eases its eye towards the orbit point of its subject
// (when it follows) and aims at the subject's head or the point between the
// boxers; the automatic zoom runs for every target but 0; the eye views
// take over whatever the target, and a held camera waits for a jump.
TYPED_TEST(CameraTracking, BuildViewPlacesAndAimsByTarget) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    struct Case {
        const char* why;
        uint16_t target, follow, zoom, mode = 0, snap = 0, from_player = 0, from_opponent = 0;
        std::vector<V3> moved, aimed;
        size_t zooms;
        std::vector<uint16_t> eyes = {};  // cam_eye_view's two figures
        uint16_t turn = 0;                 // the eye-view turn word after
    };
    const V3 opp_orbit{2400, 500, -200}, opp_head{380, 1200, -290};
    const V3 pl_orbit{-300, 500, -1700}, pl_head{-395, 1100, 307};
    const V3 mid_orbit{-100, 1500, 2000}, mid{0, 1000, 0};
    const Case cases[] = {
        {"target 0: fixed, no zoom", 0, 1, 1, 0, 0, 0, 0, {}, {}, 0},
        {"the opponent, following", 1, 1, 1, 0, 0, 0, 0, {opp_orbit}, {opp_head}, 1},
        {"the opponent, not following, no zoom", 1, 0, 0, 0, 0, 0, 0, {}, {opp_head}, 0},
        {"the player, following", 2, 1, 1, 0, 0, 0, 0, {pl_orbit}, {pl_head}, 1},
        {"both boxers, following", 3, 1, 1, 0, 0, 0, 0, {mid_orbit}, {mid}, 1},
        {"both boxers, not following", 3, 0, 1, 0, 0, 0, 0, {}, {mid}, 1},
        {"another target: only the zoom", 5, 1, 1, 0, 0, 0, 0, {}, {}, 1},
        {"held, no jump pending", 1, 1, 1, 1, 0, 0, 0, {}, {}, 0},
        {"held, a jump pending", 1, 1, 1, 1, 1, 0, 0, {opp_orbit}, {opp_head}, 1},
        {"the player's eyes", 1, 1, 1, 0, 0, 1, 0, {}, {}, 0, {ds::player_figure, ds::opponent_figure}, 0x1234},
        {"the opponent's eyes", 0, 0, 1, 1, 0, 0, 1, {}, {}, 0, {ds::opponent_figure, ds::player_figure}, 0x5678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        two_boxers(m);
        m.set_ds_word(ds::cam_target, c.target);
        m.set_ds_word(ds::cam_follow, c.follow);
        m.set_ds_word(ds::cam_auto_zoom_on, c.zoom);
        m.set_ds_word(ds::camera_mode, c.mode);
        m.set_ds_word(ds::cam_snap, c.snap);
        m.set_ds_word(ds::view_from_player, c.from_player);
        m.set_ds_word(ds::view_from_opponent, c.from_opponent);
        m.set_ds_word(ds::player_turn, 0x1234);
        m.set_ds_word(ds::opponent_turn, 0x5678);
        std::vector<V3> moved, aimed;
        Fake& move = m.fake(Rid::cam_move_eye_toward);
        move.action = [&] { moved.push_back(vec_at(m, move.calls.back().args[0])); };
        Fake& aim = m.fake(Rid::cam_aim_at_target);
        aim.action = [&] { aimed.push_back(vec_at(m, aim.calls.back().args[0])); };
        Fake& zoom = m.fake(Rid::cam_auto_zoom);
        Fake& eye = m.fake(Rid::cam_eye_view);
        ASSERT_TRUE(m.call(Rid::cam_build_view).returned);
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(aimed, c.aimed);
        EXPECT_EQ(zoom.count(), c.zooms);
        EXPECT_EQ(eye.count(), c.eyes.empty() ? 0u : 1u);
        if (!c.eyes.empty()) {
            EXPECT_EQ(eye.arg(0, 0), c.eyes[0]);
            EXPECT_EQ(eye.arg(0, 1), c.eyes[1]);
            EXPECT_EQ(m.ds_word(ds::eye_boxer_move), c.turn);
        }
    }
}

// A figure target's aim point: its joint 22 copied into the frame, turned
// there by the figure's heading, and summed with the figure's position
// first and the turned joint second; the sum's record is what is aimed at.
// The view build and the offset capture poll where their dispatch jumps
// back into the case of a target 1, 2 or 3; target 0 and others do not.
TYPED_TEST(CameraTracking, TheTargetsCasesPoll) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {5, 0}};
    for (Rid id : {Rid::cam_build_view, Rid::cam_capture_follow_offset})
        for (const auto& c : cases) {
            SCOPED_TRACE(c[0]);
            GameMachine<P> m;
            two_boxers(m);
            m.set_ds_word(P::ds::cam_target, c[0]);
            for (Rid f : {Rid::cam_aim_at_target, Rid::cam_auto_zoom, Rid::m3d_vec_sub, Rid::m3d_vec_add,
                          Rid::m3d_rotate_y_neg})
                m.fake(f);
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(id).returned);
            EXPECT_EQ(trail.polls.size(), c[1]);
        }
}

TYPED_TEST(CameraTracking, AimPointSumsThePositionWithTheTurnedJoint) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    for (uint16_t target : {uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(target);
        const uint16_t fig = target == 1 ? ds::opponent_figure : ds::player_figure;
        GameMachine<P> m;
        m.set_ds_word(ds::cam_target, target);
        m.set_ds_word(uint16_t(fig + 6), 0x0155);
        CallLog log;
        log.answers["m3d_vec_add"] = {0x2468};
        Fake& turn = WATCH_SHARED(m, log, Rid, m3d_rotate_y_neg, "ww");
        WATCH_SHARED(m, log, Rid, m3d_vec_add, "ww");
        Fake& aim = m.fake(Rid::cam_aim_at_target);
        ASSERT_TRUE(m.call(Rid::cam_build_view).returned);
        ASSERT_EQ(turn.count(), 1u);
        const uint16_t local = turn.arg(0, 0);
        EXPECT_EQ(log.lines, (std::vector<std::string>{"m3d_rotate_y_neg(" + hex_word(local) + ",0155)",
                                                       "m3d_vec_add(" + hex_word(fig) + "," + hex_word(local) + ")"}));
        ASSERT_EQ(aim.count(), 1u);
        EXPECT_EQ(aim.arg(0, 0), 0x2468);
    }
}

// The capture copies the subject's position into its frame's vector and
// passes that copy to m3d_vec_sub (camera minus subject); the difference is
// copied back into the same vector, turned there by minus the heading and
// stored as the follow offset.
TYPED_TEST(CameraTracking, CaptureSubtractsACopyOfTheSubjectInItsFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    constexpr uint16_t DIFFERENCE = 0x2000;  // the test's own place for m3d_vec_sub's result
    struct Case {
        uint16_t target, subject;
        V3 position;
        uint16_t heading;
    };
    for (const Case c : {Case{1, ds::opponent_figure, {400, 0, -300}, 256}, Case{2, ds::player_figure, {-400, 0, 300}, 0},
                         Case{3, ds::boxers_midpoint, {0, 1000, 0}, 512}}) {
        SCOPED_TRACE(c.target);
        GameMachine<P> m;
        two_boxers(m);
        m.set_ds_word(ds::cam_target, c.target);
        put_vec(m, ds::camera_position, {-1500, 900, 2200});
        put_vec(m, DIFFERENCE, {11, 22, 33});
        V3 seen{};
        Fake& sub = m.fake(Rid::m3d_vec_sub);
        sub.action = [&] {
            seen = vec_at(m, sub.calls.back().args[1]);
            cpu_regs.AX = DIFFERENCE;
        };
        V3 turned{};
        Fake& turn = m.fake(Rid::m3d_rotate_y_neg);
        turn.action = [&] { turned = vec_at(m, turn.calls.back().args[0]); };
        ASSERT_TRUE(m.call(Rid::cam_capture_follow_offset).returned);
        ASSERT_EQ(sub.count(), 1u);
        ASSERT_EQ(turn.count(), 1u);
        const uint16_t local = sub.arg(0, 1);
        EXPECT_EQ(sub.arg(0, 0), ds::camera_position);
        EXPECT_NE(local, c.subject) << "the subject is passed as the frame's copy";
        EXPECT_GT(local, 0xFE00) << "the copy lies in the routine's frame";
        EXPECT_EQ(seen, c.position);
        EXPECT_EQ(turn.arg(0, 0), local);
        EXPECT_EQ(turn.arg(0, 1), uint16_t(0u - c.heading));
        EXPECT_EQ(turned, (V3{11, 22, 33}));
        EXPECT_EQ(vec_at(m, ds::cam_follow_offset), (V3{11, 22, 33}));
    }
}

// The eye sits between the viewing boxer's joints 13 and 22, turned into
// the world by its heading; it looks at the other boxer's position at the
// height of that boxer's joint 22.
TYPED_TEST(CameraTracking, EyeViewSitsInTheViewersHeadAndLooksAtTheOther) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    const uint16_t p = ds::player_figure, q = ds::opponent_figure;
    put_vec(m, p, {100, 0, 200});
    m.set_ds_word(uint16_t(p + 6), 256);
    put_vec(m, uint16_t(p + 0x56), {10, 1500, 30});  // joint 13
    put_vec(m, uint16_t(p + 0x8C), {30, 1300, 10});  // joint 22: midpoint (20, 1400, 20)
    put_vec(m, q, {-500, 0, 900});
    put_vec(m, uint16_t(q + 0x8C), {7, 1250, 9});
    Fake& aim = m.fake(Rid::cam_aim_at_target);
    V3 aimed{};
    aim.action = [&] { aimed = vec_at(m, aim.calls.back().args[0]); };
    ASSERT_TRUE(m.call(Rid::cam_eye_view, {p, q}).returned);
    EXPECT_EQ(vec_at(m, ds::camera_position), (V3{80, 1400, 220}));
    EXPECT_EQ(m.ds_word(ds::cam_zone_x), 1);
    EXPECT_EQ(m.ds_word(ds::cam_zone_z), 1);
    EXPECT_EQ(m.ds_word(ds::view_dirty), 1);
    EXPECT_EQ(aimed, (V3{-500, 1250, 900}));
}

// The eye view's calls: the CGA and Tandy programs build the viewer's turn
// before they take the eye point between its joints, the other two after;
// the turn is the heading negated, the eye point joints 22 and 13.
TYPED_TEST(CameraTracking, EyeViewOrderOfTurnAndEyePoint) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    constexpr bool matrix_first = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy>;
    GameMachine<P> m;
    const uint16_t p = ds::player_figure, q = ds::opponent_figure;
    m.set_ds_word(uint16_t(p + 6), 0x0123);
    CallLog log;
    WATCH_SHARED(m, log, Rid, m3d_vec_midpoint, "ww");
    Fake& turn = WATCH_SHARED(m, log, Rid, mod_rot_matrix_y, "ww");
    WATCH_SHARED(m, log, Rid, geo_mat3_mul_vec, "www");
    WATCH_SHARED(m, log, Rid, m3d_vec_add, "ww");
    m.fake(Rid::cam_place_eye);
    m.fake(Rid::cam_aim_at_target);
    ASSERT_TRUE(m.call(Rid::cam_eye_view, {p, q}).returned);
    const std::string mid = "m3d_vec_midpoint(" + hex_word(uint16_t(p + 0x8C)) + "," + hex_word(uint16_t(p + 0x56)) + ")";
    ASSERT_EQ(turn.count(), 1u);
    const std::string rot = "mod_rot_matrix_y(" + hex_word(turn.arg(0, 0)) + ",FEDD)";
    const std::vector<std::string> first = matrix_first ? std::vector<std::string>{rot, mid}
                                                        : std::vector<std::string>{mid, rot};
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{log.lines[0], log.lines[1]}), first);
    EXPECT_EQ(log.names()[2], "geo_mat3_mul_vec");
    EXPECT_EQ(log.names()[3], "m3d_vec_add");
}

// Zoom out when a tracked point comes within 5 units of the half angle,
// in when both lie more than 25 (horizontally) and 20 (vertically) inside;
// differences wrap at half a turn; the grid of views keeps the zoom.
TYPED_TEST(CameraTracking, AutoZoomThresholds) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    struct Case {
        int16_t dh, dv;
        uint16_t grid;
        int want;  // 1 out, -1 in, 0 none
    };
    const Case cases[] = {
        {95, 0, 0, 0},  {96, 0, 0, 1},   {0, 75, 0, 0},   {0, 76, 0, 1},   {-96, 0, 0, 1},
        {75, 0, 0, 0},  {74, 59, 0, -1}, {74, 60, 0, 0},  {-74, -59, 0, -1},
        {950, 0, 0, -1},  // 950 - 1024 = -74
        {-950, 0, 0, -1}, {600, 0, 0, 1},  // 600 - 1024 = -424
        {96, 0, 1, 0},    {74, 0, 1, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(ds::projection_scale, 100);
        m.set_ds_word(ds::projection_scale_vertical, 80);
        m.set_ds_word(ds::cam_target, 3);
        m.set_ds_word(ds::player_head_bearing, uint16_t(c.dh + 7));
        m.set_ds_word(ds::opponent_head_bearing, 7);
        m.set_ds_word(ds::player_head_elevation, uint16_t(c.dv - 3));
        m.set_ds_word(ds::opponent_head_elevation, uint16_t(-3));
        m.set_ds_word(ds::bout_grid_mode, c.grid);
        Fake& out = m.fake(Rid::cam_zoom_out);
        Fake& in = m.fake(Rid::cam_zoom_in);
        ASSERT_TRUE(m.call(Rid::cam_auto_zoom).returned);
        EXPECT_EQ(out.count(), c.want == 1 ? 1u : 0u) << c.dh << " " << c.dv << " " << c.grid;
        EXPECT_EQ(in.count(), c.want == -1 ? 1u : 0u) << c.dh << " " << c.dv << " " << c.grid;
    }
}

// The auto-zoom switch, the camera mode and the view flag are stored
// through AX, which keeps them; their six instructions, frame and far
// return among them, cost one cycle each.
TYPED_TEST(CameraTracking, StoreOnlySettersAreStoredAndLeftInAx) {
    using P = TypeParam;
    const std::pair<typename P::Rid, uint16_t> setters[] = {{P::Rid::cam_set_auto_zoom, P::ds::cam_auto_zoom_on},
                                                            {P::Rid::cam_set_mode, P::ds::camera_mode},
                                                            {P::Rid::cam_set_view_flag, P::ds::cam_view_flag}};
    for (const auto& [id, at] : setters)
        for (uint16_t v : {uint16_t(0), uint16_t(1), uint16_t(0x8001)}) {
            GameMachine<P> m;
            m.set_ds_word(at, 0x5A5A);
            cpu_regs.AX = 0x5A5A;
            const uint64_t start = cpu_cycles;
            const CallResult r = m.call(id, {v});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(m.ds_word(at), v) << at;
            EXPECT_EQ(r.regs.AX, v) << at;
            EXPECT_EQ(cpu_cycles - start, 6u) << at;
        }
}

// The follow setters' frames and bodies: the follow switch's store, test
// and jump (eight, ten with PUSH CS and its call), the target setter's two stores,
// test and jump and its redraw word (eleven, thirteen with PUSH CS and
// the call: its 34 bytes hold no far CALL).
TYPED_TEST(CameraTracking, TheFollowSettersChargeTheirFramesAndBodies) {
    using P = TypeParam;
    for (uint16_t v : {uint16_t(0), uint16_t(1)}) {
        GameMachine<P> m;
        m.fake(P::Rid::cam_capture_follow_offset);
        m.set_ds_word(P::ds::cam_follow, v);
        uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::cam_set_follow_target, {uint16_t(2)}).returned);
        EXPECT_EQ(cpu_cycles - start, v != 0 ? 13u : 11u) << v;
        start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::cam_set_follow_offset, {v}).returned);
        EXPECT_EQ(cpu_cycles - start, v != 0 ? 10u : 8u) << v;
    }
}

// The target setter's 34 bytes put its call's return 1Ah bytes in, at the
// redraw word's store, which the way without the call reaches there too.
TYPED_TEST(CameraTracking, TheTargetSetterReturnsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::cam_set_follow_target).off;
    for (uint16_t v : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(v);
        GameMachine<P> m;
        std::vector<uint16_t> returns;
        m.fake(P::Rid::cam_capture_follow_offset).action = [&m, &returns, entry] {
            returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
        };
        m.set_ds_word(P::ds::cam_follow, v);
        BlockStamps blocks;
        ASSERT_TRUE(m.call(P::Rid::cam_set_follow_target, {uint16_t(2)}).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x22);
        EXPECT_EQ(returns, v ? std::vector<uint16_t>{0x1A} : std::vector<uint16_t>{});
        EXPECT_EQ(ips, v ? (std::vector<uint16_t>{0, 0, 0x1A}) : (std::vector<uint16_t>{0, 0x1A}));
    }
}

// The start-up's own instructions around its two calls fill its 36 bytes:
// 13 with far calls, 14 with PUSH CS and a near call; no frame fits too.
TYPED_TEST(CameraTracking, InitChargesWhatItsBytesHold) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::cam_render_view);  // the callees stood in for charge nothing
    m.fake(P::Rid::m3d_div_q14);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::cam_init).returned);
    const uint64_t own = cpu_cycles - start;
    EXPECT_GE(own, 13u);
    EXPECT_LE(own, 14u);
}

// With no frame the start-up's first push lands right below its return
// address: the camera's 0 and then the divisor 500 take that word, BP is
// stored nowhere, and each callee finds its arguments where those pushes
// put them (the camera number at entry SP - 2, the two division words at
// entry SP - 4 and - 2, each under CS and the return offset).
TYPED_TEST(CameraTracking, InitPushesItsCalleesArgumentsRightBelowItsReturn) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& view = m.fake(P::Rid::cam_render_view);
    Fake& div = m.fake(P::Rid::m3d_div_q14);
    div.action = [] { cpu_regs.AX = 3932; };
    constexpr uint16_t entry_sp = RoutineMachine::STACK_TOP - 4;  // RETF's two words
    cpu_regs.BP = 0xB0B0;
    const CallResult r = m.call(P::Rid::cam_init);
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(view.count(), 1u);
    ASSERT_EQ(div.count(), 1u);
    EXPECT_EQ(view.calls[0].regs.SP, uint16_t(entry_sp - 6));
    EXPECT_EQ(view.arg(0, 0), 0);
    EXPECT_EQ(div.calls[0].regs.SP, uint16_t(entry_sp - 8));
    EXPECT_EQ(div.arg(0, 0), 120);
    EXPECT_EQ(div.arg(0, 1), 500);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(entry_sp - 2)), 500);  // not the caller's BP
    EXPECT_EQ(r.regs.BP, 0xB0B0);
    EXPECT_EQ(m.ds_word(P::ds::current_camera), 16);  // the fake switched nothing
    EXPECT_EQ(m.ds_word(P::ds::cam_min_height_slope), 3932);
}

// Which points the zoom measures: both heads for target 3, the opponent's
// head against its joint 5 for target 1, the player's for any other.
TYPED_TEST(CameraTracking, AutoZoomMeasuresTheTrackedBoxer) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    struct Case {
        uint16_t target;
        int want;            // 1 out, -1 in, 0 none
        uint16_t joint_z;    // the depth handed to both arctangents; 0 for none
    };
    const Case cases[] = {{3, 1, 0}, {1, -1, 61}, {2, 0, 51}, {0, 0, 51}, {7, 0, 51}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(ds::projection_scale, 100);
        m.set_ds_word(ds::projection_scale_vertical, 80);
        m.set_ds_word(ds::cam_target, c.target);
        // Heads: the player's at 200, the opponent's at 0; joint 5: the
        // player's at 120, the opponent's at 0 (the fake arctangent gives x).
        m.set_ds_word(ds::player_head_bearing, 200);
        m.set_ds_word(ds::opponent_head_bearing, 0);
        put_vec(m, uint16_t(ds::draw3d_player_view_joints + 30), {120, 0, 51});
        put_vec(m, uint16_t(ds::draw3d_opponent_view_joints + 30), {0, 0, 61});
        Fake& atan = m.fake(Rid::geo_atan2);
        atan.action = [&atan] { cpu_regs.AX = atan.calls.back().args[0]; };
        Fake& out = m.fake(Rid::cam_zoom_out);
        Fake& in = m.fake(Rid::cam_zoom_in);
        ASSERT_TRUE(m.call(Rid::cam_auto_zoom).returned);
        EXPECT_EQ(out.count(), c.want == 1 ? 1u : 0u) << c.target;
        EXPECT_EQ(in.count(), c.want == -1 ? 1u : 0u) << c.target;
        ASSERT_EQ(atan.count(), c.joint_z ? 2u : 0u) << c.target;
        for (size_t i = 0; i < atan.count(); i++) EXPECT_EQ(atan.arg(i, 1), c.joint_z) << c.target;
    }
}

// Each difference loads its first word and takes the second from it: the
// aimed point's word before the eye's, the player's head word before the
// opponent's; each arctangent of a joint pushes its depth before the word
// beside it, and the head word is taken after the call.
TYPED_TEST(CameraTracking, DifferencesTakeTheirFirstWordFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    constexpr uint16_t L = 0x9000;  // the aimed point, the test's own place
    const uint16_t eye = ds::camera_position, j5 = uint16_t(ds::draw3d_opponent_view_joints + 30);
    const uint16_t pb = ds::player_head_bearing, ob = ds::opponent_head_bearing;
    const uint16_t pe = ds::player_head_elevation, oe = ds::opponent_head_elevation;
    const struct {
        const char* name;
        uint16_t target;  // the zoom's; 0xFFFF: the aim
        std::vector<uint16_t> named, want;
    } cases[] = {
        {"aim", 0xFFFF,
         {L, uint16_t(L + 2), uint16_t(L + 4), eye, uint16_t(eye + 2), uint16_t(eye + 4)},
         {L, eye, uint16_t(L + 2), uint16_t(eye + 2), uint16_t(L + 4), uint16_t(eye + 4)}},
        {"zoom on both heads", 3, {pb, ob, pe, oe}, {pb, ob, pe, oe}},
        {"zoom on the opponent's joint", 1,
         {j5, uint16_t(j5 + 2), uint16_t(j5 + 4), ob, oe},
         {uint16_t(j5 + 4), j5, ob, uint16_t(j5 + 4), uint16_t(j5 + 2), oe}},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.set_ds_word(ds::cam_target, c.target);
        m.fake(Rid::geo_atan2);
        m.fake(Rid::cam_zoom_out);
        m.fake(Rid::cam_zoom_in);
        m.fake(Rid::cam_apply_view);
        const uint32_t base = uint32_t(P::dgroup) * 16;
        std::vector<uint16_t> got;
        {
            ReadLog log;
            if (c.target == 0xFFFF)
                ASSERT_TRUE(m.call(Rid::cam_aim_at_target, {L}).returned);
            else
                ASSERT_TRUE(m.call(Rid::cam_auto_zoom).returned);
            for (const ReadSeen& r : log.all())
                for (uint16_t w : c.named)
                    if (r.linear == base + w && r.width == 2) got.push_back(w);
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// The eye's view makes each address from its figures' words as it needs
// them: P at both joints of the midpoint, at the heading and at the sum,
// Q only after the eye is placed; the eye's move reads its goal only after
// the snap's test, on either way. P and Q the two arguments, S the snap.
TYPED_TEST(CameraTracking, TheEyeRoutinesReadTheirArgumentsWhereTheyPushThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid routine;
        uint16_t snap;
        const char* want;
    } cases[] = {{Rid::cam_eye_view, 0, "PPPPQ"}, {Rid::cam_move_eye_toward, 1, "SP"}, {Rid::cam_move_eye_toward, 0, "SP"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        for (Rid r : {Rid::m3d_vec_midpoint, Rid::mod_rot_matrix_y, Rid::geo_mat3_mul_vec, Rid::m3d_vec_add,
                      Rid::cam_place_eye, Rid::cam_aim_at_target, Rid::m3d_vec_sub})
            m.fake(r);
        m.set_ds_word(P::ds::cam_snap, c.snap);
        const uint32_t ds = uint32_t(P::dgroup) * 16, args = ds + RoutineMachine::STACK_TOP - 4;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.routine, {uint16_t(0x9000), uint16_t(0x9400)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == args) got += 'P';
                if (r.linear == args + 2) got += 'Q';
                if (r.linear == ds + P::ds::cam_snap) got += 'S';
            }
        }
        EXPECT_EQ(got, c.want) << P::addr[size_t(c.routine)].name << " " << c.snap;
    }
}

// Blending two slots: step 0 is the first slot's camera, the last step the
// second's, halfway the angles pass through 0 as plain numbers; a total of
// 0 counts as the whole way.
// The blend's fraction pushes its total, then its step, each read from the
// frame as it is pushed. T the total ([BP+10]), S the step ([BP+12]).
TYPED_TEST(CameraTracking, TheBlendsFractionReadsTheTotalBeforeTheStep) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    for (Rid r : {Rid::m3d_div_q14, Rid::m3d_lerp_q14, Rid::cam_place_eye, Rid::cam_apply_view, Rid::cam_set_projection})
        m.fake(r);
    const uint32_t args = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 8;
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::cam_blend_slots, {uint16_t(2), uint16_t(5), uint16_t(8), uint16_t(3)}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear == args + 4) got += 'T';
            if (r.linear == args + 6) got += 'S';
        }
    }
    EXPECT_EQ(got, "TS");
}

TYPED_TEST(CameraTracking, BlendRunsFromTheFirstSlotToTheSecond) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    struct Case {
        uint16_t step, total;
        V3 eye;
        int16_t heading, pitch, half;
    };
    const Case cases[] = {
        {0, 8, {1000, 500, -2000}, 500, 20, 60},
        {8, 8, {-3000, 1500, 4000}, -500, -40, 120},
        {4, 8, {-1000, 1000, 1000}, 0, -10, 90},
        {3, 0, {-3000, 1500, 4000}, -500, -40, 120},
    };
    const int16_t a[6] = {1000, 500, -2000, 500, 20, 60}, b[6] = {-3000, 1500, 4000, -500, -40, 120};
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (int w = 0; w < 6; w++) {
            m.set_ds_word(uint16_t(ds::camera_slots + 26 * 2 + 2 * w), uint16_t(a[w]));
            m.set_ds_word(uint16_t(ds::camera_slots + 26 * 5 + 2 * w), uint16_t(b[w]));
        }
        Fake& view = m.fake(Rid::cam_apply_view);
        Fake& projection = m.fake(Rid::cam_set_projection);
        {
            EntryCharge charge;
            ASSERT_TRUE(m.call(Rid::cam_blend_slots, {uint16_t(2), uint16_t(5), c.total, c.step}).returned);
            // After the view angle's call: MOV SP,BP; POP BP; RETF.
            ASSERT_FALSE(charge.charges().empty());
            EXPECT_EQ(charge.charges().back(), 3u);
        }
        EXPECT_EQ(vec_at(m, ds::camera_position), c.eye) << c.step << "/" << c.total;
        EXPECT_EQ(m.ds_word(ds::cam_snap), 1);
        ASSERT_EQ(view.count(), 1u);
        EXPECT_EQ(int16_t(view.arg(0, 0)), c.heading);
        EXPECT_EQ(int16_t(view.arg(0, 1)), c.pitch);
        ASSERT_EQ(projection.count(), 1u);
        EXPECT_EQ(int16_t(projection.arg(0, 0)), c.half);
    }
}

// The blend keeps its values in a twelve-byte frame, where the eye's placing
// (and the CGA program's inner entry) finds them: the records' addresses at
// [BP-2] and [BP-4], the eye at [BP-10] to [BP-6], the fraction at [BP-12].
// It blends the pitch before the heading.
// The blend's instructions from its entry up to the y blend's call are
// what its 95 bytes to the ADD SP after that call hold: 31, or 32 where
// the fraction's arguments are dropped by two POP CX.
TYPED_TEST(CameraTracking, BlendChargesWhatItsBytesHoldUpToTheYBlend) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    std::vector<uint64_t> lerps;
    m.fake(Rid::m3d_div_q14);
    m.fake(Rid::m3d_lerp_q14).action = [&lerps] { lerps.push_back(cpu_cycles); };
    for (Rid id : {Rid::cam_place_eye, Rid::cam_apply_view, Rid::cam_set_projection}) m.fake(id);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::cam_blend_slots, {uint16_t(1), uint16_t(2), uint16_t(4), uint16_t(1)}).returned);
    ASSERT_GE(lerps.size(), 2u);
    EXPECT_GE(lerps[1] - start, 31u);
    EXPECT_LE(lerps[1] - start, 32u);
}

// The 95 bytes up to the ADD SP after the y blend's call hold the x blend
// with the fraction pushed from AX, where its store left it; every later
// blend pushes it from [BP-12]. Letters: t a read of [BP-12], L a blend's
// call.
TYPED_TEST(CameraTracking, TheXBlendPushesTheFractionFromItsRegister) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.fake(Rid::m3d_div_q14).action = [] { cpu_regs.AX = 0x1234; };
    for (Rid id : {Rid::cam_place_eye, Rid::cam_apply_view, Rid::cam_set_projection}) m.fake(id);
    ReadLog log;
    std::vector<size_t> calls;
    uint16_t bp = 0;
    m.fake(Rid::m3d_lerp_q14).action = [&] { calls.push_back(log.all().size()), bp = cpu_regs.BP; };
    ASSERT_TRUE(m.call(Rid::cam_blend_slots, {uint16_t(1), uint16_t(2), uint16_t(4), uint16_t(1)}).returned);
    ASSERT_EQ(calls.size(), 6u);
    const uint32_t t = cpu_linear(cpu_regs.SS, uint16_t(bp - 12));
    std::string letters;
    for (size_t i = 0, k = 0; i <= log.all().size(); i++) {
        while (k < calls.size() && calls[k] == i) letters += 'L', k++;
        if (i < log.all().size() && log.all()[i].linear == t) letters += 't';
    }
    EXPECT_EQ(letters, "LtLtLtLtLtL");
}

// The y blend returns 5Fh bytes in, to the ADD SP,6 the CGA program's
// inner entry starts one byte inside: its call pushes that word and the
// run after it reports there.
TYPED_TEST(CameraTracking, BlendReturnsFromItsYBlendWhereTheInnerEntryPutsIt) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t entry = GameMachine<P>::far_to(Rid::cam_blend_slots).off;
    GameMachine<P> m;
    std::vector<uint16_t> returns;
    m.fake(Rid::m3d_div_q14);
    m.fake(Rid::m3d_lerp_q14).action = [&m, &returns, entry] {
        returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
    };
    for (Rid id : {Rid::cam_place_eye, Rid::cam_apply_view, Rid::cam_set_projection}) m.fake(id);
    BlockStamps blocks;
    ASSERT_TRUE(m.call(Rid::cam_blend_slots, {uint16_t(1), uint16_t(2), uint16_t(4), uint16_t(1)}).returned);
    ASSERT_GE(returns.size(), 2u);
    EXPECT_EQ(returns[1], 0x5F);
    const std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0xE2));
    EXPECT_NE(std::find(ips.begin(), ips.end(), uint16_t(entry + 0x5F)), ips.end());
}

// A camera number outside 1 to 8 stores nothing, but the store still runs
// its frame, the record's address (MOV, MOV, IMUL, ADD, MOV BX: made before
// the tests, on every path), its tests as far as they go (0 and the
// negative numbers leave at the first, 9 and 7FFFh at the second) and its
// way out.
TYPED_TEST(CameraTracking, StoreOutsideTheTrackingCamerasChargesItsTestsAndExit) {
    using P = TypeParam;
    const std::pair<uint16_t, uint64_t> cases[] = {{0, 11}, {0xFFFF, 11}, {0x8000, 11}, {9, 13}, {0x7FFF, 13}};
    for (const auto& [n, want] : cases) {
        GameMachine<P> m;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::cam_store_view, {n}).returned);
        EXPECT_EQ(cpu_cycles - start, want) << n;
    }
}

// The free reset's way out (POP BP, RETF) is charged on both paths: after
// the build, the mode's restore and the exit are at least three; with the
// head tracked, the frame, the test and the exit at least five.
TYPED_TEST(CameraTracking, ResetFreeChargesItsWayOutOnBothPaths) {
    using P = TypeParam;
    for (uint16_t tracking : {uint16_t(0), uint16_t(1)}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::head_tracking, tracking);
        uint64_t built = 0;
        m.fake(P::Rid::cam_build_view).action = [&built] { built = cpu_cycles; };
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::cam_reset_free).returned);
        if (tracking == 0)
            EXPECT_GE(cpu_cycles - built, 3u);
        else
            EXPECT_GE(cpu_cycles - start, 5u);
    }
}

TYPED_TEST(CameraTracking, BlendKeepsItsFrameAndTakesThePitchFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    GameMachine<P> m;
    const uint16_t a = uint16_t(ds::camera_slots + 26 * 3), b = uint16_t(ds::camera_slots + 26 * 7);
    for (uint16_t w = 0; w < 6; w++) {
        m.set_ds_word(uint16_t(a + 2 * w), uint16_t(0x100 + w));
        m.set_ds_word(uint16_t(b + 2 * w), uint16_t(0x200 + w));
    }
    CallLog log;
    log.answers["m3d_div_q14"] = {0x1234};
    WATCH_SHARED(m, log, Rid, m3d_div_q14, "ww");
    Fake* lerp = nullptr;
    lerp = &WATCH_SHARED(m, log, Rid, m3d_lerp_q14, "www",
                         [&lerp] { cpu_regs.AX = uint16_t(lerp->calls.back().args[0] | 0x8000); });
    std::vector<uint16_t> frame;  // [BP-12] up to [BP-2] at the eye's placing
    Fake* eye = nullptr;
    eye = &WATCH_SHARED(m, log, Rid, cam_place_eye, "", [&eye, &m, &frame] {
        const RegisterBlock& r = eye->calls.back().regs;
        for (int d = -12; d < 0; d += 2) frame.push_back(m.word(r.SS, uint16_t(r.BP + d)));
    });
    WATCH_SHARED(m, log, Rid, cam_apply_view, "ww");
    WATCH_SHARED(m, log, Rid, cam_set_projection, "w");
    ASSERT_TRUE(m.call(Rid::cam_blend_slots, {uint16_t(3), uint16_t(7), uint16_t(8), uint16_t(5)}).returned);
    const std::vector<std::string> want = {
        "m3d_div_q14(0005,0008)",        "m3d_lerp_q14(0100,0200,1234)", "m3d_lerp_q14(0101,0201,1234)",
        "m3d_lerp_q14(0102,0202,1234)",  "cam_place_eye()",              "m3d_lerp_q14(0104,0204,1234)",
        "m3d_lerp_q14(0103,0203,1234)",  "cam_apply_view(8103,8104)",    "m3d_lerp_q14(0105,0205,1234)",
        "cam_set_projection(8105)"};
    EXPECT_EQ(log.lines, want);
    ASSERT_EQ(eye->count(), 1u);
    const RegisterBlock& r = eye->calls[0].regs;
    EXPECT_EQ(eye->arg(0, 0), uint16_t(r.BP - 10)) << "the eye in the frame";
    EXPECT_EQ(r.SP, uint16_t(r.BP - 12 - 2 - 4)) << "twelve bytes of locals below BP";
    EXPECT_EQ(frame, (std::vector<uint16_t>{0x1234, 0x8100, 0x8101, 0x8102, b, a}));
}

// The reset re-aims the current camera with the mode cleared and puts the
// mode back; in an eye view it builds nothing. The EGA and CGA programs keep
// the mode on the stack before the eye-view test, so its word lies below
// the frame on both paths; the others keep it only when they build.
// Every stretch of the placement routines is charged: from the entry to the
// first call, between each two calls (their pushes and CALL at least) and
// from the last call to the return, on each way out, the early ones among
// them. The routine's callees are stood in for.
TYPED_TEST(CameraTracking, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::cam_apply_view, Rid::cam_zoom_out,       Rid::cam_zoom_in,
                           Rid::m3d_vec_midpoint, Rid::mod_rot_matrix_y, Rid::geo_mat3_mul_vec,
                           Rid::m3d_vec_add,    Rid::cam_place_eye,      Rid::cam_aim_at_target,
                           Rid::m3d_vec_sub,    Rid::m3d_rotate_y_neg,   Rid::cam_eye_view,
                           Rid::cam_orbit_point, Rid::cam_move_eye_toward, Rid::cam_auto_zoom,
                           Rid::m3d_div_q14,    Rid::m3d_lerp_q14,       Rid::cam_set_projection,
                           Rid::cam_store_view, Rid::cam_load_view,      Rid::draw3d_select_draw_items,
                           Rid::draw3d_set_view_params, Rid::cam_build_view, Rid::m3d_view_setup,
                           Rid::scene_prerender_background, Rid::geo_set_projection, Rid::cam_projection_tables};
    constexpr uint16_t V = 0x6000;  // the test's own vector
    struct Case {
        Rid routine;
        std::vector<std::pair<uint16_t, uint16_t>> words;  // data words set first
        std::vector<uint16_t> args;
        size_t calls;  // the way's calls, which shows it was taken
        const char* way;
    };
    const Case cases[] = {
        {Rid::cam_place_eye, {}, {P::ds::camera_position}, 0, "the eye where it was"},
        {Rid::cam_place_eye, {{V, 7}}, {V}, 0, "a moved eye"},
        {Rid::cam_aim_at_target, {{V, 100}}, {V}, 1, "aim"},
        {Rid::cam_auto_zoom, {{P::ds::bout_grid_mode, 1}}, {}, 0, "the grid"},
        {Rid::cam_auto_zoom, {{P::ds::cam_target, 3}, {P::ds::player_head_bearing, 200}}, {}, 1, "zoom out"},
        {Rid::cam_eye_view, {}, {P::ds::player_figure, P::ds::opponent_figure}, 6, "eye view"},
        {Rid::cam_capture_follow_offset, {{P::ds::cam_target, 0}}, {}, 0, "no target"},
        {Rid::cam_capture_follow_offset, {{P::ds::cam_target, 3}}, {}, 2, "the midpoint"},
        {Rid::cam_move_eye_toward, {{P::ds::cam_snap, 1}}, {V}, 1, "snap"},
        {Rid::cam_move_eye_toward, {{P::ds::cam_snap, 0}}, {V}, 3, "a quarter"},
        {Rid::cam_orbit_point, {}, {0, V}, 2, "orbit"},
        {Rid::cam_build_view, {{P::ds::view_from_player, 1}}, {}, 1, "the player's eyes"},
        {Rid::cam_build_view, {{P::ds::view_from_opponent, 1}}, {}, 1, "the opponent's eyes"},
        {Rid::cam_build_view, {{P::ds::camera_mode, 1}}, {}, 0, "held"},
        {Rid::cam_build_view, {{P::ds::cam_target, 0}}, {}, 0, "no target"},
        {Rid::cam_build_view, {{P::ds::cam_target, 3}, {P::ds::cam_follow, 1}, {P::ds::cam_auto_zoom_on, 1}}, {}, 4,
         "follow the midpoint, zoom"},
        {Rid::cam_build_view, {{P::ds::cam_target, 1}, {P::ds::cam_follow, 1}}, {}, 5, "follow a boxer"},
        {Rid::cam_blend_slots, {}, {0, 1, 1, 2}, 10, "blend"},
        {Rid::cam_clamp_position, {}, {V}, 1, "clamp"},
        {Rid::cam_render_view, {{P::ds::current_camera, 5}}, {5}, 0, "the current camera"},
        {Rid::cam_render_view, {{P::ds::current_camera, 5}}, {16}, 6, "the player's eyes"},
        {Rid::cam_set_projection, {}, {40}, 3, "projection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        geo_tables::write<P>(m);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        for (Rid id : callees)
            if (id != c.routine) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        uint16_t a[4] = {};  // the arguments, and words the routine does not read
        std::copy(c.args.begin(), c.args.end(), a);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1], a[2], a[3]}).returned);
        at.push_back(cpu_cycles);
        ASSERT_EQ(at.size(), c.calls + 2);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "the stretch before stop " << i;
    }
}


// The same ways with the callees logged: each stretch charges at least the
// pushes of its call's arguments and the CALL, and after a call with
// arguments its ADD SP (or POP CX); the zoom steps that move the angle too.
TYPED_TEST(CameraTracking, StretchesChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::pair<Rid, const char*> callees[] = {
        {Rid::cam_apply_view, "nn"},        {Rid::cam_zoom_out, ""},           {Rid::cam_zoom_in, ""},
        {Rid::m3d_vec_midpoint, "ww"},      {Rid::mod_rot_matrix_y, "wn"},     {Rid::geo_mat3_mul_vec, "www"},
        {Rid::m3d_vec_add, "ww"},           {Rid::cam_place_eye, "w"},         {Rid::cam_aim_at_target, "w"},
        {Rid::m3d_vec_sub, "ww"},           {Rid::m3d_rotate_y_neg, "wn"},     {Rid::cam_eye_view, "ww"},
        {Rid::cam_orbit_point, "nw"},       {Rid::cam_move_eye_toward, "w"},   {Rid::cam_auto_zoom, ""},
        {Rid::m3d_div_q14, "nn"},           {Rid::m3d_lerp_q14, "nnn"},        {Rid::cam_set_projection, "n"},
        {Rid::cam_store_view, "n"},         {Rid::cam_load_view, "n"},         {Rid::draw3d_select_draw_items, ""},
        {Rid::draw3d_set_view_params, ""},  {Rid::cam_build_view, ""},         {Rid::m3d_view_setup, ""},
        {Rid::scene_prerender_background, "n"}, {Rid::geo_set_projection, "nnnn"}, {Rid::cam_projection_tables, ""},
        {Rid::cam_capture_follow_offset, ""}};
    constexpr uint16_t V = 0x6000;  // the test's own vector
    struct Case {
        Rid routine;
        std::vector<std::pair<uint16_t, uint16_t>> words;  // data words set first
        std::vector<uint16_t> args;
        const char* way;
    };
    const Case cases[] = {
        {Rid::cam_orbit_point, {}, {0, V}, "orbit"},
        {Rid::cam_build_view, {{P::ds::cam_target, 3}, {P::ds::cam_follow, 1}, {P::ds::cam_auto_zoom_on, 1}}, {},
         "follow the midpoint, zoom"},
        {Rid::cam_build_view, {{P::ds::cam_target, 1}, {P::ds::cam_follow, 1}}, {}, "follow a boxer"},
        {Rid::cam_build_view, {{P::ds::cam_target, 2}}, {}, "aim at a boxer"},
        {Rid::cam_set_projection, {}, {40}, "projection"},
        {Rid::cam_zoom_in, {{P::ds::projection_scale, 40}}, {}, "zoom in"},
        {Rid::cam_zoom_out, {{P::ds::projection_scale, 40}}, {}, "zoom out"},
        {Rid::cam_aim_at_target, {{V, 100}}, {V}, "aim"},
        {Rid::cam_auto_zoom, {{P::ds::cam_target, 3}, {P::ds::player_head_bearing, 200}}, {}, "auto zoom"},
        {Rid::cam_eye_view, {}, {P::ds::player_figure, P::ds::opponent_figure}, "eye view"},
        {Rid::cam_capture_follow_offset, {{P::ds::cam_target, 3}}, {}, "the midpoint"},
        {Rid::cam_move_eye_toward, {{P::ds::cam_snap, 1}}, {V}, "snap"},
        // The quarter step leaves its calls' words to MOV SP,BP, no ADD SP
        // after any: TheQuarterStepLeavesItsCallsWordsToTheExit and the
        // placement stretches hold its charges exactly.
        {Rid::cam_clamp_position, {}, {V}, "clamp"},
        {Rid::cam_render_view, {{P::ds::current_camera, 5}}, {16}, "the player's eyes"},
        {Rid::cam_render_view, {{P::ds::current_camera, 5}}, {3}, "another camera"},
        {Rid::cam_apply_view, {{P::ds::cam_snap, 0}}, {100, 100}, "an eased turn"},
        {Rid::cam_reset_free, {}, {}, "the free camera"},
        {Rid::cam_load_view, {}, {3}, "a record"},
        {Rid::cam_load_view, {}, {16}, "no record"},
        {Rid::cam_init, {}, {}, "start-up"},
        {Rid::cam_render_preset, {}, {2}, "a preset"},
    };  // the blend pushes the pitch ahead of the heading's blend, a stretch before its view's call
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        geo_tables::write<P>(m);
        CallLog log;
        for (const auto& [id, format] : callees)
            if (id != c.routine) watch(m, log, id, format);
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        uint16_t a[4] = {};  // the arguments, and words the routine does not read
        std::copy(c.args.begin(), c.args.end(), a);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1], a[2], a[3]}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_FALSE(log.lines.empty());
    }
}

// The zoom's and the clamp's stretches as their bytes hold them, from each
// call to the next: the zoom's 300 bytes the grid's test, the target's
// cases (each arctangent's pushes and CALL, ADD SP and the difference's
// store after it), both normalisations and magnitudes, and each compare
// reached, the zoom out's JMP past the zoom in's tests to POP BP and RETF;
// the clamp's each product's pushes and CALL and the ADD SP after it.
TYPED_TEST(CameraTracking, TheZoomAndTheClampChargeEachStretch) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using Steps = std::vector<uint64_t>;
    struct Case {
        Rid routine;
        std::vector<std::pair<uint16_t, uint16_t>> words;
        uint16_t arg;
        Steps steps;
        const char* way;
    };
    constexpr uint16_t V = 0x6000;  // the test's own vector
    const Case cases[] = {
        {Rid::cam_auto_zoom, {{P::ds::bout_grid_mode, 1}}, 0, {4 + 2}, "the grid"},
        {Rid::cam_auto_zoom, {{P::ds::cam_target, 3}, {P::ds::player_head_bearing, 200}}, 0,
         {4 + 4 + 7 + 20 + 4 + 2, 1 + 2}, "out by the heading"},
        {Rid::cam_auto_zoom, {{P::ds::cam_target, 3}, {P::ds::player_head_elevation, 200}}, 0,
         {4 + 4 + 7 + 20 + 4 + 4 + 2, 1 + 2}, "out by the pitch"},
        {Rid::cam_auto_zoom, {{P::ds::cam_target, 3}, {P::ds::player_head_bearing, 90}}, 0,
         {4 + 4 + 7 + 20 + 4 + 4 + 4 + 2}, "neither"},
        {Rid::cam_auto_zoom, {{P::ds::cam_target, 3}}, 0, {4 + 4 + 7 + 20 + 4 + 4 + 4 + 4 + 2, 2}, "in"},
        {Rid::cam_auto_zoom, {{P::ds::cam_target, 1}}, 0, {4 + 4 + 3, 4 + 3, 4 + 1 + 20 + 16 + 2, 2},
         "in, on the opponent's joint"},
        {Rid::cam_auto_zoom, {{P::ds::cam_target, 2}}, 0, {4 + 4 + 3, 4 + 3, 4 + 20 + 16 + 2, 2},
         "in, on the player's joint"},
        // The frame and the pointer (3), three clamps (6 each), the excesses
        // (12), their tests (CMP and JG, the second's CMP and JLE where the
        // first fails), the first product's pushes (3); ADD SP and the
        // second's (5); the larger, the floor and the placement's push, PUSH
        // CS and CALL (4 + 4 + 3); POP CX, POP BP, RETF. Inside, the lift's
        // 0 (1) before the floor.
        {Rid::cam_clamp_position, {{V, 5000}, {V + 4, 2000}}, V, {3 + 18 + 12 + 2 + 3, 5, 4 + 4 + 3, 3}, "lifted"},
        {Rid::cam_clamp_position, {{V + 4, 2000}}, V, {3 + 18 + 12 + 4 + 3, 5, 4 + 4 + 3, 3}, "lifted by z"},
        {Rid::cam_clamp_position, {}, V, {3 + 18 + 12 + 4 + 1 + 4 + 3, 3}, "inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        std::vector<uint64_t> at;
        for (Rid id : {Rid::cam_zoom_out, Rid::cam_zoom_in, Rid::geo_atan2, Rid::geo_fixmul, Rid::cam_place_eye})
            m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        m.set_ds_word(P::ds::projection_scale, 100);
        m.set_ds_word(P::ds::projection_scale_vertical, 80);
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {c.arg}).returned);
        at.push_back(cpu_cycles);
        Steps steps;
        for (size_t i = 1; i < at.size(); i++) steps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(steps, c.steps);
    }
}

// The eye view's and the capture's frames, each call's pushes and CALL and
// the ADD SP after it, from each call to the next (the callees stood in for).
TYPED_TEST(CameraTracking, TheEyeViewAndTheCaptureChargeEachCallsWay) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using Steps = std::vector<uint64_t>;
    struct Case {
        Rid routine;
        uint16_t target;
        std::vector<uint16_t> args;
        Steps steps;
        const char* way;
    };
    // The eye view: the frame (3) and the first call's way (the midpoint's 7,
    // each joint's address made from P by MOV, ADD and PUSH, or the turn's 7,
    // P into BX first); ADD SP, the midpoint's copy through BX (1 + 7) or ADD
    // SP (1) and the other's way; the product's pushes (7); ADD SP,6 and the
    // sum's (5); ADD SP,4 and the placement's with PUSH CS (4); POP CX, Q into
    // BX, the aim point's three words and its PUSH CS and call (12); POP CX,
    // MOV SP,BP, POP BP, RETF.
    constexpr bool matrix_first = [] {
        if constexpr (requires { P::cam_eye_matrix_first; }) return bool(P::cam_eye_matrix_first);
        else return false;
    }();
    const Steps eye = matrix_first ? Steps{3 + 7, 1 + 7, 1 + 7 + 7, 5, 4, 12, 4}
                                            : Steps{3 + 7, 1 + 7 + 7, 1 + 7, 5, 4, 12, 4};
    const Case cases[] = {
        {Rid::cam_eye_view, 0, {P::ds::player_figure, P::ds::opponent_figure}, eye, "eye view"},
        // The frame (3), the target's dispatch (its load and the JMP to the
        // case search, three CMPs and JEs: 8; 2 in its case), the subject's
        // copy (6) and the difference's pushes (5); ADD SP, the copy through
        // BX and the turn's (1 + 7 + 6); ADD SP, the offset's copy, the end.
        {Rid::cam_capture_follow_offset, 3, {}, {3 + 8 + 2 + 6 + 5, 1 + 7 + 6, 1 + 6 + 3}, "the midpoint"},
        // The search's three CMPs and JEs and the JMP out (9).
        {Rid::cam_capture_follow_offset, 0, {}, {3 + 9 + 3}, "no target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        std::vector<uint64_t> at;
        for (Rid id : {Rid::m3d_vec_midpoint, Rid::mod_rot_matrix_y, Rid::geo_mat3_mul_vec, Rid::m3d_vec_add,
                       Rid::cam_place_eye, Rid::cam_aim_at_target, Rid::m3d_vec_sub, Rid::m3d_rotate_y_neg})
            m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        m.set_ds_word(P::ds::cam_target, c.target);
        uint16_t a[2] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1]}).returned);
        at.push_back(cpu_cycles);
        Steps steps;
        for (size_t i = 1; i < at.size(); i++) steps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(steps, c.steps);
    }
}

// The preset's frame, its call's push, PUSH CS and CALL, and after the call
// POP CX, the mode's store, POP BP and RETF; the CGA program's saved words
// add their test and, when the saved camera is not 11, their two copies.
TYPED_TEST(CameraTracking, ThePresetChargesItsFrameCallAndEnd) {
    using P = TypeParam;
    constexpr bool keeps = requires { P::cam_preset_keeps_camera; };
    for (uint16_t saved : {3, 11}) {
        GameMachine<P> m;
        std::vector<uint64_t> at{cpu_cycles};
        m.fake(P::Rid::cam_render_view).action = [&at] { at.push_back(cpu_cycles); };
        if constexpr (keeps) m.set_ds_word(P::ds::preset_saved_camera, saved);
        ASSERT_TRUE(m.call(P::Rid::cam_render_preset).returned);
        at.push_back(cpu_cycles);
        ASSERT_EQ(at.size(), 3u);
        const uint64_t before = 2 + (keeps ? 2 + (saved != 11 ? 4 : 0) : 0) + 4;
        EXPECT_EQ(at[1] - at[0], before) << saved;
        EXPECT_EQ(at[2] - at[1], 4u) << saved;
    }
}

TYPED_TEST(CameraTracking, ResetFreeBuildsUnheldAndKeepsTheMode) {
    using P = TypeParam;
    constexpr bool kept_first = requires { P::cam_reset_keeps_mode_first; };
    const uint16_t kept_at = uint16_t(RoutineMachine::STACK_TOP - 8);  // below the return address and BP
    for (uint16_t eye : {0, 1}) {
        const bool kept = !eye || kept_first;
        GameMachine<P> m;
        uint16_t mode_seen = 0xFFFF, snap_seen = 0xFFFF;
        Fake& build = m.fake(P::Rid::cam_build_view);
        build.action = [&] {
            mode_seen = m.ds_word(P::ds::camera_mode);
            snap_seen = m.ds_word(P::ds::cam_snap);
        };
        m.set_ds_word(P::ds::head_tracking, eye);
        m.set_ds_word(P::ds::camera_mode, 0x1357);
        m.set_ds_word(P::ds::cam_snap, 0);
        m.poke_word(P::dgroup, kept_at, 0xDEAD);
        cpu_regs.AX = 0x2468;
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::cam_reset_free);
        ASSERT_TRUE(r.returned);
        // The frame with its one word (3) and its exit (3), the test (2);
        // the keep (2) where it runs; the stores and the call (4) and the
        // mode put back (2) on a build.
        EXPECT_EQ(cpu_cycles - start, eye ? (kept_first ? 10u : 8u) : 16u) << eye;
        // AX comes back holding the mode wherever it was kept.
        EXPECT_EQ(r.regs.AX, kept ? 0x1357 : 0x2468) << eye;
        EXPECT_EQ(build.count(), eye ? 0u : 1u) << eye;
        EXPECT_EQ(m.ds_word(P::ds::camera_mode), 0x1357) << eye;
        if (!eye) {
            EXPECT_EQ(mode_seen, 0);
            EXPECT_EQ(snap_seen, 1);
        }
        EXPECT_EQ(m.word(r.regs.SS, kept_at), kept ? 0x1357 : 0xDEAD) << eye;
    }
}

// The eye's placement by the path taken: the frame and the pointer; each
// word loaded, compared and jumped on, up to the first that differs; on a
// move the three copies, the x loaded again, each zone's CMPs and jumps to
// its store (4 above 1000, 5 between, 6 below -1000) and the two flags;
// POP BP and RETF.
TYPED_TEST(CameraPlacement, PlacingTheEyeChargesItsTestsAndZonesByPath) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t V = 0x6000;
    struct Case {
        int16_t x, y, z;  // the eye stands at (0, 0, 0)
        uint64_t steps;
        const char* way;
    };
    const Case cases[] = {
        {0, 0, 0, 14, "where it stands"},
        {5000, 0, 0, 3 + 3 + 6 + 1 + 4 + 5 + 2 + 2, "x differs, zones 0 and 1"},
        {0, 7, 0, 3 + 6 + 6 + 1 + 5 + 5 + 2 + 2, "y differs, zones 1 and 1"},
        {0, 0, -5000, 3 + 9 + 6 + 1 + 5 + 6 + 2 + 2, "z differs, zones 1 and 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        m.set_ds_word(V, uint16_t(c.x));
        m.set_ds_word(uint16_t(V + 2), uint16_t(c.y));
        m.set_ds_word(uint16_t(V + 4), uint16_t(c.z));
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::cam_place_eye, {V}).returned);
        EXPECT_EQ(cpu_cycles - before, c.steps);
    }
}

// Aiming, stretch by stretch: the frame with its locals, the pointer, the
// three differences each loaded, taken and kept, and the first
// arctangent's pushes; its ADD SP, the heading kept and the length's
// pushes; the ADD SP and the pitch's pushes; the ADD SP, the two angles
// pushed, PUSH CS and the call; MOV SP,BP, POP BP, RETF. The callees
// stand in.
TYPED_TEST(CameraPlacement, AimingChargesEachStretch) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t V = 0x6000;
    GameMachine<P> m;
    m.set_ds_word(V, 100);
    std::vector<uint64_t> at;
    for (Rid id : {Rid::geo_atan2, Rid::geo_vector_length, Rid::cam_apply_view})
        m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
    at.push_back(cpu_cycles);
    ASSERT_TRUE(m.call(Rid::cam_aim_at_target, {V}).returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> got;
    for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(got, (std::vector<uint64_t>{16, 5, 4, 5, 3}));
}

// A camera's load, stretch by stretch: the frame with SI, the record's
// address by IMUL into SI (made on every path, the numbers of 16 and above
// too), the snap's store and the number's test; the record's push, or the
// angle 140 pushed; after the eye a CMP and JE for 0, 10 and 11 up to the
// one met; each call's pushes, PUSH CS and CALL and the ADD SP after it;
// the slot's six words copied (each MOV and store) and the number stored;
// POP SI, POP BP and RETF. The programs that mark a load measure the
// eye's distance and store the mark as well. The callees stand in.
TYPED_TEST(CameraTracking, LoadChargesEachStretchByThePathTaken) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr bool marks = requires { P::ds::camera_load_mark; };
    struct Case {
        uint16_t n;
        std::vector<uint64_t> stretches;
    };
    const uint64_t tail = 12 + 2 + 3;  // the copies, the number's store, the way out
    std::vector<Case> cases = {
        {16, {15, uint64_t(marks ? 5 : 4) + 2 + 3}},
        {0, {14, 7, 4}}, {10, {14, 9, 4}}, {11, {14, 11, 4}}, {3, {14, 10}},
    };
    for (Case& c : cases)
        if (c.n != 16) {
            if (marks)
                c.stretches.insert(c.stretches.end(), {4, 3 + tail});
            else
                c.stretches.push_back(1 + tail);
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        GameMachine<P> m;
        std::vector<uint64_t> at;
        for (Rid id : {Rid::cam_place_eye, Rid::cam_apply_view, Rid::cam_set_projection, Rid::geo_vector_length})
            m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::cam_load_view, {c.n}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> got;
        for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(got, c.stretches);
    }
}

// The store of a tracking camera: the frame and the two tests, the record's
// address (MOV, MOV, IMUL, ADD, MOV) and each of the twelve words loaded
// and stored, POP BP and RETF. A switch to the current camera: the frame,
// the number loaded and compared, the jump, POP BP and RETF. The free reset
// with the head tracked: the frame with its word (and the mode kept there
// first, where the program keeps it so), the test and its jump, and the way
// out (MOV SP,BP; POP BP; RETF).
TYPED_TEST(CameraTracking, StoreSwitchAndResetChargeTheirSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr bool kept_first = requires { requires P::cam_reset_keeps_mode_first; };
    {
        GameMachine<P> m;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::cam_store_view, {uint16_t(4)}).returned);
        EXPECT_EQ(cpu_cycles - start, 6u + 29u + 2u) << "the store";
    }
    {
        GameMachine<P> m;
        m.set_ds_word(P::ds::current_camera, 5);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(5)}).returned);
        EXPECT_EQ(cpu_cycles - start, 7u) << "the current camera";
    }
    {
        GameMachine<P> m;
        m.set_ds_word(P::ds::head_tracking, 1);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::cam_reset_free).returned);
        EXPECT_EQ(cpu_cycles - start, kept_first ? 10u : 8u) << "the reset with the head tracked";
    }
}

// A switch's stretch from the load to the draw items: POP CX, each eye-view
// flag's CMP, jump, value and store, the either word's MOV, OR, jump and
// store, and the switch's tick copied where the program keeps it.
TYPED_TEST(CameraTracking, SwitchChargesItsFlagsAfterTheLoad) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr bool ticks = requires { P::ds::camera_switch_frame; };
    GameMachine<P> m;
    m.set_ds_word(P::ds::current_camera, 5);
    uint64_t loaded = 0, selected = 0;
    for (Rid id : {Rid::cam_store_view, Rid::draw3d_set_view_params, Rid::cam_build_view, Rid::m3d_view_setup}) m.fake(id);
    m.fake(Rid::cam_load_view).action = [&loaded] { loaded = cpu_cycles; };
    m.fake(Rid::draw3d_select_draw_items).action = [&selected] { selected = cpu_cycles; };
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(16)}).returned);
    EXPECT_EQ(selected - loaded, 13u + (ticks ? 2u : 0u) + 1u);  // and the CALL
}

// The quarter step takes back none of its calls' words until MOV SP,BP at
// its exit: the sum's two words go on below the difference's, the eye's
// one below both, each call finding the words of the ones before it still
// on the stack.
TYPED_TEST(CameraPlacement, TheQuarterStepLeavesItsCallsWordsToTheExit) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t V = 0x6000;
    GameMachine<P> m;
    static std::vector<uint16_t> sp;
    sp.clear();
    for (Rid id : {Rid::m3d_vec_sub, Rid::m3d_vec_add, Rid::cam_place_eye})
        m.fake(id).action = [] {
            sp.push_back(cpu_regs.SP);
            cpu_regs.AX = 0x6100;
        };
    const CallResult r = m.call(Rid::cam_move_eye_toward, {V});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(sp.size(), 3u);
    EXPECT_EQ(uint16_t(sp[0] - sp[1]), 4u) << "the sum's words below the difference's";
    EXPECT_EQ(uint16_t(sp[0] - sp[2]), 6u) << "the eye's word below both";
}

// The placement routines' stretches between their calls, to the
// instruction: each frame and its first test; a figure's joint addresses
// made from the pointer argument (MOV, ADD, PUSH each); a copy from a
// result's pointer (ADD SP, MOV BX,AX, three words by MOV and store); the
// quarter's divisor loaded once; the case search after the target's test
// (the JMP to it, a CMP and JE for each case up to the one met, the JMP out
// past them); the aim point's three words through the figure's pointer.
// The callees stand in.
TYPED_TEST(CameraPlacement, EachPlacementStretchChargesItsSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t V = 0x6000;
    struct Case {
        Rid routine;
        std::vector<std::pair<uint16_t, uint16_t>> words;
        std::vector<uint16_t> args;
        std::vector<uint64_t> stretches;
        const char* way;
    };
    const Case cases[] = {
        {Rid::cam_move_eye_toward, {{P::ds::cam_snap, 1}}, {V}, {8, 4}, "a snap"},
        {Rid::cam_move_eye_toward, {}, {V}, {9, 25, 3, 3}, "a quarter of the way"},
        {Rid::cam_capture_follow_offset, {{P::ds::cam_target, 1}}, {}, {20, 14, 10}, "the opponent"},
        {Rid::cam_capture_follow_offset, {{P::ds::cam_target, 2}}, {}, {22, 14, 10}, "the player"},
        {Rid::cam_capture_follow_offset, {{P::ds::cam_target, 5}}, {}, {15}, "no case"},
        {Rid::cam_orbit_point, {}, {0, V}, {12, 4, 3}, "the orbit point"},
        {Rid::cam_build_view, {{P::ds::view_from_player, 1}}, {}, {11, 6}, "the player's eyes"},
        {Rid::cam_build_view, {{P::ds::cam_target, 2}}, {}, {33, 6, 4, 7}, "aim at the player"},
        {Rid::cam_build_view, {{P::ds::cam_target, 7}}, {}, {5 + 3 + 4 + 3 + 8 + 3 + 3}, "no case"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        std::vector<uint64_t> at;
        for (Rid id : {Rid::m3d_vec_sub, Rid::m3d_vec_add, Rid::m3d_vec_midpoint, Rid::mod_rot_matrix_y,
                       Rid::geo_mat3_mul_vec, Rid::m3d_rotate_y_neg, Rid::cam_place_eye, Rid::cam_aim_at_target,
                       Rid::cam_orbit_point, Rid::cam_move_eye_toward, Rid::cam_auto_zoom, Rid::cam_eye_view})
            if (id != c.routine) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        uint16_t a[2] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1]}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> got;
        for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(got, c.stretches);
    }
}

}  // namespace
