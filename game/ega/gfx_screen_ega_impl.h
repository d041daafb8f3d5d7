// The EGA program's screen set-up and clears (see gfx_screen_ega.h).
#pragma once

#include "game/common/geometry/draw_context.h"
#include "game/common/pushed_far.h"
#include "game/ega/gfx_screen_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_screen_ega_detail {

using namespace ega_planar;

constexpr uint16_t WHOLE_PLANE_WORDS = 0x8000;
constexpr uint16_t BIOS_DATA = 0x0040, EQUIPMENT = 0x0010;
constexpr uint16_t VIDEO_BITS = 0x0030, COLOUR_40 = 0x0010;  // the equipment word's initial display
constexpr uint16_t SET_MODE_0D = 0x000D, SET_ALL_PALETTE = 0x1002, SET_PALETTE = 0x1000;
constexpr uint8_t SET_BORDER = 0x01;
constexpr uint16_t PALETTE_REGISTERS = 16;
// surf_init_screen_pages_ega's arguments: two pages of 320 x 200.
constexpr uint16_t PAGE_WIDTH = 320, PAGE_HEIGHT = 200, PAGE_COUNT = 2;

// Stores the fill in CX bytes from ES:DI: words, then a byte when CX is odd.
template <class P>
void fill_run(Here<P>& R, uint16_t bytes) {
    cpu_regs.CX = uint16_t(bytes >> 1);
    R.rep_stosw();
    if (bytes & 1) R.stosb();
}

}  // namespace gfx_screen_ega_detail

template <class P>
void gfx_set_clip_window_ega() {
    Here<P> R{P::Rid::gfx_set_clip_window_ega};
    R.enter(0);
    // 46D7-470C: PUSH BP; MOV BP,SP; per x word MOV AX,[BP+n], its store,
    // SHR AX,1 three times (CX is kept) and the column's store; per y word
    // the load and the store; POP BP; RETF.
    R.block(2 + 2 * 6 + 2 * 2 + 2);
    auto put = [&](uint16_t f, uint16_t v) { R.set_word_at(R.cs, uint16_t(P::cs::ctx_current + f), v); };
    // Each word loaded after the words before it are stored.
    const uint16_t x0 = R.arg(0);
    put(draw_ctx::line_clip_x_min, x0);
    put(draw_ctx::clip_x_min, uint16_t(x0 >> 3));
    const uint16_t x1 = R.arg(1);
    put(draw_ctx::line_clip_x_max, x1);
    put(draw_ctx::clip_x_max, uint16_t(x1 >> 3));
    put(draw_ctx::clip_y_min, R.arg(2));
    cpu_regs.AX = R.arg(3);
    put(draw_ctx::clip_y_max, cpu_regs.AX);
    R.leave_ret_far();
}

template <class P>
void gfx_clear_screen_ega() {
    using namespace gfx_screen_ega_detail;
    Here<P> R{P::Rid::gfx_clear_screen_ega};
    R.enter(0);
    R.push_regs(Reg::DI);
    // 470C-4740 holds each register write as two byte OUTs: MOV DX,port;
    // MOV AL,index; OUT DX,AL, then INC DX; MOV AL,value; OUT DX,AL. The
    // entry carries PUSH BP; MOV BP,SP; PUSH DI and ES = A000h through AX.
    auto write = [&](uint16_t port, uint8_t index, uint8_t value, uint32_t before = 0) {
        R.block(before + 3);
        R.out8(port, index);
        R.block(3);
        R.out8(uint16_t(port + 1), value);
    };
    cpu_regs.ES = SCREEN;
    write(GC, GC_MODE, WRITE_MODE_2, 3 + 2);
    write(SEQ, SEQ_MAP_MASK, 0x0F);
    // The fill word, DI = 0, CX = 8000h, REP STOSW.
    R.block(4);
    cpu_regs.AX = R.arg(0);
    cpu_regs.DI = 0;
    cpu_regs.CX = WHOLE_PLANE_WORDS;
    R.rep_stosw();
    write(GC, GC_MODE, 0);
    cpu_regs.DX = uint16_t(GC + 1);
    set_lo(cpu_regs.AX, 0);
    R.block(3);  // POP DI; POP BP; RETF
    R.pop_regs(Reg::DI);
    R.leave_ret_far();
}

