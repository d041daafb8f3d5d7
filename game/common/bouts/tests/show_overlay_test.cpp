// Pictures over the presentation scene: the overlay sprites with and without
// masks, the sprite window and its wait for the deadline or a key, the
// dissolve and its skip, the prepared scene and the round caption's digits.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ShowOverlay, Vga, Tandy, Ega, Cga);

// Far pointers of the tables: entry i of a table at `base` is 7000:base+i.
template <class P>
void fill_table(GameMachine<P>& m, uint16_t slot, uint16_t count, uint16_t seg) {
    for (uint16_t i = 0; i < count; i++) m.set_ds_dword(uint16_t(slot + 4 * i), uint32_t(seg) << 16 | i);
}

// The entries' first stretches begin with PUSH BP / MOV BP,SP: the scene's
// CALL (3), the caption's two pushes of its far pointer and CALL (5); the
// sprites' way out without a file is the pointer's test and POP BP / RETF.
TYPED_TEST(ShowOverlay, TheEntriesChargeTheirPrologues) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        for (auto id : {P::Rid::surf_select_back_buffer, P::Rid::ui_load_overlay_picture, P::Rid::draw3d_compose_scene})
            m.fake(id);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::show_scene_with_sprites, {uint16_t(0)}).returned);
        EXPECT_EQ(charge.cycles(), 3u);
    }
    {
        GameMachine<P> m;
        m.fake(P::Rid::gfx_draw_rle_bitmap);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::show_draw_round_caption, {uint16_t(3)}).returned);
        EXPECT_EQ(charge.cycles(), 5u);
    }
    {
        GameMachine<P> m;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::show_draw_overlay_sprites, {uint16_t(5)}).returned);
        EXPECT_EQ(cpu_cycles - before, 8u);
    }
}

TYPED_TEST(ShowOverlay, OverlaySpritesAreMaskedOrRemappedAndTheCompanionComesLast) {
    using P = TypeParam;
    struct Case {
        uint32_t file;
        uint16_t remap;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, 0, {}},  // the sprite file is not loaded
        {0x50000000, 0, {"gfx_and_rle_bitmap(7100:0005)", "gfx_or_rle_bitmap(7200:0005)",
                         "gfx_and_rle_bitmap(7100:0017)", "gfx_or_rle_bitmap(7200:0017)"}},
        {0x50000000, 1, {"gfx_draw_rle_bitmap_remapped(7200:0005)", "gfx_draw_rle_bitmap_remapped(7200:0017)"}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        SharedCallLog log;
        for (typename P::Rid id : {P::Rid::gfx_and_rle_bitmap, P::Rid::gfx_or_rle_bitmap,
                            P::Rid::gfx_draw_rle_bitmap_remapped})
            watch(m, log, id, "f");
        m.set_ds_dword(P::ds::overlay_sprite_file, c.file);
        m.set_ds_word(P::ds::sprite_remap_flag, c.remap);
        fill_table(m, P::ds::overlay_sprite_masks, 24, 0x7100);
        fill_table(m, P::ds::overlay_sprite_pictures, 24, 0x7200);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::show_draw_overlay_sprites, {5}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.file << " " << c.remap;
        EXPECT_EQ(log.lines, c.calls) << c.file << " " << c.remap;
    }
}

// The sprite window's surroundings, with the deadline passing after `passes`
// tests and the keys answered by scan code.
template <class P>
struct Window {
    SharedCallLog log;
    int passes = 0;
    int tests = 0;
    uint16_t fire_on = 0xFFFF;  // the pass on which fire is pressed
    uint16_t key_down = 0;      // scan code held

