// The texts around a fight (see show_text.h). Included only by the module
// file that instantiates them.
#pragma once

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/bouts/bout_upper.h"
#include "game/common/bouts/show_text.h"

namespace show_text_detail {

constexpr uint16_t PROFILE_SIZE = 136;
constexpr uint16_t WORD_DELAY = 24;          // ticks each word stands alone
constexpr uint16_t MESSAGE_LIFE = 100;       // ticks a message stands at least
constexpr int16_t MESSAGE_Y = 150;           // the message line: x 24, y 150, 288 x 9
constexpr int16_t COMPOSED_Y = 185;

// One of the three pictures cycled while a text is revealed, through the
// colour-translating blitter when the sprites are remapped: the index
// scaled by 4 into BX, the flag's CMP / JZ, the pointer's two PUSHes and the
// CALL, then ADD SP (and the JMP past the other call).
template <class P>
void draw_text_frame(Here<P>& R, uint16_t frame) {
    R.block(5);
    const uint16_t slot = uint16_t(P::ds::bout_show_text_frames + 4 * frame);
    R.block(3);
    if (R.ds_word(P::ds::sprite_remap_flag) != 0) {
        R.call_far(P::Rid::gfx_draw_rle_bitmap_remapped, pushed_ds_far(R, slot));
        R.block(2);
    } else {
        R.call_far(P::Rid::gfx_draw_rle_bitmap, pushed_ds_far(R, slot));
        R.block(1);
    }
}

// How many pictures the reveal cycles through: three, or the count a
// program's picture table holds.
template <class P>
constexpr uint16_t text_frame_count() {
    if constexpr (requires { P::show_text_frame_count; })
        return P::show_text_frame_count;
    else
        return 3;
}

// The colour word of the texts revealed centred: the heading colour, or the
// one a program names for its captions over the running view.
template <class P>
constexpr uint16_t centred_text_colour() {
    if constexpr (requires { P::centred_text_colour; })
        return P::centred_text_colour;
    else
        return P::ds::bout_colour_heading;
}

}  // namespace show_text_detail

// The text band under the view (x 0, y 160, 320 x 40) in the panel colour,
// passed as the whole word (the Tandy fill takes its high byte on even rows).
// Its 28 bytes: PUSH of the colour word, three MOV AX,n and PUSH AX, XOR
// AX,AX and PUSH AX, the far CALL (returning 18h bytes in); then ADD SP,10
// and RETF.
template <class P>
void show_clear_text_band() {
    Here<P> R{P::Rid::show_clear_text_band};
    const Ip filled{uint16_t(R.entry + 0x18)};
    R.block(10);
    R.call_far(filled, P::Rid::gfx_fill_rect, uint16_t(0), uint16_t(160), uint16_t(320), uint16_t(40),
               R.ds_word(P::ds::colour_panel));
    R.block(2, filled);
    R.ret_far();
}

