// The run-time library's formatted output, exit and abort (see
// rtl_stdio.h). Included only by the file of each program that instantiates
// it.
//
// The formatter follows the 16-bit compiler's printf: ints are words, %ld
// and the other l forms take a dword (low word first), %s and %n take a near
// pointer into DS unless F makes them far, %p prints a near pointer as four
// hex digits (F: SEG:OFF). Flags - + space # 0, a width and a precision,
// each a number or *, as the C standard gives them.
#pragma once

#include <type_traits>

#include "game/common/runtime/rtl_stdio.h"
#include "game/kit/routine.h"

namespace rtl_stdio_detail {

constexpr uint16_t STAGE_BYTES = 128;  // printf's staging buffer in its frame
constexpr uint16_t STDOUT = 1, STDERR = 2;
constexpr char NULL_TEXT[] = "(null)";
constexpr char ABORT_TEXT[] = "Abnormal program termination\r\n";
constexpr uint8_t ABORT_CODE = 3;

// Where formatted characters go: into DS memory (sprintf), or staged in the
// caller's frame and written to standard output through DOS in text mode,
// each line feed after a carriage return (printf).
struct Out {
    bool to_dos;
    uint16_t seg, at;     // sprintf: the next byte's place
    uint16_t stage;       // printf: the staging buffer (SS)
    uint16_t staged;      // printf: bytes staged
    uint16_t count;       // characters produced
};

// The formatter run dry, to measure a text before it is written: it reads
// what the formatter reads, writes and charges nothing (a %n stores no
// count), and takes its arguments from a list of words and, past them,
// from the stack at SP up, as a caller about to push them would hand them.
struct Dry {
    const uint16_t* words;
    uint16_t count;
    uint32_t total = 0;  // the characters, counted past 64K
    void block(uint32_t) const {}
    void poll() const {}
    // Through the peek: the measure is the host's look-ahead, not a read of
    // the game's steps.
    static uint8_t ds_byte(uint16_t off) { return Routine::peek_byte(cpu_regs.DS, off); }
    static uint8_t byte_at(uint16_t seg, uint16_t off) { return Routine::peek_byte(seg, off); }
    static void set_word_at(uint16_t, uint16_t, uint16_t) {}
    static void set_dword_at(uint16_t, uint16_t, uint32_t) {}
};

struct Conversion {
    bool left, plus, space, alt, zero;
    uint16_t width;
    int32_t precision;  // -1: none
    bool is_long, is_far;
};

template <class Rt>
void flush(Rt& R, Out& o) {
    if (o.staged == 0) return;
    // MOV AH,40h, MOV BX,1, MOV CX with the count, LEA DX with the buffer,
    // PUSH DS, PUSH SS, POP DS; after the INT, POP DS and the count cleared.
    R.block(7);
    R.push(cpu_regs.DS);
    cpu_regs.DS = cpu_regs.SS;
    cpu_regs.AX = 0x4000;
    cpu_regs.BX = STDOUT;
    cpu_regs.CX = o.staged;
    cpu_regs.DX = o.stage;
    R.intr(0x21);
    cpu_regs.DS = R.pop();
    R.block(2);
    o.staged = 0;
}

template <class Rt>
void stage(Rt& R, Out& o, uint8_t c) {
    if (o.staged == STAGE_BYTES) flush(R, o);
    R.set_byte_at(cpu_regs.SS, uint16_t(o.stage + o.staged), c);
    o.staged++;
}

template <class Rt>
void put(Rt& R, Out& o, uint8_t c) {
    R.block(3);
    o.count++;
    if constexpr (std::is_same_v<Rt, Dry>) {
        R.total++;
    } else if (!o.to_dos) {
        R.set_byte_at(o.seg, o.at, c);
        o.at = uint16_t(o.at + 1);
    } else {
        // Standard output: the line feed's CMP and jump, a carriage return
        // staged before it (MOV and the store's INC), and the buffer's
        // bound tested (CMP, JB) before each byte is staged.
        R.block(4);
        if (c == '\n') {
            R.block(2);
            stage(R, o, '\r');
        }
        stage(R, o, c);
    }
}

template <class Rt>
void pad(Rt& R, Out& o, uint8_t c, int32_t n) {
    for (; n > 0; n--) {
        put(R, o, c);
        R.poll();
    }
}

// The next argument word or dword: from the stack at SS:ap, or for a dry
// run its list, then the stack from SP up (through the peek, as the rest
// of the dry run).
template <class Rt>
uint16_t next_word(const Rt&, uint16_t& ap) {
    uint16_t w = Routine::word_at(cpu_regs.SS, ap);
    ap = uint16_t(ap + 2);
    return w;
}
inline uint16_t next_word(const Dry& d, uint16_t& ap) {
    const uint16_t k = uint16_t(ap / 2);
    ap = uint16_t(ap + 2);
    return k < d.count ? d.words[k] : Routine::peek_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2 * (k - d.count)));
}
template <class Rt>
uint32_t next_dword(const Rt& R, uint16_t& ap) {
    uint32_t lo16 = next_word(R, ap);
    return lo16 | uint32_t(next_word(R, ap)) << 16;
}

