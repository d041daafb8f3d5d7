// Raw and packed resource loading through the real memory manager and the
// real DOS file layer on a temporary folder, with packed files made by
// encoders written here (single streams and nested containers of both
// methods), the failure paths, the wrappers and the archive look-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos_fills.h"
#include "game/common/system/res_rle_room.h"
#include "game/common/tests/block_arena.h"
#include "game/kit/fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ResLoad, Vga, Ega, Tandy, Cga);

using Bytes = std::vector<uint8_t>;
constexpr uint16_t NAME = 0x0500;  // the test's own place
using block_arena::TABLE, block_arena::START, block_arena::END, block_arena::SLOTS, block_arena::slot;

// An empty arena of 4000h paragraphs and the decoder table in the code segment.
template <class P>
void setup(GameMachine<P>& m) { block_arena::set_up(m); }

struct Stop {
    uint16_t msg = 0, arg = 0;
};
Stop stop;
template <class P>
void fake_fatal(GameMachine<P>& m) {
    stop = {};
    m.fake(P::Rid::sys_fatal_error).action = [] {
        stop.msg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        stop.arg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        cpu_exit_program(3);
    };
}

size_t opens(const RoutineMachine& m) {
    return size_t(std::count_if(m.ints.begin(), m.ints.end(), [](auto i) { return i.first == 0x21 && hi(i.second) == 0x3D; }));
}

void put24(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}); }

// Method 1: the run stage only, one escape code E: E n b writes n copies of b.
Bytes rle(const Bytes& in) {
    uint8_t e = 0;
    std::set<uint8_t> used(in.begin(), in.end());
    while (used.count(e) && e != 0xFF) e++;
    Bytes data;
    for (size_t i = 0; i < in.size();) {
        size_t run = 1;
        while (i + run < in.size() && in[i + run] == in[i] && run < 255) run++;
        if (run >= 4 || in[i] == e) {
            data.insert(data.end(), {e, uint8_t(run), in[i]});
        } else {
            run = 1;
            data.push_back(in[i]);
        }
        i += run;
    }
    Bytes s = {1};
    put24(s, uint32_t(in.size()));
    uint32_t l = uint32_t(data.size());
    s.insert(s.end(), {uint8_t(l), uint8_t(l >> 8), uint8_t(l >> 16), uint8_t(l >> 24), 0x81, e});
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

// Method 2: a canonical code over the bytes present, all of length k or
// k - 1 (complete), or of lengths 8 and 9 where that would hold more than
// 128 codes of length 8.
Bytes huffman(const Bytes& in) {
    std::set<uint8_t> present(in.begin(), in.end());
    if (present.empty()) present.insert(0);
    std::vector<uint8_t> syms(present.begin(), present.end());
    int n = int(syms.size()), k = 1;
    while ((1 << k) < n) k++;
    int shorter = n == 1 ? 0 : (1 << k) - n;  // leaves at k - 1
    std::vector<int> len(size_t(n), k);
    for (int i = 0; i < shorter; i++) len[size_t(i)] = k - 1;
    if (n == 1) len[0] = 1;
    // The decoder counts a length's codes in a signed byte: no more than
    // 128 codes of length 8 fill its fast table, so 127 stay there and the
    // rest take 9 bits.
    if (std::count(len.begin(), len.end(), 8) > 128)
        for (int i = 0; i < n; i++) len[size_t(i)] = i < 127 ? 8 : 9;
    int L = len.back();
    std::vector<uint32_t> count(size_t(L + 2), 0), first(size_t(L + 2), 0);
    for (int l : len) count[size_t(l)]++;
    for (int l = 1; l < L; l++) first[size_t(l + 1)] = (first[size_t(l)] + count[size_t(l)]) * 2;
    std::vector<std::pair<uint32_t, int>> code(256);
    std::vector<uint32_t> seen(size_t(L + 2), 0);
    for (int i = 0; i < n; i++) code[syms[size_t(i)]] = {first[size_t(len[size_t(i)])] + seen[size_t(len[size_t(i)])]++, len[size_t(i)]};
    Bytes s = {2};
    put24(s, uint32_t(in.size()));
    s.push_back(uint8_t(L));
    for (int l = 1; l <= L; l++) s.push_back(uint8_t(count[size_t(l)]));
    s.insert(s.end(), syms.begin(), syms.end());
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : in) {
        for (int i = code[b].second - 1; i >= 0; i--) {
            acc = acc << 1 | ((code[b].first >> i) & 1);
            if (++bits == 8) s.push_back(uint8_t(acc)), acc = 0, bits = 0;
        }
    }
    if (bits) s.push_back(uint8_t(acc << (8 - bits)));
    return s;
}

// Runs of a few byte values: compressible by both methods.
Bytes sample(uint32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) b.insert(b.end(), size_t(1 + rng() % 12), uint8_t(0x40 + rng() % 16));
    b.resize(n);
    return b;
}

// The folder served with file as PIC.PAK, named at NAME, stops faked and
// the arena set up.
template <class P>
void serve_pic(GameMachine<P>& m, DosFolder& f, const Bytes& file) {
    f.serve(m);
    fake_fatal(m);
    setup(m);
    f.put("PIC.PAK", file);
    m.poke_text(P::dgroup, NAME, "PIC.PAK");
}

// A container of the given passes around the outermost stream.
Bytes container(uint8_t head, uint32_t size, const Bytes& stream) {
    Bytes f = {head};
    put24(f, size);
    f.insert(f.end(), stream.begin(), stream.end());
    return f;
}

uint16_t paras(uint32_t n) { return uint16_t((n + 15) / 16); }

TYPED_TEST(ResLoad, PackedFilesUnpackInTheirBlock) {
    using P = TypeParam;
    using M = GameMachine<P>;
    Bytes data = sample(0x3001, 5);
    struct Case {
        Bytes file;
        const char* why;
    };
    const Case cases[] = {
        {rle(data), "method 1"},
        {huffman(data), "method 2"},
        {container(0x80, uint32_t(data.size()), huffman(data)), "80h: one pass"},
        {container(0x81, uint32_t(data.size()), rle(data)), "81h: one pass"},
        {container(0x82, uint32_t(data.size()), rle(huffman(data))), "method 1 around method 2"},
        {container(0x83, uint32_t(data.size()), huffman(rle(huffman(data)))), "three passes mixed"},
        {container(0x83, uint32_t(data.size()), rle(huffman(rle(data)))), "three passes, method 1 outside"},
    };
    for (const Case& c : cases) {
        M m;
        DosFolder f;
        serve_pic(m, f, c.file);
        cpu_regs.SI = 0x1357, cpu_regs.DI = 0x2468;
        CallResult r = m.call(P::Rid::res_load_packed, {NAME});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.DX, START) << c.why;
        EXPECT_EQ(r.regs.AX, 0) << c.why;
        EXPECT_EQ(r.regs.DS, P::dgroup);
        EXPECT_EQ(r.regs.SI, 0x1357);
        EXPECT_EQ(r.regs.DI, 0x2468);
        EXPECT_TRUE(Bytes(cpu_memory + START * 16, cpu_memory + START * 16 + data.size()) == data) << c.why;
        // The block had 10h paragraphs of slack during the load and keeps the data's own size.
        EXPECT_EQ(m.ds_word(P::ds::mem_high_water), START + paras(uint32_t(data.size())) + 0x10) << c.why;
        EXPECT_EQ(m.ds_word(uint16_t(slot(1) + 12)), paras(uint32_t(data.size()))) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(1));
    }
}

// The host's notes for the file a run that ends badly names: the packed
// loader's block as filled from the file it opened (its decoded bytes, which
// no read put there, over an older read's), and no more than the block.
TYPED_TEST(ResLoad, APackedLoadIsNotedAsItsFilesBytes) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const Bytes data = sample(0x3001, 5);
    M m;
    DosFolder f;
    f.serve(m);
    fake_fatal(m);
    setup(m);
    cpu_loaded_hook = dos_fill_loaded;
    dos_fill("OLD.RAW", START, 0, 0x4000);
    f.put("PIC.PAK", rle(data));
    m.poke_text(P::dgroup, NAME, "PIC.PAK");
    ASSERT_TRUE(m.call(P::Rid::res_load_packed, {NAME}).returned);
    const uint32_t start = uint32_t(START) << 4, end = start + (uint32_t(paras(uint32_t(data.size()))) << 4);
    for (uint32_t at : {start, start + 0x1800, end - 1}) {
        SCOPED_TRACE(at);
        const char* file = dos_file_filling(at);
        EXPECT_STREQ(file ? file : "(none)", "PIC.PAK");
    }
    EXPECT_STREQ(dos_file_filling(start + 0x3FFF), "OLD.RAW");
}

