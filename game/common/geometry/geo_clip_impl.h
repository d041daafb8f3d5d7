// The line clipper (see geo_clip.h). Included only by the module file that
// instantiates it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "game/common/geometry/draw_context.h"
#include "game/common/geometry/geo_clip.h"
#include "game/common/gfx_cells.h"
#include "game/kit/alu.h"

namespace geo_clip_detail {

// Frame of the clipper: the mode byte (1: no region test, no clipping) and
// the pending region bits; SI and DI saved below them.
constexpr int MODE = -4, PENDING = -2;
constexpr int X1 = 0, Y1 = 1, X2 = 2, Y2 = 3, RECORD = 4;

// Region bits.
constexpr uint16_t RIGHT = 1, LEFT = 2, ABOVE = 4, BELOW = 8;
// Coordinates beyond these are brought in by quarter steps first.
constexpr int16_t FAR_COORD = 16000;

inline int32_t s32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// A 16.16 value rounded half up: the whole part plus the carry of fraction + 8000h.
inline int16_t round16(int16_t whole, uint16_t frac) { return s16(whole + (frac >= 0x8000)); }

// The record as the clipper works on it: each field a word (or byte) of the
// record in DS, stored there at the step that sets it, so the record's
// stores land one by one in the order the body makes them. A run entered
// at one of the points inside the body finds the record as it stands: each
// field is then taken from the record at its first use (LAZY: only such a
// run pays for the test).
template <class T, bool LAZY>
struct Field {
    uint16_t addr;  // its place in DS
    mutable T v{};
    mutable bool unread = false;
    KIT_INLINE operator T() const {
        if constexpr (LAZY) {
            if (unread) {
                if constexpr (sizeof(T) == 1)
                    v = T(Routine::ds_byte(addr));
                else
                    v = T(Routine::ds_word(addr));
                unread = false;
            }
        }
        return v;
    }
    KIT_INLINE Field& operator=(T x) {
        v = x;
        if constexpr (LAZY) unread = false;
        if constexpr (sizeof(T) == 1)
            Routine::set_ds_byte(addr, uint8_t(x));
        else
            Routine::set_ds_word(addr, uint16_t(x));
        return *this;
    }
    Field& operator=(const Field& o) { return *this = T(o); }
};

template <bool LAZY>
struct Rec {
    uint16_t at;  // the record's offset in DS
    Field<uint16_t, LAZY> frac_x{a(line_rec::frac_x)}, frac_y{a(line_rec::frac_y)}, slope{a(line_rec::slope)};
    Field<int16_t, LAZY> start_x{a(line_rec::start_x)}, start_y{a(line_rec::start_y)}, end_x{a(line_rec::end_x)},
        end_y{a(line_rec::end_y)}, count{a(line_rec::count)};
    Field<uint8_t, LAZY> direction{a(line_rec::direction)}, reject{a(line_rec::reject_bits)};
    Field<int16_t, LAZY> cut_lb{a(line_rec::cut_left_before)}, cut_la{a(line_rec::cut_left_after)},
        cut_rb{a(line_rec::cut_right_before)}, cut_ra{a(line_rec::cut_right_after)};

    explicit Rec(uint16_t record) : at(record) {}
    Rec(const Rec&) = delete;
    Rec& operator=(const Rec&) = delete;

    // A 16.16 value read as the 8086 adds to one: the fraction's word, then the whole's.
    uint32_t x32() const {
        const uint16_t f = frac_x;
        return (uint32_t(uint16_t(start_x)) << 16) | f;
    }
    uint32_t y32() const {
        const uint16_t f = frac_y;
        return (uint32_t(uint16_t(start_y)) << 16) | f;
    }
    // A 16.16 value stored as the 8086 adds one: the fraction's word, then the whole's.
    void set_x32(uint32_t v) { frac_x = uint16_t(v), start_x = int16_t(uint16_t(v >> 16)); }
    void set_y32(uint32_t v) { frac_y = uint16_t(v), start_y = int16_t(uint16_t(v >> 16)); }

private:
    uint16_t a(uint16_t field) const { return uint16_t(at + field); }
};

// The clipper's divisions: the slope's, then two in each pass by direction
// (falling x first), in the order of a program's `geo_clip_divisions`.
enum Division { SLOPE, TOP_7, TOP_8, BOTTOM_7, BOTTOM_8, LEFT_5, LEFT_6, RIGHT_5, RIGHT_6, DIVISIONS };

// The clip window: the current context's four cells (the maxima exclusive),
// read from the code segment at each use, as the steps compare or load them,
// through the accessors of the program's form (MAPPED: the Tandy page
// mapping's).
template <bool MAPPED>
struct Window {
    uint16_t cs, ctx;               // the current context in the clipper's code segment
    uint16_t base;                  // the clipper's first entry: its passes' jumps lie at fixed distances from it
    uint16_t divisions[DIVISIONS];  // each division's place

