// The EGA program's polygon fills through each of its span hooks (plain,
// pattern, two-colour) and its disc, pixel by pixel against references
// written here, on the screen and in a four-plane surface alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/geometry/tests/poly_reference.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/ega/tests/planar_surface.h"

namespace JABWELL_TEST_ID {

using namespace planar_test;
using poly_reference::V;

// Vertices go here as pairs of words, and the pointer entries are handed this offset as their last
// argument.
constexpr uint16_t VERTICES = 0xD800;  // the test's own place in DGROUP

// One machine with a surface selected, its span masks written and a known ground painted on it.
// Tests build a new one for each fill, so no hook, pattern word or pixel carries over from the
// fill before.
struct Surface {
    M m;
    Planes planes;
    Picture before;
    explicit Surface(const Planes& p, Clip c = WHOLE) : planes(p) {
        attach(m);
        select(m, planes, c);
        write_span_masks(m);
        const uint16_t cs = library_cs();
        m.poke_word(cs, Ega::cs::geo_slope_limit, 0);  // every slope by division
        m.set_ds_word(Ega::ds::poly_draw_hook + 2, cs);  // the hooks' segment words, from the program's data
        m.set_ds_word(Ega::ds::poly_line_hook + 2, cs);
        // The ground is kept as the base of the reference picture, so a comparison also catches
        // pixels changed outside the polygon.
        before = ground();
        paint(m, planes, before);
    }
    // A test that detaches by hand before its Surface goes out of scope gets a second detach from
    // here.
    ~Surface() { detach(); }
    // Each vertex takes four bytes, x then y: vertex 2 has its x at D808h and its y at D80Ah.
    // Negative coordinates go in as their 16-bit two's complement, -50 as FFCEh.
    void put(const std::vector<V>& vs) {
        for (size_t i = 0; i < vs.size(); i++) {
            m.set_ds_word(uint16_t(VERTICES + 4 * i), uint16_t(vs[i].x));
            m.set_ds_word(uint16_t(VERTICES + 4 * i + 2), uint16_t(vs[i].y));
        }
    }
};

enum class Hook { PLAIN, PATTERN, TWO_COLOUR };
constexpr uint16_t PATTERN = 0xA5C3;  // even rows A5h, odd rows C3h
constexpr uint8_t COLOUR = 0x0C, SECOND = 0x09;

// Fills the outline through the entry of the hook.
CallResult fill(Surface& s, Hook h, const std::vector<V>& vs) {
    s.put(vs);
    const int16_t n = int16_t(vs.size());
    switch (h) {
    // 0x11 * COLOUR is CCh, the colour in both nibbles; the reference expects only 0Ch in the
    // pixels.
    case Hook::PLAIN: return s.m.call(Rid::poly_fill, {0x11 * COLOUR, n, VERTICES});
    case Hook::PATTERN: return s.m.call(Rid::poly_fill_pattern, {PATTERN, 0x11 * COLOUR, n, VERTICES});
    // This entry gets its two colours as plain values, 0Ch and 09h, not doubled into both nibbles.
    default: return s.m.call(Rid::poly_fill_dither_ega, {PATTERN, COLOUR, SECOND, n, VERTICES});
    }
}

// Builds the expected picture from the row ends that poly_reference gives, both ends included. It
// does no clipping, so the outline handed in has to lie inside the picture.
Picture reference(const Picture& ground, Hook h, const std::vector<V>& vs) {
    Picture p = ground;
    for (auto [y, lr] : poly_reference::rows(vs))
        for (int x = lr.first; x <= lr.second; x++) {
            // The pattern's top bit belongs to the pixels whose x is a multiple of 8. On row 40
            // the byte is A5h (10100101): x = 2 tests bit 5, which is set, and x = 1 tests bit 6,
            // which is clear. On row 41 the byte is C3h and x = 2 finds a clear bit.
            const bool one = (uint8_t(y % 2 == 0 ? PATTERN >> 8 : PATTERN) >> (7 - (x & 7))) & 1;
            uint8_t& px = p[size_t(y * W + x)];
            // A clear bit keeps the ground under the pattern hook but takes the first colour under
            // the two-colour hook, whose set bits take the second.
            if (h == Hook::PLAIN) px = COLOUR;
            else if (h == Hook::PATTERN) px = one ? COLOUR : px;
            else px = one ? SECOND : COLOUR;
        }
    return p;
}

TEST(EgaPolyFill, EachHookGeneralAndConcaveOnTheScreenAndInFourPlanes) {
    const struct {
        Hook h;
        const char* name;
        Rid spans;
    } hooks[] = {{Hook::PLAIN, "plain", Rid::gfx_fill_spans_ega},
                 {Hook::PATTERN, "pattern", Rid::gfx_fill_spans_pattern_ega},
                 {Hook::TWO_COLOUR, "two_colour", Rid::poly_span_dither_ega}};
    for (const auto& k : hooks)
        for (const auto* vs : {&poly_reference::GENERAL, &poly_reference::CONCAVE}) {
            const std::string name = std::string("ega_poly_") + k.name + (vs == &poly_reference::GENERAL ? "_general" : "_concave");
            Picture on_screen;
            // The screen has to come first: its picture is kept in on_screen, and the four-plane
            // pass is compared with it.
            for (const Planes& p : {SCREEN, FOUR}) {
                Surface s(p);
                ASSERT_TRUE(fill(s, k.h, *vs).returned) << name;
                const Picture got = read(s.m, p);
                const Picture want = reference(s.before, k.h, *vs);
                EXPECT_EQ(first_difference(got, want), -1) << name << " " << where(first_difference(got, want));
                // The fixture sets only the hooks' segment words. The offsets checked here are
                // those the fill entry has to leave: its own span routine, and the line routine
                // that all three share.
                EXPECT_EQ(s.m.ds_word(Ega::ds::poly_draw_hook), M::far_to(k.spans).off) << name;
                EXPECT_EQ(s.m.ds_word(Ega::ds::poly_line_hook), M::far_to(Rid::poly_draw_line).off) << name;
                if (p[0] == 0xA000) {
                    expect_baseline(s.m);
                    save_png(got, name);
                    on_screen = got;
                } else {
                    EXPECT_EQ(first_difference(got, on_screen), -1) << name << ": the planes differ from the screen";
                }
            }
        }
}

TEST(EgaPolyFill, OneRowOneVertexAndOutsideTheWindow) {
    // `lines` is how many calls the line routine should get, and `line` the arguments of the
    // first: two end points, then the colour.
    struct Case {
        const char* what;
        std::vector<V> vs;
        size_t lines;
        std::vector<uint16_t> line;
    };
    // The one-row vertices are out of order on purpose: 50, 10, 30 must come out as a line from
    // the smallest x, 10, to the largest, 50.
    const Case cases[] = {
        {"one vertex", {{40, 60}}, 1, {40, 60, 40, 60, COLOUR}},
        {"one row", {{50, 40}, {10, 40}, {30, 40}}, 1, {10, 40, 50, 40, COLOUR}},
        {"left of the window", {{-50, 40}, {-10, 60}, {-30, 90}}, 0, {}},
    };
    for (Hook h : {Hook::PLAIN, Hook::PATTERN, Hook::TWO_COLOUR})
        for (const Case& c : cases) {
            Surface s(SCREEN);
            // With the line routine faked, a degenerate outline must leave the ground untouched,
            // which the last check of the loop confirms.
            Fake& line = s.m.fake(Rid::poly_draw_line);
            ASSERT_TRUE(fill(s, h, c.vs).returned) << c.what;
            ASSERT_EQ(line.count(), c.lines) << c.what;
            // The colour is compared by its low nibble alone, because the hooks are called with
            // CCh or 0Ch. The case without a line has an empty list, so no argument of a call that
            // never came is read.
            for (size_t i = 0; i < c.line.size(); i++)
                EXPECT_EQ(uint16_t(line.arg(0, int(i)) & (i == 4 ? 0x0F : 0xFFFF)), c.line[i]) << c.what << " " << i;
            EXPECT_EQ(first_difference(read(s.m, SCREEN), s.before), -1) << c.what;
        }
}

TEST(EgaPolyFill, TheDitherEntriesDifferInTheirVerticesAndMode) {
    Surface a(SCREEN);
    ASSERT_TRUE(fill(a, Hook::TWO_COLOUR, poly_reference::GENERAL).returned);
    const Picture want = read(a.m, SCREEN);
    // `a` stays in scope to the end of the test, so it is detached by hand before the next Surface
    // attaches.
    detach();
    // The pointer entry reads the vertices that put() stored, while the args entries take them on
    // the stack. Those literal coordinates, and the count of 6, must stay equal to
    // poly_reference::GENERAL or the pictures will differ.
    for (Rid id : {Rid::poly_fill_dither_mode1_ega, Rid::poly_fill_dither_args_ega, Rid::poly_fill_dither_args_mode1_ega}) {
        Surface s(SCREEN);
        s.put(poly_reference::GENERAL);
        CallResult r;
        if (id == Rid::poly_fill_dither_mode1_ega)
            r = s.m.call(id, {PATTERN, COLOUR, SECOND, 6, VERTICES});
        else
            r = s.m.call(id, {PATTERN, COLOUR, SECOND, 6, 101, 20, 230, 47, 262, 120, 181, 171, 64, 142, 40, 65});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(first_difference(read(s.m, SCREEN), want), -1);
        EXPECT_EQ(s.m.ds_word(Ega::ds::poly_second_colour), SECOND);
        detach();
    }
}

// The stack entries lie above the part the four share and jump back to it
// (2AF7:09DF), a poll point: a timer interrupt waiting for one is taken
// there, before the pattern word is stored. The pointer entries reach it
// going forward; a one-vertex polygon then passes no back edge at all.
TEST(EgaPolyFill, TheDitherStackEntriesPollOnTheirJumpBack) {
    for (Rid id : {Rid::poly_fill_dither_args_ega, Rid::poly_fill_dither_args_mode1_ega, Rid::poly_fill_dither_ega,
                   Rid::poly_fill_dither_mode1_ega}) {
        const bool stack = id == Rid::poly_fill_dither_args_ega || id == Rid::poly_fill_dither_args_mode1_ega;
        SCOPED_TRACE(testing::Message() << "entry " << int(id));
        M m;
        Fake& line = m.fake(Rid::poly_draw_line);
        m.set_ds_word(Ega::ds::poly_line_hook + 2, library_cs());
        m.set_ds_word(VERTICES, 40), m.set_ds_word(VERTICES + 2, 60);
        // EEEEh differs from PATTERN, so the word read during the tick tells whether the shared
        // part had stored the pattern yet.
        m.set_ds_word(Ega::ds::poly_pattern, 0xEEEE);
        uint16_t pattern_seen = 0;
        CallResult r;
        {
            FirstTick<M> tick(m, Rid::timer_isr, [&] { pattern_seen = m.ds_word(Ega::ds::poly_pattern); });
            r = stack ? m.call(id, {PATTERN, COLOUR, SECOND, 1, 40, 60}) : m.call(id, {PATTERN, COLOUR, SECOND, 1, VERTICES});
            // The tick must be taken for the stack entries and must not be for the pointer
            // entries.
            ASSERT_EQ(tick.taken(), stack);
            if (stack) {
                EXPECT_EQ(tick.back, 0x09DF);
                EXPECT_EQ(pattern_seen, 0xEEEE) << "taken before the shared part";
            }
        }
        ASSERT_TRUE(r.returned);
        // After the return all four entries must have replaced the EEEEh marker, whether or not a
        // tick came in between.
        EXPECT_EQ(m.ds_word(Ega::ds::poly_pattern), PATTERN);
        EXPECT_EQ(line.count(), 1u);
    }
}

// Each entry charges its seven instructions (frame, SI, mode byte) and,
// all but 09CF, which runs on into it, its jump to the shared part; that
// part's eleven (the six stores and the jump to the body) are charged at
// 2AF7:09DF.
TEST(EgaPolyFill, TheDitherEntriesChargeTheirJumpAndTheSharedPartAtItsOffset) {
    const struct {
        Rid id;
        bool stack;
        uint64_t entry;
    } cases[] = {
        {Rid::poly_fill_dither_mode1_ega, false, 8},
        {Rid::poly_fill_dither_ega, false, 7},
        {Rid::poly_fill_dither_args_ega, true, 8},
        {Rid::poly_fill_dither_args_mode1_ega, true, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << int(c.id));
        M m;
        m.fake(Rid::poly_draw_line);
        m.set_ds_word(Ega::ds::poly_line_hook + 2, library_cs());
        m.set_ds_word(VERTICES, 40), m.set_ds_word(VERTICES + 2, 60);
        // The recorder starts after the set-up, directly before the call, so that its first record
        // is the entry's own run.
        EntryCharge charge;
        const CallResult r =
            c.stack ? m.call(c.id, {PATTERN, COLOUR, SECOND, 1, 40, 60}) : m.call(c.id, {PATTERN, COLOUR, SECOND, 1, VERTICES});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.cycles(), c.entry);
        ASSERT_GE(charge.offsets().size(), 2u);
        // The shared part must be the second record for all four, including the entry that runs on
        // into it without a jump.
        EXPECT_EQ(charge.offsets()[1], 0x09DF);
        EXPECT_EQ(charge.charges()[1], 11u);
    }
}

}  // namespace JABWELL_TEST_ID

