// Resource tables. Included only by the file of each program that
// instantiates them.
#pragma once

#include "game/common/modules/mod_res_table.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

// (archive, names, table): the list ends at a name whose first byte is 0; a
// missing name stops the game inside the look-up. The names and table words
// themselves are advanced, 4 bytes a name.
template <class P>
void mod_load_resource_table() {
    Here<P> R{P::Rid::mod_load_resource_table};
    R.enter(0);
    R.block(2);  // PUSH BP; MOV BP,SP: the frame is BP only
    constexpr int NAMES = 2, TABLE = 3;
    for (;;) {
        R.block(3);  // the name's first byte loaded through the names word, tested, the jump out
        if (R.ds_byte(R.arg(NAMES)) == 0) break;
        // the names word and the archive's two words pushed from the frame,
        // the far call
        R.block(4);
        const uint16_t names = R.arg(NAMES);
        const Far archive = pushed_arg_far(R, 0);
        R.call_far(P::Rid::res_find_entry, archive, names);
        // ADD SP,6; the table word loaded, AX and DX stored, both words
        // advanced in place, the jump back.
        R.block(1 + 6);
        const uint16_t table = R.arg(TABLE);
        R.set_ds_word(table, cpu_regs.AX);
        R.set_ds_word(uint16_t(table + 2), cpu_regs.DX);
        R.set_arg(TABLE, uint16_t(R.arg(TABLE) + 4));
        R.set_arg(NAMES, uint16_t(R.arg(NAMES) + 4));
        R.poll();
    }
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// The same with the optional look-up: result k at table + 4k (k the count
// in the frame's word), 0:0 stored for a name the archive does not hold; the
// names word itself is advanced, SI kept below the count.
template <class P>
void mod_load_resource_table2() {
    Here<P> R{P::Rid::mod_load_resource_table2};
    R.enter(2);
    R.push(cpu_regs.SI);
    R.block(5);  // PUSH BP; MOV BP,SP; SUB SP,2; PUSH SI; the count := 0
    constexpr int NAMES = 2, TABLE = 3;
    R.set_local(-2, 0);
    for (;;) {
        R.block(3);  // the name's first byte tested, the jump out
        if (R.ds_byte(R.arg(NAMES)) == 0) break;
        // the names word and the archive's two words pushed from the frame,
        // the far call
        R.block(4);
        const uint16_t names = R.arg(NAMES);
        const Far archive = pushed_arg_far(R, 0);
        R.call_far(P::Rid::res_find_entry_opt, archive, names);
        // ADD SP,6; the count read and incremented in place, the value read
        // taken by 4; the table word added, AX and DX stored; the names
        // word advanced; the jump back.
        R.block(1 + 9);
        const uint16_t k = R.local(-2);
        R.set_local(-2, uint16_t(R.local(-2) + 1));
        const uint16_t at = uint16_t(R.arg(TABLE) + 4 * k);
        R.set_ds_word(at, cpu_regs.AX);
        R.set_ds_word(uint16_t(at + 2), cpu_regs.DX);
        R.set_arg(NAMES, uint16_t(R.arg(NAMES) + 4));
        R.poll();
    }
    R.block(4);  // POP SI; MOV SP,BP; POP BP; RETF
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}
