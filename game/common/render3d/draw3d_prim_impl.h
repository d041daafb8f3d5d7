// Model edges, faces and discs (see draw3d_prim.h). Included only by the
// file of each program that instantiates it.
//
// A point model is two DS arrays: view points (Vec3, 6 bytes, z the depth)
// and screen points (x, y, 4 bytes). A point is in front from the near
// depth on (z >= near, signed).
#pragma once

#include "game/common/geometry/draw_context.h"
#include "game/common/render3d/draw3d_prim.h"
#include "game/common/geometry/geo_fixmul.h"
#include "game/common/geometry/geo_angles.h"
#include "game/kit/routine.h"

namespace draw3d_prim_detail {

constexpr uint16_t FACE_POINTS = 10;  // the face's outline buffer

// An edge's two screen ends as their pushes take them, the last first: b's
// y and x, then a's.
struct Ends {
    uint16_t ax, ay, bx, by;
};
inline Ends pushed_ends(const auto& R, uint16_t a, uint16_t b) {
    Ends e{};
    e.by = R.ds_word(uint16_t(b + 2));
    e.bx = R.ds_word(b);
    e.ay = R.ds_word(uint16_t(a + 2));
    e.ax = R.ds_word(a);
    return e;
}

template <class P>
bool in_front(Here<P>& R, uint16_t view, uint16_t i) {
    // The point's depth loaded, then compared with the near depth.
    const int16_t z = s16(R.ds_word(uint16_t(view + 6 * i + 4)));
    return z >= s16(R.ds_word(P::ds::draw3d_near_depth));
}

// The point of front..back at the near depth, projected into `scr`; a
// face's entry takes `entry` more to make its address from the count.
template <class P>
void clip_point(Here<P>& R, uint16_t front, uint16_t back, uint16_t m, uint16_t scr, uint32_t entry = 0) {
    R.block(6);  // the depth, LEA and PUSH of M, back and front pushed; CALL
    R.call_far(P::Rid::geo_segment_at_depth, front, back, m, R.ds_word(P::ds::draw3d_near_depth));
    R.block(6 + entry);  // ADD SP,8; LEA and PUSH of the screen point and of M; CALL
    R.call_far(P::Rid::geo_project_point, m, scr);
    R.block(2);  // ADD SP,4; the end's pointer set to the local point
}

// The edge i-j clipped at the near plane: a and b become the DS offsets of
// its two screen ends (a clip point goes to the local `scr`); false when
// both ends lie behind. The view and screen arrays and i and j are the
// routine's first four argument words, read from the frame at each step
// that loads them.
// The frame (three) and each end's depth test, Q's first (its view point's
// address by MOV [j], MOV, IMUL, ADD [view] and MOV BX, the depth loaded and
// compared, the jump: eight); each end used as it is has its screen address
// kept (MOV [i or j], two SHLs, ADD [screen]), A's before B's.
template <class P>
bool clip_edge(Here<P>& R, uint16_t m, uint16_t scr, uint16_t& a, uint16_t& b) {
    const auto view_point = [&](int index_arg) {
        const uint16_t n = R.arg(index_arg);
        return uint16_t(6 * n + R.arg(0));
    };
    const auto screen_point = [&](int index_arg) {
        const uint16_t n = R.arg(index_arg);
        return uint16_t(4 * n + R.arg(1));
    };
    a = b = 0;
    const uint16_t q = view_point(3);
    const bool qf = in_front(R, q, 0);
    const uint16_t p = view_point(2);
    const bool pf = in_front(R, p, 0);
    R.block(3 + 8 + 8 + 4 * ((qf ? 1 : 0) + (pf ? 1 : 0)));
    if (pf) a = screen_point(2);
    if (qf) b = screen_point(3);
    if (qf && pf) return true;
    if (qf) {
        clip_point(R, q, p, m, scr);
        a = scr;
        return true;
    }
    if (pf) {
        clip_point(R, p, q, m, scr);
        b = scr;
        return true;
    }
    return false;
}

template <class P>
void dirty_box(Here<P>& R, uint16_t pt, uint16_t half) {
    R.block(5);  // the half, the y, the x and the object pushed; CALL
    const uint16_t y = R.ds_word(uint16_t(pt + 2));
    const uint16_t x = R.ds_word(pt);
    const uint16_t object = R.ds_word(P::ds::draw3d_dirty_object);
    R.call_far(P::Rid::surf_dirty_add_box, object, x, y, half);
    R.block(1);  // ADD SP,8
}

template <class P>
void line(Here<P>& R, uint16_t a, uint16_t b, uint16_t colour) {
    R.block(6);  // the colour and the four coordinates pushed; CALL
    const Ends e = pushed_ends(R, a, b);
    R.call_far(P::Rid::poly_draw_line, e.ax, e.ay, e.bx, e.by, colour);
    R.block(1);  // ADD SP,10
}

// The way out: MOV SP,BP (where there is a frame), the saved registers
// popped, POP BP and RETF.
inline void leave(const auto& R, uint32_t n) {
    R.block(n);
    R.leave_ret_far();
}

// A width halved toward zero: MOV AX,w; CWD; SUB AX,DX; SAR AX,1.
template <class P>
uint16_t half(Here<P>& R, uint16_t w) {
    R.block(4);
    return uint16_t(int16_t(w) / 2);
}

}  // namespace draw3d_prim_detail