// (text, x, y, no_skip, colour, by_words): reveals the text word by word at
// (x, y), each word standing 24 ticks over running 3D frames while the
// pictures cycle; fire (unless no_skip) drops the waits of the later words.
// With by_words 0 each step shows two more characters (the cut moves on once
// before the cut and once after it); a text of odd length is then cut past
// its terminator, and the steps go on until a cut lands on a zero byte.
// The text is cut in place while it runs and whole again at the end. AX = 1
// when fire hurried it.
template <class P>
void show_text_over_frame() {
    using namespace show_text_detail;
    Here<P> R{P::Rid::show_text_over_frame};
    // The locals live in the frame (where each sits is ours): next, start,
    // offset, the delay's two words and frame, and the byte kept at the cut.
    constexpr int NEXT = -2, START = -4, OFFSET = -6, DELAY = -0x0A, FRAME = -0x0C, CUT = -0x0E;
    // PUSH BP / MOV BP,SP / SUB SP,n and the locals' six stores (next,
    // start, offset, the delay's two words, frame).
    // The arguments stay in the frame: each step reads the words it
    // uses from there (the text, x, y and colour at each pass, by_words at
    // its test, no_skip only when fire is pressed).
    R.enter(uint16_t(-CUT));
    R.block(9);
    R.set_local(NEXT, 1);
    R.set_local(START, 0);
    R.set_local(OFFSET, 0);
    R.set_local(DELAY, WORD_DELAY);
    R.set_local(DELAY + 2, 0);
    R.set_local(FRAME, 0);
    const auto inc_next = [&R] { R.set_local(NEXT, uint16_t(R.local(NEXT) + 1)); };  // INC [next]
    for (;;) {
        R.block(3);  // the delay's two words pushed (the high word first), CALL
        const uint16_t delay_hi = R.local(DELAY + 2);
        const uint32_t delay = uint32_t(R.local(DELAY)) | uint32_t(delay_hi) << 16;
        R.call_far(P::Rid::timer_set_deadline, delay);
        R.block(3);  // ADD SP,4, the by_words CMP / JZ
        if (R.arg(5) != 0) {
            // Each pass: MOV BX,[text] / ADD BX,[next] / MOV AL,[BX] / CMP
            // AL,20h / JZ, then OR AL,AL / JZ, then INC [next] / JMP back:
            // the text's word read from the frame at every pass, as the end
            // test reads it.
            for (;;) {
                R.block(5);
                const uint16_t text = R.arg(0);
                const uint8_t c = R.ds_byte(uint16_t(text + R.local(NEXT)));
                if (c == ' ') break;
                R.block(2);
                if (c == 0) break;
                R.block(2);
                inc_next();
                R.poll();
            }
        } else {
            R.block(1);
            inc_next();
        }
        // The cut: its place, the byte kept, the zero stored; then 0 and the
        // colour pushed, the CALL.
        R.block(9);
        const uint16_t text = R.arg(0);
        const uint16_t place = uint16_t(text + R.local(NEXT));
        R.set_local_byte(CUT, R.ds_byte(place));
        R.set_ds_byte(place, 0);
        R.call_far(P::Rid::gfx_set_text_colors, R.arg(4), uint16_t(0));
        // ADD SP, y pushed, x + offset and text + start each by MOV / ADD /
        // PUSH, the CALL; ADD SP after.
        R.block(9);
        const int16_t y = int16_t(R.arg(2));
        const int16_t x0 = int16_t(R.arg(1));
        const int16_t x = int16_t(x0 + int16_t(R.local(OFFSET)));
        const uint16_t t0 = R.arg(0);
        const uint16_t shown = uint16_t(t0 + R.local(START));
        R.call_far(P::Rid::game_print_outlined, shown, x, y);
        R.block(1);
        draw_text_frame(R, R.local(FRAME));
        // The frame's INC / CMP / JL (and MOV [frame],0 when it wraps), start
        // from next (MOV / MOV), the text pushed, CALL.
        R.set_local(FRAME, uint16_t(R.local(FRAME) + 1));
        const bool wraps = R.local(FRAME) >= text_frame_count<P>();
        R.block(wraps ? 8 : 7);
        if (wraps) R.set_local(FRAME, 0);
        R.set_local(START, R.local(NEXT));
        R.call_far(P::Rid::surf_text_width, R.arg(0));
        // ADD SP, the width stored, the cut's place again (MOV BX,[text] /
        // ADD BX,[next]), the kept byte put back (MOV AL / MOV [BX],AL), INC.
        R.block(7);
        R.set_local(OFFSET, cpu_regs.AX);
        const uint16_t text_again = R.arg(0);
        const uint16_t back = uint16_t(text_again + R.local(NEXT));
        R.set_ds_byte(back, R.local_byte(CUT));
        inc_next();
        // Each pass: the CALLs, the answers' tests, the delay's two word
        // stores when fire hurries it, and the JMP back.
        for (;;) {
            R.block(1);
            R.call_far(P::Rid::timer_deadline_passed);
            R.block(2);
            if (cpu_regs.AX != 0) break;
            R.block(1);
            R.call_far(P::Rid::input_call_poll_hook);
            R.block(1);
            R.call_far(P::Rid::ui_fire_pressed);
            R.block(2);
            if (cpu_regs.AX != 0) {
                R.block(2);
                if (R.arg(3) == 0) {
                    R.block(2);
                    R.set_local(DELAY, 0);
                    R.set_local(DELAY + 2, 0);
                }
            }
            R.block(1);
            R.call_far(P::Rid::draw3d_screen_frame);
            R.block(1);
            R.poll();
        }
        // The cut's end is read back from the text, where the wait's frames
        // may have changed it: MOV BX,[text] / ADD BX,[next] / CMP BYTE
        // [BX-1],0 / JZ to the end, and the JMP back over the body (too long
        // for a short jump).
        R.block(4);
        const uint16_t t1 = R.arg(0);
        if (R.ds_byte(uint16_t(t1 + R.local(NEXT) - 1)) == 0) break;
        R.block(1);
        R.poll();
    }
    draw_text_frame(R, 1);
    // The delay's two words tested (MOV / OR / JNZ), AX made (MOV AX,1 /
    // JMP or XOR AX,AX), MOV SP,BP / POP BP / RETF.
    const uint16_t lo = R.local(DELAY);
    const bool hurried = (lo | R.local(DELAY + 2)) == 0;
    R.block(hurried ? 8 : 7);
    cpu_regs.AX = hurried ? 1 : 0;
    R.leave_ret_far();
}

