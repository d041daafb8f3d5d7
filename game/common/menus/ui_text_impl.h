// Text and caption helpers (see ui_text.h). Included only by the module
// file that instantiates them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/common/menus/ui_text.h"

namespace ui_text_detail {

constexpr uint16_t FIT_BUFFER = 70;  // bytes of the local copy the fitting routines cut
constexpr uint16_t FIT_FRAME = 72;   // the copy and its character count
constexpr int FIT_COUNT = -72;
constexpr uint16_t FIT_LIMIT = 70, FIT_LIMIT_ALT = 40;
constexpr uint16_t FIELD_ROWS = 8;
constexpr int16_t SCREEN_WIDTH = 320;
constexpr uint16_t CAPTION_TOP = 170, CAPTION_BOTTOM = 181, CAPTION_ROWS = 12, CAPTION_TEXT_Y = 172;

template <class P>
uint16_t text_width(Here<P>& R, uint16_t text) {
    R.block(2);
    R.call_far(P::Rid::surf_text_width, text);
    return cpu_regs.AX;
}

// The text ending at x: drawn by `draw` from x minus its width. The 42
// bytes to the next entry hold about 17 instructions: the frame (4), the
// width's push and call (2), the result kept, the three pushes and the
// call (8), then ADD SP and the frame's end (4).
template <class P>
void right_aligned(Here<P>& R, typename P::Rid draw) {
    R.enter(0);
    R.block(4);
    uint16_t w = text_width(R, R.arg(0));
    R.block(8);
    const uint16_t y = R.arg(2);  // pushed first
    const auto x = uint16_t(R.arg(1) - w);
    const uint16_t text = R.arg(0);  // pushed again from the frame
    R.call_far(draw, text, x, y);
    R.block(4);
    R.leave_ret_far();
}

// A copy of the text cut from its end, starting at most `limit` characters
// in, until it is no wider than the maximum; then drawn by `draw`. The frame
// holds the copy at BP-70 and the character count beside it at BP-72. The
// 102 bytes to the next entry: the frame and the copy's call (7), the
// copy's pops, the count's 0 and the jump to the test (4); the count's
// limit test (2), its character test (4) and INC (1); the jump on to the
// width (1); the width's LEA, push and call (3), its pop and compare (3),
// the count's test (2) and the cut (3); the draw's pushes and call (5),
// ADD SP and the frame's end (4).
template <class P>
void fitted(Here<P>& R, uint16_t limit, typename P::Rid draw) {
    R.enter(FIT_FRAME);
    uint16_t buffer = R.local_addr(-int(FIT_BUFFER));
    R.block(7);
    R.call_far(P::Rid::rtl_strcpy, buffer, R.arg(0));
    R.block(4);
    R.set_local(FIT_COUNT, 0);
    // Each pass: CMP [count],limit / JGE; MOV BX,[text] / ADD BX,[count] /
    // CMP BYTE [BX],0 / JZ; INC [count]: the text's and the count's words
    // read where each instruction takes them.
    for (;;) {
        R.block(2);
        if (int16_t(R.local(FIT_COUNT)) >= int16_t(limit)) break;
        R.block(4);
        const uint16_t text = R.arg(0);
        const uint16_t i = R.local(FIT_COUNT);
        if (R.ds_byte(uint16_t(text + i)) == 0) break;
        R.block(1);
        R.set_local(FIT_COUNT, uint16_t(R.local(FIT_COUNT) + 1));
        R.poll();
    }
    R.block(1);
    for (;;) {
        R.block(1);
        uint16_t w = text_width(R, buffer);
        R.block(3);
        if (int16_t(w) <= int16_t(R.arg(3))) break;
        // CMP [count],0 / JLE; DEC [count] / MOV BX,[count] / the zero's store.
        R.block(2);
        if (int16_t(R.local(FIT_COUNT)) <= 0) break;
        R.block(3);
        R.set_local(FIT_COUNT, uint16_t(R.local(FIT_COUNT) - 1));
        R.set_byte_at(cpu_regs.SS, uint16_t(buffer + R.local(FIT_COUNT)), 0);
        R.poll();
    }
    R.block(5);
    const uint16_t y = R.arg(2);  // pushed first
    const uint16_t x = R.arg(1);
    R.call_far(draw, buffer, x, y);
    R.block(4);
    R.leave_ret_far();
}

// Byte i of the source to byte i of the destination, the terminator
// included: about six instructions a byte (the two addresses, the byte's
// load and store, the count and the test). The far side is reached through
// ES, which the copies leave holding its segment.
template <class P>
void copy_text(Here<P>& R, Far dst, Far src) {
    for (uint16_t i = 0;; i++) {
        R.block(6);
        uint8_t c = R.byte_at(src.seg, uint16_t(src.off + i));
        R.set_byte_at(dst.seg, uint16_t(dst.off + i), c);
        if (c == 0) break;
        R.poll();
    }
}

// A record's text copied from or into a memory block (a loaded file's
// record) must end inside that block and inside the destination's room: a
// near destination between the stack pointer and the caller's saved BP is
// a local of the caller's frame, whose room ends there. The DOS code
// copies up to the 0 wherever it lies; a text whose 0 is not found in that
// room is the loaders' damaged-file stop naming the record's block, before
// anything is written. A record in no block is copied as it is. False
// after the stop.
constexpr uint32_t NO_BOUND = UINT32_MAX;

inline uint32_t block_room(const pack_room::Block& b, Far at) {
    return std::min(b.end - cpu_linear(at.seg, at.off), pack_room::SEGMENT - at.off);
}

template <class P>
uint32_t frame_room(uint16_t near) {
    const uint16_t caller_bp = Here<P>::peek_word(cpu_regs.SS, cpu_regs.BP);
    if (cpu_regs.SS != cpu_regs.DS || near < cpu_regs.SP || near >= caller_bp) return NO_BOUND;
    return uint32_t(caller_bp - near);
}

template <class P>
bool text_inside(Here<P>& R, Far src, const pack_room::Block& record, uint32_t room) {
    if (record.descriptor == 0) return true;
    for (uint32_t i = 0; i < room; i++)
        if (Here<P>::peek_byte(src.seg, uint16_t(src.off + i)) == 0) return true;
    pack_room::damaged_stop(R, record.descriptor);
    return false;
}

}  // namespace ui_text_detail

