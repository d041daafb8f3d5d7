// The method-2 decoder: hand-made streams, then round trips through a
// canonical encoder written here (every code length from 1 to 16, plain and
// running-sum modes, edge output sizes, pointers that cross 64 KB).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ResHuffman, Vga, Ega, Tandy, Cga);

using Bytes = std::vector<uint8_t>;

void poke_bytes(uint32_t lin, const Bytes& b) { std::copy(b.begin(), b.end(), cpu_memory + lin); }
Bytes peek(uint32_t lin, size_t n) { return Bytes(cpu_memory + lin, cpu_memory + lin + n); }

// A code: the symbols in list order with their lengths (non-decreasing).
struct Code {
    std::vector<uint8_t> symbols;
    std::vector<int> lengths;
    int max_length() const { return lengths.empty() ? 1 : lengths.back(); }
};

// The canonical encoder: counts, symbols, then each symbol's code MSB first.
Bytes encode(const Code& code, const Bytes& out, bool delta) {
    int L = code.max_length();
    std::vector<int> count(size_t(L + 2), 0);
    for (int l : code.lengths) count[size_t(l)]++;
    std::vector<uint32_t> first(size_t(L + 2), 0);
    for (int l = 1; l < L; l++) first[size_t(l + 1)] = (first[size_t(l)] + uint32_t(count[size_t(l)])) * 2;
    std::vector<std::pair<uint32_t, int>> code_of(256, {0, 0});
    std::vector<int> seen(size_t(L + 2), 0);
    for (size_t i = 0; i < code.symbols.size(); i++) {
        int l = code.lengths[i];
        code_of[code.symbols[i]] = {first[size_t(l)] + uint32_t(seen[size_t(l)]++), l};
    }
    uint32_t s = uint32_t(out.size());
    Bytes b = {2, uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(L | (delta ? 0x80 : 0))};
    for (int l = 1; l <= L; l++) b.push_back(uint8_t(count[size_t(l)]));
    b.insert(b.end(), code.symbols.begin(), code.symbols.end());
    uint32_t acc = 0;
    int nbits = 0;
    uint8_t prev = 0;
    for (uint8_t byte : out) {
        uint8_t sym = delta ? uint8_t(byte - prev) : byte;
        prev = byte;
        auto [c, l] = code_of[sym];
        EXPECT_NE(l, 0) << "symbol without a code";
        for (int i = l - 1; i >= 0; i--) {
            acc = acc << 1 | ((c >> i) & 1);
            if (++nbits == 8) b.push_back(uint8_t(acc)), acc = 0, nbits = 0;
        }
    }
    if (nbits) b.push_back(uint8_t(acc << (8 - nbits)));
    return b;
}

// Every length from 1 to 16: lengths 1, 2, ..., 15, 16, 16 (a complete code).
Code every_length() {
    Code c;
    for (int l = 1; l <= 16; l++) c.symbols.push_back(uint8_t(0x30 + l)), c.lengths.push_back(l);
    c.symbols.push_back(0xFF), c.lengths.push_back(16);
    return c;
}

// A random complete code over n symbols, no code longer than 16 bits.
Code random_code(std::mt19937& rng, int n) {
    std::vector<int> depth = {0};
    while (int(depth.size()) < n) {
        size_t i = rng() % depth.size();
        if (depth[i] >= 16) continue;
        depth[i]++;
        depth.push_back(depth[i]);
    }
    if (n == 1) depth[0] = 1;
    std::sort(depth.begin(), depth.end());
    std::vector<uint8_t> syms(256);
    for (int i = 0; i < 256; i++) syms[size_t(i)] = uint8_t(i);
    std::shuffle(syms.begin(), syms.end(), rng);
    Code c;
    for (int i = 0; i < n; i++) c.symbols.push_back(syms[size_t(i)]), c.lengths.push_back(depth[size_t(i)]);
    return c;
}

// Output bytes whose symbols (running differences in delta mode) come from the code.
Bytes sample(std::mt19937& rng, const Code& c, size_t n, bool delta) {
    Bytes out(n);
    uint8_t prev = 0;
    for (size_t i = 0; i < n; i++) {
        uint8_t sym = c.symbols[rng() % c.symbols.size()];
        out[i] = delta ? uint8_t(prev + sym) : sym;
        prev = out[i];
    }
    return out;
}

struct Place {
    uint16_t src_seg, src_off, dst_seg, dst_off;
};
constexpr Place PLAIN{0x7000, 0x0000, 0x5000, 0x0000};