// The decoder table is the program's own bytes: a pointer of it damaged
// to anything but its decoder (the program's entry, another routine, a
// byte into the decoder) is the program's run-time stop, before any call
// through it; a slot the file does not use is never read.
TYPED_TEST(ResLoad, ADecoderPointerOfNoDecoderIsTheProgramsStop) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const Bytes data = sample(0x400, 3);
    const Far rle_decoder = M::far_to(P::Rid::res_unpack_rle), huffman_decoder = M::far_to(P::Rid::res_unpack_huffman);
    const struct {
        Bytes file;
        int slot;
        Far pointer;
        bool stops;
    } cases[] = {
        {rle(data), 0, Far{0x0000, 0x1000}, true},
        {rle(data), 0, M::far_to(P::Rid::res_load_packed), true},
        {rle(data), 0, Far{uint16_t(rle_decoder.off + 1), rle_decoder.seg}, true},
        {huffman(data), 1, Far{0, 0}, true},
        {huffman(data), 1, huffman_decoder, false},
        {rle(data), 1, Far{0, 0}, false},        // the slot this file never reads
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " " << c.pointer.seg << ":" << c.pointer.off);
        M m;
        DosFolder f;
        f.serve(m);
        fake_fatal(m);
        setup(m);
        const uint16_t at = uint16_t(P::cs::res_decoder_table + 4 * c.slot);
        m.poke_word(rle_decoder.seg, at, c.pointer.off), m.poke_word(rle_decoder.seg, uint16_t(at + 2), c.pointer.seg);
        f.put("PIC.PAK", c.file);
        m.poke_text(P::dgroup, NAME, "PIC.PAK");
        const CallResult r = m.call(P::Rid::res_load_packed, {NAME});
        EXPECT_EQ(r.stopped, c.stops);
        EXPECT_EQ(r.returned, !c.stops);
        if (c.stops) {
            EXPECT_EQ(cpu_stop_place.kind, CpuStopKind::PROGRAM_POINTER);
            EXPECT_EQ(cpu_stop_place.off, c.pointer.off);
            EXPECT_EQ(cpu_stop_place.seg, c.pointer.seg);
        }
    }
}

// A failure after a call jumps to the failure step, a poll point: ADD SP,
// the test and the jump run between the call and that poll and are charged
// (the callees faked to charge nothing). The jump lands on a JMP on to the
// failure step, out of its reach: that JMP, the flag's test and jump, the
// 0:0 way (5) and the way out (5) run from the poll to the return.
std::vector<uint64_t> failed_call;

TYPED_TEST(ResLoad, AJumpToTheFailureChargesItsTestAfterTheCall) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t unpacked, packed, loaded_seg;
        Rid last;
    };
    for (const Case& c : {Case{0, 1, 1, Rid::res_packed_paragraphs}, Case{4, 0, 1, Rid::sys_file_paragraphs},
                          Case{4, 1, 0, Rid::sys_load_file_at}}) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, NAME, "BAD.PAK");
        failed_call.clear();
        m.fake(Rid::mem_prepare_load).action = [] { cpu_regs.AX = cpu_regs.DX = 0; };
        m.fake(Rid::res_packed_paragraphs).action = [c] { cpu_regs.AX = c.unpacked, cpu_regs.DX = 0; };
        m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
        m.fake(Rid::sys_file_paragraphs).action = [c] { cpu_regs.AX = c.packed; };
        m.fake(Rid::sys_load_file_at).action = [c] { cpu_regs.AX = 0, cpu_regs.DX = c.loaded_seg; };
        m.fake(c.last).action = [c] {
            failed_call.push_back(cpu_cycles);
            if (c.last == Rid::res_packed_paragraphs) cpu_regs.AX = 0, cpu_regs.DX = 0;
            if (c.last == Rid::sys_file_paragraphs) cpu_regs.AX = 0;
            if (c.last == Rid::sys_load_file_at) cpu_regs.AX = cpu_regs.DX = 0;
        };
        m.traces.clear();
        std::vector<uint64_t> polls;
        uint64_t returned = 0;
        {
            PollTrail trail(m.traces);
            const CallResult r = m.call(Rid::res_load_packed_or_null, {NAME});
            returned = cpu_cycles;
            ASSERT_TRUE(r.returned) << P::addr[size_t(c.last)].name;
            EXPECT_EQ(r.regs.DX, 0);
            for (const auto& p : trail.polls) polls.push_back(p.cycles);
        }
        ASSERT_EQ(failed_call.size(), 1u);
        const auto after = std::find_if(polls.begin(), polls.end(), [](uint64_t p) { return p >= failed_call[0]; });
        ASSERT_NE(after, polls.end()) << P::addr[size_t(c.last)].name;
        EXPECT_EQ(*after - failed_call[0], 3u) << P::addr[size_t(c.last)].name;
        EXPECT_EQ(returned - *after, 1u + 2 + 5 + 5) << P::addr[size_t(c.last)].name;
    }
}

TYPED_TEST(ResLoad, PackedFailuresAnswerZeroOrStop) {
    using P = TypeParam;
    using M = GameMachine<P>;
    Bytes data = sample(0x200, 9);
    struct Case {
        Bytes file;  // empty: no file
        uint16_t stop_msg;
        bool block_left;
        const char* why;
    };
    Bytes m00 = rle(data), m03 = rle(data);
    m00[0] = 0x00, m03[0] = 0x03;
    Bytes inner80 = data, innerFF = data;
    inner80[0] = 0x80, innerFF[0] = 0xFF;
    inner80.insert(inner80.begin() + 1, {0, 2, 0});
    innerFF.insert(innerFF.begin() + 1, {0, 2, 0});
    const Case cases[] = {
        {{}, P::ds::msg_file_missing, false, "missing file"},
        {{1, 0, 0, 0}, P::ds::msg_packed_failed, false, "unpacked size 0: only the header is read"},
        {m00, P::ds::msg_packed_failed, true, "method 00h"},
        {m03, P::ds::msg_packed_failed, true, "method 03h"},
        {container(0x82, 0x200, rle(inner80)), P::ds::msg_packed_failed, true, "nested method 80h"},
        {container(0x82, 0x200, rle(innerFF)), P::ds::msg_packed_failed, true, "nested method FFh"},
    };
    for (const Case& c : cases) {
        for (bool stops : {false, true}) {
            M m;
            DosFolder f;
            f.serve(m);
            fake_fatal(m);
            setup(m);
            if (!c.file.empty()) f.put("BAD.PAK", c.file);
            m.poke_text(P::dgroup, NAME, "BAD.PAK");
            Fake& huff = m.fake(P::Rid::res_unpack_huffman);
            CallResult r = m.call(stops ? P::Rid::res_load_packed : P::Rid::res_load_packed_or_null, {NAME});
            EXPECT_EQ(huff.count(), 0u) << c.why;
            if (stops) {
                EXPECT_TRUE(r.exited) << c.why;
                EXPECT_EQ(stop.msg, c.stop_msg) << c.why;
                EXPECT_EQ(stop.arg, NAME) << c.why;
            } else {
                ASSERT_TRUE(r.returned) << c.why;
                EXPECT_EQ(r.regs.DX, 0) << c.why;
                EXPECT_EQ(r.regs.AX, 0) << c.why;
                EXPECT_EQ(r.regs.DS, P::dgroup) << c.why;
                EXPECT_EQ(m.ds_word(P::ds::mem_last_working), c.block_left ? slot(1) : slot(0)) << c.why;
            }
        }
    }
}

// A stream whose method byte (03h) is refused, served as BAD.PAK and
// named at NAME; the load's preparation answers no block and keeps the
// decoder's BP.
template <class P>
struct RefusedMethod {
    GameMachine<P> m;
    DosFolder f;
    Bytes file = rle(sample(0x200, 9));
    uint16_t bp = 0;
    RefusedMethod() {
        file[0] = 0x03;
        f.serve(m);
        setup(m);
        f.put("BAD.PAK", file);
        m.poke_text(P::dgroup, NAME, "BAD.PAK");
        m.fake(P::Rid::mem_prepare_load).action = [this] {
            bp = cpu_regs.BP;
            set_dx_ax(0);
        };
    }
};

// A refused method byte: the decoder's first four words (the block's
// paragraphs, segment and offset, the stream's segment) were pushed before
// the byte was read, and stay below the stack pointer after the return.
TYPED_TEST(ResLoad, ARefusedMethodLeavesTheDecodersFirstWordsPushed) {
    using P = TypeParam;
    using M = GameMachine<P>;
    RefusedMethod<P> bad;
    M& m = bad.m;
    const Bytes& file = bad.file;
    const uint16_t& bp = bad.bp;
    CallResult r = m.call(P::Rid::res_load_packed_or_null, {NAME});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.DX, 0);
    auto below = [&](uint16_t d) { return m.word(P::dgroup, uint16_t(bp - d)); };
    const uint16_t block = below(4), paras = below(6), k = uint16_t((file.size() + 15) / 16);
    EXPECT_EQ(paras, 0x200 / 16 + 16);
    EXPECT_EQ(below(0x12), paras);
    EXPECT_EQ(below(0x14), block);
    EXPECT_EQ(below(0x16), below(2));
    EXPECT_EQ(below(0x18), uint16_t(block + paras - k)) << "the stream's segment";
}