// (text, y, no_skip): the text revealed centred on the line, in the heading
// colour (the caption colour where the program has one); AX as
// show_text_over_frame.
template <class P>
void show_text_centered_timed() {
    // Its 62 bytes: PUSH BP / MOV BP,SP / SUB SP,2, the text pushed and the
    // width's CALL; ADD SP,2, NEG AX / ADD AX,320 / CWD / SUB AX,DX / SAR
    // AX,1 and x to [BP-2]; MOV AX,1 / PUSH AX, five pushes from memory,
    // PUSH CS and the near CALL; ADD SP,12 / MOV SP,BP / POP BP / RETF (and
    // a byte to the next word, where the next entry starts). The calls
    // return 0Eh and 36h bytes in.
    Here<P> R{P::Rid::show_text_centered_timed};
    const Ip measured{uint16_t(R.entry + 0x0E)}, shown{uint16_t(R.entry + 0x36)};
    R.enter(2);
    R.block(5);
    R.call_far(measured, P::Rid::surf_text_width, R.arg(0));
    R.block(16, measured);
    R.set_local(-2, uint16_t(int16_t(int16_t(320 - int16_t(cpu_regs.AX)) / 2)));
    // Pushed last first: the colour, no_skip, y, x, the text.
    const uint16_t colour = R.ds_word(show_text_detail::centred_text_colour<P>());
    const uint16_t no_skip = R.arg(2);
    const uint16_t y = R.arg(1);
    const uint16_t x = R.local(-2);
    const uint16_t text = R.arg(0);
    R.call_far(shown, P::Rid::show_text_over_frame, text, x, y, no_skip, colour, uint16_t(1));
    R.block(4, shown);
    R.leave_ret_far();
}

// (text): the text with the composed suffix, in capitals, revealed centred
// at y 185 in the presentation's text state; the default state afterwards.
template <class P>
void show_compose_text() {
    using namespace show_text_detail;
    Here<P> R{P::Rid::show_compose_text};
    // PUSH BP / MOV BP,SP / SUB SP,30; each call's pushes (the buffer as
    // LEA AX,[BP-30] / PUSH AX, a constant as MOV AX,n / PUSH AX, a far
    // pointer as two PUSH [mem]), its CALL and the ADD SP after it; MOV SP,BP
    // / POP BP / RETF.
    R.enter(30);
    R.block(7);
    uint16_t buffer = R.local_addr(-30);
    R.call_far(P::Rid::rtl_strcpy, buffer, R.arg(0));
    R.block(6);
    R.call_far(P::Rid::rtl_strcat, buffer, P::ds::bout_compose_suffix);
    R.block(4);  // ADD SP,4, the buffer's LEA / PUSH and the strupr's CALL
    bout_upper::strupr(R, buffer);
    R.block(4);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::title_text_style));
    R.block(9);
    R.call_far(P::Rid::show_text_centered_timed, buffer, COMPOSED_Y, uint16_t(0));
    R.block(4);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_default_text_state));
    R.block(4);
    R.leave_ret_far();
}