template <class P>
CallResult unpack(GameMachine<P>& m, const Bytes& stream, Place p) {
    m.budget = 100'000'000;
    poke_bytes(RoutineMachine::lin(p.src_seg, p.src_off), stream);
    return m.call(P::Rid::res_unpack_huffman, {p.src_off, p.src_seg, p.dst_off, p.dst_seg, 0x1234});
}

// The room checks before the set-up are the host's: the decoder's first
// reads are its arguments, the source's and the destination's words, then
// the stream's size word and byte, the mode byte and the counts, in the
// steps' order; the block's size is never read.
TYPED_TEST(ResHuffman, TheRoomChecksLeaveNoReads) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    const Bytes stream = {2, 8, 0, 0, 1, 2, 'A', 'B', 0x69};
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(unpack(m, stream, PLAIN).returned);
        seen = log.all();
    }
    const uint32_t bp = M::lin(cpu_regs.SS, uint16_t(M::STACK_TOP - 10 - 6));
    const uint32_t head = M::lin(PLAIN.src_seg, PLAIN.src_off);
    std::vector<std::string> first;
    for (const ReadSeen& r : seen) {
        if (r.linear >= bp + 6 && r.linear < bp + 16) first.push_back("arg " + std::to_string(r.linear - bp));
        if (r.linear >= head && r.linear < head + 6) first.push_back("stream " + std::to_string(r.linear - head));
        if (first.size() == 8) break;
    }
    EXPECT_EQ(first, (std::vector<std::string>{"arg 6", "arg 8", "arg 10", "arg 12", "stream 1", "stream 3",
                                               "stream 4", "stream 5"}));
}

// The mode byte is read by its one TEST, which picks the loop; the count
// of bytes left by its DEC each byte, and its high word where the low one
// reaches 0. The charges and the loop's own way look ahead at neither.
// Letters: m the mode, o and h the count's low and high words.
TYPED_TEST(ResHuffman, TheModeAndTheCountAreReadByTheirSteps) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    const Bytes stream = {2, 8, 0, 0, 1, 2, 'A', 'B', 0x69};
    const uint32_t bp = M::lin(cpu_regs.SS, uint16_t(M::STACK_TOP - 10 - 6));
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(unpack(m, stream, PLAIN).returned);
        seen = read_letters(log.all(), bp, {{-10, 'm'}, {-2, 'o'}, {-4, 'h'}});
    }
    // The set-up's own reads of the size come before the TEST.
    EXPECT_EQ(seen.substr(seen.find('m')), "m" + std::string(9, 'o') + "h");
}

TYPED_TEST(ResHuffman, HandMadeStreams) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        Bytes stream;
        Bytes out;
        uint16_t bx;  // the bit reader's pointer at the end: the next code byte it would fetch
        uint16_t code;  // the first code byte's offset
        const char* why;
    };
    const Case cases[] = {
        {{2, 8, 0, 0, 1, 2, 'A', 'B', 0x69}, {'A', 'B', 'B', 'A', 'B', 'A', 'A', 'B'}, 10, 8, "one bit per symbol"},
        {{2, 3, 0, 0, 0x82, 1, 1, 0x01, 0xFF, 0x20}, {0x01, 0x02, 0x01}, 11, 9, "delta: 01 01 FF"},
        // Lengths 1, 2, 3, 3: codes 0, 10, 110, 111; 11 bits, one byte fetched after the first two.
        {{2, 5, 0, 0, 3, 1, 1, 2, 'a', 'b', 'c', 'd', 0xB3, 0xC0}, {'b', 'c', 'a', 'd', 'b'}, 15, 12, "three lengths"},
    };
    for (const Case& c : cases) {
        M m;
        Bytes stream = c.stream;
        stream.insert(stream.end(), {0, 0});
        cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222;
        cpu_regs.DF = 1;
        CallResult r = unpack(m, stream, PLAIN);
        EXPECT_TRUE(r.returned) << c.why;
        EXPECT_EQ(peek(RoutineMachine::lin(0x5000, 0), c.out.size() + 1),
                  [&] { Bytes b = c.out; b.push_back(0); return b; }())
            << c.why;
        EXPECT_EQ(r.regs.AX, c.out.size());
        EXPECT_EQ(r.regs.DX, 0);
        EXPECT_EQ(r.regs.BX, c.bx) << c.why;
        // Below the 528 bytes of locals: DI, SI, then DS.
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 5 - 4 - 2);
        EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 528 - 2)), 0x2222) << "DI first";
        EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 528 - 4)), 0x1111);
        EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 528 - 6)), P::dgroup) << "DS last";
        // After the symbols' copy the first code byte's offset is pushed,
        // and popped into BX where the bit reader starts.
        EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 528 - 8)), c.code) << c.why;
        EXPECT_EQ(r.regs.SI, 0x1111);
        EXPECT_EQ(r.regs.DI, 0x2222);
        EXPECT_EQ(r.regs.DS, P::dgroup);
        EXPECT_EQ(r.regs.DF, 0);
    }
}

