// The figure's shoulders: the four polygons from the screen joints, with a
// zero direction taking the angle 0 whatever AX held; and the registers the
// figure routines keep below their frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/planar_reads.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FigureShoulders, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(FigureFrames, Vga, Ega, Cga, Tandy);

// The polygons handed to poly_fill_args: colour, count, then the vertices.
using Fills = std::vector<std::vector<int16_t>>;
template <class P>
void record_fills(GameMachine<P>& m, Fills& fills) {
    m.fake(P::Rid::poly_fill_args).action = [&fills] {
        std::vector<int16_t> f;
        const uint16_t at = uint16_t(cpu_regs.SP + 4);
        const uint16_t count = cpu_read_word(cpu_regs.SS, uint16_t(at + 2));
        for (uint16_t i = 0; i < 2 + 2 * count; i++) f.push_back(int16_t(cpu_read_word(cpu_regs.SS, uint16_t(at + 2 * i))));
        fills.push_back(f);
    };
}

// Every direction zero: each arm joint on its shoulder end and the spine
// joint on the neck. The angle is 0 in each of the three offset steps, so
// the offsets lie along x (W = 8: -8 across, the right cap's -12) and
// along y (-8 shrunk to -6), whatever the caller left in AX.
TYPED_TEST(FigureShoulders, ZeroDirectionsTakeTheAngleZero) {
    using P = TypeParam;
    constexpr uint16_t SCREEN = 0x9000, Q = 5, CP = 7;
    for (uint16_t ax : {uint16_t(0), uint16_t(0x100), uint16_t(0x2AA)}) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        auto joint = [&m](int j, int16_t x, int16_t y) {
            m.set_ds_word(uint16_t(SCREEN + 4 * j), uint16_t(x));
            m.set_ds_word(uint16_t(SCREEN + 4 * j + 2), uint16_t(y));
        };
        joint(4, 100, 100), joint(3, 100, 100), joint(6, 200, 100), joint(7, 200, 100);
        joint(5, 150, 90), joint(11, 150, 90);
        Fills fills;
        record_fills(m, fills);
        cpu_regs.AX = ax;
        ASSERT_TRUE(m.call(P::Rid::draw3d_shoulders, {SCREEN, Q, CP, uint16_t(8)}).returned);
        const Fills expected = {
            {CP, 4, 104, 100, 96, 97, 96, 103, 104, 103},      // left cap
            {CP, 4, 196, 100, 206, 97, 206, 103, 194, 103},    // right cap, half as wide again
            {Q, 4, 104, 103, 196, 103, 196, 100, 104, 100},    // the band
            {CP, 4, 104, 100, 196, 100, 206, 100, 96, 100},    // the chest, its lower corners raised
        };
        EXPECT_EQ(fills, expected) << "AX " << ax;
    }
}

// At detail 1 each routine's first edge is a constant-width one (six
// arguments). At that call the stack holds, below BP, the figure's 16 bytes
// of vertices and then SI; the leg routines have no locals and keep SI and
// then DI.
TYPED_TEST(FigureFrames, TheFigureKeepsSIAndTheLegsSIAndDI) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::vector<uint16_t> args;
        uint16_t below;                      // bytes from BP down to the last register kept
        std::vector<uint16_t> kept;          // the words under BP's locals, top down
    };
    constexpr uint16_t SI = 0x5111, DI = 0xD222;
    const Case cases[] = {
        {P::Rid::draw3d_figure, {0, 0, 1, 2, 3, 4}, 18, {SI}},
        {P::Rid::draw3d_thigh, {0, 0, 2, 5}, 4, {SI, DI}},
        {P::Rid::draw3d_lower_leg, {1, 1, 2, 3, 5, 6}, 4, {SI, DI}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_body_detail, 1);
        m.set_ds_word(P::ds::draw3d_trunk_style, 0);
        std::vector<std::pair<uint16_t, std::vector<uint16_t>>> seen;  // SP below BP, the kept words
        Fake& edge = m.fake(P::Rid::draw3d_model_shape);
        edge.action = [&seen, &c] {
            std::vector<uint16_t> kept;
            const uint16_t locals = uint16_t(c.below - 2 * c.kept.size());
            for (size_t i = 0; i < c.kept.size(); i++)
                kept.push_back(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - locals - 2 * (i + 1))));
            seen.push_back({uint16_t(cpu_regs.BP - cpu_regs.SP), kept});
        };
        cpu_regs.SI = SI, cpu_regs.DI = DI;
        CallResult r;
        switch (c.args.size()) {
        case 4: r = m.call(c.id, {c.args[0], c.args[1], c.args[2], c.args[3]}); break;
        default: r = m.call(c.id, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5]}); break;
        }
        ASSERT_TRUE(r.returned);
        ASSERT_FALSE(seen.empty());
        // Six argument words and the far return address below the kept registers.
        EXPECT_EQ(seen[0].first, c.below + 12 + 4) << P::addr[size_t(c.id)].name;
        EXPECT_EQ(seen[0].second, c.kept) << P::addr[size_t(c.id)].name;
        EXPECT_EQ(r.regs.SI, SI);
        EXPECT_EQ(r.regs.DI, DI);
    }
}

