// The CGA packed picture module: the packer's groups byte for byte, raw "!"
// entries, empty entries, the run measure, and the loader's steps: a kept
// block reused, the plain copy packed, freed and moved down, an archive
// whose packed form outgrows its block given room for it, and archives
// whose packed form or claims do not fit their blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/call_times.h"
#include "game/cga/program.h"
#include "game/common/pack_room.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/pack_arena.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;
using Bytes = std::vector<uint8_t>;
constexpr uint16_t SRC = 0x5000, DST = 0x7000, PATH = 0x0500;  // the test's own places

struct Entry {
    std::string name;  // 4 characters
    uint16_t w, h;
    Bytes pixels;  // w x h, then whatever follows the entry
};

uint32_t lin(uint16_t seg) { return uint32_t(seg) << 4; }
uint16_t word_at(uint32_t a) { return uint16_t(cpu_memory[a] | cpu_memory[a + 1] << 8); }
uint32_t dword_at(uint32_t a) { return word_at(a) | uint32_t(word_at(a + 2)) << 16; }

// The archive at SRC:0; returns its size in bytes.
uint32_t write_archive(const std::vector<Entry>& entries) {
    uint32_t at = lin(SRC);
    auto put = [&](uint8_t b) { cpu_memory[at++] = b; };
    auto word = [&](uint16_t w) { put(uint8_t(w)), put(uint8_t(w >> 8)); };
    word(0x1234), word(0x0056);  // the size field: copied, never read
    word(uint16_t(entries.size()));
    for (const Entry& e : entries)
        for (char c : e.name) put(uint8_t(c));
    uint32_t offset = 0;
    for (const Entry& e : entries) {
        word(uint16_t(offset)), word(uint16_t(offset >> 16));
        offset += 16 + uint32_t(e.pixels.size());
    }
    for (const Entry& e : entries) {
        word(e.w), word(e.h);
        for (int i = 0; i < 12; i++) put(uint8_t(0xA0 + i));
        for (uint8_t b : e.pixels) put(b);
    }
    return at - lin(SRC);
}

// The renderer's table and address routines, answered as their Parts give
// them; the shrink recorded.
struct Tables {
    Fake& shrink;
    Fake& count;
    Fake& entry;
    Fake& to_linear;
    explicit Tables(M& m)
        : shrink(m.fake(Rid::mem_shrink)), count(m.fake(Rid::surf_shape_table_count)),
          entry(m.fake(Rid::surf_shape_table_entry)), to_linear(m.fake(Rid::surf_far_to_linear)) {
        Fake& count = this->count;
        count.action = [&count] { cpu_regs.AX = word_at(lin(count.calls.back().args[1]) + count.calls.back().args[0] + 4); };
        Fake& entry = this->entry;
        entry.action = [&entry] {
            const auto& a = entry.calls.back().args;
            const uint32_t t = lin(a[1]) + a[0];
            const uint32_t n = word_at(t + 4) & 0x7FFFu;
            const uint32_t e = t + 6 + 8 * n + dword_at(t + 6 + 4 * n + 4u * a[2]);
            cpu_regs.DX = uint16_t(e >> 4), cpu_regs.AX = uint16_t(e & 15);
        };
        Fake& name = m.fake(Rid::surf_shape_table_name);
        name.action = [&name] {
            const auto& a = name.calls.back().args;
            for (uint32_t k = 0; k < 4; k++)
                cpu_memory[lin(cpu_regs.DS) + uint16_t(a[3] + k)] = cpu_memory[lin(a[1]) + a[0] + 6 + 4u * a[2] + k];
        };
        Fake& to_linear = this->to_linear;
        to_linear.action = [&to_linear] {
            const uint32_t v = lin(to_linear.calls.back().args[1]) + to_linear.calls.back().args[0];
            cpu_regs.AX = uint16_t(v), cpu_regs.DX = uint16_t(v >> 16);
        };
        Fake& to_far = m.fake(Rid::surf_linear_to_far);
        to_far.action = [&to_far] {
            const uint32_t v = to_far.calls.back().args[0] | uint32_t(to_far.calls.back().args[1]) << 16;
            cpu_regs.DX = uint16_t(v >> 4), cpu_regs.AX = uint16_t(v & 15);
        };
    }
};

// Each entry's bytes after its header in the packed archive at DST, up to
// the next entry (the last: to the end of the shrunk block).
std::vector<Bytes> packed_entries(size_t n, uint16_t paragraphs) {
    const uint32_t data = lin(DST) + 6 + 8 * uint32_t(n), end = lin(DST) + 16u * paragraphs;
    std::vector<Bytes> out;
    for (size_t i = 0; i < n; i++) {
        const uint32_t from = data + dword_at(lin(DST) + 6 + 4 * uint32_t(n) + 4 * uint32_t(i)) + 16;
        const uint32_t to = i + 1 < n ? data + dword_at(lin(DST) + 6 + 4 * uint32_t(n) + 4 * uint32_t(i + 1)) : end;
        out.emplace_back(cpu_memory + from, cpu_memory + to);
    }
    return out;
}

