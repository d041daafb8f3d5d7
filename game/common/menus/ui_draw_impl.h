// Drawing the widgets (see ui_draw.h). Included only by the module file that
// instantiates it.
#pragma once

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/geometry/surf_edges.h"
#include "game/common/glyph_room.h"
#include "game/common/menus/ui_draw.h"
#include "game/common/menus/ui_points.h"
#include "game/common/menus/ui_slider_long.h"
#include "game/common/menus/ui_widget.h"
#include "game/common/pack_room.h"

namespace ui_draw_detail {

using namespace ui_widget;

constexpr uint16_t PRESSED_LOOK = 8;  // byte of a button's data block
constexpr uint16_t RADIO_SELECTED = 16, CHECK_STATE = 16, SELECT3_STATE = 24, SELECT4_STATE = 32;
constexpr uint16_t STIPPLE_PATTERN = 0x33CC;
constexpr uint16_t SAVE_BLOCK = 60;  // bytes of the drawing contexts' save block
// The slider's frame below SI and DI: the buffer at [BP-8]/[BP-6], the strip
// width at [BP-10], the work value at [BP-14]/[BP-12], the save block under.
constexpr int SLIDER_BUFFER = -8, SLIDER_STRIP = -10, SLIDER_WORK = -14, SLIDER_SAVE = -74;
constexpr uint16_t SLIDER_LOCALS = SAVE_BLOCK + 10;
constexpr uint16_t SLIDER_ROWS = 7, BUFFER_ARG = 15;
constexpr uint16_t BMP_HOT_X = 4, BMP_HOT_Y = 6;
constexpr uint16_t FOCUS_REPEAT_FIRST = 40, FOCUS_REPEAT = 20;
constexpr int16_t PROBE_STEPS = 40;
constexpr int16_t SCREEN_RIGHT = 319, SCREEN_BOTTOM = 199;
constexpr uint16_t MAX_DIRECTION = 10;

template <class P>
uint16_t screen(const auto& R) {
    return R.ds_word(P::ds::ui_screen);
}
template <class P>
uint16_t record(const auto& R, uint16_t n) {
    return uint16_t(R.ds_word(uint16_t(screen<P>(R) + SCR_TABLE)) + REC_SIZE * n);
}

// Picture k of a data block to the bitmap call at (x, y), its pointer pushed as it is.
template <class P>
void call_picture(Here<P>& R, uint16_t data, uint16_t k) {
    const uint16_t slot = uint16_t(data + PIC_SIZE * k + PIC_POINTER);
    R.block(5);  // y and x pushed from the frame, the pointer's two words pushed; CALL
    const uint16_t y = R.arg(2);
    const uint16_t x = R.arg(1);
    R.call_far(P::Rid::gfx_draw_rle_bitmap_at, pushed_ds_far(R, slot), x, y);
    R.block(1);  // ADD SP
}

// The drawers of pictures by a state byte: picture `state` when it is
// below `states`, nothing otherwise. The states are tested in order from 0,
// a compare and its jump each; a state that draws jumps back from the tests
// to the one drawing call: a poll point. The picture's pointer is pushed
// untested: a 0:0 one (a name the archive lacked) goes to the drawer as it is.
template <class P>
void state_drawer(Here<P>& R, uint16_t state_at, uint8_t states) {
    R.enter(0);
    // PUSH BP, MOV BP,SP; the data pointer and the state byte loaded; the
    // jump over the drawing call to the tests that stand after it.
    R.block(5);
    uint16_t data = R.arg(0);
    uint8_t s = R.ds_byte(uint16_t(data + state_at));
    R.block(2u * (s < states ? s + 1u : states));
    if (s < states) {
        R.poll();
        call_picture(R, data, s);
    }
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

// A button's picture, or only the outline of its area while its pressed
// look is set. The pointer is not tested: a 0:0 one goes to the drawer as it
// is, and the outline takes its size from the words at 0:0.
template <class P>
void picture_drawer(Here<P>& R) {
    R.enter(0);
    // PUSH BP, MOV BP,SP; the data pointer loaded; the pressed look's
    // compare with 0 and its jump.
    R.block(5);
    uint16_t data = R.arg(0);
    if (R.ds_byte(uint16_t(data + PRESSED_LOOK)) == 0) {
        call_picture(R, data, 0);
    } else {
        // The pointer loaded into ES:BX (LES, offset word first) for the
        // header: the height pushed, the width multiplied and pushed, y and
        // x pushed; PUSH CS and the near CALL; the JMP past the drawing.
        R.block(10);
        const Far header = R.ds_far(uint16_t(data + PIC_POINTER));
        cpu_regs.ES = header.seg, cpu_regs.BX = header.off;
        const uint16_t h = R.word_at(header.seg, uint16_t(header.off + BMP_HEIGHT));
        const uint16_t width = R.word_at(header.seg, uint16_t(header.off + BMP_WIDTH));
        const auto w = uint16_t(uint32_t(width) * R.ds_word(P::ds::pixel_scale_x));
        const uint16_t y = R.arg(2);
        const uint16_t x = R.arg(1);
        R.call_far(P::Rid::ui_draw_box_outline, x, y, w, h);
        R.block(1);  // ADD SP
    }
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

// Whether one of the knob's bitmaps, laid with its hot spot at (x, y), stays
// in the block of the slider's buffer (its context at `buffer`). The
// unclipped entries lay each of the bitmap's rows from its row's word in the
// buffer's row table plus the corner's byte column (one byte more where the
// corner falls inside a byte), on each of the buffer's planes, with no look
// at its edges: a part past an edge runs on into the row beside it, as the
// game lays it. Only a value that other code put far outside the slider's
// range takes the knob past the block, over what lies beside it: the run
// stops there, named. Rows past the buffer's table are the entries' own
// damaged-file stop; a buffer in no block is laid as the game lays it.
// Measured on the host through the peek, charging and reading nothing.
template <class P>
void check_knob_room(const Here<P>& R, Far bmp, uint16_t x, uint16_t y, Far buffer, uint16_t bufw) {
    using H = Here<P>;
    auto cell = [buffer](uint16_t f) { return H::peek_word(buffer.seg, uint16_t(buffer.off + f)); };
    auto head = [](Far at, uint16_t f) { return H::peek_word(at.seg, uint16_t(at.off + f)); };
    const Far bitmap{cell(draw_ctx::bitmap_offset), cell(draw_ctx::target_segment)};
    const pack_room::Block b = pack_room::block_of<P>(bitmap);
    if (b.descriptor == 0) return;
    const auto corner = uint16_t(x - head(bmp, BMP_HOT_X));
    const auto top = int16_t(uint16_t(y - head(bmp, BMP_HOT_Y)));
    const uint32_t rows = glyph_room::rows_above_one(head(bmp, BMP_HEIGHT)), table_rows = head(bitmap, BMP_HEIGHT);
    if (top < 0 || top + rows > table_rows) return;
    constexpr uint8_t shift = surf_edges::width_shift<P>();
    const auto column = uint16_t(int16_t(corner) >> shift);
    const uint32_t bytes = head(bmp, BMP_WIDTH) + ((corner & ((1u << shift) - 1)) != 0 ? 1 : 0);
    uint32_t planes = 1;
    if constexpr (requires { P::surf_buffer_planes; }) planes = P::surf_buffer_planes;
    const uint32_t plane = head(bitmap, BMP_WIDTH) * table_rows;
    const uint32_t plane_paragraphs = (plane + ((0u - plane) & 15)) >> 4;  // each plane padded to a paragraph
    const uint16_t table = cell(draw_ctx::row_table);
    const bool fits = pack_room::spans_inside(b, planes * rows, bytes, [&](uint32_t k) {
        const uint32_t p = k / rows, r = k % rows;
        return Far{uint16_t(H::peek_word(buffer.seg, uint16_t(table + 2 * (top + r))) + column),
                   uint16_t(bitmap.seg + p * plane_paragraphs)};
    });
    if (!fits) R.index_past_table("the slider's buffer", "knob column", corner, bufw);
}

// ANDs or ORs one of the knob's bitmaps (its far pointer at DS:pointer) into
// the slider's buffer with its hot spot at (x, y), through the unclipped
// entry the game calls.
template <class P>
void knob_part(Here<P>& R, typename P::Rid id, uint16_t pointer, uint16_t x, uint16_t y, Far buffer, uint16_t bufw) {
    const Far seen{Here<P>::peek_word(cpu_regs.DS, pointer), Here<P>::peek_word(cpu_regs.DS, uint16_t(pointer + 2))};
    check_knob_room(R, seen, x, y, buffer, bufw);
    // y moved and pushed, x worked out and pushed, the pointer's two words
    // pushed from DS (segment word first); CALL.
    R.block(8);
    R.call_far(id, pushed_ds_far(R, pointer), x, y);
    R.block(1);  // ADD SP
}

}  // namespace ui_draw_detail

template <class P>
void ui_draw_all_widgets() {
    using namespace ui_draw_detail;
    Here<P> R{P::Rid::ui_draw_all_widgets};
    R.enter(4);  // a frame of two words
    // PUSH BP, MOV BP,SP, SUB SP; the screen loaded and its two words and
    // the choice cleared; the count started at 1; CALL.
    R.block(9);
    uint16_t s = screen<P>(R);
    R.set_ds_word(uint16_t(s + SCR_CHOICE_TAKEN), 0);
    R.set_ds_word(uint16_t(s + SCR_CHOICE_READY), 0);
    R.set_ds_word(P::ds::ui_choice, 0);
    R.call_far(P::Rid::ui_mouse_hide);
    for (uint16_t n = 1;; n++) {
        R.block(4);
        if (int16_t(n) >= int16_t(R.ds_word(uint16_t(screen<P>(R) + SCR_COUNT)))) break;
        // The record's address worked out (14 moved in, the IMUL, the
        // screen's table loaded and added), the byte's store; the number
        // pushed, PUSH CS, CALL.
        R.block(9);
        R.set_ds_byte(uint16_t(record<P>(R, n) + REC_PRESSED), 0);
        R.call_far(P::Rid::ui_draw_widget, n);
        R.block(3);  // ADD SP, INC, the jump back
        R.poll();
    }
    R.block(1);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void ui_draw_widget() {
    using namespace ui_draw_detail;
    Here<P> R{P::Rid::ui_draw_widget};
    R.enter_saving(8, Reg::SI, Reg::DI);  // and a frame of four words
    R.block(6);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP; CALL
    R.call_far(P::Rid::ui_mouse_hide);
    // The record's address (14 moved in, the IMUL, the screen's table
    // loaded and added into the register that keeps it), the data word's
    // load; the record pushed; PUSH CS, CALL.
    R.block(9);
    const uint16_t rec = record<P>(R, R.arg(0));
    uint16_t data = R.ds_word(uint16_t(rec + REC_DATA));
    R.call_far(P::Rid::ui_widget_rect, rec);
    uint8_t kind = R.ds_byte(uint16_t(rec + REC_KIND));
    // ADD SP; the kind byte loaded and zero-extended, less 1 and compared
    // with 9 unsigned, the JA past the drawers; within the table SHL and the
    // jump through it.
    R.block(kind >= 1 && kind <= 10 ? 8 : 6);
    // The corner's two words pushed from memory, y first (for the slider
    // each loaded, 5 added and pushed), the data pushed; PUSH CS, CALL.
    auto drawer = [&](typename P::Rid id, uint16_t add) {
        R.block(id == P::Rid::ui_draw_slider_widget ? 9 : 5);
        const uint16_t y0 = R.ds_word(P::ds::ui_rect_y0);
        const uint16_t x0 = R.ds_word(P::ds::ui_rect_x0);
        R.call_far(id, data, uint16_t(x0 + add), uint16_t(y0 + add));
        R.block(1);  // ADD SP
    };
    switch (kind) {
    case KIND_FRAME:
    case KIND_BUTTON: drawer(P::Rid::ui_draw_picture_widget, 0); break;
    case KIND_SLIDER: drawer(P::Rid::ui_draw_slider_widget, 5); break;
    case KIND_RADIO: drawer(P::Rid::ui_draw_radio_widget, 0); break;
    case KIND_QUICK_BUTTON: drawer(P::Rid::ui_draw_picture_widget_alt, 0); break;
    case KIND_CHECK: drawer(P::Rid::ui_draw_toggle_widget, 0); break;
    case KIND_SELECT3: drawer(P::Rid::ui_draw_three_state_widget, 0); break;
    case KIND_SELECT4: drawer(P::Rid::ui_draw_four_state_widget, 0); break;
    default: break;  // a spacer, a text field, no widget, a kind past the table
    }
    // The focus frame, else the slider's and the text field's own: N loaded,
    // the screen loaded, the compare with the focus and its jump; for the
    // focused widget the blink's compare and jump; then the focus colour's
    // load and the jump to the frame, or the kind's compares with 3 and 5 and
    // their jumps as far as the one that matches (the slider's colour loaded
    // and the jump, the text field's 0).
    const uint16_t n = R.arg(0);
    const bool is_focus = n == R.ds_word(uint16_t(screen<P>(R) + SCR_FOCUS));
    const bool blinking = is_focus && int16_t(R.ds_word(P::ds::ui_blink)) > 0;
    R.block(4 + (is_focus ? 2 : 0) + (blinking ? 2 : kind == KIND_TEXT_FIELD ? 5 : 4));
    bool framed = true;
    uint16_t colour = 0;
    if (blinking)
        colour = R.ds_word(P::ds::ui_focus_colour);
    else if (kind == KIND_SLIDER)
        colour = R.ds_word(uint16_t(data + SL_BACKGROUND));
    else if (kind == KIND_TEXT_FIELD)
        colour = 0;
    else
        framed = false;
    auto x1 = [&] { return uint16_t(R.ds_word(P::ds::ui_rect_x1) - 1); };
    auto y1 = [&] { return uint16_t(R.ds_word(P::ds::ui_rect_y1) - 1); };
    if (framed) {
        // The colour pushed, each far corner loaded, less 1 and pushed, the
        // near corner's words pushed; CALL.
        R.block(10);
        const uint16_t far_y = y1();
        const uint16_t far_x = x1();
        const uint16_t near_y = R.ds_word(P::ds::ui_rect_y0);
        const uint16_t near_x = R.ds_word(P::ds::ui_rect_x0);
        R.call_far(P::Rid::mod_draw_frame, near_x, near_y, far_x, far_y, colour);
        R.block(1);  // ADD SP
    }
    R.block(3);
    if (R.ds_byte(uint16_t(rec + REC_DISABLED)) != 0) {
        // The corners loaded, the far ones less 1; eleven words pushed, the
        // pattern and the count each moved first; CALL.
        // Each corner is loaded once into a register, the colour pushed from
        // memory after the corners.
        R.block(20);
        const uint16_t rx0 = R.ds_word(P::ds::ui_rect_x0), ry0 = R.ds_word(P::ds::ui_rect_y0);
        const uint16_t rx1 = x1(), ry1 = y1();
        const uint16_t colour_word = R.ds_word(P::ds::ui_stipple_colour);
        R.call_far(P::Rid::poly_fill_pattern_args, STIPPLE_PATTERN, colour_word, uint16_t(4), rx0, ry0, rx1, ry0, rx1,
                   ry1, rx0, ry1);
        R.block(1);  // ADD SP
    }
    R.block(1);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(5);  // POP DI, POP SI, MOV SP,BP, POP BP, RETF
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

template <class P>
void ui_draw_picture_widget() {
    Here<P> R{P::Rid::ui_draw_picture_widget};
    ui_draw_detail::picture_drawer(R);
}

template <class P>
void ui_draw_radio_widget() {
    using namespace ui_draw_detail;
    Here<P> R{P::Rid::ui_draw_radio_widget};
    R.enter(0);
    // The frame, the data pointer; the selected byte's compare with 0 and
    // its jump to the picture's address. The picture's pointer is pushed
    // untested: a 0:0 one goes to the drawer as it is.
    R.block(4 + 2);
    uint16_t data = R.arg(0);
    const uint8_t selected = R.ds_byte(uint16_t(data + RADIO_SELECTED));  // tested before the pushes
    call_picture(R, data, selected != 0 ? 1 : 0);
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void ui_draw_picture_widget_alt() {
    Here<P> R{P::Rid::ui_draw_picture_widget_alt};
    ui_draw_detail::picture_drawer(R);
}

template <class P>
void ui_draw_toggle_widget() {
    Here<P> R{P::Rid::ui_draw_toggle_widget};
    ui_draw_detail::state_drawer(R, ui_draw_detail::CHECK_STATE, 2);
}

template <class P>
void ui_draw_three_state_widget() {
    Here<P> R{P::Rid::ui_draw_three_state_widget};
    ui_draw_detail::state_drawer(R, ui_draw_detail::SELECT3_STATE, 3);
}

template <class P>
void ui_draw_four_state_widget() {
    Here<P> R{P::Rid::ui_draw_four_state_widget};
    ui_draw_detail::state_drawer(R, ui_draw_detail::SELECT4_STATE, 4);
}

template <class P>
void ui_draw_slider_widget() {
    using namespace ui_draw_detail;
    Here<P> R{P::Rid::ui_draw_slider_widget};
    // Locals under the saved SI and DI: the buffer's far pointer, the strip
    // width, the knob's 32-bit work value, the save block below them.
    R.enter_saving(SLIDER_LOCALS, Reg::SI, Reg::DI);
    uint16_t save = R.local_addr(SLIDER_SAVE);
    R.block(8);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP; the block's LEA and PUSH; CALL
    R.call_far(P::Rid::surf_save_contexts, save);
    // ADD SP; the data's offset loaded, the width loaded, rounded and kept;
    // two constants moved and pushed, the width pushed; CALL.
    R.block(12);
    uint16_t data = R.arg(0);
    uint16_t w = R.ds_word(uint16_t(data + SL_TRACK_WIDTH));
    auto bufw = uint16_t((w & 0xFFF8) + 8);
    R.set_local(SLIDER_STRIP, bufw);
    R.call_far(P::Rid::surf_create_buffer, bufw, SLIDER_ROWS, BUFFER_ARG);
    Far buffer = dx_ax_far();
    R.set_local(SLIDER_BUFFER, buffer.off);
    R.set_local(SLIDER_BUFFER + 2, buffer.seg);
    R.block(6);  // ADD SP; the buffer's two stores; its two words pushed; CALL
    R.call_far(P::Rid::surf_select_context, buffer);
    R.block(4);  // ADD SP; the data's word pushed through BX; CALL
    R.call_far(P::Rid::gfx_clear_clip_window, R.ds_word(uint16_t(data + SL_BACKGROUND)));
    // ADD SP; the colour pushed, the height moved and pushed, the width
    // plus 4 worked out and pushed, the corner's two moved and pushed; CALL.
    R.block(12);
    R.call_far(P::Rid::mod_draw_frame, uint16_t(2), uint16_t(2), uint16_t(w + 4), uint16_t(4),
               R.ds_word(P::ds::ui_track_inner_colour));
    R.block(12);
    R.call_far(P::Rid::mod_draw_frame, uint16_t(1), uint16_t(1), uint16_t(w + 5), uint16_t(5),
               R.ds_word(P::ds::ui_track_outer_colour));
    // The knob's offset: (value - min) x (width - 1) / (max - min), 32-bit,
    // multiplied and divided in place in the frame's long.
    // ADD SP; the value and the low end each loaded and sign-extended (CWD),
    // the first pair moved aside, SUB and SBB, the long's two stores.
    R.block(11);
    auto v = int16_t(R.ds_word(uint16_t(data + SL_VALUE))), lo = int16_t(R.ds_word(uint16_t(data + SL_MIN)));
    R.set_local_dword(SLIDER_WORK, uint32_t(int32_t(v) - int32_t(lo)));
    ui_slider_long::times(R, SLIDER_WORK, int16_t(uint16_t(w - 1)));
    R.block(2);
    auto hi = int16_t(R.ds_word(uint16_t(data + SL_MAX)));
    auto k = ui_slider_long::over(R, SLIDER_WORK, int16_t(uint16_t(hi - lo)));
    R.block(3);
    R.set_ds_word(uint16_t(data + SL_KNOB), k);
    knob_part(R, P::Rid::gfx_and_bitmap_hotspot_at, P::ds::knob_mask, uint16_t(k + 3), uint16_t(3), buffer, bufw);
    knob_part(R, P::Rid::gfx_or_bitmap_hotspot_at, P::ds::knob_image, uint16_t(k + 3), uint16_t(3), buffer, bufw);
    R.block(3);  // the block's LEA and PUSH, CALL
    R.call_far(P::Rid::surf_restore_contexts, save);
    // ADD SP; y and x each loaded, less 3 and pushed; the buffer's bitmap
    // read through ES and its two words pushed; CALL.
    R.block(12);
    const auto top = uint16_t(R.arg(2) - 3);  // pushed first
    const auto left = uint16_t(R.arg(1) - 3);
    buffer = R.local_far(SLIDER_BUFFER);
    const Far bitmap = pushed_far_at(R, buffer.seg, buffer.off);
    R.call_far(P::Rid::gfx_draw_bitmap_fast_at, bitmap, left, top);
    R.block(4);  // ADD SP; the buffer's two words pushed from the frame; CALL
    R.call_far(P::Rid::res_release, pushed_local_far(R, SLIDER_BUFFER));
    R.block(6);  // ADD SP, POP DI, POP SI, MOV SP,BP, POP BP, RETF
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

template <class P>
void ui_draw_box_outline() {
    Here<P> R{P::Rid::ui_draw_box_outline};
    R.enter(0);
    // PUSH BP, MOV BP,SP; the colour pushed; each far corner worked out
    // (a load, an add, a DEC) and pushed; the near corner pushed; CALL.
    // With ADD SP, POP BP, RETF and the pad those fill the 40 bytes to the
    // next entry, so the call returns 22h bytes in.
    const Ip back{uint16_t(R.entry + 0x22)};
    R.block(14);
    const uint16_t outline = R.ds_word(P::ds::ui_outline_colour);
    uint16_t bottom = R.arg(1);
    bottom = uint16_t(bottom + R.arg(3) - 1);
    uint16_t right = R.arg(0);
    right = uint16_t(right + R.arg(2) - 1);
    const uint16_t y = R.arg(1);
    const uint16_t x = R.arg(0);
    R.call_far(back, P::Rid::mod_draw_frame, x, y, right, bottom, outline);
    R.block(3, back);  // ADD SP, POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void ui_step_focus() {
    using namespace ui_draw_detail;
    Here<P> R{P::Rid::ui_step_focus};
    R.enter_saving(2, Reg::SI, Reg::DI);
    R.set_local(-6, 0);  // steps
    R.block(7);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP; the count's store; CALL FAR
    R.call_far(P::Rid::ui_read_joystick_axis);
    R.block(4);
    R.set_ds_word(P::ds::ui_direction, cpu_regs.AX);
    // A value above 10 (signed) is no direction, before the tables are read;
    // one below 0 indexes the tables as it stands.
    if (int16_t(R.ds_word(P::ds::ui_direction)) > int16_t(MAX_DIRECTION)) R.set_ds_word(P::ds::ui_direction, 0);
    auto dir = [&] { return R.ds_word(P::ds::ui_direction); };
    auto step_x = [&] { return int8_t(R.ds_byte(uint16_t(P::ds::ui_focus_step_x + dir()))); };
    auto step_y = [&] { return int8_t(R.ds_byte(uint16_t(P::ds::ui_focus_step_y + dir()))); };
    R.block(6);
    if (step_x() == 0 && step_y() == 0) R.set_ds_word(P::ds::ui_direction, 0);
    uint16_t result = 0xFFFF;
    R.block(2);
    if (dir() == 0) {
        R.block(2);
        R.set_ds_word(P::ds::ui_focus_held, 0);
        R.set_ds_word(P::ds::ui_focus_first_repeat, 0);
    } else {
        [&] {
            // Repeat timing: at once, then after more than 40 ticks, then every 20.
            R.block(4);
            uint16_t now = R.ds_word(P::ds::tick_stamp);
            if (R.ds_word(P::ds::ui_focus_held) == 0) {
                R.block(2);
                R.set_ds_word(P::ds::ui_focus_held, 1);
                R.set_ds_word(P::ds::ui_focus_first_repeat, 1);
            }
            // The first repeat's wait: while its word is 1, or where the
            // program says so, while it is not 0.
            // Each wait: the first repeat's word compared and its jump; the
            // stamp loaded, the wait added, the tick (read once, in its
            // register) subtracted and the sign's jump.
            else if (const uint16_t first = R.ds_word(P::ds::ui_focus_first_repeat);
                     requires { requires P::ui_focus_first_repeat_while_set; } ? first != 0 : first == 1) {
                R.block(5);
                if (uint16_t(R.ds_word(P::ds::ui_focus_stamp) + FOCUS_REPEAT_FIRST - now) <= 0x7FFF) return;
                R.block(1);  // the word cleared
                R.set_ds_word(P::ds::ui_focus_first_repeat, 0);
            } else {
                R.block(5);
                if (uint16_t(R.ds_word(P::ds::ui_focus_stamp) + FOCUS_REPEAT - now) <= 0x7FFF) return;
            }
            // The probe starts at the focused record's centre and walks: the
            // stamp's copy; the record's address (the screen loaded, 14 moved
            // in, the IMUL of the focus, the table loaded and added); for
            // each axis the edge loaded, the far edge added, halved toward
            // zero (CWD, SUB, SAR) and stored.
            R.block(19);
            R.set_ds_word(P::ds::ui_focus_stamp, now);
            uint16_t f = record<P>(R, R.ds_word(uint16_t(screen<P>(R) + SCR_FOCUS)));
            auto half = [](uint16_t a, uint16_t b) { return uint16_t(int16_t(uint16_t(a + b)) / 2); };
            const uint16_t x0 = R.ds_word(uint16_t(f + REC_X));
            R.set_ds_word(P::ds::mouse_x, half(x0, R.ds_word(uint16_t(f + REC_RIGHT))));
            const uint16_t y0 = R.ds_word(uint16_t(f + REC_Y));
            R.set_ds_word(P::ds::mouse_y, half(y0, R.ds_word(uint16_t(f + REC_BOTTOM))));
            for (;;) {
                // The step is added in place; a point off the screen is then
                // put back at the opposite edge.
                // The direction once to BX; each step byte then its word's ADD.
                const uint16_t d = dir();
                const int8_t dx = int8_t(R.ds_byte(uint16_t(P::ds::ui_focus_step_x + d)));
                R.set_ds_word(P::ds::mouse_x, uint16_t(R.ds_word(P::ds::mouse_x) + dx));
                const int8_t dy = int8_t(R.ds_byte(uint16_t(P::ds::ui_focus_step_y + d)));
                R.set_ds_word(P::ds::mouse_y, uint16_t(R.ds_word(P::ds::mouse_y) + dy));
                // The direction loaded, each step byte loaded, widened and
                // added in place; for each axis the compare of its word with
                // 0 and its jump, then the store and the jump past the other
                // test, or the word's compare with the far edge and its jump
                // (and the store); the count's step, compare and jump. The
                // charge looks ahead at the words through the peek.
                const auto wrap = [](int16_t v, int16_t edge) { return uint32_t(v < 0 || v > edge ? 5 : 4); };
                const int16_t seen_x = int16_t(Here<P>::peek_word(cpu_regs.DS, P::ds::mouse_x));
                const int16_t seen_y = int16_t(Here<P>::peek_word(cpu_regs.DS, P::ds::mouse_y));
                R.block(7 + wrap(seen_x, SCREEN_RIGHT) + wrap(seen_y, SCREEN_BOTTOM) + 3);
                if (int16_t(R.ds_word(P::ds::mouse_x)) < 0) R.set_ds_word(P::ds::mouse_x, uint16_t(SCREEN_RIGHT));
                else if (int16_t(R.ds_word(P::ds::mouse_x)) > SCREEN_RIGHT) R.set_ds_word(P::ds::mouse_x, 0);
                if (int16_t(R.ds_word(P::ds::mouse_y)) < 0) R.set_ds_word(P::ds::mouse_y, uint16_t(SCREEN_BOTTOM));
                else if (int16_t(R.ds_word(P::ds::mouse_y)) > SCREEN_BOTTOM) R.set_ds_word(P::ds::mouse_y, 0);
                auto steps = int16_t(R.local(-6) + 1);
                R.set_local(-6, uint16_t(steps));
                if (steps > PROBE_STEPS) return;
                R.block(2);  // PUSH CS, CALL
                R.call_far(P::Rid::ui_hit_test);
                // The answer's compare with -1 and its jump; past it the
                // screen loaded, the compare with the focus and its jump.
                R.block(cpu_regs.AX != 0xFFFF ? 5 : 4);
                if (cpu_regs.AX != 0xFFFF && cpu_regs.AX != R.ds_word(uint16_t(screen<P>(R) + SCR_FOCUS))) {
                    result = cpu_regs.AX;
                    return;
                }
                R.poll(ui_point<P>(R, &UiPoints::step_focus_loop));  // the stepping loop's head
            }
        }();
    }
    R.block(6);  // the answer in AX, POP DI, POP SI, MOV SP,BP, POP BP, RETF
    cpu_regs.AX = result;
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}
