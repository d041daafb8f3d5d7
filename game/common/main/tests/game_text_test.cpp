// Text printing: where the outlined, centred and measured lines land, which
// colours the text state holds while and after they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/common/menus/tests/own_segment_stretches.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GameText, Vga, Ega, Cga, Tandy);

constexpr uint16_t STATE = 0x5000;  // the text state's segment (the test's own place)
constexpr uint16_t TEXT = 0x1000;   // the test's own place

struct Drawn {
    uint16_t text;
    int16_t x, y;
    uint16_t first, second;  // the text state's colours while it was drawn
};
std::vector<Drawn> drawn;

// The renderer as its interface says: colours into words +0 and +2 of the
// current text state; a text drawing recorded with the colours in force.
template <class P>
struct Renderer {
    Fake& colours;
    Fake& draw;
    Fake& width;
    explicit Renderer(GameMachine<P>& m, uint16_t text_width = 0)
        : colours(m.fake(P::Rid::gfx_set_text_colors)), draw(m.fake(P::Rid::gfx_draw_text)),
          width(m.fake(P::Rid::surf_text_width)) {
        drawn.clear();
        m.set_ds_word(P::ds::text_state_off, 0);
        m.set_ds_word(P::ds::text_state_seg, STATE);
        m.poke_word(STATE, 0, 0x002B);
        m.poke_word(STATE, 2, 0x0011);
        colours.action = [] {
            uint16_t seg = cpu_read_word(P::dgroup, P::ds::text_state_seg);
            cpu_write_word(seg, 0, cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)) & 0xFF);
            cpu_write_word(seg, 2, cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)) & 0xFF);
        };
        draw.action = [] {
            auto arg = [](int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); };
            uint16_t seg = cpu_read_word(P::dgroup, P::ds::text_state_seg);
            drawn.push_back({arg(0), int16_t(arg(1)), int16_t(arg(2)), cpu_read_word(seg, 0), cpu_read_word(seg, 2)});
        };
        width.action = [text_width] { cpu_regs.AX = text_width; };
    }
};

TYPED_TEST(GameText, OutlinedDrawsEightNeighboursThenTheTextInItsColour) {
    using P = TypeParam;
    GameMachine<P> m;
    Renderer<P> gfx(m);
    CallResult r = m.call(P::Rid::game_print_outlined, {TEXT, 50, 20});
    ASSERT_TRUE(r.returned);
    const std::vector<std::pair<int, int>> at = {{50, 20}, {51, 20}, {52, 21}, {51, 22}, {50, 21},
                                                 {52, 20}, {50, 22}, {52, 22}, {51, 21}};
    ASSERT_EQ(drawn.size(), at.size());
    for (size_t i = 0; i < at.size(); i++) {
        EXPECT_EQ(drawn[i].text, TEXT);
        EXPECT_EQ(drawn[i].x, at[i].first) << "drawing " << i;
        EXPECT_EQ(drawn[i].y, at[i].second) << "drawing " << i;
        EXPECT_EQ(drawn[i].first, i < 8 ? 0 : 0x2B) << "drawing " << i << ": outline in 0, text in its colour";
        EXPECT_EQ(drawn[i].second, 0) << "drawing " << i;
    }
    EXPECT_EQ(m.word(STATE, 0), 0x2B) << "the first colour is put back";
    EXPECT_EQ(m.word(STATE, 2), 0) << "the second colour is not";
}

