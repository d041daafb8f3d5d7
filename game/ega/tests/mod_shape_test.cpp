// The EGA program's shape module: the planar mirror bit by bit and drawn,
// the four-plane block size, the loader's path for each extension and for
// a bare name (kept blocks before the disk), the conversion's calls, and
// whole loads of pictures by name on the real memory manager and DOS layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/common/tests/block_arena.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/pack_arena.h"
#include "game/ega/tests/frame_reads.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;
using Bytes = std::vector<uint8_t>;
using ds = Ega::ds;

constexpr uint16_t SHAPE_SEG = 0x6C00, SHAPE = 0x0010;  // the test's own places
constexpr uint16_t NAME = 0x0500;

// A planar shape: W bytes a row, H rows, its plane bytes, its stored
// planes' bytes and gaps, as the test writes them.
struct Shape {
    uint16_t w, h, hot_x;
    uint8_t planes[4];
    Bytes data;
};
Shape three_planes() {
    Shape s{3, 5, 7, {0x01, 0x02, 0x04, 0x20}, {}};  // the fourth byte ends the list; two gap bytes each
    for (int i = 0; i < 3 * (3 * 5 + 2); i++) s.data.push_back(uint8_t(i * 53 + 17));
    return s;
}
void put_shape(M& m, const Shape& s) {
    const uint16_t words[6] = {s.w, s.h, s.hot_x, 0, 0, 0};
    for (int i = 0; i < 6; i++) m.poke_word(SHAPE_SEG, uint16_t(SHAPE + 2 * i), words[i]);
    for (int i = 0; i < 4; i++) m.poke(SHAPE_SEG, uint16_t(SHAPE + 12 + i), {s.planes[i]});
    for (size_t i = 0; i < s.data.size(); i++) m.poke(SHAPE_SEG, uint16_t(SHAPE + 16 + i), {s.data[i]});
    m.poke(SHAPE_SEG, uint16_t(SHAPE + 16 + s.data.size()), {0xC3});  // past the shape
}

// The mirror's time by the shape's planes, rows and width: the entry's 10;
// each plane's head 4 and its end 4 (D on by G, the plane byte's pointer
// stepped and tested, the jump back); each row its set-up 8, each pair 10,
// its end 5, or 8 where the middle byte of an odd width goes through the
// table; the exit's 10 (8W less word +4, the three POPs and RETF).
TEST(EgaShapeMirror, TheMirrorChargesItsRowsPlanesAndExit) {
    const struct {
        uint16_t w, h;
        uint8_t planes[4];
        uint64_t cycles;
    } cases[] = {
        {4, 3, {0x10, 0, 0, 0}, 10 + 4 + 10},                                    // no plane stored
        {2, 1, {0x01, 0x00, 0, 0}, 10 + (4 + (8 + 10 + 5) + 4) + 4 + 10},        // one plane, an even row
        {3, 2, {0x01, 0x02, 0x00, 0}, 10 + 2 * (4 + 2 * (8 + 10 + 8) + 4) + 4 + 10},  // odd rows: the middle byte
        {1, 1, {0x01, 0x02, 0x04, 0x08}, 10 + 4 * (4 + (8 + 8) + 4) + 10},       // four planes: no fifth head
    };
    for (const auto& c : cases) {
        M m;
        put_mirror_table(m);
        Shape s{c.w, c.h, 0, {c.planes[0], c.planes[1], c.planes[2], c.planes[3]}, Bytes(size_t(4 * c.w * c.h), 0x5A)};
        put_shape(m, s);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal, {Far{SHAPE, SHAPE_SEG}}).returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.w << " x " << c.h;
    }
}

TEST(EgaShapeMirror, EveryStoredRowReversedBitByBit) {
    M m;
    put_mirror_table(m);
    const Shape s = three_planes();
    put_shape(m, s);
    ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal, {Far{SHAPE, SHAPE_SEG}}).returned);
    const int row_gap = 2, stored = s.w * s.h + row_gap;
    for (int p = 0; p < 3; p++) {
        for (int r = 0; r < s.h; r++)
            for (int j = 0; j < 8 * s.w; j++) {
                const int mirrored = 8 * s.w - 1 - j;
                const uint8_t was = s.data[size_t(p * stored + r * s.w + mirrored / 8)];
                const uint8_t now = m.byte(SHAPE_SEG, uint16_t(SHAPE + 16 + p * stored + r * s.w + j / 8));
                EXPECT_EQ((now >> (7 - (j & 7))) & 1, (was >> (7 - (mirrored & 7))) & 1) << "plane " << p << " row " << r << " x " << j;
            }
        for (int g = 0; g < row_gap; g++)
            EXPECT_EQ(m.byte(SHAPE_SEG, uint16_t(SHAPE + 16 + p * stored + s.w * s.h + g)), s.data[size_t(p * stored + s.w * s.h + g)])
                << "gap bytes stay";
    }
    EXPECT_EQ(m.byte(SHAPE_SEG, uint16_t(SHAPE + 16 + s.data.size())), 0xC3);
    EXPECT_EQ(m.word(SHAPE_SEG, SHAPE + 4), 24 - 7) << "8 x W - the old x";
    EXPECT_EQ(m.word(SHAPE_SEG, SHAPE + 0), 3);
}

// The plane bytes are read by each plane's test alone, in order, up to the
// one that ends the list, after the set-up's read of +15 for the gap: the
// room check before the rows only looks.
TEST(EgaShapeMirror, EachPlaneByteIsReadByItsTestAlone) {
    M m;
    put_mirror_table(m);
    put_shape(m, three_planes());
    const uint32_t planes = cpu_linear(SHAPE_SEG, uint16_t(SHAPE + 12));
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal, {Far{SHAPE, SHAPE_SEG}}).returned);
        seen = log.within(planes, planes + 4);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{{planes + 3, 1}, {planes, 1}, {planes + 1, 1}, {planes + 2, 1}, {planes + 3, 1}}));
}

