// Message frames and dialogs. Included only by the file of each program
// that instantiates them.
#pragma once


#include "game/common/career/career_dialog.h"
#include "game/common/geometry/surf_buffer_impl.h"
#include "game/common/load_notes.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace career_dialog_detail {

// Where a box keeps its width, its frame save pointer, its x and the
// drawing contexts in its stack frame.
struct Frame {
    uint16_t locals;
    int width, save, x, contexts;
};
constexpr Frame DIALOG{0x48, -0x48, -0x46, -0x42, -0x3E};
constexpr Frame TIMED{0x44, -0x44, -0x42, -0x3E, -0x3C};
constexpr int CHOICE = -0x40, TABLE = -2;  // the dialogs' stored choice and widget table
constexpr int16_t MIN_TEXT = 128, LINE = 320;
constexpr int16_t DIALOG_Y = 150, DIALOG_H = 45, DIALOG_TEXT_Y = 155;
constexpr int16_t TIMED_Y = 180, TIMED_H = 15, TIMED_TEXT_Y = 183;
constexpr uint16_t TIMED_TICKS = 40;
constexpr uint16_t ESC = 1;  // scan code
constexpr uint16_t ENTRY_BYTES = 208, ENTRIES = 2;
constexpr uint16_t TOGGLE_SCRATCH = 0x100;  // room for a toggle's label and state word
constexpr uint16_t AREA_HEADER = 16;        // a buffer's header, before its rows

struct BoxX {
    int16_t x, w;
};

// The box for a text: at least 128 pixels of text, rounded down to 8 and
// 16 added; its left edge centred and rounded down to 8. A box wider than
// the line starts left of it, and its rows run on into the rows beside.
template <class P>
BoxX box_for(Here<P>& R, uint16_t text, const Frame& f, Ip start, Ip measured, Ip sized) {
    // The text pushed and the CALL. The width lives in its frame word from
    // the call on: POP CX; its store; CMP word [w],128; JGE over the narrow
    // way's MOV word [w],128; then MOV AX,[w], AND, ADD 16, the store; 320
    // less it (MOV AX,320; SUB AX,[w]), the signed halving (CWD, SUB AX,DX,
    // SAR), AND and the x's store. The timed box's 104 bytes to its inner
    // entry hold exactly that.
    R.block(2, start);
    R.call_far(measured, P::Rid::surf_text_width, text);
    R.block(4, measured);
    int16_t tw = int16_t(cpu_regs.AX);
    R.set_word_at(cpu_regs.SS, R.local_addr(f.width), uint16_t(tw));
    if (tw < MIN_TEXT) {
        R.block(1);
        tw = MIN_TEXT;
    }
    R.block(11, sized);
    int16_t w = int16_t((tw & ~7) + 16);
    R.set_word_at(cpu_regs.SS, R.local_addr(f.width), uint16_t(w));
    int16_t x = int16_t(int16_t(int16_t(LINE - w) / 2) & ~7);
    R.set_word_at(cpu_regs.SS, R.local_addr(f.x), uint16_t(x));
    return {x, w};
}

// Opens the frame at (x, y, w, h) and prints the text centred at ty: after
// the frame's call its ADD SP and the colour's push, then (at `ty_load`)
// MOV AX,ty, PUSH AX, the text's push and the CALL.
template <class P>
void open_box(Here<P>& R, const Frame& f, uint16_t text, BoxX b, int16_t y, int16_t h, int16_t ty, Ip framed,
              Ip ty_load) {
    // The height and y (MOV, PUSH each), the width and x pushed from the
    // frame, the record's address (LEA, PUSH), PUSH CS, CALL.
    R.block(10);
    R.call_far(framed, P::Rid::career_draw_message_frame, R.local_addr(f.save), b.x, y, b.w, h);
    R.block(2, framed);
    R.block(4, ty_load);
    R.call_far(P::Rid::game_print_centered, text, ty, R.ds_word(P::ds::colour_frame));
}