// The decoder's first four words are pushed in their order, each word read
// at its push: the block's paragraphs, its segment, its offset, between
// the stream's head byte and its method byte.
TYPED_TEST(ResLoad, TheDecodersFirstWordsAreReadInTheirPushesOrder) {
    using P = TypeParam;
    using M = GameMachine<P>;
    RefusedMethod<P> bad;
    M& m = bad.m;
    const Bytes& file = bad.file;
    const uint16_t& bp = bad.bp;
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::res_load_packed_or_null, {NAME}).returned);
        seen = log.all();
    }
    auto below = [&](uint16_t d) { return m.word(P::dgroup, uint16_t(bp - d)); };
    const uint16_t k = uint16_t((file.size() + 15) / 16);
    const uint32_t head = uint32_t(uint16_t(below(4) + below(6) - k)) * 16;
    std::vector<size_t> at_head;
    for (size_t i = 0; i < seen.size(); i++)
        if (seen[i].linear == head) at_head.push_back(i);
    ASSERT_EQ(at_head.size(), 2u) << "the head byte, then the method byte";
    std::vector<int> words;
    for (size_t i = at_head[0]; i < at_head[1]; i++)
        for (int d : {2, 4, 6})
            if (seen[i].linear == M::lin(P::dgroup, uint16_t(bp - d))) words.push_back(-d);
    EXPECT_EQ(words, (std::vector<int>{-6, -4, -2}));
}

// The packed loader's frame reads between its calls, every callee a fake
// that leaves its mark: P the cache, Q the size query, A the allocation, F
// the file's size, L the load, D the decoder, M the move, S the shrink.
// Frame words: n the name, o, s and B the block's offset, segment and
// paragraphs, p the passes, d the moved segment, f the flag. `passes` 1 is
// a plain stream, 2 a container of two.
template <class P>
std::string packed_load_trail(uint8_t passes) {
    GameMachine<P> m;
    setup(m);
    m.poke_text(P::dgroup, NAME, "PIC.PAK");
    static uint16_t bp;
    const auto mark = [](char c) { read_log_detail::seen.push_back({0xFFFFFF00u | uint8_t(c), 0}); };
    m.fake(P::Rid::mem_prepare_load).action = [mark] { bp = cpu_regs.BP, set_dx_ax(0), mark('P'); };
    m.fake(P::Rid::res_packed_paragraphs).action = [mark] { set_dx_ax(8), mark('Q'); };
    m.fake(P::Rid::mem_alloc).action = [mark] { cpu_regs.DX = 0x6000, cpu_regs.AX = 0, mark('A'); };
    m.fake(P::Rid::sys_file_paragraphs).action = [mark] { set_dx_ax(2), mark('F'); };
    m.fake(P::Rid::sys_load_file_at).action = [mark, passes] {
        // DX:AX = the load segment's offset 0, where the head goes.
        const uint16_t at = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
        cpu_write_byte(at, 0, passes == 1 ? 0x01 : uint8_t(0x80 | passes));
        cpu_write_byte(at, 4, 0x01);
        cpu_regs.DX = at, cpu_regs.AX = 0;
        mark('L');
    };
    m.fake(P::Rid::res_unpack_rle).action = [mark] { set_dx_ax(0x40), mark('D'); };
    m.fake(P::Rid::mem_move_paragraphs).action = [mark] {
        cpu_write_byte(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)), 0, 0x01);
        mark('M');
    };
    m.fake(P::Rid::mem_shrink).action = [mark] { mark('S'); };
    std::string trail;
    {
        ReadLog log;
        EXPECT_TRUE(m.call(P::Rid::res_load_packed, {NAME}).returned);
        for (const ReadSeen& r : log.all()) {
            if ((r.linear & 0xFFFFFF00u) == 0xFFFFFF00u) trail += char(r.linear & 0xFF);
            for (const auto& [d, letter] : {std::pair{6, 'n'}, {-2, 'o'}, {-4, 's'}, {-6, 'B'}, {-8, 'p'}, {-10, 'd'}, {-12, 'f'}})
                if (r.linear == GameMachine<P>::lin(P::dgroup, uint16_t(bp + d))) trail += letter;
        }
    }
    return trail;
}

// Each stretch between the packed loader's calls reads the frame words its
// steps read: the allocation pushes the block's size from AX.
TYPED_TEST(ResLoad, ThePackedLoaderReadsItsFrameWordsAtTheirSteps) {
    using P = TypeParam;
    struct Case {
        uint8_t passes;
        char from, to;  // the marks around the stretch; 0: the end
        std::string want;
        const char* what;
    };
    const Case cases[] = {
        {1, 'Q', 'A', "n", "the allocation's pushes"},
        {1, 'S', 0, "so", "the result's loads, the host's note of the load looking through the peek"},
        {1, 'F', 'L', "Bsfon", "the load segment, the paragraphs first, and the load's pushes; the room check through the peek"},
        {2, 'D', 'M', "pBsds", "the count, the move's destination as the load segment and its pushes; the room check through the peek"},
    };
    for (const Case& c : cases) {
        const std::string trail = packed_load_trail<P>(c.passes);
        const size_t from = trail.find(c.from), to = c.to == 0 ? trail.size() : trail.find(c.to, from);
        ASSERT_NE(from, std::string::npos) << trail;
        ASSERT_NE(to, std::string::npos) << trail;
        EXPECT_EQ(trail.substr(from + 1, to - from - 1), c.want) << c.what << ", in " << trail;
    }
}

// The pass count is read by each pass's DEC alone (DEC and JG test the
// result without reading it again).
TYPED_TEST(ResLoad, EachPassReadsThePassCountOnce) {
    using P = TypeParam;
    using M = GameMachine<P>;
    Bytes data = sample(0x300, 5);
    struct Case {
        Bytes file;
        int passes;
    };
    const Case cases[] = {{rle(data), 1}, {container(0x83, uint32_t(data.size()), huffman(rle(huffman(data)))), 3}};
    for (const Case& c : cases) {
        M m;
        DosFolder f;
        serve_pic(m, f, c.file);
        uint16_t bp = 0;
        Fake& prepare = m.fake(P::Rid::mem_prepare_load);
        prepare.action = [&bp] {
            bp = cpu_regs.BP;
            set_dx_ax(0);
        };
        int reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::res_load_packed, {NAME}).returned);
            for (const ReadSeen& r : log.all()) reads += r.linear == M::lin(P::dgroup, uint16_t(bp - 8));
        }
        ASSERT_NE(bp, 0);
        EXPECT_EQ(reads, c.passes);
    }
}

TYPED_TEST(ResLoad, PackedSizeQueryGivesParagraphsAndTheHighPart) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        uint32_t size;
        uint16_t ax, dx;
    };
    const Case cases[] = {{0x0F, 1, 0}, {0x10, 1, 0}, {0x11, 2, 0}, {0xFFFFF, 0x0000, 0}, {0x123456, 0x2346, 1}};
    for (const Case& c : cases) {
        M m;
        DosFolder f;
        f.serve(m);
        Bytes header = {2};
        put24(header, c.size);
        f.put("SIZE.PAK", header);
        m.poke_text(P::dgroup, NAME, "SIZE.PAK");
        cpu_regs.DX = 0x7777;
        CallResult r = m.call(P::Rid::res_packed_paragraphs_req, {NAME});
        EXPECT_EQ(r.regs.AX, c.ax) << std::hex << c.size;
        EXPECT_EQ(r.regs.DX, c.dx) << std::hex << c.size;
    }
}

// Packed files whose sizes do not hold: the load goes where the sizes say,
// inside emulated memory, and answers as the loader does.
TYPED_TEST(ResLoad, PackedFilesWithSizesThatDoNotHold) {
    using P = TypeParam;
    using M = GameMachine<P>;
    {   // Longer than its block: a damaged file, not read (the DOS code
        // read it in below the block and decoded it from there): the stop
        // naming the file, under the entry that answers 0:0 for a missing one.
        M m;
        DosFolder f;
        f.serve(m);
        fake_fatal(m);
        setup(m);
        Bytes data = sample(0x10, 1);
        Bytes file = huffman(data);
        file.resize(0x800, 0x5A);
        f.put("LONG.PAK", file);
        m.poke_text(P::dgroup, NAME, "LONG.PAK");
        CallResult r = m.call(P::Rid::res_load_packed_or_null, {NAME});
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(stop.msg, P::ds::msg_packed_failed);
        EXPECT_EQ(stop.arg, NAME);
        for (const auto& [at, n] : m.writes())
            EXPECT_FALSE(at < uint32_t(START) * 16 && at + n > uint32_t(START - 0x80) * 16) << "a write below the block at " << at;
    }
    {   // A size of 10000h paragraphs wraps to 0: the failure path, no block.
        M m;
        DosFolder f;
        f.serve(m);
        fake_fatal(m);
        setup(m);
        f.put("HUGE.PAK", {2, 0xFF, 0xFF, 0x0F, 1, 1, 0});
        m.poke_text(P::dgroup, NAME, "HUGE.PAK");
        CallResult r = m.call(P::Rid::res_load_packed_or_null, {NAME});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.DX | r.regs.AX, 0);
        EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(0));
    }
}

