// A ring post: its width is the scale over its distance while the ring's
// detail word is set, 0 (a line, nothing divided) while it is 0. The
// platform reads its colour words at each call that pushes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/return_words.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"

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

// A post reads the detail word before anything else; with detail, the
// first point's index for its distance and the scale's high word before its
// low one; then, for the band, the pair's pointer, the colour and both
// indices again, so a pair changed during the distance's call is drawn as
// it now stands. D detail, P the pair's pointer, C the colour, J and I the
// pair's words, H and L the scale's.
TYPED_TEST(Draw3dRingReadings, APostReadsItsPairWhereItUsesIt) {
    using P = TypeParam;
    const struct {
        uint16_t detail;
        const char* want;
    } cases[] = {{0, "DPCJI"}, {1, "DPJHLPCJI"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.set_ds_dword(P::ds::draw3d_post_width_scale, 12000);
        m.set_ds_word(P::ds::object_detail, c.detail);
        m.set_ds_word(PAIR, 5);
        m.set_ds_word(PAIR + 2, 6);
        m.fake(P::Rid::m3d_vec_length).action = [&m] {
            cpu_regs.AX = 1200;
            m.set_ds_word(PAIR, 7);
            m.set_ds_word(PAIR + 2, 8);
        };
        m.fake(P::Rid::geo_udiv32);
        Fake& shape = m.fake(P::Rid::draw3d_model_shape);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        const uint32_t args = ds + RoutineMachine::STACK_TOP - 4;  // [BP+6] and [BP+8]
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::draw3d_ring_post, {PAIR, uint16_t(44)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == ds + P::ds::object_detail) got += 'D';
                if (r.linear == args) got += 'P';
                if (r.linear == args + 2) got += 'C';
                if (r.linear == ds + PAIR) got += 'J';
                if (r.linear == ds + PAIR + 2) got += 'I';
                if (r.linear == ds + P::ds::draw3d_post_width_scale + 2) got += 'H';
                if (r.linear == ds + P::ds::draw3d_post_width_scale) got += 'L';
            }
        }
        EXPECT_EQ(got, c.want) << c.detail;
        ASSERT_EQ(shape.count(), 1u);
        EXPECT_EQ(shape.arg(0, 2), c.detail ? 8 : 6) << c.detail;
        EXPECT_EQ(shape.arg(0, 3), c.detail ? 7 : 5) << c.detail;
    }
}

// Each side's flag is found from the camera's zone x, then its zone z, read
// afresh for each side, then the flag itself. X and Z the zones, F a flag.
TYPED_TEST(Draw3dRingReadings, EachSideReadsTheZonesThenItsFlag) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid routine;
        uint16_t arg;
    } cases[] = {{Rid::draw3d_objects, 0}, {Rid::draw3d_overlay_objects, 0}, {Rid::draw3d_ring_platform, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.routine)].name);
        GameMachine<P> m;
        m.set_ds_word(P::ds::object_detail, 1);
        m.set_ds_word(P::ds::cam_zone_x, 1), m.set_ds_word(P::ds::cam_zone_z, 1);
        for (Rid r : {Rid::draw3d_side_rigging, Rid::draw3d_ring_platform, Rid::surf_clip_to_view_inner,
                      Rid::surf_clip_to_view, Rid::ui_draw_band_lines, Rid::draw3d_face})
            if (r != c.routine) m.fake(r);
        const uint32_t ds = uint32_t(P::dgroup) * 16, flags = ds + P::ds::draw3d_ring_far_sides;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.routine, {c.arg}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == ds + P::ds::cam_zone_x) got += 'X';
                if (r.linear == ds + P::ds::cam_zone_z) got += 'Z';
                if (r.linear >= flags && r.linear < flags + 72) got += 'F';
            }
        }
        EXPECT_EQ(got, "XZFXZFXZFXZF");
    }
}

