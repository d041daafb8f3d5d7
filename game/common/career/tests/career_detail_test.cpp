// The boxer detail screen: paging and taking with the widgets, Esc, the
// demonstration's way round the ring of fifty to its target, the fire
// button, the refused career choice and the caption's blink.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerDetail, Vga, Ega, Cga, Tandy);

// A word as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

template <class P>
struct Detail {
    GameMachine<P> m;
    SharedCallLog log;
    std::vector<uint16_t> shown;  // the side's selection at each drawing of its boxer
    uint32_t now = 0;             // ticks, advanced 10 by each 3D frame
    uint16_t side;
    Detail(uint16_t s, uint16_t computer, std::vector<uint16_t> choices, uint16_t target = 5) : side(s) {
        log.answers["ui_random_below"] = {target};
        log.answers["career_is_computer_boxer"] = {computer};
        for (uint16_t c : choices) log.answers["ui_take_choice"].push_back(c);
        m.set_ds_word(P::ds::caption_shapes, 0x1111), m.set_ds_word(P::ds::caption_shapes + 2, 0x2222);
        m.set_ds_word(P::ds::caption_shapes + 4, 0x3333), m.set_ds_word(P::ds::caption_shapes + 6, 0x4444);
        for (typename P::Rid id :
             {P::Rid::ui_event_loop, P::Rid::ui_end_screen, P::Rid::career_draw_record_window, P::Rid::ui_fire_pressed})
            watch(m, log, id, "");
        for (typename P::Rid id : {P::Rid::ui_random_below, P::Rid::career_is_computer_boxer, P::Rid::input_key_down})
            watch(m, log, id, "n");
        WATCH_SHARED(m, log, P::Rid, ui_take_choice, "");
        WATCH_SHARED(m, log, P::Rid, gfx_draw_bitmap, "f");
        WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnn");
        WATCH_SHARED(m, log, P::Rid, career_notice_dialog, "w");
        WATCH_SHARED(m, log, P::Rid, ui_begin_screen, "wn");
        WATCH_SHARED(m, log, P::Rid, career_show_roster_boxer, "n", [this] { record(50); });
        WATCH_SHARED(m, log, P::Rid, career_show_career_boxer, "nn", [this] { record(0); });
        m.fake(P::Rid::draw3d_screen_frame).action = [this] { now += 10; };
        m.fake(P::Rid::timer_set_deadline).action = [this] {
            uint32_t ticks = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)) |
                             uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6))) << 16;
            deadline = now + ticks;
        };
        m.fake(P::Rid::timer_deadline_passed).action = [this] { cpu_regs.AX = now >= deadline ? 1 : 0; };
    }
    uint32_t deadline = 0;
    // The views bring the selection back into the ring (of 50 roster boxers).
    void record(uint16_t ring) {
        uint16_t at = uint16_t(P::ds::career_selection + 2 * side);
        int16_t s = int16_t(cpu_read_word(P::dgroup, at));
        if (ring) s = int16_t((s % ring + ring) % ring);
        cpu_write_word(P::dgroup, at, uint16_t(s));
        shown.push_back(uint16_t(s));
    }
};

TYPED_TEST(CareerDetail, TheDemonstrationTakesTheShorterWayToItsTarget) {
    using P = TypeParam;
    struct Case {
        uint16_t from;
        size_t steps;
        bool forwards;
    };
    const Case cases[] = {{20, 15, false}, {49, 6, true}, {30, 25, false}, {31, 24, true}, {5, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Detail<P> d(1, 1, {});
        d.m.set_ds_word(P::ds::session_state, 1);
        d.m.set_ds_word(P::ds::career_selection_b, c.from);
        CallResult r = d.m.call(P::Rid::career_boxer_detail_screen, {1, 0});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 1);
        EXPECT_EQ(d.m.ds_word(P::ds::career_selection_b), 5);
        ASSERT_EQ(d.shown.size(), c.steps + 1);
        if (c.steps) {
            EXPECT_EQ(d.shown[1], (c.from + (c.forwards ? 1 : 49)) % 50);
        }
        EXPECT_EQ(d.log.count("ui_event_loop()"), 0u) << "the toolkit is not asked";
        EXPECT_EQ(d.log.lines.back(), "gfx_draw_bitmap(4444:3333)") << "the caption left shown";
    }
}

