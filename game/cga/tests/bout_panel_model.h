// The bout's bottom panel as the CGA tests model it: its colour words, the
// band in its fill pattern, the edge lines and the four studs, and the
// pixel rules of the fill, line and pixel routines it is drawn with.
#pragma once

#include <cstdint>
#include <utility>

#include "game/cga/tests/cga_screen.h"

namespace cga_test {

constexpr uint16_t PANEL_BAND = 0x5555, PANEL_EDGE = 0xAAAA, PANEL_STUD = 0x0003;

// A pattern's pixel at (x, y): the high byte on even rows.
inline int pattern_pixel(uint16_t pattern, int x, int y) {
    const uint8_t b = (y & 1) ? uint8_t(pattern) : uint8_t(pattern >> 8);
    return (b >> (6 - 2 * (x & 3))) & 3;
}
// A line's pixel: its colour byte as the pattern of the pixel's byte.
inline int line_pixel(uint16_t colour, int x) { return (uint8_t(colour) >> (6 - 2 * (x & 3))) & 3; }
// The pixel routine: the byte's other pixels kept, the colour's low byte
// shifted into place and ORed in unmasked.
inline void put_pixel(Image& p, int x, int y, uint16_t colour) {
    uint8_t& b = p.bytes.at(uint16_t(p.s.row(y) + (x >> 2)));
    const int shift = 6 - 2 * (x & 3);
    b = uint8_t((b & ~(3 << shift)) | uint8_t(uint8_t(colour) << shift));
}

// The panel's colours; `plain` the alternative drawing. The studs take the
// text colour word.
inline void set_panel_colours(M& m, bool plain) {
    m.poke_word(code_seg(), Cga::cs::geo_slope_limit, 0);
    m.set_ds_word(Cga::ds::colour_panel, PANEL_BAND);
    m.set_ds_word(Cga::ds::bout_colour_panel_edge, PANEL_EDGE);
    m.set_ds_word(Cga::ds::ui_text_colour, PANEL_STUD);
    m.set_ds_word(Cga::ds::alt_colour_mode, plain ? 1 : 0);
}

// The band, its top and left edge lines, and the four studs unless plain.
inline void model_bottom_panel(Image& want, bool plain) {
    for (int y = 160; y < 200; y++)
        for (int x = 0; x < 320; x++) want.set(x, y, pattern_pixel(PANEL_BAND, x, y));
    for (int x = 0; x < 320; x++) want.set(x, 160, line_pixel(PANEL_EDGE, x));
    for (int y = 160; y < 200; y++) want.set(0, y, line_pixel(PANEL_EDGE, 0));
    if (!plain)
        for (auto [x, y] : {std::pair{3, 163}, {3, 194}, {313, 163}, {313, 194}}) {
            put_pixel(want, x, y, PANEL_STUD), put_pixel(want, x + 1, y + 1, PANEL_STUD);
            put_pixel(want, x + 1, y, PANEL_EDGE), put_pixel(want, x, y + 1, PANEL_EDGE);
        }
}

}  // namespace cga_test
