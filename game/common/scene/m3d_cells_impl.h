// View-direction cells (see m3d_cells.h). Included only by the file of each
// program that instantiates it.
//
// Cells 0..14 lie between the upper and level rows of two neighbouring
// entries of the direction table, cells 15..29 between the level and lower
// rows, cell 30 below and cell 31 above the 45-degree tilt. Every product
// and quotient is 32-bit, through the run-time library.
#pragma once

#include <bit>

#include "game/common/geometry/geo_angles.h"
#include "game/common/scene/m3d_cells.h"
#include "game/kit/routine.h"

namespace m3d_cells_detail {

constexpr uint16_t TILT = 0x80;          // an eighth of a turn
constexpr uint16_t AZIMUTH_STEP = 68;    // between the table's entries
constexpr uint16_t ENTRIES = 15;         // entry 15 repeats entry 0
constexpr uint16_t ENTRY = 36, ROW = 12;
constexpr int16_t NORMAL_LIMIT = 0x2000;  // against a magnitude's low word
constexpr uint16_t NORMAL_FRAME = 12;     // the normal's three longs
constexpr int NORMAL_AT = -12;
constexpr uint32_t Q14 = 0x4000;

inline uint32_t wide(uint16_t v) { return uint32_t(int32_t(int16_t(v))); }

template <class P>
uint32_t lmul(Here<P>& R, uint32_t a, uint32_t b) {
    R.block(5);  // the two longs' four words pushed; the far call
    R.call_far_callee_pops(P::Rid::rtl_lmul, a, b);
    return dx_ax();
}

template <class P>
uint32_t ldiv(Here<P>& R, uint32_t a, uint32_t b) {
    R.block(5);  // the two longs' four words pushed; the far call
    R.call_far_callee_pops(P::Rid::rtl_ldiv, a, b);
    return dx_ax();
}

// A long pushed from DS memory as a product's argument: PUSH [m+2], then
// PUSH [m], the high word read first.
template <class P>
uint32_t pushed_long(Here<P>& R, uint16_t at) {
    const uint16_t high = R.ds_word(uint16_t(at + 2));
    return uint32_t(high) << 16 | R.ds_word(at);
}

// The same from the frame: PUSH [BP+at+2], then PUSH [BP+at].
template <class P>
uint32_t pushed_local_long(Here<P>& R, int at) {
    const uint16_t high = R.local(at + 2);
    return uint32_t(high) << 16 | R.local(at);
}

// A routine of this segment called with one word: the word pushed, then
// PUSH CS and the near CALL; ADD SP,2 after.
template <class P>
uint16_t call1(Here<P>& R, typename P::Rid id, uint16_t a) {
    R.block(3);
    R.call_far(id, a);
    R.block(1);  // ADD SP,2
    return cpu_regs.AX;
}

// S1, C1, S2, C2 in this order, sign-extended: for each MOV AX,80h, PUSH
// AX and the CALL, then ADD SP,2, CWD and the two words' stores (20 bytes).
// `from_entry`: the four stand at the routine's entry, so the calls return
// 09h, 1Dh, 31h and 45h in; the last return is the place left for the run
// after them.
template <class P>
Ip store_tilt(Here<P>& R, bool from_entry = false) {
    Ip run{R.entry};
    uint16_t ret = 0x09;
    auto value = [&](typename P::Rid id, uint16_t at) {
        const Ip back{from_entry ? uint16_t(R.entry + ret) : R.entry};
        R.block(3, run);
        R.call_far(back, id, TILT);
        R.block(4, back);
        R.set_ds_dword(at, wide(cpu_regs.AX));
        run = back;
        ret = uint16_t(ret + 20);
    };
    value(P::Rid::geo_sin, P::ds::cell_tilt_sin_upper);
    value(P::Rid::geo_cos, P::ds::cell_tilt_cos_upper);
    value(P::Rid::geo_sin, P::ds::cell_tilt_sin_lower);
    value(P::Rid::geo_cos, P::ds::cell_tilt_cos_lower);
    return run;
}

// The low word of |v|, through the library's labs. Where the program's table
// has no entry for it the same value is formed in line, charged as the call
// runs: the long's two words pushed and the far call (3), the library's
// PUSH BP, MOV BP,SP, two loads, OR DX,DX and JNS (6), NEG DX, NEG AX and
// SBB DX,0 for a negative value (3), POP BP and RETF (2), then ADD SP,4.
template <class P>
uint16_t magnitude_low(Here<P>& R, uint32_t v) {
    if constexpr (requires { P::Rid::rtl_labs; }) {
        R.block(3);  // the long's two words pushed; the far call
        R.call_far(P::Rid::rtl_labs, v);
        R.block(1);  // ADD SP,4
        return cpu_regs.AX;
    } else {
        const bool negative = int32_t(v) < 0;
        R.block(3 + 6 + (negative ? 3 : 0) + 2 + 1);
        return uint16_t(negative ? 0u - v : v);
    }
}

inline bool positive(uint32_t v) { return int32_t(v) > 0; }

// One step of the face masks for bits 0 and 1 of r: the two shifts of each
// mask (4), each bit's TEST and JZ (4) and, where it is set, ADD and ADC.
inline uint64_t mask_step(uint16_t r) { return 4 + 4 + 2 * uint64_t(std::popcount(uint16_t(r & 3u))); }

// a x b - c x d, the subtracted product formed first and kept (its two
// words, 2) across the second product. The SUB/SBB after the second call
// is the caller's, charged with what follows it.
template <class P>
uint32_t lmul_difference(Here<P>& R, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t subtracted = lmul(R, c, d);
    R.block(2);
    return lmul(R, a, b) - subtracted;
}

// y = |v.y| sign-extended and h = the length of (|v.x|, |v.z|) zero-extended,
// the magnitudes taken y, z, x.
template <class P>
void steepness_terms(Here<P>& R, uint16_t v, uint32_t& y, uint32_t& h) {
    R.block(3);
    y = wide(call1(R, P::Rid::m3d_abs, R.ds_word(uint16_t(v + 2))));
    R.block(2);  // CWD, and |v.y|'s two words kept across the other calls
    const uint16_t az = call1(R, P::Rid::m3d_abs, R.ds_word(uint16_t(v + 4)));
    const uint16_t ax = call1(R, P::Rid::m3d_abs, R.ds_word(v));
    R.block(3);  // both magnitudes pushed; the far call
    vector_length(R, ax, az);
    h = cpu_regs.AX;
}

}  // namespace m3d_cells_detail