// The fast table takes its symbols from the first length's offset word in
// the code segment, read back after the tables are built: an offset word
// changed by the time its length's limit is stored sends the short codes to
// the symbols it names.
TYPED_TEST(ResHuffman, TheFastTableReadsItsFirstSymbolFromTheOffsetTable) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    const uint16_t CS = M::far_to(P::Rid::res_unpack_huffman).seg;
    m.poke(CS, uint16_t(P::cs::huff_symbols + 2), {'C'});
    static uint32_t offset_word;
    offset_word = RoutineMachine::lin(CS, P::cs::huff_offsets);
    cpu_write_watch_hook = [](uint32_t, uint16_t) {  // limit[1]'s store: offset[1] is written
        const uint16_t moved = uint16_t(cpu_memory[offset_word] | cpu_memory[offset_word + 1] << 8) + 1;
        cpu_memory[offset_word] = uint8_t(moved), cpu_memory[offset_word + 1] = uint8_t(moved >> 8);
    };
    cpu_set_write_watch(RoutineMachine::lin(CS, P::cs::huff_limits));
    const CallResult r = unpack(m, {2, 4, 0, 0, 1, 2, 'A', 'B', 0x50, 0, 0}, PLAIN);
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(peek(RoutineMachine::lin(PLAIN.dst_seg, PLAIN.dst_off), 4), (Bytes{'B', 'C', 'B', 'C'}));
}

// The counts' pointer for the fast table ([BP-14]) is kept at the set-up,
// with SI past the head: before the code tables are written in the code
// segment and before the symbols are copied there.
TYPED_TEST(ResHuffman, TheCountsPointerIsKeptBeforeTheTables) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    const uint16_t CS = M::far_to(P::Rid::res_unpack_huffman).seg;
    m.poke(CS, P::cs::huff_offsets, {0xEE, 0xEE});
    m.poke(CS, P::cs::huff_symbols, {0xEE});
    static uint32_t offset_word, symbol;
    static int stores;
    static bool tables_untouched;
    offset_word = RoutineMachine::lin(CS, P::cs::huff_offsets);
    symbol = RoutineMachine::lin(CS, P::cs::huff_symbols);
    stores = 0, tables_untouched = false;
    cpu_write_watch_hook = [](uint32_t, uint16_t value) {
        if (stores++ == 0)
            tables_untouched = value == PLAIN.src_off + 5 && cpu_memory[offset_word] == 0xEE &&
                               cpu_memory[offset_word + 1] == 0xEE && cpu_memory[symbol] == 0xEE;
    };
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 5 - 4 - 2);
    cpu_set_write_watch(RoutineMachine::lin(cpu_regs.SS, uint16_t(bp - 14)));
    const CallResult r = unpack(m, {2, 4, 0, 0, 1, 2, 'A', 'B', 0x50, 0, 0}, PLAIN);
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(peek(RoutineMachine::lin(PLAIN.dst_seg, PLAIN.dst_off), 4), (Bytes{'A', 'B', 'A', 'B'}));
    EXPECT_GE(stores, 1);
    EXPECT_TRUE(tables_untouched) << "[BP-14] first stored after the code tables";
}

// The finish: MOV AX,[BP-6]; MOV DX,[BP-8]; POP DS; POP SI; POP DI;
// MOV SP,BP; POP BP; RETF, eight instructions in the last run, after the
// last byte's store (a plain and a running-sum stream) or at once for a
// size of 0.
TYPED_TEST(ResHuffman, TheFinishChargesItsEightInstructions) {
    using P = TypeParam;
    const Bytes streams[] = {{2, 8, 0, 0, 1, 2, 'A', 'B', 0x69, 0, 0},
                             {2, 3, 0, 0, 0x82, 1, 1, 0x01, 0xFF, 0x20, 0, 0},
                             {2, 0, 0, 0, 1, 2, 'A', 'B', 0, 0}};
    for (const Bytes& stream : streams) {
        GameMachine<P> m;
        std::vector<uint64_t> charges;
        CallResult r;
        {
            EntryCharge charge;
            r = unpack(m, stream, PLAIN);
            charges = charge.charges();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, stream[1]);
        ASSERT_FALSE(charges.empty());
        EXPECT_EQ(charges.back(), 8u) << int(stream[1]);
    }
}

