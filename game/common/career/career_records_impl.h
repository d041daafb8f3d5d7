// The records screen and the opponent rows. Included only by the file of
// each program that instantiates them.
#pragma once

#include "game/common/career/career_records.h"
#include "game/common/pack_room.h"
#include "game/kit/save_replacing.h"
#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "machine/links.h"

namespace career_records_detail {

constexpr uint16_t ENTRY = 208, ENTRIES = 10, TABLE_BYTES = 2080, BOUTS = 136, WINS = 138, LOSSES = 140;
constexpr uint16_t EARNINGS = 144, WEIGHT = 26, SONG = 3, FOCUS = 2, ERASE = 1, LEAVE = 2, ESC = 1, RADIX = 10;
// The frame: the words (the row and its y, the table's far pointer, the
// row's far pointer where the program keeps it, the last choice) above the
// local texts: the 24-byte name, the row's text (wins and losses, then the
// earnings) and the 16-byte number of the losses. The Tandy program's own
// frame has a row's text of 40 bytes and no far pointer of the row.
template <class P>
struct Frame {
    static constexpr bool tandy = requires { P::records_frame_of_its_own; };
    static constexpr int WORDS = tandy ? 10 : 14, TEXT = tandy ? 40 : 44;
    static constexpr int NAME = -(WORDS + 24), RECORD = NAME - TEXT, PART = RECORD - 16;
    static constexpr uint16_t LOCALS = uint16_t(-PART);
};
constexpr int16_t NAME_X = 47, RECORD_X = 195, EARNINGS_X = 244, CLASS_X = 254, ROW_Y = 36, ROW_H = 11;

template <class P>
Far load_table(Here<P>& R) {
    // The disk set's index doubled and its word pushed (3), the name
    // pushed (MOV, PUSH), CALL.
    R.block(6);
    uint16_t disk = R.ds_word(uint16_t(P::ds::disk_table_a + 2 * R.ds_word(P::ds::disk_set_index)));
    R.call_far(P::Rid::front_load_file_or_prompt, P::ds::career_table_name, disk);
    R.block(4);  // ADD SP; the name pushed (MOV, PUSH), CALL
    R.call_far(P::Rid::res_load_raw2, P::ds::career_table_name);
    R.block(3);  // POP CX; DX:AX stored
    return dx_ax_far();
}

template <class P>
void draw_picture(Here<P>& R) {
    R.block(4);
    R.call_far(P::Rid::front_load_picture, uint16_t(0));
    R.block(4);
    R.call_far(P::Rid::gfx_draw_rle_bitmap_clipped, pushed_ds_far(R, P::ds::records_picture));
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, uint16_t(0));
    R.block(1);  // POP CX
}

// An entry's field read after a call: through the row's far pointer (LES
// BX of it) where the frame keeps one, else through the entry's address
// worked out again (MOV AX,208; IMUL the index; LES BX of the table; ADD
// BX,AX).
template <class P>
constexpr uint32_t ENTRY_AGAIN = Frame<P>::tandy ? 4 : 1;

template <class P>
void draw_row(Here<P>& R, Far e, uint16_t i, bool highlighted) {
    constexpr int NAME = Frame<P>::NAME, RECORD = Frame<P>::RECORD, PART = Frame<P>::PART;
    constexpr uint32_t AGAIN = ENTRY_AGAIN<P>;
    // The row's y (4); the entry's two words pushed, the name's address
    // (LEA, PUSH), CALL.
    R.block(9);
    int16_t y = int16_t(ROW_Y + ROW_H * i);
    R.call_far(P::Rid::ui_decode_record_text, R.local_addr(NAME), e);  // the name first, then its colours
    // ADD SP; the zero pushed (2); the position compared with the row, the
    // jump, the colour word pushed and a JMP past the other (4); CALL.
    R.block(8);
    uint16_t colour = R.ds_word(highlighted ? P::ds::records_highlight_colour : P::ds::records_colour);
    R.call_far(P::Rid::gfx_set_text_colors, colour, uint16_t(0));
    R.block(9);
    R.call_far(P::Rid::game_print_outlined, R.local_addr(NAME), NAME_X, y);
    // ADD SP; the radix (2), the text's address (2), the entry's word
    // pushed (PUSH ES:[BX+n] after the entry's address); CALL.
    R.block(5 + AGAIN + 2);
    R.call_far(P::Rid::rtl_itoa, R.word_at(e.seg, uint16_t(e.off + WINS)), R.local_addr(RECORD), RADIX);
    R.block(7);
    R.call_far(P::Rid::rtl_strcat, R.local_addr(RECORD), P::ds::record_separator);
    R.block(Frame<P>::tandy ? 5 + AGAIN + 2 : 10);
    R.call_far(P::Rid::rtl_itoa, R.word_at(e.seg, uint16_t(e.off + LOSSES)), R.local_addr(PART), RADIX);
    R.block(8);
    R.call_far(P::Rid::rtl_strcat, R.local_addr(RECORD), R.local_addr(PART));
    R.block(9);
    R.call_far(P::Rid::ui_print_right_aligned, R.local_addr(RECORD), RECORD_X, y);
    // ADD SP; the radix (2), the text's address (2), the earnings' two
    // words pushed after the entry's address; CALL.
    R.block(5 + AGAIN + 3);
    R.call_far(P::Rid::rtl_ltoa, R.dword_at(e.seg, uint16_t(e.off + EARNINGS)), R.local_addr(RECORD), RADIX);
    R.block(9);
    R.call_far(P::Rid::ui_print_right_aligned, R.local_addr(RECORD), EARNINGS_X, y);
    // ADD SP; the entry's address, the weight byte loaded, widened (MOV
    // AH,0) and pushed; PUSH CS, CALL.
    R.block(1 + AGAIN + 3 + 2);
    R.call_far(P::Rid::career_scan_table, uint16_t(R.byte_at(e.seg, uint16_t(e.off + WEIGHT))));
    // POP CX; y and the x (2) pushed; the class doubled and its text's
    // word pushed (3); CALL.
    R.block(8);
    R.call_far(P::Rid::game_print_outlined, R.ds_word(uint16_t(P::ds::class_texts + 2 * cpu_regs.AX)), CLASS_X, y);
    R.block(1);  // ADD SP
}

