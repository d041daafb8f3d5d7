// The title and attract sequence: its skip paths and the nine pages against
// recording fakes, the marker wait, the wipe, the strip step, the text pages
// and the three-stage picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/common/menus/tests/own_segment_stretches.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(TitleSequence, Vga, Ega, Cga, Tandy);

using Lines = std::vector<std::string>;

// Every bitmap and text-style pointer the sequence reads holds 5000:<its own offset>.
template <class P>
void write_pointers(GameMachine<P>& m) {
    using ds = typename P::ds;
    for (uint16_t off : {ds::title_bitmap, ds::frame_background, ds::frame_overlay_a, ds::frame_overlay_b,
                         ds::frame_last, ds::page_background_a, ds::page_background_b, ds::bout_default_text_state,
                         ds::title_text_style}) {
        m.poke_word(P::dgroup, off, off);
        m.poke_word(P::dgroup, uint16_t(off + 2), 0x5000);
    }
}

template <class P>
void watch_sequence_callees(GameMachine<P>& m, CallLog& log) {
    using Rid = typename P::Rid;
    WATCH_SHARED(m, log, Rid, input_flush_bios_keys, "");
    WATCH_SHARED(m, log, Rid, front_load_picture, "n");
    WATCH_SHARED(m, log, Rid, surf_select_back_buffer, "");
    WATCH_SHARED(m, log, Rid, surf_select_screen, "");
    WATCH_SHARED(m, log, Rid, gfx_clear_clip_window, "n");
    WATCH_SHARED(m, log, Rid, gfx_draw_rle_bitmap, "f");
    WATCH_SHARED(m, log, Rid, gfx_draw_bitmap_fast, "f");
    WATCH_SHARED(m, log, Rid, show_reveal_screen, "");
    WATCH_SHARED(m, log, Rid, game_load_song, "n");
    WATCH_SHARED(m, log, Rid, surf_free_back_buffer, "");
    WATCH_SHARED(m, log, Rid, front_release_picture_slot, "n");
    WATCH_SHARED(m, log, Rid, front_free_picture_slot, "n");
    WATCH_SHARED(m, log, Rid, game_wait_sound_or_fire, "nn");
    WATCH_SHARED(m, log, Rid, game_draw_picture_frames, "n");
    WATCH_SHARED(m, log, Rid, timer_set_deadline, "d");
    WATCH_SHARED(m, log, Rid, input_wait_deadline_or_key, "");
    WATCH_SHARED(m, log, Rid, surf_select_text_state, "f");
    WATCH_SHARED(m, log, Rid, game_print_title_page, "n");
    WATCH_SHARED(m, log, Rid, ui_wait_fire_or_timeout, "d");
}

Lines concat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A pointer of write_pointers as the call log shows it: 5000:<offset>.
std::string at5000(uint16_t off) {
    char b[16];
    std::snprintf(b, sizeof b, "5000:%04X", unsigned(off));
    return b;
}

// The runs of steps the cases are made of, with program P's pointers.
template <class P>
struct Steps {
    using ds = typename P::ds;
    const Lines title = {
        "input_flush_bios_keys()", "front_load_picture(11)", "surf_select_back_buffer()",
        "gfx_clear_clip_window(0)", "gfx_draw_rle_bitmap(" + at5000(ds::title_bitmap) + ")", "show_reveal_screen()",
        "game_load_song(1)",       "surf_free_back_buffer()", "front_release_picture_slot(11)",
    };
    const Lines frames_to_mark_4 = {
        "front_load_picture(8)",    "game_wait_sound_or_fire(0,2)", "surf_select_screen()",
        "gfx_clear_clip_window(0)", "gfx_draw_bitmap_fast(" + at5000(ds::frame_overlay_a) + ")",
        "game_wait_sound_or_fire(0,4)",
    };
    const Lines frames_to_mark_5 = concat({frames_to_mark_4,
                                           {"gfx_draw_bitmap_fast(" + at5000(ds::frame_overlay_b) + ")",
                                            "surf_select_back_buffer()", "game_draw_picture_frames(1)",
                                            "game_wait_sound_or_fire(0,5)"}});
    const Lines hold = {"timer_set_deadline(500)", "surf_free_back_buffer()", "front_release_picture_slot(8)"};
    const Lines text_style_back = {"surf_select_text_state(" + at5000(ds::bout_default_text_state) + ")"};

