// Where a module entry stub's call to its worker returns: the Tandy and the
// CGA programs' stubs have their own return offsets (13 bytes past the
// entry, 14 after MOV AX,1), elsewhere the stub's entry stands in for the
// one not known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "game/cga/program.h"
#include "game/tandy/program.h"

template <class P>
uint16_t stub_return(typename P::Rid stub) {
    if constexpr (std::is_same_v<P, Tandy>) {
        using Rid = Tandy::Rid;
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
    return P::addr[size_t(stub)].off;
}