template <class P>
void ui_print_right_aligned() {
    Here<P> R{P::Rid::ui_print_right_aligned};
    ui_text_detail::right_aligned(R, P::Rid::game_print_outlined);
}

template <class P>
void ui_draw_text_right_aligned() {
    Here<P> R{P::Rid::ui_draw_text_right_aligned};
    ui_text_detail::right_aligned(R, P::Rid::gfx_draw_text);
}

template <class P>
void ui_draw_text_in_field() {
    using namespace ui_text_detail;
    Here<P> R{P::Rid::ui_draw_text_in_field};
    R.enter(0);
    // The 78 bytes to the next entry: the frame and the draw's pushes and
    // call (8), its ADD SP (1), the width's push and call (2), the rest
    // worked out and tested (6), the fill's pushes and call (9) and its
    // ADD SP (1), the frame's end (4). No register is saved: after each
    // call the arguments are read from the frame again, each where its
    // push stands (the last first).
    R.block(8);
    const uint16_t y = R.arg(2);
    const uint16_t x = R.arg(1);
    const uint16_t text = R.arg(0);
    R.call_far(P::Rid::gfx_draw_text_alt, text, x, y);
    R.block(1);
    uint16_t w = text_width(R, R.arg(0));
    R.block(6);
    auto rest = uint16_t(R.arg(3) - w);
    if (int16_t(rest) > 0) {
        R.block(9);
        const uint16_t colour = R.arg(4);
        const uint16_t fill_y = R.arg(2);
        const uint16_t fill_x = uint16_t(R.arg(1) + w);
        R.call_far(P::Rid::gfx_fill_rect, fill_x, fill_y, rest, FIELD_ROWS, colour);
        R.block(1);
    }
    R.block(4);
    R.leave_ret_far();
}