    Lines page(int n, bool waits) const {
        Lines l = {"surf_select_back_buffer()",
                   "gfx_clear_clip_window(0)",
                   "gfx_draw_bitmap_fast(" + at5000(ds::page_background_a) + ")",
                   "gfx_draw_bitmap_fast(" + at5000(ds::page_background_b) + ")",
                   "game_print_title_page(" + std::to_string(n) + ")",
                   "show_reveal_screen()"};
        if (waits) l.push_back("ui_wait_fire_or_timeout(300)");
        return l;
    }
    Lines pages_up_to(int last, bool last_waits) const {
        Lines l = {"front_load_picture(10)", "surf_select_text_state(" + at5000(ds::title_text_style) + ")"};
        for (int n = 0; n <= last; n++) {
            Lines p = page(n, n < last || last_waits);
            l.insert(l.end(), p.begin(), p.end());
        }
        l.push_back("front_free_picture_slot(10)");
        l.push_back("front_release_picture_slot(8)");
        return l;
    }
};

TYPED_TEST(TitleSequence, SkipPathsAndPagesCallTheStepsInOrder) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        std::map<std::string, std::deque<uint16_t>> answers;
        Lines expect;
    };
    const Steps<P> s;
    const Lines &TITLE = s.title, &FRAMES_TO_MARK_4 = s.frames_to_mark_4, &FRAMES_TO_MARK_5 = s.frames_to_mark_5;
    const Lines &HOLD = s.hold, &TEXT_STYLE_BACK = s.text_style_back;
    auto pages_up_to = [&s](int last, bool last_waits) { return s.pages_up_to(last, last_waits); };
    const Case cases[] = {
        {"fire during the first reveal: the song still starts, then the end",
         {{"show_reveal_screen", {1}}},
         concat({TITLE, TEXT_STYLE_BACK})},
        {"fire before marker 2",
         {{"game_wait_sound_or_fire", {1}}},
         concat({TITLE, {"front_load_picture(8)", "game_wait_sound_or_fire(0,2)", "front_release_picture_slot(8)"},
                 TEXT_STYLE_BACK})},
        {"fire before marker 4",
         {{"game_wait_sound_or_fire", {0, 1}}},
         concat({TITLE, FRAMES_TO_MARK_4, {"front_release_picture_slot(8)"}, TEXT_STYLE_BACK})},
        {"fire before marker 5: the composed picture is not revealed, the hold is set",
         {{"game_wait_sound_or_fire", {0, 0, 1}}},
         concat({TITLE, FRAMES_TO_MARK_5, HOLD, TEXT_STYLE_BACK})},
        {"fire during the second reveal",
         {{"show_reveal_screen", {0, 1}}},
         concat({TITLE, FRAMES_TO_MARK_5, {"show_reveal_screen()"}, HOLD, TEXT_STYLE_BACK})},
        {"a key during the hold",
         {{"input_wait_deadline_or_key", {0x1C0D}}},
         concat({TITLE, FRAMES_TO_MARK_5, {"show_reveal_screen()"}, HOLD, {"input_wait_deadline_or_key()"},
                 TEXT_STYLE_BACK})},
        {"all nine pages",
         {},
         concat({TITLE, FRAMES_TO_MARK_5, {"show_reveal_screen()"}, HOLD, {"input_wait_deadline_or_key()"},
                 pages_up_to(8, true), TEXT_STYLE_BACK})},
        {"fire during page 3's reveal",
         {{"show_reveal_screen", {0, 0, 0, 0, 0, 1}}},
         concat({TITLE, FRAMES_TO_MARK_5, {"show_reveal_screen()"}, HOLD, {"input_wait_deadline_or_key()"},
                 pages_up_to(3, false), TEXT_STYLE_BACK})},
        {"fire while page 0 is held",
         {{"ui_wait_fire_or_timeout", {1}}},
         concat({TITLE, FRAMES_TO_MARK_5, {"show_reveal_screen()"}, HOLD, {"input_wait_deadline_or_key()"},
                 pages_up_to(0, true), TEXT_STYLE_BACK})},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        write_pointers(m);
        CallLog log;
        log.answers = c.answers;
        watch_sequence_callees(m, log);
        CallResult r = m.call(Rid::title_sequence);
        EXPECT_TRUE(r.returned) << c.why;
        EXPECT_EQ(log.lines, c.expect) << c.why;
        // What the sequence loaded it lets go (slot 8's second release after the pages is empty).
        EXPECT_LE(log.count("front_load_picture(8)"), log.count("front_release_picture_slot(8)")) << c.why;
        EXPECT_EQ(log.count("front_load_picture(11)"), log.count("front_release_picture_slot(11)")) << c.why;
        EXPECT_EQ(log.count("front_load_picture(10)"), log.count("front_free_picture_slot(10)")) << c.why;
        EXPECT_EQ(m.writes(), ByteRanges{}) << c.why;
    }
}

