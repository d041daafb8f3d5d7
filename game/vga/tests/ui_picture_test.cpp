// Picture display: the palette from its archive, the view background, the
// band lines and a picture at its header position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/fake_stamps.h"
#include "game/vga/program.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using V = std::vector<std::string>;
constexpr uint16_t DS = Vga::dgroup;

using fake_stamps::expect_charged;
using fake_stamps::stamp;

TEST(UiPicture, PaletteComesFromTheEntryAfterItsHeader) {
    for (uint16_t layout : {0, 1}) {
        M m;
        CallLog log;
        m.set_ds_word(0x01C2, layout), m.set_ds_word(0x01C4, 2), m.set_ds_word(0x01C6, 3);
        m.set_ds_word(0x01C8, 7), m.set_ds_word(0x01CA, 8);  // the view backgrounds' pair: not used here
        for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(0x67D2 + 2 * i), uint16_t(0x6900 + 4 * i));
        watch(m, log, Vga::Rid::front_load_file_or_prompt, "wn");
        Fake& load = watch(m, log, Vga::Rid::gfx_enter_shape_module, "w", [] { cpu_regs.DX = 0x5000; });
        Fake& find = watch(m, log, Vga::Rid::res_find_entry, "fw", [] { cpu_regs.AX = 0x0120, cpu_regs.DX = 0x5000; });
        Fake& dac = watch(m, log, Vga::Rid::gfx_set_dac_block_far, "nnf");
        Fake& free = watch(m, log, Vga::Rid::mem_free, "f");
        std::vector<uint64_t> at;
        stamp(at, {&load, &find, &dac, &free});
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Vga::Rid::ui_show_picture_with_palette, {3}).returned);
        EXPECT_EQ(stretches.short_of_calls(), V{});
        expect_charged(at, cpu_cycles, 3);
        EXPECT_EQ(log.lines,
                  (V{"front_load_file_or_prompt(67C6," + std::to_string(layout + 2) + ")",
                     "gfx_enter_shape_module(67C6)", "res_find_entry(5000:0000,690C)",
                     "gfx_set_dac_block_far(0,256,5000:0130)", "mem_free(5000:0000)"}));
    }
}

// Each stretch between the palette's calls, the callees standing in: the
// frame and the two loader arguments; the name again; the file kept and the
// entry's look-up; the DAC block's arguments; the file pushed for the free;
// and the way out, where MOV SP,BP drops the free's two words.
TEST(UiPicture, PaletteChargesEachStretchAndLeavesTheLastWordsToTheFrame) {
    M m;
    Fake& ask = m.fake(Vga::Rid::front_load_file_or_prompt);
    Fake& load = m.fake(Vga::Rid::gfx_enter_shape_module);
    load.action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x5000; };
    Fake& find = m.fake(Vga::Rid::res_find_entry);
    find.action = [] { cpu_regs.AX = 0x0120, cpu_regs.DX = 0x5000; };
    Fake& dac = m.fake(Vga::Rid::gfx_set_dac_block_far);
    Fake& free = m.fake(Vga::Rid::mem_free);
    std::vector<uint64_t> at;
    stamp(at, {&ask, &load, &find, &dac, &free});
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(Vga::Rid::ui_show_picture_with_palette, {0}).returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> stretches;
    for (size_t i = 0; i < at.size(); i++) stretches.push_back(at[i] - (i == 0 ? start : at[i - 1]));
    EXPECT_EQ(stretches, (std::vector<uint64_t>{9, 4, 9, 9, 4, 3}));
}

