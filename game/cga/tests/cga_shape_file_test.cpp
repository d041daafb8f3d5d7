// The CGA shape file loader on the real memory manager, DOS layer and
// copies: each kind of extension loads, reworks and dithers its archive as a
// converter written here from the dither rules does, into a block named
// after the file at the copy's size; a kept block answers again without a
// read; a bare name tries the list, kept blocks before the disk; missing
// files answer 0:0 when asked so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/cga/tests/shape_archive.h"
#include "game/common/tests/block_arena.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/dos_folder.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;
using Bytes = std::vector<uint8_t>;
using ds = Cga::ds;
constexpr uint16_t NAME = 0x0500, LIST = 0x0700;  // the test's own places

// The module's texts, made up for the tests, and the extensions a bare name tries.
void put_texts(M& m, const std::vector<const char*>& tried) {
    const std::pair<uint16_t, const char*> texts[] = {
        {ds::shape_ext_rows256, ".COL"},  {ds::shape_rows256_work_name, "TMPA"},  {ds::shape_ext_packed256, ".PAK"},
        {ds::shape_ext_raw256, ".RAW"},   {ds::shape_ext_table16, ".PTB"},        {ds::shape_table16_scratch_name, "TMPB"},
        {ds::shape_ext_rows16, ".PCL"},   {ds::shape_rows16_work_name, "TMPC"},   {ds::shape_ext_raw16, ".PLN"},
        {ds::shape_map16_entry_name, "MP16"}, {ds::shape_map256_entry_name, "M256"},
    };
    for (auto [at, text] : texts) m.poke_text(Cga::dgroup, at, text);
    for (size_t i = 0; i <= tried.size(); i++) {
        const uint16_t at = uint16_t(LIST + 8 * i);
        m.poke_text(Cga::dgroup, at, i < tried.size() ? tried[i] : "");
        m.set_ds_word(uint16_t(ds::shape_extension_list + 2 * i), at);
    }
}

using Entry = ArchiveEntry;

// The packed file form of the resource loader's run method, every byte a
// literal but the escape byte, the one the data holds least, which is
// written as a run of one.
Bytes packed(const Bytes& data) {
    size_t counts[256] = {};
    for (uint8_t b : data) counts[b]++;
    const uint8_t e = uint8_t(std::min_element(counts, counts + 256) - counts);
    Bytes runs;
    for (uint8_t b : data) {
        if (b == e) runs.insert(runs.end(), {e, 1, e});
        else runs.push_back(b);
    }
    const uint32_t n = uint32_t(data.size()), l = uint32_t(runs.size());
    Bytes f = {1, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(l), uint8_t(l >> 8), uint8_t(l >> 16), uint8_t(l >> 24), 0x81, e};
    f.insert(f.end(), runs.begin(), runs.end());
    return f;
}

// A picture's bytes stored as its columns (W columns of H bytes), as the
// column layouts keep them.
Bytes columns(const Bytes& rows, uint16_t w, uint16_t h) {
    Bytes c(rows.size());
    for (uint16_t r = 0; r < h; r++)
        for (uint16_t x = 0; x < w; x++) c[size_t(x) * h + r] = rows[size_t(r) * w + x];
    return c;
}

// The pattern byte's CGA colour for a pixel's row and column parity.
int field(uint8_t pattern, int odd_row, int odd_column) { return (pattern >> (6 - 4 * odd_row - 2 * odd_column)) & 3; }

