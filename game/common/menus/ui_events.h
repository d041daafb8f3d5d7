// The interface toolkit's event loop: one pass of an active screen (keys,
// pointer and joystick read, the focus moved, the focused widget pressed or
// released, the focus frame's blink), and the taking of a choice.
#pragma once

#include <cstdint>

// The activation's poll points, in the code segment, for a program that
// places them (`P::cs::ui_activate_polls`); in the others each is the
// routine's entry offset. The slider jumps back to the press it shares with
// the button; keys and joystick stepping a slider jump back to the value's
// clamp, which the pointer's ways run into; the two-state selector and the
// two selectors jump back to the press the radio button owns, the
// four-state selector first to the three-state one's wrap test.
struct UiActivatePolls {
    uint16_t shared_press, slider_clamp, selector_press, wrap_test;
};

template <class P> void ui_event_loop();
template <class P> void ui_update_focus();
template <class P> void ui_activate_focus();
template <class P> void ui_take_choice();
