// Whole files into blocks of the memory manager, on the program's own
// manager and the real DOS file layer: a file longer than the room from
// its buffer to the block's end (or to the top of memory) is not read, and
// it, a packed file longer than its block, or a pass between two claiming
// more than its block holds, is a damaged file under either entry (the one
// answering 0:0 too), and sizes
// that wrap the 16-bit paragraph counts or a block's end past FFFFh end in
// the allocation's out-of-memory stop; nothing outside the blocks handed
// out changes.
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

JABWELL_PROGRAMS(WholeFileRoom, Vga, Ega, Tandy, Cga);

using pack_arena::Bytes;
constexpr uint16_t NAME = 0x0700;  // the test's own place

// The host's note of a load left unread: the room's place, and a count.
uint32_t refused_at, refused_count;
void note_refused(uint16_t, uint32_t at) {
    refused_at = at;
    ++refused_count;
}

// A whole-file load into a block of 4 paragraphs, at its start or 16 bytes
// in: a file up to the block's end loads, one byte more fails before it is
// read (the host told of it, with the room's place) and stops naming the
// file, through the loader that answers 0:0 for a missing file and the one
// that stops.
TYPED_TEST(WholeFileRoom, AWholeFileStaysInItsBlock) {
    using P = TypeParam;
    struct Case {
        const char* what;
        uint16_t into;  // bytes into the block
        size_t size;
        bool loads;
    };
    const Case cases[] = {
        {"the block's size", 0, 64, true},
        {"a byte more", 0, 65, false},
        {"up to the end from 16 bytes in", 16, 48, true},
        {"a byte past the end from 16 bytes in", 16, 49, false},
        {"a chunk and more into 4 paragraphs", 0, 0x4001, false},
    };
    for (const Case& c : cases)
        for (bool stops : {false, true}) {
            GameMachine<P> m;
            DosFolder f;
            f.serve(m);
            pack_arena::Arena<P> a(m);
            const uint16_t block = a.alloc("SONG.DAT", 4);
            f.put("SONG.DAT", pack_arena::literals(c.size));
            m.poke_text(P::dgroup, NAME, "SONG.DAT");
            refused_at = refused_count = 0;
            cpu_refused_hook = note_refused;
            const CallResult r =
                m.call(stops ? P::Rid::sys_load_file_into : P::Rid::sys_load_file_at2, {NAME, Far{c.into, block}});
            cpu_refused_hook = nullptr;
            const std::string what = std::string(c.what) + (stops ? ", stopping" : "");
            EXPECT_EQ(a.strays(), "") << what;
            EXPECT_EQ(refused_count, c.loads ? 0u : 1u) << what;
            if (!c.loads) {
                EXPECT_EQ(refused_at, RoutineMachine::lin(block, c.into)) << what;
            }
            if (c.loads) {
                ASSERT_TRUE(r.returned) << what;
                EXPECT_EQ(r.regs.DX, block) << what;
                EXPECT_EQ(m.byte(block, uint16_t(c.into + c.size - 1)), pack_arena::literals(c.size).back()) << what;
            } else {
                EXPECT_TRUE(r.exited) << what;
                EXPECT_EQ(a.stop.msg, P::ds::msg_load_failed) << what;
                EXPECT_EQ(a.stop.arg, NAME) << what << ": the file named";
            }
        }
}