// The CGA copy of an archive: the count, names and offsets, then each entry
// as a CGA bitmap (its row bytes at +0, the source's header +2 to +11),
// rows alternating from the parity of the entry's y.
struct Copy {
    Bytes bytes;
    std::vector<size_t> headers;  // where each entry's header lies
};
Copy convert(const std::vector<Entry>& entries, const Bytes& patterns, bool sixteen) {
    const size_t n = entries.size();
    Copy c;
    c.bytes.assign(6 + 8 * n, 0);
    c.bytes[4] = uint8_t(n), c.bytes[5] = uint8_t(n >> 8);
    for (size_t i = 0; i < n; i++)
        for (int k = 0; k < 4; k++) c.bytes[6 + 4 * i + size_t(k)] = uint8_t(entries[i].name[k]);
    for (size_t i = 0; i < n; i++) {
        const Entry& e = entries[i];
        const uint32_t at = uint32_t(c.bytes.size() - 6 - 8 * n);
        for (int k = 0; k < 4; k++) c.bytes[6 + 4 * n + 4 * i + size_t(k)] = uint8_t(at >> (8 * k));
        const uint16_t row_bytes = sixteen ? uint16_t(2 * e.w) : uint16_t(e.w / 4);
        c.headers.push_back(c.bytes.size());
        const uint16_t words[6] = {row_bytes, e.h, 0x1357, 0x2468, e.x, e.y};
        for (uint16_t w : words) c.bytes.insert(c.bytes.end(), {uint8_t(w), uint8_t(w >> 8)});
        c.bytes.insert(c.bytes.end(), 4, 0);  // not written by the copy
        for (uint16_t r = 0; r < e.h; r++) {
            const int odd_row = (e.y + r) & 1;
            for (int b = 0; b < row_bytes; b++) {
                uint8_t out = 0;
                for (int p = 0; p < 4; p++) {
                    const int x = 4 * b + p;
                    int colour;
                    if (sixteen) {  // the background ORed with the colour of every plane that has the pixel
                        colour = e.b12_15[1] >> 4;
                        for (int k = 0; k < 4 && (e.b12_15[k] & 15); k++)
                            if ((e.body[size_t(k) * e.w * e.h + size_t(r) * e.w + size_t(x / 8)] >> (7 - x % 8)) & 1)
                                colour |= e.b12_15[k] & 15;
                    } else {
                        colour = e.body[size_t(r) * e.w + size_t(x)];
                    }
                    out = uint8_t(out | field(patterns[size_t(colour)], odd_row, x & 1) << (6 - 2 * p));
                }
                c.bytes.push_back(out);
            }
        }
    }
    const uint32_t total = uint32_t(c.bytes.size());
    for (int k = 0; k < 4; k++) c.bytes[size_t(k)] = uint8_t(total >> (8 * k));
    return c;
}

// The copy's paragraphs: 8 a name and offset, 16 and the pixels an entry,
// 32 more, rounded down.
uint16_t paragraphs(const std::vector<Entry>& entries, bool sixteen) {
    uint32_t s = 8 * uint32_t(entries.size()) + 32;
    for (const Entry& e : entries) s += 16 + (sixteen ? 2u * e.w * e.h : uint32_t(e.w) * e.h / 4);
    return uint16_t(s / 16);
}

Bytes patterns(size_t count, int seed) {
    Bytes p;
    for (size_t c = 0; c < count; c++) p.push_back(uint8_t(c * 0x3B + size_t(seed) * 0x51 + 0x1E));
    return p;
}

// A 256-colour archive: its colour map and two pictures, the second on an
// odd y.
std::vector<Entry> colour_entries(const Bytes& map) {
    Entry a{"FACE", 8, 3, 0x0BAD, 4, {0, 0, 0, 0}, {}}, b{"BODY", 12, 5, 0x0BAD, 7, {0, 0, 0, 0}, {}};
    for (int i = 0; i < 8 * 3; i++) a.body.push_back(uint8_t(i * 37 + 5));
    for (int i = 0; i < 12 * 5; i++) b.body.push_back(uint8_t(i * 91 + 200));
    return {{"M256", 16, 16, 0x0BAD, 0, {0, 0, 0, 0}, map}, a, b};
}
// A 16-colour archive of bit planes: its colour map, a picture of three
// planes over background 2, one of four planes over 0 on an odd y.
std::vector<Entry> plane_entries(const Bytes& map) {
    Entry a{"FACE", 2, 3, 0x0BAD, 2, {0x01, 0x24, 0x08, 0x00}, {}}, b{"BODY", 1, 4, 0x0BAD, 9, {0x01, 0x02, 0x04, 0x08}, {}};
    for (int i = 0; i < 3 * 2 * 3; i++) a.body.push_back(uint8_t(i * 53 + 17));
    for (int i = 0; i < 4 * 1 * 4; i++) b.body.push_back(uint8_t(i * 29 + 3));
    return {{"MP16", 2, 8, 0x0BAD, 0, {0, 0, 0, 0}, map}, a, b};
}
// The entries as the file holds them: the pictures' first block (the only
// block of a 256-colour picture, the first plane of a 16-colour one) as
// columns, with the layout 1 that names it.
std::vector<Entry> as_columns(std::vector<Entry> entries) {
    for (size_t i = 1; i < entries.size(); i++) {
        Entry& e = entries[i];
        const uint16_t w = e.w, h = e.h;
        const Bytes first(e.body.begin(), e.body.begin() + w * h), c = columns(first, w, h);
        std::copy(c.begin(), c.end(), e.body.begin());
        e.b12_15[2] = uint8_t(e.b12_15[2] | 0x10);
    }
    return entries;
}

