// The packer's measure of a packed archive (the room it needs and the entry
// it stops at) against the same walk recounting every run from each byte it
// starts at, on archives of short and long runs and of runs that go on past
// their entry, cross the end of their segment or fill it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/cga/program.h"
#include "game/common/pack_room.h"

namespace JABWELL_TEST_ID {

using namespace pack_room;

// The run as the packer counts it: afresh from every start.
struct Recounted {
    uint32_t base, end;
    Recounted(uint16_t seg, uint32_t block_end) : base(uint32_t(seg) << 4), end(block_end) {}
    static uint8_t peek(uint32_t at) { return cpu_memory[at & 0xFFFFFu]; }
    uint16_t operator()(uint16_t p) const {
        uint32_t run = 0;
        for (uint16_t q = p; run < 0xFFFF && base + q < end && peek(base + q) == peek(base + p); q = uint16_t(q + 1)) run++;
        return uint16_t(run);
    }
};

struct Entry {
    char mark;  // the name's first character; "!" keeps the entry raw
    uint16_t w, h;
    std::vector<uint8_t> pixels;  // what follows the header: the pixels and anything past them
    uint8_t filler = 0xEE;        // the header's last 12 bytes
};

// Runs of one value drawn from a few, of lengths from `shortest` to `longest`.
std::vector<uint8_t> runs(uint64_t seed, size_t size, uint32_t shortest, uint32_t longest) {
    std::vector<uint8_t> out;
    uint64_t x = seed;
    while (out.size() < size) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const size_t len = std::min<size_t>(size - out.size(), shortest + x % (longest - shortest + 1));
        out.insert(out.end(), len, uint8_t((x >> 32) % 3));
    }
    return out;
}

// The archive at seg:0, its first entry `gap` bytes into its data area, in
// memory otherwise filled with `rest`.
void write_archive(uint16_t seg, const std::vector<Entry>& entries, uint8_t rest, uint32_t gap) {
    std::fill(cpu_memory, cpu_memory + 0x100000, rest);
    for (uint16_t table : {Cga::ds::mem_table_first, Cga::ds::mem_table_last})  // no memory manager's block
        cpu_memory[cpu_linear(Cga::dgroup, table)] = cpu_memory[cpu_linear(Cga::dgroup, table) + 1] = 0;
    uint32_t at = uint32_t(seg) << 4;
    auto put = [&](uint8_t b) { cpu_memory[at++ & 0xFFFFF] = b; };
    auto word = [&](uint16_t w) { put(uint8_t(w)), put(uint8_t(w >> 8)); };
    word(0), word(0), word(uint16_t(entries.size()));
    for (const Entry& e : entries) put(uint8_t(e.mark)), put('A'), put('B'), put('C');
    uint32_t offset = gap;
    for (const Entry& e : entries) {
        word(uint16_t(offset)), word(uint16_t(offset >> 16));
        offset += 16 + uint32_t(e.pixels.size());
    }
    at += gap;
    for (const Entry& e : entries) {
        word(e.w), word(e.h);
        for (int k = 0; k < 12; k++) put(e.filler);
        for (uint8_t b : e.pixels) put(b);
    }
}

// A uniform stretch a little past 7FFFh bytes: its run reads as negative,
// so the packer takes it byte by byte until the run left is 7FFFh.
std::vector<uint8_t> with_stretch(std::vector<uint8_t> bytes, size_t from, uint8_t value) {
    std::fill(bytes.begin() + from, bytes.begin() + from + 0x8000 + 90, value);
    bytes[from + 0x8000 + 90] = uint8_t(value + 1);
    return bytes;
}

TEST(CgaPictureMeasure, TheSameSizesAsRecountingEveryRun) {
    struct Case {
        const char* what;
        uint16_t seg;
        std::vector<Entry> entries;
        uint8_t rest;
        uint32_t gap;
    } cases[] = {
        {"short and long runs, raw and empty entries", 0x3000,
         {{'a', 40, 25, runs(1, 1000, 1, 6)}, {'!', 16, 8, runs(2, 128, 1, 40)}, {'b', 0, 9, {}},
          {'c', 64, 50, runs(3, 3200, 1, 300)}, {'d', 7, 3, runs(4, 21, 4, 4)}},
         0, 0},
        {"literal groups past 127 bytes and runs past 127", 0x2000,
         {{'a', 200, 3, runs(5, 600, 1, 1)}, {'b', 100, 10, runs(6, 1000, 100, 600)}}, 0, 0},
        {"a full screen with a uniform stretch past 7FFFh", 0x1000, {{'s', 320, 200, with_stretch(runs(11, 64000, 1, 9), 9000, 1)}}, 0, 0},
        {"a stretch past 7FFFh running on past its entry", 0x4000, {{'u', 256, 129, with_stretch(runs(12, 0x8200, 1, 3), 0xF0, 4)}}, 5, 0},
        {"the last run goes on past its entry", 0x5000, {{'a', 10, 10, std::vector<uint8_t>(100, 0)}, {'b', 3, 3, runs(7, 9, 1, 2)}}, 0, 0},
        {"a segment of one value, header and all: every run is FFFFh", 0x6000, {{'f', 0x0101, 0x0101, {}, 1}}, 1, 0x100},
        {"entries crossing a segment's end and the end of memory", 0xF000,
         {{'a', 300, 200, runs(8, 60000, 2, 12)}, {'b', 90, 90, runs(9, 8100, 1, 5)}}, 2, 0x30},
    };
    for (const Case& c : cases) {
        write_archive(c.seg, c.entries, c.rest, c.gap);
        const Far src{0, c.seg}, dst{0, 0x8000};
        const Plan want = plan<Cga>(src, dst, '!', one_plane_entry<Cga, Recounted>);
        const Plan got = plan<Cga>(src, dst, '!', one_plane_entry<Cga>);
        EXPECT_EQ(got.reach, want.reach) << c.what;
        EXPECT_EQ(got.stop_at, want.stop_at) << c.what;
    }
}

// The run from each start against a plain count, in a segment of one value
// (every run cut at FFFFh, however far into an earlier one it starts) and
// in one with a single other byte, starting on, inside, past and before the
// last run counted.
TEST(CgaPictureMeasure, EachRunIsThePlainCount) {
    constexpr uint16_t SEG = 0x7000;
    const Recounted plain(SEG, UINT32_MAX);
    const uint16_t starts[] = {0x0010, 0x0011, 0x0015, 0x8000, 0xFFFF, 0x0000, 0x000F, 0x4000, 0x4001, 0x4003, 0x3FFF};
    for (int odd : {-1, 0x4002, 0x0012}) {
        std::fill(cpu_memory + plain.base, cpu_memory + plain.base + 0x10000, uint8_t(7));
        if (odd >= 0) cpu_memory[plain.base + uint32_t(odd)] = 8;
        RunCounter<Cga> run_at(SEG, UINT32_MAX);
        for (uint16_t p : starts) EXPECT_EQ(run_at(p), plain(p)) << "other byte at " << odd << ", start " << p;
    }
}

}  // namespace JABWELL_TEST_ID