template <class P>
void ui_draw_text_fitted_alt() {
    using namespace ui_text_detail;
    Here<P> R{P::Rid::ui_draw_text_fitted_alt};
    fitted(R, FIT_LIMIT_ALT, P::Rid::gfx_draw_text_alt);
}

template <class P>
void ui_draw_text_fitted() {
    using namespace ui_text_detail;
    Here<P> R{P::Rid::ui_draw_text_fitted};
    fitted(R, FIT_LIMIT, P::Rid::gfx_draw_text);
}

template <class P>
void ui_decode_record_text() {
    Here<P> R{P::Rid::ui_decode_record_text};
    R.enter(0);
    const Far dst{R.arg(0), cpu_regs.DS}, src = R.arg_far(1);
    const pack_room::Block record = pack_room::block_of<P>(src);
    if (!ui_text_detail::text_inside(R, src, record,
                                     std::min(ui_text_detail::frame_room<P>(dst.off), ui_text_detail::block_room(record, src))))
        return R.leave_ret_far();
    R.block(5);  // the frame and the set-up of the copy: ES the source's segment
    cpu_regs.ES = src.seg;
    ui_text_detail::copy_text(R, dst, src);
    R.block(3);  // the loop's end, POP BP and RETF; ES left as loaded
    R.leave_ret_far();
}

template <class P>
void ui_copy_text_to_far() {
    Here<P> R{P::Rid::ui_copy_text_to_far};
    R.enter(0);
    const Far dst = R.arg_far(0), src{R.arg(2), cpu_regs.DS};
    const pack_room::Block record = pack_room::block_of<P>(dst);
    if (!ui_text_detail::text_inside(R, src, record, ui_text_detail::block_room(record, dst))) return R.leave_ret_far();
    R.block(5);  // the frame and the set-up of the copy: ES the destination's segment
    cpu_regs.ES = dst.seg;
    ui_text_detail::copy_text(R, dst, src);
    R.block(3);  // the loop's end, POP BP and RETF; ES left as loaded
    R.leave_ret_far();
}

template <class P>
void ui_draw_caption_box() {
    using namespace ui_text_detail;
    Here<P> R{P::Rid::ui_draw_caption_box};
    R.enter(0);
    R.block(5);  // PUSH BP, MOV BP,SP; the pointer's two words pushed; CALL
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::title_text_style));
    R.block(2);  // ADD SP; the caption's offset moved before its push
    uint16_t w = text_width(R, P::ds::ui_caption);
    // ADD SP; x worked out (320 less the width, halved) and kept; three
    // constants moved and pushed, the width plus 2 and x pushed; CALL.
    R.block(16);
    auto x = uint16_t(int16_t(uint16_t(SCREEN_WIDTH - w)) / 2);
    R.call_far(P::Rid::gfx_fill_rect, x, CAPTION_TOP, uint16_t(w + 2), CAPTION_ROWS, uint16_t(0));
    // ADD SP; the colour pushed, the bottom moved and pushed, x plus the
    // width plus 1 worked out and pushed, the top moved and pushed, x; CALL.
    R.block(12);
    R.call_far(P::Rid::mod_draw_frame, x, CAPTION_TOP, uint16_t(x + w + 1), CAPTION_BOTTOM,
               R.ds_word(P::ds::ui_caption_frame_colour));
    R.block(5);  // ADD SP; 0 moved and pushed, the colour pushed; CALL
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::ui_text_colour), uint16_t(0));
    R.block(9);  // ADD SP; the row and the caption's offset moved and pushed, x plus 2 pushed; CALL
    R.call_far(P::Rid::gfx_draw_text, P::ds::ui_caption, uint16_t(x + 2), CAPTION_TEXT_Y);
    R.block(4);  // ADD SP; the pointer's two words pushed; CALL
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_default_text_state));
    R.block(3);  // ADD SP, POP BP, RETF
    R.leave_ret_far();
}