TEST(EgaShapeMirror, PlaneListsAndSizes) {
    struct Case {
        const char* what;
        Shape s;
        int mirrored_planes;  // from the first
        uint16_t hot_after;
    };
    const Case cases[] = {
        {"no first plane", {2, 2, 5, {0x10, 0x02, 0x04, 0x08}, Bytes(16, 0x0F)}, 0, 11},
        {"two planes, then a stop", {2, 2, 5, {0x01, 0x02, 0x00, 0x08}, Bytes(16, 0x0F)}, 2, 11},
        {"one byte a row", {1, 3, 0, {0x01, 0x00, 0x00, 0x00}, {0x01, 0x03, 0x80}}, 1, 8},
        {"no rows", {4, 0, 5, {0x01, 0x02, 0x04, 0x08}, {0x0F}}, 0, 27},
        {"no bytes a row", {0, 4, 5, {0x01, 0x02, 0x04, 0x08}, {0x0F}}, 0, 0xFFFB},
    };
    for (const Case& c : cases) {
        M m;
        put_mirror_table(m);
        put_shape(m, c.s);
        ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal, {Far{SHAPE, SHAPE_SEG}}).returned) << c.what;
        const size_t changed = size_t(c.mirrored_planes) * c.s.w * c.s.h;
        for (size_t i = 0; i < c.s.data.size(); i++) {
            const size_t row = c.s.w ? (i % c.s.w) : 0, base = i - row;
            const uint8_t want = i < changed ? reversed(c.s.data[base + c.s.w - 1 - row]) : c.s.data[i];
            EXPECT_EQ(m.byte(SHAPE_SEG, uint16_t(SHAPE + 16 + i)), want) << c.what << " byte " << i;
        }
        EXPECT_EQ(m.word(SHAPE_SEG, SHAPE + 4), c.hot_after) << c.what;
    }
}

// The mirrored shape drawn by the renderer's planar bitmap equals the
// original drawn by the test the other way round.
TEST(EgaShapeMirror, AShapeWhosePlanesLeaveItsBlockIsADamagedFile) {
    // One stored plane: the gap after the last plane is not rewritten.
    pack_arena::flip_keeps_to_its_block<Ega>(Rid::mod_flip_shape_horizontal, {{13, 0x00}});
    // Shapes of 3 bytes a row, their planes and the gaps between them. In a
    // block of 3 paragraphs two planes of 3 rows with a gap of 14 end at the
    // block's end, with 15 one past it. A shape of no rows rewrites none of
    // its planes' bytes, however many are stored and whatever the gap, even
    // where its header ends at its block's end; one row then leaves it.
    const struct Case {
        const char* what;
        uint16_t paragraphs, rows;
        uint8_t planes[4];  // the stored planes' bytes; the last holds the gap
        uint8_t gap;
        bool returns;
    } cases[] = {
        {"two planes, a gap of 14", 3, 3, {0x01, 0x02, 0x00, 0x00}, 14, true},
        {"two planes, a gap of 15", 3, 3, {0x01, 0x02, 0x00, 0x00}, 15, false},
        {"no rows, two planes", 1, 0, {0x01, 0x02, 0x00, 0x00}, 15, true},
        {"no rows, four planes", 1, 0, {0x01, 0x02, 0x04, 0x08}, 15, true},
        {"one row, two planes", 1, 1, {0x01, 0x02, 0x00, 0x00}, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        put_mirror_table(m);
        pack_arena::Arena<Ega> a(m);
        const uint16_t seg = a.alloc("FLIP.PIC", c.paragraphs);
        const uint32_t at = uint32_t(seg) << 4;
        for (uint32_t i = 16; i < 48; i++) cpu_memory[at + i] = uint8_t(0x80 + i);
        m.poke_word(seg, 0, 3), m.poke_word(seg, 2, c.rows), m.poke_word(seg, 4, 1);
        m.poke(seg, 12, {c.planes[0], c.planes[1], c.planes[2], uint8_t(c.planes[3] | c.gap << 4)});
        const Bytes before(cpu_memory + at, cpu_memory + at + 48);
        const CallResult r = m.call(Rid::mod_flip_shape_horizontal, {Far{0, seg}});
        EXPECT_EQ(a.strays(), "");
        Bytes after(cpu_memory + at, cpu_memory + at + 48);
        if (c.returns) {
            EXPECT_TRUE(r.returned);
            EXPECT_EQ(m.word(seg, 4), 8 * 3 - 1) << "the hot spot's x mirrored";
            if (c.rows) {
                EXPECT_EQ(after[47], reversed(before[45])) << "the second plane's last row";
            } else {
                after[4] = before[4], after[5] = before[5];
                EXPECT_EQ(after, before) << "nothing but the hot spot rewritten";
            }
            continue;
        }
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(a.stop.msg, ds::msg_packed_failed);
        EXPECT_EQ(a.stop.arg, pack_arena::slot(1)) << "the block's name";
        EXPECT_EQ(after, before) << "nothing written";
    }
}

TEST(EgaShapeMirror, DrawnItIsTheMirrorImage) {
    Bench b;
    put_blit_tables(b);
    put_mirror_table(b.m);
    const Shape s = three_planes();
    put_shape(b.m, s);
    b.paint_ground(0);
    ASSERT_TRUE(b.m.call(Rid::mod_flip_shape_horizontal, {Far{SHAPE, SHAPE_SEG}}).returned);
    const int16_t x = 80, y = 60;
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_fast_at_ega, {Far{SHAPE, SHAPE_SEG}, x, y}).returned);
    Picture want;
    for (int py = 0; py < H; py++)
        for (int px = 0; px < W; px++) want.at(px, py) = ground(px, py);
    const int stored = s.w * s.h + 2;
    for (int r = 0; r < s.h; r++)
        for (int j = 0; j < 8 * s.w; j++) {
            const int from = 8 * s.w - 1 - j;
            uint8_t c = uint8_t(want.at(x + j, y + r) & 8);
            for (int p = 0; p < 3; p++)
                c = uint8_t(c | ((s.data[size_t(p * stored + r * s.w + from / 8)] >> (7 - (from & 7))) & 1) << p);
            want.at(x + j, y + r) = c;
        }
    b.expect_page(0, want, "shape_mirror");
}