// Every stretch of the figure's trunk is charged, whatever its style: the
// ADD SP after each polygon, triangle and midpoint call, the pushes and
// CALL of the midpoints, and the way out's pops and RETF. Every joint lies
// in front (the near depth at -32768); the callees are stood in for.
TYPED_TEST(FigureFrames, EveryStretchOfTheTrunkIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t style : {0, 2, 3, 4, 5, 6}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_body_detail, 1);
        m.set_ds_word(P::ds::draw3d_trunk_style, style);
        m.set_ds_word(P::ds::draw3d_near_depth, 0x8000);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        for (Rid id : {Rid::draw3d_disc, Rid::draw3d_model_shape, Rid::draw3d_shoulders, Rid::draw3d_tapered_edge,
                       Rid::gfx_fill_triangle, Rid::gfx_put_pixel_clipped, Rid::m3d_vec_midpoint2, Rid::poly_fill,
                       Rid::poly_fill_args, Rid::surf_dirty_add_point})
            m.fake(id).action = [&at, id] {
                at.push_back(cpu_cycles);
                if (id == Rid::m3d_vec_midpoint2) cpu_regs.AX = 0x6000;
            };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::draw3d_figure, {0, 0, 1, 2, 3, 4}).returned);
        at.push_back(cpu_cycles);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "style " << style << ": the stretch before stop " << i;
    }
}

// Each stretch between the figure's calls, at every detail and trunk style
// with the arms drawn, and the shoulders' polygons, charges at least the
// pushes of its call's arguments and the CALL, and after a call with
// arguments its ADD SP. Every joint lies in front; the callees are stood in
// for.
TYPED_TEST(FigureFrames, StretchesChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        uint16_t detail, style;
    };
    std::vector<Case> cases;
    for (uint16_t detail : {1, 2, 3, 4})
        for (uint16_t style : {0, 2, 3, 4, 5, 6}) cases.push_back({Rid::draw3d_figure, detail, style});
    cases.push_back({Rid::draw3d_shoulders, 4, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE("detail " + std::to_string(c.detail) + " style " + std::to_string(c.style));
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.set_ds_word(P::ds::draw3d_body_detail, c.detail);
        m.set_ds_word(P::ds::draw3d_trunk_style, c.style);
        m.set_ds_word(P::ds::draw3d_near_depth, 0x8000);
        m.set_ds_word(P::ds::draw3d_shoulders_off, 0);
        CallLog log;
        watch(m, log, Rid::draw3d_disc, "nnnn");
        watch(m, log, Rid::draw3d_model_shape, "wwnnnn");
        if (c.routine != Rid::draw3d_shoulders) watch(m, log, Rid::draw3d_shoulders, "wnnn");
        watch(m, log, Rid::draw3d_tapered_edge, "wwnnnnn");
        watch(m, log, Rid::gfx_fill_triangle, "nnw");
        watch(m, log, Rid::gfx_put_pixel_clipped, "nnn");
        watch(m, log, Rid::m3d_vec_midpoint2, "ww", [] { cpu_regs.AX = 0x6000; });
        watch(m, log, Rid::poly_fill, "nnw");
        watch(m, log, Rid::poly_fill_args, "nnnnnnnn");  // the log keeps eight words
        watch(m, log, Rid::surf_dirty_add_point, "nw");
        CallStretches stretches(log);
        const CallResult r = c.routine == Rid::draw3d_shoulders
                                 ? m.call(c.routine, {uint16_t(P::ds::player_screen_points), 1, 2, 8})
                                 : m.call(c.routine, {0, 1, 1, 2, 3, 4});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_FALSE(log.lines.empty());
    }
}

