// The routine conventions on a small program of routines written here:
// calls with stacked arguments, handler calls, register runs, frames, poll
// points, string and port instructions, INT and STI, the stops, and the
// fixture's own checks and machine ports.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/routine.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

struct Toy;
bool toy_dispatch(uint16_t cs, uint16_t ip);

struct Toy {
    static constexpr uint16_t dgroup = 0x3000;
    static constexpr bool page_mapping = false;  // no Tandy page mapping (game/kit/routine.h)
    enum class Rid : uint16_t { caller, callee, near_sum, loop, hang, unwritten, calls_unwritten, table_jump, via_ptr, isr,
                            via_isr, saves_regs, leaf, calls_leaf, waits, reads, framed, calls_framed };
    static constexpr RoutineAddr addr[] = {
        {0x1000, 0x0100, RoutineKind::FAR, "caller"},          {0x1000, 0x0200, RoutineKind::FAR, "callee"},
        {0x1000, 0x0300, RoutineKind::NEAR, "near_sum"},       {0x1000, 0x0400, RoutineKind::FAR, "loop"},
        {0x1000, 0x0500, RoutineKind::FAR, "hang"},            {0x1000, 0x0600, RoutineKind::FAR, "unwritten"},
        {0x1000, 0x0700, RoutineKind::FAR, "calls_unwritten"}, {0x1001, 0x0800, RoutineKind::FAR, "table_jump"},
        {0x1000, 0x0900, RoutineKind::FAR, "via_ptr"},         {0x1000, 0x0A00, RoutineKind::ISR, "isr"},
        {0x1000, 0x0D00, RoutineKind::FAR, "via_isr"},         {0x1000, 0x0E00, RoutineKind::FAR, "saves_regs"},
        {0x1000, 0x0F00, RoutineKind::FAR, "leaf"},            {0x1000, 0x1000, RoutineKind::FAR, "calls_leaf"},
        {0x1000, 0x1100, RoutineKind::FAR, "waits"},           {0x1000, 0x1200, RoutineKind::FAR, "reads"},
        {0x1000, 0x1300, RoutineKind::FAR, "framed"},          {0x1000, 0x1400, RoutineKind::FAR, "calls_framed"},
    };
    static constexpr size_t routine_count = std::size(addr);
    static RoutineFn fn[routine_count];
    static bool dispatch(uint16_t cs, uint16_t ip) { return toy_dispatch(cs, ip); }
};

void caller() {  // 1000:0100
    Here<Toy> R{Toy::Rid::caller};
    R.enter(4);
    R.block(3);
    R.set_local(-2, 0x1111);
    R.call_far(Ip{0x0123}, Toy::Rid::callee, uint16_t(0xAAAA), Far{0x2222, 0x3333}, uint32_t(0x44445555));
    R.block(2, Ip{0x0130});
    cpu_regs.AX = R.local(-2);
    R.call_near(Toy::Rid::near_sum, uint16_t(5), uint16_t(7));
    R.leave_ret_far();
}

void near_sum() {  // 1000:0300, near: arguments from [BP+4]
    Here<Toy> R{Toy::Rid::near_sum};
    R.enter(0);
    R.block(4);
    cpu_regs.BX = uint16_t(R.arg(0) + R.arg(1));
    R.leave_ret_near();
}

void loop() {  // 1000:0400, 1000 passes of a loop
    Here<Toy> R{Toy::Rid::loop};
    for (int i = 0; i < 1000; i++) {
        R.block(2);
        R.poll(Ip{0x0402});
    }
    R.ret_far();
}

void hang() {  // 1000:0500, a wait that never ends
    Here<Toy> R{Toy::Rid::hang};
    for (;;) {
        R.block(2);
        R.poll();
    }
}

void calls_unwritten() {  // 1000:0700
    Here<Toy> R{Toy::Rid::calls_unwritten};
    R.block(1);
    R.call_far(Toy::Rid::unwritten);
    R.ret_far();
}

void table_jump() {  // 1001:0800
    Here<Toy> R{Toy::Rid::table_jump};
    R.block(2);
    switch (cpu_regs.BX) {
    case 0: break;
    default: R.jump_table_out_of_range(cpu_regs.BX);
    }
    R.ret_far();
}

void via_ptr() {  // 1000:0900: a far call through the pointer at DS:0040
    Here<Toy> R{Toy::Rid::via_ptr};
    R.block(2);
    R.call_ptr(R.ds_far(0x0040), uint16_t(0x0BBB));
    R.ret_far();
}

void via_isr() {  // 1000:0D00: the handler by id, then through the pointer at DS:0044
    Here<Toy> R{Toy::Rid::via_isr};
    R.block(2);
    cpu_regs.CF = 1;
    R.call_isr(Toy::Rid::isr);
    cpu_regs.CF = 0;
    R.call_isr_ptr(Ip{0x0D0C}, R.ds_far(0x0044));
    R.ret_far();
}

void saves_regs() {  // 1000:0E00: a run of pushes, a call that clobbers, the pops
    Here<Toy> R{Toy::Rid::saves_regs};
    R.block(2);
    R.push_regs(Reg::AX, Reg::BX, Reg::CX, Reg::DX, Reg::SI, Reg::DI, Reg::BP, Reg::DS, Reg::ES);
    R.call_far(Toy::Rid::callee);
    R.pop_regs(Reg::ES, Reg::DS, Reg::BP, Reg::DI, Reg::SI, Reg::DX, Reg::CX, Reg::BX, Reg::AX);
    R.ret_far();
}

// A leaf (1000:0F00): two blocks over its word arguments inside its frame,
// the flags of an ADD; the steps are shared with its in-line calls.
template <class Ctx, class Arg>
void leaf_steps(const Ctx& R, Arg arg) {
    R.block(3);
    cpu_regs.AX = uint16_t(kit_add16(arg(0), arg(1)));
    R.block(2, Ip{0x0F04});
    cpu_regs.BX = arg(1);
}

void leaf() {
    Here<Toy> R{Toy::Rid::leaf};
    R.enter(0);
    leaf_steps(R, [&R](int i) { return R.arg(i); });
    R.leave_ret_far();
}

// The three ways an in-line call is tried by the routine at `at`
// (`call(ret, way)` makes it and gives the word kept): from the fixture's
// SP, the word kept in CX; from an SP too low for the call's words to be
// stored at once (they wrap to the segment's top), kept in DX; with the
// replay verifier on.
bool leaf_under_replay = false;
template <class Call>
void three_ways(const Here<Toy>& R, uint16_t at, uint16_t low_sp, Call call) {
    R.block(1);
    cpu_regs.CX = call(Ip{uint16_t(at + 0x07)}, 0);
    const uint16_t sp = cpu_regs.SP;
    cpu_regs.SP = low_sp;
    const uint16_t kept = call(Ip{uint16_t(at + 0x0C)}, 1);
    cpu_regs.SP = sp;
    cpu_regs.DX = kept;
    cpu_replay_on = leaf_under_replay;
    call(Ip{uint16_t(at + 0x11)}, 2);
    cpu_replay_on = 0;
    R.ret_far();
}

