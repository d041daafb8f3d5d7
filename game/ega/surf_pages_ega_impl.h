// The EGA program's screen pages and surfaces (see surf_pages_ega.h).
#pragma once

#include <bit>
#include <initializer_list>

#include "game/common/dec_jg.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/pushed_far.h"
#include "game/ega/planar.h"
#include "game/ega/surf_pages_ega.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace surf_pages_ega_detail {

using namespace ega_planar;

constexpr uint16_t BIOS_DATA = 0x0040, BIOS_CRTC_PORT = 0x0063, BIOS_DISPLAY_START = 0x004E;
constexpr uint8_t CRTC_START_HIGH = 0x0C, CRTC_START_LOW = 0x0D, CRTC_OFFSET = 0x13;
constexpr uint8_t RETRACE = 0x08;      // Input Status bit 3: vertical retrace
constexpr uint8_t ATTR_PAN = 0x33;     // attribute index 13h with the palette left on
constexpr uint16_t MAX_PAGES = 8;
constexpr uint16_t HEADER = 16;        // a surface's BitmapHeader, before its rows
constexpr uint16_t PLAIN_WIDTH = 320;  // page width the mode already has

// The context offset of display page n, from the page table.
template <class P>
uint16_t page_context(const Here<P>& R, uint16_t n) {
    return R.word_at(R.cs, far_slot(P::cs::surf_page_contexts, n));
}

// A word of a context in the code segment.
template <class P>
uint16_t field(const Here<P>& R, uint16_t context, uint16_t f) {
    return R.word_at(R.cs, uint16_t(context + f));
}

// Selects display page n for drawing and records it; the call returns to
// `ret`.
template <class P>
void select_page(Here<P>& R, uint16_t n, Ip ret) {
    R.set_ds_word(P::ds::surf_draw_page, n);
    // The context's two words pushed from the code segment, segment first.
    R.call_far(ret, P::Rid::surf_select_context, pushed_far_at(R, R.cs, far_slot(P::cs::surf_page_contexts, n)));
}

// Reads the status port until its retrace bit is `set`.
template <class P>
void wait_retrace(Here<P>& R, bool set) {
    for (;;) {
        R.block(3);
        if (((R.in8(cpu_regs.DX) & RETRACE) != 0) == set) return;
        R.poll();
    }
}

