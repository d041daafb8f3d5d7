// The replay control and settings panels of the in-fight menu, with the
// toolkit, the fight engine and the drawing faked: the replay's buttons
// against a small model of the recording (clock, hold word, end of the
// recording), and the settings panel's save and reload of the camera set-up
// file through the real file routines on a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ReplayPanel, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(CameraViewsPanel, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(ScenePanel, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(SettingsPanel, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(PanelLoops, Vga, Ega, Cga, Tandy);

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
constexpr uint16_t ESC_SCAN = 1;

// A word as the call log shows it (0A82).
std::string hex(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w & 0xFFFF);
    return b;
}

// Runs `more` after the watched fake has logged its call, with its arguments.
void also(Fake& f, std::function<void(const std::array<uint16_t, 8>&)> more) {
    std::function<void()> first = f.action;
    f.action = [first, more, &f] {
        first();
        more(f.calls.back().args);
    };
}

std::vector<std::string> only(const CallLog& log, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& l : log.lines)
        if (l.rfind(name + "(", 0) == 0) out.push_back(l);
    return out;
}

// The replay panel's world: every callee logged; the fight engine is a clock
// that a seek sets (limited to 0 and the end of the recording), a hold word
// that pausing sets and resuming clears unless the clock is at the end, and
// a tick stamp that each toolkit pass advances by `ticks_per_pass`.
template <class P>
struct Replay {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    int32_t recording_end;
    uint16_t ticks_per_pass = 1;
    Fake& esc;

    Replay(int32_t clock, int32_t end, int32_t limit)
        : recording_end(end), esc(m.fake(Rid::input_key_down)) {
        m.set_ds_dword(P::ds::fight_clock, uint32_t(clock));
        m.set_ds_dword(P::ds::round_time_limit, uint32_t(limit));
        m.set_ds_word(P::ds::bout_replay_stopped, 1);
        m.set_ds_word(P::ds::bout_replay_speed, 10);
        m.set_ds_word(P::ds::bout_replay_speed_percent, 100);
        m.set_ds_word(P::ds::clock_hold, 0);
        m.set_ds_word(P::ds::tick_stamp, 0xFF00);  // the tick stamp wraps during the tests
        m.budget = 50'000'000;
        for (typename P::Rid id :
             {Rid::bout_draw_button_row, Rid::fight_enter_replay, Rid::bout_camera_keys, Rid::ui_end_screen})
            watch(m, log, id, "");
        watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
        for (typename P::Rid id : {Rid::bout_draw_counter, Rid::ctl_set_step, Rid::ui_get_widget_value,
                                   Rid::bout_fight_frame, Rid::show_expire_message_line})
            watch(m, log, id, "n");
        watch(m, log, Rid::timer_set_deadline, "d");  // a 32-bit tick count
        for (typename P::Rid id : {Rid::ui_begin_screen, Rid::ui_press_widget, Rid::bout_timed_overlay})
            watch(m, log, id, "nn");
        watch(m, log, Rid::bout_draw_panel_numbers, "nnn");
        watch(m, log, Rid::ui_take_choice, "");
        watch(m, log, Rid::timer_deadline_passed, "");
        watch(m, log, Rid::fight_pause_off, "", [this] { m.set_ds_word(P::ds::clock_hold, 1); });
        watch(m, log, Rid::fight_pause_on, "", [this] {
            m.set_ds_word(P::ds::clock_hold, int32_t(m.ds_dword(P::ds::fight_clock)) >= recording_end ? 1 : 0);
        });
        also(watch(m, log, Rid::fight_run_until, "d"), [this](const std::array<uint16_t, 8>& a) {
            const int32_t t = int32_t(uint32_t(a[0]) | uint32_t(a[1]) << 16);
            m.set_ds_dword(P::ds::fight_clock, uint32_t(std::clamp(t, int32_t(0), recording_end)));
        });
        watch(m, log, Rid::ui_event_loop, "",
              [this] { m.set_ds_word(P::ds::tick_stamp, uint16_t(m.ds_word(P::ds::tick_stamp) + ticks_per_pass)); });
        esc.action = [] { cpu_regs.AX = 0; };
    }
    void choices(std::initializer_list<uint16_t> c) { log.answers["ui_take_choice"] = c; }
    void run() {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::bout_replay_panel).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    int32_t clock() const { return int32_t(m.ds_dword(P::ds::fight_clock)); }
};

TYPED_TEST(ReplayPanel, SetsUpThenEscClosesWithoutAChoice) {
    using P = TypeParam;
    Replay<P> w(5000, 5000, 180000);
    w.m.set_ds_dword(P::ds::bout_replay_picture, 0x12340010);
    w.esc.action = [] { cpu_regs.AX = 1; };
    w.run();
    EXPECT_EQ(w.log.lines,
              (Lines{"bout_draw_bottom_panel()", "gfx_draw_bitmap_fast(1234:0010)",
                     "ui_begin_screen(" + std::to_string(P::ds::bout_replay_screen) + ",0)", "fight_enter_replay()",
                     "bout_draw_panel_numbers(5,165,1)", "bout_draw_counter(1)", "ui_press_widget(6,10)",
                     "ctl_set_step(10)", "fight_hold_clock()", "ui_press_widget(5,1)", "ui_press_widget(3,0)",
                     "bout_camera_keys()", "ui_event_loop()", "bout_fight_frame(0)", "bout_draw_panel_numbers(5,165,0)",
                     "show_expire_message_line(0)", "ui_end_screen()"}));
    EXPECT_EQ(w.esc.arg(0, 0), ESC_SCAN);
    EXPECT_EQ(w.m.ds_word(P::ds::bout_replay_stopped), 1);
}

// The speed widget's value is limited to 1 to 20 and becomes the step and
// the percentage shown.
TYPED_TEST(ReplayPanel, SpeedIsLimitedToOneToTwenty) {
    using P = TypeParam;
    struct Case {
        int16_t value, speed;
    };
    for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{1, 1}, Case{7, 7}, Case{20, 20}, Case{21, 20}, Case{300, 20}}) {
        Replay<P> w(5000, 5000, 180000);
        w.choices({6, 9});
        w.log.answers["ui_get_widget_value"] = {uint16_t(c.value)};
        w.run();
        EXPECT_EQ(w.m.ds_word(P::ds::bout_replay_speed), c.speed) << c.value;
        EXPECT_EQ(w.m.ds_word(P::ds::bout_replay_speed_percent), 10 * c.speed) << c.value;
        EXPECT_EQ(only(w.log, "ctl_set_step"),
                  (Lines{"ctl_set_step(10)", "ctl_set_step(" + std::to_string(c.speed) + ")"}));
        EXPECT_EQ(only(w.log, "bout_draw_counter"), (Lines{"bout_draw_counter(1)", "bout_draw_counter(0)"}));
    }
}

// The speed word's writes: the EGA and CGA programs store the widget's value
// and then the limit it passes; the MCGA/VGA and Tandy programs store the
// limited value once.
template <class P>
constexpr bool speed_stored_then_limited = std::is_same_v<P, Ega> || std::is_same_v<P, Cga>;
std::vector<uint16_t> speed_writes;  // each word stored to the speed, in order

TYPED_TEST(ReplayPanel, SpeedWordWritesByProgram) {
    using P = TypeParam;
    struct Case {
        int16_t value;
        std::vector<uint16_t> stored_then_limited, limited;
    };
    const Case cases[] = {
        {0, {0, 1}, {1}}, {-3, {0xFFFD, 1}, {1}}, {7, {7}, {7}}, {21, {21, 20}, {20}}, {300, {300, 20}, {20}}};
    for (const Case& c : cases) {
        Replay<P> w(5000, 5000, 180000);
        w.choices({6, 9});
        w.log.answers["ui_get_widget_value"] = {uint16_t(c.value)};
        speed_writes.clear();
        {
            WriteWatch watch(RoutineMachine::lin(P::dgroup, P::ds::bout_replay_speed),
                             [](uint32_t, uint16_t v) { speed_writes.push_back(v); });
            w.run();
        }
        EXPECT_EQ(speed_writes, speed_stored_then_limited<P> ? c.stored_then_limited : c.limited) << c.value;
    }
}

