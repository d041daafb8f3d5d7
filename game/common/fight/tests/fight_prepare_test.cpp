// Fight set-up: the new fight's statistics and endurance, binding animation
// tables to a loaded block and back, the preview boxer and the option words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightPrepare, Vga, Cga, Ega, Tandy);

using namespace fight_test;

TYPED_TEST(FightPrepare, ANewFightClearsTheRecordsAndFillsEndurance) {
    using P = TypeParam;
    using B = Boxers<P>;
    GameMachine<P> m;
    link_profiles(m);
    m.set_ds_word(B::base0 + 0x14, 0x3000), m.set_ds_word(B::base1 + 0x14, 0x2800);
    for (uint16_t s : {P::ds::player_stats, P::ds::opponent_stats})
        for (uint16_t off = 0; off < 116; off += 2) m.set_ds_word(uint16_t(s + off), 0x5555);
    set(m, B::player, 0x0E, 0x1234), set(m, B::player, 0x10, 0x2345);
    ASSERT_TRUE(m.call(P::Rid::fight_reset_boxers).returned);
    for (uint16_t s : {P::ds::player_stats, P::ds::opponent_stats}) {
        for (uint16_t off = 0; off < 116; off += 2) {
            bool kept = off == 0x6C;
            EXPECT_EQ(m.ds_word(uint16_t(s + off)), kept ? 0x5555 : 0) << std::hex << s << " +" << off;
        }
    }
    EXPECT_EQ(get(m, B::player, 0x12), 0x3000);
    EXPECT_EQ(get(m, B::opponent, 0x12), 0x2800);
    EXPECT_EQ(get(m, B::player, 0x0E), 0x1234);
    EXPECT_EQ(get(m, B::player, 0x10), 0x2345);
}

// Each of the three loops jumps to its test at the bottom: a poll at every
// JL taken back, into pass 0 too, none after the last pass. A card word's
// pass forms its address from the judge and the slot words (ten with its
// INC, CMP and JL).
TYPED_TEST(FightPrepare, ANewFightChargesEachCardWordAndEachLoopsTest) {
    using P = TypeParam;
    GameMachine<P> m;
    link_profiles(m);
    EntryCharge charge;
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::fight_reset_boxers).returned);
    EXPECT_EQ(cpu_cycles - before, 9u + 2 * (13 + 3 * (4 + 15 * 10 + 6) + 14) + 4);
    std::vector<uint64_t> judge{4};
    for (int k = 0; k < 15; k++) judge.push_back(10);
    judge.push_back(6);
    std::vector<uint64_t> want{9, 13};
    for (int j = 0; j < 3; j++) want.insert(want.end(), judge.begin(), judge.end());
    want.push_back(14);
    const std::vector<uint64_t> all = charge.charges();
    ASSERT_GE(all.size(), want.size());
    EXPECT_EQ(std::vector<uint64_t>(all.begin(), all.begin() + long(want.size())), want);
}

// The record, the boxer, the judge and the round slot live in the frame's
// four words, [BP-2] down, and each step takes its word from there: a card
// word's pass the judge, the slot, the slot's INC and its CMP; a judge's end
// the judge three times (the total's index, INC, CMP); a boxer's end the
// boxer for the record, the record twice, the boxer's INC and CMP.
TYPED_TEST(FightPrepare, ANewFightKeepsItsIndicesInTheFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    link_profiles(m);
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 2;  // below the return and BP
    const uint16_t RECORD = BP - 2, BOXER = BP - 4, JUDGE = BP - 6, SLOT = BP - 8;
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_reset_boxers).returned);
        got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                           {{RECORD, 'r'}, {BOXER, 'b'}, {JUDGE, 'j'}, {SLOT, 's'}});
    }
    std::string judge = "s";
    for (int k = 0; k < 15; k++) judge += "jsss";
    judge += "jjj";
    const std::string boxer = "j" + judge + judge + judge + "brrbb";
    EXPECT_EQ(got, "b" + boxer + boxer);
    // The words as the last tests left them.
    EXPECT_EQ(m.word(P::dgroup, RECORD), P::ds::opponent_boxer);
    EXPECT_EQ(m.word(P::dgroup, BOXER), 2);
    EXPECT_EQ(m.word(P::dgroup, JUDGE), 3);
    EXPECT_EQ(m.word(P::dgroup, SLOT), 15);
}