// A rope or an outline edge pushes its words from memory, the last argument
// first: the colour, then the pair's first index, then its second. Only SI
// outlives the part's call, so each rope loads the list's pointer from the
// frame again after its colour; the outline reads its argument once, at the
// test of a solid platform. C the colour, A the argument word, J and I a
// pair's first and second words.
TYPED_TEST(Draw3dRingReadings, ALinePushesItsColourThenItsPairFromMemory) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t ROPES = 0x9900;  // the test's own place: three pairs
    const struct {
        Rid routine;
        uint16_t arg, pairs, colours, colour_step;
        const char* want;
    } cases[] = {
        {Rid::draw3d_ring_ropes, ROPES, ROPES, P::ds::draw3d_rope_colours, 2, "CAJICAJICAJI"},
        {Rid::draw3d_ring_platform, 0, P::ds::draw3d_ring_outline_edges, P::ds::draw3d_ring_side_colour, 0,
         "ACJICJICJICJI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.routine)].name);
        GameMachine<P> m;
        m.fake(Rid::draw3d_model_part);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.routine, {c.arg}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == ds + RoutineMachine::STACK_TOP - 2) got += 'A';
                for (uint32_t k = 0; k < 4; k++) {
                    if (r.linear == ds + c.colours + c.colour_step * k && (c.colour_step || k == 0)) got += 'C';
                    if (r.linear == ds + c.pairs + 4 * k) got += 'J';
                    if (r.linear == ds + c.pairs + 4 * k + 2) got += 'I';
                }
            }
        }
        EXPECT_EQ(got, c.want);
    }
}

// A side clears the dirty object, then reads its argument, its post's
// colour and its points; after the post's call it reads its argument again
// for its ropes. A the argument, W the store, C, Q and R the side's colour,
// points and ropes words. A post that changes the argument moves the ropes.
TYPED_TEST(Draw3dRingReadings, ASideReadsItsArgumentAgainForItsRopes) {
    using P = TypeParam;
    using d = typename P::ds;
    GameMachine<P> m;
    const uint32_t ds = uint32_t(P::dgroup) * 16, arg = ds + RoutineMachine::STACK_TOP - 2;
    m.set_ds_word(uint16_t(d::draw3d_rope_pairs + 2), 0x1111);
    m.set_ds_word(uint16_t(d::draw3d_rope_pairs + 6), 0x3333);
    m.fake(P::Rid::draw3d_ring_post).action = [&m] { m.poke_word(P::dgroup, RoutineMachine::STACK_TOP - 2, 3); };
    Fake& ropes = m.fake(P::Rid::draw3d_ring_ropes);
    std::string got;
    {
        ReadLog log;
        WriteWatch store(ds + d::draw3d_dirty_object, [](uint32_t at, uint16_t) { read_log_detail::seen.push_back({at, 0}); });
        ASSERT_TRUE(m.call(P::Rid::draw3d_side_rigging, {uint16_t(1)}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.width == 0) got += 'W';
            else if (r.linear == arg) got += 'A';
            else if (r.linear == ds + d::draw3d_post_colours + 2 || r.linear == ds + d::draw3d_post_colours + 6) got += 'C';
            else if (r.linear == ds + d::draw3d_post_points + 2 || r.linear == ds + d::draw3d_post_points + 6) got += 'Q';
            else if (r.linear == ds + d::draw3d_rope_pairs + 2 || r.linear == ds + d::draw3d_rope_pairs + 6) got += 'R';
        }
    }
    EXPECT_EQ(got, "WACQAR");
    ASSERT_EQ(ropes.count(), 1u);
    EXPECT_EQ(ropes.arg(0, 0), 0x3333);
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

// Each stretch between the ring's calls charges at least the pushes of its
// call's arguments and the CALL, and after a call with arguments its ADD SP
// (or POP CX) before the loop's jump back or the way out.
TYPED_TEST(Draw3dRingReadings, StretchesChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        uint16_t arg, detail;
    };
    const uint16_t PAIRS = 0x9900;  // the test's own place
    const Case cases[] = {
        {Rid::draw3d_ring_post, PAIRS, 1},     {Rid::draw3d_ring_post, PAIRS, 0},
        {Rid::draw3d_ring_ropes, PAIRS, 1},    {Rid::draw3d_ring_platform, 1, 1},
        {Rid::draw3d_ring_platform, 0, 1},     {Rid::draw3d_side_rigging, 1, 1},
        {Rid::draw3d_objects, 1, 1},           {Rid::draw3d_overlay_objects, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(P::addr[size_t(c.routine)].name) + " " + std::to_string(c.arg));
        GameMachine<P> m;
        m.set_ds_word(P::ds::object_detail, c.detail);
        // Sides 1 and 3 face away from the camera's zone.
        for (uint16_t s = 0; s < 4; s++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * s), s & 1);
        m.set_ds_word(P::ds::cam_zone_x, 0), m.set_ds_word(P::ds::cam_zone_z, 0);
        CallLog log;
        for (Rid id : {Rid::draw3d_ring_post, Rid::draw3d_ring_ropes, Rid::draw3d_ring_platform, Rid::draw3d_side_rigging})
            if (id != c.routine && !(c.routine == Rid::draw3d_side_rigging && id != Rid::draw3d_ring_post &&
                                     id != Rid::draw3d_ring_ropes))
                watch(m, log, id, id == Rid::draw3d_ring_post ? "wn" : "n");
        watch(m, log, Rid::draw3d_model_part, "wwnnn");
        watch(m, log, Rid::draw3d_model_shape, "wwnnnn");
        watch(m, log, Rid::draw3d_face, "wwwnnn");
        watch(m, log, Rid::m3d_vec_length, "w", [] { cpu_regs.AX = 100; });
        watch(m, log, Rid::geo_udiv32, "nnn");
        watch(m, log, Rid::surf_clip_to_view_inner, "");
        watch(m, log, Rid::surf_clip_to_view, "");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.routine, {c.arg, uint16_t(5)}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_FALSE(log.lines.empty());
    }
}