TYPED_TEST(TitleSequence, WaitForMarkerOrFire) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        uint16_t setting, channel, marker;
        std::deque<uint16_t> markers, fire;
        uint16_t ax, channel_asked;
        size_t polls;  // calls of snd_channel_marker
    };
    const Case cases[] = {
        {"a marker of 0 is reached at once", 1, 3, 0, {}, {}, 0, 3, 1},
        {"the marker comes after two passes", 1, 3, 2, {0, 1, 2}, {}, 0, 3, 3},
        {"a later marker counts as reached", 1, 0, 4, {5}, {}, 0, 0, 1},
        {"fire ends the wait", 2, 0, 5, {0, 1, 2}, {0, 0, 1}, 1, 0, 3},
        {"setting 0 watches channel 0", 0, 7, 2, {2}, {}, 0, 0, 1},
        {"the byte is zero-extended: 80h reaches marker 80h", 1, 1, 0x80, {0x80}, {}, 0, 1, 1},
        {"a marker word of -1 is always reached", 1, 1, 0xFFFF, {0}, {}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, c.setting);
        CallLog log;
        log.answers["snd_channel_marker"] = c.markers;
        log.answers["ui_fire_pressed"] = c.fire;
        Fake& marker = WATCH_SHARED(m, log, Rid, snd_channel_marker, "n", [] { cpu_regs.AX |= 0xAB00; });
        WATCH_SHARED(m, log, Rid, ui_fire_pressed, "");
        CallResult r = m.call(Rid::game_wait_sound_or_fire, {c.channel, c.marker});
        EXPECT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        ASSERT_EQ(marker.count(), c.polls) << c.why;
        EXPECT_EQ(marker.arg(0, 0), c.channel_asked) << c.why;
    }
}

