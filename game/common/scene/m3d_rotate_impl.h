// Angles, rotations and orientation (see m3d_rotate.h). Included only by the
// file of each program that instantiates it.
//
// Matrices apply to row vectors (out = v x M). The X matrix of a turns +Y
// toward +Z, the Z matrix +X toward +Y; the Y rotations pass -a, so they
// turn +Z toward -X by a. Each angle routine measures in the sense of its
// rotation, so a rotation undoes its angle.
#pragma once

#include "game/common/geometry/geo_fixmul.h"
#include "game/common/geometry/geo_angles.h"
#include "game/common/scene/m3d_rotate.h"
#include "game/kit/routine.h"

namespace m3d_rotate_detail {

constexpr uint16_t VEC = 6, MATRIX = 18;
constexpr int16_t NEAREST_Z = 100;  // camera depth below which nothing is projected

// geo_atan2(y, x) of two differences taken from the points p and q. x is
// formed first, stored in the frame's word at BP-2 and pushed from AX; y is
// formed last and is still in AX at the call, so that points coinciding in
// the plane (which the arctangent answers with AX as it came) give 0. The
// call's two words go with MOV SP,BP. The heading's y starts from p, the
// pointer that x's SUB left in BX, and loads only q: its 14 instructions
// before the call take 39 bytes and a pad of its 40, the others' 15 the 44
// and 42 bytes of theirs (a difference of the first word takes [BX], no
// displacement): those two fix the call's return, `ret_in` bytes in, where
// the MOV SP,BP after it runs too; the heading's pad fixes nothing.
template <class P>
void angle(Here<P>& R, uint16_t (*y)(Here<P>&, uint16_t&), uint16_t (*x)(Here<P>&, uint16_t&), uint16_t ret_in,
           bool y_from_p_in_bx = false) {
    R.enter(2);
    // PUSH BP; MOV BP,SP; SUB SP,2; x's two pointer loads, its load, SUB and
    // store, PUSH AX; y's pointer loads, load and SUB, PUSH AX; CALL.
    R.block(y_from_p_in_bx ? 14 : 15);
    uint16_t bx = 0;
    const uint16_t first = x(R, bx);  // MOV [BP-2],AX; PUSH AX: the frame word is never read back
    R.set_local(-2, first);
    cpu_regs.AX = y(R, bx);
    const Ip ret{ret_in ? uint16_t(R.entry + ret_in) : R.entry};
    arctangent(R, ret, cpu_regs.AX, first);
    R.block(3, ret);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// The difference of word c of two points, the minuend's pointer in BX:
// MOV AX,[BX+c]; MOV BX,[from]; SUB AX,[BX+c]. BX keeps the subtrahend's.
template <class P>
uint16_t diff_from_bx(Here<P>& R, int from, uint16_t c, uint16_t& bx) {
    const uint16_t minuend = R.ds_word(uint16_t(bx + c));
    bx = R.arg(from);
    const uint16_t subtrahend = R.ds_word(uint16_t(bx + c));
    return uint16_t(minuend - subtrahend);
}

// The same after MOV BX,[to]: each pointer loaded from the frame where the
// difference takes it.
template <class P>
uint16_t diff(Here<P>& R, int from, int to, uint16_t c, uint16_t& bx) {
    bx = R.arg(to);
    return diff_from_bx(R, from, c, bx);
}

constexpr int P_ARG = 0, Q_ARG = 1;  // the two points' argument words

// The rotations' frame: the matrix at BP-18, the copy of the point at
// BP-24; DI is saved first, at BP-26, then SI at BP-28.
template <class P>
void rotation_frame(Here<P>& R) {
    R.enter(MATRIX + VEC);
    R.push_regs(Reg::DI, Reg::SI);
}
template <class P>
void rotation_return(Here<P>& R) {
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}

// The point into the frame's copy, through ES := SS, which stays: LEA DI
// to the copy, MOV SI from the point's word, PUSH SS, POP ES and three
// MOVSW.
template <class P>
void copy_point(Here<P>& R, uint16_t point, uint16_t copy) {
    cpu_regs.ES = cpu_regs.SS;
    R.block(1);
    for (uint16_t c = 0; c < VEC; c += 2) {
        R.block(2);
        R.set_ds_word(uint16_t(copy + c), R.ds_word(uint16_t(point + c)));
    }
}

// The list rotations: (pts, a, n); the builder takes the angle as given.
// The loop counts n down and moves pts on in their own argument words
// (n ends at FFFFh); AX = 0.
//
// Charges: the frame, the angle's CMP and JE (7); the builder's angle read
// (and negated for Y) and pushed, the matrix's LEA and PUSH, the CALL; each
// pass the count read, DECremented in place, tested and jumped on (4), the
// copy, the ADD to pts, the point, matrix and copy pushed (5) and the CALL,
// then ADD SP and the JMP back; XOR AX,AX, POP SI, POP DI, MOV SP,BP,
// POP BP, RETF on the way out, which the angle 0 reaches from its JE.
//
// These fill the 82 bytes of the X and Z lists and the 84 of the Y list
// (its NEG AX) in more than one way before the product's CALL, so the
// builder's return and the loop's head stand at the entry; after it the
// 13 bytes to the end are ADD SP,6, the JMP back and the way out, so the
// product returns 45h bytes in and the way out starts at 4Ah (47h and 4Ch
// for Y), where both JEs land.
template <class P>
void rotate_list(Here<P>& R, typename P::Rid builder, bool negate) {
    rotation_frame(R);
    const uint16_t matrix = R.local_addr(-int(MATRIX)), copy = R.local_addr(-int(MATRIX + VEC));
    const uint16_t late = negate ? 2 : 0;
    const Ip turned{uint16_t(R.entry + 0x45 + late)}, out{uint16_t(R.entry + 0x4A + late)};
    R.block(7);
    const uint16_t a = R.arg(1);
    if (a != 0) {
        R.block(negate ? 6 : 5);  // MOV AX,[BP+8] (NEG AX); PUSH AX; LEA; PUSH; CALL
        const uint16_t angle = R.arg(1);
        R.call_far(builder, matrix, negate ? uint16_t(0u - angle) : angle);
        R.block(1);  // ADD SP,4
        for (;;) {
            R.block(4);
            const uint16_t n = R.arg(2);
            const uint16_t slot = R.arg(2);  // DEC WORD [BP+0Ah] reads it again
            R.set_arg(2, uint16_t(slot - 1));
            if (n == 0) break;
            const uint16_t p = R.arg(0);
            copy_point(R, p, copy);
            R.block(1 + 5 + 1);
            R.set_arg(0, uint16_t(p + VEC));
            R.call_far(turned, P::Rid::geo_mat3_mul_vec, copy, matrix, p);
            R.block(2, turned);  // ADD SP,6; JMP
            R.poll();
        }
    }
    R.block(6, out);
    cpu_regs.AX = 0;
    rotation_return(R);
}

// The one-point rotations: (p, a): the copy first, then the matrix. An
// angle of 0 leaves as the lists do, with AX = 0. Charges: the frame and
// the angle's test (7); the copy; the builder's pushes and CALL as the
// lists'; ADD SP,4, the point, matrix and copy pushed and the CALL; ADD
// SP,6, then the shared exit: XOR AX,AX, the two pops, MOV SP,BP, POP BP
// and RETF (7), so AX = 0 on this path too. The angle 0 jumps to that
// XOR AX,AX (6). These fill the 68 bytes of the X and Z rotations and the
// 70 of the Y rotation, whose NEG AX puts all three places two bytes
// later: the builder's return 26h bytes in, the product's 39h, and that
// XOR AX,AX, where the angle 0 lands, 3Ch.
template <class P>
void rotate_single(Here<P>& R, typename P::Rid builder, bool negate) {
    rotation_frame(R);
    const uint16_t matrix = R.local_addr(-int(MATRIX)), copy = R.local_addr(-int(MATRIX + VEC));
    const uint16_t late = negate ? 2 : 0;
    const Ip built{uint16_t(R.entry + 0x26 + late)}, turned{uint16_t(R.entry + 0x39 + late)};
    const Ip out{uint16_t(R.entry + 0x3C + late)};
    R.block(7);
    const uint16_t a = R.arg(1);
    if (a == 0) {
        R.block(6, out);
        cpu_regs.AX = 0;
        return rotation_return(R);
    }
    const uint16_t p = R.arg(0);
    copy_point(R, p, copy);
    R.block(negate ? 6 : 5);  // the angle loaded again, as the lists' pushes
    const uint16_t angle = R.arg(1);
    R.call_far(built, builder, matrix, negate ? uint16_t(0u - angle) : angle);
    R.block(1 + 5 + 1, built);
    R.call_far(turned, P::Rid::geo_mat3_mul_vec, copy, matrix, p);
    R.block(7, turned);
    cpu_regs.AX = 0;
    rotation_return(R);
}

}  // namespace m3d_rotate_detail

// geo_atan2(q.z - p.z, q.y - p.y): 0 along +Y, growing toward +Z.
template <class P>
void m3d_angle_yz() {
    using namespace m3d_rotate_detail;
    Here<P> R{P::Rid::m3d_angle_yz};
    angle<P>(R, [](Here<P>& r, uint16_t& bx) { return diff(r, P_ARG, Q_ARG, 4, bx); },
             [](Here<P>& r, uint16_t& bx) { return diff(r, P_ARG, Q_ARG, 2, bx); }, 0x28);
}

// geo_atan2(p.x - q.x, q.z - p.z): 0 along +Z, growing toward -X.
template <class P>
void m3d_heading_xz() {
    using namespace m3d_rotate_detail;
    Here<P> R{P::Rid::m3d_heading_xz};
    angle<P>(R, [](Here<P>& r, uint16_t& bx) { return diff_from_bx(r, Q_ARG, 0, bx); },
             [](Here<P>& r, uint16_t& bx) { return diff(r, P_ARG, Q_ARG, 4, bx); }, 0, true);
}

// geo_atan2(q.y - p.y, q.x - p.x): 0 along +X, growing toward +Y.
template <class P>
void m3d_angle_xy() {
    using namespace m3d_rotate_detail;
    Here<P> R{P::Rid::m3d_angle_xy};
    angle<P>(R, [](Here<P>& r, uint16_t& bx) { return diff(r, P_ARG, Q_ARG, 2, bx); },
             [](Here<P>& r, uint16_t& bx) { return diff(r, P_ARG, Q_ARG, 0, bx); }, 0x26);
}

template <class P>
void m3d_rotate_points_x() {
    Here<P> R{P::Rid::m3d_rotate_points_x};
    m3d_rotate_detail::rotate_list(R, P::Rid::mod_rot_matrix_x, false);
}

template <class P>
void m3d_rotate_points_y() {
    Here<P> R{P::Rid::m3d_rotate_points_y};
    m3d_rotate_detail::rotate_list(R, P::Rid::mod_rot_matrix_y, true);
}

template <class P>
void m3d_rotate_points_z() {
    Here<P> R{P::Rid::m3d_rotate_points_z};
    m3d_rotate_detail::rotate_list(R, P::Rid::mod_rot_matrix_z, false);
}

// Only the Y rotation negates its angle, whatever the names say.
template <class P>
void m3d_rotate_x_neg() {
    Here<P> R{P::Rid::m3d_rotate_x_neg};
    m3d_rotate_detail::rotate_single(R, P::Rid::mod_rot_matrix_x, false);
}

template <class P>
void m3d_rotate_y_neg() {
    Here<P> R{P::Rid::m3d_rotate_y_neg};
    m3d_rotate_detail::rotate_single(R, P::Rid::mod_rot_matrix_y, true);
}

template <class P>
void m3d_rotate_z_neg() {
    Here<P> R{P::Rid::m3d_rotate_z_neg};
    m3d_rotate_detail::rotate_single(R, P::Rid::mod_rot_matrix_z, false);
}

// Turns the (x, z) part of src by the heading a into dst, whole (mode 2) or
// one part alone (3 and 9: x; 5 and 11: z). AX = 1 when dst was written.
// dst.y is never written. Frame: x at BP-2, z at BP-4, the sine at BP-6,
// the cosine at BP-8, SI saved below them.
//
// The code, stretch by stretch: PUSH BP, MOV BP,SP, SUB SP,8, PUSH SI; src
// into BX and its x and z through AX into the frame; OR AX,[BP-2] and the
// JNZ over the return of 0 (XOR AX,AX and the way out), which the zero
// offset reaches forward; the angle pushed and CALL geo_sin; ADD SP,2, the
// sine's store, the angle pushed and CALL geo_cos; ADD SP,2, the cosine's
// store, the mode into AX, then a CMP and JE for each of 0, 2, 3, 5, 9 and
// 11 in that order and a JMP for the rest. Modes 0 and the rest jump back
// to the return of 0. The whole turn's code comes first: s z, kept in SI,
// c x, SUB, the store of dst.x, then c z, kept in SI, s x, ADD, the store
// of dst.z, MOV AX,1 and the way out (POP SI, MOV SP,BP, POP BP, RETF).
// Modes 3 and 9 store c x as dst.x, clear SI and jump back to the last
// product, s x; modes 5 and 11 store the negated s z, form c z and jump
// back to the store of dst.z: each jump back polls. Each product is its two
// pushes and the CALL, then ADD SP,4.
template <class P>
void m3d_rotate_offset() {
    Here<P> R{P::Rid::m3d_rotate_offset};
    R.enter(8);
    R.push_regs(Reg::SI);
    constexpr int X = -2, Z = -4, S = -6, C = -8;  // the frame's words
    // PUSH [BP+b]; PUSH [BP+a]; CALL geo_fixmul; ADD SP,4: the product of
    // the frame's words a and b, each read at its push, the last first
    auto product = [&R](int a, int b) {
        R.block(3);  // the two pushes and the CALL
        const uint16_t vb = R.local(b);
        const uint16_t va = R.local(a);
        const uint16_t v = fixmul(R, va, vb);
        R.block(1);  // ADD SP,4
        return v;
    };
    // MOV BX,[BP+0Ah] and the store at dst + d
    auto store = [&R](uint16_t d, uint16_t v) { R.set_ds_word(uint16_t(R.arg(2) + d), v); };
    auto leave = [&R](uint16_t ax) {
        R.block(5);  // XOR AX,AX or MOV AX,1; POP SI; MOV SP,BP; POP BP; RETF
        cpu_regs.AX = ax;
        R.pop_regs(Reg::SI);
        R.leave_ret_far();
    };
    R.block(4 + 5 + 2);
    const uint16_t src = R.arg(0);
    R.set_local(X, R.ds_word(src));
    const uint16_t z = R.ds_word(uint16_t(src + 4));
    R.set_local(Z, z);
    if ((R.local(X) | z) == 0) return leave(0);  // OR AX,[BP-2] with z in AX
    R.block(2);
    R.set_local(S, sine(R, R.arg(1)));
    R.block(4);
    R.set_local(C, cosine(R, R.arg(1)));
    R.block(3);
    const uint16_t mode = R.arg(3);
    const uint16_t order[] = {0, 2, 3, 5, 9, 11};
    uint32_t tests = 0;
    while (tests < 6 && order[tests] != mode) tests++;
    R.block(2 * (tests < 6 ? tests + 1 : 6) + (tests < 6 ? 0 : 1));
    uint16_t dz;
    switch (mode) {
    case 2: {
        const uint16_t sz = product(S, Z);
        R.block(1);  // MOV SI,AX
        const uint16_t cx = product(C, X);
        R.block(3);  // SUB AX,SI; MOV BX,dst; the store
        store(0, uint16_t(cx - sz));
        const uint16_t cz = product(C, Z);
        R.block(1);  // MOV SI,AX
        dz = uint16_t(cz + product(S, X));
        R.block(1);  // ADD AX,SI
        break;
    }
    case 3:
    case 9: {
        store(0, product(C, X));
        R.block(2 + 2);  // MOV BX,dst; the store; XOR SI,SI; JMP
        R.poll();        // back to the last product, s x
        dz = product(S, X);
        R.block(1);  // ADD AX,SI
        break;
    }
    case 5:
    case 11: {
        const uint16_t sz = product(S, Z);
        R.block(3);  // NEG AX; MOV BX,dst; the store
        store(0, uint16_t(0u - sz));
        dz = product(C, Z);
        R.block(1);  // JMP
        R.poll();    // back to the store of dst.z
        break;
    }
    default:
        R.poll();  // back to the return of 0
        return leave(0);
    }
    R.block(2);  // MOV BX,dst; the store
    store(4, dz);
    leave(1);
}

// out = (p - camera) x view matrix; projected into scr when out.z >= 100.
// Its 64 bytes up to the view matrix builder: the frame, the camera's MOV
// and PUSH, the point's PUSH, PUSH CS and the near CALL (14, returning to
// 080A); ADD SP,4, out's PUSH, the matrix's MOV and PUSH, PUSH AX and the
// CALL FAR (16, to 081A); ADD SP,6, MOV BX, CMP [BX+4],100 and a JGE over
// XOR AX,AX and a JMP to the exit; scr's and out's PUSHes and the CALL FAR
// (returning to 0835), MOV AX,1, then MOV SP,BP, POP BP and RETF.
template <class P>
void m3d_transform_about() {
    Here<P> R{P::Rid::m3d_transform_about};
    R.enter(0);
    R.block(7);  // PUSH BP; MOV BP,SP; the camera as MOV and PUSH; the point's PUSH; PUSH CS; CALL
    R.call_far(Ip{0x080A}, P::Rid::m3d_vec_sub, R.arg(0), P::ds::camera_position);
    const uint16_t d = cpu_regs.AX;
    R.block(6, Ip{0x080A});  // ADD SP,4; out's PUSH; the matrix as MOV and PUSH; PUSH AX; CALL
    const uint16_t out = R.arg(1);
    R.call_far(Ip{0x081A}, P::Rid::geo_mat3_mul_vec, d, P::ds::view_matrix, out);
    R.block(4, Ip{0x081A});  // ADD SP,6; MOV BX; CMP; JGE
    if (int16_t(R.ds_word(uint16_t(R.arg(1) + 4))) < m3d_rotate_detail::NEAREST_Z) {
        R.block(5);  // XOR AX,AX; JMP; MOV SP,BP; POP BP; RETF
        cpu_regs.AX = 0;
        return R.leave_ret_far();
    }
    R.block(3);
    {
        const uint16_t screen = R.arg(2);  // pushed first, then the view point again
        const uint16_t view = R.arg(1);
        R.call_far(Ip{0x0835}, P::Rid::geo_project_point, view, screen);
    }
    // MOV AX,1; MOV SP,BP (which drops the projection's two words, no
    // ADD SP: the 64 bytes hold this form); POP BP; RETF.
    R.block(4, Ip{0x0835});
    cpu_regs.AX = 1;
    R.leave_ret_far();
}

// The orientation of the frame P0, P1, P2: the points are turned in place
// until P1 - P0 lies along +X; the three angles' matrices combine into the
// result record. AX = its offset. Frame: the current angle at BP-2, the
// matrices of the first X turn at BP-20, of the Z turn at BP-38, of the
// second X turn at BP-56, and the product of the last two at BP-74.
template <class P>
void m3d_orient_to_vector() {
    using namespace m3d_rotate_detail;
    Here<P> R{P::Rid::m3d_orient_to_vector};
    R.enter(2 + 4 * MATRIX);
    const uint16_t r1 = R.local_addr(-int(2 + MATRIX)), r2 = R.local_addr(-int(2 + 2 * MATRIX));
    const uint16_t r3 = R.local_addr(-int(2 + 3 * MATRIX)), r32 = R.local_addr(-int(2 + 4 * MATRIX));
    // The frame; the second point's MOV, ADD and PUSH; the first's PUSH; CALL.
    R.block(9);  // PUSH CS with the call
    // The points' pointer is read from the frame at each push: a later
    // point's address by MOV, ADD and PUSH, then the first's PUSH.
    auto later = [&](uint16_t k) { return uint16_t(R.arg(0) + VEC * k); };
    auto pair = [&](typename P::Rid angle, uint16_t k) {
        const uint16_t pk = later(k);
        const uint16_t p0 = R.arg(0);
        R.call_far(angle, p0, pk);
    };
    pair(P::Rid::m3d_angle_yz, 1);
    R.set_local(-2, cpu_regs.AX);
    // ADD SP,4; the angle's store; 3 as MOV and PUSH; the angle's MOV, NEG and PUSH;
    // the points' PUSH; CALL.
    R.block(10);  // PUSH CS with the call
    {
        const uint16_t angle = uint16_t(0u - R.local(-2));
        R.call_far(P::Rid::m3d_rotate_points_x, R.arg(0), angle, uint16_t(3));
    }
    R.block(5);  // ADD SP,6; the angle's PUSH; LEA, PUSH; CALL
    R.call_far(P::Rid::mod_rot_matrix_x, r1, R.local(-2));
    R.block(7);  // ADD SP,4; the second point's MOV, ADD and PUSH; the first's PUSH; PUSH CS; CALL
    pair(P::Rid::m3d_angle_xy, 1);
    R.set_local(-2, cpu_regs.AX);
    R.block(10);  // PUSH CS with the call
    {
        const uint16_t angle = uint16_t(0u - R.local(-2));
        R.call_far(P::Rid::m3d_rotate_points_z, R.arg(0), angle, uint16_t(3));
    }
    R.block(5);
    R.call_far(P::Rid::mod_rot_matrix_z, r2, R.local(-2));
    R.block(7);  // PUSH CS with the call
    pair(P::Rid::m3d_angle_yz, 2);
    R.set_local(-2, cpu_regs.AX);
    R.block(6);  // ADD SP,4; the angle's store and PUSH; LEA, PUSH; CALL
    R.call_far(P::Rid::mod_rot_matrix_x, r3, R.local(-2));
    R.block(8);  // ADD SP,4; three LEAs and PUSHes; CALL
    R.call_far(P::Rid::geo_mat3_mul, r3, r2, r32);
    R.block(8);  // ADD SP,6; the result as MOV and PUSH, two LEAs and PUSHes; CALL
    R.call_far(P::Rid::geo_mat3_mul, r32, r1, P::ds::orient_result);
    R.block(5);  // ADD SP,6; MOV AX; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = P::ds::orient_result;
    R.leave_ret_far();
}

// The transpose of the orientation into dst: world offsets into the frame.
template <class P>
void m3d_orient_point() {
    Here<P> R{P::Rid::m3d_orient_point};
    // The 13 bytes up to the orientation's call put its return 0Dh in; the
    // store after it may or may not carry an SS: override, so the
    // transposition's return is not fixed.
    const Ip oriented{uint16_t(R.entry + 0x0D)};
    R.enter(0);
    // Both argument words go to the orientation (which reads the first);
    // the pushed points word is then replaced by the offset it returns, and
    // the same two words are the transposition's (that offset, out).
    R.block(6);  // PUSH BP; MOV BP,SP; the two PUSHes; PUSH CS; CALL
    const uint16_t out = R.arg(1);  // PUSH [BP+8], then PUSH [BP+6]
    const uint16_t points = R.arg(0);
    R.push_words(out, points);
    R.call_far(oriented, P::Rid::m3d_orient_to_vector);
    R.block(3, oriented);  // MOV BX,SP; the store; CALL
    R.set_word_at(cpu_regs.SS, cpu_regs.SP, cpu_regs.AX);
    R.call_far(P::Rid::geo_mat3_transpose);
    R.block(3);  // ADD SP,4; POP BP; RETF
    cpu_regs.SP = uint16_t(cpu_regs.SP + 4);
    R.leave_ret_far();
}

// Pushes a out along the horizontal line from b until it lies r from b,
// when it lies within r - 10. AX = 1 when a moved or lies straight above
// or below b; a.y never changes. A moved point jumps back to the return
// of 1 that the straight-above case takes, a poll point.
template <class P>
void m3d_aim_vector() {
    using namespace m3d_rotate_detail;
    Here<P> R{P::Rid::m3d_aim_vector};
    R.enter(VEC + 2);
    const uint16_t d = R.local_addr(-int(VEC));
    R.block(7);  // PUSH BP; MOV BP,SP; SUB SP,8; b's and a's PUSHes; PUSH CS; CALL
    // Each argument is read from the frame at the step that takes it.
    constexpr int A = 0, B = 1, RADIUS = 2;
    {
        const uint16_t b = R.arg(B);  // pushed first
        const uint16_t a = R.arg(A);
        R.call_far(P::Rid::m3d_vec_sub, a, b);
    }
    const uint16_t diff_rec = cpu_regs.AX;
    R.block(1);  // ADD SP,4
    for (uint16_t c = 0; c < VEC; c += 2) {
        R.block(2);
        R.set_ds_word(uint16_t(d + c), R.ds_word(uint16_t(diff_rec + c)));
    }
    R.block(7);  // y kept by MOV and store, y := 0; LEA, PUSH; PUSH CS; CALL
    R.set_local(-int(VEC + 2), R.ds_word(uint16_t(d + 2)));
    R.set_ds_word(uint16_t(d + 2), 0);
    R.call_far(P::Rid::m3d_vec_length, d);
    const uint16_t len = cpu_regs.AX;
    R.block(6);  // POP CX; the length kept; r's MOV and SUB; CMP; JGE
    if (int16_t(uint16_t(R.arg(RADIUS) - 10)) < int16_t(len)) {
        R.block(5);  // XOR AX,AX; JMP; MOV SP,BP; POP BP; RETF
        cpu_regs.AX = 0;
        return R.leave_ret_far();
    }
    R.block(2);
    if (len == 0) {
        R.block(4);  // MOV AX,1; MOV SP,BP; POP BP; RETF
        cpu_regs.AX = 1;
        return R.leave_ret_far();
    }
    R.block(4);
    const uint16_t r = R.arg(RADIUS);  // MOV AX,r; CWD
    cpu_regs.AX = r;
    cpu_regs.DX = int16_t(r) < 0 ? 0xFFFF : 0;
    R.idiv16(len);
    const uint16_t k = cpu_regs.AX;
    R.block(6);
    R.set_ds_word(d, uint16_t(int16_t(R.ds_word(d)) * int16_t(k)));
    R.set_ds_word(uint16_t(d + 4), uint16_t(int16_t(R.ds_word(uint16_t(d + 4))) * int16_t(k)));
    R.block(6);  // the length's MOV and IMUL; PUSH AX; r's PUSH; PUSH CS; CALL
    R.call_far(P::Rid::m3d_div_q14, R.arg(RADIUS), uint16_t(len * k));
    R.block(6);  // ADD SP,4; PUSH AX; LEA, PUSH; PUSH CS; CALL
    R.call_far(P::Rid::m3d_blend_q14_b, d, cpu_regs.AX);
    R.block(8);  // ADD SP,4; y's MOV and store; LEA, PUSH; b's PUSH; PUSH CS; CALL
    R.set_ds_word(uint16_t(d + 2), R.local(-int(VEC + 2)));
    R.call_far(P::Rid::m3d_vec_add, R.arg(B), d);
    const uint16_t sum = cpu_regs.AX;
    // ADD SP,4; the sum's offset into BX and its three words into
    // registers; a's offset into BX and the three stores; the JMP back to
    // the shared return of 1, a poll point.
    R.block(1 + 1 + 3);
    uint16_t w[3];
    for (uint16_t c = 0; c < 3; c++) w[c] = R.ds_word(uint16_t(sum + 2 * c));
    R.block(1 + 3 + 1);
    const uint16_t a = R.arg(A);
    for (uint16_t c = 0; c < 3; c++) R.set_ds_word(uint16_t(a + 2 * c), w[c]);
    R.poll();
    R.block(4);  // MOV AX,1; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = 1;
    R.leave_ret_far();
}
