// The EGA program's two text drawers (see gfx_text_ega.h).
#pragma once

#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

#include "game/common/dec_jg.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/glyph_room.h"
#include "game/ega/gfx_text_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_text_ega_detail {

using namespace ega_planar;

// TextState words in the font segment.
constexpr uint16_t FG = 0, BG = 2, MARGIN = 4, CURSOR_X = 8, CURSOR_Y = 10, ROW_BYTES = 12, HEIGHT = 14,
                   WIDTH = 16, LINE = 18, PROPORTIONAL = 20, GLYPHS = 22;
constexpr uint8_t CR = 0x0D, LF = 0x0A;
// Where each drawer's shared body starts, after its entries' set-ups.
constexpr uint16_t PLAIN_BODY = 0x529B, OPAQUE_BODY = 0x736C;
// Frames: the transparent drawer's 16h bytes, the opaque drawer's 18h.
constexpr uint16_t PLAIN_LOCALS = 0x16, OPAQUE_LOCALS = 0x18;
constexpr int ROW_STEP = -2, DEST = -4, DATA = -6, PLANE_WORD = -8, PLANES_LEFT = -0x0A, ROWS_LEFT = -0x0E,
              BYTES_LEFT = -0x10, SHIFT = -0x12, FIRST_MASK = -0x14, LAST_MASK = -0x16, SPILL = -0x18;

inline uint16_t font(uint16_t off) { return cpu_read_word(cpu_regs.DS, off); }
inline uint16_t rotr16(uint16_t v, int s) { return s ? uint16_t(v >> s | v << (16 - s)) : v; }
// A value given as is, or as the function that loads it where it is used.
template <class V>
auto loaded(V v) {
    if constexpr (std::is_invocable_v<V>)
        return v();
    else
        return v;
}

// The frame and the font segment; x and y into the cursor when given. One
// block, charged before the frame: PUSH BP; MOV BP,SP; SUB SP,n; PUSH DS,
// SI, DI; with a place, the font segment through AX into DS, the cursor's
// two stores through AX and the jump to the body. The entries at the
// cursor load DS from memory in one MOV and run on into the body: their 13
// bytes (528E to 529B, 735F to 736C) hold those seven instructions.
template <class P>
void open(Here<P>& R, uint16_t locals, bool place) {
    R.block(6 + (place ? 2 + 4 + 1 : 1));
    R.enter(locals);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DS = R.ds_word(P::ds::text_state_seg);
    if (place) {
        R.set_word_at(cpu_regs.DS, CURSOR_X, R.arg(1));
        R.set_word_at(cpu_regs.DS, CURSOR_Y, R.arg(2));
    }
}