// The shoulder step tests its switch word first and reads the near depth
// only when the switch lets it go on: DGROUP served from A000h with DS
// pointed there, the reads of the two words listed (the dirty extent's
// front test of joint 12 reads the near depth before).
TYPED_TEST(FigureShoulders, ShoulderSwitchReadBeforeTheNearDepth) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t SO = P::ds::draw3d_shoulders_off, ND = P::ds::draw3d_near_depth;
    for (uint16_t off : {0, 1}) {
        GameMachine<P> m;
        for (Rid r : {Rid::draw3d_model_shape, Rid::surf_dirty_add_point, Rid::draw3d_shoulders}) m.fake(r);
        m.set_ds_word(P::ds::draw3d_body_detail, 2);
        m.set_ds_word(P::ds::draw3d_trunk_style, 0);
        m.set_ds_word(SO, off);
        const std::vector<uint16_t> reads = data_segment_reads(P::dgroup, [&] {
            ASSERT_TRUE(m.call(Rid::draw3d_figure, {uint16_t(0), uint16_t(0), uint16_t(1), uint16_t(2), uint16_t(3), uint16_t(4)}).returned);
        });
        cpu_regs.DS = P::dgroup;
        std::vector<uint16_t> got;
        for (uint16_t at : reads)
            if (at == SO || at == ND) got.push_back(at);
        const std::vector<uint16_t> want = off ? std::vector<uint16_t>{ND, SO} : std::vector<uint16_t>{ND, SO, ND};
        EXPECT_EQ(got, want) << off;
    }
}

// The stretches between the legs' calls and their way out, to the
// instruction: the last call's ADD SP, the toe test's CMP and JNE, and the
// exit's POP DI, POP SI, POP BP and RETF. And the shoulders' first offset
// step: the arctangent's ADD SP, the angle kept and pushed for the cosine,
// the cosine negated and kept, the sine kept, and before each product the
// last one's ADD SP and its result kept (the sine negated for the third).
// The callees stand in; every joint lies in front.
TYPED_TEST(FigureFrames, LegsAndOffsetStepsChargeEachStretch) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::draw3d_model_shape, Rid::draw3d_tapered_edge, Rid::draw3d_disc,
                           Rid::gfx_put_pixel_clipped, Rid::geo_atan2,         Rid::geo_cos,
                           Rid::geo_sin,            Rid::geo_fixmul,          Rid::poly_fill_args};
    struct Case {
        Rid routine;
        uint16_t detail, toe;
        std::vector<uint16_t> args;
        size_t first;                     // the stretches compared, from the entry's
        std::vector<uint64_t> stretches;  // entry to the first call, call to call, the last to the return
        const char* way;
    };
    const uint16_t scr = P::ds::player_screen_points;
    const Case cases[] = {
        // the entry: the frame (4), the figure's two arrays (5 for figure 0,
        // 4 for the other), the side's joint (4 for side 0, 3 for side 1),
        // the detail's tests from 4 (2 each, as far as the one taken), a
        // lower leg's foot colour (3) between; then the first call's own
        {Rid::draw3d_thigh, 1, 0, {0, 0, 4, 9}, 0, {4 + 5 + 4 + 8 + 13, 5}, "a thigh as a line"},
        {Rid::draw3d_thigh, 0, 0, {0, 1, 4, 9}, 0, {4 + 5 + 3 + 8 + 5, 6, 5}, "a thigh as two pixels"},
        {Rid::draw3d_thigh, 3, 0, {1, 1, 4, 9}, 0, {4 + 4 + 3 + 4 + 13}, "the other figure's thigh at detail 3"},
        {Rid::draw3d_lower_leg, 1, 0, {0, 0, 4, 3, 9, 5}, 0, {4 + 5 + 4 + 3 + 8 + 13, 14, 7}, "a lower leg, no toe"},
        {Rid::draw3d_lower_leg, 1, 1, {1, 0, 4, 3, 9, 5}, 0, {4 + 4 + 4 + 3 + 8 + 13, 14, 13, 5},
         "the other figure's lower leg and its toe"},
        {Rid::draw3d_shoulders, 0, 0, {scr, 1, 2, 8}, 1, {4, 5, 5, 5, 7, 5}, "the first offset step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.set_ds_word(P::ds::draw3d_body_detail, c.detail);
        m.set_ds_word(P::ds::draw3d_toe_discs, c.toe);
        m.set_ds_word(P::ds::draw3d_near_depth, 0x8000);
        std::vector<uint64_t> at;
        for (Rid id : callees) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        uint16_t a[6] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1], a[2], a[3], a[4], a[5]}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> got;
        for (size_t i = c.first + 1; i < at.size() && got.size() < c.stretches.size(); i++) got.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(got, c.stretches);
    }
}