// The reading the bitmap drawing makes of a packed entry: runs, literal
// groups, the end byte.
Bytes unpack(const Bytes& p, size_t* used = nullptr) {
    Bytes out;
    size_t i = 0;
    while (i < p.size() && p[i] != 0) {
        const uint8_t c = p[i++];
        if (c < 0x80) out.insert(out.end(), c, p.at(i++));
        else
            for (int k = 0; k < 256 - c; k++) out.push_back(p.at(i++));
    }
    if (used) *used = i + 1;
    return out;
}

Bytes repeat(uint8_t v, size_t n) { return Bytes(n, v); }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST(CgaPicturePack, GroupsByteForByte) {
    struct Case {
        const char* what;
        Bytes pixels;
        Bytes packed;
    };
    const Bytes lit5 = {1, 2, 3, 4, 5};
    const Case cases[] = {
        {"eight and eight", cat({repeat(7, 8), repeat(9, 8)}), {0x08, 7, 0xFF, 9, 0x07, 9, 0x00}},
        {"three equal stay literal", {4, 4, 4, 1, 2}, {0xFB, 4, 4, 4, 1, 2, 0x00}},
        {"all literal", lit5, {0xFB, 1, 2, 3, 4, 5, 0x00}},
        {"130 equal", cat({repeat(6, 130), {8}}), {0x7F, 6, 0xFC, 6, 6, 6, 8, 0x00}},
        {"literals before a run", cat({{1, 2}, repeat(5, 6)}), {0xFE, 1, 2, 0x06, 5, 0x00}},
        {"a run to the end", cat({{1}, repeat(3, 4)}), {0xFF, 1, 0x04, 3, 0x00}},
        {"200 literals", [] { Bytes b; for (int i = 0; i < 200; i++) b.push_back(uint8_t(i & 1 ? i : 0x80 | i)); return b; }(), {}},
    };
    for (const Case& c : cases) {
        M m;
        m.budget = 200'000'000;
        const uint16_t w = uint16_t(c.pixels.size());
        Entry e{"PICT", w, 1, cat({c.pixels, {0x55, 0x66}})};  // bytes after the entry that differ
        write_archive({e});
        Tables t(m);
        ASSERT_TRUE(m.call(Rid::mod_picture_pack, {Far{0, SRC}, Far{0, DST}}).returned) << c.what;
        ASSERT_EQ(t.shrink.count(), 1u);
        const Bytes got = packed_entries(1, t.shrink.arg(0, 2))[0];
        size_t used = 0;
        EXPECT_EQ(unpack(got, &used), c.pixels) << c.what;
        if (!c.packed.empty()) {
            EXPECT_EQ(Bytes(got.begin(), got.begin() + long(c.packed.size())), c.packed) << c.what;
        } else {
            EXPECT_EQ(got[0], 0x81) << c.what << ": a full group of 127 first";
        }
        const uint32_t total = 6 + 8 + 16 + uint32_t(used);
        EXPECT_EQ(t.shrink.arg(0, 2), (total + 15) / 16) << c.what;
        EXPECT_EQ(t.shrink.arg(0, 0), 0);
        EXPECT_EQ(t.shrink.arg(0, 1), DST);
        for (uint32_t i = 0; i < 6 + 4; i++) EXPECT_EQ(cpu_memory[lin(DST) + i], cpu_memory[lin(SRC) + i]) << i;
        for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(cpu_memory[lin(DST) + 14 + i], cpu_memory[lin(SRC) + 14 + i]) << "header";
    }
}

// After the shrink: its argument words removed, DI and SI restored, the
// frame left, RETF.
// The run count's way out after the byte that differs: the count into AX,
// POP BP and RETF.
TEST(CgaPicturePack, TheRunCountChargesItsExit) {
    M m;
    pack_arena::Arena<Cga> a(m, pack_arena::END, SRC);
    for (int i = 0; i < 5; i++) m.poke(SRC, uint16_t(i), {0x11});
    m.poke(SRC, 5, {0x12});
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::mod_picture_run_length, {Far{0, SRC}}).returned);
    EXPECT_EQ(cpu_regs.AX, 5);
    ASSERT_FALSE(charge.charges().empty());
    EXPECT_EQ(charge.charges().back(), 3u);
}

