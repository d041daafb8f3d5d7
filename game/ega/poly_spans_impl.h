// The EGA span routines (see poly_spans.h). Included only by the module file
// that instantiates them.
#pragma once

#include <cstdint>

#include "game/common/gfx_cells.h"
#include "game/common/geometry/poly_fill_impl.h"
#include "game/ega/poly_spans.h"

namespace poly_spans_detail {

constexpr uint16_t SCREEN = 0xA000;
constexpr uint16_t SEQ = 0x3C4, GC = 0x3CE;
constexpr uint16_t ALL_PLANES = 0x0F02, WRITE_MODE_2 = 0x0205, WRITE_MODE_0 = 0x0005, FULL_MASK = 0xFF08;
constexpr int LEFT = 0, RIGHT = 1, FIRST = 2, COUNT = 3, COLOUR = 4;
// Plane segments are the context's words +2 to +8; slot s is plane s / 2.
constexpr uint16_t PLANE0 = 2;
constexpr Ip DITHER_SHARED{0x09DF};  // the part the four dither front-ends share

// The three 8-byte tables a span routine reads its edge masks from.
struct Masks {
    uint16_t left, right, counts;
};

// One row's bytes: the first (alone when `full` and `last` are 0), the
// whole bytes after it and the pixels of the last byte (0: none), whose
// mask is read when that byte is drawn.
struct Row {
    uint16_t at;
    uint8_t first_mask;
    uint16_t full;
    uint16_t last;
};

// The row from x0 to x1 (inclusive) at the row table's entry `row_entry`;
// false when it is empty. Each end is read through its pointer word (two
// loads), then SUB, INC and the jump on w (7). The byte: its row's word,
// x0 copied and ANDed with 7, three shifts and the ADD, the count's byte
// widened and subtracted, the first of the case jumps (11); r = 0 takes
// the second jump, r > 0 that, r copied and shifted three times and ANDed
// for the last byte's pixels (6).
template <class P>
bool layout(const Routine& R, const Masks& t, uint16_t row_entry, int16_t x0, int16_t x1, Row& out) {
    const int16_t w = int16_t(x1 - x0 + 1);
    R.block(7);
    if (w <= 0) return false;
    R.block(11);
    const uint16_t i = uint16_t(x0) & 7;
    out.at = uint16_t(R.word_at(R.cs, row_entry) + (uint16_t(x0) >> 3));
    const int16_t r = int16_t(w - R.ds_byte(uint16_t(t.counts + i)));
    out.full = 0, out.last = 0;
    out.first_mask = R.ds_byte(uint16_t(t.left + i));
    if (r < 0) {
        R.block(3);
        out.first_mask = uint8_t(out.first_mask & R.ds_byte(uint16_t(t.right + i + w - 1)));
    } else if (r == 0) {
        R.block(1);
    } else {
        R.block(6);
        out.full = uint16_t(r >> 3);
        out.last = uint16_t(r & 7);
    }
    return true;
}

// The current row's layout, its ends read through the argument words: the
// left end's pointer and word, then the right's, as the planes' rows read
// them through their cursors.
template <class P>
bool row_layout(const Routine& R, const Masks& t, Row& out) {
    const int16_t x0 = int16_t(R.ds_word(R.arg(LEFT)));
    const int16_t x1 = int16_t(R.ds_word(R.arg(RIGHT)));
    return layout<P>(R, t, cpu_regs.SI, x0, x1, out);
}

// The last byte's mask, read as that byte is drawn: after the first byte
// and the whole bytes.
inline uint8_t last_mask(const Routine& R, const Masks& t, const Row& rw) {
    return R.ds_byte(uint16_t(t.right + rw.last - 1));
}

// A row that goes on past its first byte (r > 0): INC DI and the whole
// bytes' test with its jump (2), then, after the whole bytes, the last
// byte's test and jump (1).
inline bool past_first(const Row& rw) { return rw.full != 0 || rw.last != 0; }
inline void whole_bytes_test(const Routine& R, const Row& rw) {
    if (past_first(rw)) R.block(2);
}
inline void last_byte_test(const Routine& R, const Row& rw) {
    if (past_first(rw)) R.block(1);
}

inline void bit_mask(const Routine& R, uint8_t m) { R.out16(GC, uint16_t(m << 8 | 0x08)); }

// A byte through the latches: the read loads them, the write replaces the
// bits of the bit mask with the colour's plane bits.
inline void latched_write(const Routine& R, uint16_t at, uint8_t colour) {
    R.block(2);
    (void)R.byte_at(cpu_regs.ES, at);
    R.set_byte_at(cpu_regs.ES, at, colour);
}

// MOV DX,3C4h; MOV AX,0F02h; OUT DX,AX, then MOV DL,0CEh; MOV AX,0205h;
// OUT DX,AX: each word OUT ends the run that loads its port and word.
inline void screen_open(const Routine& R) {
    R.block(3);
    R.out16(SEQ, ALL_PLANES);
    R.block(3);
    R.out16(GC, WRITE_MODE_2);
}
// MOV AX,0FF08h; OUT DX,AX; MOV AX,0005h; OUT DX,AX (DX is 3CEh since the open).
inline void screen_close(const Routine& R) {
    R.block(2);
    R.out16(GC, FULL_MASK);
    R.block(2);
    R.out16(GC, WRITE_MODE_0);
}

// The off-screen planes from 3 down to 0, the plane slot (6, 4, 2, 0) kept
// in the frame at [BP-4]: each present one gets `plane(bit)`. A plane whose
// bit `colour` sets jumps back to the loop's step, a poll point; a clearing
// one reaches the step by a forward jump. [BP-2] holds the first row's entry
// of the row table, [BP-6] the rows a plane has left.
constexpr int ROW_ENTRY = -2, SLOT = -4, ROWS_LEFT = -6;
// A step a caller puts between two of the loops' own writes.
struct NoStep {
    void operator()() const {}
};
// `start` runs after the slot is set, before the first plane. The set-up
// is MOV DH,08h and the slot's store (2); each plane's segment is loaded
// through the slot and tested with its jump (4); a present plane's rows
// end in the jump to the step (1); the step is SUB, SHR DH,1 and the jump
// back while DH is not 0 (3).
template <class P, class Plane, class Start = NoStep>
void each_plane(Here<P>& R, const uint8_t& colour, Plane plane, Start start = {}) {
    R.block(2);
    R.set_local(SLOT, 6);
    start();
    for (uint16_t bit = 8;;) {
        R.block(4);
        const uint16_t seg = gfx_cell<P>(R, uint16_t(PLANE0 + R.local(SLOT)));
        if (seg != 0) {
            cpu_regs.ES = seg;
            plane(bit);
            R.block(1);
            if (colour & bit) R.poll();
        }
        R.block(3);
        R.set_local(SLOT, uint16_t(R.local(SLOT) - 2));
        bit >>= 1;
        if (bit == 0) break;
        R.poll();
    }
}

// An edge byte in one plane of memory: set ORs in `on`, clear keeps `keep`.
inline void plane_byte(const Routine& R, uint16_t at, bool set, uint8_t on, uint8_t keep) {
    R.block(2);
    const uint8_t v = R.byte_at(cpu_regs.ES, at);
    R.set_byte_at(cpu_regs.ES, at, set ? uint8_t(v | on) : uint8_t(v & keep));
}

// The rows of one plane off screen, the table pointers walked through two
// cursor words, SI from the first row's entry [BP-2], the rows counted down
// in place at [BP-6]: `row(layout)` draws one. `start` runs after the
// set-up's writes, `advance` after the cursors' step of each row, before
// the count, which DEC and JG close: another row follows while it was
// above 1, so 8000h (whose decrement overflows) draws one row as 0 does.
template <class P, class Draw, class Start = NoStep, class Advance = NoStep>
void plane_rows(Here<P>& R, const Masks& t, uint16_t cursors, Draw row, Start start = {}, Advance advance = {}) {
    // ES from the segment, each pointer through AX to its cursor, SI from
    // [BP-2], the count through AX to [BP-6].
    R.block(8);
    R.set_ds_word(cursors, R.arg(LEFT));
    R.set_ds_word(uint16_t(cursors + 2), R.arg(RIGHT));
    cpu_regs.SI = R.local(ROW_ENTRY);
    R.set_local(ROWS_LEFT, R.arg(COUNT));
    start();
    for (;;) {
        Row rw;
        const int16_t x0 = int16_t(R.ds_word(R.ds_word(cursors)));
        const int16_t x1 = int16_t(R.ds_word(R.ds_word(uint16_t(cursors + 2))));
        const bool drawn = layout<P>(R, t, cpu_regs.SI, x0, x1, rw);
        row(drawn, rw);
        R.block(5);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
        R.set_ds_word(cursors, uint16_t(R.ds_word(cursors) + 2));
        R.set_ds_word(uint16_t(cursors + 2), uint16_t(R.ds_word(uint16_t(cursors + 2)) + 2));
        advance();
        const uint16_t left = R.local(ROWS_LEFT);
        R.set_local(ROWS_LEFT, uint16_t(left - 1));
        if (int16_t(left) <= 1) break;
        R.poll();
    }
}

// The screen's rows: the argument words walk and count down in place, the
// count closed by DEC and JG (8000h, whose decrement overflows, draws one
// row as 0 does).
template <class P, class Draw>
void screen_rows(Here<P>& R, const Masks& t, Draw row) {
    for (;;) {
        Row rw;
        const bool drawn = row_layout<P>(R, t, rw);
        if (drawn) row(rw);
        R.block(5);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
        R.set_arg(LEFT, uint16_t(R.arg(LEFT) + 2));
        R.set_arg(RIGHT, uint16_t(R.arg(RIGHT) + 2));
        const uint16_t count = R.arg(COUNT);
        R.set_arg(COUNT, uint16_t(count - 1));
        if (int16_t(count) <= 1) break;
        R.poll();
    }
}

// An entry's own first block, charged before the frame: PUSH BP; MOV BP,SP;
// SUB SP,n; PUSH SI; PUSH DI, and `more` after them in the same stretch.
template <class P>
void enter_span(Here<P>& R, uint16_t locals, uint32_t more) {
    R.block(5 + more);
    R.enter(locals);
    R.push_regs(Reg::SI, Reg::DI);
    cpu_regs.DF = 0;
}
template <class P>
void leave_span(Here<P>& R) {  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
    R.block(5);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}
// SI = the first row's entry of the row table; ES = plane 0's segment.
// The first row's number loaded, doubled and the table's address added; ES
// loaded, the segment compared with A000h and the jump (6).
template <class P>
bool on_screen(Here<P>& R, bool charge = true) {
    if (charge) R.block(6);
    const uint16_t first = R.arg(FIRST);
    cpu_regs.SI = uint16_t(gfx_cell<P>(R, draw_ctx::row_table) + 2 * first);
    cpu_regs.ES = gfx_cell<P>(R, PLANE0);
    return cpu_regs.ES == SCREEN;
}

inline uint16_t swapped(uint16_t w) { return uint16_t(w << 8 | w >> 8); }

// The plain span routine's body.
template <class P>
void plain(Here<P>& R) {
    const Masks t{P::ds::span_left_masks, P::ds::span_right_masks, P::ds::span_pixel_counts};
    // The colour byte is loaded after the target's test, off the screen
    // into DL at the plane loop's start.
    uint8_t colour = 0;
    if (on_screen(R, false)) {  // in the entry's block
        colour = R.arg_byte(COLOUR);
        screen_open(R);
        screen_rows(R, t, [&](const Row& rw) {
            R.block(3);
            bit_mask(R, rw.first_mask);
            latched_write(R, rw.at, colour);
            cpu_regs.DI = uint16_t(rw.at + 1);
            // INC DI, the test and MOV AX,0FF08h before the OUT; the count,
            // the colour and the REP STOSB after it.
            if (rw.full) {
                R.block(3);
                R.out16(GC, FULL_MASK);
                R.block(3);
                cpu_regs.CX = rw.full;
                cpu_regs.AX = colour;
                R.rep_stosb();
            } else if (rw.last) {
                R.block(2);
            }
            last_byte_test(R, rw);
            if (rw.last) {
                R.block(3);
                bit_mask(R, last_mask(R, t, rw));
                latched_write(R, cpu_regs.DI, colour);
            }
        });
        screen_close(R);
        return leave_span(R);
    }
    const uint16_t first = cpu_regs.SI;
    each_plane<P>(R, colour, [&](uint16_t bit) {
        const bool set = (colour & bit) != 0;
        auto test = [&] { R.block(2); };  // TEST DL,DH and its jump: the plane set or cleared
        plane_rows(R, t, P::ds::span_x_cursors, [&](bool drawn, const Row& rw) {
            if (!drawn) return;
            plane_byte(R, rw.at, set, rw.first_mask, uint8_t(~rw.first_mask));
            cpu_regs.DI = uint16_t(rw.at + 1);
            whole_bytes_test(R, rw);
            if (rw.full) {
                R.block(3);
                cpu_regs.CX = rw.full;
                cpu_regs.AX = set ? 0xFF : 0x00;
                R.rep_stosb();
            }
            last_byte_test(R, rw);
            if (rw.last) {
                const uint8_t m = last_mask(R, t, rw);
                plane_byte(R, cpu_regs.DI, set, m, uint8_t(~m));
            }
        }, test);
    }, [&] {
        R.block(2);  // DL = the colour, [BP-2] = SI
        colour = R.arg_byte(COLOUR);
        R.set_local(ROW_ENTRY, first);
    });
    leave_span(R);
}

// The pattern span routine's body: covered pixels whose bit in the row's
// pattern byte is 1 take the colour, the others keep theirs.
template <class P>
void pattern(Here<P>& R) {
    const Masks t{P::ds::span_pattern_left_masks, P::ds::span_pattern_right_masks, P::ds::span_pattern_pixel_counts};
    // CLD, the first row's parity test and its jump; an even row's swap
    // of the pattern word's bytes (MOV CL,8; ROL) one more than these.
    // The charge looks ahead at the row's parity through the peek.
    R.block(4 + ((Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 6 + 2 * FIRST)) & 1) == 0 ? 1 : 0));
    if ((R.arg(FIRST) & 1) == 0) R.set_ds_word(P::ds::poly_pattern, swapped(R.ds_word(P::ds::poly_pattern)));
    // The colour byte is loaded after the target's test on either way.
    if (on_screen(R)) {
        const uint8_t colour = R.arg_byte(COLOUR);
        screen_open(R);
        for (;;) {
            Row rw;
            const uint8_t p = uint8_t(R.ds_word(P::ds::poly_pattern));
            if (row_layout<P>(R, t, rw)) {
                R.block(3);
                bit_mask(R, uint8_t(rw.first_mask & p));
                latched_write(R, rw.at, colour);
                cpu_regs.DI = uint16_t(rw.at + 1);
                // INC DI, the test, the pattern byte and the index before
                // the OUT.
                if (rw.full) {
                    R.block(4);
                    bit_mask(R, p);
                    // Each byte read, then STOSB and the LOOP.
                    for (uint16_t k = rw.full;;) {
                        R.block(1);
                        latched_write(R, cpu_regs.DI, colour);
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                        if (--k == 0) break;
                        R.poll();
                    }
                } else if (rw.last) {
                    R.block(2);
                }
                last_byte_test(R, rw);
                if (rw.last) {
                    R.block(3);
                    bit_mask(R, uint8_t(last_mask(R, t, rw) & p));
                    latched_write(R, cpu_regs.DI, colour);
                }
            }
            // The three steps, the swap (MOV CL,8; ROL), DEC and JG.
            R.block(7);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
            R.set_arg(LEFT, uint16_t(R.arg(LEFT) + 2));
            R.set_arg(RIGHT, uint16_t(R.arg(RIGHT) + 2));
            R.set_ds_word(P::ds::poly_pattern, swapped(R.ds_word(P::ds::poly_pattern)));
            // DEC and JG: another row while the count was above 1, so a
            // count of 0 or below (8000h among them) processes one row.
            const uint16_t count = R.arg(COUNT);
            R.set_arg(COUNT, uint16_t(count - 1));
            if (int16_t(count) <= 1) break;
            R.poll();
        }
        screen_close(R);
        return leave_span(R);
    }
    R.block(2);  // DL = the colour, [BP-2] = SI
    const uint8_t colour = R.arg_byte(COLOUR);
    R.set_local(ROW_ENTRY, cpu_regs.SI);
    each_plane<P>(R, colour, [&](uint16_t bit) {
        const bool set = (colour & bit) != 0;
        // The colour's bit tested with its jump, the word loaded, NOT for a
        // clearing plane, stored.
        auto start = [&] {
            R.block(set ? 4 : 5);
            const uint16_t word = R.ds_word(P::ds::poly_pattern);
            R.set_ds_word(P::ds::span_pattern_work, set ? word : uint16_t(~word));
        };
        plane_rows(R, t, P::ds::span_pattern_cursors, [&](bool drawn, const Row& rw) {
            const uint8_t q = uint8_t(R.ds_word(P::ds::span_pattern_work));
            if (drawn) {
                plane_byte(R, rw.at, set, uint8_t(rw.first_mask & q), uint8_t(~rw.first_mask | q));
                cpu_regs.DI = uint16_t(rw.at + 1);
                whole_bytes_test(R, rw);
                // Each whole byte ORed or ANDed in place, INC DI and the LOOP.
                for (uint16_t k = rw.full; k != 0; k--) {
                    R.block(1);
                    plane_byte(R, cpu_regs.DI, set, q, q);
                    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    if (k > 1) R.poll();
                }
                last_byte_test(R, rw);
                if (rw.last) {
                    const uint8_t m = last_mask(R, t, rw);
                    plane_byte(R, cpu_regs.DI, set, uint8_t(m & q), uint8_t(~m | q));
                }
            }
        }, start, [&] {
            // The working copy's swap (MOV CL,8; ROL) follows the cursors' step.
            R.block(2);
            R.set_ds_word(P::ds::span_pattern_work, swapped(R.ds_word(P::ds::span_pattern_work)));
        });
    });
    leave_span(R);
}