// The palette's 100 bytes put its five calls' returns 19h, 25h, 3Eh, 52h
// and 60h in: each call pushes its own and the run after it reports there.
TEST(UiPicture, PaletteCallsReturnWhereItsBytesPutThem) {
    M m;
    std::vector<uint16_t> returns;
    const auto note = [&m, &returns] { returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP)); };
    for (Vga::Rid id : {Vga::Rid::front_load_file_or_prompt, Vga::Rid::gfx_set_dac_block_far, Vga::Rid::mem_free})
        m.fake(id).action = note;
    m.fake(Vga::Rid::gfx_enter_shape_module).action = [note] { note(), cpu_regs.AX = 0, cpu_regs.DX = 0x5000; };
    m.fake(Vga::Rid::res_find_entry).action = [note] { note(), cpu_regs.AX = 0x0120, cpu_regs.DX = 0x5000; };
    const uint16_t entry = M::far_to(Vga::Rid::ui_show_picture_with_palette).off;
    std::vector<uint16_t> want;
    for (uint16_t k : {0x19, 0x25, 0x3E, 0x52, 0x60}) want.push_back(uint16_t(entry + k));
    BlockStamps blocks;
    ASSERT_TRUE(m.call(Vga::Rid::ui_show_picture_with_palette, {0}).returned);
    EXPECT_EQ(returns, want);
    want.insert(want.begin(), entry);
    EXPECT_EQ(blocks.ips_in(entry, uint16_t(entry + 0x64)), want);
}

TEST(UiPicture, BandLinesByFightPhase) {
    const V short_set{"141:86-233:4", "142:86-233:4", "150:86-233:15", "151:86-233:15", "158:86-233:1", "159:86-233:1"};
    const V long_set{"88:15-304:153",  "89:15-304:153", "90:15-304:4",    "91:15-304:4",
                     "104:15-302:231", "105:15-302:15", "106:15-302:231", "107:15-302:7",
                     "120:17-302:1",   "121:17-302:9",  "122:17-302:1",   "123:17-302:1"};
    for (uint16_t phase : {9, 0, 10, 0x0109}) {  // only the word 9 picks the short set
        M m;
        V lines;
        m.set_ds_word(0xB100, phase);
        CallLog log;
        std::vector<uint64_t> at;
        Fake* f = nullptr;
        Fake& line = watch(m, log, Vga::Rid::poly_draw_line, "nnnnn", [&] {
            at.push_back(cpu_cycles);
            Fake& line = *f;
            const auto& a = line.calls.back().args;
            EXPECT_EQ(a[1], a[3]);  // horizontal
            lines.push_back(std::to_string(a[1]) + ":" + std::to_string(a[0]) + "-" + std::to_string(a[2]) + ":" +
                            std::to_string(a[4]));
        });
        f = &line;
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Vga::Rid::ui_draw_band_lines).returned);
        EXPECT_EQ(lines, phase == 9 ? short_set : long_set) << phase;
        EXPECT_EQ(stretches.short_of_calls(), V{}) << phase;
        // Between two lines: the ADD SP, the five constants (MOV, PUSH
        // each) and the CALL.
        for (size_t i = 1; i < at.size(); i++) EXPECT_GE(at[i] - at[i - 1], 12u) << phase << " line " << i;
    }
}

// The charges between the lines' calls, from the entry to the first call
// and from the last call to the return. The entry's CMP and JZ; the long
// set's near JMP; each set's first line pushes y twice from a register (10
// before its CALL), the rest five MOV and PUSH pairs (11); each line's ADD
// SP and, after the last, the set's own RETF. So 5 + 2 + 3, the six short
// lines (25 + 5 * 28), the twelve long (25 + 11 * 28) and the two RETFs
// fill the 510 bytes up to the module's start.
TEST(UiPicture, BandLinesChargeTheFormTheirBytesHold) {
    using U = std::vector<uint64_t>;
    const struct {
        uint16_t phase;
        U stretches;
    } cases[] = {
        {9, {2 + 10, 12, 12, 12, 12, 12, 1 + 1}},
        {0, {2 + 1 + 10, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 1 + 1}},
    };
    for (const auto& c : cases) {
        M m;
        m.set_ds_word(0xB100, c.phase);
        Fake& line = m.fake(Vga::Rid::poly_draw_line);
        std::vector<uint64_t> at;
        stamp(at, {&line});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Vga::Rid::ui_draw_band_lines).returned);
        at.push_back(cpu_cycles);
        U stretches;
        for (size_t i = 0; i < at.size(); i++) stretches.push_back(at[i] - (i == 0 ? start : at[i - 1]));
        EXPECT_EQ(stretches, c.stretches) << c.phase;
    }
}

