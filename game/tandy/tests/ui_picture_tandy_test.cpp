// The Tandy picture module against recording fakes: the band lines by the
// fight phase, the memory reserve, the overlay picture's steps in order and
// its damaged picture stopped, the picture drawn at its own position and the
// empty palette picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

TEST(TandyPicture, BandLinesBySixOrTwelveByTheFightPhase) {
    for (uint16_t phase : {uint16_t(9), uint16_t(0), uint16_t(8)}) {
        M m;
        m.set_ds_word(ds::fight_phase, phase);
        CallLog log;
        std::vector<uint64_t> at;
        Fake& line = watch(m, log, Rid::poly_draw_line, "wwwww", [&at] { at.push_back(cpu_cycles); });
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::ui_draw_band_lines).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        // Between two lines: the ADD SP, the five constants (MOV, PUSH
        // each) and the CALL.
        for (size_t i = 1; i < at.size(); i++) EXPECT_GE(at[i] - at[i - 1], 12u) << phase << " line " << i;
        ASSERT_EQ(line.count(), phase == 9 ? 6u : 12u);
        // The first and the last line of each table.
        if (phase == 9) {
            EXPECT_EQ(std::vector<uint16_t>(line.calls[0].args.begin(), line.calls[0].args.begin() + 5),
                      (std::vector<uint16_t>{86, 141, 233, 141, 4}));
            EXPECT_EQ(line.arg(5, 4), 1);
        } else {
            EXPECT_EQ(std::vector<uint16_t>(line.calls[0].args.begin(), line.calls[0].args.begin() + 5),
                      (std::vector<uint16_t>{15, 88, 304, 88, 0xCCCC}));
            EXPECT_EQ(std::vector<uint16_t>(line.calls[11].args.begin(), line.calls[11].args.begin() + 5),
                      (std::vector<uint16_t>{17, 123, 302, 123, 0x1111}));
            EXPECT_EQ(line.arg(5, 4), 0xFFFF);
        }
    }
}

TEST(TandyPicture, TheReserveTakesFourHundredParagraphsAndThePalettePictureNothing) {
    M m;
    Fake& reserve = m.fake(Rid::mem_init_reserve);
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::ui_reserve_memory_tandy).returned);
    ASSERT_EQ(reserve.count(), 1u);
    EXPECT_EQ(reserve.arg(0, 0), 0x0400);
    // MOV AX,400h, PUSH AX, the CALL, the argument released and RETF: the
    // 14 bytes up to 0212 hold no frame.
    EXPECT_EQ(cpu_cycles - before, 5u);
    CallResult r = m.call(Rid::ui_show_picture_with_palette_tandy, {0});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(m.writes(), ByteRanges{});
}

// MOV AX,400h, PUSH AX and the CALL FAR take 9 of the 14 bytes from 0204,
// ADD SP,2 and RETF the rest with the pad: the call is handed 020D as its
// return and the run after it reports there.
TEST(TandyPicture, TheReservesCallReturnsWhereItsBytesPutIt) {
    M m;
    std::vector<uint16_t> returns;
    m.fake(Rid::mem_init_reserve).action = [&m, &returns] { returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP)); };
    BlockStamps blocks;
    ASSERT_TRUE(m.call(Rid::ui_reserve_memory_tandy).returned);
    EXPECT_EQ(returns, std::vector<uint16_t>{0x020D});
    EXPECT_EQ(blocks.ips_in(0x0204, 0x0212), (std::vector<uint16_t>{0x0204, 0x020D}));
}

TEST(TandyPicture, ThePictureIsDrawnAtItsOwnPosition) {
    M m;
    Fake& draw = m.fake(Rid::gfx_draw_rle_bitmap_tandy);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::ui_draw_picture, {Far{0x0040, 0x7000}}).returned);
    // PUSH BP, MOV BP,SP, the pointer's two PUSHes, the CALL, ADD SP,4,
    // POP BP, RETF.
    EXPECT_EQ(cpu_cycles - before, 8u);
    ASSERT_EQ(draw.count(), 1u);
    EXPECT_EQ(draw.arg(0, 0), 0x0040);
    EXPECT_EQ(draw.arg(0, 1), 0x7000);
}

