// The EGA program's run-length bitmap (see gfx_rle_ega.h).
#pragma once

#include "game/common/dec_jg.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/pack_room.h"
#include "game/ega/gfx_rle_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_rle_ega_detail {

using namespace ega_planar;

// The frame every entry builds (and the clipped bitmap's, which resumes).
constexpr uint16_t LOCALS = 0x18;
constexpr int COLUMN = -2, Y = -4, WIDTH = -6, HEIGHT = -8, STREAM = -0x0A, SKIP = -0x0C, START = -0x0E,
              PASSES = -0x10, PASS_BYTE = -0x12, PLANES_LEFT = -0x18;
// The header's words.
constexpr uint16_t H_WIDTH = 0, H_HEIGHT = 2, H_HOT_X = 4, H_HOT_Y = 6, H_X = 8, H_Y = 10, H_PASSES = 12, H_DATA = 16;
constexpr uint16_t BOX_REQUEST = 0xF0F0;

// The exit: POP DI, SI, DS; MOV SP,BP; POP BP; RETF.
template <class P>
void close(Here<P>& R, Ip at) {
    R.block(6, at);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}
template <class P>
void close(Here<P>& R) {
    close(R, Ip{R.entry});
}

// How a bitmap's bytes meet the surface: stored, ORed or ANDed; the box
// routine; the plane-pick tables before the routine's first entry. Then the
// places of the body that the routine's description gives, 0 where it gives
// none (the entry stands in): the body's start, where the start offset is
// computed (the plain drawer's resume point), and the exits off the screen
// and on it. Each reports the block that begins there; the blocks after it,
// whose places no description gives, report the entry.
enum class Op { STORE, OR, AND };
struct Kind {
    Op op;
    uint8_t function;  // Graphics Controller function while drawing on the screen
    uint16_t planes_left, plane_word;
    uint16_t body_at, start_at, planes_exit_at, screen_exit_at;
};
template <class P>
constexpr Kind STORE_KIND{Op::STORE, 0, P::cs::gfx_rle_planes_left, P::cs::gfx_rle_plane_word, 0x70FB, 0x7167, 0, 0};
template <class P>
constexpr Kind OR_KIND{Op::OR, FUNCTION_OR, P::cs::gfx_or_rle_planes_left, P::cs::gfx_or_rle_plane_word,
                       0x7D09, 0, 0, 0};
template <class P>
constexpr Kind AND_KIND{Op::AND, FUNCTION_AND, P::cs::gfx_and_rle_planes_left, P::cs::gfx_and_rle_plane_word,
                        0x427D, 0, 0x43D1, 0x442E};
// Where the produced bytes go: the screen or a plane of a surface.
enum class Dest { SCREEN, PLANE };

// The places inside a walk's codes that the AND body's bytes fix; the
// entry's where nothing does (the other bodies, the AND body's other walks).
// Off the screen with the row wrap, the 46 bytes from 43D8 to 4406: the
// run's MOV CL,AL, MOV CH,0 and LODSB (5), its byte loop AND ES:[DI],AL,
// INC DI, DEC DX, JG over the row end MOV DX,[BP-6] and ADD DI,[BP-0Ch],
// LOOP (15) and the JMP back (2); the string's NEG AL, MOV CL,AL, MOV CH,0
// (6), its byte loop with LODSB first (16) and the JMP back (2). On the
// screen without the row wrap, the 81 bytes from 4406 to 4457: the start
// (MOV SI, MOV ES,CS:, MOV BX, MOV DX,3C4h: 14), the pass head MOV AL,2,
// MOV AH,[BX], AND AH,0Fh, JZ (9), OUT and MOV DI (4), the control byte
// LODSB, OR AL,AL, JG (5) and JL (2), the pass's end INC BX, DEC [BP-10h],
// JG (6), the exit at 442E (14) and the run and string (27, in an order
// the bytes leave open). The row-wrap walk's pass head follows its start
// (11 bytes from 4457) at 4462.
struct Places {
    Ip run_byte, run_row_end, run_jump, literal, literal_byte, literal_row_end, literal_jump;
    Ip control, sign, pass_end;
};
template <class P>
Places places(const Here<P>& R, Dest dest, const Kind& kind, bool wrap) {
    const Ip e{R.entry};
    if (kind.op == Op::AND && dest == Dest::PLANE && wrap)
        return {Ip{0x43DD}, Ip{0x43E4}, Ip{0x43EC}, Ip{0x43EE}, Ip{0x43F4}, Ip{0x43FC}, Ip{0x4404}, e, e, e};
    if (kind.op == Op::AND && dest == Dest::SCREEN && !wrap)
        return {e, e, e, e, e, e, e, Ip{0x4421}, Ip{0x4426}, Ip{0x4428}};
    return {e, e, e, e, e, e, e, e, e, e};
}
constexpr Ip AND_SCREEN_PASS{0x4414}, AND_SCREEN_PASS_OUT{0x441D}, AND_SCREEN_ROWS_PASS{0x4462};

// Whether the codes from DS:SI produce more than `cut` bytes before their
// 00h: a plane's walk that first passes over `cut` of them then writes one.
// Read on the host, without cycles; each code produces at least one byte,
// so the reading ends.
inline bool writes_past(uint32_t cut) {
    uint16_t at = cpu_regs.SI;
    uint32_t n = 0;
    for (;;) {
        const uint8_t c = cpu_peek_byte(cpu_regs.DS, at);
        if (c == 0) return false;
        const uint16_t k = c < 0x80 ? c : uint16_t(256 - c);
        n += k;
        if (n > cut) return true;
        at = uint16_t(at + (c < 0x80 ? 2 : 1 + k));
    }
}

// A plane the surface lacks (segment 0 in ES) whose walk would write: the
// DOS code writes its bytes into segment 0, over the interrupt vectors,
// which no block of the game holds. That is the stop for a damaged file,
// naming the bitmap the stream lies in, before the plane's first byte; then
// the frame is left. True after the stop.
template <class P>
bool absent_plane_stop(Here<P>& R, bool writes) {
    if (cpu_regs.ES != 0 || !writes) return false;
    const Far at{cpu_regs.SI, cpu_regs.DS};
    pack_room::note_damaged(cpu_linear(at.seg, at.off));
    cpu_regs.DS = cpu_regs.SS;
    pack_room::damaged_stop(R, pack_room::block_of<P>(at).descriptor);
    close(R);
    return true;
}

