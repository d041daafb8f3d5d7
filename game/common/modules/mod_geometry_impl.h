// Rotation matrices, rotated quads and ellipses, in Q14 fixed point with
// 16-bit wrapping arithmetic. Included only by the file of each program
// that instantiates them.
#pragma once

#include "game/common/geometry/geo_fixmul.h"
#include "game/common/geometry/geo_angles.h"
#include "game/common/modules/mod_geometry.h"
#include "game/kit/routine.h"

namespace mod_geometry_detail {

constexpr uint16_t ONE = 0x4000;
constexpr uint16_t VERTICES = 32, LIST_BYTES = 4 * VERTICES;

// Weights of directions (4, k) for k = 1 to 4, and the weight of each
// computed vertex 1 to 7, 9 to 15.
constexpr uint16_t WEIGHT[4] = {15895, 14654, 13107, 11585};
constexpr uint8_t WEIGHT_OF[14] = {0, 1, 2, 3, 2, 1, 0, 0, 1, 2, 3, 2, 1, 0};
// The order the ellipse's vertices are worked out in: each quarter from
// its diagonal, then the halves, the quarters and the three quarters.
constexpr uint8_t VERTEX_ORDER[14] = {4, 2, 6, 1, 7, 3, 5, 12, 14, 10, 15, 9, 13, 11};
constexpr uint16_t ELLIPSE_LOCALS = 26;
// The two terms of each ellipse vertex's product (vertices 1 to 7, 9 to
// 15): U (vec 0) or V (vec 1), whole or a fraction (0 half, 1 quarter, 2
// three quarters), the first term loaded and the second added or
// subtracted.
constexpr int8_t WHOLE = -1;
struct ETerm {
    int8_t vec, part;
};
struct EProduct {
    ETerm first, second;
    bool subtract;
};
constexpr EProduct ELLIPSE_PRODUCT[14] = {
    {{0, WHOLE}, {1, 1}, false}, {{0, WHOLE}, {1, 0}, false}, {{0, WHOLE}, {1, 2}, false},  // U + q, h, r of V
    {{0, WHOLE}, {1, WHOLE}, false},                                                       // U + V
    {{1, WHOLE}, {0, 2}, false}, {{1, WHOLE}, {0, 0}, false}, {{1, WHOLE}, {0, 1}, false},  // V + r, h, q of U
    {{1, WHOLE}, {0, 1}, true}, {{1, WHOLE}, {0, 0}, true}, {{1, WHOLE}, {0, 2}, true},     // V - q, h, r of U
    {{1, WHOLE}, {0, WHOLE}, true},                                                        // V - U
    {{1, 2}, {0, WHOLE}, true}, {{1, 0}, {0, WHOLE}, true}, {{1, 1}, {0, WHOLE}, true},     // r, h, q of V - U
};
constexpr int ELLIPSE_PASS = -int(ELLIPSE_LOCALS);  // the pass counter's word

// Nothing sees the ellipse's frame or its reads between polls: no
// instrument, read log, write watch or probe, and neither the list nor the
// axes' record lies over the frame's locals. Then U, V, their fractions and
// the pass counter may be host copies, put in the frame before each tick
// and at the end.
inline bool ellipse_unseen(uint16_t axes, uint16_t list, uint16_t bp) {
    if (!kit_frame_unseen() || cpu_regs.DS >= cpu_read_fast_limit || cpu_regs.DS >= cpu_write_fast_limit) return false;
    if (uint32_t(list) + LIST_BYTES > 0x10000u || axes > 0x10000u - 12 || bp < ELLIPSE_LOCALS) return false;
    const uint32_t lo = cpu_linear(cpu_regs.SS, uint16_t(bp - ELLIPSE_LOCALS)), hi = lo + ELLIPSE_LOCALS;
    const auto apart = [lo, hi](uint32_t at, uint32_t n) { return at + n <= lo || at >= hi; };
    return apart(cpu_linear(cpu_regs.DS, list), LIST_BYTES) && apart(cpu_linear(cpu_regs.DS, axes), 12);
}

// One pass of the ellipse's reflection: vertex i and its mirror i + 16
// about the centre, whose x stays as read first and whose y is read from
// the record at each use.
KIT_INLINE void ellipse_reflect(const auto& R, uint16_t list, uint16_t axes, uint16_t centre_x, int i) {
    const auto vertex = [list](int k, int c) { return uint16_t(list + 4 * k + 2 * c); };
    const auto centre = [&](int c) { return c == 0 ? centre_x : R.ds_word(uint16_t(axes + 2)); };
    uint16_t d[2] = {R.ds_word(vertex(i, 0)), R.ds_word(vertex(i, 1))};
    for (int c = 0; c < 2; c++) R.set_ds_word(vertex(i + 16, c), uint16_t(centre(c) - d[c]));
    for (int c = 0; c < 2; c++) R.set_ds_word(vertex(i, c), uint16_t(centre(c) + d[c]));
    R.block(14);
}

inline uint16_t neg(uint16_t v) { return uint16_t(0u - v); }
inline int16_t sar(int16_t v, int n) { return int16_t(v >> n); }  // arithmetic shift

// (matrix, angle): the cosine into [BP-2], then the sine into [BP-4], then
// the nine words in order through BX = the matrix. AX ends on the cosine,
// BX on the matrix. Up to the cosine's call PUSH BP, MOV BP,SP, SUB SP,4, the
// angle's PUSH and the call; up to the sine's the argument's removal, the
// store, the PUSH and the call.
template <class P>
void rot_matrix(Here<P>& R, int axis) {
    R.enter(4);
    R.block(5);
    cosine(R, R.arg(1));
    uint16_t c = cpu_regs.AX;
    R.set_local(-2, c);
    R.block(4);
    sine(R, R.arg(1));
    uint16_t s = cpu_regs.AX;
    R.set_local(-4, s);
    uint16_t m[3][9] = {
        {ONE, 0, 0, 0, c, s, 0, neg(s), c},
        {c, 0, neg(s), 0, ONE, 0, s, 0, c},
        {c, s, 0, neg(s), c, 0, 0, 0, ONE},
    };
    cpu_regs.BX = R.arg(0);
    for (int i = 0; i < 9; i++) R.set_ds_word(uint16_t(cpu_regs.BX + 2 * i), m[axis][i]);
    cpu_regs.AX = c;
    R.block(20);
    R.leave_ret_far();
}

// The factors pushed (the one in AX, the other from memory) and the CALL,
// then the product.
template <class P>
KIT_INLINE uint16_t pushed_fixmul(Here<P>& R, uint16_t a, uint16_t b) {
    R.block(3);
    return fixmul(R, a, b);
}

}  // namespace mod_geometry_detail

