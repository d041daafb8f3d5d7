// The current font's text state and the width of a text, over fonts the
// test builds: a block at offset 0 of its segment with the 22-byte state,
// the 256 glyph offsets from +22 and the glyphs after them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfTextWidth, Vga, Ega, Tandy, Cga);
JABWELL_PROGRAMS(SurfTextState, Vga, Ega, Tandy, Cga);

constexpr uint16_t FONT_SEG = 0x5000, OTHER_SEG = 0x5800;  // the test's own places
constexpr uint16_t TEXT = 0x2000, SAVED = 0x2400;          // the test's own places in the data segment

// A font whose glyphs are those given (code, width); every other code has no
// glyph. A fixed font gives every glyph the width at +16.
template <class P>
void build_font(GameMachine<P>& m, uint16_t seg, bool proportional, uint16_t fixed_width,
                const std::vector<std::pair<uint8_t, uint8_t>>& glyphs) {
    for (uint16_t off = 0; off < 22 + 512; off += 2) m.poke_word(seg, off, 0);
    m.poke_word(seg, 4, 3);    // left margin
    m.poke_word(seg, 8, 40);   // cursor x
    m.poke_word(seg, 10, 20);  // cursor y
    m.poke(seg, 12, {1});
    m.poke_word(seg, 14, 8);
    m.poke_word(seg, 16, fixed_width);
    m.poke_word(seg, 18, 9);
    m.poke(seg, 20, {uint8_t(proportional ? 1 : 0)});
    uint16_t at = 22 + 512;
    for (auto [code, width] : glyphs) {
        m.poke_word(seg, uint16_t(22 + 2 * code), at);
        m.poke(seg, at, {width});  // a fixed font's rows start here: any byte will do
        at = uint16_t(at + 1 + 8 * ((width + 7) / 8));
    }
}

template <class P>
uint16_t width_n(GameMachine<P>& m, const std::string& text, int n) {
    m.poke_text(P::dgroup, TEXT, text.c_str());
    CallResult r = m.call(P::Rid::surf_text_width_n, {TEXT, n});
    EXPECT_TRUE(r.returned);
    return r.regs.AX;
}
template <class P>
uint16_t width(GameMachine<P>& m, const std::string& text) {
    m.poke_text(P::dgroup, TEXT, text.c_str());
    CallResult r = m.call(P::Rid::surf_text_width, {TEXT});
    EXPECT_TRUE(r.returned);
    return r.regs.AX;
}

TYPED_TEST(SurfTextWidth, CountsOnlyCharactersWithAGlyph) {
    using P = TypeParam;
    GameMachine<P> m;
    build_font(m, FONT_SEG, true, 99, {{'A', 5}, {'B', 7}, {'D', 11}, {' ', 3}});
    m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
    struct Case {
        std::string text;
        int n;  // -1: the whole text
        uint16_t out;
    };
    const Case cases[] = {
        {"", -1, 0},           {"", 5, 0},           {"ABD", 0, 0},       {"ABD", -1, 23},
        {"A\nBD", 2, 12},      {"A\r\nBD", 3, 23},  {"xyz\n\r", 7, 0},    {"xyz\n\r", -1, 0},
        {"A B", 2, 8},         {"DDDD", 3, 33},      {"DDDD", 60000, 44},
    };
    for (const Case& c : cases) {
        uint16_t got = c.n < 0 ? width(m, c.text) : width_n(m, c.text, c.n);
        EXPECT_EQ(got, c.out) << "\"" << c.text << "\" n " << c.n;
    }
    // the same code under its other segment base gives the same widths
    if constexpr (requires { P::Rid::surf_text_width_n_alias; }) {  // the MCGA/VGA program's second segment base
        m.poke_text(P::dgroup, TEXT, "A\nBD");
        m.traces.clear();
        EXPECT_EQ(m.call(P::Rid::surf_text_width_n_alias, {TEXT, 2}).regs.AX, 12);
        EXPECT_EQ(m.call(P::Rid::surf_text_width_n_alias, {TEXT, 0}).regs.AX, 0);
        const uint32_t alias_id = Here<P>::id_of(P::Rid::surf_text_width_n_alias);
        EXPECT_EQ(m.traces, (std::vector<uint32_t>{alias_id, alias_id}));
        const Far alias = GameMachine<P>::far_to(P::Rid::surf_text_width_n_alias);
        const Far main = GameMachine<P>::far_to(P::Rid::surf_text_width_n);
        EXPECT_NE(alias.seg, main.seg);
        EXPECT_EQ(GameMachine<P>::lin(alias.seg, alias.off), GameMachine<P>::lin(main.seg, main.off));
    }
}

