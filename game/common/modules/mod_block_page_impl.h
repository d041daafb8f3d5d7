// The block table page. Included only by the file of each program that
// instantiates it.
#pragma once

#include <type_traits>

#include "game/common/modules/mod_block_page.h"
#include "game/common/runtime/rtl_stdio_impl.h"
#include "game/kit/routine.h"

namespace mod_block_page_detail {

constexpr int HEADER = -40, LINE = -80, CONTEXTS = -140;  // two text buffers, the drawing contexts
constexpr int TOP = -142, LINE_NO = -144, PREV_END = -146, INDEX = -148, KEY = -150;
constexpr uint16_t LOCALS = 150;
constexpr uint16_t DESCRIPTORS = 70, DESCRIPTOR_BYTES = 18;
constexpr uint16_t SIZE = 12, SEGMENT = 14, IN_USE = 16;  // descriptor words
constexpr int16_t LINES = 20, TOP_LIMIT = 70, FIRST_ROW = 18, ROW_HEIGHT = 8;
constexpr uint16_t PAGE_DOWN = 0x5100, PAGE_UP = 0x4900, ESC = 27, CLEAR = 'C';

// A text formatted straight into a buffer of the frame, as the game's
// sprintf writes it. A text that would run past the frame's buffers over
// its saved BP and return address (a damaged table's name without its
// zero, a format the game does not have) stops the run there, named,
// before anything is written; one that runs from the line buffer on into
// the header buffer is written as the game writes it.
template <class P, class... A>
void format_into(Here<P>& R, int buffer, uint16_t format, A... args) {
    static_assert((std::is_same_v<A, uint16_t> && ...), "the formats take words");
    const uint16_t words[] = {args..., 0};
    const uint16_t room = uint16_t(-buffer);
    if (rtl_stdio_detail::formatted_bytes(format, words, uint16_t(sizeof...(A))) > room)
        R.index_past_table("the page's text buffers", "byte", room, room);
    R.call_far(P::Rid::rtl_sprintf, R.local_addr(buffer), format, args...);
}

// Draws the line buffer when its line lies on the page; the line counts
// either way.
template <class P>
void show_line(Here<P>& R) {
    R.block(6);
    int16_t line = int16_t(R.local(LINE_NO)), top = int16_t(R.local(TOP));
    if (top <= line && line < int16_t(top + LINES)) {
        R.block(7);  // the row worked out and pushed, 0 (XOR, PUSH) and the line (LEA, PUSH) pushed; CALL
        R.call_far(P::Rid::gfx_draw_text_alt, R.local_addr(LINE), uint16_t(0),
                   int16_t(FIRST_ROW + ROW_HEIGHT * int16_t(line - top)));
    }
    R.block(2);
    R.set_local(LINE_NO, uint16_t(line + 1));
}

template <class P>
void draw_page(Here<P>& R) {
    R.block(3);
    R.call_far(P::Rid::gfx_clear_screen, uint16_t(0));
    R.block(6);  // POP CX; the two colours pushed (MOV or XOR, PUSH each); CALL
    R.call_far(P::Rid::gfx_set_text_colors, P::page_title_ink, uint16_t(0));
    R.block(9);  // ADD SP,4; the three words, the format (MOV, PUSH) and the buffer (LEA, PUSH) pushed; CALL
    // pushed from the last: the high-water mark, the data segment, the base
    const uint16_t high_water = R.ds_word(P::ds::mem_high_water);
    const uint16_t data = R.ds_word(P::ds::mem_data_segment);
    const uint16_t base = R.ds_word(P::ds::mem_base_segment);
    format_into(R, HEADER, P::ds::block_page_header, base, data, high_water);
    R.block(5);  // ADD SP; 0 and the line pushed (XOR, PUSH, LEA, PUSH); CALL
    R.call_far(P::Rid::mod_draw_text_centred, R.local_addr(HEADER), uint16_t(0));
    R.block(8);  // ADD SP,4; 8, 0 and the heading pushed (MOV, PUSH each); CALL
    R.call_far(P::Rid::gfx_draw_text_alt, P::ds::block_page_heading, uint16_t(0), uint16_t(8));
    R.block(4);
    R.set_local(LINE_NO, 0);
    R.set_local(PREV_END, R.ds_word(uint16_t(P::ds::mem_block_table + SEGMENT)));
    for (uint16_t i = 0; i < DESCRIPTORS; i++) {
        R.set_local(INDEX, i);
        uint16_t d = uint16_t(P::ds::mem_block_table + DESCRIPTOR_BYTES * i);
        R.block(5);
        if (R.ds_word(uint16_t(d + IN_USE)) != 0) {
            uint16_t seg = R.ds_word(uint16_t(d + SEGMENT)), size = R.ds_word(uint16_t(d + SIZE));
            uint16_t prev = R.local(PREV_END);
            if (seg != prev) {
                // The three words (the gap worked out), the format (MOV,
                // PUSH) and the line (LEA, PUSH) pushed; CALL.
                R.block(10);
                format_into(R, LINE, P::ds::block_page_gap, uint16_t(seg - prev), prev, seg);
                R.block(6);  // ADD SP; the two colours pushed (MOV or XOR, PUSH each); CALL
                R.call_far(P::Rid::gfx_set_text_colors, uint16_t(0), P::page_gap_paper);
                show_line(R);
            }
            // The six words (the end worked out), the format (MOV, PUSH) and
            // the line (LEA, PUSH) pushed; CALL.
            R.block(13);
            format_into(R, LINE, P::ds::block_page_line, i, d, size, seg, uint16_t(seg + size),
                        R.ds_word(uint16_t(d + IN_USE)));
            // ADD SP; the two marks compared; the two colours pushed (MOV or
            // XOR, PUSH each); CALL.
            R.block(10);
            bool marked = d == R.ds_word(P::ds::mem_cache_first) || d == R.ds_word(P::ds::mem_last_working);
            if (marked) R.call_far(P::Rid::gfx_set_text_colors, uint16_t(0), P::page_line_ink);
            else R.call_far(P::Rid::gfx_set_text_colors, P::page_line_ink, uint16_t(0));
            show_line(R);
            R.set_local(PREV_END, uint16_t(seg + size));
        }
        R.poll();
    }
    R.block(3);  // the loop's test, its jump out; the key wait's CALL
}

}  // namespace mod_block_page_detail

