// Message texts are cut to what holds them: a sound toggle's label and state
// word to the frame's buffer (19 and 9 characters), a message box to the
// width of the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"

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

TYPED_TEST(CareerDialogMends, AMessageBoxIsAtMostTheScreensWidth) {
    using P = TypeParam;
    for (uint16_t width : {uint16_t(100), uint16_t(200), uint16_t(304), uint16_t(400), uint16_t(0x7000)}) {
        GameMachine<P> m;
        SharedCallLog log;
        for (auto id : {P::Rid::surf_save_contexts, P::Rid::surf_select_screen, P::Rid::game_print_centered,
                        P::Rid::timer_wait_ticks, P::Rid::career_close_message_frame, P::Rid::surf_restore_contexts})
            watch(m, log, id, "");
        log.answers["surf_text_width"] = {width};
        WATCH_SHARED(m, log, P::Rid, surf_text_width, "");
        WATCH_SHARED(m, log, P::Rid, career_draw_message_frame, "wnnnn");
        ASSERT_TRUE(m.call(P::Rid::career_timed_message_box, {TEXTS}).returned);
        const int w = width < 128 ? 144 : width > 304 ? 320 : (width & ~7) + 16;
        const int x = ((320 - w) / 2) & ~7;
        const std::string box = "," + std::to_string(x) + ",180," + std::to_string(w) + ",15)";
        size_t drawn = 0;
        for (const std::string& l : log.lines)
            drawn += l.rfind("career_draw_message_frame(", 0) == 0 && l.size() > box.size() &&
                     l.compare(l.size() - box.size(), box.size(), box) == 0;
        EXPECT_EQ(drawn, 1u) << width;
    }
}

}  // namespace JABWELL_TEST_ID