TYPED_TEST(SurfTextWidth, AFixedFontUsesItsOneWidthAndNotTheGlyphBytes) {
    using P = TypeParam;
    GameMachine<P> m;
    build_font(m, FONT_SEG, false, 8, {{'A', 5}, {'B', 7}, {'\n', 1}});
    m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
    EXPECT_EQ(width(m, "ABAB"), 32);
    EXPECT_EQ(width(m, "A\nB"), 24);  // a line feed with a glyph is a character like any other
    EXPECT_EQ(width_n(m, "AxxBxA", 2), 16);
}

TYPED_TEST(SurfTextWidth, TheSumWrapsAtSixteenBits) {
    using P = TypeParam;
    GameMachine<P> m;
    build_font(m, FONT_SEG, true, 0, {{'W', 255}});
    m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
    std::string text(300, 'W');
    EXPECT_EQ(width(m, text), uint16_t(300 * 255));
    EXPECT_EQ(width_n(m, text, 258), uint16_t(258 * 255));
}

// Both width entries (and the MCGA/VGA program's second segment base) keep
// SI and DI, saved in that order below BP.
// Both entries run on into the width body with its first six instructions
// (SI and DI saved, the font and its flag and fixed width): charged at the
// body's place where the program's texts give one (the EGA program's, 7
// bytes past the whole text's entry), else at the entry that ran.
TYPED_TEST(SurfTextWidth, TheSharedBodyChargesAtItsPlace) {
    using P = TypeParam;
    GameMachine<P> m;
    build_font(m, FONT_SEG, true, 0, {{'A', 5}});
    m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
    m.poke_text(P::dgroup, TEXT, "AA");
    for (bool counted : {false, true}) {
        const auto id = counted ? P::Rid::surf_text_width_n : P::Rid::surf_text_width;
        SCOPED_TRACE(routine_name<P>(id));
        EntryCharge charge;
        CallResult r = counted ? m.call(id, {TEXT, uint16_t(1)}) : m.call(id, {TEXT});
        ASSERT_TRUE(r.returned);
        const std::vector<uint16_t> places = charge.offsets();
        ASSERT_GE(places.size(), 2u);
        const uint16_t entry = GameMachine<P>::far_to(id).off;
        const uint16_t body = std::is_same_v<P, Ega> ? uint16_t(GameMachine<P>::far_to(P::Rid::surf_text_width).off + 7)
                                                     : entry;
        EXPECT_EQ(places[0], entry);
        EXPECT_EQ(places[1], body);
        EXPECT_EQ(charge.charges()[1], 6u);
    }
}

// A whole call's charge: each entry's frame, count and sum (the counted
// one's test and its jump on, or its way out), the body's six, each
// character's four (the 0 byte's ending the loop), each glyph look-up's
// five, the width's three (fixed) or six (proportional) and the count's
// two, then the four of the way out.
TYPED_TEST(SurfTextWidth, EachWayChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        bool proportional;
        std::string text;
        int n;  // -1: the whole text
        uint64_t cycles;
    };
    const Case cases[] = {
        {true, "AB", 5, 6 + 6 + 2 * 17 + 4 + 4},
        {true, "AB", 1, 6 + 6 + 17 + 4},        // the count ends it
        {true, "AB", 0, 7},                     // nothing read
        {false, "A\nB", -1, 4 + 6 + 14 + 9 + 14 + 4 + 4},  // the line feed has no glyph
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        build_font(m, FONT_SEG, c.proportional, 8, {{'A', 5}, {'B', 7}});
        m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
        m.poke_text(P::dgroup, TEXT, c.text.c_str());
        const uint64_t start = cpu_cycles;
        CallResult r = c.n < 0 ? m.call(P::Rid::surf_text_width, {TEXT}) : m.call(P::Rid::surf_text_width_n, {TEXT, c.n});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles) << c.text << " n " << c.n;
    }
}