// 1000:1000: the leaf through call_far_leaf, the three ways.
void calls_leaf() {
    Here<Toy> R{Toy::Rid::calls_leaf};
    auto steps = [](const auto& callee, auto arg) { leaf_steps(callee, arg); };
    const uint16_t args[3][2] = {{0x8001, 0x8002}, {0x00FF, 0x0001}, {0x7FFF, 0x0001}};
    three_ways(R, 0x1000, 6, [&](Ip ret, int way) {
        R.call_far_leaf(ret, Toy::Rid::leaf, leaf, steps, args[way][0], args[way][1]);
        return cpu_regs.AX;
    });
}

// A routine whose only call is the leaf's (1000:1300), in line in its
// in-line calls: the leaf's frame keeps the BP this one's frame set.
template <class Ctx, class Arg>
void framed_steps(const Ctx& R, Arg arg) {
    R.block(2);
    R.call_far_leaf(Ip{0x1305}, Toy::Rid::leaf, leaf, [](const auto& callee, auto a) { leaf_steps(callee, a); },
                    arg(0), uint16_t(arg(1) + 1));
    R.block(1, Ip{0x130A});
    cpu_regs.DI = uint16_t(cpu_regs.AX ^ arg(0));
}

void framed() {
    Here<Toy> R{Toy::Rid::framed};
    R.enter(0);
    framed_steps(R, [&R](int i) { return R.arg(i); });
    R.leave_ret_far();
}

// 1000:1400: `framed` through call_far_framed_leaf, the three ways; with
// SP 10 its own words fit and its leaf's do not.
void calls_framed() {
    Here<Toy> R{Toy::Rid::calls_framed};
    auto steps = [](const auto& callee, auto arg) { framed_steps(callee, arg); };
    const uint16_t args[3][2] = {{0x1234, 0x0FFF}, {0x00FF, 0x0001}, {0x7FFF, 0x0000}};
    three_ways(R, 0x1400, 10, [&](Ip ret, int way) {
        R.call_far_framed_leaf(ret, Toy::Rid::framed, framed, steps, args[way][0], args[way][1]);
        return cpu_regs.DI;
    });
}

// 1000:1100: a wait with an idle probe whose pass calls `reads`, until the
// third frame has ended (the frames end at the ticks that have something to
// do, as a count in memory moves at them in the game's waits), or, where
// `waits_for_the_word`, until the word it reads is no longer BEEFh.
bool waits_for_the_word = false;
void waits() {
    Here<Toy> R{Toy::Rid::waits};
    IdleProbe probe;
    for (;;) {
        R.block(3);
        R.call_far(Toy::Rid::reads, uint16_t(0x0060));
        if (cpu_frame_count >= 3 || (waits_for_the_word && cpu_regs.AX != 0xBEEF)) break;
        R.poll_probe(probe, Ip{0x1102});
    }
    R.end_probe(probe);
    R.ret_far();
}

// 1000:1200: a pass's reading: AX from DS:[arg], locals in its frame (one
// word, eight copied in by REP MOVSW), a word written and taken back, as
// many polls as `pass_polls` says; then what `pass_does` says.
enum PassDoes {
    NOTHING_MORE,
    COUNTS_IN_MEMORY,
    READS_A_PORT,
    COUNTS_IN_BX,
    ASKS_A_SERVICE,
    CALLS_A_STAND_IN,
    POLLS_AFTER_THE_READING
};
PassDoes pass_does = NOTHING_MORE;
int pass_polls = 0;
uint64_t reads_run = 0;  // passes run one by one from the second frame end on
void reads() {
    Here<Toy> R{Toy::Rid::reads};
    if (cpu_frame_count >= 2) reads_run++;
    R.enter(18);
    R.block(6);
    for (int i = 0; i < pass_polls; i++) {
        R.block(2);
        R.poll();
    }
    R.set_local(-2, 0x5555);
    R.push_regs(Reg::SI, Reg::DI, Reg::ES);
    cpu_regs.ES = cpu_regs.SS, cpu_regs.SI = 0x0070, cpu_regs.DI = R.local_addr(-18), cpu_regs.CX = 8;
    R.rep_movsw();
    R.pop_regs(Reg::ES, Reg::DI, Reg::SI);
    cpu_regs.AX = R.ds_word(R.arg(0));
    R.set_ds_word(0x0062, 0x1234);
    R.set_ds_word(0x0062, 0);
    switch (pass_does) {
    case NOTHING_MORE: break;
    case COUNTS_IN_MEMORY: R.set_ds_byte(0x0064, uint8_t(R.ds_byte(0x0064) + 1)); break;
    case READS_A_PORT: set_lo(cpu_regs.CX, R.in8(0x0201)); break;
    case COUNTS_IN_BX: cpu_regs.BX = uint16_t(cpu_regs.BX + 1); break;
    case ASKS_A_SERVICE: set_hi(cpu_regs.AX, 1), R.intr(0x16); break;
    case CALLS_A_STAND_IN: R.call_far(Toy::Rid::callee); break;
    case POLLS_AFTER_THE_READING:
        for (int i = 0; i < 2; i++) {
            R.block(2);
            R.poll();
        }
        break;
    }
    R.leave_ret_far();
}

RoutineFn Toy::fn[] = {caller,          nullptr,    near_sum, loop,    hang,    nullptr,
                       calls_unwritten, table_jump, via_ptr,  nullptr, via_isr, saves_regs,
                       leaf,            calls_leaf, waits,    reads,   framed,  calls_framed};

bool toy_dispatch(uint16_t cs, uint16_t ip) {
    for (size_t i = 0; i < Toy::routine_count; i++)
        if (kit_runtime_cs(Toy::addr[i].seg) == cs && Toy::addr[i].off == ip && Toy::fn[i]) {
            Toy::fn[i]();
            return true;
        }
    return false;
}

using M = GameMachine<Toy>;

TEST(Routine, FarCallPushesArgumentsFirstNearestTheReturnAndCleansUp) {
    M m;
    Fake& callee = m.fake(Toy::Rid::callee);
    callee.action = [] { EXPECT_EQ(cpu_regs.CS, 0x0823) << "the caller's CS when the callee starts"; cpu_regs.CS = 0x1234; };
    CallResult r = m.call(Toy::Rid::caller);
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(callee.count(), 1u);
    const Fake::Call& c = callee.calls[0];
    // Return offset, CS, then the word, the far pointer (offset lowest) and the dword (low word lowest).
    EXPECT_EQ(m.word(0x3000, c.regs.SP), 0x0123);
    EXPECT_EQ(m.word(0x3000, uint16_t(c.regs.SP + 2)), 0x0823);
    EXPECT_EQ((std::vector<uint16_t>(c.args.begin(), c.args.begin() + 5)),
              (std::vector<uint16_t>{0xAAAA, 0x2222, 0x3333, 0x5555, 0x4444}));
    EXPECT_EQ(r.regs.AX, 0x1111) << "the local survives the call";
    EXPECT_EQ(r.regs.BX, 12) << "near routine read its arguments at [BP+4]";
    EXPECT_EQ(r.regs.CS, 0x0823) << "CS taken back after the callee changed it";
    EXPECT_EQ(m.traces, (std::vector<uint32_t>{0x10000100, 0x10000300}));
    // Every block reaches the instruction hook: at the entry where no offset
    // is given, else at its own.
    EXPECT_EQ(m.blocks, (std::vector<uint16_t>{0x0100, 0x0130, 0x0300}));
    EXPECT_TRUE(m.writes().empty()) << "only the stack was written";
}

