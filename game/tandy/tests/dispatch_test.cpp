// The Tandy program's dispatcher, its routine table and the routines it
// holds, each against its own row.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;

// The target of the next dispatch, and whether a continuation's frame
// (BP, SI and DI saved as its routine left them) is built before it.
uint16_t target_cs, target_ip;
bool with_frame;
bool dispatched;

// Runs the dispatcher as a far call through a pointer does, from the
// fixture's call: its return address is already pushed.
void dispatch_here() {
    if (with_frame) {
        Routine::push(cpu_regs.BP);
        cpu_regs.BP = cpu_regs.SP;
        Routine::push(0x5151);  // SI
        Routine::push(0xD1D1);  // DI
        cpu_regs.SI = cpu_regs.DI = 0;
    }
    dispatched = kit_dispatch<Tandy>(target_cs, target_ip);
}

CallResult dispatch(M& m, Rid id, std::initializer_list<FixtureArg> args, bool frame = false) {
    target_cs = kit_runtime_cs(Tandy::addr[size_t(id)].seg);
    target_ip = Tandy::addr[size_t(id)].off;
    with_frame = frame;
    dispatched = false;
    return m.run(dispatch_here, RoutineKind::FAR, args);
}

TEST(TandyDispatch, KeysAreTheRuntimeAddresses) {
    M m;
    struct Case {
        uint16_t cs, ip;
        bool found;
        const char* why;
    };
    const Case cases[] = {
        {0x0823, 0x0000, true, "game_main"},
        {0x1000, 0x0000, false, "the DOS program's own numbering"},
        {0x0823, 0x0001, false, "inside game_main"},
        {0x2CC7, 0x001A, true, "the run-time start-up"},
        {0x230F, 0x0F37, true, "the timer interrupt"},
        {0x230F, 0x0940, true, "the critical-error gate"},
        {0x21D8, 0x0008, true, "surf_copy_back_buffer_rect"},
        {0x3251, 0x0000, true, "the null driver's slot 0"},
        {0x0000, 0x0000, false, "below every key"},
        {0xFFFF, 0xFFFF, false, "above every key"},
    };
    static size_t reached;
    for (const Case& c : cases) {
        std::fill(std::begin(Tandy::fn), std::end(Tandy::fn), +[] { ++reached; });
        reached = 0;
        if (c.cs == 0x3251) {
            Routine::push(0x1111);
            Routine::push(0x2222);
        }
        EXPECT_EQ(kit_dispatch<Tandy>(c.cs, c.ip), c.found) << c.why;
        EXPECT_EQ(reached, c.found && c.cs != 0x3251 ? 1u : 0u) << c.why;
    }
    EXPECT_EQ(Tandy::cs::null_driver, (Far{0x0000, 0x3251}));
    EXPECT_EQ(Here<Tandy>::id_of(Rid::timer_isr), 0x2AEC0F37u);
}

// The rows written so far (the dispatcher's answer for every row is the
// shared DispatchTable test's).
TEST(TandyDispatch, TheWrittenRowsAreTheFramesOwn) {
    size_t written = 0;
    for (size_t i = 0; i < Tandy::routine_count; ++i)
        written += Tandy::addr[i].seg != Tandy::null_driver_seg && Tandy::fn[i] != nullptr;
    // game_main, game_init_sound, the run-time start-up and the held routines;
    // the system services; the memory manager, files, resources, decoders and
    // debug console; the sound interface and the sequencer; the renderer; the
    // 3D math and scene set-up; the geometry; the main module, the toolkit
    // and the mouse; the small modules; the figures and the ring; the fight;
    // the menus, options and bouts with the library's remainder; the boxer
    // and career screens; the cameras, the 3D display, the scene's
    // composition, the arena and the presentation.
    EXPECT_EQ(written, 916u);
}

