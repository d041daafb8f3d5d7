// The table of loaded models: loads on demand, the faces' pattern words,
// all sixteen, and the release of every entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SceneModels, Vga, Ega, Cga, Tandy);

constexpr uint16_t FACES = 0x3000;  // the test's own place

// Loads answer segment 1000h + 100h x (the name's offset - 400h) / 10h.
template <class P>
Fake& loader(GameMachine<P>& m) {
    Fake& load = m.fake(P::Rid::res_load_raw3);
    load.action = [&load] {
        cpu_regs.AX = 0x0004;
        cpu_regs.DX = uint16_t(0x1000 + 0x10 * (load.calls.back().args[0] - 0x400));
    };
    for (uint16_t i = 0; i < 16; i++) m.set_ds_word(uint16_t(P::ds::model_names + 2 * i), uint16_t(0x400 + 0x10 * i));
    return load;
}

TYPED_TEST(SceneModels, LoadsOnceAndBuildsThePatternWords) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& load = loader(m);
    m.set_ds_word(P::ds::face_patterns_on, 1);
    m.set_ds_word(P::ds::model_face_tables + 6, FACES);
    m.set_ds_word(P::ds::model_face_counts + 6, 5);
    // The sixth lies past the count; 22h: one colour; 90h: a first colour sign-extended.
    const uint8_t colours[6][2] = {{3, 9}, {3, 16}, {12, 15}, {0x21, 0x22}, {0x90, 3}, {7, 7}};
    for (int j = 0; j < 6; j++) {
        m.poke(P::dgroup, uint16_t(FACES + 18 * j + 5), {colours[j][0], colours[j][1]});
        m.set_ds_word(uint16_t(FACES + 18 * j + 8), 0xEEEE);
    }
    ASSERT_TRUE(m.call(P::Rid::scene_load_model, {3}).returned);
    ASSERT_EQ(load.count(), 1u);
    EXPECT_EQ(load.arg(0, 0), 0x430);
    EXPECT_EQ(m.ds_far(P::ds::model_table + 12), (Far{0x0004, 0x1300}));
    const uint16_t want[6] = {0x3993, 0x3333, 0xCFFC, uint16_t(0x21 * 0x1111), uint16_t(0xFF90 * 0x1001 + 3 * 0x110), 0xEEEE};
    for (int j = 0; j < 6; j++) EXPECT_EQ(m.ds_word(uint16_t(FACES + 18 * j + 8)), want[j]) << j;

    // Loaded: no second read, the pattern words left alone.
    m.set_ds_word(FACES + 8, 0x1234);
    ASSERT_TRUE(m.call(P::Rid::scene_load_model, {3}).returned);
    EXPECT_EQ(load.count(), 1u);
    EXPECT_EQ(m.ds_word(FACES + 8), 0x1234);
}

// The load reads both words of the entry whatever the first holds, its
// argument again after the load for the pointer's store and again for the
// faces, and each face's second colour before its first (again for its own
// product when it is a pattern colour). A the argument, T and S the entry's
// offset and segment words, N the name, P the patterns' switch, C and B the
// face count and table, f and s a face's first and second colours.
TYPED_TEST(SceneModels, TheLoadReadsItsWordsWhereItsStepsUseThem) {
    using P = TypeParam;
    const struct {
        uint16_t loaded;  // the entry's offset word before the call
        const char* want;
    } cases[] = {{4, "ATS"}, {0, "ATSNAPACBsfssf"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        loader(m);
        m.set_ds_word(P::ds::face_patterns_on, 1);
        m.set_ds_word(P::ds::model_table + 12, c.loaded);
        m.set_ds_word(P::ds::model_face_tables + 6, FACES);
        m.set_ds_word(P::ds::model_face_counts + 6, 2);
        m.poke(P::dgroup, FACES + 5, {3, 9});
        m.poke(P::dgroup, FACES + 18 + 5, {3, 16});
        const uint32_t ds = uint32_t(P::dgroup) * 16, arg = ds + RoutineMachine::STACK_TOP - 2;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::scene_load_model, {3}).returned);
            for (const ReadSeen& r : log.all()) {
                const uint32_t a = r.linear;
                if (a == arg) got += 'A';
                if (a == ds + P::ds::model_table + 12) got += 'T';
                if (a == ds + P::ds::model_table + 14) got += 'S';
                if (a == ds + P::ds::model_names + 6) got += 'N';
                if (a == ds + P::ds::face_patterns_on) got += 'P';
                if (a == ds + P::ds::model_face_counts + 6) got += 'C';
                if (a == ds + P::ds::model_face_tables + 6) got += 'B';
                if (a == ds + FACES + 5 || a == ds + FACES + 18 + 5) got += 'f';
                if (a == ds + FACES + 6 || a == ds + FACES + 18 + 6) got += 's';
            }
        }
        EXPECT_EQ(got, c.want) << c.loaded;
    }
}

