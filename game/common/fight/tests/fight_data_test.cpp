// The fight data: a resource looked for packed first, the animation sets
// loaded and released once, the values derived from the shared animations
// (each punch's reach and best frame, the reaction records), and the
// snapshot store's sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightLoadResource, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightLoadPlayerModel, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightLoadCommonData, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightDataInit, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(CtlAllocSnapshots, Vga, Cga, Tandy, Ega);

constexpr uint16_t DATA_SEG = 0x6000;  // the test's own place

// A word as the call log shows it.
std::string hex4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", unsigned(v));
    return b;
}

// The relocation faked as the table entries' words +0 += offset, +2 := segment.
template <class P>
void relocating(GameMachine<P>& m, CallLog& log) {
    watch(m, log, P::Rid::fight_prepare_model, "wfn", [&m] {
        const uint16_t sp = cpu_regs.SP;
        const uint16_t table = cpu_read_word(cpu_regs.SS, uint16_t(sp + 4));
        const uint16_t off = cpu_read_word(cpu_regs.SS, uint16_t(sp + 6));
        const uint16_t seg = cpu_read_word(cpu_regs.SS, uint16_t(sp + 8));
        const uint16_t n = cpu_read_word(cpu_regs.SS, uint16_t(sp + 10));
        for (uint16_t k = 0; k < n; k++) {
            const uint16_t e = uint16_t(table + 8 * k);
            m.set_ds_word(e, uint16_t(m.ds_word(e) + off));
            m.set_ds_word(uint16_t(e + 2), seg);
        }
    });
}

// CX at return: a packed load's test leaves it AX OR DX (POP CX, MOV
// CX,AX, OR CX,DX); the raw load's POP CX takes its name word off the
// stack as the loader left it.
TYPED_TEST(FightLoadResource, LeavesCxAsItsTestOrItsLastPopGives) {
    using P = TypeParam;
    for (bool packed : {true, false}) {
        GameMachine<P> m;
        for (typename P::Rid id : {P::Rid::rtl_strcpy, P::Rid::rtl_strcat}) m.fake(id);
        m.fake(P::Rid::res_load_packed_req).action = [&] {
            cpu_regs.CX = 0xBEEF;
            cpu_regs.AX = packed ? 0x0010 : 0, cpu_regs.DX = packed ? 0x4000 : 0;
        };
        m.fake(P::Rid::res_load_raw3).action = [&] {
            cpu_regs.CX = 0xBEEF;
            cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4), 0x7A7A);
            cpu_regs.AX = 0x20, cpu_regs.DX = 0x5000;
        };
        const CallResult r = m.call(P::Rid::fight_load_resource, {P::ds::punch_anims_name});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.CX, packed ? 0x4010 : 0x7A7A) << (packed ? "packed" : "raw");
    }
}

TYPED_TEST(FightLoadResource, TriesThePackedFormFirst) {
    using P = TypeParam;
    for (bool packed : {true, false}) {
        GameMachine<P> m;
        CallLog log;
        m.poke_text(P::dgroup, P::ds::punch_anims_name, "PUNCH");
        m.poke_text(P::dgroup, P::ds::packed_suffix, ".PK");
        m.poke_text(P::dgroup, P::ds::raw_suffix, ".RAW");
        std::vector<std::string> names;
        // The string routines as stand-ins that charge nothing: (dst, src).
        auto arg = [](int k) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * k)); };
        auto put = [&](uint16_t at, const std::string& t) { m.poke_text(P::dgroup, at, t.c_str()); };
        m.fake(P::Rid::rtl_strcpy).action = [&] { put(arg(0), ds_text(m, arg(1))); };
        m.fake(P::Rid::rtl_strcat).action = [&] { put(arg(0), ds_text(m, arg(0)) + ds_text(m, arg(1))); };
        watch(m, log, P::Rid::res_load_packed_req, "w", [&] {
            names.push_back(ds_text(m, cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4))));
            cpu_regs.AX = packed ? 0x10 : 0;
            cpu_regs.DX = packed ? 0x4000 : 0;
        });
        watch(m, log, P::Rid::res_load_raw3, "w", [&] {
            names.push_back(ds_text(m, cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4))));
            cpu_regs.AX = 0x20;
            cpu_regs.DX = 0x5000;
        });
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::fight_load_resource, {P::ds::punch_anims_name});
        ASSERT_TRUE(r.returned);
        // The frame, each name's copy, join and load with their pushes and
        // ADD SPs, the result's test, the exit.
        EXPECT_EQ(cpu_cycles - before, packed ? 24u : 39u);
        const std::vector<std::string> tried =
            packed ? std::vector<std::string>{"PUNCH.PK"} : std::vector<std::string>{"PUNCH.PK", "PUNCH.RAW"};
        EXPECT_EQ(names, tried);
        EXPECT_EQ(r.regs.DX, packed ? 0x4000 : 0x5000);
        EXPECT_EQ(r.regs.AX, packed ? 0x10 : 0x20);
    }
}

// The loads' and releases' calls faked, and the set's flag at loaded.
template <class P>
void fake_the_sets_calls(GameMachine<P>& m, uint16_t flag, uint16_t loaded) {
    using Rid = typename P::Rid;
    for (Rid id : {Rid::fight_load_resource, Rid::fight_prepare_model, Rid::fight_release_block, Rid::mem_free,
                   Rid::mem_resize})
        m.fake(id);
    m.set_ds_word(flag, loaded);
}

