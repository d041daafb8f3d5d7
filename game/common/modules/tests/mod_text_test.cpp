// Text and frame helpers: where the centred string lands, the outlines
// against a per-pixel reference, and the upper-case conversion.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/programs.h"
#include "game/vga/tests/gfx_surface.h"
#include "game/kit/testing/read_log.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModText, Vga, Ega, Cga, Tandy);
// The frames' pixels are read through the MCGA/VGA renderer's test surface.
JABWELL_PROGRAMS(ModTextPixels, Vga);
JABWELL_PROGRAMS(ModToUpper, Vga, Ega, Cga, Tandy);

using gfx_test::first_difference, gfx_test::paint_ground, gfx_test::Picture, gfx_test::save_png, gfx_test::select,
    gfx_test::SMALL, gfx_test::snapshot;

TYPED_TEST(ModText, CentredTextLandsByTheLineClipRange) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        int16_t lo, hi;
        uint16_t width;
        int16_t x;
    };
    const Case cases[] = {
        {0, 320, 100, 111},   // the worked example
        {0, 320, 0, 161},     {0, 320, 320, 1},     // exactly as wide as the range: lo + 1
        {40, 200, 160, 41},   {40, 200, 161, 41},   // d = -1 truncates to 0
        {40, 200, 163, 40},   {0, 320, 331, -4},    // wider: left of lo + 1
        {10, 21, 0, 16},
    };
    for (const Case& c : cases) {
        M m;
        const uint16_t CS = M::far_to(P::Rid::surf_select_context).seg;  // the contexts' code segment
        m.set_ds_word(P::ds::gfx_context_segment, CS);
        m.poke_word(CS, uint16_t(P::cs::ctx_current + draw_ctx::line_clip_x_min), uint16_t(c.lo));
        m.poke_word(CS, uint16_t(P::cs::ctx_current + draw_ctx::line_clip_x_max), uint16_t(c.hi));
        Fake& width = m.fake(Rid::surf_text_width);
        uint16_t w = c.width;
        width.action = [w] { cpu_regs.AX = w; };
        Fake& draw = m.fake(Rid::gfx_draw_text_alt);
        ASSERT_TRUE(m.call(Rid::mod_draw_text_centred, {0x1234, 77}).returned);
        EXPECT_EQ(width.arg(0, 0), 0x1234);
        ASSERT_EQ(draw.count(), 1u);
        EXPECT_EQ(draw.arg(0, 0), 0x1234);
        EXPECT_EQ(int16_t(draw.arg(0, 1)), c.x) << "range " << c.lo << "-" << c.hi << " width " << c.width;
        EXPECT_EQ(draw.arg(0, 2), 77);
    }
}

struct Frame {
    int16_t x1, y1, x2, y2;
};
const Frame frames[] = {{0, 0, 3, 2},  {10, 3, 10, 3}, {2, 1, 12, 6}, {5, 2, 4, 6}, {3, 5, 9, 4},
                        {4, 4, 8, 5},  {-2, -1, 20, 9}, {7, 0, 7, 7}, {1, 6, 14, 6}};

// Every pixel on the outline of the rectangle set, clipped to the buffer.
void reference_outline(Picture& p, Frame f, uint8_t colour, bool by_xor) {
    auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= p.s.width || y >= p.s.height) return;
        if (by_xor) p.at(x, y) ^= colour;
        else p.at(x, y) = colour;
    };
    if (f.x2 >= f.x1)
        for (int x = f.x1; x <= f.x2; x++) put(x, f.y1), put(x, f.y2);  // a one-row frame twice
    int side_top = by_xor ? f.y1 + 1 : f.y1;
    for (int y = side_top; y < f.y2; y++) put(f.x1, y), put(f.x2, y);
}

TYPED_TEST(ModTextPixels, OpaqueFrameMatchesThePerPixelReference) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    for (const Frame& f : frames) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL);
        Picture want = snapshot(m, SMALL);
        reference_outline(want, f, 0x4C, false);
        ASSERT_TRUE(m.call(Rid::mod_draw_frame, {f.x1, f.y1, f.x2, f.y2, 0x124C}).returned);
        Picture got = snapshot(m, SMALL);
        EXPECT_EQ(first_difference(got, want), -1) << f.x1 << "," << f.y1 << " - " << f.x2 << "," << f.y2;
        if (f.x1 == 2 && f.y1 == 1) save_png(got, "mod_draw_frame");
    }
}

