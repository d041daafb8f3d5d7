// Punches: the state slot steps (timers, frame steps, the swing, the
// answer of the resolution, the end of a slot), the frame displacement
// kept inside the ring, the punch resolution's scenarios against a
// reference of its damage, and the move step completion test.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "game/common/fight/fight_record.h"
#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/geo_tables.h"

namespace JABWELL_TEST_ID {

// [BP-12h] of the routine's frame on the fixture's stack (SP FF00h on entry),
// and the two words below it: the block threshold's and the target's speed's.
constexpr uint16_t BP_LESS_12H = 0xFEE4, BP_LESS_14H = 0xFEE2, BP_LESS_16H = 0xFEE0;

JABWELL_PROGRAMS(FightResolvePunch, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightPunchPhase, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightPunchPose, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightBoxerHitReaction, Vga, Cga, Ega, Tandy);

// A word as the call log shows it.
std::string hx(uint16_t w) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", w);
    return buf;
}

// The return offsets of the resolution's two products, as its module fixes them.
constexpr uint16_t HEALTH_PRODUCT = 0x1CF6, MISS_PRODUCT = 0x1E90;

// (a * b + 2000h) >> 14 on signed words: the product the routines use.
uint16_t q14(int a, int b) { return uint16_t((int16_t(a) * int16_t(b) + 0x2000) >> 14); }

// geo_fixmul faked with the reference product; each call keeps its return offset.
template <class P>
struct Products {
    struct Call {
        uint16_t ret, a, b;
        uint64_t at;  // the instruction count on entry
    };
    std::vector<Call> calls;
    explicit Products(GameMachine<P>& m) {
        Fake& f = m.fake(P::Rid::geo_fixmul);
        f.action = [this, &f] {
            const auto& a = f.calls.back().args;
            calls.push_back({cpu_read_word(cpu_regs.SS, cpu_regs.SP), a[0], a[1], cpu_cycles});
            cpu_regs.AX = cpu_regs.DX = q14(a[0], a[1]);
        };
    }
    const Call* at(uint16_t ret) const {
        for (const Call& c : calls)
            if (c.ret == ret) return &c;
        return nullptr;
    }
};

// A punch of the player on the opponent. Both boxers face +Z (heading 0,
// no turn); the opponent's aimed point sits at z = 100 from the player's
// origin and the fist at z = fist_z, so the gap is fist_z and the miss
// distance |100 - fist_z| - fist_z.
template <class P>
struct Punch {
    static constexpr uint16_t PLAYER = P::ds::player_boxer;
    static constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    static constexpr uint16_t SLOT0 = uint16_t(P::ds::player_boxer + 0x8C);  // the player's first slot
    static constexpr uint16_t ENTRY = uint16_t(P::ds::punch_table + 16 * 3);
    static constexpr uint16_t STYLE = P::ds::boxer_styles;
    GameMachine<P> m;
    CallLog log;
    Products<P> products{m};
    std::map<std::pair<uint16_t, uint16_t>, std::array<int16_t, 3>> pose;
    std::vector<uint64_t> pose_at;  // the instruction count at each pose step

    Punch(int16_t fist_z, int frame, int contact = 7) {
        geo_tables::write<P>(m);
        m.fake(P::Rid::fight_boxer_pose_step).action = [this] {
            pose_at.push_back(cpu_cycles);
            const uint16_t r = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            const uint16_t p = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
            const auto v = pose.at({r, p});
            for (int c = 0; c < 3; c++) m.set_ds_word(uint16_t(P::ds::pose_result + 2 * c), uint16_t(v[size_t(c)]));
            cpu_regs.AX = P::ds::pose_result;
        };
        watch(m, log, P::Rid::fight_charge_punch, "wwn");
        watch(m, log, P::Rid::fight_score_blow, "w");
        watch(m, log, P::Rid::fight_knockdown, "w");
        watch(m, log, P::Rid::fight_apply_hit, "w");
        watch(m, log, P::Rid::fight_boxer_set_state, "wwnwww");
        watch(m, log, P::Rid::fight_set_boxer_global, "wn");
        watch(m, log, P::Rid::gfx_start_colour_fade, "nnn");
        watch(m, log, P::Rid::game_play_sound, "nn");
        pose[{OPPONENT, 5}] = {0, 0, 0};   // aimed point 5: +100 forward, -50 up
        pose[{PLAYER, 2}] = {0, 30, fist_z};
        m.set_ds_word(P::ds::boxer_distance, 100);                  // boxer_distance
        m.set_ds_word(PLAYER + 0x02, STYLE);
        m.set_ds_word(STYLE + 0x10, 0x4000);         // damage factor
        m.set_ds_word(PLAYER + 0x0E, 0x4000);        // stamina
        m.set_ds_word(PLAYER + 0x2E, 9999);
        m.set_ds_word(PLAYER + 0x30, ENTRY);
        m.set_ds_word(PLAYER + 0x28, 1);
        m.set_ds_word(OPPONENT + 0x10, 0x4000);      // health
        m.set_ds_word(OPPONENT + 0x0E, 0x1000);      // stamina
        m.set_ds_word(ENTRY + 0x00, 2);
        m.set_ds_word(ENTRY + 0x02, 5);
        m.set_ds_word(ENTRY + 0x06, 0x4000);         // power
        m.set_ds_word(ENTRY + 0x0C, uint16_t(contact));
        m.poke(P::dgroup, SLOT0 + 0x10, {uint8_t(frame)});
        m.set_ds_word(SLOT0 + 0x08, 0x4000);         // strength
    }
    uint16_t run() {
        CallResult r = m.call(P::Rid::fight_resolve_punch, {PLAYER, SLOT0});
        EXPECT_TRUE(r.returned);
        return r.regs.AX;
    }
};

// The damage of a connecting punch, step by step as the routine forms it.
int reference_damage(int power, int stamina, int style, int t, int strength) {
    int d = int16_t(q14(0x2200, power));
    d = int16_t(q14(d, stamina));
    d = int16_t(q14(d, style));
    if (t > 16 || t < -42) d = 0;
    else if (t > 0) d = int16_t(q14(d, 0x4000 - (t << 10)));
    else if (t < 0) d = int16_t(q14(d, int16_t(uint16_t(0x4000 + 0x180 * t))));
    int off = int16_t(uint16_t(0x4000 - strength));
    return int16_t(q14(d, 0x4000 - (off < 0 ? -off : off)));
}

TYPED_TEST(FightResolvePunch, AnswersNothingWhileStillOrCountingAndTouchesNothing) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    for (uint16_t word : {P::ds::phase_still, P::ds::countdown_active}) {
        Punch<P> p(20, 7);
        p.m.set_ds_word(word, 1);
        EXPECT_EQ(p.run(), 0);
        EXPECT_TRUE(p.log.lines.empty());
        EXPECT_EQ(p.m.ds_word(PLAYER + 0x2E), 9999);
    }
}

TYPED_TEST(FightResolvePunch, ExpiresAtContactPlus7OrWhenSpoiled) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t ENTRY = uint16_t(P::ds::punch_table + 16 * 3);
    struct Case {
        int frame;
        uint16_t spoiled, answer;
    };
    for (const Case& c : {Case{14, 0, 2}, Case{13, 0, 0}, Case{8, 1, 2}}) {
        Punch<P> p(-10, c.frame);  // the fist still short: undecided unless expired
        p.m.set_ds_word(PLAYER + 0x2C, c.spoiled);
        uint16_t answer = 0;
        const std::vector<uint16_t> reads = data_segment_reads(P::dgroup, [&] { answer = p.run(); });
        EXPECT_EQ(answer, c.answer) << c.frame;
        // A spoiled punch expires before the contact frame is read.
        const auto first = [&](uint16_t off) { return std::find(reads.begin(), reads.end(), off) - reads.begin(); };
        if (c.spoiled) {
            EXPECT_EQ(std::count(reads.begin(), reads.end(), uint16_t(ENTRY + 0x0C)), 0) << c.frame;
        } else {
            EXPECT_LT(first(PLAYER + 0x2C), first(uint16_t(ENTRY + 0x0C))) << c.frame;
        }
        EXPECT_EQ(p.log.lines, c.answer ? std::vector<std::string>{"fight_charge_punch(" + hx(PLAYER) + "," + hx(ENTRY) + ",2)"}
                                        : std::vector<std::string>{})
            << c.frame;
    }
}

TYPED_TEST(FightResolvePunch, FollowsTheClosestApproachUntilTheFistMovesAway) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    // Short of the target with no approach yet: 0 and no distance taken.
    Punch<P> shortp(-10, 7);
    EXPECT_EQ(shortp.run(), 0);
    EXPECT_EQ(shortp.m.ds_word(PLAYER + 0x2E), 9999);
    // Closing in: the miss distance 100 is recorded; an equal one still closes.
    Punch<P> closing(0, 7);
    EXPECT_EQ(closing.run(), 0);
    EXPECT_EQ(closing.m.ds_word(PLAYER + 0x2E), 100);
    EXPECT_EQ(closing.run(), 0);
    EXPECT_TRUE(closing.log.lines.empty());
}

TYPED_TEST(FightResolvePunch, ACleanMissTiresTheTargetByTheWordTheStackHolds) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    constexpr uint16_t ENTRY = uint16_t(P::ds::punch_table + 16 * 3);
    // Entry SP FF00 - 4 (arguments) - 4 (return) - 2 (BP): BP = FEF6, BP-12h = FEE4.
    for (uint16_t stamina : {0x1000, 0x0300}) {
        Punch<P> p(0, 7);
        p.m.set_ds_word(PLAYER + 0x2E, 50);
        p.m.poke_word(P::dgroup, BP_LESS_12H, 0x2000);
        EXPECT_EQ(p.run(), 2);
        const typename Products<P>::Call* c = p.products.at(MISS_PRODUCT);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->a, 0x700);
        EXPECT_EQ(c->b, 0x2000);
        const int left = int16_t(stamina) - 0x380;
        p.m.set_ds_word(OPPONENT + 0x0E, stamina);
        p.m.set_ds_word(PLAYER + 0x2E, 50);
        p.m.poke_word(P::dgroup, BP_LESS_12H, 0x2000);
        p.log.lines.clear();
        EXPECT_EQ(p.run(), 2);
        EXPECT_EQ(p.m.ds_word(OPPONENT + 0x0E), uint16_t(left < 0 ? 0 : left));
        EXPECT_EQ(p.log.lines, std::vector<std::string>{"fight_charge_punch(" + hx(PLAYER) + "," + hx(ENTRY) + ",3)"});
    }
}