// The two-colour body: pattern bit 1 takes the second colour, 0 the first.
template <class P>
void dither(Here<P>& R) {
    const Masks t{P::ds::dither_left_masks, P::ds::dither_right_masks, P::ds::dither_pixel_counts};
    // The first row's parity test and its jump, and on an even row the
    // swap of the pattern word's bytes (MOV CL,8; ROL); the CLD is the
    // entry's. They start at B2E4, past B2DB's frame and CLD (9 bytes),
    // where the B2C4 entry's JMP lands: its 23 bytes are its frame (8), the
    // two stores through AL and AX (12), CLD and the short JMP.
    R.block(4, Ip{0xB2E4});
    if ((R.arg(FIRST) & 1) == 0) R.set_ds_word(P::ds::poly_pattern, swapped(R.ds_word(P::ds::poly_pattern)));
    if (on_screen(R)) {
        // The two colour bytes after the target's test; off the screen the
        // first is loaded for the second pass alone.
        const uint8_t c1 = R.arg_byte(COLOUR);
        const uint8_t c2 = R.ds_byte(P::ds::poly_second_colour);
        screen_open(R);
        for (;;) {
            Row rw;
            const uint8_t p = uint8_t(R.ds_word(P::ds::poly_pattern));
            // Between the two bit mask OUTs the latch read and the first
            // colour's write, then the mask ANDed with the pattern byte and
            // its OUT.
            auto two = [&](uint16_t at, uint8_t m) {
                R.block(2);
                bit_mask(R, m);
                latched_write(R, at, c1);
                R.block(2);
                bit_mask(R, uint8_t(m & p));
                latched_write(R, at, c2);
            };
            if (row_layout<P>(R, t, rw)) {
                two(rw.at, rw.first_mask);
                cpu_regs.DI = uint16_t(rw.at + 1);
                // INC DI, the test and MOV AX,0FF08h before the OUT; DI
                // kept, the count, the first colour, the REP STOSB, DI and
                // the count back, the pattern byte and the index before the
                // next.
                if (rw.full) {
                    R.block(3);
                    R.out16(GC, FULL_MASK);
                    R.block(8);
                    const uint16_t from = cpu_regs.DI;
                    cpu_regs.CX = rw.full;
                    cpu_regs.AX = c1;
                    R.rep_stosb();
                    cpu_regs.DI = from;
                    bit_mask(R, p);
                    for (uint16_t k = rw.full;;) {
                        R.block(1);
                        latched_write(R, cpu_regs.DI, c2);
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                        if (--k == 0) break;
                        R.poll();
                    }
                } else if (rw.last) {
                    R.block(2);
                }
                last_byte_test(R, rw);
                if (rw.last) two(cpu_regs.DI, last_mask(R, t, rw));
            }
            // The three steps, the swap (MOV CL,8; ROL), DEC and JG.
            R.block(7);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
            R.set_arg(LEFT, uint16_t(R.arg(LEFT) + 2));
            R.set_arg(RIGHT, uint16_t(R.arg(RIGHT) + 2));
            R.set_ds_word(P::ds::poly_pattern, swapped(R.ds_word(P::ds::poly_pattern)));
            // DEC and JG: another row while the count was above 1, so a
            // count of 0 or below (8000h among them) draws one row.
            const uint16_t count = R.arg(COUNT);
            R.set_arg(COUNT, uint16_t(count - 1));
            if (int16_t(count) <= 1) break;
            R.poll();
        }
        screen_close(R);
        return leave_span(R);
    }
    // Off screen: the second colour under the pattern's ones, then the
    // first under its zeros (the pattern word complemented for that pass).
    // The frame keeps the first row's entry [BP-10] and, per pass, its copy
    // [BP-2], the plane slot [BP-4], the rows left [BP-6] and the passes
    // left [BP-8]. A whole byte costs 4 in a setting plane and 3 in a
    // clearing one; a setting plane jumps back to the plane loop's step, a
    // poll point, where a clearing one runs on into it. The words are
    // written in the routine's order: the passes before the first entry,
    // the slot before its copy, the cursors and the rows before the pattern
    // work, and per row the cursors' step before its swap.
    constexpr int PASSES = -8, FIRST_ENTRY = -10;
    const uint16_t first = cpu_regs.SI;
    uint8_t pass_colour = R.ds_byte(P::ds::poly_second_colour);
    R.block(3);  // DL = the second colour, the passes, [BP-10] = SI
    R.set_local(PASSES, 2);
    R.set_local(FIRST_ENTRY, first);
    for (;;) {
        R.block(2);  // [BP-2] = [BP-10] through AX
        each_plane<P>(R, pass_colour, [&](uint16_t bit) {
            const bool set = (pass_colour & bit) != 0;
            auto start = [&] {  // as the pattern routine's
                R.block(set ? 4 : 5);
                const uint16_t word = R.ds_word(P::ds::poly_pattern);
                R.set_ds_word(P::ds::dither_pattern_work, set ? word : uint16_t(~word));
            };
            auto swap = [&] {
                R.block(2);
                R.set_ds_word(P::ds::dither_pattern_work, swapped(R.ds_word(P::ds::dither_pattern_work)));
            };
            plane_rows(R, t, P::ds::dither_x_cursors, [&](bool drawn, const Row& rw) {
                const uint8_t q = uint8_t(R.ds_word(P::ds::dither_pattern_work));
                if (drawn) {
                    plane_byte(R, rw.at, set, uint8_t(rw.first_mask & q), uint8_t(~rw.first_mask | q));
                    cpu_regs.DI = uint16_t(rw.at + 1);
                    whole_bytes_test(R, rw);
                    for (uint16_t k = rw.full; k != 0; k--) {
                        R.block(set ? 4 : 3);
                        const uint8_t v = R.byte_at(cpu_regs.ES, cpu_regs.DI);
                        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, set ? uint8_t(v | q) : uint8_t(v & q));
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                        if (k > 1) R.poll();
                    }
                    last_byte_test(R, rw);
                    if (rw.last) {
                        const uint8_t m = last_mask(R, t, rw);
                        plane_byte(R, cpu_regs.DI, set, uint8_t(m & q), uint8_t(~m | q));
                    }
                }
            }, start, swap);
        }, [&] { R.set_local(ROW_ENTRY, R.local(FIRST_ENTRY)); });
        // DEC and JZ; for the second pass DL from [BP+14], the pattern
        // word's NOT and the jump back (2 more).
        R.block(3);
        {
            // DEC in place: the count read once, JZ on the DEC's flags.
            const uint16_t left = uint16_t(R.local(PASSES) - 1);
            R.set_local(PASSES, left);
            if (left == 0) break;
        }
        R.block(2);
        pass_colour = R.arg_byte(COLOUR);
        R.set_ds_word(P::ds::poly_pattern, uint16_t(~R.ds_word(P::ds::poly_pattern)));
        R.poll();
    }
    leave_span(R);
}

}  // namespace poly_spans_detail