// Only slots 0, 21 and 22 of the null driver have cases, each a far return;
// the others answer false and change nothing.
TEST(TandyDispatch, NullDriverAnswersSlotsZeroTwentyOneAndTwentyTwo) {
    for (uint16_t slot = 0; slot <= 23; ++slot) {
        M m;
        cpu_regs.AX = 0x1234;
        Routine::push(0x1111);
        Routine::push(0x2222);
        RegisterBlock before = cpu_regs;
        const uint16_t off = uint16_t(3 * slot);
        const bool known = slot == 0 || slot == 21 || slot == 22;
        EXPECT_EQ(kit_dispatch<Tandy>(0x3251, off), known) << slot;
        RegisterBlock want = before;
        if (known) {
            want.SP = uint16_t(before.SP + 4);
            want.CS = 0x3251;
            EXPECT_EQ(m.traces, std::vector<uint32_t>{0x3A2E0000u + off});
        }
        EXPECT_TRUE(cpu_regs == want) << slot;
    }
    M m;
    EXPECT_FALSE(kit_dispatch<Tandy>(0x3251, 0x0001)) << "between slots";
}

// Each held routine through the dispatcher: its trace report, its effect,
// a balanced stack.
constexpr uint16_t P_AT = 0x0700;  // the test's own word