// Archives of the test: entries of a 16-byte header and their bytes.
struct Item {
    const char* name;
    Bytes header;  // 16 bytes
    Bytes body;
};
Bytes archive(const std::vector<Item>& items) {
    const size_t n = items.size();
    Bytes a(6 + 8 * n, 0);
    a[4] = uint8_t(n), a[5] = uint8_t(n >> 8);
    uint32_t offset = 0;
    for (size_t i = 0; i < n; i++) {
        for (int k = 0; k < 4; k++) a[6 + 4 * i + size_t(k)] = uint8_t(items[i].name[k]);
        for (int k = 0; k < 4; k++) a[6 + 4 * n + 4 * i + size_t(k)] = uint8_t(offset >> (8 * k));
        offset += uint32_t(items[i].header.size() + items[i].body.size());
    }
    for (const Item& it : items) {
        a.insert(a.end(), it.header.begin(), it.header.end());
        a.insert(a.end(), it.body.begin(), it.body.end());
    }
    const uint32_t length = uint32_t(a.size());
    for (int k = 0; k < 4; k++) a[size_t(k)] = uint8_t(length >> (8 * k));
    return a;
}
Bytes header(uint16_t w, uint16_t h, int16_t y, Bytes planes = {0, 0, 0, 0}) {
    Bytes b(16, 0);
    b[0] = uint8_t(w), b[1] = uint8_t(w >> 8), b[2] = uint8_t(h), b[3] = uint8_t(h >> 8);
    b[10] = uint8_t(y), b[11] = uint8_t(uint16_t(y) >> 8);
    for (int k = 0; k < 4; k++) b[size_t(12 + k)] = planes[size_t(k)];
    return b;
}

TEST(EgaShapeSizes, FourPlaneParagraphsOfTheWorkedExamples) {
    struct Case {
        std::vector<std::pair<uint16_t, uint16_t>> sizes;  // width, height
        uint16_t paragraphs;
    };
    const Case cases[] = {{{}, 2}, {{{16, 10}}, 8}, {{{12, 10}}, 8}, {{{0, 10}}, 3}, {{{17, 3}, {8, 1}}, 7}};
    for (const Case& c : cases) {
        M m;
        std::vector<Item> items;
        for (auto [w, h] : c.sizes) items.push_back({"ITEM", header(w, h, 0), {}});
        const Bytes a = archive(items);
        for (size_t i = 0; i < a.size(); i++) m.poke(0x6000, uint16_t(i), {a[i]});
        ASSERT_TRUE(m.call(Rid::gfx_planar_archive_paragraphs_ega, {Far{0, 0x6000}}).returned);
        EXPECT_EQ(cpu_regs.AX, c.paragraphs) << c.sizes.size() << " entries";
    }
}

// Each call pushes the archive's two words from the frame, the segment's
// first: the count's and, on every pass, the entry's.
TEST(EgaShapeSizes, EachCallPushesTheArchiveFromTheFrameSegmentFirst) {
    M m;
    const Bytes a = archive({{"ITEM", header(8, 1, 0), {}}, {"ITEM", header(8, 1, 0), {}}});
    for (size_t i = 0; i < a.size(); i++) m.poke(0x6000, uint16_t(i), {a[i]});
    ReadLog reads;
    std::vector<std::vector<int>> seen;
    m.fake(Rid::surf_shape_table_count).action = [&] {
        seen.push_back(frame_reads(reads, 6, 10));
        cpu_regs.AX = 2;
    };
    m.fake(Rid::surf_shape_table_entry).action = [&] {
        seen.push_back(frame_reads(reads, 6, 10));
        cpu_regs.AX = 6 + 8 * 2, cpu_regs.DX = 0x6000;
    };
    ASSERT_TRUE(m.call(Rid::gfx_planar_archive_paragraphs_ega, {Far{0, 0x6000}}).returned);
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{8, 6}, {8, 6}, {8, 6}}));
}

// The byte sum lives in the frame: each entry adds its planes and then its
// header to it there, and the last 16 are added there before the shift, each
// addition reading the low word, then the high one. As seen at each call.
TEST(EgaShapeSizes, EachAdditionReadsTheSumsWordsInTheFrame) {
    for (uint16_t n : {0, 2}) {
        SCOPED_TRACE(n);
        M m;
        m.poke_word(0x7000, 0, 8), m.poke_word(0x7000, 2, 1);
        ReadLog reads;
        std::vector<std::vector<int>> seen;
        m.fake(Rid::surf_shape_table_count).action = [&] {
            seen.push_back(frame_reads(reads, -4, 0));
            cpu_regs.AX = n;
        };
        m.fake(Rid::surf_shape_table_entry).action = [&] {
            seen.push_back(frame_reads(reads, -4, 0));
            cpu_regs.AX = 0, cpu_regs.DX = 0x7000;
        };
        Fake& shift = m.fake(Rid::rtl_lshr_assign);
        shift.pops = 4;
        shift.action = [&] { seen.push_back(frame_reads(reads, -4, 0)); };
        ASSERT_TRUE(m.call(Rid::gfx_planar_archive_paragraphs_ega, {Far{0, 0x6000}}).returned);
        const std::vector<int> pass = {-4, -2, -4, -2}, last = {-4, -2};
        std::vector<std::vector<int>> want = {{}};
        if (n == 0) want.push_back(last);
        else {
            want.push_back({});
            want.push_back(pass);
            std::vector<int> end = pass;
            end.insert(end.end(), last.begin(), last.end());
            want.push_back(end);
        }
        EXPECT_EQ(seen, want);
    }
}

std::string far_text(Far f) {
    char b[16];
    std::snprintf(b, sizeof b, "%04X:%04X", f.seg, f.off);
    return b;
}