    KIT_INLINE int16_t cell(uint16_t field) const {
        return int16_t(RoutineOf<MAPPED>::word_at(cs, uint16_t(ctx + field)));
    }
    KIT_INLINE int16_t ymin() const { return cell(draw_ctx::clip_y_min); }
    KIT_INLINE int16_t ymax() const { return cell(draw_ctx::clip_y_max); }
    KIT_INLINE int16_t xmin() const { return cell(draw_ctx::line_clip_x_min); }
    KIT_INLINE int16_t xmax() const { return cell(draw_ctx::line_clip_x_max); }
    // The host's own look, which no step makes.
    int16_t peek(uint16_t field) const { return int16_t(RoutineOf<MAPPED>::peek_word(cs, uint16_t(ctx + field))); }
};

// A pass's jump's place, as its distance from the clipper's first entry.
inline Ip table_at(const auto& w, uint16_t distance) { return Ip{uint16_t(w.base + distance)}; }
constexpr uint16_t TOP_TABLE = 0x1AB, BOTTOM_TABLE = 0x270, LEFT_TABLE = 0x335, RIGHT_TABLE = 0x4DE;
inline Ip div_at(const auto& w, Division d) { return Ip{w.divisions[d]}; }

// An unsigned 32/16 division rounded: the quotient plus 1 when the remainder
// is above half the divisor. A zero divisor or a quotient above FFFFh is the
// divide-error stop at the division's own location.
inline uint16_t div_round(const auto& R, uint32_t n, uint16_t d, Ip at) {
    set_dx_ax(n);
    R.div16(d, at);
    return uint16_t(cpu_regs.AX + (cpu_regs.DX > uint16_t(d >> 1)));
}

// The slope of directions 5 to 8: from the code segment's table for major
// extents below its limit, else by one division.
inline uint16_t slope_of(const auto& R, uint16_t major, uint16_t minor, uint16_t limit, uint16_t rows,
                         const auto& w) {
    if (int16_t(major) < int16_t(limit)) {
        uint16_t row = R.word_at(R.cs, uint16_t(rows + 2 * major));
        return R.word_at(R.cs, uint16_t(row + 2 * minor));
    }
    return div_round(R, uint32_t(minor) << 16, major, div_at(w, SLOPE));
}

// Rejected: the record is left with no pixel and its rows accounted for
// (above, below, or as cut-off rows of the side it lies on). Its first
// stretch is charged at `at`.
inline uint16_t reject(const auto& R, auto& r, const auto& w, uint16_t bits, Ip at) {
    R.block(4, at);
    r.reject = uint8_t(bits);
    r.count = 0;
    if (bits & ABOVE) {
        // ymin loaded, start y and its fraction stored, ymin - 1 as the end
        // row, the jump to the exit.
        R.block(6);
        const int16_t ymin = w.ymin();
        r.start_y = ymin, r.frac_y = 0, r.end_y = s16(ymin - 1);
    } else if (bits & BELOW) {
        // The below bit's test and jump, ymax loaded, the two stores, the jump.
        R.block(7);
        r.start_y = w.ymax(), r.frac_y = 0;
    } else {
        // The below bit's test; the last row against ymax - 1 (load, DEC,
        // compare, jump, move); the rounded start row (two loads, the
        // fraction's top bit carried in) raised to ymin (compare, jump, load);
        // the start row, its fraction and the end row stored; the rows'
        // difference and +1; the left bit's test and the add to its side.
        R.block(26);
        const int16_t ymax = w.ymax();
        const int16_t end = r.end_y;
        const int16_t e = end >= ymax ? s16(ymax - 1) : end;
        const int16_t whole = r.start_y;
        int16_t s = round16(whole, r.frac_y);
        if (s < w.ymin()) s = w.ymin();
        r.start_y = s, r.frac_y = 0, r.end_y = s16(s - 1);
        int16_t rows = s16(e - s + 1);
        if (bits & LEFT)
            r.cut_la = s16(r.cut_la + rows);
        else
            r.cut_ra = s16(r.cut_ra + rows);
    }
    return bits;
}

// A steep line cut at its end keeps its first n rows: the rest, count - n,
// added to the side's cut, the count n and the end row start y + n - 1. The
// cut before the count, or (`count_first`) the count before the cut.
inline void keep(auto& r, auto& cut, int16_t n, bool count_first) {
    const int16_t rest = s16(r.count - n);
    if (count_first)
        r.count = n, cut = s16(cut + rest);
    else
        cut = s16(cut + rest), r.count = n;
    r.end_y = s16(r.start_y + n - 1);
}

// The top bound (the start lies above).
// Its set-up (ymin exchanged into start y, the rows, the direction doubled
// and the jump through the table) is 8; each case's own count follows it.
inline void clip_top(const auto& R, auto& r, const auto& w) {
    R.block(8);
    const int16_t ymin = w.ymin();
    const int16_t old_y = r.start_y;
    int16_t n = s16(ymin - old_y);
    uint16_t un = uint16_t(n);
    r.start_y = ymin;
    switch (r.direction) {
    case 2: R.block(2), r.count = s16(r.count - n); break;
    case 3: R.block(3), r.start_x = s16(r.start_x - n), r.count = s16(r.count - n); break;
    case 4: R.block(3), r.start_x = s16(r.start_x + n), r.count = s16(r.count - n); break;
    // The product, its subtraction or addition with the carry, the count and the jump.
    case 5:
    case 6: {
        R.block(6);
        const uint32_t step = un * uint32_t(r.slope);
        r.set_x32(r.direction == 5 ? r.x32() - step : r.x32() + step);
        r.count = s16(r.count - n);
        break;
    }
    case 7:
    case 8: {
        // The old row back, the dividend, the divide and its rounding, the
        // steps into start x and the count with its test; then the one
        // point's four stores and jump, or the product added to start y.
        // Direction 8's case has no room for those two arms: it jumps back
        // into direction 7's for either, a poll point.
        r.start_y = old_y;
        R.block(12);
        uint16_t s = div_round(R, uint32_t(un) << 16, r.slope, div_at(w, r.direction == 7 ? TOP_7 : TOP_8));
        r.start_x = s16(r.direction == 7 ? r.start_x - s : r.start_x + s);
        r.count = s16(r.count - s);
        if (r.direction == 8) R.poll();
        if (r.count <= 0) {
            R.block(6);
            r.count = 1, r.start_y = w.ymin(), r.start_x = r.end_x;
        } else {
            R.block(3);
            r.set_y32(r.y32() + uint32_t(s) * r.slope);
        }
        break;
    }
    default: R.jump_table_out_of_range(uint16_t(2 * r.direction), table_at(w, TOP_TABLE));
    }
}

// The left bound; returns the reject bits, 0 when something is left. The
// direction's jump through the table is 3 (load, double, jump: the pass is
// reached only from the union's jump, whose doubled union leaves the high
// byte 0, and its five bytes before the jump hold no clear); each case then
// charges its own steps with its jump on (a rejection's code loaded and its
// jump to the rejection included).
inline uint16_t clip_left(const auto& R, auto& r, const auto& w, bool count_first) {
    R.block(3);
    const uint8_t direction = r.direction;
    if (direction == 2) return R.block(2), LEFT;
    // Each case that goes on takes the left column from the context.
    const int16_t xmin = direction >= 3 && direction <= 8 ? w.xmin() : 0;
    switch (direction) {
    case 3: {
        R.block(8);
        int16_t c = s16(xmin - r.end_x);
        r.end_x = xmin, r.cut_la = s16(r.cut_la + c), r.count = s16(r.count - c), r.end_y = s16(r.end_y - c);
        return 0;
    }
    case 4: {
        R.block(8);
        int16_t c = s16(xmin - r.start_x);
        r.start_x = xmin, r.cut_lb = s16(r.cut_lb + c), r.start_y = s16(r.start_y + c), r.count = s16(r.count - c);
        return 0;
    }
    case 5: {
        // End x, the test of start x; n = 1, or the dividend, the divide, its
        // rounding and +1; the cut, the count, the end row and the jump.
        r.end_x = xmin;
        int16_t n = 1;
        R.block(r.start_x >= xmin ? 22 : 14);
        if (r.start_x >= xmin) {
            uint32_t num = (uint32_t(uint16_t(r.start_x - xmin)) << 16) + r.frac_x;
            n = s16(div_round(R, num, r.slope, div_at(w, LEFT_5)) + 1);
        }
        keep(r, r.cut_la, n, count_first);
        return 0;
    }
    case 6: {
        // The 32-bit difference and its sign test; the divide and its
        // rounding, the three adds with the count's test; the product into
        // start x and the jump.
        R.block(5);
        int32_t d = s32(int64_t(uint32_t(uint16_t(xmin)) << 16) - int64_t(r.x32()));
        if (d < 0) return R.block(2), LEFT;
        R.block(10);
        uint16_t n = div_round(R, uint32_t(d), r.slope, div_at(w, LEFT_6));
        r.start_y = s16(r.start_y + n), r.cut_lb = s16(r.cut_lb + n), r.count = s16(r.count - n);
        if (r.count <= 0) return R.block(2), LEFT;
        R.block(4);
        r.set_x32(r.x32() + uint32_t(n) * r.slope);
        return 0;
    }
    case 7: {
        // End x and the count; the product added to start y and rounded; the
        // rows' difference added, the end row stored, the jump.
        R.block(18);
        int16_t s = s16(r.start_x - xmin);
        r.end_x = xmin;
        r.count = s16(s + 1);
        uint32_t y = r.y32() + uint32_t(uint16_t(s)) * r.slope;
        int16_t yr = round16(int16_t(uint16_t(y >> 16)), uint16_t(y));
        r.cut_la = s16(r.cut_la + r.end_y - yr);
        r.end_y = yr;
        return 0;
    }
    case 8: {
        // The steps, start x and the count; start y rounded before; the
        // product added; rounded after; the difference added; the jump.
        R.block(20);
        int16_t s = s16(xmin - r.start_x);
        r.start_x = xmin;
        r.count = s16(r.count - s);
        int16_t before = round16(r.start_y, r.frac_y);
        r.set_y32(r.y32() + uint32_t(uint16_t(s)) * r.slope);
        r.cut_lb = s16(r.cut_lb + round16(r.start_y, r.frac_y) - before);
        return 0;
    }
    default: R.jump_table_out_of_range(uint16_t(2 * r.direction), table_at(w, LEFT_TABLE));
    }
}

// The right bound; returns the reject bits, 0 when something is left.
inline uint16_t clip_right(const auto& R, auto& r, const auto& w, bool count_first) {
    R.block(4);
    const uint8_t direction = r.direction;
    if (direction == 2) return R.block(2), RIGHT;
    // Each case that goes on takes the right bound from the context.
    const int16_t xmax = direction >= 3 && direction <= 8 ? w.xmax() : 0;
    const int16_t xr = s16(xmax - 1);
    switch (direction) {
    case 3: {
        R.block(8);
        int16_t c = s16(r.start_x - xr);
        r.start_x = xr, r.start_y = s16(r.start_y + c), r.count = s16(r.count - c), r.cut_rb = s16(r.cut_rb + c);
        return 0;
    }
    case 4: {
        R.block(8);
        int16_t c = s16(r.end_x - xr);
        r.end_x = xr, r.cut_ra = s16(r.cut_ra + c), r.count = s16(r.count - c), r.end_y = s16(r.end_y - c);
        return 0;
    }
    case 5: {
        // The last column and the dividend; the divide and its rounding; the
        // count and its test; the two adds, the product out of start x and
        // the jump.
        R.block(13);
        uint32_t num = (uint32_t(uint16_t(r.start_x - xr)) << 16) + r.frac_x;
        uint16_t n = div_round(R, num, r.slope, div_at(w, RIGHT_5));
        r.count = s16(r.count - n);
        if (r.count <= 0) return R.block(2), RIGHT;
        R.block(6);
        r.start_y = s16(r.start_y + n), r.cut_rb = s16(r.cut_rb + n);
        r.set_x32(r.x32() - uint32_t(n) * r.slope);
        return 0;
    }
    case 6: {
        // End x, the 32-bit difference and its sign test; the divide, its
        // rounding and +1; the cut, the count, the end row and the jump.
        R.block(8);
        r.end_x = xr;
        int32_t d = s32(int64_t(uint32_t(uint16_t(xr)) << 16) - int64_t(r.x32()));
        if (d < 0) return R.block(2), RIGHT;
        R.block(15);
        int16_t n = s16(div_round(R, uint32_t(d), r.slope, div_at(w, RIGHT_6)) + 1);
        keep(r, r.cut_ra, n, count_first);
        return 0;
    }
    case 7: {
        // As the left bound's direction 8, with the last column worked out.
        R.block(21);
        int16_t s = s16(r.start_x - xr);
        r.start_x = xr;
        r.count = s16(r.count - s);
        int16_t before = round16(r.start_y, r.frac_y);
        r.set_y32(r.y32() + uint32_t(uint16_t(s)) * r.slope);
        r.cut_rb = s16(r.cut_rb + round16(r.start_y, r.frac_y) - before);
        return 0;
    }
    case 8: {
        // End x, the count; the product added to start y and rounded; the
        // rows' difference added, the end row stored, the jump.
        R.block(17);
        r.end_x = xr;
        r.count = s16(xmax - r.start_x);
        uint32_t y = r.y32() + uint32_t(uint16_t(r.count - 1)) * r.slope;
        int16_t yr = round16(int16_t(uint16_t(y >> 16)), uint16_t(y));
        r.cut_ra = s16(r.cut_ra + r.end_y - yr);
        r.end_y = yr;
        return 0;
    }
    default: R.jump_table_out_of_range(uint16_t(2 * r.direction), table_at(w, RIGHT_TABLE));
    }
}

// Region bits of x against the columns, the left column's compare first.
inline uint16_t x_bits(int16_t x, const auto& w) {
    const uint16_t left = x < w.xmin() ? LEFT : 0;
    return uint16_t(left | (x >= w.xmax() ? RIGHT : 0));
}

// A program whose clipper keeps moving an edge it can never bring in (the
// Tandy program's): the reduction then goes on polling, as the DOS code did.
template <class P>
concept ReductionUnbounded = requires { requires P::clip_reduction_unbounded; };

// Whether a point moved again and again by (dy, dx) ever passes `good`: the
// moves repeat after 65536 at most.
inline bool comes_in(int16_t y, int16_t x, int16_t dy, int16_t dx, bool (*good)(int16_t, int16_t)) {
    for (uint32_t k = 0; k <= 0xFFFF; k++, y = s16(y + dy), x = s16(x + dx))
        if (good(y, x)) return true;
    return false;
}
inline bool inside_far(int16_t v) { return v > -FAR_COORD && v < FAR_COORD; }

// The reject bits of a line the reduction can never bring in: those the line
// entry's region test gives it (the sides both ends lie beyond), else the
// side of the point that stays out. The host's choice: it looks at the
// window through the peek.
inline uint16_t refused_bits(const auto& r, const auto& w, bool start_stays) {
    const int16_t ymin = w.peek(draw_ctx::clip_y_min), ymax = w.peek(draw_ctx::clip_y_max);
    const int16_t xmin = w.peek(draw_ctx::line_clip_x_min), xmax = w.peek(draw_ctx::line_clip_x_max);
    auto bits_of = [&](int16_t x) { return uint16_t((x < xmin ? LEFT : 0) | (x >= xmax ? RIGHT : 0)); };
    if (r.start_y >= ymax) return BELOW;
    if (r.end_y < ymin) return ABOVE;
    const uint16_t s = uint16_t((r.start_y < ymin ? ABOVE : 0) | bits_of(r.start_x));
    const uint16_t e = uint16_t((r.end_y >= ymax ? BELOW : 0) | bits_of(r.end_x));
    if (s & e) return uint16_t(s & e);
    if (start_stays) return r.start_y <= -FAR_COORD ? ABOVE : r.start_x < 0 ? LEFT : RIGHT;
    return r.end_y >= FAR_COORD ? BELOW : r.end_x < 0 ? LEFT : RIGHT;
}

// The far-coordinate reduction: quarter steps toward the middle until every
// coordinate lies strictly within +-16000, counting the rows of each removed
// stretch that lie in the window as cut-off rows of the moved point's side;
// 0 when they do. The loop moves whichever point is still out, each by its
// fixed step, so it ends only if each point's steps bring it in: a far
// coordinate whose quarter step is 0 never comes in, and the edge entry
// makes no region test that would have rejected such a line first. Such an
// edge is refused before any move, as rejected with `refused_bits`.
//
// Charges: the two quarters (three loads or shifts, the difference, the
// shift and the store, for each) are 14 at the path's start. Each round's
// tests run from the start row's (compare, jump), or from the end row's
// after a move of the end: the end row's compare and jump, each column's
// load, compare and jump and, where the first jump is not taken, the second
// compare and jump; the restart's jump to the region test. A move of the
// start stores its new row (load, add, store), takes the rows above ymin
// (copy, subtract, jump), and where some are left their least with the
// quarter (compare, jump, load), the part beyond ymax (compare, jump,
// subtract, subtract, jump) and the side's add (load, compare, jump, add,
// jump); then the column's add and the jump back. A move of the end is the
// same with ymax - 1 (load, DEC) and the part above ymin (copy, subtract,
// INC, jump, add).
template <class P>
uint16_t reduce(Here<P>& R, auto& r, const auto& w, Ip at) {
    R.block(14, at);
    // Each quarter from the end's word, then the start's.
    const int16_t end_y = r.end_y, start_y = r.start_y;
    const int16_t qy = s16((s16(end_y >> 1) - s16(start_y >> 1)) >> 1);
    const int16_t end_x = r.end_x, start_x = r.start_x;
    const int16_t qx = s16((s16(end_x >> 1) - s16(start_x >> 1)) >> 1);
    auto move_start = [&] {
        r.start_y = s16(r.start_y + qy);
        uint32_t n = 8;
        const int16_t above = s16(r.start_y - w.ymin());
        int16_t a = std::min(above, qy);
        if (above > 0) {
            n += 5;
            if (r.start_y > w.ymax()) n += 3, a = s16(a - (r.start_y - w.ymax()));
            if (a > 0) n += 5;
        }
        R.block(n);
        if (a > 0) {
            if (r.start_x < w.xmin())
                r.cut_lb = s16(r.cut_lb + a);
            else
                r.cut_rb = s16(r.cut_rb + a);
        }
        r.start_x = s16(r.start_x + qx);
    };
    auto move_end = [&] {
        r.end_y = s16(r.end_y - qy);
        const int16_t last = s16(w.ymax() - 1);
        int16_t a = s16(r.end_y - last);
        uint32_t n = 9;
        if (a < 0) {
            a = std::min(s16(-a), qy);
            int16_t b = s16(r.end_y - w.ymin() + 1);
            n += 8;
            if (b < 0) n += 1, a = s16(a + b);
            if (a > 0) n += 5;
            R.block(n);
            if (a > 0) {
                if (r.end_x < w.xmin())
                    r.cut_la = s16(r.cut_la + a);
                else
                    r.cut_ra = s16(r.cut_ra + a);
            }
        } else {
            R.block(n);
        }
        r.end_x = s16(r.end_x - qx);
    };
    if constexpr (!ReductionUnbounded<P>) {
        const bool start_in = comes_in(r.start_y, r.start_x, qy, qx, [](int16_t y, int16_t x) {
            return y > -FAR_COORD && inside_far(x);
        });
        const bool end_in = comes_in(r.end_y, r.end_x, s16(-qy), s16(-qx), [](int16_t y, int16_t x) {
            return y < FAR_COORD && inside_far(x);
        });
        if (!start_in || !end_in) return refused_bits(r, w, !start_in);
    }
    // A column's test: three where its first jump is taken, else five.
    auto column = [](int16_t x) -> uint32_t { return x <= -FAR_COORD ? 3 : 5; };
    bool from_end = false;
    for (;;) {
        uint32_t tests = from_end ? 0 : 2;
        from_end = false;
        if (tests != 0 && r.start_y <= -FAR_COORD) {
            R.block(tests);
            move_start();
        } else if (tests += 2; r.end_y >= FAR_COORD) {
            R.block(tests);
            move_end(), from_end = true;
        } else if (tests += column(r.start_x); !inside_far(r.start_x)) {
            R.block(tests);
            move_start();
        } else if (tests += column(r.end_x); !inside_far(r.end_x)) {
            R.block(tests);
            move_end(), from_end = true;
        } else {
            R.block(tests + 1);
            return 0;
        }
        R.poll();
    }
}

// Classifies the normalised line and sets count and slope; false when an
// extent or the count overflows (the far-coordinate reduction follows).
//
// Charges: each extent is a load, a subtraction and its overflow jump (a
// taken one's jump on to the reduction adds one); the zero test and the
// sign's jump; a falling line's negation and its overflow jump; the unsigned
// compare with its jumps (below; equal; a shallow line's exchange of the
// extents). Codes 2 to 4 then take the +1, the count's and the code's
// stores and the jump to the dispatch; codes 5 to 8 the code's store, the
// compare with the table's limit and its jump, the slope by the table (the
// row's offset doubled and read, the minor doubled, the read) or by the
// division (the dividend, the divide and its rounding), its store, the +1
// with its overflow jump and the count's store (or the jump on).
inline bool classify(const auto& R, auto& r, uint16_t limit_at, uint16_t rows, const auto& w, bool count_first) {
    // Each extent from the end's word less the start's.
    const int16_t end_y = r.end_y, start_y = r.start_y;
    const int32_t dy32 = int32_t(end_y) - start_y;
    if (dy32 != s16(dy32)) return R.block(4), false;
    const int16_t end_x = r.end_x, start_x = r.start_x;
    const int32_t dx32 = int32_t(end_x) - start_x;
    if (dx32 != s16(dx32)) return R.block(7), false;
    int16_t dy = s16(dy32), dx = s16(dx32);
    if (dx == 0) {
        R.block(11);
        if (count_first)
            r.count = s16(dy + 1), r.direction = 2;
        else
            r.direction = 2, r.count = s16(dy + 1);
        return true;
    }
    bool left = dx < 0;
    const uint32_t tested = left ? 10 : 8;  // the extents, the zero and sign jumps, a negation
    if (left) {
        if (dx == INT16_MIN) return R.block(tested + 1), false;
        dx = s16(-dx);
    }
    if (dx == dy) {
        R.block(tested + 7);
        r.direction = left ? 3 : 4, r.count = s16(dy + 1);
        return true;
    }
    // The extents compare as unsigned words: a row extent the reduction left
    // below 0 counts as steep.
    const bool steep = uint16_t(dx) < uint16_t(dy);
    r.direction = steep ? (left ? 5 : 6) : (left ? 7 : 8);
    const uint16_t major = uint16_t(steep ? dy : dx), minor = uint16_t(steep ? dx : dy);
    const uint16_t limit = R.word_at(R.cs, limit_at);  // compared with the major extent
    const bool by_table = int16_t(major) < int16_t(limit);
    R.block(tested + (steep ? 2 : 4) + 3 + (by_table ? 5 : 9) + 4);
    r.slope = slope_of(R, major, minor, limit, rows, w);
    if (major == 0x7FFF) return false;
    r.count = s16(major + 1);
    return true;
}

// The points inside the body where a program's dispatcher has entries of
// their own (the Tandy program's): the clipper reports each as its flow
// passes it, and a far call to one runs the rest of the body from there.
enum class Point { front, outcode, bottom, reject, horizontal, reduce, exit };

// A program whose clipper stores a count before the code of a vertical line
// and before the cut that a steep line's end leaves (the CGA and Tandy
// programs').
template <class P>
concept CountStoredFirst = requires { requires P::clip_count_stored_first; };

template <class P>
constexpr bool has_points = requires { P::Rid::geo_clip_outcode_tandy; };

template <class P>
constexpr typename P::Rid point_id(Point p) {
    switch (p) {
    case Point::outcode: return P::Rid::geo_clip_outcode_tandy;
    case Point::bottom: return P::Rid::geo_clip_bottom_tandy;
    case Point::reject: return P::Rid::geo_clip_reject_tandy;
    case Point::horizontal: return P::Rid::geo_clip_horizontal_tandy;
    case Point::reduce: return P::Rid::geo_clip_reduce_tandy;
    default: return P::Rid::geo_clip_return_zero_tandy;
    }
}


// One run of the body: the record as it stands, its window, the mode, and the
// point the running routine was entered at (a path back to that point does
// not report it again).
template <class P, bool RESUMED>
struct Clipper {
    Here<P>& R;
    uint16_t at;
    uint8_t mode;
    bool mode_unread;  // entered at a point: the mode byte is still in the frame
    Window<P::page_mapping> w;
    Point entered;
    Rec<RESUMED> r{at};
    static constexpr bool count_first = CountStoredFirst<P>;