// The single sets' loads and releases and the shared unit's release: the
// frame and the flag's test first, and either the early POP BP, RETF or the
// flag's store with them last; a load pushes the name before PUSH CS and
// its CALL, and after it drops the name and stores the block's two words
// before the relocation's pushes.
TYPED_TEST(FightLoadPlayerModel, TheFlagTestsAndBothWaysOutAreCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* name;
        Rid routine;
        uint16_t flag, loaded;
        std::vector<uint64_t> first, last;
    };
    const Case cases[] = {
        {"a load, loaded", Rid::fight_load_player_model, P::ds::fight_anims_loaded, 1, {4}, {2}},
        {"a load", Rid::fight_load_player_model, P::ds::fight_anims_loaded, 0, {4, 4, 3}, {3}},
        {"a release, released", Rid::fight_free_player_model, P::ds::fight_anims_loaded, 0, {4}, {2}},
        {"a release", Rid::fight_free_player_model, P::ds::fight_anims_loaded, 1, {4}, {5}},
        {"the shared release, released", Rid::fight_free_boxer_data, P::ds::shared_anims_loaded, 0, {4}, {2}},
        {"the shared release", Rid::fight_free_boxer_data, P::ds::shared_anims_loaded, 1, {4}, {3}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        fake_the_sets_calls(m, c.flag, c.loaded);
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.routine).returned) << c.name;
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), c.first.size()) << c.name;
        EXPECT_EQ(std::vector<uint64_t>(charges.begin(), charges.begin() + std::ptrdiff_t(c.first.size())), c.first)
            << c.name;
        EXPECT_EQ(charges.back(), c.last.back()) << c.name;
    }
}

TYPED_TEST(FightLoadPlayerModel, LoadsAndReleasesOnceEach) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    watch(m, log, P::Rid::fight_load_resource, "w");
    log.answers["fight_load_resource"] = {0x30};
    watch(m, log, P::Rid::fight_prepare_model, "wfn");
    watch(m, log, P::Rid::fight_release_block, "wfn");
    watch(m, log, P::Rid::mem_free, "f");
    // Each call's pushes and CALL are charged before it and its ADD SP after.
    auto run = [&](typename P::Rid id) {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(id).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << log.lines.size();
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << log.lines.size();
    };
    run(P::Rid::fight_free_player_model);
    run(P::Rid::fight_load_player_model);
    run(P::Rid::fight_load_player_model);
    EXPECT_EQ(m.ds_word(P::ds::fight_anims_loaded), 1);
    run(P::Rid::fight_free_player_model);
    run(P::Rid::fight_free_player_model);
    EXPECT_EQ(m.ds_word(P::ds::fight_anims_loaded), 0);
    const std::string anims = hex4(P::ds::fight_anims);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"fight_load_resource(" + hex4(P::ds::fight_anims_name) + ")",
                                        "fight_prepare_model(" + anims + ",0000:0030,40)",
                                        "fight_release_block(" + anims + ",0000:0030,40)", "mem_free(0000:0030)"}));
}

// The shared animations on fixture data: punch entry 1 aims part 3 with arm
// animation 2, whose flags scale each byte by 8; the rest pose, reached
// through the arena's entry 0, puts part 3's Z at 100. The set-up's copy of
// that pointer points at another pose, which the loading does not read.
template <class P>
struct Common {
    static constexpr uint16_t REST = 0x3000, OTHER_REST = 0x3400;
    GameMachine<P> m;
    CallLog log;
    Common() {
        relocating(m, log);
        m.set_ds_dword(P::ds::arena_entries, uint32_t(DATA_SEG) << 16 | REST);
        m.poke_word(DATA_SEG, REST + 6 * 3 + 4, 100);
        m.poke_word(DATA_SEG, REST + 0x50, 777);                   // part 13's Y
        m.set_ds_dword(P::ds::standing_frames, uint32_t(DATA_SEG) << 16 | OTHER_REST);
        m.poke_word(DATA_SEG, OTHER_REST + 6 * 3 + 4, 40);
        m.poke_word(DATA_SEG, OTHER_REST + 0x50, 555);
        for (int k = 1; k < 10; k++) {
            m.set_ds_word(uint16_t(P::ds::punch_table + 16 * k), 3);
            m.set_ds_word(uint16_t(P::ds::punch_table + 16 * k + 0x0A), 2);
        }
        m.set_ds_word(P::ds::punch_table + 0x0C, 0xDEAD);                       // entry 0 is not touched
        // punch_anims entry 2: block-relative frames at 0x100, 3 frames, flags 0x0C.
        m.set_ds_word(P::ds::punch_anims + 16, 0x100);
        m.poke(P::dgroup, P::ds::punch_anims + 16 + 4, {3, 0, 0, 0x0C});
        const int8_t z[3] = {5, 9, 9};  // the farthest twice: the first is kept
        for (int j = 0; j < 3; j++) m.poke(DATA_SEG, uint16_t(0x100 + 2 + 69 * j + 3 * 3), {uint8_t(z[j])});
        // reaction_anims: entry 14 lists 3 records of 207 bytes; entries 3 and 15 count 5 and -5.
        m.set_ds_word(P::ds::reaction_anims + 8 * 14, 0x200);
        m.poke(P::dgroup, P::ds::reaction_anims + 8 * 14 + 4, {3, 0, 0, 0x41});
        for (int r = 0; r < 3; r++)
            m.poke(DATA_SEG, uint16_t(0x1000 + 0x200 + 207 * r + 0x28), {uint8_t(-r - 1)});
        m.poke(P::dgroup, P::ds::reaction_anims + 8 * 3 + 4, {5});
        m.poke(P::dgroup, P::ds::reaction_anims + 8 * 15 + 4, {uint8_t(-5)});
    }
    // The three blocks load at offsets 0, 1000h and 2000h of one segment.
    Fake& blocks_one_segment() {
        Fake& res = m.fake(P::Rid::fight_load_resource);
        res.action = [this] {
            cpu_regs.AX = uint16_t(0x1000 * next++);
            cpu_regs.DX = DATA_SEG;
        };
        return res;
    }
    uint16_t next = 0;
};

