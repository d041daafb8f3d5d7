// The host's notes of what the loaders did (machine/cpu.h's cpu_loaded_hook,
// cpu_entry_found_hook; pack_room.h notes a damaged-file stop's place), so that a run that ends at a
// damaged file names the file whose bytes were used. Read through the
// accessors without cycles: nothing the game sees changes.
// Kept in game/common itself: the system, modules and geometry areas use it.
#pragma once

#include <cstdint>

#include "game/common/pack_room.h"
#include "game/kit/routine.h"
#include "machine/cpu.h"

namespace load_notes {

constexpr int NAME_SIZE = 64;

// The block the memory manager holds at `at` was filled from the file whose
// name is the text at DS:name (a longer name is cut). A place in no block
// is not noted: its extent is not known.
template <class P>
void loaded(Far at, uint16_t name) {
    if (!cpu_loaded_hook) return;
    const pack_room::Block b = pack_room::block_of<P>(at);
    if (b.descriptor == 0) return;
    char text[NAME_SIZE];
    int n = 0;
    for (; n < NAME_SIZE - 1; n++) {
        const uint8_t c = Here<P>::peek_byte(P::dgroup, uint16_t(name + n));
        if (c == 0) break;
        text[n] = char(c);
    }
    text[n] = 0;
    cpu_loaded_hook(text, b.start, b.end);
}

// The archive look-up at `archive` gave the entry at `entry`.
inline void entry_found(Far archive, Far entry) {
    if (cpu_entry_found_hook) cpu_entry_found_hook(cpu_linear(entry.seg, entry.off), cpu_linear(archive.seg, archive.off));
}

// The archive look-up at `archive` found no entry of the name at `name`.
inline void entry_missing(Far archive, Far name) {
    if (cpu_entry_missing_hook)
        cpu_entry_missing_hook(cpu_linear(name.seg, name.off), cpu_linear(archive.seg, archive.off));
}

}  // namespace load_notes
