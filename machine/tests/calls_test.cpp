// Far calls through pointers, outside calls, the driver table and the
// run-time stops.
#include <csignal>
#include <cstdlib>
#include <string>

#include "machine/tests/fixture.h"

namespace JABWELL_TEST_ID {

// The dump switch for the stops: set (to a value) or gone.
// Sets the environment variable, or (null) removes it.
void set_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");  // an empty value removes it here
#else
    if (value) setenv(name, value, 1);
    else unsetenv(name);
#endif
}
void set_dump(const char* value) { set_env("JABWELL_DUMP", value); }

// abort() ends a Windows program with exit code 3 rather than a signal.
#ifdef _WIN32
const auto ABORTED = testing::ExitedWithCode(3);
#else
const auto ABORTED = testing::KilledBySignal(SIGABRT);
#endif

struct Served { uint8_t n; uint16_t cs, ip; };
std::vector<Served> g_served;
void serve(uint8_t n) { g_served.push_back({n, cpu_regs.CS, cpu_ip}); }
std::vector<uint16_t> g_footprints;
void footprint(uint16_t sp) { g_footprints.push_back(sp); }

// Initial vectors of the fake start memory: 08h F000:FEA5, 09h F000:E987,
// 10h F000:F065, 0Dh F000:FF57, 21h 0123:0456, 74h F000:E000, F000:CA60 and
// 0000:0000 shared by several; 0Fh, 70h, 77h and 78h at F000:EFxx.
int vector_of(uint16_t seg, uint16_t off) {
    uint32_t at = uint32_t(seg) << 16 | off;
    switch (at) {
    case 0xF000FEA5: return 0x08;
    case 0xF000E987: return 0x09;
    case 0xF000F065: return 0x10;
    case 0xF000FF57: return 0x0D;
    case 0xF000EF0F: return 0x0F;
    case 0xF000EF70: return 0x70;
    case 0xF000EF77: return 0x77;
    case 0xF000EF78: return 0x78;
    case 0x01230456: return 0x21;
    case 0xF000E000: return 0x74;
    case 0xF000CA60: case 0x00000000: return -2;
    default: return -1;
    }
}

int g_fma7_slot = -1;
bool fma7_entry(uint16_t off) {
    if (off % 3) return false;
    g_fma7_slot = off / 3;
    cpu_regs.SP = uint16_t(cpu_regs.SP + 4);  // its far return
    return true;
}

class CallsTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_served.clear();
        g_footprints.clear();
        cpu_links.bios_serve_interrupt = serve;
        cpu_links.dos_entry_stack_footprint = footprint;
        cpu_links.bios_vector_of_address = vector_of;
        cpu_outside_call_hook = cpu_outside_call;
        driver_table[1].entry = fma7_entry;
        cpu_regs.CS = 0x0900;
        cpu_ip = 0x0042;
    }
    void TearDown() override {
        driver_table[1].entry = nullptr;
        MachineTest::TearDown();
    }
    // What a PUSHF; CALL FAR leaves, or an interrupt entry: FLAGS, CS, IP.
    void push_frame(uint16_t flags) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 6);
        cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4), flags);
        cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2), 0x0900);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, 0x0042);
    }
};

TEST_F(CallsTest, AnIntStubRunsTheServiceAtTheStubsAddress) {
    cpu_memory[0x50100] = 0xCD;
    cpu_memory[0x50101] = 0x21;
    cpu_memory[0x50102] = 0xCB;
    cpu_regs.AX = 0x3000;
    cpu_regs.SP = uint16_t(cpu_regs.SP - 4);  // the caller's far return address
    cpu_far_call(0x5000, 0x0100);
    ASSERT_EQ(g_served.size(), 1u);
    EXPECT_EQ(g_served[0].n, 0x21);
    EXPECT_EQ(g_served[0].cs, 0x5000);
    EXPECT_EQ(g_served[0].ip, 0x0102);
    EXPECT_EQ(g_footprints, (std::vector<uint16_t>{0x0FF6}));
    EXPECT_EQ(cpu_regs.SP, 0x1000);
    EXPECT_EQ(cpu_regs.CS, 0x0900);
    EXPECT_EQ(cpu_ip, 0x0042);
}

