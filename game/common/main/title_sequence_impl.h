// The title and attract sequence (see title_sequence.h). Included only by the
// file of each program that instantiates it. Bitmaps, texts, positions and
// colours are read from the loaded program's data segment through P::ds.
#pragma once

#include "game/common/main/title_sequence.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace title_sequence_detail {

constexpr uint16_t PICTURE_TITLE = 11, PICTURE_FRAMES = 8, PICTURE_PAGES = 10;
constexpr uint16_t TITLE_SONG = 1;
constexpr uint32_t HOLD_TICKS = 500;
constexpr uint32_t PAGE_TICKS = 300;
constexpr uint16_t PAGES = 9;
constexpr uint16_t STRIP = 8, SCREEN_W = 320, SCREEN_H = 200, STRIP_TICKS = 5;

}  // namespace title_sequence_detail

template <class P>
void title_sequence() {
    using namespace title_sequence_detail;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    constexpr int SKIP = -2, PAGE = -4;
    // Each call is charged with its pushes (a constant's MOV AX and PUSH AX,
    // a far pointer's two word PUSHes, a 32-bit constant's two loads and two
    // PUSHes) and the far CALL; the caller's removal of its arguments comes
    // after the return, so each callee is entered at its CALL's count. Each
    // step's first block reports the step's place, 0C28 to 0DEA.
    Here<P> R{Rid::title_sequence};
    R.enter(4);
    R.block(5);  // PUSH BP; MOV BP,SP; SUB SP,4; MOV word [BP-2],0; the CALL below
    R.set_local(SKIP, 0);
    R.call_far(Rid::input_flush_bios_keys);

    // The title picture, revealed from the back buffer; then the title song.
    R.block(3, Ip{0x0C28});
    R.call_far(Rid::front_load_picture, PICTURE_TITLE);
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(1);
    R.call_far(Rid::surf_select_back_buffer);
    R.block(3);
    R.call_far(Rid::gfx_clear_clip_window, uint16_t(0));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(3);
    R.call_far(Rid::gfx_draw_rle_bitmap, pushed_ds_far(R, ds::title_bitmap));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(1, Ip{0x0C51});
    R.call_far(Rid::show_reveal_screen);
    R.block(2);
    if (cpu_regs.AX != 0) {
        R.block(1);
        R.set_local(SKIP, 1);
    }
    // The step's 25 bytes hold the song's call as a CALL FAR.
    R.block(3, Ip{0x0C62});
    R.call_far(Rid::game_load_song, TITLE_SONG);
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(1);
    R.call_far(Rid::surf_free_back_buffer);
    R.block(3);
    R.call_far(Rid::front_release_picture_slot, PICTURE_TITLE);
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(2, Ip{0x0C7B});
    if (R.local(SKIP) != 0) {
        R.block(1);  // the near JMP past the Jcc: the target lies out of a short jump's reach
        goto restore_style;
    }

    // The three-stage picture in time with the song's markers on channel 0.
    R.block(3, Ip{0x0C87});
    R.call_far(Rid::front_load_picture, PICTURE_FRAMES);
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(6);
    R.call_far(Rid::game_wait_sound_or_fire, uint16_t(0), uint16_t(2));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(2);
    if (cpu_regs.AX != 0) {
        R.block(1);  // the near JMP
        goto release_frames;
    }
    R.block(1, Ip{0x0CA8});
    R.call_far(Rid::surf_select_screen);
    R.block(3);
    R.call_far(Rid::gfx_clear_clip_window, uint16_t(0));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(3);
    R.call_far(Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, ds::frame_overlay_a));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(6, Ip{0x0CC5});
    R.call_far(Rid::game_wait_sound_or_fire, uint16_t(0), uint16_t(4));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(2);
    if (cpu_regs.AX != 0) {
        R.block(1);  // the near JMP
        goto release_frames;
    }
    R.block(3);
    R.call_far(Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, ds::frame_overlay_b));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(1, Ip{0x0CEA});
    R.call_far(Rid::surf_select_back_buffer);
    R.block(4);
    R.call_far(Rid::game_draw_picture_frames, uint16_t(1));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(6, Ip{0x0CFA});
    R.call_far(Rid::game_wait_sound_or_fire, uint16_t(0), uint16_t(5));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(2);
    if (cpu_regs.AX != 0) {
        R.block(2);  // the skip word's MOV and the JMP past the reveal
        R.set_local(SKIP, 1);
    } else {
        R.block(1);
        R.call_far(Rid::show_reveal_screen);
        R.block(2);
        if (cpu_regs.AX != 0) {
            R.block(1);
            R.set_local(SKIP, 1);
        }
    }

    // The hold: five seconds from here, cut short by a key.
    R.block(5, Ip{0x0D1D});
    R.call_far(Rid::timer_set_deadline, HOLD_TICKS);
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(1);
    R.call_far(Rid::surf_free_back_buffer);
    R.block(3);
    R.call_far(Rid::front_release_picture_slot, PICTURE_FRAMES);
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(2);
    if (R.local(SKIP) != 0) {
        R.block(1);  // the near JMP past the Jcc: the target lies out of a short jump's reach
        goto restore_style;
    }
    R.block(1);
    R.call_far(Rid::input_wait_deadline_or_key);
    R.block(2);
    if (cpu_regs.AX != 0) {
        R.block(1);  // the near JMP
        goto restore_style;
    }

    // The nine text pages over their background, three seconds each.
    R.block(3, Ip{0x0D51});
    R.call_far(Rid::front_load_picture, PICTURE_PAGES);
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(3);
    R.call_far(Rid::surf_select_text_state, pushed_ds_far(R, ds::title_text_style));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(1);
    R.set_local(PAGE, 0);
    for (;;) {
        R.block(2);
        if (int16_t(R.local(PAGE)) >= int16_t(PAGES)) break;
        R.block(1);
        R.call_far(Rid::surf_select_back_buffer);
        R.block(3);
        R.call_far(Rid::gfx_clear_clip_window, uint16_t(0));
        R.block(1);  // POP CX or ADD SP: the arguments off after the return
        R.block(3);
        R.call_far(Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, ds::page_background_a));
        R.block(1);  // POP CX or ADD SP: the arguments off after the return
        R.block(3);
        R.call_far(Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, ds::page_background_b));
        R.block(1);  // POP CX or ADD SP: the arguments off after the return
        R.block(3);
        R.call_far(Rid::game_print_title_page, R.local(PAGE));
        R.block(1);  // POP CX or ADD SP: the arguments off after the return
        R.block(1);
        R.call_far(Rid::show_reveal_screen);
        R.block(2);
        if (cpu_regs.AX != 0) break;
        R.block(5);
        R.call_far(Rid::ui_wait_fire_or_timeout, PAGE_TICKS);
        R.block(1);  // POP CX or ADD SP: the arguments off after the return
        R.block(2);
        if (cpu_regs.AX != 0) break;
        R.block(2);  // the page's INC and the jump back
        R.set_local(PAGE, uint16_t(R.local(PAGE) + 1));
        R.poll();
    }
    R.block(3);
    R.call_far(Rid::front_free_picture_slot, PICTURE_PAGES);
    R.block(1);  // POP CX or ADD SP: the arguments off after the return