// The module's texts, made up for the tests, and the extensions a bare
// name tries.
void put_texts(M& m, const std::vector<const char*>& tried) {
    m.poke_text(Ega::dgroup, ds::shape_ext_rows, ".ROW");
    m.poke_text(Ega::dgroup, ds::shape_rows_work_name, "WORKR");
    m.poke_text(Ega::dgroup, ds::shape_ext_packed, ".PKD");
    m.poke_text(Ega::dgroup, ds::shape_ext_raw, ".RAW");
    m.poke_text(Ega::dgroup, ds::shape_ext_table, ".TBL");
    m.poke_text(Ega::dgroup, ds::shape_table_scratch_name, "SCRT");
    m.poke_text(Ega::dgroup, ds::shape_dither_entry_name, "DITH");
    for (size_t i = 0; i <= tried.size(); i++) {
        const uint16_t at = uint16_t(0x0700 + 8 * i);  // the test's own place
        m.poke_text(Ega::dgroup, at, i < tried.size() ? tried[i] : "");
        m.set_ds_word(uint16_t(ds::shape_extension_list + 2 * i), at);
    }
}

// Recording fakes: "name(arguments)", t a near pointer's text, n a word,
// f a far pointer; DX:AX from the script.
struct Script {
    std::set<std::string> kept, on_disk;
    std::map<std::string, Far> answer;
    CallLog calls;
    std::vector<std::string>& log = calls.lines;
    uint64_t last_call_at = 0;  // the machine's instruction count when the last fake ran
    void watch(M& m, Rid id, const char* args) {
        Fake& f = m.fake(id);
        const std::string name = Ega::addr[size_t(id)].name;
        f.action = [this, &f, &m, name, args] {
            const auto& a = f.calls.back().args;
            std::string s = name + "(", first;
            size_t i = 0;
            for (const char* p = args; *p; p++) {
                if (p != args) s += ',';
                std::string v;
                if (*p == 't') v = ds_text(m, a[i++]);
                else if (*p == 'n') v = std::to_string(a[i++]);
                else v = far_text(Far{a[i], a[i + 1]}), i += 2;
                if (first.empty()) first = v;
                s += v;
            }
            log.push_back(s + ")");
            last_call_at = cpu_cycles;
            Far r{0, 0};
            if (name == "mem_prepare_load") r = kept.count(first) ? Far{0, 0x6800} : Far{0, 0};
            else if (name == "res_find_first_file") r = Far{uint16_t(on_disk.count(first) ? 1 : 0), 0};
            else if (answer.count(name)) r = answer[name];
            cpu_regs.AX = r.off, cpu_regs.DX = r.seg;
        };
    }
    explicit Script(M& m) {
        watch(m, Rid::mem_prepare_load, "t");
        watch(m, Rid::res_find_first_file, "t");
        watch(m, Rid::res_load_packed_opt, "tn");
        watch(m, Rid::res_load_raw, "tn");
        watch(m, Rid::mod_archive_largest_entry_paragraphs, "f");
        watch(m, Rid::mem_alloc, "tn");
        watch(m, Rid::mem_free, "f");
        watch(m, Rid::mem_free_from, "f");
        watch(m, Rid::surf_shape_table_to_rows, "ff");
        watch(m, Rid::surf_shape_table_convert, "ff");
        watch(m, Rid::gfx_convert_shape_archive_ega, "tf");
        answer["res_load_packed_flag"] = answer["res_load_raw"] = Far{0, 0x6000};
        answer["mod_archive_largest_entry_paragraphs"] = Far{9, 0};
        answer["mem_alloc"] = Far{0, 0x7000};
        answer["gfx_convert_shape_archive_ega"] = Far{0, 0x6100};
    }
};

// One try of a name: a kept block answers it, or neither load finds it, as
// the case says; the name in the data segment.
void script_try(M& m, Script& s, const char* name, bool kept, bool found) {
    if (kept) s.kept = {name};
    if (!found) s.answer.erase("res_load_packed_flag"), s.answer.erase("res_load_raw");
    m.poke_text(Ega::dgroup, NAME, name);
}

// The string routines as fakes that log too, so every stretch of the loader
// ends at a call the log shows.
void log_strings(M& m, Script& s) {
    Fake& copy = m.fake(Rid::rtl_strcpy);
    copy.action = [&m, &s, &copy] {
        const auto& a = copy.calls.back().args;
        const std::string text = ds_text(m, a[1]);
        m.poke_text(Ega::dgroup, a[0], text.c_str());
        s.log.push_back("rtl_strcpy(" + ds_text(m, a[0]) + ")");
        cpu_regs.AX = a[0];
    };
    Fake& compare = m.fake(Rid::rtl_stricmp);
    compare.action = [&m, &s, &compare] {
        const auto& a = compare.calls.back().args;
        std::string x = ds_text(m, a[0]), y = ds_text(m, a[1]);
        for (std::string* t : {&x, &y})
            for (char& c : *t) c = char(std::toupper(uint8_t(c)));
        s.log.push_back("rtl_stricmp(" + x + "," + y + ")");
        cpu_regs.AX = x == y ? 0 : 1;
    };
}

CallResult load(M& m, const char* name, uint16_t mode = 1) {
    m.poke_text(Ega::dgroup, NAME, name);
    return mode == 1 ? m.call(Rid::gfx_enter_shape_module, {NAME}) : m.call(Rid::gfx_load_shape_file_ega, {NAME, mode});
}