// An integer conversion: sign or 0x prefix, precision zeros, width padding.
template <class Rt>
void number(Rt& R, Out& o, const Conversion& s, uint32_t magnitude, bool negative, bool is_signed, uint8_t conv) {
    R.block(8);
    uint32_t base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
    const char* digit_set = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    bool nonzero = magnitude != 0;
    char digits[12];
    int n = 0;
    if (!(s.precision == 0 && magnitude == 0)) {
        do {
            R.block(4);
            digits[n++] = digit_set[magnitude % base];
            magnitude /= base;
            R.poll();
        } while (magnitude != 0);
    }
    int32_t zeros = s.precision > n ? s.precision - n : 0;
    if (conv == 'o' && s.alt && zeros == 0 && (n == 0 || digits[n - 1] != '0')) zeros = 1;
    char prefix[2];
    int p = 0;
    if (is_signed) {
        if (negative) prefix[p++] = '-';
        else if (s.plus) prefix[p++] = '+';
        else if (s.space) prefix[p++] = ' ';
    } else if (s.alt && (conv == 'x' || conv == 'X') && nonzero) {
        prefix[p++] = '0';
        prefix[p++] = char(conv);
    }
    int32_t total = p + zeros + n;
    if (s.zero && !s.left && s.precision < 0 && s.width > total) {
        zeros += s.width - total;
        total = s.width;
    }
    if (!s.left) pad(R, o, ' ', int32_t(s.width) - total);
    for (int i = 0; i < p; i++) {
        put(R, o, uint8_t(prefix[i]));
        R.poll();
    }
    pad(R, o, '0', zeros);
    while (n > 0) {
        put(R, o, uint8_t(digits[--n]));
        R.poll();
    }
    if (s.left) pad(R, o, ' ', int32_t(s.width) - total);
}

// A %s: the text at seg:off up to its zero or the precision.
template <class Rt>
void text(Rt& R, Out& o, const Conversion& s, uint16_t seg, uint16_t off, bool null) {
    R.block(4);
    int32_t len = 0;
    if (null) {
        len = int32_t(sizeof NULL_TEXT - 1);
        if (s.precision >= 0 && s.precision < len) len = s.precision;
    } else {
        while (len < 0xFFFF && (s.precision < 0 || len < s.precision) &&
               R.byte_at(seg, uint16_t(off + len)) != 0) {
            R.block(3);
            len++;
            R.poll();
        }
    }
    if (!s.left) pad(R, o, ' ', int32_t(s.width) - len);
    for (int32_t i = 0; i < len; i++) {
        put(R, o, null ? uint8_t(NULL_TEXT[i]) : R.byte_at(seg, uint16_t(off + i)));
        R.poll();
    }
    if (s.left) pad(R, o, ' ', int32_t(s.width) - len);
}

