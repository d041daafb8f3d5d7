// The EGA program's frame: its flag helpers' edge cases, the rotates, the
// dispatcher and the small routines it carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "game/ega/program.h"
#include "game/kit/alu.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;

struct Flags {
    int cf, zf, sf, of, pf, af;
    bool operator==(const Flags&) const = default;
};
Flags flags() { return {cpu_regs.CF, cpu_regs.ZF, cpu_regs.SF, cpu_regs.OF, cpu_regs.PF, cpu_regs.AF}; }
void set_flags(int v) { cpu_regs.CF = cpu_regs.ZF = cpu_regs.SF = cpu_regs.OF = cpu_regs.PF = cpu_regs.AF = uint8_t(v); }
std::ostream& operator<<(std::ostream& o, const Flags& f) {
    return o << "CF" << f.cf << " ZF" << f.zf << " SF" << f.sf << " OF" << f.of << " PF" << f.pf << " AF" << f.af;
}

// The helpers' edge cases: result and every flag, from flags all 1 (or all 0).
TEST(EgaHelpers, EdgeCases) {
    struct Case {
        const char* what;
        int start;
        uint32_t (*op)();
        uint32_t result;
        Flags want;
    };
    const Case cases[] = {
        {"rt_shl16 count 0", 1, [] { return kit_shl16(0x8001, 0); }, 0x8001, {1, 1, 1, 1, 1, 1}},
        {"rt_shr16 count 32", 0, [] { return kit_shr16(0x8001, 32); }, 0x8001, {0, 0, 0, 0, 0, 0}},
        {"rt_shr16 count 16", 0, [] { return kit_shr16(0x8001, 16); }, 0, {1, 1, 0, 0, 1, 1}},
        {"rt_shr16 count 17", 1, [] { return kit_shr16(0xFFFF, 17); }, 0, {0, 1, 0, 0, 1, 1}},
        {"rt_shl16 count 16", 0, [] { return kit_shl16(0x0001, 16) & 0xFFFF; }, 0, {1, 1, 0, 1, 1, 1}},
        {"rt_neg16 8000h", 0, [] { return kit_neg16(0x8000) & 0xFFFF; }, 0x8000, {1, 0, 1, 1, 1, 0}},
        {"rt_neg16 0", 1, [] { return kit_neg16(0) & 0xFFFF; }, 0, {0, 1, 0, 0, 1, 0}},
        {"rt_sbb16 0 - FFFFh - 1", 1, [] { return kit_sbb16(0, 0xFFFF) & 0xFFFF; }, 0, {1, 1, 0, 0, 1, 1}},
        {"rt_mul8 10h x 10h", 0, [] { cpu_regs.AX = 0x0010; kit_mul8(0x10); return uint32_t(cpu_regs.AX); },
         0x0100, {1, 1, 0, 1, 0, 0}},
        {"rt_div16 7 / 2", 0, [] { cpu_regs.DX = 0; cpu_regs.AX = 7; kit_div16(2, 0); return uint32_t(cpu_regs.DX << 16 | cpu_regs.AX); },
         0x00010003, {1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        M m;
        set_flags(c.start);
        EXPECT_EQ(c.op(), c.result) << c.what;
        EXPECT_EQ(flags(), c.want) << c.what;
    }
}

TEST(EgaHelpers, DivisionsThatDoNotFitStop) {
    struct Case {
        uint16_t dx, ax, d;
        bool is_signed;
    };
    const Case cases[] = {{0x0001, 0x0000, 1, false}, {0x8000, 0x0000, 0xFFFF, true}, {0, 5, 0, false}};
    for (const Case& c : cases) {
        M m;
        static Case now;
        now = c;
        static const auto body = [] {
            Here<Ega> R{Rid::game_null_hotkey};
            cpu_regs.DX = now.dx;
            cpu_regs.AX = now.ax;
            if (now.is_signed) kit_idiv16(now.d, 0x0123);
            else kit_div16(now.d, 0x0123);
            R.ret_far();
        };
        m.install(Rid::game_null_hotkey, +body);
        testing::internal::CaptureStderr();
        CallResult r = m.call(Rid::game_null_hotkey);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.regs.AX, c.ax) << "registers as they were";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "rekode: divide error at 0823:0123\n");
    }
}

