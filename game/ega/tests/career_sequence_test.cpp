// The EGA program's career road end to end: the sequence runs the boxer
// screen, whose cursor moves by the arrow keys typed into the machine's key
// ring and taken by the game's own keyboard handler, the attribute screen
// (left with Esc the first time, which goes one screen back), the fight and
// its booking into the held career file, and is back on the selection
// screen: once from the sequence itself with the menu module's routines
// (the file prompt, the pictures, the boxer data) as recorded stand-ins, and
// once from the main menu through the menu module's own routines, which
// load every picture and the fight data through the file gate and hand
// each block back. The fight, the toolkit's passes, the drawing and what
// lies below the menu module are recorded stand-ins here; the whole road
// with the real bout, the toolkit and the renderer is played on the
// synthetic game by e2e/tests/play_ega_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/ega/program.h"
#include "game/common/tests/keyboard_fixture.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;
using ds = Ega::ds;

constexpr uint16_t ROSTER_SEG = 0x9000, FILE_SEG = 0x9400;  // the test's own places
constexpr uint8_t OWN_RANK = 10;

// Key bytes fed to the ring, a group a pass of the screen's polling once the
// one before is taken: a key pressed in one pass is seen down in the next
// and let go before the one after.
struct Keys {
    std::deque<std::vector<uint8_t>> groups;
    void pass() {
        if (cpu_key_ring_read != cpu_key_ring_write || groups.empty()) return;
        for (uint8_t b : groups.front()) cpu_key_queue_push(b);
        groups.pop_front();
    }
};

// The career road's machine: the keyboard handler installed, the menu's
// settings, the held career file and the roster, the fight, the files and
// the toolkit's passes as the test scripts them, the drawing recorded.
struct Road {
    M m;
    Keys keys;
    std::deque<uint16_t> ranking_choices, attribute_choices, menu_choices;
    int screen = 0;  // 1 the boxer screen, 2 the attribute screen, 3 the main menu
    int boxer_screens = 0, attribute_screens = 0, selections = 0, menus = 0;
    int16_t rounds = 0;
    uint16_t fight_kind = 0;
    std::vector<uint8_t> booked;
    static constexpr uint16_t slot = 2 + 208;
    Fake *rewrite = nullptr, *records = nullptr, *save = nullptr;