// The clean miss's loss is taken off the target's stamina in place, and 0
// is stored over a negative result: past 0 the word is written twice, and
// only there is the MOV the JNS jumps over charged.
TYPED_TEST(FightResolvePunch, ACleanMissStepsTheStaminaInPlaceThenFloorsIt) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    struct Case {
        uint16_t stamina;
        std::vector<uint16_t> written;  // the loss is 380h
    } cases[] = {{0x1000, {0x0C80}}, {0x0380, {0x0000}}, {0x0300, {0xFF80, 0x0000}}};
    std::vector<uint64_t> cycles;
    for (const Case& c : cases) {
        Punch<P> p(0, 7);
        p.m.set_ds_word(OPPONENT + 0x0E, c.stamina);
        p.m.set_ds_word(PLAYER + 0x2E, 50);
        p.m.poke_word(P::dgroup, BP_LESS_12H, 0x2000);
        static std::vector<uint16_t> seen;
        seen.clear();
        {
            WriteWatch w(cpu_linear(P::dgroup, uint16_t(OPPONENT + 0x0E)),
                         [](uint32_t, uint16_t v) { seen.push_back(v); });
            const uint64_t before = cpu_cycles;
            ASSERT_EQ(p.run(), 2);
            cycles.push_back(cpu_cycles - before);
        }
        EXPECT_EQ(seen, c.written) << std::hex << c.stamina;
    }
    EXPECT_EQ(cycles[1], cycles[0]) << "0 left is not negative";
    EXPECT_EQ(cycles[2], cycles[0] + 1) << "the MOV of 0";
}

// Every answer: the entry's frame and the still flag's test charged first,
// the countdown's test after it unless the still flag answered, the
// booking's constant loaded and pushed with the entry and the record before
// its CALL, and the answer's MOV (or the ADD SP after the booking) with the
// jump to the shared exit and its five instructions last.
TYPED_TEST(FightResolvePunch, EveryAnswerChargesTheEntryTheBookingAndTheExit) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    struct Case {
        const char* name;
        int16_t fist_z;
        int frame;
        uint16_t still, approach;
        bool booked;
        uint64_t last;  // the answer's block: 8 with a booking's ADD SP or the approach's store
    };
    const Case cases[] = {
        {"still", 20, 7, 1, 9999, false, 7},
        {"expired", -10, 14, 0, 9999, true, 8},
        {"closing in", 0, 7, 0, 9999, false, 8},
        {"a clean miss", 0, 7, 0, 50, true, 8},
    };
    for (const Case& c : cases) {
        Punch<P> p(c.fist_z, c.frame);
        p.m.set_ds_word(P::ds::phase_still, c.still);
        p.m.set_ds_word(PLAYER + 0x2E, c.approach);
        EntryCharge charge;
        p.run();
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GE(charges.size(), 2u) << c.name;
        EXPECT_EQ(charges.front(), 7u) << c.name;
        if (c.still == 0) {
            EXPECT_EQ(charges[1], 2u) << c.name << ": the countdown's test";
        } else {
            EXPECT_EQ(charges.size(), 2u) << c.name << ": the answer after the still flag's test";
        }
        EXPECT_EQ(charges.back(), c.last) << c.name;
        EXPECT_EQ(p.log.lines.size(), c.booked ? 1u : 0u) << c.name;
        if (c.booked) {
            EXPECT_EQ(charges[charges.size() - 2], 6u) << c.name << ": the booking's call";
        }
    }
}

TYPED_TEST(FightResolvePunch, ScenariosOfAConnectingPunch) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    constexpr uint16_t ENTRY = uint16_t(P::ds::punch_table + 16 * 3);
    constexpr uint16_t STYLE = P::ds::boxer_styles;
    struct Case {
        const char* name;
        uint16_t power, style, health, target_down, motion_on;
        int16_t motion;
        int contact, frame;
        uint16_t answer;
        std::vector<std::string> calls;  // besides the booking, which is last
    };
    const Case cases[] = {
        {"landed", 0x4000, 0x4000, 0x4000, 0, 0, 0, 7, 7, 1,
         {"fight_score_blow(1600)", routine_name<P>(P::Rid::fight_boxer_set_state) + "(" + hx(OPPONENT) + "," + hx(P::ds::hit_anim) + ",9,FFFF,2C00,0000)", "game_play_sound(2,1)",
          "fight_set_boxer_global(" + hx(OPPONENT) + ",2)", routine_name<P>(P::Rid::gfx_start_colour_fade) + "(1,4,63)"}},
        {"late by two", 0x4000, 0x4000, 0x4000, 0, 0, 0, 9, 7, 1, {}},
        {"early by two", 0x4000, 0x4000, 0x4000, 0, 0, 0, 5, 7, 1, {}},
        {"blocked at the threshold", 0x1000, 0x5A5A, 0x4000, 0, 0, 0, 7, 7, 1, {"game_play_sound(1,1)"}},
        {"moving target blocks more", 0x4000, 0x4000, 0x4000, 0, 1, -0x1000, 7, 7, 1, {}},
        {"knockdown at exactly 0", 0x4000, 0x4000, 2992, 0, 0, 0, 7, 7, 1,
         {"fight_score_blow(1600)", routine_name<P>(P::Rid::gfx_start_colour_fade) + "(1,16,63)", "fight_knockdown(" + hx(OPPONENT) + ")", "fight_update_tactics(" + hx(PLAYER) + ")",
          "game_play_sound(3,1)"}},
        {"target already down", 0x4000, 0x4000, 100, 1, 0, 0, 7, 7, 1,
         {"fight_score_blow(1600)", routine_name<P>(P::Rid::gfx_start_colour_fade) + "(1,16,63)"}},
        {"heavy, doubled excess wraps", 0x7FFF, 0x4800, 0x4000, 0, 0, 0, 7, 7, 1,
         {"fight_score_blow(407F)", routine_name<P>(P::Rid::fight_boxer_set_state) + "(" + hx(OPPONENT) + "," + hx(P::ds::hit_heavy_anim) + ",9,FFFF,4000,0000)", "game_play_sound(2,1)",
          "fight_set_boxer_global(" + hx(OPPONENT) + ",2)", routine_name<P>(P::Rid::gfx_start_colour_fade) + "(1,4,63)"}},
    };
    for (const Case& c : cases) {
        Punch<P> p(20, c.frame, c.contact);  // gap 20, miss distance 60 after an approach of 50
        p.m.set_ds_word(PLAYER + 0x2E, 50);
        p.m.set_ds_word(ENTRY + 0x06, c.power);
        p.m.set_ds_word(STYLE + 0x10, c.style);
        p.m.set_ds_word(OPPONENT + 0x10, c.health);
        p.m.set_ds_word(OPPONENT + 0x0C, c.target_down);
        p.m.set_ds_word(OPPONENT + 0x40, c.motion_on);
        p.m.set_ds_word(OPPONENT + 0x48, uint16_t(c.motion));
        EXPECT_EQ(p.run(), c.answer) << c.name;
        EXPECT_EQ(p.m.ds_word(PLAYER + 0x28), 0) << c.name;

        const int d = reference_damage(c.power, 0x4000, c.style, c.contact - c.frame, 0x4000);
        int h = c.motion;
        if ((h < 0) != false) h /= 2;
        const int b = int16_t(q14(c.motion_on ? q14(0x1800, 0x5000) : 0x1800, (h < 0 ? -h : h) + 0x2000));
        std::vector<std::string> calls = p.log.lines;
        ASSERT_FALSE(calls.empty()) << c.name;
        const std::string booked = calls.back();
        calls.pop_back();
        if (d <= b) {
            EXPECT_EQ(booked, "fight_charge_punch(" + hx(PLAYER) + "," + hx(ENTRY) + ",3)") << c.name;
            EXPECT_EQ(p.m.ds_word(OPPONENT + 0x10), c.health) << c.name;
        } else {
            EXPECT_EQ(booked, "fight_charge_punch(" + hx(PLAYER) + "," + hx(ENTRY) + ",1)") << c.name;
            const typename Products<P>::Call* loss = p.products.at(HEALTH_PRODUCT);
            ASSERT_NE(loss, nullptr) << c.name;
            EXPECT_EQ(loss->a, uint16_t(d - b)) << c.name;
            EXPECT_EQ(loss->b, 0x2200) << c.name;
            EXPECT_EQ(p.m.ds_word(OPPONENT + 0x10), uint16_t(c.health - q14(d - b, 0x2200))) << c.name;
        }
        if (!c.calls.empty()) {
            EXPECT_EQ(calls, c.calls) << c.name;
        }
    }
}

// The fist's lift and the four sums into the ring each load the record's
// word first and add it to the frame word in place (MOV AX,[word]; ADD
// [BP-n],AX): each word's read is followed at once by its frame word's.
TYPED_TEST(FightResolvePunch, EachSumLoadsTheRecordsWordBeforeItsFrameWord) {
    using P = TypeParam;
    namespace r = fight::rec;
    constexpr uint16_t PLAYER = P::ds::player_boxer, OPPONENT = P::ds::opponent_boxer;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 4 - 4 - 2;  // two argument words, CS:IP, BP
    Punch<P> p(20, 7);  // a connecting punch: both points turned into the ring
    const auto ds = [](uint16_t off) { return ReadSeen{cpu_linear(P::dgroup, off), 2}; };
    const auto frame = [](int d) { return ReadSeen{cpu_linear(P::dgroup, uint16_t(BP + d)), 2}; };
    const std::pair<ReadSeen, ReadSeen> sums[] = {
        {ds(uint16_t(PLAYER + r::fist_height)), frame(-0x0C + 2)},
        {ds(uint16_t(PLAYER + r::pos_x)), frame(-0x0C)},
        {ds(uint16_t(PLAYER + r::pos_z)), frame(-0x0C + 4)},
        {ds(uint16_t(OPPONENT + r::pos_x)), frame(-0x06)},
        {ds(uint16_t(OPPONENT + r::pos_z)), frame(-0x06 + 4)},
    };
    std::vector<ReadSeen> all;
    {
        ReadLog log;
        p.run();
        all = log.all();
    }
    for (const auto& [word, local] : sums) {
        bool paired = false;
        for (size_t i = 0; i + 1 < all.size(); i++) paired = paired || (all[i] == word && all[i + 1] == local);
        EXPECT_TRUE(paired) << std::hex << word.linear << "h before " << local.linear << "h";
    }
}

