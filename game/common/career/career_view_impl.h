// The boxer views. Included only by the file of each program that
// instantiates them.
#pragma once

#include <algorithm>

#include "game/common/career/career_playable.h"
#include "game/common/career/career_view.h"
#include "game/common/pack_room.h"
#include "game/common/career/career_held.h"
#include "game/kit/routine.h"
#include "game/common/pushed_far.h"

namespace career_view_detail {

constexpr uint16_t PROFILE = 136, BLOCK = 102, ENTRY = 208, ROSTER = 50, OPPONENTS = 158;
constexpr uint16_t COMPUTER = 5, LABEL_Y = 121;
// The roster boxer's frame: the weights' class, index and weight.
constexpr uint16_t WEIGHTS = 6;


// The left panel area cleared and the no-career text drawn in it; the last
// call's arguments are taken off here.
template <class P>
void no_career(Here<P>& R) {
    R.block(11);  // five constants pushed (MOV, PUSH each), CALL
    R.call_far(P::Rid::gfx_fill_rect, int16_t(3), int16_t(140), int16_t(153), int16_t(56), uint16_t(0));
    R.block(5);  // ADD SP; the zero pushed (2), the colour word pushed, CALL
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::ui_text_colour), uint16_t(0));
    R.block(8);  // ADD SP; three constants pushed, CALL
    R.call_far(P::Rid::gfx_draw_text_alt, P::ds::no_career_text, int16_t(10), int16_t(150));
    R.block(1);  // ADD SP
}

// Fresh weights for all fifty roster records within side 0's weight class,
// each record reached through the roster's pointer loaded again (LES) after
// its draws. The class, the record's index and the weight live across the draws' calls,
// which may change every register but SI, DI and BP: in three frame words
// from `at` down (the class at `at`, k at at - 2, the weight at at - 4), or,
// with `at` 0, in the caller's own frame words no layout places.
template <class P>
void roster_weights(Here<P>& R, int at) {
    enum { CLASS, K, WEIGHT };
    uint16_t kept[3] = {};
    auto get = [&](int w) { return at ? R.local(at - 2 * w) : kept[w]; };
    auto set = [&](int w, uint16_t v) { at ? R.set_local(at - 2 * w, v) : void(kept[w] = v); };
    R.block(5);  // the weight byte loaded and widened, pushed; PUSH CS, CALL
    R.call_far(P::Rid::career_scan_table, uint16_t(R.ds_byte(uint16_t(P::ds::side_profile + 26))));
    R.block(3);  // POP CX, the class stored, k := 0
    set(CLASS, cpu_regs.AX);
    set(K, 0);
    for (;;) {
        R.block(3);
        set(WEIGHT, 135);
        if (const uint16_t c = get(CLASS); c != 0) {
            R.block(6);  // the limit byte's load and store; 11 pushed (2), CALL
            set(WEIGHT, R.ds_byte(uint16_t(P::ds::weight_limits + c - 1)));
            R.call_far(P::Rid::ui_random_below, uint16_t(11));
            R.block(4);  // POP CX, the draw added, the class compared with 4 and the jump
            set(WEIGHT, uint16_t(get(WEIGHT) + cpu_regs.AX));
            if (get(CLASS) == 4) {
                R.block(3);  // 64 pushed (2), CALL
                R.call_far(P::Rid::ui_random_below, uint16_t(64));
                R.block(2);  // POP CX, the draw added
                set(WEIGHT, uint16_t(get(WEIGHT) + cpu_regs.AX));
            }
        }
        // The record's address (MOV, IMUL, LES BX, ADD), the weight less
        // 60 stored (MOV, SUB, MOV), INC, the compare with fifty, the jump
        // back: the IMUL, the INC and the CMP each take k from its word.
        R.block(10);
        const uint16_t k = get(K);
        const Far roster = R.ds_far(P::ds::roster_buffer);
        R.set_byte_at(roster.seg, uint16_t(roster.off + PROFILE * k + 26), uint8_t(get(WEIGHT) - 60));
        set(K, uint16_t(get(K) + 1));
        if (int16_t(get(K)) >= int16_t(ROSTER)) break;
        R.poll();
    }
}

}  // namespace career_view_detail


