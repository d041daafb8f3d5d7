// Rectangles and the update list (see surf_rect.h). Included only by the
// file of each program that instantiates it.
#pragma once

#include <algorithm>
#include <utility>

#include "game/common/geometry/surf_rect.h"
#include "game/kit/routine.h"

namespace surf_rect_detail {

constexpr uint16_t X0 = 0, Y0 = 2, X1 = 4, Y1 = 6, RECT = 8;
constexpr uint16_t LIST_ROOM = 48;  // entries of the update list

template <class P>
int16_t field(Here<P>& R, uint16_t rect, uint16_t f) { return int16_t(R.ds_word(uint16_t(rect + f))); }
template <class P>
void set_field(Here<P>& R, uint16_t rect, uint16_t f, int16_t v) { R.set_ds_word(uint16_t(rect + f), uint16_t(v)); }

// The words at a + fa and b + fb compared, a's read first (MOV AX, then
// the CMP): -1, 0 or 1 as a's is less, equal or greater, signed.
template <class P>
int order(Here<P>& R, uint16_t a, uint16_t fa, uint16_t b, uint16_t fb) {
    const int16_t first = field(R, a, fa);
    const int16_t second = field(R, b, fb);
    return first < second ? -1 : first > second ? 1 : 0;
}

// dst := the bounding Rect of a and b, field by field (y0, x0, y1, x1),
// each read just before it is written: MOV AX with a's word, CMP with b's,
// the jump past b's MOV AX where a's is kept, the store.
template <class P>
void bound(Here<P>& R, uint16_t a, uint16_t b, uint16_t dst) {
    for (const auto& [f, lower] : {std::pair{Y0, true}, {X0, true}, {Y1, false}, {X1, false}}) {
        const int16_t from_a = field(R, a, f), from_b = field(R, b, f);
        const bool keep_a = lower ? from_a <= from_b : from_a >= from_b;
        R.block(keep_a ? 4 : 5);
        set_field(R, dst, f, keep_a ? from_a : from_b);
    }
}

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
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; the two pointers loaded; each
    // test a MOV AX, a CMP and its jump.
    R.block(6 + 3);
    bool in = order(R, outer, X1, inner, X1) >= 0;
    if (in) R.block(3), in = order(R, outer, X0, inner, X0) <= 0;
    if (in) R.block(3), in = order(R, outer, Y0, inner, Y0) <= 0;
    if (in) R.block(3), in = order(R, outer, Y1, inner, Y1) >= 0;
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
    // The frame and the two pointers as in the containment test; each
    // comparison a MOV AX, a CMP and its jump, the merge's store a MOV AX
    // and a MOV.
    R.block(6 + 3);
    bool merged = false;
    auto same_columns = [&] {
        R.block(3);
        if (!same(R, dst, src, X0)) return false;
        R.block(3);
        return same(R, dst, src, X1);
    };
    const int16_t dst_y1 = field(R, dst, Y1);
    if (dst_y1 == field(R, src, Y0)) {
        // The store, then the JMP past the other edge's test to the answer.
        if (same_columns()) R.block(2 + 1), set_field(R, dst, Y1, field(R, src, Y1)), merged = true;
    } else {
        R.block(3);
        if (const int16_t dst_y0 = field(R, dst, Y0); dst_y0 == field(R, src, Y1))
            if (same_columns()) R.block(2), set_field(R, dst, Y0, field(R, src, Y0)), merged = true;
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
    R.block(6 + 3);  // the frame, the two pointers, the first test
    bool over = order(R, a, X1, b, X0) > 0;
    if (over) R.block(3), over = order(R, b, X1, a, X0) > 0;
    if (over) R.block(3), over = order(R, a, Y0, b, Y1) < 0;
    if (over) R.block(3), over = order(R, a, Y1, b, Y0) > 0;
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
    // bottom are left, with the flags of the last comparison. The x0 edge's
    // CMP and MOV through [BX] are two bytes each, the others' three, so
    // each jump past a store lands on the next edge's MOV AX, 0Fh, 1Ah and
    // 25h in, and the last on POP BP, 30h in.
    R.enter(0);
    cpu_regs.BX = R.arg(0);
    const uint16_t r = cpu_regs.BX;
    R.block(3);
    auto edge = [&](uint16_t f, uint16_t view, bool low, Ip at) {
        R.block(3, at);
        cpu_regs.AX = R.ds_word(view);
        const uint16_t w = R.ds_word(uint16_t(r + f));
        kit_sub16(w, cpu_regs.AX);
        if (low ? int16_t(w) < int16_t(cpu_regs.AX) : int16_t(w) > int16_t(cpu_regs.AX)) {
            R.block(1);
            R.set_ds_word(uint16_t(r + f), cpu_regs.AX);
        }
    };
    auto in = [&R](uint16_t d) { return Ip{uint16_t(R.entry + d)}; };
    edge(X0, P::ds::view_x, true, Ip{R.entry});
    edge(Y0, P::ds::view_y, true, in(0x0F));
    edge(X1, P::ds::view_right, false, in(0x1A));
    edge(Y1, P::ds::view_bottom, false, in(0x25));
    R.block(2, in(0x30));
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
    R.block(7);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; the three pointers loaded
    bound(R, a, b, dst);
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
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; e into BX; the JMP to the test
    // at the loop's foot: MOV AX with the end, SUB AX,8, CMP, the jump.
    // Each jump the test takes back into a pass is a poll, the first pass's
    // included; the test that fails polls no more.
    R.block(6 + 4);
    while (e < uint16_t(R.ds_word(P::ds::update_list_end) - RECT)) {
        R.poll();
        // LEA SI,[BX+8], MOV DI,BX, PUSH DS, POP ES, MOV CX,4, CLD, REP
        // MOVSW; ADD BX,8; the test again.
        R.block(8 + 4);
        cpu_regs.ES = cpu_regs.DS;
        cpu_regs.SI = uint16_t(e + RECT);
        cpu_regs.DI = e;
        cpu_regs.CX = RECT / 2;
        cpu_regs.DF = 0;
        R.rep_movsw();
        e = uint16_t(e + RECT);
    }
    R.block(6);  // the end and the count taken down; POP DI; POP SI; POP BP; RETF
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
    // PUSH BP, MOV BP,SP, SUB SP,1Eh, PUSH SI, PUSH DI; r into SI; r and
    // view_rect pushed (PUSH SI; MOV AX, PUSH AX); PUSH CS and the near CALL.
    R.block(11);
    R.call_far(P::Rid::surf_rects_overlap, P::ds::view_rect, r);
    R.block(3);  // ADD SP,4; OR AX,AX and its jump
    if (cpu_regs.AX == 0) return done();
    R.block(3);  // r pushed, PUSH CS, the CALL
    R.call_far(P::Rid::surf_clamp_rect_to_view, r);
    R.block(1);  // ADD SP,2

    // Each walk over the list: DI := its start, the JMP to the test at the
    // loop's foot (CMP DI with the end, the jump back); a pass pushes r and
    // DI and makes the call (PUSH CS, CALL), takes the words off, tests AX
    // for 1 and steps DI by 8. Each jump the test takes back into a pass
    // is a poll, the first pass's included; the test that fails polls no
    // more.
    auto walk = [&](typename P::Rid test, auto&& found) {
        R.block(4);
        for (uint16_t e = P::ds::update_list; e < R.ds_word(P::ds::update_list_end); e = uint16_t(e + RECT)) {
            R.poll();
            R.block(4);
            R.call_far(test, e, r);
            R.block(3);
            if (cpu_regs.AX == 1) return found(e), true;
            R.block(3);
        }
        return false;
    };
    if (walk(P::Rid::surf_rect_contains, [&](uint16_t) { done(); })) return;
    auto bands = [&](uint16_t e) {
        uint16_t t = R.local_addr(T), m = R.local_addr(M), b = R.local_addr(B);
        // A Rect copied a word at a time (MOV AX, MOV each); a field set
        // from another (MOV AX, MOV).
        auto copy = [&](uint16_t to, uint16_t from) {
            R.block(8);
            for (uint16_t k = 0; k < RECT; k = uint16_t(k + 2)) R.set_ds_word(uint16_t(to + k), R.ds_word(uint16_t(from + k)));
        };
        auto set = [&](uint16_t rect, uint16_t f, int16_t v) {
            R.block(2);
            set_field(R, rect, f, v);
        };
        copy(m, e);
        // T's flag set to 1; r.y0 against e.y0 (MOV AX, CMP, the jump),
        // then against it again for the other way (CMP, the jump).
        // r's word stays in AX for the second compare, e's is read at each.
        R.block(4);
        R.set_local(HAS_T, 1);
        const int16_t ry0 = field(R, r, Y0);
        const int16_t ey0 = field(R, e, Y0);
        if (ry0 > ey0) {
            copy(t, e), set(t, Y1, field(R, r, Y0)), set(m, Y0, field(R, r, Y0));
            R.block(1);  // the JMP past the other ways
        } else {
            R.block(2);
            if (ry0 < field(R, e, Y0)) {
                copy(t, r), set(t, Y1, field(R, e, Y0));
                R.block(1);
            } else {
                R.block(1);  // the flag cleared
                R.set_local(HAS_T, 0);
            }
        }
        R.block(4);
        R.set_local(HAS_B, 1);
        const int16_t ry1 = field(R, r, Y1);
        const int16_t ey1 = field(R, e, Y1);
        if (ry1 < ey1) {
            copy(b, e), set(b, Y0, field(R, r, Y1)), set(m, Y1, field(R, r, Y1));
            R.block(1);
        } else {
            R.block(2);
            if (ry1 > field(R, e, Y1)) {
                copy(b, r), set(b, Y0, field(R, e, Y1));
                R.block(1);
            } else {
                R.block(1);
                R.set_local(HAS_B, 0);
            }
        }
        // M's columns: MOV AX with r's, CMP with e's, the jump past e's MOV
        // AX where r's is kept, the store; e pushed, PUSH CS, the CALL.
        const int16_t rx0 = field(R, r, X0), ex0 = field(R, e, X0);
        R.block(rx0 <= ex0 ? 4 : 5);
        set_field(R, m, X0, std::min(rx0, ex0));
        const int16_t rx1 = field(R, r, X1), ex1 = field(R, e, X1);
        R.block(rx1 >= ex1 ? 4 : 5);
        set_field(R, m, X1, std::max(rx1, ex1));
        R.block(3);
        R.call_far(P::Rid::surf_update_list_remove, e);
        // ADD SP,2; T's flag tested (CMP, the jump); each band (LEA, PUSH),
        // PUSH CS and the CALL, and ADD SP,2 after it.
        R.block(3);
        if (R.local(HAS_T)) R.block(4), R.call_far(P::Rid::surf_update_list_add, t), R.block(1);
        R.block(4);
        R.call_far(P::Rid::surf_update_list_add, m);
        R.block(3);
        if (R.local(HAS_B)) R.block(4), R.call_far(P::Rid::surf_update_list_add, b), R.block(1);
        done();
    };
    if (walk(P::Rid::surf_rects_overlap, bands)) return;
    if (walk(P::Rid::surf_rect_try_merge, [&](uint16_t) { done(); })) return;
    // The count's CMP with 48 and its jump; the end is read on the append's way.
    R.block(2);
    if (R.ds_word(P::ds::update_count) >= LIST_ROOM) {
        // The last entry widened field by field, as the union does it.
        const uint16_t last = uint16_t(P::ds::update_list + RECT * (LIST_ROOM - 1));
        bound(R, last, r, last);
        R.block(1);  // the JMP to the way out
        return done();
    }
    // r copied to the end as the removal moves its entries (MOV DI with
    // the end, PUSH DS, POP ES, MOV CX,4, CLD, REP MOVSW), the end moved
    // on and the count stepped.
    R.block(8);
    const uint16_t end = R.ds_word(P::ds::update_list_end);
    cpu_regs.ES = cpu_regs.DS;
    cpu_regs.SI = r;
    cpu_regs.DI = end;
    cpu_regs.CX = RECT / 2;
    cpu_regs.DF = 0;
    R.rep_movsw();
    R.set_ds_word(P::ds::update_list_end, uint16_t(end + RECT));
    R.set_ds_word(P::ds::update_count, uint16_t(R.ds_word(P::ds::update_count) + 1));
    done();
}
