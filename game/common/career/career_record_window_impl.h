// The record window. Included only by the file of each program that
// instantiates it.
#pragma once

#include "game/common/career/career_record_window.h"
#include "game/common/pushed_far.h"
#include "game/common/geometry/surf_buffer_impl.h"
#include "game/kit/routine.h"

namespace career_record_window_detail {

constexpr uint16_t ENTRY = 208, ROWS = 10, RADIX = 10;
constexpr int16_t W = 88, H = 110, AT_X = 224, AT_Y = 4;
// The window's far pointer, the saved drawing contexts, the number's text.
constexpr int WINDOW = -4, CONTEXTS = -64, NUMBER = -74;
constexpr uint16_t LOCALS = 74;
struct Row {
    uint16_t field;
    int16_t x;
};
// Entry offset and x of each row's number; row 9 is the 32-bit earnings.
constexpr Row ROW[ROWS] = {{136, 57}, {138, 22}, {140, 33}, {142, 30}, {148, 22},
                           {150, 28}, {152, 69}, {154, 69}, {156, 52}, {144, 37}};

}  // namespace career_record_window_detail

// The labels, the title and the ten numbers of the career entry at the
// side 0 selection, drawn off-screen and put at (224, 4). The selection is
// not held against the file's entry count: the numbers are read where its
// entry lies.
template <class P>
void career_draw_record_window() {
    using namespace career_record_window_detail;
    Here<P> R{P::Rid::career_draw_record_window};
    R.enter(LOCALS);
    R.block(6);  // PUSH BP, MOV BP,SP, SUB SP; the block's address (LEA, PUSH), CALL
    R.call_far(P::Rid::surf_save_contexts, R.local_addr(CONTEXTS));
    R.block(8);
    surf_buffer_detail::create_screen_buffer(R, uint16_t(W), uint16_t(H));
    R.block(6);  // ADD SP; the surface's two words kept and pushed, CALL
    Far window = dx_ax_far();
    R.set_local(WINDOW, window.off);
    R.set_local(WINDOW + 2, window.seg);
    R.call_far(P::Rid::surf_select_context, window);
    R.block(4);
    R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
    R.block(5);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bar_colour_endurance), uint16_t(0));
    for (uint16_t r = 0; r < ROWS; r++) {
        // ADD SP of the call before; the row's y (4) and the 0 (2) pushed,
        // the label's word by the row (3); CALL.
        R.block(11);
        R.call_far(P::Rid::gfx_draw_text_alt, R.ds_word(uint16_t(P::ds::record_labels + 2 * r)), int16_t(0),
                   int16_t(10 + 10 * r));
        R.block(3);  // INC, the compare with ten, the jump back
        if (r + 1 < ROWS) R.poll();
    }
    // The entry is found before the title is drawn: ADD SP; the entry's
    // offset from the selection (6); the 0 (2) and the colour word pushed,
    // CALL.
    R.block(11);
    Far file = R.ds_far(P::ds::career_buffer);
    const Far e{uint16_t(file.off + 2 + ENTRY * R.ds_word(P::ds::career_selection)), file.seg};
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bout_colour_player), uint16_t(0));
    R.block(8);
    R.call_far(P::Rid::gfx_draw_text_alt, P::ds::record_title, int16_t(0), int16_t(0));
    R.block(5);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::ui_text_colour), uint16_t(0));
    // The ten numbers are ten straight stretches, each with its own field
    // and x written in (no table holds them, and the routine's 698 bytes
    // hold them written out): no counter, no jump back, no poll between.
    for (uint16_t r = 0; r < ROWS; r++) {
        R.block(4);
        uint16_t at = uint16_t(e.off + ROW[r].field);
        if (r == ROWS - 1) { R.block(9); R.call_far(P::Rid::rtl_ltoa, R.dword_at(e.seg, at), R.local_addr(NUMBER), RADIX); }
        else { R.block(10); R.call_far(P::Rid::rtl_itoa, R.word_at(e.seg, at), R.local_addr(NUMBER), RADIX); }
        R.block(11);
        R.call_far(P::Rid::gfx_draw_text_alt, R.local_addr(NUMBER), ROW[r].x, int16_t(10 + 10 * r));
    }
    R.block(5);
    R.call_far(P::Rid::surf_restore_contexts, R.local_addr(CONTEXTS));
    // The context's bitmap pushed through the LES of the window (its +2
    // word, then its +0), the window's own two words pushed for the release.
    window = Far{R.local(WINDOW), R.local(WINDOW + 2)};
    R.block(9);
    R.call_far(P::Rid::gfx_draw_bitmap_at, pushed_far_at(R, window.seg, window.off), AT_X, AT_Y);
    R.block(4);
    R.call_far(P::Rid::res_release, pushed_local_far(R, WINDOW));
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