// One produced byte at DI: read (the latches) and written on the screen,
// stored or combined in a plane.
inline void store_byte(uint8_t v, Dest dest, const Kind& kind) {
    if (dest == Dest::SCREEN) {
        latch_write(cpu_regs.DI, v);
    } else {
        if (kind.op == Op::STORE) {
            cpu_write_byte(cpu_regs.ES, cpu_regs.DI, v);
        } else {
            const uint8_t d = cpu_read_byte(cpu_regs.ES, cpu_regs.DI);
            cpu_write_byte(cpu_regs.ES, cpu_regs.DI, kind.op == Op::OR ? uint8_t(d | v) : uint8_t(d & v));
        }
    }
}

// The walk moves on past a produced byte, the row counter in DX on a path
// with the row wrap.
template <class P>
void step(Here<P>& R, const Kind& kind, bool wrap, Ip row_end) {
    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
    if (wrap) {
        // DEC DX and JLE: the row wraps when DX was 1 or below (signed)
        // before the decrement, 8000h (whose decrement overflows) among them.
        const uint16_t room = cpu_regs.DX;
        cpu_regs.DX = uint16_t(room - 1);
        if (s16(room) <= 1) {
            R.block(2, row_end);  // MOV DX,[BP-6]; ADD DI,[BP-12]
            cpu_regs.DX = R.local(WIDTH);
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(SKIP));
        }
    }
}

template <class P>
void put(Here<P>& R, uint8_t v, Dest dest, const Kind& kind, bool wrap, Ip row_end) {
    store_byte(v, dest, kind);
    step(R, kind, wrap, row_end);
}

// A byte's charge in the run and literal loops. The AND body's are given,
// and the OR body is its code combining otherwise: off the screen 5 a
// repeated byte and 6 a literal one, on the screen 3 without the row wrap
// and 5 with it. A row end is 2 more in every body (in step).
inline uint32_t byte_cost(Dest dest, const Kind& kind, bool literal, bool wrap) {
    if (kind.op == Op::STORE) return literal ? 6 : 5;
    if (dest != Dest::SCREEN) return literal ? 6 : 5;
    return wrap ? 5 : 3;
}

// Whether a path's walk wraps its rows: where the skip is not 0.
template <class P>
bool wraps(Here<P>& R) {
    return R.local(SKIP) != 0;
}

// Where the stored bytes of a run or a literal string are one string
// instruction: in a surface's plane without the row counter (REP STOSB,
// REP MOVSB), no poll inside, the repetitions charged by the kit.
inline bool one_string_instruction(Dest dest, const Kind& kind, bool wrap) {
    return kind.op == Op::STORE && dest != Dest::SCREEN && !wrap;
}
template <class P>
void string_instruction(Here<P>& R, bool literal) {
    R.block(1);
    if (literal) R.rep_movsb();
    else R.rep_stosb();
}

// A run of CX bytes of the value at DS:SI, its load charged by the caller.
template <class P>
void run(Here<P>& R, Dest dest, const Kind& kind, bool wrap) {
    const uint8_t v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    if (one_string_instruction(dest, kind, wrap)) {
        set_lo(cpu_regs.AX, v);
        return string_instruction(R, false);
    }
    const uint32_t cost = byte_cost(dest, kind, false, wrap);
    const Places at = places(R, dest, kind, wrap);
    for (;;) {
        R.block(cost, at.run_byte);
        put(R, v, dest, kind, wrap, at.run_row_end);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) return;
        R.poll(at.run_byte);
    }
}

// A literal string's bytes from DS:SI; `after_first` enters it after the
// first byte's combine, at its advance (the AND loop's 43F8). That advance
// is an entry of its own: the AND body's row-wrap walk off the screen
// reports it after each byte's combine.
template <class P>
void literal(Here<P>& R, Dest dest, const Kind& kind, bool wrap, bool after_first = false) {
    if (one_string_instruction(dest, kind, wrap)) return string_instruction(R, true);
    const uint32_t cost = byte_cost(dest, kind, true, wrap);
    const Places at = places(R, dest, kind, wrap);
    for (;;) {
        // Entered at 43F8, past the string byte's LODSB and AND ES:[DI],AL
        // (43F4-43F7), the first pass is INC DI, DEC DX, JG and the LOOP.
        if (after_first) R.block(cost - 2);
        else R.block(cost, at.literal_byte);
        if (after_first) {
            after_first = false;
            step(R, kind, wrap, at.literal_row_end);  // the advance, with the row end's charge
        } else {
            if (dest == Dest::SCREEN && kind.op != Op::STORE) {
                // The destination's read (the latches), then the MOVSB's
                // read of its source and its write.
                latch_move(cpu_regs.DI, cpu_regs.DS, cpu_regs.SI);
            } else {
                store_byte(R.byte_at(cpu_regs.DS, cpu_regs.SI), dest, kind);
            }
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            if (kind.op == Op::AND && dest != Dest::SCREEN && wrap) R.pass_other(P::Rid::gfx_and_rle_literal_run_ega);
            step(R, kind, wrap, at.literal_row_end);
        }
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) return;
        R.poll(at.literal_byte);
    }
}

