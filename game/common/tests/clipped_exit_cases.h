// The ways a clipped bitmap body leaves without drawing, for the CGA and
// Tandy bodies whose exit lies just after the bottom test of an uncut top:
// a bitmap of `bytes` bytes by two rows, a window of whole byte columns and
// `pixels_per_byte` pixels to a byte. `polls`: the way out is a jump back
// to the exit; the two uncut tops' bottom test runs on into it.
#pragma once

#include <cstdint>
#include <vector>

template <class Clip>
struct ClippedExitCase {
    const char* what;
    Clip c;
    int16_t x, y;
    bool polls;
};

template <class Clip>
std::vector<ClippedExitCase<Clip>> clipped_exit_cases(Clip window, int16_t pixels_per_byte, int16_t bytes) {
    const Clip no_rows{window.x0, window.x1, window.y0, window.y0};
    const int16_t inside = window.x0, left = int16_t(window.x0 - pixels_per_byte * (bytes + 1));
    const int16_t middle = int16_t(window.y0 + 1);
    return {
        {"below the window", window, inside, window.y1, false},
        {"no row left, the top inside", no_rows, inside, window.y0, false},
        {"above the window", window, inside, int16_t(window.y0 - 2), true},
        {"no row left after the top's cut", no_rows, inside, int16_t(window.y0 - 1), true},
        {"left of the window", window, left, middle, true},
        {"right of the window", window, window.x1, middle, true},
    };
}
