// The loader's measure of a packed archive (its packed size and the most it
// can need) against the packer's rules walked byte by byte, recounting every
// run from each byte it starts at, on archives of short and long runs, runs
// that go on past their entry, cross the end of their segment or fill it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/cga/cga_picture_impl.h"
#include "game/cga/program.h"

namespace JABWELL_TEST_ID {

using namespace cga_picture_detail;

// The measure as first written: every run counted afresh from its start.
Sizes measure_by_recounting(uint16_t seg) {
    const uint32_t base = uint32_t(seg) << 4;
    const uint16_t n = peek_word(base + 4);
    Sizes s;
    s.packed = s.worst = uint16_t(HEAD + 8u * n);
    for (int16_t i = 0; i < int16_t(n); i++) {
        const uint32_t off = peek_word(base + HEAD + 4u * n + 4u * uint16_t(i)) |
                             uint32_t(peek_word(base + HEAD + 4u * n + 4u * uint16_t(i) + 2)) << 16;
        const uint32_t e = base + HEAD + 8u * (n & 0x7FFFu) + off;
        const uint16_t left0 = uint16_t(int32_t(int16_t(peek_word(e + 2))) * int32_t(int16_t(peek_word(e))));
        const uint16_t eseg = uint16_t(e >> 4);
        uint16_t p = uint16_t((e & 15u) + HEADER);
        auto at = [&](uint16_t o) { return (uint32_t(eseg) << 4) + o; };
        s.worst += HEADER + 2u * left0 + 1u;
        s.packed += HEADER;
        if (peek(base + HEAD + 4u * uint16_t(i)) == RAW_MARK) {
            s.packed += left0;
            continue;
        }
        uint16_t left = left0, pending = 0;
        while (left != 0) {
            const uint8_t c = peek(at(p));
            uint16_t run = 0;
            for (uint16_t q = p; peek(at(q)) == c && run < 0xFFFF; q = uint16_t(q + 1)) run++;
            int16_t r = int16_t(run);
            if (r <= SHORT_RUN && pending < left) {
                p = uint16_t(p + 1), pending = uint16_t(pending + 1);
                continue;
            }
            while (int16_t(pending) > MAX_GROUP) pending = uint16_t(pending - MAX_GROUP), left = uint16_t(left - MAX_GROUP), s.packed += 128;
            if (pending != 0) s.packed += 1u + pending, left = uint16_t(left - pending);
            if (left < uint16_t(r)) r = int16_t(left);
            while (r > MAX_GROUP) r = int16_t(r - MAX_GROUP), left = uint16_t(left - MAX_GROUP), p = uint16_t(p + MAX_GROUP), s.packed += 2;
            if (r > SHORT_RUN) s.packed += 2, left = uint16_t(left - uint16_t(r)), p = uint16_t(p + uint16_t(r));
            p = uint16_t(p + 1), pending = 1;
        }
        s.packed += 1;
    }
    return s;
}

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
        const Sizes want = measure_by_recounting(c.seg), got = measure(c.seg);
        EXPECT_EQ(got.packed, want.packed) << c.what;
        EXPECT_EQ(got.worst, want.worst) << c.what;
    }
}

// The run from each start against a plain count, in a segment of one value
// (every run cut at FFFFh, however far into an earlier one it starts) and
// in one with a single other byte, starting on, inside, past and before the
// last run counted.
TEST(CgaPictureMeasure, EachRunIsThePlainCount) {
    constexpr uint16_t SEG = 0x7000;
    const uint32_t base = uint32_t(SEG) << 4;
    auto plain = [&](uint16_t p) {
        uint32_t run = 0;
        for (uint16_t q = p; run < 0xFFFF && cpu_memory[base + q] == cpu_memory[base + p]; q = uint16_t(q + 1)) run++;
        return uint16_t(run);
    };
    const uint16_t starts[] = {0x0010, 0x0011, 0x0015, 0x8000, 0xFFFF, 0x0000, 0x000F, 0x4000, 0x4001, 0x4003, 0x3FFF};
    for (int odd : {-1, 0x4002, 0x0012}) {
        std::fill(cpu_memory + base, cpu_memory + base + 0x10000, uint8_t(7));
        if (odd >= 0) cpu_memory[base + uint32_t(odd)] = 8;
        RunCounter run_at(SEG);
        for (uint16_t p : starts) EXPECT_EQ(run_at(p), plain(p)) << "other byte at " << odd << ", start " << p;
    }
}

}  // namespace JABWELL_TEST_ID
