// The input poll hook, the three waits on it, and the default poll routine:
// a queued key through the hotkey table, else the sticks as key words with
// their press filter and repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/return_words.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(InputPoll, Vga, Ega, Cga, Tandy);

// A hook that answers the scripted words in turn, then 0.
std::vector<uint16_t> hook_words;
size_t hook_calls;
// The tick count that timer_read_ticks reports; each read adds `tick_step`.
// The machine's count at the last read.
uint32_t ticks, tick_step;
uint64_t read_at;

template <class P>
Fake& install_hook(GameMachine<P>& m) {
    hook_calls = 0;
    Fake& hook = m.fake(P::Rid::game_null_hotkey);  // any far routine will do
    hook.action = [] {
        cpu_regs.AX = hook_calls < hook_words.size() ? hook_words[hook_calls] : 0;
        hook_calls++;
    };
    m.set_ds_word(P::ds::poll_hook, m.far_to(P::Rid::game_null_hotkey).off);
    m.set_ds_word(P::ds::poll_hook + 2, m.far_to(P::Rid::game_null_hotkey).seg);
    return hook;
}

template <class P>
Fake& install_ticks(GameMachine<P>& m, uint32_t start, uint32_t step) {
    ticks = start, tick_step = step;
    Fake& read = m.fake(P::Rid::timer_read_ticks);
    read.action = [] {
        set_dx_ax(ticks);
        ticks += tick_step;
        read_at = cpu_cycles;
    };
    return read;
}

// The hook's caller is its 5 bytes: CALL FAR [hook] and RETF.
TYPED_TEST(InputPoll, SetAndCallTheHook) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& hook = m.fake(P::Rid::front_quit_dialog);
    hook.action = [] { cpu_regs.AX = 0x4D00, cpu_regs.CX = 0x7777; };
    CallResult set = m.call(P::Rid::input_set_poll_hook, {m.far_to(P::Rid::front_quit_dialog)});
    EXPECT_EQ(m.ds_word(P::ds::poll_hook), m.far_to(P::Rid::front_quit_dialog).off);
    EXPECT_EQ(m.ds_word(P::ds::poll_hook + 2), m.far_to(P::Rid::front_quit_dialog).seg);
    EXPECT_EQ(set.regs.AX, m.far_to(P::Rid::front_quit_dialog).seg);
    const uint64_t before = cpu_cycles;
    CallResult r = m.call(P::Rid::input_call_poll_hook);
    EXPECT_EQ(cpu_cycles - before, 2u) << "the CALL and the RETF (the hook faked to charge nothing)";
    EXPECT_EQ(hook.count(), 1u);
    EXPECT_EQ(r.regs.AX, 0x4D00);
    EXPECT_EQ(r.regs.CX, 0x7777) << "the hook's registers come back as they are";
}

// The hook is set a word at a time through AX: the offset read and stored,
// then the segment read and stored.
size_t reads_at_offset_store;
TYPED_TEST(InputPoll, SettingTheHookStoresTheOffsetBeforeItReadsTheSegment) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint32_t offset_arg = m.lin(P::dgroup, uint16_t(m.STACK_TOP - 4));
    std::vector<ReadSeen> seen;
    reads_at_offset_store = 0;
    {
        ReadLog log;
        WriteWatch w(m.lin(P::dgroup, P::ds::poll_hook),
                     [](uint32_t, uint16_t) { reads_at_offset_store = read_log_detail::seen.size(); });
        ASSERT_TRUE(m.call(P::Rid::input_set_poll_hook, {0x1234, 0x5678}).returned);
        seen = log.all();
    }
    std::vector<ReadSeen> args;
    size_t args_before_store = 0;
    for (size_t i = 0; i < seen.size(); i++) {
        if (seen[i].linear != offset_arg && seen[i].linear != offset_arg + 2) continue;
        args.push_back(seen[i]);
        if (i < reads_at_offset_store) args_before_store++;
    }
    EXPECT_EQ(args, (std::vector<ReadSeen>{{offset_arg, 2}, {offset_arg + 2, 2}}));
    EXPECT_EQ(args_before_store, 1u) << "the offset is stored before the segment is read";
    EXPECT_EQ(m.ds_word(P::ds::poll_hook), 0x1234);
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::poll_hook + 2)), 0x5678);
}