TYPED_TEST(TitleSequence, WipeShowsTheBackBufferInStrips) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        uint16_t instant;
        std::deque<uint16_t> strip_fire, held;
        uint16_t ax;
        size_t strips;
    };
    const Case cases[] = {
        // instant: 1, the wipe counts as skipped
        {"instant: one copy of the whole screen", 1, {}, {}, 1, 0},
        {"a full wipe: 40 strips", 0, {}, {}, 0, 40},
        {"fire after the third strip cuts the wipe short", 0, {0, 0, 1}, {}, 1, 3},
        {"a held button is waited out", 0, {1}, {1, 1, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallLog log;
        log.answers["game_reveal_strip"] = c.strip_fire;
        log.answers["ui_fire_pressed"] = c.held;
        WATCH_SHARED(m, log, Rid, surf_select_screen, "");
        Fake& strip = WATCH_SHARED(m, log, Rid, game_reveal_strip, "nnnnn");
        WATCH_SHARED(m, log, Rid, surf_copy_back_buffer_rects, "nnnn");
        Fake& fire = WATCH_SHARED(m, log, Rid, ui_fire_pressed, "");
        WATCH_SHARED(m, log, Rid, input_flush_bios_keys, "");
        cpu_countdown = 1000;
        CallResult r = m.call(Rid::game_show_screen_until_fire, {c.instant});
        EXPECT_TRUE(r.returned) << c.why;
        // Each jump back polls: to the next strip, to the result's MOV after
        // fire, and in the wait for the button's release. A complete wipe's
        // last strip falls through its JLE.
        const bool complete = c.strips == 40 && c.ax == 0;
        int passes = int(c.strips) - (complete ? 1 : 0) + int(c.held.empty() ? 0 : c.held.size() - 1);
        EXPECT_GE(1000 - cpu_countdown, passes) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        ASSERT_EQ(strip.count(), c.strips) << c.why;
        for (size_t i = 0; i < c.strips; i++)
            EXPECT_EQ(log.lines[1 + i], "game_reveal_strip(" + std::to_string(8 * i) + "," + std::to_string(8 * i + 8) +
                                            ",0,200,5)")
                << c.why;
        EXPECT_EQ(fire.count(), c.held.empty() ? 1u : c.held.size()) << c.why;
        Lines tail(log.lines.end() - long(fire.count()) - 2, log.lines.end());
        EXPECT_EQ(tail.front(), "surf_copy_back_buffer_rects(0,320,0,200)") << c.why;
        EXPECT_EQ(tail.back(), "input_flush_bios_keys()") << c.why;
        EXPECT_EQ(log.lines.front(), "surf_select_screen()") << c.why;
    }
}

TYPED_TEST(TitleSequence, StripWaitsItsTicksThenReportsFire) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t ticks : {uint16_t(5), uint16_t(0xFFFF)}) {
        GameMachine<P> m;
        CallLog log;
        log.answers["ui_fire_pressed"] = {0x0020};
        WATCH_SHARED(m, log, Rid, timer_set_deadline, "d");
        WATCH_SHARED(m, log, Rid, surf_copy_back_buffer_rects, "nnnn");
        WATCH_SHARED(m, log, Rid, timer_wait_deadline, "");
        WATCH_SHARED(m, log, Rid, ui_fire_pressed, "");
        CallResult r = m.call(Rid::game_reveal_strip, {16, 24, 0, 200, ticks});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0x0020) << "the fire state as it is";
        EXPECT_EQ(log.lines, (Lines{"timer_set_deadline(" + std::to_string(int16_t(ticks)) + ")",
                                    "surf_copy_back_buffer_rects(16,24,0,200)", "timer_wait_deadline()",
                                    "ui_fire_pressed()"}));
    }
}

