// The reveal step and the screen copies of the CGA program (see
// cga_copy.h). Included only by the module file that instantiates them.
#pragma once

#include "game/cga/cga_copy.h"
#include "game/common/gfx_cells.h"
#include "game/kit/alu.h"

namespace cga_copy_detail {

constexpr uint16_t SCREEN = 0xB800;
constexpr uint16_t ROW_ORDER = 0x48F6, REVEAL_MASKS = 0x4902;  // code-segment byte tables
constexpr uint16_t PASSES = 12;

// Locals of the reveal.
constexpr int PASS_SOURCE = -2, ROW_SKIP = -4, ROW_AT = -6, FIRST_ROW = -8, END_ROW = -10, PIXELS = -12,
              COLUMN = -14, WIDTH = -16, PASS = -18;
constexpr int BITMAP = 0, STEP = 2, ARG_X = 3, ARG_Y = 4;

inline void reveal_frame(const Routine& R) {
    R.enter(18);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    const Far bitmap = R.arg_far(BITMAP);
    cpu_regs.DS = bitmap.seg, cpu_regs.SI = bitmap.off;
}

// One byte of a reveal row: its mask bits from DS:SI over the rest of
// ES:DI, the mask rotated for the next. The 22 bytes to 49A8h: LODSB,
// AND AL,AH, NOT AH, MOV DL,ES:[DI], AND DL,AH, OR AL,DL, MOV ES:[DI],AL,
// STOSB, NOT AH, ROR AH,1 and LOOP.
template <class P>
CPU_FORCE_INLINE void reveal_byte(Here<P>& R) {
    R.block(11, Ip{0x4992});
    R.lodsb();
    set_lo(cpu_regs.AX, uint8_t(lo(cpu_regs.AX) & hi(cpu_regs.AX)));
    set_hi(cpu_regs.AX, uint8_t(~hi(cpu_regs.AX)));
    set_lo(cpu_regs.DX, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) & hi(cpu_regs.AX)));
    set_lo(cpu_regs.AX, uint8_t(lo(cpu_regs.AX) | lo(cpu_regs.DX)));
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, lo(cpu_regs.AX));
    R.stosb();
    const uint8_t m = uint8_t(~hi(cpu_regs.AX));
    set_hi(cpu_regs.AX, uint8_t(m >> 1 | m << 7));
    cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
}

// A reveal row whose back edges reach the tick: each polls as it comes.
template <class P>
KIT_COLD void reveal_row_polled(Here<P>& R) {
    while (cpu_regs.CX != 0) {
        reveal_byte(R);
        if (cpu_regs.CX != 0) R.poll(Ip{0x4992});
    }
}