TYPED_TEST(InputPoll, WaitsEndOnAWordOrWhenTheirTimeIsUp) {
    using P = TypeParam;
    struct Case {
        typename P::Rid wait;
        std::vector<uint16_t> words;
        uint32_t start, step, deadline, n;
        uint16_t ax;
        size_t hook_calls;
        const char* why;
    };
    const Case cases[] = {
        {P::Rid::input_wait_key, {0, 0, 0, 0x0041}, 0, 1, 0, 0, 0x0041, 4, "the first nonzero word"},
        {P::Rid::input_wait_ticks, {}, 100, 0, 0, 0, 0, 1, "n = 0: one poll"},
        {P::Rid::input_wait_ticks, {0, 0x1C0D}, 100, 0, 0, 50, 0x1C0D, 2, "a word before the end"},
        {P::Rid::input_wait_ticks, {}, 100, 1, 0, 3, 0, 3, "three ticks"},
        {P::Rid::input_wait_ticks, {}, 0xFFF0, 0x10, 0, 0x20, 0, 2, "the end's low word carries"},
        {P::Rid::input_wait_deadline_or_key, {}, 500, 1, 400, 0, 0, 1, "deadline passed: one poll"},
        {P::Rid::input_wait_deadline_or_key, {0x0020}, 500, 1, 400, 0, 0x0020, 1, "the word wins over the deadline"},
        {P::Rid::input_wait_deadline_or_key, {}, 0x1FFFE, 1, 0x20000, 0, 0, 3, "high words compared first"},
        {P::Rid::input_wait_deadline_or_key, {}, 0x0FFFF, 0x10000, 0x10000, 0, 0, 2, "a higher high word"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        hook_words = c.words;
        install_hook(m);
        install_ticks(m, c.start, c.step);
        m.set_ds_word(P::ds::timer_deadline, uint16_t(c.deadline));
        m.set_ds_word(P::ds::timer_deadline + 2, uint16_t(c.deadline >> 16));
        CallResult r = c.wait == P::Rid::input_wait_ticks ? m.call(c.wait, {Far{uint16_t(c.n), uint16_t(c.n >> 16)}})
                                                          : m.call(c.wait);
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(hook_calls, c.hook_calls) << c.why;
    }
}

// The two timed waits' passes, with the hook and the reader faked to charge
// nothing. Each enters its loop by a JMP to the test at its foot: PUSH CS
// and CALL the hook's caller, OR AX,AX, JZ back (4, a word leaves there);
// then PUSH CS and CALL the reader (2) and the timer waits' compare on the
// end: CMP DX,[high]; JB to the test (2 on a lower high word); JA out (3 on
// a higher one); CMP AX,[low]; JB to the test (5 on equal ones); XOR AX,AX
// when it is reached. The deadline's wait is the JMP, the passes and a RETF
// on either way out; the tick wait adds its frame, PUSH CS and the near CALL
// of its first read (5 + 5 before, the JMP among them), the reached way
// out's JMP to the epilogue and the epilogue's 3.
TYPED_TEST(InputPoll, TimedWaitsChargeEachPassByItsPath) {
    using P = TypeParam;
    struct Case {
        bool ticks;                    // input_wait_ticks, else the deadline's wait
        uint32_t end;                  // the deadline, or n for the tick wait
        std::vector<uint16_t> words;   // the hook's
        std::vector<uint32_t> counts;  // the reader's (the tick wait's first is its start)
        uint64_t charged;
        uint16_t ax;
        uint8_t zf;
        const char* why;
    };
    const Case cases[] = {
        {false, 0x00020005, {0x0041}, {}, 1 + 4 + 1, 0x0041, 0, "a word at once"},
        {false, 0x00020005, {}, {0x00020005}, 1 + 4 + 2 + 5 + 1 + 1, 0, 1, "equal at once"},
        {false, 0x00020005, {}, {0x0001FFFF, 0x00030000}, 1 + 4 + (2 + 2) + 4 + (2 + 3 + 1) + 1, 0, 1,
         "a lower high word, then a higher one"},
        {false, 0x00020005, {0, 0x1C0D}, {0x00020004}, 1 + 4 + (2 + 5) + 4 + 1, 0x1C0D, 0,
         "equal high words with a lower low word, then a word"},
        {true, 0, {}, {0x00010005, 0x00010005}, 10 + 4 + (2 + 5 + 1) + 1 + 3, 0, 1, "n = 0"},
        {true, 0x10, {}, {0x0001FFF0, 0x0001FFF8, 0x00030000}, 10 + 4 + (2 + 2) + 4 + (2 + 3 + 1) + 1 + 3, 0, 1,
         "a lower high word, then a higher one"},
        {true, 0x10, {0, 0x1C0D}, {0x00010000, 0x00010005}, 10 + 4 + (2 + 5) + 4 + 3, 0x1C0D, 0,
         "a word after a pass runs on into the epilogue"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        hook_words = c.words;
        install_hook(m);
        Fake& read = m.fake(P::Rid::timer_read_ticks);
        read.action = [&] { set_dx_ax(c.counts.empty() ? 0 : c.counts[std::min(read.count(), c.counts.size()) - 1]); };
        m.set_ds_word(P::ds::timer_deadline, uint16_t(c.end));
        m.set_ds_word(P::ds::timer_deadline + 2, uint16_t(c.end >> 16));
        cpu_regs.ZF = uint8_t(!c.zf);
        const uint64_t before = cpu_cycles;
        const CallResult r = c.ticks ? m.call(P::Rid::input_wait_ticks, {Far{uint16_t(c.end), uint16_t(c.end >> 16)}})
                                     : m.call(P::Rid::input_wait_deadline_or_key);
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(read.count(), c.counts.size()) << c.why;
        // and each call through the hook's caller its CALL FAR and RETF
        EXPECT_EQ(cpu_cycles - before, c.charged + 2 * hook_calls) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(r.regs.ZF, c.zf) << c.why << ": the OR's, or the XOR's";
    }
}

// Where the waits' bytes put their places. The key wait's 11 bytes: the
// hook's call returns 4 bytes in and the JNZ reaches the RETF at 0Ah (the
// JMP back after the JNZ stands at the entry). The deadline's 32: the JMP
// to the test at 17h, whose hook call returns 1Bh in; the JZ back to the
// pass at 02h, whose read returns 06h in; XOR AX,AX and its RETF at 14h,
// where the JA lands; the word's RETF at 1Fh. The tick wait's 56: the
// first read returns 0Ah in; the sum into the frame and the JMP to the test
// at 2Ch, whose hook call returns 30h in; the JZ back to the pass at 18h,
// whose read returns 1Ch in; XOR AX,AX at 28h and its JMP at 2Ah to the
// epilogue at 34h, which the word's way reaches past the JZ.
TYPED_TEST(InputPoll, TheWaitsReportWhereTheirBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        Rid wait;
        std::vector<uint16_t> words;
        uint32_t deadline;
        std::vector<uint32_t> counts;
        std::vector<uint16_t> returns, ips;  // offsets from the entry
        uint32_t n = 0;                      // the tick wait's argument
        uint16_t bytes = 0x20;               // to the next entry
    };
    const Case cases[] = {
        {"a key after a pass", Rid::input_wait_key, {0, 0x41}, 0, {}, {4, 4}, {0, 4, 0, 0, 4, 0x0A}},
        {"a word at once", Rid::input_wait_deadline_or_key, {0x41}, 0x20005, {}, {0x1B}, {0, 0x17, 0x1B, 0x1F}},
        {"reached at once", Rid::input_wait_deadline_or_key, {}, 0x20005, {0x20005}, {0x1B, 0x06},
         {0, 0x17, 0x1B, 0x02, 0x06, 0x14, 0x14}},
        {"a lower count, then a word", Rid::input_wait_deadline_or_key, {0, 0x41}, 0x20005, {0x1FFFF},
         {0x1B, 0x06, 0x1B}, {0, 0x17, 0x1B, 0x02, 0x06, 0x17, 0x1B, 0x1F}},
        {"ticks: a word at once", Rid::input_wait_ticks, {0x41}, 0, {0x10000}, {0x0A, 0x30},
         {0, 0x0A, 0x2C, 0x30, 0x34}, 5, 0x39},
        {"ticks: reached at the first pass", Rid::input_wait_ticks, {}, 0, {0x10000, 0x10005}, {0x0A, 0x30, 0x1C},
         {0, 0x0A, 0x2C, 0x30, 0x18, 0x1C, 0x28, 0x2A, 0x34}, 5, 0x39},
        {"ticks: a lower count, then a word", Rid::input_wait_ticks, {0, 0x41}, 0, {0x10000, 0x10004},
         {0x0A, 0x30, 0x1C, 0x30}, {0, 0x0A, 0x2C, 0x30, 0x18, 0x1C, 0x2C, 0x30, 0x34}, 5, 0x39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(c.wait).off;
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        hook_words = c.words;
        install_hook(m);
        m.fake(Rid::input_call_poll_hook).action = [note] {
            note();
            cpu_regs.AX = hook_calls < hook_words.size() ? hook_words[hook_calls] : 0;
            hook_calls++;
        };
        Fake& read = m.fake(Rid::timer_read_ticks);
        read.action = [&] {
            note();
            set_dx_ax(c.counts[std::min(read.count(), c.counts.size()) - 1]);
        };
        m.set_ds_word(P::ds::timer_deadline, uint16_t(c.deadline));
        m.set_ds_word(P::ds::timer_deadline + 2, uint16_t(c.deadline >> 16));
        BlockStamps blocks;
        const CallResult r = c.wait == Rid::input_wait_ticks ? m.call(c.wait, {Far{uint16_t(c.n), uint16_t(c.n >> 16)}})
                                                             : m.call(c.wait);
        ASSERT_TRUE(r.returned);
        std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + c.bytes));
        for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

// The tick wait's JZ back polls at the pass's head, 18h in, where the
// interrupt it lets in returns.
TYPED_TEST(InputPoll, TheTickWaitPollsAtThePassHead) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::input_wait_ticks).off;
    hook_words = {0, 0x41};
    install_hook(m);
    m.fake(P::Rid::timer_read_ticks).action = [] { set_dx_ax(0x10000); };
    FirstTick<GameMachine<P>> tick(m, P::Rid::timer_isr);
    const CallResult r = m.call(P::Rid::input_wait_ticks, {Far{5, 0}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x41);
    ASSERT_TRUE(tick.taken());
    EXPECT_EQ(uint16_t(tick.back - entry), 0x18);
}

// The key wait's passes, with the hook faked to charge nothing: PUSH CS and
// the near CALL of the hook's caller (this segment's), OR AX,AX, JZ back (4
// each), then RETF; the OR's flags are left.
TYPED_TEST(InputPoll, TheKeyWaitChargesEachPassItsInstructions) {
    using P = TypeParam;
    struct Case {
        std::vector<uint16_t> words;
        uint8_t sf;
    };
    for (const Case& c : {Case{{0x0041}, 0}, Case{{0, 0, 0x8000}, 1}}) {
        GameMachine<P> m;
        hook_words = c.words;
        install_hook(m);
        cpu_regs.ZF = 1, cpu_regs.SF = uint8_t(!c.sf);
        const uint64_t before = cpu_cycles;
        const CallResult r = m.call(P::Rid::input_wait_key);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(hook_calls, c.words.size());
        // PUSH CS, CALL, OR, JNZ and JMP back on a pass with no key; the last
        // pass's JNZ leaves for the RETF; and the hook's caller's CALL FAR
        // and RETF.
        EXPECT_EQ(cpu_cycles - before, 5 * (hook_calls - 1) + 4 + 1 + 2 * hook_calls);
        EXPECT_EQ(r.regs.ZF, 0);
        EXPECT_EQ(r.regs.SF, c.sf);
    }
}

// The tick wait keeps its end in two local words: PUSH BP, MOV BP,SP, SUB
// SP,4, PUSH CS and the near CALL before the first read, MOV SP,BP, POP BP,
// RETF after the last pass.
TYPED_TEST(InputPoll, TheTickWaitChargesItsFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    hook_words = {};
    install_hook(m);
    install_ticks(m, 100, 0);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::input_wait_ticks, {Far{0, 0}}).returned);
    const std::vector<uint64_t> c = charge.charges();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c.front(), 5u);
    EXPECT_EQ(c.back(), 3u);
}