TEST(TandyDispatch, HeldRoutinesDoWhatTheirRowsSay) {
    struct Case {
        Rid id;
        std::vector<uint16_t> args;
        bool frame;
        std::function<void(M&)> setup;
        std::function<void(M&, const CallResult&)> check;
    };
    const std::vector<Case> cases = {
        {Rid::game_null_handler, {}, false, {}, [](M& m, const CallResult&) { EXPECT_EQ(m.writes(), ByteRanges{}); }},
        {Rid::fight_scale_word, {P_AT, 0x2000}, false,
         [](M& m) {
             m.set_ds_word(P_AT, 0x0100);
             m.fake(Rid::geo_fixmul).action = [] { cpu_regs.AX = 0x0080; };
         },
         [](M& m, const CallResult& r) {
             EXPECT_EQ(m.ds_word(P_AT), 0x0080);
             EXPECT_EQ(r.regs.AX, 0x0080);
             EXPECT_EQ(r.regs.BX, P_AT);
         }},
        {Rid::fight_set_computer_far, {1, 7}, false,
         [](M& m) { m.fake(Rid::ctl_set_computer).action = [] { cpu_regs.AX = 0x4444; }; },
         [](M&, const CallResult& r) { EXPECT_EQ(r.regs.AX, 0x4444); }},
        {Rid::sys_return_8_tandy, {}, false, {}, [](M&, const CallResult& r) { EXPECT_EQ(r.regs.AX, 8); }},
        {Rid::geo_clip_return_zero_tandy, {}, true, {},
         [](M&, const CallResult& r) {
             EXPECT_EQ(r.regs.AX, 0);
             EXPECT_EQ(r.regs.ZF, 1);
             EXPECT_EQ(r.regs.SI, 0x5151);
             EXPECT_EQ(r.regs.DI, 0xD1D1);
         }},
        {Rid::sys_mono_set_attribute, {0x1270}, false, {},
         [](M& m, const CallResult&) { EXPECT_EQ(m.byte(Tandy::dgroup, 0x70A0), 0x70); }},
        {Rid::geo_scale_by_focal_y, {0x0300}, false, [](M& m) { m.set_ds_word(0x7140, 0x1000); },
         [](M&, const CallResult& r) {
             EXPECT_EQ(r.regs.DX, 0x0030);
             EXPECT_EQ(r.regs.AX, 0x0000);
             EXPECT_EQ(r.regs.CF, 1);
         }},
        {Rid::geo_muldiv_focal_x, {0x0300, 7}, false, [](M& m) { m.set_ds_word(0x713E, 0x0100); },
         [](M&, const CallResult& r) {
             EXPECT_EQ(r.regs.AX, 0x30000 / 7);
             EXPECT_EQ(r.regs.DX, 0x30000 % 7);
         }},
        {Rid::geo_muldiv_focal_y, {0x0010, 0x0100}, false, [](M& m) { m.set_ds_word(0x7140, 0x0040); },
         [](M&, const CallResult& r) { EXPECT_EQ(r.regs.AX, 0x0004); }},
        {Rid::gfx_set_text_cursor, {40, 100}, false, [](M& m) { m.set_ds_word(0x7180, 0x5000); },
         [](M& m, const CallResult& r) {
             EXPECT_EQ(m.word(0x5000, 0x0008), 40);
             EXPECT_EQ(m.word(0x5000, 0x000A), 100);
             EXPECT_EQ(r.regs.AX, 100);
         }},
        {Rid::mod_joy_select_second, {}, false, [](M& m) { m.poke(Tandy::dgroup, 0x6F16, {0x03}); },
         [](M& m, const CallResult&) { EXPECT_EQ(m.byte(Tandy::dgroup, 0x6F16), 0x02); }},
        {Rid::rtl_srand, {0x1234}, false, [](M& m) { m.set_ds_dword(0x8A4C, 0xFFFFFFFF); },
         [](M& m, const CallResult& r) {
             EXPECT_EQ(m.ds_dword(0x8A4C), 0x00001234u);
             EXPECT_EQ(r.regs.AX, 0x1234);
         }},
        {Rid::rtl_free, {0x0802}, false, [](M& m) { m.poke(Tandy::dgroup, 0x0800, {0x40}); },
         [](M& m, const CallResult& r) {
             EXPECT_EQ(m.byte(Tandy::dgroup, 0x0800), 0x41);
             EXPECT_EQ(r.regs.BX, 0x0802);
         }},
        {Rid::rtl_free, {0}, false, {}, [](M& m, const CallResult&) { EXPECT_EQ(m.writes(), ByteRanges{}); }},
        {Rid::snd_set_end_callback, {2, 0x1234, 0x5678}, false, {},
         [](M& m, const CallResult&) {
             EXPECT_EQ(m.ds_word(0x9D3A + 2 * 0x4C + 0x48), 0x1234);
             EXPECT_EQ(m.ds_word(0x9D3A + 2 * 0x4C + 0x4A), 0x5678);
         }},
        {Rid::snd_channel_last_key, {5}, false, [](M& m) { m.poke(Tandy::dgroup, 0xAE53, {0x9C}); },
         [](M&, const CallResult& r) { EXPECT_EQ(r.regs.AX, 0x009C); }},
        {Rid::snd_end_voice_note, {3}, false, [](M& m) { m.set_ds_word(0xCED4 + 3 * 0x2E + 0x0E, 0x7777); },
         [](M& m, const CallResult& r) {
             const uint16_t rec = 0xCED4 + 3 * 0x2E;
             EXPECT_EQ(r.regs.AX, rec);
             EXPECT_EQ(r.regs.BX, rec);
             EXPECT_EQ(m.ds_word(rec + 0x0C), 1);
             EXPECT_EQ(m.ds_word(rec + 0x0E), 0);
         }},
        {Rid::cam_set_auto_zoom, {0x0001}, false, {},
         [](M& m, const CallResult&) { EXPECT_EQ(m.ds_word(0xA7EC), 1); }},
        {Rid::surf_set_flip_present, {0x0009}, false, [](M& m) { m.set_ds_word(0x680E, 1); },
         [](M& m, const CallResult&) { EXPECT_EQ(m.ds_word(0xA84C), 9); }},
        {Rid::surf_set_flip_present, {0x0009}, false, {},
         [](M& m, const CallResult&) { EXPECT_EQ(m.ds_word(0xA84C), 0) << "only while DS:680E is set"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(c.id)].name);
        M m;
        if (c.setup) c.setup(m);
        CallResult r;
        switch (c.args.size()) {
        case 0: r = dispatch(m, c.id, {}, c.frame); break;
        case 1: r = dispatch(m, c.id, {c.args[0]}, c.frame); break;
        case 2: r = dispatch(m, c.id, {c.args[0], c.args[1]}, c.frame); break;
        default: r = dispatch(m, c.id, {c.args[0], c.args[1], c.args[2]}, c.frame); break;
        }
        EXPECT_TRUE(dispatched);
        EXPECT_TRUE(r.returned);
        ASSERT_FALSE(m.traces.empty());
        EXPECT_EQ(m.traces.front(), Here<Tandy>::id_of(c.id));
        EXPECT_EQ(r.regs.CS, kit_runtime_cs(Tandy::addr[size_t(c.id)].seg));
        c.check(m, r);
    }
}