template <class P>
void gfx_fill_spans_ega() {
    Here<P> R{P::Rid::gfx_fill_spans_ega};
    poly_spans_detail::enter_span(R, 6, 1 + 6);  // CLD; the row table's entry and ES tested
    poly_spans_detail::plain(R);
}

// Stores the pattern word (a sixth argument), then the pattern span routine.
template <class P>
void gfx_fill_spans_pattern_arg_ega() {
    Here<P> R{P::Rid::gfx_fill_spans_pattern_arg_ega};
    poly_spans_detail::enter_span(R, 6, 2 + 1);  // the word stored through AX; the jump to BFB9's CLD
    R.set_ds_word(P::ds::poly_pattern, R.arg(5));
    poly_spans_detail::pattern(R);
}

template <class P>
void gfx_fill_spans_pattern_ega() {
    Here<P> R{P::Rid::gfx_fill_spans_pattern_ega};
    poly_spans_detail::enter_span(R, 6, 0);
    poly_spans_detail::pattern(R);
}

// Stores the second colour's byte and the pattern word, then the two-colour body.
template <class P>
void poly_span_dither_set_ega() {
    Here<P> R{P::Rid::poly_span_dither_set_ega};
    poly_spans_detail::enter_span(R, 10, 4 + 2);  // the two stores through AL and AX; CLD and the jump
    R.set_ds_byte(P::ds::poly_second_colour, R.arg_byte(5));
    R.set_ds_word(P::ds::poly_pattern, R.arg(6));
    poly_spans_detail::dither(R);
}