    explicit Window(GameMachine<P>& m) {
        watch(m, log, P::Rid::timer_set_deadline, "d");
        Fake& passed = m.fake(P::Rid::timer_deadline_passed);
        passed.action = [this] {
            cpu_regs.AX = tests++ >= passes ? 1 : 0;
            log.lines.push_back("timer_deadline_passed()");
        };
        watch(m, log, P::Rid::draw3d_screen_frame, "");
        Fake& fire = m.fake(P::Rid::ui_fire_pressed);
        fire.action = [this, &fire] {
            cpu_regs.AX = fire.count() - 1 == fire_on ? 0x80 : 0;
            log.lines.push_back("ui_fire_pressed()");
        };
        Fake& key = m.fake(P::Rid::input_key_down);
        key.action = [this, &key] {
            cpu_regs.AX = key.calls.back().args[0] == key_down ? 0x40 : 0;
            log.lines.push_back("input_key_down()");
        };
        for (typename P::Rid id : {P::Rid::surf_select_back_buffer, P::Rid::surf_select_screen})
            watch(m, log, id, "");
        watch(m, log, P::Rid::show_draw_overlay_sprites, "n");
        watch(m, log, P::Rid::surf_copy_back_buffer_rects, "nnnn");
        watch(m, log, P::Rid::gfx_set_clip_window, "nnnn");
        watch(m, log, P::Rid::gfx_draw_bitmap, "f");
        m.set_ds_dword(P::ds::view_buffer, 0x60000040);  // the view buffer's context at 6000:0040
        m.poke_word(0x6000, 0x0040, 0x0008), m.poke_word(0x6000, 0x0042, 0x6100);
    }
};

TYPED_TEST(ShowOverlay, ASpriteReachesTheScreenAndTheBackBufferIsRestoredBeforeTheFirstDeadlineTest) {
    using P = TypeParam;
    GameMachine<P> m;
    Window<P> w(m);
    CallStretches stretches(w.log);
    CallResult r = m.call(P::Rid::show_overlay_until_fire, {11, 0});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(w.log.lines, (std::vector<std::string>{
                               "timer_set_deadline(0)", "surf_select_back_buffer()", "show_draw_overlay_sprites(11)",
                               "surf_select_screen()", "surf_copy_back_buffer_rects(112,208,10,71)",
                               "surf_select_back_buffer()", "gfx_set_clip_window(112,208,10,71)",
                               "gfx_draw_bitmap(6100:0008)", "timer_deadline_passed()"}));
}

TYPED_TEST(ShowOverlay, NoSpriteRunsFramesUntilTheDeadlineOrFireEscOrSpace) {
    using P = TypeParam;
    struct Case {
        int16_t ticks;
        uint16_t fire_on, key;
        uint16_t ax;
        size_t frames;
    };
    const Case cases[] = {
        {-5, 0xFFFF, 0, 0, 0},     // a negative time: no frame at all
        {300, 0xFFFF, 0, 0, 3},    // the deadline after three frames
        {300, 1, 0, 1, 2},         // fire on the second frame
        {300, 0xFFFF, 0x01, 1, 1}, // Esc held
        {300, 0xFFFF, 0x39, 1, 1}, // Space held
        {300, 0xFFFF, 0x1C, 0, 3}, // Enter does not end it
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Window<P> w(m);
        w.passes = c.ticks <= 0 ? 0 : 3;  // the clock: a time of 0 or less has passed at once
        w.fire_on = c.fire_on;
        w.key_down = c.key;
        CallStretches stretches(w.log);
        CallResult r = m.call(P::Rid::show_overlay_until_fire, {-1, c.ticks});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_EQ(cpu_regs.AX, c.ax) << c.ticks << " " << c.key;
        EXPECT_EQ(w.log.count("draw3d_screen_frame()"), c.frames) << c.key;
        EXPECT_EQ(w.log.lines.front(), "timer_set_deadline(" + std::to_string(c.ticks) + ")");
        EXPECT_EQ(w.log.count("show_draw_overlay_sprites(65535)"), 0u);
        EXPECT_EQ(w.log.count("surf_select_screen()"), 0u);
    }
}

// A pass of the wait: the deadline's, the frame's and fire's CALLs, each key
// test's MOV AX,scan / PUSH AX / CALL and ADD SP,2, the answers' OR and
// jump, and the JMP back: 20, read as the cost of one more pass.
TYPED_TEST(ShowOverlay, EachPassOfTheWaitChargesItsCallsPushesAndTests) {
    using P = TypeParam;
    uint64_t spent[2];
    for (int passes : {2, 3}) {
        GameMachine<P> m;
        Window<P> w(m);
        w.passes = passes;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::show_overlay_until_fire, {-1, 300}).returned);
        spent[passes - 2] = cpu_cycles - before;
    }
    EXPECT_EQ(spent[1] - spent[0], 20u);
}

