// The method-2 decoder. Included only by the file of each program that
// instantiates it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/system/res_huffman.h"
#include "game/common/system/res_rle_room.h"
#include "game/kit/routine.h"

namespace res_huffman_detail {

// Arguments: source (offset, segment), destination (offset, segment), the
// destination block's paragraphs.
constexpr int SRC_OFF = 0, SRC_SEG = 1, DST_OFF = 2, DST_SEG = 3, BLOCK_PARAS = 4;
// The frame below BP.
constexpr int LEFT_LO = -2, LEFT_HI = -4;  // bytes still to write
constexpr int SIZE_LO = -6, SIZE_HI = -8;  // the unpacked size, returned
constexpr int MODE = -10;                  // stream byte 4: code lengths and the delta bit
constexpr int FILL_POS = -14;              // source position while the fast table is filled
constexpr int LONG_DONE = -14;             // then, in the running-sum loop, a long code's found flag
constexpr int FAST_SYMBOLS = -271;         // 256 bytes by 8-bit window
constexpr int FAST_LENGTHS = -528;         // 256 bytes: code length, or LONG_CODE
constexpr uint16_t LOCALS = 528;
constexpr uint8_t LONG_CODE = 64;
constexpr uint8_t DELTA = 0x80;
constexpr uint16_t MAX_LENGTH = 16;
constexpr uint16_t MAX_SYMBOLS = 256;  // the code segment's symbol list

// The code bits: `window` holds the next 8 (high byte) and the pending byte
// (low byte) the `pending` bits after them. A byte is fetched from DS:SI
// when a shift needs more bits than are pending; fetches in the decode loop
// carry the source offset's wrap into the segment. A byte past the source's
// block is not read (it stands as 0); `used` counts the bits consumed, so
// that a code that takes one of them is found before its byte is written.
struct Bits {
    uint16_t window;
    uint8_t pending;
    const res_room::Block* src;
    uint64_t used = 0;
    uint8_t wrap_steps = 3;  // the segment's step where the offset wraps
};

inline uint8_t source_byte(const Bits& b, uint16_t seg, uint16_t off) {
    return res_room::fits(*b.src, seg, off, 1) ? Routine::byte_at(seg, off) : 0;
}

inline void fetch(Bits& b) {
    b.window = uint16_t((b.window & 0xFF00) | source_byte(b, cpu_regs.DS, cpu_regs.SI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    if (cpu_regs.SI == 0) {
        // The step taken where the offset wraps: DS through a register,
        // ADD, back; out of a short code's refill, whose bytes (80BEh to
        // the tail at 80CDh, then 80D1h) hold no more than its JZ, with the
        // JMP back besides.
        Routine::charge(b.wrap_steps);
        cpu_regs.DS = uint16_t(cpu_regs.DS + 0x1000);
    }
}

inline void consume(Bits& b, uint8_t k) {
    b.used += k;
    if (k > b.pending) {
        b.window = uint16_t(b.window << b.pending);
        k = uint8_t(k - b.pending);
        fetch(b);
        b.pending = 8;
    }
    b.window = uint16_t(b.window << k);
    b.pending = uint8_t(b.pending - k);
}

inline uint8_t cs_byte(uint16_t cs, uint16_t off) { return Routine::byte_at(cs, off); }

// The places a program's text names: the set-up's steps, the byte loops'
// heads, their tails and counts, the long codes' paths and the finish. A
// program whose text names none has them all at the entry.
struct Places {
    Ip tables, copy, prefix, mark_loop, start, finish;
    Ip plain_loop, plain_tail, plain_count, plain_long, plain_long_loop, plain_leave;
    Ip delta_loop, delta_refill, delta_count, delta_long;
};
template <class P>
Places places(uint16_t entry) {
    if constexpr (requires { P::cs::huff_tables; }) {
        using C = typename P::cs;
        return {Ip{C::huff_tables},     Ip{C::huff_copy},       Ip{C::huff_prefix},     Ip{C::huff_mark_loop},
                Ip{C::huff_start},      Ip{C::huff_finish},     Ip{C::huff_plain_loop}, Ip{C::huff_plain_tail},
                Ip{C::huff_plain_count}, Ip{C::huff_plain_long}, Ip{C::huff_plain_long_loop}, Ip{C::huff_plain_leave},
                Ip{C::huff_delta_loop}, Ip{C::huff_delta_refill}, Ip{C::huff_delta_count}, Ip{C::huff_delta_long}};
    } else {
        const Ip e{entry};
        return {e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e};
    }
}

}  // namespace res_huffman_detail

template <class P>
void res_unpack_huffman() {  // (source, destination, block) -> DX:AX = size
    using namespace res_huffman_detail;
    Here<P> R{P::Rid::res_unpack_huffman};
    R.enter(LOCALS);
    R.push_regs(Reg::DI, Reg::SI, Reg::DS);  // below the 528 bytes of locals
    // PUSH BP, MOV BP,SP, SUB SP,210h and the three pushes; CLD; LDS SI; the
    // size's word loaded and stored twice; its high byte loaded, AH cleared
    // and stored twice; byte 4 loaded and stored; the lengths masked; ADD
    // SI,5 and SI stored at [BP-14]; BX, CX and DX for the tables.
    R.block(23);
    cpu_regs.DF = 0;
    cpu_regs.SI = R.arg(SRC_OFF);
    cpu_regs.DS = R.arg(SRC_SEG);
    cpu_regs.DI = R.arg(DST_OFF);
    cpu_regs.ES = R.arg(DST_SEG);
    const auto stop = [&R] {
        R.block(2);
        res_room::set_stopped();
        R.pop_regs(Reg::DS, Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    // The stream's head, its counts and symbols inside the source, no more
    // symbols than the code segment's list holds (the lengths' words, however
    // many, stay inside the tables) and the whole output inside the block,
    // before anything is written.
    // The host's looks (the peek), which the steps do not make.
    const res_room::Block src = res_room::source_of<P>(cpu_regs.DS, cpu_regs.SI);
    {
        const auto arg = [](int i) { return Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 6 + 2 * i)); };
        const auto byte = [](uint16_t off) { return Here<P>::peek_byte(cpu_regs.DS, off); };
        const uint16_t dst_seg = arg(DST_SEG);
        const res_room::Block dst = res_room::given(dst_seg, arg(BLOCK_PARAS));
        const uint16_t at = cpu_regs.SI;
        if (!res_room::fits(src, cpu_regs.DS, at, 5)) return stop();
        const uint16_t n_lengths = std::max<uint16_t>(byte(uint16_t(at + 4)) & 0x7F, 1);
        if (!res_room::fits(src, cpu_regs.DS, uint16_t(at + 5), n_lengths)) return stop();
        uint32_t n_symbols = 0;
        for (uint16_t l = 0; l < n_lengths; l++) n_symbols += byte(uint16_t(at + 5 + l));
        if (n_symbols > MAX_SYMBOLS || !res_room::fits(src, cpu_regs.DS, uint16_t(at + 5 + n_lengths), n_symbols)) return stop();
        const uint32_t low = Here<P>::peek_word(cpu_regs.DS, uint16_t(at + 1));
        const uint32_t size = low | uint32_t(byte(uint16_t(at + 3))) << 16;
        if (size > res_room::room_from(dst, cpu_linear(cpu_regs.ES, cpu_regs.DI))) return stop();
    }
    uint16_t size_lo = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + 1));
    uint8_t size_hi = R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.SI + 3));
    uint8_t mode = R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.SI + 4));
    R.set_local(LEFT_LO, size_lo);
    R.set_local(LEFT_HI, size_hi);
    R.set_local(SIZE_LO, size_lo);
    R.set_local(SIZE_HI, size_hi);
    R.set_local(MODE, mode);
    uint16_t lengths = mode & 0x7F;
    cpu_regs.SI = uint16_t(cpu_regs.SI + 5);
    const uint16_t counts_at = cpu_regs.SI;
    R.set_local(FILL_POS, counts_at);  // the counts again, for the fast table

    // The canonical code's tables in the code segment, one length at a time;
    // the loop tests its length after the pass, so it runs at least once.
    const Places at = places<P>(R.entry);
    uint16_t code = 0, index = 0;
    for (uint16_t l = 1;; l++) {
        R.block(12, l == 1 ? at.tables : Ip{R.entry});
        code = uint16_t(code * 2);
        R.set_word_at(R.cs, uint16_t(P::cs::huff_offsets + 2 * (l - 1)), uint16_t(P::cs::huff_symbols + index - code));
        uint8_t count = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        index = uint16_t(index + count);
        code = uint16_t(code + count);
        R.set_word_at(R.cs, uint16_t(P::cs::huff_limits + 2 * (l - 1)), code);
        if (l >= lengths) break;
        R.poll();
    }
    // MOV DI,7DFEh (the list); ES = CS (PUSH CS, POP ES); the count by SUB;
    // REP MOVSB; PUSH SI.
    R.block(6, at.copy);
    cpu_regs.ES = R.cs;
    cpu_regs.DI = P::cs::huff_symbols;
    cpu_regs.CX = index;
    R.rep_movsb();
    R.push(cpu_regs.SI);  // the first code byte, kept on the stack

    // The fast table: each code of up to 8 bits fills the 2^(8-l) windows it
    // begins; windows that begin a longer code are marked. Entries past the
    // table's 256 are not written. The lengths' loop runs at least once (a
    // stream of no lengths fills length 1's), and it, the codes' loop and
    // each code's entries test after the pass; the marking tests first.
    // The depth into BH, CMP BH,8, JBE (MOV BH,8 above it); p zeroed; MOV
    // CL,80h; DI on the first symbol; BL = 1.
    R.block(lengths > 8 ? 8 : 7, at.prefix);
    uint16_t fast_lengths = lengths < 8 ? lengths : 8;
    // The symbols from the first length's offset word (the list's start).
    uint16_t slot = 0, per_code = 128, symbol = R.word_at(R.cs, P::cs::huff_offsets);
    for (uint16_t l = 1;; l++) {
        // The count pointer from [BP-14], the count into DH, the pointer
        // stepped; its test and the jump past a length of no codes. DEC DH
        // and JG at the foot count the codes in a signed byte: a count of
        // 129 or more takes one pass.
        R.block(5);
        uint8_t count = R.byte_at(cpu_regs.DS, R.local(FILL_POS));
        R.set_local(FILL_POS, uint16_t(R.local(FILL_POS) + 1));
        const uint16_t passes = count > 0x80 ? 1 : count;
        for (uint16_t k = 0; k < passes; k++) {
            if (k != 0) R.poll();
            // The symbol from CS:[DI], INC DI, the entries' count; after
            // them DEC DH and JG back.
            R.block(5);
            uint8_t s = cs_byte(R.cs, symbol++);
            for (uint16_t n = 0; n < per_code && slot < 256; n++, slot++) {
                if (n != 0) R.poll();
                R.set_byte_at(cpu_regs.SS, uint16_t(R.local_addr(FAST_SYMBOLS) + slot), s);
                R.set_byte_at(cpu_regs.SS, uint16_t(R.local_addr(FAST_LENGTHS) + slot), uint8_t(l));
            }
            // An entry: the symbol and the length stored, INC SI, LOOP.
            R.charge(4 * per_code);
        }
        // SHR CL,1; INC BL; CMP BL,BH; JB back.
        R.block(4);
        per_code = uint16_t(per_code / 2);
        if (l >= fast_lengths) break;
        R.poll();
    }
    // The marking's head, CMP SI,100h and JZ: with a pass's MOV, INC SI and
    // JMP back, the fourteen bytes to the start.
    R.block(2, at.mark_loop);
    for (; slot < 256; slot++) {
        R.set_byte_at(cpu_regs.SS, uint16_t(R.local_addr(FAST_LENGTHS) + slot), LONG_CODE);
        // The store, INC SI and the JMP back; the next head's CMP and JZ.
        R.charge(5);
        R.poll(at.mark_loop);
    }

    // The bit reader starts on the first two code bytes: POP BX, ES:DI,
    // DL, DH, BX past them, AH = 8, the mode's TEST and JZ on to the plain
    // loop, which follows; the running sum's loop lies beyond a short jump's
    // reach, so its way there is a JMP besides.
    // The charge looks ahead at the mode through the peek; its TEST is below.
    R.block((Here<P>::peek_byte(cpu_regs.SS, R.local_addr(MODE)) & DELTA) ? 9 : 8, at.start);
    cpu_regs.BX = R.pop();
    const uint16_t code_at = cpu_regs.BX;
    Bits bits{0, 8, &src};
    bits.window = uint16_t(source_byte(bits, cpu_regs.DS, code_at) << 8 | source_byte(bits, cpu_regs.DS, uint16_t(code_at + 1)));
    const uint64_t code_bits = uint64_t(res_room::room_from(src, cpu_linear(cpu_regs.DS, code_at))) * 8;
    cpu_regs.SI = uint16_t(code_at + 2);
    cpu_regs.DI = R.arg(DST_OFF);
    cpu_regs.ES = R.arg(DST_SEG);
    uint8_t previous = 0;
    const bool delta_mode = R.local_byte(MODE) & DELTA;
    const Ip loop = delta_mode ? at.delta_loop : at.plain_loop;
    // Each byte: the window's lookup at the loop's head; a short code's
    // store, its refill when its length passes the pending bits, the rotate
    // and the destination's wrap (the tail a long code joins), then the
    // count, which jumps back while bytes are left.
    R.block(3, loop);
    if (R.local(LEFT_LO) != 0 || R.local(LEFT_HI) != 0)
        for (;;) {
            uint8_t w = uint8_t(bits.window >> 8);
            uint8_t length = R.byte_at(cpu_regs.SS, uint16_t(R.local_addr(FAST_LENGTHS) + w));
            const bool delta = delta_mode;  // the loop the TEST picked
            uint8_t s;
            if (length != LONG_CODE) {
                // CMP CL,8; JA; the symbol's load (in the running sum ADD
                // AL,CH besides: the 26 bytes from 80A4h to the refill at
                // 80BEh); STOSB; CMP CL,AH and its jump.
                R.block(delta ? 7 : 6);
                if (length > bits.pending) R.block(8, delta ? at.delta_refill : Ip{R.entry});
                s = R.byte_at(cpu_regs.SS, uint16_t(R.local_addr(FAST_SYMBOLS) + w));
                bits.wrap_steps = 4;
                consume(bits, length);
                bits.wrap_steps = 3;
            } else {
                // Save SI and BP, the table index of length 8, the prefix as
                // the code so far, the found flag cleared; then bit by bit
                // past the window against the limits; codes end at 16 bits.
                R.block(7, delta ? at.delta_long : at.plain_long);
                if (delta) R.set_local(LONG_DONE, 0);
                const Ip bit_loop = delta ? Ip{R.entry} : at.plain_long_loop;
                uint16_t c = w;
                uint16_t l = 8;
                // The bits left in the pending byte (AH) as the path starts:
                // the pass that finds AH at 0 loads the next byte first.
                const uint8_t ah = bits.pending;
                consume(bits, 8);
                bool found = false;
                for (;;) {
                    // OR AH,AH and JNZ (where AH is 0: MOV BH,[SI], INC SI,
                    // the wrap's JNZ, MOV AH,8); CMP CH,0 and JNZ; SHL BH,1,
                    // RCL DX,1, DEC AH, ADD BP,2; the limit's CMP and JAE.
                    // In the plain loop the load lies out of line (the ten
                    // bytes from 8043h to the leave at 804Dh hold only CMP
                    // AH,0, JZ, CMP CH,0 and JZ), and jumps back to the CH
                    // test: one more.
                    R.block(l - 8 == ah ? (delta ? 14 : 15) : 10, bit_loop);
                    c = uint16_t(c * 2 + (bits.window >> 15));
                    consume(bits, 1);
                    l++;
                    found = c < R.word_at(R.cs, uint16_t(P::cs::huff_limits + 2 * (l - 1)));
                    // Found: the offset added, DX into an index register,
                    // the symbol read and stored (STOSB), DH = BH, the
                    // rotate by AH (MOV CL,AH; ROL DX,CL), CL = 8 - AH (MOV,
                    // SUB), AH and CH set, the JMP back.
                    // The running sum adds the previous byte (ADD AL,CH)
                    // before the STOSB.
                    if (found) R.block(delta ? 13 : 12);
                    R.poll(bit_loop);
                    if (found || l >= MAX_LENGTH) break;
                }
                // Found: the pass that takes the next byte and leaves.
                // The pass that loads the next byte (AH is 0) and leaves;
                // then DH = BH, BX = SI, POP BP, POP SI and the JMP to the
                // short code's tail.
                if (found) R.block(delta ? 8 : 9, bit_loop);
                R.block(5, delta ? Ip{R.entry} : at.plain_leave);
                // The JMP from the leave (804Dh) back to the tail before it
                // (8000h) is a jump back: a poll point.
                R.poll(delta ? Ip{R.entry} : at.plain_tail);
                s = cs_byte(R.cs, uint16_t(R.word_at(R.cs, uint16_t(P::cs::huff_offsets + 2 * (l - 1))) + c));
            }
            if (bits.used > code_bits) return stop();  // the code ran past the source
            if (delta) s = uint8_t(previous + s);
            previous = s;
            R.block(4, delta ? Ip{R.entry} : at.plain_tail);
            R.set_byte_at(cpu_regs.ES, cpu_regs.DI, s);
            if (delta && length == LONG_CODE) R.set_local(LONG_DONE, 1);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            if (cpu_regs.DI == 0) {
                // Out of the tail's line (its eight bytes hold the rotate,
                // SUB AH,CL and the DI test with its jump): ES through a
                // register, ADD 1000h, back into ES, and the JMP back to the
                // count.
                R.charge(4);
                cpu_regs.ES = uint16_t(cpu_regs.ES + 0x1000);
            }
            uint16_t left = R.local(LEFT_LO);
            if (left == 0) R.set_local(LEFT_HI, uint16_t(R.local(LEFT_HI) - 1));
            R.set_local(LEFT_LO, uint16_t(left - 1));
            // DEC [BP-2] and JNZ; at 0 also DEC [BP-4] and its sign test; the
            // last byte's jump to the finish. The running sum first keeps
            // the byte as the previous one.
            // The low word's result is known; the high word is read again
            // only where the low one reached 0.
            const bool low_zero = left == 1;
            const bool done = low_zero && R.local(LEFT_HI) == 0;
            R.block((delta ? 1 : 0) + (done ? 5 : low_zero ? 4 : 2), delta ? at.delta_count : at.plain_count);
            if (done) break;
            R.poll(loop);
            R.block(3, loop);
        }
    // MOV AX,[BP-6]; MOV DX,[BP-8]; POP DS, SI, DI; MOV SP,BP; POP BP; RETF.
    R.block(8, at.finish);
    cpu_regs.BX = cpu_regs.SI;  // the bit reader's pointer: the next code byte
    cpu_regs.AX = R.local(SIZE_LO);
    cpu_regs.DX = R.local(SIZE_HI);
    R.pop_regs(Reg::DS, Reg::SI, Reg::DI);
    R.leave_ret_far();
}