TYPED_TEST(FightLoadCommonData, DerivesTheReachesAndReactionValues) {
    using P = TypeParam;
    Common<P> c;
    Fake& res = c.blocks_one_segment();
    ASSERT_TRUE(c.m.call(P::Rid::fight_load_common_data).returned);
    for (int k = 1; k < 10; k++) {
        EXPECT_EQ(c.m.ds_word(uint16_t(P::ds::punch_table + 16 * k + 0x0E)), 100 + 72) << k;  // 9 x 8 + 100
        EXPECT_EQ(c.m.ds_word(uint16_t(P::ds::punch_table + 16 * k + 0x0C)), 1) << k;
    }
    EXPECT_EQ(c.m.ds_word(P::ds::punch_table + 0x0C), 0xDEAD);
    EXPECT_EQ(c.m.ds_word(P::ds::largest_condition), 2);
    EXPECT_EQ(c.m.ds_word(P::ds::reach_base_table), uint16_t(-1));
    EXPECT_EQ(c.m.ds_word(P::ds::reach_base_table + 2), uint16_t(-2));
    EXPECT_EQ(c.m.ds_word(P::ds::reach_base_table + 4), 0);  // record 2 is not copied
    EXPECT_EQ(c.m.ds_far(P::ds::base_frames), (Far{0x1200, DATA_SEG}));
    EXPECT_EQ(c.m.ds_word(P::ds::base_descriptor), 0x4000);
    EXPECT_EQ(c.m.ds_word(P::ds::base_descriptor + 2), 23);
    EXPECT_EQ(c.m.byte(P::dgroup, P::ds::base_descriptor + 4), 0x41);
    EXPECT_EQ(c.m.ds_word(P::ds::head_rest_height), 777);
    EXPECT_EQ(c.m.ds_word(P::ds::sway_centre), 2);
    EXPECT_EQ(c.m.ds_word(P::ds::largest_sway), 1);
    EXPECT_EQ(c.m.ds_word(P::ds::wobble_centre), uint16_t(-2));
    EXPECT_EQ(c.m.ds_word(P::ds::largest_wobble), uint16_t(-2));
    EXPECT_EQ(c.m.ds_word(P::ds::shared_anims_loaded), 1);
    EXPECT_EQ(res.count(), 3u);
    ASSERT_TRUE(c.m.call(P::Rid::fight_load_common_data).returned);  // loaded: nothing again
    EXPECT_EQ(res.count(), 3u);
}

// The condition records' copy compares its index with the count in memory
// (n) at each test, the first one's and the last one's too, and each pass's
// LES takes the records' pointer from the frame copy of entry 14 (o, g); the
// damaged-file look at the count is the host's own. The copies of the
// entries' pointers (entry 14's before the loop, then the six reactions')
// read the same frame words.
TYPED_TEST(FightLoadCommonData, TheRecordsCopyTakesItsCountAndPointerAtEachPass) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 2;  // no arguments
    Common<P> c;
    c.blocks_one_segment();
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(c.m.call(P::Rid::fight_load_common_data).returned);
        got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                           {{P::ds::largest_condition, 'n'}, {BP - 0x1A, 'o'}, {BP - 0x18, 'g'}});
    }
    EXPECT_EQ(got, "ognognognogogogogogog");
}

// Each of the seven reaction entries the routine takes (entry 14, then 3,
// 15, 2, 12, 9 and 1) is first copied whole, its 8 bytes, into the frame's
// 32 bytes of locals: looked for at every block, each entry's bytes show up
// there in that order.
std::vector<uint8_t> g_frame;               // the frame's locals when a block starts
std::vector<std::vector<uint8_t>> g_entries; // the seven entries as they stand
std::vector<int> g_copied;                   // indices into g_entries, first sight order
uint16_t g_frame_low = 0;
void (*g_fixture_insn)(uint16_t) = nullptr;
void look_in_frame(uint16_t ip) {
    for (uint16_t b = 0; b < 32; b++) g_frame[b] = cpu_read_byte(cpu_regs.SS, uint16_t(g_frame_low + b));
    for (int e = 0; e < int(g_entries.size()); e++) {
        bool seen = false;
        for (int c : g_copied) seen = seen || c == e;
        if (!seen && std::search(g_frame.begin(), g_frame.end(), g_entries[e].begin(), g_entries[e].end()) != g_frame.end())
            g_copied.push_back(e);
    }
    g_fixture_insn(ip);
}

// Between two of the three loads: POP CX and the block's two words stored,
// then the next name's MOV and PUSH, PUSH CS and the CALL.
TYPED_TEST(FightLoadCommonData, EachLoadsStretchIsCharged) {
    using P = TypeParam;
    Common<P> c;
    Fake& res = c.blocks_one_segment();
    std::vector<uint64_t> at;
    const std::function<void()> load = res.action;
    res.action = [&at, load] {
        at.push_back(cpu_cycles);
        load();
    };
    ASSERT_TRUE(c.m.call(P::Rid::fight_load_common_data).returned);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ((std::vector<uint64_t>{at[1] - at[0], at[2] - at[1]}), (std::vector<uint64_t>{7, 7}));
}

// A loaded set leaves after the frame and the flag's test through the
// exit's POP DI, POP SI, MOV SP,BP, POP BP, RETF. Each punch charges its
// entry, base, animation and counts (27), then each frame its byte, the
// flag bits' tests and shifts (0Ch: both), the base's ADD, the best's test
// (a new best's stores) and the loop's step (18, 18, then 16 for the equal
// third), then the stores and the punch loop's step (6). The loops poll
// only where they jump back: once between the two condition records, twice
// in each punch's three frames, eight times between the nine punches.
TYPED_TEST(FightLoadCommonData, ChargesItsLoopsByPathAndPollsOnlyOnTheirJumpsBack) {
    using P = TypeParam;
    {
        Common<P> c;
        c.blocks_one_segment();
        c.m.set_ds_word(P::ds::shared_anims_loaded, 1);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(c.m.call(P::Rid::fight_load_common_data).returned);
        EXPECT_EQ(cpu_cycles - before, 7u + 5u);
    }
    Common<P> c;
    c.blocks_one_segment();
    PollTrail trail(c.m.traces);
    EntryCharge charge;
    ASSERT_TRUE(c.m.call(P::Rid::fight_load_common_data).returned);
    EXPECT_EQ(trail.polls.size(), 1u + 9u * 2u + 8u);
    const std::vector<uint64_t> all = charge.charges(), punch{27, 18, 18, 16, 6};
    size_t seen = 0;
    for (auto it = all.begin(); (it = std::search(it, all.end(), punch.begin(), punch.end())) != all.end(); ++it) seen++;
    EXPECT_EQ(seen, 9u);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(std::vector<uint64_t>(all.end() - 2, all.end()), (std::vector<uint64_t>{1, 5})) << "the flag's store, the exit";
}