// The entry up to the count's call: PUSH BP, MOV BP,SP, SUB SP, PUSH SI,
// PUSH DI, the source's two words pushed and the CALL.
TEST(CgaPicturePack, TheEntryChargesItsFrameAndTheCountsCall) {
    M m;
    write_archive({{"PICT", 4, 1, {8, 8, 8, 8}}});
    Tables t(m);
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::mod_picture_pack, {Far{0, SRC}, Far{0, DST}}).returned);
    EXPECT_EQ(charge.cycles(), 8u);
}

// The packer's call over SRC into DST, its reads kept in seen.
CallResult pack_logged(M& m, std::vector<ReadSeen>& seen) {
    ReadLog log;
    const CallResult r = m.call(Rid::mod_picture_pack, {Far{0, SRC}, Far{0, DST}});
    seen = log.all();
    return r;
}

// The packer pushes its source and block pointers from its argument words,
// the segment word first, at each call that takes them: the count, each
// entry's look-up and name, the block's address and the shrink (the
// paragraphs first there). Its measure of the archive reads nothing of the
// program's.
TEST(CgaPicturePack, ItsPushesReadThePointersFromTheArguments) {
    M m;
    m.budget = 200'000'000;
    write_archive({{"PICT", 4, 1, {8, 8, 8, 8}}});
    Tables t(m);
    std::vector<ReadSeen> seen;
    const CallResult r = pack_logged(m, seen);
    ASSERT_TRUE(r.returned);
    const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP);
    const std::pair<uint32_t, const char*> names[] = {
        {args, "source off"}, {args + 2, "source seg"}, {args + 4, "block off"}, {args + 6, "block seg"}};
    std::vector<std::string> got;
    for (const ReadSeen& s : seen)
        for (const auto& [at, name] : names)
            if (s.linear == at) got.push_back(name);
    EXPECT_EQ(got, (std::vector<std::string>{"source seg", "source off", "source seg", "source off", "source seg",
                                             "source off", "block seg", "block off", "block seg", "block off"}));
}

// The packer keeps its pointers and counts in its frame and reads each back
// where it uses it: the output pointer and the data area pushed (segment
// word first) for their linear addresses, the directory slot, the source,
// the literal start and the entry's pointer loaded offset word first, the
// counts read as words. Two literals, then a run, so each local is used.
TEST(CgaPicturePack, ItsLocalsLiveInTheFrame) {
    M m;
    m.budget = 200'000'000;
    write_archive({{"PICT", 8, 1, {1, 2, 5, 5, 5, 5, 5, 5}}});
    Tables t(m);
    std::vector<ReadSeen> seen;
    const CallResult r = pack_logged(m, seen);
    ASSERT_TRUE(r.returned);
    const Bytes got = packed_entries(1, t.shrink.arg(0, 2))[0];
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 6), (Bytes{0xFE, 1, 2, 0x06, 5, 0x00}));
    const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;  // the arguments at BP+6
    struct Local {
        const char* what;
        int at;
        bool far;
        const char* first;  // its first reads: o the offset word, s the segment word, w a count
    };
    const Local locals[] = {
        {"output", -12, true, "so"},    {"directory slot", -16, true, "os"}, {"data area", -20, true, "so"},
        {"source", -24, true, "os"},    {"literal start", -28, true, "os"},  {"entry", -38, true, "os"},
        {"pending", -30, false, "w"},   {"run", -32, false, "w"},            {"remaining", -34, false, "w"},
    };
    for (const Local& l : locals) {
        const std::string reads = l.far ? read_letters(seen, bp, {{l.at, 'o'}, {l.at + 2, 's'}})
                                      : read_letters(seen, bp, {{l.at, 'w'}});
        EXPECT_EQ(reads.substr(0, std::string(l.first).size()), l.first) << l.what << ": " << reads;
    }
}

// A run of more than 3 loads the run word for its byte and again for the
// SUB from remaining, then once more to advance the source. One entry of
// eight equal bytes: r the run, m remaining, in the order read.
TEST(CgaPicturePack, ARunLoadsItsLengthForItsByteAndForRemaining) {
    M m;
    m.budget = 200'000'000;
    write_archive({{"PICT", 8, 1, {5, 5, 5, 5, 5, 5, 5, 5}}});
    Tables t(m);
    std::vector<ReadSeen> seen;
    const CallResult r = pack_logged(m, seen);
    ASSERT_TRUE(r.returned);
    const Bytes got = packed_entries(1, t.shrink.arg(0, 2))[0];
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{0x08, 5, 0x00}));
    const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;  // the arguments at BP+6
    // remaining's test; the run against 3; remaining against the run; the
    // run against 127 and 3; its byte, the SUB's load and remaining; the
    // source's advance; remaining's test at the loop's head again.
    EXPECT_EQ(read_letters(seen, bp, {{-32, 'r'}, {-34, 'm'}}), "mrmrrrrrmrm");
}

