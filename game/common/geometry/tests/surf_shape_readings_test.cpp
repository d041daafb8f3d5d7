// A shape table's entry: the count is read through the whole far pointer,
// the entry's offset and the data from the pointer's segment alone. The
// walk's and the copy's frames and what they leave in the registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/common/geometry/shape_convert_room.h"
#include "game/common/geometry/surf_shape.h"
#include "game/common/geometry/surf_shape_room.h"
#include "game/kit/fixture.h"
#include "game/common/tests/saved_si_di.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfShapeReadings, Vga, Ega, Tandy, Cga);

// The copy of the table at A000:0000 to 6000:0000 under the read log: the
// letters of the frame words it read (each name's offset from BP), in order.
template <class P, size_t N>
std::string copy_frame_letters(GameMachine<P>& m, uint16_t bp, const std::pair<int, char> (&names)[N]) {
    ReadLog log;
    EXPECT_TRUE(m.call(P::Rid::surf_shape_table_copy, {Far{0, 0xA000}, Far{0, 0x6000}}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [d, k] : names)
            if (r.linear == cpu_linear(cpu_regs.SS, uint16_t(bp + d))) letters += k;
    return letters;
}

TYPED_TEST(SurfShapeReadings, AnEntryIsAddressedFromTheTablesSegment) {
    using P = TypeParam;
    GameMachine<P> m;
    // A table of two entries at 5000:0000, passed as 4FF0:0100: the count
    // at 5000:0004 either way.
    m.poke_word(0x5000, 4, 2);
    m.poke_word(0x4FF0, 6 + 8, 0x0100);  // entry 0's offset, read from 4FF0:0000 on
    m.poke_word(0x4FF0, 6 + 8 + 2, 0);
    m.poke_word(0x4FF0, 6 + 8 + 4, 0x2345);  // entry 1's
    m.poke_word(0x4FF0, 6 + 8 + 6, 0x0001);
    m.poke_word(0x5000, 6 + 8, 0x7777);      // what the whole pointer would find
    m.poke_word(0x5000, 6 + 8 + 4, 0x7777);
    const uint32_t base = 0x4FF00 + 6 + 8 * 2;
    for (uint16_t i : {uint16_t(0), uint16_t(1)}) {
        CallResult r = m.call(P::Rid::surf_shape_table_entry, {Far{0x0100, 0x4FF0}, i});
        ASSERT_TRUE(r.returned);
        EXPECT_LT(r.regs.AX, 16);
        EXPECT_EQ(r.regs.BX, r.regs.AX);
        EXPECT_EQ(r.regs.CX, 0xFF00) << "the segment x 16, in 16 bits";
        EXPECT_EQ(r.regs.ES, 0x4FF0);
        EXPECT_EQ(uint32_t(r.regs.DX) * 16 + r.regs.AX, base + (i ? 0x12345u : 0x100u)) << i;
    }
}

// The count, the entry address and the name each save SI (only SI) below
// BP and give it back. The name comes as two words read through the whole
// pointer, left in AX and DX, with BX = 4i and ES = the table's segment;
// CX, DI and the direction flag stay.
TYPED_TEST(SurfShapeReadings, TheSmallReadersSaveOnlySi) {
    using P = TypeParam;
    constexpr uint16_t NAME = 0x3000;  // the test's own place
    struct Case {
        typename P::Rid id;
        std::vector<FixtureArg> args;
        int words;
    };
    const Case cases[] = {
        {P::Rid::surf_shape_table_count, {Far{0x0100, 0x4FF0}}, 2},
        {P::Rid::surf_shape_table_entry, {Far{0x0100, 0x4FF0}, 1}, 3},
        {P::Rid::surf_shape_table_name, {Far{0x0100, 0x4FF0}, 1, NAME}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(routine_name<P>(c.id));
        GameMachine<P> m;
        m.poke_word(0x5000, 4, 2);
        m.poke(0x5000, 6, {'A', 'B', 'C', 'D', 'R', 'I', 'N', 'G'});
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * c.words - 4 - 2);
        m.poke_word(cpu_regs.SS, uint16_t(bp - 4), 0xBEEF);
        mark_si_di();
        cpu_regs.CX = 0x1234;
        cpu_regs.DF = 1;
        CallResult r = c.args.size() == 1 ? m.call(c.id, {c.args[0]})
                       : c.args.size() == 2 ? m.call(c.id, {c.args[0], c.args[1]})
                                            : m.call(c.id, {c.args[0], c.args[1], c.args[2]});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), SI_MARK) << "SI saved";
        EXPECT_EQ(r.regs.SI, SI_MARK);
        EXPECT_EQ(r.regs.ES, 0x4FF0);
        if (c.id != P::Rid::surf_shape_table_name) continue;
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 4)), 0xBEEF) << "no DI saved";
        EXPECT_EQ(m.ds_word(NAME), 0x4952);  // "RI"
        EXPECT_EQ(m.ds_word(NAME + 2), 0x474E);  // "NG"
        EXPECT_EQ(r.regs.AX, 0x4952);
        EXPECT_EQ(r.regs.DX, 0x474E);
        EXPECT_EQ(r.regs.BX, 4);
        EXPECT_EQ(r.regs.CX, 0x1234);
        EXPECT_EQ(r.regs.DI, DI_MARK);
        EXPECT_EQ(r.regs.DF, 1);
    }
}