// The three rotates against the flags' meanings: CF is the bit rotated in,
// OF the top two bits of the result differing (ROR) or CF differing from
// the top bit (ROL); the other flags and the upper bits are kept.
TEST(EgaHelpers, RotatesByOne) {
    auto check = [](uint32_t a, int width, bool left) {
        const uint32_t mask = (1u << width) - 1, top = width - 1;
        set_flags(1);
        cpu_regs.CF = cpu_regs.OF = 0;
        uint32_t v = a & mask;
        uint32_t want = left ? ((v << 1) | (v >> top)) & mask : ((v >> 1) | (v << top)) & mask;
        uint32_t r = width == 8 ? kit_ror1_8(a) : left ? kit_rol1_16(a) : kit_ror1_16(a);
        ASSERT_EQ(r, (a & ~mask) | want) << a;
        int cf = left ? int(v >> top) : int(v & 1);
        int of = left ? int(((want >> top) ^ want) & 1) : int(((want >> top) ^ (want >> (top - 1))) & 1);
        ASSERT_EQ(flags(), (Flags{cf, 1, 1, of, 1, 1})) << a;
    };
    for (uint32_t a = 0; a < 256; a++) check(0xAB00 | a, 8, false);
    std::mt19937 rng(51);
    const uint32_t edges[] = {0, 1, 0x4000, 0x7FFF, 0x8000, 0xC000, 0xFFFF};
    for (uint32_t a : edges) {
        check(0x50000 | a, 16, false);
        check(0x50000 | a, 16, true);
    }
    for (int i = 0; i < 20000; i++) {
        uint32_t a = rng();
        check(a, 16, false);
        check(a, 16, true);
    }
}

// Runs the dispatcher as a far call through a pointer does.
bool dispatch_from_stack(uint16_t cs, uint16_t ip) {
    Routine::push(0x1111);
    Routine::push(0x2222);
    return kit_dispatch<Ega>(cs, ip);
}

TEST(EgaDispatch, RuntimeSegmentsAndMain) {
    M m;
    Fake& main = m.fake(Rid::game_main);
    EXPECT_TRUE(dispatch_from_stack(0x0823, 0x0000));
    EXPECT_EQ(main.count(), 1u);
    EXPECT_EQ(Here<Ega>::far_to(Rid::rtl_startup), (Far{0x001A, 0x30C5}));
    EXPECT_EQ(kit_runtime_cs(0x3E1C), 0x363F);
    EXPECT_EQ(Ega::cs::null_driver, (Far{0x000A, 0x363F}));
}

TEST(EgaDispatch, AnswersFalseAndChangesNothingOffEntries) {
    struct Case {
        uint16_t cs, ip;
        const char* why;
    };
    const Case cases[] = {
        {0x1000, 0x0000, "the game's numbering is not a runtime segment"},
        {0x0823, 0x0001, "inside game_main"},
        {0x363F, 0x0009, "below the null driver's slots"},
        {0x363F, 0x004F, "past them"},
        {0xFFFF, 0xFFFF, "above every key"},
    };
    for (const Case& c : cases) {
        M m;
        Routine::push(0x1111);
        Routine::push(0x2222);
        RegisterBlock before = cpu_regs;
        uint64_t cycles = cpu_cycles;
        EXPECT_FALSE(kit_dispatch<Ega>(c.cs, c.ip)) << c.why;
        EXPECT_TRUE(cpu_regs == before) << c.why;
        EXPECT_EQ(cpu_cycles, cycles) << c.why;
    }
}