TYPED_TEST(FightPrepare, BindingATableToABlockAndBack) {
    using P = TypeParam;
    constexpr uint16_t TABLE = P::ds::fight_anims;
    const uint32_t offsets[] = {0x0000, 0x0010, 0x7FF0, 0x9000};
    GameMachine<P> m;
    for (int k = 0; k < 4; k++) {
        m.set_ds_dword(uint16_t(TABLE + 8 * k), offsets[k] | 0xABCD0000u);  // the high word is ignored
        m.set_ds_word(uint16_t(TABLE + 8 * k + 4), 0x1111);
    }
    ASSERT_TRUE(m.call(P::Rid::fight_prepare_model, {TABLE, 0x0020, 0x4321, 3}).returned);
    for (int k = 0; k < 3; k++) EXPECT_EQ(m.ds_far(uint16_t(TABLE + 8 * k)), (Far{uint16_t(offsets[k] + 0x20), 0x4321}));
    EXPECT_EQ(m.ds_dword(TABLE + 24), 0xABCD9000u);  // past the count
    EXPECT_EQ(m.ds_word(TABLE + 4), 0x1111);
    ASSERT_TRUE(m.call(P::Rid::fight_release_block, {TABLE, 0x0020, 0x9999, 3}).returned);
    EXPECT_EQ(m.ds_dword(TABLE), 0u);
    EXPECT_EQ(m.ds_dword(TABLE + 8), 0x10u);
    EXPECT_EQ(m.ds_dword(TABLE + 16), 0x7FF0u);
    // An offset of 8000h or more comes back sign-extended.
    m.call(P::Rid::fight_prepare_model, {TABLE + 24, 0x0000, 0x4321, 1});
    m.call(P::Rid::fight_release_block, {TABLE + 24, 0x0000, 0x4321, 1});
    EXPECT_EQ(m.ds_dword(TABLE + 24), 0xFFFF9000u);
    m.call(P::Rid::fight_prepare_model, {TABLE, 0x0020, 0x4321, 0});
    EXPECT_EQ(m.writes(), ByteRanges{});
    // Both step the count in its argument word, below 0; the binding steps
    // the table's word past the last entry, the inverse walks the table in
    // SI and leaves its word as it came.
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    for (auto id : {P::Rid::fight_prepare_model, P::Rid::fight_release_block}) {
        ASSERT_TRUE(m.call(id, {TABLE, 0x0020, 0x4321, 3}).returned);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(TOP - 8)), id == P::Rid::fight_prepare_model ? TABLE + 24 : TABLE)
            << routine_name<P>(id);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(TOP - 2)), 0xFFFF) << routine_name<P>(id);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(TOP - 4)), 0x4321) << routine_name<P>(id);
    }
    // Both answer 0, with entries or none.
    for (auto id : {P::Rid::fight_prepare_model, P::Rid::fight_release_block})
        for (uint16_t n : {0, 2}) {
            cpu_regs.AX = 0xEEEE;
            EXPECT_EQ(m.call(id, {TABLE, 0x0020, 0x4321, n}).regs.AX, 0) << routine_name<P>(id) << n;
        }
}

// The binding takes the table (t), the block's offset (o) and segment (s)
// from their argument words at each pass, and its ADD of 8 to the table
// reads it again: n passes read the table 2n times and the others n times
// each; with no entries neither the offset nor the segment is read.
TYPED_TEST(FightPrepare, TheBindingTakesItsArgumentsFromTheFrameAtEachPass) {
    using P = TypeParam;
    constexpr uint16_t TABLE = P::ds::fight_anims, TOP = RoutineMachine::STACK_TOP;
    for (uint16_t n : {0, 3}) {
        GameMachine<P> m;
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_prepare_model, {TABLE, 0x0020, 0x4321, n}).returned);
        const std::string seen = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                                              {{TOP - 8, 't'}, {TOP - 6, 'o'}, {TOP - 4, 's'}});
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 't'), 2 * n) << n;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 'o'), n) << n;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 's'), n) << n;
    }
}

