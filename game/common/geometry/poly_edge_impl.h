// The polygon edge walkers (see poly_edge.h). Included only by the module
// file that instantiates them.
#pragma once

#include <cstdint>

#include "game/common/gfx_cells.h"
#include "game/common/geometry/poly_edge.h"

namespace poly_edge_detail {

// The polygon fill's frame, which the walkers share (BP is the fill's).
constexpr int MODE = -10, CLIP_FLAG = -12, TABLE1 = -24;
constexpr uint16_t TABLE2_DISTANCE = 0x3C0;  // 480 words

// The fields the walks take of the record at DS:SI before their rows (the
// slope is taken at each step, below).
struct Edge {
    uint16_t frac_x, frac_y;
    int16_t start_x, start_y, count;
    uint16_t direction;
};

inline uint16_t table1(const auto& R) { return R.local(TABLE1); }

// The record's slope, which each step of a steep row or a shallow pixel
// adds or subtracts from memory (no register holds it).
inline uint16_t slope_at(const auto& R) { return R.ds_word(uint16_t(cpu_regs.SI + line_rec::slope)); }

// The jumps on the direction code: the forward walk's and the backward
// walk's for each mode byte, where the program gives them; else the entry
// the walk was called at.
template <class P>
Ip forward_jump(const Here<P>& R) {
    return KIT_CS_PLACE(P, R, edge_forward_jump);
}
template <class P>
Ip backward_jump(const Here<P>& R, bool merge) {
    if constexpr (requires { P::cs::edge_backward_merge_jump; })
        return Ip{merge ? P::cs::edge_backward_merge_jump : P::cs::edge_backward_side_jump};
    return Ip{R.entry};
}

// n words of v into one table from row `row` on: the row's address, the
// value, the count and one REP STOSW. The address takes `address`
// instructions: a run before the edge's rows loads the start row, rounds it
// with its fraction (compared with 8000h, the carry taken in), takes n off,
// doubles it and adds the table (6); a run after them loads the end row,
// adds 1, doubles it and adds the table (4); a second table's run of the
// same rows takes the first's start kept and moved on to table 2 (2).
constexpr int ADDRESS_BEFORE = 6, ADDRESS_AFTER = 4, ADDRESS_TABLE2 = 2;
inline void fill_rows(const auto& R, uint16_t table, int16_t row, int16_t n, uint16_t v, int address) {
    R.block(address + 3);
    cpu_regs.DI = uint16_t(table + 2 * row);
    cpu_regs.CX = uint16_t(n);
    cpu_regs.AX = v;
    R.rep_stosw();
}

// A cut-off run's counter, loaded and tested (3); when it is above 0, what
// its rows' address takes, in its order: the start row, its fraction and the
// table for a run before the edge's rows, the end row and the table for one
// after them. The run's value is taken after its address.
struct CutRun {
    int16_t n, row;
    uint16_t t1;
};
inline bool read_cut_run(const auto& R, uint16_t counter, bool before, CutRun& run) {
    using namespace line_rec;
    auto w = [&R](uint16_t f) { return R.ds_word(uint16_t(cpu_regs.SI + f)); };
    R.block(3);
    run.n = int16_t(w(counter));
    if (run.n <= 0) return false;
    if (before) {
        const int16_t y = int16_t(w(start_y));
        const uint16_t fraction = w(frac_y);
        run.row = s16(y + (fraction >= 0x8000) - run.n);
    } else {
        run.row = s16(int16_t(w(end_y)) + 1);
    }
    run.t1 = table1(R);
    return true;
}

// The rows of an edge, in order: each visit gets the row's table-1 address
// and the edge's leftmost and rightmost x on it, and whether the row ended
// with a step on to the next row (a shallow edge's last row may not: its
// pixels run out first). Directions 0, 1 and 9 give no rows; a count of 0
// or less none either. Back edges poll. A direction above 9 is the
// jump-table stop at `jump`, the table's jump.
//
// The start row's address (start y loaded, doubled, the table added) and
// the jump on the direction (loaded, its high byte cleared, doubled, the
// jump) are 7; each case then loads what it steps: x (1); the rounded x and
// its fraction (two loads, the add of 8000h and the carry into x: 4); x and
// the rounded row's fraction (two loads, the add, the jump on its carry: 4,
// one more where the walk starts a row lower).
// A shallow edge's start: its y fraction rounded by a half, the walk a row
// lower on the carry; the fraction left is the walk's.
inline uint16_t shallow_start(const auto& R, const Edge& e) {
    const uint32_t start = uint32_t(e.frac_y) + 0x8000;
    R.block(start >> 16 ? 5 : 4);
    if (start >> 16) cpu_regs.DI = uint16_t(cpu_regs.DI + 2);  // the walk starts a row lower
    return uint16_t(start);
}

template <class P, class Visit>
void walk_rows_from(Here<P>& R, const Edge& e, uint16_t t1, Ip jump, Visit visit) {
    cpu_regs.DI = uint16_t(t1 + 2 * e.start_y);
    cpu_regs.CX = uint16_t(e.count);
    R.block(7);
    switch (e.direction) {
    case 0:
    case 1:
    case 9: return;
    case 2:
    case 3:
    case 4: {
        R.block(1);
        int16_t x = e.start_x;
        const int step = e.direction == 3 ? -1 : e.direction == 4 ? 1 : 0;
        for (int16_t n = e.count;;) {
            R.block(4);
            visit(x, x, true);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
            x = s16(x + step);
            if (--n <= 0) break;
            R.poll();
        }
        return;
    }
    case 5:
    case 6: {
        R.block(4);
        const uint32_t start = uint32_t(e.frac_x) + 0x8000;
        int16_t x = s16(e.start_x + int(start >> 16));
        uint16_t f = uint16_t(start);
        for (int16_t n = e.count;;) {
            R.block(6);
            visit(x, x, true);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
            const uint16_t slope = slope_at(R);
            if (e.direction == 5) {
                x = s16(x - (f < slope));
                f = uint16_t(f - slope);
            } else {
                uint32_t sum = uint32_t(f) + slope;
                f = uint16_t(sum);
                x = s16(x + int(sum >> 16));
            }
            if (--n <= 0) break;
            R.poll();
        }
        return;
    }
    case 7:
    case 8: {
        const int step = e.direction == 8 ? 1 : -1;
        uint16_t f = shallow_start(R, e);
        int16_t x = e.start_x, row_first = x;
        for (int16_t n = e.count;;) {
            R.block(6);
            const int16_t px = x;
            x = s16(x + step);
            uint32_t sum = uint32_t(f) + slope_at(R);
            f = uint16_t(sum);
            const bool last = --n <= 0;
            if ((sum >> 16) || last) {
                R.block(4);
                const bool ended = (sum >> 16) != 0;
                if (step > 0)
                    visit(row_first, px, ended);
                else
                    visit(px, row_first, ended);
                cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
                row_first = x;
            }
            if (last) break;
            R.poll();
        }
        return;
    }
    default: R.jump_table_out_of_range(uint16_t(2 * e.direction), jump);
    }
}

// The fields the mode-1 entry's steps take, each where its step takes it:
// the count first (none more when it is 0 or less), table 1 and the start
// row, the direction, then only what the direction's case walks by (x for
// 2 to 4, x and its fraction for 5 and 6, x and the row's fraction for 7
// and 8; the slope at each step). The cut counters are not taken.
// The backward walker takes its mode byte before the direction
// (`before_direction`). Returns false on the count's way out; the fields not
// taken stay 0.
inline bool read_walked_fields(const auto& R, Edge& e, uint16_t& t1, auto&& before_direction) {
    using namespace line_rec;
    auto w = [&R](uint16_t f) { return R.ds_word(uint16_t(cpu_regs.SI + f)); };
    e = Edge{};
    e.count = int16_t(w(count));
    if (e.count <= 0) return false;
    t1 = table1(R);
    e.start_y = int16_t(w(start_y));
    before_direction();
    e.direction = R.ds_byte(uint16_t(cpu_regs.SI + direction));
    if (e.direction >= 2 && e.direction <= 8) e.start_x = int16_t(w(start_x));
    if (e.direction == 5 || e.direction == 6) e.frac_x = w(frac_x);
    if (e.direction == 7 || e.direction == 8) e.frac_y = w(frac_y);
    return true;
}

// Side-fill of an edge of one x per row (directions 2 to 6): the rows are
// compared until the x leaves the row's range, left side first; from that
// row on the x goes into that side's table for every remaining row without
// a comparison (a vertical edge's rows in one REP STOSW). A compared row
// costs 2 + 2 and its step (2 for direction 2, 3 for 3 and 4, 4 for 5 and
// 6), a filled row 3 (3, 4) or 4 (5, 6).
template <class P>
void side_fill_rows(Here<P>& R, const Edge& e, uint16_t t1) {
    cpu_regs.DI = uint16_t(t1 + 2 * e.start_y);
    cpu_regs.CX = uint16_t(e.count);
    // The start row and the jump on the direction, as the walk's, and x
    // loaded (rounded, with its fraction, for 5 and 6).
    R.block(7 + (e.direction >= 5 ? 4 : 1));
    const uint16_t d = e.direction;
    int16_t x = e.start_x;
    uint16_t f = 0;
    if (d >= 5) {
        const uint32_t start = uint32_t(e.frac_x) + 0x8000;
        x = s16(e.start_x + int(start >> 16));
        f = uint16_t(start);
    }
    const uint32_t step_cost = d == 2 ? 2 : d <= 4 ? 3 : 4;
    auto step = [&] {
        cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
        if (d == 3) x = s16(x - 1);
        if (d == 4) x = s16(x + 1);
        if (d == 5) {
            const uint16_t slope = slope_at(R);
            x = s16(x - (f < slope));
            f = uint16_t(f - slope);
        }
        if (d == 6) {
            const uint32_t sum = uint32_t(f) + slope_at(R);
            f = uint16_t(sum);
            x = s16(x + int(sum >> 16));
        }
    };
    for (int16_t n = e.count;;) {
        uint16_t table = cpu_regs.DI;
        bool out = false;
        R.block(2);
        if (x < int16_t(R.ds_word(table))) {
            out = true;
        } else {
            R.block(2);
            table = uint16_t(cpu_regs.DI + TABLE2_DISTANCE);
            out = x > int16_t(R.ds_word(table));
        }
        if (out) {
            if (d == 2) {
                cpu_regs.DI = table;
                cpu_regs.CX = uint16_t(n);
                cpu_regs.AX = uint16_t(x);
                R.rep_stosw();
                return;
            }
            for (;;) {
                R.block(step_cost);
                R.set_ds_word(table, uint16_t(x));
                step();
                table = uint16_t(table + 2);
                if (--n <= 0) return;
                R.poll();
            }
        }
        R.block(step_cost);
        step();
        if (--n <= 0) return;
        R.poll();
    }
}

// Side-fill of a shallow edge (directions 7 and 8), pixel by pixel as the
// walk steps them: each pixel's x is compared with the row's table on the
// side of the row's first pixel (table 1 when x rises, table 2 when it
// falls), and a pixel that ends its row (its step carries) with the other;
// a last row cut short is held against its first pixel's side alone. The
// first compare that finds x outside commits the edge to that side from
// that pixel on: each remaining row of the edge gets that side's x, the
// row's first pixel's (written at that pixel) or its last's (at the pixel
// that ends the row, or the edge's last), without a comparison. Each
// compare is a CMP and its jump, each store a MOV, on top of the walk's
// pixel (6) and row end (4).
template <class P>
void side_fill_shallow(Here<P>& R, const Edge& e, uint16_t t1) {
    cpu_regs.DI = uint16_t(t1 + 2 * e.start_y);
    cpu_regs.CX = uint16_t(e.count);
    R.block(7);
    const bool rising = e.direction == 8;
    const int step = rising ? 1 : -1;
    uint16_t f = shallow_start(R, e);
    int16_t x = e.start_x;
    const uint16_t first_side = rising ? 0 : TABLE2_DISTANCE, last_side = rising ? TABLE2_DISTANCE : 0;
    // x before table 1's entry of the row, or past table 2's.
    auto outside = [&R, &x](uint16_t side) {
        R.block(2);
        const int16_t t = int16_t(R.ds_word(uint16_t(cpu_regs.DI + side)));
        return side == 0 ? t > x : t < x;
    };
    // The pixel's step on: true when it ends the row.
    auto carries = [&R, &f] {
        const uint32_t sum = uint32_t(f) + slope_at(R);
        f = uint16_t(sum);
        return (sum >> 16) != 0;
    };
    int16_t n = e.count;
    bool on_first = false;
    for (;;) {  // compared, up to the pixel that commits
        R.block(6);
        if (outside(first_side)) {
            on_first = true;
            break;
        }
        if (carries()) {
            R.block(4);
            if (outside(last_side)) break;
            cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
        }
        x = s16(x + step);
        if (--n <= 0) return;
        R.poll();
    }
    if (on_first) {  // from a row's first pixel: each row's first x
        for (bool row_start = true;;) {
            if (row_start) {
                R.block(1);
                R.set_ds_word(uint16_t(cpu_regs.DI + first_side), uint16_t(x));
            }
            row_start = carries();
            if (row_start) {
                R.block(4);
                cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
            }
            x = s16(x + step);
            if (--n <= 0) return;
            R.poll();
            R.block(6);
        }
    }
    // From the pixel that ended its row: each row's last x, the edge's
    // last row's at its last pixel.
    for (bool ends = true;;) {
        if (ends || n == 1) {
            R.block(1);
            R.set_ds_word(uint16_t(cpu_regs.DI + last_side), uint16_t(x));
        }
        if (ends) cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
        x = s16(x + step);
        if (--n <= 0) return;
        R.poll();
        R.block(6);
        ends = carries();
        if (ends) R.block(4);
    }
}

// The edge's own rows written into both tables (from the mode-1 entry on).
template <class P>
void forward_rows(Here<P>& R) {
    R.block(3, Ip{Here<P>::at(P::Rid::poly_span_edge_forward_mode1).off});
    Edge e;
    uint16_t t1 = 0;
    if (read_walked_fields(R, e, t1, [] {}))
        walk_rows_from(R, e, t1, forward_jump(R), [&R, &e](int16_t left, int16_t right, bool) {
            // A shallow edge writes its row's first pixel first: the right entry when x falls.
            if (e.direction == 7) R.set_ds_word(uint16_t(cpu_regs.DI + TABLE2_DISTANCE), uint16_t(right));
            R.set_ds_word(cpu_regs.DI, uint16_t(left));
            if (e.direction != 7) R.set_ds_word(uint16_t(cpu_regs.DI + TABLE2_DISTANCE), uint16_t(right));
        });
    R.block(1);
    R.ret_near();
}

}  // namespace poly_edge_detail