// The colour kept across the outline is the word the far pointer addresses,
// its offset word included; the colour setter, like the renderer, works at
// offset 0 of the segment whatever the offset word holds.
TYPED_TEST(GameText, OutlinedKeepsTheWordTheWholeFarPointerAddresses) {
    using P = TypeParam;
    struct Case {
        uint16_t off;
        uint16_t first, second, at_10;  // words +0, +2 and +10h of the segment afterwards
        uint16_t text_colour;           // the first colour the last drawing had
    };
    const Case cases[] = {
        {0x0000, 0x2B, 0, 0x77, 0x2B},
        {0x0002, 0, 0x11, 0x77, 0},  // the pointer at the second colour: that one is kept
        {0x0010, 0, 0, 0x77, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Renderer<P> gfx(m);
        m.set_ds_word(P::ds::text_state_off, c.off);
        m.poke_word(STATE, 0x10, 0x77);
        ASSERT_TRUE(m.call(P::Rid::game_print_outlined, {TEXT, 50, 20}).returned);
        ASSERT_EQ(drawn.size(), 9u);
        EXPECT_EQ(m.word(STATE, 0), c.first) << "offset " << c.off;
        EXPECT_EQ(m.word(STATE, 2), c.second) << "offset " << c.off;
        EXPECT_EQ(m.word(STATE, 0x10), c.at_10) << "offset " << c.off;
        EXPECT_EQ(drawn[8].first, c.text_colour) << "offset " << c.off;
    }
}

// The tests charge by path: PUSH BP, MOV BP,SP and y's compare with 192
// and its jump; below 193 the compare with 1 and its jump; POP BP and RETF
// on the way out. A drawn text reaches the colours' call after both tests
// and the eight instructions of the colour's keeping and the zeros' pushes.
TYPED_TEST(GameText, OutlinedDrawsOnlyFromRow1ToRow192) {
    using P = TypeParam;
    struct Case {
        int y;
        bool draws;
        uint64_t cycles;  // to the return, or to the colours' call where it draws
    };
    const Case cases[] = {{0, false, 8}, {1, true, 6 + 8}, {192, true, 6 + 8},
                          {193, false, 6}, {-1, false, 8}, {0x7FFF, false, 6}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Renderer<P> gfx(m);
        uint64_t at_colours = 0;
        gfx.colours.action = [&at_colours, then = gfx.colours.action] {
            if (!at_colours) at_colours = cpu_cycles;
            then();
        };
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::game_print_outlined, {TEXT, 10, c.y}).returned);
        EXPECT_EQ((c.draws ? at_colours : cpu_cycles) - start, c.cycles) << "y " << c.y;
        EXPECT_EQ(drawn.size(), c.draws ? 9u : 0u) << "y " << c.y;
        EXPECT_EQ(gfx.colours.count(), c.draws ? 1u : 0u) << "y " << c.y;
        EXPECT_EQ(m.word(STATE, 2), c.draws ? 0 : 0x11) << "y " << c.y;
    }
}

// The row's two tests compare y's word in place, each reading it; a line
// refused reads nothing else of its arguments, and one drawn loads x and
// y after the tests. Letters: x y the arguments.
TYPED_TEST(GameText, OutlinedTestsItsRowBeforeReadingItsColumn) {
    using P = TypeParam;
    const std::pair<int16_t, const char*> cases[] = {{193, "y"}, {0, "yy"}, {50, "yyxy"}};
    for (const auto& [row, want] : cases) {
        GameMachine<P> m;
        Renderer<P> gfx(m);
        const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::game_print_outlined, {TEXT, 10, row}).returned);
        EXPECT_EQ(read_letters(log.all(), top, {{-4, 'x'}, {-2, 'y'}}), want) << "y " << row;
    }
}

struct Centring {
    uint16_t width;
    int16_t x;
};
const Centring centring[] = {{0, 160}, {100, 110}, {101, 109}, {319, 0}, {320, 0}, {321, 0}, {323, -1}, {330, -5}};

TYPED_TEST(GameText, CenteredSetsTheColourThenOutlinesAtTheCentredX) {
    using P = TypeParam;
    for (const Centring& c : centring) {
        GameMachine<P> m;
        Renderer<P> gfx(m, c.width);
        Fake& outlined = m.fake(P::Rid::game_print_outlined);
        ASSERT_TRUE(m.call(P::Rid::game_print_centered, {TEXT, 0, 0x1234}).returned);
        ASSERT_EQ(gfx.colours.count(), 1u);
        EXPECT_EQ(m.word(STATE, 0), 0x34) << "the colour's low byte, even for a line that is not drawn";
        EXPECT_EQ(m.word(STATE, 2), 0);
        EXPECT_EQ(gfx.width.arg(0, 0), TEXT);
        ASSERT_EQ(outlined.count(), 1u);
        EXPECT_EQ(outlined.arg(0, 0), TEXT);
        EXPECT_EQ(int16_t(outlined.arg(0, 1)), c.x) << "width " << c.width;
        EXPECT_EQ(outlined.arg(0, 2), 0) << "y";
    }
}

