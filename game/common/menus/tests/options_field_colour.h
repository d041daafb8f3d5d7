// The options screen of a program whose value fields have a colour word of
// their own (ds::options_field_colour, beside the bars' options_value_background):
// both fields and the text colours set for them take that word. `text_colours`
// is the program's own text-colour setter.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

template <class P>
void expect_value_fields_in_their_own_colour(typename P::Rid text_colours) {
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    GameMachine<P> m;
    SharedCallLog log;
    for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::surf_select_back_buffer, Rid::show_reveal_screen,
                   Rid::ui_event_loop, Rid::surf_free_back_buffer, Rid::ui_end_screen, Rid::front_save_options_file,
                   Rid::front_any_control_1_or_2, Rid::input_bios_key_waiting, Rid::front_load_picture,
                   Rid::front_release_picture_slot, Rid::gfx_clear_clip_window, Rid::gfx_draw_rle_bitmap,
                   Rid::surf_select_text_state, Rid::game_print_centered, Rid::ui_begin_screen, Rid::ui_press_widget,
                   Rid::rtl_itoa, Rid::rtl_strcat, Rid::fight_set_option_flags})
        watch(m, log, id, "");
    watch(m, log, Rid::rtl_lmul, "").pops = 8;  // it removes its two 32-bit arguments
    watch(m, log, text_colours, "ww");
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