// A post's stretches: the frame and the detail's test (5); the pair's
// pointer, the point's index, its address by MOV DX,6, IMUL and ADD, PUSH
// and CALL (7); ADD SP, the length and the scale's two words pushed, CALL
// (5); ADD SP, the width kept and the JMP past the width's 0 (3); the
// pair's pointer into BX, the width, colour, i and j pushed, the two lists
// by MOV and PUSH, PUSH CS and CALL (11; at detail 0 after the width's 0);
// ADD SP, POP BP, RETF.
// A side's 44 bytes end in POP CX, POP BP and RETF, so the ropes' call
// returns 29h bytes in and the run after it reports there. The store of 0
// is XOR AX,AX and MOV [m],AX, the post's 4 bytes removed by ADD SP,4: the
// post's call returns 19h in, after ten instructions; six more to the
// ropes' call.
TYPED_TEST(Draw3dRingReadings, ASideReturnsFromItsRopesWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::draw3d_side_rigging).off;
    GameMachine<P> m;
    std::vector<uint16_t> returns, charges;
    const auto note = return_note(m, returns, entry);
    uint64_t last = cpu_cycles;
    const auto charged = [&] { charges.push_back(uint16_t(cpu_cycles - last)), last = cpu_cycles; };
    m.fake(P::Rid::draw3d_ring_post).action = [&] { note(), charged(); };
    m.fake(P::Rid::draw3d_ring_ropes).action = [&] { note(), charged(); };
    BlockStamps blocks;
    last = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::draw3d_side_rigging, {uint16_t(1)}).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x2C);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x19, 0x29}));
    EXPECT_EQ(charges, (std::vector<uint16_t>{10, 6}));
    ASSERT_FALSE(ips.empty());
    EXPECT_EQ(ips.back(), 0x29);
}

TYPED_TEST(Draw3dRingReadings, APostChargesItsAddressesPushesAndCalls) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::pair<uint16_t, std::vector<uint64_t>> cases[] = {{1, {12, 5, 3 + 11, 3}}, {0, {5 + 1 + 11, 3}}};
    for (const auto& [detail, want] : cases) {
        SCOPED_TRACE(detail);
        GameMachine<P> m;
        m.set_ds_word(P::ds::object_detail, detail);
        m.set_ds_word(PAIR, 5);
        m.set_ds_word(PAIR + 2, 6);
        std::vector<uint64_t> at;
        for (Rid id : {Rid::m3d_vec_length, Rid::geo_udiv32, Rid::draw3d_model_shape})
            m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::draw3d_ring_post, {PAIR, uint16_t(44)}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> got;
        for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(got, want);
    }
}

// The ring's fixed-count loops test their counter after each pass (INC,
// CMP, JL) and poll where they jump back: after every pass but the last.
// Every side's flag set, then every side's flag clear; the callees stand in.
TYPED_TEST(Draw3dRingReadings, TheLoopsPollOnlyWhereTheyJumpBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        std::vector<uint16_t> args;
        uint16_t behind;  // the far-side flags' value
        size_t polls;
        const char* way;
    };
    const Case cases[] = {
        {Rid::draw3d_ring_ropes, {PAIR}, 1, 2, "three ropes"},
        {Rid::draw3d_ring_platform, {1}, 0, 3, "the solid platform's four sides"},
        {Rid::draw3d_ring_platform, {0}, 0, 3, "the outline's four edges"},
        {Rid::draw3d_objects, {0}, 1, 3, "the far sides"},
        {Rid::draw3d_overlay_objects, {}, 0, 3, "the near sides"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        m.set_ds_word(P::ds::object_detail, 1);
        for (uint16_t w = 0; w < 36; w++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * w), c.behind);
        for (Rid r : {Rid::draw3d_model_part, Rid::draw3d_face, Rid::draw3d_side_rigging, Rid::draw3d_ring_platform,
                      Rid::surf_clip_to_view_inner, Rid::surf_clip_to_view, Rid::ui_draw_band_lines})
            if (r != c.routine) m.fake(r);
        uint16_t a[1] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(c.routine, {a[0]}).returned);
        EXPECT_EQ(trail.polls.size(), c.polls);
    }
}