// The timed box's inner entry (1519:397A) is known to the dispatcher: on the
// box's frame as it stands at its print, the text is printed at AX with the
// stack's top as colour and BH cleared, then the wait, the close and the
// box's own return.
constexpr uint16_t TAIL_TEXT = 0x4321, TAIL_COLOUR = 0x0203;
bool tail_dispatched;
void timed_box_at_print() {
    Here<Ega> R{Rid::career_timed_message_box};
    R.enter(0x44);
    R.push(TAIL_COLOUR);
    cpu_regs.AX = 183;
    cpu_regs.BX = 0xA5C3;
    tail_dispatched = kit_dispatch<Ega>(kit_runtime_cs(0x1519), 0x397A);
}

TEST(EgaDispatch, TheTimedBoxsTailPrintsWaitsAndClosesOnTheBoxsFrame) {
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2);  // the box's one argument
    M m;
    Fake& print = m.fake(Rid::game_print_centered);
    Fake& wait = m.fake(Rid::timer_wait_ticks);
    Fake& close = m.fake(Rid::career_close_message_frame);
    Fake& restore = m.fake(Rid::surf_restore_contexts);
    tail_dispatched = false;
    CallResult r = m.run(timed_box_at_print, RoutineKind::FAR, {TAIL_TEXT});
    ASSERT_TRUE(tail_dispatched);
    EXPECT_TRUE(r.returned);
    ASSERT_EQ(print.count(), 1u);
    EXPECT_EQ(print.arg(0, 0), TAIL_TEXT);
    EXPECT_EQ(print.arg(0, 1), 183);
    EXPECT_EQ(print.arg(0, 2), TAIL_COLOUR);
    EXPECT_EQ(print.calls[0].regs.BX, 0x00C3) << "BH cleared";
    ASSERT_EQ(wait.count(), 1u);
    EXPECT_EQ(wait.arg(0, 0), 40);
    EXPECT_EQ(wait.arg(0, 1), 0);
    ASSERT_EQ(close.count(), 1u);
    EXPECT_EQ(close.arg(0, 0), uint16_t(BP - 0x42));
    ASSERT_EQ(restore.count(), 1u);
    EXPECT_EQ(restore.arg(0, 0), uint16_t(BP - 0x3C));
}

// The null driver's slots 0, 2 to 13, 16, 21 and 22 are bare far returns
// with their own identities, AX and the flags kept; slots 1, 14, 15 and 17
// to 20 have no case: false, nothing changed.
TEST(EgaDispatch, NullDriverSlotsReturnAndKeepAxAndFlags) {
    for (uint16_t n = 0; n <= 22; n++) {
        const uint16_t off = uint16_t(0x000A + 3 * n);
        const bool answered = n == 0 || (n >= 2 && n <= 13) || n == 16 || n >= 21;
        M m;
        cpu_regs.AX = 0x1234;
        cpu_regs.CF = 1;
        cpu_regs.ZF = 1;
        Routine::push(0x1111);
        Routine::push(0x2222);
        RegisterBlock want = cpu_regs;
        if (answered) {
            want.SP = uint16_t(want.SP + 4);
            want.CS = 0x363F;
        }
        EXPECT_EQ(kit_dispatch<Ega>(0x363F, off), answered) << n;
        EXPECT_TRUE(cpu_regs == want) << n;
        EXPECT_EQ(m.traces, answered ? std::vector<uint32_t>{0x3E1C0000u + off} : std::vector<uint32_t>{}) << n;
    }
}