    // The mode byte for its test: a run entered at a point takes it from the frame.
    uint8_t mode_byte() {
        if constexpr (RESUMED)
            if (mode_unread) mode = R.local_byte(MODE), mode_unread = false;
        return mode;
    }

    // Passing one of the points: what the body keeps in the record and the
    // registers at that address is where a far call to it finds it.
    void pass(Point p) const {
        if constexpr (has_points<P>) {
            if (p != entered) Here<P>::pass(point_id<P>(p));
        }
    }

    // Where the stretch that starts at a point is charged: the point's own
    // address where it is an entry, else the running routine's entry.
    Ip place(Point p) const {
        if constexpr (has_points<P>)
            return Ip{Here<P>::at(point_id<P>(p)).off};
        else if constexpr (requires { P::cs::geo_clip_bottom_pass; })
            return Ip{p == Point::bottom ? P::cs::geo_clip_bottom_pass : R.entry};
        else
            return Ip{R.entry};
    }

    // Where the bottom pass's case for direction `dir` (2 to 8) starts, where
    // the program gives it; else the running routine's entry.
    Ip bottom_case(uint16_t dir) const {
        if constexpr (requires { P::cs::geo_clip_bottom_cases; })
            return Ip{P::cs::geo_clip_bottom_cases[dir - 2]};
        else
            return Ip{R.entry};
    }