// The gap takes the target's z, adds the fist's and subtracts the distance
// (MOV, ADD, ADD, SUB); the lean's sign is taken before the aim is compared.
TYPED_TEST(FightResolvePunch, TheGapAndTheLeanReadTheirWordsInTheirSteps) {
    using P = TypeParam;
    namespace r = fight::rec;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 4 - 4 - 2;  // two argument words, CS:IP, BP
    Punch<P> p(20, 7);  // gap 20, miss distance 60 after an approach of 50: it connects
    p.m.set_ds_word(PLAYER + 0x2E, 50);
    const auto ds = [](uint16_t off) { return ReadSeen{cpu_linear(P::dgroup, off), 2}; };
    const auto frame = [](int d) { return ReadSeen{cpu_linear(P::dgroup, uint16_t(BP + d)), 2}; };
    std::vector<ReadSeen> all;
    {
        ReadLog log;
        p.run();
        all = log.all();
    }
    const uint16_t entry = p.m.ds_word(uint16_t(PLAYER + r::punch_entry));
    const std::vector<std::vector<ReadSeen>> runs = {
        {frame(-0x06 + 4), frame(-0x0C + 4), ds(P::ds::boxer_distance)},
        {frame(-0x16), ds(uint16_t(entry + fight::punch::aim))},
    };
    for (const std::vector<ReadSeen>& run : runs) {
        bool found = false;
        for (size_t i = 0; i + run.size() <= all.size() && !found; i++)
            found = std::equal(run.begin(), run.end(), all.begin() + std::ptrdiff_t(i));
        EXPECT_TRUE(found) << std::hex << run[0].linear << "h first";
    }
}

// Once formed, the damage (D, [BP-12h]) and the block threshold (G,
// [BP-14h]) are taken from their frame words at each step that uses them:
// each later product pushes the damage's word, the block test and the
// excess load both, and the excess is pushed again to the health's product
// and the score, tested for the knockdown's flash, doubled, compared for
// the reaction's weight and pushed as it.
TYPED_TEST(FightResolvePunch, TheDamageAndThresholdAreLoadedFromTheFrameAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    constexpr uint16_t ENTRY = uint16_t(P::ds::punch_table + 16 * 3);
    constexpr uint16_t STYLE = P::ds::boxer_styles;
    struct Case {
        const char* name;
        uint16_t power, style, health, armed;
        int contact;
        const char* want;
    } cases[] = {
        {"blocked", 0x1000, 0x5A5A, 0x4000, 0, 7, "DGDG"},
        {"a light reaction", 0x4000, 0x4000, 0x4000, 0, 7, "DGDGDGDDDDDD"},
        {"early, a punching target", 0x4000, 0x4000, 0x4000, 1, 9, "DDGDGDGGDDDDDD"},
        {"a heavy reaction", 0x7FFF, 0x4800, 0x4000, 0, 7, "DGDGDGDDDDD"},
        {"down, a full flash", 0x4000, 0x4000, 2992, 0, 7, "DGDGDGDDD"},
        {"down, a graded flash", 0x2000, 0x4000, 100, 0, 7, "DGDGDGDDDD"},
    };
    for (const Case& c : cases) {
        Punch<P> p(20, 7, c.contact);  // gap 20, miss distance 60 after an approach of 50
        p.m.set_ds_word(P::ds::player_boxer + 0x2E, 50);
        p.m.set_ds_word(ENTRY + 0x06, c.power);
        p.m.set_ds_word(STYLE + 0x10, c.style);
        p.m.set_ds_word(OPPONENT + 0x10, c.health);
        p.m.set_ds_word(OPPONENT + 0x28, c.armed);
        std::string got;
        {
            ReadLog log;
            EXPECT_EQ(p.run(), 1) << c.name;
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{BP_LESS_12H, 'D'}, {BP_LESS_14H, 'G'}});
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// The slot (k, the second argument) is read at the entry for its frame
// index (f) and again from its argument word for its strength (w): no
// register keeps it across the pose steps and products.
TYPED_TEST(FightResolvePunch, TheSlotIsTakenFromItsArgumentWordForTheStrength) {
    using P = TypeParam;
    constexpr uint16_t SLOT_ARG = GameMachine<P>::STACK_TOP - 2;  // [BP+8]
    constexpr uint16_t SLOT0 = Punch<P>::SLOT0;
    Punch<P> p(20, 7);  // gap 20, miss distance 60 after an approach of 50: it connects
    p.m.set_ds_word(P::ds::player_boxer + 0x2E, 50);
    std::string got;
    {
        ReadLog log;
        EXPECT_EQ(p.run(), 1);
        got = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                           {{SLOT_ARG, 'k'}, {SLOT0 + 0x10, 'f'}, {SLOT0 + 0x08, 'w'}});
    }
    EXPECT_EQ(got, "kfkw");
}

TYPED_TEST(FightResolvePunch, ACaughtPuncherHasItsOwnPunchSpoiled) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    Punch<P> p(20, 7);
    p.m.set_ds_word(PLAYER + 0x2E, 50);
    p.m.set_ds_word(OPPONENT + 0x28, 1);
    EXPECT_EQ(p.run(), 1);
    EXPECT_EQ(p.m.ds_word(OPPONENT + 0x2C), 1);
}

TYPED_TEST(FightResolvePunch, TheBodyPointIsAimedWithAForwardAllowance) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    constexpr uint16_t ENTRY = uint16_t(P::ds::punch_table + 16 * 3);
    // Aim 22: no adjustment, a = 100; the fist at 0 gives a gap of 0 and a
    // miss distance of |0 - 0| - 0 = 0 after an approach of -5: it connects.
    Punch<P> p(0, 7);
    p.m.set_ds_word(ENTRY + 0x02, 22);
    p.pose[{OPPONENT, 22}] = {0, 30, 0};
    p.m.set_ds_word(P::ds::boxer_distance, 100);
    p.m.set_ds_word(PLAYER + 0x2E, uint16_t(-5));
    EXPECT_EQ(p.run(), 1);
    EXPECT_EQ(p.log.count(routine_name<P>(P::Rid::fight_boxer_set_state) + "(" + hx(OPPONENT) + "," + hx(P::ds::hit_body_anim) + ",9,FFFF,2C00,0000)"), 1u);
    EXPECT_EQ(p.log.count("game_play_sound(3,1)"), 1u);
}

// From the first product of the damage to the return, every stretch of a
// connecting punch charges its pushes and CALL, the ADD SP after it and the
// stores and tests between: each gap is between two calls (products and
// the watched callees, which charge nothing themselves), the last from the
// last call to the return.
TYPED_TEST(FightResolvePunch, EveryStretchOfAConnectingPunchIsCharged) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    struct Case {
        const char* name;
        int contact;
        uint16_t health, motion_on;
        int16_t motion;
        std::vector<uint64_t> gaps;
        int frame = 7;
    };
    // The damage's products: 2200h x power, stamina, style (gaps 5, 6), the
    // timing's (t > 0: 18 then 13; t < 0: 20 then 12; t = 0 none, 22 to the
    // strength's), the threshold's (22, or 10 and 24 for a target in motion
    // whose negative speed is halved), the health's (14); then the blow's
    // score (4, and PUSH CS) and the reaction: the animation (3+5+2+8+13,
    // and PUSH CS), the sound (5), the head frame (5, and PUSH CS), the flash
    // (11), the booking (6, and PUSH CS) and the answer (7).
    const std::vector<uint64_t> reaction = {5, 32, 5, 6, 11, 7, 7};
    auto with = [&](std::vector<uint64_t> head) {
        head.insert(head.end(), reaction.begin(), reaction.end());
        return head;
    };
    const Case cases[] = {
        {"on the contact frame", 7, 0x4000, 0, 0, with({5, 6, 22, 22, 14})},
        {"late by two", 9, 0x4000, 0, 0, with({5, 6, 18, 13, 22, 14})},
        {"early by two", 5, 0x4000, 0, 0, with({5, 6, 20, 12, 22, 14})},
        {"target in motion", 7, 0x4000, 1, -0x0800, with({5, 6, 22, 10, 24, 14})},
        // the knockdown: the score (4), the flash at level 63 (3+2+2+8), the
        // fall (3+2), the hit (3), the sound (6), the booking (1+5), the answer
        // (8); each call into this segment one more, its PUSH CS
        {"knockdown at exactly 0", 7, 2992, 0, 0, {5, 6, 22, 22, 14, 5, 15, 6, 4, 6, 7, 8}},
        // More than 42 frames late (the timing's difference wraps on a
        // negative frame index): the three compares, the zero store and the
        // JMP over the late arm's product (8) before the strength's (10);
        // the damage 0 is then blocked: the sound (3+4), the booking (1+5,
        // and PUSH CS), the answer (8).
        {"over 42 frames late", 0x7FF9, 0x4000, 0, 0, {5, 6, 26, 22, 9, 7, 8}, -128},
    };
    for (const Case& c : cases) {
        Punch<P> p(20, c.frame, c.contact);  // gap 20, miss distance 60 after an approach of 50
        p.m.set_ds_word(PLAYER + 0x2E, 50);
        p.m.set_ds_word(OPPONENT + 0x10, c.health);
        p.m.set_ds_word(OPPONENT + 0x40, c.motion_on);
        p.m.set_ds_word(OPPONENT + 0x48, uint16_t(c.motion));
        std::vector<uint64_t> at;
        auto stamp = [&] { at.push_back(cpu_cycles); };
        watch(p.m, p.log, P::Rid::fight_charge_punch, "wwn", stamp);
        watch(p.m, p.log, P::Rid::fight_score_blow, "w", stamp);
        watch(p.m, p.log, P::Rid::fight_knockdown, "w", stamp);
        watch(p.m, p.log, P::Rid::fight_apply_hit, "w", stamp);
        watch(p.m, p.log, P::Rid::fight_boxer_set_state, "wwnwww", stamp);
        watch(p.m, p.log, P::Rid::fight_set_boxer_global, "wn", stamp);
        watch(p.m, p.log, P::Rid::gfx_start_colour_fade, "nnn", stamp);
        watch(p.m, p.log, P::Rid::game_play_sound, "nn", stamp);
        EXPECT_EQ(p.run(), 1) << c.name;
        std::vector<uint64_t> points;
        for (const auto& call : p.products.calls) points.push_back(call.at);
        points.insert(points.end(), at.begin(), at.end());
        std::sort(points.begin(), points.end());
        points.push_back(cpu_cycles);
        std::vector<uint64_t> gaps;
        for (size_t i = 1; i < points.size(); i++) gaps.push_back(points[i] - points[i - 1]);
        EXPECT_EQ(gaps, c.gaps) << c.name;
    }
}