TEST(Routine, PollPointsTickAtEveryFourthBackEdge) {
    static int ticks;
    struct Case {
        int32_t countdown;
        int want;
    };
    for (Case c : {Case{4, 250}, Case{1, 250}}) {
        M m;
        ticks = 0;
        cpu_links.sb_irq_due = [](uint64_t) { ticks++; return false; };
        cpu_countdown = c.countdown;
        ASSERT_TRUE(m.call(Toy::Rid::loop).returned);
        EXPECT_EQ(ticks, c.want) << "countdown " << c.countdown;
        EXPECT_EQ(cpu_ip, 0x0402);
    }
    M m;
    ticks = 0;
    cpu_links.sb_irq_due = [](uint64_t) { ticks++; return false; };
    cpu_countdown = 1;
    m.fake(Toy::Rid::callee);
    m.budget = 2;
    EXPECT_NONFATAL_FAILURE(m.call(Toy::Rid::hang), "budget");
    EXPECT_EQ(ticks, 1) << "right after a start the first back edge ticks";
}

TEST(Routine, RunTimeStopsAreCapturedWithTheirAddress) {
    M m;
    testing::internal::CaptureStderr();
    CallResult r = m.call(Toy::Rid::calls_unwritten);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rekode: call to 1000:0600, which is not known\n");

    cpu_regs.BX = 7;
    testing::internal::CaptureStderr();
    r = m.call(Toy::Rid::table_jump);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "rekode: a jump table index out of range at 1001:0800 (Ghidra's segment): index 0007\n");
    cpu_regs.BX = 0;
    EXPECT_TRUE(m.call(Toy::Rid::table_jump).returned);
}

TEST(Routine, FarCallThroughAPointerReachesTheDispatcher) {
    M m;
    Fake& callee = m.fake(Toy::Rid::callee);
    m.poke_word(0x3000, 0x0040, 0x0200);
    m.poke_word(0x3000, 0x0042, 0x0823);
    ASSERT_TRUE(m.call(Toy::Rid::via_ptr).returned);
    ASSERT_EQ(callee.count(), 1u);
    EXPECT_EQ(callee.arg(0, 0), 0x0BBB);
}

// An interrupt handler called by PUSHF and a far call finds the caller's
// flags above its return address and pops them with its IRET.
TEST(Routine, HandlerCallsPushTheFlagsForTheIret) {
    M m;
    Fake& isr = m.fake(Toy::Rid::isr);
    static std::vector<uint16_t> frames;  // return offset, CS, flags as each call saw them
    frames.clear();
    isr.action = [] {
        for (int i = 0; i < 3; i++) frames.push_back(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2 * i)));
    };
    m.poke_word(0x3000, 0x0044, 0x0A00);
    m.poke_word(0x3000, 0x0046, 0x0823);
    CallResult r = m.call(Toy::Rid::via_isr);
    ASSERT_TRUE(r.returned);  // the stack balance of both calls is checked on the way
    ASSERT_EQ(isr.count(), 2u);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0], 0x0D00) << "by id: the entry offset stands in for the return";
    EXPECT_EQ(frames[1], 0x0823);
    EXPECT_EQ(frames[2] & 1, 1) << "CF 1 pushed";
    EXPECT_EQ(frames[3], 0x0D0C) << "through the pointer: the given return offset";
    EXPECT_EQ(frames[4], 0x0823);
    EXPECT_EQ(frames[5] & 1, 0) << "CF 0 pushed";
    EXPECT_EQ(r.regs.CS, 0x0823);
}

// push_regs pushes in the order written (the first deepest), pop_regs pops
// in the order written.
TEST(Routine, RegisterRunsPushAndPopInTheOrderWritten) {
    M m;
    Fake& callee = m.fake(Toy::Rid::callee);
    static std::vector<uint16_t> stacked;  // from the top of the stack down
    stacked.clear();
    callee.action = [] {
        for (int i = 0; i < 9; i++) stacked.push_back(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)));
        cpu_regs.AX = cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = cpu_regs.SI = cpu_regs.DI = cpu_regs.BP = 0;
        cpu_regs.DS = cpu_regs.ES = 0;
    };
    cpu_regs.AX = 0x1111, cpu_regs.BX = 0x2222, cpu_regs.CX = 0x3333, cpu_regs.DX = 0x4444;
    cpu_regs.SI = 0x5555, cpu_regs.DI = 0x6666, cpu_regs.BP = 0x7777, cpu_regs.ES = 0x9999;
    CallResult r = m.call(Toy::Rid::saves_regs);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(stacked, (std::vector<uint16_t>{0x9999, 0x3000, 0x7777, 0x6666, 0x5555, 0x4444, 0x3333, 0x2222, 0x1111}));
    const uint16_t back[] = {r.regs.AX, r.regs.BX, r.regs.CX, r.regs.DX, r.regs.SI,
                             r.regs.DI, r.regs.BP, r.regs.DS, r.regs.ES};
    EXPECT_EQ(std::vector<uint16_t>(std::begin(back), std::end(back)),
              (std::vector<uint16_t>{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x3000, 0x9999}));
}