// The timed waits' loops are tested at their foot, on the hook: the JZ back
// to the read is the poll point, so a poll stands between each 0 from the
// hook and the read after it, none between a read and the hook's next call
// and none before a word's way out.
std::vector<std::pair<char, int32_t>> calls_seen;

TYPED_TEST(InputPoll, TimedWaitsPollBetweenTheHookAndTheRead) {
    using P = TypeParam;
    for (bool ticks : {false, true}) {
        GameMachine<P> m;
        hook_words = {0, 0, 0x0041};
        Fake& hook = install_hook(m);
        hook.action = [] {
            calls_seen.push_back({'h', cpu_countdown});
            cpu_regs.AX = hook_calls < hook_words.size() ? hook_words[hook_calls] : 0;
            hook_calls++;
        };
        m.fake(P::Rid::timer_read_ticks).action = [] {
            calls_seen.push_back({'r', cpu_countdown});
            set_dx_ax(0x100);
        };
        m.set_ds_word(P::ds::timer_deadline, 0x200);
        m.set_ds_word(P::ds::timer_deadline + 2, 0);
        calls_seen.clear();
        cpu_countdown = 1 << 30;  // no tick: each poll only counts down
        const CallResult r = ticks ? m.call(P::Rid::input_wait_ticks, {Far{0x100, 0}})
                                   : m.call(P::Rid::input_wait_deadline_or_key);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0x0041);
        // The tick wait's first read, for its end, comes before the loop.
        const size_t first = ticks ? 1 : 0;
        ASSERT_EQ(calls_seen.size(), first + 5) << (ticks ? "ticks" : "deadline");
        const int32_t start = calls_seen[first].second;
        const std::vector<std::pair<char, int32_t>> loop(calls_seen.begin() + first, calls_seen.end());
        const std::vector<std::pair<char, int32_t>> want = {
            {'h', start}, {'r', start - 1}, {'h', start - 1}, {'r', start - 2}, {'h', start - 2}};
        EXPECT_EQ(loop, want) << (ticks ? "ticks" : "deadline");
        EXPECT_EQ(cpu_countdown, start - 2) << "no poll after the word";
    }
}