TEST(CgaPicturePack, TheExitAfterTheShrinkIsCharged) {
    M m;
    m.budget = 200'000'000;
    write_archive({{"PICT", 4, 1, {8, 8, 8, 8}}});
    Tables t(m);
    uint64_t shrunk = 0;
    t.shrink.action = [&shrunk] { shrunk = cpu_cycles; };
    ASSERT_TRUE(m.call(Rid::mod_picture_pack, {Far{0, SRC}, Far{0, DST}}).returned);
    ASSERT_NE(shrunk, 0u);
    EXPECT_GE(cpu_cycles - shrunk, 6u);
}

TEST(CgaPicturePack, RawAndEmptyEntriesAndTheOffsets) {
    M m;
    m.budget = 200'000'000;
    const Bytes raw = {9, 9, 9, 9, 9, 9, 1, 2};
    write_archive({{"!RAW", 4, 2, raw}, {"NONE", 0, 5, {}}, {"NEXT", 2, 2, {3, 3, 3, 3}}, {"NEGA", 0xFFFF, 0, {}}});
    Tables t(m);
    ASSERT_TRUE(m.call(Rid::mod_picture_pack, {Far{0, SRC}, Far{0, DST}}).returned);
    const std::vector<Bytes> got = packed_entries(4, t.shrink.arg(0, 2));
    EXPECT_EQ(got[0], raw) << "copied as it stands, no end byte";
    EXPECT_EQ(got[1], Bytes{0x00}) << "an empty entry: its end byte alone";
    EXPECT_EQ(got[2], (Bytes{0x04, 3, 0x00}));
    EXPECT_EQ(dword_at(lin(DST) + 6 + 16), 0u);
    EXPECT_EQ(dword_at(lin(DST) + 6 + 16 + 4), 16u + 8u);
    EXPECT_EQ(dword_at(lin(DST) + 6 + 16 + 8), 16u + 8u + 16u + 1u);
    EXPECT_EQ(got[3].at(0), 0x00) << "a negative width times 0 rows";
}

TEST(CgaPicturePack, TheRunMeasureCountsEqualBytesPastAnyEnd) {
    struct Case {
        Bytes bytes;
        uint16_t off;
        uint16_t run;
    };
    const Case cases[] = {{{5, 6}, 0, 1}, {{5, 5, 5, 6}, 0, 3}, {{0, 0, 0, 0, 0, 7}, 1, 5}, {{1, 2, 2}, 0xFFFE, 0}};
    for (const Case& c : cases) {
        M m;
        if (c.run == 0) {  // a run that crosses the end of its segment goes on at its start
            m.poke(SRC, 0xFFFE, {2, 2});
            m.poke(SRC, 0x0000, {2, 2, 2, 9});
            ASSERT_TRUE(m.call(Rid::mod_picture_run_length, {Far{0xFFFE, SRC}}).returned);
            EXPECT_EQ(cpu_regs.AX, 5);
            continue;
        }
        for (size_t k = 0; k < c.bytes.size(); k++) cpu_memory[lin(SRC) + c.off + k] = c.bytes[k];
        ASSERT_TRUE(m.call(Rid::mod_picture_run_length, {Far{c.off, SRC}}).returned);
        EXPECT_EQ(cpu_regs.AX, c.run);
    }
}

TEST(CgaPicturePack, TheRunCountEndsAtItsBlocksEndWhileTheScanRunsOn) {
    // 64 equal bytes at SRC; a block of two paragraphs there in the memory
    // manager's table cuts the count, not the scan's time.
    auto run = [](bool block, uint16_t off) {
        M m;
        pack_arena::Arena<Cga> a(m, pack_arena::END, SRC);
        if (block) a.alloc("RUN", 2);
        for (int i = 0; i < 64; i++) m.poke(SRC, uint16_t(i), {0x11});
        m.poke(SRC, 64, {0x12});
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(Rid::mod_picture_run_length, {Far{off, SRC}}).returned);
        return std::pair<uint16_t, uint64_t>{cpu_regs.AX, cpu_cycles - before};
    };
    EXPECT_EQ(run(false, 0).first, 64);
    EXPECT_EQ(run(true, 0).first, 32);
    EXPECT_EQ(run(true, 30).first, 2);
    EXPECT_EQ(run(true, 0).second, run(false, 0).second);
}