// The codes of one pass from DS:SI to its 00h. The control byte is LODSB,
// its test and the JZ on a 00h; a run or a string passes the JZ and runs
// the sign's jump too. A run starts with CL = AL, CH = 0 and the load of
// its byte (LODSB), three instructions (the AND body's row-wrap walk off
// the screen runs them at 43D8), a literal string with NEG AL, MOV CL,AL and
// MOV CH,0; each run and string ends with a short JMP back to the control
// byte (the 46 bytes from 43D8 to 4406 hold the two loops so).
//
// The AND body's screen walk without the row wrap has seven bytes for its
// control byte, from 4421 to the pass's INC BX at 4428: LODSB, the test,
// JG to the run and JL to the string, a 00h falling through to the pass's
// end; its run and string (443C-4456, 27 bytes) jump back to 4421. The OR
// body is the same code.
template <class P>
void codes(Here<P>& R, Dest dest, const Kind& kind, bool wrap) {
    const bool run_entry = kind.op == Op::AND && dest != Dest::SCREEN && wrap;
    const bool falls_to_pass_end = kind.op != Op::STORE && dest == Dest::SCREEN && !wrap;
    const Places at = places(R, dest, kind, wrap);
    for (;;) {
        R.block(3, at.control);
        const uint8_t c = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (falls_to_pass_end) {
            if (c == 0 || c >= 0x80) R.block(1, at.sign);  // the JL
            if (c == 0) return;
        } else {
            if (c == 0) return;
            R.block(1);  // the jump on the sign
        }
        if (c < 0x80) {
            if (run_entry) {
                R.pass_other(P::Rid::gfx_and_rle_bitmap_run_ega);
                cpu_regs.CX = c;
                R.block(3, Ip{Here<P>::at(P::Rid::gfx_and_rle_bitmap_run_ega).off});
            } else {
                cpu_regs.CX = c;
                R.block(3);  // MOV CL,AL; MOV CH,0; the byte's load
            }
            run(R, dest, kind, wrap);
        } else {
            cpu_regs.CX = uint16_t(256 - c);
            R.block(3, at.literal);  // NEG AL; MOV CL,AL; MOV CH,0
            literal(R, dest, kind, wrap);
        }
        R.block(1, c < 0x80 ? at.run_jump : at.literal_jump);  // the JMP back to the control byte
        R.poll(at.control);
    }
}

// Where the plane loop is entered: a pass's start, a plane's start, inside
// a pass's codes (after a run or a literal string the entry finished).
enum class Stage { PASS, PLANE, CODES };

// The off-screen walk: each pass's codes once for every plane it names,
// the row counter (DX) running on from plane to plane; then the exit.
// `rows`: the walk with the row wrap, chosen by the skip where the walk is
// started, and the AND body's inner entries lie in it whatever the skip.
template <class P>
void planes(Here<P>& R, const Kind& kind, Stage stage, bool rows) {
    for (;;) {
        if (stage == Stage::PASS) {
            R.block(5);
            R.set_local(STREAM, cpu_regs.SI);
            R.set_local_byte(PLANES_LEFT, R.byte_at(cpu_regs.DS, R.local(PASS_BYTE)));
            stage = Stage::PLANE;
        }
        if (stage == Stage::PLANE) {
            // MOV BL,[BP-24], AND BX,0Fh (m, the index with BH cleared) and
            // the JZ; past it MOV SI,[BP-10], MOV AL,CS:[BX+planes left],
            // AND [BP-24],AL, MOV BL,CS:[BX+plane word], MOV ES,CS:[BX+the
            // context's segments] and MOV DI,[BP-14]. With no plane left the
            // next pass: INC [BP-18], DEC [BP-16] and the JG back.
            R.block(3);
            const uint8_t m = uint8_t(R.local_byte(PLANES_LEFT) & 0x0F);
            if (m == 0) {
                R.block(3);
                R.set_local(PASS_BYTE, uint16_t(R.local(PASS_BYTE) + 1));
                // DEC and JG: one read, the DEC's flags.
                if (!dec_jg_local(R, PASSES)) return close(R, R.at_or_entry(kind.planes_exit_at));
                R.poll();
                stage = Stage::PASS;
                continue;
            }
            R.block(6);
            cpu_regs.SI = R.local(STREAM);
            const uint8_t pick = R.byte_at(R.cs, uint16_t(kind.planes_left + m));
            R.set_local_byte(PLANES_LEFT, uint8_t(R.local_byte(PLANES_LEFT) & pick));
            cpu_regs.ES = ctx(R, uint16_t(draw_ctx::target_segment + R.byte_at(R.cs, uint16_t(kind.plane_word + m))));
            cpu_regs.DI = R.local(START);
            if (absent_plane_stop(R, writes_past(0))) return;
        }
        codes(R, Dest::PLANE, kind, rows);
        R.poll();
        stage = Stage::PLANE;
    }
}

// The screen walk from the pass byte at BX and the codes at SI: one Map
// Mask a pass; `rows` the walk with the row wrap (the row counter in DX
// from the pass on; the walk without it keeps the sequencer's port there).
// Then the function select back to replace for the combining kinds, and
// the exit.
//
// Every body's passes charge the instructions the AND body's are given
// (the OR body is its code; the plain drawer's pass does the same steps):
// the row-wrap pass (the AND body's 446C its zero test) the loads of DX
// and AL and the mask's load and AND, the JZ; where the mask has planes
// the OUT and the loads of DX and DI; after the codes BX + 1, [BP-16] - 1
// and the jump back. `tested` enters at the JZ of the first pass with its
// flags and mask in AH (the entry at 446C). The walk without the row wrap
// (the AND body's from 4406): AL, the mask's load and AND and the JZ; the
// OUT and DI's load; BX + 1, [BP-16] - 1 and the jump back, falling
// through to the exit. The AND body's places are named, its zero test at
// 446C; the blocks after a named place, and the other bodies' blocks,
// stand at the entry.
template <class P>
void screen_passes(Here<P>& R, const Kind& kind, bool rows, bool tested = false) {
    const bool named = kind.op == Op::AND;
    const Ip test = named ? Ip{Here<P>::at(P::Rid::gfx_and_rle_bitmap_pass_test_ega).off} : Ip{R.entry};
    const Ip pass = !named ? Ip{R.entry} : rows ? AND_SCREEN_ROWS_PASS : AND_SCREEN_PASS;
    for (;;) {
        uint8_t m;
        if (tested) {
            tested = false;
            m = cpu_regs.ZF ? 0 : uint8_t(hi(cpu_regs.AX) & 0x0F);
        } else if (rows) {
            // MOV DX,3C4h, MOV AL,2, MOV AH,[BX] and AND AH,0Fh lie before
            // the JZ (4462-446B, the AND body's), at no named place.
            R.block(4, pass);
            m = uint8_t(R.byte_at(cpu_regs.DS, cpu_regs.BX) & 0x0F);
            if (named) R.pass_other(P::Rid::gfx_and_rle_bitmap_pass_test_ega);
        } else {
            R.block(4, pass);  // AL, the mask's load and AND, the JZ
            m = uint8_t(R.byte_at(cpu_regs.DS, cpu_regs.BX) & 0x0F);
        }
        if (rows) R.block(1, test);  // the JZ
        if (m == 0) break;
        R.block(rows ? 3 : 2, named && !rows ? AND_SCREEN_PASS_OUT : Ip{R.entry});  // the OUT, (DX's and) DI's load
        reg(R, SEQ, SEQ_MAP_MASK, m);
        cpu_regs.DI = R.local(START);
        cpu_regs.DX = rows ? R.local(WIDTH) : SEQ;
        codes(R, Dest::SCREEN, kind, rows);
        R.block(3, places(R, Dest::SCREEN, kind, rows).pass_end);  // BX + 1, [BP-16] - 1, the jump back
        cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
        if (!dec_jg_local(R, PASSES)) {  // DEC and JG: one read, the DEC's flags
            if (rows && kind.op != Op::STORE) R.block(1);
            break;
        }
        R.poll(pass);
    }
    // The combining bodies' row-wrap path lies below the exit it ends in:
    // its jump there, from either end of the passes, is a back edge, its
    // target the exit.
    const Ip exit = R.at_or_entry(kind.screen_exit_at);
    if (rows && kind.op != Op::STORE) R.poll(exit);
    if (kind.op != Op::STORE) {  // MOV DX,3CEh; MOV AX,0003h; OUT DX,AX
        R.block(3, exit);
        reg_dx_ax(R, GC, GC_ROTATE, 0);
        // The pops after the OUT, past the exit's own place.
        return close(R);
    }
    close(R, exit);
}

