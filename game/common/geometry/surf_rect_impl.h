// Rectangles and the update list (see surf_rect.h). Included only by the
// file of each program that instantiates it.
#pragma once

#include <algorithm>

#include "game/common/geometry/surf_rect.h"
#include "game/kit/routine.h"

namespace surf_rect_detail {

constexpr uint16_t X0 = 0, Y0 = 2, X1 = 4, Y1 = 6, RECT = 8;
constexpr uint16_t LIST_ROOM = 48;  // entries of the update list

template <class P>
int16_t field(Here<P>& R, uint16_t rect, uint16_t f) { return int16_t(R.ds_word(uint16_t(rect + f))); }
template <class P>
void set_field(Here<P>& R, uint16_t rect, uint16_t f, int16_t v) { R.set_ds_word(uint16_t(rect + f), uint16_t(v)); }

// The routines with a Rect pair and a flag result: AX set, then POP DI;
// POP SI; POP BP; RETF.
template <class P>
void end_with(Here<P>& R, bool result) {
    R.block(5);
    cpu_regs.AX = result ? 1 : 0;
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void begin(Here<P>& R, uint16_t locals = 0) {
    R.enter(locals);
    R.push_regs(Reg::SI, Reg::DI);
}

}  // namespace surf_rect_detail

// Empties the update list: the count, then the end.
template <class P>
void surf_reset_update_list() {
    Here<P> R{P::Rid::surf_reset_update_list};
    R.block(3);
    R.set_ds_word(P::ds::update_count, 0);
    R.set_ds_word(P::ds::update_list_end, P::ds::update_list);
    R.ret_far();
}

// AX = 1 when the outer Rect contains the inner one; the tests stop at the first that fails.
template <class P>
void surf_rect_contains() {
    using namespace surf_rect_detail;
    Here<P> R{P::Rid::surf_rect_contains};
    begin(R);
    uint16_t outer = R.arg(0), inner = R.arg(1);
    R.block(4);
    bool in = field(R, outer, X1) >= field(R, inner, X1);
    if (in) R.block(3), in = field(R, outer, X0) <= field(R, inner, X0);
    if (in) R.block(3), in = field(R, outer, Y0) <= field(R, inner, Y0);
    if (in) R.block(3), in = field(R, outer, Y1) >= field(R, inner, Y1);
    end_with(R, in);
}

namespace surf_rect_detail {

// Whether the words at a + f and b + f are equal, a's read first.
template <class P>
bool same(Here<P>& R, uint16_t a, uint16_t b, uint16_t f) {
    const int16_t first = field(R, a, f);
    return first == field(R, b, f);
}

}  // namespace surf_rect_detail

// AX = 1 when src continues dst straight down or up over the same columns:
// dst then grows to cover it. The rows that meet are compared first; the
// columns are read only then, x0 before x1, each of dst before src's.
template <class P>
void surf_rect_try_merge() {
    using namespace surf_rect_detail;
    Here<P> R{P::Rid::surf_rect_try_merge};
    begin(R);
    uint16_t dst = R.arg(0), src = R.arg(1);
    R.block(4);
    bool merged = false;
    auto same_columns = [&] { return same(R, dst, src, X0) && same(R, dst, src, X1); };
    const int16_t dst_y1 = field(R, dst, Y1);
    if (dst_y1 == field(R, src, Y0)) {
        R.block(6);
        if (same_columns()) set_field(R, dst, Y1, field(R, src, Y1)), merged = true;
    } else if (const int16_t dst_y0 = field(R, dst, Y0); dst_y0 == field(R, src, Y1)) {
        R.block(8);
        if (same_columns()) set_field(R, dst, Y0, field(R, src, Y0)), merged = true;
    }
    end_with(R, merged);
}

// AX = 1 when the two Rects share an area; touching edges do not.
template <class P>
void surf_rects_overlap() {
    using namespace surf_rect_detail;
    Here<P> R{P::Rid::surf_rects_overlap};
    begin(R);
    uint16_t a = R.arg(0), b = R.arg(1);
    R.block(4);
    bool over = field(R, a, X1) > field(R, b, X0);
    if (over) R.block(3), over = field(R, b, X1) > field(R, a, X0);
    if (over) R.block(3), over = field(R, a, Y0) < field(R, b, Y1);
    if (over) R.block(3), over = field(R, a, Y1) > field(R, b, Y0);
    end_with(R, over);
}

// Clamps the Rect in place to the view edges; only fields that change are written.
template <class P>
void surf_clamp_rect_to_view() {
    using namespace surf_rect_detail;
    Here<P> R{P::Rid::surf_clamp_rect_to_view};
    // Its 50 bytes hold no saved registers: PUSH BP; MOV BP,SP; MOV BX,[BP+6];
    // for each edge MOV AX with the view's, CMP with the field, the jump
    // past the store and the store; POP BP; RETF. BX = r and AX = the view's
    // bottom are left, with the flags of the last comparison.
    R.enter(0);
    cpu_regs.BX = R.arg(0);
    const uint16_t r = cpu_regs.BX;
    R.block(3);
    auto edge = [&](uint16_t f, uint16_t view, bool low) {
        R.block(3);
        cpu_regs.AX = R.ds_word(view);
        const uint16_t w = R.ds_word(uint16_t(r + f));
        kit_sub16(w, cpu_regs.AX);
        if (low ? int16_t(w) < int16_t(cpu_regs.AX) : int16_t(w) > int16_t(cpu_regs.AX)) {
            R.block(1);
            R.set_ds_word(uint16_t(r + f), cpu_regs.AX);
        }
    };
    edge(X0, P::ds::view_x, true);
    edge(Y0, P::ds::view_y, true);
    edge(X1, P::ds::view_right, false);
    edge(Y1, P::ds::view_bottom, false);
    R.block(2);
    R.leave_ret_far();
}

// dst = the bounding Rect of a and b, field by field (y0, x0, y1, x1), each
// read just before it is written, so dst may be a or b.
template <class P>
void surf_rect_union() {
    using namespace surf_rect_detail;
    Here<P> R{P::Rid::surf_rect_union};
    begin(R);
    uint16_t a = R.arg(0), b = R.arg(1), dst = R.arg(2);
    R.block(16);
    set_field(R, dst, Y0, std::min(field(R, a, Y0), field(R, b, Y0)));
    set_field(R, dst, X0, std::min(field(R, a, X0), field(R, b, X0)));
    set_field(R, dst, Y1, std::max(field(R, a, Y1), field(R, b, Y1)));
    set_field(R, dst, X1, std::max(field(R, a, X1), field(R, b, X1)));
    R.block(4);  // POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Removes the entry at e: the following entries move down one slot.
template <class P>
void surf_update_list_remove() {
    using namespace surf_rect_detail;
    Here<P> R{P::Rid::surf_update_list_remove};
    begin(R);
    uint16_t e = R.arg(0);
    R.block(4);
    while (e < uint16_t(R.ds_word(P::ds::update_list_end) - RECT)) {
        R.block(4);
        cpu_regs.ES = cpu_regs.DS;
        cpu_regs.SI = uint16_t(e + RECT);
        cpu_regs.DI = e;
        cpu_regs.CX = RECT / 2;
        cpu_regs.DF = 0;
        R.rep_movsw();
        e = uint16_t(e + RECT);
        R.poll();
    }
    R.block(8);  // the last test and its jump; the end and the count taken down; POP DI; POP SI; POP BP; RETF
    R.set_ds_word(P::ds::update_list_end, uint16_t(R.ds_word(P::ds::update_list_end) - RECT));
    R.set_ds_word(P::ds::update_count, uint16_t(R.ds_word(P::ds::update_count) - 1));
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Adds r to the update list: dropped outside the view or inside an entry,
// cut into bands with the first entry it overlaps, merged into an entry it
// continues vertically, else appended; with the list's 48 entries in use
// the last one is widened to take it in.
template <class P>
void surf_update_list_add() {
    using namespace surf_rect_detail;
    Here<P> R{P::Rid::surf_update_list_add};
    // Frame of 30 bytes: T at -8, M at -16, B at -24, T present at -26, B
    // present at -28.
    constexpr int T = -8, M = -16, B = -24, HAS_T = -26, HAS_B = -28;
    begin(R, 30);
    uint16_t r = R.arg(0);
    auto done = [&] {  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
        R.block(5);
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    R.block(5);  // PUSH CS with the call
    R.call_far(P::Rid::surf_rects_overlap, P::ds::view_rect, r);
    if (cpu_regs.AX == 0) return R.block(1), done();
    R.block(3);  // PUSH CS with the call
    R.call_far(P::Rid::surf_clamp_rect_to_view, r);

    for (uint16_t e = P::ds::update_list; e < R.ds_word(P::ds::update_list_end); e = uint16_t(e + RECT)) {
        R.block(6);  // PUSH CS with the call
        R.call_far(P::Rid::surf_rect_contains, e, r);
        if (cpu_regs.AX == 1) return R.block(1), done();
        R.poll();
    }
    for (uint16_t e = P::ds::update_list; e < R.ds_word(P::ds::update_list_end); e = uint16_t(e + RECT)) {
        R.block(6);  // PUSH CS with the call
        R.call_far(P::Rid::surf_rects_overlap, e, r);
        if (cpu_regs.AX == 1) {
            uint16_t t = R.local_addr(T), m = R.local_addr(M), b = R.local_addr(B);
            auto copy = [&](uint16_t to, uint16_t from) {
                for (uint16_t k = 0; k < RECT; k = uint16_t(k + 2)) R.set_ds_word(uint16_t(to + k), R.ds_word(uint16_t(from + k)));
            };
            R.block(12);
            copy(m, e);
            R.set_local(HAS_T, 1);
            if (field(R, r, Y0) > field(R, e, Y0)) {
                copy(t, e), set_field(R, t, Y1, field(R, r, Y0)), set_field(R, m, Y0, field(R, r, Y0));
            } else if (field(R, r, Y0) < field(R, e, Y0)) {
                copy(t, r), set_field(R, t, Y1, field(R, e, Y0));
            } else {
                R.set_local(HAS_T, 0);
            }
            R.block(12);
            R.set_local(HAS_B, 1);
            if (field(R, r, Y1) < field(R, e, Y1)) {
                copy(b, e), set_field(R, b, Y0, field(R, r, Y1)), set_field(R, m, Y1, field(R, r, Y1));
            } else if (field(R, r, Y1) > field(R, e, Y1)) {
                copy(b, r), set_field(R, b, Y0, field(R, e, Y1));
            } else {
                R.set_local(HAS_B, 0);
            }
            R.block(11);  // PUSH CS with the call
            set_field(R, m, X0, std::min(field(R, r, X0), field(R, e, X0)));
            set_field(R, m, X1, std::max(field(R, r, X1), field(R, e, X1)));
            R.call_far(P::Rid::surf_update_list_remove, e);
            R.block(4);  // PUSH CS with the call
            if (R.local(HAS_T)) R.call_far(P::Rid::surf_update_list_add, t);
            R.block(4);  // PUSH CS with the call
            R.call_far(P::Rid::surf_update_list_add, m);
            R.block(4);  // PUSH CS with the call
            if (R.local(HAS_B)) R.call_far(P::Rid::surf_update_list_add, b);
            return R.block(1), done();
        }
        R.poll();
    }
    for (uint16_t e = P::ds::update_list; e < R.ds_word(P::ds::update_list_end); e = uint16_t(e + RECT)) {
        R.block(6);  // PUSH CS with the call
        R.call_far(P::Rid::surf_rect_try_merge, e, r);
        if (cpu_regs.AX == 1) return R.block(1), done();
        R.poll();
    }
    R.block(8);
    uint16_t end = R.ds_word(P::ds::update_list_end);
    if (R.ds_word(P::ds::update_count) >= LIST_ROOM) {
        const uint16_t last = uint16_t(P::ds::update_list + RECT * (LIST_ROOM - 1));
        set_field(R, last, Y0, std::min(field(R, last, Y0), field(R, r, Y0)));
        set_field(R, last, X0, std::min(field(R, last, X0), field(R, r, X0)));
        set_field(R, last, Y1, std::max(field(R, last, Y1), field(R, r, Y1)));
        set_field(R, last, X1, std::max(field(R, last, X1), field(R, r, X1)));
        return done();
    }
    for (uint16_t k = 0; k < RECT; k = uint16_t(k + 2)) R.set_ds_word(uint16_t(end + k), R.ds_word(uint16_t(r + k)));
    R.set_ds_word(P::ds::update_list_end, uint16_t(end + RECT));
    R.set_ds_word(P::ds::update_count, uint16_t(R.ds_word(P::ds::update_count) + 1));
    done();
}