// The carried setters: arguments in, the word or byte they store.
TEST(EgaBodies, Setters) {
    struct Case {
        Rid id;
        std::vector<uint16_t> args;
        uint16_t at;
        uint16_t want;  // the word at DS:at (a byte compares its low byte)
        bool byte;
    };
    const Case cases[] = {
        {Rid::cam_set_auto_zoom, {0x0007}, Ega::ds::cam_auto_zoom_on, 0x0007, false},
        {Rid::sys_mono_set_attribute, {0x1270}, Ega::ds::mono_attribute, 0x70, true},
        {Rid::snd_set_music_volume, {0x0155}, Ega::ds::snd_music_volume, 0x55, true},
        {Rid::rtl_srand, {0xBEEF}, Ega::ds::rand_seed, 0xBEEF, false},
        {Rid::seq_set_output_channel, {2, 0x0109}, uint16_t(0x9C0D + 2 * 76), 0x09, true},
        {Rid::snd_set_end_callback, {3, 0x1111, 0x2222}, uint16_t(0x9C0E + 3 * 76), 0x1111, false},
        {Rid::snd_set_end_callback, {3, 0x1111, 0x2222}, uint16_t(0x9C10 + 3 * 76), 0x2222, false},
    };
    for (const Case& c : cases) {
        M m;
        m.set_ds_dword(Ega::ds::rand_seed, 0xFFFFFFFF);
        m.fake(Rid::snd_set_music_channels_volume);
        CallResult r;
        if (c.args.size() == 1) r = m.call(c.id, {c.args[0]});
        else if (c.args.size() == 2) r = m.call(c.id, {c.args[0], c.args[1]});
        else r = m.call(c.id, {c.args[0], c.args[1], c.args[2]});
        EXPECT_TRUE(r.returned) << Ega::addr[size_t(c.id)].name;
        const uint16_t got = c.byte ? uint16_t(m.ds_word(c.at) & 0xFF) : m.ds_word(c.at);
        EXPECT_EQ(got, c.want) << Ega::addr[size_t(c.id)].name;
    }
    M m;
    m.set_ds_dword(Ega::ds::rand_seed, 0xFFFFFFFF);
    m.call(Rid::rtl_srand, {uint16_t(5)});
    EXPECT_EQ(m.ds_dword(Ega::ds::rand_seed), 5u) << "the high word cleared";
}

// The flip flag is stored only while the paged mode is on.
TEST(EgaBodies, FlipPresentFollowsThePagedMode) {
    for (uint16_t mode : {0, 1}) {
        M m;
        m.set_ds_word(Ega::ds::alt_buffer_mode, mode);
        m.set_ds_word(Ega::ds::flip_present, 0x00AA);
        m.call(Rid::surf_set_flip_present, {uint16_t(3)});
        EXPECT_EQ(m.ds_word(Ega::ds::flip_present), mode ? 3 : 0x00AA);
    }
}

TEST(EgaBodies, ScaledProductsAndTheirDivideStops) {
    M m;
    m.set_ds_word(Ega::ds::scale_x, 300);
    m.set_ds_word(Ega::ds::scale_y, 0x8000);
    CallResult r = m.call(Rid::geo_muldiv_scale_x, {uint16_t(1000), uint16_t(7)});
    EXPECT_EQ(r.regs.AX, 300000 / 7);
    EXPECT_EQ(r.regs.DX, 300000 % 7);
    r = m.call(Rid::geo_mul_scale_y, {uint16_t(4)});
    EXPECT_EQ(r.regs.DX, 2);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(r.regs.CF, 1);
    struct Stop {
        Rid id;
        uint16_t b;
        const char* message;
    };
    const Stop stops[] = {
        {Rid::geo_muldiv_scale_x, 0, "rekode: divide error at 231A:3855\n"},
        {Rid::geo_muldiv_scale_y, 0, "rekode: divide error at 231A:3863\n"},
        {Rid::geo_muldiv_scale_y, 1, "rekode: divide error at 231A:3863\n"},  // 8000h x 2 does not fit
    };
    for (const Stop& s : stops) {
        M mm;
        mm.set_ds_word(Ega::ds::scale_x, 300);
        mm.set_ds_word(Ega::ds::scale_y, 0x8000);
        testing::internal::CaptureStderr();
        CallResult rr = mm.call(s.id, {uint16_t(2), s.b});
        EXPECT_TRUE(rr.stopped);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), s.message);
    }
}

