// The CGA program's own cases of its fight: the dispatcher's second entry
// into the knockdown, which runs the knockdown's last part in a knockdown's
// own frame.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/program.h"
#include "game/common/tests/geo_tables.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;
using d = Cga::ds;

constexpr uint16_t REC = d::opponent_boxer;
constexpr uint16_t POSTURE = 0x16;
constexpr uint16_t SENTINEL = 0xEEEE;

// What the knockdown holds when it reaches its last part: the first fall
// distance at [BP-4], the z edge distance at [BP-16h], the negated cosine in AX.
struct TailFrame {
    uint16_t fall_x, edge_z, ax;
};
TailFrame tail_frame;

// Builds the knockdown's frame over the pushed record and return address, as
// the knockdown has it at its last part, and goes on at the second entry.
void enter_tail() {
    Routine::push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    cpu_regs.SP = uint16_t(cpu_regs.SP - 0x16);
    cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 4), tail_frame.fall_x);
    cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 0x16), tail_frame.edge_z);
    Routine::push(cpu_regs.DI);
    Routine::push(cpu_regs.SI);
    cpu_regs.AX = tail_frame.ax;
    Cga::fn[size_t(Rid::fight_knockdown_tail)]();
}

// A fall with the game's sine tables; the calls around it faked.
struct Fall {
    M m;
    CallLog log;
    Fall() {
        geo_tables::write<Cga>(m);
        watch(m, log, Rid::fight_boxer_stand, "w");
        watch(m, log, Rid::draw3d_select_palette_set, "");
        watch(m, log, Rid::fight_start_countdown, "");
        watch(m, log, Rid::fight_boxer_start_sequence, "wwn");
        m.set_ds_word(d::fall_rope_second_flags, SENTINEL);
        m.set_ds_word(d::getup_rope_second_flags, SENTINEL);
        for (uint16_t c = 0; c < 6; c += 2) m.set_ds_word(uint16_t(d::fall_target + c), SENTINEL);
    }
    std::vector<uint16_t> words(uint16_t off, uint16_t n) const {
        std::vector<uint16_t> out;
        for (uint16_t k = 0; k < n; k += 2) out.push_back(m.ds_word(uint16_t(off + k)));
        return out;
    }
};

// The distance to the rope on a coordinate's side, stepped 100 in.
int16_t edge(int16_t v) {
    v = int16_t(v >= 0 ? v - 100 : v + 100);
    int16_t e = int16_t(850 - v);
    return int16_t(v < 0 ? e - 1700 : e);
}

TEST(CgaFight, TheSecondKnockdownEntryEndsTheFallAsTheKnockdownDoes) {
    struct Case {
        const char* name;
        int16_t x, z, heading;
        uint16_t mirror;
    };
    const Case cases[] = {
        {"the rope behind", 700, 0, 256, 0},
        {"the rope behind, mirrored", 700, 0, 256, 1},
        {"the rope behind at -850", -600, 0, -256, 0},
        {"a corner, x the nearer", 700, -650, 128, 0},
        {"a corner, z the nearer", 650, -700, 128, 1},
        {"a corner behind", -700, 700, -384, 0},
    };
    bool aimed = false;
    for (const Case& c : cases) {
        // The whole knockdown (the machines share the one emulated memory:
        // what it leaves is read before the second machine starts).
        std::vector<uint16_t> record, target;
        uint16_t rope_second, getup_second;
        std::string sequence;
        {
            Fall a;
            a.m.set_ds_word(REC, uint16_t(d::profiles + 102));
            a.m.set_ds_word(uint16_t(d::profiles + 102 + 0x2A), c.mirror);
            a.m.set_ds_word(uint16_t(REC + 0x22), 3);
            a.m.set_ds_word(uint16_t(REC + 0x06), uint16_t(c.x));
            a.m.set_ds_word(uint16_t(REC + 0x0A), uint16_t(c.z));
            a.m.set_ds_word(uint16_t(REC + 0x04), uint16_t(c.heading));
            ASSERT_TRUE(a.m.call(Rid::fight_knockdown, {REC}).returned) << c.name;
            ASSERT_EQ(a.m.ds_word(uint16_t(REC + POSTURE)), 5) << c.name << ": not a fall into the ropes";
            record = a.words(REC, 244);
            target = a.words(d::fall_target, 6);
            rope_second = a.m.ds_word(d::fall_rope_second_flags);
            getup_second = a.m.ds_word(d::getup_rope_second_flags);
            ASSERT_FALSE(a.log.lines.empty());
            sequence = a.log.lines.back();
        }

        // The second entry on a hand-built frame over the record as the
        // knockdown left it before its last part.
        Fall b;
        b.m.set_ds_word(uint16_t(d::profiles + 102 + 0x2A), c.mirror);
        for (uint16_t k = 0; k < 244; k += 2) b.m.set_ds_word(uint16_t(REC + k), record[k / 2]);
        b.m.set_ds_word(uint16_t(REC + POSTURE), 0);
        int16_t h = int16_t(c.heading - 256);
        if (h > 512) h = int16_t(h - 1024);
        if (h < -512) h = int16_t(h + 1024);
        b.m.call(Rid::geo_sin, {uint16_t(h)});
        b.m.call(Rid::m3d_div_q14_sat, {uint16_t(edge(c.x)), cpu_regs.AX});
        tail_frame.fall_x = cpu_regs.AX;
        b.m.call(Rid::geo_cos, {uint16_t(h)});
        tail_frame.ax = uint16_t(-cpu_regs.AX);
        tail_frame.edge_z = uint16_t(edge(c.z));
        const CallResult r = b.m.run(enter_tail, RoutineKind::FAR, {REC});
        ASSERT_TRUE(r.returned) << c.name;

        EXPECT_EQ(b.words(REC, 244), record) << c.name;
        EXPECT_EQ(b.m.ds_word(d::fall_rope_second_flags), rope_second) << c.name;
        EXPECT_EQ(b.m.ds_word(d::getup_rope_second_flags), getup_second) << c.name;
        EXPECT_EQ(b.words(d::fall_target, 6), target) << c.name;
        EXPECT_EQ(b.log.lines, std::vector<std::string>{sequence}) << c.name;
        aimed = aimed || (rope_second & 0x80) != 0;
    }
    EXPECT_TRUE(aimed) << "no case aims at a corner";
}

}  // namespace JABWELL_TEST_ID
