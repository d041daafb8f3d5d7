// The run-time library's standard character classes, for tests of the
// routines that read a program's class table: upper case 01h, lower case
// 02h, digit 04h, white space 08h, punctuation 10h, control 20h, the blank
// 40h, hex digit 80h; nothing above 7Fh.
#pragma once

#include <cctype>
#include <cstdint>

#include "game/kit/fixture.h"

inline uint8_t standard_class(int c) {
    if (c > 0x7F) return 0;
    return uint8_t((std::isupper(c) ? 0x01 : 0) | (std::islower(c) ? 0x02 : 0) | (std::isdigit(c) ? 0x04 : 0) |
                   (std::isspace(c) ? 0x08 : 0) | (std::ispunct(c) ? 0x10 : 0) | (std::iscntrl(c) ? 0x20 : 0) |
                   (c == ' ' ? 0x40 : 0) | (std::isxdigit(c) ? 0x80 : 0));
}

// The standard classes at program P's class table.
template <class P>
void put_standard_classes(GameMachine<P>& m) {
    for (int c = 0; c < 256; ++c) m.poke(P::dgroup, uint16_t(P::ds::rtl_char_class + c), {standard_class(c)});
}