// Enable Set/Reset off, bit mask FFh; the frame's end: MOV DX,3CEh;
// MOV AX,0001h; OUT DX,AX; MOV AX,0FF08h; OUT DX,AX; POP DI, SI, DS;
// MOV SP,BP; POP BP; RETF. A run ends at each OUT.
template <class P>
void close(Here<P>& R) {
    R.block(3);
    reg(R, GC, GC_ENABLE_SET_RESET, 0);
    R.block(2);
    reg_dx_ax(R, GC, GC_BIT_MASK, 0xFF);
    R.block(6);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// The body's start, once a call: the target's test (CMP CS:[BF8Ch],0A000h;
// JNE); on the screen `first` instructions up to Enable Set/Reset's OUT
// (its value also kept in the frame's [BP-0Ch] byte) and `second` up to
// Set/Reset's, each value loaded in its own stretch; then on either target
// MOV ES,CS:[BF8Ch] and CLD.
template <class P, class Enable, class Set>
void body_start(Here<P>& R, uint16_t body, bool screen, uint32_t first, uint32_t second, Enable enable, Set set) {
    if (screen) {
        R.block(2 + first, Ip{body});
        const uint8_t e = loaded(enable);
        R.set_local_byte(-0x0C, e);
        reg(R, GC, GC_ENABLE_SET_RESET, e);
        R.block(second);
        reg(R, GC, GC_SET_RESET, loaded(set));
        R.block(2);
    } else {
        R.block(2 + 2, Ip{body});
    }
    cpu_regs.ES = ctx(R, draw_ctx::target_segment);
    cpu_regs.DF = 0;
}

// A glyph to draw: the target its test found. The steps take the data
// pointer, the top-left byte, the row step, the height, the width, the bytes
// per row and the cursor's x for s from the frame and the font where they
// use them.
struct Glyph {
    bool screen;
};
// s = x AND 7, from the cursor (MOV, AND); `shift_ahead` is the same look
// through the peek, for a charge made before the load.
inline int shift_now() { return int(font(CURSOR_X) & 7); }
template <class P>
int shift_ahead() {
    return int(Here<P>::peek_word(cpu_regs.DS, CURSOR_X) & 7);
}

// Before a glyph's first write off the screen: in every plane, each row
// writes n bytes from its start (one more where the glyph is shifted; 65536
// for an n of 0), the rows a stride apart. False after the stop for a glyph whose rows leave
// the surface's block.
// The host's look (the peek): the steps make none of these reads here.
template <class P>
bool glyph_fits(Here<P>& R, uint16_t dest, uint16_t x) {
    if (ctx_peek(R, draw_ctx::target_segment) == SCREEN) return true;
    uint16_t planes[PLANES];
    size_t count = 0;
    for (uint16_t p = 0; p < PLANES; p++)
        if (const uint16_t seg = ctx_peek(R, plane_segment(p)); seg != 0) planes[count++] = seg;
    const uint16_t stride = ctx_peek(R, draw_ctx::row_stride);
    const uint16_t n = Here<P>::peek_word(cpu_regs.DS, ROW_BYTES);
    const uint16_t height = Here<P>::peek_word(cpu_regs.DS, HEIGHT);
    return glyph_room::rows_inside(R, std::span<const uint16_t>(planes, count), cpu_regs.DS,
                                   glyph_room::rows_above_one(height), (n == 0 ? 0x10000u : n) + ((x & 7) != 0),
                                   [&](uint16_t k) { return uint16_t(dest + k * stride); });
}

// The string walk both drawers share: line breaks, glyph look-up and
// placement, the cursor's advance; `draw` draws one glyph.
template <class P, class Draw>
void walk(Here<P>& R, Draw draw) {
    for (;;) {
        // The pointer from its slot, the character through SS, its test
        // and the jump to the end.
        R.block(4);
        const uint16_t at = R.arg(0);
        const uint8_t c = R.byte_at(cpu_regs.SS, at);
        if (c == 0) return;
        // INC WORD [BP+6] (the slot read again and written in place); the
        // code into BX, doubled; the table word, its test and jump.
        R.block(7);
        R.set_arg(0, uint16_t(R.arg(0) + 1));
        uint16_t g = font(uint16_t(GLYPHS + 2 * c));
        if (g == 0) {
            // CMP AL,0Dh; JE; CMP AL,0Ah; JNE back: a carriage return
            // leaves after the first pair, any other code after both. A
            // break: the margin into x through AX, the line height added to
            // y through AX, and the jump back.
            R.block(c == CR ? 2 : 4);
            if (c == CR || c == LF) {
                R.block(5);
                R.set_word_at(cpu_regs.DS, CURSOR_X, font(MARGIN));
                const uint16_t line = font(LINE);  // MOV AX,[18]; ADD [10],AX
                R.set_word_at(cpu_regs.DS, CURSOR_Y, uint16_t(font(CURSOR_Y) + line));
            }
            R.poll();
            continue;
        }
        // The data pointer kept, then the top-left byte from the cursor.
        R.block(12);
        R.set_local(DATA, g);
        const uint16_t x = font(CURSOR_X);
        const uint16_t dest = uint16_t(row(R, font(CURSOR_Y)) + (x >> 3));
        R.set_local(DEST, dest);
        if (R.byte_at(cpu_regs.DS, PROPORTIONAL) != 0) {
            // The width byte and its high byte cleared, the pointer stepped
            // and kept, the width's store, its test and the jump back; then
            // ADD AX,7; MOV CL,3; SHR AX,CL; and the bytes per row's store.
            R.block(7);
            const uint8_t w = R.byte_at(cpu_regs.DS, g);
            g = uint16_t(g + 1);
            R.set_local(DATA, g);
            R.set_word_at(cpu_regs.DS, WIDTH, w);
            // A glyph of width 0: nothing drawn, no advance, and the bytes
            // per row of the glyph before it kept.
            if (w == 0) {
                R.poll();
                continue;
            }
            R.block(4);
            R.set_word_at(cpu_regs.DS, ROW_BYTES, uint16_t((w + 7) >> 3));
        }
        // A fixed font's bytes per row of 0 counts a row's bytes through
        // 65536: the screen's segment takes them as the game writes them, a
        // buffer's block cannot.
        if (!glyph_fits(R, dest, x)) return;
        // The row step (MOV AX,CS:[BF9E]; SUB AX,[12]; MOV [BP-2],AX) and
        // the target's test (CMP CS:[BF8C],0A000h; JNE), made for every glyph.
        R.block(5);
        const uint16_t stride = ctx(R, draw_ctx::row_stride);
        const uint16_t n = font(ROW_BYTES);
        const uint16_t step = uint16_t(stride - n);
        R.set_local(ROW_STEP, step);
        const bool screen = on_screen(R);
        draw(Glyph{screen});
        // The advance added to x (MOV AX,[16]; ADD [8],AX) and the jump back.
        R.block(3);
        const uint16_t advance = font(WIDTH);
        R.set_word_at(cpu_regs.DS, CURSOR_X, uint16_t(font(CURSOR_X) + advance));
        R.poll();
    }
}

// The rows of a glyph: `row_fn` draws one row from the data pointer at the
// destination, its byte count read afresh from [12] (`row_count`); the
// destination then steps by the row step. The rows left are counted in the
// frame (`framed`, DEC WORD [BP-0Eh]) or in DX, closed by DEC and JG: a
// height of 0 or less, 8000h among them, draws one row. Each row sets its
// byte count in `count_steps` instructions (MOV CX or MOV CH; through AX
// into [BP-10h]; none where the row's first byte does it), then ADD
// DI,[BP-2], the DEC and the JG.
template <class P, class Row>
void rows(Here<P>& R, bool framed, uint32_t count_steps, Row row_fn) {
    // MOV SI,[BP-6]; MOV DI,[BP-4]; the height into DX, or through AX into
    // [BP-0Eh].
    R.block(framed ? 4 : 3);
    cpu_regs.SI = R.local(DATA);
    cpu_regs.DI = R.local(DEST);
    uint16_t left = font(HEIGHT);
    if (framed) R.set_local(ROWS_LEFT, left);
    for (;;) {
        R.block(3 + count_steps);
        row_fn();
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(ROW_STEP));
        if (framed) left = R.local(ROWS_LEFT);
        const bool more = dec_jg(left);
        if (framed) R.set_local(ROWS_LEFT, left);
        if (!more) return;
        R.poll();
    }
}
// A row's byte count, loaded from [12] at the row's start.
inline uint16_t row_count() { return font(ROW_BYTES); }
// Its low byte alone (MOV CH,[12] or MOV AH,[12]).
inline uint8_t row_count_byte() { return cpu_read_byte(cpu_regs.DS, ROW_BYTES); }
// The n glyph bytes of a row, each handed to `byte_fn`; the count is tested
// after each byte, and kept in the frame where `framed` (off the screen,
// unaligned). `per_byte` is a byte's instructions, its count and its jump
// back included. Without `reads` (a fixed colour's row) no glyph byte is
// loaded and SI stays.
template <class P, class Byte>
void row_bytes(Here<P>& R, uint16_t n, bool framed, uint32_t per_byte, Byte byte_fn, bool reads = true) {
    uint16_t k = n;
    if (framed) R.set_local(BYTES_LEFT, k);
    for (;;) {
        R.block(per_byte);
        uint8_t b = 0;
        if (reads) {
            b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        }
        byte_fn(b);
        if (framed) k = R.local(BYTES_LEFT);  // DEC WORD [BP-10h]
        k = uint16_t(k - 1);
        if (framed) R.set_local(BYTES_LEFT, k);
        if (k == 0) return;
        R.poll();
    }
}

