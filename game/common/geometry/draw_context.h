// The records every drawing routine shares: the DrawContext of a surface (15
// words, the current one kept in the renderer's code segment) and the
// LineRecord that the line clipper writes and the line drawer walks.
// In the geometry area with the drawing contexts' own routines; the
// programs' renderers and every area that draws include it.
#pragma once

#include <cstdint>

namespace draw_ctx {

constexpr uint16_t WORDS = 15;
constexpr uint16_t BYTES = 2 * WORDS;

constexpr uint16_t bitmap_offset = 0;    // the surface's BitmapHeader (0 for buffers)
constexpr uint16_t target_segment = 2;   // segment of the pixels
constexpr uint16_t row_table = 10;       // code-segment offset of one word per row
constexpr uint16_t clip_x_min = 12;      // inclusive
constexpr uint16_t clip_x_max = 14;      // exclusive
constexpr uint16_t clip_y_min = 16;      // inclusive
constexpr uint16_t clip_y_max = 18;      // exclusive
constexpr uint16_t row_stride = 20;
constexpr uint16_t width = 24;
constexpr uint16_t line_clip_x_min = 26; // the line clipper's and the spans' x range
constexpr uint16_t line_clip_x_max = 28;

}  // namespace draw_ctx

namespace line_rec {

constexpr uint16_t BYTES = 28;

constexpr uint16_t frac_x = 0;   // with start_x a 16.16 value
constexpr uint16_t start_x = 2;
constexpr uint16_t frac_y = 4;   // with start_y a 16.16 value
constexpr uint16_t start_y = 6;
constexpr uint16_t end_x = 8;
constexpr uint16_t end_y = 10;
constexpr uint16_t slope = 12;   // minor change per major step, 1/65536 pixel
constexpr uint16_t count = 14;   // pixels to draw
constexpr uint16_t colour = 16;  // byte
constexpr uint16_t direction = 18;    // byte; read as a word by the drawer
constexpr uint16_t reject_bits = 19;  // byte
constexpr uint16_t cut_left_before = 20;
constexpr uint16_t cut_left_after = 22;
constexpr uint16_t cut_right_before = 24;
constexpr uint16_t cut_right_after = 26;

constexpr uint8_t NONE = 255;

}  // namespace line_rec