// The stretches up to the first two polls. To the first (between the two
// condition records): the entry (7), three loads (4 + 3 each), three
// relocations (PUSH CS with the call's 7, ADD SP after), entry 14's copy
// (6) and its values (12), the rest height through the arena's entry 0
// (LES BX, MOV, store: 3), the index's set-up and test (3) and record 0
// (18). To the second (the first punch's first frame jumping back): record
// 1 (18), then the six entries' copies (6 each) and values: entry 3's
// halving (CWD, SUB, SAR), its store and half - 1's DEC and store (15),
// entry 15's halving and two stores (14), the others' count - 1 (12 each);
// the punch index's 1, the punch's set-up (27) and the frame (18).
TYPED_TEST(FightLoadCommonData, TheReactionValuesAndTheRestHeightAreCharged) {
    using P = TypeParam;
    Common<P> c;
    c.blocks_one_segment();
    PollTrail trail(c.m.traces);
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(c.m.call(P::Rid::fight_load_common_data).returned);
    ASSERT_GE(trail.polls.size(), 2u);
    EXPECT_EQ(trail.polls[0].cycles - before, 7u + 3 * 7 + 3 * 9 + 6 + 12 + 3 + 3 + 18);
    EXPECT_EQ(trail.polls[1].cycles - trail.polls[0].cycles, 18u + 6 * 6 + 15 + 14 + 4 * 12 + 1 + 27 + 18);
}

TYPED_TEST(FightLoadCommonData, EachReactionEntryIsCopiedIntoTheFrameFirst) {
    using P = TypeParam;
    Common<P> c;
    c.blocks_one_segment();
    const int order[7] = {14, 3, 15, 2, 12, 9, 1};
    for (int e : order) c.m.poke(P::dgroup, uint16_t(P::ds::reaction_anims + 8 * e + 6), {uint8_t(0x70 + e)});
    // The entries once relocated: the fake gives them offset 1000h more and the segment.
    g_entries.clear();
    for (int e : order) {
        std::vector<uint8_t> bytes(8);
        for (uint16_t b = 0; b < 8; b++) bytes[b] = c.m.byte(P::dgroup, uint16_t(P::ds::reaction_anims + 8 * e + b));
        const uint16_t off = uint16_t((bytes[0] | bytes[1] << 8) + 0x1000);
        bytes[0] = uint8_t(off), bytes[1] = uint8_t(off >> 8), bytes[2] = uint8_t(DATA_SEG), bytes[3] = uint8_t(DATA_SEG >> 8);
        g_entries.push_back(bytes);
    }
    g_copied.clear();
    g_frame.assign(32, 0);
    // Below the far call's return address and the saved BP.
    g_frame_low = uint16_t(RoutineMachine::STACK_TOP - 4 - 2 - 32);
    g_fixture_insn = cpu_insn_hook;
    cpu_insn_hook = look_in_frame;
    const CallResult r = c.m.call(P::Rid::fight_load_common_data);
    cpu_insn_hook = g_fixture_insn;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(g_copied, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "indices into 14, 3, 15, 2, 12, 9, 1";
}

// Each entry's copy in the frame is taken in its steps' order: the far
// pointer's LES (offset, segment), the format byte for the descriptor, then
// the count's byte; the records' loop takes the pointer again at each record.
TYPED_TEST(FightLoadCommonData, EachCopyIsReadInItsStepsOrder) {
    using P = TypeParam;
    Common<P> c;
    c.blocks_one_segment();
    constexpr uint16_t COPY = RoutineMachine::STACK_TOP - 4 - 2 - 0x1A;  // [BP-1Ah] below the return and BP
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(c.m.call(P::Rid::fight_load_common_data).returned);
        got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                           {{COPY, 'o'}, {COPY + 2, 's'}, {COPY + 4, 'n'}, {COPY + 7, 'f'}});
    }
    // Entry 14 (its count 3: two records), then the six reactions.
    EXPECT_EQ(got, "osfn" "osos" "osfnosfnosfnosfnosfnosfn");
}

// Entry 14 counting 21 frames fills the three 20-word tables; 22 would
// copy a record past them: the damaged file's stop, nothing copied.
TYPED_TEST(FightLoadCommonData, MoreConditionRecordsThanTheTablesHoldIsADamagedFile) {
    using P = TypeParam;
    for (uint8_t count : {21, 22}) {
        Common<P> c;
        c.blocks_one_segment();
        uint16_t msg = 0, arg = 0;
        c.m.fake(P::Rid::sys_fatal_error).action = [&] {
            msg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            arg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
            cpu_exit_program(3);
        };
        c.m.poke(P::dgroup, P::ds::reaction_anims + 8 * 14 + 4, {count});
        for (int r = 0; r < count; r++)
            for (uint16_t at : {0x28, 0x40, 0x34}) c.m.poke(DATA_SEG, uint16_t(0x1200 + 207 * r + at), {uint8_t(0x50 + r)});
        const uint16_t after = uint16_t(P::ds::reach_left_table + 40);
        c.m.set_ds_word(after, 0x5A5A);
        const CallResult r = c.m.call(P::Rid::fight_load_common_data);
        EXPECT_EQ(c.m.ds_word(after), 0x5A5A) << int(count) << ": the word after the last table";
        if (count == 21) {
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(c.m.ds_word(uint16_t(P::ds::reach_left_table + 38)), 0x50 + 19) << "the twentieth record";
            continue;
        }
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(msg, P::ds::msg_packed_failed);
        EXPECT_EQ(arg, P::ds::reaction_anims_name) << "the file named";
        EXPECT_EQ(c.m.ds_word(P::ds::reach_base_table), 0) << "nothing copied";
    }
}