template <class P>
void mod_rot_matrix_x() {
    Here<P> R{P::Rid::mod_rot_matrix_x};
    mod_geometry_detail::rot_matrix(R, 0);
}

template <class P>
void mod_rot_matrix_y() {
    Here<P> R{P::Rid::mod_rot_matrix_y};
    mod_geometry_detail::rot_matrix(R, 1);
}

template <class P>
void mod_rot_matrix_z() {
    Here<P> R{P::Rid::mod_rot_matrix_z};
    mod_geometry_detail::rot_matrix(R, 2);
}

// (x1, y1, x2, y2, colour, width): the quadrilateral of the given width
// around the segment. The angle is taken with the vertical scaled by 1.25
// and the perpendicular's vertical scaled back by 0.8125.
template <class P>
void mod_draw_rotated_quad() {
    using namespace mod_geometry_detail;
    Here<P> R{P::Rid::mod_draw_rotated_quad};
    // PUSH BP, MOV BP,SP, SUB SP,18; dx (MOV, SUB); dy (MOV, SUB) and its
    // quarter added (MOV, two SARs, ADD); both pushed; CALL.
    R.enter(18);
    R.block(3 + 2 + 6 + 2 + 1);
    // No register holds an argument: each step reads its words from the
    // frame (x2 less x1, y2 less y1, the width at each product's push, each
    // corner's end point as it is pushed, the colour last).
    constexpr int X1 = 0, Y1 = 1, X2 = 2, Y2 = 3, COLOUR = 4, WIDTH = 5;
    const uint16_t x2 = R.arg(X2);
    const int16_t dx = int16_t(x2 - R.arg(X1));
    const uint16_t y2 = R.arg(Y2);
    const int16_t dy = int16_t(y2 - R.arg(Y1));
    int16_t dy2 = int16_t(dy + sar(dy, 2));
    // The scaled vertical is the last word worked out: AX holds it at the
    // arctangent's call, so equal end points take the angle 0.
    cpu_regs.AX = uint16_t(dy2);
    arctangent(R, dx, dy2);
    uint16_t a = cpu_regs.AX;
    R.block(4);  // ADD SP,4; the angle's store; PUSH AX; CALL
    cosine(R, a);
    R.block(2);  // ADD SP,2; NEG AX
    int16_t px = int16_t(pushed_fixmul(R, R.arg(WIDTH), neg(cpu_regs.AX)));
    R.block(4);  // ADD SP,4; px's store; the angle pushed; CALL
    sine(R, a);
    R.block(1);  // ADD SP,2
    int16_t t = int16_t(pushed_fixmul(R, R.arg(WIDTH), cpu_regs.AX));
    // ADD SP,4; t less its quarter plus its sixteenth (MOV, two SARs, SUB,
    // two SARs, ADD); the four halves (MOV, SAR; MOV, SUB; MOV, SAR; SUB);
    // the colour pushed, the count moved and pushed, each of the eight
    // corner words worked out (MOV, ADD or SUB) and pushed; CALL.
    R.block(1 + 7 + 7 + 3 + 8 * 3 + 1);
    int16_t py = int16_t(int16_t(t - sar(t, 2)) + sar(t, 4));
    int16_t pxf = sar(px, 1), pxc = int16_t(px - pxf);
    int16_t pyf = sar(py, 1), pyc = int16_t(py - pyf);
    // The corners pushed last first, then the count and the colour.
    const int16_t y1_in = int16_t(R.arg(Y1) - pyc);
    const int16_t x1_in = int16_t(R.arg(X1) - pxc);
    const int16_t y2_in = int16_t(R.arg(Y2) - pyc);
    const int16_t x2_in = int16_t(R.arg(X2) - pxc);
    const int16_t y2_out = int16_t(R.arg(Y2) + pyf);
    const int16_t x2_out = int16_t(R.arg(X2) + pxf);
    const int16_t y1_out = int16_t(R.arg(Y1) + pyf);
    const int16_t x1_out = int16_t(R.arg(X1) + pxf);
    R.call_far(P::Rid::poly_fill_args, R.arg(COLOUR), uint16_t(4), x1_out, y1_out, x2_out, y2_out, x2_in, y2_in, x1_in,
               y1_in);
    R.block(3);  // MOV SP,BP, POP BP, RETF: the ten words go with the frame
    R.leave_ret_far();
}