release_frames:
    R.block(3, Ip{0x0DDE});
    R.call_far(Rid::front_release_picture_slot, PICTURE_FRAMES);
    R.block(1);  // POP CX or ADD SP: the arguments off after the return

restore_style:
    R.block(3, Ip{0x0DEA});
    R.call_far(Rid::surf_select_text_state, pushed_ds_far(R, ds::bout_default_text_state));
    R.block(1);  // POP CX or ADD SP: the arguments off after the return
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void game_draw_picture_frames() {
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    Here<P> R{Rid::game_draw_picture_frames};
    // Its 75 bytes and a pad: PUSH BP, MOV BP,SP, two PUSH word [mem] and a
    // CALL FAR (returning 10h in); ADD SP,4, two pushes, CALL FAR (20h); the
    // same (30h); ADD SP,4, CMP word [BP+6],0, JE; two pushes, CALL FAR
    // (46h); ADD SP,4; POP BP (49h, where the JE lands), RETF.
    const auto in = [&R](uint16_t d) { return Ip{uint16_t(R.entry + d)}; };
    R.enter(0);
    // Each pointer pushed from DS with two PUSH word [mem]: its segment
    // word read first.
    R.block(5);
    R.call_far(in(0x10), Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, ds::frame_background));
    R.block(4, in(0x10));
    R.call_far(in(0x20), Rid::gfx_or_bitmap, pushed_ds_far(R, ds::frame_overlay_a));
    R.block(4, in(0x20));
    R.call_far(in(0x30), Rid::gfx_or_bitmap, pushed_ds_far(R, ds::frame_overlay_b));
    R.block(3, in(0x30));  // ADD SP, the flag's compare and jump
    if (R.arg(0) != 0) {
        R.block(3, in(0x39));  // the pointer's two words pushed, CALL: the bytes up to the ADD SP
        R.call_far(in(0x46), Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, ds::frame_last));
        R.block(1, in(0x46));  // ADD SP
    }
    R.block(2, in(0x49));
    R.leave_ret_far();
}