// The three arguments (a, b, c) are loaded where their steps take them,
// not all at the entry: a for the product; b for the quotient, pushed
// before the stored span's two words (S high, s low, from memory); b again
// for the period, c for the interval's MUL, then c and a for the last
// quotient.
TYPED_TEST(CtlAllocSnapshots, EachArgumentIsLoadedAtItsStep) {
    using P = TypeParam;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;
    GameMachine<P> m;
    m.fake(P::Rid::ctl_alloc_snapshot_buffer);
    m.fake(P::Rid::timer_add_callback);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_alloc_snapshots, {200, 100, 10}).returned);
        got = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{TOP - 6, 'a'}, {TOP - 4, 'b'}, {TOP - 2, 'c'},
                            {P::ds::record_span + 2, 'S'}, {P::ds::record_span, 's'}});
    }
    EXPECT_EQ(got, "abSsbcca");
    EXPECT_EQ(m.ds_word(P::ds::stream_capacity), 2000);
    EXPECT_EQ(m.ds_word(P::ds::snapshot_slots), 23);
}

// The buffers' allocation forms each stream's size from the capacity's word
// again: one read of the ring's size (r), then one of the capacity (k) a
// stream.
TYPED_TEST(CtlAllocSnapshots, EachStreamsSizeReadsTheCapacity) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::mem_alloc);
    m.set_ds_word(P::ds::snapshot_bytes, 12328);
    m.set_ds_word(P::ds::stream_capacity, 2000);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_alloc_snapshot_buffer).returned);
        got = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{P::ds::snapshot_bytes, 'r'}, {P::ds::stream_capacity, 'k'}});
    }
    EXPECT_EQ(got, "rkk");
}

TYPED_TEST(CtlAllocSnapshots, SizesTheStoreAndAllocatesOnce) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    watch(m, log, P::Rid::mem_alloc, "wn", [] { cpu_regs.DX = 0x4000; });
    watch(m, log, P::Rid::timer_add_callback, "f");
    m.set_ds_word(P::ds::snapshot_slot_size, 536);
    ASSERT_TRUE(m.call(P::Rid::ctl_alloc_snapshots, {200, 100, 10}).returned);
    EXPECT_EQ(m.ds_dword(P::ds::record_span), 200000u);
    EXPECT_EQ(m.ds_word(P::ds::stream_capacity), 2000);
    EXPECT_EQ(m.ds_word(P::ds::command_period), 100);
    EXPECT_EQ(m.ds_word(P::ds::snapshot_interval), 10000);
    EXPECT_EQ(m.ds_word(P::ds::snapshot_slots), 23);
    EXPECT_EQ(m.ds_word(P::ds::snapshot_bytes), 12328);
    EXPECT_EQ(m.ds_word(P::ds::snapshots_allocated), 1);
    EXPECT_EQ(m.ds_word(P::ds::clock_hold), 1);
    const Far poll_at = GameMachine<P>::far_to(P::Rid::ctl_poll_controls);
    const std::string poll = "timer_add_callback(" + hex4(poll_at.seg) + ":" + hex4(poll_at.off) + ")";
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mem_alloc(" + hex4(P::ds::snapshot_ring_label) + ",771)",
                                                    "mem_alloc(" + hex4(P::ds::stream_labels[0]) + ",126)",
                                                    "mem_alloc(" + hex4(P::ds::stream_labels[1]) + ",126)", poll}));
    log.lines.clear();
    m.set_ds_word(P::ds::snapshot_slot_size, 5000);  // 23 x 5000 keeps its low 16 bits; nothing allocated again
    ASSERT_TRUE(m.call(P::Rid::ctl_alloc_snapshots, {200, 100, 10}).returned);
    EXPECT_EQ(m.ds_word(P::ds::snapshot_bytes), uint16_t(23 * 5000));
    EXPECT_EQ(log.lines, std::vector<std::string>{poll});

    watch(m, log, P::Rid::mem_free, "f");
    watch(m, log, P::Rid::timer_remove_callback, "f");
    log.lines.clear();
    ASSERT_TRUE(m.call(P::Rid::ctl_shutdown).returned);
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::ctl_free_snapshots).returned);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"timer_remove_callback", "mem_free", "mem_free", "mem_free"}));
    EXPECT_EQ(m.ds_word(P::ds::snapshots_allocated), 0);
    // The 62 bytes of the release: the flag's test, three frees of two
    // pushes, CALL and ADD SP each, the flag's store and RETF; with nothing
    // allocated, the test and the store.
    EXPECT_EQ(cpu_cycles - before, 4u);
    m.set_ds_word(P::ds::snapshots_allocated, 1);
    before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::ctl_free_snapshots).returned);
    EXPECT_EQ(cpu_cycles - before, 16u);
}

// Each block's pointer is pushed from memory, its segment word read first.
TYPED_TEST(CtlAllocSnapshots, TheReleasePushesEachPointersSegmentFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::mem_free);
    m.set_ds_word(P::ds::snapshots_allocated, 1);
    std::string order;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_free_snapshots).returned);
        order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                             {{P::ds::snapshots_allocated, 'f'}, {P::ds::snapshot_ring, 'r'},
                              {P::ds::snapshot_ring + 2, 'R'}, {P::ds::stream_bases + 4, 'b'},
                              {P::ds::stream_bases + 6, 'B'}, {P::ds::stream_bases, 'a'}, {P::ds::stream_bases + 2, 'A'}});
    }
    EXPECT_EQ(order, "fRrBbAa");
}

