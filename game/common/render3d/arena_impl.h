// The arena background (see arena.h). Included only by the file of each
// program that instantiates it.
//
// Side i of the arena faces outwards along (x_i, z_i); a side with x_i != 0
// is laid out along z, one with x_i = 0 along x. All products keep the low
// 16 bits. The crowd draws from the run-time library's rand on the fight's
// seed, so every background advances the fight's random sequence.
#pragma once

#include "game/common/render3d/arena.h"
#include "game/kit/routine.h"

namespace arena_detail {

inline uint16_t mul(int a, uint16_t b) { return uint16_t(uint32_t(a) * b); }

// ADD on a running word in the frame, by a constant (ADD WORD [word],n)
// or by a step from memory (MOV AX,[step]; ADD [word],AX, the step read
// first): read, add, store back.
template <class P>
void add_local(Here<P>& R, int d, uint16_t v) {
    R.set_local(d, uint16_t(R.local(d) + v));
}

template <class P>
void set_vec(Here<P>& R, uint16_t at, uint16_t x, uint16_t y, uint16_t z, uint32_t steps = 3) {
    R.block(steps);
    R.set_ds_word(at, x);
    R.set_ds_word(uint16_t(at + 2), y);
    R.set_ds_word(uint16_t(at + 4), z);
}

template <class P>
uint16_t transform(Here<P>& R, uint16_t point, uint16_t view, uint16_t screen) {
    R.block(7);  // three addresses as LEA and PUSH; CALL
    R.call_far(P::Rid::m3d_transform_about, point, view, screen);
    R.block(1);  // ADD SP,6
    return cpu_regs.AX;
}

// MOV AX,[zone_x]; MOV DX,24; IMUL DX; MOV BX,AX; MOV AX,[zone_z]; MOV CL,3;
// SHL AX,CL; ADD BX,AX; ADD BX,2s (the side's index kept doubled); the word.
template <class P>
uint16_t far_side(Here<P>& R, uint16_t s) {
    R.block(10);
    const uint16_t zone_x = R.ds_word(P::ds::cam_zone_x);
    const uint16_t zone_z = R.ds_word(P::ds::cam_zone_z);
    return R.ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 24 * zone_x + 8 * zone_z + 2 * s));
}

template <class P>
uint16_t side_x(Here<P>& R, uint16_t i) { return R.ds_word(uint16_t(P::ds::arena_side_x + 2 * i)); }
template <class P>
uint16_t side_z(Here<P>& R, uint16_t i) { return R.ds_word(uint16_t(P::ds::arena_side_z + 2 * i)); }

template <class P>
uint16_t rand(Here<P>& R) {
    R.block(2);
    R.call_far(P::Rid::rtl_rand);
    return cpu_regs.AX;
}

// The signed remainder of a by b: the machine's divide-error stop for b = 0.
template <class P>
uint16_t remainder(Here<P>& R, uint16_t a, uint16_t b) {
    R.block(3);
    cpu_regs.AX = a;
    cpu_regs.DX = s16(a) < 0 ? 0xFFFF : 0;
    R.idiv16(b);
    return cpu_regs.DX;
}

}  // namespace arena_detail

