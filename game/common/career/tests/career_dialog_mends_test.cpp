// Message texts and boxes kept to what holds them: a sound toggle's label
// and state word cut to the frame's buffer (19 and 9 characters); a box
// wider than the screen drawn as it is, one too wide for the buffer that
// keeps its area the damaged font's stop.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/pack_arena.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerDialogMends, Vga, Ega, Cga, Tandy);

constexpr uint16_t TEXTS = 0x4200;  // the test's own place

TYPED_TEST(CareerDialogMends, ASoundToggleTextIsCutToItsBuffer) {
    using P = TypeParam;
    struct Case {
        const char *label, *state;
        std::string effects, music;  // what each toggle shows
    };
    const std::string long_label(200, 'L');
    const Case cases[] = {
        {"Sound ", "on", "Sound on", "Sound on"},
        {"Effects and more ", "switched on", "Effects and more sw", "Effects a"},
        {long_label.c_str(), "on", std::string(19, 'L'), std::string(9, 'L')},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke_text(P::dgroup, TEXTS, c.label);
        m.poke_text(P::dgroup, uint16_t(TEXTS + 0x100), c.state);
        m.set_ds_word(P::ds::effects_label, TEXTS);
        m.set_ds_word(P::ds::music_label, TEXTS);
        m.set_ds_word(P::ds::state_words, uint16_t(TEXTS + 0x100));
        m.set_ds_word(uint16_t(P::ds::state_words + 2), uint16_t(TEXTS + 0x100));
        m.poke(P::dgroup, P::ds::snd_effects_on, {0});
        m.poke(P::dgroup, P::ds::snd_music_on, {0});
        for (auto id : {P::Rid::snd_effects_enable, P::Rid::snd_music_enable}) m.fake(id);
        std::vector<std::string> shown;
        Fake& timed = m.fake(P::Rid::career_timed_message_box);
        timed.action = [&] { shown.push_back(ds_text(m, timed.calls.back().args[0])); };
        ASSERT_TRUE(m.call(P::Rid::career_sound_toggle_box).returned);
        ASSERT_TRUE(m.call(P::Rid::career_sound_toggle_box_alt).returned);
        EXPECT_EQ(shown, (std::vector<std::string>{c.effects, c.music}));
    }
}

// The box's width is not cut to the line: a wider one starts left of it.
TYPED_TEST(CareerDialogMends, AMessageBoxWiderThanTheScreenKeepsItsWidth) {
    using P = TypeParam;
    for (uint16_t width : {uint16_t(100), uint16_t(200), uint16_t(304), uint16_t(311), uint16_t(320), uint16_t(400),
                           uint16_t(0x7000)}) {
        GameMachine<P> m;
        SharedCallLog log;
        for (auto id : {P::Rid::surf_save_contexts, P::Rid::surf_select_screen, P::Rid::game_print_centered,
                        P::Rid::timer_wait_ticks, P::Rid::career_close_message_frame, P::Rid::surf_restore_contexts})
            watch(m, log, id, "");
        log.answers["surf_text_width"] = {width};
        WATCH_SHARED(m, log, P::Rid, surf_text_width, "");
        WATCH_SHARED(m, log, P::Rid, career_draw_message_frame, "wnnnn");
        ASSERT_TRUE(m.call(P::Rid::career_timed_message_box, {TEXTS}).returned);
        const int w = width < 128 ? 144 : (width & ~7) + 16;
        const int x = ((320 - w) / 2) & ~7;
        const std::string box = "," + std::to_string(uint16_t(x)) + ",180," + std::to_string(w) + ",15)";
        size_t drawn = 0;
        for (const std::string& l : log.lines)
            drawn += l.rfind("career_draw_message_frame(", 0) == 0 && l.size() > box.size() &&
                     l.compare(l.size() - box.size(), box.size(), box) == 0;
        EXPECT_EQ(drawn, 1u) << width;
    }
}

// The buffer that keeps a dialog's area (45 rows) is asked for by the low
// word of its bytes: the widest box whose bytes stay below 64K is drawn, its
// area kept in its block; the next one, 8 pixels wider, would have the save
// write past the block it got, and is the damaged-file stop naming the font
// that measured the text, before anything is drawn; the stop looks at the
// font's segment word through the peek, not as a read of the game's. A program's buffers
// keep 1, 2, 4 or 8 pixels a byte, on one plane or four.
template <class P>
struct WidestBox;
template <>
struct WidestBox<Vga> {
    static constexpr uint16_t w = 1448;
};
template <>
struct WidestBox<Ega> {
    static constexpr uint16_t w = 11648;
};
template <>
struct WidestBox<Cga> {
    static constexpr uint16_t w = 5816;
};
template <>
struct WidestBox<Tandy> {
    static constexpr uint16_t w = 2904;
};

