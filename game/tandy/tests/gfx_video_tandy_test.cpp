// The Tandy small video module and palette registers: the triangle fill's
// two forms, the preview colours, point shapes with the facing and depth
// tests, the fade of one palette register paced by the control poll (whose
// BIOS calls leave the frame builder's picture), and the register table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/fade_step_frame.h"
#include "game/common/tests/point_shapes_time.h"
#include "game/kit/testing/read_log.h"
#include "game/tandy/tests/gfx_tandy.h"

#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t VERTICES = 0x0600, SHAPE = 0x0680, SCREEN_POINTS = 0x0700, DEPTHS = 0x0780;  // the test's own

TEST(TandyVideo, TrianglesArePlainOrACheckerboardWithColourEight) {
    for (uint16_t flag : {uint16_t(0), uint16_t(1), uint16_t(0x8000)}) {
        M m;
        CallLog log;
        Fake& plain = watch(m, log, Rid::poly_fill, "www");
        Fake& two = watch(m, log, Rid::poly_fill_dither_tandy, "wwwww");
        CallStretches stretches(log);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_fill_triangle_tandy, {flag, 0x4444, VERTICES}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        // The 58 bytes: the frame, the test and its jump, each way's pushes
        // (a constant MOV and PUSH), the CALL and ADD SP (the first way's
        // jump to the exit), POP BP and RETF.
        EXPECT_EQ(cpu_cycles - before, flag == 0 ? 4u + 5u + 2u + 2u : 4u + 9u + 1u + 2u) << flag;
        if (flag == 0) {
            ASSERT_EQ(plain.count(), 1u);
            EXPECT_EQ(two.count(), 0u);
            EXPECT_EQ(std::vector<uint16_t>(plain.calls[0].args.begin(), plain.calls[0].args.begin() + 3),
                      (std::vector<uint16_t>{0x4444, 3, VERTICES}));
        } else {
            ASSERT_EQ(two.count(), 1u);
            EXPECT_EQ(plain.count(), 0u);
            EXPECT_EQ(std::vector<uint16_t>(two.calls[0].args.begin(), two.calls[0].args.begin() + 5),
                      (std::vector<uint16_t>{0x55AA, 0x4444, 0x8888, 3, VERTICES}));
        }
    }
}

// The triangle's 58 bytes and the preview colour's 26 put their POP BP and
// RETF at 00D3 and 00ED, whichever way is laid out first: the first way's
// JMP lands there and the second runs into it, a run of its own on both
// ways. The ways themselves and the fills' returns stand at the entry.
TEST(TandyVideo, TheTwoWayExitsStandWhereTheirBytesPutThem) {
    struct Case {
        Rid id;
        uint16_t entry, exit, next;
    };
    for (const Case& c : {Case{Rid::gfx_fill_triangle_tandy, 0x009C, 0x00D3, 0x00D6},
                          Case{Rid::gfx_select_palette_colour_tandy, 0x00D6, 0x00ED, 0x00F0}}) {
        for (uint16_t flag : {uint16_t(0), uint16_t(1)}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.entry << " flag " << flag);
            M m;
            m.fake(Rid::poly_fill);
            m.fake(Rid::poly_fill_dither_tandy);
            BlockStamps blocks;
            ASSERT_TRUE(m.call(c.id, {flag, 0x4444, VERTICES}).returned);
            const std::vector<uint16_t> ips = blocks.ips_in(c.entry, c.next);
            ASSERT_GE(ips.size(), 2u);
            EXPECT_EQ(ips.back(), c.exit);
            EXPECT_EQ(std::vector<uint16_t>(ips.begin(), ips.end() - 1), std::vector<uint16_t>(ips.size() - 1, c.entry));
        }
    }
}