// The small readers charge one for each of their instructions from PUSH BP
// to RETF: the count's eight; the two pointer conversions' sixteen, which
// fill the 32 bytes to their next entries with BX and CX kept; the entry's
// look-up 35, the least its steps take with CX left at the segment x 16.
TYPED_TEST(SurfShapeReadings, TheSmallReadersChargeTheirInstructions) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        std::vector<FixtureArg> args;
        uint64_t cycles;
    };
    const Case cases[] = {
        {P::Rid::surf_shape_table_count, {Far{0, 0x5000}}, 8},
        {P::Rid::surf_far_to_linear, {Far{0x0123, 0x5000}}, 16},
        {P::Rid::surf_linear_to_far, {0x2345, 0x0001}, 16},
        {P::Rid::surf_shape_table_entry, {Far{0, 0x5000}, 1}, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(routine_name<P>(c.id));
        GameMachine<P> m;
        m.poke_word(0x5000, 4, 3);
        const uint64_t before = cpu_cycles;
        CallResult r = c.args.size() == 1 ? m.call(c.id, {c.args[0]})
                       : c.args.size() == 2 ? m.call(c.id, {c.args[0], c.args[1]})
                                            : m.call(c.id, {c.args[0], c.args[1], c.args[2]});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles);
    }
}

// A table of two entries at 5000:0000 (entry 0: 1 x 2 bytes, one plane of
// colour 3; entry 1: 2 x 1 bytes, too, both with a background of 1).
template <class P>
void two_entry_table(GameMachine<P>& m) {
    m.poke_word(0x5000, 4, 2);
    m.poke(0x5000, 6, {'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B'});
    m.poke_word(0x5000, 14, 0), m.poke_word(0x5000, 16, 0);     // entry 0 at data +0
    m.poke_word(0x5000, 18, 0x20), m.poke_word(0x5000, 20, 0);  // entry 1 at data +20h
    const uint16_t data = 6 + 8 * 2;
    for (uint16_t e : {uint16_t(0), uint16_t(0x20)}) {
        const uint16_t at = uint16_t(data + e);
        m.poke_word(0x5000, at, e ? 2 : 1), m.poke_word(0x5000, uint16_t(at + 2), e ? 1 : 2);
        m.poke(0x5000, uint16_t(at + 12), {0x03, 0x10, 0x00, 0x00});
        m.poke(0x5000, uint16_t(at + 16), {0x81, 0x7E});
    }
}

// Each pass of the walk reads the index and the count for its test, then
// pushes the index and the table's segment and offset words from the frame,
// reads the entry's width before its height, and steps the index in place.
// Letters: I [BP-4], N [BP-2], t and T the table's offset and segment
// arguments, w and h each entry's width and height.
TYPED_TEST(SurfShapeReadings, EachPassOfTheWalkReadsItsFrameWordsAgain) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 3 - 4 - 2);
    GameMachine<P> m;
    two_entry_table(m);
    const uint32_t data = 0x50000 + 6 + 8 * 2;
    const std::pair<uint32_t, char> names[] = {
        {cpu_linear(cpu_regs.SS, uint16_t(BP - 4)), 'I'}, {cpu_linear(cpu_regs.SS, uint16_t(BP - 2)), 'N'},
        {cpu_linear(cpu_regs.SS, uint16_t(BP + 6)), 't'}, {cpu_linear(cpu_regs.SS, uint16_t(BP + 8)), 'T'},
        {data, 'w'}, {data + 2, 'h'}, {data + 0x20, 'w'}, {data + 0x22, 'h'}};
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::surf_shape_table_walk, {Far{0, 0x5000}, uint16_t(0x3000)}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [l, k] : names)
            if (r.linear == l) letters += k;
    EXPECT_EQ(letters, "tT" "INITtwhI" "INITtwhI" "IN");
}

