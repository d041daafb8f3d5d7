// The boxer editor. Included only by the file of each program that
// instantiates it. The body is entered at its start and at four inner
// places, each its own entry that continues the same frame; an entry
// reports its own place once, on entry, and the others whenever its flow
// passes them.
#pragma once

#include "game/common/career/career_editor.h"
#include <initializer_list>

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"

namespace career_editor_detail {

constexpr uint16_t TEMPLATE_WORDS = 51, ESC = 1;

// The routine's frame: five words below BP (the running flag at BP-2, the
// work word at BP-4: 227 x height for the preview's scale, widget 7's value
// in its choice; the value just polled at BP-6, the choice at BP-8, the
// profile at BP-10), DI and SI saved below them; choice 10 passes widget
// 10's value to the preview pose on the stack.
struct Frame {
    int running, work, seen, choice, profile;
    uint16_t locals;
};
constexpr Frame FRAME{-2, -4, -6, -8, -10, 10};
constexpr uint16_t ATTRIBUTE[3] = {32, 30, 31};  // profile bytes of widgets 4 to 6
enum Widget : uint16_t {
    NAME = 1, HEIGHT, WEIGHT, FIRST, SECOND, THIRD, MODEL, COLOUR_1, COLOUR_2, FLIP, ACCEPT, CANCEL
};
struct Label {
    uint16_t text;
    int16_t x, y;
};
// Offsets of the label texts from the first, with their places.
constexpr Label LABELS[9] = {{0x00, 142, 32}, {0x06, 116, 76}, {0x0D, 116, 87}, {0x14, 116, 98}, {0x1A, 116, 109},
                             {0x20, 116, 120}, {0x28, 170, 133}, {0x2D, 170, 144}, {0x34, 170, 155}};

template <class P>
uint8_t field(Here<P>& R, uint16_t off) {
    return R.ds_byte(uint16_t(P::ds::side_profile + off));
}
template <class P>
void set_field(Here<P>& R, uint16_t off, uint8_t v) {
    R.set_ds_byte(uint16_t(P::ds::side_profile + off), v);
}

template <class P>
uint16_t widget(Here<P>& R, uint16_t w) {
    R.block(4);
    R.call_far(P::Rid::ui_get_widget_value, w);
    R.block(1);
    return cpu_regs.AX;
}

// The preview's proportions from height and weight (8-bit products).
// Each call below charges its operands' loads, its pushes (a constant MOV
// and PUSH), the CALL, and the ADD SP after.
template <class P>
void set_scale(Here<P>& R) {
    // The height's product kept (4), 256 added and pushed (2), the weight's
    // product with 6780 added and pushed (5), the kept word pushed, the
    // zero (2), CALL.
    R.block(15);
    uint16_t h = uint16_t(227 * field(R, 25));
    R.set_local(FRAME.work, h);
    R.call_far(P::Rid::scene_set_scale, uint16_t(0), h, uint16_t(113 * field(R, 26) + 6780), uint16_t(h + 256));
    R.block(1);
}

template <class P>
void set_colours(Here<P>& R) {
    // The colour byte loaded and widened twice, masked (4) and shifted (5),
    // the zero pushed (2), CALL.
    R.block(12);
    uint8_t c = field(R, 28);
    R.call_far(P::Rid::scene_set_object_params, uint16_t(0), uint16_t(c >> 3), uint16_t(c & 7));
    R.block(1);
}

template <class P>
void panel(Here<P>& R, uint16_t bars_only) {
    R.block(7);
    R.call_far(P::Rid::career_draw_boxer_panel, uint16_t(0), bars_only);
    R.block(1);
}

template <class P>
void reopen(Here<P>& R) {
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::editor_screen, uint16_t(NAME));
    R.block(1);
}

// The flow passes an inner place: reported unless it is the place this
// entry came in at, which its Here reported once already.
template <class P>
void pass_point(Here<P>& R, typename P::Rid point) {
    if (R.entry != Here<P>::at(point).off) R.pass(point);
}

// The refresh after a handled choice (entry 1519:320C).
template <class P>
void refresh(Here<P>& R) {
    pass_point(R, P::Rid::career_edit_refresh);
    R.block(5);  // the choice's load, its two compares and jumps
    const uint16_t choice = R.local(FRAME.choice);
    if (choice >= FIRST && choice <= THIRD) {
        // Each press: the attribute byte loaded, widened, halved and pushed
        // (4), the widget's number (2), CALL; ADD SP after.
        R.block(7);
        R.call_far(P::Rid::ui_press_widget, uint16_t(FIRST), uint16_t(field(R, 32) >> 1));
        R.block(8);
        R.call_far(P::Rid::ui_press_widget, uint16_t(SECOND), uint16_t(field(R, 30) >> 1));
        R.block(8);
        R.call_far(P::Rid::ui_press_widget, uint16_t(THIRD), uint16_t(field(R, 31) >> 1));
        panel(R, 1);  // its first block takes the last press's arguments off
    }
    // The choice's two compares and jumps, each comparing the word in the
    // frame (the presses and the panel leave no register holding it).
    R.block(4);
    if (R.local(FRAME.choice) == HEIGHT || R.local(FRAME.choice) == WEIGHT) {
        set_scale(R);
        panel(R, 0);
    }
    R.block(2);
    R.call_far(P::Rid::career_set_fight_factors);
}