TYPED_TEST(CareerDialogMends, ABoxTooWideForItsBufferIsTheDamagedFontsStop) {
    using P = TypeParam;
    for (uint16_t w : {WidestBox<P>::w, uint16_t(WidestBox<P>::w + 8)}) {
        const bool fits = w == WidestBox<P>::w;
        GameMachine<P> m;
        pack_arena::Arena<P> a(m);
        // The arena marked, so that the save's bytes of the (clear) screen show.
        for (uint32_t i = uint32_t(pack_arena::START) << 4; i < uint32_t(pack_arena::END) << 4; i++) cpu_memory[i] = 0xA5;
        const uint16_t font = a.alloc("FONT.P", 4);
        m.set_ds_word(P::ds::text_state_seg, font);
        // The EGA's screen pages are not set up here: its selection of the
        // screen names the video segment, so that the save reads its planes.
        if constexpr (std::is_same_v<P, Ega>)
            m.fake(P::Rid::surf_select_screen).action = [] {
                cpu_write_word(GameMachine<P>::far_to(P::Rid::surf_select_context).seg,
                               uint16_t(P::cs::ctx_current + draw_ctx::target_segment), 0xA000);
            };
        m.poke_text(P::dgroup, P::ds::surf_buffer_name, "SURF");
        m.set_ds_word(P::ds::notice_screen, uint16_t(TEXTS + 0x200));
        m.set_ds_word(uint16_t(TEXTS + 0x200), uint16_t(TEXTS + 0x300));
        SharedCallLog log;
        log.answers["surf_text_width"] = {uint16_t(w - 16)};
        log.answers["ui_take_choice"] = {1};
        WATCH_SHARED(m, log, P::Rid, surf_text_width, "");
        WATCH_SHARED(m, log, P::Rid, gfx_fill_rect, "nnnnw");
        for (auto id : {P::Rid::mod_draw_frame, P::Rid::game_print_centered, P::Rid::ui_begin_screen,
                        P::Rid::ui_event_loop, P::Rid::ui_take_choice, P::Rid::ui_end_screen,
                        P::Rid::career_close_message_frame})
            watch(m, log, id, "");
        ReadLog reads;
        const CallResult r = m.call(P::Rid::career_notice_dialog, {TEXTS});
        const uint32_t font_word = cpu_linear(P::dgroup, P::ds::text_state_seg);
        EXPECT_EQ(reads.within(font_word, font_word + 2).size(), 0u) << "the stop's look at the font is the host's";
        // The buffer's block, and the contexts and row tables in the code
        // segment's pool, besides the data segment.
        a.blocks.push_back({m.ds_word(uint16_t(pack_arena::slot(2) + 14)), m.ds_word(uint16_t(pack_arena::slot(2) + 12))});
        a.blocks.push_back({GameMachine<P>::far_to(P::Rid::surf_select_context).seg, 0x1000});
        a.blocks.push_back({P::dgroup, 0x1000});
        EXPECT_EQ(a.strays(), "") << w;
        const int x = ((320 - int16_t(w)) / 2) & ~7;
        const std::string fill = "gfx_fill_rect(" + std::to_string(uint16_t(x)) + ",150," + std::to_string(w) + ",45,";
        size_t filled = 0;
        for (const std::string& l : log.lines) filled += l.rfind(fill, 0) == 0;
        if (fits) {
            EXPECT_TRUE(r.returned) << w;
            EXPECT_FALSE(a.stop.hit) << w;
            EXPECT_EQ(filled, 1u) << w;
            continue;
        }
        EXPECT_TRUE(r.exited) << w;
        EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed) << w;
        EXPECT_EQ(a.stop.arg, pack_arena::slot(1)) << "the font's block's name";
        for (const std::string& l : log.lines) EXPECT_NE(l.rfind("gfx_fill_rect", 0), 0u) << "nothing drawn: " << l;
    }
}

}  // namespace JABWELL_TEST_ID