TYPED_TEST(TitleSequence, PagesPrintTheirLinesCentred) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    std::vector<std::vector<uint16_t>> pages(9);  // each page's strings, up to the 0 that ends them
    for (size_t n = 0; n < 9; n++) {
        for (uint16_t text : P::ds::title_page_lines[n]) {
            if (!text) break;
            pages[n].push_back(text);
        }
        ASSERT_FALSE(pages[n].empty()) << "page " << n;
    }
    const uint16_t ys[5] = {40, 62, 84, 106, 128};
    for (uint16_t p = 0; p < 11; p++) {
        uint16_t n = p < 9 ? p : p == 9 ? 9 : 0xFFFF;
        GameMachine<P> m;
        for (int k = 0; k < 5; k++) m.set_ds_word(uint16_t(P::ds::title_line_y + 2 * k), ys[k]);
        m.set_ds_word(P::ds::bout_colour_heading, 15);
        m.set_ds_word(P::ds::ui_text_colour, 7);
        CallLog log;
        WATCH_SHARED(m, log, Rid, game_print_centered, "wnn");
        cpu_countdown = 1000;
        CallResult r = m.call(Rid::game_print_title_page, {n});
        EXPECT_TRUE(r.returned);
        // Pages 1 to 8 jump back to page 0's code for their last line, a back edge.
        if (n >= 1 && n <= 8) {
            EXPECT_GT(1000 - cpu_countdown, 0) << "page " << n;
        }
        Lines expect;
        if (n < 9)
            for (size_t k = 0; k < pages[n].size(); k++) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "game_print_centered(%04X,%u,%u)", pages[n][k], ys[k],
                              k == 0 ? 15u : 7u);
                expect.push_back(buf);
            }
        EXPECT_EQ(log.lines, expect) << "page " << n;
    }
}

TYPED_TEST(TitleSequence, PictureFramesDrawTheFourthBitmapOnlyWhenAsked) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t extra : {uint16_t(0), uint16_t(1), uint16_t(0x100)}) {
        GameMachine<P> m;
        write_pointers(m);
        CallLog log;
        WATCH_SHARED(m, log, Rid, gfx_draw_bitmap_fast, "f");
        WATCH_SHARED(m, log, Rid, gfx_or_bitmap, "f");
        CallResult r = m.call(Rid::game_draw_picture_frames, {extra});
        EXPECT_TRUE(r.returned);
        Lines expect = {"gfx_draw_bitmap_fast(" + at5000(P::ds::frame_background) + ")",
                        "gfx_or_bitmap(" + at5000(P::ds::frame_overlay_a) + ")",
                        "gfx_or_bitmap(" + at5000(P::ds::frame_overlay_b) + ")"};
        if (extra) expect.push_back("gfx_draw_bitmap_fast(" + at5000(P::ds::frame_last) + ")");
        EXPECT_EQ(log.lines, expect) << extra;
    }
}

// Through the whole sequence every pointer it hands on is pushed from DS
// with two PUSH word [mem]: its segment word read, then its offset word.
TYPED_TEST(TitleSequence, TheSequencePushesEachPointersSegmentWordFirst) {
    using P = TypeParam;
    using ds = typename P::ds;
    GameMachine<P> m;
    write_pointers(m);
    CallLog calls;
    watch_sequence_callees(m, calls);
    std::vector<uint16_t> order = {ds::title_bitmap, ds::frame_overlay_a, ds::frame_overlay_b, ds::title_text_style};
    for (int page = 0; page < 9; page++) order.insert(order.end(), {ds::page_background_a, ds::page_background_b});
    order.push_back(ds::bout_default_text_state);
    const auto at = [](uint16_t off) { return uint32_t(P::dgroup) * 16 + off; };
    std::vector<uint32_t> seen, want;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::title_sequence).returned);
        for (const ReadSeen& r : log.all())
            for (uint16_t w : order)
                if (r.linear == at(w) || r.linear == at(uint16_t(w + 2))) {
                    seen.push_back(r.linear);
                    break;
                }
    }
    for (uint16_t w : order) want.insert(want.end(), {at(uint16_t(w + 2)), at(w)});
    EXPECT_EQ(seen, want);
}