    Road() {
        m.budget = 2'000'000'000;
        keyboard_fixture::install_keyboard(m);

        // The main menu's settings, which the career saves and puts back.
        m.set_ds_dword(ds::round_time_limit, 54321);
        m.set_ds_word(ds::rounds_per_bout, 6);
        m.set_ds_word(ds::control_selectors, 2), m.set_ds_word(ds::control_selectors + 2, 1);
        // The held career file: two boxers, the career boxer in slot 1 with rank 10.
        m.poke(FILE_SEG, 0, {2, 0});
        for (uint16_t i = 0; i < 2 * 208; i++) m.poke(FILE_SEG, uint16_t(2 + i), {0});
        m.poke_text(FILE_SEG, slot, "KID");
        m.poke(FILE_SEG, uint16_t(slot + 29), {OWN_RANK, 100, 110, 120, 110});
        // The roster: fifty boxers, record t named by its letter, each with
        // a speed factor of 1.0 so that the game can play him.
        for (uint16_t t = 0; t < 50; t++) {
            for (uint16_t b = 0; b < 136; b++) m.poke(ROSTER_SEG, uint16_t(136 * t + b), {0});
            m.poke(ROSTER_SEG, uint16_t(136 * t), {uint8_t('A' + t % 26), 0});
            m.poke(ROSTER_SEG, uint16_t(136 * t + 27), {uint8_t(t % 4)});
            m.poke_word(ROSTER_SEG, uint16_t(136 * t + 48), 0x4000);
        }
        for (uint16_t i = 0; i < 4; i++) m.poke(Ega::dgroup, uint16_t(ds::weight_limits + i), {uint8_t(120 + 20 * i)});
        m.poke(Ega::dgroup, ds::balance_order, {0, 1, 2, 1, 0, 2, 2, 0, 1});

        // The selection screen: the career boxer of slot 1 once, then the player leaves.
        m.fake(Rid::career_select_boxers_screen).action = [this] {
            cpu_regs.AX = 0;
            if (selections++ > 0) return;
            m.set_ds_word(ds::career_selection, 1);
            m.set_ds_word(ds::career_buffer, 0), m.set_ds_word(ds::career_buffer + 2, FILE_SEG);
            for (uint16_t b = 0; b < 136; b++)
                cpu_write_byte(Ega::dgroup, uint16_t(ds::side_profile + b), m.byte(FILE_SEG, uint16_t(slot + b)));
            for (uint16_t t = 0; t < 50; t++) m.set_ds_word(uint16_t(ds::opponent_flags + 2 * t), uint16_t(t >= 6 && t <= 15));
            cpu_regs.AX = 1;
        };
        // Files through the memory manager: the roster and the held career file.
        Fake& load = m.fake(Rid::res_load_raw2);
        load.action = [this, &load] {
            const uint16_t name = load.calls.back().args[0];
            const bool roster = name == m.ds_word(ds::roster_name);
            cpu_regs.AX = 0, cpu_regs.DX = roster ? ROSTER_SEG : FILE_SEG;
        };
        m.set_ds_word(ds::roster_name, 0x3300);
        m.poke_text(Ega::dgroup, 0x3300, "ROSTER");

        // The fight: the rounds it is given, a win by result kind 1.
        m.fake(Rid::bout_run_fight).action = [this] {
            rounds = int16_t(m.ds_word(ds::rounds_per_bout));
            fight_kind = m.ds_word(ds::fight_kind);
            m.set_ds_word(ds::bout_winner, 0), m.set_ds_word(ds::bout_result, 1);
            cpu_regs.AX = 0;
        };
        rewrite = &m.fake(Rid::career_rewrite_file);
        rewrite->action = [] { cpu_regs.AX = 3; };
        records = &m.fake(Rid::career_records_screen);
        save = &m.fake(Rid::career_save_data_file);
        save->action = [this] {
            for (uint16_t i = 0; i < 208; i++) booked.push_back(m.byte(FILE_SEG, uint16_t(slot + i)));
        };

        // The toolkit's passes: the first boxer screen takes widget 3 at once and
        // its attribute screen is left with Esc; the second boxer screen takes
        // widget 3 after two Downs and its attribute screen is accepted.
        Fake& begin = m.fake(Rid::ui_begin_screen);
        begin.action = [this, &begin] {
            const uint16_t s = begin.calls.back().args[0];
            if (s == ds::ranking_screen) {
                screen = 1, boxer_screens++;
                ranking_choices = {3};
                if (boxer_screens == 2) keys.groups = {{0x50}, {0xD0}, {0x50}, {0xD0}};
            } else if (s == ds::main_menu_screen) {
                screen = 3, menus++;
            } else if (s == ds::attribute_screen) {
                screen = 2, attribute_screens++;
                if (attribute_screens == 1) keys.groups = {{0x01}};
                else attribute_choices = {4};
            }
        };
        // Esc let go as the attribute screen closes.
        m.fake(Rid::ui_end_screen).action = [this] {
            if (screen == 2 && attribute_screens == 1) cpu_key_queue_push(0x81);
        };
        m.fake(Rid::draw3d_screen_frame).action = [this] { keys.pass(); };
        m.fake(Rid::ui_take_choice).action = [this] {
            cpu_regs.AX = 0;
            std::deque<uint16_t>& q = screen == 1 ? ranking_choices : screen == 2 ? attribute_choices : menu_choices;
            const bool waiting = !keys.groups.empty() || cpu_key_ring_read != cpu_key_ring_write;
            if (waiting || q.empty()) return;
            cpu_regs.AX = q.front();
            q.pop_front();
        };
        // The rest around the screens: drawing, pictures, the 3D view, sound, the mouse.
        for (Rid id : {Rid::surf_create_buffer_ega, Rid::surf_release_buffer, Rid::surf_select_context,
                       Rid::surf_select_back_buffer, Rid::surf_create_back_buffer, Rid::surf_free_back_buffer,
                       Rid::surf_select_screen, Rid::surf_copy_back_buffer_rects, Rid::front_clip_full_screen,
                       Rid::gfx_draw_bitmap_at_ega, Rid::gfx_draw_bitmap_ega, Rid::gfx_clear_clip_window_ega,
                       Rid::gfx_draw_rle_bitmap_clipped_ega, Rid::gfx_set_clip_window_ega, Rid::gfx_set_text_colors_ega,
                       Rid::gfx_fill_rect_ega, Rid::gfx_draw_text_ega, Rid::gfx_draw_text_alt_ega,
                       Rid::ui_draw_text_right_aligned, Rid::ui_draw_text_in_field, Rid::mod_draw_frame,
                       Rid::mod_flip_shape_horizontal, Rid::career_draw_boxer_panel, Rid::career_draw_gain_bars,
                       Rid::career_print_control_name, Rid::show_reveal_screen, Rid::ui_mouse_hide, Rid::ui_mouse_show,
                       Rid::ui_mouse_set_range, Rid::ui_event_loop, Rid::ui_press_widget,
                       Rid::ui_set_widget_data_word8, Rid::ui_get_widget_value, Rid::ui_fire_pressed,
                       Rid::ui_open_screen, Rid::ui_reopen_screen, Rid::ui_draw_caption_box, Rid::game_load_song,
                       Rid::draw3d_set_view_layout, Rid::fight_set_phase, Rid::fight_set_phase8_mode,
                       Rid::fight_release_clock, Rid::fight_hold_clock, Rid::fight_preview_boxer_setup,
                       Rid::scene_set_scale, Rid::scene_set_object_model, Rid::scene_set_object_params,
                       Rid::scene_free_models, Rid::scene_load_model, Rid::scene_load_all_models, Rid::ctl_set_computer,
                       Rid::mem_free, Rid::sys_mono_printf})
            m.fake(id);
    }
};