// The row copy of both page copies, `a` the argument number of x. The
// source page is read after the locals and the destination are set, with DS
// already at A000h: the page argument (a = 1), or the shown page through SS
// (a = 0).
template <class P>
void copy_page_rect(Here<P>& R, int a) {
    constexpr int COLUMN = -2, BYTES = -4, DEST_BYTES = -6;
    // CLD; AX = A000h into ES and DS (3); CL = 3, x and the width shifted
    // into [BP-2] and [BP-4] (7); DI from the row table, the column and the
    // shift's byte part (8); SI from the page's context, its row table and
    // the column (9); the shift's bit part tested and the jump (2).
    R.block(30);
    cpu_regs.DF = 0;
    cpu_regs.ES = cpu_regs.DS = SCREEN;
    R.set_local(COLUMN, uint16_t(R.arg(a) >> 3));
    R.set_local(BYTES, uint16_t(R.arg(a + 2) >> 3));
    const uint16_t y = R.arg(a + 1);
    const uint16_t shift = R.arg(a + 4);
    const uint16_t dest_row = row(R, y);
    cpu_regs.DI = uint16_t(dest_row + R.local(COLUMN) + uint16_t(int16_t(shift) >> 3));
    const uint16_t page = a == 1 ? R.arg(0) : R.word_at(cpu_regs.SS, P::ds::surf_shown_page);
    const uint16_t source = page_context(R, page);
    const uint16_t source_table = field(R, source, draw_ctx::row_table);
    cpu_regs.SI = R.word_at(R.cs, uint16_t(source_table + 2 * y));
    cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(COLUMN));
    const int f = shift & 7;
    if (f == 0) {
        // Four planes a byte: each read loads the latches, each write in
        // write mode 1 stores them.
        // MOV DX,3C4h; MOV AX,0F02h; OUT, then MOV DL,0CEh; MOV AX,0105h;
        // OUT; the step from the stride and the bytes, and the row count.
        R.block(3);
        reg_dx_ax(R, SEQ, SEQ_MAP_MASK, 0x0F);
        R.block(3);
        reg_dx_ax(R, GC, GC_MODE, WRITE_MODE_1);
        R.block(3);
        const uint16_t stride = ctx(R, draw_ctx::row_stride);
        const uint16_t step = uint16_t(stride - R.local(BYTES));
        uint16_t rows = R.arg(a + 3);
        for (;;) {
            R.block(6);
            cpu_regs.CX = R.local(BYTES);
            R.rep_movsb(SCREEN);
            cpu_regs.SI = uint16_t(cpu_regs.SI + step);
            cpu_regs.DI = uint16_t(cpu_regs.DI + step);
            if (!dec_jg(rows)) break;
            R.poll();
        }
        // MOV AX,0005h; OUT DX,AX: DX 3CEh and AX 0005h at the return.
        R.block(2);
        reg_dx_ax(R, GC, GC_MODE, 0);
        return;
    }
    // Plane by plane, each destination byte from two source bytes: the
    // jump through the table (SHL and JMP), the two byte counts (MOV
    // AX,[BP-4]; MOV [BP-6],AX; INC AX; MOV [BP-4],AX) and BX = 0803h.
    // Every register is taken in the plane loop (AX the OUTs and the
    // bytes, BX the plane, CX the count, DX the ports, SI and DI), so each
    // plane takes d from [BP-6] for its count and its step back.
    R.block(7);
    {
        const uint16_t d = R.local(BYTES);
        R.set_local(DEST_BYTES, d);
        R.set_local(BYTES, uint16_t(d + 1));
    }
    for (;;) {
        // Each row's planes from BX = 0803h: BH the map mask, BL the read
        // map, stepped after each plane until BL passes 0 (00FFh at the end).
        cpu_regs.BX = 0x0803;
        for (int p = PLANES - 1; p >= 0; p--) {
            // MOV DX,3C4h; MOV AL,2; MOV AH,BH; OUT, then MOV DL,0CEh;
            // MOV AL,4; MOV AH,BL; OUT; CX = d, LODSB and the shift.
            R.block(4);
            reg_dx_ax(R, SEQ, SEQ_MAP_MASK, hi(cpu_regs.BX));
            R.block(4);
            reg_dx_ax(R, GC, GC_READ_MAP, lo(cpu_regs.BX));
            R.block(3);
            cpu_regs.CX = R.local(DEST_BYTES);
            uint8_t carry = uint8_t(cpu_read_byte(SCREEN, cpu_regs.SI) << f);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            for (;;) {
                R.block(9);
                const uint8_t s = cpu_read_byte(SCREEN, cpu_regs.SI);
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                const uint8_t out = uint8_t(carry | (s >> (8 - f)));
                carry = uint8_t(s << f);
                latch_write(cpu_regs.DI, out);
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX == 0) break;
                R.poll();
            }
            // SUB DI,[BP-6]; SUB SI,[BP-4]; SHR BH,1; DEC BL; JNS.
            R.block(5);
            cpu_regs.DI = uint16_t(cpu_regs.DI - R.local(DEST_BYTES));
            cpu_regs.SI = uint16_t(cpu_regs.SI - R.local(BYTES));
            cpu_regs.BX = uint16_t((hi(cpu_regs.BX) >> 1) << 8 | uint8_t(lo(cpu_regs.BX) - 1));
            if (p > 0) R.poll();
        }
        // ADD SI,CS:[stride]; ADD DI,CS:[stride] (no register is free for
        // it); the height on the stack counted down.
        R.block(5);
        cpu_regs.SI = uint16_t(cpu_regs.SI + ctx(R, draw_ctx::row_stride));
        cpu_regs.DI = uint16_t(cpu_regs.DI + ctx(R, draw_ctx::row_stride));
        uint16_t rows = R.arg(a + 3);
        const bool more = dec_jg(rows);
        R.set_arg(a + 3, rows);
        if (!more) break;
        R.poll();
    }
}

}  // namespace surf_pages_ega_detail