size_t ints_of(const RoutineMachine& m, uint8_t ah) {
    return size_t(std::count_if(m.ints.begin(), m.ints.end(), [ah](auto i) { return i.first == 0x21 && hi(i.second) == ah; }));
}

struct WholeLoad {
    M m;
    DosFolder f;
    explicit WholeLoad(const std::vector<const char*>& tried = {}) {
        f.serve(m);
        block_arena::set_up(m);
        m.fake(Rid::sys_fatal_error).action = [] { cpu_exit_program(3); };
        put_texts(m, tried);
    }
    CallResult load(const char* name, uint16_t flag = 1) {
        m.poke_text(Cga::dgroup, NAME, name);
        return flag == 1 ? m.call(Rid::gfx_enter_shape_module_cga, {NAME}) : m.call(Rid::gfx_load_shape_file_cga, {NAME, flag});
    }
    // The blocks the memory manager holds: name, paragraphs, segment.
    struct Block {
        std::string name;
        uint16_t paragraphs, seg, kind;
    };
    std::vector<Block> blocks() const {
        std::vector<Block> out;
        for (int i = 1; i < block_arena::SLOTS - 1; i++) {
            const uint16_t d = block_arena::slot(i);
            if (m.ds_word(uint16_t(d + 16)) == 0) continue;
            out.push_back({m.ds_text(d, 12), m.ds_word(uint16_t(d + 12)), m.ds_word(uint16_t(d + 14)), m.ds_word(uint16_t(d + 16))});
        }
        return out;
    }
};

void expect_copy(const M& m, uint16_t seg, const Copy& want, const std::string& what) {
    std::set<size_t> unwritten;
    for (size_t h : want.headers)
        for (size_t k = 12; k < 16; k++) unwritten.insert(h + k);
    for (size_t i = 0; i < want.bytes.size(); i++) {
        if (unwritten.count(i)) continue;
        ASSERT_EQ(m.byte(seg, uint16_t(i)), want.bytes[i]) << what << ": byte " << i;
    }
}

TEST(CgaShapeFile, EachKindDithersItsArchiveIntoABlockOfItsName) {
    struct Case {
        const char* file;
        bool sixteen, packed, kept_as_columns;
        const char* scratch;  // the kind's temporary block, freed again
    };
    const Case cases[] = {
        {"PIC.COL", false, true, true, "TMPA"}, {"PIC.pak", false, true, false, nullptr},
        {"PIC.RAW", false, false, false, nullptr}, {"PIC.PTB", true, true, true, "TMPB"},
        {"PIC.Pcl", true, true, true, "TMPC"},     {"PIC.PLN", true, false, false, nullptr},
    };
    for (const Case& c : cases) {
        WholeLoad w;
        const Bytes map = patterns(c.sixteen ? 16 : 256, 1);
        const std::vector<Entry> entries = c.sixteen ? plane_entries(map) : colour_entries(map);
        const Bytes file = archive(c.kept_as_columns ? as_columns(entries) : entries);
        w.f.put(c.file, c.packed ? packed(file) : file);
        CallResult r = w.load(c.file);
        ASSERT_TRUE(r.returned) << c.file;
        EXPECT_EQ(r.regs.AX, 0) << c.file;
        expect_copy(w.m, r.regs.DX, convert(entries, map, c.sixteen), c.file);
        const auto blocks = w.blocks();
        ASSERT_EQ(blocks.size(), 1u) << c.file << ": the source and the temporary block freed";
        EXPECT_EQ(blocks[0].name, c.file);
        EXPECT_EQ(blocks[0].seg, r.regs.DX) << c.file;
        EXPECT_EQ(blocks[0].seg, block_arena::START) << c.file << ": moved down over the source";
        EXPECT_EQ(blocks[0].paragraphs, paragraphs(entries, c.sixteen)) << c.file << ": cut back to the copy";
        // The colour map stays in the tables for the copies that follow.
        if (c.sixteen)
            for (int i : {0x00, 0x5A, 0xF1}) EXPECT_EQ(w.m.byte(Cga::dgroup, uint16_t(ds::dither16_table + i)), (map[size_t(i >> 4)] & 0xCC) | (map[size_t(i & 15)] & 0x33)) << c.file;
        else
            for (int i : {0, 77, 255}) EXPECT_EQ(w.m.byte(Cga::dgroup, uint16_t(ds::dither_tables + i)), (map[size_t(i)] >> 6) * 0x55) << c.file;
    }
}

