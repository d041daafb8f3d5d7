// Whole bouts driven by keys in the machine's key ring, on every program,
// through the key-ring bout driver (bout_keys_fixture.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/bouts/tests/bout_keys_fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(BoutRunKeys, Vga, Ega, Cga, Tandy);

using namespace bout_keys_fixture;

// Tab on the break panel starts round 1; Esc opens the menu; Tab on its
// focused first entry stops the bout, the first button of the question
// giving the win to boxer 1.
TYPED_TEST(BoutRunKeys, EscThenStopEndsTheBoutInTheFirstRound) {
    using P = TypeParam;
    const uint16_t BREAK = P::ds::bout_break_screen, MENU = P::ds::bout_menu_screen;
    Bout<P> r(2, 100000);
    r.groups = {{{TAB}, BREAK}, {{TAB | UP}}, {{ESC}}, {{ESC | UP}}, {{TAB}, MENU}, {{TAB | UP}}};
    const CallResult c = r.go();
    EXPECT_EQ(c.regs.AX, 0) << "the first round's fight screen was up";
    EXPECT_EQ(r.m.ds_word(P::ds::bout_result), 7);
    EXPECT_EQ(r.m.ds_word(P::ds::bout_winner), 1);
    EXPECT_EQ(r.m.ds_word(P::ds::session_state), 0);
    EXPECT_EQ(r.starts->count(), 1u) << "one round started";
    EXPECT_LT(r.m.ds_dword(P::ds::fight_clock), 100000u) << "stopped before the round's end";
    EXPECT_EQ(r.entries(P::Rid::bout_round_signal), 1u) << "only the bell that started the round";
    EXPECT_EQ(r.m.ds_word(P::ds::ui_screen), 0);
    EXPECT_EQ(r.announced->count(), 1u) << "stopped in a round: the presentation runs";
}

// Esc on the break panel before the first round: the MCGA/VGA and CGA
// programs open the menu, the EGA and Tandy programs start round 1.
template <class P>
constexpr bool esc_on_break_opens_menu = true;
template <>
constexpr bool esc_on_break_opens_menu<Ega> = false;
template <>
constexpr bool esc_on_break_opens_menu<Tandy> = false;

// Where Esc opens the menu, the stop confirmed there ends the bout before
// any round: AX = 1, round 1 counted, no presentation. Where it starts the
// round, Esc in the round opens the menu and the stop ends round 1.
TYPED_TEST(BoutRunKeys, StopFromTheMenuBeforeTheFirstRound) {
    using P = TypeParam;
    const uint16_t BREAK = P::ds::bout_break_screen, MENU = P::ds::bout_menu_screen;
    Bout<P> r(2, 100000);
    if constexpr (esc_on_break_opens_menu<P>)
        r.groups = {{{ESC}, BREAK}, {{ESC | UP}}, {{TAB}, MENU}, {{TAB | UP}}};
    else
        r.groups = {{{ESC}, BREAK}, {{ESC | UP}}, {{ESC}, IN_ROUND}, {{ESC | UP}}, {{TAB}, MENU}, {{TAB | UP}}};
    const CallResult c = r.go();
    EXPECT_EQ(r.m.ds_word(P::ds::bout_result), 7);
    EXPECT_EQ(r.m.ds_word(P::ds::round_counter), 1);
    if constexpr (esc_on_break_opens_menu<P>) {
        EXPECT_EQ(c.regs.AX, 1);
        EXPECT_EQ(r.starts->count(), 0u);
        EXPECT_EQ(r.announced->count(), 0u);
        EXPECT_EQ(r.entries(P::Rid::bout_round_signal), 0u) << "no bell";
    } else {
        EXPECT_EQ(c.regs.AX, 0) << "the first round's fight screen was up";
        EXPECT_EQ(r.starts->count(), 1u);
        EXPECT_EQ(r.announced->count(), 1u) << "stopped in a round: the presentation runs";
        EXPECT_EQ(r.entries(P::Rid::bout_round_signal), 1u) << "only the bell that started the round";
    }
}