// A connecting punch keeps its block threshold and the target's speed in
// frame words, each written as it is formed: the threshold 1800h, its
// product for a target in motion, its product with the speed, halved in
// place when the target was punching; the speed as read, halved, then made
// positive in place. The excess over the threshold and its doubling (capped
// at 4500h) go into the damage word. The fixture's damage is 2200h.
TYPED_TEST(FightResolvePunch, TheThresholdTheSpeedAndTheExcessAreStoredInTheirFrameWords) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    constexpr uint16_t ENTRY = uint16_t(P::ds::punch_table + 16 * 3);
    constexpr uint16_t STYLE = P::ds::boxer_styles;
    struct Case {
        const char* name;
        uint16_t aim, motion_on, motion, armed, power, style;
        std::vector<uint16_t> threshold, speed, damage_tail;
    } cases[] = {
        {"still target", 5, 0, 0, 0, 0x4000, 0x4000, {0x1800, 0x0C00}, {0x0000}, {0x1600, 0x2C00}},
        {"moving back, punching", 5, 1, 0xF800, 1, 0x4000, 0x4000, {0x1800, 0x1E00, 0x10E0, 0x0870},
         {0xF800, 0xFC00, 0x0400}, {0x1120, 0x2240}},
        {"moving back, aim 11", 11, 0, 0xF800, 0, 0x4000, 0x4000, {0x1800, 0x0F00}, {0xF800, 0x0800}, {0x1300, 0x2600}},
        {"moving on, aim 11", 11, 0, 0x0800, 0, 0x4000, 0x4000, {0x1800, 0x0D80}, {0x0800, 0x0400}, {0x1480, 0x2900}},
        {"doubling wraps, capped", 5, 0, 0, 0, 0x7FFF, 0x4800, {0x1800, 0x0C00}, {0x0000}, {0x407F, 0x80FE, 0x4500}},
    };
    static std::vector<uint16_t> seen;
    for (const Case& c : cases) {
        auto written = [&](uint16_t word) {
            Punch<P> p(20, 7);  // gap 20, miss distance 60 after an approach of 50
            p.pose[{OPPONENT, 11}] = {0, 0, 0};
            p.m.set_ds_word(ENTRY + 0x02, c.aim);
            p.m.set_ds_word(PLAYER + 0x2E, 50);
            p.m.set_ds_word(ENTRY + 0x06, c.power);
            p.m.set_ds_word(STYLE + 0x10, c.style);
            p.m.set_ds_word(OPPONENT + 0x40, c.motion_on);
            p.m.set_ds_word(OPPONENT + 0x48, c.motion);
            p.m.set_ds_word(OPPONENT + 0x28, c.armed);
            seen.clear();
            {
                WriteWatch w(cpu_linear(P::dgroup, word), [](uint32_t, uint16_t v) { seen.push_back(v); });
                EXPECT_EQ(p.run(), 1) << c.name;
            }
            EXPECT_EQ(p.m.ds_word(word), seen.empty() ? 0 : seen.back()) << c.name;
            return seen;
        };
        EXPECT_EQ(written(BP_LESS_14H), c.threshold) << c.name;
        EXPECT_EQ(written(BP_LESS_16H), c.speed) << c.name;
        const std::vector<uint16_t> damage = written(BP_LESS_12H);
        ASSERT_GE(damage.size(), c.damage_tail.size()) << c.name;
        EXPECT_EQ(std::vector<uint16_t>(damage.end() - std::ptrdiff_t(c.damage_tail.size()), damage.end()), c.damage_tail)
            << c.name;
    }
}

// Between the two pose steps the first point is copied into its local, the
// aim is tested (the body point takes its allowance, any other point its
// lift and forward shift) and the fist's point and record are pushed before
// PUSH CS and the CALL.
TYPED_TEST(FightResolvePunch, TheStretchBetweenThePoseStepsIsCharged) {
    using P = TypeParam;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    constexpr uint16_t ENTRY = uint16_t(P::ds::punch_table + 16 * 3);
    struct Case {
        uint16_t aim;
        uint64_t gap;
    } cases[] = {{22, 8 + 3 + 2 + 4}, {5, 8 + 3 + 4 + 4}};
    for (const Case& c : cases) {
        Punch<P> p(0, 7);
        p.m.set_ds_word(ENTRY + 0x02, c.aim);
        p.pose[{OPPONENT, 22}] = {0, 30, 0};
        p.run();
        const std::vector<uint64_t>& at = p.pose_at;
        ASSERT_EQ(at.size(), 2u) << "aim " << c.aim;
        EXPECT_EQ(at[1] - at[0], c.gap) << "aim " << c.aim;
    }
}

// The slot steps with the resolution, the end check, the sound and the pose faked.
template <class P>
struct Slots {
    static constexpr uint16_t PLAYER = P::ds::player_boxer;
    static constexpr uint16_t SLOT0 = uint16_t(P::ds::player_boxer + 0x8C);  // the player's first slot
    static constexpr uint16_t ENTRY = uint16_t(P::ds::punch_table + 16 * 3);
    GameMachine<P> m;
    CallLog log;
    Slots() {
        watch(m, log, P::Rid::fight_resolve_punch, "ww");
        watch(m, log, P::Rid::fight_boxer_state_check, "ww");
        watch(m, log, P::Rid::game_play_sound, "nn");
        watch(m, log, P::Rid::fight_punch_pose, "wwwww");
        for (int k = 0; k < 5; k++) m.poke(P::dgroup, uint16_t(SLOT0 + 20 * k + 0x12), {1});
        m.set_ds_word(PLAYER + 0x50, 3);
        m.set_ds_word(PLAYER + 0x30, ENTRY);
    }
    void slot(int k, int8_t count, int16_t period, int16_t timer, uint8_t kind, uint8_t flags = 0) {
        const uint16_t s = uint16_t(SLOT0 + 20 * k);
        m.poke(P::dgroup, uint16_t(s + 0x12), {0});
        m.set_ds_word(uint16_t(s + 0x04), uint16_t(period));
        m.set_ds_word(uint16_t(s + 0x06), uint16_t(timer));
        m.set_ds_word(uint16_t(s + 0x0A), 69);
        m.set_ds_word(uint16_t(s + 0x00), 0x1000);
        m.set_ds_word(uint16_t(s + 0x02), 0x7000);
        m.set_ds_word(uint16_t(s + 0x08), 0x4000);
        m.poke(P::dgroup, uint16_t(s + 0x0C), {flags, 3, kind, uint8_t(count), 0, 0});
    }
    void update() { ASSERT_TRUE(m.call(P::Rid::fight_boxer_punch_update, {PLAYER}).returned); }
};

// The slot number lives in its frame word [BP-2] (n): each pass reads it
// for the place's IMUL, then by the foot's INC in place and its CMP with 5,
// whether the slot is free or busy.
TYPED_TEST(FightPunchPhase, EachPassReadsTheSlotNumberAtItsThreeSteps) {
    using P = TypeParam;
    constexpr uint16_t NUMBER = RoutineMachine::STACK_TOP - 10;  // [BP-2] under one argument
    for (int busy : {-1, 2}) {
        Slots<P> s;
        if (busy >= 0) s.slot(busy, 10, 5, 20, 8);
        std::string got;
        {
            ReadLog log;
            s.update();
            got = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{NUMBER, 'n'}});
        }
        EXPECT_EQ(got, "nnnnnnnnnnnnnnn") << busy;
        EXPECT_EQ(s.m.ds_word(NUMBER), 5) << busy;
    }
}

TYPED_TEST(FightPunchPhase, TakesEveryDueFrameStepAndEndsAfterTheLastFrame) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t SLOT0 = uint16_t(P::ds::player_boxer + 0x8C);  // the player's first slot
    Slots<P> s;
    s.slot(1, 10, 1, 1, 8, 0x02);  // timer 1 - 3 = -2: three steps, reloading to -1, 0, 1
    s.update();
    const uint16_t slot = SLOT0 + 20;
    EXPECT_EQ(s.m.ds_word(slot + 0x06), 1);
    EXPECT_EQ(s.m.byte(P::dgroup, slot + 0x10), 3);
    EXPECT_EQ(s.m.ds_word(slot), 0x1000 + 3 * 69);
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{"fight_punch_pose(" + hx(PLAYER) + ",1045,7000,0003,0002)",
                                                      "fight_punch_pose(" + hx(PLAYER) + ",108A,7000,0003,0002)",
                                                      "fight_punch_pose(" + hx(PLAYER) + ",10CF,7000,0003,0002)"}));

    Slots<P> e;
    e.slot(4, 1, 5, 0, 8);  // a count of 1 ends at the first step, nothing reloaded
    e.update();
    EXPECT_EQ(e.log.lines, std::vector<std::string>{"fight_boxer_state_check(" + hx(PLAYER) + "," + hx(uint16_t(SLOT0 + 80)) + ")"});
    EXPECT_EQ(e.m.ds_word(SLOT0 + 80 + 0x06), uint16_t(-3));
    EXPECT_EQ(e.m.ds_word(SLOT0 + 80), 0x1000);
}