// Off the screen, each present plane in turn with its colour bits: `plane`
// gets the segment and the plane's bit of each of the two colour words. The
// frame keeps the code-segment offset of the plane's segment word and the
// planes left, both stepped after every plane, present or not.
// Its set-up: the two frame words' stores and the colour word (`word_steps`:
// the foreground's load, and for the opaque drawer its copy and XOR); a
// colour word given as a function is loaded after the two stores.
// Each plane: its segment word through BX, its test and jump; a present
// plane then takes ES and its colour tests (`plane` charges them); after it
// the colour word's SHR, ADD WORD [BP-8],2, DEC BYTE [BP-0Ah] and the jump
// back.
template <class P, class Bits, class Plane>
void each_plane(Here<P>& R, Bits colours, uint32_t word_steps, Plane plane) {
    R.block(2 + word_steps);
    R.set_local(PLANE_WORD, uint16_t(P::cs::ctx_current + plane_segment(0)));
    R.set_local_byte(PLANES_LEFT, uint8_t(PLANES));
    uint16_t bits = loaded(colours);
    for (uint16_t p = 0; p < PLANES; p++) {
        R.block(4);
        // MOV BX,[BP-8]; MOV AX,CS:[BX]: the frame's word, then the plane's.
        const uint16_t at = R.local(PLANE_WORD);
        const uint16_t seg = R.word_at(R.cs, at);
        if (seg != 0) plane(seg, (bits & 1) != 0, ((bits >> 8) & 1) != 0);
        R.block(4);
        bits = uint16_t(bits >> 1);
        R.set_local(PLANE_WORD, uint16_t(R.local(PLANE_WORD) + 2));
        R.set_local_byte(PLANES_LEFT, uint8_t(R.local_byte(PLANES_LEFT) - 1));
        if (p + 1 < PLANES) R.poll();
    }
}