// Start-up of the cells, and the per-boxer words of the figure drawing. The
// 30 bytes from 237B:0C48 to the scene file's writer at 0C66 hold no frame:
// the two far CALLs, six word moves through AX and the RETF: 29 bytes and
// a pad, so the calls return 05h and 0Ah in.
template <class P>
void scene_init_geometry() {
    Here<P> R{P::Rid::scene_init_geometry};
    const Ip angles{uint16_t(R.entry + 0x05)}, tilted{uint16_t(R.entry + 0x0A)};
    R.block(1);  // CALL FAR
    R.call_far(angles, P::Rid::m3d_init_angles32);
    R.block(1, angles);  // CALL FAR
    R.call_far(tilted, P::Rid::m3d_init_tilt);
    R.block(6, tilted);  // each side's MOV AX and its two stores
    const uint16_t player = R.ds_word(P::ds::figure_words_init);
    R.set_ds_word(P::ds::player_figure_words, player);
    R.set_ds_word(P::ds::player_figure_words_b, player);
    const uint16_t opponent = R.ds_word(uint16_t(P::ds::figure_words_init + 2));
    R.set_ds_word(P::ds::opponent_figure_words, opponent);
    R.set_ds_word(P::ds::opponent_figure_words_b, opponent);
    R.block(1, tilted);  // RETF
    R.ret_far();
}

template <class P>
void m3d_init_tilt() {
    Here<P> R{P::Rid::m3d_init_tilt};
    // No frame: the four values' 80 bytes and the RETF, 81 of the 82 up to
    // the next routine and a pad, fix the calls' returns.
    const Ip last = m3d_cells_detail::store_tilt(R, true);
    R.block(1, last);
    R.ret_far();
}

