// The EGA program's screen set-up routines and clears, block by block: the
// setters' bytes, each stretch between a clear's port writes, its loops and
// its exits, and the start-up's stretches between its calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

// The OUTs' waits left out, so that each block's stamp shows its own
// instructions; a block after a string store holds the store's cycles too.
struct NoOutWait {
    uint32_t kept_word = cpu_io_wait_out_word, kept_byte = cpu_io_wait_out_byte;
    NoOutWait() { cpu_io_wait_out_word = cpu_io_wait_out_byte = 0; }
    ~NoOutWait() { cpu_io_wait_out_word = kept_word, cpu_io_wait_out_byte = kept_byte; }
};

// The charges of a call's blocks in order, the first counted from `start`.
std::vector<int64_t> charges(const BlockStamps& s, uint64_t start) {
    std::vector<int64_t> c;
    for (size_t i = 0; i < s.stamps.size(); i++)
        c.push_back(int64_t(s.stamps[i].cycles - (i ? s.stamps[i - 1].cycles : start)));
    return c;
}
// Each block's charge as `want` gives it; a negative entry stands for a
// block after a string store, which charges at least that many.
void expect_charges(const std::vector<int64_t>& got, const std::vector<int64_t>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what << ": blocks";
    for (size_t i = 0; i < want.size(); i++) {
        if (want[i] < 0) EXPECT_GE(got[i], -want[i]) << what << ": block " << i;
        else EXPECT_EQ(got[i], want[i]) << what << ": block " << i;
    }
}

// 46D7-470C holds the clip window's setter with each column's logical
// shift as three SHR AX,1 (all but AX kept); 81E4-8201 the text colours'
// eleven instructions.
TEST(EgaScreenSetters, ChargeEveryInstructionTheirBytesHold) {
    struct Case {
        Rid id;
        std::initializer_list<FixtureArg> args;
        uint64_t charged;
    };
    const Case cases[] = {{Rid::gfx_set_clip_window_ega, {-8, 320, 0, 200}, 20},
                          {Rid::gfx_set_text_colors_ega, {0x1C, 0xF3}, 11}};
    for (const Case& c : cases) {
        Bench b;
        b.m.set_ds_word(Ega::ds::text_state_seg, 0x6100);
        cpu_regs.CX = 0x1234;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(b.m.call(c.id, c.args).returned);
        EXPECT_EQ(cpu_cycles - start, c.charged) << Ega::addr[size_t(c.id)].name;
        EXPECT_EQ(cpu_regs.CX, 0x1234) << Ega::addr[size_t(c.id)].name;
    }
}

// The clip window's setter loads each argument after the stores of the
// one before it (per x word the load, its store, the shifts and the
// column's store): at each store the argument words read so far.
// Letters: a-d the arguments x0, x1, y0, y1.
std::string* setter_seen = nullptr;
size_t setter_reads_seen = 0;
uint32_t setter_args = 0;
void note_setter_reads(uint32_t, uint16_t) {
    for (; setter_reads_seen < read_log_detail::seen.size(); setter_reads_seen++) {
        const uint32_t at = read_log_detail::seen[setter_reads_seen].linear;
        if (at >= setter_args && at < setter_args + 8 && (at - setter_args) % 2 == 0)
            *setter_seen += char('a' + (at - setter_args) / 2);
    }
    *setter_seen += '.';
}
TEST(EgaScreenSetters, TheClipWindowSetterLoadsEachWordAfterThePreviousStores) {
    Bench b;
    std::string seen;
    setter_seen = &seen, setter_reads_seen = 0;
    setter_args = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8));
    const uint32_t ctx = cpu_linear(b.cs, Ega::cs::ctx_current);
    {
        ReadLog log;
        // Each store's first byte is watched in turn, one call a store.
        for (uint16_t field : {draw_ctx::line_clip_x_min, draw_ctx::clip_x_min, draw_ctx::line_clip_x_max,
                               draw_ctx::clip_x_max, draw_ctx::clip_y_min, draw_ctx::clip_y_max}) {
            log.clear(), setter_reads_seen = 0;
            seen += '|';
            WriteWatch w(ctx + field, note_setter_reads);
            ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {-8, 320, 0, 200}).returned);
        }
    }
    setter_seen = nullptr;
    EXPECT_EQ(seen, "|a.|a.|ab.|ab.|abc.|abcd.");
}

