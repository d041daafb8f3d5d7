// The small routines the CGA dispatcher reaches: setters, the projection's
// scale helpers, calls handed on, module stubs, the tails that finish the
// frame of the routine that jumped to them, and the vector restorers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/cga/program.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;
using ds = Cga::ds;

// A segment number, not an offset: the cursor test stores it in text_state_seg and then reads the
// block through it.
constexpr uint16_t TEXT_STATE = 0x5000;  // the test's text state block
// The critical-error vector's saved words are poked into this code segment, where the restorer
// looks for them.
constexpr uint16_t SYSTEM_CS = 0x22FF;   // the system library's runtime segment

// Seeds memory with the row's before list, calls the routine and checks the after list. Seeds
// differ from the expected values where a store is checked, so a routine that stores nothing
// fails; where a store must not happen, the seed itself is expected back.
TEST(CgaHeld, SettersStoreTheirArgumentWhereTheRowSays) {
    // With byte set, just the low byte of value is written or compared; otherwise the whole word
    // is.
    struct Store {
        uint16_t off, value;
        bool byte;
    };
    struct Case {
        Rid rid;
        std::vector<uint16_t> args;
        std::vector<Store> before, after;
    };
    // The flip flag takes 5 with alt_buffer_mode at 1 and keeps its 9 in the row that does not set
    // the mode. The mono attribute keeps the low byte, 70h of 1270h. rtl_srand also clears the
    // word after the seed, hence the 5555h put there first. Voice record 2 lies at CFECh, so CFF8h
    // and CFFAh are its words at +0Ch and +0Eh. rtl_free marks the block in the header two bytes
    // before the pointer: 0102h sets bit 0 at 0100h, 40h to 41h.
    const Case cases[] = {
        {Rid::cam_set_slot_word, {0x1234}, {}, {{ds::cam_auto_zoom_on, 0x1234, false}}},
        {Rid::surf_set_flip_flag, {5}, {{ds::alt_buffer_mode, 1, false}}, {{ds::flip_present, 5, false}}},
        {Rid::surf_set_flip_flag, {5}, {{ds::flip_present, 9, false}}, {{ds::flip_present, 9, false}}},
        {Rid::sys_mono_set_attribute, {0x1270}, {}, {{ds::mono_attribute, 0x70, true}}},
        {Rid::rtl_srand, {0xBEEF}, {{0x8B12, 0x5555, false}}, {{0x8B10, 0xBEEF, false}, {0x8B12, 0, false}}},
        {Rid::snd_set_channel_end_callback, {3, 0x1234, 0x5678}, {}, {{0x9F26, 0x1234, false}, {0x9F28, 0x5678, false}}},
        {Rid::snd_voice_set_flags, {2}, {{0xCFFA, 7, false}}, {{0xCFF8, 1, false}, {0xCFFA, 0, false}}},
        {Rid::seq_set_channel_byte47, {2, 0x77}, {}, {{0x9ED9, 0x77, true}}},
        {Rid::rtl_free, {0x0102}, {{0x0100, 0x40, true}}, {{0x0100, 0x41, true}}},
    };
    for (const Case& c : cases) {
        const char* name = Cga::addr[size_t(c.rid)].name;
        M m;
        for (const Store& s : c.before) {
            if (s.byte) m.poke(Cga::dgroup, s.off, {uint8_t(s.value)});
            else m.set_ds_word(s.off, s.value);
        }
        // The arguments go in as a braced list, so their number has to be written out here. A row
        // needs one to three of them: an empty list would fall to the last branch and read past
        // the vector.
        CallResult r = c.args.size() == 1   ? m.call(c.rid, {c.args[0]})
                       : c.args.size() == 2 ? m.call(c.rid, {c.args[0], c.args[1]})
                                            : m.call(c.rid, {c.args[0], c.args[1], c.args[2]});
        ASSERT_TRUE(r.returned) << name;
        for (const Store& s : c.after) {
            if (s.byte) EXPECT_EQ(m.byte(Cga::dgroup, s.off), s.value) << name << " " << std::hex << s.off;
            else EXPECT_EQ(m.ds_word(s.off), s.value) << name << " " << std::hex << s.off;
        }
    }
}