// Off the screen, once a glyph: s from the cursor (MOV, AND) and its jump;
// a shifted glyph then keeps s in [BP-12h] and CL and makes the keep mask
// FF00h ROR s in BX (MOV, ROR).
inline uint32_t glyph_steps(int s) { return s == 0 ? 3 : 3 + 4; }

// The transparent drawer's body.
template <class P>
void plain_body(Here<P>& R) {
    // The target's test, then on the screen alone NOT fg: MOV AH,[0];
    // NOT AH; its store; MOV AL,1; MOV DX,3CEh; OUT. Then XOR AX,AX; OUT.
    const bool screen = on_screen(R);
    const auto not_fg = [&] { return uint8_t(~R.byte_at(cpu_regs.DS, FG)); };
    body_start(R, PLAIN_BODY, screen, 6, 2, not_fg, uint8_t(0));
    walk(R, [&](const Glyph& g) {
        if (g.screen) {
            // The Map Mask (MOV DX,3C4h; MOV AX,0FF02h; OUT DX,AX); then s
            // from the cursor (MOV, AND) and its jump; the bit mask's port
            // and index (MOV DX,3CEh; MOV AL,8). A shifted glyph first keeps
            // s in CL and the frame and makes both masks from 00FFh (MOV,
            // ROR, two stores).
            R.block(3);
            reg(R, SEQ, SEQ_MAP_MASK, 0xFF);
            R.block(5);
            const int s = shift_now();
            if (s != 0) {
                R.block(6);
                R.set_local_byte(SHIFT, uint8_t(s));
                R.set_local_byte(FIRST_MASK, uint8_t(0xFF >> s));
                R.set_local_byte(LAST_MASK, uint8_t(0xFF << (8 - s)));
            }
            // The unaligned path counts the row's bytes in CH, loaded as the
            // low byte of n (MOV CH,[12]; 0 counting 256); the aligned one
            // in CX.
            const auto count = [&] {
                if (s == 0) return row_count();
                const uint8_t n = row_count_byte();
                return n == 0 ? uint16_t(256) : uint16_t(n);
            };
            // A byte, aligned: MOV AH,[SI]; INC SI; the latches
            // (CMP ES:[DI],AL); OUT DX,AX (AL = 8, the bit mask);
            // MOV ES:[DI],AH; INC DI; LOOP. Shifted: the byte into BX
            // (MOV BL,[SI]; INC SI; XOR BH,BH; ROR BX,CL); each half:
            // MOV AH,BL (BH); AND AH with its mask in the frame
            // (AND AH,[BP-14h], [BP-16h]); OUT DX,AX; the latches;
            // its store, INC DI between them; DEC CH; JNZ. A run ends at
            // each OUT.
            rows(R, true, 1, [&] {
                row_bytes(R, count(), false, s == 0 ? 4 : 7, [&](uint8_t b) {
                    if (s == 0) {
                        (void)cpu_read_byte(SCREEN, cpu_regs.DI);
                        reg(R, GC, GC_BIT_MASK, b);
                        R.block(3);
                        cpu_write_byte(SCREEN, cpu_regs.DI, b);
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                        return;
                    }
                    const uint16_t r = rotr16(b, s);
                    reg(R, GC, GC_BIT_MASK, uint8_t(R.local_byte(FIRST_MASK) & lo(r)));
                    R.block(6);
                    latch_write(cpu_regs.DI, lo(r));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    reg(R, GC, GC_BIT_MASK, uint8_t(R.local_byte(LAST_MASK) & hi(r)));
                    R.block(4);
                    latch_write(cpu_regs.DI, hi(r));
                });
            });
            return;
        }
        // Per plane: MOV ES,AX; TEST DL,1 and its jump to the set or clear
        // rows. A byte off the screen: LODSB; aligned, OR ES:[DI],AL to set or
        // NOT AL; AND ES:[DI],AL to clear, INC DI; LOOP; shifted, XOR AH,AH;
        // ROR AX,CL; OR ES:[DI],AX to set or, before the rotation, NOT AL
        // and after it OR AX,BX (the kept bits) and AND ES:[DI],AX to
        // clear; INC DI; DEC WORD [BP-10h]; JNZ.
        // DL = fg, loaded for each glyph after the plane loop's two words,
        // then s and, for a shifted glyph, its store.
        int s = shift_ahead<P>();
        const auto fg_now = [&] {
            const uint16_t fg = R.byte_at(cpu_regs.DS, FG);
            s = shift_now();
            if (s != 0) R.set_local_byte(SHIFT, uint8_t(s));
            return fg;
        };
        each_plane(R, fg_now, 1 + glyph_steps(s), [&](uint16_t seg, bool set, bool) {
            R.block(3);
            const uint32_t per_byte = s == 0 ? (set ? 4 : 5) : (set ? 7 : 9);
            rows(R, true, s == 0 ? 1 : 2, [&] {
                row_bytes(R, row_count(), s != 0, per_byte, [&](uint8_t b) {
                    if (s == 0) {
                        const uint8_t d = R.byte_at(seg, cpu_regs.DI);
                        R.set_byte_at(seg, cpu_regs.DI, set ? uint8_t(d | b) : uint8_t(d & ~b));
                    } else {
                        const uint16_t d = R.word_at(seg, cpu_regs.DI);
                        R.set_word_at(seg, cpu_regs.DI,
                                      set ? uint16_t(d | rotr16(b, s))
                                          : uint16_t(d & (rotr16(uint8_t(~b), s) | rotr16(0xFF00, s))));
                    }
                    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                });
            });
        });
    });
    close(R);
}