TYPED_TEST(ResLoad, AKeptCopyIsTakenBackWithoutReadingTheFile) {
    using P = TypeParam;
    using M = GameMachine<P>;
    for (typename P::Rid id : {P::Rid::res_load_packed, P::Rid::res_load_raw3}) {
        M m;
        DosFolder f;
        f.serve(m);
        fake_fatal(m);
        setup(m);
        Bytes data = sample(0x800, 3);
        f.put("SONG.DAT", id == P::Rid::res_load_packed ? huffman(data) : data);
        m.poke_text(P::dgroup, NAME, "SONG.DAT");
        CallResult r = m.call(id, {NAME});
        ASSERT_TRUE(r.returned);
        uint16_t seg = r.regs.DX;
        EXPECT_NE(m.call(P::Rid::mem_release_keep, {0, seg}).regs.DX, 0);
        f.remove("SONG.DAT");
        m.ints.clear();
        r = m.call(id, {NAME});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.DX, START);
        EXPECT_EQ(opens(m), 0u);
        EXPECT_TRUE(Bytes(cpu_memory + START * 16, cpu_memory + START * 16 + data.size()) == data);
    }
}

TYPED_TEST(ResLoad, RawFilesLoadIntoABlockOfTheirSize) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        typename P::Rid id;
        int flag;  // -1: the entry has none
        uint32_t size;  // FFFFFFFFh: missing
        bool loads;
        uint16_t stop_msg;
    };
    constexpr uint32_t MISSING = 0xFFFFFFFF;
    const Case cases[] = {
        {P::Rid::res_load_raw2, -1, 0x1234, true, 0},  {P::Rid::res_load_raw3, -1, 0x4001, true, 0},
        {P::Rid::res_load_raw, 1, 0x10, true, 0},      {P::Rid::res_load_raw2, -1, 0, false, 0},
        {P::Rid::res_load_raw3, -1, 0, false, 0},      {P::Rid::res_load_raw2, -1, MISSING, false, 0},
        {P::Rid::res_load_raw, 0, MISSING, false, 0},  {P::Rid::res_load_raw3, -1, MISSING, false, P::ds::msg_file_missing},
    };
    for (const Case& c : cases) {
        M m;
        DosFolder f;
        f.serve(m);
        fake_fatal(m);
        setup(m);
        Bytes data = sample(c.size == MISSING ? 0 : c.size, 11);
        if (c.size != MISSING) f.put("RAW.BIN", data);
        m.poke_text(P::dgroup, NAME, "RAW.BIN");
        CallResult r = c.flag < 0 ? m.call(c.id, {NAME}) : m.call(c.id, {NAME, c.flag});
        const char* name = P::addr[size_t(c.id)].name;
        if (c.stop_msg) {
            EXPECT_TRUE(r.exited) << name;
            EXPECT_EQ(stop.msg, c.stop_msg);
            continue;
        }
        ASSERT_TRUE(r.returned) << name << " " << c.size;
        EXPECT_EQ(r.regs.DX, c.loads ? START : 0) << name << " " << c.size;
        EXPECT_EQ(r.regs.AX, 0);
        if (c.loads) {
            EXPECT_EQ(m.ds_word(uint16_t(slot(1) + 12)), paras(c.size));
            EXPECT_TRUE(Bytes(cpu_memory + START * 16, cpu_memory + START * 16 + data.size()) == data);
        } else {
            EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(0)) << "no block for " << c.size;
        }
    }
}

// The three wrappers hand the name and their flag word to the packed loader
// that reads no flag: a missing file stops the game through each of them.
TYPED_TEST(ResLoad, WrappersLoadThroughThePackedLoaderThatStops) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        typename P::Rid id;
        uint16_t flag;
    };
    const Case cases[] = {{P::Rid::res_load_packed_a, 0}, {P::Rid::res_load_packed_b, 1},
                          {P::Rid::res_load_packed_at, 0x55}, {P::Rid::res_load_packed_at, 0}};
    for (const Case& c : cases) {
        M m;
        Fake& loader = m.fake(P::Rid::res_load_packed);
        loader.action = [] { set_dx_ax(0x6000000Cu); };
        cpu_regs.SI = 0x1234, cpu_regs.DI = 0x5678;
        CallResult r = m.call(c.id, {NAME, 0x1111, 0x2222, c.flag});
        EXPECT_TRUE(r.returned);
        ASSERT_EQ(loader.count(), 1u);
        EXPECT_EQ(loader.arg(0, 0), NAME);
        EXPECT_EQ(loader.arg(0, 1), c.flag);
        EXPECT_EQ(r.regs.DX, 0x6000);
        EXPECT_EQ(r.regs.AX, 0x000C);
        EXPECT_EQ(r.regs.SI, 0x1234);
        EXPECT_EQ(r.regs.DI, 0x5678);
    }
    for (const Case& c : cases) {  // the file is missing
        M m;
        fake_fatal(m);
        m.fake(P::Rid::mem_prepare_load).action = [] { cpu_regs.DX = 0; };
        m.fake(P::Rid::res_packed_paragraphs).action = [] { cpu_regs.AX = 0; };
        CallResult r = m.call(c.id, {NAME, 0x1111, 0x2222, c.flag});
        EXPECT_TRUE(r.exited) << c.flag;
        EXPECT_EQ(stop.msg, P::ds::msg_packed_failed) << c.flag;
        EXPECT_EQ(stop.arg, NAME) << c.flag;
    }
}

// The loaders' entries as their bytes fix them, each setting its flag: the
// last of each three runs on into the shared body, the two before it jump
// there. A kept copy goes straight out: the body's first push and call, its
// ADD SP, OR and jump, then the way out (the raw loader's MOV SP,BP, POP BP,
// RETF; the packed loader's JMP, then POP DI, POP SI, MOV SP,BP, POP BP,
// RETF). The wrappers' body pushes the flag and the name and calls, then ADD
// SP,4 and that epilogue. Each body's first block is at the body's start
// where a program's text places it, else at the entry.
TYPED_TEST(ResLoad, TheLoadersEntriesAndWaysOutChargeTheirInstructions) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Charges = std::vector<uint64_t>;
    enum Body { RAW, PACKED, WRAPPER };
    struct Case {
        typename P::Rid id;
        Body body;
        Charges want;
    };
    const Case cases[] = {
        {P::Rid::res_load_raw, RAW, {3 + 3, 2, 3, 3}},
        {P::Rid::res_load_raw2, RAW, {3 + 2, 2, 3, 3}},
        {P::Rid::res_load_raw3, RAW, {3 + 1, 2, 3, 3}},
        {P::Rid::res_load_packed_flag, PACKED, {5 + 3, 2, 3, 1, 5}},
        {P::Rid::res_load_packed_or_null, PACKED, {5 + 2, 2, 3, 1, 5}},
        {P::Rid::res_load_packed, PACKED, {5 + 1, 2, 3, 1, 5}},
        {P::Rid::res_load_packed_at, WRAPPER, {5 + 3, 3, 6}},
        {P::Rid::res_load_packed_a, WRAPPER, {5 + 2, 3, 6}},
        {P::Rid::res_load_packed_b, WRAPPER, {5 + 1, 3, 6}},
    };
    for (const Case& c : cases) {
        const uint16_t entry = P::addr[size_t(c.id)].off;
        uint16_t body = entry;
        if constexpr (requires { P::cs::res_raw_body; })
            body = c.body == RAW ? P::cs::res_raw_body : c.body == PACKED ? P::cs::res_packed_body : P::cs::res_wrapper_body;
        M m;
        m.fake(P::Rid::mem_prepare_load).action = [] { set_dx_ax(0x60000000u); };
        if (c.body == WRAPPER) m.fake(P::Rid::res_load_packed).action = [] { set_dx_ax(0x60000000u); };
        EntryCharge charge;
        CallResult r = m.call(c.id, {NAME, 0x1111, 0x2222, 1});
        ASSERT_TRUE(r.returned) << P::addr[size_t(c.id)].name;
        EXPECT_EQ(charge.charges(), c.want) << P::addr[size_t(c.id)].name;
        ASSERT_GE(charge.offsets().size(), 2u);
        EXPECT_EQ(charge.offsets()[0], entry) << P::addr[size_t(c.id)].name;
        EXPECT_EQ(charge.offsets()[1], body) << P::addr[size_t(c.id)].name;
        EXPECT_EQ(r.regs.DX, 0x6000) << P::addr[size_t(c.id)].name;
    }
}