TEST(EgaShapeLoader, EachExtensionChoosesItsPath) {
    struct Case {
        const char* name;
        std::vector<std::string> after;  // the calls after mem_prepare_load
        uint16_t dx;
    };
    const Case cases[] = {
        {"WORK.ROW",
         {"res_load_packed_flag(WORK.ROW,1)", "mod_archive_largest_entry_paragraphs(6000:0000)", "mem_alloc(WORKR,9)",
          "surf_shape_table_to_rows(6000:0000,7000:0000)", "mem_free(7000:0000)",
          "gfx_convert_shape_archive_ega(WORK.ROW,6000:0000)"},
         0x6100},
        {"work.Pkd", {"res_load_packed_flag(work.Pkd,1)", "gfx_convert_shape_archive_ega(work.Pkd,6000:0000)"}, 0x6100},
        {"WORK.RAW", {"res_load_raw(WORK.RAW,1)", "gfx_convert_shape_archive_ega(WORK.RAW,6000:0000)"}, 0x6100},
        {"WORK.TBL",
         {"res_load_packed_flag(WORK.TBL,1)", "mem_alloc(SCRT,502)", "surf_shape_table_convert(6000:0000,7000:0000)",
          "mem_free(7000:0000)"},
         0x6000},
        {"WORK.DAT", {"res_load_raw(WORK.DAT,1)"}, 0x6000},
        {"D.X\\A", {"res_load_raw(D.X\\A,1)"}, 0x6000},  // the extension starts at the first '.', in the path
    };
    for (const Case& c : cases) {
        M m;
        put_texts(m, {".PKD"});
        Script s(m);
        ASSERT_TRUE(load(m, c.name).returned) << c.name;
        std::vector<std::string> want = {std::string("mem_prepare_load(") + c.name + ")"};
        want.insert(want.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(s.log, want) << c.name;
        EXPECT_EQ(cpu_regs.DX, c.dx) << c.name;
        EXPECT_EQ(cpu_regs.AX, 0) << c.name;
    }
}

// The conversion pushes the archive's pointer from the frame, segment word
// first, at each call that takes it, and the name at the allocation; the
// host's walk of the archive before them leaves no read of the frame.
// Letters: n the name, o and s the archive's offset and segment words.
TEST(EgaShapeConvert, EachPushReadsItsFrameWord) {
    M m;
    for (Rid id : {Rid::res_find_entry_opt, Rid::gfx_planar_archive_paragraphs_ega, Rid::mem_alloc,
                   Rid::gfx_archive_to_planar_ega, Rid::mem_free, Rid::mem_free_from})
        m.fake(id).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 6 - 6));
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::gfx_convert_shape_archive_ega, {NAME, Far{0, 0x6000}}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear == bp + 6) seen += 'n';
            if (r.linear == bp + 8) seen += 'o';
            if (r.linear == bp + 10) seen += 's';
        }
    }
    EXPECT_EQ(seen, "sosonsoso");
}

// The mode word is read only by the load's PUSH [BP+8]: once on each way
// that loads, never where the look-up finds the block kept.
TEST(EgaShapeLoader, TheModeIsReadAtTheLoadsPush) {
    struct Case {
        const char* name;
        bool kept;
        int reads;
    };
    const Case cases[] = {{"WORK.ROW", false, 1}, {"WORK.PKD", false, 1}, {"WORK.TBL", false, 1},
                          {"WORK.DAT", false, 1}, {"WORK.RAW", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.kept ? " kept" : ""));
        M m;
        put_texts(m, {".PKD"});
        Script s(m);
        script_try(m, s, c.name, c.kept, true);
        const uint32_t mode = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 4 - 6 + 8));
        int reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_load_shape_file_ega, {NAME, uint16_t(1)}).returned);
            for (const ReadSeen& r : log.all()) reads += r.linear == mode;
        }
        EXPECT_EQ(reads, c.reads);
    }
}

// Every way out charges what follows its last call: at least the call's
// ADD SP (or the jump from a test) and MOV SP,BP; POP BP; RETF.
TEST(EgaShapeLoader, EveryExitChargesItsEpilogue) {
    struct Case {
        const char* name;
        uint16_t mode;
        bool kept, found;
    };
    const Case cases[] = {
        {"WORK.ROW", 1, false, true}, {"WORK.PKD", 1, false, true}, {"WORK.RAW", 1, false, true},
        {"WORK.TBL", 1, false, true}, {"WORK.DAT", 1, false, true}, {"WORK.RAW", 1, true, true},
        {"WORK.ROW", 0, false, false}, {"WORK.PKD", 0, false, false}, {"WORK.TBL", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.kept ? " kept" : c.found ? "" : " missing"));
        M m;
        put_texts(m, {".PKD"});
        Script s(m);
        script_try(m, s, c.name, c.kept, c.found);
        ASSERT_TRUE(m.call(Rid::gfx_load_shape_file_ega, {NAME, c.mode}).returned);
        EXPECT_GE(cpu_cycles - s.last_call_at, 4u);
    }
}

// The loader saves SI and DI after its frame (PUSH BP, MOV BP,SP, SUB SP,
// the two PUSHes and the entry's step before the name's copy: 6), for the
// look-up's name end and list index; every way out pops them before the
// frame is left: the jump or the result's loads before it, POP DI, POP SI,
// MOV SP,BP, POP BP, RETF.
TEST(EgaShapeLoader, TheEntrySavesSiAndDiAndEveryWayOutPopsThem) {
    struct Case {
        const char* name;
        bool kept, found;
        uint64_t exit;
    };
    const Case cases[] = {
        {"WORK.RAW", true, true, 1 + 5},   {"WORK.DAT", false, true, 1 + 5}, {"WORK.PKD", false, true, 1 + 5},
        {"WORK.ROW", false, true, 2 + 5},  {"WORK.TBL", false, true, 3 + 5}, {"WORK.ROW", false, false, 1 + 5},
        {"WORK.TBL", false, false, 1 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.kept ? " kept" : c.found ? "" : " missing"));
        M m;
        put_texts(m, {".PKD"});
        Script s(m);
        script_try(m, s, c.name, c.kept, c.found);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_load_shape_file_ega, {NAME, uint16_t(0)}).returned);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front(), 6u);
        EXPECT_EQ(all.back(), c.exit);
    }
}