// The two PUSHes take the pointer's segment word, then its offset word.
TEST(TandyPicture, ThePicturesPointerIsPushedSegmentWordFirst) {
    M m;
    m.fake(Rid::gfx_draw_rle_bitmap_tandy);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::ui_draw_picture, {Far{0x0040, 0x7000}}).returned);
        got = read_letters(log.all(), cpu_linear(Tandy::dgroup, RoutineMachine::STACK_TOP), {{-4, 'o'}, {-2, 's'}});
    }
    EXPECT_EQ(got, "so");
}

// The steps, as the fakes see them, and the instruction count at each.
std::vector<std::string> steps;
std::map<std::string, uint64_t> step_at;

TEST(TandyPicture, TheOverlayPictureGoesIntoAFreshViewSurface) {
    for (bool present : {true, false}) {
        M m;
        steps.clear();
        constexpr uint16_t NAME = 0x0500, CONTEXT = 0x0520;  // the test's own places
        m.set_ds_word(ds::view_surface_present, present);
        m.set_ds_word(ds::overlay_number, 2);
        m.set_ds_word(uint16_t(ds::overlay_names + 4), NAME);
        m.set_ds_word(ds::disk_set_index, 1);
        m.set_ds_word(uint16_t(ds::disk_table_b + 2), 7);
        m.set_ds_word(ds::view_buffer, CONTEXT);
        m.set_ds_word(uint16_t(ds::view_buffer + 2), Tandy::dgroup);
        m.set_ds_word(CONTEXT, 0x0000), m.set_ds_word(CONTEXT + 2, 0x6400);  // the view surface's header
        struct Step {
            Rid id;
            const char* name;
            int words;  // its argument words
        };
        const Step fakes[] = {{Rid::surf_free_view_buffer, "free view", 0},     {Rid::front_load_file_or_prompt, "prompt", 2},
                              {Rid::mod_picture_entry_tandy, "load", 1},        {Rid::surf_save_contexts, "save", 1},
                              {Rid::surf_select_back_buffer, "back buffer", 0}, {Rid::res_find_entry, "find", 3},
                              {Rid::gfx_draw_rle_bitmap_tandy, "draw", 2},      {Rid::mem_free, "free", 2},
                              {Rid::bout_frame_view_a, "frame", 1},             {Rid::surf_create_view_buffer, "create view", 0},
                              {Rid::gfx_grab_bitmap_tandy, "grab", 2},          {Rid::surf_restore_contexts, "restore", 1}};
        std::vector<Fake*> f;
        // The calls as the stretches read them: each with its argument words.
        CallLog calls;
        for (const Step& s : fakes) {
            Fake& k = m.fake(s.id);
            const std::string name = s.name;
            std::string line = name + "(";
            for (int w = 0; w < s.words; w++) line += w ? ",w" : "w";
            line += ")";
            k.action = [name, line, &calls] {
                calls.lines.push_back(line);
                steps.push_back(name);
                step_at[name] = cpu_cycles;
                if (name == "load") cpu_regs.DX = 0x6000, cpu_regs.AX = 0;
                if (name == "find") cpu_regs.DX = 0x6000, cpu_regs.AX = 0x0120;
            };
            f.push_back(&k);
        }
        {
            EntryCharge charge;
            CallStretches stretches(calls);
            ASSERT_TRUE(m.call(Rid::ui_load_overlay_picture).returned);
            EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
            ASSERT_FALSE(charge.charges().empty());
            EXPECT_EQ(charge.charges().back(), 4u) << "the restore's argument removed, MOV SP,BP, POP BP, RETF";
        }
        std::vector<std::string> want = {"prompt", "load", "save", "back buffer", "find", "draw", "free",
                                         "frame", "create view", "grab", "restore"};
        if (present) want.insert(want.begin(), "free view");
        EXPECT_EQ(steps, want);
        EXPECT_EQ(f[1]->arg(0, 0), NAME);
        EXPECT_EQ(f[1]->arg(0, 1), 7);
        EXPECT_EQ(f[2]->arg(0, 0), NAME);
        EXPECT_EQ(f[5]->arg(0, 2), ds::overlay_entry_name);
        EXPECT_EQ((Far{f[6]->arg(0, 0), f[6]->arg(0, 1)}), (Far{0x0120, 0x6000}));
        EXPECT_EQ((Far{f[7]->arg(0, 0), f[7]->arg(0, 1)}), (Far{0x0000, 0x6000}));
        EXPECT_EQ((Far{f[10]->arg(0, 0), f[10]->arg(0, 1)}), (Far{0x0000, 0x6400}));
        EXPECT_EQ(f[3]->arg(0, 0), f[11]->arg(0, 0)) << "the same save block";
        EXPECT_EQ(m.ds_word(ds::draw3d_overlay_picture), 1);
        // Between the calls: the pointer kept and the save block pushed, the
        // arguments removed and the next CALL.
        EXPECT_GE(step_at["save"] - step_at["load"], 2u + 3u);
        EXPECT_GE(step_at["back buffer"] - step_at["save"], 2u);
        EXPECT_GE(step_at["create view"] - step_at["frame"], 2u);
    }
}