// A frame step takes each addend before the word it is added to (the
// period before the timer, the move's turn before the heading) and tests
// the reverse byte before it takes the stride and the frame word.
TYPED_TEST(FightPunchPhase, AStepReadsEachAddendBeforeTheWordItMoves) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    const uint16_t slot = uint16_t(Slots<P>::SLOT0 + 20);
    Slots<P> s;
    s.slot(1, 10, 1, 0, 8);  // timer 0: one step, reloading to 1
    s.m.poke(P::dgroup, uint16_t(slot + 0x11), {1});
    s.m.set_ds_word(PLAYER + 0x5C, 1);
    s.m.set_ds_word(PLAYER + 0x6A, slot);
    s.m.set_ds_word(PLAYER + 0x62, 5);
    const auto at = [](uint16_t off) { return uint32_t(P::dgroup) * 16 + off; };
    const std::vector<uint32_t> watched = {at(uint16_t(slot + 0x04)), at(uint16_t(slot + 0x06)), at(uint16_t(slot + 0x11)),
                                           at(uint16_t(slot + 0x0A)), at(slot),                  at(PLAYER + 0x62),
                                           at(PLAYER + 0x04)};
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(s.m.call(P::Rid::fight_punch_phase, {PLAYER, slot}).returned);
        for (const ReadSeen& r : log.all())
            if (std::find(watched.begin(), watched.end(), r.linear) != watched.end()) seen.push_back(r);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{{at(uint16_t(slot + 0x06)), 2},
                                           {at(uint16_t(slot + 0x04)), 2},
                                           {at(uint16_t(slot + 0x06)), 2},
                                           {at(uint16_t(slot + 0x11)), 1},
                                           {at(uint16_t(slot + 0x0A)), 2},
                                           {at(slot), 2},
                                           {at(PLAYER + 0x62), 2},
                                           {at(PLAYER + 0x04), 2},
                                           {at(uint16_t(slot + 0x06)), 2}}));
    EXPECT_EQ(s.m.ds_word(slot), 0x1000 - 69);
}

// The slot's frame steps and its end check are calls into the punch code's
// own segment: each ends its block with PUSH CS and the near CALL, and the
// update's call of the phase (PUSH the slot, PUSH SI, PUSH CS, CALL) comes
// first in the time to the first step.
TYPED_TEST(FightPunchPhase, EachStepsAndTheEndChecksCallChargesPushCs) {
    using P = TypeParam;
    {
        Slots<P> s;
        s.slot(1, 10, 1, 1, 8, 0x02);
        EntryCharge charge;
        std::vector<size_t> at;
        fight_test::watch_marked(s.m, s.log, P::Rid::fight_punch_pose, "wwwww", charge, at);
        s.update();
        EXPECT_EQ(fight_test::blocks_before(charge, at), (std::vector<uint64_t>{11, 11, 11}));
        const std::vector<uint64_t> c = charge.charges();
        ASSERT_FALSE(at.empty());
        // The update's entry (its frame, the record, the slot number
        // cleared: 6) and its free first slot (10), the phase's call and the
        // phase's way to its first step (its frame and the record: 4).
        EXPECT_EQ(std::accumulate(c.begin(), c.begin() + std::ptrdiff_t(at[0]), uint64_t(0)), 71u) << "to the first step";
    }
    {
        Slots<P> e;
        e.slot(4, 1, 5, 0, 8);
        EntryCharge charge;
        std::vector<size_t> at;
        fight_test::watch_marked(e.m, e.log, P::Rid::fight_boxer_state_check, "ww", charge, at);
        e.update();
        EXPECT_EQ(fight_test::blocks_before(charge, at), std::vector<uint64_t>{4});
    }
}

// One frame step of an arm slot (kind 2) over one of any other kind (both
// test the kind): the armed word's CMP / JNZ, then by the way taken: a
// disarmed punch's store and JMP (2); the frame index's CMP with 6 and JLE
// (2), then the CMP with 5 and JNZ (2), the swing's entry and power tests (3),
// its pushes and CALL (5, 6 with the JMP past the soft sound's MOV) and ADD
// SP; or the resolution's pushes and CALL (4), ADD SP / CMP / JNZ (3), and
// for an answer other than 1 its CMP AX,2 / JNZ (2); an answer's products,
// each after the slot's reload and the store before it (6, 7 and 6), 13
// each, and the reload, store and JMP after the last (4).
TYPED_TEST(FightPunchPhase, AnArmSlotsStepIsChargedByTheWayTaken) {
    using P = TypeParam;
    constexpr uint64_t PRODUCT = 13;  // geo_fixmul's own steps
    struct Case {
        const char* what;
        uint16_t armed;
        uint8_t index;  // before the step
        int16_t power;
        uint16_t answer;
        uint64_t over_other_kinds;
    };
    const Case cases[] = {
        {"disarmed", 0, 6, 0, 0, 2 + 2},
        {"frame 3", 1, 2, 0, 0, 2 + 2 + 2},
        {"soft swing", 1, 4, 0x3000, 0, 2 + 2 + 2 + 3 + 5 + 1},
        {"hard swing", 1, 4, 0x3001, 0, 2 + 2 + 2 + 3 + 6 + 1},
        {"undecided", 1, 6, 0, 0, 2 + 2 + 4 + 3 + 2},
        {"landed", 1, 6, 0, 1, 2 + 2 + 4 + 3 + 6 + PRODUCT + 7 + PRODUCT + 4},
        {"missed", 1, 6, 0, 2, 2 + 2 + 4 + 3 + 2 + 6 + PRODUCT + 4},
    };
    auto step = [](uint8_t kind, const Case& c) {
        Slots<P> s;
        s.slot(0, 20, 5, 0, kind);
        s.m.poke(P::dgroup, uint16_t(Slots<P>::SLOT0 + 0x10), {c.index});
        s.m.set_ds_word(uint16_t(Slots<P>::PLAYER + 0x28), c.armed);
        s.m.set_ds_word(uint16_t(Slots<P>::ENTRY + 0x06), uint16_t(c.power));
        s.log.answers["fight_resolve_punch"] = {c.answer};
        const uint64_t start = cpu_cycles;
        EXPECT_TRUE(s.m.call(P::Rid::fight_punch_phase, {Slots<P>::PLAYER, Slots<P>::SLOT0}).returned);
        return cpu_cycles - start;
    };
    for (const Case& c : cases) EXPECT_EQ(step(2, c) - step(0, c), c.over_other_kinds) << c.what;
}

// The slot stays in its argument word [BP+8]: a pass takes it at its head,
// for the PUSH before each call, after each call (the products' stores),
// and at the pose's test where the ways join; the frame index is compared
// in memory; the pose call loads the flags byte again and pushes the
// frame's segment word before its offset.
TYPED_TEST(FightPunchPhase, ThePassTakesTheSlotFromItsArgumentAtEachLoad) {
    using P = TypeParam;
    constexpr uint16_t SLOT_ARG = RoutineMachine::STACK_TOP - 2;  // the second of two arguments
    const uint16_t slot = Slots<P>::SLOT0;
    struct Case {
        const char* what;
        uint8_t index, count, flags;
        uint16_t answer;
        const char* order;
    };
    const Case cases[] = {
        {"landed, a pose", 6, 20, 0x02, 1, "atiptokiaRap*aw*aaffmsoPat"},
        {"missed", 6, 20, 0x00, 2, "atiptokiaRap*aafat"},
        {"a swing", 4, 20, 0x00, 0, "atiptokiiafat"},
        {"the last frame", 6, 7, 0x00, 0, "atiaC"},
    };
    for (const Case& c : cases) {
        Slots<P> s;
        s.slot(0, int8_t(c.count), 5, 0, 2, c.flags);
        s.m.poke(P::dgroup, uint16_t(slot + 0x10), {c.index});
        s.m.set_ds_word(uint16_t(Slots<P>::PLAYER + 0x28), 1);
        s.log.answers["fight_resolve_punch"] = {c.answer};
        std::vector<std::pair<size_t, char>> calls;
        ReadLog log;
        auto mark = [&calls, &log](char k) { return [&calls, &log, k] { calls.push_back({log.all().size(), k}); }; };
        watch(s.m, s.log, P::Rid::fight_resolve_punch, "ww", mark('R'));
        watch(s.m, s.log, P::Rid::fight_boxer_state_check, "ww", mark('C'));
        watch(s.m, s.log, P::Rid::fight_punch_pose, "wwwww", mark('P'));
        watch(s.m, s.log, P::Rid::geo_fixmul, "ww", mark('*'));
        log.clear();
        ASSERT_TRUE(s.m.call(P::Rid::fight_punch_phase, {Slots<P>::PLAYER, slot}).returned) << c.what;
        std::string order;
        size_t next = 0;
        for (size_t k = 0; k <= log.all().size(); k++) {
            while (next < calls.size() && calls[next].first == k) order += calls[next++].second;
            if (k == log.all().size()) break;
            order += read_letters({log.all()[k]}, RoutineMachine::lin(P::dgroup, 0),
                                  {{SLOT_ARG, 'a'}, {slot + 0x06, 't'}, {slot + 0x04, 'p'}, {slot + 0x00, 'o'},
                                   {slot + 0x02, 's'}, {slot + 0x08, 'w'}, {slot + 0x0C, 'f'}, {slot + 0x0D, 'm'},
                                   {slot + 0x0E, 'k'}, {slot + 0x10, 'i'}});
        }
        EXPECT_EQ(order, c.order) << c.what;
    }
}

