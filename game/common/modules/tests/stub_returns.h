// Where a module entry stub's call to its worker returns: 13 bytes past the
// entry, 14 after MOV AX,1, each program's stubs at their own offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"

// Finds the offset by comparing the stub's id with a short table for the program P, chosen at
// compile time, so an id is only ever compared with ids of its own program's Rid. The first match
// returns; an id in no table falls through to a recorded test failure. The result is an offset
// alone, without its segment.
template <class P>
uint16_t stub_return(typename P::Rid stub) {
    if constexpr (std::is_same_v<P, Tandy>) {
        using Rid = Tandy::Rid;
        // Each offset is cast so that all the pairs have one type; the braced list could not be
        // deduced from mixed ones.
        for (auto [id, back] : {std::pair{Rid::gfx_shape_module_entry_tandy, uint16_t(0x0027)},
                                std::pair{Rid::mod_load_rle_picture_opt, uint16_t(0x0023)},
                                std::pair{Rid::mod_load_resource, uint16_t(0x0080)},
                                std::pair{Rid::mod_load_resource_opt, uint16_t(0x0093)}})
            if (id == stub) return back;
    }
    if constexpr (std::is_same_v<P, Cga>) {
        using Rid = Cga::Rid;
        for (auto [id, back] : {std::pair{Rid::gfx_shape_module_stub, uint16_t(0x0021)},
                                std::pair{Rid::gfx_enter_shape_module_cga, uint16_t(0x000E)},
                                std::pair{Rid::mod_loader_stub, uint16_t(0x0023)},
                                std::pair{Rid::mod_picture_load, uint16_t(0x0010)},
                                std::pair{Rid::mod_table_loader_on, uint16_t(0x0086)},
                                std::pair{Rid::mod_table_loader_off, uint16_t(0x0099)}})
            if (id == stub) return back;
    }
    // Reached for Tandy only when the table above held no match.
    if constexpr (std::is_same_v<P, Tandy>) {
        if (stub == Tandy::Rid::mod_load_rle_archive) return 0x0010;
    }
    if constexpr (std::is_same_v<P, Vga>) {
        using Rid = Vga::Rid;
        // Offsets do not carry over between programs: mod_load_rle_archive gives 0x0012 here,
        // 0x0010 for Tandy and 0x0018 for Ega.
        for (auto [id, back] : {std::pair{Rid::mod_load_archive, uint16_t(0x0018)},
                                std::pair{Rid::mod_load_archive_opt, uint16_t(0x002B)},
                                std::pair{Rid::mod_load_rle_archive, uint16_t(0x0012)},
                                std::pair{Rid::mod_load_rle_archive_opt, uint16_t(0x0025)}})
            if (id == stub) return back;
    }
    if constexpr (std::is_same_v<P, Ega>) {
        using Rid = Ega::Rid;
        for (auto [id, back] : {std::pair{Rid::gfx_enter_shape_module, uint16_t(0x0014)},
                                std::pair{Rid::gfx_picture_module_a_first, uint16_t(0x0027)},
                                std::pair{Rid::mod_load_rle_archive, uint16_t(0x0018)},
                                std::pair{Rid::mod_load_rle_archive_opt, uint16_t(0x002B)},
                                std::pair{Rid::gfx_picture_module_c_second, uint16_t(0x0080)},
                                std::pair{Rid::mod_load_archive_opt, uint16_t(0x0093)}})
            if (id == stub) return back;
    }
    // ADD_FAILURE marks the running test as failed but does not leave the function, so a value
    // must still be returned.
    ADD_FAILURE() << "no return offset known for " << P::addr[size_t(stub)].name;
    // The stub's own entry offset stands in, and the caller carries on with it after the failure.
    return P::addr[size_t(stub)].off;
}
