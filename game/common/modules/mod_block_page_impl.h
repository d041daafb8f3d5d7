// The block table page. Included only by the file of each program that
// instantiates it.
#pragma once

#include <algorithm>
#include <type_traits>

#include "game/common/modules/mod_block_page.h"
#include "game/kit/routine.h"

namespace mod_block_page_detail {

constexpr int HEADER = -40, LINE = -80, CONTEXTS = -140;  // two text buffers, the drawing contexts
constexpr int TOP = -142, LINE_NO = -144, PREV_END = -146, INDEX = -148, KEY = -150;
constexpr uint16_t LOCALS = 150;
constexpr uint16_t DESCRIPTORS = 70, DESCRIPTOR_BYTES = 18;
constexpr uint16_t SIZE = 12, SEGMENT = 14, IN_USE = 16;  // descriptor words
constexpr int16_t LINES = 20, TOP_LIMIT = 70, FIRST_ROW = 18, ROW_HEIGHT = 8;
constexpr uint16_t PAGE_DOWN = 0x5100, PAGE_UP = 0x4900, ESC = 27, CLEAR = 'C';
// The bytes the run-time library's sprintf writes for the format at
// DS:format, its closing zero counted, or `room` + 1 once that is passed.
// Its words are `words` and, past them, the stack's words from SP up, as
// the formatter takes them. Nothing is written or charged (a %n stores no
// count here).
inline uint16_t formatted_bytes(const auto& R, uint16_t format, const uint16_t* words, uint16_t count, uint16_t room) {
    uint32_t n = 0;
    uint16_t k = 0;
    auto next = [&]() -> uint16_t {
        const uint16_t w = k < count ? words[k] : R.word_at(cpu_regs.SS, uint16_t(cpu_regs.SP + 2 * (k - count)));
        k++;
        return w;
    };
    auto digits = [](uint32_t m, uint32_t base) {
        uint32_t d = 1;
        for (; m >= base; m /= base) d++;
        return d;
    };
    for (;;) {
        if (n >= room) return uint16_t(room + 1);
        uint8_t c = R.ds_byte(format++);
        if (c == 0) break;
        if (c != '%') {
            n++;
            continue;
        }
        // The flags: only +, space and # change the count ('-' and '0'
        // place the padding).
        bool plus = false, space = false, alt = false, is_long = false, is_far = false;
        for (;; format++) {
            c = R.ds_byte(format);
            if (c == '+') plus = true;
            else if (c == ' ') space = true;
            else if (c == '#') alt = true;
            else if (c != '-' && c != '0') break;
        }
        auto field = [&](bool& from_args) -> uint16_t {
            from_args = R.ds_byte(format) == '*';
            if (from_args) {
                format++;
                return next();
            }
            uint16_t v = 0;
            for (uint8_t d; (d = R.ds_byte(format)) >= '0' && d <= '9'; format++) v = uint16_t(v * 10 + (d - '0'));
            return v;
        };
        bool from_args;
        uint16_t width = field(from_args);
        if (from_args && int16_t(width) < 0) width = uint16_t(-int16_t(width));  // the padding on the right
        int32_t precision = -1;
        if (R.ds_byte(format) == '.') {
            format++;
            const uint16_t p = field(from_args);
            precision = from_args && int16_t(p) < 0 ? -1 : int32_t(from_args ? int16_t(p) : p);
        }
        for (;; format++) {
            c = R.ds_byte(format);
            if (c == 'l' || c == 'L') is_long = true;
            else if (c == 'F') is_far = true;
            else if (c != 'N' && c != 'h') break;
        }
        format++;
        // An integer: its digits (none for 0 at precision 0), the precision's
        // zeros, the sign or 0x; the width pads it.
        auto dword = [&] {
            const uint32_t lo = next();
            return lo | uint32_t(next()) << 16;
        };
        auto number = [&](uint32_t m, bool sign, uint8_t conv) {
            const uint32_t base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
            const uint32_t d = precision == 0 && m == 0 ? 0 : digits(m, base);
            uint32_t zeros = precision > int32_t(d) ? uint32_t(precision) - d : 0;
            if (conv == 'o' && alt && zeros == 0 && (d == 0 || m != 0)) zeros = 1;
            const uint32_t prefix = sign ? 1 : (alt && base == 16 && m != 0) ? 2 : 0;
            return std::max<uint32_t>(width, prefix + zeros + d);
        };
        switch (c) {
        case 'd':
        case 'i': {
            const int32_t v = is_long ? int32_t(dword()) : int16_t(next());
            const uint32_t m = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
            n += number(m, v < 0 || plus || space, 'd');
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            const uint32_t v = is_long ? dword() : next();
            n += number(v, false, c);
            break;
        }
        case 'c':
            next();
            n += std::max<uint32_t>(width, 1);
            break;
        case 's': {
            const uint16_t off = next(), seg = is_far ? next() : cpu_regs.DS;
            uint32_t len = 0;
            if (off == 0 && (!is_far || seg == 0)) {
                len = 6;  // "(null)"
                if (precision >= 0 && precision < int32_t(len)) len = uint32_t(precision);
            } else {
                while (len < room && (precision < 0 || len < uint32_t(precision)) &&
                       R.byte_at(seg, uint16_t(off + len)) != 0)
                    len++;
            }
            n += std::max<uint32_t>(width, len);
            break;
        }
        case 'p':
            next();
            n += is_far ? (next(), 9) : 4;
            break;
        case 'n':
            next();
            if (is_far) next();
            break;
        case 0:
            return uint16_t(std::min<uint32_t>(n, room) + 1);  // a format ending inside a conversion
        default:
            n++;  // %% and anything unknown: the character itself
            break;
        }
    }
    return n >= room ? uint16_t(room + 1) : uint16_t(n + 1);
}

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
    if (formatted_bytes(R, format, words, uint16_t(sizeof...(A)), room) > room)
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
    format_into(R, HEADER, P::ds::block_page_header, R.ds_word(P::ds::mem_base_segment),
                R.ds_word(P::ds::mem_data_segment), R.ds_word(P::ds::mem_high_water));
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
        R.block(6);
        uint16_t key = cpu_regs.AX;
        R.set_local(KEY, key);
        int16_t top = int16_t(R.local(TOP));
        if (key == PAGE_DOWN) {
            top = int16_t(top + LINES);
        } else if (key == PAGE_UP && top != 0) {
            top = int16_t(top - LINES);
        } else if (key == ESC) {
            break;
        } else if (key == CLEAR) {
            R.set_ds_word(P::ds::mem_high_water, 0);
        }
        R.block(3);
        if (top > TOP_LIMIT) top = int16_t(top - LINES);
        R.set_local(TOP, uint16_t(top));
        R.poll();
    }
    R.block(1);  // CALL
    R.call_far(P::Rid::input_flush_bios_keys);
    R.block(3);  // XOR AX,AX; PUSH AX; CALL
    R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
    R.block(3);  // POP CX; LEA, PUSH; CALL
    R.call_far(P::Rid::surf_restore_contexts, R.local_addr(CONTEXTS));
    R.block(4);  // the word removed, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