// The loader's callees: a kept block or none, the plain archive at SRC of
// the given paragraphs, the new block at DST.
struct Loader {
    std::vector<std::string> log;
    Fake* read = nullptr;
    uint16_t allocated = 0;
    uint64_t last = 0;  // the instruction count when the last callee returned
    Loader(M& m, bool kept, bool missing, uint16_t paragraphs) {
        auto logged = [this, &m](Rid id, std::function<void(Fake&)> answer) {
            Fake& f = m.fake(id);
            std::string name = Cga::addr[size_t(id)].name;
            f.action = [this, &f, name, answer] {
                log.push_back(name);
                answer(f);
                last = cpu_cycles;
            };
            return &f;
        };
        logged(Rid::mem_find_block, [](Fake&) { cpu_regs.AX = PATH + 4; });
        logged(Rid::mem_prepare_load, [kept](Fake&) { cpu_regs.AX = 0, cpu_regs.DX = kept ? 0x6800 : 0; });
        read = logged(Rid::gfx_shape_module_load_cga, [missing](Fake&) { cpu_regs.AX = 0, cpu_regs.DX = missing ? 0 : SRC; });
        logged(Rid::mem_block_size, [paragraphs](Fake&) { cpu_regs.AX = paragraphs; });
        logged(Rid::mem_alloc, [this](Fake& f) { allocated = f.calls.back().args[1], cpu_regs.AX = 0, cpu_regs.DX = DST; });
        logged(Rid::mem_free, [](Fake&) {});
        logged(Rid::mem_free_from, [](Fake&) { cpu_regs.AX = 0, cpu_regs.DX = 0x6100; });
    }
};

TEST(CgaPictureLoad, AKeptBlockIsReturnedWithoutAReadOrAPacking) {
    M m;
    Tables t(m);
    Loader l(m, true, false, 4);
    ASSERT_TRUE(m.call(Rid::mod_picture_load, {PATH}).returned);
    EXPECT_EQ(cpu_regs.DX, 0x6800);
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(l.read->count(), 0u);
    EXPECT_EQ(l.read->calls.size(), 0u);
    EXPECT_EQ(t.shrink.count(), 0u);
    EXPECT_EQ(l.log, (std::vector<std::string>{"sys_file_name_part", "mem_prepare_load"}));
}

TEST(CgaPictureLoad, AMissingFileGivesNullOnlyWhenAllowed) {
    for (uint16_t must : {0, 1}) {
        M m;
        Tables t(m);
        Loader l(m, false, true, 4);
        ASSERT_TRUE(m.call(must ? Rid::mod_picture_load : Rid::mod_picture_load_flag_cga, {PATH, uint16_t(0)}).returned);
        EXPECT_EQ(l.read->arg(0, 1), must);
        EXPECT_EQ(cpu_regs.AX | cpu_regs.DX, 0);
        EXPECT_EQ(l.log.back(), "gfx_load_shape_file_cga");
    }
}

TEST(CgaPictureLoad, PacksIntoABlockOfTheSourcesSizeThenMovesItDown) {
    M m;
    m.budget = 200'000'000;
    const uint32_t size = write_archive({{"PICT", 16, 2, repeat(4, 32)}});
    const uint16_t paragraphs = uint16_t((size + 15) / 16);
    Tables t(m);
    Loader l(m, false, false, paragraphs);
    ASSERT_TRUE(m.call(Rid::mod_picture_load_flag_cga, {PATH, uint16_t(1)}).returned);
    EXPECT_EQ(l.log, (std::vector<std::string>{"sys_file_name_part", "mem_prepare_load", "gfx_load_shape_file_cga",
                                                "mem_block_size", "mem_alloc", "mem_free", "mem_move_down"}));
    EXPECT_EQ(l.allocated, paragraphs) << "the DOS code's block";
    const Bytes got = packed_entries(1, t.shrink.arg(0, 2))[0];
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{0x20, 4, 0x00}));
    EXPECT_EQ(cpu_regs.DX, 0x6100);
}

// Each way out charges what follows its last call: a kept block's and a
// load's test of DX:AX, the last call's argument words removed, MOV SP,BP,
// POP BP and RETF.
TEST(CgaPictureLoad, EveryWayOutChargesItsTail) {
    struct Case {
        bool kept, missing;
        uint64_t least;
        const char* what;
    };
    const Case cases[] = {{true, false, 3 + 3, "a kept block"},
                          {false, true, 3 + 3, "a missing file"},
                          {false, false, 1 + 3, "the packed copy moved down"}};
    for (const Case& c : cases) {
        M m;
        m.budget = 200'000'000;
        const uint32_t size = write_archive({{"PICT", 16, 2, repeat(4, 32)}});
        Tables t(m);
        Loader l(m, c.kept, c.missing, uint16_t((size + 15) / 16));
        ASSERT_TRUE(m.call(Rid::mod_picture_load_flag_cga, {PATH, uint16_t(0)}).returned) << c.what;
        EXPECT_GE(cpu_cycles - l.last, c.least) << c.what;
    }
}

