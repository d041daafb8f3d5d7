// A stand-in for ui_decode_record_text, for career screen tests whose
// record texts are not the point: the far text named by the call's second
// and third words is copied, up to its zero, to the DGROUP offset of its
// first word.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

template <class P>
void copy_record_text() {
    uint16_t to = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
    uint16_t off = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
    uint16_t seg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
    for (uint16_t i = 0;; i++) {
        uint8_t c = cpu_read_byte(seg, uint16_t(off + i));
        cpu_write_byte(P::dgroup, uint16_t(to + i), c);
        if (c == 0) break;
    }
}