TYPED_TEST(ShowOverlay, TheDissolveRunsEightPassesAndFireFinishesItAtOnce) {
    using P = TypeParam;
    struct Case {
        std::deque<uint16_t> waits;
        uint16_t passes, ax;
        bool whole;
        // The prologue's 8 and the first test's CMP / JL, 17 a pass (its
        // INC and test included), 14 and 9 for the pass fire ends, else 4 out.
        uint64_t cycles;
    };
    const Case cases[] = {{{}, 8, 0, false, 150}, {{0, 0, 1}, 3, 1, true, 67}, {{1}, 1, 1, true, 33}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        SharedCallLog log;
        watch(m, log, P::Rid::surf_select_screen, "");
        watch(m, log, P::Rid::gfx_draw_bitmap_variant_c, "fn");
        watch(m, log, P::Rid::ui_wait_fire_or_timeout, "d");
        watch(m, log, P::Rid::gfx_draw_bitmap_fast, "f");
        watch(m, log, P::Rid::game_show_screen_until_fire, "n");
        log.answers["ui_wait_fire_or_timeout"] = c.waits;
        m.set_ds_dword(P::ds::current_offscreen_buffer, 0x60000020);  // the back buffer's context at 6000:0020
        m.poke_word(0x6000, 0x0020, 0x0000), m.poke_word(0x6000, 0x0022, 0x6200);
        CallStretches stretches(log);
        PollTrail trail(m.traces, [&log] { return long(log.lines.size()); });
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::show_reveal_screen).returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.passes;
        // The pass's test stands at the loop's foot, entered by a JMP: every
        // pass, the first included, comes through the JL back and polls there.
        std::vector<long> polled, before_draws;
        for (const auto& p : trail.polls) polled.push_back(p.seen);
        for (uint16_t s = 0; s < c.passes; s++) before_draws.push_back(long(1 + 2 * s));
        EXPECT_EQ(polled, before_draws) << c.passes;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << c.passes;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.passes;
        EXPECT_EQ(cpu_regs.AX, c.ax);
        std::vector<std::string> expected{"surf_select_screen()"};
        for (uint16_t s = 0; s < c.passes; s++) {
            expected.push_back("gfx_draw_bitmap_variant_c(6200:0000," + std::to_string(s) + ")");
            expected.push_back("ui_wait_fire_or_timeout(5)");
        }
        if (c.whole) expected.push_back("gfx_draw_bitmap_fast(6200:0000)");
        EXPECT_EQ(log.lines, expected);
    }
}

TYPED_TEST(ShowOverlay, WithoutItsOwnBackBufferTheRevealIsTheColumnWipeAndNeverReportsFire) {
    using P = TypeParam;
    GameMachine<P> m;
    SharedCallLog log;
    watch(m, log, P::Rid::surf_select_screen, "");
    watch(m, log, P::Rid::game_show_screen_until_fire, "n");
    watch(m, log, P::Rid::gfx_draw_bitmap_variant_c, "fn");
    log.answers["game_show_screen_until_fire"] = {1};
    m.set_ds_word(P::ds::alt_buffer_mode, 1);
    ASSERT_TRUE(m.call(P::Rid::show_reveal_screen).returned);
    EXPECT_EQ(cpu_regs.AX, 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"surf_select_screen()", "game_show_screen_until_fire(0)"}));
}

TYPED_TEST(ShowOverlay, TheSceneGetsAFreshViewPictureAndTheSceneSpritesOnlyWhenAsked) {
    using P = TypeParam;
    for (uint16_t with : {0, 1}) {
        GameMachine<P> m;
        SharedCallLog log;
        watch(m, log, P::Rid::surf_select_back_buffer, "");
        watch(m, log, P::Rid::ui_load_overlay_picture, "");
        watch(m, log, P::Rid::gfx_and_bitmap, "f");
        watch(m, log, P::Rid::gfx_or_bitmap, "f");
        watch(m, log, P::Rid::draw3d_compose_scene, "");
        fill_table(m, P::ds::scene_sprites, 4, 0x7300);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::show_scene_with_sprites, {with}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        std::vector<std::string> expected{"surf_select_back_buffer()", "ui_load_overlay_picture()"};
        if (with)
            for (const char* s : {"gfx_and_bitmap(7300:0003)", "gfx_or_bitmap(7300:0000)",
                                  "gfx_and_bitmap(7300:0002)", "gfx_or_bitmap(7300:0001)"})
                expected.push_back(s);
        expected.push_back("draw3d_compose_scene()");
        EXPECT_EQ(log.lines, expected) << with;
    }
}