// The raw loader's body by its 69 bytes (its calls return where the Tandy
// program places them, and the lengths agree in all four): after each call
// its ADD SP, OR and jump, then the next call's pushes and CALL. No
// paragraphs: XOR DX,DX and the way out; a load: ADD SP,8 and the JMP there.
TYPED_TEST(ResLoad, TheRawLoaderChargesEachStretchItsBytesHold) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Charges = std::vector<uint64_t>;
    for (const bool found : {false, true}) {
        M m;
        m.fake(P::Rid::mem_prepare_load).action = [] { set_dx_ax(0); };
        m.fake(P::Rid::sys_file_paragraphs).action = [found] { cpu_regs.AX = found ? 0x20 : 0; };
        m.fake(P::Rid::mem_alloc).action = [] { set_dx_ax(0x50000000u); };
        m.fake(P::Rid::sys_load_file_at).action = [] { set_dx_ax(0x50000000u); };
        EntryCharge charge;
        CallResult r = m.call(P::Rid::res_load_raw3, {NAME});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.charges(), found ? (Charges{4, 2, 3, 3, 3, 3, 6, 2, 3}) : (Charges{4, 2, 3, 3, 3, 1, 3})) << found;
        EXPECT_EQ(r.regs.DX, found ? 0x5000 : 0) << found;
    }
}

// The packed loader's 27 bytes from the first call's return to the second's
// (1F44 to 1F5F in the Tandy program, as long in the others): ADD SP,2, OR
// DX,DX and the JZ over the JMP out, then eight bytes more of steps than the
// pushes and the CALL. No paragraphs: ADD SP,4, OR and the jump to the
// failure.
TYPED_TEST(ResLoad, ThePackedLoadersFirstStretchIsChargedByItsBytes) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    m.fake(P::Rid::mem_prepare_load).action = [] { set_dx_ax(0); };
    m.fake(P::Rid::res_packed_paragraphs).action = [] { set_dx_ax(0); };
    EntryCharge charge;
    CallResult r = m.call(P::Rid::res_load_packed_or_null, {NAME});
    ASSERT_TRUE(r.returned);
    const std::vector<uint64_t> c = charge.charges();
    ASSERT_GE(c.size(), 5u);
    EXPECT_EQ(std::vector<uint64_t>(c.begin(), c.begin() + 5), (std::vector<uint64_t>{5 + 2, 2, 3, 5, 3}));
    EXPECT_EQ(r.regs.DX | r.regs.AX, 0);
}

// The rest of the packed loader's body by its bytes (the Tandy program's
// return offsets; the stretches are as long in the others): each call's ADD
// SP and test, then the next call's steps and pushes; a pass's pushes, the
// method's test and the decoder's call; after it the count, then the move
// and the ten bytes of the jump back; the shrink's 18 bytes and the way
// out. After the load's return: ADD SP,8, the test and its jump, DS:SI,
// the pass count and the container's bit tested (8), the container's
// passes and SI past its header (4); a method taken its test (5), PUSH
// SI, DS set, the slot worked out and the CALL (13). A refused method
// charges its tests, the drop and the jump; the failure its flag test and
// the 0:0 way out.
TYPED_TEST(ResLoad, ThePackedLoadersLaterStretchesAreChargedByTheirBytes) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Charges = std::vector<uint64_t>;
    constexpr uint16_t BLOCK = 0x6000, AT = BLOCK + 0x30 - 1, MOVED = BLOCK + 0x30 - 0x10;
    const Charges head = {7, 2, 3, 5, 3, 5, 6, 3, 8, 8, 4, 4};
    struct Case {
        uint8_t second;  // the second stream's method byte
        Charges tail;
    };
    const Case cases[] = {
        {1, {13, 3, 17, 4, 4, 13, 3, 6, 3, 5}},
        {0, {13, 3, 17, 4, 4, 3 + 2, 2, 5, 5}},
        {3, {13, 3, 17, 4, 4, 5 + 2, 2, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.second));
        M m;
        setup(m);
        m.fake(P::Rid::mem_prepare_load).action = [] { set_dx_ax(0); };
        m.fake(P::Rid::res_packed_paragraphs).action = [] { set_dx_ax(0x20); };
        m.fake(P::Rid::mem_alloc).action = [] { set_dx_ax(uint32_t(BLOCK) << 16); };
        m.fake(P::Rid::sys_file_paragraphs).action = [] { cpu_regs.AX = 1; };
        m.fake(P::Rid::sys_load_file_at).action = [] { set_dx_ax(uint32_t(AT) << 16); };
        m.fake(P::Rid::res_unpack_rle).action = [] { set_dx_ax(0x100); };
        m.fake(P::Rid::mem_move_paragraphs);
        m.fake(P::Rid::mem_shrink);
        const uint8_t file[] = {0x82, 0, 0, 0, 1};
        std::copy(std::begin(file), std::end(file), cpu_memory + RoutineMachine::lin(AT, 0));
        cpu_memory[RoutineMachine::lin(MOVED, 0)] = c.second;
        EntryCharge charge;
        CallResult r = m.call(P::Rid::res_load_packed_or_null, {NAME});
        ASSERT_TRUE(r.returned);
        Charges want = head;
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(charge.charges(), want);
        EXPECT_EQ(r.regs.DX, c.second == 1 ? BLOCK : 0);
    }
}

// An archive: count, 4-byte names, dword offsets, then the data area.
Bytes archive(const std::vector<Bytes>& names, const std::vector<uint32_t>& offsets) {
    Bytes a = {'A', 'R', 'C', 0, uint8_t(names.size()), uint8_t(names.size() >> 8)};
    for (const Bytes& n : names) a.insert(a.end(), n.begin(), n.end());
    for (uint32_t o : offsets) a.insert(a.end(), {uint8_t(o), uint8_t(o >> 8), uint8_t(o >> 16), uint8_t(o >> 24)});
    return a;
}

// Each entry a look-up gives is noted with its archive: an entry that a
// damaged offset sends into another file's block is still the archive's
// file's, for a damaged-file stop about it.
TYPED_TEST(ResLoad, ALookUpNotesItsEntryWithItsArchive) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const Bytes a = archive({{'A', 0, 0, 0}, {'B', 0, 0, 0}}, {0xFFFF0000u, 0x10});
    M m;
    fake_fatal(m);
    dos_fills_reset();
    cpu_entry_found_hook = dos_note_entry;
    std::copy(a.begin(), a.end(), cpu_memory + RoutineMachine::lin(0x6000, 0));
    dos_fill("PIC06.ARC", 0x6000, 0, uint32_t(a.size()));
    dos_fill("FONT1.PAK", 0x5000, 0, 0x1000);
    const struct {
        char name;
        uint32_t entry;
    } cases[] = {{'A', 0x50016}, {'B', 0x60026}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.poke_text(P::dgroup, NAME, std::string(1, c.name).c_str());
        CallResult r = m.call(P::Rid::res_find_entry, {0, 0x6000, NAME});
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(cpu_linear(r.regs.DX, r.regs.AX), c.entry);
        dos_note_damaged(c.entry);
        const char* file = dos_damaged_file();
        EXPECT_STREQ(file ? file : "(none)", "PIC06.ARC");
    }
}

// The look-up's not-found stop notes the name it looked for with its
// archive: a name in the program's image is the program's or the
// archive's fault (the program's first where any of its four bytes is one
// no name has), a name a read filled is neither's to say.
TYPED_TEST(ResLoad, ALookUpsNotFoundStopNotesItsNameAndArchive) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const Bytes a = archive({{'A', 0, 0, 0}}, {0x10});
    const struct {
        bool in_program;
        const char* name;
        const char* archive;
        bool damaged;
    } cases[] = {{true, "Ps\xAC", "EPIC15.ARC", true},
                 {true, "PsG\x01", "EPIC15.ARC", true},
                 {true, "PsG", "EPIC15.ARC", false},
                 {false, "Ps\xAC", nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in_program << " " << c.name);
        M m;
        fake_fatal(m);
        dos_fills_reset();
        cpu_entry_missing_hook = dos_note_entry_missing;
        std::copy(a.begin(), a.end(), cpu_memory + RoutineMachine::lin(0x6000, 0));
        dos_fill("EPIC15.ARC", 0x6000, 0, uint32_t(a.size()));
        dos_fill_program("ZQKEGA.EXE", cpu_linear(P::dgroup, 0), 0x10000);
        if (!c.in_program) dos_fill("CAREER.DAT", P::dgroup, NAME, 16);
        m.poke_text(P::dgroup, NAME, c.name);
        CallResult r = m.call(P::Rid::res_find_entry, {0, 0x6000, NAME});
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(stop.msg, P::ds::msg_entry_missing);
        const char* named = dos_entry_missing_archive();
        EXPECT_STREQ(named ? named : "(none)", c.archive ? c.archive : "(none)");
        EXPECT_EQ(dos_entry_missing_name_damaged(), c.damaged);
        cpu_entry_missing_hook = nullptr;
    }
    dos_fills_reset();
}