// Frame of the edge routines: M at [BP-6], its screen point at [BP-10].
template <class P>
void draw3d_model_part() {
    using namespace draw3d_prim_detail;
    Here<P> R{P::Rid::draw3d_model_part};
    R.enter(10 + line_rec::BYTES);
    const uint16_t m = R.local_addr(-6), scr = R.local_addr(-10), rec = R.local_addr(-10 - int(line_rec::BYTES));
    uint16_t a, b;
    if (!clip_edge(R, m, scr, a, b)) return leave(R, 3);
    R.block(7);  // the record's LEA and PUSH, the four coordinates' PUSHes; CALL
    const Ends e = pushed_ends(R, a, b);
    R.call_far(P::Rid::geo_clip_line, e.ax, e.ay, e.bx, e.by, rec);
    R.block(3);  // ADD SP,10; OR AX,AX; JZ
    if (cpu_regs.AX != 0) return leave(R, 3);
    R.block(10);
    const int16_t x0 = s16(R.ds_word(uint16_t(rec + line_rec::start_x)));
    const int16_t x1 = s16(R.ds_word(uint16_t(rec + line_rec::end_x)));
    const uint16_t y1 = R.ds_word(uint16_t(rec + line_rec::end_y));
    const uint16_t y0 = R.ds_word(uint16_t(rec + line_rec::start_y));
    const uint16_t object = R.ds_word(P::ds::draw3d_dirty_object);
    R.call_far(P::Rid::surf_dirty_add_rect, object, uint16_t(x0 < x1 ? x0 : x1), y0, uint16_t(x0 < x1 ? x1 : x0), y1);
    R.block(3);
    R.set_ds_word(uint16_t(rec + line_rec::colour), R.arg(4));
    R.block(3);  // LEA; PUSH; CALL
    R.call_far(P::Rid::gfx_draw_line, rec);
    leave(R, 4);  // POP CX; MOV SP,BP; POP BP; RETF
}

template <class P>
void draw3d_model_shape() {
    using namespace draw3d_prim_detail;
    Here<P> R{P::Rid::draw3d_model_shape};
    R.enter(10);
    R.push_regs(Reg::SI, Reg::DI);  // the figure drawing keeps a value in SI across these calls
    R.block(2);  // PUSH SI; PUSH DI
    uint16_t a, b;
    if (!clip_edge(R, R.local_addr(-6), R.local_addr(-10), a, b)) {
        R.pop_regs(Reg::DI, Reg::SI);
        return leave(R, 5);  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
    }
    // The width and colour are read from the frame at the width's halving,
    // its test and each push.
    const uint16_t h = half(R, R.arg(5));
    dirty_box(R, a, h);
    dirty_box(R, b, h);
    R.block(3);
    if (s16(R.arg(5)) > 0) {
        R.block(7);  // the width, the colour and the four coordinates pushed; CALL
        const uint16_t w = R.arg(5);
        const uint16_t colour = R.arg(4);
        const Ends e = pushed_ends(R, a, b);
        R.call_far(P::Rid::mod_draw_rotated_quad, e.ax, e.ay, e.bx, e.by, colour, w);
        R.block(2);  // ADD SP,12; JMP
    } else {
        line(R, a, b, R.arg(4));
    }
    R.pop_regs(Reg::DI, Reg::SI);
    leave(R, 5);  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
}