TYPED_TEST(SurfShapeReadings, TheWalkKeepsItsCountAndIndexInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 3 - 4 - 2);
    constexpr uint16_t MAP = 0x3000;
    GameMachine<P> m;
    two_entry_table(m);
    for (uint16_t v = 0; v < 256; v++) m.poke(P::dgroup, uint16_t(MAP + v), {uint8_t(v ^ 0xFF)});
    mark_si_di();
    CallResult r = m.call(P::Rid::surf_shape_table_walk, {Far{0, 0x5000}, MAP});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.byte(0x5000, 6 + 16 + 0x20 + 16 + 1), 0x81) << "the last pixel remapped";
    EXPECT_EQ(r.regs.AX, 2) << "the final index";
    EXPECT_EQ(r.regs.BX, 0x007E) << "the last byte read";
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 2)), 2);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 4)), 2);
    expect_si_di_kept(r, uint16_t(BP - 8), uint16_t(BP - 6));
    // ES is taken with the table at the start: an empty table leaves it there.
    m.poke_word(0x6000, 4, 0);
    r = m.call(P::Rid::surf_shape_table_walk, {Far{0, 0x6000}, MAP});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.ES, 0x6000);
    EXPECT_EQ(r.regs.AX, 0);
}

TYPED_TEST(SurfShapeReadings, TheCopyKeepsItsWorkInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
    GameMachine<P> m;
    two_entry_table(m);
    mark_si_di();
    CallResult r = m.call(P::Rid::surf_shape_table_copy, {Far{0, 0x5000}, Far{0, 0x6000}});
    ASSERT_TRUE(r.returned);
    // The second entry's header at 6000:0016 + 20h + 8 x 2: offset 36h of
    // its normalised pointer 6003:0006 (an offset below 16).
    const uint16_t d1 = uint16_t((0x60000 + 6 + 16 + 16 + 16) & 15);
    EXPECT_EQ(m.word(0x6000, uint16_t(6 + 16 + 32)), 16) << "the width x 8";
    EXPECT_EQ(r.regs.AX, 2) << "the final index";
    const struct {
        int at;
        uint16_t want;
    } frame[] = {{-2, 2},
                 {-4, 2},
                 {-6, uint16_t(6 + 4 * 2 + 8)},     // past the second offset slot
                 {-8, uint16_t(((6 + 16 + 0x20) & 15) + 16 + 2)},  // past entry 1's one plane
                 {-14, 2},                          // its pixel bytes
                 {-16, d1},
                 {-18, 0xD1D1},
                 {-20, 0x5151},
                 {-22, P::dgroup}};
    for (auto f : frame) EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP + f.at)), f.want) << f.at;
    // The source entry's pointer: segment at BP-10, offset at BP-12.
    const uint32_t src1 = uint32_t(m.word(cpu_regs.SS, uint16_t(BP - 10))) * 16 + m.word(cpu_regs.SS, uint16_t(BP - 12));
    EXPECT_EQ(src1, 0x50000u + 6 + 16 + 0x20);
}

// The copy's look-ups of each entry, seen as they are called: the source's
// with DS on DGROUP, then the destination's with DS:SI on the source entry,
// whose header it copies next.
struct EntryCall {
    RegisterBlock regs;
    uint16_t table;  // the table's segment, above the return address
};
std::vector<EntryCall> entry_calls;
template <class P>
void recording_entry() {
    entry_calls.push_back({cpu_regs, cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6))});
    surf_shape_table_entry<P>();
}