// A call's pushes, a frame of saved registers with their pops and a run of
// pushed words put each word at its own offset, modulo 64 KB, wherever SP starts: where the
// stack wraps below offset 0 or a word falls on offset FFFFh as where it
// does not, and under a write watch, which sees the word written on it.
TEST(Routine, StackRunsWrapAtTheSegmentAndMeetTheWatch) {
    struct Case {
        std::string why;
        uint16_t sp;
        bool watch;
    };
    // Every SP from which the runs reach offset 0 or wrap, odd ones too.
    std::vector<Case> cases = {{"plain", 0x0100, false}, {"watched", 0x0100, true}};
    for (uint16_t sp = 0; sp < 0x20; sp++) cases.push_back({"SP " + std::to_string(sp), sp, false});
    static std::vector<uint32_t> watched;
    for (const Case& c : cases) {
        M m;
        watched.clear();
        const uint16_t ss = cpu_regs.SS;
        // The return offset is the last of the call's seven words.
        if (c.watch) {
            cpu_set_write_watch(cpu_linear(ss, uint16_t(c.sp - 14)));
            cpu_write_watch_hook = [](uint32_t, uint16_t v) { watched.push_back(v); };
        }
        Fake& callee = m.fake(Toy::Rid::callee);
        static uint16_t entry_sp;
        callee.action = [] { entry_sp = cpu_regs.SP; };
        cpu_regs.SP = c.sp;
        {
            Here<Toy> R{Toy::Rid::caller};
            R.call_far(Ip{0x0123}, Toy::Rid::callee, uint16_t(0xAAAA), Far{0x2222, 0x3333}, uint32_t(0x44445555));
        }
        EXPECT_EQ(cpu_regs.SP, c.sp) << c.why;
        EXPECT_EQ(entry_sp, uint16_t(c.sp - 14)) << c.why;
        const uint16_t pushed[] = {0x4444, 0x5555, 0x3333, 0x2222, 0xAAAA, 0x0823, 0x0123};  // first pushed first
        for (int k = 0; k < 7; k++)
            EXPECT_EQ(cpu_read_word(ss, uint16_t(c.sp - 2 * (k + 1))), pushed[k]) << c.why << ", word " << k;
        if (c.watch) {
            EXPECT_EQ(watched, (std::vector<uint32_t>{0x0123})) << c.why;
        }
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;

        cpu_regs.SP = c.sp;
        cpu_regs.BP = 0x1234, cpu_regs.DS = 0x3000, cpu_regs.SI = 0x5555, cpu_regs.DI = 0x6666;
        Routine::enter_saving(2, Reg::DS, Reg::SI, Reg::BP, Reg::DI);
        EXPECT_EQ(cpu_regs.BP, uint16_t(c.sp - 2)) << c.why;
        const uint16_t saved[] = {0x1234, 0x3000, 0x5555, uint16_t(c.sp - 2), 0x6666};  // BP first, then as written
        for (int k = 0; k < 5; k++)
            EXPECT_EQ(cpu_read_word(ss, uint16_t(c.sp - 2 * (k + 1))), saved[k]) << c.why << ", saved " << k;
        EXPECT_EQ(cpu_regs.SP, uint16_t(c.sp - 12)) << c.why;
        cpu_regs.DS = cpu_regs.SI = cpu_regs.DI = 0;
        Routine::leave_restoring(Reg::DI, Reg::BP, Reg::SI, Reg::DS);
        EXPECT_EQ(cpu_regs.SP, c.sp) << c.why;
        EXPECT_EQ(cpu_regs.BP, 0x1234) << c.why;
        EXPECT_EQ(cpu_regs.DS, 0x3000) << c.why;
        EXPECT_EQ(cpu_regs.SI, 0x5555) << c.why;
        EXPECT_EQ(cpu_regs.DI, 0x6666) << c.why;

        watched.clear();
        if (c.watch) {
            cpu_set_write_watch(cpu_linear(ss, uint16_t(c.sp - 4)));
            cpu_write_watch_hook = [](uint32_t, uint16_t v) { watched.push_back(v); };
        }
        Routine::push_words(uint16_t(0x1111), uint16_t(0x2222), uint16_t(0x3333));
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(cpu_read_word(ss, uint16_t(c.sp - 2 * (k + 1))), 0x1111 * (k + 1)) << c.why << ", pushed " << k;
        EXPECT_EQ(cpu_regs.SP, uint16_t(c.sp - 6)) << c.why;
        if (c.watch) {
            EXPECT_EQ(watched, (std::vector<uint32_t>{0x2222})) << c.why;
        }
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
    }
}

// While nothing looks on, call_far_leaf stores the call's and the frame's
// words and runs the leaf's steps in line; with the hooks on, or the replay
// verifier alone, or the table holding another function, the call goes
// through the table. Either way the registers, the flags, the cycles and
// every byte of memory end the same.
TEST(Routine, LeafCallsInLineEndAsCallsThroughTheTable) {
    struct End {
        RegisterBlock regs;
        uint64_t cycles;
        std::vector<uint8_t> memory;
    };
    enum Look { NOTHING, HOOKS, REPLAY };
    auto run = [](Look look, std::vector<uint16_t>* blocks = nullptr) {
        M m;
        if (look != HOOKS) cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        leaf_under_replay = look == REPLAY;
        cpu_flags_set(0x08D5);
        CallResult r = m.call(Toy::Rid::calls_leaf);
        EXPECT_TRUE(r.returned);
        if (blocks) *blocks = m.blocks;
        return End{r.regs, cpu_cycles, std::vector<uint8_t>(cpu_memory, cpu_memory + MEMORY_SIZE)};
    };
    std::vector<uint16_t> blocks, framed_blocks;
    End framed_ends[3];
    const End quiet = run(NOTHING), hooked = run(HOOKS, &blocks), replayed = run(REPLAY);
    EXPECT_EQ(quiet.regs.CX, 0x0003);
    EXPECT_EQ(quiet.regs.DX, 0x0100);
    EXPECT_EQ(quiet.regs.AX, 0x8000);
    EXPECT_EQ(quiet.regs.OF, 1) << "the last ADD's flags";
    for (const End* e : {&hooked, &replayed}) {
        EXPECT_TRUE(e->regs == quiet.regs);
        EXPECT_EQ(e->cycles, quiet.cycles);
        EXPECT_TRUE(e->memory == quiet.memory);
    }
    EXPECT_EQ(blocks, (std::vector<uint16_t>{0x1000, 0x0F00, 0x0F04, 0x0F00, 0x0F04, 0x0F00, 0x0F04}))
        << "with the hooks on each leaf's blocks are reported as its own";

    // A routine whose only call is a leaf call, in line: the same machine,
    // the leaf's saved BP the one the framed routine's frame set.
    for (Look look : {NOTHING, HOOKS, REPLAY}) {
        M f;
        if (look != HOOKS) cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        leaf_under_replay = look == REPLAY;
        cpu_regs.BP = 0x2468;
        cpu_flags_set(0x08D5);
        CallResult r = f.call(Toy::Rid::calls_framed);
        ASSERT_TRUE(r.returned);
        framed_ends[look] = End{r.regs, cpu_cycles, std::vector<uint8_t>(cpu_memory, cpu_memory + MEMORY_SIZE)};
        if (look == HOOKS) framed_blocks = f.blocks;
    }
    EXPECT_EQ(framed_ends[NOTHING].regs.CX, uint16_t(0x1234 ^ 0x2234));
    EXPECT_EQ(framed_ends[NOTHING].regs.BP, framed_ends[HOOKS].regs.BP);
    for (Look look : {HOOKS, REPLAY}) {
        EXPECT_TRUE(framed_ends[look].regs == framed_ends[NOTHING].regs) << look;
        EXPECT_EQ(framed_ends[look].cycles, framed_ends[NOTHING].cycles) << look;
        EXPECT_TRUE(framed_ends[look].memory == framed_ends[NOTHING].memory) << look;
    }
    EXPECT_EQ(framed_blocks, (std::vector<uint16_t>{0x1400, 0x1300, 0x0F00, 0x0F04, 0x130A, 0x1300, 0x0F00, 0x0F04,
                                                    0x130A, 0x1300, 0x0F00, 0x0F04, 0x130A}))
        << "with the hooks on the framed routine's and its leaf's blocks are their own";

    // A table entry that holds another function is called while nothing looks on.
    M m;
    cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
    Fake& stand_in = m.fake(Toy::Rid::leaf);
    ASSERT_TRUE(m.call(Toy::Rid::calls_leaf).returned);
    ASSERT_EQ(stand_in.count(), 3u);
    EXPECT_EQ((std::vector<uint16_t>(stand_in.calls[0].args.begin(), stand_in.calls[0].args.begin() + 2)),
              (std::vector<uint16_t>{0x8001, 0x8002}));
}