// The byte loops' blocks, from the first byte's lookup to the finish, by
// place and charge. A short code: the lookup at the loop's head (3), the
// store and the length's compare (6), a refill when the length passes the
// pending bits (8), the rotate and the destination's wrap test (4), the
// count (DEC, JNZ: 2; 4 when the low word reaches 0; 5 with the last jump
// to the finish; the running sum keeps its byte first, 1 more, and adds
// the previous byte to each symbol before its store, 1 more). A long
// code: its path's set-up (7), each bit's pass (10, 14 where it loads the
// next byte), the found symbol's store (12), the pass that loads and leaves
// (8) and the leave (5), then the short code's tail; in the plain loop a
// pass that loads takes one more, the out-of-line load's JMP back to the CH
// test (the ten bytes from 8043h to 804Dh hold only the two tests). Where
// a program's text names these places the blocks carry them; the others
// stand at the entry.
TYPED_TEST(ResHuffman, TheByteLoopsChargeTheirBlocksAtTheirPlaces) {
    using P = TypeParam;
    using M = GameMachine<P>;
    enum W { E, LOOP, REFILL, TAIL, COUNT, LONG, BITS, LEAVE, FINISH };
    struct Block {
        W at;
        uint64_t charge;
    };
    struct Case {
        Bytes stream;
        Bytes out;
        std::vector<Block> blocks;
        const char* why;
    };
    const Bytes three{2, 5, 0, 0, 3, 1, 1, 2, 'a', 'b', 'c', 'd', 0xB3, 0xC0, 0, 0};
    Bytes three_delta = three;
    three_delta[4] |= 0x80;
    const Code nine{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}};
    const std::vector<Block> short_code{{LOOP, 3}, {E, 6}, {TAIL, 4}, {COUNT, 2}};
    const std::vector<Block> refilled{{LOOP, 3}, {E, 6}, {REFILL, 8}, {TAIL, 4}, {COUNT, 2}};
    const std::vector<Block> last{{LOOP, 3}, {E, 6}, {TAIL, 4}, {COUNT, 5}, {FINISH, 8}};
    const std::vector<Block> long_code{{LOOP, 3}, {LONG, 7}, {BITS, 10}, {E, 12}, {BITS, 8}, {LEAVE, 5}, {TAIL, 4}, {COUNT, 2}};
    // After an 8-bit code no bit is pending: the long path's first pass
    // loads the next byte first (4 more).
    const std::vector<Block> long_loading{{LOOP, 3}, {LONG, 7}, {BITS, 14}, {E, 12}, {BITS, 8}, {LEAVE, 5}, {TAIL, 4}, {COUNT, 2}};
    const auto join = [](std::initializer_list<std::vector<Block>> parts) {
        std::vector<Block> v;
        for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const Case cases[] = {
        {three, {'b', 'c', 'a', 'd', 'b'}, join({short_code, short_code, short_code, refilled, last}), "plain, three lengths"},
        {three_delta, {'b', uint8_t('b' + 'c'), uint8_t('b' + 'c' + 'a'), uint8_t('b' + 'c' + 'a' + 'd'), uint8_t('b' + 'c' + 'a' + 'd' + 'b')},
         join({short_code, short_code, short_code, refilled, last}), "running sum, three lengths"},
        {encode(nine, {9, 1}, false), {9, 1}, join({long_code, last}), "plain, a 9-bit code"},
        {encode(nine, {9, 10}, true), {9, 10}, join({long_code, last}), "running sum, a 9-bit code"},
        {encode(nine, {8, 9, 1}, false), {8, 9, 1}, join({short_code, long_loading, last}), "plain, 8 bits then 9"},
    };
    for (const Case& c : cases) {
        const bool delta = c.stream[4] & 0x80;
        const uint16_t entry = M::far_to(P::Rid::res_unpack_huffman).off;
        const auto place = [&](W w) -> uint16_t {
            if constexpr (requires { P::cs::huff_tables; }) {
                switch (w) {
                    case E: return entry;
                    case LOOP: return delta ? P::cs::huff_delta_loop : P::cs::huff_plain_loop;
                    case REFILL: return delta ? P::cs::huff_delta_refill : entry;
                    case TAIL: return delta ? entry : P::cs::huff_plain_tail;
                    case COUNT: return delta ? P::cs::huff_delta_count : P::cs::huff_plain_count;
                    case LONG: return delta ? P::cs::huff_delta_long : P::cs::huff_plain_long;
                    case BITS: return delta ? entry : P::cs::huff_plain_long_loop;
                    case LEAVE: return delta ? entry : P::cs::huff_plain_leave;
                    case FINISH: return P::cs::huff_finish;
                }
            }
            return entry;
        };
        M m;
        std::vector<uint16_t> offsets;
        std::vector<uint64_t> charges;
        CallResult r;
        {
            EntryCharge charge;
            r = unpack(m, c.stream, PLAIN);
            offsets = charge.offsets(), charges = charge.charges();
        }
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(peek(RoutineMachine::lin(PLAIN.dst_seg, PLAIN.dst_off), c.out.size()), c.out) << c.why;
        ASSERT_GE(offsets.size(), c.blocks.size()) << c.why;
        const size_t from = offsets.size() - c.blocks.size();
        for (size_t i = 0; i < c.blocks.size(); i++) {
            const Block& b = c.blocks[i];
            const bool loads = b.at == BITS && b.charge != 10;
            const uint64_t charge =
                b.charge + ((b.at == COUNT || b.at == E) && delta ? 1 : 0) + (loads && !delta ? 1 : 0);
            EXPECT_EQ(offsets[from + i], place(b.at)) << c.why << ", block " << i;
            EXPECT_EQ(charges[from + i], charge) << c.why << ", block " << i;
        }
    }
}