// (side): 1 when the computer controls the side.
template <class P>
void career_is_computer_boxer() {
    using namespace career_view_detail;
    Here<P> R{P::Rid::career_is_computer_boxer};
    // PUSH BP, MOV BP,SP; a CMP and a conditional jump for each of the four
    // tests made (side 0, its selector, side 1, its selector); MOV AX,1 and
    // a JMP over XOR AX,AX, or XOR AX,AX alone; POP BP, RETF.
    // Each side test is CMP [BP+6],n: the side read from the frame at each.
    R.enter(0);
    uint32_t tests = 1;
    bool computer = false;
    if (R.arg(0) == 0) {
        tests++;
        computer = R.ds_word(P::ds::control_selectors) == COMPUTER;
    }
    if (!computer) {
        tests++;
        if (R.arg(0) == 1) {
            tests++;
            computer = R.ds_word(uint16_t(P::ds::control_selectors + 2)) == COMPUTER;
        }
    }
    R.block(2 + 2 * tests + (computer ? 2 : 1) + 2);
    cpu_regs.AX = computer ? 1 : 0;
    R.leave_ret_far();
}

// (side): the control label under the side's picture box.
template <class P>
void career_print_control_name() {
    using namespace career_view_detail;
    Here<P> R{P::Rid::career_print_control_name};
    // The answer is kept across the colours' call in the frame's one word,
    // and each way has its own print call: 92 bytes to the next entry hold
    // exactly that (the answer in SI, or one shared print call, hold no
    // form of that length). The calls return 0Dh and 1Dh bytes in; the
    // player's way, where the JZ lands, stands 42h in; the prints return
    // 3Dh (the computer's) and 55h in; the exit, where the JMP lands, 58h.
    const Ip asked{uint16_t(R.entry + 0x0D)}, coloured{uint16_t(R.entry + 0x1D)}, player{uint16_t(R.entry + 0x42)};
    const Ip computer_printed{uint16_t(R.entry + 0x3D)}, player_printed{uint16_t(R.entry + 0x55)};
    const Ip out{uint16_t(R.entry + 0x58)};
    R.enter(2);
    // PUSH BP; MOV BP,SP; SUB SP,2; the side pushed; PUSH CS and the near
    // CALL of 1519:2122 in this code segment.
    R.block(6);
    R.call_far(asked, P::Rid::career_is_computer_boxer, R.arg(0));
    R.block(6, asked);  // POP CX, the answer's store at [BP-2]; the zero pushed (2), the colour word pushed, CALL
    R.set_local(-2, cpu_regs.AX);
    R.call_far(coloured, P::Rid::gfx_set_text_colors, R.ds_word(P::ds::ui_text_colour), uint16_t(0));
    // ADD SP; 121 pushed (2); the answer's CMP with 0 and JZ; then either
    // way's x byte loaded by the side, widened and pushed (4), its label
    // pushed (2) and CALL.
    R.block(5, coloured);
    const bool computer = R.local(-2) != 0;
    R.block(7, computer ? Ip{R.entry} : player);
    uint16_t text = computer ? P::ds::computer_label : P::ds::player_label;
    uint16_t xs = computer ? P::ds::computer_label_x : P::ds::player_label_x;
    const uint16_t side = R.arg(0);  // MOV BX,[BP+6] for the x byte, after the two calls
    R.call_far(computer ? computer_printed : player_printed, P::Rid::game_print_outlined, text,
               uint16_t(R.ds_byte(uint16_t(xs + side))), LABEL_Y);
    // ADD SP,6 (and the computer's way, laid first, its JMP to the exit);
    // MOV SP,BP, POP BP, RETF.
    if (computer) {
        R.block(2, computer_printed);
        R.block(3, out);
    } else {
        R.block(4, player_printed);
    }
    R.leave_ret_far();
}