// The panel redraw of choices 1 and 10 (entry 1519:3083), then the refresh:
// choice 1's copy runs on into it, choice 10 jumps back to it.
template <class P>
void redraw_panel(Here<P>& R) {
    pass_point(R, P::Rid::career_edit_redraw_panel);
    panel(R, 0);
    refresh(R);
}

// Choice 10 from the preview pose on (entry 1519:3195): the value read
// before is on the stack's top already, the call's second argument; only
// the 0 is pushed, and both words are dropped after the call.
template <class P>
void flip_pose(Here<P>& R) {
    pass_point(R, P::Rid::career_edit_flip_pose);
    R.push(0);
    R.block(3);  // the zero pushed (MOV, PUSH), CALL
    R.call_far(P::Rid::fight_preview_boxer_setup);
    cpu_regs.SP = uint16_t(cpu_regs.SP + 4);
    R.set_ds_word(uint16_t(P::ds::side_profile + 76), widget(R, FLIP));
    // The word's store and the JMP back to the panel redraw, a poll.
    R.block(1);
    R.poll(Ip{uint16_t(Here<P>::at(P::Rid::career_edit_redraw_panel).off)});
    redraw_panel(R);
}

// One handled choice, through to the refresh.
template <class P>
void handle(Here<P>& R) {
    R.block(6);  // the choice loaded, less 1, its bound's compare and jump, doubled, the table's JMP
    uint16_t choice = R.local(FRAME.choice);
    switch (choice) {
    case NAME:
        R.block(4);
        R.call_far(P::Rid::ui_copy_edit_text, P::ds::side_profile);
        return redraw_panel(R);
    case HEIGHT: set_field(R, 25, uint8_t(widget(R, HEIGHT))); break;
    case WEIGHT: set_field(R, 26, uint8_t(widget(R, WEIGHT) - 60)); break;
    case FIRST:
    case SECOND:
    case THIRD: {
        uint16_t k = uint16_t(choice - FIRST);
        set_field(R, ATTRIBUTE[k], uint8_t(2 * widget(R, choice)));
        // The doubled value stored (2); the two zeros pushed (4), the
        // attribute's index from the choice pushed (3), PUSH CS, CALL.
        R.block(11);
        R.call_far(P::Rid::career_balance_attributes, uint16_t(0), k, uint16_t(0));
        R.block(1);  // ADD SP
        break;
    }
    case MODEL: {
        int16_t v = int16_t(widget(R, MODEL));
        R.set_local(FRAME.work, uint16_t(v));
        R.block(5);  // the value kept; its two compares and jumps
        if (v < 16 && uint16_t(v) != R.ds_word(P::ds::preview_model_cache)) {
            // The model's two stores (3), the value and the zero pushed (3), CALL.
            R.block(7);
            R.set_ds_word(P::ds::preview_model_cache, uint16_t(v));
            set_field(R, 27, uint8_t(v));
            R.call_far(P::Rid::scene_set_object_model, uint16_t(0), uint16_t(v));
            R.block(3);  // ADD SP; the kept value loaded and stored
            R.set_ds_word(P::ds::preview_model_cache, R.local(FRAME.work));  // once more after the call
        }
        break;
    }
    case COLOUR_1:
    case COLOUR_2: set_colours(R); break;
    case FLIP:
        R.push(widget(R, FLIP));
        R.block(1);  // PUSH AX
        return flip_pose(R);
    case ACCEPT:
        R.block(1);
        R.call_far(P::Rid::ui_end_screen);
        R.block(2);  // the name's first byte compared, the jump
        if (field(R, 0) == 0) {
            R.block(4);  // the notice pushed (MOV, PUSH), PUSH CS, CALL
            R.call_far(P::Rid::career_notice_dialog, P::ds::empty_name_notice);
            reopen(R);  // its first block takes the notice's argument off
        } else {
            R.block(5);
            R.call_far(P::Rid::career_name_in_use, P::ds::side_profile);
            R.block(3);  // ADD SP; the answer's test and jump
            if (cpu_regs.AX != 0) reopen(R);
            else R.block(1), R.set_local(FRAME.running, 0);
        }
        break;
    case CANCEL: R.block(1), R.set_local(FRAME.running, 0); break;
    default: break;
    }
    refresh(R);
}