// The store's sizing calls its allocation, and the shut-down its release,
// by name in their own segment: the block before each ends with PUSH CS and
// the near CALL; the timer's calls push the poll's far pointer as two
// constants.
TYPED_TEST(CtlAllocSnapshots, TheAllocationAndTheReleaseCallsChargePushCs) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    EntryCharge charge;
    std::vector<size_t> at;
    fight_test::watch_marked(m, log, P::Rid::ctl_alloc_snapshot_buffer, "", charge, at);
    fight_test::watch_marked(m, log, P::Rid::timer_add_callback, "f", charge, at);
    m.set_ds_word(P::ds::snapshot_slot_size, 536);
    {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::ctl_alloc_snapshots, {200, 100, 10}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    // The quotient's store and the sizes' moves and stores, then PUSH CS and
    // the CALL; the two stores and the poll's far pointer as two constants,
    // the CALL.
    EXPECT_EQ(fight_test::blocks_before(charge, at), (std::vector<uint64_t>{7, 7}));
    at.clear();
    fight_test::watch_marked(m, log, P::Rid::timer_remove_callback, "f", charge, at);
    fight_test::watch_marked(m, log, P::Rid::ctl_free_snapshots, "", charge, at);
    {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::ctl_shutdown).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    // The far pointer's four, the CALL; ADD SP,4, PUSH CS, CALL.
    EXPECT_EQ(fight_test::blocks_before(charge, at), (std::vector<uint64_t>{5, 3}));
}

// Each stretch of the sizing up to its next call, then the exit: the frame
// and the product's four pushed words and CALL FAR; the product's stores,
// the division's four pushed words and CALL FAR; the quotient's and the
// period's stores, the interval's product, the second division's four
// pushed words and CALL FAR; then the allocation's and the timer's ways.
TYPED_TEST(CtlAllocSnapshots, EachLibraryCallChargesItsPushedWordsAndCall) {
    using P = TypeParam;
    GameMachine<P> m;
    std::vector<uint64_t> at{cpu_cycles};
    auto stamp = [&at] { at.push_back(cpu_cycles); };
    auto dword_at = [&m](int k) { return int32_t(m.dword(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 4 * k))); };
    Fake& lmul = m.fake(P::Rid::rtl_lmul);
    lmul.pops = 8;
    lmul.action = [&] {
        set_dx_ax(uint32_t(dword_at(0) * dword_at(1)));
        stamp();
    };
    Fake& ldiv = m.fake(P::Rid::rtl_ldiv);
    ldiv.pops = 8;
    ldiv.action = [&] {
        set_dx_ax(uint32_t(dword_at(0) / dword_at(1)));
        stamp();
    };
    m.fake(P::Rid::ctl_alloc_snapshot_buffer).action = stamp;
    m.fake(P::Rid::timer_add_callback).action = stamp;
    m.set_ds_word(P::ds::snapshot_slot_size, 536);
    ASSERT_TRUE(m.call(P::Rid::ctl_alloc_snapshots, {200, 100, 10}).returned);
    stamp();
    EXPECT_EQ(m.ds_dword(P::ds::record_span), 200000u);
    EXPECT_EQ(m.ds_word(P::ds::stream_capacity), 2000);
    EXPECT_EQ(m.ds_word(P::ds::snapshot_slots), 23);
    std::vector<uint64_t> steps;
    for (size_t i = 1; i < at.size(); i++) steps.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(steps, (std::vector<uint64_t>{11, 9, 15, 7, 7, 3}));
}

// The buffers' allocation from each call to the next: the flag's test and
// the ring's size, label and CALL FAR; ADD SP,4, the pointer's stores and
// each stream's size, label and CALL FAR; the last pointer's stores and
// the flag's store and RETF. Allocated already, the test and the store.
TYPED_TEST(CtlAllocSnapshots, TheBuffersAllocationChargesEachCallsWay) {
    using P = TypeParam;
    GameMachine<P> m;
    std::vector<uint64_t> at{cpu_cycles};
    m.fake(P::Rid::mem_alloc).action = [&at] {
        cpu_regs.AX = 0, cpu_regs.DX = 0x4000;
        at.push_back(cpu_cycles);
    };
    m.set_ds_word(P::ds::snapshot_bytes, 12328);
    m.set_ds_word(P::ds::stream_capacity, 2000);
    ASSERT_TRUE(m.call(P::Rid::ctl_alloc_snapshot_buffer).returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> steps;
    for (size_t i = 1; i < at.size(); i++) steps.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(steps, (std::vector<uint64_t>{2 + 7, 3 + 8, 3 + 8, 3 + 2}));
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::ctl_alloc_snapshot_buffer).returned);
    EXPECT_EQ(cpu_cycles - before, 2u + 2u) << "allocated already";
}

// The store's allocation (97 bytes and the pad) and release (62) fill
// their rooms, so each call returns where their bytes put it: the call
// pushes that offset and the run after it reports there, as does the
// flag's store, where the first jump lands. Offsets from each entry.
TYPED_TEST(CtlAllocSnapshots, TheStoresCallsReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* way;
        Rid id;
        uint16_t allocated;
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {"allocate", Rid::ctl_alloc_snapshot_buffer, 0, {0x18, 0x34, 0x50}, {0, 0, 0x18, 0, 0x34, 0, 0x50, 0x5A}},
        {"allocated already", Rid::ctl_alloc_snapshot_buffer, 1, {}, {0, 0x5A}},
        {"free", Rid::ctl_free_snapshots, 1, {0x14, 0x24, 0x34}, {0, 0, 0x14, 0x24, 0x34, 0x37}},
        {"nothing to free", Rid::ctl_free_snapshots, 0, {}, {0, 0x37}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.id).off;
        m.set_ds_word(P::ds::snapshots_allocated, c.allocated);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (Rid id : {Rid::mem_alloc, Rid::mem_free}) m.fake(id).action = note;
        BlockStamps blocks;
        ASSERT_TRUE(m.call(c.id).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x62);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

// The one-time set-up's frame: 32 bytes of locals between BP and the saved
// SI and DI, so its first call finds SP that far down.
TYPED_TEST(FightDataInit, TheFrameHoldsThirtyTwoBytesOfLocals) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    Fake& load = m.fake(Rid::res_load_raw3);
    for (Rid id : {Rid::fight_prepare_model, Rid::ctl_register_block, Rid::ctl_alloc_snapshots,
                   Rid::scene_load_all_models, Rid::m3d_angle_yz, Rid::m3d_heading_xz, Rid::m3d_angle_xy,
                   Rid::m3d_orient_point})
        m.fake(id);
    ASSERT_TRUE(m.call(Rid::fight_data_init).returned);
    ASSERT_EQ(load.count(), 1u);
    // Return address, BP, the locals, SI and DI, the name, the far call's return.
    EXPECT_EQ(load.calls[0].regs.SP, uint16_t(RoutineMachine::STACK_TOP - 4 - 2 - 32 - 4 - 2 - 4));
}

