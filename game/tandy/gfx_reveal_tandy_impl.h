// The Tandy reveal (see gfx_reveal_tandy.h). Included only by the module
// file that instantiates it.
#pragma once

#include <cstdint>

#include "game/common/gfx_cells.h"
#include "game/kit/alu.h"
#include "game/tandy/gfx_reveal_tandy.h"

namespace gfx_reveal_tandy_detail {

constexpr uint16_t ROW_BYTES = 0, ROWS = 2, POS_X = 8, POS_Y = 10, PIXELS = 16;
constexpr uint16_t LOCALS = 18, PASSES = 12;
constexpr int L_PASS_AT = -2, L_SKIP = -4, L_ROW = -6, L_FIRST = -8, L_END = -10, L_DATA = -12, L_COLUMN = -14, L_N = -16,
              L_PASS = -18;
constexpr int PHASE = 2;  // argument

inline uint8_t rotate_right(uint8_t m) { return uint8_t(m >> 1 | m << 7); }

// From 2AEC:486B: AX = y, the byte column stored, DS:SI the bitmap, ES the
// target. The walk lives in the frame: each pass and each row loads what it
// uses from there (the pass counter, the pixels' offset and the pass's
// product, first, the row pointer against the end, the column, n, skip),
// and the row pointer and the counter are stepped there.
template <class P>
void reveal_body(Here<P>& R) {
    // CLD (the entries' bytes to 483E and 486B hold none: the direction
    // flag is cleared here, for the string loads and stores of the byte
    // loop); first, end, n, skip, data, BX and the pass count.
    R.block(17, Ip{0x486B});
    cpu_regs.DF = 0;
    const uint16_t header = cpu_regs.SI;
    const uint16_t y = cpu_regs.AX;
    const uint16_t first = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(L_FIRST, first);
    const uint16_t h = R.word_at(cpu_regs.DS, uint16_t(header + ROWS));
    R.set_local(L_END, uint16_t(first + 2 * h));
    const uint16_t n = R.word_at(cpu_regs.DS, uint16_t(header + ROW_BYTES));
    R.set_local(L_N, n);
    R.set_local(L_SKIP, uint16_t((n & 0xFF) * 11));
    R.set_local(L_DATA, uint16_t(header + PIXELS));
    cpu_regs.BX = R.arg(PHASE);
    R.set_local(L_PASS, PASSES - 1);
    // The passes are counted down in [BP-18], tested at the loop's head
    // (CMP and JL to the exit); each pass ends with the JMP back, which polls.
    for (;;) {
        if (int16_t(R.local(L_PASS)) < 0) break;
        // The head's test and jump; the pass's row number from CS:4816 + i
        // (the counter's load and the byte's), its product with n stored at
        // [BP-2], the source from [BP-12] and that product, the row pointer
        // first + 2r stored at [BP-6]: thirteen.
        R.block(13);
        const uint16_t pass = R.local(L_PASS);
        const uint8_t r = R.byte_at(R.cs, uint16_t(P::cs::reveal_pass_rows + pass));
        R.set_local(L_PASS_AT, uint16_t(R.local_byte(L_N) * r));
        cpu_regs.SI = R.local(L_DATA);
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(L_PASS_AT));
        const uint16_t rows = uint16_t(2 * r);
        R.set_local(L_ROW, uint16_t(rows + R.local(L_FIRST)));
        for (;;) {
            // The row pointer's test: its load, the compare with the end.
            const uint16_t row = R.local(L_ROW);
            if (!(row < R.local(L_END))) break;
            R.block(8);
            cpu_regs.DI = R.word_at(R.cs, row);
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(L_COLUMN));
            cpu_regs.BX = uint16_t(cpu_regs.BX & 7);
            uint8_t m = R.byte_at(R.cs, uint16_t(P::cs::reveal_masks + cpu_regs.BX));
            const uint16_t bytes = R.local(L_N);
            auto one = [&] {
                const uint8_t s = R.byte_at(cpu_regs.DS, cpu_regs.SI), d = R.byte_at(cpu_regs.ES, cpu_regs.DI);
                R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((s & m) | (d & ~m)));
                m = rotate_right(m);
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1), cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            };
            // The byte loop, 8 cycles a byte, its back edge (n - 1 times a
            // row) a poll point. Where nothing looks on and no tick inside
            // the row would have anything to do (the countdown outlasts it,
            // or every tick in it is a quiet one), the row runs on and its
            // cycles and polls are counted after, leaving the countdown, the
            // tick count and cpu_ip as one by one they would.
            const uint32_t edges = bytes != 0 ? uint32_t(bytes - 1) : 0;
            if (kit_no_instruments() && kit_polls_may_wait(edges, 8ull * bytes)) [[likely]] {
                for (uint16_t k = 0; k < bytes; k++) one();
                R.block(8u * bytes);
                kit_count_waited_polls(edges, R.entry);
            } else {
                for (uint16_t k = 0; k < bytes; k++) {
                    R.block(8);
                    one();
                    if (k + 1 < bytes) R.poll();
                }
            }
            // INC BX; the row pointer 24 on, the source by skip; the JMP
            // back to the row pointer's test.
            R.block(4);
            cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
            R.set_local(L_ROW, uint16_t(R.local(L_ROW) + 24));
            cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(L_SKIP));
            R.poll();
        }
        // The row pointer's last test (its load, the compare with the end
        // and the jump), then DEC [BP-18] and the JMP back to the head.
        R.block(5);
        R.set_local(L_PASS, uint16_t(R.local(L_PASS) - 1));
        R.poll();
    }
    // The head's last test and its jump; POP DI, POP SI, POP DS, MOV SP,BP,
    // POP BP, RETF.
    R.block(2 + 6);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// The frame's six instructions, DS and SI loaded, ES from the context, then
// the entry's own: x's load, SAR, the column's store and y's load, and the
// point entry's jump to 486B, into which the header's entry runs on.
template <class P>
void enter_reveal(Here<P>& R, bool point) {
    R.enter(LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(point ? 14 : 13);
    const Far bm = R.arg_far(0);
    cpu_regs.DS = bm.seg, cpu_regs.SI = bm.off;
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
}

}  // namespace gfx_reveal_tandy_detail

template <class P>
void gfx_draw_bitmap_variant_c_at_tandy() {  // 2AEC:482A
    using namespace gfx_reveal_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_at_tandy};
    enter_reveal(R, true);
    R.set_local(L_COLUMN, uint16_t(int16_t(R.arg(3)) >> 1));
    cpu_regs.AX = R.arg(4);
    reveal_body(R);
}

// One byte into the load of x at 2AEC:483E: OR AL,0D1h and CLC, AX to the
// byte column, y from [BP+14], the jump on to the body on the caller's
// frame: five instructions.
template <class P>
void gfx_draw_bitmap_variant_c_stray_tandy() {  // 2AEC:4840
    using namespace gfx_reveal_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_stray_tandy};
    R.block(5);
    set_lo(cpu_regs.AX, uint8_t(kit_or8(lo(cpu_regs.AX), 0xD1)));
    cpu_regs.CF = 0;
    R.set_local(L_COLUMN, cpu_regs.AX);
    cpu_regs.AX = R.arg(4);
    reveal_body(R);
}

template <class P>
void gfx_draw_bitmap_variant_c_tandy() {  // 2AEC:484C
    using namespace gfx_reveal_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_tandy};
    enter_reveal(R, false);
    R.set_local(L_COLUMN, uint16_t(int16_t(R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + POS_X))) >> 1));
    cpu_regs.AX = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + POS_Y));
    reveal_body(R);
}