// The load pushes its path from the argument word at each call, and the
// archive and the new block from the frame, segment word first.
TEST(CgaPictureLoad, ItsPushesReadThePathAndTheKeptBlocksFromTheFrame) {
    M m;
    m.fake(Rid::mem_find_block).action = [] { cpu_regs.AX = 1; };
    m.fake(Rid::mem_prepare_load).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
    m.fake(Rid::gfx_shape_module_load_cga).action = [] { cpu_regs.AX = 0, cpu_regs.DX = SRC; };
    m.fake(Rid::mem_block_size).action = [] { cpu_regs.AX = 4; };
    m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = DST; };
    for (Rid r : {Rid::mod_picture_pack, Rid::mem_free, Rid::mem_free_from}) m.fake(r);
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        r = m.call(Rid::mod_picture_load_flag_cga, {PATH, uint16_t(1)});
        seen = log.all();
    }
    ASSERT_TRUE(r.returned);
    const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP), bp = args - 6;
    const std::pair<uint32_t, const char*> names[] = {{args, "path"}, {args + 2, "flag"}, {bp - 2, "archive seg"},
                                                      {bp - 4, "archive off"}, {bp - 6, "block seg"}, {bp - 8, "block off"}};
    std::vector<std::string> got;
    for (const ReadSeen& s : seen)
        for (const auto& [at, name] : names)
            if (s.linear == at) got.push_back(name);
    EXPECT_EQ(got, (std::vector<std::string>{"path", "flag", "path", "archive seg", "archive off", "path", "block seg",
                                             "block off", "archive seg", "archive off", "archive seg", "archive off",
                                             "block seg", "block off"}));
}

TEST(CgaPictureLoad, AnArchiveThatOutgrowsItsBlockIsPackedIntoTheGrownBlockAndMovedDown) {
    // Forty entries of two unlike pixels: a group byte and an end byte each,
    // two bytes more than the plain archive an entry.
    std::vector<Entry> entries;
    for (int i = 0; i < 40; i++) entries.push_back({"E" + std::to_string(100 + i), 2, 1, {uint8_t(i), uint8_t(i + 1)}});
    M m;
    m.budget = 500'000'000;
    pack_arena::Arena<Cga> a(m, pack_arena::END, SRC);
    const uint16_t paragraphs = uint16_t((write_archive(entries) + 15) / 16);
    const uint16_t source = a.alloc("PLAIN.PIC", paragraphs);
    ASSERT_EQ(source, SRC);
    write_archive(entries);
    m.poke_text(Cga::dgroup, PATH, "A:\\PICT.PIC");
    m.fake(Rid::gfx_shape_module_load_cga).action = [] { cpu_regs.AX = 0, cpu_regs.DX = SRC; };
    const CallResult r = m.call(Rid::mod_picture_load_flag_cga, {PATH, uint16_t(1)});
    ASSERT_TRUE(r.returned);
    a.blocks.push_back({uint16_t(SRC + paragraphs), uint16_t((6 + 8 * 40 + 40 * (16 + 4) + 15) / 16)});  // the new block, grown
    EXPECT_EQ(a.strays(), "");
    EXPECT_EQ(r.regs.DX, SRC) << "moved down where the plain copy was";
    const uint32_t base = lin(SRC) + 6 + 8 * 40;
    for (size_t i = 0; i < entries.size(); i++)
        EXPECT_EQ(pack_arena::unpack(base + dword_at(lin(SRC) + 6 + 160 + 4 * uint32_t(i)) + 16), entries[i].pixels) << i;
}

TEST(CgaPicturePack, KeepsToItsBlocks) { pack_arena::packer_keeps_to_its_blocks<Cga>(Rid::mod_picture_pack); }
TEST(CgaPicturePack, TheDifferencesTakeTheOutputsAddressFirst) {
    pack_arena::differences_take_the_output_first<Cga>(Rid::mod_picture_pack);
}
TEST(CgaPicturePack, ReadsTheHeightAndWidthAfterCopyingTheHeader) {
    pack_arena::reads_the_size_after_the_header<Cga>(Rid::mod_picture_pack);
}

// The shape module's largest entry, with 32 bytes to spare, in paragraphs;
// and its colour map.
TEST(CgaShapeModule, LargestEntryParagraphs) {
    struct Case {
        std::vector<Entry> entries;
        uint16_t paragraphs;
    };
    const Case cases[] = {
        {{}, 0},
        {{{"AAAA", 16, 2, repeat(1, 32)}, {"BBBB", 100, 3, repeat(2, 300)}, {"CCCC", 1, 1, {3}}}, 20},
        {{{"AAAA", 0xFFFF, 1, {}}}, 1},  // width -1: the product -1, 31 bytes, one paragraph
    };
    for (const Case& c : cases) {
        M m;
        write_archive(c.entries);
        Tables t(m);
        ASSERT_TRUE(m.call(Rid::mod_shape_max_entry_paragraphs, {Far{0, SRC}}).returned);
        EXPECT_EQ(cpu_regs.AX, c.paragraphs) << c.entries.size();
    }
}

