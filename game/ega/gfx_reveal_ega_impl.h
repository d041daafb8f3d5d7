// The EGA program's reveal (see gfx_reveal_ega.h).
#pragma once

#include "game/common/draw_context.h"
#include "game/ega/gfx_reveal_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_reveal_ega_detail {

using namespace ega_planar;

// The frame: DS, SI and DI saved at [BP-2..-6], then 2Ch bytes of locals.
constexpr uint16_t LOCALS = 0x2C;
constexpr int PASS_OFFSET = -0x08,  // the pass's first row x W
    TWELVE_ROWS = -0x0A,            // 12 x (W & FFh)
    ROW_PTR = -0x0C,                // the current row's row-table word
    FIRST_ROW = -0x0E,              // the row-table word of row y
    END_ROW = -0x10,                // just past the last row's word
    DATA = -0x12,                   // bitmap + 16
    COLUMN = -0x14,                 // byte column
    WIDTH = -0x16,                  // W
    PASS = -0x18,                   // pass counter, 11 down to 0
    BLOCK_REST = -0x1A,             // block size - W
    ROW_BACK = -0x1C,               // taken off SI after a row
    DEST = -0x1E,                   // the row's destination offset
    LIST_LEN = -0x20,               // 2 x entries
    PLANE_WORDS = -0x28,            // 4 words: map mask bit, read map number
    HANDLERS = -0x30,               // 4 words: span routine offsets
    BLOCK = -0x32;                  // block size
// The step byte at [BP+0Ah] is argument 2.
constexpr int STEP = 2;
constexpr uint16_t H_WIDTH = 0, H_HEIGHT = 2, H_X = 8, H_Y = 10, H_LIST = 12, H_PAD = 15, H_DATA = 16;
constexpr uint16_t LIST_BYTES = 4, PASSES = 12, ROW_WORDS_PER_PASS_STEP = 2 * PASSES;
// The span routines of the second and third kinds: no routine answers them.
constexpr uint16_t SECOND_KIND = 0x522B, THIRD_KIND = 0x5240;

enum class At { NEXT_GROUP, ROW_TEST, PASS_SETUP, ROW_START, GROUP };

template <class P>
void add_entry(Here<P>& R, uint16_t m, uint16_t handler) {
    const uint16_t n = cpu_regs.BX;
    R.set_local(PLANE_WORDS + n, R.word_at(R.cs, uint16_t(P::cs::gfx_plane_pick + 2 * m)));
    R.set_local(HANDLERS + n, handler);
    cpu_regs.BX = uint16_t(n + 2);
}

// The set-up after the entries (2AF7:50A9): AX = y, the column stored.
template <class P>
void setup(Here<P>& R) {
    const uint16_t bitmap = cpu_regs.SI;
    const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_WIDTH));
    const uint16_t h = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_HEIGHT));
    R.block(8);
    R.set_local(FIRST_ROW, uint16_t(2 * cpu_regs.AX + ctx(R, draw_ctx::row_table)));
    R.set_local(END_ROW, uint16_t(R.local(FIRST_ROW) + 2 * h));
    R.block(12);
    R.set_local(WIDTH, w);
    R.set_local(TWELVE_ROWS, uint16_t(PASSES * (w & 0xFF)));
    const uint16_t block = uint16_t((h & 0xFF) * (w & 0xFF) + (R.byte_at(cpu_regs.DS, uint16_t(bitmap + H_PAD)) >> 4));
    R.set_local(BLOCK, block);
    R.set_local(BLOCK_REST, uint16_t(block - w));
    // The data entries: one per plane of each list byte's low nibble.
    cpu_regs.BX = 0;
    uint16_t advance = 0;
    for (uint16_t i = 0; i < LIST_BYTES; i++) {
        R.block(4);
        uint16_t m = uint16_t(R.byte_at(cpu_regs.DS, uint16_t(bitmap + H_LIST + i)) & 0x0F);
        if (m == 0) break;
        advance = uint16_t(advance + block);
        while (m != 0) {
            R.block(7);
            const uint16_t pick = R.word_at(R.cs, uint16_t(P::cs::gfx_plane_pick + 2 * m));
            add_entry(R, m, R.word_at(R.cs, uint16_t(P::cs::gfx_plane_handlers + 2 * m)));
            m = uint16_t(m & ~pick & 0x0F);
            R.poll();
        }
        if (cpu_regs.BX >= 2 * LIST_BYTES) break;
        R.poll();
    }
    R.block(3);
    R.set_local(ROW_BACK, uint16_t(advance - R.local(TWELVE_ROWS)));
    // The second and third kinds, from the high nibbles of +12 and +13.
    for (uint16_t k = 0; k < 2; k++) {
        R.block(3);
        uint16_t m = uint16_t(R.byte_at(cpu_regs.DS, uint16_t(bitmap + H_LIST + k)) >> 4);
        while (m != 0) {
            R.block(7);
            const uint16_t pick = R.word_at(R.cs, uint16_t(P::cs::gfx_plane_pick + 2 * m));
            add_entry(R, m, k == 0 ? SECOND_KIND : THIRD_KIND);
            m = uint16_t(m & ~pick & 0x0F);
            R.poll();
        }
    }
    R.block(5);
    R.set_local(LIST_LEN, cpu_regs.BX);
    R.set_local(DATA, uint16_t(bitmap + H_DATA));
    R.set_local(PASS, PASSES - 1);
}

// The loop from one of its points on, up to the next hand-over to a span
// routine (which comes back at 2AF7:5207 through its own host call) or to
// the far return.
template <class P>
void run(Here<P>& R, At at) {
    for (;;) switch (at) {
        case At::NEXT_GROUP:  // 2AF7:5207
            R.block(3);
            cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
            if (s16(cpu_regs.BX) < s16(R.local(LIST_LEN))) {
                R.poll();
                at = At::GROUP;
                break;
            }
            R.block(4);
            R.set_local_byte(-0, 0);  // (no-op placeholder removed below)
            break;
        default: return;
        }
}

}  // namespace gfx_reveal_ega_detail