// The direction table: 15 azimuths 68 units apart, each with an upper,
// level and lower row; entry 15 repeats entry 0.
//
// The code, stretch by stretch: PUSH BP, MOV BP,SP, SUB SP,10, PUSH SI,
// PUSH DI, then the tilt's four calls and stores; the azimuth (SI), the
// entry's address (DI) and the counter at BP-2 set. Each entry: the
// azimuth pushed and CALL geo_cos; ADD SP,2, CWD and c's two words into
// the frame, the azimuth pushed and CALL geo_sin; ADD SP,2, CWD and s's
// two words. A product field: the tilt long's and c's (or s's) four words
// pushed and the CALL; the divisor 4000h as two MOV and PUSH pairs, DX:AX
// pushed and the CALL; the two stores. The tilt cosine's field its two
// loads and two stores, c and s theirs, the zero the two stores, the lower
// y the two loads, NEG DX, NEG AX, SBB DX,0 and the two stores. Then
// ADD SI,68, ADD DI,36, INC, CMP, JGE out and the JMP back. The copy of
// entry 0: MOV SI, MOV DI, PUSH DS, POP ES, MOV CX,18 and REP MOVSW; POP
// DI, POP SI, MOV SP,BP, POP BP, RETF.
template <class P>
void m3d_init_angles32() {
    using namespace m3d_cells_detail;
    Here<P> R{P::Rid::m3d_init_angles32};
    R.enter(10);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(5);
    store_tilt(R);
    R.block(3);
    // Each field loads the tilt value it takes: a product pushes the tilt
    // long from memory (high word first), the upper and lower y load it
    // (low word first).
    auto scaled = [&R](uint32_t v, uint16_t tilt_at) {
        const uint32_t p = lmul(R, v, pushed_long(R, tilt_at));
        R.block(2);  // the divisor's MOV and PUSH pairs; 5 more in ldiv
        return ldiv(R, p, Q14);
    };
    // The entry's cosine and sine kept in the frame, each as a long (the
    // counter at BP-2; c at BP-6 and s at BP-10, places of this program's
    // choosing): a product pushes one from there, high word first, the
    // level row's fields load it, low word first.
    constexpr int COUNTER = -2, C_AT = -6, S_AT = -10;
    auto keep = [&R](int at, uint32_t v) {
        R.set_local(at, uint16_t(v));
        R.set_local(at + 2, uint16_t(v >> 16));
    };
    auto loaded = [&R](int at) {
        const uint16_t low = R.local(at);
        return uint32_t(R.local(at + 2)) << 16 | low;
    };
    R.set_local(COUNTER, 0);
    uint16_t a = 0;
    for (uint16_t k = 0;; k++) {
        R.block(2);  // the azimuth pushed; CALL
        R.call_far(P::Rid::geo_cos, a);
        keep(C_AT, wide(cpu_regs.AX));
        R.block(6);  // ADD SP,2; CWD; two stores; the azimuth pushed; CALL
        R.call_far(P::Rid::geo_sin, a);
        keep(S_AT, wide(cpu_regs.AX));
        R.block(4);  // ADD SP,2; CWD; two stores
        const uint16_t e = uint16_t(P::ds::cell_direction_table + ENTRY * k);
        auto put = [&R, e](uint16_t i, uint32_t v) { R.set_ds_dword(uint16_t(e + 4 * i), v); };
        put(0, scaled(pushed_local_long(R, C_AT), P::ds::cell_tilt_sin_upper));
        R.block(2 + 4);
        put(1, R.ds_dword(P::ds::cell_tilt_cos_upper));
        put(2, scaled(pushed_local_long(R, S_AT), P::ds::cell_tilt_sin_upper));
        R.block(2 + 4 + 2 + 4);
        put(3, loaded(C_AT)), put(4, 0), put(5, loaded(S_AT));
        put(6, scaled(pushed_local_long(R, C_AT), P::ds::cell_tilt_sin_lower));
        R.block(2 + 7);
        put(7, 0u - R.ds_dword(P::ds::cell_tilt_cos_lower));
        put(8, scaled(pushed_local_long(R, S_AT), P::ds::cell_tilt_sin_lower));
        R.block(2);
        // ADD SI,68; ADD DI,36; INC; CMP; JGE out of the loop. The entry's
        // body is far more than a short jump back: the way back is the JMP
        // past the JGE, 6 on every pass but the last.
        a = uint16_t(a + AZIMUTH_STEP);
        // The counter is stepped in place and tested after its increment
        // (INC WORD [BP-2]; CMP WORD [BP-2],15): no jump back after the
        // last entry.
        R.set_local(COUNTER, uint16_t(R.local(COUNTER) + 1));
        if (s16(R.local(COUNTER)) < int16_t(ENTRIES)) {
            R.block(6);
            R.poll();
        } else {
            R.block(5);
            break;
        }
    }
    // Entry 0 into entry 15 as one block of words: a string move, which
    // takes no poll inside.
    const uint16_t last = uint16_t(P::ds::cell_direction_table + ENTRY * ENTRIES);
    uint16_t first[ENTRY / 2];
    R.block(6);
    cpu_regs.ES = cpu_regs.DS;
    R.words_at(cpu_regs.DS, P::ds::cell_direction_table, first, ENTRY / 2);
    R.set_words_at(cpu_regs.DS, last, first, ENTRY / 2);
    R.charge(ENTRY / 2);
    R.block(5);  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// The normal (P2 - P1) x (P0 - P1) in three longs of the frame (x, y, z at
// BP-12, BP-8, BP-4), with e = P0 - P1 and f = P2 - P1 but for the z terms,
// taken P1 - P0 and P1 - P2: x = ey fz - ez fy, y = ez fx - ex fz,
// z = ey fx - ex fy, each product through the library. Halved in place by the library's divide-assign while
// the low word of some component's magnitude, read as a signed word, is
// above 2000h: the high words take no part, so 10000h ends the loop at once
// and a low word from 8000h up never starts a halving. AX = the result
// record, the low words of the three; ES is left at DS.
template <class P>
void m3d_project32_setup() {
    using namespace m3d_cells_detail;
    Here<P> R{P::Rid::m3d_project32_setup};
    R.enter(NORMAL_FRAME);
    // PUSH BP, MOV BP,SP, SUB SP; the triangle's pointer into BX; each of
    // the six differences its load, SUB, CWD and two stores.
    R.block(3 + 1 + 6 * 5);
    const uint16_t t = R.arg(0);
    // MOV AX,[BX+minuend]; SUB AX,[BX+other]: the minuend read first
    auto diff = [&](int from, int other, int c) {
        const uint16_t minuend = R.ds_word(uint16_t(t + 6 * from + 2 * c));
        const uint16_t subtrahend = R.ds_word(uint16_t(t + 6 * other + 2 * c));
        return wide(uint16_t(minuend - subtrahend));
    };
    const uint32_t ex = diff(0, 1, 0), ey = diff(0, 1, 1), ez = diff(1, 0, 2);
    const uint32_t fx = diff(2, 1, 0), fy = diff(2, 1, 1), fz = diff(1, 2, 2);
    // Each component: SUB, SBB and its two words' stores after the second
    // product (4).
    auto component = [&](int at, uint32_t v) {
        R.block(4);
        R.set_local_dword(at, v);
    };
    component(NORMAL_AT, lmul_difference(R, ey, fz, ez, fy));
    component(NORMAL_AT + 4, lmul_difference(R, ez, fx, ex, fz));
    component(NORMAL_AT + 8, lmul_difference(R, ey, fx, ex, fy));
    for (;;) {
        bool large = false;
        for (int c = 0; c < 3 && !large; c++) {
            const uint32_t v = pushed_local_long(R, NORMAL_AT + 4 * c);
            const uint16_t low = magnitude_low(R, v);
            R.block(2);  // CMP AX,2000h; JG
            large = s16(low) > NORMAL_LIMIT;
        }
        if (!large) break;
        // Each halving: the divisor 2 as two MOV and PUSH pairs, the
        // long's LEA and PUSH, the CALL; then the JMP back.
        for (int c = 0; c < 3; c++) {
            R.block(7);
            R.call_far_callee_pops(P::Rid::rtl_ldiv_assign, R.local_addr(NORMAL_AT + 4 * c), uint32_t(2));
        }
        R.block(1);
        R.poll();
    }
    // The three low words' loads and stores, MOV AX, MOV SP,BP, POP BP, RETF.
    R.block(6 + 1 + 3);
    cpu_regs.ES = cpu_regs.DS;
    for (uint16_t c = 0; c < 3; c++)
        R.set_ds_word(uint16_t(P::ds::face_normal_result + 2 * c), R.local(NORMAL_AT + 4 * c));
    cpu_regs.AX = P::ds::face_normal_result;
    R.leave_ret_far();
}

// Band cell c (0..29) against the normal: bit 0 when some corner direction
// sees the front, bit 1 when all four do.
template <class P>
void m3d_project32() {
    using namespace m3d_cells_detail;
    Here<P> R{P::Rid::m3d_project32};
    // The normal's three longs in the frame, x, y, z at BP-12, BP-8, BP-4
    // (the places its setting-up sibling gives its own normal).
    constexpr int X_AT = -12, Y_AT = -8, Z_AT = -4;
    R.enter(12);
    R.block(6);
    uint16_t k = R.arg(0), u = 0;
    if (int16_t(k) >= int16_t(ENTRIES)) {
        R.block(2);
        u = 1;
        k = uint16_t(k - ENTRIES);
    }
    // The normal's pointer into BX and its three words sign-extended into
    // the frame (load, CWD, two stores each); the entry's address from the
    // sector and the row (MOV, MOV, MUL, MOV; MOV, MOV, MUL, ADD); the
    // count of corners seen cleared.
    R.block(1 + 3 * 4 + 8 + 1);
    const uint16_t np = R.arg(1);
    for (int c = 0; c < 3; c++) {
        const uint32_t v = wide(R.ds_word(uint16_t(np + 2 * c)));
        R.set_local(X_AT + 4 * c, uint16_t(v));
        R.set_local(X_AT + 4 * c + 2, uint16_t(v >> 16));
    }
    const uint16_t e = uint16_t(P::ds::cell_direction_table + ENTRY * k);
    const uint16_t corners[4] = {uint16_t(e + ROW * u), uint16_t(e + ROW * (u + 1)), uint16_t(e + ENTRY + ROW * u),
                                 uint16_t(e + ENTRY + ROW * (u + 1))};
    int seen = 0;
    // Each corner: its address; each product's pushes and CALL, the sum
    // kept or added (two each); the sign test of the sum (OR DX,DX, JG, JL,
    // OR AX,AX, JZ) and the count's INC.
    // Each product is lmul(the normal's component, the corner's): the
    // corner's long, the second argument, is pushed first from the table.
    for (uint16_t d : corners) {
        R.block(1);
        const uint32_t kz = pushed_long(R, uint16_t(d + 8));
        uint32_t dot = lmul(R, pushed_local_long(R, Z_AT), kz);
        R.block(2);
        const uint32_t ky = pushed_long(R, uint16_t(d + 4));
        dot += lmul(R, pushed_local_long(R, Y_AT), ky);
        R.block(2);
        const uint32_t kx = pushed_long(R, d);
        dot += lmul(R, pushed_local_long(R, X_AT), kx);
        R.block(2 + 5 + 1);
        if (positive(dot)) seen++;
    }
    // XOR AX,AX, the count's two tests and jumps with their ORs; MOV SP,BP,
    // POP BP, RETF.
    R.block(7 + 3);
    cpu_regs.AX = uint16_t((seen > 0 ? 1 : 0) | (seen == 4 ? 2 : 0));
    R.leave_ret_far();
}

// The polar cells against the normal: bits 0, 1 (any, all) for cell 30 and
// bits 2, 3 for cell 31.
template <class P>
void m3d_abs_compare32() {
    using namespace m3d_cells_detail;
    Here<P> R{P::Rid::m3d_abs_compare32};
    R.enter(0);
    const uint16_t n = R.arg(0);
    uint32_t y, h;
    steepness_terms(R, n, y, h);
    // ADD SP,4 after the length; its high word 0 to push with it.
    R.block(2);
    // L = h x C1 - y x S1, y's product formed first; each pushes its tilt
    // long from memory at its own push, the high word first.
    const uint32_t subtracted = lmul(R, y, pushed_long(R, P::ds::cell_tilt_sin_upper));
    R.block(2);
    const uint32_t l = lmul(R, h, pushed_long(R, P::ds::cell_tilt_cos_upper)) - subtracted;
    const int16_t ny = int16_t(R.ds_word(uint16_t(n + 2)));
    const bool less_steep = positive(l), steeper = int32_t(l) < 0;
    uint16_t bits = 0;
    if (ny < 0 || less_steep) bits |= 1;
    if (ny < 0 && steeper) bits |= 2;
    if (ny > 0 || less_steep) bits |= 4;
    if (ny > 0 && steeper) bits |= 8;
    // Each condition tests n.y (CMP and its jump) and, where n.y leaves it
    // open, L: L > 0 as the band test takes it (OR, JG, JL, OR, JZ: 2 on a
    // positive high word, 3 on a negative one, 5 on 0), L < 0 by its high
    // word's sign (OR and the jump).
    const int16_t high = int16_t(l >> 16);
    const uint64_t above = high > 0 ? 2 : high < 0 ? 3 : 5;
    const uint64_t tests = 2 + (ny < 0 ? 0 : above)   // n.y < 0, or L > 0
                           + 2 + (ny < 0 ? 2 : 0)     // n.y < 0 and L < 0
                           + 2 + (ny > 0 ? 0 : above)  // n.y > 0, or L > 0
                           + 2 + (ny > 0 ? 2 : 0);    // n.y > 0 and L < 0
    // After the second product: the first taken back and L = second - first
    // (POP, POP, SUB, SBB: 4); n.y read through the argument (2); XOR AX,AX;
    // the four conditions' tests and each bit's OR where it holds; POP BP
    // and RETF.
    R.block(4 + 2 + 1 + tests + uint64_t(std::popcount(bits)) + 2);
    cpu_regs.AX = bits;
    R.leave_ret_far();
}

// The two masks of a triangle's face: cell c in bit 31 - c. The normal is
// copied into the frame through ES := SS, which stays.
template <class P>
void m3d_transform32() {
    using namespace m3d_cells_detail;
    Here<P> R{P::Rid::m3d_transform32};
    R.enter(6);
    const uint16_t n = R.local_addr(-6);
    R.block(6);  // PUSH BP; MOV BP,SP; SUB SP,6; the triangle's PUSH; PUSH CS; CALL
    R.call_far(P::Rid::m3d_project32_setup, R.arg(0));
    const uint16_t normal = cpu_regs.AX;
    R.block(4);  // POP CX; MOV SI,AX; ES := SS (PUSH SS, POP ES)
    cpu_regs.ES = cpu_regs.SS;
    R.block(1);  // LEA DI
    for (uint16_t c = 0; c < 6; c += 2) {
        R.block(2);
        R.set_ds_word(uint16_t(n + c), R.ds_word(uint16_t(normal + c)));
    }
    R.block(5);  // the two masks' four words and the counter cleared
    uint32_t any = 0, all = 0;
    for (uint16_t c = 0; c < 2 * ENTRIES; c++) {
        R.block(5);  // LEA, PUSH; the cell's PUSH; PUSH CS; CALL
        R.call_far(P::Rid::m3d_project32, c, n);
        // ADD SP,4; both masks shifted left (SHL, RCL each), then each bit
        // of the result tested (TEST, JZ) and where set its 1 added to its
        // mask (ADD, ADC); INC, CMP and JL.
        R.block(1 + mask_step(cpu_regs.AX) + 3);
        any = (any << 1) + (cpu_regs.AX & 1u);
        all = (all << 1) + ((cpu_regs.AX >> 1) & 1u);
        // Tested after the increment: the back edge follows every cell but
        // the last.
        if (c + 1 < 2 * ENTRIES) R.poll();
    }
    R.block(4);  // LEA, PUSH, PUSH CS; CALL
    R.call_far(P::Rid::m3d_abs_compare32, n);
    const uint16_t r = cpu_regs.AX;
    // ADD SP,2; the masks' two steps as in the loop, bits 0 and 1, then 2
    // and 3; the out pointers' loads and the four words' loads and stores;
    // MOV SP,BP, POP BP, RETF.
    R.block(1 + mask_step(r) + mask_step(uint16_t(r >> 2)) + 10 + 3);
    any = (any << 1) + (r & 1u);
    all = (all << 1) + ((r >> 1) & 1u);
    any = (any << 1) + ((r >> 2) & 1u);
    all = (all << 1) + ((r >> 3) & 1u);
    R.set_ds_dword(R.arg(1), any);
    R.set_ds_dword(R.arg(2), all);
    R.leave_ret_far();
}

// The cell of a viewing direction: a polar cell when steeper than the
// tilt, else the band by the sign of y and the sector of the azimuth.
template <class P>
void m3d_bounds32() {
    using namespace m3d_cells_detail;
    Here<P> R{P::Rid::m3d_bounds32};
    R.enter(0);
    const uint16_t d = R.arg(0);
    uint32_t y, h;
    steepness_terms(R, d, y, h);
    // ADD SP,4; the length's two words kept; steep cleared; the tilt words
    // compared, the low words, then the high words (MOV, CMP, JNE each): a
    // pair that differs goes to the products at once.
    R.block(1 + 2 + 1 + 3);
    const uint16_t cos_low = R.ds_word(P::ds::cell_tilt_cos_upper);
    bool equal = cos_low == R.ds_word(P::ds::cell_tilt_sin_upper);
    if (equal) {
        R.block(3);
        const uint16_t cos_high = R.ds_word(uint16_t(P::ds::cell_tilt_cos_upper + 2));
        equal = cos_high == R.ds_word(uint16_t(P::ds::cell_tilt_sin_upper + 2));
    }
    bool steep;
    if (equal) {
        steep = int32_t(h) < int32_t(y);
        // The signed 32-bit compare (CMP, JG, JL, CMP, JAE); MOV steep,1.
        R.block(5 + (steep ? 1 : 0));
    } else {
        // Each product pushes its tilt long from memory, the high word first.
        const uint32_t ys = lmul(R, y, pushed_long(R, P::ds::cell_tilt_sin_upper));
        R.block(2);  // the first product's two words kept across the second
        steep = int32_t(lmul(R, h, pushed_long(R, P::ds::cell_tilt_cos_upper))) < int32_t(ys);
        R.block(5 + (steep ? 1 : 0));
        if (steep) R.poll();  // the compare that sets it jumps back
    }
    // d.y < 0 and steep: the pointer's load, d.y's CMP and jump, and only
    // where d.y is below 0 steep's test and jump; d.y > 0 and steep the
    // same without the load.
    const int16_t dy = int16_t(R.ds_word(uint16_t(d + 2)));
    R.block(3 + (dy < 0 ? 2 : 0));
    if (dy < 0 && steep) {
        R.block(3);  // MOV AX,30; POP BP; RETF
        cpu_regs.AX = 30;
        return R.leave_ret_far();
    }
    R.block(2 + (dy > 0 ? 2 : 0));
    if (dy > 0 && steep) {
        R.block(3);  // MOV AX,31; POP BP; RETF
        cpu_regs.AX = 31;
        return R.leave_ret_far();
    }
    // The base cleared, d.y's CMP and jump and, below 0, MOV of 15; x's
    // load, NEG and PUSH, z's PUSH and the CALL FAR.
    R.block(3 + (dy < 0 ? 1 : 0) + 5);
    const uint16_t base = dy < 0 ? ENTRIES : 0;
    // The negated x is formed in AX and pushed, then z from memory: AX is
    // -x at the call, what the arctangent leaves for (0, 0).
    const uint16_t minus_x = uint16_t(0u - R.ds_word(d));
    cpu_regs.AX = minus_x;
    arctangent(R, R.ds_word(uint16_t(d + 4)), minus_x);
    R.block(8);
    int16_t a = int16_t(0u - cpu_regs.AX);
    if (a < 0) a = int16_t(a + 1024);
    // 15 a in 32 bits, formed in line (no library call), shifted right one
    // bit at a time: each step two shifts of the pair and its count, and a
    // poll.
    for (int i = 0; i < 10; i++) {
        R.block(3);
        R.poll();
    }
    const uint16_t sector = uint16_t((int32_t(ENTRIES) * a) >> 10);
    R.block(3);  // the base added to the sector; POP BP; RETF
    cpu_regs.AX = uint16_t(base + sector);
    R.leave_ret_far();
}