template <class P>
void draw3d_tapered_edge() {
    using namespace draw3d_prim_detail;
    Here<P> R{P::Rid::draw3d_tapered_edge};
    R.enter(10);
    uint16_t a, b;
    if (!clip_edge(R, R.local_addr(-6), R.local_addr(-10), a, b))
        return leave(R, 3);
    // The tapered edge keeps no register of its own across its calls (it
    // saves neither SI nor DI): an end's pointer is loaded back into BX
    // after each call before its words are pushed.
    // So are its widths and colour, read from the frame at each use.
    dirty_box(R, a, half(R, R.arg(5)));
    R.block(1);  // MOV BX, the second end
    dirty_box(R, b, half(R, R.arg(6)));
    R.block(4);
    if (s16(R.arg(5)) <= 0 && s16(R.arg(6)) <= 0) {
        R.block(2);  // MOV BX for each end
        line(R, a, b, R.arg(4));
        R.block(1);  // the JMP past the band's call
    } else {
        R.block(11);  // the widths' and colour's PUSHes; each end's MOV BX and its two PUSHes; PUSH CS; CALL
        const uint16_t w2 = R.arg(6);
        const uint16_t w1 = R.arg(5);
        const uint16_t colour = R.arg(4);
        const Ends e = pushed_ends(R, a, b);
        R.call_far(P::Rid::draw3d_projected_edge, e.ax, e.ay, e.bx, e.by, colour, w1, w2);
        R.block(1);  // ADD SP,14
    }
    leave(R, 3);
}

// The quadrilateral w1 pixels across at (x1, y1) and w2 at (x2, y2); the
// vertical is stretched by 5/4 for the angle and shrunk back by 3/4. The
// products leave only BX and CX (the sine and the negated cosine), so each
// end's parts live in four frame words, the first end's at BP-2 (x half),
// BP-4 (y half), BP-6 (x rest) and BP-8 (y rest), the second's 8 below;
// an end's x offset waits out its second product in its x half's word.
template <class P>
void draw3d_projected_edge() {
    using namespace draw3d_prim_detail;
    Here<P> R{P::Rid::draw3d_projected_edge};
    constexpr int END = 8;  // the frame bytes of one end's parts
    R.enter(2 * END);
    // The frame (PUSH BP, MOV BP,SP, SUB SP); dx as MOV and SUB; dy as MOV
    // and SUB, its quarter by MOV and two SARs added; the two pushes and the
    // CALL. Each coordinate is loaded from the frame where it is used.
    R.block(14);
    const uint16_t to_x = R.arg(2);
    const uint16_t dx = uint16_t(to_x - R.arg(0));
    const uint16_t to_y = R.arg(3);
    const uint16_t dy = uint16_t(to_y - R.arg(1));
    const uint16_t quarter = uint16_t(s16(dy) >> 2);
    const uint16_t dy5 = uint16_t(dy + quarter);
    // AX holds the quarter just added when the arctangent is called, so that
    // two ends on one point (which it answers with AX as it came) take 0.
    cpu_regs.AX = quarter;
    arctangent(R, dx, dy5);
    const uint16_t a = cpu_regs.AX;
    R.block(4);  // ADD SP,4; the angle kept; PUSH AX; CALL
    cosine(R, a);
    const uint16_t c = uint16_t(0u - cpu_regs.AX);
    R.block(5);  // ADD SP,2; NEG AX; kept; the angle pushed; CALL
    sine(R, a);
    const uint16_t s = cpu_regs.AX;
    R.block(2);  // ADD SP,2; the sine kept
    for (int e = 0; e < 2; e++) {
        const int at = -END * e;  // the end's words: x half at at-2, y half at-4, x rest at-6, y rest at-8
        R.block(3);  // the cosine's and the width's PUSHes; CALL
        const uint16_t w = R.arg(5 + e);
        const uint16_t ox = fixmul(R, w, c);  // the width first
        R.block(5);  // ADD SP,4; the product's store; the sine's and the width's PUSHes; CALL
        R.set_local(at - 2, ox);
        uint16_t oy = fixmul(R, w, s);
        // ADD SP,4; the three quarters by MOV, two SARs and SUB; the y half
        // by MOV and SAR and its store, the y rest by SUB and its store; the
        // x offset loaded back, its half by MOV and SAR stored over it, the
        // x rest by SUB and its store.
        R.block(16);
        oy = uint16_t(oy - uint16_t(s16(oy) >> 2));
        const uint16_t hy = uint16_t(s16(oy) >> 1);
        R.set_local(at - 4, hy);
        R.set_local(at - 8, uint16_t(oy - hy));
        const uint16_t x = R.local(at - 2);
        const uint16_t hx = uint16_t(s16(x) >> 1);
        R.set_local(at - 2, hx);
        R.set_local(at - 6, uint16_t(x - hx));
    }
    // Each corner word by MOV AX with the end's coordinate, ADD or SUB of
    // its part's word and PUSH AX, the last vertex's first (24); the count
    // as MOV and PUSH, the colour's PUSH, CALL.
    R.block(24 + 4);
    auto less = [&R](int coordinate, int part) {
        const uint16_t v = R.arg(coordinate);
        return uint16_t(v - R.local(part));
    };
    auto plus = [&R](int coordinate, int part) {
        const uint16_t v = R.arg(coordinate);
        return uint16_t(v + R.local(part));
    };
    const uint16_t v3y = less(1, -8), v3x = less(0, -6);
    const uint16_t v2y = less(3, -END - 8), v2x = less(2, -END - 6);
    const uint16_t v1y = plus(3, -END - 4), v1x = plus(2, -END - 2);
    const uint16_t v0y = plus(1, -4), v0x = plus(0, -2);
    R.call_far(P::Rid::poly_fill_args, R.arg(4), uint16_t(4), v0x, v0y, v1x, v1y, v2x, v2y, v3x, v3y);
    leave(R, 4);  // ADD SP,20; MOV SP,BP; POP BP; RETF
}