template <class P>
void game_wait_sound_or_fire() {  // (channel, marker): AX 0 at the marker, 1 on fire
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    Here<P> R{Rid::game_wait_sound_or_fire};
    R.enter(0);
    R.block(4);  // PUSH BP, MOV BP,SP; the setting's compare and jump
    if (R.ds_word(ds::sound_setting) == 0) {  // the argument itself is overwritten
        R.block(1);
        R.set_arg(0, 0);
    }
    IdleProbe probe;  // the passes that find neither
    for (;;) {
        R.block(3);
        R.call_far(Rid::snd_channel_marker, R.arg(0));
        R.block(4);
        if (int16_t(lo(cpu_regs.AX)) >= int16_t(R.arg(1))) {
            R.block(1);
            cpu_regs.AX = 0;
            break;
        }
        R.block(1);
        R.call_far(Rid::ui_fire_pressed);
        R.block(2);
        if (cpu_regs.AX != 0) {
            R.block(1);
            cpu_regs.AX = 1;
            break;
        }
        R.poll_probe(probe);
    }
    R.end_probe(probe);
    R.block(2);
    R.leave_ret_far();
}

template <class P>
void game_show_screen_until_fire() {  // (instant): AX 1 when the wipe was skipped or fire cut it short
    using namespace title_sequence_detail;
    using Rid = typename P::Rid;
    constexpr int RESULT = -2, EDGE = -4;  // the result so far; the strip's right edge
    Here<P> R{Rid::game_show_screen_until_fire};
    // The 128 bytes up to the sound routine at 0EFA hold these steps with
    // the set-result code ahead of the loop: the fire test jumps back to it.
    R.enter(4);
    R.block(5);  // PUSH BP, MOV BP,SP, SUB SP,4, MOV [BP-2],0, CALL
    R.set_local(RESULT, 0);
    R.call_far(Rid::surf_select_screen);
    R.block(2);  // CMP [BP+6],0, JE
    if (R.arg(0) == 0) {
        R.block(1);  // MOV [BP-4],8
        for (R.set_local(EDGE, STRIP);;) {
            // MOV AX,5, PUSH AX, MOV AX,200, PUSH AX, SUB AX,AX, PUSH AX,
            // PUSH [BP-4], MOV AX,[BP-4], SUB AX,8, PUSH AX, PUSH CS, CALL
            R.block(12);
            const uint16_t x = R.local(EDGE);                        // PUSH [BP-4]
            const uint16_t left = uint16_t(R.local(EDGE) - STRIP);  // MOV AX,[BP-4]; SUB AX,8
            R.call_far(Rid::game_reveal_strip, left, x, uint16_t(0), SCREEN_H, STRIP_TICKS);
            R.block(3);  // ADD SP,10, OR AX,AX, JNE back to the result's MOV
            if (cpu_regs.AX != 0) {
                R.poll();
                R.block(2);  // MOV [BP-2],1, JMP
                R.set_local(RESULT, 1);
                break;
            }
            R.block(3);  // ADD [BP-4],8, CMP [BP-4],320, JLE
            R.set_local(EDGE, uint16_t(R.local(EDGE) + STRIP));
            if (int16_t(R.local(EDGE)) > int16_t(SCREEN_W)) break;
            R.poll();
        }
    } else {
        R.block(2);  // MOV [BP-2],1, JMP
        R.set_local(RESULT, 1);  // the wipe was skipped
    }
    R.block(9);  // four constants by MOV and PUSH (SUB AX,AX for 0), CALL
    R.call_far(Rid::surf_copy_back_buffer_rects, uint16_t(0), SCREEN_W, uint16_t(0), SCREEN_H);
    R.block(1);  // ADD SP,8
    for (;;) {  // the button must be let go
        R.block(1);
        R.call_far(Rid::ui_fire_pressed);
        R.block(2);
        if (cpu_regs.AX == 0) break;
        R.poll();
    }
    R.block(1);
    R.call_far(Rid::input_flush_bios_keys);
    R.block(4);  // MOV AX,[BP-2], MOV SP,BP, POP BP, RETF
    cpu_regs.AX = R.local(RESULT);
    R.leave_ret_far();
}