// A wait's passes counted at once by its idle probe end the machine as pass
// after pass does (as the block hook makes it run), and only passes that
// leave the machine as they found it are counted so: not one that moves
// memory or a register, reads a port, asks a service that is not a pure
// reading or calls the fixture's stand-in (which counts its calls). The
// probe is off once the wait is done.
TEST(Routine, IdleProbesCountOnlyPassesThatLeaveTheMachineAsItWas) {
    struct End {
        RegisterBlock regs;
        uint64_t cycles, waits, frames;
        int32_t countdown;
        std::vector<uint8_t> memory;
        uint64_t counted;
        size_t stand_in_calls;
    };
    auto run = [](PassDoes does, bool hooks, bool pure_service) {
        M m;
        m.budget = 50'000'000;
        Fake& stand_in = m.fake(Toy::Rid::callee);
        if (!hooks) cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        if (pure_service) cpu_links.bios_service_pure = [](uint8_t n) { return n == 0x16; };
        pass_does = does;
        m.set_ds_word(0x0060, 0xBEEF);
        for (uint16_t i = 0; i < 8; i++) m.set_ds_word(uint16_t(0x0070 + 2 * i), uint16_t(0x1111 * i));
        const uint64_t before = kit_idle_probe_passes;
        EXPECT_TRUE(m.call(Toy::Rid::waits).returned);
        EXPECT_EQ(cpu_idle_probe, 0) << "the wait's probe is off";
        EXPECT_EQ(cpu_write_fast_limit, CPU_VIDEO_SEGMENT);
        pass_does = NOTHING_MORE;
        EXPECT_EQ(stand_in.count() > 0, does == CALLS_A_STAND_IN);
        return End{cpu_regs, cpu_cycles, cpu_video_wait_cycles, cpu_frame_count, cpu_countdown,
                   std::vector<uint8_t>(cpu_memory, cpu_memory + MEMORY_SIZE), kit_idle_probe_passes - before,
                   stand_in.count()};
    };
    struct Case {
        PassDoes does;
        bool pure_service, counted;
        const char* why;
    };
    const Case cases[] = {
        {NOTHING_MORE, false, true, "stack words and a word taken back leave memory as it was"},
        {ASKS_A_SERVICE, true, true, "a pure reading of the host's"},
        {ASKS_A_SERVICE, false, false, "a service not known to be a pure reading"},
        {COUNTS_IN_MEMORY, false, false, "a byte that moves every pass"},
        {COUNTS_IN_BX, false, false, "a register that moves every pass"},
        {READS_A_PORT, false, false, "a port"},
        {CALLS_A_STAND_IN, false, false, "a stand-in the fixture runs"},
    };
    for (const Case& c : cases) {
        const End slow = run(c.does, true, c.pure_service), fast = run(c.does, false, c.pure_service);
        EXPECT_EQ(slow.counted, 0u) << c.why << ": the hooks look on";
        EXPECT_EQ(fast.counted > 0, c.counted) << c.why;
        EXPECT_EQ(fast.frames, 3u) << c.why;
        EXPECT_EQ(fast.cycles, slow.cycles) << c.why;
        EXPECT_EQ(fast.waits, slow.waits) << c.why;
        EXPECT_EQ(fast.countdown, slow.countdown) << c.why;
        EXPECT_TRUE(fast.regs == slow.regs) << c.why;
        EXPECT_TRUE(fast.memory == slow.memory) << c.why;
        EXPECT_EQ(fast.stand_in_calls, slow.stand_in_calls) << c.why;
    }
}

// The ticks alone look at time, so a wait's like passes are counted at once
// up to the pass in which the next tick falls, wherever it falls: with one
// poll a pass (a tick every fourth pass), three and six. From the second
// frame end on (the first comes as the wait begins) a frame end costs the
// pass that meets it, one let go and one looked at; a pass whose tick had
// nothing to do is followed by passes counted at once without a look, and
// the wait ends in the pass that meets the third. The machine ends as pass
// after pass ends it.
// How a run of the toy's wait left the machine, for a fast run and a hooked
// run of the same wait to be compared.
struct WaitEnd {
    RegisterBlock regs;
    uint64_t cycles, ticks, frames;
    int32_t countdown;
    std::vector<uint8_t> memory;
};
WaitEnd wait_end(uint64_t ticks_before) {
    return WaitEnd{cpu_regs,      cpu_cycles, cpu_tick_count - ticks_before, cpu_frame_count,
                   cpu_countdown, std::vector<uint8_t>(cpu_memory, cpu_memory + MEMORY_SIZE)};
}
template <class Label>
void expect_same_end(const WaitEnd& fast, const WaitEnd& slow, Label label) {
    EXPECT_EQ(fast.frames, slow.frames) << label;
    EXPECT_EQ(fast.cycles, slow.cycles) << label;
    EXPECT_EQ(fast.ticks, slow.ticks) << label;
    EXPECT_EQ(fast.countdown, slow.countdown) << label;
    EXPECT_TRUE(fast.regs == slow.regs) << label;
    EXPECT_TRUE(fast.memory == slow.memory) << label;
}

TEST(Routine, IdleProbesCountPassesUpToTheTickWithSomethingToDo) {
    struct End {
        WaitEnd end;
        uint64_t passes_run;
    };
    auto run = [](bool hooks) {
        M m;
        m.budget = 50'000'000;
        if (!hooks) cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        reads_run = 0;
        const uint64_t ticks = cpu_tick_count;  // the machine's reset leaves the count
        EXPECT_TRUE(m.call(Toy::Rid::waits).returned);
        EXPECT_EQ(cpu_frame_count, 3u);
        return End{wait_end(ticks), reads_run};
    };
    for (int more : {0, 2, 5}) {
        pass_polls = more;
        const End slow = run(true), fast = run(false);
        pass_polls = 0;
        EXPECT_GT(slow.passes_run, 1000u) << more;
        EXPECT_LE(fast.passes_run, 3u + 2u) << more << " more polls a pass";
        expect_same_end(fast.end, slow.end, more);
    }
}

// The timer's interrupt (one, at the PIT time `irq0_at`) into a handler
// that moves the word the wait reads, in whichever poll of a pass its tick
// falls: after the reading, the pass ends as the passes before it began,
// but its tick had something to do, so no passes are counted at once after
// it and the next pass finds the word moved. With three polls a pass, the
// tick falls in each of them as the time moves on; the fast run ends where
// the hooked run ends.
uint64_t irq0_at;
void moves_the_word() {
    Here<Toy> R{Toy::Rid::isr};
    R.block(2);
    R.set_word_at(Toy::dgroup, 0x0060, 0xF00D);
    R.iret();
}