TYPED_TEST(SurfShapeReadings, TheCopyLooksUpTheSourceEntryFromDgroup) {
    using P = TypeParam;
    GameMachine<P> m;
    two_entry_table(m);
    entry_calls.clear();
    m.install(P::Rid::surf_shape_table_entry, recording_entry<P>);
    ASSERT_TRUE(m.call(P::Rid::surf_shape_table_copy, {Far{0, 0x5000}, Far{0, 0x6000}}).returned);
    // The entries at 5000:0016 and 5000:0036, normalised.
    const Far source[] = {{0x0006, 0x5001}, {0x0006, 0x5003}};
    ASSERT_EQ(entry_calls.size(), 4u);
    for (size_t k = 0; k < 4; k++) {
        const RegisterBlock& at = entry_calls[k].regs;
        SCOPED_TRACE(k);
        EXPECT_EQ(entry_calls[k].table, k % 2 ? 0x6000 : 0x5000);
        if (k % 2 == 0) {
            EXPECT_EQ(at.DS, P::dgroup);
        } else {
            EXPECT_EQ(at.DS, source[k / 2].seg);
            EXPECT_EQ(at.SI, source[k / 2].off);
        }
    }
}

// The transposition loads DS with DGROUP for each look-up, whatever DS its
// caller had, and holds the entry in DS:SI after it (SI at the second
// look-up is entry 0's normalised offset). SI at the first look-up is the
// table's offset, taken with the table at the start, not the caller's: the
// look-up saves it on the stack. DS and SI are given back.
TYPED_TEST(SurfShapeReadings, TheConversionLooksUpEachEntryFromDgroup) {
    using P = TypeParam;
    GameMachine<P> m;
    two_entry_table(m);
    entry_calls.clear();
    m.install(P::Rid::surf_shape_table_entry, recording_entry<P>);
    cpu_regs.DS = 0x1234, cpu_regs.SI = 0x5678;
    const CallResult r = m.call(P::Rid::surf_shape_table_convert, {Far{0, 0x5000}, Far{0, 0x7000}});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(entry_calls.size(), 2u);
    EXPECT_EQ(entry_calls[0].regs.DS, P::dgroup);
    EXPECT_EQ(entry_calls[0].regs.SI, 0x0000) << "the table's offset";
    EXPECT_EQ(entry_calls[1].regs.DS, P::dgroup);
    EXPECT_EQ(entry_calls[1].regs.SI, 0x0006);
    EXPECT_EQ(r.regs.DS, 0x1234);
    EXPECT_EQ(r.regs.SI, 0x5678);
}

// The remap holds the colour table's offset in SI and walks each entry's
// pixels with DI: at every look-up SI is the colour table (the look-up
// saves it on the stack) and DI the table's offset at the first, the end of
// entry 0's two pixels (its normalised offset 6, + 16 + 2) at the second;
// DS stays DGROUP, and SI and DI are given back.
TYPED_TEST(SurfShapeReadings, TheWalkLooksUpEachEntryWithSiOnTheColourTable) {
    using P = TypeParam;
    constexpr uint16_t MAP = 0x3000;
    GameMachine<P> m;
    two_entry_table(m);
    entry_calls.clear();
    m.install(P::Rid::surf_shape_table_entry, recording_entry<P>);
    mark_si_di();
    const CallResult r = m.call(P::Rid::surf_shape_table_walk, {Far{0, 0x5000}, MAP});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(entry_calls.size(), 2u);
    const uint16_t di[] = {0x0000, uint16_t(6 + 16 + 2)};
    for (size_t k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(entry_calls[k].regs.SI, MAP);
        EXPECT_EQ(entry_calls[k].regs.DI, di[k]);
        EXPECT_EQ(entry_calls[k].regs.DS, P::dgroup);
    }
    EXPECT_EQ(r.regs.SI, SI_MARK);
    EXPECT_EQ(r.regs.DI, DI_MARK);
}

// The copy reads the source entry's background byte (+13) after its header
// words and before it tests the pixel count: an entry whose pixels are left
// as they are (a count of 0, one above 8000) still has it read, last. The
// source table at A000:0000, each read seen.
// Each pass of the copy reads the index and the count for its test, pushes
// the index and the source's words from the frame for the source's look-up,
// tests the next index against the count in the frame (the last pass
// loading the count again for the table's size), pushes the index and the
// destination's words for its look-up, and steps the index in place.
// Letters: I [BP-4], N [BP-2], o s the source's words, O S the
// destination's.
TYPED_TEST(SurfShapeReadings, EachPassOfTheCopyReadsItsFrameWordsAgain) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
    GameMachine<P> m;
    m.poke_word(0xA000, 4, 2);
    m.poke(0xA000, 6, {'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B'});
    m.poke_word(0xA000, 14, 0), m.poke_word(0xA000, 16, 0);     // entry 0 at data +0
    m.poke_word(0xA000, 18, 0x20), m.poke_word(0xA000, 20, 0);  // entry 1 at data +20h
    for (uint16_t e : {uint16_t(0), uint16_t(0x20)}) m.poke_word(0xA000, uint16_t(22 + e), 0);  // no pixels
    const std::pair<int, char> names[] = {{-4, 'I'}, {-2, 'N'}, {6, 'o'}, {8, 's'}, {10, 'O'}, {12, 'S'}};
    const std::string letters = copy_frame_letters(m, BP, names);
    EXPECT_EQ(letters, "osOS" "INIsoINISOI" "INIsoINNISOI" "IN");
}