// The inverse takes the block's offset (o) from its argument word at each
// pass's SUB, after the pointer's word (w), and not at the entry.
TYPED_TEST(FightPrepare, TheInverseSubtractsTheOffsetFromItsWordAtEachPass) {
    using P = TypeParam;
    constexpr uint16_t TABLE = P::ds::fight_anims, TOP = RoutineMachine::STACK_TOP;
    struct Case {
        uint16_t n;
        const char* want;
    } cases[] = {{0, ""}, {2, "wowo"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_release_block, {TABLE, 0x0020, 0x4321, c.n}).returned);
            seen = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{TOP - 6, 'o'}, {TABLE, 'w'}, {TABLE + 8, 'w'}});
        }
        EXPECT_EQ(seen, c.want) << c.n;
    }
}

// The count's test at the loop's foot loads the count (MOV AX), then DEC
// lowers it in its argument word, reading it again before the write: each
// test, the last one's too, reads the word twice and then writes it (W;
// the first W is the call's push).
TYPED_TEST(FightPrepare, TheCountsDecInItsArgumentWordReadsItBeforeTheWrite) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    for (auto id : {P::Rid::fight_prepare_model, P::Rid::fight_release_block}) {
        GameMachine<P> m;
        const uint32_t count = RoutineMachine::lin(P::dgroup, uint16_t(TOP - 2));
        std::string seen;
        {
            ReadLog log;
            WriteWatch w(count, [](uint32_t at, uint16_t) { read_log_detail::seen.push_back({at, 0}); });
            ASSERT_TRUE(m.call(id, {P::ds::fight_anims, 0x0020, 0x4321, 2}).returned);
            for (const ReadSeen& s : log.all())
                if (s.linear == count) seen += s.width ? 'c' : 'W';
        }
        EXPECT_EQ(seen, "WccWccWccW") << routine_name<P>(id);
    }
}

// The binding's loop and its inverse's: the entry (PUSH BP, MOV BP,SP,
// PUSH SI, JMP; the inverse's MOV SI,[BP+6] before the JMP) reaches the
// count's test at the loop's foot (MOV, DEC, OR, JNZ); each JNZ taken back
// into the body (6) polls, the first one into pass 0 too, and the last test
// falls through: no poll after the last pass. The binding leaves by XOR
// AX,AX, POP SI, POP BP, RETF; the inverse's 36 bytes hold its exit without
// the XOR.
TYPED_TEST(FightPrepare, TheBindingLoopsPollWhereTheirTestJumpsBack) {
    using P = TypeParam;
    for (auto id : {P::Rid::fight_prepare_model, P::Rid::fight_release_block})
        for (uint16_t n : {0, 1, 3}) {
            const bool binds = id == P::Rid::fight_prepare_model;
            const uint64_t entry = binds ? 4 : 5, exit = binds ? 4 : 3;
            GameMachine<P> m;
            PollTrail trail(m.traces);
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(m.call(id, {P::ds::fight_anims, 0x0020, 0x4321, n}).returned);
            std::vector<uint64_t> at, want;
            for (const auto& p : trail.polls) at.push_back(p.cycles - before);
            for (uint16_t k = 0; k < n; k++) want.push_back(entry + 4 + 10 * k);
            EXPECT_EQ(at, want) << routine_name<P>(id) << " " << n;
            EXPECT_EQ(cpu_cycles - before, entry + 10u * n + 4 + exit) << routine_name<P>(id) << " " << n;
        }
}

