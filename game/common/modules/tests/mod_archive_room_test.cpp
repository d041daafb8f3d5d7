// The archive loader's expansion and column conversion on the real memory
// manager, with archives whose 16-bit sizes wrap, whose entries pass their
// block or that the conversion itself changes: each run changes no byte
// outside the blocks the manager handed out and ends as its stop says, an
// archive whose true size fits the 16-bit one keeps that block, and one
// whose true size is larger gets it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <type_traits>
#include <vector>

#include "game/common/modules/tests/mod_archive_texts.h"
#include "game/common/tests/pack_arena.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModArchiveRoom, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(ModArchiveColumnsRoom, Vga, Ega, Cga);  // the Tandy program has no column conversion

using pack_arena::Bytes;
constexpr uint16_t NAME = 0x0500;  // the file name: the test's own place

// The file loaders' stand-in: the test's file, as it is, in a new block
// of its size named by the file, from the real memory manager. The manager
// records each block it hands out for the memory diff.
template <class P>
struct Loaded {
    static inline Bytes file;
    static inline RoutineFn manager = nullptr;
    static inline std::vector<std::pair<uint16_t, uint16_t>>* blocks = nullptr;
    static inline void (*noted)(const char* name, uint32_t start, uint32_t end) = nullptr;  // the host's notes
    static void load() {
        Here<P> R{P::Rid::res_load_raw};
        R.enter(0);
        R.block(2);
        R.call_far(P::Rid::mem_alloc, R.arg(0), pack_arena::paragraphs(file.size()));
        pack_arena::place(cpu_regs.DX, file);
        cpu_regs.AX = 0;
        R.leave_ret_far();
    }
    static void alloc() {
        const uint16_t paragraphs = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        manager();
        blocks->push_back({cpu_regs.DX, paragraphs});
    }
};

enum class End { LOADS, NO_ROOM, DAMAGED };

struct Run {
    CallResult r;
    pack_arena::Stop stop;
    std::string strays, stop_names;
    uint16_t last_block = 0;  // the paragraphs of the last block handed out
};

// The loader on the file under the name, with the arena from `start` to
// `end`, in the cycles given: the archive loader, or another that loads
// with the file loaders.
template <class P>
Run load(const char* name, const Bytes& file, uint16_t end = pack_arena::END, uint64_t budget = 400'000'000,
         typename P::Rid loader = P::Rid::mod_load_archive_file, uint16_t start = pack_arena::START) {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.budget = budget;
    pack_arena::Arena<P> a(m, end, start);
    mod_archive_texts::put_texts(m, {});
    if constexpr (requires { P::ds::shape_ext_table; }) {  // the EGA shape loader's table kind
        m.poke_text(P::dgroup, P::ds::shape_ext_table, ".TBL");
        m.poke_text(P::dgroup, P::ds::shape_table_scratch_name, "SCRT");
    }
    m.poke_text(P::dgroup, NAME, name);
    Loaded<P>::file = file;
    Loaded<P>::manager = P::fn[size_t(Rid::mem_alloc)];
    Loaded<P>::blocks = &a.blocks;
    m.install(Rid::mem_alloc, Loaded<P>::alloc);
    m.install(Rid::res_load_raw, Loaded<P>::load);
    m.install(Rid::res_load_packed_opt, Loaded<P>::load);
    cpu_loaded_hook = Loaded<P>::noted;
    Run run;
    run.r = m.call(loader, {NAME, uint16_t(1)});
    run.stop = a.stop;
    run.strays = a.strays();
    if (a.stop.hit) run.stop_names = m.ds_text(a.stop.arg);
    if (!a.blocks.empty()) run.last_block = a.blocks.back().second;
    return run;
}

template <class P>
void expect_end(const Run& run, End end, const std::string& what, const char* name) {
    EXPECT_EQ(run.strays, "") << what;
    switch (end) {
    case End::LOADS: EXPECT_TRUE(run.r.returned) << what; break;
    case End::NO_ROOM:
        EXPECT_TRUE(run.r.exited) << what;
        EXPECT_EQ(run.stop.msg, P::ds::msg_no_room) << what << ": the out-of-memory stop";
        break;
    case End::DAMAGED:
        EXPECT_TRUE(run.r.exited) << what;
        EXPECT_EQ(run.stop.msg, P::ds::msg_packed_failed) << what << ": the damaged file's stop";
        EXPECT_EQ(run.stop_names, name) << what << ": naming the file";
        break;
    }
}

