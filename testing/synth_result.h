// The synthetic bout's result screen: its frame picture (17) and backdrop
// picture (18) as plain coloured boxes, the texts of its result lines and the
// rectangle the program presents from its back buffer. The places and
// colours are public so that a test can build the screen it expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace synth_result {

struct Box {
    uint16_t x, y, w, h;
    uint8_t colour;
};

// Picture 17: image 0 the frame behind the result lines, images 1 to 6 the
// variants the screen draws one of at random, all at one place, image k in
// colour VARIANT_COLOUR + k - 1.
constexpr Box FRAME{32, 28, 256, 40, 0x6E};
constexpr Box VARIANT{144, 8, 32, 12, 0x70};
constexpr int VARIANTS = 6;

// Picture 18: image 0 the left half of the view's backdrop, its own left
// half in BACKDROP.colour and its right half in BACKDROP_RIGHT (the screen
// draws it mirrored beside itself), images 1 to 3 the boxes around the view.
constexpr Box BACKDROP{80, 71, 80, 102, 0x40};
constexpr uint8_t BACKDROP_RIGHT = 0x48;
constexpr Box AROUND[3] = {{64, 71, 16, 102, 0x50}, {240, 71, 16, 102, 0x58}, {64, 173, 192, 8, 0x60}};

// The two lines of a drawn bout.
constexpr const char* DRAW_A = "IT IS A DRAW";
constexpr const char* DRAW_B = "NO WINNER";

// The rectangle (x0, y0, x1, y1) the program copies from its back buffer to
// present a frame: the whole screen.
constexpr uint16_t PRESENT_RECT[4] = {0, 0, 320, 200};

// Entry `image` of picture slot 17 or 18 as a box: its place and colour,
// the columns from `split` on in colour `right`; false for any other slot
// or image.
bool layout(int slot, size_t image, Box& box, uint16_t& split, uint8_t& right);

// Entry `image` of picture slot 17 or 18 as the archive holds it; false for
// any other slot or image, which the generator fills itself.
bool picture(int slot, size_t image, std::vector<uint8_t>& bytes);

// The data-segment writes at program P's offsets: the result lines' texts
// at their places, the phrase tables and their texts from `next` on
// (advanced past them), the backdrop rows and the present rectangle.
template <class P>
void data(std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& writes, uint16_t& next);

}  // namespace synth_result