// The set-up's loads and registrations, and the shared unit's release:
// each call's constants MOV and PUSH, a far pointer's two words, the CALL,
// and the ADD SP (or POP CX) after.
TYPED_TEST(FightDataInit, EachCallsPushesAndAddSpAreCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    {
        GameMachine<P> m;
        CallLog log;
        for (Rid id : {Rid::m3d_angle_yz, Rid::m3d_heading_xz, Rid::m3d_angle_xy, Rid::m3d_orient_point}) m.fake(id);
        watch(m, log, Rid::res_load_raw3, "w");
        watch(m, log, Rid::fight_prepare_model, "wfn");
        watch(m, log, Rid::ctl_register_block, "wn");
        watch(m, log, Rid::ctl_alloc_snapshots, "nnn");
        watch(m, log, Rid::scene_load_all_models, "");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::fight_data_init).returned);
        EXPECT_EQ(log.lines.size(), 6u);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    {
        GameMachine<P> m;
        CallLog log;
        watch(m, log, Rid::fight_release_block, "wfn");
        watch(m, log, Rid::mem_resize, "f");
        m.set_ds_word(P::ds::shared_anims_loaded, 1);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::fight_free_boxer_data).returned);
        EXPECT_EQ(log.lines.size(), 6u);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

// Each block's pointer is pushed from memory, its segment word first: for
// the relocation of its table and again for the shared release's resizes;
// a model release loads its block for the free by LES, the offset word
// first. A load pushes the block it has just stored from DX:AX, reading
// neither word.
TYPED_TEST(FightDataInit, TheBlocksArePushedSegmentWordFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* name;
        Rid routine;
        uint16_t flag, loaded;
        const char* order;
    };
    const Case cases[] = {
        {"the shared release", Rid::fight_free_boxer_data, P::ds::shared_anims_loaded, 1, "PpRrCcCcRrPp"},
        {"a release", Rid::fight_free_player_model, P::ds::fight_anims_loaded, 1, "FffF"},
        {"the other release", Rid::fight_free_opponent_model, P::ds::phase8_anims_loaded, 1, "OooO"},
        {"a load", Rid::fight_load_player_model, P::ds::fight_anims_loaded, 0, ""},
        {"the other load", Rid::fight_load_opponent_model, P::ds::phase8_anims_loaded, 0, ""},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        fake_the_sets_calls(m, c.flag, c.loaded);
        ReadLog log;
        ASSERT_TRUE(m.call(c.routine).returned) << c.name;
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::punch_anims_block + 2, 'P'}, {P::ds::punch_anims_block, 'p'},
                                {P::ds::reaction_anims_block + 2, 'R'}, {P::ds::reaction_anims_block, 'r'},
                                {P::ds::contact_anims_block + 2, 'C'}, {P::ds::contact_anims_block, 'c'},
                                {P::ds::fight_anims_block + 2, 'F'}, {P::ds::fight_anims_block, 'f'},
                                {P::ds::phase8_anims_block + 2, 'O'}, {P::ds::phase8_anims_block, 'o'}}),
                  c.order)
            << c.name;
    }
}

// A model release's 54 bytes: the relocation (23, as the shared
// release's), then LES BX of the block, PUSH ES, PUSH BX and the CALL of
// the free, and POP CX twice, the flag's store, POP BP and RETF. The free
// is called with ES:BX the block.
TYPED_TEST(FightDataInit, AModelReleaseFreesItsBlockThroughEsBx) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        uint16_t flag, block;
    };
    const Case cases[] = {{Rid::fight_free_player_model, P::ds::fight_anims_loaded, P::ds::fight_anims_block},
                          {Rid::fight_free_opponent_model, P::ds::phase8_anims_loaded, P::ds::phase8_anims_block}};
    for (const Case& c : cases) {
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        Fake& release = m.fake(Rid::fight_release_block);
        Fake& free = m.fake(Rid::mem_free);
        m.set_ds_word(c.flag, 1);
        m.set_ds_dword(c.block, 0x54320010u);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        const CallResult r = m.call(c.routine);
        ASSERT_TRUE(r.returned) << routine_name<P>(c.routine);
        ASSERT_EQ(release.count(), 1u);
        ASSERT_EQ(free.count(), 1u);
        EXPECT_EQ(free.calls[0].regs.ES, 0x5432) << routine_name<P>(c.routine);
        EXPECT_EQ(free.calls[0].regs.BX, 0x0010) << routine_name<P>(c.routine);
        EXPECT_EQ(r.regs.ES, 0x5432) << routine_name<P>(c.routine);
        const std::vector<uint64_t> s = call_clock::stretches(start);
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ((std::vector<uint64_t>{s[1], s[2]}), (std::vector<uint64_t>{1 + 4, 2 + 3}))
            << routine_name<P>(c.routine);
    }
}

