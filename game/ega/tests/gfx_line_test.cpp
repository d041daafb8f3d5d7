// The EGA program's line drawer: every direction code on both pages and on
// surfaces against a plain walk of the record, and its inner entries run
// from the frame and registers the drawer leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/block_stamps.h"
#include "game/common/tests/first_tick.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t RECORD = 0x8800;  // the test's LineRecord in the data segment

struct Line {
    uint16_t frac_x;
    int16_t x;
    uint16_t frac_y;
    int16_t y;
    uint16_t slope, count, colour, code;
};

void put_record(M& m, const Line& l) {
    const uint16_t words[10] = {l.frac_x, uint16_t(l.x), l.frac_y, uint16_t(l.y), 0, 0, l.slope, l.count, l.colour, l.code};
    for (int i = 0; i < 10; i++) m.set_ds_word(uint16_t(RECORD + 2 * i), words[i]);
}

// The pixels of a record, walked as the drawer's description has it.
std::vector<std::pair<int, int>> walk(const Line& l, bool screen) {
    std::vector<std::pair<int, int>> px;
    uint32_t x = (uint32_t(uint16_t(l.x)) << 16) + l.frac_x + 0x8000u;
    uint32_t y = (uint32_t(uint16_t(l.y)) << 16) + l.frac_y + 0x8000u;
    if (l.code <= 1) {
        for (int i = 0; i < l.count; i++) px.push_back({l.x + i, l.y});
        return px;
    }
    if (l.code == 9) return {{l.x, l.y}};
    if (!screen && l.code <= 6) y = uint32_t(uint16_t(l.y)) << 16;
    for (int i = 0; i < l.count; i++) {
        px.push_back({int16_t(x >> 16), int16_t(y >> 16)});
        switch (l.code) {
        case 2: y += 0x10000; break;
        case 3: y += 0x10000, x -= 0x10000; break;
        case 4: y += 0x10000, x += 0x10000; break;
        case 5: y += 0x10000, x -= l.slope; break;
        case 6: y += 0x10000, x += l.slope; break;
        case 7: x -= 0x10000, y += l.slope; break;
        default: x += 0x10000, y += l.slope; break;
        }
    }
    return px;
}

const Line LINES[] = {
    {0x0000, 20, 0x0000, 10, 0, 30, 0x01, 2},     {0x8000, 40, 0x9000, 10, 0, 30, 0x12, 2},
    {0x0000, 80, 0x0000, 10, 0, 40, 0x03, 3},     {0x0000, 81, 0x8000, 10, 0, 40, 0x04, 4},
    {0x4000, 140, 0x0000, 10, 0x5555, 60, 0x05, 5}, {0xC000, 150, 0x0000, 10, 0xB000, 60, 0x06, 6},
    {0x0000, 300, 0x0000, 80, 0x3000, 90, 0x07, 7}, {0x0000, 10, 0x7FFF, 90, 0x9000, 120, 0x18, 8},
    {0x0000, 30, 0x0000, 150, 0, 100, 0x09, 0},   {0x0000, 31, 0x0000, 152, 0, 9, 0x0A, 1},
    {0xFFFF, 200, 0xFFFF, 160, 0, 1, 0x0B, 9},    {0x8000, 201, 0x8000, 170, 0, 1, 0x0C, 2},
    {0x8000, 211, 0x8000, 170, 0x8000, 1, 0x0D, 8}, {0x0000, 250, 0x0000, 20, 0xFFFF, 50, 0x0E, 8},
    {0x0000, 250, 0x0000, 30, 0x0000, 50, 0x0F, 8},
};

Picture ground_picture(int w = W, int h = H) {
    Picture p;
    p.w = w, p.h = h, p.c.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p.at(x, y) = ground(x, y);
    return p;
}

TEST(EgaLine, EveryCodeOnBothPages) {
    for (int page : {0, 1}) {
        Bench b;
        b.paint_ground(0), b.paint_ground(PAGE_1);
        b.select_page(page);
        Picture want = ground_picture();
        for (const Line& l : LINES) {
            put_record(b.m, l);
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned) << "code " << l.code;
            for (auto [x, y] : walk(l, true)) want.at(x, y) = l.colour & 15;
            b.expect_baseline("line code " + std::to_string(l.code), l.code <= 1 || l.code == 9 ? 0xFF : 0x0F);
        }
        b.expect_page(page ? PAGE_1 : 0, want, "lines_page" + std::to_string(page));
    }
}

TEST(EgaLine, EveryCodeOffScreen) {
    const Surface big{320, 200, {0x4000, 0x5000, 0x6000, 0x7000}};
    const Surface no2{320, 200, {0x4000, 0x5000, 0, 0x7000}};
    for (const Surface& s : {big, no2}) {
        Bench b;
        for (int pl = 0; pl < 4; pl++)
            if (s.planes[size_t(pl)])
                for (int y = 0; y < s.height; y++)
                    for (int col = 0; col < s.stride(); col++) {
                        uint8_t v = 0;
                        for (int k = 0; k < 8; k++) v = uint8_t(v | ((ground(col * 8 + k, y) >> pl) & 1) << (7 - k));
                        b.m.poke(s.planes[size_t(pl)], uint16_t(s.row(y) + col), {v});
                    }
        // The row table of 200 rows does not fit the test's context place:
        // it goes after the pages' contexts.
        const uint16_t ctx = 0x8D00;
        const uint16_t words[15] = {0, s.planes[0], s.planes[1], s.planes[2], s.planes[3], uint16_t(ctx + 30), 0, 40, 0, 200,
                                    40, 0, 320, 0, 320};
        for (int i = 0; i < 15; i++) b.m.poke_word(b.cs, uint16_t(ctx + 2 * i), words[i]);
        for (int y = 0; y < 200; y++) b.m.poke_word(b.cs, uint16_t(ctx + 30 + 2 * y), s.row(y));
        ASSERT_TRUE(b.m.call(Rid::surf_select_context, {Far{ctx, b.cs}}).returned);
        const uint8_t present = s.planes[2] ? 0x0F : 0x0B;
        Picture want = ground_picture();
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) want.at(x, y) &= present;
        for (const Line& l : LINES) {
            put_record(b.m, l);
            b.m.outs.clear();
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned) << "code " << l.code;
            EXPECT_TRUE(b.m.outs.empty());
            for (auto [x, y] : walk(l, false)) want.at(x, y) = l.colour & present;
        }
        const Picture got = surface_picture(b, s);
        save_png(got, s.planes[2] ? "lines_surface" : "lines_surface_no_plane2");
        EXPECT_EQ(difference(got, want), "");
    }
}