// The speed choice pushes the speed word for the step from memory once the
// percentage is stored: one read of the word between that store and the
// step's call, whatever the value's limits took.
size_t percent_stored_at;  // the reads logged when the percentage was stored

TYPED_TEST(ReplayPanel, TheSpeedChoicePushesTheSpeedWordAfterThePercentage) {
    using P = TypeParam;
    for (const int16_t value : {int16_t(7), int16_t(0), int16_t(300)}) {
        Replay<P> w(5000, 5000, 180000);
        w.choices({6, 9});
        w.log.answers["ui_get_widget_value"] = {uint16_t(value)};
        ReadLog reads;
        std::vector<size_t> steps;  // the reads logged at each ctl_set_step
        w.m.fake(P::Rid::ctl_set_step).action = [&] { steps.push_back(reads.all().size()); };
        percent_stored_at = 0;
        {
            WriteWatch watch(RoutineMachine::lin(P::dgroup, P::ds::bout_replay_speed_percent),
                             [](uint32_t, uint16_t) { percent_stored_at = read_log_detail::seen.size(); });
            w.run();
        }
        ASSERT_EQ(steps.size(), 2u) << value;
        ASSERT_GT(percent_stored_at, 0u) << value;
        const uint32_t speed = RoutineMachine::lin(P::dgroup, P::ds::bout_replay_speed);
        size_t speed_reads = 0;
        for (size_t i = percent_stored_at; i < steps[1]; i++)
            speed_reads += reads.all()[i] == ReadSeen{speed, 2};
        EXPECT_EQ(speed_reads, 1u) << value;
    }
}

// Held rewind: 100 units a pass for the first 300 ticks, then a jump to the
// previous multiple of 10000 every 100 ticks (a whole 10000 from one).
TYPED_TEST(ReplayPanel, HeldRewindCreepsThenJumpsToWholeTenThousands) {
    using P = TypeParam;
    Replay<P> w(25050, 25050, 180000);
    w.ticks_per_pass = 60;
    w.choices({2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 9});
    w.run();
    EXPECT_EQ(only(w.log, "fight_run_until"),
              (Lines{"fight_run_until(24950)", "fight_run_until(24850)", "fight_run_until(24750)",
                     "fight_run_until(24650)", "fight_run_until(24550)", "fight_run_until(20000)",
                     "fight_run_until(10000)"}));
    EXPECT_EQ(w.clock(), 10000);
    EXPECT_EQ(w.m.ds_word(P::ds::bout_replay_stopped), 1);
    EXPECT_EQ(w.log.count("bout_fight_frame(0)"), 1u + 8u + 1u) << "a frame on every held pass";
}

// The held rewind's jumps: from the remainder's CALL its two stores and
// test (10000 stored in two more where the target stood on a whole 10000),
// the target less the jump, stored, pushed and the CALL (9), then the
// ADD SP, the tick kept and the JMP past the creep (4), and the frame's
// pushes and CALL (4).
TYPED_TEST(ReplayPanel, TheRewindsJumpsAreChargedByTheirRemainder) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Replay<P> w(25050, 25050, 180000);
    w.ticks_per_pass = 60;
    w.choices({2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 9});
    std::vector<uint64_t> rems, frames;
    Fake& rem = w.m.fake(Rid::rtl_lrem);
    rem.pops = 8;
    rem.action = [&] {
        rems.push_back(cpu_cycles);
        const auto& a = rem.calls.back().args;
        const uint32_t r = (uint32_t(a[0]) | uint32_t(a[1]) << 16) % 10000u;
        cpu_regs.AX = uint16_t(r), cpu_regs.DX = uint16_t(r >> 16);
    };
    w.m.fake(Rid::bout_fight_frame).action = [&] { frames.push_back(cpu_cycles); };
    ASSERT_TRUE(w.m.call(Rid::bout_replay_panel).returned);
    ASSERT_EQ(rems.size(), 2u);
    std::vector<uint64_t> after;
    for (uint64_t at : rems) after.push_back(*std::upper_bound(frames.begin(), frames.end(), at) - at);
    EXPECT_EQ(after, (std::vector<uint64_t>{4 + 9 + 4 + 4, 6 + 9 + 4 + 4}));  // 24550 less 4550; 20000 less 10000
    EXPECT_EQ(w.clock(), 10000);
}

// The pass's opening by the stopped word: from the play widget's CALL the
// stopped way's JMP past the other way's calls, then ADD SP,4 and the
// camera keys' PUSH CS and CALL.
TYPED_TEST(ReplayPanel, TheStoppedWayJumpsPastTheRunningWaysCalls) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (const auto& [stopped, cycles] : {std::pair<uint16_t, uint64_t>{1, 1 + 1 + 2}, {0, 1 + 2}}) {
        Replay<P> w(1000, 25050, 180000);
        w.m.set_ds_word(P::ds::bout_replay_stopped, stopped);
        w.esc.action = [] { cpu_regs.AX = 1; };
        uint64_t press_at = 0, keys_at = 0;
        w.m.fake(Rid::ui_press_widget).action = [&] { press_at = cpu_cycles; };
        w.m.fake(Rid::bout_camera_keys).action = [&] {
            if (keys_at == 0) keys_at = cpu_cycles;
        };
        ASSERT_TRUE(w.m.call(Rid::bout_replay_panel).returned);
        EXPECT_EQ(keys_at - press_at, cycles) << stopped;
    }
}

// Playing into the end of the recording stops within one pass; play, step
// and fast forward then do nothing until going back to the start, and play
// from time 0 rings the bell first.
TYPED_TEST(ReplayPanel, EndOfRecordingStopsPlayUntilGoingBack) {
    using P = TypeParam;
    Replay<P> w(50000, 50000, 180000);
    w.log.answers["timer_deadline_passed"] = {1};
    w.choices({3, 3, 4, 7, 1, 3, 9});
    w.run();
    const Lines calls = only(w.log, "ctl_set_step");
    EXPECT_EQ(calls, (Lines{"ctl_set_step(10)"})) << "no fast forward after the end";
    EXPECT_EQ(w.log.count("timer_set_deadline(10)"), 0u) << "no step after the end";
    EXPECT_EQ(only(w.log, "bout_round_signal"), (Lines{"bout_round_signal(1,0)"}));
    // The overlay comes right after the seek to 0 has been taken and play chosen.
    const auto seek = std::find(w.log.lines.begin(), w.log.lines.end(), "fight_run_until(0)");
    const auto bell = std::find(w.log.lines.begin(), w.log.lines.end(), "bout_round_signal(1,0)");
    EXPECT_LT(seek, bell);
    EXPECT_EQ(w.m.ds_word(P::ds::bout_replay_stopped), 0) << "playing again from the start";
    EXPECT_EQ(w.m.ds_word(P::ds::clock_hold), 0);
}