// From 492Bh with AX = y: twelve passes of every twelfth row.
template <class P>
void reveal_body(Here<P>& R) {
    // The 46 bytes to the pass loop at 4959h: SHL AX,1, ADD AX,CS:[86E2h],
    // MOV [BP-8],AX; MOV DX,[SI+2], SHL DX,1, ADD DX,AX, MOV [BP-0Ah],DX;
    // MOV AX,[SI], MOV [BP-10h],AX; MOV DL,0Bh, MUL DL, MOV [BP-4],AX; LEA
    // AX,[SI+10h], MOV [BP-0Ch],AX; MOV BX,[BP+0Ah]; MOV word [BP-12h],0Bh.
    R.block(16, Ip{0x492B});
    const uint16_t first_row = uint16_t(cpu_regs.AX * 2 + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(FIRST_ROW, first_row);
    const uint16_t height = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + 2));
    R.set_local(END_ROW, uint16_t(first_row + 2 * height));
    const uint16_t width = R.word_at(cpu_regs.DS, cpu_regs.SI);
    R.set_local(WIDTH, width);
    R.set_local(ROW_SKIP, uint16_t(lo(width) * 11));
    R.set_local(PIXELS, uint16_t(cpu_regs.SI + 16));
    cpu_regs.BX = R.arg(STEP);
    R.set_local(PASS, PASSES - 1);
    for (;;) {
        // The pass's first row: its row-order byte, times the width's low
        // byte from [BP-10h] (MUL byte [BP-10h]: no register keeps it across
        // the rows), and the row's table address from [BP-8].
        R.block(12, Ip{0x4959});
        const uint8_t d = R.byte_at(R.cs, uint16_t(ROW_ORDER + R.local(PASS)));
        R.set_local(PASS_SOURCE, uint16_t(R.local_byte(WIDTH) * d));
        R.set_local(ROW_AT, uint16_t(R.local(FIRST_ROW) + 2 * d));
        cpu_regs.SI = R.local(PIXELS);
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(PASS_SOURCE));
        for (;;) {
            // The 25 bytes to 4992h: MOV DI,[BP-6], CMP DI,[BP-10], JAE;
            // then MOV DI,CS:[DI], ADD DI,[BP-14], MOV CX,[BP-16], AND BX,7
            // and MOV AH,CS:[BX+4902h].
            R.block(3, Ip{0x4979});
            const uint16_t row_at = R.local(ROW_AT);
            if (row_at >= R.local(END_ROW)) break;
            R.block(5, Ip{0x4981});
            cpu_regs.DI = R.word_at(R.cs, row_at);
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
            cpu_regs.CX = R.local(WIDTH);
            cpu_regs.BX = uint16_t(cpu_regs.BX & 7);
            set_hi(cpu_regs.AX, R.byte_at(R.cs, uint16_t(REVEAL_MASKS + cpu_regs.BX)));
            // A width of 0 is outside the domain: no byte. The byte loop's
            // back edge (to 4992) is a poll point, passed CX - 1 times in a
            // row. Where no tick inside the row would have anything to do
            // (the countdown outlasts the row, or every tick in it is a
            // quiet one), the row runs without a call and its polls are
            // counted at once, leaving the countdown, the tick count and
            // cpu_ip as they would be. Else the row's polls are taken one by
            // one, so a tick falls on its own pass. A byte takes 11 cycles
            // and at most 4 screen accesses' waits.
            if (const uint16_t edges = uint16_t(cpu_regs.CX - 1);
                cpu_regs.CX != 0 && kit_polls_may_wait(edges, uint64_t(cpu_regs.CX) * (11 + 4 * uint64_t(cpu_cga_wait))))
                [[likely]] {
                do reveal_byte(R);
                while (cpu_regs.CX != 0);
                kit_count_waited_polls(edges, 0x4992);
            } else {
                reveal_row_polled(R);
            }
            R.block(4, Ip{0x49A8});  // INC BX, ADD WORD [BP-6],18h, ADD SI,[BP-4], JMP
            cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
            R.set_local(ROW_AT, uint16_t(R.local(ROW_AT) + 2 * PASSES));
            cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(ROW_SKIP));
            R.poll(Ip{0x4979});
        }
        R.block(2, Ip{0x49B2});  // DEC WORD [BP-18], JGE
        const uint16_t pass = uint16_t(R.local(PASS) - 1);
        R.set_local(PASS, pass);
        if (int16_t(pass) < 0) break;
        R.poll(Ip{0x4959});
    }
    // The seven bytes from 49B7h to the RETF at 49BDh, where the body ends.
    R.block(6, Ip{0x49B7});  // POP DI, SI, DS; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// Locals of the copy from the screen.
constexpr int ROW_BYTES = -2, SOURCE_COLUMN = -4, TARGET_COLUMN = -6, SOURCE_ROW = -8, TARGET_ROW = -10;
constexpr int CX_ = 0, CY_ = 1, CWIDTH = 2, CHEIGHT = 3, OFFSET = 4;

// Locals and arguments of the screen rectangle copy.
constexpr int FROM_ROW = -2, TO_ROW = -4, BYTES = -6;
constexpr int SX = 0, SY = 1, DX_ = 2, DY = 3, SWIDTH = 4, SHEIGHT = 5;

}  // namespace cga_copy_detail

