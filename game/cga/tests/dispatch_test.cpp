// The CGA dispatcher and its routine table: entries by runtime address,
// aliases with their own identities, the null driver's slots, misses.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/cga/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;

// Runs the dispatcher as a far call through a pointer does: the caller's CS
// and return offset already pushed.
bool dispatch_from_stack(uint16_t cs, uint16_t ip) {
    Routine::push(0x1111);
    Routine::push(0x2222);
    return kit_dispatch<Cga>(cs, ip);
}

TEST(CgaDispatch, FindsEntriesByTheirRuntimeAddresses) {
    struct Case {
        uint16_t cs, ip;
        Rid rid;
    };
    const Case cases[] = {
        {0x0823, 0x0000, Rid::game_main},
        {0x2D1D, 0x001A, Rid::rtl_startup},
        {0x16D9, 0x15D6, Rid::fight_scale_word},
        {0x22FF, 0x0B0E, Rid::sys_exit},
        {0x22C7, 0x015A, Rid::ui_picture_module_start},
    };
    for (const Case& c : cases) {
        M m;
        Fake& f = m.fake(c.rid);
        const uint16_t sp = cpu_regs.SP;
        EXPECT_TRUE(dispatch_from_stack(c.cs, c.ip)) << Cga::addr[size_t(c.rid)].name;
        EXPECT_EQ(f.count(), 1u) << Cga::addr[size_t(c.rid)].name;
        EXPECT_EQ(cpu_regs.SP, uint16_t(sp)) << "the fake's RETF popped the return address";
    }
}

// The same code entered at two addresses answers at each, reporting its own.
TEST(CgaDispatch, AliasedEntriesReportTheirOwnIdentities) {
    struct Case {
        uint16_t cs, ip;
        uint32_t id;
    };
    const Case cases[] = {{0x22C7, 0x0228, 0x2AA40228u},
                          {0x22E9, 0x0008, 0x2AC60008u},
                          {0x22C7, 0x022A, 0x2AA4022Au},
                          {0x22E9, 0x000A, 0x2AC6000Au}};
    for (const Case& c : cases) {
        M m;
        cpu_regs.AX = 0x1234;
        Routine::push(0x1111);
        Routine::push(0x2222);
        const RegisterBlock before = cpu_regs;
        ASSERT_TRUE(kit_dispatch<Cga>(c.cs, c.ip)) << std::hex << c.id;
        RegisterBlock want = before;
        want.SP = uint16_t(before.SP + 4);
        want.CS = c.cs;
        EXPECT_TRUE(cpu_regs == want) << std::hex << c.id;
        EXPECT_EQ(m.traces, std::vector<uint32_t>{c.id});
    }
    EXPECT_NE(Rid::fight_prerender_alias, Rid::scene_prerender_background) << "two rows, two identities";
}

// Slots 0, 21 and 22 of the null driver are far returns of their own; any
// other slot has no case: false, and nothing changed.
TEST(CgaDispatch, NullDriverSlotsZeroTwentyOneAndTwentyTwoAreFarReturns) {
    for (uint16_t slot = 0; slot <= 22; ++slot) {
        const uint16_t off = uint16_t(3 * slot);
        const bool answered = slot == 0 || slot == 21 || slot == 22;
        M m;
        cpu_regs.AX = 0x1234;
        cpu_regs.CF = 1;
        cpu_regs.ZF = 1;
        Routine::push(0x1111);
        Routine::push(0x2222);
        const RegisterBlock before = cpu_regs;
        std::vector<uint8_t> memory(cpu_memory, cpu_memory + MEMORY_SIZE);
        const uint64_t cycles = cpu_cycles;
        EXPECT_EQ(kit_dispatch<Cga>(0x32AA, off), answered) << slot;
        RegisterBlock want = before;
        if (answered) {
            want.SP = uint16_t(before.SP + 4);
            want.CS = 0x32AA;
            EXPECT_EQ(m.traces, std::vector<uint32_t>{0x3A870000u + off});
            EXPECT_EQ(m.blocks, std::vector<uint16_t>{off}) << "charged at its own offset";
        }
        EXPECT_TRUE(cpu_regs == want) << slot;
        EXPECT_EQ(cpu_cycles - cycles, answered ? 1u : 0u) << slot;
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(), cpu_memory)) << slot;
    }
    EXPECT_EQ(Cga::cs::null_driver, (Far{0x0000, 0x32AA}));
}