TYPED_TEST(FightPrepare, ThePreviewBoxer) {
    using P = TypeParam;
    using B = Boxers<P>;
    // charged: the instructions of the 160 bytes' way, over the product's
    // own (the flip is a stand-in): each choice takes a JMP when its word
    // is non-zero, a flip its PUSH, PUSH CS, CALL and ADD SP.
    struct Case {
        uint16_t i, mirrored_before, v;
        bool flips;
        uint16_t walk, anim;
        uint64_t charged;
    } cases[] = {{0, 0, 1, true, P::ds::walk_back_player, P::ds::walk_animation_b, 61},
                 {0, 1, 1, false, P::ds::walk_back_player, P::ds::walk_animation_b, 57},
                 {1, 1, 0, true, P::ds::walk_back_opponent, P::ds::walk_animation_a, 61},
                 {1, 0, 0, false, P::ds::walk_back_opponent, P::ds::walk_animation_a, 57},
                 {0, 0, 0, false, P::ds::walk_back_player, P::ds::walk_animation_a, 56}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        link_profiles(m);
        Fake& flip = m.fake(P::Rid::fight_boxer_flip_flag);
        uint16_t record = c.i ? B::opponent : B::player, base = c.i ? B::base1 : B::base0;
        m.set_ds_word(uint16_t(base + 0x0E), 0x3000);
        m.set_ds_word(uint16_t(base + 0x14), 0x2A00);
        set(m, record, 0x72, c.mirrored_before);
        m.set_ds_word(uint16_t(c.walk + 16), 0x7777);
        uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::geo_fixmul, {0x3000, 40}).returned);
        const uint64_t product = cpu_cycles - before;
        before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_preview_boxer_setup, {c.i, c.v}).returned);
        EXPECT_EQ(cpu_cycles - before - product, c.charged) << c.i << " " << c.v;
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::profiles + 0x2A + 102 * c.i)), c.v);
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::player_head_mirrored + 2 * c.i)), c.v);
        EXPECT_EQ(flip.count(), c.flips ? 1u : 0u);
        if (c.flips) {
            EXPECT_EQ(flip.arg(0, 0), record);
        }
        EXPECT_EQ(m.ds_word(c.walk), c.anim);
        EXPECT_EQ(m.ds_word(uint16_t(c.walk + 8)), c.anim);
        EXPECT_EQ(m.ds_word(uint16_t(c.walk + 16)), 0x7777);
        EXPECT_EQ(get(m, record, 0x14), 0x3000);
        EXPECT_EQ(get(m, record, 0x12), 0x2A00);
        EXPECT_EQ(get(m, record, 0x0E), 0x4000);
        EXPECT_EQ(get(m, record, 0x10), 0x4000);
        EXPECT_EQ(get(m, record, 0x50), q14(0x3000, 40));
    }
}

// The preview of side 1 with the mirror word 1, the opponent's word 72h
// (mirrored before) set to before: the letters of its reads of the stack
// words at the given offsets.
template <class P>
void preview_letters(GameMachine<P>& m, uint16_t before, std::initializer_list<std::pair<int, char>> names,
                     std::string& got) {
    link_profiles(m);
    m.fake(P::Rid::fight_boxer_flip_flag);
    set(m, Boxers<P>::opponent, 0x72, before);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::fight_preview_boxer_setup, {1, 1}).returned);
    got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0), names);
}

// The record is kept in SI; the side and the mirror word are taken from
// their argument words at each product, store and compare, and again for
// the choices after the flip's call.
TYPED_TEST(FightPrepare, ThePreviewTakesTheSideAndTheMirrorAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;  // the side at TOP-4, the mirror at TOP-2
    GameMachine<P> m;
    std::string got;
    ASSERT_NO_FATAL_FAILURE(preview_letters(m, 0, {{TOP - 4, 'i'}, {TOP - 2, 'v'}}, got));
    EXPECT_EQ(got, "iivivviv");
}

// The walk sequence t, its animation a and the profile s are the frame's
// three words under BP: each of the sequence's two stores loads t and a
// again, each of the profile's two copies loads s again.
TYPED_TEST(FightPrepare, ThePreviewKeepsItsSequenceAnimationAndProfileInItsFrame) {
    using P = TypeParam;
    using B = Boxers<P>;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;
    GameMachine<P> m;
    std::string got;
    ASSERT_NO_FATAL_FAILURE(preview_letters(m, 1, {{BP - 2, 't'}, {BP - 4, 'a'}, {BP - 6, 's'}}, got));
    EXPECT_EQ(got, "tatass");
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 2)), P::ds::walk_back_opponent);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 4)), P::ds::walk_animation_b);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 6)), get(m, B::opponent, 0x00));
}

