// The polygon fills (see poly_fill.h). Included only by the module file that
// instantiates them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/common/gfx_cells.h"
#include "game/common/geometry/poly_fill.h"
#include "game/kit/alu.h"

namespace poly_fill_detail {

// The frame of both bodies: 2000 bytes of locals, then SI and DI.
constexpr uint16_t FRAME = 2000;
constexpr int XMIN = -2, XLAST = -4, FIRST = -6, LAST = -8, MODE = -10, CLIP_FLAG = -12, TOP_Y = -14, TOP_AT = -16,
              BOTTOM_Y = -18, BOTTOM_AT = -20, SAVED_DI = -22, TABLE1_AT = -24;
constexpr int TABLE1 = -1944, TABLE2 = -984, RECORD = -2000, TIE_FLAGS = -2000;
constexpr int COLOUR = 0, COUNT = 1;

// The hooks name routines of the fill's own code segment by their offsets:
// the program's span, pattern span, line and record line routines.
template <class P>
uint16_t offset_of(typename P::Rid id) {
    return Here<P>::at(id).off;
}
// Where the record body lies, from the entry before it.
constexpr uint16_t RECORD_BODY = 0x0035;

template <class P>
void enter_fill(Here<P>& R, uint8_t mode) {
    R.enter(FRAME);
    R.push_regs(Reg::SI, Reg::DI);
    R.set_local_byte(MODE, mode);
}

template <class P>
void set_hooks(const auto& R, typename P::Rid spans, typename P::Rid line) {
    R.set_ds_word(P::ds::poly_draw_hook, offset_of<P>(spans));
    R.set_ds_word(P::ds::poly_line_hook, offset_of<P>(line));
}

// The return: POP DI; POP SI; MOV SP,BP; POP BP; RETF.
inline void leave_fill(const auto& R) {
    R.block(5);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// After a hook's call, ADD SP,n removes its n bytes of arguments (the call
// has given them back already) and the return keeps its flags.
inline void leave_fill_after_call(const auto& R, uint16_t n) {
    R.block(6);
    kit_add16(uint16_t(cpu_regs.SP - n), n);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

inline int16_t sword(const auto& R, uint16_t off) { return int16_t(R.ds_word(off)); }

// The start shared by both bodies: the count into CX (read once: the search
// steps CX down from it), the line clip range, the table address.
template <class P>
void start_body(const auto& R, uint16_t step) {
    R.set_local(FIRST, cpu_regs.SI);
    cpu_regs.CX = R.arg(COUNT);
    R.set_local(LAST, uint16_t(cpu_regs.SI + step * uint16_t(cpu_regs.CX - 1)));
    cpu_regs.ES = cpu_regs.SS;
    cpu_regs.DF = 0;
    R.set_local(TABLE1_AT, R.local_addr(TABLE1));
    R.set_local(XMIN, gfx_cell<P>(R, draw_ctx::line_clip_x_min));
    R.set_local(XLAST, uint16_t(gfx_cell<P>(R, draw_ctx::line_clip_x_max) - 1));
}

// The bounding box against the window: false when nothing can be drawn;
// else the clip flag says whether the box crosses the window.
template <class P>
bool box_in_window(const auto& R, int16_t min_x, int16_t max_x) {
    // The tests in this order, each a compare and its jump to the exit: max
    // x against [BP-2] and min x against [BP-4] from their registers (two
    // each), the bottom and the top row loaded for their compares with the
    // window's rows (three each). A box that fails one leaves at its jump,
    // having read only the words of the tests it reached.
    const int16_t xmin = int16_t(R.local(XMIN));
    if (max_x < xmin) return R.block(2), false;
    const int16_t xlast = int16_t(R.local(XLAST));
    if (min_x >= xlast) return R.block(4), false;
    const int16_t bottom = int16_t(R.local(BOTTOM_Y));
    const int16_t ymin = gfx_signed_cell<P>(R, draw_ctx::clip_y_min);
    if (bottom < ymin) return R.block(7), false;
    const int16_t top = int16_t(R.local(TOP_Y));
    const int16_t ymax = gfx_signed_cell<P>(R, draw_ctx::clip_y_max);
    R.block(10);
    if (top >= ymax) return false;
    // The flag's tests in order, each a compare and its jump, each reading
    // its operands again at its own compare (max x against [BP-4], min x
    // against [BP-2], then each row loaded for its compare with the other
    // window row), up to the first that finds the box crossing; the flag's
    // store and, inside, the jump past the other store; then the flat or
    // vertical test: the rows compared with their jump, then the columns
    // with theirs.
    uint32_t reached = 1;
    bool inside = false;
    if (max_x <= int16_t(R.local(XLAST))) {
        reached = 2;
        if (min_x >= int16_t(R.local(XMIN))) {
            reached = 3;
            const int16_t low = int16_t(R.local(BOTTOM_Y));
            if (low < gfx_signed_cell<P>(R, draw_ctx::clip_y_max)) {
                reached = 4;
                const int16_t high = int16_t(R.local(TOP_Y));
                inside = high >= gfx_signed_cell<P>(R, draw_ctx::clip_y_min);
            }
        }
    }
    const uint32_t flag = 2 * reached + (reached >= 3 ? 1 : 0) + (reached >= 4 ? 1 : 0) + 1 + (inside ? 1 : 0);
    R.block(flag + (bottom == top ? 3 : 5));
    R.set_local_byte(CLIP_FLAG, inside ? 0 : 1);
    return true;
}

// A flat or vertical outline: the bottom row loaded and compared with the
// top, then the columns.
inline bool flat_or_vertical(const auto& R, int16_t min_x, int16_t max_x) {
    const uint16_t bottom = R.local(BOTTOM_Y);
    const uint16_t top = R.local(TOP_Y);
    return bottom == top || max_x == min_x;
}

inline Far hook(const auto& R, uint16_t off) { return R.ds_far(off); }

// The rows in the window from the smallest to the largest y, handed to the
// span hook in one call, and the return; a polygon with one row in the
// window draws nothing.
template <class P>
void span_call_and_leave(const auto& R) {
    R.block(10);
    int16_t last = int16_t(R.local(BOTTOM_Y));
    const int16_t ymax = gfx_signed_cell<P>(R, draw_ctx::clip_y_max);
    if (last >= ymax) last = int16_t(ymax - 1);
    int16_t first = int16_t(R.local(TOP_Y));
    const int16_t ymin = gfx_signed_cell<P>(R, draw_ctx::clip_y_min);
    if (first < ymin) first = ymin;
    if (int16_t(last - first) <= 0) return leave_fill(R);
    R.block(12);
    // The arguments are pushed before the CALL reads the hook.
    const uint16_t colour = R.arg(COLOUR);
    const Far spans = hook(R, P::ds::poly_draw_hook);
    R.call_ptr(spans, R.local_addr(TABLE1 + 2 * first), R.local_addr(TABLE2 + 2 * first), uint16_t(first),
               uint16_t(last - first + 1), colour);
    leave_fill_after_call(R, 10);
}

// One edge from (x0, y0), read before DI stepped, to the vertex at DI, when it goes down:
// the clipper's five words stay on the stack while the walker runs. SI holds
// the record from the forward chain's start on: the clipper and the walkers
// keep it. `shift` is how far the running code's offsets lie above the
// renderer's own (0 but for an entry that runs these bytes under a lower code
// segment).
template <class P>
void vertex_edge(Here<P>& R, int16_t x0, int16_t y0, bool forward, uint16_t shift) {
    const int16_t x1 = sword(R, cpu_regs.DI), y1 = sword(R, uint16_t(cpu_regs.DI + 2));
    R.block(8);
    if (y1 <= y0) return;
    R.block(14);
    const bool inside = R.local_byte(CLIP_FLAG) == 0;
    const uint16_t rec = R.local_addr(RECORD);
    R.push_words(rec, uint16_t(y1), uint16_t(x1), uint16_t(y0), uint16_t(x0));
    R.call_far(inside ? P::Rid::geo_clip_edge : P::Rid::geo_clip_line);
    // DI kept, the CALL (after the line entry the mode's test and jump
    // choose the forward walker).
    R.block(forward ? 4 : 3);
    R.set_local(SAVED_DI, cpu_regs.DI);
    const typename P::Rid writer = !forward ? P::Rid::poly_span_edge_backward
                                   : inside ? P::Rid::poly_span_edge_forward_mode1
                                            : P::Rid::poly_span_edge_forward;
    // Under another code segment the near call lands at that segment's
    // offset of the writer, where no routine is known: the game stops there.
    if (shift != 0) {
        R.push(R.entry);
        kit_not_written(R.game_seg, uint16_t(Here<P>::at(writer).off + shift));
    }
    R.call_near(writer);
    R.block(2);  // DI back, the clipper's words removed
    cpu_regs.DI = R.local(SAVED_DI);
    cpu_regs.SP = uint16_t(cpu_regs.SP + 10);
}

// The chains compare DI with the frame's first, last and bottom words at
// every pass, read as they then stand. SS and BP stay put through a chain,
// and below the video segment a frame word well inside its segment is plain
// memory in every state of the machine, so there its place is worked out
// once; elsewhere (a test's stack in watched memory) each read takes the
// accessors.
template <class P>
struct ChainEnds {
    Here<P>& R;
    const uint8_t* frame;
    explicit ChainEnds(Here<P>& r)
        : R(r),
          frame(cpu_regs.SS < cpu_read_fast_limit && cpu_regs.BP >= 0x20
                    ? cpu_memory + cpu_mem_detail::flat_index(cpu_regs.SS, cpu_regs.BP)
                    : nullptr) {}
    uint16_t operator()(int d) const { return frame ? cpu_mem_detail::load_word_at(frame + d) : R.local(d); }
};

// The vertex-list body (P::cs::poly_vertex_body, inside `poly_fill`): SI is
// the first vertex's address. The clip cells are read through R's code segment.
//
// Its first stretch: the first and last vertex's addresses (the count
// loaded, less one, times four, added, stored), ES from SS (two), CLD, the
// table's address (LEA, store), the two clip columns (load, store; load,
// DEC, store); the first vertex's y into both frame words, its x into both
// registers, its address into both, the step to the next vertex, the
// count less one and its jump.
template <class P>
void vertex_body(Here<P>& R, uint16_t shift = 0) {
    R.block(27, Ip{uint16_t(P::cs::poly_vertex_body + shift)});
    start_body<P>(R, 4);
    const int16_t y = sword(R, uint16_t(cpu_regs.SI + 2));
    int16_t min_x = sword(R, cpu_regs.SI), max_x = min_x;
    R.set_local(TOP_Y, uint16_t(y)), R.set_local(BOTTOM_Y, uint16_t(y));
    R.set_local(TOP_AT, cpu_regs.SI), R.set_local(BOTTOM_AT, cpu_regs.SI);
    cpu_regs.SI = uint16_t(cpu_regs.SI + 4);
    cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
    if (cpu_regs.CX == 0) {  // one vertex: the line hook draws it
        R.block(8);
        const uint16_t colour = R.arg(COLOUR);
        const Far line = hook(R, P::ds::poly_line_hook);
        R.call_ptr(line, uint16_t(min_x), uint16_t(y), uint16_t(min_x), uint16_t(y), colour);
        return leave_fill_after_call(R, 10);
    }
    // Top: the last of the smallest y; bottom: the first of the largest.
    // Each pass: y's load, its two compares and jumps, x's load, its two
    // compares and jumps, the step and the loop (12); a new top or bottom
    // adds its two stores, a new smallest or largest x its move.
    for (;;) {
        const int16_t vy = sword(R, uint16_t(cpu_regs.SI + 2));
        const bool top = vy <= int16_t(R.local(TOP_Y));
        if (top) R.set_local(TOP_Y, uint16_t(vy)), R.set_local(TOP_AT, cpu_regs.SI);
        const bool bottom = vy > int16_t(R.local(BOTTOM_Y));
        if (bottom) R.set_local(BOTTOM_Y, uint16_t(vy)), R.set_local(BOTTOM_AT, cpu_regs.SI);
        const int16_t vx = sword(R, cpu_regs.SI);
        R.block(12 + (top ? 2 : 0) + (bottom ? 2 : 0) + (vx < min_x ? 1 : 0) + (vx > max_x ? 1 : 0));
        if (vx < min_x) min_x = vx;
        if (vx > max_x) max_x = vx;
        cpu_regs.SI = uint16_t(cpu_regs.SI + 4);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll();
    }
    if (!box_in_window<P>(R, min_x, max_x)) return leave_fill(R);
    if (flat_or_vertical(R, min_x, max_x)) {  // the box's diagonal
        R.block(8);
        // pushed from the last argument: the colour, the bottom, the top
        const uint16_t colour = R.arg(COLOUR);
        const uint16_t bottom = R.local(BOTTOM_Y);
        const uint16_t top = R.local(TOP_Y);
        const Far line = hook(R, P::ds::poly_line_hook);
        R.call_ptr(line, uint16_t(min_x), top, uint16_t(max_x), bottom, colour);
        return leave_fill_after_call(R, 10);
    }
    // Forward chain in list order, backward chain against it, top to bottom.
    // Each starts with DI at the top vertex (the forward one with SI at the
    // record before it); each pass ends with DI's compare with the bottom
    // vertex and the jump back.
    const ChainEnds<P> end(R);
    cpu_regs.SI = R.local_addr(RECORD);
    cpu_regs.DI = R.local(TOP_AT);
    R.block(2);
    for (;;) {
        R.block(8);
        const int16_t x0 = sword(R, cpu_regs.DI), y0 = sword(R, uint16_t(cpu_regs.DI + 2));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 4);
        if (cpu_regs.DI > end(LAST)) cpu_regs.DI = end(FIRST);
        vertex_edge(R, x0, y0, true, shift);
        R.block(2);
        if (cpu_regs.DI == end(BOTTOM_AT)) break;
        R.poll();
    }
    cpu_regs.DI = R.local(TOP_AT);
    R.block(1);
    for (;;) {
        R.block(8);
        const int16_t x0 = sword(R, cpu_regs.DI), y0 = sword(R, uint16_t(cpu_regs.DI + 2));
        cpu_regs.DI = uint16_t(cpu_regs.DI - 4);
        if (cpu_regs.DI < end(FIRST)) cpu_regs.DI = end(LAST);
        vertex_edge(R, x0, y0, false, shift);
        R.block(2);
        if (cpu_regs.DI == end(BOTTOM_AT)) break;
        R.poll();
    }
    span_call_and_leave<P>(R);
}

// A record's vertical extent with the rows the x clip cut off.
// Each reads its row, then the cut at the left, then the cut at the right.
inline int16_t record_top(const auto& R, uint16_t rec) {
    using namespace line_rec;
    const int16_t row = sword(R, uint16_t(rec + start_y));
    const int16_t left = sword(R, uint16_t(rec + cut_left_before));
    const int16_t right = sword(R, uint16_t(rec + cut_right_before));
    return int16_t(row - left - right);
}
inline int16_t record_bottom(const auto& R, uint16_t rec) {
    using namespace line_rec;
    const int16_t row = sword(R, uint16_t(rec + end_y));
    const int16_t left = sword(R, uint16_t(rec + cut_left_after));
    const int16_t right = sword(R, uint16_t(rec + cut_right_after));
    return int16_t(row + left + right);
}

// One record of a chain: walked unless horizontal or none (direction below 2).
template <class P>
void walk_record(Here<P>& R, bool forward) {
    const uint16_t rec = R.ds_word(cpu_regs.DI);
    R.block(6);
    if (int8_t(R.ds_byte(uint16_t(rec + line_rec::direction))) < 2) return;
    R.block(6);
    cpu_regs.SI = rec;
    R.set_local(SAVED_DI, cpu_regs.DI);
    R.call_near(!forward                          ? P::Rid::poly_span_edge_backward
                : R.local_byte(CLIP_FLAG) == 0 ? P::Rid::poly_span_edge_forward_mode1
                                               : P::Rid::poly_span_edge_forward);
    R.block(1);  // DI back
    cpu_regs.DI = R.local(SAVED_DI);
}

// The tie flags' bits, tested and changed in the frame word itself.
inline bool tie_test(const auto& R, uint16_t bit) { return (R.local(TIE_FLAGS) & bit) != 0; }
inline void tie_set(const auto& R, uint16_t bit) { R.set_local(TIE_FLAGS, uint16_t(R.local(TIE_FLAGS) | bit)); }
inline void tie_clear(const auto& R, uint16_t bit) { R.set_local(TIE_FLAGS, uint16_t(R.local(TIE_FLAGS) & ~bit)); }

// The record-list body (35h past the record entry): the records arrive set
// up by the clipper.
//
// Its first stretch: SI (LEA) and the frame's words as the vertex body's
// (the last entry's address by the count less one doubled); the first
// record's top (its start row less both cuts before, stored), its bottom
// (its end row plus both cuts after, stored), its two columns ordered into
// the registers (two loads, compare, jump, exchange, move); the entry's
// address twice, the flags word, the step to the next entry, the count less
// one and its jump. Each further entry: its record, its top and the two
// jumps on the compare, its bottom and the two jumps on its compare, each
// column's load with its two compares and jumps, the step and the loop.
template <class P>
void record_body(Here<P>& R) {
    using namespace line_rec;
    R.block(38, Ip{uint16_t(offset_of<P>(P::Rid::poly_fill_line_records_mode1) + RECORD_BODY)});
    cpu_regs.SI = R.arg_off(2);
    start_body<P>(R, 2);
    uint16_t rec = R.ds_word(cpu_regs.SI);
    R.set_local(TOP_Y, uint16_t(record_top(R, rec)));
    R.set_local(BOTTOM_Y, uint16_t(record_bottom(R, rec)));
    int16_t sx = sword(R, uint16_t(rec + start_x)), ex = sword(R, uint16_t(rec + end_x));
    int16_t min_x = sx < ex ? sx : ex, max_x = sx < ex ? ex : sx;
    R.set_local(TOP_AT, cpu_regs.SI), R.set_local(BOTTOM_AT, cpu_regs.SI);
    R.set_local(TIE_FLAGS, 3);
    cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
    cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
    if (cpu_regs.CX == 0) {  // one record: drawn as a line in the fill's colour
        R.block(8);
        R.set_ds_word(uint16_t(rec + colour), R.arg(COLOUR));
        R.call_ptr(hook(R, P::ds::poly_line_hook), rec);
        return leave_fill_after_call(R, 2);
    }
    // The top entry leaves the top vertex, the bottom entry arrives at the bottom.
    for (;;) {
        rec = R.ds_word(cpu_regs.SI);
        // The top's words and its compare with [BP-14], then its way: a new
        // top's two stores and bit 0 set, a higher top's bit 0 cleared, an
        // equal top's bit 0 tested (and, set, the same stores and set); then
        // the bottom's alike with [BP-18] and bit 1; then the two columns,
        // each read once. The flags word is changed and tested in the frame
        // (OR, AND, TEST on [BP-2000]), each time by its own step.
        //
        // The 25 are the way of a top greater than the smallest y and a
        // bottom less than the largest (each the compare, its jump and the
        // flag's clear); a new extreme adds its two stores and the flag's set less
        // the clear (2), an equal row the flag's test and jump (1) and, where
        // it moves the entry, the stores and the set (3 more); each new
        // smallest or largest x its move.
        uint32_t n = 25;
        const int16_t top = record_top(R, rec);
        const int16_t top_y = int16_t(R.local(TOP_Y));
        if (top > top_y) {
            tie_clear(R, 1);
        } else if (top < top_y || tie_test(R, 1)) {
            n += top < top_y ? 2 : 4;
            R.set_local(TOP_Y, uint16_t(top)), R.set_local(TOP_AT, cpu_regs.SI);
            tie_set(R, 1);
        } else {
            n += 1;
        }
        const int16_t bottom = record_bottom(R, rec);
        const int16_t bottom_y = int16_t(R.local(BOTTOM_Y));
        if (bottom < bottom_y) {
            tie_clear(R, 2);
        } else if (bottom > bottom_y || !tie_test(R, 2)) {
            n += bottom > bottom_y ? 2 : 4;
            R.set_local(BOTTOM_Y, uint16_t(bottom)), R.set_local(BOTTOM_AT, cpu_regs.SI);
            tie_set(R, 2);
        } else {
            n += 1;
        }
        const int16_t sx = sword(R, uint16_t(rec + start_x));
        const int16_t ex = sword(R, uint16_t(rec + end_x));
        for (int16_t x : {sx, ex}) {
            if (x < min_x) min_x = x, n++;
            if (x > max_x) max_x = x, n++;
        }
        R.block(n);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll();
    }
    if (!box_in_window<P>(R, min_x, max_x)) return leave_fill(R);
    if (flat_or_vertical(R, min_x, max_x)) {  // the first record
        R.block(6);
        const uint16_t first = R.ds_word(R.local(FIRST));
        const Far line = hook(R, P::ds::poly_line_hook);
        R.call_ptr(line, first);
        return leave_fill_after_call(R, 2);
    }
    const ChainEnds<P> end(R);
    cpu_regs.DI = R.local(TOP_AT);
    R.block(1);  // DI at the top entry, for each chain
    for (;;) {  // the top and the bottom entry both walked
        walk_record(R, true);
        R.block(6);
        if (cpu_regs.DI == end(BOTTOM_AT)) break;
        cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
        if (cpu_regs.DI > end(LAST)) cpu_regs.DI = end(FIRST);
        R.poll();
    }
    cpu_regs.DI = R.local(TOP_AT);
    R.block(1);
    for (;;) {  // only the entries strictly between
        R.block(6);
        cpu_regs.DI = uint16_t(cpu_regs.DI - 2);
        if (cpu_regs.DI < end(FIRST)) cpu_regs.DI = end(LAST);
        if (cpu_regs.DI == end(BOTTOM_AT)) break;
        walk_record(R, false);
        R.poll();
    }
    span_call_and_leave<P>(R);
}

// Every entry builds the frame (PUSH BP, MOV BP,SP, SUB SP,2000, PUSH SI,
// PUSH DI) and stores its mode byte; the mode-1 entries then jump into the
// other entry of their pair after its mode byte. Each entry's charge is
// its own instructions up to the body, or up to the pattern step.
constexpr uint16_t FRAME_AND_MODE = 6;

// The pattern word to its cell, colour and count moved down to where the
// plain entries have them (six moves through AX), the pattern hooks, then
// the jump back to the body, which lies below the step: a poll point.
template <class P>
void pattern_shift(Here<P>& R) {
    R.block(9, Ip{uint16_t(offset_of<P>(P::Rid::poly_fill_pattern_shift))});
    R.set_ds_word(P::ds::poly_pattern, R.arg(0));
    R.set_arg(0, R.arg(1));
    R.set_arg(1, R.arg(2));
    set_hooks<P>(R, P::Rid::gfx_fill_spans_pattern, P::Rid::poly_draw_line);
    R.poll(Ip{P::cs::poly_vertex_body});
    vertex_body(R);
}

// Where a mode-1 entry joins its twin: past the twin's frame and mode byte
// (PUSH BP 1, MOV BP,SP 2, SUB SP,2000 4, PUSH SI, PUSH DI, the byte's MOV
// 4), 0Dh past its entry, which the mode-1 entry's 15 bytes (the same and
// a JMP) and the twin's own (the two hooks' stores 12 and SI's load 3, with
// the pointer entry's JMP) fill. Where the program gives the place, that.
template <class P>
uint16_t join_of(bool on_stack) {
    if constexpr (requires { P::cs::poly_fill_join, P::cs::poly_fill_args_join; })
        return on_stack ? P::cs::poly_fill_args_join : P::cs::poly_fill_join;
    else
        return uint16_t(offset_of<P>(on_stack ? P::Rid::poly_fill_args : P::Rid::poly_fill) + 0x0D);
}

// The two hooks' stores and SI := the vertices' address; the pointer's entry
// then jumps to the body, into which the stack's entry runs on.
template <class P>
void vertex_entry_body(Here<P>& R, uint8_t mode, bool on_stack, uint16_t shift = 0) {
    enter_fill(R, mode);
    // The twin's code from the join is charged there (both entries run it).
    R.block(FRAME_AND_MODE + (mode == 1 ? 1 : 0));
    R.block(3 + (on_stack ? 0 : 1), Ip{uint16_t(join_of<P>(on_stack) + shift)});
    set_hooks<P>(R, P::Rid::gfx_fill_spans, P::Rid::poly_draw_line);
    cpu_regs.SI = on_stack ? R.arg_off(2) : R.arg(2);
    vertex_body(R, shift);
}

template <class P>
void vertex_entry(typename P::Rid id, uint8_t mode, bool on_stack) {
    Here<P> R{id};
    vertex_entry_body(R, mode, on_stack);
}

// SI := the vertices' address, then the pattern step: the plain pointer
// entry runs on into it, the others jump.
template <class P>
void pattern_entry(typename P::Rid id, uint8_t mode, bool on_stack) {
    Here<P> R{id};
    enter_fill(R, mode);
    R.block(FRAME_AND_MODE + 1 + (mode == 0 && !on_stack ? 0 : 1));
    cpu_regs.SI = on_stack ? R.arg_off(3) : R.arg(3);
    // The entries above the pattern step reach it by a backward jump.
    const uint16_t step = uint16_t(offset_of<P>(P::Rid::poly_fill_pattern_shift));
    if (R.entry > step) R.poll(Ip{step});
    R.pass(P::Rid::poly_fill_pattern_shift);
    pattern_shift(R);
}

// The two hooks' stores; the mode-1 entry jumps to the body, into which
// the other runs on.
template <class P>
void record_entry(typename P::Rid id, uint8_t mode) {
    Here<P> R{id};
    enter_fill(R, mode);
    R.block(FRAME_AND_MODE + 2 + (mode == 1 ? 1 : 0));
    set_hooks<P>(R, P::Rid::gfx_fill_spans, P::Rid::gfx_draw_line);
    record_body(R);
}

// How a two-colour front-end reaches the part the four share: it runs on
// into it, jumps forward or jumps back to it (a poll point). Where the
// program does not give the shared part's place (`unknown`), the stack
// entries poll at their own entry and no jump is charged.
enum class ToShared : uint8_t { runs_on, jumps_forward, jumps_back, unknown };

// The two-colour front-ends (the EGA and Tandy programs'): pattern and
// second colour to their words, colour and count moved down to where the
// plain entries have them, the program's two-colour span routine and the
// line routine as hooks, then the vertex body. `shared`: the shared part's
// offset, at which its block is reported.
template <class P>
void two_colour_front(Here<P>& R, uint8_t mode, bool on_stack, typename P::Rid spans, ToShared way, Ip shared) {
    R.enter(FRAME);
    R.push_regs(Reg::SI, Reg::DI);
    const bool known = way != ToShared::unknown;
    // The frame, SI and the mode byte, with the jump where there is one.
    R.block(known ? 7 + (way == ToShared::runs_on ? 0 : 1) : 6);
    cpu_regs.SI = on_stack ? R.arg_off(4) : R.arg(4);
    R.set_local_byte(MODE, mode);
    if (way == ToShared::jumps_back || (!known && on_stack)) R.poll(known ? shared : Ip{R.entry});
    if (known) R.block(11, shared);
    else R.block(12);
    R.set_ds_word(P::ds::poly_pattern, R.arg(0));
    R.set_ds_word(P::ds::poly_second_colour, R.arg(2));
    R.set_arg(0, R.arg(1));
    R.set_arg(1, R.arg(3));
    set_hooks<P>(R, spans, P::Rid::poly_draw_line);
    vertex_body(R);
}

}  // namespace poly_fill_detail

template <class P>
void poly_fill_mode1() {
    poly_fill_detail::vertex_entry<P>(P::Rid::poly_fill_mode1, 1, false);
}
// 2717:66BC: 286C's bytes under code segment 2717, 3E50h lower. The clip
// cells come from that segment's 7146h-7152h, which are not the current
// surface's; the hooks and the line clipper are reached as from 286C, but the
// edge writers are near calls into 2717, where nothing is known, so any
// polygon with an edge going down stops the game at its first such edge.
template <class P>
void poly_fill_mode1_alias() {
    Here<P> R{P::Rid::poly_fill_mode1_alias};
    const uint16_t shift = uint16_t(Here<P>::at(P::Rid::poly_fill_mode1_alias).off - Here<P>::at(P::Rid::poly_fill_mode1).off);
    poly_fill_detail::vertex_entry_body(R, 1, false, shift);
}
template <class P>
void poly_fill() {
    poly_fill_detail::vertex_entry<P>(P::Rid::poly_fill, 0, false);
}
template <class P>
void poly_fill_args_mode1() {
    poly_fill_detail::vertex_entry<P>(P::Rid::poly_fill_args_mode1, 1, true);
}
template <class P>
void poly_fill_args() {
    poly_fill_detail::vertex_entry<P>(P::Rid::poly_fill_args, 0, true);
}
template <class P>
void poly_fill_line_records_mode1() {
    poly_fill_detail::record_entry<P>(P::Rid::poly_fill_line_records_mode1, 1);
}
template <class P>
void poly_fill_line_records() {
    poly_fill_detail::record_entry<P>(P::Rid::poly_fill_line_records, 0);
}
template <class P>
void poly_fill_pattern_mode1() {
    poly_fill_detail::pattern_entry<P>(P::Rid::poly_fill_pattern_mode1, 1, false);
}
template <class P>
void poly_fill_pattern() {
    poly_fill_detail::pattern_entry<P>(P::Rid::poly_fill_pattern, 0, false);
}
// Reached with the frame, SI and the mode byte set by a pattern entry.
template <class P>
void poly_fill_pattern_shift() {
    Here<P> R{P::Rid::poly_fill_pattern_shift};
    poly_fill_detail::pattern_shift(R);
}
template <class P>
void poly_fill_pattern_args_mode1() {
    poly_fill_detail::pattern_entry<P>(P::Rid::poly_fill_pattern_args_mode1, 1, true);
}
template <class P>
void poly_fill_pattern_args() {
    poly_fill_detail::pattern_entry<P>(P::Rid::poly_fill_pattern_args, 0, true);
}