    // `back`: the accepting exit is reached by a jump back to it, from the
    // code laid out after it (the passes, the re-check, the horizontal
    // path), a poll point at the exit.
    void finish(uint16_t result, bool back = false) {
        if (result == 0) {
            if (back) R.poll(place(Point::exit));
            pass(Point::exit);
        }
        finish(result, result == 0 ? place(Point::exit) : Ip{R.entry});
    }

    // The exits: the accepted line's XOR AX,AX (its flags stay) or the
    // rejected line's code loaded into AX, then POP DI; POP SI; MOV SP,BP;
    // POP BP; RETF.
    void finish(uint16_t result, Ip at_exit) {
        if (result == 0) {
            R.block(6, at_exit);
            R.zero_ax();
        } else {
            cpu_regs.AX = result;
            R.block(6, at_exit);
        }
        cpu_regs.SP = uint16_t(cpu_regs.BP - 8);
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    }

    // `back`: reached by a jump back to the rejection, from the right pass
    // and the re-check laid out after it, a poll point there.
    void rejected(uint16_t bits, bool back = false) {
        if constexpr (has_points<P>) cpu_regs.DX = uint16_t((cpu_regs.DX & 0xFF00) | bits);
        if (back) R.poll(place(Point::reject));
        pass(Point::reject);
        finish(reject(R, r, w, bits, place(Point::reject)));
    }

