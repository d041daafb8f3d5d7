// The title and attract sequence: its skip paths and the nine pages against
// recording fakes, the marker wait, the wipe, the strip step, the text pages
// and the three-stage picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;
using Lines = std::vector<std::string>;

// Segment whose words write_pointers fills. The sequence has to read its pointers through this
// segment for the 5000:xxxx lines below to come out.
constexpr uint16_t DS = 0x3173;

// Every bitmap and text-style pointer the sequence reads holds 5000:<its own offset>.
void write_pointers(M& m) {
    for (uint16_t off : {0xB09A, 0x9304, 0x9308, 0x930C, 0x9310, 0xA6A6, 0xA6AA, 0x92F2, 0xC80A}) {
        // Offset word first, segment word two bytes above it, as a far pointer lies in memory. The
        // offset is the pointer's own address, so a logged gfx_draw_bitmap_fast(5000:9308) proves
        // that the pointer at DS:9308 was the one read.
        m.poke_word(DS, off, off);
        m.poke_word(DS, uint16_t(off + 2), 0x5000);
    }
}

// The last string gives the shape of a callee's arguments, and so how they are logged: n a word in
// decimal, f a far pointer as segment:offset, d a doubleword, which is how 500 and 300 are passed.
// An empty string logs bare brackets.
void watch_sequence_callees(M& m, CallLog& log) {
    watch(m, log, Rid::input_flush_bios_keys, "");
    watch(m, log, Rid::front_load_picture, "n");
    watch(m, log, Rid::surf_select_back_buffer, "");
    watch(m, log, Rid::surf_select_screen, "");
    watch(m, log, Rid::gfx_clear_clip_window, "n");
    watch(m, log, Rid::gfx_draw_rle_bitmap, "f");
    watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
    watch(m, log, Rid::show_reveal_screen, "");
    watch(m, log, Rid::game_load_song, "n");
    watch(m, log, Rid::surf_free_back_buffer, "");
    watch(m, log, Rid::front_release_picture_slot, "n");
    watch(m, log, Rid::front_free_picture_slot, "n");
    watch(m, log, Rid::game_wait_sound_or_fire, "nn");
    watch(m, log, Rid::game_draw_picture_frames, "n");
    watch(m, log, Rid::timer_set_deadline, "d");
    watch(m, log, Rid::input_wait_deadline_or_key, "");
    watch(m, log, Rid::surf_select_text_state, "f");
    watch(m, log, Rid::game_print_title_page, "n");
    watch(m, log, Rid::ui_wait_fire_or_timeout, "d");
}

Lines concat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Every case starts with these nine lines, even when fire cuts the reveal short: the song and the
// release of picture 11 do not depend on the reveal's answer.
const Lines TITLE = {
    "input_flush_bios_keys()", "front_load_picture(11)", "surf_select_back_buffer()",
    "gfx_clear_clip_window(0)", "gfx_draw_rle_bitmap(5000:B09A)", "show_reveal_screen()",
    "game_load_song(1)",       "surf_free_back_buffer()", "front_release_picture_slot(11)",
};
// Ends at the wait for marker 4, so a case that stops there needs only the release of slot 8 after
// it. The wait for marker 2 comes before anything is drawn on the screen.
const Lines FRAMES_TO_MARK_4 = {
    "front_load_picture(8)",    "game_wait_sound_or_fire(0,2)", "surf_select_screen()",
    "gfx_clear_clip_window(0)", "gfx_draw_bitmap_fast(5000:9308)", "game_wait_sound_or_fire(0,4)",
};
// Built from the list above at start-up. Globals of one source file are initialised in the order
// they are defined, so this must stay below FRAMES_TO_MARK_4 and concat.
const Lines FRAMES_TO_MARK_5 = concat({FRAMES_TO_MARK_4,
                                       {"gfx_draw_bitmap_fast(5000:930C)", "surf_select_back_buffer()",
                                        "game_draw_picture_frames(1)", "game_wait_sound_or_fire(0,5)"}});
// These three steps run whether or not fire came; only the wait for the deadline depends on it.
// The deadline is set before the two releases, so the time they take counts towards the hold.
const Lines HOLD = {"timer_set_deadline(500)", "surf_free_back_buffer()", "front_release_picture_slot(8)"};
const Lines TEXT_STYLE_BACK = {"surf_select_text_state(5000:92F2)"};

// With waits false the page ends at its reveal: fire during the reveal skips the page's own hold.
Lines page(int n, bool waits) {
    Lines l = {"surf_select_back_buffer()",       "gfx_clear_clip_window(0)",
               "gfx_draw_bitmap_fast(5000:A6A6)", "gfx_draw_bitmap_fast(5000:A6AA)",
               "game_print_title_page(" + std::to_string(n) + ")", "show_reveal_screen()"};
    if (waits) l.push_back("ui_wait_fire_or_timeout(300)");
    return l;
}
// Each page before the last must have been held, or the sequence would not have gone on.
// pages_up_to(3, false) gives pages 0, 1 and 2 with their holds and page 3 without; pages_up_to(0,
// true) gives page 0 alone with its hold.
Lines pages_up_to(int last, bool last_waits) {
    Lines l = {"front_load_picture(10)", "surf_select_text_state(5000:C80A)"};
    for (int n = 0; n <= last; n++) {
        Lines p = page(n, n < last || last_waits);
        l.insert(l.end(), p.begin(), p.end());
    }
    l.push_back("front_free_picture_slot(10)");
    l.push_back("front_release_picture_slot(8)");
    return l;
}