struct Dialog {
    uint16_t screen;
    int16_t focus;
    int16_t last_answer;  // answers 1 to this are accepted; 0: any non-zero choice
    int16_t on_esc;       // the loop's value when Esc is held
};

// The dialog procedure, on a frame laid out as DIALOG; returns the accepted
// answer or the Esc value, which is also the stored choice.
template <class P>
int16_t run_dialog(Here<P>& R, uint16_t text, const Dialog& d) {
    const Frame& f = DIALOG;
    R.block(6);  // PUSH BP; MOV BP,SP; SUB SP,48h; the contexts' address pushed and the CALL
    R.call_far(P::Rid::surf_save_contexts, R.local_addr(f.contexts));
    R.block(2);  // its ADD SP and the next CALL
    R.call_far(P::Rid::surf_select_screen);
    BoxX b = box_for(R, text, f, Ip{R.entry}, Ip{R.entry}, Ip{R.entry});
    R.block(10);
    uint16_t frame = R.ds_word(d.screen);  // record 0 of the widget table
    R.set_word_at(cpu_regs.SS, R.local_addr(TABLE), frame);
    R.set_ds_word(uint16_t(frame + 4), uint16_t(b.x));
    R.set_ds_word(uint16_t(frame + 6), uint16_t(DIALOG_Y));
    R.set_ds_word(uint16_t(frame + 8), uint16_t(b.x + b.w));
    R.set_ds_word(uint16_t(frame + 10), uint16_t(DIALOG_Y + DIALOG_H));
    open_box(R, f, text, b, DIALOG_Y, DIALOG_H, DIALOG_TEXT_Y, Ip{R.entry}, Ip{R.entry});
    R.block(6);  // the print's ADD SP, the screen and the focus pushed as constants, the CALL
    R.call_far(P::Rid::ui_begin_screen, d.screen, d.focus);
    int16_t result;
    IdleProbe probe;  // the passes that find nothing to do
    for (;;) {
        R.block(2);  // ADD SP (the jump back on later passes) and the CALL
        R.call_far(P::Rid::ui_event_loop);
        R.block(1);
        R.call_far(P::Rid::ui_take_choice);
        R.block(4);
        int16_t choice = int16_t(cpu_regs.AX);
        R.set_word_at(cpu_regs.SS, R.local_addr(CHOICE), uint16_t(choice));
        // A range's second compare and jump once the choice is above 0.
        if (d.last_answer != 0 && choice > 0) R.block(1);
        if (d.last_answer == 0 ? choice != 0 : (choice >= 1 && choice <= d.last_answer)) {
            result = choice;
            break;
        }
        R.block(3);  // MOV AX,1; PUSH AX; CALL
        R.call_far(P::Rid::input_key_down, ESC);
        R.block(3);  // ADD SP, the answer's test and jump
        if (cpu_regs.AX != 0) {
            result = d.on_esc;
            if (result != 0) {
                R.block(1);  // MOV word [BP-40h],esc
                R.set_word_at(cpu_regs.SS, R.local_addr(CHOICE), uint16_t(result));
            }
            break;
        }
        R.poll_probe(probe);
    }
    R.end_probe(probe);
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(4);
    R.call_far(P::Rid::career_close_message_frame, R.local_addr(f.save));
    R.block(5);
    R.call_far(P::Rid::surf_restore_contexts, R.local_addr(f.contexts));
    R.block(2);
    return result;
}

// Whether the texts at a and b of the data segment, one after the other,
// fit `room` bytes with their end: the host's look, through the peek (the
// routine's steps make no such test).
inline bool texts_fit(const auto& R, uint16_t a, uint16_t b, uint16_t room) {
    uint16_t n = 0;
    for (uint16_t text : {a, b})
        for (uint16_t k = 0; R.peek_byte(cpu_regs.DS, uint16_t(text + k)) != 0; k++)
            if (++n >= room) return false;
    return true;
}

