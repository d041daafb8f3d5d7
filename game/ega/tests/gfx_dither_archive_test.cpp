// The EGA program's shape archive conversion: names copied, each 256-colour
// entry turned into four planes in the dither tables' checkerboard, rows
// not padded, the offsets and the total size rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/ega/program.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;

constexpr uint16_t SRC = 0x6000, DST = 0x7000;

struct Entry {
    char name[5];
    uint16_t w, h;
    int16_t y;
    std::vector<uint8_t> pixels;  // w x h colour indices
};

// The archive's entry pointer, as its accessor gives it: normalised.
// With a log, each call is logged too ("name(SSSS:OOOO,i)"); `first` runs
// before each answer.
void answer_entries(M& m, CallLog* log = nullptr, std::function<void()> first = {}) {
    Fake& entry = m.fake(Rid::surf_shape_table_entry);
    entry.action = [&m, log, first] {
        if (first) first();
        const uint16_t seg = cpu_regs.SS;
        const uint16_t sp = cpu_regs.SP;
        const uint16_t off = m.word(seg, uint16_t(sp + 4)), aseg = m.word(seg, uint16_t(sp + 6)),
                       i = m.word(seg, uint16_t(sp + 8));
        if (log) log->lines.push_back("surf_shape_table_entry(" + hex_word(aseg) + ":" + hex_word(off) + "," + std::to_string(i) + ")");
        const uint16_t n = m.word(aseg, uint16_t(off + 4));
        const uint32_t at = uint32_t(aseg) * 16 + 6 + 8u * n + uint32_t(m.dword(aseg, uint16_t(6 + 4 * n + 4 * i)));
        cpu_regs.AX = uint16_t(at & 15);
        cpu_regs.DX = uint16_t(at >> 4);
    };
}

void put_archive(M& m, const std::vector<Entry>& entries) {
    const uint16_t n = uint16_t(entries.size());
    m.poke_word(SRC, 4, n);
    uint32_t at = 0;
    for (uint16_t i = 0; i < n; i++) {
        for (int k = 0; k < 4; k++) m.poke(SRC, uint16_t(6 + 4 * i + k), {uint8_t(entries[i].name[k])});
        m.poke_word(SRC, uint16_t(6 + 4 * n + 4 * i), uint16_t(at));
        m.poke_word(SRC, uint16_t(8 + 4 * n + 4 * i), uint16_t(at >> 16));
        const uint16_t e = uint16_t(6 + 8 * n + at);
        const uint16_t header[6] = {entries[i].w, entries[i].h, 0x1111, 0x2222, 0x0033, uint16_t(entries[i].y)};
        for (int k = 0; k < 6; k++) m.poke_word(SRC, uint16_t(e + 2 * k), header[k]);
        for (size_t k = 0; k < entries[i].pixels.size(); k++) m.poke(SRC, uint16_t(e + 16 + k), {entries[i].pixels[k]});
        at += 16 + uint32_t(entries[i].pixels.size());
    }
    for (uint16_t k = 0; k < 0x400; k++) m.poke(DST, k, {0xEE});
}
void put_tables(M& m, std::initializer_list<std::array<uint8_t, 3>> colours) {
    for (auto [c, high, low] : colours) {
        m.poke(Ega::dgroup, uint16_t(Ega::ds::dither_table_high + c), {high});
        m.poke(Ega::dgroup, uint16_t(Ega::ds::dither_table_low + c), {low});
    }
}
std::vector<int> bytes(const M& m, uint16_t from, size_t n) {
    std::vector<int> v;
    for (size_t k = 0; k < n; k++) v.push_back(m.byte(DST, uint16_t(from + k)));
    return v;
}