// Each picture's pointer is pushed from DS with two PUSH word [mem]: its
// segment word read first, then its offset word, before its call.
TYPED_TEST(TitleSequence, PictureFramesPushEachPointersSegmentWordFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t words[] = {P::ds::frame_background, P::ds::frame_overlay_a, P::ds::frame_overlay_b, P::ds::frame_last};
    const auto at = [](uint16_t off) { return uint32_t(P::dgroup) * 16 + off; };
    for (uint16_t extra : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(extra);
        GameMachine<P> m;
        write_pointers(m);
        m.fake(Rid::gfx_draw_bitmap_fast), m.fake(Rid::gfx_or_bitmap);
        std::vector<uint32_t> seen, want;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::game_draw_picture_frames, {extra}).returned);
            for (const ReadSeen& r : log.all())
                for (uint16_t w : words)
                    if (r.linear == at(w) || r.linear == at(uint16_t(w + 2))) seen.push_back(r.linear);
        }
        for (int i = 0; i < (extra ? 4 : 3); i++) want.insert(want.end(), {at(uint16_t(words[i] + 2)), at(words[i])});
        EXPECT_EQ(seen, want);
    }
}

// The song, the waits, the frames, the pages and each page's lines are of
// the sequence's own segment, called by PUSH CS and a near CALL: through the
// nine pages, each stretch up to one charges the PUSH CS too. The title's
// song is the exception: its step's 25 bytes hold a CALL FAR. Each stretch
// runs from the last return: that call's argument removal, then the pushes
// and the call, so a callee is entered before its own removal is charged.
TYPED_TEST(TitleSequence, ItsCallsIntoItsOwnSegmentChargePushCs) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    {
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        write_pointers(m);
        CallLog log;
        watch_sequence_callees(m, log);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::title_sequence).returned);
        EXPECT_EQ(stretches_before<P>(start, {Rid::game_load_song, Rid::game_wait_sound_or_fire,
                                              Rid::game_draw_picture_frames, Rid::game_print_title_page}),
                  (std::vector<uint64_t>{5, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
    }
    std::vector<uint64_t> lines;
    for (uint16_t n : {0, 1, 7}) {
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.fake(Rid::game_print_centered);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::game_print_title_page, {n}).returned);
        for (uint64_t r : stretches_before<P>(start, {Rid::game_print_centered})) lines.push_back(r);
    }
    // The first line's stretch: the frame, the page's test and the table's jump (7), then its
    // pushes and call (6).
    EXPECT_EQ(lines, (std::vector<uint64_t>{13, 7, 7, 13, 7, 9, 13, 9}));
    // A page past 8 runs the frame, the load, CMP, JA and the way out: POP BP and RETF.
    for (uint16_t n : {uint16_t(9), uint16_t(0xFFFF)}) {
        GameMachine<P> m;
        m.fake(Rid::game_print_centered);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::game_print_title_page, {n}).returned);
        EXPECT_EQ(cpu_cycles - start, 7u) << "page " << n;
    }
}

// A page's last line jumps back to the shared code with its text and row
// in registers: the previous call's ADD SP, the two loads and the JMP before
// the poll, the three pushes, PUSH CS and the CALL after it; page 0 runs
// into it with its own pushes.
TYPED_TEST(TitleSequence, APagesLastLineLoadsItsTextAndRowBeforeTheJumpBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::pair<uint16_t, std::vector<uint64_t>> cases[] = {
        {0, {5, 2, 6, 7, 7, 1, 2}},
        {1, {5, 2, 6, 7, 4, 5, 1, 2}},
        {7, {5, 2, 6, 4, 5, 1, 2}},
    };
    for (const auto& [n, want] : cases) {
        GameMachine<P> m;
        m.fake(Rid::game_print_centered);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::game_print_title_page, {n}).returned);
        EXPECT_EQ(charge.charges(), want) << "page " << n;
    }
}

// Each stretch between two calls charges its pushes, the CALL and the ADD SP
// after, the jump back of a page's last line its ADD SP and JMP, and the
// way out its RETF: every page, and the frames with and without the fourth.
TYPED_TEST(TitleSequence, ThePagesAndFramesChargeEachCallsPushesAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t n = 0; n < 11; n++) {
        GameMachine<P> m;
        CallLog log;
        WATCH_SHARED(m, log, Rid, game_print_centered, "wnn");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::game_print_title_page, {n}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << "page " << n;
    }
    for (uint16_t extra : {uint16_t(0), uint16_t(1)}) {
        GameMachine<P> m;
        write_pointers(m);
        CallLog log;
        WATCH_SHARED(m, log, Rid, gfx_draw_bitmap_fast, "f");
        WATCH_SHARED(m, log, Rid, gfx_or_bitmap, "f");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::game_draw_picture_frames, {extra}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << extra;
    }
}