// Reads a decimal number of the format, or takes it from the arguments (*).
template <class Rt>
uint16_t field_number(Rt& R, uint16_t& fmt, uint16_t& ap, bool& from_args) {
    from_args = false;
    if (R.ds_byte(fmt) == '*') {
        R.block(2);
        fmt = uint16_t(fmt + 1);
        from_args = true;
        return next_word(R, ap);
    }
    uint16_t v = 0;
    for (uint8_t c; (c = R.ds_byte(fmt)) >= '0' && c <= '9'; fmt = uint16_t(fmt + 1)) {
        R.block(4);
        v = uint16_t(v * 10 + (c - '0'));
        R.poll();
    }
    return v;
}

// The formatter: the format at DS:fmt, its arguments from SS:ap.
template <class Rt>
void format(Rt& R, Out& o, uint16_t fmt, uint16_t ap) {
    for (;;) {
        // LODSB, OR AL,AL and JZ to the end; then CMP AL,'%' and its JE.
        R.block(3);
        uint8_t c = R.ds_byte(fmt);
        fmt = uint16_t(fmt + 1);
        if (c == 0) break;
        R.block(2);
        if (c != '%') {
            put(R, o, c);
            R.poll();
            continue;
        }

        Conversion s{};
        s.precision = -1;
        for (;; fmt = uint16_t(fmt + 1)) {
            R.block(3);
            c = R.ds_byte(fmt);
            if (c == '-') s.left = true;
            else if (c == '+') s.plus = true;
            else if (c == ' ') s.space = true;
            else if (c == '#') s.alt = true;
            else if (c == '0') s.zero = true;
            else break;
            R.poll();
        }
        bool from_args;
        R.block(4);
        uint16_t width = field_number(R, fmt, ap, from_args);
        if (from_args && int16_t(width) < 0) {
            s.left = true;
            width = uint16_t(-int16_t(width));
        }
        s.width = width;
        if (R.ds_byte(fmt) == '.') {
            fmt = uint16_t(fmt + 1);
            uint16_t prec = field_number(R, fmt, ap, from_args);
            s.precision = from_args && int16_t(prec) < 0 ? -1 : int32_t(from_args ? int16_t(prec) : prec);
        }
        for (;; fmt = uint16_t(fmt + 1)) {
            R.block(2);
            c = R.ds_byte(fmt);
            if (c == 'l' || c == 'L') s.is_long = true;
            else if (c == 'F') s.is_far = true;
            else if (c != 'N' && c != 'h') break;
            R.poll();
        }
        fmt = uint16_t(fmt + 1);

        R.block(4);
        switch (c) {
        case 'd':
        case 'i': {
            int32_t v = s.is_long ? int32_t(next_dword(R, ap)) : int16_t(next_word(R, ap));
            uint32_t m = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
            number(R, o, s, m, v < 0, true, 'd');
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint32_t v = s.is_long ? next_dword(R, ap) : next_word(R, ap);
            number(R, o, s, v, false, false, c);
            break;
        }
        case 'c': {
            Conversion t = s;
            uint8_t ch = lo(next_word(R, ap));
            if (!t.left) pad(R, o, ' ', int32_t(t.width) - 1);
            put(R, o, ch);
            if (t.left) pad(R, o, ' ', int32_t(t.width) - 1);
            break;
        }
        case 's': {
            uint16_t off = next_word(R, ap);
            uint16_t seg = s.is_far ? next_word(R, ap) : cpu_regs.DS;
            text(R, o, s, seg, off, off == 0 && (!s.is_far || seg == 0));
            break;
        }
        case 'p': {
            uint16_t off = next_word(R, ap);
            Conversion h{};
            h.precision = 4;
            if (s.is_far) {
                number(R, o, h, next_word(R, ap), false, false, 'X');
                put(R, o, ':');
            }
            number(R, o, h, off, false, false, 'X');
            break;
        }
        case 'n': {
            uint16_t off = next_word(R, ap);
            uint16_t seg = s.is_far ? next_word(R, ap) : cpu_regs.DS;
            if (s.is_long) R.set_dword_at(seg, off, o.count);
            else R.set_word_at(seg, off, o.count);
            break;
        }
        case 0:
            return;  // a format ending in the middle of a conversion
        default:
            put(R, o, c);  // %% and anything unknown: the character itself
            break;
        }
        R.poll();
    }
}