// The waits without a frame end with their far return (their last block
// inside their own bytes: 11, 32 and 20 to the next entries).
TYPED_TEST(InputPoll, TheFramelessWaitsChargeTheirFarReturn) {
    using P = TypeParam;
    for (auto [rid, room] : {std::pair{P::Rid::input_wait_key, 11}, std::pair{P::Rid::input_wait_deadline_or_key, 32},
                             std::pair{P::Rid::timer_wait_deadline, 20}}) {
        GameMachine<P> m;
        hook_words = {0x0041};
        install_hook(m);
        install_ticks(m, 500, 1);
        m.set_ds_word(P::ds::timer_deadline, 400);
        m.set_ds_word(P::ds::timer_deadline + 2, 0);
        EntryCharge charge;
        ASSERT_TRUE(m.call(rid).returned) << P::addr[size_t(rid)].name;
        // The routine's own last block, after the hook's and the count's.
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> c = charge.charges();
        const uint16_t own = m.far_to(rid).off;
        size_t last = at.size();
        for (size_t i = 0; i < at.size(); i++)
            if (at[i] >= own && at[i] < own + room) last = i;
        ASSERT_LT(last, at.size()) << P::addr[size_t(rid)].name;
        EXPECT_EQ(c[last], 1u) << P::addr[size_t(rid)].name;
    }
}