// The end of the recording carries out the choice word as it stands: opened
// while the replay runs at the end of the recording, the very first pass
// finds the clock held and runs what the stack held at BP-14 (here 8, to
// the end; 1 and 2 would go back). Each fight frame finds the loop flag at
// BP-8 and the play-allowed flag at BP-16 as the panel set them.
TYPED_TEST(ReplayPanel, EndOfRecordingRunsTheChoiceWordAsItStands) {
    using P = TypeParam;
    Replay<P> w(50000, 50000, 180000);
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);  // the far return address, then BP
    w.m.poke(P::dgroup, uint16_t(bp - 14), {8, 0});
    w.m.set_ds_word(P::ds::bout_replay_stopped, 0);
    w.choices({9});
    std::vector<std::vector<uint16_t>> frames;  // BP, loop flag, play allowed
    Fake& fight = w.m.fake(P::Rid::bout_fight_frame);
    fight.action = [&] {
        frames.push_back({cpu_regs.BP, w.m.ds_word(uint16_t(cpu_regs.BP - 8)), w.m.ds_word(uint16_t(cpu_regs.BP - 16))});
    };
    w.run();
    EXPECT_EQ(only(w.log, "fight_run_until"), (Lines{"fight_run_until(180000)"}));
    EXPECT_EQ(frames, (std::vector<std::vector<uint16_t>>{{bp, 1, 1}, {bp, 1, 0}}));
}

// The play, step, pause and fast-forward buttons against the time left and
// the state: what stays stopped, and what the clock does.
TYPED_TEST(ReplayPanel, ButtonsHonourTheTimeLeft) {
    using P = TypeParam;
    struct Case {
        uint16_t choice;
        int32_t clock, limit;
        uint16_t stopped_before, stopped_after;
        size_t steps_of_50;
    };
    const Case cases[] = {
        {3, 180000, 180000, 1, 1, 0},  // play: no time left
        {3, 1000, 180000, 1, 0, 0},    // play
        {4, 180000, 180000, 1, 1, 0},  // step: no time left
        {5, 181000, 180000, 1, 1, 0},  // pause cannot resume past the end of the round
        {5, 1000, 180000, 1, 0, 0},    // pause resumes
        {5, 1000, 180000, 0, 1, 0},    // pause stops
        {7, 180000, 180000, 1, 1, 0},  // fast forward: no time left
        {7, 1000, 180000, 1, 1, 1},    // fast forward while held, still stopped after
        {8, 1000, 180000, 0, 1, 0},    // jump to the end
    };
    for (const Case& c : cases) {
        Replay<P> w(c.clock, 200000, c.limit);
        w.m.set_ds_word(P::ds::bout_replay_stopped, c.stopped_before);
        w.choices({c.choice, 0, 9});
        w.run();
        EXPECT_EQ(w.m.ds_word(P::ds::bout_replay_stopped), c.stopped_after) << c.choice << " at " << c.clock;
        EXPECT_EQ(w.log.count("ctl_set_step(50)"), c.steps_of_50) << c.choice << " at " << c.clock;
    }
}

// The play-allowed flag (BP-16) is read only by the choices that test it,
// where their tests reach it: after the time left, and for play and pause
// after the stopped word.
TYPED_TEST(ReplayPanel, ThePlayAllowedFlagIsReadWhereAChoicesTestsReachIt) {
    using P = TypeParam;
    struct Case {
        uint16_t choice;
        int32_t clock;
        uint16_t stopped;
        size_t reads;
    };
    const Case cases[] = {
        {1, 1000, 1, 0},   {3, 180000, 1, 0}, {3, 1000, 0, 0}, {3, 1000, 1, 1}, {4, 180000, 1, 0},
        {4, 1000, 1, 1},   {5, 1000, 0, 0},   {5, 1000, 1, 1}, {6, 1000, 1, 0}, {7, 1000, 1, 1},
        {8, 1000, 1, 0},   {9, 1000, 1, 0},
    };
    const uint32_t flag = RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4 - 2 - 16));
    for (const Case& c : cases) {
        Replay<P> w(c.clock, 200000, 180000);
        w.m.set_ds_word(P::ds::bout_replay_stopped, c.stopped);
        if (c.choice == 9)
            w.choices({9});
        else
            w.choices({c.choice, 0, 9});
        w.log.answers["timer_deadline_passed"] = {1};  // the step's deadline passed at its first test
        ReadLog reads;
        w.run();
        EXPECT_EQ(std::count(reads.all().begin(), reads.all().end(), ReadSeen{flag, 2}), ptrdiff_t(c.reads))
            << c.choice << " at " << c.clock << ", stopped " << c.stopped;
    }
}

// From the choice's ui_take_choice to the button's first call: the choice's
// store and test (3), the jump table (6), the time left (MOV / MOV / SUB /
// SBB) and its signed test against 0 (the high word's CMP / JG, with JL and
// the low word's CMP / JBE where the high word is 0: 2 or 5), then each
// further test that runs (CMP / JZ each): step's flag before its store and
// the deadline's pushes (6); play's stopped word and flag, the clock's zero
// test (3) and the CALL; fast forward's flag and the CALL.
TYPED_TEST(ReplayPanel, TheButtonsTestTheTimeLeftAndTheirFlagsByTheWayTheyGo) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t choice;
        int32_t clock, limit;
        Rid first;
        uint64_t charged;
    };
    const Case cases[] = {
        {4, 5000, 9000, Rid::timer_set_deadline, 3 + 6 + 4 + 5 + 2 + 6},
        {4, 1000, 180000, Rid::timer_set_deadline, 3 + 6 + 4 + 2 + 2 + 6},
        {3, 5000, 9000, Rid::fight_pause_on, 3 + 6 + 4 + 5 + 2 + 2 + 3 + 1},
        {7, 5000, 9000, Rid::fight_pause_on, 3 + 6 + 4 + 5 + 2 + 1},
    };
    for (const Case& c : cases) {
        Replay<P> w(c.clock, 200000, c.limit);
        if (c.choice == 7) w.choices({7, 0, 9});  // fast forward while the choice holds
        else w.choices({c.choice, 9});
        w.log.answers["timer_deadline_passed"] = {1};
        uint64_t chosen = 0, reached = 0;
        watch(w.m, w.log, Rid::ui_take_choice, "", [&chosen] {
            if (chosen == 0 && cpu_regs.AX != 0) chosen = cpu_cycles;
        });
        watch(w.m, w.log, c.first, c.first == Rid::timer_set_deadline ? "d" : "", [&reached] {
            if (reached == 0) reached = cpu_cycles;
        });
        w.run();
        EXPECT_EQ(reached - chosen, c.charged) << c.choice << " at " << c.clock;
    }
}

TYPED_TEST(ReplayPanel, StepPlaysTenTicksThenHolds) {
    using P = TypeParam;
    Replay<P> w(1000, 200000, 180000);
    w.log.answers["timer_deadline_passed"] = {0, 0, 1};
    w.choices({4, 9});
    w.run();
    const Lines& l = w.log.lines;
    const auto at = std::find(l.begin(), l.end(), "timer_set_deadline(10)");
    ASSERT_NE(at, l.end());
    EXPECT_EQ(Lines(at, at + 8), (Lines{"timer_set_deadline(10)", "fight_release_clock()", "timer_deadline_passed()",
                                        "bout_fight_frame(0)", "bout_draw_panel_numbers(5,165,0)",
                                        "timer_deadline_passed()", "bout_fight_frame(0)",
                                        "bout_draw_panel_numbers(5,165,0)"}));
    EXPECT_EQ(*(at + 8), "timer_deadline_passed()");
    EXPECT_EQ(*(at + 9), "fight_hold_clock()") << "held again on the next outer pass";
    EXPECT_EQ(w.m.ds_word(P::ds::bout_replay_stopped), 1);
}

TYPED_TEST(ReplayPanel, FastForwardRestoresTheChosenSpeed) {
    using P = TypeParam;
    Replay<P> w(1000, 200000, 180000);
    w.m.set_ds_word(P::ds::bout_replay_speed, 4);
    w.choices({7, 7, 7, 0, 9});
    w.run();
    EXPECT_EQ(only(w.log, "ctl_set_step"), (Lines{"ctl_set_step(4)", "ctl_set_step(50)", "ctl_set_step(4)"}));
    EXPECT_EQ(w.log.count("bout_fight_frame(0)"), 1u + 2u + 1u);
}