// The screen path's start: the stream, the screen, the first pass byte;
// the walk without the row wrap loads the sequencer's port once here.
// Which walk runs was chosen before it, by the skip; the AND body's two
// starts are its entries at 4406 and 4457.
template <class P>
void screen_start(Here<P>& R, const Kind& kind, bool rows) {
    if (kind.op == Op::AND) {
        const auto start = rows ? P::Rid::gfx_and_rle_bitmap_screen_rows_ega : P::Rid::gfx_and_rle_bitmap_screen_ega;
        R.block(rows ? 3 : 4, Ip{Here<P>::at(start).off});
    } else {
        R.block(rows ? 3 : 4);
    }
    cpu_regs.SI = R.local(STREAM);
    cpu_regs.ES = ctx(R, draw_ctx::target_segment);
    cpu_regs.BX = R.local(PASS_BYTE);
    if (!rows) cpu_regs.DX = SEQ;
    screen_passes(R, kind, rows);
}

// The body from the resume point on: the start offset, then the passes.
template <class P>
void from_resume(Here<P>& R, const Kind& kind) {
    // The row table's word for y plus the column into [BP-14] (six), the
    // context's first plane against A000h and the jump.
    const Ip at = R.at_or_entry(kind.start_at);
    R.block(8, at);
    const uint16_t start_row = row(R, R.local(Y));
    R.set_local(START, uint16_t(start_row + R.local(COLUMN)));
    if (on_screen(R)) {
        if (kind.op != Op::STORE) {  // MOV DX,3CEh; MOV AX,function; OUT DX,AX
            R.block(3);
            reg(R, GC, GC_ROTATE, kind.function);
        }
        const bool rows = wraps(R);
        // The skip's test and the jump to the walk it picks. The AND body's
        // two walks (4406, 4457) lie past its off-screen exit at 43D1, out
        // of a short jump's reach from its set-up: the test, the conditional
        // jump and a JMP; the OR body is the same code.
        R.block(kind.op != Op::STORE ? 3 : 2);
        if (kind.op == Op::AND)
            R.pass(rows ? P::Rid::gfx_and_rle_bitmap_screen_rows_ega : P::Rid::gfx_and_rle_bitmap_screen_ega);
        return screen_start(R, kind, rows);
    }
    // SI from [BP-10], the skip's test and jump, and the row counter from
    // the width where the rows wrap. The charge looks ahead at the skip
    // (the host's look); the steps read it after SI's load.
    R.block(Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + SKIP)) != 0 ? 4 : 3);
    cpu_regs.SI = R.local(STREAM);
    const bool rows = wraps(R);
    if (rows) cpu_regs.DX = R.local(WIDTH);
    planes(R, kind, Stage::PASS, rows);
}

// The body from its start: the box, the frame, then (the plain drawer)
// the resume point.
template <class P>
void body(Here<P>& R, const Kind& kind, typename P::Rid box) {
    const Ip at = R.at_or_entry(kind.body_at);
    R.block(4, at);
    cpu_regs.DF = 0;
    const uint16_t bitmap = cpu_regs.SI;
    const uint16_t request = uint16_t(R.word_at(cpu_regs.DS, uint16_t(bitmap + H_PASSES)) & BOX_REQUEST);
    if (request != 0) {
        // The arguments pushed last first: the colour (the OR body's from
        // word +0Ch, the others' from byte +0Dh: its load, the count, the
        // shift, PUSH), the height, 8 x the width (a load, MOV CL,3, SHL,
        // PUSH), y and x; DS from SS; PUSH CS and the near CALL: 15.
        R.block(15);
        const uint16_t colour = kind.op == Op::OR
                                    ? uint16_t(R.word_at(cpu_regs.DS, uint16_t(bitmap + H_PASSES)) >> 12)
                                    : uint16_t(R.byte_at(cpu_regs.DS, uint16_t(bitmap + H_PASSES + 1)) >> 4);
        const uint16_t h = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_HEIGHT));
        const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_WIDTH));
        const uint16_t y = R.local(Y);
        const uint16_t x = R.local(COLUMN);
        cpu_regs.DS = cpu_regs.SS;
        R.call_far(box, x, y, uint16_t(w << 3), h, colour);
        R.block(3);
        cpu_regs.DS = R.arg(1);
        cpu_regs.SI = R.arg(0);
    }
    // The frame's words from the header, H at BP-8 first (written, not read
    // again: the AND body is the OR body's code).
    R.block(14);
    R.set_local(HEIGHT, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_HEIGHT)));
    R.set_local(STREAM, uint16_t(cpu_regs.SI + H_DATA));
    R.set_local(PASS_BYTE, uint16_t(cpu_regs.SI + H_PASSES));
    const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_WIDTH));
    R.set_local(WIDTH, w);
    R.set_local(PASSES, 4);
    R.set_local(SKIP, uint16_t(ctx(R, draw_ctx::row_stride) - w));
    R.set_local(COLUMN, uint16_t(s16(R.local(COLUMN)) >> 3));
    if (kind.op == Op::STORE) R.pass(P::Rid::gfx_draw_rle_bitmap_resume_ega);
    from_resume(R, kind);
}