// The figure's start by its number: the frame with SI; the number's CMP and
// JNE for 0, then for 1; the arrays' two offsets and the base width copied
// (loaded from the third figure's pointers), and the JMP past the other
// cases. Then joint 12's front test and each dirty point's address (MOV,
// ADD), PUSH, the object's PUSH and CALL, with the ADD SP after it.
TYPED_TEST(FigureFrames, TheStartChargesItsNumbersCaseAndTheDirtyPoints) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::pair<uint16_t, uint64_t> cases[] = {{0, 4 + 2 + 4 + 1}, {1, 4 + 4 + 4 + 1}, {2, 4 + 4 + 6}};
    for (const auto& [n, start] : cases) {
        SCOPED_TRACE(n);
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_body_detail, 1);
        m.set_ds_word(P::ds::draw3d_trunk_style, 0);
        m.set_ds_word(P::ds::draw3d_near_depth, 0x8000);
        m.set_ds_word(P::ds::draw3d_extra_view_joints, P::ds::draw3d_player_view_joints);
        m.set_ds_word(P::ds::draw3d_extra_screen_joints, P::ds::player_screen_points);
        std::vector<uint64_t> at;
        m.fake(Rid::draw3d_model_shape);
        m.fake(Rid::surf_dirty_add_point).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::draw3d_figure, {n, 0, 1, 2, 3, 4}).returned);
        ASSERT_EQ(at.size(), 5u);
        std::vector<uint64_t> got;
        for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(got, (std::vector<uint64_t>{start + 3 + 5, 6, 6, 6}));
    }
}

// The shoulders' corners, between their offset steps: after each step's
// last product, ADD SP, MOV CL,2, the two three quarters, the three halves
// and the two rests (19); then the
// corners it gives, each word by MOV, its ADDs or SUBs and the store (the
// four of the first step 28, the three of each other 24); then the next
// step's direction and pushes (10) or the first polygon's pushes (20). The
// last polygon: ADD SP, the crossing's test (MOV, CMP, JLE), then the
// meeting point (the sum halved toward zero, the larger y: 9) or the top
// (the larger y, each end raised to it: 10), and its pushes (16 for three
// points, 20 for four); then ADD SP and the way out (4). The callees stand in.
TYPED_TEST(FigureShoulders, TheCornersAndTheLastPolygonChargeTheirWords) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    std::vector<uint64_t> at;
    for (Rid id : {Rid::geo_atan2, Rid::geo_cos, Rid::geo_sin, Rid::geo_fixmul})
        m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
    Fake& fill = m.fake(Rid::poly_fill_args);
    fill.action = [&at] { at.push_back(cpu_cycles); };
    at.push_back(cpu_cycles);
    ASSERT_TRUE(m.call(Rid::draw3d_shoulders, {uint16_t(P::ds::player_screen_points), 1, 2, 8}).returned);
    at.push_back(cpu_cycles);
    ASSERT_EQ(at.size(), 3u * 7u + 4u + 2u);
    ASSERT_EQ(fill.count(), 4u);
    const bool meeting = fill.arg(3, 1) == 3;
    EXPECT_EQ(at[8] - at[7], 19u + 28u + 10u);
    EXPECT_EQ(at[15] - at[14], 19u + 24u + 10u);
    EXPECT_EQ(at[22] - at[21], 19u + 24u + 20u);
    EXPECT_EQ(at[25] - at[24], 1u + 3u + (meeting ? 9u + 16u : 10u + 20u));
    EXPECT_EQ(at[26] - at[25], 1u + 4u);
}