// The copy's block is taken at the count the paragraphs routine gives (and
// the 16-colour kinds' 1000 more): a count one short of the copy leaves a
// 16-colour copy cut back to that count, its tail lost in the move down; a
// count of one paragraph stops a 256-colour conversion, whose block has no
// room, as a damaged file naming it; so does a 16-colour count whose room
// wraps to one paragraph.
TEST(CgaShapeFile, TheCopysBlockIsTheCountAndItsRoomAlone) {
    const struct {
        const char* file;
        bool sixteen;
        uint16_t count;  // 0: the copy's paragraphs less one
        bool stops;
    } cases[] = {
        {"PIC.PLN", true, 0, false},
        {"PIC.PLN", true, uint16_t(1 - 1000), true},
        {"PIC.RAW", false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << ", count " << c.count);
        WholeLoad w;
        const Bytes map = patterns(c.sixteen ? 16 : 256, 1);
        const std::vector<Entry> entries = c.sixteen ? plane_entries(map) : colour_entries(map);
        w.f.put(c.file, archive(entries));
        const uint16_t need = paragraphs(entries, c.sixteen);
        const uint16_t n = c.count != 0 ? c.count : uint16_t(need - 1);
        w.m.fake(c.sixteen ? Rid::gfx_shapes16_paragraphs_cga : Rid::gfx_shapes256_paragraphs_cga).action = [n] {
            cpu_regs.AX = n;
        };
        std::vector<uint16_t> fatal;
        w.m.fake(Rid::sys_fatal_error).action = [&] {
            fatal.push_back(w.m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)));
            fatal.push_back(w.m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)));
            cpu_exit_program(3);
        };
        const CallResult r = w.load(c.file);
        if (c.stops) {
            EXPECT_TRUE(r.exited);
            EXPECT_EQ(fatal.size(), 2u);
            if (fatal.size() == 2) {
                EXPECT_EQ(fatal[0], ds::msg_packed_failed);
                EXPECT_EQ(w.m.ds_text(fatal[1], 12), c.file) << "the stop names the file";
            }
            continue;
        }
        ASSERT_TRUE(r.returned);
        const auto blocks = w.blocks();
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].paragraphs, n) << "cut back to the count, not to the copy";
    }
}

TEST(CgaShapeFile, AnArchiveWithoutItsColourMapUsesTheTablesAsTheyStand) {
    for (bool sixteen : {false, true}) {
        WholeLoad w;
        const Bytes before = patterns(sixteen ? 16 : 256, 2);
        for (size_t i = 0; i < before.size(); i++) w.m.poke(0x4000, uint16_t(i), {before[i]});
        ASSERT_TRUE(w.m.call(sixteen ? Rid::gfx_build_dither16_cga : Rid::gfx_build_dither256_cga, {Far{0, 0x4000}}).returned);
        std::vector<Entry> entries = sixteen ? plane_entries({}) : colour_entries({});
        entries.erase(entries.begin());
        const char* name = sixteen ? "NOMAP.PLN" : "NOMAP.RAW";
        w.f.put(name, archive(entries));
        CallResult r = w.load(name);
        ASSERT_TRUE(r.returned);
        expect_copy(w.m, r.regs.DX, convert(entries, before, sixteen), name);
    }
}

TEST(CgaShapeFile, AnyOtherExtensionIsTheFileAsItIs) {
    WholeLoad w;
    Bytes file(300);
    for (size_t i = 0; i < file.size(); i++) file[i] = uint8_t(i * 7 + 3);
    w.f.put("TUNE.DAT", file);
    CallResult r = w.load("TUNE.DAT");
    ASSERT_TRUE(r.returned);
    for (size_t i = 0; i < file.size(); i++) ASSERT_EQ(w.m.byte(r.regs.DX, uint16_t(i)), file[i]) << i;
    EXPECT_EQ(w.blocks().size(), 1u);
}

