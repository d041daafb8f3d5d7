// What the EGA program's planar drawing routines share: the fields of the
// current DrawContext in the renderer's code segment, the row table, the
// EGA's register ports and the register writes as the routines make them.
#pragma once

#include <cstdint>

#include "game/common/geometry/draw_context.h"
#include "game/kit/routine.h"

namespace ega_planar {

constexpr uint16_t SCREEN = 0xA000;  // plane 0 segment of a screen context
constexpr uint16_t PLANES = 4;

// Plane segment words of a context: +2, +4, +6, +8.
constexpr uint16_t plane_segment(uint16_t p) { return uint16_t(draw_ctx::target_segment + 2 * p); }

// Ports: the Sequencer and the Graphics Controller, index then value.
constexpr uint16_t SEQ = 0x3C4, GC = 0x3CE;
constexpr uint8_t SEQ_MAP_MASK = 2;
constexpr uint8_t GC_SET_RESET = 0, GC_ENABLE_SET_RESET = 1, GC_ROTATE = 3, GC_READ_MAP = 4, GC_MODE = 5,
                  GC_BIT_MASK = 8;
constexpr uint8_t WRITE_MODE_1 = 1, WRITE_MODE_2 = 2;
constexpr uint8_t FUNCTION_AND = 0x08, FUNCTION_OR = 0x10, FUNCTION_XOR = 0x18;

// One register written as the word OUT (index in the low byte).
template <class P>
void reg(const Here<P>& R, uint16_t port, uint8_t index, uint8_t value) {
    R.out16(port, uint16_t(value << 8 | index));
}
// The same write as OUT DX,AX after the port's MOV into DX and the word's
// into AX: both are left there.
template <class P>
void reg_dx_ax(const Here<P>& R, uint16_t port, uint8_t index, uint8_t value) {
    cpu_regs.DX = port;
    cpu_regs.AX = uint16_t(value << 8 | index);
    R.out16(cpu_regs.DX, cpu_regs.AX);
}
// A byte OUT DX,AL after the port's MOV into DX and the byte's into AL:
// both are left there.
template <class P>
void out_dx_al(const Here<P>& R, uint16_t port, uint8_t value) {
    cpu_regs.DX = port;
    set_lo(cpu_regs.AX, value);
    R.out8(cpu_regs.DX, lo(cpu_regs.AX));
}

// The planar close at 4C54 (write mode 0, bit mask FFh, then the way out):
// each word's MOV AX and OUT up to its write, then POP DI; POP SI;
// MOV SP,BP; POP BP; RETF. A run ends at each port write, reported at `at`
// (the close's own entry, whichever routine jumped into it). DX is 3CEh.
template <class P>
void planar_close(const Here<P>& R, Ip at) {
    R.block(2, at);
    cpu_regs.AX = 0x0005;
    R.out16(cpu_regs.DX, cpu_regs.AX);
    R.block(2, at);
    cpu_regs.AX = 0xFF08;
    R.out16(cpu_regs.DX, cpu_regs.AX);
    R.block(5, at);
    cpu_regs.DI = R.pop();
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

// A word of the current context.
template <class P>
uint16_t ctx(const Here<P>& R, uint16_t field) {
    return R.word_at(R.cs, uint16_t(P::cs::ctx_current + field));
}
// The same word as the host's guards look at it, out of the read log: a
// look the steps do not make.
template <class P>
uint16_t ctx_peek(const Here<P>& R, uint16_t field) {
    return Here<P>::peek_word(R.cs, uint16_t(P::cs::ctx_current + field));
}
template <class P>
bool on_screen(const Here<P>& R) {
    return ctx(R, draw_ctx::target_segment) == SCREEN;
}
// The offset of row y in every plane, from the current context's row table.
template <class P>
uint16_t row(const Here<P>& R, uint16_t y) {
    return R.word_at(R.cs, uint16_t(ctx(R, draw_ctx::row_table) + 2 * y));
}

// A byte read (on the screen that loads the latches) and then written.
inline void latch_write(uint16_t seg, uint16_t off, uint8_t value) {
    (void)cpu_read_byte(seg, off);
    cpu_write_byte(seg, off, value);
}
inline void latch_write(uint16_t off, uint8_t value) { latch_write(SCREEN, off, value); }
// A string move onto a screen byte read first: the destination's read (the
// latches), then the move's read of its source, then its write.
inline void latch_move(uint16_t seg, uint16_t off, uint16_t src_seg, uint16_t src_off) {
    (void)cpu_read_byte(seg, off);
    cpu_write_byte(seg, off, cpu_read_byte(src_seg, src_off));
}
inline void latch_move(uint16_t off, uint16_t src_seg, uint16_t src_off) { latch_move(SCREEN, off, src_seg, src_off); }

}  // namespace ega_planar