// The copy loads the pixel count from its frame for the count's tests,
// and at each plane's pass the destination entry's offset, then the
// plane's offset and the count. One entry of 1 x 1 bytes with two planes.
// Letters: D [BP-16], Q [BP-8], X [BP-14].
TYPED_TEST(SurfShapeReadings, EachPlaneOfTheCopyLoadsItsPlacesFromTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
    GameMachine<P> m;
    m.poke_word(0xA000, 4, 1);
    m.poke(0xA000, 6, {'A', 'A', 'A', 'A'});
    m.poke_word(0xA000, 10, 0), m.poke_word(0xA000, 12, 0);  // entry 0 at data +0: A000:000E
    m.poke_word(0xA000, 14, 1), m.poke_word(0xA000, 16, 1);
    m.poke(0xA000, 14 + 12, {0x01, 0x02, 0x00, 0x00, 0x81, 0x42});
    const std::pair<int, char> names[] = {{-16, 'D'}, {-8, 'Q'}, {-14, 'X'}};
    const std::string letters = copy_frame_letters(m, BP, names);
    EXPECT_EQ(letters, "X" "DQX" "DQX");
    // The planes ORed over the background at the destination entry's pixels.
    const uint32_t px = 0x60000 + 6 + 8 + 16;
    EXPECT_EQ(m.byte(0x6000, uint16_t(px - 0x60000)), 0x01) << "bit 7 of plane 0";
    EXPECT_EQ(m.byte(0x6000, uint16_t(px - 0x60000 + 1)), 0x02) << "bit 6 of plane 1";
    EXPECT_EQ(m.byte(0x6000, uint16_t(px - 0x60000 + 7)), 0x01) << "bit 0 of plane 0";
}

TYPED_TEST(SurfShapeReadings, TheCopyReadsTheBackgroundBeforeTheCountTest) {
    using P = TypeParam;
    for (const uint16_t w : {uint16_t(0), uint16_t(8001)}) {
        GameMachine<P> m;
        m.poke_word(0xA000, 4, 1);
        m.poke(0xA000, 6, {'A', 'A', 'A', 'A'});
        m.poke_word(0xA000, 10, 0), m.poke_word(0xA000, 12, 0);  // entry 0 at data +0: A000:000E
        m.poke_word(0xA000, 14, w), m.poke_word(0xA000, 16, 1);
        m.poke(0xA000, 14 + 12, {0x03, 0x10, 0x00, 0x00});
        PlanarReads reads;
        ASSERT_TRUE(m.call(P::Rid::surf_shape_table_copy, {Far{0, 0xA000}, Far{0, 0x6000}}).returned) << w;
        // The entry's normalised pointer A000:000E; its +13 at offset 1Bh.
        ASSERT_FALSE(reads.offsets.empty());
        EXPECT_EQ(reads.offsets.back(), 0x0E + 13) << w;
        EXPECT_EQ(std::count(reads.offsets.begin(), reads.offsets.end(), uint16_t(0x0E + 13)), 1) << w;
    }
}