// The three ways to place a bitmap: a hot spot at a point, the corner at a
// point, the header's position.
enum class Place { HOT_SPOT, AT, HEADER };
template <class P>
void place_corner(Here<P>& R, Place where) {
    switch (where) {
    case Place::HOT_SPOT: {
        const uint16_t x = R.arg(2);
        R.set_local(COLUMN, uint16_t(x - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_HOT_X))));
        const uint16_t y = R.arg(3);
        R.set_local(Y, uint16_t(y - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_HOT_Y))));
        break;
    }
    case Place::AT:
        R.set_local(COLUMN, R.arg(2));
        R.set_local(Y, R.arg(3));
        break;
    case Place::HEADER:
        R.set_local(COLUMN, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_X)));
        R.set_local(Y, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_Y)));
        break;
    }
}

// An entry's own instructions before the body, in one block charged before
// the frame is pushed: the frame's six, the bitmap's two loads, the
// position's stores through AX (three each with the hot spot subtracted,
// two each without) and, but for the header's entry, which runs on into the
// body, the jump there. The clipped drawer's three entries are laid out
// alike.
constexpr uint32_t entry_instructions(Place where) {
    return where == Place::HOT_SPOT ? 15 : where == Place::AT ? 13 : 12;
}
template <class P>
void open_entry(Here<P>& R, Place where) {
    R.block(entry_instructions(where));
    R.enter(LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DS = R.arg(1);
    cpu_regs.SI = R.arg(0);
    place_corner(R, where);
}

}  // namespace gfx_rle_ega_detail

#define GFX_RLE_EGA_ENTRY(name, where, kind, box)          \
    template <class P>                                      \
    void name() {                                           \
        using namespace gfx_rle_ega_detail;                 \
        Here<P> R{P::Rid::name};                            \
        open_entry(R, Place::where);                        \
        body(R, kind<P>, P::Rid::box);                      \
    }
GFX_RLE_EGA_ENTRY(gfx_draw_rle_bitmap_hotspot_ega, HOT_SPOT, STORE_KIND, gfx_fill_rect_ega)
GFX_RLE_EGA_ENTRY(gfx_draw_rle_bitmap_at_ega, AT, STORE_KIND, gfx_fill_rect_ega)
GFX_RLE_EGA_ENTRY(gfx_draw_rle_bitmap_ega, HEADER, STORE_KIND, gfx_fill_rect_ega)
GFX_RLE_EGA_ENTRY(gfx_or_rle_bitmap_hotspot_ega, HOT_SPOT, OR_KIND, gfx_or_colour_rect_ega)
GFX_RLE_EGA_ENTRY(gfx_or_rle_bitmap_at_ega, AT, OR_KIND, gfx_or_colour_rect_ega)
GFX_RLE_EGA_ENTRY(gfx_or_rle_bitmap_ega, HEADER, OR_KIND, gfx_or_colour_rect_ega)
GFX_RLE_EGA_ENTRY(gfx_and_rle_bitmap_hotspot_ega, HOT_SPOT, AND_KIND, gfx_and_colour_rect_ega)
GFX_RLE_EGA_ENTRY(gfx_and_rle_bitmap_at_ega, AT, AND_KIND, gfx_and_colour_rect_ega)
GFX_RLE_EGA_ENTRY(gfx_and_rle_bitmap_ega, HEADER, AND_KIND, gfx_and_colour_rect_ega)
#undef GFX_RLE_EGA_ENTRY

template <class P>
void gfx_draw_rle_bitmap_resume_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_resume_ega};
    from_resume(R, STORE_KIND<P>);
}