// Off the screen each plane's byte is read and written once for the AND
// that clears the pixel's bit and, where the colour bit is 1, once more for
// the OR that sets it: every code of the plane step, watched at the pixel's
// byte of a plane whose colour bit is set and of one whose bit is clear.
TEST(EgaLine, ThePlaneStepOffScreenWritesTheAndThenTheOr) {
    const Surface s{64, 16, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (uint16_t code = 2; code <= 8; code++)
        for (int plane : {1, 2}) {  // colour 0Ah: bit 1 set, bit 2 clear
            Bench b;
            select_surface(b, s);
            const uint16_t at = uint16_t(s.row(3) + 1);  // pixel (10, 3)
            const uint8_t bit = b.m.byte(Ega::dgroup, uint16_t(Ega::ds::gfx_line_pixel_bits + 2));
            ASSERT_NE(bit, 0);
            for (int pl = 0; pl < 4; pl++) b.m.poke(s.planes[size_t(pl)], at, {0xFF});
            put_record(b.m, {0, 10, 0, 3, 0, 1, 0x0A, code});
            static std::vector<uint16_t> seen;
            seen.clear();
            cpu_write_watch_hook = [](uint32_t, uint16_t v) { seen.push_back(uint8_t(v)); };
            cpu_set_write_watch(uint32_t(s.planes[size_t(plane)]) * 16 + at);
            const bool returned = b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned;
            cpu_set_write_watch(0xFFFFFFFFu);
            cpu_write_watch_hook = nullptr;
            ASSERT_TRUE(returned) << "code " << code;
            const uint8_t cleared = uint8_t(0xFF & ~bit);
            const std::vector<uint16_t> want = plane == 1 ? std::vector<uint16_t>{cleared, 0xFF} : std::vector<uint16_t>{cleared};
            EXPECT_EQ(seen, want) << "code " << code << ", plane " << plane;
        }
}

TEST(EgaLine, CodesOutsideTheTablesStop) {
    for (bool screen : {true, false}) {
        Bench b;
        if (!screen) select_surface(b, FOUR);
        put_record(b.m, Line{0, 5, 0, 5, 0, 3, 1, uint16_t(screen ? 20 : 10)});
        EXPECT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).stopped) << screen;
    }
    // Codes 10 to 19 on the screen run the plane cases over the screen's
    // segments: code 10 is the plane code 0, a call of the fill.
    Bench b;
    b.paint_ground(0);
    put_record(b.m, Line{0, 16, 0, 5, 0, 16, 3, 10});
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
    Picture want = ground_picture();
    for (int x = 16; x < 32; x++) want.at(x, 5) = 3;
    EXPECT_EQ(difference(b.frame(0), want), "");
}

// The back edges' targets: code 5 off the screen polls at its pixel loop
// (4ABA) and plane loop (4ADD), code 7 at 4B81 and 4BAB, code 8 on the
// screen at 4D08; each pixel loop once a pixel but the last, each plane
// loop three times a pixel (plane 3 first, to plane 0); code 8's JMP back
// to the close at 4C54 once, last.
TEST(EgaLine, PollTargetsOfThePixelAndPlaneLoops) {
    struct Case {
        Line l;
        bool screen;
        uint16_t pixels, planes, exit;  // exit: the JMP back to the close's target
    };
    const Case cases[] = {
        {{0x4000, 40, 0x0000, 2, 0x5555, 6, 0x05, 5}, false, 0x4ABA, 0x4ADD, 0},
        {{0x0000, 40, 0x0000, 2, 0x3000, 6, 0x07, 7}, false, 0x4B81, 0x4BAB, 0},
        {{0x0000, 40, 0x0000, 2, 0x3000, 6, 0x0C, 8}, true, 0x4D08, 0, 0x4C54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.l.code);
        Bench b;
        if (!c.screen) select_surface(b, FOUR);
        put_record(b.m, c.l);
        std::vector<uint16_t> targets;
        {
            PollTrail ticks(b.m.traces);
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            for (const auto& p : ticks.polls) targets.push_back(p.target);
        }
        const auto n = [&](uint16_t t) { return std::count(targets.begin(), targets.end(), t); };
        EXPECT_EQ(n(c.pixels), c.l.count - 1);
        if (c.planes) {
            EXPECT_EQ(n(c.planes), 3 * c.l.count);
        }
        if (c.exit) {
            EXPECT_EQ(n(c.exit), 1);
            EXPECT_EQ(targets.back(), c.exit);
        }
        EXPECT_EQ(size_t(n(c.pixels) + (c.planes ? n(c.planes) : 0) + (c.exit ? n(c.exit) : 0)), targets.size());
    }
}

// Code 8's screen loop charges by the path a pixel takes: eight
// instructions (the bit mask's OUT, the latch read, the write, the shift
// and its jump, the fraction's add and its jump, the LOOP), two more where
// the bit leaves the byte (AH := 80h, DI + 1), one more where the fraction
// carries (DI + the stride), and the OUT's wait.
TEST(EgaLine, ScreenCode8ChargesEachPixelByItsPath) {
    const Line l{0x0000, 50, 0x2000, 20, 0x5000, 24, 0x0C, 8};  // every path at least once
    Bench b;
    b.paint_ground(0);
    put_record(b.m, l);
    std::vector<PollTrail::Poll> polls;
    {
        PollTrail trail(b.m.traces);
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
        polls = trail.polls;
    }
    // A poll at each pixel loop's back edge, then the JMP back to the close.
    ASSERT_EQ(polls.size(), size_t(l.count));
    uint32_t fraction = (l.frac_y + 0x8000u) & 0xFFFF;  // before pixel 0's row step
    std::vector<uint64_t> want, got;
    for (int i = 0; i < l.count; i++) {
        const bool carry = fraction + l.slope > 0xFFFF;
        fraction = (fraction + l.slope) & 0xFFFF;
        const bool wrap = ((l.x + i) & 7) == 7;
        if (i > 0) {
            const bool last = i + 1 == l.count;  // and the JMP
            want.push_back(8 + cpu_io_wait_out_word + (wrap ? 2 : 0) + (carry ? 1 : 0) + (last ? 1 : 0));
            got.push_back(polls[size_t(i)].cycles - polls[size_t(i - 1)].cycles);
        }
    }
    EXPECT_EQ(got, want);
}

