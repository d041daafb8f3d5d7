// The run-length archive loader charges its frame's end (MOV SP,BP; POP
// BP; RETF) on each of its three ways out: a kept block (after the offset
// the OR took is loaded again), a missing file, the packed archive.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModRleArchiveExit, Vga, Ega, Tandy);

// The three ways: a block kept from before, a missing file, the packed
// archive; the loader's callees stand in for each (the block search's own
// stand-in is each test's).
enum Way { KEPT, MISSING, PACKED };
template <class P>
void fake_load(GameMachine<P>& m, Way way) {
    m.fake(P::Rid::mem_prepare_load).action = [way] {
        cpu_regs.AX = way == KEPT ? 0x0012 : 0;
        cpu_regs.DX = way == KEPT ? 0x4000 : 0;
    };
    m.fake(P::Rid::mod_rle_archive_source).action = [way] {
        cpu_regs.AX = 0;
        cpu_regs.DX = way == PACKED ? 0x5000 : 0;
    };
    m.fake(P::Rid::mem_block_size).action = [] { cpu_regs.AX = 0x10; };
    m.fake(P::Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
    m.fake(P::Rid::mod_rle_archive_packer);
    m.fake(P::Rid::mem_free);
    m.fake(P::Rid::mem_free_from).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x5000; };
}

TYPED_TEST(ModRleArchiveExit, EachWayOutChargesTheFramesEnd) {
    using P = TypeParam;
    for (Way way : {KEPT, MISSING, PACKED}) {
        SCOPED_TRACE(int(way));
        GameMachine<P> m;
        m.fake(P::Rid::mem_find_block).action = [] { cpu_regs.AX = 0x2000; };
        fake_load(m, way);
        EntryCharge charge;
        CallResult r = m.call(P::Rid::mod_load_rle_archive_file, {0x2000, 0});
        ASSERT_TRUE(r.returned);
        // The calls' stretches, then the frame's end (after the last call
        // with its ADD SP); the packer's call is PUSH CS and a near CALL.
        const std::vector<uint64_t> blocks[] = {{5, 3, 5, 4}, {5, 3, 5, 3, 5, 3}, {5, 3, 5, 3, 5, 3, 5, 9, 4, 4, 4}};
        EXPECT_EQ(charge.charges(), blocks[way]);
        EXPECT_EQ(r.regs.DX, way == KEPT ? 0x4000 : way == PACKED ? 0x5000 : 0);
        EXPECT_EQ(r.regs.AX, way == KEPT ? 0x0012 : 0);
    }
}

// Each push of a frame word reads it at the push: the name at each of its
// three calls, the mode before the name, a block's segment word before its
// offset word; the paragraphs go from AX. A kept block's offset comes back
// from [BP-8] and a missing file's 0 from [BP-4] before the frame's end.
TYPED_TEST(ModRleArchiveExit, EachPushAndWayOutReadsItsFrameWords) {
    using P = TypeParam;
    const std::vector<int> reads[] = {
        {6, -8},
        {6, 8, 6, -4},
        {6, 8, 6, -2, -4, 6, -6, -8, -2, -4, -2, -4, -6, -8},
    };
    for (Way way : {KEPT, MISSING, PACKED}) {
        SCOPED_TRACE(int(way));
        GameMachine<P> m;
        uint16_t bp = 0;
        m.fake(P::Rid::mem_find_block).action = [&bp] { bp = cpu_regs.BP, cpu_regs.AX = 0x2000; };
        fake_load(m, way);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            CallResult r = m.call(P::Rid::mod_load_rle_archive_file, {0x2000, 0});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(r.regs.AX, way == KEPT ? 0x0012 : 0);
            const uint32_t frame = uint32_t(cpu_regs.SS) * 16 + bp;
            for (const ReadSeen& w : log.all())  // the locals and the arguments, not BP's or the return's words
                if ((w.linear >= frame - 10 && w.linear < frame) || (w.linear >= frame + 6 && w.linear < frame + 10))
                    seen.push_back(w);
        }
        std::vector<ReadSeen> want;
        for (int d : reads[way]) want.push_back({uint32_t(uint32_t(cpu_regs.SS) * 16 + bp + d), 2});
        EXPECT_EQ(seen, want);
    }
}

}  // namespace JABWELL_TEST_ID
