// The disc's frame words and its charges block by block, in every program
// that has it: the first row is kept from the top reject on, and the count
// and the mirror offset are kept in the frame pass by pass, so that each
// way out leaves them as far as it went; every block after the entry's
// charges its instructions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/geometry/tests/disc_lists.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(DiscFrame, Vga, Ega, Cga, Tandy);

using disc_lists::LISTS;
constexpr uint16_t UNWRITTEN = 0xEEEE;  // what the stack holds before the call
// The frame words by their BP offsets: height, first row, next list byte,
// mirror offset, row count.
constexpr int HEIGHT = -6, FIRST_ROW = -20, NEXT_BYTE = -22, MIRROR = -24, ROWS = -26;

// BP as the disc's first block finds it, the test machine's hook called on.
struct FrameBp {
    static uint16_t& bp() {
        static uint16_t v = 0;
        return v;
    }
    static void (*&before())(uint16_t) {
        static void (*h)(uint16_t) = nullptr;
        return h;
    }
    FrameBp() {
        bp() = 0, before() = cpu_insn_hook;
        cpu_insn_hook = [](uint16_t ip) {
            if (bp() == 0) bp() = cpu_regs.BP;
            if (before()) before()(ip);
        };
    }
    FrameBp(const FrameBp&) = delete;
    FrameBp& operator=(const FrameBp&) = delete;
    ~FrameBp() { cpu_insn_hook = before(); }
};

template <class P>
void ready(GameMachine<P>& m) {
    disc_lists::ready(m, [](int, int) { return 1; });  // every row one pixel either side
    for (uint16_t a = 0xF000; a < GameMachine<P>::STACK_TOP; a += 2) m.poke_word(P::dgroup, a, UNWRITTEN);
}

// Width 16: height 13, six rows above the centre, seven pairs from the list
// for half-height 7, which starts at LISTS + 21.
constexpr uint16_t LIST_7 = LISTS + 21;

std::vector<uint64_t> repeat(std::vector<uint64_t> pass, int n, std::vector<uint64_t> head, std::vector<uint64_t> tail) {
    for (int i = 0; i < n; i++) head.insert(head.end(), pass.begin(), pass.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TYPED_TEST(DiscFrame, EachWayOutLeavesTheFrameAsFarAsItWentAndChargesItsBlocks) {
    using P = TypeParam;
    const std::vector<uint64_t> to_rows = {7, 4, 11, 4, 10, 3, 2, 10};  // the height to the first pass
    struct Case {
        const char* what;
        int16_t x, y;
        bool drawn;
        uint16_t first_row, rows, mirror, next_byte;  // UNWRITTEN: not written
        std::vector<uint64_t> charges;                // after the entry's block
    };
    const Case cases[] = {
        {"below the window", 160, 250, false, UNWRITTEN, UNWRITTEN, UNWRITTEN, UNWRITTEN, {7, 4, 11, 5}},
        {"above the window", 160, -10, false, uint16_t(-16), UNWRITTEN, UNWRITTEN, UNWRITTEN, {7, 4, 11, 4, 5}},
        // Left of the columns: every pair's right end is, so every pair drops.
        {"every pair dropped", -8, 100, false, 94 + 7, uint16_t(13 - 14), uint16_t(24 - 28), LIST_7 + 7,
         repeat({9, 2, 1, 6, 4}, 7, to_rows, {5})},
        // The top three rows cut: the first row and the count as the clip leaves them.
        {"drawn, cut at the top", 160, 3, true, 0, 10, uint16_t(24 - 28), LIST_7 + 7,
         repeat({9, 2, 6, 2, 6, 1}, 6, to_rows, {9, 2, 6, 2, 6, 4, 5, 4, 10, 6})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        ready(m);
        Fake& spans = m.fake(P::Rid::gfx_fill_spans);
        std::vector<uint64_t> charges;
        uint16_t bp = 0;
        {
            FrameBp frame;
            EntryCharge charge;
            ASSERT_TRUE(m.call(P::Rid::poly_fill_circle, {c.x, c.y, uint16_t(16), uint16_t(0x55AA)}).returned);
            charges = charge.charges();
            bp = FrameBp::bp();
        }
        EXPECT_EQ(spans.count(), c.drawn ? 1u : 0u);
        auto local = [&](int off) { return m.word(P::dgroup, uint16_t(bp + off)); };
        EXPECT_EQ(local(HEIGHT), 13);
        EXPECT_EQ(local(FIRST_ROW), c.first_row);
        EXPECT_EQ(local(ROWS), c.rows);
        EXPECT_EQ(local(MIRROR), c.mirror);
        EXPECT_EQ(local(NEXT_BYTE), c.next_byte);
        ASSERT_FALSE(charges.empty());
        EXPECT_EQ(std::vector<uint64_t>(charges.begin() + 1, charges.end()), c.charges);
    }
}

}  // namespace JABWELL_TEST_ID