// An archive in a block of two paragraphs: an entry whose data begins at
// the block's end (an empty last entry) or inside it is given; one that
// begins past it (a file cut short under its directory) or below the
// archive is the damaged-file stop naming the block, whatever the look-up's
// mode. With blocks in use one paragraph below and above it, listed first
// and last, the stop is the archive's own block's: an entry in either
// neighbour stops, beside the archive's block as at the neighbour's far end.
// The look-up's stops: the block before the call holds the message's
// choice, DS set, the name and the message pushed (MOV, PUSH) and the CALL
// for an absent name; the name (MOV, PUSH), the message (MOV, PUSH) and the
// CALL for an entry past the archive's block.
TYPED_TEST(ResLoad, TheLookUpsStopsChargeTheirPushesAndCall) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const struct {
        typename P::Rid id;
        uint32_t offset;
        const char* name;
        uint64_t block;
    } cases[] = {{P::Rid::res_find_entry, 0, "B", 8}, {P::Rid::res_find_entry2, 0, "B", 8},
                 {P::Rid::res_find_entry_opt, 0x10000, "A", 5}, {P::Rid::res_find_entry, 0x10000, "A", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << int(c.id) << " " << c.name);
        M m;
        setup(m);
        m.set_ds_word(uint16_t(slot(1) + 12), 2), m.set_ds_word(uint16_t(slot(1) + 14), 0x6000);
        m.set_ds_word(uint16_t(slot(1) + 16), 1);
        const Bytes a = archive({{'A', 0, 0, 0}}, {c.offset});
        std::copy(a.begin(), a.end(), cpu_memory + RoutineMachine::lin(0x6000, 0));
        m.poke_text(P::dgroup, NAME, c.name);
        EntryCharge charge;
        uint64_t last = 0;
        m.fake(P::Rid::sys_fatal_error).action = [&] {
            last = charge.charges().empty() ? 0 : charge.charges().back();
            cpu_exit_program(3);
        };
        EXPECT_TRUE(m.call(c.id, {0, 0x6000, NAME}).exited);
        EXPECT_EQ(last, c.block);
    }
}

TYPED_TEST(ResLoad, ALookUpPastItsArchivesBlockIsADamagedFile) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const struct {
        uint32_t offset;
        bool damaged;
        bool neighbours;
    } cases[] = {{0, false, false},           {17, false, false},          {18, false, false},
                 {19, true, false},           {0x10000, true, false},      {0xFFFFFFF2u, false, false},
                 {0xFFFFFFF1u, true, false},  {0, false, true},            {18, false, true},
                 {19, true, true},            {18 + 15, true, true},       {0xFFFFFFF2u, false, true},
                 {0xFFFFFFF1u, true, true},   {0xFFFFFFE2u, true, true}};
    for (const auto& c : cases)
        for (typename P::Rid id : {P::Rid::res_find_entry_opt, P::Rid::res_find_entry, P::Rid::res_find_entry2}) {
            SCOPED_TRACE(testing::Message() << "offset " << c.offset << " entry " << int(id)
                                            << (c.neighbours ? " between two blocks" : ""));
            M m;
            setup(m);
            fake_fatal(m);
            const uint16_t own = c.neighbours ? slot(2) : slot(1);
            m.set_ds_word(uint16_t(own + 12), 2), m.set_ds_word(uint16_t(own + 14), 0x6000);
            m.set_ds_word(uint16_t(own + 16), 1);
            if (c.neighbours) {
                m.set_ds_word(uint16_t(slot(1) + 12), 1), m.set_ds_word(uint16_t(slot(1) + 14), 0x5FFF);
                m.set_ds_word(uint16_t(slot(1) + 16), 1);
                m.set_ds_word(uint16_t(slot(3) + 12), 1), m.set_ds_word(uint16_t(slot(3) + 14), 0x6002);
                m.set_ds_word(uint16_t(slot(3) + 16), 1);
            }
            const Bytes a = archive({{'A', 0, 0, 0}}, {c.offset});
            std::copy(a.begin(), a.end(), cpu_memory + RoutineMachine::lin(0x6000, 0));
            m.poke_text(P::dgroup, NAME, "A");
            CallResult r = m.call(id, {0, 0x6000, NAME});
            if (!c.damaged) {
                ASSERT_TRUE(r.returned);
                EXPECT_EQ(cpu_linear(r.regs.DX, r.regs.AX), uint32_t(0x60000u + 14 + c.offset));
                continue;
            }
            EXPECT_TRUE(r.exited);
            EXPECT_EQ(stop.msg, P::ds::msg_packed_failed);
            EXPECT_EQ(stop.arg, own) << "the archive's block named";
        }
}

TYPED_TEST(ResLoad, ArchiveLookUpsPadTheNameAndNormaliseTheResult) {
    using P = TypeParam;
    using M = GameMachine<P>;
    Bytes a = archive({{'P', 'Q', 'R', 'S'}, {'X', 'Y', 0, 0}, {'X', 'Y', ' ', ' '}}, {0x10, 0x20, 0x30});
    struct Case {
        Bytes name;
        Bytes padded;
        int entry;  // -1: absent
    };
    const Case cases[] = {
        {{'X', 'Y', 0, 'q'}, {'X', 'Y', ' ', ' '}, 1},
        {{'P', 'Q', 'R', 'S', 'T'}, {'P', 'Q', 'R', 'S', 'T'}, 0},
        {{'X', 'Y', 'Z', 'W'}, {'X', 'Y', 'Z', 'W'}, -1},
        {{0, 'Q', 'R', 'S'}, {' ', ' ', ' ', ' '}, -1},
    };
    for (const Case& c : cases) {
        for (typename P::Rid id : {P::Rid::res_find_entry_opt, P::Rid::res_find_entry, P::Rid::res_find_entry2}) {
            M m;
            fake_fatal(m);
            std::copy(a.begin(), a.end(), cpu_memory + RoutineMachine::lin(0x6000, 0x0004));
            std::copy(c.name.begin(), c.name.end(), cpu_memory + RoutineMachine::lin(P::dgroup, NAME));
            cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222, cpu_regs.DF = 1, cpu_regs.ES = 0;
            m.traces.clear();
            EntryCharge charge;
            CallResult r = m.call(id, {0x0004, 0x6000, NAME});
            EXPECT_EQ(Bytes(cpu_memory + RoutineMachine::lin(P::dgroup, NAME), cpu_memory + RoutineMachine::lin(P::dgroup, NAME) + c.padded.size()),
                      c.padded);
            EXPECT_NE(std::find(m.traces.begin(), m.traces.end(), Here<P>::id_of(P::Rid::res_find_entry_at)), m.traces.end());
            // The entry: PUSH BP, MOV BP,SP, PUSH DS, SI and DI, the mode into
            // DX; the last entry's nine bytes run on into the body, the two
            // before it jump there.
            ASSERT_FALSE(charge.charges().empty());
            EXPECT_EQ(charge.charges().front(), id == P::Rid::res_find_entry2 ? 6u : 7u) << P::addr[size_t(id)].name;
            // The body is a routine of its own: its first block at its start,
            // whichever entry ran.
            ASSERT_GE(charge.offsets().size(), 2u);
            EXPECT_EQ(charge.offsets()[1], P::addr[size_t(P::Rid::res_find_entry_at)].off) << P::addr[size_t(id)].name;
            if (c.entry < 0 && id != P::Rid::res_find_entry_opt) {
                EXPECT_TRUE(r.exited);
                EXPECT_EQ(stop.msg, id == P::Rid::res_find_entry ? P::ds::msg_entry_missing : P::ds::msg_entry_missing2);
                EXPECT_EQ(stop.arg, NAME);
                continue;
            }
            ASSERT_TRUE(r.returned);
            // Found or not, the entries' epilogue: POP DI, SI, DS; POP BP; RETF.
            ASSERT_FALSE(charge.charges().empty());
            EXPECT_EQ(charge.charges().back(), 5u);
            // The data area from the archive's segment alone: its offset word is not added.
            uint32_t want = c.entry < 0 ? 0 : 0x60000 + 6 + 8 * 3 + 0x10 * uint32_t(c.entry + 1);
            EXPECT_EQ(uint32_t(r.regs.DX) * 16 + r.regs.AX, want);
            EXPECT_LT(r.regs.AX, 16);
            if (c.entry >= 0) {
                EXPECT_EQ(r.regs.BX, r.regs.AX);
            }
            EXPECT_EQ(r.regs.ES, P::dgroup);
            EXPECT_EQ(r.regs.DF, 0);
            EXPECT_EQ(r.regs.SI, 0x1111);
            EXPECT_EQ(r.regs.DI, 0x2222);
            EXPECT_EQ(r.regs.DS, P::dgroup);
        }
    }
}

