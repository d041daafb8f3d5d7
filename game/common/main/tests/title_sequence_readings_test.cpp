// The picture wipe's result: 1 when the wipe was skipped (a non-zero mode)
// or fire cut it short, 0 when it ran to the end; the frame that keeps it.
// The title sequence's entry up to its first call.
#include <gtest/gtest.h>

#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(TitleSequenceReadings, Vga, Ega, Cga, Tandy);

TYPED_TEST(TitleSequenceReadings, ShowScreenUntilFireTellsASkippedWipe) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t mode;
        std::deque<uint16_t> strip_fire;
        uint16_t ax;
    };
    const Case cases[] = {
        {"mode 0, the whole wipe", 0, {}, 0},
        {"mode 0, fire cuts it", 0, {0, 1}, 1},
        {"mode 1 skips the wipe", 1, {}, 1},
        {"any non-zero mode skips it", 0x8000, {}, 1},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallLog log;
        log.answers["game_reveal_strip"] = c.strip_fire;
        WATCH_SHARED(m, log, P::Rid, surf_select_screen, "");
        Fake& strip = WATCH_SHARED(m, log, P::Rid, game_reveal_strip, "nnnnn");
        WATCH_SHARED(m, log, P::Rid, surf_copy_back_buffer_rects, "nnnn");
        WATCH_SHARED(m, log, P::Rid, ui_fire_pressed, "");
        WATCH_SHARED(m, log, P::Rid, input_flush_bios_keys, "");
        CallResult r = m.call(P::Rid::game_show_screen_until_fire, {c.mode});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(strip.count(), c.mode ? 0u : (c.strip_fire.empty() ? 40u : c.strip_fire.size())) << c.why;
        EXPECT_EQ(log.count("surf_copy_back_buffer_rects(0,320,0,200)"), 1u) << c.why;
    }
}

// The wipe keeps its result and the strip's right edge in its frame (BP-2,
// BP-4), where each strip and the whole copy after it find them.
TYPED_TEST(TitleSequenceReadings, ShowScreenUntilFireKeepsResultAndEdgeInItsFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    log.answers["game_reveal_strip"] = {0, 0, 1};  // fire after the third strip
    using Frame = std::vector<uint16_t>;           // result, right edge
    std::vector<Frame> seen;
    auto frame = [&] { seen.push_back({m.ds_word(uint16_t(cpu_regs.BP - 2)), m.ds_word(uint16_t(cpu_regs.BP - 4))}); };
    uint16_t below_frame = 0;  // BP less SP at a callee without arguments, its return address off
    WATCH_SHARED(m, log, P::Rid, surf_select_screen, "");
    WATCH_SHARED(m, log, P::Rid, game_reveal_strip, "nnnnn", frame);
    WATCH_SHARED(m, log, P::Rid, surf_copy_back_buffer_rects, "nnnn", frame);
    WATCH_SHARED(m, log, P::Rid, ui_fire_pressed, "", [&] { below_frame = uint16_t(cpu_regs.BP - cpu_regs.SP - 4); });
    WATCH_SHARED(m, log, P::Rid, input_flush_bios_keys, "");
    EntryCharge charge;
    CallResult r = m.call(P::Rid::game_show_screen_until_fire, {uint16_t(0)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1);
    EXPECT_EQ(charge.charges().back(), 4u) << "MOV AX,[BP-2], MOV SP,BP, POP BP, RETF";
    EXPECT_EQ(seen, (std::vector<Frame>{{0, 8}, {0, 16}, {0, 24}, {1, 24}}));
    EXPECT_EQ(below_frame, 4) << "a frame of two words";
}

// Each strip's two edge arguments load the edge from the frame one after
// the other (PUSH [BP-4], then MOV AX,[BP-4] and SUB AX,8); its step after
// the strip is ADD [BP-4],8 and CMP [BP-4],320, each reading it again.
TYPED_TEST(TitleSequenceReadings, ShowScreenUntilFireLoadsTheEdgeForEachOfItsArguments) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    log.answers["game_reveal_strip"] = {0, 0, 1};  // fire after the third strip
    uint16_t bp = 0;
    WATCH_SHARED(m, log, P::Rid, surf_select_screen, "");
    WATCH_SHARED(m, log, P::Rid, game_reveal_strip, "nnnnn", [&] { bp = cpu_regs.BP; });
    WATCH_SHARED(m, log, P::Rid, surf_copy_back_buffer_rects, "nnnn");
    WATCH_SHARED(m, log, P::Rid, ui_fire_pressed, "");
    WATCH_SHARED(m, log, P::Rid, input_flush_bios_keys, "");
    ReadLog reads;
    ASSERT_TRUE(m.call(P::Rid::game_show_screen_until_fire, {uint16_t(0)}).returned);
    EXPECT_EQ(log.count("game_reveal_strip(16,24,0,200,5)"), 1u);
    EXPECT_EQ(read_letters(reads.all(), cpu_linear(cpu_regs.SS, bp), {{-4, 'E'}}), "EEEE" "EEEE" "EE");
}