// A planar entry: its header with the plane colours (byte 12 on; byte 13
// also the background in its high nibble) and its plane bytes.
Bytes planar(uint16_t w, uint16_t h, std::vector<uint8_t> colours, size_t plane_bytes) {
    Bytes d = pack_arena::header(w, h);
    for (size_t k = 0; k < 4; k++) d[12 + k] = k < colours.size() ? colours[k] : 0;
    const Bytes px = pack_arena::literals(plane_bytes);
    d.insert(d.end(), px.begin(), px.end());
    return d;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes a;
    for (const Bytes& b : parts) a.insert(a.end(), b.begin(), b.end());
    return a;
}

TYPED_TEST(ModArchiveRoom, TheExpansionKeepsToItsBlocks) {
    using P = TypeParam;
    using pack_arena::archive;
    const uint16_t START = pack_arena::START;
    // A wide entry (256 x 256: 0 pixels in 16 bits, its successor laid 64 KB
    // on) before a small one: 4100 paragraphs where the 16-bit size gives 5.
    const Bytes wide = archive(2, {"WIDE", "DOT "}, {0, 16}, cat({planar(256, 256, {1}, 0), planar(1, 1, {1}, 1)}));
    const uint16_t wide_room = 4100, wide_file = pack_arena::paragraphs(wide.size());
    struct Case {
        const char* what;
        Bytes file;
        End end;
        uint16_t arena_end = pack_arena::END;
        uint16_t block = 0;  // the expanded block's paragraphs, where it is made
        uint16_t arena_start = START;
    };
    // The file's block and the expanded one up to FFFFh, on an arena reaching it.
    const uint16_t to_the_top = uint16_t(0xFFFF - wide_file - wide_room);
    const Case cases[] = {
        // 17 x (16 + 64000) bytes: past what one block holds, where the
        // 16-bit size gives 2491 paragraphs.
        {"one 40 x 200 entry named 17 times", archive(17, {"BIG "}, {0}, planar(40, 200, {1}, 8000)), End::NO_ROOM},
        {"a wide entry before a small one", wide, End::LOADS, uint16_t(START + wide_file + wide_room), wide_room},
        {"the same, one paragraph short", wide, End::NO_ROOM, uint16_t(START + wide_file + wide_room - 1)},
        {"the same, its block ending at FFFFh", wide, End::LOADS, 0xFFFF, wide_room, to_the_top},
        {"the same, its block ending at 10000h", wide, End::NO_ROOM, 0xFFFF, 0, uint16_t(to_the_top + 1)},
        // 6 + 8 + 16 + 18 bytes: the planes end at the block's end.
        // (The Tandy program's size adds no closing 16: 11 paragraphs hold it.)
        {"an entry exactly at the block's end", archive(1, {"EDGE"}, {0}, planar(18, 1, {1}, 18)), End::LOADS,
         pack_arena::END, uint16_t(std::is_same_v<P, Tandy> ? 11 : 12)},
        {"a second plane past the block's end", archive(1, {"EDGE"}, {0}, planar(18, 1, {1, 2}, 18)), End::DAMAGED},
        {"an entry past the block", archive(2, {"GOOD", "FAR "}, {0, 0x4000}, planar(2, 2, {1}, 4)), End::DAMAGED},
        // 8 x 8190 bytes wrap to 65520 in 16 bits: the copy would lay the
        // next entry over this one's header and the walk wrap its segment.
        {"an entry too large for one segment", archive(1, {"HUGE"}, {0}, planar(8190, 1, {1}, 0)), End::DAMAGED},
        // The largest one a segment holds: 8 x 8188 expanded bytes after
        // its header, at offset 14, end at FFFEh; one pixel byte more wraps.
        {"the largest entry one segment holds", archive(1, {"MOST"}, {0}, planar(8188, 1, {1}, 8188)), End::LOADS},
        {"one pixel byte more", archive(1, {"MOST"}, {0}, planar(8189, 1, {1}, 8189)), End::DAMAGED},
    };
    for (const Case& c : cases) {
        const Run run = load<P>("WORK.RWX", c.file, c.arena_end, 400'000'000, P::Rid::mod_load_archive_file, c.arena_start);
        expect_end<P>(run, c.end, c.what, "WORK.RWX");
        if (c.block != 0) {
            EXPECT_EQ(run.last_block, c.block) << c.what << ": the block asked for";
        }
    }
}