// The transposition and the reordering read an entry's kept nibble (+15)
// first and its mask or layout code (+14) only behind a 0 there. One entry
// at A000:000E, each read seen.
TYPED_TEST(SurfShapeReadings, AnEntryIsTestedForItsKeptNibbleBeforeItsCode) {
    using P = TypeParam;
    std::vector<typename P::Rid> ids{P::Rid::surf_shape_table_convert};
    if constexpr (requires { P::Rid::surf_shape_table_to_rows; }) ids.push_back(P::Rid::surf_shape_table_to_rows);
    for (const auto id : ids) {
        for (const uint8_t keep : {uint8_t(0x10), uint8_t(0x00)}) {
            GameMachine<P> m;
            m.poke_word(0xA000, 4, 1);
            m.poke(0xA000, 6, {'A', 'A', 'A', 'A'});
            m.poke_word(0xA000, 10, 0), m.poke_word(0xA000, 12, 0);
            m.poke_word(0xA000, 14, 1), m.poke_word(0xA000, 16, 1);
            m.poke(0xA000, 14 + 14, {0x00, keep});  // no mask, no layout
            PlanarReads reads;
            ASSERT_TRUE(m.call(id, {Far{0, 0xA000}, Far{0, 0x7000}}).returned);
            // Each look at the entry (the room checks' as well) takes +15,
            // then +14 behind a 0 nibble.
            std::vector<uint16_t> seen;
            for (uint16_t off : reads.offsets)
                if (off == 0x0E + 14 || off == 0x0E + 15) seen.push_back(off);
            ASSERT_FALSE(seen.empty());
            const std::vector<uint16_t> look =
                keep ? std::vector<uint16_t>{0x0E + 15} : std::vector<uint16_t>{0x0E + 15, 0x0E + 14};
            ASSERT_EQ(seen.size() % look.size(), 0u) << int(keep);
            for (size_t k = 0; k < seen.size(); k++) EXPECT_EQ(seen[k], look[k % look.size()]) << int(keep) << " " << k;
        }
    }
}

// The transposition of an entry of 3 x 2 bytes whose mask names blocks 0
// and 2: its work stands in its frame at the end, the pass count and the
// mask as bytes.
TYPED_TEST(SurfShapeReadings, TheConversionKeepsItsWorkInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
    GameMachine<P> m;
    m.poke_word(0x5000, 4, 1);
    m.poke_word(0x5000, 10, 0), m.poke_word(0x5000, 12, 0);  // entry 0 at data +0, 5000:000E
    m.poke_word(0x5000, 14, 3), m.poke_word(0x5000, 16, 2);
    m.poke(0x5000, 14 + 14, {0x50, 0x00});
    for (uint16_t k = 0; k < 4; k++) m.poke(0x5000, uint16_t(14 + 16 + 6 * k), {0, 1, 2, 3, 4, 5});
    // The pass count and the mask are bytes: the bytes above them keep what
    // the stack held.
    m.poke(cpu_regs.SS, uint16_t(BP - 20), {0x00, 0xA5, 0x00, 0x5A});
    mark_si_di();
    CallResult r = m.call(P::Rid::surf_shape_table_convert, {Far{0, 0x5000}, Far{0, 0x7000}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.byte(0x5000, 14 + 16 + 12 + 1), 2) << "block 2 in rows";
    EXPECT_EQ(m.byte(0x5000, 14 + 16 + 6 + 1), 1) << "block 1 as it was";
    const uint16_t e_off = (0x5000E & 15), e_seg = 0x5000;
    const struct {
        int at;
        uint16_t want;
    } frame[] = {{-2, 0},  {-4, 1}, {-6, e_off}, {-8, e_seg}, {-10, 3}, {-12, 2}, {-14, 6}, {-16, uint16_t(e_off + 16 + 24)},
                 {-18, 0x5A00}, {-20, 0xA500}, {-22, P::dgroup}, {-24, 0x5151}, {-26, 0xD1D1}};
    for (auto f : frame) EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP + f.at)), f.want) << f.at;
    EXPECT_EQ(r.regs.SI, 0x5151);
    EXPECT_EQ(r.regs.DI, 0xD1D1);
}