// After a glyph's first pass on the screen, the opaque drawer's test of
// whether a second one runs.
constexpr uint32_t SECOND_PASS_TEST = 4;

// The opaque drawer's body.
template <class P>
void opaque_body(Here<P>& R) {
    // The colours are read where each step reads them: after the target's
    // test for the screen's write registers, and again for every glyph.
    const bool screen = on_screen(R);
    auto colour = [&](uint16_t at) { return R.byte_at(cpu_regs.DS, at); };
    // a op b with a loaded first: MOV AH,[a]; op AH,[b].
    const auto both = [&](uint16_t a, uint16_t b) {
        const uint8_t first = colour(a);
        return std::pair<uint8_t, uint8_t>{first, colour(b)};
    };
    // v: MOV AH,[0]; XOR AH,[2]; NOT AH; its store; MOV AL,1; MOV DX,3CEh;
    // OUT. Then fg AND bg: MOV AH,[0]; AND AH,[2]; MOV AL,0; OUT.
    const auto v_of = [&] {
        const auto [fg, bg] = both(FG, BG);
        return uint8_t(~(fg ^ bg));
    };
    const auto fg_and_bg = [&] {
        const auto [fg, bg] = both(FG, BG);
        return uint8_t(fg & bg);
    };
    body_start(R, OPAQUE_BODY, screen, 7, 4, v_of, fg_and_bg);
    walk(R, [&](const Glyph& g) {
        if (!g.screen) {
            const uint8_t fg = colour(FG), bg = colour(BG);
            const int s = shift_now();
            const uint16_t keep = rotr16(0xFF00, s);
            if (s != 0) R.set_local_byte(SHIFT, uint8_t(s));
            // A byte off the screen, aligned: LODSB, NOT AL where the
            // foreground bit is 0, STOSB, LOOP (4 at most). Shifted: where
            // the colours differ LODSB, NOT AL where the foreground bit is
            // 0, XOR AH,AH; ROR AX,CL; then AND ES:[DI],BX (the kept bits);
            // OR ES:[DI],AX (a fixed colour's word rotated before the rows);
            // INC DI; DEC WORD [BP-10h]; JNZ.
            // Per plane: MOV ES,AX; the tests of f XOR b (DH) and of f (DL)
            // and their jumps; a fixed colour's byte (MOV AL), or its word
            // rotated (MOV AX; ROR AX,CL).
            each_plane(R, uint16_t((fg ^ bg) << 8 | fg), 3 + glyph_steps(s), [&](uint16_t seg, bool f, bool d) {
                R.block(5 + (d ? 0 : s == 0 ? 1 : 2));
                const uint16_t fixed = d ? 0 : (f ? 0x00FF : 0);
                const uint32_t per_byte = s == 0 ? 4 : d ? (f ? 8 : 9) : 5;
                rows(R, true, s == 0 ? 1 : 2, [&] {
                    row_bytes(R, row_count(), s != 0, per_byte, [&](uint8_t b) {
                        const uint16_t pix = d ? (f ? b : uint8_t(~b)) : fixed;
                        if (s == 0) {
                            R.set_byte_at(seg, cpu_regs.DI, uint8_t(pix));
                        } else {
                            const uint16_t word = uint16_t(R.word_at(seg, cpu_regs.DI) & keep);
                            R.set_word_at(seg, cpu_regs.DI, uint16_t(word | rotr16(pix, s)));
                        }
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    }, d);
                });
            });
            return;
        }
        // The Map Mask (MOV DX,3C4h; the foreground ORed with [BP-0Ch];
        // MOV AL,2; OUT DX,AX), the second pass's with the background;
        // then s from the cursor (MOV, AND) and its jump, and at s = 0 the
        // width's TEST and jump.
        const auto map_mask = [&](uint16_t at) {
            const uint8_t c = colour(at);
            reg(R, SEQ, SEQ_MAP_MASK, uint8_t(c | R.local_byte(-0x0C)));
        };
        R.block(5);
        map_mask(FG);
        const int s = shift_now();
        R.block(s == 0 ? 5 : 3);
        auto second = [&] {
            const auto [fg, bg] = both(FG, BG);
            return (bg & ~fg) != 0;
        };
        if (s == 0 && (font(WIDTH) & 7) == 0) {  // TEST on the width's word
            // Whole bytes under a full bit mask (MOV DX,3CEh; MOV AX,0FF08h;
            // OUT DX,AX).
            R.block(3);
            reg(R, GC, GC_BIT_MASK, 0xFF);
            for (bool invert : {false, true}) {
                if (invert) {
                    // Whether a second pass runs, bg AND NOT fg (MOV AL,[0];
                    // NOT AL; AND AL,[2]; JZ), with or without one; then
                    // its Map Mask: MOV DX,3C4h; MOV AH,[2]; OR AH,[BP-0Ch];
                    // MOV AL,2; OUT DX,AX.
                    R.block(SECOND_PASS_TEST);
                    if (!second()) break;
                    R.block(5);
                    map_mask(BG);
                }
                // LODSB; NOT AL in the second pass; the latches
                // (MOV AH,ES:[DI]); STOSB; LOOP.
                rows(R, false, 1, [&] {
                    row_bytes(R, row_count(), false, invert ? 5 : 4, [&](uint8_t b) {
                        latch_write(cpu_regs.DI, invert ? uint8_t(~b) : b);
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    });
                });
            }
            return;
        }
        // Masked: the first and last byte masks and the spill flag. Both
        // ways keep s in CL and [BP-12h] and test the width (MOV, CMP, JG),
        // and end with DX = 3CEh. Up to 8: the table byte (MOV AL,CS:;
        // XOR AH,AH; ROR), the two stores and the JMP past the wide way.
        // Wider: FFh >> s and its store; the spill flag set; s + w against
        // 8n (MOV, ADD; MOV AH,[12]; MOV CL,3; SHL) and the jump; with no
        // spill, the flag cleared and the row step's INC; the last mask
        // ((s + w) AND 7 into CL, 00FFh rotated, its store); s back in CL.
        uint8_t m1, m2;
        // The width loaded for its compare and kept; the wide way's 8n from
        // [12] (MOV AH,[12]).
        const uint16_t w = font(WIDTH);
        const bool narrow = s16(w) <= 8;
        const bool spill = !narrow && int8_t(uint8_t(s + w)) >= int8_t(uint8_t(row_count_byte() << 3));
        R.block(narrow ? 12 : spill ? 23 : 25);
        if (narrow) {
            const uint16_t r = rotr16(R.byte_at(R.cs, uint16_t(P::cs::gfx_text_box_masks + w)), s);
            m1 = lo(r), m2 = hi(r);
        } else {
            m1 = uint8_t(0xFF >> s);
            R.set_local_byte(SPILL, 1);
            if (!spill) {
                R.set_local_byte(SPILL, 0);
                R.set_local(ROW_STEP, uint16_t(R.local(ROW_STEP) + 1));  // INC WORD [BP-2]
            }
            const int c = (s + w) & 7;
            m2 = hi(rotr16(0x00FF, c));
        }
        R.set_local_byte(SHIFT, uint8_t(s));
        R.set_local_byte(FIRST_MASK, m1);
        R.set_local_byte(LAST_MASK, m2);
        for (bool invert : {false, true}) {
            if (invert) {
                // The second pass's test and Map Mask as on the whole
                // bytes' path; then the bit mask's port back in DX
                // (MOV DX,3CEh).
                R.block(SECOND_PASS_TEST);
                if (!second()) break;
                R.block(5);
                map_mask(BG);
                R.block(1);
            }
            rows(R, true, 0, [&] {
                auto next = [&] {
                    const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                    return rotr16(invert ? uint8_t(~b) : b, s);
                };
                // The first byte: LODSB; NOT AL in the second pass;
                // XOR AH,AH; ROR AX,CL; MOV BX,AX; MOV AL,8; MOV AH,[BP-14h];
                // OUT DX,AX; then the latches (CMP ES:[DI],AL);
                // MOV ES:[DI],BL; INC DI; the carry (MOV BL,BH); the bytes
                // left (MOV CH, the low byte of n; DEC CH) and the jump past
                // the middle.
                R.block(invert ? 8 : 7);
                uint16_t r = next();
                reg(R, GC, GC_BIT_MASK, R.local_byte(FIRST_MASK));
                R.block(7);
                latch_write(cpu_regs.DI, lo(r));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                uint8_t carry = hi(r);
                // The bytes left are CH, the low byte of the row's count
                // (MOV CH,[12]); the first pass tests them as a signed
                // byte (JG), the second only for zero (JNZ).
                auto more = [&](uint8_t k) { return invert ? k != 0 : int8_t(k) > 0; };
                uint8_t k = uint8_t(row_count_byte() - 1);
                if (more(k)) {
                    // MOV AX,0FF08h; OUT DX,AX.
                    R.block(2);
                    reg(R, GC, GC_BIT_MASK, 0xFF);
                    for (;;) {
                        // A further byte: LODSB; NOT AL in the second pass;
                        // XOR AH,AH; ROR AX,CL; OR AL,BL; CMP CH,1; JNE.
                        // Not the last: the carry (MOV BL,AH), the latches
                        // (CMP ES:[DI],AL), STOSB, DEC CH and the jump back.
                        // The last: CMP BYTE [BP-18h],0 and its jump, then
                        // with no spill MOV BL,AL and the JMP to the last
                        // mask, with one the four of a byte written.
                        // The last byte's flag is loaded once, after its
                        // LODSB.
                        const uint32_t head = invert ? 7 : 6;
                        if (k != 1) R.block(head + 5);
                        r = next();
                        const bool keep = k == 1 && R.local_byte(SPILL) == 0;
                        if (k == 1) R.block(keep ? head + 4 : head + 2 + 5);
                        const uint8_t out = uint8_t(lo(r) | carry);
                        if (keep) {
                            carry = out;
                            break;
                        }
                        carry = hi(r);
                        latch_write(cpu_regs.DI, out);
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                        k = uint8_t(k - 1);
                        if (!more(k)) break;
                        R.poll();
                    }
                }
                // MOV AL,8; MOV AH,[BP-16h]; OUT DX,AX; then the latches;
                // MOV ES:[DI],BL.
                R.block(3);
                reg(R, GC, GC_BIT_MASK, R.local_byte(LAST_MASK));
                R.block(2);
                latch_write(cpu_regs.DI, carry);
            });
        }
    });
    close(R);
}

}  // namespace gfx_text_ega_detail