// The five centred billing lines: the fight's heading, rounds and minutes,
// the two names with the line between them.
template <class P>
void show_print_number_lines() {
    Here<P> R{P::Rid::show_print_number_lines};
    R.enter(54);  // line -40, minutes -42, minutes text -48, rounds text -54
    uint16_t line = R.local_addr(-40), minutes_text = R.local_addr(-48), rounds_text = R.local_addr(-54);
    // The frame; each call: the ADD SP of the one before, its words pushed
    // (a buffer by LEA AX / PUSH AX, a constant by MOV AX,n / PUSH AX, a word
    // of memory by PUSH [mem]) and the CALL.
    R.block(10);  // the frame, 60000 and the limit's two words pushed (its high word first), CALL
    const uint16_t limit_high = R.ds_word(uint16_t(P::ds::round_time_limit + 2));
    const uint32_t limit = uint32_t(limit_high) << 16 | R.ds_word(P::ds::round_time_limit);
    R.call_far_callee_pops(P::Rid::rtl_ldiv, limit, uint32_t(60000));
    R.block(7);
    R.set_local(-42, cpu_regs.AX);
    R.call_far(P::Rid::rtl_itoa, R.local(-42), minutes_text, uint16_t(10));
    R.block(7);
    R.call_far(P::Rid::rtl_itoa, R.ds_word(P::ds::rounds_per_bout), rounds_text, uint16_t(10));
    R.block(6);
    R.call_far(P::Rid::rtl_strcpy, line, rounds_text);
    R.block(6);
    R.call_far(P::Rid::rtl_strcat, line, P::ds::bout_after_rounds_text);
    R.block(6);
    R.call_far(P::Rid::rtl_strcat, line, minutes_text);
    R.block(6);
    R.call_far(P::Rid::rtl_strcat, line, P::ds::bout_after_minutes_text);
    R.block(4);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::title_text_style));
    // ADD SP; the heading into AX: CMP [kind],0 / JNZ, MOV AX,n / JMP for
    // kind 0; CMP [kind],1 / JNZ, MOV AX,n / JMP for kind 1; any other kind
    // MOV AX,n after both tests.
    // Each CMP reads the word.
    uint16_t pick = 0;
    if (R.ds_word(P::ds::fight_kind) != 0) pick = R.ds_word(P::ds::fight_kind) == 1 ? 1 : 2;
    R.block(pick == 0 ? 5 : pick == 1 ? 7 : 6);
    uint16_t heading = P::ds::bout_heading_texts[pick];
    const uint16_t heading_colour = P::ds::bout_colour_heading;
    const uint16_t lines[5][3] = {
        {heading, 40, heading_colour},
        {line, 60, heading_colour},
        {P::ds::side_profile, 80, P::ds::bout_colour_player},
        {P::ds::bout_between_names_text, 90, heading_colour},
        {uint16_t(P::ds::side_profile + show_text_detail::PROFILE_SIZE), 100, P::ds::bout_colour_opponent},
    };
    bool first = true;
    for (const auto& l : lines) {  // five calls in a row, not a loop
        R.block(first ? 5 : 7);  // (ADD SP,) the colour, y and the text pushed, CALL
        first = false;
        R.call_far(P::Rid::game_print_centered, l[0], l[1], R.ds_word(l[2]));
    }
    R.block(4);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_default_text_state));
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// (other, y): the winner's name (other 0) or the other boxer's, in capitals,
// centred plainly on row y in the current colours.
template <class P>
void show_print_boxer_name() {
    using namespace show_text_detail;
    Here<P> R{P::Rid::show_print_boxer_name};
    // PUSH BP / MOV BP,SP / SUB SP,30 and the argument's CMP / JZ; the
    // other side's CMP / JNZ, MOV AX,1 or XOR AX,AX and the JMP past, or
    // MOV AX,[winner]; MOV DX,136 / IMUL DX / ADD AX,profiles and the
    // copy's pushes and CALL; each later call's pushes and CALL after the
    // ADD SP of the one before (ADD SP,2 after the strupr); MOV SP,BP / POP
    // BP / RETF, which take the print's two words off with no ADD SP: the
    // 80 bytes to the next entry hold exactly that. Both ways of the index
    // meet at the MOV DX 1Fh bytes in; the calls return 31h, 3Dh and 4Ch in.
    const Ip indexed{uint16_t(R.entry + 0x1F)}, copied{uint16_t(R.entry + 0x31)};
    const Ip capitals{uint16_t(R.entry + 0x3D)}, printed{uint16_t(R.entry + 0x4C)};
    R.enter(30);
    R.block(5);
    uint16_t winner = R.ds_word(P::ds::bout_winner);
    uint16_t index;
    if (R.arg(0) != 0) {
        R.block(4);
        index = winner == 0 ? 1 : 0;
    } else {
        R.block(1);
        index = winner;
    }
    R.block(7, indexed);
    uint16_t buffer = R.local_addr(-30);
    R.call_far(copied, P::Rid::rtl_strcpy, buffer, uint16_t(P::ds::side_profile + PROFILE_SIZE * index));
    R.block(4, copied);  // ADD SP,4, the buffer's LEA / PUSH and the strupr's CALL
    bout_upper::strupr(R, buffer);
    R.block(5, capitals);
    R.call_far(printed, P::Rid::game_print_measured, buffer, R.arg(1));
    R.block(3, printed);
    R.leave_ret_far();
}

