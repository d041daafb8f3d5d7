#include "frontend/host_keys.h"

namespace {

// SDL scan codes 0-255; 00h is a key not mapped, bit 8 marks an extended key.
constexpr uint16_t EXT = 0x100;
constexpr uint16_t KEY_MAP[256] = {
    // 0-3: none; 4-29: A-Z
    0, 0, 0, 0, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,
    0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
    // 30-39: 1-9, 0
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    // 40-49: Return, Escape, Backspace, Tab, Space, - = [ ] backslash
    0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B,
    // 50: non-US hash; 51-57: ; ' ` , . / Caps Lock
    0, 0x27, 0x28, 0x29, 0x33, 0x34, 0x35, 0x3A,
    // 58-67: F1-F10; 68-72: F11, F12, Print Screen, Scroll Lock, Pause
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0, 0, 0, 0, 0,
    // 73-78: Insert, Home, Page Up, Delete, End, Page Down
    EXT | 0x52, EXT | 0x47, EXT | 0x49, EXT | 0x53, EXT | 0x4F, EXT | 0x51,
    // 79-82: Right, Left, Down, Up
    EXT | 0x4D, EXT | 0x4B, EXT | 0x50, EXT | 0x48,
    // 83 Num Lock, 84 keypad /; 85-88: keypad * - + Enter
    0, 0, 0x37, 0x4A, 0x4E, EXT | 0x1C,
    // 89-99: keypad 1-9, 0, period
    0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53,
};

constexpr uint16_t modifier(int32_t sc) {
    switch (sc) {
    case 224: return 0x1D;        // left Ctrl
    case 225: return 0x2A;        // left Shift
    case 226: return 0x38;        // left Alt
    case 228: return EXT | 0x1D;  // right Ctrl
    case 229: return 0x36;        // right Shift
    case 230: return EXT | 0x38;  // right Alt
    default: return 0;
    }
}

}  // namespace

bool host_map_key(int32_t sdl_scancode, uint8_t* code, bool* extended) {
    if (sdl_scancode < 0 || sdl_scancode > 255) return false;
    uint16_t m = sdl_scancode >= 224 ? modifier(sdl_scancode) : KEY_MAP[sdl_scancode];
    if ((m & 0xFF) == 0) return false;
    *code = uint8_t(m);
    *extended = (m & EXT) != 0;
    return true;
}