// The frame loop until the running flag is cleared, then the way out. The
// flag is tested after a handled choice's refresh, so the loop is entered
// at that test; entry 1519:2FC2 is the head of a pass and runs one first.
// A pass that takes no choice starts the next with no test. Each way back
// to a pass jumps to its head, 1519:2FC2, a poll; a test that finds the
// flag clear falls through to the way out.
template <class P>
void frame_loop(Here<P>& R, bool at_pass = false) {
    const Ip head = Ip{uint16_t(Here<P>::at(P::Rid::career_edit_frame_loop).off)};
    bool go = at_pass;
    if (!go) {
        R.block(2);
        go = R.local(FRAME.running) != 0;
        if (go) R.poll(head);
    }
    while (go) {
        pass_point(R, P::Rid::career_edit_frame_loop);
        R.block(1);
        R.call_far(P::Rid::draw3d_screen_frame);
        R.block(1);
        R.call_far(P::Rid::ui_event_loop);
        // The focus compared with 7, the flag's 1 or 0 and its store (5); Esc's
        // scan code pushed (MOV, PUSH), CALL.
        R.block(8);
        R.set_ds_word(P::ds::draw3d_player_closeup, R.ds_word(P::ds::ui_last_focus) == MODEL ? 1 : 0);
        R.call_far(P::Rid::input_key_down, ESC);
        R.block(3);  // ADD SP; the answer's test and jump
        bool handled = true;
        if (cpu_regs.AX != 0) {
            R.block(1);
            R.call_far(P::Rid::ui_draw_edit_field);
            R.block(2);  // the choice's store, JMP to the handling
            R.set_local(FRAME.choice, CANCEL);
        } else {
            const uint16_t model = widget(R, MODEL);
            R.set_local(FRAME.seen, model);
            R.block(3);
            if (uint8_t(model) != field(R, 27)) {
                R.block(2);  // the byte's store, JMP to the handling
                set_field(R, 27, uint8_t(model));
            } else {
                const uint16_t low = widget(R, COLOUR_2);  // widget 9 is read before widget 8
                R.block(1);  // the value kept
                const uint16_t v = uint16_t(low + 8 * widget(R, COLOUR_1));
                R.set_local(FRAME.seen, v);
                R.block(6);  // times 8 (2), the sum and its store (2), the compare and jump
                if (uint8_t(v) != field(R, 28)) {
                    R.block(2);  // the byte's store, JMP to the handling
                    set_field(R, 28, uint8_t(v));
                } else {
                    R.block(1);
                    R.call_far(P::Rid::ui_take_choice);
                    R.block(3);  // the choice's store, its test and jump
                    R.set_local(FRAME.choice, cpu_regs.AX);
                    handled = cpu_regs.AX != 0;
                }
            }
        }
        if (handled) {
            handle(R);
            R.block(2);  // the running flag's test and jump
        }
        go = !handled || R.local(FRAME.running) != 0;
        if (go) R.poll(head);
    }
    R.block(3);
    R.set_ds_word(P::ds::draw3d_player_closeup, 0);
    R.call_far(P::Rid::ui_end_screen);
    // XOR AX,AX; CMP choice,11; JNE; the INC AX on the way that accepts.
    const bool accepted = R.local(FRAME.choice) == ACCEPT;
    R.block(accepted ? 4 : 3);
    cpu_regs.AX = accepted ? 1 : 0;
    R.block(5);  // POP SI; POP DI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}

}  // namespace career_editor_detail