// The body's detail, after the last dirty point's ADD SP: the detail's load,
// CMP 2 and JNE (with the width's CMP, JLE and cap at detail 2); the
// dispatch's CMP and jump for 1, then 2, then 3; the arm flag's CMP and
// JE; a halved width's MOV, CWD, SUB and SAR; the first part's pushes and
// call (13). At detail 4 the hand's shape halves its width again.
TYPED_TEST(FigureFrames, TheDetailsTestsAndHalvesAreCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::pair<uint16_t, std::vector<uint64_t>> cases[] = {
        {1, {1 + 3 + 2 + 2 + 13}},
        {2, {1 + 6 + 4 + 2 + 4 + 13}},
        {3, {1 + 3 + 6 + 2 + 4 + 13}},
        {4, {1 + 3 + 6 + 2 + 4 + 13, 1 + 4 + 13}},
    };
    for (const auto& [detail, want] : cases) {
        SCOPED_TRACE(detail);
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_body_detail, detail);
        m.set_ds_word(P::ds::draw3d_trunk_style, 0);
        m.set_ds_word(P::ds::draw3d_near_depth, 0x8000);
        m.set_ds_word(P::ds::draw3d_shoulders_off, 1);
        m.set_ds_word(uint16_t(P::ds::draw3d_joint_widths + 0x20), 8);
        std::vector<uint64_t> at;
        for (Rid id : {Rid::surf_dirty_add_point, Rid::draw3d_model_shape, Rid::draw3d_tapered_edge, Rid::draw3d_disc})
            m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        ASSERT_TRUE(m.call(Rid::draw3d_figure, {0, 1, 1, 2, 3, 4}).returned);
        ASSERT_GE(at.size(), 4u + want.size());
        std::vector<uint64_t> got;
        for (size_t i = 4; i < 4 + want.size(); i++) got.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(got, want);
    }
}

// The trunk's polygons, stretch by stretch after the thighs' last call
// (detail 1, no arms): its ADD SP and the style's dispatch (4); each joint's
// front test (3); each vertex copied by two MOVs and two stores (4); the
// triangle's pushes with its fill kind (XOR, CMP, JGE, INC below figure 2,
// PUSH: 9 or 8 with the vertices' and colour's), the midpoints' (5) and
// the polygons' (6), each call's ADD SP after it, a midpoint's result
// through MOV BX,AX, and the way out (4). Joint 5 is copied once for the
// three polygons of style 5.
TYPED_TEST(FigureFrames, TheTrunkPolygonsChargeTheirTestsCopiesAndPushes) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t style, figure;
        std::vector<uint64_t> stretches;  // from the last thigh's return
    };
    const Case cases[] = {
        {3, 0, {1 + 4 + 3 * 3 + 3 * 4 + 9, 1 + 4}},
        {3, 2, {1 + 4 + 3 * 3 + 3 * 4 + 8, 1 + 4}},
        {5, 0, {1 + 4 + 5 * 3 + 3 * 4 + 5, 2 + 4 + 6, 1 + 2 * 4 + 5, 2 + 4 + 6, 1 + 3 * 4 + 6, 1 + 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.figure));
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_body_detail, 1);
        m.set_ds_word(P::ds::draw3d_trunk_style, c.style);
        m.set_ds_word(P::ds::draw3d_near_depth, 0x8000);
        m.set_ds_word(P::ds::draw3d_extra_view_joints, P::ds::draw3d_player_view_joints);
        m.set_ds_word(P::ds::draw3d_extra_screen_joints, P::ds::player_screen_points);
        std::vector<uint64_t> at;
        for (Rid id : {Rid::draw3d_model_shape, Rid::gfx_fill_triangle, Rid::m3d_vec_midpoint2, Rid::poly_fill})
            m.fake(id).action = [&at, id] {
                at.push_back(cpu_cycles);
                if (id == Rid::m3d_vec_midpoint2) cpu_regs.AX = 0x6000;
            };
        ASSERT_TRUE(m.call(Rid::draw3d_figure, {c.figure, 0, 1, 2, 3, 4}).returned);
        at.push_back(cpu_cycles);
        ASSERT_GE(at.size(), 2 + c.stretches.size());  // the thighs' two shapes first
        std::vector<uint64_t> got;
        for (size_t i = 2; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(got, c.stretches);
    }
}

