// The EGA program's widget press polls at its own places: the selectors'
// jump back to the slider's drawing and the jumps of the radio group's loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/menus/ui_widget.h"
#include "game/common/tests/first_tick.h"
#include "game/ega/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using namespace ui_widget;
using M = GameMachine<Ega>;
using Rid = Ega::Rid;
using Targets = std::vector<uint16_t>;

constexpr uint16_t SCREEN = 0x2F00, TABLE = 0x2000, DATA = 0x2100;  // the test's own places

// Records 1 to 3 of the kinds given, each with its own data (group byte
// at +17), pressed as widget 1: the poll points' targets in order.
Targets press(const std::vector<uint8_t>& kinds, const std::vector<uint8_t>& groups, uint16_t value) {
    M m;
    m.set_ds_word(SCREEN + SCR_TABLE, TABLE);
    m.set_ds_word(SCREEN + SCR_COUNT, uint16_t(kinds.size() + 1));
    m.set_ds_word(Ega::ds::ui_screen, SCREEN);
    for (uint16_t i = 0; i < kinds.size(); i++) {
        const uint16_t at = uint16_t(TABLE + REC_SIZE * (i + 1)), data = uint16_t(DATA + 0x40 * i);
        m.poke(Ega::dgroup, at, {kinds[i]});
        m.set_ds_word(uint16_t(at + REC_DATA), data);
        m.poke(Ega::dgroup, uint16_t(data + 17), {groups[i]});
    }
    for (Rid id : {Rid::ui_draw_widget, Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::ui_widget_rect}) m.fake(id);
    PollTrail trail(m.traces);
    EXPECT_TRUE(m.call(Rid::ui_press_widget, {uint16_t(1), value}).returned);
    Targets got;
    for (const PollTrail::Poll& q : trail.polls) got.push_back(q.target);
    return got;
}

TEST(EgaPressPolls, TheSelectorsAndTheRadioGroupPollAtTheirOwnPlaces) {
    for (uint8_t kind : {KIND_CHECK, KIND_SELECT3, KIND_SELECT4})
        EXPECT_EQ(press({kind}, {0}, 1), (Targets{0x14BE})) << int(kind);
    EXPECT_EQ(press({KIND_RADIO, KIND_RADIO, KIND_RADIO}, {5, 6, 5}, 0),
              (Targets{0x1580, 0x14FB, 0x158D, 0x14FB, 0x157E, 0x14FB}));
}

}  // namespace JABWELL_TEST_ID