TEST(CgaShapeModule, TheColourMapTakesSixteenBytes) {
    M m;
    for (int i = 0; i < 18; i++) m.poke(0x6000, uint16_t(0x0011 + i), {uint8_t(0x40 + i)});
    m.poke(Cga::dgroup, uint16_t(Cga::ds::mod_colour_map + 16), {0x99});
    ASSERT_TRUE(m.call(Rid::mod_shape_set_colour_map, {Far{0x0011, 0x6000}}).returned);
    for (int i = 0; i < 16; i++) EXPECT_EQ(m.byte(Cga::dgroup, uint16_t(Cga::ds::mod_colour_map + i)), 0x40 + i);
    EXPECT_EQ(m.byte(Cga::dgroup, uint16_t(Cga::ds::mod_colour_map + 16)), 0x99) << "nothing past the map";
}

// A run of the short run's length right after a literal group, one shorter
// and one longer, as the format's rules pack them.
TEST(CgaPicturePack, ShortRunsAfterALiteralGroupAsTheFormatPacksThem) {
    for (const pack_arena::Row& c : pack_arena::short_run_rows()) {
        M m;
        const Bytes stream = pack_arena::reference_stream(c.row, c.after, pack_arena::Rule::JOINS_A_LITERAL);
        write_archive({{"PICT", uint16_t(c.row.size()), 1, cat({c.row, c.after})}});
        Tables t(m);
        ASSERT_TRUE(m.call(Rid::mod_picture_pack, {Far{0, SRC}, Far{0, DST}}).returned) << c.what;
        ASSERT_EQ(t.shrink.count(), 1u);
        const Bytes got = packed_entries(1, t.shrink.arg(0, 2))[0];
        EXPECT_EQ(Bytes(got.begin(), got.begin() + long(std::min(got.size(), stream.size()))), stream) << c.what;
    }
}

// The room the measure asks is the bytes the packer writes, at the source
// block's end.
TEST(CgaPicturePack, TheRoomAskedIsTheBytesWritten) {
    pack_arena::room_is_what_is_written<Cga>(Rid::mod_picture_pack, pack_room::one_plane_entry<Cga>, pack_arena::one_plane_room_cases());
}

// Each stretch between two calls charges the calls' pushes, the CALL and
// the ADD SP after, on each way: a kept block, a missing file, a packing.
enum LoadWay { kept, missing, packed };

// The loader's callees on a way: the block kept, the file missing, or a
// packing into a new block; the free of the old block answers `freed_seg`.
void watch_load(M& m, CallLog& log, LoadWay way, uint16_t freed_seg) {
    watch(m, log, Rid::mem_find_block, "w", [] { cpu_regs.AX = 0x0504; });
    watch(m, log, Rid::mem_prepare_load, "w", [way] { cpu_regs.AX = 0, cpu_regs.DX = way == kept ? 0x6800 : 0; });
    watch(m, log, Rid::gfx_shape_module_load_cga, "ww", [way] { cpu_regs.AX = 0, cpu_regs.DX = way == missing ? 0 : 0x6000; });
    watch(m, log, Rid::mem_block_size, "f", [] { cpu_regs.AX = 4; });
    watch(m, log, Rid::mem_alloc, "ww", [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; });
    watch(m, log, Rid::mod_picture_pack, "ff");
    watch(m, log, Rid::mem_free, "f");
    watch(m, log, Rid::mem_free_from, "f", [freed_seg] { cpu_regs.AX = 0, cpu_regs.DX = freed_seg; });
}

TEST(CgaPictureLoad, EveryStretchChargesItsCallsAndPushes) {
    using Way = LoadWay;
    for (Way way : {kept, missing, packed}) {
        M m;
        CallLog log;
        watch_load(m, log, way, 0x6000);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::mod_picture_load_flag_cga, {PATH, uint16_t(0)}).returned) << way;
        EXPECT_EQ(log.lines.size(), way == kept ? 2u : way == missing ? 3u : 8u) << way;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << way;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << way;
    }
}