// Each stretch between two calls charges its pushes, the CALL and the ADD
// SP after the last call, on every path: each extension's, a missing file,
// a kept block, a bare name found on the disk.
TEST(EgaShapeLoader, EveryStretchChargesItsCallsAndPushes) {
    struct Case {
        const char* name;
        bool found, kept;
    };
    const Case cases[] = {
        {"WORK.ROW", true, false}, {"WORK.PKD", true, false}, {"WORK.RAW", true, false}, {"WORK.TBL", true, false},
        {"WORK.DAT", true, false}, {"WORK.ROW", false, false}, {"WORK.PKD", false, false}, {"WORK.TBL", false, false},
        {"WORK.RAW", true, true},  {"FACE", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.kept ? " kept" : c.found ? "" : " missing"));
        M m;
        put_texts(m, {".PKD", ".RAW"});
        Script s(m);
        log_strings(m, s);
        s.on_disk = {"FACE.RAW"};
        script_try(m, s, c.name, c.kept, c.found);
        CallStretches stretches(s.calls);
        ASSERT_TRUE(m.call(Rid::gfx_load_shape_file_ega, {NAME, uint16_t(c.found ? 1 : 0)}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_GE(s.log.size(), 2u);
    }
}

// The conversion lies in the loader's own segment (37E8:026C): the stretch
// before it pushes the block's two words and the buffer (LEA, PUSH), then
// PUSH CS and a near CALL, after the working block's ADD SP where the rows
// were made first.
TEST(EgaShapeLoader, TheConversionsCallIsPushCsAndANearCall) {
    for (const auto& [name, want] : {std::pair<const char*, uint64_t>{"WORK.ROW", 7}, {"WORK.PKD", 6}, {"WORK.RAW", 6}}) {
        SCOPED_TRACE(name);
        M m;
        put_texts(m, {".PKD"});
        Script s(m);
        EntryCharge charge;
        uint64_t before_call = 0;
        m.fake(Rid::gfx_convert_shape_archive_ega).action = [&] {
            before_call = charge.charges().empty() ? 0 : charge.charges().back();
            cpu_regs.AX = 0, cpu_regs.DX = 0x6100;
        };
        ASSERT_TRUE(load(m, name).returned);
        EXPECT_EQ(before_call, want);
    }
}

TEST(EgaShapeLoader, KeptBlocksAndMissingFiles) {
    {   // A kept block under the name with its extension: nothing else.
        M m;
        put_texts(m, {".PKD"});
        Script s(m);
        s.kept = {"WORK.RAW"};
        ASSERT_TRUE(load(m, "WORK.RAW").returned);
        EXPECT_EQ(s.log, std::vector<std::string>{"mem_prepare_load(WORK.RAW)"});
        EXPECT_EQ(cpu_regs.DX, 0x6800);
    }
    for (const char* name : {"WORK.ROW", "WORK.PKD", "WORK.RAW", "WORK.TBL", "WORK.DAT"}) {
        M m;  // mode 0 and no file: 0:0, nothing allocated or converted
        put_texts(m, {});
        Script s(m);
        s.answer.erase("res_load_packed_flag"), s.answer.erase("res_load_raw");
        ASSERT_TRUE(load(m, name, 0).returned) << name;
        EXPECT_EQ(s.log.size(), 2u) << name;
        EXPECT_TRUE(s.log.back().rfind("res_load_", 0) == 0 && s.log.back().find(",0)") != std::string::npos) << s.log.back();
        EXPECT_EQ(cpu_regs.DX, 0) << name;
        EXPECT_EQ(cpu_regs.AX, 0) << name;
    }
}

TEST(EgaShapeLoader, ABareNameAsksTheKeptBlocksBeforeTheDisk) {
    struct Case {
        const char* what;
        std::set<std::string> kept, on_disk;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a kept block under the second extension wins over a file under the first",
         {"FACE.RAW"},
         {"FACE.PKD"},
         {"mem_prepare_load(FACE.PKD)", "mem_prepare_load(FACE.RAW)"}},
        {"the first file found decides the kind",
         {},
         {"FACE.RAW", "FACE.DAT"},
         {"mem_prepare_load(FACE.PKD)", "mem_prepare_load(FACE.RAW)", "mem_prepare_load(FACE.DAT)",
          "res_find_first_file(FACE.PKD)", "res_find_first_file(FACE.RAW)", "res_load_raw(FACE.RAW,1)",
          "gfx_convert_shape_archive_ega(FACE.RAW,6000:0000)"}},
        {"none anywhere: the last extension stays",
         {},
         {},
         {"mem_prepare_load(FACE.PKD)", "mem_prepare_load(FACE.RAW)", "mem_prepare_load(FACE.DAT)",
          "res_find_first_file(FACE.PKD)", "res_find_first_file(FACE.RAW)", "res_find_first_file(FACE.DAT)",
          "res_load_raw(FACE.DAT,1)"}},
    };
    for (const Case& c : cases) {
        M m;
        put_texts(m, {".PKD", ".RAW", ".DAT"});
        Script s(m);
        s.kept = c.kept, s.on_disk = c.on_disk;
        ASSERT_TRUE(load(m, "FACE").returned) << c.what;
        EXPECT_EQ(s.log, c.log) << c.what;
    }
    M m;  // an empty list: the bare name, loaded raw
    put_texts(m, {});
    Script s(m);
    ASSERT_TRUE(load(m, "FACE").returned);
    EXPECT_EQ(s.log, std::vector<std::string>{"res_load_raw(FACE,1)"});
}