// Style 5's three polygons share their first vertex, joint 5, copied into
// the local array once: a polygon routine that leaves its own mark on the
// first vertex finds it there again at the next two calls.
TYPED_TEST(FigureFrames, TheFifthStyleCopiesJointFiveOnce) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.set_ds_word(P::ds::draw3d_body_detail, 1);
    m.set_ds_word(P::ds::draw3d_trunk_style, 5);
    m.set_ds_word(P::ds::draw3d_near_depth, 0x8000);
    m.set_ds_word(uint16_t(P::ds::player_screen_points + 4 * 5), 55);
    m.set_ds_word(uint16_t(P::ds::player_screen_points + 4 * 5 + 2), 56);
    m.fake(Rid::draw3d_model_shape);
    m.fake(Rid::m3d_vec_midpoint2).action = [] { cpu_regs.AX = 0x6000; };
    std::vector<std::pair<uint16_t, uint16_t>> first;  // vertex 0 as each polygon call found it
    Fake& fill = m.fake(Rid::poly_fill);
    fill.action = [&m, &first, &fill] {
        const uint16_t at = fill.calls.back().args[2];
        first.push_back({m.ds_word(at), m.ds_word(uint16_t(at + 2))});
        m.set_ds_word(at, 0x7777);
        m.set_ds_word(uint16_t(at + 2), 0x7778);
    };
    ASSERT_TRUE(m.call(Rid::draw3d_figure, {0, 0, 1, 2, 3, 4}).returned);
    const std::vector<std::pair<uint16_t, uint16_t>> want = {{55, 56}, {0x7777, 0x7778}, {0x7777, 0x7778}};
    EXPECT_EQ(first, want);
}

// The leg routines test the detail word in memory at each compare of their
// dispatch, from 4 down to the case met (all four for any other value);
// the lower leg takes its foot's colour first. D the detail word, M the
// colour mode, F the foot colour.
TYPED_TEST(FigureFrames, TheLegsReadTheDetailAtEachCompare) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t D = P::ds::draw3d_body_detail, M = P::ds::alt_colour_mode, F = P::ds::draw3d_foot_colour;
    const struct {
        uint16_t detail;
        const char* thigh;
        const char* lower;
    } cases[] = {{4, "D", "MFD"}, {3, "DD", "MFDD"}, {2, "DDD", "MFDDD"}, {1, "DDDD", "MFDDDD"}, {0, "DDDD", "MFDDDD"}};
    for (const auto& c : cases)
        for (Rid id : {Rid::draw3d_thigh, Rid::draw3d_lower_leg}) {
            GameMachine<P> m;
            m.set_ds_word(D, c.detail);
            m.set_ds_word(P::ds::draw3d_near_depth, 0x7FFF);  // every joint behind: no discs
            for (Rid r : {Rid::draw3d_model_shape, Rid::draw3d_tapered_edge, Rid::draw3d_disc, Rid::gfx_put_pixel_clipped})
                m.fake(r);
            const uint32_t ds = uint32_t(P::dgroup) * 16;
            std::string got;
            {
                ReadLog log;
                if (id == Rid::draw3d_thigh)
                    ASSERT_TRUE(m.call(id, {uint16_t(0), uint16_t(0), uint16_t(2), uint16_t(5)}).returned);
                else
                    ASSERT_TRUE(m.call(id, {uint16_t(0), uint16_t(0), uint16_t(2), uint16_t(3), uint16_t(5), uint16_t(6)}).returned);
                got = read_letters(log.all(), ds, {{D, 'D'}, {M, 'M'}, {F, 'F'}});
            }
            EXPECT_EQ(got, id == Rid::draw3d_thigh ? c.thigh : c.lower) << c.detail;
        }
}