// The side (s) and the career word (c) stay in the frame: the computer
// test's push, the view's tests and push, the record window's tests, the
// demonstration's selection by the side, the taking's career test and the
// caption each read them there.
TYPED_TEST(CareerDetail, TheSideAndTheCareerWordAreReadAtEachUse) {
    using P = TypeParam;
    constexpr uint16_t SIDE = RoutineMachine::STACK_TOP - 4, CAREER = RoutineMachine::STACK_TOP - 2;
    struct Case {
        const char* what;
        uint16_t side, career, computer, session;
        const char* want;
    };
    const Case cases[] = {
        {"side 1 taken", 1, 0, 0, 0, "sssscs"},
        {"side 0 in a career, taken", 0, 1, 0, 0, "sscssccs"},
        {"a demonstration at its target", 1, 0, 1, 1, "sssscs"},
    };
    for (const Case& c : cases) {
        Detail<P> d(c.side, c.computer, {3});
        d.m.set_ds_word(P::ds::session_state, c.session);
        d.m.set_ds_word(P::ds::career_selection, 7), d.m.set_ds_word(P::ds::career_selection_b, 5);
        ReadLog log;
        ASSERT_TRUE(d.m.call(P::Rid::career_boxer_detail_screen, {c.side, c.career}).returned) << c.what;
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0), {{SIDE, 's'}, {CAREER, 'c'}}), c.want) << c.what;
    }
}

TYPED_TEST(CareerDetail, FireEndsTheDemonstration) {
    using P = TypeParam;
    Detail<P> d(0, 1, {});
    d.m.set_ds_word(P::ds::session_state, 1);
    d.m.set_ds_word(P::ds::career_selection, 20);
    d.log.answers["ui_fire_pressed"] = {0, 0, 1};
    CallResult r = d.m.call(P::Rid::career_boxer_detail_screen, {0, 0});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(d.m.ds_word(P::ds::session_state), 2);
    EXPECT_EQ(d.m.ds_word(P::ds::career_selection), 18);
}

TYPED_TEST(CareerDetail, WidgetsPageTakeOrLeave) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t career;
        std::vector<uint16_t> choices;
        uint16_t start, result, selection;
        size_t notices, draws;
    };
    const Case cases[] = {
        {"next twice, previous, take", 0, {2, 0, 2, 1, 3}, 7, 1, 8, 0, 4},
        {"other choices change nothing", 0, {9, 3}, 7, 1, 7, 0, 1},
        {"career mode refuses entry 0, then Esc", 1, {3}, 0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Detail<P> d(0, c.career ? 1 : 0, c.choices);
        d.m.set_ds_word(P::ds::career_selection, c.start);
        if (c.career) d.log.answers["input_key_down"] = {0, 0, 1};  // Esc after the notice
        CallResult r = d.m.call(P::Rid::career_boxer_detail_screen, {0, c.career});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.result);
        EXPECT_EQ(d.m.ds_word(P::ds::career_selection), c.selection);
        EXPECT_EQ(d.log.count("career_notice_dialog(" + hex4(P::ds::refused_choice_notice) + ")"), c.notices);
        EXPECT_EQ(d.log.count("ui_begin_screen(" + hex4(P::ds::selection_screen) + ",0)"), c.notices);
        EXPECT_EQ(d.shown.size(), c.draws);
        EXPECT_EQ(d.log.count("career_draw_record_window()"), c.career ? c.draws : 0u);
    }
}