// The set-up's steps: the first pass of the code tables, the symbols' copy,
// the prefix tables, the long-code marking and the start each begin a block
// at the place a program's text names (the entry where none is named).
TYPED_TEST(ResHuffman, TheSetUpStepsBeginTheirBlocksAtTheirPlaces) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const uint16_t entry = M::far_to(P::Rid::res_unpack_huffman).off;
    std::vector<uint16_t> want(5, entry);
    if constexpr (requires { P::cs::huff_tables; })
        want = {P::cs::huff_tables, P::cs::huff_copy, P::cs::huff_prefix, P::cs::huff_mark_loop, P::cs::huff_start};
    M m;
    std::vector<uint16_t> offsets;
    {
        EntryCharge charge;
        // Two lengths: the tables' loop runs twice; the fast table marks no entry.
        ASSERT_TRUE(unpack(m, {2, 2, 0, 0, 2, 1, 2, 'a', 'b', 'c', 0x60, 0, 0}, PLAIN).returned);
        offsets = charge.offsets();
    }
    // The entry's block, two table passes, then the copy, the prefix tables'
    // set-up, their blocks, the marking and the start.
    ASSERT_GE(offsets.size(), 8u);
    EXPECT_EQ(offsets[1], want[0]) << "the code tables' first pass";
    EXPECT_EQ(offsets[2], entry) << "the tables' second pass starts at the loop's head, no named place";
    EXPECT_EQ(offsets[3], want[1]);
    EXPECT_EQ(offsets[4], want[2]);
    const auto at = [&](uint16_t ip) { return std::find(offsets.begin() + 5, offsets.end(), ip) - offsets.begin(); };
    if constexpr (requires { P::cs::huff_tables; }) {
        EXPECT_LT(at(want[3]), at(want[4])) << "the marking, then the start";
        EXPECT_LT(size_t(at(want[4])), offsets.size());
    }
}

// The set-up's stretches, each by what its steps need: the entry's frame,
// its header loads and stores and the tables' registers (23); each code
// table pass (12); the symbols' copy with its PUSH SI (6, the REP MOVSB's
// bytes with the next block); the fast table's depth, p, the entries a
// code, DI and BL (7); each length's count read and test (5), each code's
// symbol and count (5) and its entries, 4 each (store, store, INC, LOOP),
// the length's step and test (4); the marking's head (CMP, JZ: 2, the
// fourteen bytes from its place to the start's holding a pass of 5).
TYPED_TEST(ResHuffman, TheSetUpChargesEachStep) {
    using P = TypeParam;
    GameMachine<P> m;
    std::vector<uint64_t> charges;
    {
        EntryCharge charge;
        // Lengths 1 and 2: one code of 1 bit (128 entries), two of 2 bits
        // (64 each); nothing is left to mark.
        ASSERT_TRUE(unpack(m, {2, 2, 0, 0, 2, 1, 2, 'a', 'b', 'c', 0x60, 0, 0}, PLAIN).returned);
        charges = charge.charges();
    }
    const std::vector<uint64_t> want = {23, 12, 12, 6, 7 + 3, 5, 5, 4 + 4 * 128, 5, 5, 5 + 4 * 64, 4 + 4 * 64, 2};
    ASSERT_GE(charges.size(), want.size());
    EXPECT_EQ(std::vector<uint64_t>(charges.begin(), charges.begin() + std::ptrdiff_t(want.size())), want);

    // One code of one bit: 128 entries marked, each its store, INC SI and
    // JMP back with the next head's CMP and JZ (5), counted with the start;
    // the start 8 to the plain loop that follows it, 9 to the running sum's,
    // a JMP away.
    for (uint8_t mode : {uint8_t(0x01), uint8_t(0x81)}) {
        GameMachine<P> m1;
        {
            EntryCharge charge;
            ASSERT_TRUE(unpack(m1, {2, 1, 0, 0, mode, 1, 'a', 0x00, 0, 0}, PLAIN).returned);
            charges = charge.charges();
        }
        const uint64_t start = mode & 0x80 ? 9 : 8;
        const std::vector<uint64_t> one = {23, 12, 6, 7 + 1, 5, 5, 4 + 4 * 128, 2, start + 5 * 128};
        ASSERT_GE(charges.size(), one.size());
        EXPECT_EQ(std::vector<uint64_t>(charges.begin(), charges.begin() + std::ptrdiff_t(one.size())), one)
            << int(mode);
    }
}