// A colour of high 01h and low 0Eh: plane 0 the checkerboard, planes 1 to
// 3 its opposite; an odd y swaps them. A colour of equal entries is solid.
TEST(EgaDitherArchive, CheckerboardByTheHeadersY) {
    struct Case {
        int16_t y;
        uint8_t colour;
        std::vector<int> planes;
    };
    for (const Case& c : {Case{4, 7, {0xAA, 0x55, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
                          Case{5, 7, {0x55, 0xAA, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
                          Case{4, 9, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}}}) {
        M m;
        answer_entries(m);
        put_tables(m, {{7, 0x01, 0x0E}, {9, 0x0C, 0x0C}});
        put_archive(m, {{"SHAP", 8, 2, c.y, std::vector<uint8_t>(16, c.colour)}});
        ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        EXPECT_EQ(m.dword(DST, 0), 38u);
        EXPECT_EQ(m.word(DST, 4), 1);
        EXPECT_EQ(bytes(m, 6, 4), (std::vector<int>{'S', 'H', 'A', 'P'}));
        EXPECT_EQ(m.dword(DST, 10), 0u);
        EXPECT_EQ(bytes(m, 14, 16), (std::vector<int>{1, 0, 2, 0, 0x11, 0x11, 0x22, 0x22, 0x33, 0, c.y, 0, 1, 2, 4, 8}));
        EXPECT_EQ(bytes(m, 30, 8), c.planes) << "y " << c.y << " colour " << int(c.colour);
        EXPECT_EQ(m.byte(DST, 38), 0xEE);
    }
}

// A one-pixel-wide entry: no pixel pair or byte closes, so a plane polls at
// the jump back from each row that started on an odd square (odd rows at an
// even y, even rows at an odd one) to the next row, and at the plane loop's
// jump back; the row test follows the row, so the plane's last row jumps
// nowhere, and the one entry does not loop.
TEST(EgaDitherArchive, RowsThatStartOnAnOddSquarePoll) {
    const struct {
        uint16_t h;
        int16_t y;
        size_t row_polls;  // per plane
    } cases[] = {{3, 4, 1}, {3, 5, 1}, {4, 5, 2}, {2, 4, 0}, {1, 5, 0}};
    for (const auto& c : cases) {
        M m;
        answer_entries(m);
        put_tables(m, {{7, 0x01, 0x0E}});
        put_archive(m, {{"SHAP", 1, c.h, c.y, std::vector<uint8_t>(c.h, 7)}});
        PollTrail ticks(m.traces);
        ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        EXPECT_EQ(ticks.polls.size(), 4 * (c.row_polls + 1)) << "height " << c.h << " y " << c.y;
    }
}

// The pixel loops jump back after each pair and each completed byte while
// pixels of the row are left; on the row's last pixel they fall through,
// and only a row that started on an odd square jumps back from its end,
// when another row follows.
// Each case lists, for one plane, the source bytes taken at each poll
// (the plane loop's jump back last); every plane polls alike.
TEST(EgaDitherArchive, PixelLoopsPollWhilePixelsAreLeft) {
    struct Case {
        uint16_t w, h;
        int16_t y;
        std::vector<uint16_t> taken;
    };
    for (const Case& c : {Case{2, 1, 4, {2}},                                  // one pair, an even row
                          Case{4, 2, 5, {2, 4, 6, 8}},                         // odd row, then even
                          Case{8, 1, 4, {2, 4, 6, 8}},                         // the byte's loop falls through
                          Case{16, 1, 5, {2, 4, 6, 8, 10, 12, 14, 16}},        // a byte closed mid-row
                          Case{3, 2, 4, {2, 5, 6}}}) {                         // odd widths end on a pair's first
        M m;
        answer_entries(m);
        put_tables(m, {{7, 0x01, 0x0E}});
        put_archive(m, {{"SHAP", c.w, c.h, c.y, std::vector<uint8_t>(size_t(c.w * c.h), 7)}});
        PollTrail ticks(m.traces);
        ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        // Entry 0's pixels start 16 bytes into the entry, after the directory.
        constexpr uint16_t PIXELS = 6 + 8 + 16;
        std::vector<uint16_t> want;
        for (int p = 0; p < 4; p++)
            for (uint16_t t : c.taken) want.push_back(uint16_t(PIXELS + t));
        EXPECT_EQ(ticks.reg(&RegisterBlock::SI), want) << "width " << c.w << " y " << c.y;
    }
}

// Entries of widths 12, 0 and 16 with several colours: the unpadded rows,
// a header-only entry, and each entry's offset after the one before.
TEST(EgaDitherArchive, EntriesFollowOneAnotherUnpadded) {
    M m;
    answer_entries(m);
    put_tables(m, {{1, 0x03, 0x03}, {2, 0x0F, 0x00}, {3, 0x05, 0x0A}});
    std::vector<uint8_t> wide;
    for (int k = 0; k < 32; k++) wide.push_back(uint8_t(1 + k % 3));
    put_archive(m, {{"AAAA", 12, 1, 0, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}},
                    {"BBBB", 0, 5, 0, {}},
                    {"CCCC", 16, 2, 1, wide}});
    ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
    constexpr uint16_t DATA = 6 + 8 * 3;
    EXPECT_EQ(m.dword(DST, 18), 0u);
    EXPECT_EQ(m.dword(DST, 22), 20u);
    EXPECT_EQ(m.dword(DST, 26), 36u);
    // Width 12: each plane one byte on, its last pixels cleared by the next plane's fill.
    const uint16_t a = DATA;
    EXPECT_EQ(m.word(DST, a), 2);
    auto pixel_bit = [](uint8_t colour, int x, int r, int y, int p) {
        const uint8_t high[4] = {0, 0x03, 0x0F, 0x05}, low[4] = {0, 0x03, 0x00, 0x0A};
        return (((x + r + y) & 1) ? low[colour] : high[colour]) >> p & 1;
    };
    for (int p = 0; p < 4; p++) {
        int first = 0;
        for (int x = 0; x < 8; x++) first |= pixel_bit(uint8_t(1 + x / 4), x, 0, 0, p) << (7 - x);
        EXPECT_EQ(m.byte(DST, uint16_t(a + 16 + p)), first) << "plane " << p;
    }
    // Width 0: the header alone, over plane 3's last pixels.
    const uint16_t b = DATA + 20;
    EXPECT_EQ(bytes(m, b, 4), (std::vector<int>{0, 0, 5, 0}));
    EXPECT_EQ(bytes(m, uint16_t(b + 12), 4), (std::vector<int>{1, 2, 4, 8}));
    // Width 16, two rows, y odd.
    const uint16_t c = DATA + 36;
    for (int p = 0; p < 4; p++)
        for (int r = 0; r < 2; r++)
            for (int half = 0; half < 2; half++) {
                int v = 0;
                for (int k = 0; k < 8; k++) {
                    const int x = half * 8 + k;
                    v |= pixel_bit(wide[size_t(r * 16 + x)], x, r, 1, p) << (7 - k);
                }
                EXPECT_EQ(m.byte(DST, uint16_t(c + 16 + p * 4 + r * 2 + half)), v) << p << r << half;
            }
    EXPECT_EQ(m.dword(DST, 0), uint32_t(c + 16 + 16));
}

// Each entry's two look-ups: after the source's, its ADD SP and DX:AX kept,
// the index and the target pushed and the CALL.
TEST(EgaDitherArchive, EachLookUpChargesItsPushesAndStores) {
    M m;
    CallLog log;
    answer_entries(m, &log);
    put_tables(m, {{1, 0x03, 0x03}});
    put_archive(m, {{"AAAA", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}, {"BBBB", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}});
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

// The total's two address calls, the segment's own (PUSH CS and a near
// CALL each): the planes' end and then the target, ADD SP and the end kept
// between them.
TEST(EgaDitherArchive, TheTotalsAddressCallsChargeTheirPushes) {
    M m;
    CallLog log;
    answer_entries(m, &log);
    Fake* linear = nullptr;
    linear = &watch(m, log, Rid::surf_far_to_linear, "f", [&linear] {
        const auto& a = linear->calls.back().args;
        const uint32_t at = (uint32_t(a[1]) << 4) + a[0];
        cpu_regs.AX = uint16_t(at), cpu_regs.DX = uint16_t(at >> 16);
    });
    put_tables(m, {{1, 0x03, 0x03}});
    put_archive(m, {{"AAAA", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}});
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
    ASSERT_EQ(linear->count(), 2u);
    EXPECT_EQ(log.lines.back(), "surf_far_to_linear(7000:0000)");
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

// The room checks are the host's: the source entry's header is first read
// by the copy of its six words, and the count by its load for the copy's
// length and by the copy alone.
TEST(EgaDitherArchive, TheRoomChecksLeaveNoReads) {
    M m;
    answer_entries(m);
    put_tables(m, {{1, 0x03, 0x03}});
    put_archive(m, {{"AAAA", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}});
    const uint32_t entry = uint32_t(SRC) * 16 + 6 + 8, count = uint32_t(SRC) * 16 + 4;
    std::vector<ReadSeen> seen;
    {
        ReadLog reads;
        ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        seen = reads.all();
    }
    std::vector<int> header;
    int counts = 0;
    for (const ReadSeen& r : seen) {
        if (r.linear >= entry && r.linear < entry + 16 && header.size() < 6) header.push_back(int(r.linear - entry));
        if (r.linear == count) counts++;
    }
    EXPECT_EQ(header, (std::vector<int>{0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(counts, 2);
}

// The target's room for the next offset is the host's look too: the slot
// word [BP-2] is read by the steps alone, at each entry's end its dword's
// read and its step, then going on the next value's store.
TEST(EgaDitherArchive, TheSlotsRoomCheckLeavesNoRead) {
    M m;
    answer_entries(m);
    put_tables(m, {{1, 0x03, 0x03}});
    put_archive(m, {{"AAAA", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}, {"BBBB", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}});
    const uint32_t slot = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8 - 4 - 2 - 2));
    size_t reads = 0;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        reads = log.within(slot, slot + 1).size();
    }
    EXPECT_EQ(reads, 3u + 2u);
}

// The plane size multiplies the row bytes just stored by the height: the
// target header's +0 is read for the row bytes' store, then +0 and +2.
TEST(EgaDitherArchive, ThePlaneSizeReadsTheRowBytesThenTheHeight) {
    M m;
    answer_entries(m);
    put_tables(m, {{1, 0x03, 0x03}});
    put_archive(m, {{"AAAA", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}});
    const uint32_t entry = uint32_t(DST) * 16 + 6 + 8;
    ReadLog reads;
    ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
    std::vector<int> at;
    for (const ReadSeen& r : reads.within(entry, entry + 4)) at.push_back(int(r.linear - entry));
    EXPECT_EQ(at, (std::vector<int>{0, 0, 2}));
}

// Each call pushes its pointer from the frame, the segment word first: the
// look-ups after i, on every pass, and the total's two address calls (the
// planes' end and the target entry's segment as kept, then the target).
// Each row: the last frame words read before the call, from BP.
TEST(EgaDitherArchive, EachCallPushesItsPointerFromTheFrameSegmentFirst) {
    M m;
    std::vector<std::vector<int>> seen;
    std::vector<std::string> names;
    ReadLog reads;
    // The stand-in's own look at its arguments (the words from SP+4 and the
    // return segment at SP+2) ends the log: set aside before the frame's.
    auto last_frame_reads = [&](const char* name, size_t k) {
        const uint32_t ss = uint32_t(cpu_regs.SS) * 16, bp = ss + cpu_regs.BP, sp = ss + cpu_regs.SP;
        std::vector<ReadSeen> all = reads.all();
        if (!all.empty() && all.back().linear == sp + 2) all.pop_back();
        for (uint32_t a = 18; a >= 4 && !all.empty() && all.back().linear == sp + a; a -= 2) all.pop_back();
        std::vector<int> r;
        for (const ReadSeen& w : all)
            if (w.linear >= bp - 16 && w.linear < bp + 14) r.push_back(int(w.linear) - int(bp));
        seen.push_back(std::vector<int>(r.end() - std::min(k, r.size()), r.end()));
        names.push_back(name);
    };
    answer_entries(m, nullptr, [&] {
        last_frame_reads("entry", 3);
        reads.clear();
    });
    m.fake(Rid::surf_far_to_linear).action = [&] {
        last_frame_reads("linear", 2);
        const uint16_t off = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)),
                       seg = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        const uint32_t at = (uint32_t(seg) << 4) + off;
        cpu_regs.AX = uint16_t(at), cpu_regs.DX = uint16_t(at >> 16);
        reads.clear();
    };
    put_tables(m, {{1, 0x03, 0x03}});
    put_archive(m, {{"AAAA", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}, {"BBBB", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}});
    ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
    EXPECT_EQ(names, (std::vector<std::string>{"entry", "entry", "entry", "entry", "linear", "linear"}));
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{-4, 8, 6}, {-4, 12, 10}, {-4, 8, 6}, {-4, 12, 10}, {-8, -14}, {12, 10}}));
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The directory's and the header's copies and each plane's clearing are
// string instructions: their repetitions are charged, with no poll inside,
// and each ends a stretch. After the directory's three words: entry 0's
// offset, the slot and i (2 beyond the first look-up's 8); the second
// look-up 8 (ADD SP, DX:AX kept, three pushes, PUSH CS and the CALL); the
// header's six words, then the width, plane bytes, size and start (18); the
// plane's head 9; its clearing (23 bytes of an 8 x 23 entry), then the
// conversion's set-up 8; the row's start 2 and the first pixel 9.
TEST(EgaDitherArchive, TheCopiesAndTheClearingChargeTheirRepetitions) {
    M m;
    answer_entries(m);
    put_tables(m, {{7, 0x01, 0x0E}});
    put_archive(m, {{"SHAP", 8, 23, 4, std::vector<uint8_t>(8 * 23, 7)}});
    std::vector<uint64_t> charges;
    {
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        charges = charge.charges();
    }
    ASSERT_GE(charges.size(), 10u);
    EXPECT_EQ(charges[0], 15u) << "the frame and the directory copy's set-up";
    EXPECT_EQ(charges.back(), 12u) << "ADD SP, the size's difference and stores, the pops and RETF";
    EXPECT_EQ(std::vector<uint64_t>(charges.begin() + 1, charges.begin() + 10),
              (std::vector<uint64_t>{3 + 2, 8, 8, 20, 6 + 18, 9, 23 + 8, 2, 9}));
    EXPECT_EQ(std::count(charges.begin(), charges.end(), 23u + 8), 4) << "each plane's clearing and set-up";
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A row of 8 pixels against one of 7 (the same one byte a row, no plane bit
// set): the eighth pixel (9) and, as it completes the byte, INC DI and B
// back to 80h (2), in each of the four planes.
TEST(EgaDitherArchive, ACompletedByteChargesItsStep) {
    uint64_t cost[2] = {};
    for (int i = 0; i < 2; i++) {
        const uint16_t w = i == 0 ? 7 : 8;
        M m;
        answer_entries(m);
        put_tables(m, {{3, 0x00, 0x00}});
        put_archive(m, {{"SHAP", w, 1, 4, std::vector<uint8_t>(w, 3)}});
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        cost[i] = cpu_cycles - before;
    }
    EXPECT_EQ(cost[1] - cost[0], 4u * (9u + 2u));
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// After an entry's planes: the size, the slot's dword read, the slot and i
// stepped and the count's test (14); with another entry to come, the
// stored offset's ADD and ADC and ES back on the target (3) before the
// next look-up's 8; after the last, the planes' end pushed for the
// address call (4).
TEST(EgaDitherArchive, TheEntryLoopsFootChargesItsWayOnAndOut) {
    M m;
    answer_entries(m);
    put_tables(m, {{1, 0x03, 0x03}});
    put_archive(m, {{"AAAA", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}, {"BBBB", 8, 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}}});
    m.fake(Rid::surf_far_to_linear);
    std::vector<uint64_t> charges;
    {
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::surf_shape_table_to_planar_ega, {Far{0, SRC}, Far{0, DST}}).returned);
        charges = charge.charges();
    }
    std::vector<std::vector<uint64_t>> feet;
    for (size_t i = 0; i + 2 < charges.size(); i++)
        if (charges[i] == 14) feet.push_back({charges[i], charges[i + 1], charges[i + 2]});
    EXPECT_EQ(feet, (std::vector<std::vector<uint64_t>>{{14, 3, 8}, {14, 4, 7}}));
}

}  // namespace JABWELL_TEST_ID