    // A horizontal line or a point: held left to right, lo and hi its ends.
    // Its code (the store of 1, the compare and jump; a point's store of 9
    // and jump on; a right-to-left line's store of 0, the two ends' stores
    // and the exchange), the mode's test, then each test a compare and its
    // jump, a way out's stores, code and jump to the rejection's two stores;
    // the count (copy, subtract, INC, store); the cuts at each side (load,
    // compare, jump, and three to cut) and the jump to the exit.
    void horizontal(int16_t y, int16_t x1, int16_t x2) {
        if constexpr (has_points<P>) cpu_regs.AX = uint16_t(y), cpu_regs.CX = uint16_t(x1), cpu_regs.DX = uint16_t(x2);
        pass(Point::horizontal);
        R.block(x1 < x2 ? 5 : x1 == x2 ? 8 : 10, place(Point::horizontal));
        // Each field is stored when its step sets it: the code 1, then 9 or 0
        // over it; a count stored and later cleared on a way out is written
        // twice.
        int16_t lo = x1, hi = x2;
        r.direction = 1;
        if (x1 == x2) r.direction = 9;
        if (x1 > x2) r.direction = 0, r.start_x = lo = x2, r.end_x = hi = x1;
        if (mode_byte() == 1) {
            R.block(5);
            r.count = s16(hi - lo + 1);
            return finish(0, true);
        }
        auto early = [&](uint32_t steps, uint16_t bits) {
            R.block(steps + 2);
            r.reject = uint8_t(bits);
            r.count = 0;
            finish(bits);
        };
        // Each test compares with its cell; a way out loads the row it
        // stores, and each side's cut loads its cell.
        if (y < w.ymin()) {
            const int16_t ymin = w.ymin();
            r.start_y = ymin, r.end_y = ymin;
            return early(2 + 5, ABOVE);
        }
        if (y >= w.ymax()) {
            const int16_t ymax = w.ymax();
            r.start_y = ymax, r.end_y = ymax;
            return early(4 + 5, BELOW);
        }
        r.count = s16(hi - lo + 1);
        if (hi < w.xmin()) {
            r.end_y = s16(r.end_y - 1), r.cut_la = 1;
            return early(4 + 4 + 2 + 4, LEFT);
        }
        if (lo >= w.xmax()) {
            r.end_y = s16(r.end_y - 1), r.cut_ra = 1;
            return early(4 + 4 + 4 + 4, RIGHT);
        }
        uint32_t n = 4 + 4 + 4 + 3 + 4 + 1;
        const int16_t xmin = w.xmin();
        if (lo < xmin) n += 3, r.start_x = xmin, r.count = s16(r.count - (xmin - lo));
        const int16_t xmax = w.xmax();
        if (hi > xmax - 1) n += 3, r.count = s16(r.count - (hi - (xmax - 1))), r.end_x = s16(xmax - 1);
        R.block(n);
        finish(0, true);
    }