// What the replay verifier is handed while a replay runs.
std::vector<std::string> g_replay;
void replay_event(uint16_t ip) {
    g_replay.push_back("event " + std::to_string(cpu_replay_count) + " " + std::to_string(cpu_regs.CS) + ":" +
                       std::to_string(ip));
    cpu_replay_next++;
}
void replay_excursion(const char* text, int32_t sp_adjust) {
    g_replay.push_back(std::string("excursion ") + text + " " + std::to_string(sp_adjust));
}
void replay_back() { g_replay.push_back("back"); }

TEST_F(CallsTest, WhileAReplayRunsStubsAreCountedAndServicesFramed) {
    g_replay.clear();
    cpu_links.replay_at_event = replay_event;
    cpu_links.replay_excursion_check = replay_excursion;
    cpu_links.replay_return_check = replay_back;
    cpu_replay_on = 1;
    cpu_replay_count = 7;
    cpu_replay_next = 7;
    cpu_memory[0x50100] = 0xCD;
    cpu_memory[0x50101] = 0x21;
    cpu_memory[0x50102] = 0xCB;
    cpu_regs.AX = 0x3000;
    cpu_regs.SP = uint16_t(cpu_regs.SP - 4);
    cpu_far_call(0x5000, 0x0100);
    cpu_set_program_range(0x0823, 0x3000);
    cpu_regs.SP = uint16_t(cpu_regs.SP - 4);
    cpu_far_call(0xF000, 0xFE6E);  // the BIOS's int 1Ah entry: outside the program
    EXPECT_EQ(g_replay, (std::vector<std::string>{"event 7 20480:256", "excursion int 21h AX=3000 6", "back",
                                                  "event 8 20480:258", "excursion call F000:FE6E AX=3000 0", "back"}));
    EXPECT_EQ(cpu_replay_count, 9u);
    EXPECT_EQ(replay_ip, 0x0102);
}

bool dispatch_seen;
bool dispatch_5000(uint16_t cs, uint16_t) { return dispatch_seen = (cs == 0x5000); }

TEST_F(CallsTest, TheDispatcherComesFirst) {
    cpu_dispatch_hook = dispatch_5000;
    cpu_memory[0x50100] = 0xCD;
    cpu_memory[0x50102] = 0xCB;
    cpu_far_call(0x5000, 0x0100);
    EXPECT_TRUE(dispatch_seen);
    EXPECT_TRUE(g_served.empty());
    EXPECT_EQ(cpu_regs.SP, 0x1000);
}

TEST_F(CallsTest, ARecordedDriverRunsItsSlot) {
    cpu_driver_read_hook("fma7.drv", 0x2F00, 0, 4000, 0);
    cpu_regs.SP = uint16_t(cpu_regs.SP - 4);
    cpu_far_call(0x2F00, 0x0006);
    EXPECT_EQ(g_fma7_slot, 2);
    EXPECT_EQ(cpu_regs.SP, 0x1000);
}

TEST_F(CallsTest, InitialVectorsAreServedAsTheirHandlers) {
    struct Case { uint16_t seg, off; uint16_t flags_pushed; std::vector<uint8_t> served; uint8_t cf_after, if_after; uint8_t in_service_after; const char* why; } cases[] = {
        {0xF000, 0xCA60, 0x0201, {}, 0, 0, 0x03, "an address vectors share: the frame dropped, the flags stay"},
        {0xF000, 0xE987, 0x0201, {0x09}, 1, 1, 0x01, "keyboard: EOI of line 1, IRET"},
        {0xF000, 0xFF57, 0x0201, {0x0D}, 1, 1, 0x03, "hardware vector 0Dh: IRET"},
        {0xF000, 0xEF0F, 0x0201, {0x0F}, 1, 1, 0x03, "hardware vector 0Fh, the last of the first line range: IRET"},
        {0xF000, 0xEF70, 0x0201, {0x70}, 1, 1, 0x03, "hardware vector 70h: IRET"},
        {0xF000, 0xEF77, 0x0201, {0x77}, 1, 1, 0x03, "hardware vector 77h: IRET"},
        {0xF000, 0xEF78, 0x0201, {0x78}, 0, 0, 0x03, "vector 78h is no hardware vector: flags stay"},
        {0xF000, 0xF065, 0x0201, {0x10}, 0, 0, 0x03, "int 10h: flags stay as the service left them"},
        {0x0123, 0x0456, 0x0201, {0x21}, 0, 0, 0x03, "int 21h: DOS's flags stay"},
        {0xF000, 0xFE12, 0x0201, {0x12}, 0, 0, 0x03, "a BIOS entry no vector uses"},
        {0xF000, 0xFE09, 0x0201, {0x09}, 0, 0, 0x01, "FE09h clears line 1 first"},
        {0xF000, 0x1234, 0x0201, {}, 0, 0, 0x03, "another F000h offset only returns"},
    };
    for (const auto& c : cases) {
        g_served.clear();
        g_footprints.clear();
        cpu_regs.SP = 0x1000;
        cpu_irq_in_service = 0x03;
        push_frame(c.flags_pushed);
        cpu_regs.CF = 0;
        cpu_regs.IF = 0;
        cpu_far_call(c.seg, c.off);
        std::vector<uint8_t> served;
        for (const Served& s : g_served) served.push_back(s.n);
        EXPECT_EQ(served, c.served) << c.why;
        EXPECT_EQ(cpu_regs.SP, 0x1000) << c.why;
        EXPECT_EQ(cpu_regs.CF, c.cf_after) << c.why;
        EXPECT_EQ(cpu_regs.IF, c.if_after) << c.why;
        EXPECT_EQ(cpu_irq_in_service, c.in_service_after) << c.why;
    }
}