// A demonstration goes on by itself past the break panel; Esc in its round
// ends it at once: session state 2, no presentation, the clean-up done.
TYPED_TEST(BoutRunKeys, EscEndsADemonstration) {
    using P = TypeParam;
    Bout<P> r(2, 100000);
    r.m.set_ds_word(P::ds::session_state, 1);
    r.m.set_ds_word(P::ds::no_human_flag, 1);  // both boxers computer-driven
    r.groups = {{{ESC}, IN_ROUND}};  // the bout is over before Esc is up
    const CallResult c = r.go();
    EXPECT_EQ(c.regs.AX, 0);
    EXPECT_EQ(r.m.ds_word(P::ds::session_state), 2);
    EXPECT_EQ(r.m.ds_word(P::ds::bout_result), 0xFFFF);
    EXPECT_EQ(r.starts->count(), 1u);
    EXPECT_EQ(r.announced->count(), 0u);
    EXPECT_EQ(r.entries(P::Rid::bout_between_rounds_panel), 1u) << "the break panel went on by its deadline";
    EXPECT_EQ(r.events.front(), "cam 10") << "a demonstration's round starts on camera 10";
}

// Key precedence and the round's single end. F3 held in the fight turns
// to camera 2 each pass until Esc comes, which wins in its pass. In the
// menu F2 chooses camera 1, and with F9 held as well camera 16 wins. Esc
// leaves the menu; the rounds run out on the clock, each ending once (one
// bell to start it, one to end it), and the final panel ends the bout.
TYPED_TEST(BoutRunKeys, KeyPrecedenceAndRoundsThatEndOnce) {
    using P = TypeParam;
    const uint16_t BREAK = P::ds::bout_break_screen, MENU = P::ds::bout_menu_screen, FINAL = P::ds::bout_final_screen;
    Bout<P> r(2, 40000);
    r.groups = {{{TAB}, BREAK}, {{TAB | UP}}, {{F3}},        {{ESC}},       {{F3 | UP}},    {{ESC | UP}},
                {{F2}, MENU},   {{F9}},       {{F2 | UP}},   {{F9 | UP}},   {{ESC}, MENU},  {{ESC | UP}},
                {{TAB}, BREAK}, {{TAB | UP}}, {{TAB}, FINAL}, {{TAB | UP}}};
    const CallResult c = r.go();
    EXPECT_EQ(c.regs.AX, 0);
    EXPECT_EQ(r.m.ds_word(P::ds::bout_result), 0xFFFF);
    EXPECT_EQ(r.m.ds_word(P::ds::bout_winner), 0x5555);
    EXPECT_EQ(r.starts->count(), 2u);
    EXPECT_EQ(r.entries(P::Rid::bout_round_signal), 4u) << "a bell to start and one to end each round";
    EXPECT_EQ(r.entries(P::Rid::bout_between_rounds_panel), 2u);
    EXPECT_EQ(r.entries(P::Rid::bout_final_panel), 1u);
    EXPECT_EQ(r.m.ds_word(P::ds::bout_final_shown), 1);

    std::string all;
    for (const std::string& e : r.events) all += e + "; ";
    const auto esc = std::find(r.events.begin(), r.events.end(), "effect");
    ASSERT_NE(esc, r.events.end()) << all;
    ASSERT_NE(esc, r.events.begin()) << all;
    EXPECT_EQ(*(esc - 1), "cam 2") << "F3 alone turned the camera: " << all;
    // The pass with Esc rendered nothing: the camera before it came from an earlier pass.
    EXPECT_GE(std::count(r.events.begin(), esc, "cam 2"), 1) << all;
    const auto one = std::find(esc, r.events.end(), "cam 1");
    const auto sixteen = std::find(esc, r.events.end(), "cam 16");
    EXPECT_TRUE(one != r.events.end() && sixteen != r.events.end() && one < sixteen) << all;
    EXPECT_EQ(std::count(sixteen, r.events.end(), "cam 1"), 0) << "F9 kept its camera while F2 was held: " << all;
}

}  // namespace
