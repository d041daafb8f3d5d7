// Whole files into blocks of the memory manager, on the program's own
// manager and the real DOS file layer: a file longer than the room from
// its buffer to the block's end is not read (the load fails as an
// unreadable file does), a packed file longer than its block is a damaged
// file, and sizes of 1 MB or more, which wrap the 16-bit paragraph counts,
// end in the allocation's out-of-memory stop; nothing outside the blocks
// handed out changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/pack_arena.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/dos_folder.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(WholeFileRoom, Vga, Ega, Tandy, Cga);

using pack_arena::Bytes;
constexpr uint16_t NAME = 0x0700;  // the test's own place

// A whole-file load into a block of 4 paragraphs, at its start or 16 bytes
// in: a file up to the block's end loads, one byte more fails before it is
// read, through the loader that answers 0:0 and the one that stops.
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
            const CallResult r =
                m.call(stops ? P::Rid::sys_load_file_into : P::Rid::sys_load_file_at2, {NAME, Far{c.into, block}});
            const std::string what = std::string(c.what) + (stops ? ", stopping" : "");
            EXPECT_EQ(a.strays(), "") << what;
            if (c.loads) {
                ASSERT_TRUE(r.returned) << what;
                EXPECT_EQ(r.regs.DX, block) << what;
                EXPECT_EQ(m.byte(block, uint16_t(c.into + c.size - 1)), pack_arena::literals(c.size).back()) << what;
            } else if (stops) {
                EXPECT_TRUE(r.exited) << what;
                EXPECT_EQ(a.stop.msg, P::ds::msg_load_failed) << what;
                EXPECT_EQ(a.stop.arg, NAME) << what << ": the file named";
            } else {
                ASSERT_TRUE(r.returned) << what;
                EXPECT_EQ(r.regs.DX | r.regs.AX, 0) << what;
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
        {"a packed file as long as its block", fits, P::Rid::res_load_packed, 0},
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

}  // namespace JABWELL_TEST_ID