// The loaders: a raw file of 1 MB and 32 bytes takes 2 paragraphs in 16
// bits, and its load stops before it is read; a packed file claiming 1 MB
// unpacked is the out-of-memory stop; one longer than its block (the
// unpacked size and 16 paragraphs) is a damaged file, whose one paragraph
// shorter neighbour is read.
TYPED_TEST(WholeFileRoom, LoadersStopOnSizesNoBlockHolds) {
    using P = TypeParam;
    struct Case {
        const char* what;
        Bytes file;
        typename P::Rid loader;
        uint16_t msg;  // 0: not this stop
    };
    Bytes raw = pack_arena::literals(0x100020);
    Bytes huge = {1, 0x10, 0x00, 0x10};  // 100010h bytes unpacked
    Bytes long_file = {1, 0x10, 0, 0};   // 16 bytes unpacked: a block of 17 paragraphs
    long_file.resize(17 * 16 + 1, 0x5A);
    Bytes fits = long_file;
    fits.resize(17 * 16);
    const Case cases[] = {
        {"a raw file of 1 MB and 32 bytes", raw, P::Rid::res_load_raw3, P::ds::msg_load_failed},
        {"a packed file claiming 1 MB and 16 bytes", huge, P::Rid::res_load_packed, P::ds::msg_no_room},
        {"a packed file a byte longer than its block", long_file, P::Rid::res_load_packed, P::ds::msg_packed_failed},
        {"the same through the entry that answers 0:0", long_file, P::Rid::res_load_packed_or_null,
         P::ds::msg_packed_failed},
        {"a packed file as long as its block", fits, P::Rid::res_load_packed, 0},
        {"the same through the entry that answers 0:0", fits, P::Rid::res_load_packed_or_null, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        DosFolder f;
        f.serve(m);
        pack_arena::Arena<P> a(m);
        f.put("DATA.BIN", c.file);
        m.poke_text(P::dgroup, NAME, "DATA.BIN");
        const CallResult r = m.call(c.loader, {NAME});
        const uint16_t high = m.ds_word(P::ds::mem_high_water);
        if (high > pack_arena::START) a.blocks.push_back({pack_arena::START, uint16_t(high - pack_arena::START)});
        if (c.msg == 0) {
            EXPECT_NE(a.stop.msg, P::ds::msg_packed_failed) << c.what;
            continue;  // the stream is not one: what the decoder makes of it is its own
        }
        EXPECT_EQ(a.strays(), "") << c.what;
        EXPECT_TRUE(r.exited) << c.what;
        EXPECT_EQ(a.stop.msg, c.msg) << c.what;
        EXPECT_EQ(a.stop.arg, NAME) << c.what << ": the file named";
    }
}

// A method-1 stream of literals only: its header claims `claim` bytes,
// and its one escape code, `code`, is none of the data's bytes.
Bytes literal_stream(const Bytes& data, uint32_t claim, uint8_t code = 0xF0) {
    const uint32_t n = uint32_t(data.size());
    Bytes s = {1, uint8_t(claim), uint8_t(claim >> 8), uint8_t(claim >> 16), uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), 0, 0x81, code};
    s.insert(s.end(), data.begin(), data.end());
    return s;
}
// A two-pass container around `data`: the inner stream inside an outer one
// whose header claims `outer_claim` bytes (0: the inner stream's length).
Bytes two_passes(const Bytes& data, uint32_t outer_claim = 0) {
    const Bytes inner = literal_stream(data, uint32_t(data.size()));
    const uint32_t n = uint32_t(data.size());
    Bytes f = {0x82, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)};
    const Bytes outer = literal_stream(inner, outer_claim ? outer_claim : uint32_t(inner.size()), 0xF1);
    f.insert(f.end(), outer.begin(), outer.end());
    return f;
}
// Bytes 40h-4Fh over and over: no escape code among them.
Bytes plain(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = uint8_t(0x40 + i % 16);
    return b;
}