// Where the source's offset wraps while a short code's refill fetches a
// code byte, or the destination's after a store, the segment's step
// (through a register, ADD 1000h, back) and its JMP back cost 4 more than
// the same stream at the same addresses with offsets that do not wrap: the
// step lies out of line (the refill's fifteen bytes at 80BEh and the tail's
// eight from 8000h hold no more than their jumps to it).
TYPED_TEST(ResHuffman, EachSegmentStepIsCharged) {
    using P = TypeParam;
    Bytes stream{2, 100, 0, 0, 1, 2, 'A', 'B'};
    for (int i = 0; i < 16; i++) stream.push_back(0x55);
    const auto cost = [&](Place p) {
        GameMachine<P> m;
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(unpack(m, stream, p).returned);
        return cpu_cycles - before;
    };
    const uint64_t plain = cost({0x6FFF, 0x0000, 0x4FFF, 0x0000});
    EXPECT_EQ(cost({0x6000, 0xFFF0, 0x4FFF, 0x0000}), plain + 4) << "the source steps once";
    EXPECT_EQ(cost({0x6FFF, 0x0000, 0x4000, 0xFFC0}), plain + 4) << "the destination steps once";
}

// The loops poll at their back edges only: the code tables', the fast
// table's lengths, codes and each code's entries test after the pass (one
// back edge fewer than passes), the long-code marking before it (one a
// marked entry); the byte loop counts after each byte (one fewer than the
// bytes), a long code's bit loop jumps back once more when its symbol is
// found (its length less 8), and its leave jumps back to the short code's
// tail (8000h, before the leave at 804Dh). Where a program's text places a
// byte loop's head, its polls go there.
TYPED_TEST(ResHuffman, LoopsPollAtTheirBackEdges) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        Bytes stream;
        Bytes out;
        size_t polls, byte_loop_polls;
        const char* why;
    };
    // Lengths 1 to 8 one code each and two of 9 bits (1FEh and 1FFh); the
    // output is a 9-bit code, then a 1-bit one.
    const Code nine{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}};
    Bytes nine_stream = encode(nine, {9, 1}, false);
    const Case cases[] = {
        // 128 entries a code, 127 back edges each, and one between the codes.
        {{2, 8, 0, 0, 1, 2, 'A', 'B', 0x69}, {'A', 'B', 'B', 'A', 'B', 'A', 'A', 'B'}, 1 + 254 + 7, 7, "one bit per symbol"},
        // Two length back edges in each table; entries 127 + 63 + 2 x 31, one code back edge.
        {{2, 5, 0, 0, 3, 1, 1, 2, 'a', 'b', 'c', 'd', 0xB3, 0xC0}, {'b', 'c', 'a', 'd', 'b'}, 2 + 2 + 252 + 1 + 4, 4,
         "three lengths"},
        // 8 + 7 length back edges, 247 entries' back edges, one marked entry, a 9-bit code's one, its
        // leave's and a byte's.
        {nine_stream, {9, 1}, 8 + 7 + 247 + 1 + 1 + 1 + 1, 1, "a long code"},
    };
    Ip loop{GameMachine<P>::far_to(P::Rid::res_unpack_huffman).off};
    if constexpr (requires { P::cs::huff_plain_loop; }) loop = Ip{P::cs::huff_plain_loop};
    for (const Case& c : cases) {
        M m;
        Bytes stream = c.stream;
        stream.insert(stream.end(), {0, 0});
        poke_bytes(RoutineMachine::lin(PLAIN.src_seg, PLAIN.src_off), stream);
        PollTrail trail(m.traces);
        CallResult r = m.call(P::Rid::res_unpack_huffman, {PLAIN.src_off, PLAIN.src_seg, PLAIN.dst_off, PLAIN.dst_seg, 0x1234});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(peek(RoutineMachine::lin(0x5000, 0), c.out.size()), c.out) << c.why;
        EXPECT_EQ(trail.polls.size(), c.polls) << c.why;
        if constexpr (requires { P::cs::huff_plain_loop; }) {
            size_t at_loop = 0;
            for (const PollTrail::Poll& p : trail.polls) at_loop += p.target == loop.value;
            EXPECT_EQ(at_loop, c.byte_loop_polls) << c.why;
        }
    }
}