// The update's frame (BP, two local words, SI) and the phase's (BP, SI):
// the update runs PUSH BP, MOV BP,SP, SUB SP,4, PUSH SI, the record's load
// and the slot number's clear, and leaves by POP SI, MOV SP,BP, POP BP,
// RETF; the phase leaves by POP SI, POP BP, RETF.
TYPED_TEST(FightPunchPhase, TheUpdateAndThePhaseRunTheirFramesEnds) {
    using P = TypeParam;
    {  // every slot free: the entry, five passes of the slot's place and
       // free test (7) and the number's step (3), the way out
        Slots<P> s;
        const uint64_t start = cpu_cycles;
        const CallResult r = s.m.call(P::Rid::fight_boxer_punch_update, {Slots<P>::PLAYER});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - start, 6u + 5 * (7 + 3) + 4);
        // The frame below the return: the slot number stepped past the
        // last slot, the last slot's place.
        EXPECT_EQ(s.m.word(r.regs.SS, uint16_t(r.regs.SP - 8)), 5);
        EXPECT_EQ(s.m.word(r.regs.SS, uint16_t(r.regs.SP - 10)), uint16_t(Slots<P>::SLOT0 + 80));
    }
    {  // the last slot ends: from the end check's call to the update's return
        Slots<P> e;
        e.slot(4, 1, 5, 0, 8);
        uint64_t checked = 0;
        watch(e.m, e.log, P::Rid::fight_boxer_state_check, "ww", [&checked] { checked = cpu_cycles; });
        e.update();
        ASSERT_NE(checked, 0u);
        // The phase's ADD SP and JMP, its way out; the update's ADD SP, the
        // number's step and test, its way out.
        EXPECT_EQ(cpu_cycles - checked, 2u + 3 + 1 + 3 + 4);
    }
}

TYPED_TEST(FightPunchPhase, ThePunchArmSwingsAtFrame5AndIsResolvedFromFrame7) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t SLOT0 = uint16_t(P::ds::player_boxer + 0x8C);  // the player's first slot
    constexpr uint16_t ENTRY = uint16_t(P::ds::punch_table + 16 * 3);
    struct Case {
        uint8_t frame;
        uint16_t armed, power, answer;
        uint8_t kind;
        uint16_t period, strength;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {4, 1, 0x3000, 0, 2, 40, 0x4000, {"game_play_sound(6,1)"}},
        {4, 1, 0x3001, 0, 2, 40, 0x4000, {"game_play_sound(5,1)"}},
        {4, 0, 0x3001, 0, 4, 40, 0x4000, {}},
        {5, 1, 0x3001, 0, 2, 40, 0x4000, {}},
        {6, 1, 0x3001, 0, 2, 40, 0x4000, {"fight_resolve_punch(" + hx(PLAYER) + "," + hx(SLOT0) + ")"}},
        {6, 1, 0x3001, 1, 6, q14(40, 0x3000), q14(0x4000, 0x3800), {"fight_resolve_punch(" + hx(PLAYER) + "," + hx(SLOT0) + ")"}},
        {6, 1, 0x3001, 2, 4, q14(40, 0x4500), 0x4000, {"fight_resolve_punch(" + hx(PLAYER) + "," + hx(SLOT0) + ")"}},
    };
    for (const Case& c : cases) {
        Slots<P> s;
        s.slot(0, 20, 40, 0, 2);
        s.m.poke(P::dgroup, SLOT0 + 0x10, {c.frame});
        s.m.set_ds_word(PLAYER + 0x28, c.armed);
        s.m.set_ds_word(ENTRY + 0x06, c.power);
        s.log.answers["fight_resolve_punch"] = {c.answer};
        s.update();
        EXPECT_EQ(s.log.lines, c.calls) << int(c.frame) << " " << c.answer;
        EXPECT_EQ(s.m.byte(P::dgroup, SLOT0 + 0x0E), c.kind);
        EXPECT_EQ(s.m.ds_word(SLOT0 + 0x04), c.period);
        EXPECT_EQ(s.m.ds_word(SLOT0 + 0x08), c.strength);
    }
}

// Each stretch between two calls (and a poll) charges the CALL and the
// pushes of its arguments, and the one after a call with arguments its
// ADD SP: the frame steps, the end of a slot, the swing and the resolution.
TYPED_TEST(FightPunchPhase, EachStretchChargesItsPushesCallAndAddSp) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t SLOT0 = uint16_t(P::ds::player_boxer + 0x8C);  // the player's first slot
    struct Case {
        const char* name;
        int k;
        int8_t count;
        int16_t period, timer;
        uint8_t kind, flags, frame;
        uint16_t answer;
        size_t calls;
    };
    const Case cases[] = {
        {"three frame steps, each posed", 1, 10, 1, 1, 8, 0x02, 0, 0, 3},
        {"the last frame ends the slot", 4, 1, 5, 0, 8, 0, 0, 0, 1},
        {"the swing", 0, 20, 40, 0, 2, 0, 4, 0, 1},
        {"the resolution answers 1", 0, 20, 40, 0, 2, 0, 6, 1, 1},
        {"the resolution answers 0", 0, 20, 40, 0, 2, 0, 6, 0, 1},
        {"the resolution answers 2", 0, 20, 40, 0, 2, 0, 6, 2, 1},
    };
    // Around the slot's products after the resolution: the slot's reload,
    // the kind's store and each product's pushes and CALL before, its ADD
    // SP, the reload and the store after (and the JMP after the last).
    const std::map<uint16_t, std::vector<std::pair<uint64_t, uint64_t>>> around = {
        {1, {{6, 7}, {7, 4}}}, {2, {{6, 4}}}};
    for (const Case& c : cases) {
        Slots<P> s;
        s.slot(c.k, c.count, c.period, c.timer, c.kind, c.flags);
        s.m.poke(P::dgroup, uint16_t(SLOT0 + 20 * c.k + 0x10), {c.frame});
        s.m.set_ds_word(PLAYER + 0x28, 1);
        s.m.set_ds_word(uint16_t(P::ds::punch_table + 16 * 3 + 0x06), 0x3001);
        s.log.answers["fight_resolve_punch"] = {c.answer};
        std::vector<size_t> at;
        EntryCharge charge;
        fight_test::watch_products(s.m, s.log, &charge, &at);
        CallStretches stretches(s.log);
        s.update();
        const auto found = around.find(c.frame == 6 ? c.answer : 0);
        const std::vector<std::pair<uint64_t, uint64_t>> want =
            found == around.end() ? std::vector<std::pair<uint64_t, uint64_t>>{} : found->second;
        EXPECT_EQ(fight_test::around_products(charge, at), want) << c.name;
        EXPECT_EQ(s.log.lines.size() - at.size(), c.calls) << c.name;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.name;
    }
}

// The same for the frame displacement: the reach test's distance and the
// turn of the displacement.
TYPED_TEST(FightPunchPose, EachStretchChargesItsPushesCallAndAddSp) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t MOVE = 0x6100;  // the test's own place
    for (const uint16_t distance : {uint16_t(50), uint16_t(200)}) {
        for (const uint16_t turned : {uint16_t(0), uint16_t(1)}) {
            GameMachine<P> m;
            CallLog log;
            watch(m, log, P::Rid::m3d_distance, "ww");
            watch(m, log, P::Rid::m3d_rotate_offset, "wwwn");
            log.answers[routine_name<P>(P::Rid::m3d_distance)] = {distance};
            log.answers[routine_name<P>(P::Rid::m3d_rotate_offset)] = {turned};
            m.set_ds_word(PLAYER + 0x5C, 1);
            m.set_ds_word(PLAYER + 0x68, MOVE);
            m.set_ds_word(MOVE + 0x02, 0x0008);
            std::vector<uint64_t> at;
            auto mark = [&at] { at.push_back(cpu_cycles); };
            watch(m, log, P::Rid::m3d_distance, "ww", mark);
            watch(m, log, P::Rid::m3d_rotate_offset, "wwwn", mark);
            CallStretches stretches(log);
            const uint64_t start = cpu_cycles;
            ASSERT_TRUE(m.call(P::Rid::fight_punch_pose, {PLAYER, 0x0010, 0x7000, 2, 1}).returned);
            at.push_back(cpu_cycles);
            EXPECT_EQ(log.lines.size(), distance < 100 ? 1u : 2u);
            // The frame's five and the tests to the reach (6 + 4 + 7), the
            // point's and the position's pushes and CALL; ADD SP, CMP, JL and
            // the JMP to the way out, or the three bytes (17), the mirror's
            // test and the turn's pushes (LEA each local) and CALL; ADD SP,
            // OR, JZ and the way out (5), or the sums (4) and both clamps'
            // tests inside the ropes (4 each) first.
            std::vector<uint64_t> gaps{at[0] - start};
            for (size_t k = 1; k < at.size(); k++) gaps.push_back(at[k] - at[k - 1]);
            const std::vector<uint64_t> want =
                distance < 100 ? std::vector<uint64_t>{22, 3 + 1 + 5}
                               : std::vector<uint64_t>{22, 3 + 17 + 3 + 7, turned ? 3u + 4 + 4 + 4 + 5 : 3u + 5};
            EXPECT_EQ(gaps, want) << distance << " " << turned;
            EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << distance << " " << turned;
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << distance << " " << turned;
        }
    }
}

// The displacement's read by its form, from the entry to the turn's CALL:
// the frame and the tests to the move's (8 + 2 + 2 + 2), the read, the
// mirror's test (3) and the turn's pushes and CALL (7). Three words take 12
// (LES, the byte flag's TEST / JZ, two moves each); three bytes LES, the
// tests of bits 0, 3 and 2 with their jumps, and MOV AL / CBW / the store
// each with the JMP past the shifting code (17); doubled the same with
// SHL AX,1 each and no JMP (19); quadrupled without bit 2's test, with MOV
// CL,2 and SHL AX,CL each and the JMP (19).
TYPED_TEST(FightPunchPose, TheDisplacementsReadIsChargedByItsForm) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    struct Case {
        uint16_t flags;
        uint64_t read;
    };
    for (const Case& c : {Case{0x00, 12}, Case{0x01, 17}, Case{0x05, 19}, Case{0x09, 19}, Case{0x0D, 19}}) {
        GameMachine<P> m;
        uint64_t turned_at = 0;
        m.fake(P::Rid::m3d_rotate_offset).action = [&turned_at] {
            cpu_regs.AX = 0;
            turned_at = cpu_cycles;
        };
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_punch_pose, {PLAYER, 0x0010, 0x7000, 2, c.flags}).returned);
        EXPECT_EQ(turned_at - start, 8u + 2 + 2 + 2 + c.read + 3 + 7) << c.flags;
    }
}