// Between the colours' call and the width's: ADD SP,4, the text pushed and
// the CALL, charged (the callees faked to charge nothing).
std::vector<uint64_t> entered;

TYPED_TEST(GameText, CenteredChargesTheStretchFromTheColoursToTheWidth) {
    using P = TypeParam;
    GameMachine<P> m;
    Renderer<P> gfx(m, 100);
    m.fake(P::Rid::game_print_outlined);
    entered.clear();
    gfx.colours.action = [] { entered.push_back(cpu_cycles); };
    gfx.width.action = [] { entered.push_back(cpu_cycles), cpu_regs.AX = 100; };
    ASSERT_TRUE(m.call(P::Rid::game_print_centered, {TEXT, 0, 7}).returned);
    ASSERT_EQ(entered.size(), 2u);
    EXPECT_EQ(entered[1] - entered[0], 3u);
}

// The outline's nine drawings are calls in a row: from one drawing's entry
// to the next, the ADD SP after it, the row and the column pushed (with a
// LEA where it is shifted), the text and the CALL; before the last, the
// colour put back; after it, ADD SP, POP BP and RETF.
TYPED_TEST(GameText, OutlinedChargesEachCallsPushesAndItsWayOut) {
    using P = TypeParam;
    GameMachine<P> m;
    Renderer<P> gfx(m);
    std::vector<uint64_t> at;
    gfx.draw.action = [&at] { at.push_back(cpu_cycles); };
    ASSERT_TRUE(m.call(P::Rid::game_print_outlined, {TEXT, 50, 20}).returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> gaps;
    for (size_t i = 1; i < at.size(); i++) gaps.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(gaps, (std::vector<uint64_t>{6, 7, 7, 6, 6, 6, 7, 10, 3}));
}

TYPED_TEST(GameText, CenteredLineLandsOnePixelRightOfTheMeasuredOne) {
    using P = TypeParam;
    GameMachine<P> m;
    Renderer<P> gfx(m, 101);
    ASSERT_TRUE(m.call(P::Rid::game_print_centered, {TEXT, 40, 7}).returned);
    ASSERT_EQ(drawn.size(), 9u);
    EXPECT_EQ(drawn[8].x, 110);
    EXPECT_EQ(drawn[8].y, 41);
    EXPECT_EQ(drawn[8].first, 7);
}

TYPED_TEST(GameText, MeasuredDrawsPlainAtTheCentredXOnAnyRow) {
    using P = TypeParam;
    for (const Centring& c : centring)
        for (int y : {0, 100, 199}) {
            GameMachine<P> m;
            Renderer<P> gfx(m, c.width);
            ASSERT_TRUE(m.call(P::Rid::game_print_measured, {TEXT, y}).returned);
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].x, c.x) << "width " << c.width;
            EXPECT_EQ(drawn[0].y, y);
            EXPECT_EQ(drawn[0].first, 0x2B) << "the current colours";
            EXPECT_EQ(gfx.colours.count(), 0u);
        }
}

// The outlined print is of the centred print's own segment: after the
// width's ADD SP and the x worked out, y, x and the text pushed, PUSH CS and
// the near CALL.
TYPED_TEST(GameText, TheCentredPrintCallsTheOutlinedOneWithPushCs) {
    using P = TypeParam;
    using R = typename P::Rid;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    Renderer<P> gfx(m);
    for (R id : {R::gfx_set_text_colors, R::game_print_outlined}) m.fake(id);
    m.fake(R::surf_text_width).action = [] { cpu_regs.AX = 100; };
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(R::game_print_centered, {TEXT, 20, 7}).returned);
    EXPECT_EQ(stretches_before<P>(start, {R::game_print_outlined}), (std::vector<uint64_t>{12}));
}