// A name found reads the count at archive +4 again, after the entry's
// last byte compared and before the entry's offset, for the offset's place
// and the data's start. Letters: n the count, b the found entry's name
// bytes, o its offset's words.
TYPED_TEST(ResLoad, AFoundNameReadsTheCountAgainBeforeItsOffset) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const Bytes a = archive({{'P', 'Q', 'R', 'S'}, {'X', 'Y', 0, 0}, {'Z', 'Z', 'Z', 'Z'}}, {0x10, 0x20, 0x30});
    for (typename P::Rid id : {P::Rid::res_find_entry_opt, P::Rid::res_find_entry, P::Rid::res_find_entry2}) {
        SCOPED_TRACE(P::addr[size_t(id)].name);
        M m;
        fake_fatal(m);
        std::copy(a.begin(), a.end(), cpu_memory + 0x60000);
        m.poke_text(P::dgroup, NAME, "XY");
        ReadLog log;
        ASSERT_TRUE(m.call(id, {0, 0x6000, NAME}).returned);
        std::string letters;
        for (const ReadSeen& r : log.all()) {
            const uint32_t d = r.linear - 0x60000;
            if (d == 4) letters += 'n';
            else if (d >= 6 + 4 && d < 6 + 8) letters += 'b';
            else if (d == 6 + 12 + 4 || d == 6 + 12 + 6) letters += 'o';
        }
        EXPECT_EQ(letters, "nbbbnoo");
    }
}

// The look-up reads its three frame words once, at its set-up, and the
// name again only for the stop's push: the host's notes of the entry and
// of a missing name look through the peek. Letters: a the archive's
// offset and g its segment, n the name.
TYPED_TEST(ResLoad, ALookUpReadsItsFrameAtItsSteps) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const Bytes a = archive({{'P', 'Q', 'R', 'S'}}, {0x10});
    struct Case {
        typename P::Rid id;
        const char* name;
        std::string want;
    };
    const Case cases[] = {{P::Rid::res_find_entry, "PQRS", "agn"},
                          {P::Rid::res_find_entry, "XY", "agnn"},
                          {P::Rid::res_find_entry_opt, "XY", "agn"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(P::addr[size_t(c.id)].name) + " " + c.name);
        M m;
        fake_fatal(m);
        std::copy(a.begin(), a.end(), cpu_memory + 0x60000);
        m.poke_text(P::dgroup, NAME, c.name);
        const uint32_t bp = M::lin(cpu_regs.SS, uint16_t(M::STACK_TOP - 12));
        std::string seen;
        {
            ReadLog log;
            m.call(c.id, {0, 0x6000, NAME});
            seen = read_letters(log.all(), bp, {{6, 'a'}, {8, 'g'}, {10, 'n'}});
        }
        EXPECT_EQ(seen, c.want);
    }
}

// The name search's count is tested before the first entry and again after
// each one: only a jump back to a next entry is a poll point, none after the
// last. Four-byte names pad alike, so the search's polls are the difference
// from a hit on entry 0.
TYPED_TEST(ResLoad, TheNameSearchPollsOnlyOnItsJumpsBack) {
    using P = TypeParam;
    using M = GameMachine<P>;
    const struct {
        std::vector<Bytes> names;
        const char* name;
        size_t polls;  // past the hit on entry 0
    } cases[] = {
        {{{'A', 'A', 'A', 'A'}, {'B', 'B', 'B', 'B'}, {'C', 'C', 'C', 'C'}}, "CCCC", 2},
        {{{'A', 'A', 'A', 'A'}, {'B', 'B', 'B', 'B'}, {'C', 'C', 'C', 'C'}}, "ZZZZ", 2},
        {{{'A', 'A', 'A', 'A'}}, "ZZZZ", 0},
        {{}, "ZZZZ", 0},
    };
    const auto polls = [](const std::vector<Bytes>& names, const char* name) {
        M m;
        const Bytes a = archive(names, std::vector<uint32_t>(names.size(), 0));
        std::copy(a.begin(), a.end(), cpu_memory + 0x60000);
        m.poke_text(P::dgroup, NAME, name);
        PollTrail trail(m.traces);
        CallResult r = m.call(P::Rid::res_find_entry_opt, {0, 0x6000, NAME});
        EXPECT_TRUE(r.returned);
        return trail.polls.size();
    };
    const size_t first = polls({{'A', 'A', 'A', 'A'}}, "AAAA");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.names.size() << " names, " << c.name);
        EXPECT_EQ(polls(c.names, c.name), first + c.polls);
    }
}

// The padding's charges by position: a byte before the first zero its
// test, jump, INC and LOOP (4); the zero its test and jump and the first
// space (2 + 3); each later position its space, INC and LOOP (3). Then the
// count's test of an empty archive (3), mode 0's answer (3), the epilogue.
TYPED_TEST(ResLoad, TheNamesPaddingChargesEachPositionByItsStep) {
    using P = TypeParam;
    using Charges = std::vector<uint64_t>;
    struct Case {
        const char* name;
        Charges pads;
    };
    const Case cases[] = {
        {"", {5, 3, 3, 3}}, {"AB", {4, 4, 5, 3}}, {"ABC", {4, 4, 4, 5}}, {"ABCDE", {4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        const Bytes a = archive({}, {});
        std::copy(a.begin(), a.end(), cpu_memory + 0x60000);
        m.poke_text(P::dgroup, NAME, c.name);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::res_find_entry_opt, {0, 0x6000, NAME}).returned) << c.name;
        Charges want = {7, 8};
        want.insert(want.end(), c.pads.begin(), c.pads.end());
        want.insert(want.end(), {3, 3, 5});
        EXPECT_EQ(charge.charges(), want) << '"' << c.name << '"';
    }
}

// A hit on the first entry: its 6 and the four bytes' 3 each, then the
// result's twenty (BX to the offset, 6 + 8N, the dword added in 32 bits,
// the low four bits, the shift by four, the segment added, AX) and the
// epilogue's five.
TYPED_TEST(ResLoad, AHitChargesItsCompareAndTheResultsWork) {
    using P = TypeParam;
    GameMachine<P> m;
    const Bytes a = archive({{'A', 'B', 'C', 'D'}}, {0x12345});
    std::copy(a.begin(), a.end(), cpu_memory + 0x60000);
    m.poke_text(P::dgroup, NAME, "ABCD");
    EntryCharge charge;
    const CallResult r = m.call(P::Rid::res_find_entry_opt, {0, 0x6000, NAME});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{7, 8, 4, 4, 4, 4, 3, 6, 3, 3, 3, 3, 20, 5}));
    const uint32_t linear = 0x60000 + 6 + 8 + 0x12345;
    EXPECT_EQ(r.regs.DX, uint16_t(linear >> 4));
    EXPECT_EQ(r.regs.AX, linear & 15);
}

// An entry that differs from the name: its 6 cover the archive byte's test
// for 0 and the jump and the step to the next entry; where the archive's
// byte is 0 and the name's no space, the CMP with the space and its jump
// come besides: one more than a plain difference at the same place.
TYPED_TEST(ResLoad, ADifferenceAtAnArchiveZeroChargesTheSpacesTest) {
    using P = TypeParam;
    auto cycles = [](const Bytes& first) {
        GameMachine<P> m;
        const Bytes a = archive({first, {'A', 'B', 'C', 'D'}}, {0, 0});
        std::copy(a.begin(), a.end(), cpu_memory + 0x60000);
        m.poke_text(P::dgroup, NAME, "ABCD");
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::res_find_entry_opt, {0, 0x6000, NAME}).returned);
        return cpu_cycles - before;
    };
    EXPECT_EQ(cycles({'A', 0, 'C', 'D'}) - cycles({'A', 'X', 'C', 'D'}), 1u);
}