// 470C-4740 (52 bytes) holds each register write as two byte OUTs (MOV
// DX, MOV AL, OUT, then INC DX, MOV AL, OUT), each its own stretch; the
// entry's first carries the frame, PUSH DI and ES through AX; the string
// store its three loads; the exit POP DI, POP BP and RETF. DX is left at
// the data port and AL at the mode's 0.
TEST(EgaScreenClears, TheWholeMemoryClearChargesEachStretchBetweenItsPortWrites) {
    NoOutWait quiet;
    Bench b;
    BlockStamps s;
    const uint64_t start = cpu_cycles;
    b.m.outs.clear();
    ASSERT_TRUE(b.m.call(Rid::gfx_clear_screen, {0x0102}).returned);
    expect_charges(charges(s, start), {3 + 2 + 3, 3, 3, 3, 4, -3, 3, 3}, "clear screen");
    EXPECT_EQ(b.m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{
                            {0x3CE, 5}, {0x3CF, 2}, {0x3C4, 2}, {0x3C5, 0x0F}, {0x3CE, 5}, {0x3CF, 0}}));
    EXPECT_EQ(cpu_regs.DX, 0x3CF);
    EXPECT_EQ(cpu_regs.AX, 0x0100);
}

// The clip window's clear: the entry (frame, four values, the rows' test),
// the columns' test, the screen test; on the screen a stretch per register
// write, ES and the fill, then the whole rows (DI, the test, the product
// and the store) or each row (words, an odd byte, the skip and the jump
// back); off the screen each plane's test, its ES and fill, its rows (row
// by row, then the JMP past the absent plane's shift) and the step to the
// next plane; every way out POP DI, POP SI, POP BP, RETF.
TEST(EgaScreenClears, TheClipWindowClearChargesEachPathBlockByBlock) {
    const Surface holed{64, 24, {0x5000, 0, 0x5200, 0x5300}};
    constexpr int64_t ENTRY = 4 + 2 + 2 + 5 + 2 + 2, OUT = 4;
    const std::vector<int64_t> screen_head{ENTRY, 2, 2, 3, 3, 4};
    auto cat = [](std::vector<int64_t> a, const std::vector<int64_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto plane_rows = [](int rows) {
        std::vector<int64_t> v{3, 3, 2 + 5 + 2};
        for (int r = 0; r < rows; r++) v.push_back(2), v.push_back(-3);
        v.push_back(1);  // the JMP past the absent plane's shift
        v.push_back(3);
        return v;
    };
    const std::vector<int64_t> absent{3, 1, 3};
    struct Case {
        const char* what;
        bool screen;
        int16_t x0, x1, y0, y1;
        std::vector<int64_t> want;
        uint16_t width = 64;  // of the planes' surface, the holed one's by default
    };
    // Whole rows of an odd count of bytes: REP STOSW, then the odd byte's
    // STOSB and the JMP past the row by row way, past a present plane's
    // JMP over the absent plane's shift too (an even count's JNC takes it
    // there itself).
    const std::vector<int64_t> odd_rows{3, 3, 2 + 5 + 2 + 6, 13 + 1 + 1, 3};
    const Case cases[] = {
        {"no rows", true, 0, 320, 9, 9, {ENTRY, OUT}},
        {"no columns", true, 8, 8, 0, 10, {ENTRY, 2, OUT}},
        {"whole rows", true, 0, 320, 5, 10, cat(screen_head, {9, -3, OUT})},
        {"three columns, two rows", true, 8, 32, 2, 4, cat(screen_head, {3, 4, -1, 3, 4, -1, 3, 3, OUT})},
        {"a plane's three columns", false, 8, 32, 2, 4,
         cat(cat(cat(cat(cat({ENTRY, 2, 2, 2}, plane_rows(2)), absent), plane_rows(2)), plane_rows(2)), {OUT})},
        {"a plane's whole rows of nine columns", false, 0, 72, 0, 3,
         cat(cat(cat(cat(cat({ENTRY, 2, 2, 2}, odd_rows), absent), odd_rows), odd_rows), {OUT}), 72},
    };
    for (const Case& c : cases) {
        NoOutWait quiet;
        Bench b;
        if (!c.screen) select_surface(b, Surface{c.width, holed.height, holed.planes});
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {c.x0, c.x1, c.y0, c.y1}).returned);
        BlockStamps s;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(b.m.call(Rid::gfx_clear_clip_window_ega, {0x05}).returned);
        expect_charges(charges(s, start), c.want, c.what);
    }
}