// The band lines' 510 bytes hold either set first and any line of a set
// pushing y from a register, so no place inside is fixed: every call
// returns at the entry and every run reports there.
TEST(UiPicture, BandLinesReturnAndRunAtTheEntry) {
    for (uint16_t phase : {9, 0}) {
        M m;
        m.set_ds_word(0xB100, phase);
        std::vector<uint16_t> returns;
        m.fake(Vga::Rid::poly_draw_line).action = [&m, &returns] { returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP)); };
        const uint16_t entry = M::far_to(Vga::Rid::ui_draw_band_lines).off;
        BlockStamps blocks;
        ASSERT_TRUE(m.call(Vga::Rid::ui_draw_band_lines).returned);
        const size_t lines = phase == 9 ? 6 : 12;
        EXPECT_EQ(returns, std::vector<uint16_t>(lines, entry)) << phase;
        EXPECT_EQ(blocks.ips_in(uint16_t(entry + 1), uint16_t(entry + 0x1FE)), std::vector<uint16_t>{}) << phase;
        EXPECT_EQ(blocks.charges_at(entry).size(), 2 * lines + (phase == 9 ? 2 : 3)) << phase;
    }
}

TEST(UiPicture, OverlayReplacesTheViewSurfaceWithTheBackgroundUnderIt) {
    for (uint16_t present : {1, 0}) {
        M m;
        CallLog log;
        m.set_ds_word(0xB0DC, present), m.set_ds_word(0xC816, 0);
        m.set_ds_word(0x01C2, 1), m.set_ds_word(0x01C8, 4), m.set_ds_word(0x01CA, 5);
        m.set_ds_word(0x08BE, 2);
        m.set_ds_word(0x680E, 0x6A00), m.set_ds_word(0x6810, 0x6A10), m.set_ds_word(0x6812, 0x6A20);
        m.set_ds_word(0xA584, 0x0040), m.set_ds_word(0xA586, 0x2200);  // the view surface's context
        m.poke_word(0x2200, 0x0040, 0x0010), m.poke_word(0x2200, 0x0042, 0x7100);
        watch(m, log, Vga::Rid::surf_free_view_buffer, "");
        Fake& prompt = watch(m, log, Vga::Rid::front_load_file_or_prompt, "wn");
        Fake& load = watch(m, log, Vga::Rid::res_load_raw3, "w", [] { cpu_regs.DX = 0x6000; });
        Fake& save = watch(m, log, Vga::Rid::surf_save_contexts, "w");
        Fake& back = watch(m, log, Vga::Rid::surf_select_back_buffer, "");
        Fake& find = watch(m, log, Vga::Rid::res_find_entry, "fw", [] { cpu_regs.AX = 0x0044, cpu_regs.DX = 0x6000; });
        Fake& draw = watch(m, log, Vga::Rid::gfx_draw_rle_bitmap, "f");
        Fake& free = watch(m, log, Vga::Rid::mem_free, "f");
        Fake& frame = watch(m, log, Vga::Rid::bout_frame_view_a, "n");
        Fake& create = watch(m, log, Vga::Rid::surf_create_view_buffer, "");
        Fake& capture = watch(m, log, Vga::Rid::gfx_capture_bitmap, "f");
        Fake& restore = watch(m, log, Vga::Rid::surf_restore_contexts, "w");
        uint16_t loaded_at_capture = 0xFFFF;
        capture.action = [&] {
            log_call(log, "gfx_save_bitmap", "f", capture.calls.back().args);
            loaded_at_capture = m.ds_word(0xC816);
        };
        std::vector<uint64_t> at;
        stamp(at, {&prompt, &load, &save, &back, &find, &draw, &free, &frame, &create, &capture, &restore});
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Vga::Rid::ui_load_overlay_picture).returned);
        EXPECT_EQ(stretches.uncharged(), V{});
        EXPECT_EQ(stretches.short_of_calls(), V{});
        expect_charged(at, cpu_cycles, 4);
        // After the load: ADD SP,2, the two stores of DX:AX, then LEA, PUSH
        // and the CALL of the context save.
        EXPECT_EQ(at[2] - at[1], 6u) << "from the load to the context save";
        ASSERT_EQ(save.count(), 1u);
        const std::string block = hex_word(save.arg(0, 0));
        V want{"surf_free_view_buffer()"};
        if (!present) want.clear();
        for (const std::string& l : V{"front_load_file_or_prompt(6A20,5)", "res_load_raw3(6A20)", "surf_save_contexts(" + block + ")",
                                      "surf_select_back_buffer()", "res_find_entry(6000:0000,6808)",
                                      "gfx_draw_rle_bitmap(6000:0044)", "mem_free(6000:0000)", "bout_frame_view_a(0)",
                                      "surf_create_view_buffer()", "gfx_save_bitmap(7100:0010)",
                                      "surf_restore_contexts(" + block + ")"})
            want.push_back(l);
        EXPECT_EQ(log.lines, want) << present;
        EXPECT_EQ(loaded_at_capture, 1u);
        ASSERT_EQ(save.count(), 1u);
        ASSERT_EQ(restore.count(), 1u);
        EXPECT_EQ(save.arg(0, 0), restore.arg(0, 0));  // one save block for both
    }
}