TEST(EgaBodies, CallsPassTheirArgumentsOn) {
    struct Case {
        Rid id, callee;
        std::vector<uint16_t> args, passed;
    };
    const Case cases[] = {
        {Rid::fight_set_computer, Rid::ctl_set_computer, {4, 5}, {4, 5}},
        {Rid::gfx_picture_module_a_first, Rid::gfx_picture_module_a, {9}, {9, 0}},
        {Rid::gfx_picture_module_c_second, Rid::gfx_picture_module_c, {9}, {9, 1}},
    };
    for (const Case& c : cases) {
        M m;
        Fake& f = m.fake(c.callee);
        if (c.args.size() == 1) m.call(c.id, {c.args[0]});
        else m.call(c.id, {c.args[0], c.args[1]});
        ASSERT_EQ(f.count(), 1u);
        for (size_t i = 0; i < c.passed.size(); i++) EXPECT_EQ(f.calls[0].args[i], c.passed[i]);
    }
    M m;
    Fake& shut = m.fake(Rid::ctl_shutdown);
    Fake& models = m.fake(Rid::scene_free_models);
    EXPECT_TRUE(m.call(Rid::fight_shutdown_scene).returned);
    EXPECT_EQ(shut.count() + models.count(), 2u);
}

// Reached by a jump in the frame of the routine that made the DOS call:
// after an error the mapper runs and DX:AX is -1; the frame is closed either way.
TEST(EgaBodies, TheDosErrorReturnGivesMinusOneAfterAnError) {
    for (uint8_t cf : {0, 1}) {
        M m;
        Fake& map = m.fake(Rid::rtl_error);
        cpu_regs.BP = 0xB0B0;
        static uint8_t carry;
        carry = cf;
        static const auto body = [] {
            Routine::enter(4);
            cpu_regs.AX = 0x0012;
            cpu_regs.DX = 0x0034;
            cpu_regs.CF = carry;
            Ega::fn[size_t(Rid::rtl_tail_error_check)]();
        };
        CallResult r = m.run(+body, RoutineKind::FAR, {});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.regs.BP, 0xB0B0);
        EXPECT_EQ(map.count(), cf);
        EXPECT_EQ(r.regs.AX, cf ? 0xFFFF : 0x0012);
        EXPECT_EQ(r.regs.DX, cf ? 0xFFFF : 0x0034);
    }
}

// Jumped to from a search on its frame: the fatal error with the message and
// the search's second argument.
TEST(EgaBodies, TheUnknownBlockErrorStopsWithTheSearchedSegment) {
    M m;
    Fake& fatal = m.fake(Rid::sys_fatal_error);
    fatal.action = [] {
        cpu_regs.AX = 0x4C03;
        Routine::intr(0x21, Ip{0});
    };
    static const auto search = [] {
        Routine::enter(2);
        Ega::fn[size_t(Rid::mem_fail_unknown_block)]();
    };
    CallResult r = m.run(+search, RoutineKind::FAR, {0x1111, 0x4567});
    EXPECT_TRUE(r.exited);
    ASSERT_EQ(fatal.count(), 1u);
    EXPECT_EQ(fatal.arg(0, 0), Ega::ds::msg_block_not_found);
    EXPECT_EQ(fatal.arg(0, 1), 0x4567);
}