TEST(TandyVideo, BothPreviewObjectsTakeColourSix) {
    for (uint16_t flag : {uint16_t(0), uint16_t(1)}) {
        M m;
        m.set_ds_word(ds::preview_colour_0, 0x1111);
        m.set_ds_word(ds::colour_r_opponent, 0x2222);
        ASSERT_TRUE(m.call(Rid::gfx_select_palette_colour_tandy, {flag, 7}).returned);
        EXPECT_EQ(m.ds_word(ds::preview_colour_0), flag ? 0x1111 : 0x6666);
        EXPECT_EQ(m.ds_word(ds::colour_r_opponent), flag ? 0x6666 : 0x2222);
    }
}

// The colour choice's frame, its test of the flag and its jump, the store,
// the jump over the other store on the first way, POP BP and RETF.
TEST(TandyVideo, ThePreviewColourChoiceChargesItsFrameTestAndStore) {
    for (auto [flag, want] : {std::pair{uint16_t(0), 8u}, std::pair{uint16_t(1), 7u}}) {
        M m;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_select_palette_colour_tandy, {flag, 7}).returned);
        EXPECT_EQ(cpu_cycles - before, uint64_t(want)) << flag;
    }
}

// The fade's start: its frame, the test of DS:CD3A and its jump, then the
// return (six) while a seek runs, else the six stores' twelve moves first.
TEST(TandyVideo, TheFadesStartChargesItsFrameTestAndStores) {
    for (auto [searching, want] : {std::pair{uint16_t(1), 6u}, std::pair{uint16_t(0), 18u}}) {
        M m;
        m.set_ds_word(ds::replay_searching, searching);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_start_palette_fade_tandy, {3, 4, 15}).returned);
        EXPECT_EQ(cpu_cycles - before, uint64_t(want)) << searching;
    }
}

// After the facing test (which keeps only SI and BP) the drawing takes the
// shape's pointer from the frame again, then its colour word and its count
// byte for the test, and the count byte again for the polygon's push (no
// register holds it); a two-sided shape runs the same code.
TEST(TandyVideo, PointShapesReadTheRecordAgainAfterTheFacingTest) {
    for (const uint16_t two_sided : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(two_sided);
        M m;
        m.set_ds_word(uint16_t(SHAPE + 8), 0x3333);
        m.poke(Tandy::dgroup, uint16_t(SHAPE + 11), {3, 2, 0, 1});
        for (uint16_t i = 0; i < 3; i++) m.set_ds_word(uint16_t(DEPTHS + 6 * i + 4), 5);
        Fake& facing = m.fake(Rid::scene_sort_depth);
        facing.action = [] {
            cpu_regs.AX = 1;
            read_log_detail::seen.push_back({0xFFFFFFFF, 0});  // the call's mark
        };
        m.fake(Rid::poly_fill);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes_tandy, {SCREEN_POINTS, DEPTHS, SHAPE, two_sided}).returned);
            seen = log.all();
        }
        const uint32_t args = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8)), shape = cpu_linear(Tandy::dgroup, SHAPE);
        std::string got;
        for (const ReadSeen& s : seen)
            if (s.linear == 0xFFFFFFFF) got += '|';
            else if (s.linear == args + 4) got += 's';
            else if (s.linear == shape + 8) got += 'c';
            else if (s.linear == shape + 11) got += 'n';
        EXPECT_EQ(got, two_sided ? "snscnn" : "sn|scnn");
    }
}