// The sprite and round words stay in their argument word, read where each
// step uses them: the caption's number at its test, its division (two
// digits) and its scaling; the overlay sprite's index at each of its own
// pictures (the mask's and the picture's, or the remapped one); the wait's
// sprite at its test after the deadline's call and at its push.
TYPED_TEST(ShowOverlay, TheArgumentWordIsReadAtEachStepThatUsesIt) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid id;
        std::vector<uint16_t> args;
        uint16_t remap;
        size_t reads;
    };
    const Case cases[] = {
        {Rid::show_draw_round_caption, {12}, 0, 3},  {Rid::show_draw_round_caption, {5}, 0, 2},
        {Rid::show_draw_overlay_sprites, {2}, 0, 2}, {Rid::show_draw_overlay_sprites, {2}, 1, 1},
        {Rid::show_overlay_until_fire, {2, 10}, 0, 2}, {Rid::show_overlay_until_fire, {uint16_t(-1), 10}, 0, 1},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (Rid id : {Rid::gfx_draw_rle_bitmap, Rid::gfx_draw_rle_bitmap_at, Rid::gfx_and_rle_bitmap,
                       Rid::gfx_or_rle_bitmap, Rid::gfx_draw_rle_bitmap_remapped, Rid::timer_set_deadline,
                       Rid::surf_select_back_buffer, Rid::surf_select_screen, Rid::surf_copy_back_buffer_rects,
                       Rid::gfx_set_clip_window, Rid::gfx_draw_bitmap, Rid::show_draw_overlay_sprites})
            if (id != c.id) m.fake(id);
        m.fake(Rid::timer_deadline_passed).action = [] { cpu_regs.AX = 1; };
        m.set_ds_dword(P::ds::overlay_sprite_file, 0x50000000u);
        m.set_ds_word(P::ds::sprite_remap_flag, c.remap);
        const uint16_t args = uint16_t(RoutineMachine::STACK_TOP - 2 * c.args.size());
        ReadLog log;
        ASSERT_TRUE((c.args.size() == 1 ? m.call(c.id, {c.args[0]}) : m.call(c.id, {c.args[0], c.args[1]})).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, args), {{0, 'a'}}), std::string(c.reads, 'a'))
            << P::addr[size_t(c.id)].name << " " << c.args[0] << " " << c.remap;
    }
}

TYPED_TEST(ShowOverlay, TheRoundCaptionPlacesOneOrTwoDigits) {
    using P = TypeParam;
    struct Case {
        int16_t number;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, {"gfx_draw_rle_bitmap(7400:000A)", "gfx_draw_rle_bitmap(7400:0000)"}},
        {7, {"gfx_draw_rle_bitmap(7400:000A)", "gfx_draw_rle_bitmap(7400:0007)"}},
        {12, {"gfx_draw_rle_bitmap(7400:000A)", "gfx_draw_rle_bitmap_at(7400:0002,160,79)",
              "gfx_draw_rle_bitmap(7400:0001)"}},
        {19, {"gfx_draw_rle_bitmap(7400:000A)", "gfx_draw_rle_bitmap_at(7400:0009,160,79)",
              "gfx_draw_rle_bitmap(7400:0001)"}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        SharedCallLog log;
        watch(m, log, P::Rid::gfx_draw_rle_bitmap, "f");
        watch(m, log, P::Rid::gfx_draw_rle_bitmap_at, "fnn");
        fill_table(m, P::ds::round_digit_pictures, 11, 0x7400);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::show_draw_round_caption, {c.number}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.number;
        EXPECT_EQ(log.lines, c.calls) << c.number;
    }
}

// The step counts in the frame's one word, below the saved BP: 8 when all
// eight steps ran.
TYPED_TEST(ShowOverlay, TheRevealsStepIsTheFramesWord) {
    using P = TypeParam;
    constexpr uint16_t STEP_AT = RoutineMachine::STACK_TOP - 4 - 4;  // no arguments: return address, BP
    GameMachine<P> m;
    for (auto id : {P::Rid::surf_select_screen, P::Rid::gfx_draw_bitmap_variant_c, P::Rid::ui_wait_fire_or_timeout})
        m.fake(id).action = [] { cpu_regs.AX = 0; };
    m.poke_word(cpu_regs.SS, STEP_AT, 0xEEEE);
    ASSERT_TRUE(m.call(P::Rid::show_reveal_screen).returned);
    EXPECT_EQ(m.word(cpu_regs.SS, STEP_AT), 8);
}

}  // namespace