// The expanded block is noted for the host as the file's bytes: the whole
// block the loader returns, once.
struct Note {
    std::string name;
    uint32_t start, end;
};
std::vector<Note> notes;
void note(const char* name, uint32_t start, uint32_t end) { notes.push_back({name, start, end}); }

TYPED_TEST(ModArchiveRoom, TheExpandedBlockIsNotedAsTheFilesBytes) {
    using P = TypeParam;
    notes.clear();
    Loaded<P>::noted = note;
    const Run run = load<P>("WORK.RWX", pack_arena::archive(1, {"EDGE"}, {0}, planar(18, 1, {1}, 18)));
    Loaded<P>::noted = nullptr;
    ASSERT_TRUE(run.r.returned);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, "WORK.RWX");
    EXPECT_EQ(notes[0].start, cpu_linear(run.r.regs.DX, run.r.regs.AX));
    EXPECT_EQ(notes[0].end - notes[0].start, uint32_t(run.last_block) << 4);
}

// A columns entry: its header with the layout code in byte 14, then its
// pixels.
Bytes columns(uint16_t w, uint16_t h, uint8_t layout, size_t pixels) {
    Bytes d = pack_arena::header(w, h);
    d[12] = 0, d[14] = uint8_t(layout << 4);
    const Bytes px = pack_arena::literals(pixels);
    d.insert(d.end(), px.begin(), px.end());
    return d;
}

TYPED_TEST(ModArchiveColumnsRoom, TheColumnConversionKeepsToItsBlocks) {
    using P = TypeParam;
    using pack_arena::archive;
    // Entry 0's 4 x 4 pixels are entry 1's header: 1 x 1 as loaded, and
    // 4097 x 16 once entry 0 is turned into rows.
    Bytes turned(16, 0);
    turned[0] = 1, turned[2] = 1, turned[14] = 0x10;  // 1 x 1, layout 1
    turned[4] = 0x10, turned[8] = 16, turned[11] = 0x10;
    Bytes first = columns(4, 4, 1, 0);
    const Bytes changed = archive(2, {"ONE ", "TWO "}, {0, 16}, cat({first, turned, Bytes{7}}));
    const Bytes longest = archive(1, {"LONG"}, {0}, columns(0xFFE0, 1, 1, 0xFFE0));
    const uint16_t scratch_end = uint16_t(pack_arena::START + pack_arena::paragraphs(longest.size()) + 0x0FFE);
    struct Case {
        const char* what;
        Bytes file;
        End end;
        uint16_t scratch = 0;  // the scratch block's paragraphs
        uint16_t arena_end = pack_arena::END;
    };
    const Case cases[] = {
        {"an entry of FFDFh pixels", archive(1, {"LONG"}, {0}, columns(0xFFDF, 1, 1, 0xFFDF)), End::LOADS, 0x0FFF},
        // (FFE0h + 32) >> 4 is 0 in 16 bits.
        {"an entry of FFE0h pixels", longest, End::LOADS, 0x0FFE, scratch_end},
        {"the same, one paragraph short", longest, End::NO_ROOM, 0, uint16_t(scratch_end - 1)},
        // The odd rows' pass builds row 1 of a one-row entry: 200 bytes
        // where the size gives 8 paragraphs.
        {"one row of 100 in the layout 2", archive(1, {"ROW "}, {0}, columns(100, 1, 2, 100)), End::LOADS, 13},
        // 6 + 8 + 16 + 98 bytes: its row 1 is read from one byte past the
        // block, and only its 98 bytes are taken back.
        {"one row of 98 in the layout 2 at the block's end", archive(1, {"ROW "}, {0}, columns(98, 1, 2, 98)), End::LOADS, 13},
        {"one row of 99 in the layout 2, one byte past it", archive(1, {"ROW "}, {0}, columns(99, 1, 2, 98)), End::DAMAGED},
        // 6 + 8 + 16 + 18 bytes: the pixels end at the block's end.
        {"an entry exactly at the block's end", archive(1, {"EDGE"}, {0}, columns(6, 3, 1, 18)), End::LOADS, 3},
        {"an entry one row past the block's end", archive(1, {"EDGE"}, {0}, columns(6, 4, 1, 18)), End::DAMAGED},
        {"an entry the conversion of another changes", changed, End::DAMAGED},
    };
    for (const Case& c : cases) {
        const Run run = load<P>("WORK.CLM", c.file, c.arena_end);
        expect_end<P>(run, c.end, c.what, "WORK.CLM");
        if (c.scratch != 0) {
            EXPECT_EQ(run.last_block, c.scratch) << c.what << ": the scratch block asked for";
        }
    }
}