// The calls share one machine, and what they leave in registers matters as much as what they
// store.
TEST(CgaHeld, ResultsInRegisters) {
    M m;
    CallResult r = m.call(Rid::snd_voice_set_flags, {2});
    EXPECT_EQ(r.regs.AX, 0xCFEC);
    // Records are 46 bytes apart: CF90h + 2 * 46 = CFECh, left in both AX and BX.
    EXPECT_EQ(r.regs.BX, 0xCFEC) << "record 2 starts at CF90h + 92";
    r = m.call(Rid::rtl_srand, {0xBEEF});
    EXPECT_EQ(r.regs.AX, 0xBEEF);
    m.poke(Cga::dgroup, uint16_t(ds::seq_last_key + 5), {0x9A});
    r = m.call(Rid::snd_channel_note_byte, {5});
    // The byte is widened with zeros: 9Ah has its top bit set, and a sign extension would have
    // given FF9Ah.
    EXPECT_EQ(r.regs.AX, 0x009A);
    m.set_ds_word(ds::text_state_seg, TEXT_STATE);
    // The block is reached through the segment in text_state_seg, so that word must be set first.
    // ES is left on the block and AX holds the second coordinate, the last one stored.
    r = m.call(Rid::gfx_set_text_cursor, {10, 20});
    EXPECT_EQ(m.word(TEXT_STATE, 0x0008), 10);
    EXPECT_EQ(m.word(TEXT_STATE, 0x000A), 20);
    EXPECT_EQ(r.regs.ES, TEXT_STATE);
    EXPECT_EQ(r.regs.AX, 20);
    // A null pointer has no header to mark. Earlier calls on this machine did store words, so the
    // empty list concerns this call alone.
    r = m.call(Rid::rtl_free, {0});
    EXPECT_TRUE(r.returned);
    EXPECT_TRUE(m.writes().empty()) << "free(0) changes no memory";

    // Odd values in AX and BP make a change by the routine visible.
    cpu_regs.AX = 0x1357;
    cpu_regs.BP = 0xB0B0;
    r = m.call(Rid::game_empty_routine);
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x1357) << "the muted command key does nothing";
    EXPECT_EQ(r.regs.BP, 0xB0B0);
    EXPECT_TRUE(m.writes().empty());
}

// The products are 32 bits wide in DX:AX, and the ratio helpers divide that whole product, leaving
// the quotient in AX and the remainder in DX.
TEST(CgaHeld, TheProjectionScalesMultiplyAndDivide) {
    M m;
    m.set_ds_word(ds::scale_x, 100);
    m.set_ds_word(ds::scale_y, 0x8000);
    // 3 * 8000h = 18000h, so DX is 1 and AX is 8000h. MUL sets the carry because the high half is
    // not zero.
    CallResult r = m.call(Rid::geo_scale_by_focal_y, {3});
    EXPECT_EQ(r.regs.DX, 0x0001);
    EXPECT_EQ(r.regs.AX, 0x8000);
    EXPECT_EQ(r.regs.CF, 1) << "flags as MUL leaves them";
    // 10 * 100 / 3 is 333, remainder 1.
    r = m.call(Rid::geo_scale_ratio_x, {10, 3});
    EXPECT_EQ(r.regs.AX, 333);
    EXPECT_EQ(r.regs.DX, 1);
    // 4 * 8000h = 20000h, whose low word is 0; the quotient 2000h comes out right only because the
    // high word takes part in the division.
    r = m.call(Rid::geo_scale_ratio_y, {4, 0x10});
    EXPECT_EQ(r.regs.AX, 0x2000);
    EXPECT_EQ(r.regs.DX, 0);

    struct Stop {
        Rid rid;
        uint16_t v, d;
        const char* message;
    };
    // A divide error has two causes. The first row divides by 0. The second forms FFFFh * FFFFh =
    // FFFE0001h and divides by 1, so the quotient does not fit in AX. The addresses differ because
    // each helper has its own DIV.
    const Stop stops[] = {
        {Rid::geo_scale_ratio_y, 5, 0, "rekode: divide error at 22FF:3823\n"},
        {Rid::geo_scale_ratio_x, 0xFFFF, 1, "rekode: divide error at 22FF:3815\n"},
    };
    for (const Stop& s : stops) {
        m.set_ds_word(ds::scale_x, 0xFFFF);
        testing::internal::CaptureStderr();
        r = m.call(s.rid, {s.v, s.d});
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), s.message);
    }
}

// The first argument is the offset of a word, the second the factor. The routine passes the word's
// value to the multiplier and stores the product back at that offset.
TEST(CgaHeld, FightScaleWordScalesTheWordInPlace) {
    M m;
    m.set_ds_word(0x0200, 0x1000);
    Fake& mul = m.fake(Rid::geo_fixmul);
    mul.action = [] {
        cpu_regs.AX = 0x0800;
        // The fake spoils BX, so the 0200h expected at the end shows that the routine loads the
        // pointer again after the call. A pointer kept in BX across the call would store to 9999h.
        cpu_regs.BX = 0x9999;
    };
    CallResult r = m.call(Rid::fight_scale_word, {0x0200, 0x2000});
    ASSERT_EQ(mul.count(), 1u);
    EXPECT_EQ(mul.arg(0, 0), 0x1000);
    EXPECT_EQ(mul.arg(0, 1), 0x2000);
    EXPECT_EQ(m.ds_word(0x0200), 0x0800);
    EXPECT_EQ(r.regs.AX, 0x0800);
    EXPECT_EQ(r.regs.BX, 0x0200);
}