// The wipe's stretches between its calls, each with its pushes (a constant
// is MOV and PUSH), its ADD SP and its tests: the entry up to the screen's
// selection 5; the mode test and the edge's MOV ahead of the first strip;
// the strip's ADD SP, OR and JNE, then the edge's ADD, CMP and JLE (the
// strip, of this segment, by PUSH CS and a near CALL); the
// set-result MOV and JMP on fire or a non-zero mode; the whole copy's eight
// pushes and its ADD SP.
TYPED_TEST(TitleSequenceReadings, ShowScreenUntilFireChargesEachStretchBetweenItsCalls) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t mode;
        std::deque<uint16_t> strip_fire;
        std::vector<uint64_t> between;  // cycles from one call to the next
    };
    const Case cases[] = {
        {"fire at the second strip", 0, {0, 1}, {5, 2 + 1 + 12, 3 + 3 + 12, 3 + 2 + 9, 1 + 1, 2 + 1, 4}},
        {"a skipped wipe", 1, {}, {5, 2 + 2 + 9, 1 + 1, 2 + 1, 4}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallLog log;
        log.answers["game_reveal_strip"] = c.strip_fire;
        std::vector<uint64_t> at;
        auto stamp = [&] { at.push_back(cpu_cycles); };
        WATCH_SHARED(m, log, P::Rid, surf_select_screen, "", stamp);
        WATCH_SHARED(m, log, P::Rid, game_reveal_strip, "nnnnn", stamp);
        WATCH_SHARED(m, log, P::Rid, surf_copy_back_buffer_rects, "nnnn", stamp);
        WATCH_SHARED(m, log, P::Rid, ui_fire_pressed, "", stamp);
        WATCH_SHARED(m, log, P::Rid, input_flush_bios_keys, "", stamp);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::game_show_screen_until_fire, {c.mode}).returned) << c.why;
        at.push_back(cpu_cycles);
        std::vector<uint64_t> between;
        for (size_t i = 0; i < at.size(); i++) between.push_back(at[i] - (i == 0 ? start : at[i - 1]));
        EXPECT_EQ(between, c.between) << c.why;
    }
}

// The sequence's first 16 bytes, up to its second step: PUSH BP, MOV BP,SP,
// SUB SP,4, the skip word's MOV and the far call of the key flush.
TYPED_TEST(TitleSequenceReadings, TheSequenceChargesItsEntryUpToTheFirstCall) {
    using P = TypeParam;
    GameMachine<P> m;
    for (auto id : {P::Rid::input_flush_bios_keys, P::Rid::front_load_picture, P::Rid::surf_select_back_buffer,
                    P::Rid::gfx_clear_clip_window, P::Rid::gfx_draw_rle_bitmap, P::Rid::game_load_song,
                    P::Rid::surf_free_back_buffer, P::Rid::front_release_picture_slot, P::Rid::surf_select_text_state})
        m.fake(id);
    Fake& reveal = m.fake(P::Rid::show_reveal_screen);
    reveal.action = [] { cpu_regs.AX = 1; };  // skipped: the sequence ends after the title
    Fake& flush = m.fake(P::Rid::input_flush_bios_keys);
    uint16_t skip_at_flush = 0xFFFF;
    flush.action = [&] { skip_at_flush = m.ds_word(uint16_t(cpu_regs.BP - 2)); };
    m.set_ds_word(uint16_t(GameMachine<P>::STACK_TOP - 6 - 2), 0x5555);  // the skip word's place, stale
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::title_sequence).returned);
    ASSERT_FALSE(charge.charges().empty());
    EXPECT_EQ(charge.charges()[0], 5u);
    EXPECT_EQ(skip_at_flush, 0u) << "cleared before the flush";
    EXPECT_EQ(flush.count(), 1u);
}