// The menu module's routines on the road, recorded stand-ins.
void fake_menu_files(M& m) {
    for (Rid id : {Rid::front_load_file_or_prompt, Rid::front_load_picture, Rid::front_release_picture_slot,
                   Rid::front_free_picture_slot, Rid::front_load_boxer_file, Rid::front_select_boxer_data})
        m.fake(id);
}

// What the road leaves: the cursor's opponent, the fight's rounds and kind,
// the booking as the file held it when it was written, the records screen,
// the selection screen again.
void expect_booked(Road& road) {
    M& m = road.m;
    const int boxer_screens = road.boxer_screens, attribute_screens = road.attribute_screens;
    const int selections = road.selections;
    const int16_t rounds = road.rounds;
    const uint16_t fight_kind = road.fight_kind;
    const std::vector<uint8_t>& booked = road.booked;
    Fake *save = road.save, *rewrite = road.rewrite, *records = road.records;
    // Two Downs from the start (own rank 10: cursor 9) give cursor 11: roster
    // record 10 at position 12, which the fight then books.
    EXPECT_EQ(boxer_screens, 2) << "the attribute screen's Esc went one screen back";
    EXPECT_EQ(attribute_screens, 2);
    EXPECT_EQ(m.ds_word(ds::opponent_index), 10);
    EXPECT_EQ(m.ds_word(ds::opponent_number), 12);
    EXPECT_EQ(rounds, 15 - 12 * 12 / 50);
    EXPECT_EQ(fight_kind, 1u);
    // The booking, as the file held it when it was written and released.
    ASSERT_EQ(save->count(), 1u);
    EXPECT_EQ(save->arg(0, 0), 1u);
    EXPECT_EQ(save->arg(0, 1), 1u);
    ASSERT_EQ(booked.size(), 208u);
    auto word = [&](int at) { return uint16_t(booked[size_t(at)] | booked[size_t(at) + 1] << 8); };
    EXPECT_EQ(word(136), 1) << "fights";
    EXPECT_EQ(word(138), 1) << "wins";
    EXPECT_EQ(word(148), 1) << "wins of kind 1";
    EXPECT_EQ(booked[29], OWN_RANK) << "a worse-ranked opponent leaves the rank";
    // The purse of position 12 as its row computed it: (39 x 39 x 999000) / 2500 + 1000.
    const uint32_t purse = 39u * 39u * 999000u / 2500u + 1000u;
    EXPECT_EQ(m.ds_dword(ds::career_purse), purse);
    EXPECT_EQ(uint32_t(word(144) | uint32_t(word(146)) << 16), purse);
    for (int i = 0; i < 50; i++)  // the window of rank 10: 6 to 15
        EXPECT_EQ(booked[size_t(158 + i)], i >= 6 && i <= 15 ? 1 : 0) << "opponent " << i;
    EXPECT_EQ(rewrite->count(), 1u);
    ASSERT_EQ(records->count(), 1u);
    EXPECT_EQ(records->arg(0, 0), 3u) << "the records screen marks the table's row";
    // Back on the selection screen, which the player leaves.
    EXPECT_EQ(selections, 2);
}