// Reached only through a far pointer (a hot key of the game's main).
template <class P>
void mod_text_prompt_screen() {
    using namespace mod_block_page_detail;
    Here<P> R{P::Rid::mod_text_prompt_screen};
    R.enter(LOCALS);
    R.block(6);  // PUSH BP; MOV BP,SP; SUB SP; LEA, PUSH; CALL
    R.call_far(P::Rid::surf_save_contexts, R.local_addr(CONTEXTS));
    R.block(2);  // POP CX; CALL
    R.call_far(P::Rid::surf_select_screen);
    R.set_local(TOP, 0);
    for (;;) {
        draw_page(R);
        for (;;) {
            R.call_far(P::Rid::input_bios_key_ready);
            R.block(2);  // OR AX,AX; the jump back
            if (cpu_regs.AX != 0) break;
            R.poll();
            R.block(1);  // the CALL again
        }
        R.block(2);  // PUSH AX; CALL
        R.call_far(P::Rid::mod_toupper, cpu_regs.AX);
        // ADD SP,2 and the key's store; then the keys compared in their
        // order (CMP and a jump each): Page Down's ADD to the top and the
        // JMP past the others; Page Up's test of the top (CMP, JE) and its
        // SUB and JMP; Esc's jump out; "C"'s store.
        R.block(2);
        uint16_t key = cpu_regs.AX;
        R.set_local(KEY, key);
        int16_t top = int16_t(R.local(TOP));
        if (key == PAGE_DOWN) {
            R.block(2 + 2);
            top = int16_t(top + LINES);
        } else if (key == PAGE_UP) {
            R.block(4 + 2);
            if (top != 0) R.block(2), top = int16_t(top - LINES);
        } else if (key == ESC) {
            R.block(6);
            break;
        } else {
            R.block(8);
            if (key == CLEAR) R.block(1), R.set_ds_word(P::ds::mem_high_water, 0);
        }
        // The top's compare with 70 and its jump, its SUB above it; the JMP
        // back to the page.
        R.block(3);
        if (top > TOP_LIMIT) R.block(1), top = int16_t(top - LINES);
        R.set_local(TOP, uint16_t(top));
        R.poll();
    }
    R.block(1);  // CALL
    R.call_far(P::Rid::input_flush_bios_keys);
    R.block(3);  // XOR AX,AX; PUSH AX; CALL
    R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
    R.block(4);  // POP CX; LEA, PUSH; CALL
    R.call_far(P::Rid::surf_restore_contexts, R.local_addr(CONTEXTS));
    R.block(4);  // the word removed, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