// The rows clipping cut away as empty markers of their side (xmin, xmin - 1)
// or (xmax, xmax - 1), then the edge's own rows.
template <class P>
void poly_span_edge_forward() {
    using namespace poly_edge_detail;
    Here<P> R{P::Rid::poly_span_edge_forward};
    R.block(4);
    using namespace line_rec;
    const struct {
        uint16_t counter, cell;
        bool before;
    } cuts[] = {{cut_left_before, draw_ctx::line_clip_x_min, true},
                {cut_right_before, draw_ctx::line_clip_x_max, true},
                {cut_left_after, draw_ctx::line_clip_x_min, false},
                {cut_right_after, draw_ctx::line_clip_x_max, false}};
    for (const auto& c : cuts) {
        CutRun run;
        if (!read_cut_run(R, c.counter, c.before, run)) continue;
        const uint16_t v = gfx_cell<P>(R, c.cell);
        fill_rows(R, run.t1, run.row, run.n, v, c.before ? ADDRESS_BEFORE : ADDRESS_AFTER);
        fill_rows(R, uint16_t(run.t1 + TABLE2_DISTANCE), run.row, run.n, uint16_t(v - 1), ADDRESS_TABLE2);
    }
    R.pass(P::Rid::poly_span_edge_forward_mode1);
    poly_edge_detail::forward_rows(R);
}