TEST(TandyVideo, PointShapesDrawWhenNearEnoughAndFacing) {
    struct Case {
        int8_t count;
        int16_t depth;      // of every point
        uint16_t two_sided;
        uint16_t facing;    // the facing test's answer
        int facing_calls, circles, polygons;
    };
    const Case cases[] = {
        {3, 5, 0, 1, 1, 0, 1}, {3, 5, 0, 0, 1, 0, 0}, {3, 5, 1, 0, 0, 0, 1},  // one-sided, facing away, two-sided
        {3, 2, 1, 1, 0, 0, 1}, {3, 1, 1, 1, 0, 0, 0}, {3, -4, 1, 1, 0, 0, 0},  // depth 2 is drawn, 1 and below not
        {1, 5, 0, 1, 1, 1, 0}, {1, 5, 0, 0, 1, 0, 0}, {1, 9, 1, 0, 0, 1, 0},  // one vertex: a disc
    };
    for (const Case& c : cases) {
        M m;
        m.set_ds_word(uint16_t(SHAPE + 8), 0x3333);
        m.poke(Tandy::dgroup, uint16_t(SHAPE + 11), {uint8_t(c.count), 2, 0, 1});
        for (uint16_t i = 0; i < 3; i++) {
            m.set_ds_word(uint16_t(SCREEN_POINTS + 4 * i), uint16_t(100 + 10 * i));
            m.set_ds_word(uint16_t(SCREEN_POINTS + 4 * i + 2), uint16_t(50 + i));
            m.set_ds_word(uint16_t(DEPTHS + 6 * i + 4), uint16_t(c.depth));
        }
        m.set_ds_word(ds::point_disc_width, 12);
        Fake& facing = m.fake(Rid::scene_sort_depth);
        const uint16_t answer = c.facing;
        facing.action = [answer] { cpu_regs.AX = answer; };
        Fake& circle = m.fake(Rid::poly_fill_circle);
        Fake& polygon = m.fake(Rid::poly_fill);
        ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes_tandy, {SCREEN_POINTS, DEPTHS, SHAPE, c.two_sided}).returned);
        EXPECT_EQ(int(facing.count()), c.facing_calls);
        ASSERT_EQ(int(circle.count()), c.circles);
        ASSERT_EQ(int(polygon.count()), c.polygons);
        if (c.circles) {
            EXPECT_EQ(std::vector<uint16_t>(circle.calls[0].args.begin(), circle.calls[0].args.begin() + 4),
                      (std::vector<uint16_t>{120, 52, 12, 0x3333}));
        }
        if (c.polygons) {
            EXPECT_EQ(std::vector<uint16_t>(polygon.calls[0].args.begin(), polygon.calls[0].args.begin() + 3),
                      (std::vector<uint16_t>{0x3333, 3, ds::shape_points}));
            // In the record's order: points 2, 0, 1.
            EXPECT_EQ(m.ds_word(ds::shape_points), 120);
            EXPECT_EQ(m.ds_word(uint16_t(ds::shape_points + 4)), 100);
            EXPECT_EQ(m.ds_word(uint16_t(ds::shape_points + 10)), 51);
        }
    }
}

// The palette register's values as the BIOS took them, by int 10h call.
struct Fade {
    M m;
    std::vector<std::pair<uint16_t, uint16_t>> calls;  // AX, BX of every int 10h
    Fade() {
        tandy_card(m);
        m.on_int(0x10, [this] {
            calls.push_back({cpu_regs.AX, cpu_regs.BX});
            bios_video_services();
        });
        m.fake(Rid::sys_wait_retrace);
        // The control poll runs on the program's stack with the clock held:
        // it stamps and steps the fade, and samples no control.
        m.fake(Rid::sys_stack_is_dgroup).action = [] { cpu_regs.AX = 1; };
        m.set_ds_word(ds::clock_hold, 1);
        const uint8_t values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        for (uint16_t i = 0; i < 16; i++) m.poke(Tandy::dgroup, uint16_t(ds::palette_values + i), {values[i]});
        m.poke(Tandy::dgroup, uint16_t(ds::palette_values + 0x20), {0x40, 0x80});
    }
    // One timer callback: the control poll paces the fade.
    void poll() { ASSERT_TRUE(m.call(Rid::ctl_poll_controls).returned); }
    // The values written, with the poll each was written at.
    std::vector<std::pair<int, uint8_t>> run(int polls) {
        std::vector<std::pair<int, uint8_t>> seen;
        for (int i = 1; i <= polls; i++) {
            size_t before = calls.size();
            poll();
            for (size_t k = before; k < calls.size(); k++) seen.push_back({i, uint8_t(calls[k].second >> 8)});
        }
        return seen;
    }
};