// The packed overlay file as one block of the memory manager at 6000h (its
// table at DS:7E40, one descriptor), the picture entry at `entry` in it.
struct Overlay {
    uint16_t paragraphs;
    uint16_t entry;
    uint16_t width, height;       // bytes a row, rows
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
    std::vector<ReadSeen> reads;  // with a mark {FFFFFFFFh, 0} at each call
};
void mark_call() { read_log_detail::seen.push_back({0xFFFFFFFF, 0}); }

constexpr uint16_t OVERLAY_NAME = 0x0500;  // the test's own place
constexpr uint16_t BACK = 0x5000, BACK_FILL = 0xEE;

Loaded load_overlay(const Overlay& o) {
    constexpr uint16_t FILE = 0x6000, TABLE = 0x7E40, ROWS = 0x5400;
    M m;
    m.set_ds_word(ds::overlay_names, OVERLAY_NAME);
    const uint16_t last = o.surface != 0 ? TABLE + 18 : TABLE;
    m.set_ds_word(ds::mem_table_first, TABLE), m.set_ds_word(ds::mem_table_last, last);
    m.set_ds_word(TABLE + 12, o.paragraphs), m.set_ds_word(TABLE + 14, FILE), m.set_ds_word(TABLE + 16, 1);
    for (uint32_t i = 0; i < uint32_t(o.paragraphs) << 4; i++) m.poke(FILE, uint16_t(i), {o.fill});
    m.poke_word(FILE, o.entry, o.width), m.poke_word(FILE, uint16_t(o.entry + 2), o.height);
    for (size_t i = 0; i < o.stream.size(); i++) m.poke(FILE, uint16_t(o.entry + 16 + i), {o.stream[i]});
    if (o.surface != 0) {
        m.poke_word(FILE, uint16_t(o.entry + 8), o.x), m.poke_word(FILE, uint16_t(o.entry + 10), o.y);
        m.set_ds_word(TABLE + 30, o.surface), m.set_ds_word(TABLE + 32, BACK), m.set_ds_word(TABLE + 34, 1);
        for (uint32_t i = 0; i < 0x100; i++) m.poke(BACK, uint16_t(i), {uint8_t(BACK_FILL)});
        for (uint32_t r = 0; r < 0x100; r++) m.poke_word(CS, uint16_t(ROWS + 2 * r), uint16_t(16 * r));
        m.poke_word(CS, uint16_t(CURRENT + 2), BACK);
        m.poke_word(CS, uint16_t(CURRENT + 10), ROWS);
    }
    m.fake(Rid::mod_picture_entry_tandy).action = [] { cpu_regs.AX = 0, cpu_regs.DX = FILE, mark_call(); };
    m.fake(Rid::res_find_entry).action = [&o] { cpu_regs.AX = o.entry, cpu_regs.DX = FILE, mark_call(); };
    for (Rid r : {Rid::front_load_file_or_prompt, Rid::surf_save_contexts, Rid::surf_select_back_buffer, Rid::mem_free,
                  Rid::bout_frame_view_a, Rid::surf_create_view_buffer, Rid::gfx_grab_bitmap_tandy,
                  Rid::surf_restore_contexts})
        m.fake(r).action = mark_call;
    Fake* draw = o.surface == 0 ? &m.fake(Rid::gfx_draw_rle_bitmap_tandy) : nullptr;
    if (draw != nullptr) draw->action = mark_call;
    Fake& fatal = m.fake(Rid::sys_fatal_error);
    Loaded l;
    {
        ReadLog log;
        EXPECT_TRUE(m.call(Rid::ui_load_overlay_picture).returned);
        l.reads = log.all();
    }
    const uint32_t drawer = Here<Tandy>::id_of(Rid::gfx_draw_rle_bitmap_tandy);
    l.drawn = draw != nullptr ? draw->count() != 0 : std::count(m.traces.begin(), m.traces.end(), drawer) != 0;
    if (fatal.count() != 0) l.stop = {fatal.arg(0, 0), fatal.arg(0, 1)};
    for (uint32_t i = 0; i < 0x100; i++) l.surface.push_back(m.byte(BACK, uint16_t(i)));
    return l;
}