TEST(TitleSequence, SkipPathsAndPagesCallTheStepsInOrder) {
    struct Case {
        const char* why;
        std::map<std::string, std::deque<uint16_t>> answers;
        Lines expect;
    };
    // Answers are taken one per call, and a call without one gets 0, meaning no fire. So {0, 0, 1}
    // for the marker wait passes markers 2 and 4 and fires at 5. Page 3's reveal is the sixth of
    // its kind, after the title, the composed picture and pages 0 to 2, hence five zeros before
    // the 1.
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
        M m;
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
        // A case that ends before the text pages does not load slot 10, so both counts are 0
        // there.
        EXPECT_EQ(log.count("front_load_picture(10)"), log.count("front_free_picture_slot(10)")) << c.why;
        // The sequence works through its callees alone: a store of its own into memory would show
        // up here.
        EXPECT_EQ(m.writes(), ByteRanges{}) << c.why;
    }
}

TEST(TitleSequence, WaitForMarkerOrFire) {
    struct Case {
        const char* why;
        // The setting is the word at DS:A7A6. With 0 there, the channel argument is ignored and
        // channel 0 is asked, as the case with channel 7 shows.
        uint16_t setting, channel, marker;
        std::deque<uint16_t> markers, fire;
        uint16_t ax, channel_asked;
        size_t polls;  // calls of snd_channel_marker
    };
    // Each pass asks for the marker first and for fire second, so a marker already reached costs
    // one poll. The comparison is signed and takes greater as reached: byte 80h becomes 128 and
    // meets 128, while a wanted FFFFh is -1, below any byte.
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
        M m;
        m.set_ds_word(0xA7A6, c.setting);
        CallLog log;
        log.answers["snd_channel_marker"] = c.markers;
        log.answers["ui_fire_pressed"] = c.fire;
        // Puts rubbish in AH, so that only AL can count as the marker. Taken whole, AB02h would be
        // negative as a signed word and would not reach marker 2.
        Fake& marker = watch(m, log, Rid::snd_channel_marker, "n", [] { cpu_regs.AX |= 0xAB00; });
        watch(m, log, Rid::ui_fire_pressed, "");
        CallResult r = m.call(Rid::game_wait_sound_or_fire, {c.channel, c.marker});
        EXPECT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        // Stops the test on a wrong count, since the next line reads the arguments of the first
        // call.
        ASSERT_EQ(marker.count(), c.polls) << c.why;
        EXPECT_EQ(marker.arg(0, 0), c.channel_asked) << c.why;
    }
}