TEST(EgaBodies, SmallStores) {
    M m;
    m.set_ds_word(0x0500, 0x0400);
    m.fake(Rid::geo_fixmul).action = [] { cpu_regs.AX = 0x0123; };
    m.call(Rid::fight_fixmul_word, {uint16_t(0x0500), uint16_t(0x2000)});
    EXPECT_EQ(m.ds_word(0x0500), 0x0123);

    m.poke(Ega::dgroup, Ega::ds::joy_enabled, {0x07});
    m.call(Rid::mod_keep_flag_bit1);
    EXPECT_EQ(m.ds_word(Ega::ds::joy_enabled) & 0xFF, 0x02);

    m.poke(Ega::dgroup, 0x0600, {0x10});
    m.call(Rid::rtl_nfree, {uint16_t(0x0602)});
    EXPECT_EQ(m.ds_word(0x0600) & 0xFF, 0x11);
    m.call(Rid::rtl_nfree, {uint16_t(0)});

    // The record's offset by IMUL and ADD: in the one local word, AX and BX,
    // DX the product's high word.
    const struct {
        uint16_t i, high;
    } voices[] = {{2, 0x0000}, {0xFFFF, 0xFFFF}, {0x0800, 0x0001}};
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2);  // one argument
    for (auto v : voices) {
        const uint16_t p = uint16_t(Ega::ds::snd_voices + 46 * v.i);
        m.poke_word(Ega::dgroup, uint16_t(BP - 2), 0xEEEE);
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(Rid::snd_reset_voice_record, {v.i});
        // The frame with its local, MOV AX,46, IMUL, ADD, the local, MOV BX,AX,
        // two stores, MOV SP,BP, POP BP, RETF: thirteen instructions.
        EXPECT_EQ(cpu_cycles - before, 13u) << v.i;
        EXPECT_EQ(r.regs.AX, p) << v.i;
        EXPECT_EQ(r.regs.BX, p) << v.i;
        EXPECT_EQ(r.regs.DX, v.high) << v.i;
        EXPECT_EQ(m.ds_word(uint16_t(BP - 2)), p) << v.i;
        EXPECT_EQ(m.ds_word(uint16_t(p + 0x0C)), 1) << v.i;
        EXPECT_EQ(m.ds_word(uint16_t(p + 0x0E)), 0) << v.i;
    }

    m.set_ds_word(Ega::ds::text_state_seg, 0x5000);
    m.call(Rid::gfx_set_bitmap_position_ega, {uint16_t(11), uint16_t(22)});
    EXPECT_EQ(m.word(0x5000, 0x0008), 11);
    EXPECT_EQ(m.word(0x5000, 0x000A), 22);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The start runs the run-time start-up into game_main, past the timer's and
// the keyboard's installation, the memory manager's set-up, the Num Lock
// switch, the timing calibration and the mouse, through the disk gate of
// the first file into the loading of picture 15. The bare machine holds no
// picture file, so the picture's load ends in the fatal error, which waits
// for a key: the wait is where the test stops the run.
TEST(EgaStart, RunsIntoMainUntilThePictureCannotBeLoaded) {
    M m;
    Fake& wait = m.fake(Rid::input_wait_key);
    wait.action = [] { cpu_fatal(); };
    m.poke_text(0x07CA, 0x0000, "PATH=Z:\\");
    m.poke(0x07CA, 0x0009, {0, 1, 0});
    m.poke_text(0x07CA, 0x000C, "C:\\ZQKEGA.EXE");
    m.poke_word(0x0813, 0x2C, 0x07CA);
    const char tail[] = " n dsp7.drv d\r";
    m.poke(0x0813, 0x80, {uint8_t(sizeof tail - 2)});
    for (size_t i = 0; i + 1 < sizeof tail; i++) m.poke(0x0813, uint16_t(0x81 + i), {uint8_t(tail[i])});
    cpu_regs.DS = cpu_regs.ES = 0x0813;
    testing::internal::CaptureStderr();
    CallResult r = m.run(kit_entry<Ega>, RoutineKind::FAR, {});
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(wait.count(), 1u);
    ASSERT_GE(m.traces.size(), 2u);
    EXPECT_EQ(m.traces.front(), 0x38A2001Au);
    auto at = [&m](uint32_t id) { return std::find(m.traces.begin(), m.traces.end(), id); };
    EXPECT_NE(at(0x10000000u), m.traces.end()) << "game_main ran";
    EXPECT_LT(at(0x113B057Eu), at(0x113B000Au)) << "the disk gate of the first file, then picture 15";
    EXPECT_LT(at(0x113B000Au), at(0x37E80006u)) << "picture 15 loads through the shape module";
    EXPECT_LT(at(0x37E80006u), at(0x2AF700BEu)) << "the fatal error";
}

}  // namespace JABWELL_TEST_ID