template <class P>
void surf_select_screen_ega() {
    Here<P> R{P::Rid::surf_select_screen};
    // Inside a BP frame (the 34 bytes to the next entry hold the steps
    // below with PUSH BP; MOV BP,SP and POP BP, 30 without): the shown
    // page's word read and stored as the drawn one, times four (two SHLs)
    // into BX, the context's two words pushed from the code segment; PUSH CS
    // and the near CALL. ADD SP,4, POP BP and RETF after it put its return
    // 1Dh bytes in, at 9783.
    R.enter(0);
    const Ip selected{uint16_t(R.entry + 0x1D)};
    R.block(2 + 9);
    surf_pages_ega_detail::select_page(R, R.ds_word(P::ds::surf_shown_page), selected);
    R.block(3, selected);  // ADD SP,4; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void mod_select_backbuffer_ega() {
    Here<P> R{P::Rid::mod_select_backbuffer};
    // Inside a BP frame: the shown page's word read, INC and AND 1, stored
    // as the drawn one, times four (two SHLs) into BX, the context's two
    // words pushed from the code segment, and CALL FAR: the 39 bytes up to
    // the next entry (an odd one, no pad before it) hold these steps with
    // the frame and a CALL FAR, and no other form of them: the call returns
    // 22h bytes in, at 8038, before ADD SP,4, POP BP and RETF.
    R.enter(0);
    const Ip selected{uint16_t(R.entry + 0x22)};
    R.block(2 + 10);
    surf_pages_ega_detail::select_page(R, uint16_t((R.ds_word(P::ds::surf_shown_page) + 1) & 1), selected);
    R.block(3, selected);  // ADD SP,4; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void mod_show_backbuffer_ega() {
    using namespace surf_pages_ega_detail;
    Here<P> R{P::Rid::mod_show_backbuffer};
    // MOV AX,40h; MOV ES,AX; MOV DX,ES:[63h]; the page word read, INC, AND
    // 1 and stored; times four (two SHLs) and the context's offset read
    // through CS; the pan request's byte compared with 0 and the jump.
    R.block(12);
    cpu_regs.DX = R.word_at(BIOS_DATA, BIOS_CRTC_PORT);
    const uint16_t page = uint16_t((R.ds_word(P::ds::surf_shown_page) + 1) & 1);
    R.set_ds_word(P::ds::surf_shown_page, page);
    cpu_regs.BX = page_context(R, page);
    // Each way reads the context's display start after the request's test.
    if (R.ds_byte(P::ds::surf_pan_request) != 0) {
        // The sum (MOV, ADD), CL, the low byte's compare and JNE (5); when
        // the low byte is the same, the pel's compare and its jump (2).
        R.block(5);
        const uint16_t offset = R.ds_word(P::ds::surf_pan_offset);
        cpu_regs.AX = uint16_t(offset + field(R, cpu_regs.BX, draw_ctx::bitmap_offset));
        set_lo(cpu_regs.CX, R.ds_byte(P::ds::surf_pan_pel));
        const bool low_same = lo(cpu_regs.AX) == R.ds_byte(P::ds::surf_pan_last_low);
        if (low_same) R.block(2);
        if (!low_same || lo(cpu_regs.CX) != R.ds_byte(P::ds::surf_pan_last_pel)) {
            // The timed flip: half a frame after the retrace begins.
            R.block(5);
            R.set_ds_byte(P::ds::surf_pan_last_low, lo(cpu_regs.AX));
            cpu_regs.BX = cpu_regs.AX;
            set_lo(cpu_regs.DX, uint8_t(lo(cpu_regs.DX) + 6));
            if (R.ds_word(P::ds::surf_half_frame_polls) == 0) {
                R.block(2);
                cpu_regs.CX = 0;
                wait_retrace(R, true);
                wait_retrace(R, false);
                for (bool in_retrace : {false, true}) {
                    for (;;) {
                        // INC CX; JZ out of both loops when the count
                        // wraps; IN AL,DX; TEST AL,8; the jump back.
                        R.block(2);
                        cpu_regs.CX = uint16_t(cpu_regs.CX + 1);
                        if (cpu_regs.CX == 0) break;
                        R.block(3);
                        if (((R.in8(cpu_regs.DX) & RETRACE) != 0) != in_retrace) break;
                        R.poll();
                    }
                    if (cpu_regs.CX == 0) break;
                }
                R.block(2);
                R.set_ds_word(P::ds::surf_half_frame_polls, uint16_t(cpu_regs.CX >> 1));
            }
            wait_retrace(R, true);
            // The wait's last TEST and JZ, then MOV CX from the count; each
            // pass's IN follows.
            R.block(1);
            cpu_regs.CX = R.ds_word(P::ds::surf_half_frame_polls);
            for (;;) {
                R.block(3);
                R.in8(cpu_regs.DX);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX == 0) break;
                R.poll();
            }
            // The delay's LOOP falling through; CLI; SUB DL,6; MOV AL,0Ch;
            // MOV AH,BH; OUT DX,AX, then MOV AL,0Dh; MOV AH,BL; OUT DX,AX;
            // CL loaded, compared, the jump.
            R.block(6);
            R.cli();
            set_lo(cpu_regs.DX, uint8_t(lo(cpu_regs.DX) - 6));
            R.out16(cpu_regs.DX, uint16_t(hi(cpu_regs.BX) << 8 | CRTC_START_HIGH));
            R.block(3);
            R.out16(cpu_regs.DX, uint16_t(lo(cpu_regs.BX) << 8 | CRTC_START_LOW));
            R.block(3);
            set_lo(cpu_regs.CX, R.ds_byte(P::ds::surf_pan_pel));
            if (lo(cpu_regs.CX) != R.ds_byte(P::ds::surf_pan_last_pel)) {
                // The pel stored and DL to the status port; after the wait's
                // last TEST and JZ, MOV DL,0C0h; MOV AL,33h; OUT DX,AL, then
                // MOV AL,CL; OUT.
                R.block(2);
                R.set_ds_byte(P::ds::surf_pan_last_pel, lo(cpu_regs.CX));
                set_lo(cpu_regs.DX, uint8_t(lo(cpu_regs.DX) + 6));
                wait_retrace(R, true);
                R.block(5);
                set_lo(cpu_regs.DX, 0xC0);
                R.out8(cpu_regs.DX, ATTR_PAN);
                R.block(2);
                R.out8(cpu_regs.DX, lo(cpu_regs.CX));
            }
            R.block(2);
            R.sti();
            return R.ret_far();
        }
    } else {
        R.block(2);
        cpu_regs.AX = uint16_t(field(R, cpu_regs.BX, draw_ctx::bitmap_offset) & 0xFF00);
    }
    // The plain write: Start Address High only (MOV AL,0Ch; OUT DX,AX),
    // and the BIOS's copy (SHL AX,1; MOV ES:[4Eh],AX), the request cleared
    // and RETF.
    R.block(2);
    set_lo(cpu_regs.AX, CRTC_START_HIGH);
    R.out16(cpu_regs.DX, cpu_regs.AX);
    R.block(4);
    cpu_regs.AX = uint16_t(cpu_regs.AX << 1);
    R.set_word_at(BIOS_DATA, BIOS_DISPLAY_START, cpu_regs.AX);
    R.set_ds_byte(P::ds::surf_pan_request, 0);
    R.ret_far();
}