// Frame: count at [BP-2], M at [BP-8], the ten-point buffer at [BP-48]. A
// face that makes more points writes on over M and the count, as the
// original frame did.
template <class P>
void draw3d_face() {
    using namespace draw3d_prim_detail;
    Here<P> R{P::Rid::draw3d_face};
    R.enter(48);
    const uint16_t count_at = R.local_addr(-2), m = R.local_addr(-8), buf = R.local_addr(-8 - 4 * FACE_POINTS);
    // The arguments are read from the frame at each step that loads them:
    // the lists' pointers at each address made, the length at its test and
    // again for the counter, the colours at their pushes.
    // The frame, the count's store, the length's CMP and JG, and the first
    // index through the list's pointer (MOV BX, MOV AX, the store).
    R.block(9);
    R.set_ds_word(count_at, 0);
    auto next = [&]() { return uint16_t(buf + 4 * R.ds_word(count_at)); };
    auto bump = [&]() { R.set_ds_word(count_at, uint16_t(R.ds_word(count_at) + 1)); };
    // The screen point's address (MOV, two SHLs, ADD), the buffer entry's
    // (MOV, two SHLs, LEA), its two words by MOV and store, the count's INC.
    auto append_screen = [&](uint16_t idx) {
        R.block(13);
        const uint16_t from = uint16_t(R.arg(1) + 4 * idx), to = next();
        R.set_ds_word(to, R.ds_word(from));
        R.set_ds_word(uint16_t(to + 2), R.ds_word(uint16_t(from + 2)));
        bump();
    };
    // The outline is built in ten points: a list of more than nine (one
    // crossing may add a point), or an outline that would still outgrow
    // the buffer, is refused and nothing is drawn.
    if (s16(R.arg(3)) > int16_t(FACE_POINTS - 1)) return leave(R, 3);
    uint16_t cur = R.ds_word(R.arg(2));
    // k := n - 1 (MOV, DEC, store), the JMP to the test at the loop's foot,
    // its CMP and JGE: each pass is entered by the JGE's jump back, the
    // first one too.
    R.block(6);
    for (int k = int(s16(R.arg(3))) - 1; k >= 0; k--) {
        R.poll();
        // prev := cur (MOV, store); cur := list[k] (MOV BX, SHL, ADD, MOV,
        // store); both depth tests as an edge's (eight each).
        R.block(23);
        const uint16_t prev = cur;
        cur = R.ds_word(uint16_t(R.arg(2) + 2 * k));
        const uint16_t view = R.arg(0);
        const bool pf = in_front(R, view, prev);
        const bool qf = in_front(R, R.arg(0), cur);
        const uint16_t pp = uint16_t(view + 6 * prev), qp = uint16_t(view + 6 * cur);
        // The host's room check, which the steps do not make.
        if (R.peek_word(cpu_regs.DS, count_at) + (pf ? 1 : 0) + (pf != qf ? 1 : 0) > FACE_POINTS) return leave(R, 3);
        if (pf) append_screen(prev);
        if (pf && !qf) {
            clip_point(R, pp, qp, m, next(), 4);  // the entry by MOV, two SHLs, ADD
            bump();
        } else if (!pf && qf) {
            clip_point(R, qp, pp, m, next(), 4);
            bump();
        }
        R.block(3);  // DEC; CMP; JGE
    }
    R.block(3);
    const uint16_t count = R.ds_word(count_at);
    if (s16(count) <= 2) return leave(R, 3);
    R.block(5);  // the buffer's LEA and PUSH, the count's and the object's PUSHes; CALL
    {
        const uint16_t pushed = R.ds_word(count_at);
        const uint16_t object = R.ds_word(P::ds::draw3d_dirty_object);
        R.call_far(P::Rid::surf_dirty_add_points, object, pushed, buf);
    }
    R.block(6);  // ADD SP,6; the buffer's LEA and PUSH, the count's and colour's PUSHes; CALL
    {
        const uint16_t pushed = R.ds_word(count_at);
        const uint16_t fill = R.arg(4);
        R.call_far(P::Rid::poly_fill, fill, pushed, buf);
    }
    R.block(3);  // ADD SP,6; CMP; JLE
    if (s16(R.arg(5)) > 0) {
        // Each line's two buffer entries: their indices by MOV and two SHLs;
        // the outline colour pushed from the frame.
        R.block(6);
        line(R, uint16_t(buf + 4 * (count - 1)), buf, R.arg(5));
        for (uint16_t i = uint16_t(count - 1); i >= 1; i--) {
            R.block(6);
            line(R, uint16_t(buf + 4 * i), uint16_t(buf + 4 * (i - 1)), R.arg(5));
            R.block(2);  // DEC; JNZ
            if (i > 1) R.poll();
        }
    }
    leave(R, 3);
}