// The name's padding steps over its four positions and jumps back after
// the first three, a name of four characters or a shorter one alike: on a
// hit on entry 0 those three are the look-up's only polls.
TYPED_TEST(ResLoad, TheNamesPaddingPollsOnItsThreeJumpsBack) {
    using P = TypeParam;
    for (const char* name : {"AAAA", "A", ""}) {
        GameMachine<P> m;
        const Bytes a = archive({{'A', 'A', 'A', 'A'}, {'A', ' ', ' ', ' '}, {' ', ' ', ' ', ' '}}, {0, 0, 0});
        std::copy(a.begin(), a.end(), cpu_memory + 0x60000);
        m.poke_text(P::dgroup, NAME, name);
        m.traces.clear();
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(P::Rid::res_find_entry_opt, {0, 0x6000, NAME}).returned) << name;
        // the search's jumps back to the entries before the hit
        const size_t before_hit = name[0] == 0 ? 2 : name[1] == 0 ? 1 : 0;
        EXPECT_EQ(trail.polls.size(), 3 + before_hit) << '"' << name << '"';
    }
}

TYPED_TEST(ResLoad, ArchiveEdgeCases) {
    using P = TypeParam;
    using M = GameMachine<P>;
    {   // N = 0: every look-up is absent.
        M m;
        Bytes a = archive({}, {});
        std::copy(a.begin(), a.end(), cpu_memory + 0x60000);
        m.poke_text(P::dgroup, NAME, "PQRS");
        CallResult r = m.call(P::Rid::res_find_entry_opt, {0, 0x6000, NAME});
        EXPECT_EQ(r.regs.DX | r.regs.AX, 0);
    }
    {   // At 5000:0000, entry 1 at offset 12345h: 6235:000B.
        M m;
        Bytes a = archive({{'A', 'A', 'A', 'A'}, {'B', 'B', 'B', 'B'}}, {0, 0x12345});
        std::copy(a.begin(), a.end(), cpu_memory + 0x50000);
        m.poke_text(P::dgroup, NAME, "BBBB");
        CallResult r = m.call(P::Rid::res_find_entry_opt, {0, 0x5000, NAME});
        EXPECT_EQ(r.regs.DX, 0x6235);
        EXPECT_EQ(r.regs.AX, 0x000B);
    }
    {   // A count past the segment: names and offsets are read within its 64 KB window.
        M m;
        Bytes a = archive({}, {});
        a[4] = 0xFF, a[5] = 0xFF;
        std::copy(a.begin(), a.end(), cpu_memory + 0x50000);
        m.poke(0x5000, 0xFFFE, {'Z', 'Z'});
        m.poke(0x5000, 0x0000, {'Z', 'Z'});
        m.poke_text(P::dgroup, NAME, "ZZZZ");
        CallResult r = m.call(P::Rid::res_find_entry_opt, {0, 0x5000, NAME});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(m.writes(), (ByteRanges{}));
        // Slot 16382 spans FFFEh-0001h; its offset dword lies at 0002h + 4 x 16382
        // and the data area starts 6 + 8N (in 16 bits) past the archive.
        EXPECT_EQ(r.regs.DX, 0x5FFF);
        EXPECT_EQ(r.regs.AX, 0x000E);
    }
    // The shared body entered directly works on the frame and mode it finds:
    // a mode of 0 or below (signed) answers AX = 0 with the mode kept in DX,
    // 2 and above stop with the second message.
    static uint16_t mode;
    for (uint16_t v : {2, 3, 0x7FFF, 0xFFFF, 0x8000}) {
        mode = v;
        M m;
        fake_fatal(m);
        Bytes a = archive({{'A', 'A', 'A', 'A'}}, {0});
        std::copy(a.begin(), a.end(), cpu_memory + 0x50000);
        m.poke_text(P::dgroup, NAME, "QQ");
        m.install(P::Rid::res_find_entry_opt, [] {
            Here<P> R{P::Rid::res_find_entry_opt};
            R.enter(0);
            R.push_regs(Reg::DS, Reg::SI, Reg::DI);
            cpu_regs.DX = mode;
            P::fn[size_t(P::Rid::res_find_entry_at)]();
        });
        CallResult r = m.call(P::Rid::res_find_entry_opt, {0, 0x5000, NAME});
        if (int16_t(mode) > 0) {
            EXPECT_TRUE(r.exited) << mode;
            EXPECT_EQ(stop.msg, P::ds::msg_entry_missing2) << mode;
        } else {
            ASSERT_TRUE(r.returned) << mode;
            EXPECT_EQ(r.regs.DX, mode) << "the mode kept";
            EXPECT_EQ(r.regs.AX, 0) << mode;
        }
    }
}

// The Tandy program's loaders and look-up return from each far call to the
// offset its own code places it at: each callee, a stand-in here, finds the
// module's code segment and that offset on the stack.
JABWELL_PROGRAMS(ResLoadCalls, Tandy);

TYPED_TEST(ResLoadCalls, ReturnWhereTheProgramPlacesThem) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Seen {
        Rid callee;
        uint16_t ip, cs;
        bool operator==(const Seen&) const = default;
    };
    // A block of 4 + 16 paragraphs, the packed file's 2 at its top, one
    // paragraph of a pass's output moved up.
    constexpr uint16_t BLOCK = 0x4000, FILE = BLOCK + 4 + 16 - 2, MOVED = BLOCK + 4 + 16 - 1;
    struct Case {
        const char* what;
        Rid entry;
        std::array<uint16_t, 3> args;  // a third word past the entry's own is left unread
        uint8_t head;  // the packed file's first byte
        std::vector<std::pair<Rid, uint16_t>> calls;
    };
    const Case cases[] = {
        {"raw load", Rid::res_load_raw, {NAME, 0, 0}, 0,
         {{Rid::mem_prepare_load, 0x1ED1}, {Rid::sys_file_paragraphs, 0x1EE3}, {Rid::mem_alloc, 0x1EF3},
          {Rid::sys_load_file_at, 0x1F03}}},
        {"two-pass container", Rid::res_load_packed_or_null, {NAME, 0, 0}, 0x82,
         {{Rid::mem_prepare_load, 0x1F44}, {Rid::res_packed_paragraphs, 0x1F5F}, {Rid::mem_alloc, 0x1F75},
          {Rid::sys_file_paragraphs, 0x1F89}, {Rid::sys_load_file_at, 0x1FA7}, {Rid::res_unpack_rle, 0x1FEC},
          {Rid::mem_move_paragraphs, 0x2022}, {Rid::res_unpack_rle, 0x1FEC}, {Rid::mem_shrink, 0x2069}}},
        {"method 3 in mode 1", Rid::res_load_packed, {NAME, 0, 0}, 0x03,
         {{Rid::mem_prepare_load, 0x1F44}, {Rid::res_packed_paragraphs, 0x1F5F}, {Rid::mem_alloc, 0x1F75},
          {Rid::sys_file_paragraphs, 0x1F89}, {Rid::sys_load_file_at, 0x1FA7}, {Rid::sys_fatal_error, 0x2057}}},
        {"wrapper", Rid::res_load_packed_a, {NAME, 0, 0}, 0, {{Rid::res_load_packed, 0x20B1}}},
        {"absent entry", Rid::res_find_entry, {0, 0x5000, NAME}, 0, {{Rid::sys_fatal_error, 0x2145}}},
    };
    const uint16_t CS = M::far_to(Rid::res_load_raw).seg;
    for (const Case& c : cases) {
        M m;
        setup(m);
        std::vector<Seen> seen;
        auto watch = [&](Rid id, std::function<void()> answer) {
            m.fake(id).action = [&seen, id, answer] {
                seen.push_back({id, cpu_read_word(cpu_regs.SS, cpu_regs.SP), cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2))});
                answer();
            };
        };
        watch(Rid::mem_prepare_load, [] { set_dx_ax(0); });
        watch(Rid::sys_file_paragraphs, [] { cpu_regs.AX = 2; });
        watch(Rid::res_packed_paragraphs, [] { set_dx_ax(4); });
        watch(Rid::mem_alloc, [] { set_dx_ax(uint32_t(BLOCK) << 16); });
        watch(Rid::sys_load_file_at, [] { set_dx_ax(uint32_t(FILE) << 16); });
        watch(Rid::res_unpack_rle, [] { set_dx_ax(16); });
        watch(Rid::mem_move_paragraphs, [] {});
        watch(Rid::mem_shrink, [] {});
        if (c.entry != Rid::res_load_packed) watch(Rid::res_load_packed, [] {});
        watch(Rid::sys_fatal_error, [] { cpu_exit_program(3); });
        // The packed file sits in the block's last paragraph; a container's
        // first stream 4 bytes on, the moved pass's output at MOVED:0000.
        m.poke(FILE, 0, {c.head, 0, 0, 0, 0x01});
        m.poke(MOVED, 0, {0x01});
        m.poke(0x5000, 4, {0, 0});  // an archive of no entries
        m.poke_text(P::dgroup, NAME, "A.PAK");
        m.call(c.entry, {c.args[0], c.args[1], c.args[2]});
        std::vector<Seen> want;
        for (auto [id, ip] : c.calls) want.push_back({id, ip, CS});
        EXPECT_EQ(seen, want) << c.what;
    }
}

}  // namespace