template <class P>
void gfx_clear_clip_window_ega() {
    using namespace gfx_screen_ega_detail;
    Here<P> R{P::Rid::gfx_clear_clip_window_ega};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; PUSH SI; PUSH DI; the rows and the columns (a
    // load and a SUB each), the start (the row's word through the table:
    // five), the skip (two); then each count's test and jump.
    R.block(4 + 2 + 2 + 5 + 2 + 2);
    // Each word read in its own statement, in the order the steps load
    // them: the rows, the columns, the start, then the stride for the skip.
    // The rows and the start, which each plane loads again.
    auto load_rows = [&] {
        const uint16_t y_max = ctx(R, draw_ctx::clip_y_max);
        return uint16_t(y_max - ctx(R, draw_ctx::clip_y_min));
    };
    auto load_start = [&] {
        const uint16_t first_row = row(R, ctx(R, draw_ctx::clip_y_min));
        return uint16_t(first_row + ctx(R, draw_ctx::clip_x_min));
    };
    const uint16_t rows = load_rows();
    const uint16_t x_max = ctx(R, draw_ctx::clip_x_max);
    const uint16_t columns = uint16_t(x_max - ctx(R, draw_ctx::clip_x_min));
    const uint16_t start = load_start();
    const uint16_t stride = ctx(R, draw_ctx::row_stride);
    const uint16_t skip = uint16_t(stride - columns);
    auto out = [&] {
        R.block(4);  // POP DI; POP SI; POP BP; RETF
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    if (s16(rows) <= 0) return out();
    R.block(2);
    if (s16(columns) <= 0) return out();
    // One plane (or all four at once on the screen) with the fill in AX:
    // DI = the start, the whole-rows test and its jump; whole rows as one
    // run of words and an odd byte (the product, CX from it, SHR CX,1, REP
    // STOSW, JNC past the rows, STOSB and the JMP past them); a narrower
    // window row by row, in words and an odd byte on the screen (MOV CX,
    // SHR, REP STOSW, JNC, STOSB), in bytes in a plane (MOV CX, REP STOSB),
    // then the skip added, DEC and the jump back. True for whole rows, whose
    // jumps go past the rows to the join itself.
    // The routine has no locals and the plane loop's registers cannot hold
    // every word across the planes: each plane loads the rows and the start
    // again from the context as the set-up does (a load and a SUB; five
    // into DI, the start's MOV among them), and keeps the columns and the
    // skip. That is the form taken; the steps give none.
    auto clear = [&](bool screen) {
        const bool whole = columns == stride;
        R.block((screen ? 1 : 2 + 5) + 2 + (whole ? 6 : 0));
        uint16_t n = rows;
        if (screen) {
            cpu_regs.DI = start;
        } else {
            n = load_rows();
            cpu_regs.DI = load_start();
        }
        if (whole) {
            const uint16_t total = uint16_t(n * columns);
            cpu_regs.CX = uint16_t(total >> 1);
            R.rep_stosw();
            if (total & 1) {
                R.block(1 + 1);
                R.stosb();
            }
            return true;
        }
        for (;;) {
            if (screen) {
                R.block(4);
                cpu_regs.CX = uint16_t(columns >> 1);
                R.rep_stosw();
                if (columns & 1) {
                    R.block(1);
                    R.stosb();
                }
            } else {
                R.block(2);
                cpu_regs.CX = columns;
                R.rep_stosb();
            }
            R.block(3);
            cpu_regs.DI = uint16_t(cpu_regs.DI + skip);
            n = uint16_t(n - 1);
            if (n == 0) break;
            R.poll();
        }
        return false;
    };
    // The colour is loaded on each way after the screen test: on the
    // screen the fill byte alone (MOV AL,[BP+6]; MOV AH,AL), off it with
    // the plane index (no step gives that load's width).
    R.block(2);  // the screen test and its jump
    if (on_screen(R)) {
        R.block(3);
        reg(R, GC, GC_MODE, WRITE_MODE_2);
        R.block(3);
        reg(R, SEQ, SEQ_MAP_MASK, 0x0F);
        R.block(4);  // ES = A000h through AX; the fill byte and its copy
        cpu_regs.ES = SCREEN;
        const uint8_t colour = R.arg_byte(0);
        cpu_regs.AX = uint16_t(colour << 8 | colour);
        clear(true);
        R.block(3);
        reg_dx_ax(R, GC, GC_MODE, 0);
    } else {
        R.block(2);  // the plane index and the colour into registers
        uint8_t bits = lo(R.arg(0));
        for (uint16_t p = 0; p < PLANES; p++) {
            R.block(3);  // the plane's segment, its test and jump
            const uint16_t seg = ctx(R, plane_segment(p));
            if (seg != 0) {
                R.block(3);  // MOV ES; the colour's bit shifted out into the fill (SHR, SBB)
                cpu_regs.ES = seg;
                cpu_regs.AX = (bits & 1) ? 0xFFFF : 0x0000;
                // Past the rows, the JMP over the absent plane's shift.
                if (!clear(false)) R.block(1);
            } else {
                R.block(1);  // the colour shifted
            }
            bits = uint8_t(bits >> 1);
            R.block(3);  // the next plane: ADD, CMP and the jump
            if (p + 1 < PLANES) R.poll();
        }
    }
    out();
}

template <class P>
void gfx_set_text_colors_ega() {
    Here<P> R{P::Rid::gfx_set_text_colors_ega};
    R.enter(0);
    // 81E4-8201: PUSH BP; MOV BP,SP; MOV ES,[text state]; per colour MOV AX,
    // AND AX,0Fh and the store; POP BP; RETF.
    R.block(2 + 1 + 2 * 3 + 2);
    cpu_regs.ES = R.ds_word(P::ds::text_state_seg);
    R.set_word_at(cpu_regs.ES, 2, uint16_t(R.arg(1) & 0x0F));
    cpu_regs.AX = uint16_t(R.arg(0) & 0x0F);
    R.set_word_at(cpu_regs.ES, 0, cpu_regs.AX);
    R.leave_ret_far();
}

template <class P>
void gfx_init_video_ega() {
    using namespace gfx_screen_ega_detail;
    Here<P> R{P::Rid::gfx_init_video};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; PUSH CS and the CALL (the module's own)
    R.call_far(P::Rid::gfx_save_video_mode);
    // MOV DX,3CEh, then a MOV AX and OUT DX,AX for each register; 0
    // pushed (XOR, PUSH); PUSH CS and the CALL.
    R.block(1 + 2);
    reg(R, GC, GC_MODE, 0);
    R.block(2);
    reg(R, GC, GC_ENABLE_SET_RESET, 0);
    R.block(2);
    reg(R, GC, GC_BIT_MASK, 0xFF);
    R.block(2);
    reg(R, GC, GC_ROTATE, 0);
    R.block(4);
    R.call_far(P::Rid::gfx_clear_screen, uint16_t(0));
    // ADD SP,2; ES = 40h through AX; the AND and the OR of the equipment
    // word; MOV AX,000Dh; INT 10h. The AND and the OR each read the word
    // and write it back, so it is written twice: the video bits cleared,
    // then 40-column colour set.
    R.block(1 + 2 + 2 + 2);
    R.set_word_at(BIOS_DATA, EQUIPMENT, uint16_t(R.word_at(BIOS_DATA, EQUIPMENT) & ~VIDEO_BITS));
    R.set_word_at(BIOS_DATA, EQUIPMENT, uint16_t(R.word_at(BIOS_DATA, EQUIPMENT) | COLOUR_40));
    cpu_regs.AX = SET_MODE_0D;
    R.intr(0x10);
    R.block(5);  // MOV AX,1002h; ES = DGROUP (two); MOV DX; INT 10h
    cpu_regs.AX = SET_ALL_PALETTE;
    cpu_regs.ES = P::dgroup;
    cpu_regs.DX = P::ds::gfx_start_palette;
    R.intr(0x10);
    R.block(16);  // the seven constant words pushed (MOV, PUSH each); PUSH CS and the CALL
    R.call_far(P::Rid::surf_init_screen_pages_ega, PAGE_WIDTH, PAGE_HEIGHT, PAGE_WIDTH, PAGE_HEIGHT, uint16_t(0),
               PAGE_COUNT, uint16_t(0));
    R.block(5);  // ADD SP,14; page 0's context pointer pushed; PUSH CS and the CALL
    R.call_far(P::Rid::surf_select_context, pushed_far_at(R, R.cs, P::cs::surf_page_contexts));  // segment first
    R.block(3);  // ADD SP,4; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void gfx_set_palette_registers_ega() {
    using namespace gfx_screen_ega_detail;
    Here<P> R{P::Rid::gfx_set_palette_registers_ega};
    R.enter(0);
    R.push_regs(Reg::SI);
    R.block(6);  // PUSH BP; MOV BP,SP; PUSH SI; MOV CX,16; MOV SI,[BP+6]; MOV BL,0
    cpu_regs.CX = PALETTE_REGISTERS;
    cpu_regs.SI = R.arg(0);
    set_lo(cpu_regs.BX, 0);
    // The 33 bytes to 8067 hold these steps exactly (INC BL two bytes):
    // the set-up's 12, so the loop's head is 8052, its INT 10h returns to
    // 8059, its last pass falls into the border's run at 805E, whose INT
    // 10h returns to 8064.
    const Ip head{uint16_t(R.entry + 0x0C)}, set{uint16_t(R.entry + 0x13)}, border{uint16_t(R.entry + 0x18)},
        bordered{uint16_t(R.entry + 0x1E)};
    for (;;) {
        // MOV AX,1000h; MOV BH,[SI]; INT 10h, then INC SI; INC BL; LOOP.
        R.block(3, head);
        cpu_regs.AX = SET_PALETTE;
        set_hi(cpu_regs.BX, R.ds_byte(cpu_regs.SI));
        R.intr(0x10, set);
        R.block(3, set);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        set_lo(cpu_regs.BX, uint8_t(lo(cpu_regs.BX) + 1));
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(head);
    }
    R.block(3, border);  // MOV BH,[SI]; MOV AL,1; INT 10h
    set_hi(cpu_regs.BX, R.ds_byte(cpu_regs.SI));
    set_lo(cpu_regs.AX, SET_BORDER);
    R.intr(0x10, bordered);
    R.block(3, bordered);  // POP SI; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_set_palette_register_ega() {
    using namespace gfx_screen_ega_detail;
    Here<P> R{P::Rid::gfx_set_palette_register_ega};
    R.enter(0);
    // PUSH BP, MOV BP,SP, MOV AX,1000h, MOV BL,[BP+6], MOV BH,[BP+8] and
    // INT 10h: 14 bytes, so the service returns to 8075.
    R.block(6);
    cpu_regs.AX = SET_PALETTE;
    set_lo(cpu_regs.BX, R.arg_byte(0));
    set_hi(cpu_regs.BX, R.arg_byte(1));
    const Ip back{uint16_t(R.entry + 0x0E)};
    R.intr(0x10, back);
    R.block(2, back);  // POP BP, RETF
    R.leave_ret_far();
}
