// The panel a group of the menu's buttons stands on, as a plain reference:
// the panel reaches 6 pixels beyond the buttons' hit boxes; it is black with
// a white border two pixels thick one pixel in from its edge, and a dark
// grey shadow 3 rows below it and 4 columns right of it (from its fifth row
// and column on); between the border and the hit boxes it is black, and in
// the hit boxes there are only the labels and the focus outline (white or
// grey on black). Shared by the menu's own tests and the runs of the four
// programs that open it over their title pages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace menu_panel {

// The menu's colours as the frame shows them.
constexpr uint32_t BLACK = 0x000000, GREY = 0xA8A8A8, DARK_GREY = 0x545454, WHITE = 0xFCFCFC;

// The buttons' hit boxes together; bottom and right exclusive.
struct Items {
    int top, left, bottom, right;
};
constexpr Items MAIN_PAGE = {52, 115, 115, 205};     // RESUME to QUIT GAME
constexpr Items SETTINGS_TABS = {52, 15, 89, 75};    // GENERAL, VISUALS, BACK
constexpr Items CHEATS_TABS = {52, 15, 76, 75};      // CHEATS, BACK

// Compares the panel and its shadow with `at` (a 320x200 frame's colour as
// 0xRRGGBB); the first pixel that differs as "x,y: colour", or "" when all
// match. `label_pixels` counts the hit boxes' pixels that are not black.
inline std::string check(const std::function<uint32_t(int x, int y)>& at, Items items, int* label_pixels) {
    const int top = items.top - 6, left = items.left - 6, bottom = items.bottom + 6, right = items.right + 6;
    *label_pixels = 0;
    for (int y = top; y < bottom + 3; ++y)
        for (int x = left; x < right + 4; ++x) {
            const uint32_t c = at(x, y) & 0xFFFFFFu;
            const int in = std::min(std::min(y - top, bottom - 1 - y), std::min(x - left, right - 1 - x));
            const bool in_items = y >= items.top && y < items.bottom && x >= items.left && x < items.right;
            bool ok;
            if (y >= bottom || x >= right) ok = x < left + 4 || y < top + 4 || c == DARK_GREY;  // the shadow
            else if (in == 1 || in == 2) ok = c == WHITE;
            else if (!in_items) ok = c == BLACK;
            else ok = c == BLACK || c == GREY || c == WHITE;
            if (in_items && c != BLACK) ++*label_pixels;
            if (!ok) {
                std::ostringstream out;
                out << x << "," << y << ": " << std::hex << c;
                return out.str();
            }
        }
    return "";
}

}  // namespace menu_panel
