// The run-time library's string and character routines. Strings are
// 0-terminated bytes at near pointers into the data segment; a pointer
// wraps at 64 KB as the 8086's does. Included only by the file of each
// program that instantiates them.
#pragma once

#include "game/common/runtime/rtl_string.h"
#include "game/kit/routine.h"

namespace rtl_string_detail {

// Writes the digits of magnitude in the radix at buffer, behind a minus
// sign when asked, with the terminating zero. Digits above 9 are the
// lower-case letters. A radix outside 2 to 36 gives the empty string.
template <class P>
void write_number(Here<P>& R, uint16_t buffer, uint32_t magnitude, bool minus, uint16_t radix, bool long_value) {
    // The radix's two bounds (CMP and a jump each); outside them the zero
    // stored and the JMP to the way out.
    R.block(4);
    uint16_t at = buffer;
    if (radix < 2 || radix > 36) {
        R.block(2);
        R.set_ds_byte(at, 0);
        return;
    }
    if (minus) {
        R.block(2);
        R.set_ds_byte(at, '-');
        at = uint16_t(at + 1);
    }
    // The digits come out last first; they are reversed on the way out. The
    // division loop tests after each digit: only its jumps back poll. A
    // digit of a word: XOR DX,DX, DIV, the remainder pushed, the count's
    // INC, the quotient's test and the jump back; of a long, the high
    // word divided first (XCHG, XOR DX,DX, DIV, XCHG), then the low word,
    // and both words tested (MOV, OR).
    uint8_t digits[32];
    int count = 0;
    do {
        R.block(long_value ? 10 : 6);
        uint32_t digit = magnitude % radix;
        magnitude /= radix;
        digits[count++] = uint8_t(digit < 10 ? '0' + digit : 'a' + digit - 10);
        if (magnitude != 0) R.poll();
    } while (magnitude != 0);
    // A digit written: popped, made a character (a table's XLAT), stored
    // (STOSB) and the loop's jump.
    while (count > 0) {
        R.block(4);
        R.set_ds_byte(at, digits[--count]);
        at = uint16_t(at + 1);
        R.poll();
    }
    R.block(1);
    R.set_ds_byte(at, 0);
}

// The string routines' frame: PUSH BP, MOV BP,SP, PUSH SI, PUSH DI and
// the two pointers into SI and DI (with PUSH DS, POP ES before a STOSB or
// a SCASB); their way out MOV AX with the result, POP DI, POP SI, POP BP,
// RETF.
template <class P>
void string_frame(Here<P>& R, bool copies) {
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(copies ? 8 : 6);
}
template <class P>
void string_exit(Here<P>& R, uint16_t result) {
    R.block(5);
    cpu_regs.AX = result;
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// The copy loop of strcpy and strcat: bytes from src to dst up to and with
// the zero, LODSB, STOSB, OR AL,AL and the JNZ back a byte.
inline void copy_with_zero(const auto& R, uint16_t dst, uint16_t src) {
    for (;;) {
        R.block(4);
        uint8_t c = R.ds_byte(src);
        R.set_ds_byte(dst, c);
        if (c == 0) break;
        src = uint16_t(src + 1);
        dst = uint16_t(dst + 1);
        R.poll();
    }
}

// A byte folded to lower case as stricmp takes it: CMP with 'A' and the
// jump below it; CMP with 'Z' and the jump above it; ADD 20h for a letter.
inline uint8_t fold(const auto& R, uint8_t c) {
    if (c < 'A') return R.block(2), c;
    if (c > 'Z') return R.block(4), c;
    R.block(5);
    return uint8_t(c + 0x20);
}

}  // namespace rtl_string_detail

// strcat (destination, source): appends the source behind the destination's
// text; AX = destination.
template <class P>
void rtl_strcat() {
    using namespace rtl_string_detail;
    Here<P> R{P::Rid::rtl_strcat};
    string_frame(R, true);
    uint16_t dst = R.arg(0), src = R.arg(1);
    // DEC DI; then INC DI, CMP byte [DI],0 and the JNZ back until the zero.
    R.block(1);
    for (;;) {
        R.block(3);
        if (R.ds_byte(dst) == 0) break;
        dst = uint16_t(dst + 1);
        R.poll();
    }
    copy_with_zero(R, dst, src);
    string_exit(R, R.arg(0));
}

// strcpy (destination, source): copies the source with its zero; AX =
// destination.
template <class P>
void rtl_strcpy() {
    using namespace rtl_string_detail;
    Here<P> R{P::Rid::rtl_strcpy};
    string_frame(R, true);
    uint16_t dst = R.arg(0), src = R.arg(1);
    copy_with_zero(R, dst, src);
    string_exit(R, R.arg(0));
}

// strcmp (a, b): AX = the difference of the first bytes that differ, taken
// as unsigned characters (negative, zero or positive), 0 for equal strings.
// A pass: LODSB, SCASB, the JNZ out, OR AL,AL and the JNZ back; a
// difference is a's byte less b's, widened (MOV AH,0; MOV BL and MOV BH,0;
// SUB), equal strings XOR AX,AX.
template <class P>
void rtl_strcmp() {
    using namespace rtl_string_detail;
    Here<P> R{P::Rid::rtl_strcmp};
    string_frame(R, true);  // SCASB reads through ES
    uint16_t a = R.arg(0), b = R.arg(1);
    int16_t result = 0;
    for (;;) {
        R.block(3);
        uint8_t ca = R.ds_byte(a), cb = R.ds_byte(b);
        if (ca != cb) {
            R.block(4);
            result = int16_t(ca - cb);
            break;
        }
        R.block(2);
        if (ca == 0) {
            R.block(1);
            break;
        }
        a = uint16_t(a + 1);
        b = uint16_t(b + 1);
        R.poll();
    }
    string_exit(R, uint16_t(result));
}

// stricmp (a, b): as strcmp with the letters A to Z folded to lower case
// (plus 20h) in both strings before they are compared; AX = the difference
// of the first folded bytes that differ, 0 for strings equal but for case.
// A pass: LODSB and its fold, MOV AH,AL, b's byte (MOV AL, INC DI) and its
// fold, CMP AH,AL and the JNZ out, OR AL,AL and the JNZ back.
template <class P>
void rtl_stricmp() {
    using namespace rtl_string_detail;
    Here<P> R{P::Rid::rtl_stricmp};
    string_frame(R, false);
    uint16_t a = R.arg(0), b = R.arg(1);
    int16_t result = 0;
    for (;;) {
        R.block(1);
        const uint8_t ca = fold(R, R.ds_byte(a));
        R.block(3);
        const uint8_t cb = fold(R, R.ds_byte(b));
        R.block(2);
        if (ca != cb) {
            R.block(4);
            result = int16_t(ca - cb);
            break;
        }
        R.block(2);
        if (ca == 0) {
            R.block(1);
            break;
        }
        a = uint16_t(a + 1);
        b = uint16_t(b + 1);
        R.poll();
    }
    string_exit(R, uint16_t(result));
}

// strrchr (string, character): AX = the last place of the character's low
// byte in the string (its closing zero for 0), or 0 when it is not there.
// PUSH BP, MOV BP,SP, PUSH SI; the string into SI, the character into DL,
// BX cleared; a pass LODSB, CMP AL,DL and its jump, the place kept (MOV
// BX,SI; DEC BX) where they match, OR AL,AL and the JNZ back; MOV AX,BX,
// POP SI, POP BP, RETF.
template <class P>
void rtl_strrchr() {
    Here<P> R{P::Rid::rtl_strrchr};
    R.enter(0);
    R.push_regs(Reg::SI);
    R.block(6);
    const uint8_t c = R.arg_byte(1);
    uint16_t found = 0;
    for (uint16_t at = R.arg(0);; at = uint16_t(at + 1)) {
        R.block(5);
        const uint8_t b = R.ds_byte(at);
        if (b == c) R.block(2), found = at;
        if (b == 0) break;
        R.poll();
    }
    R.block(4);
    cpu_regs.AX = found;
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// itoa (value, buffer, radix): the value's text in the radix, with a minus
// sign only in radix 10 (other radixes show the word's bits unsigned); AX =
// buffer.
template <class P>
void rtl_itoa() {
    Here<P> R{P::Rid::rtl_itoa};
    // PUSH BP, MOV BP,SP, the value and the buffer loaded, the radix
    // compared with 10 and its jump; in radix 10 the sign's OR and JNS, and
    // NEG for a negative value.
    R.enter(0);
    R.block(6);
    int16_t value = int16_t(R.arg(0));
    uint16_t buffer = R.arg(1), radix = R.arg(2);
    if (radix == 10) R.block(2);
    bool minus = radix == 10 && value < 0;
    if (minus) R.block(1);
    uint16_t magnitude = minus ? uint16_t(0 - uint16_t(value)) : uint16_t(value);
    rtl_string_detail::write_number(R, buffer, magnitude, minus, radix, false);
    // MOV AX with the buffer, POP BP, RETF.
    R.block(3);
    cpu_regs.AX = buffer;
    R.leave_ret_far();
}

// ltoa (value, buffer, radix): as itoa for a 32-bit value (low word first).
template <class P>
void rtl_ltoa() {
    Here<P> R{P::Rid::rtl_ltoa};
    // As itoa with both words loaded; the sign's test on the high word, and
    // NEG DX, NEG AX, SBB DX,0 for a negative value.
    R.enter(0);
    R.block(7);
    int32_t value = int32_t(R.arg_dword(0));
    uint16_t buffer = R.arg(2), radix = R.arg(3);
    if (radix == 10) R.block(2);
    bool minus = radix == 10 && value < 0;
    if (minus) R.block(3);
    uint32_t magnitude = minus ? 0u - uint32_t(value) : uint32_t(value);
    rtl_string_detail::write_number(R, buffer, magnitude, minus, radix, true);
    R.block(3);
    cpu_regs.AX = buffer;
    R.leave_ret_far();
}

// toupper (c): 'a' to 'z' become 'A' to 'Z'; every other value, negative
// ones included, comes back as it is.
template <class P>
void rtl_toupper() {
    Here<P> R{P::Rid::rtl_toupper};
    // PUSH BP, MOV BP,SP, MOV AX,[BP+6]; CMP and a jump for each bound;
    // SUB AX,20h for a letter; POP BP, RETF: its 24 bytes by path.
    R.enter(0);
    int16_t c = int16_t(R.arg(0));
    R.block(c < 'a' ? 5 : 7);
    if (c >= 'a' && c <= 'z') {
        R.block(1);
        c = int16_t(c - 0x20);
    }
    cpu_regs.AX = uint16_t(c);
    R.block(2);
    R.leave_ret_far();
}
