// Resource tables. Included only by the file of each program that
// instantiates them.
#pragma once

#include "game/common/mod_res_table.h"
#include "game/kit/routine.h"

// (archive, names, table): the list ends at a name whose first byte is 0; a
// missing name stops the game inside the look-up.
template <class P>
void mod_load_resource_table() {
    Here<P> R{P::Rid::mod_load_resource_table};
    R.enter(0);
    R.block(3);
    Far archive = R.arg_far(0);
    uint16_t name = R.arg(2), table = R.arg(3);
    while (R.ds_byte(name) != 0) {
        R.call_far(P::Rid::res_find_entry, archive, name);
        R.block(8);
        R.set_ds_word(table, cpu_regs.AX);
        R.set_ds_word(uint16_t(table + 2), cpu_regs.DX);
        table = uint16_t(table + 4);
        name = uint16_t(name + 4);
        R.poll();
    }
    R.block(2);
    R.leave_ret_far();
}

// The same with the optional look-up: result k at table + 4k, 0:0 stored
// for a name the archive does not hold.
template <class P>
void mod_load_resource_table2() {
    Here<P> R{P::Rid::mod_load_resource_table2};
    R.enter(2);
    R.block(4);
    Far archive = R.arg_far(0);
    R.set_local(-2, 0);
    for (;;) {
        uint16_t k = R.local(-2);
        uint16_t name = uint16_t(R.arg(2) + 4 * k);
        R.block(5);
        if (R.ds_byte(name) == 0) break;
        R.call_far(P::Rid::res_find_entry_opt, archive, name);
        R.block(9);
        uint16_t at = uint16_t(R.arg(3) + 4 * k);
        R.set_ds_word(at, cpu_regs.AX);
        R.set_ds_word(uint16_t(at + 2), cpu_regs.DX);
        R.set_local(-2, uint16_t(k + 1));
        R.poll();
    }
    R.block(2);
    R.leave_ret_far();
}
