// Dither tables and the bitmap flip of the CGA program (see cga_dither.h).
// Included only by the module file that instantiates them.
#pragma once

#include "game/cga/cga_dither.h"
#include "game/common/pack_room.h"
#include "game/kit/routine.h"

namespace cga_dither_detail {

constexpr uint16_t TABLE = 0x100;                  // one 256-colour table
constexpr uint8_t LEFT_PAIRS = 0xCC, RIGHT_PAIRS = 0x33;  // bits of the left and right pixel of a nibble pair
constexpr uint16_t ROWS_AT = 16, ORIGIN_X = 4;     // a bitmap's rows, its origin x

// PUSH BP, MOV BP,SP and the three pushes: five.
constexpr uint32_t FRAME = 5;
inline void frame(const Routine& R) {
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI, Reg::DS);
}
// POP DS, POP DI, POP SI, POP BP, RETF.
inline void leave(const Routine& R) {
    R.block(5);
    R.pop_regs(Reg::DS, Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// The 256-colour builder keeps only SI: it reads the pattern bytes through
// ES and writes the tables through DS, and uses no DI. PUSH BP, MOV BP,SP,
// PUSH SI: three; POP SI, POP BP, RETF.
constexpr uint32_t FRAME_SI = 3;
inline void frame_si(const Routine& R) {
    R.enter(0);
    R.push_regs(Reg::SI);
}
inline void leave_si(const Routine& R) {
    R.block(3);
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// The 16-colour builder keeps SI and DI and, changing no DS, pushes no DS:
// PUSH BP, MOV BP,SP, PUSH SI, PUSH DI: four; POP DI, POP SI, POP BP, RETF.
constexpr uint32_t FRAME_SI_DI = 4;
inline void frame_si_di(const Routine& R) {
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
}
inline void leave_si_di(const Routine& R) {
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

}  // namespace cga_dither_detail

template <class P>
void gfx_build_dither16_cga() {  // 2ADC:8341 (16 pattern bytes)
    using namespace cga_dither_detail;
    Here<P> R{P::Rid::gfx_build_dither16_cga};
    frame_si_di(R);
    // The pointer's load; the three indices' starts (the high nibble's, the
    // low nibble's and the table's).
    R.block(FRAME_SI_DI + 4);
    const Far p = R.arg_far(0);
    // At the least, as two loops of 16: each entry's two reads, two ANDs,
    // the OR and the store, the table's INC, the low index's INC, CMP and
    // JB back; after the sixteenth the low index cleared, the high index's
    // INC, CMP and JB back. Each jump back polls where it is taken.
    for (uint16_t i = 0; i < 256; i++) {
        R.block(10);
        const uint8_t a = R.byte_at(p.seg, uint16_t(p.off + (i >> 4)));
        const uint8_t b = R.byte_at(p.seg, uint16_t(p.off + (i & 0x0F)));
        R.set_byte_at(cpu_regs.DS, uint16_t(P::ds::dither16_table + i), uint8_t((a & LEFT_PAIRS) | (b & RIGHT_PAIRS)));
        if ((i & 0x0F) == 0x0F) R.block(4);
        if (i != 255) R.poll();
    }
    leave_si_di(R);
}

template <class P>
void gfx_build_dither256_cga() {  // 2ADC:8378 (256 pattern bytes)
    using namespace cga_dither_detail;
    Here<P> R{P::Rid::gfx_build_dither256_cga};
    frame_si(R);
    // The pointer's load, the index's start, 55h and the shift of 6 into
    // byte registers.
    R.block(FRAME_SI + 4);
    const Far p = R.arg_far(0);
    for (uint16_t c = 0; c < 256; c++) {
        // At the least: b into a register; table 0 MOV, SHR by CL, MUL by
        // 55h and the store (4); table 1 MOV, two SHLs, SHR by CL, MUL and
        // the store (6); table 2 MOV, two SHRs, AND 3, MUL and the store
        // (6); table 3 MOV, AND 3, MUL and the store (4); INC, CMP and JB.
        // (JB jumps back, and polls, after every colour but the last.)
        R.block(24);
        const uint8_t b = R.byte_at(p.seg, uint16_t(p.off + c));
        for (int k = 0; k < 4; k++)
            R.set_byte_at(cpu_regs.DS, uint16_t(P::ds::dither_tables + k * TABLE + c),
                          uint8_t(((b >> (6 - 2 * k)) & 3) * 0x55));
        if (c != 255) R.poll();
    }
    leave_si(R);
}

// A bitmap whose rows would leave its memory block stops as a damaged file
// before anything is written (the DOS code takes its size as it is).
template <class P>
void mod_flip_shape_horizontal_cga() {  // 3420:0004 (bitmap): rows reversed, the origin mirrored
    using namespace cga_dither_detail;
    Here<P> R{P::Rid::mod_flip_shape_horizontal_cga};
    frame(R);
    // The pointer's load, w and h, the row pointer +16, w / 2 truncated
    // toward zero (MOV, CWD, SUB, SAR), h's test and its jump past the rows.
    R.block(FRAME + 10);
    const Far bitmap = R.arg_far(0);
    const uint16_t seg = bitmap.seg;
    const int16_t w = int16_t(R.word_at(seg, bitmap.off)), h = int16_t(R.word_at(seg, uint16_t(bitmap.off + 2)));
    auto reversed = [&](uint8_t b) { return R.ds_byte(uint16_t(P::ds::pixel_reversal + b)); };
    if (!pack_room::rewrite_inside(R, bitmap, ROWS_AT, w > 0 && h > 0 ? uint32_t(w) * uint32_t(h) : 0)) return leave(R);
    uint16_t row = uint16_t(bitmap.off + ROWS_AT);
    for (int16_t j = 0; j < h; j++) {
        // At the least: next and R by two LEAs, CX = w / 2, its signed test
        // and jump, the middle test (CMP, JNE), L = next, the rows' count
        // and jump back (DEC, JG), which polls where it is taken.
        R.block(10);
        const uint16_t next = uint16_t(row + w);
        uint16_t l = row, r = uint16_t(next - 1);
        // A swap's LOOP jumps back, and polls, before every swap but the
        // row's last.
        for (int16_t k = 0; k < w / 2; k++) {
            if (k != 0) R.poll();
            R.block(10);
            const uint8_t a = R.byte_at(seg, l);
            R.set_byte_at(seg, l, reversed(R.byte_at(seg, r)));
            R.set_byte_at(seg, r, reversed(a));
            l = uint16_t(l + 1), r = uint16_t(r - 1);
        }
        if (r == l) {
            R.block(4);
            R.set_byte_at(seg, l, reversed(R.byte_at(seg, l)));
        }
        row = next;
        if (j + 1 < h) R.poll();
    }
    R.block(6);
    const uint16_t at = uint16_t(bitmap.off + ORIGIN_X);
    R.set_word_at(seg, at, uint16_t(4 * w - R.word_at(seg, at)));
    leave(R);
}