// The camera views panel's world: cam_render_view makes its camera current.
template <class P>
struct Views {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    static constexpr uint16_t CHOSEN = P::ds::bout_selected_camera, CURRENT = P::ds::current_camera;
    std::deque<uint16_t> key_cameras;  // the camera each camera key switches to
    Views() {
        m.set_ds_word(CURRENT, 3);
        for (typename P::Rid id : {Rid::bout_draw_button_row, Rid::ui_end_screen, Rid::ui_event_loop,
                                   Rid::ui_take_choice, Rid::ui_load_overlay_picture, Rid::input_key_down})
            watch(m, log, id, "");
        watch(m, log, Rid::bout_camera_keys, "", [this] {
            if (cpu_regs.AX != 0 && !key_cameras.empty()) {
                m.set_ds_word(CURRENT, key_cameras.front());
                key_cameras.pop_front();
            }
        });
        watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
        for (typename P::Rid id : {Rid::bout_fight_frame, Rid::show_expire_message_line}) watch(m, log, id, "n");
        for (typename P::Rid id : {Rid::ui_begin_screen, Rid::ui_press_widget}) watch(m, log, id, "nn");
        watch(m, log, Rid::bout_draw_panel_numbers, "nnn");
        also(watch(m, log, Rid::cam_render_view, "n"),
             [this](const std::array<uint16_t, 8>& a) { m.set_ds_word(CURRENT, a[0]); });
    }
    void run(std::initializer_list<uint16_t> choices) {
        log.answers["ui_take_choice"] = choices;
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::bout_panel_camera_views).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
};

// A camera key marks the widget of the camera now current: 1 below 16, 3 for
// 16, 2 above; Esc closes after the pass's fight frame.
TYPED_TEST(CameraViewsPanel, CameraKeysMarkTheCurrentCamerasWidget) {
    using P = TypeParam;
    Views<P> w;
    w.key_cameras = {3, 16, 17, 10, 0x8000};
    w.log.answers["bout_camera_keys"] = {1, 1, 1, 1, 1, 0};
    w.log.answers["input_key_down"] = {0, 0, 0, 0, 0, 1};
    w.run({});
    EXPECT_EQ(only(w.log, "ui_press_widget"),
              (Lines{"ui_press_widget(1,1)", "ui_press_widget(3,1)", "ui_press_widget(2,1)", "ui_press_widget(1,1)",
                     "ui_press_widget(1,1)"}));
    EXPECT_EQ(w.log.count("bout_fight_frame(0)"), 6u);
    EXPECT_EQ(w.log.count("ui_take_choice()"), 5u);
    EXPECT_EQ(w.log.lines.back(), "ui_end_screen()");
    EXPECT_TRUE(only(w.log, "cam_render_view").empty());
}

// From the camera keys' answer to the widget's CALL: OR / JZ, the widget
// chosen from the current camera (below 16 one test that runs on into the
// pushes; 16 and above a second test, the MOV and the JMP), and the two
// words pushed with the CALL.
TYPED_TEST(CameraViewsPanel, TheMarkedWidgetIsChargedByTheTestsItTakes) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (const auto& [camera, cycles] :
         {std::pair<uint16_t, uint64_t>{15, 2 + 4 + 4}, {16, 2 + 6 + 4}, {17, 2 + 6 + 4}}) {
        Views<P> w;
        w.log.answers["input_key_down"] = {1};
        uint64_t keys_at = 0, press_at = 0;
        w.m.fake(Rid::bout_camera_keys).action = [&, camera = camera] {
            keys_at = cpu_cycles;
            w.m.set_ds_word(P::ds::current_camera, camera);
            cpu_regs.AX = 1;
        };
        w.m.fake(Rid::ui_press_widget).action = [&] { press_at = cpu_cycles; };
        w.run({});
        EXPECT_EQ(press_at - keys_at, cycles) << camera;
    }
}

TYPED_TEST(CameraViewsPanel, WidgetsSwitchTheView) {
    using P = TypeParam;
    struct Case {
        uint16_t chosen, current, choice;
        Lines runs;
        uint16_t chosen_after, current_after;
    };
    const Case cases[] = {
        // Camera 10 is rendered once more before its still picture.
        {16, 16, 1, {"cam_render_view(10)", "cam_render_view(10)", "ui_load_overlay_picture()"}, 10, 10},
        {5, 3, 1, {"cam_render_view(5)"}, 5, 5},
        {10, 10, 1, {"cam_render_view(10)", "cam_render_view(10)", "ui_load_overlay_picture()"}, 10, 10},
        {0xFFFF, 3, 1, {"cam_render_view(65535)"}, 0xFFFF, 0xFFFF},  // -1 is not above 8
        {5, 3, 2, {"cam_render_view(17)"}, 5, 17},
        {17, 3, 3, {"cam_render_view(16)"}, 17, 16},
        {5, 3, 9, {}, 5, 3},
    };
    for (const Case& c : cases) {
        Views<P> w;
        w.m.set_ds_word(Views<P>::CHOSEN, c.chosen), w.m.set_ds_word(Views<P>::CURRENT, c.current);
        w.run({c.choice, 4});
        Lines got;
        for (const std::string& l : w.log.lines)
            if (l.rfind("cam_", 0) == 0 || l.rfind("ui_load_overlay", 0) == 0) got.push_back(l);
        EXPECT_EQ(got, c.runs) << c.chosen << " " << c.choice;
        EXPECT_EQ(w.m.ds_word(Views<P>::CHOSEN), c.chosen_after) << c.chosen << " " << c.choice;
        EXPECT_EQ(w.m.ds_word(Views<P>::CURRENT), c.current_after) << c.chosen << " " << c.choice;
    }
}

// The panel's loop flag and choice are the frame's two words: BP-2 and
// BP-4, as each callee finds them.
TYPED_TEST(CameraViewsPanel, KeepsItsFlagAndChoiceInItsFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    GameMachine<P> m;
    for (Rid id : {Rid::bout_draw_button_row, Rid::gfx_draw_bitmap_fast, Rid::ui_begin_screen,
                   Rid::bout_draw_panel_numbers, Rid::ui_event_loop, Rid::bout_fight_frame,
                   Rid::show_expire_message_line, Rid::ui_press_widget, Rid::ui_load_overlay_picture})
        m.fake(id);
    for (Rid id : {Rid::bout_camera_keys, Rid::input_key_down}) m.fake(id).action = [] { cpu_regs.AX = 0; };
    std::deque<uint16_t> choices = {0, 2, 4};
    m.fake(Rid::ui_take_choice).action = [&choices] {
        cpu_regs.AX = choices.front();
        choices.pop_front();
    };
    std::vector<std::vector<uint16_t>> seen;  // BP, the flag and the choice at each act
    auto look = [&seen] {
        seen.push_back({cpu_regs.BP, cpu_read_word(cpu_regs.SS, uint16_t(BP - 2)),
                        cpu_read_word(cpu_regs.SS, uint16_t(BP - 4))});
    };
    m.fake(Rid::cam_render_view).action = look;
    m.fake(Rid::ui_end_screen).action = look;
    ASSERT_TRUE(m.call(Rid::bout_panel_camera_views).returned);
    EXPECT_EQ(seen, (std::vector<std::vector<uint16_t>>{{BP, 1, 2}, {BP, 0, 4}}));
}