template <class P>
void game_reveal_strip() {  // (x0, x1, y0, y1, ticks): AX the fire state after the wait
    using Rid = typename P::Rid;
    Here<P> R{Rid::game_reveal_strip};
    // Its 49 bytes and a pad: PUSH BP, MOV BP,SP, the ticks loaded, CWD, DX
    // and AX pushed, CALL FAR (returning 0Eh in); ADD SP,4, the four words
    // pushed, CALL FAR (22h); ADD SP,8, CALL FAR (2Ah); CALL FAR (2Fh); POP
    // BP, RETF.
    const Ip set{uint16_t(R.entry + 0x0E)}, copied{uint16_t(R.entry + 0x22)}, waited{uint16_t(R.entry + 0x2A)},
        fired{uint16_t(R.entry + 0x2F)};
    R.enter(0);
    R.block(7);
    R.call_far(set, Rid::timer_set_deadline, uint32_t(int32_t(int16_t(R.arg(4)))));
    R.block(6, set);
    // pushed from the last argument
    const uint16_t a3 = R.arg(3);
    const uint16_t a2 = R.arg(2);
    const uint16_t a1 = R.arg(1);
    const uint16_t a0 = R.arg(0);
    R.call_far(copied, Rid::surf_copy_back_buffer_rects, a0, a1, a2, a3);
    R.block(2, copied);
    R.call_far(waited, Rid::timer_wait_deadline);
    R.block(1, waited);
    R.call_far(fired, Rid::ui_fire_pressed);
    R.block(2, fired);
    R.leave_ret_far();
}

template <class P>
void game_print_title_page() {  // (page)
    using namespace title_sequence_detail;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    Here<P> R{Rid::game_print_title_page};
    R.enter(0);
    R.block(5);  // PUSH BP; MOV BP,SP; the page's load, CMP with 8 and JA (unsigned)
    const uint16_t page = R.arg(0);
    if (page < PAGES) {  // one straight run of calls per page: no loop in the game's code
        R.block(2);  // SHL BX,1; the jump through the page table
        const uint16_t* lines = ds::title_page_lines[page];
        for (int k = 0; k < 5 && lines[k] != 0; k++) {
            // Pages 1 to 8 jump back to page 0's code for their last line:
            // its text and row differ by page, so the page's own code runs
            // the last call's ADD SP, loads the text into AX and the row's
            // word offset into BX and jumps; the shared code pushes the
            // colour, [BX] and AX, then PUSH CS and CALL.
            if (page != 0 && (k == 4 || lines[k + 1] == 0)) {
                R.block(4);
                R.poll();
                R.block(5);
            } else if (k == 0) {
                R.block(6);  // the colour, the row and the text pushed; PUSH CS, CALL
            } else {
                R.block(7);  // the last call's ADD SP; the colour, the row and the text pushed; PUSH CS, CALL
            }
            uint16_t colour = R.ds_word(k == 0 ? ds::bout_colour_heading : ds::ui_text_colour);
            R.call_far(Rid::game_print_centered, lines[k], R.ds_word(uint16_t(ds::title_line_y + 2 * k)), colour);
        }
        R.block(1);  // ADD SP
    }
    R.block(2);
    R.leave_ret_far();
}
