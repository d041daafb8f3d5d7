// The method-1 decoder: the worked streams, the escape and sequence edge
// cases, the pointer normalisation, the input count, and round
// trips through an encoder written here.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ResRle, Vga, Ega, Tandy, Cga);

using Bytes = std::vector<uint8_t>;

constexpr uint16_t DST = 0x5000;  // clear of DGROUP and the stack

void poke_bytes(uint16_t seg, uint16_t off, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) cpu_memory[RoutineMachine::lin(seg, off) + i] = b[i];
}
Bytes peek(uint32_t lin, size_t n) { return Bytes(cpu_memory + lin, cpu_memory + lin + n); }

// A method-1 stream: header, escape codes, stage data.
Bytes stream(uint32_t unpacked, uint8_t flags, const Bytes& codes, const Bytes& data) {
    uint32_t l = uint32_t(data.size());
    Bytes s = {1, uint8_t(unpacked), uint8_t(unpacked >> 8), uint8_t(unpacked >> 16),
               uint8_t(l), uint8_t(l >> 8), uint8_t(l >> 16), uint8_t(l >> 24), flags};
    s.insert(s.end(), codes.begin(), codes.end());
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

// As the loader does: the stream at the top of a block of `paras`
// paragraphs at DST, the decoder called with the block.
template <class P>
CallResult unpack(GameMachine<P>& m, const Bytes& s, uint16_t paras) {
    uint16_t src = uint16_t(DST + paras - (s.size() + 15) / 16);
    poke_bytes(src, 0, s);
    return m.call(P::Rid::res_unpack_rle, {0, src, 0, DST, paras});
}

uint32_t result(const CallResult& r) { return uint32_t(r.regs.DX) << 16 | r.regs.AX; }

TYPED_TEST(ResRle, WorkedStreams) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        Bytes s;
        Bytes out;
        const char* why;
    };
    Bytes zeros(300, 0);
    Bytes codes32 = zeros;
    codes32.insert(codes32.end(), {0xF0, 0x58});
    const Case cases[] = {
        {{0x01, 0x09, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x84, 0xF0, 0xF1, 0xF2, 0xF3, 0xF0, 0x05, 0x41, 0x42, 0xF3, 0x00},
         {0x41, 0x41, 0x41, 0x41, 0x41, 0x42, 0x00, 0x00, 0x00},
         "run stage only"},
        {{0x01, 0x2E, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x83, 0xF0, 0xF1, 0xF2, 0xF2, 0x2C, 0x01, 0x00, 0xF1, 0xF0, 0x58},
         codes32,
         "codes 3 and 2"},
        {{0x01, 0x0D, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0xF0, 0xF1, 0xF0, 0x05, 0x41, 0xF1, 0x12, 0x34, 0xF1, 0x04},
         {0x41, 0x41, 0x41, 0x41, 0x41, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34},
         "both stages"},
    };
    for (const Case& c : cases) {
        M m;
        uint16_t paras = uint16_t((c.out.size() + 15) / 16 + 16);
        cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222, cpu_regs.BP = 0x3333;
        CallResult r = unpack(m, c.s, paras);
        EXPECT_TRUE(r.returned) << c.why;
        EXPECT_EQ(result(r), c.out.size()) << c.why;
        EXPECT_EQ(peek(DST * 16u, c.out.size()), c.out) << c.why;
        EXPECT_EQ(r.regs.DS, P::dgroup) << c.why;
        EXPECT_EQ(r.regs.SI, 0x1111) << c.why;
        EXPECT_EQ(r.regs.DI, 0x2222) << c.why;
        EXPECT_EQ(r.regs.BP, 0x3333) << c.why;
        EXPECT_EQ(r.regs.DF, 0) << c.why;
    }
}