// The ring passes' stretches between their calls: each side's flag found
// by its zone products, the side's offset, the two ADDs and its test; each
// side's call; the counter's INC, CMP and JL; the near depth's stores and
// the clip calls around them. The counter lives in SI across the calls, so
// each routine that loops saves SI after its frame and restores it before
// POP BP on every way out. Every side behind (the far pass) or every side
// in front (the near pass); the callees stand in.
TYPED_TEST(Draw3dRingReadings, EachSideChargesItsLookUpCallAndStep) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        uint16_t behind, arg, detail, picture;
        std::vector<uint64_t> stretches;
        const char* way;
    };
    const Case cases[] = {
        // The far pass's frame, SI's save and its detail test before its
        // first call; each side's POP CX after its call, in the stretch that
        // follows; POP SI, POP BP, RETF.
        {Rid::draw3d_objects, 1, 0, 1, 0, {6, 4, 17, 19, 19, 19, 6, 3}, "the far pass"},
        {Rid::draw3d_objects, 1, 0, 0, 0, {5 + 3}, "the far pass without the ring's detail"},
        {Rid::draw3d_overlay_objects, 0, 0, 1, 0, {4, 23, 19, 19, 19, 6, 3}, "the near pass"},
        {Rid::draw3d_overlay_objects, 0, 0, 0, 0, {4, 3 + 3 + 3}, "the near pass without the ring's detail"},
        // The band lines' CALL; the JMP to the way out.
        {Rid::draw3d_overlay_objects, 0, 0, 1, 1, {4, 3 + 1, 4}, "the near pass over a picture"},
        // The side's rigging: the frame, the object's store (XOR AX,AX and
        // the MOV), the side's word offset (MOV BX, SHL) and the post's
        // pushes, PUSH CS and CALL; ADD SP, the offset again and the ropes'
        // push, PUSH CS and CALL; POP CX, POP BP, RETF. It keeps no counter.
        {Rid::draw3d_side_rigging, 0, 0, 1, 0, {10, 6, 3}, "one side"},
        // The ropes: the frame, SI's save and clear; each rope's addresses
        // (6) and its part's pushes and call (9); ADD SP and the step.
        {Rid::draw3d_ring_ropes, 0, 0x9900, 1, 0, {4 + 6 + 9, 19, 19, 1 + 3 + 3}, "three ropes"},
        // The solid platform: the frame, SI's save, the test; the top face's
        // pushes and call (12); ADD SP and SI's clear; each side's look-up
        // (12) and face (12); ADD SP and the step.
        {Rid::draw3d_ring_platform, 0, 1, 1, 0, {5 + 12, 2 + 12 + 12, 28, 28, 28, 1 + 3 + 3}, "the solid platform"},
        // The outline: SI's clear; each edge's store and address (4) and its
        // part's pushes and call (9).
        {Rid::draw3d_ring_platform, 0, 0, 1, 0, {5 + 1 + 4 + 9, 17, 17, 17, 1 + 3 + 3}, "the outline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        m.set_ds_word(P::ds::object_detail, c.detail);
        m.set_ds_word(P::ds::draw3d_overlay_picture, c.picture);
        for (uint16_t w = 0; w < 36; w++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * w), c.behind);
        std::vector<uint64_t> at;
        for (Rid r : {Rid::draw3d_side_rigging, Rid::draw3d_ring_platform, Rid::surf_clip_to_view_inner,
                      Rid::surf_clip_to_view, Rid::draw3d_ring_post, Rid::draw3d_ring_ropes, Rid::ui_draw_band_lines,
                      Rid::draw3d_face, Rid::draw3d_model_part})
            if (r != c.routine) m.fake(r).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {c.arg}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> got;
        for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(got, c.stretches);
    }
}

}  // namespace
