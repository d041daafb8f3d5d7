// The Tandy program's own front-end cases: the pause box waits on the
// game's own keyboard handler, fed through the machine's key ring, with the
// timer held until a key comes; the options screen's value fields take the
// Tandy program's own colour word.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/tandy/program.h"
#include "game/common/tests/keyboard_fixture.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;
using ds = Tandy::ds;

using keyboard_fixture::install_keyboard_and_poll;

TEST(TandyPauseBox, WaitsForAKeyFromTheKeyRingWithTheTimerHeld) {
    M m;
    install_keyboard_and_poll(m);
    SharedCallLog log;
    for (Rid id : {Rid::surf_save_contexts, Rid::surf_select_screen, Rid::surf_restore_contexts, Rid::snd_pause,
                   Rid::snd_resume, Rid::game_print_centered})
        watch(m, log, id, "");
    // The box is drawn with the timer held: only then does the player press a key.
    std::vector<uint16_t> held;
    watch(m, log, Rid::career_draw_message_frame, "wnnnn", [&] {
        held.push_back(m.ds_word(ds::timer_paused));
        cpu_key_queue_push(0x1E);  // A pressed
    });
    watch(m, log, Rid::career_close_message_frame, "w", [&] { held.push_back(m.ds_word(ds::timer_paused)); });
    cpu_regs.IF = 1;
    ASSERT_TRUE(m.call(Rid::front_pause_box).returned);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"surf_save_contexts", "surf_select_screen", "snd_pause",
                                                     "career_draw_message_frame", "game_print_centered",
                                                     "game_print_centered", "career_close_message_frame",
                                                     "snd_resume", "surf_restore_contexts"}));
    EXPECT_EQ(log.lines[3].substr(log.lines[3].find(',')), ",96,150,128,45)");
    EXPECT_EQ(held, (std::vector<uint16_t>{1, 1})) << "the timer is held while the box waits";
    EXPECT_EQ(cpu_key_ring_read, cpu_key_ring_write) << "the key was taken";
    EXPECT_EQ(m.ds_word(ds::timer_paused), 0);
}

// The value fields of the options screen are filled in the word DS:6796,
// not in the bars' colour word the other programs use there.
TEST(TandyOptionsScreen, ValueFieldsTakeTheProgramsOwnColourWord) {
    M m;
    SharedCallLog log;
    for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::surf_select_back_buffer, Rid::show_reveal_screen,
                   Rid::ui_event_loop, Rid::surf_free_back_buffer, Rid::ui_end_screen, Rid::front_save_options_file,
                   Rid::front_any_control_1_or_2, Rid::input_bios_key_waiting, Rid::front_load_picture,
                   Rid::front_release_picture_slot, Rid::gfx_clear_clip_window, Rid::gfx_draw_rle_bitmap,
                   Rid::surf_select_text_state, Rid::game_print_centered, Rid::ui_begin_screen, Rid::ui_press_widget,
                   Rid::rtl_itoa, Rid::rtl_strcat, Rid::fight_set_option_flags})
        watch(m, log, id, "");
    watch(m, log, Rid::rtl_lmul, "").pops = 8;  // it removes its two 32-bit arguments
    watch(m, log, Rid::gfx_set_text_colors_tandy, "ww");
    watch(m, log, Rid::ui_draw_text_in_field, "wnnnw");
    watch(m, log, Rid::ui_take_choice, "");
    log.answers["ui_take_choice"] = {16};
    m.set_ds_word(ds::options_value_background, 0x1111);
    m.set_ds_word(ds::options_field_colour, 0x2222);
    m.set_ds_word(ds::ui_text_colour, 0x000F);
    m.set_ds_word(ds::control_selectors, 4), m.set_ds_word(ds::control_selector_1, 3);
    ASSERT_TRUE(m.call(Rid::front_options_screen).returned);
    std::vector<std::string> drawn;
    for (const std::string& l : log.lines)
        if (l.rfind("gfx_set_text_colors(", 0) == 0 || l.rfind("ui_draw_text_in_field(", 0) == 0) drawn.push_back(l);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], "gfx_set_text_colors(000F,2222)");
    EXPECT_EQ(drawn[1].substr(drawn[1].find(',')), ",138,111,10,2222)");
    EXPECT_EQ(drawn[2].substr(drawn[2].find(',')), ",173,111,25,2222)");
}

}  // namespace JABWELL_TEST_ID