// The line's own way out through the screen close charges the close's nine
// instructions as the close's entry does: each MOV AX and OUT pair up to
// its write, then the pops and the return, a run ending at each port write
// (each word write's wait in the run after it). AX keeps the second word
// written, FF08h, and DX the port.
TEST(EgaLine, TheScreenLinesCloseChargesEachRunBetweenItsPortWrites) {
    const Line l{0x0000, 50, 0x2000, 20, 0x5000, 4, 0x0C, 8};
    Bench b;
    b.paint_ground(0);
    put_record(b.m, l);
    std::vector<uint64_t> charges;
    std::vector<uint16_t> offsets;
    {
        EntryCharge charge;
        const auto r = b.m.call(Rid::gfx_draw_line_ega, {RECORD});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0xFF08);
        EXPECT_EQ(r.regs.DX, 0x03CE);
        charges = charge.charges(), offsets = charge.offsets();
    }
    // Three runs at 4C54, the last three.
    const uint64_t wait = cpu_io_wait_out_word;
    ASSERT_GE(charges.size(), 3u);
    EXPECT_EQ(std::vector<uint64_t>(charges.end() - 3, charges.end()), (std::vector<uint64_t>{2, 2 + wait, 5 + wait}));
    EXPECT_EQ(std::count(offsets.begin(), offsets.end(), uint16_t(0x4C54)), 3);
    EXPECT_EQ(offsets.back(), 0x4C54);
}

// Codes 2 to 7 on the screen share the close at 4C54: each one's LOOP falls
// through to its JMP there, a run of one at the entry, before the close's
// three runs. Lines of one pixel and of several, none ending in a run of
// one of its own (no carry or borrow into the last pixel).
TEST(EgaLine, EachScreenCodeJumpsToTheClose) {
    const uint64_t wait = cpu_io_wait_out_word;
    for (uint16_t code = 2; code <= 7; code++) {
        for (uint16_t count : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", " << count << " pixels");
            Bench b;
            b.select_page(0);
            put_record(b.m, Line{0, 40, 0, 10, 0x1000, count, 0x03, code});
            std::vector<uint64_t> charges;
            std::vector<uint16_t> offsets;
            {
                EntryCharge charge;
                ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
                charges = charge.charges(), offsets = charge.offsets();
            }
            ASSERT_GE(charges.size(), 4u);
            EXPECT_EQ(std::vector<uint64_t>(charges.end() - 4, charges.end()),
                      (std::vector<uint64_t>{1, 2, 2 + wait, 5 + wait}));
            EXPECT_EQ(offsets[offsets.size() - 4], Here<Ega>::at(Rid::gfx_draw_line_ega).off);
        }
    }
}

// The drawer's frame (x and y accumulators, the row pointer) and registers
// at an inner entry, set by the test's own prologue.
uint16_t g_locals[5];
uint16_t g_ax, g_bx, g_cx, g_dx, g_si, g_di;
Rid g_entry;
void run_entry() {
    Here<Ega> R{Rid::gfx_draw_line_ega};
    R.enter(10);
    R.push_regs(Reg::SI, Reg::DI);
    for (int i = 0; i < 5; i++) R.set_local(-2 - 2 * i, g_locals[i]);
    cpu_regs.AX = g_ax, cpu_regs.BX = g_bx, cpu_regs.CX = g_cx, cpu_regs.DX = g_dx, cpu_regs.SI = g_si, cpu_regs.DI = g_di;
    cpu_regs.ES = 0xA000;
    Ega::fn[size_t(g_entry)]();
}

TEST(EgaLine, ScreenRowStepEntryFinishesTheLine) {
    const Line l{0x0000, 50, 0x2000, 20, 0x6000, 40, 0x0C, 8};
    Bench whole;
    whole.paint_ground(0);
    put_record(whole.m, l);
    whole.m.traces.clear();
    ASSERT_TRUE(whole.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
    const auto& t = whole.m.traces;
    EXPECT_EQ(std::count(t.begin(), t.end(), Here<Ega>::id_of(Rid::gfx_draw_line_screen_step_ega)), 40);
    EXPECT_EQ(std::count(t.begin(), t.end(), Here<Ega>::id_of(Rid::gfx_planar_close_ega)), 1);

    // The first pixel drawn, its right step made; the entry does the rest.
    Bench part;
    part.paint_ground(0);
    ASSERT_TRUE(part.m.call(Rid::gfx_put_pixel_ega, {50, 20, 0x0C}).returned);
    part.reg(0x3C4, 2, 0x0F), part.reg(0x3CE, 5, 2);
    put_record(part.m, l);
    g_locals[2] = 0xA000;  // the y fraction: 2000h + 8000h
    g_si = l.slope, g_di = uint16_t(20 * 40 + 51 / 8), g_ax = uint16_t(0x80 >> (51 & 7)) << 8 | 0x08, g_dx = 0x3CE;
    g_bx = 0x0C, g_cx = 40;
    g_entry = Rid::gfx_draw_line_screen_step_ega;
    ASSERT_TRUE(part.m.run(run_entry, RoutineKind::FAR, {RECORD}).returned);
    EXPECT_EQ(difference(part.frame(0), whole.frame(0)), "");
    part.expect_baseline("row step entry", 0x0F);
    // Its own identity once, on entry, though the 39 pixels after it pass
    // 4D16 again; the close it runs into is reported.
    const auto& pt = part.m.traces;
    EXPECT_EQ(std::count(pt.begin(), pt.end(), Here<Ega>::id_of(Rid::gfx_draw_line_screen_step_ega)), 1);
    EXPECT_EQ(std::count(pt.begin(), pt.end(), Here<Ega>::id_of(Rid::gfx_planar_close_ega)), 1);
}

// Code 8's LOOP on the screen falls through at 4D22 to a near JMP back to
// exit 3 at 4C54: one instruction, charged after the LOOP, and a backward
// jump, so a poll point whose target is 4C54, after the last pixel's and
// before the close's. Through the line and through its 4D16 entry alike.
TEST(EgaLine, CodeEightsScreenLoopJumpsBackToTheCloseAndPolls) {
    const Line l{0x0000, 50, 0x2000, 20, 0x1000, 3, 0x0C, 8};  // no carry: each step 2, the LOOP 1
    for (const bool entry : {false, true}) {
        SCOPED_TRACE(entry ? "the 4D16 entry" : "the line");
        Bench b;
        b.paint_ground(0);
        put_record(b.m, l);
        std::vector<uint64_t> charges;
        std::vector<uint16_t> targets;
        {
            PollTrail trail(b.m.traces);
            EntryCharge charge;
            if (entry) {
                b.reg(0x3C4, 2, 0x0F), b.reg(0x3CE, 5, 2);
                for (uint16_t& w : g_locals) w = 0;
                g_locals[2] = 0xA000;
                g_si = l.slope, g_di = uint16_t(20 * 40 + 51 / 8), g_ax = uint16_t(0x80 >> (51 & 7)) << 8 | 0x08, g_dx = 0x3CE;
                g_bx = 0x0C, g_cx = l.count;
                g_entry = Rid::gfx_draw_line_screen_step_ega;
                ASSERT_TRUE(b.m.run(run_entry, RoutineKind::FAR, {RECORD}).returned);
            } else {
                ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            }
            charges = charge.charges();
            for (const PollTrail::Poll& q : trail.polls) targets.push_back(q.target);
        }
        ASSERT_GE(charges.size(), 6u);
        EXPECT_EQ(std::vector<uint64_t>(charges.end() - 6, charges.end()), (std::vector<uint64_t>{2, 1, 1, 2, 2, 5}))
            << "the last step, the LOOP, the JMP, the close's three runs";
        ASSERT_FALSE(targets.empty());
        EXPECT_EQ(targets.back(), 0x4C54);
        EXPECT_EQ(std::count(targets.begin(), targets.end(), uint16_t(0x4D08)), int(l.count - 1));
    }
}

// 4C54, the screen cases' exit: write mode 0 and bit mask FFh, each a MOV
// of AX and an OUT, then POP DI; POP SI; MOV SP,BP; POP BP; RETF: nine
// instructions, AX left FF08h, a run ending at each port write (the
// word write's wait falls in the run after it).
TEST(EgaLine, TheScreenExitEntryChargesEachRunBetweenItsPortWrites) {
    Bench b;
    b.paint_ground(0);
    b.reg(0x3CE, 5, 2);
    for (uint16_t& l : g_locals) l = 0;
    g_ax = 0, g_bx = 0, g_cx = 0, g_dx = 0x3CE, g_si = 0, g_di = 0;
    g_entry = Rid::gfx_planar_close_ega;
    b.m.outs.clear();
    EntryCharge charge;
    const auto r = b.m.run(run_entry, RoutineKind::FAR, {RECORD});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0xFF08);  // the second word written
    EXPECT_EQ(b.m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x3CE, 0x05}, {0x3CF, 0x00}, {0x3CE, 0x08}, {0x3CF, 0xFF}}));
    const uint64_t wait = cpu_io_wait_out_word;
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{2, 2 + wait, 5 + wait}));
}