// A reveal cut short ends the sequence after the title: from the reveal's
// return the skip word's test and MOV (3), the song, the buffer's release
// and the picture's (MOV AX,1, PUSH AX, CALL, POP CX; CALL; MOV AX,11,
// PUSH AX, CALL, POP CX: the 25 bytes of that step, which hold the song's
// call as a CALL FAR, not PUSH CS and a near CALL), the skip word's test
// and the near JMP to the end (3), the style's two PUSHes and CALL; after
// its return ADD SP,4, then MOV SP,BP, POP BP, RETF.
TYPED_TEST(TitleSequenceReadings, ASkippedTitleChargesItsCallsWithTheirArguments) {
    using P = TypeParam;
    GameMachine<P> m;
    for (auto id : {P::Rid::input_flush_bios_keys, P::Rid::front_load_picture, P::Rid::surf_select_back_buffer,
                    P::Rid::gfx_clear_clip_window, P::Rid::gfx_draw_rle_bitmap, P::Rid::game_load_song,
                    P::Rid::surf_free_back_buffer, P::Rid::front_release_picture_slot})
        m.fake(id);
    uint64_t at_reveal = 0, at_style = 0;
    Fake& reveal = m.fake(P::Rid::show_reveal_screen);
    reveal.action = [&] {
        cpu_regs.AX = 1;
        at_reveal = cpu_cycles;
    };
    Fake& style = m.fake(P::Rid::surf_select_text_state);
    style.action = [&] { at_style = cpu_cycles; };
    ASSERT_TRUE(m.call(P::Rid::title_sequence).returned);
    ASSERT_EQ(style.count(), 1u);
    EXPECT_EQ(at_style - at_reveal, 3u + 9u + 3u + 3u);
    EXPECT_EQ(cpu_cycles - at_style, 1u + 3u);
}

// The strip's 49 bytes and a pad put its four calls' returns 0Eh, 22h, 2Ah
// and 2Fh in; each call pushes its own and the run after it reports there.
TYPED_TEST(TitleSequenceReadings, TheStripsCallsReturnWhereItsBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    const uint16_t entry = GameMachine<P>::far_to(Rid::game_reveal_strip).off;
    std::vector<uint16_t> returns;
    const auto note = return_note(m, returns, entry);
    for (const Rid id : {Rid::timer_set_deadline, Rid::surf_copy_back_buffer_rects, Rid::timer_wait_deadline,
                         Rid::ui_fire_pressed})
        m.fake(id).action = note;
    BlockStamps blocks;
    ASSERT_TRUE(m.call(Rid::game_reveal_strip, {0, 8, 0, 200, 2}).returned);
    std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x32));
    for (uint16_t& ip : ips) ip = uint16_t(ip - entry);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x0E, 0x22, 0x2A, 0x2F}));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x0E, 0x22, 0x2A, 0x2F}));
}

// The picture's 75 bytes and a pad put its calls' returns 10h, 20h, 30h and
// 46h in, and the flag's JE lands on the POP BP 49h in: each call pushes its
// own return and the run after it reports there.
TYPED_TEST(TitleSequenceReadings, ThePictureFramesCallsReturnWhereItsBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using Ips = std::vector<uint16_t>;
    const struct {
        uint16_t extra;
        Ips returns, ips;
    } cases[] = {
        {0, {0x10, 0x20, 0x30}, {0, 0x10, 0x20, 0x30, 0x49}},
        {1, {0x10, 0x20, 0x30, 0x46}, {0, 0x10, 0x20, 0x30, 0x39, 0x46, 0x49}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        GameMachine<P> m;
        const uint16_t entry = GameMachine<P>::far_to(Rid::game_draw_picture_frames).off;
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        m.fake(Rid::gfx_draw_bitmap_fast).action = note;
        m.fake(Rid::gfx_or_bitmap).action = note;
        BlockStamps blocks;
        ASSERT_TRUE(m.call(Rid::game_draw_picture_frames, {c.extra}).returned);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(blocks.offsets_in(entry, 0x4C), c.ips);
    }
}

}  // namespace JABWELL_TEST_ID