    // The bottom pass from the cut rows on: `n` rows below the window, the
    // last row `last`, the direction in `dir`. The index doubled and the jump
    // through the table, then each direction's case and its jump on to the
    // re-check.
    static constexpr uint32_t BOTTOM_START = 7;
    void bottom(uint16_t dir, int16_t n, int16_t last, bool with_start = false) {
        if constexpr (has_points<P>) cpu_regs.BX = dir, cpu_regs.CX = uint16_t(n), cpu_regs.DX = uint16_t(last);
        pass(Point::bottom);
        R.block((with_start ? BOTTOM_START : 0) + 2, place(Point::bottom));
        switch (dir) {
        case 2: R.block(2, bottom_case(dir)), r.count = s16(r.count - n); break;
        case 3: R.block(3, bottom_case(dir)), r.end_x = s16(r.end_x + n), r.count = s16(r.count - n); break;
        case 4: R.block(3, bottom_case(dir)), r.end_x = s16(r.end_x - n), r.count = s16(r.count - n); break;
        case 5:
        case 6: {
            // The count; count - 1 loaded, DEC and the product; the 16.16
            // start x loaded and the product taken from it or added (two
            // with the carry); the rounding (two), the store and the jump.
            R.block(12, bottom_case(dir));
            r.count = s16(r.count - n);
            uint32_t step = uint32_t(uint16_t(r.count - 1)) * r.slope;
            uint32_t x = dir == 5 ? r.x32() - step : r.x32() + step;
            r.end_x = round16(int16_t(uint16_t(x >> 16)), uint16_t(x));
            break;
        }
        case 7:
        case 8: {
            // The 32-bit difference and its sign test; the divide, its
            // rounding and (7) the jump over the zero steps, or the zero
            // steps; then end x (load, add or subtract, store), the +1, the
            // count's store and the jump. Direction 8's case holds no zero
            // steps of its own: its sign test jumps back into direction 7's
            // (with no steps, start x less 0 is start x plus 0), a poll point.
            // The case's place is its start; the rest, past the sign test's
            // jump, stands at the entry.
            R.block(4, bottom_case(dir));
            int32_t d = s32(int64_t(uint32_t(uint16_t(last)) << 16) - int64_t(r.y32()));
            uint16_t s = 0;
            if (d >= 0) s = div_round(R, uint32_t(d), r.slope, div_at(w, dir == 7 ? BOTTOM_7 : BOTTOM_8));
            if (d < 0 && dir == 8) R.poll();
            R.block(d >= 0 ? (dir == 7 ? 13 : 12) : 7);
            r.end_x = s16(dir == 7 ? r.start_x - s : r.start_x + s);
            r.count = s16(s + 1);
            break;
        }
        default: R.jump_table_out_of_range(uint16_t(2 * dir), table_at(w, BOTTOM_TABLE));
        }
    }

