// The statistics panel as its pixel tests expect it: a fixed font made for
// the test (every code its own 8 x 5 glyph, advance 6), the texts the
// tests write, and each text drawn in colour 0 at the eight neighbours of
// (x + 1, y + 1) and then in its colour there, at the places the panel
// prints them with a top inset of 6, the player's statistics 40, 30, 120,
// 61 with one knockdown and the opponent's 7, 2, 9, 3.
#pragma once

#include <cstdint>
#include <string>

namespace bout_stats_reference {

constexpr int ADVANCE = 6, ROWS = 5;
inline const char* const HEADINGS[2] = {"H0", "H1"};
inline const char* const LABELS[7] = {"L0", "L1", "L2", "L3", "L4", "L5", "L6"};

inline uint8_t glyph_row(int code, int r) { return uint8_t((code * 29 + r * 53) | 0x81); }

// `put(x, y, colour)` sets one pixel of the reference.
template <class Put>
void draw(Put put, int text_colour, int player, int opponent, int heading) {
    auto text = [&put](const std::string& t, int x, int y, int ink) {
        for (size_t i = 0; i < t.size(); i++)
            for (int r = 0; r < ROWS; r++)
                for (int b = 0; b < 8; b++)
                    if (glyph_row((unsigned char)t[i], r) & (0x80 >> b)) put(x + int(i) * ADVANCE + b, y + r, ink);
    };
    auto outlined = [&text](const std::string& t, int x, int y, int ink) {
        const int around[8][2] = {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {2, 0}, {0, 2}, {2, 2}};
        for (const auto& a : around) text(t, x + a[0], y + a[1], 0);
        text(t, x + 1, y + 1, ink);
    };
    const std::string title = "Round 3 of 12";
    outlined(title, (320 - ADVANCE * int(title.size())) / 2, 16, text_colour);
    outlined("Ann", 18, 26, player);
    outlined("Bo", 194, 26, opponent);
    for (int h = 0; h < 2; h++)
        for (int x : {18, 194}) outlined(HEADINGS[h], x, h == 0 ? 40 : 100, heading);
    for (int i = 0; i < 7; i++)
        for (int x : {18, 194}) outlined(LABELS[i], x, 6 + 40 + 10 * i + (i > 3 ? 20 : 0), text_colour);
    const struct {
        const char* text;
        int x, y;
    } numbers[] = {{"40", 95, 46},  {"7", 271, 46},  {"30", 92, 56},  {"2", 268, 56},   {"75", 100, 66},
                   {"28", 276, 66}, {"0", 74, 76},   {"1", 250, 76},  {"120", 82, 106}, {"9", 258, 106},
                   {"61", 79, 116}, {"3", 255, 116}, {"50", 100, 126}, {"33", 276, 126}};
    for (const auto& n : numbers) outlined(n.text, n.x, n.y, text_colour);
}

}  // namespace bout_stats_reference