// From the width's call to the next one: ADD SP,2, 320 less the width and
// its halving toward zero, x moved into the register it is pushed from (the
// seven instructions the bytes before each routine's next entry hold), then
// y, x and the text pushed and the call: PUSH CS and the near CALL into the
// outline, one CALL FAR into the renderer. The same on either sign of x.
TYPED_TEST(GameText, TheCentringChargesTheInstructionsItsBytesHold) {
    using P = TypeParam;
    using R = typename P::Rid;
    struct Case {
        R id, next;
        std::initializer_list<FixtureArg> args;
        uint64_t cycles;
    };
    for (const Case& c : {Case{R::game_print_centered, R::game_print_outlined, {TEXT, 20, 7}, 7 + 5},
                          Case{R::game_print_measured, R::gfx_draw_text, {TEXT, 20}, 7 + 4}})
        for (uint16_t width : {100, 323}) {
            GameMachine<P> m;
            Renderer<P> gfx(m, width);
            uint64_t measured = 0, next = 0;
            gfx.width.action = [&measured, width] { measured = cpu_cycles, cpu_regs.AX = width; };
            Fake& after = c.next == R::gfx_draw_text ? gfx.draw : m.fake(c.next);
            after.action = [&next] { next = next ? next : cpu_cycles; };
            ASSERT_TRUE(m.call(c.id, c.args).returned);
            ASSERT_NE(measured, 0u);
            ASSERT_NE(next, 0u);
            EXPECT_EQ(next - measured, c.cycles) << routine_name<P>(c.id) << ", width " << width;
        }
}

// Each stretch between two calls charges its pushes (a constant moved and
// pushed), the CALL and the ADD SP after, and the way out its RETF: the
// outline, the centred line and the measured one.
TYPED_TEST(GameText, EachStretchChargesItsCallsPushesAndAddSp) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::initializer_list<FixtureArg> args;
    };
    for (const Case& c : {Case{P::Rid::game_print_outlined, {TEXT, 50, 20}}, Case{P::Rid::game_print_centered, {TEXT, 20, 7}},
                          Case{P::Rid::game_print_measured, {TEXT, 20}}}) {
        GameMachine<P> m;
        Renderer<P> gfx(m);
        CallLog log;
        watch(m, log, P::Rid::gfx_set_text_colors, "nn");
        watch(m, log, P::Rid::gfx_draw_text, "nnn");
        watch(m, log, P::Rid::surf_text_width, "n", [] { cpu_regs.AX = 100; });
        if (c.id != P::Rid::game_print_outlined) watch(m, log, P::Rid::game_print_outlined, "nnn");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.id, c.args).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << routine_name<P>(c.id);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << routine_name<P>(c.id);
    }
}

// The stretches up to the first call and from the width's call to the
// drawing, counted from the instructions they run: the outline's frame, its
// two row compares with their jumps, the colour's read and store, the two
// zeros moved and pushed and the CALL; the centred line's frame, its 0
// moved and pushed, the colour pushed and the CALL; after the width, the
// ADD SP, the centring's subtract and halving, three pushes and the CALL.
TYPED_TEST(GameText, TheStretchesAroundTheCallsChargeTheirPushes) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::initializer_list<FixtureArg> args;
        uint64_t to_colours, width_to_draw;
    };
    for (const Case& c : {Case{P::Rid::game_print_outlined, {TEXT, 50, 20}, 14, 0},
                          Case{P::Rid::game_print_centered, {TEXT, 20, 7}, 6, 7},
                          Case{P::Rid::game_print_measured, {TEXT, 20}, 0, 7}}) {
        GameMachine<P> m;
        Renderer<P> gfx(m);
        std::vector<uint64_t> colours, widths, draws;
        gfx.colours.action = [&colours] { colours.push_back(cpu_cycles); };
        gfx.width.action = [&widths] { widths.push_back(cpu_cycles), cpu_regs.AX = 100; };
        gfx.draw.action = [&draws] { draws.push_back(cpu_cycles); };
        if (c.id != P::Rid::game_print_outlined)
            m.fake(P::Rid::game_print_outlined).action = [&draws] { draws.push_back(cpu_cycles); };
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id, c.args).returned);
        if (c.to_colours) {
            ASSERT_FALSE(colours.empty());
            EXPECT_GE(colours.front() - start, c.to_colours) << routine_name<P>(c.id);
        }
        if (c.width_to_draw) {
            ASSERT_FALSE(widths.empty());
            ASSERT_FALSE(draws.empty());
            EXPECT_GE(draws.front() - widths.front(), c.width_to_draw) << routine_name<P>(c.id);
        }
    }
}