TEST(TandyVideo, AFadeFlashesThenStepsBackToTheRegistersValue) {
    struct Case {
        uint16_t flash;  // index into the palette values
        std::vector<std::pair<int, uint8_t>> steps;
    };
    // Interval 3: the first step at the first poll, each next 4 polls later.
    const Case cases[] = {
        {15, {{1, 0x0F}, {5, 0x04}}},
        {0x20, {{1, 0x40}, {5, 0x30}, {9, 0x20}, {13, 0x10}, {17, 0x04}}},
        {0x21, {{1, 0x80}, {5, 0x04}}},
        {4, {{1, 0x04}}},
    };
    for (const Case& c : cases) {
        Fade f;
        ASSERT_TRUE(f.m.call(Rid::gfx_start_palette_fade_tandy, {3, 4, c.flash}).returned);
        EXPECT_EQ(f.m.ds_word(ds::fade_active), 1);
        EXPECT_EQ(f.run(30), c.steps) << c.flash;
        EXPECT_EQ(f.m.ds_word(ds::fade_active), 0);
        for (auto [ax, bx] : f.calls) {
            EXPECT_EQ(ax, 0x1000);
            EXPECT_EQ(bx & 0xFF, 4);
        }
    }
}

// One step: the frame (PUSH BP, MOV BP,SP, SUB SP,2, PUSH SI) and the CALL
// FAR to the retrace wait; the sign-extended value and the register pushed
// and the CALL; ADD SP, the value's load, its compare with the target and
// the jump; then MOV word and the exit (POP SI, MOV SP,BP, POP BP, RETF) at
// the fade's end, else CMP AL,10h and its jump with the target's load, store
// and the JMP past the other arm (16 or less, laid out first) or SUB byte
// (above 16), then the countdown's MOV, MOV and the exit.
TEST(TandyVideo, AFadeStepChargesItsCallsAndEachWayOut) {
    struct Case {
        uint8_t value, target;
        uint64_t want;
    };
    const Case cases[] = {
        {0x04, 0x04, 5 + 6 + 4 + 5},
        {0x40, 0x04, 5 + 6 + 4 + 3 + 6},
        {0x0F, 0x04, 5 + 6 + 4 + 5 + 6},
        {0x80, 0x04, 5 + 6 + 4 + 5 + 6},
    };
    for (const Case& c : cases) {
        M m;
        m.fake(Rid::sys_wait_retrace);
        m.fake(Rid::gfx_set_palette_register_tandy);
        m.poke(Tandy::dgroup, ds::fade_value, {c.value});
        m.poke(Tandy::dgroup, ds::fade_target, {c.target});
        m.set_ds_word(ds::fade_interval, 3);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step_tandy).returned);
        EXPECT_EQ(cpu_cycles - before, c.want) << int(c.value);
    }
}

// The step's frame, on either way out.
TEST(TandyVideo, TheFadeStepCallsFromItsFrame) {
    expect_fade_step_calls_from_its_frame<Tandy>(Rid::gfx_palette_fade_step_tandy, Rid::gfx_set_palette_register_tandy,
                                                 ds::fade_value, ds::fade_target, 0x04, {0x04, 0x40});
}

// The step reads the value and target bytes where its instructions do.
TEST(TandyVideo, TheFadeStepReadsItsBytesInOrder) {
    expect_fade_step_reads_in_order<Tandy>(Rid::gfx_palette_fade_step_tandy, Rid::gfx_set_palette_register_tandy,
                                           ds::fade_value, ds::fade_target);
}

// The step's calls return where its bytes put them, on either way out.
TEST(TandyVideo, TheFadeStepReturnsWhereItsBytesPutThem) {
    expect_fade_step_returns_where_its_bytes_put_them<Tandy>(
        Rid::gfx_palette_fade_step_tandy, Rid::gfx_set_palette_register_tandy,
        ds::fade_value, ds::fade_target, 0x04, {0x04, 0x40});
}