TEST(EgaCareerSequence, FromTheBoxerScreenToABookedFightAndBack) {
    Road road;
    fake_menu_files(road.m);
    cpu_regs.IF = 1;
    CallResult r = road.m.call(Rid::career_screen_sequence);
    ASSERT_TRUE(r.returned);
    expect_booked(road);
    EXPECT_EQ(road.m.ds_dword(ds::round_time_limit), 54321u);
    EXPECT_EQ(road.m.ds_word(ds::rounds_per_bout), 6);
    EXPECT_EQ(road.m.ds_word(ds::control_selectors), 2);
    EXPECT_EQ(road.m.ds_word(ds::control_selectors + 2), 1);
}

TEST(EgaCareerSequence, FromTheMainMenuThroughTheMenuModulesOwnFilesAndPictures) {
    Road road;
    M& m = road.m;
    road.menu_choices = {2, 4};  // the career, then quit
    // Every picture's file named and on disk 1, all of them present.
    constexpr uint16_t NAMES = 0x3400;  // the test's own place of the names
    m.set_ds_word(ds::disk_set_index, 0);
    for (uint16_t n = 0; n < 24; n++) {
        const uint16_t at = uint16_t(NAMES + 8 * n);
        m.poke_text(Ega::dgroup, at, ("PIC" + std::to_string(n)).c_str());
        m.set_ds_word(uint16_t(ds::picture_names + 2 * n), at);
        m.set_ds_word(uint16_t(ds::picture_disks + 2 * n), 1);
        m.set_ds_word(uint16_t(ds::picture_slots + 4 * n), 0), m.set_ds_word(uint16_t(ds::picture_slots + 4 * n + 2), 0);
    }
    m.poke_text(Ega::dgroup, ds::fight_data_name, "FIGHT");
    Fake& present = m.fake(Rid::sys_file_paragraphs_opt);
    present.action = [] { cpu_regs.AX = 100; };
    Fake& prompt = m.fake(Rid::career_draw_message_frame);
    // A picture's archive entered: a block of its own, its name recorded.
    uint16_t next = 0x7000;
    std::vector<std::string> entered;
    std::vector<uint16_t> blocks, handed_back;
    for (Rid id : {Rid::gfx_enter_picture_module, Rid::gfx_enter_shape_module}) {
        Fake& f = m.fake(id);
        f.action = [&m, &f, &next, &entered, &blocks] {
            entered.push_back(m.ds_text(f.calls.back().args[0]));
            blocks.push_back(next);
            cpu_regs.AX = 0, cpu_regs.DX = next, next = uint16_t(next + 0x100);
        };
    }
    Fake& tables = m.fake(Rid::mod_load_resource_table);
    for (Rid id : {Rid::mem_resize, Rid::mem_free}) {
        Fake& f = m.fake(id);
        f.action = [&f, &handed_back] { handed_back.push_back(f.calls.back().args[1]); };
    }
    // The fight module's data: loaded and freed by the number the menu module passes.
    std::vector<std::string> data;
    for (Rid id : {Rid::fight_load_common_data, Rid::fight_load_player_model, Rid::fight_load_opponent_model,
                   Rid::fight_free_boxer_data, Rid::fight_free_player_model, Rid::fight_free_opponent_model}) {
        const std::string name = Ega::addr[size_t(id)].name;
        m.fake(id).action = [&data, name] { data.push_back(name); };
    }
    // The options file and the pose files were read at the start; quitting ends the session.
    for (Rid id : {Rid::front_load_options_file, Rid::career_load_pose_file}) m.fake(id);
    // Picture 13 from its picture archive, with room for it.
    m.set_ds_word(ds::sprite_remap_flag, 0);
    m.poke_text(Ega::dgroup, ds::slot13_picture_name, "PIC13A");
    m.fake(Rid::mem_free_paragraphs).action = [] { cpu_regs.AX = 1000; };
    m.fake(Rid::front_quit_dialog).action = [&m] { m.set_ds_word(ds::session_state, 2); };

    cpu_regs.IF = 1;
    CallResult r = m.call(Rid::front_main_menu);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(road.menus, 2) << "the menu again after the career";
    expect_booked(road);
    EXPECT_EQ(data.front(), "fight_load_common_data") << "the fight data loaded for the career";
    EXPECT_EQ(data.back(), "fight_free_boxer_data") << "and freed after it";
    EXPECT_EQ(std::count(data.begin(), data.end(), "fight_load_opponent_model"),
              std::count(data.begin(), data.end(), "fight_free_opponent_model"))
        << "the opponent's model given back as often as it was loaded";
    EXPECT_EQ(prompt.count(), 0u) << "every file present: no disk prompt";
    const std::string fight = "FIGHT";
    size_t fight_asks = 0, picture_asks = 0;
    for (const Fake::Call& c : present.calls) {
        fight_asks += m.ds_text(c.args[0]) == fight;
        picture_asks += m.ds_text(c.args[0]).substr(0, 3) == "PIC";
    }
    const size_t loads = size_t(std::count_if(data.begin(), data.end(), [](const std::string& d) { return d.find("load") != std::string::npos; }));
    EXPECT_EQ(fight_asks, loads) << "the fight data's file asked for at each of its loads";
    EXPECT_EQ(picture_asks, entered.size()) << "each picture's file asked for through the gate before it is entered";
    ASSERT_FALSE(entered.empty());
    for (const std::string& name : entered) EXPECT_EQ(name.substr(0, 3), "PIC");
    EXPECT_GT(tables.count(), 0u) << "the pictures' name lists filled";
    // Every picture loaded is given back (beside the roster, which the
    // career screens free themselves), and every slot is empty again.
    std::vector<uint16_t> a = blocks, b;
    for (uint16_t seg : handed_back)
        if (seg != ROSTER_SEG) b.push_back(seg);
    std::sort(a.begin(), a.end()), std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    for (uint16_t n = 0; n < 24; n++) EXPECT_EQ(m.ds_dword(uint16_t(ds::picture_slots + 4 * n)), 0u) << "slot " << n;
}

}  // namespace JABWELL_TEST_ID