// Calls handed on, with their arguments, in order; the stubs add their flag.
TEST(CgaHeld, WrappersAndStubsHandTheirCallOn) {
    // passed holds what the last callee receives, by position; for the stubs that is their own
    // argument and then the flag, 0 or 1.
    struct Case {
        Rid rid;
        std::vector<Rid> callees;
        std::vector<uint16_t> args, passed;
        std::vector<uint16_t> returns;  // the offset each call pushed (a stub's: 13 bytes on, 14 after MOV AX,1)
    };
    const Case cases[] = {
        {Rid::fight_exit_cleanup, {Rid::ctl_shutdown, Rid::scene_free_models}, {}, {}, {0x3FF5, 0x3FFA}},
        {Rid::fight_set_computer_far, {Rid::ctl_set_computer}, {1, 2}, {1, 2}, {0x4872}},
        {Rid::gfx_shape_module_stub, {Rid::gfx_load_shape_file_cga}, {7}, {7, 0}, {0x0021}},
        {Rid::mod_loader_stub, {Rid::mod_picture_load_flag_cga}, {8}, {8, 0}, {0x0023}},
        {Rid::mod_picture_load, {Rid::mod_picture_load_flag_cga}, {8}, {8, 1}, {0x0010}},
        {Rid::mod_table_loader_on, {Rid::mod_shape_load_flag_cga}, {9}, {9, 1}, {0x0086}},
        {Rid::mod_table_loader_off, {Rid::mod_shape_load_flag_cga}, {9}, {9, 0}, {0x0099}},
        {Rid::gfx_enter_shape_module_cga, {Rid::gfx_load_shape_file_cga}, {7}, {7, 1}, {0x000E}},
    };
    for (const Case& c : cases) {
        const char* name = Cga::addr[size_t(c.rid)].name;
        M m;
        std::vector<uint16_t> order, returns;
        std::vector<Fake*> fakes;
        for (Rid callee : c.callees) {
            const uint16_t i = uint16_t(fakes.size());
            fakes.push_back(&m.fake(callee));
            // At entry to the fake the top of the stack is the offset pushed by the call, which
            // tells where in the wrapper the call was made. The index is captured by value because
            // each fake needs its own. AX then names the callee: after two calls the wrapper must
            // return 4321h, the second one's.
            fakes.back()->action = [&m, &order, &returns, i] {
                order.push_back(i);
                returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP));
                cpu_regs.AX = uint16_t(0x4320 + i);
            };
        }
        CallResult r = c.args.empty()        ? m.call(c.rid)
                       : c.args.size() == 1 ? m.call(c.rid, {c.args[0]})
                                            : m.call(c.rid, {c.args[0], c.args[1]});
        ASSERT_TRUE(r.returned) << name;
        std::vector<uint16_t> in_order;
        for (uint16_t i = 0; i < c.callees.size(); ++i) in_order.push_back(i);
        EXPECT_EQ(order, in_order) << name;
        EXPECT_EQ(returns, c.returns) << name;
        // The rows with one argument are the stubs. fight_set_computer_far hands on two arguments
        // of its own and has no flag to check.
        if (c.args.size() == 1) {  // a stub pushes its flag through AX
            EXPECT_EQ(fakes.back()->calls.at(0).regs.AX, c.passed[1]) << name;
        }
        for (size_t i = 0; i < c.passed.size(); ++i) EXPECT_EQ(fakes.back()->arg(0, int(i)), c.passed[i]) << name;
        EXPECT_EQ(r.regs.AX, uint16_t(0x4320 + c.callees.size() - 1)) << name << ": the last callee's AX is the result";
    }
}