// The centred and the measured line keep x in SI, saved below BP: the
// drawing call finds the caller's SI at [BP-2] and x in SI, every call
// returns where the routine's bytes put it, and SI comes back as it was.
// The drawing's pushes read y, then the text.
TYPED_TEST(GameText, TheCentringLinesKeepXInTheSavedSi) {
    using P = TypeParam;
    using R = typename P::Rid;
    struct Case {
        R id;
        std::initializer_list<FixtureArg> args;
        std::vector<uint16_t> returns;
    };
    for (const Case& c : {Case{R::game_print_centered, {TEXT, 20, 7}, {0x10, 0x1B, 0x35}},
                          Case{R::game_print_measured, {TEXT, 20}, {0x0C, 0x27}}}) {
        SCOPED_TRACE(routine_name<P>(c.id));
        GameMachine<P> m;
        Renderer<P> gfx(m, 100);
        const uint16_t entry = GameMachine<P>::far_to(c.id).off;
        std::vector<uint16_t> returns;
        uint16_t saved = 0, si = 0;
        std::string letters;
        ReadLog log;
        gfx.colours.action = return_note(m, returns, entry);
        gfx.width.action = [&] { return_note(m, returns, entry)(), log.clear(), cpu_regs.AX = 100; };
        Fake& drawing = c.id == R::game_print_measured ? gfx.draw : m.fake(R::game_print_outlined);
        drawing.action = [&] {
            return_note(m, returns, entry)();
            saved = m.word(cpu_regs.SS, uint16_t(cpu_regs.BP - 2)), si = cpu_regs.SI;
            const uint32_t text = cpu_linear(cpu_regs.SS, uint16_t(cpu_regs.BP + 6));
            for (const ReadSeen& r : log.all())
                if (r.linear == text || r.linear == text + 2) letters += r.linear == text ? 't' : 'y';
        };
        cpu_regs.SI = 0x5A5A;
        const CallResult r = m.call(c.id, c.args);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(saved, 0x5A5A);
        EXPECT_EQ(si, 110);
        EXPECT_EQ(r.regs.SI, 0x5A5A);
        EXPECT_EQ(letters, "yt");
    }
}

// The outline reads the text state's far pointer as LES loads it, offset
// word first, for the colour it keeps and again where it puts it back.
TYPED_TEST(GameText, OutlinedLoadsTheStatePointerOffsetFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    Renderer<P> gfx(m);
    ReadLog log;
    std::string letters;
    const auto collect = [&] {
        for (const ReadSeen& r : log.all())
            if (r.linear == cpu_linear(P::dgroup, P::ds::text_state_off)) letters += 'o';
            else if (r.linear == cpu_linear(P::dgroup, P::ds::text_state_seg)) letters += 's';
        log.clear();
    };
    for (Fake* f : {&gfx.colours, &gfx.draw})  // the stand-ins' own reads left out
        f->action = [&collect, &log, a = f->action] { collect(), a(), log.clear(); };
    ASSERT_TRUE(m.call(P::Rid::game_print_outlined, {TEXT, 50, 20}).returned);
    collect();
    EXPECT_EQ(letters, "osos");
}

// Each of the nine drawings pushes the text from the frame; a row outside
// the screen's reads none.
TYPED_TEST(GameText, OutlinedPushesTheTextFromTheFrameAtEachDrawing) {
    using P = TypeParam;
    for (const auto& [y, reads] : {std::pair{20, 9}, std::pair{0, 0}, std::pair{193, 0}}) {
        GameMachine<P> m;
        Renderer<P> gfx(m);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::game_print_outlined, {TEXT, 50, uint16_t(y)}).returned);
        EXPECT_EQ(std::count(log.all().begin(), log.all().end(),
                             ReadSeen{cpu_linear(P::dgroup, RoutineMachine::STACK_TOP - 6), 2}),
                  reads)
            << y;
    }
}

}  // namespace
