// The Tandy span routines (see gfx_spans_tandy.h). Included only by the
// module file that instantiates them.
#pragma once

#include <cstdint>

#include "game/common/dec_jg.h"
#include "game/common/geometry/poly_fill_impl.h"
#include "game/common/gfx_cells.h"
#include "game/common/swap_bytes.h"
#include "game/tandy/gfx_spans_tandy.h"

namespace gfx_spans_tandy_detail {

// Arguments: the two span-table pointers, the first row, the row count, the
// colour; the pattern and dithered entries take more after them.
constexpr int LEFT = 0, RIGHT = 1, FIRST = 2, COUNT = 3, COLOUR = 4, EXTRA = 5, EXTRA2 = 6;
constexpr uint8_t ALL = 0xFF;
constexpr uint8_t LEFT_PIXEL = 0xF0;
// A whole byte of the pattern and dither loops: its pattern byte by the
// offset, the select, the store, the advance and the loop.
constexpr uint16_t WHOLE_PASS = 10;

// The frame of every entry: one local word, then SI and DI.
template <class P>
void enter_spans(Here<P>& R) {
    R.enter(2);
    R.push_regs(Reg::SI, Reg::DI);
}

// The four nibble-mask bytes of a pattern byte, in screen order, at `at`.
template <class P>
void expand(const auto& R, uint8_t bits, uint16_t at) {
    const uint16_t d = R.ds_word(uint16_t(P::ds::spread_table + 2 * bits));
    R.set_ds_word(at, swap_bytes(R.ds_word(uint16_t(P::ds::spread_table + 2 * (d >> 8)))));
    R.set_ds_word(uint16_t(at + 2), swap_bytes(R.ds_word(uint16_t(P::ds::spread_table + 2 * (d & 0xFF)))));
}
// The two halves of eight mask bytes exchanged, word by word: for each
// word pair MOV AX,[a], XCHG AX,[a+4], MOV [a],AX. Charged in the block
// that runs it.
constexpr uint32_t EXCHANGE = 6;
inline void exchange(const auto& R, uint16_t at) {
    for (uint16_t k = 0; k < 4; k += 2) {
        const uint16_t a = R.ds_word(uint16_t(at + k)), b = R.ds_word(uint16_t(at + 4 + k));
        R.set_ds_word(uint16_t(at + 4 + k), a);
        R.set_ds_word(uint16_t(at + k), b);
    }
}
// The set-up of the pattern and dither bodies, from the entries' frame on:
// the frame's five (PUSH BP, MOV BP,SP, the local word, PUSH SI, PUSH DI);
// the pattern word's load; for each of its two bytes the first look-up
// (the byte into BX, BH cleared, BX doubled, the word read: four), then
// two second-level look-ups of a byte of that word, each its index's three,
// the read, the XCHG of its two bytes and the store (six); then the first
// row's parity test and its jump; for an even first row, the exchange.
constexpr uint32_t FRAME = 5;
constexpr uint32_t EXPANSION = 1 + 2 * (4 + 2 * 6) + 2;
// The charge looks at the first row through the peek: the parity test
// reads it after the expansion.
template <class P>
uint32_t set_up(const Here<P>& R) {
    const bool even = (Here<P>::peek_word(cpu_regs.SS, R.arg_off(FIRST)) & 1) == 0;
    return FRAME + EXPANSION + (even ? EXCHANGE : 0);
}

// Both pattern bytes expanded, the halves put in the first row's order.
template <class P>
void expand_pattern(const auto& R, uint16_t at) {
    const uint16_t pattern = R.ds_word(P::ds::poly_pattern);
    expand<P>(R, uint8_t(pattern >> 8), at);
    expand<P>(R, uint8_t(pattern), uint16_t(at + 4));
    if ((R.arg(FIRST) & 1) == 0) exchange(R, at);
}

// The edge tables of a routine and the halves of its pattern (0: none).
struct Tables {
    uint16_t first_masks, tail_mask, first_counts, halves;
    uint16_t whole_pass = 0;  // a whole byte's pass of a byte loop (0: one repeated store)
    uint8_t lone_mask = 0;    // narrows the first mask for a lone pixel at an even x (0: the tail mask)
    // An edge byte's write: read, keep, put in, write; the patterned and
    // dithered ones take the byte's pattern first (BX from DI, AND 3, the
    // mask's AND) and the dithered its colour from the two (AND, NOT, AND, OR).
    uint32_t put = 4;
};

// The rows: `put(at, mask, whole)` writes one byte. The row count is tested
// after each row by DEC and JG (a count of 0 or less, 8000h among them,
// draws one row); the halves are exchanged after each row, empty ones too,
// their six in the row end's block. The set-up reads the row table's cell
// and the first row, then the target segment's cell, then (`colour`) the
// colour argument.
// IN_PLACE: the pointers and the count kept in the argument words (the
// dithered routine).
template <bool IN_PLACE, class P, class Colour, class Put>
void span_rows(Here<P>& R, const Tables& t, Colour colour, Put put) {
    R.block(10);
    cpu_regs.DF = 0;
    uint16_t rows = gfx_cell<P>(R, draw_ctx::row_table);
    rows = uint16_t(rows + 2 * R.arg(FIRST));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    colour();
    // The dithered routine keeps its pointers and count in the argument
    // words, each pointer loaded there before its x; the others hold them.
    uint16_t left = 0, right = 0, count = 0;
    if constexpr (!IN_PLACE) left = R.arg(LEFT), right = R.arg(RIGHT), count = R.arg(COUNT);
    for (;;) {
        R.block(8);
        if constexpr (IN_PLACE) left = R.arg(LEFT);
        const uint16_t xl = R.ds_word(left);
        if constexpr (IN_PLACE) right = R.arg(RIGHT);
        const uint16_t xr = R.ds_word(right);
        const int16_t n = int16_t(xr - xl + 1);
        if (n > 0) {
            R.block(10);
            const uint16_t p = xl & 1;
            cpu_regs.DI = uint16_t(R.word_at(R.cs, rows) + (xl >> 1));
            const int16_t rest = int16_t(n - R.ds_byte(uint16_t(t.first_counts + p)));
            const uint8_t m = R.ds_byte(uint16_t(t.first_masks + p));
            // Each case charges its masks, its write and its way out: a lone
            // pixel's two masks and its JMP to the row's end; the first
            // byte's mask and, with nothing after it, that JMP; else INC DI,
            // the whole bytes' count (MOV, SHR; for the repeated store AL
            // and REP STOSB too), the TEST and JZ of the tail and the tail's
            // mask and write.
            if (rest < 0) {
                R.block(2 + t.put + 1);
                put(cpu_regs.DI, uint8_t(m & (t.lone_mask != 0 ? t.lone_mask : R.ds_byte(t.tail_mask))), false);
            } else {
                R.block(1 + t.put + (rest == 0 ? 1 : 0));
                put(cpu_regs.DI, m, false);
                if (rest > 0) {
                    R.block(t.whole_pass == 0 ? 5 : 3);
                    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    const uint16_t whole = uint16_t(rest) >> 1;
                    // The byte loop's back edge polls; a repeated store does not.
                    for (uint16_t k = 0; k < whole; k++) {
                        if (t.whole_pass != 0) R.block(t.whole_pass);
                        put(cpu_regs.DI, ALL, true);
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                        if (t.whole_pass != 0 && k + 1 < whole) R.poll();
                    }
                    if (t.whole_pass == 0) R.charge(whole);
                    R.block(2);
                    if (rest & 1) {
                        R.block(1 + t.put);
                        put(cpu_regs.DI, R.ds_byte(t.tail_mask), false);
                    }
                }
            }
        }
        R.block(6 + (t.halves != 0 ? EXCHANGE : 0));
        rows = uint16_t(rows + 2);
        // In place: ADD WORD [BP+6],2; ADD WORD [BP+8],2; the halves'
        // exchange; DEC WORD [BP+0Ch] and its JG.
        if constexpr (IN_PLACE) {
            R.set_arg(LEFT, uint16_t(R.arg(LEFT) + 2));
            R.set_arg(RIGHT, uint16_t(R.arg(RIGHT) + 2));
        } else {
            left = uint16_t(left + 2), right = uint16_t(right + 2);
        }
        if (t.halves != 0) exchange(R, t.halves);
        if constexpr (IN_PLACE) count = R.arg(COUNT);
        const bool more = dec_jg(count);
        if constexpr (IN_PLACE) R.set_arg(COUNT, count);
        if (!more) break;
        R.poll();
    }
    // POP DI, POP SI, MOV SP,BP (the local word), POP BP, RETF.
    R.block(5);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// A byte with mask k: (old AND NOT k) OR (v AND k); a whole byte of the
// plain and the dithered routines is stored without reading.
inline void masked(const auto& R, uint16_t at, uint8_t k, uint8_t v) {
    const uint8_t old = R.byte_at(cpu_regs.ES, at);
    R.set_byte_at(cpu_regs.ES, at, uint8_t((old & ~k) | (v & k)));
}

// Runs from 8237, right after the plain entry's frame: each entry charges
// its own frame at its own place, the body the rest of the set-up here.
template <class P>
void pattern_body(Here<P>& R) {
    R.block(set_up(R) - FRAME, Ip{0x8237});
    expand_pattern<P>(R, P::ds::pattern_row_masks);
    uint8_t c = 0;
    const Tables t{P::ds::pattern_first_masks, P::ds::pattern_tail_mask, P::ds::pattern_first_counts,
                   P::ds::pattern_row_masks, WHOLE_PASS, 0, 4 + 3};
    span_rows<false>(R, t, [&] { c = uint8_t(R.arg(COLOUR)); }, [&](uint16_t at, uint8_t k, bool) {
        masked(R, at, uint8_t(k & R.ds_byte(uint16_t(P::ds::pattern_row_masks + (at & 3)))), c);
    });
}

// Runs from 7A75, right after the plain entry's frame (its eight bytes from
// 7A6D): each entry charges its own frame at its own place, the body the
// rest of the set-up here.
template <class P>
void dither_body(Here<P>& R) {
    R.block(set_up(R) - FRAME, Ip{0x7A75});
    expand_pattern<P>(R, P::ds::dither_row_masks);
    uint8_t c = 0, c2 = 0;
    const Tables t{P::ds::dither_first_masks, P::ds::dither_tail_mask, P::ds::dither_first_counts,
                   P::ds::dither_row_masks, WHOLE_PASS, LEFT_PIXEL, 4 + 3 + 4};
    const auto colours = [&] {
        c = uint8_t(R.arg(COLOUR));
        c2 = R.ds_byte(P::ds::poly_second_colour);
    };
    span_rows<true>(R, t, colours, [&](uint16_t at, uint8_t k, bool whole) {
        const uint8_t g = R.ds_byte(uint16_t(P::ds::dither_row_masks + (at & 3)));
        const uint8_t v = uint8_t((g & c2) | (~g & c));
        if (whole) R.set_byte_at(cpu_regs.ES, at, v);
        else masked(R, at, k, v);
    });
}

}  // namespace gfx_spans_tandy_detail

template <class P>
void gfx_fill_spans_dither_args_tandy() {  // 2AEC:7A56
    using namespace gfx_spans_tandy_detail;
    Here<P> R{P::Rid::gfx_fill_spans_dither_args_tandy};
    enter_spans(R);
    // The frame, the second colour's byte and the pattern word moved in,
    // then the near jump past the plain entry's frame: the 15 bytes after
    // the frame up to 7A6D.
    R.block(FRAME + 5);
    R.set_ds_byte(P::ds::poly_second_colour, uint8_t(R.arg(EXTRA)));
    R.set_ds_word(P::ds::poly_pattern, R.arg(EXTRA2));
    dither_body(R);
}

template <class P>
void gfx_fill_spans_dither_tandy() {  // 2AEC:7A6D
    using namespace gfx_spans_tandy_detail;
    Here<P> R{P::Rid::gfx_fill_spans_dither_tandy};
    enter_spans(R);
    R.block(FRAME);
    dither_body(R);
}

template <class P>
void gfx_fill_spans_tandy() {  // 2AEC:7F1C
    using namespace gfx_spans_tandy_detail;
    Here<P> R{P::Rid::gfx_fill_spans_tandy};
    enter_spans(R);
    R.block(FRAME);
    uint8_t c = 0;
    const Tables t{P::ds::span_first_masks, P::ds::span_tail_mask, P::ds::span_first_counts, 0};
    span_rows<false>(R, t, [&] { c = uint8_t(R.arg(COLOUR)); }, [&](uint16_t at, uint8_t k, bool whole) {
        if (whole) R.set_byte_at(cpu_regs.ES, at, c);
        else masked(R, at, k, c);
    });
}

template <class P>
void gfx_fill_spans_pattern_arg_tandy() {  // 2AEC:821E
    using namespace gfx_spans_tandy_detail;
    Here<P> R{P::Rid::gfx_fill_spans_pattern_arg_tandy};
    enter_spans(R);
    // The frame, the pattern word's load and store, and the near jump past
    // the plain entry's frame: the 17 bytes up to 822F.
    R.block(FRAME + 3);
    R.set_ds_word(P::ds::poly_pattern, R.arg(EXTRA));
    pattern_body(R);
}

template <class P>
void gfx_fill_spans_pattern_tandy() {  // 2AEC:822F
    using namespace gfx_spans_tandy_detail;
    Here<P> R{P::Rid::gfx_fill_spans_pattern_tandy};
    enter_spans(R);
    R.block(FRAME);
    pattern_body(R);
}

// The dither front-ends. Their entries' places fix the part the four share:
// 09D3's frame, SI and mode byte take 16 bytes, so it runs on into the
// shared part at 09E3, whose stores and jump fill the 39 bytes up to 0A0A;
// 09C0 (19 bytes) jumps forward to it, 0A0A and 0A1C (18 bytes each) jump
// back to it.
namespace gfx_spans_tandy_detail {
constexpr Ip DITHER_SHARED{0x09E3};
}  // namespace gfx_spans_tandy_detail

template <class P>
void poly_fill_dither_mode1_tandy() {
    Here<P> R{P::Rid::poly_fill_dither_mode1_tandy};
    poly_fill_detail::two_colour_front<P>(R, 1, false, P::Rid::gfx_fill_spans_dither_tandy, poly_fill_detail::ToShared::jumps_forward,
                                          gfx_spans_tandy_detail::DITHER_SHARED);
}
template <class P>
void poly_fill_dither_tandy() {
    Here<P> R{P::Rid::poly_fill_dither_tandy};
    poly_fill_detail::two_colour_front<P>(R, 0, false, P::Rid::gfx_fill_spans_dither_tandy, poly_fill_detail::ToShared::runs_on,
                                          gfx_spans_tandy_detail::DITHER_SHARED);
}
template <class P>
void poly_fill_dither_args_tandy() {
    Here<P> R{P::Rid::poly_fill_dither_args_tandy};
    poly_fill_detail::two_colour_front<P>(R, 0, true, P::Rid::gfx_fill_spans_dither_tandy, poly_fill_detail::ToShared::jumps_back,
                                          gfx_spans_tandy_detail::DITHER_SHARED);
}
template <class P>
void poly_fill_dither_args_mode1_tandy() {
    Here<P> R{P::Rid::poly_fill_dither_args_mode1_tandy};
    poly_fill_detail::two_colour_front<P>(R, 1, true, P::Rid::gfx_fill_spans_dither_tandy, poly_fill_detail::ToShared::jumps_back,
                                          gfx_spans_tandy_detail::DITHER_SHARED);
}