// Locals: the three points of a side (front F, back K, along E), their view
// points, one screen point and the four keys.
template <class P>
void arena_prepare_sides() {
    using namespace arena_detail;
    Here<P> R{P::Rid::arena_prepare_sides};
    R.enter(18 + 18 + 4 + 8);
    const uint16_t pts = R.local_addr(-18), views = R.local_addr(-36), scr = R.local_addr(-40), keys = R.local_addr(-48);
    const uint16_t pf = pts, pk = uint16_t(pts + 6), pe = uint16_t(pts + 12);
    const uint16_t vf = views, vk = uint16_t(views + 6), ve = uint16_t(views + 12);
    // Each point: its two products as MOV AX,k; IMUL WORD [BX+side], the
    // side's direction word read at each; the store (3 each), the constant
    // height's store.
    constexpr uint32_t POINT = 3 + 1 + 3;
    R.block(4);  // PUSH BP; MOV BP,SP; SUB SP,48; i := 0
    for (uint16_t i = 0; i < 4; i++) {
        const uint16_t dx = uint16_t(P::ds::arena_side_x + 2 * i), dz = uint16_t(P::ds::arena_side_z + 2 * i);
        auto point = [&](uint16_t at, int kx, uint16_t x_from, uint16_t y, int kz, uint16_t z_from, uint32_t steps) {
            R.block(steps);
            R.set_ds_word(at, mul(kx, R.ds_word(x_from)));
            R.set_ds_word(uint16_t(at + 2), y);
            R.set_ds_word(uint16_t(at + 4), mul(kz, R.ds_word(z_from)));
        };
        R.block(2);  // MOV BX,i; SHL BX,1
        point(pf, 1500, dx, uint16_t(-600), 1500, dz, POINT);
        point(pk, 6500, dx, 600, 6500, dz, POINT);
        R.block(2);  // CMP WORD [BX+side_x],0; JE
        if (R.ds_word(dx) != 0)
            point(pe, 1500, dx, uint16_t(-600), 1000, dx, POINT + 1);  // and its JMP past the other
        else
            point(pe, -1000, dz, uint16_t(-600), 1500, dz, POINT);
        transform(R, pf, vf, scr);
        transform(R, pk, vk, scr);
        transform(R, pe, ve, scr);
        // By way, at least: the front depth's MOV, XOR DX,DX, CMP, JGE (INC
        // DX) and the store; the sweep's XOR, CMP with the third depth, JGE
        // (INC); its inversion, CMP x; JL; XOR DX,1 or CMP x; JL; CMP z; JLE
        // (XOR DX,1); the sweep's store, the key's, the order's MOV and
        // store; 16 where a way's own count comes to less.
        const int16_t zf = s16(R.ds_word(uint16_t(vf + 4)));
        const bool from_back = zf < s16(R.ds_word(uint16_t(vk + 4)));
        const uint32_t front = 5 + (from_back ? 1 : 0);
        R.block(front);
        R.set_ds_word(uint16_t(P::ds::arena_side_from_back + 2 * i), from_back ? 1 : 0);
        uint16_t sweep = s16(R.ds_word(uint16_t(ve + 4))) < zf ? 1 : 0;
        const bool x_negative = s16(R.ds_word(dx)) < 0;
        const bool z_positive = !x_negative && s16(R.ds_word(dz)) > 0;
        const uint32_t ways = 12 + (from_back ? 1 : 0) + sweep + (x_negative ? 3 : z_positive ? 5 : 4);
        R.block((ways > 16 ? ways : 16) - front);
        if (x_negative || z_positive) sweep ^= 1;
        R.set_ds_word(uint16_t(P::ds::arena_side_sweep + 2 * i), sweep);
        R.set_ds_word(uint16_t(keys + 2 * i), uint16_t(zf));
        R.set_ds_word(uint16_t(P::ds::arena_side_order + 2 * i), i);
        R.block(5);  // the camera as MOV and PUSH; LEA, PUSH; CALL
        R.call_far(P::Rid::m3d_heading_xz, pf, P::ds::draw3d_portrait_camera);
        // ADD SP,4; the indexed store; INC, CMP, JGE out of the loop: the
        // side's body is too long for a short jump back, so a near JMP
        // takes the next side, polled there.
        R.block(6);
        R.set_ds_word(uint16_t(P::ds::arena_side_heading + 2 * i), cpu_regs.AX);
        if (i + 1 < 4) {
            R.block(1);
            R.poll();
        }
    }
    R.block(7);  // MOV AX,n; PUSH AX; LEA; PUSH; MOV AX,4; PUSH AX; CALL
    R.call_far(P::Rid::mod_shell_sort, uint16_t(4), keys, P::ds::arena_side_order);
    R.block(4);  // ADD SP,6; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// Locals: the row edges A_i, B_i (8 Vec3), the view slots (4 Vec3), the
// screen slots (4 points), a midpoint and a panel's four corners. The
// running values (height h, radius r, half length l, row j, position c,
// a rafter's rise) stand in the frame below them, the side i kept doubled
// (a host value here); SI holds a side's edge index (12 i) and is saved
// after the locals.
template <class P>
void arena_draw_scenery() {
    using namespace arena_detail;
    Here<P> R{P::Rid::arena_draw_scenery};
    // PUSH BP; MOV BP,SP; SUB SP,n; PUSH SI; h, r, l and j stored.
    R.block(8);
    constexpr int HGT = -120, RAD = -122, HALF = -124, ROW = -126, POS = -128, RISE = -130;
    R.enter(48 + 24 + 16 + 6 + 24 + 12);
    R.push_regs(Reg::SI);
    const uint16_t edges = R.local_addr(-48), view = R.local_addr(-72), scr = R.local_addr(-88), mid = R.local_addr(-94),
                   corners = R.local_addr(-118);
    // The row count, the pass and the line colour are read where each test
    // or push loads them.
    auto pass = [&] { return R.arg(1); };
    auto colour = [&] { return R.ds_word(P::ds::arena_line_colour); };
    auto slot_v = [&](int k) { return uint16_t(view + 6 * k); };
    auto slot_s = [&](int k) { return uint16_t(scr + 4 * k); };
    auto part = [&](uint16_t i, uint16_t j) {
        R.block(10);  // the colour's PUSH, j and i as MOV and PUSH, two LEAs and PUSHes, CALL
        R.call_far(P::Rid::draw3d_model_part, view, scr, i, j, colour());
        R.block(1);  // ADD SP,10
    };
    auto a_of = [&](uint16_t i) { return uint16_t(edges + 12 * i); };
    auto b_of = [&](uint16_t i) { return uint16_t(edges + 12 * i + 6); };
    // SI := 6 times a doubled side index in AX: MOV SI,AX; SHL SI,1;
    // ADD SI,AX; SHL SI,1.
    auto edge_index = [&](uint16_t i) { cpu_regs.SI = uint16_t(12 * i); };
    // A side's loop step: ADD WORD [i],2; CMP WORD [i],8; JL, polled where
    // it goes back.
    auto side_step = [&](uint16_t i) {
        R.block(3);
        if (i + 1 < 4) R.poll();
    };
    // The running words in the frame below the locals (places of this
    // program's choosing): read and written where the steps name them.
    R.set_local(HGT, uint16_t(-600));
    R.set_local(RAD, 1500);
    R.set_local(HALF, 1000);
    R.set_local(ROW, 0);
    // A row edge's point: each product MOV AX,CX; IMUL WORD [v]; (NEG AX;)
    // the store, then the height loaded and stored.
    const auto edge_point = [&](uint16_t at, int16_t fx, int vx, int16_t fz, int vz, uint32_t steps) {
        R.block(steps);
        R.set_ds_word(at, mul(fx, R.local(vx)));
        R.set_ds_word(uint16_t(at + 4), mul(fz, R.local(vz)));
        R.set_ds_word(uint16_t(at + 2), R.local(HGT));
    };
    // The position's test at a loop's foot or head: MOV AX,[l]; CMP [c],AX; JLE.
    const auto position_in = [&R] {
        const int16_t l = s16(R.local(HALF));
        return s16(R.local(POS)) <= l;
    };
    // Rows while j < rows + 1, signed, the sum in 16 bits: none for a
    // negative count, nor for 7FFFh, whose sum wraps to -8000h. The test
    // stands at the loop's head (MOV AX,[BP+6]; INC AX; CMP [j],AX; JGE past
    // the rows), the JMP back to it at the foot.
    for (;;) {
        R.block(4);
        const uint16_t rows = R.arg(0);
        if (!(s16(R.local(ROW)) < s16(uint16_t(rows + 1)))) break;
        R.block(3);  // DEC AX; CMP [j],AX; JNE
        if (R.local(ROW) == rows) {
            R.block(1);  // ADD WORD [h],1000
            add_local(R, HGT, 1000);
        }
        // The row's edges side by side: i cleared; then for each side MOV
        // BX,[i]; CMP WORD [BX+side_x],0; JE; the factor into CX; the edge
        // index; the points, each product MOV AX,CX; IMUL WORD [r or l];
        // (NEG AX;) the store, h loaded and stored; the JMP past the other.
        R.block(1);
        for (uint16_t i = 0; i < 4; i++) {
            R.block(8);
            const bool on_x = side_x(R, i) != 0;
            const int16_t f = s16(on_x ? side_x(R, i) : side_z(R, i));  // the factor into CX
            edge_index(i);
            if (on_x) {
                edge_point(a_of(i), f, RAD, int16_t(-f), HALF, 9);
                edge_point(b_of(i), f, RAD, f, HALF, 8 + 1);
            } else {
                edge_point(a_of(i), f, HALF, f, RAD, 8);
                edge_point(b_of(i), int16_t(-f), HALF, f, RAD, 9);
            }
            side_step(i);
        }
        R.block(1);  // i cleared
        for (uint16_t i = 0; i < 4; i++) {
            const uint16_t word = far_side(R, i);
            R.block(2);  // CMP AX,[BP+8]; JNE
            if (word == pass()) {
                R.block(5);  // MOV AX,[i], then the edge index
                edge_index(i);
                transform(R, a_of(i), slot_v(0), slot_s(0));
                transform(R, b_of(i), slot_v(1), slot_s(1));
                R.block(5);  // two LEAs and PUSHes, CALL
                R.call_far(P::Rid::m3d_vec_midpoint, a_of(i), b_of(i));
                R.block(5);  // ADD SP,4; MOV BX,AX; the copy's loads
                const uint16_t mx = R.ds_word(cpu_regs.AX);
                const uint16_t my = R.ds_word(uint16_t(cpu_regs.AX + 2));
                const uint16_t mz = R.ds_word(uint16_t(cpu_regs.AX + 4));
                set_vec(R, mid, mx, my, mz);
                transform(R, mid, slot_v(2), slot_s(2));
                part(0, 2);
                part(2, 1);
                // The next side: MOV AX,[i]; ADD AX,2; AND AX,6; its edge
                // index; then the corner's transform and CMP AX,1; JNE.
                const uint16_t k = i == 3 ? 0 : uint16_t(i + 1);
                R.block(7);
                edge_index(k);
                const uint16_t seen = transform(R, a_of(k), slot_v(0), slot_s(0));
                R.block(2);
                if (seen == 1) part(0, 1);
            }
            side_step(i);
        }
        // ADD WORD [h],120; ADD WORD [r],500; ADD WORD [l],500; INC WORD
        // [j]; JMP to the test.
        R.block(5);
        add_local(R, HGT, 120);
        add_local(R, RAD, 500);
        add_local(R, HALF, 500);
        add_local(R, ROW, 1);
        R.poll();
    }
    // The back-wall panels, 500 wide and 600 high, 1000 apart. Their
    // corners' heights are set once (h - 200 at corners 0 and 3, h - 800 at
    // 1 and 2: two loads, two SUBs, four stores); c := 250 - l (three), the
    // JMP to the test at the loop's foot (MOV AX,[l]; CMP [c],AX; JLE). The
    // loops run in both passes: each side's zone word is read, then the pass
    // tested, so the second pass walks every position and draws none.
    auto corner = [&](int k) { return uint16_t(corners + 6 * k); };
    R.block(8 + 3 + 1);
    const uint16_t top = uint16_t(R.local(HGT) - 200);
    const uint16_t low = uint16_t(R.local(HGT) - 800);
    for (int k = 0; k < 4; k++) R.set_ds_word(uint16_t(corner(k) + 2), k == 0 || k == 3 ? top : low);
    R.set_local(POS, uint16_t(250 - R.local(HALF)));
    R.block(3);
    bool more = position_in();
    if (more) R.poll();  // the foot's JLE back into the first position
    while (more) {
        R.block(1);  // i cleared
        for (uint16_t i = 0; i < 4; i++) {
            const uint16_t word = far_side(R, i);
            R.block(2);  // OR AX,AX; JZ
            if (word != 0) {
                R.block(2);  // CMP WORD [BP+8],0; JZ
                if (pass() != 0) {
                    const bool on_x = side_x(R, i) != 0;
                    const int16_t f = s16(on_x ? side_x(R, i) : side_z(R, i));  // the factor into CX
                    // MOV BX,[i]; CMP WORD [BX+side_x],0; JE; the factor
                    // into CX. Then r's product stored at four corners
                    // (six), c's at two (four), c + 500's at two (MOV AX,[c];
                    // ADD AX,500; IMUL CX; two stores), and on the x way the
                    // JMP past the other.
                    R.block(4 + 6 + 4 + 5 + (on_x ? 1 : 0));
                    const uint16_t fr = mul(f, R.local(RAD));
                    const uint16_t fc = mul(f, R.local(POS));
                    const uint16_t fc2 = mul(f, uint16_t(R.local(POS) + 500));
                    for (int k = 0; k < 4; k++) {
                        const uint16_t fck = k < 2 ? fc : fc2;
                        const uint16_t at = corner(k);
                        R.set_ds_word(at, on_x ? fr : fck);
                        R.set_ds_word(uint16_t(at + 4), on_x ? fck : fr);
                    }
                    // Each corner's transform, then OR AX,AX; JZ to the
                    // side's step at the first that fails.
                    bool all = true;
                    for (int k = 0; k < 4 && all; k++) {
                        all = transform(R, corner(k), slot_v(k), slot_s(k)) != 0;
                        R.block(2);
                    }
                    if (all) {
                        R.block(6);  // LEA, PUSH; MOV AX,4; PUSH AX; the colour's PUSH; CALL
                        R.call_far(P::Rid::poly_fill, colour(), uint16_t(4), scr);
                        R.block(1);  // ADD SP,6
                    }
                }
            }
            side_step(i);
        }
        // ADD WORD [c],1000; the test: MOV AX,[l]; CMP [c],AX; JLE.
        R.block(4);
        add_local(R, POS, 1000);
        more = position_in();
        if (more) R.poll();
    }
    R.block(2);  // CMP WORD [BP+8],0; JZ
    if (pass() == 0) {
        R.block(4);  // POP SI; MOV SP,BP; POP BP; RETF
        cpu_regs.SI = R.pop();
        return R.leave_ret_far();
    }
    // The roof's rafters, from the wall top up to the middle lines:
    // c := -l (MOV AX,[l]; NEG AX; MOV [c],AX), the JMP to the test at the
    // foot (MOV AX,[l]; CMP [c],AX; JLE).
    R.block(4);
    R.set_local(POS, uint16_t(0u - R.local(HALF)));
    R.block(3);
    more = position_in();
    if (more) R.poll();  // the foot's JLE back into the first rafter
    while (more) {
        // The rise h + l - |c|: MOV AX,[c]; OR AX,AX; JGE; NEG AX for a
        // negative c; MOV CX,[h]; ADD CX,[l]; SUB CX,AX; MOV [rise],CX.
        R.block(7);
        const int16_t c = s16(R.local(POS));
        if (c < 0) R.block(1);
        {
            const uint16_t h = R.local(HGT);
            const uint16_t l = R.local(HALF);
            R.set_local(RISE, uint16_t(h + l - uint16_t(c < 0 ? -c : c)));
        }
        R.block(1);  // i cleared
        for (uint16_t i = 0; i < 4; i++) {
            // MOV BX,[i]; CMP WORD [BX+side_x],0; JE; each point's products
            // as MOV AX,[BX+side]; IMUL WORD [v]; (NEG AX;) the store, its
            // height loaded and stored; the JMP past the other. Each product
            // reads its side word, then its multiplier, x's product first.
            R.block(3);
            const auto x = [&] { return s16(side_x(R, i)); };
            const auto z = [&] { return s16(side_z(R, i)); };
            const auto product = [&R](int16_t f, int v) { return mul(f, R.local(v)); };
            const auto rafter_point = [&](uint16_t at, uint16_t px, uint16_t pz, int height, uint32_t steps) {
                R.block(steps);
                R.set_ds_word(at, px);
                R.set_ds_word(uint16_t(at + 4), pz);
                R.set_ds_word(uint16_t(at + 2), R.local(height));
            };
            if (x() != 0) {
                const uint16_t ax = product(x(), RAD);
                const uint16_t az = product(int16_t(-x()), POS);
                rafter_point(a_of(0), ax, az, HGT, 9);
                const uint16_t bx = product(z(), HALF);
                const uint16_t bz = product(int16_t(-x()), POS);
                rafter_point(b_of(0), bx, bz, RISE, 9 + 1);
            } else {
                const uint16_t ax = product(int16_t(-z()), POS);
                const uint16_t az = product(z(), RAD);
                rafter_point(a_of(0), ax, az, HGT, 9);
                const uint16_t bx = product(int16_t(-z()), POS);
                const uint16_t bz = product(x(), HALF);
                rafter_point(b_of(0), bx, bz, RISE, 9);
            }
            transform(R, a_of(0), slot_v(0), slot_s(0));
            transform(R, b_of(0), slot_v(1), slot_s(1));
            part(0, 1);
            side_step(i);
        }
        // ADD WORD [c],500; the test: MOV AX,[l]; CMP [c],AX; JLE.
        R.block(4);
        add_local(R, POS, 500);
        more = position_in();
        if (more) R.poll();
    }
    R.block(4);  // POP SI; MOV SP,BP; POP BP; RETF
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}
namespace arena_detail {

// The crowd models' far pointers.
template <class P>
uint16_t model_slot(uint16_t v) {
    const uint16_t slots[5] = {P::ds::crowd_models, P::ds::crowd_model_1, P::ds::crowd_model_2, P::ds::crowd_model_3,
                               P::ds::crowd_model_4};
    return v < 5 ? slots[v] : uint16_t(P::ds::crowd_models + 6 * v);
}

constexpr uint16_t JOINTS = 23, HEAD_JOINT = 13;
constexpr int16_t FAR_TIER = 15000;  // tiers this far out or farther show heads alone
constexpr uint16_t HEAD_COLOURS = 48;  // the first of the sixteen random head colours
constexpr uint16_t LEG_PAIRS[6][2] = {{14, 15}, {15, 16}, {15, 17}, {18, 19}, {19, 20}, {19, 21}};

}  // namespace arena_detail

// Arguments: rows, pass, first thinned row, detail. Locals: the joint
// buffer, the screen buffer, the seat point, its view and screen points, the
// head colour and a far spectator's head point; below them (at places of
// this program's choosing, no text fixing them) the two numerators 100 and
// 40 times the projection scale, the spectator's model pointer, its
// distance and its three colours, then a row's words (radius, height and
// half length with their steps, the row number and its step, the seat
// step, the seat count, the occupancy threshold, the seat's place along
// the row), each stored where it is formed and read again at each use. With no colour mode set the heads take the
// first colour of the random heads' range, the same every run. A tier
// 15000 or more out shows heads alone.
template <class P>
void arena_draw_crowd() {
    using namespace arena_detail;
    Here<P> R{P::Rid::arena_draw_crowd};
    constexpr int N100 = -258, N40 = -262, MODEL = -266, DIST = -268, COLOURS = -274;  // low word at each
    constexpr int RAD = -276, DRAD = -278, HGT = -280, DHGT = -282, HALF = -284, DHALF = -286, ROW = -288,
                  DROW = -290, DSEAT = -292, SEATS = -294, KEEP = -296, ALONG = -298;
    R.enter(298);
    R.push_regs(Reg::SI, Reg::DI);
    const uint16_t joints = R.local_addr(-138), screen = R.local_addr(-230), seat = R.local_addr(-236);
    const uint16_t seat_view = R.local_addr(-242), seat_screen = R.local_addr(-246), head_at = -248;
    const uint16_t far_head = R.local_addr(-254);
    // geo_udiv32(lo, hi, d) with the three pushed from the frame: the
    // distance, then the numerator's high word and its low word.
    const auto projected = [&R](int numerator) {
        R.block(4);  // three pushes and CALL
        const uint16_t d = R.local(DIST);
        const uint16_t hi = R.local(numerator + 2);
        const uint16_t lo = R.local(numerator);
        R.call_far(P::Rid::geo_udiv32, lo, hi, d);
        return cpu_regs.AX;
    };
    // The arguments stay in the frame and are read at each use: the row
    // count at each product and row test, the pass at each side's test, the
    // first thinned row at each row's tests and quotient, the detail at each
    // model's choice.
    const auto rows = [&R] { return R.arg(0); };
    const auto first = [&R] { return R.arg(2); };
    R.block(12);  // the frame; two LEAs and stores; MOV AX,100; PUSH AX; CALL
    R.set_ds_word(P::ds::draw3d_extra_view_joints, joints);
    R.set_ds_word(P::ds::draw3d_extra_screen_joints, screen);
    R.call_far(P::Rid::geo_scale_by_focal_x, uint16_t(100));
    R.block(6);  // ADD SP,2; two stores; MOV AX,40; PUSH AX; CALL
    R.set_local(N100, cpu_regs.AX);
    R.set_local(N100 + 2, cpu_regs.DX);
    R.call_far(P::Rid::geo_scale_by_focal_x, uint16_t(40));
    R.set_local(N40, cpu_regs.AX);
    R.set_local(N40 + 2, cpu_regs.DX);
    // ADD SP,2; two stores; each mode's CMP and JE up to the one set, its
    // colour's MOV and JMP past the rest
    R.block(3);
    const auto set_in = [&R](uint16_t at) {
        R.block(2);  // CMP WORD [mode],0; JE
        return R.ds_word(at) != 0;
    };
    if (set_in(P::ds::alt_buffer_mode)) {
        R.block(2);
        R.set_local(s16(head_at), 8);
    } else if (set_in(P::ds::face_patterns_on)) {
        R.block(2);
        R.set_local(s16(head_at), 0x8888);
    } else if (set_in(P::ds::alt_colour_mode)) {
        R.block(2);
        R.set_local(s16(head_at), 0xFFFF);
    } else {
        R.set_local(s16(head_at), HEAD_COLOURS);
    }
    R.block(1);  // k := 0
    for (uint16_t k = 0; k < 4; k++) {
        R.block(4);  // MOV BX,k; SHL; the order's load and s's store
        const uint16_t s = R.ds_word(uint16_t(P::ds::arena_side_order + 2 * k));
        const uint16_t zone = far_side(R, s);
        R.block(2);  // CMP AX,pass; JNE to the loop step
        if (zone != R.arg(1)) {
            R.block(3);  // INC k; CMP; JL
            if (k + 1 < 4) R.poll();
            continue;
        }
        R.block(2 + 2);  // the side's index; the walk's CMP and JE
        if (R.ds_word(uint16_t(P::ds::arena_side_from_back + 2 * s)) == 0) {
            R.block(8 + 1);  // eight MOV WORD [..],n; JMP
            R.set_local(RAD, 1500), R.set_local(DRAD, 500), R.set_local(HGT, uint16_t(-600));
            R.set_local(DHGT, 120), R.set_local(HALF, 1000), R.set_local(DHALF, 500);
            R.set_local(ROW, 0), R.set_local(DROW, 1);
        } else {
            // three products of rows (MOV AX,k; IMUL; ADD; store), m's MOV
            // and store, and the three steps' and dm's stores
            R.block(3 * 4 + 2 + 4);
            R.set_local(RAD, uint16_t(500 * rows() + 1500));
            R.set_local(HGT, uint16_t(120 * rows() - 600));
            R.set_local(HALF, uint16_t(500 * rows() + 1000));
            R.set_local(ROW, rows());
            R.set_local(DRAD, uint16_t(-500)), R.set_local(DHGT, uint16_t(-120));
            R.set_local(DHALF, uint16_t(-500)), R.set_local(DROW, uint16_t(-1));
        }
        R.block(2);  // the sweep's CMP and JE
        if (R.ds_word(uint16_t(P::ds::arena_side_sweep + 2 * s)) == 0) {
            R.block(2);  // MOV dx,-500; JMP
            R.set_local(DSEAT, uint16_t(-500));
        } else {
            R.block(3);  // NEG L; NEG dL; MOV dx,500
            R.set_local(HALF, uint16_t(0u - R.local(HALF)));
            R.set_local(DHALF, uint16_t(0u - R.local(DHALF)));
            R.set_local(DSEAT, 500);
        }
        R.block(4);  // j := 0; JMP to the test; CMP j,rows; JL
        bool more = s16(rows()) > 0;
        if (more) R.poll();  // the JL back into the first row
        for (uint16_t j = 0; more; j++) {
            // MOV AX,[dm]; ADD [m],AX; then first + 6 formed and compared
            // with m, JG past the row.
            R.block(6);
            add_local(R, ROW, R.local(DROW));
            const uint16_t last = uint16_t(first() + 6);
            if (s16(R.local(ROW)) <= s16(last)) {
                R.block(3);  // MOV AX,m; CMP AX,first; JL
                const int16_t m = s16(R.local(ROW));
                const bool thinned = m >= s16(first());
                if (thinned) {
                    R.block(7);  // MOV AX,6; PUSH AX; MOV, ADD, SUB, PUSH; CALL
                    const uint16_t top = uint16_t(first() + 6);
                    R.call_far(P::Rid::m3d_div_q14, uint16_t(top - R.local(ROW)), uint16_t(6));
                    R.block(2);  // ADD SP,4; the store
                    R.set_local(KEEP, cpu_regs.AX);
                }
                // |L| (MOV, OR, JGE, NEG), SHL, INC, MOV BX,500; CWD; IDIV BX and
                // the count's store; V.y's MOV and store; the side's CMP and
                // JE, the product (MOV, IMUL, store) and the JMP past the other
                const int16_t l = s16(R.local(HALF));
                const int16_t absl = l < 0 ? int16_t(-l) : l;
                R.set_local(SEATS, uint16_t(int16_t(int16_t(2 * absl + 1) / 500)));
                R.set_ds_word(uint16_t(seat + 2), R.local(HGT));
                const bool on_x = side_x(R, s) != 0;  // CMP WORD [BX+side_x],0, then IMUL by the side's word
                R.block(10 + 2 + 2 + 3 + (on_x ? 1 : 0));
                const int16_t r = s16(R.local(RAD));
                if (on_x)
                    R.set_ds_word(seat, mul(r, side_x(R, s)));
                else
                    R.set_ds_word(uint16_t(seat + 4), mul(r, side_z(R, s)));
                {
                    // CALL; CWD; IDIV WORD [dL]; ADD DX,[L]; SUB DX,500; the store
                    const uint16_t drawn_value = rand(R);
                    const uint16_t offset = remainder(R, drawn_value, R.local(DHALF));
                    R.set_local(ALONG, uint16_t(R.local(HALF) + offset - 500));
                }
                R.block(3 + 3);  // ADD DX,L; SUB DX,500; the store; i := 0; JMP to the test
                R.block(2);      // CMP i,n; JL
                bool seats = 0 < s16(R.local(SEATS));
                if (seats) R.poll();  // the JL back into the first seat
                // The seat's foot: the step along the row from memory, INC i,
                // CMP i,n (the count read again), JL back, polled there.
                const auto next_seat = [&](int16_t i, uint32_t steps) {
                    R.block(steps);
                    add_local(R, ALONG, R.local(DSEAT));
                    seats = int16_t(i + 1) < s16(R.local(SEATS));
                    if (seats) R.poll();
                };
                for (int16_t i = 0; seats; i++) {
                    R.block(2);  // the thinned word's CMP and JE
                    bool drawn = true;
                    if (thinned) {
                        R.block(1);  // CALL
                        R.call_far(P::Rid::ai_random);
                        R.block(2);  // CMP q,AX; JB
                        drawn = !(R.local(KEEP) < cpu_regs.AX);
                    }
                    if (drawn) {
                        R.block(5);  // MOV AX,x; the side's CMP and JE; the store; JMP
                        const uint16_t x = R.local(ALONG);
                        R.set_ds_word(side_x(R, s) != 0 ? uint16_t(seat + 4) : seat, x);
                        drawn = transform(R, seat, seat_view, seat_screen) != 0;
                        R.block(2);  // OR AX,AX; JE past the seat
                    }
                    if (drawn) {
                        R.block(8);
                        const int16_t sx = s16(R.ds_word(seat_screen)), sy = s16(R.ds_word(uint16_t(seat_screen + 2)));
                        drawn = !(sx < s16(R.ds_word(P::ds::view_x)) || sx > s16(R.ds_word(P::ds::view_right)) ||
                                  sy < s16(R.ds_word(P::ds::view_y)));
                    }
                    if (drawn) {
                        const uint16_t pick = remainder(R, rand(R), 3);
                        const uint16_t v = uint16_t(pick + R.arg(3));
                        // The detail's ADD, the model's index (MOV BX,DX; two SHLs) and its
                        // far pointer's two loads and stores; LEA, PUSH; the camera as MOV
                        // and PUSH; CALL.
                        R.block(1 + 3 + 4 + 5);
                        R.set_local_far(MODEL, R.ds_far(model_slot<P>(v)));
                        R.call_far(P::Rid::m3d_distance, P::ds::camera_position, seat);
                        R.block(4);  // ADD SP,4; the store; the remap's CMP and jump
                        R.set_local(DIST, cpu_regs.AX);
                        if (R.ds_word(P::ds::sprite_remap_flag) != 0) {
                            const uint16_t colour = uint16_t(HEAD_COLOURS + remainder(R, rand(R), 16));
                            R.block(2);  // ADD, MOV
                            R.set_local(s16(head_at), colour);
                        }
                        R.block(2);  // CMP WORD [r],15000; JL
                        if (s16(R.local(RAD)) >= FAR_TIER) {
                            // The model's head point, turned and moved to the seat.
                            R.block(7);  // LES; three MOVs and stores
                            const Far model = R.local_far(MODEL);
                            for (uint16_t b = 0; b < 6; b += 2)
                                R.set_ds_word(uint16_t(far_head + b),
                                              R.word_at(model.seg, uint16_t(model.off + 6 * HEAD_JOINT + b)));
                            R.block(6);  // the heading's index and PUSH; LEA, PUSH; CALL
                            R.call_far(P::Rid::m3d_rotate_y_neg, far_head,
                                       R.ds_word(uint16_t(P::ds::arena_side_heading + 2 * s)));
                            R.block(1 + 5);  // ADD SP,4; two LEAs and PUSHes, CALL
                            R.call_far(P::Rid::m3d_vec_add, far_head, seat);
                            R.block(1);  // ADD SP,4
                            transform(R, cpu_regs.AX, seat_view, seat_screen);
                            const uint16_t radius = projected(N100);
                            R.block(6);
                            const uint16_t colour = R.local(s16(head_at));
                            const uint16_t sy = R.ds_word(uint16_t(seat_screen + 2));
                            const uint16_t sx = R.ds_word(seat_screen);
                            R.call_far(P::Rid::poly_fill_circle, sx, sy, radius, colour);
                            next_seat(i, 3 + 3);  // ADD SP,8; the ADD to x; INC i; CMP; JL
                            continue;
                        }
                        // PUSH DS; LDS SI,model; LEA DI; PUSH SS; POP ES; MOV CX,69;
                        // POP DS after the move of one word a repetition
                        R.block(7);
                        const Far model = R.local_far(MODEL);
                        for (uint16_t b = 0; b < 6 * JOINTS; b += 2) {
                            R.block(1);
                            R.set_ds_word(uint16_t(joints + b), R.word_at(model.seg, uint16_t(model.off + b)));
                        }
                        // MOV AX,23 and PUSH; the heading's index and PUSH; LEA, PUSH; CALL.
                        R.block(8);
                        R.call_far(P::Rid::m3d_rotate_points_y, joints,
                                   R.ds_word(uint16_t(P::ds::arena_side_heading + 2 * s)), JOINTS);
                        R.block(2);  // ADD SP,6; the joint count's start
                        for (uint16_t jn = 0; jn < JOINTS; jn++) {
                            R.block(7);  // LEA, PUSH; the joint's address made and pushed; CALL
                            R.call_far(P::Rid::m3d_vec_add, uint16_t(joints + 6 * jn), seat);
                            R.block(1);  // ADD SP,4
                            transform(R, cpu_regs.AX, uint16_t(joints + 6 * jn), uint16_t(screen + 4 * jn));
                            R.block(3);  // INC, CMP, JL
                            if (jn + 1 < JOINTS) R.poll();
                        }
                        const uint16_t width = projected(N40);
                        R.block(2);
                        R.set_ds_word(P::ds::draw3d_extra_width, width);
                        for (int c = 0; c < 3; c++) {
                            const uint16_t drawn_value = rand(R);
                            // CWD; IDIV WORD [count]: the count loaded after the draw
                            const uint16_t at = remainder(R, drawn_value, R.ds_word(P::ds::arena_crowd_colour_count));
                            R.block(4);  // MOV BX,DX; SHL; the table's load; the store
                            R.set_local(COLOURS + 2 * c, R.ds_word(uint16_t(P::ds::arena_crowd_colours + 2 * at)));
                        }
                        R.block(9);  // four PUSHes of words; the pointer's two words as MOV and PUSH; CALL
                        const uint16_t head = R.local(s16(head_at));
                        const uint16_t c3 = R.local(COLOURS + 4);
                        const uint16_t c2 = R.local(COLOURS + 2);
                        const uint16_t c1 = R.local(COLOURS);
                        R.call_far(P::Rid::draw3d_figure, uint16_t(0x25BA), uint16_t(0x0BE2), c1, c2, c3, head);
                        R.block(1);  // ADD SP,12
                        for (const auto& pr : LEG_PAIRS) {
                            // The width's and colour's PUSHes, the pair as MOV and PUSH, two LEAs
                            // and PUSHes, CALL.
                            R.block(11);
                            const uint16_t w = R.ds_word(P::ds::draw3d_extra_width);
                            const uint16_t c = R.local(COLOURS);
                            R.call_far(P::Rid::draw3d_model_shape, joints, screen, pr[0], pr[1], c, w);
                            R.block(1);  // ADD SP,12
                        }
                        const uint16_t radius = projected(N100);
                        R.block(6);
                        const uint16_t colour = R.local(s16(head_at));
                        const uint16_t hy = R.ds_word(uint16_t(screen + 4 * HEAD_JOINT + 2));
                        const uint16_t hx = R.ds_word(uint16_t(screen + 4 * HEAD_JOINT));
                        R.call_far(P::Rid::poly_fill_circle, hx, hy, radius, colour);
                        R.block(1);  // ADD SP,8
                    }
                    next_seat(i, 2 + 3);  // MOV AX,dx; ADD x,AX; INC i; CMP i,n; JL
                }
            }
            R.block(3 * 2 + 3);  // each step's MOV AX and ADD; INC j; CMP j,rows; JL
            add_local(R, RAD, R.local(DRAD));
            add_local(R, HGT, R.local(DHGT));
            add_local(R, HALF, R.local(DHALF));
            more = s16(uint16_t(j + 1)) < s16(rows());
            if (more) R.poll();
        }
        R.block(3);  // INC k; CMP; JL
        if (k + 1 < 4) R.poll();
    }
    R.block(5);  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// The whole background: the far pass, the ring, the near pass. The crowd
// detail comes from the smaller of the two ring words.
template <class P>
void arena_render_background() {
    Here<P> R{P::Rid::arena_render_background};
    R.enter(0);
    // The row count is pushed from the frame at each of the four calls.
    auto rows = [&] { return R.arg(0); };
    R.block(8);
    R.push(R.ds_word(P::ds::draw3d_trunk_style));
    R.push(R.ds_word(P::ds::draw3d_body_detail));
    R.set_ds_word(P::ds::draw3d_dirty_object, 0x0B14);
    R.set_ds_word(P::ds::draw3d_trunk_style, 3);
    R.set_ds_word(P::ds::draw3d_body_detail, 3);
    // MOV AX,a; CMP AX,b; JL, and MOV AX,b where b is the smaller (b read
    // again there); the lowest-detail word's CMP and JE
    const int16_t a = int16_t(R.ds_word(P::ds::player_health));
    const int16_t b = int16_t(R.ds_word(P::ds::opponent_health));
    const int16_t m = a < b ? a : int16_t(R.ds_word(P::ds::opponent_health));
    R.block(3 + (a < b ? 0 : 1) + 2);
    uint16_t detail;
    if (R.ds_word(P::ds::crowd_lowest_detail) != 0) {
        R.block(2);  // MOV SI,2; JMP
        detail = 2;
    } else {
        // CMP AX,2500h; JLE, then CMP AX,1500h; JLE; each detail's MOV (and
        // its JMP past the others)
        detail = m > 0x2500 ? 0 : m > 0x1500 ? 1 : 2;
        R.block(detail == 0 ? 2 + 2 : detail == 1 ? 2 + 2 + 2 : 2 + 2 + 1);
    }
    R.block(2);  // PUSH; CALL
    R.call_far(P::Rid::gfx_clear_clip_window, R.ds_word(P::ds::colour_background));
    R.block(3);  // POP CX; PUSH CS; CALL
    R.call_far(P::Rid::arena_prepare_sides);
    R.block(5);  // MOV AX,1; PUSH AX; PUSH; PUSH CS; CALL
    R.call_far(P::Rid::arena_draw_scenery, rows(), uint16_t(1));
    R.block(9);  // ADD SP,4; PUSH; MOV AX,3; PUSH AX; MOV AX,1; PUSH AX; PUSH; PUSH CS; CALL
    R.call_far(P::Rid::arena_draw_crowd, rows(), uint16_t(1), uint16_t(3), detail);
    R.block(4);  // ADD SP,8; MOV AX,1; PUSH AX; CALL
    R.call_far(P::Rid::draw3d_objects, uint16_t(1));
    R.block(6);  // POP CX; XOR AX,AX; PUSH AX; PUSH; PUSH CS; CALL
    R.call_far(P::Rid::arena_draw_scenery, rows(), uint16_t(0));
    R.block(9);  // ADD SP,4; PUSH; MOV AX,3; PUSH AX; XOR AX,AX; PUSH AX; PUSH; PUSH CS; CALL
    R.call_far(P::Rid::arena_draw_crowd, rows(), uint16_t(0), uint16_t(3), detail);
    R.block(1);  // ADD SP,8
    // Both saved words come off the stack, then the trunk style is put back
    // before the body detail.
    R.block(4);
    const uint16_t body = R.pop(), trunk = R.pop();
    R.set_ds_word(P::ds::draw3d_trunk_style, trunk);
    R.set_ds_word(P::ds::draw3d_body_detail, body);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}