template <class P>
void surf_get_page_index_ega() {
    Here<P> R{P::Rid::surf_get_page_index_ega};
    // PUSH BP; MOV BP,SP; MOV AX,[8564h]; POP BP; RETF: the nine bytes up
    // to the next entry hold no shorter form.
    R.block(5);
    R.enter(0);
    cpu_regs.AX = R.ds_word(P::ds::surf_shown_page);
    R.leave_ret_far();
}

template <class P>
void gfx_set_surface_clip_window_ega() {
    using namespace surf_pages_ega_detail;
    Here<P> R{P::Rid::gfx_set_surface_clip_window_ega};
    R.enter(0);
    R.block(8);
    const Far context = R.arg_far(0);
    // The given context's +2 word loaded, then compared with the current's.
    const uint16_t target = R.word_at(context.seg, uint16_t(context.off + draw_ctx::target_segment));
    const bool current = target == ctx(R, draw_ctx::target_segment);
    // Each value loaded (or shifted) and stored into the given context; on
    // the path of equal +2 words a second MOV stores it into the current
    // context too, and that path ends with its JMP past the other's stores.
    // An argument is read where its value is loaded, after the compare.
    uint16_t v = 0;
    auto store = [&](uint16_t f, auto value) {
        R.block(current ? 3 : 2);
        v = value(v);
        R.set_word_at(context.seg, uint16_t(context.off + f), v);
        if (current) R.set_word_at(R.cs, uint16_t(P::cs::ctx_current + f), v);
    };
    const auto loaded = [&R](int i) { return [&R, i](uint16_t) { return R.arg(i); }; };
    const auto shifted = [](uint16_t w) { return uint16_t(w >> 3); };
    store(draw_ctx::line_clip_x_min, loaded(2));
    store(draw_ctx::clip_x_min, shifted);
    store(draw_ctx::line_clip_x_max, loaded(3));
    store(draw_ctx::clip_x_max, shifted);
    store(draw_ctx::clip_y_min, loaded(4));
    store(draw_ctx::clip_y_max, loaded(5));
    R.block(current ? 2 : 1);
    R.leave_ret_far();
}