// The fade's writes go through the BIOS's palette service, which answers
// without changing the picture: its colours come from the palette registers
// the game writes through the gate array's ports.
TEST(TandyVideo, TheFlashLeavesThePicture) {
    Fade f;
    paint_ground(SCREEN);
    select(f.m, SCREEN);
    ASSERT_TRUE(f.m.call(Rid::gfx_fill_rect_tandy, {40, 40, 100, 60, 0x4444}).returned);
    ASSERT_TRUE(f.m.call(Rid::gfx_start_palette_fade_tandy, {3, 4, 15}).returned);
    f.run(1);
    ASSERT_EQ(f.calls.size(), 1u);  // the flash value written
    std::vector<uint8_t> frame(FRAME_SIZE);
    tandy_frame(frame.data());
    EXPECT_EQ(frame[50 * FRAME_WIDTH + 60], 0x04);
    save_frame_png("fade_flash");
    f.run(4);
    tandy_frame(frame.data());
    EXPECT_EQ(frame[50 * FRAME_WIDTH + 60], 0x04);
}

TEST(TandyVideo, NoFadeStartsWhileAReplayIsSearched) {
    Fade f;
    f.m.set_ds_word(ds::replay_searching, 1);
    f.m.set_ds_word(ds::fade_register, 7);
    f.m.set_ds_word(ds::fade_countdown, 9);
    ASSERT_TRUE(f.m.call(Rid::gfx_start_palette_fade_tandy, {3, 4, 15}).returned);
    EXPECT_EQ(f.m.writes(), ByteRanges{});
}

TEST(TandyVideo, TheRegisterTableMakesSeventeenCalls) {
    Fade f;
    constexpr uint16_t TABLE = 0x0800;
    for (uint16_t i = 0; i < 17; i++) f.m.poke(Tandy::dgroup, uint16_t(TABLE + i), {uint8_t(15 - (i & 15) + (i == 16 ? 7 : 0))});
    uint8_t before[16];
    std::memcpy(before, cpu_tandy_palette, sizeof before);
    CallResult r = f.m.call(Rid::gfx_set_palette_registers_tandy, {TABLE});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(f.calls.size(), 17u);
    for (uint16_t i = 0; i < 16; i++) EXPECT_EQ(f.calls[i], (std::pair<uint16_t, uint16_t>{0x1000, uint16_t((15 - i) << 8 | i)}));
    EXPECT_EQ(f.calls[16].first, 0x1001);
    EXPECT_EQ(f.calls[16].second >> 8, 22);
    EXPECT_EQ(r.regs.CX, 0);
    // The BIOS's answer leaves the palette registers that make the picture.
    for (int i = 0; i < 16; i++) EXPECT_EQ(cpu_tandy_palette[i], before[i]);
}

// The 33 bytes from 5694h to 56B5h: PUSH BP, MOV BP,SP, PUSH SI, MOV SI,
// MOV CX,16, MOV BL,0; a register a pass (BH from [SI] and SI on, AX, INT
// 10h, BX on, LOOP); the border's MOV BH,[SI], MOV AX,1001h and INT 10h;
// POP SI, POP BP, RETF.
TEST(TandyVideo, TheRegisterTableChargesWhatItsBytesFix) {
    Fade f;
    constexpr uint16_t TABLE = 0x0800;
    EntryCharge charge;
    ASSERT_TRUE(f.m.call(Rid::gfx_set_palette_registers_tandy, {TABLE}).returned);
    // Each INT 10h ends a stretch: INC BX and LOOP come after it.
    std::vector<uint64_t> want{6};
    for (int i = 0; i < 16; i++) {
        want.push_back(4);
        want.push_back(2);
    }
    want.push_back(3);
    want.push_back(3);
    EXPECT_EQ(charge.charges(), want);
}

