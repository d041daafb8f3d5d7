// The resource decoders keep to the blocks they are handed, on the
// program's own memory manager: a stream that expands to the destination
// block's end decodes, one that would write a byte past it, or read past
// the block that holds its source, stops before it does (DX:AX = FFFF:FFFF),
// and the packed loader takes that as a damaged file; nothing outside the
// blocks handed out (and the method-2 decoder's own tables) changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/block_arena.h"
#include "game/common/tests/pack_arena.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/dos_folder.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ResUnpackRoom, Vga, Ega, Tandy, Cga);

using pack_arena::Bytes;
constexpr uint16_t NAME = 0x0700;      // the test's own place
constexpr uint16_t BLOCK = 17;          // the destination: 272 bytes
constexpr uint32_t ROOM = BLOCK * 16u;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes a;
    for (const Bytes& b : parts) a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A method-1 stream: header, escape codes, stage data.
Bytes rle(uint32_t unpacked, uint8_t flags, const Bytes& codes, const Bytes& data) {
    const uint32_t l = uint32_t(data.size());
    return cat({{1, uint8_t(unpacked), uint8_t(unpacked >> 8), uint8_t(unpacked >> 16), uint8_t(l), uint8_t(l >> 8),
                 uint8_t(l >> 16), uint8_t(l >> 24), flags},
                codes,
                data});
}
// The run stage alone with codes F0 (a run of up to 255), F1, F2 (a run
// of a 16-bit count) and F3 (three bytes).
Bytes runs(const Bytes& data) { return rle(uint32_t(ROOM), 0x84, {0xF0, 0xF1, 0xF2, 0xF3}, data); }
Bytes run16(uint16_t n, uint8_t v) { return {0xF2, uint8_t(n), uint8_t(n >> 8), v}; }
// The sequence stage (marker F1): `lead` literals, then "12 34" c times.
Bytes sequence(const Bytes& lead, uint8_t c) {
    return rle(uint32_t(ROOM), 0x02, {0xF0, 0xF1}, cat({lead, {0xF1, 0x12, 0x34, 0xF1, c}}));
}
// A method-2 stream of size s with one-bit codes for 'A' (0) and 'B' (1).
Bytes huffman(uint32_t s, const Bytes& code) {
    return cat({{2, uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), 1, 2, 'A', 'B'}, code});
}

// The method-2 decoder's tables in its code segment, as a block of their
// own: the strays leave them out.
template <class P>
void allow_tables(pack_arena::Arena<P>& a) {
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::res_unpack_huffman).seg;
    const uint16_t first = uint16_t(P::cs::huff_offsets >> 4), end = uint16_t((P::cs::huff_symbols + 256 + 15) >> 4);
    a.blocks.push_back({uint16_t(cs + first), uint16_t(end - first)});
}