TYPED_TEST(InputPoll, WaitsLetTimeRunWhilePolling) {
    using P = TypeParam;
    GameMachine<P> m;
    hook_words = {};
    install_hook(m);
    install_ticks(m, 0, 0);
    uint64_t pit = cpu_pit_now;
    // Many polls, then a key.
    hook_words.assign(40000, 0);
    hook_words.push_back(0x0031);
    CallResult r = m.call(P::Rid::input_wait_key);
    EXPECT_EQ(r.regs.AX, 0x0031);
    EXPECT_GT(cpu_pit_now, pit) << "the tick ran at the loop's poll points";
}

// ------------------------------------------------- the default poll routine

// The sticks as input_joystick_read reports them, one word per call.
std::vector<uint16_t> stick_words;
size_t stick_calls;

template <class P>
struct Poller {
    GameMachine<P> m;
    Fake& joystick = m.fake(P::Rid::input_joystick_read);
    Fake& since = m.fake(P::Rid::timer_ticks_since);
    Poller() {
        stick_calls = 0;
        joystick.action = [] {
            cpu_regs.AX = stick_calls < stick_words.size() ? stick_words[stick_calls] : 0;
            stick_calls++;
        };
        since.action = [] {
            uint32_t earlier = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)) |
                               uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6))) << 16;
            set_dx_ax(ticks - earlier);
        };
        install_ticks(m, 1000, 0);
        m.on_int(0x16, [] { cpu_regs.AX = 0, cpu_regs.ZF = 1; });  // no key waiting
        // Key words by direction nibble: second stick 4Bxx, first stick 48xx.
        for (uint16_t n = 0; n < 16; n++) {
            m.set_ds_word(uint16_t(P::ds::stick_keys_b + 2 * n), n ? uint16_t(0x4B00 + n) : 0);
            m.set_ds_word(uint16_t(P::ds::stick_keys_a + 2 * n), n ? uint16_t(0x4800 + n) : 0);
        }
    }
    uint16_t poll() { return m.call(P::Rid::input_poll_default).regs.AX; }
};