// Sizes and addresses taken from the file, on an arena reaching FFFFh from
// 4800h: a pass between two is moved up by the size its decoder answers,
// which must lie in the block (a size past what the pass wrote moves the
// block's bytes after its output along, as the game moves them);
// a block whose end passes FFFFh is the out-of-memory stop (its 16-bit end
// would lie below the block), the raw file ending one paragraph short of it
// loading; an unpacked size whose block and 256 bytes pass FFFFh paragraphs
// is the out-of-memory stop before the file is read. Nothing outside the
// blocks handed out changes; what loads is checked byte for byte.
TYPED_TEST(WholeFileRoom, SizesFromTheFileKeepTheLoadInItsBlock) {
    using P = TypeParam;
    constexpr uint16_t TOP = 0xFFFF, AT = pack_arena::START;
    struct Case {
        const char* what;
        Bytes file;
        typename P::Rid loader;
        uint16_t msg;   // 0: it loads
        Bytes loaded;   // what the block then begins with
    };
    const Bytes data = plain(0x123);
    Bytes issue_24 = {0x82, 0x10, 0, 0};
    const Bytes ten = literal_stream(plain(10), 0x8000);
    issue_24.insert(issue_24.end(), ten.begin(), ten.end());
    const uint32_t to_the_top = (uint32_t(TOP - AT) - 0x10) << 4;  // unpacked bytes whose block ends at FFFFh
    const Case cases[] = {
        {"two passes that decode", two_passes(data), P::Rid::res_load_packed, 0, data},
        {"the outer pass claiming a byte more than it wrote", two_passes(data, uint32_t(data.size()) + 10 + 1),
         P::Rid::res_load_packed, 0, data},
        {"24 bytes whose outer pass claims 8000h in a block of 17 paragraphs", issue_24, P::Rid::res_load_packed,
         P::ds::msg_packed_failed, {}},
        {"the same through the entry that answers 0:0", issue_24, P::Rid::res_load_packed_or_null,
         P::ds::msg_packed_failed, {}},
        {"a packed block ending at FFFFh", literal_stream(plain(19), to_the_top), P::Rid::res_load_packed, 0, plain(19)},
        {"a packed block ending at 10000h", literal_stream(plain(19), to_the_top + 16), P::Rid::res_load_packed,
         P::ds::msg_no_room, {}},
        {"29 bytes claiming C0000h: an end past FFFFh", literal_stream(plain(19), 0xC0000), P::Rid::res_load_packed,
         P::ds::msg_no_room, {}},
        {"FFF00h bytes, FFF0h paragraphs and 16", literal_stream(plain(19), 0xFFF00), P::Rid::res_load_packed,
         P::ds::msg_no_room, {}},
        {"FFEF0h bytes, FFEFh paragraphs and 16", literal_stream(plain(19), 0xFFEF0), P::Rid::res_load_packed,
         P::ds::msg_no_room, {}},
        {"FFF20h bytes: a block of 2 paragraphs by the 16-bit sum", literal_stream(plain(19), 0xFFF20),
         P::Rid::res_load_packed, P::ds::msg_no_room, {}},
        {"a raw file ending its block at FFFFh", plain(size_t(TOP - AT) << 4), P::Rid::res_load_raw3, 0,
         plain(size_t(TOP - AT) << 4)},
        {"a raw file ending its block at 10000h", plain(size_t(TOP - AT + 1) << 4), P::Rid::res_load_raw3,
         P::ds::msg_no_room, {}},
        {"a raw file of C0000h bytes", plain(0xC0000), P::Rid::res_load_raw3, P::ds::msg_no_room, {}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        DosFolder f;
        f.serve(m);
        pack_arena::Arena<P> a(m, TOP, AT);
        block_arena::decoder_table(m);
        m.budget = 400'000'000;
        f.put("DATA.BIN", c.file);
        m.poke_text(P::dgroup, NAME, "DATA.BIN");
        const CallResult r = m.call(c.loader, {NAME});
        const uint16_t high = m.ds_word(P::ds::mem_high_water);
        if (high > AT && (c.msg == 0 || c.msg == P::ds::msg_packed_failed)) a.blocks.push_back({AT, uint16_t(high - AT)});
        EXPECT_EQ(a.strays(), "") << c.what;
        if (c.msg != 0) {
            EXPECT_TRUE(r.exited) << c.what;
            EXPECT_EQ(a.stop.msg, c.msg) << c.what;
            EXPECT_EQ(a.stop.arg, NAME) << c.what << ": the file named";
            continue;
        }
        ASSERT_TRUE(r.returned) << c.what;
        EXPECT_FALSE(a.stop.hit) << c.what;
        EXPECT_EQ(r.regs.DX, AT) << c.what;
        const uint32_t at = uint32_t(AT) << 4;
        EXPECT_TRUE(Bytes(cpu_memory + at, cpu_memory + at + c.loaded.size()) == c.loaded) << c.what;
    }
}

// A buffer whose descriptor claims a block past the top of memory (as a
// manager that let the end wrap handed out): its room ends at 1 MB, so a
// file longer than that from the buffer is not read: the stop naming it.
TYPED_TEST(WholeFileRoom, ABlockPastTheTopOfMemoryHoldsOnlyUpTo1MB) {
    using P = TypeParam;
    struct Case {
        const char* what;
        size_t size;
        bool loads;
    };
    const Case cases[] = {
        {"up to 1 MB", size_t(0x10000 - 0xF000) << 4, true},
        {"a byte more", (size_t(0x10000 - 0xF000) << 4) + 1, false},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        DosFolder f;
        f.serve(m);
        pack_arena::Arena<P> a(m);
        a.put(pack_arena::slot(1), 0x2000, 0xF000, 2);
        m.set_ds_word(P::ds::mem_last_working, pack_arena::slot(1));
        a.blocks.push_back({0xF000, 0x1000});
        f.put("SONG.DAT", plain(c.size));
        m.poke_text(P::dgroup, NAME, "SONG.DAT");
        const CallResult r = m.call(P::Rid::sys_load_file_at2, {NAME, Far{0, 0xF000}});
        EXPECT_EQ(a.strays(), "") << c.what;
        if (c.loads) {
            ASSERT_TRUE(r.returned) << c.what;
            EXPECT_EQ(r.regs.DX, 0xF000) << c.what;
        } else {
            EXPECT_TRUE(r.exited) << c.what;
            EXPECT_EQ(a.stop.arg, NAME) << c.what << ": the file named";
        }
    }
}

}  // namespace JABWELL_TEST_ID