    // After a top or bottom pass: the ends' columns again, then the left
    // and right passes still due. The bits cleared; the start's left test
    // (load, compare, jump) and its right one on the rounded column (the
    // fraction loaded and its top bit carried in, compare, jump); the end's
    // two (load, two compares and jumps); each bit set one more. Then the
    // shared bits' test and jump (their AND and the jump to the rejection),
    // the union and its jump to the exit, or its high byte cleared, its
    // store and the jump back to the dispatch, whose four follow. The
    // re-check lies after the passes, past the rejection and the exit, so
    // each of its three ways out is a jump back, a poll point.
    void after_rows() {
        // The start's column against the left bound, its rounded column
        // against the right one; then the end's column against both.
        const int16_t start_x = r.start_x;
        uint16_t s = start_x < w.xmin() ? LEFT : 0;
        const int16_t rounded = round16(start_x, r.frac_x);
        if (rounded >= w.xmax()) s |= RIGHT;
        const uint16_t e = x_bits(r.end_x, w);
        const uint32_t tests = 14 + uint32_t(std::popcount(s) + std::popcount(e)) + 2;
        if (s & e) return R.block(tests + 2), rejected(uint16_t(s & e), true);
        uint16_t pending = uint16_t(s | e);
        if (pending == 0) return R.block(tests + 2), finish(0, true);
        R.block(tests + 5);
        R.set_local(PENDING, pending);
        R.poll();
        R.block(4);
        columns(pending);
    }

    // The left pass, and the right one where its bit is set (the test of the
    // bit and its jump, or the jump to the exit after the left pass). Both
    // passes lie after the exit, and the right one after the rejection: their
    // jumps there go back, each a poll point.
    void columns(uint16_t pending) {
        if (pending & LEFT) {
            if (uint16_t bits = clip_left(R, r, w, count_first)) return rejected(bits);
            R.block(pending & RIGHT ? 2 : 3);
            if (!(pending & RIGHT)) return finish(0, true);
        }
        if (uint16_t bits = clip_right(R, r, w, count_first)) return rejected(bits, true);
        finish(0, true);
    }

    // From the region test on, through the far-coordinate reduction and back.
    //
    // The region test: the bits cleared, the mode's compare and jump; the
    // start row's load with its compares and jumps against ymax and ymin,
    // the end row's against ymin and ymax; each column's load, compares and
    // jumps; each bit set one more; the shared bits' test and jump; the
    // union, its high byte cleared and its store. A rejection on the way
    // loads its code and jumps to the rejection. An edge jumps from the
    // mode's test to the union's three. The dispatch loads the union,
    // doubles it and jumps out when it is 0, else jumps through the table.
    void from_outcode() {
        for (;;) {
            pass(Point::outcode);
            const Ip at = place(Point::outcode);
            // Region bits of both ends: only the start can be above, only the
            // end below. The start's row, the end's, then the two columns,
            // each loaded and compared with the cells in turn.
            uint16_t pending = 0;
            if (mode_byte() == 0) {
                const int16_t start_y = r.start_y;
                if (start_y >= w.ymax()) return R.block(3 + 3 + 2, at), rejected(BELOW);
                uint16_t s = start_y < w.ymin() ? ABOVE : 0;
                const int16_t end_y = r.end_y;
                if (end_y < w.ymin()) return R.block(3 + 5 + (s ? 1 : 0) + 3 + 2, at), rejected(ABOVE);
                uint16_t e = end_y >= w.ymax() ? BELOW : 0;
                s |= x_bits(r.start_x, w);
                e |= x_bits(r.end_x, w);
                const uint32_t tests = 3 + 5 + 5 + 10 + uint32_t(std::popcount(s) + std::popcount(e)) + 2;
                if (s & e) return R.block(tests + 2, at), rejected(uint16_t(s & e));
                pending = uint16_t(s | e);
                R.block(tests + 3, at);
            } else {
                R.block(3 + 3, at);
            }
            R.set_local(PENDING, pending);  // an edge's union, 0, is stored as well
            if (classify(R, r, P::cs::geo_slope_limit, P::cs::geo_slope_rows, w, count_first)) {
                if (pending == 0) return R.block(3), finish(0);
                R.block(4);
                if (pending & (ABOVE | BELOW)) {
                    if (pending & ABOVE) {
                        clip_top(R, r, w);
                        R.block(2);  // the below bit's test and jump
                    }
                    if (pending & BELOW) {
                        // The last row (load, DEC), the rows below it
                        // (load, subtract), its store, the direction's load
                        // and its high byte cleared: where the jump through
                        // the table is a point of its own, a stretch before
                        // it, else one with it.
                        if constexpr (has_points<P>) R.block(BOTTOM_START);
                        const int16_t last = s16(w.ymax() - 1);
                        const int16_t n = s16(r.end_y - last);
                        r.end_y = last;
                        bottom(r.direction, n, last, !has_points<P>);
                    }
                    return after_rows();
                }
                return columns(pending);
            }
            if (uint16_t refused = reduce_from_here()) return rejected(refused);
            restart();
        }
    }

    // The jump back to the region test after a reduction: its poll at the
    // test's own address where that is an entry (the Tandy program's).
    void restart() const { R.poll(place(Point::outcode)); }