// The scene panel's world: the detail and update routines and the view
// window faked, each logging its argument.
template <class P>
struct Scene {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    SharedCallLog log;
    static constexpr uint16_t LEVEL = P::ds::detail_level, UPDATE = P::ds::auto_detail, STEP = P::ds::bout_view_size,
                              CURRENT = P::ds::current_camera, GRID = P::ds::bout_grid_mode;
    Scene(uint16_t level, uint16_t update, uint16_t step, uint16_t camera) {
        m.set_ds_word(LEVEL, level), m.set_ds_word(UPDATE, update), m.set_ds_word(STEP, step);
        m.set_ds_word(CURRENT, camera);
        for (typename P::Rid id :
             {Rid::bout_draw_button_row, Rid::ui_end_screen, Rid::ui_event_loop, Rid::ui_take_choice,
              Rid::input_key_down, Rid::bout_camera_keys, Rid::bout_draw_caption_bar})
            watch(m, log, id, "");
        watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
        for (typename P::Rid id : {Rid::bout_fight_frame, Rid::show_expire_message_line, Rid::scene_set_view_distance,
                       Rid::scene_set_update, Rid::bout_frame_view_a})
            watch(m, log, id, "n");
        for (typename P::Rid id : {Rid::ui_begin_screen, Rid::ui_press_widget, Rid::ui_enable_widget})
            watch(m, log, id, "nn");
        watch(m, log, Rid::bout_draw_panel_numbers, "nnn");
    }
    void run(std::initializer_list<uint16_t> choices) {
        log.answers["ui_take_choice"] = choices;
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::bout_panel_scene).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    Lines acts() const {
        Lines out;
        for (const std::string& l : log.lines)
            if (l.rfind("scene_", 0) == 0 || l.rfind("bout_frame_view_a", 0) == 0 ||
                l.rfind("bout_draw_view_border", 0) == 0)
                out.push_back(l);
        return out;
    }
};

TYPED_TEST(ScenePanel, RefreshShowsTheStateAndFocusStartsLowAtTheTop) {
    using P = TypeParam;
    struct Case {
        uint16_t level, update, step, camera;
        std::string begin;
        Lines refresh;
    };
    const Case cases[] = {
        {6, 0, 0, 3, "ui_begin_screen(" + std::to_string(P::ds::bout_scene_screen) + ",2)",
         {"ui_press_widget(3,0)", "ui_enable_widget(1,0)", "ui_enable_widget(2,0)", "ui_enable_widget(4,0)",
          "ui_enable_widget(5,1)"}},
        {3, 1, 3, 3, "ui_begin_screen(" + std::to_string(P::ds::bout_scene_screen) + ",0)",
         {"ui_press_widget(3,1)", "ui_enable_widget(1,1)", "ui_enable_widget(2,1)", "ui_enable_widget(4,1)",
          "ui_enable_widget(5,0)"}},
        {3, 0, 2, 10, "ui_begin_screen(" + std::to_string(P::ds::bout_scene_screen) + ",0)",
         {"ui_press_widget(3,0)", "ui_enable_widget(1,0)", "ui_enable_widget(2,0)", "ui_enable_widget(4,1)",
          "ui_enable_widget(5,1)"}},
    };
    for (const Case& c : cases) {
        Scene<P> w(c.level, c.update, c.step, c.camera);
        w.run({6});
        Lines want{"bout_draw_bottom_panel()", "gfx_draw_bitmap_fast(0000:0000)", c.begin,
                   "bout_draw_panel_numbers(5,165,1)"};
        want.insert(want.end(), c.refresh.begin(), c.refresh.end());
        EXPECT_EQ(Lines(w.log.lines.begin(), w.log.lines.begin() + 9), want) << c.level << c.update << c.step;
    }
}

// From the entry to the opening of the screen: the button row's CALL, the
// picture's two pushes and CALL, then the arguments' removal, the level's
// test (and the top level's focus), the focus's push and the screen's push
// and CALL.
TYPED_TEST(ScenePanel, TheStretchesBeforeTheScreenAreCharged) {
    using P = TypeParam;
    for (uint16_t level : {uint16_t(3), uint16_t(6)}) {
        Scene<P> w(level, 0, 0, 3);
        std::vector<uint64_t> at;
        for (typename P::Rid id : {P::Rid::bout_draw_button_row, P::Rid::gfx_draw_bitmap_fast, P::Rid::ui_begin_screen})
            w.m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        w.log.answers["ui_take_choice"] = {6};
        ASSERT_TRUE(w.m.call(P::Rid::bout_panel_scene).returned);
        ASSERT_EQ(at.size(), 3u);
        EXPECT_EQ(at[1] - at[0], 3u) << level;
        EXPECT_EQ(at[2] - at[1], level == 6 ? 8u : 7u) << level;
    }
}

// The loop flag and the choice word live in the frame, at BP-2 and BP-4:
// at the fight frame after the first choice they hold 1 and that choice;
// the choice word starts as the opening focus.
// After the opening's figures: their ADD SP, the JMP to the loop's test at
// its foot, the test (CMP / JNZ back), then the refresh's first pushes and
// CALL (1 + 1 + 2 + 5).
TYPED_TEST(ScenePanel, TheLoopIsEnteredByItsJumpToTheTest) {
    using P = TypeParam;
    Scene<P> w(3, 0, 0, 3);
    uint64_t numbers_at = 0, press_at = 0;
    w.m.fake(P::Rid::bout_draw_panel_numbers).action = [&] {
        if (numbers_at == 0) numbers_at = cpu_cycles;
    };
    w.m.fake(P::Rid::ui_press_widget).action = [&] {
        if (press_at == 0) press_at = cpu_cycles;
    };
    w.log.answers["ui_take_choice"] = {6};
    ASSERT_TRUE(w.m.call(P::Rid::bout_panel_scene).returned);
    EXPECT_EQ(press_at - numbers_at, 1u + 1 + 2 + 5);
}

TYPED_TEST(ScenePanel, LoopFlagAndChoiceLiveInTheFrame) {
    using P = TypeParam;
    for (uint16_t level : {uint16_t(3), uint16_t(6)}) {
        Scene<P> w(level, 0, 0, 3);
        std::vector<std::vector<uint16_t>> frames;  // BP, BP-2, BP-4 at each fight frame
        Fake& fight = w.m.fake(P::Rid::bout_fight_frame);
        fight.action = [&] {
            frames.push_back({cpu_regs.BP, w.m.ds_word(uint16_t(cpu_regs.BP - 2)), w.m.ds_word(uint16_t(cpu_regs.BP - 4))});
        };
        w.run({0, 1, 6});
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2), focus = level == 6 ? 2 : 0;
        EXPECT_EQ(frames, (std::vector<std::vector<uint16_t>>{{bp, 1, focus}, {bp, 1, 0}, {bp, 1, 1}})) << level;
    }
}

TYPED_TEST(ScenePanel, ChoicesActOnTheScene) {
    using P = TypeParam;
    struct Case {
        uint16_t update, step, grid, choice;
        Lines acts;
    };
    const Case cases[] = {
        {0, 0, 0, 1, {"scene_set_view_distance(1)"}},
        {0, 0, 0, 2, {"scene_set_view_distance(0)"}},
        {0, 0, 0, 3, {"scene_set_update(1)"}},
        {1, 0, 0, 3, {"scene_set_update(0)"}},
        {0, 2, 0, 4, {"bout_frame_view_a(3)", "bout_draw_view_border()"}},
        {0, 3, 0, 4, {}},
        {0, 3, 0, 5, {"bout_frame_view_a(2)", "bout_draw_view_border()"}},
        {0, 0, 0, 5, {}},
        {0, 2, 1, 4, {}},  // not with the grid on
        {0, 2, 1, 5, {}},
        {0, 2, 0, 7, {}},
    };
    for (const Case& c : cases) {
        Scene<P> w(3, c.update, c.step, 3);
        w.m.set_ds_word(Scene<P>::GRID, c.grid);
        w.run({c.choice, 6});
        EXPECT_EQ(w.acts(), c.acts) << c.choice << " step " << c.step << " grid " << c.grid;
    }
}