template <class P>
void surf_init_screen_pages_ega() {
    using namespace surf_pages_ega_detail;
    Here<P> R{P::Rid::surf_init_screen_pages_ega};
    R.enter(0);
    R.push_regs(Reg::DS);
    R.block(6);
    // The page count's test first; the width and the height after it.
    uint16_t count = R.arg(5);
    if (s16(count) > int16_t(MAX_PAGES)) {
        // MOV AX,85D2h; PUSH AX; sys_fatal_error is 2AF7:00BE, this
        // segment's own: PUSH CS and the near CALL.
        R.block(4);
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_too_many_pages);
        // sys_fatal_error ends the program; nothing follows it in the game.
        R.pop_regs(Reg::DS);
        return R.leave_ret_far();
    }
    const uint16_t width = R.arg(0), height = R.arg(1);
    const uint16_t full = (width & 7) == 0 ? width : uint16_t((width + 8) & 0xFFF8);
    const uint16_t row_bytes = uint16_t(full >> 3);
    // The page start, index and record address set (3, one of them in the
    // entry's 6); the width loaded, TEST AL,7 and JZ, on an odd width ADD
    // AX,8 and AND; kept, MOV CL,3 and SHR for the row bytes (3).
    R.block(2 + 3 + ((width & 7) == 0 ? 0 : 2) + 3);
    uint16_t start = 0, index = 0, at = P::cs::surf_pool_start;
    for (;;) {
        R.block(12);
        R.set_far_at(R.cs, far_slot(P::cs::surf_page_contexts, index), Far{at, R.cs});
        const uint16_t end = uint16_t(at + draw_ctx::BYTES + 2 * height);
        if (end >= P::cs::surf_pool_end) {
            // The digit's store; MOV AX,85E7h; PUSH AX; PUSH CS and the near
            // CALL of 2AF7:00BE.
            R.block(5);
            R.set_byte_at(cpu_regs.SS, P::ds::msg_pages_digit, uint8_t('0' + index));
            R.call_far(P::Rid::sys_fatal_error, P::ds::msg_pages_out_of_space);
            R.pop_regs(Reg::DS);
            return R.leave_ret_far();
        }
        // The pool top compared and the jump, its store when it rises;
        // the fifteen stores with the row table's LEA and the height's
        // load, the row bytes stored at 8568; DI to the row table and CX
        // the height (22).
        const bool raise = end >= R.word_at(R.cs, P::cs::surf_pool_top);
        if (raise) R.set_word_at(R.cs, P::cs::surf_pool_top, end);
        R.block(raise ? 23 : 22);
        const uint16_t words[draw_ctx::WORDS] = {start,    SCREEN, SCREEN,    SCREEN, SCREEN,
                                                 uint16_t(at + draw_ctx::BYTES), 0, row_bytes, 0, height,
                                                 row_bytes, 0,     full,      0,      full};
        R.set_words_at(R.cs, at, words, draw_ctx::WORDS);
        R.set_word_at(cpu_regs.SS, P::ds::surf_page_row_bytes, row_bytes);
        // The row table; the count runs down from the height as LOOP does.
        cpu_regs.DI = uint16_t(at + draw_ctx::BYTES);
        cpu_regs.AX = start;
        cpu_regs.CX = height;
        for (;;) {
            R.block(4);
            R.set_word_at(R.cs, cpu_regs.DI, cpu_regs.AX);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
            cpu_regs.AX = uint16_t(cpu_regs.AX + row_bytes);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll();
        }
        // TEST AL,AL and JZ, a low byte's INC AH and MOV AL,0; the index
        // stepped; DEC and JG (DI has reached the next record).
        start = cpu_regs.AX;
        R.block(lo(start) != 0 ? 7 : 6);
        if (lo(start) != 0) start = uint16_t((hi(start) + 1) << 8);
        at = end;
        index = uint16_t(index + 1);
        // DEC and JG: another page while the count was above 1, so a count
        // of 0 or below (8000h, whose decrement overflows, among them)
        // makes one page.
        const uint16_t was = count;
        count = uint16_t(was - 1);
        if (s16(was) <= 1) break;
        R.poll();
    }
    R.block(2);  // CMP [BP+6],320; JE: the width read again
    if (R.arg(0) != PLAIN_WIDTH) {
        // ES = 40h through AX, the port from ES:[63h]; the width loaded,
        // MOV CL,4, SHR, MOV AH,AL, MOV AL,13h and the OUT.
        R.block(9);
        const uint16_t port = R.word_at(BIOS_DATA, BIOS_CRTC_PORT);
        const uint16_t w = R.arg(0);
        R.out16(port, uint16_t(((w >> 4) & 0xFF) << 8 | CRTC_OFFSET));
    }
    R.block(4);  // DS from SS; PUSH CS and the CALL
    cpu_regs.DS = cpu_regs.SS;
    R.call_far(P::Rid::surf_select_screen);
    R.block(4);  // POP DS; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DS);
    R.leave_ret_far();
}