// The clip window's clear reads the context's words as its set-up loads
// them: the rows' maximum and minimum, the columns' maximum and minimum,
// the start's row minimum, row table and row word and its column minimum,
// and only then the stride for the skip, before the screen test; the
// colour after it, on the screen its fill byte alone after the two
// register writes. Off the screen each present plane loads the rows and the
// start again, in the set-up's order, after its segment word.
TEST(EgaScreenClears, TheClipWindowClearReadsItsSetUpInOrder) {
    using Seen = std::vector<std::string>;
    const Seen set_up{"ymax", "ymin", "xmax", "xmin", "ymin", "table", "row", "xmin", "stride", "plane 0"};
    const Seen again{"ymax", "ymin", "ymin", "table", "row", "xmin"};
    auto cat = [](Seen a, const Seen& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    Seen planes = set_up;
    for (const Seen& part : {Seen{"colour word", "plane 0"}, again, Seen{"plane 1", "plane 2"}, again, Seen{"plane 3"}, again})
        planes = cat(planes, part);
    struct Case {
        const char* what;
        bool screen;
        Seen want;
    };
    const Case cases[] = {
        {"screen", true, cat(set_up, {"colour byte"})},
        {"planes 0, 2 and 3", false, planes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        if (!c.screen) select_surface(b, Surface{64, 24, {0x5000, 0, 0x5200, 0x5300}});
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {8, 32, 2, 4}).returned);
        const uint32_t ctx = cpu_linear(b.cs, Ega::cs::ctx_current);
        const uint16_t table = b.m.word(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::row_table));
        const uint32_t row = cpu_linear(b.cs, uint16_t(table + 2 * 2));
        const uint32_t colour = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 2));
        Seen seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(Rid::gfx_clear_clip_window_ega, {0x05}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == row) seen.push_back("row");
                else if (r.linear == colour) seen.push_back(r.width == 1 ? "colour byte" : "colour word");
                else if (r.linear >= ctx && r.linear < ctx + draw_ctx::BYTES) {
                    switch (r.linear - ctx) {
                    case draw_ctx::target_segment: seen.push_back("plane 0"); break;
                    case draw_ctx::target_segment + 2: seen.push_back("plane 1"); break;
                    case draw_ctx::target_segment + 4: seen.push_back("plane 2"); break;
                    case draw_ctx::target_segment + 6: seen.push_back("plane 3"); break;
                    case draw_ctx::row_table: seen.push_back("table"); break;
                    case draw_ctx::clip_x_min: seen.push_back("xmin"); break;
                    case draw_ctx::clip_x_max: seen.push_back("xmax"); break;
                    case draw_ctx::clip_y_min: seen.push_back("ymin"); break;
                    case draw_ctx::clip_y_max: seen.push_back("ymax"); break;
                    case draw_ctx::row_stride: seen.push_back("stride"); break;
                    default: seen.push_back("other"); break;
                    }
                }
            }
        }
        EXPECT_EQ(seen, c.want);
    }
}

// Up to the first OUT: MOV DX,3CEh, MOV AX; each next register's MOV AX and
// OUT; after the fourth 0 pushed (XOR, PUSH), PUSH CS and the CALL.
// Between the clear's call and the mode's INT 10h: ADD SP, ES = 40h through
// AX, the equipment word's AND and OR, MOV AX; before the palette's INT
// 10h: MOV AX, ES = DGROUP (two), MOV DX.
TEST(EgaStartUp, TheStretchesAroundTheBiosCallsChargeTheirSteps) {
    M m;
    CallLog log;
    watch(m, log, Rid::gfx_save_video_mode, "");
    watch(m, log, Rid::gfx_clear_screen, "w");
    watch(m, log, Rid::surf_init_screen_pages_ega, "nnnnnnn");
    watch(m, log, Rid::surf_select_context, "f");
    m.on_int(0x10, [] {});
    BlockStamps s;
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::gfx_init_video).returned);
    expect_charges(charges(s, start), {4, 3, 2, 2, 2, 4, 7, 5, 16, 5, 3}, "start-up");
}

// The equipment word is cleared of its video bits and then given 40-column
// colour by two read-and-write instructions, so it is written twice, each
// time as a whole word.
std::vector<uint16_t> equipment_writes;
TEST(EgaStartUp, TheEquipmentWordIsWrittenOnceClearedAndOnceSet) {
    M m;
    m.on_int(0x10, [] {});
    cpu_memory[0x410] = 0x3F, cpu_memory[0x411] = 0xFF;
    equipment_writes.clear();
    {
        WriteWatch w(0x410, [](uint32_t, uint16_t v) { equipment_writes.push_back(v); });
        ASSERT_TRUE(m.call(Rid::gfx_init_video).returned);
    }
    EXPECT_EQ(equipment_writes, (std::vector<uint16_t>{0xFF0F, 0xFF1F}));
    EXPECT_EQ(cpu_memory[0x410] | cpu_memory[0x411] << 8, 0xFF1F);
}

}  // namespace JABWELL_TEST_ID