TYPED_TEST(ResRle, EscapeAndSequenceEdges) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        uint8_t flags;
        Bytes codes, data, out;
        const char* why;
    };
    auto times = [](Bytes b, int n) {
        Bytes out;
        for (int i = 0; i < n; i++) out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    const Case cases[] = {
        {0x83, {0xF0, 0xF1, 0xF2}, {0xF0, 0x00, 0x41, 0x42}, {0x42}, "code 1 with n = 0 writes nothing"},
        {0x83, {0xF0, 0xF1, 0xF2}, {0xF2, 0x00, 0x00, 0x41, 0x42}, {0x42}, "code 3 with 0 writes nothing"},
        {0x83, {0xF0, 0xF1, 0xF2}, {0xF1, 0xF0, 0xF1, 0xF1}, {0xF0, 0xF1}, "code 2 quotes an escape code"},
        {0x84, {0xF0, 0xF1, 0xF0, 0xF3}, {0xF0, 0x03, 0x00, 0x41}, {0x41, 0x41, 0x41}, "the later position wins"},
        {0x86, {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5}, {0xF5, 0x41}, times({0x41}, 5), "code 6: five copies"},
        {0x02, {0xF0, 0xF1}, {0xF1, 0x41, 0x42, 0xF1, 0x02}, times({0x41, 0x42}, 2), "count 2: twice"},
        {0x02, {0xF0, 0xF1}, {0xF1, 0x41, 0x42, 0xF1, 0x00}, times({0x41, 0x42}, 256), "count 0: 256 times"},
        {0x02, {0xF0, 0xF1}, {0xF1, 0x41, 0x42, 0xF1, 0x01}, times({0x41, 0x42}, 257), "count 1: 257 times"},
        {0x02, {0xF0, 0xF1}, {0xF1, 0xF1, 0x05, 0x5A}, {0x5A}, "an empty string writes nothing"},
        // No codes: the sequence stage's marker is the data's second byte,
        // and the run stage takes every byte as a literal, bytes that lie on
        // the stack among them.
        {0x00, {}, {0x50, 0x5A, 0xF0, 0xFF, 0x5A, 0x02}, {0x50, 0xF0, 0xFF, 0xF0, 0xFF}, "no escape codes"},
    };
    for (const Case& c : cases) {
        M m;
        uint16_t paras = uint16_t((c.out.size() + 15) / 16 + 16);
        CallResult r = unpack(m, stream(uint32_t(c.out.size()), c.flags, c.codes, c.data), paras);
        EXPECT_TRUE(r.returned) << c.why;
        EXPECT_EQ(peek(DST * 16u, c.out.size()), c.out) << c.why;
    }
}

// The container's own reads of its frame, the two stages standing in: the
// flags byte is loaded for the offset's step and read again by the CMP that
// picks the stages; where the sequence stage ran, the top of the block is
// the destination plus the block's size (read in that order), and the
// destination is pushed from the frame for the move.
TYPED_TEST(ResRle, TheContainerReadsTheFlagsTwiceAndTheTopInItsOrder) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        uint8_t flags;
        bool sequence;
    };
    for (const Case c : {Case{0x02, true}, Case{0x81, false}}) {
        M m;
        m.fake(P::Rid::mem_move_paragraphs);
        uint16_t bp = 0;
        size_t at_first_stage = 0;
        const auto first_stage = [&] {
            if (bp == 0) bp = cpu_regs.BP, at_first_stage = read_log_detail::seen.size();
        };
        m.fake(P::Rid::res_unpack_sequence).action = [&] {
            first_stage();
            cpu_regs.DX = 0, cpu_regs.AX = 0x20;
        };
        size_t at_runs = 0;
        m.fake(P::Rid::res_unpack_runs).action = [&] {
            first_stage();
            at_runs = read_log_detail::seen.size();
            cpu_regs.DX = 0, cpu_regs.AX = 0x20;
        };
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(unpack(m, stream(0x20, c.flags, {0xF0}, {0x41}), 0x10).returned) << int(c.flags);
            seen = log.all();
        }
        ASSERT_NE(bp, 0) << int(c.flags);
        const auto of = [&](int d, size_t from, size_t to) {
            std::vector<uint32_t> r;
            for (size_t i = from; i < to; i++)
                if (seen[i].linear == M::lin(cpu_regs.SS, uint16_t(bp + d))) r.push_back(seen[i].linear);
            return r;
        };
        const uint32_t flags = M::lin(cpu_regs.SS, uint16_t(bp - 18));
        EXPECT_EQ(of(-18, 0, at_first_stage), (std::vector<uint32_t>{flags, flags})) << int(c.flags);
        std::vector<uint32_t> top;
        for (size_t i = at_first_stage; i < at_runs; i++)
            for (int d : {12, 14})
                if (seen[i].linear == M::lin(cpu_regs.SS, uint16_t(bp + d))) top.push_back(uint32_t(d));
        EXPECT_EQ(top, c.sequence ? (std::vector<uint32_t>{12, 14, 12}) : std::vector<uint32_t>{}) << int(c.flags);
    }
}