// The word that points to the state word of the flag's new value: the
// flag is taken as a signed byte, so one of 80h or more reaches below the
// table.
template <class P>
uint16_t state_word_at(const auto& R, uint16_t flag) {
    return uint16_t(P::ds::state_words + 2 * int8_t(R.ds_byte(flag)));
}
// The same, the host's look.
template <class P>
uint16_t peeked_state_text(const auto& R, uint16_t flag) {
    const uint16_t at = uint16_t(P::ds::state_words + 2 * int8_t(R.peek_byte(cpu_regs.DS, flag)));
    return R.peek_word(cpu_regs.DS, at);
}

// The message "label" + state word of the new setting, shown timed, built
// in the frame's buffer. A text that would not fit it is put together below
// the stack's top instead and cut to the buffer.
template <class P>
void toggle(Here<P>& R, uint16_t flag, typename P::Rid off, typename P::Rid on, uint16_t label, uint16_t buffer_bytes) {
    R.enter(buffer_bytes);
    // PUSH BP; MOV BP,SP; SUB SP,n; CMP byte [flag],0; JE; CALL.
    R.block(6);
    const bool was_on = R.ds_byte(flag) != 0;
    R.call_far(was_on ? off : on);
    uint16_t buffer = R.local_addr(-int(buffer_bytes));
    // The fit is the host's look ahead; the steps read the label after the
    // call and the flag and the state word after the copy.
    const bool fits = texts_fit(R, R.peek_word(cpu_regs.DS, label), peeked_state_text<P>(R, flag), buffer_bytes);
    // The switch-off call's JMP over the other; the label's word and the
    // buffer's address (LEA, PUSH) pushed; CALL.
    const uint32_t copy_run = was_on ? 5 : 4;
    // ADD SP; the flag again (MOV AL, CBW, SHL, MOV BX,AX), the state word
    // pushed from the table, the buffer's address (LEA, PUSH); CALL.
    constexpr uint32_t JOIN_RUN = 9;
    if (fits) {
        R.block(copy_run);
        R.call_far(P::Rid::rtl_strcpy, buffer, R.ds_word(label));
        R.block(JOIN_RUN);
        R.call_far(P::Rid::rtl_strcat, buffer, R.ds_word(state_word_at<P>(R, flag)));
        R.block(5);  // ADD SP; the buffer's address (LEA, PUSH), PUSH CS, CALL
        R.call_far(P::Rid::career_timed_message_box, buffer);
        R.block(4);  // POP CX; MOV SP,BP; POP BP; RETF
        return R.leave_ret_far();
    }
    cpu_regs.SP = uint16_t(cpu_regs.SP - TOGGLE_SCRATCH);
    const uint16_t scratch = cpu_regs.SP;
    R.block(copy_run);
    R.call_far(P::Rid::rtl_strcpy, scratch, R.ds_word(label));
    R.block(JOIN_RUN);
    uint16_t state = R.ds_word(state_word_at<P>(R, flag));
    R.call_far(P::Rid::rtl_strcat, scratch, state);
    uint16_t n = 0;
    for (; n < uint16_t(buffer_bytes - 1); n++) {
        R.block(3);
        const uint8_t c = R.byte_at(cpu_regs.SS, uint16_t(scratch + n));
        if (c == 0) break;
        R.set_byte_at(cpu_regs.SS, uint16_t(buffer + n), c);
        R.poll();
    }
    R.set_byte_at(cpu_regs.SS, uint16_t(buffer + n), 0);
    cpu_regs.SP = uint16_t(cpu_regs.SP + TOGGLE_SCRATCH);
    // The end byte stored, ADD SP over the copy's room, the buffer's
    // address (LEA, PUSH), PUSH CS, CALL.
    R.block(6);
    R.call_far(P::Rid::career_timed_message_box, buffer);
    R.block(4);  // POP CX; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// The timed box's end: its 40 ticks, the frame closed, the contexts back.
template <class P>
void timed_wait_and_close(Here<P>& R) {
    R.block(6);  // ADD SP; the count's two words (MOV, PUSH each), CALL
    R.call_far(P::Rid::timer_wait_ticks, uint32_t(TIMED_TICKS));
    R.block(6);
    R.call_far(P::Rid::career_close_message_frame, R.local_addr(TIMED.save));
    R.block(5);
    R.call_far(P::Rid::surf_restore_contexts, R.local_addr(TIMED.contexts));
    R.block(4);  // ADD SP; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// Whether the rows the save of a box's area writes into its buffer lie in
// the buffer's block: the header's bytes a row times its rows, on each
// plane where the program's buffers have four, from the header's end. The
// buffer's size is asked for as the low word of those bytes, so a box wide
// enough to carry them past 64K gets a block too small for what the save
// then writes; only a font whose glyph widths are damaged measures a text
// so wide. A buffer in no block is written as the game writes it. Measured
// on the host through the accessors, charging no cycles.
template <class P>
bool area_fits(Far bitmap) {
    using H = Here<P>;
    const uint32_t plane =
        uint32_t(H::peek_word(bitmap.seg, bitmap.off)) * H::peek_word(bitmap.seg, uint16_t(bitmap.off + 2));
    uint32_t planes = 1;
    if constexpr (requires { P::surf_buffer_planes; }) planes = P::surf_buffer_planes;
    const uint32_t reach = (planes - 1) * (plane + (-plane & 15)) + plane;  // each plane padded to a paragraph
    return pack_room::holds(pack_room::block_of<P>(bitmap), Far{uint16_t(bitmap.off + AREA_HEADER), bitmap.seg}, reach);
}

// The stop for a box too wide for its buffer: the loaders' damaged-file
// stop naming the current font's file, which measured the text (else the
// buffer's block), its place noted for the host. The font's segment word is
// the host's look, through the peek: no step of the game reads it here.
template <class P>
void too_wide(Here<P>& R, Far bitmap) {
    const uint16_t font = Here<P>::peek_word(P::dgroup, P::ds::text_state_seg);
    const pack_room::Block f = pack_room::block_holding<P>(uint32_t(font) << 4);
    if (f.descriptor != 0) load_notes::loaded<P>(Far{0, font}, f.descriptor);
    pack_room::note_damaged(uint32_t(font) << 4);
    pack_room::damaged_stop(R, f.descriptor != 0 ? f.descriptor : pack_room::block_of<P>(bitmap).descriptor);
}

}  // namespace career_dialog_detail

// (save, x, y, w, h): the area kept in a new surface, then the box filled
// and outlined. The 112 bytes to the next entry hold PUSH BP, MOV BP,SP;
// the plane mask (MOV AX, PUSH AX), h and w pushed, CALL; ADD SP, the save
// cell into BX and the pointer's two stores; y and x pushed, LES BX of the
// context through the BX still held, its two words pushed, CALL; then the
// fill, the outline and the end below. The calls return 12h, 31h, 49h and
// 6Bh bytes in.
template <class P>
void career_draw_message_frame() {
    Here<P> R{P::Rid::career_draw_message_frame};
    const Ip created{uint16_t(R.entry + 0x12)}, grabbed{uint16_t(R.entry + 0x31)};
    const Ip filled{uint16_t(R.entry + 0x49)}, framed{uint16_t(R.entry + 0x6B)};
    R.enter(0);
    R.block(2);
    // The frame keeps no register: each argument is read from it where a
    // push or a load takes it, the last pushed first.
    R.block(5);
    const uint16_t h = R.arg(4);
    const uint16_t w = R.arg(3);
    surf_buffer_detail::create_screen_buffer(R, w, h, created);
    R.block(4, created);
    const uint16_t save = R.arg(0);
    R.set_ds_word(save, cpu_regs.AX);
    R.set_ds_word(uint16_t(save + 2), cpu_regs.DX);
    int16_t y = int16_t(R.arg(2));
    int16_t x = int16_t(R.arg(1));
    const Far ctx = R.ds_far(save);  // LES BX,[BX]: the pointer just stored, read back
    const Far bitmap = pushed_far_at(R, ctx.seg, ctx.off);
    if (!career_dialog_detail::area_fits<P>(bitmap)) {
        career_dialog_detail::too_wide(R, bitmap);
        return R.leave_ret_far();
    }
    R.block(6);
    R.call_far(grabbed, P::Rid::gfx_draw_bitmap_variant_a, bitmap, x, y);
    R.block(7, grabbed);  // ADD SP; the fill word, h, w, y and x pushed; CALL
    {
        const uint16_t colour = R.ds_word(P::ds::colour_panel);
        const uint16_t fh = R.arg(4);
        const uint16_t fw = R.arg(3);
        y = int16_t(R.arg(2));
        x = int16_t(R.arg(1));
        R.call_far(filled, P::Rid::gfx_fill_rect, x, y, fw, fh, colour);
    }
    // ADD SP; the outline word pushed; y + h - 1 and x + w - 1 (MOV, ADD,
    // DEC, PUSH each); y and x pushed; CALL.
    R.block(13, filled);
    {
        const uint16_t colour = R.ds_word(P::ds::colour_frame);
        int16_t bottom = int16_t(R.arg(2));
        bottom = int16_t(bottom + int16_t(R.arg(4)) - 1);
        int16_t right = int16_t(R.arg(1));
        right = int16_t(right + int16_t(R.arg(3)) - 1);
        y = int16_t(R.arg(2));
        x = int16_t(R.arg(1));
        R.call_far(framed, P::Rid::mod_draw_frame, x, y, right, bottom, colour);
    }
    R.block(3, framed);  // ADD SP, POP BP, RETF
    R.leave_ret_far();
}

// (save): the kept area drawn back where it was taken, the surface released.
template <class P>
void career_close_message_frame() {
    Here<P> R{P::Rid::career_close_message_frame};
    // PUSH BP, MOV BP,SP, the cell into BX, LES BX of its context, the
    // context's two words pushed and the far call; ADD SP,4, the cell again
    // into BX, its two words pushed and the far call; ADD SP,4, POP BP, RETF:
    // 41 bytes and the pad, the calls returning 14h and 24h bytes in.
    const Ip drawn{uint16_t(R.entry + 0x14)}, released{uint16_t(R.entry + 0x24)};
    R.enter(0);
    R.block(7);
    const Far ctx = R.ds_far(R.arg(0));  // LES: the offset word first
    R.call_far(drawn, P::Rid::gfx_draw_bitmap, pushed_far_at(R, ctx.seg, ctx.off));
    R.block(5, drawn);
    R.call_far(released, P::Rid::res_release, pushed_ds_far(R, R.arg(0)));
    R.block(3, released);
    R.leave_ret_far();
}

// (text): a one-line box for 40 ticks; nothing is read meanwhile. Its 104
// bytes to the inner entry put the calls' returns 0Fh, 15h, 1Dh and 60h
// bytes in, the sums where the width's JGE lands 2Dh in and the y's load
// 67h in (the place one program's text names).
template <class P>
void career_timed_message_box() {
    using namespace career_dialog_detail;
    Here<P> R{P::Rid::career_timed_message_box};
    const Ip saved{uint16_t(R.entry + 0x0F)}, screen{uint16_t(R.entry + 0x15)};
    const Ip measured{uint16_t(R.entry + 0x1D)}, framed{uint16_t(R.entry + 0x60)};
    R.enter(TIMED.locals);
    R.block(6);  // PUSH BP; MOV BP,SP; SUB SP; the save block's address (LEA, PUSH), CALL
    R.call_far(saved, P::Rid::surf_save_contexts, R.local_addr(TIMED.contexts));
    R.block(2, saved);  // POP CX, CALL
    R.call_far(screen, P::Rid::surf_select_screen);
    BoxX b = box_for(R, R.arg(0), TIMED, screen, measured, Ip{uint16_t(R.entry + 0x2D)});
    open_box(R, TIMED, R.arg(0), b, TIMED_Y, TIMED_H, TIMED_TEXT_Y, framed, Ip{uint16_t(R.entry + 0x67)});
    career_dialog_detail::timed_wait_and_close(R);
}

// The timed box's inner entry (1519:397A), one byte into the load of the
// text's y: that byte clears BH instead, and the text is printed at the y in
// AX with the word on the stack's top as its colour. The call's clean-up
// takes three words, one more than pushed here. Then the wait and the close
// on the frame it finds.
template <class P>
void career_timed_message_box_tail() {
    using namespace career_dialog_detail;
    Here<P> R{P::Rid::career_timed_message_box_tail};
    R.block(4);  // the byte that clears BH; y and the text pushed, CALL
    cpu_regs.BX &= 0x00FF;
    R.call_far(P::Rid::game_print_centered, R.arg(0), cpu_regs.AX);
    cpu_regs.SP = uint16_t(cpu_regs.SP + 2);
    timed_wait_and_close(R);
}

template <class P>
void career_notice_dialog() {
    using namespace career_dialog_detail;
    Here<P> R{P::Rid::career_notice_dialog};
    R.enter(DIALOG.locals);
    run_dialog(R, R.arg(0), Dialog{P::ds::notice_screen, 1, 0, 0});
    R.block(3);
    R.leave_ret_far();
}

template <class P>
void career_question_dialog() {  // 1 for answer 1, else 0
    using namespace career_dialog_detail;
    Here<P> R{P::Rid::career_question_dialog};
    R.enter(DIALOG.locals);
    int16_t r = run_dialog(R, R.arg(0), Dialog{P::ds::question_screen, 2, 2, 0});
    // XOR AX,AX; CMP word [BP-40h],1; JNE; INC AX on answer 1.
    R.block(r == 1 ? 4 : 3);
    cpu_regs.AX = r == 1 ? 1 : 0;
    R.block(3);
    R.leave_ret_far();
}

template <class P>
void career_choice_dialog() {  // 1, 2 or 3; Esc counts as 3
    using namespace career_dialog_detail;
    Here<P> R{P::Rid::career_choice_dialog};
    R.enter(DIALOG.locals);
    cpu_regs.AX = uint16_t(run_dialog(R, R.arg(0), Dialog{P::ds::choice_screen, 3, 3, 3}));
    R.block(3);
    R.leave_ret_far();
}

template <class P>
void career_stop_fight_dialog() {  // 0 for answer 1, else 1
    using namespace career_dialog_detail;
    Here<P> R{P::Rid::career_stop_fight_dialog};
    R.enter(DIALOG.locals);
    uint16_t text = R.ds_word(P::ds::stop_fight_text);
    int16_t r = run_dialog(R, text, Dialog{P::ds::stop_fight_screen, 2, 2, 0});
    // XOR AX,AX; CMP word [BP-40h],1; JE; INC AX on any other answer.
    R.block(r == 1 ? 3 : 4);
    cpu_regs.AX = r == 1 ? 0 : 1;
    R.block(3);
    R.leave_ret_far();
}

template <class P>
void career_sound_toggle_box() {  // Ctrl+S
    Here<P> R{P::Rid::career_sound_toggle_box};
    career_dialog_detail::toggle(R, P::ds::snd_effects_on, P::Rid::snd_effects_disable, P::Rid::snd_effects_enable,
                                 P::ds::effects_label, 20);
}

template <class P>
void career_sound_toggle_box_alt() {  // Alt+M
    Here<P> R{P::Rid::career_sound_toggle_box_alt};
    career_dialog_detail::toggle(R, P::ds::snd_music_on, P::Rid::snd_music_disable, P::Rid::snd_music_enable,
                                 P::ds::music_label, 10);
}

// (ask): the selected entry removed from the held career file, the later
// ones moved down; the last entry is never removed.
template <class P>
void career_delete_entry() {
    using namespace career_dialog_detail;
    Here<P> R{P::Rid::career_delete_entry};
    R.enter(0);
    R.block(5);  // PUSH BP; MOV BP,SP; MOV AX,[off]; OR AX,[seg]; JNZ
    Far file = R.ds_far(P::ds::career_buffer);
    if (file.off == 0 && file.seg == 0) {
        R.block(2);  // POP BP, RETF
        R.leave_ret_far();
        return;
    }
    R.block(4);  // LES BX of the buffer; MOV AL,ES:[BX]; CMP AL,1; JG
    file = R.ds_far(P::ds::career_buffer);
    const auto count = int8_t(R.byte_at(file.seg, file.off));
    if (count <= 1) {
        R.block(2);  // POP BP, RETF
        R.leave_ret_far();
        return;
    }
    R.block(2);  // CMP word [BP+6],0; JE
    bool remove = true;
    if (R.arg(0) != 0) {
        R.block(4);  // the text's address (MOV, PUSH), PUSH CS, CALL
        R.call_far(P::Rid::career_question_dialog, P::ds::delete_question);  // the text itself
        R.block(3);  // POP CX; the answer's test and jump
        remove = cpu_regs.AX != 0;
    }
    if (remove) {
        R.block(4);  // LES BX of the buffer; DEC byte ES:[BX]; the selection loaded; JMP to the test
        file = R.ds_far(P::ds::career_buffer);
        R.set_byte_at(file.seg, file.off, uint8_t(R.byte_at(file.seg, file.off) - 1));
        // Each entry behind moves down one place as one string move of its
        // 104 words, from its lowest address up (REP MOVSW, one a repetition):
        // the two entries' addresses in the buffer (MOV AX,208; IMUL; LES DI;
        // ADD DI,AX; ADD DI,2; MOV SI,DI; ADD SI,208), DS kept round the move
        // (PUSH DS; PUSH ES; POP DS ... POP DS), the count, the move, the
        // index stepped. The test after it reads the count again (LES BX;
        // MOV AL,ES:[BX]; CBW; CMP; JG back). SI and DI are the caller's
        // again afterwards.
        const uint16_t si = cpu_regs.SI, di = cpu_regs.DI;
        const int16_t first = int16_t(R.ds_word(P::ds::career_selection));
        for (int16_t i = first;; i++) {
            R.block(5);
            const Far tested = R.ds_far(P::ds::career_buffer);
            if (!(i < int8_t(R.byte_at(tested.seg, tested.off)))) break;
            R.poll();  // the JG back into the body, taken on the first pass too
            R.block(14);
            file = R.ds_far(P::ds::career_buffer);
            const uint16_t to = uint16_t(file.off + ENTRIES + ENTRY_BYTES * uint16_t(i));
            cpu_regs.ES = file.seg, cpu_regs.DI = to;
            cpu_regs.SI = uint16_t(to + ENTRY_BYTES);
            cpu_regs.CX = ENTRY_BYTES / 2;
            cpu_regs.DF = 0;
            R.rep_movsw(file.seg);
        }
        cpu_regs.SI = si, cpu_regs.DI = di;
        R.block(1);  // MOV word [selection],0
        R.set_ds_word(P::ds::career_selection, 0);
    }
    for (;;) {
        R.block(3);  // Esc's scan code pushed (MOV, PUSH), CALL
        R.call_far(P::Rid::input_key_down, ESC);
        R.block(3);  // POP CX; the answer's test and jump
        if (cpu_regs.AX == 0) break;
        R.poll();
    }
    R.block(3);
    R.leave_ret_far();
}