TEST(CgaDispatch, AnswersFalseAndChangesNothingOffEntries) {
    struct Case {
        uint16_t cs, ip;
        const char* why;
    };
    const Case cases[] = {
        {0x16D9, 0x15D7, "inside fight_scale_word"},
        {0x32AA, 0x0001, "between two null driver slots"},
        {0x32AA, 0x0045, "past the null driver's last slot"},
        {0x2D1D, 0x0A6D, "inside the DOS-error mapper"},
        {0x0000, 0x0000, "below every key"},
        {0xFFFF, 0xFFFF, "above every key"},
    };
    for (const Case& c : cases) {
        M m;
        Routine::push(0x1111);
        Routine::push(0x2222);
        const RegisterBlock before = cpu_regs;
        const uint64_t cycles = cpu_cycles;
        EXPECT_FALSE(kit_dispatch<Cga>(c.cs, c.ip)) << c.why;
        EXPECT_TRUE(cpu_regs == before) << c.why;
        EXPECT_EQ(cpu_cycles, cycles) << c.why;
        EXPECT_TRUE(m.traces.empty()) << c.why;
    }
}


TEST(CgaRoutineTable, IdentitiesFollowTheRuntimeNumbering) {
    EXPECT_EQ(Here<Cga>::far_to(Rid::game_main), (Far{0x0000, 0x0823}));
    EXPECT_EQ(Here<Cga>::far_to(Rid::timer_isr), (Far{0x0EF3, 0x22FF}));
    EXPECT_EQ(Here<Cga>::far_to(Rid::rtl_startup), (Far{0x001A, 0x2D1D}));
    // The names the shared modules call bind to the CGA program's own rows.
    EXPECT_EQ(Rid::gfx_init_video, Rid::gfx_init_video_mode_cga);
    EXPECT_EQ(Rid::input_add_hotkey, Rid::input_bind_key);
    EXPECT_EQ(Rid::game_empty_routine, Rid::game_null_hotkey);
    EXPECT_EQ(Rid::snd_set_channel_end_callback, Rid::snd_set_end_callback);
}

// The run-time library's DOS-error mapper answers its near call and
// returns: no unknown-call stop.
TEST(CgaRoutineTable, TheDosErrorMapperAnswersItsNearCall) {
    M m;
    testing::internal::CaptureStderr();
    CallResult r = m.run(
        [] {
            Here<Cga> R{Rid::rtl_sprintf};
            R.call_near(Rid::rtl_map_dos_error);
            R.ret_far();
        },
        RoutineKind::FAR, {});
    EXPECT_TRUE(r.returned);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The entries that lie inside other instructions or in code-segment data stop
// as code not translated, at their own place, whatever IP the caller left.
TEST(CgaRoutineTable, TheUntranslatedEntriesStopAtTheirOwnPlace) {
    for (const Rid rid : {Rid::gfx_rle_clipped_stray_cga, Rid::sys_code_data_entry, Rid::gfx_fill_stray_stop_cga,
                          Rid::seq_note_on_table_tail}) {
        M m;
        const Far at = M::far_to(rid);
        cpu_ip = uint16_t(at.off ^ 0x5A5A);
        testing::internal::CaptureStderr();
        const CallResult r = m.call(rid);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r.stopped) << std::hex << at.off;
        EXPECT_EQ(cpu_stop_place.kind, CpuStopKind::UNTRANSLATED) << std::hex << at.off;
        EXPECT_EQ(cpu_stop_place.cs, at.seg) << std::hex << at.off;
        EXPECT_EQ(cpu_stop_place.ip, at.off) << std::hex << at.off;
    }
}

}  // namespace JABWELL_TEST_ID