template <class P>
void gfx_draw_text_ega() {
    using namespace gfx_text_ega_detail;
    Here<P> R{P::Rid::gfx_draw_text_ega};
    open(R, PLAIN_LOCALS, true);
    plain_body(R);
}

template <class P>
void gfx_draw_text_at_cursor_ega() {
    using namespace gfx_text_ega_detail;
    Here<P> R{P::Rid::gfx_draw_text_at_cursor_ega};
    open(R, PLAIN_LOCALS, false);
    plain_body(R);
}

template <class P>
void gfx_draw_char_alt_ega() {
    using namespace gfx_text_ega_detail;
    Here<P> R{P::Rid::gfx_draw_char_alt_ega};
    // The frame's six, the code's load and store, the buffer's address into
    // the string slot, the font segment through AX, the cursor's two stores
    // through AX and the jump to the body.
    R.block(6 + 2 + 1 + 2 + 4 + 1);
    R.enter(OPAQUE_LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.set_ds_byte(P::ds::gfx_char_buffer, uint8_t(R.arg(0)));
    R.set_arg(0, P::ds::gfx_char_buffer);
    cpu_regs.DS = R.ds_word(P::ds::text_state_seg);
    R.set_word_at(cpu_regs.DS, CURSOR_X, R.arg(1));
    R.set_word_at(cpu_regs.DS, CURSOR_Y, R.arg(2));
    opaque_body(R);
}

template <class P>
void gfx_draw_text_alt_ega() {
    using namespace gfx_text_ega_detail;
    Here<P> R{P::Rid::gfx_draw_text_alt_ega};
    open(R, OPAQUE_LOCALS, true);
    opaque_body(R);
}

template <class P>
void gfx_draw_text_alt_at_cursor_ega() {
    using namespace gfx_text_ega_detail;
    Here<P> R{P::Rid::gfx_draw_text_alt_at_cursor_ega};
    open(R, OPAQUE_LOCALS, false);
    opaque_body(R);
}