// The held routines whose every instruction is known, one cycle each: the
// clipper's zero exit (XOR AX,AX; POP DI; POP SI; MOV SP,BP; POP BP;
// RETF), the 8 return (PUSH BP; MOV BP,SP; MOV AX,8; POP BP; RETF) and
// the stick select (AND; RETF).
TEST(TandyDispatch, HeldRoutinesChargeTheirInstructions) {
    const std::tuple<Rid, bool, uint64_t> cases[] = {
        {Rid::geo_clip_return_zero_tandy, true, 6},
        {Rid::sys_return_8_tandy, false, 5},
        {Rid::mod_joy_select_second, false, 2},
    };
    for (const auto& [id, frame, cycles] : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(id)].name);
        M m;
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(dispatch(m, id, {}, frame).returned);
        EXPECT_EQ(cpu_cycles - start, cycles);
    }
}

// The sine's quadrant-3 path, entered with the sine's frame (BP pushed and
// set) and the step in AX: BX = (100h - step) x 2 with the shift's flags,
// AX the table word negated with NEG's, BP popped, far return; seven
// instructions.
TEST(TandyDispatch, TheSinesQuadrantThreePathChargesItsSevenInstructions) {
    M m;
    m.set_ds_word(uint16_t(Tandy::ds::geo_sine_table + 2 * (0x100 - 0x40)), 0x2D41);
    const uint64_t start = cpu_cycles;
    const CallResult r = m.run(
        [] {
            Routine::push(cpu_regs.BP);
            cpu_regs.BP = cpu_regs.SP;
            cpu_regs.AX = 0x40;
            Tandy::fn[size_t(Rid::geo_negated_entry_tandy)]();
        },
        RoutineKind::FAR, {});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.BX, 2 * (0x100 - 0x40));
    EXPECT_EQ(r.regs.AX, uint16_t(-0x2D41));
    EXPECT_EQ(r.regs.CF, 1);  // NEG of a word other than 0
    EXPECT_EQ(cpu_cycles - start, 7u);
}

// The held routines that call on: in order, with their return places. A
// module stub's tail (ADD SP,4; POP BP; RETF) is the block at its return.
TEST(TandyDispatch, HeldRoutinesCallThroughTheTable) {
    struct Case {
        Rid id;
        std::vector<Rid> callees;
        std::vector<uint16_t> second_args;  // each callee's second word, where it has one
        std::vector<uint16_t> returns;      // the offset each call pushed
        uint64_t tail;                      // the charge of the block at the last return (0: not a stub)
    };
    const Case cases[] = {
        {Rid::fight_exit_cleanup, {Rid::ctl_shutdown, Rid::scene_free_models}, {}, {0x3FF5, 0x3FFA}, 0},
        {Rid::fight_set_computer_far, {Rid::ctl_set_computer}, {}, {0x4872}, 0},
        {Rid::gfx_shape_module_entry_tandy, {Rid::gfx_shape_module_body_tandy}, {0}, {0x0027}, 3},
        {Rid::mod_load_rle_picture_opt, {Rid::mod_picture_module_body}, {0}, {0x0023}, 3},
        {Rid::mod_load_resource, {Rid::mod_shape_screen_body}, {1}, {0x0080}, 3},
        {Rid::mod_load_resource_opt, {Rid::mod_shape_screen_body}, {0}, {0x0093}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(c.id)].name);
        M m;
        std::vector<Fake*> fakes;
        std::vector<uint16_t> returns;
        for (Rid callee : c.callees) {
            fakes.push_back(&m.fake(callee));
            fakes.back()->action = [&m, &returns] { returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP)); };
        }
        EntryCharge charge;
        CallResult r = dispatch(m, c.id, {uint16_t(0x0ABC)});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(returns, c.returns);
        if (c.tail) {
            EXPECT_EQ(charge.block_at(c.returns.back()), c.tail) << "the tail at the return";
        }
        for (size_t i = 0; i < fakes.size(); ++i) {
            ASSERT_EQ(fakes[i]->count(), 1u);
            if (i < c.second_args.size()) {
                EXPECT_EQ(fakes[i]->arg(0, 0), 0x0ABC);
                EXPECT_EQ(fakes[i]->arg(0, 1), c.second_args[i]);
            }
        }
    }
}