template <class P>
void poly_span_edge_forward_mode1() {
    Here<P> R{P::Rid::poly_span_edge_forward_mode1};
    poly_edge_detail::forward_rows(R);
}

// Merges the edge's rows into the tables: with the fill's mode byte 1 row by
// row; with 0 the edge commits to a side at the first row it leaves the
// range on and writes that side of every remaining row. Then, when the
// outline crosses the window, the cut-off rows as bounds of the window.
template <class P>
void poly_span_edge_backward() {
    using namespace poly_edge_detail;
    Here<P> R{P::Rid::poly_span_edge_backward};
    R.block(4);
    Edge e;
    uint16_t t1 = 0;
    uint8_t mode = 0;
    if (read_walked_fields(R, e, t1, [&R, &mode] { mode = R.local_byte(MODE); })) {
        if (e.direction == 0 || e.direction == 1 || e.direction == 9) {
            R.block(2);
            return R.ret_near();
        }
        auto t1_at = [] { return cpu_regs.DI; };
        auto t2_at = [] { return uint16_t(cpu_regs.DI + TABLE2_DISTANCE); };
        if (mode != 0) {
            // Each comparison with a table is a CMP and its jump, each store
            // a MOV; one x a row (2 to 6) jumps past the table-1 test after
            // a table-2 store.
            auto widen = [&R](uint16_t at, int16_t v, bool outside) {
                R.block(2);
                if (!outside) return;
                R.block(1);
                R.set_ds_word(at, uint16_t(v));
            };
            walk_rows_from(R, e, t1, backward_jump(R, true), [&](int16_t left, int16_t right, bool) {
                if (e.direction == 7) {  // the row's first pixel is its right end
                    widen(t2_at(), right, right > int16_t(R.ds_word(t2_at())));
                    widen(t1_at(), left, left < int16_t(R.ds_word(t1_at())));
                } else if (e.direction == 8) {
                    widen(t1_at(), left, left < int16_t(R.ds_word(t1_at())));
                    widen(t2_at(), right, right > int16_t(R.ds_word(t2_at())));
                } else if (right > int16_t(R.ds_word(t2_at()))) {
                    widen(t2_at(), right, true);
                    R.block(1);  // the JMP past the table-1 test
                } else {
                    R.block(2);  // x with table 2
                    widen(t1_at(), left, left < int16_t(R.ds_word(t1_at())));
                }
            });
        } else if (e.direction <= 6) {
            side_fill_rows(R, e, t1);
        } else if (e.direction <= 8) {
            side_fill_shallow(R, e, t1);
        } else {  // past the table: the jump's stop
            walk_rows_from(R, e, t1, backward_jump(R, false), [](int16_t, int16_t, bool) {});
        }
    }
    R.block(3);
    if (R.local_byte(CLIP_FLAG) != 0) {
        using namespace line_rec;
        const struct {
            uint16_t counter;
            bool before, right;
        } cuts[] = {{cut_left_before, true, false},
                    {cut_right_before, true, true},
                    {cut_left_after, false, false},
                    {cut_right_after, false, true}};
        // Each counter loaded and tested, as in the forward walk; a right
        // run's value is the window's last column.
        for (const auto& c : cuts) {
            CutRun run;
            if (!read_cut_run(R, c.counter, c.before, run)) continue;
            const uint16_t v = c.right ? uint16_t(gfx_cell<P>(R, draw_ctx::line_clip_x_max) - 1)
                                       : gfx_cell<P>(R, draw_ctx::line_clip_x_min);
            fill_rows(R, c.right ? uint16_t(run.t1 + TABLE2_DISTANCE) : run.t1, run.row, run.n, v,
                      c.before ? ADDRESS_BEFORE : ADDRESS_AFTER);
        }
    }
    R.block(1);
    R.ret_near();
}