// The overlay file as one block of the memory manager at 6000h (its table
// at DS:7E40, one descriptor), the picture entry at `entry` in it.
struct Overlay {
    uint16_t paragraphs;
    uint16_t entry;
    uint16_t width, height;
    std::vector<uint8_t> stream;  // from the header's end
    uint8_t fill = 0;             // the block's other bytes
    // The back buffer the real drawer draws on: a block of this many
    // paragraphs at 5000h, rows of 16 bytes (its row table running on past
    // the block to 256 rows), and the picture's position; no block, the
    // position the block's bytes and the drawer faked where 0.
    uint16_t surface = 0, x = 0, y = 0;
};

// What the load did: whether it drew, the damaged-file stop's arguments and
// the back buffer's first 256 bytes.
struct Loaded {
    bool drawn = false;
    std::vector<uint16_t> stop;
    std::vector<uint8_t> surface;
};

constexpr uint16_t SURFACE = 0x5000, SURFACE_FILL = 0xEE;

Loaded load_overlay(const Overlay& o) {
    constexpr uint16_t FILE = 0x6000, TABLE = 0x7E40, ROWS = 0x5400, CS = 0x231F;
    M m;
    m.set_ds_word(0x01C2, 1), m.set_ds_word(0x01C8, 4), m.set_ds_word(0x01CA, 5);
    m.set_ds_word(0x08BE, 2), m.set_ds_word(0x6812, 0x6A20);
    m.set_ds_word(0xA584, 0x0040), m.set_ds_word(0xA586, 0x2200);
    const uint16_t last = o.surface != 0 ? TABLE + 18 : TABLE;
    m.set_ds_word(Vga::ds::mem_table_first, TABLE), m.set_ds_word(Vga::ds::mem_table_last, last);
    m.set_ds_word(TABLE + 12, o.paragraphs), m.set_ds_word(TABLE + 14, FILE), m.set_ds_word(TABLE + 16, 1);
    for (uint32_t i = 0; i < uint32_t(o.paragraphs) << 4; i++) m.poke(FILE, uint16_t(i), {o.fill});
    m.poke_word(FILE, o.entry, o.width), m.poke_word(FILE, uint16_t(o.entry + 2), o.height);
    for (size_t i = 0; i < o.stream.size(); i++) m.poke(FILE, uint16_t(o.entry + 16 + i), {o.stream[i]});
    if (o.surface != 0) {
        m.poke_word(FILE, uint16_t(o.entry + 8), o.x), m.poke_word(FILE, uint16_t(o.entry + 10), o.y);
        m.set_ds_word(TABLE + 30, o.surface), m.set_ds_word(TABLE + 32, SURFACE), m.set_ds_word(TABLE + 34, 1);
        for (uint32_t i = 0; i < 0x100; i++) m.poke(SURFACE, uint16_t(i), {uint8_t(SURFACE_FILL)});
        for (uint32_t r = 0; r < 0x100; r++) m.poke_word(CS, uint16_t(ROWS + 2 * r), uint16_t(16 * r));
        m.poke_word(CS, uint16_t(Vga::cs::ctx_current + 2), SURFACE);
        m.poke_word(CS, uint16_t(Vga::cs::ctx_current + 10), ROWS);
    }
    m.fake(Vga::Rid::res_load_raw3).action = [] { cpu_regs.AX = 0, cpu_regs.DX = FILE; };
    m.fake(Vga::Rid::res_find_entry).action = [&o] { cpu_regs.AX = o.entry, cpu_regs.DX = FILE; };
    for (Vga::Rid r : {Vga::Rid::surf_free_view_buffer, Vga::Rid::front_load_file_or_prompt, Vga::Rid::surf_save_contexts,
                       Vga::Rid::surf_select_back_buffer, Vga::Rid::mem_free, Vga::Rid::bout_frame_view_a,
                       Vga::Rid::surf_create_view_buffer, Vga::Rid::gfx_capture_bitmap, Vga::Rid::surf_restore_contexts})
        m.fake(r);
    Fake* draw = o.surface == 0 ? &m.fake(Vga::Rid::gfx_draw_rle_bitmap) : nullptr;
    Fake& fatal = m.fake(Vga::Rid::sys_fatal_error);
    EXPECT_TRUE(m.call(Vga::Rid::ui_load_overlay_picture).returned);
    Loaded l;
    const uint32_t drawer = Here<Vga>::id_of(Vga::Rid::gfx_draw_rle_bitmap);
    l.drawn = draw != nullptr ? draw->count() != 0 : std::count(m.traces.begin(), m.traces.end(), drawer) != 0;
    if (fatal.count() != 0) l.stop = {fatal.arg(0, 0), fatal.arg(0, 1)};
    for (uint32_t i = 0; i < 0x100; i++) l.surface.push_back(m.byte(SURFACE, uint16_t(i)));
    return l;
}