// The bytes sprintf writes for the format at DS:fmt, its closing zero
// counted, given its argument words as a dry run takes them.
inline uint32_t formatted_bytes(uint16_t fmt, const uint16_t* words, uint16_t count) {
    Dry d{words, count};
    Out o{false, 0, 0, 0, 0, 0};
    format(d, o, fmt, 0);
    return d.total + 1;
}

}  // namespace rtl_stdio_detail

template <class P>
void rtl_exit() {
    Here<P> R{P::Rid::rtl_exit};
    R.enter(0);
    R.block(4);
    cpu_regs.AX = uint16_t(0x4C00 | lo(R.arg(0)));
    R.intr(0x21);  // does not return
    R.leave_ret_far();
}

template <class P>
void rtl_printf() {
    using namespace rtl_stdio_detail;
    Here<P> R{P::Rid::rtl_printf};
    // PUSH BP, MOV BP,SP, SUB SP,128, PUSH SI, PUSH DI, the format's
    // pointer (MOV SI) and the arguments' (LEA), the two counts cleared.
    R.enter(STAGE_BYTES);
    R.block(9);
    R.push(cpu_regs.SI);
    R.push(cpu_regs.DI);
    Out o{true, 0, 0, R.local_addr(-int(STAGE_BYTES)), 0, 0};
    format(R, o, R.arg(0), R.arg_off(1));
    flush(R, o);
    // MOV AX with the count, POP DI, POP SI, MOV SP,BP, POP BP, RETF.
    R.block(6);
    cpu_regs.AX = o.count;
    cpu_regs.DI = R.pop();
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

template <class P>
void rtl_abort() {
    using namespace rtl_stdio_detail;
    Here<P> R{P::Rid::rtl_abort};
    constexpr uint16_t len = sizeof ABORT_TEXT - 1;
    R.enter(uint16_t((len + 1) & ~1u));
    uint16_t at = R.local_addr(-int((len + 1) & ~1u));
    for (uint16_t i = 0; i < len; i++) {
        R.block(2);
        R.set_byte_at(cpu_regs.SS, uint16_t(at + i), uint8_t(ABORT_TEXT[i]));
        R.poll();
    }
    R.block(8);
    R.push(cpu_regs.DS);
    cpu_regs.DS = cpu_regs.SS;
    cpu_regs.AX = 0x4000;
    cpu_regs.BX = STDERR;
    cpu_regs.CX = len;
    cpu_regs.DX = at;
    R.intr(0x21);
    cpu_regs.DS = R.pop();
    R.block(2);
    cpu_regs.AX = 0x4C00 | ABORT_CODE;
    R.intr(0x21);  // does not return
    R.leave_ret_far();
}

template <class P>
void rtl_sprintf() {
    using namespace rtl_stdio_detail;
    Here<P> R{P::Rid::rtl_sprintf};
    R.enter(0);
    R.block(4);
    R.push(cpu_regs.SI);
    R.push(cpu_regs.DI);
    Out o{false, cpu_regs.DS, R.arg(0), 0, 0, 0};
    format(R, o, R.arg(1), R.arg_off(2));
    R.block(4);
    R.set_byte_at(o.seg, o.at, 0);
    cpu_regs.AX = o.count;
    cpu_regs.DI = R.pop();
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}