// The releases take the free's (or the last resize's) two argument words
// off by POP CX twice: CX at return is the second word popped, the
// segment word as it lies on the stack when the callee is back (a callee
// may change its arguments in place).
TYPED_TEST(FightDataInit, TheReleasesLeaveCxTheSegmentWordTheirSecondPopTakes) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine, callee;
        uint16_t flag;
    };
    const Case cases[] = {{Rid::fight_free_player_model, Rid::mem_free, P::ds::fight_anims_loaded},
                          {Rid::fight_free_opponent_model, Rid::mem_free, P::ds::phase8_anims_loaded},
                          {Rid::fight_free_boxer_data, Rid::mem_resize, P::ds::shared_anims_loaded}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(Rid::fight_release_block);
        Fake& callee = m.fake(c.callee);
        uint16_t n = 0;
        callee.action = [&] {
            cpu_regs.CX = 0xBEEF;
            cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6), uint16_t(0x7A10 + n++));
        };
        m.set_ds_word(c.flag, 1);
        const CallResult r = m.call(c.routine);
        ASSERT_TRUE(r.returned) << routine_name<P>(c.routine);
        ASSERT_GE(n, 1u);
        EXPECT_EQ(r.regs.CX, uint16_t(0x7A10 + n - 1)) << routine_name<P>(c.routine);
    }
}

// The shared release's 132 bytes hold each resize's two pushes from
// memory, the CALL and two POP CX: 2 + 3 between the resizes, and 2 and the
// flag's store, POP BP and RETF after the last.
TYPED_TEST(FightDataInit, EachResizeTakesItsWordsOffByTwoPops) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    for (Rid id : {Rid::fight_release_block, Rid::mem_resize}) m.fake(id);
    m.set_ds_word(P::ds::shared_anims_loaded, 1);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::fight_free_boxer_data).returned);
    const std::vector<uint64_t> s = call_clock::stretches(start);
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ((std::vector<uint64_t>{s[4], s[5], s[6]}), (std::vector<uint64_t>{2 + 3, 2 + 3, 2 + 3}));
}

// The rest angles: P22 and P13 copied first, pitch and heading of P22
// against P13, then P12 over P13's copy for the roll against P22.
TYPED_TEST(FightDataInit, TheRollTakesP12WhereP13WasCopied) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    for (Rid id : {Rid::res_load_raw3, Rid::fight_prepare_model, Rid::ctl_register_block, Rid::ctl_alloc_snapshots,
                   Rid::scene_load_all_models, Rid::m3d_orient_point})
        m.fake(id);
    constexpr uint16_t FRAME = 0x3000;
    m.set_ds_dword(P::ds::arena_entries, uint32_t(DATA_SEG) << 16 | FRAME);
    const uint16_t parts[3] = {0x48, 0x4E, 0x84};  // points 12, 13 and 22
    for (int p = 0; p < 3; p++)
        for (int c = 0; c < 3; c++) m.poke_word(DATA_SEG, uint16_t(FRAME + parts[p] + 2 * c), uint16_t(0x100 * (p + 1) + c));
    struct Seen {
        uint16_t a, b;
        std::vector<uint16_t> at_a, at_b;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        const uint16_t a = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        const uint16_t b = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        Seen s{a, b, {}, {}};
        for (int c = 0; c < 3; c++) {
            s.at_a.push_back(cpu_read_word(cpu_regs.SS, uint16_t(a + 2 * c)));
            s.at_b.push_back(cpu_read_word(cpu_regs.SS, uint16_t(b + 2 * c)));
        }
        seen.push_back(s);
    };
    for (Rid id : {Rid::m3d_angle_yz, Rid::m3d_heading_xz, Rid::m3d_angle_xy}) m.fake(id).action = look;
    ASSERT_TRUE(m.call(Rid::fight_data_init).returned);
    ASSERT_EQ(seen.size(), 3u);
    const std::vector<uint16_t> p12{0x100, 0x101, 0x102}, p13{0x200, 0x201, 0x202}, p22{0x300, 0x301, 0x302};
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(seen[k].at_a, p22);
        EXPECT_EQ(seen[k].at_b, p13);
    }
    EXPECT_EQ(seen[1].a, seen[0].a);
    EXPECT_EQ(seen[1].b, seen[0].b);
    EXPECT_EQ(seen[2].a, seen[0].b);  // P12 lies where P13 was
    EXPECT_EQ(seen[2].b, seen[0].a);
    EXPECT_EQ(seen[2].at_a, p12);
    EXPECT_EQ(seen[2].at_b, p22);
}

// The stretches between the set-up's last calls: each angle's two points
// pushed by LEA and PUSH, each call's ADD SP and its result's store, the
// points' copies (the standing frames' pointer loaded for each, two
// instructions a word, and each mirrored X's MOV of -1 and IMUL), and
// after the second orientation its ADD SP, the round defaults and the
// epilogue. The routine is 528 bytes: these are its instructions, not a
// few over them.
TYPED_TEST(FightDataInit, TheStretchesAroundTheAnglesAndMatricesAreCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    std::vector<uint64_t> at;
    for (Rid id : {Rid::res_load_raw3, Rid::fight_prepare_model, Rid::ctl_register_block, Rid::ctl_alloc_snapshots,
                   Rid::scene_load_all_models})
        m.fake(id);
    std::vector<Fake*> fakes;
    for (Rid id : {Rid::m3d_angle_yz, Rid::m3d_heading_xz, Rid::m3d_angle_xy, Rid::m3d_orient_point})
        fakes.push_back(&m.fake(id));
    for (Fake* f : fakes) f->action = [&at] { at.push_back(cpu_cycles); };
    ASSERT_TRUE(m.call(Rid::fight_data_init).returned);
    const uint64_t end = cpu_cycles;
    ASSERT_EQ(at.size(), 5u);
    struct Gap {
        const char* name;
        uint64_t instructions;
    };
    const Gap gaps[] = {
        {"the pitch to the heading", 7},
        {"the heading to the roll: its store, P12's copy and the pushes", 2 + 1 + 6 + 5},
        {"the roll to the first matrix: its store, three points and the pushes", 2 + 3 * (1 + 6) + 5},
        {"the first matrix to the second: ADD SP, three points, three multiplies by -1 and the pushes",
         1 + 3 * (1 + 6) + 3 * 2 + 5},
    };
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(at[i + 1] - at[i], gaps[i].instructions) << gaps[i].name;
    EXPECT_EQ(end - at[4], 10u) << "the last call to the return";
}

}  // namespace