namespace gfx_rle_ega_detail {

constexpr int ROW_CUT = -0x14, TOP_CUT = -0x16;

// The clipped walk of one pass (or one plane of a pass) from DS:SI into
// `seg`, in two phases: the skip phase passes over the top cut (and the
// hidden left part) and, between rows, the row cut, as many bytes of an
// item at once as both counts allow; the draw phase stores each visible
// row's bytes, 5 cycles a byte on the screen and 4 in a buffer. Every way
// back is a poll point: the per-byte loops, the returns to the next item,
// the skip phase's. True: it ended at the pass's 00h; false: the rows were
// used up (SI then stands on a code).
//
// The steps' instructions: at the start DI, BX and DX from the frame, DX's
// test and its jump, and in the draw phase DX from the width; each item
// its control byte (LODSB, the test, the JZ), the sign's jump and CX's
// set-up (a run's MOV CL,AL, MOV CH,0 and the LODSB of its value, a
// string's NEG AL, MOV CL,AL and MOV CH,0); each skip step its compare and
// jump, the subtraction and its jump (a string's SI stepped too), and DX
// from the width where the skip phase ends; the jump back to the next item
// where an item ends inside a row; a row end DEC CX, DEC BX and the JZ,
// then DI stepped and DX from the row cut, or, the rows used up, a
// string's SI stepped and the jump out.
template <class P>
bool clipped_walk(Here<P>& R, uint16_t seg, Dest dest) {
    // Each frame word is loaded where its step takes it: the width at each
    // phase's start, the row's skip and the row cut at each row's end.
    const uint32_t per_byte = dest == Dest::SCREEN ? 5 : 4;
    R.block(5);  // MOV DI,[BP-14]; MOV BX,[BP-8]; MOV DX,[BP-22]; OR DX,DX; JNZ
    cpu_regs.DI = R.local(START);
    uint16_t rows = R.local(HEIGHT);
    uint16_t left = R.local(TOP_CUT);  // DX: bytes left in the phase
    bool skipping = left != 0;
    if (!skipping) {
        R.block(1);  // MOV DX,[BP-6]
        left = R.local(WIDTH);
    }
    for (;;) {
        R.block(3);
        const uint8_t c = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (c == 0) return true;
        R.block(4);  // the sign's jump and CX's set-up
        const bool literal = c >= 0x80;
        uint16_t n = literal ? uint16_t(256 - c) : c;  // CX: bytes left in the item
        uint8_t v = 0;
        if (!literal) {
            v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        }
        for (;;) {
            if (skipping) {
                R.block(literal ? 5 : 4);
                const uint16_t k = n < left ? n : left;
                if (literal) cpu_regs.SI = uint16_t(cpu_regs.SI + k);
                n = uint16_t(n - k), left = uint16_t(left - k);
                if (left != 0) break;  // the item used up: the next one, still skipping
                R.block(1);  // MOV DX,[BP-6]
                skipping = false, left = R.local(WIDTH);
                if (n == 0) break;
                R.poll();
            }
            bool row_end = false;
            for (;;) {
                R.block(per_byte);
                if (literal) {
                    v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                }
                if (dest == Dest::SCREEN) {
                    latch_write(cpu_regs.DI, v);
                } else {
                    R.set_byte_at(seg, cpu_regs.DI, v);
                }
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                n = uint16_t(n - 1);
                left = uint16_t(left - 1);
                if (left == 0) {
                    row_end = true;
                    break;
                }
                if (n == 0) break;
                R.poll();  // the per-byte loop's back edge
            }
            if (!row_end) {
                R.block(1);  // the JMP back to the next item
                break;       // the item used up in the row
            }
            R.block(3);
            rows = uint16_t(rows - 1);
            if (rows == 0) {
                R.block(literal ? 2 : 1);
                if (literal) cpu_regs.SI = uint16_t(cpu_regs.SI + n);  // past the string's rest: SI on a code
                return false;
            }
            R.block(2);  // ADD DI,[BP-12]; MOV DX,[BP-20]
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(SKIP));
            left = R.local(ROW_CUT), skipping = true;
            R.poll();
        }
        R.poll();
    }
}

// Reads past a pass's codes up to and including its 00h: LODSB, its test
// and the JZ on a 00h; past it the jump on the sign, then a run's INC SI or
// a string's NEG AL, MOV AH,0 and ADD SI,AX, and the JMP back.
template <class P>
void skip_codes(Here<P>& R) {
    for (;;) {
        R.block(3);
        const uint8_t c = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (c == 0) return;
        if (c < 0x80) {
            R.block(1 + 1 + 1);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        } else {
            R.block(1 + 3 + 1);
            cpu_regs.SI = uint16_t(cpu_regs.SI + uint8_t(0u - c));
        }
        R.poll();
    }
}

// SUB a,b and JLE: a less b, true when a was not above b (signed), as the
// comparison stands before the subtraction's overflow.
inline bool sub_jle(uint16_t& a, uint16_t b) {
    const uint16_t was = a;
    a = uint16_t(was - b);
    return int16_t(was) <= int16_t(b);
}

// Where the clipped drawer's entries join, and where its screen's and its
// buffer's passes are set up.
constexpr uint16_t CLIPPED_BODY = 0x6DA5, CLIPPED_SCREEN = 0x6FDD, CLIPPED_BUFFER = 0x6EFB;

