// Per-frame redraw of screen objects (see surf_redraw.h). Included only by
// the file of each program that instantiates it.
#pragma once

#include "game/common/geometry/surf_edges.h"
#include "game/common/geometry/surf_redraw.h"
#include "game/kit/routine.h"

namespace surf_redraw_detail {

constexpr uint16_t X0 = 0, Y0 = 2, X1 = 4, Y1 = 6, RECT = 8;
constexpr uint16_t LIST_ROOM = 48;

// The buffer parity loaded and doubled: the current buffer's index (BX).
template <class P>
uint16_t parity_bx(Here<P>& R) {
    return uint16_t(2 * R.ds_word(P::ds::buffer_parity));
}
template <class P>
uint16_t per_buffer(Here<P>& R, uint16_t words) {
    return uint16_t(words + parity_bx(R));
}
// The current buffer's two redraw words cleared through one load of the
// parity, doubled into BX for both stores.
template <class P>
void clear_buffer_words(Here<P>& R) {
    const uint16_t bx = parity_bx(R);
    R.set_ds_word(uint16_t(P::ds::full_redraw + bx), 0);
    R.set_ds_word(uint16_t(P::ds::objects_redraw + bx), 0);
}
template <class P>
uint16_t flip(Here<P>& R, uint16_t at) {
    const uint16_t v = R.ds_word(at) == 0 ? 1 : 0;
    R.set_ds_word(at, v);
    return v;
}

// The words that outline the copied and the started rectangles on the
// screen, where the program's redraw has them (each test a CMP and a jump).
template <class P>
constexpr bool has_outlines = requires { P::ds::outline_updates; };
template <class P>
bool outline_updates(Here<P>& R) {
    if constexpr (requires { P::ds::outline_updates; }) return R.ds_word(P::ds::outline_updates) != 0;
    else return false;
}
template <class P>
bool outline_objects(Here<P>& R) {
    if constexpr (requires { P::ds::outline_objects; }) return R.ds_word(P::ds::outline_objects) != 0;
    else return false;
}

}  // namespace surf_redraw_detail

// Widens the Rect at align_target by one pixel left and up, two right and
// down, then rounds its columns out to the grid of align_shift.
template <class P>
void surf_align_rect() {
    using namespace surf_redraw_detail;
    Here<P> R{P::Rid::surf_align_rect};
    R.block(10);
    const uint16_t r = R.ds_word(P::ds::align_target);
    R.set_ds_word(uint16_t(r + X0), uint16_t(R.ds_word(uint16_t(r + X0)) - 1));
    R.set_ds_word(uint16_t(r + X1), uint16_t(R.ds_word(uint16_t(r + X1)) + 2));
    R.set_ds_word(uint16_t(r + Y0), uint16_t(R.ds_word(uint16_t(r + Y0)) - 1));
    R.set_ds_word(uint16_t(r + Y1), uint16_t(R.ds_word(uint16_t(r + Y1)) + 2));
    const uint16_t shift_word = R.ds_word(P::ds::align_shift);
    if (shift_word != 0) {
        R.block(10);
        const uint8_t n = lo(shift_word);
        // x0 rounded down and stored, then x1 read and rounded up.
        const uint16_t x0 = R.ds_word(uint16_t(r + X0));
        R.set_ds_word(uint16_t(r + X0), uint16_t(kit_shl16(kit_sar16(x0, n), n)));
        const uint16_t x1 = R.ds_word(uint16_t(r + X1));
        R.set_ds_word(uint16_t(r + X1), uint16_t(kit_shl16(uint16_t(kit_sar16(uint16_t(x1 - 1), n) + 1), n)));
    }
    R.ret_far();
}