// A stream that lists no code lengths is taken as one of length 1: both
// table loops run once and read length 1's count, so its codes decode.
TYPED_TEST(ResHuffman, NoLengthsIsOneLength) {
    using P = TypeParam;
    GameMachine<P> m;
    CallResult r = unpack(m, {2, 4, 0, 0, 0x00, 2, 'A', 'B', 0x50, 0, 0}, PLAIN);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(peek(RoutineMachine::lin(0x5000, 0), 4), (Bytes{'A', 'B', 'A', 'B'}));
}

TYPED_TEST(ResHuffman, TablesLiveInTheCodeSegmentAndNothingElseIsWritten) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    const uint16_t CS = M::far_to(P::Rid::res_unpack_huffman).seg;  // the decoder's code segment
    std::mt19937 rng(7);
    Code c = every_length();
    Bytes out = sample(rng, c, 300, false);
    CallResult r = unpack(m, encode(c, out, false), PLAIN);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(peek(RoutineMachine::lin(0x5000, 0), out.size()), out);
    // Limits: first code of each length plus its count.
    uint32_t first = 0;
    for (int l = 1; l <= 16; l++) {
        uint32_t count = l < 16 ? 1 : 2;
        EXPECT_EQ(m.word(CS, uint16_t(P::cs::huff_limits + 2 * (l - 1))), uint16_t(first + count)) << l;
        EXPECT_EQ(m.byte(CS, uint16_t(P::cs::huff_symbols + l - 1)), c.symbols[size_t(l - 1)]);
        first = (first + count) * 2;
    }
    ByteRanges w = m.writes();
    uint32_t tables = RoutineMachine::lin(CS, P::cs::huff_offsets);
    for (auto [at, n] : w) {
        bool in_tables = at >= tables && at + n <= tables + 0x140;
        bool in_output = at >= 0x50000 && at + n <= 0x50000 + out.size();
        EXPECT_TRUE(in_tables || in_output) << std::hex << at << " " << n;
    }
}

TYPED_TEST(ResHuffman, RoundTripsOfEverySize) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const uint32_t sizes[] = {0, 1, 0xFFFF, 0x10000, 0x10001};
    std::mt19937 rng(99);
    for (uint32_t n : sizes) {
        for (bool delta : {false, true}) {
            M m;
            Code c = every_length();
            Bytes out = sample(rng, c, n, delta);
            std::fill(cpu_memory + 0x50000, cpu_memory + 0x50000 + n + 16, 0xEE);
            CallResult r = unpack(m, encode(c, out, delta), PLAIN);
            ASSERT_TRUE(r.returned) << n;
            EXPECT_EQ(uint32_t(r.regs.DX) << 16 | r.regs.AX, n);
            EXPECT_TRUE(peek(0x50000, n) == out) << n << (delta ? " delta" : "");
            EXPECT_EQ(cpu_memory[0x50000 + n], 0xEE) << "exactly S bytes";
        }
    }
}

TYPED_TEST(ResHuffman, RandomCodesAcrossSegmentBoundaries) {
    using P = TypeParam;
    using M = GameMachine<P>;
    std::mt19937 rng(2024);
    // The source starts in a segment's last 512 bytes (its tables fit) and the output halfway
    // through one: both run on into the next 64 KB.
    const Place across{0x7000, 0xFE00, 0x5000, 0x8000};
    for (int round = 0; round < 6; round++) {
        M m;
        int n = round == 0 ? 1 : round == 1 ? 2 : round == 2 ? 256 : 1 + int(rng() % 256);
        Code c = random_code(rng, n);
        bool delta = round % 2 == 1;
        Bytes out = sample(rng, c, 0x9000, delta);
        CallResult r = unpack(m, encode(c, out, delta), across);
        ASSERT_TRUE(r.returned) << round;
        EXPECT_TRUE(peek(RoutineMachine::lin(0x5000, 0x8000), out.size()) == out)
            << "round " << round << " with " << n << " symbols up to " << c.max_length() << " bits";
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

// Streams that break the code's limits still decode S bytes and write only
// the code segment's tables (however many lengths they count) and the
// output; more symbols than the list holds is a damaged stream, stopped
// before anything is written.
// The codes of one length are counted down in a byte and the fast table's
// loop over them goes back while the count left is above 0 as a signed
// byte: up to 128 codes of length 8 fill an entry each, a count of 129 or
// more fills only the first, the other entries keep the long-code mark.
TYPED_TEST(ResHuffman, TheFastTableCountsALengthsCodesInASignedByte) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        uint8_t count;  // codes of length 8 (the only length)
        int filled;     // fast entries given length 8
    };
    for (Case c : {Case{127, 127}, Case{128, 128}, Case{129, 1}, Case{255, 1}}) {
        SCOPED_TRACE(int(c.count));
        M m;
        Bytes stream = {2, 1, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, c.count};
        for (int i = 0; i < c.count; i++) stream.push_back(uint8_t(0x40 + i));
        stream.insert(stream.end(), {0x00, 0x00, 0x00});  // code 0: the first symbol
        const CallResult r = unpack(m, stream, PLAIN);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.byte(PLAIN.dst_seg, PLAIN.dst_off), 0x40);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 5 - 4 - 2);
        const Bytes lengths = peek(RoutineMachine::lin(r.regs.SS, uint16_t(bp - 528)), 256);
        Bytes want(256, 64);
        std::fill(want.begin(), want.begin() + c.filled, 8);
        EXPECT_EQ(lengths, want);
    }
}