// The input jumps back, a poll, only on a choice of 0; a pass with an
// action goes on to it, and each pass of the screen's loop jumps back to its
// running test. Next, then 0, then take: the three passes' ends and the 0.
TYPED_TEST(CareerDetail, PollsOnTheScreensPassesAndOnAChoiceOfZero) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<uint16_t> choices;
        size_t polls;
    };
    const Case cases[] = {
        {"take at once", {3}, 1},
        {"next, nothing, take", {2, 0, 3}, 3},
        {"nothing twice, take", {0, 0, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Detail<P> d(0, 0, c.choices);
        d.m.set_ds_word(P::ds::career_selection, 7);
        PollTrail trail(d.m.traces);
        ASSERT_TRUE(d.m.call(P::Rid::career_boxer_detail_screen, {0, 0}).returned);
        EXPECT_EQ(trail.polls.size(), c.polls);
    }
}

// The runs each way takes, exactly where the steps fix them: the side's
// boxer with its career flag worked out (10 on side 0 in the career); the
// demonstration's target compared with the selection (7 when equal); Esc's
// step stored and its jump; the step's compares on the way to the taking
// arm (13 with the career, 11 without), the caption by the side times 4;
// the running test out and the answer before the exit.
TYPED_TEST(CareerDetail, EachWayChargesItsComparesAndStores) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t side, computer, career, demo;
        std::vector<uint16_t> choices;
        typename P::Rid at;
        uint64_t to_at, to_caption, out;
    };
    const Case cases[] = {
        {"taken in the career", 0, 0, 1, 0, {3}, P::Rid::career_show_career_boxer, 1 + 4 + 2 + 10, 3 + 13 + 6,
         1 + 1 + 1 + 2 + 3 + 3},
        {"the demonstration reaches its target", 1, 1, 0, 1, {}, P::Rid::ui_fire_pressed, 0, 2 + 7 + 11 + 6,
         1 + 1 + 1 + 2 + 3 + 3},
        {"Esc", 1, 0, 0, 0, {}, P::Rid::career_show_career_boxer, 1 + 4 + 2 + 7, 3 + 2 + 11 + 6,
         1 + 1 + 1 + 2 + 4 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto before = call_clock::CallClock<P>::table();
        Detail<P> d(c.side, c.computer, c.choices, 5);
        d.m.set_ds_word(uint16_t(P::ds::career_selection + 2 * c.side), 5);
        d.m.set_ds_word(P::ds::session_state, c.demo);
        if (!c.demo && c.choices.empty()) d.m.fake(P::Rid::input_key_down).action = [] { cpu_regs.AX = 1; };
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        CallResult r = d.m.call(P::Rid::career_boxer_detail_screen, {c.side, c.career});
        ASSERT_TRUE(r.returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        const auto& lines = call_clock::state().lines;
        const std::string at = P::addr[size_t(c.at)].name, caption = P::addr[size_t(P::Rid::gfx_draw_bitmap)].name;
        size_t i = 0;
        while (i < lines.size() && lines[i] != at) i++;
        ASSERT_LT(i, lines.size());
        if (c.to_at) {
            EXPECT_EQ(runs[i], c.to_at) << "to " << at;
        }
        size_t k = lines.size();
        while (k > 0 && lines[k - 1] != caption) k--;
        ASSERT_GT(k, 0u);
        EXPECT_EQ(runs[k - 1], c.to_caption) << "to the caption";
        EXPECT_EQ(runs.back(), c.out) << "the way out";
    }
}

// The frame's words are set running flag first (BP-4), then the step
// (BP-2) and the blink count (BP-10), all before the target is drawn.
TYPED_TEST(CareerDetail, TheFramesWordsAreSetRunningFirst) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two arguments, return address, BP
    // (the word watched, the word read at its first write, what that holds)
    const int16_t cases[][3] = {{-2, -4, 1}, {-10, -2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        Detail<P> d(0, 0, {4});
        for (int16_t at : {-2, -4, -8, -10}) d.m.poke_word(cpu_regs.SS, uint16_t(BP + at), 0xEEEE);
        const uint32_t frame = uint32_t(cpu_regs.SS) * 16 + BP;
        const std::vector<uint16_t> seen = words_seen_at_writes(uint32_t(frame + c[0]), uint32_t(frame + c[1]), [&] {
            ASSERT_TRUE(d.m.call(P::Rid::career_boxer_detail_screen, {0, 0}).returned);
        });
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0], c[2]);
    }
}

namespace step_trail {
// The step word's stores (their values as digits) and reads ('r'), with the
// choices taken ('T') and the captions drawn ('C'), in the order they came.
inline std::string seen;
inline uint32_t at;
inline size_t mark;
inline void reads() {
    for (; mark < read_log_detail::seen.size(); mark++)
        if (read_log_detail::seen[mark].linear == at) seen += 'r';
}
inline void mark_as(char c) { reads(), seen += c; }
}  // namespace step_trail

