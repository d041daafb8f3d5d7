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
#include "game/common/menus/tests/options_field_colour.h"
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
    expect_value_fields_in_their_own_colour<Tandy>(Rid::gfx_set_text_colors_tandy);
}

}  // namespace JABWELL_TEST_ID