TEST_F(CallsTest, Int21hEntryWritesTheFootprintAtTheFrame) {
    push_frame(0x0202);
    cpu_far_call(0x0123, 0x0456);
    EXPECT_EQ(g_footprints, (std::vector<uint16_t>{0x0FFA}));
}

TEST_F(CallsTest, TheTimerVectorRunsTheBiosTick) {
    cpu_irq_in_service = 0x01;
    push_frame(0x0203);
    cpu_memory[0x46C] = 41;
    cpu_far_call(0xF000, 0xFEA5);
    EXPECT_EQ(cpu_memory[0x46C], 42);
    EXPECT_EQ(cpu_regs.SP, 0x1000);
    EXPECT_EQ(cpu_irq_in_service, 0);
    EXPECT_EQ(cpu_regs.IF, 1);
    EXPECT_EQ(cpu_regs.CF, 1);
    push_frame(0x0202);
    cpu_far_call(0xF000, 0xFE08);  // the same service at its fixed entry
    EXPECT_EQ(cpu_memory[0x46C], 43);
}

TEST_F(CallsTest, TheMouseVectorLeavesTheBiosHandlersStack) {
    cpu_regs.AX = 0x1111, cpu_regs.CX = 0x2222, cpu_regs.DX = 0x3333, cpu_regs.BX = 0x4444;
    cpu_regs.BP = 0x5555, cpu_regs.SI = 0x6666, cpu_regs.DI = 0x7777, cpu_regs.DS = 0x8888, cpu_regs.ES = 0x9999;
    push_frame(0x0201);
    uint16_t sp = cpu_regs.SP;
    cpu_far_call(0xF000, 0xE000);
    EXPECT_EQ(cpu_read_word(0x2000, uint16_t(sp - 2)), 0x8888);
    EXPECT_EQ(cpu_read_word(0x2000, uint16_t(sp - 4)), 0x9999);
    const uint16_t regs[8] = {0x1111, 0x2222, 0x3333, 0x4444, uint16_t(sp - 4), 0x5555, 0x6666, 0x7777};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(cpu_read_word(0x2000, uint16_t(sp - 8 - 4 * k)), regs[k]) << k;
        EXPECT_EQ(cpu_read_word(0x2000, uint16_t(sp - 6 - 4 * k)), 0) << k;
    }
    EXPECT_EQ(cpu_regs.SP, 0x1000);
    EXPECT_EQ(cpu_regs.CF, 1);
}

TEST_F(CallsTest, WithoutTheOutsideHookOnlyBiosEntriesAreServed) {
    cpu_outside_call_hook = nullptr;
    push_frame(0x0202);
    cpu_far_call(0xF000, 0xFE1A);
    EXPECT_EQ(g_served.size(), 1u);
    EXPECT_EQ(g_served[0].n, 0x1A);
    EXPECT_EQ(cpu_regs.SP, 0x1000);
    EXPECT_DEATH(cpu_far_call(0xF000, 0xFD00), "rekode: call to F000:FD00, which is not known");
}