// (side, message): the old message goes at once; the new one is drawn in
// the side's colour (unless the grid is shown) and stamped with the tick.
template <class P>
void show_post_message_line() {
    using namespace show_text_detail;
    Here<P> R{P::Rid::show_post_message_line};
    // The calls return 08h, 10h, 2Ah and 4Fh bytes in; the stores after the
    // grid's JNZ stand 52h in.
    const Ip screen{uint16_t(R.entry + 0x08)}, expired{uint16_t(R.entry + 0x10)};
    const Ip coloured{uint16_t(R.entry + 0x2A)}, printed{uint16_t(R.entry + 0x4F)}, stamped{uint16_t(R.entry + 0x52)};
    R.enter(0);
    R.block(3);  // PUSH BP / MOV BP,SP / CALL
    R.call_far(screen, P::Rid::surf_select_screen);
    R.block(4, screen);  // MOV AX,1 / PUSH AX / PUSH CS / CALL
    R.call_far(expired, P::Rid::show_expire_message_line, uint16_t(1));
    // ADD SP,2; XOR AX,AX / PUSH AX; the side's colour by CMP / JNZ, side
    // 0's MOV and the JMP past the other's MOV, PUSH AX; the CALL (the 96
    // bytes to the next entry hold that form; any side but 0 takes the
    // second word).
    uint16_t side = R.arg(0);
    R.block(side == 0 ? 9 : 8, expired);
    uint16_t colour = R.ds_word(side == 0 ? P::ds::bout_colour_player : P::ds::bout_colour_opponent);
    R.call_far(coloured, P::Rid::gfx_set_text_colors, colour, uint16_t(0));
    R.block(3, coloured);  // ADD SP,4 and the grid's test
    if (R.ds_word(P::ds::bout_grid_mode) == 0) {
        // MOV AX,150 / PUSH AX; the side's and the message's words each by
        // MOV BX / SHL BX,1 / PUSH [BX+table]; the CALL.
        R.block(9);
        const uint16_t x = R.ds_word(uint16_t(P::ds::bout_message_x + 2 * R.arg(0)));
        const uint16_t text = R.ds_word(uint16_t(P::ds::bout_message_texts + 2 * R.arg(1)));
        R.call_far(printed, P::Rid::game_print_outlined, text, x, MESSAGE_Y);
        R.block(1, printed);  // ADD SP,6
    }
    R.block(6, stamped);  // the side's and the stamp's stores, POP BP / RETF
    R.set_ds_word(P::ds::bout_message_line_side, R.arg(0));  // MOV AX,[BP+6] again
    R.set_ds_word(P::ds::bout_message_line_stamp, R.ds_word(P::ds::tick_stamp));
    R.leave_ret_far();
}

// (force): clears the message line once more than 100 ticks have passed
// since the last post (modulo 65536), or at once when forced.
template <class P>
void show_expire_message_line() {
    using namespace show_text_detail;
    // Its 68 bytes (to 203A) hold one form: PUSH BP / MOV BP,SP and the
    // force's CMP / JNZ; the age's five and a young message's POP BP / RETF;
    // the grid's CMP / JNZ; the fill's colour PUSH [mem], four MOV AX,n /
    // PUSH AX and the CALL, ADD SP,10; the side's store, POP BP / RETF.
    // The grid's CMP, where the forced JNZ and the age's jump land, stands
    // 19h in; the fill returns 39h in, to the ADD SP before the store at 3Ch.
    Here<P> R{P::Rid::show_expire_message_line};
    const Ip grid{uint16_t(R.entry + 0x19)}, filled{uint16_t(R.entry + 0x39)}, cleared{uint16_t(R.entry + 0x3C)};
    R.enter(0);
    // The stamp and the tick are read only when the call is not forced.
    R.block(4);
    if (R.arg(0) == 0) {
        // The age's MOV, ADD, SUB, its sign's test and jump.
        R.block(5);
        const uint16_t stamp = R.ds_word(P::ds::bout_message_line_stamp);
        uint16_t left = uint16_t(stamp + MESSAGE_LIFE - R.ds_word(P::ds::tick_stamp));
        if (left <= 0x7FFF) {
            R.block(2);  // POP BP, RETF
            return R.leave_ret_far();
        }
    }
    R.block(2, grid);
    if (R.ds_word(P::ds::bout_grid_mode) == 0) {
        R.block(10);
        R.call_far(filled, P::Rid::gfx_fill_rect, uint16_t(24), MESSAGE_Y, uint16_t(288), uint16_t(9),
                   R.ds_word(P::ds::colour_panel));
        R.block(1, filled);  // ADD SP,10
    }
    R.block(3, cleared);  // the side's store, POP BP, RETF
    R.set_ds_word(P::ds::bout_message_line_side, uint16_t(0xFFFF));
    R.leave_ret_far();
}
