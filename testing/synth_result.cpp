#include "testing/synth_result.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace synth_result {

namespace {

using Bytes = std::vector<uint8_t>;
using Writes = std::vector<std::pair<uint16_t, Bytes>>;

// The 16-byte bitmap header: width, height, origin, position.
Bytes header(const Box& b) {
    Bytes h(16, 0);
    const uint16_t words[6] = {b.w, b.h, 0, 0, b.x, b.y};
    for (int k = 0; k < 6; ++k) {
        h[2 * size_t(k)] = uint8_t(words[k]);
        h[2 * size_t(k) + 1] = uint8_t(words[k] >> 8);
    }
    return h;
}

// A raw box, byte a pixel row by row; columns from `split` on in `right`.
// (Picture 17 is run-length packed by its loader.)
Bytes raw_box(const Box& b, uint16_t split, uint8_t right) {
    Bytes out = header(b);
    for (uint16_t y = 0; y < b.h; ++y)
        for (uint16_t x = 0; x < b.w; ++x) out.push_back(x < split ? b.colour : right);
    return out;
}

void text(Writes& w, uint16_t at, const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    w.push_back({at, b});
}

void word(Writes& w, uint16_t at, uint16_t v) { w.push_back({at, Bytes{uint8_t(v), uint8_t(v >> 8)}}); }

// A text at a fixed place, which must end before the next one's.
void fixed(Writes& w, uint16_t at, uint16_t room_end, const char* s) {
    if (at + std::strlen(s) + 1 > room_end) throw std::logic_error("a result text overruns its room");
    text(w, at, s);
}

}  // namespace

bool picture(int slot, size_t image, std::vector<uint8_t>& bytes) {
    if (slot == 17 && image == 0) {
        bytes = raw_box(FRAME, FRAME.w, FRAME.colour);
    } else if (slot == 17 && image <= VARIANTS) {
        const uint8_t colour = uint8_t(VARIANT.colour + image - 1);
        bytes = raw_box({VARIANT.x, VARIANT.y, VARIANT.w, VARIANT.h, colour}, VARIANT.w, colour);
    } else if (slot == 18 && image == 0) {
        bytes = raw_box(BACKDROP, uint16_t(BACKDROP.w / 2), BACKDROP_RIGHT);
    } else if (slot == 18 && image <= 3) {
        const Box& b = AROUND[image - 1];
        bytes = raw_box(b, b.w, b.colour);
    } else {
        return false;
    }
    return true;
}

void data(Writes& w, uint16_t& next) {
    // The lines of a top career fight, a split decision, a stoppage and a draw.
    fixed(w, 0x6399, 0x63B5, "TITLE KEPT AGAIN");
    fixed(w, 0x63B5, 0x63D1, "NEW CHAMPION");
    fixed(w, 0x63D1, 0x63EE, "TITLE LOST");
    fixed(w, 0x63EE, 0x6406, "NO TITLE THIS TIME");
    fixed(w, 0x6406, 0x6419, "LOSES ON POINTS");
    fixed(w, 0x6419, 0x642B, "WINS ON POINTS");
    fixed(w, 0x642B, 0x6439, "IS STOPPED");
    fixed(w, 0x6439, 0x644A, "WINS BY STOPPAGE");
    fixed(w, 0x644A, 0x645A, "BOUT STOPPED");
    fixed(w, 0x645A, 0x646B, "NO CONTEST");
    fixed(w, 0x646B, 0x647B, DRAW_A);
    fixed(w, 0x647B, 0x6498, DRAW_B);
    // Every overlay's backdrop row: images 0 to 3.
    for (uint16_t row = 0; row < 4; ++row)
        for (uint16_t k = 0; k < 4; ++k) word(w, uint16_t(0x6498 + 8 * row + 2 * k), k);
    // The phrase tables of near pointers, their texts in the caller's band.
    const std::pair<uint16_t, std::vector<const char*>> tables[] = {
        {0x64B8, {"COUNTED OUT", "OUT FOR TEN", "DOWN AND OUT", "NO GETTING UP", "LIGHTS OUT"}},
        {0x64C2, {"OUTPOINTS", "BEATS", "OUTBOXES", "OUTWORKS"}},
        {0x64CA, {"KNOCKS OUT", "FLOORS", "STOPS COLD", "COUNTS OUT", "DROPS", "FELLS"}},
        {0x64D6, {"IN THE END", "TOO MUCH", "ALL OVER"}},
        {0x64DC, {"THREE DOWNS", "DOWN THREE TIMES"}},
    };
    for (const auto& [at, texts] : tables)
        for (size_t i = 0; i < texts.size(); ++i) {
            word(w, uint16_t(at + 2 * i), next);
            text(w, next, texts[i]);
            next = uint16_t(next + std::strlen(texts[i]) + 1);
        }
    for (int k = 0; k < 4; ++k) word(w, uint16_t(0x675C + 2 * k), PRESENT_RECT[k]);
}

}  // namespace synth_result