// The room checks are the host's: each stage reads of its frame's arguments
// only the source's offset and segment and the destination segment, in
// that order, and the destination segment again for the result (never the
// block's size); the container reads the
// stream's head as its steps do: the size's word and byte, then the copy's
// words.
TYPED_TEST(ResRle, TheRoomChecksLeaveNoReads) {
    using P = TypeParam;
    using M = GameMachine<P>;
    for (const uint8_t flags : {uint8_t(0x02), uint8_t(0x82)}) {
        M m;
        m.budget = 5'000'000;
        struct Stage {
            typename P::Rid id;
            RoutineFn fn;
            size_t from, to;
        };
        static Stage stages[2];
        stages[0] = {P::Rid::res_unpack_sequence, P::fn[size_t(P::Rid::res_unpack_sequence)], 0, 0};
        stages[1] = {P::Rid::res_unpack_runs, P::fn[size_t(P::Rid::res_unpack_runs)], 0, 0};
        static uint16_t bp;
        m.install(P::Rid::res_unpack_sequence, [] {
            bp = cpu_regs.BP, stages[0].from = read_log_detail::seen.size();
            stages[0].fn();
            stages[0].to = read_log_detail::seen.size();
        });
        m.install(P::Rid::res_unpack_runs, [] {
            bp = cpu_regs.BP, stages[1].from = read_log_detail::seen.size();
            stages[1].fn();
            stages[1].to = read_log_detail::seen.size();
        });
        const Bytes s = stream(5, flags, {0xF0, 0xF1}, {0x41, 0x42, 0x43, 0x44, 0x45});
        constexpr uint16_t PARAS = 0x10;
        const uint16_t src = uint16_t(DST + PARAS - (s.size() + 15) / 16);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            poke_bytes(src, 0, s);
            const CallResult r = m.call(P::Rid::res_unpack_rle, {0, src, 0, DST, PARAS});
            ASSERT_TRUE(r.returned) << int(flags);
            EXPECT_EQ(result(r), 5u) << int(flags);
            seen = log.all();
        }
        const uint32_t head = M::lin(src, 0);
        std::vector<std::pair<uint32_t, int>> head_reads;
        for (const ReadSeen& r : seen)
            if (r.linear >= head && r.linear < head + 20) head_reads.push_back({r.linear - head, r.width});
        head_reads.resize(std::min<size_t>(head_reads.size(), 4));
        EXPECT_EQ(head_reads, (std::vector<std::pair<uint32_t, int>>{{1, 2}, {3, 1}, {4, 2}, {6, 2}})) << int(flags);
        for (const Stage& st : stages) {
            if (st.to == 0) continue;  // the sequence stage of a run-only stream
            std::vector<int> args;
            for (size_t i = st.from; i < st.to; i++)
                for (int d : {6, 8, 10, 12, 14})
                    if (seen[i].linear == M::lin(cpu_regs.SS, uint16_t(bp + d))) args.push_back(d);
            EXPECT_EQ(args, (std::vector<int>{6, 8, 12, 12})) << P::addr[size_t(st.id)].name << " " << int(flags);
        }
        EXPECT_NE(stages[1].to, 0u);
    }
}

TYPED_TEST(ResRle, TheResultIsTheHeadersSize) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    CallResult r = unpack(m, stream(0x123456, 0x81, {0xF0}, {0x41}), 0x20);
    EXPECT_EQ(result(r), 0x123456u);
    EXPECT_EQ(cpu_memory[DST * 16u], 0x41);
}