template <class P>
void poly_span_dither_ega() {
    Here<P> R{P::Rid::poly_span_dither_ega};
    poly_spans_detail::enter_span(R, 10, 1);  // CLD
    poly_spans_detail::dither(R);
}

template <class P>
void poly_fill_dither_mode1_ega() {
    Here<P> R{P::Rid::poly_fill_dither_mode1_ega};
    poly_fill_detail::two_colour_front<P>(R, 1, false, P::Rid::poly_span_dither_ega, poly_fill_detail::ToShared::jumps_forward,
                                          poly_spans_detail::DITHER_SHARED);
}
template <class P>
void poly_fill_dither_ega() {
    Here<P> R{P::Rid::poly_fill_dither_ega};
    poly_fill_detail::two_colour_front<P>(R, 0, false, P::Rid::poly_span_dither_ega, poly_fill_detail::ToShared::runs_on,
                                          poly_spans_detail::DITHER_SHARED);
}
template <class P>
void poly_fill_dither_args_ega() {
    Here<P> R{P::Rid::poly_fill_dither_args_ega};
    poly_fill_detail::two_colour_front<P>(R, 0, true, P::Rid::poly_span_dither_ega, poly_fill_detail::ToShared::jumps_back,
                                          poly_spans_detail::DITHER_SHARED);
}
template <class P>
void poly_fill_dither_args_mode1_ega() {
    Here<P> R{P::Rid::poly_fill_dither_args_mode1_ega};
    poly_fill_detail::two_colour_front<P>(R, 1, true, P::Rid::poly_span_dither_ega, poly_fill_detail::ToShared::jumps_back,
                                          poly_spans_detail::DITHER_SHARED);
}