// A disc of three quarters of `size` (the quarter rounded down). The radius
// is kept in SI across the fill, SI saved after BP. The steps take 55 of
// the 56 bytes up to the next routine, a pad before its even entry: the
// fill returns 1Eh in, the box 31h.
template <class P>
void draw3d_disc() {
    using namespace draw3d_prim_detail;
    Here<P> R{P::Rid::draw3d_disc};
    const Ip filled{uint16_t(R.entry + 0x1E)}, boxed{uint16_t(R.entry + 0x31)};
    R.enter(0);
    R.push(cpu_regs.SI);
    // PUSH BP; MOV BP,SP; PUSH SI; the radius into SI (MOV SI, MOV AX,SI,
    // two SARs, SUB SI,AX); the colour, SI, y and x pushed; CALL.
    // The place is pushed from the frame at each call, y before x.
    R.block(13);
    const uint16_t size = R.arg(2);
    cpu_regs.AX = uint16_t(int16_t(size) >> 2);
    cpu_regs.SI = uint16_t(size - cpu_regs.AX);
    {
        const uint16_t colour = R.arg(3);
        const uint16_t y = R.arg(1);
        const uint16_t x = R.arg(0);
        R.call_far(filled, P::Rid::poly_fill_circle, x, y, cpu_regs.SI, colour);
    }
    R.block(6, filled);  // ADD SP,8; SI, y, x and the object pushed; CALL
    {
        const uint16_t y = R.arg(1);
        const uint16_t x = R.arg(0);
        const uint16_t object = R.ds_word(P::ds::draw3d_dirty_object);
        R.call_far(boxed, P::Rid::surf_dirty_add_box, object, x, y, cpu_regs.SI);
    }
    R.block(4, boxed);  // ADD SP,8; POP SI; POP BP; RETF
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}