// A waiting key: MOV AH,1, INT 16h; JZ, MOV AH,0, INT 16h; PUSH AX and
// the CALL of the hotkey table; POP CX, RETF after it (the table faked to
// charge nothing).
std::vector<uint64_t> key_path;

TYPED_TEST(InputPoll, AWaitingKeyChargesItsWayThroughTheHotkeyTable) {
    using P = TypeParam;
    GameMachine<P> m;
    key_path.clear();
    m.on_int(0x16, [] {
        key_path.push_back(cpu_cycles);
        if (hi(cpu_regs.AX) == 1) cpu_regs.ZF = 0;
        cpu_regs.AX = 0x1E61;
    });
    m.fake(P::Rid::input_run_hotkey).action = [] { key_path.push_back(cpu_cycles), cpu_regs.AX = 0x0061; };
    const uint64_t before = cpu_cycles;
    const CallResult r = m.call(P::Rid::input_poll_default);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x0061);
    ASSERT_EQ(key_path.size(), 3u);
    EXPECT_EQ(key_path[0] - before, 2u) << "MOV AH,1; INT 16h";
    EXPECT_EQ(key_path[1] - key_path[0], 3u) << "JZ; MOV AH,0; INT 16h";
    EXPECT_EQ(key_path[2] - key_path[1], 3u) << "PUSH AX; PUSH CS and the near CALL";
    EXPECT_EQ(cpu_cycles - key_path[2], 2u) << "POP CX; RETF";
    // No key: the JZ taken to the sticks' read.
    GameMachine<P> n;
    key_path.clear();
    n.on_int(0x16, [] { key_path.push_back(cpu_cycles), cpu_regs.ZF = 1; });
    n.fake(P::Rid::input_joystick_read).action = [] { key_path.push_back(cpu_cycles), cpu_regs.AX = 0; };
    ASSERT_TRUE(n.call(P::Rid::input_poll_default).returned);
    ASSERT_EQ(key_path.size(), 2u);
    EXPECT_EQ(key_path[1] - key_path[0], 3u) << "JZ; PUSH CS and the near CALL";
}

// The sticks' paths of one poll, the joystick, the count and its reader
// faked to charge nothing: the key test and the CALL (5), MOV DX,AX; each
// stick looked at takes its word (4 for a button, 6 for a direction), CMP
// and JNZ, and where it equals the word in force OR and JZ; the filter's
// CMP and JZ, a new candidate's two stores, the countdown's DEC and JG,
// the report's four and four; the repeat's four, ADD SP,4, CMP and JL,
// then its three and four; XOR AX,AX and JMP on a 0; the RETF.
TYPED_TEST(InputPoll, TheSticksChargeTheirPaths) {
    using P = TypeParam;
    struct Case {
        uint16_t sticks;
        uint16_t held_a, pending_a;
        uint8_t confirm_a;
        uint32_t stamp_a;
        uint16_t ax;
        uint64_t cycles;
        const char* why;
    };
    const Case cases[] = {
        {0x0000, 0, 0, 0, 0, 0, 27, "both sticks idle"},
        {0x1000, 0, 0, 0, 0, 0, 19, "a button of the second stick, a new candidate"},
        {0x0001, 0, 0, 0, 0, 0, 31, "the first stick up, a new candidate"},
        {0x0001, 0, 0x4801, 3, 0, 0, 31, "the first stick up, counted down"},
        {0x0001, 0, 0x4801, 1, 0, 0x4801, 37, "the first stick up, reported"},
        {0x0001, 0x4801, 0x4801, 0, 990, 0, 36, "held, its delay not passed"},
        {0x0001, 0x4801, 0x4801, 0, 900, 0x4801, 41, "held, repeated"},
    };
    for (const Case& c : cases) {
        Poller<P> p;
        stick_words.assign(1, c.sticks);
        p.m.set_ds_word(P::ds::stick_held_b, 0);
        p.m.set_ds_word(P::ds::stick_pending_b, 0);
        p.m.set_ds_word(P::ds::stick_held_a, c.held_a);
        p.m.set_ds_word(P::ds::stick_pending_a, c.pending_a);
        p.m.poke(P::dgroup, P::ds::stick_confirm_a, {c.confirm_a});
        p.m.set_ds_word(P::ds::stick_delay_a, 70);
        p.m.set_ds_word(P::ds::stick_stamp_a, uint16_t(c.stamp_a));
        p.m.set_ds_word(uint16_t(P::ds::stick_stamp_a + 2), uint16_t(c.stamp_a >> 16));
        const uint64_t before = cpu_cycles;
        EXPECT_EQ(p.poll(), c.ax) << c.why;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.why;
    }
}