// Each bar's five pushes (the constant 1 by MOV and PUSH) and its CALL are
// charged, and the ADD SP after it with the next step; a side bar of the
// XOR outline pushes its row y1 + 1 by MOV, INC and PUSH. Before the first
// bar: the frame with its two locals (PUSH BP, MOV BP,SP, SUB SP,4), w's
// MOV, SUB, INC and MOV, h's MOV, SUB (DEC) and MOV, w's CMP and JLE; h's
// CMP and JLE before the sides; MOV SP,BP, POP BP and RETF after the last,
// the XOR outline's right side leaving its words to MOV SP,BP (no ADD SP).
// An outline with no edge charges its entry, h's test and its way out. The
// centred text charges its 46 bytes between the width and the drawing, its
// frame and the text's push before the width and its way out after.
TYPED_TEST(ModText, TheFramesBarsAndTheCentredTextChargeTheirPushes) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        Rid frame;
        std::vector<uint64_t> gaps, empty;
    };
    const Case cases[] = {
        {Rid::mod_draw_frame, {3 + 4 + 3 + 2 + 7, 1 + 7, 1 + 2 + 7, 1 + 7, 1 + 3}, {3 + 4 + 3 + 2 + 2 + 3}},
        {Rid::mod_draw_frame2, {3 + 4 + 4 + 2 + 7, 1 + 7, 1 + 2 + 9, 1 + 9, 3}, {3 + 4 + 4 + 2 + 2 + 3}},
    };
    for (const Case& c : cases) {
        for (bool empty : {false, true}) {
            M m;
            std::vector<uint64_t> at{cpu_cycles};
            m.fake(c.frame == Rid::mod_draw_frame ? Rid::gfx_fill_rect_clipped : Rid::gfx_xor_rect_clipped).action =
                [&at] { at.push_back(cpu_cycles); };
            // (2, 1)-(12, 6) has all four edges; (5, 5)-(4, 5) none.
            const int x1 = empty ? 5 : 2, y1 = empty ? 5 : 1, x2 = empty ? 4 : 12, y2 = empty ? 5 : 6;
            ASSERT_TRUE(m.call(c.frame, {x1, y1, x2, y2, 5}).returned);
            at.push_back(cpu_cycles);
            std::vector<uint64_t> gaps;
            for (size_t i = 1; i < at.size(); i++) gaps.push_back(at[i] - at[i - 1]);
            EXPECT_EQ(gaps, empty ? c.empty : c.gaps) << P::addr[size_t(c.frame)].name << (empty ? " with no edge" : "");
        }
    }
    // Before the width: PUSH BP, MOV BP,SP, the text pushed, CALL; after
    // the drawing: the three words removed, POP BP, RETF.
    M m;
    std::vector<uint64_t> at{cpu_cycles};
    m.fake(Rid::surf_text_width).action = [&at] { at.push_back(cpu_cycles), cpu_regs.AX = 10; };
    m.fake(Rid::gfx_draw_text_alt).action = [&at] { at.push_back(cpu_cycles); };
    ASSERT_TRUE(m.call(Rid::mod_draw_text_centred, {0x1234, 77}).returned);
    at.push_back(cpu_cycles);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(at[1] - at[0], 4u);
    EXPECT_EQ(at[2] - at[1], 14u);
    EXPECT_EQ(at[3] - at[2], 3u);
}

TYPED_TEST(ModText, OpaqueFrameCallsTheFillOncePerEdge) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    // (10, 20)-(10, 20): the single pixel twice and no side.
    M m;
    Fake& fill = m.fake(Rid::gfx_fill_rect_clipped);
    ASSERT_TRUE(m.call(Rid::mod_draw_frame, {10, 20, 10, 20, 5}).returned);
    ASSERT_EQ(fill.count(), 2u);
    for (size_t i = 0; i < 2; i++)
        for (int k = 0; k < 5; k++) EXPECT_EQ(fill.arg(i, k), (std::array<uint16_t, 5>{10, 20, 1, 1, 5}[size_t(k)]));
}

TYPED_TEST(ModTextPixels, XorFrameMatchesTheReferenceAndTwiceRestores) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    for (const Frame& f : frames) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL);
        Picture before = snapshot(m, SMALL);
        Picture want = before;
        reference_outline(want, f, 0x5A, true);
        ASSERT_TRUE(m.call(Rid::mod_draw_frame2, {f.x1, f.y1, f.x2, f.y2, 0x775A}).returned);
        Picture got = snapshot(m, SMALL);
        EXPECT_EQ(first_difference(got, want), -1) << f.x1 << "," << f.y1 << " - " << f.x2 << "," << f.y2;
        if (f.x1 == 2 && f.y1 == 1) save_png(got, "mod_draw_frame2");
        ASSERT_TRUE(m.call(Rid::mod_draw_frame2, {f.x1, f.y1, f.x2, f.y2, 0x775A}).returned);
        EXPECT_EQ(first_difference(snapshot(m, SMALL), before), -1) << "second XOR restores";
    }
}

