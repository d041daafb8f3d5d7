// The window's keys as PC scan codes.
#pragma once

#include <cstdint>

// The PC scan code of an SDL scan code and whether it is sent as an extended
// key (E0h first); false for a key the game never sees.
bool host_map_key(int32_t sdl_scancode, uint8_t* code, bool* extended);