TYPED_TEST(InputPoll, HeldStickIsReportedOnTheFourthPollThenRepeats) {
    using P = TypeParam;
    Poller<P> p;
    stick_words.assign(100, 0x0001);  // first stick up
    std::vector<uint16_t> got;
    for (int i = 0; i < 4; i++) got.push_back(p.poll());
    EXPECT_EQ(got, (std::vector<uint16_t>{0, 0, 0, 0x4801}));
    EXPECT_EQ(p.m.ds_word(P::ds::stick_delay_a), 70);
    EXPECT_EQ(p.m.ds_word(P::ds::stick_stamp_a), 1000) << "the tick count of the report";
    struct Step {
        uint32_t at;
        uint16_t ax;
    };
    for (Step s : {Step{1000, 0}, Step{1069, 0}, Step{1070, 0x4801}, Step{1084, 0}, Step{1085, 0x4801},
                   Step{1099, 0}, Step{1100, 0x4801}}) {
        ticks = s.at;
        EXPECT_EQ(p.poll(), s.ax) << "at tick " << s.at;
    }
    // Released: the release passes the filter too, reported as 0.
    stick_words.assign(100, 0x0000);
    stick_calls = 0;
    for (int i = 0; i < 4; i++) EXPECT_EQ(p.poll(), 0);
    EXPECT_EQ(p.m.ds_word(P::ds::stick_held_a), 0) << "the released word is in force";
}

// A report, first or repeated, keeps the count it read: its two words
// stored after the read, the word loaded again into AX and the JMP to the
// RETF, then the RETF (the reader faked to charge nothing).
TYPED_TEST(InputPoll, AReportChargesTheStoresOfTheCountItRead) {
    using P = TypeParam;
    Poller<P> p;
    stick_words.assign(100, 0x0001);
    for (int i = 0; i < 3; i++) ASSERT_EQ(p.poll(), 0);
    struct Step {
        uint32_t at;
        const char* why;
    };
    for (Step s : {Step{1000, "the fourth poll's report"}, Step{1070, "the first repeat"}}) {
        ticks = s.at;
        read_at = 0;
        ASSERT_EQ(p.poll(), 0x4801) << s.why;
        ASSERT_NE(read_at, 0u) << s.why;
        EXPECT_EQ(cpu_cycles - read_at, 2u + 2u + 1u) << s.why;
        EXPECT_EQ(p.m.ds_dword(P::ds::stick_stamp_a), s.at) << s.why;
    }
}

// A held word's repeat compares the time since the last report with the
// delay once (CMP AX,[delay]), whether it is early or repeats.
TYPED_TEST(InputPoll, ARepeatReadsTheDelayOnceForItsCompare) {
    using P = TypeParam;
    Poller<P> p;
    stick_words.assign(100, 0x0001);
    for (int i = 0; i < 4; i++) p.poll();
    const uint32_t delay = uint32_t(P::dgroup) * 16 + P::ds::stick_delay_a;
    for (uint32_t at : {1010u, 1070u}) {
        ticks = at;
        ReadLog log;
        p.poll();
        EXPECT_EQ(read_letters(log.all(), delay, {{0, 'd'}}), "d") << "at tick " << at;
    }
}

// The repeat pushes the last report's tick count from memory as the
// call's long argument: its high word first, then its low word.
TYPED_TEST(InputPoll, ARepeatPushesTheStampHighWordFirst) {
    using P = TypeParam;
    Poller<P> p;
    stick_words.assign(100, 0x0001);
    for (int i = 0; i < 4; i++) p.poll();
    const uint32_t stamp = uint32_t(P::dgroup) * 16 + P::ds::stick_stamp_a;
    ticks = 1070;
    ReadLog log;
    p.poll();
    EXPECT_EQ(read_letters(log.all(), stamp, {{0, 'l'}, {2, 'h'}}), "hl");
}