TEST(Routine, IdleProbesCountNoPassesAfterOneWhoseTickDeliveredAnInterrupt) {
    struct End {
        WaitEnd end;
        uint64_t counted;
    };
    auto run = [](bool hooks) {
        M m;
        m.budget = 50'000'000;
        if (!hooks) cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        const uint64_t before = kit_idle_probe_passes;
        m.install(Toy::Rid::isr, moves_the_word);
        const Far isr = M::far_to(Toy::Rid::isr);
        m.poke_word(0, 4 * 0x08, isr.off);
        m.poke_word(0, 4 * 0x08 + 2, isr.seg);
        cpu_links.pit_next_irq0_time = [](uint64_t last) { return last < irq0_at ? irq0_at : UINT64_MAX; };
        m.set_ds_word(0x0060, 0xBEEF);
        pass_does = POLLS_AFTER_THE_READING;
        waits_for_the_word = true;
        const uint64_t ticks = cpu_tick_count;
        EXPECT_TRUE(m.call(Toy::Rid::waits).returned);
        pass_does = NOTHING_MORE;
        waits_for_the_word = false;
        EXPECT_EQ(cpu_regs.AX, 0xF00D);
        return End{wait_end(ticks), kit_idle_probe_passes - before};
    };
    // Between the first frame's end and the second's, a PIT unit at a time.
    const uint64_t first = cpu_frame_boundary(1), second = cpu_frame_boundary(2);
    for (uint64_t at = first + (second - first) / 2; at < first + (second - first) / 2 + 24; at++) {
        irq0_at = at;
        const End slow = run(true), fast = run(false);
        EXPECT_GT(fast.counted, 0u) << at;
        expect_same_end(fast.end, slow.end, at);
    }
}

// Runs of consecutive words or bytes read, written or updated at once give
// what element after element gives, wherever they start: near the end of
// the segment, across it, on odd offsets, and under a watch.
TEST(Routine, RunsReadAndWriteAsElementAfterElement) {
    static std::vector<uint32_t> watched;
    for (uint32_t start = 0xFFE0; start <= 0x10010; start++) {
        const auto off = uint16_t(start);
        for (bool watch : {false, true}) {
            M m;
            watched.clear();
            const uint16_t seg = 0x2000;
            for (uint32_t a = cpu_linear(seg, 0) - 32; a < cpu_linear(seg, 0) + 0x10020; a++) cpu_memory[a] = uint8_t(a * 7 + 3);
            uint16_t got[7];
            Routine::words_at(seg, off, got, 7);
            for (int i = 0; i < 7; i++)
                EXPECT_EQ(got[i], cpu_read_word(seg, uint16_t(off + 2 * i))) << std::hex << off << " word " << i;
            uint8_t bytes[7];
            Routine::bytes_at(seg, off, bytes, 7);
            for (int i = 0; i < 7; i++)
                EXPECT_EQ(bytes[i], cpu_read_byte(seg, uint16_t(off + i))) << std::hex << off << " byte " << i;

            // An update, then the same word after word by hand on the
            // memory as it was; the watch sees its word written while the
            // next is still the old one.
            const uint32_t low = cpu_linear(seg, 0) - 32, high = cpu_linear(seg, 0) + 0x10020;
            const std::vector<uint8_t> before(cpu_memory + low, cpu_memory + high);
            const auto add = [](int i, uint16_t v) { return uint16_t(v + 0x0101 * (i + 1)); };
            static uint16_t next_when_watched;
            static uint16_t next_at;
            next_at = uint16_t(off + 6);
            if (watch) {
                cpu_set_write_watch(cpu_linear(seg, uint16_t(off + 4)));
                cpu_write_watch_hook = [](uint32_t, uint16_t v) {
                    watched.push_back(v);
                    next_when_watched = cpu_read_word(0x2000, next_at);
                };
            }
            Routine::update_words_at(seg, off, 7, add);
            const std::vector<uint8_t> updated(cpu_memory + low, cpu_memory + high);
            const uint16_t next_then = next_when_watched;
            std::copy(before.begin(), before.end(), cpu_memory + low);
            const uint16_t next_before = cpu_read_word(seg, next_at);
            for (int i = 0; i < 7; i++) {
                const auto a = uint16_t(off + 2 * i);
                cpu_write_word(seg, a, add(i, cpu_read_word(seg, a)));
            }
            EXPECT_TRUE(updated == std::vector<uint8_t>(cpu_memory + low, cpu_memory + high)) << std::hex << off;
            if (watch) {
                ASSERT_EQ(watched.size(), 2u) << std::hex << off;
                EXPECT_EQ(watched[0], watched[1]) << std::hex << off;
                EXPECT_EQ(next_then, next_before) << std::hex << off;
            }
            watched.clear();

            if (watch) {
                cpu_set_write_watch(cpu_linear(seg, uint16_t(off + 4)));
                cpu_write_watch_hook = [](uint32_t, uint16_t v) { watched.push_back(v); };
            }
            const uint16_t put[7] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777};
            Routine::set_words_at(seg, off, put, 7);
            for (int i = 0; i < 7; i++)
                EXPECT_EQ(cpu_read_word(seg, uint16_t(off + 2 * i)), put[i]) << std::hex << off << " word " << i;
            if (watch) {
                EXPECT_EQ(watched, (std::vector<uint32_t>{0x3333})) << std::hex << off;
            }
            cpu_set_write_watch(0xFFFFFFFFu);
            cpu_write_watch_hook = nullptr;
        }
    }
}

