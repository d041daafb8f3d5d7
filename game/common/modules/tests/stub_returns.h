// Where a module entry stub's call to its worker returns: the Tandy
// program's stubs have their own return offsets, elsewhere the stub's entry
// stands in for the one not known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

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
    return P::addr[size_t(stub)].off;
}