// A file of the block conversion and how its load ends, in an arena
// ending where given.
struct BlockCase {
    const char* what;
    Bytes file;
    End end;
    uint16_t arena_end = pack_arena::END;
};

// The block conversion of a .PKX file: the same nibble of byte 14 marks
// the blocks of W x H bytes it turns, each through the loader's scratch
// block of 1000 paragraphs, which the arena ends with where a fill would
// pass it.
TYPED_TEST(ModArchiveRoom, TheBlockConversionKeepsToItsBlocks) {
    using P = TypeParam;
    using pack_arena::archive;
    const Bytes longest = archive(1, {"FILL"}, {0}, columns(16001, 1, 1, 16001));
    const uint16_t scratch_end = uint16_t(pack_arena::START + pack_arena::paragraphs(longest.size()) + 1000);
    const BlockCase cases[] = {
        {"a scratch fill of 16000 bytes", archive(1, {"FILL"}, {0}, columns(125, 128, 1, 16000)), End::LOADS},
        {"a scratch fill of 16001 bytes", longest, End::DAMAGED, scratch_end},
        // 6 + 8 + 16 + 2 x 9 bytes: the second block ends at the block's end.
        {"two blocks ending at the block's end", archive(1, {"EDGE"}, {0}, columns(3, 3, 3, 18)), End::LOADS},
        {"a block one byte past the block's end", archive(1, {"EDGE"}, {0}, columns(19, 1, 1, 18)), End::DAMAGED},
        // No rows: nothing to turn, the scratch untouched, the next entry turned.
        {"an entry of width 4 and no rows before another",
         archive(2, {"NONE", "NEXT"}, {0, 16}, cat({columns(4, 0, 1, 0), columns(3, 3, 1, 9)})), End::LOADS},
    };
    for (const auto& c : cases) expect_end<P>(load<P>("WORK.PKX", c.file, c.arena_end), c.end, c.what, "WORK.PKX");
}

// The EGA shape loader's own scratch block for a .TBL file: 1F6h
// paragraphs.
TEST(EgaTableRoom, TheBlockConversionKeepsToItsScratch) {
    using P = Ega;
    using pack_arena::archive;
    const Bytes longest = archive(1, {"FILL"}, {0}, columns(8033, 1, 1, 8033));
    const uint16_t scratch_end = uint16_t(pack_arena::START + pack_arena::paragraphs(longest.size()) + 0x1F6);
    const BlockCase cases[] = {
        {"a scratch fill of 8032 bytes", archive(1, {"FILL"}, {0}, columns(251, 32, 1, 8032)), End::LOADS},
        {"a scratch fill of 8033 bytes", longest, End::DAMAGED, scratch_end},
    };
    for (const auto& c : cases)
        expect_end<P>(load<P>("WORK.TBL", c.file, c.arena_end, 400'000'000, P::Rid::gfx_load_shape_file_ega), c.end, c.what,
                      "WORK.TBL");
}

// Found by the fuzzing: the even rows' 16-bit count of a layout 2 entry of
// height FFFFh never reaches it, as the game's does not, and with no
// columns the passes took no time, so that nothing could end the run.
template <class P>
Run endless;

TYPED_TEST(ModArchiveColumnsRoom, AnEndlessEntryTakesItsTime) {
    using P = TypeParam;
    EXPECT_NONFATAL_FAILURE(
        endless<P> = load<P>("WORK.CLM", pack_arena::archive(1, {"ENDL"}, {0}, columns(0, 0xFFFF, 2, 0)), pack_arena::END,
                             2'000'000),
        "budget");
    EXPECT_TRUE(endless<P>.r.hung);
    EXPECT_EQ(endless<P>.strays, "");
}

}  // namespace JABWELL_TEST_ID