template <class P>
void surf_create_buffer_ega() {
    using namespace surf_pages_ega_detail;
    Here<P> R{P::Rid::surf_create_buffer_ega};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    // Width [BP+6], height [BP+8] and the mask's byte [BP+0Ah] stay in the
    // frame: SI and DI keep the row bytes and the padding across the
    // allocation, and every other value is loaded from the frame where its
    // step takes it; each plane's TEST reads the mask byte.
    const auto width = [&] { return R.arg(0); };
    const auto height = [&] { return R.arg(1); };
    const auto has_plane = [&](uint16_t p) {
        return ((R.byte_at(cpu_regs.SS, uint16_t(cpu_regs.BP + 10)) >> p) & 1) != 0;
    };
    // The charges count the present planes ahead of their tests.
    const uint16_t present = uint16_t(std::popcount(uint16_t(Here<P>::peek_byte(cpu_regs.SS, uint16_t(cpu_regs.BP + 10)) & 0x0F)));
    // The frame (5); bytes per row (MOV, MOV CL,3, SHR, kept: 4); the plane
    // bytes, padding and size (MUL, MOV, NEG, AND, kept, ADD: 6); the total
    // cleared (2), each plane's TEST and JZ (2) and a present one's ADD and
    // ADC (2); +16 (ADD, ADC), the 24-bit shift by 4 (MOV CL,4; SHR; MOV
    // CL,12; SHL; OR) and INC (8); the count pushed, the name's MOV and
    // PUSH; mem_alloc is 2AF7:236C, this segment's own: PUSH CS and the
    // near CALL (5).
    R.block(5 + 4 + 6 + 2 + 8 + 2 * present + 8 + 5);
    const uint16_t row_bytes = uint16_t(width() >> 3);
    const uint16_t plane_bytes = uint16_t(row_bytes * height());
    const uint16_t padding = uint16_t(-plane_bytes & 15);
    const uint16_t plane_size = uint16_t(plane_bytes + padding);
    uint32_t total = 0;
    for (uint16_t p = 0; p < PLANES; p++)
        if (has_plane(p)) total = (total + plane_size) & 0xFFFFFF;
    const uint16_t paragraphs = uint16_t(((total + HEADER) >> 4) + 1);
    R.call_far(P::Rid::mem_alloc, P::ds::surf_buffer_name, paragraphs);
    const uint16_t seg = cpu_regs.DX;
    cpu_regs.ES = seg;

    // The header: bytes per row, height, four zero words, four zero bytes,
    // the plane bits packed from byte 12 and the padding in the high nibble
    // of byte 15. ADD SP,4; MOV ES,DX; the header's six words and four
    // bytes by MOVs (12); BX = 12 and each plane's TEST and JZ, a present
    // one's byte and INC BX; the padding shifted and ORed (4); the pool
    // test: the height plus 15 doubled, the top read and added, CMP and
    // JAE (7).
    R.block(2 + 12 + 1 + 8 + 2 * present + 4 + 7);
    const uint16_t header[6] = {row_bytes, height(), 0, 0, 0, 0};
    R.set_words_at(seg, 0, header, 6);
    for (uint16_t i = 12; i < HEADER; i++) R.set_byte_at(seg, i, 0);
    uint16_t slot = 12;
    for (uint16_t p = 0; p < PLANES; p++)
        if (has_plane(p)) R.set_byte_at(seg, slot++, uint8_t(1 << p));
    R.set_byte_at(seg, 15, uint8_t(R.byte_at(seg, 15) | padding << 4));

    const uint16_t size = uint16_t(2 * (height() + 15));
    const uint16_t at = R.word_at(R.cs, P::cs::surf_pool_top);
    const uint16_t top = uint16_t(at + size);
    if (top >= P::cs::surf_pool_end) {
        // DS = DGROUP (two instructions: a segment register takes no
        // immediate); the message's MOV and PUSH; PUSH CS and the near CALL
        // of 2AF7:00BE.
        R.block(6);
        cpu_regs.DS = cpu_regs.SS;
        R.call_far(P::Rid::sys_fatal_error, P::ds::surf_pool_full_msg);
        // sys_fatal_error ends the program; nothing follows it in the game.
        R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
        return R.leave_ret_far();
    }
    // The top stored; the base word; the first segment and size / 16 (4);
    // each plane's zero, TEST and JZ, a present one's segment and step; the
    // row table's address and the nine other fields (13).
    R.block(1 + 1 + 4 + 12 + 2 * present + 13);
    R.set_word_at(R.cs, P::cs::surf_pool_top, top);
    auto put = [&](uint16_t f, uint16_t v) { R.set_word_at(R.cs, uint16_t(at + f), v); };
    put(draw_ctx::bitmap_offset, 0);
    uint16_t next = seg;
    for (uint16_t p = 0; p < PLANES; p++) {
        put(plane_segment(p), 0);
        if (has_plane(p)) {
            put(plane_segment(p), next);
            next = uint16_t(next + (plane_size >> 4));
        }
    }
    put(draw_ctx::row_table, uint16_t(at + draw_ctx::BYTES));
    put(draw_ctx::clip_x_min, 0);
    put(draw_ctx::line_clip_x_min, 0);
    const uint16_t w = width();  // one load for both words
    put(draw_ctx::width, w);
    put(draw_ctx::line_clip_x_max, w);
    put(draw_ctx::clip_x_max, row_bytes);
    put(draw_ctx::row_stride, row_bytes);
    put(draw_ctx::clip_y_min, 0);
    put(draw_ctx::clip_y_max, height());
    put(22, padding);
    // The row table. A height of 0 has none: the count is tested before the
    // first pass, so nothing past the context is written.
    cpu_regs.DI = uint16_t(at + draw_ctx::BYTES);
    cpu_regs.AX = HEADER;
    cpu_regs.CX = height();
    R.block(4);  // LEA DI; MOV AX,16; MOV CX,[BP+8]; JCXZ
    while (cpu_regs.CX != 0) {
        R.block(4);
        R.set_word_at(R.cs, cpu_regs.DI, cpu_regs.AX);
        cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
        cpu_regs.AX = uint16_t(cpu_regs.AX + row_bytes);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX != 0) R.poll();
    }
    R.block(7);  // MOV DX,CS; MOV AX,BX; POP DI, SI, DS; POP BP; RETF
    cpu_regs.DX = R.cs;
    cpu_regs.AX = at;
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