// Result 1 when a boxer with a free name was accepted, 0 when cancelled;
// side 0's profile keeps the edits either way.
template <class P>
void career_edit_boxer_screen() {
    using namespace career_editor_detail;
    Here<P> R{P::Rid::career_edit_boxer_screen};
    constexpr Frame F = FRAME;
    R.enter(F.locals);
    R.push_regs(Reg::DI, Reg::SI);
    // PUSH BP, MOV BP,SP, SUB SP, PUSH DI, PUSH SI; the running flag, the
    // profile's address and the choice stored; CALL.
    R.block(9);
    R.set_local(F.running, 1);
    R.set_local(F.profile, P::ds::side_profile);
    R.set_local(F.choice, 0);
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(1);
    R.call_far(P::Rid::surf_select_back_buffer);
    for (uint16_t picture : {1, 7, 6}) { R.block(4); R.call_far(P::Rid::front_load_picture, picture); }
    for (uint16_t at : {P::ds::editor_picture_7a, P::ds::editor_picture_7b, P::ds::editor_picture_1}) {
        R.block(4);
        R.call_far(P::Rid::gfx_draw_rle_bitmap_clipped, pushed_ds_far(R, at));
    }
    R.block(4);
    R.call_far(P::Rid::mod_flip_shape_horizontal, pushed_ds_far(R, P::ds::picture_6a));
    R.block(4);
    R.call_far(P::Rid::gfx_draw_bitmap, pushed_ds_far(R, P::ds::picture_6b));
    R.block(4);
    R.call_far(P::Rid::gfx_draw_bitmap, pushed_ds_far(R, P::ds::picture_6a));
    R.block(12);
    R.call_far(P::Rid::gfx_fill_rect, int16_t(7), int16_t(6), int16_t(90), int16_t(124), uint16_t(0));
    R.block(4);
    R.call_far(P::Rid::front_free_picture_slot, uint16_t(6));
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, uint16_t(7));
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, uint16_t(1));
    R.block(5);  // ADD SP; the zero pushed (2), the colour word pushed, CALL
    // The labels in the whole colour word.
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::ui_caret_colour), uint16_t(0));
    for (const Label& l : LABELS) {
        R.block(8);  // ADD SP; three constants pushed (MOV, PUSH each), CALL
        R.call_far(P::Rid::gfx_draw_text_alt, uint16_t(P::ds::editor_labels + l.text), l.x, l.y);
    }
    // The new boxer's start values, in this order.
    R.block(20);
    set_field(R, 0, 0);
    set_field(R, 25, 72);
    set_field(R, 26, 90);
    set_field(R, 27, 0);
    set_field(R, 28, 0);
    set_field(R, 29, 51);
    for (uint16_t off : {32, 30, 31, 33}) set_field(R, off, 60);
    for (uint16_t i = 0; i < TEMPLATE_WORDS; i++) {
        R.block(1);
        R.set_ds_word(uint16_t(P::ds::side_profile + 34 + 2 * i), R.ds_word(uint16_t(P::ds::fight_block_template + 2 * i)));
    }
    set_scale(R);
    set_colours(R);
    // The model last given to the preview, and its side, are left as they were.
    R.block(6);
    R.call_far(P::Rid::scene_set_object_model, uint16_t(0), uint16_t(0));
    R.block(2);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    reopen(R);
    for (uint16_t w : {FIRST, SECOND, THIRD}) { R.block(6); R.call_far(P::Rid::ui_set_widget_data_word8, w, uint16_t(90)); }
    R.block(6);
    R.call_far(P::Rid::ui_set_widget_min, uint16_t(HEIGHT), uint16_t(60));
    R.block(6);
    R.call_far(P::Rid::ui_set_widget_max, uint16_t(HEIGHT), uint16_t(78));
    R.block(6);
    R.call_far(P::Rid::ui_set_widget_min, uint16_t(WEIGHT), uint16_t(135));
    R.block(6);
    R.call_far(P::Rid::ui_set_widget_max, uint16_t(WEIGHT), uint16_t(250));
    R.block(8);
    const uint16_t presses[8][2] = {{HEIGHT, field(R, 25)},
                                    {WEIGHT, uint16_t(field(R, 26) + 60)},
                                    {FIRST, 30},
                                    {SECOND, 30},
                                    {THIRD, 30},
                                    {MODEL, field(R, 27)},
                                    {COLOUR_1, uint16_t(field(R, 28) / 8)},
                                    {COLOUR_2, uint16_t(field(R, 28) % 8)}};
    // Each press: ADD SP, the value (a byte loaded and widened, with a sum,
    // a mask or a shift by CL) and the number pushed, CALL.
    const uint16_t steps[8] = {8, 8, 8, 8, 8, 8, 9, 8};
    for (size_t i = 0; i < 8; i++) { R.block(steps[i]); R.call_far(P::Rid::ui_press_widget, presses[i][0], presses[i][1]); }
    panel(R, 0);
    frame_loop(R);
}

template <class P>
void career_edit_frame_loop() {
    Here<P> R{P::Rid::career_edit_frame_loop};
    career_editor_detail::frame_loop(R, true);
}

template <class P>
void career_edit_redraw_panel() {
    Here<P> R{P::Rid::career_edit_redraw_panel};
    career_editor_detail::redraw_panel(R);
    career_editor_detail::frame_loop(R);
}

template <class P>
void career_edit_flip_pose() {
    Here<P> R{P::Rid::career_edit_flip_pose};
    career_editor_detail::flip_pose(R);
    career_editor_detail::frame_loop(R);
}

template <class P>
void career_edit_refresh() {
    Here<P> R{P::Rid::career_edit_refresh};
    career_editor_detail::refresh(R);
    career_editor_detail::frame_loop(R);
}