TYPED_TEST(InputPoll, StickWordsAndWhichStickIsSeen) {
    using P = TypeParam;
    struct Case {
        std::vector<uint16_t> sticks;  // one per poll
        uint16_t last;                 // the fourth poll's word
        const char* why;
    };
    const Case cases[] = {
        {{0x0010, 0x0010, 0x0010, 0x0010}, 0x0020, "a first-stick button: Space"},
        {{0x2000, 0x2000, 0x2000, 0x2000}, 0x000D, "a second-stick button: Enter"},
        {{0x0305, 0x0305, 0x0305, 0x0305}, 0x4B03, "the second stick first"},
        {{0x0001, 0x0002, 0x0001, 0x0002}, 0x0000, "a flickering stick never passes"},
        {{0x0001, 0x0001, 0x0002, 0x0002}, 0x0000, "a change restarts the count"},
        {{0x0008, 0x0008, 0x0108, 0x0008}, 0x0000, "the second stick moving hides the first"},
    };
    for (const Case& c : cases) {
        Poller<P> p;
        stick_words = c.sticks;
        uint16_t ax = 0;
        for (size_t i = 0; i < c.sticks.size(); i++) {
            ax = p.poll();
            if (i + 1 < c.sticks.size()) {
                EXPECT_EQ(ax, 0) << c.why << ", poll " << i + 1;
            }
        }
        EXPECT_EQ(ax, c.last) << c.why;
    }
}

TYPED_TEST(InputPoll, AQueuedKeyGoesThroughTheHotkeyTableFirst) {
    using P = TypeParam;
    {
    Poller<P> p;
    Fake& hotkey = p.m.fake(P::Rid::input_run_hotkey);
    hotkey.action = [] { cpu_regs.AX = 0x0061; };
    stick_words.assign(10, 0x0001);
    // int 16h answers from the host: function 1 sees a key, function 0 takes it.
    p.m.on_int(0x16, [] {
        if (hi(cpu_regs.AX) == 1) cpu_regs.AX = 0x1E61, cpu_regs.ZF = 0;
        else cpu_regs.AX = 0x1E61;
    });
    EXPECT_EQ(p.poll(), 0x0061);
    ASSERT_EQ(hotkey.count(), 1u);
    EXPECT_EQ(hotkey.arg(0, 0), 0x1E61);
    EXPECT_EQ(stick_calls, 0u) << "the joystick is not read";
    EXPECT_EQ(p.m.ints.size(), 2u);
    }
    Poller<P> q;
    q.m.on_int(0x16, [] { cpu_regs.AX = 0, cpu_regs.ZF = 1; });
    stick_words.assign(10, 0x0000);
    EXPECT_EQ(q.poll(), 0);
    EXPECT_EQ(stick_calls, 1u);
}

// With the default hook, a key bound to a hot-key routine polls as 0, so
// input_wait_key runs the routine and waits on for the next key.
std::vector<uint16_t> typed;

TYPED_TEST(InputPoll, WaitKeyWaitsPastAKeyBoundToAHotkey) {
    using P = TypeParam;
    Poller<P> p;
    Fake& pause = p.m.fake(P::Rid::front_pause_box);
    ASSERT_TRUE(p.m.call(P::Rid::input_add_hotkey, {0x0010, p.m.far_to(P::Rid::front_pause_box)}).returned);
    p.m.set_ds_word(P::ds::poll_hook, p.m.far_to(P::Rid::input_poll_default).off);
    p.m.set_ds_word(P::ds::poll_hook + 2, p.m.far_to(P::Rid::input_poll_default).seg);
    typed = {0x1910, 0x1E61};  // Ctrl+P, then a
    p.m.on_int(0x16, [] {
        bool waiting = !typed.empty();
        if (hi(cpu_regs.AX) == 1) {
            cpu_regs.AX = waiting ? typed.front() : 0;
            cpu_regs.ZF = waiting ? 0 : 1;
        } else {
            cpu_regs.AX = waiting ? typed.front() : 0;
            if (waiting) typed.erase(typed.begin());
        }
    });
    CallResult r = p.m.call(P::Rid::input_wait_key);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x0061);
    EXPECT_EQ(pause.count(), 1u) << "Ctrl+P ran its routine and was not returned";
    EXPECT_TRUE(typed.empty());
}

}  // namespace
