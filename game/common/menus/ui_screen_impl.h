// The interface toolkit's screens (see ui_screen.h). Included only by the
// module file that instantiates them.
#pragma once

#include <algorithm>

#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/common/menus/ui_screen.h"
#include "game/common/menus/ui_points.h"
#include "game/common/menus/ui_widget.h"

namespace ui_screen_detail {

using namespace ui_widget;

constexpr uint8_t SC_ESC = 0x01;

// Binds the first n picture references of a data block: each one's pointer
// is the archive entry of its name, 0:0 when there is none.
template <class P>
void bind_pictures(Here<P>& R, int n) {
    R.enter(0);
    // Each reference: its address pushed (the first straight from [BP+6],
    // after the frame; each later one made in AX from the data's address
    // the last stores left in BX: MOV AX,BX, ADD AX, PUSH AX), PUSH CS and
    // the near CALL; then ADD SP, the data's address to BX again (MOV BX,
    // [BP+6]) and both words stored. The frame and exit (5 bytes), 19 for
    // the first reference and 22 for each later one fill the binders' 24,
    // 46, 68 and 90 bytes to the next entry exactly: reference i's look-up
    // returns 0Ah + 22 i bytes in.
    uint16_t data = 0;
    for (int i = 0; i < n; i++) {
        R.block(5);
        if (i == 0) data = R.arg(0);
        const Ip found{uint16_t(R.entry + 0x0A + 22 * i)};
        R.call_far(found, P::Rid::ui_find_resource, uint16_t(data + PIC_SIZE * i));
        R.block(4, found);
        data = R.arg(0);
        R.set_ds_far(uint16_t(data + PIC_SIZE * i + PIC_POINTER), dx_ax_far());
    }
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

// Loads the archive file named at `name` into the interface buffer, frees
// the loaded block and rebinds every screen. The loaded block's far address
// is kept in the frame's two words ([BP-4] offset, [BP-2] segment).
constexpr int LOADED = -4;
constexpr uint16_t LOAD_LOCALS = 4;

// Each call's ADD SP, the stores and the next call's pushes and CALL are
// charged together; the far call to the binder is PUSH CS and a near CALL.
// The load's 53 bytes start `at` bytes from the entry (the first run
// reported at `start`): MOV AX,name / PUSH AX / CALL FAR (9); ADD SP,2 and
// the two stores (9), the copy's MOV AX,n / PUSH AX / PUSH [seg] / PUSH DX
// / CALL FAR (14); ADD SP,6 and the free's two PUSHes from the frame and
// CALL FAR (14); ADD SP,4 / PUSH CS / CALL (7). Answers where the binder
// returns, for the run after it.
template <class P>
Ip load_archive(Here<P>& R, uint16_t name, uint16_t at, Ip start) {
    const Ip loaded{uint16_t(R.entry + at + 0x09)}, copied{uint16_t(R.entry + at + 0x20)},
        freed{uint16_t(R.entry + at + 0x2E)}, bound{uint16_t(R.entry + at + 0x35)};
    R.block(3, start);
    R.call_far(loaded, P::Rid::gfx_enter_picture_module, name);
    R.set_local_far(LOADED, dx_ax_far());
    R.block(8, loaded);
    R.call_far(copied, P::Rid::mem_copy_paragraphs, cpu_regs.DX, R.ds_word(uint16_t(P::ds::ui_archive + 2)),
               UI_BUFFER_PARAGRAPHS);
    R.block(4, copied);  // ADD SP,6; the loaded block's two words pushed; CALL
    R.call_far(freed, P::Rid::mem_free, pushed_local_far(R, LOADED));
    R.block(3, freed);
    R.call_far(bound, P::Rid::ui_bind_screen_resources);
    return bound;
}

// A picture-carrying widget: its references bound, and the record fitted to
// picture 0 when the archive has it.
template <class P>
void bind_and_fit(Here<P>& R, uint16_t rec, uint16_t data, typename P::Rid binder) {
    R.block(4);  // the data's address to DI and pushed, PUSH CS, the CALL
    R.call_far(binder, data);
    R.block(4);  // ADD SP; picture 0's two words ORed and the JZ to the loop's foot
    const Far pic = R.ds_far(uint16_t(data + PIC_POINTER));
    if (pic.off == 0 && pic.seg == 0) return;
    // The pointer's two words pushed from the data (segment word first) and
    // the record pushed, PUSH CS, the CALL.
    R.block(5);
    R.call_far(P::Rid::ui_fit_record_to_picture, rec, pushed_ds_far(R, uint16_t(data + PIC_POINTER)));
    R.block(2);  // ADD SP,6 and the jump to the loop's foot
}

}  // namespace ui_screen_detail

template <class P>
void front_clip_full_screen() {
    Here<P> R{P::Rid::front_clip_full_screen};
    R.block(9);  // the four words moved and pushed, CALL
    R.call_far(P::Rid::gfx_set_clip_window, uint16_t(0), uint16_t(320), uint16_t(0), uint16_t(200));
    R.block(2);  // ADD SP, RETF
    R.ret_far();
}

template <class P>
void ui_open_screen() {
    using namespace ui_screen_detail;
    Here<P> R{P::Rid::ui_open_screen};
    // Its 96 bytes: the frame (6), the buffer's test MOV / OR / JNZ (9), the
    // allocation's pushes and CALL FAR (13), ADD SP,4 and the two stores
    // (10), the load (53), MOV SP,BP / POP BP / RETF and the pad. The
    // allocation returns 1Ch bytes in; the JNZ lands at the load, 26h in.
    const Ip allocated{uint16_t(R.entry + 0x1C)}, load{uint16_t(R.entry + 0x26)};
    R.enter(LOAD_LOCALS);
    R.block(6);  // the frame and the buffer's test
    Far buffer = R.ds_far(P::ds::ui_archive);
    if (buffer.off == 0 && buffer.seg == 0) {
        R.block(5);
        R.call_far(allocated, P::Rid::mem_alloc, P::ds::ui_block_name, UI_BUFFER_PARAGRAPHS);
        R.block(3, allocated);
        R.set_ds_far(P::ds::ui_archive, dx_ax_far());
    }
    const Ip bound = load_archive(R, P::ds::ui_archive_name, 0x26, load);
    R.block(3, bound);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void ui_reopen_screen() {
    using namespace ui_screen_detail;
    Here<P> R{P::Rid::ui_reopen_screen};
    // Its 64 bytes: the frame (6), the load (53), MOV SP,BP / POP BP / RETF
    // and the pad.
    R.enter(LOAD_LOCALS);
    R.block(3);  // PUSH BP; MOV BP,SP; SUB SP,4
    const Ip bound = load_archive(R, P::ds::ui_archive_name_alt, 0x06, Ip{R.entry});
    R.block(3, bound);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// Both counters live in the frame; the record's address is kept in SI and
// its data block's in DI, which the calls keep.
template <class P>
void ui_bind_screen_resources() {
    using namespace ui_screen_detail;
    Here<P> R{P::Rid::ui_bind_screen_resources};
    R.enter_saving(30, Reg::SI, Reg::DI);  // and a frame of 30 bytes
    R.block(6);  // PUSH BP; MOV BP,SP; SUB SP,30; PUSH DI; PUSH SI; i = 0
    for (uint16_t s = 0;; s++) {
        R.block(3);  // i's load, its compare with the count and the JGE out
        if (int16_t(s) >= int16_t(R.ds_word(P::ds::ui_screen_count))) break;
        // i to BX, doubled, the table's address added; the entry's load,
        // its test and the JZ to the foot
        R.block(6);
        uint16_t screen = R.ds_word(uint16_t(R.ds_word(P::ds::ui_screen_table) + 2 * s));
        if (screen != 0) {
            R.block(2);  // the screen kept in the frame; j = 0
            for (uint16_t m = 0;; m++) {
                R.block(4);  // the screen to BX, j's load, its compare with the count and the JGE out
                if (int16_t(m) >= int16_t(R.ds_word(uint16_t(screen + SCR_COUNT)))) break;
                // 14 to AX, the multiply by j, the table added, the record to
                // SI; its kind against 10 and the JA to the foot
                R.block(6);
                uint16_t rec = uint16_t(R.ds_word(uint16_t(screen + SCR_TABLE)) + REC_SIZE * m);
                const uint8_t kind = R.ds_byte(uint16_t(rec + REC_KIND));
                if (kind <= KIND_SELECT4) {
                    R.block(4);  // the kind to BX (MOV BL, XOR BH), doubled, the JMP through the table
                    // Each arm that uses the data loads it to DI itself.
                    auto data_word = [&] { return R.ds_word(uint16_t(rec + REC_DATA)); };
                    switch (kind) {
                    case KIND_FRAME:
                    case KIND_BUTTON:
                    case KIND_QUICK_BUTTON: bind_and_fit(R, rec, data_word(), P::Rid::ui_bind_one_picture); break;
                    case KIND_SLIDER:
                        R.block(10);  // the data to DI, the four stores, the jump to the foot
                        {
                            const uint16_t data = data_word();
                            const uint16_t right = R.ds_word(uint16_t(rec + REC_RIGHT));
                            const uint16_t left = R.ds_word(uint16_t(rec + REC_X));
                            R.set_ds_word(uint16_t(data + SL_TRACK_WIDTH), uint16_t(right - left));
                            R.set_ds_word(uint16_t(data + SL_VALUE), 0);
                            R.set_ds_word(uint16_t(data + SL_LOW), R.ds_word(uint16_t(data + SL_MIN)));
                            R.set_ds_word(uint16_t(data + SL_HIGH), R.ds_word(uint16_t(data + SL_MAX)));
                        }
                        break;
                    case KIND_TEXT_FIELD:
                        R.block(8);  // the data to DI, both edges worked out and stored, the jump to the foot
                        {
                            const uint16_t data = data_word();
                            const uint16_t left = R.ds_word(uint16_t(rec + REC_X));
                            const uint16_t width = R.ds_word(uint16_t(data + TF_WIDTH));
                            R.set_ds_word(uint16_t(rec + REC_RIGHT), uint16_t(left + width));
                        }
                        R.set_ds_word(uint16_t(rec + REC_BOTTOM), uint16_t(R.ds_word(uint16_t(rec + REC_Y)) + 9));
                        break;
                    case KIND_RADIO:
                    case KIND_CHECK: bind_and_fit(R, rec, data_word(), P::Rid::ui_bind_two_pictures); break;
                    case KIND_SELECT3: bind_and_fit(R, rec, data_word(), P::Rid::ui_bind_three_pictures); break;
                    case KIND_SELECT4: bind_and_fit(R, rec, data_word(), P::Rid::ui_bind_four_pictures); break;
                    default: break;  // no widget or a spacer: the table's entry is the foot
                    }
                }
                R.block(2);  // the foot: INC j and the jump back to the head
                R.poll();
            }
        }
        R.block(2);  // the foot: INC i and the jump back to the head
        R.poll();
    }
    R.block(5);  // POP SI; POP DI; MOV SP,BP; POP BP; RETF
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

template <class P>
void ui_begin_screen() {
    using namespace ui_screen_detail;
    Here<P> R{P::Rid::ui_begin_screen};
    R.enter(14);  // a frame of seven words
    R.block(4);  // PUSH BP, MOV BP,SP, SUB SP; CALL FAR
    R.call_far(P::Rid::front_clip_full_screen);
    for (;;) {  // Esc held: wait for its release
        R.block(3);
        R.call_far(P::Rid::input_key_down, uint16_t(SC_ESC));
        R.block(3);  // ADD SP, OR, the conditional jump
        if (cpu_regs.AX == 0) break;
        R.block(1);  // the jump back
        R.poll();
    }
    // The screen's store, the stamp's copy, the choice cleared; the record
    // array's address loaded through the screen and kept in the frame; the
    // frame's four edges each loaded and kept; its kind byte's compare and
    // jump.
    R.block(18);
    uint16_t screen = R.arg(0);
    R.set_ds_word(P::ds::ui_screen, screen);
    R.set_ds_word(P::ds::ui_pass_stamp, R.ds_word(P::ds::tick_stamp));
    R.set_ds_word(P::ds::ui_choice, 0);
    // Record 0, the frame: its rectangle is noted first (left, top, right,
    // bottom), then its kind is tested. A frame of the picture kind draws its
    // picture 0, whatever its pointer holds (a 0:0 one too).
    const uint16_t frame = R.ds_word(uint16_t(screen + SCR_TABLE));
    const uint16_t left = R.ds_word(uint16_t(frame + REC_X)), top = R.ds_word(uint16_t(frame + REC_Y));
    const uint16_t right = R.ds_word(uint16_t(frame + REC_RIGHT)), bottom = R.ds_word(uint16_t(frame + REC_BOTTOM));
    const bool drawn = R.ds_byte(uint16_t(frame + REC_KIND)) == KIND_FRAME;
    if (drawn) {
        // The kind's compare and jump; top and left pushed, the data's
        // pointer loaded and picture 0's two words pushed from it (segment
        // word first); CALL.
        R.block(8);
        const uint16_t data = R.ds_word(uint16_t(frame + REC_DATA));
        R.call_far(P::Rid::gfx_draw_rle_bitmap_at, pushed_ds_far(R, uint16_t(data + PIC_POINTER)), left, top);
    }
    // ADD SP after the drawing; the focus argument's compare and jump; its
    // load, the screen's and the store where it is above 0.
    const bool focused = int16_t(R.arg(1)) > 0;
    R.block((drawn ? 1 : 0) + 2 + (focused ? 3 : 0));
    if (focused) R.set_ds_word(uint16_t(screen + SCR_FOCUS), R.arg(1));
    R.block(2);
    R.call_far(P::Rid::ui_draw_all_widgets);
    R.block(3);
    if (R.ds_word(P::ds::mouse_in_use) != 0) {
        R.block(13);  // each edge loaded, stepped in by 1 and pushed; CALL FAR
        R.call_far(P::Rid::ui_mouse_set_range, uint16_t(left + 1), uint16_t(top + 1), uint16_t(right - 1),
                   uint16_t(bottom - 1));
        R.block(2);  // ADD SP, CALL FAR
        R.call_far(P::Rid::mouse_read);
        R.block(5);  // the two words' copies, CALL FAR
        R.set_ds_word(P::ds::mouse_drawn_x, R.ds_word(P::ds::mouse_x));
        R.set_ds_word(P::ds::mouse_drawn_y, R.ds_word(P::ds::mouse_y));
        R.call_far(P::Rid::ui_mouse_show);
    }
    R.block(2);
    R.set_ds_word(P::ds::ui_choice_state, 0);
    R.call_far(P::Rid::ui_fire_pressed);
    R.block(4);  // the answer's store, MOV SP,BP, POP BP, RETF
    R.set_ds_word(P::ds::ui_fire_held, cpu_regs.AX);
    R.leave();
    R.ret_far();
}

template <class P>
void ui_end_screen() {
    Here<P> R{P::Rid::ui_end_screen};
    // Its 32 bytes: the two tests with their JZ, the two word stores, the
    // CALL FAR and the RETF, which the call returns to and both JZs land on.
    const Ip retf{uint16_t(R.entry + 0x1F)};
    R.block(2);
    if (R.ds_word(P::ds::ui_screen) != 0) {
        R.block(4);
        R.set_ds_word(P::ds::ui_screen, 0);
        R.set_ds_word(P::ds::ui_choice, 0);
        if (R.ds_word(P::ds::mouse_in_use) != 0) {
            R.block(1);
            R.call_far(retf, P::Rid::ui_mouse_hide);
        }
    }
    R.block(1, retf);
    R.ret_far();
}

template <class P>
void ui_fit_record_to_picture() {
    using namespace ui_widget;
    Here<P> R{P::Rid::ui_fit_record_to_picture};
    R.enter(0);
    R.block(5);  // PUSH BP, MOV BP,SP, the record to BX, its x against -1 and the JNZ
    // The picture's pointer is loaded (LES, the offset word first) in each
    // step that reads the picture, after the record's tests.
    uint16_t rec = R.arg(0);
    if (R.ds_word(uint16_t(rec + REC_X)) == 0xFFFF) {
        R.block(6);
        const Far pic = R.arg_far(1);
        R.set_ds_word(uint16_t(rec + REC_X), R.word_at(pic.seg, uint16_t(pic.off + BMP_X)));
        R.set_ds_word(uint16_t(rec + REC_Y), R.word_at(pic.seg, uint16_t(pic.off + BMP_Y)));
    }
    R.block(2);
    if (R.ds_word(uint16_t(rec + REC_RIGHT)) == 0) {
        R.block(10);
        const Far pic = R.arg_far(1);
        const uint16_t picture_width = R.word_at(pic.seg, uint16_t(pic.off + BMP_WIDTH));
        uint16_t width = uint16_t(uint32_t(picture_width) * R.ds_word(P::ds::pixel_scale_x));
        R.set_ds_word(uint16_t(rec + REC_RIGHT), uint16_t(R.ds_word(uint16_t(rec + REC_X)) + width));
        const uint16_t top = R.ds_word(uint16_t(rec + REC_Y));
        R.set_ds_word(uint16_t(rec + REC_BOTTOM), uint16_t(top + R.word_at(pic.seg, uint16_t(pic.off + BMP_HEIGHT))));
    }
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void ui_find_resource() {
    Here<P> R{P::Rid::ui_find_resource};
    R.enter(0);
    R.block(6);  // PUSH BP, MOV BP,SP, the name and the archive's two words pushed, the CALL
    const uint16_t name = R.arg(0);
    const Far archive = pushed_ds_far(R, P::ds::ui_archive);
    R.call_far(P::Rid::res_find_entry_opt, archive, name);
    R.block(3);  // ADD SP,6, POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void ui_bind_one_picture() {
    Here<P> R{P::Rid::ui_bind_one_picture};
    ui_screen_detail::bind_pictures(R, 1);
}

template <class P>
void ui_bind_two_pictures() {
    Here<P> R{P::Rid::ui_bind_two_pictures};
    ui_screen_detail::bind_pictures(R, 2);
}

template <class P>
void ui_bind_three_pictures() {
    Here<P> R{P::Rid::ui_bind_three_pictures};
    ui_screen_detail::bind_pictures(R, 3);
}

template <class P>
void ui_bind_four_pictures() {
    Here<P> R{P::Rid::ui_bind_four_pictures};
    ui_screen_detail::bind_pictures(R, 4);
}

template <class P>
void ui_hit_test() {
    using namespace ui_widget;
    Here<P> R{P::Rid::ui_hit_test};
    R.enter_saving(0, Reg::SI, Reg::DI);
    // The 24 bytes before the loop's head: PUSH BP; MOV BP,SP; PUSH SI;
    // PUSH DI; the screen's table word taken once, before the first test,
    // through the screen pointer (MOV BX; MOV DI,[BX]); N = 1 in SI. Each
    // pass's head then takes the screen, steps the record pointer in DI and
    // tests N against the count.
    R.block(7);
    uint16_t result = 0xFFFF;
    uint16_t rec = R.ds_word(uint16_t(R.ds_word(P::ds::ui_screen) + SCR_TABLE));
    for (uint16_t n = 1;; n++) {
        R.block(5);
        uint16_t screen = R.ds_word(P::ds::ui_screen);
        if (int16_t(n) >= int16_t(R.ds_word(uint16_t(screen + SCR_COUNT)))) break;
        rec = uint16_t(rec + REC_SIZE);
        R.block(3);
        if (R.ds_byte(uint16_t(rec + REC_DISABLED)) == 0) {
            R.block(2);  // PUSH CS and the near CALL
            R.call_far(P::Rid::ui_widget_rect, rec);
            // ADD SP, then each edge's load, compare and jump in the order
            // left, right, top, bottom, up to the first that fails.
            // Each test loads its left side and compares the right one
            // with it, as written: left < x, x < right, top < y, y < bottom.
            R.block(1);
            struct Edge {
                uint16_t lhs, rhs;
            };
            const Edge edges[] = {{P::ds::ui_rect_x0, P::ds::mouse_x},
                                  {P::ds::mouse_x, P::ds::ui_rect_x1},
                                  {P::ds::ui_rect_y0, P::ds::mouse_y},
                                  {P::ds::mouse_y, P::ds::ui_rect_y1}};
            bool hit = true;
            for (const Edge& e : edges) {
                R.block(3);
                const auto lhs = int16_t(R.ds_word(e.lhs));
                const auto rhs = int16_t(R.ds_word(e.rhs));
                if (!(lhs < rhs)) {
                    hit = false;
                    break;
                }
            }
            if (hit) {
                result = n;
                break;
            }
        }
        R.poll(ui_point<P>(R, &UiPoints::hit_test_loop));  // the loop's head
    }
    R.block(5);  // the result to AX, POP DI, POP SI, POP BP, RETF
    cpu_regs.AX = result;
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

template <class P>
void ui_widget_rect() {
    using namespace ui_widget;
    Here<P> R{P::Rid::ui_widget_rect};
    R.enter(0);
    R.block(4);
    uint16_t rec = R.arg(0);
    // The type byte first: 0 and above 10 return before anything else of
    // the record is read; the others go through the jump table by type.
    uint8_t kind = R.ds_byte(uint16_t(rec + REC_KIND));
    R.block(2);  // CMP AL,0 and the JZ to the exit
    if (kind == 0) {
        R.block(2);  // POP BP, RETF
        return R.leave_ret_far();
    }
    R.block(2);  // CMP AL,10 and the JA to the exit
    if (kind > KIND_SELECT4) {
        R.block(2);
        return R.leave_ret_far();
    }
    R.block(4);  // the type made a word index (CBW, MOV, SHL) and the JMP through the table
    auto field = [&](uint16_t f) { return R.ds_word(uint16_t(rec + f)); };
    // The plain rectangle's code comes first; the slider's and the text
    // field's jump back into it for the stores they share with it: the
    // text field for the right and bottom edges, the slider for the bottom
    // edge's store alone. Each edge is read from the record as it is
    // stored.
    // Each edge a load and a store, an edge moved in from the record one
    // more (SUB).
    auto left_top = [&](uint16_t dx, uint16_t dy) {
        R.block(4 + (dx != 0) + (dy != 0));
        R.set_ds_word(P::ds::ui_rect_x0, uint16_t(field(REC_X) - dx));
        uint16_t y0 = uint16_t(field(REC_Y) - dy);
        R.set_ds_word(P::ds::ui_rect_y0, y0);
        return y0;
    };
    auto right_bottom = [&] {
        R.block(4);
        R.set_ds_word(P::ds::ui_rect_x1, field(REC_RIGHT));
        R.set_ds_word(P::ds::ui_rect_y1, field(REC_BOTTOM));
    };
    switch (kind) {
    case KIND_FRAME:
    case KIND_BUTTON:
    case KIND_RADIO:
    case KIND_QUICK_BUTTON:
    case KIND_CHECK:
    case KIND_SELECT3:
    case KIND_SELECT4:
        left_top(0, 0);
        right_bottom();
        break;
    case KIND_SLIDER: {
        uint16_t y0 = left_top(4, 2);
        // The right edge loaded, moved and stored; the bottom's y + 9
        // worked out in AX and the jump back to the shared store.
        R.block(3 + 3);
        R.set_ds_word(P::ds::ui_rect_x1, uint16_t(field(REC_RIGHT) + 6));
        R.poll(ui_point<P>(R, &UiPoints::rect_slider_store));
        R.block(1);
        R.set_ds_word(P::ds::ui_rect_y1, uint16_t(y0 + 11));
        break;
    }
    case KIND_TEXT_FIELD:
        left_top(5, 2);
        R.block(1);  // the jump back to the shared stores
        R.poll(ui_point<P>(R, &UiPoints::rect_text_store));
        right_bottom();
        break;
    default: break;  // type 4: the rectangle stays as it was
    }
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void ui_clamp_value() {
    using namespace ui_widget;
    Here<P> R{P::Rid::ui_clamp_value};
    R.enter(0);
    uint16_t data = R.arg(0);
    auto field = [&](uint16_t f) { return int16_t(R.ds_word(uint16_t(data + f))); };
    // v stays in its argument word [BP+8]. The frame and the block to BX;
    // each bound v to AX, the compare and the jump, and where the bound
    // takes v's place the bound to AX and AX stored into [BP+8] (14 bytes a
    // bound); then v to AX, POP BP and RETF: 67 bytes, and the pad before
    // the next entry's even address fills the room.
    R.block(3);
    auto bound = [&](bool past, uint16_t f) {
        R.block(3);
        if (!past) return;
        R.block(2);
        R.set_arg(1, uint16_t(field(f)));
    };
    auto v = [&] { return int16_t(R.arg(1)); };
    // v loaded, then the bound it is compared with, for each bound.
    auto above = [&](uint16_t f) {
        const int16_t cur = v();
        return cur > field(f);
    };
    auto below = [&](uint16_t f) {
        const int16_t cur = v();
        return cur < field(f);
    };
    bound(above(SL_HIGH), SL_HIGH);
    bound(below(SL_LOW), SL_LOW);
    bound(above(SL_MAX), SL_MAX);
    bound(below(SL_MIN), SL_MIN);
    R.block(3);
    cpu_regs.AX = uint16_t(v());
    R.leave_ret_far();
}