// The table erased after the question: bout counts and earnings 0, all else
// kept. The CGA and Tandy programs test the table's pointer after the load
// and neither erase nor save a table that did not load. The others erase it
// without looking: through 0:0 they would write low memory and save it as
// the table, so a table that did not load from a file that is there (an
// empty one) is the damaged-file stop naming it; a missing file (or one the
// host cannot look up) erases and saves nothing, and the screen goes on.
// False after the stop.
template <class P>
bool erase(Here<P>& R) {
    constexpr bool tests = requires { P::records_erase_tests_table; };
    Far t = load_table(R);
    if constexpr (tests) R.block(3);  // the table's two words tested (MOV, OR), the jump
    if (!tests && is_null(t)) {
        const uint16_t name = P::ds::career_table_name;
        if (cpu_links.dos_file_size && cpu_links.dos_file_size(P::dgroup, name) >= 0) {
            pack_room::damaged_stop(R, name);
            return false;
        }
    }
    if (!is_null(t)) {
        R.block(2);  // LES BX of the table; i := 0
        for (uint16_t i = 0; i < ENTRIES; i++) {
            if (i != 0) R.poll();  // the jump back
            // The three words stored through ES:BX, BX stepped by 208, i
            // stepped, compared with 10, the jump back.
            R.block(7);
            uint16_t at = uint16_t(t.off + ENTRY * i);
            R.set_word_at(t.seg, uint16_t(at + BOUTS), 0);  // the bouts, then the earnings' high word, then its low
            R.set_word_at(t.seg, uint16_t(at + EARNINGS + 2), 0);
            R.set_word_at(t.seg, uint16_t(at + EARNINGS), 0);
        }
        save_replacing(R, P::ds::career_table_name, t, TABLE_BYTES);
        R.block(4);
        R.call_far(P::Rid::mem_free, t);
        R.block(1);  // ADD SP
    }
    R.block(1);
    R.call_far(P::Rid::surf_select_back_buffer);
    draw_picture(R);
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::records_screen, FOCUS);
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::ui_end_screen);
    R.block(1);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    return true;
}

}  // namespace career_records_detail

// (highlight): the table with the row of that position highlighted, the
// career's end or near end told, the erase offered.
template <class P>
void career_records_screen() {
    using namespace career_records_detail;
    Here<P> R{P::Rid::career_records_screen};
    R.enter(Frame<P>::LOCALS);
    R.block(6);  // PUSH BP, MOV BP,SP, SUB SP; the song's number pushed (MOV, PUSH), CALL
    R.call_far(P::Rid::game_load_song, SONG);
    R.block(2);  // POP CX, CALL
    R.call_far(P::Rid::surf_select_back_buffer);
    draw_picture(R);
    Far t = load_table(R);
    R.block(3);  // the table's two words tested (MOV, OR), the jump
    if (!is_null(t)) {
        R.block(1);  // i := 0
        for (uint16_t i = 0; i < ENTRIES; i++) {
            // The entry's offset from the index (4), kept as the row's far
            // pointer where the frame has one (its two words stored), its
            // bouts through ES compared with 0, the jump.
            R.block(Frame<P>::tandy ? 6 : 8);
            Far e{uint16_t(t.off + ENTRY * i), t.seg};
            if (R.word_at(e.seg, uint16_t(e.off + BOUTS)) == 0) break;
            draw_row(R, e, i, int16_t(R.arg(0)) == int16_t(i));
            R.block(3);  // the index stepped, compared with 10, the jump back
            if (i + 1 < ENTRIES) R.poll();
        }
        R.block(4);
        R.call_far(P::Rid::mem_free, t);
        R.block(1);  // ADD SP
    }
    R.block(1);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(4);  // the two flags' compares and jumps
    if (R.ds_word(P::ds::career_over) != 0) { R.block(5); R.call_far(P::Rid::career_notice_dialog, P::ds::career_over_notice); }
    else if (R.ds_word(P::ds::career_late) != 0) { R.block(5); R.call_far(P::Rid::career_notice_dialog, P::ds::career_late_notice); }
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::records_screen, FOCUS);
    R.block(1);  // ADD SP
    IdleProbe probe;  // the passes that find nothing to do
    for (;;) {
        R.block(1);
        R.call_far(P::Rid::ui_event_loop);
        R.block(1);
        R.call_far(P::Rid::ui_take_choice);
        R.block(3);  // the choice kept, compared with the erase's, the jump
        uint16_t c = cpu_regs.AX;
        if (c == ERASE) {
            R.block(1);
            R.call_far(P::Rid::ui_end_screen);
            R.block(5);
            R.call_far(P::Rid::career_question_dialog, P::ds::delete_question);  // the text itself
            R.block(3);  // POP CX; the answer's test and jump
            if (cpu_regs.AX != 0 && !erase(R)) return R.leave_ret_far();
            R.block(5);  // the focus and the screen pushed (MOV, PUSH each), CALL
            R.call_far(P::Rid::ui_begin_screen, P::ds::records_screen, FOCUS);
            R.block(1);  // ADD SP
        }
        R.block(2);
        if (c == LEAVE) break;
        R.block(3);  // Esc's scan code pushed (MOV, PUSH), CALL
        R.call_far(P::Rid::input_key_down, ESC);
        R.block(3);  // POP CX; the answer's test and jump
        if (cpu_regs.AX != 0) break;
        R.poll_probe(probe);
    }
    R.end_probe(probe);
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(3);
    R.leave_ret_far();
}