// The conversions push the table's two words from the frame at each
// look-up (the index first, from the frame where it lives there); the
// block conversion loads the scratch pointer (LES), the entry's segment and
// H from the frame at each block it turns, the block's offset and W at the
// head of each of its H lines, P, the scratch, the entry's segment and the block's
// offset for the copy back, and P before stepping the block's offset in
// place at every pass; the scratch is not read before its first block. Letters: o s
// the table's offset and segment words, O S the scratch's; I [BP-4], L
// [BP-2], E [BP-8], W [BP-10], H [BP-12], X [BP-14], B [BP-16] of the block
// conversion's frame.
TYPED_TEST(SurfShapeReadings, TheConversionsPushTheTableFromTheFrameAtEachLookUp) {
    using P = TypeParam;
    const std::pair<int, char> names[] = {{6, 'o'}, {8, 's'}, {10, 'O'}, {12, 'S'}, {-4, 'I'}, {-2, 'L'},
                                          {-8, 'E'}, {-10, 'W'}, {-12, 'H'}, {-14, 'X'}, {-16, 'B'}};
    auto letters_of = [&](const ReadLog& log, uint16_t bp) {
        std::string letters;
        for (const ReadSeen& r : log.all())
            for (const auto& [d, k] : names)
                if (r.linear == cpu_linear(cpu_regs.SS, uint16_t(bp + d))) letters += k;
        return letters;
    };
    {
        SCOPED_TRACE("the block conversion, blocks 0 and 2 of four");
        constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
        GameMachine<P> m;
        m.poke_word(0x5000, 4, 1);
        m.poke_word(0x5000, 10, 0), m.poke_word(0x5000, 12, 0);
        m.poke_word(0x5000, 14, 3), m.poke_word(0x5000, 16, 2);
        m.poke(0x5000, 14 + 14, {0x50, 0x00});
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::surf_shape_table_convert, {Far{0, 0x5000}, Far{0, 0x7000}}).returned);
        EXPECT_EQ(letters_of(log, BP), "os" "Iso" "OSEH" "BWBW" "XOSEB" "XB" "XB" "OSEH" "BWBW" "XOSEB" "XB" "XB" "IL");
    }
    if constexpr (requires { P::Rid::surf_shape_table_to_rows; }) {
        SCOPED_TRACE("the row reordering, two entries left as they are");
        constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
        GameMachine<P> m;
        two_entry_table(m);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::surf_shape_table_to_rows, {Far{0, 0x5000}, Far{0, 0x7000}}).returned);
        EXPECT_EQ(letters_of(log, BP).substr(0, 2 + 2 + 2), "osOS" "so");
    }
}

// The room checks before a table's conversions are the host's look at
// the table: none of their reads is the program's.
TYPED_TEST(SurfShapeReadings, TheTablesRoomChecksReadThroughTheHostPeek) {
    using P = TypeParam;
    GameMachine<P> m;
    const Far t{0x0000, 0x5000}, scratch{0x0000, 0x6000};
    m.poke_word(0x5000, 4, 2);  // two entries, each 16 header bytes and 8 pixels
    for (uint16_t i = 0; i < 2; i++) {
        m.poke_word(0x5000, uint16_t(6 + 8 + 4 * i), uint16_t(24 * i)), m.poke_word(0x5000, uint16_t(6 + 8 + 4 * i + 2), 0);
        const uint16_t e = uint16_t(6 + 16 + 24 * i);
        m.poke_word(0x5000, e, 4), m.poke_word(0x5000, uint16_t(e + 2), 2);
        m.poke(0x5000, uint16_t(e + 14), {uint8_t(0x10 * (i + 1)), 0});
    }
    ReadLog log;
    const pack_room::Block all{};
    (void)surf_shape_room::entry_at<P>(t, 1);
    (void)surf_shape_room::entry_inside<P>(all, t, 1);
    (void)surf_shape_room::expanded<P>(t);
    (void)surf_shape_room::columns_scratch<P>(t);
    (void)surf_shape_room::blocks_inside<P>(all, all, t, 0, scratch);
    (void)shape_convert_room::plan<P>(t, scratch, [](Far) { return shape_convert_room::EntrySize{24, 8, 8, 8}; });
    EXPECT_EQ(log.all(), std::vector<ReadSeen>{});
}

// The entry's look-up loads the table's pointer (offset word, then
// segment word), the count through it, then the index added to the
// count's copy, then the entry's offset low word first. Letters: o s the
// pointer's words, i the index, n the count, l h the offset's words.
TYPED_TEST(SurfShapeReadings, TheEntryLookUpReadsTheCountBeforeTheIndex) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke_word(0x5000, 4, 2);
    const uint32_t args = cpu_linear(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 6));  // three words
    const std::pair<uint32_t, char> names[] = {{args, 'o'}, {args + 2, 's'}, {args + 4, 'i'}, {0x50004, 'n'},
                                               {0x50000 + 6 + 8 + 4, 'l'}, {0x50000 + 6 + 8 + 6, 'h'}};
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::surf_shape_table_entry, {Far{0, 0x5000}, uint16_t(1)}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [l, k] : names)
            if (r.linear == l) letters += k;
    EXPECT_EQ(letters, "osnilh");
}

}  // namespace JABWELL_TEST_ID