// Runs of one byte or word value stored at once give what store after
// store gives, in both forms of the accessors and every state that matters:
// ordinary memory up to and across the segment's end, the Tandy window
// across a page's wrap and across the window's ends, under a watch and
// with the CGA wait.
TEST(Routine, FillRunsStoreAsStoreAfterStore) {
    enum State { PLAIN, SMALL_PAGE, LARGE_PAGE, WATCHED_PAGE, CGA_WAIT };
    struct Start { uint16_t seg, off; } starts[] = {
        {0x2000, 0x0100}, {0x2000, 0xFFF0}, {0x2000, 0xFFFB}, {0xB800, 0x3FF3}, {0xB800, 0x7FF4},
        {0xB000, 0x7FF9}, {0xB800, 0x0000}, {0xA000, 0x0010},
    };
    static std::vector<uint32_t> watched;
    auto mapped = [](uint32_t linear) {
        if (cpu_tandy_page_base == 0 || linear < 0xB8000 || linear > 0xBFFFF) return linear;
        return cpu_tandy_page_base + ((linear - 0xB8000) & cpu_tandy_page_mask);
    };
    for (State state : {PLAIN, SMALL_PAGE, LARGE_PAGE, WATCHED_PAGE, CGA_WAIT})
        for (const Start& at : starts)
            for (uint16_t n : {uint16_t(0), uint16_t(1), uint16_t(5), uint16_t(16)})
                for (int kind = 0; kind < 4; kind++) {  // bytes, words; plain form, mapped form
                    const bool words = kind & 1, in_mapped_form = kind & 2;
                    std::vector<uint8_t> memory[2];
                    uint64_t cycles[2];
                    std::vector<uint32_t> seen[2];
                    for (int way = 0; way < 2; way++) {  // at once, then store after store
                        M m;
                        watched.clear();
                        if (state != PLAIN && state != CGA_WAIT) {
                            cpu_set_tandy_page_base(state == LARGE_PAGE ? 0x80000 : 0x8C000);
                            cpu_tandy_page_mask = state == LARGE_PAGE ? 0x7FFF : 0x3FFF;
                        }
                        if (state == CGA_WAIT) cpu_cga_wait = 60;
                        if (state == WATCHED_PAGE) {
                            cpu_set_write_watch(mapped(cpu_linear(at.seg, uint16_t(at.off + 2))));
                            cpu_write_watch_hook = [](uint32_t, uint16_t v) { watched.push_back(v); };
                        }
                        const uint8_t b = 0x5A;
                        const uint16_t w = 0xC3A5;
                        if (way == 0) {
                            if (in_mapped_form && words) RoutineOf<true>::fill_words_at(at.seg, at.off, w, n);
                            else if (in_mapped_form) RoutineOf<true>::fill_bytes_at(at.seg, at.off, b, n);
                            else if (words) Routine::fill_words_at(at.seg, at.off, w, n);
                            else Routine::fill_bytes_at(at.seg, at.off, b, n);
                        } else {
                            for (uint16_t i = 0; i < n; i++)
                                if (words) cpu_write_word(at.seg, uint16_t(at.off + 2 * i), w);
                                else cpu_write_byte(at.seg, uint16_t(at.off + i), b);
                        }
                        memory[way].assign(cpu_memory, cpu_memory + MEMORY_SIZE);
                        cycles[way] = cpu_cycles;
                        seen[way] = watched;
                        cpu_write_watch_hook = nullptr;
                    }
                    const std::string where = std::to_string(state) + " kind " + std::to_string(kind) + " " +
                                              std::to_string(at.seg) + ":" + std::to_string(at.off) + " n " +
                                              std::to_string(n);
                    EXPECT_TRUE(memory[0] == memory[1]) << where;
                    EXPECT_EQ(cycles[0], cycles[1]) << where;
                    EXPECT_EQ(seen[0], seen[1]) << where;
                }
}

// A frame with saved registers between BP and the locals, undone from any
// SP; the interrupt controller's mask; XOR AX,AX; the paragraph count.
TEST(Routine, SavedRegisterFramesMasksAndSmallHelpers) {
    M m;
    cpu_regs.BP = 0x1234, cpu_regs.DS = 0x3000, cpu_regs.SI = 0x5555, cpu_regs.DI = 0x6666;
    Routine::enter_saving(4, Reg::DS, Reg::SI, Reg::DI);
    const uint16_t bp = cpu_regs.BP;
    EXPECT_EQ(bp, RoutineMachine::STACK_TOP - 2);
    EXPECT_EQ(m.word(cpu_regs.SS, bp), 0x1234);
    EXPECT_EQ(Routine::local(-2), 0x3000);
    EXPECT_EQ(Routine::local(-4), 0x5555);
    EXPECT_EQ(Routine::local(-6), 0x6666);
    EXPECT_EQ(cpu_regs.SP, bp - 6 - 4) << "the locals lie below the saved registers";
    Routine::push(0xAAAA);
    cpu_regs.DS = cpu_regs.SI = cpu_regs.DI = 0;
    Routine::leave_restoring(Reg::DI, Reg::SI, Reg::DS);
    EXPECT_EQ(cpu_regs.SP, RoutineMachine::STACK_TOP);
    EXPECT_EQ(cpu_regs.BP, 0x1234);
    EXPECT_EQ(cpu_regs.DS, 0x3000);
    EXPECT_EQ(cpu_regs.SI, 0x5555);
    EXPECT_EQ(cpu_regs.DI, 0x6666);

    uint8_t mask = 0xB8;
    m.on_in(0x21, [&mask] { return mask; });
    EXPECT_EQ(Routine::mask_irqs(Routine::IRQ0_IRQ1), 0xB8);
    mask = 0xBB;
    Routine::unmask_irqs(Routine::IRQ0_IRQ1);
    Routine::set_irq_mask(0x42);
    EXPECT_EQ(m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x21, 0xBB}, {0x21, 0xB8}, {0x21, 0x42}}));

    cpu_regs.AX = 0x8001, cpu_regs.CF = cpu_regs.OF = cpu_regs.SF = 1, cpu_regs.ZF = 0;
    Routine::zero_ax();
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(cpu_regs.ZF, 1);
    EXPECT_EQ(cpu_regs.PF, 1);
    EXPECT_EQ(cpu_regs.CF | cpu_regs.OF | cpu_regs.SF, 0);

    cpu_regs.DX = 0x1234, cpu_regs.AX = 0x0010;
    EXPECT_EQ(dx_ax_far(), (Far{0x0010, 0x1234}));
    struct { uint32_t bytes; uint16_t paragraphs; } cases[] = {
        {0, 0}, {1, 1}, {16, 1}, {17, 2}, {0xFFFF0, 0xFFFF}, {0xFFFF1, 0}, {0x100000, 0}};
    for (auto c : cases) EXPECT_EQ(paragraphs_of(c.bytes), c.paragraphs) << std::hex << c.bytes;
}

// With the machine's ports a write reaches the machine and is still
// recorded, and a read the test did not script is the machine's answer.
TEST(Routine, MachinePortsReachTheMachineAndScriptsStillWin) {
    {
        M m;
        cpu_irq_mask = 0x00;
        Routine::out8(0x21, 0xB8);
        EXPECT_EQ(cpu_irq_mask, 0x00) << "the recorder alone swallows the write";
        EXPECT_EQ(Routine::in8(0x21), 0xFF);
    }
    M m;
    m.use_machine_ports();
    m.on_in(0x60, [] { return uint8_t(0x1E); });
    cpu_port60_latch = 0x9C;
    Routine::out8(0x21, 0xB8);
    EXPECT_EQ(cpu_irq_mask, 0xB8);
    EXPECT_EQ(Routine::in8(0x21), 0xB8);
    EXPECT_EQ(Routine::in8(0x60), 0x1E) << "the script, not the latch";
    EXPECT_EQ(m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x21, 0xB8}}));
    m.use_machine_interrupts();
    EXPECT_EQ(cpu_irq_hook, &cpu_irq_check);
    EXPECT_EQ(cpu_outside_call_hook, &cpu_outside_call);
}