// (n, highlighted, first, mark): row n of the opponent list; a highlighted
// row also keeps its purse in career_purse.
template <class P>
void career_draw_opponent_row() {
    using namespace career_records_detail;
    Here<P> R{P::Rid::career_draw_opponent_row};
    R.enter(24);
    // The number's text, then the purse's, in 16 bytes below the purse and
    // the row's place.
    const int NUMBER = -24;
    // PUSH BP, MOV BP,SP, SUB SP; y from n (5) and r (3) kept; 51 less r,
    // widened, pushed twice (5); CALL.
    R.block(17);
    int16_t n = int16_t(R.arg(0)), y = int16_t(10 * n + 65), r = int16_t(n + int16_t(R.arg(2)));
    // The purse: (51 - r) squared, times 999000, over 2500 taken unsigned, + 1000.
    const int32_t v = 51 - r;
    R.call_far_callee_pops(P::Rid::rtl_lmul, v, v);
    R.block(7);
    R.call_far_callee_pops(P::Rid::rtl_lmul, dx_ax(), int32_t(999000));
    uint32_t quotient;
    if constexpr (requires { P::Rid::rtl_uldiv; }) {
        R.block(7);
        R.call_far_callee_pops(P::Rid::rtl_uldiv, dx_ax(), uint32_t(2500));
        quotient = dx_ax();
    } else {
        // In line: MOV BX,2500; MOV CX,AX; MOV AX,DX; XOR DX,DX; DIV BX
        // (the high word's quotient); XCHG AX,CX; DIV BX (the low word's
        // with the remainder), the quotient left in CX:AX.
        R.block(7);
        quotient = dx_ax() / 2500u;
    }
    R.block(6);  // 1000 added with its carry and the purse kept (4), the flag's test and jump
    uint32_t purse = quotient + 1000u;
    if (R.arg(1) != 0) {
        R.block(3);  // the two colour words pushed, CALL
        const uint16_t highlight = R.ds_word(P::ds::opponent_highlight_colour);  // pushed first
        const uint16_t colour = R.ds_word(P::ds::bout_colour_opponent);
        R.call_far(P::Rid::gfx_set_text_colors, colour, highlight);
        R.block(12);
        R.call_far(P::Rid::gfx_fill_rect, int16_t(1), int16_t(y - 1), int16_t(213), int16_t(9),
                   R.ds_word(P::ds::opponent_highlight_colour));
        R.block(6);  // ADD SP; the purse's two words loaded and stored; JMP past the other arm
        R.set_ds_dword(P::ds::career_purse, purse);
    } else {
        R.block(5);
        R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bout_colour_opponent), uint16_t(0));
    }
    R.block(9);
    R.call_far(P::Rid::rtl_itoa, uint16_t(r), R.local_addr(NUMBER), RADIX);
    R.block(3);  // ADD SP; the mark flag's test and jump
    if (R.arg(3) != 0) { R.block(7); R.call_far(P::Rid::rtl_strcat, R.local_addr(NUMBER), P::ds::challenge_mark); }
    R.block(9);
    R.call_far(P::Rid::gfx_draw_text, R.local_addr(NUMBER), int16_t(2), y);
    R.block(9);
    R.call_far(P::Rid::gfx_draw_text, uint16_t(P::ds::side_profile + 136), int16_t(28), y);
    R.block(9);
    R.call_far(P::Rid::rtl_ltoa, purse, R.local_addr(NUMBER), RADIX);
    R.block(9);
    R.call_far(P::Rid::ui_draw_text_right_aligned, R.local_addr(NUMBER), int16_t(211), y);
    R.block(4);  // ADD SP; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}