// Each decoder called as the loader calls it, with its source at the very
// end of a block of its own and a destination block of 17 paragraphs after
// it: the stream that reaches the block's end (or its source's) and its
// neighbour one byte further.
TYPED_TEST(ResUnpackRoom, ADecoderStopsBeforeItLeavesItsBlocks) {
    using P = TypeParam;
    struct Case {
        const char* what;
        bool huffman;
        Bytes stream;
        bool stops;
        uint8_t first, last;  // the destination's first and last byte after a decode
    };
    const Bytes code34(34, 0x69), code8(8, 0x69);  // ABBABAAB
    const Case cases[] = {
        {"a run to the block's end", false, runs(run16(272, 0x41)), false, 0x41, 0x41},
        {"a run a byte past it", false, runs(run16(273, 0x41)), true, 0, 0},
        {"a literal at the block's last byte", false, runs(cat({run16(271, 0x41), {0x42}})), false, 0x41, 0x42},
        {"a literal past it", false, runs(cat({run16(271, 0x41), {0x42, 0x43}})), true, 0, 0},
        {"a short run to the end", false, runs(cat({run16(270, 0x41), {0xF0, 2, 0x44}})), false, 0x41, 0x44},
        {"a short run past it", false, runs(cat({run16(270, 0x41), {0xF0, 3, 0x44}})), true, 0, 0},
        {"three bytes past it", false, runs(cat({run16(270, 0x41), {0xF3, 0x45}})), true, 0, 0},
        {"a repeated string to the end", false, sequence({}, 136), false, 0x12, 0x34},
        {"a repeated string a byte past it", false, sequence({0x41}, 136), true, 0, 0},
        // An empty string once: no bytes to move up, so the run stage reads
        // from the paragraph past the destination, its count of 0 taken as
        // 65536 items: it reads on (a read only) until its writes reach the end.
        {"a sequence stage that writes nothing", false, rle(uint32_t(ROOM), 0x02, {0xF0, 0xF1}, {0xF1, 0xF1, 1}), true, 0, 0},
        {"a count of literals the source holds", false, rle(10, 0x81, {0xF0}, Bytes(10, 0x46)), false, 0x46, 0x00},
        {"a count past the source's end", false,
         [] {
             Bytes s = rle(11, 0x81, {0xF0}, Bytes(10, 0x46));
             s[4] = 11;
             return s;
         }(),
         true, 0, 0},
        {"a code to the block's end", true, huffman(272, code34), false, 'A', 'B'},
        {"a code a byte past it", true, huffman(273, cat({code34, {0}})), true, 0, 0},
        {"a code to the source's end", true, huffman(64, code8), false, 'A', 0x00},
        {"a code past the source's end", true, huffman(65, code8), true, 0, 0},
        // No code lengths counts as one: its length byte ends the head.
        {"no code lengths, the head to the source's end", true, {2, 0, 0, 0, 0, 0}, false, 0, 0},
        {"no code lengths, the length byte past it", true, {2, 0, 0, 0, 0}, true, 0, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        pack_arena::Arena<P> a(m);
        const uint16_t src_paras = uint16_t((c.stream.size() + 15) / 16);
        const uint16_t src = a.alloc("DATA.PAK", src_paras);
        const uint16_t into = uint16_t(src_paras * 16 - c.stream.size());
        for (size_t i = 0; i < c.stream.size(); i++) m.poke(src, uint16_t(into + i), {c.stream[i]});
        const uint16_t dst = a.alloc("DATA.RES", BLOCK);
        if (c.huffman) allow_tables(a);
        const auto decoder = c.huffman ? P::Rid::res_unpack_huffman : P::Rid::res_unpack_rle;
        const CallResult r = m.call(decoder, {into, src, uint16_t(0), dst, BLOCK});
        ASSERT_TRUE(r.returned) << c.what;
        EXPECT_EQ(a.strays(), "") << c.what;
        EXPECT_EQ(r.regs.DS, P::dgroup) << c.what;
        if (c.stops) {
            EXPECT_EQ(r.regs.DX, 0xFFFF) << c.what;
            EXPECT_EQ(r.regs.AX, 0xFFFF) << c.what;
            continue;
        }
        EXPECT_NE(r.regs.DX, 0xFFFF) << c.what;
        EXPECT_EQ(m.byte(dst, 0), c.first) << c.what;
        EXPECT_EQ(m.byte(dst, uint16_t(ROOM - 1)), c.last) << c.what;
    }
}

// Through the packed loader, whose block is the unpacked size and 16
// paragraphs: a stream that would leave it is a damaged file, the stop
// naming the file, under the entry that answers 0:0 for a missing one too;
// the neighbour that reaches the block's end loads.
TYPED_TEST(ResUnpackRoom, TheLoaderTakesAStreamThatLeavesItsBlockAsADamagedFile) {
    using P = TypeParam;
    struct Case {
        const char* what;
        Bytes file;
        bool damaged;
    };
    auto one_run = [](uint16_t n) { return rle(16, 0x84, {0xF0, 0xF1, 0xF2, 0xF3}, run16(n, 0x41)); };
    // 32 bytes of file, ending at the block's end: 24 code bytes, 192 codes.
    const Case cases[] = {
        {"a run to the block's end", one_run(272), false},
        {"a run a byte past it", one_run(273), true},
        {"a code to the file's end", huffman(192, Bytes(24, 0x69)), false},
        {"a code past it", huffman(193, Bytes(24, 0x69)), true},
    };
    for (const Case& c : cases)
        for (bool stops : {false, true}) {
            const std::string what = std::string(c.what) + (stops ? ", stopping" : "");
            GameMachine<P> m;
            DosFolder f;
            f.serve(m);
            pack_arena::Arena<P> a(m);
            allow_tables(a);
            block_arena::decoder_table(m);
            f.put("DATA.PAK", c.file);
            m.poke_text(P::dgroup, NAME, "DATA.PAK");
            const CallResult r = m.call(stops ? P::Rid::res_load_packed : P::Rid::res_load_packed_or_null, {NAME});
            const uint16_t high = m.ds_word(P::ds::mem_high_water);
            if (high > pack_arena::START) a.blocks.push_back({pack_arena::START, uint16_t(high - pack_arena::START)});
            EXPECT_EQ(a.strays(), "") << what;
            if (!c.damaged) {
                ASSERT_TRUE(r.returned) << what;
                EXPECT_FALSE(a.stop.hit) << what;
                EXPECT_NE(r.regs.DX, 0) << what;
                EXPECT_EQ(m.byte(r.regs.DX, 0), c.file[0] == 1 ? 0x41 : 'A') << what;
                continue;
            }
            // The stop whichever entry loads it: the game itself would
            // write past the block, where the loader answering 0:0 would
            // let a damaged file pass for a missing one.
            EXPECT_TRUE(r.exited) << what;
            EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed) << what;
            EXPECT_EQ(a.stop.arg, NAME) << what << ": the file named";
        }
}

}  // namespace JABWELL_TEST_ID