TYPED_TEST(ResHuffman, MalformedCodeTablesStayInsideTheirPlaces) {
    using P = TypeParam;
    using M = GameMachine<P>;
    Bytes over_full = {2, 0x40, 0, 0, 2, 200, 100};
    for (int i = 0; i < 300; i++) over_full.push_back(uint8_t(i));
    Bytes full = {2, 0x40, 0, 0, 2, 156, 100};
    for (int i = 0; i < 256; i++) full.push_back(uint8_t(i));
    Bytes no_lengths = {2, 0x40, 0, 0, 0, 1, 'x', 0x55, 0x55};
    Bytes too_long = {2, 0x40, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'z', 0xFF, 0xFF};
    Bytes incomplete = {2, 0x40, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'q', 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        const Bytes& s;
        bool stops;
    };
    for (const Case& c : {Case{over_full, true}, Case{full, false}, Case{no_lengths, false}, Case{too_long, false},
                          Case{incomplete, false}}) {
        M m;
        const uint16_t CS = M::far_to(P::Rid::res_unpack_huffman).seg;
        const uint32_t tables = RoutineMachine::lin(CS, P::cs::huff_offsets);
        const uint32_t tables_end = RoutineMachine::lin(CS, uint16_t(P::cs::huff_symbols + 256));
        Bytes stream = c.s;
        stream.resize(stream.size() + 64, 0xFF);
        CallResult r = unpack(m, stream, PLAIN);
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.stops ? 0xFFFF : 0x40);
        EXPECT_EQ(r.regs.DX, c.stops ? 0xFFFF : 0);
        for (auto [at, n] : m.writes()) {
            bool in_code = at >= tables && at + n <= tables_end;
            bool in_output = at >= 0x50000 && at + n <= 0x50040;
            EXPECT_TRUE(!c.stops && (in_code || in_output)) << std::hex << at << " " << n;
        }
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

// The frame word that points into the counts while the fast table is filled
// is, in the running-sum loop, the long-code search's found flag: cleared on
// entering the search, set once its symbol is stored. The plain loop keeps
// its flag in a register, so the word keeps the counts pointer there.
TYPED_TEST(ResHuffman, RunningSumLongCodesLeaveTheirFlagInTheFrame) {
    using P = TypeParam;
    using M = GameMachine<P>;
    constexpr uint16_t COUNTS_END = PLAIN.src_off + 5 + 8;  // after the counts of lengths 1 to 8
    struct Case {
        bool delta;
        Bytes symbols;  // in the order decoded
        uint16_t word;  // [BP-14] after the call
        const char* why;
    };
    const Case cases[] = {
        {false, {0x31, 0x3A, 0x31}, COUNTS_END, "plain, a 10-bit code"},
        {true, {0x31, 0x32, 0x31}, COUNTS_END, "running sum, short codes only"},
        {true, {0x31, 0x3A, 0x31}, 1, "running sum, a 10-bit code then a short one"},
    };
    for (const Case& c : cases) {
        M m;
        Bytes out;
        uint8_t prev = 0;
        for (uint8_t sym : c.symbols) out.push_back(prev = c.delta ? uint8_t(prev + sym) : sym);
        CallResult r = unpack(m, encode(every_length(), out, c.delta), PLAIN);
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(peek(RoutineMachine::lin(PLAIN.dst_seg, PLAIN.dst_off), out.size()), out) << c.why;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 5 - 4 - 2);
        EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 14)), c.word) << c.why;
    }
}

}  // namespace
