// The shape file loaders' lookup of a file name (the EGA and CGA programs'
// own loaders share it): the name copied into the loader's buffer, its
// extension found at the first dot, and for a name without one each listed
// extension tried against the kept blocks, then against the disk; and the
// small tests those loaders make.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

namespace shape_file_lookup {

inline bool null(Far f) { return f.off == 0 && f.seg == 0; }

// rtl_stricmp of the extension buffer against one of the module's texts.
template <class P>
bool extension_is(Here<P>& R, uint16_t ext, uint16_t text) {
    R.block(5);  // the text (MOV, PUSH) and the buffer (LEA, PUSH) pushed, CALL
    R.call_far(P::Rid::rtl_stricmp, ext, text);
    R.block(3);  // ADD SP,4; OR AX,AX; the jump
    return cpu_regs.AX == 0;
}

template <class P>
bool kept(Here<P>& R, uint16_t name) {
    R.call_far(P::Rid::mem_prepare_load, name);
    R.block(3);
    return !null(dx_ax_far());
}

// The name's end and the extension buffer pushed (a register's PUSH; LEA
// and PUSH), the CALL.
template <class P>
bool copy_extension(Here<P>& R, uint16_t ext, uint16_t p) {
    R.block(4);
    R.call_far(P::Rid::rtl_strcpy, ext, p);
    R.block(2);
    return false;
}

// `name` into `buffer`; true when a kept block answers (DX:AX holds it).
// Otherwise the extension (the name's own, the first listed one found on
// disk, or the list's last when none is) is in the buffer after the name and
// copied into `ext`. The name's end p lives in SI and the list's index k in
// DI across the calls: the loader has saved both.
template <class P>
bool find(Here<P>& R, uint16_t buffer, uint16_t ext, uint16_t name, uint16_t list) {
    R.block(4);  // the name and the buffer (LEA, PUSH) pushed, CALL
    R.call_far(P::Rid::rtl_strcpy, buffer, name);
    // ADD SP,4; LEA SI to the buffer; the JMP to the scan's test at its
    // foot. A pass: CMP [SI],0 and JE out; CMP [SI],'.' and JNE back, to
    // the INC SI before the test.
    R.block(3);
    cpu_regs.SI = buffer;
    // Each CMP reads the byte at SI again.
    for (;;) {
        R.block(2);
        if (R.ds_byte(cpu_regs.SI) == 0) break;
        R.block(2);
        if (R.ds_byte(cpu_regs.SI) == '.') break;
        R.poll();
        R.block(1);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    }
    const uint16_t p = cpu_regs.SI;
    R.block(2);
    if (R.ds_byte(p) == '.') {
        R.block(3);  // LEA, PUSH, CALL
        if (kept(R, buffer)) return true;
        return copy_extension(R, ext, p);
    }
    // Each pass (k in DI, XOR DI,DI before it): the list's word for k, its
    // first byte tested; the text and the name's end pushed and the CALL;
    // after the tries, the step to the next k (INC DI) and the jump back.
    R.block(1);
    for (cpu_regs.DI = 0;;) {
        R.block(5);
        const uint16_t text = R.ds_word(uint16_t(list + 2 * cpu_regs.DI));
        if (R.ds_byte(text) == 0) break;
        R.block(3);
        R.call_far(P::Rid::rtl_strcpy, p, text);
        R.block(4);  // ADD SP,4; the buffer (LEA, PUSH) pushed; CALL
        if (kept(R, buffer)) return true;
        R.block(2);
        cpu_regs.DI++;
        R.poll();
    }
    R.block(1);  // XOR DI,DI
    for (cpu_regs.DI = 0;;) {
        R.block(5);
        const uint16_t text = R.ds_word(uint16_t(list + 2 * cpu_regs.DI));
        if (R.ds_byte(text) == 0) break;
        R.block(3);
        R.call_far(P::Rid::rtl_strcpy, p, text);
        R.block(4);  // ADD SP,4; the buffer (LEA, PUSH) pushed; CALL
        R.call_far(P::Rid::res_find_first_file, buffer);
        R.block(3);  // ADD SP,2; OR AX,AX; the jump out
        if (cpu_regs.AX != 0) break;
        R.block(2);
        cpu_regs.DI++;
        R.poll();
    }
    return copy_extension(R, ext, p);
}

}  // namespace shape_file_lookup