// surf_align_rect on every flagged entry of object_count Rects.
template <class P>
void surf_align_rect_list() {
    Here<P> R{P::Rid::surf_align_rect_list};
    R.enter(0);
    R.push_regs(Reg::SI);
    // PUSH BP, MOV BP,SP, PUSH SI; rects loaded and stored in align_target;
    // the index's clear and the jump to the test.
    R.block(7);
    R.set_ds_word(P::ds::align_target, R.arg(0));
    // The count's test at the foot (CMP, JL), read at every test: the JL
    // taken is the jump back, a poll point, the first pass's included.
    for (uint16_t i = 0;; i++) {
        R.block(2);
        if (!(int16_t(i) < int16_t(R.ds_word(P::ds::object_count)))) break;
        R.poll();
        // The flag pointer loaded from the frame, the flag's CMP and jump.
        R.block(3);
        const uint16_t flags = R.arg(1);
        if (R.ds_word(flags) != 0) {
            R.block(2);  // PUSH CS and the near CALL
            R.call_far(P::Rid::surf_align_rect);
        }
        // The index, align_target and the flag pointer stepped.
        R.block(3);
        R.set_ds_word(P::ds::align_target, uint16_t(R.ds_word(P::ds::align_target) + surf_redraw_detail::RECT));
        R.set_arg(1, uint16_t(R.arg(1) + 2));  // the flag pointer stepped in place
    }
    R.block(3);  // POP SI; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// Outlines the exclusive Rect with inclusive corners on the current surface.
// Its 34 bytes are sixteen instructions: PUSH BP; MOV BP,SP; MOV BX,[BP+6];
// the colour pushed; y1 and x1 each loaded into AX, decremented and pushed;
// y0 and x0 pushed; the far call; ADD SP,10 (its flags left); POP BP; RETF.
// The far call returns 1Dh bytes in, to the last five bytes' ADD SP, POP BP
// and RETF.
template <class P>
void surf_draw_object_box() {
    using namespace surf_redraw_detail;
    Here<P> R{P::Rid::surf_draw_object_box};
    R.enter(0);
    const uint16_t r = R.arg(0);
    const Ip drawn{uint16_t(R.entry + 0x1D)};
    R.block(13);
    cpu_regs.BX = r;
    // pushed from the last: the colour, the far corner less one, then y0, x0
    const uint16_t colour = R.arg(1);
    const uint16_t y1 = uint16_t(R.ds_word(uint16_t(r + Y1)) - 1);
    cpu_regs.AX = uint16_t(R.ds_word(uint16_t(r + X1)) - 1);
    const uint16_t y0 = R.ds_word(uint16_t(r + Y0));
    const uint16_t x0 = R.ds_word(uint16_t(r + X0));
    R.call_far(drawn, P::Rid::mod_draw_frame, x0, y0, cpu_regs.AX, y1, colour);
    R.block(3, drawn);
    kit_add16(uint16_t(cpu_regs.SP - 10), 10);
    R.leave_ret_far();
}

// Erases the objects from the back buffer: the areas they had when this
// buffer was last drawn, or the whole view (cut to the buffer's edges) when
// a full redraw is pending or there are no objects.
template <class P>
void surf_restore_object_backgrounds() {
    using namespace surf_redraw_detail;
    Here<P> R{P::Rid::surf_restore_object_backgrounds};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(6);  // PUSH BP; MOV BP,SP; PUSH SI; PUSH DI; PUSH CS and the near call
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(4);  // MOV AX with the view's Rect; PUSH AX; PUSH CS and the near call
    R.call_far(P::Rid::surf_clip_to_rect, P::ds::view_rect);
    R.block(7);  // ADD SP,2; the parity word doubled; the two tests and their jumps
    if (R.ds_word(per_buffer(R, P::ds::full_redraw)) == 0 && R.ds_word(P::ds::object_count) != 0) {
        R.block(2);  // PUSH CS and the near call
        R.call_far(P::Rid::surf_reset_update_list);
        R.block(4);  // both words pushed, the flags first; PUSH CS and the near call
        const uint16_t flags = R.ds_word(P::ds::old_object_flags);
        const uint16_t rects = R.ds_word(P::ds::old_object_rects);
        R.call_far(P::Rid::surf_collect_dirty_rects, rects, flags);
        R.block(4);  // ADD SP,4; the entry and the index set; the jump to the test
        uint16_t e = P::ds::update_list;
        // The count's test at the foot, reached first by the JMP: each JL
        // taken into a pass is its poll, the first pass's included.
        for (uint16_t k = 0;; k++) {
            R.block(2);
            if (!(int16_t(k) < int16_t(R.ds_word(P::ds::update_count)))) break;
            R.poll();
            R.block(5);  // the colour (from the frame) and the entry pushed; PUSH CS and the near call
            const uint16_t colour = R.arg(0);
            R.call_far(P::Rid::surf_restore_rect, e, colour);
            R.block(3);  // ADD SP,4; the entry and the index stepped
            e = uint16_t(e + RECT);
        }
        R.block(1);  // the jump to the last clip
    } else {
        R.block(2);  // the test of view_surface_present and its jump
        if (R.ds_word(P::ds::view_surface_present) != 0) {
            surf_edges::clip_window_to_surface(R);
            R.block(6);
            // The bitmap's pointer read as it is pushed: segment word, then offset.
            const Far c = R.ds_far(P::ds::view_buffer);
            const uint16_t seg = R.word_at(c.seg, uint16_t(c.off + 2));
            R.call_far(P::Rid::gfx_draw_bitmap, Far{R.word_at(c.seg, c.off), seg});
            R.block(2);  // ADD SP,4; the jump to the last clip
        } else {
            surf_edges::clip_window_to_surface(R);
            R.block(2);
            const uint16_t colour = R.arg(0);
            R.call_far(P::Rid::gfx_clear_clip_window, colour);
            R.block(1);  // ADD SP,2
        }
    }
    R.block(4);  // MOV AX with the view's Rect; PUSH AX; PUSH CS and the near call
    R.call_far(P::Rid::surf_clip_to_rect, P::ds::view_rect);
    R.block(5);  // ADD SP,2; POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Brings the frame's changes to the screen (the whole paged buffer, the
// whole view, or the old and new object areas sorted top first), then
// advances the Rect sets.
template <class P>
void surf_redraw_objects() {
    using namespace surf_redraw_detail;
    Here<P> R{P::Rid::surf_redraw_objects};
    // Frame: index array at -96, key array at -192, counter, list and index pointers below.
    constexpr int INDEX = -96, KEYS = -192, COUNTER = -194, LIST_PTR = -196, INDEX_PTR = -198;
    R.enter(198);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; SUB SP,198; PUSH SI; PUSH DI; the list pointer's
    // and dirty_union_valid's stores; PUSH CS and the near call.
    R.block(9);
    R.set_local(LIST_PTR, P::ds::update_list);  // the list's first entry, before any entry is taken
    R.set_ds_word(P::ds::dirty_union_valid, 0);
    R.call_far(P::Rid::surf_select_screen);
    if constexpr (has_outlines<P>) R.block(2);  // the test of outline_updates and its jump
    if (outline_updates(R)) {
        R.block(6);  // MOV AX,15; PUSH AX; MOV AX with dirty_union; PUSH AX; PUSH CS and the near call
        R.call_far(P::Rid::surf_draw_object_box, P::ds::dirty_union, uint16_t(15));
        R.block(1);  // ADD SP,4
    }
    R.block(4);  // both words pushed; PUSH CS and the near call
    const uint16_t flags = R.ds_word(P::ds::cur_object_flags);  // pushed first
    const uint16_t rects = R.ds_word(P::ds::cur_object_rects);
    R.call_far(P::Rid::surf_align_rect_list, rects, flags);
    R.block(3);  // ADD SP,4; the test of flip_present and its jump
    if (R.ds_word(P::ds::flip_present) != 0) {
        R.block(1);  // the far call
        R.call_far(P::Rid::mod_show_backbuffer);
        R.block(10);
        clear_buffer_words(R);
        if (flip(R, P::ds::buffer_parity) != 0) {
            R.block(5);  // rect_set_toggle's test, the value and its store
            flip(R, P::ds::rect_set_toggle);
        }
        R.block(1);  // the jump to the outlines' test
    } else {
        R.block(6);
        if (R.ds_word(per_buffer(R, P::ds::full_redraw)) != 0 || R.ds_word(P::ds::object_count) == 0) {
            R.block(4);  // MOV AX with the view's Rect; PUSH AX; PUSH CS and the near call
            R.call_far(P::Rid::surf_copy_back_buffer_rect, P::ds::view_rect);
            R.block(2);  // ADD SP,2; the jump to the flags' clear
        } else {
            R.block(4);  // both words pushed; PUSH CS and the near call
            const uint16_t cur_flags = R.ds_word(P::ds::cur_object_flags);  // pushed first
            const uint16_t cur_rects = R.ds_word(P::ds::cur_object_rects);
            R.call_far(P::Rid::surf_collect_dirty_rects, cur_rects, cur_flags);
            R.block(3);  // ADD SP,4; the counter's clear; the jump to the test
            // The count's test at the foot (MOV AX,[BP-194], CMP AX with the
            // count, JL), reached first by the JMP: each JL taken into a
            // pass is its poll, the first pass's included.
            for (R.set_local(COUNTER, 0);; R.set_local(COUNTER, uint16_t(R.local(COUNTER) + 1))) {
                R.block(3);
                const int16_t counter = int16_t(R.local(COUNTER));  // MOV AX, then CMP with the count
                if (!(counter < int16_t(R.ds_word(P::ds::update_count)))) break;
                R.poll();
                // MOV BX,AX, SHL BX,1 and the index's store; BX to 8i in SI
                // (MOV and two SHL), the entry's y0, NEG and the key's store;
                // the counter's INC. The counter stays in AX from the test.
                R.block(10);
                const uint16_t i = uint16_t(counter);
                R.set_local(INDEX + 2 * i, i);
                R.set_local(KEYS + 2 * i, uint16_t(-R.ds_word(uint16_t(P::ds::update_list + RECT * i + Y0))));
            }
            // Both arrays' addresses and the count pushed (LEA and PUSH
            // each); the far call.
            R.block(6);
            R.call_far(P::Rid::mod_shell_sort, R.ds_word(P::ds::update_count), R.local_addr(KEYS), R.local_addr(INDEX));
            R.block(9);  // ADD SP,6; the union's four stores; the index pointer's set; the counter's clear and jump
            R.set_ds_word(uint16_t(P::ds::dirty_union + Y0), 9999);
            R.set_ds_word(uint16_t(P::ds::dirty_union + X0), 9999);
            R.set_ds_word(uint16_t(P::ds::dirty_union + Y1), 0);
            R.set_ds_word(uint16_t(P::ds::dirty_union + X1), 0);
            R.set_local(INDEX_PTR, R.local_addr(INDEX));
            // The count's test at the foot (three), reached first by the JMP:
            // each JL taken into a pass is its poll, the first's included.
            for (R.set_local(COUNTER, 0);; R.set_local(COUNTER, uint16_t(R.local(COUNTER) + 1))) {
                R.block(3);
                const int16_t counter = int16_t(R.local(COUNTER));  // MOV AX, then CMP with the count
                if (!(counter < int16_t(R.ds_word(P::ds::update_count)))) break;
                R.poll();
                // The index pointer and its word loaded, MOV CL,3 and SHL, the
                // list's base added, the entry's store and PUSH AX; PUSH CS
                // and the near call.
                // The entry is pushed from AX, where it was made for its store.
                R.block(9);
                const uint16_t entry = uint16_t(P::ds::update_list + RECT * R.ds_word(R.local(INDEX_PTR)));
                R.set_local(LIST_PTR, entry);
                R.call_far(P::Rid::surf_copy_back_buffer_rect, entry);
                R.block(7);  // ADD SP,2; MOV AX with dirty_union; PUSH AX; the entry; PUSH AX; PUSH CS and the near call
                R.call_far(P::Rid::surf_rect_union, P::ds::dirty_union, R.local(LIST_PTR), P::ds::dirty_union);
                R.block(1);  // ADD SP,6
                if constexpr (has_outlines<P>) R.block(2);  // the test of outline_updates and its jump
                if (outline_updates(R)) {
                    R.block(6);  // the counter plus 1 pushed; the entry pushed; PUSH CS and the near call
                    const uint16_t number = uint16_t(R.local(COUNTER) + 1);  // pushed before the entry
                    R.call_far(P::Rid::surf_draw_object_box, R.local(LIST_PTR), number);
                    R.block(1);  // ADD SP,4
                }
                R.block(2);  // the index pointer's and the counter's steps
                R.set_local(INDEX_PTR, uint16_t(R.local(INDEX_PTR) + 2));
            }
            R.block(3);  // align_target's store; PUSH CS and the near call
            R.set_ds_word(P::ds::align_target, P::ds::dirty_union);
            R.call_far(P::Rid::surf_align_rect);
            R.block(4);  // MOV AX with dirty_union; PUSH AX; PUSH CS and the near call
            R.call_far(P::Rid::surf_clamp_rect_to_view, P::ds::dirty_union);
            R.block(2);  // ADD SP,2; the valid word's store
            R.set_ds_word(P::ds::dirty_union_valid, 1);
        }
        R.block(8);
        clear_buffer_words(R);
        flip(R, P::ds::rect_set_toggle);
    }
    if constexpr (has_outlines<P>) R.block(2);  // the test of outline_objects and its jump
    if (outline_objects(R)) {
        R.block(2);  // the index's clear and the jump to the test
        // The count's test at the foot, reached first by the JMP: each JL
        // taken into a pass is its poll, the first pass's included.
        for (uint16_t i = 0;; i++) {
            R.block(2);
            if (!(int16_t(i) < int16_t(R.ds_word(P::ds::object_count)))) break;
            R.poll();
            R.block(4);
            if (R.ds_word(uint16_t(R.ds_word(P::ds::cur_object_flags) + 2 * i)) != 0) {
                R.block(8);  // i + 1 pushed; the Rect's address made and pushed; PUSH CS and the near call
                R.call_far(P::Rid::surf_draw_object_box, uint16_t(R.ds_word(P::ds::cur_object_rects) + RECT * i),
                           uint16_t(i + 1));
                R.block(1);  // ADD SP,4
            }
            R.block(1);  // the index's step
        }
    }
    R.block(2);  // PUSH CS and the near call
    R.call_far(P::Rid::surf_swap_object_rects);
    R.block(5);  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Clips to the view, then to dirty_union when the last redraw built it and
// no full or static redraw is pending on this buffer.
// Each clip is the module's call of a Rect's address: MOV AX with it, PUSH
// AX, PUSH CS and the near call, ADD SP,2. Each test that fails goes to the
// far return.
template <class P>
void surf_clip_to_view_inner() {
    using namespace surf_redraw_detail;
    Here<P> R{P::Rid::surf_clip_to_view_inner};
    auto clip = [&](uint16_t rect) {
        R.block(4);
        cpu_regs.AX = rect;
        R.call_far(P::Rid::surf_clip_to_rect, cpu_regs.AX);
    };
    auto out = [&] {
        R.block(1);
        R.ret_far();
    };
    clip(P::ds::view_rect);
    R.block(3);  // ADD SP,2; the test of dirty_union_valid and its jump
    if (R.ds_word(P::ds::dirty_union_valid) == 0) return out();
    R.block(4);  // the parity word doubled, the test of objects_redraw and its jump
    const uint16_t bx = parity_bx(R);  // kept for both tests
    if (R.ds_word(uint16_t(P::ds::objects_redraw + bx)) != 0) return out();
    R.block(2);
    if (R.ds_word(uint16_t(P::ds::full_redraw + bx)) != 0) return out();
    R.block(2);
    if (R.ds_word(P::ds::object_count) == 0) return out();
    clip(P::ds::dirty_union);
    R.block(1);  // ADD SP,2
    out();
}