template <class P>
void gfx_draw_bitmap_variant_c_cga() {  // 2ADC:490A (bitmap, step): at its header position
    using namespace cga_copy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_cga};
    reveal_frame(R);
    // The 33 bytes to 492Bh: PUSH BP, MOV BP,SP, SUB SP,12h, the three
    // pushes, MOV SI and MOV DS from the pointer, MOV ES,CS:[86DAh], x from
    // header +8 through AX (MOV, SAR, SAR, MOV) and MOV AX,[SI+0Ah].
    R.block(14);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    R.set_local(COLUMN, uint16_t(int16_t(R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + 8))) >> 2));
    cpu_regs.AX = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + 10));
    reveal_body(R);
}

template <class P>
void gfx_draw_bitmap_variant_c_at_cga() {  // 2ADC:49BE (bitmap, step, x, y)
    using namespace cga_copy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_c_at_cga};
    reveal_frame(R);
    // Its 36 bytes up to 49E2h: the header entry's fourteen with x and y
    // from the arguments, and the JMP to 492Bh.
    R.block(15);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    R.set_local(COLUMN, uint16_t(int16_t(R.arg(ARG_X)) >> 2));
    cpu_regs.AX = R.arg(ARG_Y);
    R.poll(Ip{0x492B});  // the jump back into the body
    reveal_body(R);
}