TYPED_TEST(ModToUpper, LowersOnlyTheSmallLettersAndLeavesTheResultInTheArgument) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    const std::pair<uint16_t, uint16_t> cases[] = {{'a', 'A'},       {'z', 'Z'},       {'{', '{'},   {'`', '`'},
                                                   {'A', 'A'},       {'y', 'Y'},       {0x4900, 0x4900},
                                                   {0xFFFF, 0xFFFF}, {0x0161, 0x0161}, {0, 0}};
    for (auto [in, out] : cases) {
        M m;
        ASSERT_TRUE(m.call(Rid::mod_toupper, {in}).returned);
        EXPECT_EQ(cpu_regs.AX, out) << "code " << in;
        EXPECT_EQ(m.word(cpu_regs.SS, RoutineMachine::STACK_TOP - 2), out) << "the argument's slot, code " << in;
    }
}

// Its 24 bytes by path: the frame and the first compare and jump; the second
// compare and jump for a code past 96; the SUB for a letter; the load of
// the result, POP BP and RETF.
TYPED_TEST(ModToUpper, ChargesEachPathToItsWayOut) {
    using P = TypeParam;
    const struct {
        uint16_t in;
        uint64_t instructions;
    } cases[] = {{'`', 7}, {0xFFE1, 7}, {'a', 10}, {'z', 10}, {'{', 9}, {0x4900, 9}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::mod_toupper, {c.in}).returned);
        EXPECT_EQ(cpu_cycles - before, c.instructions) << std::hex << c.in;
    }
}

// Each compare, the SUB and the result's load take the code's word from
// the argument's slot (a), as their memory operands do: a code up to 96
// is read by the first compare and the load, one past 122 by both
// compares and the load, a letter by both compares, the SUB and the load.
TYPED_TEST(ModToUpper, EachInstructionReadsTheCodeFromItsSlot) {
    using P = TypeParam;
    const struct {
        uint16_t in;
        const char* reads;
    } cases[] = {{'`', "aa"}, {0xFFE1, "aa"}, {'a', "aaaa"}, {'z', "aaaa"}, {'{', "aaa"}, {0x4900, "aaa"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::mod_toupper, {c.in}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(cpu_regs.SS, 0), {{RoutineMachine::STACK_TOP - 2, 'a'}}), c.reads)
            << std::hex << c.in;
    }
}

// Both outlines work out w (x2 less x1) and h (y2 less y1) from the frame,
// test each in its local, and push every bar's words from the frame: the
// colour, w or h, the row, the column. Letters: a b c d x1, y1, x2, y2; k
// the colour; w h the locals.
TYPED_TEST(ModText, TheOutlinesPushEachBarsWordsFromTheFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t top = RoutineMachine::STACK_TOP, bp = uint16_t(top - 2 * 5 - 4 - 2);
    for (Rid id : {Rid::mod_draw_frame, Rid::mod_draw_frame2}) {
        SCOPED_TRACE(P::addr[size_t(id)].name);
        GameMachine<P> m;
        m.fake(Rid::gfx_fill_rect_clipped);
        m.fake(Rid::gfx_xor_rect_clipped);
        ReadLog log;
        ASSERT_TRUE(m.call(id, {10, 20, 30, 40, 7}).returned);
        const int base = -int(top);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(cpu_regs.SS, top),
                               {{-10, 'a'}, {-8, 'b'}, {-6, 'c'}, {-4, 'd'}, {-2, 'k'}, {base + bp - 2, 'w'}, {base + bp - 4, 'h'}}),
                  "cadb" "w" "kwba" "kwda" "h" "khba" "khbc");
    }
}

// The centred text forms d in AX from the width: the high bound added,
// the low bound taken off, and after the halving the low bound added again
// from the context. Letters: H L the line clip range's high and low words.
TYPED_TEST(ModText, TheCentredTextReadsTheHighBoundThenTheLowTwice) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.fake(Rid::surf_text_width).action = [] { cpu_regs.AX = 100; };
    Fake& draw = m.fake(Rid::gfx_draw_text_alt);
    const uint16_t cs = m.far_to(Rid::mod_draw_text_centred).seg;
    m.set_ds_word(P::ds::gfx_context_segment, cs);
    m.poke_word(cs, uint16_t(P::cs::ctx_current + draw_ctx::line_clip_x_min), 0);
    m.poke_word(cs, uint16_t(P::cs::ctx_current + draw_ctx::line_clip_x_max), 320);
    const uint32_t ctx = cpu_linear(cs, P::cs::ctx_current);
    ReadLog log;
    ASSERT_TRUE(m.call(Rid::mod_draw_text_centred, {uint16_t(0x0100), uint16_t(50)}).returned);
    EXPECT_EQ(read_letters(log.all(), ctx, {{draw_ctx::line_clip_x_max, 'H'}, {draw_ctx::line_clip_x_min, 'L'}}), "HLL");
    EXPECT_EQ(draw.arg(0, 1), 111);
}

}  // namespace
