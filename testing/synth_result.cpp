/*
 * Turns the boxes and texts declared in the header into bytes. layout() decides which box a slot
 * and image stand for, and picture() has raw_box() make a bitmap of it. Separately, data() appends
 * pairs of offset and bytes to the caller's list, taking its offsets from the program's `ds` type
 * so that one template serves four programs. Nothing is kept between calls; the running offset
 * `next` belongs to the caller.
 */
#include "testing/synth_result.h"

#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"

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
        // Low byte first, so a width of 256 is stored as 00 01; bytes 12 to 15 stay zero.
        h[2 * size_t(k)] = uint8_t(words[k]);
        h[2 * size_t(k) + 1] = uint8_t(words[k] >> 8);
    }
    return h;
}

// A raw box, byte a pixel row by row; columns from `split` on in `right`.
// (Picture 17 is run-length packed by its loader.)
Bytes raw_box(const Box& b, uint16_t split, uint8_t right) {
    // The result is 16 + w * h bytes, 10256 for the 256 by 40 FRAME.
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
    // The terminating zero counts and room_end is exclusive: 12 characters need 13 bytes, and an
    // exact fit passes. The check comes first, so a text that is too long is never queued.
    if (at + std::strlen(s) + 1 > room_end) throw std::logic_error("a result text overruns its room");
    text(w, at, s);
}

}  // namespace

bool layout(int slot, size_t image, Box& box, uint16_t& split, uint8_t& right) {
    if (slot == 17 && image == 0) {
        box = FRAME;
    } else if (slot == 17 && image <= VARIANTS) {
        // Image 0 was taken above, so image - 1 cannot wrap; image 6 gives 70h + 5 = 75h.
        box = {VARIANT.x, VARIANT.y, VARIANT.w, VARIANT.h, uint8_t(VARIANT.colour + image - 1)};
    } else if (slot == 18 && image == 0) {
        box = BACKDROP;
        split = uint16_t(BACKDROP.w / 2);
        right = BACKDROP_RIGHT;
        // Returns early because the shared ending would replace the split at column 40 with the
        // full width.
        return true;
    } else if (slot == 18 && image <= 3) {
        box = AROUND[image - 1];
    } else {
        return false;
    }
    // With the split at the full width, no column reaches `right`.
    split = box.w;
    right = box.colour;
    return true;
}

bool picture(int slot, size_t image, std::vector<uint8_t>& bytes) {
    Box box{};
    uint16_t split = 0;
    uint8_t right = 0;
    if (!layout(slot, image, box, split, right)) return false;
    bytes = raw_box(box, split, right);
    return true;
}

template <class P>
void data(Writes& w, uint16_t& next) {
    using D = typename P::ds;
    // The lines of a top career fight, a split decision, a stoppage and a draw.
    fixed(w, D::show_top_won_again, D::show_top_won, "TITLE KEPT AGAIN");
    fixed(w, D::show_top_won, D::show_top_lost_a, "NEW CHAMPION");
    fixed(w, D::show_top_lost_a, D::show_top_lost_b, "TITLE LOST");
    fixed(w, D::show_top_lost_b, D::show_split_loser, "NO TITLE THIS TIME");
    fixed(w, D::show_split_loser, D::show_split_winner, "LOSES ON POINTS");
    fixed(w, D::show_split_winner, D::show_stoppage_loser, "WINS ON POINTS");
    fixed(w, D::show_stoppage_loser, D::show_stopped_winner, "IS STOPPED");
    fixed(w, D::show_stopped_winner, D::show_stopped_a, "WINS BY STOPPAGE");
    fixed(w, D::show_stopped_a, D::show_stopped_b, "BOUT STOPPED");
    fixed(w, D::show_stopped_b, D::show_draw_a, "NO CONTEST");
    fixed(w, D::show_draw_a, D::show_draw_b, DRAW_A);
    fixed(w, D::show_draw_b, D::show_backdrops, DRAW_B);
    // Every overlay's backdrop row: images 0 to 3.
    for (uint16_t row = 0; row < 4; ++row)
        for (uint16_t k = 0; k < 4; ++k) word(w, uint16_t(D::show_backdrops + 8 * row + 2 * k), k);
    // The phrase tables of near pointers, their texts in the caller's band.
    const std::pair<uint16_t, std::vector<const char*>> tables[] = {
        {D::show_count_phrases, {"COUNTED OUT", "OUT FOR TEN", "DOWN AND OUT", "NO GETTING UP", "LIGHTS OUT"}},
        {D::show_unanimous_phrases, {"OUTPOINTS", "BEATS", "OUTBOXES", "OUTWORKS"}},
        {D::show_count_named_phrases, {"KNOCKS OUT", "FLOORS", "STOPS COLD", "COUNTS OUT", "DROPS", "FELLS"}},
        {D::show_stoppage_phrases, {"IN THE END", "TOO MUCH", "ALL OVER"}},
        {D::show_knockdown_phrases, {"THREE DOWNS", "DOWN THREE TIMES"}},
    };
    for (const auto& [at, texts] : tables)
        for (size_t i = 0; i < texts.size(); ++i) {
            // The pointer must be written before `next` moves on, while it still gives this text's
            // start.
            word(w, uint16_t(at + 2 * i), next);
            text(w, next, texts[i]);
            // Runs on across all five tables, so the texts lie back to back and take 206 bytes of
            // the caller's band.
            next = uint16_t(next + std::strlen(texts[i]) + 1);
        }
    for (int k = 0; k < 4; ++k) word(w, uint16_t(D::present_rect + 2 * k), PRESENT_RECT[k]);
}

// The template's body is visible only here, so another program type needs its own line to link.
template void data<Vga>(Writes&, uint16_t&);
template void data<Ega>(Writes&, uint16_t&);
template void data<Cga>(Writes&, uint16_t&);
template void data<Tandy>(Writes&, uint16_t&);

}  // namespace synth_result