TYPED_TEST(SceneModels, PatternsOffOrNoFacesTouchNoFace) {
    using P = TypeParam;
    for (uint16_t on : {0, 1}) {
        GameMachine<P> m;
        loader(m);
        m.set_ds_word(P::ds::face_patterns_on, on);
        m.set_ds_word(P::ds::model_face_tables, FACES);
        m.set_ds_word(P::ds::model_face_counts, on ? 0xFFFF : 2);  // a count of -1 does nothing
        m.poke(P::dgroup, FACES + 5, {3, 9});
        m.set_ds_word(FACES + 8, 0xEEEE);
        ASSERT_TRUE(m.call(P::Rid::scene_load_model, {0}).returned);
        EXPECT_EQ(m.ds_word(FACES + 8), 0xEEEE);
        EXPECT_EQ(m.ds_far(P::ds::model_table), (Far{0x0004, 0x1000}));
    }
}

TYPED_TEST(SceneModels, AllSixteenKeepTheLoadedOnesAndTheReleaseEmptiesAll17) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& load = loader(m);
    Fake& free = m.fake(P::Rid::mem_free);
    m.call(P::Rid::scene_load_model, {5});
    m.call(P::Rid::scene_load_model, {7});
    ASSERT_TRUE(m.call(P::Rid::scene_load_all_models, {}).returned);
    ASSERT_EQ(load.count(), 16u);
    for (size_t k = 2; k < 16; k++) {
        EXPECT_NE(load.arg(k, 0), 0x450);
        EXPECT_NE(load.arg(k, 0), 0x470);
    }
    EXPECT_EQ(load.arg(2, 0), 0x400);
    EXPECT_EQ(load.arg(15, 0), 0x4F0);
    m.set_ds_dword(P::ds::model_table + 64, 0x2222000C);  // entry 16
    m.set_ds_dword(P::ds::model_table + 68, 0x3333000E);  // past the table: no entry
    ASSERT_TRUE(m.call(P::Rid::scene_free_models, {}).returned);
    ASSERT_EQ(free.count(), 17u);
    EXPECT_EQ(m.ds_dword(uint16_t(P::ds::model_table + 68)), 0x3333000Eu);
    EXPECT_EQ(free.arg(0, 1), 0x1000);
    EXPECT_EQ(free.arg(16, 0), 0x000C);
    EXPECT_EQ(free.arg(16, 1), 0x2222);
    for (int i = 0; i < 17; i++) EXPECT_EQ(m.ds_dword(uint16_t(P::ds::model_table + 4 * i)), 0u);
    ASSERT_TRUE(m.call(P::Rid::scene_free_models, {}).returned);
    EXPECT_EQ(free.count(), 17u);
    m.call(P::Rid::scene_load_model, {5});
    EXPECT_EQ(load.count(), 17u);
}

// How many calls `fake` had taken at each poll while `id` ran.
template <class P>
std::vector<long> calls_at_polls(GameMachine<P>& m, typename P::Rid id, Fake& fake) {
    std::vector<long> got;
    PollTrail trail(m.traces, [&fake] { return long(fake.count()); });
    EXPECT_TRUE(m.call(id, {}).returned);
    for (const PollTrail::Poll& p : trail.polls) got.push_back(p.seen);
    return got;
}

std::vector<long> one_to(long n) {
    std::vector<long> v;
    for (long k = 1; k <= n; k++) v.push_back(k);
    return v;
}

// The sixteen loads' counter is tested after its increment: the jump back,
// a poll point, comes between two loads and never after the last.
TYPED_TEST(SceneModels, AllSixteenPollBetweenLoadsOnly) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& load = m.fake(P::Rid::scene_load_model);
    EXPECT_EQ(calls_at_polls(m, P::Rid::scene_load_all_models, load), one_to(15));
    EXPECT_EQ(load.count(), 16u);
}

