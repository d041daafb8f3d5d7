// The interface toolkit's event loop: one pass of an active screen (keys,
// pointer and joystick read, the focus moved, the focused widget pressed or
// released, the focus frame's blink), and the taking of a choice.
#pragma once

template <class P> void ui_event_loop();
template <class P> void ui_update_focus();
template <class P> void ui_activate_focus();
template <class P> void ui_take_choice();