// (axes, colour): the 32 vertices in a local list, filled as one polygon.
// PUSH BP, MOV BP,SP, SUB SP,128, the list's address taken and pushed, the
// axes pushed, the call; ADD SP,4, the address again, the count loaded and
// pushed, the colour pushed, the call; MOV SP,BP, POP BP, RETF.
template <class P>
void mod_fill_ellipse() {
    using namespace mod_geometry_detail;
    Here<P> R{P::Rid::mod_fill_ellipse};
    R.enter(LIST_BYTES);
    R.block(7);
    uint16_t list = R.local_addr(-int(LIST_BYTES));
    R.call_far(P::Rid::mod_ellipse_points, R.arg(0), list);
    R.block(7);
    R.call_far(P::Rid::poly_fill, R.arg(1), VERTICES, list);
    R.block(3);
    R.leave_ret_far();
}

// (axes, list): U = P1 - P0 and V = P2 - P0; vertex k of each quadrant
// lies in the direction of a square's edge point, scaled back onto the
// ellipse by the weights 4000h x 4 / sqrt(16 + k^2). U goes to vertex 0
// and V to vertex 8 first, and the halves are taken from them as stored;
// the vertices are worked out from the diagonal outwards, x then y each.
// The frame holds 26 bytes of locals, DI and SI saved below them: the
// half, quarter and three quarters of ux, uy, vx and vy from [BP-2] down
// (three words each), then the pass counter's place at [BP-26] (the
// places our choice: no text gives them).
template <class P>
void mod_ellipse_points() {
    using namespace mod_geometry_detail;
    Here<P> R{P::Rid::mod_ellipse_points};
    R.enter(ELLIPSE_LOCALS);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(6);
    uint16_t axes = R.arg(0), list = R.arg(1);
    auto vertex = [&](int i, int c) { return uint16_t(list + 4 * i + 2 * c); };
    uint16_t p0[2];
    for (int c = 0; c < 2; c++) {
        p0[c] = R.ds_word(uint16_t(axes + 2 * c));
        R.set_ds_word(vertex(0, c), uint16_t(R.ds_word(uint16_t(axes + 4 + 2 * c)) - p0[c]));
    }
    for (int c = 0; c < 2; c++) R.set_ds_word(vertex(8, c), uint16_t(R.ds_word(uint16_t(axes + 8 + 2 * c)) - p0[c]));
    R.block(16);
    // The twelve locals, each component from its vertex as stored: MOV AX,
    // SAR, the half's store, SAR, the quarter's store, ADD with the half,
    // the three quarters' store.
    auto local_of = [](int vec, int c, int k) { return -2 - 2 * (3 * (2 * vec + c) + k); };  // k: 0 half, 1 quarter, 2 three q.
    int16_t whole[2][2], fractions[2][2][3];  // [U or V][x or y], then half, quarter, three quarters
    for (int vec = 0; vec < 2; vec++)
        for (int c = 0; c < 2; c++) {
            R.block(7);
            whole[vec][c] = int16_t(R.ds_word(vertex(8 * vec, c)));
            int16_t* h = fractions[vec][c];
            h[0] = sar(whole[vec][c], 1);
            R.set_local(local_of(vec, c, 0), uint16_t(h[0]));
            h[1] = sar(h[0], 1);
            R.set_local(local_of(vec, c, 1), uint16_t(h[1]));
            h[2] = int16_t(h[1] + int16_t(R.local(local_of(vec, c, 0))));
            R.set_local(local_of(vec, c, 2), uint16_t(h[2]));
        }
    // Each product loads its first term, adds or subtracts the second, both
    // from their places: U and V from vertices 0 and 8, the fractions from
    // the frame. No poll lies among the products, so where nothing sees the
    // reads the host copies stand in for them.
    const bool unseen = ellipse_unseen(axes, list, cpu_regs.BP);
    if (unseen) [[likely]] {
        int16_t value[2][14];
        for (int c = 0; c < 2; c++) {
            const int16_t U = whole[0][c], V = whole[1][c];
            const int16_t hu = fractions[0][c][0], qu = fractions[0][c][1], ru = fractions[0][c][2];
            const int16_t hv = fractions[1][c][0], qv = fractions[1][c][1], rv = fractions[1][c][2];
            const int16_t v[14] = {
                int16_t(U + qv),  int16_t(U + hv),  int16_t(U + rv),  int16_t(U + V),  // 1 to 4
                int16_t(V + ru),  int16_t(V + hu),  int16_t(V + qu),                   // 5 to 7
                int16_t(V - qu),  int16_t(V - hu),  int16_t(V - ru),  int16_t(V - U),  // 9 to 12
                int16_t(rv - U),  int16_t(hv - U),  int16_t(qv - U),                   // 13 to 15
            };
            for (int k = 0; k < 14; k++) value[c][k] = v[k];
        }
        for (uint8_t i : VERTEX_ORDER) {
            const int k = i < 8 ? i - 1 : i - 2;
            for (int c = 0; c < 2; c++) {
                R.set_ds_word(vertex(i, c), pushed_fixmul(R, uint16_t(value[c][k]), WEIGHT[WEIGHT_OF[k]]));
                R.block(6);
            }
        }
    } else {
        auto term = [&](ETerm t, int c) {
            return t.part == WHOLE ? R.ds_word(vertex(8 * t.vec, c)) : R.local(local_of(t.vec, c, t.part));
        };
        for (uint8_t i : VERTEX_ORDER) {
            const int k = i < 8 ? i - 1 : i - 2;
            const EProduct& e = ELLIPSE_PRODUCT[k];
            for (int c = 0; c < 2; c++) {
                const uint16_t a = term(e.first, c);
                const uint16_t b = term(e.second, c);
                const uint16_t sum = e.subtract ? uint16_t(a - b) : uint16_t(a + b);
                R.set_ds_word(vertex(i, c), pushed_fixmul(R, sum, WEIGHT[WEIGHT_OF[k]]));
                R.block(6);
            }
        }
    }
    R.block(24);
    // The pass counter lives in the frame below the fractions: cleared, its
    // value taken at each pass for the vertices' places, then INC and CMP
    // in place at the foot. Unseen, the count is a host one, put in the
    // frame before each tick and at the end (its clearing no one sees);
    // after a tick that did something the passes take it from the frame.
    bool counted = false;
    if (unseen) [[likely]] {
        for (int16_t i = 0;;) {
            ellipse_reflect(R, list, axes, p0[0], i);
            i = int16_t(i + 1);
            if (i >= 16) {
                R.set_local(ELLIPSE_PASS, uint16_t(i));
                counted = true;
                break;
            }
            cpu_ip = R.entry;
            if (kit_count_down()) [[unlikely]] {
                R.set_local(ELLIPSE_PASS, uint16_t(i));
                if (kit_tick_was_busy()) break;
            }
        }
    } else {
        R.set_local(ELLIPSE_PASS, 0);
    }
    while (!counted) {
        ellipse_reflect(R, list, axes, p0[0], int16_t(R.local(ELLIPSE_PASS)));
        R.set_local(ELLIPSE_PASS, uint16_t(R.local(ELLIPSE_PASS) + 1));
        if (int16_t(R.local(ELLIPSE_PASS)) >= 16) break;
        R.poll();
    }
    R.block(5);  // POP SI, POP DI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}