TEST(CgaShapeFile, AKeptCopyAnswersWithoutAReadOrAConversion) {
    for (const char* again : {"PIC.RAW", "C:\\GAME\\PIC.RAW", "PIC"}) {
        WholeLoad w({".PLN", ".RAW"});
        const Bytes map = patterns(256, 3);
        const std::vector<Entry> entries = colour_entries(map);
        w.f.put("PIC.RAW", archive(entries));
        CallResult r = w.load("PIC.RAW");
        ASSERT_TRUE(r.returned);
        const uint16_t seg = r.regs.DX;
        const size_t reads = ints_of(w.m, 0x3F), opens = ints_of(w.m, 0x3D), finds = ints_of(w.m, 0x4E);
        ASSERT_TRUE(w.m.call(Rid::mem_release_keep, {Far{0, seg}}).returned);
        w.m.poke(Cga::dgroup, ds::dither_tables, {0xC3});  // a conversion would write it again
        r = w.load(again);
        ASSERT_TRUE(r.returned) << again;
        EXPECT_EQ(r.regs.DX, seg) << again;
        EXPECT_EQ(ints_of(w.m, 0x3F), reads) << again << ": no second read";
        EXPECT_EQ(ints_of(w.m, 0x3D), opens) << again << ": no second open";
        EXPECT_EQ(ints_of(w.m, 0x4E), finds) << again << ": no search of the disk";
        EXPECT_EQ(w.m.byte(Cga::dgroup, ds::dither_tables), 0xC3) << again << ": no second conversion";
        expect_copy(w.m, seg, convert(entries, map, false), again);
    }
}

TEST(CgaShapeFile, ABareNameTriesTheListedExtensions) {
    struct Case {
        const char* what;
        std::vector<const char*> on_disk;
        const char* kept;  // loaded and kept before, or none
        const char* used;  // the file the answer holds
    };
    const Case cases[] = {
        {"the second of four found first, the list's order deciding", {"FACE.PAK", "FACE.PLN"}, nullptr, "FACE.PLN"},
        {"a kept copy under a later extension before a file under an earlier one", {"FACE.PTB", "FACE.RAW"}, "FACE.RAW",
         "FACE.RAW"},
    };
    for (const Case& c : cases) {
        WholeLoad w({".PTB", ".PLN", ".RAW", ".PAK"});
        const Bytes map16 = patterns(16, 4), map256 = patterns(256, 4);
        for (const char* file : c.on_disk) {
            const std::string f = file;
            const bool sixteen = f.find(".PLN") != std::string::npos || f.find(".PTB") != std::string::npos;
            const Bytes a = archive(sixteen ? plane_entries(map16) : colour_entries(map256));
            w.f.put(file, f.find(".PAK") != std::string::npos || f.find(".PTB") != std::string::npos ? packed(a) : a);
        }
        if (c.kept) {
            CallResult r = w.load(c.kept);
            ASSERT_TRUE(r.returned) << c.what;
            ASSERT_TRUE(w.m.call(Rid::mem_release_keep, {Far{0, r.regs.DX}}).returned);
        }
        CallResult r = w.load("FACE");
        ASSERT_TRUE(r.returned) << c.what;
        const auto blocks = w.blocks();
        const auto b = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.seg == r.regs.DX; });
        ASSERT_NE(b, blocks.end()) << c.what;
        EXPECT_EQ(b->name, c.used) << c.what;
    }
    {   // Found nowhere: the list's last extension stays, and a missing file gives 0:0.
        WholeLoad w({".PTB", ".PAK"});
        CallResult r = w.load("FACE", 0);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.DX, 0);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_TRUE(w.blocks().empty());
    }
    {   // An empty list: the bare name, loaded as a file of no listed kind.
        WholeLoad w;
        w.f.put("FACE", {1, 2, 3, 4});
        CallResult r = w.load("FACE");
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(w.m.dword(r.regs.DX, 0), 0x04030201u);
    }
}

TEST(CgaShapeFile, AMissingFileGivesZeroWhenAskedSoAndStopsOtherwise) {
    for (const char* name : {"GONE.COL", "GONE.PAK", "GONE.RAW", "GONE.PTB", "GONE.PCL", "GONE.PLN", "GONE.DAT"}) {
        WholeLoad w;
        CallResult r = w.load(name, 0);
        ASSERT_TRUE(r.returned) << name;
        EXPECT_EQ(r.regs.DX, 0) << name;
        EXPECT_EQ(r.regs.AX, 0) << name;
        EXPECT_TRUE(w.blocks().empty()) << name << ": no temporary block, no copy";
        WholeLoad stops;
        r = stops.load(name);
        EXPECT_TRUE(r.exited) << name;
    }
}