    uint16_t reduce_from_here() {
        pass(Point::reduce);
        return reduce(R, r, w, place(Point::reduce));
    }
};

// The record as a far call to a point finds it: each field is taken from it
// at its first use (no store).
inline void load(Rec<true>& r) {
    for (auto* f : {&r.frac_x, &r.frac_y, &r.slope}) f->unread = true;
    for (auto* f : {&r.start_x, &r.start_y, &r.end_x, &r.end_y, &r.count, &r.cut_lb, &r.cut_la, &r.cut_rb, &r.cut_ra})
        f->unread = true;
    for (auto* f : {&r.direction, &r.reject}) f->unread = true;
}

// Where a program names no place for the divisions, the entry the running
// routine was entered at stands in for each.
template <class P>
Window<P::page_mapping> window_of(const Here<P>& R) {
    Window<P::page_mapping> w{R.cs, P::cs::ctx_current, Here<P>::at(P::Rid::geo_clip_edge).off, {}};
    for (int d = 0; d < DIVISIONS; d++) {
        if constexpr (requires { P::cs::geo_clip_divisions; })
            w.divisions[d] = P::cs::geo_clip_divisions[d];
        else
            w.divisions[d] = R.entry;
    }
    return w;
}

// The body both front entries share (from 1Ah past the first entry): AX is 0
// when the record describes what is left to draw, else the reject's region
// bits. Its set-up stands at the program's own place for it, where the
// program gives one, else at the entry the body was reached from: the
// record's pointer loaded, the word of code and rejection byte stored, a
// register cleared and the six words stored with it, the four coordinates
// loaded, the rows compared with the jump to the swapped order, the four
// ends stored (the swapped order's jump on), and the equal rows' jump, a
// horizontal line's jump on to its path.
template <class P>
void clip_body(Here<P>& R, uint8_t mode) {
    Ip setup{R.entry};
    if constexpr (requires { P::cs::geo_clip_setup; }) setup = Ip{P::cs::geo_clip_setup};
    // The stretch's charge depends on the rows, which it loads only after its
    // stores: the host picks it by a look through the peek.
    const uint16_t arg_y1 = R.arg_off(Y1), arg_y2 = R.arg_off(Y2);
    const bool horizontal = R.peek_word(cpu_regs.SS, arg_y1) == R.peek_word(cpu_regs.SS, arg_y2);
    R.block(horizontal ? 21 : 20, setup);
    R.set_local_byte(MODE, mode);
    const uint16_t at = R.arg(RECORD);
    cpu_regs.SI = at;
    Clipper<P, false> c{R, at, mode, false, window_of(R), Point::front};
    auto& r = c.r;
    // The set-up's stores into the record, in their order: code 255 with a
    // rejection byte of 0 as one word at +18; the two fractions and the four
    // cut counts cleared; then the four coordinates loaded and the ends
    // stored, ordered by y.
    R.set_ds_word(uint16_t(at + line_rec::direction), line_rec::NONE);
    r.direction.v = line_rec::NONE, r.reject.v = 0;
    for (auto* f : {&r.frac_x, &r.frac_y}) *f = 0;
    for (auto* f : {&r.cut_lb, &r.cut_la, &r.cut_rb, &r.cut_ra}) *f = 0;
    int16_t x1 = int16_t(R.arg(X1)), y1 = int16_t(R.arg(Y1)), x2 = int16_t(R.arg(X2)), y2 = int16_t(R.arg(Y2));
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    r.start_x = x1, r.start_y = y1, r.end_x = x2, r.end_y = y2;
    if (y1 == y2) return c.horizontal(y1, x1, x2);
    c.from_outcode();
}

// A far call to one of the points: the rest of the body on the clipper's
// frame and the registers its flow holds there, charged as the flow charges
// it from there; it returns to the clipper's caller.
template <class P>
void resume(Here<P>& R, Point p) {
    const uint16_t at = cpu_regs.SI;
    Clipper<P, true> c{R, at, 0, true, window_of(R), p};
    load(c.r);
    switch (p) {
    case Point::outcode: return c.from_outcode();
    case Point::bottom: {
        c.bottom(cpu_regs.BX, int16_t(cpu_regs.CX), int16_t(cpu_regs.DX));
        return c.after_rows();
    }
    case Point::reject: return c.rejected(uint8_t(cpu_regs.DX));
    case Point::horizontal: return c.horizontal(int16_t(cpu_regs.AX), int16_t(cpu_regs.CX), int16_t(cpu_regs.DX));
    case Point::reduce:
        if (uint16_t refused = c.reduce_from_here()) return c.rejected(refused);
        c.restart();
        return c.from_outcode();
    default: return;
    }
}

}  // namespace geo_clip_detail

// Each entry builds the frame (PUSH BP, MOV BP,SP, SUB SP,4, PUSH SI, PUSH
// DI) and sets its mode byte; the edge's entry then jumps to the shared
// body, into which the line's entry runs on.
template <class P>
void geo_clip_edge() {
    Here<P> R{P::Rid::geo_clip_edge};
    R.enter(4);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(7);
    geo_clip_detail::clip_body(R, 1);
}

template <class P>
void geo_clip_line() {
    Here<P> R{P::Rid::geo_clip_line};
    R.enter(4);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(6);
    geo_clip_detail::clip_body(R, 0);
}

// Clips the line into a record of its own frame and draws what is left.
// After the clipper: ADD SP,10, the test of AX and its jump; then the test
// of the count and its jump; then the record's address pushed and the
// drawer called. The drawn line's way out removes the drawer's argument
// (ADD SP,2, whose flags the return keeps) before MOV SP,BP; POP BP; RETF,
// where a line not drawn joins it with its test's flags.
template <class P>
void poly_draw_line() {
    Here<P> R{P::Rid::poly_draw_line};
    R.enter(line_rec::BYTES);
    R.block(13);  // PUSH CS with the call
    const uint16_t rec = R.local_addr(-int(line_rec::BYTES));
    R.set_word_at(cpu_regs.SS, uint16_t(rec + line_rec::colour), R.arg(4));
    // pushed from the last: the record, then y2, x2, y1, x1
    const uint16_t y2 = R.arg(3);
    const uint16_t x2 = R.arg(2);
    const uint16_t y1 = R.arg(1);
    const uint16_t x1 = R.arg(0);
    R.call_far(P::Rid::geo_clip_line, x1, y1, x2, y2, rec);
    R.block(3);
    kit_or16(cpu_regs.AX, cpu_regs.AX);
    if (cpu_regs.AX != 0) {
        R.block(3);
        return R.leave_ret_far();
    }
    R.block(2);
    const uint16_t count = R.word_at(cpu_regs.SS, uint16_t(rec + line_rec::count));
    kit_sub16(count, 0);
    if (int16_t(count) <= 0) {
        R.block(3);
        return R.leave_ret_far();
    }
    R.block(4);  // PUSH CS with the call
    R.call_far(P::Rid::gfx_draw_line, rec);
    R.block(4);
    kit_add16(uint16_t(cpu_regs.SP - 2), 2);
    R.leave_ret_far();
}

// The Tandy program's points inside the clipper, each the rest of the body
// from its address.
template <class P>
void geo_clip_outcode_tandy() {
    Here<P> R{P::Rid::geo_clip_outcode_tandy};
    geo_clip_detail::resume(R, geo_clip_detail::Point::outcode);
}

template <class P>
void geo_clip_bottom_tandy() {
    Here<P> R{P::Rid::geo_clip_bottom_tandy};
    geo_clip_detail::resume(R, geo_clip_detail::Point::bottom);
}

template <class P>
void geo_clip_reject_tandy() {
    Here<P> R{P::Rid::geo_clip_reject_tandy};
    geo_clip_detail::resume(R, geo_clip_detail::Point::reject);
}

template <class P>
void geo_clip_horizontal_tandy() {
    Here<P> R{P::Rid::geo_clip_horizontal_tandy};
    geo_clip_detail::resume(R, geo_clip_detail::Point::horizontal);
}

template <class P>
void geo_clip_reduce_tandy() {
    Here<P> R{P::Rid::geo_clip_reduce_tandy};
    geo_clip_detail::resume(R, geo_clip_detail::Point::reduce);
}