TYPED_TEST(FightPrepare, ModeAndOptionWords) {
    using P = TypeParam;
    GameMachine<P> m;
    for (auto [value, word] : {std::pair{0, 1}, {1, 0}, {0x8000, 0}}) {
        cpu_regs.AX = 0xEEEE;
        EXPECT_EQ(m.call(P::Rid::fight_set_option_flags, {value}).regs.AX, word) << value;  // the word written
        for (uint16_t w : {P::ds::sway_layer_off, P::ds::wobble_layer_off, P::ds::base_layer_off, P::ds::option_off_flag})
            EXPECT_EQ(m.ds_word(w), word) << value;
    }
    cpu_regs.AX = 0xEEEE;
    EXPECT_EQ(m.call(P::Rid::fight_set_phase8_mode, {2}).regs.AX, 2);
    EXPECT_EQ(m.ds_word(P::ds::phase8_mode), 2);
    m.set_ds_word(P::ds::presentation_flags + 2, 1);
    m.call(P::Rid::fight_clear_boxer_flag, {1});
    EXPECT_EQ(m.ds_word(P::ds::presentation_flags + 2), 0);
}

// Binding a table and setting up the preview boxer keep SI: saved below
// BP (and the preview's three local words), and back whatever the flip
// did to it.
// A new fight's reset keeps four local words with SI saved below them.
TYPED_TEST(FightPrepare, TheResetFrameHoldsFourWordsAndSavedSi) {
    using P = TypeParam;
    constexpr uint16_t ENTRY_SP = RoutineMachine::STACK_TOP - 4;
    GameMachine<P> m;
    link_profiles(m);
    cpu_regs.BP = 0x1234, cpu_regs.SI = 0x5A5A;
    CallResult r = m.call(P::Rid::fight_reset_boxers);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.SI, 0x5A5A);
    EXPECT_EQ(r.regs.BP, 0x1234);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(ENTRY_SP - 2)), 0x1234);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(ENTRY_SP - 2 - 8 - 2)), 0x5A5A);
}

TYPED_TEST(FightPrepare, BindingUnbindingAndThePreviewSetUpKeepSi) {
    using P = TypeParam;
    using B = Boxers<P>;
    using Rid = typename P::Rid;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    for (const Rid id : {Rid::fight_prepare_model, Rid::fight_release_block, Rid::fight_preview_boxer_setup}) {
        const bool preview = id == Rid::fight_preview_boxer_setup;
        GameMachine<P> m;
        link_profiles(m);
        set(m, B::player, 0x72, 0);
        m.fake(P::Rid::fight_boxer_flip_flag).action = [] { cpu_regs.SI = 0xDEAD; };
        cpu_regs.SI = 0x5A5A;
        CallResult r = preview ? m.call(id, {uint16_t(0), uint16_t(1)})
                               : m.call(id, {uint16_t(0x9000), uint16_t(0x20), uint16_t(0x4321), uint16_t(1)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.SI, 0x5A5A) << routine_name<P>(id);
        const uint16_t entry_sp = uint16_t(TOP - (preview ? 4 : 8) - 4), locals = preview ? 6 : 0;
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(entry_sp - 2 - locals - 2)), 0x5A5A) << routine_name<P>(id);
    }
}

// The inverse's 36 bytes put its pass 9 bytes in, where each JNZ back polls,
// its test at the foot 17h in, where the JMP lands, and the exit the last
// test falls into 21h in.
TYPED_TEST(FightPrepare, TheReleasesLoopStandsWhereItsBytesPutIt) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::fight_release_block).off;
    constexpr uint16_t TABLE = P::ds::fight_anims;
    BlockStamps blocks;
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(P::Rid::fight_release_block, {TABLE, 0x0020, 0x9999, 2}).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x24);
    std::vector<uint16_t> polls;
    for (const auto& p : trail.polls) polls.push_back(uint16_t(p.target - entry));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x17, 0x09, 0x17, 0x09, 0x17, 0x21}));
    EXPECT_EQ(polls, (std::vector<uint16_t>{0x09, 0x09}));
}

}  // namespace
