// The fight's counted loops and exits are charged on every way out: the
// count's last test, the result's load and the exit's pops and RETF run
// instructions after the last pass or the last call, as the bytes hold them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightExitCharges, Vga, Ega, Cga, Tandy);

using namespace fight_test;

namespace {
template <class P>
uint64_t cost(GameMachine<P>& m, typename P::Rid id, std::initializer_list<FixtureArg> args) {
    const uint64_t before = cpu_cycles;
    EXPECT_TRUE(m.call(id, args).returned);
    return cpu_cycles - before;
}
}  // namespace

// The table binders and the far copy take the count from its argument word
// and decrement it at every test, the one that ends the loop too: from the
// entry to the next routine's there is room for the frame and the jump to
// the test (the binders 4 with PUSH SI, the inverse 5 with its table into
// SI, the far copy 3), the test (4), each pass's steps and the exit.
TYPED_TEST(FightExitCharges, CountedLoopsChargeEachTestAndTheExit) {
    using P = TypeParam;
    struct Case {
        typename P::Rid rid;
        uint64_t none, pass;
        const char* what;
    } cases[] = {
        {P::Rid::fight_prepare_model, 4 + 4 + 4, 6 + 4, "XOR AX,AX, POP SI, POP BP, RETF after the test"},
        {P::Rid::fight_release_block, 5 + 4 + 3, 6 + 4,
         "MOV SI,[BP+6] before the JMP; POP SI, POP BP, RETF after the test: no room for an XOR AX,AX"},
        {P::Rid::ctl_far_copy, 3 + 4 + 2, 6 + 4, "POP BP, RETF after the test"},
    };
    for (const Case& c : cases) {
        for (uint16_t n : {0, 1, 3}) {
            GameMachine<P> m;
            const uint16_t table = P::ds::fight_anims;
            const uint64_t got = c.rid == P::Rid::ctl_far_copy
                                     ? cost<P>(m, c.rid, {uint16_t(table + 0x40), P::dgroup, table, P::dgroup, n})
                                     : cost<P>(m, c.rid, {table, 0x0020, 0x4321, n});
            EXPECT_EQ(got, c.none + c.pass * n) << routine_name<P>(c.rid) << " count " << n << ": " << c.what;
        }
    }
}

// After a loop of polls the exit's instructions are the last block charged.
TYPED_TEST(FightExitCharges, TheLastBlockAfterALoopIsTheExit) {
    using P = TypeParam;
    struct Case {
        typename P::Rid rid;
        std::vector<uint16_t> args;
        std::vector<uint64_t> last;
        const char* what;
    } cases[] = {
        {P::Rid::fight_update_figures, {P::ds::pose_result}, {9, 4}, "the last joint (its negation through AX, the pose word loaded twice), then POP SI, MOV SP,BP, POP BP, RETF"},
        {P::Rid::fight_reset_round_state, {}, {6, 3}, "the last slot, then MOV SP,BP, POP BP, RETF"},
        {P::Rid::fight_reset_boxers, {}, {14, 4}, "the endurance and the last test, then POP SI, MOV SP,BP, POP BP, RETF"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        link_profiles(m);
        EntryCharge charge;
        bool returned = false;
        if (c.args.empty()) returned = m.call(c.rid).returned;
        else returned = m.call(c.rid, {c.args[0]}).returned;
        ASSERT_TRUE(returned) << routine_name<P>(c.rid);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(std::vector<uint64_t>(all.end() - 2, all.end()), c.last) << routine_name<P>(c.rid) << ": " << c.what;
    }
}

// Where the last call is followed by the exit, the stretch after it is
// charged: the arguments' removal, the pops and RETF.
TYPED_TEST(FightExitCharges, TheStretchAfterTheLastCallIsCharged) {
    using P = TypeParam;
    using B = Boxers<P>;
    struct Case {
        typename P::Rid rid, last_call;
        std::vector<uint16_t> args;
        uint16_t answer;
    } cases[] = {
        {P::Rid::ctl_restore_context, P::Rid::ctl_snapshot_load, {}, 0},
        {P::Rid::ctl_poll_controls, P::Rid::sys_stack_is_dgroup, {}, 0},
        {P::Rid::fight_boxer_go_to_mark, P::Rid::fight_boxer_start_sequence, {B::player}, 0},
        {P::Rid::fight_start_action, P::Rid::fight_set_boxer_global, {B::player, 1}, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        link_profiles(m);
        set(m, B::player, 0x16, 1);  // upright
        m.set_ds_word(P::ds::boxer_distance, 500);
        uint64_t at = 0;
        int calls = 0;
        const uint16_t answer = c.answer;
        m.fake(c.last_call).action = [&at, &calls, answer] {
            at = cpu_cycles;
            calls++;
            cpu_regs.AX = answer;
        };
        bool returned = false;
        if (c.args.empty()) returned = m.call(c.rid).returned;
        else if (c.args.size() == 1) returned = m.call(c.rid, {c.args[0]}).returned;
        else returned = m.call(c.rid, {c.args[0], c.args[1]}).returned;
        ASSERT_TRUE(returned) << routine_name<P>(c.rid);
        ASSERT_GE(calls, 1) << routine_name<P>(c.rid);
        EXPECT_GT(cpu_cycles, at) << routine_name<P>(c.rid) << " after " << routine_name<P>(c.last_call);
    }
}

// The judges' two draws follow each other: the first's result is stored and
// the second's arguments pushed between them.
TYPED_TEST(FightExitCharges, TheRoundsDrawsAreChargedApart) {
    using P = TypeParam;
    GameMachine<P> m;
    std::vector<uint64_t> at;
    m.fake(P::Rid::m3d_random_offset).action = [&at] {
        at.push_back(cpu_cycles);
        cpu_regs.AX = 0x100;
    };
    m.set_ds_word(P::ds::round_counter, 1);
    ASSERT_TRUE(m.call(P::Rid::fight_score_round).returned);
    ASSERT_EQ(at.size(), 6u);
    for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "draw " << i;
}

}  // namespace