// The step lives in the frame: each way of the input stores it there (a
// choice of 0 as well), and the step's dispatch loads it again, as the
// running test's pass and the answer at the exit do.
TYPED_TEST(CareerDetail, TheStepIsStoredByEachInputAndLoadedForItsDispatch) {
    using P = TypeParam;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;
    struct Case {
        const char* why;
        uint16_t side, computer, career, session, selection;
        std::vector<uint16_t> choices, keys, fire;
        const char* want;
    };
    const Case cases[] = {
        {"nothing, then take", 1, 0, 0, 0, 7, {0, 3}, {}, {}, "1rT0T3rCr"},
        {"next, then take", 1, 0, 0, 0, 7, {2, 3}, {}, {}, "1rT2rrT3rCr"},
        {"Esc", 1, 0, 0, 0, 7, {}, {1}, {}, "1r4rCr"},
        {"refused in the career, nothing, Esc", 0, 0, 1, 0, 0, {3}, {0, 0, 1}, {}, "1rT3rrT04rCr"},
        {"the demonstration at its target", 1, 1, 0, 1, 5, {}, {}, {}, "1r3rCr"},
        {"fire in the demonstration", 1, 1, 0, 1, 7, {}, {}, {1}, "1r4rCr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Detail<P> d(c.side, c.computer, c.choices, 5);
        d.m.set_ds_word(uint16_t(P::ds::career_selection + 2 * c.side), c.selection);
        d.m.set_ds_word(P::ds::session_state, c.session);
        d.log.answers["input_key_down"] = {c.keys.begin(), c.keys.end()};
        d.log.answers["ui_fire_pressed"] = {c.fire.begin(), c.fire.end()};
        WATCH_SHARED(d.m, d.log, P::Rid, ui_take_choice, "", [] { step_trail::mark_as('T'); });
        WATCH_SHARED(d.m, d.log, P::Rid, gfx_draw_bitmap, "f", [] { step_trail::mark_as('C'); });
        step_trail::seen.clear(), step_trail::mark = 0;
        step_trail::at = uint32_t(cpu_regs.SS) * 16 + BP - 2;
        ReadLog log;
        {
            WriteWatch w(step_trail::at, [](uint32_t, uint16_t v) { step_trail::mark_as(char('0' + v)); });
            ASSERT_TRUE(d.m.call(P::Rid::career_boxer_detail_screen, {c.side, c.career}).returned);
        }
        step_trail::reads();
        EXPECT_EQ(step_trail::seen, c.want);
    }
}

TYPED_TEST(CareerDetail, TheCaptionBlinksTenHalfPeriods) {
    using P = TypeParam;
    Detail<P> d(1, 0, {});
    d.log.answers["input_key_down"] = std::deque<uint16_t>(40, 0);
    d.log.answers["input_key_down"].push_back(1);
    ASSERT_TRUE(d.m.call(P::Rid::career_boxer_detail_screen, {1, 0}).returned);
    std::vector<std::string> blink;
    for (const std::string& l : d.log.lines)
        if (l.rfind("gfx_draw_bitmap", 0) == 0 || l.rfind("gfx_fill_rect", 0) == 0) blink.push_back(l);
    std::vector<std::string> want;
    for (int i = 0; i < 5; i++) {
        want.push_back("gfx_fill_rect(116,22,90,7,0)");
        want.push_back("gfx_draw_bitmap(4444:3333)");
    }
    want.push_back("gfx_draw_bitmap(4444:3333)");  // left shown on Esc
    EXPECT_EQ(blink, want);
    EXPECT_EQ(d.log.count("career_show_career_boxer(1,0)"), 1u);
}

// Every straight stretch of the screen charges something: stepping through
// the roster, the blinking caption and the way out.
TYPED_TEST(CareerDetail, EveryStretchIsCharged) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    Detail<P> d(0, 1, {});
    d.m.set_ds_word(P::ds::session_state, 1);
    d.m.set_ds_word(P::ds::career_selection, 20);
    d.log.answers["ui_fire_pressed"] = {0, 0, 1};
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(d.m.call(P::Rid::career_boxer_detail_screen, {0, 0}).returned);
    clock.expect_every_stretch_charged(start);
}

// Each stretch of the screen runs at least the pushes of its call's
// arguments and the CALL, and after a call with arguments the ADD SP: the
// demonstration with the caption blinking, a career boxer paged, taken,
// refused, left with Esc.
TYPED_TEST(CareerDetail, EachStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t side, career, computer, session;
        std::vector<uint16_t> choices;
    };
    const Case cases[] = {
        {"the demonstration", 0, 0, 1, 1, {}},
        {"a career boxer paged and taken", 1, 1, 0, 0, {0, 2, 1, 3}},
        {"side 0's first entry refused, then Esc", 0, 1, 0, 0, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Detail<P> d(c.side, c.computer, c.choices);
        d.m.set_ds_word(P::ds::session_state, c.session);
        d.m.set_ds_word(P::ds::career_selection, 20);
        d.log.answers["ui_fire_pressed"] = std::deque<uint16_t>(12, 0);
        d.log.answers["ui_fire_pressed"].push_back(1);
        if (!c.session) d.log.answers["input_key_down"] = std::deque<uint16_t>(c.choices.size() + 1, 0), d.log.answers["input_key_down"].push_back(1);
        WATCH_SHARED(d.m, d.log, P::Rid, timer_set_deadline, "d");
        WATCH_SHARED(d.m, d.log, P::Rid, timer_deadline_passed, "");
        d.log.answers["timer_deadline_passed"] = {1, 0, 1, 1, 0, 1};
        CallStretches stretches(d.log);
        ASSERT_TRUE(d.m.call(P::Rid::career_boxer_detail_screen, {c.side, c.career}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

}  // namespace