TYPED_TEST(SurfTextWidth, TheWidthEntriesSaveSiAndDiBelowBp) {
    using P = TypeParam;
    GameMachine<P> m;
    build_font(m, FONT_SEG, true, 0, {{'A', 5}});
    m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
    m.poke_text(P::dgroup, TEXT, "AA");
    struct Case {
        typename P::Rid id;
        std::vector<FixtureArg> args;
    };
    std::vector<Case> cases = {{P::Rid::surf_text_width_n, {TEXT, uint16_t(1)}}, {P::Rid::surf_text_width, {TEXT}}};
    if constexpr (requires { P::Rid::surf_text_width_n_alias; })
        cases.push_back({P::Rid::surf_text_width_n_alias, {TEXT, uint16_t(2)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(routine_name<P>(c.id));
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * c.args.size() - 4 - 2);
        m.poke_word(cpu_regs.SS, uint16_t(bp - 2), 0xEEEE), m.poke_word(cpu_regs.SS, uint16_t(bp - 4), 0xEEEE);
        cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222;
        CallResult r = c.args.size() == 1 ? m.call(c.id, {c.args[0]}) : m.call(c.id, {c.args[0], c.args[1]});
        ASSERT_TRUE(r.returned);
        EXPECT_NE(r.regs.AX, 0);
        EXPECT_EQ(r.regs.SI, 0x1111);
        EXPECT_EQ(r.regs.DI, 0x2222);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), 0x1111);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 4)), 0x2222);
    }
}

// The glyph routines' cursor walk over the same font, written from their
// rules: a glyph moves the cursor on by its width; a character without one
// moves nothing, except carriage return and line feed, which go back to the
// margin on the next line.
template <class P>
int cursor_advance(GameMachine<P>& m, uint16_t seg, const std::string& text) {
    int x = int16_t(m.word(seg, 8)), start = x;
    for (unsigned char c : text) {
        uint16_t g = m.word(seg, uint16_t(22 + 2 * c));
        if (g == 0) {
            if (c == '\r' || c == '\n') return -1;  // a line break: no single advance
            continue;
        }
        x += m.byte(seg, 20) ? m.byte(seg, g) : m.word(seg, 16);
    }
    return x - start;
}

TYPED_TEST(SurfTextWidth, EqualsTheCursorAdvanceOfTheSameText) {
    using P = TypeParam;
    std::mt19937 rng(41);
    for (int font = 0; font < 6; font++) {
        GameMachine<P> m;
        std::vector<std::pair<uint8_t, uint8_t>> glyphs;
        for (int c = 1; c < 256; c++)
            if (rng() % 3) glyphs.push_back({uint8_t(c), uint8_t(1 + rng() % 24)});
        build_font(m, FONT_SEG, font % 2 == 0, uint16_t(4 + font), glyphs);
        m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
        for (int t = 0; t < 40; t++) {
            std::string text;
            for (int i = int(rng() % 40); i > 0; i--) text += char(1 + rng() % 255);
            int advance = cursor_advance(m, FONT_SEG, text);
            if (advance < 0) continue;
            ASSERT_EQ(width(m, text), uint16_t(advance)) << "font " << font << " text " << t;
        }
    }
}

TYPED_TEST(SurfTextState, StoreSelectLoadGivesTheFirstFontBackAsItWas) {
    using P = TypeParam;
    GameMachine<P> m;
    build_font(m, FONT_SEG, true, 6, {{'A', 5}});
    build_font(m, OTHER_SEG, false, 8, {{'A', 5}});
    m.poke_word(FONT_SEG, 0, 0x000F);  // colours
    m.poke_word(FONT_SEG, 2, 0x0004);
    m.poke_word(FONT_SEG, 6, 0xABCD);  // the free bytes travel too
    m.poke(FONT_SEG, 13, {0x77});
    m.poke(FONT_SEG, 21, {0x99});
    m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
    std::vector<uint8_t> first;
    for (uint16_t i = 0; i < 22; i++) first.push_back(m.byte(FONT_SEG, i));

    for (uint16_t i = 0; i < 26; i++) m.poke(P::dgroup, uint16_t(SAVED + i), {0xEE});  // no byte of the state
    ASSERT_TRUE(m.call(P::Rid::surf_store_text_state, {SAVED}).returned);
    for (uint16_t i = 0; i < 22; i++) EXPECT_EQ(m.byte(P::dgroup, uint16_t(SAVED + i)), first[i]) << i;
    EXPECT_EQ(m.ds_word(SAVED + 22), FONT_SEG);
    EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(P::dgroup, SAVED), 24}}));

    // a box draws: new colours and cursor in the first font, then another font
    m.poke_word(FONT_SEG, 0, 0x0001);
    m.poke_word(FONT_SEG, 8, 200);
    m.poke_word(FONT_SEG, 10, 150);
    CallResult r = m.call(P::Rid::surf_select_text_state, {Far{0x0010, OTHER_SEG}});
    EXPECT_EQ(r.regs.AX, OTHER_SEG);
    EXPECT_EQ(m.ds_word(P::ds::text_state_seg), OTHER_SEG);
    EXPECT_EQ(m.ds_word(P::ds::text_state_seg - 2), 0);  // the offset half is never written
    m.poke_text(P::dgroup, TEXT, "AA");
    EXPECT_EQ(m.call(P::Rid::surf_text_width, {TEXT}).regs.AX, 16);  // offset 0 of the new font

    ASSERT_TRUE(m.call(P::Rid::surf_load_text_state, {SAVED}).returned);
    EXPECT_EQ(m.ds_word(P::ds::text_state_seg), FONT_SEG);
    for (uint16_t i = 0; i < 22; i++) EXPECT_EQ(m.byte(FONT_SEG, i), first[i]) << i;
    EXPECT_EQ(m.call(P::Rid::surf_text_width, {TEXT}).regs.AX, 10);
}