template <class P>
void gfx_copy_rect_from_screen_cga() {  // 2ADC:6FBA (x, y, width, height, offset)
    using namespace cga_copy_detail;
    Here<P> R{P::Rid::gfx_copy_rect_from_screen_cga};
    R.enter(10);
    R.push_regs(Reg::SI, Reg::DI, Reg::DS);
    // The 74 bytes to the division at 7004h: the frame's six and CLD, ES and
    // DS by MOV from the code segment, nine for the byte columns and the
    // row's bytes (MOV, SHR, SHR, MOV, MOV; MOV, SHR, SHR, MOV), seven for
    // the two row entries (MOV, SHL, MOV BX,AX, ADD, MOV, ADD, MOV CX,BX),
    // MOV BX, MOV AX,BX, ADD and CWD; then the IDIV.
    R.block(30);
    cpu_regs.DF = 0;
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    const uint16_t def = P::cs::ctx_default;
    cpu_regs.DS = R.word_at(R.cs, uint16_t(def + draw_ctx::target_segment));
    // No register keeps x past its shift: the offset's ADD and the
    // remainder's SUB read it again from the frame.
    const uint16_t x = R.arg(CX_);
    R.set_local(SOURCE_COLUMN, uint16_t(x >> 2));
    R.set_local(TARGET_COLUMN, uint16_t(x >> 2));
    R.set_local(ROW_BYTES, uint16_t(R.arg(CWIDTH) >> 2));
    const uint16_t y = R.arg(CY_);
    R.set_local(SOURCE_ROW, uint16_t(2 * y + R.word_at(R.cs, uint16_t(def + draw_ctx::row_table))));
    cpu_regs.CX = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
    cpu_regs.BX = R.arg(OFFSET);
    cpu_regs.AX = uint16_t(cpu_regs.BX + R.arg(CX_));
    cpu_regs.DX = (cpu_regs.AX & 0x8000) ? 0xFFFF : 0;
    R.idiv16(gfx_cell<P>(R, draw_ctx::width), Ip{0x7004});
    // To 702Ch: SUB, SAR, SAR, ADD for the column, SHL, ADD, MOV for the
    // row, AND BX,3, SHL BX,1 and the JMP through the table of four: 27
    // bytes from past the IDIV's five at 7009h, then the table's eight.
    R.block(10, Ip{0x7009});
    const uint16_t moved = uint16_t(cpu_regs.DX - R.arg(CX_));
    R.set_local(TARGET_COLUMN, uint16_t(R.local(TARGET_COLUMN) + (int16_t(moved) >> 2)));
    R.set_local(TARGET_ROW, uint16_t(cpu_regs.CX + 2 * cpu_regs.AX));
    const int s = cpu_regs.BX & 3;
    auto row_start = [&] {
        cpu_regs.CX = R.local(ROW_BYTES);
        cpu_regs.SI = R.word_at(R.cs, R.local(SOURCE_ROW));
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SOURCE_COLUMN));
        cpu_regs.DI = R.word_at(R.cs, R.local(TARGET_ROW));
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(TARGET_COLUMN));
    };
    auto next_row = [&] {
        R.set_local(SOURCE_ROW, uint16_t(R.local(SOURCE_ROW) + 2));
        R.set_local(TARGET_ROW, uint16_t(R.local(TARGET_ROW) + 2));
    };
    // The rows' ends: ADD [BP-8],2, ADD [BP-0Ah],2, DEC and JG; each copy
    // returns through its own epilogue just past its JG (the plain copy's
    // odd path past the even one's epilogue, with its own).
    constexpr uint32_t ROW_END = 4;
    uint16_t epilogue = 0;
    if (s == 0) {
        R.block(1, Ip{0x702C});  // MOV DX,[BP+0Ch]
        cpu_regs.DX = R.arg(CHEIGHT);
        for (;;) {
            // The row set-up's seven, SHR CX,1 and JC to the odd path.
            R.block(9, Ip{0x702F});
            row_start();
            const bool odd = cpu_regs.CX & 1;
            cpu_regs.CX = uint16_t(cpu_regs.CX >> 1);
            // The odd path's JCXZ skips the REP MOVSW when no word is left.
            const bool words = cpu_regs.CX != 0;
            // The even rows run on past the JC at 7048h; the odd path at
            // 705Ch, its JCXZ landing on the MOVSB at 7060h.
            R.rep_movsw();
            if (!odd) {
                R.block(1 + ROW_END, Ip{0x7048});
            } else if (words) {
                R.movsb();
                R.block(3 + ROW_END, Ip{0x705C});
            } else {
                R.block(1, Ip{0x705C});
                R.movsb();
                R.block(1 + ROW_END, Ip{0x7060});
            }
            epilogue = odd ? 0x706C : 0x7055;
            next_row();
            // DEC DX and JG: another row while DX was above 1, so a height
            // of 0 or less (8000h, whose decrement overflows, among them)
            // copies one row.
            const uint16_t rows = cpu_regs.DX;
            cpu_regs.DX = uint16_t(rows - 1);
            if (int16_t(rows) <= 1) break;
            R.poll(Ip{0x702F});
        }
    } else {
        // The shifting copies keep their row count in the height word, so
        // each begins with its row set-up: the row loop's head is the copy's
        // first instruction.
        static constexpr uint16_t ROW_HEAD[4] = {0, 0x7073, 0x70AC, 0x70E9}, EPILOGUE[4] = {0, 0x70A5, 0x70E2, 0x711D};
        // Each copy's bytes from its head to its epilogue: the row set-up's
        // 21 and XOR DH,DH (2), the byte loop (14, 18 or 16), the row's end
        // (ADD, ADD, DEC on the height word, JG: 13). So the byte loop's
        // head and the row's end, which its last pass runs into, stand at
        // these.
        static constexpr uint16_t BYTE_LOOP[4] = {0, 0x708A, 0x70C3, 0x7100}, ROW_STEP[4] = {0, 0x7098, 0x70D5, 0x7110};
        // A byte: XOR AH,AH, LODSB, the rotation (ROR AX,1 twice or four
        // times; for six bits ROL AX,1 twice, the byte then in AH), the OR,
        // the carried bits into DH (and the byte into AL), STOSB and LOOP.
        static constexpr uint32_t BYTE[4] = {0, 8, 10, 9};
        const Ip head{ROW_HEAD[s]}, byte_loop{BYTE_LOOP[s]}, row_step{ROW_STEP[s]};
        epilogue = EPILOGUE[s];
        const int k = 2 * s;
        for (;;) {
            // The row set-up's seven and XOR DH,DH.
            R.block(8, head);
            row_start();
            set_hi(cpu_regs.DX, 0);
            // A row of no whole byte is outside the domain here: no byte.
            while (cpu_regs.CX != 0) {
                R.block(BYTE[s], byte_loop);
                cpu_regs.AX = 0;
                R.lodsb();
                const uint8_t b = lo(cpu_regs.AX);
                set_lo(cpu_regs.AX, uint8_t((b >> k) | hi(cpu_regs.DX)));
                set_hi(cpu_regs.DX, uint8_t(b << (8 - k)));
                R.stosb();
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX != 0) R.poll(byte_loop);
            }
            R.block(ROW_END, row_step);
            next_row();
            // DEC on the height word and JG, as above.
            const uint16_t h = R.arg(CHEIGHT);
            R.set_arg(CHEIGHT, uint16_t(h - 1));
            if (int16_t(h) <= 1) break;
            R.poll(head);
        }
    }
    R.block(6, Ip{epilogue});  // POP DS, DI, SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DS, Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_copy_screen_rect_cga() {  // 2ADC:8660 (source x, y, target x, y, width, height)
    using namespace cga_copy_detail;
    Here<P> R{P::Rid::gfx_copy_screen_rect_cga};
    R.enter(6);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    // The 79 bytes to the row loop at 86AFh: the frame's six, the width's
    // four (MOV, SHR, SHR, MOV), each row pointer's four (MOV, SHL, ADD
    // CS:, MOV), ES, DS through AX and CLD, each x's four through AX (MOV,
    // SAR, SAR, MOV) and DX.
    R.block(31);
    R.set_local(BYTES, uint16_t(R.arg(SWIDTH) >> 2));
    // Each row pointer: MOV AX,[y], SHL AX,1, then the table's address added.
    const uint16_t sy = R.arg(SY);
    R.set_local(FROM_ROW, uint16_t(2 * sy + R.word_at(R.cs, uint16_t(P::cs::ctx_default + draw_ctx::row_table))));
    const uint16_t dy = R.arg(DY);
    R.set_local(TO_ROW, uint16_t(2 * dy + gfx_cell<P>(R, draw_ctx::row_table)));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DS = SCREEN;
    cpu_regs.DF = 0;
    R.set_arg(SX, uint16_t(int16_t(R.arg(SX)) >> 2));
    R.set_arg(DX_, uint16_t(int16_t(R.arg(DX_)) >> 2));
    cpu_regs.DX = R.arg(SHEIGHT);
    // Each row (34 bytes to the exit's seven, which end at 86D8h): each
    // pointer through BX (MOV BX, MOV from CS:[BX], ADD), MOV CX, REP MOVSB,
    // two ADDs of 2, DEC DX and JG.
    for (;;) {
        R.block(12, Ip{0x86AF});
        cpu_regs.SI = R.word_at(R.cs, R.local(FROM_ROW));
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.arg(SX));
        cpu_regs.DI = R.word_at(R.cs, R.local(TO_ROW));
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.arg(DX_));
        cpu_regs.CX = R.local(BYTES);
        R.rep_movsb();
        R.set_local(FROM_ROW, uint16_t(R.local(FROM_ROW) + 2));
        R.set_local(TO_ROW, uint16_t(R.local(TO_ROW) + 2));
        // DEC DX and JG: another row while DX was above 1, so a height of
        // 0 or less (8000h, whose decrement overflows, among them) copies
        // one row.
        const uint16_t rows = cpu_regs.DX;
        cpu_regs.DX = uint16_t(rows - 1);
        if (int16_t(rows) <= 1) break;
        R.poll(Ip{0x86AF});
    }
    R.block(6, Ip{0x86D1});  // POP DI, SI, DS; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}