// The exit handlers: the saved vectors go back through DOS.
TEST(TandyDispatch, ExitHandlersPutTheSavedVectorsBack) {
    {
        M m;
        m.poke_word(0x230F, 0x0938, 0x0123);  // the saved int 24h vector: offset, segment
        m.poke_word(0x230F, 0x093A, 0x4567);
        uint16_t ds = 0, dx = 0;
        m.on_int(0x21, [&] { ds = cpu_regs.DS, dx = cpu_regs.DX; });
        CallResult r = dispatch(m, Rid::sys_restore_critical_handler, {});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(m.ints, (std::vector<std::pair<uint8_t, uint16_t>>{{0x21, 0x2524}}));
        EXPECT_EQ(ds, 0x4567);
        EXPECT_EQ(dx, 0x0123);
        EXPECT_EQ(r.regs.DS, Tandy::dgroup);
    }
    {
        M m;
        m.set_ds_word(0x688C, 0x0F00);  // segment, then offset
        m.set_ds_word(0x688E, 0x0042);
        uint16_t ds = 0, dx = 0;
        m.on_int(0x21, [&] { ds = cpu_regs.DS, dx = cpu_regs.DX; });
        CallResult r = dispatch(m, Rid::sys_restore_divide_handler, {});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(m.ints, (std::vector<std::pair<uint8_t, uint16_t>>{{0x21, 0x2500}}));
        EXPECT_EQ(ds, 0x0F00);
        EXPECT_EQ(dx, 0x0042);
    }
}

// A zero divisor or a quotient above FFFFh stops at the DIV's own place.
TEST(TandyDispatch, ScaleRatiosStopWithTheDivideErrorAtTheirDiv) {
    M m;
    m.set_ds_word(0x713E, 0x0100);
    testing::internal::CaptureStderr();
    CallResult r = dispatch(m, Rid::geo_muldiv_focal_x, {uint16_t(0x0300), uint16_t(0)});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.stopped);
    EXPECT_NE(err.find("rekode: divide error at 230F:3859"), std::string::npos) << err;
    M m2;
    m2.set_ds_word(0x7140, 0x0100);
    testing::internal::CaptureStderr();
    r = dispatch(m2, Rid::geo_muldiv_focal_y, {uint16_t(0x0300), uint16_t(2)});
    err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.stopped) << "quotient 18000h";
    EXPECT_NE(err.find("rekode: divide error at 230F:3867"), std::string::npos) << err;
}