// The size's call, the conversion and the archive's release each push the
// archive again from the frame (BP+8, BP+10), the segment word first.
TEST(EgaShapeLoader, ConversionPushesTheArchiveFromTheFrameForEachCall) {
    M m;
    put_texts(m, {});
    m.poke_text(Ega::dgroup, NAME, "PIC.RAW");
    ReadLog reads;
    std::map<std::string, std::vector<int>> seen;
    auto look = [&](const char* name, std::function<void()> then = {}) {
        return [&reads, &seen, name, then] {
            seen[name] = frame_reads(reads, 8, 12);
            if (then) then();
        };
    };
    m.fake(Rid::res_find_entry_opt).action = look("find", [] { cpu_regs.AX = 0, cpu_regs.DX = 0; });
    m.fake(Rid::gfx_planar_archive_paragraphs_ega).action = look("size", [] { cpu_regs.AX = 0x33; });
    m.fake(Rid::mem_alloc).action = look("alloc", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; });
    m.fake(Rid::gfx_archive_to_planar_ega).action = look("convert");
    m.fake(Rid::mem_free).action = look("free");
    m.fake(Rid::mem_free_from).action = look("move", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6100; });
    ASSERT_TRUE(m.call(Rid::gfx_convert_shape_archive_ega, {NAME, Far{0, 0x6000}}).returned);
    for (const char* name : {"size", "convert", "free"}) EXPECT_EQ(seen[name], (std::vector<int>{10, 8})) << name;
}

TEST(EgaShapeLoader, ConversionTakesTheDitherMapThenMovesDown) {
    for (bool with_map : {true, false}) {
        M m;
        put_texts(m, {});
        m.poke_text(Ega::dgroup, NAME, "PIC.RAW");
        CallLog log;
        watch(m, log, Rid::res_find_entry_opt, "fw", [with_map] { cpu_regs.AX = with_map ? 0xFFF4 : 0, cpu_regs.DX = with_map ? 0x6020 : 0; });
        watch(m, log, Rid::gfx_load_dither_map_ega, "f");
        watch(m, log, Rid::gfx_planar_archive_paragraphs_ega, "f", [] { cpu_regs.AX = 0x33; });
        watch(m, log, Rid::mem_alloc, "wn", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; });
        watch(m, log, Rid::gfx_archive_to_planar_ega, "ff");
        watch(m, log, Rid::mem_free, "f");
        uint64_t moved_at = 0;
        watch(m, log, Rid::mem_free_from, "f", [&moved_at] { cpu_regs.AX = 0, cpu_regs.DX = 0x6100, moved_at = cpu_cycles; });
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::gfx_convert_shape_archive_ega, {NAME, Far{0, 0x6000}}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_GE(cpu_cycles - moved_at, 4u) << "the last call's ADD SP and the epilogue";
        char entry[40];
        std::snprintf(entry, sizeof entry, "res_find_entry_opt(6000:0000,%04X)", ds::shape_dither_entry_name);
        std::vector<std::string> want = {entry};
        if (with_map) want.push_back("gfx_set_dither_tables_ega(6020:0004)");  // 16 bytes on, in the offset alone
        want.insert(want.end(), {"gfx_planar_archive_paragraphs_ega(6000:0000)", "mem_alloc(0500,51)",
                                 "surf_shape_table_to_planar_ega(6000:0000,7000:0000)", "mem_free(6000:0000)",
                                 "mem_move_down(7000:0000)"});
        EXPECT_EQ(log.lines, want);
        EXPECT_EQ(cpu_regs.DX, 0x6100);
        EXPECT_EQ(cpu_regs.AX, 0);
    }
}

// Whole loads on the real memory manager, DOS layer and conversions.
size_t ints_of(const RoutineMachine& m, uint8_t ah) {
    return size_t(std::count_if(m.ints.begin(), m.ints.end(), [ah](auto i) { return i.first == 0x21 && hi(i.second) == ah; }));
}

// The bytes a plane's run stream gives, and where the stream ends.
Bytes produce(const M& m, uint16_t seg, uint16_t& at) {
    Bytes out;
    for (;;) {
        const uint8_t c = m.byte(seg, at++);
        if (c == 0) return out;
        if (c < 0x80) out.insert(out.end(), c, m.byte(seg, at++));
        else
            for (int k = 0; k < 256 - c; k++) out.push_back(m.byte(seg, at++));
    }
}
// The four planes of entry i of a packed archive at seg:0.
std::vector<Bytes> unpack_entry(const M& m, uint16_t seg, uint16_t i) {
    const uint16_t n = m.word(seg, 4);
    uint16_t at = uint16_t(6 + 8 * n + m.word(seg, uint16_t(6 + 4 * n + 4 * i)) + 16);
    std::vector<Bytes> planes;
    for (int p = 0; p < 4; p++) planes.push_back(produce(m, seg, at));
    return planes;
}

struct WholeLoad {
    M m;
    DosFolder f;
    WholeLoad() {
        f.serve(m);
        block_arena::set_up(m);
        m.fake(Rid::sys_fatal_error).action = [] { cpu_exit_program(3); };
        put_texts(m, {".RAW", ".DAT"});
        m.poke_text(Ega::dgroup, ds::mod_ext_raw_expand, ".EXP");
        m.poke_text(Ega::dgroup, ds::mod_colour_entry_name, "PALT");
        m.poke_text(Ega::dgroup, ds::mod_dither_entry_name, "DITH");
        m.set_ds_word(ds::mod_ext_table, 0x0780);  // the second loader's list: empty
        m.poke_text(Ega::dgroup, 0x0780, "");
    }
    CallResult picture(const char* name) {
        m.poke_text(Ega::dgroup, NAME, name);
        return m.call(Rid::gfx_enter_picture_module, {NAME});
    }
};

uint8_t dither_byte(int i) { return uint8_t(((i * 3 + 1) & 15) << 4 | ((i * 5 + 2) & 15)); }
Bytes dither_body() {
    Bytes b;
    for (int i = 0; i < 256; i++) b.push_back(dither_byte(i));
    return b;
}

