// Figure drawing (see draw3d_figure.h). Included only by the file of each
// program that instantiates it.
//
// A figure is two DS arrays indexed by joint: view joints (Vec3) and screen
// joints (x, y). A joint is in front of the figure routines when its depth
// exceeds the near depth (signed, strict).
#pragma once

#include <initializer_list>

#include "game/common/render3d/draw3d_figure.h"
#include "game/common/geometry/geo_fixmul.h"
#include "game/common/geometry/geo_angles.h"
#include "game/kit/routine.h"

namespace draw3d_figure_detail {

// Offsets of the joint-width words from the start of their block, the
// opponent's word 2 after the player's.
constexpr uint16_t W_2 = 0x00, W_8 = 0x04, W_4 = 0x08, W_19 = 0x0C, W_6 = 0x10, W_18 = 0x14, W_15 = 0x18,
                   W_14 = 0x1C, W_BASE = 0x20, W_20 = 0x24, W_16 = 0x28, W_3 = 0x40, W_7 = 0x44;
inline uint16_t sar(uint16_t v, int n) { return uint16_t(int16_t(v) >> n); }
inline uint16_t half(uint16_t w) { return uint16_t(int16_t(w) / 2); }

struct Arrays {
    uint16_t view, screen;
};

template <class P>
Arrays arrays_of(uint16_t n) {
    if (n == 0) return {P::ds::draw3d_player_view_joints, P::ds::player_screen_points};
    return {P::ds::draw3d_opponent_view_joints, P::ds::opponent_screen_points};
}

template <class P>
bool in_front(Here<P>& R, const Arrays& f, uint16_t j) {
    // The point's depth loaded, then compared with the near depth.
    const int16_t z = s16(R.ds_word(uint16_t(f.view + 6 * j + 4)));
    return z > s16(R.ds_word(P::ds::draw3d_near_depth));
}

template <class P>
void shape(Here<P>& R, const Arrays& f, uint16_t i, uint16_t j, uint16_t colour, uint16_t w) {
    // The width's and colour's PUSHes, j, i and the two arrays as MOV and PUSH, CALL.
    R.block(13);  // PUSH CS with the call
    R.call_far(P::Rid::draw3d_model_shape, f.view, f.screen, i, j, colour, w);
    R.block(1);  // ADD SP,12
}

template <class P>
void taper(Here<P>& R, const Arrays& f, uint16_t i, uint16_t j, uint16_t colour, uint16_t wi, uint16_t wj) {
    // The widths' and colour's PUSHes, j, i and the two arrays as MOV and PUSH, CALL.
    R.block(13);  // PUSH CS with the call
    R.call_far(P::Rid::draw3d_tapered_edge, f.view, f.screen, i, j, colour, wi, wj);
    R.block(1);  // ADD SP,14
}

template <class P>
void disc(Here<P>& R, const Arrays& f, uint16_t j, uint16_t size, uint16_t colour) {
    R.block(7);  // PUSH CS with the call
    const uint16_t at = uint16_t(f.screen + 4 * j);
    const uint16_t y = R.ds_word(uint16_t(at + 2));
    const uint16_t x = R.ds_word(at);
    R.call_far(P::Rid::draw3d_disc, x, y, size, colour);
    R.block(1);  // ADD SP,8
}

// A disc at j when it is in front: the colour argument pushed, then the
// size.
template <class P, class Size>
void disc_in_front(Here<P>& R, const Arrays& f, uint16_t j, int colour, Size size) {
    R.block(3);
    if (!in_front(R, f, j)) return;
    const uint16_t c = R.arg(colour);
    const uint16_t at = size();
    disc(R, f, j, at, c);
}

template <class P>
void pixel(Here<P>& R, const Arrays& f, uint16_t j, uint16_t colour) {
    R.block(5);
    const uint16_t at = uint16_t(f.screen + 4 * j);
    const uint16_t y = R.ds_word(uint16_t(at + 2));
    const uint16_t x = R.ds_word(at);
    R.call_far(P::Rid::gfx_put_pixel_clipped, x, y, colour);
    R.block(1);  // ADD SP,6
}

// The knee (or hip) words of detail 4: side 0 and side 1, the opponent's +2.
template <class P>
uint16_t side_word(uint16_t n, uint16_t s, uint16_t side0, uint16_t side1) {
    return uint16_t(P::ds::draw3d_joint_widths + (s == 0 ? side0 : side1) + (n == 0 ? 0 : 2));
}

// A leg routine's way to its first call: PUSH BP, MOV BP,SP, PUSH SI and
// PUSH DI; the figure's two arrays (the number's CMP, the jump and the two
// MOVs, figure 0 then its JMP past the other's); the side's joint (CMP, the
// jump and the MOV, side 0 then its JMP past side 1's); the detail's cases
// tested in order from 4, a CMP and its jump each, as far as the one taken
// (all four for the pixels).
inline uint32_t leg_entry(uint16_t n, uint16_t side, uint16_t detail) {
    const uint32_t cases = detail >= 1 && detail <= 4 ? 5u - detail : 4u;
    return 4 + (n == 0 ? 5 : 4) + (side == 0 ? 4 : 3) + 2 * cases;
}

// A leg routine's detail dispatch: CMP WORD [detail],k and its jump for
// k = 4, 3, 2, 1 down to the one met, the word read at each compare.
template <class P>
uint16_t leg_detail(Here<P>& R) {
    uint16_t d = 0;
    for (uint16_t k = 4; k >= 1; k--)
        if ((d = R.ds_word(P::ds::draw3d_body_detail)) == k) break;
    return d;
}

struct Pt {
    uint16_t x, y;
};
inline Pt add(Pt a, Pt b) { return {uint16_t(a.x + b.x), uint16_t(a.y + b.y)}; }
inline Pt sub(Pt a, Pt b) { return {uint16_t(a.x - b.x), uint16_t(a.y - b.y)}; }

struct Offsets {
    Pt hu, ru, hv;
};

// The shoulders' offset step for the screen direction d and widths wu, wv.
// dx is still in AX at the arctangent's call, so that a zero direction
// (which the arctangent answers with AX as it came) takes the angle 0.
template <class P>
Offsets offset_step(Here<P>& R, Pt d, uint16_t wu, uint16_t wv) {
    R.block(10);
    const uint16_t dy = uint16_t(d.y + sar(d.y, 2));
    cpu_regs.AX = d.x;
    arctangent(R, cpu_regs.AX, dy);
    const uint16_t a = cpu_regs.AX;
    R.block(4);  // ADD SP,4; the angle kept; PUSH AX; CALL
    cosine(R, a);
    const uint16_t ncos = uint16_t(0u - cpu_regs.AX);
    R.block(5);  // ADD SP,2; NEG AX; kept; the angle pushed; CALL
    sine(R, a);
    const uint16_t sin = cpu_regs.AX, nsin = uint16_t(0u - sin);
    // Each product: the argument words off the stack and the last result
    // kept (the sine before the first), then the two pushes and the CALL.
    auto mul = [&R](uint32_t before, uint16_t x, uint16_t y) {
        R.block(before + 3);
        fixmul(R, x, y);
        return cpu_regs.AX;
    };
    const uint16_t ux = mul(2, wu, ncos), uy = mul(2, wu, sin);
    Pt u{ux, uy};
    const uint16_t vx = mul(4, wv, nsin);  // the sine loaded and negated for its push
    Pt v{vx, mul(2, wv, ncos)};
    // ADD SP,4; MOV CL,2; v.y's three quarters (MOV, SAR, SUB) and its half
    // (SAR); v.x's half (MOV, SAR); u.y loaded, its three quarters (MOV,
    // SAR, SUB), its half and rest (MOV, SAR, SUB); u.x's half and rest
    // (MOV, MOV, SAR, SUB).
    R.block(19);
    u.y = uint16_t(u.y - sar(u.y, 2));
    v.y = uint16_t(v.y - sar(v.y, 2));
    const Pt hu{sar(u.x, 1), sar(u.y, 1)};
    return {hu, sub(u, hu), Pt{sar(v.x, 1), sar(v.y, 1)}};
}

template <class P>
void fill(Here<P>& R, uint16_t colour, Pt a, Pt b, Pt c) {
    // Each point's words made and pushed, the count as MOV and PUSH, the colour's PUSH, CALL.
    R.block(16);
    R.call_far(P::Rid::poly_fill_args, colour, uint16_t(3), a.x, a.y, b.x, b.y, c.x, c.y);
    R.block(1);  // ADD SP,16
}
template <class P>
void fill(Here<P>& R, uint16_t colour, Pt a, Pt b, Pt c, Pt d) {
    R.block(20);
    R.call_far(P::Rid::poly_fill_args, colour, uint16_t(4), a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
    R.block(1);  // ADD SP,20
}

}  // namespace draw3d_figure_detail

// Sector -2..2 of the heading h as the camera sees it; 0 for a camera
// looking down by more than 128 units. Its 72 bytes hold the pitch's CMP in
// memory first, the heading's sign test in memory and the raise of its high
// byte, then one MOV AX,[BP+6] that the four limits' CMP AX compare: the
// heading is read only past the pitch's test, and once more after the join.
template <class P>
void draw3d_facing_sector() {
    Here<P> R{P::Rid::draw3d_facing_sector};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; CMP [BP+8],128; JLE
    int16_t r;
    if (s16(R.arg(1)) > 128) {
        r = 0;
    } else {
        R.block(2);  // CMP [BP+6],0; JGE
        if (s16(R.arg(0)) < 0) {  // a full turn: ADD BYTE PTR [BP+7],4, the argument's high byte alone
            R.block(1);
            const uint16_t high = uint16_t(R.arg_off(0) + 1);
            R.set_byte_at(cpu_regs.SS, high, uint8_t(R.byte_at(cpu_regs.SS, high) + 4));
        }
        R.block(1);  // MOV AX,[BP+6]
        const int16_t h = s16(R.arg(0));
        // A CMP and its jump for each limit up to the first the heading is
        // below (all four when it is below none).
        const int16_t limits[] = {0xA8, 0x180, 0x280, 0x358}, sectors[] = {-1, -2, 1, 2};
        r = -1;
        uint32_t tests = 4;
        for (uint32_t i = 0; i < 4; i++)
            if (h < limits[i]) {
                r = sectors[i], tests = i + 1;
                break;
            }
        R.block(2 * tests);
    }
    R.block(3);  // the result into AX; POP BP; RETF
    cpu_regs.AX = uint16_t(r);
    R.leave_ret_far();
}

// Arguments: screen joints, band colour Q, colour P, width W.
template <class P>
void draw3d_shoulders() {
    using namespace draw3d_figure_detail;
    Here<P> R{P::Rid::draw3d_shoulders};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    const uint16_t scr = R.arg(0), q = R.arg(1), p = R.arg(2), w = R.arg(3);
    auto joint = [&](uint16_t j) {
        const uint16_t at = uint16_t(scr + 4 * j);
        return Pt{R.ds_word(at), R.ds_word(uint16_t(at + 2))};
    };
    R.block(16);
    const uint16_t w1 = uint16_t(w + sar(w, 1));
    const Pt n = joint(5), s = joint(11);
    Pt l = joint(4), r = joint(6), el = joint(3), er = joint(7);
    if (s16(uint16_t(r.x - l.x)) < 0) {
        R.block(6);
        l = joint(6);
        r = joint(4);
        el = joint(7);
        er = joint(3);
    }
    // Each corner word by MOV, its ADDs or SUBs and the store: the first
    // step's four corners (two of two terms, two of one) 28, the others' three 24.
    Offsets o = offset_step(R, sub(s, n), w, w);
    R.block(28);
    const Pt g1 = sub(sub(l, o.hv), o.hu), g2 = sub(l, o.hu), g3 = add(sub(r, o.hv), o.ru), g4 = add(r, o.hu);
    o = offset_step(R, sub(l, el), w, w);
    R.block(24);
    const Pt e1 = sub(sub(el, o.hu), o.hv), e2 = sub(add(el, o.ru), o.hv);
    Pt e3 = add(add(l, o.ru), o.hv);
    o = offset_step(R, sub(r, er), w1, w);
    R.block(24);
    const Pt f1 = sub(add(er, o.hu), o.hv), f2 = sub(sub(er, o.ru), o.hv);
    Pt f3 = add(sub(r, o.ru), o.hv);
    fill(R, p, g2, e3, e2, e1);
    fill(R, p, g4, f3, f2, f1);
    fill(R, q, g1, g3, g4, g2);
    R.block(3);  // MOV; CMP; JLE
    if (s16(e3.x) > s16(f3.x)) {
        // The sum by MOV and ADD, halved by CWD, SUB and SAR; the larger y by
        // MOV, CMP, its jump and the store.
        R.block(9);
        const uint16_t sum = uint16_t(e3.x + f3.x);
        const Pt m{uint16_t(s16(sum) / 2), s16(e3.y) > s16(f3.y) ? e3.y : f3.y};
        fill(R, p, g2, g4, m);
    } else {
        // The larger y (MOV, CMP, jump, store), each end raised to it (CMP,
        // its jump, the store).
        R.block(10);
        const uint16_t top = s16(g2.y) > s16(g4.y) ? g2.y : g4.y;
        if (s16(f3.y) < s16(top)) f3.y = top;
        if (s16(e3.y) < s16(top)) e3.y = top;
        fill(R, p, g2, g4, f3, e3);
    }
    R.block(4);  // POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Arguments: figure number, arm flag, trunk colour, colours P, Q, R. A
// figure number other than 0 and 1 is the third figure of the pointers at
// DS:A234 and DS:C5EC with the base width DS:92B0. Locals: four vertices;
// SI kept below them (the leg routines keep SI and DI).
template <class P>
void draw3d_figure() {
    using namespace draw3d_figure_detail;
    Here<P> R{P::Rid::draw3d_figure};
    R.enter(16);
    R.push_regs(Reg::SI);
    const uint16_t vertices = R.local_addr(-16);
    // The arguments stay in the frame: the arm flag is read at its test,
    // each colour at each push, the number again at the trunk's fill kind.
    enum : int { ARMS = 1, TRUNK = 2, CP = 3, CQ = 4, CR = 5 };
    const uint16_t n = R.arg(0);                       // CMP WORD [BP+6],0
    const bool second = n != 0 && R.arg(0) == 1;       // CMP WORD [BP+6],1
    // The frame with SI; the number's CMP and JNE for 0, then for 1; the two
    // offsets stored and the base width copied (the third figure's loaded
    // from its pointers), and the JMP past the other cases.
    R.block(4 + (n == 0 ? 2 + 4 + 1 : n == 1 ? 4 + 4 + 1 : 4 + 6));
    Arrays f;
    uint16_t w;
    if (n == 0) {
        f = arrays_of<P>(0);
        w = R.ds_word(uint16_t(P::ds::draw3d_joint_widths + W_BASE));
    } else if (second) {
        f = arrays_of<P>(1);
        w = R.ds_word(uint16_t(P::ds::draw3d_joint_widths + W_BASE + 2));
    } else {
        f = {R.ds_word(P::ds::draw3d_extra_view_joints), R.ds_word(P::ds::draw3d_extra_screen_joints)};
        w = R.ds_word(P::ds::draw3d_extra_width);
    }
    R.block(3);
    if (in_front(R, f, 12))
        for (uint16_t j : {12, 14, 18, 5}) {
            R.block(5);  // the joint's address by MOV and ADD, PUSH; the object's PUSH; CALL
            R.call_far(P::Rid::surf_dirty_add_point, R.ds_word(P::ds::draw3d_dirty_object), uint16_t(f.screen + 4 * j));
            R.block(1);  // ADD SP,4
        }
    const uint16_t detail = R.ds_word(P::ds::draw3d_body_detail);
    // The detail's MOV, CMP 2 and JNE, at 2 the width's CMP, JLE and cap;
    // then the dispatch's CMP and jump for 1, then 2, then 3; the arm
    // flag's CMP and JE.
    R.block(detail == 2 ? (s16(w) > 2 ? 6 : 5) : 3);
    if (detail == 2 && s16(w) > 2) w = 2;
    R.block(detail == 1 ? 2 : detail == 2 ? 4 : 6);
    R.block(2);
    const bool arms = R.arg(ARMS) != 0;
    // A halved width: MOV, CWD, SUB, SAR.
    auto halved = [&R](uint16_t v) {
        R.block(4);
        return half(v);
    };
    // The width words of detail 4, read where each push or halving loads
    // them.
    const uint16_t side = n == 0 ? 0 : 2;
    auto word = [&](uint16_t off) { return R.ds_word(uint16_t(P::ds::draw3d_joint_widths + off + side)); };
    // A tapered edge i-j: the width at j pushed first (halved or as it is),
    // then the width at i, then the colour.
    auto tapered = [&](uint16_t i, uint16_t j, int c, uint16_t wi, uint16_t wj, bool halve_j) {
        const uint16_t to = halve_j ? halved(word(wj)) : word(wj);
        const uint16_t from = word(wi);
        taper(R, f, i, j, R.arg(c), from, to);
    };
    auto halved_band = [&](uint16_t i, uint16_t j, uint16_t wk) {
        const uint16_t h = halved(word(wk));
        shape(R, f, i, j, R.arg(CQ), h);
    };
    if (detail == 1) {
        if (arms) {
            shape(R, f, 8, 9, R.arg(CQ), 0);
            shape(R, f, 9, 10, R.arg(CQ), 0);
            shape(R, f, 2, 1, R.arg(CQ), 0);
            shape(R, f, 1, 0, R.arg(CQ), 0);
            shape(R, f, 3, 2, R.arg(CR), 0);
            shape(R, f, 7, 8, R.arg(CR), 0);
        }
        shape(R, f, 4, 3, R.arg(CP), 0);
        shape(R, f, 6, 7, R.arg(CP), 0);
    } else {
        const bool wide = detail == 2 || detail == 3;
        if (wide) {
            if (arms) {
                const uint16_t h = halved(w);
                shape(R, f, 8, 9, R.arg(CQ), h);
                shape(R, f, 9, 10, R.arg(CQ), h);
                shape(R, f, 2, 1, R.arg(CQ), h);
                shape(R, f, 1, 0, R.arg(CQ), h);
                shape(R, f, 3, 2, R.arg(CR), w);
                shape(R, f, 7, 8, R.arg(CR), w);
                disc_in_front(R, f, 3, CR, [w] { return w; });
                disc_in_front(R, f, 7, CR, [w] { return w; });
            }
            shape(R, f, 4, 3, R.arg(CQ), w);
            shape(R, f, 6, 7, R.arg(CQ), w);
        } else {
            if (arms) {
                tapered(8, 9, CQ, W_8, W_8, true);
                halved_band(9, 10, W_8);
                tapered(2, 1, CQ, W_2, W_2, true);
                halved_band(1, 0, W_2);
                tapered(3, 2, CR, W_3, W_2, false);
                tapered(7, 8, CR, W_7, W_8, false);
                disc_in_front(R, f, 3, CR, [&] { return word(W_3); });
                disc_in_front(R, f, 7, CR, [&] { return word(W_7); });
            }
            tapered(4, 3, CQ, W_4, W_3, false);
            tapered(6, 7, CQ, W_6, W_7, false);
        }
        R.block(8);
        // The switch first; the near depth and joint 5's depth only when it lets the step go on.
        auto deep = [&] {
            const uint16_t limit = uint16_t(R.ds_word(P::ds::draw3d_near_depth) + 200);
            return s16(R.ds_word(uint16_t(f.view + 6 * 5 + 4))) > s16(limit);
        };
        if (R.ds_word(P::ds::draw3d_shoulders_off) == 0 && deep()) {
            R.block(7);  // three PUSHes, the joints as MOV and PUSH, PUSH CS; CALL
            const uint16_t width = wide ? w : word(W_4);
            const uint16_t p = R.arg(CP);
            const uint16_t q = R.arg(CQ);
            R.call_far(P::Rid::draw3d_shoulders, f.screen, q, p, width);
            R.block(1);  // ADD SP,8
        }
    }
    // The trunk.
    auto all_front = [&](std::initializer_list<uint16_t> js) {
        for (uint16_t j : js) {
            R.block(3);
            if (!in_front(R, f, j)) return false;
        }
        return true;
    };
    auto vertex = [&](int k, uint16_t from) {
        R.block(4);  // each word by MOV and store
        R.set_ds_word(uint16_t(vertices + 4 * k), R.ds_word(from));
        R.set_ds_word(uint16_t(vertices + 4 * k + 2), R.ds_word(uint16_t(from + 2)));
    };
    auto joint = [&](uint16_t j) { return uint16_t(f.screen + 4 * j); };
    auto poly = [&](uint16_t count) {
        R.block(6);  // LEA, PUSH; the count as MOV and PUSH; the colour's PUSH; CALL
        R.call_far(P::Rid::poly_fill, R.arg(TRUNK), count, vertices);
        R.block(1);  // ADD SP,6
    };
    const uint16_t style = R.ds_word(P::ds::draw3d_trunk_style);
    R.block(4);
    switch (style) {
    case 0:
        break;
    case 2:
        shape(R, f, 5, 11, R.arg(TRUNK), 2);
        shape(R, f, 11, 12, R.arg(TRUNK), 2);
        break;
    case 3:
        if (all_front({5, 14, 18})) {
            vertex(0, joint(5));
            vertex(1, joint(14));
            vertex(2, joint(18));
            // The vertices' LEA and PUSH, the colour's PUSH, the fill kind by
            // XOR, CMP, JGE (INC for a figure below 2) and PUSH; CALL.
            const uint16_t trunk = R.arg(TRUNK);
            const bool own = s16(R.arg(0)) < 2;
            R.block(own ? 9 : 8);
            R.call_far(P::Rid::gfx_fill_triangle, uint16_t(own ? 1 : 0), trunk, vertices);
            R.block(1);  // ADD SP,6
        }
        break;
    case 4:
        if (all_front({12, 14, 18, 5})) {
            vertex(0, joint(5));
            vertex(1, joint(12));
            vertex(2, joint(18));
            poly(3);
            vertex(2, joint(14));
            poly(3);
        }
        break;
    case 5:
        if (all_front({12, 14, 18, 5, 23})) {
            vertex(0, joint(5));
            vertex(1, joint(12));
            vertex(2, joint(18));
            R.block(5);  // the two addresses as MOV and PUSH; CALL
            R.call_far(P::Rid::m3d_vec_midpoint2, joint(4), joint(5));
            R.block(2);  // ADD SP,4; MOV BX,AX
            vertex(3, cpu_regs.AX);
            poly(4);
            // Joint 5 stays the first vertex of all three polygons.
            vertex(1, joint(12));
            vertex(2, joint(14));
            R.block(5);  // the two addresses as MOV and PUSH; CALL
            R.call_far(P::Rid::m3d_vec_midpoint2, joint(6), joint(5));
            R.block(2);  // ADD SP,4; MOV BX,AX
            vertex(3, cpu_regs.AX);
            poly(4);
            vertex(1, joint(11));
            vertex(2, joint(12));
            vertex(3, joint(23));
            poly(4);
        }
        break;
    default:
        shape(R, f, 5, 11, R.arg(TRUNK), 0);
        shape(R, f, 11, 12, R.arg(TRUNK), 0);
        break;
    }
    R.block(4);  // POP SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// Arguments: figure number (0 the player, else the opponent), side, width, colour.
// With no locals and SI and DI taken, the width and the colour stay in the
// frame and are read at each push that takes them, as are the joint-width
// words of detail 4; the number and the side only at their tests.
template <class P>
void draw3d_thigh() {
    using namespace draw3d_figure_detail;
    Here<P> R{P::Rid::draw3d_thigh};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    enum : int { W = 2, C = 3 };
    const uint16_t n = R.arg(0), s = R.arg(1);
    const Arrays f = arrays_of<P>(n);
    const uint16_t j = s == 0 ? 14 : 18, k = uint16_t(j + 1);
    const uint16_t detail = leg_detail(R);
    R.block(leg_entry(n, s, detail));
    auto hip = [&] { return R.ds_word(side_word<P>(n, s, W_14, W_18)); };
    auto knee = [&] { return R.ds_word(side_word<P>(n, s, W_15, W_19)); };
    switch (detail) {
    case 4: {
        // The knee's width pushed first, then the hip's, then the colour.
        const uint16_t wk = knee();
        const uint16_t wh = hip();
        taper(R, f, j, k, R.arg(C), wh, wk);
        disc_in_front(R, f, k, C, knee);
        disc_in_front(R, f, j, C, hip);
        break;
    }
    case 3: {
        const uint16_t w = R.arg(W);
        shape(R, f, j, k, R.arg(C), w);
        disc_in_front(R, f, k, C, [&R] { return R.arg(W); });
        break;
    }
    case 2: {
        const uint16_t w = R.arg(W);
        shape(R, f, j, k, R.arg(C), s16(w) < 2 ? w : uint16_t(2));
        break;
    }
    case 1:
        shape(R, f, j, k, R.arg(C), 0);
        break;
    default:
        pixel(R, f, j, R.arg(C));
        pixel(R, f, k, R.arg(C));
        break;
    }
    R.block(4);  // POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Arguments: figure number, side, width, toe size, leg colour, toe colour;
// like the thigh's, read from the frame at each push that takes them.
template <class P>
void draw3d_lower_leg() {
    using namespace draw3d_figure_detail;
    Here<P> R{P::Rid::draw3d_lower_leg};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    enum : int { W = 2, T = 3, C = 4, E = 5 };
    const uint16_t n = R.arg(0), s = R.arg(1);
    const Arrays f = arrays_of<P>(n);
    const uint16_t j = s == 0 ? 15 : 19;
    // The foot's colour first, at every detail: CMP, the jump, the MOV of
    // the colour word; in the other colour mode the MOV of the toe colour,
    // its AND with AA55h and the JMP past the colour word's.
    const bool alt = R.ds_word(P::ds::alt_colour_mode) != 0;
    const uint16_t foot = alt ? uint16_t(R.arg(E) & 0xAA55) : R.ds_word(P::ds::draw3d_foot_colour);
    const uint16_t detail = leg_detail(R);
    R.block(leg_entry(n, s, detail) + (alt ? 5 : 3));
    auto knee = [&] { return R.ds_word(side_word<P>(n, s, W_15, W_19)); };
    auto ankle = [&] { return R.ds_word(side_word<P>(n, s, W_16, W_20)); };
    switch (detail) {
    case 4: {
        // The ankle's width pushed first, then the knee's, then the colour.
        const uint16_t wa = ankle();
        const uint16_t wk = knee();
        taper(R, f, j, uint16_t(j + 1), R.arg(C), wk, wa);
        disc_in_front(R, f, j, C, knee);
        shape(R, f, uint16_t(j + 1), uint16_t(j + 2), foot, ankle());
        break;
    }
    case 3: {
        const uint16_t w = R.arg(W);
        shape(R, f, j, uint16_t(j + 1), R.arg(C), w);
        break;
    }
    case 2: {
        const uint16_t w = R.arg(W);
        shape(R, f, j, uint16_t(j + 1), R.arg(C), s16(w) < 2 ? w : uint16_t(2));
        break;
    }
    case 1:
        shape(R, f, j, uint16_t(j + 1), R.arg(C), 0);
        shape(R, f, uint16_t(j + 1), uint16_t(j + 2), foot, 0);
        break;
    default:
        pixel(R, f, j, R.arg(C));
        pixel(R, f, uint16_t(j + 1), R.arg(C));
        pixel(R, f, uint16_t(j + 2), foot);
        break;
    }
    R.block(2);  // CMP; JNE
    if (R.ds_word(P::ds::draw3d_toe_discs) == 1) disc_in_front(R, f, uint16_t(j + 2), E, [&R] { return R.arg(T); });
    R.block(4);  // POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}