// The figure's arguments stay in its frame: the number is tested for 0 and
// then for 1, the arm flag at its test, each colour at each push and the
// number again for the triangle's fill kind. At detail 4 each width word is
// read where its push or its halving loads it, the width at j first; the
// arm widths not at all without arms. N, A, T the number, arm flag and
// trunk colour, p, q, r the colours; 2 to 8 the widths of those joints.
TYPED_TEST(FigureFrames, TheFigureReadsItsArgumentsAndWidthsAtEachPush) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        uint16_t figure, arms, detail, style;
        std::string want;
    } cases[] = {
        {0, 1, 4, 3, "NA" "88q" "8q" "22q" "2q" "23r" "87r" "r3" "r7" "34q" "76q" "4pq" "TN"},
        {0, 0, 4, 0, "NA" "34q" "76q" "4pq"},
        {1, 0, 1, 0, "NNApp"},
        {2, 1, 2, 4, "NNA" "qqqqrr" "rr" "qq" "pq" "TT"},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_body_detail, c.detail);
        m.set_ds_word(P::ds::draw3d_trunk_style, c.style);
        m.set_ds_word(P::ds::draw3d_near_depth, 0x8000);  // every joint in front, the shoulders deep enough
        m.set_ds_word(P::ds::draw3d_shoulders_off, 0);
        m.set_ds_word(P::ds::draw3d_extra_view_joints, P::ds::draw3d_player_view_joints);
        m.set_ds_word(P::ds::draw3d_extra_screen_joints, P::ds::player_screen_points);
        for (Rid id : {Rid::surf_dirty_add_point, Rid::draw3d_model_shape, Rid::draw3d_tapered_edge, Rid::draw3d_disc,
                       Rid::draw3d_shoulders, Rid::gfx_fill_triangle, Rid::poly_fill, Rid::m3d_vec_midpoint2})
            m.fake(id);
        const uint16_t args = RoutineMachine::STACK_TOP - 12, widths = P::ds::draw3d_joint_widths;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::draw3d_figure, {c.figure, c.arms, 1, 2, 3, 4}).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{args, 'N'}, {args + 2, 'A'}, {args + 4, 'T'}, {args + 6, 'p'}, {args + 8, 'q'},
                                {args + 10, 'r'}, {widths + 0x00, '2'}, {widths + 0x04, '8'}, {widths + 0x08, '4'},
                                {widths + 0x10, '6'}, {widths + 0x40, '3'}, {widths + 0x44, '7'}});
        }
        EXPECT_EQ(got, c.want) << c.figure << " " << c.arms << " " << c.detail << " " << c.style;
    }
}

// The leg routines keep no locals and only SI and DI, so their widths and
// colours stay in the frame: each is read at each push that takes it, the
// number and the side once at their tests. A tapered edge pushes the width
// at its far end first, then the near end's, then the colour; a disc its
// colour, then its size; at detail 4 the joint-width words are read at each
// push in the same way. The lower leg's toe disc pushes the toe colour and
// then the toe size. N, S, w, t, c, e the arguments (number, side, width,
// toe size, colour, toe colour); h, k, a the hip's, knee's and ankle's
// width words (side 0's of the player); M, F, D the colour mode, the foot colour and the detail.
TYPED_TEST(FigureFrames, TheLegsReadTheirWidthsAndColoursAtEachPush) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid routine;
        uint16_t detail, alt;
        const char* want;
    } cases[] = {
        {Rid::draw3d_thigh, 4, 0, "NSD" "khc" "ck" "ch"},
        {Rid::draw3d_thigh, 3, 0, "NSDD" "wc" "cw"},
        {Rid::draw3d_thigh, 1, 0, "NSDDDD" "c"},
        {Rid::draw3d_thigh, 0, 0, "NSDDDD" "c" "c"},
        {Rid::draw3d_lower_leg, 4, 0, "NSMFD" "akc" "ck" "a" "et"},
        {Rid::draw3d_lower_leg, 3, 0, "NSMFDD" "wc" "et"},
        {Rid::draw3d_lower_leg, 1, 0, "NSMFDDDD" "c" "et"},
        {Rid::draw3d_lower_leg, 0, 1, "NSMeDDDD" "cc" "et"},
    };
    const uint16_t args = RoutineMachine::STACK_TOP - 12, widths = P::ds::draw3d_joint_widths;
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_body_detail, c.detail);
        m.set_ds_word(P::ds::alt_colour_mode, c.alt);
        m.set_ds_word(P::ds::draw3d_toe_discs, 1);
        m.set_ds_word(P::ds::draw3d_near_depth, 0x8000);  // every joint in front
        for (Rid id : {Rid::draw3d_model_shape, Rid::draw3d_tapered_edge, Rid::draw3d_disc, Rid::gfx_put_pixel_clipped})
            m.fake(id);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.routine, {0, 0, 4, 3, 9, 5}).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{args, 'N'}, {args + 2, 'S'}, {args + 4, 'w'}, {args + 6, c.routine == Rid::draw3d_thigh ? 'c' : 't'},
                                {args + 8, 'c'}, {args + 10, 'e'}, {widths + 0x1C, 'h'}, {widths + 0x18, 'k'},
                                {widths + 0x28, 'a'}, {P::ds::alt_colour_mode, 'M'}, {P::ds::draw3d_foot_colour, 'F'},
                                {P::ds::draw3d_body_detail, 'D'}});
        }
        EXPECT_EQ(got, c.want) << c.detail << " " << c.alt;
    }
}

}  // namespace JABWELL_TEST_ID