// A size choice with the grid on leaves at the grid's CMP and jump (two),
// one refused at the size's limit after its CMP and jump as well (four).
// From the choice's call to the next refresh's first call: the choice taken
// (three), the jump table (six), the tests, the loop's test (two), the
// refresh's first pushes and CALL (five).
TYPED_TEST(ScenePanel, TheGridOnRefusesASizeChoiceAtItsFirstTest) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t step, grid, choice;
        uint64_t charge;
    };
    const Case cases[] = {
        {"bigger, the grid on", 2, 1, 4, 3 + 6 + 2 + 2 + 5},
        {"smaller, the grid on", 2, 1, 5, 3 + 6 + 2 + 2 + 5},
        {"bigger at the last step", 3, 0, 4, 3 + 6 + 4 + 2 + 5},
        {"smaller at step 0", 0, 0, 5, 3 + 6 + 4 + 2 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Scene<P> w(3, 0, c.step, 3);
        w.m.set_ds_word(Scene<P>::GRID, c.grid);
        uint64_t taken = 0, refresh = 0;
        watch(w.m, w.log, P::Rid::ui_take_choice, "", [&] {
            if (taken == 0) taken = cpu_cycles;
        });
        watch(w.m, w.log, P::Rid::ui_press_widget, "nn", [&] {
            if (taken != 0 && refresh == 0) refresh = cpu_cycles;
        });
        w.log.answers["ui_take_choice"] = {c.choice, 6};
        w.log.answers["input_key_down"] = {0, 0};
        ASSERT_TRUE(w.m.call(P::Rid::bout_panel_scene).returned);
        ASSERT_NE(refresh, 0u);
        EXPECT_EQ(refresh - taken, c.charge);
    }
}

// The size step, the camera and the grid word are read in the order of the
// tests, each test's second word only when its first does not settle it:
// the refresh's widget 4 reads the step then the camera, widget 5 the
// camera then the step; widgets 4 and 5 read the grid word, then the step
// (and the step again for the new one) only while the grid is off.
TYPED_TEST(ScenePanel, ReadsItsWordsInTheOrderOfItsTests) {
    using P = TypeParam;
    using W = Scene<P>;
    struct Case {
        uint16_t step, camera, grid, choice;
        std::vector<uint16_t> reads;
    };
    const uint16_t S = W::STEP, C = W::CURRENT, G = W::GRID;
    const Case cases[] = {
        {2, 3, 0, 6, {S, C, C, S}},
        {3, 10, 0, 6, {S, C}},  // each flag settled by its first word
        {0, 10, 0, 6, {S, C, C}},
        {3, 3, 0, 6, {S, C, S}},
        {2, 3, 0, 4, {S, C, C, S, G, S, S}},
        {2, 3, 1, 5, {S, C, C, S, G}},
        {0, 3, 0, 5, {S, C, C, S, G, S}},
    };
    for (const Case& c : cases) {
        W w(3, 0, c.step, c.camera);
        w.m.set_ds_word(W::GRID, c.grid);
        w.log.answers["ui_take_choice"] = {c.choice, 6};
        const std::vector<uint16_t> all = data_segment_reads(
            P::dgroup, [&] { ASSERT_TRUE(w.m.call(P::Rid::bout_panel_scene).returned); });
        std::vector<uint16_t> reads;
        for (uint16_t off : all)
            if (off == S || off == C || off == G) reads.push_back(off);
        // The first turn's refresh and act; the second turn's refresh follows.
        reads.resize(std::min(reads.size(), c.reads.size()));
        EXPECT_EQ(reads, c.reads) << "step " << c.step << " camera " << c.camera << " grid " << c.grid << " choice "
                                  << c.choice;
    }
}