// The overlay's picture is read before the plain drawer, which trusts its
// stream, lays it down: one whose stream leaves the file's block before its
// end byte, never ends or lays down more than width x height pixels is the
// damaged-file stop naming the file, and nothing is drawn.
TEST(UiPicture, OverlayPictureThatCannotLieInItsFileIsNamedAsDamaged) {
    const std::vector<uint8_t> fits{0x04, 7, 0xFC, 1, 2, 3, 4, 0x00};  // 4 repeated, 4 literal, end
    // Record byte 80h: 128 literals, the first of them 80h again, then the end.
    std::vector<uint8_t> long_literal{0x80, 0x80};
    long_literal.resize(129, 0x55);
    long_literal.push_back(0x00);
    // The largest literal last, its bytes records' bytes if read as such.
    std::vector<uint8_t> literal(130, 0x7F);
    literal.front() = 0x80, literal.back() = 0x00;
    const std::vector<uint8_t> over{0x04, 7, 0xFB, 1, 2, 3, 4, 5, 0x00};  // one more than 4 x 2
    struct Case {
        const char* what;
        Overlay o;
        bool damaged;
    } cases[] = {
        {"a stream of width x height pixels", {2, 0x0004, 4, 2, fits}, false},
        {"the last record 80h, its end byte the block's last", {10, uint16_t(160 - 16 - 130), 16, 8, literal}, false},
        // The header's width x height bounds nothing the drawer reads: drawn.
        {"the last record one past width x height", {2, 0x0004, 4, 2, over}, false},
        {"fewer pixels than the header's rows", {2, 0x0004, 4, 3, fits}, false},
        {"the end byte the block's last", {2, uint16_t(32 - 16 - fits.size()), 4, 2, fits}, false},
        {"a literal run of 128, the end byte the block's last",
         {10, uint16_t(160 - 16 - long_literal.size()), 128, 1, long_literal}, false},
        {"the end byte past the block", {2, uint16_t(32 - 16 - fits.size() + 1), 4, 2, fits}, true},
        {"a literal run past the block", {2, uint16_t(32 - 16 - 4), 4, 2, fits}, true},
        {"no end byte in the block", {2, 0x0004, 320, 65376, {}, 0x7F}, true},
        {"more pixels than width x height, on no block", {2, 0x0004, 4, 1, fits}, false},
        {"the header past the block", {2, 0x0018, 4, 2, {}}, true},
        {"a stream that never ends", {0x1000, 0, 0xFFFF, 0xFFFF, {}, 0x01}, true},  // one-pixel runs round the segment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l = load_overlay(c.o);
        EXPECT_EQ(l.drawn, !c.damaged);
        if (c.damaged) EXPECT_EQ(l.stop, (std::vector<uint16_t>{Vga::ds::msg_packed_failed, 0x6A20}));
        else EXPECT_TRUE(l.stop.empty());
    }
}