// Offsets are normalised before each item, only when above 8000h; an item
// that runs past the segment's end wraps.
TYPED_TEST(ResRle, PointersAreNormalisedBetweenItems) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const uint32_t base = DST * 16u;
    struct Case {
        Bytes data;
        uint32_t a_run, b_at, b_run;
        uint8_t first;  // byte 0 of the block at the end
        const char* why;
    };
    const Case cases[] = {
        {{0xF2, 0x00, 0x80, 0x41, 0xF2, 0x01, 0x80, 0x42}, 0x8000, 0x8000, 0x8000, 0x42,
         "8000h stays: the 8001h-byte run wraps to offset 0"},
        {{0xF2, 0x01, 0x80, 0x41, 0xF2, 0x00, 0x80, 0x42}, 0x8001, 0x8001, 0x8000, 0x41,
         "8001h becomes 0001h with the segment 800h higher"},
    };
    for (const Case& c : cases) {
        M m;
        poke_bytes(0x7000, 0, stream(0x10001, 0x83, {0xF0, 0xF1, 0xF2}, c.data));
        cpu_memory[base + 0x10000] = 0xEE;
        cpu_memory[base + 0x10001] = 0xEE;
        CallResult r = m.call(P::Rid::res_unpack_rle, {0, 0x7000, 0, DST, 0x1100});
        EXPECT_TRUE(r.returned) << c.why;
        EXPECT_EQ(cpu_memory[base], c.first) << c.why;
        EXPECT_EQ(cpu_memory[base + 1], 0x41) << c.why;
        EXPECT_EQ(peek(base + c.b_at, c.b_run - (c.first == 0x42)), Bytes(c.b_run - (c.first == 0x42), 0x42)) << c.why;
        EXPECT_EQ(cpu_memory[base + c.b_at + c.b_run], 0xEE) << c.why;
    }

    // The input too: the item at 7000:FFFE reads on at 7000:10000h, not at 7000:0000.
    M m;
    poke_bytes(0x7000, 0xFFF2, stream(4, 0x83, {0xF0, 0xF1, 0xF2}, {0xF2, 0x04, 0x00, 0x43}));
    poke_bytes(0x7000, 0x0000, {0x01, 0x58});
    CallResult r = m.call(P::Rid::res_unpack_rle, {0xFFF2, 0x7000, 0, DST, 0x20});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(peek(base, 5), (Bytes{0x43, 0x43, 0x43, 0x43, 0x00}));
}

// The count is one 32-bit value: a literal that brings the low word to 0
// leaves 10000h, the next item of several bytes borrows from the high word
// once, and the stage ends after exactly L input bytes (here 10001h: the
// literal, the quoted byte, FFFEh literals), before the bytes after them.
TYPED_TEST(ResRle, TheInputCountIsOneThirtyTwoBitValue) {
    using P = TypeParam;
    using M = GameMachine<P>;
    Bytes data = {0x41, 0xF1, 0x42};
    data.insert(data.end(), 0xFFFE, 0x43);
    data.insert(data.end(), 16, 0x5A);
    Bytes s = stream(0x10000, 0x83, {0xF0, 0xF1, 0xF2}, data);
    s[4] = 0x01, s[5] = 0x00, s[6] = 0x01, s[7] = 0x00;  // L = 10001h
    M m;
    poke_bytes(0x7000, 0, s);
    const uint32_t base = DST * 16u;
    cpu_memory[base + 0x10000] = 0xEE;
    CallResult r = m.call(P::Rid::res_unpack_rle, {0, 0x7000, 0, DST, 0x1100});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(peek(base, 3), (Bytes{0x41, 0x42, 0x43}));
    EXPECT_EQ(cpu_memory[base + 0xFFFF], 0x43);
    EXPECT_EQ(cpu_memory[base + 0x10000], 0xEE) << "the stage ended";
}

// An encoder written from the format: runs by codes 1, 3 and 4 to 6, short
// stretches as literals, escape values quoted with code 2 unless `no_quotes`
// (the data then holds none).
const Bytes CODES = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5};
bool is_code(uint8_t b) { return b >= 0xF0 && b <= 0xF5; }

Bytes encode_runs(const Bytes& d) {
    Bytes out;
    for (size_t i = 0; i < d.size();) {
        size_t n = 1;
        while (i + n < d.size() && d[i + n] == d[i] && n < 0x8000) n++;
        uint8_t v = d[i];
        if (n >= 6 && n <= 255) out.insert(out.end(), {0xF0, uint8_t(n), v});
        else if (n >= 6) out.insert(out.end(), {0xF2, uint8_t(n), uint8_t(n >> 8), v});
        else if (n >= 3) out.insert(out.end(), {uint8_t(0xF3 + n - 3), v});
        else
            for (size_t k = 0; k < n; k++) {
                if (is_code(v)) out.push_back(0xF1);
                out.push_back(v);
            }
        i += n;
    }
    return out;
}