TEST(EgaLine, PlaneStepEntryFinishesTheLine) {
    const Line l{0x0000, 60, 0x0000, 4, 0x7000, 30, 0x09, 7};
    const Surface s{64, 24, {0x5000, 0, 0x5200, 0x5300}};
    Bench whole;
    paint_surface(whole, s);
    select_surface(whole, s);
    put_record(whole.m, l);
    whole.m.traces.clear();
    ASSERT_TRUE(whole.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
    const auto& t = whole.m.traces;
    EXPECT_EQ(std::count(t.begin(), t.end(), Here<Ega>::id_of(Rid::gfx_draw_line_next_plane_ega)), 30 * 4);

    // The first pixel's planes done (BX 0): the entry makes the record step.
    Bench part;
    paint_surface(part, s);
    select_surface(part, s);
    put_record(part.m, l);
    ASSERT_TRUE(part.m.call(Rid::gfx_put_pixel_ega, {60, 4, 0x09}).returned);
    g_locals[0] = 0x8000, g_locals[1] = 60, g_locals[2] = 0x8000, g_locals[3] = 4;
    g_bx = 0, g_cx = 30, g_dx = 0x0009, g_si = RECORD, g_ax = 0, g_di = 0;
    g_entry = Rid::gfx_draw_line_next_plane_ega;
    ASSERT_TRUE(part.m.run([] {
        Here<Ega> R{Rid::gfx_draw_line_ega};
        R.enter(10);
        R.push_regs(Reg::SI, Reg::DI);
        for (int i = 0; i < 5; i++) R.set_local(-2 - 2 * i, g_locals[i]);
        cpu_regs.AX = g_ax, cpu_regs.BX = g_bx, cpu_regs.CX = g_cx, cpu_regs.DX = g_dx, cpu_regs.SI = g_si;
        Ega::fn[size_t(g_entry)]();
    }, RoutineKind::FAR, {RECORD}).returned);
    EXPECT_EQ(difference(surface_picture(part, s), surface_picture(whole, s)), "");
    // Its own identity once, on entry, though the planes of the 29 pixels
    // after it pass 4BC4 again.
    const auto& pt = part.m.traces;
    EXPECT_EQ(std::count(pt.begin(), pt.end(), Here<Ega>::id_of(Rid::gfx_draw_line_next_plane_ega)), 1);
}

// 4AB0 takes the row table's base from the data segment's word at the
// context's offset: with the context's own base it draws code 5's line,
// with a base three rows on the same line three rows lower.
TEST(EgaLine, SteepLeftEntryTakesItsBaseFromTheDataSegment) {
    const Line l{0x0000, 40, 0x0000, 2, 0x4000, 12, 0x0E, 5};
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (int rows_on : {0, 3}) {
        Bench whole;
        paint_surface(whole, s);
        select_surface(whole, s);
        put_record(whole.m, Line{l.frac_x, l.x, l.frac_y, int16_t(l.y + rows_on), l.slope, l.count, l.colour, l.code});
        ASSERT_TRUE(whole.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);

        Bench part;
        paint_surface(part, s);
        select_surface(part, s);
        put_record(part.m, l);
        part.m.set_ds_word(uint16_t(Ega::cs::ctx_current + 10), uint16_t(SURFACE_CONTEXT + 30 + 2 * rows_on));
        g_locals[0] = 0x8000, g_locals[1] = 40, g_locals[2] = 0x8000, g_locals[3] = 2;
        g_bx = uint16_t(2 * l.y), g_cx = l.count, g_si = RECORD, g_ax = g_dx = g_di = 0;
        g_entry = Rid::gfx_draw_line_steep_left_ega;
        ASSERT_TRUE(part.m.run(run_entry, RoutineKind::FAR, {RECORD}).returned);
        EXPECT_EQ(difference(surface_picture(part, s), surface_picture(whole, s)), "") << rows_on;
    }
}

// The places each block reports, runs of one place taken together: those
// the description gives (code 5's set-up 4AA7, pixel loop 4ABA, plane loop
// 4ADD and exit 4B0B; code 7's 4B7B, 4B81, 4BAB, its plane step's BX - 2 at
// 4BC4 and exit 4BD8; code 8's screen pixel loop 4D08 and row step 4D16;
// the screen cases' close 4C54), a loop's blocks at its head, and the step
// each plane loop falls into where the bytes up to the exit put it (code
// 5's at 4AFB, code 7's at 4BC9), as code 8's screen loop falls into its
// JMP back to the close at 4D22; elsewhere the entry. Two pixels, plane 3
// first; 4AB0 goes on in code 5's loop.
std::vector<uint16_t> places(const std::vector<uint16_t>& at) {
    std::vector<uint16_t> runs;
    for (uint16_t ip : at)
        if (runs.empty() || runs.back() != ip) runs.push_back(ip);
    return runs;
}
std::vector<uint16_t> repeat(std::vector<uint16_t> v, int n) {
    std::vector<uint16_t> out;
    for (int i = 0; i < n; i++) out.insert(out.end(), v.begin(), v.end());
    return out;
}
std::vector<uint16_t> join(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(EgaLine, EachBlockReportsItsPlace) {
    // A loop's head reports its place, the blocks past it in the loop the
    // entry's (48A0, or 4AB0 for that entry): a plane's write after its
    // segment test, the plane loop's step, code 8's run after its pixel's
    // OUT, its carry and LOOP.
    const std::vector<uint16_t> code5_pixel = join({{0x4ABA}, repeat({0x4ADD, 0x48A0}, 4), {0x4AFB}});
    const std::vector<uint16_t> left_pixel = join({{0x4ABA}, repeat({0x4ADD, 0x4AB0}, 4), {0x4AFB}});
    const std::vector<uint16_t> code7_pixel = join({{0x4B81}, repeat({0x4BAB, 0x48A0, 0x4BC4}, 4), {0x4BC9}});
    const struct {
        const char* what;
        Line l;
        bool screen, steep_left_entry;
        std::vector<uint16_t> want;
    } cases[] = {
        {"code 5", {0x4000, 40, 0x0000, 2, 0x5555, 2, 0x05, 5}, false, false,
         join({{0x48A0, 0x4AA7}, code5_pixel, code5_pixel, {0x4B0B}})},
        {"4AB0", {0x4000, 40, 0x0000, 2, 0x5555, 2, 0x05, 5}, false, true,
         join({{0x4AB0}, left_pixel, left_pixel, {0x4B0B}})},
        {"code 7", {0x0000, 40, 0x0000, 2, 0x3000, 2, 0x07, 7}, false, false,
         join({{0x48A0, 0x4B7B}, code7_pixel, code7_pixel, {0x4BD8}})},
        {"code 8", {0x0000, 40, 0x0000, 2, 0x3000, 2, 0x0C, 8}, true, false, {0x48A0, 0x4D08, 0x48A0, 0x4D16, 0x48A0, 0x4D08, 0x48A0, 0x4D16, 0x48A0, 0x4D22, 0x4C54}},
        {"code 3", {0x0000, 40, 0x0000, 2, 0, 2, 0x0C, 3}, true, false, {0x48A0, 0x4C54}},
        {"code 6", {0x0000, 40, 0x0000, 2, 0x3000, 2, 0x05, 6}, false, false, {0x48A0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        if (!c.screen) select_surface(b, FOUR);
        put_record(b.m, c.l);
        std::vector<uint16_t> at;
        {
            EntryCharge charge;
            if (c.steep_left_entry) {
                b.m.set_ds_word(uint16_t(Ega::cs::ctx_current + 10), uint16_t(SURFACE_CONTEXT + 30));
                g_locals[0] = 0xC000, g_locals[1] = 40, g_locals[2] = 0x8000, g_locals[3] = 2, g_locals[4] = 0;
                g_bx = uint16_t(2 * c.l.y), g_cx = c.l.count, g_si = RECORD, g_ax = g_dx = g_di = 0;
                g_entry = Rid::gfx_draw_line_steep_left_ega;
                ASSERT_TRUE(b.m.run(run_entry, RoutineKind::FAR, {RECORD}).returned);
            } else {
                ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            }
            at = charge.offsets();
        }
        EXPECT_EQ(places(at), c.want);
    }
}

// Code 7's set-up at 4B7B is its two loads, and it runs on into the pixel
// loop's head 4B81: the first pixel's step 1 there costs what every later
// pixel's does (16); each step 3 after the planes (5), where the plane
// loop's JGE falls through, stands at 4BC9, before the next pixel's head
// or the exit 4BD8.
TEST(EgaLine, Code7sFirstPixelRunsTheLoopsOwnStep) {
    for (uint16_t count : {2, 3}) {
        SCOPED_TRACE(count);
        Bench b;
        select_surface(b, FOUR);
        put_record(b.m, Line{0x0000, 40, 0x0000, 2, 0x3000, count, 0x07, 7});
        std::vector<uint64_t> charges;
        std::vector<uint16_t> at;
        {
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            charges = charge.charges(), at = charge.offsets();
        }
        uint64_t set_up = 0;
        std::vector<uint64_t> heads;  // the blocks at 4B81
        std::vector<std::pair<uint16_t, uint64_t>> steps;  // the block before each later head and the exit
        for (size_t i = 0; i < at.size(); i++) {
            if (at[i] == 0x4B7B) set_up += charges[i];
            if (at[i] == 0x4B81) heads.push_back(charges[i]);
            if (i > 0 && ((at[i] == 0x4B81 && heads.size() > 1) || at[i] == 0x4BD8))
                steps.push_back({at[i - 1], charges[i - 1]});
        }
        EXPECT_EQ(set_up, 2u);
        EXPECT_EQ(heads, std::vector<uint64_t>(count, 16u)) << "each pixel's step 1";
        EXPECT_EQ(steps, (std::vector<std::pair<uint16_t, uint64_t>>(count, {uint16_t(0x4BC9), 5u})))
            << "each pixel's step 3, at the plane loop's fall-through";
    }
}

TEST(EgaLine, JumpDisplacementEntryIsTheUntranslatedStop) {
    Bench b;
    b.m.traces.clear();
    EXPECT_TRUE(b.m.call(Rid::gfx_draw_line_stop_ega).stopped);
    EXPECT_EQ(b.m.traces.back(), Here<Ega>::id_of(Rid::gfx_draw_line_stop_ega));
}

// Codes 0, 1 and 9 on the screen and off it: the record's words pushed (the
// height 1 by MOV and PUSH), PUSH CS and the near CALL (the fill, 4D90, and
// the pixel, 97B9, are this segment's own), then its ADD SP and the exit.
TEST(EgaLine, TheCallingCodesChargeTheirPushesAndAddSp) {
    for (bool screen : {true, false}) {
        for (uint16_t code : {0, 1, 9}) {
            SCOPED_TRACE(testing::Message() << "code " << code << (screen ? " on the screen" : " off it"));
            Bench b;
            if (screen) b.select_page(0);
            else select_surface(b, FOUR);
            CallLog log;
            uint64_t called = 0;
            watch(b.m, log, Rid::gfx_fill_rect_ega, "wwwww", [&called] { called = cpu_cycles; });
            watch(b.m, log, Rid::gfx_put_pixel_ega, "www", [&called] { called = cpu_cycles; });
            put_record(b.m, {0, 20, 0, 10, 0, 5, 0x03, code});
            CallStretches stretches(log);
            std::vector<uint64_t> charges;
            {
                EntryCharge charge;
                ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
                charges = charge.charges();
            }
            ASSERT_GE(charges.size(), 3u);
            EXPECT_EQ(std::vector<uint64_t>(charges.end() - 3, charges.end()), (std::vector<uint64_t>{code == 9 ? 5u : 8u, 1, 5}))
                << "the pushes and the call; ADD SP; the exit";
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(cpu_cycles - called, 1u + 5u) << "ADD SP; POP DI; POP SI; MOV SP,BP; POP BP; RETF";
            EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        }
    }
}

// The calling codes push the record's words last first (the colour, for
// the fill the count, then y and x); each push reads its word. The record's
// offsets of the words read last before the call, per code.
TEST(EgaLine, TheCallingCodesPushTheRecordsWordsLastFirst) {
    for (bool screen : {true, false}) {
        for (const auto& [code, want] : {std::pair<uint16_t, std::vector<int>>{0, {16, 14, 6, 2}},
                                         {1, {16, 14, 6, 2}},
                                         {9, {16, 6, 2}}}) {
            SCOPED_TRACE(testing::Message() << "code " << code << (screen ? " on the screen" : " off it"));
            Bench b;
            if (screen) b.select_page(0);
            else select_surface(b, FOUR);
            put_record(b.m, {0, 20, 0, 10, 0, 5, 0x03, code});
            const uint32_t at = uint32_t(Ega::dgroup) * 16 + RECORD;
            ReadLog reads;
            std::vector<int> pushed;
            auto seen = [&] {
                for (const ReadSeen& r : reads.within(at, at + 20)) pushed.push_back(int(r.linear - at));
                pushed.erase(pushed.begin(), pushed.end() - std::min(pushed.size(), want.size()));
            };
            CallLog log;
            watch(b.m, log, Rid::gfx_fill_rect_ega, "wwwww", seen);
            watch(b.m, log, Rid::gfx_put_pixel_ega, "www", seen);
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(pushed, want);
        }
    }
}

// Where the record's slope and colour, the context's plane words and its
// stride are read: the screen test's look at the target word; off the
// screen the case's colour, each plane's word at its test and again for ES
// where the plane is there, and the slope in each pixel's step 3 of the
// codes that step by it; on the screen the colour's byte before the
// dispatch (the calling codes push its word after it), the slope for
// the codes that step by it, and the stride read at each ADD of it: each
// pixel of codes 2 to 6, each carry into the next row of codes 7 and 8. Letters: 0-3 the
// plane words (0 also the target), c colour, s slope, w stride.
TEST(EgaLine, TheRecordAndContextWordsAreReadWhereTheirStepsTakeThem) {
    const std::string P = "3321100";  // plane 2 absent
    struct Case {
        uint16_t code;
        bool screen;
        std::string want;
    };
    const Case cases[] = {
        {2, false, "0cw" + P + P},      {3, false, "0c" + P + P},           {4, false, "0c" + P + P},
        {5, false, "0c" + P + "s" + P + "s"}, {6, false, "0c" + P + "s" + P + "s"},
        {7, false, "0c" + P + "s" + P + "s"}, {8, false, "0c" + P + "s" + P + "s"},
        {0, true, "0cc"}, {1, true, "0cc"}, {9, true, "0cc"},  // the byte, then the push
        {2, true, "0cww"}, {3, true, "0cww"}, {4, true, "0cww"},
        {5, true, "0csww"}, {6, true, "0csww"}, {7, true, "0csw"},  // code 7: the second pixel carries
        {8, true, "0csww"},  // the second and third row steps carry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.screen ? " on the screen" : " off it"));
        Bench b;
        if (c.screen) b.select_page(0);
        else select_surface(b, NO_PLANE_2);
        b.m.fake(Rid::gfx_fill_rect_ega), b.m.fake(Rid::gfx_put_pixel_ega);  // their own reads left out
        put_record(b.m, Line{0x4000, 40, 0x8000, 2, 0xC000, uint16_t(c.code == 8 && c.screen ? 3 : 2), 0x0B, c.code});
        const uint32_t rec = cpu_linear(Ega::dgroup, RECORD), ctx = cpu_linear(b.cs, Ega::cs::ctx_current);
        std::string seen;
        {
            ReadLog reads;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            for (const ReadSeen& r : reads.all()) {
                if (r.linear == rec + line_rec::slope) seen += 's';
                if (r.linear == rec + line_rec::colour) seen += 'c';
                if (r.linear == ctx + draw_ctx::row_stride) seen += 'w';
                for (int p = 0; p < 4; p++)
                    if (r.linear == ctx + draw_ctx::target_segment + 2 * p) seen += char('0' + p);
            }
        }
        EXPECT_EQ(seen, c.want);
    }
}

// Each way loads the direction code after the screen test for its own
// dispatch: off the screen at once, on it after the count. Letters: t the
// target word, n the count, d the code.
TEST(EgaLine, EachWayLoadsTheCodeForItsDispatchAfterTheScreenTest) {
    struct Case {
        uint16_t code;
        bool screen;
        std::string want;
    };
    const Case cases[] = {
        {2, false, "tdn"}, {5, false, "tdn"}, {8, false, "tdn"}, {0, false, "tdn"}, {9, false, "td"},
        {2, true, "tnd"},  {5, true, "tnd"},  {8, true, "tnd"},  {0, true, "tndn"}, {9, true, "tnd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.screen ? " on the screen" : " off it"));
        Bench b;
        if (c.screen) b.select_page(0);
        else select_surface(b, NO_PLANE_2);
        b.m.fake(Rid::gfx_fill_rect_ega), b.m.fake(Rid::gfx_put_pixel_ega);  // their own reads left out
        put_record(b.m, Line{0x4000, 40, 0x8000, 2, 0xC000, 2, 0x0B, c.code});
        const uint32_t rec = cpu_linear(Ega::dgroup, RECORD), ctx = cpu_linear(b.cs, Ega::cs::ctx_current);
        std::string seen;
        {
            ReadLog reads;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            for (const ReadSeen& r : reads.all()) {
                if (r.linear == ctx + draw_ctx::target_segment && seen.find('t') == std::string::npos) seen += 't';
                if (r.linear == rec + line_rec::count) seen += 'n';
                if (r.linear == rec + line_rec::direction) seen += 'd';
            }
        }
        EXPECT_EQ(seen, c.want);
    }
}

// On the screen the first pixel's place is formed from the row first: y
// from [BP-8], the row table's cell and the row word, then x from [BP-4]
// and the bit table's byte; then the colour's byte, the count and the
// code, for every code (0, 1 and 9 call after it). Letters: y, x the frame
// words, t the context's table cell, r the row word, b the bit, c the
// colour, n the count, d the code; the reads up to the dispatch.
TEST(EgaLine, OnTheScreenTheRowComesBeforeXAndTheColourBeforeTheDispatch) {
    for (uint16_t code : {0, 1, 2, 3, 5, 7, 8, 9}) {
        SCOPED_TRACE(code);
        Bench b;
        b.select_page(0);
        b.m.fake(Rid::gfx_fill_rect_ega), b.m.fake(Rid::gfx_put_pixel_ega);
        put_record(b.m, Line{0x4000, 40, 0x0000, 2, 0x3000, 2, 0x0B, code});
        const uint16_t bp = uint16_t(M::STACK_TOP - 2 - 6);
        const uint32_t frame = cpu_linear(cpu_regs.SS, bp);
        const uint32_t rec = cpu_linear(Ega::dgroup, RECORD);
        const uint32_t bits = cpu_linear(Ega::dgroup, Ega::ds::gfx_line_pixel_bits);
        const uint32_t cell = cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::row_table));
        const uint16_t table = b.m.word(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::row_table));
        const uint32_t row_word = cpu_linear(b.cs, uint16_t(table + 2 * 2));
        std::string seen;
        {
            ReadLog reads;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            for (const ReadSeen& r : reads.all()) {
                if (r.linear == frame - 8) seen += 'y';
                if (r.linear == frame - 4) seen += 'x';
                if (r.linear == cell) seen += 't';
                if (r.linear == row_word) seen += 'r';
                if (r.linear >= bits && r.linear < bits + 8) seen += 'b';
                if (r.linear == rec + line_rec::colour) seen += r.width == 1 ? 'c' : 'C';
                if (r.linear == rec + line_rec::count) seen += 'n';
                if (r.linear == rec + line_rec::direction) seen += 'd';
                if (seen.size() >= 8) break;
            }
        }
        EXPECT_EQ(seen.substr(0, 8), "ytrxbcnd") << seen;
    }
}

// On the screen the pixel-writing codes load the colour into BL, its byte
// alone; off the screen the plot takes the word into DX.
TEST(EgaLine, TheColourIsLoadedAsAByteOnTheScreenAndAWordOffIt) {
    for (const bool screen : {true, false})
        for (uint16_t code = 2; code <= 8; code++) {
            SCOPED_TRACE(testing::Message() << "code " << code << (screen ? " on the screen" : " off it"));
            Bench b;
            if (screen) b.select_page(0);
            else select_surface(b, NO_PLANE_2);
            put_record(b.m, Line{0x4000, 40, 0x8000, 2, 0xC000, 2, 0x0B, code});
            const uint32_t colour = cpu_linear(Ega::dgroup, uint16_t(RECORD + line_rec::colour));
            std::vector<ReadSeen> seen;
            {
                ReadLog reads;
                ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
                seen = reads.within(colour, colour + 1);
            }
            ASSERT_FALSE(seen.empty());
            for (const ReadSeen& r : seen) EXPECT_EQ(r.width, screen ? 1 : 2);
        }
}

// Off the screen each pixel's step 1 loads x from [BP-4] twice, once for
// the column and once for the bit's index, just before the bit table's
// byte; the other frame words between (the row pointer, y, the column's
// step) keep one pixel's loads apart. Two pixels of every off-screen code
// (code 2 takes its bit once, before its rows).
TEST(EgaLine, OffScreenStepOneLoadsXForTheColumnAndAgainForTheBit) {
    for (uint16_t code = 2; code <= 8; code++) {
        SCOPED_TRACE(code);
        Bench b;
        select_surface(b, FOUR);
        put_record(b.m, Line{0x4000, 40, 0x0000, 2, 0x3000, 2, 0x01, code});
        const uint16_t bp = uint16_t(M::STACK_TOP - 2 - 6);
        const uint32_t bits = cpu_linear(Ega::dgroup, Ega::ds::gfx_line_pixel_bits);
        const uint32_t frame = cpu_linear(cpu_regs.SS, bp);
        std::string seen;
        {
            ReadLog reads;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            for (const ReadSeen& r : reads.all()) {
                if (r.linear >= bits && r.linear < bits + 8) seen += 'b';
                for (auto [d, letter] : {std::pair{-2, 'f'}, {-4, 'x'}, {-8, 'y'}, {-10, 'r'}})
                    if (r.linear == uint32_t(frame + d)) seen += letter;
            }
        }
        const size_t pixels = code == 2 ? 1 : 2;
        size_t bit_reads = 0, after_two = 0;
        for (size_t i = 0; i < seen.size(); i++) {
            if (seen[i] != 'b') continue;
            bit_reads++;
            if (i >= 2 && seen.compare(i - 2, 2, "xx") == 0 && (i == 2 || seen[i - 3] != 'x')) after_two++;
        }
        EXPECT_EQ(bit_reads, pixels) << seen;
        EXPECT_EQ(after_two, pixels) << seen;
    }
}

// The entry's frame, record pointer, both accumulators and the screen test;
// then off the screen the case's jump and code 2's set-up (the row, step 1
// of the other codes), or on the screen ES and the two register writes,
// the first pixel's byte and bit, the count and the case's jump, and each
// case's set-up and one pixel by its path, then the close. The OUTs' waits
// are left out.
// Off the screen each pixel's step 1 (the row's offset, x >> 3 by three
// SHR, the bit and its complement, DH and BX) runs before the plane loop's
// first poll, and only the accumulator step and the LOOP after its last
// plane: 14 and 5 for the steep codes (the row word through [BP-10]), 16
// and 5 for the shallow ones (the row from y through the table). Two
// pixels, colour 1 on four planes: plane 3 takes 9, plane 0 10.
TEST(EgaLine, OffScreenPixelStepsStandEachSideOfThePlaneLoop) {
    const struct {
        uint16_t code, step1, step3;
    } cases[] = {{3, 14, 5}, {4, 14, 5}, {5, 14, 5}, {6, 14, 5}, {7, 16, 5}, {8, 16, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Bench b;
        select_surface(b, FOUR);
        put_record(b.m, Line{0x4000, 40, 0x0000, 2, 0x3000, 2, 0x01, c.code});
        std::vector<uint64_t> at;
        {
            PollTrail ticks(b.m.traces);
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            for (const auto& p : ticks.polls) at.push_back(p.cycles);
        }
        // Three plane polls, the pixel loop's, three plane polls.
        ASSERT_EQ(at.size(), 7u);
        EXPECT_EQ(at[3] - at[2], 10u + c.step3) << "plane 0, then the step to the pixel loop's back edge";
        EXPECT_EQ(at[4] - at[3], c.step1 + 9u) << "the next pixel's step 1, then plane 3";
    }
}

// On the screen each pixel's bit mask OUT is the first instruction of its
// pass, and a run ends at it: the write finds a run of one charged whole
// (its wait left out) and the latch read, the write and the step are the
// next run's. Code 8 from its own pixel place, the others from the loop;
// the close's bit mask write last, after its MOV AX.
struct MaskOut {
    uint64_t run, past;
    bool operator==(const MaskOut&) const = default;
};
void PrintTo(const MaskOut& o, std::ostream* os) { *os << o.run << " +" << o.past; }
const BlockStamps* line_blocks = nullptr;
std::vector<std::pair<size_t, uint64_t>> mask_outs;  // runs told by then, cycles
bool (*line_fixture_out)(uint16_t, uint8_t) = nullptr;
bool note_mask_out(uint16_t port, uint8_t v) {
    if (port == 0x3CE && v == 0x08) mask_outs.push_back({line_blocks->stamps.size(), cpu_cycles});
    return line_fixture_out ? line_fixture_out(port, v) : false;
}
TEST(EgaLine, OnTheScreenEachPixelsMaskWriteEndsItsRun) {
    const struct {
        const char* what;
        Line l;
    } cases[] = {
        {"code 3", {0, 41, 0, 10, 0, 3, 0x03, 3}},
        {"code 5", {0, 41, 0, 10, 0x9000, 3, 0x03, 5}},
        {"code 7", {0, 41, 0, 10, 0x9000, 3, 0x03, 7}},
        {"code 8", {0, 41, 0, 10, 0x9000, 3, 0x03, 8}},
    };
    struct NoOutWait {
        uint32_t kept = cpu_io_wait_out_word;
        NoOutWait() { cpu_io_wait_out_word = 0; }
        ~NoOutWait() { cpu_io_wait_out_word = kept; }
    } quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        b.select_page(0);
        put_record(b.m, c.l);
        BlockStamps blocks;
        line_blocks = &blocks;
        mask_outs.clear();
        line_fixture_out = cpu_port_out_hook;
        cpu_port_out_hook = note_mask_out;
        const bool returned = b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned;
        cpu_port_out_hook = line_fixture_out;
        ASSERT_TRUE(returned);
        std::vector<MaskOut> got, want(c.l.count, MaskOut{1, 0});
        want.push_back({2, 0});
        for (auto [runs, cycles] : mask_outs) {
            const size_t i = runs - 1;
            got.push_back({blocks.charge(i), cycles - blocks.stamps[i].cycles});
        }
        EXPECT_EQ(got, want);
    }
}

// A screen pixel other than code 2's is its bit mask's OUT (a run of one,
// ending at the write), then the latch read, the write and the code's step.
TEST(EgaLine, TheEntryTheSetUpsAndEachScreenPixelChargeTheirPaths) {
    struct Case {
        const char* what;
        bool screen;
        Line l;
        std::vector<uint64_t> want;  // the first blocks' charges
    };
    const std::vector<uint64_t> screen_head{20, 5, 3, 17};
    auto on_screen = [&](std::vector<uint64_t> tail) {
        std::vector<uint64_t> v = screen_head;
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    const Case cases[] = {
        {"code 2 off the screen", false, {0, 20, 0, 10, 0, 1, 0x03, 2}, {20, 3, 18}},
        {"code 5 off the screen", false, {0, 20, 0, 10, 0x1000, 1, 0x03, 5}, {20, 3, 6}},
        {"code 2", true, {0, 20, 0, 10, 0, 1, 0x03, 2}, on_screen({1, 6, 1, 2, 2, 5})},
        {"code 3 in the byte", true, {0, 41, 0, 10, 0, 1, 0x03, 3}, on_screen({1, 6, 1, 2, 2, 5})},
        {"code 3 out of the byte", true, {0, 40, 0, 10, 0, 1, 0x03, 3}, on_screen({1, 6, 2, 1, 2, 2, 5})},
        {"code 4 out of the byte", true, {0, 47, 0, 10, 0, 1, 0x03, 4}, on_screen({1, 6, 2, 1, 2, 2, 5})},
        {"code 5 without a borrow", true, {0, 41, 0, 10, 0x1000, 1, 0x03, 5}, on_screen({1, 1, 6, 1, 2, 2, 5})},
        {"code 5 with a borrow", true, {0, 41, 0, 10, 0x9000, 1, 0x03, 5}, on_screen({1, 1, 6, 2, 1, 2, 2, 5})},
        {"code 5 with a borrow out of the byte", true, {0, 40, 0, 10, 0x9000, 1, 0x03, 5}, on_screen({1, 1, 6, 4, 1, 2, 2, 5})},
        {"code 6 with a carry out of the byte", true, {0, 47, 0, 10, 0x9000, 1, 0x03, 6}, on_screen({1, 1, 6, 4, 1, 2, 2, 5})},
        {"code 7", true, {0, 41, 0, 10, 0x1000, 1, 0x03, 7}, on_screen({1, 1, 7, 1, 2, 2, 5})},
        {"code 7 out of the byte with a carry", true, {0, 40, 0, 10, 0x9000, 1, 0x03, 7}, on_screen({1, 1, 7, 2, 1, 1, 2, 2, 5})},
    };
    struct NoOutWait {
        uint32_t kept = cpu_io_wait_out_word;
        NoOutWait() { cpu_io_wait_out_word = 0; }
        ~NoOutWait() { cpu_io_wait_out_word = kept; }
    } quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        if (c.screen) b.select_page(0);
        else select_surface(b, FOUR);
        put_record(b.m, c.l);
        std::vector<uint64_t> charges;
        {
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_line_ega, {RECORD}).returned);
            charges = charge.charges();
        }
        if (!c.screen) charges.resize(std::min(charges.size(), c.want.size()));
        EXPECT_EQ(charges, c.want);
    }
}

}  // namespace JABWELL_TEST_ID