TEST(EgaPictureLoad, AColourArchiveIsDitheredPackedAndKept) {
    WholeLoad w;
    const uint16_t width = 16, rows = 3;
    const int16_t y = 11;
    Bytes pixels;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < width; c++) pixels.push_back(uint8_t(c * 7 + r * 13 + 40));
    w.f.put("PIC.RAW", archive({{"DITH", header(16, 16, 0), dither_body()}, {"IMG ", header(width, rows, y), pixels}}));
    CallResult r = w.picture("PIC.RAW");
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    const uint16_t seg = r.regs.DX;
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(w.m.byte(Ega::dgroup, uint16_t(ds::dither_table_high + i)), dither_byte(i) >> 4) << i;
        EXPECT_EQ(w.m.byte(Ega::dgroup, uint16_t(ds::dither_table_low + i)), dither_byte(i) & 15) << i;
    }
    // The image's planes: the high nibble where column + row + y is even.
    const std::vector<Bytes> planes = unpack_entry(w.m, seg, 1);
    for (int p = 0; p < 4; p++) {
        ASSERT_EQ(planes[size_t(p)].size(), size_t(2 * rows)) << "plane " << p;
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < width; c++) {
                const uint8_t map = dither_byte(pixels[size_t(r * width + c)]);
                const uint8_t colour = ((c + r + y) & 1) ? (map & 15) : (map >> 4);
                EXPECT_EQ((planes[size_t(p)][size_t(r * 2 + c / 8)] >> (7 - (c & 7))) & 1, (colour >> p) & 1)
                    << "plane " << p << " at " << c << "," << r;
            }
    }
    EXPECT_EQ(w.m.word(seg, uint16_t(6 + 8 * 2 + w.m.word(seg, uint16_t(6 + 8 + 4)))), 2) << "bytes a plane row";
    // Kept under its name: the second load reads nothing.
    const size_t reads = ints_of(w.m, 0x3F), opens = ints_of(w.m, 0x3D);
    ASSERT_TRUE(w.m.call(Rid::mem_release_keep, {Far{0, seg}}).returned);
    r = w.picture("C:\\GAME\\PIC.RAW");
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.DX, seg);
    EXPECT_EQ(ints_of(w.m, 0x3F), reads) << "no second read";
    EXPECT_EQ(ints_of(w.m, 0x3D), opens) << "no second open";
}

TEST(EgaPictureLoad, AFourPlaneArchiveIsPackedAsItIs) {
    WholeLoad w;
    Bytes body;
    for (int i = 0; i < 4 * 3 * 6; i++) body.push_back(uint8_t(i < 30 ? 0x5A : i * 11));
    w.f.put("PLN.DAT", archive({{"PLN ", header(3, 6, 0, {1, 2, 4, 8}), body}}));
    CallResult r = w.picture("PLN");  // a bare name: found on disk under the second extension
    ASSERT_TRUE(r.returned);
    const std::vector<Bytes> planes = unpack_entry(w.m, r.regs.DX, 0);
    for (int p = 0; p < 4; p++)
        EXPECT_EQ(planes[size_t(p)], Bytes(body.begin() + 18 * p, body.begin() + 18 * (p + 1))) << "plane " << p;
}

TEST(EgaPictureLoad, TheSecondLoaderTakesTheDitherMap) {
    WholeLoad w;
    Bytes body;
    for (int i = 0; i < 4 * 2 * 2; i++) body.push_back(uint8_t(i * 29));
    const Bytes file = archive({{"SHP ", header(2, 2, 0, {1, 2, 4, 8}), body}, {"DITH", header(16, 16, 0), dither_body()}});
    w.f.put("SHP.DAT", file);
    w.m.poke_text(Ega::dgroup, NAME, "SHP.DAT");
    CallResult r = w.m.call(Rid::gfx_enter_shape_module_opt, {NAME});
    ASSERT_TRUE(r.returned);
    ASSERT_NE(r.regs.DX, 0);
    for (int i : {0, 1, 77, 255}) {
        EXPECT_EQ(w.m.byte(Ega::dgroup, uint16_t(ds::dither_table_high + i)), dither_byte(i) >> 4) << i;
        EXPECT_EQ(w.m.byte(Ega::dgroup, uint16_t(ds::dither_table_low + i)), dither_byte(i) & 15) << i;
    }
    for (size_t i = 0; i < file.size(); i++) EXPECT_EQ(w.m.byte(r.regs.DX, uint16_t(i)), file[i]) << "loaded as it is, byte " << i;
}

}  // namespace

namespace JABWELL_TEST_ID {

// The size's runs, the count and entry routines faked: the frame and the
// count's call (6); the sum's set-up and the first test (11) and each
// entry's pushes and CALL (4); after each entry 19, or 20 when its width
// leaves a part byte (the INC); then S's last 16 and the shift's call (7).
TEST(EgaShapeSizes, FourPlaneParagraphsChargeEachStep) {
    M m;
    const uint16_t widths[] = {8, 13, 16};
    for (uint16_t i = 0; i < 3; i++) {
        m.poke_word(0x7000, uint16_t(16 * i), widths[i]);
        m.poke_word(0x7000, uint16_t(16 * i + 2), 2);
    }
    std::vector<uint64_t> at;
    Fake& count = m.fake(Rid::surf_shape_table_count);
    count.action = [&] {
        at.push_back(cpu_cycles);
        cpu_regs.AX = 3;
    };
    Fake& entry = m.fake(Rid::surf_shape_table_entry);
    entry.action = [&] {
        at.push_back(cpu_cycles);
        cpu_regs.AX = uint16_t(16 * (at.size() - 2));
        cpu_regs.DX = 0x7000;
    };
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::gfx_planar_archive_paragraphs_ega, {Far{0, 0x6000}}).returned);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(at[0] - start, 6u);
    EXPECT_EQ(at[1] - at[0], 11u + 4u);
    EXPECT_EQ(at[2] - at[1], 19u + 4u) << "width 8";
    EXPECT_EQ(at[3] - at[2], 20u + 4u) << "width 13";
    EXPECT_EQ(cpu_regs.AX, uint16_t((8 * 3 + 16 + (4 * 1 * 2 + 16) + (4 * 2 * 2 + 16) + (4 * 2 * 2 + 16) + 16) >> 4));
}

}  // namespace JABWELL_TEST_ID