// The clipped drawer's body from its clearing of the direction flag on,
// with the position in BP-2 and BP-4.
template <class P>
void clipped_body(Here<P>& R) {
    R.block(4, Ip{CLIPPED_BODY});
    cpu_regs.DF = 0;
    const uint16_t bitmap = cpu_regs.SI;
    if ((R.word_at(cpu_regs.DS, uint16_t(bitmap + H_PASSES)) & BOX_REQUEST) != 0) {
        // The box's arguments pushed last first: the colour (its load, the
        // count, the shift, PUSH), the height, 8 x the width (a load, MOV
        // CL,3, SHL, PUSH), y and x; DS from SS; PUSH CS and the near CALL: 15.
        R.block(15);
        const uint16_t colour = uint16_t(R.word_at(cpu_regs.DS, uint16_t(bitmap + H_PASSES)) >> 12);
        const uint16_t box_h = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_HEIGHT));
        const uint16_t box_w = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_WIDTH));
        const uint16_t box_y = R.local(Y);
        const uint16_t box_x = R.local(COLUMN);
        cpu_regs.DS = cpu_regs.SS;
        R.call_far(P::Rid::gfx_fill_rect_clipped_ega, box_x, box_y, uint16_t(box_w << 3), box_h, colour);
        R.block(3);
        cpu_regs.DS = R.arg(1);
        cpu_regs.SI = R.arg(0);
    }
    // The set-up's eight stores, the fewest instructions they take: two
    // LEA and MOV pairs, the width's load and store, the count's store,
    // x's load, MOV CL,3, SAR and store, DI and DX cleared, the height.
    R.block(14);
    R.set_local(STREAM, uint16_t(cpu_regs.SI + H_DATA));
    R.set_local(PASS_BYTE, uint16_t(cpu_regs.SI + H_PASSES));
    const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_WIDTH));
    R.set_local(WIDTH, w);
    R.set_local(PASSES, 4);
    int16_t c = int16_t(s16(R.local(COLUMN)) >> 3);  // the byte column holding pixel x, rounded down
    R.set_local(COLUMN, uint16_t(c));
    const uint16_t h = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_HEIGHT));
    bool trimmed = false;
    uint16_t top_cut = 0, rows;
    auto done = [&] { close(R); };

    // Rows: y's load, its compare with ymin and the JL; then by arm (each
    // way out to the exit a jump more), and the stores of BP-8 and BP-22.
    // Each clip word is read where its instruction names it: ymax only on
    // the ways that form an overhang.
    R.block(3);
    int16_t y = s16(R.local(Y));
    if (y >= s16(ctx(R, draw_ctx::clip_y_min))) {
        R.block(3);  // ADD AX,CX; SUB AX,ymax; JLE
        const int16_t ymax = s16(ctx(R, draw_ctx::clip_y_max));
        rows = h;
        if (int16_t(y + h) > ymax) {
            R.block(3);  // the flag's MOV; SUB CX,AX; JG
            trimmed = true;
            if (sub_jle(rows, uint16_t(y + h - ymax))) {
                R.block(1);  // the jump to the exit
                return done();
            }
        }
    } else {
        // The flag's MOV; ADD AX,CX; SUB AX,ymin; JG
        R.block(4);
        trimmed = true;
        uint16_t vis = uint16_t(y + h);
        if (sub_jle(vis, ctx(R, draw_ctx::clip_y_min))) {
            R.block(1);  // the jump to the exit
            return done();
        }
        // The visible rows kept, the hidden ones times the width (MUL),
        // the skip and the count in DX and CX, ymin into BP-4, and
        // ymin + visible - ymax with its JLE.
        R.block(11);
        const int16_t visible = int16_t(vis);
        top_cut = uint16_t(uint32_t(uint16_t(h - visible)) * w);  // the product's low word
        rows = uint16_t(visible);
        const int16_t ymin = s16(ctx(R, draw_ctx::clip_y_min));
        y = ymin;
        const int16_t ymax = s16(ctx(R, draw_ctx::clip_y_max));
        if (int16_t(ymin + rows) > ymax) {
            R.block(2);  // SUB CX,AX; JG
            if (sub_jle(rows, uint16_t(ymin + rows - ymax))) {
                R.block(1);  // the jump to the exit
                return done();
            }
        }
    }
    R.block(2);
    R.set_local(HEIGHT, rows);
    R.set_local(Y, uint16_t(y));
    R.set_local(TOP_CUT, top_cut);

    // Byte columns: the hidden count's clearing, c's load, its compare
    // with xmin and the JL; then by arm, and BP-12 from the stride. The
    // column and the width come from the frame where the instructions
    // name them, xmax only on the ways that use it.
    R.block(4);
    c = s16(R.local(COLUMN));
    uint16_t visible_width = w, row_cut = 0;
    if (c >= s16(ctx(R, draw_ctx::clip_x_min))) {
        R.block(3);  // ADD AX,[BP-6]; SUB AX,xmax; JLE
        const uint16_t right = uint16_t(c + R.local(WIDTH));
        const int16_t cmax = s16(ctx(R, draw_ctx::clip_x_max));
        if (int16_t(right) > cmax) {
            R.block(4);  // the flag's MOV; the hidden count's store; SUB [BP-6],AX; JG
            trimmed = true;
            visible_width = R.local(WIDTH);
            if (sub_jle(visible_width, uint16_t(right - cmax))) {
                R.block(1);  // the jump to the exit
                return done();
            }
            row_cut = uint16_t(right - cmax);
        }
    } else {
        R.block(4);  // the flag's MOV; ADD AX,[BP-6]; SUB AX,xmin; JG
        trimmed = true;
        uint16_t vis = uint16_t(c + R.local(WIDTH));
        if (sub_jle(vis, ctx(R, draw_ctx::clip_x_min))) {
            R.block(1);  // the jump to the exit
            return done();
        }
        // The hidden left part added to BP-22, the window's width and the
        // compare and JLE; the smaller kept; the hidden count, the drawn
        // width and the first column stored.
        R.block(13);
        int16_t visible = int16_t(vis);
        top_cut = uint16_t(top_cut + (w - visible));
        R.set_local(TOP_CUT, top_cut);
        const int16_t cmax = s16(ctx(R, draw_ctx::clip_x_max));
        const int16_t cmin = s16(ctx(R, draw_ctx::clip_x_min));
        if (visible > int16_t(cmax - cmin)) {
            R.block(1);
            visible = int16_t(cmax - cmin);
        }
        row_cut = uint16_t(w - visible);
        visible_width = uint16_t(visible);
        c = cmin;
    }
    R.block(3);
    R.set_local(WIDTH, visible_width);
    R.set_local(ROW_CUT, row_cut);
    R.set_local(COLUMN, uint16_t(c));
    R.set_local(SKIP, uint16_t(ctx(R, draw_ctx::row_stride) - visible_width));
    if (!trimmed) {
        // Nothing to trim (OR DI,DI; JNZ; JMP): on at the resume point,
        // which returns from this frame to this routine's caller.
        R.block(3);
        const Far resume = Here<P>::far_to(P::Rid::gfx_draw_rle_bitmap_resume_ega);
        cpu_far_call(resume.seg, resume.off);
        return;
    }

    // OR DI,DI and JNZ; the first row's word through the row table plus
    // the column into BP-14; the context's first plane against A000h and
    // the jump.
    R.block(10);
    const uint16_t start_row = row(R, R.local(Y));
    R.set_local(START, uint16_t(start_row + R.local(COLUMN)));
    if (on_screen(R)) {
        // The screen path at 6FDD lies past the buffer path's 6EFB, out of
        // the target test's short jump's reach: a JMP there.
        R.block(1);
        // MOV SI,[BP-10]; MOV AX,0A000h; MOV ES,AX.
        R.block(3, Ip{CLIPPED_SCREEN});
        cpu_regs.SI = R.local(STREAM);
        cpu_regs.ES = SCREEN;
        for (;;) {
            // MOV BX,[BP-18], the mask's load and AND and the JZ; MOV AL,2,
            // MOV DX,3C4h and the OUT.
            R.block(4);
            const uint8_t m = uint8_t(R.byte_at(cpu_regs.DS, R.local(PASS_BYTE)) & 0x0F);
            if (m == 0) break;
            R.block(3);
            reg(R, SEQ, SEQ_MAP_MASK, m);
            if (!clipped_walk(R, SCREEN, Dest::SCREEN)) skip_codes(R);
            R.block(3);  // INC [BP-18]; DEC [BP-16]; JG on the DEC's flags
            R.set_local(PASS_BYTE, uint16_t(R.local(PASS_BYTE) + 1));
            if (!dec_jg_local(R, PASSES)) break;
            R.poll();
        }
        return done();
    }
    // No plane left to draw: past the codes from SI to the next 00h.
    auto past_codes = [&] {
        R.block(2);
        skip_codes(R);
    };
    R.block(1, Ip{CLIPPED_BUFFER});  // MOV SI,[BP-10]
    cpu_regs.SI = R.local(STREAM);
    for (;;) {
        // MOV [BP-10],SI; the pass byte's address, its load and its store
        // at [BP-24]; AND AL,0Fh and the JZ.
        R.block(6);
        R.set_local(STREAM, cpu_regs.SI);
        uint8_t left = R.byte_at(cpu_regs.DS, R.local(PASS_BYTE));
        R.set_local_byte(PLANES_LEFT, left);
        // A pass byte naming no plane still has its codes read past: the
        // next pass starts after its 00h.
        if ((left & 0x0F) == 0) past_codes();
        while ((left & 0x0F) != 0) {
            // SI from [BP-10]; m into BX; the first table's byte ANDed into
            // [BP-24] in place; the second's byte and ES from the context.
            R.block(7);
            cpu_regs.SI = R.local(STREAM);
            const uint8_t m = uint8_t(left & 0x0F);
            const uint8_t pick = R.byte_at(R.cs, uint16_t(P::cs::gfx_rle_planes_left + m));
            R.set_local_byte(PLANES_LEFT, uint8_t(R.local_byte(PLANES_LEFT) & pick));
            const uint8_t word = R.byte_at(R.cs, uint16_t(P::cs::gfx_rle_plane_word + m));
            cpu_regs.ES = ctx(R, uint16_t(draw_ctx::target_segment + word));
            if (absent_plane_stop(R, writes_past(R.peek_word(cpu_regs.SS, R.local_addr(TOP_CUT))))) return;
            const bool at_end = clipped_walk(R, cpu_regs.ES, Dest::PLANE);
            if (at_end) {
                R.block(2);  // [BP-24] tested, the jump back to the next plane
                if (R.local_byte(PLANES_LEFT) == 0) {
                    // The stream's 00h with no plane left: the position
                    // after it into BP-10, where the next pass's stream
                    // begins, and the jump to the pass's end.
                    R.block(2);
                    R.set_local(STREAM, cpu_regs.SI);
                    break;
                }
            }
            R.poll();
            R.block(3);  // the next plane's test: MOV AL,[BP-24]; AND AL,0Fh; JZ
            left = R.local_byte(PLANES_LEFT);
            if ((left & 0x0F) == 0) past_codes();  // after the last plane
        }
        // INC [BP-18]; DEC [BP-16]; JG on the DEC's flags.
        R.block(4);
        R.set_local(PASS_BYTE, uint16_t(R.local(PASS_BYTE) + 1));
        if (!dec_jg_local(R, PASSES)) break;
        R.poll();
    }
    done();
}

}  // namespace gfx_rle_ega_detail