TEST_F(CallsTest, DriverFilesAreRecordedWhenReadToOffsetZeroFromTheirStart) {
    testing::internal::CaptureStderr();
    cpu_driver_read_hook("fma7.drv", 0x3000, 0, 100, 0);
    cpu_driver_read_hook("FMA7.DRV", 0x3100, 0x10, 100, 0);
    cpu_driver_read_hook("XYZ.DRV", 0x3200, 0, 100, 0);
    cpu_driver_read_hook(".DRV", 0x3300, 0, 100, 0);
    cpu_driver_read_hook("LAS7.EXE", 0x3400, 0, 100, 0);
    cpu_driver_read_hook("las7.Drv", 0x3500, 0, 100, 0);
    // The whole-file loader's next chunk, to offset 0 of the next segment.
    cpu_driver_read_hook("FMA7.DRV", 0x3400, 0, 100, 0x4000);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "game: the sound driver XYZ.DRV is not known\n");
    // A developer line, not said in a player's run.
    cpu_stop_aborts = false;
    testing::internal::CaptureStderr();
    cpu_driver_read_hook("XYZ.DRV", 0x3200, 0, 100, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    cpu_stop_aborts = true;
    EXPECT_EQ(*driver_table[1].segment, 0x3000);
    EXPECT_EQ(*driver_table[4].segment, 0x3500);
    EXPECT_EQ(*driver_table[0].segment, 0);
}

using StopsDeathTest = CallsTest;

TEST_F(StopsDeathTest, AnUnknownTargetPrintsTheOutsideLineThenStops) {
    // No driver recorded: a driver slot's address is no vector either.
    EXPECT_EXIT((set_dump("1"), cpu_far_call(0x2F00, 0x0006)), testing::ExitedWithCode(3),
                "game: outside call 2F00:0006 \\(driver at 0000\\)\n"
                "rekode: call to 2F00:0006, which is not known");
    cpu_driver_read_hook("SPK7.DRV", 0x2E00, 0, 10, 0);
    EXPECT_EXIT((set_dump("1"), cpu_far_call(0x2F00, 0x0006)), testing::ExitedWithCode(3),
                "game: outside call 2F00:0006 \\(driver at 2E00\\)\n"
                "rekode: call to 2F00:0006, which is not known");
}

TEST_F(StopsDeathTest, ANullFarPointerStopsInsteadOfReturning) {
    push_frame(0x0202);
    EXPECT_EXIT((set_dump(""), cpu_far_call(0, 0)), testing::ExitedWithCode(3),
                "rekode: call to 0000:0000, which is not known");
}

void fatal_hook() { fprintf(stderr, "fatal hook ran\n"); }

TEST_F(StopsDeathTest, EachStopPrintsItsLineAndEndsByTheDumpSwitch) {
    cpu_regs.CS = 0x231F;
    cpu_fatal_hook = fatal_hook;
    set_dump(nullptr);
    EXPECT_EXIT(cpu_divide_error(0x0123), ABORTED,
                "rekode: divide error at 231F:0123\nfatal hook ran");
    EXPECT_EXIT((set_dump("1"), cpu_divide_error(0x0123)), testing::ExitedWithCode(3),
                "rekode: divide error at 231F:0123");
    EXPECT_EXIT((set_dump("1"), cpu_jump_table_out_of_range_at(0x2AFC, 0x1234, 9)),
                testing::ExitedWithCode(3),
                "rekode: a jump table index out of range at 2AFC:1234 \\(Ghidra's segment\\): index 0009");
    EXPECT_EXIT((set_dump("1"), cpu_untranslated_instruction()), testing::ExitedWithCode(3),
                "rekode: an instruction the recompiler could not translate");
    EXPECT_EXIT(cpu_unknown_far_call(0x1000, 0x0010), ABORTED,
                "rekode: call to 1000:0010, which is not known");
}

// The program's own setting: without the abort every stop ends with exit
// code 3, its place and kind noted first, for the hook to name the file
// whose bytes it was using and say the stop in plain words; its developer
// line is said for the abort, JABWELL_DUMP or DOS_DEBUG, not in a player's
// run.
void place_hook() {
    const CpuStopPlace& p = cpu_stop_place;
    fprintf(stderr, "place %04X:%04X call %d %04X:%04X kind %d\n", p.cs, p.ip, p.call ? 1 : 0, p.seg, p.off,
            int(p.kind));
}

