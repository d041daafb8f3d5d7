// The boxer editor's nine labels, as a test lays them out: where each text
// lies in the game's labels block, and where the editor prints it.
#pragma once

#include <cstdint>

namespace editor_labels {

struct Place {
    uint16_t at;  // from the labels block
    int x, y;     // where the editor prints it
};
inline constexpr Place PLACES[9] = {{0, 142, 32},  {6, 116, 76},   {13, 116, 87},  {20, 116, 98}, {26, 116, 109},
                                    {32, 116, 120}, {40, 170, 133}, {45, 170, 144}, {52, 170, 155}};

// A test's texts for them, each at its place.
struct Label {
    uint16_t at;
    const char* text;
    int x, y;
};
template <class Texts>
constexpr auto with_texts(const Texts& texts) {
    struct Labels {
        Label l[9];
        const Label* begin() const { return l; }
        const Label* end() const { return l + 9; }
    } out{};
    for (int i = 0; i < 9; i++) out.l[i] = {PLACES[i].at, texts[i], PLACES[i].x, PLACES[i].y};
    return out;
}

}  // namespace editor_labels