TEST(Routine, MachineInterruptsEndWithTheirMachine) {
    {
        M m;
        m.use_machine_interrupts();
    }
    M m;
    EXPECT_EQ(cpu_irq_hook, nullptr);
    EXPECT_EQ(cpu_outside_call_hook, nullptr) << "a BIOS call in the next test must not reach the machine";
}

TEST(Routine, TheFixtureReportsAnUnbalancedCallee) {
    M m;
    m.fake(Toy::Rid::callee).pops = 2;  // a RETF 2 where the caller removes its own arguments
    EXPECT_NONFATAL_FAILURE(m.call(Toy::Rid::caller), "came back with SP");
}

// String instructions: the step follows DF, offsets wrap at 64 KB, and REP
// charges one cycle per repetition on top of the block.
TEST(Routine, StringInstructions) {
    M m;
    static const auto body = [] {
        Routine R = kit_enter(0x1000, 0x0B00, RoutineKind::FAR);
        R.block(1);
        R.rep_movsw();
        R.ret_far();
    };
    m.poke(0x3000, 0xFFFE, {0x11, 0x22});
    m.poke(0x3000, 0x0000, {0x33, 0x44});
    cpu_regs.ES = 0x4000;
    cpu_regs.SI = 0xFFFE;
    cpu_regs.DI = 0x0010;
    cpu_regs.CX = 2;
    uint64_t cycles = cpu_cycles, waits = cpu_video_wait_cycles;
    ASSERT_TRUE(m.run(+body, RoutineKind::FAR, {}).returned);
    EXPECT_EQ(m.word(0x4000, 0x0010), 0x2211);
    EXPECT_EQ(m.word(0x4000, 0x0012), 0x4433) << "SI wrapped from FFFEh to 0";
    EXPECT_EQ(cpu_regs.SI, 0x0002);
    EXPECT_EQ(cpu_regs.CX, 0);
    EXPECT_EQ(cpu_cycles - cycles, 3u);
    EXPECT_EQ(cpu_video_wait_cycles - waits, 2u);
    EXPECT_EQ(m.writes(), (ByteRanges{{0x40010, 4}}));

    // STOSB downwards; REPE CMPSB stops at the first difference.
    cpu_regs.DF = 1;
    cpu_regs.DI = 0x0005;
    cpu_regs.CX = 3;
    cpu_regs.AX = 0x00EE;
    Routine::rep_stosb();
    EXPECT_EQ(cpu_regs.DI, 0x0002);
    EXPECT_EQ(m.byte(0x4000, 3), 0xEE);
    EXPECT_EQ(m.byte(0x4000, 2), 0x00);
    cpu_regs.DF = 0;
    m.poke_text(0x3000, 0x0100, "abcx");
    m.poke_text(0x4000, 0x0200, "abdx");
    cpu_regs.SI = 0x0100, cpu_regs.DI = 0x0200, cpu_regs.CX = 4;
    Routine::repe_cmpsb();
    EXPECT_EQ(cpu_regs.CX, 1);
    EXPECT_EQ(cpu_regs.SI, 0x0103);
    EXPECT_EQ(cpu_regs.ZF, 0);
    EXPECT_EQ(cpu_regs.CF, 1) << "c is below d";
    cpu_regs.CX = 0;
    Routine::repe_cmpsb();
    EXPECT_EQ(cpu_regs.SI, 0x0103) << "CX 0 repeats nothing";
}

TEST(Routine, PortsInterruptsAndSti) {
    M m;
    static int irq_checks;
    irq_checks = 0;
    cpu_irq_hook = [] { irq_checks++; };
    cpu_io_wait_out_word = 10;
    cpu_io_wait_in_byte = 22;
    m.on_in(0x3DA, [] { return uint8_t(0x08); });
    uint64_t cycles = cpu_cycles;
    Routine::out16(0x3C8, 0x1234);
    EXPECT_EQ(Routine::in8(0x3DA), 0x08);
    EXPECT_EQ(cpu_cycles - cycles, 32u) << "one word cost for the pair, one byte cost for the read";
    EXPECT_EQ(m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x3C8, 0x34}, {0x3C9, 0x12}}));

    cpu_regs.IF = 0;
    Routine::sti(Ip{0x0777});
    Routine::sti(Ip{0x0778});
    EXPECT_EQ(irq_checks, 1) << "only the STI that enables interrupts asks for them";
    EXPECT_EQ(cpu_ip, 0x0778);

    m.on_int(0x16, [] { cpu_regs.AX = 0x1C0D; cpu_regs.CF = 1; });
    cpu_regs.AX = 0x0000;
    Routine::intr(0x16, Ip{0x0102});
    EXPECT_EQ(cpu_regs.AX, 0x1C0D);
    EXPECT_EQ(cpu_regs.CF, 1);
    EXPECT_EQ(irq_checks, 2) << "INT with IF 1 asks for interrupts";
    EXPECT_EQ(cpu_ip, 0x0102);
    EXPECT_EQ(cpu_regs.SP, RoutineMachine::STACK_TOP) << "a served INT leaves SP where it was";
}

// With the machine's own check as the hook, STI and INT deliver a requested
// line that is not masked, and nothing while none is (or it is masked).
TEST(Routine, InterruptWindowsDeliverWhatTheMachineRequests) {
    M m;
    m.use_machine_interrupts();
    Fake& isr = m.fake(Toy::Rid::isr);
    const Far handler = m.far_to(Toy::Rid::isr);
    m.poke_word(0x0000, 4 * 0x08, handler.off);
    m.poke_word(0x0000, 4 * 0x08 + 2, handler.seg);
    m.on_int(0x16, [] { cpu_regs.AX = 0x1C0D; });
    cpu_irq_mask = 0xFE;
    cpu_irq_in_service = 0;

    cpu_irq_request = 0x02;  // the keyboard, masked
    cpu_regs.IF = 0;
    Routine::sti(Ip{0x0777});
    Routine::intr(0x16, Ip{0x0102});
    EXPECT_EQ(isr.count(), 0u);
    EXPECT_EQ(cpu_irq_request, 0x02);

    cpu_irq_request = 0x01;  // the timer
    cpu_regs.IF = 0;
    Routine::sti(Ip{0x0778});
    ASSERT_EQ(isr.count(), 1u) << "STI";
    EXPECT_EQ(isr.calls[0].regs.IF, 0) << "taken as an interrupt";
    cpu_irq_in_service = 0;
    cpu_irq_request = 0x01;
    Routine::intr(0x16, Ip{0x0103});
    EXPECT_EQ(isr.count(), 2u) << "INT";
    EXPECT_EQ(cpu_regs.SP, RoutineMachine::STACK_TOP);
}

TEST(Routine, TheProgramExitIsCaptured) {
    M m;
    static const auto body = [] {
        Routine R = kit_enter(0x1000, 0x0C00, RoutineKind::FAR);
        R.block(2);
        cpu_regs.AX = 0x4C03;
        R.intr(0x21);
        ADD_FAILURE() << "the program went on after its exit";
    };
    CallResult r = m.run(+body, RoutineKind::FAR, {});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 3);
}

}  // namespace