// The overlay's packed picture is read before the plain drawer, which
// trusts its stream, lays it down: one whose header or stream leaves the
// file's block before its end byte, never ends or decodes to more than its
// bytes a row times its rows is the damaged-file stop naming the file, and
// nothing is drawn.
TEST(TandyPicture, OverlayPictureThatCannotLieInItsFileIsNamedAsDamaged) {
    const std::vector<uint8_t> fits{0x04, 7, 0xFC, 1, 2, 3, 4, 0x00};  // 4 repeated, 4 literal, end
    // Record byte 80h: 128 literals, the first of them 80h again, then the end.
    std::vector<uint8_t> long_literal{0x80, 0x80};
    long_literal.resize(129, 0x55);
    long_literal.push_back(0x00);
    // The largest literal last, its bytes records' bytes if read as such.
    std::vector<uint8_t> literal(130, 0x7F);
    literal.front() = 0x80, literal.back() = 0x00;
    const std::vector<uint8_t> over{0x04, 7, 0xFB, 1, 2, 3, 4, 5, 0x00};  // one byte more than 4 x 2
    struct Case {
        const char* what;
        Overlay o;
        bool damaged;
    } cases[] = {
        {"a stream of bytes a row x rows", {2, 0x0004, 4, 2, fits}, false},
        {"the last record 80h, its end byte the block's last", {10, uint16_t(160 - 16 - 130), 16, 8, literal}, false},
        // The header's bytes a row x rows bound nothing the drawer reads: drawn.
        {"the last record one past bytes a row x rows", {2, 0x0004, 4, 2, over}, false},
        {"fewer bytes than the header's rows", {2, 0x0004, 4, 3, fits}, false},
        {"the end byte the block's last", {2, uint16_t(32 - 16 - fits.size()), 4, 2, fits}, false},
        {"a literal group of 128, the end byte the block's last",
         {10, uint16_t(160 - 16 - long_literal.size()), 128, 1, long_literal}, false},
        {"a file in no block", {0, 0x0018, 4, 1, fits}, false},
        {"the end byte past the block", {2, uint16_t(32 - 16 - fits.size() + 1), 4, 2, fits}, true},
        {"a literal group past the block", {2, uint16_t(32 - 16 - 4), 4, 2, fits}, true},
        {"no end byte in the block", {2, 0x0004, 160, 200, {}, 0x7F}, true},
        {"more bytes than bytes a row x rows, on no block", {2, 0x0004, 4, 1, fits}, false},
        {"the header past the block", {2, 0x0018, 4, 2, {}}, true},
        {"a stream that never ends", {0x1000, 0, 0xFFFF, 0xFFFF, {}, 0x01}, true},  // one-byte runs round the segment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l = load_overlay(c.o);
        EXPECT_EQ(l.drawn, !c.damaged);
        if (c.damaged) EXPECT_EQ(l.stop, (std::vector<uint16_t>{ds::msg_packed_failed, OVERLAY_NAME}));
        else EXPECT_TRUE(l.stop.empty());
    }
}