// The 33 bytes put the loop's head at 56A0 (where its LOOP polls, after
// every pass but the last), the INT 10h in it returning to 56A8, the
// border's run the last pass falls into at 56AB and its INT 10h returning
// to 56B2.
TEST(TandyVideo, TheRegisterTablesLoopRunsWhereItsBytesPutIt) {
    Fade f;
    std::vector<uint16_t> int_returns;
    f.m.on_int(0x10, [&int_returns] { int_returns.push_back(cpu_ip); });
    std::vector<uint16_t> ips, polls;
    {
        PollTrail trail(f.m.traces);
        BlockStamps blocks;
        ASSERT_TRUE(f.m.call(Rid::gfx_set_palette_registers_tandy, {0x0800}).returned);
        ips = blocks.ips_in(0x5694, 0x56B5);
        for (const PollTrail::Poll& p : trail.polls) polls.push_back(p.target);
    }
    std::vector<uint16_t> want_ips{0x5694}, want_returns;
    for (int i = 0; i < 16; i++) {
        want_ips.insert(want_ips.end(), {0x56A0, 0x56A8});
        want_returns.push_back(0x56A8);
    }
    want_ips.insert(want_ips.end(), {0x56AB, 0x56B2});
    want_returns.push_back(0x56B2);
    EXPECT_EQ(ips, want_ips);
    EXPECT_EQ(polls, std::vector<uint16_t>(15, 0x56A0));
    EXPECT_EQ(int_returns, want_returns);
}

// One register: PUSH BP, MOV BP,SP, BL and BH from the arguments, AX, INT
// 10h; then POP BP and RETF.
TEST(TandyVideo, OneRegistersCallChargesItsFrameLoadsAndReturn) {
    Fade f;
    EntryCharge charge;
    ASSERT_TRUE(f.m.call(Rid::gfx_set_palette_register_tandy, {3, 9}).returned);
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{6, 2}));
}

// BL from the register's low byte, then BH from the value's, each a byte
// read alone; the high bytes do not reach BX.
TEST(TandyVideo, OneRegistersCallLoadsItsTwoBytesInOrder) {
    Fade f;
    const uint32_t args = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2 * 2));
    std::vector<ReadSeen> reads;
    {
        ReadLog log;
        ASSERT_TRUE(f.m.call(Rid::gfx_set_palette_register_tandy, {0x0103, 0x2009}).returned);
        reads = log.within(args, args + 4);
    }
    EXPECT_EQ(reads, (std::vector<ReadSeen>{{args, 1}, {args + 2, 1}}));
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0], (std::pair<uint16_t, uint16_t>{0x1000, 0x0903}));
}

// The 14 bytes up to the INT's end (PUSH BP, MOV BP,SP, MOV AX,1000h, the
// two byte loads, INT 10h) put its return at 56C3, where POP BP and RETF
// run; the byte after them pads to the next routine at 56C6.
TEST(TandyVideo, OneRegistersServiceReturnsPastItsFourteenBytes) {
    Fade f;
    std::vector<uint16_t> returns;
    f.m.on_int(0x10, [&returns] { returns.push_back(cpu_ip); });
    std::vector<uint16_t> ips;
    {
        BlockStamps blocks;
        ASSERT_TRUE(f.m.call(Rid::gfx_set_palette_register_tandy, {3, 9}).returned);
        ips = blocks.ips_in(0x56B5, 0x56C6);
    }
    EXPECT_EQ(returns, std::vector<uint16_t>{0x56C3});
    EXPECT_EQ(ips, (std::vector<uint16_t>{0x56B5, 0x56C3}));
}

TEST(TandyVideo, TheStubsReturnEightAndNothing) {
    M m;
    CallResult r = m.call(Rid::gfx_rect_update_stub, {1, 2, 3, 4, 0});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 8);
    EXPECT_TRUE(m.call(Rid::gfx_rect_update_end_stub, {1}).returned);
    EXPECT_TRUE(m.call(Rid::gfx_start_colour_fade_tandy, {1, 2, 3}).returned);
    EXPECT_EQ(m.writes(), ByteRanges{});
}

// The cycles and polls of drawn, dropped and turned-away shapes.
TEST(TandyVideo, PointShapesTakeTheirTimeAndPollOnEachPassIntoTheLoop) { point_shapes_time::check<Tandy>(0); }

}  // namespace JABWELL_TEST_ID