Bytes random_data(std::mt19937& rng, size_t n, bool escapes) {
    Bytes d;
    auto value = [&] {
        uint8_t v = uint8_t(rng());
        return !escapes && is_code(v) ? uint8_t(v - 0x10) : v;
    };
    while (d.size() < n) {
        if (rng() % 2) {
            // One draw per statement, so every compiler makes the same data.
            uint32_t limit = rng() % 8 ? 900 : 0x8000;
            uint32_t count = 1 + rng() % limit;
            uint8_t v = value();
            d.insert(d.end(), count, v);
        } else
            for (uint32_t k = 1 + rng() % 20; k-- > 0;) d.push_back(value());
    }
    d.resize(n);
    return d;
}

TYPED_TEST(ResRle, RoundTripsThroughAnEncoderBeyond64K) {
    using P = TypeParam;
    using M = GameMachine<P>;
    std::mt19937 rng(99);
    for (int round = 0; round < 3; round++) {
        Bytes data = random_data(rng, 150000, true);
        Bytes runs = encode_runs(data);
        ASSERT_LT(runs.size(), 0x10000u) << "one stage's count stays below 64K";
        M m;
        m.budget = 50'000'000;
        CallResult r = unpack(m, stream(uint32_t(data.size()), 0x86, CODES, runs), uint16_t((data.size() + 15) / 16 + 16));
        EXPECT_EQ(result(r), data.size());
        EXPECT_TRUE(peek(DST * 16u, data.size()) == data) << round;
    }
}

// The sequence stage in front: parts of the run stage's input written once
// or as a string with a repeat count.
TYPED_TEST(ResRle, RoundTripsWithTheSequenceStage) {
    using P = TypeParam;
    using M = GameMachine<P>;
    std::mt19937 rng(7);
    for (int round = 0; round < 3; round++) {
        Bytes data, runs, seq;
        while (runs.size() < 30000 && data.size() < 300000) {
            // The sequence stage has no escape for its marker, so a packer
            // never hands it a run stream holding one (a run count can).
            Bytes part, part_runs;
            do {
                part = random_data(rng, 1 + rng() % 3000, false);
                part_runs = encode_runs(part);
            } while (std::find(part_runs.begin(), part_runs.end(), uint8_t(0xF1)) != part_runs.end());
            int copies = rng() % 3 ? 1 : int(2 + rng() % 5);
            for (int k = 0; k < copies; k++) {
                data.insert(data.end(), part.begin(), part.end());
                runs.insert(runs.end(), part_runs.begin(), part_runs.end());
            }
            if (copies == 1) {
                seq.insert(seq.end(), part_runs.begin(), part_runs.end());
            } else {
                seq.push_back(0xF1);
                seq.insert(seq.end(), part_runs.begin(), part_runs.end());
                seq.insert(seq.end(), {0xF1, uint8_t(copies)});
            }
        }
        ASSERT_LT(runs.size(), 0x10000u);
        M m;
        m.budget = 50'000'000;
        uint16_t paras = uint16_t((data.size() + 15) / 16 + 16);
        CallResult r = unpack(m, stream(uint32_t(data.size()), 0x06, CODES, seq), paras);
        EXPECT_EQ(result(r), data.size());
        EXPECT_TRUE(peek(DST * 16u, data.size()) == data) << round;
    }
}

// The sequence stage timed on its own: its entry wrapped, the cycles from
// its start to its return added up.
uint64_t sequence_cycles = 0;
RoutineFn sequence_stage = nullptr;
void timed_sequence_stage() {
    const uint64_t before = cpu_cycles;
    sequence_stage();
    sequence_cycles += cpu_cycles - before;
}