TEST(TitleSequence, WipeShowsTheBackBufferInStrips) {
    struct Case {
        const char* why;
        uint16_t instant;
        // strip_fire holds what each strip reports; held holds what the button polls after the
        // wipe report, where the first 0 ends the wait.
        std::deque<uint16_t> strip_fire, held;
        uint16_t ax;
        size_t strips;
    };
    const Case cases[] = {
        // instant: 1, the wipe counts as skipped (it was 0 before the reading shared by all programs)
        {"instant: one copy of the whole screen", 1, {}, {}, 1, 0},
        {"a full wipe: 40 strips", 0, {}, {}, 0, 40},
        {"fire after the third strip cuts the wipe short", 0, {0, 0, 1}, {}, 1, 3},
        {"a held button is waited out", 0, {1}, {1, 1, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        M m;
        CallLog log;
        log.answers["game_reveal_strip"] = c.strip_fire;
        log.answers["ui_fire_pressed"] = c.held;
        watch(m, log, Rid::surf_select_screen, "");
        Fake& strip = watch(m, log, Rid::game_reveal_strip, "nnnnn");
        watch(m, log, Rid::surf_copy_back_buffer_rects, "nnnn");
        Fake& fire = watch(m, log, Rid::ui_fire_pressed, "");
        watch(m, log, Rid::input_flush_bios_keys, "");
        cpu_countdown = 1000;
        CallResult r = m.call(Rid::game_show_screen_until_fire, {c.instant});
        EXPECT_TRUE(r.returned) << c.why;
        // Each pass of the strips and of the wait for the button's release
        // reaches a poll point.
        int passes = int(c.strips) + int(c.held.empty() ? 0 : c.held.size() - 1);
        // With one strip and held {1, 1, 0} that is 1 + 2 = 3 passes: the poll that answers 0
        // leaves the loop and is not counted.
        EXPECT_GE(1000 - cpu_countdown, passes) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        ASSERT_EQ(strip.count(), c.strips) << c.why;
        for (size_t i = 0; i < c.strips; i++)
            EXPECT_EQ(log.lines[1 + i], "game_reveal_strip(" + std::to_string(8 * i) + "," + std::to_string(8 * i + 8) +
                                            ",0,200,5)")
                << c.why;
        EXPECT_EQ(fire.count(), c.held.empty() ? 1u : c.held.size()) << c.why;
        // The end of the log is the full copy, the button polls and the key flush, which makes the
        // poll count plus 2 lines. The full copy comes even after a cut-short wipe, so the columns
        // not yet reached are shown too.
        Lines tail(log.lines.end() - long(fire.count()) - 2, log.lines.end());
        EXPECT_EQ(tail.front(), "surf_copy_back_buffer_rects(0,320,0,200)") << c.why;
        EXPECT_EQ(tail.back(), "input_flush_bios_keys()") << c.why;
        EXPECT_EQ(log.lines.front(), "surf_select_screen()") << c.why;
    }
}

TEST(TitleSequence, StripWaitsItsTicksThenReportsFire) {
    // FFFFh checks that the tick word is sign-extended to the doubleword the timer takes: it must
    // arrive as -1, not 65535.
    for (uint16_t ticks : {uint16_t(5), uint16_t(0xFFFF)}) {
        M m;
        CallLog log;
        // A value other than 1 shows that the result is passed on without being turned into 0 or
        // 1.
        log.answers["ui_fire_pressed"] = {0x0020};
        watch(m, log, Rid::timer_set_deadline, "d");
        watch(m, log, Rid::surf_copy_back_buffer_rects, "nnnn");
        watch(m, log, Rid::timer_wait_deadline, "");
        watch(m, log, Rid::ui_fire_pressed, "");
        CallResult r = m.call(Rid::game_reveal_strip, {16, 24, 0, 200, ticks});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0x0020) << "the fire state as it is";
        // The deadline is set before the copy, so the copying time is part of the strip's ticks
        // and does not add to them.
        EXPECT_EQ(log.lines, (Lines{"timer_set_deadline(" + std::to_string(int16_t(ticks)) + ")",
                                    "surf_copy_back_buffer_rects(16,24,0,200)", "timer_wait_deadline()",
                                    "ui_fire_pressed()"}));
    }
}

TEST(TitleSequence, PagesPrintTheirLinesCentred) {
    // Offsets of each page's text lines, indexed by page number. Pages hold two to five lines.
    const std::vector<std::vector<uint16_t>> pages = {
        {0x01D4, 0x01E0, 0x01FA},         {0x0209, 0x021B, 0x0228},
        {0x0232, 0x0248, 0x0256, 0x0263}, {0x0270, 0x0286, 0x0295},
        {0x02A1, 0x02B2, 0x02C5, 0x02D3}, {0x02DF, 0x02EC, 0x02F6, 0x0302},
        {0x030E, 0x0321, 0x032C, 0x033A, 0x0348}, {0x0358, 0x036B},
        {0x0377, 0x0387, 0x0394, 0x039F},
    };
    const uint16_t ys[5] = {40, 62, 84, 106, 128};
    for (uint16_t p = 0; p < 11; p++) {
        // The last two rounds try numbers outside the table, 9 and FFFFh, which must print
        // nothing.
        uint16_t n = p < 9 ? p : p == 9 ? 9 : 0xFFFF;
        M m;
        // The rows come from a word table at DS:03AE, shared by all pages; a page with fewer than
        // five lines uses only its first entries.
        for (int k = 0; k < 5; k++) m.set_ds_word(uint16_t(0x03AE + 2 * k), ys[k]);
        // The word passed with a page's first line; the one at DS:676A goes with the rest. Page 3
        // therefore starts with game_print_centered(0270,40,15) and goes on with (0286,62,7).
        m.set_ds_word(0x677A, 15);
        m.set_ds_word(0x676A, 7);
        CallLog log;
        watch(m, log, Rid::game_print_centered, "wnn");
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

TEST(TitleSequence, PictureFramesDrawTheFourthBitmapOnlyWhenAsked) {
    // 100h has a zero low byte, so it shows that the whole word is tested.
    for (uint16_t extra : {uint16_t(0), uint16_t(1), uint16_t(0x100)}) {
        M m;
        write_pointers(m);
        CallLog log;
        watch(m, log, Rid::gfx_draw_bitmap_fast, "f");
        watch(m, log, Rid::gfx_or_bitmap, "f");
        CallResult r = m.call(Rid::game_draw_picture_frames, {extra});
        EXPECT_TRUE(r.returned);
        // The first bitmap is drawn plainly and the next two are ORed over it, so the order
        // matters: a plain draw after them could wipe out their pixels.
        Lines expect = {"gfx_draw_bitmap_fast(5000:9304)", "gfx_or_bitmap(5000:9308)", "gfx_or_bitmap(5000:930C)"};
        if (extra) expect.push_back("gfx_draw_bitmap_fast(5000:9310)");
        EXPECT_EQ(log.lines, expect) << extra;
    }
}

}  // namespace