// The frame and the counter's MOV take 11 bytes: every load's run starts
// at the loop's head 0Bh in, where each jump back lands.
TYPED_TEST(SceneModels, AllSixteenRunFromTheLoopsHead) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::scene_load_all_models).off;
    GameMachine<P> m;
    m.fake(P::Rid::scene_load_model);
    BlockStamps blocks;
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(P::Rid::scene_load_all_models, {}).returned);
    std::vector<uint16_t> places, targets;  // the runs away from the entry; the polls' targets
    for (uint16_t ip : blocks.ips_in(entry, uint16_t(entry + 0x22)))
        if (ip != entry) places.push_back(uint16_t(ip - entry));
    for (const PollTrail::Poll& q : trail.polls) targets.push_back(uint16_t(q.target - entry));
    EXPECT_EQ(places, std::vector<uint16_t>(16, 0x0B));
    EXPECT_EQ(targets, std::vector<uint16_t>(15, 0x0B));
}

// The release's seventeen passes likewise: a poll between two passes and
// none after the last (every entry loaded, so each pass frees one).
TYPED_TEST(SceneModels, TheReleasePollsBetweenItsPassesOnly) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& release = m.fake(P::Rid::mem_free);
    for (uint16_t i = 0; i < 17; i++) m.set_ds_dword(uint16_t(P::ds::model_table + 4 * i), 0x30000000u + i);
    EXPECT_EQ(calls_at_polls(m, P::Rid::scene_free_models, release), one_to(16));
    EXPECT_EQ(release.count(), 17u);
}

// A released entry's segment word is cleared before its offset word.
TYPED_TEST(SceneModels, ReleaseClearsTheSegmentWordFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::mem_free);
    const uint16_t entry = uint16_t(P::ds::model_table + 4 * 3);
    m.set_ds_dword(entry, 0x2222000C);
    bool returned = false;
    const std::vector<uint16_t> segment_seen =
        words_seen_at_writes(RoutineMachine::lin(P::dgroup, entry), RoutineMachine::lin(P::dgroup, uint16_t(entry + 2)),
                             [&] { returned = m.call(P::Rid::scene_free_models, {}).returned; });
    ASSERT_TRUE(returned);
    ASSERT_FALSE(segment_seen.empty());
    EXPECT_EQ(segment_seen.back(), 0) << "the segment word when the offset word is cleared";
    EXPECT_EQ(m.ds_dword(entry), 0u);
}

// Every stretch of the models' loaders, the object's model setter, the
// update switch and the scene file's start is charged: from the entry to
// the first call, between each two calls (the POP CX or ADD SP after one,
// the loop's step, the pushes and CALL of the next) and from the last call
// to the return. The callees are stood in for; each model slot holds a
// block.
TYPED_TEST(SceneModels, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::res_load_raw3, Rid::scene_load_model, Rid::mem_free, Rid::scene_object_reset,
                           Rid::scene_object_update, Rid::gfx_select_palette_colour, Rid::scene_refresh,
                           Rid::cam_load_view, Rid::cam_set_mode, Rid::scene_set_update};
    const Rid routines[] = {Rid::scene_load_all_models, Rid::scene_free_models, Rid::scene_set_object_model,
                            Rid::scene_set_update, Rid::scene_init};
    for (Rid routine : routines) {
        GameMachine<P> m;
        for (uint16_t i = 0; i < 17; i++) m.set_ds_word(uint16_t(P::ds::model_table + 4 * i + 2), 0x5000);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        for (Rid id : callees)
            if (id != routine) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(routine, {uint16_t(0x9000), uint16_t(1), uint16_t(2)}).returned) << int(routine);
        at.push_back(cpu_cycles);
        EXPECT_GT(at.size(), 2u) << int(routine);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << int(routine) << ": the stretch before stop " << i;
    }
}