// The module stubs: seven instructions up to the call, ADD SP,4, POP BP
// and RETF after it, whose flags they leave.
TEST(CgaHeld, StubsChargeTheirTenInstructions) {
    // All three loaders are faked for each stub, so the loop need not know which one a stub calls.
    // The call splits the charge in two blocks, 7 before and 3 after.
    for (Rid rid : {Rid::gfx_shape_module_stub, Rid::mod_loader_stub, Rid::mod_picture_load, Rid::mod_table_loader_on,
                    Rid::mod_table_loader_off, Rid::gfx_enter_shape_module_cga}) {
        const char* name = Cga::addr[size_t(rid)].name;
        M m;
        m.fake(Rid::gfx_load_shape_file_cga);
        m.fake(Rid::mod_picture_load_flag_cga);
        m.fake(Rid::mod_shape_load_flag_cga);
        EntryCharge charge;
        CallResult r = m.call(rid, {uint16_t(8)});
        ASSERT_TRUE(r.returned) << name;
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{7, 3})) << name;
        // ADD SP,4 leaves a stack pointer that is not zero and so clears ZF; POP and RETF do not
        // touch the flags.
        EXPECT_FALSE(r.regs.ZF) << name;
    }
}

// One recorder serves both interrupts and keeps the registers of the latest one, so the running
// count of calls tells whether a new service was reached or old values are being read.
TEST(CgaHeld, VectorRestorersAndTheBackgroundColourCallTheirServices) {
    M m;
    uint16_t ax = 0, bx = 0, dx = 0, seg = 0, ip = 0;
    int calls = 0;
    // DS must be taken at the moment of the interrupt: the restorers load it with the vector's
    // segment and put the program's own back before they return.
    auto record = [&] {
        ++calls;
        ax = cpu_regs.AX, bx = cpu_regs.BX, dx = cpu_regs.DX, seg = cpu_regs.DS, ip = cpu_ip;
    };
    m.on_int(0x10, record);
    m.on_int(0x21, record);

    const uint64_t start = cpu_cycles;
    std::vector<uint16_t> places;
    CallResult r{};
    {
        // The recorder lives just for this call, so its places are copied out before the block
        // ends; the restorers that follow are not measured.
        EntryCharge charge;
        r = m.call(Rid::gfx_set_background_cga, {0x1203});
        places = charge.offsets();
    }
    EXPECT_EQ(calls, 1);
    // AH is 0Bh, the BIOS colour service. BX is 0003h from 1203h: BL takes the low byte, and BH
    // must be 0 to select the background colour.
    EXPECT_EQ(ax >> 8, 0x0B);
    EXPECT_EQ(bx, 0x0003) << "the colour's low byte";
    EXPECT_EQ(cpu_cycles - start, 8u) << "its frame, its three steps' four instructions and its far return";
    // Its 14 bytes up to 0180h hold the eight only with BH cleared by a
    // two-byte instruction: the INT returns to 017Eh, where POP BP and
    // RETF run.
    EXPECT_EQ(ip, 0x017E);
    EXPECT_EQ(places, (std::vector<uint16_t>{0x0172, 0x017E}));

    // DOS function 25h takes the vector number in AL and the handler in DS:DX, so the saved
    // segment must arrive in DS and the saved offset in DX; AX 2500h sets vector 0.
    m.set_ds_word(ds::divide_saved_seg, 0x1234);
    m.set_ds_word(ds::divide_saved_off, 0x5678);
    r = m.call(Rid::sys_restore_divide_vector);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ax, 0x2500);
    EXPECT_EQ(dx, 0x5678);
    EXPECT_EQ(seg, 0x1234);
    EXPECT_EQ(r.regs.DS, Cga::dgroup) << "DS comes back";

    // The restorer compares the two saved words with each other. With both at 0100h no interrupt
    // is made; with F000h in the second, DOS is asked to set vector 24h to F000:0100.
    m.poke_word(SYSTEM_CS, Cga::cs::crit_saved_vector, 0x0100);
    m.poke_word(SYSTEM_CS, uint16_t(Cga::cs::crit_saved_vector + 2), 0x0100);
    r = m.call(Rid::sys_restore_critical_error_vector);
    EXPECT_EQ(calls, 2) << "equal words leave vector 24h alone";
    m.poke_word(SYSTEM_CS, uint16_t(Cga::cs::crit_saved_vector + 2), 0xF000);
    r = m.call(Rid::sys_restore_critical_error_vector);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ax, 0x2524);
    EXPECT_EQ(dx, 0x0100);
    EXPECT_EQ(seg, 0xF000);
    EXPECT_EQ(r.regs.DS, Cga::dgroup);
}

// The tails have no frame of their own: a stand-in routine builds the frame
// they finish and jumps to them, and they return to its caller.
Rid tail;
void (*frame)();