TYPED_TEST(SurfTextState, TheStateRoutinesKeepSiDiAndDs) {
    using P = TypeParam;
    GameMachine<P> m;
    build_font(m, FONT_SEG, true, 6, {});
    m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
    for (typename P::Rid id : {P::Rid::surf_store_text_state, P::Rid::surf_load_text_state}) {
        cpu_regs.SI = 0x1111;
        cpu_regs.DI = 0x2222;
        CallResult r = m.call(id, {SAVED});
        EXPECT_EQ(r.regs.SI, 0x1111);
        EXPECT_EQ(r.regs.DI, 0x2222);
        EXPECT_EQ(r.regs.DS, P::dgroup);
    }
}

// The load is charged as its instructions stand: sixteen, frame and return
// included, and the eleven repetitions of its word move.
TYPED_TEST(SurfTextState, TheLoadChargesItsSixteenInstructionsAndTheMovesRepetitions) {
    using P = TypeParam;
    GameMachine<P> m;
    build_font(m, FONT_SEG, true, 6, {});
    m.set_ds_word(SAVED + 22, FONT_SEG);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::surf_load_text_state, {SAVED}).returned);
    EXPECT_EQ(cpu_cycles - start, 16u + 11u);
}

// The selection's six: the frame, the segment word's load and store, POP
// BP and RETF; AX is left at the segment.
TYPED_TEST(SurfTextState, TheSelectionChargesItsFrameAndBody) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint64_t start = cpu_cycles;
    const CallResult r = m.call(P::Rid::surf_select_text_state, {Far{0x0010, FONT_SEG}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(cpu_cycles - start, 6u);
    EXPECT_EQ(r.regs.AX, FONT_SEG);
    EXPECT_EQ(m.ds_word(P::ds::text_state_seg), FONT_SEG);
}

// The selection's one load, MOV AX,[BP+8], reads the pointer's segment
// word and never its offset word.
TYPED_TEST(SurfTextState, TheSelectionReadsOnlyThePointersSegmentWord) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::surf_select_text_state, {Far{0x0010, FONT_SEG}}).returned);
    EXPECT_EQ(log.within(top - 4, top), (std::vector<ReadSeen>{{top - 2, 2}}));
}

// The store charges its listed instructions: fourteen up to the string
// move, whose eleven repetitions the kit counts after them, and POP SI, DI,
// DS, BP; RETF.
TYPED_TEST(SurfTextState, TheStoreChargesItsListedInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    build_font(m, FONT_SEG, true, 6, {});
    m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::surf_store_text_state, {SAVED}).returned);
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{14, 11 + 5}));
}

// The store saves DS, DI and SI in that order and leaves AX and ES at the
// data segment; the load saves DI and SI and leaves them at the font's
// segment. Both end with CX = 0.
TYPED_TEST(SurfTextState, TheStateRoutinesFrameTheirRegistersAndLeaveAxAndEsAtTheSegments) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2);  // one argument
    GameMachine<P> m;
    build_font(m, FONT_SEG, true, 6, {});
    m.set_ds_word(P::ds::text_state_seg, FONT_SEG);
    const struct {
        typename P::Rid id;
        uint16_t segment;
        std::vector<uint16_t> saved;  // from BP-2 down
    } cases[] = {{P::Rid::surf_store_text_state, P::dgroup, {P::dgroup, 0x2222, 0x1111}},
                 {P::Rid::surf_load_text_state, FONT_SEG, {0x2222, 0x1111}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(routine_name<P>(c.id));
        cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222, cpu_regs.AX = 0xEEEE, cpu_regs.ES = 0x1234;
        CallResult r = m.call(c.id, {SAVED});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.segment);
        EXPECT_EQ(r.regs.ES, c.segment);
        EXPECT_EQ(r.regs.CX, 0);
        for (size_t k = 0; k < c.saved.size(); k++)
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 2 - 2 * k)), c.saved[k]) << k;
    }
}

}  // namespace