// Every way out runs the frame's end (POP SI, POP DI, MOV SP,BP, POP BP,
// RETF), the early ones after a JMP to it; the clamps charge their own
// path: above the rope CMP, JLE, the store and the JMP on; below it both
// compares, both jumps and the store; inside both compares and jumps.
TYPED_TEST(FightPunchPose, EveryWayOutChargesTheFrameEndAndEachClampItsPath) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    struct Case {
        const char* name;
        uint16_t mode, down;
        int16_t x, z;  // the position, the turned offset being 0
        uint64_t want;  // from the entry, or from the turn's call when turned
    };
    const Case cases[] = {
        {"mode 0", 0, 0, 0, 0, 8 + 1 + 5},
        {"mode 6", 6, 0, 0, 0, 8 + 2 + 1 + 5},
        {"down", 2, 1, 0, 0, 8 + 2 + 2 + 1 + 5},
        {"inside the ropes", 2, 0, 0, 0, 3 + 4 + 4 + 4 + 5},
        {"x above, z below", 2, 0, 900, -900, 3 + 4 + 4 + 5 + 5},
        {"x below, z above", 2, 0, -900, 900, 3 + 4 + 5 + 4 + 5},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        uint64_t turned_at = 0;
        m.fake(P::Rid::m3d_rotate_offset).action = [&turned_at] {
            const uint16_t out = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
            for (uint16_t w = 0; w < 6; w += 2) cpu_write_word(cpu_regs.SS, uint16_t(out + w), 0);
            cpu_regs.AX = 1;
            turned_at = cpu_cycles;
        };
        m.set_ds_word(PLAYER + 0x0C, c.down);
        m.set_ds_word(PLAYER + 0x06, uint16_t(c.x));
        m.set_ds_word(PLAYER + 0x0A, uint16_t(c.z));
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_punch_pose, {PLAYER, 0x0010, 0x7000, c.mode, 1}).returned) << c.name;
        EXPECT_EQ(cpu_cycles - (turned_at ? turned_at : start), c.want) << c.name;
        const auto rope = [](int16_t v) { return std::clamp<int16_t>(v, -850, 850); };
        EXPECT_EQ(int16_t(m.ds_word(PLAYER + 0x06)), rope(c.x)) << c.name;
        EXPECT_EQ(int16_t(m.ds_word(PLAYER + 0x0A)), rope(c.z)) << c.name;
    }
}

TYPED_TEST(FightPunchPose, MovesByTheTurnedDisplacementAndStopsAtTheRopes) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    struct Case {
        const char* name;
        uint16_t mode, flags;
        std::array<uint8_t, 6> point;
        int16_t x, z, heading;
        uint16_t mirrored;
        int16_t want_x, want_z;
    };
    const Case cases[] = {
        {"words, straight", 2, 0, {10, 0, 0, 0, 20, 0}, 100, 100, 0, 0, 110, 120},
        {"bytes times 4 (bits 2 and 3)", 2, 0x0D, {5, 0, 0xFD, 0, 0, 0}, 0, 0, 0, 0, 20, -12},
        {"mirrored x", 2, 1, {5, 0, 7, 0, 0, 0}, 0, 0, 0, 1, -5, 7},
        {"stops at the rope, the other axis moves", 2, 1, {20, 0, 10, 0, 0, 0}, 840, -850, 0, 0, 850, -840},
        {"mode 0 moves nothing", 0, 1, {20, 0, 10, 0, 0, 0}, 0, 0, 0, 0, 0, 0},
        {"zero horizontal offset", 2, 1, {0, 100, 0, 0, 0, 0}, 5, 5, 0, 0, 5, 5},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.poke(0x7000, 0x0010, {c.point[0], c.point[1], c.point[2], c.point[3], c.point[4], c.point[5]});
        m.set_ds_word(PLAYER + 0x06, uint16_t(c.x));
        m.set_ds_word(PLAYER + 0x0A, uint16_t(c.z));
        m.set_ds_word(PLAYER + 0x04, uint16_t(c.heading));
        m.set_ds_word(PLAYER + 0x72, c.mirrored);
        ASSERT_TRUE(m.call(P::Rid::fight_punch_pose, {PLAYER, 0x0010, 0x7000, c.mode, c.flags}).returned);
        EXPECT_EQ(int16_t(m.ds_word(PLAYER + 0x06)), c.want_x) << c.name;
        EXPECT_EQ(int16_t(m.ds_word(PLAYER + 0x0A)), c.want_z) << c.name;
    }
}

// The mode, the frame pointer and the flags are read from their argument
// words where the steps test, load and push them: the mode at each compare
// and at its push, the pointer by the LES, the flags at each TEST; a way
// out reads nothing past its test.
TYPED_TEST(FightPunchPose, TheArgumentsAreReadWhereTheirStepsStand) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t TOP = RoutineMachine::STACK_TOP;  // record, offset, segment, mode, flags from TOP-10
    struct Case {
        uint16_t mode, flags;
        const char* order;
    } cases[] = {{0, 0, "m"},           {6, 0, "mm"},           {2, 0x00, "mmosfmh"},
                 {2, 0x01, "mmosfffmh"}, {2, 0x09, "mmosffmh"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.poke(0x7000, 0x0010, {5, 0, 7, 0, 0, 0});
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::fight_punch_pose, {PLAYER, 0x0010, 0x7000, c.mode, c.flags}).returned);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{TOP - 8, 'o'}, {TOP - 6, 's'}, {TOP - 4, 'm'}, {TOP - 2, 'f'}, {PLAYER + 0x04, 'h'}});
        }
        EXPECT_EQ(got, c.order) << c.mode << " " << c.flags;
    }
}

// Each sum loads the turned displacement from its frame word first and adds
// it to the record's coordinate in place (MOV AX,[BP-0Ch]; ADD [x],AX; then
// [BP-8] and z).
TYPED_TEST(FightPunchPose, EachSumLoadsTheDisplacementBeforeTheCoordinate) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 10 - 4 - 2;  // five argument words, CS:IP, BP
    GameMachine<P> m;
    geo_tables::write<P>(m);
    m.poke(0x7000, 0x0010, {10, 0, 0, 0, 20, 0});
    m.set_ds_word(PLAYER + 0x06, 100), m.set_ds_word(PLAYER + 0x0A, 100);
    const ReadSeen dx{cpu_linear(P::dgroup, uint16_t(BP - 0x0C)), 2}, dz{cpu_linear(P::dgroup, uint16_t(BP - 0x08)), 2};
    const ReadSeen x{cpu_linear(P::dgroup, PLAYER + 0x06), 2}, z{cpu_linear(P::dgroup, PLAYER + 0x0A), 2};
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_punch_pose, {PLAYER, 0x0010, 0x7000, 2, 0}).returned);
        for (const ReadSeen& r : log.all())
            if (r == dx || r == dz || r == x || r == z) seen.push_back(r);
    }
    const auto last_dx = std::find(seen.rbegin(), seen.rend(), dx);
    ASSERT_NE(last_dx, seen.rend());
    const std::vector<ReadSeen> sums(last_dx.base() - 1, seen.end());
    ASSERT_GE(sums.size(), 4u);
    EXPECT_EQ(std::vector<ReadSeen>(sums.begin(), sums.begin() + 4), (std::vector<ReadSeen>{dx, x, dz, z}));
    EXPECT_EQ(int16_t(m.ds_word(PLAYER + 0x06)), 110);
    EXPECT_EQ(int16_t(m.ds_word(PLAYER + 0x0A)), 120);
}

// The words stored to one coordinate of the boxer, each with the other
// coordinate as memory holds it at that store.
struct PoseStore {
    int16_t value, other;
    bool operator==(const PoseStore&) const = default;
};
void PrintTo(const PoseStore& s, std::ostream* os) { *os << s.value << " (other " << s.other << ")"; }
std::vector<PoseStore> pose_stores;
uint32_t pose_other = 0;

TYPED_TEST(FightPunchPose, StoresARopeOnlyWhenTheSumIsBeyondIt) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    struct Case {
        const char* name;
        int8_t dx, dz;
        int16_t x, z;
        std::vector<PoseStore> x_stores, z_stores;
    };
    const Case cases[] = {
        {"inside: the sums only", 10, 20, 100, 100, {{110, 100}}, {{120, 110}}},
        {"on the ropes: the sums only", 10, -10, 840, -840, {{850, -840}}, {{-850, 850}}},
        {"x beyond 850", 20, 10, 840, -850, {{860, -850}, {850, -840}}, {{-840, 860}}},
        {"x below -850, z beyond 850: x held first", -20, 10, -840, 845, {{-860, 845}, {-850, 855}},
         {{855, -860}, {850, -850}}},
        {"z below -850", 5, -20, 0, -840, {{5, -840}}, {{-860, 5}, {-850, 5}}},
    };
    for (const Case& c : cases) {
        for (const bool watch_x : {true, false}) {
            GameMachine<P> m;
            geo_tables::write<P>(m);
            m.poke(0x7000, 0x0010, {uint8_t(c.dx), 0, uint8_t(c.dz)});
            m.set_ds_word(PLAYER + 0x06, uint16_t(c.x));
            m.set_ds_word(PLAYER + 0x0A, uint16_t(c.z));
            const uint32_t x_at = cpu_linear(P::dgroup, PLAYER + 0x06), z_at = cpu_linear(P::dgroup, PLAYER + 0x0A);
            pose_stores.clear();
            pose_other = watch_x ? z_at : x_at;
            cpu_write_watch_hook = [](uint32_t, uint16_t v) {
                pose_stores.push_back({int16_t(v), int16_t(cpu_memory[pose_other] | cpu_memory[pose_other + 1] << 8)});
            };
            cpu_set_write_watch(watch_x ? x_at : z_at);
            ASSERT_TRUE(m.call(P::Rid::fight_punch_pose, {PLAYER, 0x0010, 0x7000, 2, 1}).returned);
            cpu_set_write_watch(0xFFFFFFFFu);
            cpu_write_watch_hook = nullptr;
            EXPECT_EQ(pose_stores, watch_x ? c.x_stores : c.z_stores) << c.name << (watch_x ? ", x" : ", z");
        }
    }
}