// (side, far profile): the profile and its fight parameters copied to the
// side, the figure scaled, modelled, coloured and prepared for the preview.
template <class P>
void career_set_preview_pose() {
    using namespace career_view_detail;
    Here<P> R{P::Rid::career_set_preview_pose};
    // The copies run on SI and DI, which the frame saves below BP.
    R.enter_saving(0, Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; ES the data segment (PUSH DS,
    // POP ES); the side profile's address (MOV AX,136; IMUL; ADD; MOV DI,AX);
    // PUSH DS, LDS SI of the source; MOV CX,68; the REP MOVSW.
    R.block(14);
    uint16_t side = R.arg(0);
    Far src = R.arg_far(1);
    uint16_t p = uint16_t(P::ds::side_profile + PROFILE * side);
    // Both copies are word moves, upward, with no poll between them.
    for (uint16_t i = 0; i < PROFILE; i += 2) {
        R.block(1);
        R.set_ds_word(uint16_t(p + i), R.word_at(src.seg, uint16_t(src.off + i)));
    }
    // POP DS; LEA SI of the profile's +34; the block's address (MOV AX,102;
    // IMUL; ADD; MOV DI,AX); MOV CX,51; the REP MOVSW.
    R.block(8);
    uint16_t block = uint16_t(P::ds::profiles + BLOCK * side);
    for (uint16_t i = 0; i < BLOCK; i += 2) {
        R.block(1);
        R.set_ds_word(uint16_t(block + i), R.ds_word(uint16_t(p + 34 + i)));
    }
    // The height and weight bytes loaded and widened (4), the three
    // products and sums (6), each pushed with the side (4), CALL.
    // The side stays in the frame: each push, compare and store after
    // here reads it there ([BP+6]).
    R.block(15);
    uint16_t h = R.ds_byte(uint16_t(p + 25)), w = R.ds_byte(uint16_t(p + 26));
    R.call_far(P::Rid::scene_set_scale, R.arg(0), uint16_t(227 * h), uint16_t(113 * w + 6780), uint16_t(227 * h + 256));
    // ADD SP; the model byte loaded and widened (2), compared with the
    // cache and the jump (2); the side loaded, compared and the jump (3)
    // where the model is the cached one.
    uint16_t model = R.ds_byte(uint16_t(p + 27));
    const bool same_model = model == R.ds_word(P::ds::preview_model_cache);
    R.block(same_model ? 8 : 5);
    bool load = !same_model;
    if (!load) {
        const uint16_t s = R.arg(0);
        load = s != R.ds_word(P::ds::preview_side);
    }
    if (load) {
        R.block(3);  // the model and the side pushed, CALL
        R.call_far(P::Rid::scene_set_object_model, R.arg(0), model);
        R.block(3);  // ADD SP; the model byte loaded again and widened
        model = R.ds_byte(uint16_t(p + 27));
    }
    // The model and the side stored (4); the colour byte loaded and widened
    // twice, masked and shifted (7), pushed with the side (3); CALL.
    R.block(15);
    R.set_ds_word(P::ds::preview_model_cache, model);
    R.set_ds_word(P::ds::preview_side, R.arg(0));
    const uint16_t low = uint16_t(R.ds_byte(uint16_t(p + 28)) & 7);  // pushed first
    const uint16_t high = uint16_t(R.ds_byte(uint16_t(p + 28)) >> 3);
    R.call_far(P::Rid::scene_set_object_params, R.arg(0), high, low);
    R.block(5);  // ADD SP; the profile's address, its flip word and the side pushed, CALL
    const uint16_t flip = R.ds_word(uint16_t(p + 76));
    R.call_far(P::Rid::fight_preview_boxer_setup, R.arg(0), flip);
    R.block(5);  // ADD SP, POP DI, POP SI, POP BP, RETF
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

// (side): roster boxer `career_selection`[side] on the side; on side 1 the
// roster's weights are drawn again within side 0's weight class first; only
// the selection is kept in range while no roster is held.
template <class P>
void career_show_roster_boxer() {
    using namespace career_view_detail;
    Here<P> R{P::Rid::career_show_roster_boxer};
    R.enter(WEIGHTS);
    // No register is saved: the side is read from the frame at each use.
    const auto sel_at = [&R] { return uint16_t(P::ds::career_selection + 2 * R.arg(0)); };
    // PUSH BP, MOV BP,SP, SUB SP,6 (the weights' three words); the
    // selection's word by the side (MOV BX, SHL); its compare with 0 and
    // the jump; below, 49 stored and the JMP; else the compare with 49 and
    // the jump, and 0 stored above it.
    R.block(7);
    const uint16_t at = sel_at();
    if (int16_t(R.ds_word(at)) < 0) {
        R.block(2);
        R.set_ds_word(at, ROSTER - 1);
    } else if (R.block(2), int16_t(R.ds_word(at)) > int16_t(ROSTER - 1)) {
        R.block(1);
        R.set_ds_word(at, 0);
    }
    // Without a roster nothing is weighed, posed or shown: the DOS code has
    // no such test, so the guard only looks.
    if (is_null(Far{Here<P>::peek_word(P::dgroup, P::ds::roster_buffer),
                    Here<P>::peek_word(P::dgroup, uint16_t(P::ds::roster_buffer + 2))})) {
        R.block(3);  // MOV SP,BP, POP BP, RETF
        return R.leave_ret_far();
    }
    R.block(2);  // the side's compare with 1 and the jump
    const bool weighed = R.arg(0) == 1;
    if (weighed) roster_weights(R, -2);
    // The selection times 136 added to the roster's offset (4; after the
    // weights' calls its word's address again, MOV BX and SHL), the
    // segment, the offset and the side pushed (3), PUSH CS, CALL.
    R.block(weighed ? 11 : 9);
    const uint16_t from = weighed ? sel_at() : at;
    const auto sel = int16_t(R.ds_word(from));
    const auto record = uint16_t(R.ds_word(P::ds::roster_buffer) + PROFILE * sel);
    const uint16_t roster_seg = R.ds_word(uint16_t(P::ds::roster_buffer + 2));
    R.call_far(P::Rid::career_set_preview_pose, R.arg(0), Far{record, roster_seg});
    // ADD SP; the side profile's address (MOV AX,136; IMUL; MOV BX,AX),
    // the selection's low byte (MOV DI, SHL DI, MOV AL), INC AL and its
    // store; the zero pushed (2), the side pushed, PUSH CS, CALL.
    R.block(14);
    const auto profile = uint16_t(P::ds::side_profile + PROFILE * R.arg(0));
    const uint8_t place = R.ds_byte(sel_at());
    R.set_ds_byte(uint16_t(profile + 29), uint8_t(place + 1));
    R.call_far(P::Rid::career_draw_boxer_panel, R.arg(0), uint16_t(0));
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// (side, skip first): career entry `career_selection`[side] on the side, or
// the no-career text in the left panel area when there is none to show; an
// entry the game cannot play is the damaged career file's stop.
template <class P>
void career_show_career_boxer() {
    using namespace career_view_detail;
    Here<P> R{P::Rid::career_show_career_boxer};
    R.enter(0);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; the count (LES BX of the buffer,
    // MOV AL,ES:[BX], CBW) kept in DI; the selection's word by the side
    // (MOV SI, SHL SI). The side and the skip word stay in the frame and
    // are read there at each test and push; the selection at each compare
    // and product through SI.
    R.block(10);
    const Far b = R.ds_far(P::ds::career_buffer);
    // No buffer counts as no entries. The count is not compared with the
    // file's ten entries here: the load brings a larger one down to ten.
    const int16_t n = is_null(b) ? 0 : int16_t(int8_t(R.byte_at(b.seg, b.off)));
    const auto sel_at = uint16_t(P::ds::career_selection + 2 * R.arg(0));
    const auto skip = [&R] { return R.arg(1) != 0; };
    // With skip the low end is side 0's selection below 1, whichever side is
    // shown, and only side 0 wraps up to 1. Each test is a CMP and a jump:
    // the skip word's, side 0's selection against 1 with it; the selection
    // against 0; n - 1 (MOV AX,DI; DEC AX) against it. The wrap down stores
    // n - 1 (MOV, DEC, MOV); the wrap up tests the side and the skip word
    // and stores 1 or 0 with its JMP to the end of the tests.
    const bool skipping = skip();
    R.block(skipping ? 4 : 2);
    if (skipping && int16_t(R.ds_word(P::ds::career_selection)) < 1) {
        R.block(3);
        R.set_ds_word(sel_at, uint16_t(n - 1));
    } else if (R.block(2), int16_t(R.ds_word(sel_at)) < 0) {
        R.block(3);
        R.set_ds_word(sel_at, uint16_t(n - 1));
    } else if (R.block(4), int16_t(R.ds_word(sel_at)) > n - 1) {
        const bool side_0 = R.arg(0) == 0;
        R.block(side_0 ? 6 : 4);
        R.set_ds_word(sel_at, side_0 && skip() ? 1 : 0);
    }
    // The buffer's two words tested (MOV, OR) and the jump; the count's test
    // (OR DI,DI) and jump; the skip word's, and with it the count against 2.
    const uint16_t buffer_off = R.ds_word(P::ds::career_buffer);
    const bool held = (buffer_off | R.ds_word(uint16_t(P::ds::career_buffer + 2))) != 0;
    const bool none = !held || n == 0 || (skip() && n < 2);
    R.block(!held ? 3 : n == 0 ? 5 : R.peek_word(cpu_regs.SS, R.arg_off(1)) != 0 ? 9 : 7);
    if (none) {
        no_career(R);
        R.block(4);  // POP DI, POP SI, POP BP, RETF
        return R.leave_ret_far();
    }
    // The pose makes the entry the side's fighter: the preview's fight runs
    // on him at once and the bout loads his model. One the game cannot play
    // (career_playable.h) is the damaged career file's stop, before the pose;
    // the look at the entry reads nothing the steps read.
    {
        const uint16_t s = Here<P>::peek_word(P::dgroup, sel_at);
        const Far looked{uint16_t(Here<P>::peek_word(P::dgroup, P::ds::career_buffer) + 2 + ENTRY * s),
                         Here<P>::peek_word(P::dgroup, uint16_t(P::ds::career_buffer + 2))};
        if (!career_playable::profile_playable<P>(looked)) {
            pack_room::note_damaged(cpu_linear(looked.seg, looked.off));
            pack_room::damaged_stop(R, P::ds::career_data_name);
            return R.leave_ret_far();
        }
    }
    // The entry's offset (MOV AX,208; IMUL the selection; ADD AX of the
    // buffer's offset; ADD AX,2), its segment, it and the side pushed, PUSH
    // CS and the call.
    R.block(9);
    const auto s = uint16_t(R.ds_word(sel_at));
    const auto entry_off = uint16_t(ENTRY * s + R.ds_word(P::ds::career_buffer) + 2);
    const uint16_t entry_seg = R.ds_word(uint16_t(P::ds::career_buffer + 2));
    R.call_far(P::Rid::career_set_preview_pose, R.arg(0), Far{entry_off, entry_seg});
    R.block(6);  // ADD SP; the zero pushed (2), the side pushed, PUSH CS, CALL
    R.call_far(P::Rid::career_draw_boxer_panel, R.arg(0), uint16_t(0));
    R.block(3);  // ADD SP; the side's test and jump
    if (R.arg(0) != 0) {
        R.block(4);  // POP DI, POP SI, POP BP, RETF
        return R.leave_ret_far();
    }
    // The entry's flags into DS:SI (MOV AX,208; IMUL; PUSH DS; POP ES; PUSH
    // DS; LDS SI; ADD SI,AX; ADD SI,160), the table into DI, MOV CX,50;
    // each flag LODSB, XOR AH,AH, STOSW and the LOOP back; POP DS.
    R.block(10);
    const auto flags_at = uint16_t(ENTRY * R.ds_word(sel_at));
    const Far file = R.ds_far(P::ds::career_buffer);
    const Far entry{uint16_t(file.off + flags_at + 2), file.seg};
    for (uint16_t k = 0; k < ROSTER; k++) {
        if (k != 0) R.poll();  // the LOOP back
        R.block(4);
        R.set_ds_word(uint16_t(P::ds::opponent_flags + 2 * k), R.byte_at(entry.seg, uint16_t(entry.off + OPPONENTS + k)));
    }
    R.block(5);  // POP DS; POP DI, POP SI, POP BP, RETF
    R.leave_ret_far();
}

namespace career_view_detail {

constexpr uint16_t BOX_DX = uint16_t(-8), BOX_DY = uint16_t(-6);
constexpr uint16_t PAIR_LAYOUT = 6, ONE_LAYOUT = 4;

// Each call below pushes its far pointer's two words (and its constants,
// MOV and PUSH each), calls, and takes its arguments off after.
template <class P>
void draw_shape(Here<P>& R, uint16_t slot) {
    R.block(3);
    R.call_far(P::Rid::gfx_draw_bitmap, pushed_ds_far(R, slot));
    R.block(1);
}

template <class P>
void draw_shape_at(Here<P>& R, uint16_t slot, uint16_t x, uint16_t y) {
    R.block(7);
    R.call_far(P::Rid::gfx_draw_bitmap_at, pushed_ds_far(R, slot), x, y);
    R.block(1);
}

template <class P>
void flip_shape_0(Here<P>& R) {
    R.block(3);
    R.call_far(P::Rid::mod_flip_shape_horizontal, pushed_ds_far(R, P::ds::picture_6a));
    R.block(1);
}

template <class P>
void select_box(Here<P>& R, uint16_t slot) {
    R.block(3);
    R.call_far(P::Rid::surf_select_context, pushed_ds_far(R, slot));
    R.block(1);
}

template <class P>
void draw_item(Here<P>& R, uint16_t items, uint16_t k) {
    R.block(3);
    R.call_far(P::Rid::gfx_draw_rle_bitmap_clipped, pushed_ds_far(R, uint16_t(items + 4 * k)));
    R.block(1);
}

// A constant pushed (MOV, PUSH), CALL, ADD SP.
template <class P>
void call_with_number(Here<P>& R, typename P::Rid id, uint16_t n) {
    R.block(3);
    R.call_far(id, n);
    R.block(1);
}

}  // namespace career_view_detail

// (two boxers): the pair view's background, its picture-box frames and its
// widget screen, shown on the screen.
template <class P>
void career_draw_boxer_pair_view() {
    using namespace career_view_detail;
    Here<P> R{P::Rid::career_draw_boxer_pair_view};
    R.enter(0);
    R.block(2);  // PUSH BP, MOV BP,SP
    for (uint16_t picture : {12, 6, 3}) call_with_number(R, P::Rid::front_load_picture, picture);
    R.block(2);
    R.call_far(P::Rid::surf_select_back_buffer);
    draw_shape<P>(R, P::ds::picture_6b);
    flip_shape_0(R);
    draw_shape<P>(R, P::ds::picture_6a);
    select_box(R, P::ds::preview_buffer_left);
    draw_shape_at(R, P::ds::picture_6a, BOX_DX, BOX_DY);
    flip_shape_0(R);
    select_box(R, P::ds::preview_buffer_right);
    draw_shape_at(R, P::ds::picture_6a, BOX_DX, BOX_DY);
    R.block(2);
    R.call_far(P::Rid::surf_select_back_buffer);
    for (uint16_t k : {1, 3, 5}) draw_item(R, P::ds::picture_12_items, k);
    R.block(2);
    uint16_t screen;
    if (R.arg(0) != 0) {
        draw_shape_at(R, P::ds::picture_6b, 160, 137);
        draw_shape_at(R, P::ds::picture_6a, 216, 0);
        call_with_number(R, P::Rid::draw3d_set_view_layout, PAIR_LAYOUT);
        R.block(1);  // JMP past the other arm
        screen = P::ds::pair_screen;
    } else {
        draw_item(R, P::ds::picture_3_items, 1);
        draw_item(R, P::ds::picture_12_items, 2);
        call_with_number(R, P::Rid::draw3d_set_view_layout, ONE_LAYOUT);
        screen = P::ds::selection_screen;
    }
    R.block(5);  // the zero and the screen pushed (MOV, PUSH each), CALL
    R.call_far(P::Rid::ui_begin_screen, screen, uint16_t(0));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    call_with_number(R, P::Rid::front_release_picture_slot, 3);
    call_with_number(R, P::Rid::front_free_picture_slot, 6);
    call_with_number(R, P::Rid::front_release_picture_slot, 12);
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

// The one-boxer view of the management screen, with side 0's panel when
// there is a career boxer to show. Picture 3 is loaded by the caller.
template <class P>
void career_draw_boxer_view() {
    using namespace career_view_detail;
    Here<P> R{P::Rid::career_draw_boxer_view};
    R.enter(0);
    R.block(2);  // PUSH BP, MOV BP,SP
    for (uint16_t picture : {12, 6}) call_with_number(R, P::Rid::front_load_picture, picture);
    select_box(R, P::ds::preview_buffer_left);
    flip_shape_0(R);
    draw_shape_at(R, P::ds::picture_6a, BOX_DX, BOX_DY);
    R.block(2);
    R.call_far(P::Rid::surf_select_back_buffer);
    draw_shape<P>(R, P::ds::picture_6b);
    draw_shape<P>(R, P::ds::picture_6a);
    for (uint16_t k : {0, 1}) draw_item(R, P::ds::picture_3_items, k);
    for (uint16_t k : {1, 4, 6}) draw_item(R, P::ds::picture_12_items, k);
    // The buffer's two words tested (MOV, OR) and the jump; with a buffer,
    // LES BX of it (its two words read again), the count compared with 1
    // and the jump.
    const bool held = career_held(R);
    R.block(held ? 6 : 5);
    bool panel = false;
    if (held) {
        const Far b = R.ds_far(P::ds::career_buffer);
        panel = int8_t(R.byte_at(b.seg, b.off)) > 1;
    }
    if (panel) {
        R.block(7);  // the two zero words pushed, PUSH CS and the call
        R.call_far(P::Rid::career_draw_boxer_panel, uint16_t(0), uint16_t(0));
        R.block(2);  // ADD SP, JMP past the text
    }
    else no_career(R);
    R.block(5);  // 1 and the screen pushed (MOV, PUSH each), CALL
    R.call_far(P::Rid::ui_begin_screen, P::ds::manage_screen, uint16_t(1));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    call_with_number(R, P::Rid::front_free_picture_slot, 6);
    call_with_number(R, P::Rid::front_release_picture_slot, 12);
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}
