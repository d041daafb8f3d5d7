// The EGA program's own knockdown case: the corner fall's second quotient
// is an entry of its own, 1EB6:1430, inside the knockdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/geo_tables.h"
#include "game/ega/program.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t OPPONENT = Ega::ds::opponent_boxer;
constexpr uint32_t INNER = 0x1EB61430u;
constexpr uint16_t STACK_WINDOW = 0xFE00;  // the fixture's stack lies above

// The data segment and the registers as they stood when the inner entry's
// identity was reported, and every identity reported.
std::vector<uint32_t> reported;
std::array<uint8_t, 0x10000> at_inner;
RegisterBlock regs_at_inner;

void record_trace(uint32_t id) {
    reported.push_back(id);
    if (id != INNER) return;
    regs_at_inner = cpu_regs;
    for (uint32_t k = 0; k < 0x10000; k++) at_inner[k] = cpu_read_byte(Ega::dgroup, uint16_t(k));
}

// A knockdown of the opponent at (x, 0, z) facing heading, the calls
// around the fall faked.
struct Fall {
    GameMachine<Ega> m;
    CallLog log;
    Fall() {
        geo_tables::write<Ega>(m);
        watch(m, log, Ega::Rid::fight_boxer_stand, "w");
        watch(m, log, Ega::Rid::draw3d_select_palette_set, "");
        watch(m, log, Ega::Rid::fight_start_countdown, "");
        watch(m, log, Ega::Rid::fight_boxer_start_sequence, "wwn");
        m.set_ds_word(OPPONENT, uint16_t(Ega::ds::profiles + 102));
        reported.clear();
        cpu_trace_hook = record_trace;
    }
    void knock(int16_t x, int16_t z, int16_t heading) {
        m.set_ds_word(uint16_t(OPPONENT + 0x06), uint16_t(x));
        m.set_ds_word(uint16_t(OPPONENT + 0x0A), uint16_t(z));
        m.set_ds_word(uint16_t(OPPONENT + 0x04), uint16_t(heading));
        ASSERT_TRUE(m.call(Ega::Rid::fight_knockdown, {OPPONENT}).returned);
    }
    std::vector<uint8_t> segment() const {
        std::vector<uint8_t> s(0x10000);
        for (uint32_t k = 0; k < 0x10000; k++) s[k] = m.byte(Ega::dgroup, uint16_t(k));
        return s;
    }
};

// Only the corner fall passes the inner entry; it reports it once, inside
// the knockdown.
TEST(EgaFightKnockdown, TheCornerFallReportsTheInnerEntryAsItPassesIt) {
    struct Case {
        const char* name;
        int16_t x, z, heading;
        bool passes;
    };
    const Case cases[] = {
        {"open ring", 0, 0, 100, false},
        {"facing the near rope", 700, 0, -256, false},
        {"the rope behind", 700, 0, 256, true},
        {"a corner", 700, 680, 384, true},
    };
    for (const Case& c : cases) {
        Fall f;
        f.knock(c.x, c.z, c.heading);
        EXPECT_EQ(std::count(reported.begin(), reported.end(), INNER), c.passes ? 1 : 0) << c.name;
        ASSERT_FALSE(reported.empty()) << c.name;
        EXPECT_EQ(reported.front(), 0x1EB6128Cu) << c.name;
    }
}

// The dispatcher answers 16D9:1430 with the inner entry: entered on the
// knockdown's frame as it stood there, it finishes the fall as the
// knockdown itself does and leaves through the knockdown's epilogue.
TEST(EgaFightKnockdown, TheInnerEntryAnswersAtItsRuntimeAddressAndFinishesTheFall) {
    const RoutineAddr& a = Ega::addr[size_t(Ega::Rid::fight_knockdown_side_entry)];
    EXPECT_EQ(kit_runtime_cs(a.seg), 0x16D9);
    EXPECT_EQ(a.off, 0x1430);

    Fall whole;
    whole.knock(700, 680, 384);
    ASSERT_EQ(std::count(reported.begin(), reported.end(), INNER), 1);
    const std::vector<uint8_t> after = whole.segment();
    const RegisterBlock regs_after = cpu_regs;
    const std::vector<std::uint8_t> frame(at_inner.begin(), at_inner.end());
    const RegisterBlock entered = regs_at_inner;

    Fall inner;
    for (uint32_t k = 0; k < 0x10000; k++) cpu_write_byte(Ega::dgroup, uint16_t(k), frame[k]);
    cpu_regs = entered;
    EXPECT_TRUE(Ega::dispatch(0x16D9, 0x1430));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), INNER);
    EXPECT_EQ(inner.log.lines, std::vector<std::string>{"fight_boxer_start_sequence(BF64,5BB0,3)"});
    EXPECT_EQ(inner.m.ds_word(uint16_t(OPPONENT + 0x16)), 5);
    EXPECT_EQ(int16_t(inner.m.ds_word(uint16_t(Ega::ds::fall_target + 4))), -680);
    // The data segment below the stack the two runs used.
    const std::vector<uint8_t> now = inner.segment();
    const auto differs = std::mismatch(now.begin(), now.begin() + STACK_WINDOW, after.begin());
    EXPECT_TRUE(differs.first == now.begin() + STACK_WINDOW)
        << "the data segment differs from the knockdown's own at " << std::hex << (differs.first - now.begin());
    EXPECT_EQ(cpu_regs.SP + 2, regs_after.SP);  // the caller removes the record's word
    EXPECT_EQ(cpu_regs.BP, regs_after.BP);
    EXPECT_EQ(cpu_regs.SI, regs_after.SI);
    EXPECT_EQ(cpu_regs.DI, regs_after.DI);
}

}  // namespace JABWELL_TEST_ID