// Each way out charges the instructions after its last call: a kept block's
// and a load's test of DX:AX, the conversion's argument words removed, and
// the epilogue (MOV SP,BP; POP BP; RETF); the conversion's call its pushes.
TEST(CgaShapeFile, EveryWayOutChargesItsTail) {
    struct Case {
        const char* name;
        bool kept, loaded;
        uint64_t after_last;  // at least, from the last callee's return on
    };
    const Case cases[] = {
        {"PIC.RAW", true, false, 3 + 3},   // a kept block
        {"PIC.RAW", false, false, 3 + 3},  // the load gave null
        {"TUNE.DAT", false, true, 3 + 3},  // not a kind that is converted
        {"PIC.RAW", false, true, 1 + 3},   // after the conversion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.kept ? " kept" : c.loaded ? " loaded" : " missing"));
        M m;
        put_texts(m, {});
        m.poke_text(Cga::dgroup, NAME, c.name);
        uint64_t last = 0, before_conversion = 0;
        auto answer = [&](uint16_t seg) {
            return [&last, seg] {
                cpu_regs.AX = 0, cpu_regs.DX = seg;
                last = cpu_cycles;
            };
        };
        m.fake(Rid::mem_prepare_load).action = answer(c.kept ? 0x5000 : 0);
        m.fake(Rid::res_load_raw).action = answer(c.loaded ? 0x6000 : 0);
        m.fake(Rid::gfx_convert_shapes256_cga).action = [&] {
            before_conversion = cpu_cycles - last;
            last = cpu_cycles;
        };
        ASSERT_TRUE(m.call(Rid::gfx_load_shape_file_cga, {NAME, uint16_t(0)}).returned);
        EXPECT_GE(cpu_cycles - last, c.after_last);
        if (c.loaded && std::string(c.name) == "PIC.RAW") {
            EXPECT_GE(before_conversion, 3u + 4u) << "the load's test, the pushes";
        }
    }
}

// The loader saves SI and DI after its frame (PUSH BP, MOV BP,SP, SUB SP,
// the two PUSHes and the entry's step before the name's copy: 6), for the
// look-up's name end and list index; every way out pops them before the
// frame is left (POP DI, POP SI, MOV SP,BP, POP BP, RETF: 5).
TEST(CgaShapeFile, TheEntrySavesSiAndDiAndEveryWayOutPopsThem) {
    struct Case {
        const char* name;
        bool kept, loaded;
    };
    const Case cases[] = {
        {"PIC.RAW", true, false}, {"PIC.RAW", false, false}, {"TUNE.DAT", false, true}, {"PIC.RAW", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.kept ? " kept" : c.loaded ? " loaded" : " missing"));
        M m;
        put_texts(m, {});
        m.poke_text(Cga::dgroup, NAME, c.name);
        m.fake(Rid::mem_prepare_load).action = [&c] { cpu_regs.AX = 0, cpu_regs.DX = c.kept ? 0x5000 : 0; };
        m.fake(Rid::res_load_raw).action = [&c] { cpu_regs.AX = 0, cpu_regs.DX = c.loaded ? 0x6000 : 0; };
        m.fake(Rid::gfx_convert_shapes256_cga).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6100; };
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_load_shape_file_cga, {NAME, uint16_t(0)}).returned);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front(), 6u);
        EXPECT_EQ(all.back(), 5u);
    }
}

// The conversion's last call, the copy moved down, is followed by its
// arguments' release, POP BP and RETF, then by the loader's own tail.
TEST(CgaShapeFile, TheConversionChargesItsTail) {
    for (const char* name : {"PIC.RAW", "PIC.PLN"}) {
        WholeLoad w;
        const Bytes map = patterns(256, 3);
        w.f.put("PIC.RAW", archive(colour_entries(map)));
        w.f.put("PIC.PLN", archive(plane_entries(patterns(16, 5))));
        uint64_t moved = 0;
        w.m.fake(Rid::mem_free_from).action = [&] { moved = cpu_cycles; };
        ASSERT_TRUE(w.load(name, 0).returned) << name;  // the loader itself, not the entry stub
        ASSERT_NE(moved, 0u) << name;
        EXPECT_GE(cpu_cycles - moved, 3u + 1u + 3u) << name;
    }
}