// The drawer reads no height: a picture whose stream lays rows below its
// header's height is drawn there, as long as every pixel lands in the back
// buffer's block; one that lays a pixel past it, or never ends on a
// surface the whole segment holds, is the damaged-file stop.
TEST(UiPicture, OverlayPictureIsDrawnIntoRowsBelowItsHeight) {
    const std::vector<uint8_t> two_rows{0x04, 7, 0xFC, 1, 2, 3, 4, 0x00};  // width 4: rows 7 7 7 7 and 1 2 3 4
    struct Case {
        const char* what;
        Overlay o;
        bool damaged;
    } cases[] = {
        {"two rows, the header's height 1", {2, 0x0004, 4, 1, two_rows, 0, 16, 0, 0}, false},
        {"two rows, the header's height 0", {2, 0x0004, 4, 0, two_rows, 0, 16, 0, 14}, false},
        {"the second row past the back buffer's block", {2, 0x0004, 4, 1, two_rows, 0, 16, 0, 15}, true},
        {"the last two rows, the last byte the block's last", {2, 0x0004, 4, 1, two_rows, 0, 16, 12, 14}, false},
        // Rows 10 and 11 of a back buffer of 11 rows: the row table read from row 10's word.
        {"at an even row, the second row past the back buffer's block", {2, 0x0004, 4, 1, two_rows, 0, 11, 0, 10}, true},
        // One-pixel runs round the file's segment, all inside a back buffer of the whole segment.
        {"a stream that never ends inside the back buffer", {0x1000, 0, 0x0101, 0x0101, {}, 0x01, 0x1000, 0x0101, 0x0101}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l = load_overlay(c.o);
        EXPECT_EQ(l.drawn, !c.damaged);
        if (c.damaged) {
            EXPECT_EQ(l.stop, (std::vector<uint16_t>{Vga::ds::msg_packed_failed, 0x6A20}));
            EXPECT_EQ(l.surface, std::vector<uint8_t>(0x100, SURFACE_FILL)) << "nothing drawn";
            continue;
        }
        EXPECT_TRUE(l.stop.empty());
        std::vector<uint8_t> want(0x100, SURFACE_FILL);
        for (int x = 0; x < 4; x++)
            want[size_t(16 * c.o.y + c.o.x + x)] = 7, want[size_t(16 * (c.o.y + 1) + c.o.x + x)] = uint8_t(1 + x);
        EXPECT_EQ(l.surface, want);
    }
}

// The letters of the reads of the named words, in the order made.
std::string letters_of(const std::vector<ReadSeen>& seen, const std::vector<std::pair<uint32_t, char>>& names) {
    std::string r;
    for (const ReadSeen& s : seen)
        for (const auto& [at, letter] : names)
            if (s.linear == at) r += letter;
    return r;
}

// Each call's words are read as its pushes take them, last argument first:
// a word pushed again is read again (the overlay's name for its load), a far
// pointer pushed from memory reads its segment word first (the file for the
// look-up and the free, the view's bitmap, the picture's argument), DX:AX
// pushed from the registers reads nothing, the view's context pointer is
// loaded offset first (LES), and the picture's room check reads nothing the
// log sees.
TEST(UiPicture, EachCallsWordsAreReadAsItsPushesTakeThem) {
    const auto ds = [](uint16_t off) { return cpu_linear(DS, off); };
    const auto ss = [](uint16_t off) { return cpu_linear(Vga::dgroup, off); };
    {
        M m;
        m.set_ds_word(0x01C2, 1), m.set_ds_word(0x01C6, 3);
        m.fake(Vga::Rid::front_load_file_or_prompt);
        m.fake(Vga::Rid::gfx_enter_shape_module).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x5000; };
        m.fake(Vga::Rid::res_find_entry).action = [] { cpu_regs.AX = 0x0120, cpu_regs.DX = 0x5000; };
        m.fake(Vga::Rid::gfx_set_dac_block_far);
        m.fake(Vga::Rid::mem_free);
        const uint16_t bp = uint16_t(M::STACK_TOP - 2 - 4 - 2);
        ReadLog log;
        ASSERT_TRUE(m.call(Vga::Rid::ui_show_picture_with_palette, {2}).returned);
        EXPECT_EQ(letters_of(log.all(), {{ds(0x01C2), 'k'}, {ds(0x01C6), 'd'}, {ss(uint16_t(bp + 6)), 'i'},
                                         {ds(0x67D6), 'p'}, {ss(uint16_t(bp - 4)), 'o'}, {ss(uint16_t(bp - 2)), 's'}}),
                  "kd" "ip" "so");
    }
    {
        M m;
        m.set_ds_word(0xB0DC, 0);
        m.set_ds_word(0x01C2, 1), m.set_ds_word(0x01CA, 5);
        m.set_ds_word(0x08BE, 2), m.set_ds_word(0x6812, 0x6A20);
        m.set_ds_word(0xA584, 0x0040), m.set_ds_word(0xA586, 0x2200);
        m.poke_word(0x2200, 0x0040, 0x0010), m.poke_word(0x2200, 0x0042, 0x7100);
        m.fake(Vga::Rid::res_load_raw3).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
        m.fake(Vga::Rid::res_find_entry).action = [] { cpu_regs.AX = 0x0044, cpu_regs.DX = 0x6000; };
        for (Vga::Rid r : {Vga::Rid::front_load_file_or_prompt, Vga::Rid::surf_save_contexts,
                           Vga::Rid::surf_select_back_buffer, Vga::Rid::gfx_draw_rle_bitmap, Vga::Rid::mem_free,
                           Vga::Rid::bout_frame_view_a, Vga::Rid::surf_create_view_buffer,
                           Vga::Rid::gfx_capture_bitmap, Vga::Rid::surf_restore_contexts})
            m.fake(r);
        const uint16_t bp = uint16_t(M::STACK_TOP - 4 - 2);
        const uint32_t entry = cpu_linear(0x6000, 0x0044);
        ReadLog log;
        ASSERT_TRUE(m.call(Vga::Rid::ui_load_overlay_picture).returned);
        EXPECT_EQ(letters_of(log.all(), {{ds(0x01C2), 'k'}, {ds(0x01CA), 'd'}, {ds(0x08BE), 'n'}, {ds(0x6812), 'm'},
                                         {ss(uint16_t(bp - 4)), 'o'}, {ss(uint16_t(bp - 2)), 's'},
                                         {ds(0xA584), 'V'}, {ds(0xA586), 'W'}, {cpu_linear(0x2200, 0x0040), 'b'},
                                         {cpu_linear(0x2200, 0x0042), 'c'}, {entry, 'h'}, {entry + 8, 'h'},
                                         {entry + 10, 'h'}}),
                  "kdnm" "nm" "so" "so" "VWcb");
    }
    {
        M m;
        m.fake(Vga::Rid::gfx_draw_rle_bitmap);
        ReadLog log;
        ASSERT_TRUE(m.call(Vga::Rid::ui_draw_picture, {Far{0x0010, 0x6000}}).returned);
        EXPECT_EQ(letters_of(log.all(), {{ss(uint16_t(M::STACK_TOP - 4)), 'o'}, {ss(uint16_t(M::STACK_TOP - 2)), 's'}}),
                  "so");
    }
}

TEST(UiPicture, PictureIsDrawnAtItsHeaderPosition) {
    M m;
    CallLog log;
    Fake& draw = watch(m, log, Vga::Rid::gfx_draw_rle_bitmap, "f");
    std::vector<uint64_t> at;
    stamp(at, {&draw});
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(Vga::Rid::ui_draw_picture, {Far{0x0010, 0x6000}}).returned);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0] - start, 5u) << "PUSH BP, MOV BP,SP, the pointer's two PUSHes, the CALL";
    expect_charged(at, cpu_cycles, 3);
    EXPECT_EQ(log.lines, (V{"gfx_draw_rle_bitmap(6000:0010)"}));
    ASSERT_TRUE(m.call(Vga::Rid::gfx_video_module_init).returned);
}

}  // namespace