// A camera key ends the pass with the choice word as it was, then the
// widgets are refreshed: in the first pass after a choice that choice runs
// again, in the very first pass the opening focus (2 at the top detail
// level), after a pass that took no choice nothing.
TYPED_TEST(ScenePanel, CameraKeyRunsTheChoiceWordAgain) {
    using P = TypeParam;
    struct Case {
        const char* what;
        uint16_t level;
        std::vector<uint16_t> keys, choices;
        Lines acts;
        size_t frames, turns;
    };
    const Case cases[] = {
        {"after a choice", 3, {0, 1, 0}, {1, 6}, {"scene_set_view_distance(1)", "scene_set_view_distance(1)"}, 2, 3},
        {"after a pass without one", 3, {0, 0, 1, 0}, {1, 0, 6}, {"scene_set_view_distance(1)"}, 3, 3},
        {"first pass, focus 0", 3, {1, 0}, {6}, {}, 1, 2},
        {"first pass, top detail", 6, {1, 0}, {6}, {"scene_set_view_distance(0)"}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene<P> w(c.level, 0, 1, 3);
        w.log.answers["bout_camera_keys"] = {c.keys.begin(), c.keys.end()};
        w.log.answers["ui_take_choice"] = {c.choices.begin(), c.choices.end()};
        ASSERT_TRUE(w.m.call(P::Rid::bout_panel_scene).returned);
        EXPECT_EQ(w.acts(), c.acts);
        EXPECT_EQ(w.log.count("bout_fight_frame(0)"), c.frames) << "a key ends its pass before the fight frame";
        EXPECT_EQ(only(w.log, "ui_press_widget").size(), c.turns) << "a refresh per turn";
    }
}

// The settings panel's world: the toolkit, the drawing, the fight and the
// question box faked; the file routines real.
template <class P>
struct Settings {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    DosFolder folder;
    SharedCallLog log;
    Fake& esc;
    Fake* events = nullptr;
    static constexpr uint16_t SLOTS = P::ds::camera_slots, MODE = P::ds::camera_mode, LEVEL = P::ds::detail_level,
                              AUTO = P::ds::auto_detail;
    static constexpr uint16_t TABLE = 0x7E40;  // the memory manager's table: the test's own place
    static constexpr uint16_t SOUND = P::ds::sound_setting, MUSIC = P::ds::snd_music_on,
                              EFFECTS = P::ds::snd_effects_on;

    Settings() : esc(m.fake(Rid::input_key_down)) {
        folder.serve(m);
        // An empty arena from 5000h to 9000h for the loader's block.
        auto slot = [](int i) { return uint16_t(TABLE + 18 * i); };
        m.set_ds_word(P::ds::mem_table_first, slot(0)), m.set_ds_word(P::ds::mem_last_working, slot(0));
        m.set_ds_word(P::ds::mem_cache_first, slot(9)), m.set_ds_word(P::ds::mem_table_last, slot(9));
        m.set_ds_word(uint16_t(slot(0) + 14), 0x5000), m.set_ds_word(uint16_t(slot(0) + 16), 2);
        m.set_ds_word(uint16_t(slot(9) + 14), 0x9000), m.set_ds_word(uint16_t(slot(9) + 16), 1);
        m.set_ds_word(P::ds::mem_high_water, 0);
        m.budget = 200'000'000;
        m.poke_text(P::dgroup, P::ds::bout_scene_file_a, "CAMERAS.DAT");
        m.poke_text(P::dgroup, P::ds::bout_scene_file_b, "CAMERAS2.DAT");
        m.set_ds_word(SOUND, 1);
        m.poke(P::dgroup, MUSIC, {1});
        m.poke(P::dgroup, EFFECTS, {1});
        for (typename P::Rid id :
             {Rid::cam_set_mode, Rid::cam_load_view, Rid::cam_store_view, Rid::cam_projection_tables})
            m.fake(id);
        events = &watch(m, log, Rid::ui_event_loop, "");
        for (typename P::Rid id :
             {Rid::bout_draw_button_row, Rid::bout_camera_keys, Rid::ui_end_screen, Rid::ui_take_choice,
              Rid::snd_effects_enable, Rid::snd_effects_disable, Rid::snd_music_enable, Rid::snd_music_disable})
            watch(m, log, id, "");
        watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
        for (typename P::Rid id : {Rid::bout_fight_frame, Rid::show_expire_message_line, Rid::ui_get_widget_value,
                       Rid::career_question_dialog})
            watch(m, log, id, "w");
        for (typename P::Rid id : {Rid::ui_begin_screen, Rid::ui_press_widget, Rid::ui_enable_widget})
            watch(m, log, id, "wn");
        watch(m, log, Rid::bout_draw_panel_numbers, "nnn");
        esc.action = [] { cpu_regs.AX = 0; };
    }
    void choices(std::initializer_list<uint16_t> c) { log.answers["ui_take_choice"] = c; }
    void run() {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::bout_panel_settings).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    std::vector<uint8_t> slots(int count) const {
        std::vector<uint8_t> b;
        for (int i = 0; i < count; i++) b.push_back(m.byte(P::dgroup, uint16_t(SLOTS + i)));
        return b;
    }
};

// Save, spoil the set-up, load it back; a "no" to the other file's question
// loads nothing (the file does not exist, which would stop the game).
TYPED_TEST(SettingsPanel, SavesAndReloadsTheCameraSetUpFile) {
    using P = TypeParam;
    Settings<P> w;
    for (int i = 0; i < 26 * 9; i++) w.m.poke(P::dgroup, uint16_t(Settings<P>::SLOTS + i), {uint8_t(i * 5 + 1)});
    w.m.set_ds_word(Settings<P>::MODE, 3);
    w.m.set_ds_word(Settings<P>::LEVEL, 5);
    w.m.set_ds_word(Settings<P>::AUTO, 1);
    w.choices({2, 0, 6});
    w.log.answers["career_question_dialog"] = {1};
    w.run();
    std::vector<uint8_t> want = w.slots(26 * 9);
    for (uint16_t v : {3, 5, 1}) want.push_back(uint8_t(v)), want.push_back(0);
    ASSERT_EQ(w.folder.get("CAMERAS.DAT"), want);
    EXPECT_EQ(only(w.log, "career_question_dialog"),
              (Lines{"career_question_dialog(" + hex(P::ds::bout_ask_save_a) + ")"}));

    for (int i = 0; i < 26 * 9; i++) w.m.poke(P::dgroup, uint16_t(Settings<P>::SLOTS + i), {0});
    w.m.set_ds_word(Settings<P>::LEVEL, 0);
    w.log.lines.clear();
    w.choices({1, 3, 6});
    w.log.answers["career_question_dialog"] = {1, 0};
    w.run();
    EXPECT_EQ(w.slots(26 * 9), Bytes(want.begin(), want.begin() + 26 * 9));
    EXPECT_EQ(w.m.ds_word(Settings<P>::LEVEL), 5);
    EXPECT_EQ(only(w.log, "career_question_dialog"),
              (Lines{"career_question_dialog(" + hex(P::ds::bout_ask_load_a) + ")",
                     "career_question_dialog(" + hex(P::ds::bout_ask_load_b) + ")"}));
    // Each question: the screen ended before it and begun again after, focus 0.
    EXPECT_EQ(w.log.count("ui_begin_screen(" + hex(P::ds::bout_settings_screen) + ",0)"), 3u);
    EXPECT_EQ(w.log.count("ui_end_screen()"), 3u);
}

// Widgets 4 and 5 switch to the state the widget shows; Esc closes.
TYPED_TEST(SettingsPanel, SoundWidgetsSwitchTheirFlags) {
    using P = TypeParam;
    Settings<P> w;
    w.choices({4, 5, 4, 0});
    w.log.answers["ui_get_widget_value"] = {0, 1, 1};
    w.esc.action = [&w] { cpu_regs.AX = w.log.count("ui_take_choice()") == 4 ? 1 : 0; };
    w.run();
    const Lines calls = [&] {
        Lines out;
        for (const std::string& l : w.log.lines)
            if (l.rfind("snd_", 0) == 0 || l.rfind("ui_get_widget_value", 0) == 0) out.push_back(l);
        return out;
    }();
    EXPECT_EQ(calls, (Lines{"ui_get_widget_value(0004)", "snd_effects_disable()", "ui_get_widget_value(0005)",
                            "snd_music_enable()", "ui_get_widget_value(0004)", "snd_effects_enable()"}));
    EXPECT_EQ(w.log.lines.back(), "ui_end_screen()");
}

// A sound key changing a flag in the first pass after a choice ends the
// passes with that choice still in the word: it is carried out again (here
// widget 4 applies the state it still shows), then the refresh shows the flag.
TYPED_TEST(SettingsPanel, SoundKeyRightAfterAChoiceRunsItAgain) {
    using P = TypeParam;
    Settings<P> w;
    w.choices({4, 6});
    w.log.answers["ui_get_widget_value"] = {1, 1};
    size_t passes = 0;
    also(*w.events, [&](const std::array<uint16_t, 8>&) {
        if (++passes == 2) w.m.poke(P::dgroup, Settings<P>::EFFECTS, {0});  // Ctrl+S
    });
    w.run();
    Lines calls;
    for (const std::string& l : w.log.lines)
        if (l.rfind("snd_", 0) == 0 || l.rfind("ui_get_widget_value", 0) == 0) calls.push_back(l);
    EXPECT_EQ(calls, (Lines{"ui_get_widget_value(0004)", "snd_effects_enable()", "ui_get_widget_value(0004)",
                            "snd_effects_enable()"}));
    EXPECT_EQ(w.log.count("ui_take_choice()"), 2u) << "the second pass ended before taking a choice";
    EXPECT_EQ(only(w.log, "ui_press_widget").back(), "ui_press_widget(0005,1)");
    EXPECT_EQ(only(w.log, "ui_press_widget").size(), 6u) << "a refresh per turn";
}

// The panel keeps its words in its frame below BP: the effects byte at BP-2,
// the loop flag at BP-4, the music byte at BP-6 and the choice word at BP-8,
// of which only the loop flag is set at entry. A sound key in the very first
// pass carries out whatever the stack held in the choice word (here 5, the
// music widget), and each fight frame finds the flags as last shown.
TYPED_TEST(SettingsPanel, FirstPassSoundKeyRunsTheChoiceTheStackHeld) {
    using P = TypeParam;
    Settings<P> w;
    const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);  // the far return address, then BP
    w.m.poke(P::dgroup, uint16_t(bp - 8), {5, 0});
    w.choices({6});
    w.log.answers["ui_get_widget_value"] = {0};
    size_t passes = 0;
    std::vector<uint16_t> frame;  // at the first fight frame: BP, the four locals
    also(*w.events, [&](const std::array<uint16_t, 8>&) {
        if (++passes == 1) w.m.poke(P::dgroup, Settings<P>::EFFECTS, {0});  // Ctrl+S
    });
    Fake& fight = w.m.fake(P::Rid::bout_fight_frame);
    fight.action = [&] {
        if (!frame.empty()) return;
        frame = {cpu_regs.BP, w.m.byte(P::dgroup, uint16_t(cpu_regs.BP - 2)),
                 w.m.ds_word(uint16_t(cpu_regs.BP - 4)), w.m.byte(P::dgroup, uint16_t(cpu_regs.BP - 6))};
    };
    w.run();
    EXPECT_EQ(frame, (std::vector<uint16_t>{bp, 1, 1, 1}));
    Lines calls;
    for (const std::string& l : w.log.lines)
        if (l.rfind("snd_", 0) == 0 || l.rfind("ui_get_widget_value", 0) == 0) calls.push_back(l);
    EXPECT_EQ(calls, (Lines{"ui_get_widget_value(0005)", "snd_music_disable()"}));
}