// The loader and the conversions between fakes that log every call: each
// stretch between two calls charges the calls' pushes, the CALL and the ADD
// SP after, on each kind's path, a missing file's and a kept block's.
struct Logged {
    M m;
    CallLog log;
    std::set<std::string> kept;
    bool loads = true;
    Logged() {
        put_texts(m, {".PLN", ".RAW"});
        watch(m, log, Rid::rtl_strcpy, "ww", [this] {
            const std::string t = ds_text(m, m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)));
            m.poke_text(Cga::dgroup, m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)), t.c_str());
        });
        watch(m, log, Rid::rtl_stricmp, "ww", [this] {
            std::string a = ds_text(m, m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)));
            std::string b = ds_text(m, m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)));
            for (std::string* t : {&a, &b})
                for (char& c : *t) c = char(std::toupper(uint8_t(c)));
            cpu_regs.AX = a == b ? 0 : 1;
        });
        watch(m, log, Rid::mem_prepare_load, "w", [this] {
            cpu_regs.AX = 0, cpu_regs.DX = kept.count(ds_text(m, m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)))) ? 0x5000 : 0;
        });
        watch(m, log, Rid::res_find_first_file, "w", [] { cpu_regs.AX = 0; });
        for (Rid id : {Rid::res_load_raw, Rid::res_load_packed_opt})
            watch(m, log, id, "ww", [this] { cpu_regs.AX = 0, cpu_regs.DX = loads ? 0x6000 : 0; });
        watch(m, log, Rid::mod_shape_table_max_paragraphs, "f", [] { cpu_regs.AX = 9; });
        watch(m, log, Rid::mem_alloc, "ww", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; });
        watch(m, log, Rid::mem_free, "f");
        for (Rid id : {Rid::surf_shape_table_to_rows, Rid::surf_shape_table_convert}) watch(m, log, id, "ff");
        for (Rid id : {Rid::gfx_convert_shapes16_cga, Rid::gfx_convert_shapes256_cga})
            watch(m, log, id, "wf", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6100; });
    }
};

TEST(CgaShapeFile, EveryStretchOfTheLoaderChargesItsCalls) {
    struct Case {
        const char* name;
        bool loads, kept;
    };
    const Case cases[] = {
        {"PIC.COL", true, false}, {"PIC.PAK", true, false}, {"PIC.RAW", true, false}, {"PIC.PTB", true, false},
        {"PIC.PCL", true, false}, {"PIC.PLN", true, false}, {"PIC.DAT", true, false}, {"PIC.COL", false, false},
        {"PIC.RAW", true, true},  {"PIC", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.kept ? " kept" : c.loads ? "" : " missing"));
        Logged t;
        t.loads = c.loads;
        if (c.kept) t.kept = {c.name};
        t.m.poke_text(Cga::dgroup, NAME, c.name);
        CallStretches stretches(t.log);
        ASSERT_TRUE(t.m.call(Rid::gfx_load_shape_file_cga, {NAME, uint16_t(0)}).returned);
        EXPECT_GE(t.log.lines.size(), 2u);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

// The conversions lie in the loader's own segment (342E:0310, 342E:03CA):
// the stretch before either is the source's two pushes, the buffer's LEA
// and PUSH, PUSH CS and the near CALL.
TEST(CgaShapeFile, TheConversionsCallIsPushCsAndANearCall) {
    for (const char* name : {"PIC.COL", "PIC.PAK", "PIC.RAW", "PIC.PTB", "PIC.PCL", "PIC.PLN"}) {
        int converted = 0;
        SCOPED_TRACE(name);
        Logged t;
        t.m.poke_text(Cga::dgroup, NAME, name);
        EntryCharge charge;
        uint64_t before_call = 0;
        for (Rid id : {Rid::gfx_convert_shapes16_cga, Rid::gfx_convert_shapes256_cga})
            t.m.fake(id).action = [&charge, &before_call, &converted] {
                converted++;
                before_call = charge.charges().empty() ? 0 : charge.charges().back();
                cpu_regs.AX = 0, cpu_regs.DX = 0x6100;
            };
        ASSERT_TRUE(t.m.call(Rid::gfx_load_shape_file_cga, {NAME, uint16_t(0)}).returned);
        EXPECT_EQ(converted, 1);
        EXPECT_EQ(before_call, 6u);
    }
}

// The copy's block: after the size's call, ADD SP, n kept, the working room
// added where the 16-colour copy takes it, n and the name pushed and the
// CALL: 6 for the 16-colour copy, 5 for the 256-colour.
TEST(CgaShapeFile, TheCopysAllocationKeepsTheCountBeforeItsCall) {
    for (bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen ? "16" : "256");
        M m;
        put_texts(m, {});
        m.fake(Rid::res_find_entry_opt).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
        m.fake(sixteen ? Rid::gfx_shapes16_paragraphs_cga : Rid::gfx_shapes256_paragraphs_cga).action = [] { cpu_regs.AX = 3; };
        EntryCharge charge;
        uint64_t before_call = 0;
        m.fake(Rid::mem_alloc).action = [&charge, &before_call] {
            before_call = charge.charges().empty() ? 0 : charge.charges().back();
            cpu_regs.AX = 0, cpu_regs.DX = 0x7000;
        };
        for (Rid id : {sixteen ? Rid::surf_shapes16_to_cga : Rid::surf_shapes256_to_cga, Rid::mem_shrink, Rid::mem_free})
            m.fake(id);
        m.fake(Rid::mem_free_from).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
        m.poke_text(Cga::dgroup, NAME, "PIC.RAW");
        m.poke_word(0x6000, 4, 0);  // an archive of no entry
        ASSERT_TRUE(m.call(sixteen ? Rid::gfx_convert_shapes16_cga : Rid::gfx_convert_shapes256_cga, {NAME, Far{0, 0x6000}}).returned);
        EXPECT_EQ(before_call, sixteen ? 6u : 5u);
    }
}