template <class P>
uint64_t sequence_stage_cycles(const Bytes& seq, uint32_t unpacked) {
    GameMachine<P> m;
    m.budget = 50'000'000;
    sequence_stage = P::fn[size_t(P::Rid::res_unpack_sequence)];
    m.install(P::Rid::res_unpack_sequence, timed_sequence_stage);
    sequence_cycles = 0;
    CallResult r = unpack(m, stream(unpacked, 0x06, CODES, seq), uint16_t(unpacked / 16 + 32));
    EXPECT_EQ(result(r), unpacked);
    return sequence_cycles;
}

// A literal byte 10 (the offsets' two tests, LODSB, the marker's CMP and
// jump, STOSB and the count's two), each normalisation 5 more, a byte inside
// a sequence 6, each repetition 9 and one a byte it copies.
TYPED_TEST(ResRle, TheSequenceStageChargesByItem) {
    using P = TypeParam;
    auto literals = [](size_t n) { return Bytes(n, 0x41); };
    struct Case {
        Bytes more, less;
        uint32_t more_out, less_out;
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {literals(3), literals(2), 3, 2, 10, "a literal"},
        {{0xF1, 0x41, 0x42, 0xF1, 2}, {0xF1, 0x41, 0xF1, 2}, 4, 2, 6 + 1, "a byte inside, copied once more"},
        {{0xF1, 0x41, 0x42, 0xF1, 3}, {0xF1, 0x41, 0x42, 0xF1, 2}, 6, 4, 9 + 2, "a repetition of two bytes"},
        // The source and the destination each pass 8000h once on the way.
        {literals(0x8100), literals(0x100), 0x8100, 0x100, 10 * 0x8000 + 2 * 5, "two normalisations"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sequence_stage_cycles<P>(c.more, c.more_out) - sequence_stage_cycles<P>(c.less, c.less_out), c.cycles)
            << c.why;
}

// Either stage timed on its own in a whole decode: its entry wrapped, the
// cycles from its start to its return added up.
uint64_t stage_cycles_sum = 0;
RoutineFn timed_stage = nullptr;
void timed_stage_entry() {
    const uint64_t before = cpu_cycles;
    timed_stage();
    stage_cycles_sum += cpu_cycles - before;
}
// The decode's result checked unless `checked` is false (a sequence stage
// that returns at once leaves DX:AX as it found them, and the move after it
// takes them as the length).
template <class P>
uint64_t stage_cycles(typename P::Rid stage, const Bytes& s, uint32_t unpacked, bool checked = true) {
    GameMachine<P> m;
    m.budget = 50'000'000;
    timed_stage = P::fn[size_t(stage)];
    m.install(stage, timed_stage_entry);
    stage_cycles_sum = 0;
    CallResult r = unpack(m, s, uint16_t(unpacked / 16 + 32));
    if (checked) {
        EXPECT_EQ(result(r), unpacked);
    }
    return stage_cycles_sum;
}

// The run stage by item, codes F0 F1 F2 at positions 1 to 3: before each
// item the offsets' tests, the byte and its entry (8), 5 more for each
// offset that comes down; a literal its store and count (3); code 1 10 and
// a store a byte it writes; code 3 14; code 2 and above 12. The stage's own
// frame of work: the table's clearing and set-up (13), 5 a code, the
// stage's start (8), the count's end (2) and the result with RET (7). The
// sequence stage with the flags byte 1 only tests it and returns (3); its
// way out is the same 7.
TYPED_TEST(ResRle, TheRunStageChargesByItem) {
    using P = TypeParam;
    const Bytes codes = {0xF0, 0xF1, 0xF2};
    auto runs = [&codes](const Bytes& data, uint32_t out) {
        return stage_cycles<P>(P::Rid::res_unpack_runs, stream(out, 0x83, codes, data), out);
    };
    auto literals = [](size_t n) { return Bytes(n, 0x41); };
    struct Case {
        Bytes more, less;
        uint32_t more_out, less_out;
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {literals(3), literals(2), 3, 2, 8 + 3, "a literal"},
        {{0x41, 0xF0, 0x05, 0x42}, {0x41}, 6, 1, 8 + 10 + 5, "code 1, five bytes"},
        {{0x41, 0xF1, 0x42}, {0x41}, 2, 1, 8 + 12 + 1, "code 2, one byte"},
        {{0x41, 0xF2, 0x02, 0x01, 0x42}, {0x41}, 0x103, 1, 8 + 14 + 0x102, "code 3, 102h bytes"},
        {literals(0x8100), literals(0x100), 0x8100, 0x100, 11 * 0x8000 + 2 * 5, "two normalisations"},
    };
    for (const Case& c : cases) EXPECT_EQ(runs(c.more, c.more_out) - runs(c.less, c.less_out), c.cycles) << c.why;
    // The table's 128 words are the string store's repetitions.
    EXPECT_EQ(runs({0x41}, 1), 13 + 128 + 3 * 5 + 8 + 8 + 3 + 2 + 7u) << "the whole stage on one literal";
    // A count of 10001h: the first literal brings the low word to 0 with the
    // high word left (its CMP, the jump, its DEC and the JMP back), and
    // 10001h literals end it; against FFFFh literals of a count of FFFFh,
    // with as many normalisations: two literals more and the wrap.
    auto counted = [&codes](uint32_t count, uint32_t n) {
        Bytes s = stream(n, 0x83, codes, Bytes(n, 0x41));
        s[4] = uint8_t(count), s[5] = uint8_t(count >> 8), s[6] = uint8_t(count >> 16);
        return stage_cycles<P>(P::Rid::res_unpack_runs, s, n);
    };
    EXPECT_EQ(counted(0x10001, 0x10001) - counted(0xFFFF, 0xFFFF), 2 * (8 + 3) + 4u) << "the low word's wrap";
    EXPECT_EQ(stage_cycles<P>(P::Rid::res_unpack_sequence, stream(1, 0x01, {0xF0}, {0x41}), 1, false), 3u)
        << "flags 1: the test and RET";
    EXPECT_EQ(stage_cycles<P>(P::Rid::res_unpack_sequence, stream(1, 0x02, {0xF0, 0xF1}, {0x41}), 1), 2 + 8 + 10 + 2 + 7u)
        << "one literal through the sequence stage, its count's end";
    // The sequence stage's count at a low word of 0: after a literal with
    // the high word left, 4 more; after a sequence that ends the stage, 2.
    auto sequence = [](uint32_t count, const Bytes& data, uint32_t out) {
        Bytes s = stream(out, 0x02, {0xF0, 0xF1}, data);
        s[4] = uint8_t(count), s[5] = uint8_t(count >> 8), s[6] = uint8_t(count >> 16);
        return stage_cycles<P>(P::Rid::res_unpack_sequence, s, out);
    };
    EXPECT_EQ(sequence(0x10001, Bytes(0x10001, 0x41), 0x10001) - sequence(0xFFFF, Bytes(0xFFFF, 0x41), 0xFFFF),
              2 * 10 + 4u)
        << "the sequence stage's low word wrap";
    // The same items with the count's low word coming to 0 on a string's
    // first byte (a string first, then FFFCh literals) in place of a
    // literal's (FFFCh literals, then the string): the string byte's DEC of
    // the high word and JMP back (2) against the literal's 4.
    Bytes string_first = {0xF1, 0x41, 0x42, 0xF1, 2}, string_last = Bytes(0xFFFC, 0x43);
    string_first.insert(string_first.end(), 0xFFFC, 0x43);
    string_last.insert(string_last.end(), {0xF1, 0x41, 0x42, 0xF1, 2});
    EXPECT_EQ(sequence(0x10001, string_last, 0x10000) - sequence(0x10001, string_first, 0x10000), 4 - 2u)
        << "a string byte that brings the low word to 0";
    // One sequence that ends the stage: the flags' test, the set-up, the
    // item's start and the marker, two bytes inside and the closing marker
    // at 6, the repeat's set-up, one repetition of two bytes, the count
    // after it, its end and the result.
    EXPECT_EQ(sequence(5, {0xF1, 0x41, 0x42, 0xF1, 2}, 4), 2 + 8 + (7 + 3) + 2 * 6 + 6 + 8 + (9 + 2) + 5 + 2 + 7u)
        << "a sequence that ends the stage";
}

// From each call to the next, the stages stood in for: the opening (frame,
// ES, CLD, the source, the size's two stores, the header's string move and
// its eight repetitions),
// the data offset, the flags' test and the stage's CALL; after the sequence
// stage the move's stretch, then ADD SP,6, the source's two stores and the
// run stage's CALL; the exit's eight.
TYPED_TEST(ResRle, EachStretchChargesItsInstructions) {
    using P = TypeParam;
    using Steps = std::vector<uint64_t>;
    struct Case {
        uint8_t flags;
        Steps steps;
        const char* why;
    };
    const Case cases[] = {
        {0x84, {19 + 8 + 6 + 1, 8}, "run stage only"},
        {0x02, {19 + 8 + 6 + 1, 2 + 7 + 3 + 3 + 2, 4, 8}, "both stages"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Steps at{cpu_cycles};
        auto stamp = [&at] { at.push_back(cpu_cycles); };
        m.fake(P::Rid::res_unpack_sequence).action = [&] {
            set_dx_ax(16);
            stamp();
        };
        m.fake(P::Rid::mem_move_paragraphs).action = stamp;
        m.fake(P::Rid::res_unpack_runs).action = [&] {
            set_dx_ax(16);
            stamp();
        };
        const CallResult r = unpack(m, stream(16, c.flags, {0xF0, 0xF1}, {0x41, 0x42}), 0x20);
        stamp();
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(result(r), 16u) << c.why;
        Steps steps;
        for (size_t i = 1; i < at.size(); i++) steps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(steps, c.steps) << c.why;
    }
}

// The stages' poll points are their loops' back edges. The escape table's
// loop and the string copies of the sequence stage test their counters
// after each pass, so the last pass falls through: N codes give N - 1
// polls, a string written c times c - 2 after its first copy. The item
// loops poll between items, not after the last.
TYPED_TEST(ResRle, StagesPollAtTheirBackEdges) {
    using P = TypeParam;
    struct Case {
        Bytes s;
        size_t runs, sequence;  // polls in each stage
        const char* why;
    };
    const Case cases[] = {
        {{0x01, 0x09, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x84, 0xF0, 0xF1, 0xF2, 0xF3, 0xF0, 0x05, 0x41, 0x42, 0xF3, 0x00},
         3 + 2, 0, "four codes, three items"},
        {{0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x81, 0xF0, 0x41}, 0 + 0, 0, "one code, one item"},
        // Sequence: three literals, a string of two bytes, its three more
        // copies; runs: two codes, then nine items.
        {{0x01, 0x0D, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0xF0, 0xF1, 0xF0, 0x05, 0x41, 0xF1, 0x12, 0x34, 0xF1, 0x04},
         1 + 8, 3 + 2 + 2, "both stages"},
    };
    const uint16_t runs_at = P::addr[size_t(P::Rid::res_unpack_runs)].off;
    const uint16_t sequence_at = P::addr[size_t(P::Rid::res_unpack_sequence)].off;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        size_t runs = 0, sequence = 0;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(unpack(m, c.s, 32).returned);
            for (const PollTrail::Poll& q : trail.polls) {
                runs += q.target == runs_at;
                sequence += q.target == sequence_at;
            }
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(sequence, c.sequence);
    }
}

TYPED_TEST(ResRle, EveryEntryAnswersAtItsRuntimeAddress) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    Bytes s = stream(3, 0x02, {0xF0, 0xF1}, {0xF1, 0x41, 0xF1, 0x03});
    poke_bytes(0x7000, 0, s);
    static const auto jump = [] { EXPECT_TRUE(kit_dispatch<P>(M::far_to(P::Rid::res_unpack_rle).seg, M::far_to(P::Rid::res_unpack_rle).off)); };
    CallResult r = m.run(+jump, RoutineKind::FAR, {0, 0x7000, 0, DST, 0x20});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(m.traces, (std::vector<uint32_t>{Here<P>::id_of(P::Rid::res_unpack_rle), Here<P>::id_of(P::Rid::res_unpack_sequence),
                                    Here<P>::id_of(P::Rid::mem_move_paragraphs), Here<P>::id_of(P::Rid::res_unpack_runs)}));
    EXPECT_EQ(peek(DST * 16u, 3), (Bytes{0x41, 0x41, 0x41}));
    EXPECT_EQ(P::addr[size_t(P::Rid::res_unpack_runs)].kind, RoutineKind::NEAR);
    EXPECT_EQ(P::addr[size_t(P::Rid::res_unpack_sequence)].kind, RoutineKind::NEAR);
}

}  // namespace