// A sound key changing a flag mid-pass ends the passes and the refresh shows
// it; without sound the widgets are off and disabled and the watch is off.
TYPED_TEST(SettingsPanel, SoundKeysRefreshTheWidgetsUnlessThereIsNoSound) {
    using P = TypeParam;
    for (uint16_t setting : {1, 6}) {
        Settings<P> w;
        w.m.set_ds_word(Settings<P>::SOUND, setting);
        w.choices({0, 0, 6});
        size_t passes = 0;
        also(*w.events, [&](const std::array<uint16_t, 8>&) {
            if (++passes == 2) w.m.poke(P::dgroup, Settings<P>::EFFECTS, {0});  // Ctrl+S
        });
        w.run();
        const Lines set = only(w.log, "ui_press_widget"), off = only(w.log, "ui_enable_widget");
        if (setting == 6) {
            EXPECT_EQ(set, (Lines{"ui_press_widget(0004,0)", "ui_press_widget(0005,0)"}));
            EXPECT_EQ(off, (Lines{"ui_enable_widget(0004,1)", "ui_enable_widget(0005,1)"}));
            EXPECT_EQ(w.log.count("ui_event_loop()"), 3u) << "the watch never ends a pass";
        } else {
            EXPECT_EQ(set, (Lines{"ui_press_widget(0004,1)", "ui_press_widget(0005,1)", "ui_press_widget(0004,0)",
                                  "ui_press_widget(0005,1)"}));
            EXPECT_TRUE(off.empty());
            EXPECT_EQ(w.log.count("ui_event_loop()"), 4u) << "the second pass ended before taking a choice";
        }
        EXPECT_EQ(w.log.count("snd_effects_disable()"), 0u) << "the panel itself switches nothing";
    }
}


// The log's length at each poll while `run` runs.
template <class W>
std::vector<size_t> polls_while(W& w, const std::function<void()>& run) {
    std::vector<size_t> at;
    PollTrail trail(w.m.traces, [&w] { return long(w.log.lines.size()); });
    run();
    for (const auto& poll : trail.polls) at.push_back(size_t(poll.seen));
    return at;
}

// The cycles from the last choice's ui_take_choice to the screen's end while
// `run` runs.
template <class W>
uint64_t choice_to_end(W& w, const std::function<void()>& run) {
    using Rid = typename W::Rid;
    uint64_t chosen = 0, ended = 0;
    watch(w.m, w.log, Rid::ui_take_choice, "", [&chosen] { chosen = cpu_cycles; });
    watch(w.m, w.log, Rid::ui_end_screen, "", [&ended] { ended = cpu_cycles; });
    run();
    return ended - chosen;
}

// The close choice goes through the panel's bounded jump table: after the
// choice's store and OR / JNZ (3), MOV BX / DEC BX / CMP / JA and SHL BX,1 /
// JMP CS:[BX+table] (6); the flag cleared and the JMP to the loop's test (2),
// the test (2) and the screen's end CALL (1).
TYPED_TEST(PanelLoops, TheCloseChoiceGoesThroughTheJumpTable) {
    using P = TypeParam;
    {
        Replay<P> w(5000, 9000, 180000);
        w.choices({9});
        EXPECT_EQ(choice_to_end(w, [&w] { w.run(); }), 3u + 6 + 2 + 2 + 1) << "replay";
    }
    {
        Views<P> w;
        EXPECT_EQ(choice_to_end(w, [&w] { w.run({4}); }), 3u + 6 + 2 + 2 + 1) << "camera views";
    }
    {
        Scene<P> w(3, 0, 0, 3);
        EXPECT_EQ(choice_to_end(w, [&w] { w.run({6}); }), 3u + 6 + 2 + 2 + 1) << "scene";
    }
    {
        Settings<P> w;
        w.choices({6});
        EXPECT_EQ(choice_to_end(w, [&w] { w.run(); }), 3u + 6 + 2 + 2 + 1) << "settings";
    }
}

// The reads of a panel's choice word (BP+at) in a run whose first two
// passes take no choice and whose third holds Esc: from Esc's answer to the
// screen's end, and in the whole run.
struct ChoiceReads {
    size_t after_esc, all;
};

template <class P, class W>
ChoiceReads choice_reads(W& w, int at, const std::function<void()>& run) {
    const uint32_t word = RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4 - 2 + at));
    ReadLog reads;
    size_t asked = 0, esc_at = 0, ended_at = 0;
    w.m.fake(P::Rid::input_key_down).action = [&] {
        cpu_regs.AX = ++asked == 3 ? 1 : 0;
        if (cpu_regs.AX != 0) esc_at = reads.all().size();
    };
    w.m.fake(P::Rid::ui_end_screen).action = [&] { ended_at = reads.all().size(); };
    run();
    EXPECT_EQ(asked, 3u);
    ChoiceReads n{0, 0};
    for (size_t i = 0; i < reads.all().size(); i++)
        if (reads.all()[i] == ReadSeen{word, 2}) {
            n.all++;
            n.after_esc += i >= esc_at && i < ended_at;
        }
    return n;
}

// Esc makes the close choice, which the jump table takes from the frame
// word once: MOV BX,[choice] serves both the bound's test and the jump.
TYPED_TEST(PanelLoops, TheJumpTableReadsTheChoiceWordOnce) {
    using P = TypeParam;
    {
        Replay<P> w(5000, 9000, 180000);
        w.choices({0, 0});
        EXPECT_EQ(choice_reads<P>(w, -14, [&w] { w.run(); }).after_esc, 1u) << "replay";
    }
    {
        Views<P> w;
        EXPECT_EQ(choice_reads<P>(w, -4, [&w] { w.run({0, 0}); }).after_esc, 1u) << "camera views";
    }
    {
        Scene<P> w(3, 0, 0, 3);
        EXPECT_EQ(choice_reads<P>(w, -4, [&w] { w.run({0, 0}); }).after_esc, 1u) << "scene";
    }
    {
        Settings<P> w;
        w.choices({0, 0});
        EXPECT_EQ(choice_reads<P>(w, -8, [&w] { w.run(); }).after_esc, 1u) << "settings";
    }
}

// The scene panel's passes store the choice word and never read it: the
// run reads it twice, pushed as the first focus and at the jump table.
TYPED_TEST(ScenePanel, ThePassesNeverReadTheChoiceWord) {
    using P = TypeParam;
    Scene<P> w(3, 0, 0, 3);
    EXPECT_EQ(choice_reads<P>(w, -4, [&w] { w.run({0, 0}); }).all, 2u);
}

// The panels' outer loops are entered at their test, which comes after the
// body: the jump back to the body is the poll, before each outer pass and
// not after the last. Closed in the first pass, each polls once, right
// after its opening.
TYPED_TEST(PanelLoops, OuterLoopsPollBeforeEachPass) {
    using P = TypeParam;
    {
        Replay<P> w(5000, 9000, 180000);
        w.choices({9});
        EXPECT_EQ(polls_while(w, [&w] { w.run(); }), std::vector<size_t>{8}) << "replay";
    }
    {
        Scene<P> w(3, 0, 0, 3);
        EXPECT_EQ(polls_while(w, [&w] { w.run({6}); }), std::vector<size_t>{4}) << "scene";
    }
    {
        Settings<P> w;
        w.choices({6});
        EXPECT_EQ(polls_while(w, [&w] { w.run(); }), std::vector<size_t>{4}) << "settings";
    }
}

}  // namespace