// The conversions push the name and the archive from their argument words
// at each call, the archive's segment word first; the walk that sizes the
// copy reads nothing of the program's.
TEST(CgaShapeFile, TheConversionsPushTheirArgumentsFromTheFrame) {
    for (bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen ? "16" : "256");
        M m;
        put_texts(m, {});
        m.fake(Rid::res_find_entry_opt).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
        m.fake(sixteen ? Rid::gfx_shapes16_paragraphs_cga : Rid::gfx_shapes256_paragraphs_cga).action = [] { cpu_regs.AX = 3; };
        m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; };
        for (Rid id : {sixteen ? Rid::surf_shapes16_to_cga : Rid::surf_shapes256_to_cga, Rid::mem_shrink, Rid::mem_free})
            m.fake(id);
        m.fake(Rid::mem_free_from).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
        m.poke_text(Cga::dgroup, NAME, "PIC.RAW");
        m.poke_word(0x6000, 4, 0);  // an archive of no entry
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(sixteen ? Rid::gfx_convert_shapes16_cga : Rid::gfx_convert_shapes256_cga, {NAME, Far{0, 0x6000}});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP);
        std::string got;
        for (const ReadSeen& s : seen) got += s.linear == args ? "n" : s.linear == args + 2 ? "o" : s.linear == args + 4 ? "s" : "";
        EXPECT_EQ(got, "sosonsoso");  // the look-up, the size, the block's name, the copy, the free
    }
}

TEST(CgaShapeFile, EveryStretchOfTheConversionsChargesItsCalls) {
    for (bool sixteen : {false, true}) {
        for (bool with_map : {false, true}) {
            SCOPED_TRACE(testing::Message() << (sixteen ? "16" : "256") << (with_map ? " with its map" : ""));
            M m;
            put_texts(m, {});
            CallLog log;
            watch(m, log, Rid::res_find_entry_opt, "fw", [with_map] { cpu_regs.AX = with_map ? 0x0020 : 0, cpu_regs.DX = with_map ? 0x6000 : 0; });
            watch(m, log, sixteen ? Rid::gfx_build_dither16_cga : Rid::gfx_build_dither256_cga, "f");
            watch(m, log, sixteen ? Rid::gfx_shapes16_paragraphs_cga : Rid::gfx_shapes256_paragraphs_cga, "f", [] { cpu_regs.AX = 3; });
            watch(m, log, Rid::mem_alloc, "ww", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; });
            watch(m, log, sixteen ? Rid::surf_shapes16_to_cga : Rid::surf_shapes256_to_cga, "ff");
            watch(m, log, Rid::mem_shrink, "fw");
            watch(m, log, Rid::mem_free, "f");
            watch(m, log, Rid::mem_free_from, "f", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; });
            m.poke_text(Cga::dgroup, NAME, "PIC.RAW");
            CallStretches stretches(log);
            ASSERT_TRUE(m.call(sixteen ? Rid::gfx_convert_shapes16_cga : Rid::gfx_convert_shapes256_cga, {NAME, Far{0, 0x6000}}).returned);
            EXPECT_GE(log.lines.size(), 6u);
            EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        }
    }
}

}  // namespace JABWELL_TEST_ID