// The strip, the frames and the marker wait charge each stretch its
// instructions. The strip's 49 bytes: the frame, the ticks loaded, CWD,
// both words pushed and the CALL; ADD SP,4, four pushes and the CALL;
// ADD SP,8 and the CALL; the CALL; POP BP and RETF. The frames' fourth
// bitmap is its two pushes and the CALL. The wait's entry is the frame
// and the setting's compare and jump.
TYPED_TEST(TitleSequence, TheStripTheFramesAndTheWaitChargeTheirInstructions) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid id;
        std::vector<uint16_t> args;
        uint16_t setting;
        std::vector<uint64_t> charges;
    };
    const Case cases[] = {
        {Rid::game_reveal_strip, {16, 24, 0, 200, 5}, 1, {7, 6, 2, 1, 2}},
        {Rid::game_draw_picture_frames, {0}, 1, {5, 4, 4, 3, 2}},
        {Rid::game_draw_picture_frames, {1}, 1, {5, 4, 4, 3, 3, 1, 2}},
        {Rid::game_wait_sound_or_fire, {3, 0}, 1, {4, 3, 4, 1, 2}},
        {Rid::game_wait_sound_or_fire, {3, 0}, 0, {4, 1, 3, 4, 1, 2}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        write_pointers(m);
        m.set_ds_word(P::ds::sound_setting, c.setting);
        for (Rid id : {Rid::timer_set_deadline, Rid::surf_copy_back_buffer_rects, Rid::timer_wait_deadline,
                       Rid::ui_fire_pressed, Rid::gfx_draw_bitmap_fast, Rid::gfx_or_bitmap, Rid::snd_channel_marker})
            m.fake(id);
        EntryCharge charge;
        const std::vector<uint16_t>& a = c.args;
        const CallResult r = a.size() == 5 ? m.call(c.id, {a[0], a[1], a[2], a[3], a[4]})
                             : a.size() == 2 ? m.call(c.id, {a[0], a[1]})
                                             : m.call(c.id, {a[0]});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.charges(), c.charges) << P::addr[size_t(c.id)].name << " " << c.setting;
    }
}

// Each step's first block reports the step's place, in the order the steps
// run on the path that reaches them all (no key, no fire).
std::vector<uint16_t> sequence_places;

TYPED_TEST(TitleSequence, EachStepReportsItsPlace) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    write_pointers(m);
    CallLog log;
    watch_sequence_callees(m, log);
    sequence_places.clear();
    const auto before = cpu_insn_hook;
    cpu_insn_hook = [](uint16_t ip) {
        if (ip >= 0x0C18 && ip < 0x0DFC && (sequence_places.empty() || sequence_places.back() != ip))
            sequence_places.push_back(ip);
    };
    const bool returned = m.call(Rid::title_sequence).returned;
    cpu_insn_hook = before;
    ASSERT_TRUE(returned);
    std::vector<uint16_t> firsts;
    for (uint16_t ip : sequence_places)
        if (std::find(firsts.begin(), firsts.end(), ip) == firsts.end()) firsts.push_back(ip);
    EXPECT_EQ(firsts, (std::vector<uint16_t>{0x0C18, 0x0C28, 0x0C51, 0x0C62, 0x0C7B, 0x0C87, 0x0CA8, 0x0CC5,
                                             0x0CEA, 0x0CFA, 0x0D1D, 0x0D51, 0x0DDE, 0x0DEA}));
}

}  // namespace