// The continuations leave the frames they were entered with.
TEST(TandyDispatch, ContinuationsLeaveTheirFrames) {
    {
        M m;  // ADD SP,0Ch, then DI, SI and BP
        for (Rid id : {Rid::gfx_tail_drop12, Rid::sys_tail_drop12}) {
            static bool frame_done;
            target_cs = 0x230F, target_ip = Tandy::addr[size_t(id)].off;
            frame_done = false;
            CallResult r = m.run(
                [] {
                    Routine::push(cpu_regs.BP);
                    cpu_regs.BP = cpu_regs.SP;
                    Routine::push(0x5151);
                    Routine::push(0xD1D1);
                    cpu_regs.SP = uint16_t(cpu_regs.SP - 0x0C);
                    frame_done = kit_dispatch<Tandy>(target_cs, target_ip);
                },
                RoutineKind::FAR, {});
            EXPECT_TRUE(frame_done);
            EXPECT_TRUE(r.returned) << Tandy::addr[size_t(id)].name;
            EXPECT_EQ(r.regs.SI, 0x5151);
            EXPECT_EQ(r.regs.DI, 0xD1D1);
        }
    }
    {
        M m;  // minus the sine table's word at 256 - AX, then BP and a far return
        m.set_ds_word(0x7FCE + 2 * 0xC0, 0x1234);
        CallResult r = m.run(
            [] {
                Routine::push(cpu_regs.BP);
                cpu_regs.BP = cpu_regs.SP;
                cpu_regs.AX = 0x0040;
                kit_dispatch<Tandy>(0x230F, 0x3811);
            },
            RoutineKind::FAR, {});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.regs.BX, 0x0180);
        EXPECT_EQ(r.regs.AX, 0xEDCC);
        EXPECT_EQ(r.regs.CF, 1);
    }
    {
        M m;  // the run-time library's return: with carry, the error mapped and FFFFh
        Fake& map = m.fake(Rid::rtl_map_dos_error);
        for (uint8_t carry : {0, 1}) {
            static uint8_t cf;
            cf = carry;
            CallResult r = m.run(
                [] {
                    Routine::push(cpu_regs.BP);
                    cpu_regs.BP = cpu_regs.SP;
                    cpu_regs.AX = 0x0005;
                    cpu_regs.CF = cf;
                    kit_dispatch<Tandy>(0x2CC7, 0x0A59);
                },
                RoutineKind::FAR, {});
            EXPECT_TRUE(r.returned);
            EXPECT_EQ(r.regs.AX, carry ? 0xFFFF : 0x0005);
            EXPECT_EQ(map.count(), carry ? 1u : 0u);
        }
    }
    {
        M m;  // the memory manager's failed search: the message and the block's segment
        Fake& fatal = m.fake(Rid::sys_fatal_error);
        fatal.action = [] { cpu_exit_program(1); };
        CallResult r = m.run(
            [] {
                Routine::push(cpu_regs.BP);
                cpu_regs.BP = cpu_regs.SP;
                kit_dispatch<Tandy>(0x230F, 0x25C0);
            },
            RoutineKind::FAR, {uint16_t(0x1111), uint16_t(0x2222)});
        EXPECT_TRUE(r.exited);
        ASSERT_EQ(fatal.count(), 1u);
        EXPECT_EQ(fatal.arg(0, 0), 0x7009);
        EXPECT_EQ(fatal.arg(0, 1), 0x2222);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The 8 return's eight bytes before the next entry hold a BP frame round
// MOV AX,8 and no two-instruction form: the caller's BP is pushed below the
// return address and comes back, and AX is 8.
TEST(TandyDispatch, TheEightReturnKeepsABpFrame) {
    const uint16_t saved_bp = uint16_t(M::STACK_TOP - 4 - 2);
    M m;
    m.poke_word(Tandy::dgroup, saved_bp, 0xEEEE);
    cpu_regs.BP = 0x5A5A;
    EntryCharge charge;
    const CallResult r = m.call(Rid::sys_return_8_tandy);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 8);
    EXPECT_EQ(r.regs.BP, 0x5A5A);
    EXPECT_EQ(m.word(Tandy::dgroup, saved_bp), 0x5A5A) << "the caller's BP, pushed";
    EXPECT_EQ(charge.charges(), std::vector<uint64_t>{5});
}

}  // namespace JABWELL_TEST_ID
