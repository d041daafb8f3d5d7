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
void write_number(Here<P>& R, uint16_t buffer, uint32_t magnitude, bool minus, uint16_t radix) {
    R.block(4);
    uint16_t at = buffer;
    if (radix < 2 || radix > 36) {
        R.set_ds_byte(at, 0);
        return;
    }
    if (minus) {
        R.block(2);
        R.set_ds_byte(at, '-');
        at = uint16_t(at + 1);
    }
    // The digits come out last first; they are reversed on the way out. The
    // division loop tests after each digit: only its jumps back poll.
    uint8_t digits[32];
    int count = 0;
    do {
        R.block(6);
        uint32_t digit = magnitude % radix;
        magnitude /= radix;
        digits[count++] = uint8_t(digit < 10 ? '0' + digit : 'a' + digit - 10);
        if (magnitude != 0) R.poll();
    } while (magnitude != 0);
    while (count > 0) {
        R.block(3);
        R.set_ds_byte(at, digits[--count]);
        at = uint16_t(at + 1);
        R.poll();
    }
    R.block(1);
    R.set_ds_byte(at, 0);
}

// The copy loop of strcpy and strcat: bytes from src to dst up to and with
// the zero.
inline void copy_with_zero(const auto& R, uint16_t dst, uint16_t src) {
    for (;;) {
        R.block(3);
        uint8_t c = R.ds_byte(src);
        R.set_ds_byte(dst, c);
        if (c == 0) break;
        src = uint16_t(src + 1);
        dst = uint16_t(dst + 1);
        R.poll();
    }
}

}  // namespace rtl_string_detail

// strcat (destination, source): appends the source behind the destination's
// text; AX = destination.
template <class P>
void rtl_strcat() {
    Here<P> R{P::Rid::rtl_strcat};
    R.enter(0);
    R.block(4);
    uint16_t dst = R.arg(0), src = R.arg(1);
    while (R.ds_byte(dst) != 0) {
        R.block(2);
        dst = uint16_t(dst + 1);
        R.poll();
    }
    rtl_string_detail::copy_with_zero(R, dst, src);
    R.block(2);
    cpu_regs.AX = R.arg(0);
    R.leave_ret_far();
}

// strcpy (destination, source): copies the source with its zero; AX =
// destination.
template <class P>
void rtl_strcpy() {
    Here<P> R{P::Rid::rtl_strcpy};
    R.enter(0);
    R.block(4);
    uint16_t dst = R.arg(0), src = R.arg(1);
    rtl_string_detail::copy_with_zero(R, dst, src);
    R.block(2);
    cpu_regs.AX = R.arg(0);
    R.leave_ret_far();
}

// strcmp (a, b): AX = the difference of the first bytes that differ, taken
// as unsigned characters (negative, zero or positive), 0 for equal strings.
template <class P>
void rtl_strcmp() {
    Here<P> R{P::Rid::rtl_strcmp};
    R.enter(0);
    R.block(4);
    uint16_t a = R.arg(0), b = R.arg(1);
    int16_t result = 0;
    for (;;) {
        R.block(4);
        uint8_t ca = R.ds_byte(a), cb = R.ds_byte(b);
        if (ca != cb) {
            result = int16_t(ca - cb);
            break;
        }
        if (ca == 0) break;
        a = uint16_t(a + 1);
        b = uint16_t(b + 1);
        R.poll();
    }
    R.block(2);
    cpu_regs.AX = uint16_t(result);
    R.leave_ret_far();
}

// stricmp (a, b): as strcmp with the letters A to Z folded to lower case
// (plus 20h) in both strings before they are compared; AX = the difference
// of the first folded bytes that differ, 0 for strings equal but for case.
template <class P>
void rtl_stricmp() {
    Here<P> R{P::Rid::rtl_stricmp};
    R.enter(0);
    R.block(4);
    uint16_t a = R.arg(0), b = R.arg(1);
    auto fold = [](uint8_t c) { return uint8_t(c >= 'A' && c <= 'Z' ? c + 0x20 : c); };
    int16_t result = 0;
    for (;;) {
        R.block(8);
        uint8_t ca = fold(R.ds_byte(a)), cb = fold(R.ds_byte(b));
        if (ca != cb) {
            result = int16_t(ca - cb);
            break;
        }
        if (ca == 0) break;
        a = uint16_t(a + 1);
        b = uint16_t(b + 1);
        R.poll();
    }
    R.block(2);
    cpu_regs.AX = uint16_t(result);
    R.leave_ret_far();
}

// strrchr (string, character): AX = the last place of the character's low
// byte in the string (its closing zero for 0), or 0 when it is not there.
template <class P>
void rtl_strrchr() {
    Here<P> R{P::Rid::rtl_strrchr};
    R.enter(0);
    R.block(4);
    const uint8_t c = lo(R.arg(1));
    uint16_t found = 0;
    for (uint16_t at = R.arg(0);; at = uint16_t(at + 1)) {
        R.block(4);
        const uint8_t b = R.ds_byte(at);
        if (b == c) found = at;
        if (b == 0) break;
        R.poll();
    }
    R.block(2);
    cpu_regs.AX = found;
    R.leave_ret_far();
}

// itoa (value, buffer, radix): the value's text in the radix, with a minus
// sign only in radix 10 (other radixes show the word's bits unsigned); AX =
// buffer.
template <class P>
void rtl_itoa() {
    Here<P> R{P::Rid::rtl_itoa};
    R.enter(0);
    R.block(5);
    int16_t value = int16_t(R.arg(0));
    uint16_t buffer = R.arg(1), radix = R.arg(2);
    bool minus = radix == 10 && value < 0;
    uint16_t magnitude = minus ? uint16_t(0 - uint16_t(value)) : uint16_t(value);
    rtl_string_detail::write_number(R, buffer, magnitude, minus, radix);
    R.block(2);
    cpu_regs.AX = buffer;
    R.leave_ret_far();
}

// ltoa (value, buffer, radix): as itoa for a 32-bit value (low word first).
template <class P>
void rtl_ltoa() {
    Here<P> R{P::Rid::rtl_ltoa};
    R.enter(0);
    R.block(6);
    int32_t value = int32_t(R.arg_dword(0));
    uint16_t buffer = R.arg(2), radix = R.arg(3);
    bool minus = radix == 10 && value < 0;
    uint32_t magnitude = minus ? 0u - uint32_t(value) : uint32_t(value);
    rtl_string_detail::write_number(R, buffer, magnitude, minus, radix);
    R.block(2);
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