// The loader's stretches on each way. The loaded archive and the new block
// are kept in the frame: the load's result stored with its test (5), the
// new block's stored before the packer's pushes, PUSH CS and CALL (9); the
// frame's SUB SP at the entry and its MOV SP,BP on every way out.
TEST(CgaPictureLoad, EachWayChargesTheFrameThatKeepsItsPointers) {
    using Way = LoadWay;
    struct Case {
        Way way;
        std::vector<uint64_t> charges;
    };
    const Case cases[] = {
        {kept, {5, 3, 4, 3}},
        {missing, {5, 3, 4, 3, 5, 3}},
        {packed, {5, 3, 4, 3, 5, 3, 4, 9, 4, 4, 1, 3}},
    };
    for (const Case& c : cases) {
        M m;
        CallLog log;
        const Way way = c.way;
        watch_load(m, log, way, 0x6100);
        EntryCharge charge;
        const CallResult r = m.call(Rid::mod_picture_load_flag_cga, {PATH, uint16_t(0)});
        ASSERT_TRUE(r.returned) << way;
        EXPECT_EQ(charge.charges(), c.charges) << way;
        EXPECT_EQ(r.regs.DX, way == kept ? 0x6800 : way == missing ? 0 : 0x6100) << way;
    }
}

// The packer's own stretches, timed at the calls it makes (the run count
// answered by a fake that charges nothing): the head copy's set-up and its
// passes up to the first entry; the raw entry's header and bytes up to the
// next entry (the header's stores and the name test, the JMP past the
// packing, the entry loop's INC and JMP); a literal byte's pass (ADD SP,
// the run kept and tested, the pending count against remaining, INC, INC,
// JMP, then the head's test and the near call); a run's pass with nothing
// pending; an entry's last run up to the size's address (remaining 0
// tested, the end byte, INC and JMP, the entry loop's last test).
TEST(CgaPicturePack, EachStretchChargesItsSteps) {
    using Case = StretchCase<std::vector<Entry>>;
    const Case cases[] = {
        // 7 + ten head bytes of 6, the directory's 10, the entry's test, pushes and CALL 6.
        {"head copy", {{"PICT", 2, 1, {1, 2, 0x55}}}, "count", 0, "entry", 0, 7 + 10 * 6 + 10 + 6},
        // 8 for the offset's store, the header's copy (4 + 16 of 9), the 10
        // after it, the pixels' copy (4 + 4 of 9), the JMP past the packing,
        // INC, JMP; the next entry's 6.
        {"raw entry", {{"!RAW", 4, 1, {1, 2, 3, 4}}, {"NEXT", 1, 1, {7}}}, "linear", 2, "entry", 1,
         8 + 4 + 16 * 9 + 10 + 4 + 4 * 9 + 1 + 2 + 6},
        {"a literal byte", {{"PICT", 2, 1, {1, 2, 0x55}}}, "run", 0, "run", 1, 4 + 3 + 3 + 2 + 4},
        // 4; the flush's last test and the count's test 5; remaining against
        // the run 3; the long run's last test and the run's test 4; the run's
        // 7 and two bytes put (3 each); the literal start 6; the head 2 + 4.
        {"a run", {{"PICT", 16, 1, {7, 7, 7, 7, 7, 7, 7, 7, 9, 9, 9, 9, 9, 9, 9, 9, 0x55}}}, "run", 0, "run", 1,
         4 + 5 + 3 + 4 + 7 + 3 + 3 + 6 + 2 + 4},
        // as a run, then remaining 0 (2), the end byte (3), INC, JMP (2), the
        // entry loop's last test, the output's words and the CALL (5).
        {"the last run", {{"PICT", 4, 1, {5, 5, 5, 5, 0x55}}}, "run", 0, "linear", 3,
         4 + 5 + 3 + 4 + 7 + 3 + 3 + 6 + 2 + 3 + 2 + 5},
    };
    for (const Case& c : cases) {
        M m;
        m.budget = 200'000'000;
        write_archive(c.entries);
        Tables t(m);
        CallTimes at;
        auto timed = [&at](Fake& f, const char* name) {
            auto then = f.action;
            f.action = [&at, name, then] {
                at.emplace_back(name, cpu_cycles);
                if (then) then();
            };
        };
        Fake& run = m.fake(Rid::mod_picture_run_length);
        run.action = [&run] {
            const auto& a = run.calls.back().args;
            const uint32_t p = lin(a[1]) + a[0];
            uint16_t n = 0;
            while (n < 200 && cpu_memory[p + n] == cpu_memory[p]) n++;
            cpu_regs.AX = n;
        };
        timed(t.count, "count");
        timed(t.entry, "entry");
        timed(t.to_linear, "linear");
        timed(run, "run");
        ASSERT_TRUE(m.call(Rid::mod_picture_pack, {Far{0, SRC}, Far{0, DST}}).returned) << c.what;
        EXPECT_EQ(nth_call_at(at, c.to, c.to_n) - nth_call_at(at, c.from, c.from_n), c.charge) << c.what;
    }
}

}  // namespace JABWELL_TEST_ID