TEST_F(StopsDeathTest, WithoutTheAbortEachStopEndsWithCode3AndNotesItsPlace) {
    cpu_regs.CS = 0x4B1E;
    cpu_ip = 0x0040;
    cpu_fatal_hook = place_hook;
    set_dump(nullptr);
    const struct Case {
        void (*stop)();
        const char* line;
        const char* place;
    } cases[] = {
        {[] { cpu_divide_error(0x089B); }, "rekode: divide error at 4B1E:089B\n", "place 4B1E:089B call 0 0000:0000 kind 1"},
        {[] { cpu_unknown_far_call(0xFFFF, 0xFFFF); }, "rekode: call to FFFF:FFFF, which is not known\n",
         "place 4B1E:0040 call 1 FFFF:FFFF kind 2"},
        {[] { cpu_jump_table_out_of_range_at(0x2AFC, 0x1234, 9); },
         "rekode: a jump table index out of range at 2AFC:1234 \\(Ghidra's segment\\): index 0009\n",
         "place 4B1E:0040 call 0 0000:0000 kind 3"},
        {[] { cpu_untranslated_instruction(); }, "rekode: an instruction the recompiler could not translate\n",
         "place 4B1E:0040 call 0 0000:0000 kind 4"},
        {[] { cpu_program_pointer_stop(0x1000, 0x0000); },
         "rekode: call through the program's pointer 1000:0000, where no routine for it is\n",
         "place 4B1E:0040 call 1 1000:0000 kind 5"},
        // An exit with no run to end (no exit point): the stop of its own.
        {[] { cpu_exit_program(7); }, "rekode: the program ended with 7 outside its run\n", "place "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const std::string developer = std::string("^") + c.line + c.place;
        EXPECT_EXIT((cpu_stop_aborts = false, c.stop()), testing::ExitedWithCode(3), std::string("^") + c.place);
        EXPECT_EXIT((cpu_stop_aborts = false, set_env("DOS_DEBUG", "1"), c.stop()), testing::ExitedWithCode(3),
                    developer);
        EXPECT_EXIT((cpu_stop_aborts = false, set_dump("1"), c.stop()), testing::ExitedWithCode(3), developer);
        set_dump(nullptr);
        EXPECT_EXIT((cpu_stop_aborts = true, c.stop()), ABORTED, developer);
    }
}

// An index the game's own code takes past a table is said in every run,
// the player's too, and ends as a stop of a check of its own.
TEST_F(StopsDeathTest, AnIndexPastATableIsSaidInEveryRun) {
    cpu_regs.CS = 0x4B1E;
    cpu_ip = 0x0040;
    cpu_fatal_hook = place_hook;
    set_dump(nullptr);
    const char* line = "^jabwell: the game's code at 25BB:03E0 took slot 23 of the snapshot ring, which has 23\n"
                       "place 4B1E:0040 call 0 0000:0000 kind 0";
    auto stop = [] { cpu_index_past_table_at(0x25BB, 0x03E0, "the snapshot ring", "slot", 23, 23); };
    EXPECT_EXIT((cpu_stop_aborts = false, stop()), testing::ExitedWithCode(3), line);
    EXPECT_EXIT((cpu_stop_aborts = true, stop()), ABORTED, line);
}

// The program's entry entered a second time (a far call from inside the
// game through a pointer of its image damaged into the entry) stops as the
// program's, at the call's place; the first time is the program's start,
// and each program's start (the flag cleared) is a first time again.
TEST_F(StopsDeathTest, AFarCallToTheProgramsEntryIsTheProgramsStop) {
    cpu_fatal_hook = place_hook;
    set_dump("1");
    cpu_program_entered(0x1000, 0x0000);
    EXPECT_EXIT(cpu_program_entered(0x1000, 0x0000), testing::ExitedWithCode(3), "place .* call 1 1000:0000 kind 5");
    cpu_program_started = false;
    EXPECT_EXIT((cpu_program_entered(0x1000, 0x0000), std::exit(0)), testing::ExitedWithCode(0), "");
    set_dump(nullptr);  // the tests after it see a player's run
}

}  // namespace