TYPED_TEST(FightBoxerHitReaction, EndsAMoveStepByItsFlags) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t MOVE = P::ds::round_start_moves;  // a move of the program's tables
    constexpr uint16_t TARGET = 0x6000;                   // the test's own place
    struct Case {
        const char* name;
        uint16_t flags;
        int16_t param;
        uint16_t computer, still, button, distance;
        int16_t steps;
        uint32_t now, started;
        int16_t target_z;
        uint16_t answer;
        int16_t steps_after;
    };
    const Case cases[] = {
        {"no flags: first test", 0, 0, 0, 0, 0, 600, 0, 0, 0, 0, 1, 1},
        {"no flags after a mid-cycle start", 0, 0, 0, 0, 0, 600, -1, 0, 0, 0, 0, 0},
        {"count of 3, second test", 0x0001, 3, 0, 0, 0, 600, 1, 0, 0, 0, 0, 2},
        {"count of 3, third test", 0x0001, 3, 0, 0, 0, 600, 2, 0, 0, 0, 1, 3},
        {"count of 0", 0x0001, 0, 0, 0, 0, 600, -1, 0, 0, 0, 1, 0},
        {"computer-only, human", 0x1001, 3, 0, 0, 0, 600, 0, 0, 0, 0, 1, 0},
        {"computer-only, computer", 0x1001, 3, 1, 0, 0, 600, 0, 0, 0, 0, 0, 1},
        {"computer-only, still", 0x1001, 3, 1, 1, 0, 600, 0, 0, 0, 0, 1, 0},
        {"held button", 0x0800, 0, 0, 0, 0x10, 100, 0, 0, 0, 0, 0, 0},
        {"button released", 0x0800, 0, 0, 0, 0, 100, 0, 0, 0, 0, 1, 0},
        {"computer close", 0x0800, 0, 1, 0, 0, 419, 0, 0, 0, 0, 1, 0},
        {"time not reached, clock behind", 0x0004, 10, 0, 0, 0, 600, 0, 5, 100, 0, 0, 0},
        {"time reached", 0x0004, 10, 0, 0, 0, 600, 0, 0x10005, 0xFFFB, 0, 1, 0},
        {"reach: 99 away", 0x0008, 0, 0, 0, 0, 600, 0, 0, 0, 99, 1, 0},
        {"reach: 100 away", 0x0008, 0, 0, 0, 0, 600, 0, 0, 0, 100, 0, 0},
        {"face: heading equal", 0x0002, 0, 0, 0, 0, 600, 0, 0, 0, 100, 1, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.set_ds_word(PLAYER + 0x68, MOVE);
        m.set_ds_word(MOVE + 2, c.flags);
        m.set_ds_word(MOVE + 4, TARGET);
        m.set_ds_word(MOVE + 6, uint16_t(c.param));
        m.set_ds_word(TARGET + 4, uint16_t(c.target_z));
        m.set_ds_word(P::ds::computer_flags, c.computer);
        m.set_ds_word(P::ds::phase_still, c.still);
        m.poke(P::dgroup, PLAYER + 0x19, {uint8_t(c.button)});
        m.set_ds_word(P::ds::boxer_distance, c.distance);
        m.set_ds_word(PLAYER + 0x60, uint16_t(c.steps));
        m.set_ds_dword(P::ds::control_time, c.now);
        m.set_ds_dword(PLAYER + 0x64, c.started);
        m.set_ds_word(PLAYER + 0x74, 1);
        CallResult r = m.call(P::Rid::fight_boxer_hit_reaction, {PLAYER});
        ASSERT_TRUE(r.returned) << c.name;
        EXPECT_EQ(r.regs.AX, c.answer) << c.name;
        EXPECT_EQ(int16_t(m.ds_word(PLAYER + 0x60)), c.steps_after) << c.name;
        EXPECT_EQ(m.ds_word(PLAYER + 0x74), 2) << c.name;
    }
}

// The computer flag is read only by an entry that asks about it (flags
// 1000h or 0800h), and only after the punch phase has been moved on.
// Each way through the test charges its instructions: the frame and the
// entry's loads, the phase word's store, every flag's TEST and JZ up to the
// one that decides, the computer flag's index, the calls' pushes and ADD
// SP, and the answer's MOV with the jump to the exit and its four
// instructions. The count word is read only by the two flags that use it.
TYPED_TEST(FightBoxerHitReaction, EachWayChargesItsTestsAndTheExitAndReadsTheCountOnlyWhereUsed) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t MOVE = P::ds::round_start_moves;
    struct Case {
        const char* name;
        uint16_t flags, computer;
        uint64_t charged;
        bool reads_count;
    };
    const Case cases[] = {
        {"no flags", 0x0000, 0, 12 + 12 + 4 + 6, false},
        {"count", 0x0001, 0, 12 + 6 + 5 + 6, true},
        {"time", 0x0004, 0, 12 + 8 + 12 + 6, true},
        {"reach", 0x0008, 0, 12 + 10 + 5 + 3 + 6, false},
        {"face", 0x0002, 0, 12 + 12 + 5 + 3 + 6, false},
        {"computer's own, not a computer", 0x1000, 0, 12 + 2 + 7 + 6, false},
        {"held by a human", 0x0800, 0, 12 + 4 + 7 + 3 + 6, false},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::m3d_distance);
        m.fake(P::Rid::m3d_heading_xz);
        m.set_ds_word(PLAYER + 0x68, MOVE);
        m.set_ds_word(MOVE + 2, c.flags);
        m.set_ds_word(P::ds::computer_flags, c.computer);
        m.set_ds_word(PLAYER + 0x74, 1);
        const uint64_t before = cpu_cycles;
        const std::vector<uint16_t> reads = data_segment_reads(P::dgroup, [&] {
            ASSERT_TRUE(m.call(P::Rid::fight_boxer_hit_reaction, {PLAYER}).returned) << c.name;
        });
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
        EXPECT_EQ(std::count(reads.begin(), reads.end(), uint16_t(MOVE + 6)) != 0, c.reads_count) << c.name;
    }
}

TYPED_TEST(FightBoxerHitReaction, ReadsTheComputerFlagOnlyWhereTheEntryAsks) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t MOVE = P::ds::round_start_moves;
    for (uint16_t flags : {0x0000, 0x0001, 0x1000, 0x0800}) {
        SCOPED_TRACE(flags);
        GameMachine<P> m;
        m.set_ds_word(PLAYER + 0x68, MOVE);
        m.set_ds_word(MOVE + 2, flags);
        m.set_ds_word(MOVE + 6, 3);
        m.set_ds_word(P::ds::computer_flags, 1);
        m.set_ds_word(P::ds::phase_still, 0);
        m.set_ds_word(P::ds::boxer_distance, 600);
        m.set_ds_word(PLAYER + 0x74, 1);
        const std::vector<uint16_t> reads = data_segment_reads(P::dgroup, [&] {
            ASSERT_TRUE(m.call(P::Rid::fight_boxer_hit_reaction, {PLAYER}).returned);
        });
        auto first = [&](uint16_t off) { return std::find(reads.begin(), reads.end(), off) - reads.begin(); };
        const bool asks = (flags & 0x1800) != 0;
        EXPECT_EQ(std::count(reads.begin(), reads.end(), P::ds::computer_flags) != 0, asks);
        if (asks) {
            EXPECT_LT(first(PLAYER + 0x74), first(P::ds::computer_flags));
        }
    }
}

// The count's and the time's compares read in their forms' order: the
// count's INC in place and its load (s, s) before the entry's parameter
// (p); the clock's two words (c, C) before the start's (t, T), then the
// parameter.
TYPED_TEST(FightBoxerHitReaction, TheCountAndTheTimeReadTheirWordsInOrder) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t MOVE = P::ds::round_start_moves;
    for (auto [flags, want] : {std::pair<uint16_t, const char*>{0x0001, "ssp"}, {0x0004, "cCtTp"}, {0x0000, "ss"}}) {
        GameMachine<P> m;
        m.set_ds_word(PLAYER + 0x68, MOVE);
        m.set_ds_word(MOVE + 2, flags);
        m.set_ds_word(MOVE + 6, 3);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_hit_reaction, {PLAYER}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{PLAYER + 0x60, 's'},
                                {MOVE + 6, 'p'},
                                {P::ds::control_time, 'c'},
                                {P::ds::control_time + 2, 'C'},
                                {PLAYER + 0x64, 't'},
                                {PLAYER + 0x66, 'T'}}),
                  want)
            << flags;
    }
}

// After the entry's two stores every flag test reads the flags' local word
// (f) and every field of the entry is reached through the entry's local (e)
// first: the parameter (p) or the target point (t). A human boxer's flags
// 1000h and 0800h stop after one or two tests.
TYPED_TEST(FightBoxerHitReaction, EachFlagTestAndFieldReadsTheLocals) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t MOVE = P::ds::round_start_moves;
    constexpr uint16_t ENTRY_LOCAL = RoutineMachine::STACK_TOP - 10;  // [BP-2] under one argument
    constexpr uint16_t FLAGS_LOCAL = RoutineMachine::STACK_TOP - 12;  // [BP-4]
    const std::pair<uint16_t, const char*> cases[] = {
        {0x0000, "ffffff"},  {0x0001, "fffep"},   {0x0004, "ffffep"}, {0x0008, "fffffet"},
        {0x0002, "ffffffet"}, {0x1001, "f"},      {0x0800, "ff"},
    };
    for (const auto& [flags, want] : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::m3d_distance);
        m.fake(P::Rid::m3d_heading_xz);
        m.set_ds_word(PLAYER + 0x68, MOVE);
        m.set_ds_word(MOVE + 2, flags);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_hit_reaction, {PLAYER}).returned) << flags;
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{FLAGS_LOCAL, 'f'}, {ENTRY_LOCAL, 'e'}, {MOVE + 6, 'p'}, {MOVE + 4, 't'}}),
                  want)
            << flags;
    }
}

}  // namespace