template <class P>
void gfx_copy_page_rect_ega() {
    Here<P> R{P::Rid::gfx_copy_page_rect_ega};
    R.block(6);  // PUSH BP; MOV BP,SP; SUB SP,6; PUSH SI; PUSH DI; PUSH DS
    R.enter(6);
    R.push_regs(Reg::SI, Reg::DI, Reg::DS);
    surf_pages_ega_detail::copy_page_rect(R, 1);
    R.block(6);  // POP DS, DI, SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DS, Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_copy_shown_page_rect_ega() {
    Here<P> R{P::Rid::gfx_copy_shown_page_rect_ega};
    R.block(6);  // PUSH BP; MOV BP,SP; SUB SP,6; PUSH SI; PUSH DI; PUSH DS
    R.enter(6);
    R.push_regs(Reg::SI, Reg::DI, Reg::DS);
    surf_pages_ega_detail::copy_page_rect(R, 0);
    R.block(6);  // POP DS, DI, SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DS, Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_copy_screen_rect_ega() {
    using namespace surf_pages_ega_detail;
    Here<P> R{P::Rid::gfx_copy_screen_rect_ega};
    constexpr int SOURCE = -2, DEST = -4, SOURCE_STEP = -6, DEST_STEP = -8, BYTES = -10;
    R.enter(10);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; SUB SP,10; PUSH DS, SI, DI (6). MOV CL,3; the
    // width loaded, SAR and stored in [BP-10]; SAR of sx and of dx in place
    // (6). The shown page's word, two SHLs and its context's offset through
    // CS (4); the row table's address, sy doubled, the row's word, + sx and
    // the store in [BP-2] (6); the stride, SUB and the store in [BP-6] (3).
    // dy doubled, the current row table, the row's word, + dx and the
    // store in [BP-4] (6); the stride, SUB and the store in [BP-8] (3).
    // CLD; DS = A000h through AX (3); the plane counter set (1).
    R.block(6 + 6 + 4 + 6 + 3 + 6 + 3 + 3 + 1);
    R.set_local(BYTES, uint16_t(int16_t(R.arg(4)) >> 3));
    R.set_arg(0, uint16_t(int16_t(R.arg(0)) >> 3));
    R.set_arg(2, uint16_t(int16_t(R.arg(2)) >> 3));
    const uint16_t shown = page_context(R, R.ds_word(P::ds::surf_shown_page));
    const uint16_t shown_table = field(R, shown, draw_ctx::row_table);  // the row table's address, then sy
    const uint16_t source_row = R.word_at(R.cs, uint16_t(shown_table + 2 * R.arg(1)));
    R.set_local(SOURCE, uint16_t(source_row + R.arg(0)));
    const uint16_t source_stride = field(R, shown, draw_ctx::row_stride);
    R.set_local(SOURCE_STEP, uint16_t(source_stride - R.local(BYTES)));
    const uint16_t dest_row = row(R, R.arg(3));
    R.set_local(DEST, uint16_t(dest_row + R.arg(2)));
    const uint16_t dest_stride = ctx(R, draw_ctx::row_stride);
    R.set_local(DEST_STEP, uint16_t(dest_stride - R.local(BYTES)));
    cpu_regs.DF = 0;
    cpu_regs.DS = SCREEN;
    // Each plane: MOV DX,3CEh; MOV AL,4; OUT DX,AL, then INC DX; MOV AL,p;
    // OUT DX,AL; the plane's segment word compared with 0 and the JE past
    // it; a present plane's ES (the segment word loaded again: the compare
    // kept it in no register), SI, DI and row count; the loop's step, its
    // compare and its jump back.
    for (uint16_t p = 0; p < PLANES; p++) {
        R.block(3);
        out_dx_al(R, GC, GC_READ_MAP);
        R.block(3);
        out_dx_al(R, uint16_t(GC + 1), uint8_t(p));
        R.block(2);
        if (ctx(R, plane_segment(p)) != 0) {
            R.block(4);
            cpu_regs.ES = ctx(R, plane_segment(p));
            cpu_regs.SI = R.local(SOURCE);
            cpu_regs.DI = R.local(DEST);
            uint16_t rows = R.arg(5);
            for (;;) {
                R.block(6);
                cpu_regs.CX = R.local(BYTES);
                R.rep_movsb(SCREEN);
                cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SOURCE_STEP));
                cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(DEST_STEP));
                if (!dec_jg(rows)) break;
                R.poll();
            }
        }
        R.block(3);
        if (p + 1 < PLANES) R.poll();
    }
    R.block(6);  // POP DI, SI, DS; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}
