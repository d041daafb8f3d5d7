// The small routines the CGA, EGA and Tandy dispatchers hold charge every
// instruction their frame and body take, up to the return offsets the
// tables give and on each way out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(HeldCharges, Ega, Cga, Tandy);
JABWELL_PROGRAMS(HeldScaleCharges, Vga, Ega, Cga, Tandy);

using Charges = std::vector<uint64_t>;

TYPED_TEST(HeldCharges, SettersAndTheHandOnChargeTheirFrameAndBody) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        m.set_ds_word(P::ds::text_state_seg, 0x5000);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::gfx_set_text_cursor, {10, 20}).returned);
        EXPECT_EQ(charge.charges(), Charges{9}) << "the cursor setter";
    }
    for (uint16_t p : {uint16_t(0), uint16_t(0x0102)}) {
        GameMachine<P> m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::rtl_free, {p}).returned);
        EXPECT_EQ(charge.charges(), p ? (Charges{5, 1, 2}) : (Charges{5, 2})) << "free of " << p;
    }
    {
        GameMachine<P> m;
        m.fake(P::Rid::ctl_set_computer);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::fight_set_computer_far, {1, 2}).returned);
        EXPECT_EQ(charge.charges(), (Charges{5, 3})) << "the hand-on to ctl_set_computer";
    }
}

TYPED_TEST(HeldScaleCharges, TheWordScalerChargesSixUpToItsCallAndFiveAfter) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t WORD = 0x3E10;  // a free place for the scaled word
    m.set_ds_word(WORD, 0x1000);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::fight_scale_word, {WORD, 0x2000}).returned);
    const Charges c = charge.charges();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c.front(), 6u) << "PUSH BP, MOV BP,SP, two pushes, BX = p, the far call";
    EXPECT_EQ(c.back(), 5u) << "ADD SP,4, BX = p, the store, POP BP, RETF";
}

// The hand-on pushes its second argument first, then its first.
TYPED_TEST(HeldCharges, TheHandOnReadsItsArgumentsInPushOrder) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    Fake& set = m.fake(P::Rid::ctl_set_computer);
    const uint32_t first = M::lin(cpu_regs.SS, RoutineMachine::STACK_TOP - 4);
    std::vector<uint32_t> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_set_computer_far, {1, 2}).returned);
        for (const ReadSeen& r : log.within(first, first + 4)) seen.push_back(r.linear - first);
    }
    // The stand-in's record of eight stack words reaches the two arguments
    // as well, after the hand-on's own reads.
    ASSERT_GE(seen.size(), 2u);
    seen.resize(2);
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 0}));
    ASSERT_EQ(set.count(), 1u);
    EXPECT_EQ(set.arg(0, 0), 1);
    EXPECT_EQ(set.arg(0, 1), 2);
}

// The factor is pushed first, then p is loaded and the word pushed through
// it; after the call p is loaded again for the store.
TYPED_TEST(HeldScaleCharges, TheScaleReadsTheFactorThenPThenTheWordAndPAgain) {
    using P = TypeParam;
    using M = GameMachine<P>;
    M m;
    constexpr uint16_t WORD = 0x3E10;  // a free place for the scaled word
    m.set_ds_word(WORD, 0x1000);
    const uint32_t p_at = M::lin(cpu_regs.SS, RoutineMachine::STACK_TOP - 4);
    const uint32_t factor_at = p_at + 2, word_at = M::lin(P::dgroup, WORD);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_scale_word, {WORD, 0x2000}).returned);
        seen = log.all();
    }
    std::vector<std::string> order;
    for (const ReadSeen& r : seen)
        if (r.linear == p_at || r.linear == factor_at || r.linear == word_at)
            order.push_back(r.linear == p_at ? "p" : r.linear == factor_at ? "factor" : "word");
    EXPECT_EQ(order, (std::vector<std::string>{"factor", "p", "word", "p"}));
    EXPECT_EQ(m.ds_word(WORD), 0x0800);
}

// The run after each call starts at the call's return, where the bytes put
// it: the exit handler's two calls, the hand-on's, the word scaler's and the
// DOS-error return's near call to its mapper (JNC and the CALL, 5 bytes in).
template <class P>
void dos_error_return_in_a_frame() {
    Routine::enter(4);
    cpu_regs.CF = 1;
    P::fn[size_t(P::Rid::rtl_dos_error_return)]();
}

TYPED_TEST(HeldCharges, EachRunAfterACallStartsAtItsReturn) {
    using P = TypeParam;
    using M = GameMachine<P>;
    struct Case {
        typename P::Rid rid;
        std::vector<typename P::Rid> callees;
        std::vector<std::pair<uint16_t, uint64_t>> runs;  // return offset, the run's charge
    };
    const uint16_t mapped = uint16_t(M::far_to(P::Rid::rtl_dos_error_return).off + 5);
    const Case cases[] = {
        {P::Rid::fight_exit_cleanup, {P::Rid::ctl_shutdown, P::Rid::scene_free_models}, {{0x3FF5, 1}, {0x3FFA, 1}}},
        {P::Rid::fight_set_computer_far, {P::Rid::ctl_set_computer}, {{0x4872, 3}}},
        {P::Rid::rtl_dos_error_return, {P::Rid::rtl_map_dos_error}, {{mapped, 2}}},
    };
    for (const Case& c : cases) {
        M m;
        for (auto callee : c.callees) m.fake(callee);
        BlockStamps blocks;
        const CallResult r = c.rid == P::Rid::rtl_dos_error_return
                                 ? m.run(&dos_error_return_in_a_frame<P>, RoutineKind::FAR, {})
                                 : c.rid == P::Rid::fight_set_computer_far ? m.call(c.rid, {1, 2}) : m.call(c.rid);
        ASSERT_TRUE(r.returned) << P::addr[size_t(c.rid)].name;
        for (const auto& [at, charge] : c.runs)
            EXPECT_EQ(blocks.charges_at(at), Charges{charge}) << P::addr[size_t(c.rid)].name << " at " << std::hex << at;
    }
}

TYPED_TEST(HeldScaleCharges, TheRunAfterTheMultiplyStartsAtItsReturn) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t WORD = 0x3E10;  // a free place for the scaled word
    m.set_ds_word(WORD, 0x1000);
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::fight_scale_word, {WORD, 0x2000}).returned);
    EXPECT_EQ(blocks.charges_at(0x15E6), Charges{5});
}

}  // namespace JABWELL_TEST_ID