TEST(CgaHeld, TailsFinishTheFrameThatJumpedToThem) {
    struct Case {
        Rid rid;
        void (*frame)();
        uint16_t si, di;
    };
    const Case cases[] = {
        {Rid::sys_tail_si_leave,
         [] {
             // SP ends six bytes below the saved SI, so the tail has to get back over that space
             // before it can restore SI and then BP.
             Routine::enter(0);
             Routine::push(0x5151);  // the saved SI
             cpu_regs.SP = uint16_t(cpu_regs.SP - 6);
         },
         0x5151, 0x0D0D},
        {Rid::sys_tail_di_si_bp,
         [] {
             // BP is pushed first and DI last, so the tail must pop DI, SI and BP in that order.
             // BP is then overwritten, so that the caller's B0B0h can come back from the stack
             // alone.
             Routine::push_regs(Reg::BP, Reg::SI, Reg::DI);
             cpu_regs.BP = 0x3333;
         },
         0x0505, 0x0D0D},
        {Rid::gfx_tail_drop12,
         [] {
             Routine::push_regs(Reg::BP, Reg::SI, Reg::DI);
             // The same frame with twelve more bytes below it, which the tail must drop before its
             // first pop; otherwise it would load registers from that space and return to a wrong
             // address.
             cpu_regs.SP = uint16_t(cpu_regs.SP - 12);
             cpu_regs.BP = 0x3333;
         },
         0x0505, 0x0D0D},
        {Rid::sys_tail_drop12,
         [] {
             Routine::push_regs(Reg::BP, Reg::SI, Reg::DI);
             cpu_regs.SP = uint16_t(cpu_regs.SP - 12);
             cpu_regs.BP = 0x3333;
         },
         0x0505, 0x0D0D},
    };
    for (const Case& c : cases) {
        const char* name = Cga::addr[size_t(c.rid)].name;
        M m;
        cpu_regs.BP = 0xB0B0;
        cpu_regs.SI = 0x0505;
        cpu_regs.DI = 0x0D0D;
        tail = c.rid;
        frame = c.frame;
        static const auto scramble = [] {
            frame();
            cpu_regs.SI = 0x1111;
            cpu_regs.DI = 0x2222;
            Cga::fn[size_t(tail)]();
        };
        CallResult r = m.run(+scramble, RoutineKind::FAR, {});
        EXPECT_TRUE(r.returned) << name;
        EXPECT_EQ(r.regs.BP, 0xB0B0) << name;
        EXPECT_EQ(r.regs.SI, c.si) << name;
        EXPECT_EQ(r.regs.DI, c.di == 0x0D0D && c.rid == Rid::sys_tail_si_leave ? 0x2222 : c.di) << name;
    }
}

// With carry clear the result in DX:AX passes through, 0034h:0012h, and the mapper is not called.
// With carry set the mapper is called once and both words become FFFFh, a 32-bit -1. The four
// bytes of locals are released either way.
TEST(CgaHeld, TheDosErrorReturnGivesMinusOneAfterAnError) {
    for (uint8_t cf : {0, 1}) {
        M m;
        Fake& map = m.fake(Rid::rtl_map_dos_error);
        cpu_regs.BP = 0xB0B0;
        tail = Rid::rtl_dos_error_return;
        frame = [] { Routine::enter(4); };
        static uint8_t carry;
        // Assigned on each pass, since a static keeps its value between passes; the lambda can
        // read it without a capture.
        carry = cf;
        static const auto body = [] {
            frame();
            cpu_regs.AX = 0x0012;
            cpu_regs.DX = 0x0034;
            cpu_regs.CF = carry;
            Cga::fn[size_t(tail)]();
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
TEST(CgaHeld, TheUnknownBlockErrorStopsWithTheSearchedSegment) {
    M m;
    Fake& fatal = m.fake(Rid::sys_fatal_error);
    // The fake ends the program through DOS function 4Ch with code 3, as a fatal error must not
    // return to the tail that called it. That is why the run is checked for exited and not for
    // returned.
    fatal.action = [] {
        cpu_regs.AX = 0x4C03;
        Routine::intr(0x21, Ip{0});
    };
    tail = Rid::mem_unknown_block_error;
    // The tail finds the segment through the search's BP frame, so enter must run first. The two
    // arguments differ, and 4567h reaching the error shows that the second one was read.
    static const auto search = [] {
        Routine::enter(2);
        Cga::fn[size_t(tail)]();
    };
    CallResult r = m.run(+search, RoutineKind::FAR, {0x1111, 0x4567});
    EXPECT_TRUE(r.exited);
    ASSERT_EQ(fatal.count(), 1u);
    EXPECT_EQ(fatal.arg(0, 0), ds::msg_block_not_found);
    EXPECT_EQ(fatal.arg(0, 1), 0x4567);
}

}  // namespace JABWELL_TEST_ID