template <class P>
void gfx_draw_rle_bitmap_clipped_anchored_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_clipped_anchored_ega};
    open_entry(R, Place::HOT_SPOT);
    clipped_body(R);
}

template <class P>
void gfx_draw_rle_bitmap_clipped_alt_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_clipped_alt_ega};
    open_entry(R, Place::AT);
    clipped_body(R);
}

template <class P>
void gfx_draw_rle_bitmap_clipped_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_clipped_ega};
    open_entry(R, Place::HEADER);
    clipped_body(R);
}

// 43D8 and 43F8 lie in the AND body's row-wrap walk off the screen: they
// go on in it whatever the skip, and the run or string they finish jumps
// back to the control byte.
template <class P>
void gfx_and_rle_bitmap_run_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_and_rle_bitmap_run_ega};
    R.block(3);  // CL = AL, CH = 0, the byte's load
    cpu_regs.CX = lo(cpu_regs.AX);
    if (absent_plane_stop(R, true)) return;  // a run writes at least one byte
    run(R, Dest::PLANE, AND_KIND<P>, true);
    R.block(1, places(R, Dest::PLANE, AND_KIND<P>, true).run_jump);  // the JMP back to the control byte
    R.poll();
    planes(R, AND_KIND<P>, Stage::CODES, true);
}

template <class P>
void gfx_and_rle_literal_run_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_and_rle_literal_run_ega};
    // The string's rest writes unless the byte just combined was its last;
    // then the codes after it may.
    if (absent_plane_stop(R, cpu_regs.CX != 1 || writes_past(0))) return;
    literal(R, Dest::PLANE, AND_KIND<P>, true, true);
    R.block(1, places(R, Dest::PLANE, AND_KIND<P>, true).literal_jump);  // the JMP back to the control byte
    R.poll();
    planes(R, AND_KIND<P>, Stage::CODES, true);
}

template <class P>
void gfx_and_rle_bitmap_screen_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_and_rle_bitmap_screen_ega};
    screen_start(R, AND_KIND<P>, false);
}

template <class P>
void gfx_and_rle_bitmap_screen_rows_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_and_rle_bitmap_screen_rows_ega};
    screen_start(R, AND_KIND<P>, true);
}

template <class P>
void gfx_and_rle_bitmap_pass_test_ega() {
    using namespace gfx_rle_ega_detail;
    Here<P> R{P::Rid::gfx_and_rle_bitmap_pass_test_ega};
    screen_passes(R, AND_KIND<P>, true, true);
}

// Inside instructions of the AND entries' set-up: no code of the program
// comes here. Reaching one is the stop for code not translated.
template <class P>
void gfx_and_rle_bitmap_mid_hotspot_ega() {
    Here<P> R{P::Rid::gfx_and_rle_bitmap_mid_hotspot_ega};
    R.block(1);
    cpu_ip = R.entry;
    cpu_untranslated_instruction();
}

template <class P>
void gfx_and_rle_bitmap_mid_at_ega() {
    Here<P> R{P::Rid::gfx_and_rle_bitmap_mid_at_ega};
    R.block(1);
    cpu_ip = R.entry;
    cpu_untranslated_instruction();
}