// The drawer reads no rows count: a picture whose stream lays rows below
// its header's is drawn there, as long as every byte lands in the back
// buffer's block; one that lays a byte past it, or never ends on a surface
// the whole segment holds, is the damaged-file stop. An odd x draws as the
// even x below it; x is signed, FFFEh a byte left of the row's start.
// The overlay's calls take their words where each is pushed: the disk's
// table word, then the name's (each through its index), the name's again
// for the load, the file's far pointer from the frame (segment word first)
// for the entry's search and the free, the view buffer's bitmap pointer
// (LES, then its segment word, then its offset word) for the grab; the
// check that the picture lies in its file reads nothing the program sees.
TEST(TandyPicture, TheOverlaysCallsTakeTheirWordsWhereEachIsPushed) {
    const Loaded l = load_overlay({2, 0x0004, 4, 1, {0x04, 7, 0xFC, 1, 2, 3, 4, 0x00}});
    ASSERT_TRUE(l.drawn);
    const uint32_t bp = cpu_linear(Tandy::dgroup, uint16_t(RoutineMachine::STACK_TOP - 6)), dg = uint32_t(Tandy::dgroup) << 4;
    std::string got;
    for (const ReadSeen& s : l.reads) {
        if (s.linear == 0xFFFFFFFF) got += '|';
        for (const auto& [at, letter] : {std::pair{dg + ds::disk_set_index, 'I'}, {dg + ds::disk_table_b, 'd'},
                                         {dg + ds::overlay_number, 'N'}, {dg + ds::overlay_names, 'n'}, {bp - 4, 'o'},
                                         {bp - 2, 's'}, {dg + ds::view_buffer, 'V'}, {dg + ds::view_buffer + 2, 'W'},
                                         {0u, 'b'}, {2u, 'B'}})
            if (s.linear == at) got += letter;
    }
    EXPECT_EQ(got, "IdNn|Nn|||so||so|||VWBb||");
}

TEST(TandyPicture, OverlayPictureIsDrawnIntoRowsBelowItsRows) {
    const std::vector<uint8_t> two_rows{0x04, 7, 0xFC, 1, 2, 3, 4, 0x00};  // 4 bytes a row: 7 7 7 7 and 1 2 3 4
    struct Case {
        const char* what;
        Overlay o;
        bool damaged;
    } cases[] = {
        {"two rows, the header's rows 1", {2, 0x0004, 4, 1, two_rows, 0, 16, 0, 0}, false},
        {"two rows, the header's rows 0, at x 9", {2, 0x0004, 4, 0, two_rows, 0, 16, 9, 14}, false},
        // x FFFEh is the byte column -1: each row starts a byte into the row above.
        {"two rows at x FFFEh, the first byte the row above's last", {2, 0x0004, 4, 1, two_rows, 0, 16, 0xFFFE, 1}, false},
        {"the second row past the back buffer's block", {2, 0x0004, 4, 1, two_rows, 0, 16, 0, 15}, true},
        // One-byte runs round the file's segment, all inside a back buffer of the whole segment.
        {"a stream that never ends inside the back buffer", {0x1000, 0, 0x0101, 0x0101, {}, 0x01, 0x1000, 0x0101, 0x0101}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l = load_overlay(c.o);
        EXPECT_EQ(l.drawn, !c.damaged);
        if (c.damaged) {
            EXPECT_EQ(l.stop, (std::vector<uint16_t>{ds::msg_packed_failed, OVERLAY_NAME}));
            EXPECT_EQ(l.surface, std::vector<uint8_t>(0x100, BACK_FILL)) << "nothing drawn";
            continue;
        }
        EXPECT_TRUE(l.stop.empty());
        std::vector<uint8_t> want(0x100, BACK_FILL);
        const int column = int16_t(c.o.x) >> 1;
        for (int i = 0; i < 4; i++)
            want[size_t(16 * c.o.y + column + i)] = 7, want[size_t(16 * (c.o.y + 1) + column + i)] = uint8_t(1 + i);
        EXPECT_EQ(l.surface, want);
    }
}

}  // namespace JABWELL_TEST_ID