// The release's passes: each tests its entry (4), a loaded one pushes the
// pointer's two words and calls (3), takes ADD SP and clears the entry (3),
// and every pass steps its counter with INC, CMP and JL (3); PUSH SI and
// XOR SI,SI before the first, POP SI and RETF after the last. Entries 0 and 2
// are loaded.
TYPED_TEST(SceneModels, TheReleaseChargesEachPassesPushesAndStep) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(uint16_t(P::ds::model_table + 2), 0x5000);
    m.set_ds_word(uint16_t(P::ds::model_table + 8 + 2), 0x5100);
    std::vector<uint64_t> at;
    m.fake(P::Rid::mem_free).action = [&at] { at.push_back(cpu_cycles); };
    at.push_back(cpu_cycles);
    ASSERT_TRUE(m.call(P::Rid::scene_free_models, {}).returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> d;
    for (size_t i = 1; i < at.size(); i++) d.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(d, (std::vector<uint64_t>{2 + 4 + 3, 3 + 3 + 7 + 4 + 3, 3 + 3 + 14 * 7 + 2}));
}

// The load's charge by way: the entry's test (8) and the two-word exit, the
// file's call (3) and the pointer's store (6), the patterns' test (2), the
// face loop's set-up (5), and each face its count test (2), its colour test
// (3), the two-colour word (12) or the one-colour word (5) and its step (3),
// with the count's last test (2). The loop jumps back after every face.
TYPED_TEST(SceneModels, TheLoadChargesEachWayAndFace) {
    using P = TypeParam;
    struct Case {
        bool loaded;
        uint16_t on;
        int16_t faces;
        uint64_t cycles;
        int polls;
        const char* way;
    };
    const Case cases[] = {
        {true, 1, 2, 8 + 2, 0, "loaded"},
        {false, 0, 2, 8 + 3 + 6 + 2 + 2, 0, "patterns off"},
        {false, 1, 0, 8 + 3 + 6 + 2 + 5 + 2 + 2, 0, "no faces"},
        {false, 1, -3, 8 + 3 + 6 + 2 + 5 + 2 + 2, 0, "a negative count"},
        {false, 1, 2, 8 + 3 + 6 + 2 + 5 + (2 + 3 + 12 + 3) + (2 + 3 + 5 + 3) + 2 + 2, 2, "a two-colour and a one-colour face"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        loader(m);
        if (c.loaded) m.set_ds_word(uint16_t(P::ds::model_table + 12 + 2), 0x5000);
        m.set_ds_word(P::ds::face_patterns_on, c.on);
        m.set_ds_word(P::ds::model_face_tables + 6, FACES);
        m.set_ds_word(P::ds::model_face_counts + 6, uint16_t(c.faces));
        m.poke(P::dgroup, FACES + 5, {3, 9});
        m.poke(P::dgroup, FACES + 18 + 5, {3, 16});
        cpu_countdown = 100000;
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::scene_load_model, {3}).returned);
        EXPECT_EQ(cpu_cycles - c0, c.cycles);
        EXPECT_EQ(100000 - cpu_countdown, c.polls);
    }
}

// The sixteen loads' stretches: the frame and its counter's clear before
// the first call; between two calls the argument's POP CX and the counter's
// INC, CMP and JL (4), then the next call's load, push and CALL (4); after
// the last the step and MOV SP,BP, POP BP, RETF. The counter is the frame's
// word at [BP-2]: each call finds there the number it was passed.
TYPED_TEST(SceneModels, AllSixteenChargeTheirFrameAndCounter) {
    using P = TypeParam;
    GameMachine<P> m;
    std::vector<uint64_t> at{cpu_cycles};
    std::vector<uint16_t> kept, passed;
    m.fake(P::Rid::scene_load_model).action = [&] {
        at.push_back(cpu_cycles);
        kept.push_back(m.word(cpu_regs.SS, uint16_t(cpu_regs.BP - 2)));
        passed.push_back(m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)));
    };
    ASSERT_TRUE(m.call(P::Rid::scene_load_all_models, {}).returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> d, want{4 + 4};
    for (size_t i = 1; i < at.size(); i++) d.push_back(at[i] - at[i - 1]);
    for (int i = 1; i < 16; i++) want.push_back(4 + 4);
    want.push_back(4 + 3);
    EXPECT_EQ(d, want);
    std::vector<uint16_t> numbers;
    for (uint16_t n = 0; n < 16; n++) numbers.push_back(n);
    EXPECT_EQ(passed, numbers);
    EXPECT_EQ(kept, numbers);
}

}  // namespace
